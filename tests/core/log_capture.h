// Collects what reaches the log core, for tests; firmware threads may log
// while the test reads, so every access is under the capture's lock.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/clock.h"

namespace logtest {

struct Record {
    int level;
    uint32_t module;
    std::string text;
    uint64_t at_us = 0;  // firmware time of the write
};

struct Capture {
    logger l{};
    std::vector<Record> records;
    std::mutex m;
    std::condition_variable cv;
    Capture() {
        l.name = [](logger*) { return "TEST"; };
        l.caps = [](logger*) -> uint32_t { return 0; };
        l.set_mask = [](uint32_t m, logger* self) { self->mask = m; };
        l.get_mask = [](logger* self) { return self->mask; };
        l.write = [](int level, uint32_t module, uint32_t, const char* text, logger* self) {
            auto* c = reinterpret_cast<Capture*>(self);
            std::lock_guard<std::mutex> g(c->m);
            c->records.push_back({level, module, text, plat_time_us()});
            c->cv.notify_all();
        };
        l.clear = [](logger*) {};
        l.info = [](uint32_t*, logger*) { return 0; };
        l.read = [](log_record*, char*, int, logger*) { return -1; };
        l.set_hook = [](log_mask_hook_t, logger*) {};
        l.mask = 0xFF;
        log_core_init();
        log_register(&l);
        log_core_mask_update();
    }
    ~Capture() { log_unregister(&l); }
    // A copy of what was written so far.
    std::vector<Record> snapshot() {
        std::lock_guard<std::mutex> g(m);
        return records;
    }
    // How many records have exactly this text.
    int count(const std::string& text) {
        std::lock_guard<std::mutex> g(m);
        int n = 0;
        for (const Record& r : records) n += r.text == text;
        return n;
    }
    // How many times this text was logged: its records, and the counts of
    // the "last message repeated N times" records that follow them (the log
    // core writes a burst of one line once, then its count).
    int times(const std::string& text) {
        std::lock_guard<std::mutex> g(m);
        int n = 0;
        const Record* prev = nullptr;
        for (const Record& r : records) {
            unsigned k = 0;
            if (r.text == text) {
                ++n;
                prev = &r;
                continue;
            }
            if (prev && std::sscanf(r.text.c_str(), "last message repeated %u times", &k) == 1 &&
                r.level == prev->level && r.module == prev->module)
                n += int(k);
            else
                prev = nullptr;
        }
        return n;
    }
    // Waits (host time) until `n` records have exactly this text.
    bool wait_for(const std::string& text, int n = 1, int seconds = 20) {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::seconds(seconds), [&] {
            int k = 0;
            for (const Record& r : records) k += r.text == text;
            return k >= n;
        });
    }
};
static_assert(offsetof(Capture, l) == 0);

}  // namespace logtest

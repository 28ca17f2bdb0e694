// A logger that keeps every text the firmware logs, from whichever thread,
// so tests wait for a line instead of sleeping. start() brings up the log
// core and registers it.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"

namespace fwtest {

// The log texts, from whichever firmware thread writes them.
struct LogWatch {
    logger l{};
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> texts;
    std::vector<std::pair<int, uint32_t>> origins;  // level and module of each text
    LogWatch() {
        l.name = [](logger*) { return "WATCH"; };
        l.caps = [](logger*) -> uint32_t { return 0; };
        // The mask is read by whichever thread logs, while the test changes it.
        l.set_mask = [](uint32_t mask, logger* self) { __atomic_store_n(&self->mask, mask, __ATOMIC_RELAXED); };
        l.get_mask = [](logger* self) { return __atomic_load_n(&self->mask, __ATOMIC_RELAXED); };
        l.write = [](int level, uint32_t module, uint32_t, const char* text, logger* self) {
            auto* w = reinterpret_cast<LogWatch*>(self);
            std::lock_guard<std::mutex> g(w->m);
            w->texts.push_back(text);
            w->origins.emplace_back(level, module);
            w->cv.notify_all();
        };
        l.clear = [](logger*) {};
        l.info = [](uint32_t*, logger*) { return 0; };
        l.read = [](log_record*, char*, int, logger*) { return -1; };
        l.set_hook = [](log_mask_hook_t, logger*) {};
        l.mask = 0xFF;
    }
    void start() {
        log_core_init();
        log_register(&l);
        log_core_mask_update();
    }
    // Taken out of the log core (a watch started for one test).
    void stop() { log_unregister(&l); }
    // Only the levels of `mask` from now on.
    void set_mask(uint32_t mask) {
        l.set_mask(mask, &l);
        log_core_mask_update();
    }
    std::string link_changes() {
        std::lock_guard<std::mutex> g(m);
        std::string out;
        for (const std::string& t : texts)
            if (t.rfind("Link change", 0) == 0) out += t;
        return out;
    }
    bool seen(const std::string& text) {
        std::lock_guard<std::mutex> g(m);
        for (const std::string& t : texts)
            if (t == text) return true;
        return false;
    }
    // How many times `text` was logged.
    int count(const std::string& text) {
        std::lock_guard<std::mutex> g(m);
        int n = 0;
        for (const std::string& t : texts) n += t == text;
        return n;
    }
    // The texts that start with `prefix`, each with its level and module.
    std::vector<std::pair<std::string, std::pair<int, uint32_t>>> starting(const std::string& prefix) {
        std::lock_guard<std::mutex> g(m);
        std::vector<std::pair<std::string, std::pair<int, uint32_t>>> out;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].rfind(prefix, 0) == 0) out.emplace_back(texts[i], origins[i]);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> g(m);
        texts.clear();
        origins.clear();
    }
    // A text logged, or with `prefix` one that starts with it.
    bool wait_for(const std::string& text, bool prefix = false) {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::seconds(20), [&] {
            for (const std::string& t : texts)
                if (prefix ? t.rfind(text, 0) == 0 : t == text) return true;
            return false;
        });
    }
};
static_assert(offsetof(LogWatch, l) == 0);

}  // namespace fwtest

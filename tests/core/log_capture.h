// Collects what reaches the log core, for tests.
#pragma once
#include <string>
#include <vector>

#include "core/log.h"

namespace logtest {

struct Record {
    int level;
    uint32_t module;
    std::string text;
};

struct Capture {
    logger l{};
    std::vector<Record> records;
    Capture() {
        l.name = [](logger*) { return "TEST"; };
        l.caps = [](logger*) -> uint32_t { return 0; };
        l.set_mask = [](uint32_t m, logger* self) { self->mask = m; };
        l.get_mask = [](logger* self) { return self->mask; };
        l.write = [](int level, uint32_t module, uint32_t, const char* text, logger* self) {
            reinterpret_cast<Capture*>(self)->records.push_back({level, module, text});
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
};
static_assert(offsetof(Capture, l) == 0);

}  // namespace logtest

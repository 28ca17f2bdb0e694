// The RAM logger: the "MLOG" ring in a memory buffer, under its own mutex.
#include "core/loggers.h"

namespace {


// Puts a mutex around the calls into the record ring, which has no lock of its own, and adapts
// them to the logger function table. The mask and the hook are handled outside that mutex. The
// buffer belongs to whoever creates the logger and has to outlive it.
struct ring_lock {
    explicit ring_lock(ram_logger* l) : m(&l->mutex) { cyg_mutex_lock(m); }
    ~ring_lock() { cyg_mutex_unlock(m); }
    cyg_mutex_t* m;
};

const char* r_name(logger*) { return "RAM"; }
uint32_t r_caps(logger*) { return LOG_CAP_READ | LOG_CAP_CLEAR; }
void r_set_mask(uint32_t mask, logger* l) {
    l->mask = mask;
    if (impl_of<ram_logger>(l)->hook) impl_of<ram_logger>(l)->hook();
}
uint32_t r_get_mask(logger* l) { return l->mask; }
void r_set_hook(log_mask_hook_t hook, logger* l) { impl_of<ram_logger>(l)->hook = hook; }

void r_write(int level, uint32_t module, uint32_t time, const char* text, logger* l) {
    ring_lock g(impl_of<ram_logger>(l));
    mlog_write(&impl_of<ram_logger>(l)->ring, uint8_t(level), module, time, text);
}

void r_clear(logger* l) {
    ring_lock g(impl_of<ram_logger>(l));
    mlog_clear(&impl_of<ram_logger>(l)->ring);
}

int r_info(uint32_t* first, logger* l) {
    ring_lock g(impl_of<ram_logger>(l));
    return int(mlog_info(&impl_of<ram_logger>(l)->ring, first));
}

int r_read(log_record* rec, char* buf, int len, logger* l) {
    ring_lock g(impl_of<ram_logger>(l));
    // The ring looks up the sequence number placed in r. The caller's record is filled in only on
    // a hit, so a miss leaves it as it was.
    mlog_record r{rec->seq, 0, 0, 0, nullptr};
    int found = mlog_read(&impl_of<ram_logger>(l)->ring, &r, buf, len);
    if (found) {
        rec->level = r.level;
        rec->module = r.module;
        rec->time = r.time;
        rec->text = r.text;
    }
    return found;
}

constexpr logger RAM_LOGGER_OPS = {r_name, r_caps, r_set_mask, r_get_mask, r_write, r_clear, r_info, r_read, r_set_hook, 0};

}  // namespace

ram_logger* ram_logger_create(uint8_t* buf, uint32_t size) {
    // The same limits as in mlog_attach(), so that call cannot fail below and its result is not
    // checked.
    if (!buf || size < MLOG_MIN_SIZE) return nullptr;
    auto* l = static_cast<ram_logger*>(sal_alloc(sizeof(ram_logger), "RAMLOGGER"));
    if (!l) return nullptr;
    *l = ram_logger{};
    l->base = RAM_LOGGER_OPS;
    cyg_mutex_init(&l->mutex);
    // A valid ring already in buf is continued, which is how the flash logger keeps its records
    // over a restart.
    mlog_attach(&l->ring, buf, size);
    return l;
}

void ram_logger_destroy(ram_logger* l) {
    if (!l) return;
    cyg_mutex_destroy(&l->mutex);
    sal_free(l);
}

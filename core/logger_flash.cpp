// The flash logger: an "MLOG" ring in a RAM mirror of a flash region. The
// "flashlog" thread writes the mirror back 5 s after the last message of a
// burst, or at the first message more than 90 s after the burst began.
#include <cstdio>
#include <cstring>

#include <new>

#include "core/flashdrv.h"
#include "core/loggers.h"
#include "platform/clock.h"
#include "platform/hw.h"

namespace {

logger* inner(logger* l) { return &impl_of<flash_logger>(l)->inner->base; }

struct flash_lock_guard {
    explicit flash_lock_guard(flash_logger* l) : m(&l->mutex) { cyg_mutex_lock(m); }
    ~flash_lock_guard() { cyg_mutex_unlock(m); }
    cyg_mutex_t* m;
};

// Sector of a flash address (uncached window), or -1.
int sector_of(uint32_t address) {
    uint32_t base = KSEG1ADDR(flashDesc.base);
    uint32_t ss = flashDesc.sector_size;
    if (ss == 0 || KSEG1ADDR(address) < base) return -1;
    uint32_t off = KSEG1ADDR(address) - base;
    return int(off / ss);
}

// Erases and programs every sector of the region from the mirror, stopping
// at the first failure. Called with the logger's mutex held.
void write_region(flash_logger* f) {
    uint32_t ss = flashDesc.sector_size;
    int first = f->first_sector;
    for (uint32_t i = 0; i < f->size / ss; ++i) {
        if (flashEraseBank(first + int(i), 1) != 0) break;
        if (flashBlkWrite(first + int(i), f->mirror + i * ss, 0, int(ss)) != 0) break;
    }
    f->dirty = 0;
}

const char* f_name(logger*) { return "FLASH"; }
uint32_t f_caps(logger*) { return LOG_CAP_READ | LOG_CAP_CLEAR; }
void f_set_mask(uint32_t mask, logger* l) {
    l->mask = mask;
    inner(l)->set_mask(mask, inner(l));
}
uint32_t f_get_mask(logger* l) { return inner(l)->get_mask(inner(l)); }
void f_set_hook(log_mask_hook_t hook, logger* l) { inner(l)->set_hook(hook, inner(l)); }
int f_info(uint32_t* first, logger* l) { return inner(l)->info(first, inner(l)); }
int f_read(log_record* rec, char* buf, int len, logger* l) { return inner(l)->read(rec, buf, len, inner(l)); }

// Within the ring's budget only, so that a flood keeps the older records:
// the lines past it are counted, and the count goes into the ring before
// the next line it takes.
void f_write(int level, uint32_t module, uint32_t time, const char* text, logger* l) {
    flash_logger* f = impl_of<flash_logger>(l);
    {
        flash_lock_guard g(f);
        uint32_t held = 0, held_level = 0;
        if (!log_budget_take(&f->budget, uint32_t(level), plat_time_us(), &held, &held_level)) return;
        if (held) {
            char line[80];
            std::snprintf(line, sizeof line, "%u log messages not kept in the flash log: too many at once", held);
            inner(l)->write(int(held_level), LOG_MODULE_SYSTEM, time, line, inner(l));
        }
        inner(l)->write(level, module, time, text, inner(l));
        f->dirty = 1;
        if (f->quiet_s < 0) write_region(f);
    }
    if (f->wake) sal_sem_give(f->wake);
}

void f_clear(logger* l) {
    flash_logger* f = impl_of<flash_logger>(l);
    flash_lock_guard g(f);
    inner(l)->clear(inner(l));
    write_region(f);
}

// The thread has taken in all it was given: it waits for `due` (a kernel
// tick; 0 while nothing is pending). Tests wait on `settled` before they
// step the clock.
void settle(flash_logger* f, uint64_t due) {
    flash_lock_guard g(f);
    f->due = due;
    f->settled = f->settled + 1;
}

void flashlog_thread(void* arg) {
    auto* f = static_cast<flash_logger*>(arg);
    const uint64_t quiet = sal_usecs_to_ticks(uint64_t(f->quiet_s) * 1000000u);
    const uint64_t longest = sal_usecs_to_ticks(uint64_t(f->longest_s) * 1000000u);
    while (f->address) {
        while (!f->dirty && f->address) {
            settle(f, 0);
            sal_sem_take(f->wake, sal_sem_FOREVER);
        }
        if (!f->address) break;
        // Wait for a quiet period, but not longer than the longest delay.
        // Deadlines are kernel ticks fixed when a wake-up is taken in, so a
        // late start of the wait does not move them.
        const uint64_t t0 = cyg_current_time();
        uint64_t due = t0 + quiet;
        settle(f, due);
        while (f->address && sal_sem_take_until(f->wake, due) == 0) {
            const uint64_t now = cyg_current_time();
            if (now - t0 > longest) break;
            due = now + quiet;
            settle(f, due);
        }
        if (!f->address) break;
        flash_lock_guard g(f);
        write_region(f);
    }
    sal_sem_give(f->exit);
    sal_thread_exit(0);
}

constexpr logger FLASH_OPS = {f_name, f_caps, f_set_mask, f_get_mask, f_write, f_clear, f_info, f_read,
                              f_set_hook, 0};

}  // namespace

flash_logger* flash_logger_create(uint32_t address, uint32_t size, int quiet_s, int longest_s) {
    uint32_t ss = flashDesc.sector_size;
    int count = flashSectorCount();
    if (ss == 0 || size == 0 || size % ss != 0) return nullptr;
    int first = sector_of(address);
    if (first < 0 || first >= count || (KSEG1ADDR(address) - KSEG1ADDR(flashDesc.base)) % ss != 0) return nullptr;
    // The whole region must lie inside the flash.
    if (uint64_t(first) + size / ss > uint64_t(count)) return nullptr;

    void* mem = sal_alloc(sizeof(flash_logger), "FLASHLOGGER");
    if (!mem) return nullptr;
    auto* f = new (mem) flash_logger{};
    f->base = FLASH_OPS;
    f->address = KSEG1ADDR(address);
    f->size = size;
    f->first_sector = first;
    f->quiet_s = quiet_s;
    f->longest_s = longest_s < quiet_s ? quiet_s : longest_s;
    f->thread = SAL_THREAD_ERROR;
    log_budget_init(&f->budget, FLASHLOG_BURST_LINES, uint64_t(FLASHLOG_LINE_S) * 1000000u);
    f->mirror = static_cast<uint8_t*>(sal_alloc(size, "flashlog"));
    if (!f->mirror) {
        sal_free(f);
        return nullptr;
    }
    bool read_ok = true;
    flashLock();
    for (uint32_t i = 0; i < size / ss && read_ok; ++i)
        read_ok = flashBlkRead(first + int(i), f->mirror + i * ss, 0, int(ss)) == 0;
    flashUnlock();
    if (!read_ok) std::memset(f->mirror, 0xff, size);  // an unreadable region starts empty
    f->inner = ram_logger_create(f->mirror, size);
    if (!f->inner) {
        sal_free(f->mirror);
        sal_free(f);
        return nullptr;
    }
    cyg_mutex_init(&f->mutex);
    if (quiet_s >= 0) {
        f->wake = sal_sem_create("flashlog", sal_sem_BINARY, 0);
        f->exit = sal_sem_create("flashlog", sal_sem_BINARY, 0);
        if (f->wake && f->exit) f->thread = sal_thread_create("flashlog", 8192, 128, flashlog_thread, f);
        if (f->thread == SAL_THREAD_ERROR) {
            flash_logger_destroy(f);  // no thread to stop yet
            return nullptr;
        }
    }
    return f;
}

void flash_logger_destroy(flash_logger* f) {
    if (!f) return;
    f->address = 0;
    if (f->thread != SAL_THREAD_ERROR) {
        sal_sem_give(f->wake);
        sal_sem_take(f->exit, sal_sem_FOREVER);
    }
    if (f->wake) sal_sem_destroy(f->wake);
    if (f->exit) sal_sem_destroy(f->exit);
    cyg_mutex_destroy(&f->mutex);
    ram_logger_destroy(f->inner);
    sal_free(f->mirror);
    sal_free(f);
}

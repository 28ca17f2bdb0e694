/*
 * Gives firmware code running in a host process its processor services: register values, interrupt
 * masking, cache operations, delays and console I/O. The registers and cache counts are atomics
 * shared by all threads, while the cycle count and the delay both follow the firmware clock.
 * Console reads go through the installed procedure table when there is one and otherwise to stdin.
 * Diagnostic text takes its own path, from the formatter's stack buffer through diag_write to
 * descriptor 1. The list of console channels is separate state under its own mutex.
 */
#include "platform/mips.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>
#include <poll.h>
#include <unistd.h>

#include "platform/clock.h"

namespace {
std::atomic<uint32_t> g_status{0x1};
std::atomic<uint32_t> g_config{0x80008082u};  // kseg0 field starts uncached (2)
std::atomic<uint64_t> g_cache_ops[HAL_CACHE_OP_COUNT];

std::mutex g_cons_mu;
hal_cons_channel g_cons[4];
int g_cons_count = 0;
std::atomic<bool> g_diag_started{false};
// Only the pointer is kept, so the table must outlive its use here. Each reader loads it once, so
// the null check and the calls see the same table.
std::atomic<const hal_cons_procs*> g_cons_procs{nullptr};
}  // namespace

void hal_cons_procs_set(const hal_cons_procs* procs) { g_cons_procs = procs; }
const hal_cons_procs* hal_cons_procs_get() { return g_cons_procs.load(); }

uint32_t hal_cp0_status_read() { return g_status.load(); }
void hal_cp0_status_write(uint32_t v) { g_status.store(v); }
uint32_t hal_cp0_config_read() { return g_config.load(); }
void hal_cp0_config_write(uint32_t v) { g_config.store(v); }
// 100 counts per microsecond, cut to 32 bits: the value wraps about every 42.9 seconds of firmware
// time, so differences must be taken in unsigned 32-bit arithmetic.
uint32_t hal_cp0_count_read() { return static_cast<uint32_t>(plat_time_us() * 100); }

uint32_t hal_disable_interrupts() { return g_status.fetch_and(~HAL_STATUS_IE); }
void hal_restore_interrupts(uint32_t old_status) {
    uint32_t cur = g_status.load();
    // Only the IE bit comes from old_status; other Status bits written since the disable survive.
    // A failed exchange reloads cur, so the new value is worked out again from the latest one.
    while (!g_status.compare_exchange_weak(cur, (cur & ~HAL_STATUS_IE) | (old_status & HAL_STATUS_IE))) {
    }
}

void hal_cache_op(hal_cache_op_t op, uint32_t) {
    // Drivers call this once per cache line: the count's own sequentially
    // consistent update is the memory barrier, no second fence.
    if (op >= 0 && op < HAL_CACHE_OP_COUNT)
        g_cache_ops[op].fetch_add(1, std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

uint64_t hal_cache_op_count(hal_cache_op_t op) {
    return (op >= 0 && op < HAL_CACHE_OP_COUNT) ? g_cache_ops[op].load() : 0;
}

void hal_delay_us(uint32_t us) {
    if (us == 0) return;
    double scale = plat_clock_scale();
    if (scale <= 0) return;
    uint64_t end = plat_time_us() + us;
    for (;;) {
        uint64_t now = plat_time_us();
        if (now >= end) return;
        // The remainder is in firmware time and is divided by the scale to get host time: 5000 us
        // at scale 10 is a 500 us sleep. The upper clamp makes the loop look at the clock again at
        // least once per millisecond slept, the lower one avoids a zero sleep.
        double host_us = static_cast<double>(end - now) / scale;
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(std::clamp(host_us, 1.0, 1000.0))));
    }
}

void diag_write(const char* text, size_t len) {
    while (len > 0) {
        ssize_t n = ::write(1, text, len);
        if (n <= 0) return;
        text += n;
        len -= static_cast<size_t>(n);
    }
}

int hal_cons_getc_nowait(char* c) {
    if (const hal_cons_procs* p = g_cons_procs.load()) {
        // A timeout of 0 turns the timed read into a poll. The control call's result is taken as
        // the former timeout and put back afterwards, so other readers keep their setting.
        int before = p->control(p->data, 7, 0);
        int r = p->getc_timeout(p->data, c);
        p->control(p->data, 7, before);
        return r;
    }
    // Characters stdio read ahead come first; only then is the descriptor
    // asked, without waiting.
    if (stdin->_IO_read_ptr >= stdin->_IO_read_end) {
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return 0;
    }
    int ch = std::getc(stdin);
    if (ch == EOF) return -1;
    *c = char(ch);
    return 1;
}

int hal_cons_getc() {
    if (const hal_cons_procs* p = g_cons_procs.load()) return p->getc(p->data);
    int ch = std::getc(stdin);
    return ch == EOF ? -1 : (unsigned char)ch;
}

void diag_write_string(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    diag_write(text, n);
}

void diag_printf(const char* fmt, ...) {
    // Output collects here and is flushed whenever the buffer fills, so a message may be longer
    // than 256 bytes and then goes out in several writes.
    char out[256];
    size_t o = 0;
    auto put = [&](char c) {
        if (o == sizeof out) {
            diag_write(out, o);
            o = 0;
        }
        out[o++] = c;
    };
    va_list ap;
    va_start(ap, fmt);
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        ++p;
        bool zero = false;
        unsigned width = 0;
        if (*p == '0') {
            zero = true;
            ++p;
        }
        while (*p >= '0' && *p <= '9') width = width * 10 + static_cast<unsigned>(*p++ - '0');
        char digits[24];
        unsigned nd = 0;
        bool neg = false;
        switch (*p) {
            case 'd': {
                long v = va_arg(ap, int);
                unsigned long u = v < 0 ? static_cast<unsigned long>(-v) : static_cast<unsigned long>(v);
                neg = v < 0;
                do digits[nd++] = static_cast<char>('0' + u % 10); while (u /= 10);
                break;
            }
            case 'u': {
                unsigned u = va_arg(ap, unsigned);
                do digits[nd++] = static_cast<char>('0' + u % 10); while (u /= 10);
                break;
            }
            case 'x':
            case 'X': {
                const char* hex = *p == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
                unsigned u = va_arg(ap, unsigned);
                do digits[nd++] = hex[u & 0xF]; while (u >>= 4);
                break;
            }
            case 's': {
                const char* s = va_arg(ap, const char*);
                if (!s) s = "(null)";
                while (*s) put(*s++);
                continue;
            }
            case 'c':
                put(static_cast<char>(va_arg(ap, int)));
                continue;
            case '%':
                put('%');
                continue;
            case '\0':
                // A lone % at the end of the format: step back so that the loop's ++p lands on the
                // terminator again instead of running past it.
                --p;
                continue;
            default:
                put('%');
                put(*p);
                continue;
        }
        // Digits were stored lowest first and the sign counts towards the width. For -42, %05d
        // puts the sign before the zeros (-0042) and %5d puts it after the spaces (two spaces,
        // then -42).
        unsigned len = nd + (neg ? 1 : 0);
        if (neg && zero) put('-');
        for (; len < width; ++len) put(zero ? '0' : ' ');
        if (neg && !zero) put('-');
        while (nd) put(digits[--nd]);
    }
    va_end(ap);
    diag_write(out, o);
}

void cons_channel_add(uint32_t regs, int irq, uint32_t clock, int reg_shift) {
    std::lock_guard<std::mutex> g(g_cons_mu);
    // A fifth channel is dropped without notice.
    if (g_cons_count < 4) g_cons[g_cons_count++] = hal_cons_channel{regs, irq, clock, reg_shift};
}

int hal_cons_channel_count() {
    std::lock_guard<std::mutex> g(g_cons_mu);
    return g_cons_count;
}

const hal_cons_channel* hal_cons_channel_get(int i) {
    std::lock_guard<std::mutex> g(g_cons_mu);
    // Points into the static table, so the caller must not free it, and the entry changes when the
    // list is cleared and filled again.
    return (i >= 0 && i < g_cons_count) ? &g_cons[i] : nullptr;
}

void hal_cons_channels_clear() {
    std::lock_guard<std::mutex> g(g_cons_mu);
    g_cons_count = 0;
}

void hal_if_diag_init() { g_diag_started = true; }
bool hal_if_diag_started() { return g_diag_started.load(); }

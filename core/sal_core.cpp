// Time, memory, assertions, start-up and the small C-library kit of the
// abstraction layer.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/helpers.h"
#include "core/sal.h"
#include "core/sal_dpc.h"
#include "platform/clock.h"
#include "platform/hw.h"
#include "platform/heap.h"

// ---------------------------------------------------------------- time

uint64_t sal_usecs_to_ticks(uint64_t usec) { return (usec + (SAL_USECS_PER_TICK - 1)) / SAL_USECS_PER_TICK; }

// Zero and negative counts both become a delay of 0 ticks. Without that branch a negative count,
// cast to unsigned 64 bits, would turn into an enormous wait.
void sal_sleep(int sec) {
    if (sec <= 0) {
        cyg_thread_delay(0);
        return;
    }
    // The cast comes before the multiplication because 5000 seconds is already 5,000,000,000 us,
    // more than 32 bits hold.
    cyg_thread_delay(sal_usecs_to_ticks(static_cast<uint64_t>(sec) * 1000000u));
}

// The tick count is rounded up, so 1 us asks for one whole tick, while 0 stays 0.
void sal_usleep(uint32_t usec) { cyg_thread_delay(sal_usecs_to_ticks(usec)); }

// Polls the clock instead of sleeping in ticks, which allows waits shorter than a tick; the yield
// lets other threads run meanwhile.
void sal_udelay(uint32_t usec) {
    if (usec == 0) return;
    uint64_t end = plat_time_us() + usec;
    while (plat_time_us() < end) {
        // A frozen clock moves only when a test steps it; a busy wait must
        // not hang such a test.
        if (plat_clock_scale() <= 0) return;
        std::this_thread::yield();
    }
}

uint32_t sal_time() { return static_cast<uint32_t>(plat_calendar_get()); }

// Deadlines and intervals (deferred calls, counters) run on the board's
// monotonic clock, so setting the date cannot move them.
uint32_t sal_time_usecs() { return static_cast<uint32_t>(plat_time_us()); }

// Built from the full 64-bit count, so it does not wrap as sal_time_usecs does after 2^32 us,
// about 71 minutes.
double sal_time_double() { return static_cast<double>(plat_time_us()) * 1e-6; }

// ---------------------------------------------------------------- memory

void* sal_alloc(size_t size, const char* tag) {
    (void)tag;
    // A request for 0 bytes takes one byte, so a null result means failure and nothing else. The
    // memory is not cleared.
    void* p = std::malloc(size ? size : 1);
    plat_heap_note_alloc(p);
    return p;
}

void sal_free(void* p) {
    // Noted before the release: once freed, the address could be handed to another thread and
    // noted as allocated again before this note arrived.
    plat_heap_note_free(p);
    std::free(p);
}

void* sal_dma_alloc(size_t size, const char* tag) {
    (void)tag;
    void* p = plat_dma_alloc(size ? size : 1);
    if (p) plat_cache_flush(p, size);
    return p;
}

void sal_dma_free(void* p) {
    if (p) plat_dma_free(p);
}

// ---------------------------------------------------------------- assertions

namespace {
void default_assert(const char* expr, const char* file, int line) {
    std::printf("ERROR: Assertion failed: (%s) at %s:%d\n", expr ? expr : "", file ? file : "", line);
    std::fflush(stdout);
    std::abort();
}

// Holds a callable function at all times, since sal_assert_set turns null into the default;
// _sal_assert can therefore call it without a check.
std::atomic<sal_assert_func_t> g_assert_hook{default_assert};

const char* base_name(const char* file) {
    if (!file) return "";
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}
}  // namespace

// Returns to the failed assertion's caller if the installed hook returns; the default hook aborts
// instead.
void _sal_assert(const char* expr, const char* file, int line) { g_assert_hook.load()(expr, file, line); }

void sal_assert_set(sal_assert_func_t hook) { g_assert_hook = hook ? hook : default_assert; }

// Bypasses the hook and always aborts. Flushing stdout first puts earlier output ahead of the
// message on stderr.
void sal_user_assert_fail(const char* expr, const char* file, int line) {
    std::fflush(stdout);
    std::fprintf(stderr, "User assertion failed: \"%s\", at %s:%d\n", expr ? expr : "", base_name(file), line);
    std::fflush(stderr);
    std::abort();
}

// ---------------------------------------------------------------- start-up

void sal_core_init() {
    sal_udelay(0);
    sal_thread_main_set(sal_thread_self());
    sal_dpc_init();
}

uint32_t sal_boot_flags_get() { return 0x1000; }
const char* sal_boot_script_get() { return nullptr; }

// ---------------------------------------------------------------- C-library kit

char* sal_strdup(const char* s) {
    // The copy belongs to the caller, who releases it with sal_free. Null input and a failed
    // allocation both give null.
    if (!s) return nullptr;
    size_t n = std::strlen(s) + 1;
    auto* d = static_cast<char*>(sal_alloc(n, "sal_strdup"));
    if (d) std::memcpy(d, s, n);
    return d;
}

// Compares as unsigned bytes, so 0x80 ranks above 0x7f. The result is exactly -1, 0 or 1, and 0
// for a length of 0.
int sal_memcmp(const void* a, const void* b, size_t n) {
    auto* pa = static_cast<const unsigned char*>(a);
    auto* pb = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i) {
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    }
    return 0;
}

int32_t sal_ctoi(const char* s, const char** end) {
    if (!s) {
        if (end) *end = s;
        return 0;
    }
    bool neg = false;
    if (*s == '-') {
        neg = true;
        ++s;
    }
    uint32_t value = util_parse_magnitude(s, 1, end);
    // Negated as unsigned, where wrapping is defined: a magnitude of 0x80000000 after a minus
    // gives the smallest int32_t without signed overflow.
    return static_cast<int32_t>(neg ? 0u - value : value);
}

// Digits are produced lowest first into tmp, then copied in reverse behind the leading zeros: 10
// in base 16 with prec 4 gives "000a". The buffer must hold the larger of prec and the digit
// count, plus the terminator.
char* sal_itoa(char* buf, uint32_t value, int base, int caps, int prec) {
    static const char lower[] = "0123456789abcdef";
    static const char upper[] = "0123456789ABCDEF";
    const char* digits = caps ? upper : lower;
    if (base < 2 || base > 16) base = 10;
    // Base 2 is the longest case, with 32 digits for a 32-bit value.
    char tmp[33];
    int n = 0;
    do {
        tmp[n++] = digits[value % static_cast<uint32_t>(base)];
        value /= static_cast<uint32_t>(base);
    } while (value);
    char* p = buf;
    for (int i = n; i < prec; ++i) *p++ = '0';
    while (n > 0) *p++ = tmp[--n];
    *p = 0;
    return buf;
}

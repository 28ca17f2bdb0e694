#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {
using host_clock = std::chrono::steady_clock;

struct ClockState {
    std::mutex mu;
    host_clock::time_point origin = host_clock::now();
    double scale = 1.0;
    // Firmware microseconds at `origin` (scale changes, advances, a start
    // offset); signed so that a clock started as if long up can put its
    // origin in the past while the firmware time still reads the offset.
    int64_t base_us = 0;
    int64_t cal_base = PLAT_CALENDAR_EPOCH;  // calendar seconds at cal_at_us
    uint64_t cal_at_us = 0;
    void (*on_advance)(uint64_t) = nullptr;
};

ClockState& st() {
    static ClockState* s = new ClockState;  // outlives detached threads at exit
    return *s;
}

// Waiters to wake when the clock is stepped by hand: an intrusive list of
// records on the waiters' stacks, so a wait allocates nothing.
struct WaiterNode {
    std::condition_variable* cv;
    WaiterNode* prev;
    WaiterNode* next;
};
std::mutex& g_waiters_mu = *new std::mutex;
WaiterNode* g_waiters = nullptr;
size_t g_waiter_count = 0;

void notify_waiters() {
    std::lock_guard<std::mutex> g(g_waiters_mu);
    for (WaiterNode* w = g_waiters; w; w = w->next) w->cv->notify_all();
}

uint64_t now_us_locked(ClockState& s) {
    auto host = host_clock::now() - s.origin;
    double us = std::chrono::duration<double, std::micro>(host).count() * s.scale;
    return static_cast<uint64_t>(s.base_us + static_cast<int64_t>(us));
}

void start_at_locked(ClockState& s, uint64_t start_us) {
    const auto now = host_clock::now();
    s.origin = now - std::chrono::microseconds(static_cast<int64_t>(start_us));
    // Host time since the origin, at the scale, plus the base reads start_us.
    s.base_us = static_cast<int64_t>(start_us) - static_cast<int64_t>(static_cast<double>(start_us) * s.scale);
    s.cal_base = PLAT_CALENDAR_EPOCH;
    s.cal_at_us = start_us;
}

void rebase_locked(ClockState& s) {
    s.base_us = static_cast<int64_t>(now_us_locked(s));
    s.origin = host_clock::now();
}

constexpr auto kSlice = std::chrono::milliseconds(50);
constexpr double kFarAheadUs = 1e9;

// A wait can miss the wake-up of a hand step (the stepper does not hold the
// waiter's lock), so once the clock has been stepped, reset or rescaled
// under running waits, waits are cut into slices. A clock that only runs
// at its set scale is never stepped: its waits sleep for their whole length
// and an idle board does not wake every thread 20 times a second.
std::atomic<bool> g_waited{false};   // a plat_wait_until has run
std::atomic<bool> g_stepped{false};  // the clock was moved under waiters

// The host moment at which the clock reaches tick `tick`, or at most a
// slice from now once the clock has been moved under waiters (their
// wake-ups may be missed); false when the clock is frozen. Waits end on
// tick boundaries, as the kernel's timed waits end on its tick interrupt:
// every thread due on a tick is woken at the same moment, not each at its
// own phase.
bool host_time_of_tick(uint64_t tick, host_clock::time_point* at) {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.mu);
    if (s.scale <= 0) return false;
    const auto now = host_clock::now();
    // Both in host microseconds after the origin, which lies as far in the
    // past as the process has run (or further, for a clock started late).
    const double us = (static_cast<double>(tick) * PLAT_TICK_US - static_cast<double>(s.base_us)) / s.scale;
    const double now_us = std::chrono::duration<double, std::micro>(now - s.origin).count();
    // A deadline more than a thousand seconds ahead is rechecked then: the
    // bound is counted from now, never from the origin, or every deadline
    // would lie in the past once the process has run that long and every
    // wait would spin. The microsecond past the boundary absorbs rounding,
    // so the waiter finds the tick reached when it wakes.
    const double capped = std::min(std::max(us, now_us), now_us + kFarAheadUs) + 1.0;
    *at = s.origin + std::chrono::duration_cast<host_clock::duration>(std::chrono::duration<double, std::micro>(capped));
    if (g_stepped.load(std::memory_order_relaxed)) *at = std::min(*at, now + kSlice);
    return true;
}

void note_clock_moved() {
    if (g_waited.load()) g_stepped = true;
}

struct WaiterReg {
    WaiterNode node;
    explicit WaiterReg(std::condition_variable* c) : node{c, nullptr, nullptr} {
        std::lock_guard<std::mutex> g(g_waiters_mu);
        node.next = g_waiters;
        if (g_waiters) g_waiters->prev = &node;
        g_waiters = &node;
        ++g_waiter_count;
    }
    ~WaiterReg() {
        std::lock_guard<std::mutex> g(g_waiters_mu);
        if (node.prev) node.prev->next = node.next;
        else g_waiters = node.next;
        if (node.next) node.next->prev = node.prev;
        --g_waiter_count;
    }
    WaiterReg(const WaiterReg&) = delete;
    WaiterReg& operator=(const WaiterReg&) = delete;
};
}  // namespace

uint64_t plat_time_us() {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.mu);
    return now_us_locked(s);
}

uint64_t plat_ticks() { return plat_time_us() / PLAT_TICK_US; }

void plat_clock_set_scale(double scale) {
    {
        auto& s = st();
        std::lock_guard<std::mutex> g(s.mu);
        if (s.scale == (scale < 0 ? 0 : scale)) return;
        rebase_locked(s);
        s.scale = scale < 0 ? 0 : scale;
    }
    note_clock_moved();
    notify_waiters();
}

double plat_clock_scale() {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.mu);
    return s.scale;
}

void plat_clock_advance(uint64_t ticks) {
    auto& s = st();
    uint64_t now;
    void (*hook)(uint64_t);
    {
        std::lock_guard<std::mutex> g(s.mu);
        rebase_locked(s);
        s.base_us += static_cast<int64_t>(ticks * PLAT_TICK_US);
        now = static_cast<uint64_t>(s.base_us) / PLAT_TICK_US;
        hook = s.on_advance;
    }
    note_clock_moved();
    notify_waiters();
    if (hook) hook(now);
}

void plat_clock_reset() { plat_clock_start_at(0); }

void plat_clock_start_at(uint64_t start_us) {
    {
        auto& s = st();
        std::lock_guard<std::mutex> g(s.mu);
        start_at_locked(s, start_us);
    }
    note_clock_moved();
}

int64_t plat_calendar_get() {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.mu);
    uint64_t now = now_us_locked(s);
    return s.cal_base + static_cast<int64_t>((now - s.cal_at_us) / 1000000);
}

void plat_calendar_set(int64_t seconds) {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.mu);
    s.cal_at_us = now_us_locked(s);
    s.cal_base = seconds;
}

void plat_clock_on_advance(void (*fn)(uint64_t)) {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.mu);
    s.on_advance = fn;
}

namespace {
thread_local uint64_t t_last_deadline = 0;
}

uint64_t plat_clock_last_deadline() { return t_last_deadline; }
void plat_clock_clear_last_deadline() { t_last_deadline = 0; }

namespace {
// A thread that waits without a time-out right after its last such wait was
// answered (a worker fed by a stream of frames: "bcmDPC", "bcmRX.0") looks
// at its condition for a few microseconds before it sleeps: the next piece
// of work usually comes within them, and a sleep and wake-up costs far more
// (tens of microseconds on a virtual machine). Threads that wait with a
// time-out, and workers that were not busy just now (an idle board), never
// spin.
constexpr auto kSpinAfterWork = std::chrono::microseconds(200);
constexpr auto kSpinFor = std::chrono::microseconds(30);
thread_local host_clock::time_point t_answered{};

bool spin_for(std::unique_lock<std::mutex>& lk, const std::function<bool()>& pred) {
    // A frozen or hand-stepped clock belongs to a test that drives the
    // threads itself: they get the processor without spinning neighbours.
    if (g_stepped.load(std::memory_order_relaxed) || plat_clock_scale() <= 0) return false;
    const auto now = host_clock::now();
    if (now - t_answered > kSpinAfterWork) return false;
    const auto until = now + kSpinFor;
    while (host_clock::now() < until) {
        lk.unlock();
        for (int i = 0; i < 64; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        lk.lock();
        if (pred()) return true;
    }
    return false;
}
}  // namespace

bool plat_wait_until(std::unique_lock<std::mutex>& lk, std::condition_variable& cv,
                     uint64_t deadline, const std::function<bool()>& pred, bool worker) {
    t_last_deadline = deadline;
    if (!g_waited.load(std::memory_order_relaxed)) g_waited = true;
    worker = worker && deadline == std::numeric_limits<uint64_t>::max();
    if (worker && (pred() || spin_for(lk, pred))) {
        t_answered = host_clock::now();
        return true;
    }
    WaiterReg reg(&cv);
    for (;;) {
        if (pred()) {
            if (worker) t_answered = host_clock::now();
            return true;
        }
        if (plat_ticks() >= deadline) return pred();
        host_clock::time_point at;
        if (host_time_of_tick(deadline, &at)) {
            cv.wait_until(lk, at);
        } else {
            cv.wait_for(lk, kSlice);
        }
    }
}

void plat_wait(std::unique_lock<std::mutex>& lk, std::condition_variable& cv,
               const std::function<bool()>& pred) {
    while (!pred()) cv.wait(lk);
}

void plat_wait_for_work(std::unique_lock<std::mutex>& lk, std::condition_variable& cv,
                        const std::function<bool()>& pred) {
    plat_wait_until(lk, cv, std::numeric_limits<uint64_t>::max(), pred, true);
}

size_t plat_clock_waiters() {
    std::lock_guard<std::mutex> g(g_waiters_mu);
    return g_waiter_count;
}

void plat_sleep_until(uint64_t deadline) {
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lk(m);
    plat_wait_until(lk, cv, deadline, [] { return false; });
}

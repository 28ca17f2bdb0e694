#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/sal.h"
#include "platform/clock.h"
#include "platform/hw.h"
#include "tests/support/test_board.h"

namespace {

using testsupport::eventually;

// Steps the frozen clock one tick at a time until cond holds.
template <class F>
bool step_until(testsupport::TestBoard& tb, F cond, int max_ticks = 2000) {
    return eventually(
        [&] {
            if (cond()) return true;
            tb.advance_ticks(1);
            return false;
        },
        max_ticks);
}

// Runs fn on another thread and steps the clock until it returns; answers
// the ticks that passed while fn ran. A step that lands before fn reads the
// clock can only lengthen the count, so the least of three runs is kept.
template <class F>
uint64_t ticks_taken(testsupport::TestBoard& tb, F fn) {
    uint64_t least = UINT64_MAX;
    for (int run = 0; run < 3; ++run) {
        std::atomic<bool> started{false}, done{false};
        uint64_t t0 = 0, t1 = 0;
        size_t waiters = plat_clock_waiters();
        std::thread t([&] {
            plat_clock_clear_last_deadline();
            t0 = plat_ticks();
            started = true;
            fn();
            // The deadline it waited for, not the clock when it woke: the
            // stepping thread may be ahead by then.
            uint64_t deadline = plat_clock_last_deadline();
            t1 = deadline ? deadline : plat_ticks();
            done = true;
        });
        eventually([&] { return started.load(); });
        // Step only once the thread has fixed its deadline and blocks.
        eventually([&] { return done.load() || plat_clock_waiters() > waiters; });
        step_until(tb, [&] { return done.load(); });
        t.join();
        least = std::min(least, t1 - t0);
    }
    return least;
}

class Sal : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    testsupport::TestBoard tb;
};

// ---------------------------------------------------------------- threads

sal_sem_t g_go;
// A fresh semaphore for a test. The earlier ones are kept, never destroyed:
// a thread of an earlier test may still take one.
sal_sem_t kept_sem(const char* name) {
    static auto* kept = new std::vector<sal_sem_t>;
    kept->push_back(sal_sem_create(name, sal_sem_COUNTING, 0));
    return kept->back();
}
void wait_then_exit(void*) {
    sal_sem_take(g_go, sal_sem_FOREVER);
    sal_thread_exit(0);
}
void do_nothing(void*) {}
void sleep_forever(void*) {
    for (;;) sal_usleep(10000);
}

bool kernel_knows(cyg_handle_t wanted) {
    cyg_handle_t h = 0;
    cyg_uint16 id = 0;
    while (cyg_thread_get_next(&h, &id))
        if (h == wanted) return true;
    return false;
}


TEST_F(Sal, ThirtySecondThreadFailsUntilOneExitsAndTheMonitorReapsIt) {
    g_go = kept_sem("go");
    std::vector<sal_thread_t> threads;
    for (int i = 0; i < SAL_THREAD_MAX; ++i) {
        std::string name = "worker" + std::to_string(i);
        sal_thread_t t = sal_thread_create(name.c_str(), 4096, 50, wait_then_exit, nullptr);
        ASSERT_NE(t, SAL_THREAD_ERROR) << i;
        threads.push_back(t);
    }
    EXPECT_EQ(sal_thread_create("extra", 4096, 50, do_nothing, nullptr), SAL_THREAD_ERROR);

    sal_sem_give(g_go);  // one worker exits
    sal_thread_t again = SAL_THREAD_ERROR;
    ASSERT_TRUE(step_until(tb, [&] {
        again = sal_thread_create("again", 4096, 50, do_nothing, nullptr);
        return again != SAL_THREAD_ERROR;
    }));
    for (int i = 0; i < SAL_THREAD_MAX; ++i) sal_sem_give(g_go);
}

// A thread that has ended holds no row, whether it returned, exited or was
// destroyed: on a clock that does not move the monitor never wakes from its
// pause, and yet thread after thread gets a row.
void exit_at_once(void*) { sal_thread_exit(0); }
// Ends at its next yield once destroyed (its sleep would not end on a
// frozen clock).
void yield_until_killed(void*) {
    for (;;) sal_thread_yield();
}

TEST_F(Sal, AnEndedThreadsRowIsFreeBeforeTheMonitorRuns) {
    g_go = kept_sem("go");
    std::vector<sal_thread_t> waiting;
    for (int i = 0; i < SAL_THREAD_MAX; ++i) {
        waiting.push_back(sal_thread_create("waiter", 4096, 50, wait_then_exit, nullptr));
        ASSERT_NE(waiting.back(), SAL_THREAD_ERROR) << i;
    }
    for (int i = 0; i < SAL_THREAD_MAX; ++i) sal_sem_give(g_go);
    const struct {
        const char* how;
        sal_thread_func_t func;
    } ends[] = {{"returns", do_nothing}, {"exits", exit_at_once}, {"is destroyed", yield_until_killed}};
    for (const auto& e : ends)
        for (int i = 0; i < 3 * SAL_THREAD_MAX; ++i) {
            sal_thread_t t = SAL_THREAD_ERROR;
            ASSERT_TRUE(eventually([&] {
                t = sal_thread_create(e.how, 4096, 50, e.func, nullptr);
                return t != SAL_THREAD_ERROR;
            })) << e.how << " " << i;
            if (e.func == yield_until_killed) sal_thread_destroy(t);
        }
    // Once the clock runs, the monitor deletes what the kernel kept of them.
    EXPECT_TRUE(step_until(tb, [&] { return !kernel_knows(waiting.back()); }));
}

// A thread that the host refuses leaves its row free and the process
// running; the next creation of the same name works.
TEST_F(Sal, AThreadTheHostRefusesIsAnErrorAndLeavesItsRowFree) {
    g_go = kept_sem("go");
    plat_thread_create_fail_set("refused", SAL_THREAD_MAX + 1);
    for (int i = 0; i <= SAL_THREAD_MAX; ++i)
        EXPECT_EQ(sal_thread_create("refused", 4096, 50, wait_then_exit, nullptr), SAL_THREAD_ERROR) << i;
    for (int i = 0; i < SAL_THREAD_MAX; ++i)
        ASSERT_NE(sal_thread_create("refused", 4096, 50, wait_then_exit, nullptr), SAL_THREAD_ERROR) << i;
    EXPECT_EQ(sal_thread_create("extra", 4096, 50, wait_then_exit, nullptr), SAL_THREAD_ERROR);
    for (int i = 0; i < SAL_THREAD_MAX; ++i) sal_sem_give(g_go);
}

// Rows a thread's creations leave free: its creations stop while that many
// are free, other threads still get those, and a new thread starts with
// its creator's count. Run in a process of its own, so that no earlier
// test's exited thread is reaped in between.
sal_sem_t g_hold;
std::atomic<int> g_started_spare{-1};
void hold(void*) {
    g_started_spare = sal_thread_spare_get();
    sal_sem_take(g_hold, sal_sem_FOREVER);
    sal_thread_exit(0);
}

int spare_rows_check() {
    g_hold = kept_sem("hold");
    sal_thread_spare_set(3);
    int made = 0;
    while (sal_thread_create("spare3", 4096, 50, hold, nullptr) != SAL_THREAD_ERROR) ++made;
    if (made == 0) return 1;
    if (!eventually([] { return g_started_spare.load() == 3; })) return 2;
    sal_thread_spare_set(0);
    for (int i = 0; i < 3; ++i)
        if (sal_thread_create("spare0", 4096, 50, hold, nullptr) == SAL_THREAD_ERROR) return 3;
    if (sal_thread_create("extra", 4096, 50, hold, nullptr) != SAL_THREAD_ERROR) return 4;
    return 0;
}

TEST_F(Sal, SpareRowsStayFreeForOtherThreadsAndPassToNewThreads) {
    EXPECT_EXIT(std::_Exit(spare_rows_check()), testing::ExitedWithCode(0), "");
}

TEST_F(Sal, DestroyedThreadEndsAndIsReaped) {
    sal_thread_t t = sal_thread_create("sleeper", 4096, 50, sleep_forever, nullptr);
    ASSERT_NE(t, SAL_THREAD_ERROR);
    EXPECT_EQ(sal_thread_destroy(t), 0);
    EXPECT_TRUE(step_until(tb, [&] { return !kernel_knows(t); }));
}

// The times the host thread named "monitor" has gone to sleep so far.
long monitor_sleeps() {
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    long n = -1;
    while (dirent* e = readdir(d)) {
        std::string dir = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(dir + "/comm");
        std::string name;
        if (!std::getline(comm, name) || name != "monitor") continue;
        std::ifstream status(dir + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) n = std::stol(line.substr(24));
    }
    closedir(d);
    return n;
}

cyg_thread g_foreign_obj;
alignas(16) char g_foreign_stack[16384];
void foreign_main(cyg_addrword_t) { sal_thread_exit(0); }

// A clock that runs from the start and is never moved by hand: waits then
// sleep their whole length, so the monitor's wake-ups are its own. A clock
// stepped under waiters once in the process cuts every later wait into
// slices, which wake the monitor as well: the watch runs in a process of
// its own (the death test's fresh copy of this binary), whatever ran here
// before. Answers the first check that failed, or nullptr.
const char* monitor_watch() {
    testsupport::TestBoardOptions o;
    o.frozen_clock = false;
    testsupport::TestBoard tb(o);
    // A thread of the layer ends: the monitor wakes and reaps its row.
    g_go = kept_sem("go");
    sal_thread_t t = sal_thread_create("quick", 4096, 50, wait_then_exit, nullptr);
    if (t == SAL_THREAD_ERROR) return "the thread was not made";
    if (!eventually([] { return monitor_sleeps() >= 0; })) return "no monitor runs";
    const long before = monitor_sleeps();
    sal_sem_give(g_go);
    if (!eventually([&] { return !kernel_knows(t); }, 60000)) return "the ended thread was not reaped";
    if (monitor_sleeps() <= before) return "the monitor did not wake for the layer's thread";

    // A kernel thread made elsewhere ends through the layer's exit: it has
    // no row, so the monitor stays asleep instead of polling for one
    // (every 50 ms, six times in the watch below).
    cyg_handle_t h = 0;
    cyg_thread_create(10, foreign_main, 0, "foreign", g_foreign_stack, sizeof g_foreign_stack, &h, &g_foreign_obj);
    cyg_thread_resume(h);
    if (!eventually([&] {
            cyg_thread_info info{};
            cyg_handle_t it = 0;
            cyg_uint16 id = 0;
            while (cyg_thread_get_next(&it, &id))
                if (it == h && cyg_thread_get_info(it, id, &info)) return info.state == CYG_THREAD_EXITED;
            return false;
        }))
        return "the foreign thread did not end";
    const long after = monitor_sleeps();
    // An absence needs an interval: 300 ms of the board's clock. A loaded
    // host only lets the monitor wake less, so it can hide a fault but
    // never fail a sound layer.
    sal_usleep(300000);
    if (monitor_sleeps() - after > 1) return "the monitor polled for a thread without a row";
    cyg_thread_delete(h);
    return nullptr;
}

TEST(SalMonitor, WakesForTheLayersThreadsOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const char* failed = monitor_watch();
            std::fprintf(stderr, "monitor watch: %s\n", failed ? failed : "passed");
            std::fflush(stderr);
            std::_Exit(failed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "monitor watch: passed");
}

TEST_F(Sal, KernelPriorityFollowsTheNameOnly) {
    struct Case {
        const char* name;
        int priority;
    } cases[] = {
        {"bcmDPC", 7}, {"bcmDPCx", 8}, {"bcmRX.3", 7}, {"bcmRX", 7}, {"bcmTXQ", 7},
        {"multiAsyncTX", 8}, {"bcmrx.0", 8}, {"", 8},
    };
    g_go = kept_sem("go");
    for (const auto& c : cases) {
        sal_thread_t t = sal_thread_create(c.name, 2048, 1, wait_then_exit, nullptr);
        ASSERT_NE(t, SAL_THREAD_ERROR);
        EXPECT_EQ(cyg_thread_get_priority(t), c.priority) << c.name;
        EXPECT_EQ(sal_thread_priority_for_name(c.name), c.priority) << c.name;
    }
    // The monitor came with the first thread.
    cyg_handle_t h = 0;
    cyg_uint16 id = 0;
    bool monitor = false;
    while (cyg_thread_get_next(&h, &id)) {
        if (std::strcmp(cyg_thread_get_name(h), "monitor") == 0) {
            monitor = true;
            EXPECT_EQ(cyg_thread_get_priority(h), 3);
        }
    }
    EXPECT_TRUE(monitor);
    for (size_t i = 0; i < std::size(cases); ++i) sal_sem_give(g_go);
}

TEST_F(Sal, ThreadNameIsCopiedAndAlwaysTerminated) {
    g_go = kept_sem("go");
    sal_thread_t t = sal_thread_create("bcmLINK.0", 2048, 50, wait_then_exit, nullptr);
    char buf[32];
    ASSERT_EQ(sal_thread_name(t, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "bcmLINK.0");
    char small[4];
    ASSERT_EQ(sal_thread_name(t, small, sizeof small), small);
    EXPECT_STREQ(small, "bcm");
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(sal_thread_name(static_cast<sal_thread_t>(0x10), buf, sizeof buf), nullptr);
    EXPECT_EQ(buf[0], 0);
    sal_sem_give(g_go);
}

TEST_F(Sal, MainThreadIsWhatCoreInitRecords) {
    sal_core_init();
    EXPECT_EQ(sal_thread_main_get(), sal_thread_self());
    EXPECT_EQ(sal_boot_flags_get(), 0x1000u);
    EXPECT_EQ(sal_boot_script_get(), nullptr);
}

// ---------------------------------------------------------------- mutexes

TEST_F(Sal, MutexTakenThreeTimesNeedsThreeGives) {
    sal_mutex_t m = sal_mutex_create("m");
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sal_mutex_take(m, sal_mutex_FOREVER), 0);
    auto other_take = [&] {
        int r = 99;
        std::thread t([&] {
            r = sal_mutex_take(m, 0);
            if (r == 0) sal_mutex_give(m);
        });
        t.join();
        return r;
    };
    for (int gives = 1; gives <= 3; ++gives) {
        EXPECT_EQ(sal_mutex_give(m), 0);
        EXPECT_EQ(other_take(), gives < 3 ? -1 : 0) << "after " << gives << " gives";
    }
    sal_mutex_destroy(m);
}

TEST_F(Sal, GiveByNonOwnerStopsTheSystem) {
    sal_mutex_t m = sal_mutex_create("m");
    sal_mutex_take(m, sal_mutex_FOREVER);
    sal_mutex_give(m);
    EXPECT_DEATH(sal_mutex_give(m), "User assertion failed: \"em->owner == sal_thread_self\\(\\)\", at sal_sync.cpp:");
    sal_mutex_destroy(m);
}

TEST_F(Sal, TimedTakeOfAHeldMutexEndsAfterItsTicks) {
    sal_mutex_t m = sal_mutex_create("m");
    sal_mutex_take(m, sal_mutex_FOREVER);
    std::atomic<int> result{99};
    std::thread([&] { result = sal_mutex_take(m, 0); }).join();
    EXPECT_EQ(result, -1) << "time-out 0 does not wait";

    struct Case {
        int usec;
        uint64_t ticks;
    } cases[] = {{15000, 2}, {10000, 1}, {1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ticks_taken(tb, [&] { result = sal_mutex_take(m, c.usec); }), c.ticks) << c.usec;
        EXPECT_EQ(result, -1);
    }
    sal_mutex_give(m);
    sal_mutex_destroy(m);
}

TEST_F(Sal, WaitingTakerGetsTheMutexAfterTheLastGive) {
    sal_mutex_t m = sal_mutex_create("m");
    sal_mutex_take(m, sal_mutex_FOREVER);
    sal_mutex_take(m, sal_mutex_FOREVER);
    std::atomic<int> result{99};
    std::atomic<bool> last_given{false}, got_after_last{false};
    const size_t waiting = plat_clock_waiters();
    std::thread t([&] {
        result = sal_mutex_take(m, sal_mutex_FOREVER);
        got_after_last = last_given.load();
        sal_mutex_give(m);
    });
    ASSERT_TRUE(eventually([&] { return plat_clock_waiters() > waiting; })) << "the taker waits";
    sal_mutex_give(m);
    last_given = true;
    sal_mutex_give(m);
    t.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(got_after_last) << "got it while still held once";
    sal_mutex_destroy(m);
}

// ---------------------------------------------------------------- semaphores

TEST_F(Sal, SemaphoreGivesAndTakes) {
    struct Case {
        int binary, initial, gives, takes_ok;
    } cases[] = {
        {1, 0, 3, 1},  // several gives before a take count once
        {1, 1, 0, 1},  // starts given
        {1, 5, 0, 1},
        {1, 0, 0, 0},
        {0, 0, 3, 3},
        {0, 2, 1, 3},
    };
    for (const auto& c : cases) {
        sal_sem_t s = sal_sem_create("s", c.binary, c.initial);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < c.gives; ++i) EXPECT_EQ(sal_sem_give(s), 0);
        int ok = 0;
        while (ok < 10 && sal_sem_take(s, 0) == 0) ++ok;
        EXPECT_EQ(ok, c.takes_ok) << "binary " << c.binary << " initial " << c.initial << " gives " << c.gives;
        sal_sem_destroy(s);
    }
}

TEST_F(Sal, SemaphoreTakeWaitsForAGiveOrItsTimeOut) {
    for (int binary = 0; binary <= 1; ++binary) {
        sal_sem_t s = sal_sem_create("s", binary, 0);
        std::atomic<int> result{99};
        const size_t waiting = plat_clock_waiters();
        std::thread t([&] { result = sal_sem_take(s, sal_sem_FOREVER); });
        ASSERT_TRUE(eventually([&] { return plat_clock_waiters() > waiting; })) << "the taker waits";
        EXPECT_EQ(result, 99);
        sal_sem_give(s);
        t.join();
        EXPECT_EQ(result, 0);

        EXPECT_EQ(ticks_taken(tb, [&] { result = sal_sem_take(s, 25000); }), 3u);
        EXPECT_EQ(result, -1);
        sal_sem_destroy(s);
    }
}

TEST_F(Sal, NullSemaphoreStopsTheSystem) {
    EXPECT_DEATH(sal_sem_give(nullptr), "User assertion failed: \"sem\", at sal_sync.cpp:");
}

// ---------------------------------------------------------------- interrupt lock

TEST_F(Sal, InterruptLockNestsAndExcludesOtherThreads) {
    EXPECT_EQ(sal_int_locked(), 0);
    int outer = sal_splhi();
    int inner = sal_splhi();
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(sal_int_locked(), 2);
    // The other thread notes whether the outer unlock came before it got in.
    std::atomic<bool> trying{false}, unlocked{false}, got_after_unlock{false};
    std::thread t([&] {
        EXPECT_EQ(sal_int_locked(), 0);
        trying = true;
        int s = sal_splhi();
        got_after_unlock = unlocked.load();
        sal_spl(s);
    });
    ASSERT_TRUE(eventually([&] { return trying.load(); }));
    sal_spl(inner);
    unlocked = true;
    sal_spl(outer);
    t.join();
    EXPECT_TRUE(got_after_unlock) << "got in while still locked once";
    EXPECT_EQ(sal_int_locked(), 0);
    EXPECT_EQ(sal_int_context(), 0);
}

// ---------------------------------------------------------------- time

TEST_F(Sal, MicrosecondsRoundUpToTicks) {
    struct Case {
        uint64_t usec, ticks;
    } cases[] = {{0, 0}, {1, 1}, {9999, 1}, {10000, 1}, {10001, 2}, {15000, 2}, {4294967295ull, 429497}};
    for (const auto& c : cases) EXPECT_EQ(sal_usecs_to_ticks(c.usec), c.ticks) << c.usec;
}

TEST_F(Sal, SleepsLastWholeTicks) {
    struct Case {
        bool seconds;
        uint32_t amount;
        uint64_t ticks;
    } cases[] = {{false, 1, 1}, {false, 10000, 1}, {false, 10001, 2}, {false, 0, 0}, {true, 1, 100}};
    for (const auto& c : cases) {
        uint64_t took = ticks_taken(tb, [&] {
            if (c.seconds) {
                sal_sleep(static_cast<int>(c.amount));
            } else {
                sal_usleep(c.amount);
            }
        });
        EXPECT_EQ(took, c.ticks) << c.amount;
    }
}

TEST_F(Sal, LongSleepDoesNotOverflow) {
    // 5,000 s is beyond 32 bits of microseconds.
    std::atomic<bool> done{false};
    uint64_t t0 = 0, deadline = 0;
    std::thread t([&] {
        plat_clock_clear_last_deadline();
        t0 = plat_ticks();
        sal_sleep(5000);
        // What the sleep waited for, whatever the stepping thread did.
        deadline = plat_clock_last_deadline();
        done = true;
    });
    ASSERT_TRUE(eventually([&] {
        tb.advance_ticks(100000);
        return done.load();
    }));
    t.join();
    // A wrapped 32-bit deadline would lie within the first step.
    EXPECT_GE(deadline - t0, 500000u);
}

TEST_F(Sal, MicrosecondClockIgnoresCalendarChanges) {
    uint32_t before = sal_time_usecs();
    plat_calendar_set(1700000000);
    EXPECT_EQ(sal_time(), 1700000000u);
    EXPECT_EQ(sal_time_usecs(), before);
    tb.advance_ticks(3);
    EXPECT_EQ(sal_time_usecs() - before, 30000u);
    EXPECT_DOUBLE_EQ(sal_time_double(), static_cast<double>(plat_time_us()) * 1e-6);
}

// ---------------------------------------------------------------- memory, assertions

TEST_F(Sal, DmaMemoryComesFromTheBoardsSdram) {
    void* p = sal_dma_alloc(1600, "packet");
    ASSERT_NE(p, nullptr);
    uint32_t phys = plat_virt_to_phys(p);
    EXPECT_NE(phys, 0u);
    EXPECT_EQ(plat_phys_to_virt(phys), p);
    sal_dma_free(p);
}

const char* g_seen_expr;
int g_seen_line;
void record_assert(const char* expr, const char*, int line) {
    g_seen_expr = expr;
    g_seen_line = line;
}

TEST_F(Sal, AssertionHookCanBeReplacedAndRestored) {
    sal_assert_set(record_assert);
    int line = __LINE__ + 1;
    sal_assert(1 + 1 == 3);
    EXPECT_STREQ(g_seen_expr, "1 + 1 == 3");
    EXPECT_EQ(g_seen_line, line);
    sal_assert_set(nullptr);
    EXPECT_DEATH(
        {
            dup2(2, 1);  // the default prints on the console
            _sal_assert("x > 0", "chip.c", 42);
        },
        "ERROR: Assertion failed: \\(x > 0\\) at chip.c:42");
}

// ---------------------------------------------------------------- C-library kit

TEST_F(Sal, CtoiReadsPrefixesAndStopsAtTheFirstNonDigit) {
    struct Case {
        const char* text;
        int32_t value;
        int end;
    } cases[] = {
        {"-0x1F", -31, 5}, {"0777", 511, 4}, {"12abc", 12, 2}, {"09", 9, 2},   {"0b12", 4, 4},
        {"0b102", 6, 5}, {"0xfg", 15, 3}, {"", 0, 0},    {"-", 0, 1},   {"0", 0, 1},
    };
    for (const auto& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(sal_ctoi(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.end) << c.text;
    }
    EXPECT_EQ(sal_ctoi(nullptr, nullptr), 0);
}

TEST_F(Sal, ItoaAndMemcmpAndStrdup) {
    char buf[40];
    EXPECT_STREQ(sal_itoa(buf, 255, 16, 0, 0), "ff");
    EXPECT_STREQ(sal_itoa(buf, 255, 16, 1, 4), "00FF");
    EXPECT_STREQ(sal_itoa(buf, 0, 10, 0, 0), "0");
    EXPECT_STREQ(sal_itoa(buf, 0xffffffffu, 2, 0, 0), "11111111111111111111111111111111");
    const uint8_t a[] = {1, 0x80, 3};
    const uint8_t b[] = {1, 0x7f, 9};
    EXPECT_EQ(sal_memcmp(a, b, 3), 1);
    EXPECT_EQ(sal_memcmp(b, a, 3), -1);
    EXPECT_EQ(sal_memcmp(a, b, 1), 0);
    EXPECT_EQ(sal_memcmp(a, b, 0), 0);
    char* d = sal_strdup("text");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d, "text");
    sal_free(d);
    EXPECT_EQ(sal_strdup(nullptr), nullptr);
}

}  // namespace

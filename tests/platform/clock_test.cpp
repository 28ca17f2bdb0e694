#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "tests/support/test_board.h"
#include "tests/support/uptimes.h"

namespace {

using testsupport::eventually;

using testsupport::kUptimes;
using testsupport::Uptime;

class ClockUptime : public ::testing::TestWithParam<Uptime> {
protected:
    void SetUp() override {
        plat_clock_set_scale(1.0);
        plat_clock_start_at(GetParam().us);
    }
    void TearDown() override {
        plat_clock_set_scale(0);
        plat_clock_reset();
    }
};

// A thread in a wait an hour long must stay asleep while another thread's
// short waits come and go. The waiting predicate counts how often the
// long waiter looked; the short waits are the positive control: they show
// the clock runs and waits end, and bound how many looks a sleeping thread
// may take meanwhile (a wait cut into slices looks a few times; a thread
// whose deadline lies in the host's past looks thousands of times).
TEST_P(ClockUptime, LongWaitSleepsWhileShortWaitsEnd) {
    EXPECT_GE(plat_time_us(), GetParam().us);
    std::mutex m;
    std::condition_variable cv;
    std::atomic<uint64_t> looks{0};
    bool stop = false;
    const size_t waiting = plat_clock_waiters();
    std::thread sleeper([&] {
        std::unique_lock<std::mutex> lk(m);
        const uint64_t hour = 3600ull * 1000000 / PLAT_TICK_US;
        plat_wait_until(lk, cv, plat_ticks() + hour, [&] {
            ++looks;
            return stop;
        });
    });
    ASSERT_TRUE(eventually([&] { return plat_clock_waiters() > waiting; }));
    const uint64_t looks_before = looks.load();
    constexpr int kShortWaits = 40;
    for (int i = 0; i < kShortWaits; ++i) {
        const uint64_t due = plat_ticks() + 1;
        plat_sleep_until(due);
        ASSERT_GE(plat_ticks(), due);
    }
    const uint64_t looked = looks.load() - looks_before;
    {
        std::lock_guard<std::mutex> g(m);
        stop = true;
    }
    cv.notify_all();
    sleeper.join();
    EXPECT_LE(looked, uint64_t(kShortWaits)) << "uptime " << GetParam().name;
}

// The time-out of a timed wait still ends it, so no fix for far deadlines
// may turn a near one into a wait for ever.
TEST_P(ClockUptime, TimedWaitEndsAtItsTick) {
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lk(m);
    const uint64_t due = plat_ticks() + 5;
    EXPECT_FALSE(plat_wait_until(lk, cv, due, [] { return false; }));
    EXPECT_GE(plat_ticks(), due);
}

INSTANTIATE_TEST_SUITE_P(Uptimes, ClockUptime, ::testing::ValuesIn(kUptimes),
                         [](const ::testing::TestParamInfo<Uptime>& i) {
                             std::string n;
                             for (const char* c = i.param.name; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

}  // namespace

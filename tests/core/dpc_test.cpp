#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/sal.h"
#include "core/sal_dpc.h"
#include "platform/clock.h"
#include "tests/support/test_board.h"

namespace {

using testsupport::eventually;

std::mutex g_mu;
std::vector<intptr_t> g_ran;

void record(void* owner, void* a1, void*, void*, void*) {
    std::lock_guard<std::mutex> g(g_mu);
    g_ran.push_back(reinterpret_cast<intptr_t>(a1));
}

// Queues another call from inside a deferred call.
void record_and_queue(void* owner, void* a1, void* a2, void*, void*) {
    record(owner, a1, nullptr, nullptr, nullptr);
    sal_dpc(record, owner, a2, nullptr, nullptr, nullptr);
}

std::vector<intptr_t> ran() {
    std::lock_guard<std::mutex> g(g_mu);
    return g_ran;
}
size_t ran_count() { return ran().size(); }

void* tag(intptr_t v) { return reinterpret_cast<void*>(v); }

int queue(uint32_t delay, intptr_t id, void* owner = nullptr) {
    return sal_dpc_time(delay, record, owner, tag(id), nullptr, nullptr, nullptr);
}

class Dpc : public ::testing::Test {
protected:
    // Whatever ran before in the process: a queue of the default size with
    // a thread of its own and no calls recorded. Stopping the thread of an
    // earlier test polls the frozen clock, so it is stepped meanwhile.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        {
            std::lock_guard<std::mutex> g(g_mu);
            g_ran.clear();
        }
        std::atomic<bool> done{false};
        std::atomic<int> result{99};
        std::thread t([&] {
            sal_dpc_config(SAL_DPC_SIZE_DEFAULT, SAL_DPC_PRIO_DEFAULT);
            result = sal_dpc_init();
            done = true;
        });
        const bool started = eventually([&] {
            tb.advance_ticks(1);
            return done.load();
        });
        t.join();
        ASSERT_TRUE(started);
        ASSERT_EQ(result, 0);
        // The steps above moved the clock: every test starts at tick 0.
        plat_clock_reset();
    }
    // No call of a test stays queued: one falling due while the process
    // ends would record into a vector already destroyed.
    void TearDown() override { sal_dpc_cancel(nullptr); }
    // Steps the frozen clock (in 10 ms ticks); callers wait for the calls
    // they expect.
    void advance(uint64_t ticks) { tb.advance_ticks(ticks); }
    testsupport::TestBoard tb;
};

std::atomic<bool> g_gate_open{false};

// Holds "bcmDPC" until the test has queued everything it compares.
void wait_for_gate(void*, void*, void*, void*, void*) {
    eventually([] { return g_gate_open.load(); });
}

TEST_F(Dpc, CallsWithoutDelayRunInQueueingOrder) {
    g_gate_open = false;
    ASSERT_EQ(sal_dpc(wait_for_gate, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(queue(0, 1), 0);
    ASSERT_EQ(sal_dpc(record_and_queue, nullptr, tag(2), tag(4), nullptr, nullptr), 0);
    ASSERT_EQ(queue(0, 3), 0);
    g_gate_open = true;
    ASSERT_TRUE(eventually([] { return ran_count() == 4; }));
    EXPECT_EQ(ran(), (std::vector<intptr_t>{1, 2, 3, 4}));
}

TEST_F(Dpc, DrainReturnsAfterEveryCallDueBeforeItRan) {
    const size_t before = ran_count();
    ASSERT_EQ(queue(1000000, 9), 0);  // not due: the drain does not wait for it
    for (intptr_t i = 1; i <= 3; ++i) ASSERT_EQ(queue(0, i), 0);
    ASSERT_EQ(sal_dpc_drain(), 0);
    auto r = ran();
    ASSERT_EQ(r.size(), before + 3);
    EXPECT_EQ(std::vector<intptr_t>(r.end() - 3, r.end()), (std::vector<intptr_t>{1, 2, 3}));
    sal_dpc_cancel(nullptr);
}

TEST_F(Dpc, CallsRunInDueTimeOrderAndANewHeadWakesTheThread) {
    ASSERT_EQ(queue(2000000, 1), 0);
    ASSERT_EQ(queue(1000000, 2), 0);  // becomes the head
    ASSERT_EQ(queue(1000000, 3), 0);  // same time: after 2
    ASSERT_EQ(queue(1500000, 4), 0);
    ASSERT_EQ(queue(990000, 99), 0);  // one tick earlier than 2 and 3
    advance(99);
    ASSERT_TRUE(eventually([] { return ran_count() >= 1; }));
    EXPECT_EQ(ran(), (std::vector<intptr_t>{99})) << "a call ran before its time";
    advance(1);
    ASSERT_TRUE(eventually([] { return ran_count() == 3; }));
    EXPECT_EQ(ran(), (std::vector<intptr_t>{99, 2, 3}));
    advance(100);
    ASSERT_TRUE(eventually([] { return ran_count() == 5; }));
    EXPECT_EQ(ran(), (std::vector<intptr_t>{99, 2, 3, 4, 1}));
}

TEST_F(Dpc, OrderHoldsAcrossTheMicrosecondWrap) {
    // 2^32 microseconds is 429,496.7296 ticks: stop about 67,296 us before it.
    advance(429490);
    uint32_t now = sal_time_usecs();
    ASSERT_GT(now, 0xffffffffu - 100000u);
    ASSERT_LT(now, 0xffffffffu - 50000u);
    ASSERT_EQ(queue(100000, 1), 0);  // due after the wrap
    ASSERT_EQ(queue(50000, 2), 0);   // due before it
    ASSERT_EQ(queue(100000, 3), 0);  // same time as 1
    ASSERT_EQ(queue(200000, 4), 0);
    advance(5);
    ASSERT_TRUE(eventually([] { return ran_count() == 1; }));
    advance(5);
    ASSERT_TRUE(eventually([] { return ran_count() == 3; }));
    EXPECT_LT(sal_time_usecs(), 100000u) << "the clock wrapped";
    advance(10);
    ASSERT_TRUE(eventually([] { return ran_count() == 4; }));
    EXPECT_EQ(ran(), (std::vector<intptr_t>{2, 1, 3, 4}));
}

TEST_F(Dpc, The257thPendingCallIsRefused) {
    for (int i = 0; i < SAL_DPC_SIZE_DEFAULT; ++i) ASSERT_EQ(queue(1000000, i), 0) << i;
    EXPECT_EQ(queue(1000000, 999), -1);
    advance(100);
    ASSERT_TRUE(eventually([] { return ran_count() == SAL_DPC_SIZE_DEFAULT; }));
    EXPECT_EQ(queue(0, 1000), 0);
    ASSERT_TRUE(eventually([] { return ran_count() == SAL_DPC_SIZE_DEFAULT + 1; }));
    EXPECT_EQ(ran().back(), 1000);
}

TEST_F(Dpc, CancelRemovesOnlyItsOwnersCalls) {
    int owner_a = 0, owner_b = 0;
    ASSERT_EQ(queue(1000000, 1, &owner_a), 0);
    ASSERT_EQ(queue(1000000, 2, &owner_b), 0);
    ASSERT_EQ(queue(2000000, 3, &owner_a), 0);
    ASSERT_EQ(queue(500000, 4, nullptr), 0);
    sal_dpc_cancel(&owner_a);
    sal_dpc_cancel(&owner_a);  // nothing left to cancel
    ASSERT_EQ(queue(2000000, 5, &owner_b), 0);  // due with 3: runs after it, had it stayed
    advance(200);
    ASSERT_TRUE(eventually([] { return ran_count() == 3; }));
    EXPECT_EQ(ran(), (std::vector<intptr_t>{4, 2, 5}));
}

TEST_F(Dpc, ReconfiguredQueueHasTheNewSize) {
    // Stopping polls the clock, so step it while the restart runs.
    std::atomic<bool> done{false};
    std::atomic<int> result{99};
    std::thread t([&] {
        result = sal_dpc_config(4, 0);
        done = true;
    });
    const bool restarted = eventually([&] {
        tb.advance_ticks(1);
        return done.load();
    });
    t.join();
    ASSERT_TRUE(restarted);
    ASSERT_EQ(result, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(queue(1000000, i), 0);
    EXPECT_EQ(queue(1000000, 4), -1);
    EXPECT_EQ(sal_dpc_config(4, 50), 0) << "same values: nothing happens";
    EXPECT_EQ(queue(1000000, 5), -1) << "the queue was not restarted";
}

TEST(DpcStopped, QueueingWithoutTheThreadStopsTheSystem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(queue(0, 1), "User assertion failed: \"sal_dpc_threadid != SAL_THREAD_ERROR\", at sal_dpc.cpp:");
}

}  // namespace

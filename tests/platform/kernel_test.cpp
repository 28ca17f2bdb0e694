#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/hw.h"
#include "platform/kernel.h"
#include "tests/support/test_board.h"

namespace {

using testsupport::eventually;

class Kernel : public ::testing::Test {
protected:
    testsupport::TestBoard tb;  // frozen clock: only advance_ticks moves time
};

TEST_F(Kernel, MutexExcludesOtherThreadsAndTrylockFailsWhileHeld) {
    cyg_mutex_t m;
    cyg_mutex_init(&m);
    ASSERT_TRUE(cyg_mutex_lock(&m));
    std::atomic<int> got{-1};
    std::thread other([&] { got = cyg_mutex_trylock(&m); });
    other.join();
    EXPECT_EQ(got, 0);
    // The waiter notes whether the holder had already let go when it got in.
    std::atomic<bool> trying{false}, released{false}, got_after_release{false};
    std::thread waiter([&] {
        trying = true;
        cyg_mutex_lock(&m);
        got_after_release = released.load();
        cyg_mutex_unlock(&m);
    });
    ASSERT_TRUE(eventually([&] { return trying.load(); }));
    released = true;
    cyg_mutex_unlock(&m);
    waiter.join();
    EXPECT_TRUE(got_after_release);
    cyg_mutex_destroy(&m);
}

TEST_F(Kernel, SemaphoreTimedWaitEndsAtItsTick) {
    cyg_sem_t s;
    cyg_semaphore_init(&s, 0);
    uint64_t start = cyg_current_time();
    const size_t waiting = plat_clock_waiters();
    std::atomic<int> result{-1};
    std::thread early([&] { result = cyg_semaphore_timed_wait(&s, start + 5); });
    ASSERT_TRUE(eventually([&] { return plat_clock_waiters() > waiting; }));
    tb.advance_ticks(4);
    // Still waiting one tick short of its end: the post is what ends it.
    cyg_semaphore_post(&s);
    early.join();
    EXPECT_EQ(result, 1) << "woke before its tick";

    result = -1;
    std::thread late([&] { result = cyg_semaphore_timed_wait(&s, start + 9); });
    ASSERT_TRUE(eventually([&] { return plat_clock_waiters() > waiting; }));
    tb.advance_ticks(5);
    late.join();
    EXPECT_EQ(result, 0) << "a wait with nothing posted ends at its tick";

    cyg_semaphore_post(&s);
    EXPECT_TRUE(cyg_semaphore_timed_wait(&s, cyg_current_time() + 1));
    EXPECT_FALSE(cyg_semaphore_trywait(&s));
    cyg_semaphore_destroy(&s);
}

struct AlarmLog {
    std::mutex mu;
    std::vector<std::string> fired;
};
AlarmLog g_alarm_log;

void record_alarm(cyg_handle_t, cyg_addrword_t data) {
    std::lock_guard<std::mutex> g(g_alarm_log.mu);
    g_alarm_log.fired.push_back(reinterpret_cast<const char*>(data));
}

TEST_F(Kernel, AlarmsFireInDueOrderAndPeriodicOnesRepeat) {
    g_alarm_log.fired.clear();
    cyg_handle_t counter;
    cyg_clock_to_counter(cyg_real_time_clock(), &counter);
    uint64_t now = cyg_current_time();
    static const char* names[] = {"late", "early-a", "early-b", "periodic"};
    const uint64_t due[] = {7, 3, 3, 2};
    const uint64_t every[] = {0, 0, 0, 4};
    cyg_handle_t h[4];
    cyg_alarm a[4];
    for (int i = 0; i < 4; ++i) {
        cyg_alarm_create(counter, record_alarm, reinterpret_cast<cyg_addrword_t>(names[i]), &h[i], &a[i]);
        cyg_alarm_initialize(h[i], now + due[i], every[i]);
    }
    tb.advance_ticks(10);  // periodic due at 2, 6, 10
    std::vector<std::string> want = {"periodic", "early-a", "early-b", "periodic", "late", "periodic"};
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> g(g_alarm_log.mu);
        return g_alarm_log.fired.size() >= want.size();
    }));
    {
        std::lock_guard<std::mutex> g(g_alarm_log.mu);
        EXPECT_EQ(g_alarm_log.fired, want);
    }
    cyg_alarm_disable(h[3]);
    // An alarm due after the periodic one's next turns shows the clock ran.
    cyg_handle_t marker;
    cyg_alarm marker_alarm;
    static const char* const kMarker = "marker";
    cyg_alarm_create(counter, record_alarm, reinterpret_cast<cyg_addrword_t>(kMarker), &marker, &marker_alarm);
    cyg_alarm_initialize(marker, cyg_current_time() + 9, 0);
    tb.advance_ticks(10);
    want.push_back(kMarker);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> g(g_alarm_log.mu);
        return g_alarm_log.fired.size() >= want.size();
    }));
    {
        std::lock_guard<std::mutex> g(g_alarm_log.mu);
        EXPECT_EQ(g_alarm_log.fired, want) << "a disabled alarm fired";
    }
    for (auto x : h) cyg_alarm_delete(x);
    cyg_alarm_delete(marker);
}

struct IrqLog {
    std::mutex mu;
    std::vector<std::string> events;
    void add(const std::string& e) {
        std::lock_guard<std::mutex> g(mu);
        events.push_back(e);
    }
    size_t size() {
        std::lock_guard<std::mutex> g(mu);
        return events.size();
    }
};
IrqLog g_irq;

cyg_uint32 marker_isr(cyg_vector_t, cyg_addrword_t) {
    g_irq.add("marker");
    return CYG_ISR_HANDLED;
}

// An interrupt whose ISR only logs "marker": raised after something else, it
// shows how far the one interrupt thread has got.
struct Marker {
    explicit Marker(cyg_vector_t vector) : v(vector) {
        cyg_interrupt_create(v, 0, 0, marker_isr, nullptr, &h, &intr);
        cyg_interrupt_attach(h);
    }
    ~Marker() { cyg_interrupt_delete(h); }
    void raise() const { plat_irq_raise(v); }
    cyg_vector_t v;
    cyg_handle_t h = 0;
    cyg_interrupt intr{};
};
cyg_uint32 test_isr(cyg_vector_t v, cyg_addrword_t) {
    cyg_interrupt_mask(v);  // as drivers do: the DSR unmasks
    g_irq.add("isr");
    return CYG_ISR_HANDLED | CYG_ISR_CALL_DSR;
}
void test_dsr(cyg_vector_t v, cyg_ucount32, cyg_addrword_t) {
    g_irq.add("dsr");
    cyg_interrupt_unmask(v);
}

TEST_F(Kernel, DsrRunsAfterItsIsrAndNothingRunsWhileMasked) {
    g_irq.events.clear();
    const cyg_vector_t v = 5;
    cyg_handle_t h;
    cyg_interrupt intr;
    cyg_interrupt_create(v, 0, 0, test_isr, test_dsr, &h, &intr);
    cyg_interrupt_attach(h);
    cyg_interrupt_mask(v);
    plat_irq_raise(v);
    // The one interrupt thread scans the lower vector first: had the masked
    // line been deliverable, its ISR would come before the marker's.
    Marker marker(v + 1);
    marker.raise();
    ASSERT_TRUE(eventually([] { return g_irq.size() >= 1; }));
    cyg_interrupt_unmask(v);
    ASSERT_TRUE(eventually([] { return g_irq.size() >= 3; }));
    plat_irq_raise(v);
    ASSERT_TRUE(eventually([] { return g_irq.size() >= 5; }));
    {
        std::lock_guard<std::mutex> g(g_irq.mu);
        EXPECT_EQ(g_irq.events, (std::vector<std::string>{"marker", "isr", "dsr", "isr", "dsr"}));
    }
    cyg_interrupt_delete(h);
}

// An ISR that deletes its own interrupt: its DSR must not be called, and
// nothing may read the freed record.
cyg_handle_t g_self_deleting;
cyg_uint32 self_deleting_isr(cyg_vector_t, cyg_addrword_t) {
    g_irq.add("isr");
    cyg_interrupt_delete(g_self_deleting);
    return CYG_ISR_HANDLED | CYG_ISR_CALL_DSR;
}

TEST_F(Kernel, HandlerMayDeleteItsOwnInterrupt) {
    g_irq.events.clear();
    const cyg_vector_t v = 7;
    cyg_interrupt intr;
    cyg_interrupt_create(v, 0, 0, self_deleting_isr, test_dsr, &g_self_deleting, &intr);
    cyg_interrupt_attach(g_self_deleting);
    plat_irq_raise(v);
    ASSERT_TRUE(eventually([] { return g_irq.size() >= 1; }));
    Marker marker(v + 1);
    marker.raise();
    ASSERT_TRUE(eventually([] { return g_irq.size() >= 2; }));
    std::lock_guard<std::mutex> g(g_irq.mu);
    EXPECT_EQ(g_irq.events, (std::vector<std::string>{"isr", "marker"}));
}

// Handlers count into a context that the test frees as soon as delete
// returns: a handler still running, or started after, touches freed memory.
struct IrqContext {
    std::atomic<int> calls{0};
};
cyg_uint32 counting_isr(cyg_vector_t, cyg_addrword_t data) {
    reinterpret_cast<IrqContext*>(data)->calls++;
    return CYG_ISR_HANDLED | CYG_ISR_CALL_DSR;
}
void counting_dsr(cyg_vector_t, cyg_ucount32, cyg_addrword_t data) { reinterpret_cast<IrqContext*>(data)->calls++; }

TEST_F(Kernel, DeleteReturnsOnlyWhenNoHandlerRunsOrWillRun) {
    const cyg_vector_t v = 9;
    plat_irq_set_level(v, true);  // fires for as long as a handler is attached
    for (int round = 0; round < 300; ++round) {
        auto* ctx = new IrqContext;
        cyg_handle_t h;
        cyg_interrupt intr;
        cyg_interrupt_create(v, 0, reinterpret_cast<cyg_addrword_t>(ctx), counting_isr, counting_dsr, &h, &intr);
        cyg_interrupt_attach(h);
        ASSERT_TRUE(eventually([&] { return ctx->calls.load() > 0; }));
        cyg_interrupt_delete(h);
        delete ctx;
    }
    plat_irq_set_level(v, false);
}

TEST_F(Kernel, ThreadsStartSuspendedAndCarryNameAndData) {
    static std::atomic<int> ran{0};
    static cyg_ucount32 idx;
    idx = cyg_thread_new_data_index();
    ran = 0;
    cyg_handle_t h;
    cyg_thread t;
    // The thread reports whether it ran before the test resumed it.
    static std::atomic<bool> resumed{false}, ran_suspended{false};
    resumed = false;
    ran_suspended = false;
    cyg_thread_create(8, [](cyg_addrword_t arg) {
        ran_suspended = !resumed.load();
        cyg_thread_set_data(idx, arg);
        ran = static_cast<int>(cyg_thread_get_data(idx));
        cyg_thread_exit();
    }, 42, "worker", nullptr, 4096, &h, &t);
    EXPECT_STREQ(cyg_thread_get_name(h), "worker");
    resumed = true;
    cyg_thread_resume(h);
    ASSERT_TRUE(eventually([] { return ran == 42; }));
    EXPECT_FALSE(ran_suspended);
    ASSERT_TRUE(eventually([&] { return cyg_thread_delete(h) != 0; }));
    cyg_thread_free_data_index(idx);
}

// The host's refusal of a thread (here injected, as EAGAIN) is a handle of
// 0 for the caller, never the end of the process; the next creation works.
TEST_F(Kernel, AThreadTheHostRefusesIsAHandleOfZero) {
    static std::atomic<int> ran{0};
    ran = 0;
    plat_thread_create_fail_set("refused", 1);
    cyg_handle_t h = 1;
    cyg_thread t{};
    t.impl = reinterpret_cast<plat_thread*>(1);
    const auto entry = [](cyg_addrword_t) { ++ran; };
    cyg_thread_create(8, entry, 0, "refused", nullptr, 4096, &h, &t);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(t.impl, nullptr);
    // Calls on the missing thread do nothing; the kernel does not list it.
    cyg_thread_resume(h);
    cyg_thread_kill(h);
    EXPECT_TRUE(cyg_thread_delete(h));
    cyg_handle_t it = 0;
    cyg_uint16 id = 0;
    while (cyg_thread_get_next(&it, &id)) EXPECT_STRNE(cyg_thread_get_name(it), "refused");
    cyg_thread_create(8, entry, 0, "refused", nullptr, 4096, &h, &t);
    ASSERT_NE(h, 0u);
    cyg_thread_resume(h);
    ASSERT_TRUE(eventually([] { return ran == 1; }));
    ASSERT_TRUE(eventually([&] { return cyg_thread_delete(h) != 0; }));
}

TEST_F(Kernel, FlagsAndMailboxes) {
    cyg_flag_t f;
    cyg_flag_init(&f);
    cyg_flag_setbits(&f, 0x5);
    EXPECT_EQ(cyg_flag_poll(&f, 0x3, CYG_FLAG_WAITMODE_AND), 0u);
    EXPECT_EQ(cyg_flag_poll(&f, 0x3, CYG_FLAG_WAITMODE_OR | CYG_FLAG_WAITMODE_CLR), 0x5u);
    EXPECT_EQ(cyg_flag_peek(&f), 0x4u);
    cyg_flag_destroy(&f);

    cyg_handle_t mb;
    cyg_mbox box;
    cyg_mbox_create(&mb, &box);
    int items[CYGNUM_KERNEL_SYNCH_MBOX_QUEUE_SIZE + 1];
    for (int i = 0; i < CYGNUM_KERNEL_SYNCH_MBOX_QUEUE_SIZE; ++i) EXPECT_TRUE(cyg_mbox_tryput(mb, &items[i]));
    EXPECT_FALSE(cyg_mbox_tryput(mb, &items[CYGNUM_KERNEL_SYNCH_MBOX_QUEUE_SIZE]));
    EXPECT_EQ(cyg_mbox_get(mb), &items[0]);
    EXPECT_EQ(cyg_mbox_peek(mb), CYGNUM_KERNEL_SYNCH_MBOX_QUEUE_SIZE - 1);
    cyg_mbox_delete(mb);
}

TEST_F(Kernel, DmaMemoryTranslatesBothWays) {
    void* p = plat_dma_alloc(1500, 64);
    ASSERT_NE(p, nullptr);
    uint32_t phys = plat_virt_to_phys(p);
    EXPECT_EQ(phys % 64, 0u);
    EXPECT_EQ(plat_phys_to_virt(phys), p);
    hw_write32(KSEG1ADDR(phys), 0x11223344);  // the device's view of the same bytes
    EXPECT_EQ(static_cast<uint8_t*>(p)[0], 0x44);
    plat_dma_free(p);
    EXPECT_EQ(plat_dma_alloc(1500, 64), p) << "freed memory is reused";
    plat_dma_free(p);
}

}  // namespace

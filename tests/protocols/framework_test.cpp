// The protocol framework without a switch: named locks and their order,
// the delta-list timers on virtual time (the tests run the ticks), the wp
// wrappers, the device database, MAC arithmetic, the BPDU layouts and the
// frame path's bytes, and the switch helpers' trunk choices and queries
// over a recording trunk manager.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/board_info.h"
#include "platform/clock.h"
#include "tests/support/test_board.h"
#include "protocols/framework/proto_framework.h"
#include "tests/protocols/fake_trunks.h"

namespace {

using testsupport::eventually;

// ---------------------------------------------------------------- locks

TEST(PdepLock, NamesAreKeptToFifteenCharactersAndTheListCountsItsLocks) {
    // The count on entry is the reference, so the test does not rely on the list being empty.
    const int before = FE_PdepLockCount();
    // The name has 20 characters. The listing must show the first 15, which end at the letter o,
    // and the search for the 16-character form ending in p must fail.
    FE_PdepLock a = FE_PdepLockCreate("abcdefghijklmnopqrst");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FE_PdepLockCount(), before + 1);
    testing::internal::CaptureStdout();
    FE_PdepDisplayLockInfo();
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("Owner:abcdefghijklmno  SemId:"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("abcdefghijklmnop"), std::string::npos);
    // After the delete the handle serves purely as a value to look up in the list; it is not
    // locked or given again.
    EXPECT_EQ(FE_PdepLockValid(a), 0);
    FE_PdepLockDelete(a);
    EXPECT_EQ(FE_PdepLockValid(a), -1);
    EXPECT_EQ(FE_PdepLockCount(), before);
}

TEST(PdepLock, AfterTheLastLockGoesTheNextCreationStartsTheListAgain) {
    // The lock made here has to be the last one in the list for its deletion to empty it, so a
    // lock left by an earlier test in the same process stops the test at once.
    ASSERT_EQ(FE_PdepLockCount(), 0) << "a test left a lock behind";
    FE_PdepLock a = FE_PdepLockCreate("first");
    FE_PdepLockDelete(a);
    testing::internal::CaptureStdout();
    FE_PdepDisplayLockInfo();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("No locks exist"), std::string::npos);
    FE_PdepLock b = FE_PdepLockCreate("second");
    ASSERT_NE(b, nullptr);
    // A creation after the list was emptied must record the new lock like the first did; a handle
    // missing from the list would give -1 here and on the take.
    EXPECT_EQ(FE_PdepLockValid(b), 0);
    EXPECT_EQ(FE_PDEP_LOCK(b), 0);
    EXPECT_EQ(FE_PDEP_UNLOCK(b), 0);
    FE_PdepLockDelete(b);
}

// A handle is checked against the list of recorded locks before the mutex is touched. The stranger
// is a real mutex made straight through sal, so it shows that being a working mutex is not enough.
TEST(PdepLock, UnknownOrNullHandlesAreReportedAndNotTakenOrGiven) {
    FE_PdepLock known = FE_PdepLockCreate("known");
    sal_mutex_t stranger = sal_mutex_create("stranger");
    struct Case {
        const char* what;
        FE_PdepLock lock;
    } cases[] = {{"null", nullptr}, {"never recorded", stranger}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        EXPECT_EQ(FE_PDEP_LOCK(c.lock), -1);
        EXPECT_EQ(FE_PDEP_UNLOCK(c.lock), -1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Invalid lock passed:"), std::string::npos) << out;
        // The message names this source file, so the caller's position has to travel with the lock
        // call to the report.
        EXPECT_NE(out.find("framework_test.cpp"), std::string::npos) << out;
    }
    // The stranger was not taken: another thread still gets it at once.
    bool got = false;
    // The try is made from a second thread because a recursive take by this one could succeed even
    // if the mutex were held. The timeout of 0 makes it answer without waiting, and the join
    // orders the write of got before its read.
    std::thread t([&] { got = sal_mutex_take(stranger, 0) == 0; if (got) sal_mutex_give(stranger); });
    t.join();
    EXPECT_TRUE(got);
    // Positive control: the recorded lock is taken and given.
    EXPECT_EQ(FE_PDEP_LOCK(known), 0);
    EXPECT_EQ(FE_PDEP_UNLOCK(known), 0);
    testing::internal::CaptureStdout();
    FE_PdepLockDelete(stranger);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("FE_PdepLockDelete: Invalid lockId:0x"), std::string::npos);
    // The refused delete changed nothing in the list: the one lock left is the known one.
    EXPECT_EQ(FE_PdepLockCount(), 1);
    FE_PdepLockDelete(known);
    // Since FE_PdepLockDelete turned the stranger away, the mutex still exists and is destroyed
    // the way it was created.
    sal_mutex_destroy(stranger);
}

#ifndef NDEBUG
// The order check exists in debug builds, hence the NDEBUG guard. The death statement runs in a
// child process, so the two locks it creates do not appear in this process's list.
TEST(PdepLockDeathTest, TakingAnEarlierLockOfTheOrderStopsADebugBuild) {
    // In this style googletest starts the test binary afresh for the child instead of continuing
    // from a fork, which matters when other threads may exist in the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            FE_PdepLock pal = FE_PdepLockCreate("PalGlobalLock");
            FE_PdepLock db = FE_PdepLockCreate("DeviceDB");
            FE_PDEP_LOCK(pal);
            FE_PDEP_LOCK(db);
        },
        "protocol lock order");
    // The order itself, and a recursive take, pass.
    FE_PdepLock db = FE_PdepLockCreate("DeviceDB");
    FE_PdepLock pal = FE_PdepLockCreate("PalGlobalLock");
    EXPECT_EQ(FE_PDEP_LOCK(db), 0);
    EXPECT_EQ(FE_PDEP_LOCK(pal), 0);
    // DeviceDB comes before PalGlobalLock in the order, yet this take passes although
    // PalGlobalLock is held, because the thread already owns DeviceDB.
    EXPECT_EQ(FE_PDEP_LOCK(db), 0);
    // Three takes need three gives: DeviceDB is given twice, with PalGlobalLock released between
    // them, before either lock is deleted.
    FE_PDEP_UNLOCK(db);
    FE_PDEP_UNLOCK(pal);
    FE_PDEP_UNLOCK(db);
    FE_PdepLockDelete(pal);
    FE_PdepLockDelete(db);
}
#endif

// ---------------------------------------------------------------- timers

std::vector<std::string> fired;
// The handler argument is the timer's label, so the vector shows which handlers ran and in what
// order.
void note(TimerApiRec*, void* arg) { fired.push_back(static_cast<const char*>(arg)); }

// The service runs here without its thread. Handlers are called from FL_TimerTick on the test's
// own thread, which is why fired needs no lock and each expectation sees a settled state.
class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        fired.clear();
        ASSERT_EQ(FE_TimerApiInit(), 0);
    }
    void TearDown() override {
        // The timers go before the service that holds them. The lock count afterwards shows that
        // the service gave back its own lock too.
        for (TimerApiRec* t : made_) FE_TimerDelete(t);
        FE_TimerApiTerm();
        EXPECT_EQ(FE_PdepLockCount(), 0);
    }
    // A timer made here belongs to TearDown, which deletes it. A test whose handler deletes its
    // own timer must therefore create it directly, or it would be deleted twice.
    TimerApiRec* make(const char* name, FE_TimerHandler h = note) {
        TimerApiRec* t = FE_TimerCreate(h, const_cast<char*>(name));
        made_.push_back(t);
        return t;
    }
    // Ticks of 10 ms, as the thread makes them.
    static void run_ms(uint32_t ms) {
        // The division drops a remainder: 35 ms would make three ticks, 30 ms. The tests pass
        // multiples of 10 for that reason.
        for (uint32_t i = 0; i < ms / 10; ++i) FL_TimerTick(10);
    }
    std::vector<TimerApiRec*> made_;
};

TEST_F(Timers, EqualPeriodsKeepTheirStartOrderAndShorterOnesGoFirst) {
    TimerApiRec* a = make("first 100");
    TimerApiRec* b = make("second 100");
    TimerApiRec* c = make("50");
    FE_TimerStart(a, 100);
    FE_TimerStart(b, 100);
    FE_TimerStart(c, 50);
    // At 40 ms none is due. The next tick reaches 50 ms and runs the timer started last, and the
    // tick at 100 ms runs the other two in the order they were started.
    run_ms(40);
    EXPECT_TRUE(fired.empty());
    run_ms(10);
    EXPECT_EQ(fired, (std::vector<std::string>{"50"}));
    run_ms(50);
    EXPECT_EQ(fired, (std::vector<std::string>{"50", "first 100", "second 100"}));
    // A late tick runs all three, in the same order.
    fired.clear();
    FE_TimerStart(a, 100);
    FE_TimerStart(b, 100);
    FE_TimerStart(c, 50);
    // A single step of 250 ms passes the expiries at 50 and 100 ms together, so the order comes
    // from the list and not from separate ticks.
    FL_TimerTick(250);
    EXPECT_EQ(fired, (std::vector<std::string>{"50", "first 100", "second 100"}));
    // A plain timer runs once: after its handler was called it is idle until it is started again.
    EXPECT_EQ(FE_TimerIsRunning(a), 0);
}

TEST_F(Timers, ARestartMovesOnlyTheRestartedTimer) {
    TimerApiRec* a = make("a");
    TimerApiRec* b = make("b");
    FE_TimerStart(a, 100);
    FE_TimerStart(b, 300);
    run_ms(90);
    EXPECT_EQ(FE_TimerGetRemaining(a), 10);
    // At this point a is due in 10 ms and b 200 ms after a. Taking a out of the delta list must
    // hand its 10 ms on to b, or b would expire after 200 ms instead of 210.
    FE_TimerStart(a, 1000);
    EXPECT_EQ(FE_TimerGetRemaining(a), 1000);
    EXPECT_EQ(FE_TimerGetRemaining(b), 210) << "the following timer keeps its expiry";
    run_ms(210);
    EXPECT_EQ(fired, (std::vector<std::string>{"b"}));
    // The 210 ms above and these 790 make 1000, the new period of a counted from its restart.
    run_ms(790);
    EXPECT_EQ(fired, (std::vector<std::string>{"b", "a"}));
}

TEST_F(Timers, RemainingTimeAndTheTenMillisecondFloor) {
    TimerApiRec* a = make("a");
    FE_TimerStart(a, 300);
    run_ms(100);
    EXPECT_EQ(FE_TimerGetRemaining(a), 200);
    FE_TimerStop(a);
    // An idle timer answers -1, which keeps it apart from a running timer with no time left.
    EXPECT_EQ(FE_TimerGetRemaining(a), -1) << "idle";
    for (uint32_t ms : {0u, 5u, 10u}) {
        SCOPED_TRACE(ms);
        fired.clear();
        FE_TimerStart(a, ms);
        // Periods of 0 and 5 are raised to 10. The ticks of 9 and 1 ms prove it: the timer is
        // still waiting at 9 and fires at 10.
        EXPECT_EQ(a->period, 10u);
        FL_TimerTick(9);
        EXPECT_TRUE(fired.empty());
        FL_TimerTick(1);
        EXPECT_EQ(fired.size(), 1u);
    }
    // The fixture's own initialisation returned 0; 1 reports that the service was already up.
    EXPECT_EQ(FE_TimerApiInit(), 1) << "a second initialisation changes nothing";
}

TEST_F(Timers, AStoppedOrRestartedExpiredTimerDropsItsPendingCall) {
    // The first handler stops the second, whose expiry is in the same tick.
    static TimerApiRec* victim;
    // A lambda without captures converts to the plain function pointer a handler is, so the victim
    // is reached through a static variable.
    TimerApiRec* stopper = make("stopper", [](TimerApiRec*, void*) {
        fired.push_back("stopper");
        FE_TimerStop(victim);
    });
    victim = make("victim");
    FE_TimerStart(stopper, 10);
    FE_TimerStart(victim, 20);
    // Both timers expire in this one tick, and the stopper, due at 10 ms, is called before the
    // victim, due at 20. The stop must therefore withdraw a call that was already due, not just
    // take a waiting timer off the list.
    FL_TimerTick(30);
    EXPECT_EQ(fired, (std::vector<std::string>{"stopper"}));
    EXPECT_EQ(FE_TimerIsRunning(victim), 0);
}

TEST_F(Timers, AHandlerMayRestartOrDeleteItsOwnTimer) {
    static int runs;
    // The static counter outlives one run of the test, so it is cleared for repeated runs.
    runs = 0;
    // The third call deletes this timer, so it is kept out of made_; TearDown would otherwise
    // delete it again.
    TimerApiRec* self = FE_TimerCreate(
        [](TimerApiRec* t, void*) {
            if (++runs < 3) FE_TimerStart(t, 1000);
            else FE_TimerDelete(t);  // freed once this handler has returned
        },
        nullptr);
    FE_TimerStart(self, 1000);
    // The handler runs at 1000, 2000 and 3000 ms. The remaining two seconds give a wrongly
    // surviving timer time to show itself.
    run_ms(5000);
    EXPECT_EQ(runs, 3);
}

// The wp wrappers.
struct WpSeen {
    int calls = 0;
    void* arg = nullptr;
};

TEST_F(Timers, WpPeriodicTimersRunAgainAndOneShotsStayIdle) {
    // The kind is checked at creation: 0 and 3 give no timer, and the two named constants used
    // below do.
    EXPECT_EQ(wpTimerCreate(0, nullptr), nullptr);
    EXPECT_EQ(wpTimerCreate(3, nullptr), nullptr);
    static WpSeen once, again;
    once = again = WpSeen{};
    TimerApiRec* o = wpTimerCreate(WP_TIMER_ONESHOT, [](void* a, TimerApiRec*) { once.calls++, once.arg = a; });
    TimerApiRec* p = wpTimerCreate(WP_TIMER_PERIODIC, [](void* a, TimerApiRec*) { again.calls++, again.arg = a; });
    ASSERT_NE(o, nullptr);
    ASSERT_NE(p, nullptr);
    int token = 0;
    const wpTime t100{100, 0, 0};
    wpTimerSetTime(o, &t100, 0, &token);
    wpTimerSetTime(p, &t100, 0, &token);
    // In 350 ms the periodic timer expires at 100, 200 and 300 ms, and the one-shot at 100 ms
    // alone.
    run_ms(350);
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(again.calls, 3);
    EXPECT_EQ(again.arg, &token);
    // The fields start non-zero so that the cancel has to write them; a call that left them alone
    // would not pass.
    wpTime left{1, 2, 3};
    run_ms(20);
    // By now 370 ms have passed and the next expiry would be at 400, so the cancel must report 30
    // ms left.
    wpTimerCancel(p, &left);
    EXPECT_EQ(left.ms, 30u);
    EXPECT_EQ(left.unused1, 0u);
    run_ms(500);
    EXPECT_EQ(again.calls, 3) << "cancelled";
    // For an idle timer this wrapper gives 0, where FE_TimerGetRemaining gives -1. It also has to
    // overwrite the 30 left from the cancel.
    wpTimerGetTime(o, &left);
    EXPECT_EQ(left.ms, 0u) << "not running";
    wpTimerDelete(o);
    wpTimerDelete(p);
}

TEST_F(Timers, AWpPeriodicTimerMayDeleteItselfFromItsHandler) {
    static int calls;
    calls = 0;
    TimerApiRec* p = wpTimerCreate(WP_TIMER_PERIODIC, [](void*, TimerApiRec* self) {
        if (++calls == 2) wpTimerDelete(self);
    });
    const wpTime t{50, 0, 0};
    wpTimerSetTime(p, &t, 0, nullptr);
    // There is time for ten expiries of 50 ms. The count stays at 2 only if the timer is not
    // started again after the handler that deleted it returns.
    run_ms(500);
    EXPECT_EQ(calls, 2);
}

TEST_F(Timers, AWpPeriodicTimerDeletedByAnotherThreadDuringItsHandlerStops) {
    // The handler waits until the other thread's delete has returned; the
    // timer and its record must outlive the call and not start again.
    static std::atomic<int> calls;
    static std::atomic<bool> deleted;
    calls = 0;
    deleted = false;
    TimerApiRec* p = wpTimerCreate(WP_TIMER_PERIODIC, [](void* arg, TimerApiRec* self) {
        calls++;
        // The delete comes from a second thread while this handler is still running. It can finish
        // only if it does not wait for the handler to end, since the handler is itself waiting for
        // the delete.
        std::thread([self] {
            wpTimerDelete(self);
            deleted = true;
        }).detach();
        ASSERT_TRUE(eventually([] { return deleted.load(); }));
        // Read after the delete has returned: the record has to stay allocated until the handler
        // is done with it.
        EXPECT_EQ(arg, &calls) << "the argument is still the one given";
    });
    const wpTime t{50, 0, 0};
    wpTimerSetTime(p, &t, 0, &calls);
    run_ms(500);
    // The first expiry, at 50 ms, is the one call; nine further periods pass without another.
    EXPECT_EQ(calls, 1);
    // Positive control: an undeleted periodic timer runs every 50 ms.
    static std::atomic<int> runs;
    runs = 0;
    TimerApiRec* q = wpTimerCreate(WP_TIMER_PERIODIC, [](void*, TimerApiRec*) { runs++; });
    wpTimerSetTime(q, &t, 0, nullptr);
    run_ms(500);
    // 500 ms hold ten periods of 50, which shows that the single call above came from the delete
    // and not from the ticks.
    EXPECT_EQ(runs, 10);
    wpTimerDelete(q);
}

// The service with its thread, on a frozen firmware clock that only the
// test moves.
std::atomic<int> thread_calls{0};
std::string handler_thread;
// The counter is raised last. A test that has read 3 from the atomic therefore also sees the
// entries in fired and the thread name, neither of which has a lock.
void in_thread(TimerApiRec*, void* arg) {
    char name[32] = "";
    sal_thread_name(sal_thread_self(), name, sizeof name);
    handler_thread = name;
    fired.push_back(static_cast<const char*>(arg));
    thread_calls++;
}

TEST(TimerThread, RunsTheHandlersOnVirtualTime) {
    plat_clock_set_scale(0);
    fired.clear();
    thread_calls = 0;
    ASSERT_EQ(wpTimerInit(), 0);
    // A second start answers -1 here, while a second FE_TimerApiInit answers 1.
    EXPECT_EQ(wpTimerInit(), -1) << "started once";
    TimerApiRec* a = FE_TimerCreate(in_thread, const_cast<char*>("first 100"));
    TimerApiRec* b = FE_TimerCreate(in_thread, const_cast<char*>("second 100"));
    TimerApiRec* c = FE_TimerCreate(in_thread, const_cast<char*>("50"));
    FE_TimerStart(a, 100);
    FE_TimerStart(b, 100);
    FE_TimerStart(c, 50);
    // Steps the clock a tick at a time until cond holds (at most `ticks`).
    auto step_until = [](int ticks, auto cond) {
        // The condition is tested before each step and given a short wait after it, so the clock
        // does not run far ahead of the timer thread. The final wait covers a handler that is
        // still running when the steps are used up.
        for (int i = 0; i < ticks && !cond(); ++i) {
            plat_clock_advance(1);
            eventually(cond, 5);
        }
        return eventually(cond);
    };
    ASSERT_TRUE(step_until(200, [] { return thread_calls.load() == 3; }));
    EXPECT_EQ(fired, (std::vector<std::string>{"50", "first 100", "second 100"}));
    // The name was read inside the handler, so it proves that the calls came from the service's
    // thread and not from this one.
    EXPECT_EQ(handler_thread, "timer_thread");
    // A periodic wp timer keeps running for as long as the clock moves.
    static std::atomic<int> seconds{0};
    TimerApiRec* p = wpTimerCreate(WP_TIMER_PERIODIC, [](void*, TimerApiRec*) { seconds++; });
    const wpTime one_s{1000, 0, 0};
    wpTimerSetTime(p, &one_s, 0, nullptr);
    // Each round asks for at least i calls, so the three rounds together need three separate
    // expiries of the one-second timer.
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(step_until(1000, [&] { return seconds.load() >= i; })) << i;
    for (TimerApiRec* t : {a, b, c}) FE_TimerDelete(t);
    wpTimerDelete(p);
    // The thread ends at its next tick: keep the clock moving meanwhile.
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop) {
            testsupport::tick_when_idle();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    FE_TimerApiTerm();
    // The ticker is stopped after the shutdown call has returned, so the clock moves for as long
    // as the thread may still need its tick.
    stop = true;
    ticker.join();
    testsupport::reap_exited_threads("timer_thread");
    EXPECT_EQ(FE_PdepLockCount(), 0);
}

// ---------------------------------------------------------------- device database

class DeviceDbTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(FE_ProtoSupDeviceDbInit(26), 0); }
    void TearDown() override { FE_ProtoSupDeviceDbTerm(); }
};

// Records are indexed from 0, so record i stands for user port i + 1. Both authorisation fields
// start at 1; the trunk queries further down show a port with link and auth_applied 0 not counted
// as active.
TEST_F(DeviceDbTest, EveryPortStartsDownAuthorisedWithRstpOn) {
    EXPECT_EQ(cvar_switch.mode, PROTO_MODE_NONE);
    EXPECT_EQ(FE_ProtoSupGetStpMode(), PROTO_MODE_NONE);
    EXPECT_EQ(cvar_switch.config.num_ports, 26);
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(i);
        const DevicePortRec& r = cvar_switch.ports[i];
        EXPECT_EQ(r.port_index, i);
        EXPECT_EQ(r.enabled, 0);
        EXPECT_EQ(r.link_up, 0);
        EXPECT_EQ(r.speed, 0);
        EXPECT_EQ(r.duplex, 0);
        EXPECT_EQ(r.rstp_enabled, 1);
        EXPECT_EQ(r.rstp_path_cost, 10);
        EXPECT_EQ(r.auth_applied, 1);
        EXPECT_EQ(r.auth_reported, 1);
    }
}

TEST_F(DeviceDbTest, PortInfoIsCopiedForPortsOneToNOnly) {
    bcm_port_info_t info{};
    info.enable = 1;
    info.link_status = 1;
    info.speed = 100;
    info.duplex = 1;
    // A port outside 1 to 26 returns 0 just as a good one does, so the return value does not tell
    // them apart. The unchanged speeds show that nothing was stored; 0 and 27 are the two nearest
    // misses.
    for (int p : {0, 27, -3}) EXPECT_EQ(FE_ProtoSupUpdatePortInfo(p, &info), 0);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(cvar_switch.ports[i].speed, 0);
    EXPECT_EQ(FE_ProtoSupUpdatePortInfo(26, &info), 0);
    // User port 26 is record 25, the last one.
    const DevicePortRec& r = cvar_switch.ports[25];
    EXPECT_EQ(r.enabled + r.link_up + r.duplex, 3);
    EXPECT_EQ(r.speed, 100);
}

// ---------------------------------------------------------------- addresses

TEST(PdepMac, PortOffsetsCarryAcrossBytesButNeverIntoTheFirst) {
    // The offset is added to the last five bytes as one number and a carry out of the second byte
    // is dropped. FF-FF-FF-FF-FF-FF plus 1 gives FF-00-00-00-00-00. With 26 the last byte becomes
    // 0xF0 + 0x1A = 0x10A, so 0x0A stays and 1 is carried.
    struct Case {
        uint8_t in[6];
        int offset;
        uint8_t out[6];
    } cases[] = {
        {{0x00, 0x10, 0x18, 0x00, 0x00, 0xFF}, 1, {0x00, 0x10, 0x18, 0x00, 0x01, 0x00}},
        {{0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}, 1, {0x00, 0x11, 0x00, 0x00, 0x00, 0x00}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {{0x00, 0x10, 0x18, 0x00, 0x00, 0x10}, 0, {0x00, 0x10, 0x18, 0x00, 0x00, 0x10}},
        {{0x00, 0x10, 0x18, 0x00, 0x00, 0xF0}, 26, {0x00, 0x10, 0x18, 0x00, 0x01, 0x0A}},
    };
    for (const Case& c : cases) {
        uint8_t m[6];
        std::memcpy(m, c.in, 6);
        FE_PdepMacAddOffset(m, c.offset);
        EXPECT_EQ(std::memcmp(m, c.out, 6), 0) << c.offset << " " << int(m[0]) << "-" << int(m[1]) << "-" << int(m[5]);
    }
}

// The two directions are the same swap, so applying one after the other gives back the first
// value.
TEST(PdepMac, ByteOrderHelpersSwap) {
    EXPECT_EQ(FE_PdepHtons(0x1234), 0x3412);
    EXPECT_EQ(FE_PdepNtohs(0x3412), 0x1234);
    EXPECT_EQ(FE_PdepHtonl(0x11223344u), 0x44332211u);
    EXPECT_EQ(FE_PdepNtohl(0x44332211u), 0x11223344u);
}

// ---------------------------------------------------------------- BPDUs

const uint8_t ROOT[8] = {0x80, 0x00, 0x00, 0x10, 0x18, 0x00, 0x00, 0x01};
// This differs from the root in its last byte, so an encoder that exchanged the two identifiers
// would be caught.
const uint8_t BRIDGE[8] = {0x80, 0x00, 0x00, 0x10, 0x18, 0x00, 0x00, 0x02};

// The times are in units of 1/256 second, so 20 seconds is 20 * 256 = 0x1400 and appears in the
// expected bytes as 14 00.
bpdu_fields config_fields() {
    bpdu_fields f{};
    f.kind = BPDU_CONFIG;
    f.version = 0;
    f.type = BPDU_TYPE_CONFIG;
    f.flags = BPDU_F_TC | BPDU_F_TCA;
    std::memcpy(f.root_id, ROOT, 8);
    f.root_path_cost = 19;
    std::memcpy(f.bridge_id, BRIDGE, 8);
    f.port_id = 0x8003;
    f.message_age = 1 * 256;
    f.max_age = 20 * 256;
    f.hello_time = 2 * 256;
    f.forward_delay = 15 * 256;
    return f;
}

// The buffer is filled with 0xEE so that a byte the encoder skips stands out. The writer must also
// end exactly at the end, which ties bpdu_encode to the size given by bpdu_length.
std::vector<uint8_t> encode(const bpdu_fields& f) {
    std::vector<uint8_t> out(size_t(bpdu_length(f)), 0xEE);
    frame_writer w(out.data(), out.size());
    EXPECT_TRUE(bpdu_encode(f, w));
    EXPECT_TRUE(w.at_end());
    return out;
}

TEST(Bpdu, LayoutsMatchByteForByte) {
    bpdu_fields tcn{};
    tcn.kind = BPDU_TCN;
    tcn.type = BPDU_TYPE_TCN;
    EXPECT_EQ(encode(tcn), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x80}));
    const std::vector<uint8_t> config = {
        0x00, 0x00, 0x00, 0x00, 0x81,                                // id, version, type, flags
        0x80, 0x00, 0x00, 0x10, 0x18, 0x00, 0x00, 0x01,              // root
        0x00, 0x00, 0x00, 0x13,                                      // root path cost
        0x80, 0x00, 0x00, 0x10, 0x18, 0x00, 0x00, 0x02,              // bridge
        0x80, 0x03, 0x01, 0x00, 0x14, 0x00, 0x02, 0x00, 0x0F, 0x00,  // port, times
    };
    EXPECT_EQ(encode(config_fields()), config);
    bpdu_fields rst = config_fields();
    rst.kind = BPDU_RST;
    rst.version = 2;
    rst.type = BPDU_TYPE_RST;
    // An RST frame is the 35 config bytes with version and type changed to 2 and one zero byte
    // added, 36 in all.
    std::vector<uint8_t> rst_bytes = config;
    rst_bytes[2] = 2;
    rst_bytes[3] = 2;
    rst_bytes.push_back(0x00);
    EXPECT_EQ(encode(rst), rst_bytes);
}

TEST(Bpdu, MstLengthsAndTheirRoundTrip) {
    bpdu_fields mst = config_fields();
    mst.kind = BPDU_MST;
    mst.version = 3;
    mst.type = BPDU_TYPE_RST;
    mst.flags = 0x7C;
    std::strcpy(mst.config_name, "region-a");
    mst.revision = 7;
    for (int i = 0; i < 16; ++i) mst.digest[i] = uint8_t(i);
    mst.internal_root_path_cost = 200000;
    std::memcpy(mst.cist_bridge_id, BRIDGE, 8);
    mst.remaining_hops = 20;
    for (int n : {0, 1, 15}) {
        SCOPED_TRACE(n);
        mst.msti_count = n;
        // The second byte of each regional root is i + 1, so every record differs and the last one
        // can be recognised after decoding.
        for (int i = 0; i < n; ++i) mst.msti[i] = bpdu_msti{0x7C, {0x80, uint8_t(i + 1), 0, 0x10, 0x18, 0, 0, 2}, 20000u * unsigned(i), 0x80, 0x80, 19};
        const std::vector<uint8_t> b = encode(mst);
        // A frame without instances takes 102 bytes and each instance adds 16: 118 for one, 342
        // for fifteen.
        EXPECT_EQ(b.size(), size_t(102 + 16 * n));
        // This field counts the bytes that follow it. It ends at byte 37, so 102 - 38 = 64 remain
        // without instances and 80 with one.
        EXPECT_EQ((b[36] << 8 | b[37]), 64 + 16 * n) << "version 3 length";
        EXPECT_EQ(b[35], 0) << "version 1 length";
        // Building the string stops at the first zero, so it also checks that the name is followed
        // by padding. The name field is 32 bytes from 39, which puts the revision at 71.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[39])), "region-a");
        EXPECT_EQ(b[71] << 8 | b[72], 7) << "revision at 71";
        EXPECT_EQ(b[101], 20);
        bpdu_fields back{};
        ASSERT_EQ(bpdu_decode(b, &back), BPDU_MST);
        EXPECT_EQ(back.msti_count, n);
        EXPECT_STREQ(back.config_name, "region-a");
        EXPECT_EQ(back.internal_root_path_cost, 200000u);
        if (n) { EXPECT_EQ(back.msti[n - 1].regional_root[1], n); }
        // Encoding the decoded fields again must give the same bytes, which catches a field that
        // the checks above do not name.
        EXPECT_EQ(encode(back), b);
    }
}

TEST(Bpdu, DecodingSortsByVersionTypeAndLength) {
    const std::vector<uint8_t> config = encode(config_fields());
    // A config BPDU needs its full 35 bytes, so the copy of 34 is discarded. A TCN is complete
    // with 4, and with another protocol id or type those same 4 bytes are discarded.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bpdu_kind want;
    } cases[] = {
        {"tcn", {0, 0, 0, 0x80}, BPDU_TCN},
        {"config", config, BPDU_CONFIG},
        {"config cut short", std::vector<uint8_t>(config.begin(), config.end() - 1), BPDU_DISCARD},
        {"protocol id 1", {0, 1, 0, 0x80}, BPDU_DISCARD},
        {"unknown type", {0, 0, 0, 0x55}, BPDU_DISCARD},
        {"three bytes", {0, 0, 0}, BPDU_DISCARD},
    };
    for (const Case& c : cases) {
        bpdu_fields f;
        EXPECT_EQ(bpdu_decode(c.bytes, &f), c.want) << c.what;
    }
    bpdu_fields f;
    ASSERT_EQ(bpdu_decode(config, &f), BPDU_CONFIG);
    EXPECT_EQ(f.port_id, 0x8003);
    EXPECT_EQ(f.forward_delay, 15 * 256);
}

// The frame is 12 address bytes, an optional 4-byte tag, 2 length bytes, 3 LLC bytes and then the
// BPDU, which so starts at 17 or, with a tag, at 21. The length field is given separately so that
// it may disagree with the bytes present.
std::vector<uint8_t> frame_with(bool tagged, uint16_t length_field, size_t bpdu_bytes) {
    std::vector<uint8_t> f(BPDU_GROUP_MAC, BPDU_GROUP_MAC + 6);
    for (int i = 0; i < 6; ++i) f.push_back(uint8_t(0x20 + i));
    if (tagged) f.insert(f.end(), {0x81, 0x00, 0x00, 0x05});
    f.insert(f.end(), {uint8_t(length_field >> 8), uint8_t(length_field), 0x42, 0x42, 0x03});
    for (size_t i = 0; i < bpdu_bytes; ++i) f.push_back(uint8_t(i));
    return f;
}

TEST(Bpdu, TheBpduOfAReceivedFrameIsBoundedByItsFieldAndItsBytes) {
    // The length field includes the 3 LLC bytes: 7 gives a BPDU of 4 even though padding follows,
    // and 38 gives 35. With 10 bytes present the result is cut to 10. A field of 6 would leave 3
    // bytes and the frame is refused.
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        bool taken;
        size_t length;
    } cases[] = {
        {"tcn padded to 60", [] { auto f = frame_with(false, 7, 4); f.resize(60); return f; }(), true, 4},
        {"tagged config", frame_with(true, 38, 35), true, 35},
        {"field past the bytes", frame_with(false, 38, 10), true, 10},
        {"field 6", frame_with(false, 6, 40), false, 0},
        {"ends inside the LLC header", [] { auto f = frame_with(false, 38, 0); f.pop_back(); return f; }(), false, 0},
        {"ends before the length", std::vector<uint8_t>(BPDU_GROUP_MAC, BPDU_GROUP_MAC + 6), false, 0},
        {"other destination", [] { auto f = frame_with(false, 38, 35); f[5] = 0x02; return f; }(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::span<const uint8_t> bpdu;
        ASSERT_EQ(bpdu_frame_extract(c.frame, &bpdu), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(bpdu.size(), c.length);
        // The result points into the frame itself, so it is valid no longer than the frame.
        EXPECT_EQ(bpdu.data(), c.frame.data() + (c.frame[12] == 0x81 ? 21 : 17));
    }
}

TEST(Bpdu, TheLlcFramePathPadsATcnToSixtyBytesAndLeavesRoomForTheFcs) {
    // The buffer as FE_PdepAllocFrame sizes it for a 4-byte BPDU.
    std::vector<uint8_t> buf(64, 0);
    FrameInfo info{};
    std::memcpy(info.dst, BPDU_GROUP_MAC, 6);
    const uint8_t src[6] = {0x00, 0x10, 0x18, 0x00, 0x00, 0x01};
    std::memcpy(info.src, src, 6);
    info.buffer = buf.data();
    info.payload = buf.data() + PDEP_LLC_HDR_LEN;
    // The 64 bytes are the 60 of the shortest frame plus 4 for the FCS. The payload is put in its
    // final place first, and the headers are then built in front of it.
    info.B_FrameLen = uint16_t(buf.size());
    info.payload_len = 4;
    const uint8_t tcn[4] = {0x00, 0x00, 0x00, 0x80};
    std::memcpy(info.payload, tcn, 4);
    ASSERT_TRUE(FE_PdepBuildLlcFrame(&info, PDEP_SAP_STP));
    std::vector<uint8_t> want = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00, 0x00, 0x10, 0x18, 0x00, 0x00, 0x01,
                                 0x00, 0x07, 0x42, 0x42, 0x03, 0x00, 0x00, 0x00, 0x80};
    want.resize(64, 0);
    EXPECT_EQ(buf, want);
    // The length grows from 4 to 7, the BPDU plus the 3 LLC bytes, and equals the 00 07 in the
    // frame's length field.
    EXPECT_EQ(info.payload_len, 7);
}

// ---------------------------------------------------------------- switch helpers

using fwtest::fake;
using fwtest::fake_ops;
using fwtest::FakeTrunks;

// The product board's ports, no switch unit attached.
class Helpers : public ::testing::Test {
protected:
    void SetUp() override {
        // The board description is a global that product_ports replaces, so it is kept for
        // TearDown to put back.
        saved_ = board_info;
        fwtest::product_ports();
        // A fresh recorder for each test lets the recorded calls be checked by position from 0.
        fake = FakeTrunks{};
        xbcmx_trunks = &fake_ops;
        ASSERT_EQ(FE_ProtoSupDeviceDbInit(26), 0);
    }
    void TearDown() override {
        xbcmx_trunks = &xbcmx_trunk_ops_default;
        FE_ProtoSupDeviceDbTerm();
        board_info = saved_;
    }
    board_info_t saved_{};
};

TEST_F(Helpers, TrunkLimitsComeFromTheBoard) {
    int n = 0;
    EXPECT_EQ(xbcmx_trunk_max_get(&n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(xbcmx_trunk_max_ports_get(&n), 0);
    EXPECT_EQ(n, 4);
    // A null result pointer is answered with -4 and not written through.
    EXPECT_EQ(xbcmx_trunk_max_get(nullptr), -4);
    EXPECT_EQ(xbcmx_trunk_max_ports_get(nullptr), -4);
}

TEST_F(Helpers, NewTrunksTakeTheIdsOfTheirKindOfPort) {
    // 10/100 ports: ids 0 then 1 then none. The gigabit check reads the
    // logical port table, which is empty here, so the gigabit case is on
    // the board test.
    const int fe[] = {0, 1};
    int tid = -1;
    EXPECT_EQ(xbcmx_trunk_update(fe, 2, 1, &tid, 1), 0);
    EXPECT_EQ(tid, 0);
    const int fe2[] = {2, 3};
    EXPECT_EQ(xbcmx_trunk_update(fe2, 2, 1, &tid, 1), 0);
    EXPECT_EQ(tid, 1);
    const int fe3[] = {4, 5};
    // The 9 marks the variable so that a refused creation can be seen to leave the caller's id
    // alone.
    tid = 9;
    EXPECT_EQ(xbcmx_trunk_update(fe3, 2, 1, &tid, 1), -13);
    EXPECT_EQ(tid, 9);
    // The first update makes three calls in a fixed order: the trunk is created, its ports are set
    // in the switch, and then the trunk manager is told of two members.
    EXPECT_EQ(fake.calls[0], "create 0");
    EXPECT_EQ(fake.calls[1], "set 0 psc1 0 1");
    EXPECT_EQ(fake.calls[2], "mgr 0:2");
    // Argument checks.
    EXPECT_EQ(xbcmx_trunk_update(fe, 2, 1, nullptr, 1), -4);
    EXPECT_EQ(xbcmx_trunk_update(nullptr, 2, 1, &tid, 0), -4);
    EXPECT_EQ(xbcmx_trunk_update(fe, 0, 1, &tid, 1), -4);
}

TEST_F(Helpers, TheTrunkManagerFollowsOnlyWhatTheSwitchAccepted) {
    // The -1 is an unused place in the list and is skipped, so three entries give two members.
    const int ports[] = {3, -1, 5};
    EXPECT_EQ(xbcmx_trunk_set(1, 2, ports, 3), 0);
    EXPECT_EQ(fake.members[1], (std::vector<int>{4, 6})) << "indexes 3 and 5 are user ports 4 and 6";
    fake.switch_rv = -16;
    const int other[] = {7};
    // With the switch refusing, the error is passed on and the manager keeps its old members;
    // otherwise its view and the hardware would part.
    EXPECT_EQ(xbcmx_trunk_set(1, 2, other, 1), -16);
    EXPECT_EQ(fake.members[1], (std::vector<int>{4, 6}));
    EXPECT_EQ(xbcmx_trunk_destroy(1), -16);
    EXPECT_EQ(fake.members[1].size(), 2u);
    fake.switch_rv = 0;
    EXPECT_EQ(xbcmx_trunk_destroy(1), 0);
    EXPECT_TRUE(fake.members[1].empty());
}

TEST_F(Helpers, TrunkQueriesTreatATrunkAsItsActiveMembers) {
    // These are user ports, so the trunk covers indexes 3, 4 and 5. Index 3 has link but is not
    // authorised, 4 has no link, and 5 is the one active member.
    fake.members[0] = {4, 5, 6};
    DevicePortRec& p6 = cvar_switch.ports[5];
    p6.link_up = 1;
    p6.speed = 100;
    cvar_switch.ports[3].link_up = 1;
    cvar_switch.ports[3].auth_applied = 0;  // link but 802.1X holds it
    for (int index : {3, 4, 5}) {
        SCOPED_TRACE(index);
        // The master is the first member whether it is active or not, while the other queries look
        // at active members. The answers are the same whichever member is asked about.
        EXPECT_EQ(xbcmx_trunk_master_port(&cvar_switch, index), 3);
        EXPECT_EQ(xbcmx_trunk_active_port(&cvar_switch, index), 5);
        EXPECT_EQ(xbcmx_trunk_active_count(&cvar_switch, index), 1);
        EXPECT_EQ(xbcmx_trunk_speed_get(&cvar_switch, index), 100);
    }
    // Index 10 is in no trunk, and each query says so with -1 instead of answering for the single
    // port.
    EXPECT_EQ(xbcmx_trunk_master_port(&cvar_switch, 10), -1);
    EXPECT_EQ(xbcmx_trunk_active_port(&cvar_switch, 10), -1);
    EXPECT_EQ(xbcmx_trunk_active_count(&cvar_switch, 10), -1);
    EXPECT_EQ(xbcmx_trunk_speed_get(&cvar_switch, 10), -1);
    int ok = -1;
    struct Case {
        int mask;
        int want;
    } cases[] = {{0, 1}, {1, 1}, {5, 0}, {2, 0}, {4, 0}};
    // Each bit asks for one condition and all those asked must hold. Mask 0 asks for nothing and
    // passes, 1 passes, 4 fails and so 5 (1 and 4) fails too. The return value is 0 in each case;
    // the verdict is in ok.
    for (const Case& c : cases) {
        EXPECT_EQ(xbcmx_port_status_check(&cvar_switch, 3, c.mask, &ok), 0);
        EXPECT_EQ(ok, c.want) << "mask " << c.mask;
    }
}

}  // namespace

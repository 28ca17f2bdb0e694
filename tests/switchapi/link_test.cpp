// Link scan against the chip model: the scanning thread, update passes in
// the caller's thread, suspension of failing ports, forced links and waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/sal.h"
#include "platform/clock.h"
#include "switchapi/link.h"
#include "switchapi/port.h"
#include "tests/support/test_board.h"
#include "tests/switchapi/port_fixture.h"

namespace {

using apitest::PortModelTest;

struct Seen {
    std::mutex m;
    std::vector<std::pair<int, int>> events;  // port, link
    std::string thread;
};
Seen seen;

void record(int, bcm_port_t port, bcm_port_info_t* info) {
    char name[32] = "";
    sal_thread_name(sal_thread_self(), name, sizeof name);
    std::lock_guard<std::mutex> g(seen.m);
    seen.events.push_back({port, info->link_status});
    seen.thread = name;
}
void record_other(int, bcm_port_t, bcm_port_info_t*) {}

std::vector<std::pair<int, int>> events() {
    std::lock_guard<std::mutex> g(seen.m);
    return seen.events;
}
void clear_events() {
    std::lock_guard<std::mutex> g(seen.m);
    seen.events.clear();
}
bool has_event(int port, int link) {
    for (auto& e : events()) {
        if (e.first == port && e.second == link) return true;
    }
    return false;
}

// Waits in real time while the clock runs (with_clock_running).
bool wait_for(const std::function<bool()>& cond) { return testsupport::eventually(cond); }

class LinkTest : public PortModelTest {
protected:
    void SetUp() override {
        PortModelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        clear_events();
        ASSERT_EQ(bcm_linkscan_register(unit, record), 0);
    }
    // The first pass reports every front port down; this one passes it.
    void settle(bcm_pbmp_t pbmp) {
        ASSERT_EQ(bcm_linkscan_update(unit, pbmp), 0);
        ASSERT_EQ(bcm_linkscan_update(unit, pbmp), 0);
        clear_events();
    }
    // Starting the thread once reads the error limits of the ports.
    void start_and_stop() {
        chiptest::with_clock_running([this] {
            ASSERT_EQ(bcm_linkscan_enable_set(unit, 25000), 0);
            ASSERT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
        });
        clear_events();
    }
};

TEST_F(LinkTest, ThreadReportsFirstStateThenEveryChange) {
    const soc_info_t& si = SOC_INFO(unit);
    ASSERT_EQ(bcm_linkscan_mode_set_pbm(unit, si.fe.bitmap | si.ge.bitmap, BCM_LINKSCAN_MODE_SW), 0);
    chip().set_link(3, true, 100, true);
    chiptest::with_clock_running([&] {
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 25000), 0);
        ASSERT_TRUE(wait_for([] { return has_event(3, 1); }));
        // Every front port was reported down once before port 3 came up.
        auto ev = events();
        std::vector<int> downs;
        for (auto& e : ev) {
            if (e.second == 0) downs.push_back(e.first);
            if (e.first == 3 && e.second == 1) break;
        }
        std::vector<int> want;
        for (int p = 0; p < 27; p++) {
            if (SOC_PBMP_MEMBER(si.port.bitmap, p)) want.push_back(p);
        }
        EXPECT_EQ(downs, want);
        EXPECT_TRUE(wait_for([] { return has_event(24, 1); }));  // the CPU port is held up
        EXPECT_FALSE(has_event(4, 1));
        {
            std::lock_guard<std::mutex> g(seen.m);
            EXPECT_EQ(seen.thread, "bcmLINK.0");
        }
        int up = 0;
        chip().set_link(3, false);
        clear_events();
        EXPECT_TRUE(wait_for([] { return has_event(3, 0); }));
        EXPECT_EQ(bcm_port_link_status_get(unit, 3, &up), 0);
        EXPECT_EQ(up, 0);
        chip().set_link(5, true, 10, false);
        EXPECT_TRUE(wait_for([] { return has_event(5, 1); }));
        EXPECT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
    });
    int us = -1;
    EXPECT_EQ(bcm_linkscan_enable_get(unit, &us), 0);
    EXPECT_EQ(us, 0);
}

TEST_F(LinkTest, IntervalRules) {
    int us = -1;
    EXPECT_EQ(bcm_linkscan_enable_set(unit, 0), 0);  // no thread: nothing to wait for
    chiptest::with_clock_running([&] {
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 5000), 0);
        EXPECT_EQ(bcm_linkscan_enable_get(unit, &us), 0);
        EXPECT_EQ(us, 10000);
        EXPECT_EQ(bcm_linkscan_enable_set(unit, 40000), 0);  // re-timed while running
        EXPECT_EQ(bcm_linkscan_enable_get(unit, &us), 0);
        EXPECT_EQ(us, 40000);
        EXPECT_EQ(bcm_linkscan_enable_set(unit, -1), 0);
        EXPECT_EQ(bcm_linkscan_enable_get(unit, &us), 0);
        EXPECT_EQ(us, 10000);
        EXPECT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
    });
    EXPECT_EQ(bcm_linkscan_enable_get(unit, &us), 0);
    EXPECT_EQ(us, 0);
}

int fail_calls = 0;
int failing_read(int, bcm_port_t, int*) {
    fail_calls++;
    return BCM_E_FAIL;
}

TEST_F(LinkTest, FailingPortIsSuspendedThenRestored) {
    start_and_stop();
    ASSERT_EQ(bcm_linkscan_update(unit, bmp(5)), 0);  // a pending down report goes first
    ASSERT_EQ(bcm_linkscan_mode_set(unit, 5, BCM_LINKSCAN_MODE_SW), 0);
    ASSERT_EQ(bcm_linkscan_port_register(unit, 5, failing_read), 0);
    fail_calls = 0;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; i++) ASSERT_EQ(bcm_linkscan_update(unit, bmp(5)), 0);
    EXPECT_EQ(fail_calls, 5);
    const int calls = fail_calls;
    bcm_linkscan_update(unit, bmp(5));
    EXPECT_EQ(fail_calls, calls);  // skipped while suspended
    plat_clock_advance(1001);      // 10 s
    bcm_linkscan_update(unit, bmp(5));
    EXPECT_EQ(fail_calls, calls + 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string name = SOC_INFO(unit).port_name[5];
    EXPECT_NE(out.find("Port " + name + ": temporarily removed from linkscan"), std::string::npos) << out;
    EXPECT_NE(out.find("Port " + name + ": Failed to recover link status"), std::string::npos) << out;
}

int unavail_read(int, bcm_port_t, int*) { return BCM_E_UNAVAIL; }

TEST_F(LinkTest, PortFunctionMayFallBackToTheStandardRead) {
    ASSERT_EQ(bcm_linkscan_mode_set(unit, 3, BCM_LINKSCAN_MODE_SW), 0);
    ASSERT_EQ(bcm_linkscan_port_register(unit, 3, unavail_read), 0);
    settle(bmp(3));
    chip().set_link(3, true, 100, true);
    ASSERT_EQ(bcm_linkscan_update(unit, bmp(3)), 0);
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(bcm_linkscan_port_register(unit, 24, unavail_read), BCM_E_PORT);
}

TEST_F(LinkTest, LinkChangeOnADownPortCallsNoHandler) {
    ASSERT_EQ(bcm_linkscan_mode_set(unit, 7, BCM_LINKSCAN_MODE_SW), 0);
    settle(bmp(7));
    ASSERT_EQ(bcm_link_change(unit, bmp(7)), 0);
    ASSERT_EQ(bcm_linkscan_update(unit, bmp(7)), 0);
    EXPECT_TRUE(events().empty());
    chip().set_link(7, true, 100, true);
    ASSERT_EQ(bcm_linkscan_update(unit, bmp(7)), 0);
    ASSERT_EQ(bcm_link_change(unit, bmp(7)), 0);
    ASSERT_EQ(bcm_linkscan_update(unit, bmp(7)), 0);  // reported down once
    ASSERT_EQ(bcm_linkscan_update(unit, bmp(7)), 0);  // then read again
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{7, 1}, {7, 0}, {7, 1}}));
}

// A mode write reports nothing itself; the read that ends the
// renegotiation reports nothing when the port runs the mode of the window's
// first change again with its link still up, and otherwise the down and then
// the link as it is.
TEST_F(LinkTest, RenegotiationReportsOnlyAChangedModeOrLink) {
    using Events = std::vector<std::pair<int, int>>;
    const struct {
        const char* name;
        std::vector<int> autonegs;  // written in turn
        bool drop;                  // the link drops before the read
        bool change;                // bcm_link_change after the writes
        Events want;
    } cases[] = {
        {"back to the first mode", {0, 1}, false, false, {}},
        {"a new mode", {0}, false, false, {{7, 0}, {7, 1}}},
        {"back, but the link dropped", {0, 1}, true, false, {{7, 0}}},
        {"a new mode, the link dropped", {0}, true, false, {{7, 0}}},
        {"back, then a change the mode does not show", {0, 1}, false, true, {{7, 0}, {7, 1}}},
    };
    ASSERT_EQ(bcm_linkscan_mode_set(unit, 7, BCM_LINKSCAN_MODE_SW), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(bcm_port_autoneg_set(unit, 7, 1), 0);
        chip().set_link(7, true, 100, true);
        settle(bmp(7));
        ASSERT_EQ(bcm_linkscan_update(unit, bmp(7)), 0);
        clear_events();
        for (int an : c.autonegs) ASSERT_EQ(bcm_port_autoneg_set(unit, 7, an), 0);
        if (c.change) ASSERT_EQ(bcm_link_change(unit, bmp(7)), 0);
        if (c.drop) chip().set_link(7, false, 100, true);
        EXPECT_TRUE(events().empty());
        ASSERT_EQ(bcm_linkscan_update(unit, bmp(7)), 0);  // ends the renegotiation
        ASSERT_EQ(bcm_linkscan_update(unit, bmp(7)), 0);  // and reports no more
        EXPECT_EQ(events(), c.want);
    }
}

TEST_F(LinkTest, LoopbackHoldsTheLinkUpUntilSwitchedOff) {
    ASSERT_EQ(bcm_linkscan_mode_set(unit, 9, BCM_LINKSCAN_MODE_SW), 0);
    settle(bmp(9));
    ASSERT_EQ(bcm_port_loopback_set(unit, 9, BCM_PORT_LOOPBACK_PHY), 0);
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{9, 1}}));
    int lb = -1;
    EXPECT_EQ(bcm_port_loopback_get(unit, 9, &lb), 0);
    EXPECT_EQ(lb, BCM_PORT_LOOPBACK_PHY);
    ASSERT_EQ(bcm_linkscan_update(unit, bmp(9)), 0);  // still forced up
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(bcm_linkscan_enable_port_get(unit, 9), BCM_E_DISABLED);  // scanning is off

    ASSERT_EQ(bcm_port_loopback_set(unit, 9, BCM_PORT_LOOPBACK_NONE), 0);
    EXPECT_EQ(bcm_port_loopback_get(unit, 9, &lb), 0);
    EXPECT_EQ(lb, BCM_PORT_LOOPBACK_NONE);
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{9, 1}, {9, 0}}));
    int enable = 0;
    EXPECT_EQ(bcm_port_enable_get(unit, 9, &enable), 0);
    EXPECT_EQ(enable, 1);
}

TEST_F(LinkTest, ModeNoneEnablesThePortSoftwareModeDoesNot) {
    ASSERT_EQ(bcm_port_enable_set(unit, 10, 0), 0);
    ASSERT_EQ(bcm_linkscan_mode_set(unit, 10, BCM_LINKSCAN_MODE_SW), 0);
    int enable = -1, mode = -1;
    EXPECT_EQ(bcm_port_enable_get(unit, 10, &enable), 0);
    EXPECT_EQ(enable, 0);
    EXPECT_EQ(bcm_linkscan_mode_get(unit, 10, &mode), 0);
    EXPECT_EQ(mode, BCM_LINKSCAN_MODE_SW);
    ASSERT_EQ(bcm_linkscan_mode_set(unit, 10, BCM_LINKSCAN_MODE_NONE), 0);
    EXPECT_EQ(bcm_port_enable_get(unit, 10, &enable), 0);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(bcm_port_linkscan_get(unit, 10, &mode), 0);
    EXPECT_EQ(mode, BCM_LINKSCAN_MODE_NONE);
}

TEST_F(LinkTest, HandlerRegistry) {
    EXPECT_EQ(bcm_linkscan_register(unit, record), 0);  // already there: one node
    EXPECT_EQ(bcm_linkscan_register(unit, record_other), 0);
    EXPECT_EQ(bcm_linkscan_unregister(unit, record), 0);
    EXPECT_EQ(bcm_linkscan_unregister(unit, record), BCM_E_NOT_FOUND);
    EXPECT_EQ(bcm_linkscan_unregister(unit, record_other), 0);
    ASSERT_EQ(bcm_linkscan_detach(unit), 0);
    EXPECT_EQ(bcm_linkscan_register(unit, record), BCM_E_INIT);
    int mode = 0;
    EXPECT_EQ(bcm_linkscan_mode_get(unit, 1, &mode), BCM_E_INIT);
    EXPECT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
    EXPECT_EQ(bcm_linkscan_enable_set(unit, 1000), BCM_E_INIT);
    ASSERT_EQ(bcm_linkscan_init(unit), 0);
}

TEST_F(LinkTest, LinkWaitNeedsScannedPortsAndReportsWhatCameUp) {
    const soc_info_t& si = SOC_INFO(unit);
    bcm_pbmp_t pbmp = bmp(3);
    EXPECT_EQ(bcm_link_wait(unit, &pbmp, 1000), BCM_E_DISABLED);  // scanning off
    ASSERT_EQ(bcm_linkscan_mode_set_pbm(unit, si.fe.bitmap, BCM_LINKSCAN_MODE_SW), 0);
    chip().set_link(3, true, 100, true);
    chiptest::with_clock_running([&] {
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 25000), 0);
        ASSERT_TRUE(wait_for([] { return has_event(3, 1); }));
        pbmp = bmp(3);
        EXPECT_EQ(bcm_link_wait(unit, &pbmp, 100000), 0);
        pbmp = bmp(3) | bmp(4);
        EXPECT_EQ(bcm_link_wait(unit, &pbmp, 100000), BCM_E_TIMEOUT);
        EXPECT_EQ(pbmp, bmp(3));
        pbmp = bmp(25);
        EXPECT_EQ(bcm_link_wait(unit, &pbmp, 1000), BCM_E_DISABLED);  // not scanned
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
    });
}

// A handler that holds the scan (and the link lock it runs under) while
// the gate is closed.
struct Gate {
    static inline std::mutex m;
    static inline std::condition_variable cv;
    static inline bool closed = false;
    static inline int held = 0;
    static void handler(int, bcm_port_t, bcm_port_info_t*) {
        std::unique_lock<std::mutex> g(m);
        if (!closed) return;
        ++held;
        cv.notify_all();
        cv.wait(g, [] { return !closed; });
    }
    static void open() {
        std::lock_guard<std::mutex> g(m);
        closed = false;
        cv.notify_all();
    }
    static bool wait_held() {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::seconds(30), [] { return held > 0; });
    }
};

// A handler waits for a protocol engine's lock while the engine, holding
// it, reads the port's link-scan mode: the handler must not hold the link
// lock, or neither ever goes on.
TEST_F(LinkTest, HandlersRunWithoutTheLinkLock) {
    ASSERT_EQ(bcm_linkscan_register(unit, Gate::handler), 0);
    ASSERT_EQ(bcm_linkscan_mode_set(unit, 3, BCM_LINKSCAN_MODE_SW), 0);
    chip().set_link(3, true, 100, true);
    Gate::closed = true;
    Gate::held = 0;
    std::thread updater([this] { bcm_linkscan_update(unit, bmp(3)); });
    ASSERT_TRUE(Gate::wait_held());
    std::atomic<bool> read{false};
    std::thread engine([&] {
        int mode = -1;
        EXPECT_EQ(bcm_linkscan_mode_get(unit, 3, &mode), 0);
        EXPECT_EQ(mode, BCM_LINKSCAN_MODE_SW);
        read = true;
    });
    EXPECT_TRUE(wait_for([&] { return read.load(); }));
    Gate::open();
    engine.join();
    updater.join();
    // Positive control: the report reached the handler (it stopped there).
    EXPECT_EQ(Gate::held, 1);
}

// A loaded host can leave a new thread waiting for longer than any fixed
// limit: the start waits for it, and it then scans as if it had been quick.
TEST_F(LinkTest, AThreadThatStartsLateIsWaitedForAndTakesUpItsWork) {
    ASSERT_EQ(bcm_linkscan_mode_set(unit, 4, BCM_LINKSCAN_MODE_SW), 0);
    // 10 s of board time: far longer than a start ever takes on an idle host.
    sal_thread_start_delay_set("bcmLINK.0", 10000000);
    chiptest::with_clock_running([&] {
        EXPECT_EQ(bcm_linkscan_enable_set(unit, 25000), 0);
        sal_thread_start_delay_set(nullptr, 0);
        int us = 0;
        EXPECT_EQ(bcm_linkscan_enable_get(unit, &us), 0);
        EXPECT_EQ(us, 25000);
        clear_events();
        chip().set_link(4, true, 100, true);
        EXPECT_TRUE(wait_for([] { return has_event(4, 1); }));
        EXPECT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
    });
    sal_thread_start_delay_set(nullptr, 0);
}

}  // namespace

// What the MSTP management API's VLAN-list mapping posts to the engine, on
// the firmware booted in this process with its clock stopped once MSTP
// runs: the events read off "MstpQ" in order, with their records, and the
// port restart that follows a change of the MST configuration.
//
// Spy: this binary links with FE_PdepLockTake wrapped (CMakeLists.txt). A
// post is handled at once under MSTPLOCK, so when the engine takes the
// queue's lock and finds an item at its head, it is the reader taking the
// item just posted; the wrapper notes it, then the real take runs on.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sal.h"
#include "protocols/stp/mstp_engine.h"
#include "protocols/stp/mstp_queue.h"
#include "tests/mstp/mstp_lab.h"

namespace {

// The items read off "MstpQ" by the recording thread, as text.
struct QueueSpy {
    std::mutex m;
    std::thread::id thread;
    bool on = false;
    std::vector<std::string> seen;

    void note(const QueueData& item) {
        const MstpEvent& ev = *item.event;
        std::string t = item.kind == MSTP_QUEUE_CONFIG ? "config " : "event ";
        t += std::to_string(ev.code);
        if (item.kind == MSTP_QUEUE_CONFIG && (ev.code == 6 || ev.code == 13 || ev.code == 14)) {
            const auto& v = *static_cast<const VidParam*>(ev.data);
            t += " index " + std::to_string(v.inst) + " mstid " + std::to_string(v.mstid) + " vlans " +
                 std::to_string(v.first) + "-" + std::to_string(v.last);
        } else if (item.kind == MSTP_QUEUE_SM && ev.code == EN_EV_PORT_STATUS) {
            t += " port " + std::to_string(ev.port) + (*static_cast<const uint32_t*>(ev.data) ? " up" : " down");
        }
        seen.push_back(t);
    }
    // Starts recording what this thread posts (the API runs in its caller's
    // thread; ticks and received BPDUs of other threads are not this call's).
    void start() {
        std::lock_guard<std::mutex> g(m);
        thread = std::this_thread::get_id();
        seen.clear();
        on = true;
    }
    std::vector<std::string> stop() {
        std::lock_guard<std::mutex> g(m);
        on = false;
        return seen;
    }
};
QueueSpy spy;

}  // namespace

extern "C" int __real__Z15FE_PdepLockTakeP11sal_mutex_siPKc(FE_PdepLock lock, int line, const char* file);

extern "C" int __wrap__Z15FE_PdepLockTakeP11sal_mutex_siPKc(FE_PdepLock lock, int line, const char* file) {
    const int r = __real__Z15FE_PdepLockTakeP11sal_mutex_siPKc(lock, line, file);
    if (r == 0 && lock != nullptr && lock == VG_MstpQ.lock) {
        std::lock_guard<std::mutex> g(spy.m);
        if (spy.on && spy.thread == std::this_thread::get_id() && VG_MstpQ.head != nullptr) spy.note(*VG_MstpQ.head);
    }
    return r;
}

namespace {

using namespace mstplab;

class MstpApi : public Lab {};

// Ports 1 and 2 are linked (port indexes 0 and 1): a port restart takes
// each down and up again in the engine, once.
const std::vector<std::string> kRestart = {"event 4 port 0 down", "event 4 port 0 up", "event 4 port 1 down",
                                           "event 4 port 1 up"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string map_event(int code, int vid) {
    return "config " + std::to_string(code) + " index 1 mstid 10 vlans " + std::to_string(vid) + "-" +
           std::to_string(vid);
}

// Each request in turn on one engine: its answer and everything it posted.
TEST_F(MstpApi, AVlanListPostsOneEventPerVlanAndRestartsThePortsOnce) {
    wire_peer(1);
    wire_peer(2);
    ASSERT_NO_FATAL_FAILURE(boot(1));
    for (int vid : {3, 4, 5, 6, 7}) make_vlan(vid);
    ASSERT_EQ(FE_Mstp_Enable(), 0);
    ASSERT_TRUE(eventually([] { return engine_enabled(0) == 1 && engine_enabled(1) == 1; }, 60000));
    // Virtual time from here: no tick, hello or link scan moves the engine
    // between two requests.
    plat_clock_set_scale(0);

    std::vector<std::string> first = {map_event(6, 1)}, again = {map_event(14, 1)};
    for (int vid = 3; vid <= 7; ++vid) {
        first.push_back(map_event(14, vid));
        again.push_back(map_event(14, vid));
    }
    const struct {
        const char* list;
        int result;
        std::vector<std::string> posted;
    } cases[] = {
        // The first VLAN makes MSTID 10 at index 1, the others join it.
        {"1,3-7", 0, joined(first, kRestart)},
        // Index 1 holds MSTID 10 already: VLAN 1 joins it by the 480 path.
        {"1,3-7", 0, joined(again, kRestart)},
        {"5-5", MSTP_E_VLAN_LIST, {}},
        {"", MSTP_E_VLAN, {}},
        // VLAN 8 does not exist: VLAN 3 is applied, no restart follows.
        {"3,8", MSTP_E_VLAN, {map_event(14, 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("list \"") + c.list + "\"");
        spy.start();
        EXPECT_EQ(FE_Mstp_ConfigInstVlans(c.list, 1, 10), c.result);
        EXPECT_EQ(spy.stop(), c.posted);
    }
    uint32_t mstid = 0;
    FE_Mstp_GetInstMstId(1, &mstid);
    EXPECT_EQ(mstid, 10u);
    EXPECT_EQ(FE_Mstp_GetInstMstId(2, &mstid), 0);
    EXPECT_EQ(mstid, 0xFFFFFFFFu) << "one instance only";
}

}  // namespace

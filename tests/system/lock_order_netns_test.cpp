// Link flaps under each protocol engine, with its timers running fast and a
// management thread working on it, on the firmware booted in this process.
// Under ThreadSanitizer (the threaded run) every take of the firmware's
// mutexes is seen, so a lock-order inversion between the link-scan thread,
// the timer thread and the management path is reported even when the
// interleaving that hangs does not happen; in every build the board must
// still report each link change after the flaps (a hang fails the case).
// Needs root, network namespaces and iproute2.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "protocols/lacp/lacp.h"
#include "protocols/lldp/lldp.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/rstp.h"
#include "tests/system/firmware_lab.h"

namespace {

using nstest::FirmwareLab;
using nstest::Host;
using nstest::sh;

constexpr int kPorts = 4;     // user ports 1-4, one host's eth0-eth3
constexpr int kFlaps = 8;     // down and up again, every port at once
constexpr double kScale = 20;  // engine ticks of a second come every 50 ms

uint8_t first_ports[16] = {0x0F};  // user ports 1-4 in a port set

// One engine: how it is switched on, and what its management does while
// the links flap (taking the engine's lock and reading port facts, as the
// command line and the web pages do).
struct Engine {
    const char* name;
    bool (*enable)();
    void (*manage)();
};

const Engine kEngines[] = {
    {"RSTP", [] { return FE_Rstp_Enable(26) == 0; },
     [] {
         for (int p = 1; p <= kPorts; ++p) FE_Rstp_SetPortAdminP2P(p, 2);
     }},
    {"MSTP", [] { return FE_Mstp_Enable() == 0; }, [] {}},
    {"LACP", [] { return FE_LamEnableLacp(first_ports) == 0; }, [] {}},
    {"Dot1X",
     [] { return FE_Dot1X_SetSystemAuthControl(1) == 0 && FE_Dot1X_EnablePorts(first_ports) == 0; },
     [] {}},
    {"IGMP", [] { return igmpsnoop_enable_set(1) == 0; }, [] {}},
    {"LLDP", [] { return FE_LLDP_Start() == 1; }, [] {}},
};

void PrintTo(const Engine& e, std::ostream* os) { *os << e.name; }

class LockOrder : public FirmwareLab, public ::testing::WithParamInterface<Engine> {};


TEST_P(LockOrder, LinksFlapUnderTheEngineWithItsTimersRunning) {
    const Host& h = add_host("hf", {1, 2, 3, 4}, "02:00:00:00:61:0", "");
    plat_clock_set_scale(kScale);
    // Every port's change, as the port manager's link handler logs it.
    // (A thread-sanitized boot on a loaded machine is slow: a few rounds of
    // the log's own wait.)
    auto logged_all = [&](const char* change) {
        for (int p = 1; p <= kPorts; ++p) {
            const std::string text = "Link change " + std::string(change) + ", port " + std::to_string(p);
            bool seen = false;
            for (int round = 0; round < 6 && !seen; ++round) seen = log_.wait_for(text, true);
            if (!seen) return false;
        }
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(boot());
    ASSERT_TRUE(logged_all("UP"));
    ASSERT_TRUE(GetParam().enable()) << GetParam().name;

    std::atomic<bool> stop{false};
    std::thread manager([&] {
        while (!stop) {
            GetParam().manage();
            std::this_thread::yield();
        }
    });
    auto set_all = [&](const char* state) {
        for (int i = 0; i < kPorts; ++i)
            sh(in(h, ip_ + " link set eth" + std::to_string(i) + " " + state));
    };
    // Each change is waited for, so the next one is a change again; that
    // the last is seen is the positive control: link scan still reports.
    for (int i = 0; i < kFlaps && !HasFailure(); ++i) {
        log_.clear();
        set_all("down");
        EXPECT_TRUE(logged_all("DOWN")) << "flap " << i << ": " << log_.link_changes();
        log_.clear();
        set_all("up");
        EXPECT_TRUE(logged_all("UP")) << "flap " << i << ": " << log_.link_changes();
    }
    stop = true;
    manager.join();
}

INSTANTIATE_TEST_SUITE_P(Engines, LockOrder, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<Engine>& i) { return std::string(i.param.name); });

}  // namespace

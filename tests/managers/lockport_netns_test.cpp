// A host in a network namespace wired to a front port of the booted chip
// model: the port-lock manager's static lock lets the host's frames through
// only while its address is listed. Needs root, network namespaces and
// ping; skips otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "managers/lockport.h"
#include "switchapi/auth.h"
#include "tests/managers/manager_fixture.h"
#include "tests/system/netns_host.h"

namespace {

const uint8_t HOST_MAC[6] = {0x02, 0x00, 0x00, 0x00, 0x24, 0x07};

class LockedHost : public mgrtest::ManagerTest {
protected:
    static constexpr int HOST_PORT = 7;  // chip port = logical port on unit 0
    static constexpr int OTHER_PORT = 9;

    void SetUp() override {
        if (nstest::sh("command -v ping") != 0) GTEST_SKIP() << "ping (iputils-ping) is not installed";
        // Made before the board's front ports open, in this thread's namespace.
        std::string why = host_.create("swlk", "02:00:00:00:24:07");
        if (!why.empty()) GTEST_SKIP() << why;
        ManagerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(host_.host_ip("addr add 10.224.0.1/24 dev eth0"), 0);
        std::string err;
        ASSERT_TRUE(tb_.board().front_ports().attach(user(HOST_PORT), host_.switch_if(), &err)) << err;
        ASSERT_TRUE(tb_.board().front_ports().start(&err)) << err;
        started_ = true;
        ASSERT_EQ(lockport_init(), 0);
    }
    void TearDown() override {
        if (started_) tb_.board().front_ports().stop();
        if (up_) lockport_init();
        ManagerTest::TearDown();
    }
    // Frames from the host that the switch flooded to another port.
    int host_frames_out() {
        int n = 0;
        for (const pkttest::Frame& f : captured_on(OTHER_PORT))
            if (f.size() >= 12 && std::memcmp(f.data() + 6, HOST_MAC, 6) == 0) ++n;
        return n;
    }
    // The host asks for a neighbour nobody answers: ARP broadcasts.
    void host_talks() { nstest::sh(host_.in_host("ping -c 3 -i 0.2 -W 1 10.224.0.2")); }

    nstest::NetnsHost host_;
    bool started_ = false;
};

TEST_F(LockedHost, LockedPortDropsFramesFromAnUnlistedHost) {
    // Unlocked: the host's broadcasts cross the switch.
    ASSERT_TRUE(testsupport::eventually([&] {
        host_talks();
        return host_frames_out() > 0;
    }, 20)) << "the host reaches the switch";
    // Locked with no address listed: nothing from the host leaves.
    ASSERT_EQ(lockport_mode_set(HOST_PORT, LOCKPORT_MODE_STATIC_ACCEPT, 0), 0);
    const int before = host_frames_out();
    host_talks();
    EXPECT_EQ(host_frames_out(), before);
    // Listed, as the management pages add an address: it passes again.
    ASSERT_EQ(bcm_auth_mac_add(unit, HOST_PORT, const_cast<uint8_t*>(HOST_MAC)), 0);
    ASSERT_EQ(lockport_maclist_add(HOST_PORT, HOST_MAC), 0);
    ASSERT_TRUE(testsupport::eventually([&] {
        host_talks();
        return host_frames_out() > before;
    }, 20));
}

}  // namespace

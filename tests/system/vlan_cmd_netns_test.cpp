// The "vlan" commands against hosts in network namespaces: a VLAN made on
// the command line carries traffic between its ports only, its deletion
// gives the ports back to VLAN 1; a trunk joins a VLAN whole; an LACP bond
// of Open vSwitch (admin key 1) is refused port by port and carries the
// VLAN's traffic once "vlan lag" made it a member.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cli/console_channel.h"
#include "cli/xcmd.h"
#include "cli/xcmd_tree.h"
#include "managers/trunkmgr.h"
#include "managers/vlanmgr.h"
#include "protocols/lacp/lacp.h"
#include "tests/support/child.h"
#include "tests/system/firmware_lab.h"

namespace {

using nstest::FirmwareLab;
using nstest::Host;
using nstest::sh;
using testsupport::eventually;

// The four callbacks from here on fill s.ops in configure(), where nobody is typing: opening and
// closing do nothing and reports are dropped, so a test sees only what a command prints to the
// thread's console socket.
int open_ok(xcmd_session*, const char*) { return 0; }
// A command that asks for a further line gets an empty one with input_ended set, so the walk
// leaves instead of waiting for input.
int no_more_lines(xcmd_session* s, char**, int* len, int*) {
    s->input_ended = true;
    *len = 0;
    return XCMD_LEAVE;
}
void report(xcmd_session*, int, const char*, int) {}
void close_ok(xcmd_session*) {}

// One configure-mode line through the command tree; what it printed.
std::string configure(const std::string& line) {
    int sv[2];
    // This text matches no expected output, so a failed setup fails the caller's EXPECT_EQ; an
    // empty string would pass for a command that printed nothing.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return "<no socket pair>";
    // The output is read while sv[0] is still open, so no end of file arrives; a blocking read
    // would hang once the text is used up, or at once if nothing was printed.
    fcntl(sv[1], F_SETFL, O_NONBLOCK);
    cons_set_thread_socket(sv[0]);
    char area[XCMD_AREA_SIZE] = {};
    std::strncpy(area, line.c_str(), sizeof area - 1);
    xcmd_session s{};
    s.ops = {open_ok, no_more_lines, report, close_ok};
    xcmd_line_walk(XCMD_EXECUTE, &xcmd_mode_configure, area, int(std::strlen(area)), 0, &s, nullptr);
    // Detached before sv[0] is closed, so the thread's console never refers to a closed or reused
    // descriptor.
    cons_clear_thread_socket();
    const std::string out = testsupport::ConsoleText::read_plain(sv[1]);
    close(sv[0]);
    close(sv[1]);
    return out;
}

TEST_F(FirmwareLab, AVlanOfTheCommandLineCarriesTrafficBetweenItsPortsOnly) {
    const Host& a = add_host("a", {1}, "02:00:00:00:50:1", "10.50.0.1");
    const Host& b = add_host("b", {2}, "02:00:00:00:50:2", "10.50.0.2");
    const Host& c = add_host("c", {3}, "02:00:00:00:50:3", "10.50.0.3");
    ASSERT_NO_FATAL_FAILURE(boot());
    // This baseline matters: without it, the failing ping to port 3 further down could just mean
    // that the host was never reachable.
    ASSERT_TRUE(eventually([&] { return ping(a, "10.50.0.3", 1); }, 30000)) << "all in VLAN 1 at first";

    EXPECT_EQ(configure("vlan add number 10"), "");
    EXPECT_EQ(configure("vlan port ports port-configure 10 untagged 1-2"), "");
    // Untagged membership governs how frames leave a port, the PVID which VLAN untagged frames
    // arriving there enter; the hosts send untagged, so both are needed.
    EXPECT_EQ(configure("vlan port ports pvid 10 1-2"), "");
    EXPECT_TRUE(ping(a, "10.50.0.2")) << "ports 1 and 2 share VLAN 10";
    EXPECT_FALSE(ping(a, "10.50.0.3", 2)) << "port 3 stayed in VLAN 1";

    // Deleting the VLAN makes its ports untagged members of VLAN 1 again.
    EXPECT_EQ(configure("vlan delete 10"), "");
    EXPECT_TRUE(eventually([&] { return ping(c, "10.50.0.1", 1); }, 20000));
    // No command here sets the PVIDs back, so these pings also show that the deletion did.
    EXPECT_TRUE(ping(b, "10.50.0.3"));
}

TEST_F(FirmwareLab, ATrunkJoinsAVlanWhole) {
    ASSERT_NO_FATAL_FAILURE(boot());
    upbmp members{};
    ASSERT_EQ(upbmp_alloc(&members, 26), 0);
    for (int p = 9; p <= 11; ++p) upbmp_add(&members, p);
    // Trunk index 0 is the one the command line calls trunk 1.
    ASSERT_EQ(trunkmgr_trunk_set(0, &members), 0);
    upbmp_free(&members);
    EXPECT_EQ(configure("vlan add number 10"), "");
    EXPECT_EQ(configure("vlan port ports port-configure 10 tagged 9"),
              "Warning :  All trunk 1 members don't belong to this vlan 10 .\n");
    EXPECT_EQ(vyx_vlanmgr_port_is_member(10, 9), 0);
    // Ports 8-10 still leave out member 11, so covering part of the trunk is refused just like
    // port 9 alone.
    EXPECT_EQ(configure("vlan port ports port-configure 10 tagged 8-10"),
              "Warning :  All trunk 1 members don't belong to this vlan 10 .\n");
    EXPECT_EQ(configure("vlan port ports port-configure 10 tagged 9-11"), "");
    for (int p = 9; p <= 11; ++p) EXPECT_EQ(vyx_vlanmgr_port_is_member(10, p), 1) << p;
}

TEST_F(FirmwareLab, ABondWithKeyOneJoinsAVlanThroughTheLagCommand) {
    if (sh("command -v ovs-vswitchd") != 0) GTEST_SKIP() << "Open vSwitch (openvswitch-switch) is needed for the bond";
    const Host& hb = add_host("hb", {5, 6}, "02:00:00:00:51:0", "");
    const Host& a = add_host("a", {1}, "02:00:00:00:50:1", "10.51.0.1");
    ASSERT_NO_FATAL_FAILURE(boot());
    uint8_t set[16] = {};
    // LACP counts ports from 0, the command line from 1: 4 and 5 here are front ports 5 and 6.
    // Both bits land in the first byte, giving set[0] = 0x30.
    for (int p : {4, 5}) {
        ASSERT_EQ(FE_LamSetPortAdminKey(p, 1, 1), 0);
        set[p / 8] |= uint8_t(1u << (p % 8));
    }
    ASSERT_EQ(FE_LamEnableLacp(set), 0);
    ASSERT_NO_FATAL_FAILURE(start_lacp_bond(hb));
    // The address sits on the bridge over the bond, not on either link, so hb was added without
    // one.
    ASSERT_EQ(sh(in(hb, ip_ + " addr add 10.51.0.9/24 dev br0")), 0);
    ASSERT_EQ(sh(in(hb, ip_ + " link set br0 up")), 0);
    // The refusals below depend on both ports having been aggregated, which takes the LACP
    // exchange some time.
    ASSERT_TRUE(eventually([&] { return FE_LamIsPortInTrunk(4) == LAM_E_IN_TRUNK && FE_LamIsPortInTrunk(5) == LAM_E_IN_TRUNK; }, 30000))
        << ovs_lacp_show();

    EXPECT_EQ(configure("vlan add number 10"), "");
    EXPECT_EQ(configure("vlan port ports port-configure 10 untagged 5"), "Warning :Port 5 belongs to a lag.\n");
    EXPECT_EQ(configure("vlan port ports port-configure 10 untagged 1,6"), "Warning :Port 6 belongs to a lag.\n");
    EXPECT_EQ(configure("vlan port ports port-configure 10 untagged 1"), "");
    EXPECT_EQ(configure("vlan port ports pvid 10 1"), "");
    EXPECT_FALSE(ping(a, "10.51.0.9", 2)) << "the bond is still in VLAN 1 only";
    EXPECT_EQ(configure("vlan lag vlan 10 untagged lags lag1"), "");
    // The lag command gave membership only; without this PVID the bond's untagged replies would
    // still enter VLAN 1 and miss port 1.
    EXPECT_EQ(configure("vlan port ports pvid 10 5-6"), "");
    EXPECT_TRUE(eventually([&] { return ping(a, "10.51.0.9", 1); }, 20000)) << ovs_lacp_show();
}

}  // namespace

// The firmware booted in this process on the simulated board, with hosts in
// network namespaces wired by veth pairs to its front ports: the port
// manager's link log and address flush, the trunk manager's records and
// flush, a host bonded over a static trunk (Open vSwitch's user-space
// balance-slb bond), and the identity items through the settings store.
// Needs root, network namespaces and ping; the bond needs Open vSwitch.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/nvram.h"
#include "core/sal_dpc.h"
#include "core/settings.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "sim/ports/front_ports.h"
#include "switchapi/bcm_error.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"
#include "tests/system/firmware_lab.h"
#include "tests/system/log_watch.h"
#include "tests/system/netns_host.h"

namespace {

using nstest::FirmwareLab;
using nstest::Host;
using fwtest::LogWatch;
using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;



const uint8_t H1_MAC[6] = {0x02, 0x00, 0x00, 0x00, 0x31, 0x00};
const uint8_t H3_MAC[6] = {0x02, 0x00, 0x00, 0x00, 0x33, 0x00};

TEST_F(FirmwareLab, PortManagerLogsLinkChangesAndForgetsAPortThatGoesDown) {
    const Host& h1 = add_host("h1", {1}, "02:00:00:00:31:0", "10.223.0.1");
    const Host& h3 = add_host("h3", {3}, "02:00:00:00:33:0", "10.223.0.3");
    const Host& hg = add_host("hg", {25}, "02:00:00:00:35:0", "10.223.0.25");
    // G1's cable comes in once the switch is up.
    ASSERT_EQ(sh(in(hg, ip_ + " link set eth0 down")), 0);
    ASSERT_NO_FATAL_FAILURE(boot());
    ASSERT_TRUE(ping(h3, "10.223.0.1"));
    EXPECT_TRUE(log_.wait_for("Link change UP, port 1, 100Mb Full Duplex.\n")) << log_.link_changes();
    ASSERT_TRUE(eventually([] { return learnt_on(H3_MAC) == uport_lport(3); }));
    ASSERT_TRUE(eventually([] { return learnt_on(H1_MAC) == uport_lport(1); }));

    ASSERT_EQ(sh(in(h3, ip_ + " link set eth0 down")), 0);
    EXPECT_TRUE(log_.wait_for("Link change DOWN, port 3.\n"));
    EXPECT_TRUE(eventually([] { return learnt_on(H3_MAC) == -1; }));
    EXPECT_EQ(learnt_on(H1_MAC), uport_lport(1));  // a port whose link stayed keeps its addresses
    int link = 1;
    ASSERT_EQ(portmgr_link_status_get(3, &link), 0);
    EXPECT_EQ(link, 0);

    ASSERT_EQ(sh(in(hg, ip_ + " link set eth0 up")), 0);
    // The speed and duplex the chip's status registers resolved from the
    // PHY: link scan reads them before it lifts the port's link override.
    EXPECT_TRUE(log_.wait_for("Link change UP, port G1, 1000Mb Full Duplex.\n")) << log_.link_changes();
    EXPECT_TRUE(ping(hg, "10.223.0.1"));
    ASSERT_EQ(sh(in(hg, ip_ + " link set eth0 down")), 0);
    EXPECT_TRUE(log_.wait_for("Link change DOWN, port G1.\n"));
    (void)h1;
}

// ---- trunks

struct Record {
    uint32_t event;
    int trunk;
    std::vector<int> members, old_members;
};
std::mutex records_m;
std::vector<Record> records;

std::vector<int> ports_of(const upbmp& b) {
    std::vector<int> out;
    for (int u = 1; u <= board_info.uport_count; ++u)
        if (upbmp_test(&b, u)) out.push_back(u);
    return out;
}
void record_change(const trunkmgr_cb* r) {
    std::lock_guard<std::mutex> g(records_m);
    records.push_back({r->event, r->trunk, ports_of(r->members), ports_of(r->old_members)});
}

// What the trunk page and the "trunk" item do to give a static trunk its
// members: forget the old topology's addresses, record, program the chip.
int trunk_members_set(int tid, std::initializer_list<int> uports) {
    held_upbmp bmp(board_info.uport_count);
    bcmx_trunk_add_info_t info;
    bcmx_trunk_add_info_init(&info);
    info.psc = 1;
    info.dlf_port = info.mc_port = info.ipmc_port = BCMX_LPORT_INVALID;  // the chip's choice
    for (int u : uports) {
        upbmp_add(&bmp.b, u);
        bcmx_lplist_add(&info.ports, uport_lport(u));
    }
    int rv = trunkcbk_del_l2_trunk_member_change(tid, bmp.b) == 1 ? 0 : BCM_E_FAIL;
    if (rv == 0) rv = trunkmgr_trunk_set(tid, &bmp.b);
    if (rv == 0) bcmx_trunk_create_with_tid(tid);  // exists already on a change
    if (rv == 0) rv = bcmx_trunk_set(tid, &info);
    bcmx_trunk_add_info_free(&info);
    return rv;
}

// Counts, on each of eth0 and eth1 of a host, the frames whose source is
// the given MAC, for a few seconds after it says "ready".
const char* kLoopScript = R"(
import socket, sys, time
src = bytes.fromhex(sys.argv[1].replace(':', ''))
socks = []
for name in ('eth0', 'eth1'):
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(3))
    s.bind((name, 0))
    s.setblocking(False)
    socks.append(s)
counts = [0, 0]
print('ready', flush=True)
end = time.time() + float(sys.argv[2])
while time.time() < end:
    for i, s in enumerate(socks):
        try:
            while True:
                data, addr = s.recvfrom(2048)
                if addr[2] != socket.PACKET_OUTGOING and data[6:12] == src:
                    counts[i] += 1
        except BlockingIOError:
            pass
    time.sleep(0.01)
print('%d %d' % tuple(counts))
)";

TEST_F(FirmwareLab, StaticTrunkCarriesABondedHostWithoutLoopsAndFlushesOnChange) {
    if (sh("command -v ovs-vswitchd") != 0 || sh("command -v python3") != 0)
        GTEST_SKIP() << "Open vSwitch (openvswitch-switch) and python3 are needed for the bonded host";
    const Host& h1 = add_host("h1", {1}, "02:00:00:00:31:0", "10.223.0.1");
    const Host& hb = add_host("hb", {2, 3}, "02:00:00:00:32:0", "10.223.0.2");
    ASSERT_NO_FATAL_FAILURE(boot());
    if (bcmx_trunk_create_with_tid(0) == BCM_E_UNAVAIL) GTEST_SKIP() << "the logical-port trunk family is not there";
    bcmx_trunk_destroy(0);
    ASSERT_EQ(trunkmgr_handler_register(record_change), 0);

    // {1,2}: the switch learns h1 behind the trunk (by port or by trunk id).
    ASSERT_EQ(trunk_members_set(0, {1, 2}), 0);
    // Fixed neighbours: no ARP probe from either side re-teaches h1's
    // address after the flush below, so only the ping's request teaches it.
    ASSERT_EQ(sh(in(h1, ip_ + " neigh replace 10.223.0.2 lladdr 02:00:00:00:32:00 dev eth0 nud permanent")), 0);
    ASSERT_EQ(sh(in(hb, ip_ + " neigh replace 10.223.0.1 lladdr 02:00:00:00:31:00 dev eth0 nud permanent")), 0);
    ping(h1, "10.223.0.2", 1);  // only the learning matters here
    ASSERT_TRUE(eventually([] { return learnt_on(H1_MAC) != -1; }));
    // {1,2} -> {2,3}: one record with both sets; port 1's addresses go.
    ASSERT_EQ(sal_dpc_drain(), 0);
    {
        std::lock_guard<std::mutex> g(records_m);
        records.clear();
    }
    ASSERT_EQ(trunk_members_set(0, {2, 3}), 0);
    ASSERT_EQ(sal_dpc_drain(), 0);
    {
        std::lock_guard<std::mutex> g(records_m);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].event, TRUNKMGR_EVENT_MODIFY);
        EXPECT_EQ(records[0].trunk, 0);
        EXPECT_EQ(records[0].members, (std::vector<int>{2, 3}));
        EXPECT_EQ(records[0].old_members, (std::vector<int>{1, 2}));
    }
    EXPECT_EQ(learnt_on(H1_MAC), -1);
    sh(in(h1, ip_ + " neigh flush dev eth0 nud permanent"));
    sh(in(hb, ip_ + " neigh flush dev eth0 nud permanent"));

    // The host on ports 2 and 3 bonds its links with Open vSwitch.
    ASSERT_EQ(sh(in(hb, ip_ + " addr flush dev eth0")), 0);
    ASSERT_NO_FATAL_FAILURE(start_ovs_bond(hb, "bond_mode=balance-slb"));
    const std::string d = ovs_dir();
    ASSERT_EQ(sh(in(hb, ip_ + " addr add 10.223.0.2/24 dev br0")), 0);
    ASSERT_EQ(sh(in(hb, ip_ + " link set br0 up")), 0);

    // The bond enables its members once it sees their carriers.
    ASSERT_TRUE(eventually([&] { return ping(h1, "10.223.0.2", 1); }, 20)) << sh_out(
        "ovs-appctl -t " + d + "/vswitchd.ctl bond/show bond0");
    EXPECT_TRUE(ping(h1, "10.223.0.2", 5));
    // Broadcasts the bond sends leave through one member and never come
    // back through the other: the switch floods a trunk's frames to the
    // other ports only. The host on port 1 sees them (positive control).
    std::ofstream(d + "/loop.py") << kLoopScript;
    FILE* watch = popen(in(hb, "python3 " + d + "/loop.py 02:00:00:00:32:99 4").c_str(), "r");
    ASSERT_NE(watch, nullptr);
    char buf[64];
    ASSERT_NE(fgets(buf, sizeof buf, watch), nullptr);
    ASSERT_STREQ(buf, "ready\n");
    long h1_before = std::atol(sh_out(in(h1, "cat /sys/class/net/eth0/statistics/rx_packets")).c_str());
    sh(in(hb, "ping -b -c 10 -i 0.2 -W 1 10.223.0.255"));
    std::string counts;
    while (fgets(buf, sizeof buf, watch)) counts += buf;
    pclose(watch);
    long h1_seen = std::atol(sh_out(in(h1, "cat /sys/class/net/eth0/statistics/rx_packets")).c_str()) - h1_before;
    EXPECT_EQ(counts, "0 0\n");
    EXPECT_GE(h1_seen, 10);
    trunkmgr_handler_unregister(record_change);
}

TEST_F(FirmwareLab, IdentityItemsSaveToNvramAndLoadBack) {
    ASSERT_NO_FATAL_FAILURE(boot());
    char buf[SYSTEM_TEXT_MAX + 1];
    const struct {
        const char* item;
        int (*get)(char*);
        int (*set)(const char*);
    } items[] = {{"sysname", sysname_get, sysname_set},
                 {"syslocate", syslocate_get, syslocate_set},
                 {"syscontact", syscontact_get, syscontact_set}};
    for (const auto& it : items) {
        ASSERT_EQ(it.get(buf), 1);
        EXPECT_STREQ(buf, "") << it.item;  // the factory value
        ASSERT_EQ(it.set("bench-3"), 1);
        const char* stored = nvram_get(it.item);
        ASSERT_NE(stored, nullptr) << it.item;
        EXPECT_STREQ(stored, "bench-3");
        ASSERT_EQ(it.set("changed"), 1);
        nvram_set(it.item, "restored");
        ASSERT_EQ(settings_load_item(it.item), 1);
        ASSERT_EQ(it.get(buf), 1);
        EXPECT_STREQ(buf, "restored");
    }
}

}  // namespace

namespace {

// ---- static multicast on the chip, as the manager reads the VLAN mode

int vlan_mode_port_based() { return 1; }
int vlan_any(int vid) { return vid >= 1 && vid <= 4094; }
int vlan_any_port(int, int) { return 1; }
const mcastmgr_vlan_view port_based_view = {vlan_mode_port_based, vlan_any, vlan_any_port};

std::vector<int> chip_group(const uint8_t* mac, int vid) {
    bcmx_mcast_addr_t rec{};
    std::vector<int> out;
    if (bcmx_mcast_port_get(mac, bcm_vlan_t(vid), &rec) == BCM_E_NONE) {
        held_upbmp b(board_info.uport_count);
        lplist_to_upbmp(&rec.ports, &b.b);
        out = ports_of(b.b);
    }
    bcmx_mcast_addr_free(&rec);
    return out;
}

TEST_F(FirmwareLab, PortBasedStaticGroupsSharingAMacShareOneChipEntry) {
    ASSERT_NO_FATAL_FAILURE(boot());
    mcastmgr_vlan_view_set(&port_based_view);
    const uint8_t mac[6] = {0x01, 0x00, 0x5E, 0x01, 0x02, 0x03};
    struct {
        const char* name;
        int vid;
        std::initializer_list<int> ports;
    } groups[] = {{"two", 2, {1, 2}}, {"three", 3, {2, 3}}, {"four", 4, {1}}};
    for (const auto& g : groups) {
        held_upbmp b(board_info.uport_count);
        for (int u : g.ports) upbmp_add(&b.b, u);
        mcastmgr_addr_t rec{};
        std::strncpy(rec.name, g.name, sizeof rec.name - 1);
        rec.vid = g.vid;
        std::memcpy(rec.mac, mac, 6);
        rec.ports = b.b;
        ASSERT_EQ(mcastmgr_addr_add(&rec), 0) << g.name;
    }
    EXPECT_EQ(chip_group(mac, 1), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(chip_group(mac, 2).empty());  // VLAN 1 holds every group
    ASSERT_EQ(mcastmgr_addr_delete(2, mac), 0);
    EXPECT_EQ(chip_group(mac, 1), (std::vector<int>{1, 2, 3}));  // ports 1 and 2 are still some group's
    ASSERT_EQ(mcastmgr_addr_delete(3, mac), 0);
    EXPECT_EQ(chip_group(mac, 1), (std::vector<int>{1}));
    ASSERT_EQ(mcastmgr_addr_delete(4, mac), 0);
    EXPECT_TRUE(chip_group(mac, 1).empty());
    mcastmgr_vlan_view_set(nullptr);
}

}  // namespace

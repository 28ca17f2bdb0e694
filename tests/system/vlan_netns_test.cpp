// VLANs in traffic: the firmware boots in this process on a board whose
// user ports 1-3 are wired by veth pairs to hosts h1-h3 in network
// namespaces; the tests change VLANs through the VLAN manager and watch
// what the hosts reach. Needs root, network namespaces and ping; skips
// otherwise. The boot happens once per process; each test puts back what
// it changed.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "core/sal_dpc.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "platform/clock.h"
#include "sim/board.h"
#include "switchapi/vlan.h"
#include "tests/support/child.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"
#include "tests/system/netns_host.h"

namespace {

using nstest::find_ip;
using nstest::sh;

constexpr int HOSTS = 3;

// The booted board and its hosts, shared by the tests of this process.
struct Lab {
    std::string ip, tag, sw, why_not;
    bool made = false;
    bool booted = false;
    std::unique_ptr<testsupport::TempDir> dir;
    std::unique_ptr<sim::Board> board;

    std::string host(int i) const { return tag + "h" + std::to_string(i); }
    std::string in(int i, const std::string& cmd) const { return ip + " netns exec " + host(i) + " " + cmd; }
    int host_ip(int i, const std::string& args) const { return sh(in(i, ip + " " + args)); }
    bool ping(int from, const std::string& to) const { return sh(in(from, "ping -c 2 -i 0.2 -W 1 " + to)) == 0; }
    // Whether `from` reaches `to` within a few tries (the switch learns and
    // the hosts resolve addresses as the first frames pass).
    bool reaches(int from, const std::string& to) const {
        for (int i = 0; i < 3; ++i)
            if (ping(from, to)) return true;
        return false;
    }

    std::string up() {
        if (geteuid() != 0) return "needs root for network namespaces";
        ip = find_ip();
        if (ip.empty()) return "iproute2 (ip) is not installed";
        if (sh("command -v ping") != 0) return "ping (iputils-ping) is not installed";
        tag = "swv" + std::to_string(getpid() % 100000);
        sw = tag + "sw";
        if (sh(ip + " netns add " + sw) != 0) return "cannot create network namespaces";
        made = true;
        for (int i = 1; i <= HOSTS; ++i) {
            const std::string h = host(i), p = "p" + std::to_string(i);
            if (sh(ip + " netns add " + h) != 0) return "cannot create " + h;
            if (sh(ip + " link add " + p + " netns " + sw + " type veth peer name eth0 netns " + h) != 0) return "no veth";
            sh(in(i, "sysctl -w net.ipv6.conf.all.disable_ipv6=1"));
            host_ip(i, "link set lo up");
            host_ip(i, "link set eth0 address 02:00:00:00:0a:0" + std::to_string(i));
            host_ip(i, "addr add 10.231.0." + std::to_string(i) + "/24 dev eth0");
            host_ip(i, "link set eth0 up");
            sh(ip + " netns exec " + sw + " " + ip + " link set " + p + " up");
        }
        // The board's front-port sockets open in the switch's namespace.
        int fd = open(("/var/run/netns/" + sw).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) return "cannot enter the switch's namespace";
        close(fd);
        dir = std::make_unique<testsupport::TempDir>();
        sim::BoardOptions o;
        o.state_dir = dir->path() + "/state";
        o.exit_on_reset = true;
        o.port_offset = testsupport::free_port_offset();
        for (int i = 1; i <= HOSTS; ++i) o.ports.emplace_back(i, "p" + std::to_string(i));
        plat_clock_set_scale(1.0);
        board = std::make_unique<sim::Board>(o);
        std::string err;
        if (!board->attach_ports(&err)) return err;
        booted = true;
        fwtest::firmware_boot();
        return "";
    }
    void down() {
        if (!made) return;
        for (int i = 1; i <= HOSTS; ++i) sh(ip + " netns del " + host(i));
        sh(ip + " netns del " + sw);
    }
};
Lab* lab = nullptr;

// A user-port bitmap built from a list of ports.
struct Ports {
    upbmp b{};
    Ports(std::initializer_list<int> ports) {
        upbmp_alloc(&b, board_info.uport_count);
        for (int p : ports) upbmp_add(&b, p);
    }
    ~Ports() { upbmp_free(&b); }
};
// Every user port but those given.
Ports* all_but(std::initializer_list<int> out) {
    auto* p = new Ports({});
    for (int u = 1; u <= board_info.uport_count; ++u) {
        bool skip = false;
        for (int o : out) skip = skip || o == u;
        if (!skip) upbmp_add(&p->b, u);
    }
    return p;
}

void vlan1_all() {
    std::unique_ptr<Ports> all(all_but({}));
    ASSERT_EQ(vyx_vlanmgr_set(1, &all->b, &all->b), 0);
}

class VlanLab : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lab = new Lab;
        lab->why_not = lab->up();
    }
    static void TearDownTestSuite() {
        // The firmware's threads run on until the process ends; only the
        // namespaces are given back.
        lab->down();
        if (lab->booted) testsupport::end_booted_process(::testing::UnitTest::GetInstance()->failed_test_count() > 0);
    }
    void SetUp() override {
        if (!lab->why_not.empty()) GTEST_SKIP() << lab->why_not;
    }
    static bcmx_lport_t lport(int uport) { return uport_lport(uport); }
    // The chip's member and untagged bitmaps of a VLAN.
    static std::pair<uint32_t, uint32_t> chip_vlan(int vid) {
        bcm_pbmp_t m = 0, u = 0;
        if (bcm_vlan_port_get(0, bcm_vlan_t(vid), &m, &u) != 0) return {0, 0};
        return {uint32_t(m), uint32_t(u)};
    }
};

TEST_F(VlanLab, FactoryBootSwitchesEveryPortInVlanOne) {
    EXPECT_EQ(vyx_vlanmgr_count_get(), 1);
    EXPECT_EQ(vyx_vlanmgr_vid_get(0), 1);
    uint32_t users = 0;
    for (int u = 1; u <= board_info.uport_count; ++u) users |= 1u << lport(u);
    bcmx_lport_t cpu = -1;
    ASSERT_EQ(bcmx_unit_cpu_lport_get(0, &cpu), 0);
    EXPECT_EQ(chip_vlan(1), std::make_pair(users | 1u << cpu, users));
    const struct {
        int from, to;
    } pairs[] = {{1, 2}, {2, 3}, {3, 1}};
    for (const auto& p : pairs)
        EXPECT_TRUE(lab->reaches(p.from, "10.231.0." + std::to_string(p.to))) << p.from << " -> " << p.to;
}


TEST_F(VlanLab, Vlan10JoinsAnUntaggedAndATaggedPortAndKeepsAThirdOut) {
    if (sh("command -v python3") != 0) GTEST_SKIP() << "python3 is not installed";
    // h1 untagged on port 1 (PVID 10), a VLAN-10 host on h2's eth0 (port 2,
    // tagged); h3 stays in VLAN 1 with an address in the same subnet.
    FILE* tagged = popen(lab->in(2, std::string("python3 -u ") + TAGGED_HOST_PY + " 10.232.0.2 10 12").c_str(), "r");
    ASSERT_NE(tagged, nullptr);
    char line[64] = "";
    ASSERT_NE(fgets(line, sizeof line, tagged), nullptr);
    ASSERT_STREQ(line, "ready\n");
    ASSERT_EQ(lab->host_ip(1, "addr add 10.232.0.1/24 dev eth0"), 0);
    ASSERT_EQ(lab->host_ip(3, "addr add 10.232.0.3/24 dev eth0"), 0);
    Ports m{1, 2}, u{1};
    ASSERT_EQ(vyx_vlanmgr_set(10, &m.b, &u.b), 0);
    // Port 1 leaves VLAN 1 only once VLAN 1 is no longer its PVID.
    ASSERT_EQ(portmgr_pvid_set(0, 10), 1);
    ASSERT_EQ(bcmx_port_untagged_vlan_set(lport(1), 10), 0);
    std::unique_ptr<Ports> v1(all_but({1}));
    ASSERT_EQ(vyx_vlanmgr_set(1, &v1->b, &v1->b), 0);
    sal_dpc_drain();

    // h1's requests reach the tagged host and its tagged answers reach h1.
    EXPECT_TRUE(lab->reaches(1, "10.232.0.2"));
    EXPECT_TRUE(lab->reaches(3, "10.231.0.2")) << "h3 still reaches h2 in VLAN 1";
    EXPECT_FALSE(lab->ping(3, "10.232.0.1"));
    EXPECT_FALSE(lab->ping(3, "10.232.0.2"));
    pclose(tagged);

    portmgr_pvid_set(0, 1);
    ASSERT_EQ(bcmx_port_untagged_vlan_set(lport(1), 1), 0);
    vlan1_all();
    ASSERT_EQ(vyx_vlanmgr_delete(10), 0);
    lab->host_ip(1, "addr del 10.232.0.1/24 dev eth0");
    lab->host_ip(3, "addr del 10.232.0.3/24 dev eth0");
    EXPECT_TRUE(lab->reaches(1, "10.231.0.2"));
}

TEST_F(VlanLab, ProtectedPortsDoNotReachEachOther) {
    ASSERT_EQ(vyx_vlanmgr_protected_port_set(lport(1), 1), 0);
    ASSERT_EQ(vyx_vlanmgr_protected_port_set(lport(2), 1), 0);
    EXPECT_FALSE(lab->ping(1, "10.231.0.2"));
    EXPECT_TRUE(lab->reaches(1, "10.231.0.3")) << "an unprotected port is reached";
    EXPECT_TRUE(lab->reaches(2, "10.231.0.3"));
    ASSERT_EQ(vyx_vlanmgr_protected_port_set(lport(2), 0), 0);
    ASSERT_EQ(vyx_vlanmgr_protected_port_set(lport(1), 0), 0);
    EXPECT_TRUE(lab->reaches(1, "10.231.0.2"));
}

TEST_F(VlanLab, APortThatDropsUntaggedFramesIsCutOffItsUntaggedHost) {
    ASSERT_EQ(vyx_vlanmgr_drop_non1q_set(lport(2), 1), 0);
    EXPECT_FALSE(lab->ping(2, "10.231.0.3")) << "h2's untagged frames are dropped";
    EXPECT_TRUE(lab->reaches(1, "10.231.0.3")) << "the other ports go on";
    ASSERT_EQ(vyx_vlanmgr_drop_non1q_set(lport(2), 0), 0);
    EXPECT_TRUE(lab->reaches(2, "10.231.0.3"));
}

// The chip's egress mask of a user port.
uint32_t egress_mask(int uport) {
    int unit = 0, port = 0;
    bcmx_lport_to_unit_port(uport_lport(uport), &unit, &port);
    soc_pbmp_t b = 0;
    DRV_SERVICES(unit)->port_vlan_get(unit, uint32_t(port), &b);
    return uint32_t(b);
}

TEST_F(VlanLab, PortBasedGroupsSeparatePortsAndRenumberOnDelete) {
    vyx_vlanmgr_mode_set(VLANMGR_MODE_PORT, 0);
    Ports g1{1, 2}, g2{1}, g3{2, 3};
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_set(1, "Default", &g1.b), 0);
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_set(2, "solo", &g2.b), 0);
    Ports none{};
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_set(3, "late", &none.b), 0);
    // Port 3 is in no group: it may send to the CPU port alone.
    bcmx_lport_t cpu = -1;
    ASSERT_EQ(bcmx_unit_cpu_lport_get(0, &cpu), 0);
    EXPECT_EQ(egress_mask(3), 1u << cpu);
    EXPECT_TRUE(lab->reaches(1, "10.231.0.2"));
    EXPECT_FALSE(lab->ping(3, "10.231.0.1"));
    EXPECT_FALSE(lab->ping(3, "10.231.0.2"));
    // Group 2 goes; group 3 becomes group 2 and takes ports 2 and 3.
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_delete(2), 0);
    char name[VLANMGR_NAME_MAX + 1] = {};
    ASSERT_EQ(vyx_vlanmgr_name_get_by_index(1, name), 0);
    EXPECT_STREQ(name, "late");
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_set(2, "late", &g3.b), 0);
    EXPECT_TRUE(lab->reaches(3, "10.231.0.2"));
    EXPECT_FALSE(lab->ping(3, "10.231.0.1"));
    EXPECT_TRUE(lab->reaches(1, "10.231.0.2"));
    vyx_vlanmgr_mode_set(VLANMGR_MODE_1Q, 0);
    EXPECT_TRUE(lab->reaches(3, "10.231.0.1"));
}

}  // namespace

// IGMP snooping in the firmware booted in this process, with real hosts in
// network namespaces on its front ports: Linux hosts forced to IGMPv2 that
// join groups with socat, a router side that queries with python3-scapy, a
// multicast sender, and tcpdump -vv on the hosts (it checks the checksums).
// Needs root, network namespaces, socat, tcpdump and python3-scapy.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "core/sal_dpc.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "platform/clock.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "sim/ports/front_ports.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"
#include "tests/system/mcast_entry.h"
#include "tests/system/netns_host.h"

namespace {

using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

constexpr const char* PY = "/usr/bin/python3";
// Firmware seconds per host second: the leave countdown and the querier's
// first 15 s pass quickly.
constexpr double TIME_SCALE = 10.0;

// A General Query from the router side, as a multicast router sends it.
const char* kQuery =
    "from scapy.all import Ether, IP, sendp\n"
    "from scapy.contrib.igmp import IGMP\n"
    "sendp(Ether(dst='01:00:5e:00:00:01')/IP(src='10.39.0.1', dst='224.0.0.1', ttl=1)/"
    "IGMP(type=0x11, mrcode=100, gaddr='0.0.0.0'), iface='eth0', verbose=False)\n";

struct Host {
    std::string ns;
    int port;
    std::string addr;
};

class IgmpLab : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
        ip_ = nstest::find_ip();
        if (ip_.empty()) GTEST_SKIP() << "iproute2 (ip) is not installed";
        for (const char* tool : {"socat", "tcpdump"})
            if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is not installed";
        if (sh(std::string(PY) + " -c 'import scapy.contrib.igmp'") != 0) GTEST_SKIP() << "python3-scapy is not installed";
        if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "cannot create a network namespace";
        tag_ = "swi" + std::to_string(getpid() % 100000);
        dir_ = "/tmp/" + tag_;
        sh("rm -rf " + dir_ + " && mkdir -p " + dir_);
        board_ = std::make_unique<testsupport::TestBoard>(testsupport::TestBoardOptions{false, ""});
    }
    void TearDown() override {
        sh("for p in $(cat " + dir_ + "/pids 2>/dev/null); do kill $p; done");
        for (const Host& h : hosts_) sh(ip_ + " netns del " + h.ns);
        sh("rm -rf " + dir_);
        if (booted_) {
            testsupport::end_booted_process(HasFailure());
        }
    }

    // A host on front port `port` with 10.39.0.<port>, speaking IGMPv2.
    Host add_host(int port) {
        Host h{tag_ + "h" + std::to_string(port), port, "10.39.0." + std::to_string(port)};
        const std::string sw = "p" + std::to_string(port) + tag_;
        EXPECT_EQ(sh(ip_ + " netns add " + h.ns), 0);
        hosts_.push_back(h);
        EXPECT_EQ(sh(ip_ + " link add " + sw + " type veth peer name eth0 netns " + h.ns), 0);
        // The switch's cable end stays quiet too: its own IPv6 chatter (MLD
        // reports) goes straight to the host's end and reads as reports there.
        EXPECT_EQ(sh("sysctl -q -w net.ipv6.conf." + sw + ".disable_ipv6=1"), 0);
        EXPECT_EQ(sh(ip_ + " link set " + sw + " up"), 0);
        for (const std::string& c : std::vector<std::string>{"sysctl -w net.ipv6.conf.all.disable_ipv6=1",
                                     "sysctl -w net.ipv4.conf.all.force_igmp_version=2",
                                     "sysctl -w net.ipv4.conf.default.force_igmp_version=2",
                                     ip_ + " link set lo up",
                                     ip_ + " link set eth0 address 02:00:00:39:00:" + two_digits(port),
                                     "sysctl -w net.ipv4.conf.eth0.force_igmp_version=2",
                                     ip_ + " addr add " + h.addr + "/24 dev eth0",
                                     ip_ + " link set eth0 up",
                                     ip_ + " route add 224.0.0.0/4 dev eth0"})
            EXPECT_EQ(sh(in(h, c)), 0) << c;
        std::string err;
        EXPECT_TRUE(board_->board().front_ports().attach(port, sw, &err)) << err;
        return h;
    }
    // The switch's MAC for its own frames, as tcpdump prints it.
    static std::string own_mac() {
        const char* v = nvram_get("et1macaddr");
        std::string m = v ? v : "";
        for (char& c : m) c = c == '-' ? ':' : char(std::tolower(static_cast<unsigned char>(c)));
        return m;
    }
    static std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
    std::string in(const Host& h, const std::string& cmd) const { return ip_ + " netns exec " + h.ns + " " + cmd; }
    // Starts cmd in the host, in the background, until the test ends.
    void spawn(const Host& h, const std::string& cmd, const std::string& out = "/dev/null") {
        ASSERT_EQ(sh(in(h, "sh -c '" + cmd + " > " + out + " 2>&1 & echo $! >> " + dir_ + "/pids'")), 0);
    }
    // tcpdump -vv of IGMP on the host, one line per frame, into a file.
    std::string capture(const Host& h, const std::string& filter = "igmp") {
        const std::string f = dir_ + "/" + h.ns + ".txt";
        spawn(h, "tcpdump -i eth0 -n -e -vv -l " + filter, f);
        EXPECT_TRUE(eventually([&] { return text(f).find("listening on") != std::string::npos; }, 10000));
        return f;
    }
    static std::string text(const std::string& file) {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static int count(const std::string& s, const std::string& what) {
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }
    void join(const Host& h, const std::string& group, const std::string& out = "/dev/null") {
        spawn(h, "socat -u UDP4-RECV:5000,ip-add-membership=" + group + ":" + h.addr + " -", out);
    }
    void boot() {
        std::string err;
        ASSERT_TRUE(board_->board().front_ports().start(&err)) << err;
        booted_ = true;
        fwtest::firmware_boot();
        plat_clock_set_scale(TIME_SCALE);
    }
    // The ports of the chip entry of a group MAC in VLAN 1; empty when none.
    static std::vector<int> entry_ports(const uint8_t mac[6]) { return nstest::mcast_entry_ports(mac, 1); }

    std::string ip_, tag_, dir_;
    std::vector<Host> hosts_;
    std::unique_ptr<testsupport::TestBoard> board_;
    bool booted_ = false;
};

const uint8_t MAC_G1[6] = {0x01, 0x00, 0x5E, 0x01, 0x01, 0x01};

TEST_F(IgmpLab, MembersAndTheRouterGetTheGroupTrafficAndReportsReachOnlyTheRouter) {
    const Host router = add_host(1), a = add_host(2), other = add_host(3), b = add_host(4), sender = add_host(5);
    ASSERT_NO_FATAL_FAILURE(boot());
    igmpsnoop_enable_set(1);
    const std::string at_router = capture(router, "igmp or udp"), at_other = capture(other, "");
    // The router's query makes port 1 a router port.
    ASSERT_EQ(sh(in(router, std::string(PY) + " -c \"" + kQuery + "\"")), 0);
    ASSERT_TRUE(eventually([] {
        held_upbmp r(board_info.uport_count);
        igmpsnoop_router_ports_get(1, &r.b);
        return upbmp_test(&r.b, 1) == 1;
    }));
    const std::string got = dir_ + "/received.txt";
    join(a, "224.1.1.1", got);
    join(b, "225.1.1.1");
    ASSERT_TRUE(eventually([] { return igmpsnoop_group_count() == 2; }, 10000));
    EXPECT_EQ(entry_ports(MAC_G1), (std::vector<int>{1, 2, 4}));
    // Both joins' reports reach the router; the host beside them hears none.
    ASSERT_TRUE(eventually([&] {
        const std::string t = text(at_router);
        return t.find("igmp v2 report 224.1.1.1") != std::string::npos && t.find("igmp v2 report 225.1.1.1") != std::string::npos;
    }, 10000)) << text(at_router);

    // The sender's datagrams reach member 2 (and the router); port 3 has none.
    const std::string send = in(sender, "sh -c 'echo hello | socat -u - UDP4-DATAGRAM:224.1.1.1:5000,ip-multicast-if=" + sender.addr + "'");
    // A datagram at a time until one arrives (each waits half a second).
    ASSERT_TRUE(eventually([&] {
        sh(send);
        return eventually([&] { return text(got).find("hello") != std::string::npos; }, 500);
    }, 20));
    EXPECT_TRUE(eventually([&] { return text(at_router).find("224.1.1.1.5000") != std::string::npos; }, 10000))
        << text(at_router);
    const std::string beside = text(at_other);
    EXPECT_EQ(count(beside, "report"), 0) << beside;
    EXPECT_EQ(count(beside, "224.1.1.1.5000"), 0) << beside;
}

TEST_F(IgmpLab, QuerierSendsAGeneralQueryWithRightChecksumsAndALeaveGoesToTheRouter) {
    const Host router = add_host(1), a = add_host(2);
    ASSERT_NO_FATAL_FAILURE(boot());
    ASSERT_EQ(igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERIER, 1), 0);
    held_upbmp routers(board_info.uport_count);
    upbmp_add(&routers.b, 1);
    igmpsnoop_router_ports_set(routers.b.bits);
    const std::string at_host = capture(a), at_router = capture(router);
    igmpsnoop_enable_set(1);
    // The switch's own General Query: 60 octets, no Router Alert, good sums,
    // from the switch's "et1macaddr" and the management interface's address
    // (the factory static one; tcpdump -e -vv prints the MACs on the frame's
    // first line and the addresses on its second).
    const std::string mac = own_mac();
    ASSERT_EQ(mac.size(), 17u) << mac;
    const std::string query_mac = mac + " > 01:00:5e:00:00:01", query_ip = "192.168.1.254 > 224.0.0.1: igmp query v2";
    ASSERT_TRUE(eventually([&] {
        const std::string t = text(at_host);
        return count(t, "igmp query") >= 1 && count(t, query_ip) == count(t, "igmp query") &&
               count(t, query_mac) == count(t, "igmp query");
    }, 20000)) << text(at_host);
    {
        const std::string t = text(at_host);
        EXPECT_NE(t.find("length 60: "), std::string::npos) << t;
        // tcpdump names the response time only when it is not 10 s.
        EXPECT_EQ(t.find("max resp time"), std::string::npos) << t;
        EXPECT_EQ(t.find("bad cksum"), std::string::npos) << t;
        EXPECT_EQ(t.find("wrong cksum"), std::string::npos) << t;
        EXPECT_EQ(t.find("options (RA)"), std::string::npos) << t;
    }
    // The host answers; then it leaves (socat ends) and, 2 s on, the port
    // goes from the chip entry and the router hears the switch's Leave.
    join(a, "224.1.1.1");
    ASSERT_TRUE(eventually([] { return igmpsnoop_group_count() == 1; }, 10000));
    ASSERT_TRUE(eventually([] { return entry_ports(MAC_G1) == std::vector<int>{1, 2}; }));
    sh("for p in $(cat " + dir_ + "/pids); do ps -o args= -p $p | grep -q ^socat && kill $p; done");
    ASSERT_TRUE(eventually([] { return igmpsnoop_group_count() == 0; }, 10000));
    EXPECT_TRUE(entry_ports(MAC_G1).empty());
    // The host's own Leave goes to 224.0.0.2; the switch's to the group,
    // from the same own addresses as its query.
    EXPECT_TRUE(eventually([&] {
        const std::string t = text(at_router);
        return count(t, "192.168.1.254 > 224.1.1.1: igmp leave 224.1.1.1") == 1 &&
               count(t, mac + " > 01:00:5e:01:01:01") == 1;
    })) << text(at_router);
    EXPECT_EQ(text(at_router).find("bad cksum"), std::string::npos);
}

}  // namespace

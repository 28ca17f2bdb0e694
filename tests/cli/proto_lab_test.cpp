// The IGMP snooping and spanning-tree show forms of a booted switchfw with
// real peers on its front ports: Linux hosts in network namespaces that join
// groups with socat, and a Linux bridge running spanning tree. Needs root,
// network namespaces, socat and iproute2's bridge support.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/system/netns_host.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using nstest::sh;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";
constexpr const char* kShortPager = "--- Press <space> to continue, <q> to quit ---\n";

class ProtoLab : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
        ip_ = nstest::find_ip();
        if (ip_.empty()) GTEST_SKIP() << "iproute2 (ip) is not installed";
        // The cables' switch ends live in a namespace of this test's own.
        if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "cannot create a network namespace";
        sh(ip_ + " link set lo up");
        tag_ = "pl" + std::to_string(getpid() % 100000);
        state_ = dir_.path() + "/state";
    }
    void TearDown() override {
        board_.reset();
        for (const std::string& p : pids_) sh("kill " + p);
        for (const std::string& h : hosts_) sh(ip_ + " netns del " + h);
    }
    std::string host(int port) const { return tag_ + "h" + std::to_string(port); }
    std::string in(int port, const std::string& cmd) const { return ip_ + " netns exec " + host(port) + " " + cmd; }

    // A host on front port `port` with 10.47.0.<port>, speaking IGMPv2.
    void add_host(int port) {
        const std::string sw = "p" + std::to_string(port) + tag_;
        ASSERT_EQ(sh(ip_ + " netns add " + host(port)), 0);
        hosts_.push_back(host(port));
        ASSERT_EQ(sh(ip_ + " link add " + sw + " type veth peer name eth0 netns " + host(port)), 0);
        // Neither end's own IPv6 chatter (MLD) reaches the other side.
        sh("sysctl -q -w net.ipv6.conf." + sw + ".disable_ipv6=1");
        ASSERT_EQ(sh(ip_ + " link set " + sw + " up"), 0);
        for (const std::string& c : std::vector<std::string>{
                 "sysctl -w net.ipv6.conf.all.disable_ipv6=1", "sysctl -w net.ipv4.conf.all.force_igmp_version=2",
                 "sysctl -w net.ipv4.conf.default.force_igmp_version=2", ip_ + " link set lo up",
                 ip_ + " link set eth0 address 02:00:00:47:00:" + std::string(port < 10 ? "0" : "") + std::to_string(port),
                 "sysctl -w net.ipv4.conf.eth0.force_igmp_version=2",
                 ip_ + " addr add 10.47.0." + std::to_string(port) + "/24 dev eth0", ip_ + " link set eth0 up",
                 ip_ + " route add 224.0.0.0/4 dev eth0"})
            ASSERT_EQ(sh(in(port, c)), 0) << c;
        ports_.push_back("--port");
        ports_.push_back(std::to_string(port) + "=" + sw);
    }
    // Starts cmd in the host until the test ends.
    void spawn(int port, const std::string& cmd) {
        const std::string pid = dir_.path() + "/pid" + std::to_string(pids_.size());
        ASSERT_EQ(sh(in(port, "sh -c '" + cmd + " >/dev/null 2>&1 & echo $! > " + pid + "'")), 0);
        pids_.push_back("$(cat " + pid + ")");
    }
    void boot() {
        board_ = std::make_unique<Child>(board_args(state_, ports_), true);
        ASSERT_TRUE(testsupport::console_enable(*board_)) << board_->output();
    }
    // A show form with the short pager: a blank at every prompt.
    std::string show_paged(const std::string& cmd) {
        Child& c = *board_;
        size_t from = c.output().size();
        c.send_line(cmd);
        while (c.expect_any({kShortPager, kGlobal}, 60000) == 0) c.send(" ");
        std::string out = c.output().substr(from);
        out = out.substr(out.find("\n") + 1);
        return out.substr(0, out.rfind(kGlobal));
    }

    testsupport::TempDir dir_;
    std::string ip_, tag_, state_;
    std::vector<std::string> hosts_, pids_, ports_;
    std::unique_ptr<Child> board_;
};

TEST_F(ProtoLab, HostsJoiningGroupsAppearInTheGroupTable) {
    if (sh("command -v socat") != 0) GTEST_SKIP() << "socat is not installed";
    ASSERT_NO_FATAL_FAILURE(add_host(2));
    ASSERT_NO_FATAL_FAILURE(add_host(4));
    ASSERT_NO_FATAL_FAILURE(boot());
    Child& c = *board_;
    command(c, "configuration", kConfig);
    ASSERT_EQ(command(c, "set igmp enable", kConfig), "");
    command(c, "exit", kGlobal);
    // One join at a time, so the table's order is the joins' order.
    const std::string first = "1\t    224.1.1.1\t  1\t2\n";
    ASSERT_NO_FATAL_FAILURE(spawn(2, "socat -u UDP4-RECV:5000,ip-add-membership=224.1.1.1:10.47.0.2 -"));
    ASSERT_TRUE(testsupport::eventually(
        [&] { return command(c, "show igmpsnooping groups", kGlobal).find(first) != std::string::npos; }, 60000))
        << c.output();
    ASSERT_NO_FATAL_FAILURE(spawn(4, "socat -u UDP4-RECV:5000,ip-add-membership=225.2.2.2:10.47.0.4 -"));
    std::string shown;
    ASSERT_TRUE(testsupport::eventually(
        [&] { return (shown = command(c, "show igmpsnooping groups", kGlobal)).find("225.2.2.2") != std::string::npos; },
        60000))
        << c.output();
    expect_golden("show_igmp_groups_two_hosts.txt", shown);
}

TEST_F(ProtoLab, SpanningTreeFormsBesideALinuxBridge) {
    if (sh(ip_ + " link add name brtest0 type bridge && " + ip_ + " link del brtest0") != 0)
        GTEST_SKIP() << "no Linux bridge support";
    ASSERT_NO_FATAL_FAILURE(add_host(3));
    // The bridge in host 3 is the root: a lower priority and a fixed address.
    for (const std::string& cmd : std::vector<std::string>{
             ip_ + " link add name br0 address 02:00:00:47:0b:01 type bridge stp_state 1 priority 4096 "
                   "forward_delay 400 hello_time 200",
             ip_ + " link set eth0 master br0", ip_ + " link set br0 up"})
        ASSERT_EQ(sh(in(3, cmd)), 0) << cmd;
    ASSERT_NO_FATAL_FAILURE([&] {
        Child s({PROTO_SEED_PATH, state_, "rstp"});
        ASSERT_EQ(s.wait_exit(120000), 0) << s.output();
    }());
    ASSERT_NO_FATAL_FAILURE(boot());
    Child& c = *board_;
    // Port 3 learns the bridge is the root and ends forwarding.
    std::string row;
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            row = command(c, "show spanning-tree interface port 3", kGlobal);
            return row.find("Forwarding") != std::string::npos && row.find("Root") != std::string::npos;
        },
        120000))
        << row;
    expect_golden("show_stp_interface_port_3.txt", row);
    expect_golden("show_stp_status_rstp.txt", command(c, "show spanning-tree status", kGlobal));
    expect_golden("show_stp_interface_all.txt", show_paged("show spanning-tree interface all"));
    EXPECT_EQ(command(c, "show spanning-tree interface port 27", kGlobal),
              " Warning: Invalid input, please input 1-24,g1-g2!\n");
    EXPECT_EQ(command(c, "show spanning-tree mst summary", kGlobal), "  Warning: the MSTP not Enable !\n");
}

}  // namespace

// A booted switchfw with hosts in network namespaces of their own on its
// front ports, for the command-line tests against real peers. Needs root,
// network namespaces and iproute2.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/system/netns_host.h"
#include "tests/system/ovs_bond.h"

namespace clitest {

constexpr const char* kLabGlobal = "Switch# ";
constexpr const char* kLabConfig = "Switch(Config)# ";
constexpr int kLabWaitMs = 90000;

// Hosts in namespaces of their own whose eth<i> is wired to front port
// ports[i] of a switchfw started by the test.
class CliLab : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = nstest::enter_lab_namespace(&ip_, nullptr); !why.empty()) GTEST_SKIP() << why;
        tag_ = "cl" + std::to_string(getpid() % 100000);
    }
    void TearDown() override {
        for (const std::string& pgid : groups_) nstest::sh("/bin/kill -s KILL -- -" + pgid);
        bond_.reset();
        if (board_) board_->kill_now();
        for (const std::string& ns : hosts_) nstest::sh(ip_ + " netns del " + ns);
    }
    // A host "<tag><name>"; its eth<i> has MAC `mac` + i.
    std::string add_host(const std::string& name, std::vector<int> ports, const std::string& mac) {
        const std::string ns = tag_ + name;
        EXPECT_EQ(nstest::sh(ip_ + " netns add " + ns), 0);
        hosts_.push_back(ns);
        nstest::sh(in(ns, "sysctl -w net.ipv6.conf.all.disable_ipv6=1"));
        nstest::sh(in(ns, ip_ + " link set lo up"));
        for (size_t i = 0; i < ports.size(); ++i) {
            const std::string sw = "p" + std::to_string(ports[i]) + tag_, eth = "eth" + std::to_string(i);
            EXPECT_EQ(nstest::sh(ip_ + " link add " + sw + " type veth peer name " + eth + " netns " + ns), 0);
            nstest::sh("sysctl -q -w net.ipv6.conf." + sw + ".disable_ipv6=1");
            EXPECT_EQ(nstest::sh(ip_ + " link set " + sw + " up"), 0);
            EXPECT_EQ(nstest::sh(in(ns, ip_ + " link set " + eth + " address " + mac + std::to_string(i))), 0);
            EXPECT_EQ(nstest::sh(in(ns, ip_ + " link set " + eth + " up")), 0);
            wiring_.push_back("--port");
            wiring_.push_back(std::to_string(ports[i]) + "=" + sw);
        }
        return ns;
    }
    void boot(std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), wiring_.begin(), wiring_.end());
        const std::vector<std::string> args = clitest::board_args(state_.path() + "/state", extra);
        offset_ = std::stoi(args[5]);  // board_args puts "--port-offset" N at 4 and 5
        board_ = std::make_unique<testsupport::Child>(args, true);
        ASSERT_TRUE(testsupport::console_enable(*board_)) << board_->output();
    }
    std::string in(const std::string& ns, const std::string& cmd) const {
        return ip_ + " netns exec " + ns + " " + cmd;
    }
    // lldpd's neighbour details in host `ns` (its lldpcli command `cli`) once
    // they hold `wanted`, or as they last were when they never do.
    std::string lldpd_details_with(const std::string& ns, const std::string& cli, const std::string& wanted) const {
        std::string seen;
        testsupport::within(
            [&] { return (seen = nstest::sh_out(in(ns, cli + "show neighbors details"))).find(wanted) != std::string::npos; },
            clitest::kLabWaitMs);
        return seen;
    }
    // A daemon in a process group of its own, ended by TearDown: `cmd` (no
    // single quotes) runs in host `ns`, or beside the switch when empty.
    void start_group(const std::string& ns, const std::string& cmd) {
        const std::string shell = "sh -c 'setsid " + cmd + " & echo $!'";
        const std::string pid = nstest::sh_out(ns.empty() ? shell : in(ns, shell));
        groups_.push_back(pid.substr(0, pid.find('\n')));
    }
    // lldpd on the host's eth0.
    std::string start_lldpd(const std::string& ns, const std::string& options) {
        const std::string sock = "/tmp/" + ns + "lldpd.sock";
        start_group(ns, "lldpd -d -u " + sock + " -I eth0 " + options + " > /tmp/" + ns + "lldpd.log 2>&1");
        EXPECT_TRUE(testsupport::eventually(
            [&] { return nstest::sh(in(ns, "lldpcli -u " + sock + " show chassis")) == 0; }, kLabWaitMs));
        return "lldpcli -u " + sock + " ";
    }

    std::string ip_, tag_;
    std::vector<std::string> hosts_, wiring_, groups_;
    testsupport::TempDir state_;
    std::unique_ptr<testsupport::Child> board_;
    int offset_ = 0;  // the booted board's listen-port offset
    std::unique_ptr<nstest::OvsBond> bond_;
};

}  // namespace clitest

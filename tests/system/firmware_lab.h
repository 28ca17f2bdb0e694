// Hosts in network namespaces wired by veth pairs to the front ports of the
// firmware booted in this process, and Open vSwitch bonds on them. Needs
// root, network namespaces, iproute2 and ping; a bond needs Open vSwitch.
#pragma once
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lport/bcmx.h"
#include "managers/uport_map.h"
#include "sim/ports/front_ports.h"
#include "switchapi/bcm_error.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"
#include "tests/system/log_watch.h"
#include "tests/system/netns_host.h"
#include "tests/system/ovs_bond.h"

namespace nstest {

using testsupport::eventually;
using fwtest::LogWatch;

struct Host {
    std::string ns;
    std::vector<int> ports;  // the front port of each eth<i>
};

// Hosts wired to front ports of the firmware booted here.
class FirmwareLab : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = nstest::enter_lab_namespace(&ip_, "ping"); !why.empty()) GTEST_SKIP() << why;
        tag_ = "swm" + std::to_string(getpid() % 100000);
        hosts_.reserve(4);  // add_host hands out references
        board_ = std::make_unique<testsupport::TestBoard>(testsupport::TestBoardOptions{false, ""});
    }
    void TearDown() override {
        bond_.reset();
        for (const Host& h : hosts_) sh(ip_ + " netns del " + h.ns);
        // The firmware's threads run for ever and use the board and the
        // process's globals: a booted process ends here, with the verdict.
        if (booted_) testsupport::end_booted_process(HasFailure());
    }

    // A host "<tag><name>" whose eth<i> is wired to front port ports[i],
    // with `addr` on eth0 unless empty.
    const Host& add_host(const std::string& name, std::vector<int> ports, const std::string& mac, const std::string& addr) {
        Host h{tag_ + name, ports};
        EXPECT_EQ(sh(ip_ + " netns add " + h.ns), 0);
        hosts_.push_back(h);
        sh(in(h, "sysctl -w net.ipv6.conf.all.disable_ipv6=1"));
        sh(in(h, ip_ + " link set lo up"));
        for (size_t i = 0; i < ports.size(); ++i) {
            std::string sw = cable(ports[i]), eth = "eth" + std::to_string(i);
            EXPECT_EQ(sh(ip_ + " link add " + sw + " type veth peer name " + eth + " netns " + h.ns), 0);
            // No IPv6 on the switch's end: its kernel's MLD would reach the host.
            sh("sysctl -q -w net.ipv6.conf." + sw + ".disable_ipv6=1");
            EXPECT_EQ(sh(ip_ + " link set " + sw + " up"), 0);
            EXPECT_EQ(sh(in(h, ip_ + " link set " + eth + " address " + mac + std::to_string(i))), 0);
            EXPECT_EQ(sh(in(h, ip_ + " link set " + eth + " up")), 0);
            std::string err;
            EXPECT_TRUE(board_->board().front_ports().attach(ports[i], sw, &err)) << err;
        }
        if (!addr.empty()) {
            EXPECT_EQ(sh(in(h, ip_ + " addr add " + addr + "/24 dev eth0")), 0);
        }
        return hosts_.back();
    }

    // The firmware's start-up as "Main App" runs it, up to the main loop.
    // `after_ports` runs once the front ports' sockets are open, before the
    // firmware starts (lab mode enters its namespace there).
    void boot(const std::function<void()>& after_ports = {}) {
        std::string err;
        ASSERT_TRUE(board_->board().front_ports().start(&err)) << err;
        if (after_ports) {
            after_ports();
            if (HasFatalFailure()) return;
        }
        booted_ = true;
        log_.start();
        fwtest::firmware_boot();
    }

    std::string in(const Host& h, const std::string& cmd) const { return ip_ + " netns exec " + h.ns + " " + cmd; }
    bool ping(const Host& from, const std::string& to, int count = 3) {
        return sh(in(from, "ping -c " + std::to_string(count) + " -i 0.2 -W 2 " + to)) == 0;
    }
    std::string ovs_dir() const { return "/tmp/" + tag_ + "ovs"; }
    std::string ovs_ctl() const { return "ovs-appctl -t " + ovs_dir() + "/vswitchd.ctl "; }

    // Open vSwitch in the host's namespace, with its own run directory,
    // bonds the host's members (eth0 and eth1 unless given) in bridge br0
    // (tests/system/ovs_bond.h); `options` are the bond's.
    void start_ovs_bond(const Host& h, const std::string& options, const std::string& members = "eth0 eth1") {
        bond_ = std::make_unique<OvsBond>(ip_, h.ns, ovs_dir());
        const std::string why = bond_->start(options, members);
        ASSERT_TRUE(why.empty()) << why;
    }
    // The bond as an LACP partner (active, fast), with more bond options.
    void start_lacp_bond(const Host& h, const std::string& options = "") {
        bond_ = std::make_unique<OvsBond>(ip_, h.ns, ovs_dir());
        const std::string why = bond_->start_lacp(int(h.ports.size()), options);
        ASSERT_TRUE(why.empty()) << why;
    }
    // Stops the bond's switch daemon (the database stays).
    void stop_ovs_switch() { bond_->stop_switch(); }
    // The bond's LACP view ("ovs-appctl lacp/show bond0").
    std::string ovs_lacp_show() const { return bond_->lacp_show(); }
    // The switch-side end of the veth wired to a front port.
    std::string cable(int port) const { return "p" + std::to_string(port) + tag_; }
    // The chip port of a user port.
    static int chip_port(int uport) {
        int unit = 0;
        bcm_port_t port = 0;
        bcmx_lport_t lp = BCMX_LPORT_INVALID;
        if (uport_to_ulpm(uport, &lp) != 0 || bcmx_lport_to_unit_port(lp, &unit, &port) != 0) return -1;
        return port;
    }

    // The logical port an address was learnt on in VLAN 1 (-3 for a trunk
    // entry), or -1 when the table does not hold it.
    static int learnt_on(const uint8_t mac[6]) {
        bcmx_l2_addr_t rec{};
        if (bcmx_l2_addr_get(mac, 1, &rec, nullptr) != BCM_E_NONE) return -1;
        return (rec.flags & BCM_L2_TRUNK_MEMBER) ? -3 : rec.lport;
    }

    std::string ip_, tag_;
    std::vector<Host> hosts_;
    std::unique_ptr<testsupport::TestBoard> board_;
    // Firmware threads outlive the test: the watch lives as long as they do.
    static inline LogWatch log_;
    std::unique_ptr<OvsBond> bond_;
    bool booted_ = false;
};

}  // namespace nstest

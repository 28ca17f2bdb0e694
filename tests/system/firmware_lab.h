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
        if (bond_up_) {
            for (const char* pid : {"/vswitchd.pid", "/ovsdb.pid"}) sh("kill $(cat " + ovs_dir() + pid + ")");
        }
        for (const Host& h : hosts_) sh(ip_ + " netns del " + h.ns);
        // The firmware's threads run for ever and use the board and the
        // process's globals: a booted process ends here, with the verdict.
        if (booted_) fwtest::end_booted_process(HasFailure());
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
    // (user-space datapath, MAC 02:00:00:00:32:99); `options` are the
    // bond's.
    void start_ovs_bond(const Host& h, const std::string& options, const std::string& members = "eth0 eth1") {
        const std::string d = ovs_dir();
        const std::string vsctl = "ovs-vsctl --db=unix:" + d + "/db.sock ";
        ASSERT_EQ(sh("rm -rf " + d + " && mkdir -p " + d), 0);
        ASSERT_EQ(sh("ovsdb-tool create " + d + "/conf.db /usr/share/openvswitch/vswitch.ovsschema"), 0);
        ASSERT_EQ(sh(in(h, "ovsdb-server " + d + "/conf.db --remote=punix:" + d + "/db.sock --pidfile=" + d +
                               "/ovsdb.pid --unixctl=" + d + "/ovsdb.ctl --detach --log-file=" + d + "/ovsdb.log")),
                  0);
        bond_up_ = true;
        ASSERT_EQ(sh(in(h, "env OVS_RUNDIR=" + d + " ovs-vswitchd unix:" + d + "/db.sock --pidfile=" + d +
                               "/vswitchd.pid --unixctl=" + d + "/vswitchd.ctl --detach --log-file=" + d +
                               "/vswitchd.log")),
                  0);
        ASSERT_EQ(sh(vsctl + "--no-wait init"), 0);
        ASSERT_EQ(sh(vsctl + "add-br br0 -- set bridge br0 datapath_type=netdev other-config:hwaddr=02:00:00:00:32:99 "
                             "-- add-bond br0 bond0 " + members + " " + options),
                  0);
        ASSERT_TRUE(eventually([&] { return sh(in(h, ip_ + " link show br0")) == 0; }, 10000));
    }
    // The bond as an LACP partner (active, fast), with more bond options.
    // Its LACP sends only on members it may enable: with no partner yet
    // that takes the active-backup fallback, and a carrier change after
    // the members joined for the bond to notice them.
    void start_lacp_bond(const Host& h, const std::string& options = "") {
        std::string members;
        for (size_t i = 0; i < h.ports.size(); ++i) members += (i ? " eth" : "eth") + std::to_string(i);
        ASSERT_NO_FATAL_FAILURE(start_ovs_bond(
            h, "lacp=active other_config:lacp-time=fast other_config:bond-detect-mode=miimon "
               "other_config:lacp-fallback-ab=true " + options, members));
        for (size_t i = 0; i < h.ports.size(); ++i) {
            const std::string eth = "eth" + std::to_string(i);
            sh(in(h, ip_ + " link set " + eth + " down"));
            sh(in(h, ip_ + " link set " + eth + " up"));
        }
    }
    // Stops the bond's switch daemon (the database stays).
    void stop_ovs_switch() { sh("kill $(cat " + ovs_dir() + "/vswitchd.pid)"); }
    // The bond's LACP view ("ovs-appctl lacp/show bond0").
    std::string ovs_lacp_show() const { return sh_out(ovs_ctl() + "lacp/show bond0"); }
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
    bool bond_up_ = false;
    bool booted_ = false;
};

}  // namespace nstest

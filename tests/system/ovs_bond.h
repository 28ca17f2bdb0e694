// An Open vSwitch bond in a network namespace: ovsdb-server and
// ovs-vswitchd with a run directory of their own, bridge br0 (user-space
// datapath, MAC 02:00:00:00:32:99) bonding the namespace's members. Used
// as an LACP partner of the switch's front ports. Needs Open vSwitch.
#pragma once
#include <string>

#include "tests/support/test_board.h"
#include "tests/system/netns_host.h"

namespace nstest {

class OvsBond {
public:
    // `ip` is iproute2's path, `ns` the namespace, `dir` the run directory.
    OvsBond(std::string ip, std::string ns, std::string dir)
        : ip_(std::move(ip)), ns_(std::move(ns)), dir_(std::move(dir)) {}
    ~OvsBond() { stop(); }
    OvsBond(const OvsBond&) = delete;
    OvsBond& operator=(const OvsBond&) = delete;

    // Bonds `members` with the bond's `options`; empty on success, else the
    // step that failed.
    std::string start(const std::string& options, const std::string& members) {
        const std::string vsctl = "ovs-vsctl --db=unix:" + dir_ + "/db.sock ";
        if (sh("rm -rf " + dir_ + " && mkdir -p " + dir_) != 0) return "run directory";
        if (sh("ovsdb-tool create " + dir_ + "/conf.db /usr/share/openvswitch/vswitch.ovsschema") != 0) return "ovsdb-tool";
        if (sh(in("ovsdb-server " + dir_ + "/conf.db --remote=punix:" + dir_ + "/db.sock --pidfile=" + dir_ +
                  "/ovsdb.pid --unixctl=" + dir_ + "/ovsdb.ctl --detach --log-file=" + dir_ + "/ovsdb.log")) != 0)
            return "ovsdb-server";
        up_ = true;
        if (sh(in("env OVS_RUNDIR=" + dir_ + " ovs-vswitchd unix:" + dir_ + "/db.sock --pidfile=" + dir_ +
                  "/vswitchd.pid --unixctl=" + dir_ + "/vswitchd.ctl --detach --log-file=" + dir_ + "/vswitchd.log")) != 0)
            return "ovs-vswitchd";
        if (sh(vsctl + "--no-wait init") != 0) return "ovs-vsctl init";
        if (sh(vsctl + "add-br br0 -- set bridge br0 datapath_type=netdev other-config:hwaddr=02:00:00:00:32:99 "
                       "-- add-bond br0 bond0 " + members + " " + options) != 0)
            return "ovs-vsctl add-bond";
        if (!testsupport::eventually([&] { return sh(in(ip_ + " link show br0")) == 0; }, 10000)) return "no br0";
        return "";
    }
    // The bond as an LACP partner (active, fast), with more bond options.
    // Its LACP sends only on members it may enable: with no partner yet
    // that takes the active-backup fallback, and a carrier change after
    // the members joined for the bond to notice them.
    std::string start_lacp(int member_count, const std::string& options = "") {
        std::string members;
        for (int i = 0; i < member_count; ++i) members += (i ? " eth" : "eth") + std::to_string(i);
        std::string why = start("lacp=active other_config:lacp-time=fast other_config:bond-detect-mode=miimon "
                                "other_config:lacp-fallback-ab=true " + options, members);
        if (!why.empty()) return why;
        for (int i = 0; i < member_count; ++i) {
            const std::string eth = "eth" + std::to_string(i);
            sh(in(ip_ + " link set " + eth + " down"));
            sh(in(ip_ + " link set " + eth + " up"));
        }
        return "";
    }
    // Stops both daemons (the switch daemon alone: stop_switch).
    void stop() {
        if (!up_) return;
        for (const char* pid : {"/vswitchd.pid", "/ovsdb.pid"}) sh("kill $(cat " + dir_ + pid + ")");
        up_ = false;
    }
    void stop_switch() { sh("kill $(cat " + dir_ + "/vswitchd.pid)"); }
    std::string ctl() const { return "ovs-appctl -t " + dir_ + "/vswitchd.ctl "; }
    // "ovs-appctl lacp/show bond0".
    std::string lacp_show() const { return sh_out(ctl() + "lacp/show bond0"); }
    const std::string& dir() const { return dir_; }

private:
    std::string in(const std::string& cmd) const { return ip_ + " netns exec " + ns_ + " " + cmd; }
    std::string ip_, ns_, dir_;
    bool up_ = false;
};

}  // namespace nstest

// The firmware booted in this process on the simulated board for the MSTP
// tests, its front ports wired by veth pairs to hosts, peers and bridges in
// network namespaces, and what those tests read of it: pcap files tcpdump
// wrote, the chip's per-tree port states and the engine's port roles.
// Needs root, network namespaces and tcpdump.
#pragma once
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/cursor.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "platform/clock.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/mstp_data.h"
#include "sim/ports/front_ports.h"
#include "tests/support/child.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"
#include "tests/system/log_watch.h"
#include "tests/system/netns_host.h"

namespace mstplab {

using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

class Lab : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = nstest::enter_lab_namespace(&ip_, "tcpdump"); !why.empty()) GTEST_SKIP() << why;
        tag_ = "msf" + std::to_string(getpid() % 100000);
        board_ = std::make_unique<testsupport::TestBoard>(testsupport::TestBoardOptions{false, ""});
    }
    void TearDown() override {
        for (const std::string& ns : namespaces_) sh(ip_ + " netns del " + ns);
        if (peer_) peer_->kill_now();
        // The firmware's threads run for ever: a booted process ends here.
        if (booted_) testsupport::end_booted_process(HasFailure());
    }

    // A network namespace "<tag><name>" that goes with the test, IPv6 off
    // in it before any interface is made there (the kernel's MLD chatter
    // would otherwise land in the captures).
    std::string make_namespace(const std::string& name) {
        const std::string ns = tag_ + name;
        EXPECT_EQ(sh(ip_ + " netns add " + ns), 0);
        namespaces_.push_back(ns);
        for (const char* conf : {"all", "default"})
            EXPECT_EQ(sh(in(ns, std::string("sysctl -w net.ipv6.conf.") + conf + ".disable_ipv6=1")), 0);
        EXPECT_EQ(sh(in(ns, ip_ + " link set lo up")), 0);
        return ns;
    }
    // Wires front port `port` to interface `eth` in namespace `ns` (made up
    // there); the switch's cable end gets IPv6 off as well.
    void wire(int port, const std::string& ns, const std::string& eth) {
        const std::string sw = cable_end(port);
        ASSERT_EQ(sh(ip_ + " link add " + sw + " type veth peer name " + eth + " netns " + ns), 0);
        ASSERT_EQ(sh("sysctl -w net.ipv6.conf." + sw + ".disable_ipv6=1"), 0);
        ASSERT_EQ(sh(ip_ + " link set " + sw + " up"), 0);
        ASSERT_EQ(sh(in(ns, ip_ + " link set " + eth + " up")), 0);
        attach(port, sw);
    }
    // The switch's end of the cable that wire() lays to front port `port`.
    std::string cable_end(int port) const { return "p" + std::to_string(port) + tag_; }
    // The host namespace ns_ whose eth<i> is wired to front port ports[i].
    void wire_host(std::vector<int> ports = {1}) {
        ns_ = make_namespace("h1");
        for (size_t i = 0; i < ports.size(); ++i) ASSERT_NO_FATAL_FAILURE(wire(ports[i], ns_, "eth" + std::to_string(i)));
    }
    // A veth pair here: this board's front port `port` on one end, the
    // other end's name returned for a peer.
    std::string wire_peer(int port) {
        const std::string mine = "a" + std::to_string(port) + tag_, peer = "b" + std::to_string(port) + tag_;
        EXPECT_EQ(sh(ip_ + " link add " + mine + " type veth peer name " + peer), 0);
        for (const std::string& end : {mine, peer}) {
            EXPECT_EQ(sh("sysctl -w net.ipv6.conf." + end + ".disable_ipv6=1"), 0);
            EXPECT_EQ(sh(ip_ + " link set " + end + " up"), 0);
        }
        attach(port, mine);
        return peer;
    }
    void attach(int port, const std::string& ifname) {
        std::string err;
        ASSERT_TRUE(board_->board().front_ports().attach(port, ifname, &err)) << err;
    }
    // Boots the firmware; `scale` is the firmware clock's speed afterwards.
    void boot(double scale = kScale) {
        std::string err;
        ASSERT_TRUE(board_->board().front_ports().start(&err)) << err;
        booted_ = true;
        log_.start();
        fwtest::firmware_boot();
        plat_clock_set_scale(scale);
    }
    // Hello times of seconds pass quicker.
    static constexpr int kScale = 4;

    std::string in(const std::string& ns, const std::string& cmd) const {
        return ip_ + " netns exec " + ns + " " + cmd;
    }
    std::string in(const std::string& cmd) const { return in(ns_, cmd); }

    // The next `count` frames to the bridge group address on the host's
    // `eth`, written to a pcap file; its path.
    std::string capture(int count, const std::string& eth = "eth0") {
        const std::string path = "/tmp/" + tag_ + eth + ".pcap";
        EXPECT_EQ(sh(in("timeout 60 tcpdump -i " + eth + " -c " + std::to_string(count) + " -w " + path +
                        " ether dst 01:80:c2:00:00:00")),
                  0);
        return path;
    }

    static void make_vlan(int vid) {
        held_upbmp m(board_info.uport_count), u(board_info.uport_count);
        upbmp_add(&m.b, 1);
        ASSERT_EQ(vyx_vlanmgr_set(vid, &m.b, &u.b), 0) << vid;
    }

    std::string ip_, tag_, ns_;
    std::vector<std::string> namespaces_;
    std::unique_ptr<testsupport::Child> peer_;
    std::unique_ptr<testsupport::TestBoard> board_;
    // Firmware threads outlive the test: the watch lives as long as they do.
    static inline fwtest::LogWatch log_;
    bool booted_ = false;
};

// The frames of a pcap file (little-endian pcap as tcpdump writes it).
inline std::vector<std::vector<uint8_t>> pcap_frames(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
    std::vector<std::vector<uint8_t>> out;
    frame_reader r(b.data(), b.size());
    r.skip(24);
    while (r.ok() && r.remaining() >= 16) {
        r.skip(8);
        const uint32_t caplen = r.get_le32();
        r.skip(4);
        std::span<const uint8_t> frame = r.take(caplen);
        if (!r.ok()) break;
        out.emplace_back(frame.begin(), frame.end());
    }
    return out;
}

// The per-tree spanning-tree state of a user port in the chip.
inline int chip_state(int instance, int uport) {
    int state = -1;
    bcmx_stg_stp_get(VG_MstpBridge.instTable[instance].stgId, uport_lport(uport), &state);
    return state;
}

// A port index's role in a tree, -1 when it cannot be read.
inline int role_of(int port, int inst) {
    MstpPortInfo info{};
    return FE_Mstp_GetPortInstParam(port, inst, &info) == 0 ? int(info.role) : -1;
}

// Whether the engine sees port index `index` up (the port itself, not its
// trunk).
inline int engine_enabled(int index) {
    MstpPortInfo info{};
    info.reqPort = uint16_t(index);
    info.reqInst = 0;
    return FE_GetPortParam(&info) == 0 ? int(info.macEnabled) : -1;
}

}  // namespace mstplab

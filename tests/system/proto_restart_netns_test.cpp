// The link-layer protocols a user switches on at the booted switchfw's
// console, seen by real peers on its front ports, and again after "save"
// and "reload" (the saved settings bring the protocol up at boot): RSTP and
// MSTP BPDUs, an Open vSwitch LACP bond, EAPOL from the 802.1X
// authenticator, and multicast kept to the port that joined the group.
// Needs root, network namespaces and iproute2; Open vSwitch for the bond.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_lab.h"

namespace {

using clitest::command;
using nstest::drain;
using nstest::next_frame;
using nstest::sh;
using testsupport::eventually;
using testsupport::within;

using Frame = std::vector<uint8_t>;
constexpr const char* kGlobal = clitest::kLabGlobal;
constexpr const char* kConfig = clitest::kLabConfig;
constexpr int kWaitMs = clitest::kLabWaitMs;

class ProtoRestart : public clitest::CliLab {
protected:
    void TearDown() override {
        for (int fd : fds_) close(fd);
        CliLab::TearDown();
    }
    // Lines typed in configure mode; each must print nothing.
    void configure(const std::vector<std::string>& lines) {
        command(*board_, "configuration", kConfig);
        for (const std::string& l : lines) EXPECT_EQ(command(*board_, l, kConfig), "") << l;
        command(*board_, "exit", kGlobal);
    }
    // "save", then "reload": the board resets (and exits, as tests run it);
    // `between` runs while it is down, then it boots again on its flash.
    template <class F>
    void save_and_reload(const std::vector<std::string>& extra, F between) {
        command(*board_, "save", kGlobal);
        board_->send_line("reload");
        ASSERT_EQ(board_->wait_exit(60000), 3) << board_->output();
        between();
        for (int fd : fds_) drain(fd);  // the old board's last frames
        ASSERT_NO_FATAL_FAILURE(boot(extra));
    }
    void save_and_reload(const std::vector<std::string>& extra = {}) {
        save_and_reload(extra, [] {});
    }
    // A packet socket on the host's eth0, closed by TearDown.
    int wire(const std::string& ns) {
        const int fd = nstest::packet_socket(ns, "eth0");
        EXPECT_GE(fd, 0);
        if (fd >= 0) fds_.push_back(fd);
        return fd;
    }
    std::vector<int> fds_;
};

// ---------------------------------------------------------------- spanning tree

// The protocol version of the next BPDU on fd (0 STP, 2 RSTP, 3 MSTP), -1
// when none comes within ms.
int next_bpdu_version(int fd, int ms) {
    const Frame f = next_frame(fd, ms, [](const Frame& f) {
        // Bridge group address, LLC 42 42 03, protocol identifier 0.
        return f.size() >= 21 && std::memcmp(f.data(), "\x01\x80\xc2\x00\x00\x00", 6) == 0 && f[14] == 0x42 &&
               f[15] == 0x42 && f[16] == 0x03 && f[17] == 0 && f[18] == 0;
    });
    return f.empty() ? -1 : f[19];
}

struct StpCase {
    const char* version;
    int bpdu_version;
};
void PrintTo(const StpCase& c, std::ostream* os) { *os << c.version; }
class SpanningTree : public ProtoRestart, public ::testing::WithParamInterface<StpCase> {};

TEST_P(SpanningTree, BpdusFromTheCommandAndFromTheSavedSetting) {
    const std::string h = add_host("h", {1}, "02:00:00:00:5a:0");
    ASSERT_NO_FATAL_FAILURE(boot());
    const int fd = wire(h);
    ASSERT_GE(fd, 0);
    configure({std::string("spanning-tree forceversion ") + GetParam().version});
    EXPECT_EQ(next_bpdu_version(fd, 30000), GetParam().bpdu_version);

    ASSERT_NO_FATAL_FAILURE(save_and_reload());
    EXPECT_EQ(next_bpdu_version(fd, kWaitMs), GetParam().bpdu_version) << "after the restart";
}

INSTANTIATE_TEST_SUITE_P(Versions, SpanningTree, ::testing::Values(StpCase{"8021w", 2}, StpCase{"8021s", 3}),
                         [](const auto& info) { return std::string("v") + info.param.version; });

// ---------------------------------------------------------------- LACP

TEST_F(ProtoRestart, LacpBondNegotiatesFromTheCommandAndFromTheSavedSetting) {
    if (sh("command -v ovs-vswitchd") != 0) GTEST_SKIP() << "Open vSwitch (openvswitch-switch) is needed for the bond";
    const std::string hb = add_host("b", {9, 10}, "02:00:00:00:5b:0");
    ASSERT_NO_FATAL_FAILURE(boot());
    bond_ = std::make_unique<nstest::OvsBond>(ip_, hb, "/tmp/" + tag_ + "ovs");
    const std::string why = bond_->start_lacp(2);
    ASSERT_TRUE(why.empty()) << why;
    // LACP is off out of the box: the bond's members stay without a
    // partner. In the LAG both members find the switch and aggregate.
    std::string shown;
    const auto negotiated = [&] {
        shown = bond_->lacp_show();
        size_t members = 0;
        const std::string state = "partner state: activity aggregation synchronized collecting distributing\n";
        for (size_t at = 0; (at = shown.find(state, at)) != std::string::npos; ++at) ++members;
        return members == 2 && shown.find("status: active negotiated") != std::string::npos;
    };
    EXPECT_TRUE(within([&] { return !negotiated() && shown.find("eth1: defaulted") != std::string::npos; }, kWaitMs))
        << "no partner before the command\n" << shown;
    configure({"link-aggregation addport lag 1 port 9-10"});
    EXPECT_TRUE(within(negotiated, kWaitMs)) << shown;

    // The bond loses its partner while the board is down, and finds it
    // again once the saved setting is back.
    ASSERT_NO_FATAL_FAILURE(save_and_reload({}, [&] { EXPECT_TRUE(within([&] { return !negotiated(); }, kWaitMs)); }));
    EXPECT_TRUE(within(negotiated, kWaitMs)) << "after the restart\n" << shown;
}

// ---------------------------------------------------------------- 802.1X

// EAP codes of EAPOL-Packet frames.
constexpr int kEapRequest = 1, kEapFailure = 4;
// The code of the next EAP packet on fd (Requests only of type Identity),
// -1 when none comes within ms.
int next_eap(int fd, int ms) {
    const Frame f = next_frame(fd, ms, [](const Frame& f) {
        // EtherType 888E, EAPOL type 0 (EAP-Packet).
        return f.size() >= 22 && f[12] == 0x88 && f[13] == 0x8E && f[15] == 0 &&
               (f[18] != kEapRequest || f[22] == 1);
    });
    return f.empty() ? -1 : f[18];
}

// Switched on at the console the port asks its peer for an identity; after
// a restart on the saved settings the port starts once, as a port switched
// on at run time does: EAP-Failure and Request/Identity, then the next
// Request/Identity after the transmit period, no second start between.
TEST_F(ProtoRestart, Dot1xPortStartsOnceFromTheSavedSettings) {
    const std::string h = add_host("s", {1}, "02:00:00:00:5d:0");
    // Firmware seconds pass ten times faster: the transmit period is 3 s.
    const std::vector<std::string> fast = {"--time-scale", "10"};
    ASSERT_NO_FATAL_FAILURE(boot(fast));
    const int fd = wire(h);
    ASSERT_GE(fd, 0);
    configure({"dot1x enable", "dot1x port-control enable port 1"});
    EXPECT_EQ(next_eap(fd, 30000), kEapFailure);
    EXPECT_EQ(next_eap(fd, 30000), kEapRequest);

    ASSERT_NO_FATAL_FAILURE(save_and_reload(fast));
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) seen.push_back(next_eap(fd, kWaitMs));
    EXPECT_EQ(seen, (std::vector<int>{kEapFailure, kEapRequest, kEapRequest}));
}

// ---------------------------------------------------------------- IGMP snooping

constexpr uint8_t kGroupMac[6] = {0x01, 0x00, 0x5E, 0x01, 0x02, 0x03};
constexpr uint8_t kGroup[4] = {239, 1, 2, 3};

uint16_t inet_sum(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i + 1 < n; i += 2) s += uint32_t(p[i] << 8 | p[i + 1]);
    while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
    return uint16_t(~s);
}

// An IPv4 frame to the group from 10.66.0.<host>: `proto` with `payload`.
Frame to_group(uint8_t host, uint8_t proto, const Frame& payload) {
    Frame f(kGroupMac, kGroupMac + 6);
    f.insert(f.end(), {0x02, 0x00, 0x00, 0x00, 0x5c, host, 0x08, 0x00});
    const size_t len = 20 + payload.size();
    Frame ip = {0x45, 0, uint8_t(len >> 8), uint8_t(len), 0, 0, 0, 0, 1, proto, 0, 0, 10, 66, 0, host};
    ip.insert(ip.end(), kGroup, kGroup + 4);
    const uint16_t sum = inet_sum(ip.data(), ip.size());
    ip[10] = uint8_t(sum >> 8);
    ip[11] = uint8_t(sum);
    f.insert(f.end(), ip.begin(), ip.end());
    f.insert(f.end(), payload.begin(), payload.end());
    f.resize(std::max<size_t>(f.size(), 60));
    return f;
}

// An IGMPv2 Membership Report for the group.
Frame report(uint8_t host) {
    Frame igmp = {0x16, 0, 0, 0};
    igmp.insert(igmp.end(), kGroup, kGroup + 4);
    const uint16_t sum = inet_sum(igmp.data(), igmp.size());
    igmp[2] = uint8_t(sum >> 8);
    igmp[3] = uint8_t(sum);
    return to_group(host, 2, igmp);
}

// A UDP datagram to the group carrying `marker`.
Frame data(uint8_t host, uint8_t marker) {
    return to_group(host, 17, {0x13, 0x88, 0x13, 0x88, 0, 9, 0, 0, marker});
}

bool is_data(const Frame& f, uint8_t marker) {
    return f.size() >= 43 && std::memcmp(f.data(), kGroupMac, 6) == 0 && f[23] == 17 && f[42] == marker;
}

void send_on(int fd, const Frame& f) { EXPECT_EQ(send(fd, f.data(), f.size(), 0), ssize_t(f.size())); }

// With snooping on, a group's traffic goes to the port that reported it and
// not to a port that did not; off, it floods (the control).
TEST_F(ProtoRestart, IgmpSnoopingFromTheCommandAndFromTheSavedSetting) {
    const std::string hs = add_host("src", {1}, "02:00:00:00:5c:1");
    const std::string hm = add_host("mem", {2}, "02:00:00:00:5c:2");
    const std::string ho = add_host("oth", {3}, "02:00:00:00:5c:3");
    ASSERT_NO_FATAL_FAILURE(boot());
    const int src = wire(hs), member = wire(hm), other = wire(ho);
    ASSERT_TRUE(src >= 0 && member >= 0 && other >= 0);

    uint8_t marker = 0;
    // The member reports until the group's traffic reaches it; then n
    // datagrams: the count each port receives.
    const auto run = [&](int* at_member, int* at_other) {
        const bool reached = eventually(
            [&] {
                send_on(member, report(2));
                send_on(src, data(1, ++marker));
                return !next_frame(member, 300, [&](const Frame& f) { return is_data(f, marker); }).empty();
            },
            kWaitMs);
        ASSERT_TRUE(reached);
        drain(member);
        drain(other);
        ++marker;
        const int n = 5;
        for (int i = 0; i < n; ++i) send_on(src, data(1, marker));
        *at_member = *at_other = 0;
        const auto match = [&](const Frame& f) { return is_data(f, marker); };
        while (!next_frame(member, 2000, match).empty()) ++*at_member;
        while (!next_frame(other, 500, match).empty()) ++*at_other;
    };
    int at_member = 0, at_other = 0;
    ASSERT_NO_FATAL_FAILURE(run(&at_member, &at_other));
    EXPECT_EQ(at_member, 5);
    EXPECT_EQ(at_other, 5) << "snooping is off out of the box: the group floods";

    configure({"set igmp enable"});
    ASSERT_NO_FATAL_FAILURE(run(&at_member, &at_other));
    EXPECT_EQ(at_member, 5);
    EXPECT_EQ(at_other, 0);

    ASSERT_NO_FATAL_FAILURE(save_and_reload());
    ASSERT_NO_FATAL_FAILURE(run(&at_member, &at_other));
    EXPECT_EQ(at_member, 5);
    EXPECT_EQ(at_other, 0) << "after the restart";
}

}  // namespace

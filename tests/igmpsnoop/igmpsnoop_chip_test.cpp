// IGMP snooping on the chip model: frames handed to the receive callback as
// the packet-receive thread hands them (tagged, with the receiving chip
// port), the frames the engine sends captured at the front ports, the chip's
// multicast entries and registers read back, and the one-second ticks
// driven by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/settings.h"
#include "core/sal.h"
#include "core/sal_dpc.h"
#include "managers/managers.h"
#include "protocols/igmpsnoop/igmpsnoop_internal.h"
#include "switchapi/stg.h"
#include "tests/managers/manager_fixture.h"
#include "tests/switchapi/rx_pkt.h"

namespace {

using pkttest::Frame;
constexpr int N = 26;

struct Ports : held_upbmp {
    Ports(std::initializer_list<int> ports = {}) : held_upbmp(N) {
        for (int p : ports) upbmp_add(&b, p);
    }
};
std::vector<int> ports_of(const upbmp& b) {
    std::vector<int> v;
    for (int p = 1; p <= N; ++p)
        if (upbmp_test(&b, p)) v.push_back(p);
    return v;
}
using V = std::vector<int>;

constexpr uint32_t ip4(int a, int b, int c, int d) { return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d); }
const uint32_t G1 = ip4(224, 1, 1, 1), G2 = ip4(225, 1, 1, 1), ALL_HOSTS = ip4(224, 0, 0, 1), ALL_ROUTERS = ip4(224, 0, 0, 2);

void put32(Frame& f, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) f[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
}
uint16_t sum16(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i + 1 < n; i += 2) s += uint32_t(p[i] << 8 | p[i + 1]);
    while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
    return uint16_t(~s);
}

// An IGMP message as a host sends it (IP header with Router Alert, so an
// IHL of 6), in VLAN `vid` as the chip hands it to the CPU; proto other than
// 2 makes a UDP datagram of the same size.
Frame host_frame(uint8_t type, uint32_t group, uint32_t ip_dst, int host, uint8_t proto = 2, int vid = 1) {
    Frame f(64, 0);
    const uint8_t dst[6] = {0x01, 0x00, 0x5E, uint8_t((ip_dst >> 16) & 0x7F), uint8_t(ip_dst >> 8), uint8_t(ip_dst)};
    std::memcpy(f.data(), dst, 6);
    const uint8_t src[6] = {0x02, 0, 0, 0, 0x10, uint8_t(host)};
    std::memcpy(f.data() + 6, src, 6);
    const uint8_t tag[6] = {0x81, 0x00, uint8_t(vid >> 8), uint8_t(vid), 0x08, 0x00};
    std::memcpy(f.data() + 12, tag, 6);
    const uint8_t ip[12] = {0x46, 0xC0, 0x00, 0x20, 0, 0, 0x40, 0, 1, proto, 0, 0};
    std::memcpy(f.data() + 18, ip, 12);
    put32(f, 30, ip4(10, 0, 0, host));
    put32(f, 34, ip_dst);
    const uint8_t ra[4] = {0x94, 0x04, 0, 0};
    std::memcpy(f.data() + 38, ra, 4);
    f[42] = type;
    f[43] = type == IGMP_QUERY ? 100 : 0;
    put32(f, 46, group);
    return f;
}

class IgmpChip : public mgrtest::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        if (HasFatalFailure()) return;
        vyx_vlanmgr_init();
        Ports all, none;
        for (int p = 1; p <= N; ++p) upbmp_add(&all.b, p);
        ASSERT_EQ(vyx_vlanmgr_set(1, &all.b, &all.b), 0);
        trunkmgr_init();
        // The test plays link scan (link()): the scanner's own reports of
        // every port going down at its start would race them.
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
        // A scanner stopped between its forced-down pass and the next one
        // leaves every link held down in the chip: two passes by hand end
        // either way with the overrides lifted on the linked ports.
        for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(bcm_linkscan_update(unit, SOC_INFO(unit).port.bitmap), 0);
        portmgr_init();
        for (int p = 1; p <= N; ++p) link(p, true);
        for (int p = 1; p <= N; ++p) stp(p, BCM_STG_STP_FORWARD);
        // The frame the engine keeps lived in the previous test's board's
        // DMA memory, which went with that board.
        igmp.frame = nullptr;
        igmpsnoop_init();
        // The ticks run by hand: the timer service stays off.
        for (auto [id, v] : {std::pair{81, 2}, {82, 125}, {83, 10}, {84, 1}, {85, 2}, {87, 0}, {88, 0}})
            ASSERT_EQ(igmpsnoop_param_set(uint8_t(id), uint16_t(v)), 0);
        igmpsnoop_router_ports_set(none.b.bits);
        for (uint16_t vid = 1; vid < 4095; ++vid)
            while (igmpsnoop_vlan_remove(vid)) {
            }
    }
    void TearDown() override {
        if (up_) {
            igmpsnoop_enable_set(0);
            sal_dpc_drain();
        }
        ManagerTest::TearDown();
    }

    static void link(int uport, bool up) {
        bcm_port_info_t info{};
        info.link_status = up ? 1 : 0;
        portmgr_linkscan_cb(uport_lport(uport), &info);
    }
    static void stp(int uport, int state) { bcmx_port_stp_set(uport_lport(uport), state); }
    static int chip_port(int uport) {
        int u = 0;
        bcm_port_t p = -1;
        bcmx_lport_to_unit_port(uport_lport(uport), &u, &p);
        return p;
    }
    static uint64_t chip_bits(std::initializer_list<int> uports) {
        uint64_t b = 0;
        for (int u : uports) b |= uint64_t(1) << chip_port(u);
        return b;
    }

    // Hands a frame to the receive callback as "bcmRX" would for the user
    // port it came in on.
    int deliver(int uport, const Frame& f) {
        // Received frames sit in DMA memory, where forwarding sends them from.
        auto* buf = static_cast<uint8_t*>(sal_dma_alloc(f.size(), "test rx"));
        std::memcpy(buf, f.data(), f.size());
        bcm_pkt_t pkt;
        pkttest::fill_rx_pkt(&pkt, buf, f.size(), chip_port(uport));
        const int rv = igmpsnoop_rx_handler(0, &pkt, nullptr);
        sal_dma_free(buf);
        return rv;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) igmpsnoop_tick(nullptr, nullptr);
    }
    void clear_captures() {
        sal_dpc_drain();
        std::lock_guard<std::mutex> g(mu_);
        captured_.clear();
    }
    // IGMP frames (EtherType IPv4, protocol 2) captured per user port.
    std::vector<std::pair<int, Frame>> igmp_captured() {
        std::lock_guard<std::mutex> g(mu_);
        std::vector<std::pair<int, Frame>> out;
        for (auto& c : captured_) {
            const Frame& f = c.second;
            const size_t ip = (f.size() > 14 && f[12] == 0x81) ? 18 : 14;
            if (f.size() > ip + 9 && f[ip + 9] == 2) out.push_back(c);
        }
        return out;
    }
    bool wait_igmp(size_t count) {
        return wait_for([&] {
            size_t n = 0;
            for (auto& c : captured_) {
                const Frame& f = c.second;
                const size_t ip = (f.size() > 14 && f[12] == 0x81) ? 18 : 14;
                n += (f.size() > ip + 9 && f[ip + 9] == 2) ? 1 : 0;
            }
            return n >= count;
        });
    }
    // The chip entry's ports for a MAC, or {-1} when there is none.
    static V entry_ports(const uint8_t mac[6], int vid = 1) {
        bcmx_mcast_addr_t rec{};
        const int rv = bcmx_mcast_port_get(mac, bcm_vlan_t(vid), &rec);
        Ports got;
        if (rv == 0) lplist_to_upbmp(&rec.ports, &got.b);
        bcmx_mcast_addr_free(&rec);
        return rv == 0 ? ports_of(got.b) : V{-1};
    }
    static V members_of(uint32_t group) {
        for (uint8_t n = 0; n < igmpsnoop_group_count(); ++n) {
            uint32_t g = 0;
            uint16_t vid = 0;
            Ports p;
            if (igmpsnoop_group_get(n, &g, &vid, &p.b) && g == group) {
                igmp_guard lock;
                const int i = igmpDB_group_find(vid, group);
                return i < 0 ? V{} : ports_of(igmp.groups[i].memberPorts);
            }
        }
        return V{-1};
    }
};

const uint8_t MAC_G1[6] = {0x01, 0x00, 0x5E, 0x01, 0x01, 0x01};

// ---------------------------------------------------------------- chip trapping

TEST_F(IgmpChip, TrappingOnMapsUnknownMulticastToTheStaticRouterPortsAndOffLeavesTheMap) {
    Ports routers{1, 3};
    igmpsnoop_router_ports_set(routers.b.bits);
    const uint64_t before = chip().reg("MLF_DROP_MAP");
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    EXPECT_EQ(chip().reg("MLF_DROP_MAP"), chip_bits({1, 3}));
    EXPECT_NE(chip().reg("MLF_DROP_MAP"), before);
    EXPECT_EQ(chip().reg("NEW_CONTROL") & 0x80, 0x80u);
    int on = 0;
    ASSERT_EQ(bcmx_igmp_snooping_enable_get(&on), 0);
    EXPECT_EQ(on, 1);

    igmpsnoop_enable_set(0);
    EXPECT_EQ(chip().reg("NEW_CONTROL") & 0x80, 0u);
    EXPECT_EQ(chip().reg("MLF_DROP_MAP"), chip_bits({1, 3}));
    ASSERT_EQ(bcmx_igmp_snooping_enable_get(&on), 0);
    EXPECT_EQ(on, 0);
}

// ---------------------------------------------------------------- joins and forwarding

TEST_F(IgmpChip, GroupsSharingAMacShareOneChipEntryAndReportsGoToTheRouterOnly) {
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    EXPECT_EQ(deliver(1, host_frame(IGMP_QUERY, 0, ALL_HOSTS, 1)), 2);
    Ports r;
    ASSERT_EQ(igmpsnoop_router_ports_get(1, &r.b), 1);
    EXPECT_EQ(ports_of(r.b), V{1});
    // The query floods the VLAN's other members.
    ASSERT_TRUE(wait_igmp(N - 1));
    {
        std::vector<int> got;
        for (auto& c : igmp_captured()) got.push_back(c.first);
        std::sort(got.begin(), got.end());
        V want;
        for (int p = 2; p <= N; ++p) want.push_back(p);
        EXPECT_EQ(got, want);
    }
    clear_captures();

    EXPECT_EQ(deliver(2, host_frame(IGMP_V2_REPORT, G1, G1, 2)), 2);
    EXPECT_EQ(deliver(4, host_frame(IGMP_V2_REPORT, G2, G2, 4)), 2);
    EXPECT_EQ(igmpsnoop_group_count(), 2);
    EXPECT_EQ(entry_ports(MAC_G1), (V{1, 2, 4}));
    ASSERT_TRUE(wait_igmp(2));
    sal_dpc_drain();
    for (auto& c : igmp_captured()) EXPECT_EQ(c.first, 1) << "a report left on a port that is no router port";
    EXPECT_EQ(igmp_captured().size(), 2u);

    // Group traffic from port 5 reaches the members and the router only.
    clear_captures();
    Frame data = pkttest::make_frame(MAC_G1, 80, 0x33);
    tb_.board().front_ports().inject(5, data.data(), data.size());
    ASSERT_TRUE(wait_for([&] {
        int n = 0;
        for (auto& c : captured_) n += c.second.size() >= 80 && c.second[6] == 0x02 && c.second[11] == 0x07;
        return n >= 3;
    }));
    sal_dpc_drain();
    std::vector<int> got;
    {
        std::lock_guard<std::mutex> g(mu_);
        for (auto& c : captured_) got.push_back(c.first);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (V{1, 2, 4}));
}

TEST_F(IgmpChip, ReportsThatCannotBeLearntAreStillForwardedOrDropped) {
    Ports routers{1};
    igmpsnoop_router_ports_set(routers.b.bits);
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    const struct {
        const char* what;
        uint8_t type;
        uint32_t group;
        int forwarded;
    } cases[] = {
        {"V2 report outside 224/4", IGMP_V2_REPORT, ip4(10, 1, 2, 3), 0},
        {"V1 report outside 224/4", IGMP_V1_REPORT, ip4(10, 1, 2, 3), 0},
        {"report for the local network", IGMP_V2_REPORT, ip4(224, 0, 0, 22), 1},
        {"V1 report", IGMP_V1_REPORT, ip4(230, 0, 0, 9), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_captures();
        const int before = igmpsnoop_group_count();
        EXPECT_EQ(deliver(2, host_frame(c.type, c.group, c.group, 2)), 2);
        sal_dpc_drain();
        if (c.forwarded) { ASSERT_TRUE(wait_igmp(1)); }
        EXPECT_EQ(igmp_captured().size(), size_t(c.forwarded));
        const bool learnt = c.type == IGMP_V1_REPORT && c.forwarded && c.group != ip4(224, 0, 0, 22);
        EXPECT_EQ(igmpsnoop_group_count(), before + (learnt ? 1 : 0));
    }
    // The lock is free after a drop: the tick runs.
    igmpsnoop_tick(nullptr, nullptr);
}

TEST_F(IgmpChip, FramesThatAreNotWholeIgmpMessagesAreNotTaken) {
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    const Frame report = host_frame(IGMP_V2_REPORT, G1, G1, 2);
    struct Case {
        const char* what;
        Frame f;
        int port;
        int answer;
    };
    std::vector<Case> cases;
    cases.push_back({"a report", report, 2, 2});
    Frame udp = host_frame(IGMP_V2_REPORT, G1, G1, 2, 17);
    cases.push_back({"UDP to a group", udp, 2, 1});
    Frame v6 = report;
    v6[18] = 0x66;
    cases.push_back({"IP version 6", v6, 2, 1});
    Frame short_ihl = report;
    short_ihl[18] = 0x44;
    cases.push_back({"IHL 4", short_ihl, 2, 1});
    Frame cut(report.begin(), report.begin() + 49);
    cases.push_back({"IGMP message cut short", cut, 2, 1});
    Frame huge_ihl = report;
    huge_ihl[18] = 0x4F;
    cases.push_back({"IHL beyond the frame", huge_ihl, 2, 1});
    cases.push_back({"UDP to 224.0.0.2", host_frame(IGMP_V2_REPORT, G2, ALL_ROUTERS, 3, 17), 3, 2});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(deliver(c.port, c.f), c.answer);
    }
    // Only the real report was learnt; the datagram to 224.0.0.2 was not.
    EXPECT_EQ(igmpsnoop_group_count(), 1);
    EXPECT_EQ(members_of(G1), V{2});

    // A frame from a port that is no user port (the CPU's) is not taken.
    bcm_pkt_t pkt;
    Frame f = report;
    pkttest::fill_rx_pkt(&pkt, f.data(), f.size(), 24);
    EXPECT_EQ(igmpsnoop_rx_handler(0, &pkt, nullptr), 1);

    igmpsnoop_enable_set(0);
    EXPECT_EQ(deliver(2, report), 1) << "off: nothing is taken";
}

// ---------------------------------------------------------------- leaves and aging

bool verify_built(const Frame& f, uint8_t type, uint32_t group, uint32_t dst) {
    if (f.size() != 60 || f[12] != 0x08 || f[13] != 0x00 || f[14] != 0x45) return false;
    for (size_t i = 42; i < 60; ++i)
        if (f[i] != 0) return false;
    const uint32_t ip_dst = uint32_t(f[30]) << 24 | uint32_t(f[31]) << 16 | uint32_t(f[32]) << 8 | f[33];
    const uint32_t g = uint32_t(f[38]) << 24 | uint32_t(f[39]) << 16 | uint32_t(f[40]) << 8 | f[41];
    return sum16(f.data() + 14, 20) == 0 && sum16(f.data() + 34, 8) == 0 && f[34] == type && g == group && ip_dst == dst &&
           f[0] == 0x01 && f[2] == 0x5E;
}

TEST_F(IgmpChip, LeaveOfTheOnlyMemberExpiresAtTheSecondTickAndTellsTheRouter) {
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    deliver(1, host_frame(IGMP_QUERY, 0, ALL_HOSTS, 1));
    deliver(2, host_frame(IGMP_V2_REPORT, G1, G1, 2));
    ASSERT_EQ(entry_ports(MAC_G1), (V{1, 2}));
    clear_captures();
    EXPECT_EQ(deliver(2, host_frame(IGMP_LEAVE, G1, ALL_ROUTERS, 2)), 2);
    ASSERT_TRUE(wait_igmp(1));  // the leave itself, to the router
    clear_captures();
    ticks(1);
    EXPECT_EQ(entry_ports(MAC_G1), (V{1, 2}));
    EXPECT_TRUE(igmp_captured().empty());
    ticks(1);
    EXPECT_EQ(entry_ports(MAC_G1), V{-1}) << "the group went with its last member";
    EXPECT_EQ(igmpsnoop_group_count(), 0);
    ASSERT_TRUE(wait_igmp(1));
    sal_dpc_drain();
    auto got = igmp_captured();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 1);
    EXPECT_TRUE(verify_built(got[0].second, IGMP_LEAVE, G1, G1));
}

TEST_F(IgmpChip, ReportWithinTheCountdownCancelsTheLeave) {
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    deliver(1, host_frame(IGMP_QUERY, 0, ALL_HOSTS, 1));
    deliver(2, host_frame(IGMP_V2_REPORT, G1, G1, 2));
    deliver(2, host_frame(IGMP_LEAVE, G1, ALL_ROUTERS, 2));
    deliver(2, host_frame(IGMP_V2_REPORT, G1, G1, 2));
    clear_captures();
    ticks(3);
    EXPECT_EQ(entry_ports(MAC_G1), (V{1, 2}));
    EXPECT_TRUE(igmp_captured().empty());
}

TEST_F(IgmpChip, SilentMemberStaysOneToTwoMembershipIntervals) {
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    deliver(2, host_frame(IGMP_V2_REPORT, G1, G1, 2));
    ticks(260);  // first pass: it reported in this interval
    EXPECT_EQ(members_of(G1), V{2});
    EXPECT_EQ(entry_ports(MAC_G1), V{2});
    ticks(259);
    EXPECT_EQ(members_of(G1), V{2});
    ticks(1);  // second pass: silent for a whole interval
    EXPECT_EQ(members_of(G1), V{-1});
    EXPECT_EQ(entry_ports(MAC_G1), V{-1});
}

TEST_F(IgmpChip, WhenTheOwningGroupExpiresTheOtherKeepsTheChipEntry) {
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    deliver(2, host_frame(IGMP_V2_REPORT, G1, G1, 2));
    deliver(4, host_frame(IGMP_V2_REPORT, G2, G2, 4));
    deliver(2, host_frame(IGMP_LEAVE, G1, ALL_ROUTERS, 2));
    ticks(2);
    EXPECT_EQ(members_of(G1), V{-1});
    EXPECT_EQ(members_of(G2), V{4});
    EXPECT_EQ(entry_ports(MAC_G1), V{4});
}

// ---------------------------------------------------------------- querier and proxy

TEST_F(IgmpChip, QuerierQueriesFifteenSecondsAfterEnableThenEveryIntervalUntilAnotherQuerierSpeaks) {
    ASSERT_EQ(igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERIER, 1), 0);
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    clear_captures();
    ticks(14);
    EXPECT_TRUE(igmp_captured().empty());
    ticks(1);
    ASSERT_TRUE(wait_igmp(N));
    sal_dpc_drain();
    auto got = igmp_captured();
    EXPECT_EQ(got.size(), size_t(N)) << "one General Query on every member";
    EXPECT_TRUE(verify_built(got[0].second, IGMP_QUERY, 0, ALL_HOSTS));
    EXPECT_EQ(got[0].second[35], 100) << "response time in tenths of a second";
    clear_captures();
    ticks(124);
    EXPECT_TRUE(igmp_captured().empty());
    ticks(1);
    ASSERT_TRUE(wait_igmp(N));

    // Another querier silences it until it has been quiet for QRI + 5 s.
    clear_captures();
    deliver(1, host_frame(IGMP_QUERY, 0, ALL_HOSTS, 1));
    clear_captures();
    ticks(14);
    EXPECT_TRUE(igmp_captured().empty());
    ticks(1);
    ASSERT_TRUE(wait_igmp(N - 1)) << "the querier takes over again";
}

TEST_F(IgmpChip, ProxyAnswersAGeneralQueryAtTheNextTickWithOneReportPerGroup) {
    ASSERT_EQ(igmpsnoop_param_set(IGMPSNOOP_PARAM_PROXY, 1), 0);
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    deliver(1, host_frame(IGMP_QUERY, 0, ALL_HOSTS, 1));
    deliver(2, host_frame(IGMP_V2_REPORT, G1, G1, 2));
    deliver(3, host_frame(IGMP_V2_REPORT, ip4(239, 2, 2, 2), ip4(239, 2, 2, 2), 3));
    deliver(1, host_frame(IGMP_QUERY, 0, ALL_HOSTS, 1));
    clear_captures();
    igmpsnoop_proxy_timer(nullptr, nullptr);
    ASSERT_TRUE(wait_igmp(2));
    sal_dpc_drain();
    auto got = igmp_captured();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 1);
    EXPECT_EQ(got[1].first, 1);
    EXPECT_TRUE(verify_built(got[0].second, IGMP_V2_REPORT, G1, G1));
    EXPECT_TRUE(verify_built(got[1].second, IGMP_V2_REPORT, ip4(239, 2, 2, 2), ip4(239, 2, 2, 2)));
    clear_captures();
    igmpsnoop_proxy_timer(nullptr, nullptr);
    EXPECT_TRUE(igmp_captured().empty()) << "one answer per query";
    // A report for an address that is no group is dropped here too.
    EXPECT_EQ(deliver(2, host_frame(IGMP_V2_REPORT, ip4(10, 1, 2, 3), ip4(10, 1, 2, 3), 2)), 2);
    EXPECT_EQ(igmpsnoop_group_count(), 2);
    deliver(1, host_frame(IGMP_QUERY, 0, ALL_HOSTS, 1));
    clear_captures();
    igmpsnoop_proxy_timer(nullptr, nullptr);
    ASSERT_TRUE(wait_igmp(2));
    sal_dpc_drain();
    EXPECT_EQ(igmp_captured().size(), 2u);
    clear_captures();

    // A leave is answered with a group query to its port, not forwarded.
    deliver(2, host_frame(IGMP_LEAVE, G1, ALL_ROUTERS, 2));
    ASSERT_TRUE(wait_igmp(1));
    sal_dpc_drain();
    got = igmp_captured();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 2);
    EXPECT_TRUE(verify_built(got[0].second, IGMP_QUERY, G1, ALL_ROUTERS));
    EXPECT_EQ(got[0].second[35], 10);
}

// ---------------------------------------------------------------- trunks and spanning tree

TEST_F(IgmpChip, TrunkMembersJoinTogetherAndFramesLeaveOneLinkedMember) {
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    Ports trunk{3, 4};
    ASSERT_EQ(trunkmgr_trunk_set(0, &trunk.b), 0);
    sal_dpc_drain();
    deliver(3, host_frame(IGMP_V2_REPORT, G1, G1, 3));
    EXPECT_EQ(members_of(G1), (V{3, 4}));

    // A flood reaches the trunk once, on the first linked member.
    link(3, false);
    clear_captures();
    deliver(1, host_frame(IGMP_QUERY, 0, ALL_HOSTS, 1));
    ASSERT_TRUE(wait_igmp(N - 2));
    sal_dpc_drain();
    std::vector<int> got;
    for (auto& c : igmp_captured()) got.push_back(c.first);
    EXPECT_EQ(std::count(got.begin(), got.end(), 4), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 3), 0);

    // Deleting the trunk takes both out of every group.
    ASSERT_EQ(trunkmgr_trunk_clear(0), 0);
    sal_dpc_drain();
    EXPECT_EQ(members_of(G1), V{});
}

TEST_F(IgmpChip, PortsNotForwardingGetNoIgmpFrame) {
    Ports routers{1, 5};
    igmpsnoop_router_ports_set(routers.b.bits);
    ASSERT_EQ(igmpsnoop_enable_set(1), 0);
    stp(5, BCM_STG_STP_BLOCK);
    clear_captures();
    deliver(2, host_frame(IGMP_V2_REPORT, G1, G1, 2));
    ASSERT_TRUE(wait_igmp(1));
    sal_dpc_drain();
    auto got = igmp_captured();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 1);
}

}  // namespace

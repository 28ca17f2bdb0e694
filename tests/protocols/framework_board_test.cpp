// The protocol framework on the simulated board: unit 0 attached as the
// boot attaches it and the framework started as the service start does.
// Port states in the chip, the VLANs that exist, Slow Protocols frames
// through the port abstraction layer (built here, injected at a front port,
// and sent by a host in a network namespace), and port-state notifications
// of a host's cable. The tests with a host need root and skip otherwise.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/sal_dpc.h"
#include "lport/bcmx.h"
#include "lport/bcmx_tx.h"
#include "managers/uport_map.h"
#include "protocols/framework/proto_framework.h"
#include "switchapi/init.h"
#include "switchapi/link.h"
#include "switchapi/port.h"
#include "switchapi/stg.h"
#include "switchapi/vlan.h"
#include "tests/protocols/fake_trunks.h"
#include "tests/support/test_board.h"
#include "tests/switchapi/packet_fixture.h"
#include "tests/system/netns_host.h"
#include "tests/switchapi/rx_pkt.h"

namespace {

using testsupport::eventually;

// What the handlers saw, from the firmware's threads.
struct Seen {
    std::mutex m;
    std::vector<std::string> lines;
    void add(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        lines.push_back(s);
    }
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> g(m);
        return lines;
    }
    void clear() {
        std::lock_guard<std::mutex> g(m);
        lines.clear();
    }
};
Seen seen;
Seen link_seen;  // port-state notifications, from the fixture's handler

std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// Notes port index, VLAN id, where the frame starts, its EtherType and
// length.
// Set by the test thread, read by "bcmRX.0".
std::atomic<uint8_t*> rx_buffer_start{nullptr};
void note_frame(int port, PalFrame* f, void*) {
    uint8_t* const start = rx_buffer_start.load();
    const long at = start ? long(f->start - start) : -1;
    seen.add("port " + std::to_string(port) + " vid " + std::to_string(f->vid) + " at " + std::to_string(at) +
             " type " + hex(f->start + 12, 2) + " len " + std::to_string(f->length) + " kind " +
             std::to_string(f->kind) + " src " + hex(f->start + 6, 6));
}

void note_state(int port, int link, void* log) {
    char name[32] = "";
    sal_thread_name(sal_thread_self(), name, sizeof name);
    static_cast<Seen*>(log)->add(std::to_string(port) + "=" + std::to_string(link) + " " + name);
}

// A LACPDU-sized Slow Protocols frame, optionally tagged.
pkttest::Frame slow_frame(const uint8_t dst[6], int vid) {
    pkttest::Frame f(64, 0);
    std::memcpy(f.data(), dst, 6);
    const uint8_t src[6] = {0x02, 0x00, 0x00, 0x00, 0x23, 0x07};
    std::memcpy(f.data() + 6, src, 6);
    size_t at = 12;
    if (vid >= 0) {
        f[12] = 0x81;
        f[13] = 0x00;
        f[14] = uint8_t(vid >> 8);
        f[15] = uint8_t(vid);
        at = 16;
    }
    f[at] = 0x88;
    f[at + 1] = 0x09;
    f[at + 2] = 0x01;  // LACP subtype
    f[at + 3] = 0x01;
    return f;
}

// BPDUs of each layout with recognisable values.
bpdu_fields bpdu_of(bpdu_kind kind) {
    bpdu_fields f{};
    f.kind = kind;
    f.version = kind == BPDU_RST ? 2 : kind == BPDU_MST ? 3 : 0;
    f.type = kind == BPDU_TCN ? BPDU_TYPE_TCN : kind == BPDU_CONFIG ? BPDU_TYPE_CONFIG : BPDU_TYPE_RST;
    if (kind == BPDU_TCN) return f;
    f.flags = kind == BPDU_CONFIG ? BPDU_F_TC : 0x3C;  // RST: designated, learning, forwarding
    const uint8_t root[8] = {0x80, 0x00, 0x00, 0x10, 0x18, 0x58, 0x36, 0x02};
    std::memcpy(f.root_id, root, 8);
    std::memcpy(f.bridge_id, root, 8);
    f.root_path_cost = 0;
    f.port_id = 0x8008;
    f.max_age = 20 * 256;
    f.hello_time = 2 * 256;
    f.forward_delay = 15 * 256;
    if (kind == BPDU_MST) {
        std::strcpy(f.config_name, "lab");
        std::memcpy(f.cist_bridge_id, root, 8);
        f.remaining_hops = 20;
        f.msti_count = 1;
        f.msti[0] = bpdu_msti{0x3C, {0x80, 0x01, 0x00, 0x10, 0x18, 0x58, 0x36, 0x02}, 0, 0x80, 0x80, 20};
    }
    return f;
}

class FrameworkBoard : public pkttest::PacketTest {
protected:
    virtual bool wants_host() const { return false; }
    static constexpr int HOST_PORT = 7;  // chip port = logical port; user port 8, index 7

    void SetUp() override {
        seen.clear();
        link_seen.clear();
        if (wants_host()) {
            std::string why = host_.create("swfw", "02:00:00:00:23:07");
            if (!why.empty()) GTEST_SKIP() << why;
        }
        PacketTest::SetUp();
        if (HasFatalFailure()) return;
        saved_ = board_info;
        fwtest::product_ports();
        bcmx_reset();
        ASSERT_EQ(bcm_init(unit), 0);
        bcm_stk_my_modid_set(unit, unit);
        ASSERT_EQ(bcmx_unit_attach(unit), 0);
        up_ = true;
        // Frame management on the management port with BPDUs to the CPU;
        // the other reserved multicast (Slow Protocols) passed to it, as the
        // link aggregation start-up sets it.
        chip().set_reg("GMNGCFG", 0, 0x82);
        chip().set_reg("SPECIAL_MNGT", 0, 0x1);
        if (wants_host()) {
            std::string err;
            ASSERT_TRUE(tb_.board().front_ports().attach(user(HOST_PORT), host_.switch_if(), &err)) << err;
            ASSERT_TRUE(tb_.board().front_ports().start(&err)) << err;
            ports_started_ = true;
        }
        // The unit's initialisation started the link scan, which may have
        // made its reports already: it starts again once the layer listens.
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
        FE_ProtoSupInit();
        ASSERT_NE(FE_PalRegPortStateCallback(note_state, &link_seen), nullptr);
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 25000), 0);
    }
    void TearDown() override {
        if (ports_started_) tb_.board().front_ports().stop();
        if (!up_) return;
        xbcmx_trunks = &xbcmx_trunk_ops_default;
        // A link report already handed out may still reach the layer after
        // it unregisters: the scan stops before the layer's lists go.
        bcm_linkscan_enable_set(unit, 0);
        FE_PalTerm();
        FE_TimerApiTerm();  // the ticker still moves the clock the thread waits on
        FE_ProtoSupDeviceDbTerm();
        EXPECT_EQ(FE_PdepLockCount(), 0);
        bcm_linkscan_detach(unit);
        bcmx_reset();
        board_info = saved_;
        PacketTest::TearDown();
    }
    // Every user port's state in the chip, "4" for forwarding and so on.
    std::string states() {
        std::string s;
        for (int u = 1; u <= 26; ++u) {
            int st = -1;
            bcm_port_stp_get(unit, board_info.uport_map[u], &st);
            s += std::to_string(st);
        }
        return s;
    }
    void block_all() {
        for (int u = 1; u <= 26; ++u) bcm_port_stp_set(unit, board_info.uport_map[u], BCM_STG_STP_BLOCK);
    }
    // The link scan (restarted in SetUp) has reported the port up through
    // the layer: its first pass reports every port down, which the chip
    // follows, so frames sent before this may be dropped.
    bool wait_link_up(int index) {
        const std::string want = std::to_string(index) + "=1 bcmDPC";
        return eventually([&] {
            sal_dpc_drain();
            for (const std::string& s : link_seen.get())
                if (s == want) return true;
            return false;
        }, 10000);
    }
    // Whether the logical-port transmit and VLAN families have landed: their
    // stand-ins answer -16 and -7 whatever they are asked. The probe frame
    // leaves through user port 20, which no test looks at.
    static bool transmit_landed() {
        FrameInfo info{};
        bcm_pkt_t* pkt = FE_PdepAllocFrame(&info, 20, 4, PDEP_FRAME_LLC);
        if (pkt == nullptr) return false;
        pkt->call_back = FE_PdepFreeFrame;
        const int rv = bcmx_tx(pkt, 0);
        if (rv < 0) FE_PdepFreeFrame(pkt->unit, pkt, nullptr);
        return rv != BCM_E_UNAVAIL;
    }
    static bool vlan_family_landed() {
        held_lplist m, u;
        return bcmx_vlan_port_get(1, &m.l, &u.l) >= 0;
    }
    // A received packet as the receive thread hands it over.
    int offer(int chip_port, pkttest::Frame& f) {
        f.insert(f.end(), 4, 0xCC);  // the FCS, counted in the block and the length
        bcm_pkt_t pkt;
        pkttest::fill_rx_pkt(&pkt, f.data(), f.size(), chip_port);
        rx_buffer_start = f.data();
        return FL_PalRxHandler(0, &pkt, nullptr);
    }

    nstest::NetnsHost host_;
    board_info_t saved_{};
    bool up_ = false;
    bool ports_started_ = false;
};

TEST_F(FrameworkBoard, ForwardAllPortsActsOnlyWhileNoSpanningTreeRuns) {
    EXPECT_EQ(cvar_switch.config.num_ports, 26);
    for (uint32_t mode : {PROTO_MODE_RSTP, PROTO_MODE_MSTP}) {
        block_all();
        cvar_switch.mode = mode;
        FE_ProtoSupForwardAllPorts();
        EXPECT_EQ(states(), std::string(26, '1')) << "mode " << mode;
    }
    cvar_switch.mode = PROTO_MODE_NONE;
    FE_ProtoSupForwardAllPorts();
    EXPECT_EQ(states(), std::string(26, '4'));
}

TEST_F(FrameworkBoard, ATrunksLowestMemberSetsTheStateOfEveryMember) {
    fwtest::fake = fwtest::FakeTrunks{};
    fwtest::fake.members[0] = {3, 4, 5};
    xbcmx_trunks = &fwtest::fake_ops;
    cvar_switch.mode = PROTO_MODE_NONE;
    FE_ProtoSupForwardAllPorts();
    for (int other : {4, 5}) {
        FE_PdepSetPortStpState(0, other, BCM_STG_STP_BLOCK);
        EXPECT_EQ(states(), std::string(26, '4')) << "port " << other << " speaks not for the trunk";
    }
    FE_PdepSetPortStpState(0, 3, BCM_STG_STP_BLOCK);
    EXPECT_EQ(states(), "44111" + std::string(21, '4'));
    FE_PdepSetStgPortState(3, 9, BCM_STG_STP_LEARN);
    EXPECT_EQ(states(), "44333" + std::string(21, '4'));
}

TEST_F(FrameworkBoard, UnderMstpAStateGoesToItsGroupOnly) {
    ASSERT_EQ(bcm_stg_create_id(unit, 2), 0);
    cvar_switch.mode = PROTO_MODE_MSTP;
    ASSERT_EQ(bcm_stg_stp_set(unit, 2, 0, BCM_STG_STP_FORWARD), 0);
    ASSERT_EQ(bcm_stg_stp_set(unit, BCM_STG_DEFAULT, 0, BCM_STG_STP_FORWARD), 0);
    FE_ProtoSupSetPortStpState(2, 1, BCM_STG_STP_BLOCK);
    int in2 = -1, in1 = -1;
    bcm_stg_stp_get(unit, 2, 0, &in2);
    bcm_stg_stp_get(unit, BCM_STG_DEFAULT, 0, &in1);
    EXPECT_EQ(in2, BCM_STG_STP_BLOCK);
    EXPECT_EQ(in1, BCM_STG_STP_FORWARD);
}

TEST_F(FrameworkBoard, AGigabitTrunkGetsItsOwnIdOnce) {
    fwtest::fake = fwtest::FakeTrunks{};
    xbcmx_trunks = &fwtest::fake_ops;
    const int gig[] = {24, 25};  // user ports 25 and 26
    int tid = -1;
    EXPECT_EQ(xbcmx_trunk_update(gig, 2, 0, &tid, 1), 0);
    EXPECT_EQ(tid, 2);
    EXPECT_EQ(fwtest::fake.members[2], (std::vector<int>{25, 26}));
    EXPECT_EQ(fwtest::fake.calls[1], "set 2 psc0 25 26") << "the members as logical ports";
    int again = -1;
    EXPECT_EQ(xbcmx_trunk_update(gig, 2, 0, &again, 1), -13);
    EXPECT_EQ(again, -1);
    // A 10/100 trunk still finds trunk 0.
    const int fe[] = {0, 1};
    EXPECT_EQ(xbcmx_trunk_update(fe, 2, 0, &tid, 1), 0);
    EXPECT_EQ(tid, 0);
}

TEST_F(FrameworkBoard, FramesAreSizedForTheirHeaderPaddingAndCheckSequence) {
    struct Case {
        int payload;
        int kind;
        int size;
        int payload_at;
    } cases[] = {{4, PDEP_FRAME_LLC, 64, 17}, {342, PDEP_FRAME_LLC, 363, 17}, {100, 3, 118, 14}, {0, 3, 64, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        FrameInfo info{};
        bcm_pkt_t* pkt = FE_PdepAllocFrame(&info, 4, c.payload, c.kind);
        ASSERT_NE(pkt, nullptr);
        EXPECT_EQ(info.B_FrameLen, c.size);
        EXPECT_EQ(pkt->len, c.size);
        EXPECT_EQ(info.payload - info.buffer, c.payload_at);
        EXPECT_EQ(info.payload_len, c.payload);
        EXPECT_EQ(pkt->tx_pbmp, bcm_pbmp_t(1) << 3) << "user port 4 alone";
        EXPECT_EQ(pkt->tx_upbmp, pkt->tx_pbmp) << "untagged";
        FE_PdepFreeFrame(pkt->unit, pkt, nullptr);
    }
    FrameInfo none{};
    EXPECT_EQ(FE_PdepAllocFrame(&none, 99, 4, PDEP_FRAME_LLC), nullptr) << "no such port";
}

TEST_F(FrameworkBoard, TheVlanBitmapHoldsTheVlansThatExist) {
    ASSERT_EQ(bcm_vlan_create(unit, 100), 0);
    uint8_t bmp[PDEP_VLAN_BITMAP_BYTES];
    std::memset(bmp, 0xEE, sizeof bmp);
    ASSERT_EQ(FE_PdepGetVlanBitmap(bmp), 0);
    EXPECT_EQ(bmp[0], 0x02);
    EXPECT_EQ(bmp[12], 0x10);
    int others = 0;
    for (int i = 0; i < PDEP_VLAN_BITMAP_BYTES; ++i)
        if (i != 0 && i != 12) others += bmp[i];
    EXPECT_EQ(others, 0);
}

TEST_F(FrameworkBoard, PortFactsAndIdentity) {
    int up = -1;
    EXPECT_EQ(FE_PdepGetPortLinkUp(1, &up), 0);
    EXPECT_EQ(up, 1) << "the fixture gives every front port link";
    uint8_t mac[6];
    FE_PdepGetSwitchMac(0, mac);
    uint8_t port3[6];
    ASSERT_EQ(FE_PalGetPortInfo(3, port3), 0);
    uint8_t want[6];
    std::memcpy(want, mac, 6);
    mac_add(want, 3);
    EXPECT_EQ(std::memcmp(port3, want, 6), 0);
    int n = 0, first = -1;
    EXPECT_EQ(FE_PalGetNumPorts(&n, &first), 0);
    EXPECT_EQ(n, 26);
    EXPECT_EQ(first, 0);
}

TEST_F(FrameworkBoard, SlowProtocolsFramesReachTheHandlerWithoutTheirTag) {
    PalHandlerNode* h = FE_PalRegRcvHandler(note_frame, nullptr, PAL_KIND_SLOW_PROTOCOLS);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FE_PalRegRcvHandler(note_frame, nullptr, 0x4 | 0x1), nullptr) << "kind 4 has its owner";
    EXPECT_EQ(FE_PalRegRcvHandler(note_frame, nullptr, 0x20), nullptr) << "no such kind";
    pkttest::Frame tagged = slow_frame(PAL_SLOW_PROTOCOLS_MAC, 5);
    EXPECT_EQ(offer(3, tagged), BCM_RX_HANDLED);
    pkttest::Frame plain = slow_frame(PAL_SLOW_PROTOCOLS_MAC, -1);
    pkttest::Frame plain_copy = plain;
    plain_copy.insert(plain_copy.end(), 4, 0xCC);
    EXPECT_EQ(offer(25, plain), BCM_RX_HANDLED);
    EXPECT_EQ(plain, plain_copy) << "an untagged frame stays as it is";
    const std::vector<std::string> want = {
        "port 3 vid 5 at 4 type 8809 len 64 kind 4 src 020000002307",
        "port 24 vid 0 at 0 type 8809 len 64 kind 4 src 020000002307",
    };
    EXPECT_EQ(seen.get(), want);
    // Not ours: another address, a frame too short for its header.
    const uint8_t pae[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};
    pkttest::Frame other = slow_frame(pae, -1);
    EXPECT_EQ(offer(3, other), BCM_RX_NOT_HANDLED);
    pkttest::Frame stub(PAL_SLOW_PROTOCOLS_MAC, PAL_SLOW_PROTOCOLS_MAC + 6);
    EXPECT_EQ(offer(3, stub), BCM_RX_NOT_HANDLED);
    EXPECT_EQ(seen.get().size(), 2u);
    // Taken also when nobody listens.
    FE_PalUnRegRcvHandler(h);
    pkttest::Frame again = slow_frame(PAL_SLOW_PROTOCOLS_MAC, -1);
    EXPECT_EQ(offer(3, again), BCM_RX_HANDLED);
    EXPECT_EQ(seen.get().size(), 2u);
}

TEST_F(FrameworkBoard, ATaggedLacpduAtAFrontPortTravelsTheReceivePath) {
    // VLAN 5 holds the port, so the chip takes the tagged frame in.
    ASSERT_EQ(bcm_vlan_create(unit, 5), 0);
    ASSERT_EQ(bcm_vlan_port_add(unit, 5, (bcm_pbmp_t(1) << 3) | (bcm_pbmp_t(1) << 24), 0), 0);
    PalHandlerNode* h = FE_PalRegRcvHandler(note_frame, nullptr, PAL_KIND_SLOW_PROTOCOLS);
    rx_buffer_start = nullptr;
    pkttest::Frame f = slow_frame(PAL_SLOW_PROTOCOLS_MAC, 5);
    bool got = false;
    for (int attempt = 0; attempt < 100 && !got; attempt++) {
        inject(3, f);
        got = eventually([] { return !seen.get().empty(); }, 100);
    }
    ASSERT_TRUE(got) << "the frame did not reach the handler";
    const std::string line = seen.get().front();
    EXPECT_EQ(line.substr(0, 15), "port 3 vid 5 at") << line;
    EXPECT_NE(line.find("type 8809"), std::string::npos) << line;
    EXPECT_NE(line.find("src 020000002307"), std::string::npos) << line;
    FE_PalUnRegRcvHandler(h);
}

TEST_F(FrameworkBoard, BpdusLeaveUntaggedOutOfOnePortInTheirLayouts) {
    if (!transmit_landed()) GTEST_SKIP() << "the logical-port transmit family is still a stand-in";
    uint8_t bridge[6];
    FE_PdepGetPortMac(0, 0, bridge);
    ASSERT_TRUE(wait_link_up(3));
    struct Case {
        bpdu_kind kind;
        uint16_t length_field;
        size_t wire;  // bytes on the wire, without the check sequence
    } cases[] = {{BPDU_TCN, 7, 60}, {BPDU_CONFIG, 38, 60}, {BPDU_RST, 39, 60}, {BPDU_MST, 121, 135}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const bpdu_fields f = bpdu_of(c.kind);
        const size_t before = captured_on(3).size();
        ASSERT_EQ(bpdu_send(4, f), 0);  // user port 4 is chip port 3
        ASSERT_TRUE(eventually([&] { return captured_on(3).size() > before; }));
        const pkttest::Frame got = captured_on(3).back();
        ASSERT_GE(got.size(), c.wire);
        std::vector<uint8_t> want(BPDU_GROUP_MAC, BPDU_GROUP_MAC + 6);
        want.insert(want.end(), bridge, bridge + 6);
        want.insert(want.end(), {uint8_t(c.length_field >> 8), uint8_t(c.length_field), 0x42, 0x42, 0x03});
        std::vector<uint8_t> bpdu(size_t(bpdu_length(f)));
        frame_writer w(bpdu.data(), bpdu.size());
        ASSERT_TRUE(bpdu_encode(f, w));
        want.insert(want.end(), bpdu.begin(), bpdu.end());
        want.resize(c.wire, 0);
        EXPECT_EQ(pkttest::Frame(got.begin(), got.begin() + long(c.wire)), want);
        for (int other : {2, 4, 25})
            for (const pkttest::Frame& o : captured_on(other))
                EXPECT_NE(std::memcmp(o.data(), BPDU_GROUP_MAC, 6), 0) << "also left port " << other;
    }
}

TEST_F(FrameworkBoard, PalFramesLeaveByTheirVlansMembership) {
    if (!transmit_landed() || !vlan_family_landed())
        GTEST_SKIP() << "the logical-port transmit or VLAN family is still a stand-in";
    // VLAN 10 holds chip port 3 tagged and chip port 4 untagged.
    ASSERT_EQ(bcm_vlan_create(unit, 10), 0);
    ASSERT_EQ(bcm_vlan_port_add(unit, 10, (bcm_pbmp_t(1) << 3) | (bcm_pbmp_t(1) << 4), bcm_pbmp_t(1) << 4), 0);
    for (int index : {3, 4, 6}) ASSERT_TRUE(wait_link_up(index));
    auto lacpdu = [] {
        uint8_t* f = FE_PalAllocFrame(124);
        const pkttest::Frame bytes = slow_frame(PAL_SLOW_PROTOCOLS_MAC, -1);
        std::memcpy(f, bytes.data(), 64);
        std::memset(f + 64, 0, 60);
        return f;
    };
    uint8_t* f = lacpdu();
    EXPECT_EQ(FE_PalSendFrame(f, 124, 5, 10), PAL_E_NOT_MEMBER) << "index 5 is not in VLAN 10";
    EXPECT_EQ(FE_PalSendFrame(f, 124, 3, 10), 0);
    ASSERT_TRUE(eventually([&] { return !captured_on(3).empty(); }));
    // A tagged member is sent with the port out of the record's untagged
    // set; what tag the frame then carries is the transmit path's.
    f = lacpdu();
    EXPECT_EQ(FE_PalSendFrame(f, 124, 4, 10), 0);
    f = lacpdu();
    EXPECT_EQ(FE_PalSendFrame(f, 124, 6, PAL_VID_NONE), 0);
    ASSERT_TRUE(eventually([&] { return !captured_on(4).empty() && !captured_on(6).empty(); }));
    EXPECT_EQ(captured_on(4).front()[12], 0x88) << "untagged member";
    EXPECT_EQ(captured_on(6).front()[12], 0x88) << "no VLAN: untagged";
}

class FrameworkNetns : public FrameworkBoard {
protected:
    bool wants_host() const override { return true; }
};

TEST_F(FrameworkNetns, ASlowProtocolsFrameFromTheHostReachesTheHandler) {
    PalHandlerNode* h = FE_PalRegRcvHandler(note_frame, nullptr, PAL_KIND_SLOW_PROTOCOLS);
    rx_buffer_start = nullptr;
    const pkttest::Frame f = slow_frame(PAL_SLOW_PROTOCOLS_MAC, -1);
    bool got = false;
    for (int attempt = 0; attempt < 100 && !got; attempt++) {
        ASSERT_TRUE(host_.send(f));
        got = eventually([] { return !seen.get().empty(); }, 100);
    }
    ASSERT_TRUE(got) << "the frame did not reach the handler";
    const std::string line = seen.get().front();
    // The chip hands it to the CPU in the port's VLAN; the layer removed the
    // tag again, so the EtherType is at 12.
    EXPECT_EQ(line.substr(0, 11), "port 7 vid ") << line;
    EXPECT_NE(line.find("type 8809"), std::string::npos) << line;
    EXPECT_NE(line.find("src 020000002307"), std::string::npos) << line;
    FE_PalUnRegRcvHandler(h);
}

TEST_F(FrameworkNetns, TheHostsCableUpDownUpGivesThreeNotifications) {
    // Every front port has link in this fixture; only the host's is looked at.
    auto mine = [] {
        std::vector<std::string> out;
        for (const std::string& s : link_seen.get())
            if (s.rfind("7=", 0) == 0) out.push_back(s);
        return out;
    };
    auto wait_count = [&](size_t n) {
        return eventually([&] {
            sal_dpc_drain();
            return mine().size() >= n;
        }, 10000);
    };
    ASSERT_TRUE(wait_count(1)) << "up";
    ASSERT_EQ(host_.host_ip("link set eth0 down"), 0);
    ASSERT_TRUE(wait_count(2)) << "down";
    ASSERT_EQ(host_.host_ip("link set eth0 up"), 0);
    ASSERT_TRUE(wait_count(3)) << "up again";
    EXPECT_EQ(mine(), (std::vector<std::string>{"7=1 bcmDPC", "7=0 bcmDPC", "7=1 bcmDPC"}));
}

}  // namespace

namespace {

// tcpdump in the host's namespace, verbose, until it has seen `count`
// frames to the bridge group address; its output once it is done.
class HostCapture {
public:
    HostCapture(const nstest::NetnsHost& host, int count) : out_("/tmp/swfw_tcpdump_" + std::to_string(getpid())) {
        std::remove((out_ + ".err").c_str());
        std::remove(out_.c_str());
        const std::string cmd = host.in_host("timeout 60 tcpdump -l -n -vv -e -c " + std::to_string(count) +
                                             " -i eth0 ether dst 01:80:c2:00:00:00") + " >" + out_ + " 2>" + out_ +
                                ".err &";
        started_ = std::system(cmd.c_str()) == 0 &&
                   eventually([&] { return read(out_ + ".err").find("listening on") != std::string::npos; }, 10000);
    }
    bool started() const { return started_; }
    std::string wait_done(size_t frames) {
        eventually([&] { return read(out_ + ".err").find("packets captured") != std::string::npos; }, 20000);
        (void)frames;
        return read(out_);
    }
    static std::string read(const std::string& path) {
        std::string s;
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            std::fclose(f);
        }
        return s;
    }

private:
    std::string out_;
    bool started_ = false;
};

TEST_F(FrameworkNetns, TcpdumpDecodesTheBpdusAsSent) {
    if (nstest::sh("command -v tcpdump") != 0) GTEST_SKIP() << "tcpdump is not installed";
    if (!transmit_landed()) GTEST_SKIP() << "the logical-port transmit family is still a stand-in";
    HostCapture cap(host_, 4);
    ASSERT_TRUE(cap.started());
    ASSERT_TRUE(wait_link_up(7));
    for (bpdu_kind k : {BPDU_TCN, BPDU_CONFIG, BPDU_RST, BPDU_MST}) ASSERT_EQ(bpdu_send(8, bpdu_of(k)), 0);
    const std::string out = cap.wait_done(4);
    EXPECT_NE(out.find("STP 802.1d, Topology Change"), std::string::npos) << out;
    EXPECT_NE(out.find("STP 802.1d, Config, Flags [Topology change]"), std::string::npos) << out;
    EXPECT_NE(out.find("root-id 8000.00:10:18:58:36:02"), std::string::npos) << out;
    EXPECT_NE(out.find("STP 802.1w, Rapid STP, Flags [Learn, Forward]"), std::string::npos) << out;
    EXPECT_NE(out.find("STP 802.1s, Rapid STP, CIST Flags [Learn, Forward]"), std::string::npos) << out;
    EXPECT_NE(out.find("MSTI 1"), std::string::npos) << out;
    EXPECT_NE(out.find("length 7: LLC"), std::string::npos) << "the TCN's 802.3 length\n" << out;
    EXPECT_EQ(out.find("malformed"), std::string::npos) << out;
}

}  // namespace

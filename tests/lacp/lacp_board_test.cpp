// The link aggregation manager on the simulated board: unit 0 attached as
// the boot attaches it, the protocol framework's port abstraction layer in
// front of it, frames injected and captured at the front ports. The LACP
// timers run on virtual time: the test steps the protocol timers a second
// at a time and waits for the firmware clock to pass into the next second,
// so each LACP tick falls in a second of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/helpers.h"
#include "core/sal.h"
#include "core/sal_dpc.h"
#include "lport/bcmx_rx.h"
#include "protocols/framework/proto_framework.h"
#include "protocols/lacp/lam_internal.h"
#include "managers/trunkmgr.h"
#include "switchapi/link.h"
#include "tests/managers/manager_fixture.h"
#include "tests/netservices/item_access.h"
#include "tests/system/log_watch.h"

namespace {

using pkttest::Frame;
using testsupport::eventually;

constexpr uint8_t SLOW_DA[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x02};
constexpr uint8_t PEER_MAC[6] = {0x02, 0x00, 0x00, 0x00, 0x44, 0x01};
constexpr uint8_t PEER_SYSTEM[6] = {0x02, 0x00, 0x00, 0x00, 0x44, 0x99};

fwtest::LogWatch log_watch;

// The partner's side of a LACPDU: its own information, and what it says of
// the switch's port.
struct PeerInfo {
    uint16_t sys_pri = 0x8000;
    const uint8_t* sys = PEER_SYSTEM;
    uint16_t key = 33, port_pri = 0x80, port = 7;
    uint8_t state = 0x3D;
};

void put_info(Frame& f, size_t at, uint8_t type, const PeerInfo& i) {
    f[at] = type;
    f[at + 1] = 20;
    f[at + 2] = uint8_t(i.sys_pri >> 8);
    f[at + 3] = uint8_t(i.sys_pri);
    std::memcpy(&f[at + 4], i.sys, 6);
    f[at + 10] = uint8_t(i.key >> 8);
    f[at + 11] = uint8_t(i.key);
    f[at + 12] = uint8_t(i.port_pri >> 8);
    f[at + 13] = uint8_t(i.port_pri);
    f[at + 14] = uint8_t(i.port >> 8);
    f[at + 15] = uint8_t(i.port);
    f[at + 16] = i.state;
}

// A LACPDU as a partner sends it (124 octets).
Frame lacpdu(const PeerInfo& actor, const PeerInfo& partner) {
    Frame f(124, 0);
    std::memcpy(f.data(), SLOW_DA, 6);
    std::memcpy(f.data() + 6, PEER_MAC, 6);
    f[12] = 0x88;
    f[13] = 0x09;
    f[14] = 1;
    f[15] = 1;
    put_info(f, 16, 1, actor);
    put_info(f, 36, 2, partner);
    f[56] = 3;
    f[57] = 16;
    return f;
}

// A marker PDU with a recognisable transaction id.
Frame marker(uint8_t type) {
    Frame f(124, 0);
    std::memcpy(f.data(), SLOW_DA, 6);
    std::memcpy(f.data() + 6, PEER_MAC, 6);
    f[12] = 0x88;
    f[13] = 0x09;
    f[14] = 2;
    f[15] = 1;
    f[16] = type;
    f[17] = 16;
    f[18] = 0;
    f[19] = 7;
    std::memcpy(&f[20], PEER_SYSTEM, 6);
    const uint8_t tid[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::memcpy(&f[26], tid, 4);
    return f;
}

class LacpBoard : public mgrtest::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        if (HasFatalFailure()) return;
        // Link scan starts again once the port abstraction layer listens:
        // the unit's initialisation started it, and its first reports
        // would be lost.
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
        static bool logging = (log_watch.start(), true);
        (void)logging;
        log_watch.clear();
        trunkmgr_init();  // the trunk ids in use come from the trunk manager
        FE_ProtoSupDeviceDbInit(board_info.uport_count);
        ASSERT_EQ(FE_PalInit(), 0);
        ASSERT_EQ(FE_TimerApiInit(), 0);
        ASSERT_EQ(FL_LamInit(), 0);
        lam_up_ = true;
        reported_up_ = 0;
        ASSERT_NE(FE_PalRegPortStateCallback(note_up, this), nullptr);
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 25000), 0);
        // Link scan has reported every front port up, so the chip forwards.
        const uint32_t all = (1u << board_info.uport_count) - 1;
        ASSERT_TRUE(eventually([&] {
            sal_dpc_drain();
            return reported_up_.load() == all;
        }, 10000)) << std::hex << reported_up_.load();
        // Link scan runs only while a test changes a cable: the PHY drivers
        // do not yet guard their state against a second reader.
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
        ASSERT_EQ(sal_dpc_drain(), 0);
    }
    static void note_up(int port, int link, void* self) {
        if (link && port >= 0 && port < 32) static_cast<LacpBoard*>(self)->reported_up_ |= 1u << port;
    }
    void TearDown() override {
        if (lam_up_) {
            // No frame reaches the manager while its records go.
            bcmx_rx_unregister(FL_PalRxHandler, PAL_RX_PRIORITY);
            FL_LamCleanup();
            FE_PalTerm();
            FE_TimerApiTerm();
            FE_ProtoSupDeviceDbTerm();
            EXPECT_EQ(FE_PdepLockCount(), 0) << "a lock of the manager was left behind";
        }
        ManagerTest::TearDown();
    }

    // One second of protocol time: the timers advance by 1,000 ms, and the
    // firmware's wall clock passes into the next second.
    void seconds(int n) {
        for (int s = 0; s < n; ++s) {
            const uint32_t before = sal_time();
            for (int i = 0; i < 100; ++i) FL_TimerTick(10);
            ASSERT_TRUE(eventually([&] { return sal_time() != before; }));
        }
    }
    static uint8_t set_of(std::initializer_list<int> ports, uint8_t (&set)[LAM_SET_BYTES]) {
        std::memset(set, 0, sizeof set);
        for (int p : ports) bitmap_set(set, p);
        return 0;
    }
    int enable(std::initializer_list<int> ports) {
        uint8_t set[LAM_SET_BYTES];
        set_of(ports, set);
        return FE_LamEnableLacp(set);
    }
    // Frames of a Slow Protocols subtype (1 LACP, 2 marker) that left the
    // front port of a port index (user port index + 1); the caller holds
    // the capture lock.
    std::vector<Frame> slow_frames_locked(int index, uint8_t subtype) {
        std::vector<Frame> out;
        for (auto& c : captured_)
            if (c.first == index + 1 && c.second.size() >= 15 && std::memcmp(c.second.data(), SLOW_DA, 6) == 0 &&
                c.second[14] == subtype)
                out.push_back(c.second);
        return out;
    }
    std::vector<Frame> slow_frames(int index, uint8_t subtype) {
        std::lock_guard<std::mutex> g(mu_);
        return slow_frames_locked(index, subtype);
    }
    std::vector<Frame> lacpdus_on(int index) { return slow_frames(index, 1); }
    std::vector<Frame> answers_on(int index) { return slow_frames(index, 2); }
    static int chip_port_of(int index) {
        int u = 0;
        bcm_port_t port = 0;
        bcmx_lport_to_unit_port(xbcmx_port_to_lport(index), &u, &port);
        return port;
    }
    // Waits until the transmit path has delivered `n` frames of a Slow
    // Protocols subtype (1 LACP, 2 marker) on the port.
    bool frames_reach(int index, size_t n, uint8_t subtype) {
        return wait_for([&] { return slow_frames_locked(index, subtype).size() >= n; });
    }
    bool lacpdus_reach(int index, size_t n) { return frames_reach(index, n, 1); }
    bool answered(int index) { return frames_reach(index, 1, 2); }
    void clear_captured() {
        std::lock_guard<std::mutex> g(mu_);
        captured_.clear();
    }
    // Whether the manager has taken the port's link state from link scan
    // (through the port abstraction layer, on "bcmDPC"): up at full duplex
    // enables the port for LACP, up at half duplex leaves it disabled with
    // duplex 0, down leaves it disabled with duplex 1.
    bool link_is(int index, bool up, bool full_duplex = true) {
        const bool seen = eventually([&] {
            sal_dpc_drain();
            LamPort* p = FG_LamPort(index);
            FE_PDEP_GUARD(p->AggPortLock);
            if (up && full_duplex) return p->B_PortEnabled == 1;
            return p->B_PortEnabled == 0 && p->B_PortDuplex == uint32_t(up ? 0 : 1);
        });
        sal_dpc_drain();  // the rest of the callback has run
        return seen;
    }
    // A cable change on the port's PHY; link scan reports it through the
    // port abstraction layer.
    void link(int index, bool up, bool full_duplex = true, unsigned speed = 100) {
        chip().set_link(unsigned(chip_port_of(index)), up, speed, full_duplex);
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 25000), 0);
        const bool seen = link_is(index, up, full_duplex);
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
        ASSERT_TRUE(seen);
    }
    LacpPort lacp_of(int index) {
        LamPort* p = FG_LamPort(index);
        FE_PDEP_GUARD(p->AggPortLock);
        return p->B_PortLacp ? *p->B_PortLacp : LacpPort{};
    }
    LamPortInfo info_of(int index) {
        LamPortInfo i{};
        EXPECT_EQ(FE_LamGetPortInfo(index, &i), 0);
        return i;
    }
    // A frame from the wire into a front port, through the chip and the
    // receive thread; waits until the manager has run its events.
    void receive(int index, const Frame& f) {
        tb_.board().front_ports().inject(index + 1, f.data(), f.size());
        ASSERT_EQ(sal_dpc_drain(), 0);
    }

    // A partner system on the port: short timeout, in sync, collecting and
    // distributing, its port number the port's user port.
    void partner_speaks(int index, const uint8_t* system) {
        PeerInfo actor;
        actor.sys = system;
        actor.state = 0x3F;
        actor.port = uint16_t(index + 1);
        receive(index, lacpdu(actor, PeerInfo{}));
    }
    // A cable pulled out, as the port abstraction layer reports it on
    // "bcmDPC". Link scan is left off: its restart reports every front
    // port down once, which would take the other trunk members with it.
    void cable_out(int index) {
        chip().set_link(unsigned(chip_port_of(index)), false);
        FL_ApalPortStateCallback(index, 0, nullptr);
        ASSERT_EQ(sal_dpc_drain(), 0);
    }
    uint32_t mux_of(int index) { return lacp_of(index).B_MuxStMcState; }
    // Protocol seconds pass until the ports collect and distribute (the
    // aggregate wait, then each join's settling, one port at a time).
    bool in_trunk_within(std::initializer_list<int> ports, int max_seconds = 20) {
        for (int s = 0; s <= max_seconds; ++s) {
            bool all = true;
            for (int i : ports) all = all && mux_of(i) == MUX_COLL_DIST;
            if (all) return true;
            seconds(1);
        }
        return false;
    }
    uint32_t selected_of(int index) { return lacp_of(index).B_SelectionState; }
    // Chip trunk group 0 or 1: enabled, with its chip-port map.
    uint32_t chip_trunk(int group) {
        const uint64_t v = chip().reg(group == 0 ? "TRUNK_GRP0_CTL" : "TRUNK_GRP1_CTL", 0);
        return (v >> 27 & 1) ? uint32_t(v & 0xFFFFFF) : 0;
    }
    static uint32_t chip_ports(std::initializer_list<int> indexes) {
        uint32_t m = 0;
        for (int i : indexes) m |= 1u << chip_port_of(i);
        return m;
    }

    // Ports 6 and 7 run LACP with one partner: trunk 0 in the chip.
    void lacp_trunk_of_6_and_7();

    bool lam_up_ = false;
    std::atomic<uint32_t> reported_up_{0};
};

// ---------------------------------------------------------------- start-up

TEST_F(LacpBoard, StartUpBindsEveryPortToItsOwnIndividualAggregator) {
    ASSERT_EQ(g_lam.count, 26);
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(i);
        LamAggregator* a = FG_LamAgg(i);
        LamPort* p = FG_LamPort(i);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->B_AggId, uint32_t(1024 + i));
        EXPECT_EQ(std::string(a->name), "Aggregator" + std::to_string(1024 + i));
        EXPECT_EQ(a->B_TmmLagHandle, -1);
        EXPECT_EQ(a->B_TrunkType, uint32_t(TRUNK_INDIVIDUAL));
        EXPECT_EQ(a->B_DesignatedPort, i);
        EXPECT_EQ(p->B_PortAgg, a);
        EXPECT_EQ(p->B_PortActorAdminKey, 1000);
        EXPECT_EQ(p->B_PortPartnerAdminKey, 1000);
        EXPECT_EQ(p->B_PortActorOperKey, 1000);
        EXPECT_EQ(p->B_PortPartnerOperKey, 1000);
        EXPECT_EQ(p->B_PortPriority, 1001 + i);
        EXPECT_EQ(p->B_RxTxEnabled, 1u);
        EXPECT_EQ(p->B_LacpEnabled, 0u);
        EXPECT_EQ(FE_LamIsPortInTrunk(i), LAM_E_NOT_IN_TRUNK);
    }
    uint8_t mac[6], sw[6];
    ASSERT_EQ(FE_LamGetSystemMac(mac), 0);
    FE_PdepGetSwitchMac(0, sw);
    EXPECT_EQ(std::memcmp(mac, sw, 6), 0);
    // The manager's id space.
    LamAggregator* a = nullptr;
    const struct {
        int id, rv;
    } ids[] = {{0, 0}, {25, 0}, {26, 252}, {1023, 252}, {1024, 0}, {1049, 0}, {1050, 252}, {-1, 252}};
    for (const auto& c : ids) EXPECT_EQ(FG_LamGetAggregator(c.id, &a), c.rv) << c.id;
    EXPECT_EQ(FE_LamGetPortInfo(26, nullptr), LAM_E_RANGE);
    EXPECT_EQ(FE_LamGetPortInfo(3, nullptr), LAM_E_NO_LACP);
}

TEST_F(LacpBoard, RestoreSetsTheReservedMulticastPassBitSoSlowProtocolsReachTheManager) {
    // Before: the chip drops frames to the Slow Protocols address.
    EXPECT_EQ(chip().reg("SPECIAL_MNGT", 0) & 1u, 0u);
    receive(4, marker(1));
    EXPECT_TRUE(answers_on(4).empty());
    FE_LamRestoreConfig();
    EXPECT_EQ(chip().reg("SPECIAL_MNGT", 0) & 1u, 1u);
    LamPdbPortConfig c;
    EXPECT_EQ(FG_LamPdbGetPortConfig(&c, 0), -1);
    receive(4, marker(1));
    EXPECT_TRUE(answered(4));
}

// ---------------------------------------------------------------- marker

TEST_F(LacpBoard, MarkerOnAPortWithoutLacpIsAnsweredWith128OctetsFromTheSwitch) {
    FE_LamRestoreConfig();
    receive(5, marker(1));
    ASSERT_TRUE(answered(5));
    const Frame answer = answers_on(5)[0];
    ASSERT_GE(answer.size(), 128u);
    const Frame asked = marker(1);
    uint8_t sw[6];
    FE_PdepGetSwitchMac(0, sw);
    EXPECT_EQ(answer[16], 0x02);
    EXPECT_EQ(std::memcmp(&answer[6], sw, 6), 0);
    EXPECT_EQ(std::memcmp(answer.data(), SLOW_DA, 6), 0);
    EXPECT_EQ(std::memcmp(&answer[12], &asked[12], 4), 0);
    EXPECT_EQ(std::memcmp(&answer[17], &asked[17], 124 - 17), 0) << "requester and transaction id unchanged";
    // A response and a foreign TLV type are not answered.
    clear_captured();
    for (const Frame& f : {marker(2), marker(9)}) receive(5, f);
    receive(6, marker(1));  // positive control: the path still answers
    ASSERT_TRUE(answered(6));
    EXPECT_TRUE(answers_on(5).empty());
}

// ---------------------------------------------------------------- transmit

TEST_F(LacpBoard, EnabledPortSendsItsFirstLacpduAfterTwoSecondsWithTheFixedOctets) {
    FE_LamRestoreConfig();
    ASSERT_EQ(enable({2}), 0);
    EXPECT_TRUE(log_watch.seen("LACP is enabled on port 3"));
    // While the configuration runs the transmission waits 2,000 ms.
    EXPECT_TRUE(lacpdus_on(2).empty());
    seconds(2);
    ASSERT_TRUE(lacpdus_reach(2, 1));
    const Frame f = lacpdus_on(2)[0];
    ASSERT_GE(f.size(), 124u);
    uint8_t sw[6];
    FE_PdepGetSwitchMac(0, sw);
    uint16_t pri = 0;
    FE_LamGetSystemPriority(&pri);
    const LamPortInfo info = info_of(2);
    Frame want(124, 0);
    std::memcpy(want.data(), SLOW_DA, 6);
    std::memcpy(&want[6], sw, 6);
    const uint8_t fixed[] = {0x88, 0x09, 0x01, 0x01, 0x01, 0x14};
    std::memcpy(&want[12], fixed, sizeof fixed);
    want[18] = uint8_t(pri >> 8);
    want[19] = uint8_t(pri);
    std::memcpy(&want[20], sw, 6);
    want[26] = uint8_t(info.oper_key >> 8);
    want[27] = uint8_t(info.oper_key);
    want[28] = uint8_t(1003 >> 8);
    want[29] = uint8_t(1003 & 0xFF);
    want[30] = 0;
    want[31] = 3;  // actor port: user port 3
    // The actor state moves on as selection and the mux run; the first
    // PDU left while the port was still defaulted and unsynchronised.
    want[32] = f[32];
    EXPECT_EQ(f[32] & 0x4F, 0x45) << "active, aggregatable, defaulted, long timeout, not in sync";
    // Partner: the admin values, index + 1 each, before any LACPDU came.
    const uint8_t partner[] = {0x02, 0x14, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0x00, 0x03, 0x00, 0x03, 0x00, 0x03};
    std::memcpy(&want[36], partner, sizeof partner);
    want[52] = f[52];
    const uint8_t collector[] = {0x03, 0x10, 0x00, 0x0A};
    std::memcpy(&want[56], collector, sizeof collector);
    EXPECT_EQ(Frame(f.begin(), f.begin() + 124), want);
    EXPECT_EQ(info.actor_state & 0x47, 0x45) << "active, aggregatable, defaulted, long timeout";
    EXPECT_EQ(info.partner_state & LACP_ST_TIMEOUT, LACP_ST_TIMEOUT) << "Expired assumes a short partner timeout";
}

TEST_F(LacpBoard, PeriodicTransmissionFollowsThePartnersTimeout) {
    FE_LamRestoreConfig();
    ASSERT_EQ(enable({2}), 0);
    seconds(2);
    ASSERT_TRUE(lacpdus_reach(2, 1));
    // Expired: the partner is taken to ask for short timeouts, one a second.
    const struct {
        uint8_t partner_state;
        int seconds;
        size_t sent;
    } cases[] = {{0x07, 5, 5}, {0x05, 60, 2}};
    const LamPortInfo me = info_of(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.partner_state));
        PeerInfo actor;
        actor.state = c.partner_state;
        PeerInfo partner;
        partner.sys_pri = me.actor_sys_pri;
        partner.sys = me.actor_sys_mac;
        partner.key = me.oper_key;
        partner.port_pri = me.port_priority;
        partner.port = 3;
        partner.state = me.actor_state;
        receive(2, lacpdu(actor, partner));
        ASSERT_TRUE(eventually([&] { return lacp_of(2).B_RecvStMcState == RX_CURRENT; }));
        seconds(3);  // the timeout change and the new partner's aggregator (2 s wait) settle
        const size_t before = lacpdus_on(2).size();
        for (int s = 0; s < c.seconds; ++s) {
            seconds(1);
            receive(2, lacpdu(actor, partner));  // keeps the partner current
        }
        ASSERT_TRUE(lacpdus_reach(2, before + c.sent));
        seconds(1);
        // Nothing beyond: one a second for short, one per 30 s for long,
        // give or take the tick that ends the window.
        const size_t sent = lacpdus_on(2).size() - before;
        EXPECT_GE(sent, c.sent);
        EXPECT_LE(sent, c.sent + 1);
    }
}

TEST_F(LacpBoard, NoMoreThanThreeLacpdusLeaveAPortInOneSecond) {
    FE_LamRestoreConfig();
    ASSERT_EQ(enable({4}), 0);
    seconds(3);
    ASSERT_TRUE(lacpdus_reach(4, 1));
    LamPort* p = FG_LamPort(4);
    // Five requests within one wall-clock second: three go out at once, the
    // rest wait for the retry a second later. Repeated if the second turns.
    for (int attempt = 0; attempt < 5; ++attempt) {
        uint32_t sent_before;
        {
            FE_PDEP_GUARD(p->AggPortLock);
            sent_before = p->B_PortLacp->B_LacpduTxCount;
        }
        const uint32_t second = sal_time();
        for (int i = 0; i < 5; ++i) {
            FL_LacpPostEvent(4, EN_LACP_EV_PERIODIC, 0);
            FG_LacpRunScheduler();
        }
        if (sal_time() != second) continue;
        FE_PDEP_GUARD(p->AggPortLock);
        EXPECT_LE(p->B_PortLacp->B_LacpduTxCount - sent_before, 3u);
        EXPECT_GE(p->B_PortLacp->B_LacpduTxCount - sent_before, 1u);
        EXPECT_EQ(p->B_PortLacp->B_Ntt, 1u) << "the fourth waits";
        EXPECT_EQ(FE_TimerIsRunning(p->B_PortLacp->B_TxRetryTimer), 1);
        return;
    }
    FAIL() << "no attempt stayed within one second";
}

TEST_F(LacpBoard, HalfDuplexLinkSendsNothingUntilItRelinksAtFullDuplex) {
    FE_LamRestoreConfig();
    link(6, false);
    link(6, true, false);
    {
        LamPort* p = FG_LamPort(6);
        FE_PDEP_GUARD(p->AggPortLock);
        EXPECT_EQ(p->B_PortEnabled, 0u);
        EXPECT_EQ(p->B_PortDuplex, 0u);
    }
    ASSERT_EQ(enable({6, 7}), 0);
    seconds(4);
    ASSERT_TRUE(lacpdus_reach(7, 2)) << "positive control: a full-duplex port sends";
    EXPECT_TRUE(lacpdus_on(6).empty());
    EXPECT_EQ(lacp_of(6).B_RecvStMcState, uint32_t(RX_PORT_DISABLED));
    link(6, false);
    {
        LamPort* p = FG_LamPort(6);
        FE_PDEP_GUARD(p->AggPortLock);
        EXPECT_EQ(p->B_PortDuplex, 1u) << "a down link counts as full duplex";
    }
    link(6, true, true);
    seconds(2);
    EXPECT_TRUE(lacpdus_reach(6, 1));
}

// ---------------------------------------------------------------- receive

TEST_F(LacpBoard, ReceiveMachineRecordsThePartnerThenExpiresAndDefaults) {
    FE_LamRestoreConfig();
    ASSERT_EQ(FE_LamSetPortTimeout(8, 1, 0), 0);
    ASSERT_EQ(enable({8}), 0);
    EXPECT_EQ(lacp_of(8).B_RecvStMcState, uint32_t(RX_EXPIRED));
    seconds(2);  // the tick's first period, after which it ticks each second
    PeerInfo actor;
    actor.state = 0x07;
    receive(8, lacpdu(actor, PeerInfo{}));
    ASSERT_TRUE(eventually([&] { return lacp_of(8).B_RecvStMcState == RX_CURRENT; }));
    LamPortInfo i = info_of(8);
    EXPECT_EQ(i.partner_sys_pri, 0x8000);
    EXPECT_EQ(std::memcmp(i.partner_sys_mac, PEER_SYSTEM, 6), 0);
    EXPECT_EQ(i.partner_key, 33);
    EXPECT_STREQ(FE_LacpRcvStateName(i.rx_state), "Current");
    // Short actor timeout: Expired at the 3rd tick without LACPDUs, then
    // Defaulted at the 4th after that.
    seconds(2);
    EXPECT_EQ(lacp_of(8).B_RecvStMcState, uint32_t(RX_CURRENT));
    seconds(1);
    EXPECT_EQ(lacp_of(8).B_RecvStMcState, uint32_t(RX_EXPIRED));
    seconds(3);
    EXPECT_EQ(lacp_of(8).B_RecvStMcState, uint32_t(RX_EXPIRED));
    seconds(1);
    EXPECT_EQ(lacp_of(8).B_RecvStMcState, uint32_t(RX_DEFAULTED));
    i = info_of(8);
    EXPECT_EQ(i.partner_sys_pri, 9) << "the partner admin values: index + 1";
    EXPECT_EQ(i.partner_key, 9);
    EXPECT_EQ(i.actor_state & LACP_ST_DEFAULTED, LACP_ST_DEFAULTED);
}

TEST_F(LacpBoard, BadLacpdusAreCountedAsIllegalAndChangeNothing) {
    FE_LamRestoreConfig();
    ASSERT_EQ(enable({9}), 0);
    PeerInfo actor;
    Frame good = lacpdu(actor, PeerInfo{});
    Frame short_pdu = good;
    short_pdu.resize(73);
    short_pdu.resize(60, 0);
    Frame bad_len = good;
    bad_len[17] = 19;
    Frame bad_collector = good;
    bad_collector[57] = 15;
    Frame other_subtype = good;
    other_subtype[14] = 3;
    Frame odd_types = good;  // TLV types are not checked
    odd_types[16] = 9;
    odd_types[36] = 9;
    const struct {
        const char* name;
        const Frame& f;
        uint32_t illegal;
        uint32_t rx_state;
    } cases[] = {{"short", short_pdu, 1, RX_EXPIRED},
                 {"actor length 19", bad_len, 2, RX_EXPIRED},
                 {"collector length 15", bad_collector, 3, RX_EXPIRED},
                 {"subtype 3", other_subtype, 4, RX_EXPIRED},
                 {"TLV types 9", odd_types, 4, RX_CURRENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receive(9, c.f);
        ASSERT_TRUE(eventually([&] { return lacp_of(9).B_IllegalRxCount == c.illegal && lacp_of(9).B_RecvStMcState == c.rx_state; }))
            << lacp_of(9).B_IllegalRxCount << " " << lacp_of(9).B_RecvStMcState;
    }
}

// ---------------------------------------------------------------- configuration

TEST_F(LacpBoard, SettersLogTheirTextsAndRestartOnlyWhenAsked) {
    const struct {
        int (*set)(int, int);
        int port, restart;
        const char* text;
    } cases[] = {
        {[](int p, int r) { return FE_LamSetPortPriority(p, 2000, r); }, 4, 0, "Port priority for port 5 set to 2000"},
        {[](int p, int r) { return FE_LamSetPortAdminKey(p, 77, r); }, 4, 0, "Port admin key for port 5 set to 77"},
        {[](int p, int r) { return FE_LamSetPortTimeout(p, 1, r); }, 24, 1,
         "Timeout for port G1 set to short; LACP state will be reseted"},
        {[](int p, int r) { return FE_LamSetPortTimeout(p, 0, r); }, 25, 0, nullptr},  // unchanged: silent
    };
    ASSERT_EQ(enable({24}), 0);
    for (const auto& c : cases) {
        size_t before;
        {
            std::lock_guard<std::mutex> g(log_watch.m);
            before = log_watch.texts.size();
        }
        EXPECT_EQ(c.set(c.port, c.restart), 0);
        if (c.text) {
            EXPECT_TRUE(log_watch.seen(c.text)) << c.text;
        } else {
            std::lock_guard<std::mutex> g(log_watch.m);
            EXPECT_EQ(log_watch.texts.size(), before);
        }
    }
    EXPECT_TRUE(log_watch.seen("LACP is disabled on port G1"));
    EXPECT_TRUE(log_watch.seen("LACP is enabled on port G1"));
    EXPECT_EQ(lacp_of(24).B_ActorPortAdminState, LACP_ADMIN_STATE_SHORT) << "the restart took the new timeout";
    uint16_t v = 0;
    EXPECT_EQ(FE_LamGetPortPriority(4, &v), 0);
    EXPECT_EQ(v, 2000);
    EXPECT_EQ(FE_LamGetPortPriority(4, nullptr), LAM_E_NULL);
    EXPECT_EQ(FE_LamGetPortPriority(26, &v), LAM_E_BAD_PORT);
    ASSERT_EQ(FE_LamSetSystemPriority(30610, 0), 0);
    EXPECT_TRUE(log_watch.seen("System priority set to 30610"));
}

TEST_F(LacpBoard, EnablingAPortOfAStaticTrunkAnswers256AndEnablesNothing) {
    uint8_t changed[LAM_SET_BYTES] = {};
    FG_LamDetachPortFromAgg(1, changed);
    FG_LamAttachPortToAgg(1, 1024 + 1, TRUNK_STATIC, changed);
    EXPECT_EQ(FE_LamIsPortInTrunk(1), LAM_E_IN_TRUNK);
    EXPECT_EQ(enable({0, 1}), LAM_E_IN_TRUNK);
    EXPECT_TRUE(log_watch.seen("LACP is enabled on port 1"));
    EXPECT_TRUE(log_watch.seen("Enabling LACP on port 2: port already in trunk"));
    EXPECT_EQ(FE_LamGetPortInfo(0, nullptr), LAM_E_NO_LACP);
    EXPECT_EQ(FE_LamGetPortInfo(1, nullptr), LAM_E_NO_LACP);
    // Disabling gives the port back to an individual aggregator.
    ASSERT_EQ(enable({0}), 0);
    EXPECT_NE(FG_LamPort(0)->B_PortAgg, FG_LamAgg(1)) << "selection takes an aggregator of its own";
    uint8_t set[LAM_SET_BYTES];
    set_of({0}, set);
    ASSERT_EQ(FE_LamDisableLacp(set), 0);
    EXPECT_EQ(FE_LamGetPortInfo(0, nullptr), LAM_E_NO_LACP);
    EXPECT_EQ(FG_LamPort(0)->B_PortLacp, nullptr);
    ASSERT_NE(FG_LamPort(0)->B_PortAgg, nullptr);
    EXPECT_EQ(FG_LamPort(0)->B_PortAgg->B_TrunkType, uint32_t(TRUNK_INDIVIDUAL));
}

TEST_F(LacpBoard, CompatibleLacpPortsShareAFreshKeyAndOthersGetTheirOwn) {
    ASSERT_EQ(enable({10, 11, 24}), 0);
    auto key = [](int i) {
        LamPort* p = FG_LamPort(i);
        FE_PDEP_GUARD(p->AggPortLock);
        return p->B_PortActorOperKey;
    };
    const uint16_t k10 = key(10);
    EXPECT_NE(k10, 1000) << "the first of a group gets a fresh key";
    EXPECT_EQ(key(11), k10);
    EXPECT_NE(key(24), k10) << "a gigabit port is not compatible";
    // Down: the admin key; up again: a key computed afresh (the group's
    // once the link settles at the group's speed), and the machines start
    // over from Expired.
    link(11, false);
    EXPECT_EQ(key(11), 1000);
    EXPECT_EQ(lacp_of(11).B_RecvStMcState, uint32_t(RX_PORT_DISABLED));
    link(11, true);
    EXPECT_NE(key(11), 1000);
    EXPECT_EQ(lacp_of(11).B_RecvStMcState, uint32_t(RX_EXPIRED));
    EXPECT_EQ(key(12), 1000) << "a port without LACP carries its admin key";
}

// ---------------------------------------------------------------- trunks

constexpr uint8_t SYSTEM_A[6] = {0x02, 0x00, 0x00, 0x00, 0xA0, 0x01};
constexpr uint8_t SYSTEM_B[6] = {0x02, 0x00, 0x00, 0x00, 0xB0, 0x01};
constexpr uint8_t SYSTEM_C[6] = {0x02, 0x00, 0x00, 0x00, 0xC0, 0x01};
constexpr uint8_t SYSTEM_D[6] = {0x02, 0x00, 0x00, 0x00, 0xD0, 0x01};

void LacpBoard::lacp_trunk_of_6_and_7() {
    FE_LamRestoreConfig();
    ASSERT_EQ(enable({6, 7}), 0);
    partner_speaks(6, SYSTEM_A);
    partner_speaks(7, SYSTEM_A);
    ASSERT_TRUE(in_trunk_within({6, 7}));
    ASSERT_EQ(chip_trunk(0), chip_ports({6, 7}));
}

TEST_F(LacpBoard, FiveLinksToOnePartnerPutFourInTheTrunkAndTheFifthOnStandby) {
    FE_LamRestoreConfig();
    ASSERT_EQ(FE_LamSetSystemPriority(30610, 0), 0);  // below the partner's: the actor's priorities decide
    ASSERT_EQ(enable({0, 1, 2, 3, 4}), 0);
    for (int i = 0; i < 5; ++i) partner_speaks(i, SYSTEM_A);
    ASSERT_TRUE(in_trunk_within({0, 1, 2, 3}));
    seconds(2);  // the fifth has had its events too
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mux_of(i), uint32_t(MUX_COLL_DIST));
        EXPECT_EQ(info_of(i).trunk_id, 0);
        EXPECT_EQ(info_of(i).agg_id, info_of(0).agg_id);
    }
    EXPECT_STREQ(FE_LacpSelectedStateName(selected_of(4)), "Standby");
    EXPECT_NE(mux_of(4), uint32_t(MUX_COLL_DIST));
    EXPECT_EQ(info_of(4).trunk_id, -1);
    EXPECT_EQ(chip_trunk(0), chip_ports({0, 1, 2, 3}));
    EXPECT_EQ(FE_LamIsPortInTrunk(4), LAM_E_IN_TRUNK) << "a standby port keeps its aggregator";

    // A trunk member leaves: the standby port takes its place.
    cable_out(1);
    ASSERT_TRUE(in_trunk_within({0, 2, 3, 4}));
    EXPECT_EQ(selected_of(4), uint32_t(SEL_TRUE));
    EXPECT_EQ(mux_of(4), uint32_t(MUX_COLL_DIST));
    EXPECT_EQ(chip_trunk(0), chip_ports({0, 2, 3, 4}));
}

TEST_F(LacpBoard, ABetterFifthPortBumpsTheWorstMemberOfAFullTrunk) {
    FE_LamRestoreConfig();
    ASSERT_EQ(FE_LamSetSystemPriority(30610, 0), 0);  // the actor's port priorities decide
    ASSERT_EQ(enable({1, 2, 3, 4}), 0);
    for (int i = 1; i < 5; ++i) partner_speaks(i, SYSTEM_A);
    ASSERT_TRUE(in_trunk_within({1, 2, 3, 4}));
    // Port index 0 has the best priority (1001): it first waits on
    // Standby, the worst member (index 4) gives its place up, and the
    // newcomer takes it.
    ASSERT_EQ(enable({0}), 0);
    partner_speaks(0, SYSTEM_A);
    ASSERT_TRUE(in_trunk_within({0, 1, 2, 3}));
    seconds(2);
    EXPECT_EQ(selected_of(4), uint32_t(SEL_STANDBY));
    EXPECT_NE(mux_of(4), uint32_t(MUX_COLL_DIST));
    EXPECT_EQ(chip_trunk(0), chip_ports({0, 1, 2, 3}));
}

TEST_F(LacpBoard, LacpTrunksTakeIdsZeroAndOneForFastEthernetAndTwoForGigabit) {
    FE_LamRestoreConfig();
    ASSERT_EQ(enable({0, 1, 2, 3, 4, 5, 24, 25}), 0);
    const struct {
        const uint8_t* system;
        int a, b;
        int trunk;
    } cases[] = {{SYSTEM_A, 0, 1, 0}, {SYSTEM_B, 2, 3, 1}, {SYSTEM_C, 4, 5, -1}, {SYSTEM_D, 24, 25, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trunk);
        partner_speaks(c.a, c.system);
        partner_speaks(c.b, c.system);
        if (c.trunk >= 0) {
            ASSERT_TRUE(in_trunk_within({c.a, c.b}));
        } else {
            seconds(4);
        }
        EXPECT_EQ(info_of(c.a).trunk_id, c.trunk);
        EXPECT_EQ(info_of(c.b).trunk_id, c.trunk);
        if (c.trunk >= 0) {
            EXPECT_EQ(mux_of(c.a), uint32_t(MUX_COLL_DIST));
            EXPECT_EQ(trunkmgr_port_trunk_get(c.a + 1), c.trunk);
        } else {
            // A third Fast Ethernet trunk: no hardware trunk is left for it
            // although id 2 is free; the ports stay unselected.
            EXPECT_EQ(FG_TmmConstraintCheck(c.a, nullptr, 0), LAM_E_NO_HW_TRUNK);
            EXPECT_EQ(selected_of(c.a), uint32_t(SEL_FALSE));
            EXPECT_EQ(mux_of(c.a), uint32_t(MUX_DETACHED));
        }
    }
    EXPECT_EQ(chip_trunk(0), chip_ports({0, 1}));
    EXPECT_EQ(chip_trunk(1), chip_ports({2, 3}));
    EXPECT_EQ(trunkmgr_trunk_count_get(), 3);
}

// A restart (a setter with restart) while another thread is running the
// event scheduler, as "timer_thread" does each tick: the disable's event
// waits in the queue, and the enable that follows must not find the port
// still in its LACP trunk (it answered 256 and left LACP off on the port).
TEST_F(LacpBoard, ARestartWhileTheSchedulerRunsElsewhereEnablesThePortAgain) {
    ASSERT_NO_FATAL_FAILURE(lacp_trunk_of_6_and_7());
    {
        FE_PDEP_GUARD(g_lam.event_lock);
        g_lam.scheduler_running = 1;  // another thread is in its batch
    }
    std::atomic<int> result{-1};
    std::thread setter([&] { result = FE_LamSetPortPriority(6, 900, 1); });
    // The disable's event is queued for the running scheduler.
    ASSERT_TRUE(eventually([] {
        FE_PDEP_GUARD(g_lam.event_lock);
        return g_lam.event_head.next != &g_lam.event_head;
    }));
    // That thread's batch ends; it then runs what was queued meanwhile.
    {
        FE_PDEP_GUARD(g_lam.event_lock);
        g_lam.scheduler_running = 0;
    }
    FG_LacpRunScheduler();
    setter.join();
    EXPECT_EQ(result.load(), 0);
    LamPort* p = FG_LamPort(6);
    {
        FE_PDEP_GUARD(p->AggPortLock);
        EXPECT_EQ(p->B_LacpEnabled, 1u) << "LACP runs on the port again";
        EXPECT_EQ(p->B_PortPriority, 900);
    }
    // Positive control of the whole: with its partner it rejoins the trunk.
    partner_speaks(6, SYSTEM_A);
    EXPECT_TRUE(in_trunk_within({6, 7}));
}

TEST_F(LacpBoard, LosingBothLinksRemovesTheHardwareTrunk) {
    ASSERT_NO_FATAL_FAILURE(lacp_trunk_of_6_and_7());
    const int agg = info_of(6).agg_id;
    EXPECT_TRUE(log_watch.wait_for("Trunk group 1 updated with ports=7,8 for aggregator " + std::to_string(agg)));
    cable_out(6);
    EXPECT_EQ(chip_trunk(0), chip_ports({7}));
    cable_out(7);
    const std::string removed = "Trunk group 1 removed for aggregator " + std::to_string(agg);
    EXPECT_TRUE(log_watch.wait_for(removed));
    EXPECT_EQ(chip_trunk(0), 0u);
    EXPECT_EQ(trunkmgr_trunk_count_get(), 0);
    // The ports' machines run on meanwhile: one removal, one line.
    seconds(5);
    EXPECT_EQ(log_watch.count(removed), 1);
}

TEST_F(LacpBoard, StaticTrunkMemberChecks) {
    link(10, false);
    link(10, true, false);  // half duplex
    link(11, false);
    link(11, true, true, 10);  // 10 Mbit/s
    uint8_t in_trunk[LAM_SET_BYTES];
    set_of({12, 13}, in_trunk);
    ASSERT_EQ(FE_LamConfigTrunk("in", in_trunk, 2, 0, 1), 0);
    const struct {
        const char* what;
        std::initializer_list<int> ports;
        int rv;
    } cases[] = {{"empty", {}, LAM_E_EMPTY},         {"beyond the ports", {8, 26}, LAM_E_RANGE},
                 {"other speed", {8, 11}, LAM_E_SPEED}, {"half duplex", {8, 10}, LAM_E_DUPLEX},
                 {"in a trunk", {8, 12}, LAM_E_IN_TRUNK}, {"good", {8, 9}, 0}};
    for (const auto& c : cases) {
        uint8_t set[LAM_SET_BYTES] = {};
        for (int p : c.ports) bitmap_set(set, p);
        EXPECT_EQ(FE_LamCheckTrunkPorts(set), c.rv) << c.what;
    }
    // Configuration itself refuses a port beyond the board's, a port that
    // runs LACP and a second trunk of the same name.
    uint8_t set[LAM_SET_BYTES];
    set_of({8, 26}, set);
    EXPECT_EQ(FE_LamConfigTrunk("s", set, 2, 0, 1), LAM_E_RANGE);
    ASSERT_EQ(enable({9}), 0);
    set_of({8, 9}, set);
    EXPECT_EQ(FE_LamConfigTrunk("s", set, 2, 0, 1), LAM_E_LACP_PORT);
    set_of({8, 14}, set);
    EXPECT_EQ(FE_LamConfigTrunk("in", set, 2, 0, 1), LAM_E_TRUNK_EXISTS);
    EXPECT_EQ(FE_LamIsPortInTrunk(8), LAM_E_NOT_IN_TRUNK);
}

TEST_F(LacpBoard, StaticTrunkSettlesAfterAJoinAndIsRebuiltFromItsRememberedName) {
    uint8_t set[LAM_SET_BYTES];
    set_of({14, 15}, set);
    ASSERT_EQ(FE_LamConfigTrunk("st1", set, 2, 0, 2), 0);
    LamTrunkInfo t{};
    std::strcpy(t.name, "st1");
    ASSERT_EQ(FE_LamGetTrunkInfo(-1, &t), 0);
    const int tid = t.trunk_id;
    EXPECT_EQ(tid, 0);
    EXPECT_EQ(t.kind, 1u);
    EXPECT_EQ(t.count, 2u);
    EXPECT_EQ(chip_trunk(0), chip_ports({14, 15}));
    auto rxtx = [](int i) {
        LamPort* p = FG_LamPort(i);
        FE_PDEP_GUARD(p->AggPortLock);
        return p->B_RxTxEnabled;
    };

    // A join rewrites the trunk and keeps every member quiet for 10 ms.
    ASSERT_EQ(FE_LamAddPortToTrunk(tid, 16), 0);
    EXPECT_EQ(FE_LamAddPortToTrunk(tid, 16), LAM_E_ALREADY_IN_TRUNK);
    EXPECT_EQ(chip_trunk(0), chip_ports({14, 15, 16}));
    for (int i : {14, 15}) EXPECT_EQ(rxtx(i), 0u) << i;
    FL_TimerTick(10);
    ASSERT_TRUE(eventually([&] { return rxtx(14) == 1 && rxtx(15) == 1 && rxtx(16) == 1; }));

    // The last member leaves: the trunk is remembered under its id and a
    // port added to that id builds it again with the same name.
    for (int i : {14, 15, 16}) ASSERT_EQ(FE_LamRemovePortFromTrunk(tid, i), 0) << i;
    EXPECT_EQ(chip_trunk(0), 0u);
    EXPECT_EQ(FE_LamIsPortInTrunk(14), LAM_E_NOT_IN_TRUNK);
    ASSERT_EQ(FE_LamAddPortToTrunk(tid, 17), 0);
    LamTrunkInfo again{};
    std::strcpy(again.name, "st1");
    ASSERT_EQ(FE_LamGetTrunkInfo(-1, &again), 0);
    EXPECT_EQ(again.count, 1u);
    EXPECT_TRUE(bitmap_test(again.members, 17));
    EXPECT_EQ(chip_trunk(again.trunk_id), chip_ports({17}));
    ASSERT_EQ(FE_LamDeleteTrunk(again.trunk_id), 0);
    EXPECT_EQ(FE_LamIsPortInTrunk(17), LAM_E_NOT_IN_TRUNK);
    EXPECT_EQ(trunkmgr_trunk_count_get(), 0);
}

}  // namespace

// ---------------------------------------------------------------- item "lacp"

namespace {

// The item's bytes as the settings store streams them.
std::vector<uint8_t> item_bytes;
size_t item_at = 0;
int item_get(void* out, int n) {
    if (n < 0 || item_at + size_t(n) > item_bytes.size()) return 0;
    std::memcpy(out, item_bytes.data() + item_at, size_t(n));
    item_at += size_t(n);
    return n;
}
int item_put(const void* in, int n) {
    const auto* b = static_cast<const uint8_t*>(in);
    item_bytes.insert(item_bytes.end(), b, b + n);
    return n;
}
const serialize_access item_access = {nullptr, nullptr, item_get, item_put, nullptr, nullptr, nullptr, nullptr};

std::vector<uint8_t> save_item() {
    item_bytes.clear();
    EXPECT_EQ(FL_LamConfigHandler(SERIALIZE_OP_SAVE, &item_access), 118);
    return item_bytes;
}
void load_item(const std::vector<uint8_t>& bytes) {
    item_bytes = bytes;
    item_at = 0;
    EXPECT_EQ(FL_LamConfigHandler(SERIALIZE_OP_LOAD, &item_access), 118);
}

// The factory bytes: criterion 1, priority 30610, keys 1000, port
// priorities 1001 + i, no short timeout, no LACP.
std::vector<uint8_t> factory_item() {
    std::vector<uint8_t> b = {0x01, 0x00, 0x00, 0x00, 0x92, 0x77};
    for (int i = 0; i < 26; ++i) {
        const uint16_t prio = uint16_t(1001 + i);
        const uint8_t port[] = {0xE8, 0x03, uint8_t(prio), uint8_t(prio >> 8)};
        b.insert(b.end(), port, port + 4);
    }
    b.resize(118, 0);
    return b;
}

TEST_F(LacpBoard, LacpItemSavesTheFactoryLayoutAndLoadsBackWithoutDisturbingRunningPorts) {
    EXPECT_EQ(FL_LamConfigHandler(SERIALIZE_OP_VERSION, &item_access), int(0x88740003));
    EXPECT_EQ(FL_LamConfigHandler(SERIALIZE_OP_COUNT, &item_access), 118);
    load_item(factory_item());
    uint16_t pri = 0;
    FE_LamGetSystemPriority(&pri);
    EXPECT_EQ(pri, 30610);
    EXPECT_EQ(save_item(), factory_item());

    // Ports 1 and 2 run LACP; a short timeout on port 2.
    std::vector<uint8_t> running = factory_item();
    constexpr size_t timeouts_at = 6 + 4 * 26, lacp_at = timeouts_at + 4;
    running[timeouts_at] = 0x02;
    running[lacp_at] = 0x03;
    load_item(running);
    EXPECT_EQ(save_item(), running);
    const LacpPort* l0 = FG_LamPort(0)->B_PortLacp;
    const LacpPort* l1 = FG_LamPort(1)->B_PortLacp;
    ASSERT_NE(l0, nullptr);
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(lacp_of(1).B_ActorPortAdminState, LACP_ADMIN_STATE_SHORT);

    // The same configuration again: LACP keeps running, nothing restarts.
    log_watch.clear();
    load_item(running);
    EXPECT_FALSE(log_watch.seen("LACP is disabled on port 1"));
    EXPECT_FALSE(log_watch.seen("LACP is disabled on port 2"));
    EXPECT_EQ(FE_LamGetPortInfo(0, nullptr), 0);
    EXPECT_EQ(FE_LamGetPortInfo(1, nullptr), 0);

    // Only port 2's key: port 2 restarts, port 1 does not.
    std::vector<uint8_t> key_changed = running;
    key_changed[6 + 4 * 1] = 0x22;
    log_watch.clear();
    load_item(key_changed);
    EXPECT_TRUE(log_watch.seen("LACP is disabled on port 2"));
    EXPECT_TRUE(log_watch.seen("LACP is enabled on port 2"));
    EXPECT_FALSE(log_watch.seen("LACP is disabled on port 1"));
    uint16_t key = 0;
    FE_LamGetPortAdminKey(1, &key);
    EXPECT_EQ(key, 0x0322);

    // Only the system priority: every enabled port restarts.
    std::vector<uint8_t> pri_changed = key_changed;
    pri_changed[4] = 0x00;
    pri_changed[5] = 0x80;
    log_watch.clear();
    load_item(pri_changed);
    EXPECT_TRUE(log_watch.seen("LACP is disabled on port 1"));
    EXPECT_TRUE(log_watch.seen("LACP is disabled on port 2"));
    EXPECT_FALSE(log_watch.seen("LACP is disabled on port 3")) << "ports without LACP are disabled silently";
    EXPECT_EQ(info_of(0).actor_sys_pri, 0x8000);
}

// ---------------------------------------------------------------- item "trunk"

// The "trunk" item and LACP agree on who owns a trunk: LACP's trunk is
// saved without members and a load leaves it to LACP (which goes on
// running it), while the item's static trunks are set from the image.
TEST_F(LacpBoard, TheTrunkItemLeavesLacpTrunksToLacp) {
    ASSERT_NO_FATAL_FAILURE(lacp_trunk_of_6_and_7());
    const std::vector<uint8_t> saved = nettest::save_item(trunk_serializer);
    ASSERT_EQ(saved.size(), 120u);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 4, saved.begin() + 40), std::vector<uint8_t>(36, 0))
        << "LACP's trunk is saved without members";
    // Static trunks for ids 0 (LACP's now) and 1.
    auto record = [](std::initializer_list<int> ports) {
        std::vector<uint32_t> words = {1, uint32_t(ports.size())};
        for (int p : ports) words.push_back(uint32_t(xbcmx_port_to_lport(p)));
        words.resize(10, 0);
        std::vector<uint8_t> b;
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> 8 * i));
        return b;
    };
    std::vector<uint8_t> image = record({10, 11});
    for (const auto& r : {record({12, 13}), record({})}) image.insert(image.end(), r.begin(), r.end());
    log_watch.clear();
    EXPECT_EQ(nettest::load_item(trunk_serializer, image), 120);
    EXPECT_EQ(chip_trunk(0), chip_ports({6, 7})) << "LACP's trunk stays";
    EXPECT_EQ(trunkmgr_port_trunk_get(7), 0);
    EXPECT_EQ(trunkmgr_port_trunk_get(8), 0);
    EXPECT_EQ(trunkmgr_port_trunk_get(11), -1) << "the stored trunk 1 over it is not made";
    EXPECT_TRUE(log_watch.seen("Trunk group 1 not loaded: LACP runs on its ports"));
    EXPECT_EQ(chip_trunk(1), chip_ports({12, 13})) << "the static trunk";
    EXPECT_EQ(trunkmgr_port_trunk_get(13), 1);
    EXPECT_EQ(info_of(6).trunk_id, 0);
    // LACP still runs it: a lost link takes its port out, as before.
    cable_out(6);
    EXPECT_EQ(chip_trunk(0), chip_ports({7}));
}
}  // namespace

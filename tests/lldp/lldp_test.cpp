// The LLDP agent on the chip model: LLDPDUs handed to the receive callback
// as "bcmRX" hands them, the frames it sends captured at the front ports,
// its timers stepped by hand (the timer service runs without its thread),
// and the management, query and settings operations called directly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "chip/cm.h"
#include "core/board_info.h"
#include "core/settings.h"
#include "managers/managers.h"
#include "netservices/net_util.h"
#include "platform/netif.h"
#include "protocols/framework/pdep.h"
#include "protocols/lldp/lldp.h"
#include "protocols/lldp/lldp_internal.h"
#include "protocols/lldp/lldp_sysgroup.h"
#include "switchapi/tx.h"
#include "tests/managers/manager_fixture.h"
#include "tests/netservices/item_access.h"
#include "tests/switchapi/rx_pkt.h"
#include "tests/system/log_watch.h"

namespace {

using pkttest::Frame;
typedef std::vector<uint8_t> Bytes;
constexpr int N = 26;
constexpr uint16_t kBarrierPort = 23;  // user port 24, used by no case
const Bytes kPeerMac = {0x02, 0x00, 0x00, 0x00, 0x11, 0x01};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}
Bytes tlv(uint8_t type, const Bytes& value) {
    return cat({{uint8_t(type << 1 | (value.size() >> 8 & 1)), uint8_t(value.size())}, value});
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes chassis(const Bytes& mac = kPeerMac) { return tlv(1, cat({{4}, mac})); }
Bytes port_id(const std::string& name = "eth0") { return tlv(2, cat({{5}, text(name)})); }
Bytes ttl(uint16_t s) { return tlv(3, {uint8_t(s >> 8), uint8_t(s)}); }
const Bytes kEnd = {0, 0};
// A peer's LLDPDU: chassis, port, TTL, the rest, End.
Bytes lldpdu(uint16_t seconds, const Bytes& rest = {}, const Bytes& mac = kPeerMac) {
    return cat({chassis(mac), port_id(), ttl(seconds), rest, kEnd});
}
Bytes org(const Bytes& oui, uint8_t subtype, const Bytes& info) { return tlv(127, cat({oui, {subtype}, info})); }
const Bytes kMedOui = {0x00, 0x12, 0xBB};

class Lldp : public mgrtest::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        if (HasFatalFailure()) return;
        quiet_link_scan();
        if (HasFatalFailure()) return;
        vyx_vlanmgr_init();
        held_upbmp all(N);
        for (int p = 1; p <= N; ++p) upbmp_add(&all.b, p);
        ASSERT_EQ(vyx_vlanmgr_set(1, &all.b, &all.b), 0);
        trunkmgr_init();
        portmgr_init();
        portmgr_pvid_init();
        plat_netif_reset();
        net_util_init();
        ASSERT_EQ(net_util_config_set("eth1", NET_MODE_STATIC, "192.168.1.254", "255.255.255.0", "0.0.0.0"), 1);
        ASSERT_EQ(FE_TimerApiInit(), 0);
        FE_LLDP_Init();
        inited_ = true;
    }
    void TearDown() override {
        if (inited_) {
            FE_LLDP_UnInit();
            FE_TimerApiTerm();
        }
        ManagerTest::TearDown();
    }
    // Link scan's first reports (every linked port coming up) have reached
    // their handlers, and it scans no more: on a loaded machine a report
    // could otherwise reach the agent late, as a link-up that takes back a
    // neighbour the test has just stored. The cases change links on the
    // chip model and read them from the PHY.
    void quiet_link_scan() {
        bcm_pbmp_t linked = 0;
        for (int p = 0; p < 27; ++p)
            if (p != 24) linked |= bcm_pbmp_t(1) << p;
        bcm_pbmp_t up = linked;
        ASSERT_EQ(bcm_link_wait(unit, &up, 60000000), BCM_E_NONE) << std::hex << (linked & ~up);
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 0), BCM_E_NONE);
        bcm_linkscan_update(unit, linked);  // hands on what the stopped thread left queued
    }
    void start() {
        ASSERT_EQ(FE_LLDP_Start(), 1);
        drain();
    }
    // Every event queued so far has been handled: an admin change of the
    // spare last port goes through the event queue behind them, and the
    // machines' copy of the port's admin state shows it handled. One drain
    // at a time: a report's callback drains from the notification thread
    // while the test thread may be draining, and a second flip of the one
    // barrier port could hide the first one's value from its waiter.
    void drain() {
        static std::mutex one_at_a_time;
        std::lock_guard<std::mutex> g(one_at_a_time);
        uint32_t now = 0;
        ASSERT_EQ(FE_LLDP_GetPortAdminState(kBarrierPort, &now), 0);
        const uint32_t next = now == LLDP_TX_AND_RX ? LLDP_TX_ONLY : LLDP_TX_AND_RX;
        ASSERT_EQ(FE_LLDP_SetPortAdminState(kBarrierPort, next), 0);
        ASSERT_TRUE(until([&] { return machines_admin(kBarrierPort) == next; }));
    }
    // The admin state the port's machines act on.
    static uint32_t machines_admin(uint16_t p) {
        lldp_sem_guard g(lldp.DataLock);
        return lldp.PortState[p].AdminStatus;
    }
    static bool until(const std::function<bool()>& cond) {
        for (int i = 0; i < 20000; ++i) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return cond();
    }
    // Seconds of the agent's timers, each second's events handled.
    void run_s(uint32_t s) {
        for (uint32_t i = 0; i < s; ++i) {
            FL_TimerTick(1000);
            drain();
        }
    }
    // LLDP frames sent on a user port so far.
    std::vector<Frame> sent(int uport) {
        std::lock_guard<std::mutex> g(mu_);
        std::vector<Frame> out;
        for (auto& c : captured_)
            if (c.first == uport && c.second.size() > 14 && c.second[12] == 0x88 && c.second[13] == 0xCC)
                out.push_back(c.second);
        return out;
    }
    bool wait_sent(int uport, size_t count) {
        return until([&] { return sent(uport).size() >= count; });
    }
    static int chip_port(int uport) {
        int u = 0;
        bcm_port_t p = -1;
        bcmx_lport_to_unit_port(uport_lport(uport), &u, &p);
        return p;
    }
    // Hands an LLDP frame with the LLDPDU to the receive callback as
    // "bcmRX" would for the user port it came in on, and waits for the
    // event thread to have handled it.
    int deliver(int uport, const Bytes& pdu, bool tagged = false, uint16_t type = 0x88CC) {
        const int rv = hand(uport, pdu, tagged, type);
        drain();
        return rv;
    }
    // The same without waiting: the frame is queued for the event thread.
    int hand(int uport, const Bytes& pdu, bool tagged = false, uint16_t type = 0x88CC) {
        Bytes f = cat({{0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E}, kPeerMac});
        if (tagged) f.insert(f.end(), {0x81, 0x00, 0x00, 0x01});
        f.insert(f.end(), {uint8_t(type >> 8), uint8_t(type)});
        f.insert(f.end(), pdu.begin(), pdu.end());
        bcm_pkt_t pkt;
        pkttest::fill_rx_pkt(&pkt, f.data(), f.size(), chip_port(uport));
        return FL_LLDP_RxHandler(0, &pkt, nullptr);
    }
    static LldpRxStats rx_stats(uint16_t p) {
        LldpRxStats s{};
        EXPECT_EQ(FE_LLDP_GetPortStats(p, nullptr, &s), 0);
        return s;
    }
    static uint32_t tx_frames(uint16_t p) {
        uint32_t n = 0;
        EXPECT_EQ(FE_LLDP_GetPortStats(p, &n, nullptr), 0);
        return n;
    }
    static LldpRemTableStats table() {
        LldpRemTableStats s{};
        EXPECT_EQ(FE_LLDP_GetRemoteTableStats(&s), 0);
        return s;
    }
    static Bytes mac(int offset) {
        uint8_t m[6];
        FE_PdepGetPortMac(0, offset, m);
        return Bytes(m, m + 6);
    }
    // The LLDPDU of a captured frame: from offset 14 to its End TLV.
    static Bytes pdu_of(const Frame& f) {
        size_t at = 14;
        while (at + 2 <= f.size()) {
            const size_t len = size_t(f[at] & 1) << 8 | f[at + 1];
            const bool end = f[at] == 0 && f[at + 1] == 0;
            at += 2 + len;
            if (end) break;
        }
        return Bytes(f.begin() + 14, f.begin() + long(std::min(at, f.size())));
    }
    bool inited_ = false;
};

// ---------------------------------------------------------------- life cycle and settings

TEST_F(Lldp, StoppedAfterInitEverySettingsCallIsRefused) {
    EXPECT_EQ(FE_LLDP_IsStarted(), 0u);
    uint16_t u16 = 0;
    uint8_t u8 = 0;
    uint32_t u32 = 0;
    LldpRemTableStats st{};
    const std::vector<std::function<int()>> calls = {
        [&] { return FE_LLDP_SetTTL(30, 4); },
        [&] { return FE_LLDP_GetTTL(&u16, &u8); },
        [&] { return FE_LLDP_SetTxDelay(2); },
        [&] { return FE_LLDP_SetReInitDelay(2); },
        [&] { return FE_LLDP_SetNotificationInterval(5); },
        [&] { return FE_LLDP_SetPortMedFastStartConfig(3); },
        [&] { return FE_LLDP_SetPortAdminState(0, 3); },
        [&] { return FE_LLDP_SetPortEnableTxManAddr(0, 1); },
        [&] { return FE_LLDP_GetPortEnableTxTLVs(0, &u8); },
        [&] { return FE_LLDP_GetPortMedDeviceClass(&u32); },
        [&] { return FE_LLDP_SetLocalInfoChanged(); },
        [&] { return FE_LLDP_GetLocalMEDCap(&u16); },
        [&] { return FE_LLDP_GetRemoteTableStats(&st); },
    };
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), -17) << i;
    start();
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), 0) << i;
    EXPECT_EQ(FE_LLDP_Start(), 0) << "already running";
    EXPECT_EQ(FE_LLDP_IsStarted(), 1u);
    FE_LLDP_Stop();
    EXPECT_EQ(FE_LLDP_IsStarted(), 0u);
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), -17) << i;
}

TEST_F(Lldp, SettingsHoldTheirRanges) {
    start();
    struct TtlCase {
        uint16_t interval;
        uint8_t hold;
        int rv;
    };
    for (const TtlCase& c : std::vector<TtlCase>{
             {4, 4, -4}, {30, 11, -4}, {32768, 2, -4}, {32767, 2, 0}, {8, 4, 0}, {7, 4, -4}, {16384, 4, -4}}) {
        EXPECT_EQ(FE_LLDP_SetTTL(c.interval, c.hold), c.rv) << c.interval << "," << int(c.hold);
    }
    ASSERT_EQ(FE_LLDP_SetTTL(30, 4), 0);
    EXPECT_EQ(FE_LLDP_SetTxDelay(7), 0);
    EXPECT_EQ(FE_LLDP_SetTxDelay(8), -4);
    EXPECT_EQ(FE_LLDP_SetTxDelay(0), -4);
    EXPECT_EQ(FE_LLDP_SetNotificationInterval(3600), 0);
    EXPECT_EQ(FE_LLDP_SetNotificationInterval(3601), -4);
    EXPECT_EQ(FE_LLDP_SetNotificationInterval(4), -4);
    EXPECT_EQ(FE_LLDP_SetReInitDelay(0), -4);
    EXPECT_EQ(FE_LLDP_SetReInitDelay(11), -4);
    EXPECT_EQ(FE_LLDP_SetPortMedFastStartConfig(0), -4);
    EXPECT_EQ(FE_LLDP_SetPortAdminState(0, 0), -4);
    EXPECT_EQ(FE_LLDP_SetPortAdminState(0, 5), -4);
    EXPECT_EQ(FE_LLDP_SetPortAdminState(N, 3), -4);
    uint8_t mask = 0;
    ASSERT_EQ(FE_LLDP_SetPortEnableTxTLVs(25, 0xFF), 0);
    ASSERT_EQ(FE_LLDP_GetPortEnableTxTLVs(25, &mask), 0);
    EXPECT_EQ(mask, 0x0F);
    ASSERT_EQ(FE_LLDP_SetPortEnableMedTxTLVs(0, 0xFF), 0);
    ASSERT_EQ(FE_LLDP_GetPortEnableMedTxTLVs(0, &mask), 0);
    EXPECT_EQ(mask, 0x1F);
    EXPECT_EQ(FE_LLDP_GetPortEnableTxTLVs(N, &mask), -4);
    EXPECT_EQ(FE_LLDP_GetPortEnableTxTLVs(0, nullptr), -4);
    uint32_t bit = 9;
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(0, 1), 0);
    ASSERT_EQ(FE_LLDP_GetPortEnableTxManAddr(0, &bit), 0);
    EXPECT_EQ(bit, 1u);
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(0, 2), 0);
    ASSERT_EQ(FE_LLDP_GetPortEnableTxManAddr(0, &bit), 0);
    EXPECT_EQ(bit, 0u);
}

// ---------------------------------------------------------------- transmit

// With the defaults a port sends every interval; its management-address
// bit only adds that TLV.
TEST_F(Lldp, WithDefaultsAPortSendsEveryIntervalAndTheBitAddsTheManagementAddress) {
    start();
    run_s(29);
    EXPECT_TRUE(sent(1).empty());
    run_s(1);
    ASSERT_TRUE(wait_sent(1, 1));
    EXPECT_EQ(pdu_of(sent(1)[0]), cat({{0x02, 0x07, 0x04}, mac(0), {0x04, 0x07, 0x03}, mac(1), {0x06, 0x02, 0x00, 0x78},
                                       kEnd}));
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(0, 1), 0);
    run_s(30);
    ASSERT_TRUE(wait_sent(1, 2));
    const Frame f = sent(1)[1];
    ASSERT_EQ(f.size(), 61u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 14), cat({{0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E}, mac(1), {0x88, 0xCC}}));
    uint8_t oid[16];
    int count = 0;
    const uint32_t* sub = snmp_sysobjectid_get(&count);
    ASSERT_EQ(snmp_oid_encode(sub, count, oid, sizeof oid), 9);
    const Bytes expect = cat({{0x02, 0x07, 0x04}, mac(0), {0x04, 0x07, 0x03}, mac(1), {0x06, 0x02, 0x00, 0x78},
                              {0x10, 0x15, 0x05, 0x01, 0xC0, 0xA8, 0x01, 0xFE, 0x01, 0x00, 0x00, 0x00, 0x01, 0x09},
                              Bytes(oid, oid + 9), kEnd});
    EXPECT_EQ(expect.size(), 47u);
    EXPECT_EQ(pdu_of(f), expect);
    // 1.3.6.1.4.1.32473.1, the default sysObjectID.
    EXPECT_EQ(Bytes(oid, oid + 9), (Bytes{0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xFD, 0x59, 0x01}));
    EXPECT_EQ(tx_frames(0), 2u);
}

// An LLDPDU that cannot be handed to the switch (its DMA memory taken by
// something else) is tried again at the TxDelay expiry, not an interval
// later; the interval then counts from the LLDPDU that went out.
TEST_F(Lldp, AnLldpduThatCannotBeSentIsTriedAgainAfterTxDelay) {
    start();
    constexpr uint16_t p = 7;
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(p, 1), 0);
    for (int s = 0; s < 31 && tx_frames(p) == 0; ++s) run_s(1);
    ASSERT_EQ(tx_frames(p), 1u);
    run_s(28);
    ASSERT_EQ(tx_frames(p), 1u);
    // The frames of the last ticks are sent and their memory given back, so
    // none comes free under the test's hold.
    ASSERT_TRUE(until([] {
        bcm_tx_stats_t st{};
        bcm_robo_tx_stats_get(&st);
        return st.dv_freed == st.dv_sent;
    }));
    // All DMA memory held: the next LLDPDU (due within 2 s) cannot go.
    std::vector<void*> held;
    for (int size : {65536, 4096, 256, 16})
        for (int i = 0; i < 100000; ++i) {
            void* m = soc_cm_salloc(0, size, "held by the test");
            if (m == nullptr) break;
            held.push_back(m);
        }
    ASSERT_FALSE(held.empty());
    run_s(2);
    EXPECT_EQ(tx_frames(p), 1u) << "not sent without memory";
    for (void* m : held) soc_cm_sfree(0, m);
    // Within TxDelay (2 s) it goes out, then every 30 s from there.
    std::vector<uint32_t> sent_by;
    for (int s = 0; s < 33; ++s) {
        run_s(1);
        sent_by.push_back(tx_frames(p));
    }
    EXPECT_EQ(sent_by[1], 2u) << "tried again at the TxDelay expiry";
    EXPECT_EQ(sent_by[29], 2u);
    EXPECT_EQ(sent_by[32], 3u) << "an interval after the one that went out";
}

TEST_F(Lldp, RxOnlySendsOneShutdownLldpduAndRestsUntilReEnabled) {
    start();
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(0, 1), 0);
    run_s(30);
    ASSERT_TRUE(wait_sent(1, 1));
    ASSERT_EQ(FE_LLDP_SetPortAdminState(0, LLDP_RX_ONLY), 0);
    drain();
    ASSERT_TRUE(wait_sent(1, 2));
    const Frame f = sent(1)[1];
    EXPECT_EQ(f.size(), 60u);
    EXPECT_EQ(pdu_of(f), cat({{0x02, 0x07, 0x04}, mac(0), {0x04, 0x07, 0x03}, mac(1), {0x06, 0x02, 0x00, 0x00}, kEnd}));
    EXPECT_EQ(pdu_of(f).size(), 24u);
    EXPECT_EQ(tx_frames(0), 2u);
    // Still receive only: after ReInitDelay the port rests until the next
    // admin change.
    run_s(2);
    EXPECT_EQ(lldp.PortState[0].TxState, TX_INITIALIZE);
    run_s(40);
    EXPECT_EQ(sent(1).size(), 2u);
    ASSERT_EQ(FE_LLDP_SetPortAdminState(0, LLDP_TX_ONLY), 0);
    drain();
    EXPECT_EQ(lldp.PortState[0].TxState, TX_IDLE);
    run_s(30);
    EXPECT_TRUE(wait_sent(1, 3)) << "transmits again after a new admin change";
}

// Receive only, then back to transmit and receive some time after the
// shutdown LLDPDU: within ReInitDelay (2 s) the change waits for the
// shutdown's end, after it the port is idle already; either way the port
// transmits again, an interval after it became idle, and goes on doing so.
TEST_F(Lldp, BackToTransmittingDuringOrAfterTheShutdownThePortTransmitsAgain) {
    start();
    const struct {
        uint16_t p;
        uint32_t delay_ms;  // from the shutdown LLDPDU to the change back
    } cases[] = {{1, 500}, {2, 1900}, {3, 3000}};
    // The TTL of a captured LLDPDU.
    const auto ttl_of = [](const Frame& f) { return f.size() >= 36 ? f[34] << 8 | f[35] : -1; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay_ms);
        const int uport = c.p + 1;
        const uint32_t base = tx_frames(c.p);
        ASSERT_EQ(lldp.PortState[c.p].TxState, TX_IDLE);
        ASSERT_EQ(FE_LLDP_SetPortAdminState(c.p, LLDP_RX_ONLY), 0);
        drain();
        ASSERT_EQ(tx_frames(c.p), base + 1);
        ASSERT_TRUE(wait_sent(uport, base + 1));
        EXPECT_EQ(ttl_of(sent(uport)[base]), 0) << "the shutdown LLDPDU";
        FL_TimerTick(c.delay_ms);
        drain();
        ASSERT_EQ(FE_LLDP_SetPortAdminState(c.p, LLDP_TX_AND_RX), 0);
        drain();
        // 97 s: the shutdown's end, then three intervals.
        run_s(97);
        EXPECT_EQ(lldp.PortState[c.p].TxState, TX_IDLE);
        EXPECT_EQ(tx_frames(c.p), base + 4) << "the shutdown LLDPDU and three more";
        ASSERT_TRUE(wait_sent(uport, base + 4));
        for (size_t i = base + 1; i < base + 4; ++i) EXPECT_EQ(ttl_of(sent(uport)[i]), 120) << i;
    }
}

TEST_F(Lldp, OptionalBasicTlvsCarryTheLocalTexts) {
    start();
    snmp_sysdescr_set("Switch24");
    nettest::ItemMedium::text = "core-sw";  // loaded as the store would
    ASSERT_GT(sysname_serializer(SERIALIZE_OP_LOAD, &nettest::item_access), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(0, 1), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(24, 1), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnableTxTLVs(0, 0x0F), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnableTxTLVs(24, 0x0F), 0);
    run_s(30);
    ASSERT_TRUE(wait_sent(1, 1));
    ASSERT_TRUE(wait_sent(25, 1));
    const Bytes basic = cat({tlv(4, text("Switch24, Port #1")), tlv(5, text("core-sw")), tlv(6, text("Switch24")),
                             tlv(7, {0x00, 0x04, 0x00, 0x04})});
    const Bytes p1 = pdu_of(sent(1)[0]);
    ASSERT_GT(p1.size(), 22 + basic.size());
    EXPECT_EQ(Bytes(p1.begin() + 22, p1.begin() + 22 + long(basic.size())), basic);
    const Bytes g1 = pdu_of(sent(25)[0]);
    const Bytes desc = tlv(4, text("Switch24, Port #G1"));
    EXPECT_EQ(Bytes(g1.begin() + 22, g1.begin() + 22 + long(desc.size())), desc);
    LldpLocalPortData local{};
    ASSERT_EQ(FE_LLDP_GetLocalSystemPortData(25, &local), 0);
    EXPECT_STREQ(local.PortDesc, "Switch24, Port #G2");
    ASSERT_EQ(FE_LLDP_GetLocalSystemPortData(23, &local), 0);
    EXPECT_STREQ(local.PortDesc, "Switch24, Port #24");
}

TEST_F(Lldp, Ieee8021TlvsNameEveryVlanOfThePort) {
    held_upbmp members(N), untagged(N);
    upbmp_add(&members.b, 1);
    ASSERT_EQ(vyx_vlanmgr_set(10, &members.b, &untagged.b), 0);
    start();
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(0, 1), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnable8021TxTLVs(0, 0x0F), 0);
    run_s(30);
    ASSERT_TRUE(wait_sent(1, 1));
    const Bytes pdu = pdu_of(sent(1)[0]);
    const Bytes expect = cat({{0xFE, 0x06, 0x00, 0x80, 0xC2, 0x01, 0x00, 0x01},
                              {0xFE, 0x0D, 0x00, 0x80, 0xC2, 0x03, 0x00, 0x01, 0x06}, text("VLAN 1"),
                              {0xFE, 0x0E, 0x00, 0x80, 0xC2, 0x03, 0x00, 0x0A, 0x07}, text("VLAN 10"), kEnd});
    ASSERT_GE(pdu.size(), expect.size());
    EXPECT_EQ(Bytes(pdu.end() - long(expect.size()), pdu.end()), expect);
}

TEST_F(Lldp, LocalIeee8023DataFollowsLinkAndTrunk) {
    start();
    Lldp8023Set d{};
    ASSERT_EQ(FE_LLDP_GetLocal8023Data(0, &d), 0);
    EXPECT_EQ(d.OperMauType, 16) << "100 Mbit/s full duplex";
    EXPECT_EQ(d.AggStatus, 1);
    EXPECT_EQ(d.AggPortId, 0u);
    held_upbmp members(N);
    upbmp_add(&members.b, 3);
    upbmp_add(&members.b, 4);
    ASSERT_EQ(trunkmgr_trunk_set(0, &members.b), 0);
    ASSERT_EQ(FE_LLDP_GetLocal8023Data(2, &d), 0);
    EXPECT_EQ(d.AggStatus, 3);
    EXPECT_EQ(d.AggPortId, 1u);
    chip().set_link(unsigned(chip_port(2)), false);
    ASSERT_TRUE(until([&] {
        int up = 1;
        return bcmx_port_link_status_get(uport_lport(2), &up) == 0 && up == 0;
    }));
    ASSERT_EQ(FE_LLDP_GetLocal8023Data(1, &d), 0);
    EXPECT_EQ(d.OperMauType, 0) << "link down";
}

// The MAC/PHY TLV carries the advertised capability as the IEEE bit
// string (bit 0 the top bit of the first octet: 1 10BASE-T, 2 10BASE-T FD,
// 4 100BASE-TX, 5 100BASE-TX FD, 8 PAUSE, 14 and 15 1000BASE-T), not the
// switch API's ability mask, on the wire and in the local record that the
// MIB, the pages and the commands read. (The chip advertises pause in both
// directions or not at all.)
TEST_F(Lldp, TheMacPhyTlvAdvertisesTheIeeeCapabilityBits) {
    start();
    ASSERT_EQ(FE_LLDP_SetPortEnable8023TxTLVs(0, 0x01), 0);
    run_s(30);
    ASSERT_TRUE(wait_sent(1, 1));
    const Bytes pdu = pdu_of(sent(1)[0]);
    // A 10/100 port advertising its four modes, no pause, linked at 100
    // Mbit/s full duplex (MAU type 16).
    const Bytes macphy = {0xFE, 0x09, 0x00, 0x12, 0x0F, 0x01, 0x03, 0x6C, 0x00, 0x00, 0x10};
    EXPECT_NE(std::search(pdu.begin(), pdu.end(), macphy.begin(), macphy.end()), pdu.end());

    const struct {
        const char* name;
        int uport;
        uint32_t ability;  // the switch API's
        uint16_t cap;
    } cases[] = {
        {"10/100, both directions", 1, 0x00F, 0x6C00},
        {"flow control on", 1, 0xC0F, 0x6C80},
        {"10 Mbit/s only", 2, 0x003, 0x6000},
        {"100 Mbit/s full duplex only", 3, 0x008, 0x0400},
        {"gigabit copper", 25, 0x02F, 0x6C01},
        {"gigabit copper, both duplexes", 26, 0x03F, 0x6C03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(bcmx_port_advert_set(uport_lport(c.uport), c.ability), 0);
        uint32_t raw = 0;
        ASSERT_EQ(bcmx_port_advert_get(uport_lport(c.uport), &raw), 0);
        ASSERT_EQ(raw, c.ability);
        Lldp8023Set d{};
        ASSERT_EQ(FE_LLDP_GetLocal8023Data(uint16_t(c.uport - 1), &d), 0);
        EXPECT_EQ(d.PmdAutoNegAdvCap, c.cap) << std::hex << d.PmdAutoNegAdvCap;
        ASSERT_EQ(FE_LLDP_SetPortEnable8023TxTLVs(uint16_t(c.uport - 1), 0x01), 0);
        uint8_t tlv[16] = {};
        ASSERT_EQ(FG_LLDP_Set8023TLV(uint16_t(c.uport - 1), tlv, sizeof tlv), 11);
        EXPECT_EQ(Bytes(tlv, tlv + 9), (Bytes{0xFE, 0x09, 0x00, 0x12, 0x0F, 0x01, d.AutoNeg, uint8_t(c.cap >> 8),
                                              uint8_t(c.cap)}));
    }
}

// ---------------------------------------------------------------- receive

TEST_F(Lldp, ANeighbourIsInsertedDeletedAndAgedOut) {
    start();
    ASSERT_EQ(deliver(2, lldpdu(120, tlv(5, text("peer")))), BCM_RX_HANDLED);
    LldpMsapSystemData d{};
    ASSERT_EQ(FE_LLDP_GetMSAPSystemData(0, 1, 0, &d), 0);
    EXPECT_EQ(d.TTL, 120u);
    EXPECT_EQ(Bytes(d.ChassisId, d.ChassisId + 6), kPeerMac);
    EXPECT_EQ(d.PortIdSubtype, 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(d.PortId), "eth0");
    EXPECT_STREQ(d.SysName, "peer");
    EXPECT_EQ(table().Inserts, 1u);
    EXPECT_EQ(rx_stats(1).FramesInTotal, 1u);
    // A second neighbour while the first is held is dropped.
    deliver(2, lldpdu(120, {}, {0x02, 0, 0, 0, 0x22, 0x02}));
    EXPECT_EQ(rx_stats(1).FramesDiscardedTotal, 1u);
    EXPECT_EQ(table().Drops, 1u);
    // The same LLDPDU again only restarts the age-out.
    deliver(2, lldpdu(120, tlv(5, text("peer"))));
    run_s(119);
    ASSERT_EQ(FE_LLDP_GetMSAPSystemData(0, 1, 0, &d), 0);
    run_s(1);
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(0, 1, 0, &d), -7);
    EXPECT_EQ(rx_stats(1).AgeoutsTotal, 1u);
    EXPECT_EQ(table().Ageouts, 1u);
    // A TTL-0 LLDPDU deletes at once.
    deliver(2, lldpdu(120));
    ASSERT_EQ(FE_LLDP_GetMSAPSystemData(0, 1, 0, &d), 0);
    deliver(2, lldpdu(0));
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(0, 1, 0, &d), -7);
    EXPECT_EQ(table().Deletes, 1u);
    EXPECT_EQ(table().Inserts, 2u);
    EXPECT_EQ(table().LastChangeTime, 0u);
}

TEST_F(Lldp, MalformedLldpdusCountOnceEach) {
    start();
    const Bytes good_rest = tlv(5, text("x"));
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"second TLV not Port ID", cat({chassis(), ttl(120), port_id(), kEnd})},
        {"a second TTL", cat({chassis(), port_id(), ttl(120), ttl(120), kEnd})},
        {"no End", cat({chassis(), port_id(), ttl(120), good_rest})},
        {"truncated TLV", cat({chassis(), port_id(), ttl(120), {0x0A, 0x20, 'a'}})},
        {"chassis ID of one byte", cat({tlv(1, {4}), port_id(), ttl(120), kEnd})},
        {"short TTL", cat({chassis(), port_id(), tlv(3, {1}), kEnd})},
    };
    // What is wrong with a frame goes to the log core at DEBUG (module
    // LLDP), never to the console: a peer must not be able to flood it.
    fwtest::LogWatch watch;
    watch.start();
    struct Unwatch {
        fwtest::LogWatch& w;
        ~Unwatch() { w.stop(); }
    } unwatch{watch};
    testing::internal::CaptureStdout();
    uint32_t n = 0;
    for (const auto& [name, pdu] : cases) {
        ++n;
        deliver(3, pdu);
        const LldpRxStats s = rx_stats(2);
        EXPECT_EQ(s.FramesErrors, n) << name;
        EXPECT_EQ(s.FramesDiscardedTotal, n) << name;
        EXPECT_EQ(table().Drops, n) << name;
    }
    const auto diagnosed = watch.starting("FL_LLDP_ValidateTLV: Not a Port ID TLV");
    EXPECT_EQ(diagnosed.size(), 1u);
    for (const auto& [text, origin] : diagnosed) {
        EXPECT_EQ(text, "FL_LLDP_ValidateTLV: Not a Port ID TLV") << "without its line end";
        EXPECT_EQ(origin, std::make_pair(int(LOG_LEVEL_DEBUG), LOG_MODULE_LLDP));
    }
    EXPECT_FALSE(watch.starting("FG_LLDP_GetChassisIDTLV: Invalid Chasis ID TLV").empty());
    // Loggers without DEBUG get nothing of them.
    watch.set_mask(1u << LOG_LEVEL_ERROR | 1u << LOG_LEVEL_WARNING);
    watch.clear();
    deliver(3, cases[0].second);
    EXPECT_EQ(rx_stats(2).FramesErrors, n + 1);
    ++n;
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "") << "nothing on the console";
    EXPECT_TRUE(watch.texts.empty()) << watch.texts.front();
    LldpMsapSystemData d{};
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(0, 2, 0, &d), -7);
    // Not taken: another EtherType; no longer than a TLV header.
    EXPECT_EQ(deliver(3, lldpdu(120), false, 0x0800), BCM_RX_NOT_HANDLED);
    EXPECT_EQ(deliver(3, {0x02, 0x07}), BCM_RX_NOT_HANDLED);
    EXPECT_EQ(rx_stats(2).FramesInTotal, n);
    // A tagged LLDP frame is read after its tag.
    EXPECT_EQ(deliver(3, lldpdu(120), true), BCM_RX_HANDLED);
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(0, 2, 0, &d), 0);
}

TEST_F(Lldp, UnknownTlvsAreKeptAndBadKnownOnesDiscardedAlone) {
    start();
    const Bytes unknown_oui = org({0x00, 0x01, 0x02}, 1, {9, 9});
    const Bytes new_subtype = org({0x00, 0x80, 0xC2}, 9, {1});
    const Bytes bad_macphy = org({0x00, 0x12, 0x0F}, 1, {0, 0, 0, 0, 0, 0});  // 7 information bytes
    deliver(4, lldpdu(120, cat({tlv(100, {1}), unknown_oui, new_subtype, bad_macphy})));
    const LldpRxStats s = rx_stats(3);
    EXPECT_EQ(s.FramesErrors, 0u);
    EXPECT_EQ(s.TLVsUnrecognizedTotal, 3u);
    EXPECT_EQ(s.TLVsDiscardedTotal, 1u);
    uint16_t count = 0;
    ASSERT_EQ(FE_LLDP_GetMSAPUnknownTLVCount(0, 3, 0, &count), 0);
    EXPECT_EQ(count, 2) << "one per type: 127 keeps the last";
    uint8_t type = 0, value[16];
    uint16_t len = 7;
    EXPECT_EQ(FE_LLDP_GetMSAPUnknownTLV(0, 3, 0, 0, &type, value, &len), -4) << "capacity too small";
    len = sizeof value;
    ASSERT_EQ(FE_LLDP_GetMSAPUnknownTLV(0, 3, 0, 0, &type, value, &len), 0);
    EXPECT_EQ(type, 127);
    EXPECT_EQ(Bytes(value, value + len), (Bytes{0x00, 0x80, 0xC2, 9, 1}));
}

// The agent's lists: sorted by key, equal keys in arrival order, the n-th
// node counted from the head and nothing past the last.
TEST(LldpList, DescendingKeysKeepArrivalOrderAndNthStopsAtTheEnd) {
    LldpList l{};
    ASSERT_EQ(FG_LLDP_ListInit(&l, nullptr, nullptr, nullptr, FG_LLDP_Alloc, FG_LLDP_Free, FL_LLDP_CompareKey,
                               LLDP_LIST_DESCENDING),
              0);
    void* nothing = nullptr;
    EXPECT_EQ(FG_LLDP_ListGetNth(&l, 0, &nothing, nullptr), -1) << "empty";
    int first = 1, second = 2;
    for (uint32_t k : {5u, 9u, 7u}) ASSERT_EQ(FG_LLDP_ListInsert(&l, lldp_key(k), nullptr), 0);
    ASSERT_EQ(FG_LLDP_ListInsert(&l, lldp_key(7), &first), 0);
    ASSERT_EQ(FG_LLDP_ListInsert(&l, lldp_key(7), &second), 0);
    const struct {
        uint32_t key;
        void* data;
    } want[] = {{9, nullptr}, {7, nullptr}, {7, &first}, {7, &second}, {5, nullptr}};
    ASSERT_EQ(FG_LLDP_ListCount(&l), 5);
    for (int i = 0; i < 5; ++i) {
        void* key = nullptr;
        void* data = &nothing;
        ASSERT_EQ(FG_LLDP_ListGetNth(&l, i, &key, &data), 0) << i;
        EXPECT_EQ(lldp_key_value(key), want[i].key) << i;
        EXPECT_EQ(data, want[i].data) << i;
    }
    EXPECT_EQ(FG_LLDP_ListGetNth(&l, 5, &nothing, nullptr), -1) << "n equal to the count";
    EXPECT_EQ(FG_LLDP_ListGetNth(&l, -1, &nothing, nullptr), -1);
    EXPECT_EQ(FG_LLDP_ListDestroy(&l), 0);
    FG_LLDP_Free(nullptr);
}

// A known neighbour's new LLDPDU is an update only when what it says
// differs: the comparison decides whether the remote table changes.
TEST_F(Lldp, RecordsCompareByContentNotByArrivalOrder) {
    start();
    struct Decoded {
        LldpRemoteSystemData* r = FG_LLDP_AllocateRemoteSystemData();
        explicit Decoded(const Bytes& pdu) {
            uint32_t discarded = 0, unrecognised = 0, error = 0;
            EXPECT_EQ(FL_LLDP_ValidateTLV(1, pdu.data(), int(pdu.size()), r, &discarded, &unrecognised, &error), 1);
        }
        ~Decoded() { FG_LLDP_FreeRemoteSystemData(r); }
    };
    const Bytes addr1 = tlv(8, {5, 1, 10, 0, 0, 1, 2, 0, 0, 0, 7, 0});
    const Bytes addr2 = tlv(8, {5, 1, 10, 0, 0, 2, 2, 0, 0, 0, 7, 0});
    const Bytes macphy = org({0x00, 0x12, 0x0F}, 1, {3, 0x6C, 0x00, 0x00, 0x10});
    const Bytes rich = cat({tlv(4, text("uplink")), tlv(5, text("peer")), addr1, org({0x00, 0x80, 0xC2}, 1, {0x00, 0x0A}),
                            macphy, org(kMedOui, 1, {0x00, 0x33, 3}), tlv(100, {1, 2})});
    const Bytes oui = {0x00, 0x01, 0x02};
    const struct {
        const char* what;
        Bytes a, b;
        int same;
    } cases[] = {
        {"mandatory TLVs only", lldpdu(120), lldpdu(120), 1},
        {"every kind of TLV", lldpdu(120, rich), lldpdu(120, rich), 1},
        {"TTL 121 against 120", lldpdu(120), lldpdu(121), 0},
        {"management addresses in the other order", lldpdu(120, cat({addr1, addr2})), lldpdu(120, cat({addr2, addr1})),
         1},
        {"one more management address", lldpdu(120, addr1), lldpdu(120, cat({addr1, addr2})), 0},
        {"an IEEE 802.3 TLV on one side", lldpdu(120, tlv(5, text("peer"))),
         lldpdu(120, cat({tlv(5, text("peer")), macphy})), 0},
        {"a repeated reserved type keeps the second", lldpdu(120, cat({tlv(100, {1}), tlv(100, {2})})),
         lldpdu(120, tlv(100, {2})), 1},
        {"the first of a repeated reserved type is gone", lldpdu(120, cat({tlv(100, {1}), tlv(100, {2})})),
         lldpdu(120, tlv(100, {1})), 0},
        {"a repeated unknown OUI keeps the second", lldpdu(120, cat({org(oui, 1, {1}), org(oui, 1, {2})})),
         lldpdu(120, org(oui, 1, {2})), 1},
        {"unknown TLVs without a value", lldpdu(120, tlv(100, {})), lldpdu(120, tlv(100, {})), 1},
        {"an unknown TLV with and without a value", lldpdu(120, tlv(100, {})), lldpdu(120, tlv(100, {0})), 0},
    };
    for (const auto& c : cases) {
        Decoded a(c.a), b(c.b);
        EXPECT_EQ(FG_LLDP_MSAPCompare(a.r, b.r), c.same) << c.what;
        EXPECT_EQ(FG_LLDP_MSAPCompare(b.r, a.r), c.same) << c.what;
    }
    // Repeated types are kept once, as type 127 with the OUI in the value
    // for the organisation-specific ones.
    Decoded twice(lldpdu(120, cat({org(oui, 1, {1}), org(oui, 1, {2}), tlv(100, {})})));
    ASSERT_EQ(FG_LLDP_ListCount(&twice.r->UnknownTLVs), 2);
    const auto* u = static_cast<const LldpUnknownTLV*>(FG_LLDP_ListFind(&twice.r->UnknownTLVs, lldp_key(127)));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Bytes(u->Value, u->Value + u->Length), (Bytes{0x00, 0x01, 0x02, 1, 2}));
    u = static_cast<const LldpUnknownTLV*>(FG_LLDP_ListFind(&twice.r->UnknownTLVs, lldp_key(100)));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Length, 0);
    // A Port Description of the full 255 octets does not swallow the
    // System Name after it.
    Decoded full(lldpdu(120, cat({tlv(4, Bytes(255, 'd')), tlv(5, text("peer"))})));
    ASSERT_NE(full.r->BasicInfo, nullptr);
    EXPECT_EQ(std::string(full.r->BasicInfo->PortDesc), std::string(255, 'd'));
    EXPECT_STREQ(full.r->BasicInfo->SysName, "peer");
    FG_LLDP_FreeRemoteSystemData(nullptr);
}

TEST_F(Lldp, RemoteQueriesAnswerByPartAndTimeMark) {
    start();
    const Bytes rest = cat({tlv(8, {5, 1, 10, 0, 0, 1, 2, 0, 0, 0, 7, 0}),
                            org({0x00, 0x80, 0xC2}, 1, {0x00, 0x0A}),
                            org({0x00, 0x80, 0xC2}, 3, cat({{0x00, 0x0A, 7}, text("VLAN 10")})),
                            org({0x00, 0x12, 0x0F}, 3, {3, 0, 0, 0, 1}),
                            org(kMedOui, 1, {0x00, 0x33, 3}), org(kMedOui, 2, {1, 0x40, 0xC9, 0x6E}),
                            org(kMedOui, 5, text("hw1")), org(kMedOui, 4, {0x80 | 0x10 | 2, 0x01, 0x90})});
    deliver(5, lldpdu(120, rest));
    uint16_t v = 0;
    ASSERT_EQ(FE_LLDP_GetMSAP8021PVID(0, 4, 0, &v), 0);
    EXPECT_EQ(v, 10);
    char name[33] = {};
    ASSERT_EQ(FE_LLDP_GetMSAP8021VlanData(0, 4, 0, 0, &v, name), 0);
    EXPECT_STREQ(name, "VLAN 10");
    Lldp8023Set d3{};
    ASSERT_EQ(FE_LLDP_GetMSAP8023Data(0, 4, 0, &d3), 0);
    EXPECT_EQ(d3.AggStatus, 3);
    EXPECT_EQ(d3.AggPortId, 1u);
    uint32_t cls = 0;
    uint16_t sup = 0, cur = 0;
    ASSERT_EQ(FE_LLDP_GetMSAPMEDData(0, 4, 0, &cls, &sup, &cur), 0);
    EXPECT_EQ(cls, 3u);
    EXPECT_EQ(cur, 0x23 | 0x08);
    uint32_t app = 0;
    LldpMedPolicyData pol{};
    ASSERT_EQ(FE_LLDP_GetRemoteMEDPolicy(0, 4, 0, 0, &app, &pol), 0);
    EXPECT_EQ(app, 1u);
    EXPECT_EQ(pol.VlanId, 100);
    EXPECT_EQ(pol.L2Priority, 5);
    EXPECT_EQ(pol.Dscp, 46);
    EXPECT_EQ(pol.Tagged, 0x40u);
    uint16_t power = 0;
    uint32_t src = 0, prio = 0;
    ASSERT_EQ(FE_LLDP_GetRemoteMEDPoEPSE(0, 4, 0, &power, &src, &prio), 0);
    EXPECT_EQ(power, 0x0190);
    EXPECT_EQ(FE_LLDP_GetRemoteMEDPoEPD(0, 4, 0, &power, &src, &prio), -7);
    uint8_t sub = 0, addr[31] = {};
    LldpManAddrInfo mi{};
    ASSERT_EQ(FE_LLDP_GetMSAPManagementAddress(0, 4, 0, 0, &sub, addr, &mi), 0);
    EXPECT_EQ(Bytes(addr, addr + 4), (Bytes{10, 0, 0, 1}));
    EXPECT_EQ(mi.IfNumber, 7u);
    EXPECT_EQ(FE_LLDP_GetMSAPManagementAddress(0, 4, 0, 1, &sub, addr, &mi), -7);
    // Refusals and time marks.
    LldpMsapSystemData d{};
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(0, 4, 1, &d), -4);
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(0, 4, -1, &d), -4);
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(0, N, 0, &d), -4);
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(0, 0, 0, &d), -7);
    const uint32_t mark = lldp.MsapTable[4].TimeMark;
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(mark, 4, 0, &d), 0);
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(mark + 1, 4, 0, &d), -7);
    uint8_t ports[16] = {};
    ASSERT_EQ(FE_LLDP_GetMSAPPorts(0, ports), 0);
    EXPECT_EQ(ports[0], 0x10);
    if (mark > 0) {
        ASSERT_EQ(FE_LLDP_GetMSAPPorts(mark, ports), 0);
        EXPECT_EQ(ports[0], 0) << "strictly after the mark";
    }
}

// Fast start sends MedFastStartCount LLDPDUs one second apart from the
// moment the LLDP-MED neighbour is inserted, also when the port sent just
// before (its TxDelay still running), then falls back to the interval.
TEST_F(Lldp, AnLldpMedNeighbourStartsFastStartWithTheMedTlvs) {
    start();
    const struct {
        const char* name;
        uint16_t p;
        bool just_sent;
    } cases[] = {{"nothing sent for a while", 5, false}, {"sent half a second before", 6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int uport = c.p + 1;
        ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(c.p, 1), 0);
        ASSERT_EQ(FE_LLDP_SetPortEnableMedTxTLVs(c.p, 0x1F), 0);
        uint32_t before = 0;
        if (c.just_sent) {
            // Within 31 s its interval sends; half a second later its
            // TxDelay (2 s) still runs.
            for (int s = 0; s < 31 && tx_frames(c.p) == 0; ++s) run_s(1);
            ASSERT_EQ(tx_frames(c.p), 1u);
            before = 1;
            FL_TimerTick(500);
            drain();
        } else {
            run_s(5);
            ASSERT_EQ(tx_frames(c.p), 0u);
        }
        // One LLDPDU at once, then one in each of the next two seconds,
        // none in the third (the fast start is over) or later.
        deliver(uport, lldpdu(120, org(kMedOui, 1, {0x00, 0x33, 3})));
        drain();
        std::vector<uint32_t> per_second = {tx_frames(c.p) - before};
        for (int s = 0; s < 10; ++s) {
            const uint32_t so_far = tx_frames(c.p);
            run_s(1);
            per_second.push_back(tx_frames(c.p) - so_far);
        }
        EXPECT_EQ(per_second, std::vector<uint32_t>({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
        ASSERT_TRUE(wait_sent(uport, before + 3));
        const Bytes pdu = pdu_of(sent(uport)[before]);
        const Bytes med = cat({{0xFE, 0x07, 0x00, 0x12, 0xBB, 0x01, 0x00, 0x17, 0x04},
                               {0xFE, 0x06, 0x00, 0x12, 0xBB, 0x03, 0x02, 0x00},
                               {0xFE, 0x07, 0x00, 0x12, 0xBB, 0x04, 0x40, 0x00, 0x00},
                               {0xFE, 0x0A, 0x00, 0x12, 0xBB, 0x05}, text("HW Rev")});
        EXPECT_NE(std::search(pdu.begin(), pdu.end(), med.begin(), med.end()), pdu.end());
        for (const char* t : {"SW Rev", "Serial No", "Asset ID"})
            EXPECT_NE(std::search(pdu.begin(), pdu.end(), t, t + std::strlen(t)), pdu.end()) << t;
    }
}

// ---------------------------------------------------------------- notifications

std::atomic<int> g_rem_calls{0};
std::atomic<uint32_t> g_rem_inserts{0};
// Run once, inside the first report.
std::function<void()> g_rem_hook;
std::atomic<bool> g_rem_hook_done{false};
void on_rem_change(uint32_t inserts, uint32_t, uint32_t, uint16_t) {
    g_rem_inserts = inserts;
    g_rem_calls++;
    if (g_rem_hook) {
        std::function<void()> hook = std::move(g_rem_hook);
        g_rem_hook = nullptr;
        hook();
        g_rem_hook_done = true;
    }
}
void other_rem_change(uint32_t, uint32_t, uint32_t, uint16_t) {}

TEST_F(Lldp, RemoteTableChangesAreReportedOncePerInterval) {
    g_rem_calls = 0;
    g_rem_hook_done = false;
    ASSERT_EQ(FE_LLDP_RegisterRemChangeCallback(on_rem_change), 0);
    EXPECT_EQ(FE_LLDP_RegisterRemChangeCallback(other_rem_change), -8);
    EXPECT_EQ(FE_LLDP_UnRegisterRemChangeCallback(other_rem_change), -7);
    start();
    // The second change arrives, and is handled, while the first report
    // is still being made: it waits for the interval's end all the same.
    g_rem_hook = [this] {
        deliver(3, lldpdu(120));
        drain();
    };
    deliver(2, lldpdu(120));
    ASSERT_TRUE(until([] { return g_rem_hook_done.load(); }));
    EXPECT_EQ(g_rem_calls, 1);
    run_s(1);
    EXPECT_EQ(g_rem_calls, 1);
    run_s(4);
    ASSERT_TRUE(until([] { return g_rem_calls == 2; }));
    EXPECT_EQ(g_rem_inserts, 2u);
    EXPECT_EQ(FE_LLDP_UnRegisterRemChangeCallback(on_rem_change), 0);
}

// ---------------------------------------------------------------- settings item

TEST_F(Lldp, ItemSavesLoadsAndRefusesAWrongTag) {
    EXPECT_EQ(FE_LLDP_Serializer(SERIALIZE_OP_COUNT, &nettest::item_access), 188);
    EXPECT_EQ(uint32_t(FE_LLDP_Serializer(SERIALIZE_OP_VERSION, &nettest::item_access)), 0x88740001u);
    Bytes stopped = cat({text("LLDP"), Bytes(184, 0)});
    EXPECT_EQ(nettest::save_item(FE_LLDP_Serializer), stopped);
    start();
    Bytes defaults = cat({text("LLDP"), {1, 0x1E, 0x00, 4, 0x02, 0x00, 2, 0x05, 0x00, 3}});
    for (int p = 0; p < N; ++p) defaults.insert(defaults.end(), {0, 3, 0, 0, 0, 0});
    defaults.insert(defaults.end(), 18, 0);
    // The barrier port's admin state moves; put it back first.
    ASSERT_EQ(FE_LLDP_SetPortAdminState(kBarrierPort, LLDP_TX_AND_RX), 0);
    ASSERT_TRUE(until([] {
        uint32_t v = 0;
        return FE_LLDP_GetPortAdminState(kBarrierPort, &v) == 0 && v == LLDP_TX_AND_RX;
    }));
    EXPECT_EQ(nettest::save_item(FE_LLDP_Serializer), defaults);
    Bytes wrong = defaults;
    wrong[0] = 'l';
    wrong[4] = 0;
    EXPECT_EQ(nettest::load_item(FE_LLDP_Serializer, wrong), -1);
    EXPECT_EQ(FE_LLDP_IsStarted(), 1u) << "a wrong tag changes nothing";
    EXPECT_EQ(nettest::load_item(FE_LLDP_Serializer, stopped), 188);
    EXPECT_EQ(FE_LLDP_IsStarted(), 0u);
    Bytes changed = defaults;
    changed[14] = 0x07;
    changed[16] = 0x0F;
    EXPECT_EQ(nettest::load_item(FE_LLDP_Serializer, changed), 188);
    EXPECT_EQ(FE_LLDP_IsStarted(), 1u) << "enable 1 starts the agent";
    uint8_t mask = 0;
    uint32_t note = 0;
    ASSERT_EQ(FE_LLDP_GetPortEnableTxTLVs(0, &mask), 0);
    EXPECT_EQ(mask, 0x0F);
    ASSERT_EQ(FE_LLDP_GetPortMedNotifyEnable(0, &note), 0);
    EXPECT_EQ(note, 1u);
}

// A port's admin state is its setting as soon as the set call returns,
// though the machines act on it later, from the event thread: the getter
// and a save made at once (a restore's closing save, a "save" typed right
// after the command) have it, whether it came from a management set or
// from the item's load. Received LLDPDUs queued ahead keep the event
// thread behind while the saves run.
TEST_F(Lldp, AnAdminStateIsSavedTheMomentItIsSet) {
    start();
    constexpr uint16_t kPorts = 20;     // the ports the cases set
    constexpr int kBusyPort = 23;       // user port of the LLDPDUs that keep the thread busy
    const uint32_t states[] = {LLDP_TX_ONLY, LLDP_RX_ONLY, LLDP_DISABLED, LLDP_TX_AND_RX};
    const auto admin_byte = [](const Bytes& image, uint16_t p) { return uint32_t(image.at(15 + 6 * p)); };
    const auto keep_busy = [&] {
        for (int i = 0; i < 20; ++i) ASSERT_EQ(hand(kBusyPort, lldpdu(120)), BCM_RX_HANDLED);
    };
    uint32_t wanted[kPorts] = {};
    for (int round = 0; round < 4; ++round) {
        for (uint16_t p = 0; p < kPorts; ++p) {
            SCOPED_TRACE(testing::Message() << "set, round " << round << ", port " << p);
            wanted[p] = states[(p + round) % 4];
            keep_busy();
            ASSERT_EQ(FE_LLDP_SetPortAdminState(p, wanted[p]), 0);
            EXPECT_EQ(admin_byte(nettest::save_item(FE_LLDP_Serializer), p), wanted[p]);
            uint32_t v = 0;
            ASSERT_EQ(FE_LLDP_GetPortAdminState(p, &v), 0);
            EXPECT_EQ(v, wanted[p]);
        }
    }
    drain();
    for (uint16_t p = 0; p < kPorts; ++p) EXPECT_EQ(machines_admin(p), wanted[p]) << p;

    // A restore: the loaded image, saved again at once, is the same image.
    Bytes image = nettest::save_item(FE_LLDP_Serializer);
    for (uint16_t p = 0; p < kPorts; ++p) {
        wanted[p] = states[(p + 1) % 4];
        image.at(15 + 6 * p) = uint8_t(wanted[p]);
    }
    keep_busy();
    ASSERT_EQ(nettest::load_item(FE_LLDP_Serializer, image), 188);
    EXPECT_EQ(nettest::save_item(FE_LLDP_Serializer), image);
    drain();
    for (uint16_t p = 0; p < kPorts; ++p) EXPECT_EQ(machines_admin(p), wanted[p]) << p;
}

}  // namespace

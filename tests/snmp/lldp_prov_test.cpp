// The LLDP provider on the request channel, over the LLDP agent running on
// the chip model: which blocks it answers, the selectors of each table id,
// the value conventions, the paired TTL set, and what a received neighbour
// reads as. Blocks are posted as the modules post them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_items.h"
#include "core/board_info.h"
#include "core/nvram.h"
#include "core/settings.h"
#include "managers/managers.h"
#include "netservices/net_util.h"
#include "platform/netif.h"
#include "protocols/lldp/lldp.h"
#include "protocols/lldp/lldp_internal.h"
#include "snmp/lldp_prov.h"
#include "tests/managers/manager_fixture.h"
#include "tests/switchapi/rx_pkt.h"

namespace {

typedef std::vector<uint8_t> Bytes;
constexpr int N = 26;
constexpr uint16_t kBarrierPort = 23;  // user port 24, used by no case

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}
Bytes tlv(uint8_t type, const Bytes& value) {
    return cat({{uint8_t(type << 1 | (value.size() >> 8 & 1)), uint8_t(value.size())}, value});
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class LldpProvider : public mgrtest::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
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
        // The product's items in an NVRAM of this process: a set saves "LLDP".
        nvram_init();
        static const bool items = [] {
            int n = 0;
            const settings_item_def* defs = settings_item_defs(&n);
            settings_init(defs, n);
            return true;
        }();
        (void)items;
        FE_LLDP_Init();
        inited_ = true;
        static snmpprov_lldp_request* block = snmpprov_lldp_block_alloc();
        ASSERT_NE(block, nullptr);
        b_ = block;
    }
    void TearDown() override {
        if (inited_) {
            FE_LLDP_UnInit();
            FE_TimerApiTerm();
        }
        ManagerTest::TearDown();
    }
    void start() {
        ASSERT_EQ(FE_LLDP_Start(), 1);
        drain();
    }
    // Every event queued so far has been handled (an admin change of the
    // spare port 24 goes through the event queue behind them, and the
    // machines' copy of its admin state shows it handled).
    void drain() {
        uint32_t now = 0;
        ASSERT_EQ(FE_LLDP_GetPortAdminState(kBarrierPort, &now), 0);
        const uint32_t next = now == 3 ? 1 : 3;
        ASSERT_EQ(FE_LLDP_SetPortAdminState(kBarrierPort, next), 0);
        ASSERT_TRUE(testsupport::eventually(
            [&] {
                lldp_sem_guard g(lldp.DataLock);
                return lldp.PortState[kBarrierPort].AdminStatus == next;
            },
            10000));
    }
    // A neighbour's LLDPDU received on a user port.
    void deliver(int uport, const Bytes& pdu) {
        Bytes f = cat({{0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x02, 0, 0, 0, 0x11, 0x01, 0x88, 0xCC}, pdu});
        int u = 0;
        bcm_port_t p = -1;
        bcmx_lport_to_unit_port(uport_lport(uport), &u, &p);
        bcm_pkt_t pkt;
        pkttest::fill_rx_pkt(&pkt, f.data(), f.size(), p);
        FL_LLDP_RxHandler(0, &pkt, nullptr);
        drain();
    }
    // A block posted as a module posts it: the answer in b_, the server's
    // result returned.
    unsigned ask(uint32_t table, uint32_t selector, int32_t port = 0, int32_t sub = 0, uint32_t op = 0,
                 int32_t value = 0) {
        std::memset(b_, 0, sizeof *b_);
        b_->table = table, b_->selector = selector, b_->op = op, b_->port = port, b_->sub = sub;
        b_->value = value;
        b_->status = 99;
        return snmpprov_lldp_server(1, 7, b_, nullptr);
    }
    std::string data(int n) const { return std::string(reinterpret_cast<const char*>(b_->data), size_t(n)); }

    snmpprov_lldp_request* b_ = nullptr;
    bool inited_ = false;
};

TEST_F(LldpProvider, OnlyItsOwnBlocksAndServedTableIds) {
    ASSERT_NO_FATAL_FAILURE(start());
    // A block it did not hand out (another provider's) passes untouched,
    // however it looks.
    snmpprov_lldp_request other{};
    other.table = 3, other.selector = 3, other.status = 99;
    EXPECT_EQ(snmpprov_lldp_server(1, 7, &other, nullptr), 1u);
    EXPECT_EQ(other.status, 99);
    EXPECT_EQ(snmpprov_lldp_server(1, 7, nullptr, nullptr), 1u);
    for (uint32_t table : {0u, 8u, 12u, 17u, 24u, 1000u}) {
        EXPECT_EQ(ask(table, 3), 1u) << table;
        EXPECT_EQ(b_->status, 99) << table;
    }
    ASSERT_EQ(ask(3, 3), 0u);
    EXPECT_EQ(b_->status, 0) << "a positive control";
    EXPECT_EQ(b_->value, 30);
}

// Each table id serves exactly its own selectors: each one of them answers
// (status written), each of another id's is left untouched.
TEST_F(LldpProvider, EachTableIdServesOnlyItsSelectors) {
    ASSERT_NO_FATAL_FAILURE(start());
    struct table_case {
        uint32_t table, first, last;
    };
    const table_case tables[] = {
        {1, 0, 0},      {2, 1, 2},      {3, 3, 8},      {4, 9, 19},     {5, 20, 20},    {6, 21, 36},
        {7, 37, 56},    {9, 58, 62},    {10, 65, 71},   {11, 72, 78},   {13, 79, 80},   {14, 81, 84},
        {15, 85, 87},   {16, 88, 113},  {18, 142, 145}, {19, 146, 155}, {20, 156, 165}, {21, 115, 115},
        {22, 116, 128}, {23, 129, 141},
    };
    for (const table_case& t : tables) {
        for (uint32_t s = 0; s <= 170; ++s) {
            const bool own = s >= t.first && s <= t.last;
            EXPECT_EQ(ask(t.table, s, 2), own ? 0u : 1u) << t.table << "/" << s;
            if (!own) {
                EXPECT_EQ(b_->status, 99) << t.table << "/" << s;
            } else if (s != 56) {
                EXPECT_NE(b_->status, 99) << t.table << "/" << s;
            }
        }
    }
}

TEST_F(LldpProvider, ConventionsOfValuesAndSets) {
    ASSERT_NO_FATAL_FAILURE(start());
    // BITS octets: the agent's bit 0x01 is the octet's 0x80, both ways.
    ASSERT_EQ(FE_LLDP_SetPortEnableTxTLVs(4, 0x01), 0);
    ask(3, 7, 4);
    EXPECT_EQ(b_->value, 0x80);
    nvram_unset("LLDP");
    ask(3, 7, 4, 0, 1, 0x30);
    EXPECT_EQ(b_->status, 0);
    EXPECT_NE(nvram_get("LLDP"), nullptr) << "saved";
    uint8_t mask = 0;
    ASSERT_EQ(FE_LLDP_GetPortEnableTxTLVs(4, &mask), 0);
    EXPECT_EQ(mask, 0x0C);
    // TruthValue: 1 reads 1, a set of 2 passes 0.
    ASSERT_EQ(FE_LLDP_SetPortNotifyEnable(4, 1), 0);
    ask(2, 2, 4);
    EXPECT_EQ(b_->value, 1);
    ask(2, 2, 4, 0, 1, 2);
    uint32_t flag = 9;
    ASSERT_EQ(FE_LLDP_GetPortNotifyEnable(4, &flag), 0);
    EXPECT_EQ(flag, 0u);
    ask(2, 2, 4);
    EXPECT_EQ(b_->value, 2);
    // The TTL pair: the interval is set with the current hold; a product
    // the agent refuses leaves both as they were.
    ask(3, 4, 0, 0, 1, 10);
    ASSERT_EQ(b_->status, 0);
    nvram_unset("LLDP");
    ask(3, 3, 0, 0, 1, 7000);
    EXPECT_EQ(b_->status, -4) << "7000 x 10 reaches 65536";
    EXPECT_EQ(nvram_get("LLDP"), nullptr) << "nothing saved";
    ask(3, 3, 0, 0, 1, 40);
    EXPECT_EQ(b_->status, 0);
    uint16_t interval = 0;
    uint8_t hold = 0;
    ASSERT_EQ(FE_LLDP_GetTTL(&interval, &hold), 0);
    EXPECT_EQ(interval, 40);
    EXPECT_EQ(hold, 10);
    // The transmit PortList: four octets, g1 and g2 the top bits of the
    // fourth; a set takes each port's bit.
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(24, 1), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(25, 1), 0);
    ask(3, 8);
    ASSERT_EQ(b_->value, 4);
    EXPECT_EQ(data(4), std::string("\0\0\0\xC0", 4));
    std::memset(b_, 0, sizeof *b_);
    b_->table = 3, b_->selector = 8, b_->op = 1;
    b_->data[0] = 0x80;
    b_->data[3] = 0x40;
    snmpprov_lldp_server(1, 7, b_, nullptr);
    ASSERT_EQ(b_->status, 0);
    uint32_t on = 0;
    for (uint16_t p = 0; p < N; ++p) {
        ASSERT_EQ(FE_LLDP_GetPortEnableTxManAddr(p, &on), 0);
        EXPECT_EQ(on, p == 0 || p == 25 ? 1u : 0u) << p;
    }
    // The local management address: 4 octets, string length 5, the port's
    // number as interface, the system object identifier whole.
    ask(6, 31, 2);
    EXPECT_EQ(data(b_->value), "\xC0\xA8\x01\xFE");
    ask(6, 33, 2);
    EXPECT_EQ(b_->value, 5);
    ask(6, 35, 2);
    EXPECT_EQ(b_->value, 3);
    ask(6, 36, 2);
    ASSERT_EQ(b_->value % 4, 0);
    ASSERT_GE(b_->value, 8);
    uint32_t first = 0;
    std::memcpy(&first, b_->data, 4);
    EXPECT_EQ(first, 1u) << "1.3.6.1...";
    // The location: 257 octets.
    ask(13, 80, 0);
    EXPECT_EQ(b_->value, 257);
    // A VLAN's name.
    ask(19, 153, 0, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b_->data)), "VLAN 1");
    EXPECT_EQ(b_->value, 6);
}

// While LLDP is stopped every selector answers -17; only what a selector
// writes whatever the agent says reads: the list counts and the PortList's
// length.
TEST_F(LldpProvider, StoppedAnswersNotStarted) {
    for (uint32_t s : {0u, 3u, 21u, 38u, 47u, 53u, 58u, 142u}) {
        const uint32_t table = s == 0 ? 1 : s == 3 ? 3 : s == 21 ? 6 : s <= 53 ? 7 : s == 58 ? 9 : 18;
        ask(table, s, 1, 0, 0, 77);
        EXPECT_EQ(b_->status, -17) << s;
        EXPECT_EQ(b_->value, s == 47 || s == 53 ? 0 : 77) << s;
    }
    ask(7, 37);
    EXPECT_EQ(b_->status, -17);
    uint16_t count = 9;
    std::memcpy(&count, b_->data, 2);
    EXPECT_EQ(count, 0);
    ask(3, 8);
    EXPECT_EQ(b_->status, -17);
    EXPECT_EQ(b_->value, 4);
}

// A neighbour's identifiers by subtype and its texts, bounded by what it
// sent; a neighbour without IEEE 802.1 TLVs answers -7 there.
TEST_F(LldpProvider, ANeighboursIdentifiersAndTexts) {
    ASSERT_NO_FATAL_FAILURE(start());
    struct id_case {
        uint8_t chassis_subtype;
        Bytes chassis;
        int answered;  // octets answered, -1 nothing beyond status
    };
    const id_case cases[] = {
        {4, {2, 0, 0, 0, 0x11, 0x01}, 6},
        {5, {1, 192, 168, 1, 7}, 4},
        {7, text("local-id"), 8},
        {0, text("zero"), -1},
        {9, text("nine"), -1},
    };
    for (const id_case& c : cases) {
        const Bytes pdu = cat({tlv(1, cat({{c.chassis_subtype}, c.chassis})), tlv(2, cat({{5}, text("eth0")})),
                               tlv(3, {0, 120}), tlv(5, text("peer")), {0, 0}});
        deliver(6, pdu);
        ASSERT_EQ(ask(7, 38, 5), 0u);
        ASSERT_EQ(b_->status, 0) << int(c.chassis_subtype);
        EXPECT_EQ(b_->value, c.chassis_subtype);
        ask(7, 39, 5, 0, 0, -5);
        EXPECT_EQ(b_->status, 0);
        if (c.answered < 0)
            EXPECT_EQ(b_->value, -5) << int(c.chassis_subtype);
        else
            EXPECT_EQ(data(b_->value), std::string(c.chassis.begin(), c.chassis.begin() + c.answered));
        ask(7, 41, 5);
        EXPECT_EQ(data(b_->value), "eth0");
        ask(7, 44, 5);
        EXPECT_EQ(data(b_->value + 1), std::string("peer\0", 5));
        ask(20, 161, 5);
        EXPECT_EQ(b_->status, -7) << "no IEEE 802.1 TLV";
        // The next case is a new neighbour: this one leaves with TTL 0.
        deliver(6, cat({tlv(1, cat({{c.chassis_subtype}, c.chassis})), tlv(2, cat({{5}, text("eth0")})),
                        tlv(3, {0, 0}), {0, 0}}));
    }
}

}  // namespace

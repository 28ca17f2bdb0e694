// The bridge provider's server on the shared key (1,7): it acts on the
// bridge modules' blocks only, refuses a module id past the twelve, and a
// handler leaves a block alone for an item of another module. PortLists of
// the 26-port board put ports 25 and 26 in the fourth octet's top bits.
#include <gtest/gtest.h>

#include <cstring>

#include "snmp/bridge_prov.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_prov.h"

namespace {

// A block of another provider on the same key (an LLDP module's).
struct other_block {
    uint32_t table, selector, op;
    uint8_t data[64];
};

TEST(BridgeServer, OtherBlocksOnTheKeyComeBackUntouched) {
    other_block lldp{};
    std::memset(&lldp, 0xA5, sizeof lldp);
    lldp.table = 0;  // looks like module id 0
    const other_block before = lldp;
    EXPECT_EQ(snmpprov_bridge_server(1, 7, &lldp, nullptr), 1u);
    EXPECT_EQ(std::memcmp(&lldp, &before, sizeof lldp), 0);
    EXPECT_EQ(snmpprov_bridge_server(1, 7, nullptr, nullptr), 1u);
}

TEST(BridgeServer, ModuleIdPastTheTwelveFailsAndForeignItemsAreLeftAlone) {
    snmpprov_bridge_request* r = snmpprov_bridge_block_alloc("dot1dBase", SNMPPROV_BR_DOT1DBASE, true);
    ASSERT_NE(r, nullptr);
    // Positive control: an item of its own module is answered.
    r->item = BR_BASE_TYPE;
    r->value = 77;
    EXPECT_EQ(snmpprov_bridge_server(1, 7, r, nullptr), 0u);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->value, 2);

    std::memset(r->octets, 0x5A, sizeof r->octets);
    r->item = BR_TP_AGING;  // another module's item
    r->value = 1234;
    r->status = 9;
    snmpprov_bridge_request before = *r;
    before.status = 0;
    EXPECT_EQ(snmpprov_bridge_server(1, 7, r, nullptr), 0u);
    EXPECT_EQ(std::memcmp(r, &before, sizeof *r), 0);

    r->module = 12;
    before = *r;
    EXPECT_EQ(snmpprov_bridge_server(1, 7, r, nullptr), 1u);
    EXPECT_EQ(r->status, 1);
    before.status = 1;
    EXPECT_EQ(std::memcmp(r, &before, sizeof *r), 0);
    r->module = SNMPPROV_BR_DOT1DBASE;
}

TEST(BridgePortList, PortsTwentyFiveAndTwentySix) {
    uint8_t list[4] = {};
    snmpprov_portlist_set(list, 25 - 1);
    snmpprov_portlist_set(list, 26 - 1);
    EXPECT_EQ(list[0] | list[1] | list[2], 0);
    EXPECT_EQ(list[3], 0xC0);
    EXPECT_EQ(snmpglue_portlist_next_set(list, 0, 32), 24);
}

}  // namespace

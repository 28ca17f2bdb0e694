// The agent's own parts without the firmware: the request channel, the
// engine ID builder, a module registered through a hook, configuration
// pushed through the bridge on the agent thread, and traps with the
// per-station filter, checked with the snmp tools and snmptrapd.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/board.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_internal.h"
#include "snmp/snmp_lib.h"
#include "tests/snmp/snmp_tools.h"
#include "tests/support/child.h"

namespace {

struct block {
    int calls[4];
    int n;
};
unsigned record(int, int, void* b, void* client) {
    auto* blk = static_cast<block*>(b);
    blk->calls[blk->n++] = int(reinterpret_cast<intptr_t>(client));
    return 0;
}

TEST(SnmpChannel, CallbacksRunInRegistrationOrderPerKey) {
    ASSERT_EQ(snmpprov_channel_register(1, 5, record, reinterpret_cast<void*>(1)), 0);
    ASSERT_EQ(snmpprov_channel_register(1, 5, record, reinterpret_cast<void*>(2)), 0);
    block b{};
    EXPECT_EQ(snmpprov_channel_post(1, 5, &b), 0);
    ASSERT_EQ(b.n, 2);
    EXPECT_EQ(b.calls[0], 1);
    EXPECT_EQ(b.calls[1], 2);
    // A key without callbacks leaves the block as it was; bad keys refuse.
    block quiet{};
    EXPECT_EQ(snmpprov_channel_post(0, 7, &quiet), 0);
    EXPECT_EQ(quiet.n, 0);
    EXPECT_EQ(snmpprov_channel_post(2, 0, &quiet), -1);
    EXPECT_EQ(snmpprov_channel_post(0, 8, &quiet), -1);
    EXPECT_EQ(snmpprov_channel_register(2, 0, record, nullptr), -1);
}

TEST(SnmpEngineId, BuiltFromHexText) {
    struct {
        const char* hex;
        std::vector<uint8_t> id;
    } cases[] = {
        {"0a0b0", {0x80, 0x00, 0x07, 0xe5, 0x04, 0x0a, 0x0b}},
        {"001122334455", {0x80, 0x00, 0x07, 0xe5, 0x04, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"zZ", {0x80, 0x00, 0x07, 0xe5, 0x04, 0x00}},
        {nullptr, {0x80, 0x00, 0x07, 0xe5, 0x01, 127, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        uint8_t out[40];
        const int n = snmpglue_engineid_build(out, sizeof out, c.hex);
        ASSERT_EQ(n, int(c.id.size())) << (c.hex ? c.hex : "(none)");
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.id);
    }
    uint8_t small[8];
    EXPECT_EQ(snmpglue_engineid_build(small, sizeof small, "0011223344"), -1);
}

// A module of a layer above the agent: one scalar under RMON's root.
long g_hooked_value = 4242;
u_char* hooked_find(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (header_generic(vp, name, length, exact, var_len, wm) != MATCH_SUCCEEDED) return nullptr;
    return snmpmod_answer_long(g_hooked_value, var_len);
}
struct variable2 hooked_vars[] = {{1, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, hooked_find, 2, {99, 1}}};
const oid hooked_root[] = {1, 3, 6, 1, 2, 1, 16};
void hooked_init() { snmpmod_register("mibII/rmonlite", hooked_vars, hooked_root); }

class SnmpAgent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        offset_ = testsupport::free_port_offset();
        plat_set_port_offset(offset_);
        ASSERT_EQ(snmpagent_module_hook_set("mibII/rmonlite", hooked_init), 0);
        EXPECT_EQ(snmpagent_module_hook_set("no such module", hooked_init), -1);
        snmpagent_start();
        snmpagent_post([] {
            snmpglue_community_add("u1 127.0.0.1 pubtest");
            snmpglue_group_add("g1 v2c u1");
            snmpglue_access_add("g1 \"\" v2c noauth exact default default default");
            snmpglue_view_add("default");
            snmpglue_notify_set(1, 1);
        });
        snmpagent_sync();
    }
    static std::string agent() { return "udp:127.0.0.1:" + std::to_string(plat_listen_port(161)); }
    static int offset_;
};
int SnmpAgent::offset_ = 0;

TEST_F(SnmpAgent, ServesHookedModuleToConfiguredCommunityOnly) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    EXPECT_NE(snmptest::v2c("get", "pubtest", agent(), "1.3.6.1.2.1.16.99.1.0").find("INTEGER: 4242"),
              std::string::npos);
    EXPECT_NE(snmptest::v2c("get", "pubtest", agent(), "1.3.6.1.6.3.10.2.1.1.0")
                  .find("80 00 07 E5 01 7F 00 00 01"),
              std::string::npos);
    EXPECT_NE(snmptest::v2c("get", "nosuch", agent(), "1.3.6.1.2.1.16.99.1.0").find("Timeout"), std::string::npos);
}

TEST_F(SnmpAgent, TrapsPassTheStationFilter) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    snmptest::TrapStation a("127.0.0.41", "trapc", "station-a"), b("127.0.0.42", "other", "station-b");
    ASSERT_TRUE(a.ready());
    ASSERT_TRUE(b.ready());
    snmpagent_post([] {
        snmpglue_trap_hosts_clear();
        snmpglue_trap_host_add(0, "127.0.0.41", "trapc", 3, 2);
        snmpglue_trap_host_add(1, "127.0.0.42", "other", 0, 2);
    });
    snmpagent_sync();
    // Boot and link traps only to the station that asked for them; the
    // library's own authenticationFailure (a bad community) to both.
    ASSERT_EQ(snmpagent_trap_send(SNMPTRAP_COLD_START, 0), 0);
    ASSERT_EQ(snmpagent_trap_send(SNMPTRAP_LINK_UP, 5), 0);
    snmptest::v2c("get", "wrongcomm", agent(), "1.3.6.1.2.1.16.99.1.0");
    EXPECT_TRUE(a.saw(".1.3.6.1.6.3.1.1.5.1")) << a.text();
    EXPECT_TRUE(a.saw(".1.3.6.1.2.1.2.2.1.1.5 = INTEGER: 5")) << a.text();
    EXPECT_TRUE(a.saw(".1.3.6.1.6.3.1.1.5.5")) << a.text();
    EXPECT_TRUE(b.saw(".1.3.6.1.6.3.1.1.5.5")) << b.text();
    EXPECT_EQ(b.text().find(".1.3.6.1.6.3.1.1.5.1"), std::string::npos) << b.text();
    EXPECT_EQ(b.text().find(".1.3.6.1.6.3.1.1.5.4"), std::string::npos) << b.text();
    EXPECT_EQ(snmpagent_trap_send(7, 0), -1);

    // RMON alarm traps go to the station whose community is the event's,
    // exactly; a longer community that shares its start gets nothing.
    snmpagent_varbind vb{};
    const uint32_t name[] = {1, 3, 6, 1, 2, 1, 16, 3, 1, 1, 1, 7};
    std::memcpy(vb.name, name, sizeof name);
    vb.name_len = 12;
    vb.type = 0x02;
    vb.integer = 7;
    ASSERT_EQ(snmpagent_rmon_trap_send(SNMPTRAP_RMON_RISING, "othe", &vb, 1), 0);
    ASSERT_EQ(snmpagent_rmon_trap_send(SNMPTRAP_RMON_FALLING, "trapc", &vb, 1), 0);
    EXPECT_TRUE(a.saw(".1.3.6.1.2.1.16.0.2")) << a.text();
    EXPECT_TRUE(a.saw(".1.3.6.1.2.1.16.3.1.1.1.7 = INTEGER: 7")) << a.text();
    EXPECT_EQ(b.text().find(".1.3.6.1.2.1.16.0.1"), std::string::npos) << b.text();
    EXPECT_EQ(a.text().find(".1.3.6.1.2.1.16.0.1"), std::string::npos) << a.text();
}

// A trapsink (SNMPv1) station gets the v1 forms: generic and specific
// numbers with the enterprise, not snmpTrapOID.
TEST_F(SnmpAgent, VersionOneStationGetsVersionOneForms) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    snmptest::TrapStation v1("127.0.0.43", "trapv1", "station-v1");
    ASSERT_TRUE(v1.ready());
    snmpagent_post([] {
        snmpglue_trap_hosts_clear();
        snmpglue_trap_host_add(0, "127.0.0.43", "trapv1", 3, 1);
    });
    snmpagent_sync();
    ASSERT_EQ(snmpagent_trap_send(SNMPTRAP_LINK_DOWN, 7), 0);
    snmpagent_varbind vb{};
    const uint32_t name[] = {1, 3, 6, 1, 2, 1, 16, 3, 1, 1, 1, 2};
    std::memcpy(vb.name, name, sizeof name);
    vb.name_len = 12;
    vb.type = 0x02;
    vb.integer = 2;
    ASSERT_EQ(snmpagent_rmon_trap_send(SNMPTRAP_RMON_RISING, "", &vb, 1), 0);
    // snmptrapd shows a v1 trap's generic and specific numbers.
    EXPECT_TRUE(v1.saw("Link Down Trap (0)")) << v1.text();
    EXPECT_TRUE(v1.saw(".1.3.6.1.2.1.2.2.1.1.7 = INTEGER: 7")) << v1.text();
    EXPECT_TRUE(v1.saw("Enterprise Specific Trap (1)")) << v1.text();
    EXPECT_EQ(v1.text().find(".1.3.6.1.6.3.1.1.4.1.0"), std::string::npos) << v1.text();
}

}  // namespace

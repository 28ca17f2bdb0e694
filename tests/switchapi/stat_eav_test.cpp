/*
 * Drives the statistics and EAV calls of the switch API against recording stubs. The fixture
 * attaches the unit, then a test swaps entries of services where it needs its own answer, calls a
 * bcm_ function and compares three things: the return code, the arguments collected in rec, and
 * the text printed to g_out. Service entries, properties and debug flags must be set before the
 * call under test, because that call is what uses them. The counter name table is checked without
 * the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "switchapi/eav.h"
#include "switchapi/stat.h"
#include "tests/switchapi/api_fixture.h"

namespace {

using apitest::ApiTest;
using apitest::rec;
using chiptest::g_out;

class StatEavTest : public ApiTest {
protected:
    void SetUp() override {
        // The base set-up has to run before the attach. bcm_attach answers the unit number on
        // success, so the result is compared with unit and not with 0.
        ApiTest::SetUp();
        ASSERT_EQ(bcm_attach(unit, nullptr, nullptr, unit), unit);
    }
};

TEST_F(StatEavTest, StatInitTakesTheCollectionProperties) {
    chiptest::g_props["bcm_stat_interval"] = "250000";
    chiptest::g_props["bcm_stat_flags"] = "3";
    EXPECT_EQ(bcm_stat_init(unit), 0);
    ASSERT_EQ(rec.thread_calls.size(), 1u);
    // Behind the leading 0 come the flags, then the interval, then a mask with bits 0 to 26 set,
    // one for each of the 27 ports.
    EXPECT_EQ(rec.thread_calls[0], (std::vector<uint64_t>{0, 3, 250000, 0x7ffffff}));
    EXPECT_EQ(bcm_stat_sync(unit), 0);
    EXPECT_EQ(rec.thread_calls[1], (std::vector<uint64_t>{2, 0, 0, 0}));
}

TEST_F(StatEavTest, StatReadsAndClearsOnePort) {
    // The value needs 33 bits, so the 64-bit read must return it whole while the 32-bit read keeps
    // only the low word, 5.
    rec.counter_value = 0x100000005ull;
    uint64_t v64 = 0;
    uint32_t v32 = 0;
    EXPECT_EQ(bcm_stat_get(unit, 26, snmpIfInOctets, &v64), 0);
    EXPECT_EQ(v64, 0x100000005ull);
    EXPECT_EQ(bcm_stat_get32(unit, 3, snmpDot3StatsFCSErrors, &v32), 0);
    EXPECT_EQ(v32, 5u);
    ASSERT_EQ(rec.counter_gets.size(), 2u);
    EXPECT_EQ(rec.counter_gets[1], (std::pair<uint32_t, uint32_t>{3, 41}));
    EXPECT_EQ(bcm_stat_clear(unit, 3), 0);
    ASSERT_EQ(rec.counter_sets.size(), 1u);
    // Port 3 reaches the service as the mask 1 << 3 = 0x8. The 104 beside it is the number
    // bcm_stat_get refuses as a counter type in the next test.
    EXPECT_EQ(rec.counter_sets[0], (std::vector<uint64_t>{0x8, 104, 0}));
}

TEST_F(StatEavTest, StatRefusesBadPortsSilently) {
    chiptest::g_debug_flags = DK_VERBOSE;
    uint64_t v64 = 0;
    uint32_t v32 = 0;
    // 27 is the first number above the last valid port, 26, and 64 and 1000 would be too large a
    // shift for a 64-bit port mask.
    for (int port : {-1, 27, 30, 64, 1000}) {
        EXPECT_EQ(bcm_stat_clear(unit, port), BCM_E_PORT) << port;
        EXPECT_EQ(bcm_stat_get(unit, port, snmpIfInOctets, &v64), BCM_E_PORT) << port;
        EXPECT_EQ(bcm_stat_get32(unit, port, snmpIfInOctets, &v32), BCM_E_PORT) << port;
    }
    // Verbose output is switched on, so an empty buffer proves that a refused port prints nothing.
    EXPECT_EQ(g_out, "");
    EXPECT_TRUE(rec.counter_sets.empty());
    EXPECT_TRUE(rec.counter_gets.empty());
    EXPECT_EQ(bcm_stat_get(unit, 1, static_cast<bcm_stat_val_t>(104), &v64), BCM_E_PARAM);
    EXPECT_EQ(bcm_stat_clear_unavail01(unit), BCM_E_UNAVAIL);
}

TEST_F(StatEavTest, StatPassesCounterServiceFailures) {
    services.snmp_counter_get = [](int, uint32_t, uint32_t, uint64_t*) { return int(BCM_E_UNAVAIL); };
    uint32_t v32 = 0;
    EXPECT_EQ(bcm_stat_get32(unit, 1, snmpIfOutQLen, &v32), BCM_E_UNAVAIL);
}

TEST_F(StatEavTest, EavChecksComeBeforeTheService) {
    services.eav_control_set = apitest::eav_service;
    services.eav_enable_get = apitest::eav_service;
    chiptest::g_debug_flags = DK_ERR;
    int v = 0;
    EXPECT_EQ(bcm_eav_control_set(unit, 7, 0, 0), BCM_E_PARAM);
    EXPECT_EQ(bcm_eav_control_set(unit, -1, 0, 0), BCM_E_PARAM);
    EXPECT_EQ(bcm_eav_port_enable_get(unit, 27, &v), BCM_E_PORT);
    EXPECT_EQ(bcm_eav_port_enable_get(128, 1, &v), BCM_E_UNIT);
    EXPECT_EQ(rec.eav_calls, 0);
    EXPECT_EQ(g_out, "");
    EXPECT_EQ(bcm_eav_port_enable_get(unit, 1, &v), BCM_E_UNAVAIL);
    EXPECT_EQ(g_out, "EAV Error: failure in bcm_robo_eav_port_enable_get()\n");
    // The next check compares the whole buffer, so the earlier message has to go first.
    g_out.clear();
    uint8_t mac[6] = {};
    EXPECT_EQ(bcm_eav_timesync_mac_set(unit, mac), BCM_E_UNAVAIL);
    EXPECT_EQ(g_out, "");
}

TEST_F(StatEavTest, EavInitKeepsFlowControlWhenTheChipHasNoEav) {
    services.reg_write = apitest::reg_write;
    chiptest::g_debug_flags = DK_ERR;
    EXPECT_EQ(bcm_eav_init(unit), BCM_E_UNAVAIL);
    EXPECT_EQ(g_out, "EAV Error: failure in bcm_robo_eav_init()\n");
    // The service fails before any register is written, which leaves the flow control settings as
    // they were.
    EXPECT_TRUE(rec.reg_writes.empty());
}

TEST_F(StatEavTest, EavInitWritesThePresetOnAChipWithEav) {
    services.reg_write = apitest::reg_write;
    services.eav_control_set = apitest::eav_service;
    // With 0 the stub reports success, and init goes on to the register writes.
    rec.eav_rv = 0;
    EXPECT_EQ(bcm_eav_init(unit), 0);
    EXPECT_EQ(rec.eav_calls, 1);
    ASSERT_EQ(rec.reg_writes.size(), 66u);
    EXPECT_EQ(rec.reg_writes[0], (std::pair<uint32_t, uint32_t>{0x0A10, 0x06E}));
    EXPECT_EQ(rec.reg_writes[10], (std::pair<uint32_t, uint32_t>{0x0AB4, 0x1FF}));
    EXPECT_EQ(rec.reg_writes[65], (std::pair<uint32_t, uint32_t>{0x0D3E, 0x19E}));
}

// Each name stands at its counter type: a table shifted by one entry
// anywhere puts the wrong name on every later counter.
TEST(StatNames, NamesFollowTheCounterTypes) {
    const std::pair<int, const char*> cases[] = {
        {snmpIfInOctets, "snmpIfInOctets"},
        {snmpIfOutOctets, "snmpIfOutOctets"},
        {snmpDot1dTpPortInFrames, "snmpDot1dTpPortInFrames"},
        {snmpEtherStatsPkts1024to1518Octets, "snmpEtherStatsPkts1024to1518Octets"},
        {snmpDot3StatsFCSErrors, "snmpDot3StatsFCSErrors"},
        {snmpDot3OutPauseFrames, "snmpDot3OutPauseFrames"},
        {snmpIfHCOutBroadcastPckts, "snmpIfHCOutBroadcastPckts"},
        {snmpBcmEtherStatsPkts4095to9216Octets, "snmpBcmEtherStatsPkts4095to9216Octets"},
        {snmpBcmCustomReceive8, "snmpBcmCustomReceive8"},
        {snmpBcmCustomTransmit10, "snmpBcmCustomTransmit10"},
    };
    for (const auto& [id, name] : cases) EXPECT_STREQ(bcm_stat_name_table[id], name) << id;
    EXPECT_EQ(snmpBcmCustomTransmit10, BCM_STAT_NAME_COUNT - 1);
    // rfind with start position 0 can match only at the front of the string, so 0 means the name
    // begins with "snmp".
    for (const char* n : bcm_stat_name_table) EXPECT_EQ(std::string(n).rfind("snmp", 0), 0u) << n;
}

}  // namespace

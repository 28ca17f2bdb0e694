/*
 * Drives chip-wide initialisation of an attached switch unit and checks what it leaves behind: the
 * mask of modules that came up, the statistics start, the chip identity, the IGMP snooping state
 * and the refusal of bad PHY maps. The fixture stops after attaching the unit, so each test runs
 * the init it needs and can also probe calls made too early. Results are read from return codes
 * and from rec, which records calls below the API and lets a test inject a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "switchapi/init.h"
#include "tests/switchapi/api_fixture.h"

namespace {

using apitest::ApiTest;
using apitest::rec;
using chiptest::g_out;

class InitTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        ASSERT_EQ(bcm_attach(unit, nullptr, nullptr, unit), unit);
    }
};

TEST_F(InitTest, InitRunsEveryModuleOfTheChip) {
    EXPECT_EQ(bcm_init_check(unit), 0);
    EXPECT_EQ(bcm_init(unit), 0);
    EXPECT_EQ(bcm_init_check(unit), 0x2C4FF);
    EXPECT_NE(bcm_robo_config_lock(unit), nullptr);
    // Statistics started on every port at the default interval.
    EXPECT_EQ(rec.counter_resets, 1);
    ASSERT_EQ(rec.thread_calls.size(), 1u);
    // 0x7ffffff has its low 27 bits set, one for each port.
    EXPECT_EQ(rec.thread_calls[0], (std::vector<uint64_t>{0, 0, 1000000, 0x7ffffff}));
}

TEST_F(InitTest, SelectiveInitReportsEachModuleInOrder) {
    chiptest::g_debug_flags = DK_VERBOSE;
    EXPECT_EQ(bcm_init_selective(unit, BCM_MODULE_STAT | BCM_MODULE_PORT | BCM_MODULE_STG), 0);
    EXPECT_EQ(bcm_init_check(unit), 0x4081);
    // The frozen test clock makes every module take 0 microseconds.
    EXPECT_NE(g_out.find("bcm_init: PORT took"), std::string::npos);
    // Positions in the captured text stand for run order: PORT comes first and STAT last, although
    // the mask names STAT first.
    EXPECT_LT(g_out.find("bcm_init: PORT took"), g_out.find("bcm_init: STG took"));
    EXPECT_LT(g_out.find("bcm_init: STG took"), g_out.find("bcm_init: STAT took"));
}

TEST_F(InitTest, SelectiveInitStopsAtTheFirstFailure) {
    EXPECT_EQ(bcm_init_selective(unit, 0), 0);
    EXPECT_EQ(bcm_init_check(unit), 0);
    EXPECT_EQ(bcm_init_selective(unit, BCM_MODULE_DIFFSERV), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_init_check(unit), 0);
    rec.counter_reset_rv = BCM_E_TIMEOUT;
    EXPECT_EQ(bcm_init_selective(unit, BCM_MODULE_ALL), BCM_E_TIMEOUT);
    // Against the full 0x2C4FF this lacks 0x80, 0x400, 0x8000 and 0x20000: STAT itself and the
    // modules after it. Modules that finished keep their bits.
    EXPECT_EQ(bcm_init_check(unit), 0x407F);  // every module before STAT
    EXPECT_EQ(bcm_init(unit), BCM_E_TIMEOUT);
}

TEST_F(InitTest, InfoDescribesTheChip) {
    bcm_info_t info{};
    EXPECT_EQ(bcm_info_get(unit, nullptr), BCM_E_PARAM);
    EXPECT_EQ(bcm_info_get(unit, &info), 0);
    EXPECT_EQ(info.vendor, 0x14E4u);
    EXPECT_EQ(info.device, 0xBC20u);
    EXPECT_EQ(info.revision, SOC_CONTROL(unit)->chip_driver->pci_revision);
    EXPECT_EQ(info.capability, 0u);
}

TEST_F(InitTest, ClearCountsUnavailableStepsAsDone) {
    // The spanning-tree family refuses a clear before its init (-17).
    EXPECT_EQ(bcm_clear(unit), BCM_E_INIT);
    ASSERT_EQ(bcm_init(unit), 0);
    EXPECT_EQ(bcm_clear(unit), 0);
}

TEST_F(InitTest, IgmpSnoopingNeedsItsInit) {
    int on = 7;
    EXPECT_EQ(bcm_igmp_snooping_enable_get(unit, &on), BCM_E_INIT);
    EXPECT_EQ(bcm_igmp_snooping_enable_set(unit, 1), BCM_E_INIT);
    EXPECT_EQ(bcm_igmp_snooping_init(unit), 0);
    EXPECT_EQ(rec.snoop, 0x1u);
    EXPECT_EQ(bcm_igmp_snooping_enable_get(unit, &on), 0);
    EXPECT_EQ(on, 1);
    int sets = rec.snoop_sets;
    // 5 counts as plain "on", so it matches the current state.
    EXPECT_EQ(bcm_igmp_snooping_enable_set(unit, 5), 0);
    EXPECT_EQ(rec.snoop_sets, sets);  // already on: nothing written
    EXPECT_EQ(bcm_igmp_snooping_enable_set(unit, 0), 0);
    EXPECT_EQ(rec.snoop, 0u);
    EXPECT_EQ(bcm_igmp_snooping_enable_get(unit, &on), 0);
    EXPECT_EQ(on, 0);
}

TEST_F(InitTest, IgmpSnoopingWithoutTheChipFeature) {
    // Feature flags are packed 32 to a word: number 37, for example, would be bit 5 of word 1.
    SOC_CONTROL(unit)->features[soc_feature_igmp_ip / 32] &= ~(1u << (soc_feature_igmp_ip % 32));
    int on = 0;
    EXPECT_EQ(bcm_igmp_snooping_init(unit), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_igmp_snooping_enable_get(unit, &on), BCM_E_UNAVAIL);  // not -17
    EXPECT_EQ(rec.snoop_sets, 0);
}

TEST_F(InitTest, PhyAddressMapRefusesAddressesOutsideTheMap) {
    int addr[27];
    for (int p = 0; p < 27; p++) addr[p] = p;
    // The other entries hold 0 to 26, so a refusal can only come from entry 5.
    addr[5] = 64;
    EXPECT_EQ(bcm_init_phy_addr_map(unit, addr), BCM_E_PARAM);
    addr[5] = -1;
    EXPECT_EQ(bcm_init_phy_addr_map(unit, addr), BCM_E_PARAM);
    EXPECT_EQ(bcm_init_phy_addr_map(unit, nullptr), BCM_E_PARAM);
}

}  // namespace

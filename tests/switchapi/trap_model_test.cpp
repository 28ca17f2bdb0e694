/*
 * Checks trap, snoop and switch control calls by the bits they leave in the chip model's
 * registers. Three layers meet in the same fields: the drv_ services, the switch controls and the
 * IGMP snooping calls, so a value written through one is read back through another. Most checks
 * mask single bits, because the registers are shared between traps.
 */
#include <gtest/gtest.h>

#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "switchapi/dispatch.h"
#include "switchapi/init.h"
#include "switchapi/switch_control.h"
#include "tests/chip/model_fixture.h"

namespace {

constexpr unsigned NEW_CONTROL = 0x0003, MII_PCTL = 0x00E8, GMNGCFG = 0x0200, SPECIAL_MNGT = 0x0240;

class TrapModelTest : public chiptest::ModelTest {
protected:
    // Takes a fresh dump on every call, whereas a dump kept in a variable does not follow later
    // writes.
    uint64_t reg(unsigned addr) { return dump()[addr]; }
};

TEST_F(TrapModelTest, TrapMaskLandsInTheManagementRegisters) {
    // The mask is 0x0800 + 0x0040 + 0x0002. The last two land in GMNGCFG as 0x02 and 0x08, which
    // makes the 0x0A below.
    EXPECT_EQ(drv_trap_set(0, 0x0842), 0);
    auto r = dump();
    EXPECT_EQ(r[GMNGCFG] & 0x0A, 0x0Au);
    EXPECT_EQ(r[SPECIAL_MNGT] & 0x10, 0x10u);
    EXPECT_EQ(r[NEW_CONTROL] & 0x01, 0x01u);
    EXPECT_EQ(r[MII_PCTL] & 0x04, 0u);
    uint32_t mask = 0;
    EXPECT_EQ(drv_trap_get(0, &mask), 0);
    EXPECT_EQ(mask, 0x0842u);

    EXPECT_EQ(drv_trap_set(0, 0x2000), 0);
    r = dump();
    EXPECT_EQ(r[GMNGCFG] & 0x0A, 0u);
    EXPECT_EQ(r[NEW_CONTROL] & 0x01, 0x01u);  // IP multicast stays on
    EXPECT_EQ(r[MII_PCTL] & 0x04, 0x04u);
    mask = 0x10000;  // the caller's own bits come back
    EXPECT_EQ(drv_trap_get(0, &mask), 0);
    EXPECT_EQ(mask, 0x12000u);
}

TEST_F(TrapModelTest, UnavailableTrapsAnswer16AfterTheSupportedPart) {
    EXPECT_EQ(drv_trap_set(0, 0x2000), 0);
    uint64_t new_control = reg(NEW_CONTROL);
    // 0x0040 is supported and 0x0001 is not, so the call fails with part of its work done.
    EXPECT_EQ(drv_trap_set(0, 0x0041), SOC_E_UNAVAIL);
    auto r = dump();
    EXPECT_EQ(r[GMNGCFG] & 0x0A, 0x02u);  // BPDUs written
    EXPECT_EQ(r[NEW_CONTROL], new_control);
    EXPECT_EQ(r[MII_PCTL] & 0x04, 0x04u);  // not reached
}

TEST_F(TrapModelTest, SnoopMaskSharesTheIgmpField) {
    EXPECT_EQ(drv_trap_set(0, 0), 0);
    uint32_t mask = 0x04;
    EXPECT_EQ(drv_snoop_get(0, &mask), 0);
    EXPECT_EQ(mask, 0x04u);
    EXPECT_EQ(drv_snoop_set(0, 0x01), 0);
    // With snooping on, the mask is overwritten: the earlier 0x04 is gone. With it off, the
    // caller's value was left alone.
    EXPECT_EQ(drv_snoop_get(0, &mask), 0);
    EXPECT_EQ(mask, 0x01u);
    mask = 0;
    EXPECT_EQ(drv_trap_get(0, &mask), 0);
    EXPECT_EQ(mask, 0x0002u);
    EXPECT_EQ(drv_snoop_set(0, 0x03), SOC_E_UNAVAIL);
    // The refused mask leaves snooping switched on.
    EXPECT_EQ(reg(GMNGCFG) & 0x08, 0x08u);
}

TEST_F(TrapModelTest, SwitchControlsOnTheChip) {
    // The registry and init state outlive a test, so both are cleared before attaching.
    bcm_registry_reset();
    bcm_robo_init_reset();
    ASSERT_EQ(bcm_attach(0, nullptr, nullptr, 0), 0);
    int v = -1;
    EXPECT_EQ(bcm_switch_control_set(0, bcmSwitchBpduToCPU, 1), 0);
    EXPECT_EQ(reg(GMNGCFG) & 0x02, 0x02u);
    EXPECT_EQ(bcm_switch_control_get(0, bcmSwitchBpduToCPU, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(bcm_switch_control_set(0, bcmSwitchIgmpToCPU, 1), 0);
    EXPECT_EQ(reg(GMNGCFG) & 0x0A, 0x0Au);
    EXPECT_EQ(bcm_switch_control_set(0, bcmSwitchBpduToCPU, 0), 0);
    // Clearing the BPDU bit must keep its IGMP neighbour: 0x0A becomes 0x08.
    EXPECT_EQ(reg(GMNGCFG) & 0x0A, 0x08u);
    EXPECT_EQ(bcm_igmp_snooping_init(0), 0);
    EXPECT_EQ(bcm_igmp_snooping_enable_get(0, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(bcm_igmp_snooping_enable_set(0, 0), 0);
    EXPECT_EQ(bcm_switch_control_get(0, bcmSwitchIgmpToCPU, &v), 0);
    EXPECT_EQ(v, 0);
    bcm_registry_reset();
}

}  // namespace

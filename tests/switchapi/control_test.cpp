/*
 * Drives the switch controls through the public set and get calls and checks what reaches the
 * chip's trap mask. The fixture's shared record holds that mask and counts its writes, so a test
 * can tell a refused or redundant set from one that wrote. Trap controls change a bit in the mask,
 * while the protection controls keep software settings that depend on a chip feature and on being
 * enabled in the right order. Each test starts with the unit already attached, because the calls
 * are routed through the unit's dispatch entry.
 */
#include <gtest/gtest.h>

#include "switchapi/switch_control.h"
#include "tests/switchapi/api_fixture.h"

namespace {

using apitest::ApiTest;
using apitest::rec;
using chiptest::g_out;

class ControlTest : public ApiTest {
protected:
    void SetUp() override {
        // The base setup has to come first, as the attach relies on the chip state it prepares.
        // Attaching returns the unit number, not zero, on success.
        ApiTest::SetUp();
        ASSERT_EQ(bcm_attach(unit, nullptr, nullptr, unit), unit);
    }
};

TEST_F(ControlTest, CopyToCpuControlsFlipTheirTrapBits) {
    struct Case {
        bcm_switch_control_t type;
        uint32_t bit;
    };
    const Case cases[] = {{bcmSwitchIgmpToCPU, 0x2}, {bcmSwitchBpduToCPU, 0x40}, {bcmSwitch8021xToCPU, 0x800},
                          {bcmSwitchBcstToCPU, 0x2000}};
    for (const Case& c : cases) {
        // With this start value, setting the bit 0x2 must give 0x10002 and clearing it must give
        // 0x10000 again, which proves a read-modify-write rather than a plain overwrite.
        rec.trap = 0x10000;  // a bit of no control stays as read
        int v = -1;
        EXPECT_EQ(bcm_switch_control_set(unit, c.type, 1), 0) << c.type;
        EXPECT_EQ(rec.trap, 0x10000 | c.bit);
        EXPECT_EQ(bcm_switch_control_get(unit, c.type, &v), 0);
        EXPECT_EQ(v, 1);
        int sets = rec.trap_sets;
        // Any nonzero value means on, so 9 asks for the state that the earlier 1 already produced.
        EXPECT_EQ(bcm_switch_control_set(unit, c.type, 9), 0);
        EXPECT_EQ(rec.trap_sets, sets);  // already set: nothing written
        EXPECT_EQ(bcm_switch_control_set(unit, c.type, 0), 0);
        EXPECT_EQ(rec.trap, 0x10000u);
        EXPECT_EQ(bcm_switch_control_get(unit, c.type, &v), 0);
        EXPECT_EQ(v, 0);
    }
}

TEST_F(ControlTest, TracesUnderVerbose) {
    chiptest::g_debug_flags = DK_VERBOSE;
    EXPECT_EQ(bcm_switch_control_set(unit, bcmSwitchIgmpToCPU, 1), 0);
    EXPECT_EQ(g_out,
              "BCM API : bcm_robo_switch_control_set()..\n"
              "bcm_robo_switch_control_set():\n\t bcm_type=180, drv_type=0x2\n");
}

TEST_F(ControlTest, MldNeedsTheChipFeatureToSetButReadsAnyway) {
    int v = -1;
    // The set is refused before any write, but the get merely reports bit 0x8000 of the mask, so
    // it works without the feature.
    EXPECT_EQ(bcm_switch_control_set(unit, bcmSwitchMldPktToCpu, 1), BCM_E_UNAVAIL);
    EXPECT_EQ(rec.trap_sets, 0);
    rec.trap = 0x8000;
    EXPECT_EQ(bcm_switch_control_get(unit, bcmSwitchMldPktToCpu, &v), 0);
    EXPECT_EQ(v, 1);
}

TEST_F(ControlTest, ProtectionControlsAreUnavailableOnThisChip) {
    int v = 0;
    for (int type : {50, 51, 52, 53, 54, 55, 56, 57, 67, 68, 69, 70}) {
        auto t = static_cast<bcm_switch_control_t>(type);
        EXPECT_EQ(bcm_switch_control_set(unit, t, 1), BCM_E_UNAVAIL) << type;
        EXPECT_EQ(bcm_switch_control_get(unit, t, &v), BCM_E_UNAVAIL) << type;
        EXPECT_EQ(bcm_switch_control_port_set(unit, 3, t, 1), BCM_E_UNAVAIL) << type;
        // Port -1 passes the port check and gets the same answer as the unit-wide call, whereas -2
        // and 27 below are rejected as ports.
        EXPECT_EQ(bcm_switch_control_port_get(unit, -1, t, &v), BCM_E_UNAVAIL) << type;
    }
    EXPECT_EQ(bcm_switch_control_set(unit, static_cast<bcm_switch_control_t>(1), 1), BCM_E_UNAVAIL);
    EXPECT_EQ(rec.trap_sets, 0);
    EXPECT_EQ(bcm_switch_control_port_set(unit, 27, bcmSwitchIgmpToCPU, 1), BCM_E_PORT);
    EXPECT_EQ(bcm_switch_control_port_get(unit, -2, bcmSwitchIgmpToCPU, &v), BCM_E_PORT);
}

TEST_F(ControlTest, SoftwareProtectionSettingsWithAFieldProcessor) {
    // The feature has to be switched on before the first set; without it these controls answer
    // unavailable, as in the test above.
    set_feature(soc_feature_field);
    int v = 0;
    // Settings are refused as uninitialised until the to-CPU control has been enabled, so the same
    // call succeeds two lines later.
    EXPECT_EQ(bcm_switch_control_set(unit, bcmSwitchDosAttackMinTcpHdrSize, 6), BCM_E_INIT);
    EXPECT_EQ(bcm_switch_control_set(unit, bcmSwitchDosAttackToCpu, 1), 0);
    EXPECT_EQ(bcm_switch_control_set(unit, bcmSwitchDosAttackMinTcpHdrSize, 6), 0);
    EXPECT_EQ(bcm_switch_control_get(unit, bcmSwitchDosAttackMinTcpHdrSize, &v), 0);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(bcm_switch_control_port_get(unit, 26, bcmSwitchDosAttackToCpu, &v), 0);
    EXPECT_EQ(v, 1);
    // TCP flag rules need the first-fragment setting first.
    EXPECT_EQ(bcm_switch_control_set(unit, bcmSwitchDosAttackTcpFlags, 1), BCM_E_INIT);
    EXPECT_EQ(bcm_switch_control_set(unit, bcmSwitchDosAttackV4FirstFrag, 1), 0);
    // The field processor itself is unavailable, so building rules fails.
    EXPECT_EQ(bcm_switch_control_set(unit, bcmSwitchDosAttackTcpFlags, 1), BCM_E_UNAVAIL);
    // A set that fails while building its rules must not be remembered: the value still reads 0.
    EXPECT_EQ(bcm_switch_control_get(unit, bcmSwitchDosAttackTcpFlags, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(_bcm_robo_dos_rule_set(unit, -1, bcmSwitchDosAttackIcmp, 1), BCM_E_PARAM);
    EXPECT_EQ(bcm_switch_control_set(unit, bcmSwitchDosAttackToCpu, 0), 0);
    // Turning the to-CPU control off also drops the dependent settings; the first-fragment value
    // was 1 before and now reads 0.
    EXPECT_EQ(bcm_switch_control_get(unit, bcmSwitchDosAttackV4FirstFrag, &v), 0);
    EXPECT_EQ(v, 0);
}

}  // namespace

// The chip-specific PHY drivers against the chip model's PHYs: 522X init,
// enable and crossover, the 10/100 cable tests, the internal SerDes and
// the older gigabit PHYs' fix-ups and link-down restore.
#include <gtest/gtest.h>

#include "chip/phy/phy_drivers.h"
#include "chip/phy/phyident.h"
#include "chip/port.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

using chiptest::ModelTest;
using chiptest::with_clock_running;
using sim::switchchip::Cable;
using sim::switchchip::LinkPartner;
using sim::switchchip::PairState;
using sim::switchchip::Phy;
using sim::switchchip::PhyModel;

// Exercises the 10/100, SerDes and older gigabit PHY drivers mostly by calling their functions
// directly and then inspecting the registers of the modelled PHYs. Tests prepare a PHY by raw
// register writes or by giving the model a link, partner or cable. The 10/100 PHYs have a second
// register set switched on through register 0x1F, so many checks also require that the driver has
// switched it off again. The cable tests run once for each of two drivers, and the SerDes tests
// first replace the PHY on port 26.
class PhyDrvTest : public ModelTest {
protected:
    // The common PHY layer and then the probe layer are set up on the fresh chip. Ports are not
    // probed here; tests that need a driver pair do it themselves.
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(phy_common_init(0), 0);
        ASSERT_EQ(phy_probe_init(0), 0);
    }
    // The SerDes state is dropped before the base fixture ends, so that a later test starts
    // without it.
    void TearDown() override {
        phy_serdes_state_reset();
        ModelTest::TearDown();
    }
    Phy& phy(int port) { return chip().phy(unsigned(port)); }
    // A 10/100 shadow register as the model holds it.
    uint16_t shadow(int port, unsigned reg) {
        const uint16_t sel = phy(port).peek(0x1F);
        phy(port).write(0x1F, 0x008B);
        const uint16_t v = phy(port).peek(reg);
        phy(port).write(0x1F, sel);
        return v;
    }
    // Always ends with 0x000B, the normal set, whatever was selected before. That differs from
    // 0x008B only in bit 7.
    void set_shadow(int port, unsigned reg, uint16_t v) {
        phy(port).write(0x1F, 0x008B);
        phy(port).write(reg, v);
        phy(port).write(0x1F, 0x000B);
    }
    // The port's driver pair made as port initialisation makes it.
    void port_probe(int port) {
        int ok = 0;
        // A failed ASSERT in the lambda ends only the lambda; ok then stays 0 and the check below
        // fails too.
        with_clock_running([&] { ASSERT_EQ(drv_port_probe(0, port, &ok), 0); });
        ASSERT_EQ(ok, 1);
    }
};

// ---- 522X ---------------------------------------------------------------------

TEST_F(PhyDrvTest, InitWritesTheMemberFixups) {
    port_probe(5);
    EXPECT_EQ(drv_port_driver_get(0, 5, 1), &phy_522xdrv_fe);
    EXPECT_EQ(phy(5).peek(0x16), 0x0002);
    EXPECT_EQ(phy(5).peek(0x1B) & 0x0400, 0x0400);
    EXPECT_EQ(phy(5).peek(0x1F), 0x000B);
}

TEST_F(PhyDrvTest, EnableSetDisablesThePhy) {
    chip().set_link(4, true, 100, true);
    ASSERT_EQ(phy_522x_enable_set(0, 4, 0), 0);
    EXPECT_EQ(phy(4).peek(0x1E) & 0x0008, 0x0008);
    // The link was up before the call, so its loss shows that the disable bit really works on the
    // PHY.
    EXPECT_FALSE(phy(4).link_up());
    int en = -1;
    // Read back through the shared Fast Ethernet getter, which has to agree with what the 522X
    // setter did.
    ASSERT_EQ(phy_fe_ge_enable_get(0, 4, &en), 0);
    EXPECT_EQ(en, 0);
    ASSERT_EQ(phy_522x_enable_set(0, 4, 1), 0);
    EXPECT_EQ(phy(4).peek(0x1E) & 0x0008, 0);
    EXPECT_TRUE(phy(4).link_up());
}

TEST_F(PhyDrvTest, MdixModesThroughRegister1cAndTheShadowBit) {
    struct Case {
        int mode;
        uint16_t mode_bits;  // register 0x1C bits 12:11
        bool force_auto;     // shadow 0x10 bit 14
    } cases[] = {{3, 0x1800, false}, {2, 0x0800, false}, {1, 0x0000, true}, {0, 0x0000, false}, {3, 0x1800, false}};
    // Modes 1 and 0 have the same register 0x1C bits and differ only in the shadow bit, so both
    // registers are checked. Going from 1 to 0 shows that the bit is cleared again, and the last
    // row returns to mode 3 from a different start.
    for (const Case& c : cases) {
        ASSERT_EQ(phy_522x_mdix_set(0, 7, c.mode), 0) << c.mode;
        EXPECT_EQ(phy(7).peek(0x1C) & 0x1800, c.mode_bits) << c.mode;
        EXPECT_EQ((shadow(7, 0x10) & 0x4000) != 0, c.force_auto) << c.mode;
        EXPECT_EQ(phy(7).peek(0x1F), 0x000B) << "shadow set left on";
        int got = -1;
        ASSERT_EQ(phy_522x_mdix_get(0, 7, &got), 0);
        EXPECT_EQ(got, c.mode);
    }
    // Values just above and just below the valid range 0 to 3.
    EXPECT_EQ(phy_522x_mdix_set(0, 7, 4), SOC_E_UNAVAIL);
    EXPECT_EQ(phy_522x_mdix_set(0, 7, -1), SOC_E_UNAVAIL);
    EXPECT_EQ(phy_522x_mdix_get(0, 7, nullptr), SOC_E_PARAM);
}

TEST_F(PhyDrvTest, MdixSetWritesOnlyWhatChanges) {
    // Sets the force bit beforehand, so that selecting mode 3 has something to change in both
    // registers.
    set_shadow(8, 0x10, 0x4000);
    // Counted after the seeding write, so that write is not included.
    const unsigned c0 = phy(8).write_count(0x1C), s0 = phy(8).write_count(0x10, true);
    ASSERT_EQ(phy_522x_mdix_set(0, 8, 3), 0);
    EXPECT_EQ(phy(8).write_count(0x1C), c0 + 1);
    EXPECT_EQ(phy(8).write_count(0x10, true), s0 + 1);  // bit 14 was set
    // The same mode again: both registers already match, so neither count may rise.
    ASSERT_EQ(phy_522x_mdix_set(0, 8, 3), 0);
    EXPECT_EQ(phy(8).write_count(0x1C), c0 + 1);
    EXPECT_EQ(phy(8).write_count(0x10, true), s0 + 1);
}

TEST_F(PhyDrvTest, MdixStatusFollowsThePartner) {
    LinkPartner lp;
    lp.present = true;
    lp.crossed = true;
    chip().set_link_partner(9, lp);
    int st = -1;
    ASSERT_EQ(phy_522x_mdix_status_get(0, 9, &st), 0);
    EXPECT_EQ(st, 1);
    // With crossover ruled out the status has to read 0, even though the partner is still crossed.
    ASSERT_EQ(phy_522x_mdix_set(0, 9, 2), 0);  // straight only
    ASSERT_EQ(phy_522x_mdix_status_get(0, 9, &st), 0);
    EXPECT_EQ(st, 0);
}

// ---- 10/100 cable tests ---------------------------------------------------------

struct CableCase {
    const char* name;
    Cable cable;
    int rv, state, pair_a, pair_b, len_a, len_b;
};

// Only pairs 0 and 1 are filled in, the two that 10/100 uses; the others keep the model's
// defaults.
Cable cable(unsigned len, PairState a, unsigned fa, PairState b, unsigned fb) {
    Cable c;
    c.length_m = len;
    c.pair[0] = a;
    c.pair[1] = b;
    c.fault_m[0] = fa;
    c.fault_m[1] = fb;
    return c;
}

// The parameter picks the driver, so both are held to the same results except where a check asks
// for the parameter.
class CableTest : public PhyDrvTest, public ::testing::WithParamInterface<bool> {
protected:
    // The 522X test (true) or the Fast Ethernet driver's (false).
    int run(int port, phy_cable_diag_t* d) {
        int rv = 0;
        with_clock_running([&] { rv = GetParam() ? phy_522x_cable_diag(0, port, d) : soc_fe_cable_diag(0, port, d); });
        return rv;
    }
};

TEST_P(CableTest, LinkDownReportsTheModelsFaults) {
    // In the first case pair A is open (1) at 20 m and pair B shorted (2) at 50 m, and the overall
    // state is 2. Good pairs report the full cable length, and here the unknown pair does report
    // its distance, 12 m.
    const CableCase cases[] = {
        {"open and short", cable(80, PairState::Open, 20, PairState::Short, 50), 0, 2, 1, 2, 20, 50},
        {"good cable", cable(100, PairState::Ok, 0, PairState::Ok, 0), 0, 0, 0, 0, 100, 100},
        {"unknown pair", cable(30, PairState::Ok, 0, PairState::Unknown, 12), 0, 5, 0, 5, 30, 12},
    };
    for (const CableCase& c : cases) {
        chip().set_cable(10, c.cable);
        phy_cable_diag_t d{};
        ASSERT_EQ(run(10, &d), c.rv) << c.name;
        EXPECT_EQ(d.state, c.state) << c.name;
        EXPECT_EQ(d.npairs, 2) << c.name;
        EXPECT_EQ(d.pair_state[0], c.pair_a) << c.name;
        EXPECT_EQ(d.pair_state[1], c.pair_b) << c.name;
        EXPECT_EQ(d.pair_len[0], c.len_a) << c.name;
        EXPECT_EQ(d.pair_len[1], c.len_b) << c.name;
        // The record's uncertainty differs by driver: 0 for the 522X test and 1 for the Fast
        // Ethernet one.
        EXPECT_EQ(d.fuzz_len, GetParam() ? 0 : 1) << c.name;
        EXPECT_EQ(phy(10).peek(0x1F), 0x000B) << c.name;
    }
}

TEST_P(CableTest, LinkUpEstimatesTheLength) {
    chip().set_link(11, true, 100, true);
    chip().set_cable(11, cable(35, PairState::Ok, 0, PairState::Ok, 0));
    phy_cable_diag_t d{};
    ASSERT_EQ(run(11, &d), 0);
    EXPECT_EQ(d.state, 0);
    EXPECT_EQ(d.npairs, 2);
    EXPECT_EQ(d.pair_len[0], 35);
    EXPECT_EQ(d.pair_len[1], 35);
    // With the link up the length is only an estimate, so the stated uncertainty is larger than
    // after a real test: 5 or 10.
    EXPECT_EQ(d.fuzz_len, GetParam() ? 5 : 10);
    EXPECT_EQ(phy(11).peek(0x1F), 0x000B);
}

TEST_P(CableTest, EngineFailuresSwitchTheShadowSetOff) {
    Cable invalid = cable(10, PairState::Ok, 0, PairState::Ok, 0);
    invalid.test_valid = false;
    // Copied from the invalid cable and made valid again, so the hang is the only thing wrong with
    // it.
    Cable hung = invalid;
    hung.test_valid = true;
    hung.test_hangs = true;
    struct Case {
        Cable c;
        int rv;
    } cases[] = {{invalid, SOC_E_FAIL}, {hung, SOC_E_TIMEOUT}};
    for (const Case& c : cases) {
        chip().set_cable(12, c.c);
        phy_cable_diag_t d{};
        // A marker no test result uses. If it survives, the caller's record was left untouched by
        // the failed run.
        d.state = 42;
        EXPECT_EQ(run(12, &d), c.rv);
        EXPECT_EQ(d.state, 42) << "record written on failure";
        EXPECT_EQ(phy(12).peek(0x1F), 0x000B);
    }
}

// Bool() yields false and true, so each parameterised test runs once per driver.
INSTANTIATE_TEST_SUITE_P(Both, CableTest, ::testing::Bool());

TEST_F(PhyDrvTest, Cable522xRefusesOtherPhys) {
    // The gigabit port's 5482 is not a member with the 10/100 engine.
    const unsigned w = phy(25).write_count(0x1F);
    phy_cable_diag_t d{};
    EXPECT_EQ(phy_522x_cable_test(0, 25, &d), SOC_E_UNAVAIL);
    // An unchanged count shows that the refusal comes before the shadow set is switched on, which
    // on another PHY would write to a register of different meaning.
    EXPECT_EQ(phy(25).write_count(0x1F), w);
    EXPECT_EQ(phy_522x_cable_test(0, 3, nullptr), SOC_E_PARAM);
}

// ---- Internal SerDes ---------------------------------------------------------------

class SerdesTest : public PhyDrvTest {
protected:
    // The PHY is replaced before the probe, and the probe must then pick the SerDes driver.
    // Failing here stops the tests from running against another driver.
    void SetUp() override {
        PhyDrvTest::SetUp();
        chip().set_ge_phy(26, PhyModel::Serdes);
        const phy_driver_t* d = nullptr;
        ASSERT_EQ(phy_port_probe(0, 26, &d), 0);
        ASSERT_EQ(d, &phy_serdes_ge);
        // The probe's flags stay as they are: the SerDes is reached through
        // the external-PHY mapping, as on the booted board.
        ASSERT_EQ(soc_control[0]->phy[26].phy_flags & PHY_FLAGS_EXTERNAL_PHY, PHY_FLAGS_EXTERNAL_PHY);
    }
};

TEST_F(SerdesTest, InitResetsAndSetsUpRegister10) {
    // Leaves register 0x10 and the loopback bit of register 0 in a state that init must not keep,
    // so the checks prove that it resets and rewrites them.
    phy(26).write(0x10, 0x0010);
    phy(26).write(0, 0x4000);
    with_clock_running([] { ASSERT_EQ(phy_serdes_init(0, 26), 0); });
    EXPECT_EQ(phy(26).peek(0x10), 0x0001);
    EXPECT_EQ(phy(26).peek(0) & 0x4000, 0) << "reset";
    // A second init keeps the same state block.
    with_clock_running([] { ASSERT_EQ(phy_serdes_init(0, 26), 0); });
}

TEST_F(SerdesTest, AdvertisementPages) {
    struct Case {
        uint32_t mode;
        uint16_t page;
    } cases[] = {{0xC20, 0x00A0}, {0x420, 0x0120}, {0x820, 0x01A0}, {0x10, 0x0040}, {0x30, 0x0060}};
    // Bit 0x20 gives page bit 0x20 and bit 0x10 gives 0x40, so 0x30 becomes 0x60. The pause bits
    // combine: 0x820 becomes 0x1A0, while 0xC20 becomes 0x0A0. Each page has to decode to the mask
    // it came from.
    for (const Case& c : cases) {
        ASSERT_EQ(phy_serdes_adv_local_set(0, 26, c.mode), 0);
        EXPECT_EQ(phy(26).peek(4), c.page) << std::hex << c.mode;
        uint32_t back = 0;
        ASSERT_EQ(phy_serdes_adv_local_get(0, 26, &back), 0);
        EXPECT_EQ(back, c.mode);
    }
    LinkPartner lp;
    lp.present = true;
    lp.fibre = true;
    lp.abilities = sim::switchchip::kAbPause | sim::switchchip::kAbAsymPause;
    chip().set_link_partner(26, lp);
    uint32_t remote = 0;
    ASSERT_EQ(phy_serdes_adv_remote_get(0, 26, &remote), 0);  // page 0x01A0
    // The partner's page 0x01A0 decodes as in the table above, to 0x820.
    EXPECT_EQ(remote, 0x820u);
    int link = 0;
    ASSERT_EQ(phy_serdes_link_get(0, 26, &link), 0);
    EXPECT_EQ(link, 1);
}

TEST_F(SerdesTest, AutonegLoopbackAndRefusals) {
    ASSERT_EQ(phy_serdes_autoneg_set(0, 26, 0), 0);
    // Covers both the negotiation enable bit 0x1000 and the restart bit 0x0200; neither may
    // remain.
    EXPECT_EQ(phy(26).peek(0) & 0x1200, 0);
    int an = -1, done = -1;
    ASSERT_EQ(phy_serdes_autoneg_get(0, 26, &an, &done), 0);
    EXPECT_EQ(an, 0);
    ASSERT_EQ(phy_serdes_autoneg_set(0, 26, 1), 0);
    ASSERT_EQ(phy_serdes_autoneg_get(0, 26, &an, &done), 0);
    EXPECT_EQ(an, 1);

    int lb = -1;
    ASSERT_EQ(phy_serdes_lb_set(0, 26, 1), 0);
    ASSERT_EQ(phy_serdes_lb_get(0, 26, &lb), 0);
    EXPECT_EQ(lb, 1);
    EXPECT_EQ(phy(26).peek(0) & 0x4000, 0x4000);

    // Speed 0 is accepted alongside 1000, while 100 is refused as a configuration error.
    EXPECT_EQ(phy_serdes_speed_set(0, 26, 0), 0);
    EXPECT_EQ(phy_serdes_speed_set(0, 26, 1000), 0);
    EXPECT_EQ(phy_serdes_speed_set(0, 26, 100), SOC_E_CONFIG);
    EXPECT_EQ(phy_serdes_duplex_set(0, 26, 1), 0);
    EXPECT_EQ(phy_serdes_duplex_set(0, 26, 0), SOC_E_UNAVAIL);
    for (int pif : {0, 2, 3, 4}) EXPECT_EQ(phy_serdes_interface_set(0, 26, pif), 0) << pif;
    for (int pif : {1, 5, 6, 7}) EXPECT_EQ(phy_serdes_interface_set(0, 26, pif), SOC_E_UNAVAIL) << pif;
    uint32_t ab = 0;
    ASSERT_EQ(phy_serdes_ability_get(0, 26, &ab), 0);
    EXPECT_EQ(ab, 0x108C20u);

    int en = -1;
    ASSERT_EQ(phy_serdes_enable_set(0, 26, 0), 0);
    ASSERT_EQ(phy_serdes_enable_get(0, 26, &en), 0);
    EXPECT_EQ(en, 0);
    // Disabling is also recorded in the port's flags, not just in the PHY.
    EXPECT_EQ(soc_control[0]->phy[26].phy_flags & PHY_FLAGS_DISABLE, PHY_FLAGS_DISABLE);
}

// ---- 5401 to 5424/34 -----------------------------------------------------------------

TEST_F(PhyDrvTest, FixupsDependOnThePort) {
    struct Case {
        int (*fixup)(int, int);
        int port;
        unsigned writes_18;
    } cases[] = {
        {phy_5402_fixup, 25, 3},  // odd port: the extra write
        {phy_5402_fixup, 26, 2},
        {phy_5404_fixup, 26, 1},  // (26 + 2) is a multiple of 4
        {phy_5404_fixup, 25, 0},
        {phy_5411_fixup, 25, 2},
        {phy_5401_fixup, 26, 1},
    };
    for (const Case& c : cases) {
        // The count is taken per case because ports repeat in the table, so only the difference
        // belongs to this fix-up. For example, 25 + 2 = 27 is not a multiple of 4, and
        // phy_5404_fixup then writes nothing.
        const unsigned before = phy(c.port).write_count(0x18);
        ASSERT_EQ(c.fixup(0, c.port), 0);
        EXPECT_EQ(phy(c.port).write_count(0x18) - before, c.writes_18) << c.port;
    }
}

TEST_F(PhyDrvTest, LinkDownEventKeepsTheSettings) {
    chip().set_ge_phy(25, PhyModel::Ge5461);
    // Registers the reset routine by hand, since this test does not probe the port.
    ASSERT_EQ(phy_reset_register(0, 25, phy_fe_ge_reset, nullptr, 1), 0);
    // Forced 100 full, a reduced advertisement and 1000BASE-T control.
    phy(25).write(0, 0x2100);
    phy(25).write(4, 0x0061);
    phy(25).write(9, 0x0200);
    int rv = -1;
    with_clock_running([&] { rv = phy_5411_linkdn_evt(0, 25); });
    ASSERT_EQ(rv, 0);
    // All three registers must read as they were written, as losing them in the event would change
    // how the port links afterwards.
    EXPECT_EQ(phy(25).peek(0), 0x2100);
    EXPECT_EQ(phy(25).peek(4), 0x0061);
    EXPECT_EQ(phy(25).peek(9), 0x0200);
    EXPECT_STREQ(phy_5411drv_ge.drv_name, "5411 Gigabit PHY Driver");
    EXPECT_EQ(phy_5411drv_ge.pd_linkdn_evt, phy_5411_linkdn_evt);
}

}  // namespace

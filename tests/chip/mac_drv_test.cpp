// MAC drivers against the chip model: the registers each operation
// programs and reads, and the combinations they refuse.
#include <gtest/gtest.h>

#include "chip/mac/mac_drv.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

using chiptest::ModelTest;

// Each test presets registers or link state on the chip model, calls one driver operation, then
// compares the complete register value, so a stray change to a neighbouring bit fails too. Init
// and enable go through the function tables of the two drivers, while the other operations are
// called directly with ports of both classes. SW_FLOW_CON, QOS_PAUSE_EN and STRAP_STS hold bits
// for several ports at instance 0, whereas most control and override registers are indexed by
// port. Steps inside a test may build on the register state left by the step before.
class MacDrvTest : public ModelTest {};

TEST_F(MacDrvTest, ProbeChoosesByPortClass) {
    struct Case {
        int port;
        const mac_driver_t* drv;
    } cases[] = {{0, &drv_mac_fe}, {23, &drv_mac_fe}, {24, &drv_mac_fe}, {25, &drv_mac_ge}, {26, &drv_mac_ge}};
    for (const Case& c : cases) {
        // Reset for each case, so a probe that left the pointer unwritten could not pass on the
        // previous case's driver.
        const mac_driver_t* d = nullptr;
        EXPECT_EQ(mac_probe(0, c.port, &d), 0) << c.port;
        EXPECT_EQ(d, c.drv) << c.port;
    }
    // Port 27 lies just past the last gigabit port, 26, and gets no driver.
    const mac_driver_t* d = nullptr;
    EXPECT_EQ(mac_probe(0, 27, &d), SOC_E_UNAVAIL);
    EXPECT_STREQ(drv_mac_fe.drv_name, "drv 10/100mb MAC Driver");
    EXPECT_STREQ(drv_mac_ge.drv_name, "drv 10/100/1000Mb MAC Driver");
}

// The low two bits of TH_PCTL are disable bits, so 0x63 becomes 0x60. In SW_FLOW_CON, init drops
// bit 3 for port 3, keeps bit 5 for port 5 and sets bits 30 and 31.
TEST_F(MacDrvTest, FeInitEnablesTheMacAndClearsItsPauseBit) {
    chip().set_reg("TH_PCTL", 3, 0x63);  // forwarding state kept, both directions off
    chip().set_reg("SW_FLOW_CON", 0, (1u << 3) | (1u << 5));
    ASSERT_EQ(drv_mac_fe.md_init(0, 3), 0);
    EXPECT_EQ(chip().reg("TH_PCTL", 3), 0x60u);
    EXPECT_EQ(chip().reg("SW_FLOW_CON", 0), 0xC0000000u | (1u << 5));
}

// Port 26 owns bits 27 and 28 of SW_FLOW_CON; bit 25 belongs to port 25 and must survive. Clearing
// bit 7 of the override register turns 0xC5 into 0x45 and leaves its other bits alone.
TEST_F(MacDrvTest, GeInitClearsBothPauseBitsAndTheOverride) {
    chip().set_reg("G_PCTL", 26, 0x03);
    chip().set_reg("SW_FLOW_CON", 0, (1u << 25) | (1u << 27) | (1u << 28));
    chip().set_reg("STS_OVERRIDE_GP", 26, 0xC5);
    ASSERT_EQ(drv_mac_ge.md_init(0, 26), 0);
    EXPECT_EQ(chip().reg("G_PCTL", 26), 0x00u);
    EXPECT_EQ(chip().reg("SW_FLOW_CON", 0), 0xC0000000u | (1u << 25));
    EXPECT_EQ(chip().reg("STS_OVERRIDE_GP", 26), 0x45u);
}

// Enabling clears the two low disable bits and disabling sets them, so 0xA0 goes to 0xA3 and back
// with the upper bits intact. Port 24 uses the fast Ethernet driver, but its control register is
// MII_PCTL at instance 0.
TEST_F(MacDrvTest, EnableSetAndGet) {
    struct Case {
        const mac_driver_t* drv;
        int port;
        const char* reg;
        unsigned inst;
    } cases[] = {{&drv_mac_fe, 7, "TH_PCTL", 7}, {&drv_mac_fe, 24, "MII_PCTL", 0}, {&drv_mac_ge, 25, "G_PCTL", 25}};
    for (const Case& c : cases) {
        chip().set_reg(c.reg, c.inst, 0xA0);
        int en = -1;
        ASSERT_EQ(c.drv->md_enable_set(0, c.port, 0), 0);
        EXPECT_EQ(chip().reg(c.reg, c.inst), 0xA3u) << c.port;
        ASSERT_EQ(c.drv->md_enable_get(0, c.port, &en), 0);
        EXPECT_EQ(en, 0);
        ASSERT_EQ(c.drv->md_enable_set(0, c.port, 1), 0);
        EXPECT_EQ(chip().reg(c.reg, c.inst), 0xA0u) << c.port;
        ASSERT_EQ(c.drv->md_enable_get(0, c.port, &en), 0);
        EXPECT_EQ(en, 1);
    }
    // The gigabit driver refuses a fast Ethernet port instead of writing a register for it.
    EXPECT_EQ(drv_mac_ge.md_enable_set(0, 3, 1), SOC_E_PORT);
}

// Duplex is bit 1 in both registers with opposite polarity: on a gigabit port a set bit means full
// duplex. Gigabit speed is a two-bit field at bits 2 and 3, where 0 is 10, 1 is 100 and 2 is 1000
// Mb/s. Going from 1000 to 100 must therefore clear bit 3 as well as set bit 2, 0x88 to 0x84.
TEST_F(MacDrvTest, DuplexAndSpeedProgramTheOverrideRegisters) {
    enum Op { Duplex, Speed };
    struct Case {
        int port;
        Op op;
        int value;
        const char* reg;
        uint64_t before, after;
    } cases[] = {
        {3, Duplex, 1, "STS_OVERRIDE_P", 0x42, 0x40},   // a set bit means half duplex
        {3, Duplex, 0, "STS_OVERRIDE_P", 0x40, 0x42},
        {25, Duplex, 1, "STS_OVERRIDE_GP", 0x80, 0x82},
        {25, Duplex, 0, "STS_OVERRIDE_GP", 0x82, 0x80},
        {4, Speed, 10, "STS_OVERRIDE_P", 0x40, 0x44},   // a set bit means 10 Mb/s
        {4, Speed, 100, "STS_OVERRIDE_P", 0x44, 0x40},
        {26, Speed, 1000, "STS_OVERRIDE_GP", 0x80, 0x88},
        {26, Speed, 100, "STS_OVERRIDE_GP", 0x88, 0x84},
        {26, Speed, 10, "STS_OVERRIDE_GP", 0x88, 0x80},
    };
    for (const Case& c : cases) {
        chip().set_reg(c.reg, unsigned(c.port), c.before);
        const int rv = c.op == Duplex ? drv_mac_fe_ge_duplex_set(0, c.port, c.value)
                                      : drv_mac_fe_ge_speed_set(0, c.port, c.value);
        EXPECT_EQ(rv, 0);
        EXPECT_EQ(chip().reg(c.reg, unsigned(c.port)), c.after) << c.port << " " << c.value;
    }
    // Port 24 is refused by both setters, although the fast Ethernet driver serves it.
    EXPECT_EQ(drv_mac_fe_ge_duplex_set(0, 24, 1), SOC_E_PARAM);
    EXPECT_EQ(drv_mac_fe_ge_speed_set(0, 24, 100), SOC_E_PARAM);
}

TEST_F(MacDrvTest, SpeedAndDuplexFollowTheLink) {
    chip().set_link(3, true, 10, false);
    chip().set_link(5, true, 100, true);
    chip().set_link(26, true, 1000, true);
    // Port 25 is given no link above and is expected to read as 10 Mb/s half duplex.
    struct Case {
        int port, speed, duplex;
    } cases[] = {{3, 10, 0}, {5, 100, 1}, {26, 1000, 1}, {25, 10, 0}};
    for (const Case& c : cases) {
        int sp = -1, dx = -1;
        ASSERT_EQ(drv_mac_fe_ge_speed_get(0, c.port, &sp), 0);
        ASSERT_EQ(drv_mac_fe_ge_duplex_get(0, c.port, &dx), 0);
        EXPECT_EQ(sp, c.speed) << c.port;
        EXPECT_EQ(dx, c.duplex) << c.port;
    }
    int v = 0;
    EXPECT_EQ(drv_mac_fe_ge_speed_get(0, 27, &v), SOC_E_PARAM);
    EXPECT_EQ(drv_mac_fe_ge_duplex_get(0, 27, &v), SOC_E_PARAM);
}

// For port 26, bit 27 is receive pause and bit 28 transmit pause. Asking for transmit only must
// clear the preset bit 27, set bit 28 and also set bit 31.
TEST_F(MacDrvTest, GigabitPauseUsesTwoBits) {
    chip().set_reg("SW_FLOW_CON", 0, 1u << 27);
    chip().set_reg("QOS_PAUSE_EN", 0, 0);
    ASSERT_EQ(drv_mac_fe_ge_pause_set(0, 26, 1, 0), 0);
    EXPECT_EQ(chip().reg("SW_FLOW_CON", 0), (1u << 31) | (1u << 28));
    EXPECT_EQ(chip().reg("QOS_PAUSE_EN", 0), 1u << 26);
    int tx = -1, rx = -1;
    ASSERT_EQ(drv_mac_fe_ge_pause_get(0, 26, &tx, &rx), 0);
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(rx, 0);

    // A direction given as -1 keeps its current setting, here transmit off. Port 25's receive bit
    // is 25, and port 26's bit 28 has to stay set.
    ASSERT_EQ(drv_mac_fe_ge_pause_set(0, 25, -1, 1), 0);
    ASSERT_EQ(drv_mac_fe_ge_pause_get(0, 25, &tx, &rx), 0);
    EXPECT_EQ(tx, 0);
    EXPECT_EQ(rx, 1);
    EXPECT_EQ(chip().reg("SW_FLOW_CON", 0), (1u << 31) | (1u << 28) | (1u << 25));

    // Both directions off on a gigabit port clears its QOS_PAUSE_EN bit.
    ASSERT_EQ(drv_mac_fe_ge_pause_set(0, 26, 0, 0), 0);
    EXPECT_EQ(chip().reg("QOS_PAUSE_EN", 0), 1u << 25);
    EXPECT_EQ(chip().reg("SW_FLOW_CON", 0), (1u << 31) | (1u << 25));
}

// One bit serves both directions, so a request for transmit only reads back as both on. In these
// calls the transmit argument decides: 1 with receive 0 sets the bit, and 0 with receive 1 clears
// it.
TEST_F(MacDrvTest, FastEthernetPauseIsOneSymmetricBit) {
    chip().set_reg("SW_FLOW_CON", 0, 0);
    chip().set_reg("QOS_PAUSE_EN", 0, 0);
    ASSERT_EQ(drv_mac_fe_ge_pause_set(0, 6, 1, 0), 0);
    EXPECT_EQ(chip().reg("SW_FLOW_CON", 0), (1u << 31) | (1u << 6));
    EXPECT_EQ(chip().reg("QOS_PAUSE_EN", 0), 1u << 6);
    int tx = -1, rx = -1;
    ASSERT_EQ(drv_mac_fe_ge_pause_get(0, 6, &tx, &rx), 0);
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(rx, 1);

    // Off: its SW_FLOW_CON bit goes, its QOS_PAUSE_EN bit stays.
    ASSERT_EQ(drv_mac_fe_ge_pause_set(0, 6, 0, 1), 0);
    EXPECT_EQ(chip().reg("SW_FLOW_CON", 0), 1u << 31);
    EXPECT_EQ(chip().reg("QOS_PAUSE_EN", 0), 1u << 6);

    // Nothing to change.
    chip().set_reg("SW_FLOW_CON", 0, 0x5);
    // A real update would set bit 31, so an unchanged 0x5 shows that neither call altered the
    // register, even when receive alone is requested.
    EXPECT_EQ(drv_mac_fe_ge_pause_set(0, 6, -1, -1), 0);
    EXPECT_EQ(drv_mac_fe_ge_pause_set(0, 6, -1, 1), 0);
    EXPECT_EQ(chip().reg("SW_FLOW_CON", 0), 0x5u);
    EXPECT_EQ(drv_mac_fe_ge_pause_set(0, 27, 1, 1), SOC_E_PARAM);
    EXPECT_EQ(chip().reg("SW_FLOW_CON", 0), 0x5u);
}

// Port 25 takes its interface from strap bits 16 and 17, port 26 from bits 18 and 19. The last row
// sets port 25's field to 1, yet port 26 still reports RGMII because its own field is 0.
TEST_F(MacDrvTest, InterfaceFromTheStraps) {
    struct Case {
        int port;
        uint32_t strap;
        int pif;
    } cases[] = {
        {3, 0, SOC_PORT_IF_MII},           {24, 0, SOC_PORT_IF_MII},
        {25, 0u << 16, SOC_PORT_IF_RGMII}, {25, 1u << 16, SOC_PORT_IF_TBI},
        {25, 2u << 16, SOC_PORT_IF_GMII},  {26, 3u << 18, SOC_PORT_IF_MII},
        {26, 1u << 16, SOC_PORT_IF_RGMII},
    };
    for (const Case& c : cases) {
        chip().set_reg("STRAP_STS", 0, c.strap);
        int pif = -1;
        ASSERT_EQ(drv_mac_fe_ge_interface_get(0, c.port, &pif), 0);
        EXPECT_EQ(pif, c.pif) << c.port << " " << std::hex << c.strap;
    }
    EXPECT_EQ(drv_mac_fe_ge_interface_set(0, 25, SOC_PORT_IF_GMII), SOC_E_UNAVAIL);
}

TEST_F(MacDrvTest, FixedAnswers) {
    uint32_t ab = 0;
    ASSERT_EQ(drv_mac_fe_ge_ability_get(0, 24, &ab), 0);
    EXPECT_EQ(ab, 0x4C0Fu);
    ASSERT_EQ(drv_mac_fe_ge_ability_get(0, 25, &ab), 0);
    EXPECT_EQ(ab, 0x1FC2Fu);
    EXPECT_EQ(drv_mac_fe_ge_ability_get(0, 27, &ab), SOC_E_PARAM);

    int v = 0;
    EXPECT_EQ(drv_mac_fe_ge_frame_max_get(0, 26, &v), 0);
    EXPECT_EQ(v, 1536);
    EXPECT_EQ(drv_mac_fe_ge_frame_max_set(0, 3, 1522), SOC_E_UNAVAIL);
    EXPECT_EQ(drv_mac_fe_ge_loopback_set(0, 3, 1), SOC_E_UNAVAIL);
    EXPECT_EQ(drv_mac_fe_ge_loopback_set(0, 3, 0), 0);
    // Starting from 7 proves that the getter writes the 0 itself.
    v = 7;
    EXPECT_EQ(drv_mac_fe_ge_loopback_get(0, 3, &v), 0);
    EXPECT_EQ(v, 0);
    uint8_t mac[6] = {};
    EXPECT_EQ(drv_mac_fe_ge_pause_addr_set(0, 3, mac), 0);
    EXPECT_EQ(drv_mac_fe_ge_pause_addr_get(0, 3, mac), SOC_E_UNAVAIL);
    // The gap getter reports success without touching the output, so callers keep whatever value
    // they passed in.
    v = 9;
    EXPECT_EQ(drv_mac_fe_ge_ifg_get(0, 3, 100, 1, &v), 0);
    EXPECT_EQ(v, 9);
}

}  // namespace

/*
 * Checks how the chip layer resolves configuration properties, translates type names and guards
 * calls on a unit. A lookup test attaches a unit, replaces the whole g_props map and then calls a
 * getter, so a result depends on the map of that step alone and nothing is left from the row
 * before. The unit test runs its first checks before attach, because it also covers what callers
 * get when no unit exists yet. The name tests need no unit.
 */
#include <gtest/gtest.h>

#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "tests/chip/chip_fixture.h"

namespace {

using chiptest::SocTest;
using chiptest::g_props;

// Rows add one more specific key at a time, and the newest one wins: plain name, then chip group,
// then driver type, then unit number. A key for another unit, such as x.1 here, is ignored and the
// caller's default 9 comes back.
TEST_F(SocTest, PropertyChainUnitThenTypeThenGroupThenPlain) {
    int u = attach(0xbc20, 2);  // revision 2 runs the revision-1 driver
    struct Case {
        std::map<std::string, std::string> props;
        int want;
    } cases[] = {
        {{{"x", "1"}}, 1},
        {{{"x", "1"}, {"x.BCM5324", "2"}}, 2},
        {{{"x", "1"}, {"x.BCM5324", "2"}, {"x.BCM5324_A1", "3"}}, 3},
        {{{"x", "1"}, {"x.BCM5324", "2"}, {"x.BCM5324_A1", "3"}, {"x.0", "4"}}, 4},
        {{{"x.BCM5324_A2", "5"}}, 9},  // the chip's own name is not the driver's type
        {{{"x.1", "6"}}, 9},
        {{}, 9},
    };
    for (const auto& c : cases) {
        g_props = c.props;
        EXPECT_EQ(soc_property_get(u, "x", 9), c.want);
    }
    // The string getter returns the text as written, while the integer getter parses the 0x prefix
    // as hexadecimal.
    g_props = {{"x", "0x10"}};
    EXPECT_STREQ(soc_property_get_str(u, "x"), "0x10");
    EXPECT_EQ(soc_property_get(u, "x", 0), 16);
}

// Here the rows remove keys from the strongest down: type with port number, type, position, plain
// name, default. The position suffix counts from one, so port 5 is matched by speed_port6.
TEST_F(SocTest, PortPropertyFallbacks) {
    int u = attach(0xbc20, 1);
    struct Case {
        std::map<std::string, std::string> props;
        int want;
    } cases[] = {
        {{{"speed", "1"}, {"speed_port6", "2"}, {"speed_fe", "3"}, {"speed_fe5", "4"}}, 4},
        {{{"speed", "1"}, {"speed_port6", "2"}, {"speed_fe", "3"}}, 3},
        {{{"speed", "1"}, {"speed_port6", "2"}}, 2},
        {{{"speed", "1"}}, 1},
        {{}, 7},
    };
    for (const auto& c : cases) {
        g_props = c.props;
        EXPECT_EQ(soc_property_port_get(u, 5, "speed", 7), c.want);
    }
    g_props = {{"speed_port26", "8"}, {"speed_ge", "9"}};
    EXPECT_EQ(soc_property_port_get(u, 26, "speed", 0), 9);
    g_props = {{"speed_port25", "8"}};  // CPU port 24 sits at position 25
    EXPECT_EQ(soc_property_port_get(u, 24, "speed", 0), 8);
}

TEST_F(SocTest, BitmapChannelAndQueueProperties) {
    int u = attach(0xbc20, 1);
    EXPECT_EQ(soc_property_get_pbmp(u, "bm", 1), ~soc_pbmp_t(0));
    EXPECT_EQ(soc_property_get_pbmp(u, "bm", 0), 0u);
    // Bit 32 is set in this value, so a parse cut to 32 bits would lose it.
    g_props = {{"bm", "0x1000000ff"}};
    EXPECT_EQ(soc_property_get_pbmp(u, "bm", 1), 0x1000000ffull);
    // Text that is no number yields an empty bitmap, not the default of all ports.
    g_props = {{"bm", "nonsense"}};
    EXPECT_EQ(soc_property_get_pbmp(u, "bm", 1), 0u);
    // Channel and queue suffixes use the number unchanged, unlike the port position: channel 2
    // reads rate_ch2. Without such a key the plain name applies.
    g_props = {{"rate_ch2", "5"}, {"rate", "1"}, {"w_cos3", "6"}, {"w", "2"}};
    EXPECT_EQ(soc_property_ch_get(u, 2, "rate", 0), 5);
    EXPECT_EQ(soc_property_ch_get(u, 1, "rate", 0), 1);
    EXPECT_EQ(soc_property_cos_get(u, 3, "w", 0), 6);
    EXPECT_EQ(soc_property_cos_get(u, 0, "w", 0), 2);
    EXPECT_EQ(soc_property_cos_get(u, 0, "none", 11), 11);
}

TEST(ChipNames, PortAndBlockTypeNames) {
    EXPECT_STREQ(soc_port_type_name(0x400), "ge");
    EXPECT_STREQ(soc_port_type_name(0x2000), "?");
    // Value and name lookups are not inverses for cpu: 0x40 prints as cpu, but the name cpu yields
    // 0x20.
    EXPECT_STREQ(soc_port_type_name(0x40), "cpu");
    EXPECT_EQ(soc_port_type_by_name("cpu"), 0x20u);
    EXPECT_EQ(soc_port_type_by_name("zz"), 0u);
    EXPECT_STREQ(soc_block_name(0x1), "epic");
    EXPECT_STREQ(soc_block_name(0x4000000), "xgport");
    EXPECT_EQ(soc_block_type_by_name("e"), 0x1u);
    EXPECT_EQ(soc_block_type_by_name("cpu"), 0x20u);
    EXPECT_EQ(soc_block_type_by_name("nope"), 0u);
}

TEST(ChipNames, ChipTypesAndGroups) {
    EXPECT_EQ(soc_chip_type_to_group(SOC_CHIP_BCM5324_A1), SOC_CHIP_BCM5324);
    // Types and groups are numbered apart: 11 is a type here and a group in the next check.
    EXPECT_EQ(soc_chip_type_to_group(11), 7);   // BCM5665_B0
    EXPECT_EQ(soc_chip_type_to_group(14), 11);  // BCM56601_C0
    EXPECT_EQ(soc_chip_type_to_group(39), 31);
    EXPECT_EQ(soc_chip_type_to_group(40), 0);   // BCM4713_A0 has no group
}

int hook_a(int) { return 0; }
int hook_b(int) { return 0; }

TEST_F(SocTest, UnitChecksAndLinkHooks) {
    EXPECT_EQ(soc_misc_init(0), SOC_E_INIT);
    EXPECT_EQ(soc_attached(-1), 0);
    int u = attach(0xbc20, 1);
    EXPECT_EQ(soc_attached(u), 1);
    EXPECT_EQ(soc_attached(u + 1), 0);
    EXPECT_EQ(soc_misc_init(u), 0);

    EXPECT_EQ(soc_linkscan_register(u, hook_a), 0);
    // A unit holds one hook. A second registration is refused and leaves the first in place;
    // registering null frees the slot, after which another hook is accepted.
    EXPECT_EQ(soc_linkscan_register(u, hook_b), SOC_E_EXISTS);
    EXPECT_EQ(SOC_CONTROL(u)->link_hook, &hook_a);
    EXPECT_EQ(soc_linkscan_register(u, nullptr), 0);
    EXPECT_EQ(soc_linkscan_register(u, hook_b), 0);

    soc_pbmp_t fwd = 0;
    EXPECT_EQ(soc_link_fwd_set(u, 0x6000001), 0);
    EXPECT_EQ(soc_link_fwd_get(u, &fwd), 0);
    EXPECT_EQ(fwd, 0x6000001u);
}

}  // namespace

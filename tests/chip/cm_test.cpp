/*
 * Checks the configuration manager from its table of known devices to the life of a device: create
 * hands out a number, init attaches the access vectors to it, and destroy lets it be initialised
 * again. The SocTest fixture resets the manager and installs the print hooks before each test, so
 * device numbers start at 0 and printed text collects in g_out.
 */
#include <gtest/gtest.h>

#include "chip/cm.h"
#include "chip/soc_error.h"
#include "platform/hw.h"
#include "tests/chip/chip_fixture.h"

namespace {

using chiptest::SocTest;
using chiptest::g_out;

// Stepping down stays inside the revision's upper nibble: 0x12 tries 0x12,
// 0x11, 0x10, 0x1f ... 0x13 and never reaches 0x02.
TEST_F(SocTest, KnownDeviceLookupStepsRevisionsDown) {
    // A revision without an entry falls back to the nearest lower one: 0xbc20 revision 5 passes 4
    // and 3 and ends at 2, named A2, while 0x4713 revision 8 goes down to 0.
    struct Case {
        uint16_t dev;
        uint8_t rev;
        const char* name;
    } cases[] = {
        {0xbc20, 0, "BCM5324_A0"}, {0xbc20, 1, "BCM5324_A1"}, {0xbc20, 2, "BCM5324_A2"},
        {0xbc20, 3, "BCM5324_A2"}, {0xbc20, 5, "BCM5324_A2"}, {0xbc20, 0x12, "UNKNOWN"},
        {0x4713, 9, "BCM4713_A9"}, {0x4713, 8, "BCM4713_A0"}, {0x0086, 1, "BCM5389_A1"},
        {0x0089, 1, "BCM5389_A0"}, {0xbc30, 0, "UNKNOWN"},    {0x1234, 0, "UNKNOWN"},
    };
    // The revision is cast because a uint8_t would be streamed as a character.
    for (const auto& c : cases) EXPECT_STREQ(soc_cm_device_name(c.dev, c.rev), c.name) << std::hex << c.dev << " " << int(c.rev);
    EXPECT_EQ(soc_cm_device_supported(0xbc20, 5), 0);
    EXPECT_EQ(soc_cm_device_supported(0xbc30, 0), SOC_E_UNAVAIL);
}

TEST_F(SocTest, DriverIdsOfKnownDevices) {
    struct Case {
        uint16_t dev;
        uint8_t rev;
        int rv;
        uint16_t drv_dev;
        uint8_t drv_rev;
    } cases[] = {
        {0xbc20, 0, 0, 0xbc20, 0}, {0xbc20, 2, 0, 0xbc20, 1}, {0xbc20, 5, 0, 0xbc20, 1},
        {0x4713, 9, 0, 0x4713, 0}, {0x0086, 1, 0, 0x0089, 0}, {0x1234, 0, SOC_E_NOT_FOUND, 0, 0},
    };
    for (const auto& c : cases) {
        uint16_t d = 0;
        uint8_t r = 0;
        EXPECT_EQ(soc_cm_get_id_driver(c.dev, c.rev, &d, &r), c.rv);
        // On failure only the return code is checked; the zeros in the 0x1234 row are fillers.
        if (c.rv == 0) {
            EXPECT_EQ(d, c.drv_dev);
            EXPECT_EQ(r, c.drv_rev);
        }
    }
}

TEST_F(SocTest, EveryCallBeforeInitAnswersNotInitialised) {
    // Undoes the soc_cm_init done by the fixture's SetUp.
    soc_cm_reset();
    EXPECT_EQ(soc_cm_device_supported(0xbc20, 1), SOC_E_INIT);
    EXPECT_EQ(soc_cm_device_create(0xbc20, 1, nullptr), SOC_E_INIT);
    cm_init_vectors v = chiptest::vectors(0x12);
    EXPECT_EQ(soc_cm_device_init(0, &v), SOC_E_INIT);
    EXPECT_EQ(soc_cm_device_destroy(0), SOC_E_INIT);
}

TEST_F(SocTest, CreateCountsSwitchesAndRefusesANineteenthDevice) {
    // A refused create uses up no number, so the next device still gets 0.
    EXPECT_EQ(soc_cm_device_create(0xbc30, 0, nullptr), SOC_E_UNAVAIL);
    EXPECT_EQ(soc_cm_device_create(0xbc20, 1, nullptr), 0);
    EXPECT_EQ(soc_cm_device_create(0x4713, 9, nullptr), 1);
    // Only the switch counts in soc_ndev, whereas soc_cm_device_count below includes the CPU MACs.
    // Numbers 0 to 17 fill the table, and the failed create leaves the count at 18.
    EXPECT_EQ(soc_ndev, 1);
    EXPECT_EQ(soc_cm_switch_dev, 0);
    for (int i = 2; i < 18; i++) EXPECT_EQ(soc_cm_device_create(0x4713, 0, nullptr), i);
    EXPECT_EQ(soc_cm_device_create(0x4713, 0, nullptr), SOC_E_UNIT);
    EXPECT_EQ(soc_cm_device_count, 18);
}

TEST_F(SocTest, DeviceInitChecksRequiredVectors) {
    int d = soc_cm_device_create(0x4713, 9, nullptr);
    cm_init_vectors v = chiptest::vectors(0x21);
    // The SPI vectors are required even for a device on PCI, bus type 0x21.
    v.spi_read = nullptr;
    EXPECT_EQ(soc_cm_device_init(d, &v), SOC_E_PARAM);

    // A base address makes the 32-bit read and write vectors optional.
    int d2 = soc_cm_device_create(0x4713, 9, nullptr);
    cm_init_vectors v2 = chiptest::vectors(0x21);
    v2.base_address = 0xb8001000;
    v2.read = nullptr;
    v2.write = nullptr;
    EXPECT_EQ(soc_cm_device_init(d2, &v2), 0);
    v2.read = nullptr;
    cm_init_vectors v3 = chiptest::vectors(0x21);
    // The same missing read vector is refused here because v3 has no base address to reach the
    // registers through.
    v3.read = nullptr;
    int d3 = soc_cm_device_create(0x4713, 9, nullptr);
    EXPECT_EQ(soc_cm_device_init(d3, &v3), SOC_E_PARAM);
}

TEST_F(SocTest, SecondInitIsRefusedUntilDestroyed) {
    int d = soc_cm_device_create(0x4713, 9, nullptr);
    cm_init_vectors v = chiptest::vectors(0x21);
    EXPECT_EQ(soc_cm_device_init(d, &v), 0);
    EXPECT_EQ(soc_cm_device_init(d, &v), SOC_E_UNIT);
    EXPECT_EQ(soc_cm_device_destroy(d), 0);
    // The number stays valid after destroy, so init succeeds without another create.
    EXPECT_EQ(soc_cm_device_init(d, &v), 0);
}

TEST_F(SocTest, AddressTranslationWithoutVectorsIsThePlatformMapping) {
    int d = soc_cm_device_create(0x4713, 9, nullptr);
    // vectors() leaves the fields it does not name null, so no translation vector is supplied and
    // the platform's mapping has to step in.
    cm_init_vectors v = chiptest::vectors(0x21);
    ASSERT_EQ(soc_cm_device_init(d, &v), 0);
    uint8_t local = 0;
    EXPECT_EQ(soc_cm_l2p(d, &local), plat_virt_to_phys(&local));
    EXPECT_EQ(soc_cm_p2l(d, 0x1234), plat_phys_to_virt(0x1234));
    EXPECT_EQ(soc_cm_config_var_get(d, "absent"), nullptr);
}

TEST_F(SocTest, PrintAndDebugGoThroughTheHooks) {
    soc_cm_print("a %d\n", 1);
    // DK_ARL is outside the fixture's DK_ERR | DK_WARN mask, so this line must not reach g_out.
    soc_cm_debug(DK_ARL, "hidden\n");
    soc_cm_debug(DK_ERR, "shown %s\n", "x");
    EXPECT_EQ(g_out, "a 1\nshown x\n");
    EXPECT_EQ(soc_cm_debug_check(DK_ERR), 1);
    EXPECT_EQ(soc_cm_debug_check(DK_ARL), 0);
}

TEST_F(SocTest, KnownDeviceListing) {
    soc_cm_display_known_devices();
    // Cuts out the first line with its newline, so the header is compared whole, trailing blanks
    // included.
    EXPECT_EQ(g_out.substr(0, g_out.find('\n') + 1),
              "Index   Chip            Chip Dev/Rev    Driver Dev/Rev  \n");
    EXPECT_NE(g_out.find("6       BCM5324_A1      bc20 01         bc20 01\n"), std::string::npos) << g_out;
    EXPECT_NE(g_out.find("21      BCM4713_A9      4713 09         4713 00\n"), std::string::npos) << g_out;
}

TEST(ChipErrors, MessagesByCode) {
    EXPECT_STREQ(soc_errmsg(0), "Ok");
    EXPECT_STREQ(soc_errmsg(-16), "Feature unavailable");
    // Code -18 still has a text of its own; -19 and the positive 1 get the fallback.
    EXPECT_STREQ(soc_errmsg(-18), "Invalid port");
    EXPECT_STREQ(soc_errmsg(-19), "Unknown error");
    EXPECT_STREQ(soc_errmsg(1), "Unknown error");
}

}  // namespace

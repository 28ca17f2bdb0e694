// The boot probe and attach against the simulated board: the enumerator
// finds the switch chip model over the register access path and the CPU MAC
// on the emulated PCI bus.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/board_init.h"
#include "chip/bde.h"
#include "chip/cm.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "chip/sysconf.h"
#include "chip/sysconf_os.h"
#include "core/sal_appl.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "tests/chip/model_fixture.h"
#include "tests/support/test_board.h"

namespace {

class SysconfTest : public ::testing::Test {
protected:
    void SetUp() override {
        chiptest::prepare_chip_probe();
    }
    void TearDown() override {
        for (int u = 0; u < soc_cm_device_count; u++) sysconf_detach(u);
        soc_control_reset();
        soc_cm_reset();
        sysconf_reset();
        plat_set_exception_hook(nullptr);
        board_sb_forget();
    }
    // The boot's sequence: init, probe, attach every device, init every
    // switch unit. Answers what was printed.
    std::string boot() {
        testing::internal::CaptureStdout();
        EXPECT_EQ(sysconf_init(), 0);
        EXPECT_EQ(sysconf_probe(), 0);
        for (int u = 0; u < soc_cm_device_count; u++) {
            chip_printf("Attaching SOC unit %d... ", u);
            EXPECT_EQ(sysconf_attach(u), 0) << u;
        }
        for (int u = 0; u < soc_ndev; u++) EXPECT_EQ(system_init(u), 0);
        return testing::internal::GetCapturedStdout();
    }
    testsupport::TestBoard tb{testsupport::TestBoardOptions{false, ""}};
};

TEST_F(SysconfTest, ProbesAndAttachesTheSwitchAndTheCpuMac) {
    std::string out = boot();
    EXPECT_NE(out.find("SPI unit 0: Dev 0xbc20, Rev 0x01, Chip BCM5324_A1, Driver BCM5324_A1\n"), std::string::npos);
    EXPECT_NE(out.find("Attaching SOC unit 0... SPI device BCM5324_A1 attached as unit 0.\n"), std::string::npos);
    // The CPU MAC's revision: two hex digits, chip step A0 or A9.
    const size_t pci = out.find("PCI unit 1: ");
    ASSERT_NE(pci, std::string::npos) << out;
    unsigned rev = 0;
    char step = 0;
    int end = 0;
    std::sscanf(out.c_str() + pci, "PCI unit 1: Dev 0x4713, Rev 0x%2x, Chip BCM4713_A%c, Driver BCM4713_A0%n", &rev, &step,
                &end);
    EXPECT_TRUE(end > 0 && (step == '0' || step == '9') && out[pci + size_t(end)] == '\n') << out;
    EXPECT_NE(out.find("Attaching SOC unit 1... "), std::string::npos);

    ASSERT_EQ(soc_cm_device_count, 2);
    ASSERT_EQ(soc_ndev, 1);
    EXPECT_TRUE(soc_attached(0));
    EXPECT_EQ(soc_mac_unit, 1);
    const soc_info_t& si = SOC_INFO(0);
    EXPECT_EQ(si.fe.bitmap, 0xffffffu);
    EXPECT_EQ(si.cmic_port, 24);
    EXPECT_EQ(si.ge.bitmap, 0x6000000u);
    EXPECT_STREQ(si.port_name[0], "fe0");
    EXPECT_STREQ(si.port_name[23], "fe23");
    EXPECT_STREQ(si.port_name[24], "cpu0");
    EXPECT_STREQ(si.port_name[25], "ge0");
    EXPECT_STREQ(si.port_name[26], "ge1");

    // A register read travels the device vectors to the chip model. It takes
    // the register lock as the drivers do: the threads the init started
    // (link scan, counters) move the chip's page register between their
    // reads, so an unlocked transfer could land on another page.
    uint32_t id = 0;
    EXPECT_EQ(drv_reg_read(0, 0x1004, &id, 2), 0);
    EXPECT_EQ(id & 0xffffu, 0x0143u);
}

TEST_F(SysconfTest, ASecondProbeChangesNothing) {
    boot();
    testing::internal::CaptureStdout();
    EXPECT_EQ(sysconf_probe(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sysconf_probe: cannot probe more than once\n");
    EXPECT_EQ(soc_cm_device_count, 2);
}

TEST_F(SysconfTest, PropertiesOverrideTheProbedIdentity) {
    chip_config_set("pci_override_dev.0", "0xbc20");
    chip_config_set("pci_override_rev", "0");
    std::string out = boot();
    // The probe line shows what the enumerator read.
    EXPECT_NE(out.find("SPI unit 0: Dev 0xbc20, Rev 0x01"), std::string::npos) << out;
    uint16_t dev = 0;
    uint8_t rev = 9;
    soc_cm_get_id(0, &dev, &rev);
    EXPECT_EQ(dev, 0xbc20);
    EXPECT_EQ(rev, 0);
    EXPECT_EQ(SOC_INFO(0).chip, 0x200000u);
    EXPECT_EQ(SOC_INFO(0).driver_type, 28);
}

TEST_F(SysconfTest, RegisterWriteLogSelectsTheDebugFlags) {
    chip_config_set("reg_write_log", "1");
    boot();
    EXPECT_EQ(sal_debug_flags_set(0x08200000), 0x20010000u);
}

TEST_F(SysconfTest, DetachOfABadUnitIsRefused) {
    boot();
    EXPECT_EQ(sysconf_detach(-1), -1);
    EXPECT_EQ(sysconf_detach(2), -1);
    EXPECT_EQ(sysconf_detach(0), 0);
    EXPECT_FALSE(soc_attached(0));
}

}  // namespace

// switchfw boots through the chip layer: probe and attach of the switch chip
// and the CPU MAC, "eth0" on core 0; a restart through the watchdog boots
// again with the settings the first boot saved.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace {

TEST(ChipBoot, ProbesAttachesAndRestartsThroughTheWatchdog) {
    testsupport::TempDir dir;
    testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--port-offset",
                          std::to_string(testsupport::free_port_offset())});
    ASSERT_TRUE(c.expect(" eth0 configured\n", 30000)) << c.output();
    EXPECT_TRUE(c.expect("SPI unit 0: Dev 0xbc20, Rev 0x01, Chip BCM5324_A1, Driver BCM5324_A1\n")) << c.output();
    EXPECT_TRUE(c.expect("Attaching SOC unit 0... SPI device BCM5324_A1 attached as unit 0.\n")) << c.output();
    EXPECT_TRUE(c.expect("Attaching SOC unit 1... Broadcom BCM47xx 10/100 Mbps Ethernet Controller 2002.9.27.0\n"))
        << c.output();
    EXPECT_TRUE(c.expect("Loading factory defaults")) << c.output();
    ASSERT_TRUE(c.expect("BCM.0> ", 30000)) << c.output();
    c.send_line("exit");
    ASSERT_TRUE(c.expect("Resetting...")) << c.output();
    // The board restarts the same program: the whole boot runs again.
    ASSERT_TRUE(c.expect("Attaching SOC unit 1... Broadcom BCM47xx", 30000)) << c.output();
    ASSERT_TRUE(c.expect("BCM.0> ", 30000)) << c.output();
    const std::string& out = c.output();
    const std::string second = out.substr(out.find("Resetting..."));
    EXPECT_EQ(second.find("Loading factory defaults"), std::string::npos) << second;
    EXPECT_EQ(second.find("User assertion failed"), std::string::npos) << second;
    c.kill_now();
}

}  // namespace

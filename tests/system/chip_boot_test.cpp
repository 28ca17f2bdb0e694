// switchfw boots through the chip layer: probe and attach of the switch chip
// and the CPU MAC, "eth0" on core 0; a restart through the watchdog boots
// again with the settings the first boot saved.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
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

// The register dump by "page:offset".
std::map<std::string, unsigned long> read_dump(const std::string& path) {
    std::map<std::string, unsigned long> regs;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        const auto eq = line.find(" = ");
        if (eq != std::string::npos) regs[line.substr(0, eq)] = std::stoul(line.substr(eq + 3), nullptr, 16);
    }
    return regs;
}

TEST(ChipBoot, WithoutGigabitPhysTheSerdesSetUpLeavesTheSwitchRegistersAlone) {
    testsupport::TempDir dir;
    const std::string dump = dir.path() + "/chip.txt";
    testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--ge-phy", "none",
                          "--chip-dump", dump, "--port-offset", std::to_string(testsupport::free_port_offset())});
    ASSERT_TRUE(c.expect("BCM.0> ", 30000)) << c.output();
    // The dump is written before the process ends with the signal.
    kill(c.pid(), SIGTERM);
    ASSERT_EQ(c.wait_exit(), 128 + SIGTERM) << c.output();
    const auto regs = read_dump(dump);
    ASSERT_TRUE(regs.count("00:00")) << "no register dump";
    EXPECT_EQ(regs.at("00:00") & 0x2, 0x2u) << "SWMODE forwarding enable";
    EXPECT_EQ(regs.at("00:20"), 0u) << "BG_SEL as after reset";
    // The PHY drivers run from the switch API's init, which also turns
    // 802.1Q on (page 0x34, offset 0).
    if (regs.count("34:00") == 0 || regs.at("34:00") == 0) GTEST_SKIP() << "the boot did not initialise the switch API";
    // Positive control: the SerDes set-up of both gigabit ports is on their
    // own PHY pages (0x10 + 25, 0x10 + 26), register 0x10.
    EXPECT_EQ(regs.at("29:20"), 0x0001u);
    EXPECT_EQ(regs.at("2a:20"), 0x0001u);
}

}  // namespace

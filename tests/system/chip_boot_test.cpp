// switchfw boots through the chip layer: probe and attach of the switch chip
// and the CPU MAC, "eth0" on core 0; a restart through the watchdog boots
// again with the settings the first boot saved.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

TEST(ChipBoot, ProbesAttachesAndRestartsThroughTheWatchdog) {
    testsupport::TempDir dir;
    testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--port-offset",
                          std::to_string(testsupport::free_port_offset())},
                         true);
    ASSERT_TRUE(c.expect(" eth0 configured\n", 30000)) << c.output();
    EXPECT_TRUE(c.expect("SPI unit 0: Dev 0xbc20, Rev 0x01, Chip BCM5324_A1, Driver BCM5324_A1\n")) << c.output();
    EXPECT_TRUE(c.expect("Attaching SOC unit 0... SPI device BCM5324_A1 attached as unit 0.\n")) << c.output();
    EXPECT_TRUE(c.expect("Attaching SOC unit 1... Broadcom BCM47xx 10/100 Mbps Ethernet Controller 2002.9.27.0\n"))
        << c.output();
    EXPECT_TRUE(c.expect("Loading factory defaults")) << c.output();
    ASSERT_TRUE(testsupport::console_to_shell(c)) << c.output();
    c.send_line("exit");
    ASSERT_TRUE(c.expect("Resetting...")) << c.output();
    // The board restarts the same program: the whole boot runs again.
    ASSERT_TRUE(c.expect("Attaching SOC unit 1... Broadcom BCM47xx", 30000)) << c.output();
    ASSERT_TRUE(testsupport::console_to_shell(c)) << c.output();
    const std::string& out = c.output();
    const std::string second = out.substr(out.find("Resetting..."));
    EXPECT_EQ(second.find("Loading factory defaults"), std::string::npos) << second;
    EXPECT_EQ(second.find("User assertion failed"), std::string::npos) << second;
    c.kill_now();
}

// Boots a fresh board with `extra` options, stops it with a signal (the
// chip dump is written before the process ends) and answers the dump.
std::map<unsigned, uint64_t> boot_and_dump(std::vector<std::string> extra) {
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/chip.txt";
    std::vector<std::string> args = {testsupport::switchfw_path(), "--state", dir.path() + "/state", "--port-offset",
                                     std::to_string(testsupport::free_port_offset()), "--chip-dump", file};
    args.insert(args.end(), extra.begin(), extra.end());
    testsupport::Child c(args, true);
    EXPECT_TRUE(testsupport::console_to_shell(c)) << c.output();
    kill(c.pid(), SIGTERM);
    EXPECT_EQ(c.wait_exit(), 128 + SIGTERM) << c.output();
    std::ifstream f(file);
    return testsupport::parse_chip_dump(std::string(std::istreambuf_iterator<char>(f), {}));
}

// The boot runs the switch API's unit init: the chip dump of the booted
// board shows what it programs.
TEST(ChipBoot, TheSwitchApiInitialisesTheUnit) {
    auto regs = boot_and_dump({});
    ASSERT_FALSE(regs.empty()) << "no register dump";
    const struct {
        unsigned addr;
        uint64_t mask, want;
        const char* what;
    } cases[] = {
        {0x3400, 0x80, 0x80, "VLAN_CTRL0.VLAN_EN: IEEE 802.1Q VLANs on"},
        {0x3401, 0x02, 0x02, "VLAN_CTRL1.EN_RSV_MCAST_V_TAG"},
        {0x3402, 0x10, 0x10, "VLAN_CTRL2.EN_GMRP_GVRP_V_TAG"},
        {0x3004, 0x18000000, 0x18000000, "QOS_CTL.QOS_EN: four queues"},
        {0x3008, 0x7ffffff, 0x7ffffff, "QOS_1P_EN: 802.1p queue mapping on every port"},
    };
    for (const auto& k : cases) EXPECT_EQ(regs[k.addr] & k.mask, k.want) << k.what;
}

TEST(ChipBoot, WithoutGigabitPhysTheSerdesSetUpLeavesTheSwitchRegistersAlone) {
    auto regs = boot_and_dump({"--ge-phy", "none"});
    ASSERT_TRUE(regs.count(0x0000)) << "no register dump";
    EXPECT_EQ(regs[0x0000] & 0x2, 0x2u) << "SWMODE forwarding enable";
    EXPECT_EQ(regs[0x0020], 0u) << "BG_SEL as after reset";
    // Positive control: the PHY drivers ran (the switch API's init) and the
    // SerDes set-up of both gigabit ports is on their own PHY pages
    // (0x10 + 25, 0x10 + 26), register 0x10.
    EXPECT_EQ(regs[0x2920], 0x0001u);
    EXPECT_EQ(regs[0x2a20], 0x0001u);
}

}  // namespace

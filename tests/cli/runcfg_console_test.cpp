// The running configuration, the global commands and the system show forms
// on a booted switchfw's console. Output is compared with golden files.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

std::string show_run(Child& c) { return command(c, "show running-config", kGlobal); }

TEST(RunningConfig, FactoryTextThenOneChangedSetting) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\n\n");
    command(c, "configuration", kConfig);
    EXPECT_EQ(command(c, "bridge aging-time 0", kConfig), "");
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nbridge aging-time 0\n!\n\n");
    EXPECT_EQ(command(c, "show switch age-time", kGlobal), "switch aging-time is 0 seconds\n");
    // The default value writes nothing again.
    command(c, "configuration", kConfig);
    command(c, "bridge aging-time 300", kConfig);
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\n\n");
}

TEST(GlobalCommands, ClearConfigIgnoresOtherKeysAndReloadResets) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    command(c, "bridge aging-time 77", kConfig);
    command(c, "exit", kGlobal);
    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    size_t from = c.output().size();
    c.send("x");
    c.send("N");
    ASSERT_TRUE(c.expect(kGlobal, 60000)) << c.output();
    EXPECT_EQ(c.output().substr(from), std::string("N\nresult=OK") + kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\n\n");
    EXPECT_EQ(command(c, "cable-diag port 25", kGlobal), "Warning : Invalid input, please input 1-24,g1-g2!\n");
    EXPECT_EQ(command(c, "cable-diag port 3", kGlobal), "cable on port 3 is not connected\n");
    c.send_line("reload");
    EXPECT_TRUE(c.expect("Resetting...", 30000)) << c.output();
    EXPECT_EQ(c.wait_exit(60000), 3);
}

TEST(Show, SystemForms) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state", {"--heap-free", "4194304"}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    std::string sys = command(c, "show sysinfo", kGlobal);
    sys = std::regex_replace(sys, std::regex("Address:          [0-9A-Fa-f:-]{17}"), "Address:          XX");
    expect_golden("show_sysinfo.txt", sys);
    expect_golden("show_switch_age_time.txt", command(c, "show switch age-time", kGlobal));
    expect_golden("show_switch_admin_time.txt", command(c, "show switch admin-time", kGlobal));
    expect_golden("show_tacplus.txt", command(c, "show tacplus", kGlobal));
    // Boot records: their times depend on how long the boot took.
    const std::regex stamp("\\d{4}/ ?\\d+/ ?\\d+ +\\d+:\\d{2}:\\d{2}");
    expect_golden("show_flash_log.txt",
                  std::regex_replace(command(c, "show logging flash-log", kGlobal), stamp, "DATE TIME"));
    command(c, "clear logs", kGlobal);
    expect_golden("show_memory_log_empty.txt", command(c, "show logging memory-log", kGlobal));
    std::string net = command(c, "show network", kGlobal);
    net = std::regex_replace(net, std::regex("MAC Address: [0-9A-Fa-f:-]{17}"), "MAC Address: XX");
    expect_golden("show_network_mgmt.txt", net);
    expect_golden("show_trapflags.txt", command(c, "show trapflags", kGlobal));
    expect_golden("show_snmp_communities.txt", command(c, "show snmp communities", kGlobal));
    expect_golden("show_snmp_groups.txt", command(c, "show snmp groups", kGlobal));
    std::string sntp = command(c, "show sntp", kGlobal);
    sntp = std::regex_replace(sntp, std::regex("\\w{3} \\w{3} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}"), "TIME");
    expect_golden("show_sntp_off.txt", sntp);
}

}  // namespace

// The "tacplus" and "sntp" commands on a booted switchfw's console: their
// refusals, what they change, the running configuration they give, and a
// backup over TFTP that keeps the TACACS+ keys and restores them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/cli/console_helpers.h"
#include "tests/netservices/peer_net.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::show_run;
using clitest::read_file;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

// Each line and what it printed, one after the other.
std::string transcript(Child& c, std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines) out += std::string(line) + "\n" + command(c, line, kConfig);
    return out;
}

// The date of 'show sntp' ("Thu May 06"), without the time of day.
std::string shown_date(Child& c) {
    std::smatch m;
    const std::string s = command(c, "show sntp", kGlobal);
    std::regex_search(s, m, std::regex("Local time  :\t(\\w{3} \\w{3} \\d{2}) \\d{2}:\\d{2}:\\d{2} (\\d{4})"));
    return m.empty() ? "<none in: " + s + ">" : m.str(1) + " " + m.str(2);
}

TEST(TacplusCommands, RefusalsTheTableAndTheRunningConfiguration) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    // Refused without a server: no mode line.
    EXPECT_EQ(command(c, "tacplus authen_type tacplus", kConfig), "WARNING:Please add tacacs+ server first!\n");
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
    command(c, "configuration", kConfig);
    const std::string text = transcript(
        c, {
               "tacplus authen_type tacplus",
               "tacplus authen_type localandtacplus",
               "tacplus add server 10.0.0.1 priority 5 key secret1 port 49 timeout 15",
               "tacplus add server 10.0.0.2 priority 5 key other port 49 timeout 15",
               "tacplus add server 10.0.0.1 priority 6 key other port 49 timeout 15",
               "tacplus add server 10.0.0.2 priority 1 key 12345678901234567890 port 49 timeout 15",
               "tacplus add server 10.0.0.2 priority 1 key \"\" port 4949 timeout 120",
               "tacplus add server 10.0.0.3 priority 9 key third port 49 timeout 15",
               "tacplus add server 10.0.0.4 priority 9 key third port 49 timeout 0",
               "tacplus del server 10.0.0.9",
               "tacplus authen_type tacplus",
               "tacplus del server 10.0.0.2",
               "tacplus del server 10.0.0.1",
               "tacplus authen_type local",
               "tacplus authen_type tacplus",
           });
    expect_golden("tacplus_commands.txt", text);
    command(c, "tacplus add server 10.0.0.2 priority 1 key \"\" port 4949 timeout 120", kConfig);
    command(c, "exit", kGlobal);
    // The mode line first, the servers by priority, keys never shown.
    EXPECT_EQ(show_run(c),
              "OUTPUT:\n!\nssh enable\n!\ntacplus authen_type tacplus\n!\n"
              "tacplus add server 10.0.0.2 priority 1 key ******** port 4949 timeout 120\n!\n"
              "tacplus add server 10.0.0.1 priority 5 key ******** port 49 timeout 15\n!\n\n");
}

TEST(SntpCommands, RefusalsTheClockAndTheRunningConfiguration) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    std::string text = transcript(c, {
                                         "sntp server ipaddr 192.168.1.10",
                                         "sntp server polling 3",
                                         "sntp timezone 27",
                                         "sntp localtime localtime_date 2008 2 30 10 0 0",
                                         "sntp localtime localtime_date 2010 5 6 7 8 9",
                                     });
    command(c, "exit", kGlobal);
    // Zone 27 is the default: no line.
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
    EXPECT_EQ(shown_date(c), "Thu May 06 2010");
    command(c, "configuration", kConfig);
    text += transcript(c, {
                              "sntp timezone 28",
                              "sntp server enable",
                              "sntp localtime localtime_date 2012 1 1 0 0 0",
                              "sntp server ipaddr 192.168.1.10",
                              "sntp server ipaddr 192.168.1.10",
                              "sntp daylight enable",
                              "sntp daylight disable",
                              "sntp daylight enable",
                          });
    expect_golden("sntp_commands.txt", text);
    command(c, "exit", kGlobal);
    // Refused while SNTP is on: the clock keeps its date (zone 28 is one
    // hour east, daylight saving one more: still the same day).
    EXPECT_EQ(shown_date(c), "Thu May 06 2010");
    EXPECT_EQ(show_run(c),
              "OUTPUT:\n!\nsntp daylight enable\n!\nsntp server enable\n!\nsntp server ipaddr 192.168.1.10\n!\n"
              "sntp server polling 6\n!\nsntp timezone 28\n!\nssh enable\n!\n\n");
    command(c, "configuration", kConfig);
    EXPECT_EQ(command(c, "sntp server polling 0", kConfig), "");
    EXPECT_EQ(command(c, "sntp localtime enable", kConfig), "");
    EXPECT_EQ(command(c, "sntp server polling 9", kConfig), "Please enable sntp server in advance ! \n");
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nsntp daylight enable\n!\nsntp timezone 28\n!\nssh enable\n!\n\n");
}

// The backup is the one place the keys go: a server with a key and one with
// an empty key come back whole from a restore after the factory settings,
// the mode line before them.
class TacplusBackup : public nettest::TftpPeerNet {
protected:
};

TEST_F(TacplusBackup, KeysAndTheEmptyKeyComeBackFromARestore) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    command(c, "tacplus add server 10.0.0.1 priority 5 key s3cret-key port 49 timeout 15", kConfig);
    command(c, "tacplus add server 10.0.0.2 priority 1 key \"\" port 4949 timeout 120", kConfig);
    command(c, "tacplus authen_type tacplus", kConfig);
    command(c, "exit", kGlobal);
    const std::string server = nettest::PEER_ADDR;
    ASSERT_EQ(command(c, "copy nvram_config tftp " + server + " file tac.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    expect_golden("backup_tacplus.cfg", read_file(dir_ + "/tac.cfg"));

    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    c.send("N");
    ASSERT_TRUE(c.expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c.output();
    ASSERT_EQ(command(c, "show tacplus", kGlobal), "Authentication type: LOCAL ONLY\nWARNING:Tacplus server list is empty!\n");
    // The command ends with the restore, whose commands write to the
    // console: the mode line's handler warns (no server yet), the servers
    // are added. The listing is read once the log says it has ended, and
    // from its first line on.
    EXPECT_EQ(command(c, "copy tftp " + server + " file tac.cfg nvram_config", kGlobal),
              "Restore done: every line ran and the settings are saved.\n"
              "1 line(s) ran with a warning; what they asked for may not have taken:\n"
              "line 4 \"tacplus authen_type tacplus\": WARNING:Please add tacacs+ server first!\n\n");
    EXPECT_TRUE(testsupport::within(
                    [&] {
                        const std::string log = clitest::memory_log(c);
                        for (const char* end : {"every line ran, the settings are saved",
                                                "the saved settings are back in use", "nothing changed"})
                            if (log.find(end) != std::string::npos) return true;
                        return false;
                    },
                    60000))
        << c.output();
    std::string shown = command(c, "show tacplus", kGlobal);
    shown.erase(0, std::min(shown.find("Authentication type:"), shown.size()));
    expect_golden("show_tacplus_restored.txt", shown);
    // A second backup gives the same text: the keys survived.
    ASSERT_EQ(command(c, "copy nvram_config tftp " + server + " file tac2.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    const std::string again = read_file(dir_ + "/tac2.cfg");
    EXPECT_NE(again.find("tacplus add server 10.0.0.2 priority 1 key \"\" port 4949 timeout 120\n"), std::string::npos)
        << again;
    EXPECT_NE(again.find("tacplus add server 10.0.0.1 priority 5 key s3cret-key port 49 timeout 15\n"),
              std::string::npos)
        << again;
}

}  // namespace

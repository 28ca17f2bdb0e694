// The running configuration, the global commands and the system show forms
// on a booted switchfw's console. Output is compared with golden files.
#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>
#include <string>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"
#include "tests/support/test_board.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::show_run;
using testsupport::Child;

// Boots a fresh switch process in each test, drives its console one line at a time and compares
// the replies with exact strings or golden files. Each test has its own temporary state path, so
// settings made in one do not reach the next. The usual path is console_enable, then configuration
// mode for the settings, then exit to the global prompt, where the show and clear commands are
// run. The prompt handed to command is the one expected after the line, so it changes on the very
// line that enters or leaves a mode.
constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";


// The text lists only what differs from the factory settings, and zero counts as a difference:
// aging time 0 gives a line, while 300, the default, gives none.
TEST(RunningConfig, FactoryTextThenOneChangedSetting) {
    // Declared before the child so that it is destroyed after it: the state directory has to
    // outlast the process object that uses it.
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
    command(c, "configuration", kConfig);
    EXPECT_EQ(command(c, "bridge aging-time 0", kConfig), "");
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nbridge aging-time 0\n!\nssh enable\n!\n\n");
    // Reads the same setting through a second command, so the value is checked apart from the text
    // generator.
    EXPECT_EQ(command(c, "show switch age-time", kGlobal), "switch aging-time is 0 seconds\n");
    // The default value writes nothing again.
    command(c, "configuration", kConfig);
    command(c, "bridge aging-time 300", kConfig);
    command(c, "exit", kGlobal);
    // Must equal the very first display, which shows that going back to 300 leaves no trace of the
    // earlier 0.
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
}

// A level switched away from its factory setting on each log target gives
// its line, and switched back gives none, in the optimised build as well.
TEST(RunningConfig, LogLevelLinesFollowTheCurrentMasks) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    // Not debug on the console: its messages would fill the display.
    const char* const lines[] = {
        "log logging-target console enable log-level info",
        "log logging-target flash enable log-level debug",
        "log logging-target memory disable log-level warning",
        "log logging-target memory enable log-level debug",
    };
    command(c, "configuration", kConfig);
    // An empty reply means the line was accepted; the line is streamed into the failure message
    // because all four share this one check.
    for (const char* line : lines) EXPECT_EQ(command(c, line, kConfig), "") << line;
    command(c, "exit", kGlobal);
    // Lines in the tree's order: memory, flash, console. The INFO messages
    // that building the text logs come before it.
    const std::string shown = show_run(c);
    // When the marker is not found, find gives npos, and substr would throw on it. Clamping to the
    // size gives an empty string instead, so the comparison below fails with a readable message.
    const std::string text = shown.substr(std::min(shown.find("OUTPUT:\n"), shown.size()));
    // The lines were typed as 0, 1, 2, 3 and must come out as 2, 3, 1, 0. Within the memory target
    // the warning line precedes the debug line.
    EXPECT_EQ(text, std::string("OUTPUT:\n!\n") + lines[2] + "\n!\n" + lines[3] + "\n!\n" + lines[1] + "\n!\n" + lines[0] +
                        "\n!\nssh enable\n!\n\n");
    command(c, "configuration", kConfig);
    // With console INFO off again, no messages come before the next display, so that one can be
    // compared whole, without cutting off its head.
    command(c, "log logging-target console disable log-level info", kConfig);
    command(c, "log logging-target flash disable log-level debug", kConfig);
    command(c, "log logging-target memory enable log-level warning", kConfig);
    command(c, "log logging-target memory disable log-level debug", kConfig);
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
}

// One line of each kind of the log, access-list, mirroring and network
// commands, their refusals, and the text they give; the text is long enough
// for the display's pager.
TEST(RunningConfig, LogAccessListMirroringAndNetworkLines) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    // Gathers all lines and replies into one text, so a single golden file covers the accepted and
    // the refused forms.
    std::string transcript;
    for (const char* line : {
             "log log-server name loghost add ipaddr 127.0.0.1 port 5514 facility 1",
             "log log-server name loghost add ipaddr 127.0.0.2 port 514 facility 2",
             "log log-server name abcdefghijklm add ipaddr 127.0.0.2 port 514 facility 2",
             "log logging-target server name loghost enable log-level info",
             "log logging-target server name nobody enable log-level info",
             "log logging-target memory enable log-level debug",
             "log logging-target memory enable log-level debug",
             "log logging-target memory disable log-level error",
             "log logging-target console disable log-level warning",
             "log logging-target flash disable log-level warning",
             "log log-server name nobody delete",
             "mgmt-accesslist enable",
             "mgmt-accesslist ipaddr 10.0.0.1",
             "mgmt-accesslist ipaddr 10.0.0.1",
             "mgmt-accesslist ipaddr 10.0.0.2",
             "mgmt-accesslist ipaddr 10.0.0.3",
             "mgmt-accesslist ipaddr 10.0.0.4",
             "mgmt-accesslist ipaddr 10.0.0.5",
             "mgmt-accesslist ipaddr 10.0.0.6",
             "mgmt-accesslist ipaddr 10.0.0.7",
             "mgmt-accesslist ipaddr 10.0.0.8",
             "mgmt-accesslist ipaddr 10.0.0.9",
             "monitor des 1 probetype ingress src 2",
             "monitor enable",
             "monitor des 1 probetype bidirection src 2-3",
             "monitor des 1 probetype egress src g1",
             "monitor des 1 probetype ingress src 5",
             "network mgmt-vlan 5",
             "network parms 10.1.2.3 255.0.255.0 10.1.2.1",
             "network parms 10.1.2.3 255.255.255.0 10.9.9.1",
             "network parms 10.1.2.3 255.255.255.0 0.0.0.0",
             "network dhcp-relay server 10.1.1.1",
             "network sysinfo sysname s",
             "network sysinfo syslocate lab",
             "network sysinfo syscontact Talvero",
             "network admin-timeout 0",
         }) {
        // The typed line goes in front of its reply so that a silent command still leaves a trace,
        // and a difference in the golden file points at the command that caused it.
        transcript += std::string(line) + "\n" + command(c, line, kConfig);
    }
    expect_golden("config_commands.txt", transcript);
    command(c, "exit", kGlobal);
    // The second golden file holds the result of the same lines, so a command that replies
    // correctly but stores the wrong value is noticed here.
    expect_golden("show_running_config_full.txt", show_run(c));
    // The pager stops on 'q'.
    size_t from = c.output().size();
    // Sent without waiting for a prompt, because the display halts at the pager's question before
    // any prompt is printed.
    c.send_line("show running-config");
    ASSERT_TRUE(c.expect("--- More <space>--- or (q)uit ", 60000)) << c.output();
    // A single key with no line end; the prompt that follows shows that the pager gave the console
    // back.
    c.send("q");
    ASSERT_TRUE(c.expect(kGlobal, 60000)) << c.output();
    // The output buffer also holds the earlier commands, among them this same setting as it was
    // typed, so the search has to start where this display began.
    std::string shown = c.output().substr(from);
    // This was the last setting typed above. Its absence shows that the rest of the text was
    // dropped, not merely printed after the key.
    EXPECT_EQ(shown.find("network admin-timeout 0"), std::string::npos) << shown;
}

// A log server on the loopback of a network namespace of the test's own
// receives facility x 8 + severity.
TEST(LogCommands, ASyslogServerReceivesFacilityTimesEightPlusSeverity) {
    // A new namespace starts with its loopback down, hence the second command. It runs only if
    // unshare succeeded, so the host's own loopback is not touched. Nothing moves the test process
    // back, so children started later inherit the namespace too. Without the needed privilege the
    // test is skipped, not failed.
    if (unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up") != 0) GTEST_SKIP() << "needs a network namespace";
    if (std::system("test -x /usr/bin/socat") != 0) GTEST_SKIP() << "needs socat";
    // Started before the switch because a datagram sent to a port nobody listens on is lost. The
    // received bytes go to standard output, where the Child object can match them.
    Child listener({"/usr/bin/socat", "-u", "UDP4-RECV:5514,bind=127.0.0.1", "STDOUT"});
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    // The address and port must match the listener's, and facility 1 is the first half of the
    // number checked below.
    command(c, "log log-server name loghost add ipaddr 127.0.0.1 port 5514 facility 1", kConfig);
    command(c, "log logging-target server name loghost enable log-level info", kConfig);
    command(c, "monitor enable", kConfig);
    // Switching mirroring off is what produces the awaited message; enabling it first makes this a
    // real change.
    command(c, "monitor disable", kConfig);
    // Facility 1 and severity 6, informational, give 1 x 8 + 6 = 14.
    const std::string line = "<14>INFO - MIRROR: Disable Mirror mode";
    EXPECT_TRUE(listener.expect(line, 30000)) << listener.output();
}

// The aging time is changed first so that the clear has something to undo; the factory text
// afterwards shows that the 77 is gone.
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
    // Neither of the two answers, so the question has to stay open. The exact comparison below
    // starts at N, which shows that the x was not even echoed.
    c.send("x");
    c.send("N");
    ASSERT_TRUE(c.expect(kGlobal, 60000)) << c.output();
    EXPECT_EQ(c.output().substr(from), std::string("N\nresult=OK\n") + kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
    // 25 is one past the last plain port. The gigabit ports are named g1 and g2 and are not
    // reached by counting on.
    EXPECT_EQ(command(c, "cable-diag port 25", kGlobal), "Warning : Invalid input, please input 1-24,g1-g2!\n");
    EXPECT_EQ(command(c, "cable-diag port 3", kGlobal), "cable on port 3 is not connected\n");
    // Sent without waiting for a prompt, since the process ends instead of returning to one.
    c.send_line("reload");
    EXPECT_TRUE(c.expect("Resetting...", 30000)) << c.output();
    // A reload is seen from outside as the process ending by itself with status 3.
    EXPECT_EQ(c.wait_exit(60000), 3);
}

TEST(Show, SystemForms) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state", {"--heap-free", "4194304"}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    std::string sys = command(c, "show sysinfo", kGlobal);
    // An address takes 17 characters, six pairs and five separators. It is replaced so that the
    // golden file does not depend on it; if the layout changes, the pattern no longer matches and
    // the comparison fails.
    sys = std::regex_replace(sys, std::regex("Address:          [0-9A-Fa-f:-]{17}"), "Address:          XX");
    expect_golden("show_sysinfo.txt", sys);
    expect_golden("show_switch_age_time.txt", command(c, "show switch age-time", kGlobal));
    expect_golden("show_switch_admin_time.txt", command(c, "show switch admin-time", kGlobal));
    expect_golden("show_tacplus.txt", command(c, "show tacplus", kGlobal));
    // Boot records: their times depend on how long the boot took.
    const std::regex stamp("\\d{4}/ ?\\d+/ ?\\d+ +\\d+:\\d{2}:\\d{2}");
    // The optional blank after each slash lets padded one-digit months and days match: both "2000/
    // 1/ 2 0:00:05" and "2000/11/12 10:00:05" become DATE TIME.
    expect_golden("show_flash_log.txt",
                  std::regex_replace(command(c, "show logging flash-log", kGlobal), stamp, "DATE TIME"));
    // Comes after the flash log has been read, and gives the memory log a known, empty content for
    // its golden file.
    command(c, "clear logs", kGlobal);
    expect_golden("show_memory_log_empty.txt", command(c, "show logging memory-log", kGlobal));
    std::string net = command(c, "show network", kGlobal);
    net = std::regex_replace(net, std::regex("MAC Address: [0-9A-Fa-f:-]{17}"), "MAC Address: XX");
    expect_golden("show_network_mgmt.txt", net);
    expect_golden("show_trapflags.txt", command(c, "show trapflags", kGlobal));
    expect_golden("show_snmp_communities.txt", command(c, "show snmp communities", kGlobal));
    expect_golden("show_snmp_groups.txt", command(c, "show snmp groups", kGlobal));
    std::string sntp = command(c, "show sntp", kGlobal);
    // Matches a form such as "Sat Jan 01 00:00:00 2000". The day needs two digits, so a
    // blank-padded day would stay in the text and fail the comparison.
    sntp = std::regex_replace(sntp, std::regex("\\w{3} \\w{3} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}"), "TIME");
    expect_golden("show_sntp_off.txt", sntp);
}

// The user table names each user's group; a multicast group lists its
// members in port order, whatever order they were typed in, with the
// gigabit ports by name.
TEST(Show, SnmpUsersAndStaticMulticastGroups) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    // The groups come before the users that name them. The members of media are typed as g2,5,3,
    // neither ascending nor descending, so the golden table shows sorting and not the order of
    // entry.
    for (const char* line : {"snmp group add ops version 2 access rw", "snmp group add sec version 3 v3-auth yes access ro",
                             "snmp user add alice group ops version 2",
                             "snmp user add bob group sec version 3 md5 key 12345678",
                             "set static-mcast name media add vid 1 mac 01-00-5e-01-02-03 member port g2,5,3",
                             "set static-mcast name uplink add vid 1 mac 01-00-5e-7f-00-01 member port g1"})
        EXPECT_EQ(command(c, line, kConfig), "") << line;
    command(c, "exit", kGlobal);
    expect_golden("show_snmp_users.txt", command(c, "show snmp users", kGlobal));
    expect_golden("show_switch_mcast_table.txt", command(c, "show switch mcast-table", kGlobal));
}

// Each "clear" of one feature returns that feature's settings to their
// factory values and leaves the others; a static address is cleared by
// its address and VLAN, with warnings for one that is not there and for a
// text that is no address.
TEST(Clear, EachFeatureAloneReturnsToItsFactorySettings) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    for (const char* line : {"set igmp enable", "set static-mcast name m1 add vid 1 mac 01-00-5e-01-02-03 member port 3",
                             "link-aggregation addport lag 2 port 4", "vlan add number 31",
                             "static-address add 02-00-00-00-00-07 vid 1 port 7"})
        EXPECT_EQ(command(c, line, kConfig), "") << line;
    command(c, "exit", kGlobal);
    // The steps run in this order and the check below relies on it. Each text is searched for as a
    // substring, so it may be just the start of a line, as for static-mcast.
    const struct {
        const char* clear;
        const char* line;  // the running-configuration line it takes away
    } steps[] = {
        {"clear igmpsnooping", "set igmp enable\n"},
        {"clear static-mcast", "set static-mcast name m1 add"},
        {"clear lacp", "link-aggregation addport lag 2 port 4\n"},
        {"clear vlan", "vlan add number 31\n"},
        {"clear arl static mac 02-00-00-00-00-07 vid 1", "static-address add 02-00-00-00-00-07 vid 1 port 7\n"},
    };
    std::string shown = show_run(c);
    // Every line must be there before the first clear; otherwise its absence later would prove
    // nothing.
    for (const auto& st : steps) ASSERT_NE(shown.find(st.line), std::string::npos) << st.line << "\n" << shown;
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(command(c, steps[i].clear, kGlobal), "") << steps[i].clear;
        shown = show_run(c);
        for (size_t j = 0; j < std::size(steps); ++j)
            EXPECT_EQ(shown.find(steps[j].line) != std::string::npos, j > i)
                << "after " << steps[i].clear << ": " << steps[j].line << "\n" << shown;
    }
    // The loop looks only for the five known texts; comparing the whole display also catches any
    // other line left behind.
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
    // The address was removed by the last step, so the same command now meets an entry that is not
    // there.
    EXPECT_EQ(command(c, "clear arl static mac 02-00-00-00-00-07 vid 1", kGlobal),
              "Warning : this mac 02-00-00-00-00-07 is not existed! \n");
    // The last pair holds an x, which is no hexadecimal digit. Replies are compared exactly, so
    // the spacing and the lacking line end count.
    EXPECT_EQ(command(c, "clear arl static mac 02-00-00-00-00-0x vid 1", kGlobal), "Warning  : INvalid Parameter.");
}

// The DHCP relay commands: their refusals (VLAN that does not exist, the
// management VLAN, a VLAN twice, a ninth VLAN, an address with a leading
// zero), the relay's lines, and "mode disable" taking every line away; an
// access list switched off again keeps its addresses.
TEST(RunningConfig, DhcpRelayAndAccessListLines) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    std::string transcript;
    // Has to be called in configuration mode, because every line is expected to end at that
    // prompt. Replies are not judged here but collected for the golden file.
    const auto run = [&](std::initializer_list<const char*> lines) {
        for (const char* line : lines) transcript += std::string(line) + "\n" + command(c, line, kConfig);
    };
    // VLAN 2 is tried before it exists and again after the range is made. VLANs 2 to 9 then fill
    // the eight places, so 10 is the ninth; once 5 is removed seven remain, and the same line for
    // 10 finds room.
    run({"network dhcp-relay vlan 2 add", "network dhcp-relay mode enable", "network dhcp-relay server 10.1.1.01",
         "network dhcp-relay server 10.1.1.1", "vlan add range from 2 to 10", "network dhcp-relay vlan 1 add",
         "network dhcp-relay vlan 2 add", "network dhcp-relay vlan 3 add", "network dhcp-relay vlan 3 add",
         "network dhcp-relay vlan 4 add", "network dhcp-relay vlan 5 add", "network dhcp-relay vlan 6 add",
         "network dhcp-relay vlan 7 add", "network dhcp-relay vlan 8 add", "network dhcp-relay vlan 9 add",
         "network dhcp-relay vlan 10 add", "network dhcp-relay vlan 5 remove", "network dhcp-relay vlan 10 add",
         "mgmt-accesslist ipaddr 10.0.0.1", "mgmt-accesslist enable", "mgmt-accesslist disable"});
    command(c, "exit", kGlobal);
    // The display joins the transcript, so one golden file holds the replies and the text before
    // and after the relay is disabled.
    transcript += show_run(c);
    command(c, "configuration", kConfig);
    run({"network dhcp-relay mode disable"});
    command(c, "exit", kGlobal);
    transcript += show_run(c);
    expect_golden("dhcp_relay_commands.txt", transcript);
}

}  // namespace

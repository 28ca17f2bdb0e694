// The RMON commands and "show rmon" forms of a booted switchfw, from
// outside: the serial console, a telnet session beside it, the snmp tools
// for rows made over SNMP, and tftpd-hpa on a peer host for a backup and
// restore. Output is compared with golden files.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "tests/cli/console_helpers.h"
#include "tests/cli/remote_board.h"
#include "tests/netservices/peer_net.h"
#include "tests/snmp/snmp_tools.h"
#include "tests/support/console_login.h"

namespace {

using clitest::command;
using clitest::expect_golden;
using clitest::read_file;
using testsupport::Child;

// A command's output is taken to end at the prompt, so these strings must match the switch's text
// exactly, trailing space included. Neither prompt contains the other, so waiting for one can't
// stop at the other.
constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

// Index, port and event are the only parts that vary. RowsMadeOverSnmp also uses this text as the
// expected running configuration, so its word order and spacing must stay as the switch writes
// them, not merely as it accepts them. A reindex other than 0 names an event that has to exist
// when the line is entered; 0 needs none.
std::string alarm_line(int index, const std::string& port, int reindex) {
    return "rmon alarm index " + std::to_string(index) + " interval 30 interface " + port +
           " counter 3 sample_type delta start_type all rthreshold 500 fthreshold 20 reindex " +
           std::to_string(reindex) + " feindex 0 owner admin";
}

// From "COMMAND> " to "Switch# ": "enable" asks for the login again.
bool enable(Child& c) {
    // Each answer waits for its own question, so nothing is typed ahead of the login. A false
    // return leaves the session wherever it stopped, and callers print the output to show where.
    c.send_line("enable");
    if (!c.expect("Username: ")) return false;
    c.send_line("admin");
    if (!c.expect("Password: ")) return false;
    c.send_line(testsupport::TEST_PASSWORD);
    return c.expect(kGlobal);
}

// The display, a blank at every pager prompt.
std::string show_run(Child& c) {
    // The length is taken before the command is sent, so text from earlier commands stays out of
    // the result.
    size_t from = c.output().size();
    c.send_line("show running-config");
    const std::string more = "\n--- More <space>--- or (q)uit \n";
    for (;;) {
        // Index 0 is the pager and index 1 the prompt. Anything else, such as no match within 60
        // seconds, also ends the loop, and the caller then gets the partial text and fails on its
        // comparison.
        int i = c.expect_any({more, kGlobal}, 60000);
        if (i != 0) break;
        c.send(" ");
    }
    std::string out = c.output().substr(from);
    // Drops the first line, the echoed command. If there is no newline, npos + 1 wraps to 0 and
    // the text is kept whole.
    out = out.substr(out.find("\n") + 1);
    // The last prompt is cut off. Without one, rfind gives npos and the full text is returned.
    return out.substr(0, out.rfind(kGlobal));
}

// Every command's answers and refusals, the running configuration they
// give, and each show form against its golden file.
TEST(RmonCommands, AnswersRunningConfigurationAndShowForms) {
    remotetest::Board b("", {});
    ASSERT_TRUE(b.ready()) << b.why();
    Child& c = b.console();
    ASSERT_TRUE(enable(c)) << c.output();
    command(c, "configuration", kConfig);
    std::string transcript;
    // The order matters, because later lines depend on the rows left by earlier ones. Events 5 and
    // 1 exist before the alarms, while events 9 and 8 never do, so the first two alarm lines name
    // missing events. Repeated lines for event 5 and alarm 1 try an index already in use, and
    // event 6 is made only to be deleted.
    for (const std::string& line : {
             std::string("rmon event index 5 desc link-watch event_type 4 community public owner admin"),
             std::string("rmon event index 5 desc other event_type 1 community x owner y"),
             std::string("rmon event index 1 desc first event_type 2 community public owner admin"),
             alarm_line(1, "7", 9),
             std::string("rmon alarm index 1 interval 30 interface 7 counter 3 sample_type delta start_type all "
                         "rthreshold 500 fthreshold 20 reindex 1 feindex 8 owner admin"),
             alarm_line(1, "g3", 1),
             alarm_line(1, "0", 1),
             alarm_line(1, "25", 1),
             alarm_line(1, "a1", 1),
             alarm_line(1, "7", 1),
             alarm_line(1, "7", 1),
             alarm_line(2, "g2", 0),
             std::string("rmon alarm index 3 interval 0 interface 1 counter 17 sample_type absolute start_type "
                         "rising rthreshold 65535 fthreshold 0 reindex 5 feindex 1 owner monitor"),
             std::string("rmon del alarm index 77"),
             std::string("rmon del event index 77"),
             std::string("rmon event index 6 desc gone event_type 1 community c owner o"),
             std::string("rmon del event index 6"),
             std::string("rmon event index 70000 desc x event_type 1 community c owner o"),
             std::string("rmon event index 7 desc x event_type 5 community c owner o"),
             std::string("interface 7"),
             std::string("rmon-counter enable"),
             std::string("exit"),
         }) {
        // The prompt to wait for is that of the mode the line leads to: "interface 7" enters the
        // port's mode, "rmon-counter enable" stays there, and "exit" returns to configuration.
        const char* prompt = line == "interface 7" || line == "rmon-counter enable" ? "Switch(Interface 7)# " : kConfig;
        // The typed line goes in ahead of its answer, so an empty answer still shows in the golden
        // file which command gave it.
        transcript += line + "\n" + command(c, line, prompt);
    }
    expect_golden("rmon_commands.txt", transcript);
    // show_run waits for the global prompt, so configuration mode has to be left first.
    command(c, "exit", kGlobal);
    expect_golden("rmon_running_config.txt", show_run(c));

    struct Form {
        const char* line;
        const char* golden;
    } forms[] = {
        {"show rmon alarm", "show_rmon_alarm.txt"},
        {"show rmon alarm index 1", "show_rmon_alarm_index_1.txt"},
        {"show rmon alarm index 2", "show_rmon_alarm_index_2.txt"},
        {"show rmon alarm index 4", "show_rmon_alarm_index_missing.txt"},
        {"show rmon event", "show_rmon_event.txt"},
        {"show rmon event index 5", "show_rmon_event_index_5.txt"},
        {"show rmon event index 6", "show_rmon_event_index_missing.txt"},
        {"show rmon eventlog event_index 5", "show_rmon_eventlog_empty.txt"},
        {"show rmon eventlog event_index 6", "show_rmon_eventlog_missing.txt"},
        {"show rmon history", "show_rmon_history_none.txt"},
        {"show rmon history index 4", "show_rmon_history_disabled.txt"},
        {"show rmon statistics 5", "show_rmon_statistics_5.txt"},
        {"show rmon statistics 30", "show_rmon_statistics_bad.txt"},
    };
    // These forms read the rows left by the list above, so they must run before alarm 2 is deleted
    // below. Event 6 is missing because it was deleted, alarm 4 because it was never made.
    for (const Form& f : forms) expect_golden(f.golden, command(c, f.line, kGlobal));

    // Disabling the counter on port 7 drops its line; enabling writes it back.
    command(c, "configuration", kConfig);
    command(c, "interface 7", "Switch(Interface 7)# ");
    command(c, "rmon-counter disable", "Switch(Interface 7)# ");
    command(c, "exit", kConfig);
    command(c, "rmon del alarm index 2", kConfig);
    command(c, "exit", kGlobal);
    const std::string text = show_run(c);
    // Port 7 is the only port whose counter this test enabled, so the bare word is enough to
    // search for.
    EXPECT_EQ(text.find("rmon-counter"), std::string::npos) << text;
    // The trailing space ends the number; without it "index 2" would also match an index such as
    // 20.
    EXPECT_EQ(text.find("rmon alarm index 2 "), std::string::npos) << text;
    EXPECT_NE(text.find("rmon alarm index 1 "), std::string::npos) << text;
}

// Each session walks the alarm table with a position of its own: two
// sessions listing at once (and a running configuration beside them) each
// see every alarm once, in order.
TEST(RmonCommands, TwoSessionsListingAlarmsAtOnceEachSeeEveryAlarmOnce) {
    remotetest::Board b("", {});
    ASSERT_TRUE(b.ready()) << b.why();
    Child& c = b.console();
    ASSERT_TRUE(enable(c)) << c.output();
    command(c, "configuration", kConfig);
    constexpr int kAlarms = 30;  // the alarm table's size
    std::string expected = "\nAll available index numbers:\n";
    for (int i = 1; i <= kAlarms; ++i) {
        // Indexes run 3, 6, up to 90, so a listing that printed row positions instead of indexes
        // would differ. Ports stay within 1 to 24: i = 23 gives 24, and i = 24 wraps to 1. An
        // empty answer means the alarm was accepted, which the expected list relies on.
        ASSERT_EQ(command(c, alarm_line(i * 3, std::to_string(i % 24 + 1), 0), kConfig), "");
        expected += std::to_string(i * 3) + "\n";
    }
    expected += "\n";
    command(c, "exit", kGlobal);

    auto t = b.telnet();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->expect("Login: ")) << t->all();
    t->send("admin\r\n");
    ASSERT_TRUE(t->expect("Password: ")) << t->all();
    t->send(std::string(testsupport::TEST_PASSWORD) + "\r\n");
    ASSERT_TRUE(t->expect("COMMAND> ")) << t->all();
    t->send("enable\r\n");
    ASSERT_TRUE(t->expect("Username: ")) << t->all();
    t->send("admin\r\n");
    ASSERT_TRUE(t->expect("Password: ")) << t->all();
    t->send(std::string(testsupport::TEST_PASSWORD) + "\r\n");
    ASSERT_TRUE(t->expect(kGlobal)) << t->all();

    // Telnet text carries carriage returns, which are removed so that it can be compared with the
    // same expected string as the console's.
    auto lines_of = [](std::string s) {
        std::string out;
        for (char ch : s)
            if (ch != '\r') out += ch;
        return out;
    };
    for (int round = 0; round < 6; ++round) {
        t->skip();
        size_t from = c.output().size();
        // Round 3 and on: the console writes the running configuration
        // (which walks the alarms too) while telnet lists them.
        const bool runcfg = round >= 3;
        // Both commands go out before either answer is awaited, so that the two walks can overlap.
        t->send("show rmon alarm\r\n");
        c.send_line(runcfg ? "show running-config" : "show rmon alarm");
        ASSERT_TRUE(t->expect(kGlobal, 60000)) << t->all();
        std::string tel = lines_of(t->all());
        tel = tel.substr(0, tel.rfind(kGlobal));
        // The last echo of the command marks where this round's listing starts, leaving out the
        // login and earlier rounds.
        tel = tel.substr(tel.rfind("show rmon alarm\n") + std::string("show rmon alarm\n").size());
        EXPECT_EQ(tel, expected) << "round " << round;
        if (runcfg) {
            // show_run can't be used here because it sends the command itself, and this one is
            // already running. Unlike there, a timeout fails the test at once.
            for (;;) {
                int i = c.expect_any({"\n--- More <space>--- or (q)uit \n", kGlobal}, 60000);
                ASSERT_GE(i, 0) << c.output();
                if (i != 0) break;
                c.send(" ");
            }
            std::string text = c.output().substr(from);
            for (int i = 1; i <= kAlarms; ++i) {
                // With the closing space, "index 3 " doesn't match "index 30 ". The text starts at
                // this round's output, so the lines typed during setup and earlier displays aren't
                // counted as repeats.
                const std::string line = "rmon alarm index " + std::to_string(i * 3) + " ";
                size_t at = text.find(line);
                EXPECT_NE(at, std::string::npos) << line;
                if (at != std::string::npos) {
                    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << line;
                }
            }
        } else {
            ASSERT_TRUE(c.expect(kGlobal, 60000)) << c.output();
            std::string con = c.output().substr(from);
            con = con.substr(con.find("\n") + 1);
            EXPECT_EQ(con.substr(0, con.rfind(kGlobal)), expected) << "round " << round;
        }
    }
}

// Rows made over SNMP: an event left under creation is not written, valid
// history rows are listed by their port names.
TEST(RmonCommands, RowsMadeOverSnmp) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    Child seed({SNMP_SEED_PATH, state, "00:11:22:33:44:55", "127.0.0.1", "shapass123"});
    // The seeding process must have finished before the switch starts on the same state directory.
    ASSERT_EQ(seed.wait_exit(120000), 0) << seed.output();
    const int offset = testsupport::free_port_offset();
    Child c({testsupport::switchfw_path(), "--state", state, "--exit-on-reset", "--port-offset",
             std::to_string(offset)},
            true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    // The offset is added to the standard SNMP port: an offset of 20000 puts the agent on 20161.
    const std::string agent = "udp:127.0.0.1:" + std::to_string(offset + 161);
    // The console can be ready before the agent answers, so the system description is polled until
    // a string comes back.
    ASSERT_TRUE(testsupport::eventually(
        [&] { return snmptest::v2c("get", "pubtest", agent, "1.3.6.1.2.1.1.1.0").find("STRING") != std::string::npos; },
        60000));
    command(c, "configuration", kConfig);
    command(c, "rmon event index 1 desc one event_type 2 community public owner admin", kConfig);
    command(c, "rmon event index 3 desc three event_type 3 community public owner admin", kConfig);
    command(c, "exit", kGlobal);
    // Event 2 made under creation, two history rows enabled.
    const std::string set = snmptest::v2c("set", "pubtest", agent,
                                          "1.3.6.1.2.1.16.9.1.1.7.2 i 2 1.3.6.1.2.1.16.2.1.1.7.3 i 1 "
                                          "1.3.6.1.2.1.16.2.1.1.7.25 i 1");
    // The reply is checked for the last of the three bindings; an SNMP set applies all of them or
    // none.
    ASSERT_NE(set.find("1.3.6.1.2.1.16.2.1.1.7.25 = INTEGER: 1"), std::string::npos) << set;
    // A status written as 2, createRequest, reads back as 3.
    const std::string st = snmptest::v2c("get", "pubtest", agent, "1.3.6.1.2.1.16.9.1.1.7.2");
    ASSERT_NE(st.find("INTEGER: 3"), std::string::npos) << st;  // underCreation
    command(c, "configuration", kConfig);
    command(c, alarm_line(4, "g1", 3), kConfig);
    command(c, "exit", kGlobal);
    // The rmon lines of the display (the seeded SNMP settings write theirs
    // after them).
    const std::string shown = show_run(c);
    const size_t rmon_end = shown.find("\n!\nsnmp ");
    // The added 3 keeps the "\n!\n" separator before the first snmp line. Event 2 lies between
    // events 1 and 3, so it would show up here if it were written.
    EXPECT_EQ(shown.substr(0, rmon_end == std::string::npos ? shown.size() : rmon_end + 3),
              "OUTPUT:\n!\nrmon event index 1 desc one event_type 2 community public owner admin\n"
              "!\nrmon event index 3 desc three event_type 3 community public owner admin\n"
              "!\n" + alarm_line(4, "g1", 3) + "\n!\n");
    EXPECT_NE(shown.find("\n!\nssh enable\n!\n\n"), std::string::npos) << shown;
    EXPECT_EQ(command(c, "show rmon event", kGlobal), "\nAll available index numbers:\n1\n3\n\n");
    // Row 25 follows the 24 numbered ports and is listed as g1, while row 3 keeps its number.
    EXPECT_EQ(command(c, "show rmon history", kGlobal), "\nall available index numbers:\n3\ng1\n\n");
    // An alarm on event 2 is refused while it is under creation.
    command(c, "configuration", kConfig);
    EXPECT_EQ(command(c, alarm_line(5, "1", 2), kConfig), "Warning: Inexistent event index 2 !\n");
    command(c, "exit", kGlobal);
}

// Alarms and events survive a backup, "clear config" and a restore.
class RmonTftp : public nettest::TftpPeerNet {};

// The golden file checks what the backup wrote, the emptied configuration shows that clearing
// worked, and the final comparison with the first display therefore depends on the restored file
// alone.
TEST_F(RmonTftp, AlarmsAndEventsSurviveBackupClearAndRestore) {
    testsupport::TempDir state;
    Child c(clitest::board_args(state.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    command(c, "rmon event index 2 desc up event_type 4 community public owner admin", kConfig);
    command(c, "rmon event index 9 desc down event_type 2 community public owner admin", kConfig);
    command(c, alarm_line(1, "3", 2), kConfig);
    command(c, alarm_line(8, "g2", 9), kConfig);
    command(c, "interface 4", "Switch(Interface 4)# ");
    command(c, "rmon-counter enable", "Switch(Interface 4)# ");
    command(c, "exit", kConfig);
    command(c, "exit", kGlobal);
    const std::string before = show_run(c);
    // Without this check, a display lacking the alarms could still equal itself after the restore.
    ASSERT_NE(before.find("rmon alarm index 8 "), std::string::npos) << before;
    const std::string server = nettest::PEER_ADDR;
    EXPECT_EQ(command(c, "copy nvram_config tftp " + server + " file rmon.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    expect_golden("backup_rmon.cfg", read_file(dir_ + "/rmon.cfg"));

    // The command stops at a question instead of a prompt, so it is sent and awaited by hand. The
    // answer is a single key with no newline.
    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    c.send("N");
    ASSERT_TRUE(c.expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c.output();
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
    EXPECT_EQ(command(c, "show rmon alarm", kGlobal), "\nAll available index numbers:\n\n");

    EXPECT_EQ(command(c, "copy tftp " + server + " file rmon.cfg nvram_config", kGlobal), "Restore done: every line ran and the settings are saved.\n");
    // The display is read again until it equals the one saved before the backup, for up to a
    // minute.
    ASSERT_TRUE(testsupport::eventually([&] { return show_run(c) == before; }, 60000)) << c.output();
    // The listing is read from the alarm table, a second check beside the configuration text.
    EXPECT_EQ(command(c, "show rmon alarm", kGlobal), "\nAll available index numbers:\n1\n8\n\n");
}

}  // namespace

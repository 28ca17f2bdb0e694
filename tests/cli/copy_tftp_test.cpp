// "copy" on a booted switchfw against tftpd-hpa on a peer host: the
// configuration backup and its restore, and the checked firmware upgrade
// with the boot loader starting the new image.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <string>

#include "tests/cli/console_helpers.h"
#include "tests/netservices/peer_net.h"
#include "tests/support/console_login.h"
#include "tests/support/fw_image.h"
#include "tests/support/test_board.h"
#include "tests/support/udp_receiver.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::read_file;
using testsupport::Child;
using testsupport::firmware_image;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";
using testsupport::kImageOffset;
using testsupport::kNvram;
using testsupport::kSector;

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class CopyTftp : public nettest::TftpPeerNet {
protected:
    void SetUp() override {
        TftpPeerNet::SetUp();
        state_ = state_dir_.path() + "/state";
    }
    std::unique_ptr<Child> boot(const std::vector<std::string>& extra = {}) {
        auto c = std::make_unique<Child>(board_args(state_, extra), true);
        EXPECT_TRUE(testsupport::console_enable(*c)) << c->output();
        return c;
    }
    std::string flash_images() {
        std::string f = read_file(state_ + "/flash.bin");
        return f.size() >= kNvram ? f.substr(kImageOffset, kNvram - kImageOffset) : f;
    }
    std::string peer(const std::string& file) { return peer_file(file); }
    // Configuration-mode `lines`, then port 7 admin-disabled; back at the
    // global prompt.
    void configure_port7_disabled(Child& c, std::initializer_list<const char*> lines) {
        command(c, "configuration", "Switch(Config)# ");
        for (const char* line : lines) EXPECT_EQ(command(c, line, "Switch(Config)# "), "") << line;
        command(c, "interface 7", "Switch(Interface 7)# ");
        EXPECT_EQ(command(c, "admin-mode disable", "Switch(Interface 7)# "), "");
        command(c, "exit", "Switch(Config)# ");
        command(c, "exit", "Switch# ");
    }
    // The board's backup on the peer as `file`: its text.
    std::string backup(Child& c, const std::string& file) {
        EXPECT_EQ(command(c, "copy nvram_config tftp " + std::string(nettest::PEER_ADDR) + " file " + file, "Switch# "),
                  "Please wait...\rCurrent Setting Backup process completed\n");
        return read_file(peer(file));
    }

    testsupport::TempDir state_dir_;
    std::string state_;
};

// Bound of a wait whose every try is a console command.
constexpr int kTries = 1000;

// What the console shows while `bytes` arrive: after the first 128 KiB
// "Please wait..." and a dot for each 128 KiB, ended by a line feed.
std::string progress(size_t bytes) {
    const size_t dots = bytes / (128 * 1024);
    return dots ? "Please wait..." + std::string(dots, '.') + "\n" : "";
}

// Occurrences of `what` in `text`.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// What a transfer with a server that answers printed, without its progress
// line: a loaded host may let a wait run out before the server's answer
// comes, and each such wait is a dot after "Please wait...", which then
// ends in a line feed instead of being overwritten.
std::string without_waits(const std::string& said) {
    static const std::regex progress("^Please wait\\.\\.\\.\\.*[\r\n]");
    return std::regex_replace(said, progress, "", std::regex_constants::format_first_only);
}

TEST_F(CopyTftp, BackupClearAndRestoreAcrossARestart) {
    const std::string server = nettest::PEER_ADDR;
    const std::string silent = nettest::SILENT_ADDR;
    {
        // A server that does not answer, on a clock ten times faster (it
        // costs 25 s of board time): the console shows a dot for each
        // wait, gives up after five and says why. The server that answers
        // is talked to below at the host's pace, where a wait is long
        // beside a loaded host's delays (the first answer to a read request
        // must come within one wait).
        auto fast = boot({"--time-scale", "10"});
        EXPECT_EQ(command(*fast, "copy nvram_config tftp " + silent + " file sw.cfg", kGlobal),
                  "Please wait........\nFailed to backup current settings! The TFTP server does not answer.\n");
        EXPECT_EQ(command(*fast, "copy tftp " + silent + " file sw.cfg nvram_config", kGlobal),
                  "Please wait....\nWarning :Failed to get the configuration file. The TFTP server does not answer.\n");
        fast->send_line("reload");
        ASSERT_EQ(fast->wait_exit(60000), 3) << fast->output();
    }
    auto c = boot();
    auto aging = [&](int seconds) {
        command(*c, "configuration", kConfig);
        command(*c, "bridge aging-time " + std::to_string(seconds), kConfig);
        command(*c, "exit", kGlobal);
    };
    auto aging_is = [&](int seconds) {
        return testsupport::eventually(
            [&] {
                return command(*c, "show switch age-time", kGlobal) ==
                       "switch aging-time is " + std::to_string(seconds) + " seconds\n";
            },
            kTries);
    };
    aging(66);
    command(*c, "save", kGlobal);
    aging(77);
    EXPECT_EQ(without_waits(command(*c, "copy nvram_config tftp " + server + " file sw.cfg", kGlobal)),
              "Current Setting Backup process completed\n");
    expect_golden("backup_aging.cfg", read_file(peer("sw.cfg")));
    // A server that refuses the file.
    EXPECT_EQ(without_waits(command(*c, "copy nvram_config tftp " + server + " file no/such/dir/sw.cfg", kGlobal)),
              "Failed to backup current settings! The TFTP server answered: File not found.\n");

    // Each restore says in the log how it ended. An empty or binary file is
    // no configuration: nothing changes. A text with a refused line (out of
    // its range) is not saved, and the settings are back as they ran before
    // it, saved or not (the factory ones after "clear config").
    auto restore = [&](const std::string& file, const std::string& logged, const std::string& said) {
        const int before = count(clitest::memory_log(*c), logged);
        EXPECT_EQ(without_waits(
                      clitest::without_log(command(*c, "copy tftp " + server + " file " + file + " nvram_config", kGlobal))),
                  said)
            << file;
        EXPECT_TRUE(testsupport::eventually([&] { return count(clitest::memory_log(*c), logged) > before; }, kTries))
            << file << "\n" << c->output();
    };
    write_file(peer("empty.cfg"), "");
    write_file(peer("binary.cfg"), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\n\x03", 10));
    for (const char* file : {"empty.cfg", "binary.cfg"}) {
        restore(file, "Restore settings: not a configuration text, nothing changed",
                "Restore refused: the file is not a configuration text, nothing changed.\n");
        EXPECT_TRUE(aging_is(77)) << file << "\n" << c->output();
    }
    c->send_line("clear config");
    ASSERT_TRUE(c->expect("Keep current IP address?Y/N", 30000)) << c->output();
    c->send("N");
    ASSERT_TRUE(c->expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c->output();
    EXPECT_EQ(command(*c, "show running-config", kGlobal), "OUTPUT:\n!\nssh enable\n!\n\n");
    write_file(peer("range.cfg"), read_file(peer("sw.cfg")) + "bridge aging-time 9999999\n!\n");
    restore("range.cfg", "Restore settings: a line was refused",
            "Restore refused at line 6 \"bridge aging-time 9999999\" (code 13); the settings are unchanged.\n");
    EXPECT_EQ(command(*c, "show running-config", kGlobal), "OUTPUT:\n!\nssh enable\n!\n\n");
    EXPECT_EQ(without_waits(command(*c, "copy tftp " + server + " file missing.cfg nvram_config", kGlobal)),
              "Warning :Failed to get the configuration file. The TFTP server answered: File not found.\n");

    // The backup itself: every line runs and it is saved, the login
    // password with it (the text carries none).
    restore("sw.cfg", "Restore settings: every line ran, the settings are saved",
            "Restore done: every line ran and the settings are saved.\n");
    EXPECT_TRUE(aging_is(77)) << c->output();
    c->send_line("reload");
    ASSERT_EQ(c->wait_exit(60000), 3) << c->output();
    c = boot();
    EXPECT_EQ(c->output().find("New Password: "), std::string::npos) << c->output();
    EXPECT_EQ(command(*c, "show running-config", kGlobal), "OUTPUT:\n!\nbridge aging-time 77\n!\nssh enable\n!\n\n");
}

// The refused line of restore_refused.cfg, which first sets the system name
// and location and adds a static address (commands that save at once).
constexpr const char* kRefusedLine = "line 8 \"bridge aging-time 9999999\" (code 13)";
// The interface blocks of restore_changes.cfg as the running configuration
// writes them.
constexpr const char* kPort5 = "\ninterface 5\n speed 10hd\n";
constexpr const char* kPort6 = "\ninterface 6\n speed 10hd\n flow-control enable\n";

TEST_F(CopyTftp, ARefusedRestoreLeavesRunningAndSavedSettingsAsTheyWereAndAGoodOneSavesAll) {
    auto c = boot();
    command(*c, "configuration", kConfig);
    command(*c, "network sysinfo sysname before-name", kConfig);
    command(*c, "exit", kGlobal);
    command(*c, "save", kGlobal);
    const std::string running = command(*c, "show running-config", kGlobal);
    ASSERT_NE(running.find("sysname before-name\n"), std::string::npos) << running;
    const std::string nvram = testsupport::nvram_region(read_file(state_ + "/flash.bin"));
    ASSERT_FALSE(nvram.empty());
    const std::string server = nettest::PEER_ADDR;
    for (const char* f : {"restore_refused.cfg", "restore_changes.cfg"})
        write_file(peer(f), read_file(std::string(CLI_GOLDEN_DIR) + "/" + f));

    // The command says that the restore was refused and which line, before
    // any line ran; the log names it too; NVRAM is byte for byte what it
    // was, in memory too.
    EXPECT_EQ(clitest::without_log(command(*c, "copy tftp " + server + " file restore_refused.cfg nvram_config", kGlobal)),
              "Restore refused at " + std::string(kRefusedLine) + "; the settings are unchanged.\n");
    EXPECT_EQ(count(clitest::memory_log(*c), "Restore settings: a line was refused, " + std::string(kRefusedLine) +
                                                 "; nothing changed"),
              1)
        << clitest::memory_log(*c);
    EXPECT_TRUE(testsupport::nvram_region(read_file(state_ + "/flash.bin")) == nvram);
    EXPECT_EQ(command(*c, "show running-config", kGlobal), running);
    c->send_line("reload");
    ASSERT_EQ(c->wait_exit(60000), 3) << c->output();
    c = boot();
    EXPECT_EQ(command(*c, "show running-config", kGlobal), running);

    // Without the refused line every line runs and all of it is saved, the
    // lines after an "exit" that ends an interface block among them, at any
    // indentation.
    EXPECT_EQ(clitest::without_log(command(*c, "copy tftp " + server + " file restore_changes.cfg nvram_config", kGlobal)),
              "Restore done: every line ran and the settings are saved.\n");
    const std::string restored = command(*c, "show running-config", kGlobal);
    for (const char* line : {"\nnetwork sysinfo sysname restored-name\n", "\nnetwork sysinfo syslocate restored-rack\n",
                             "\nstatic-address add 00-11-22-33-44-55 vid 1 port 3\n", kPort5, kPort6,
                             "\nvlan add number 88\n", "\nsnmp group add g1 version 2 access rw\n",
                             })
        EXPECT_NE(restored.find(line), std::string::npos) << line << restored;
    c->send_line("reload");
    ASSERT_EQ(c->wait_exit(60000), 3) << c->output();
    c = boot();
    EXPECT_EQ(command(*c, "show running-config", kGlobal), restored);
}

// The restore's lines never read the console: a line that would ask for
// input refuses the text, and the console's next line is a command again;
// the lines that only warn are listed under the command.
TEST_F(CopyTftp, ARestoreNeverReadsTheConsoleAndListsTheLinesThatOnlyWarned) {
    auto c = boot();
    const std::string server = nettest::PEER_ADDR;
    // Changes not saved stay through a refused restore, as they ran.
    command(*c, "configuration", kConfig);
    for (const char* line : {"vlan add number 51", "snmp group add g1 version 2 access rw"})
        EXPECT_EQ(command(*c, line, kConfig), "") << line;
    command(*c, "exit", kGlobal);
    const std::string running = command(*c, "show running-config", kGlobal);
    ASSERT_NE(running.find("\nvlan add number 51\n"), std::string::npos) << running;
    write_file(peer("prompt.cfg"), "!\nnetwork sysinfo sysname asked\n!\nuser password\n!\n");
    EXPECT_EQ(clitest::without_log(command(*c, "copy tftp " + server + " file prompt.cfg nvram_config", kGlobal)),
              "Restore refused at line 4 \"user password\" (it asks for input); the settings are unchanged.\n");
    EXPECT_EQ(c->output().find("Old Password: "), std::string::npos) << c->output();
    EXPECT_EQ(command(*c, "show running-config", kGlobal), running);

    write_file(peer("warned.cfg"), "!\nnetwork sysinfo sysname warned\n!\nsnmp community add c1 group nosuch mgmt-ip "
                                   "10.0.0.1\n!\nvlan port ports pvid 999 3\n!\n");
    EXPECT_EQ(clitest::without_log(command(*c, "copy tftp " + server + " file warned.cfg nvram_config", kGlobal)),
              "Restore done: every line ran and the settings are saved.\n"
              "2 line(s) ran with a warning; what they asked for may not have taken:\n"
              "line 4 \"snmp community add c1 group nosuch mgmt-ip 10.0.0.1\": Warning : Group name not exist in the "
              "list.\n"
              "line 6 \"vlan port ports pvid 999 3\": Warning : Inexistent VLAN 999 !\n\n");
    EXPECT_EQ(command(*c, "show running-config", kGlobal), "OUTPUT:\n!\nnetwork sysinfo sysname warned\n!\nssh enable\n!\n\n");
}

// A refused restore leaves the chip as it was, with RSTP, 802.1X holding a
// port, IGMP snooping with a router port and a disabled port: a text whose
// words refuse a line (a value out of range) is refused before anything
// runs, and every register stays; one refused while it runs (a line that
// asks for input) has its settings put back, and the chip's 802.1X and
// multicast registers are as they were, never a port open that the running
// configuration shows held.
TEST_F(CopyTftp, ARefusedRestoreLeavesTheChipAsItWas) {
    const std::string dump = state_dir_.path() + "/chip.txt";
    auto c = boot({"--chip-dump", dump});
    const std::string server = nettest::PEER_ADDR;
    configure_port7_disabled(*c, {"spanning-tree forceversion 8021w", "dot1x enable", "dot1x port-control enable port 1",
                                  "set igmp enable", "set igmp router-port ports 3", "vlan add number 50"});
    backup(*c, "own.cfg");
    const std::string running = clitest::show_run(*c);
    const struct Case {
        const char* line;
        const char* said;
    } cases[] = {
        {"bridge aging-time 9999999", "\"bridge aging-time 9999999\" (code 13)"},
        {"user password", "\"user password\" (it asks for input)"},
    };
    for (const Case& k : cases) {
        const auto before = testsupport::parse_chip_dump(testsupport::request_chip_dump(c->pid(), dump));
        ASSERT_FALSE(before.empty());
        write_file(peer("refused.cfg"), read_file(peer("own.cfg")) + k.line + "\n");
        const std::string said =
            clitest::without_log(command(*c, "copy tftp " + server + " file refused.cfg nvram_config", kGlobal));
        EXPECT_EQ(said.rfind("Restore refused at line ", 0), 0u) << said;
        EXPECT_NE(said.find(k.said), std::string::npos) << said;
        EXPECT_EQ(clitest::show_run(*c), running) << k.line;
        const auto after = testsupport::parse_chip_dump(testsupport::request_chip_dump(c->pid(), dump));
        auto same = [&](const char* name, unsigned reg) {
            const auto was = before.find(reg), is = after.find(reg);
            ASSERT_TRUE(was != before.end() && is != after.end()) << name;
            EXPECT_EQ(is->second, was->second) << k.line << ": " << name << std::hex << " 0x" << reg;
        };
        for (const auto& [reg, value] : before)
            if (testsupport::chip_setting_register(reg)) same("register", reg);
    }
}

// A tab is a blank like a space, before an exit line and as an interface
// block's indentation; a text with no command is no configuration. Each
// case starts from the factory settings; a refused one leaves them.
TEST_F(CopyTftp, TabsCountAsBlanksAndATextWithoutACommandIsRefused) {
    auto c = boot();
    const std::string server = nettest::PEER_ADDR;
    const std::string factory = "OUTPUT:\n!\nssh enable\n!\n\n";
    const std::string done = "Restore done: every line ran and the settings are saved.\n";
    struct Case {
        const char* text;
        std::string said;
        std::vector<std::string> shown;  // lines of the running configuration after it
    } cases[] = {
        {"vlan add number 50\n\texit\nvlan add number 51\nnetwork sysinfo sysname after\n",
         "Restore refused at line 2 \"exit\" (it leaves the configuration mode); the settings are unchanged.\n", {}},
        {"interface 5\n speed 10hd\n\texit\nvlan add number 51\nnetwork sysinfo sysname after\n", done,
         {"interface 5\n speed 10hd\n", "vlan add number 51\n", "network sysinfo sysname after\n"}},
        {"interface 5\n\tspeed 10hd\n \t exit\nvlan add number 52\n", done,
         {"interface 5\n speed 10hd\n", "vlan add number 52\n"}},
        {"!\n\n \t\n!\nexit\n", "Restore refused: the file holds no command, nothing changed.\n", {}},
        {"\r\n!\r\n\tend\r\n", "Restore refused: the file holds no command, nothing changed.\n", {}},
    };
    for (const Case& k : cases) {
        c->send_line("clear config");
        ASSERT_TRUE(c->expect("Keep current IP address?Y/N", 30000)) << c->output();
        c->send("N");
        ASSERT_TRUE(c->expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c->output();
        ASSERT_EQ(command(*c, "show running-config", kGlobal), factory);
        write_file(peer("tabs.cfg"), k.text);
        EXPECT_EQ(clitest::without_log(command(*c, "copy tftp " + server + " file tabs.cfg nvram_config", kGlobal)),
                  k.said)
            << k.text;
        const std::string running = command(*c, "show running-config", kGlobal);
        if (k.shown.empty()) {
            EXPECT_EQ(running, factory) << k.text;
        }
        for (const std::string& line : k.shown) EXPECT_NE(running.find("\n" + line), std::string::npos) << line << running;
    }
}

// A syslog server gets each restore's result, and no line shows where in
// memory the restore kept the settings.
TEST_F(CopyTftp, SyslogGetsEachRestoresResult) {
    const std::string server = nettest::PEER_ADDR;
    auto c = boot();
    testsupport::UdpReceiver syslog;
    command(*c, "configuration", kConfig);
    for (const std::string& line :
         {"log log-server name syslog1 add ipaddr 127.0.0.1 port " + std::to_string(syslog.port()) + " facility 1",
          std::string("log logging-target server name syslog1 enable log-level error"),
          std::string("log logging-target server name syslog1 enable log-level warning"),
          std::string("log logging-target server name syslog1 enable log-level info")})
        EXPECT_EQ(command(*c, line, kConfig), "") << line;
    command(*c, "exit", kGlobal);
    // The texts keep the log server, as the board's backup has it.
    EXPECT_EQ(command(*c, "copy nvram_config tftp " + server + " file own.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    const std::string own = read_file(peer("own.cfg"));
    ASSERT_NE(own.find("log log-server name syslog1"), std::string::npos) << own;
    write_file(peer("good.cfg"), own + "bridge aging-time 55\n!\n");
    write_file(peer("bad.cfg"), own + "bridge aging-time 9999999\n!\n");
    const struct {
        const char* file;
        const char* logged;
    } cases[] = {
        {"good.cfg", "PERSISTENCE: Restore settings: every line ran, the settings are saved"},
        {"bad.cfg", "PERSISTENCE: Restore settings: a line was refused, line "},
    };
    for (const auto& k : cases) {
        command(*c, "copy tftp " + server + " file " + k.file + " nvram_config", kGlobal);
        EXPECT_TRUE(syslog.got(k.logged)) << k.file << "\n" << syslog.all();
    }
    EXPECT_EQ(syslog.all().find("memory 0x"), std::string::npos) << syslog.all();
    EXPECT_EQ(syslog.all().find("process completed"), std::string::npos) << syslog.all();
}

// A restore changes the settings whose lines differ from the running
// settings' text, each kind as a whole, and says which in the log: blanks,
// tabs and comments are no difference, a quoted text's inner blanks and the
// interface block a line runs in are.
TEST_F(CopyTftp, ARestoreChangesOnlyTheSettingsWhoseLinesDiffer) {
    const std::string server = nettest::PEER_ADDR;
    auto c = boot();
    configure_port7_disabled(*c, {"network sysinfo sysname \"lab  switch\"", "bridge aging-time 77"});
    const std::string own = backup(*c, "own.cfg");
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string t = own;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from << "\n" << own;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    // The last "changes" line of the log.
    auto changed = [&] {
        const std::string log = clitest::memory_log(*c);
        const std::string key = "Restore settings: the text ";
        const size_t at = log.find(key);
        return at == std::string::npos ? std::string() : log.substr(at + key.size(), log.find('\n', at) - at - key.size());
    };
    const struct Case {
        const char* what;
        std::string text;
        std::string logged;
        std::string shown;  // in the running configuration after it
        std::string gone;   // not in it
    } cases[] = {
        {"its own backup", own, "changes no setting in use", "admin-mode disable", "lab switch"},
        {"blanks, tabs and comments",
         "! a comment\n" + edited("interface 7\n admin-mode disable", "interface   7\n\t admin-mode\t  disable  "),
         "changes no setting in use", "\ninterface 7\n admin-mode disable\n", "lab switch"},
        {"a quoted name's inner blanks", edited("\"lab  switch\"", "\"lab switch\""), "changes 1 item(s): sysname",
         "sysname \"lab switch\"", "lab  switch"},
        {"a line in another interface block", edited("interface 7\n", "interface 8\n"),
         "changes 1 item(s): portconf", "\ninterface 8\n admin-mode disable\n", "\ninterface 7\n admin-mode"},
        {"a line left out", edited("bridge aging-time 77\n", ""), "changes 1 item(s): aging", "lab  switch",
         "bridge aging-time"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write_file(peer("case.cfg"), k.text);
        EXPECT_EQ(clitest::without_log(command(*c, "copy tftp " + server + " file case.cfg nvram_config", kGlobal)),
                  "Restore done: every line ran and the settings are saved.\n");
        EXPECT_EQ(changed(), k.logged);
        const std::string run = clitest::show_run(*c);
        EXPECT_NE(run.find(k.shown), std::string::npos) << run;
        EXPECT_EQ(run.find(k.gone), std::string::npos) << run;
        // Back to the board's own settings for the next case.
        command(*c, "copy tftp " + server + " file own.cfg nvram_config", kGlobal);
    }
    EXPECT_NE(clitest::show_run(*c).find("bridge aging-time 77"), std::string::npos);
}

// A kept restore whose save failed does not move the management address,
// neither now nor when a later restore is saved.
TEST_F(CopyTftp, AMoveThatWasNotSavedNeverRunsLater) {
    const std::string server = nettest::PEER_ADDR;
    auto c = boot();
    c->send_line("reload");
    ASSERT_EQ(c->wait_exit(60000), 3) << c->output();
    // The next save of the settings fails: the first restore's.
    setenv("SWFW_SAVE_FAIL", "1", 1);
    c = boot();
    unsetenv("SWFW_SAVE_FAIL");
    const std::string running = clitest::show_run(*c);
    ASSERT_EQ(running.find("network parms"), std::string::npos) << running;
    write_file(peer("moves.cfg"), "!\nnetwork parms 10.9.9.9 255.255.255.0 0.0.0.0\n!\n");
    // (The flash driver's own line comes first.)
    const std::string said = command(*c, "copy tftp " + server + " file moves.cfg nvram_config", kGlobal);
    EXPECT_NE(said.find("Every line ran, but the settings could not be saved: they are in use until the next "
                        "restart, but for the management interface, which stays as it was.\n"),
              std::string::npos)
        << said;
    write_file(peer("other.cfg"), "!\nbridge aging-time 55\n!\n");
    EXPECT_EQ(clitest::without_log(command(*c, "copy tftp " + server + " file other.cfg nvram_config", kGlobal)),
              "Restore done: every line ran and the settings are saved.\n");
    const std::string after = clitest::show_run(*c);
    EXPECT_EQ(after.find("10.9.9.9"), std::string::npos) << after;
    EXPECT_NE(after.find("\nbridge aging-time 55\n"), std::string::npos) << after;
    c->send_line("reload");
    ASSERT_EQ(c->wait_exit(60000), 3) << c->output();
    c = boot();
    const std::string rebooted = clitest::show_run(*c);
    EXPECT_EQ(rebooted.find("10.9.9.9"), std::string::npos) << rebooted;
}

TEST_F(CopyTftp, WithoutTheWebServerTheRestoreRunsOnItsOwn) {
    Child seed({CLI_SEED_PATH, state_, "web=0"});
    ASSERT_EQ(seed.wait_exit(120000), 0) << seed.output();
    auto c = boot();
    write_file(peer("own.cfg"), "!\nbridge aging-time 55\n!\n");
    EXPECT_EQ(command(*c, "copy tftp " + std::string(nettest::PEER_ADDR) + " file own.cfg nvram_config", kGlobal),
              "Restore done: every line ran and the settings are saved.\n");
    EXPECT_TRUE(testsupport::eventually(
        [&] { return command(*c, "show switch age-time", kGlobal) == "switch aging-time is 55 seconds\n"; }, 60000))
        << c->output();
}

TEST_F(CopyTftp, FirmwareRefusalsLeaveTheFlashThenAGoodImageBoots) {
    const std::string server = nettest::PEER_ADDR;
    // The image: this very switchfw, stripped and packed.
    const std::string stripped = state_dir_.path() + "/switchfw.stripped";
    ASSERT_EQ(std::system(("strip -o " + stripped + " " + testsupport::switchfw_path()).c_str()), 0);
    const std::string good = firmware_image(read_file(stripped));
    std::printf("test image: %zu bytes\n", good.size());
    ASSERT_LT(good.size(), size_t(kNvram - kImageOffset));
    write_file(peer("fw.img"), good);
    std::string bad_magic = good;
    bad_magic[3] = 0x08;
    write_file(peer("magic.img"), bad_magic);
    write_file(peer("tag.img"), firmware_image("tiny", "Dorvix-k7x"));
    std::string damaged = good;
    damaged[damaged.size() - 6] ^= 0x55;  // the trailer's CRC-32
    write_file(peer("trailer.img"), damaged);
    std::string big = firmware_image("x");
    big.resize(kNvram - kImageOffset + 1, 'x');
    write_file(peer("big.img"), big);

    auto c = boot();
    EXPECT_EQ(command(*c, "copy system_image tftp " + server + " file none.bak", kGlobal),
              "Warning :read flash error!\n");
    EXPECT_FALSE(std::filesystem::exists(peer("none.bak")));
    const std::string blank = flash_images();
    struct Refusal {
        const char* file;
        std::string size;
        const char* message;
    };
    const Refusal refusals[] = {
        {"magic.img", std::to_string(bad_magic.size()), "Warning :check file header error\n"},
        {"trailer.img", std::to_string(damaged.size()), "Warning :Invalid firmware provided for upgrade\n"},
        {"big.img", std::to_string(big.size()), "Warning :Invalid firmware provided for upgrade\n"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(command(*c, "copy tftp " + server + " file " + r.file + " system_image", kGlobal, 120000),
                  progress(std::stoul(r.size)) + "Reading " + server + ":" + r.file + ": Done. " + r.size + " bytes read\nProgramming..." + r.message);
        EXPECT_TRUE(flash_images() == blank) << r.file;
    }
    // The vendor tag ends the session with the engine's code 1.
    c->send_line("copy tftp " + server + " file tag.img system_image");
    ASSERT_TRUE(c->expect("Check file header - vendor error\n% Error: code 1\n", 60000)) << c->output();
    ASSERT_TRUE(c->expect("COMMAND> ", 30000)) << c->output();
    EXPECT_TRUE(flash_images() == blank);
    c->send_line("enable");
    ASSERT_TRUE(c->expect("Username: ")) << c->output();
    c->send_line("admin");
    ASSERT_TRUE(c->expect("Password: ")) << c->output();
    c->send_line(testsupport::TEST_PASSWORD);
    ASSERT_TRUE(c->expect(kGlobal)) << c->output();

    // The good image: every sector after the header's, then the header's.
    std::string expected = progress(good.size()) + "Reading " + server + ":fw.img: Done. " + std::to_string(good.size()) +
                           " bytes read\nProgramming...";
    const uint32_t sectors = uint32_t((good.size() + kSector - 1) / kSector);
    auto line = [&](uint32_t i) {
        uint32_t len = std::min<uint32_t>(kSector, uint32_t(good.size()) - i * kSector);
        return "* Firmware write: sector=" + std::to_string(kImageOffset / kSector + i) +
               " (image offset " + std::to_string(i * kSector) + ") with len=" + std::to_string(len) + "\n";
    };
    for (uint32_t i = 1; i < sectors; ++i) expected += line(i);
    expected += line(0) + "Done. " + std::to_string(good.size()) + " bytes written\n";
    EXPECT_EQ(command(*c, "copy tftp " + server + " file fw.img system_image", kGlobal, 300000), expected);
    EXPECT_EQ(command(*c, "copy system_image tftp " + server + " file fw.bak", kGlobal, 300000),
              "please wait..." + std::string(good.size() / (128 * 1024), '.') + "\nFirmware Backup process completed\n");
    EXPECT_TRUE(read_file(peer("fw.bak")) == good);

    c->send_line("reload");
    ASSERT_TRUE(c->expect("Resetting...", 30000)) << c->output();
    ASSERT_EQ(c->wait_exit(60000), 3);
    c = std::make_unique<Child>(board_args(state_), true);
    ASSERT_TRUE(c->expect("Boot loader: starting the firmware image at flash offset 0x80000", 120000)) << c->output();
    ASSERT_TRUE(testsupport::console_enable(*c)) << c->output();
    EXPECT_EQ(command(*c, "show switch age-time", kGlobal), "switch aging-time is 300 seconds\n");
    c->kill_now();

    // A restart of the image already running (as after flashing the same
    // image again) says which firmware starts too: the board restarts in
    // its own process here.
    std::vector<std::string> args = board_args(state_);
    args.erase(std::find(args.begin(), args.end(), "--exit-on-reset"));
    c = std::make_unique<Child>(args, true);
    const std::string starting = "Boot loader: starting the firmware image at flash offset 0x80000";
    ASSERT_TRUE(c->expect(starting, 120000)) << c->output();
    ASSERT_TRUE(testsupport::console_enable(*c)) << c->output();
    const size_t before = c->output().size();
    c->send_line("reload");
    ASSERT_TRUE(c->expect("Resetting...", 30000)) << c->output();
    ASSERT_TRUE(c->expect("Username: ", 120000)) << c->output();
    const std::string restart = c->output().substr(before);
    EXPECT_EQ(restart.find(starting), restart.rfind(starting)) << restart;
    EXPECT_NE(restart.find(starting), std::string::npos) << restart;
    c->kill_now();
}

// A TFTP server that answers the first block of a backup with 3,000 stale
// acknowledgements (tftp_stale_acks.py on the peer): the board sends the
// block again only when a wait runs out (a dot each on the console), never
// for a stale one, and says so on its console once.
class CopyTftpStaleAcks : public nettest::PeerNet {};

TEST_F(CopyTftpStaleAcks, StaleAcknowledgementsBringNoCopiesAndOneConsoleLine) {
    testsupport::TempDir state_dir;
    auto server = start_peer("/usr/bin/python3 " + nettest::script_dir() + "/tftp_stale_acks.py --listen " +
                                 nettest::PEER_ADDR,
                             "ready");
    auto c = std::make_unique<Child>(board_args(state_dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(*c)) << c->output();
    const std::string out =
        command(*c, "copy nvram_config tftp " + std::string(nettest::PEER_ADDR) + " file sw.cfg", kGlobal);
    ASSERT_NE(out.find("Current Setting Backup process completed"), std::string::npos) << out;
    ASSERT_TRUE(server->expect("bytes ", 60000)) << server->output();
    const std::string said = server->output();
    EXPECT_NE(said.find("synced 30"), std::string::npos) << "the board read every batch\n" << said;
    // Each wait that ran out is a dot after "Please wait..." and one copy.
    const size_t wait_at = out.find("Please wait...");
    ASSERT_NE(wait_at, std::string::npos) << out;
    const size_t done_at = out.find("Current Setting Backup");
    const std::string between = out.substr(wait_at + 14, done_at - (wait_at + 14));
    const size_t dots = size_t(std::count(between.begin(), between.end(), '.'));
    EXPECT_NE(said.find("copies " + std::to_string(dots) + "\n"), std::string::npos)
        << dots << " waits ran out\n" << said;
    size_t lines = 0;
    for (size_t at = out.find("got ACK for"); at != std::string::npos; at = out.find("got ACK for", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << out.substr(0, 400);
}

}  // namespace

// The console of a booted switchfw on a terminal: the first login and the
// login rules, the entry console's splitting, help, show, mii and ping, the
// modes of the command line and its idle time-out. Console output is
// compared with golden files (SWFW_UPDATE_GOLDEN=1 writes them).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"
#include "tests/support/test_board.h"

namespace {

using testsupport::Child;

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::read_file;

// A TCP port on the loopback that nothing listens on (a server that never
// answers a connection).
int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

void seed(const std::string& state, const std::vector<std::string>& settings) {
    std::vector<std::string> a = {CLI_SEED_PATH, state};
    a.insert(a.end(), settings.begin(), settings.end());
    Child s(a);
    ASSERT_EQ(s.wait_exit(120000), 0) << s.output();
}

TEST(ConsoleLogin, ANewBoardSetsItsFirstPasswordAndKeepsIt) {
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    {
        Child c(board_args(state), true);
        ASSERT_TRUE(c.expect("Network interface status: ", 120000)) << c.output();
        ASSERT_TRUE(c.expect("Username: ", 30000)) << c.output();
        c.send_line("admin");
        ASSERT_TRUE(c.expect("Password: ")) << c.output();
        c.send_line("");
        ASSERT_TRUE(c.expect("New Password: ")) << c.output();
        c.send_line("secret1");
        ASSERT_TRUE(c.expect("*******\r\nConfirm New Password: ")) << c.output();
        c.send_line("secret2");
        ASSERT_TRUE(c.expect("New password unmatched!\nNew Password: ")) << c.output();
        c.send_line("abcdefghijklmnop");  // 16 characters
        ASSERT_TRUE(c.expect("Password cannot exceed 15 characters!\nNew Password: ")) << c.output();
        c.send_line("secret1");
        ASSERT_TRUE(c.expect("Confirm New Password: ")) << c.output();
        c.send_line("secret1");
        ASSERT_TRUE(c.expect("COMMAND> ")) << c.output();
        c.send_line("bcm");
        ASSERT_TRUE(c.expect("BCM.0> ")) << c.output();
        c.send_line("exit");
        EXPECT_EQ(c.wait_exit(), 3);
    }
    Child c(board_args(state), true);
    ASSERT_TRUE(c.expect("Username: ", 120000)) << c.output();
    c.send_line("admin");
    ASSERT_TRUE(c.expect("Password: ")) << c.output();
    c.send_line("");
    ASSERT_TRUE(c.expect("Incorrect password!\nPassword: ")) << c.output();
    c.send_line("secret1");
    EXPECT_TRUE(c.expect("COMMAND> ")) << c.output();
}

TEST(ConsoleLogin, WrongNamesAndPasswordsAndTheHistory) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_login(c)) << c.output();
    // "logout" on the serial line asks for the login again.
    c.send_line("logout");
    ASSERT_TRUE(c.expect("Username: ")) << c.output();
    c.send_line("root");
    ASSERT_TRUE(c.expect("Incorrect username!\nUsername: ")) << c.output();
    c.send_line("ADMIN");  // names are compared exactly
    ASSERT_TRUE(c.expect("Incorrect username!\nUsername: ")) << c.output();
    c.send_line("admin");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.expect("Password: ")) << c.output();
        c.send_line("wrong" + std::to_string(i));
        ASSERT_TRUE(c.expect("Incorrect password!\n")) << c.output();
    }
    ASSERT_TRUE(c.expect("Username: ")) << c.output();
    // Ctrl-D is ignored on the serial line.
    c.send("\x04");
    c.send_line("admin");
    ASSERT_TRUE(c.expect("Password: ")) << c.output();
    c.send_line(testsupport::TEST_PASSWORD);
    ASSERT_TRUE(c.expect("COMMAND> ")) << c.output();
    // Every line of the history, round and back to the newest: names and
    // commands come back, no password does.
    const size_t from = c.output().size();
    for (int i = 0; i < 7; ++i) c.send("\x1b[A");
    c.send_line("");
    ASSERT_TRUE(c.expect("COMMAND> ")) << c.output();
    const std::string shown = c.output().substr(from);
    EXPECT_NE(shown.find("root"), std::string::npos) << shown;
    EXPECT_NE(shown.find("logout"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(testsupport::TEST_PASSWORD), std::string::npos) << shown;
    EXPECT_EQ(shown.find("wrong"), std::string::npos) << shown;
}

TEST(ConsoleLogin, TacacsFirstFallsBackToTheLocalAccountWhenNoServerAnswers) {
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    ASSERT_NO_FATAL_FAILURE(seed(state, {"tacacs=2,127.0.0.1," + std::to_string(closed_port())}));
    Child c(board_args(state), true);
    // The first login sets the local password through the same fallback.
    ASSERT_TRUE(testsupport::console_login(c)) << c.output();
    c.send_line("logout");
    ASSERT_TRUE(c.expect("Username: ")) << c.output();
    c.send_line("admin");
    ASSERT_TRUE(c.expect("Password: ")) << c.output();
    c.send_line("nothis");
    ASSERT_TRUE(c.expect("Incorrect username or password!\nUsername: ")) << c.output();
    c.send_line("admin");
    ASSERT_TRUE(c.expect("Password: ")) << c.output();
    c.send_line(testsupport::TEST_PASSWORD);
    EXPECT_TRUE(c.expect("COMMAND> ")) << c.output();
}

TEST(EntryConsole, HelpSplittingAndQuotes) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_login(c)) << c.output();
    const std::string help = command(c, "help");
    expect_golden("help.txt", help);
    EXPECT_EQ(command(c, "HE"), help);
    EXPECT_EQ(command(c, "he"), help);
    EXPECT_EQ(command(c, "?"), help);
    EXPECT_EQ(command(c, "help;;help"),
              help + "Ambiguous command '', choices are: bcm help ? logout mii ping show enable\n"
                     "**Error: Illegal command:\"\"\n" + help);
    EXPECT_EQ(command(c, "help 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"),
              "Too many arguments - stopped at: '16'\n" + help);
    EXPECT_EQ(command(c, "help \"open"), "Unbalanced string!\n" + help);
    EXPECT_EQ(command(c, "helpx"), "**Error: Illegal command:\"helpx\"\n");
    // A line over the 255 characters of the buffer is refused whole: no
    // part of it runs.
    EXPECT_EQ(command(c, "help" + std::string(251, ' ') + ";bcm"),
              "% Error: Line too long (at most 255 characters)\n");
    EXPECT_EQ(command(c, "ping"), "usage: ping <host>\n");
    EXPECT_EQ(command(c, "ping 127.000.0.1"), "Invalid IP address!\n");
    EXPECT_EQ(command(c, "ping \"127.0.0.1 x"), "Unbalanced string!\nInvalid IP address!\n");
    // A quoted address reaches ping without its quotes.
    const std::string ping = command(c, "ping \"127.0.0.1\"");
    EXPECT_NE(ping.find("PING server 127.0.0.1"), std::string::npos) << ping;
    int replies = 0;
    for (size_t at = 0; (at = ping.find("bytes from 127.0.0.1", at)) != std::string::npos; ++at) ++replies;
    EXPECT_EQ(replies, 4) << ping;
    // "bcm" leaves at once: the rest of the line is not run.
    c.send_line("bcm;help");
    ASSERT_TRUE(c.expect("BCM.0> ")) << c.output();
    EXPECT_EQ(c.output().substr(c.output().rfind("bcm;help")).find("Displays Help"), std::string::npos);
}

TEST(CommandLine, ModesPromptsAndErrors) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    const size_t from = c.output().size();
    auto step = [&](const std::string& line, const std::string& prompt) {
        c.send(line);
        ASSERT_TRUE(c.expect(prompt)) << line << "\n" << c.output().substr(from);
    };
    step("help\r", "Switch# ");
    step("con\t", "configuration ");
    step("\r", "Switch(Config)# ");
    step("interface 7\r", "Switch(Interface 7)# ");
    step("interface g1\r", "Switch(Interface g1)# ");
    step("interface 99\r", "Switch(Interface g1)# ");
    step("logout\r", "Switch(Interface g1)# ");
    step("?", "Switch(Interface g1)# ");
    step("exit\r", "Switch(Config)# ");
    step("interface 123\r", "Switch(Config)# ");
    step("interface 99\r", "Switch(Config)# ");
    step("interface\r", "Switch(Config)# ");
    step("exi\r", "Switch(Config)# ");
    step("   ! a comment\r", "Switch(Config)# ");
    step("ex\r", "Switch# ");
    step("exit\r", "COMMAND> ");
    expect_golden("modes.txt", c.output().substr(from));
}

TEST(CommandLine, HelpAndCompletionAfterAnArgumentKeepTheSessionAndTheLine) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    const size_t from = c.raw_output().size();
    c.send_line("configuration");
    ASSERT_TRUE(c.expect("Switch(Config)# ")) << c.output();
    // A keyword follows the argument: '?' lists it, TAB completes what is
    // begun of it, and the line stays for more typing.
    struct Case {
        std::string typed, listed, completed;
    } cases[] = {
        {"static-address add 00-11-22-33-44-55 ", "  vid ", "static-address add 00-11-22-33-44-55 "},
        {"spanning-tree port cost 100 ", "  ports ", "spanning-tree port cost 100 "},
        {"spanning-tree port cost 100 po", "ports  \n", "spanning-tree port cost 100 ports "},
    };
    for (const Case& k : cases) {
        c.send(k.typed + "?");
        ASSERT_TRUE(c.expect(k.listed)) << k.typed << c.output();
        ASSERT_TRUE(c.expect("Switch(Config)# " + k.typed)) << k.typed << c.output();
        c.send("\t");
        ASSERT_TRUE(c.expect("Switch(Config)# " + k.completed)) << k.typed << c.output();
        c.send("\r");
        ASSERT_TRUE(c.expect("% Error: ")) << k.typed << c.output();  // not whole yet
        ASSERT_TRUE(c.expect("Switch(Config)# ")) << k.typed << c.output();
    }
    EXPECT_EQ(c.output().find("code 26"), std::string::npos) << c.output();
    // Every line of it ends as a terminal needs: CR LF.
    EXPECT_EQ(testsupport::ConsoleText::bare_line_feeds(c.raw_output().substr(from)), 0u)
        << testing::PrintToString(c.raw_output().substr(from));
}

TEST(CommandLine, ALineOverTheLimitIsRefusedOnceAndTheNextLineRuns) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    // Pasted at once, the next line with it: more than the receive ring.
    c.send(std::string(700, 'y') + "\r" + "exit\r");
    ASSERT_TRUE(c.expect("% Error: Line too long (at most 502 characters)\nSwitch# ")) << c.output();
    ASSERT_TRUE(c.expect("COMMAND> ")) << c.output();
    EXPECT_EQ(c.output().find("Error", c.output().find("Line too long") + 1), std::string::npos) << c.output();
}

TEST(CommandLine, AnIdleSessionEndsAtItsNextLineUnrun) {
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    ASSERT_NO_FATAL_FAILURE(seed(state, {"timeout=60"}));
    // Board time runs 10 times as fast: the pause below is 80 s of board
    // time, and a loaded machine has 6 s of host time to answer the lines
    // before it.
    Child c(board_args(state, {"--time-scale", "10"}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    c.send_line("configuration");
    ASSERT_TRUE(c.expect("Switch(Config)# ")) << c.output();
    c.send_line("exit");
    ASSERT_TRUE(c.expect("Switch# ")) << c.output();
    std::this_thread::sleep_for(std::chrono::seconds(8));
    const size_t from = c.output().size();
    // Typed ahead, as a paste: the line after it must run at no prompt the
    // user did not see. The serial line asks for the login again.
    c.send("configuration\rhelp\r");
    ASSERT_TRUE(c.expect("Session timed out!\nUsername: ")) << c.output().substr(from);
    ASSERT_TRUE(c.expect("Incorrect username!\nUsername: ")) << c.output().substr(from);
    EXPECT_EQ(c.output().find("Switch(Config)# ", from), std::string::npos) << c.output().substr(from);
    EXPECT_EQ(c.output().find("COMMAND> ", from), std::string::npos) << c.output().substr(from);
}

TEST(Show, PortsCountersSystemAndNetwork) {
    if (geteuid() != 0 || std::system("ip -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs root and ip";
    const std::string a = "cv3a" + std::to_string(getpid() % 100000), b = "cv3b" + std::to_string(getpid() % 100000);
    ASSERT_EQ(std::system(("ip link add " + a + " type veth peer name " + b).c_str()), 0);
    for (const std::string& i : {a, b}) {
        std::system(("sysctl -qw net.ipv6.conf." + i + ".disable_ipv6=1").c_str());
        std::system(("ip link set " + i + " up").c_str());
    }
    struct cleanup {
        std::string a;
        ~cleanup() { std::system(("ip link del " + a + " 2>/dev/null").c_str()); }
    } gone{a};
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state", {"--port", "3=" + a}), true);
    ASSERT_TRUE(testsupport::console_login(c)) << c.output();
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) up = command(c, "show port 3").find("Up") != std::string::npos;
    ASSERT_TRUE(up) << c.output();
    expect_golden("show_port_all.txt", command(c, "show port all"));
    expect_golden("show_port_statistics_3.txt", command(c, "show port statistics 3"));
    // The up time and the board's own MAC address differ from boot to boot.
    std::string sys = command(c, "show system");
    sys = std::regex_replace(sys, std::regex("\\d+ days, \\d+ hours, \\d+ minutes, \\d+ seconds"),
                             "D days, H hours, M minutes, S seconds");
    expect_golden("show_system.txt", sys);
    std::string net = command(c, "show network");
    net = std::regex_replace(net, std::regex("MAC Address: [0-9A-Fa-f:-]{17}"), "MAC Address: XX-XX-XX-XX-XX-XX");
    expect_golden("show_network.txt", net);

    // Port names: the text check, then the reader's fallback to port 1.
    const std::string port1 = command(c, "show port 1");
    EXPECT_EQ(command(c, "show port l3"), port1);
    const std::string g2 = command(c, "show port g2");
    EXPECT_NE(g2.find("\nG2\t"), std::string::npos) << g2;
    const std::string usage = command(c, "show");
    EXPECT_EQ(usage.rfind("usage:\tshow port", 0), 0u) << usage;
    EXPECT_EQ(command(c, "show port 25"), usage);
    EXPECT_EQ(command(c, "show portx"), command(c, "show port"));
}

TEST(Mii, StormRateOfTheCpuPort) {
    testsupport::TempDir dir;
    const std::string dump = dir.path() + "/chip.txt";
    Child c(board_args(dir.path() + "/state", {"--chip-dump", dump}), true);
    ASSERT_TRUE(testsupport::console_login(c)) << c.output();
    auto dump_now = [&] {
        return testsupport::parse_chip_dump(testsupport::request_chip_dump(c.pid(), dump));
    };
    const auto before = dump_now();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(command(c, "mii storm set 1000"), "");
    const auto after = dump_now();
    int changed = 0;
    for (const auto& [reg, value] : after) changed += before.count(reg) && before.at(reg) != value;
    EXPECT_GT(changed, 0) << "the rates reach the chip";
    // The chip keeps rates up to 1792 kbit/s in steps of 64: 1000 reads
    // back as 1024.
    EXPECT_EQ(command(c, "mii storm get"), "MII Storm Control Rate = 1024 kbps\n");
    EXPECT_EQ(command(c, "mii get"), "MII Storm Control Rate = 1024 kbps\n");
    const std::string usage = command(c, "mii");
    EXPECT_EQ(usage.rfind("usage: mii storm set", 0), 0u) << usage;
    EXPECT_EQ(command(c, "mii storm"), "Unfinished command! \n" + usage);
    EXPECT_EQ(command(c, "mii storm set"), "Unfinished command! \n" + usage);
    EXPECT_EQ(command(c, "mii storm other"), "");
}

// "clear pass" puts the factory password (empty) in place without saving
// it: the next login asks for a new password; after a restart the saved
// one is back.
TEST(ConsoleLogin, ClearPassIsTheFactoryPasswordUntilARestart) {
    testsupport::TempDir dir;
    const auto args = board_args(dir.path() + "/state");
    {
        Child c(args, true);
        ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
        c.send_line("clear pass");
        ASSERT_TRUE(c.expect("Switch# ")) << c.output();
        c.send_line("exit");
        ASSERT_TRUE(c.expect("COMMAND> ")) << c.output();
        c.send_line("logout");
        ASSERT_TRUE(c.expect("Username: ")) << c.output();
        c.send_line("admin");
        ASSERT_TRUE(c.expect("Password: ")) << c.output();
        c.send_line(testsupport::TEST_PASSWORD);
        ASSERT_TRUE(c.expect("Incorrect password!\n")) << c.output();
        ASSERT_TRUE(c.expect("Password: ")) << c.output();
        c.send_line("");
        ASSERT_TRUE(c.expect("New Password: ")) << c.output();
        c.kill_now();
    }
    Child again(args, true);
    ASSERT_TRUE(testsupport::console_login(again)) << again.output();
    EXPECT_EQ(again.output().find("New Password: "), std::string::npos) << again.output();
}

}  // namespace

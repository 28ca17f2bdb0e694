// The telnet server of a booted switchfw, from outside: a raw socket for the
// option answers and the login rules, Debian's telnet client for a whole
// session, the TACACS+ test server for the authentication modes, and the
// idle limit on a faster firmware clock.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "tests/cli/remote_board.h"

namespace {

using remotetest::Board;
using remotetest::Conn;
using remotetest::Tacacs;

// The server's offer: it echoes, and needs no go-ahead.
const std::string OFFER = "\xff\xfb\x01\xff\xfb\x03";

// Logs a raw connection in: true at "COMMAND> ".
bool raw_login(Conn& t, const std::string& user, const std::string& password) {
    if (!t.expect(OFFER + "\nLogin: ")) return false;
    t.send(user + "\r\n");
    if (!t.expect("Password: ")) return false;
    t.send(password + "\r\n");
    return t.expect("COMMAND> ");
}

TEST(TelnetServer, TheFactoryPasswordLogsWhyOnTheSerialLineOnly) {
    Board b(SEED_PATH, {}, false);
    ASSERT_TRUE(b.ready()) << b.why();
    auto t = b.telnet();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->expect(OFFER + "\nLogin: ")) << t->all();
    t->send("admin\r\n");
    ASSERT_TRUE(t->expect("Password: ")) << t->all();
    t->send("\r\n");
    // No network login can succeed yet: the session says what to do rather
    // than calling the password wrong.
    ASSERT_TRUE(t->expect("No password is set. Set one on the console first.")) << t->all();
    EXPECT_EQ(t->all().find("Login incorrect!"), std::string::npos) << t->all();
    EXPECT_TRUE(t->closed()) << t->all();
    // The session thread's log line goes to the serial console, never into
    // the session's stream.
    EXPECT_TRUE(b.console().expect("Network login of admin refused: the password is not set")) << b.why();
    EXPECT_EQ(t->all().find("refused"), std::string::npos) << t->all();
}

TEST(TelnetServer, OptionAnswersLineRulesLoginAndLogout) {
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    {
        auto t = b.telnet();
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->expect(OFFER + "\nLogin: ")) << t->all();
        EXPECT_EQ(t->raw(), OFFER + "\r\nLogin: ");  // nothing before; a line ends in CR LF
        // A client that refuses every option sees the negotiation end: each
        // refusal gets one refusal, nothing more.
        struct Case {
            std::string sent, answer;
        } cases[] = {
            {"\xff\xfd\x01", "\xff\xfb\x01"}, {"\xff\xfd\x18", "\xff\xfc\x18"}, {"\xff\xfb\x03", "\xff\xfd\x03"},
            {"\xff\xfc\x01", "\xff\xfe\x01"}, {"\xff\xfe\x01", "\xff\xfc\x01"}, {"\xff\xfb\x18", "\xff\xfe\x18"},
        };
        for (const Case& c : cases) {
            t->send(c.sent);
            EXPECT_TRUE(t->expect(c.answer)) << testing::PrintToString(c.sent) << t->rest();
        }
        // 20 characters: 15 are kept and echoed; BS erases; a NUL is dropped.
        t->send(std::string("abcdefghijklmnopqrst\b\b\x00", 23));
        EXPECT_TRUE(t->expect("abcdefghijklmno\b \b\b \b")) << t->rest();
        t->send("\r\n");
        ASSERT_TRUE(t->expect("\nPassword: ")) << t->rest();
        t->send("x\r");
        ASSERT_TRUE(t->expect("*\nLogin incorrect!")) << t->rest();
        EXPECT_TRUE(t->closed());
    }
    {
        // Ctrl-D at "Login: " ends the session without a message.
        auto t = b.telnet();
        ASSERT_TRUE(t->expect("Login: "));
        t->send("\x04");
        EXPECT_TRUE(t->closed());
        EXPECT_EQ(t->all().find("incorrect"), std::string::npos) << t->all();
    }
    {
        auto t = b.telnet();
        ASSERT_TRUE(raw_login(*t, "admin", testsupport::TEST_PASSWORD)) << t->all();
        // The entry console's own line ends come as they are; every other
        // line ends in CR LF.
        t->send("help\r\n");
        ASSERT_TRUE(t->expect("help\t\t  Displays Help information\n\r")) << t->rest();
        ASSERT_TRUE(t->expect("COMMAND> "));
        t->send("enable\r\nadmin\r\n" + std::string(testsupport::TEST_PASSWORD) + "\r\n?");
        ASSERT_TRUE(t->expect("Switch# ")) << t->rest();
        ASSERT_TRUE(t->expect("Switch# ")) << t->rest();
        EXPECT_EQ(testsupport::ConsoleText::bare_line_feeds(t->raw()), 0u) << testing::PrintToString(t->raw());
        t->send("\r\nexit\r\n");
        ASSERT_TRUE(t->expect("COMMAND> "));
        // Two sessions at once: no cap.
        auto second = b.telnet();
        ASSERT_TRUE(raw_login(*second, "admin", testsupport::TEST_PASSWORD)) << second->all();
        second->send("logout\r\n");
        EXPECT_TRUE(second->closed());
        t->send("logout\r\n");
        EXPECT_TRUE(t->closed());
    }
    // CR, CR LF, CR NUL and LF each end exactly one line, at the login and
    // at the console (all sent at once, as a script's client does): one
    // prompt after the login, one after "help", then the logout.
    for (const std::string& end : {std::string("\r"), std::string("\r\n"), std::string("\r\0", 2), std::string("\n")}) {
        auto t = b.telnet();
        ASSERT_TRUE(t->expect("Login: ")) << t->all();
        t->send("admin" + end + testsupport::TEST_PASSWORD + end + "help" + end + "logout" + end);
        EXPECT_TRUE(t->closed()) << testing::PrintToString(end) << t->all();
        EXPECT_NE(t->all().find("Displays Help information"), std::string::npos) << t->all();
        size_t prompts = 0;
        for (size_t at = 0; (at = t->all().find("COMMAND> ", at)) != std::string::npos; ++at) ++prompts;
        EXPECT_EQ(prompts, 2u) << testing::PrintToString(end) << t->all();
    }
    // A wrong name is refused the same way.
    auto t = b.telnet();
    ASSERT_TRUE(t->expect("Login: "));
    t->send("root\r\n" + std::string(testsupport::TEST_PASSWORD) + "\r\n");
    ASSERT_TRUE(t->expect("Login incorrect!")) << t->all();
    EXPECT_TRUE(t->closed());
}

TEST(TelnetServer, DebiansTelnetClientRunsASession) {
    if (std::system("command -v telnet >/dev/null 2>&1") != 0) GTEST_SKIP() << "telnet is not installed";
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(b.telnet());  // listening
    testsupport::Child c({"/usr/bin/telnet", "127.0.0.1", std::to_string(b.port(23))}, true);
    ASSERT_TRUE(c.expect("Login: ")) << c.output();
    c.send_line("admin");
    ASSERT_TRUE(c.expect("Password: ")) << c.output();
    c.send_line(testsupport::TEST_PASSWORD);
    ASSERT_TRUE(c.expect("COMMAND> ")) << c.output();
    EXPECT_EQ(c.output().find(testsupport::TEST_PASSWORD), std::string::npos) << c.output();
    c.send_line("enable");
    ASSERT_TRUE(c.expect("Username: ")) << c.output();
    c.send_line("admin");
    ASSERT_TRUE(c.expect("Password: ")) << c.output();
    c.send_line(testsupport::TEST_PASSWORD);
    ASSERT_TRUE(c.expect("Switch# ")) << c.output();
    // The client sends each key as it is typed: TAB and '?' answer before
    // any Enter.
    c.send("show swi\t");
    ASSERT_TRUE(c.expect("Switch# show switch ")) << c.output();
    c.send("?");
    ASSERT_TRUE(c.expect("  age-time")) << c.output();
    ASSERT_TRUE(c.expect("Switch# show switch ")) << c.output();
    c.send("\r");
    ASSERT_TRUE(c.expect("% Error: Invalid command input\nSwitch# ")) << c.output();
    c.send_line("exit");
    ASSERT_TRUE(c.expect("COMMAND> ")) << c.output();
    c.send_line("logout");
    EXPECT_TRUE(c.expect("Connection closed by foreign host")) << c.output();
    c.wait_exit();
}

TEST(TelnetServer, AnIdleSessionIsClosedAfterTheTimeoutSetting) {
    // Board time runs ten times as fast: 5 s of it pass in half a second.
    Board b(SEED_PATH, {"timeout=5"}, true, {"--time-scale", "10"});
    ASSERT_TRUE(b.ready()) << b.why();
    auto t = b.telnet();
    ASSERT_TRUE(raw_login(*t, "admin", testsupport::TEST_PASSWORD)) << t->all();
    EXPECT_TRUE(t->closed(60000));
    // Silence at "Login: " ends the same way, without a message.
    auto u = b.telnet();
    ASSERT_TRUE(u->expect("Login: "));
    EXPECT_TRUE(u->closed(60000));
    EXPECT_EQ(u->all().find("incorrect"), std::string::npos);
}

TEST(TelnetServer, ATimeoutOfZeroKeepsAnIdleSession) {
    Board b(SEED_PATH, {"timeout=0"}, true, {"--time-scale", "10"});
    ASSERT_TRUE(b.ready()) << b.why();
    auto t = b.telnet();
    ASSERT_TRUE(raw_login(*t, "admin", testsupport::TEST_PASSWORD)) << t->all();
    // 400 s of board time (more than the 300 s a negative setting gives).
    EXPECT_FALSE(t->closed(40000));
    t->send("logout\r\n");
    EXPECT_TRUE(t->closed());
}


TEST(TelnetServer, TacacsOnlyAdmitsItsUserAndARefusalPrintsNothing) {
    testsupport::TempDir dir;
    Tacacs tac(TACACS_SERVER_PATH, dir.path(), "netop:tacpw");
    ASSERT_GT(tac.port(), 0);
    // The console's first login sets the local password through TACACS+
    // mode 1 too, so the board is left at its login prompt.
    Board b(SEED_PATH, {"tacacs=1,127.0.0.1," + std::to_string(tac.port())}, false);
    ASSERT_TRUE(b.ready()) << b.why();
    auto t = b.telnet();
    ASSERT_TRUE(raw_login(*t, "netop", "tacpw")) << t->all();
    t->send("logout\r\n");
    EXPECT_TRUE(t->closed());
    auto u = b.telnet();
    ASSERT_TRUE(u->expect("Login: "));
    u->send("netop\r\nwrong\r\n");
    ASSERT_TRUE(u->expect("Password: *****\n")) << u->all();
    EXPECT_TRUE(u->closed());
    EXPECT_EQ(u->rest(), "") << u->all();
}

// A server that sends its reply a byte at a time (4 s of board time apart,
// 72 s for the first reply) gains no time by it: the login's 25 s grace
// time runs while the server is asked, and the session ends at it, refused,
// though the reply would have let the user in.
TEST(TelnetServer, ATricklingTacacsServerEndsTheLoginAtItsGraceTime) {
    testsupport::TempDir dir;
    Tacacs tac(TACACS_SERVER_PATH, dir.path(), "netop:tacpw", "trickle", "0.8");
    ASSERT_GT(tac.port(), 0);
    Board b(SEED_PATH, {"tacacs=1,127.0.0.1," + std::to_string(tac.port())}, false, {"--time-scale", "5"});
    ASSERT_TRUE(b.ready()) << b.why();
    auto t = b.telnet();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->expect("Login: ")) << t->all();
    t->send("netop\r\ntacpw\r\n");
    EXPECT_TRUE(t->closed(60000)) << t->all();
    EXPECT_EQ(t->all().find("COMMAND> "), std::string::npos) << t->all();
    // The board gave up on the reply: it never sent the user name on.
    std::ifstream f(dir.path() + "/tac.txt");
    const std::string rec((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(rec.find("start"), std::string::npos) << rec;
    EXPECT_EQ(rec.find("continue"), std::string::npos) << rec;
}

TEST(TelnetServer, TacacsFirstWithNoServerReachedLogsTheLocalAccountIn) {
    const int port = remotetest::closed_port();
    Board b(SEED_PATH, {"tacacs=2,127.0.0.1," + std::to_string(port)});
    ASSERT_TRUE(b.ready()) << b.why();
    auto t = b.telnet();
    ASSERT_TRUE(raw_login(*t, "admin", testsupport::TEST_PASSWORD)) << t->all();
    t->send("logout\r\n");
    EXPECT_TRUE(t->closed());
    auto u = b.telnet();
    ASSERT_TRUE(u->expect("Login: "));
    u->send("admin\r\nwrong\r\n");
    EXPECT_TRUE(u->expect("Login incorrect!")) << u->all();
}

}  // namespace

// The SSH server of a booted switchfw, from outside with openssh-client
// (sshpass types the password; known hosts stay in the test's folder): the
// password login to the entry console, what the server offers, the one
// logged-in session at a time, the idle limit, TACACS+, the password length,
// and a client that sends its passwords without waiting (paramiko).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "cli/remote_session.h"
#include "tests/cli/remote_board.h"

namespace {

using remotetest::Board;
using remotetest::Conn;
using remotetest::console_enable_from_entry;
using remotetest::ssh_ready;
using remotetest::ssh_end_fault;
using remotetest::Tacacs;

bool have_clients() {
    return std::system("command -v ssh >/dev/null 2>&1 && command -v sshpass >/dev/null 2>&1") == 0;
}

// paramiko, for a client that sends its requests without waiting.
bool have_paramiko() { return std::system("/usr/bin/python3 -c 'import paramiko' >/dev/null 2>&1") == 0; }

// An interactive ssh client on a terminal (or with its input on a pipe),
// logging in with `password`; with a command line when `command` is set.
std::unique_ptr<testsupport::Child> ssh_client(Board& b, const std::string& user, const std::string& password,
                                                std::vector<std::string> extra = {}, bool terminal = true,
                                                const std::string& command = "") {
    extra.insert(extra.begin(), {"-tt", "-o", "NumberOfPasswordPrompts=1"});
    std::vector<std::string> a = {"/usr/bin/sshpass", "-p", password};
    for (std::string& arg : remotetest::ssh_args(b, user, "127.0.0.1", extra, command)) a.push_back(std::move(arg));
    return std::make_unique<testsupport::Child>(a, terminal);
}


// Logs "admin" in over SSH, trying again while the server still lets go of
// the last connection (it serves one at a time, and turns away a client
// that comes in that moment; on a loaded machine the moment is long).
bool ssh_login_within(Board& b, std::unique_ptr<testsupport::Child>* s) {
    return testsupport::within(
        [&] {
            *s = ssh_client(b, "admin", testsupport::TEST_PASSWORD);
            return (*s)->expect("COMMAND> ", 60000);
        },
        120000);
}

TEST(SshServer, PasswordLoginOfferingPasswordOnlyAndAnEd25519Key) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(ssh_ready(b));
    auto s = ssh_client(b, "admin", testsupport::TEST_PASSWORD, {"-v"});
    ASSERT_TRUE(s->expect("COMMAND> ", 60000)) << s->output();
    EXPECT_NE(s->output().find("Server host key: ssh-ed25519"), std::string::npos) << s->output();
    EXPECT_NE(s->output().find("Authentications that can continue: password\n"), std::string::npos) << s->output();
    s->send("help\r");
    ASSERT_TRUE(s->expect("Enter XCLI interface")) << s->output();
    s->send("logout\r");
    EXPECT_TRUE(s->expect("Connection to 127.0.0.1 closed")) << s->output();
    EXPECT_EQ(ssh_end_fault(*s, 0), "");
    // The connection's log lines, in the RAM log.
    b.console().send_line("bcm");
    ASSERT_TRUE(b.console().expect("BCM.0> ")) << b.why();
    b.console().send_line("log");
    EXPECT_TRUE(b.console().expect("SSHD: Connection from 127.0.0.1 port")) << b.why();
    EXPECT_TRUE(b.console().expect("SSHD: Closing connection to 127.0.0.1")) << b.why();
}

TEST(SshServer, WrongPasswordsNamesAndOldKeyExchangesAreRefused) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(ssh_ready(b));
    // One connection takes a few wrong passwords, then ends: the client
    // would try 20.
    {
        testsupport::TempDir dir;
        remotetest::Askpass wrong(dir.path(), "wrong");
        testsupport::Child s(wrong.wrap(remotetest::ssh_args(
            b, "admin", "127.0.0.1",
            {"-T", "-o", "NumberOfPasswordPrompts=20", "-o", "PreferredAuthentications=password"})));
        EXPECT_NE(s.wait_exit(), 0);
        // Each refusal the client saw; it may ask once more as the
        // connection ends.
        size_t refused = 0;
        for (size_t at = 0; (at = s.output().find("Permission denied", at)) != std::string::npos; ++at) ++refused;
        EXPECT_GE(refused, 1u) << s.output();
        EXPECT_LE(refused, 6u) << s.output();
        EXPECT_LE(wrong.asked(), 7) << s.output();
        ASSERT_TRUE(ssh_ready(b));
    }
    // Each refused at once; a command line (`ssh switch 'show system'`,
    // with a terminal or without) too, rather than ignored: the client says
    // so and exits non-zero, as a script must see.
    struct Case {
        std::string user, password;
        std::vector<std::string> extra;
        std::string says;
        std::string command;
    } cases[] = {
        {"admin", "wrong", {}, "Permission denied", ""},
        {"root", testsupport::TEST_PASSWORD, {}, "Permission denied", ""},
        {"admin", testsupport::TEST_PASSWORD, {"-o", "KexAlgorithms=diffie-hellman-group1-sha1"},
         "no matching key exchange method", ""},
        {"admin", testsupport::TEST_PASSWORD, {"-o", "PreferredAuthentications=keyboard-interactive"},
         "Permission denied", ""},
        {"admin", testsupport::TEST_PASSWORD, {}, "exec request failed", "show system"},
        {"admin", testsupport::TEST_PASSWORD, {"-T"}, "exec request failed", "show system"},
    };
    for (const Case& c : cases) {
        auto s = ssh_client(b, c.user, c.password, c.extra, true, c.command);
        EXPECT_TRUE(s->expect(c.says, 60000)) << c.user << " " << s->output();
        EXPECT_NE(s->wait_exit(), 0);
        EXPECT_EQ(s->output().find("COMMAND> "), std::string::npos) << s->output();
        ASSERT_TRUE(ssh_ready(b));  // the connection is over
    }
    // Positive control on the same board.
    auto s = ssh_client(b, "admin", testsupport::TEST_PASSWORD);
    EXPECT_TRUE(s->expect("COMMAND> ", 60000)) << s->output();
}

TEST(SshServer, OneConnectionAtATime) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(ssh_ready(b));
    auto first = ssh_client(b, "admin", testsupport::TEST_PASSWORD);
    ASSERT_TRUE(first->expect("COMMAND> ", 60000)) << first->output();
    // A second client is closed before any version line.
    {
        Conn second(b.port(22));
        ASSERT_TRUE(second.ok());
        EXPECT_TRUE(second.closed());
        EXPECT_EQ(second.all(), "");
    }
    first->send("logout\r");
    EXPECT_TRUE(first->expect("Connection to 127.0.0.1 closed")) << first->output();
    EXPECT_EQ(ssh_end_fault(*first, 0), "");
    ASSERT_TRUE(ssh_ready(b));
    auto again = ssh_client(b, "admin", testsupport::TEST_PASSWORD);
    EXPECT_TRUE(again->expect("COMMAND> ", 60000)) << again->output();
}

TEST(SshServer, InputThatComesAtOnceRunsBeforeItsEndEndsTheSession) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(ssh_ready(b));
    // The start-up line names the port it listens on.
    b.console().send_line("");
    ASSERT_TRUE(b.console().expect("COMMAND> ")) << b.why();
    const size_t listening =
        b.console().output().find("Server listening on 127.0.0.1 port " + std::to_string(b.port(22)) + "\n");
    EXPECT_NE(listening, std::string::npos) << b.why();
    // Before the console's first prompt, which is the last thing the
    // start-up prints.
    EXPECT_LT(listening, b.console().output().find("Username: ")) << b.why();
    // As `printf '...' | ssh -tt admin@switch`: the lines (ending in LF) and
    // the end of input are all there before the first prompt.
    auto s = ssh_client(b, "admin", testsupport::TEST_PASSWORD, {}, false);
    s->send("enable\nadmin\n" + std::string(testsupport::TEST_PASSWORD) + "\nshow switch age-time\n");
    s->close_input();
    EXPECT_TRUE(s->expect("Switch# show switch age-time\n", 60000)) << s->output();
    EXPECT_TRUE(s->expect("Switch# ", 60000)) << s->output();
    // The end of input ends the session as a logout does.
    EXPECT_EQ(ssh_end_fault(*s, 0), "");
    // Every line ended as a terminal needs.
    EXPECT_EQ(testsupport::ConsoleText::bare_line_feeds(s->raw_output()), 0u)
        << testing::PrintToString(s->raw_output());
}

// A socket of the board's still waiting for its close (CLOSE-WAIT) on
// these ports.
int close_waits(const std::vector<int>& ports) {
    std::string filter;
    for (int p : ports) filter += std::string(filter.empty() ? "" : " or ") + "sport = :" + std::to_string(p);
    FILE* f = popen(("ss -Htn state close-wait '( " + filter + " )' | wc -l").c_str(), "r");
    if (!f) return -1;
    int n = -1;
    if (fscanf(f, "%d", &n) != 1) n = -1;
    pclose(f);
    return n;
}

TEST(SshServer, ConnectionsBeyondTheSessionThreadsAreClosedAndLoginsWorkAfter) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(b.telnet());
    ASSERT_TRUE(ssh_ready(b));
    {
        // Idle telnet clients take every session thread there is; the SSH
        // handshakes that follow stall.
        std::vector<std::unique_ptr<Conn>> held;
        for (int i = 0; i < 100; ++i) held.push_back(std::make_unique<Conn>(b.port(23)));
        // One that gets no session is closed at once, not left unserved.
        EXPECT_TRUE(held.back()->closed(60000));
        for (int i = 0; i < 30; ++i) held.push_back(std::make_unique<Conn>(b.port(22)));
        // The last SSH client has been dealt with (closed: one at a time).
        EXPECT_TRUE(held.back()->closed(60000));
    }
    // All closed: the console, telnet and SSH log in again.
    ASSERT_TRUE(console_enable_from_entry(b)) << b.why();
    // Each try waits on the server's answer; the held sessions may still be
    // ending, so a try can be turned away.
    EXPECT_TRUE(testsupport::within(
        [&] {
            auto t = b.telnet();
            if (!t->expect("Login: ", 5000)) return false;
            t->send("admin\r\n" + std::string(testsupport::TEST_PASSWORD) + "\r\n");
            const bool in = t->expect("COMMAND> ");
            t->send("logout\r\n");
            EXPECT_TRUE(t->closed());
            return in;
        },
        120000));
    ASSERT_TRUE(ssh_ready(b));
    std::unique_ptr<testsupport::Child> s;
    ASSERT_TRUE(ssh_login_within(b, &s)) << s->output();
    s->send("logout\r");
    EXPECT_TRUE(s->expect("Connection to 127.0.0.1 closed")) << s->output();
    EXPECT_EQ(ssh_end_fault(*s, 0), "");
    // No socket is left half closed.
    int left = -1;
    EXPECT_TRUE(testsupport::within([&] { return (left = close_waits({b.port(22), b.port(23)})) == 0; }, 60000))
        << left << " sockets in CLOSE-WAIT";
}

TEST(SshServer, ConnectionsThatNeverLogInShutOutNeitherTheConsoleNorALogin) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    // No idle limit, so only the login grace ends what never logs in; board
    // time runs ten times as fast.
    Board b(SEED_PATH, {"timeout=0"}, true, {"--time-scale", "10"});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(b.telnet());
    ASSERT_TRUE(ssh_ready(b));
    // Ways to stall at the login: silence, half a telnet command, a name
    // without its password, an option request cut short.
    const std::string stalls[] = {"", "\xff", "admin\r\n", "\xff\xfd"};
    std::vector<std::unique_ptr<Conn>> telnets, sshs;
    for (int i = 0; i < 40; ++i) {
        telnets.push_back(std::make_unique<Conn>(b.port(23)));
        ASSERT_TRUE(telnets.back()->ok());
        telnets.back()->send(stalls[i % 4]);
    }
    for (int i = 0; i < 10; ++i) {
        sshs.push_back(std::make_unique<Conn>(b.port(22)));
        ASSERT_TRUE(sshs.back()->ok());
        sshs.back()->send("SSH-2.0-stalled\r\n");
    }
    // Each connection is served (greeted at its login) or closed at once;
    // of their one address only a few stay open at once (its share of the
    // room and of the login threads), older silent ones giving way.
    size_t greeted = 0;
    for (auto& t : telnets) {
        if (t->expect("Login: ")) ++greeted;
        else ASSERT_TRUE(t->closed(0)) << t->all();
    }
    for (auto& s : sshs) {
        if (s->expect("SSH-2.0")) ++greeted;
        else ASSERT_TRUE(s->closed(0)) << s->all();
    }
    EXPECT_GT(greeted, 1u);
    auto still_open = [](std::vector<std::unique_ptr<Conn>>& conns) {
        size_t n = 0;
        for (auto& c : conns) n += c->closed(200) ? 0 : 1;
        return n;
    };
    EXPECT_LE(still_open(telnets), size_t(REMOTE_LINE_PER_PEER + TELNET_PRELOGIN_PER_PEER))
        << "no bound on connections at the login";
    EXPECT_LE(still_open(sshs), size_t(REMOTE_LINE_PER_PEER + SSH_PRELOGIN_PER_PEER));
    // While they are held, the console's commands have what they need.
    ASSERT_TRUE(console_enable_from_entry(b)) << b.why();
    b.console().send_line("show running-config");
    const int shown = b.console().expect_any({"OUTPUT:\n!", "Warning: out of memory!"}, 60000);
    EXPECT_EQ(shown, 0) << b.why();
    ASSERT_TRUE(b.console().expect("Switch# ")) << b.why();
    // An SSH login and a telnet login get in once the login grace of the
    // held connections has passed (they all came from one address, which
    // holds its share of the places).
    std::unique_ptr<testsupport::Child> s;
    ASSERT_TRUE(ssh_login_within(b, &s)) << s->output();
    std::unique_ptr<Conn> t;
    ASSERT_TRUE(testsupport::within(
        [&] {
            t = b.telnet();
            if (!t->expect("Login: ", 5000)) return false;
            t->send("admin\r\n" + std::string(testsupport::TEST_PASSWORD) + "\r\n");
            return t->expect("COMMAND> ");
        },
        120000))
        << t->all();
    // The logged-in sessions have no login deadline; the held connections
    // were ended by theirs.
    for (auto* conns : {&telnets, &sshs})
        for (auto& w : *conns) EXPECT_TRUE(w->closed()) << w->all();
    t->send("help\r\n");
    EXPECT_TRUE(t->expect("Displays Help information")) << t->all();
    s->send("help\r");
    EXPECT_TRUE(s->expect("Enter XCLI interface")) << s->output();
    t->send("logout\r\n");
    EXPECT_TRUE(t->closed());
    s->send("logout\r");
    EXPECT_TRUE(s->expect("Connection to 127.0.0.1 closed")) << s->output();
    s->wait_exit();
    ASSERT_TRUE(ssh_ready(b));
    // A client that sends its passwords without waiting for the answers gets
    // no more of them checked: after 30 wrong ones the right one is refused
    // unchecked and the connection ends. One wrong one before it: in.
    if (have_paramiko()) {
        struct {
            int wrong;
            const char* says;
        } pipelined[] = {{30, "success=0"}, {1, "success=1"}};
        for (const auto& p : pipelined) {
            testsupport::Child c({"/usr/bin/python3", SSH_PIPELINE_PATH, "--port", std::to_string(b.port(22)),
                                  "--wrong", std::to_string(p.wrong), "--password", testsupport::TEST_PASSWORD});
            EXPECT_EQ(c.wait_exit(), 0) << c.output();
            EXPECT_NE(c.output().find(p.says), std::string::npos) << p.wrong << " " << c.output();
            ASSERT_TRUE(ssh_ready(b));
        }
    }
}

// The exit status the server sends when the idle time ends a session.
constexpr int IDLE_EXIT_STATUS = 1;

TEST(SshServer, TheIdleTimeoutEndsTheConnection) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    Board b(SEED_PATH, {"timeout=5"}, true, {"--time-scale", "10"});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(ssh_ready(b));
    auto s = ssh_client(b, "admin", testsupport::TEST_PASSWORD);
    ASSERT_TRUE(s->expect("COMMAND> ", 60000)) << s->output();
    EXPECT_TRUE(s->expect("Connection to 127.0.0.1 closed", 60000)) << s->output();
    EXPECT_EQ(ssh_end_fault(*s, IDLE_EXIT_STATUS), "");
}

// As `printf '...\nlogout\n' | ssh -tt switch` in a script: the logout
// ends the session with exit status 0, before the input ends.
TEST(SshServer, ALogoutInPipedInputEndsWithExitStatus0) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(ssh_ready(b));
    auto s = ssh_client(b, "admin", testsupport::TEST_PASSWORD, {}, false);
    s->send("help\nlogout\n");
    EXPECT_TRUE(s->expect("Enter XCLI interface", 60000)) << s->output();
    EXPECT_EQ(ssh_end_fault(*s, 0), "");
}


TEST(SshServer, TacacsUsersOfAnyNameAndPasswordsOfAtMost23Characters) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    for (const std::string& password : {std::string(23, 'p'), std::string(24, 'p')}) {
        testsupport::TempDir dir;
        Tacacs tac(TACACS_SERVER_PATH, dir.path(), "netop:" + password);
        ASSERT_GT(tac.port(), 0);
        Board b(SEED_PATH, {"tacacs=1,127.0.0.1," + std::to_string(tac.port())}, false);
        ASSERT_TRUE(b.ready()) << b.why();
        ASSERT_TRUE(ssh_ready(b));
        auto s = ssh_client(b, "netop", password);
        if (password.size() <= 23) {
            EXPECT_TRUE(s->expect("COMMAND> ", 60000)) << s->output();
        } else {
            EXPECT_TRUE(s->expect("Permission denied", 60000)) << s->output();
            EXPECT_EQ(s->output().find("COMMAND> "), std::string::npos) << s->output();
        }
    }
}

// A TACACS+ server that sends its reply a byte at a time (4 s of board time
// apart, 72 s for the first reply): the login's 25 s grace time runs while
// it is asked, and the login is refused at its end, though the reply would
// have let the user in.
TEST(SshServer, ATricklingTacacsServerEndsTheLoginAtItsGraceTime) {
    if (!have_clients()) GTEST_SKIP() << "ssh or sshpass is not installed";
    testsupport::TempDir dir;
    Tacacs tac(TACACS_SERVER_PATH, dir.path(), "netop:tacpw", "trickle", "0.8");
    ASSERT_GT(tac.port(), 0);
    Board b(SEED_PATH, {"tacacs=1,127.0.0.1," + std::to_string(tac.port())}, false, {"--time-scale", "5"});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(ssh_ready(b));
    auto s = ssh_client(b, "netop", "tacpw");
    EXPECT_NE(s->wait_exit(120000), 0) << s->output();
    EXPECT_EQ(s->output().find("COMMAND> "), std::string::npos) << s->output();
    // The board gave up on the reply: it never sent the user name on.
    std::ifstream f(dir.path() + "/tac.txt");
    const std::string rec((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(rec.find("start"), std::string::npos) << rec;
    EXPECT_EQ(rec.find("continue"), std::string::npos) << rec;
}

}  // namespace

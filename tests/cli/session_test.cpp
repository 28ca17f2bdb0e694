// Sessions over a socket pair, as a telnet or SSH session's thread runs
// them: the end of the peer, the idle limits, "logout" and "bcm" end them at
// every level; each session keeps its own last-activity time. The firmware
// clock is frozen: only the test moves it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/console_channel.h"
#include "core/board_info.h"
#include "core/sal.h"
#include "core/settings_holders.h"
#include "netservices/login.h"
#include "platform/clock.h"
#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace {

struct session_thread {
    int fd = -1;
    std::atomic<bool> returned{false};
};

void session_main(void* arg) {
    auto* s = static_cast<session_thread*>(arg);
    cons_set_thread_socket(s->fd);
    console_command_loop(1);
    cons_clear_thread_socket();
    s->returned = true;
    // As a session thread ends: its row is reaped by the layer's monitor.
    sal_thread_exit(0);
}

// The peer of one session: its end of the socket pair and what it read.
class Peer {
public:
    explicit Peer(const char* name) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
        fd_ = fds[1];
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        st_.fd = fds[0];
        thread_ = sal_thread_create(name, 65536, 8, session_main, &st_);
    }
    ~Peer() {
        if (fd_ >= 0) close(fd_);
        testsupport::eventually([&] { return st_.returned.load() || closed_by_switch(); }, 10000);
        if (st_.returned) close(st_.fd);
    }
    void send(const std::string& t) { ASSERT_EQ(write(fd_, t.data(), t.size()), ssize_t(t.size())); }
    void line(const std::string& t) { send(t + "\r"); }
    // Waits (host time; the session thread answers at once) for `text`.
    bool expect(const std::string& text) {
        return testsupport::eventually(
            [&] {
                pump();
                const std::string want = testsupport::ConsoleText::plain_of(text);
                size_t at = out_.plain().find(want, mark_);
                if (at == std::string::npos) return false;
                mark_ = at + want.size();
                return true;
            },
            10000);
    }
    bool closed_by_switch() {
        pump();
        return eof_;
    }
    void close_peer() {
        close(fd_);
        fd_ = -1;
    }
    bool returned() const { return st_.returned; }
    const std::string& out() const { return out_.plain(); }
    void login_enable() {
        line("enable");
        ASSERT_TRUE(expect("Username: "));
        line("admin");
        ASSERT_TRUE(expect("Password: "));
        line("secret1");
        ASSERT_TRUE(expect("Switch# ")) << out_.plain();
    }

private:
    void pump() {
        if (fd_ < 0) return;
        char buf[1024];
        for (;;) {
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) {
                out_.add(buf, size_t(n));
                continue;
            }
            if (n == 0) eof_ = true;
            return;
        }
    }
    int fd_ = -1;
    session_thread st_;
    sal_thread_t thread_;
    testsupport::ConsoleText out_;
    size_t mark_ = 0;
    bool eof_ = false;
};

class Sessions : public testing::Test {
protected:
    void SetUp() override {
        plat_clock_set_scale(0);
        saved_ports_ = board_info.uport_count;
        board_info.uport_count = 26;
        ASSERT_EQ(net_util_username_set("admin"), 1);
        ASSERT_EQ(net_util_password_set("secret1"), 1);
        idle_timeout_set(0);
        cons_set_idle_timeout(0);
    }
    void TearDown() override {
        cons_set_idle_timeout(180);
        idle_timeout_set(300);
        testsupport::reap_exited_threads();
        board_info.uport_count = saved_ports_;
    }
    int saved_ports_ = 0;
    // Moves the frozen clock on by whole seconds.
    static void advance_s(int s) { plat_clock_advance(uint64_t(s) * 100); }
};

TEST_F(Sessions, ThePeerClosingEndsEveryLevel) {
    Peer p("sess_close");
    ASSERT_TRUE(p.expect("COMMAND> "));
    p.login_enable();
    p.line("configuration");
    ASSERT_TRUE(p.expect("Switch(Config)# "));
    p.line("interface 7");
    ASSERT_TRUE(p.expect("Switch(Interface 7)# "));
    p.close_peer();
    EXPECT_TRUE(testsupport::eventually([&] { return p.returned(); }, 10000));
}

TEST_F(Sessions, LogoutEndsTheSessionFromTheEngineAndTheEntryConsole) {
    Peer p("sess_logout");
    ASSERT_TRUE(p.expect("COMMAND> "));
    p.login_enable();
    p.line("configuration");
    ASSERT_TRUE(p.expect("Switch(Config)# "));
    // No "logout" in configure mode; "exit" then "logout" ends the engine.
    p.line("logout");
    ASSERT_TRUE(p.expect("% Error: Invalid command input\n"));
    p.line("exit");
    ASSERT_TRUE(p.expect("Switch# "));
    p.line("logout");
    ASSERT_TRUE(p.expect("COMMAND> "));
    EXPECT_FALSE(p.returned());
    p.line("logout");
    EXPECT_TRUE(testsupport::eventually([&] { return p.returned(); }, 10000));
}

TEST_F(Sessions, BcmClosesTheConnectionAndEndsTheThread) {
    Peer p("sess_bcm");
    ASSERT_TRUE(p.expect("COMMAND> "));
    p.line("bcm;help");
    EXPECT_TRUE(testsupport::eventually([&] { return p.closed_by_switch(); }, 10000));
    EXPECT_EQ(p.out().find("Displays Help"), std::string::npos) << "the rest of the line is dropped";
    EXPECT_FALSE(p.returned()) << "the thread ended inside the command";
    testsupport::reap_exited_threads("sess_bcm");
}

TEST_F(Sessions, TheChannelsIdleLimitEndsEveryLevel) {
    cons_set_idle_timeout(60);
    Peer p("sess_idle");
    ASSERT_TRUE(p.expect("COMMAND> "));
    p.login_enable();
    p.line("configuration");
    ASSERT_TRUE(p.expect("Switch(Config)# "));
    // The read waits on the frozen clock: it ends only when time moves.
    EXPECT_FALSE(testsupport::eventually([&] { return p.returned(); }, 100));
    advance_s(61);
    EXPECT_TRUE(testsupport::eventually([&] { return p.returned(); }, 10000));
    // The user is told why the connection closes.
    EXPECT_TRUE(p.expect("Session timed out!\n")) << p.out();
}

TEST_F(Sessions, EachSessionKeepsItsOwnLastActivity) {
    idle_timeout_set(60);
    Peer idle("sess_a"), busy("sess_b");
    ASSERT_TRUE(idle.expect("COMMAND> "));
    ASSERT_TRUE(busy.expect("COMMAND> "));
    idle.login_enable();
    busy.login_enable();
    for (int i = 0; i < 3; ++i) {
        advance_s(30);
        busy.line("help");
        ASSERT_TRUE(busy.expect("Switch# "));
    }
    // 90 s after its last line the idle session's next line ends it unrun,
    // and with it the connection: the lines typed after it run nowhere.
    idle.line("configuration");
    ASSERT_TRUE(idle.expect("configuration\nSession timed out!\n")) << idle.out();
    EXPECT_TRUE(testsupport::eventually([&] { return idle.returned(); }, 10000));
    EXPECT_EQ(idle.out().find("Switch(Config)# "), std::string::npos) << idle.out();
    EXPECT_EQ(idle.out().find("COMMAND> ", idle.out().find("Session timed out!")), std::string::npos) << idle.out();
    // The busy one goes on; with the limit off nothing ends.
    busy.line("configuration");
    ASSERT_TRUE(busy.expect("Switch(Config)# "));
    idle_timeout_set(0);
    advance_s(1000);
    busy.line("exit");
    EXPECT_TRUE(busy.expect("Switch# "));
}

// The serial line of this process: standard input and output go through
// pipes for the test's time.
class SerialLine {
public:
    SerialLine() {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) throw std::runtime_error("pipe");
        std::fflush(stdout);
        saved_in_ = dup(0);
        saved_out_ = dup(1);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(out[1]);
        clearerr(stdin);
        to_ = in[1];
        from_ = out[0];
        fcntl(from_, F_SETFL, O_NONBLOCK);
    }
    ~SerialLine() {
        std::fflush(stdout);
        dup2(saved_in_, 0);
        dup2(saved_out_, 1);
        close(saved_in_);
        close(saved_out_);
        if (to_ >= 0) close(to_);
        close(from_);
        clearerr(stdin);
    }
    void line(const std::string& t) {
        std::string l = t + "\r";
        ASSERT_EQ(write(to_, l.data(), l.size()), ssize_t(l.size()));
    }
    bool expect(const std::string& text) {
        return testsupport::eventually(
            [&] {
                char buf[1024];
                ssize_t n;
                while ((n = read(from_, buf, sizeof buf)) > 0) out_.add(buf, size_t(n));
                const std::string want = testsupport::ConsoleText::plain_of(text);
                size_t at = out_.plain().find(want, mark_);
                if (at == std::string::npos) return false;
                mark_ = at + want.size();
                return true;
            },
            10000);
    }
    void end_input() {
        close(to_);
        to_ = -1;
    }
    const std::string& out() const { return out_.plain(); }

private:
    int saved_in_ = -1, saved_out_ = -1, to_ = -1, from_ = -1;
    testsupport::ConsoleText out_;
    size_t mark_ = 0;
};

TEST_F(Sessions, ABusySocketSessionDoesNotKeepTheIdleSerialOneAlive) {
    idle_timeout_set(60);
    SerialLine serial;
    std::thread console([] { console_command_loop(0); });
    ASSERT_TRUE(serial.expect("Username: "));
    serial.line("admin");
    ASSERT_TRUE(serial.expect("Password: "));
    serial.line("secret1");
    ASSERT_TRUE(serial.expect("COMMAND> "));
    serial.line("enable");
    ASSERT_TRUE(serial.expect("Username: "));
    serial.line("admin");
    ASSERT_TRUE(serial.expect("Password: "));
    serial.line("secret1");
    ASSERT_TRUE(serial.expect("Switch# "));
    {
        Peer busy("sess_busy");
        ASSERT_TRUE(busy.expect("COMMAND> "));
        busy.login_enable();
        for (int i = 0; i < 3; ++i) {
            advance_s(30);
            busy.line("help");
            ASSERT_TRUE(busy.expect("Switch# "));
        }
        busy.line("logout");
        ASSERT_TRUE(busy.expect("COMMAND> "));
        busy.line("logout");
    }
    serial.line("configuration");
    ASSERT_TRUE(serial.expect("Session timed out!\nUsername: ")) << serial.out();
    EXPECT_EQ(serial.out().find("Switch(Config)# "), std::string::npos) << serial.out();
    // The end of the serial input ends the entry console.
    serial.end_input();
    console.join();
}

}  // namespace

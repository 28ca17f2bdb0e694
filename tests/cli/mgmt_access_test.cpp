// Who may log in to a booted switchfw, over telnet, SSH and the web alike:
// the management access list holds for all three (lab mode: one host on a
// front port with two addresses, one listed and one not, real clients bound
// to each), a web session from an address the list stops admitting ends,
// and nothing logs in while the start-up has not yet loaded the saved
// settings (the board held there through its test-only FIFO). In default
// mode, clients bound to loopback addresses in and outside the list: what
// a refused host's connections can still hold, and a login begun before
// the list was on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/remote_board.h"
#include "tests/system/netns_host.h"
#include "tests/support/udp_receiver.h"

namespace {

using remotetest::Board;
using remotetest::Conn;
using testsupport::Child;
using testsupport::TEST_PASSWORD;

bool have_clients() {
    return std::system("command -v telnet >/dev/null 2>&1 && command -v ssh >/dev/null 2>&1 && "
                       "command -v sshpass >/dev/null 2>&1 && command -v curl >/dev/null 2>&1") == 0;
}

// Saves `settings` into a new state folder (tests/cli/cli_seed_state.cpp).
bool seed(const std::string& state, const std::vector<std::string>& settings, std::string* why) {
    std::vector<std::string> a = {SEED_PATH, state};
    a.insert(a.end(), settings.begin(), settings.end());
    Child s(a);
    if (s.wait_exit(120000) == 0) return true;
    *why = s.output();
    return false;
}

// Prints the RAM log on the console, from "COMMAND> " into the shell.
std::string ram_log(Child& sw) {
    sw.send_line("bcm");
    if (!sw.expect("BCM.0> ", 30000)) return "";
    const size_t from = sw.output().size();
    sw.send_line("log");
    sw.expect("BCM.0> ", 30000);
    return sw.output().substr(from);
}

constexpr const char* SWITCH_IP = "192.168.1.254";
constexpr const char* LISTED = "192.168.1.10";
constexpr const char* UNLISTED = "192.168.1.11";

// A booted switchfw in lab mode with one host on port 1 that holds both
// addresses; the clients run in the host, bound to one of them.
class AccessLab : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_clients()) GTEST_SKIP() << "telnet, ssh, sshpass or curl is not installed";
        if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
        std::string why = host_.create("mac", "02:00:00:00:5a:01");
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(host_.host_ip(std::string("addr add ") + LISTED + "/24 dev eth0"), 0);
        ASSERT_EQ(host_.host_ip(std::string("addr add ") + UNLISTED + "/24 dev eth0"), 0);
        board_ns_ = std::make_unique<nstest::BoardNetns>("macsw" + std::to_string(getpid() % 100000));
    }
    void boot(const std::vector<std::string>& settings) {
        const std::string state = dir_.path() + "/state";
        std::string why;
        ASSERT_TRUE(seed(state, settings, &why)) << why;
        sw_ = std::make_unique<Child>(std::vector<std::string>{testsupport::switchfw_path(), "--state", state,
                                                               "--exit-on-reset", "--netns", board_ns_->name(), "--port",
                                                               "1=" + host_.switch_if()},
                                      true);
        ASSERT_TRUE(testsupport::console_enable(*sw_)) << sw_->output();
        ASSERT_TRUE(testsupport::eventually(
            [&] { return nstest::sh(host_.in_host(std::string("ping -c 1 -W 1 ") + SWITCH_IP)) == 0; }, 60000));
    }
    void TearDown() override {
        if (sw_) sw_->kill_now();
        board_ns_.reset();
    }
    // A client command line run in the host, on a terminal.
    std::unique_ptr<Child> client(const std::string& cmd) {
        return std::make_unique<Child>(std::vector<std::string>{"/bin/sh", "-c", "exec " + host_.in_host(cmd)}, true);
    }
    // A telnet client from `from`: true when it reached "COMMAND> ".
    bool telnet_login(const std::string& from, std::string* out) {
        auto t = client("telnet -b " + from + " " + SWITCH_IP);
        bool in = t->expect("Login: ", 30000);
        if (in) {
            t->send("admin\r");
            in = t->expect("Password: ", 30000);
            t->send(std::string(TEST_PASSWORD) + "\r");
            in = in && t->expect("COMMAND> ", 30000);
        }
        if (!in) t->wait_exit(30000);
        *out = t->output();
        return in;
    }
    // An SSH client from `from`: true when it reached "COMMAND> ". The
    // server takes one connection at a time, so a connection it closed
    // before the password (the last one still ending) is tried again.
    bool ssh_login(const std::string& from, std::string* out) {
        for (int i = 0; i < 20; ++i) {
            auto s = client(std::string("/usr/bin/sshpass -p ") + TEST_PASSWORD + " /usr/bin/ssh -tt -b " + from +
                            " -o StrictHostKeyChecking=no -o UserKnownHostsFile=" + dir_.path() +
                            "/known_hosts -o ConnectTimeout=60 -o NumberOfPasswordPrompts=1 admin@" + SWITCH_IP);
            const int got = s->expect_any({"COMMAND> ", "Permission denied"}, 60000);
            if (got < 0) s->wait_exit(30000);
            *out = s->output();
            if (got == 0) {
                s->send("logout\r");
                s->wait_exit(30000);
            }
            if (got >= 0) return got == 0;
        }
        return false;
    }
    std::string curl(const std::string& from, const std::string& args) {
        return nstest::sh_out(host_.in_host("curl -s -i --max-time 20 --interface " + from + " " + args));
    }
    // A web login from `from` by the browser `browser` (a new login of the
    // same browser ends its last session): the session cookie, or empty
    // (`page` holds the answer).
    std::string web_login(const std::string& from, int browser, std::string* page) {
        *page = curl(from, std::string("-d 'user=admin&pass=") + TEST_PASSWORD + "&vtime=" + std::to_string(browser) +
                               "' http://" + SWITCH_IP + "/login.cgi");
        std::smatch m;
        return std::regex_search(*page, m, std::regex("Switch=([0-9A-F]{24});")) ? std::string(m[1]) : "";
    }
    bool web_session_valid(const std::string& from, const std::string& cookie) {
        return curl(from, "-b Switch=" + cookie + " http://" + SWITCH_IP + "/home.htm").find("200 OK") !=
               std::string::npos;
    }
    void console(const std::string& line, const std::string& prompt) {
        sw_->send_line(line);
        ASSERT_TRUE(sw_->expect(prompt, 30000)) << line << "\n" << sw_->output();
    }

    nstest::NetnsHost host_;
    testsupport::TempDir dir_;
    // Removed after the board is killed (the killed board cannot remove it).
    std::unique_ptr<nstest::BoardNetns> board_ns_;
    std::unique_ptr<Child> sw_;
};

// Saved on, holding only LISTED: the other address gets no telnet prompt,
// no SSH login and no web session, and each refusal is logged with it; the
// listed one logs in on all three. A web session made while the list was
// off ends once the list is on without its address.
TEST_F(AccessLab, TheListHoldsForTelnetSshAndTheWebAndEndsWebSessionsItNoLongerAdmits) {
    ASSERT_NO_FATAL_FAILURE(boot({std::string("accesslist=") + LISTED}));
    std::string out;
    struct Case {
        const char* from;
        bool admitted;
    } cases[] = {{UNLISTED, false}, {LISTED, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(telnet_login(c.from, &out), c.admitted) << c.from << "\n" << out;
        if (!c.admitted) {
            EXPECT_EQ(out.find("Login:"), std::string::npos) << out;
        }
        EXPECT_EQ(ssh_login(c.from, &out), c.admitted) << c.from << "\n" << out;
        std::string page;
        EXPECT_EQ(!web_login(c.from, 1, &page).empty(), c.admitted) << c.from << "\n" << page;
        if (!c.admitted) {
            EXPECT_NE(page.find("IP ERROR!Please check!"), std::string::npos) << page;
        }
    }

    // Off: both addresses hold web sessions; on again without UNLISTED:
    // its session ends at its next request, LISTED's goes on.
    ASSERT_NO_FATAL_FAILURE(console("configuration", "Switch(Config)# "));
    ASSERT_NO_FATAL_FAILURE(console("mgmt-accesslist disable", "Switch(Config)# "));
    std::string page;
    const std::string listed = web_login(LISTED, 2, &page), unlisted = web_login(UNLISTED, 3, &page);
    ASSERT_FALSE(listed.empty());
    ASSERT_FALSE(unlisted.empty()) << page;
    ASSERT_TRUE(web_session_valid(UNLISTED, unlisted));
    ASSERT_NO_FATAL_FAILURE(console("mgmt-accesslist enable", "Switch(Config)# "));
    EXPECT_FALSE(web_session_valid(UNLISTED, unlisted));
    EXPECT_TRUE(web_session_valid(LISTED, listed));
    // Ended, not only refused while the list is on.
    ASSERT_NO_FATAL_FAILURE(console("mgmt-accesslist disable", "Switch(Config)# "));
    EXPECT_FALSE(web_session_valid(UNLISTED, unlisted));

    ASSERT_NO_FATAL_FAILURE(console("exit", "Switch# "));
    ASSERT_NO_FATAL_FAILURE(console("exit", "COMMAND> "));
    const std::string log = ram_log(*sw_);
    for (const char* ch : {"Telnet", "SSH", "Web"})
        EXPECT_NE(log.find(std::string(ch) + " login from " + UNLISTED +
                           " refused: the address is not in the management access list"),
                  std::string::npos)
            << ch << "\n" << log;
    EXPECT_EQ(log.find(std::string("login from ") + LISTED + " refused"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("User session from ") + UNLISTED +
                       " has ended: the address is not in the management access list."),
              std::string::npos)
        << log;
}

// Held before the saved settings load (password set, SSH switched off):
// telnet closes without a prompt, the web takes no login and SSH does not
// answer at all. Let go: the saved password logs in, and SSH stays silent.
TEST(StartUpWindow, NoLoginIsTakenAndNoSwitchedOffServiceAnswersBeforeTheSavedSettingsAreInForce) {
    if (!have_clients()) GTEST_SKIP() << "telnet, ssh, sshpass or curl is not installed";
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state", fifo = dir.path() + "/hold";
    std::string why;
    ASSERT_TRUE(seed(state, {std::string("password=") + TEST_PASSWORD, "ssh=0"}, &why)) << why;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int off = testsupport::free_port_offset();
    setenv("SWFW_HOLD_SETTINGS_FIFO", fifo.c_str(), 1);
    Child sw({testsupport::switchfw_path(), "--state", state, "--exit-on-reset", "--port-offset", std::to_string(off)},
             true);
    unsetenv("SWFW_HOLD_SETTINGS_FIFO");
    ASSERT_TRUE(sw.expect("Start-up held before the saved settings load", 120000)) << sw.output();
    auto curl_login = [&] {
        return nstest::sh_out("curl -s -i --max-time 20 -d 'user=admin&pass=" + std::string(TEST_PASSWORD) +
                              "&vtime=1' http://127.0.0.1:" + std::to_string(off + 80) + "/login.cgi");
    };

    // Telnet: once it listens, a connection closes before "Login:".
    std::unique_ptr<Conn> t;
    ASSERT_TRUE(testsupport::eventually([&] { return (t = std::make_unique<Conn>(off + 23))->ok(); }, 60000));
    EXPECT_TRUE(t->closed());
    EXPECT_EQ(t->all().find("Login:"), std::string::npos) << t->all();
    // The web: once it answers, the login is refused.
    std::string page;
    ASSERT_TRUE(testsupport::eventually([&] { return !(page = curl_login()).empty(); }, 60000));
    EXPECT_EQ(page.find("Switch="), std::string::npos) << page;
    EXPECT_NE(page.find("The switch is starting, please retry later!"), std::string::npos) << page;
    // SSH: nothing listens yet.
    EXPECT_FALSE(Conn(off + 22).ok());
    EXPECT_EQ(sw.output().find("Server listening on"), std::string::npos) << sw.output();

    // Let go: the start-up goes on.
    {
        const int w = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(w, 0);
        close(w);
    }
    // The console's prompt and the SSH listener's line come in either order.
    ASSERT_TRUE(testsupport::console_login(sw)) << sw.output();
    EXPECT_NE(curl_login().find("Switch="), std::string::npos);
    Conn again(off + 23);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.expect("Login: "));
    // Switched off: once it listens, the listener closes every connection
    // without a word.
    std::unique_ptr<Conn> ssh;
    ASSERT_TRUE(testsupport::eventually([&] { return (ssh = std::make_unique<Conn>(off + 22))->ok(); }, 60000));
    EXPECT_TRUE(ssh->closed());
    EXPECT_EQ(ssh->all(), "");

    const std::string log = ram_log(sw);
    for (const char* ch : {"Telnet", "Web"})
        EXPECT_NE(log.find(std::string(ch) + " login from 127.0.0.1 refused: the saved settings are not in force yet"),
                  std::string::npos)
            << ch << "\n" << log;
}

// ---- default mode: the list holds 127.0.0.5; the other loopback
// addresses are outside it.

constexpr const char* LO_LISTED = "127.0.0.5";
constexpr const char* LO_FLOODER = "127.0.0.1";
constexpr const char* LO_UNLISTED = "127.0.0.7";

// Connections from `from` to `port`, each made again as soon as the board
// closes it (a thread each; `says` is sent once connected, what the board
// sends is read and dropped), until the object goes.
class Flood {
public:
    Flood(int port, const char* from, int count, std::string says = "") : says_(std::move(says)) {
        for (int i = 0; i < count; ++i) threads_.emplace_back([this, port, from] { run(port, from); });
    }
    // One connection from each of `from`.
    Flood(int port, const std::vector<std::string>& from, std::string says) : says_(std::move(says)) {
        for (const std::string& f : from) threads_.emplace_back([this, port, f] { run(port, f.c_str()); });
    }
    ~Flood() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }
    int made() const { return made_.load(); }

private:
    void run(int port, const char* from) {
        while (!stop_) {
            const int fd = remotetest::connect_from(port, from, 1000);
            if (fd < 0) continue;
            ++made_;
            if (!says_.empty()) (void)send(fd, says_.data(), says_.size(), MSG_NOSIGNAL);
            char buf[512];
            for (pollfd p{fd, POLLIN, 0}; !stop_;)
                if (poll(&p, 1, 100) > 0 && recv(fd, buf, sizeof buf, 0) <= 0) break;
            close(fd);
        }
    }
    const std::string says_;
    std::atomic<bool> stop_{false};
    std::atomic<int> made_{0};
    std::vector<std::thread> threads_;
};

// Calls `attempt` once a second until it succeeds, as a person or a script
// retrying does (a client turned away for want of a place takes one on its
// retry), for at most `ms` of host time.
template <class F>
bool retrying(F attempt, int ms = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        if (attempt()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_until(next);
    }
}

// A telnet login from `from`, then its logout, retried once a second:
// true when it got in.
bool telnet_login_from(Board& b, const char* from) {
    return retrying([&] {
        Conn t(b.port(23), from);
        if (!t.expect("Login: ")) return false;
        t.send("admin\r\n");
        if (!t.expect("Password: ")) return false;
        t.send(std::string(TEST_PASSWORD) + "\r\n");
        const bool in = t.expect("COMMAND> ");
        t.send("logout\r\n");
        t.closed();
        return in;
    });
}

// An ssh client from `from` with the password typed by sshpass.
std::unique_ptr<Child> ssh_from(Board& b, const char* from) {
    std::vector<std::string> a = {"/usr/bin/sshpass", "-p", TEST_PASSWORD};
    for (std::string& arg : remotetest::ssh_args(b, "admin", from, {"-tt", "-o", "NumberOfPasswordPrompts=1"}))
        a.push_back(std::move(arg));
    return std::make_unique<Child>(a, true);
}

// An SSH login from `from`, then its logout, retried once a second: true
// when it got in.
bool ssh_login_from(Board& b, const char* from) {
    return retrying([&] {
        auto s = ssh_from(b, from);
        if (!s->expect("COMMAND> ", 60000)) return false;
        s->send("logout\r");
        s->wait_exit();
        return true;
    });
}

// Runs f on a thread of its own while the board's console is read, as a
// terminal on the serial line reads it: a board whose console output nobody
// reads stalls at its next log line, and a flood of refusals logs many.
template <class F>
void with_console_read(Board& b, F f) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        f();
        done = true;
    });
    while (!done) b.console().expect("\x01", 100);  // never printed
    t.join();
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

std::string refusal(const char* channel, const char* from) {
    return std::string(channel) + " login from " + from + " refused: the address is not in the management access list";
}

// One host that keeps connections open, or makes them again as fast as it
// is refused, shuts a listed host out of neither telnet nor SSH: with the
// list on, its connections are closed as they come and take nothing. With
// the list off, neither does it, nor 100 other addresses guessing telnet
// passwords and holding SSH connections that never log in: a client that
// retries once a second takes the place of a connection that has waited
// its time. A
// syslog server set up as the README's first configuration does gets the
// refusals, which are warnings.
TEST(LoopbackAccess, AnotherHostsConnectionsShutAListedHostOutOfNeitherTelnetNorSsh) {
    if (!have_clients()) GTEST_SKIP() << "telnet, ssh, sshpass or curl is not installed";
    Board b(SEED_PATH, {std::string("accesslist=") + LO_LISTED});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(b.telnet());
    ASSERT_TRUE(remotetest::ssh_ready(b, LO_LISTED));
    testsupport::UdpReceiver syslog;
    ASSERT_TRUE(remotetest::console_enable_from_entry(b)) << b.why();
    for (const std::string& line :
         {std::string("configuration"),
          "log log-server name syslog1 add ipaddr 127.0.0.1 port " + std::to_string(syslog.port()) + " facility 1",
          std::string("log logging-target server name syslog1 enable log-level error"),
          std::string("log logging-target server name syslog1 enable log-level warning"),
          std::string("log logging-target server name syslog1 enable log-level info"), std::string("exit")}) {
        b.console().send_line(line);
        ASSERT_TRUE(b.console().expect(line == "exit" ? "Switch# " : "Switch(Config)# ")) << line << b.why();
    }
    b.console().send_line("exit");
    ASSERT_TRUE(b.console().expect("COMMAND> ")) << b.why();
    std::vector<std::string> many;
    for (int i = 1; i <= 100; ++i) many.push_back("127.0.1." + std::to_string(i));
    struct Case {
        bool list_on;
        size_t others;  // addresses besides the flooder
    } cases[] = {{true, 0}, {false, many.size()}};
    for (const Case& c : cases) {
        if (!c.list_on) {
            ASSERT_TRUE(remotetest::console_enable_from_entry(b)) << b.why();
            b.console().send_line("configuration");
            ASSERT_TRUE(b.console().expect("Switch(Config)# ")) << b.why();
            b.console().send_line("mgmt-accesslist disable");
            ASSERT_TRUE(b.console().expect("Switch(Config)# ")) << b.why();
        }
        const std::vector<std::string> others(many.begin(), many.begin() + long(c.others));
        Flood telnets(b.port(23), LO_FLOODER, 8), sshs(b.port(22), LO_FLOODER, 2, "SSH-2.0-idle\r\n");
        Flood guessers(b.port(23), others, "admin\r\nwrong\r\n"), idlers(b.port(22), others, "SSH-2.0-idle\r\n");
        with_console_read(b, [&] {
            ASSERT_TRUE(testsupport::within(
                [&] {
                    return telnets.made() >= 8 && sshs.made() >= 2 && guessers.made() >= int(2 * c.others) &&
                           idlers.made() >= int(2 * c.others);
                },
                60000));
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(telnet_login_from(b, LO_LISTED)) << "list on " << c.list_on << " " << i;
            EXPECT_TRUE(ssh_login_from(b, LO_LISTED)) << "list on " << c.list_on;
        });
    }
    // Each refusal was logged (on the console: the RAM log has moved on
    // past the hosts' connections since).
    for (const char* ch : {"Telnet", "SSH"})
        EXPECT_NE(b.console().output().find(refusal(ch, LO_FLOODER)), std::string::npos) << ch;
    // local1 (8) + warning (4)
    EXPECT_TRUE(syslog.got("<12>WARNING - NETWORK: " + refusal("Telnet", LO_FLOODER))) << syslog.all();
}

// Attackers on `port` that connect 9 times in 3 s from one address until the
// board serves them (it says something), hold that connection without a
// word and go on from a new address: `streams` of them, a thread each,
// until the object goes.
class PatientAttack {
public:
    PatientAttack(int port, int streams, int first) : next_(first) {
        for (int i = 0; i < streams; ++i) threads_.emplace_back([this, port] { run(port); });
    }
    ~PatientAttack() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
        for (int fd : held_) close(fd);
    }
    int served() const { return served_.load(); }

private:
    std::string fresh() {
        std::lock_guard<std::mutex> g(mu_);
        const int n = next_++;
        return "127.3." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250);
    }
    void run(int port) {
        std::string from = fresh();
        while (!stop_) {
            const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(333);
            const int fd = remotetest::connect_from(port, from.c_str(), 1000);
            if (fd >= 0) {
                pollfd p{fd, POLLIN, 0};
                char c;
                if (poll(&p, 1, 333) > 0 && recv(fd, &c, 1, MSG_PEEK) <= 0) {
                    close(fd);  // turned away
                } else {
                    ++served_;
                    {
                        std::lock_guard<std::mutex> g(mu_);
                        held_.push_back(fd);
                    }
                    from = fresh();
                }
            }
            // Held connections the board has closed are closed here too.
            {
                std::lock_guard<std::mutex> g(mu_);
                for (size_t i = 0; i < held_.size();) {
                    char buf[512];
                    pollfd p{held_[i], POLLIN, 0};
                    if (poll(&p, 1, 0) > 0 && recv(held_[i], buf, sizeof buf, MSG_DONTWAIT) <= 0) {
                        close(held_[i]);
                        held_.erase(held_.begin() + long(i));
                    } else {
                        ++i;
                    }
                }
            }
            std::this_thread::sleep_until(next);
        }
    }
    std::mutex mu_;
    int next_;
    std::vector<int> held_;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::vector<std::thread> threads_;
};

// Attackers that retry 9 times in 3 s from ever new addresses and hold every
// place they get shut out neither telnet nor SSH: an administrator at an
// address the board has never seen, retrying once a second, logs in with
// each within 30 s, in each of three rounds.
TEST(LoopbackAccess, PatientAttackersFromEverNewAddressesShutOutNoAdministratorWhoRetries) {
    if (!have_clients()) GTEST_SKIP() << "telnet, ssh, sshpass or curl is not installed";
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(b.telnet());
    ASSERT_TRUE(remotetest::ssh_ready(b));
    PatientAttack telnets(b.port(23), 2, 0), sshs(b.port(22), 2, 10000);
    with_console_read(b, [&] {
        // The attack holds every place before the first round.
        ASSERT_TRUE(testsupport::within([&] { return telnets.served() >= 4 && sshs.served() >= 2; }, 60000));
        for (int round = 0; round < 3; ++round) {
            const std::string admin = "127.4.0." + std::to_string(1 + 2 * round);
            const std::string admin_ssh = "127.4.0." + std::to_string(2 + 2 * round);
            EXPECT_TRUE(telnet_login_from(b, admin.c_str())) << "round " << round;
            EXPECT_TRUE(ssh_login_from(b, admin_ssh.c_str())) << "round " << round;
        }
    });
}

// A telnet connection at "Login: " and an SSH client at its password, both
// from before the list was switched on, are refused once it is on; an SSH
// refusal is logged once for its connection.
TEST(LoopbackAccess, ALoginBegunBeforeTheListWasOnIsRefusedAndEachSshRefusalLoggedOnce) {
    if (!have_clients()) GTEST_SKIP() << "telnet, ssh, sshpass or curl is not installed";
    Board b(SEED_PATH, {std::string("accesslist=") + LO_LISTED});
    ASSERT_TRUE(b.ready()) << b.why();
    ASSERT_TRUE(remotetest::ssh_ready(b, LO_LISTED));
    auto list = [&](const char* state) {
        b.console().send_line(std::string("mgmt-accesslist ") + state);
        return b.console().expect("Switch(Config)# ");
    };
    ASSERT_TRUE(remotetest::console_enable_from_entry(b)) << b.why();
    b.console().send_line("configuration");
    ASSERT_TRUE(b.console().expect("Switch(Config)# ")) << b.why();
    ASSERT_TRUE(list("disable")) << b.why();

    Conn t(b.port(23), LO_UNLISTED);
    ASSERT_TRUE(t.expect("Login: ")) << t.all();
    testsupport::TempDir dir;
    remotetest::Askpass held(dir.path(), TEST_PASSWORD, false);
    Child s(held.wrap(remotetest::ssh_args(b, "admin", LO_UNLISTED,
                                           {"-tt", "-o", "NumberOfPasswordPrompts=1", "-o",
                                            "PreferredAuthentications=password"})),
            true);
    ASSERT_TRUE(testsupport::within([&] { return held.asked() > 0; }, 60000)) << s.output();
    ASSERT_TRUE(list("enable")) << b.why();

    t.send("admin\r\n" + std::string(TEST_PASSWORD) + "\r\n");
    EXPECT_TRUE(t.closed()) << t.all();
    EXPECT_EQ(t.all().find("COMMAND> "), std::string::npos) << t.all();
    held.release();
    EXPECT_NE(s.wait_exit(), 0) << s.output();
    EXPECT_EQ(s.output().find("COMMAND> "), std::string::npos) << s.output();

    // A client from outside the list from its start.
    ASSERT_TRUE(remotetest::ssh_ready(b, LO_LISTED));
    auto refused = ssh_from(b, LO_FLOODER);
    EXPECT_NE(refused->wait_exit(), 0) << refused->output();
    EXPECT_EQ(refused->output().find("COMMAND> "), std::string::npos) << refused->output();

    b.console().send_line("exit");
    ASSERT_TRUE(b.console().expect("Switch# ")) << b.why();
    b.console().send_line("exit");
    ASSERT_TRUE(b.console().expect("COMMAND> ")) << b.why();
    const std::string log = ram_log(b.console());
    EXPECT_NE(log.find(refusal("Telnet", LO_UNLISTED)), std::string::npos) << log;
    EXPECT_EQ(count_of(log, refusal("SSH", LO_UNLISTED)), 1u) << log;
    EXPECT_EQ(count_of(log, refusal("SSH", LO_FLOODER)), 1u) << log;
}

}  // namespace

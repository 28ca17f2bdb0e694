// Thread rows and log lines of a booted switchfw under connection churn: a
// session thread that cannot be created (when the client types) refuses its
// connection and nothing more; clients that connect and close on the SSH port as fast as they can
// leave telnet logins their threads; and a burst of one log line reaches
// the console once, with its count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <thread>

#include "tests/cli/remote_board.h"

namespace {

using remotetest::Board;
using remotetest::Conn;

const std::string REFUSED = "Failed to create new thread for telnet client!";
constexpr int REFUSALS = 40;   // the telnet client threads that cannot be created
constexpr int CHURNERS = 4;    // loops connecting to and closing the SSH port
constexpr int LOGINS = 41;

// A telnet login and logout: "" when it went through, else what was seen.
std::string telnet_session(Board& b) {
    Conn t(b.port(23));
    if (!t.expect("Login: ")) return "no login prompt: " + t.all();
    t.send("admin\r\n" + std::string(testsupport::TEST_PASSWORD) + "\r\n");
    if (!t.expect("COMMAND> ")) return "not logged in: " + t.all();
    t.send("logout\r\n");
    return t.closed() ? "" : "not closed after logout: " + t.all();
}

// Connects to `port` and closes as soon as the connection stands, keeping
// IN_FLIGHT connects under way, until `stop` (or a bound on the count).
void churn(int port, const std::atomic<bool>& stop, std::atomic<int>& churned) {
    constexpr int IN_FLIGHT = 16;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto start = [&] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        (void)connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        return pollfd{fd, POLLOUT, 0};
    };
    std::vector<pollfd> fds;
    for (int i = 0; i < IN_FLIGHT; ++i) fds.push_back(start());
    for (int n = 0; n < 1000000 && !stop;) {
        if (poll(fds.data(), fds.size(), 100) <= 0) continue;
        for (pollfd& p : fds) {
            if (!p.revents) continue;
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == 0) ++churned;
            close(p.fd);
            p = start();
            ++n;
        }
    }
    for (pollfd& p : fds) close(p.fd);
}

// The log lines that reached the console in `text`.
int console_log_lines(const std::string& text) {
    int n = 0;
    for (size_t at = text.find("*** "); at != std::string::npos; at = text.find("*** ", at + 4)) ++n;
    return n;
}

// How many times a line was logged in `text`: its own lines, and the counts
// of the "last message repeated" lines that follow it.
int logged_times(const std::string& text, const std::string& line) {
    int n = 0;
    bool after_line = false;
    const std::regex repeated(R"(last message repeated (\d+) times)");
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string l = text.substr(at, end - at);
        std::smatch m;
        if (l.find(line) != std::string::npos) {
            ++n;
            after_line = true;
        } else if (std::regex_search(l, m, repeated)) {
            if (after_line) n += std::stoi(m[1]);
        } else if (l.rfind("*** ", 0) == 0) {
            after_line = false;
        }
    }
    return n;
}

TEST(ThreadRows, RefusedThreadsAndSshChurnLeaveTelnetLoginsTheirThreadsAndTheConsoleQuiet) {
    // The first REFUSALS "telnet client" threads cannot be created.
    setenv("SWFW_THREAD_CREATE_FAIL", ("telnet client=" + std::to_string(REFUSALS)).c_str(), 1);
    Board b(SEED_PATH, {});
    unsetenv("SWFW_THREAD_CREATE_FAIL");
    ASSERT_TRUE(b.ready()) << b.why();
    const size_t before_refusals = b.console().output().size();
    // A session thread is made once the client types: each is closed at its
    // name, with the system's message; the process lives on.
    for (int i = 0; i < REFUSALS; ++i) {
        Conn t(b.port(23));
        ASSERT_TRUE(t.ok()) << i;
        ASSERT_TRUE(t.expect("Login: ")) << i << ": " << t.all();
        t.send("admin\r\n");
        EXPECT_TRUE(t.closed()) << i << ": " << t.all();
        EXPECT_EQ(t.all().find("Password:"), std::string::npos) << t.all();
        b.console().expect("\x01", 1);  // keeps the console read
    }
    ASSERT_TRUE(b.console().expect(REFUSED)) << b.why();
    const size_t refusals_from = b.console().output().rfind(REFUSED);

    // Clients that connect to the SSH port and close at once, without a word,
    // once it answers.
    ASSERT_TRUE(testsupport::within(
        [&] {
            Conn c(b.port(22));
            return c.ok() && c.expect("SSH-2.0", 2000);
        },
        120000));
    std::atomic<bool> stop{false};
    std::atomic<int> churned{0};
    std::vector<std::thread> churners;
    for (int i = 0; i < CHURNERS; ++i)
        churners.emplace_back([&] { churn(b.port(22), stop, churned); });
    // Every telnet login gets its session thread meanwhile.
    int failed = 0;
    std::string why;
    for (int i = 0; i < LOGINS; ++i) {
        const std::string fault = telnet_session(b);
        if (!fault.empty()) {
            ++failed;
            why = fault;
        }
        b.console().expect("\x01", 1);
    }
    stop = true;
    for (auto& t : churners) t.join();
    EXPECT_EQ(failed, 0) << "last: " << why << "\nconsole:\n" << b.why();
    EXPECT_GT(churned.load(), 0);

    // The board still answers on its console; what the refusals and the
    // churn wrote there is a few lines, however many attempts there were.
    b.console().send_line("");
    ASSERT_TRUE(b.console().expect("COMMAND> ")) << b.why();
    const std::string since = b.console().output().substr(refusals_from);
    EXPECT_LT(console_log_lines(since), 12) << since;
    // The refusals' line was written a few times, with a count that adds up
    // to every refusal (the count comes with the next line logged).
    EXPECT_TRUE(testsupport::within([&] {
        b.console().expect("\x01", 100);
        return logged_times(b.console().output().substr(before_refusals), REFUSED) == REFUSALS;
    }, 60000)) << b.console().output().substr(before_refusals);
}

}  // namespace

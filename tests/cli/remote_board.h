// A booted switchfw for the telnet and SSH tests: seeded settings, the
// console logged in (the password set), and raw TCP clients on its ports.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace remotetest {

// A TCP connection to the board's `port` from the loopback address `from`
// (every 127.x.y.z is the host's own): the socket, or -1. A connect that
// gets no answer gives up after `wait_ms`.
inline int connect_from(int port, const char* from = "127.0.0.1", int wait_ms = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (wait_ms > 0) {
        timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    sockaddr_in src{}, sa{};
    src.sin_family = sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (inet_pton(AF_INET, from, &src.sin_addr) != 1 || bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A TCP client of the board: what it read so far and whether the board
// closed the connection.
class Conn {
public:
    explicit Conn(int port, const char* from = "127.0.0.1") : fd_(connect_from(port, from)) {}
    ~Conn() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void send(const std::string& s) {
        if (fd_ >= 0) (void)::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
    }
    // Reads until `text` is in what came after the mark (the mark moves past
    // it), the board closes, or `ms` pass. Line ends compare as LF.
    bool expect(const std::string& expected, int ms = 30000) {
        const std::string text = testsupport::ConsoleText::plain_of(expected);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const size_t at = got_.plain().find(text, mark_);
            if (at != std::string::npos) {
                mark_ = at + text.size();
                return true;
            }
            if (closed_ || std::chrono::steady_clock::now() >= end) return false;
            pump(100);
        }
    }
    // Waits until the board closes the connection (what comes first is kept).
    bool closed(int ms = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!closed_ && std::chrono::steady_clock::now() < end) pump(100);
        return closed_;
    }
    // Everything read so far (line ends as LF, and as they came); what came
    // after the mark.
    const std::string& all() const { return got_.plain(); }
    const std::string& raw() const { return got_.raw(); }
    std::string rest() const { return got_.plain().substr(mark_); }
    void skip() { mark_ = got_.plain().size(); }

private:
    void pump(int ms) {
        if (fd_ < 0) {
            closed_ = true;
            return;
        }
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return;
        char buf[4096];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            closed_ = true;
            return;
        }
        got_.add(buf, size_t(n));
    }
    int fd_ = -1;
    testsupport::ConsoleText got_;
    size_t mark_ = 0;
    bool closed_ = false;
};

// The board, booted in default mode on a port offset of its own.
class Board {
public:
    // seed: the cli_seed_state program and its settings (none: no seeding).
    Board(const std::string& seed_path, const std::vector<std::string>& settings, bool login = true,
          std::vector<std::string> extra = {}) {
        state_ = dir_.path() + "/state";
        if (!settings.empty()) {
            std::vector<std::string> a = {seed_path, state_};
            a.insert(a.end(), settings.begin(), settings.end());
            testsupport::Child s(a);
            seeded_ = s.wait_exit(120000) == 0;
            if (!seeded_) why_ = s.output();
        }
        off_ = testsupport::free_port_offset();
        std::vector<std::string> argv = {testsupport::switchfw_path(), "--state", state_, "--exit-on-reset",
                                         "--port-offset", std::to_string(off_)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        sw_ = std::make_unique<testsupport::Child>(argv, true);
        booted_ = login ? testsupport::console_login(*sw_) : sw_->expect("Username: ", 120000);
    }
    ~Board() {
        if (sw_) sw_->kill_now();
    }
    bool ready() const { return seeded_ && booted_; }
    std::string why() const { return why_ + sw_->output(); }
    testsupport::Child& console() { return *sw_; }
    int port(int p) const { return off_ + p; }
    const std::string& dir() const { return dir_.path(); }
    // A connection to the telnet server, once it listens.
    std::unique_ptr<Conn> telnet() {
        for (int i = 0; i < 600; ++i) {
            auto c = std::make_unique<Conn>(port(23));
            if (c->ok()) return c;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return nullptr;
    }

private:
    testsupport::TempDir dir_;
    std::string state_;
    std::string why_;
    std::unique_ptr<testsupport::Child> sw_;
    int off_ = 0;
    bool seeded_ = true;
    bool booted_ = false;
};

// Waits until the SSH port takes connections from `from` that answer with
// a version line (the listener is up and no session is open).
inline bool ssh_ready(Board& b, const char* from = "127.0.0.1") {
    return testsupport::within(
        [&] {
            Conn c(b.port(22), from);
            return c.ok() && c.expect("SSH-2.0", 2000);
        },
        120000);
}

// "enable" and its login on a console at "COMMAND> ": true at "Switch# ".
inline bool console_enable_from_entry(Board& b) {
    b.console().send_line("enable");
    if (!b.console().expect("Username: ")) return false;
    b.console().send_line("admin");
    if (!b.console().expect("Password: ")) return false;
    b.console().send_line(testsupport::TEST_PASSWORD);
    return b.console().expect("Switch# ");
}

// The argument list of an ssh client to the board from the loopback address
// `from` (known hosts in the board's folder), with `extra` options, then
// the user and host, then `command` when there is one.
inline std::vector<std::string> ssh_args(const Board& b, const std::string& user, const std::string& from,
                                         const std::vector<std::string>& extra, const std::string& command = "") {
    std::vector<std::string> a = {"/usr/bin/ssh", "-b", from, "-p", std::to_string(b.port(22)),
                                  "-o", "StrictHostKeyChecking=no", "-o",
                                  "UserKnownHostsFile=" + b.dir() + "/known_hosts", "-o", "ConnectTimeout=60"};
    a.insert(a.end(), extra.begin(), extra.end());
    a.push_back(user + "@127.0.0.1");
    if (!command.empty()) a.push_back(command);
    return a;
}

// The password of ssh clients that ask an askpass program for it (no
// sshpass): each question is counted, and the answer waits until
// release() (at once when made released).
class Askpass {
public:
    Askpass(const std::string& dir, const std::string& password, bool released = true) : dir_(dir) {
        std::ofstream(dir_ + "/password") << password << "\n";
        std::ofstream(dir_ + "/askpass") << "#!/bin/sh\necho >>'" << dir_ << "/asked'\nwhile [ ! -e '" << dir_
                                         << "/go' ]; do sleep 0.05; done\ncat '" << dir_ << "/password'\n";
        chmod((dir_ + "/askpass").c_str(), 0700);
        if (released) release();
    }
    void release() { std::ofstream(dir_ + "/go") << "\n"; }
    // How many times a client asked.
    int asked() const {
        std::ifstream f(dir_ + "/asked");
        int n = 0;
        for (std::string line; std::getline(f, line);) ++n;
        return n;
    }
    // The client's argument list run with this program as its askpass.
    std::vector<std::string> wrap(const std::vector<std::string>& ssh) const {
        std::vector<std::string> a = {"/usr/bin/env", "SSH_ASKPASS=" + dir_ + "/askpass", "SSH_ASKPASS_REQUIRE=force"};
        a.insert(a.end(), ssh.begin(), ssh.end());
        return a;
    }

private:
    std::string dir_;
};

// A loopback port that nothing listens on.
inline int closed_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// How an ssh client's session ended, as a script sees it: "" when the client
// exited with `status` (the exit status the server sent) and saw no
// connection dropped under it; else what went wrong, with its output.
inline std::string ssh_end_fault(testsupport::Child& s, int status) {
    const int got = s.wait_exit();
    std::string fault;
    if (got != status) fault += "exit status " + std::to_string(got) + ", not " + std::to_string(status) + "; ";
    for (const char* bad : {"closed by remote host", "Broken pipe"})
        if (s.output().find(bad) != std::string::npos) fault += std::string("said \"") + bad + "\"; ";
    return fault.empty() ? fault : fault + "output:\n" + s.output();
}

// The TACACS+ test server on a free loopback port.
class Tacacs {
public:
    // `mode`: the server's fault, as tacacs_server.py names it (empty: none);
    // `trickle`: its seconds between bytes.
    Tacacs(const std::string& script, const std::string& dir, const std::string& user_pass,
           const std::string& mode = "", const std::string& trickle = "0.5") {
        port_ = closed_port();
        const std::string rec = dir + "/tac.txt";
        const std::string serve = std::to_string(port_) + (mode.empty() ? "" : ":" + mode);
        pid_ = fork();
        if (pid_ == 0) {
            execl("/usr/bin/python3", "python3", script.c_str(), "--listen", "127.0.0.1", "--serve", serve.c_str(),
                  "--key", "testkey", "--user", user_pass.c_str(), "--record", rec.c_str(), "--trickle",
                  trickle.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 600; ++i) {
            Conn c(port_);
            if (c.ok()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        port_ = -1;
    }
    ~Tacacs() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = -1;
};

}  // namespace remotetest

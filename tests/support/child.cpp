#include "tests/support/child.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

#ifndef SWITCHFW_PATH
#define SWITCHFW_PATH "switchfw"
#endif

// SWFW_SWITCHFW points the booted-board tests at another build of switchfw:
// the test command runs them a second time against the optimised board.
std::string switchfw_path() {
    const char* other = std::getenv("SWFW_SWITCHFW");
    return other && *other ? other : SWITCHFW_PATH;
}

namespace {
bool port_free(int port, int type) {
    int fd = socket(AF_INET, type, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Holds an offset for the rest of the test process with a lock on a file of
// its own: two processes that check the same offset at the same moment, or
// boards in another network namespace (whose ports the bind check cannot
// see), never get the same one. The kernel drops the lock when the process
// ends; the descriptor is kept open until then on purpose.
bool hold_offset(int off) {
    const std::string path = "/tmp/swfw-port-offset-" + std::to_string(off) + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return true;  // nothing to lock with: the bind check alone decides
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    return true;
}
}  // namespace

int free_port_offset() {
    static const int ports[] = {21, 22, 23, 69, 80, 161, 162, 443, 514, 1900};
    // Spread parallel test processes over the range by their pid.
    int start = 20000 + (getpid() % 200) * 100;
    for (int off = start; off < 60000; off += 100) {
        bool ok = true;
        for (int p : ports) ok = ok && port_free(off + p, SOCK_STREAM) && port_free(off + p, SOCK_DGRAM);
        if (ok && hold_offset(off)) return off;
    }
    throw std::runtime_error("no free port offset");
}

void ConsoleText::add(const char* bytes, size_t n) {
    raw_.append(bytes, n);
    size_t i = done_;
    while (i < raw_.size()) {
        if (raw_[i] != '\r') {
            plain_ += raw_[i++];
            continue;
        }
        size_t j = i;
        while (j < raw_.size() && raw_[j] == '\r') ++j;
        if (j == raw_.size()) break;  // a LF may follow
        if (raw_[j] == '\n') {
            plain_ += '\n';
            i = j + 1;
        } else {
            plain_.append(raw_, i, j - i);
            i = j;
        }
    }
    done_ = i;
}

std::string ConsoleText::plain_of(const std::string& text) {
    ConsoleText t;
    t.add(text.data(), text.size());
    t.plain_.append(t.raw_, t.done_, std::string::npos);
    return t.plain_;
}

size_t ConsoleText::bare_line_feeds(const std::string& raw) {
    size_t n = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\n') continue;
        const bool cr = (i > 0 && raw[i - 1] == '\r') || (i + 1 < raw.size() && raw[i + 1] == '\r');
        if (!cr) ++n;
    }
    return n;
}

std::string ConsoleText::read_plain(int fd) {
    ConsoleText t;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) t.add(buf, size_t(n));
    return plain_of(t.raw_);
}

Child::Child(const std::vector<std::string>& argv, bool use_pty) : pty_(use_pty) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (use_pty) {
        int master = -1;
        pid_ = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid_ < 0) throw std::runtime_error("forkpty failed");
        if (pid_ == 0) {
            execv(args[0], args.data());
            _exit(127);
        }
        in_fd_ = out_fd_ = master;
    } else {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // Its own process group, so that what it starts ends with it.
            setpgid(0, 0);
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            execv(args[0], args.data());
            _exit(127);
        }
        setpgid(pid_, pid_);  // whichever of the two runs first
        close(in[0]);
        close(out[1]);
        in_fd_ = in[1];
        out_fd_ = out[0];
    }
    fcntl(out_fd_, F_SETFL, fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
}

Child::~Child() {
    kill_now();
    if (out_fd_ >= 0) close(out_fd_);
    if (in_fd_ >= 0 && in_fd_ != out_fd_) close(in_fd_);
}

void Child::pump(int timeout_ms) {
    pollfd p{out_fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(out_fd_, buf, sizeof buf);
        if (n > 0) {
            out_.add(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            if (!exited_) {
                int st = 0;
                if (waitpid(pid_, &st, WNOHANG) == pid_) {
                    exited_ = true;
                    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                }
            }
        }
        return;
    }
}

bool Child::expect(const std::string& expected, int timeout_ms) {
    const std::string text = ConsoleText::plain_of(expected);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t at = out_.plain().find(text, mark_);
        if (at != std::string::npos) {
            mark_ = at + text.size();
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || exited_) return false;
        pump(static_cast<int>(std::min<long>(left.count(), 100)));
    }
}

int Child::expect_any(const std::vector<std::string>& expected, int timeout_ms) {
    std::vector<std::string> texts;
    for (const std::string& e : expected) texts.push_back(ConsoleText::plain_of(e));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t best = std::string::npos;
        int which = -1;
        for (size_t i = 0; i < texts.size(); ++i) {
            size_t at = out_.plain().find(texts[i], mark_);
            if (at < best) {
                best = at;
                which = int(i);
            }
        }
        if (which >= 0) {
            mark_ = best + texts[size_t(which)].size();
            return which;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || exited_) return -1;
        pump(static_cast<int>(std::min<long>(left.count(), 100)));
    }
}

void Child::close_input() {
    // A terminal's end of input is Ctrl-D at the start of a line (in the
    // terminal's line mode; a raw console reads it as a character).
    if (pty_) {
        send("\x04");
        return;
    }
    if (in_fd_ >= 0) {
        close(in_fd_);
        in_fd_ = -1;
    }
}

void Child::send(const std::string& text) {
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = write(in_fd_, text.data() + off, text.size() - off);
        if (n <= 0) {
            if (errno == EINTR) continue;
            return;
        }
        off += static_cast<size_t>(n);
    }
}

int Child::wait_exit(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        pump(20);
    }
    pump(0);
    return status_;
}

void Child::kill_now() {
    if (pid_ > 0 && !exited_) {
        // The whole group: a shell's children (a peer started through
        // "ip netns exec", say) would otherwise outlive the test.
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        int st = 0;
        waitpid(pid_, &st, 0);
        exited_ = true;
        status_ = 128 + SIGKILL;
    }
}

}  // namespace testsupport

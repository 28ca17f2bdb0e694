// switchfw (or any program) as a child process, driven through its console.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Path of the switchfw built with the tests.
std::string switchfw_path();

// A port offset whose management ports (telnet, SSH, HTTP, HTTPS, SNMP and
// a margin) are free on the loopback right now.
int free_port_offset();

class Child {
public:
    // use_pty: the console is a pseudo-terminal instead of a pipe.
    Child(const std::vector<std::string>& argv, bool use_pty = false);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits until the console output holds `text` after the read mark;
    // moves the mark past it. False on time-out or exit.
    bool expect(const std::string& text, int timeout_ms = 10000);
    // Waits for whichever of `texts` comes first after the read mark: its
    // index (the mark moves past it), or -1 on time-out or exit.
    int expect_any(const std::vector<std::string>& texts, int timeout_ms = 10000);
    void send(const std::string& text);
    // A line as a terminal sends it (Enter is CR), or with CR LF on a pipe.
    void send_line(const std::string& line) { send(line + (pty_ ? "\r" : "\r\n")); }
    bool on_pty() const { return pty_; }
    // Closes the child's console input (a pipe's end of input).
    void close_input();
    // Everything the child printed so far.
    const std::string& output() const { return out_; }
    // Waits for the child to end: its exit status, 128 + signal, or -1 on
    // time-out. The bound is generous: only a hung child reaches it, and a
    // loaded machine starts the sanitised binary slowly.
    int wait_exit(int timeout_ms = 60000);
    void kill_now();
    pid_t pid() const { return pid_; }

private:
    void pump(int timeout_ms);

    pid_t pid_ = -1;
    int in_fd_ = -1, out_fd_ = -1;
    std::string out_;
    size_t mark_ = 0;
    int status_ = -1;
    bool pty_ = false;
    bool exited_ = false;
};

}  // namespace testsupport

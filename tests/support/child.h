// switchfw (or any program) as a child process, driven through its console.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Text read from a console: the bytes as they came, and the same with every
// line end as the tests write it. The console ends its lines with CR LF (a
// terminal may add a CR of its own); "\r\n" and "\r\r\n" read as "\n".
class ConsoleText {
public:
    void add(const char* bytes, size_t n);
    const std::string& raw() const { return raw_; }
    // Held-back CRs (the end of the bytes so far) are not in it yet.
    const std::string& plain() const { return plain_; }
    // An expected text with its line ends written the same way.
    static std::string plain_of(const std::string& text);
    // Line feeds with no CR next to them: on a terminal the next line
    // would start where this one ended.
    static size_t bare_line_feeds(const std::string& raw);
    // Reads `fd` until a read gives nothing more (end, or would block): the
    // text, line ends as LF.
    static std::string read_plain(int fd);

private:
    std::string raw_, plain_;
    size_t done_ = 0;  // raw_ bytes already in plain_
};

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
    // moves the mark past it. False on time-out or exit. Line ends in
    // `text` and in the output compare as LF.
    bool expect(const std::string& text, int timeout_ms = 10000);
    // Waits for whichever of `texts` comes first after the read mark: its
    // index (the mark moves past it), or -1 on time-out or exit.
    int expect_any(const std::vector<std::string>& texts, int timeout_ms = 10000);
    void send(const std::string& text);
    // A line as a terminal sends it (Enter is CR), or with CR LF on a pipe.
    void send_line(const std::string& line) { send(line + (pty_ ? "\r" : "\r\n")); }
    bool on_pty() const { return pty_; }
    // Ends the child's console input: closes the pipe, or types Ctrl-D on
    // the terminal.
    void close_input();
    // Everything the child printed so far, line ends as LF; and the bytes
    // as they came.
    const std::string& output() const { return out_.plain(); }
    const std::string& raw_output() const { return out_.raw(); }
    // Waits for the child to end: its exit status, 128 + signal, or -1 on
    // time-out. The bound is generous: only a hung child reaches it, and a
    // loaded machine starts the sanitised binary slowly.
    int wait_exit(int timeout_ms = 60000);
    // Kills the child and every process of its group (it leads one).
    void kill_now();
    pid_t pid() const { return pid_; }

private:
    void pump(int timeout_ms);

    pid_t pid_ = -1;
    int in_fd_ = -1, out_fd_ = -1;
    ConsoleText out_;
    size_t mark_ = 0;
    int status_ = -1;
    bool pty_ = false;
    bool exited_ = false;
};

}  // namespace testsupport

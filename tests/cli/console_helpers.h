// Helpers of the tests that drive a booted switchfw's console: its
// arguments, one command's output and the golden-file comparison
// (SWFW_UPDATE_GOLDEN=1 writes the files).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace clitest {

inline std::vector<std::string> board_args(const std::string& state, std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {testsupport::switchfw_path(), "--state", state, "--exit-on-reset", "--port-offset",
                                  std::to_string(testsupport::free_port_offset())};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A command's output without the console log's lines (their time stamps
// follow the clock).
inline std::string without_log(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("*** ", 0) != 0) out += line + "\n";
    return out;
}

// The output of one command: what follows the echo of its line up to the
// next prompt.
inline std::string command(testsupport::Child& c, const std::string& cmd, const std::string& prompt = "COMMAND> ",
                           int timeout_ms = 60000) {
    size_t from = c.output().size();
    c.send_line(cmd);
    if (!c.expect(prompt, timeout_ms)) return "<no prompt after " + cmd + ">\n" + c.output().substr(from);
    std::string out = c.output().substr(from);
    // After the echo of the line: another thread may print before it.
    const size_t echo = out.find(cmd);
    size_t eol = out.find("\n", echo == std::string::npos ? 0 : echo);
    out = eol == std::string::npos ? out : out.substr(eol + 1);
    return out.substr(0, out.rfind(prompt));
}

// A show form's output with a blank typed at every short-pager prompt
// (the prompts stay in the text).
inline std::string paged(testsupport::Child& c, const std::string& cmd, const std::string& prompt) {
    size_t from = c.output().size();
    c.send_line(cmd);
    for (;;) {
        if (c.expect_any({"--- Press <space> to continue, <q> to quit ---\n", prompt}, 60000) != 0) break;
        c.send(" ");
    }
    std::string out = c.output().substr(from);
    out = out.substr(out.find("\n") + 1);
    return out.substr(0, out.rfind(prompt));
}

// "show running-config" on the global mode's prompt, a blank at every pager
// prompt: the display as printed.
inline std::string show_run(testsupport::Child& c, const std::string& prompt = "Switch# ") {
    size_t from = c.output().size();
    c.send_line("show running-config");
    while (c.expect_any({"\n--- More <space>--- or (q)uit \n", prompt}, 60000) == 0) c.send(" ");
    std::string out = c.output().substr(from);
    out = out.substr(out.find("\n") + 1);
    return out.substr(0, out.rfind(prompt));
}

// Runs lines in configure mode (an "interface" line and the lines after it
// in interface mode up to "exit"); the transcript of each line and its output.
inline std::string run_lines(testsupport::Child& c, std::initializer_list<const char*> lines) {
    const std::string config = "Switch(Config)# ";
    std::string transcript, prompt = config;
    for (const char* line : lines) {
        const std::string l = line;
        std::string next = prompt;
        if (l.rfind("interface ", 0) == 0) next = "Switch(Interface " + l.substr(10) + ")# ";
        if (l == "exit") next = config;
        transcript += l + "\n" + command(c, l, next);
        prompt = next;
    }
    return transcript;
}

// The RAM log as "show logging memory-log" prints it on the global mode's
// prompt, newest first, a blank at each of its pager's prompts.
inline std::string memory_log(testsupport::Child& c, const std::string& prompt = "Switch# ") {
    size_t from = c.output().size();
    c.send_line("show logging memory-log");
    while (c.expect_any({" --- More <space> --   or (q)uit ---\n", prompt}, 60000) == 0) c.send(" ");
    return c.output().substr(from);
}

inline void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(CLI_GOLDEN_DIR) + "/" + name;
    if (std::getenv("SWFW_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    // Line ends compare as LF: the console ends its lines with CR LF.
    using testsupport::ConsoleText;
    EXPECT_EQ(ConsoleText::plain_of(actual), ConsoleText::plain_of(read_file(path))) << "golden file " << path;
}

}  // namespace clitest

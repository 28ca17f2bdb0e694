// Helpers of the tests that drive a booted switchfw's console: its
// arguments, one command's output and the golden-file comparison
// (SWFW_UPDATE_GOLDEN=1 writes the files).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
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

// The output of one command: what follows the echo of its line up to the
// next prompt.
inline std::string command(testsupport::Child& c, const std::string& cmd, const std::string& prompt = "COMMAND> ",
                           int timeout_ms = 60000) {
    size_t from = c.output().size();
    c.send_line(cmd);
    if (!c.expect(prompt, timeout_ms)) return "<no prompt after " + cmd + ">\n" + c.output().substr(from);
    std::string out = c.output().substr(from);
    size_t eol = out.find("\r\n");
    out = eol == std::string::npos ? out : out.substr(eol + 2);
    return out.substr(0, out.rfind(prompt));
}

// 'show running-config' at the "Switch# " prompt, a blank at every pager
// prompt: the display without its command line.
inline std::string show_run(testsupport::Child& c) {
    const std::string prompt = "Switch# ";
    size_t from = c.output().size();
    c.send_line("show running-config");
    const std::string more = "\n--- More <space>--- or (q)uit \n";
    for (;;) {
        int i = c.expect_any({more, prompt}, 60000);
        if (i != 0) break;
        c.send(" ");
    }
    std::string out = c.output().substr(from);
    out = out.substr(out.find("\r\n") + 2);
    return out.substr(0, out.rfind(prompt));
}

inline void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(CLI_GOLDEN_DIR) + "/" + name;
    if (std::getenv("SWFW_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, read_file(path)) << "golden file " << path;
}

}  // namespace clitest

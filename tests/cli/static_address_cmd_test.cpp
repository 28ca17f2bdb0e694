// The "static-address" commands on a booted switchfw's console: every
// refusal with its warning, the entry in the chip's address table, the
// running configuration's upper-case line, and what a restart without
// "save" keeps (an add is saved at once, a delete is not).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::show_run;
using clitest::without_log;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

// The running configuration's static-address lines.
std::string static_lines(Child& c) {
    std::istringstream in(show_run(c));
    std::string line, out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("static-address", 0) == 0) out += line + "\n";
    }
    return out;
}

// The address-table listing's row of a MAC as "VID port status", or "".
std::string table_row(Child& c, const std::string& mac) {
    std::istringstream in(command(c, "show switch mac-table", kGlobal));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string item, m, vid, port, status;
        if (f >> item >> m >> vid >> port >> status && m == mac) return vid + " " + port + " " + status;
    }
    return "";
}

// The listing reads the driver's copy of the chip's table, which the
// address-table thread refreshes every few seconds: waits until the row of
// a MAC reads `want` ("" for none).
::testing::AssertionResult row_becomes(Child& c, const std::string& mac, const std::string& want) {
    std::string last;
    if (testsupport::eventually([&] { return (last = table_row(c, mac)) == want; }, 30000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mac << " reads \"" << last << "\", not \"" << want << "\"";
}

std::string run_config(Child& c, std::initializer_list<std::string> lines) {
    std::string transcript;
    command(c, "configuration", kConfig);
    for (const std::string& l : lines) transcript += l + "\n" + without_log(command(c, l, kConfig));
    command(c, "exit", kGlobal);
    return transcript;
}

class StaticAddress : public ::testing::Test {
protected:
    void boot() {
        c_.reset();
        c_ = std::make_unique<Child>(board_args(dir_.path() + "/state"), true);
        ASSERT_TRUE(testsupport::console_enable(*c_)) << c_->output();
    }
    // The board goes away without "save" and boots again on its flash.
    void restart_without_save() {
        c_->kill_now();
        boot();
    }
    testsupport::TempDir dir_;
    std::unique_ptr<Child> c_;
};

TEST_F(StaticAddress, RefusalsWarnAndTheEntryIsInTheChipAndWrittenBackUpperCase) {
    ASSERT_NO_FATAL_FAILURE(boot());
    const std::string transcript = run_config(
        *c_, {
                 "static-address add 00-11-22-aa-bb-cc vid 1 port g2",
                 "static-address add 00-11-22-AA-BB-CC vid 1 port 3",
                 "static-address add 01-00-5e-00-00-01 vid 1 port 3",
                 "static-address add 00-11-22-33-44-55 vid 1 port 25",
                 "static-address add 00-11-22-33-44-55 vid 99 port 3",
                 "static-address add 00-11-22-33-44-5x vid 1 port 3",
                 "static-address add 00-11-22-33-44-55 vid 1 port g3",
                 "static-address delete 00-11-22-33-44-55 vid 1",
                 "static-address delete 00-11-22-33-44 vid 1",
                 // Seven more fill the table; the ninth is refused before its
                 // (multicast) address is looked at.
                 "static-address add 02-00-00-00-00-01 vid 1 port 1",
                 "static-address add 02-00-00-00-00-02 vid 1 port 2",
                 "static-address add 02-00-00-00-00-03 vid 1 port 3",
                 "static-address add 02:00:00:00:00:04 vid 1 port 4",
                 "static-address add 2-0-0-0-0-5 vid 1 port 5",
                 "static-address add 02-00-00-00-00-06 vid 1 port 6",
                 "static-address add 02-00-00-00-00-07 vid 1 port g1",
                 "static-address add 01-00-5e-00-00-01 vid 1 port 3",
             });
    expect_golden("static_address_commands.txt", transcript);
    const std::string lines = static_lines(*c_);
    expect_golden("static_address_runcfg.txt", lines);
    // In the chip's address table, as the address-table listing reads it.
    EXPECT_TRUE(row_becomes(*c_, "00-11-22-aa-bb-cc", "1 g2 Static"));
    EXPECT_TRUE(row_becomes(*c_, "02-00-00-00-00-04", "1 4 Static"));
    // Saved at once: a restart without "save" keeps all eight.
    ASSERT_NO_FATAL_FAILURE(restart_without_save());
    EXPECT_EQ(static_lines(*c_), lines);
    EXPECT_TRUE(row_becomes(*c_, "00-11-22-aa-bb-cc", "1 g2 Static"));
}

TEST_F(StaticAddress, ADeleteIsKeptOnlyBySave) {
    ASSERT_NO_FATAL_FAILURE(boot());
    run_config(*c_, {"static-address add 00-11-22-aa-bb-cc vid 1 port g2",
                     "static-address add 00-11-22-33-44-55 vid 1 port 7"});
    const std::string both = "static-address add 00-11-22-AA-BB-CC vid 1 port g2\n"
                             "static-address add 00-11-22-33-44-55 vid 1 port 7\n";
    ASSERT_EQ(static_lines(*c_), both);
    EXPECT_EQ(run_config(*c_, {"static-address delete 00-11-22-aa-bb-cc vid 1"}),
              "static-address delete 00-11-22-aa-bb-cc vid 1\n");
    EXPECT_EQ(static_lines(*c_), "static-address add 00-11-22-33-44-55 vid 1 port 7\n");
    EXPECT_TRUE(row_becomes(*c_, "00-11-22-aa-bb-cc", ""));
    EXPECT_TRUE(row_becomes(*c_, "00-11-22-33-44-55", "1 7 Static")) << "positive control";
    // Not saved: the entry is back after the restart, in the chip too.
    ASSERT_NO_FATAL_FAILURE(restart_without_save());
    EXPECT_EQ(static_lines(*c_), both);
    EXPECT_TRUE(row_becomes(*c_, "00-11-22-aa-bb-cc", "1 g2 Static"));
    // With "save" the delete stays.
    run_config(*c_, {"static-address delete 00-11-22-aa-bb-cc vid 1"});
    command(*c_, "save", kGlobal);
    ASSERT_NO_FATAL_FAILURE(restart_without_save());
    EXPECT_EQ(static_lines(*c_), "static-address add 00-11-22-33-44-55 vid 1 port 7\n");
}

}  // namespace

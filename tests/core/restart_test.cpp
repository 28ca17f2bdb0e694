/*
 * Checks that what one process stores is there for the next. Each test runs a child program twice
 * on one temporary directory, first to write and then to read, so nothing can pass between the
 * runs in memory. run() waits for the child's exit before it returns the printed text, and the
 * tests search that text.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace {

std::string run(const std::string& state, std::vector<std::string> args) {
    args.insert(args.begin(), {STORE_PROBE_PATH, state});
    testsupport::Child c(args);
    EXPECT_EQ(c.wait_exit(30000), 0);
    return c.output();
}

TEST(Restart, NvramVariablesSurvive) {
    testsupport::TempDir dir;
    std::string out = run(dir.path(), {"nvram-set", "vlan", "#0123", "nvram-set", "ssh", "on", "nvram-commit"});
    EXPECT_NE(out.find("commit=0"), std::string::npos) << out;
    out = run(dir.path(), {"nvram-get", "vlan", "nvram-get", "ssh", "nvram-get", "gone"});
    EXPECT_NE(out.find("vlan=#0123\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ssh=on\n"), std::string::npos) << out;
    EXPECT_NE(out.find("gone=<unset>\n"), std::string::npos) << out;
}

TEST(Restart, FilesSurviveWithTheirContentAndTimes) {
    testsupport::TempDir dir;
    std::string out = run(dir.path(), {"clock-set", "1300000000", "fs-write", "/https.pem", "KEY DATA", "fs-stat",
                                       "/https.pem"});
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    // The rest of the line from "mtime=" on is kept too, so the second run must print all of it
    // unchanged, not just the time set above.
    auto stat_line = out.substr(out.find("mtime="));
    stat_line = stat_line.substr(0, stat_line.find('\n'));
    EXPECT_NE(stat_line.find("mtime=1300000000"), std::string::npos) << stat_line;
    out = run(dir.path(), {"fs-stat", "/https.pem", "fs-cat", "/https.pem"});
    EXPECT_NE(out.find(stat_line), std::string::npos) << out;
    EXPECT_NE(out.find("content=KEY DATA\n"), std::string::npos) << out;
}

}  // namespace

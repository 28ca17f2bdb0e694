// Saved settings and the flash log across a restart of the board process.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace {

// Runs the probe program once per call, so what a later call reports can only come from the state
// folder. A wrong exit code is recorded without stopping, and the output is still returned for the
// checks. Calls within a test must share one folder and keep their order.
std::string run(const std::string& state, std::vector<std::string> args) {
    args.insert(args.begin(), {SETTINGS_PROBE_PATH, state});
    testsupport::Child c(args);
    EXPECT_EQ(c.wait_exit(60000), 0);
    return c.output();
}

TEST(SettingsRestart, SavedItemsLoadAfterRestart) {
    testsupport::TempDir dir;
    std::string out = run(dir.path(), {"load"});
    EXPECT_NE(out.find("load=0 a=0 text=\n"), std::string::npos) << out;  // nothing saved yet
    out = run(dir.path(), {"save", "0xfeedf00d", "stack room 3"});
    EXPECT_NE(out.find("save=1"), std::string::npos) << out;
    out = run(dir.path(), {"load"});
    // 4277006349 is 0xfeedf00d in decimal; it exceeds the signed 32-bit range.
    EXPECT_NE(out.find("load=1 a=4277006349 text=stack room 3\n"), std::string::npos) << out;
}

TEST(SettingsRestart, FlashLogContinuesAfterRestart) {
    testsupport::TempDir dir;
    std::string out = run(dir.path(), {"log", "3", "first run", "log-info"});
    EXPECT_NE(out.find("first=0 count=3\n"), std::string::npos) << out;
    // The first log-info runs before anything new is logged, so it shows the earlier process's
    // records alone.
    out = run(dir.path(), {"log-info", "log", "1", "second run", "log-info"});
    EXPECT_NE(out.find("first=0 count=3\nrec 0 first run 0\nrec 1 first run 1\nrec 2 first run 2\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("first=0 count=4\n"), std::string::npos) << out;
    // Record numbers continue at 3, while the text's own counter restarts at 0.
    EXPECT_NE(out.find("rec 3 second run 0\n"), std::string::npos) << out;
}

}  // namespace

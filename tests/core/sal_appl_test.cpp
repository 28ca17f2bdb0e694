/*
 * Tests property files, console output, debug messages and file names on a test board. SetUp
 * starts the layer anew for each test and discards what it prints, so the tests can compare whole
 * captured texts. slurp and put reach the store through fio_fopen, not through the sal calls under
 * test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/nvram.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "platform/fileio.h"
#include "tests/core/log_capture.h"
#include "tests/support/test_board.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::string slurp(const char* path) {
    FILE* f = fio_fopen(path, "r");
    if (!f) return "<missing>";
    std::string s;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

void put(const char* path, const std::string& text) {
    FILE* f = fio_fopen(path, "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

class SalAppl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(nvram_init(), 0);
        // The prefix test relies on this: output of the thread recorded here is expected bare,
        // that of another thread with its name in front.
        sal_thread_main_set(sal_thread_self());
        CaptureStdout();
        ASSERT_EQ(sal_appl_init(), 0);
        GetCapturedStdout();
    }
    testsupport::TestBoard tb_;
};

TEST_F(SalAppl, PropertyFileRules) {
    EXPECT_STREQ(sal_config_get("os"), "ecos") << "defaults without a file";
    put("/config.bcm",
        "# comment\n"
        "\n"
        "phy_automedium_ge0=0\n"
        "foo=bar\n"
        "bad line\n"
        "foo=baz\n"
        "a = b \t\n");
    CaptureStdout();
    ASSERT_EQ(sal_config_refresh(), 0);
    std::string out = GetCapturedStdout();
    EXPECT_STREQ(sal_config_get("phy_automedium_ge0"), "0") << "the file replaces a default";
    EXPECT_STREQ(sal_config_get("foo"), "bar") << "the first definition wins";
    EXPECT_STREQ(sal_config_get("a "), " b") << "split at '=', nothing trimmed but the line end";
    EXPECT_EQ(out,
              "sal_config_refresh: format error in config.bcm on line 5 (ignored)\n"
              "sal_config_refresh: ignoring duplicate entry \"foo\"\n"
              "                    config.bcm line 6 (first defined on line 4)\n");

    ASSERT_EQ(sal_config_set("foo", "new"), 0);
    ASSERT_EQ(sal_config_set("added", "1"), 0);
    // A null value deletes a property. That fails for a name that is not set, as "unknown" shows,
    // and an empty name is refused.
    ASSERT_EQ(sal_config_set("phy_automedium_ge0", nullptr), 0);
    EXPECT_EQ(sal_config_set("", "x"), -1);
    EXPECT_EQ(sal_config_set("unknown", nullptr), -1);
    CaptureStdout();
    ASSERT_EQ(sal_config_flush(), 0);
    out = GetCapturedStdout();
    EXPECT_EQ(out, "sal_config_flush: format error in config.bcm on line 5 (removed)\n");
    // The flush edits the file in place. Comments and blank lines stay, the deleted property and
    // the duplicate are commented out, foo gets its new value where it stood, and the bad line
    // goes. Properties the file did not have, defaults included, follow at the end.
    EXPECT_EQ(slurp("/config.bcm"),
              "# comment\n"
              "\n"
              "#phy_automedium_ge0=0\n"
              "foo=new\n"
              "#foo=baz\n"
              "a = b\n"
              "added=1\n"
              "phy_fiber_pref_ge1=1\n"
              "phy_fiber_pref_ge0=1\n"
              "phy_automedium_ge1=1\n"
              "os=ecos\n");
    EXPECT_EQ(slurp("/config.tmp"), "<missing>");

    char* name = nullptr;
    char* value = nullptr;
    int n = 0;
    while (sal_config_get_next(&name, &value) == 0) ++n;
    // Seven are left: foo, "a ", added and the four defaults at the end of the file. The deleted
    // property is not visited.
    EXPECT_EQ(n, 7);
}

TEST_F(SalAppl, ConsoleOutputOfOtherThreadsIsPrefixed) {
    CaptureStdout();
    // The text arrives as an argument, so its "%d" must come out as it is; formatting the result a
    // second time would change it.
    sal_console_printf("%s", "100% sure %d\n");
    // Static because the thread function is a lambda without captures, which cannot reach a local
    // variable. It is cleared before the thread starts, as a static keeps its value when the test
    // is repeated.
    static volatile bool done;
    done = false;
    sal_thread_t t = sal_thread_create(
        "bcmLINK.0", 16384, 50,
        [](void*) {
            sal_console_printf("link %d up\n", 3);
            done = true;
        },
        nullptr);
    ASSERT_NE(t, SAL_THREAD_ERROR);
    // The bound turns a thread that never finishes into a failed comparison instead of a hang.
    for (int i = 0; i < 100000 && !done; ++i) sal_thread_yield();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "100% sure %d\n[bcmLINK.0]link 3 up\n");
}

TEST_F(SalAppl, DebugMessagesReachTheLogCore) {
    logtest::Capture logs;
    CaptureStdout();
    // The first message is logged but not printed, as not all its flags are on. The second is both
    // logged and printed, the third neither, which leaves two records and one printed line.
    sal_debugf(0x00200000 | 0x4, "table %d\n", 1);
    sal_debugf(0x08000000, "careful\n");
    sal_debugf(0x80, "not logged\n");
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "careful\n") << "printed only when all its flags are on";
    ASSERT_EQ(logs.records.size(), 2u);
    EXPECT_EQ(logs.records[0].level, 0);
    EXPECT_EQ(logs.records[0].module, 2u);
    EXPECT_EQ(logs.records[1].level, 1);
    EXPECT_EQ(logs.records[1].module, 32u);
}

TEST_F(SalAppl, FileNamesAreBounded) {
    char out[16];
    EXPECT_EQ(sal_expand_file("abc", out, sizeof out), 0);
    EXPECT_STREQ(out, "/abc");
    EXPECT_EQ(sal_expand_file("flash:x/y", out, sizeof out), 0);
    EXPECT_STREQ(out, "/x/y");
    // With the leading slash and the terminator this name needs 25 bytes, and the buffer has 16.
    EXPECT_EQ(sal_expand_file("a-name-that-is-too-long", out, sizeof out), -1);
    CaptureStdout();
    EXPECT_EQ(sal_fopen(std::string(400, 'n').c_str(), "w"), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Error: Cannot expand file name\n");
    ASSERT_EQ(sal_mkdir("d"), 0);
    // The path enters d, goes back up, enters d again and stays there, so the directory reported
    // must be the plain "/d".
    ASSERT_EQ(sal_cd("d/../d/./"), 0);
    char cwd[64];
    EXPECT_STREQ(sal_getcwd(cwd, sizeof cwd), "/d");
}

}  // namespace

// The pieces of the logging and time pages that are plain functions: the
// record pages' navigator, the CSV field quoting, the text of the last
// SNTP result.
#include <gtest/gtest.h>

#include <string>

#include "web/web_logging.h"
#include "web/web_time.h"

namespace {

// The navigator as the page prints it: current page plain, others in [].
std::string shown(uint32_t p, uint32_t n) {
    // Nine slots hold the widest row: three first pages, three around the current one and three
    // last, as 7 of 20 fills them with 1 2 3, 6 7 8, 18 19 20. The array starts uninitialised and
    // the loop reads all nine, so the builder must also set kind to 0 in the slots it leaves
    // unused.
    logview_pager_slot s[9];
    logview_pager_build(p, n, s);
    std::string out;
    for (const logview_pager_slot& x : s) {
        if (x.kind == 0) continue;
        out += x.page == p ? std::to_string(x.page) : "[" + std::to_string(x.page) + "]";
        // The separator belongs to the slot before it: for 7 of 20, pages 3 and 8 carry kind 3 and
        // the final page adds nothing.
        out += x.kind == 2 ? ", " : x.kind == 3 ? " ... " : "";
    }
    return out;
}

TEST(LogviewPager, EveryPlaceOfTheCurrentPage) {
    const struct {
        uint32_t p, n;
        const char* text;
    } cases[] = {
        {1, 1, "1"},
        {2, 3, "[1], 2, [3]"},
        {9, 9, "[1], [2], [3], [4], [5], [6], [7], [8], 9"},
        {1, 20, "1, [2], [3] ... [18], [19], [20]"},
        {2, 20, "[1], 2, [3] ... [18], [19], [20]"},
        {3, 20, "[1], [2], 3, [4] ... [18], [19], [20]"},
        {4, 20, "[1], [2], [3], 4, [5] ... [18], [19], [20]"},
        {5, 20, "[1], [2], [3], [4], 5, [6] ... [18], [19], [20]"},
        {7, 20, "[1], [2], [3] ... [6], 7, [8] ... [18], [19], [20]"},
        {16, 20, "[1], [2], [3] ... [15], 16, [17], [18], [19], [20]"},
        {17, 20, "[1], [2], [3] ... [16], 17, [18], [19], [20]"},
        {18, 20, "[1], [2], [3] ... [17], 18, [19], [20]"},
        {19, 20, "[1], [2], [3] ... [18], 19, [20]"},
        {20, 20, "[1], [2], [3] ... [18], [19], 20"},
        {5, 10, "[1], [2], [3], [4], 5, [6] ... [8], [9], [10]"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.p, c.n), c.text) << c.p << " of " << c.n;
}

// The room includes the terminator. For ab"cd, the two letters, a doubled quote and the terminator
// need 5 bytes; with 4 the output stops after ab.
TEST(LogCsv, QuotesAreDoubledAndNeverCutInHalf) {
    const struct {
        const char* text;
        size_t room;
        const char* out;
    } cases[] = {
        {"plain", 64, "plain"},
        {"say \"hi\", then go", 64, "say \"\"hi\"\", then go"},
        {"ab\"cd", 4, "ab"},  // the doubled quote does not fit whole
        {"ab\"cd", 5, "ab\"\""},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        char out[64];
        // The return value is the count of characters written, also when the text was cut.
        EXPECT_EQ(logcsv_quote(out, c.room, c.text), std::string(c.out).size()) << c.text;
        EXPECT_STREQ(out, c.out);
    }
}

// Texts with a time end in a line feed, the others do not. Result 9 stands for a code without its
// own text.
TEST(SntpResultText, EachResult) {
    const int32_t t = 1167609605;  // 5 s after midnight, 1 January 2007
    const struct {
        int result;
        const char* text;
    } cases[] = {
        {0, "N/A"},
        {1, "OK at Mon Jan 01 00:00:05 2007\n"},
        {2, "Invalid parameter(s)"},
        {3, "Host not found"},
        {4, "Connection failed at Mon Jan 01 00:00:05 2007\n"},
        {5, "Connection failed at Mon Jan 01 00:00:05 2007\n"},
        {9, "Error at Mon Jan 01 00:00:05 2007\n"},
    };
    for (const auto& c : cases) {
        char out[64];
        sntp_result_text(c.result, t, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.result;
    }
}

}  // namespace

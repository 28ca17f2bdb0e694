/*
 * Pins down the system's own printf-style formatter by feeding it formats and comparing both the
 * text and the returned length. A variadic helper calls sal_vsnprintf on a pre-filled buffer and
 * returns the two together, and tables of cases run through it. The remaining tests cover cut
 * output, a size of 0 and the form without a size.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/sal.h"

namespace {

// Calls the formatter without the compiler's printf checks, so that the
// layer's own conversions ("%O", unknown letters) can be fed to it.
struct Out {
    std::string text;
    // Length of the full output without the terminator, which can be more than the text above
    // holds.
    int ret;
};
// The buffer has 256 bytes, so size must not be larger than that.
Out fmt_sized(size_t size, const char* format, ...) {
    char buf[256];
    // Filled with a visible character, so that text running on past a missing terminator shows up
    // as # signs.
    std::memset(buf, '#', sizeof buf);
    va_list ap;
    va_start(ap, format);
    int r = sal_vsnprintf(buf, size, format, ap);
    va_end(ap);
    // With size 0 not even a terminator is written, so the buffer must not be read as a string.
    return {size ? std::string(buf) : std::string(), r};
}
#define FMT(...) fmt_sized(256, __VA_ARGS__)

struct Case {
    Out got;
    const char* want;
};

// Precision sets the least number of digits and width pads around them: "%5.3d" turns 7 into 007
// and then adds two blanks. A precision also switches off the 0 flag. %h keeps the low 16 bits, so
// 0x18000 becomes 0x8000, or -32768. Where this layer differs from standard C, the table fixes its
// own rule: "%.0s" prints the whole text, %p has no 0x, and an unknown letter prints as itself.
TEST(Format, FlagsWidthPrecisionAndConversions) {
    const Case cases[] = {
        {FMT("%5.3d", 7), "  007"},
        {FMT("%-4x|", 255), "ff  |"},
        {FMT("%#X", 255), "0XFF"},
        {FMT("%#x", 255), "0xff"},
        {FMT("%#o", 8), "010"},
        {FMT("%O", 8), "10"},
        {FMT("%x %X", 0xdeadbeefu, 0xdeadbeefu), "deadbeef DEADBEEF"},
        {FMT("%hd", 65535), "-1"},
        {FMT("%hu", 65535), "65535"},
        {FMT("%hx", 0x12345), "2345"},
        {FMT("%hd", 0x18000), "-32768"},
        {FMT("%q"), "q"},
        {FMT("%-+q"), "q"},
        {FMT("100%%"), "100%"},
        {FMT("%+d % d %d", 5, 5, -5), "+5  5 -5"},
        {FMT("%05d", -42), "-0042"},
        {FMT("%+05d", 42), "+0042"},
        {FMT("%05.3d", 7), "  007"},
        {FMT("%.5d", -42), "-00042"},
        {FMT("%-05d|", 42), "42   |"},
        {FMT("%*d", 5, 42), "   42"},
        {FMT("%*d|", -5, 42), "42   |"},
        {FMT("%.*d", 4, 42), "0042"},
        {FMT("%d %i", INT_MIN, INT_MAX), "-2147483648 2147483647"},
        {FMT("%u", 4294967295u), "4294967295"},
        {FMT("%ld %lu", 7L, 8UL), "7 8"},
        {FMT("%p", reinterpret_cast<void*>(0x1234)), "1234"},
        {FMT("%c%3c%-3c|", 'a', 'b', 'c'), "a  bc  |"},
        {FMT("%s", "text"), "text"},
        {FMT("%6s|%-6s|", "ab", "cd"), "    ab|cd    |"},
        {FMT("%.3s", "abcdef"), "abc"},
        {FMT("%.0s", "abc"), "abc"},
        {FMT("%.*s", 2, "abc"), "ab"},
        {FMT("%s", static_cast<const char*>(nullptr)), "(null)"},
        {FMT("abc%"), "abc"},
        {FMT("%-"), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.text, c.want);
        EXPECT_EQ(c.got.ret, static_cast<int>(std::strlen(c.want))) << c.want;
    }
}

// Values up to 4294967295 are printed in full; the larger ones here switch to a mantissa and a
// bare exponent, as in 5.00e9. Width and the 0 flag still apply, and the sign goes before the
// zeros.
TEST(Format, Doubles) {
    const Case cases[] = {
        {FMT("%f", 3.14159), "3.141590"},
        {FMT("%.2f", 5e9), "5.00e9"},
        {FMT("%f", 1e10), "1.000000e10"},
        {FMT("%.2f", -2.5), "-2.50"},
        {FMT("%.1f", 0.05), "0.1"},
        {FMT("%.3f", 0.0), "0.000"},
        {FMT("%8.3f|%-8.1f|", 1.5, 1.5), "   1.500|1.5     |"},
        {FMT("%09.2f", -1.5), "-00001.50"},
        {FMT("%+.1f", 2.0), "+2.0"},
        {FMT("%.2f", 4294967295.0), "4294967295.00"},
        {FMT("%f", NAN), "nan"},
        {FMT("%f %5f", -INFINITY, INFINITY), "-inf   inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.text, c.want);
        EXPECT_EQ(c.got.ret, static_cast<int>(std::strlen(c.want))) << c.want;
    }
}

TEST(Format, NStoresNothing) {
    int n = 77;
    // %n takes its pointer argument without writing through it. If the argument were not consumed,
    // the %d after it would print something other than 5.
    Out o = FMT("ab%ncd%d", &n, 5);
    EXPECT_EQ(o.text, "abcd5");
    EXPECT_EQ(n, 77);
}

TEST(Format, TruncationKeepsTheWholeLength) {
    // One byte of the size goes to the terminator: size 5 leaves "1234", and 12345 needs 6. The
    // return value stays 5 throughout, so a caller sees a cut when it is not below the size.
    struct T {
        size_t size;
        const char* want;
    } cases[] = {{4, "123"}, {1, ""}, {5, "1234"}, {6, "12345"}, {100, "12345"}};
    for (const auto& c : cases) {
        Out o = fmt_sized(c.size, "%d", 12345);
        EXPECT_EQ(o.text, c.want) << c.size;
        EXPECT_EQ(o.ret, 5) << c.size;
    }
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(sal_snprintf(buf, 0, "%s", "hello"), 5);
    EXPECT_EQ(buf[0], 'x') << "size 0 writes nothing";
    // Padding counts in the result: ten columns plus the bar make 11, while the 4-byte buffer
    // keeps "ab", one blank and the terminator.
    EXPECT_EQ(sal_snprintf(buf, sizeof buf, "%-10s|", "ab"), 11);
    EXPECT_STREQ(buf, "ab ");
}

TEST(Format, UnboundedForms) {
    char buf[64];
    // There is no size to stop the output, so the caller's buffer must hold all of it, here 6
    // characters and the terminator.
    EXPECT_EQ(sal_sprintf(buf, "%s=%d", "unit", 3), 6);
    EXPECT_STREQ(buf, "unit=3");
}

}  // namespace

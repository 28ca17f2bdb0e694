/*
 * Exercises the small shared helpers: list and number parsing, bitmaps, MAC arithmetic,
 * formatting, bit swaps, CRC, sorting, memory helpers and the decoding of typed keys. Most tests
 * are tables whose rows give an input with its expected result, so the rows are the record of how
 * odd input is treated. The functions are tested apart from each other and need no board or flash.
 * Output variables are often pre-filled with a value no case expects, to show whether a call wrote
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/sal.h"

namespace {

// A validator returns 0 to accept the range first to last; any other value makes the parse fail.
int accept_all(int, int) { return 0; }
int refuse_seven(int first, int last) { return first <= 7 && 7 <= last; }

// Lists the set bits below limit. Each search starts one past the last hit; starting at the hit
// itself would find it forever.
std::vector<int> bits_of(const uint8_t* bm, int limit) {
    std::vector<int> r;
    for (int n = bitmap_find_next(bm, 0, limit); n >= 0; n = bitmap_find_next(bm, n + 1, limit)) r.push_back(n);
    return r;
}

// Malformed text fails, but numbers outside the limits are skipped and still give 0. "4090-4100"
// is dropped whole, not trimmed at 4095. A range must rise, so 3-3 is an error, and a single
// trailing comma is accepted.
TEST(ListParse, ItemsRangesBlanksAndFailures) {
    struct Case {
        const char* text;
        int result;
        std::vector<int> bits;
        // In the row that uses refuse_seven, 1 is already set when 6-8 is refused, and 9 is never
        // reached. Bits set before a failure stay set, so a caller must not use the bitmap after
        // -1.
        list_validator_t validator = accept_all;
    } cases[] = {
        {"1, 3 - 5 ,10,", 0, {1, 3, 4, 5, 10}},
        {"", 0, {}},
        {" \t\r\n", 0, {}},
        {"3-3", -1, {}},
        {"5-4", -1, {}},
        {"2,x", -1, {2}},
        {"5000", 0, {}},
        {"4090-4100", 0, {}},
        {"4095", 0, {4095}},
        {"0", 0, {}},
        {"-3", -1, {}},
        {"1,,2", -1, {1}},
        {"1-", -1, {}},
        {"1 2", -1, {}},
        {"1-2-3", -1, {}},
        {"1,6-8,9", -1, {1}, refuse_seven},
    };
    for (const auto& c : cases) {
        // 513 bytes hold 4104 bits, enough for the highest value, 4095, and for the scan up to
        // 4100, which would show a bit set past the limit.
        uint8_t bm[513] = {};
        // With minimum 1 and offset 1, the bit number equals the value, so the table can list
        // values directly.
        EXPECT_EQ(list_parse_to_bitmap(c.text, bm, 1, 4095, 1, c.validator), c.result) << c.text;
        EXPECT_EQ(bits_of(bm, 4100), c.bits) << c.text;
    }
    uint8_t bm[4] = {};
    EXPECT_EQ(list_parse_to_bitmap(nullptr, bm, 1, 10, 0, accept_all), -1);
    EXPECT_EQ(list_parse_to_bitmap("1", nullptr, 1, 10, 0, accept_all), -1);
    EXPECT_EQ(list_parse_to_bitmap("1", bm, 1, 10, 0, nullptr), -1);
    EXPECT_EQ(list_parse_to_bitmap("3,5", bm, 3, 10, 0, accept_all), 0);
    EXPECT_EQ(bits_of(bm, 32), (std::vector<int>{0, 2})) << "value - minimum + offset";
}

// Bit n lives in byte n / 8 under mask 1 << (n % 8), so bit 9 is 0x02 in byte 1.
TEST(Bitmap, Operations) {
    uint8_t a[4] = {};
    bitmap_set(a, 0);
    bitmap_set(a, 9);
    bitmap_set(a, 31);
    EXPECT_EQ(a[0], 0x01);
    EXPECT_EQ(a[1], 0x02);
    EXPECT_EQ(a[3], 0x80);
    EXPECT_EQ(bitmap_test(a, 9), 1);
    EXPECT_EQ(bitmap_test(a, 8), 0);
    EXPECT_EQ(bitmap_count(a, 4), 3);
    EXPECT_EQ(bitmap_find_next(a, 1, 32), 9);
    // The start is included and the limit is not: searching from 9 up to 9 covers nothing although
    // bit 9 is set, and bit 31 needs a limit of 32.
    EXPECT_EQ(bitmap_find_next(a, 9, 9), -1);
    EXPECT_EQ(bitmap_find_next(a, 10, 31), -1);
    EXPECT_EQ(bitmap_find_next(a, 10, 32), 31);
    bitmap_clear(a, 9);
    EXPECT_EQ(bitmap_test(a, 9), 0);
    uint8_t b[4] = {0, 0xf0, 0, 0};
    uint8_t out[4];
    bitmap_or(a, b, out, 4);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0xf0);
    EXPECT_EQ(bitmap_differ(a, b, 4), 1);
    EXPECT_EQ(bitmap_differ(a, a, 4), 0);
}

TEST(Mac, TextAndArithmetic) {
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    char buf[MAC_STR_LEN];
    EXPECT_STREQ(mac_to_str(buf, mac), "00:1a:2b:3c:4d:5e");
    // The address is added to as one 48-bit number with the last byte lowest. A carry from 0xff
    // moves into the byte before it, -1 borrows the same way, and all ones plus 1 wraps to zero.
    struct Case {
        uint8_t in[6];
        int n;
        uint8_t out[6];
    } cases[] = {
        {{0, 0, 0, 0, 0, 0xff}, 1, {0, 0, 0, 0, 1, 0}},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 1, {0, 0, 0, 0, 0, 0}},
        {{0x00, 0x10, 0x18, 0x58, 0x36, 0x01}, 25, {0x00, 0x10, 0x18, 0x58, 0x36, 0x1a}},
        {{0, 0, 0, 1, 0, 0}, -1, {0, 0, 0, 0, 0xff, 0xff}},
    };
    for (const auto& c : cases) {
        uint8_t m[6];
        // mac_add changes its argument in place, so it works on a copy.
        std::memcpy(m, c.in, 6);
        mac_add(m, c.n);
        EXPECT_EQ(0, std::memcmp(m, c.out, 6)) << c.n;
    }
}

// The prefix picks the base: 0x, 0b or a leading 0 for octal. A digit too large for its base still
// counts at its own value, so "0b12" is 1 * 2 + 2 = 4 and "09" is 9. Signed results wrap at 32
// bits, which turns 4294967295 into -1, and the unsigned parser takes no minus sign.
TEST(Numbers, ParseIntAndUint) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"123", 123}, {"-123", -123}, {"0x1f", 31}, {"0X1F", 31}, {"017", 15}, {"09", 9},
        {"0xg", 16},  {"0b101", 5},   {"0b12", 4},  {"abc", 0},   {"", 0},     {"12ab", 12},
        {"0x", 0},    {"-0x10", -16}, {"4294967295", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(util_parse_int(c.text), c.value) << c.text;
    EXPECT_EQ(util_parse_uint("4294967295"), 4294967295u);
    EXPECT_EQ(util_parse_uint("-1"), 0u);
    EXPECT_EQ(util_parse_int(nullptr), 0);
}

TEST(Numbers, ParseU64) {
    struct Case {
        const char* text;
        int result;
        uint32_t low, high;
    } cases[] = {
        {"0x100000000", 0, 0, 1},
        {"12a", -1, 0, 0},
        {"", 0, 0, 0},
        {"4294967295", 0, 0xffffffffu, 0},
        {"0x0123456789abcdef", 0, 0x89abcdef, 0x01234567},
        {"0x1123456789abcdef0", 0, 0x9abcdef0, 0x12345678},  // digits beyond bit 63 dropped
        {"0x12g", -1, 0, 0},
        {"0x", 0, 0, 0},
        {"0X7FFFFFF", 0, 0x7ffffff, 0},
    };
    for (const auto& c : cases) {
        // w[0] receives the low word and w[1] the high one. The sevens show whether both were
        // written; after a failure the contents are not checked.
        uint32_t w[2] = {7, 7};
        EXPECT_EQ(util_parse_u64(c.text, w), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(w[0], c.low) << c.text;
            EXPECT_EQ(w[1], c.high) << c.text;
        }
    }
}

// A separator of 0 means no grouping. The largest 64-bit value takes 26 characters with commas, so
// a caller's buffer needs at least 27 bytes.
TEST(Numbers, Formatting) {
    char buf[32];
    struct Dec {
        uint64_t v;
        char sep;
        const char* want;
    } decs[] = {{1234567, ',', "1,234,567"}, {0, ',', "0"},         {123, ',', "123"},
                {1000, '.', "1.000"},        {1234567, 0, "1234567"}, {18446744073709551615ull, ',', "18,446,744,073,709,551,615"}};
    for (const auto& c : decs) {
        format_uint64_dec(buf, c.v, c.sep);
        EXPECT_STREQ(buf, c.want);
    }
    // The low word is passed first but printed last.
    EXPECT_STREQ(util_format_u64_hex(0x89abcdef, 0x1, buf), "0x0000000189abcdef");

    // The third column is a multiplier that keeps decimals in an integer: 1500000 is 1.5 M, times
    // 100 gives 150. T is the largest unit here, so 3000 T times 10 comes out as 30000.
    struct Scaled {
        uint64_t v;
        int base, prec;
        const char* unit;
        uint32_t out;
    } scaled[] = {
        {1536, 1024, 100, "K", 154},
        {1024, 1024, 100, "", 102400},
        {999, 1000, 10, "", 9990},
        {1500000, 1000, 100, "M", 150},
        {5000000000ull, 1000, 1, "G", 5},
        {3000000000000000ull, 1000, 10, "T", 30000},
    };
    for (const auto& c : scaled) {
        uint32_t out = 99;
        const char* unit = util_format_scaled(c.v, c.base, c.prec, &out);
        ASSERT_NE(unit, nullptr) << c.v;
        EXPECT_STREQ(unit, c.unit) << c.v;
        EXPECT_EQ(out, c.out) << c.v;
    }
    uint32_t out = 99;
    // A multiplier of 3 is not supported: the result is null and the output is set to 0, so
    // callers must test the pointer before using the text.
    EXPECT_EQ(util_format_scaled(10, 1000, 3, &out), nullptr);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(util_format_scaled(10, 1023, 1, &out), nullptr);
}

TEST(Bits, SwapsCountsAndReversals) {
    EXPECT_EQ(util_swap32(0x11223344), 0x44332211u);
    // Works on the low 16 bits alone; the upper half of the argument is dropped.
    EXPECT_EQ(util_swap16(0xaabb1122), 0x2211);
    EXPECT_EQ(util_popcount32(0), 0);
    EXPECT_EQ(util_popcount32(0xffffffff), 32);
    EXPECT_EQ(util_popcount32(0x80000001), 2);
    EXPECT_EQ(util_bit_rev8(0x01), 0x80);
    EXPECT_EQ(util_bit_rev8(0xa0), 0x05);
    // Bits are reversed inside each byte and the bytes keep their places: 01 becomes 80, 02
    // becomes 40, 03 becomes c0 and 80 becomes 01.
    EXPECT_EQ(util_bit_rev_bytes32(0x01020380), 0x8040c001u);
    const char* hex = "0123456789abcdefABCDEFg ";
    const int want[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 0, 0};
    // The last two characters are no hex digits and also give 0, so the caller has to check first
    // whether a character is a digit.
    for (int i = 0; hex[i]; ++i) EXPECT_EQ(hex_digit_value(hex[i]), want[i]) << hex[i];
}

TEST(Crc32, MatchesZlib) {
    // Reference values from python3's zlib.crc32.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    struct Case {
        std::vector<uint8_t> data;
        uint32_t zlib;
    } cases[] = {
        {{}, 0x00000000},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xcbf43926},
        {std::vector<uint8_t>(43), 0x414fa339},
        {all, 0x29058c73},
        {{0x00}, 0xd202ef8d},
        {std::vector<uint8_t>(64, 0xff), 0x0f6187ba},
    };
    const char* fox = "The quick brown fox jumps over the lazy dog";
    // Replaces the 43 zero bytes of the third case with the sentence, without its terminator.
    std::memcpy(cases[2].data.data(), fox, 43);
    for (const auto& c : cases) {
        uint32_t reg = util_crc32(0xffffffffu, c.data.data(), c.data.size());
        // The helper returns its raw register, which starts at all ones. Inverting it and swapping
        // its bytes gives the value zlib reports.
        EXPECT_EQ(util_swap32(~reg), c.zlib) << c.data.size();
        // Feeding in two pieces gives the same register.
        size_t half = c.data.size() / 2;
        uint32_t r2 = util_crc32(0xffffffffu, c.data.data(), half);
        // The second piece continues from the raw register; inverting or swapping it in between
        // would break the chain.
        r2 = util_crc32(r2, c.data.data() + half, c.data.size() - half);
        EXPECT_EQ(r2, reg);
    }
}

// Copies the values out, so the pointers need not be aligned for int, and compares instead of
// subtracting, which could overflow for distant values.
int cmp_int(void* a, void* b) {
    int x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : x > y;
}

TEST(ShellSort, SortsLikeStdSort) {
    std::mt19937 rng(7);
    // The counts lie on and just past 4, 13 and 40, members of the usual 3h + 1 gap series, with 0
    // and 1 as the sizes that need no work. Having just 50 possible values guarantees duplicates
    // at 200 elements.
    for (int count : {0, 1, 2, 4, 5, 13, 14, 40, 41, 200}) {
        std::vector<int> v(static_cast<size_t>(count));
        for (auto& x : v) x = static_cast<int>(rng() % 50) - 25;
        std::vector<int> want = v;
        std::sort(want.begin(), want.end());
        util_shell_sort(v.data(), count, sizeof(int), cmp_int);
        EXPECT_EQ(v, want) << count;
    }
}

TEST(ShellSort, ElementOf256BytesStopsTheSystem) {
    // The death test runs in a freshly started copy of the program, which is reliable even if
    // threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static uint8_t big[2][256];
    // The size must be strictly less than the sort's temporary buffer, so 256 already stops the
    // program before any comparison.
    EXPECT_DEATH(util_shell_sort(big, 2, 256, cmp_int), "User assertion failed: \"size < \\(int\\)sizeof\\(tmp\\)\"");
}

TEST(Memory, ArrayResizeAndAllocOnce) {
    uint32_t* a = nullptr;
    // The arguments are the new count and the old one, in elements. The old count tells the helper
    // where the added elements start, which it sets to zero; a wrong one would wipe or miss
    // entries.
    ASSERT_EQ(array_resize(&a, 3, 0), 0);
    a[0] = 1;
    a[1] = 2;
    a[2] = 3;
    ASSERT_EQ(array_resize(&a, 5, 3), 0);
    EXPECT_EQ(a[2], 3u);
    EXPECT_EQ(a[3], 0u);
    EXPECT_EQ(a[4], 0u);
    ASSERT_EQ(array_resize(&a, 2, 5), 0);
    EXPECT_EQ(a[1], 2u);
    // Resizing to 0 releases the array and clears the pointer, so nothing is left to free.
    ASSERT_EQ(array_resize(&a, 0, 2), 0);
    EXPECT_EQ(a, nullptr);

    void* slot = nullptr;
    ASSERT_EQ(util_alloc_once(&slot, 16, "test"), 0);
    void* first = slot;
    // The slot is already filled, so the second call keeps the block and succeeds. The caller
    // frees it once.
    ASSERT_EQ(util_alloc_once(&slot, 16, "test"), 0);
    EXPECT_EQ(slot, first);
    sal_free(slot);
    EXPECT_EQ(dbglog_open("x"), 0);
}

// A typed key by the one rule of every entry path: blanks before it
// dropped, a key in quotes the text they hold (not when that is empty or
// the quotes do not decode), anything else as typed.
TEST(SecretText, QuotedKeysDecodeOthersStayAsTyped) {
    struct Case {
        std::string typed, key;
        // Escapes count as the bytes they decode to: \x09 and "tab" give 4. Blanks after a closing
        // quote are dropped, but other text there makes the whole input count as typed. Unquoted
        // keys keep their trailing blanks. Blanks alone, or 17 characters against a limit of 16,
        // are refused.
        int length;  // -1: refused
    } cases[] = {
        {"plainkey", "plainkey", 8},
        {"  \tlead", "lead", 4},
        {"\"my key!\"", "my key!", 7},
        {"\"say \\\"hi\\\" \\\\\"  ", "say \"hi\" \\", 10},
        {"\"\\x09tab\"", "\ttab", 4},
        {"\"\"", "\"\"", 2},
        {"\"not closed", "\"not closed", 11},
        {"\"bad \\q\"", "\"bad \\q\"", 8},
        {"\"x\" after", "\"x\" after", 9},
        {"my key! \"q\" x ", "my key! \"q\" x ", 14},
        {"   ", "", -1},
        {std::string(17, 'k'), "", -1},
    };
    for (const Case& c : cases) {
        // One byte more than the limit of 16 passed below.
        char out[17];
        const int n = util_secret_text(c.typed.data(), int(c.typed.size()), out, 16);
        if (c.length < 0) {
            EXPECT_EQ(n, -1) << c.typed;
            continue;
        }
        EXPECT_EQ(n, c.length) << c.typed;
        // Compared by the returned length, so the check does not depend on a terminator.
        if (n >= 0) EXPECT_EQ(std::string(out, size_t(n)), c.key) << c.typed;
    }
}

}  // namespace

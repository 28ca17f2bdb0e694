/*
 * Drives the factory settings block in boot flash, read, extended and printed through the fcfg
 * calls, on a simulated board. One test opens the block, adds a value, commits it and checks the
 * flash image byte by byte, then prints the tuples through a callback that gathers text in a
 * shared string. The other lays hand-made blocks straight into the flash array and counts the
 * tuples that survive opening. Both call nvram_init first, since that brings the flash up.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/nvram.h"
#include "tests/core/flash_fixture.h"

namespace {

std::string g_printed;
// Printf-like callback for fcfg_print. It appends to g_printed, so a test clears that string
// first; a piece over 199 characters would be cut, though the return value still gives its full
// length.
int collect(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char buf[200];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_printed += buf;
    return n;
}

// Writes a block at 0x400: four mark bytes, the capacity low byte first, then the tuples from
// offset 6. The capacity counts those 6 header bytes too.
void lay_block(uint8_t* a, uint16_t cap, const std::string& body) {
    // The cap of 0x1000 keeps the 0xFFFF case from clearing flash far past the block.
    std::memset(a + 0x400, 0, cap > 0x1000 ? 0x1000 : cap);
    std::memcpy(a + 0x400, "FCFG", 4);
    a[0x404] = static_cast<uint8_t>(cap);
    a[0x405] = static_cast<uint8_t>(cap >> 8);
    std::memcpy(a + 0x406, body.data(), body.size());
}

TEST(Factory, SetAppendsCommitKeepsTheBootSector) {
    testsupport::TestBoard tb;
    ASSERT_EQ(nvram_init(), 0);  // brings up the flash package
    auto& chip = flashtest::board_flash(tb);
    chip.array()[0x10] = 0x12;      // boot loader bytes around the block
    chip.array()[0x9000] = 0x34;
    fcfg_block* b = fcfg_open();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(fcfg_length(b), 0x400u);
    std::string mac = fcfg_get(b, "macaddr");
    ASSERT_EQ(fcfg_set(b, "macaddr", "00-11-22-33-44-55"), 1);
    EXPECT_EQ(std::string(fcfg_get(b, "macaddr")), mac) << "the first tuple keeps winning";
    // The value alone is 1024 characters, as much as the whole block, so the set is refused and
    // leaves the block usable.
    EXPECT_EQ(fcfg_set(b, "big", std::string(0x400, 'x').c_str()), 0) << "beyond the capacity";
    ASSERT_EQ(fcfg_close(b, 1), 1);

    auto img = tb.read_flash_file();
    EXPECT_EQ(img[0x10], 0x12);
    EXPECT_EQ(img[0x9000], 0x34);
    EXPECT_EQ(img[0x404] | img[0x405] << 8, 0x400) << "capacity unchanged";
    std::string body(reinterpret_cast<const char*>(&img[0x406]), 60);
    // Two NULs in a row end the tuple list. The explicit length 2 matters, because a plain literal
    // would stop at its first NUL and give an empty search string.
    EXPECT_EQ(body.substr(0, body.find(std::string("\0\0", 2))),
              "macaddr=" + mac + std::string("\0", 1) + "macaddr=00-11-22-33-44-55");

    b = fcfg_open();
    ASSERT_NE(b, nullptr);
    g_printed.clear();
    fcfg_print(b, collect);
    EXPECT_EQ(g_printed, "macaddr=" + mac + "\nmacaddr=00-11-22-33-44-55\n");
    unsigned erases = chip.erase_count();
    ASSERT_EQ(fcfg_commit(b), 1);
    EXPECT_EQ(chip.erase_count(), erases) << "nothing changed, nothing written";
    fcfg_close(b, 0);
}

TEST(Factory, DamagedOrImpossibleBlocks) {
    // A block can open and still give no tuples: one bad text discards the good ones before it.
    // With capacity 12, 6 header bytes and the 6 of "abc=12" leave no room for the closing NUL.
    struct Case {
        const char* what;
        uint16_t cap;
        std::string body;
        bool opens;
        int tuples;
    } cases[] = {
        {"good", 64, std::string("a=1\0b=2\0", 8), true, 2},
        {"text without =", 64, std::string("a=1\0junk\0", 9), true, 0},
        {"last text runs past the capacity", 16, std::string("a=1\0bbbbbb", 10), true, 0},
        {"tuple beyond the capacity", 12, std::string("abc=12", 6), true, 0},
        {"capacity below 7", 6, "", false, 0},
        {"capacity past the sector", 0xFFFF, "", false, 0},
    };
    testsupport::TestBoard tb;
    ASSERT_EQ(nvram_init(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lay_block(flashtest::board_flash(tb).array(), c.cap, c.body);
        fcfg_block* b = fcfg_open();
        ASSERT_EQ(b != nullptr, c.opens);
        if (!b) continue;
        int n = 0;
        for (fcfg_tuple* t = b->head; t; t = t->next) ++n;
        EXPECT_EQ(n, c.tuples);
        fcfg_close(b, 0);
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/bcmutils.h"
#include "core/factory.h"
#include "core/nvram.h"
#include "platform/clock.h"
#include "tests/core/flash_fixture.h"
#include "tests/core/log_capture.h"

namespace {

constexpr uint32_t kRegionOff = (8u << 20) - 0x20000;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes an image of the given tuples bytes into the board's region.
void lay_region(sim::FlashChip& chip, const std::string& tuples, uint32_t len, bool good_crc) {
    uint8_t* n = chip.array() + kRegionOff;
    std::memset(n, 0, 0x20000);
    std::memcpy(n, "FLSH", 4);
    put32(n + 4, len);
    put32(n + 8, 0x0419u << 16 | 0x100);
    put32(n + 12, 0x80400000u);
    std::memcpy(n + 20, tuples.data(), tuples.size());
    uint32_t l = len < 20 ? 20 : (len > 0x20000 ? 0x20000 : len);
    uint8_t crc = board_crc8(n + 9, 11, 0xFF);
    crc = board_crc8(n + 20, l - 20, crc);
    n[8] = good_crc ? crc : static_cast<uint8_t>(crc ^ 0x5A);
}

TEST(Nvram, NewBoardDefaultsAndCommittedImage) {
    testsupport::TestBoard tb;
    EXPECT_STREQ(nvram_get("x"), "") << "before initialisation";
    EXPECT_EQ(nvram_set("x", "1"), 7);
    ASSERT_EQ(nvram_init(), 0);
    EXPECT_EQ(nvram_region_base(), 0xBC000000u + kRegionOff);
    EXPECT_STREQ(nvram_get("et1macaddr"), "00-10-18-58-36-02");
    EXPECT_STREQ(nvram_get("et0macaddr"), "00-10-18-58-36-01");
    EXPECT_EQ(nvram_get("missing"), nullptr);
    EXPECT_STREQ(nvram_get("sdram_init"), "0x0419");
    EXPECT_STREQ(nvram_get("sdram_config"), "0x0000");
    EXPECT_STREQ(nvram_get("sdram_refresh"), "0x8040");
    EXPECT_STREQ(nvram_get("sdram_ncdl"), "0x00000000");

    ASSERT_EQ(nvram_set("vlan", "#abc"), 0);
    const char* old = nvram_get("vlan");
    ASSERT_EQ(nvram_set("vlan", "#xyz"), 0);
    EXPECT_STREQ(nvram_get("vlan"), "#xyz");
    EXPECT_STREQ(old, "#abc") << "an earlier value stays readable until the commit";
    ASSERT_EQ(nvram_commit(), 0);
    EXPECT_STREQ(nvram_get("vlan"), "#xyz");

    auto img = tb.read_flash_file();
    const uint8_t* n = img.data() + kRegionOff;
    EXPECT_EQ(le32(n), NVRAM_MAGIC);
    uint32_t len = le32(n + 4);
    EXPECT_EQ(len % 4, 0u);
    // e: just past the last tuple's NUL.
    uint32_t e = 20;
    while (n[e]) e += static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(n + e))) + 1;
    EXPECT_GE(len, e + 2);
    EXPECT_LE(len, e + 5);
    EXPECT_EQ((le32(n + 8) >> 8) & 0xFF, 1u);
    EXPECT_EQ(le32(n + 8) >> 16, 0x0419u);
    uint8_t crc = board_crc8(n + 9, 11, 0xFF);
    EXPECT_EQ(n[8], board_crc8(n + 20, len - 20, crc));
    std::string all(reinterpret_cast<const char*>(n + 20), e - 20);
    EXPECT_NE(all.find(std::string("vlan=#xyz\0", 10)), std::string::npos);
}

TEST(Nvram, CommitThatDoesNotFitOrCannotEraseKeepsTheOldImage) {
    testsupport::TestBoard tb;
    ASSERT_EQ(nvram_init(), 0);
    ASSERT_EQ(nvram_set("a", "1"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    auto before = tb.read_flash_file();
    ASSERT_EQ(nvram_set("huge", std::string(0x20000, 'h').c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_NE(nvram_commit(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tb.read_flash_file(), before) << "nothing erased";
    EXPECT_EQ(nvram_get("huge")[0], 'h') << "memory keeps the value";
    ASSERT_EQ(nvram_unset("huge"), 0);

    plat_clock_set_scale(1e6);  // a failing erase polls for a while
    flashtest::board_flash(tb).fail_erase(true);
    ASSERT_EQ(nvram_set("b", "2"), 0);
    testing::internal::CaptureStdout();
    EXPECT_NE(nvram_commit(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("nvram_commit: Can't erase region at"), std::string::npos);
    EXPECT_EQ(out.find("Can't program"), std::string::npos) << "no program after a failed erase";
    EXPECT_EQ(tb.read_flash_file(), before);
}

TEST(Nvram, LoadingMalformedImages) {
    struct Case {
        const char* what;
        std::string tuples;
        uint32_t len;
        bool good_crc;
        std::vector<std::string> present, absent;
        bool crc_error;
    } cases[] = {
        {"good", std::string("a=1\0b=2\0\0", 9), 32, true, {"a", "b"}, {}, false},
        {"text without = stops", std::string("a=1\0junk\0b=2\0\0", 14), 36, true, {"a"}, {"b"}, false},
        {"bad CRC still loads", std::string("a=1\0\0", 5), 28, false, {"a"}, {}, true},
        // A header whose length cannot be is damaged: rebuilt empty.
        {"length past the region", std::string("a=1\0\0", 5), 0xFFFFFFF0u, true, {}, {"a"}, true},
        {"text runs to the end", std::string("a=1\0bbbbbbbb", 12), 32, true, {"a"}, {"bbbbbbbb"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TestBoard tb;
        logtest::Capture logs;
        lay_region(flashtest::board_flash(tb), c.tuples, c.len, c.good_crc);
        testing::internal::CaptureStdout();
        // Each case is a new board; NVRAM loads once per run, so the
        // image is loaded through the core operations.
        std::vector<uint8_t> buf(NVRAM_SPACE);
        if (nvram_region_base() == 0) {
            ASSERT_EQ(nvram_init(), 0);
        } else {
            ASSERT_EQ(nvram_core_init(), 0);
        }
        testing::internal::GetCapturedStdout();
        for (auto& p : c.present) EXPECT_NE(nvram_get(p.c_str()), nullptr) << p;
        for (auto& a : c.absent) EXPECT_EQ(nvram_get(a.c_str()), nullptr) << a;
        bool logged = false;
        for (auto& r : logs.records) logged = logged || (r.level == 0 && r.text.find("NVRAM") != std::string::npos);
        EXPECT_EQ(logged, c.crc_error);
    }
}

// A region without a usable header (a new state file of zeros, a header
// overwritten, random bytes, a commit cut short after its erase or before
// its magic) is rebuilt at the top of the flash, with a log line, and takes
// commits again.
TEST(Nvram, MissingOrDamagedHeaderIsRebuiltAndSavesAgain) {
    struct Case {
        const char* what;
        void (*damage)(uint8_t* flash, uint8_t* region);
        const char* logged;
    } cases[] = {
        {"flash of zeros", [](uint8_t* f, uint8_t*) { std::memset(f, 0, 8u << 20); }, "missing"},
        {"magic overwritten", [](uint8_t*, uint8_t* n) { std::memset(n, 0xFF, 4); }, "missing"},
        {"random bytes", [](uint8_t*, uint8_t* n) { for (uint32_t i = 0; i < 0x20000; ++i) n[i] = uint8_t(i * 131 + 7); }, "missing"},
        {"erased, not programmed", [](uint8_t*, uint8_t* n) { std::memset(n, 0xFF, 0x20000); }, "missing"},
        {"length word damaged", [](uint8_t*, uint8_t* n) { put32(n + 4, 0x00100000); }, "damaged"},
    };
    testsupport::TestBoard tb;
    logtest::Capture logs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logs.records.clear();
        auto& chip = flashtest::board_flash(tb);
        lay_region(chip, std::string("a=1\0\0", 5), 28, true);
        c.damage(chip.array(), chip.array() + kRegionOff);
        testing::internal::CaptureStdout();
        if (nvram_region_base() == 0) {
            EXPECT_EQ(nvram_init(), 0);
        } else {
            EXPECT_EQ(nvram_core_init(), 0);
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nvram_region_base(), 0xBC000000u + kRegionOff);
        EXPECT_NE(out.find("rebuilt empty"), std::string::npos) << out;
        bool logged = false;
        for (auto& r : logs.records)
            logged = logged || (r.level == 0 && r.text.find(std::string("NVRAM header ") + c.logged) != std::string::npos);
        EXPECT_TRUE(logged);
        EXPECT_EQ(nvram_get("a"), nullptr);
        EXPECT_STREQ(nvram_get("sdram_init"), "0x0419");
        EXPECT_EQ(std::memcmp(chip.array() + kRegionOff, "FLSH", 4), 0) << "the new header is on the flash";
        // It saves again, and what it saved is found at the next start.
        ASSERT_EQ(nvram_set("b", "2"), 0);
        ASSERT_EQ(nvram_commit(), 0);
        ASSERT_EQ(nvram_unset("b"), 0);
        ASSERT_EQ(nvram_core_init(), 0);
        EXPECT_STREQ(nvram_get("b"), "2");
    }
}

// A commit cut short (here: programming fails) leaves no magic behind, since
// the magic is programmed last; the next start rebuilds rather than load a
// half-written image.
TEST(Nvram, CommitCutShortLeavesNoMagic) {
    testsupport::TestBoard tb;
    ASSERT_EQ(nvram_init(), 0);
    ASSERT_EQ(nvram_set("a", "1"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    auto& chip = flashtest::board_flash(tb);
    EXPECT_FALSE(chip.unsynced()) << "a finished commit is durable";
    chip.fail_program(true);
    ASSERT_EQ(nvram_set("a", "2"), 0);
    testing::internal::CaptureStdout();
    EXPECT_NE(nvram_commit(), 0);
    testing::internal::GetCapturedStdout();
    chip.fail_program(false);
    EXPECT_NE(std::memcmp(chip.array() + kRegionOff, "FLSH", 4), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(nvram_core_init(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("rebuilt empty"), std::string::npos);
    EXPECT_EQ(nvram_get("a"), nullptr);
    ASSERT_EQ(nvram_set("a", "3"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    ASSERT_EQ(nvram_core_init(), 0);
    EXPECT_STREQ(nvram_get("a"), "3");
}

TEST(Nvram, RangesOtherUsersMustLeaveAlone) {
    testsupport::TestBoard tb;
    ASSERT_EQ(nvram_init(), 0);
    const uint32_t f = 0xBC000000u;
    struct Case {
        uint32_t addr, len;
        bool reserved;
    } cases[] = {
        {f + 0x20000, 0x20000, false},            // the default flash log ring
        {f + 0x60000, 0x10000, false},
        {f + 0xFFFF, 2, true},                    // boot sector
        {f + 0x3FFFF, 2, true},                   // file store
        {f + 0x5FFFF, 1, true},
        {f + kRegionOff - 0x10000, 0x10001, true},  // NVRAM region
        {f + (8u << 20) - 1, 2, true},            // past the flash
        {0xBB000000u, 0x1000, true},
    };
    for (const auto& c : cases) EXPECT_EQ(nvram_flash_range_reserved(c.addr, c.len), c.reserved) << std::hex << c.addr;
}

TEST(Nvram, MacAddressFromTheFactoryBlockOrTheDefault) {
    testsupport::TestBoard tb;
    ASSERT_EQ(nvram_init(), 0);
    // What the "macaddr" settings item does at factory defaults.
    fcfg_block* b = fcfg_open();
    ASSERT_NE(b, nullptr);
    const char* mac = fcfg_get(b, "macaddr");
    ASSERT_NE(mac, nullptr);
    auto img = tb.read_flash_file();
    EXPECT_EQ(std::string(mac), std::string(reinterpret_cast<const char*>(&img[0x406 + 8])));
    ASSERT_EQ(nvram_set("et1macaddr", mac), 0);
    fcfg_close(b, 0);
    EXPECT_STRNE(nvram_get("et1macaddr"), "00-10-18-58-36-02");

    // Without a block there is nothing to take: the built-in default stays.
    ASSERT_EQ(nvram_unset("et1macaddr"), 0);
    std::memset(flashtest::board_flash(tb).array() + 0x400, 0xFF, 4);
    EXPECT_EQ(fcfg_open(), nullptr);
    EXPECT_STREQ(nvram_get("et1macaddr"), "00-10-18-58-36-02");
}

}  // namespace

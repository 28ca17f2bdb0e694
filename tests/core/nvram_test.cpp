#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/bcmutils.h"
#include "core/factory.h"
#include "core/flashdrv.h"
#include "core/helpers.h"
#include "core/nvram.h"
#include "platform/clock.h"
#include "platform/flash.h"
#include "tests/core/flash_fixture.h"
#include "tests/core/log_capture.h"

namespace {

constexpr uint32_t kRegionOff = (8u << 20) - 0x20000;
constexpr uint32_t kCopy2Off = kRegionOff + 0x10000;
constexpr uint32_t kRecordOff = 0x10000 - 16;  // a copy's record, from the copy's start

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes an image of the given tuples bytes at n, as the boot loader or an
// older firmware would: without a copy record.
void lay_image(uint8_t* n, const std::string& tuples, uint32_t len, bool good_crc) {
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

// Writes such an image into the board's region, whose second half is left
// zero (no copy there).
void lay_region(sim::FlashChip& chip, const std::string& tuples, uint32_t len, bool good_crc) {
    uint8_t* n = chip.array() + kRegionOff;
    std::memset(n, 0, 0x20000);
    lay_image(n, tuples, len, good_crc);
}

// A start of the board as far as NVRAM goes: the first time nvram_init,
// then the core's load (NVRAM loads once per run). Its console output.
std::string restart_nvram() {
    testing::internal::CaptureStdout();
    int r = nvram_region_base() == 0 ? nvram_init() : nvram_core_init();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0) << out;
    return out;
}

std::string report() {
    char buf[1024];
    nvram_report(buf, sizeof buf);
    return buf;
}

std::vector<uint8_t> region_bytes(sim::FlashChip& chip) {
    return std::vector<uint8_t>(chip.array() + kRegionOff, chip.array() + kRegionOff + 0x20000);
}

std::string factory_mac(sim::FlashChip& chip) { return reinterpret_cast<const char*>(chip.array() + 0x406 + 8); }

bool logged(logtest::Capture& logs, int level, const std::string& text) {
    std::lock_guard<std::mutex> g(logs.m);
    for (auto& r : logs.records)
        if (r.level == level && r.text.find(text) != std::string::npos) return true;
    return false;
}

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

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

    // The same image stands in the region's second half, and each copy ends
    // its half with its record: magic, generation, length, CRC-32 of the
    // image and the record's first 12 bytes.
    const uint8_t* n2 = img.data() + kCopy2Off;
    EXPECT_EQ(std::vector<uint8_t>(n, n + len), std::vector<uint8_t>(n2, n2 + len));
    for (const uint8_t* c : {n, n2}) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + kRecordOff), 4), "FLSG");
        EXPECT_EQ(le32(c + kRecordOff + 8), len);
        EXPECT_EQ(le32(c + kRecordOff + 12), util_crc32(util_crc32(0xFFFFFFFFu, c, len), c + kRecordOff, 12));
    }
    EXPECT_EQ(le32(n + kRecordOff + 4), le32(n2 + kRecordOff + 4));
    EXPECT_GT(le32(n + kRecordOff + 4), 0u) << "a commit raises the generation";
    const std::string r = report();
    EXPECT_TRUE(has(r, "copy 1 at 0xbc7e0000: valid, generation ")) << r;
    EXPECT_TRUE(has(r, "copy 2 at 0xbc7f0000: valid, generation ")) << r;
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

// Images at the region's start with no second copy beside them: a valid
// one is taken (and copied); one whose CRC does not match is loaded as found
// and says so; one whose length cannot be is rebuilt.
TEST(Nvram, LoadingMalformedImages) {
    struct Case {
        const char* what;
        std::string tuples;
        uint32_t len;
        bool good_crc;
        std::vector<std::string> present, absent;
        const char* logged;
    } cases[] = {
        {"good", std::string("a=1\0b=2\0\0", 9), 32, true, {"a", "b"}, {}, "copy 1 taken: the only valid copy"},
        {"text without = stops", std::string("a=1\0junk\0b=2\0\0", 14), 36, true, {"a"}, {"b"},
         "copy 1 taken: the only valid copy"},
        {"bad CRC still loads", std::string("a=1\0\0", 5), 28, false, {"a"}, {}, "copy 1 loaded as found"},
        // A header whose length cannot be is damaged: rebuilt empty.
        {"length past the region", std::string("a=1\0\0", 5), 0xFFFFFFF0u, true, {}, {"a"}, "rebuilt empty"},
        {"text runs to the end", std::string("a=1\0bbbbbbbb", 12), 32, true, {"a"}, {"bbbbbbbb"},
         "copy 1 taken: the only valid copy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TestBoard tb;
        logtest::Capture logs;
        lay_region(flashtest::board_flash(tb), c.tuples, c.len, c.good_crc);
        restart_nvram();
        for (auto& p : c.present) EXPECT_NE(nvram_get(p.c_str()), nullptr) << p;
        for (auto& a : c.absent) EXPECT_EQ(nvram_get(a.c_str()), nullptr) << a;
        EXPECT_TRUE(logged(logs, 0, c.logged));
        EXPECT_TRUE(has(report(), c.logged)) << report();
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

// A commit whose programming fails leaves the copy it was writing without
// its magic and the other copy as it was: the next start takes the old
// image and mends the broken copy.
TEST(Nvram, FailingProgramKeepsTheOldImage) {
    testsupport::TestBoard tb;
    restart_nvram();
    ASSERT_EQ(nvram_set("a", "1"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    auto& chip = flashtest::board_flash(tb);
    EXPECT_FALSE(chip.unsynced()) << "a finished commit is durable";
    const auto before = region_bytes(chip);
    chip.fail_program(true);
    ASSERT_EQ(nvram_set("a", "2"), 0);
    testing::internal::CaptureStdout();
    EXPECT_NE(nvram_commit(), 0);
    EXPECT_TRUE(has(testing::internal::GetCapturedStdout(), "nvram_commit: Can't program region at"));
    chip.fail_program(false);
    EXPECT_EQ(std::memcmp(chip.array() + kRegionOff, before.data(), 0x10000), 0) << "copy 1 untouched";
    EXPECT_NE(std::memcmp(chip.array() + kCopy2Off, "FLSH", 4), 0) << "copy 2 has no magic";
    const std::string out = restart_nvram();
    EXPECT_FALSE(has(out, "rebuilt empty")) << out;
    EXPECT_STREQ(nvram_get("a"), "1");
    EXPECT_EQ(region_bytes(chip), before) << "copy 2 rewritten from copy 1";
    ASSERT_EQ(nvram_set("a", "3"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    restart_nvram();
    EXPECT_STREQ(nvram_get("a"), "3");
}

// The power fails after each step of a commit in turn (each erase and each
// programmed word of the flash, every third one in the long runs of
// programmed words): every next start has the old or the new
// image, never neither, with the same MAC address; once a start has the
// new one, every later step does too; and the start leaves both copies
// whole again.
TEST(Nvram, PowerLossAtEveryStepOfACommit) {
    testsupport::TestBoard tb;
    plat_clock_set_scale(1e6);  // the driver polls a failing erase for a while
    // A part in memory: hundreds of commits need no writes to the disk.
    auto& chip = *flashtest::fit_part(tb, &sim::flash_default_model());
    sim::flash_write_new_board_image(chip.array(), chip.size(), "00-10-18-AA-BB-01");
    const uint32_t lo = kRegionOff, hi = kRegionOff + 0x20000;
    restart_nvram();
    const std::string mac = factory_mac(chip);
    ASSERT_EQ(nvram_set("et1macaddr", mac.c_str()), 0);
    ASSERT_EQ(nvram_set("a", "old"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    // How many steps a commit takes.
    chip.power_loss_after(0, lo, hi, nullptr);
    const uint64_t start = chip.window_steps();
    ASSERT_EQ(nvram_set("a", "new"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    const uint64_t steps = chip.window_steps() - start;
    ASSERT_GT(steps, 4u);
    bool seen_new = false;
    for (uint64_t n = 1; n <= steps; ++n) {
        // Every step near the ends of each copy's writing, every third one
        // in between (where all steps are word programs alike).
        const uint64_t half = steps / 2;
        const bool near_end = n <= 24 || n + 24 >= steps || (n + 24 >= half && n <= half + 24);
        if (!near_end && n % 3) continue;
        SCOPED_TRACE("power lost after step " + std::to_string(n) + " of " + std::to_string(steps));
        ASSERT_EQ(nvram_set("a", "old"), 0);
        ASSERT_EQ(nvram_commit(), 0);
        ASSERT_EQ(nvram_set("a", "new"), 0);
        chip.power_loss_after(n, lo, hi, nullptr);
        testing::internal::CaptureStdout();
        nvram_commit();
        testing::internal::GetCapturedStdout();
        chip.power_restore();
        chip.power_loss_after(0, lo, hi, nullptr);
        const std::string out = restart_nvram();
        EXPECT_FALSE(has(out, "rebuilt empty")) << out;
        const char* a = nvram_get("a");
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(std::string(a) == "old" || std::string(a) == "new") << a;
        if (seen_new) {
            EXPECT_STREQ(a, "new");
        }
        seen_new = seen_new || std::string(a) == "new";
        EXPECT_EQ(nvram_get("et1macaddr"), mac);
        const std::string r = report();
        EXPECT_TRUE(has(r, "copy 1 at 0xbc7e0000: valid") && has(r, "copy 2 at 0xbc7f0000: valid")) << r;
        EXPECT_EQ(std::memcmp(chip.array() + kRegionOff, chip.array() + kCopy2Off, 0x10000), 0);
    }
    EXPECT_TRUE(seen_new);
}

// The same for the first start of a new board, which copies the maker's
// image into the second half: a power loss at any step of that keeps the
// maker's image.
TEST(Nvram, PowerLossWhileTheFirstStartCopiesTheImage) {
    testsupport::TestBoard tb;
    plat_clock_set_scale(1e6);
    auto& chip = flashtest::board_flash(tb);
    const uint32_t lo = kRegionOff, hi = kRegionOff + 0x20000;
    const auto maker = region_bytes(chip);
    ASSERT_EQ(maker[0x10000], 0xFF) << "a new board has one copy";
    chip.power_loss_after(0, lo, hi, nullptr);
    uint64_t start = chip.window_steps();
    restart_nvram();
    const uint64_t steps = chip.window_steps() - start;
    ASSERT_GT(steps, 2u);
    const auto copied = region_bytes(chip);
    for (uint64_t n = 1; n < steps; ++n) {
        SCOPED_TRACE("power lost after step " + std::to_string(n));
        std::memcpy(chip.array() + kRegionOff, maker.data(), maker.size());
        chip.power_loss_after(n, lo, hi, nullptr);
        restart_nvram();
        chip.power_restore();
        chip.power_loss_after(0, lo, hi, nullptr);
        const std::string out = restart_nvram();
        EXPECT_FALSE(has(out, "rebuilt empty")) << out;
        EXPECT_STREQ(nvram_get("sdram_init"), "0x0419");
        EXPECT_EQ(region_bytes(chip), copied);
    }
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

// One damaged byte at each of a table of places, in copy 1, in copy 2 or
// in both. With one copy damaged the other is taken and the damaged one is
// rewritten byte for byte. With both damaged, the image is loaded as found
// when its header allows (else rebuilt) and the MAC address is the factory
// block's either way.
TEST(Nvram, DamagedByteAtATableOfPlaces) {
    testsupport::TestBoard tb;
    auto& chip = flashtest::board_flash(tb);
    restart_nvram();
    const std::string mac = factory_mac(chip);
    ASSERT_EQ(mac.size(), 17u);
    ASSERT_EQ(nvram_set("et1macaddr", mac.c_str()), 0);
    ASSERT_EQ(nvram_set("sysname", "lab-switch-7"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    const auto good = region_bytes(chip);
    const std::string text(good.begin(), good.begin() + 0x10000);
    const size_t mac_at = text.find("et1macaddr=" + mac);
    const size_t name_at = text.find("sysname=lab-switch-7");
    ASSERT_NE(mac_at, std::string::npos);
    ASSERT_NE(name_at, std::string::npos);
    struct Place {
        const char* what;
        size_t off;
        // With both copies damaged: the variable loads as found (else the
        // image is rebuilt, or loading stops before it).
        bool sysname_kept;
    } places[] = {
        {"magic", 1, false},
        {"length", 5, true},
        {"CRC", 8, true},
        {"SDRAM field", 13, true},
        {"a digit of the MAC address", mac_at + 11 + 4, true},
        {"a separator of the MAC address", mac_at + 11 + 5, true},
        {"the digit of the name et1macaddr", mac_at + 2, true},
        {"the = of et1macaddr", mac_at + 10, name_at < mac_at},
        {"an item's text", name_at + 9, false},
        {"the copy record's generation", kRecordOff + 4, true},
        {"the copy record's CRC", kRecordOff + 12, true},
    };
    for (const auto& p : places) {
        for (int where : {1, 2, 3}) {
            SCOPED_TRACE(std::string(p.what) + (where == 1 ? " in copy 1" : where == 2 ? " in copy 2" : " in both"));
            logtest::Capture logs;
            std::memcpy(chip.array() + kRegionOff, good.data(), good.size());
            if (where & 1) chip.array()[kRegionOff + p.off] ^= 0x01;
            if (where & 2) chip.array()[kCopy2Off + p.off] ^= 0x01;
            const std::string out = restart_nvram();
            EXPECT_EQ(nvram_get("et1macaddr"), mac) << out;
            const std::string r = report();
            if (where != 3) {
                const int taken = where == 1 ? 2 : 1;
                EXPECT_TRUE(has(r, "at start-up: copy " + std::to_string(taken) + " taken: the only valid copy")) << r;
                EXPECT_TRUE(has(r, "copy " + std::to_string(3 - taken) + " rewritten from copy " + std::to_string(taken))) << r;
                EXPECT_TRUE(logged(logs, 0, "copy " + std::to_string(taken) + " taken"));
                EXPECT_STREQ(nvram_get("sysname"), "lab-switch-7");
                EXPECT_EQ(region_bytes(chip), good);
                continue;
            }
            EXPECT_TRUE(has(r, "at start-up: no ")) << r;
            EXPECT_TRUE(logged(logs, 0, "NVRAM no ")) << out;
            const char* name = nvram_get("sysname");
            if (p.sysname_kept) {
                ASSERT_NE(name, nullptr);
                EXPECT_STREQ(name, "lab-switch-7");
            } else {
                EXPECT_TRUE(name == nullptr || std::string(name) != "lab-switch-7");
            }
            // Both copies were written again, whole.
            EXPECT_TRUE(has(report(), "copy 1 at 0xbc7e0000: valid") && has(report(), "copy 2 at 0xbc7f0000: valid"))
                << report();
            const std::string again = restart_nvram();
            EXPECT_TRUE(has(report(), "both copies valid and equal")) << report();
            EXPECT_EQ(nvram_get("et1macaddr"), mac);
        }
    }
}

// A malformed MAC address in a valid image never stands: the factory
// block's replaces it, and without a block it goes, leaving the built-in
// default.
TEST(Nvram, MalformedMacAddressNeverStands) {
    testsupport::TestBoard tb;
    auto& chip = flashtest::board_flash(tb);
    restart_nvram();
    const std::string mac = factory_mac(chip);
    for (const char* bad : {"00-10-18-5A-36", "00-10-18-5A-36-0G", "00-10-18,5A-36-02", "00:10-18-5A-36-02", ""}) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(nvram_set("et1macaddr", bad), 0);
        ASSERT_EQ(nvram_commit(), 0);
        restart_nvram();
        EXPECT_EQ(nvram_get("et1macaddr"), mac);
    }
    ASSERT_EQ(nvram_set("et1macaddr", "00:10:18:5a:36:0f"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    restart_nvram();
    EXPECT_STREQ(nvram_get("et1macaddr"), "00:10:18:5a:36:0f") << "a well-formed address stays";
    ASSERT_EQ(nvram_set("et1macaddr", "junk"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    std::memset(chip.array() + 0x400, 0xFF, 4);  // no factory block
    logtest::Capture logs;
    restart_nvram();
    EXPECT_STREQ(nvram_get("et1macaddr"), "00-10-18-58-36-02");
    EXPECT_TRUE(logged(logs, 0, "NVRAM et1macaddr is malformed and the factory block has none"));
}

// An image at the region's start without a copy record was written by
// something that knows nothing of copies (the boot loader, an older
// firmware) after this firmware's last commit: it wins over a copy 2 of
// any generation, and copy 2 follows it.
TEST(Nvram, ImageWithoutRecordAtTheStartIsTheNewest) {
    testsupport::TestBoard tb;
    auto& chip = flashtest::board_flash(tb);
    restart_nvram();
    for (const char* v : {"1", "2", "3"}) {
        ASSERT_EQ(nvram_set("a", v), 0);
        ASSERT_EQ(nvram_commit(), 0);
    }
    std::memset(chip.array() + kRegionOff, 0xFF, 0x10000);
    lay_image(chip.array() + kRegionOff, std::string("a=boot\0\0", 8), 32, true);
    restart_nvram();
    EXPECT_STREQ(nvram_get("a"), "boot");
    EXPECT_TRUE(has(report(), "copy 1 taken: written without a copy record")) << report();
    EXPECT_EQ(std::memcmp(chip.array() + kRegionOff, chip.array() + kCopy2Off, 32), 0);
    ASSERT_EQ(nvram_set("a", "4"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    restart_nvram();
    EXPECT_STREQ(nvram_get("a"), "4");
    EXPECT_TRUE(has(report(), "both copies valid and equal")) << report();
}

// An image larger than half the region fills it from its start as one
// copy; once it shrinks again, two copies come back.
TEST(Nvram, ImageLargerThanHalfTheRegion) {
    testsupport::TestBoard tb;
    restart_nvram();
    ASSERT_EQ(nvram_set("big", std::string(0x12000, 'b').c_str()), 0);
    ASSERT_EQ(nvram_commit(), 0);
    EXPECT_TRUE(has(report(), "copy 2 at 0xbc7f0000: part of copy 1")) << report();
    restart_nvram();
    ASSERT_NE(nvram_get("big"), nullptr);
    EXPECT_EQ(std::strlen(nvram_get("big")), 0x12000u);
    EXPECT_TRUE(has(report(), "copy 1 taken: the only valid copy (copy 2: part of copy 1")) << report();
    ASSERT_EQ(nvram_unset("big"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    restart_nvram();
    EXPECT_EQ(nvram_get("big"), nullptr);
    EXPECT_TRUE(has(report(), "both copies valid and equal")) << report();
}

// A flash whose sector holds the whole region (128 KB parts) cannot erase
// one half alone: it keeps one copy, and says so.
TEST(Nvram, FlashWithRegionSizedSectorsKeepsOneCopy) {
    testsupport::TestBoard tb;
    restart_nvram();  // the region's place on the flash is found once per run
    auto* chip = flashtest::fit_part(tb, sim::flash_model("28F640"));
    ASSERT_EQ(chip->size(), 8u << 20);
    auto reprobe = [] {
        flash_set_hwr_ops(nullptr);
        flash_dev_register();
        ASSERT_EQ(flash_init(nullptr), FLASH_ERR_OK);
    };
    reprobe();
    lay_image(chip->array() + kRegionOff, std::string("a=1\0\0", 5), 28, true);
    restart_nvram();
    EXPECT_STREQ(nvram_get("a"), "1");
    EXPECT_TRUE(has(report(), "copy 2 at 0xbc7f0000: none: the flash erases the region as one sector")) << report();
    ASSERT_EQ(nvram_set("a", "2"), 0);
    ASSERT_EQ(nvram_commit(), 0);
    restart_nvram();
    EXPECT_STREQ(nvram_get("a"), "2");
    flashtest::fit_part(tb, &sim::flash_default_model());
    reprobe();
}

}  // namespace

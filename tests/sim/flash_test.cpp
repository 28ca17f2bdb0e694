#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "platform/hw.h"
#include "sim/board.h"
#include "sim/flash.h"
#include "tests/support/test_board.h"

namespace {

constexpr uint32_t kFlash = 0xBC000000u;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

uint8_t crc8(const uint8_t* p, size_t n, uint8_t crc) {
    while (n--) {
        crc ^= *p++;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xAB : crc >> 1;
    }
    return crc;
}

TEST(FlashImage, NewBoardHasFactoryBlockAndEmptyNvramRegion) {
    testsupport::TestBoard tb;
    auto img = tb.read_flash_file();
    ASSERT_EQ(img.size(), 8u << 20);
    EXPECT_EQ(std::string(img.begin() + 0x400, img.begin() + 0x404), "FCFG");
    uint32_t cap = img[0x404] | img[0x405] << 8;
    EXPECT_EQ(cap, 0x400u);
    std::string tuple(reinterpret_cast<const char*>(&img[0x406]));
    EXPECT_EQ(tuple.substr(0, 17), "macaddr=00-10-18-");
    EXPECT_EQ(tuple.size(), 25u);
    EXPECT_EQ(img[0x406 + tuple.size() + 1], 0) << "empty text ends the list";

    const uint8_t* n = &img[(8u << 20) - 0x20000];
    EXPECT_EQ(std::string(n, n + 4), "FLSH");
    EXPECT_EQ(le32(n + 4), 24u);
    EXPECT_EQ(le32(n + 8) >> 8, 0x041901u);
    EXPECT_EQ(le32(n + 12), 0x80400000u);
    EXPECT_EQ(le32(n + 16), 0u);
    uint8_t crc = crc8(n + 9, 11, 0xFF);
    crc = crc8(n + 20, 4, crc);
    EXPECT_EQ(n[8], crc);
    // The reference CRC itself: "abc" from 0xFF gives 0x3A.
    EXPECT_EQ(crc8(reinterpret_cast<const uint8_t*>("abc"), 3, 0xFF), 0x3A);
    // The rest is erased, and the board reads it through the flash window.
    EXPECT_EQ(img[0x10000], 0xFF);
    EXPECT_EQ(hw_read32(kFlash + 0x400), 0x47464346u);
}

void amd_unlock() {
    hw_write8(kFlash + 0xAAA, 0xAA);
    hw_write8(kFlash + 0x555, 0x55);
}

TEST(FlashChip, ProgrammingClearsBitsOnlyAndWritesThrough) {
    testsupport::TempDir dir;
    {
        testsupport::TestBoard tb({.frozen_clock = true, .state_dir = dir.path()});
        amd_unlock();
        hw_write8(kFlash + 0xAAA, 0xA0);
        hw_write16(kFlash + 0x20000, 0x1234);
        EXPECT_EQ(hw_read16(kFlash + 0x20000), 0x1234);
        // A 1 over a 0 does not take: data polling reports the failure
        // (bit 7 wrong, bit 5 set) until the reset command.
        amd_unlock();
        hw_write8(kFlash + 0xAAA, 0xA0);
        hw_write16(kFlash + 0x20000, 0xFFF0);
        EXPECT_EQ(hw_read8(kFlash + 0x20000) & 0xA0, 0x20);
        hw_write8(kFlash + 0xAAA, 0xF0);
        EXPECT_EQ(hw_read16(kFlash + 0x20000), 0x1230);
    }
    {
        // The file carries the array over to the next board.
        testsupport::TestBoard tb({.frozen_clock = true, .state_dir = dir.path()});
        EXPECT_EQ(hw_read16(kFlash + 0x20000), 0x1230);
        amd_unlock();
        hw_write8(kFlash + 0xAAA, 0x80);
        amd_unlock();
        hw_write8(kFlash + 0x20000, 0x30);
        EXPECT_EQ(hw_read16(kFlash + 0x20000), 0xFFFF);
        auto img = tb.read_flash_file();
        EXPECT_EQ(img[0x20000], 0xFF);
        EXPECT_EQ(std::string(img.begin() + 0x400, img.begin() + 0x404), "FCFG") << "other sectors kept";
    }
}

TEST(FlashChip, NothingAnswersOutsideThePart) {
    testsupport::TestBoard tb;
    EXPECT_EQ(hw_read8(0xBB000000u), 0xFF);
    EXPECT_EQ(hw_read32(kFlash + (8u << 20)), 0xFFFFFFFFu);
}

// A new board's flash file is made aside and renamed into place: a kill
// while it is written leaves only the aside file, which the next creation
// overwrites; a folder that cannot take it gets no flash file at all.
TEST(FlashImage, NewBoardFileAppearsWhole) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/flash.bin";
    {
        std::ofstream stale(path + ".new", std::ios::binary);
        stale << "half a board";
    }
    std::string err;
    ASSERT_TRUE(sim::flash_file_create(path, sim::flash_default_model(), "00-10-18-01-02-03", &err)) << err;
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    ASSERT_EQ(std::filesystem::file_size(path), sim::flash_default_model().size());
    std::ifstream f(path, std::ios::binary);
    std::vector<char> img((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(&img[0x400], 4), "FCFG");
    EXPECT_EQ(std::string(&img[0x406]), "macaddr=00-10-18-01-02-03");
    EXPECT_EQ(std::string(&img[img.size() - 0x20000], 4), "FLSH");

    const std::string nowhere = dir.path() + "/missing/flash.bin";
    EXPECT_FALSE(sim::flash_file_create(nowhere, sim::flash_default_model(), "00-10-18-01-02-03", &err));
    EXPECT_NE(err.find("cannot create flash file"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// Changes become durable only when the chip is synced: the flash driver
// syncs after every erase and program it finishes.
TEST(FlashChip, SyncMakesChangesDurable) {
    testsupport::TempDir dir;
    std::string err;
    const std::string path = dir.path() + "/flash.bin";
    ASSERT_TRUE(sim::flash_file_create(path, sim::flash_default_model(), "00-10-18-01-02-03", &err)) << err;
    sim::FlashChip chip(sim::flash_default_model(), path);
    ASSERT_TRUE(chip.error().empty()) << chip.error();
    EXPECT_FALSE(chip.unsynced());
    // AMD byte-unlock program of one word at 0x10000.
    chip.write(0xAAA, 1, 0xAA);
    chip.write(0x555, 1, 0x55);
    chip.write(0xAAA, 1, 0xA0);
    chip.write(0x10000, 2, 0x1234);
    EXPECT_TRUE(chip.unsynced());
    chip.sync();
    EXPECT_FALSE(chip.unsynced());
}

}  // namespace

/*
 * Tests the flash driver and the flash package above it against simulated parts. A test fits a
 * part, calls flashInit to fill the shared flashDesc, and then writes, reads or erases by sector
 * number. The cache tests compare what the driver returns with the raw array of the chip, which
 * shows whether data has reached flash or is still held in memory. Failures are injected into the
 * chip and checked through return codes and captured console text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/flashdrv.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/flash.h"
#include "platform/hw.h"
#include "tests/core/flash_fixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(FlashDriver, IdentifiesEveryModelledPart) {
    // Sector count times sector size gives the part's capacity, for example 32 x 128 KB = 4 MB for
    // the 28F320. Parts with small boot sectors are listed with uniform 64 KB sectors.
    struct Case {
        const char* model;
        int sectors;
        uint32_t sector_size;
    } cases[] = {
        {"28F320", 32, 128 << 10},   {"28F640", 64, 128 << 10},   {"28F128", 128, 128 << 10},
        {"29LV160D", 32, 64 << 10},  {"29LV320D", 64, 64 << 10},  {"29LV640M", 128, 64 << 10},
        {"MX29LV800", 16, 64 << 10}, {"29GL016", 32, 64 << 10},   {"29GL032", 64, 64 << 10},
        {"29GL064", 128, 64 << 10},
    };
    testsupport::TestBoard tb;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        sim::FlashChip* chip = flashtest::fit_part(tb, sim::flash_model(c.model));
        // flashDesc still describes the previous part after a swap, so the driver has to identify
        // the new one in every round.
        ASSERT_EQ(flashInit(), 0);
        EXPECT_EQ(flashDesc.base, 0xBC000000u);
        EXPECT_EQ(flashSectorCount(), c.sectors);
        EXPECT_EQ(flashDesc.sector_size, c.sector_size);
        // Every command set programs and erases: write odd-sized data at an
        // odd offset of the last sector, read it back, erase it.
        const int last = c.sectors - 1;
        std::vector<uint8_t> data(77);
        // Neighbouring bytes differ and none of the 77 values is 0xFF, so a skipped or shifted
        // byte can't pass for erased flash.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
        ASSERT_EQ(flashBlkWrite(last, data.data(), 33, static_cast<uint32_t>(data.size())), 0);
        std::vector<uint8_t> back(data.size() + 2);
        // The data covers offsets 33 to 109. Reading 79 bytes from 32 adds one neighbour on each
        // side, and both must still be erased.
        ASSERT_EQ(flashBlkRead(last, back.data(), 32, static_cast<uint32_t>(back.size())), 0);
        EXPECT_EQ(back[0], 0xFF);
        EXPECT_EQ(std::vector<uint8_t>(back.begin() + 1, back.end() - 1), data);
        EXPECT_EQ(back.back(), 0xFF) << "no byte beyond the data is programmed";
        ASSERT_EQ(flashEraseBank(last, 1), 0);
        // Size minus one sector is where the last sector starts, and offset 40 lies inside the
        // data just written, where byte 7 held 50.
        EXPECT_EQ(chip->array()[chip->size() - c.sector_size + 40], 0xFF);
        // Sector 0 of the bottom-boot parts is erased whole.
        std::memset(chip->array(), 0, 64 << 10);
        // The array was zeroed behind the driver's back, so 0xFF at the end of the first 64 KB
        // shows that the erase covered all the small boot sectors too. On the 128 KB parts this
        // range is the first half of sector 0.
        ASSERT_EQ(flashEraseBank(0, 1), 0);
        EXPECT_EQ(chip->array()[(64 << 10) - 1], 0xFF);
    }
}

TEST(FlashDriver, FindsThePartAtTheAlternateBase) {
    testsupport::TestBoard tb;
    flashtest::fit_part(tb, sim::flash_model("28F640"), 0x1B000000u);
    ASSERT_EQ(flashInit(), 0);
    // The driver uses the uncached address of the physical base: 0x1B000000 + 0xA0000000 =
    // 0xBB000000.
    EXPECT_EQ(flashDesc.base, 0xBB000000u);
}

TEST(FlashDriver, NothingAnswering) {
    testsupport::TestBoard tb;
    flashtest::fit_part(tb, nullptr);
    CaptureStdout();
    EXPECT_EQ(flashInit(), -1);
    // With nothing mapped at either base, the vendor code comes back as 0xFF and detection ends
    // there.
    EXPECT_NE(GetCapturedStdout().find("flashInit(): Unrecognized Vendor (0xFF)\n"), std::string::npos);
    flash_dev_register();
    CaptureStdout();
    EXPECT_NE(flash_init(nullptr), FLASH_ERR_OK) << "no device is not a usable flash";
    EXPECT_NE(GetCapturedStdout().find("flashDrvLibInit failed"), std::string::npos);
}

class Cache : public ::testing::Test {
protected:
    // Fits a part of 64 sectors of 64 KB and identifies it. The sector size can be taken from
    // flashDesc only after flashInit.
    void SetUp() override {
        chip_ = flashtest::fit_part(tb_, sim::flash_model("29LV320D"));
        ASSERT_EQ(flashInit(), 0);
        ss_ = flashDesc.sector_size;
    }
    // Looks at the chip itself, past the cache, so it shows old data while a changed sector waits
    // in memory.
    uint8_t flash_byte(int sector, uint32_t off) { return chip_->array()[sector * ss_ + off]; }
    testsupport::TestBoard tb_;
    sim::FlashChip* chip_ = nullptr;
    uint32_t ss_ = 0;
};

TEST_F(Cache, BlankWritesGoStraightNonBlankWritesAreCached) {
    const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {9, 9, 9, 9};
    ASSERT_EQ(flashBlkWrite(5, a, 100, 4), 0);
    EXPECT_EQ(flash_byte(5, 101), 2);
    unsigned programs = chip_->program_count(), erases = chip_->erase_count();
    // Programming NOR flash can only clear bits. Turning 1 into 9 needs bit 3 set, which takes an
    // erase, so the driver changes a copy of the sector in memory.
    ASSERT_EQ(flashBlkWrite(5, b, 100, 4), 0);
    EXPECT_EQ(chip_->program_count(), programs) << "cached, flash untouched";
    EXPECT_EQ(chip_->erase_count(), erases);
    EXPECT_EQ(flash_byte(5, 101), 2);
    uint8_t r[4];
    ASSERT_EQ(flashBlkRead(5, r, 100, 4), 0);
    EXPECT_EQ(r[1], 9) << "reads see the cached sector";

    // Three more non-blank sectors: the fourth load pushes sector 5 out.
    for (int s : {6, 7, 8}) {
        ASSERT_EQ(flashBlkWrite(s, a, 0, 4), 0);
        // The first write finds blank flash and goes straight through; this second one needs the
        // sector in the cache. Sectors 5, 6 and 7 fit together, and loading 8 forces 5 out, which
        // is when its 9 reaches the chip.
        ASSERT_EQ(flashBlkWrite(s, b, 0, 4), 0);
        EXPECT_EQ(flash_byte(5, 101), s == 8 ? 9 : 2) << "after sector " << s;
    }
}

TEST_F(Cache, EraseDropsTheCachedSectorAndSyncWritesBack) {
    const uint8_t a[2] = {0x11, 0x22}, b[2] = {0x33, 0x44};
    ASSERT_EQ(flashBlkWrite(3, a, 0, 2), 0);
    ASSERT_EQ(flashBlkWrite(3, b, 0, 2), 0);  // cached
    ASSERT_EQ(flashEraseBank(3, 1), 0);
    uint8_t r[2];
    ASSERT_EQ(flashBlkRead(3, r, 0, 2), 0);
    EXPECT_EQ(r[0], 0xFF) << "no stale cached copy after an erase";
    // If the erase had left the copy marked as changed, this sync would put 0x33 back into the
    // erased sector.
    ASSERT_EQ(flashCacheSync(), 0);
    EXPECT_EQ(flash_byte(3, 0), 0xFF) << "the dropped copy is not written back";

    ASSERT_EQ(flashBlkWrite(4, a, 0, 2), 0);
    ASSERT_EQ(flashBlkWrite(4, b, 0, 2), 0);
    flash_dev_register();
    // No flashCacheSync is called here, so the write-back has to come from the reset hooks.
    plat_run_reset_hooks();  // what the board runs before it restarts
    EXPECT_EQ(flash_byte(4, 0), 0x33) << "written back before the reset";
}

TEST_F(Cache, PackageProgramReachesTheFlash) {
    flash_dev_register();
    ASSERT_EQ(flash_init(nullptr), FLASH_ERR_OK);
    int bs = 0, blocks = 0;
    ASSERT_EQ(flash_get_block_info(&bs, &blocks), 0);
    EXPECT_EQ(bs, 64 << 10);
    EXPECT_EQ(blocks, 64);
    uint32_t err = 0;
    const uint8_t a[3] = {1, 2, 3}, b[3] = {0xF0, 0xF0, 0xF0};
    // Package calls take absolute addresses instead of sector numbers; this one lies 10 bytes into
    // sector 9.
    const uint32_t addr = 0xBC000000u + 9 * ss_ + 10;
    ASSERT_EQ(flash_program(addr, a, 3, &err), 0);
    // Programming non-erased bytes goes through the cache and is written
    // back before the package returns.
    ASSERT_EQ(flash_program(addr, b, 3, &err), 0);
    EXPECT_EQ(flash_byte(9, 10), 0xF0);
    // The start is the last byte of the 4 MB part, so two of the three bytes would fall past its
    // end.
    EXPECT_EQ(flash_program(0xBC000000u + (4u << 20) - 1, a, 3, &err), FLASH_ERR_INVALID);

    // A failing erase polls for a while: let the clock run fast.
    plat_clock_set_scale(1e6);
    chip_->fail_erase(true);
    CaptureStdout();
    EXPECT_EQ(flash_erase(addr, 1, &err), FLASH_ERR_ERASE);
    std::string out = GetCapturedStdout();
    // The reported address is the start of the failing sector, not the address passed in, which
    // was 10 bytes further on.
    EXPECT_EQ(err, 0xBC000000u + 9 * ss_);
    EXPECT_NE(out.find("erase failed"), std::string::npos);
    EXPECT_STREQ(flash_errmsg(FLASH_ERR_ERASE), "Error trying to erase");
}

TEST(FlashDriver, IntelBufferedProgramming) {
    testsupport::TestBoard tb;
    sim::FlashChip* chip = flashtest::fit_part(tb, sim::flash_model("28F320"));
    ASSERT_EQ(flashInit(), 0);
    std::vector<uint8_t> data(200);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    // Offsets 5 to 204 start unaligned and cross six 32-byte boundaries, so the data can't go out
    // as one aligned block.
    ASSERT_EQ(flashBlkWrite(2, data.data(), 5, 200), 0);
    EXPECT_EQ(std::memcmp(chip->array() + 2 * (128 << 10) + 5, data.data(), 200), 0);
    chip->fail_program(true);
    CaptureStdout();
    const uint8_t x = 0;
    // Sector 3 is blank, so the write goes straight to the chip and the failure returns from this
    // very call. A sector that needed the cache would delay it until the write-back.
    EXPECT_EQ(flashBlkWrite(3, &x, 0, 1), -1);
    EXPECT_NE(GetCapturedStdout().find("flashWrite(): Failed: Sector 3"), std::string::npos);
}

}  // namespace

// The firmware image checks and the image writer on a board whose flash is
// a 64 KB-sector part: every refusal before any erase, the header sector
// written last, and an injected sector failure that leaves no header.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/flashdrv.h"
#include "core/fwimage.h"
#include "tests/core/flash_fixture.h"

namespace {

// Builds a firmware image in memory as a single gzip member: header, two strings, compressed
// payload and trailer. The tag can be replaced to make an image that is well formed but meant for
// something else.
std::vector<uint8_t> image_of(const std::vector<uint8_t>& payload, const char* tag = "Dorvix-k7q") {
    // The fixed 10-byte gzip header. Flags 0x18 announce a file name and a comment, which the next
    // line adds.
    std::vector<uint8_t> out = {0x1f, 0x8b, 0x08, 0x18, 0, 0, 0, 0, 0, 0x03};
    // The + 1 copies each string's terminator, which is how gzip marks the end of the name and of
    // the comment.
    for (const char* t : {"QJX-BCM5324", tag}) out.insert(out.end(), t, t + std::strlen(t) + 1);
    z_stream z{};
    // A negative window size asks zlib for a bare deflate stream, because the header and trailer
    // around it are built by hand.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single Z_FINISH call below can complete; the
    // buffer is then cut to the bytes produced.
    std::vector<uint8_t> body(deflateBound(&z, uLong(payload.size())));
    z.next_in = const_cast<Bytef*>(payload.data());
    z.avail_in = uInt(payload.size());
    z.next_out = body.data();
    z.avail_out = uInt(body.size());
    deflate(&z, Z_FINISH);
    body.resize(z.total_out);
    deflateEnd(&z);
    out.insert(out.end(), body.begin(), body.end());
    uint32_t crc = uint32_t(crc32(0, payload.data(), uInt(payload.size())));
    // The gzip trailer: CRC-32 of the payload, then its uncompressed length, both low byte first.
    for (uint32_t v : {crc, uint32_t(payload.size())})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// Pseudo-random bytes from a fixed seed, the same in each run. They hardly compress, so the image
// stays about as large as the payload and a test can choose how many sectors it fills.
std::vector<uint8_t> noise(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    // The top byte is used because the low bits of such a generator repeat after short periods.
    for (auto& b : v) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return v;
}

class FwImage : public ::testing::Test {
protected:
    void SetUp() override {
        chip_ = flashtest::fit_part(tb_, sim::flash_model("29LV640M"));
        ASSERT_EQ(flashInit(), 0);
        ASSERT_EQ(flashDesc.sector_size, 0x10000u);
        // The start offset is kept outside the fixture, so a value found by an earlier test must
        // not carry over.
        fw_start_offset_reset();
    }
    // The injected fault also outlives the fixture; -1 clears it for the next test.
    void TearDown() override { fw_sector_fault_set(-1); }
    std::string area() const {
        return std::string(reinterpret_cast<const char*>(chip_->array()) + FW_DEFAULT_OFFSET, 0x60000);
    }
    testsupport::TestBoard tb_;
    sim::FlashChip* chip_ = nullptr;
};

// When several things are wrong, the first check decides: an image with a bad header that is also
// too large reports FW_IMAGE_TOO_BIG. The space limit is inclusive, so an image of exactly that
// size passes.
TEST_F(FwImage, RefusalsInTheirOrder) {
    const std::vector<uint8_t> good = image_of(noise(200000));
    std::vector<uint8_t> magic = good, name = good, trailer = good, length = good, cut = good;
    magic[3] = 0x08;
    // The name starts right after the 10 header bytes, so index 12 is its third letter and differs
    // only in case.
    name[12] = 'x';
    // The last 8 bytes are the trailer. Size - 5 is the top byte of the CRC, and size - 1 below is
    // the top byte of the length.
    trailer[trailer.size() - 5] ^= 1;  // CRC-32
    length[length.size() - 1] ^= 1;   // inflated length
    // With three bytes gone, the last 8 bytes are no longer the real trailer but begin inside the
    // compressed data.
    cut.resize(cut.size() - 3);
    const std::vector<uint8_t> tag = image_of(noise(10), "Dorvix-k7x");
    struct Case {
        const char* what;
        const std::vector<uint8_t>* image;
        uint32_t space;
        int result;
    } cases[] = {
        {"good", &good, uint32_t(good.size()), FW_IMAGE_OK},
        {"one byte over the space", &good, uint32_t(good.size() - 1), FW_IMAGE_TOO_BIG},
        {"too big and a bad header", &magic, 10, FW_IMAGE_TOO_BIG},
        {"magic", &magic, 1u << 20, FW_IMAGE_BAD_HEADER},
        {"name", &name, 1u << 20, FW_IMAGE_BAD_HEADER},
        {"tag", &tag, 1u << 20, FW_IMAGE_BAD_TAG},
        {"trailer CRC", &trailer, 1u << 20, FW_IMAGE_BAD_TRAILER},
        {"trailer length", &length, 1u << 20, FW_IMAGE_BAD_TRAILER},
        {"cut short", &cut, 1u << 20, FW_IMAGE_BAD_TRAILER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw_image_check(c.image->data(), c.image->size(), c.space), c.result) << c.what;
    std::vector<uint8_t> extra = good;
    extra.push_back(0);
    EXPECT_EQ(fw_image_check(extra.data(), extra.size(), 1u << 20), FW_IMAGE_BAD_TRAILER) << "bytes after the member";
}

TEST_F(FwImage, AFailedSectorLeavesNoHeaderAndASecondWriteSucceeds) {
    const std::vector<uint8_t> good = image_of(noise(200000));  // four sectors
    ASSERT_GT(good.size(), 3u * 0x10000);
    const uint32_t off = uint32_t(fw_start_offset());
    EXPECT_EQ(off, FW_DEFAULT_OFFSET);
    EXPECT_EQ(fw_stored_length(off), -1) << "a blank flash holds no image";
    // Sectors are written from the second one on, with the header sector last. Failing the third
    // sector of the image therefore leaves one sector written and the header untouched.
    fw_sector_fault_set(int(off / 0x10000) + 2);
    EXPECT_EQ(fw_image_write(good.data(), uint32_t(good.size()), off, fw_sector_write), -1);
    EXPECT_EQ(chip_->array()[off], 0xff) << "the header sector stays erased";
    EXPECT_EQ(fw_start_offset_find(), int32_t(FW_DEFAULT_OFFSET));
    EXPECT_EQ(fw_stored_length(off), -1);
    // The fault is not cleared before this retry, yet the same sector now succeeds: an injected
    // fault strikes once.
    ASSERT_EQ(fw_image_write(good.data(), uint32_t(good.size()), off, fw_sector_write), 0);
    EXPECT_EQ(std::memcmp(chip_->array() + off, good.data(), good.size()), 0);
    EXPECT_EQ(fw_stored_length(off), int32_t(good.size()));
    EXPECT_EQ(fw_start_offset_find(), int32_t(off));
}

TEST_F(FwImage, TheHeaderSectorIsWrittenLast) {
    const std::vector<uint8_t> good = image_of(noise(150000));
    std::vector<int> order;
    // A static pointer needs no capture, so the lambda can still be passed as a plain function.
    static std::vector<int>* seen;
    seen = &order;
    auto writer = [](int sector, const uint8_t* data, uint32_t len) {
        seen->push_back(sector);
        return fw_sector_write(sector, data, len);
    };
    ASSERT_EQ(fw_image_write(good.data(), uint32_t(good.size()), FW_DEFAULT_OFFSET, writer), 0);
    ASSERT_EQ(order.size(), 3u);
    // 150000 bytes take three 64 KB sectors, 8 to 10. Sector 8 holds the header, and writing it
    // last means an interrupted write never leaves a valid header in front of missing data.
    EXPECT_EQ(order, (std::vector<int>{9, 10, 8}));
}

// A backup's mark: none while a write runs, and one taken before a write
// is no longer intact after it, whether the write succeeded or failed.
TEST_F(FwImage, AReadBesideAWriteIsSeenWhateverTheWriteEndsIn) {
    const std::vector<uint8_t> good = image_of(noise(150000));
    static long during;
    auto writer = [](int sector, const uint8_t* data, uint32_t len) {
        // Runs in the middle of a write, where no mark may be handed out.
        during = fw_image_read_mark();
        return fw_sector_write(sector, data, len);
    };
    // First no fault, then one in sector 9, the first to be written, so the write fails before any
    // sector is complete.
    for (const int fault : {-1, 9}) {
        const long before = fw_image_read_mark();
        ASSERT_GE(before, 0) << fault;
        EXPECT_TRUE(fw_image_read_intact(before));
        // Without this reset, the -1 left by the first round would satisfy the second one even if
        // the writer never ran.
        during = 0;
        fw_sector_fault_set(fault);
        EXPECT_EQ(fw_image_write(good.data(), uint32_t(good.size()), FW_DEFAULT_OFFSET, writer), fault < 0 ? 0 : -1);
        EXPECT_EQ(during, -1) << fault;
        EXPECT_FALSE(fw_image_read_intact(before)) << fault;
        const long after = fw_image_read_mark();
        EXPECT_GT(after, before) << fault;
        EXPECT_TRUE(fw_image_read_intact(after)) << fault;
    }
    EXPECT_FALSE(fw_image_read_intact(-1));
}

// The hold is a single flag for the whole process, taken either by a scope object or by a take and
// give pair. A refused object must remember that it holds nothing, or its destructor would release
// the first holder's flag.
TEST_F(FwImage, OneUpgradeHoldsAtATimeAndEveryScopeGivesItBack) {
    ASSERT_FALSE(fw_upgrade_held());
    {
        const fw_upgrade_hold first;
        EXPECT_TRUE(first.held());
        EXPECT_TRUE(fw_upgrade_held());
        {
            const fw_upgrade_hold second;
            EXPECT_FALSE(second.held());
        }
        EXPECT_TRUE(fw_upgrade_held()) << "a refused second gives back nothing";
        EXPECT_FALSE(fw_upgrade_take());
    }
    EXPECT_FALSE(fw_upgrade_held());
    // Taken by hand, the flag stays set until fw_upgrade_give, so a caller has to give it back on
    // each path out.
    ASSERT_TRUE(fw_upgrade_take());
    EXPECT_FALSE(fw_upgrade_take());
    fw_upgrade_give();
    EXPECT_FALSE(fw_upgrade_held());
}

}  // namespace

// The simulator's bounded byte cursor: byte order, and failure instead of
// reading or writing past the end of its span.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sim/bytes.h"

namespace {

using sim::ByteReader;
using sim::ByteWriter;

// Each byte is its index plus one, so a value shows both which bytes were read and in what order:
// the first two give 0x0102 big-endian and 0x0201 little-endian.
const std::array<uint8_t, 8> kSample = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ByteCursor, ReadsEachWidthInBothByteOrders) {
    // Each read widens its result to 64 bits so that one table can hold every width; used is the
    // number of bytes the cursor must have moved.
    struct Case {
        const char* what;
        uint64_t (*read)(ByteReader&);
        uint64_t want;
        size_t used;
    } cases[] = {
        {"u8", [](ByteReader& r) { uint8_t v = 0; EXPECT_TRUE(r.u8(v)); return uint64_t(v); }, 0x01, 1},
        {"be16", [](ByteReader& r) { uint16_t v = 0; EXPECT_TRUE(r.be16(v)); return uint64_t(v); }, 0x0102, 2},
        {"le16", [](ByteReader& r) { uint16_t v = 0; EXPECT_TRUE(r.le16(v)); return uint64_t(v); }, 0x0201, 2},
        {"be32", [](ByteReader& r) { uint32_t v = 0; EXPECT_TRUE(r.be32(v)); return uint64_t(v); }, 0x01020304, 4},
        {"le32", [](ByteReader& r) { uint32_t v = 0; EXPECT_TRUE(r.le32(v)); return uint64_t(v); }, 0x04030201, 4},
        {"be48", [](ByteReader& r) { uint64_t v = 0; EXPECT_TRUE(r.be48(v)); return v; }, 0x010203040506ull, 6},
    };
    for (auto& c : cases) {
        // A fresh reader for each case starts at 0, which makes pos() equal to the width just
        // read.
        ByteReader r(kSample.data(), kSample.size());
        EXPECT_EQ(c.read(r), c.want) << c.what;
        EXPECT_EQ(r.pos(), c.used) << c.what;
    }
}

TEST(ByteCursor, ReaderFailsAtTheEndAndKeepsItsPlace) {
    ByteReader r(kSample.data(), 7);  // one byte short of the sample
    uint32_t w = 0;
    ASSERT_TRUE(r.be32(w));
    EXPECT_EQ(w, 0x01020304u);
    // The filler value shows that a failed read leaves the caller's variable untouched.
    uint32_t v = 0xAAAAAAAA;
    EXPECT_FALSE(r.be32(v));  // three bytes left
    EXPECT_EQ(v, 0xAAAAAAAAu);
    EXPECT_EQ(r.pos(), 4u);
    uint16_t h = 0;
    EXPECT_TRUE(r.be16(h));  // what is there still reads
    EXPECT_EQ(h, 0x0506);
    uint8_t b = 0;
    EXPECT_TRUE(r.u8(b));
    EXPECT_EQ(b, 0x07);
    EXPECT_FALSE(r.u8(b));
    EXPECT_EQ(r.left(), 0u);
    // Positioning past the end fails too; to the end itself is allowed.
    EXPECT_FALSE(r.seek(8));
    EXPECT_TRUE(r.seek(7));
    EXPECT_TRUE(r.seek(2));
    // From position 2, skipping 6 would reach 8, past the 7-byte span, so the cursor stays at 2.
    EXPECT_FALSE(r.skip(6));
    EXPECT_EQ(r.pos(), 2u);
    std::array<uint8_t, 6> out{};
    // Five bytes remain at position 2: asking for 6 fails without moving, and asking for 5 then
    // takes 0x03 to 0x07.
    EXPECT_FALSE(r.bytes(out.data(), 6));
    EXPECT_TRUE(r.bytes(out.data(), 5));
    EXPECT_EQ(out[0], 0x03);
    EXPECT_EQ(out[4], 0x07);
    // An empty or absent buffer has nothing to read.
    ByteReader none(nullptr, 100);
    // A null pointer makes the size 0, whatever length was passed with it.
    EXPECT_EQ(none.size(), 0u);
    EXPECT_FALSE(none.u8(b));
}

TEST(ByteCursor, WriterPutsBothByteOrdersAndStopsAtTheEnd) {
    // The buffer is one byte longer than the writer's span, so an overrun would change the final
    // 0xEE.
    std::vector<uint8_t> buf(13, 0xEE);
    ByteWriter w(buf.data(), 12);  // the last byte is a guard
    EXPECT_TRUE(w.be16(0x8100));
    EXPECT_TRUE(w.le16(0x1234));
    EXPECT_TRUE(w.be32(0xDEADBEEF));
    EXPECT_TRUE(w.le32(0x11223344));
    EXPECT_EQ(w.left(), 0u);
    EXPECT_FALSE(w.u8(0x55));
    EXPECT_EQ(buf, (std::vector<uint8_t>{0x81, 0x00, 0x34, 0x12, 0xDE, 0xAD, 0xBE, 0xEF, 0x44, 0x33, 0x22, 0x11, 0xEE}));
    // A put that does not fit writes nothing at all.
    ASSERT_TRUE(w.seek(10));
    // Two bytes are left at position 10 and four are needed. A partial write would have put 0x01
    // over the 0x22 left by the earlier le32.
    EXPECT_FALSE(w.be32(0x01020304));
    EXPECT_EQ(w.pos(), 10u);
    EXPECT_EQ(buf[10], 0x22);
    EXPECT_EQ(buf[12], 0xEE);
    ASSERT_TRUE(w.seek(6));
    // Six bytes from position 6 end exactly at 12, the writer's limit, so this fits and the guard
    // survives.
    EXPECT_TRUE(w.be48(0x0180C2000001ull));
    EXPECT_EQ(buf[6], 0x01);
    EXPECT_EQ(buf[11], 0x01);
    const uint8_t mac[3] = {1, 2, 3};
    ASSERT_TRUE(w.seek(10));
    EXPECT_FALSE(w.bytes(mac, 3));
    EXPECT_TRUE(w.bytes(mac, 2));
    EXPECT_EQ(buf[12], 0xEE);
}

TEST(ByteCursor, WhatOneWritesTheOtherReads) {
    // 18 bytes are exactly 6 + 6 + 2 + 4, so the reader must finish with nothing left.
    std::array<uint8_t, 18> buf{};
    ByteWriter w{std::span<uint8_t>(buf)};
    // The && chain runs left to right and stops at the first failure, which fixes the field order;
    // the reads below must follow the same order.
    ASSERT_TRUE(w.be48(0x0180C2000000ull) && w.be48(0x020000000001ull) && w.be16(0x8874) && w.be32(0x003C0001));
    ByteReader r{std::span<const uint8_t>(buf)};
    uint64_t da = 0, sa = 0;
    uint16_t type = 0;
    uint32_t tag = 0;
    ASSERT_TRUE(r.be48(da) && r.be48(sa) && r.be16(type) && r.be32(tag));
    EXPECT_EQ(da, 0x0180C2000000ull);
    EXPECT_EQ(sa, 0x020000000001ull);
    EXPECT_EQ(type, 0x8874);
    EXPECT_EQ(tag, 0x003C0001u);
    EXPECT_EQ(r.left(), 0u);
}

}  // namespace

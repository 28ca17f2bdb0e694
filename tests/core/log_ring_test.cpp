// The "MLOG" ring: layout of records, wrapping, reading and take-over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/log_ring.h"

namespace {

// Builds the value byte by byte, so it works at offsets that aren't aligned, such as the module at
// 13, and on hosts of either byte order. The casts come before the shifts because a byte would
// otherwise be promoted to int, and a top byte of 0x80 or more shifted by 24 doesn't fit there.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A ring attached to zeroed memory of its own. The ring goes on working in buf after the
// constructor, which lets the tests check the raw bytes there; buf must therefore not be resized
// or moved.
struct Ring {
    explicit Ring(uint32_t size) : buf(size, 0) { EXPECT_EQ(mlog_attach(&r, buf.data(), size), 0); }
    void write(const std::string& t, uint8_t level = 2, uint32_t module = 34, uint32_t time = 1000) {
        mlog_write(&r, level, module, time, t.c_str());
    }
    // Reads the texts from oldest to newest by asking for each sequence number from first to first
    // + n - 1. A failed read is reported with EXPECT, since gtest's ASSERT macros can't be used in
    // a function that returns a value.
    std::vector<std::string> all() {
        std::vector<std::string> out;
        uint32_t first = 0, n = mlog_info(&r, &first);
        for (uint32_t i = 0; i < n; ++i) {
            char text[2048];
            mlog_record rec{first + i, 0, 0, 0, nullptr};
            EXPECT_EQ(mlog_read(&r, &rec, text, sizeof text), 1) << "seq " << first + i;
            out.push_back(text);
        }
        return out;
    }
    std::vector<uint8_t> buf;
    mlog_ring r;
};

TEST(LogRing, FirstRecordLayout) {
    Ring ring(65536);
    ring.write("hello", 1, 39, 0x01020304);
    const uint8_t* b = ring.buf.data();
    EXPECT_EQ(std::memcmp(b, "MLOG", 4), 0);
    EXPECT_EQ(le32(b + 4), 65528u);
    EXPECT_EQ(le32(b + 8), 0u);     // sequence
    EXPECT_EQ(b[12], 1);            // level
    EXPECT_EQ(le32(b + 13), 39u);   // module
    EXPECT_EQ(le32(b + 17), 0x01020304u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 21), "hello");
    // The tail follows the text's NUL: 8 bytes of ring header + 13 of record header + 6 of text =
    // 27.
    EXPECT_EQ(le32(b + 27), ~1u);   // tail: complement of the next sequence
    EXPECT_EQ(le32(b + 31), 0u);    // tail: offset of the oldest record
    uint32_t first = 99;
    EXPECT_EQ(mlog_info(&ring.r, &first), 1u);
    EXPECT_EQ(first, 0u);
}

TEST(LogRing, WrapWritesEndMarkerAndDropsOverlappedRecords) {
    Ring ring(256);  // area of 248 bytes; each record below takes 13 + 21 = 34
    // With its letter and NUL each text takes 22 bytes, so a record is 13 + 22 = 35.
    const std::string t(20, 'x');
    for (int i = 0; i < 6; ++i) ring.write(t + char('a' + i));  // 6 x 35 = 210 bytes
    uint32_t first = 0;
    EXPECT_EQ(mlog_info(&ring.r, &first), 6u);
    // The seventh does not fit before the end (210 + 35 + 8 > 248).
    ring.write(t + 'g');
    const uint8_t* area = ring.buf.data() + 8;
    // The marker stands where record 6 would have begun and is made from that sequence number,
    // with the upper half inverted so that it differs from a real record 6.
    EXPECT_EQ(le32(area + 210), 6u ^ 0xffff0000u);  // end marker
    EXPECT_EQ(le32(area + 0), 6u);                   // new record at the start
    // It and its tail overlap records 0 and 1 (0..42); the oldest is now 2.
    EXPECT_EQ(mlog_info(&ring.r, &first), 5u);
    EXPECT_EQ(first, 2u);
    // Record 6 fills 0..34 and its tail 35..42, which destroys the start of record 1 (35..69). The
    // tail's second word, at 39, must then name record 2 at 70.
    EXPECT_EQ(le32(area + 35 + 4), 70u);  // tail points at the oldest (offset 70)
    std::vector<std::string> want;
    for (int i = 2; i < 7; ++i) want.push_back(t + char('a' + i));
    EXPECT_EQ(ring.all(), want);
}

TEST(LogRing, ManyWrapsKeepSequenceAndOrder) {
    Ring ring(300);
    // Padding of 0 to 36 dots varies the record size, so the wraps fall at different offsets.
    for (int i = 0; i < 500; ++i) ring.write("m" + std::to_string(i) + std::string(size_t(i % 37), '.'));
    uint32_t first = 0;
    uint32_t n = mlog_info(&ring.r, &first);
    ASSERT_GT(n, 2u);
    EXPECT_EQ(first + n, 500u);
    auto all = ring.all();
    // Without dots find returns npos, and substr then yields the whole text.
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(all[i].substr(0, all[i].find('.')), "m" + std::to_string(first + i));
}

TEST(LogRing, ReadOutsideRangeAndTruncatedText) {
    Ring ring(1024);
    ring.write("abcdef");
    ring.write("second");
    char text[4];
    mlog_record rec{1, 0, 0, 0, nullptr};
    EXPECT_EQ(mlog_read(&ring.r, &rec, text, sizeof text), 1);
    // Three characters and the NUL fill the buffer; a cut text still counts as a successful read.
    EXPECT_STREQ(text, "sec");
    rec.seq = 2;
    // Two records were written, so 2 is the next sequence number and has no record yet.
    EXPECT_EQ(mlog_read(&ring.r, &rec, text, sizeof text), 0);
    rec.seq = 0xffffffff;
    EXPECT_EQ(mlog_read(&ring.r, &rec, text, sizeof text), 0);
    rec.seq = 0;
    // With no buffer the record is still found, but there is no text to point to.
    EXPECT_EQ(mlog_read(&ring.r, &rec, nullptr, 0), 1);
    EXPECT_EQ(rec.text, nullptr);
}

TEST(LogRing, TextLongerThanTheAreaIsCut) {
    Ring ring(256);
    ring.write(std::string(1023, 'z'));
    auto all = ring.all();
    ASSERT_EQ(all.size(), 1u);
    // The longest text leaves room for the record header, the tail and its own NUL: 226
    // characters, which fill the area exactly. The next write has to drop this record.
    EXPECT_EQ(all[0].size(), 248u - 13 - 8 - 1);
    ring.write("after");
    EXPECT_EQ(ring.all().back(), "after");
}

TEST(LogRing, ClearKeepsSequence) {
    Ring ring(512);
    ring.write("a");
    ring.write("b");
    mlog_clear(&ring.r);
    EXPECT_EQ(ring.buf[0], 0);
    uint32_t first = 7;
    EXPECT_EQ(mlog_info(&ring.r, &first), 0u);
    // An empty ring reports 0 here, not the next sequence number; that one shows only with the
    // next write, which gets 2.
    EXPECT_EQ(first, 0u);
    ring.write("c");
    EXPECT_EQ(mlog_info(&ring.r, &first), 1u);
    EXPECT_EQ(first, 2u);
}

TEST(LogRing, TakeOverContinuesSequence) {
    // One and five records fit in the area of 392 bytes without wrapping; 40 and 333 take over a
    // ring that has wrapped.
    for (int writes : {1, 5, 40, 333}) {
        Ring ring(400);
        for (int i = 0; i < writes; ++i) ring.write("rec" + std::to_string(i) + std::string(size_t(i % 11), '-'));
        uint32_t first = 0, n = mlog_info(&ring.r, &first);
        auto before = ring.all();
        // The same bytes at another address: the take-over has only the stored image to go by.
        std::vector<uint8_t> copy = ring.buf;
        mlog_ring again;
        ASSERT_EQ(mlog_attach(&again, copy.data(), uint32_t(copy.size())), 0);
        uint32_t first2 = 0;
        EXPECT_EQ(mlog_info(&again, &first2), n) << writes;
        EXPECT_EQ(first2, first);
        mlog_write(&again, 0, 1, 2, "next");
        char text[64];
        // first + n is the sequence number the old ring would have given out next.
        mlog_record rec{first + n, 0, 0, 0, nullptr};
        EXPECT_EQ(mlog_read(&again, &rec, text, sizeof text), 1);
        EXPECT_STREQ(text, "next");
    }
}

TEST(LogRing, TakeOverRefusesBadImages) {
    Ring ring(512);
    for (int i = 0; i < 30; ++i) ring.write("entry " + std::to_string(i));
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*damage)(std::vector<uint8_t>&);
        bool magic_kept;
    } cases[] = {
        {"no magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, false},
        {"size word differs", [](std::vector<uint8_t>& b) { b[4] ^= 1; }, false},
        {"sequence gap", [](std::vector<uint8_t>& b) { b[8] ^= 0x10; }, false},
        {"oldest offset past the area", [](std::vector<uint8_t>& b) {
             // find the tail and point its oldest offset beyond the area
             for (size_t p = 8; p + 8 <= b.size(); ++p)
                 if (le32(&b[p]) == ~30u) { b[p + 4] = 0xff; b[p + 5] = 0xff; }
         }, false},
        {"oldest offset in the area's last word", [](std::vector<uint8_t>& b) {
             // 502 of an area of 504 bytes: its word would run past the buffer
             for (size_t p = 8; p + 8 <= b.size(); ++p)
                 if (le32(&b[p]) == ~30u) { b[p + 4] = 0xf6; b[p + 5] = 0x01; b[p + 6] = 0; b[p + 7] = 0; }
         }, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> copy = ring.buf;
        c.damage(copy);
        mlog_ring r;
        // Attaching succeeds for a damaged image too; the refusal shows as an empty ring, which
        // must then accept a first record and carry the magic again.
        ASSERT_EQ(mlog_attach(&r, copy.data(), uint32_t(copy.size())), 0);
        uint32_t first = 0;
        EXPECT_EQ(mlog_info(&r, &first), 0u) << c.what;
        mlog_write(&r, 0, 0, 0, "fresh");
        EXPECT_EQ(mlog_info(&r, &first), 1u) << c.what;
        EXPECT_EQ(std::memcmp(copy.data(), "MLOG", 4), 0) << c.what;
    }
}

// Every single-byte change of a stored ring either takes over a ring whose
// records can all be read, or clears it; nothing is read outside the buffer.
TEST(LogRing, TakeOverOfDamagedImagesStaysInBounds) {
    Ring ring(300);
    for (int i = 0; i < 57; ++i) ring.write("r" + std::to_string(i) + std::string(size_t(i % 9), '#'));
    for (size_t pos = 0; pos < ring.buf.size(); ++pos) {
        // Where the byte already has the value, the image is undamaged and must pass as well.
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xff), uint8_t(ring.buf[pos] ^ 0x01)}) {
            std::vector<uint8_t> copy = ring.buf;  // exact size: ASan sees any over-read
            copy[pos] = v;
            mlog_ring r;
            ASSERT_EQ(mlog_attach(&r, copy.data(), uint32_t(copy.size())), 0);
            uint32_t first = 0, n = mlog_info(&r, &first);
            for (uint32_t i = 0; i < n; ++i) {
                // Larger than the whole ring, so no text is cut for want of room.
                char text[400];
                mlog_record rec{first + i, 0, 0, 0, nullptr};
                ASSERT_EQ(mlog_read(&r, &rec, text, sizeof text), 1) << pos;
            }
            // Each record takes 13 + 33 = 46 bytes, so 20 of them go round the area of 292 bytes
            // about three times and push out whatever was taken over.
            for (int k = 0; k < 20; ++k) mlog_write(&r, 1, 2, 3, "more text to wrap the ring again");
        }
    }
}

}  // namespace

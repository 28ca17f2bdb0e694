/*
 * Checks the reading and writing cursors that walk a byte span with bounds checks. Two tables pair
 * an access with its width and expected bytes, and a loop over each table tries every entry at the
 * start, ending exactly at the end, and one byte short. The other tests cover moving, nested
 * regions, copies, empty spans and text slots. They share one contract: an access that does not
 * fit moves nothing and marks the cursor failed, and later accesses on that cursor fail too, so a
 * caller can run several and check once afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/cursor.h"

namespace {

// Eight distinct ascending values, so a wrong offset or byte order changes the result. Being
// constexpr, they can feed the static_asserts, which stop the build if a get cannot run at compile
// time.
constexpr std::array<uint8_t, 8> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

// Reads in both byte orders, at compile time as well.
static_assert(frame_reader(kBytes).get_be16() == 0x0102);
// Lowest byte first: 01 02 reads as 0x01 + 0x02 * 256 = 0x0201.
static_assert(frame_reader(kBytes).get_le16() == 0x0201);
static_assert(frame_reader(kBytes).get_be32() == 0x01020304u);
static_assert(frame_reader(kBytes).get_le32() == 0x04030201u);
static_assert(frame_reader(kBytes).get_be64() == 0x0102030405060708ull);
static_assert(frame_reader(kBytes).get_le64() == 0x0807060504030201ull);

// Every get of each width, from a given position of kBytes.
struct GetCase {
    const char* name;
    // Bytes the get consumes; the loop derives its start positions from it.
    size_t width;
    // Widened to uint64_t so that one table can hold gets of different return types.
    std::function<uint64_t(frame_reader&)> get;
    uint64_t at0;  // the value read at position 0
};
const GetCase kGets[] = {
    {"u8", 1, [](frame_reader& r) { return uint64_t(r.get_u8()); }, 0x01},
    {"be16", 2, [](frame_reader& r) { return uint64_t(r.get_be16()); }, 0x0102},
    {"le16", 2, [](frame_reader& r) { return uint64_t(r.get_le16()); }, 0x0201},
    {"be32", 4, [](frame_reader& r) { return uint64_t(r.get_be32()); }, 0x01020304},
    {"le32", 4, [](frame_reader& r) { return uint64_t(r.get_le32()); }, 0x04030201},
    {"be64", 8, [](frame_reader& r) { return r.get_be64(); }, 0x0102030405060708ull},
    {"le64", 8, [](frame_reader& r) { return r.get_le64(); }, 0x0807060504030201ull},
};

TEST(FrameReader, EachGetFitsAtTheExactEndAndFailsOnePast) {
    for (const GetCase& c : kGets) {
        SCOPED_TRACE(c.name);
        // Positive control: from the start.
        frame_reader r(kBytes);
        EXPECT_EQ(c.get(r), c.at0);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.position(), c.width);

        // Ending exactly at the end of the span.
        frame_reader exact(kBytes);
        // For be32 this skips 8 - 4 = 4 bytes, leaving precisely the four it needs.
        ASSERT_TRUE(exact.skip(kBytes.size() - c.width));
        c.get(exact);
        EXPECT_TRUE(exact.ok());
        EXPECT_TRUE(exact.at_end());

        // One byte short: fails, answers 0, takes nothing.
        frame_reader past(kBytes);
        // For be32 this skips 5 and leaves 3 bytes. For u8 it skips all 8, which must itself
        // succeed: standing at the end is not a failure.
        ASSERT_TRUE(past.skip(kBytes.size() - c.width + 1));
        EXPECT_EQ(c.get(past), 0u);
        EXPECT_TRUE(past.failed());
        EXPECT_EQ(past.position(), kBytes.size() - c.width + 1);
    }
}

TEST(FrameReader, FailureIsSticky) {
    frame_reader r(kBytes);
    EXPECT_EQ(r.get_be16(), 0x0102);
    // Six bytes remain after the be16, so 7 is one too many; the position stays at 2.
    EXPECT_FALSE(r.skip(7));
    ASSERT_TRUE(r.failed());
    // Everything after the failure answers nothing, even what would fit.
    uint8_t out[2] = {0xAA, 0xAA};
    EXPECT_EQ(r.get_u8(), 0);
    EXPECT_EQ(r.get_be32(), 0u);
    EXPECT_FALSE(r.get_bytes(out, 2));
    // A failed get_bytes clears the destination, so the 0xAA filler must be gone and a caller
    // never sees stale bytes.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    // Even moves that need no bytes are refused, and seeking back to 0 does not clear the failure.
    EXPECT_FALSE(r.skip(0));
    EXPECT_FALSE(r.seek(0));
    EXPECT_TRUE(r.take(1).empty());
    EXPECT_TRUE(r.sub(1).failed());
    EXPECT_EQ(r.position(), 2u);
    EXPECT_FALSE(r.ok());
}

TEST(FrameReader, BytesSkipSeekTakeAndRest) {
    struct Case {
        const char* name;
        std::function<bool(frame_reader&)> op;
        // Expected both as the result of op and as the reader's state afterwards.
        bool ok;
        // Stays 0 for the failing cases, since a refused operation consumes nothing.
        size_t position;
    } cases[] = {
        {"skip to end", [](frame_reader& r) { return r.skip(8); }, true, 8},
        {"skip past", [](frame_reader& r) { return r.skip(9); }, false, 0},
        {"skip huge", [](frame_reader& r) { return r.skip(SIZE_MAX); }, false, 0},
        {"seek end", [](frame_reader& r) { return r.seek(8); }, true, 8},
        {"seek past", [](frame_reader& r) { return r.seek(9); }, false, 0},
        {"take all", [](frame_reader& r) { return r.take(8).size() == 8; }, true, 8},
        {"take past", [](frame_reader& r) { return r.take(9).size() == 9; }, false, 0},
        {"bytes all",
         [](frame_reader& r) {
             uint8_t out[8];
             return r.get_bytes(out, 8) && std::memcmp(out, kBytes.data(), 8) == 0;
         },
         true, 8},
        {"bytes past",
         [](frame_reader& r) {
             uint8_t out[9];
             return r.get_bytes(out, 9);
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame_reader r(kBytes);
        EXPECT_EQ(c.op(r), c.ok);
        EXPECT_EQ(r.ok(), c.ok);
        EXPECT_EQ(r.position(), c.position);
        EXPECT_EQ(r.remaining(), kBytes.size() - c.position);
    }
    frame_reader r(kBytes);
    r.skip(3);
    // rest() and done() split the span at the cursor, here 5 and 3 bytes, without moving it.
    EXPECT_EQ(r.rest().size(), 5u);
    EXPECT_EQ(r.rest()[0], 0x04);
    EXPECT_EQ(r.done().size(), 3u);
    EXPECT_EQ(r.position(), 3u);
}

TEST(FrameReader, SubCursorCoversALengthPrefixedRegion) {
    // Type 1, length 3, value; type 2, length 5 but only 2 bytes left.
    const uint8_t tlvs[] = {0x01, 0x03, 0xAA, 0xBB, 0xCC, 0x02, 0x05, 0xDD, 0xEE};
    frame_reader r(tlvs);
    EXPECT_EQ(r.get_u8(), 1);
    // The length byte is read before sub() runs, so the region starts at offset 2. sub() also
    // moves the parent past it, to 2 + 3 = 5.
    frame_reader v = r.sub(r.get_u8());
    EXPECT_TRUE(v.ok());
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.get_be16(), 0xAABB);
    // The value's own overrun stays in the value.
    EXPECT_EQ(v.get_be16(), 0);
    EXPECT_TRUE(v.failed());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.position(), 5u);

    EXPECT_EQ(r.get_u8(), 2);
    // Here the parent fails too, because the region does not fit in it: length 5 with 2 bytes
    // left. It stays at 7, just after the length byte.
    frame_reader bad = r.sub(r.get_u8());
    EXPECT_TRUE(bad.failed());
    EXPECT_EQ(bad.size(), 0u);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.position(), 7u);

    // An empty region is a valid region.
    frame_reader e(tlvs);
    frame_reader none = e.sub(0);
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.at_end());
    EXPECT_EQ(none.get_u8(), 0);
    EXPECT_TRUE(none.failed());
}

TEST(FrameReader, CopyIsAnIndependentMark) {
    frame_reader r(kBytes);
    frame_reader peek = r;
    EXPECT_EQ(peek.get_be32(), 0x01020304u);
    // Four bytes are left in the copy; its failure must not reach the original.
    EXPECT_FALSE(peek.skip(5));
    EXPECT_EQ(r.position(), 0u);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.get_u8(), 0x01);
}

TEST(FrameReader, EmptyAndNullSpans) {
    frame_reader d;
    EXPECT_TRUE(d.ok());
    EXPECT_TRUE(d.at_end());
    // A null pointer counts as an empty span whatever length comes with it.
    frame_reader n(nullptr, 5);
    EXPECT_EQ(n.size(), 0u);
    EXPECT_EQ(n.get_u8(), 0);
    EXPECT_TRUE(n.failed());
}

TEST(FrameReader, TextSlots) {
    const uint8_t slot[] = {'a', 'b', 'c', 0, 0, 'x', 'y', 'z', 'w'};
    char out[5];
    frame_reader r(slot);
    // Consumes the whole 5-byte slot, padding included, so the next read starts at 'x'.
    EXPECT_TRUE(r.get_text(out));
    EXPECT_STREQ(out, "abc");
    // A full slot keeps its last byte for the NUL.
    EXPECT_TRUE(r.get_text(std::span<char>(out, 4)));
    EXPECT_STREQ(out, "xyz");
    EXPECT_TRUE(r.at_end());
    // Nothing is left to read, yet the output still becomes an empty string instead of keeping the
    // old 'x'.
    EXPECT_FALSE(r.get_text(std::span<char>(out, 1)));
    EXPECT_EQ(out[0], 0);
}

// Every put of each width, with what it writes at position 0.
struct PutCase {
    const char* name;
    size_t width;
    std::function<bool(frame_writer&)> put;
    // Exactly width bytes. The text entry shows truncation: a 4-byte slot holds "ABC" and the NUL.
    std::vector<uint8_t> bytes;
};
const PutCase kPuts[] = {
    {"u8", 1, [](frame_writer& w) { return w.put_u8(0x11); }, {0x11}},
    {"be16", 2, [](frame_writer& w) { return w.put_be16(0x1122); }, {0x11, 0x22}},
    {"le16", 2, [](frame_writer& w) { return w.put_le16(0x1122); }, {0x22, 0x11}},
    {"be32", 4, [](frame_writer& w) { return w.put_be32(0x11223344); }, {0x11, 0x22, 0x33, 0x44}},
    {"le32", 4, [](frame_writer& w) { return w.put_le32(0x11223344); }, {0x44, 0x33, 0x22, 0x11}},
    {"be64", 8, [](frame_writer& w) { return w.put_be64(0x1122334455667788ull); },
     {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
    {"le64", 8, [](frame_writer& w) { return w.put_le64(0x1122334455667788ull); },
     {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
    {"bytes", 3, [](frame_writer& w) { return w.put_bytes("\x11\x22\x33", 3); }, {0x11, 0x22, 0x33}},
    {"fill", 3, [](frame_writer& w) { return w.fill(0x11, 3); }, {0x11, 0x11, 0x11}},
    {"text", 4, [](frame_writer& w) { return w.put_text("ABCDEF", 4); }, {'A', 'B', 'C', 0}},
};

TEST(FrameWriter, EachPutFitsAtTheExactEndAndFailsOnePast) {
    for (const PutCase& c : kPuts) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, 10> buf{};
        frame_writer w(buf);
        EXPECT_TRUE(c.put(w));
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + long(c.width)), c.bytes);
        EXPECT_EQ(w.done().size(), c.width);

        // Exactly to the end of a span as wide as the field.
        std::vector<uint8_t> exact(c.width, 0xEE);
        frame_writer we(exact);
        EXPECT_TRUE(c.put(we));
        EXPECT_TRUE(we.at_end());
        EXPECT_EQ(exact, c.bytes);

        // One byte short: nothing written, nothing taken.
        std::vector<uint8_t> big(c.width + 1, 0xEE);
        // The vector extends two bytes beyond the writer's span, so a put of the full width that
        // ignored the bound would land inside it and show up as changed filler.
        frame_writer wp(std::span<uint8_t>(big).first(c.width - 1));
        EXPECT_FALSE(c.put(wp));
        EXPECT_TRUE(wp.failed());
        EXPECT_EQ(wp.position(), 0u);
        EXPECT_EQ(big, std::vector<uint8_t>(c.width + 1, 0xEE));
    }
}

TEST(FrameWriter, FailureIsStickyAndALengthIsFilledLater) {
    std::array<uint8_t, 6> buf{};
    frame_writer w(buf);
    EXPECT_TRUE(w.put_be16(0x8874));
    // A copy marks the length field at offset 2; both cursors write to the same buffer but keep
    // their own positions.
    frame_writer len_at = w;
    EXPECT_TRUE(w.skip(2));
    EXPECT_TRUE(w.put_u8(0x5A));
    // The writer stands at 5 and the header takes 4 bytes, so the length written is 1.
    EXPECT_TRUE(len_at.put_be16(uint16_t(w.position() - 4)));
    EXPECT_EQ(buf, (std::array<uint8_t, 6>{0x88, 0x74, 0x00, 0x01, 0x5A, 0x00}));

    // Only one byte is left, and a two-byte put must not write half of itself.
    EXPECT_FALSE(w.put_be16(0xFFFF));
    EXPECT_FALSE(w.put_u8(0xFF));  // would fit, but the cursor has failed
    EXPECT_EQ(buf[5], 0x00);
    EXPECT_FALSE(w.ok());
    // The writer reads back what it holds.
    frame_writer back(buf);
    EXPECT_EQ(back.get_be16(), 0x8874);
}

}  // namespace

// IGMP snooping without a board: the parameters, the "igmpsnoopconf"
// item's bytes, the port-set helpers and the checksum.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/board_probe.h"
#include "protocols/igmpsnoop/igmpsnoop.h"

namespace {

// Runs the "igmpsnoopconf" item against a byte vector in memory, so its record can be compared and
// altered byte by byte. The handler reaches that vector through two callbacks that share one
// stream and one read position; a save empties the stream first, and a load replaces it and
// rewinds. The fixture loads the factory record before each item test, because the parameters are
// module-wide and would otherwise carry over. The helper tests build their own port sets, lists
// and headers and need no fixture.
constexpr int N = 26;

// The item's stream: one block of bytes read or written.
std::vector<uint8_t> stream;
size_t stream_pos = 0;
// All or nothing: a read past the end returns -1 and leaves both the buffer and the position
// untouched.
int get_bytes(void* buf, int n) {
    if (stream_pos + size_t(n) > stream.size()) return -1;
    std::memcpy(buf, stream.data() + stream_pos, size_t(n));
    stream_pos += size_t(n);
    return n;
}
// Appends, so a record written in several pieces comes out as one run of bytes.
int put_bytes(const void* buf, int n) {
    const auto* p = static_cast<const uint8_t*>(buf);
    stream.insert(stream.end(), p, p + n);
    return n;
}
const serialize_access access = {nullptr, nullptr, get_bytes, put_bytes, nullptr, nullptr, nullptr, nullptr};

std::vector<uint8_t> save() {
    stream.clear();
    EXPECT_EQ(igmpsnoop_config_handler(SERIALIZE_OP_SAVE, &access), IGMPSNOOP_CONF_SIZE);
    return stream;
}
void load(const std::vector<uint8_t>& bytes) {
    stream = bytes;
    stream_pos = 0;
    EXPECT_EQ(igmpsnoop_config_handler(SERIALIZE_OP_LOAD, &access), IGMPSNOOP_CONF_SIZE);
}

class IgmpItem : public ::testing::Test {
protected:
    void SetUp() override {
        board_info_fill(board_record_for_class(CHIP_CLASS_BCM5324));
        igmpsnoop_init();
        uint8_t factory[IGMPSNOOP_CONF_SIZE];
        igmpsnoop_config_defaults(factory);
        load(std::vector<uint8_t>(factory, factory + IGMPSNOOP_CONF_SIZE));
    }
};

TEST_F(IgmpItem, FactoryRecordAndAnswers) {
    uint8_t factory[IGMPSNOOP_CONF_SIZE];
    igmpsnoop_config_defaults(factory);
    std::vector<uint8_t> want(16, 0);
    for (uint8_t b : {0x00, 0x7D, 0x02, 0x0A, 0x01, 0x02, 0x00, 0x00, 0x00}) want.push_back(b);
    EXPECT_EQ(std::vector<uint8_t>(factory, factory + IGMPSNOOP_CONF_SIZE), want);
    EXPECT_EQ(save(), want);
    // The version has its top bit set, so it needs the cast to compare with the handler's int
    // result, which is negative.
    EXPECT_EQ(igmpsnoop_config_handler(SERIALIZE_OP_VERSION, &access), int(0x88740001));
    // 25 is the whole record: 16 bytes of port bits and 9 of parameters.
    for (int op : {SERIALIZE_OP_COUNT, SERIALIZE_OP_VALIDATE, SERIALIZE_OP_LOAD_DEFAULTS})
        EXPECT_EQ(igmpsnoop_config_handler(op, &access), 25) << op;
}

TEST_F(IgmpItem, QueryIntervalIsStoredBigEndianAndLoadsBack) {
    ASSERT_EQ(igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERY_INTERVAL, 300), 0);
    std::vector<uint8_t> saved = save();
    // 300 is 0x012C, so the high byte 0x01 comes first.
    EXPECT_EQ(saved[16], 0x01);
    EXPECT_EQ(saved[17], 0x2C);
    // Moves the live value away from 300, so that the final check can pass only if the load really
    // wrote it.
    ASSERT_EQ(igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERY_INTERVAL, 125), 0);
    load(saved);
    EXPECT_EQ(igmpsnoop_param_get(IGMPSNOOP_PARAM_QUERY_INTERVAL), 300u);
}

TEST_F(IgmpItem, StaticRouterPortsTravelAsBitsOfUserPorts) {
    std::vector<uint8_t> bytes = save();
    bytes[0] = 0x0A;  // ports 1 and 3
    // The bit number is the user port itself: byte 3, bit 2 is 3 * 8 + 2 = 26.
    bytes[3] = 0x04;  // port 26
    bytes[10] = 0x5A;  // beyond the board's ports: kept, not interpreted
    load(bytes);
    // Bit 0 stands for no port, so ports 1 to 26 need 27 bits: 26 / 8 + 1 = 4 bytes.
    uint8_t copy[N / 8 + 1];
    igmpsnoop_router_ports_copy(copy);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + sizeof copy), (std::vector<uint8_t>{0x0A, 0, 0, 0x04}));
    EXPECT_EQ(save(), bytes);
}

TEST_F(IgmpItem, ParametersAndTheirRanges) {
    EXPECT_EQ(igmpsnoop_param_get(IGMPSNOOP_PARAM_OTHER_QUERIER), 255u);
    EXPECT_EQ(igmpsnoop_param_get(79), 0u);
    EXPECT_EQ(igmpsnoop_param_get(89), 0u);
    const struct {
        uint8_t id;
        uint16_t low, high;
    } ranges[] = {{80, 0, 1}, {81, 1, 20}, {82, 10, 600}, {83, 0, 200}, {84, 1, 200}, {85, 1, 20}, {87, 0, 1}, {88, 0, 1}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(int(r.id));
        const unsigned before = igmpsnoop_param_get(r.id);
        // With a low limit of 0 there is nothing below to try: 0 - 1 would wrap to 65535 and only
        // repeat the too-high case.
        if (r.low > 0) { EXPECT_EQ(igmpsnoop_param_set(r.id, uint16_t(r.low - 1)), -4); }
        EXPECT_EQ(igmpsnoop_param_set(r.id, uint16_t(r.high + 1)), -4);
        EXPECT_EQ(igmpsnoop_param_get(r.id), before);
        // Both limits are inclusive. Writing the high one and then the low one means at least one
        // write changes the value.
        EXPECT_EQ(igmpsnoop_param_set(r.id, r.high), 0);
        EXPECT_EQ(igmpsnoop_param_get(r.id), r.high);
        EXPECT_EQ(igmpsnoop_param_set(r.id, r.low), 0);
        EXPECT_EQ(igmpsnoop_param_get(r.id), r.low);
    }
    EXPECT_EQ(igmpsnoop_param_set(IGMPSNOOP_PARAM_OTHER_QUERIER, 7), -4);
    EXPECT_EQ(igmpsnoop_param_set(90, 1), -4);
}

// ---------------------------------------------------------------- helpers

struct Bits {
    upbmp b{};
    explicit Bits(std::vector<uint8_t> bytes) {
        // The set takes a port count, not a byte count: 4 bytes ask for (4 - 1) * 8 = 24 ports,
        // whose bits 0 to 24 fill 4 bytes. The vector must hold at least one byte.
        upbmp_alloc(&b, int(bytes.size() - 1) * 8);
        std::memcpy(b.bits, bytes.data(), bytes.size());
    }
    // Each object owns its bits and frees them once, so hand it on by reference or pointer.
    ~Bits() { upbmp_free(&b); }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(b.bits, b.bits + b.size); }
};

TEST(IgmpHelpers, PortSetOperationsWorkOverTheSmallerSet) {
    const struct {
        const char* what;
        // The first set receives the result and the second is only read; "not" stores the
        // complement of the second. Where the second is shorter, "and" clears the remaining bytes
        // of the first, while "copy" leaves them as they were.
        int (*op)(upbmp*, const upbmp*);
        std::vector<uint8_t> dst, src, want;
    } cases[] = {
        {"or", igmpsnoop_bmp_or, {0x02, 0x10, 0, 0}, {0x04, 0, 0x01, 0}, {0x06, 0x10, 0x01, 0}},
        {"and", igmpsnoop_bmp_and, {0x06, 0x10, 0, 0}, {0x04, 0x10, 0x01, 0}, {0x04, 0x10, 0, 0}},
        {"not", igmpsnoop_bmp_not, {0, 0, 0, 0}, {0x0F, 0xF0, 0, 0xFF}, {0xF0, 0x0F, 0xFF, 0}},
        {"copy", igmpsnoop_bmp_copy, {0xFF, 0xFF, 0xFF, 0xFF}, {0x02, 0x04}, {0x02, 0x04, 0xFF, 0xFF}},
        {"and with a shorter set", igmpsnoop_bmp_and, {0xFF, 0xFF, 0xFF, 0xFF}, {0x02, 0x04}, {0x02, 0x04, 0, 0}},
        {"or into a shorter set", igmpsnoop_bmp_or, {0x02, 0x00}, {0x04, 0x01, 0xFF, 0xFF}, {0x06, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bits d(c.dst), s(c.src);
        EXPECT_EQ(c.op(&d.b, &s.b), 0);
        EXPECT_EQ(d.bytes(), c.want);
    }
    // The second set holds only port 2 * 8 + 7 = 23.
    Bits none({0x01, 0, 0, 0}), one({0x00, 0, 0x80, 0});
    EXPECT_EQ(igmpsnoop_bmp_is_empty(&none.b), 1) << "bit 0 stands for no port";
    EXPECT_EQ(igmpsnoop_bmp_is_empty(&one.b), 0);
}

TEST(IgmpHelpers, LogicalPortListMembership) {
    bcmx_lplist_t list{};
    ASSERT_GE(bcmx_lplist_init(&list, 4, 0), 0);
    bcmx_lplist_add(&list, 3);
    bcmx_lplist_add(&list, 9);
    // 9 was added second, so the search has to go past the first entry.
    EXPECT_EQ(igmpsnoop_lplist_has_port(&list, 9), 1);
    EXPECT_EQ(igmpsnoop_lplist_has_port(&list, 4), 0);
    bcmx_lplist_free(&list);
}

TEST(IgmpHelpers, InternetChecksumOfKnownHeaders) {
    // A General Query's IP header and IGMP message with their checksums.
    const uint8_t ip[20] = {0x45, 0, 0, 0x1C, 0, 0, 0, 0, 1, 2, 0, 0, 192, 168, 1, 254, 224, 0, 0, 1};
    uint8_t hdr[20];
    std::memcpy(hdr, ip, 20);
    // Bytes 10 and 11 are still zero here, as the sum requires. The 16-bit words add up to
    // 0x1E8C5, the carry folds in to give 0xE8C6, and the complement is 0x1739.
    const uint16_t c = igmpsnoop_ip_checksum(hdr, 20);
    // The result is already in the header's byte order, so it is copied in without a swap.
    std::memcpy(hdr + 10, &c, 2);
    EXPECT_EQ(hdr[10], 0x17);
    EXPECT_EQ(hdr[11], 0x39);
    EXPECT_EQ(igmpsnoop_ip_checksum(hdr, 20), 0) << "a header with its checksum sums to zero";
    const uint8_t query[8] = {0x11, 0x64, 0, 0, 0, 0, 0, 0};
    const uint16_t q = igmpsnoop_ip_checksum(query, 8);
    uint8_t qb[2];
    std::memcpy(qb, &q, 2);
    EXPECT_EQ(qb[0], 0xEE);
    EXPECT_EQ(qb[1], 0x9B);
    const uint8_t odd[3] = {0x01, 0x02, 0x03};
    // The words are 0x0102 and 0x0300, the sum is 0x0402 and the complement 0xFBFD. Padding in
    // front of the last byte would give 0xFEFA instead.
    const uint16_t o = igmpsnoop_ip_checksum(odd, 3);
    uint8_t ob[2];
    std::memcpy(ob, &o, 2);
    EXPECT_EQ(ob[0], 0xFB) << "the odd byte is padded with zero";
    EXPECT_EQ(ob[1], 0xFD);
}

}  // namespace

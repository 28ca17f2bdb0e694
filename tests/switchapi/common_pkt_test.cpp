// Packet records and the common records and names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chip/cm.h"
#include "switchapi/common.h"
#include "switchapi/l2.h"
#include "switchapi/pkt.h"
#include "tests/switchapi/packet_fixture.h"

namespace pkttest {
namespace {

TEST(CommonNames, ModuleNames) {
    // Numbers with no name, here one past the last named row and a negative, must both give
    // "unknown" instead of indexing outside the name table.
    struct Case {
        int n;
        const char* want;
    } cases[] = {{0, "port"}, {10, "mirror"}, {16, "dmux"}, {18, "rx"}, {20, "rcpu"}, {21, "unknown"}, {-1, "unknown"}};
    for (const Case& c : cases) EXPECT_STREQ(bcm_module_name(0, c.n), c.want) << c.n;
}

TEST(CommonNames, ByteLocator) {
    uint8_t a[6], c[10];
    // The middle block is empty with a null pointer, so offset 6, one past the end of the first
    // block, has to skip it and land on the first byte of the third: index 2 with all 10 bytes
    // remaining.
    bcm_pkt_blk_t blks[3] = {{a, 6}, {nullptr, 0}, {c, 10}};
    bcm_pkt_t p{};
    p.data_blocks = blks;
    p.block_count = 3;
    int remain = -1, idx = -1;
    uint8_t* at = nullptr;
    EXPECT_EQ(bcm_pkt_byte_locate(&p, 6, &remain, &idx, &at), 0);
    EXPECT_EQ(at, c);
    EXPECT_EQ(remain, 10);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(bcm_pkt_byte_locate(&p, 3, nullptr, nullptr, &at), 0);
    EXPECT_EQ(at, a + 3);
    // The 77s are sentinels. The blocks hold 6 + 0 + 10 = 16 bytes, so offset 16 is the first one
    // outside; the failure must null the returned pointer yet leave the remaining count as the
    // caller had it.
    remain = idx = 77;
    EXPECT_EQ(bcm_pkt_byte_locate(&p, 16, &remain, &idx, &at), BCM_E_NOT_FOUND);
    EXPECT_EQ(at, nullptr);
    EXPECT_EQ(remain, 77);
    EXPECT_EQ(bcm_pkt_byte_locate(&p, -1, &remain, &idx, &at), BCM_E_NOT_FOUND) << "negative offset";
    bcm_pkt_t empty{};
    EXPECT_EQ(bcm_pkt_byte_locate(&empty, 0, nullptr, nullptr, &at), BCM_E_NOT_FOUND);
}

TEST(CommonNames, CopyInCrossesBlocks) {
    uint8_t a[6] = {}, b[6] = {}, c[100] = {};
    bcm_pkt_blk_t blks[3] = {{a, 6}, {b, 6}, {c, 100}};
    bcm_pkt_t p{};
    p.data_blocks = blks;
    p.block_count = 3;
    const uint8_t src[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Offset 4 leaves two bytes in the first block, so the ten source bytes split into 2, 6 and 2
    // across the three blocks: values 1 and 2, then 3 to 8, then 9 and 10.
    EXPECT_EQ(bcm_pkt_data_copy_in(&p, 4, src, 10), 10);
    EXPECT_EQ(a[4], 1);
    EXPECT_EQ(a[5], 2);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[5], 8);
    EXPECT_EQ(c[0], 9);
    EXPECT_EQ(c[1], 10);
    EXPECT_EQ(c[2], 0);
    // The blocks total 112 bytes, so a copy at 110 is cut to 2 bytes. The return value is the
    // number copied, and an offset at the end or below zero copies nothing rather than giving an
    // error code.
    EXPECT_EQ(bcm_pkt_memcpy(&p, 110, src, 10), 2) << "stops at the end of the last block";
    EXPECT_EQ(bcm_pkt_data_copy_in(&p, 112, src, 10), 0);
    EXPECT_EQ(bcm_pkt_data_copy_in(&p, -3, src, 10), 0);
}

// Collects everything printed through the hook. It is shared by the whole file, so a test has to
// clear it before comparing.
std::string g_print;
// The text passes through a 256-byte buffer, so one print call longer than 255 characters would
// lose its tail here, while the returned length would still count it.
int print_hook(uint32_t, const char* fmt, va_list ap) {
    char buf[256];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    g_print += buf;
    return n;
}
int no_debug(uint32_t) { return 0; }

TEST(CommonNames, L2AddressPrint) {
    soc_cm_reset();
    // Static storage keeps the hook table valid beyond this scope, whether or not the chip layer
    // holds on to its address.
    static soc_cm_init_t hooks{print_hook, no_debug, nullptr};
    soc_cm_init(&hooks);
    g_print.clear();
    bcm_l2_addr_t a{};
    const uint8_t mac[6] = {0x00, 0x10, 0x18, 0xab, 0xcd, 0xef};
    std::memcpy(a.mac, mac, 6);
    a.vid = 10;
    a.port = 3;
    a.tgid = 1;
    a.rtag = 2;
    a.modid = 0;
    a.l2mc_index = 5;
    a.cos_dst = 6;
    a.cos_src = 7;
    a.flags = 0x20;
    bcm_l2_addr_print(&a);
    // The comparison is exact: the VLAN prints in hex (10 as 0xa), the flags as eight padded
    // digits, and the second line ends with a space before its newline.
    EXPECT_EQ(g_print,
              "MAC_ADDR=00:10:18:ab:cd:ef, VLAN_TAG=0xa, PORT=3, TGID=1, RTAG=2,\n"
              "    MODID=0, L2MC_IDX=5, COS_DST=6, COS_SRC=7, \n"
              "    FLAGS=0x00000020\n");
    soc_cm_reset();
}

// The odd return value 42 lets the test see that the hook's own result is passed back, and unit +
// modid shows that both arguments arrive in order (1 + 2 = 3).
int topo_fn(int unit, int modid, bcm_port_t* port) {
    *port = unit + modid;
    return 42;
}

TEST(CommonNames, TopologyHook) {
    // Starts non-null so that the null read back must have been written by the getter.
    bcm_topo_port_lookup_f fn = topo_fn;
    EXPECT_EQ(bcm_topo_port_hook_get(&fn), 0);
    EXPECT_EQ(fn, nullptr);
    bcm_port_t port = -9;
    EXPECT_EQ(bcm_topo_port_hook_set(topo_fn), 0);
    EXPECT_EQ(bcm_topo_port_lookup(1, 2, &port), 42);
    EXPECT_EQ(port, 3);
    // Removing the hook matters beyond this test, since a hook left installed would answer later
    // lookups. Without it the lookup needs an attached unit, and on failure the port stays at -9.
    EXPECT_EQ(bcm_topo_port_hook_set(nullptr), 0);
    port = -9;
    EXPECT_EQ(bcm_topo_port_lookup(0, 2, &port), BCM_E_UNIT) << "no unit attached";
    EXPECT_EQ(port, -9);
}

TEST(CommonNames, RecordInitialisers) {
    bcm_l2_learn_limit_t l;
    // Filling the record with 0xAB first means that a zero field can only come from the
    // initialiser.
    std::memset(&l, 0xAB, sizeof l);
    bcm_l2_learn_limit_init(&l);
    EXPECT_EQ(l.flags, 0u);
    EXPECT_EQ(l.port, 0);
    bcm_pkt_t p;
    std::memset(&p, 0xAB, sizeof p);
    bcm_pkt_record_init(&p);
    EXPECT_EQ(p.data_blocks, nullptr);
    EXPECT_EQ(p.flags, 0u);
    // A null record must be tolerated; returning without a crash is the whole check.
    bcm_pkt_record_init(nullptr);
}

// ---------------------------------------------------------------- records on a unit

using PktTest = PacketTest;

TEST_F(PktTest, TopologyPortOfAnAttachedUnitIsUnavailable) {
    bcm_port_t port = -9;
    EXPECT_EQ(bcm_topo_port_get(unit, 1, &port), BCM_E_UNAVAIL);
    EXPECT_EQ(port, -9);
}

TEST_F(PktTest, AllocFreeAndClear) {
    bcm_pkt_t* p = nullptr;
    ASSERT_EQ(bcm_pkt_alloc(unit, 128, 0x4, &p), 0);
    ASSERT_NE(p, nullptr);
    // A single-block packet uses the block descriptor embedded in the record itself, so
    // data_blocks points inside the record and is valid only as long as the record is.
    EXPECT_EQ(p->data_blocks, &p->inline_blk);
    EXPECT_EQ(p->block_count, 1);
    EXPECT_EQ(p->inline_blk.len, 128);
    EXPECT_EQ(p->flags, 0x4u);
    EXPECT_EQ(bcm_pkt_free(unit, p), 0);
    EXPECT_EQ(bcm_pkt_free(unit, nullptr), 0);

    // Set up over caller blocks: free releases the record only.
    uint8_t a[10], b[10];
    bcm_pkt_blk_t blks[2] = {{a, 10}, {b, 9}};
    // A non-null start value shows that a failed call nulls the output. The blocks add up to 10 +
    // 9 = 19 bytes and are refused; one byte more is accepted.
    bcm_pkt_t* q = reinterpret_cast<bcm_pkt_t*>(1);
    EXPECT_EQ(bcm_pkt_clear(unit, nullptr, blks, 2, 0, &q), BCM_E_MEMORY) << "19 bytes";
    EXPECT_EQ(q, nullptr);
    blks[1].len = 10;
    ASSERT_EQ(bcm_pkt_clear(unit, nullptr, blks, 2, 0x30, &q), 0);
    // The record refers to the caller's array and does not copy it, so blks and its buffers must
    // outlive q.
    EXPECT_EQ(q->data_blocks, blks);
    EXPECT_EQ(q->block_count, 2);
    EXPECT_EQ(q->flags, 0x30u);
    EXPECT_EQ(bcm_pkt_free(unit, q), 0) << "caller blocks are not freed (ASan would see a stack free)";
    struct Case {
        int count, want;
    } cases[] = {{0, BCM_E_PARAM}, {256, BCM_E_PARAM}, {-1, BCM_E_PARAM}};
    for (const Case& c : cases) EXPECT_EQ(bcm_pkt_clear(unit, nullptr, blks, c.count, 0, &q), c.want) << c.count;
}

TEST_F(PktTest, FlagsLengthSetup) {
    bcm_pkt_t p{};
    struct Case {
        int total, payload, want;
        uint32_t flags_after;
    } cases[] = {{60, -1, 40, 0x4}, {60, 40, 40, 0x4}, {60, 41, BCM_E_PARAM, 0x4}};
    for (const Case& c : cases) {
        // Of a 60-byte total, 40 may be payload. A payload of -1 asks for that limit, 40 itself
        // fits and 41 is refused. The refused row starts with the flag already set, so one
        // expected flag value serves all rows.
        p.flags = c.want < 0 ? 0x4 : 0;
        EXPECT_EQ(bcm_pkt_flags_len_setup(unit, &p, c.total, c.payload, 0x4), c.want);
        EXPECT_EQ(p.flags, c.flags_after);
    }
}

TEST_F(PktTest, BlockAllocationAndReceiveRecords) {
    bcm_pkt_t** arr = nullptr;
    ASSERT_EQ(bcm_pkt_blk_alloc(unit, 3, 64, 0, &arr), 0);
    ASSERT_NE(arr, nullptr);
    for (int i = 0; i < 3; i++) ASSERT_NE(arr[i], nullptr);
    // The array and its packets are released together, so the count must match the one allocated.
    // A null array is accepted.
    EXPECT_EQ(bcm_pkt_blk_free(unit, arr, 3), 0);
    EXPECT_EQ(bcm_pkt_blk_free(unit, nullptr, 3), 0);

    bcm_pkt_t* r = nullptr;
    ASSERT_EQ(bcm_rx_init(unit), 0);
    ASSERT_EQ(bcm_pkt_rx_alloc(unit, 0, &r), 0);
    // Size 0 still yields a record, but one without a data block; it goes back through the same
    // receive free call as a full one.
    EXPECT_EQ(r->block_count, 0) << "no blocks for size 0";
    EXPECT_EQ(bcm_pkt_rx_free(unit, r), 0);
    ASSERT_EQ(bcm_pkt_rx_alloc(unit, 256, &r), 0);
    EXPECT_EQ(r->block_count, 1);
    EXPECT_EQ(r->len, 256);
    EXPECT_NE(r->inline_blk.data, nullptr);
    EXPECT_EQ(bcm_pkt_rx_free(unit, r), 0);
}

}  // namespace
}  // namespace pkttest

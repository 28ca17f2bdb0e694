// Board records, the user-port map and user-port bitmaps.
#include <gtest/gtest.h>

#include "app/board_probe.h"
#include "managers/uport_map.h"
#include "tests/app/product_unit.h"
#include "tests/support/test_board.h"

namespace {

// Each test runs against a filled global board record, and clearing it in TearDown matters because
// the map and bitmap calls read that shared state. After board_info_fill(nullptr) even user port 1
// is refused, as the last test in this file checks.
class BoardMap : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::attach_product_unit();
        // 0x400000 is bit 22, set on top of the chip's own class. The extra bit must not change
        // which record is chosen.
        board_info_fill(board_record_for_class(CHIP_CLASS_BCM5324 | 0x400000));
    }
    void TearDown() override { board_info_fill(nullptr); }
};

TEST_F(BoardMap, ProductBoardRecord) {
    EXPECT_STREQ(board_info.board_name, "L2 SNMP Switch");
    EXPECT_EQ(board_info.uport_count, 26);
    EXPECT_EQ(board_info.gig_port_count, 2);
    EXPECT_EQ(board_info.max_trunk_groups, 3);
    EXPECT_EQ(board_info.ports_per_trunk, 4);
    EXPECT_EQ(board_info.cosq_count, 4);
    EXPECT_NE(board_info.factory_blob, nullptr);
    EXPECT_EQ(board_info.factory_blob_size, 32219u);
}

TEST_F(BoardMap, UserPortToLogicalPort) {
    // Indexed by user port, with entry 0 unused. Ports 1-12 take the odd logical ports (2u - 1, so
    // 12 gives 23), ports 13-24 the even ones (2(u - 13), so 24 gives 22). Logical 24 is skipped,
    // and 25 and 26 map to themselves.
    const int expected[27] = {-1, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23,
                              0,  2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 25, 26};
    for (int u = 1; u <= 26; ++u) {
        // -5 is no possible answer, so a call that returns 0 without storing a port is caught.
        bcmx_lport_t lp = -5;
        ASSERT_EQ(uport_to_ulpm(u, &lp), 0) << u;
        EXPECT_EQ(lp, expected[u]) << u;
        int back = 0;
        ASSERT_EQ(ulpm_to_uport(lp, &back), 0);
        EXPECT_EQ(back, u);
    }
    bcmx_lport_t lp;
    int u;
    EXPECT_EQ(uport_to_ulpm(0, &lp), -18);
    EXPECT_EQ(uport_to_ulpm(27, &lp), -18);
    EXPECT_EQ(uport_to_ulpm(-1, &lp), -18);
    EXPECT_EQ(ulpm_to_uport(24, &u), -18);  // the CPU port
    EXPECT_EQ(ulpm_to_uport(27, &u), -18);
}

TEST_F(BoardMap, BitmapOperations) {
    upbmp b{};
    ASSERT_EQ(upbmp_alloc(&b, 26), 0);
    // User port p is bit p, so ports up to 26 need bits 0-26: 27 bits, hence four bytes.
    EXPECT_EQ(b.size, 4u);
    EXPECT_EQ(upbmp_add(&b, 26), 0);
    EXPECT_EQ(upbmp_add(&b, 27), -18);
    EXPECT_EQ(upbmp_add(&b, -1), -18);
    EXPECT_EQ(upbmp_remove(&b, 27), -18);
    EXPECT_EQ(upbmp_test(&b, 26), 1);
    // Testing a port out of range answers 0, where add and remove answer -18.
    EXPECT_EQ(upbmp_test(&b, 27), 0);
    // Port 26 is byte 26 / 8 = 3, bit 26 % 8 = 2, hence 0x04.
    EXPECT_EQ(b.bits[3], 0x04);
    EXPECT_EQ(upbmp_remove(&b, 26), 0);
    EXPECT_EQ(upbmp_test(&b, 26), 0);
    upbmp_add(&b, 1);
    upbmp_add(&b, 13);
    upbmp_clear(&b);
    for (uint32_t i = 0; i < b.size; ++i) EXPECT_EQ(b.bits[i], 0);
    EXPECT_EQ(upbmp_free(&b), 0);
    EXPECT_EQ(b.bits, nullptr);
    upbmp never{};
    EXPECT_EQ(upbmp_free(&never), 0);
    EXPECT_EQ(upbmp_free(nullptr), 0);
}

TEST_F(BoardMap, BitmapToListAndBack) {
    upbmp b{};
    ASSERT_EQ(upbmp_alloc(&b, 26), 0);
    for (int u : {2, 13, 25}) upbmp_add(&b, u);
    bcmx_lplist_t list{};
    bcmx_lplist_init(&list, 0, 0);
    ASSERT_EQ(upbmp_to_lplist(&b, &list), 0);
    // last is the index of the final entry, so 2 means three ports.
    ASSERT_EQ(list.last, 2);
    // Entries come in user-port order, not logical order: 2, 13 and 25 give 3, 0 and 25.
    EXPECT_EQ(list.ports[0], 3);
    EXPECT_EQ(list.ports[1], 0);
    EXPECT_EQ(list.ports[2], 25);

    upbmp back{};
    ASSERT_EQ(upbmp_alloc(&back, 26), 0);
    // A leftover bit that is not in the list. The comparison below holds only if the conversion
    // clears the bitmap first.
    upbmp_add(&back, 7);
    ASSERT_EQ(lplist_to_upbmp(&list, &back), 0);
    EXPECT_EQ(std::vector<uint8_t>(back.bits, back.bits + 4), std::vector<uint8_t>(b.bits, b.bits + 4));

    // A bit above N (27..31 fit the four bytes) ends the conversion.
    b.bits[3] |= 0x80;  // user port 31
    EXPECT_EQ(upbmp_to_lplist(&b, &list), -18);
    EXPECT_EQ(list.last, 2);  // the ports before it stay

    // A logical port without a user port.
    bcmx_lplist_clear(&list);
    bcmx_lplist_add(&list, 1);
    // The CPU port has no user port, so the conversion fails here but keeps logical port 1, added
    // before it.
    bcmx_lplist_add(&list, 24);
    EXPECT_EQ(lplist_to_upbmp(&list, &back), -18);
    EXPECT_EQ(upbmp_test(&back, 1), 1);
    bcmx_lplist_clear(&list);
    EXPECT_EQ(lplist_to_upbmp(&list, &back), 0);
    EXPECT_EQ(upbmp_test(&back, 1), 0);
    bcmx_lplist_free(&list);
    upbmp_free(&b);
    upbmp_free(&back);
}

TEST(BoardRecords, ChosenByChipClass) {
    struct Case {
        uint32_t chip;
        const char* name;
        int n;
        int u1;   // logical port of user port 1
        int un;   // logical port of user port N
    };
    const Case cases[] = {
        {1u << 25, "BCM95398", 8, 7, 0},
        {1u << 21, "L2 SNMP Switch", 26, 1, 26},
        {3u << 21, "L2 SNMP Switch", 26, 1, 26},
        {1u << 26, "BCM95348", 52, 0, 52},
        {1u << 28, "BCM95397", 5, 4, 0},
        {1u << 29, "BCM95347", 28, 0, 28},
    };
    for (const Case& c : cases) {
        board_info_fill(board_record_for_class(c.chip));
        EXPECT_STREQ(board_info.board_name, c.name);
        EXPECT_EQ(board_info.uport_count, c.n);
        EXPECT_EQ(board_info.uport_map[0], -1);
        EXPECT_EQ(board_info.uport_map[1], c.u1);
        EXPECT_EQ(board_info.uport_map[c.n], c.un);
        // The condition groups as (chip & bit 21) ? true : false, so the two rows with bit 21 set
        // expect a blob and the others expect none.
        EXPECT_EQ(board_info.factory_blob != nullptr, c.chip & (1u << 21) ? true : false) << c.name;
    }
    // BCM5348: 48 -> 47, 49 -> 49.
    board_info_fill(board_record_for_class(1u << 26));
    // The map jumps over logical port 48 here, as the 26-port map jumps over 24.
    EXPECT_EQ(board_info.uport_map[48], 47);
    EXPECT_EQ(board_info.uport_map[49], 49);
    // BCM5396 (bit 23) has no board.
    EXPECT_EQ(board_record_for_class(1u << 23), nullptr);
    board_info_fill(nullptr);
    bcmx_lport_t lp;
    EXPECT_EQ(uport_to_ulpm(1, &lp), -18);
    int u;
    EXPECT_EQ(ulpm_to_uport(0, &u), -18);
}

}  // namespace

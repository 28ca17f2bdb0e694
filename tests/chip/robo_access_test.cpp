/*
 * Checks register reads and writes over two transports, an SPI bus driven on GPIO lines and a
 * command window on the external bus, plus a two-wire read. The fixture attaches a handle to a
 * fresh simulated board, which starts in external-bus mode. The SPI tests add a slave stub and
 * switch the mode before their first access, while the window tests keep the mode that attach
 * left. Each test then compares the traffic its stub recorded, the return code and the caller's
 * buffer.
 */
#include <gtest/gtest.h>

#include "chip/robo_access.h"
#include "core/sal.h"
#include "platform/clock.h"
#include "platform/hw.h"
#include "sim/board.h"
#include "tests/chip/bus_stubs.h"
#include "tests/support/test_board.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Robo : ::testing::Test {
    testsupport::TestBoard tb;
    sb_handle* sbh = nullptr;
    robo_access* robo = nullptr;
    void SetUp() override {
        // As at start-up: console lines of the main thread carry no name.
        sal_thread_main_set(sal_thread_self());
        // Each test owns a new board, so the backplane handle is forgotten before and after it. It
        // must be fetched before robo_attach, which takes it as an argument.
        board_sb_forget();
        sbh = board_sb_get();
        ASSERT_NE(sbh, nullptr);
        robo = robo_attach(sbh, 0x04, 0x08, 0x10, 0x20);
        ASSERT_NE(robo, nullptr);
    }
    void TearDown() override {
        robo_detach(robo);
        board_sb_forget();
    }
};

TEST_F(Robo, AttachSetsTheLinesAndTheExternalBus) {
    // The mask 0x3C covers the four lines given to robo_attach. 0x1C means select, clock and data
    // out are driven, while 0x20, the data-in line, stays an input.
    EXPECT_EQ(tb.board().common().gpio_outen() & 0x3C, 0x1Cu);
    EXPECT_EQ(tb.board().common().gpio_out() & 0x1C, 0x04u) << "select high, clock and data low";
    EXPECT_EQ(tb.board().backplane().common_reg(0x100), 0x11u);
    EXPECT_EQ(tb.board().backplane().common_reg(0x104), 0x1F1F1F3Fu);
    EXPECT_EQ(robo->mode, ROBO_MODE_EB);
    EXPECT_EQ(robo->eb_base, 0xBA000000u);
}

TEST_F(Robo, SpiReadTrafficIsStatusPollPageWriteAndFastReadWithReadyByte) {
    stubs::SpiSlave chip(tb.board());
    chip.regs[{0x10, 0x04}] = {0x43, 0x01};
    chip.regs[{0x10, 0x06}] = {0x21, 0xBC};
    chip.not_ready_bytes = 2;
    robo_mode_set(robo, ROBO_MODE_SPI);
    // Core 2 is chosen so that the last check can tell whether the SPI traffic put the core
    // selection back.
    sb_core_select(sbh, 2);

    uint8_t b[2] = {0xAA, 0xAA};
    ASSERT_EQ(robo_reg_read(robo, 0, 0x10, 0x04, b, 2), 0);
    EXPECT_EQ(b[0], 0x43);
    EXPECT_EQ(b[1], 0x01);
    ASSERT_EQ(robo_reg_read(robo, 0, 0x10, 0x06, b, 2), 0);
    EXPECT_EQ((Bytes{b[0], b[1]}), (Bytes{0x21, 0xBC}));

    const std::vector<Bytes> want = {
        {0x60, 0xFE, 0x00},                                // status: not busy
        {0x61, 0xFF, 0x10},                                // page 0x10
        {0x10, 0x04, 0x00, 0x00, 0x01, 0x43, 0x01},        // fast read, ready byte, LSB first
        {0x60, 0xFE, 0x00},                                // same page: no page write
        {0x10, 0x06, 0x00, 0x00, 0x01, 0x21, 0xBC},
    };
    // The stub records what the master clocked out; on reads that is zeros.
    ASSERT_EQ(chip.transactions.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        Bytes sent = chip.transactions[i];
        ASSERT_EQ(sent.size(), want[i].size()) << i;
        // A page write is three bytes from the master. Status polls and fast reads send only a
        // command and a register number, and the rest is clocked in from the slave.
        size_t cmd_len = want[i][0] == 0x61 ? 3 : 2;
        for (size_t k = 0; k < cmd_len; ++k) EXPECT_EQ(sent[k], want[i][k]) << i << ":" << k;
        for (size_t k = cmd_len; k < sent.size(); ++k) EXPECT_EQ(sent[k], 0) << "data out held low while reading";
    }
    EXPECT_EQ(tb.board().common().gpio_out() & 0x04, 0x04u) << "select ends high";
    EXPECT_EQ(sb_core_index(sbh), 2u) << "backplane handle back on its core";
}

TEST_F(Robo, SpiPageIsSentAgainForAnotherPageOrChip) {
    stubs::SpiSlave chip(tb.board());
    robo_mode_set(robo, ROBO_MODE_SPI);
    uint8_t v = 0x5A;
    ASSERT_EQ(robo_reg_write(robo, 0, 0x02, 0x30, &v, 1), 0);
    ASSERT_EQ(robo_reg_write(robo, 0, 0x02, 0x31, &v, 1), 0);
    ASSERT_EQ(robo_reg_write(robo, 0, 0x03, 0x31, &v, 1), 0);
    int page_writes = 0;
    // A data write to page 2 also starts with 0x61 and is three bytes long, so the register byte
    // 0xFF is what marks a page write.
    for (auto& t : chip.transactions)
        if (t.size() == 3 && t[0] == 0x61 && t[1] == 0xFF) ++page_writes;
    // Pages 2, 2 and 3 are accessed in turn, so the second write reuses the selected page.
    EXPECT_EQ(page_writes, 2);
    EXPECT_EQ(chip.regs[(std::pair<uint8_t, uint8_t>{0x03, 0x31})], Bytes{0x5A});
    // Page 3 is already selected on chip 0, yet chip 1 needs its own page write. The chip number
    // is added to the command shifted left by one, so 0x60 and 0x61 become 0x62 and 0x63.
    chip.chip_id = 1;
    ASSERT_EQ(robo_reg_write(robo, 1, 0x03, 0x31, &v, 1), 0);
    EXPECT_EQ(chip.transactions[chip.transactions.size() - 3], (Bytes{0x62, 0xFE, 0x00}));
    EXPECT_EQ(chip.transactions[chip.transactions.size() - 2], (Bytes{0x63, 0xFF, 0x03}));
    EXPECT_EQ(chip.transactions.back(), (Bytes{0x63, 0x31, 0x5A}));
}

TEST_F(Robo, SpiReadThatStaysBusyFailsAfterFiftyPollsWithZeros) {
    plat_clock_set_scale(1000);  // the busy wait sleeps two ticks per answer
    stubs::SpiSlave chip(tb.board());
    // More busy answers than the driver has polls, so the poll limit ends the read.
    chip.busy_answers = 1000;
    robo_mode_set(robo, ROBO_MODE_SPI);
    uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(robo_reg_read(robo, 0, 0x10, 0x04, b, 4), -9);
    EXPECT_EQ((Bytes{b[0], b[1], b[2], b[3]}), (Bytes{0, 0, 0, 0}));
    // One transaction for each status poll; no page write or fast read follows.
    EXPECT_EQ(chip.transactions.size(), 50u);
    EXPECT_EQ(tb.board().common().gpio_out() & 0x04, 0x04u);
    plat_clock_set_scale(0);
}

TEST_F(Robo, MissingReadyByteFailsAndTheNextAccessSelectsThePageAgain) {
    stubs::SpiSlave chip(tb.board());
    robo_mode_set(robo, ROBO_MODE_SPI);
    chip.never_ready = true;
    uint8_t b[2] = {9, 9};
    EXPECT_EQ(robo_reg_read(robo, 0, 0x10, 0x04, b, 2), -9);
    EXPECT_EQ((Bytes{b[0], b[1]}), (Bytes{0, 0}));
    EXPECT_EQ(chip.transactions.back().size(), 2u + 50u) << "50 bytes waited for the ready bit";
    chip.never_ready = false;
    chip.transactions.clear();
    EXPECT_EQ(robo_reg_read(robo, 0, 0x10, 0x04, b, 2), 0);
    ASSERT_GE(chip.transactions.size(), 2u);
    // Entry 0 is the status poll. With the page still cached, entry 1 would be the fast read.
    EXPECT_EQ(chip.transactions[1], (Bytes{0x61, 0xFF, 0x10})) << "page cache was invalidated";
}

TEST_F(Robo, WindowReadMovesTheSameBytes) {
    stubs::Window win(tb.board());
    win.regs[{0x10, 0x04}] = {0x43, 0x01};
    uint8_t b[2] = {0xAA, 0xAA};
    ASSERT_EQ(robo_reg_read(robo, 0, 0x10, 0x04, b, 2), 0);
    EXPECT_EQ((Bytes{b[0], b[1]}), (Bytes{0x43, 0x01}));
    ASSERT_EQ(win.ops.size(), 1u);
    EXPECT_EQ(win.ops[0].cmd, 1);
    EXPECT_EQ(win.ops[0].addr, 0x0410) << "page in the low byte, offset in the high byte";

    win.status_len_override = 4;  // the chip delivered another length
    b[0] = b[1] = 0xAA;
    // A length mismatch is not an error to the caller: the read answers 0 and hands back a zeroed
    // buffer.
    EXPECT_EQ(robo_reg_read(robo, 0, 0x10, 0x04, b, 2), 0);
    EXPECT_EQ((Bytes{b[0], b[1]}), (Bytes{0, 0}));
}

TEST_F(Robo, WindowWriteOfThreeBytes) {
    stubs::Window win(tb.board());
    const uint8_t v[3] = {0x11, 0x22, 0x33};
    ASSERT_EQ(robo_reg_write(robo, 0, 0x34, 0x10, v, 3), 0);
    // Pairs of window offset and value. The address 0x1034 is offset 0x10 and page 0x34, data goes
    // in 16-bit words with the low byte first, and the odd third byte is padded to 0x0033. The
    // command, 2 for a write, comes last, once address and data are in place.
    std::vector<std::pair<uint32_t, uint32_t>> want = {
        {0x08, 0x1034}, {0x08, 0x1034}, {0x00, 0x2211}, {0x02, 0x0033}, {0x0A, 2}};
    EXPECT_EQ(win.writes, want);
}

TEST_F(Robo, WindowTimeOutsCancelAndOnlyTheWriteComplains) {
    stubs::Window win(tb.board());
    win.stuck_busy = true;
    uint8_t b[2] = {5, 5};
    // Capture starts before the read, so the single line expected below also proves that the read
    // times out silently.
    testing::internal::CaptureStdout();
    EXPECT_EQ(robo_reg_read(robo, 0, 0x10, 0x04, b, 2), -9);
    EXPECT_EQ((Bytes{b[0], b[1]}), (Bytes{0, 0}));
    EXPECT_EQ(win.command, 0);
    EXPECT_EQ(robo_reg_write(robo, 0, 0x1a, 0x2b, b, 2), -9);
    EXPECT_EQ(win.command, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "write op time out reg 1a 2b\n");
}

TEST_F(Robo, WindowReachesChipZeroOnly) {
    stubs::Window win(tb.board());
    uint8_t b[2] = {7, 7};
    EXPECT_EQ(robo_reg_read(robo, 1, 0x10, 0x04, b, 2), -9);
    EXPECT_EQ(robo_reg_write(robo, 1, 0x10, 0x04, b, 2), -9);
    // The refusal comes before any window register is written.
    EXPECT_TRUE(win.writes.empty());
}

TEST_F(Robo, LengthsOutsideOneToEightAreRefused) {
    stubs::Window win(tb.board());
    uint8_t b[9] = {};
    // A bad length answers -4, distinct from the -9 of a failed transfer.
    EXPECT_EQ(robo_reg_read(robo, 0, 0x10, 0x04, b, 0), -4);
    EXPECT_EQ(robo_reg_read(robo, 0, 0x10, 0x04, b, 9), -4);
    EXPECT_TRUE(win.writes.empty());
}

TEST_F(Robo, Reg0eBit4) {
    stubs::Window win(tb.board());
    win.regs[{0x00, 0x0E}] = {0x10};
    robo_switch_enable(robo, 0);
    EXPECT_EQ(win.ops.size(), 1u) << "already set: one read, no write";
    // Bit 4 is clear here, so the second operation writes 0x03 | 0x10 = 0x13 and keeps the other
    // bits.
    win.regs[{0x00, 0x0E}] = {0x03};
    win.ops.clear();
    robo_switch_enable(robo, 0);
    ASSERT_EQ(win.ops.size(), 3u);
    EXPECT_EQ(win.ops[1].cmd, 2);
    EXPECT_EQ(win.ops[1].data[0], 0x13);
}

TEST_F(Robo, TwoWireDev0cReadFolding) {
    // Drive the data-in line with a fixed byte pattern: every sample reads
    // the same level, so the byte is 0x00 or 0xFF; check the folding rule
    // through the two cases the line can give.
    tb.board().common().set_input(0x20, 0x20);
    uint8_t b = 0;
    robo_i2c_dev0c_read(robo, &b);
    EXPECT_EQ(b, 0x0F) << "0xFF has bit 0 set: (0xFF >> 1) & 0x0F";
    tb.board().common().set_input(0x20, 0);
    robo_i2c_dev0c_read(robo, &b);
    EXPECT_EQ(b, 0x00);
    EXPECT_EQ(tb.board().common().gpio_out() & 0x04, 0x04u) << "select stays high";
}

}  // namespace

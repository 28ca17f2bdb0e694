/*
 * Tests the code that finds and drives the cores on the chip's backplane, mostly by calling it and
 * then reading the simulated registers behind it. An attach reads the core identities once and
 * fills a handle that board_sb_get keeps returning, so tests that alter an identity have to drop
 * the handle and attach again. The handle also carries a current core, on which select, find,
 * reset and the interrupt query work. The clock and address decoders are plain calculations and
 * need no board.
 */
#include <gtest/gtest.h>

#include "board/sbutils.h"
#include "platform/hw.h"
#include "sim/board.h"
#include "tests/support/test_board.h"

namespace {

// Starts each test from a newly attached handle. A test that changes a core must work with the
// handle returned by reattach, because sbh was filled from the earlier identities.
struct Sb : ::testing::Test {
    testsupport::TestBoard tb;
    sb_handle* sbh = nullptr;
    void SetUp() override {
        board_sb_forget();
        sbh = board_sb_get();
        ASSERT_NE(sbh, nullptr);
    }
    void TearDown() override { board_sb_forget(); }
    sim::Backplane& bp() { return tb.board().backplane(); }
    // Rebuilds the identity of a simulated core, then attaches afresh.
    void set_core(unsigned index, uint32_t code, uint32_t rev) {
        // The identity word holds the vendor in the upper half and the core code from bit 4 up,
        // with the revision below it. Code 0x804 with revision 1 gives 0x42438041.
        bp().core(index).set_reg(0xFFC, (0x4243u << 16) | (code << 4) | rev);
    }
    sb_handle* reattach() {
        board_sb_forget();
        return board_sb_get();
    }
};

TEST_F(Sb, BoardHandleFindsEveryCore) {
    EXPECT_EQ(sb_chip(sbh), 0x4704u);
    EXPECT_EQ(sbh->num_cores, 6u);
    EXPECT_EQ(sbh->cc_rev, 4u);
    EXPECT_EQ(sbh->pci_index, 3u);
    EXPECT_EQ(sbh->gpio_index, 0u);
    EXPECT_EQ(sbh->gpio_core, SB_CC);
    EXPECT_EQ(sbh->board_vendor, 0x14E4u);
    EXPECT_EQ(sbh->board_type, 0xFFFFu);
    const uint32_t want[] = {SB_CC, SB_ENET, SB_ENET, SB_PCI, SB_MIPS33, SB_SDRAM};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(sbh->core_ids[i], want[i]) << i;
    EXPECT_EQ(board_sb_get(), sbh) << "one handle for the board";

    // A find also makes the core current, as the next three checks show. The address is the
    // uncached MIPS view of the bus address: 0x18002000 + 0xA0000000 = 0xB8002000.
    EXPECT_EQ(sb_core_find(sbh, SB_ENET, 1), 0xB8002000u);
    EXPECT_EQ(sb_core_index(sbh), 2u);
    EXPECT_EQ(sb_core_unit(sbh), 1u);
    EXPECT_EQ(sb_core_id(sbh), SB_ENET);
    // A select or find that fails answers 0 in place of a register address.
    EXPECT_EQ(sb_core_select(sbh, 6), 0u) << "no core past the count";
    EXPECT_EQ(sb_core_find(sbh, SB_USB, 0), 0u);
}

TEST_F(Sb, CoreRegisterAccessKeepsTheCurrentCore) {
    sb_core_select(sbh, 1);
    // With mask and value both 0 this is a plain read. The write below passes mask 0xFF and value
    // 0x42. Either way the access goes to another core for a moment and has to come back to core
    // 1.
    EXPECT_EQ(sb_corereg(sbh, 3, SBIDHIGH, 0, 0) >> 16, 0x4243u);
    EXPECT_EQ(sb_core_index(sbh), 1u);
    sb_corereg(sbh, 5, 0x10, 0xFF, 0x42);
    EXPECT_EQ(bp().core(5).reg(0x10), 0x42u);
    EXPECT_EQ(sb_core_index(sbh), 1u);
}

TEST_F(Sb, AttachFailsForRegistersOffACoreBoundary) {
    // The capture has to start before the call, because the failure is reported both by the null
    // handle and by a printed line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(sb_attach(0x4710, nullptr, 0xB8010000u, SB_BUS, nullptr, nullptr, 0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("sb_doattach: error happened\n"), std::string::npos);
}

TEST_F(Sb, CommonCoreRevisionDecidesWhereTheCoreCountComesFrom) {
    struct Case {
        // The rule is no simple threshold: revisions 4 and 6 take the count of 6 from the chip,
        // while revision 5 between them falls back to 9, as revision 1 does.
        uint32_t rev, cores;
    } const cases[] = {{4, 6}, {6, 6}, {5, 9}, {1, 9}};
    for (const auto& c : cases) {
        set_core(0, SB_CC, c.rev);
        sb_handle* h = reattach();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->num_cores, c.cores) << "rev " << c.rev;
    }
}

TEST_F(Sb, WithoutCommonCoreTheChipComesFromTheDeviceIdAndTheWatchdogFromTheExternalInterface) {
    // Both identities are changed before the attach, which picks the chip number, the GPIO core
    // and the watchdog register from them.
    set_core(0, SB_EXTIF, 0);
    set_core(3, SB_PCI, 1);  // too old to own the GPIO
    sb_handle* h = reattach();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->chip, 0x4710u);
    EXPECT_EQ(h->cc_rev, 0u);
    EXPECT_EQ(h->gpio_core, SB_EXTIF);
    sb_watchdog_set(h, 1234);
    EXPECT_EQ(bp().common_reg(0x40), 1234u);
}

TEST_F(Sb, MissingPciCoreFailsTheAttach) {
    set_core(3, SB_CODEC, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(reattach(), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("sb_attach: pci core not found\n"), std::string::npos);
}

TEST_F(Sb, CoreResetLeavesTheCoreRunningAndAWedgedCoreIsReported) {
    sb_core_select(sbh, 1);
    EXPECT_EQ(sb_core_reset(sbh, 0x40000), 0);
    // 0x50000 is the caller's flag 0x40000 together with the clock bit 0x10000. The flags call
    // below leaves the clock bit out and so answers 0x40000.
    EXPECT_EQ(bp().core(1).reg(SBTMSTATELOW), 0x50000u);
    EXPECT_TRUE(sb_core_is_up(sbh));
    EXPECT_EQ(sb_core_flags(sbh, 0, 0), 0x40000u);
    EXPECT_EQ(sb_core_disable(sbh, 0), 0);
    EXPECT_FALSE(sb_core_is_up(sbh));

    sb_core_select(sbh, 2);
    // A core that never leaves its busy state must not hang the reset: the wait ends, the call
    // prints a line and returns -1, and the clock bit is still set at the end.
    bp().core(2).set_stuck_busy(true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(sb_core_reset(sbh, 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("stays busy"), std::string::npos);
    EXPECT_EQ(bp().core(2).reg(SBTMSTATELOW), 0x10000u) << "the reset sequence still completes";
}

TEST(SbClock, RateTable) {
    // The arguments are the PLL type and the N and M words. Rows with N = 0x0602 share a product
    // of 528 MHz: 528 / 4 = 132, 528 / 6 = 88 and 528 / 8 = 66. A code outside the list gives 0,
    // not a division by zero, and type 0x30000 gives 100 MHz even with both words 0.
    struct Case {
        uint32_t pll, n, m, hz;
    } const cases[] = {
        {0x10000, 0x0602, 0x04000005, 132000000},  // the board's backplane clock
        {0x10000, 0x0602, 0x04000011, 88000000},
        {0x10000, 0x0602, 0x00000005, 0},           // MC = 0
        {0x10000, 0x0607, 0x04000005, 0},           // N1 code not in the list
        {0x10000, 0x0602, 0x04000007, 0},           // M1 code not in the list: zero divisor
        {0x8000, 0x0602, 0x01020202, 528000000 / 8},
        {0x30000, 0, 0, 100000000},
        {0x20000, 0x0101, 0x07000000, 216000000},   // 24 MHz x 3 x 3, no M dividers
        {0, 0x0203, 0x00000000, 24000000 * 3 * 2 / 2 / 3 / 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sb_clock_rate(c.pll, c.n, c.m), c.hz) << std::hex << c.pll << " " << c.n << " " << c.m;
}

// The low two bits choose the layout, and the value 3 gives 0 for base and size. Otherwise bits 3
// to 7 hold a number n and the size is 2 to the power n + 1: 0x58 holds 11, so 0x1000 bytes, and
// 0xCA holds 25, so 64 MB.
TEST(SbAddr, MatchDecoding) {
    EXPECT_EQ(sb_addr_base(0x18001058), 0x18001000u);
    EXPECT_EQ(sb_addr_size(0x18001058), 0x1000u);
    EXPECT_EQ(sb_addr_base(0x080000CA), 0x08000000u);
    EXPECT_EQ(sb_addr_size(0x080000CA), 0x04000000u);
    EXPECT_EQ(sb_addr_base(0x1FC01001 | 0x100), 0x1FC01000u);
    EXPECT_EQ(sb_addr_base(0x12345673), 0u);
    EXPECT_EQ(sb_addr_size(0x12345673), 0u);
}

struct Uart {
    uint32_t regs, irq, clock, shift;
};
// The scan takes a plain function without a context pointer, so the results go into a global that
// has to be cleared before each scan.
std::vector<Uart> g_uarts;
void record_uart(uint32_t r, uint32_t i, uint32_t c, uint32_t s) { g_uarts.push_back({r, i, c, s}); }

TEST_F(Sb, UartScanReportsTheCommonCoreUarts) {
    EXPECT_EQ(sb_system_clock(sbh), 132000000u);
    sb_cpu_irq_setup(sbh);
    g_uarts.clear();
    sb_uart_scan(sbh, record_uart);
    ASSERT_EQ(g_uarts.size(), 2u);
    EXPECT_EQ(g_uarts[0].regs, 0xB8000300u);
    EXPECT_EQ(g_uarts[1].regs, 0xB8000400u);
    EXPECT_EQ(g_uarts[0].irq, 1u);
    EXPECT_EQ(g_uarts[0].clock, 88000000u);

    set_core(0, SB_CC, 0);  // revision 0 packs the UARTs 8 bytes apart
    sb_handle* h = reattach();
    ASSERT_NE(h, nullptr);
    g_uarts.clear();
    sb_uart_scan(h, record_uart);
    ASSERT_EQ(g_uarts.size(), 2u);
    EXPECT_EQ(g_uarts[1].regs - g_uarts[0].regs, 8u);
}

TEST_F(Sb, CpuInterruptLinesFollowTheFlagSelect) {
    sb_cpu_irq_setup(sbh);
    // Flags 0, 1, 2 and 4 drive lines 1-4: the common core, both Ethernet
    // cores and the PCI bridge; the others have no line.
    const uint32_t want[] = {1, 2, 3, 4, 0, 0};
    // The query works on the current core, so each one is selected first. It must also leave that
    // core selected, which the last check in the loop confirms.
    for (unsigned i = 0; i < 6; ++i) {
        sb_core_select(sbh, i);
        EXPECT_EQ(sb_core_irq(sbh), want[i]) << i;
        EXPECT_EQ(sb_core_index(sbh), i);
    }
}

TEST_F(Sb, GpioExternalBusAndWatchdog) {
    // The first argument is the mask of pins to change. Mask 0x3C with value 0x1C makes pins 2 to
    // 4 outputs and clears pin 5; the next call drives pin 2 high and pins 3 and 4 low.
    EXPECT_EQ(sb_gpio_outen_update(sbh, 0x3C, 0x1C), 0x1Cu);
    EXPECT_EQ(sb_gpio_out_update(sbh, 0x1C, 0x04), 0x04u);
    EXPECT_EQ(tb.board().common().gpio_out(), 0x04u);
    EXPECT_EQ(sb_gpio_in_get(sbh) & 0x1C, 0x04u);
    sb_extbus_setup(sbh, 1);
    EXPECT_EQ(bp().common_reg(0x100), 0x11u);
    EXPECT_EQ(bp().common_reg(0x104), 0x1F1F1F3Fu);
    sb_extbus_setup(sbh, 0);
    EXPECT_EQ(bp().common_reg(0x100), 0x11u) << "mode 0 leaves the configuration";
    sb_watchdog_set(sbh, 1);
    tb.advance_ticks(1);
    // The reset happens on its own after the tick, so the test waits for it before it checks that
    // there was exactly one.
    ASSERT_TRUE(testsupport::eventually([&] { return tb.resets() > 0; }));
    EXPECT_EQ(tb.resets(), 1);
}

}  // namespace

/*
 * Checks the simulated chip backplane by reading and writing bus addresses the way driver code
 * would, then comparing the results with the board model. Each test builds its own TestBoard
 * first, and the hw_read and hw_write calls that follow reach that board's models. Core windows
 * are 0x1000 bytes apart from 0xB8000000, with the agent registers used here near the top of each
 * window, from 0xFB0 or 0xF98 up to 0xFFC. Some tests go the other way, setting state on the model
 * and reading it back over the bus.
 */
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/hw.h"
#include "sim/board.h"
#include "tests/support/test_board.h"

namespace {

uint32_t core_reg(unsigned index, uint32_t off) { return hw_read32(0xB8000000u + index * 0x1000u + off); }

TEST(Backplane, EveryCoreIdentifiesItselfAndDecodesItsOwnWindow) {
    testsupport::TestBoard tb;
    struct Want {
        unsigned index;
        uint32_t code;
        uint32_t extra_ranges;
    } const cases[] = {{0, 0x800, 0}, {1, 0x806, 0}, {2, 0x806, 0}, {3, 0x804, 1}, {4, 0x816, 0}, {5, 0x80F, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        uint32_t idh = core_reg(c.index, 0xFFC);
        EXPECT_EQ(idh >> 16, 0x4243u);
        // The core code sits in bits 4 to 15, so an identity word of the form 0x4243806x yields
        // 0x806.
        EXPECT_EQ((idh >> 4) & 0xFFF, c.code);
        EXPECT_EQ((core_reg(c.index, 0xFF8) >> 3) & 7, c.extra_ranges);
        uint32_t m0 = core_reg(c.index, 0xFB0);
        EXPECT_EQ(m0 & 3, 0u);
        // The match register holds the physical address, 0x18000000 up, while the reads go through
        // the 0xB8000000 alias.
        EXPECT_EQ(m0 & 0xFFFFFF00u, 0x18000000u + c.index * 0x1000u);
        // The size field is an exponent less one: 11 gives 1 << 12, the 0x1000 window.
        EXPECT_EQ(1u << (((m0 & 0xF8) >> 3) + 1), 0x1000u);
    }
    // Beyond the last core nothing answers: the core code reads 0xFFF.
    EXPECT_EQ((core_reg(6, 0xFFC) >> 4) & 0xFFF, 0xFFFu);
}

TEST(Backplane, CommonCoreRegistersSitBesideGpioAndWatchdog) {
    testsupport::TestBoard tb;
    uint32_t id = hw_read32(0xB8000000);
    EXPECT_EQ(id & 0xFFFF, 0x4704u);
    EXPECT_EQ((id >> 24) & 0xF, 6u) << "core count";
    EXPECT_EQ(hw_read32(0xB8000004) & 3, 2u) << "two UARTs";
    hw_write32(0xB8000100, 0x11);
    hw_write32(0xB8000104, 0x1F1F1F3F);
    // Reading through the model as well as the bus shows that the write landed in the backplane's
    // own register store.
    EXPECT_EQ(tb.board().backplane().common_reg(0x100), 0x11u);
    EXPECT_EQ(hw_read32(0xB8000104), 0x1F1F1F3Fu);
    EXPECT_EQ(hw_read8(0xB8000305) & 0x60, 0x60u) << "UART 0 transmitter empty";
    hw_write32(0xB8000068, 0x1C);
    EXPECT_EQ(tb.board().common().gpio_outen(), 0x1Cu) << "GPIO still reaches the common core";
}

TEST(Backplane, AgentRegistersKeepStateAndIdentityIsReadOnly) {
    testsupport::TestBoard tb;
    uint32_t base = 0xB8001000;
    EXPECT_EQ(hw_read32(base + 0xF98), 0x10000u) << "out of reset, clock on";
    hw_write32(base + 0xF98, 0x30003);
    EXPECT_EQ(hw_read32(base + 0xF98), 0x30003u);
    uint32_t idh = hw_read32(base + 0xFFC);
    hw_write32(base + 0xFFC, 0);
    EXPECT_EQ(hw_read32(base + 0xFFC), idh);
    // Forces bit 2 of the status word at 0xF9C for core 1, the core that base addresses.
    tb.board().backplane().core(1).set_stuck_busy(true);
    EXPECT_EQ(hw_read32(base + 0xF9C) & 4, 4u);
}

TEST(Backplane, AnEthernetModelTakesOverTheCoreRegistersButNotTheAgent) {
    testsupport::TestBoard tb;
    struct Regs : sim::Device {
        uint32_t last_off = 0, last_val = 0;
        uint32_t read(uint32_t off, unsigned) override { return 0xE0000000u | off; }
        void write(uint32_t off, unsigned, uint32_t v) override {
            last_off = off;
            last_val = v;
        }
    } regs;
    tb.board().backplane().set_core_device(sim::Backplane::kEnet1, &regs);
    EXPECT_EQ(hw_read32(0xB8002024), 0xE0000024u);
    hw_write32(0xB8002200, 7);
    // The device sees offsets relative to its window, so 0xB8002200 arrives as 0x200.
    EXPECT_EQ(regs.last_off, 0x200u);
    EXPECT_EQ((hw_read32(0xB8002FFC) >> 4) & 0xFFF, 0x806u);
    // Detach before returning: regs is declared after tb and is destroyed first, which would leave
    // the backplane with a dangling pointer.
    tb.board().backplane().set_core_device(sim::Backplane::kEnet1, nullptr);
}

TEST(Backplane, TheRealPciBusFaultsOnReadAndTheHandlerSeesIt) {
    testsupport::TestBoard tb;
    // Static so that the captureless lambda can reach them; hits is reset below because statics
    // outlive a repeated run.
    static int hits;
    static uint32_t where;
    hits = 0;
    cyg_exception_set_handler(
        PLAT_EXC_DBE,
        [](cyg_addrword_t, cyg_code_t, cyg_addrword_t info) {
            ++hits;
            where = reinterpret_cast<plat_saved_regs*>(info)->badvr;
        },
        0, nullptr, nullptr);
    // The read still completes after the handler returns, yielding all ones.
    EXPECT_EQ(hw_read32(0xAC000800), 0xFFFFFFFFu);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(where, 0xAC000800u);
    hw_write32(0xAC000800, 1);  // writes vanish without a fault
    EXPECT_EQ(hits, 1);
    cyg_exception_clear_handler(PLAT_EXC_DBE);
}

TEST(Backplane, SdramControllerReportsItsDelayTaps) {
    testsupport::TestBoard tb;
    tb.board().backplane().sdram_controller().set_taps(9);
    // The taps occupy bits 1 to 7, so 9 appears as 0x12 before the shift.
    EXPECT_EQ((hw_read32(0xB8005030) & 0xFE) >> 1, 9u);
}

}  // namespace

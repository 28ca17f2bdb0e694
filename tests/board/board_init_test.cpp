/*
 * Checks the early board set-up on a simulated board: cache operations, SDRAM controller
 * programming and exception handling. The cache tests compare operation counters before and after
 * a call. The Sdram fixture puts small fake devices where the set-up code looks in flash,
 * optionally fills in an NVRAM header, runs the set-up and reads the result from the controller's
 * registers. The last tests let child processes fault, because a real fault and the watchdog
 * restart end the process.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "board/board_init.h"
#include "platform/hw.h"
#include "platform/mips.h"
#include "sim/board.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

TEST(Cache, RangeOfLengthZeroStillProcessesItsLine) {
    // The counters run on across tests, so the checks use differences.
    uint64_t before = hal_cache_op_count(HAL_DCACHE_HIT_WB_INVALIDATE);
    board_dcache_inval_range(0x00100008u, 0);
    // The invalidate helper is counted under the same write-back operation as the flush below.
    EXPECT_EQ(hal_cache_op_count(HAL_DCACHE_HIT_WB_INVALIDATE) - before, 1u);
    before = hal_cache_op_count(HAL_DCACHE_HIT_WB_INVALIDATE);
    board_dcache_flush_range(0xA010000Cu, 8);  // straddles two lines
    // Bytes 0x0C to 0x13 cross the boundary at 0x10, hence two operations.
    EXPECT_EQ(hal_cache_op_count(HAL_DCACHE_HIT_WB_INVALIDATE) - before, 2u);
}

TEST(Cache, InitFlushesEverythingAndMakesKseg0Cacheable) {
    testsupport::TestBoard tb;
    uint64_t d = hal_cache_op_count(HAL_DCACHE_INDEX_WB_INVALIDATE);
    uint64_t i = hal_cache_op_count(HAL_ICACHE_INDEX_INVALIDATE);
    uint32_t status = hal_cp0_status_read();
    board_cache_init();
    EXPECT_EQ(hal_cache_op_count(HAL_DCACHE_INDEX_WB_INVALIDATE) - d, HAL_DCACHE_SIZE / HAL_CACHE_LINE_SIZE);
    EXPECT_EQ(hal_cache_op_count(HAL_ICACHE_INDEX_INVALIDATE) - i, HAL_ICACHE_SIZE / HAL_CACHE_LINE_SIZE);
    // The low bits of the MIPS Config register select how KSEG0 is cached; 3 means cacheable.
    EXPECT_EQ(hal_cp0_config_read() & 3, 3u);
    EXPECT_EQ(hal_cp0_status_read(), status) << "interrupts restored";
}

// Flash reads as erased where the SDRAM parameters are looked for, except
// for an optional NVRAM header at 0xBFC01000.
struct Flash : sim::Device {
    // The five header words, erased until Sdram::nvram() fills them. Reads past these 20 bytes
    // also give all ones.
    uint32_t words[5] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t read(uint32_t off, unsigned) override { return off < 20 ? words[off / 4] : 0xFFFFFFFFu; }
    void write(uint32_t, unsigned, uint32_t) override {}
};
struct Blank : sim::Device {
    uint32_t read(uint32_t, unsigned) override { return 0xFFFFFFFFu; }
    void write(uint32_t, unsigned, uint32_t) override {}
};
// Memory that never holds what is written (a controller set up wrongly).
struct BadMemory : sim::Device {
    uint32_t read(uint32_t off, unsigned) override { return off ^ 0x5A5A5A5Au; }
    void write(uint32_t, unsigned, uint32_t) override {}
};

struct Sdram : ::testing::Test {
    testsupport::TestBoard tb;
    Blank blank;
    Flash header;
    void SetUp() override {
        tb.board().bus().map(0x1C000000u, 0x02000000u, &blank);
        tb.board().bus().map(0x1FC00000u, 0x00400000u, &blank);
        // Lies inside the blank range mapped above. Physical 0x1FC01000 is what the CPU reads at
        // 0xBFC01000 through uncached KSEG1.
        tb.board().bus().map(0x1FC01000u, 0x100, &header);
    }
    // Packs the settings as the set-up code reads them, leaving word 1 erased. For init 0x0009 and
    // config 0x0062 with refresh 0, word 2 becomes 0x00090100 and word 3 0x00000062. Word 0 is
    // "FLSH" in little-endian order.
    void nvram(uint32_t init, uint32_t config, uint32_t refresh, uint32_t ncdl) {
        header.words[0] = 0x48534C46u;
        header.words[2] = (init << 16) | 1 << 8;
        header.words[3] = (refresh << 16) | config;
        header.words[4] = ncdl;
    }
    sim::CoreWindow& memc() { return tb.board().backplane().core(5); }
    // Sets the identification register that tells the kind of controller: code 0x803 with revision
    // 0 gives 0x42438030.
    void set_memc(uint32_t code, uint32_t rev) { memc().set_reg(0xFFC, (0x4243u << 16) | (code << 4) | rev); }
};

TEST_F(Sdram, RunningFromRamLeavesTheControllerAlone) {
    // A marker in a register that the set-up would overwrite; it has to survive the call.
    memc().set_reg(0x04, 0xDEAD);
    board_early_init();
    EXPECT_EQ(memc().reg(0x04), 0xDEADu);
}

TEST_F(Sdram, FirstKindWithoutHeaderGetsTheDefaults) {
    set_memc(0x803, 0);
    board_sdram_setup(0xBFC00000u);
    EXPECT_EQ(memc().reg(0x00), 0x419u);
    EXPECT_EQ(memc().reg(0x08), 0x8040u);
    EXPECT_EQ(memc().reg(0x04), 0u);
    EXPECT_EQ(memc().reg(SBTMSTATELOW), 0x10000u);
}

TEST_F(Sdram, DdrSettingsFromTheHeaderAreProgrammedDirectly) {
    // The last word carries the three timing values, one per byte: A = 3, B = 4, C = 5.
    nvram(0x0009, 0x0062, 0, 0x00030405);
    board_sdram_setup(0xBFC00000u);
    EXPECT_EQ(memc().reg(0x38) & 0xFF, 3u);
    EXPECT_EQ(memc().reg(0x34), 0x04040404u);
    // C = 5 is in the low byte. The 0x30000 is not A: the calibration test expects the same bits
    // with A = 1.
    EXPECT_EQ(memc().reg(0x40), 0x30005u);
    EXPECT_EQ(memc().reg(0x04), 0x48009u);
    EXPECT_EQ(memc().reg(0x00), 1u);
}

TEST_F(Sdram, DdrCalibrationWithAllOnesAveragesThePassingSettings) {
    nvram(0x0009, 0x0062, 0, 0xFFFFFFFFu);
    tb.board().backplane().sdram_controller().set_taps(2);
    board_sdram_setup(0xBFC00000u);
    // Every setting passes: A, B and C each sweep -2..4 (the limit doubles
    // once the value 2 passes), averaging 1.
    EXPECT_EQ(memc().reg(0x38) & 0xFF, 1u);
    EXPECT_EQ(memc().reg(0x34), 0x01010101u);
    EXPECT_EQ(memc().reg(0x40), 0x30001u);
}

TEST_F(Sdram, SdrCalibrationThatNeverPassesProgramsTheDefault) {
    nvram(0x0008, 0x0062, 0, 0);
    BadMemory bad;
    tb.board().bus().map(0x3FC, 0x200 * 4 + 8, &bad);
    board_sdram_setup(0xBFC00000u);
    // 0x20032 for revision 0: A = 2, B = 0, C = 0x32.
    EXPECT_EQ(memc().reg(0x34), 0x32323232u);
    // A = 2 goes into the top four bits.
    EXPECT_EQ(memc().reg(0x3C), 0x00061C1Bu | (2u << 28));
    // bad is a local, while the bus belongs to the fixture and outlives it, so the mapping has to
    // go before the test returns.
    tb.board().bus().unmap(&bad);
}

TEST(Exception, LineFormat) {
    char buf[128];
    int n = board_exception_line(buf, sizeof buf, 7, 0x80012340u, 0x1C, 0xAC000800u);
    // Building the string from n also checks the returned length, which leaves out the NUL. The
    // number is decimal, the registers eight upper-case hex digits.
    EXPECT_EQ(std::string(buf, n), "\n**Exception 7: EPC=80012340, Cause=0000001C VAddr=AC000800\n");
}

TEST(Exception, PlatformInitRegistersTwoConsolesAndTheReg20Reads) {
    testsupport::TestBoard tb;
    board_sb_forget();
    board_platform_init();
    EXPECT_EQ(board_console_channels(), 2);
    ASSERT_NE(hal_cons_channel_get(0), nullptr);
    EXPECT_EQ(hal_cons_channel_get(0)->regs, 0xB8000300u);
    EXPECT_EQ(hal_cons_channel_get(0)->clock, 88000000u);
    EXPECT_EQ(board_ccregs(), 0xB8000000u);
    tb.board().backplane().set_common_reg(0x20, 0x1234);
    EXPECT_EQ(board_core_reg20_read(), 0x1234u);
    // The hook is process-wide; left in place, it would handle faults in later tests.
    plat_set_exception_hook(nullptr);
    board_sb_forget();
}

TEST(Exception, AFaultPrintsTheLineAndTheWatchdogRestartsTheBoard) {
    testsupport::TempDir dir;
    // Both children use this state, which is how the second one can see that the watchdog
    // restarted the board.
    std::string state = dir.path() + "/st";
    {
        testsupport::Child c({EXCEPTION_PROBE_PATH, "--state", state, "--exit-on-reset"});
        // The probe faults at address 0x10. Cause 0x08 holds the exception code from bit 2
        // upwards: 8 >> 2 = 2.
        EXPECT_TRUE(c.expect("**Exception 2: EPC=00000010, Cause=00000008 VAddr=00000010\n", 20000)) << c.output();
        // With --exit-on-reset a board reset ends the process with status 3.
        EXPECT_EQ(c.wait_exit(20000), 3);
    }
    testsupport::Child again({EXCEPTION_PROBE_PATH, "--state", state});
    EXPECT_EQ(again.wait_exit(20000), 0) << "booted a second time through the watchdog restart";
}

}  // namespace

namespace {

TEST(Exception, SegfaultInsideSwitchfwPrintsTheLineAndRestartsTheBoard) {
    testsupport::TempDir dir;
    testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--exit-on-reset",
                          "--port-offset", std::to_string(testsupport::free_port_offset())},
                         true);
    // Waits for the shell, so the signal arrives after start-up.
    ASSERT_TRUE(testsupport::console_to_shell(c)) << c.output();
    // A fault of the firmware's main thread (thread id = process id).
    ::syscall(SYS_tgkill, c.pid(), c.pid(), SIGSEGV);
    // The address depends on where the main thread was, so the match ends at "EPC=".
    EXPECT_TRUE(c.expect("**Exception 2: EPC=", 20000)) << c.output();
    EXPECT_EQ(c.wait_exit(20000), 3) << "the watchdog reset the board";
}

}  // namespace

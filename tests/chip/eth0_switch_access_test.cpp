// "eth0" on boards that reach the switch chip through the first Ethernet
// core's GPIO lines: its attach brings up the switch-register access and
// enables the switch; without the access such a board has no "eth0". The
// chip is the test's stand-in on the external-bus window: the enable bit
// lives in a register the BCM5324 does not have.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board_init.h"
#include "board/if_eth0.h"
#include "board/sbutils.h"
#include "chip/robo_eth0.h"
#include "core/nvram.h"
#include "platform/eth_drv.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "sim/board.h"
#include "tests/chip/bus_stubs.h"
#include "tests/chip/pci_bus.h"
#include "tests/support/test_board.h"

namespace {

struct Eth0SwitchAccess : ::testing::Test {
    testsupport::TestBoard tb{testsupport::TestBoardOptions{false, ""}};

    void SetUp() override {
        ASSERT_EQ(nvram_init(), 0);
        chiptest::pci_bus_start();
        hal_cp0_status_write(0x1);
    }
    void TearDown() override {
        eth_drv_reset();
        et_eth0_release();
        et_eth0_set_switch_access(nullptr);
        nvram_unset("boardflags");
        board_sb_forget();
    }
    // Starts the stack's devices; true when "eth0" came up.
    bool start_eth0(const char* boardflags, const et_switch_access_hooks* hooks) {
        if (boardflags) nvram_set("boardflags", boardflags);
        et_eth0_set_switch_access(hooks);
        testing::internal::CaptureStdout();
        cyg_netdevtab_add(&dev_et0);
        cyg_net_init();
        out = testing::internal::GetCapturedStdout();
        return eth_drv_find("eth0") != nullptr;
    }
    uint8_t switch_mode() { return win->regs[{0x00, 0x0E}][0]; }
    std::unique_ptr<stubs::Window> win;
    std::string out;
};

struct flags_case {
    const char* boardflags;
    bool hooks;
    bool eth0_up;
    bool switch_enabled;
};

TEST_F(Eth0SwitchAccess, BoardFlagsDecideTheAccessAndTheSwitchEnable) {
    const flags_case cases[] = {
        {nullptr, true, true, false},  // this board: no switch on the core's lines
        {"0x10", true, true, true},
        {"0x10", false, false, false},  // no access to attach: no "eth0"
        {"0x80", true, true, false},    // EEPROM lines recorded, no switch access
        {"0x90", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("boardflags ") + (c.boardflags ? c.boardflags : "unset") +
                     (c.hooks ? "" : ", no access hooks"));
        TearDown();
        SetUp();
        win = std::make_unique<stubs::Window>(tb.board());
        win->regs[{0x00, 0x0E}] = {0x03};
        const uint8_t before = switch_mode();
        EXPECT_EQ(start_eth0(c.boardflags, c.hooks ? robo_eth0_switch_access() : nullptr), c.eth0_up) << out;
        EXPECT_EQ((switch_mode() & 0x10) != 0, c.switch_enabled);
        EXPECT_EQ(switch_mode() & ~0x10, before) << "only the enable bit changes";
        win.reset();
    }
}

}  // namespace

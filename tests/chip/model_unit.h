// Unit 0 booted against the switch chip model of a test board, as the
// start-up probes, attaches and initialises it; and a clock pump that steps
// the frozen clock while an operation waits on firmware time.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "board/board_init.h"
#include "chip/cm.h"
#include "chip/soc_control.h"
#include "chip/soc_property.h"
#include "chip/sysconf.h"
#include "chip/sysconf_os.h"
#include "platform/board.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "sim/board.h"
#include "sim/switchchip/switch_chip.h"
#include "tests/support/test_board.h"

namespace chiptest {

// Steps the firmware clock one tick per host millisecond while alive.
class ClockPump {
public:
    explicit ClockPump(testsupport::TestBoard& tb) : tb_(tb), t_([this] {
        while (!stop_.load()) {
            tb_.advance_ticks(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }) {}
    ~ClockPump() {
        stop_.store(true);
        t_.join();
    }

private:
    testsupport::TestBoard& tb_;
    std::atomic<bool> stop_{false};
    std::thread t_;
};

// Waits (host time, at most a few seconds) until cond() holds, stepping the
// firmware clock meanwhile.
inline bool eventually(testsupport::TestBoard& tb, const std::function<bool()>& cond) {
    ClockPump pump(tb);
    for (int i = 0; i < 5000; i++) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

class ModelUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        board_sb_forget();
        board_platform_init();
        cyg_pci_set_memory_base(0x08000000);
        cyg_pci_init();
        hal_cp0_status_write(0x1);
        soc_control_reset();
        soc_cm_reset();
        sysconf_reset();
        chip_debug_flags_set(0x08200000);
        testing::internal::CaptureStdout();
        ASSERT_EQ(sysconf_init(), 0);
        ASSERT_EQ(sysconf_probe(), 0);
        for (int u = 0; u < soc_cm_device_count; u++) ASSERT_EQ(sysconf_attach(u), 0);
        for (int u = 0; u < soc_ndev; u++) ASSERT_EQ(system_init(u), 0);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(soc_attached(0));
    }
    void TearDown() override {
        {
            // Stopping the threads waits on firmware time.
            ClockPump pump(tb);
            for (int u = 0; u < soc_cm_device_count; u++) sysconf_detach(u);
        }
        soc_control_reset();
        soc_cm_reset();
        sysconf_reset();
        plat_set_exception_hook(nullptr);
        board_sb_forget();
    }
    sim::SwitchChip& chip() { return tb.board().switch_chip(); }
    const drv_services_t* sv() { return DRV_SERVICES(0); }

    testsupport::TestBoard tb;
};

}  // namespace chiptest

// A booted switch unit on the simulated board: the chip model is found,
// attached and initialised as the start-up does, with the firmware clock
// frozen. The clock runs only while a step needs it (boot, detach) or when
// a test steps it, so the address-table thread moves only on request.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "board/board_init.h"
#include "chip/cm.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "chip/sysconf.h"
#include "chip/sysconf_os.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "platform/clock.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "sim/board.h"
#include "sim/switchchip/switch_chip.h"
#include "tests/chip/pci_bus.h"
#include "tests/support/test_board.h"

namespace chiptest {

// What the start-up does before the chips are probed, on a fresh chip layer.
inline void prepare_chip_probe() {
    // The start-up records its main thread first; console lines of other
    // threads carry their thread's name.
    sal_thread_main_set(sal_thread_self());
    chiptest::pci_bus_start();
    hal_cp0_status_write(0x1);
    soc_control_reset();
    soc_cm_reset();
    sysconf_reset();
    for (const char* p : {"pci_override_dev.0", "pci_override_dev", "pci_override_rev", "reg_write_log", "phy_fiber_pref"}) {
        chip_config_set(p, nullptr);
    }
    sal_debug_flags_set(SAL_DEBUG_DEFAULT);
}

// Runs `fn` while a helper thread keeps the frozen clock moving, a tick
// whenever the firmware's threads have all had their turn.
inline void with_clock_running(const std::function<void()>& fn) {
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done.load()) {
            testsupport::tick_when_idle();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    fn();
    done = true;
    ticker.join();
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        prepare_chip_probe();
        testing::internal::CaptureStdout();
        with_clock_running([this] {
            ASSERT_EQ(sysconf_init(), 0);
            ASSERT_EQ(sysconf_probe(), 0);
            for (int u = 0; u < soc_cm_device_count; u++) ASSERT_EQ(sysconf_attach(u), 0);
            attached();
            ASSERT_EQ(system_init(0), 0);
        });
        boot_output_ = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(soc_attached(0));
    }
    // Runs between the attach and the chip init of the boot.
    virtual void attached() {}

    void TearDown() override {
        with_clock_running([] {
            for (int u = 0; u < soc_cm_device_count; u++) sysconf_detach(u);
        });
        soc_control_reset();
        soc_cm_reset();
        sysconf_reset();
        board_sb_forget();
        testsupport::reap_exited_threads();
    }

    sim::SwitchChip& chip() { return tb_.board().switch_chip(); }

    // The model's registers by address, from its register dump.
    std::map<unsigned, uint64_t> dump() { return testsupport::parse_chip_dump(tb_.chip_dump()); }

    // Steps the clock one tick at a time, giving the firmware's threads
    // time to run, until `done` holds or `ticks` have passed.
    bool step_until(const std::function<bool()>& done, int ticks) {
        for (int i = 0; i < ticks; i++) {
            if (done()) return true;
            testsupport::tick_when_idle();
            for (int k = 0; k < 20 && !done(); k++) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return done();
    }

    testsupport::TestBoard tb_;
    std::string boot_output_;
};

}  // namespace chiptest

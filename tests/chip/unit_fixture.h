// Unit 0 probed and attached against the switch chip model of an
// in-process board, with the PHY common layer set up and, on request, every
// port probed. A recording MAC driver can stand in for a port's MAC.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/board_init.h"
#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/phy.h"
#include "chip/port.h"
#include "chip/soc_control.h"
#include "chip/sysconf.h"
#include "chip/sysconf_os.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "sim/switchchip/switch_chip.h"
#include "tests/chip/model_fixture.h"
#include "tests/support/test_board.h"

namespace unittest {

// A MAC driver that records what it is asked and answers per port.
struct MacRecorder {
    std::map<int, int> answer;  // port -> result (default 0)
    std::vector<std::string> calls;
    int speed = 100, duplex = 1, pause_tx = 0, pause_rx = 0, enable = 1, frame_max = 1522, lb = 0;
    uint32_t ability = 0x4C0F;
};
inline MacRecorder g_mac;

inline int rec(int port, const std::string& what) {
    g_mac.calls.push_back(std::to_string(port) + ":" + what);
    auto it = g_mac.answer.find(port);
    return it == g_mac.answer.end() ? 0 : it->second;
}
inline int m_init(int, int port) { return rec(port, "init"); }
inline int m_enable_set(int, int port, int v) { g_mac.enable = v; return rec(port, "enable_set " + std::to_string(v)); }
inline int m_enable_get(int, int port, int* v) { *v = g_mac.enable; return rec(port, "enable_get"); }
inline int m_duplex_set(int, int port, int v) { g_mac.duplex = v; return rec(port, "duplex_set " + std::to_string(v)); }
inline int m_duplex_get(int, int port, int* v) { *v = g_mac.duplex; return rec(port, "duplex_get"); }
inline int m_speed_set(int, int port, int v) { g_mac.speed = v; return rec(port, "speed_set " + std::to_string(v)); }
inline int m_speed_get(int, int port, int* v) { *v = g_mac.speed; return rec(port, "speed_get"); }
inline int m_pause_set(int, int port, int tx, int rx) {
    if (tx >= 0) g_mac.pause_tx = tx;
    if (rx >= 0) g_mac.pause_rx = rx;
    return rec(port, "pause_set " + std::to_string(tx) + " " + std::to_string(rx));
}
inline int m_pause_get(int, int port, int* tx, int* rx) {
    *tx = g_mac.pause_tx;
    *rx = g_mac.pause_rx;
    return rec(port, "pause_get");
}
inline int m_lb_set(int, int port, int v) { g_mac.lb = v; return rec(port, "lb_set " + std::to_string(v)); }
inline int m_lb_get(int, int port, int* v) { *v = g_mac.lb; return rec(port, "lb_get"); }
inline int m_if_get(int, int port, int* v) { *v = SOC_PORT_IF_MII; return rec(port, "interface_get"); }
inline int m_ability(int, int port, uint32_t* v) { *v = g_mac.ability; return rec(port, "ability"); }
inline int m_fmax_set(int, int port, int v) { g_mac.frame_max = v; return rec(port, "frame_max_set " + std::to_string(v)); }
inline int m_fmax_get(int, int port, int* v) { *v = g_mac.frame_max; return rec(port, "frame_max_get"); }

inline const mac_driver_t mac_recorder = {
    "recording MAC", m_init, m_enable_set, m_enable_get, m_duplex_set, m_duplex_get, m_speed_set, m_speed_get,
    m_pause_set, m_pause_get, nullptr, nullptr, m_lb_set, m_lb_get, nullptr, m_if_get, m_ability, m_fmax_set,
    m_fmax_get, nullptr, nullptr, {},
};

class UnitTest : public ::testing::Test {
protected:
    // A running clock for tests whose waits must end on their own.
    explicit UnitTest(bool frozen_clock = true) : tb(testsupport::TestBoardOptions{frozen_clock, ""}) {}
    void SetUp() override {
        chiptest::prepare_chip_probe();
        soc_port_info_reset();
        phy_common_reset();
        g_mac = MacRecorder{};
        testing::internal::CaptureStdout();
        // The chip's threads need a moving clock while the unit comes up.
        chiptest::with_clock_running([] {
            ASSERT_EQ(sysconf_init(), 0);
            ASSERT_EQ(sysconf_probe(), 0);
            for (int u = 0; u < soc_cm_device_count; u++) ASSERT_EQ(sysconf_attach(u), 0);
            ASSERT_EQ(system_init(0), 0);
        });
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(soc_attached(0));
        ASSERT_EQ(phy_common_init(0), 0);
    }
    void TearDown() override {
        chiptest::with_clock_running([] {
            for (int u = 0; u < soc_cm_device_count; u++) sysconf_detach(u);
        });
        soc_port_info_reset();
        phy_common_reset();
        soc_control_reset();
        soc_cm_reset();
        sysconf_reset();
        board_sb_forget();
    }
    sim::SwitchChip& chip() { return tb.board().switch_chip(); }
    // Probes every port through the status service, as the switch API's
    // port init does.
    void probe_all() {
        for (int p = 0; p < SOC_MAX_NUM_PORTS; p++) {
            uint32_t ok = 0;
            ASSERT_EQ(drv_port_status_get(0, p, DRV_PORT_STATUS_PROBE, &ok), 0) << p;
            ASSERT_EQ(ok, 1u) << p;
        }
    }
    // Puts the recording MAC driver on a port.
    void record_mac(int port) { soc_port_info[0][port].p_mac = &mac_recorder; }
    uint16_t phy_reg(int port, unsigned reg) { return chip().phy(port).peek(reg); }

    testsupport::TestBoard tb;
};

}  // namespace unittest

// A booted switch unit on the simulated board, attached to the switch API,
// with the spanning-tree, VLAN, L2 and multicast families initialised as
// bcm_init runs them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "switchapi/dispatch.h"
#include "switchapi/init.h"
#include "switchapi/l2.h"
#include "switchapi/link.h"
#include "switchapi/port.h"
#include "switchapi/mcast.h"
#include "switchapi/stg.h"
#include "switchapi/vlan.h"
#include "tests/chip/model_fixture.h"

namespace apitest {

constexpr bcm_pbmp_t ALL_PORTS = 0x7FFFFFF;
constexpr bcm_pbmp_t CPU_PORT = bcm_pbmp_t(1) << 24;
constexpr int CPU = 24;

class FamilyTest : public chiptest::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        bcm_registry_reset();
        bcm_robo_init_reset();
        bcm_robo_stg_reset();
        bcm_robo_vlan_reset();
        bcm_robo_l2_reset();
        bcm_robo_mcast_reset();
        drv_port_vlan_copy_reset();
        ASSERT_EQ(bcm_attach(unit, nullptr, nullptr, unit), unit);
        ASSERT_EQ(_bcm_robo_config_lock_init(unit), 0);
        init_step("STG", bcm_stg_init(unit));
        if (IsSkipped() || HasFatalFailure()) return;
        init_step("VLAN", bcm_vlan_init(unit));
    }
    void TearDown() override {
        // bcm_init starts link scan: stop it before the unit goes.
        chiptest::with_clock_running([this] { bcm_linkscan_detach(unit); });
        bcm_robo_port_reset();
        if (real_driver_) SOC_CONTROL(unit)->chip_driver = real_driver_;
        bcm_robo_mcast_reset();
        bcm_robo_stg_reset();
        bcm_robo_vlan_reset();
        bcm_robo_l2_reset();
        bcm_registry_reset();
        ModelTest::TearDown();
    }
    // A chip service this family needs may not be built yet: such a test
    // skips and says which.
    void init_step(const char* what, int rv) {
        if (rv == BCM_E_UNAVAIL) GTEST_SKIP() << what << " init: a chip service it needs is not built yet";
        ASSERT_EQ(rv, 0) << what;
    }
    void init_l2() {
        fake_missing_mac_services();
        init_step("L2", bcm_l2_init(unit));
    }
    void init_mcast() { init_step("MCAST", bcm_mcast_init(unit)); }
#define FAMILY_INIT(step)                        \
    do {                                         \
        step();                                  \
        if (IsSkipped() || HasFatalFailure()) return; \
    } while (0)

    uint64_t reg(const char* name, unsigned instance = 0) { return chip().reg(name, instance); }

    // The ageing and MAC-address services belong to another layer; until it
    // is in the tree, small fakes keep what they are given so the L2
    // family's own checks and conversions can be tested.
    void fake_missing_mac_services() {
        uint32_t en = 0, age = 0;
        if (DRV_SERVICES(unit)->age_timer_get(unit, &en, &age) != BCM_E_UNAVAIL) return;
        services_ = *DRV_SERVICES(unit);
        services_.age_timer_set = fake_age_set;
        services_.age_timer_get = fake_age_get;
        services_.mac_set = fake_mac_set;
        services_.mac_get = fake_mac_get;
        driver_ = *SOC_CONTROL(unit)->chip_driver;
        driver_.services = &services_;
        real_driver_ = SOC_CONTROL(unit)->chip_driver;
        SOC_CONTROL(unit)->chip_driver = &driver_;
        fakes() = Fakes{};
    }
    struct Fakes {
        uint32_t enable = 0, age = 0;
        uint8_t mac[4][6] = {};
        soc_pbmp_t bmp[4] = {};
    };
    static Fakes& fakes() {
        static Fakes f;
        return f;
    }
    static int fake_age_set(int, uint32_t enable, uint32_t age) {
        fakes().enable = enable;
        fakes().age = age;
        return 0;
    }
    static int fake_age_get(int, uint32_t* enable, uint32_t* age) {
        *enable = fakes().enable;
        *age = fakes().age;
        return 0;
    }
    // Slots 0 and 1: BPDU registers (type 1); 2 and 3: the cache (types 2, 3).
    static int fake_mac_set(int, soc_pbmp_t bmp, uint32_t type, uint8_t* mac, uint32_t index) {
        int s = type == 1 ? (index < 2 ? int(index) : -1) : (type == 2 || type == 3 ? int(type) : -1);
        if (s < 0) return BCM_E_PARAM;
        std::memcpy(fakes().mac[s], mac, 6);
        fakes().bmp[s] = bmp;
        return 0;
    }
    static int fake_mac_get(int, uint32_t index, uint32_t type, soc_pbmp_t* bmp, uint8_t* mac) {
        int s = type == 1 ? (index < 2 ? int(index) : -1) : (type == 2 || type == 3 ? int(type) : -1);
        if (s < 0) return BCM_E_PARAM;
        std::memcpy(mac, fakes().mac[s], 6);
        *bmp = fakes().bmp[s];
        return 0;
    }
    drv_services_t services_{};
    soc_driver_t driver_{};
    const soc_driver_t* real_driver_ = nullptr;

    int unit = 0;
};

}  // namespace apitest

// A booted switch unit on the simulated board, attached to the switch API,
// with the spanning-tree, VLAN, L2 and multicast families initialised as
// bcm_init runs them.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "switchapi/dispatch.h"
#include "switchapi/init.h"
#include "switchapi/l2.h"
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
    void init_l2() { init_step("L2", bcm_l2_init(unit)); }
    void init_mcast() { init_step("MCAST", bcm_mcast_init(unit)); }
#define FAMILY_INIT(step)                        \
    do {                                         \
        step();                                  \
        if (IsSkipped() || HasFatalFailure()) return; \
    } while (0)

    uint64_t reg(const char* name, unsigned instance = 0) { return chip().reg(name, instance); }

    int unit = 0;
};

}  // namespace apitest

// A booted unit with the spanning-tree, VLAN and port families initialised
// as bcm_init runs them, and a link-scan record; link scan is stopped and
// detached at the end.
#pragma once
#include "switchapi/link.h"
#include "switchapi/port.h"
#include "tests/switchapi/family_fixture.h"

namespace apitest {

class PortModelTest : public FamilyTest {
protected:
    void SetUp() override {
        bcm_robo_port_reset();
        FamilyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(bcm_port_init(unit), 0);
        ASSERT_EQ(bcm_linkscan_init(unit), 0);
    }
    void TearDown() override {
        chiptest::with_clock_running([this] { EXPECT_EQ(bcm_linkscan_detach(unit), 0); });
        FamilyTest::TearDown();
    }
    static constexpr bcm_pbmp_t bmp(int port) { return bcm_pbmp_t(1) << port; }
};

}  // namespace apitest

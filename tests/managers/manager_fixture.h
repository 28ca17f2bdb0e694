// The managers on a booted chip model: unit 0 initialised and attached to
// the logical-port layer as the start-up does, and the product board's
// user-port map.
#pragma once
#include <gtest/gtest.h>

#include "app/board_probe.h"
#include "lport/bcmx.h"
#include "switchapi/l2.h"
#include "switchapi/link.h"
#include "switchapi/init.h"
#include "tests/switchapi/packet_fixture.h"

namespace mgrtest {

class ManagerTest : public pkttest::PacketTest {
protected:
    void SetUp() override {
        PacketTest::SetUp();
        if (HasFatalFailure()) return;
        board_info_fill(board_record_for_class(CHIP_CLASS_BCM5324));
        bcmx_reset();
        ASSERT_EQ(bcm_init(unit), 0);
        bcm_stk_my_modid_set(unit, unit);
        ASSERT_EQ(bcmx_unit_attach(unit), 0);
        up_ = true;
    }
    void TearDown() override {
        if (up_) {
            bcm_linkscan_detach(unit);
            bcmx_reset();
            bcm_robo_l2_reset();
        }
        PacketTest::TearDown();
    }
    bool up_ = false;
};

}  // namespace mgrtest

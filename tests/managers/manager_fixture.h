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

// A static address record for a station of the tests.
inline bcmx_l2_addr_t static_addr(const uint8_t mac[6], uint16_t vid, bcmx_lport_t lport) {
    bcmx_l2_addr_t a;
    bcmx_l2_addr_init(&a, mac, vid);
    a.lport = lport;
    a.flags = BCM_L2_STATIC;
    return a;
}

// Whether the chip's address table holds the address.
inline bool in_chip(const bcmx_l2_addr_t& a) {
    bcm_l2_addr_t rec{};
    return bcm_l2_addr_get(0, a.mac, a.vid, &rec) == 0;
}

}  // namespace mgrtest

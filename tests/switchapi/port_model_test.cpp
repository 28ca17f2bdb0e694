// The port family against the chip model: initialisation, link settings,
// attributes and loopback as the chip ends up programmed.
#include <gtest/gtest.h>

#include "switchapi/link.h"
#include "switchapi/port.h"
#include "switchapi/trunk.h"
#include "tests/switchapi/port_fixture.h"

namespace {

using apitest::PortModelTest;

// The fixture's SetUp has already run bcm_port_init once, so the ports hold the defaults before
// the body starts. Spoiling ports 2 and 25 first, one fast and one gigabit port, makes the second
// init prove that it writes the defaults and doesn't merely find them there.
TEST_F(PortModelTest, InitSetsDefaultTagInterfaceAndEnablesPorts) {
    // Start from ports left disabled and with another default VLAN.
    for (int port : {2, 25}) {
        ASSERT_EQ(bcm_port_enable_set(unit, port, 0), 0);
        chip().set_reg("DEFAULT_1Q_TAG", port, 0x7);
    }
    ASSERT_EQ(bcm_port_init(unit), 0);
    const bcm_pbmp_t ports = SOC_INFO(unit).port.bitmap;
    for (int port = 0; port < 27; port++) {
        if (!SOC_PBMP_MEMBER(ports, port)) continue;
        // The low 12 bits of the register hold the VLAN ID; the bits above carry the priority and
        // are masked off here.
        EXPECT_EQ(reg("DEFAULT_1Q_TAG", port) & 0xFFF, 1u) << port;
        bcm_vlan_t vid = 0;
        EXPECT_EQ(bcm_port_untagged_vlan_get(unit, port, &vid), 0);
        EXPECT_EQ(vid, 1) << port;
        int enable = -1;
        EXPECT_EQ(bcm_port_enable_get(unit, port, &enable), 0);
        EXPECT_EQ(enable, 1) << port;
        int discard = -1;
        EXPECT_EQ(bcm_port_discard_get(unit, port, &discard), 0);
        EXPECT_EQ(discard, 0);
    }
    // Port 2 was disabled above, so the chip model must show both directions running again, not
    // just the enable flag that the API returns.
    EXPECT_TRUE(chip().port_status(2).tx_enabled);
    EXPECT_TRUE(chip().port_status(2).rx_enabled);
    int intf = -1;
    EXPECT_EQ(bcm_port_interface_get(unit, 3, &intf), 0);
    EXPECT_EQ(intf, BCM_PORT_IF_MII);
    // Double tagging is off for the chip; the outer TPID register belongs
    // to chips of other groups.
    int dtag = -1;
    EXPECT_EQ(bcm_port_dtag_mode_get(unit, 3, &dtag), 0);
    EXPECT_EQ(dtag, 0);
}

TEST_F(PortModelTest, SpeedLimitsFollowThePort) {
    int max = 0;
    EXPECT_EQ(bcm_port_speed_max(unit, 3, &max), 0);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(bcm_port_speed_max(unit, 25, &max), 0);
    EXPECT_EQ(max, 1000);
    // 1000 is above this port's limit of 100 and is refused, while 0 is accepted.
    EXPECT_EQ(bcm_port_speed_set(unit, 3, 1000), BCM_E_PARAM);
    EXPECT_EQ(bcm_port_speed_set(unit, 3, 0), 0);
    // Autonegotiation is switched off before speed and duplex are forced, so the values read back
    // below are the forced ones.
    ASSERT_EQ(bcm_port_autoneg_set(unit, 3, 0), 0);
    EXPECT_EQ(bcm_port_speed_set(unit, 3, 10), 0);
    EXPECT_EQ(bcm_port_duplex_set(unit, 3, 0), 0);
    int speed = 0, duplex = -1, an = -1;
    EXPECT_EQ(bcm_port_autoneg_get(unit, 3, &an), 0);
    EXPECT_EQ(an, 0);
    EXPECT_EQ(bcm_port_speed_get(unit, 3, &speed), 0);
    EXPECT_EQ(speed, 10);
    EXPECT_EQ(bcm_port_duplex_get(unit, 3, &duplex), 0);
    EXPECT_EQ(duplex, 0);
}

TEST_F(PortModelTest, ConfigListsThePortsByKind) {
    bcm_port_config_t c{};
    ASSERT_EQ(bcm_port_config_get(unit, &c), 0);
    // Bits 0 to 23 are the fast ports. With the CPU port at bit 24 and the gigabit ports at 25 and
    // 26 they make up 0x7FFFFFF, so the ether bitmap checked below includes the CPU port.
    EXPECT_EQ(c.fe, 0xFFFFFFu);
    EXPECT_EQ(c.ge, bmp(25) | bmp(26));
    EXPECT_EQ(c.cpu, bmp(24));
    EXPECT_EQ(c.xe, 0u);
    EXPECT_EQ(c.hg, 0u);
    EXPECT_EQ(c.stack1 | c.stack2, 0u);
    EXPECT_EQ(c.ether, 0x7FFFFFFu);
}

TEST_F(PortModelTest, DiscardProgramsReceiveAndUntaggedDrop) {
    ASSERT_EQ(bcm_port_discard_set(unit, 4, BCM_PORT_DISCARD_ALL), 0);
    // VLAN_CTRL3 has one drop bit per port, so port 4 is bit 4. The shift binds tighter than the
    // mask: this reads (reg >> 4) & 1.
    EXPECT_EQ(reg("VLAN_CTRL3") >> 4 & 1, 1u);
    EXPECT_EQ(reg("TH_PCTL", 4) & 1, 1u);  // receive disabled
    ASSERT_EQ(bcm_port_discard_set(unit, 4, BCM_PORT_DISCARD_UNTAG), 0);
    EXPECT_EQ(reg("VLAN_CTRL3") >> 4 & 1, 1u);
    // Going from ALL to UNTAG must turn receive back on while the untagged drop bit stays set.
    EXPECT_EQ(reg("TH_PCTL", 4) & 1, 0u);
    ASSERT_EQ(bcm_port_discard_set(unit, 4, BCM_PORT_DISCARD_NONE), 0);
    EXPECT_EQ(reg("VLAN_CTRL3") >> 4 & 1, 0u);
    // A mode that is defined but not offered gives BCM_E_UNAVAIL; a value that is no mode at all
    // gives BCM_E_PARAM.
    EXPECT_EQ(bcm_port_discard_set(unit, 4, BCM_PORT_DISCARD_TAG), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_port_discard_set(unit, 4, 9), BCM_E_PARAM);
    // The current mode again writes nothing.
    chip().set_reg("VLAN_CTRL3", 0, 1u << 4);
    EXPECT_EQ(bcm_port_discard_set(unit, 4, BCM_PORT_DISCARD_NONE), 0);
    // The bit was set directly in the chip, behind the API. Had the call written the mode, it
    // would have cleared the bit, as the change from UNTAG to NONE did above.
    EXPECT_EQ(reg("VLAN_CTRL3") >> 4 & 1, 1u);
}

TEST_F(PortModelTest, UntaggedVlanAndPriority) {
    bcm_vlan_t vid = 0;
    // The VLAN must exist before a port can take it as its default.
    EXPECT_EQ(bcm_port_untagged_vlan_set(unit, 6, 20), BCM_E_NOT_FOUND);
    ASSERT_EQ(bcm_vlan_create(unit, 20), 0);
    ASSERT_EQ(bcm_vlan_port_add(unit, 20, bmp(6) | bmp(7), bmp(6)), 0);
    ASSERT_EQ(bcm_port_untagged_vlan_set(unit, 6, 20), 0);
    EXPECT_EQ(reg("DEFAULT_1Q_TAG", 6) & 0xFFF, 20u);
    // The port record takes over the VLAN's bitmaps: ports 6 and 7 are members, and only port 6 is
    // untagged.
    EXPECT_EQ(bcm_robo_port_db(unit)[6].vlan_pbmp, bmp(6) | bmp(7));
    EXPECT_EQ(bcm_robo_port_db(unit)[6].vlan_ubmp, bmp(6));
    EXPECT_EQ(bcm_port_untagged_vlan_get(unit, 6, &vid), 0);
    EXPECT_EQ(vid, 20);

    // The priority sits in bits 13 to 15, so 7 is the largest value that fits.
    EXPECT_EQ(bcm_port_untagged_priority_set(unit, 6, 8), BCM_E_PARAM);
    ASSERT_EQ(bcm_port_untagged_priority_set(unit, 6, 5), 0);
    // 5 << 13 is 0xA000, and with VLAN 20 (0x14) the register reads 0xA014: setting the priority
    // must leave the VLAN ID alone.
    EXPECT_EQ(reg("DEFAULT_1Q_TAG", 6), (5u << 13) | 20u);
    int prio = 0;
    EXPECT_EQ(bcm_port_untagged_priority_get(unit, 6, &prio), 0);
    EXPECT_EQ(prio, 5);

    // VLAN 4095 needs no VLAN; its bitmaps are empty.
    ASSERT_EQ(bcm_port_untagged_vlan_set(unit, 6, 4095), 0);
    // The members copied from VLAN 20 must not linger in the port record.
    EXPECT_EQ(bcm_robo_port_db(unit)[6].vlan_pbmp, 0u);
}

TEST_F(PortModelTest, LearnModesAreRecordedAndReadBack) {
    uint32_t flags = 0;
    EXPECT_EQ(bcm_port_learn_set(unit, 2, 1), BCM_E_UNAVAIL);
    const int rv = bcm_port_learn_set(unit, 2, 5);
    // Either result passes, because the requested flags must read back even when the call reports
    // BCM_E_UNAVAIL. The later calls ignore their result for the same reason.
    EXPECT_TRUE(rv == 0 || rv == BCM_E_UNAVAIL) << rv;
    EXPECT_EQ(bcm_port_learn_get(unit, 2, &flags), 0);
    EXPECT_EQ(flags, 5u);
    bcm_port_learn_set(unit, 2, 7);
    EXPECT_EQ(bcm_port_learn_get(unit, 2, &flags), 0);
    EXPECT_EQ(flags, 7u);
    bcm_port_learn_set(unit, 2, 6);
    EXPECT_EQ(bcm_port_learn_get(unit, 2, &flags), 0);
    EXPECT_EQ(flags, 6u);
}

TEST_F(PortModelTest, StpStateFollowsTheDefaultGroup) {
    ASSERT_EQ(bcm_port_stp_set(unit, 5, 1), 0);  // port 5 is in VLAN 1
    int state = -1;
    EXPECT_EQ(bcm_port_stp_get(unit, 5, &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(bcm_port_stp_set(unit, 5, 4), 0);
    EXPECT_EQ(bcm_port_stp_get(unit, 5, &state), 0);
    EXPECT_EQ(state, 4);
}

TEST_F(PortModelTest, PortFilterModeIsChipWide) {
    int mode = 0;
    EXPECT_EQ(bcm_port_pfm_get(unit, 3, &mode), 0);
    EXPECT_EQ(mode, 1);
    // Setting the mode already in force succeeds; the other mode tried is refused.
    EXPECT_EQ(bcm_port_pfm_set(unit, 3, 1), 0);
    EXPECT_EQ(bcm_port_pfm_set(unit, 3, 2), BCM_E_UNAVAIL);
}

TEST_F(PortModelTest, TrunkGroupOfAPort) {
    bcm_robo_trunk_reset();
    ASSERT_EQ(bcm_trunk_init(unit), 0);
    // Both start at 5, a value the getter must overwrite: a port outside any trunk reads back as
    // group -1 with psc 0.
    int tid = 5, psc = 5;
    ASSERT_EQ(bcm_port_tgid_get(unit, 3, &tid, &psc), 0);
    EXPECT_EQ(tid, -1);
    EXPECT_EQ(psc, 0);

    bcm_trunk_t t = -1;
    ASSERT_EQ(bcm_trunk_create_with_tid(unit, 1), 0);
    bcm_trunk_add_info_t members{};
    members.num_ports = 2;
    members.member_ports[0] = 3;
    members.member_ports[1] = 4;
    members.psc = BCM_TRUNK_PSC_SRCMAC;
    ASSERT_EQ(bcm_trunk_set(unit, 1, &members), 0);
    // The query goes through the second member, which shows that the group is found from each port
    // and not just from the first in the list.
    ASSERT_EQ(bcm_port_tgid_get(unit, 4, &t, &psc), 0);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(psc, BCM_TRUNK_PSC_SRCMAC);
    // Drops the group made here, so that it isn't left in the trunk state after the test.
    bcm_robo_trunk_reset();
}

TEST_F(PortModelTest, InfoGetWalksEveryGetter) {
    bcm_port_info_t info{};
    ASSERT_EQ(bcm_port_info_get(unit, 3, &info), 0);
    // The mask went in as zero and comes back with all bits set: this call fills in the attributes
    // without being asked for particular ones.
    EXPECT_EQ(info.action_mask, 0xFFFFFFFFu);
    EXPECT_EQ(info.enable, 1);
    EXPECT_EQ(info.untagged_vlan, 1);
    EXPECT_EQ(info.speed_max, 100);
    EXPECT_EQ(info.interface, BCM_PORT_IF_MII);
    EXPECT_EQ(info.pfm, 1);
}

TEST_F(PortModelTest, SaveAndRestoreBringBackTheSettings) {
    bcm_port_info_t saved{};
    // Unlike in bcm_port_info_get, the caller picks the attributes here. The mask travels in the
    // structure, so the restore covers the same set as the save.
    saved.action_mask = BCM_PORT_ATTR_ENABLE_MASK | BCM_PORT_ATTR_UNTAG_PRI_MASK | BCM_PORT_ATTR_DISCARD_MASK |
                        BCM_PORT_ATTR_AUTONEG_MASK;
    // The save must come before the three changes below, since its values (enabled, priority 0, no
    // discard) are what the restore has to bring back.
    ASSERT_EQ(bcm_port_info_save(unit, 8, &saved), 0);
    EXPECT_EQ(saved.enable, 1);
    ASSERT_EQ(bcm_port_enable_set(unit, 8, 0), 0);
    ASSERT_EQ(bcm_port_untagged_priority_set(unit, 8, 6), 0);
    ASSERT_EQ(bcm_port_discard_set(unit, 8, BCM_PORT_DISCARD_UNTAG), 0);
    ASSERT_EQ(bcm_port_info_restore(unit, 8, &saved), 0);
    int enable = 0, prio = -1, discard = -1;
    EXPECT_EQ(bcm_port_enable_get(unit, 8, &enable), 0);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(bcm_port_untagged_priority_get(unit, 8, &prio), 0);
    EXPECT_EQ(prio, 0);
    EXPECT_EQ(bcm_port_discard_get(unit, 8, &discard), 0);
    EXPECT_EQ(discard, 0);
    // Bit 8 belongs to port 8: the restore must reach the chip register as well as the recorded
    // mode.
    EXPECT_EQ(reg("VLAN_CTRL3") >> 8 & 1, 0u);
}

}  // namespace

// The PHY common layer, the MII access and polling time-outs, and the basic
// PHY drivers on a PHY kept by the test: the unit's MII services are
// replaced so that every register access is seen.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "chip/miim.h"
#include "chip/phy.h"
#include "chip/soc_error.h"
#include "core/sal.h"
#include "tests/chip/unit_fixture.h"

namespace {

// One register file stands for whatever PHY is addressed: the fakes ignore unit and address, so
// ports 3 and 25 see the same registers. Assigning a fresh FakePhy zeroes registers and counters
// and clears both failure switches.
struct FakePhy {
    std::array<uint16_t, 32> reg{};
    int reads = 0, writes = 0;
    bool reset_sticks = false;  // bit 15 of control never clears
    int fail_reg = -1;          // a register whose access fails
};
// Global, because the MII service functions are plain function pointers without a context
// argument.
FakePhy g_phy;

int fake_read(int, uint8_t, uint8_t r, uint16_t* v) {
    g_phy.reads++;
    // A failing access is still counted, and *v is left as it was, so a caller that ignores the
    // error would work with its own old value.
    if (int(r) == g_phy.fail_reg) return SOC_E_TIMEOUT;
    *v = g_phy.reg[r & 31];
    return 0;
}
int fake_write(int, uint8_t, uint8_t r, uint16_t v) {
    g_phy.writes++;
    if (int(r) == g_phy.fail_reg) return SOC_E_TIMEOUT;
    // This imitates the self-clearing reset bit: a write of 0x9100 is stored as 0x1100, and the
    // next read shows the reset as done. With reset_sticks the 0x9100 stays.
    if (r == 0 && !g_phy.reset_sticks) v &= 0x7fff;
    g_phy.reg[r & 31] = v;
    return 0;
}

class PhyTest : public unittest::UnitTest {
protected:
    PhyTest() : UnitTest(false) {}
    void SetUp() override {
        UnitTest::SetUp();
        g_phy = FakePhy{};
        saved_ = soc_control[0]->chip_driver;
        // The driver and its services are copied, and just the two MII entries of the copy are
        // replaced. The shared originals stay untouched, and the other services still reach the
        // unit.
        drv_ = *saved_;
        svc_ = *saved_->services;
        svc_.miim_read = fake_read;
        svc_.miim_write = fake_write;
        drv_.services = &svc_;
        soc_control[0]->chip_driver = &drv_;
        // A short limit for port 3 keeps the case in LinkWaitsForAutonegotiation that never
        // completes from waiting long.
        soc_control[0]->phy[3].an_timeout = 20000;
    }
    void TearDown() override {
        // The unit must get its own driver back before the base teardown, since drv_ and svc_ are
        // members of this fixture and disappear with it.
        soc_control[0]->chip_driver = saved_;
        UnitTest::TearDown();
    }
    const soc_driver_t* saved_ = nullptr;
    soc_driver_t drv_{};
    drv_services_t svc_{};
};

// The callbacks return different values, so the result of phy_reset tells whose answer was used;
// ms_a adds 100 for a non-null cookie to show that the cookie arrives.
int cb_a(int, int, void*) { return 11; }
int cb_b(int, int, void*) { return 22; }
int ms_a(int, int, int medium, void* d) { return medium + (d ? 100 : 0); }

TEST_F(PhyTest, ResetCallbacksRegisterOnceAndRunUserFirst) {
    int d1 = 0, d2 = 0;
    EXPECT_EQ(phy_reset(0, 3), SOC_E_INTERNAL);  // nothing registered
    // The last argument picks one of two slots. With both filled the result is 11, from the
    // callback registered with 0; the one registered with 1 answers when the other slot is empty.
    EXPECT_EQ(phy_reset_register(0, 3, cb_b, nullptr, 1), 0);
    EXPECT_EQ(phy_reset(0, 3), 22);
    EXPECT_EQ(phy_reset_register(0, 3, cb_a, &d1, 0), 0);
    EXPECT_EQ(phy_reset(0, 3), 11);
    // A slot holds one function and cookie pair. The same pair again is "exists", while the same
    // function with another cookie is "full". Unregistering needs both to match, otherwise the
    // entry stays.
    EXPECT_EQ(phy_reset_register(0, 3, cb_a, &d1, 0), SOC_E_EXISTS);
    EXPECT_EQ(phy_reset_register(0, 3, cb_a, &d2, 0), SOC_E_FULL);
    EXPECT_EQ(phy_reset_unregister(0, 3, cb_a, &d2), SOC_E_NOT_FOUND);
    EXPECT_EQ(phy_reset(0, 3), 11);  // kept
    EXPECT_EQ(phy_reset_unregister(0, 3, cb_a, &d1), 0);
    EXPECT_EQ(phy_reset(0, 3), 22);

    EXPECT_EQ(phy_reset_register(0, 3, nullptr, nullptr, 0), SOC_E_PARAM);
    // Unit 18 and port 27 are out of range, the last port being 26. Unit 1 is a valid number
    // without a control record, hence the different error below.
    EXPECT_EQ(phy_reset_register(18, 3, cb_a, nullptr, 0), SOC_E_PARAM);
    EXPECT_EQ(phy_reset_register(0, 27, cb_a, nullptr, 0), SOC_E_PARAM);
    EXPECT_EQ(phy_reset_register(1, 3, cb_a, nullptr, 0), SOC_E_INIT);  // no record for unit 1

    EXPECT_EQ(phy_medium_status_notify(0, 3, 2), 0);
    EXPECT_EQ(phy_medium_status_register(0, 3, ms_a, &d1), 0);
    EXPECT_EQ(phy_medium_status_register(0, 3, ms_a, &d1), SOC_E_EXISTS);
    // Medium 2 plus 100 for the cookie gives 102; with nobody registered, the same notification
    // answered 0.
    EXPECT_EQ(phy_medium_status_notify(0, 3, 2), 102);
    EXPECT_EQ(phy_medium_status_unregister(0, 3, ms_a, nullptr), SOC_E_NOT_FOUND);
    EXPECT_EQ(phy_medium_status_unregister(0, 3, ms_a, &d1), 0);
}

TEST_F(PhyTest, InfoAccessors) {
    EXPECT_STREQ(phy_port_name_get(0, 3), "<Unnamed PHY>");
    // The record is filled by hand because no probe runs in this fixture; the accessors simply
    // report what it holds.
    soc_control[0]->phy[3].phy_name = "BCM5324/FE";
    soc_control[0]->phy[3].phy_flags = PHY_FLAGS_SHOW;
    EXPECT_STREQ(phy_port_name_get(0, 3), "BCM5324/FE");
    EXPECT_EQ(phy_port_flag6_get(0, 3), 1);
    EXPECT_EQ(phy_port_addr_get(0, 3), 4);  // MII address port + 1
    EXPECT_EQ(phy_addr_to_port(0, 4), 3);
    EXPECT_EQ(phy_addr_to_port(0, 0), -1);
    soc_phy_state_t info{};
    phy_port_info_get(0, 3, &info);
    EXPECT_EQ(info.an_timeout, 20000u);
}

TEST_F(PhyTest, ModifyWritesOnlyAChange) {
    g_phy.reg[4] = 0x01e1;
    // The field under mask 0x000f already holds 1, so one read settles it and no write follows.
    // The next call turns 0x01e1 into 0x05e1: bits 0x0c00 are cleared, then 0x0400 is set.
    EXPECT_EQ(soc_miim_modify(0, 4, 4, 0x0001, 0x000f), 0);
    EXPECT_EQ(g_phy.reads, 1);
    EXPECT_EQ(g_phy.writes, 0);
    EXPECT_EQ(soc_miim_modify(0, 4, 4, 0x0400, 0x0c00), 0);
    EXPECT_EQ(g_phy.writes, 1);
    EXPECT_EQ(g_phy.reg[4], 0x05e1);
    g_phy.fail_reg = 4;
    EXPECT_EQ(soc_miim_modify(0, 4, 4, 0, 0xffff), SOC_E_TIMEOUT);
}

TEST_F(PhyTest, ClauseFortyFiveIsUnavailable) {
    uint16_t v = 0x1234;
    EXPECT_EQ(soc_miimc45_read(0, 4, 1, 0, &v), SOC_E_UNAVAIL);
    // The refusal must not store anything in the caller's variable.
    EXPECT_EQ(v, 0x1234);
    EXPECT_EQ(soc_miimc45_write(0, 4, 1, 0, 1), SOC_E_UNAVAIL);
    EXPECT_EQ(soc_miimc45_modify(0, 4, 1, 0, 1, 1), SOC_E_UNAVAIL);
}

TEST_F(PhyTest, TimeoutStartsAfterTheMinimumPolls) {
    soc_timeout_t to;
    soc_timeout_init(&to, 10000, 3);
    // With a minimum of 3, the first check just counts and the second starts the clock, marked by
    // min_polls becoming -1. A minimum of 1 starts the clock at the first check, as the last lines
    // show. Time spent before that point is not held against the limit.
    EXPECT_EQ(soc_timeout_check(&to), 0);  // count 2 < 3: no clock yet
    EXPECT_EQ(to.min_polls, 3);
    EXPECT_EQ(soc_timeout_check(&to), 0);  // the clock starts
    EXPECT_EQ(to.min_polls, -1);
    int polls = 0;
    while (!soc_timeout_check(&to)) ASSERT_LT(++polls, 10);
    // One check after the clock starts must still answer "not yet", so a caller that was held up
    // gets another look at the hardware before it gives up. The ASSERT above bounds the loop.
    EXPECT_GE(polls, 1);  // at least one more poll once the clock runs
    EXPECT_GE(soc_timeout_elapsed(&to), 10000u);

    soc_timeout_init(&to, 10000, 1);
    EXPECT_EQ(soc_timeout_check(&to), 0);
    EXPECT_EQ(to.min_polls, -1);
}

TEST_F(PhyTest, ResetThatNeverCompletesRestoresControl) {
    g_phy.reg[0] = 0x1100;
    g_phy.reset_sticks = true;
    // The result is 0 even though the reset bit never cleared, so the return value does not tell a
    // caller of the time-out. The driver writes the old control value back; the stuck fake would
    // otherwise still hold 0x9100.
    EXPECT_EQ(phy_fe_ge_reset(0, 3, nullptr), 0);
    EXPECT_EQ(g_phy.reg[0], 0x1100);
    EXPECT_GE(g_phy.reads, 3);  // the first read, then at least two polls

    g_phy = FakePhy{};
    g_phy.reg[0] = 0x1100;
    EXPECT_EQ(phy_fe_ge_reset(0, 3, nullptr), 0);
    // A reset that completes needs one write; the restoring write belongs to the time-out path.
    EXPECT_EQ(g_phy.writes, 1);
}

TEST_F(PhyTest, FastEthernetOperations) {
    int v = 0;
    // Disabled: link down without touching the PHY.
    EXPECT_EQ(phy_fe_ge_enable_set(0, 3, 0), 0);
    EXPECT_EQ(phy_fe_ge_link_get(0, 3, &v), 0);
    EXPECT_EQ(v, 0);
    // The zero covers the enable call as well: the disabled state is kept in software, and the
    // link query answers from it.
    EXPECT_EQ(g_phy.reads, 0);
    EXPECT_EQ(phy_fe_ge_enable_get(0, 3, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(phy_fe_ge_enable_set(0, 3, 1), 0);

    // Speeds.
    EXPECT_EQ(phy_fe_ge_speed_set(0, 3, 1000), 0);
    // Speed is coded in two control bits: 0x0040 alone is 1000, 0x2000 alone is 100, neither is
    // 10.
    EXPECT_EQ(g_phy.reg[0] & 0x2040, 0x0040);
    const int w = g_phy.writes;
    EXPECT_EQ(phy_fe_ge_speed_set(0, 3, 2500), SOC_E_CONFIG);
    EXPECT_EQ(g_phy.writes, w);
    EXPECT_EQ(phy_fe_ge_speed_set(0, 3, 100), 0);
    EXPECT_EQ(phy_fe_ge_speed_get(0, 3, &v), 0);
    EXPECT_EQ(v, 100);
    // Together with the 0x2000 left by speed 100, this makes the reserved combination 0x2040,
    // which has no speed to report.
    g_phy.reg[0] |= 0x0040;
    EXPECT_EQ(phy_fe_ge_speed_get(0, 3, &v), SOC_E_UNAVAIL);

    // Advertisement: one-sided pause refused before any write.
    const int w2 = g_phy.writes;
    // 0x40A holds one of the two pause bits, 0x400 and 0x800. This driver takes both or neither,
    // and 0xC0F below passes: 0x0400 for pause, 0x01E0 for the four modes and the selector 1 make
    // 0x05E1.
    EXPECT_EQ(phy_fe_adv_local_set(0, 3, 0x40A), SOC_E_UNAVAIL);
    EXPECT_EQ(g_phy.writes, w2);
    g_phy.reg[0] = 0x1000;  // autonegotiation on
    EXPECT_EQ(phy_fe_adv_local_set(0, 3, 0xC0F), 0);
    EXPECT_EQ(g_phy.reg[4], 0x05E1);
    uint32_t m = 0;
    EXPECT_EQ(phy_fe_adv_local_get(0, 3, &m), 0);
    EXPECT_EQ(m, 0xC0Fu);

    // Remote advertisement: off -12, not complete 0, complete mapped.
    g_phy.reg[0] = 0;
    EXPECT_EQ(phy_fe_adv_remote_get(0, 3, &m), SOC_E_DISABLED);
    g_phy.reg[0] = 0x1000;
    // The link bit is set but the completion bit 0x0020 is not, so the call succeeds with an empty
    // mask; callers must not read that as a partner without abilities.
    g_phy.reg[1] = 0x0004;
    EXPECT_EQ(phy_fe_adv_remote_get(0, 3, &m), 0);
    EXPECT_EQ(m, 0u);
    g_phy.reg[1] = 0x0024;
    g_phy.reg[5] = 0x0061;
    EXPECT_EQ(phy_fe_adv_remote_get(0, 3, &m), 0);
    EXPECT_EQ(m, uint32_t(SOC_PM_10MB_HD | SOC_PM_10MB_FD));

    // Resolution over the common abilities.
    g_phy.reg[4] = 0x01E1;
    // 0x01E1 and 0x0061 have 0x0060 in common, 10 half and full, and the better one wins: speed
    // 10, full duplex. When the partner sends just the selector, nothing is common and the query
    // fails.
    EXPECT_EQ(phy_fe_ge_speed_get(0, 3, &v), 0);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(phy_fe_ge_duplex_get(0, 3, &v), 0);
    EXPECT_EQ(v, 1);
    g_phy.reg[5] = 0x0001;
    EXPECT_EQ(phy_fe_ge_speed_get(0, 3, &v), SOC_E_FAIL);

    // Master/slave on a fast-Ethernet port.
    EXPECT_EQ(phy_fe_ge_master_get(0, 3, &v), 0);
    EXPECT_EQ(v, SOC_PORT_MS_NONE);

    // Abilities from the status register.
    g_phy.reg[1] = 0x7800;
    // The four mode bits of 0x7800 become the low 0xF of the mask; the other bits of the result do
    // not come from this register value.
    EXPECT_EQ(phy_fe_ability_get(0, 3, &m), 0);
    EXPECT_EQ(m, 0x104C0Fu);
}

TEST_F(PhyTest, LinkWaitsForAutonegotiation) {
    int link = -1;
    g_phy.reg[1] = 0x0000;
    EXPECT_EQ(phy_fe_ge_link_get(0, 3, &link), 0);
    EXPECT_EQ(link, 0);
    g_phy.reg[1] = 0x0004;
    g_phy.reg[0] = 0x0000;  // forced mode: up
    EXPECT_EQ(phy_fe_ge_link_get(0, 3, &link), 0);
    EXPECT_EQ(link, 1);
    g_phy.reg[0] = 0x1000;
    g_phy.reg[1] = 0x0024;
    EXPECT_EQ(phy_fe_ge_link_get(0, 3, &link), 0);
    EXPECT_EQ(link, 1);
    g_phy.reg[1] = 0x0004;  // never completes
    // The link bit alone is not enough with autonegotiation on: the call waits for completion up
    // to the port's an_timeout and then answers busy, not "link down".
    EXPECT_EQ(phy_fe_ge_link_get(0, 3, &link), SOC_E_BUSY);
}

TEST_F(PhyTest, GigabitOperations) {
    soc_control[0]->phy[25].phy_addr = 26;
    uint32_t m = 0;
    EXPECT_EQ(phy_ge_adv_local_set(0, 25, SOC_PM_1000MB_FD | SOC_PM_100MB_FD | SOC_PM_PAUSE_TX), 0);
    // The gigabit driver does accept one-sided pause. Transmit alone is 0x0800, so with 100 full
    // and the selector this is 0x0901, and 1000 full goes to register 9. Receive alone sets both
    // bits, giving 0x0C01, and reading back has to undo the same coding.
    EXPECT_EQ(g_phy.reg[4], 0x0901);
    EXPECT_EQ(g_phy.reg[9] & 0x0300, 0x0200);
    EXPECT_EQ(phy_ge_adv_local_get(0, 25, &m), 0);
    EXPECT_EQ(m, uint32_t(SOC_PM_1000MB_FD | SOC_PM_100MB_FD | SOC_PM_PAUSE_TX));
    EXPECT_EQ(phy_ge_adv_local_set(0, 25, SOC_PM_PAUSE_RX), 0);
    EXPECT_EQ(g_phy.reg[4], 0x0C01);
    EXPECT_EQ(phy_ge_adv_local_get(0, 25, &m), 0);
    EXPECT_EQ(m, uint32_t(SOC_PM_PAUSE_RX));

    int v = 0;
    EXPECT_EQ(phy_fe_ge_master_set(0, 25, SOC_PORT_MS_MASTER), 0);
    EXPECT_EQ(phy_fe_ge_master_get(0, 25, &v), 0);
    EXPECT_EQ(v, SOC_PORT_MS_MASTER);
    EXPECT_EQ(phy_fe_ge_master_set(0, 25, SOC_PORT_MS_SLAVE), 0);
    EXPECT_EQ(phy_fe_ge_master_get(0, 25, &v), 0);
    EXPECT_EQ(v, SOC_PORT_MS_SLAVE);
    EXPECT_EQ(phy_fe_ge_master_set(0, 25, SOC_PORT_MS_AUTO), 0);
    EXPECT_EQ(phy_fe_ge_master_get(0, 25, &v), 0);
    EXPECT_EQ(v, SOC_PORT_MS_AUTO);

    EXPECT_EQ(phy_ge_interface_set(0, 25, SOC_PORT_IF_TBI), 0);
    EXPECT_EQ(g_phy.reg[16] & 0x8000, 0x8000);
    EXPECT_EQ(phy_ge_interface_get(0, 25, &v), 0);
    EXPECT_EQ(v, SOC_PORT_IF_TBI);
    EXPECT_EQ(phy_ge_interface_set(0, 25, SOC_PORT_IF_GMII), 0);
    EXPECT_EQ(phy_ge_interface_get(0, 25, &v), 0);
    EXPECT_EQ(v, SOC_PORT_IF_GMII);
    EXPECT_EQ(phy_ge_interface_set(0, 25, SOC_PORT_IF_SGMII), SOC_E_UNAVAIL);

    // 1000 full resolved from registers 9 and 10.
    g_phy.reg[0] = 0x1000;
    // 0x0124 combines link, autonegotiation complete and the extended status bit that announces
    // register 15. Local 1000 full is 0x0200 in register 9 and the partner's is 0x0800 in register
    // 10, so the two masks cannot be compared without a shift.
    g_phy.reg[1] = 0x0124;
    g_phy.reg[15] = 0x3000;
    g_phy.reg[9] = 0x0200;
    g_phy.reg[10] = 0x0800;
    EXPECT_EQ(phy_fe_ge_speed_get(0, 25, &v), 0);
    EXPECT_EQ(v, 1000);
    EXPECT_EQ(phy_ge_ability_get(0, 25, &m), 0);
    EXPECT_EQ(m & 0x1C30, 0x1C30u);
}

TEST_F(PhyTest, NullAndNoConnectionDrivers) {
    int v = -1;
    uint32_t m = 0;
    EXPECT_EQ(phy_null_drv.pd_link_get(0, 3, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(phy_nocxn_drv.pd_link_get(0, 3, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(phy_null_drv.pd_ability(0, 3, &m), 0);
    EXPECT_EQ(m, 0x4008u);
    EXPECT_EQ(phy_null_drv.pd_ability(0, 25, &m), 0);
    EXPECT_EQ(m, 0x8020u);
    EXPECT_EQ(phy_null_drv.pd_interface_get(0, 25, &v), 0);
    EXPECT_EQ(v, SOC_PORT_IF_GMII);
    // The null driver remembers the interface it is given, unlike its fixed link state: TBI
    // replaces the GMII answer seen before.
    EXPECT_EQ(phy_null_drv.pd_interface_set(0, 25, SOC_PORT_IF_TBI), 0);
    EXPECT_EQ(phy_null_drv.pd_interface_get(0, 25, &v), 0);
    EXPECT_EQ(v, SOC_PORT_IF_TBI);
    EXPECT_EQ(phy_nocxn_drv.pd_interface_get(0, 3, &v), 0);
    EXPECT_EQ(v, SOC_PORT_IF_NOCXN);
    EXPECT_EQ(phy_null_drv.pd_mdix_set(0, 3, SOC_PORT_MDIX_AUTO), SOC_E_UNAVAIL);
    EXPECT_EQ(phy_null_drv.pd_mdix_set(0, 3, SOC_PORT_MDIX_NORMAL), 0);
    EXPECT_EQ(phy_null_drv.pd_medium_get(0, 3, nullptr), SOC_E_PARAM);
    EXPECT_EQ(phy_null_drv.pd_medium_get(0, 3, &v), 0);
    EXPECT_EQ(v, SOC_PORT_MEDIUM_NONE);
    EXPECT_EQ(phy_null_drv.pd_speed_get(0, 25, &v), 0);
    EXPECT_EQ(v, 1000);
    // Both drivers answer purely from software, so they can serve a port that has no PHY to talk
    // to.
    EXPECT_EQ(g_phy.reads + g_phy.writes, 0);
    // Slots that only the Fast Ethernet driver offers.
    EXPECT_EQ(phy_ge_drv.pd_cable_diag, nullptr);
    EXPECT_NE(phy_fe_drv.pd_cable_diag, nullptr);
    // Operation slots may be null even in a working driver, so a caller has to test a slot before
    // calling through it.
    EXPECT_EQ(phy_fe_drv.pd_linkup_evt, nullptr);
}

}  // namespace

// Packet-receive registry over fake units: list order, start, units
// attached later, unregistration.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/lport/fake_units.h"

namespace {

using lporttest::fake;
using lporttest::FakeUnits;
using Regs = std::vector<std::pair<std::string, int>>;

// The callbacks have identical bodies but must stay separate functions: the registry tells entries
// apart by function and priority, so A and C, both at 102, would count as one repeated pair if
// they shared a callback.
int cb_a(int, bcm_pkt_t*, void*) { return BCM_RX_NOT_HANDLED; }
int cb_b(int, bcm_pkt_t*, void*) { return BCM_RX_NOT_HANDLED; }
int cb_c(int, bcm_pkt_t*, void*) { return BCM_RX_NOT_HANDLED; }
int cb_d(int, bcm_pkt_t*, void*) { return BCM_RX_NOT_HANDLED; }

// An ASSERT that fails here only returns from this helper; the calling test records the failure
// and carries on. The priorities are deliberately registered out of order.
void register_four() {
    ASSERT_EQ(bcmx_rx_register("A", cb_a, 102, nullptr, BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcmx_rx_register("B", cb_b, 164, nullptr, BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcmx_rx_register("C", cb_c, 102, nullptr, BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcmx_rx_register("D", cb_d, 100, nullptr, BCM_RCO_F_ALL_COS), 0);
}
// Higher priority comes first, and equal priorities keep registration order: 164, then A before C
// at 102, then 100.
const Regs FOUR = {{"B", 164}, {"A", 102}, {"C", 102}, {"D", 100}};

TEST_F(FakeUnits, RegistrationsWaitForTheStartThenReachEveryUnitInOrder) {
    attach_units(2);
    register_four();
    EXPECT_TRUE(fake[0].rx.empty()) << "nothing reaches a unit before the start";
    EXPECT_EQ(bcmx_rx_start(), 0);
    EXPECT_EQ(fake[0].rx, FOUR);
    EXPECT_EQ(fake[1].rx, FOUR);
    // The fake keeps registrations in rx and not in calls, so the start is the single call listed
    // here even though four registrations arrived.
    EXPECT_EQ(fake[0].calls, std::vector<std::string>{"rx_start"});
    EXPECT_EQ(bcmx_rx_start(), 0);
    EXPECT_EQ(fake[0].rx.size(), 4u) << "a second start does nothing";
    // After the start a registration goes to every unit at once.
    ASSERT_EQ(bcmx_rx_register("E", cb_a, 7, nullptr, BCM_RCO_F_ALL_COS), 0);
    EXPECT_EQ(fake[1].rx.back(), (std::pair<std::string, int>{"E", 7}));
}

TEST_F(FakeUnits, AUnitAttachedAfterTheStartGetsTheWholeList) {
    attach_units(1);
    register_four();
    EXPECT_EQ(bcmx_rx_start(), 0);
    plug(1, lporttest::config_small());
    // Set before the attach, so the unit already answers busy while it is being attached; the
    // attach must still succeed and deliver the list.
    fake[1].rx_start_rv = BCM_E_BUSY;
    ASSERT_EQ(bcmx_unit_attach(1), 0);
    EXPECT_EQ(fake[1].rx, FOUR);
    EXPECT_EQ(bcmx_rx_unit_add(1), 0) << "receive already running is no failure";
    fake[1].rx_start_rv = BCM_E_INTERNAL;
    EXPECT_EQ(bcmx_rx_unit_add(1), BCM_E_INTERNAL);
    // Neither 128 nor 9 has been attached in this test, and both get the same answer.
    EXPECT_EQ(bcmx_rx_unit_add(128), BCM_E_PARAM);
    EXPECT_EQ(bcmx_rx_unit_add(9), BCM_E_PARAM);
}

TEST_F(FakeUnits, RepeatedPairsKeepTheFirstRegistration) {
    attach_units(1);
    int cookie = 0;
    ASSERT_EQ(bcmx_rx_register("first", cb_a, 102, nullptr, 0xc0ff), 0);
    // Function and priority alone make the key: a different name, cookie and flags do not make
    // this a new entry. The repeat still answers 0, so a caller cannot tell that it was dropped.
    ASSERT_EQ(bcmx_rx_register("second", cb_a, 102, &cookie, 0x1), 0);
    ASSERT_EQ(bcmx_rx_register("other priority", cb_a, 101, nullptr, 0xc0ff), 0);
    EXPECT_EQ(bcmx_rx_start(), 0);
    EXPECT_EQ(fake[0].rx, (Regs{{"first", 102}, {"other priority", 101}}));
}

TEST_F(FakeUnits, UnregisterAsksTheUnitsOnlyForAKnownPair) {
    attach_units(2);
    EXPECT_EQ(bcmx_rx_unregister(cb_a, 102), 0);
    EXPECT_TRUE(fake[0].calls.empty()) << "an unknown pair calls no unit";
    ASSERT_EQ(bcmx_rx_register("A", cb_a, 102, nullptr, BCM_RCO_F_ALL_COS), 0);
    fake[1].rx_unregister_rv = BCM_E_NOT_FOUND;
    // The unit's error reaches the caller, yet the entry leaves the list anyway. That is why the
    // same call answers 0 next time, without an error from unit 1, whose scripted answer is
    // unchanged.
    EXPECT_EQ(bcmx_rx_unregister(cb_a, 102), BCM_E_NOT_FOUND) << "units that never had it";
    EXPECT_EQ(fake[0].calls, std::vector<std::string>{"rx_unregister"});
    EXPECT_EQ(bcmx_rx_unregister(cb_a, 102), 0) << "gone from the list";
    EXPECT_EQ(bcmx_rx_start(), 0);
    EXPECT_TRUE(fake[0].rx.empty());
}

TEST_F(FakeUnits, StopRemovesTheListFromEveryUnit) {
    attach_units(2);
    register_four();
    EXPECT_EQ(bcmx_rx_stop(), 0);
    EXPECT_TRUE(fake[0].calls.empty()) << "not started: nothing to remove";
    EXPECT_EQ(bcmx_rx_start(), 0);
    // Drops the recorded start, so that the count below is purely the stop's: one call for each of
    // the four registrations.
    clear_calls();
    EXPECT_EQ(bcmx_rx_stop(), 0);
    EXPECT_EQ(fake[1].calls.size(), 4u);
}

}  // namespace

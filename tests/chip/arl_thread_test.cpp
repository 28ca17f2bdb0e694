// The address-table thread against the chip model: what the chip learns,
// moves and ages is reported once; multicast entries never.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "chip/arl.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

using chiptest::ModelTest;

// What a report said, copied out during the callback so that the entry pointers are not needed
// later. Only a new entry means learned, both mean changed, and only an old one means removed. The
// port of an absent entry is stored as 0.
struct Event {
    bool old_valid, new_valid;
    uint64_t mac;
    uint32_t old_port, new_port;
};

// Reports can arrive on the address-table thread while the test reads the list, so count, event
// and record take this lock.
std::mutex events_mu;
std::vector<Event> events;

// The buffer has two words because a field such as the MAC address needs both. For the narrower
// fields read here the low word is enough.
uint32_t field(uint32_t* e, uint32_t f) {
    uint32_t v[2] = {0, 0};
    drv_mem_field_get(0, DRV_MEM_ARL, f, e, v);
    return v[0];
}

// The low word comes first: v[0] = 0x33445566 and v[1] = 0x0011 make 0x001133445566.
uint64_t mac_of(uint32_t* e) {
    uint32_t v[2] = {0, 0};
    drv_mem_field_get(0, DRV_MEM_ARL, DRV_MEM_FIELD_MAC, e, v);
    return uint64_t(v[1]) << 32 | v[0];
}

// A removal has no new entry, so the address is then taken from the old one. The fields are
// decoded before the lock is taken, which keeps it held only for the append.
void record(int unit, uint32_t* old_entry, uint32_t* new_entry, void* data) {
    Event ev{old_entry != nullptr, new_entry != nullptr, mac_of(new_entry ? new_entry : old_entry),
             old_entry ? field(old_entry, DRV_MEM_FIELD_SRC_PORT) : 0,
             new_entry ? field(new_entry, DRV_MEM_FIELD_SRC_PORT) : 0};
    std::lock_guard<std::mutex> g(events_mu);
    events.push_back(ev);
}

// Does nothing; it only serves to fill callback slots in the registration test.
void other(int, uint32_t*, uint32_t*, void*) {}

size_t count() {
    std::lock_guard<std::mutex> g(events_mu);
    return events.size();
}

// Returns a copy, since the list may grow and move its elements once the lock is released. An
// index past the end throws and so fails the test.
Event event(size_t i) {
    std::lock_guard<std::mutex> g(events_mu);
    return events.at(i);
}

class ArlThreadTest : public ModelTest {
protected:
    // Events of an earlier test are dropped before the callback is registered, so the counts in a
    // test start at 0.
    void SetUp() override {
        ModelTest::SetUp();
        events.clear();
        ASSERT_EQ(soc_robo_arl_register(0, record, nullptr), 0);
    }
    // Enough ticks for several passes over a table of a few entries.
    void run_passes() {
        // The condition never holds, so each call uses up its limit of one tick.
        for (int i = 0; i < 40; i++) step_until([] { return false; }, 1);
    }
};

TEST_F(ArlThreadTest, LearnMoveAgeAreReportedOnce) {
    int mode = 0;
    soc_arl_mode_get(0, &mode);
    EXPECT_EQ(mode, ARL_MODE_SCAN_POLL);

    const uint64_t mac = 0x0000c0ffee01ull;
    ASSERT_GE(chip().arl_learn(mac, 1, 3), 0);
    ASSERT_TRUE(step_until([] { return count() >= 1; }, 400));
    Event e = event(0);
    EXPECT_FALSE(e.old_valid);
    EXPECT_TRUE(e.new_valid);
    EXPECT_EQ(e.mac, mac);
    EXPECT_EQ(e.new_port, 3u);
    // The entry is still in the table during these passes. The count must stay at 1, which shows
    // that an unchanged entry is not reported again.
    run_passes();
    EXPECT_EQ(count(), 1u);

    // The address moves to port 5.
    int idx = chip().arl_learn(mac, 1, 5);
    // The index of the slot is kept because the ageing step below clears that very entry.
    ASSERT_GE(idx, 0);
    ASSERT_TRUE(step_until([] { return count() >= 2; }, 400));
    e = event(1);
    EXPECT_TRUE(e.old_valid);
    EXPECT_TRUE(e.new_valid);
    EXPECT_EQ(e.old_port, 3u);
    EXPECT_EQ(e.new_port, 5u);
    run_passes();
    EXPECT_EQ(count(), 2u);

    // The chip ages it out.
    chip().set_arl_entry(unsigned(idx), sim::SwitchChip::ArlEntry{});
    ASSERT_TRUE(step_until([] { return count() >= 3; }, 400));
    e = event(2);
    EXPECT_TRUE(e.old_valid);
    EXPECT_FALSE(e.new_valid);
    EXPECT_EQ(e.mac, mac);
    // Port 5, not 3, shows that the thread's remembered copy had followed the move.
    EXPECT_EQ(e.old_port, 5u);
    run_passes();
    EXPECT_EQ(count(), 3u);
}

TEST_F(ArlThreadTest, MulticastEntriesAreNeverReported) {
    // Two entries written alike, but for the group bit of the address: the
    // unicast one shows that the thread sees what is written this way.
    const uint64_t group = 0x01005e000001ull, unicast = 0x00005e000001ull;
    auto entry = [](uint64_t mac) {
        sim::SwitchChip::ArlEntry e;
        e.entry = sim::SwitchChip::arl_make(mac, 0, true) | (1ull << 63);
        e.vid = 1;
        return e;
    };
    // The group entry is written first and at the lower index, so it has had its chance to be seen
    // by the time the unicast entry is reported. Both are cleared later to cover removal as well:
    // with the group entry ignored, the total is one report for each step, 2 in all.
    chip().set_arl_entry(100, entry(group));
    chip().set_arl_entry(101, entry(unicast));
    ASSERT_TRUE(step_until([] { return count() >= 1; }, 400));
    run_passes();
    chip().set_arl_entry(100, sim::SwitchChip::ArlEntry{});
    chip().set_arl_entry(101, sim::SwitchChip::ArlEntry{});
    ASSERT_TRUE(step_until([] { return count() >= 2; }, 400));
    run_passes();
    ASSERT_EQ(count(), 2u) << "a multicast entry was reported";
    EXPECT_EQ(event(0).mac, unicast);
    EXPECT_TRUE(event(0).new_valid);
    EXPECT_EQ(event(1).mac, unicast);
    EXPECT_FALSE(event(1).new_valid);
}

TEST_F(ArlThreadTest, SoftwareInsertIsReportedOnceAndDeleteOnce) {
    uint32_t e[3] = {0, 0, 0};
    // Low word first, so this is the address 00:11:33:44:55:66.
    uint32_t m[2] = {0x33445566, 0x0011};
    drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_MAC, e, m);
    uint32_t v = 1;
    drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_VLANID, e, &v);
    v = 7;
    drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_SRC_PORT, e, &v);
    v = 1;
    drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_VALID, e, &v);
    const uint32_t flags = DRV_MEM_OP_BY_HASH_BY_MAC | DRV_MEM_OP_BY_HASH_BY_VLANID;
    ASSERT_EQ(drv_mem_insert(0, DRV_MEM_ARL, e, flags), 0);
    // No ticks are run before this check, so the report comes from the insert itself. The passes
    // that follow show that the thread does not report the same entry a second time; the delete
    // below follows the same pattern.
    EXPECT_EQ(count(), 1u);
    run_passes();
    EXPECT_EQ(count(), 1u);
    ASSERT_EQ(drv_mem_delete(0, DRV_MEM_ARL, e, flags), 0);
    EXPECT_EQ(count(), 2u);
    EXPECT_FALSE(event(1).new_valid);
    run_passes();
    EXPECT_EQ(count(), 2u);
}

TEST_F(ArlThreadTest, DeleteByPortIsReportedByTheThread) {
    ASSERT_GE(chip().arl_learn(0x000000bbbb01ull, 1, 9), 0);
    ASSERT_TRUE(step_until([] { return count() >= 1; }, 400));
    // Only the port is filled in, as the delete by port needs no address or VLAN. Unlike a delete
    // by address, its report has to be waited for, because the thread finds the entry gone on a
    // later pass.
    uint32_t key[3] = {0, 0, 0};
    uint32_t port = 9;
    drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_SRC_PORT, key, &port);
    ASSERT_EQ(drv_mem_delete(0, DRV_MEM_ARL, key, DRV_MEM_OP_DELETE_BY_PORT), 0);
    ASSERT_TRUE(step_until([] { return count() >= 2; }, 400));
    EXPECT_FALSE(event(1).new_valid);
    EXPECT_EQ(event(1).old_port, 9u);
    run_passes();
    EXPECT_EQ(count(), 2u);
}

// The fixture's callback already holds one of the three slots, so two more fit and the next is
// refused. A registration is known by function and data together, which is why the null data
// pointer is not found. Unregistering a null function removes the rest, so the entry with &b is
// gone at the end.
TEST_F(ArlThreadTest, AtMostThreeCallbacks) {
    int a = 0, b = 0;
    EXPECT_EQ(soc_robo_arl_register(0, other, &a), 0);
    EXPECT_EQ(soc_robo_arl_register(0, other, &b), 0);
    EXPECT_EQ(soc_robo_arl_register(0, other, nullptr), SOC_E_MEMORY);
    EXPECT_EQ(soc_robo_arl_unregister(0, other, nullptr), SOC_E_NOT_FOUND);
    EXPECT_EQ(soc_robo_arl_unregister(0, other, &a), 0);
    EXPECT_EQ(soc_robo_arl_register(0, other, nullptr), 0);
    EXPECT_EQ(soc_robo_arl_unregister(0, nullptr, nullptr), 0);
    EXPECT_EQ(soc_robo_arl_unregister(0, other, &b), SOC_E_NOT_FOUND);
}

TEST_F(ArlThreadTest, FreezeIsUnavailableAndChangesNothing) {
    EXPECT_EQ(soc_arl_freeze(0), SOC_E_UNAVAIL);
    EXPECT_EQ(SOC_CONTROL(0)->arl.freeze.frozen, 0);
    uint32_t st = 0;
    // Port modes 0 and 4 are refused as bad parameters, while 3 gets as far as the answer that the
    // feature is missing. The range is therefore checked first.
    EXPECT_EQ(drv_arl_learn_enable_set(0, 1, 0), SOC_E_PARAM);
    EXPECT_EQ(drv_arl_learn_enable_set(0, 1, 4), SOC_E_PARAM);
    EXPECT_EQ(drv_arl_learn_enable_set(0, 1, 3), SOC_E_UNAVAIL);
    EXPECT_EQ(drv_arl_learn_enable_get(0, 1, &st), SOC_E_UNAVAIL);
}

}  // namespace

// The L2 address table and multicast groups against the chip model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chip/arl.h"
#include "core/log.h"
#include "core/loggers.h"
#include "core/sal_appl.h"
#include "tests/switchapi/family_fixture.h"

namespace {

using apitest::FamilyTest;

// Packs a MAC address into the integer key that the chip model's arl_lookup takes, first byte
// highest: 00:10:18:aa:bb:cc becomes 0x001018aabbcc.
uint64_t mac64(const uint8_t* m) {
    uint64_t v = 0;
    for (int i = 0; i < 6; i++) v = v << 8 | m[i];
    return v;
}

// One callback report. The address record is copied by value, so a test can inspect it after the
// callback has returned; data is the pointer given at registration and is compared by address.
struct Seen {
    bcm_l2_addr_t rec;
    int insert;
    void* data;
};
// Global because the callbacks are plain functions with no access to the test object.
// L2Test::SetUp empties it, so reports do not carry over between tests.
std::vector<Seen> g_seen;
void record_cb(int, bcm_l2_addr_t* rec, int insert, void* data) { g_seen.push_back({*rec, insert, data}); }
// Leaves no trace in g_seen, so it can fill a callback slot without changing the counts the tests
// check.
void other_cb(int, bcm_l2_addr_t*, int, void*) {}

class L2Test : public FamilyTest {
protected:
    void SetUp() override {
        FamilyTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be checked again here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        g_seen.clear();
        FAMILY_INIT(init_l2);
    }
    // A learned-style unicast entry of the driver.
    void entry(uint32_t* e, const uint8_t* mac, bcm_vlan_t vid, int port) {
        // Only converts the record into the driver's entry words in e, for which callers provide
        // three; nothing is written to the address table.
        bcm_l2_addr_t r;
        bcm_l2_addr_init(&r, mac, vid);
        r.port = port;
        ASSERT_EQ(_bcm_robo_l2_to_arl(unit, e, &r), 0);
    }
};

// The lowest bit of the first byte is clear, which makes this a unicast address.
const uint8_t HOST[6] = {0x00, 0x10, 0x18, 0xaa, 0xbb, 0xcc};

TEST_F(L2Test, AddLookUpAndDelete) {
    bcm_l2_addr_t r;
    bcm_l2_addr_init(&r, HOST, 1);
    r.port = 5;
    r.cos_dst = 3;
    r.flags = BCM_L2_STATIC;
    ASSERT_EQ(bcm_l2_addr_add(unit, &r), 0);
    // The model returns a negative value when the key is absent, so zero or more means the entry
    // is in the table.
    EXPECT_GE(chip().arl_lookup(mac64(HOST), 1), 0);

    bcm_l2_addr_t got;
    ASSERT_EQ(bcm_l2_addr_get(unit, HOST, 1, &got), 0);
    EXPECT_EQ(std::memcmp(got.mac, HOST, 6), 0);
    EXPECT_EQ(got.vid, 1);
    EXPECT_EQ(got.port, 5);
    EXPECT_EQ(got.cos_dst, 3);
    // Masked to the two flags under test, so that other flags set on the way back do not matter.
    EXPECT_EQ(got.flags & (BCM_L2_STATIC | BCM_L2_MCAST), BCM_L2_STATIC);

    bcm_l2_addr_t untouched;
    // The fill pattern shows whether a failed lookup touches the caller's record: an untouched int
    // port still reads 0x5a5a5a5a. The address exists in VLAN 1 but is asked for in VLAN 2, so the
    // miss also shows that the VLAN is part of the key.
    std::memset(&untouched, 0x5a, sizeof untouched);
    EXPECT_EQ(bcm_l2_addr_get(unit, HOST, 2, &untouched), BCM_E_NOT_FOUND);
    EXPECT_EQ(untouched.port, 0x5a5a5a5a);

    bcm_l2_addr_t cf[1];
    int n = -1;
    // The entry with the same key is itself reported as a conflict, hence a count of 1 and port 5.
    ASSERT_EQ(bcm_l2_conflict_get(unit, &r, cf, 1, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(cf[0].port, 5);

    ASSERT_EQ(bcm_l2_addr_delete(unit, HOST, 1), 0);
    EXPECT_LT(chip().arl_lookup(mac64(HOST), 1), 0);
    EXPECT_EQ(bcm_l2_addr_get(unit, HOST, 1, &got), BCM_E_NOT_FOUND);
}

TEST_F(L2Test, RefusedFlagsWriteNothing) {
    for (uint32_t f : {BCM_L2_TRUNK_MEMBER, BCM_L2_L3LOOKUP}) {
        bcm_l2_addr_t r;
        bcm_l2_addr_init(&r, HOST, 1);
        r.flags = f;
        EXPECT_EQ(bcm_l2_addr_add(unit, &r), BCM_E_UNAVAIL) << f;
    }
    // Checked after both refused adds, so neither of them may have left an entry behind.
    EXPECT_LT(chip().arl_lookup(mac64(HOST), 1), 0);

    // Discard-destination wins over copy-to-CPU and reads back alone.
    bcm_l2_addr_t r;
    bcm_l2_addr_init(&r, HOST, 1);
    r.flags = BCM_L2_STATIC | BCM_L2_DISCARD_DEST | BCM_L2_COPY_TO_CPU;
    ASSERT_EQ(bcm_l2_addr_add(unit, &r), 0);
    bcm_l2_addr_t got;
    ASSERT_EQ(bcm_l2_addr_get(unit, HOST, 1, &got), 0);
    EXPECT_EQ(got.flags & (BCM_L2_DISCARD_DEST | BCM_L2_DISCARD_SRC | BCM_L2_COPY_TO_CPU), BCM_L2_DISCARD_DEST);
}

TEST_F(L2Test, MulticastEntryReadsItsIndex) {
    const uint8_t group[6] = {0x01, 0x00, 0x5e, 0x00, 0x00, 0x01};
    uint32_t e[3];
    bcm_l2_addr_t r;
    bcm_l2_addr_init(&r, group, 1);
    // HIT goes in on purpose: the multicast record read back below must not show it.
    r.flags = BCM_L2_HIT | BCM_L2_STATIC;
    ASSERT_EQ(_bcm_robo_l2_to_arl(unit, e, &r), 0);
    uint32_t idx = 7;
    // Writes the index straight into the destination field of the entry words. For a multicast
    // address that field is read back as l2mc_index, so 7 must appear there while port stays 0;
    // for a unicast address it would be the port.
    ASSERT_EQ(drv_mem_field_set(unit, DRV_MEM_ARL, DRV_MEM_FIELD_DEST_BITMAP, e, &idx), 0);
    bcm_l2_addr_t got;
    ASSERT_EQ(_bcm_robo_l2_from_arl(unit, &got, e), 0);
    EXPECT_TRUE(got.flags & BCM_L2_MCAST);
    EXPECT_FALSE(got.flags & BCM_L2_HIT);
    EXPECT_EQ(got.l2mc_index, 7);
    EXPECT_EQ(got.port, 0);
}

TEST_F(L2Test, AgeTimer) {
    int age = -1;
    ASSERT_EQ(bcm_l2_age_timer_get(unit, &age), 0);
    EXPECT_EQ(age, 0);  // init turns ageing off
    // 1048575 is 2^20 - 1, the largest age accepted; one more is refused below.
    ASSERT_EQ(bcm_l2_age_timer_set(unit, 1048575), 0);
    ASSERT_EQ(bcm_l2_age_timer_get(unit, &age), 0);
    EXPECT_EQ(age, 1048575);
    EXPECT_EQ(bcm_l2_age_timer_set(unit, 1048576), BCM_E_PARAM);
    EXPECT_EQ(bcm_l2_age_timer_set(unit, -1), BCM_E_PARAM);
    // Age 0 reads back as 0, the same answer as after init with ageing off.
    ASSERT_EQ(bcm_l2_age_timer_set(unit, 0), 0);
    ASSERT_EQ(bcm_l2_age_timer_get(unit, &age), 0);
    EXPECT_EQ(age, 0);
    EXPECT_EQ(bcm_l2_age_timer_get(unit, nullptr), BCM_E_PARAM);
}

TEST_F(L2Test, DeleteByPortAndVlanKeepStaticUnlessAsked) {
    // Entry a is dynamic and b static, both on port 4 in VLAN 1; c is dynamic on port 6 in VLAN 2.
    // Each delete below can therefore be told apart by which entries survive it.
    const uint8_t a[6] = {0, 1, 1, 1, 1, 1}, b[6] = {0, 2, 2, 2, 2, 2}, c[6] = {0, 3, 3, 3, 3, 3};
    bcm_l2_addr_t r;
    bcm_l2_addr_init(&r, a, 1);
    r.port = 4;
    ASSERT_EQ(bcm_l2_addr_add(unit, &r), 0);
    bcm_l2_addr_init(&r, b, 1);
    r.port = 4;
    r.flags = BCM_L2_STATIC;
    ASSERT_EQ(bcm_l2_addr_add(unit, &r), 0);
    bcm_l2_addr_init(&r, c, 2);
    r.port = 6;
    ASSERT_EQ(bcm_l2_addr_add(unit, &r), 0);

    // Without the static flag only a goes; b stays until the second call asks for static entries
    // too.
    ASSERT_EQ(bcm_l2_addr_delete_by_port(unit, -1, 4, 0), 0);
    EXPECT_LT(chip().arl_lookup(mac64(a), 1), 0);
    EXPECT_GE(chip().arl_lookup(mac64(b), 1), 0);
    ASSERT_EQ(bcm_l2_addr_delete_by_port(unit, -1, 4, BCM_L2_DELETE_STATIC), 0);
    EXPECT_LT(chip().arl_lookup(mac64(b), 1), 0);
    ASSERT_EQ(bcm_l2_addr_delete_by_vlan(unit, 2, 0), 0);
    EXPECT_LT(chip().arl_lookup(mac64(c), 2), 0);
    EXPECT_EQ(bcm_l2_addr_delete_by_trunk(unit, -1, 0), BCM_E_PARAM);
}

TEST_F(L2Test, CallbackTableHasThreeSlots) {
    int d1 = 1, d2 = 2, d3 = 3, d4 = 4;
    ASSERT_EQ(bcm_l2_addr_register(unit, record_cb, &d1), 0);
    ASSERT_EQ(bcm_l2_addr_register(unit, other_cb, &d2), 0);
    ASSERT_EQ(bcm_l2_addr_register(unit, record_cb, &d3), 0);
    // The table is full, so a fourth registration fails even though its function is already
    // registered with other data.
    EXPECT_EQ(bcm_l2_addr_register(unit, other_cb, &d4), BCM_E_MEMORY);
    // The third sits behind an emptied slot; both go.
    ASSERT_EQ(bcm_l2_addr_unregister(unit, record_cb, &d1), 0);
    ASSERT_EQ(bcm_l2_addr_unregister(unit, record_cb, &d3), 0);
    ASSERT_EQ(bcm_l2_addr_unregister(unit, other_cb, &d4), 0);  // never registered
    // Leaves two registrations: record_cb with d1 and other_cb with d2.
    ASSERT_EQ(bcm_l2_addr_register(unit, record_cb, &d1), 0);

    bcm_l2_addr_t r;
    bcm_l2_addr_init(&r, HOST, 1);
    r.port = 2;
    r.flags = BCM_L2_STATIC;
    ASSERT_EQ(bcm_l2_addr_add(unit, &r), 0);
    // Exactly one report: had either earlier record_cb registration survived, there would be more.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].insert, 1);
    EXPECT_EQ(g_seen[0].data, &d1);
    EXPECT_EQ(g_seen[0].rec.port, 2);
    // The added record carried only STATIC, so NATIVE was set on the way to the callback.
    EXPECT_TRUE(g_seen[0].rec.flags & BCM_L2_NATIVE);
    ASSERT_EQ(bcm_l2_addr_delete(unit, HOST, 1), 0);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].insert, 0);

    // After a clear no callback hears anything until one registers again.
    ASSERT_EQ(bcm_l2_clear(unit), 0);
    ASSERT_EQ(bcm_l2_addr_add(unit, &r), 0);
    EXPECT_EQ(g_seen.size(), 2u);
    ASSERT_EQ(bcm_l2_addr_register(unit, record_cb, &d2), 0);
    // The entry was added while nobody listened, yet its removal is reported to the new
    // registration, which brings the count to 3.
    ASSERT_EQ(bcm_l2_addr_delete(unit, HOST, 1), 0);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[2].data, &d2);
}

TEST_F(L2Test, StationMoveGivesRemovalThenAddition) {
    int d = 0;
    ASSERT_EQ(bcm_l2_addr_register(unit, record_cb, &d), 0);
    uint32_t old_e[3], new_e[3];
    // Both entries have the same address and VLAN and differ only in port, which is what makes the
    // pair a move. They are handed straight to the ARL callback without touching the table.
    entry(old_e, HOST, 1, 3);
    entry(new_e, HOST, 1, 9);
    soc_robo_arl_callback(unit, old_e, new_e);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].insert, 0);
    EXPECT_EQ(g_seen[0].rec.port, 3);
    EXPECT_EQ(g_seen[1].insert, 1);
    EXPECT_EQ(g_seen[1].rec.port, 9);
    const uint32_t moved = BCM_L2_MOVED | BCM_L2_MOVED_FROM_NATIVE | BCM_L2_MOVED_TO_NATIVE | BCM_L2_NATIVE;
    // Comparing with the whole mask demands all four flags on both reports; a plain truth test
    // would pass with just one of them.
    EXPECT_EQ(g_seen[0].rec.flags & moved, moved);
    EXPECT_EQ(g_seen[1].rec.flags & moved, moved);
}

TEST_F(L2Test, CacheChecks) {
    bcm_l2_cache_addr_t c{};
    // Slot 0 is in range, so this refusal comes from the extra flag bit and not from the index.
    c.flags = BCM_L2_CACHE_VALID | 1;
    EXPECT_EQ(bcm_l2_cache_set(unit, 0, &c), BCM_E_UNAVAIL);
    c.flags = BCM_L2_CACHE_VALID;
    // The size is 2, so the valid slots are 0 and 1, and 2 is the first one past the end.
    EXPECT_EQ(bcm_l2_cache_set(unit, 2, &c), BCM_E_PARAM);
    int size = 0;
    ASSERT_EQ(bcm_l2_cache_size_get(unit, &size), 0);
    EXPECT_EQ(size, 2);
}

TEST_F(L2Test, BpduAddresses) {
    int n = bcm_l2_bpdu_count(unit);
    ASSERT_GE(n, 1);
    uint8_t mac[6] = {0};
    // Nothing in the test sets this address: init has already put the standard bridge group
    // address 01:80:C2:00:00:00 in slot 0.
    ASSERT_EQ(bcm_l2_bpdu_get(unit, 0, mac), 0);
    const uint8_t bpdu[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(mac, bpdu, 6), 0);
    // Slots run from 0 to n - 1, so n is the first index refused.
    EXPECT_EQ(bcm_l2_bpdu_set(unit, n, bpdu), BCM_E_PARAM);
    EXPECT_EQ(bcm_l2_bpdu_set(unit, -1, bpdu), BCM_E_PARAM);
}

// ---------------------------------------------------------------- multicast

class McastTest : public FamilyTest {
protected:
    void SetUp() override {
        FamilyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // L2 comes first because multicast groups also live in the L2 address table, as the
        // lookups of GROUP below show. FAMILY_INIT leaves SetUp if a step skips or fails.
        FAMILY_INIT(init_l2);
        FAMILY_INIT(init_mcast);
    }
};

// The lowest bit of the first byte is set, so this is a multicast address; 01:00:5e is the prefix
// used for IPv4 groups.
const uint8_t GROUP[6] = {0x01, 0x00, 0x5e, 0x01, 0x02, 0x03};

TEST_F(McastTest, JoinAndLeave) {
    bcm_mcast_addr_t m;
    // A group has two parts: an address-table entry keyed by MAC and VLAN, and a multicast-table
    // entry, found through l2mc_index, that holds the port bitmap. The first join creates both;
    // later joins only add a port bit.
    ASSERT_EQ(bcm_mcast_join(unit, GROUP, 1, 3, &m), BCM_MCAST_JOIN_ADDED);
    EXPECT_EQ(m.pbmp, bcm_pbmp_t(1) << 3);
    // Kept apart because the next join overwrites m; the index must stay the same while the group
    // exists.
    const int index = m.l2mc_index;
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), 1u << 3);
    ASSERT_EQ(bcm_mcast_join(unit, GROUP, 1, 5, &m), BCM_MCAST_JOIN_UPDATED);
    EXPECT_EQ(m.pbmp, (bcm_pbmp_t(1) << 3) | (bcm_pbmp_t(1) << 5));
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), (1u << 3) | (1u << 5));

    bcm_mcast_addr_t got;
    ASSERT_EQ(bcm_mcast_port_get(unit, GROUP, 1, &got), 0);
    EXPECT_EQ(got.pbmp, m.pbmp);
    EXPECT_EQ(got.l2mc_index, index);
    // Port 64 yields an empty port bitmap and is refused; the leave below then finds just ports 3
    // and 5 in the group.
    EXPECT_EQ(bcm_mcast_join(unit, GROUP, 1, 64, &m), BCM_E_PARAM);

    EXPECT_EQ(bcm_mcast_leave(unit, GROUP, 1, 5), BCM_MCAST_LEAVE_UPDATED);
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), 1u << 3);
    // Removing the last port deletes the whole group, so both the multicast entry and the address
    // entry must be gone.
    EXPECT_EQ(bcm_mcast_leave(unit, GROUP, 1, 3), BCM_MCAST_LEAVE_DELETED);
    EXPECT_FALSE(chip().marl_valid(unsigned(index)));
    EXPECT_LT(chip().arl_lookup(mac64(GROUP), 1), 0);
    EXPECT_EQ(bcm_mcast_leave(unit, GROUP, 1, 3), BCM_MCAST_LEAVE_NOTFOUND);
    EXPECT_EQ(bcm_mcast_port_get(unit, GROUP, 1, &got), BCM_E_NOT_FOUND);
}

TEST_F(McastTest, CreatePortAddRemoveAndIndexReuse) {
    bcm_mcast_addr_t m;
    bcm_mcast_addr_init(&m, GROUP, 1);
    m.pbmp = (bcm_pbmp_t(1) << 2) | (bcm_pbmp_t(1) << 4);
    ASSERT_EQ(bcm_mcast_addr_add(unit, &m), 0);
    bcm_mcast_addr_t got;
    ASSERT_EQ(bcm_mcast_port_get(unit, GROUP, 1, &got), 0);
    const int index = got.l2mc_index;
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), (1u << 2) | (1u << 4));

    // A second add leaves the ports alone.
    m.pbmp = bcm_pbmp_t(1) << 9;
    EXPECT_EQ(bcm_mcast_addr_add(unit, &m), 0);
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), (1u << 2) | (1u << 4));

    // Unlike the second add, this merges ports: 0x14 with 0x200 gives 0x214. Removing 0x204 then
    // leaves 0x10, which is port 4.
    ASSERT_EQ(bcm_mcast_port_add(unit, &m), 0);
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), (1u << 2) | (1u << 4) | (1u << 9));
    m.pbmp = (bcm_pbmp_t(1) << 2) | (bcm_pbmp_t(1) << 9);
    ASSERT_EQ(bcm_mcast_port_remove(unit, &m), 0);
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), 1u << 4);
    m.pbmp = bcm_pbmp_t(1) << 4;
    // Taking away the last port deletes the group here too, which frees its index for the join
    // below.
    ASSERT_EQ(bcm_mcast_port_remove(unit, &m), 0);
    EXPECT_EQ(bcm_mcast_port_get(unit, GROUP, 1, &got), BCM_E_NOT_FOUND);

    // The freed index goes to the next new group.
    const uint8_t other[6] = {0x01, 0x00, 0x5e, 0x07, 0x07, 0x07};
    bcm_mcast_addr_t j;
    ASSERT_EQ(bcm_mcast_join(unit, other, 1, 1, &j), BCM_MCAST_JOIN_ADDED);
    EXPECT_EQ(j.l2mc_index, index);
}

TEST_F(McastTest, AddWithIndex) {
    bcm_mcast_addr_t m;
    bcm_mcast_addr_init(&m, GROUP, 1);
    m.pbmp = bcm_pbmp_t(1) << 2;
    m.l2mc_index = 12;
    // The caller picks the index here, where the plain add leaves the choice to the driver.
    ASSERT_EQ(bcm_mcast_addr_add_w_l2mcindex(unit, &m), 0);
    bcm_mcast_addr_t got;
    ASSERT_EQ(bcm_mcast_port_get(unit, GROUP, 1, &got), 0);
    EXPECT_EQ(got.l2mc_index, 12);
    EXPECT_EQ(bcm_mcast_addr_add_w_l2mcindex(unit, &m), 0);  // same group, same index

    // Another group on an index in use: refused, nothing changes.
    const uint8_t other[6] = {0x01, 0x00, 0x5e, 0x07, 0x07, 0x07};
    bcm_mcast_addr_t o;
    bcm_mcast_addr_init(&o, other, 1);
    o.pbmp = bcm_pbmp_t(1) << 6;
    o.l2mc_index = 12;
    EXPECT_EQ(bcm_mcast_addr_add_w_l2mcindex(unit, &o), BCM_E_EXISTS);
    // The refusal must come before the address entry is written, or the second group would share
    // the ports of the first.
    EXPECT_LT(chip().arl_lookup(mac64(other), 1), 0);
    EXPECT_EQ(chip().marl_pbmp(12), 1u << 2);

    // The same group under another index stays where it is.
    m.l2mc_index = 13;
    EXPECT_EQ(bcm_mcast_addr_add_w_l2mcindex(unit, &m), BCM_E_EXISTS);
    EXPECT_EQ(chip().marl_pbmp(12), 1u << 2);

    // A unicast entry holding the key.
    const uint8_t host[6] = {0x00, 0x10, 0x18, 0x01, 0x02, 0x03};
    bcm_l2_addr_t r;
    bcm_l2_addr_init(&r, host, 1);
    r.port = 3;
    ASSERT_EQ(bcm_l2_addr_add(unit, &r), 0);
    bcm_mcast_addr_init(&o, host, 1);
    // The table is keyed by address and VLAN, so a unicast entry blocks the add just as another
    // group would.
    EXPECT_EQ(bcm_mcast_addr_add_w_l2mcindex(unit, &o), BCM_E_EXISTS);

    // m still carries index 13 from the refused add while the group sits at 12. The removal
    // succeeds all the same, so the index in the record need not match.
    ASSERT_EQ(bcm_mcast_addr_remove_w_l2mcindex(unit, &m), 0);
    EXPECT_EQ(bcm_mcast_port_get(unit, GROUP, 1, &got), BCM_E_NOT_FOUND);
}

// Errors of the switch API reach the system log whatever the debug flag
// word says; the word, shared with the abstraction layer, decides only what
// the console shows.
TEST_F(McastTest, ErrorsReachTheRamLogRing) {
    log_core_init();
    std::vector<uint8_t> buf(4096);
    // The ring keeps its records in buf, so buf has to outlive it.
    ram_logger* ring = ram_logger_create(buf.data(), uint32_t(buf.size()));
    ASSERT_NE(ring, nullptr);
    logger* l = &ring->base;
    ASSERT_EQ(log_register(l), 1);
    l->set_mask(0xFF, l);
    const char* refused = "Error in bcm_mcast_join, port bitmap is empty.\n";
    const char* trace = "BCM API : bcm_robo_mcast_join()..\n";
    // The error text needs both the default flags and DK_L2TABLE, while the call trace needs just
    // DK_L2TABLE. The second case therefore prints the trace without the error.
    const struct {
        uint32_t flags;
        bool printed, traced;
    } cases[] = {
        {SAL_DEBUG_DEFAULT, false, false},  // printed only with every flag of the message on
        {DK_L2TABLE, false, true},
        {SAL_DEBUG_DEFAULT | DK_L2TABLE, true, true},
    };
    for (const auto& k : cases) {
        sal_debug_flags_set(k.flags);
        log_text(LOG_LEVEL_INFO, 0, "next case");  // the same line again would only be counted
        // Has to follow the filler line, so that the ring holds only what the join logs.
        l->clear(l);
        bcm_mcast_addr_t m;
        testing::internal::CaptureStdout();
        EXPECT_EQ(bcm_mcast_join(unit, GROUP, 1, 64, &m), BCM_E_PARAM);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find(refused) != std::string::npos, k.printed) << out;
        EXPECT_EQ(out.find(trace) != std::string::npos, k.traced) << out;
        uint32_t first = 0;
        ASSERT_EQ(l->info(&first, l), 1) << "flags " << k.flags;
        char text[LOG_TEXT_MAX + 1];
        // The first field selects the record to read; after the clear, the oldest one must be the
        // error, including when the trace is on.
        log_record rec{first, 0, 0, 0, nullptr};
        ASSERT_EQ(l->read(&rec, text, sizeof text, l), 1);
        EXPECT_EQ(rec.level, LOG_LEVEL_ERROR);
        EXPECT_EQ(rec.module, 9u);  // the L2TABLE category bit of the message
        EXPECT_STREQ(text, refused);
    }
    // The flag word is global, so the default is restored for later tests. The logger is then
    // unregistered before its ring is destroyed, and the log core goes last.
    sal_debug_flags_set(SAL_DEBUG_DEFAULT);
    log_unregister(l);
    ram_logger_destroy(ring);
    log_core_destroy();
}

TEST_F(McastTest, NotInitialised) {
    // Undoes the multicast init done by SetUp. The arguments below are the valid ones from
    // JoinAndLeave, so only the missing init can cause the refusals.
    bcm_robo_mcast_reset();
    bcm_mcast_addr_t m;
    EXPECT_EQ(bcm_mcast_join(unit, GROUP, 1, 3, &m), BCM_E_INIT);
    EXPECT_EQ(bcm_mcast_leave(unit, GROUP, 1, 3), BCM_E_INIT);
}

}  // namespace

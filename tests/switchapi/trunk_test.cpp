// Trunk services and trunks against the chip model.
#include <gtest/gtest.h>

#include <initializer_list>

#include "chip/drv_services.h"
#include "switchapi/trunk.h"
#include "tests/switchapi/family_fixture.h"

namespace {

using apitest::FamilyTest;

// Calls the trunk code at two levels and compares return codes, outputs and chip registers. The
// drv_trunk_* services take a group number and a port bitmap, while the bcm_trunk_* calls take a
// record of member ports and track which trunks were created. The fixture resets the trunk state,
// then brings up L2, multicast and trunks in that order before a test body runs. Tests reach the
// chip through reg() and compare it with what the calls report, so a mismatch between recorded
// state and hardware shows up. P turns a port list into a bitmap, so {1, 2} becomes 0x6.
bcm_pbmp_t P(std::initializer_list<int> ports) {
    bcm_pbmp_t b = 0;
    for (int p : ports) b |= bcm_pbmp_t(1) << p;
    return b;
}

// Ports 25 and 26, the pair that group 2 is tested with.
constexpr bcm_pbmp_t GE = (bcm_pbmp_t(1) << 25) | (bcm_pbmp_t(1) << 26);

class TrunkTest : public FamilyTest {
protected:
    void SetUp() override {
        FamilyTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so it
        // has to be tested here or the init calls below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        bcm_robo_trunk_reset();
        FAMILY_INIT(init_l2);
        FAMILY_INIT(init_mcast);
        ASSERT_EQ(bcm_trunk_init(unit), 0);
    }
    void TearDown() override {
        bcm_robo_trunk_reset();
        FamilyTest::TearDown();
    }
    // The hash selection sits in bits 3 and 4: a register value of 0x12 gives 2. The tests below
    // tie 0 to both MAC addresses, 1 to source and 2 to destination.
    uint64_t seed() { return (reg("GLOBAL_TRUNK_CTL") >> 3) & 3; }
    // Rewrites the two selection bits and keeps the rest, including the enable bits 0 and 1. The
    // value is not masked, so s must be 0 to 3; a 4 would land in bit 5.
    void seed_set(uint64_t s) { chip().set_reg("GLOBAL_TRUNK_CTL", 0, (reg("GLOBAL_TRUNK_CTL") & ~0x18ull) | (s << 3)); }
    // Builds a set request. num_ports serves as the write index and ends up as the member count,
    // and the order of the list is kept, which matters because dp counts into it. A psc of 0 asks
    // for the default criterion.
    static bcm_trunk_add_info_t info(std::initializer_list<int> ports, int psc = 0, int dp = 0) {
        bcm_trunk_add_info_t t{};
        for (int p : ports) t.member_ports[t.num_ports++] = p;
        t.psc = psc;
        t.dp_index = dp;
        return t;
    }
};

// ---------------------------------------------------------------- services

TEST_F(TrunkTest, ServiceProgramsGroupsAndReadsThemBack) {
    ASSERT_EQ(drv_trunk_set(unit, 0, 0x0F, 0x05, 0), 0);
    // The port bitmap fills the low bits, and bit 27, just above the highest port, is set along
    // with it.
    EXPECT_EQ(reg("TRUNK_GRP0_CTL"), 0x0800000Fu);
    EXPECT_EQ(reg("GLOBAL_TRUNK_CTL") & 0x2, 0x2u);  // EN_TRUNK_LOCAL

    // A gigabit port in a fast-Ethernet group: refused, nothing written.
    EXPECT_EQ(drv_trunk_set(unit, 1, P({3, 25}), 0x05, 0), SOC_E_PARAM);
    EXPECT_EQ(reg("TRUNK_GRP1_CTL"), 0u);

    // The caller's bitmap is overwritten whole, the high word too.
    bcm_pbmp_t got = ~bcm_pbmp_t(0);
    ASSERT_EQ(drv_trunk_get(unit, 0, &got, 0x04, nullptr), 0);
    EXPECT_EQ(got, 0x0Fu);
    got = ~bcm_pbmp_t(0);
    ASSERT_EQ(drv_trunk_get(unit, 1, &got, 0x05, nullptr), 0);  // disabled group
    EXPECT_EQ(got, 0u);

    // Flag 0x06 with an empty bitmap clears the whole group register, bit 27 included.
    ASSERT_EQ(drv_trunk_set(unit, 0, 0, 0x06, 0), 0);
    EXPECT_EQ(reg("TRUNK_GRP0_CTL"), 0u);
    EXPECT_EQ(reg("GLOBAL_TRUNK_CTL") & 0x2, 0x2u);  // never cleared

    // Groups run from 0 to 2, so 3 and -1 fall just outside on either side.
    EXPECT_EQ(drv_trunk_set(unit, 3, 0x1, 0x05, 0), SOC_E_PARAM);
    EXPECT_EQ(drv_trunk_get(unit, -1, &got, 0x04, nullptr), SOC_E_PARAM);
}

TEST_F(TrunkTest, ServiceGigabitTrunkNeedsBothPorts) {
    // One port is accepted by the service with a return of 0, but the enable bit stays off until
    // both ports are given. bcm_trunk_set is stricter and refuses the same single port.
    ASSERT_EQ(drv_trunk_set(unit, 2, P({25}), 0x05, 0), 0);
    EXPECT_EQ(reg("GLOBAL_TRUNK_CTL") & 0x1, 0u);
    ASSERT_EQ(drv_trunk_set(unit, 2, GE, 0x05, 0), 0);
    EXPECT_EQ(reg("GLOBAL_TRUNK_CTL") & 0x1, 0x1u);
    bcm_pbmp_t got = 0;
    ASSERT_EQ(drv_trunk_get(unit, 2, &got, 0x05, nullptr), 0);
    EXPECT_EQ(got, GE);
    EXPECT_EQ(drv_trunk_set(unit, 2, P({3}), 0x05, 0), SOC_E_PARAM);
    ASSERT_EQ(drv_trunk_set(unit, 2, 0, 0x06, 0), 0);
    EXPECT_EQ(reg("GLOBAL_TRUNK_CTL") & 0x1, 0u);
}

TEST_F(TrunkTest, ServiceHashFields) {
    // Starts from both addresses selected. In the field masks 0x01 stands for the destination MAC
    // and 0x02 for the source MAC: removing 0x10D takes out the destination and leaves the source,
    // hence 1.
    seed_set(0);
    ASSERT_EQ(drv_trunk_hash_field_remove(unit, 0x10D), 0);
    EXPECT_EQ(seed(), 1u);  // source MAC only
    ASSERT_EQ(drv_trunk_hash_field_add(unit, 0x01), 0);
    EXPECT_EQ(seed(), 0u);
    ASSERT_EQ(drv_trunk_hash_field_remove(unit, 0x02), 0);
    EXPECT_EQ(seed(), 2u);  // destination MAC only
    // The destination is already selected, so adding it again succeeds and changes nothing.
    ASSERT_EQ(drv_trunk_hash_field_add(unit, 0x01), 0);
    EXPECT_EQ(seed(), 2u);
    ASSERT_EQ(drv_trunk_hash_field_remove(unit, 0x01), 0);
    EXPECT_EQ(seed(), 0u);  // falls back to the default (both)

    // The default selection, set and read back.
    uint32_t bits = 0;
    // Flag 0x10 addresses the default selection instead of the members, so the null bitmap pointer
    // in the read below is accepted.
    ASSERT_EQ(drv_trunk_set(unit, 0, 0, 0x10, 0x01), 0);
    ASSERT_EQ(drv_trunk_get(unit, 0, nullptr, 0x10, &bits), 0);
    EXPECT_EQ(bits, 0x01u);
    // Removing both fields falls back to the default. It was set to destination just above, so the
    // result is 2, where the earlier fallback gave 0.
    ASSERT_EQ(drv_trunk_hash_field_remove(unit, 0x03), 0);
    EXPECT_EQ(seed(), 2u);

    // 3 matches none of the three selections, and both services report an internal error when they
    // find it in the register.
    seed_set(3);
    EXPECT_EQ(drv_trunk_hash_field_add(unit, 0x01), SOC_E_INTERNAL);
    EXPECT_EQ(drv_trunk_hash_field_remove(unit, 0x01), SOC_E_INTERNAL);
}

// ---------------------------------------------------------------- trunks

TEST_F(TrunkTest, SetGetDestroy) {
    bcm_trunk_t tid = -1;
    ASSERT_EQ(bcm_trunk_create(unit, &tid), 0);
    ASSERT_EQ(tid, 0);
    // Given in descending order on purpose: the read below returns 1 before 2, so member order is
    // not kept.
    bcm_trunk_add_info_t t = info({2, 1});
    ASSERT_EQ(bcm_trunk_set(unit, tid, &t), 0);
    EXPECT_EQ(t.psc, 3);  // the default is written back
    EXPECT_EQ(reg("TRUNK_GRP0_CTL"), 0x08000006u);

    bcm_trunk_add_info_t got{};
    ASSERT_EQ(bcm_trunk_get(unit, tid, &got), 0);
    EXPECT_EQ(got.num_ports, 2);
    EXPECT_EQ(got.member_ports[0], 1);
    EXPECT_EQ(got.member_ports[1], 2);
    EXPECT_EQ(got.member_modules[0], unit);
    EXPECT_EQ(got.member_modules[1], unit);
    EXPECT_EQ(got.psc, 3);
    EXPECT_EQ(got.dp_index, 0);

    int psc = 0;
    ASSERT_EQ(bcm_trunk_psc_get(unit, tid, &psc), 0);
    EXPECT_EQ(psc, 3);

    ASSERT_EQ(bcm_trunk_destroy(unit, tid), 0);
    EXPECT_EQ(reg("TRUNK_GRP0_CTL"), 0u);
    EXPECT_EQ(bcm_trunk_get(unit, tid, &got), BCM_E_NOT_FOUND);
    EXPECT_EQ(bcm_trunk_destroy(unit, tid), BCM_E_NOT_FOUND);
    EXPECT_EQ(bcm_trunk_psc_get(unit, tid, &psc), BCM_E_NOT_FOUND);
    // psc held 3 from the earlier read, so this shows that a failed lookup overwrites the output
    // with 0.
    EXPECT_EQ(psc, 0);
}

TEST_F(TrunkTest, GigabitTrunk) {
    ASSERT_EQ(bcm_trunk_create_with_tid(unit, 2), 0);
    bcm_trunk_add_info_t t = info({25, 26});
    ASSERT_EQ(bcm_trunk_set(unit, 2, &t), 0);
    EXPECT_EQ(reg("GLOBAL_TRUNK_CTL") & 0x1, 0x1u);
    bcm_trunk_add_info_t got{};
    ASSERT_EQ(bcm_trunk_get(unit, 2, &got), 0);
    EXPECT_EQ(got.num_ports, 2);
    EXPECT_EQ(got.member_ports[0], 25);
    EXPECT_EQ(got.member_ports[1], 26);
}

TEST_F(TrunkTest, RefusedSetsChangeNothing) {
    // The trunks have to exist first, or the cases would fail as not found before their members
    // were looked at.
    for (int id : {0, 1, 2}) ASSERT_EQ(bcm_trunk_create_with_tid(unit, id), 0);
    // A value other than the reset default, so that a refused set which still wrote the hash
    // selection would be noticed.
    seed_set(2);  // destination MAC only
    struct Case {
        int tid;
        bcm_trunk_add_info_t t;
        int rv;
    } cases[] = {
        {0, info({3, 25}), BCM_E_CONFIG},   // fast Ethernet and gigabit mixed
        {2, info({3}), BCM_E_PARAM},        // fast Ethernet in the gigabit trunk
        {1, info({26}), BCM_E_PARAM},       // gigabit in a fast-Ethernet trunk
        {2, info({25}), BCM_E_PARAM},       // the gigabit trunk takes both ports
        {0, info({1, 2, 3, 4, 5}), BCM_E_PARAM},  // above the 4 ports per trunk
        {0, info({}), BCM_E_PARAM},
        {0, info({1, 2}, 7), BCM_E_PARAM},  // no such criterion
        {0, info({1, 2}, 1, 2), BCM_E_PARAM},  // designated index beyond the members
        {0, info({1, 27}), BCM_E_BADID},    // not a port
        {0, info({1, -1}), BCM_E_BADID},
        {0, info({1, 24}), BCM_E_PARAM},    // the CPU port
    };
    // Not const, because bcm_trunk_set takes a writable record and can store the default criterion
    // in it.
    for (Case& c : cases) {
        EXPECT_EQ(bcm_trunk_set(unit, c.tid, &c.t), c.rv) << c.tid << " " << c.t.num_ports;
    }
    EXPECT_EQ(reg("TRUNK_GRP0_CTL"), 0u);
    EXPECT_EQ(reg("TRUNK_GRP1_CTL"), 0u);
    EXPECT_EQ(reg("GLOBAL_TRUNK_CTL") & 0x1, 0u);
    EXPECT_EQ(seed(), 2u);  // the hash selection was not touched

    bcm_trunk_add_info_t t = info({1});
    EXPECT_EQ(bcm_trunk_set(unit, 3, &t), BCM_E_BADID);
    EXPECT_EQ(bcm_trunk_set(unit, -1, &t), BCM_E_BADID);
    EXPECT_EQ(bcm_trunk_set(unit, 0, nullptr), BCM_E_PARAM);
}

TEST_F(TrunkTest, CreateLimits) {
    bcm_trunk_t tid = -1;
    for (int want : {0, 1, 2}) {
        ASSERT_EQ(bcm_trunk_create(unit, &tid), 0);
        EXPECT_EQ(tid, want);
    }
    EXPECT_EQ(bcm_trunk_create(unit, &tid), BCM_E_BADID);
    EXPECT_EQ(bcm_trunk_create_with_tid(unit, 1), BCM_E_EXISTS);
    EXPECT_EQ(bcm_trunk_create_with_tid(unit, 3), BCM_E_BADID);
    // Never set: destroyed without a chip write.
    ASSERT_EQ(bcm_trunk_destroy(unit, 1), 0);
    // Creation hands out the lowest free ID: with 0 and 2 still in use, the freed 1 comes back.
    ASSERT_EQ(bcm_trunk_create(unit, &tid), 0);
    EXPECT_EQ(tid, 1);

    bcm_trunk_chip_info_t ci{};
    ASSERT_EQ(bcm_trunk_chip_info_get(unit, &ci), 0);
    EXPECT_EQ(ci.count, 3);
    EXPECT_EQ(ci.first_id, 0);
    EXPECT_EQ(ci.last_id, 2);
    EXPECT_EQ(ci.max_ports, 4);
}

TEST_F(TrunkTest, NeedsInit) {
    ASSERT_EQ(bcm_trunk_detach(unit), 0);
    bcm_trunk_t tid;
    EXPECT_EQ(bcm_trunk_create(unit, &tid), BCM_E_INIT);
    bcm_pbmp_t b = 1;
    EXPECT_EQ(bcm_trunk_bitmap_expand(unit, &b), BCM_E_INIT);
}

TEST_F(TrunkTest, SelectionCriterion) {
    ASSERT_EQ(bcm_trunk_create_with_tid(unit, 0), 0);
    bcm_trunk_add_info_t t = info({1, 2}, 1);  // source MAC
    ASSERT_EQ(bcm_trunk_set(unit, 0, &t), 0);
    EXPECT_EQ(seed(), 1u);
    ASSERT_EQ(bcm_trunk_psc_set(unit, 0, 2), 0);  // destination MAC
    EXPECT_EQ(seed(), 2u);
    int psc = 0;
    ASSERT_EQ(bcm_trunk_psc_get(unit, 0, &psc), 0);
    EXPECT_EQ(psc, 2);
    EXPECT_EQ(reg("TRUNK_GRP0_CTL"), 0x08000006u);  // members kept

    // Changes the register behind the trunk code. Had the next call written the chip again, the
    // seed would read 2 and not 0.
    seed_set(0);
    EXPECT_EQ(bcm_trunk_psc_set(unit, 0, 2), 0);  // the recorded value: no chip access
    EXPECT_EQ(seed(), 0u);
    EXPECT_EQ(bcm_trunk_psc_set(unit, 0, 5), BCM_E_UNAVAIL);
    // 0 means the default in a set request, but here it is refused, and with a different code from
    // the unsupported 5.
    EXPECT_EQ(bcm_trunk_psc_set(unit, 0, 0), BCM_E_BADID);
    EXPECT_EQ(bcm_trunk_psc_set(unit, 1, 1), BCM_E_NOT_FOUND);

    // A trunk not yet set keeps the criterion for its first set.
    ASSERT_EQ(bcm_trunk_create_with_tid(unit, 1), 0);
    ASSERT_EQ(bcm_trunk_psc_set(unit, 1, 1), 0);
    // The criterion 1 is recorded for trunk 1 while the chip still holds 0.
    EXPECT_EQ(seed(), 0u);
    ASSERT_EQ(bcm_trunk_psc_get(unit, 1, &psc), 0);
    EXPECT_EQ(psc, 1);
}

TEST_F(TrunkTest, BitmapExpand) {
    ASSERT_EQ(bcm_trunk_create_with_tid(unit, 0), 0);
    ASSERT_EQ(bcm_trunk_create_with_tid(unit, 2), 0);
    bcm_trunk_add_info_t a = info({1, 2}), g = info({25, 26});
    ASSERT_EQ(bcm_trunk_set(unit, 0, &a), 0);
    ASSERT_EQ(bcm_trunk_set(unit, 2, &g), 0);
    // Port 1 brings in its partner 2; port 7 belongs to no trunk and passes through unchanged.
    bcm_pbmp_t b = P({1, 7});
    ASSERT_EQ(bcm_trunk_bitmap_expand(unit, &b), 0);
    EXPECT_EQ(b, P({1, 2, 7}));
    b = P({26});
    ASSERT_EQ(bcm_trunk_bitmap_expand(unit, &b), 0);
    EXPECT_EQ(b, GE);
}

TEST_F(TrunkTest, DestroyForgetsLearnedAddresses) {
    ASSERT_EQ(bcm_trunk_create_with_tid(unit, 0), 0);
    bcm_trunk_add_info_t t = info({1, 2});
    ASSERT_EQ(bcm_trunk_set(unit, 0, &t), 0);
    const uint8_t host[6] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50};
    bcm_l2_addr_t r;
    bcm_l2_addr_init(&r, host, 1);
    // Port 2 is a trunk member, which ties the address to the trunk destroyed below.
    r.port = 2;
    ASSERT_EQ(bcm_l2_addr_add(unit, &r), 0);
    ASSERT_EQ(bcm_trunk_destroy(unit, 0), 0);
    bcm_l2_addr_t got;
    EXPECT_EQ(bcm_l2_addr_get(unit, host, 1, &got), BCM_E_NOT_FOUND);
    EXPECT_EQ(reg("TRUNK_GRP0_CTL"), 0u);
}

TEST_F(TrunkTest, MulticastJoinUsesTheDesignatedPort) {
    const uint8_t group[6] = {0x01, 0x00, 0x5e, 0x01, 0x02, 0x03};
    bcm_mcast_addr_t m;
    bcm_mcast_addr_init(&m, group, 1);
    m.pbmp = P({1, 5});
    ASSERT_EQ(bcm_mcast_addr_add(unit, &m), 0);

    ASSERT_EQ(bcm_trunk_create_with_tid(unit, 0), 0);
    EXPECT_EQ(bcm_trunk_mcast_join(unit, 0, 1, group), 0);  // not set yet: nothing to do
    // The designated index counts from 0 into the member list, so 1 picks port 2.
    bcm_trunk_add_info_t t = info({1, 2}, 0, 1);  // designated: port 2
    ASSERT_EQ(bcm_trunk_set(unit, 0, &t), 0);
    ASSERT_EQ(bcm_trunk_mcast_join(unit, 0, 1, group), 0);
    bcm_mcast_addr_t got;
    ASSERT_EQ(bcm_mcast_port_get(unit, group, 1, &got), 0);
    // Port 1 is replaced by the designated port 2, leaving one trunk member in the group. Port 5
    // is outside the trunk and stays.
    EXPECT_EQ(got.pbmp, P({2, 5}));

    const uint8_t absent[6] = {0x01, 0x00, 0x5e, 0x09, 0x09, 0x09};
    EXPECT_EQ(bcm_trunk_mcast_join(unit, 0, 1, absent), BCM_E_NOT_FOUND);

    // Every member already in the group.
    m.pbmp = P({1, 2});
    const uint8_t g2[6] = {0x01, 0x00, 0x5e, 0x02, 0x02, 0x02};
    bcm_mcast_addr_init(&m, g2, 1);
    m.pbmp = P({1, 2});
    ASSERT_EQ(bcm_mcast_addr_add(unit, &m), 0);
    EXPECT_EQ(bcm_trunk_mcast_join(unit, 0, 1, g2), BCM_E_CONFIG);
}

}  // namespace

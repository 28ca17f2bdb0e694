// The trunk, mirror and spanning-tree group families on a booted BCM5324
// unit attached to the logical-port layer: what they program is read back
// from the chip model's registers.
#include <gtest/gtest.h>

#include <initializer_list>

#include "lport/bcmx.h"
#include "switchapi/mirror.h"
#include "switchapi/trunk.h"
#include "tests/switchapi/port_fixture.h"

namespace {

// Sets up the trunk, mirror and multicast parts of one booted unit and attaches it, so that
// logical port numbers equal the unit's own port numbers in these tests. Each test calls the
// logical-port layer and then checks the result twice: in the model's registers and through the
// matching getter.
class LportChip : public apitest::PortModelTest {
protected:
    void SetUp() override {
        PortModelTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the unit is used.
        if (IsSkipped() || HasFatalFailure()) return;
        bcmx_reset();
        // Trunk and mirror state is kept outside the fixture, so it is cleared before the init
        // calls and again in TearDown.
        bcm_robo_trunk_reset();
        bcm_robo_mirror_reset();
        FAMILY_INIT(init_l2);
        FAMILY_INIT(init_mcast);
        ASSERT_EQ(bcm_trunk_init(unit), 0);
        ASSERT_EQ(bcmx_unit_attach(unit), 0);
        ASSERT_EQ(bcmx_mirror_init(), 0);
    }
    void TearDown() override {
        bcmx_reset();
        bcm_robo_trunk_reset();
        bcm_robo_mirror_reset();
        PortModelTest::TearDown();
    }
    // The trunk registers, to compare before and after.
    std::vector<uint64_t> trunk_regs() {
        // Order matters to the callers: index 1 is the register of trunk 0 and index 2 that of
        // trunk 1.
        return {reg("GLOBAL_TRUNK_CTL"), reg("TRUNK_GRP0_CTL"), reg("TRUNK_GRP1_CTL")};
    }
    // Owns a member record for one scope: the constructor builds the port list and the destructor
    // frees it, also when an assertion leaves the test early.
    struct Members {
        bcmx_trunk_add_info_t info;
        explicit Members(std::initializer_list<bcmx_lport_t> ports, bcmx_lport_t dlf = BCMX_LPORT_INVALID) {
            bcmx_trunk_add_info_init(&info);
            info.dlf_port = dlf;
            // The init call leaves the port fields at logical port 0, a real port, so fields that
            // are not wanted must be set to invalid explicitly.
            info.mc_port = info.ipmc_port = BCMX_LPORT_INVALID;
            for (bcmx_lport_t p : ports) bcmx_lplist_add(&info.ports, p);
        }
        ~Members() { bcmx_trunk_add_info_free(&info); }
    };
};

TEST_F(LportChip, TrunkSetProgramsTheGroupAndReadsBack) {
    ASSERT_EQ(bcmx_trunk_create_with_tid(0), 0);
    Members m({1, 2, 3, 4}, 3);  // the chip takes four ports per trunk
    m.info.psc = BCM_TRUNK_PSC_SRCMAC;
    ASSERT_EQ(bcmx_trunk_set(0, &m.info), 0);
    // The low bits hold the members: ports 1 to 4 give 2 + 4 + 8 + 16 = 0x1E.
    EXPECT_EQ(reg("TRUNK_GRP0_CTL"), 0x0800001Eu);

    // Starts zeroed, so there is no list to release; the get fills one in, and it has to be freed
    // below.
    bcmx_trunk_add_info_t got{};
    ASSERT_EQ(bcmx_trunk_get(0, &got), 0);
    EXPECT_EQ(bcmx_lplist_eq(&got.ports, &m.info.ports), 1);
    EXPECT_EQ(got.psc, BCM_TRUNK_PSC_SRCMAC);
    // Comes back as a logical port number, not as a position in the member list.
    EXPECT_EQ(got.dlf_port, 3);
    EXPECT_EQ(got.mc_port, -1);
    EXPECT_EQ(got.ipmc_port, -1);
    bcmx_trunk_add_info_free(&got);
    int psc = 0;
    EXPECT_EQ(bcmx_trunk_psc_get(0, &psc), 0);
    EXPECT_EQ(psc, BCM_TRUNK_PSC_SRCMAC);
}

TEST_F(LportChip, TrunkRefusalsLeaveTheChipAlone) {
    ASSERT_EQ(bcmx_trunk_create_with_tid(0), 0);
    Members two({5, 6});
    ASSERT_EQ(bcmx_trunk_set(0, &two.info), 0);
    const std::vector<uint64_t> before = trunk_regs();
    // Members 5 and 6 give 32 + 64 = 0x60. Asserting this first makes sure that the comparison
    // below is against a programmed group, not an empty register.
    ASSERT_EQ(before[1], 0x08000060u);
    struct {
        std::initializer_list<bcmx_lport_t> members;
        int want;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, BCM_E_PARAM},  // nine members
        {{0, 1, 27}, BCM_E_PORT},                      // no such logical port
        {{0, 1, 2, 3, 4}, BCM_E_PARAM},                // five: the unit refuses
    };
    for (auto& c : cases) {
        Members m(c.members);
        EXPECT_EQ(bcmx_trunk_set(0, &m.info), c.want);
        // Compared after each refusal, so a partial write is pinned to the case that made it.
        // Trunk 0 must still hold ports 5 and 6.
        EXPECT_EQ(trunk_regs(), before);
    }
}

TEST_F(LportChip, TrunkDestroyAndUnknownTrunks) {
    bcmx_trunk_add_info_t got{};
    EXPECT_EQ(bcmx_trunk_get(1, &got), BCM_E_NOT_FOUND);
    // The failed get must not allocate a list, which is why nothing is freed here.
    EXPECT_EQ(got.ports.ports, nullptr);
    EXPECT_EQ(bcmx_trunk_destroy(1), 0) << "a trunk that does not exist";
    ASSERT_EQ(bcmx_trunk_create_with_tid(1), 0);
    Members m({7, 8});
    ASSERT_EQ(bcmx_trunk_set(1, &m.info), 0);
    // Shows that the group was programmed, so that the zero after the destroy means something.
    EXPECT_NE(reg("TRUNK_GRP1_CTL"), 0u);
    ASSERT_EQ(bcmx_trunk_destroy(1), 0);
    EXPECT_EQ(reg("TRUNK_GRP1_CTL"), 0u);
}

TEST_F(LportChip, MirrorPortSetReachesTheChip) {
    ASSERT_EQ(bcmx_mirror_mode_set(BCM_MIRROR_L2), 0);
    ASSERT_EQ(bcmx_mirror_port_set(3, 25, BCM_MIRROR_PORT_INGRESS), 0);
    ASSERT_EQ(bcmx_mirror_port_set(5, 25, BCM_MIRROR_PORT_EGRESS), 0);
    // The mask keeps bits 0 to 26, one per port; destination 25 is the single bit 0x2000000.
    EXPECT_EQ(reg("MIRCAPCTL") & 0x7FFFFFF, 1u << 25);
    EXPECT_EQ(reg("MIRCAPCTL") >> 31, 1u) << "mirroring on";
    // Source port 3 appears only in the ingress register and port 5, set for egress, only in the
    // other one.
    EXPECT_EQ(reg("IGMIRCTL") & 0x7FFFFFF, 1u << 3);
    EXPECT_EQ(reg("EGMIRCTL") & 0x7FFFFFF, 1u << 5);
    bcmx_lport_t dest = -1;
    uint32_t flags = 0;
    ASSERT_EQ(bcmx_mirror_port_get(3, &dest, &flags), 0);
    EXPECT_EQ(dest, 25);
    EXPECT_EQ(flags & BCM_MIRROR_PORT_INGRESS, BCM_MIRROR_PORT_INGRESS);
    int on = 0;
    ASSERT_EQ(bcmx_mirror_egress_get(5, &on), 0);
    EXPECT_EQ(on, 1);
    // A start value that is no expected mode, so a getter that writes nothing is noticed.
    int mode = -1;
    ASSERT_EQ(bcmx_mirror_mode_get(&mode), 0);
    EXPECT_EQ(mode, BCM_MIRROR_L2);
    ASSERT_EQ(bcmx_mirror_mode_set(BCM_MIRROR_DISABLE), 0);
    // Only the top bit is checked: disabling must switch mirroring off, whatever the port bits
    // hold.
    EXPECT_EQ(reg("MIRCAPCTL") >> 31, 0u);
}

TEST_F(LportChip, StgCreateIdOfAnExistingGroupAndPortStates) {
    bcm_stg_t def = 0;
    ASSERT_EQ(bcmx_stg_default_get(&def), 0);
    // The layer reports success when the group is already there, so callers may create an id
    // without asking first.
    EXPECT_EQ(bcmx_stg_create_id(def), 0) << "the group exists";
    EXPECT_EQ(bcmx_stg_create_id(2), 0);
    EXPECT_EQ(bcmx_stg_create_id(2), 0) << "again";
    int count = 0;
    EXPECT_EQ(bcmx_stg_count_get(&count), 0);
    // The default group and group 2 both exist by now, so the count is at least two.
    EXPECT_GT(count, 1);
    // A group's port states sit in its entry of the chip's spanning-tree
    // table, two bits per port.
    struct {
        int state;
        uint32_t bits;
    } cases[] = {{BCM_STG_STP_BLOCK, 1}, {BCM_STG_STP_LEARN, 2}, {BCM_STG_STP_FORWARD, 3}};
    for (auto c : cases) {
        // All three states go to the same port of the same group, so each pass also checks that
        // the old two bits are replaced, not merged: 1, then 2, then 3.
        ASSERT_EQ(bcmx_stg_stp_set(2, 6, c.state), 0);
        EXPECT_EQ(chip().mspt_state(2, 6), c.bits) << c.state;
        int got = -1;
        ASSERT_EQ(bcmx_stg_stp_get(2, 6, &got), 0);
        EXPECT_EQ(got, c.state);
    }
}

}  // namespace

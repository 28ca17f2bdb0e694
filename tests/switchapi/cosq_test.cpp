// Class-of-service queues against the chip model, and the whole unit
// initialisation with every family in place.
#include <gtest/gtest.h>

#include "chip/sysconf_os.h"
#include "switchapi/cosq.h"
#include "switchapi/init.h"
#include "switchapi/rate.h"
#include "switchapi/trunk.h"
#include "tests/switchapi/family_fixture.h"

namespace {

using apitest::FamilyTest;

class CosqTest : public FamilyTest {
protected:
    void TearDown() override {
        // The property outlives a test, so it is removed here; otherwise the next test's queue
        // count would depend on the order of the tests.
        chip_config_set("bcm_num_cos", nullptr);
        FamilyTest::TearDown();
    }
    // Reads the queue of each of the eight priorities. The -1 start value makes a getter that
    // writes nothing show up in the comparison.
    std::vector<int> map() {
        std::vector<int> m;
        for (int p = 0; p < 8; p++) {
            int q = -1;
            EXPECT_EQ(bcm_cosq_mapping_get(unit, p, &q), 0);
            m.push_back(q);
        }
        return m;
    }
    int count() {
        int n = -1;
        EXPECT_EQ(bcm_cosq_config_get(unit, &n), 0);
        return n;
    }
};

// The requested count is clamped to 1 to 4, and priority p goes to queue p * queues / 8 in integer
// division. With 3 queues, priority 2 gives 6 / 8 = 0, priority 3 gives 9 / 8 = 1 and priority 6
// gives 18 / 8 = 2.
TEST_F(CosqTest, InitByQueueCountProperty) {
    struct Case {
        const char* prop;
        int queues;
        std::vector<int> map;
    } cases[] = {
        {nullptr, 4, {0, 0, 1, 1, 2, 2, 3, 3}}, {"8", 4, {0, 0, 1, 1, 2, 2, 3, 3}},
        {"2", 2, {0, 0, 0, 0, 1, 1, 1, 1}},     {"0", 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"-2", 1, {0, 0, 0, 0, 0, 0, 0, 0}},    {"3", 3, {0, 0, 0, 1, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        // The property is read during bcm_cosq_init, so it has to be set before the call; a null
        // value removes it and selects the default of 4.
        chip_config_set("bcm_num_cos", c.prop);
        ASSERT_EQ(bcm_cosq_init(unit), 0) << (c.prop ? c.prop : "none");
        EXPECT_EQ(count(), c.queues) << (c.prop ? c.prop : "none");
        EXPECT_EQ(map(), c.map) << (c.prop ? c.prop : "none");
        // The register holds the count less one in two bits, so 4 queues read back as 3.
        EXPECT_EQ((reg("QOS_CTL") >> 27) & 3, uint64_t(c.queues - 1));
    }
    EXPECT_EQ(reg("QOS_1P_EN") & 0x7FFFFFF, 0x7FFFFFFu);  // 802.1p mapping on every port
}

TEST_F(CosqTest, MappingAndCount) {
    // Priorities run from 0 to 7 and queues from 0 to 3; one step outside either end is refused.
    EXPECT_EQ(bcm_cosq_mapping_set(unit, 8, 0), BCM_E_PARAM);
    EXPECT_EQ(bcm_cosq_mapping_set(unit, -1, 0), BCM_E_PARAM);
    EXPECT_EQ(bcm_cosq_mapping_set(unit, 0, 4), BCM_E_PARAM);
    EXPECT_EQ(bcm_cosq_mapping_set(unit, 0, -1), BCM_E_PARAM);
    ASSERT_EQ(bcm_cosq_mapping_set(unit, 7, 3), 0);
    int q = -1;
    ASSERT_EQ(bcm_cosq_mapping_get(unit, 7, &q), 0);
    EXPECT_EQ(q, 3);
    EXPECT_EQ(bcm_cosq_mapping_get(unit, 8, &q), BCM_E_PARAM);
    // The queue count must lie between 1 and 4. Unlike the property, an explicit count is refused
    // and not clamped.
    EXPECT_EQ(bcm_cosq_config_set(unit, 0), BCM_E_PARAM);
    EXPECT_EQ(bcm_cosq_config_set(unit, 5), BCM_E_PARAM);
    ASSERT_EQ(bcm_cosq_config_set(unit, 2), 0);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(bcm_cosq_port_mapping_get(unit, 1, 1, &q), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_cosq_port_mapping_set(unit, 1, 1, 1), BCM_E_UNAVAIL);
}

TEST_F(CosqTest, WeightMaximum) {
    int w = 0;
    ASSERT_EQ(bcm_cosq_sched_weight_max_get(unit, BCM_COSQ_STRICT, &w), 0);
    EXPECT_EQ(w, 0);
    ASSERT_EQ(bcm_cosq_sched_weight_max_get(unit, BCM_COSQ_WEIGHTED_ROUND_ROBIN, &w), 0);
    EXPECT_EQ(w, 55);
    EXPECT_EQ(bcm_cosq_sched_weight_max_get(unit, 2, &w), BCM_E_PARAM);
    // An unknown mode also overwrites the output with -1, so the earlier 55 must not survive.
    EXPECT_EQ(w, -1);
}

TEST_F(CosqTest, Scheduling) {
    const int weights[4] = {1, 2, 4, 8};
    ASSERT_EQ(bcm_cosq_sched_set(unit, BCM_COSQ_WEIGHTED_ROUND_ROBIN, weights, 0), 0);
    EXPECT_EQ(reg("FCON_FLOWMIX") & 0x200, 0u);  // MODE_HQ_PREEMPT off
    int mode = 0, got[4] = {}, delay = 0;
    ASSERT_EQ(bcm_cosq_sched_get(unit, &mode, got, &delay), 0);
    EXPECT_EQ(mode, BCM_COSQ_WEIGHTED_ROUND_ROBIN);
    EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>({1, 2, 4, 8}));

    // Strict priority keeps the weights.
    ASSERT_EQ(bcm_cosq_sched_set(unit, BCM_COSQ_STRICT, nullptr, 0), 0);
    EXPECT_EQ(reg("FCON_FLOWMIX") & 0x200, 0x200u);
    ASSERT_EQ(bcm_cosq_port_sched_get(unit, bcm_pbmp_t(1) << 3, &mode, got, &delay), 0);
    EXPECT_EQ(mode, BCM_COSQ_STRICT);
    EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>({1, 2, 4, 8}));

    // Refused weights change nothing.
    struct Case {
        // A weight of 0 asks for strict service of that queue, which is acceptable only from the
        // top queue downwards; the others must lie between 1 and 55.
        int w[4];
        int rv;
    } cases[] = {
        {{1, 2, 0, 8}, BCM_E_PARAM},   // only the second-highest strict
        {{0, 2, 4, 8}, BCM_E_PARAM},   // a lower queue cannot be strict
        {{1, 56, 4, 8}, BCM_E_PARAM},  // above the chip's maximum
        {{1, -1, 4, 8}, BCM_E_PARAM},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bcm_cosq_sched_set(unit, BCM_COSQ_WEIGHTED_ROUND_ROBIN, c.w, 0), c.rv);
    }
    // The mode is still strict from the earlier call, though every refused call asked for weighted
    // round robin, so neither mode nor weights were touched.
    ASSERT_EQ(bcm_cosq_sched_get(unit, &mode, got, &delay), 0);
    EXPECT_EQ(mode, BCM_COSQ_STRICT);
    EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>({1, 2, 4, 8}));

    // Strict top queues need hardware modes this chip lacks.
    const int top[4] = {3, 5, 7, 0};
    // A zero in the highest queue alone is well formed, so it gets past the parameter check and
    // fails for lack of hardware support instead.
    EXPECT_EQ(bcm_cosq_sched_set(unit, BCM_COSQ_WEIGHTED_ROUND_ROBIN, top, 0), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_cosq_sched_set(unit, 2, weights, 0), BCM_E_PARAM);
    EXPECT_EQ(bcm_cosq_port_sched_get(unit, apitest::CPU_PORT, &mode, got, &delay), BCM_E_PARAM);
}

TEST_F(CosqTest, BandwidthIsUnavailable) {
    uint32_t min = 0, max = 0, flags = 0;
    // Queue 0 is a parameter error, while 4 and 5 are recognised but unavailable.
    EXPECT_EQ(bcm_cosq_port_bandwidth_set(unit, 3, 0, 1000, 0, 0), BCM_E_PARAM);
    EXPECT_EQ(bcm_cosq_port_bandwidth_get(unit, 3, 0, &min, &max, &flags), BCM_E_PARAM);
    for (int cosq : {4, 5}) {
        EXPECT_EQ(bcm_cosq_port_bandwidth_set(unit, 3, cosq, 1000, 0, 1), BCM_E_UNAVAIL);
        EXPECT_EQ(bcm_cosq_port_bandwidth_get(unit, 3, cosq, &min, &max, &flags), BCM_E_UNAVAIL);
    }
    // Queue 4 would be unavailable on a good port, so this result shows that the port is checked
    // first.
    EXPECT_EQ(bcm_cosq_port_bandwidth_set(unit, 30, 4, 1000, 0, 0), BCM_E_PORT);
}

// ---------------------------------------------------------------- whole init

class WholeInitTest : public FamilyTest {
protected:
    void SetUp() override {
        FamilyTest::SetUp();
        // A skip or fatal failure in the base setup returns just from that function, so it has to
        // be tested here before going on with a chip that may not be ready.
        if (IsSkipped() || HasFatalFailure()) return;
        // The families keep state between tests; clearing it makes bcm_init start as on a fresh
        // unit.
        bcm_robo_trunk_reset();
        bcm_robo_rate_reset();
        bcm_robo_init_reset();
        bcm_robo_stg_reset();
        bcm_robo_vlan_reset();
        fake_missing_mac_services();
    }
    void TearDown() override {
        // Family state is dropped before the base class takes the unit down.
        bcm_robo_trunk_reset();
        bcm_robo_rate_reset();
        FamilyTest::TearDown();
    }
};

// Passes once every family of the switch API is in the tree.
TEST_F(WholeInitTest, InitRunsEveryFamily) {
    int rv = 0;
    // The initialisation runs with the test clock advancing, so that waits inside it can finish.
    // The result comes out through the captured rv.
    chiptest::with_clock_running([&] { rv = bcm_init(unit); });
    ASSERT_EQ(rv, 0);
    // The mask is compared exactly, so a family that is missing or one too many fails the test.
    EXPECT_EQ(bcm_init_check(unit), 0x2C4FF);
    bcm_trunk_chip_info_t ci{};
    ASSERT_EQ(bcm_trunk_chip_info_get(unit, &ci), 0);
    EXPECT_EQ(ci.count, 3);
    int q = 0;
    ASSERT_EQ(bcm_cosq_config_get(unit, &q), 0);
    // No queue property is set, so the default of 4 applies.
    EXPECT_EQ(q, 4);
}

}  // namespace

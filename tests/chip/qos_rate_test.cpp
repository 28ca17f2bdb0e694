// Queue, QoS and rate-limit services and the link-state override against
// the switch chip model.
#include <gtest/gtest.h>

#include "chip/drv_services.h"
#include "chip/imp_prot.h"
#include "chip/rate_codes.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

// Runs the services against the chip model on unit 0. Tests change the chip through the service
// table and then look at the model's registers directly, so a setter and a getter with the same
// mistake can't hide each other.
class QosTest : public chiptest::ModelTest {
protected:
    // The rate service remembers between calls that it has written the packet type mask. That
    // memory lives outside the model, so without the reset a test's result would depend on which
    // tests ran before it.
    void SetUp() override {
        drv_rate_state_reset();
        ModelTest::SetUp();
    }
    const drv_services_t* sv() { return DRV_SERVICES(0); }
    uint64_t reg(const char* name, unsigned inst = 0) { return chip().reg(name, inst); }
};

// Read a threshold value in pairs of bits from the low end. For three queues 0xa950 gives
// priorities 0 to 7 the queues 0, 0, 1, 1, 1, 2, 2, 2; for four queues 0xfa50 gives 0, 0, 1, 1, 2,
// 2, 3, 3.
TEST_F(QosTest, QueueCountProgramsThePriorityThresholds) {
    struct Case {
        uint8_t count;
        uint64_t tci;  // QOS_TCI_TH: 2 bits per priority, priority 0 lowest
    } cases[] = {{1, 0x0000}, {2, 0x5500}, {3, 0xa950}, {4, 0xfa50}};
    for (const auto& c : cases) {
        ASSERT_EQ(sv()->queue_count_set(0, 0, c.count), SOC_E_NONE) << int(c.count);
        EXPECT_EQ(reg("QOS_TCI_TH"), c.tci) << int(c.count);
        const uint64_t ctl = reg("QOS_CTL");
        // The field holds the count minus one, so four queues fit in two bits.
        EXPECT_EQ((ctl >> 27) & 3, c.count - 1u);
        EXPECT_EQ((ctl >> 31) & 1, 1u);
        EXPECT_EQ((reg("FCON_FLOWMIX") >> 3) & 1, 1u);  // unicast drop
        uint8_t back = 0;
        EXPECT_EQ(sv()->queue_count_get(0, 0, &back), SOC_E_NONE);
        EXPECT_EQ(back, c.count);
        for (uint8_t p = 0; p < 8; p++) {
            // A two-bit field can't produce 9, so a getter that leaves the output untouched is
            // noticed.
            uint8_t q = 9;
            EXPECT_EQ(sv()->queue_prio_get(0, p, &q), SOC_E_NONE);
            EXPECT_EQ(q, (c.tci >> (2 * p)) & 3);
        }
    }
    // The expected values are those of the last accepted row, four queues: a refused count must
    // leave both registers as they were.
    for (uint8_t bad : {0, 5}) {
        EXPECT_EQ(sv()->queue_count_set(0, 0, bad), SOC_E_PARAM);
        EXPECT_EQ(reg("QOS_TCI_TH"), 0xfa50u);
        EXPECT_EQ((reg("QOS_CTL") >> 27) & 3, 3u);
    }
}

// The weight field has six bits and could hold 63, so the limit of 55 is a rule of the service and
// not of the field width. Weight 56 would fit the register and still has to be refused.
TEST_F(QosTest, WeightsAreAcceptedFromOneTo55) {
    const char* regs[] = {"FCON_Q0_TXDSC_CTRL_3", "FCON_Q1_TXDSC_CTRL_3", "FCON_Q2_TXDSC_CTRL_3",
                          "FCON_Q3_TXDSC_CTRL_3"};
    struct Case {
        uint8_t queue;
        uint32_t weight;
        int rv;
    } cases[] = {{0, 1, 0}, {1, 30, 0}, {3, 55, 0}, {2, 56, SOC_E_PARAM}, {2, 0, SOC_E_PARAM}, {4, 10, SOC_E_PARAM}};
    for (const auto& c : cases) {
        // Queue 4 has no entry in regs, so the index is guarded here and the loop leaves that row
        // early, after checking the return code.
        const uint64_t before = c.queue < 4 ? reg(regs[c.queue]) : 0;
        EXPECT_EQ(sv()->queue_WRR_weight_set(0, 0, c.queue, c.weight), c.rv) << int(c.queue) << " " << c.weight;
        if (c.queue >= 4) continue;
        uint32_t w = 0;
        EXPECT_EQ(sv()->queue_WRR_weight_get(0, 0, c.queue, &w), SOC_E_NONE);
        if (c.rv == 0) {
            EXPECT_EQ(reg(regs[c.queue]) & 0x3f, c.weight);
            EXPECT_EQ(w, c.weight);
        } else {
            // A refused weight must not reach the register, so it is compared with the value read
            // before the call.
            EXPECT_EQ(reg(regs[c.queue]), before);
        }
    }
    uint32_t w = 0;
    EXPECT_EQ(sv()->queue_WRR_weight_get(0, 0, 4, &w), SOC_E_PARAM);
}

// The scheduling mode is chip-wide. The port bitmap doesn't limit it: mode 2 is set below with an
// empty bitmap and still takes effect, and port 26 reads it back.
TEST_F(QosTest, SchedulingModeAndHighQueuePreemption) {
    EXPECT_EQ(sv()->queue_mode_set(0, 0x7ffffff, 1), SOC_E_NONE);
    EXPECT_EQ((reg("FCON_FLOWMIX") >> 9) & 1, 1u);
    // Mode 1 also fills both preemption registers, and mode 2 clears them again, so the mode bit
    // and these registers have to change together.
    EXPECT_EQ(reg("FCON_STRICT_HIQ_PRE_CTRL0"), 0xffffu);
    EXPECT_EQ(reg("FCON_STRICT_HIQ_PRE_CTRL1"), 0xffffu);
    uint32_t mode = 0;
    EXPECT_EQ(sv()->queue_mode_get(0, 3, &mode), SOC_E_NONE);
    EXPECT_EQ(mode, 1u);
    // Unsupported modes answer SOC_E_UNAVAIL, not SOC_E_PARAM, and leave the mode bit of the
    // earlier call set.
    for (uint32_t bad : {0u, 3u}) EXPECT_EQ(sv()->queue_mode_set(0, 0, bad), SOC_E_UNAVAIL);
    EXPECT_EQ((reg("FCON_FLOWMIX") >> 9) & 1, 1u);
    EXPECT_EQ(sv()->queue_mode_set(0, 0, 2), SOC_E_NONE);
    EXPECT_EQ(reg("FCON_STRICT_HIQ_PRE_CTRL0"), 0u);
    EXPECT_EQ(reg("FCON_STRICT_HIQ_PRE_CTRL1"), 0u);
    EXPECT_EQ(sv()->queue_mode_get(0, 26, &mode), SOC_E_NONE);
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(sv()->queue_mode_get(0, 27, &mode), SOC_E_PARAM);
}

TEST_F(QosTest, PrecedenceMapIsCopiedToAllFourTables) {
    const uint64_t before = reg("QOS_D_TOS_TH");
    // Picks a queue that differs from the one already stored, since writing the same value would
    // prove nothing. Precedence 5 uses bits 11 and 10, two bits per precedence, which is the 0xc00
    // mask below.
    const uint32_t q5 = ((before >> 10) & 3) == 2 ? 1 : 2;
    EXPECT_EQ(sv()->queue_tos_set(0, 5, uint8_t(q5)), SOC_E_NONE);
    const uint64_t d = reg("QOS_D_TOS_TH");
    EXPECT_EQ(d, (before & ~uint64_t(0xc00)) | (uint64_t(q5) << 10));
    // The service keeps four registers in step; a change that updates just one of them breaks this
    // check.
    for (const char* r : {"QOS_T_TOS_TH", "QOS_R_TOS_TH", "QOS_M_TOS_TH"}) EXPECT_EQ(reg(r), d) << r;
    uint8_t q = 0;
    EXPECT_EQ(sv()->queue_tos_get(0, 5, &q), SOC_E_NONE);
    EXPECT_EQ(q, q5);
    EXPECT_EQ(sv()->queue_tos_set(0, 8, 1), SOC_E_PARAM);
    EXPECT_EQ(sv()->queue_tos_get(0, 8, &q), SOC_E_PARAM);
}

// Sixty-four DSCP values at two bits each fill two 64-bit registers, split at 32. The shift is
// twice the DSCP modulo 32: DSCP 40 lands in QOS_DIFF_DSCP2 at 2 * 8 = bit 16.
TEST_F(QosTest, DscpMapLandsInBothRegisters) {
    struct Case {
        uint8_t dscp, queue;
        const char* reg;
        unsigned bit;
    } cases[] = {{0, 1, "QOS_DIFF_DSCP1", 0}, {5, 2, "QOS_DIFF_DSCP1", 10}, {31, 3, "QOS_DIFF_DSCP1", 62},
                 {32, 1, "QOS_DIFF_DSCP2", 0}, {40, 3, "QOS_DIFF_DSCP2", 16}, {63, 2, "QOS_DIFF_DSCP2", 62}};
    for (const auto& c : cases) {
        EXPECT_EQ(sv()->queue_dfsv_set(0, c.dscp, c.queue), SOC_E_NONE) << int(c.dscp);
        EXPECT_EQ((reg(c.reg) >> c.bit) & 3, c.queue) << int(c.dscp);
        uint8_t q = 0;
        EXPECT_EQ(sv()->queue_dfsv_get(0, c.dscp, &q), SOC_E_NONE);
        EXPECT_EQ(q, c.queue);
    }
    // The three writes to the second register are all still there, so a write merges its own two
    // bits and keeps its neighbours.
    EXPECT_EQ(reg("QOS_DIFF_DSCP2"), (uint64_t(2) << 62) | (uint64_t(3) << 16) | 1u);
    EXPECT_EQ(sv()->queue_dfsv_set(0, 64, 1), SOC_E_PARAM);
    uint8_t q = 0;
    EXPECT_EQ(sv()->queue_dfsv_get(0, 64, &q), SOC_E_PARAM);
}

// Queue 4 needs three bits. Shifted into the field of priority 2, at bits 5 and 4, it would set
// bit 6, which belongs to priority 3. The range check therefore has to come before the register is
// touched.
TEST_F(QosTest, QueueTooWideForItsFieldIsRefusedWithoutAWrite) {
    const uint64_t tci = reg("QOS_TCI_TH"), tos = reg("QOS_D_TOS_TH"), dscp = reg("QOS_DIFF_DSCP1");
    EXPECT_EQ(sv()->queue_prio_set(0, 2, 4), SOC_E_PARAM);
    EXPECT_EQ(sv()->queue_prio_set(0, 8, 1), SOC_E_PARAM);
    EXPECT_EQ(sv()->queue_tos_set(0, 2, 4), SOC_E_PARAM);
    EXPECT_EQ(sv()->queue_dfsv_set(0, 2, 4), SOC_E_PARAM);
    EXPECT_EQ(reg("QOS_TCI_TH"), tci);
    EXPECT_EQ(reg("QOS_D_TOS_TH"), tos);
    EXPECT_EQ(reg("QOS_DIFF_DSCP1"), dscp);
}

TEST_F(QosTest, MappingTypesChooseTheMapOfAPort) {
    const soc_pbmp_t p3 = SOC_PBMP_PORT(3);
    uint8_t en = 9;
    // 802.1p exclusive takes the port out of the IP-header map.
    chip().set_reg("QOS_TOS_DIF_EN", 0, 0x18);
    EXPECT_EQ(sv()->queue_mapping_type_set(0, p3, 1, 1), SOC_E_NONE);
    // The preset 0x18 covers ports 3 and 4. Port 4 keeps its bit, which shows that the change is
    // limited to the bitmap passed in.
    EXPECT_EQ(reg("QOS_TOS_DIF_EN"), 0x10u);
    EXPECT_EQ(reg("QOS_1P_EN") & 0x8, 0x8u);
    EXPECT_EQ(sv()->queue_mapping_type_get(0, 3, 1, &en), SOC_E_NONE);
    EXPECT_EQ(en, 1);
    // DSCP map: the 802.1p enable stays.
    EXPECT_EQ(sv()->queue_mapping_type_set(0, p3, 3, 1), SOC_E_NONE);
    EXPECT_EQ(reg("QOS_TOS_DIF_EN"), 0x18u);
    EXPECT_EQ(reg("QOS_1P_EN") & 0x8, 0x8u);
    // This bit chooses how the IP header is read: 0 for the DSCP map, 1 for the TOS map. The
    // enable register is shared by both, so the getter has to combine the two registers. That is
    // why type 2 reads as 0 below while port 3 is enabled.
    EXPECT_EQ(reg("QOS_TOS_DIF_CTL") & 1, 0u);
    EXPECT_EQ(sv()->queue_mapping_type_get(0, 3, 3, &en), SOC_E_NONE);
    EXPECT_EQ(en, 1);
    EXPECT_EQ(sv()->queue_mapping_type_get(0, 3, 2, &en), SOC_E_NONE);
    EXPECT_EQ(en, 0);
    // Disabling type 2 removes only that port and still selects the TOS map.
    EXPECT_EQ(sv()->queue_mapping_type_set(0, p3, 2, 0), SOC_E_NONE);
    EXPECT_EQ(reg("QOS_TOS_DIF_EN"), 0x10u);
    // The select bit isn't per port, so this call changes the map for port 4 too, although only
    // port 3 was named.
    EXPECT_EQ(reg("QOS_TOS_DIF_CTL") & 1, 1u);
    EXPECT_EQ(reg("QOS_1P_EN") & 0x8, 0x8u);
    // Type 0 clears both.
    EXPECT_EQ(sv()->queue_mapping_type_set(0, p3 | SOC_PBMP_PORT(4), 0, 1), SOC_E_NONE);
    // Type 0 clears the enables even though the enable argument is 1.
    EXPECT_EQ(reg("QOS_TOS_DIF_EN"), 0u);
    EXPECT_EQ(reg("QOS_1P_EN") & 0x18, 0u);
    // Type 4 sets but cannot be read back; 5 is not on this chip.
    EXPECT_EQ(sv()->queue_mapping_type_set(0, p3, 4, 1), SOC_E_NONE);
    EXPECT_EQ(reg("QOS_1P_EN") & 0x8, 0x8u);
    EXPECT_EQ(sv()->queue_mapping_type_get(0, 3, 4, &en), SOC_E_UNAVAIL);
    // The error codes differ on purpose: a known type that can't be served gives SOC_E_UNAVAIL,
    // while a number outside the list, or type 0 on a read, gives SOC_E_PARAM.
    EXPECT_EQ(sv()->queue_mapping_type_set(0, p3, 5, 1), SOC_E_UNAVAIL);
    EXPECT_EQ(sv()->queue_mapping_type_get(0, 3, 0, &en), SOC_E_PARAM);
    EXPECT_EQ(sv()->queue_mapping_type_set(0, p3, 6, 1), SOC_E_PARAM);
    // Ports beyond the enable fields.
    EXPECT_EQ(sv()->queue_mapping_type_set(0, SOC_PBMP_PORT(27), 1, 1), SOC_E_PARAM);
}

// Reuses the QosTest fixture, including its reset of the remembered rate state, under a suite name
// of its own.
class RateTest : public QosTest {};

// Limit and burst are stored as codes, so reading back gives the coded value and not the request.
// Limit 1793 with burst 2000 becomes code 28 and bucket 5, which read as 1792 and 1040. Limit 100
// is rounded up instead, to code 2 and 128. A limit of 2000000 is above the top rate: it stores
// the no-limit code 254, and both values read as 0.
TEST_F(RateTest, IngressLimitsWriteCodeBucketAndEnable) {
    struct Case {
        uint32_t limit, burst, code, bucket, back_limit, back_burst;
    } cases[] = {
        {100, 55, 2, 0, 128, 48},          {1792, 56, 28, 1, 1792, 80},       {1793, 2000, 28, 5, 1792, 1040},
        {2048, 100, 29, 2, 2048, 144},     {102400, 200, 127, 3, 102400, 272}, {1000000, 300, 237, 4, 999424, 528},
        {2000000, 48, 254, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(5), DRV_RATE_CONTROL_DIRECTION_INGRESS, c.limit, c.burst), 0);
        const uint64_t irc = reg("PORT_IRC_CON", 5);
        EXPECT_EQ(irc & 0xff, c.code) << c.limit;
        EXPECT_EQ((irc >> 8) & 7, c.bucket) << c.limit;
        EXPECT_EQ((irc >> 22) & 1, 1u) << c.limit;
        // Starting at 1 proves that the zeros expected in the last row were really written by the
        // getter.
        uint32_t limit = 1, burst = 1;
        EXPECT_EQ(sv()->rate_get(0, 5, DRV_RATE_CONTROL_DIRECTION_INGRESS, &limit, &burst), 0);
        EXPECT_EQ(limit, c.back_limit) << c.limit;
        EXPECT_EQ(burst, c.back_burst) << c.limit;
    }
}

TEST_F(RateTest, ZeroIngressLimitMeansNoLimitAndKeepsTheEnable) {
    ASSERT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(2), 1, 640, 100), 0);
    ASSERT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(2), 1, 0, 0), 0);
    const uint64_t irc = reg("PORT_IRC_CON", 2);
    EXPECT_EQ(irc & 0xff, 254u);
    EXPECT_EQ((irc >> 22) & 1, 1u);
    // Burst 0 would encode as bucket 0. The 2 is left from the earlier burst of 100, so a zero
    // limit replaces the rate code alone.
    EXPECT_EQ((irc >> 8) & 7, 2u);
    uint32_t limit = 1, burst = 1;
    EXPECT_EQ(sv()->rate_get(0, 2, 1, &limit, &burst), 0);
    EXPECT_EQ(limit, 0u);
    EXPECT_EQ(burst, 0u);
}

TEST_F(RateTest, FirstIngressLimitSetsThePacketTypeMaskOnce) {
    EXPECT_EQ(reg("COMM_IRC_CON") & 0x3f, 0u);
    ASSERT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(1), 1, 1000, 48), 0);
    EXPECT_EQ(reg("COMM_IRC_CON") & 0x3f, 0x3fu);
    // Clears the mask behind the driver's back. The next limit doesn't restore it, because the
    // driver goes by its memory of the first write and not by the register.
    chip().set_reg("COMM_IRC_CON", 0, 0);
    ASSERT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(2), 1, 1000, 48), 0);
    EXPECT_EQ(reg("COMM_IRC_CON") & 0x3f, 0u);
    // Reading finds the mask cleared: the next limit writes it again.
    uint32_t limit = 0, burst = 0;
    ASSERT_EQ(sv()->rate_get(0, 2, 1, &limit, &burst), 0);
    ASSERT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(3), 1, 1000, 48), 0);
    EXPECT_EQ(reg("COMM_IRC_CON") & 0x3f, 0x3fu);
}

TEST_F(RateTest, EgressLimits) {
    ASSERT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(7), 2, 512, 100), 0);
    // Bit 11 is the enable, bucket code 2 stands for burst 100, and rate code 8 is 512 / 64.
    EXPECT_EQ(reg("PORT_ERC_CON", 7), 0x800u | (2u << 8) | 8u);
    uint32_t limit = 0, burst = 0;
    EXPECT_EQ(sv()->rate_get(0, 7, 2, &limit, &burst), 0);
    EXPECT_EQ(limit, 512u);
    EXPECT_EQ(burst, 144u);
    // Zero clears only the enable.
    ASSERT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(7), 2, 0, 0), 0);
    // Rate and bucket codes survive, yet the getter reports 0 for both values once the enable is
    // off.
    EXPECT_EQ(reg("PORT_ERC_CON", 7), (2u << 8) | 8u);
    EXPECT_EQ(sv()->rate_get(0, 7, 2, &limit, &burst), 0);
    EXPECT_EQ(limit, 0u);
    EXPECT_EQ(burst, 0u);
    // Code 241 is stored but reads back as an internal error.
    ASSERT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(7), 2, 1040000, 48), 0);
    // Egress has no cap like the ingress one: 1040000 / 8192 is 126, plus 115 gives 241, where
    // ingress would store 254.
    EXPECT_EQ(reg("PORT_ERC_CON", 7) & 0xff, 241u);
    EXPECT_EQ(sv()->rate_get(0, 7, 2, &limit, &burst), SOC_E_INTERNAL);
    // A code above 255 does not fit: refused, nothing written.
    const uint64_t before = reg("PORT_ERC_CON", 8);
    // 1155072 is exactly 141 * 8192, the first limit whose code reaches 256. Written unchecked, it
    // would spill into the bucket field at bit 8.
    EXPECT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(8), 2, 1155072, 48), SOC_E_PARAM);
    EXPECT_EQ(reg("PORT_ERC_CON", 8), before);
}

TEST_F(RateTest, BadArgumentsAreRefused) {
    uint32_t limit = 0, burst = 0, value = 0;
    // Direction 1 is ingress and 2 is egress; 0 and 3 are refused.
    EXPECT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(1), 3, 100, 48), SOC_E_PARAM);
    EXPECT_EQ(sv()->rate_get(0, 1, 0, &limit, &burst), SOC_E_PARAM);
    EXPECT_EQ(sv()->rate_set(0, SOC_PBMP_PORT(30), 1, 100, 48), SOC_E_PARAM);
    EXPECT_EQ(sv()->rate_get(0, 27, 1, &limit, &burst), SOC_E_PARAM);
    EXPECT_EQ(sv()->rate_config_set(0, 0x7ffffff, 3, 1), SOC_E_PARAM);
    // Type 0 is a switch that accepts 0 or 1, unlike type 2, which takes a mask.
    EXPECT_EQ(sv()->rate_config_set(0, 0x7ffffff, 0, 2), SOC_E_PARAM);
    EXPECT_EQ(sv()->rate_config_get(0, 0, 3, &value), SOC_E_PARAM);
}

TEST_F(RateTest, RateConfigurationIsChipWide) {
    // With a bitmap that names one port the call succeeds but writes nothing. The setting takes
    // effect with 0x7ffffff, the bitmap of ports 0 to 26.
    EXPECT_EQ(sv()->rate_config_set(0, SOC_PBMP_PORT(3), 2, 0x15), SOC_E_NONE);
    EXPECT_EQ(reg("COMM_IRC_CON"), 0u);
    // Type 2 owns the low six bits, so 0xd5 counts as 0x15; bits 6 and 7 of the register belong to
    // types 0 and 1.
    EXPECT_EQ(sv()->rate_config_set(0, 0x7ffffff, 2, 0xd5), SOC_E_NONE);
    EXPECT_EQ(sv()->rate_config_set(0, 0x7ffffff, 0, 1), SOC_E_NONE);
    EXPECT_EQ(sv()->rate_config_set(0, 0x7ffffff, 1, 1), SOC_E_NONE);
    EXPECT_EQ(reg("COMM_IRC_CON"), 0x80u | 0x40u | 0x15u);
    uint32_t v = 0;
    EXPECT_EQ(sv()->rate_config_get(0, 9, 2, &v), SOC_E_NONE);
    EXPECT_EQ(v, 0x15u);
}

TEST_F(QosTest, LinkOverrideWritesTheStatusOverride) {
    EXPECT_EQ(soc_port_link_override_set(0, 1, 3), SOC_E_NONE);
    EXPECT_EQ(reg("STS_OVERRIDE_P", 3), 0x40u);  // the FE override holds the link inverted
    EXPECT_EQ(soc_port_link_override_set(0, 0, 3), SOC_E_NONE);
    EXPECT_EQ(reg("STS_OVERRIDE_P", 3), 0x41u);
    // The preset 0x80 must be gone after the call, so old bits are not carried over. On this
    // gigabit port bit 0 follows the link argument directly, opposite to port 3 above.
    chip().set_reg("STS_OVERRIDE_GP", 25, 0x80);
    EXPECT_EQ(soc_port_link_override_set(0, 1, 25), SOC_E_NONE);
    EXPECT_EQ(reg("STS_OVERRIDE_GP", 25), 0x41u);
    // Port 24, the CPU port, has no link override here, and 27 is past the last port.
    EXPECT_EQ(soc_port_link_override_set(0, 1, 24), SOC_E_PARAM);
    EXPECT_EQ(soc_port_link_override_set(0, 1, 27), SOC_E_PARAM);
}

}  // namespace

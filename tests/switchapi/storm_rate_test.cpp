// Storm-control services, storm control and port rate limits against the
// chip model.
#include <gtest/gtest.h>

#include "chip/drv_services.h"
#include "chip/phy/phy_drivers.h"
#include "chip/port.h"
#include "chip/rate_codes.h"
#include "switchapi/rate.h"
#include "tests/switchapi/family_fixture.h"

namespace {

using apitest::FamilyTest;

// Runs the rate calls on the chip model and decodes the registers they leave behind. The rate code
// keeps state between calls, such as whether storm control was already switched on, so it is reset
// both before and after each test; otherwise one test's first setter would not count as the first.
class StormTest : public FamilyTest {
protected:
    void SetUp() override {
        FamilyTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so this one
        // has to stop by itself.
        if (IsSkipped() || HasFatalFailure()) return;
        bcm_robo_rate_reset();
        drv_rate_state_reset();
    }
    void TearDown() override {
        // Drops the PHY state that a test may have built up through port_init(). The base is torn
        // down last, after everything that was set up on top of it.
        phy_serdes_state_reset();
        bcm_robo_rate_reset();
        drv_rate_state_reset();
        FamilyTest::TearDown();
    }
    // The port's SUP, BCAST, MCAST and DLF bits as 0x8, 0x4, 0x2, 0x1.
    unsigned sup(int port) {
        // Each port takes four bits, with ports 0 to 15 in the first register and the rest in the
        // second. Port 20, for example, sits at shift 4 * (20 - 16) = 16 of MCAST_SUP1.
        const uint64_t v = port < 16 ? reg("MCAST_SUP0") : reg("MCAST_SUP1");
        return unsigned(v >> (4 * (port < 16 ? port : port - 16))) & 0xF;
    }
    uint64_t irc(int port) { return reg("PORT_IRC_CON", unsigned(port)); }
    // The rate code fills bits 11 to 18 and the bucket code bits 19 to 21, just below the ingress
    // enable at bit 22.
    unsigned ref_cnt1(int port) { return unsigned(irc(port) >> 11) & 0xFF; }
    unsigned bucket1(int port) { return unsigned(irc(port) >> 19) & 0x7; }
    void irc_set(int port, uint64_t v) { chip().set_reg("PORT_IRC_CON", unsigned(port), v); }
    // The port operations need the port's drivers, which the port family's
    // init probes.
    void port_init() { ASSERT_EQ(bcm_port_init(unit), 0); }
};

// ---------------------------------------------------------------- services

TEST_F(StormTest, ServiceSetSuppressesExactlyTheGivenKinds) {
    ASSERT_EQ(drv_storm_type_set(unit, 3, 0x07, 1), 0);
    ASSERT_EQ(drv_storm_control_set(unit, bcm_pbmp_t(1) << 3, 0x01, 640, 0), 0);
    // The service and the register number the kinds in opposite order: service 0x01, 0x02 and 0x04
    // are broadcast, multicast and DLF, which the register holds as 0x4, 0x2 and 0x1.
    EXPECT_EQ(sup(3), 0x4u);  // broadcast only; SUP untouched
    // 640 kbit/s is 10 steps of 64.
    EXPECT_EQ(ref_cnt1(3), 10u);
    uint32_t types = 0, limit = 0, burst = 0;
    ASSERT_EQ(drv_storm_control_get(unit, 3, &types, &limit, &burst), 0);
    EXPECT_EQ(types, 0x01u);
    EXPECT_EQ(limit, 640u);

    // Limit 0 switches the given kinds off and leaves the rate alone.
    ASSERT_EQ(drv_storm_control_set(unit, bcm_pbmp_t(1) << 3, 0x06, 2000, 0), 0);
    const unsigned code = ref_cnt1(3);
    ASSERT_EQ(drv_storm_control_set(unit, bcm_pbmp_t(1) << 3, 0x02, 0, 0), 0);
    EXPECT_EQ(sup(3), 0x1u);
    EXPECT_EQ(ref_cnt1(3), code);

    // A port with no kind on reads limit 0.
    ASSERT_EQ(drv_storm_control_set(unit, bcm_pbmp_t(1) << 3, 0x07, 0, 0), 0);
    types = 0;
    limit = 7;
    ASSERT_EQ(drv_storm_control_get(unit, 3, &types, &limit, &burst), 0);
    EXPECT_EQ(types, 0u);
    EXPECT_EQ(limit, 0u);
}

TEST_F(StormTest, ServiceRateAndBucketCodes) {
    // Holds the requested limit, the code stored and the limit read back. Up to 1792 a limit
    // rounds up to the next 64, so 65 becomes 2 steps and reads 128. The cases just past a range
    // boundary round down instead: 1793 reads 1792 and 102401 reads 102400.
    struct Case {
        uint32_t limit, code, back;
    } cases[] = {
        {1, 1, 64},          {64, 1, 64},         {65, 2, 128},       {1792, 28, 1792},
        {1793, 28, 1792},    {102400, 127, 102400}, {102401, 127, 102400}, {1048576, 243, 1048576},
    };
    const bcm_pbmp_t p20 = bcm_pbmp_t(1) << 20;  // a port of the second suppression register
    for (const Case& c : cases) {
        ASSERT_EQ(drv_storm_control_set(unit, p20, 0x04, c.limit, 0), 0) << c.limit;
        EXPECT_EQ(ref_cnt1(20), c.code) << c.limit;
        uint32_t types = 0, limit = 0, burst = 0;
        ASSERT_EQ(drv_storm_control_get(unit, 20, &types, &limit, &burst), 0);
        EXPECT_EQ(limit, c.back) << c.limit;
        EXPECT_EQ(types, 0x04u);
    }
    EXPECT_EQ(sup(20), 0x1u);

    // A burst can read back lower or higher than requested: 55 still falls to 48, 56 already moves
    // up to 80, and 100 becomes 144.
    struct Burst {
        uint32_t burst, code, back;
    } bursts[] = {{48, 0, 48}, {55, 0, 48}, {56, 1, 80}, {100, 2, 144}, {272, 3, 272}, {528, 4, 528}, {1040, 5, 1040}};
    // The list must end with 1040, since the check after the loop expects its bucket code, 5, to
    // be still in place.
    for (const Burst& b : bursts) {
        ASSERT_EQ(drv_storm_control_set(unit, p20, 0x04, 500, b.burst), 0);
        EXPECT_EQ(bucket1(20), b.code) << b.burst;
        uint32_t types = 0, limit = 0, burst = 0;
        ASSERT_EQ(drv_storm_control_get(unit, 20, &types, &limit, &burst), 0);
        EXPECT_EQ(burst, b.back);
    }
    // Burst 0 keeps the bucket.
    ASSERT_EQ(drv_storm_control_set(unit, p20, 0x04, 500, 0), 0);
    EXPECT_EQ(bucket1(20), 5u);

    // A register holding a code outside the tables.
    irc_set(20, uint64_t(250) << 11);
    uint32_t types = 0, limit = 0, burst = 0;
    // 250 is above 243, the code of the largest accepted limit, so there is no rate to report and
    // the read fails.
    EXPECT_EQ(drv_storm_control_get(unit, 20, &types, &limit, &burst), SOC_E_INTERNAL);
}

TEST_F(StormTest, ServiceRefusesBeforeAnyPortChanges) {
    const bcm_pbmp_t two = (bcm_pbmp_t(1) << 2) | (bcm_pbmp_t(1) << 3);
    ASSERT_EQ(drv_storm_control_set(unit, two, 0x01, 640, 0), 0);
    // Taken after a valid set, so that the registers hold known non-zero settings which a partly
    // applied request would disturb.
    const uint64_t sup0 = reg("MCAST_SUP0"), irc2 = irc(2), irc3 = irc(3);
    // One above the largest limit, 1048576; the next call goes one above the largest burst, 1040.
    EXPECT_EQ(drv_storm_control_set(unit, two, 0x07, 1048577, 0), SOC_E_PARAM);
    EXPECT_EQ(drv_storm_control_set(unit, two, 0x07, 1000, 1041), SOC_E_PARAM);
    // Ports 2 and 3 are valid and come before 27 in the mask. They must stay unchanged too, so the
    // whole mask has to be checked before the first write.
    EXPECT_EQ(drv_storm_control_set(unit, two | (bcm_pbmp_t(1) << 27), 0x07, 1000, 0), SOC_E_PARAM);
    EXPECT_EQ(reg("MCAST_SUP0"), sup0);
    EXPECT_EQ(irc(2), irc2);
    EXPECT_EQ(irc(3), irc3);

    uint8_t en = 0;
    uint32_t types = 0, limit = 0, burst = 0;
    EXPECT_EQ(drv_storm_control_enable_set(unit, 27, 1), SOC_E_PARAM);
    EXPECT_EQ(drv_storm_control_enable_get(unit, 27, &en), SOC_E_PARAM);
    EXPECT_EQ(drv_storm_control_get(unit, 27, &types, &limit, &burst), SOC_E_PARAM);
    EXPECT_EQ(drv_storm_type_set(unit, 27, 0x07, 1), SOC_E_PARAM);
}

TEST_F(StormTest, ServiceEnableTurnsOnIngressRateControl) {
    // Both registers start at zero, so the enable bits found below can only come from the enable
    // call.
    irc_set(26, 0);
    chip().set_reg("COMM_IRC_CON", 0, 0);
    ASSERT_EQ(drv_storm_control_enable_set(unit, 26, 1), 0);
    EXPECT_EQ(reg("COMM_IRC_CON") & (1u << 14), 1u << 14);  // DROP_EN1
    EXPECT_TRUE(irc(26) & (1u << 22));                       // ING_RC_EN
    // Enabling sets SUP alone and selects no kind of traffic.
    EXPECT_EQ(sup(26), 0x8u);
    uint8_t en = 0;
    ASSERT_EQ(drv_storm_control_enable_get(unit, 26, &en), 0);
    EXPECT_EQ(en, 1);
    ASSERT_EQ(drv_storm_control_enable_set(unit, 26, 0), 0);
    EXPECT_EQ(sup(26), 0u);
    ASSERT_EQ(drv_storm_control_enable_get(unit, 26, &en), 0);
    EXPECT_EQ(en, 0);
}

// ---------------------------------------------------------------- storm control

TEST_F(StormTest, RateSetCoversEveryPortAndEnablesOnce) {
    ASSERT_EQ(bcm_rate_set(unit, 1000, BCM_RATE_BCAST), 0);
    for (int port = 0; port <= 26; port++) {
        EXPECT_EQ(sup(port), 0xCu) << port;  // on, broadcast only
        EXPECT_EQ(ref_cnt1(port), 16u) << port;  // 1000 kbit/s, rounded up to 16 steps of 64
    }
    int limit = 0, flags = 0;
    ASSERT_EQ(bcm_rate_get(unit, &limit, &flags), 0);
    EXPECT_EQ(flags, BCM_RATE_BCAST);
    // The stored code is read back, 16 * 64 = 1024, and not the 1000 that was asked for.
    EXPECT_EQ(limit, 1024);

    // Storm control is switched on by the first setter only.
    chip().set_reg("MCAST_SUP0", 0, reg("MCAST_SUP0") & ~0x8ull);  // port 0's SUP
    ASSERT_EQ(bcm_rate_set(unit, 2000, BCM_RATE_MCAST | BCM_RATE_DLF), 0);
    // Multicast and DLF without SUP: the second call changed the kinds but did not set the cleared
    // bit again. Port 1 still has its SUP from the first call and reads 0xB.
    EXPECT_EQ(sup(0), 0x3u);
    EXPECT_EQ(sup(1), 0xBu);
}

TEST_F(StormTest, PerKindSetKeepsTheOtherKindsAndTheLimit) {
    ASSERT_EQ(bcm_rate_bandwidth_set(unit, 5, BCM_RATE_BCAST | BCM_RATE_MCAST, 640, 0), 0);
    // Flags without the broadcast bit switch broadcast off. The 99999 is ignored because the port
    // already has a limit, so its code stays at 640 / 64 = 10.
    ASSERT_EQ(bcm_rate_bcast_set(unit, 99999, 0, 5), 0);
    EXPECT_EQ(sup(5), 0xAu);  // multicast left on
    EXPECT_EQ(ref_cnt1(5), 10u);

    int limit = -1, flags = 0;
    ASSERT_EQ(bcm_rate_bcast_get(unit, &limit, &flags, 5), 0);
    EXPECT_EQ(flags, 0);  // broadcast off: flags left as given
    // The limit is written even though broadcast is off, unlike in bcm_rate_bandwidth_get, which
    // leaves its outputs alone in that case.
    EXPECT_EQ(limit, 640);
    flags = 0;
    ASSERT_EQ(bcm_rate_mcast_get(unit, &limit, &flags, 5), 0);
    EXPECT_EQ(flags, BCM_RATE_MCAST);

    // The limit argument of a per-kind set is used where the port has no limit.
    ASSERT_EQ(bcm_rate_dlfbc_set(unit, 2048, BCM_RATE_DLF, 6), 0);
    // The mask leaves SUP out of the comparison, so only the kinds are checked.
    EXPECT_EQ(sup(6) & 0x7, 0x1u);
    flags = 0;
    ASSERT_EQ(bcm_rate_dlfbc_get(unit, &limit, &flags, 6), 0);
    EXPECT_EQ(flags, BCM_RATE_DLF);
    EXPECT_EQ(limit, 2048);

    // The per-kind calls answer a bad port with BCM_E_PARAM, while bcm_rate_bandwidth_set answers
    // BCM_E_PORT.
    EXPECT_EQ(bcm_rate_bcast_set(unit, 100, BCM_RATE_BCAST, 27), BCM_E_PARAM);
    EXPECT_EQ(bcm_rate_mcast_get(unit, &limit, &flags, -1), BCM_E_PARAM);
}

TEST_F(StormTest, TypeSetChecksTheRecord) {
    bcm_rate_limit_t rl{};
    rl.mcast_rate = 500;
    rl.flags = BCM_RATE_BCAST;
    // The record flags broadcast but gives a rate only for multicast. Such a mismatch has to be
    // refused before any port is changed.
    EXPECT_EQ(bcm_rate_type_set(unit, &rl), BCM_E_PARAM);
    EXPECT_EQ(sup(0), 0u);  // nothing switched on

    rl = bcm_rate_limit_t{800, 300, 0, BCM_RATE_MCAST | BCM_RATE_BCAST};
    // Setting the rates by name makes them independent of the order of the rate members in the
    // struct; only the flags rely on their position above.
    rl.dlf_rate = 0;
    rl.mcast_rate = 300;
    rl.bcast_rate = 800;
    ASSERT_EQ(bcm_rate_type_set(unit, &rl), 0);
    EXPECT_EQ(sup(0), 0xEu);
    EXPECT_EQ(sup(26), 0xEu);
    bcm_rate_limit_t got{};
    got.dlf_rate = -5;
    ASSERT_EQ(bcm_rate_type_get(unit, &got), 0);
    EXPECT_EQ(got.flags, BCM_RATE_MCAST | BCM_RATE_BCAST);
    // A port has one rate code for all kinds, so 800 and 300 cannot both be kept and the two kinds
    // read the same value.
    EXPECT_EQ(got.bcast_rate, 320);  // 300 is kept as 5 steps of 64 kbit/s
    EXPECT_EQ(got.mcast_rate, 320);
    EXPECT_EQ(got.dlf_rate, -5);  // left as the caller set it
}

TEST_F(StormTest, Bandwidth) {
    ASSERT_EQ(bcm_rate_bandwidth_set(unit, 7, BCM_RATE_DLF, 4096, 100), 0);
    uint32_t kbits = 0, burst = 0;
    ASSERT_EQ(bcm_rate_bandwidth_get(unit, 7, BCM_RATE_DLF, &kbits, &burst), 0);
    EXPECT_EQ(kbits, 4096u);
    EXPECT_EQ(burst, 144u);
    // 11 is a marker: it must survive the read of a kind that is off.
    kbits = burst = 11;
    ASSERT_EQ(bcm_rate_bandwidth_get(unit, 7, BCM_RATE_BCAST, &kbits, &burst), 0);
    EXPECT_EQ(kbits, 11u);  // broadcast off: not written
    // A read takes one kind at a time, though a set accepts several.
    EXPECT_EQ(bcm_rate_bandwidth_get(unit, 7, BCM_RATE_DLF | BCM_RATE_MCAST, &kbits, &burst), BCM_E_PARAM);
    EXPECT_EQ(bcm_rate_bandwidth_set(unit, 7, BCM_RATE_DLF, 4096, 1041), BCM_E_PARAM);
    EXPECT_EQ(bcm_rate_bandwidth_set(unit, 30, BCM_RATE_DLF, 4096, 0), BCM_E_PORT);
}

// ---------------------------------------------------------------- port rates

TEST_F(StormTest, PortIngressLimit) {
    EXPECT_EQ(bcm_port_rate_ingress_set(unit, 4, 2048, 100), BCM_E_INIT);  // no port drivers yet
    port_init();
    ASSERT_EQ(bcm_port_rate_ingress_set(unit, 4, 2048, 100), 0);
    EXPECT_TRUE(irc(4) & (1u << 22));
    uint32_t kbits = 0, burst = 0;
    ASSERT_EQ(bcm_port_rate_ingress_get(unit, 4, &kbits, &burst), 0);
    EXPECT_EQ(kbits, 2048u);
    EXPECT_EQ(burst, 144u);
    // A limit of 0 removes the limit, and the read then reports 0 kbit/s.
    ASSERT_EQ(bcm_port_rate_ingress_set(unit, 4, 0, 0), 0);
    ASSERT_EQ(bcm_port_rate_ingress_get(unit, 4, &kbits, &burst), 0);
    EXPECT_EQ(kbits, 0u);
    EXPECT_EQ(bcm_port_rate_ingress_set(unit, 30, 1000, 0), BCM_E_PORT);
    EXPECT_EQ(bcm_port_rate_ingress_get(unit, 4, nullptr, &burst), BCM_E_PARAM);
}

TEST_F(StormTest, PortEgressLimitIsUnavailable) {
    port_init();
    // Kept to show that neither the refused limit nor the accepted 0 touches the egress register.
    const uint64_t before = reg("PORT_ERC_CON", 4);
    EXPECT_EQ(bcm_port_rate_egress_set(unit, 4, 1000, 100), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_port_rate_egress_set(unit, 4, 0, 0), 0);
    EXPECT_EQ(reg("PORT_ERC_CON", 4), before);
    // Starts non-zero, so the 0 expected below must have been written by the call.
    uint32_t kbits = 9, burst = 9;
    ASSERT_EQ(bcm_port_rate_egress_get(unit, 4, &kbits, &burst), 0);
    EXPECT_EQ(kbits, 0u);
}

}  // namespace

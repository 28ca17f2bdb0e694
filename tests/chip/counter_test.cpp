// Counter collection and the statistics services against the switch chip
// model's MIB counters.
#include <gtest/gtest.h>

#include <cstring>

#include "chip/counter.h"
#include "chip/drv_services.h"
#include "chip/reg.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

using chiptest::with_clock_running;

// Drives collection through the driver's service table for unit 0. A test sets registers in the
// chip model, calls sync() to have them collected, and then reads the software totals with get()
// or the statistics with stat().
class CounterTest : public chiptest::ModelTest {
protected:
    const drv_services_t* sv() { return DRV_SERVICES(0); }
    // Starts collection of every port at one-second intervals.
    void start(int interval = 1000000) {
        // The second argument selects the operation: 0 starts, 1 stops and 2 collects now. The
        // interval is in microseconds, and ports the chip lacks may be set in the mask.
        ASSERT_EQ(sv()->counter_thread_set(0, 0, 0, interval, ~soc_pbmp_t(0)), SOC_E_NONE);
    }
    // Has the thread collect once more (the clock runs while it works).
    int sync() {
        // Starts as an error, so a call that never ran cannot pass for success.
        int rv = SOC_E_INTERNAL;
        with_clock_running([&] { rv = sv()->counter_thread_set(0, 2, 0, 0, 0); });
        return rv;
    }
    uint64_t get(int port, int reg) {
        uint64_t v = 0;
        EXPECT_EQ(soc_robo_counter_get(0, port, reg, &v), SOC_E_NONE);
        return v;
    }
    uint64_t stat(int port, uint32_t id, int want_rv = SOC_E_NONE) {
        // The marker shows whether the service wrote a result: it survives when the call leaves
        // the value alone.
        uint64_t v = 0xdead;
        EXPECT_EQ(sv()->snmp_counter_get(0, uint32_t(port), id, &v), want_rv) << id;
        return v;
    }
};

TEST_F(CounterTest, ThreadAccumulatesAcrossThe32BitWrap) {
    chip().set_reg("RXUNICASTPKTS", 3, 0xfffffff0u);
    start();
    const soc_counter_state_t& c = SOC_CONTROL(0)->counter;
    ASSERT_NE(c.counter_pid.load(), SAL_THREAD_ERROR);
    char name[32] = {};
    sal_thread_name(c.counter_pid.load(), name, sizeof name);
    EXPECT_STREQ(name, "tCOUNTER.0");
    // 0x7ffffff has 27 bits set, ports 0 to 26, although the start asked for all ones.
    EXPECT_EQ(c.counter_pbmp, 0x7ffffffu);  // the port list only
    EXPECT_EQ(get(3, RXUNICASTPKTSr), 0u);  // the start's reading is the base

    chip().set_reg("RXUNICASTPKTS", 3, 0x10);
    ASSERT_EQ(sync(), SOC_E_NONE);
    // The difference is taken modulo 2^32: 0x10 - 0xfffffff0 gives 0x20.
    EXPECT_EQ(get(3, RXUNICASTPKTSr), 0x20u);
    // Adds 0xffffffe0, which brings the total to 0x100000000; the next step wraps again and adds
    // 0x20. Each change needs its own sync, since a wrap between two collections shows only as a
    // difference modulo 2^32.
    chip().set_reg("RXUNICASTPKTS", 3, 0xfffffff0u);
    ASSERT_EQ(sync(), SOC_E_NONE);
    chip().set_reg("RXUNICASTPKTS", 3, 0x10);
    ASSERT_EQ(sync(), SOC_E_NONE);
    EXPECT_EQ(get(3, RXUNICASTPKTSr), 0x100000020ull);
    uint32_t low = 0;
    EXPECT_EQ(soc_robo_counter_get32(0, 3, RXUNICASTPKTSr, &low), SOC_E_NONE);
    EXPECT_EQ(low, 0x20u);
}

TEST_F(CounterTest, OctetCountersAreReadWhole) {
    start();
    chip().set_reg("TXOCTETS", 26, 0x123456789ull);
    // The low 32 bits are zero, so reading only half of the register would give 0.
    chip().set_reg("RXGOODOCTETS", 0, 0x200000000ull);
    ASSERT_EQ(sync(), SOC_E_NONE);
    EXPECT_EQ(get(26, TXOCTETSr), 0x123456789ull);
    EXPECT_EQ(get(0, RXGOODOCTETSr), 0x200000000ull);
}

TEST_F(CounterTest, TrafficThroughTheModelIsCounted) {
    start();
    chip().set_link(1, true);
    chip().set_link(2, true);
    uint8_t frame[100] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x10, 0x18, 0x00, 0x00, 0x01, 0x08, 0x00};
    // A broadcast entering at port 1 is expected to leave at port 2, which also has link. Each
    // frame counts as 100 bytes plus a 4-byte check sequence, so three make 312 octets.
    for (int i = 0; i < 3; i++) chip().receive_frame(1, frame, sizeof frame);
    ASSERT_EQ(sync(), SOC_E_NONE);
    EXPECT_EQ(stat(1, 23), 3u);          // snmpEtherStatsBroadcastPkts
    EXPECT_EQ(stat(1, 0), 3u * 104u);    // snmpIfInOctets: frame and check sequence
    EXPECT_EQ(stat(2, 8), 3u);           // snmpIfOutNUcastPkts
    EXPECT_EQ(stat(2, 6), 3u * 104u);    // snmpIfOutOctets
}

TEST_F(CounterTest, StatisticIdsSumTheirCounters) {
    start();
    // Each counter gets its own power of two, so a sum shows exactly which counters went into it.
    // Id 37 gives 24 = 8 + 16, the alignment and FCS errors; id 35 leaves out the 64 of
    // RXEXCESSSIZEDISC.
    struct Set {
        const char* name;
        uint64_t value;
    } sets[] = {{"RXUNICASTPKTS", 1},     {"RXMULTICASTPKTS", 2}, {"RXBROADCASTPKT", 4},  {"RXALIGNMENTERRORS", 8},
                {"RXFCSERRORS", 16},      {"RXFRAGMENTS", 32},    {"RXEXCESSSIZEDISC", 64}, {"RXJABBERS", 128},
                {"RXOVERSIZEPKTS", 256},  {"TXDROPPKTS", 512},    {"RXDROPPKTS", 1024},   {"TXOCTETS", 2048},
                {"TXLATECOLLISION", 4096}, {"TXEXCESSIVECOLLISION", 8192}};
    for (const auto& s : sets) chip().set_reg(s.name, 5, s.value);
    ASSERT_EQ(sync(), SOC_E_NONE);
    struct Case {
        uint32_t id;
        uint64_t sum;
    } cases[] = {{1, 1},         {2, 6},           {4, 8 + 16 + 32 + 64 + 128}, {6, 2048},  {10, 4096 + 8192},
                 {18, 7},        {21, 512 + 1024}, {35, 7 + 8 + 16 + 32 + 256 + 128}, {37, 24}, {39, 7},
                 {50, 256 + 128}, {60, 2048}};
    for (const auto& c : cases) EXPECT_EQ(stat(5, c.id), c.sum) << c.id;
    // Ids without counters: 5 and 64-103 read 0, the others leave the result.
    EXPECT_EQ(stat(5, 5, SOC_E_UNAVAIL), 0u);
    EXPECT_EQ(stat(5, 70, SOC_E_UNAVAIL), 0u);
    EXPECT_EQ(stat(5, 11, SOC_E_UNAVAIL), 0xdeadu);
    EXPECT_EQ(stat(5, 104, SOC_E_PARAM), 0xdeadu);
}

TEST_F(CounterTest, StatisticsAreClearedOnlyToZero) {
    start();
    chip().set_reg("RXUNICASTPKTS", 4, 10);
    chip().set_reg("RXMULTICASTPKTS", 4, 20);
    ASSERT_EQ(sync(), SOC_E_NONE);
    // A value other than zero is refused and must leave the counter as it was.
    EXPECT_EQ(sv()->snmp_counter_set(0, SOC_PBMP_PORT(4), 1, 5), SOC_E_UNAVAIL);
    EXPECT_EQ(get(4, RXUNICASTPKTSr), 10u);
    // Id 1 is built from the unicast counter alone, so the multicast count has to survive.
    EXPECT_EQ(sv()->snmp_counter_set(0, SOC_PBMP_PORT(4), 1, 0), SOC_E_NONE);
    EXPECT_EQ(get(4, RXUNICASTPKTSr), 0u);
    EXPECT_EQ(get(4, RXMULTICASTPKTSr), 20u);
    EXPECT_EQ(sv()->snmp_counter_set(0, SOC_PBMP_PORT(4), 38, 0), SOC_E_UNAVAIL);
    EXPECT_EQ(sv()->snmp_counter_set(0, SOC_PBMP_PORT(4), 11, 0), SOC_E_UNAVAIL);
    EXPECT_EQ(sv()->snmp_counter_set(0, SOC_PBMP_PORT(4), 105, 0), SOC_E_PARAM);
    // Id 104 is accepted here although reading it is a parameter error; it also clears the
    // multicast counter that id 1 left at 20.
    EXPECT_EQ(sv()->snmp_counter_set(0, SOC_PBMP_PORT(4), 104, 0), SOC_E_NONE);
    EXPECT_EQ(get(4, RXMULTICASTPKTSr), 0u);
}

TEST_F(CounterTest, GetZeroAndRate) {
    start();
    chip().set_reg("TXUNICASTPKTS", 6, 1000);
    ASSERT_EQ(sync(), SOC_E_NONE);
    uint64_t v = 0;
    EXPECT_EQ(soc_robo_counter_get_zero(0, 6, TXUNICASTPKTSr, &v), SOC_E_NONE);
    EXPECT_EQ(v, 1000u);
    EXPECT_EQ(get(6, TXUNICASTPKTSr), 0u);

    // Rate: the last delta over the time between the last two collections.
    soc_counter_state_t& c = SOC_CONTROL(0)->counter;
    // Moves the previous collection to two seconds before the current one: a delta of 1000 over
    // 2000000 microseconds is 500 per second. The delta is still there although the total was just
    // zeroed.
    c.counter_coll_prev.store(c.counter_coll_cur.load() - 2000000);
    EXPECT_EQ(soc_robo_counter_get_rate(0, 6, TXUNICASTPKTSr, &v), SOC_E_NONE);
    EXPECT_EQ(v, 500u);
    // A gap of only 99 microseconds yields 0 instead of a hugely inflated rate.
    c.counter_coll_prev.store(c.counter_coll_cur.load() - 99);
    EXPECT_EQ(soc_robo_counter_get_rate(0, 6, TXUNICASTPKTSr, &v), SOC_E_NONE);
    EXPECT_EQ(v, 0u);
}

TEST_F(CounterTest, IntervalZeroReadsOnceWithoutAThread) {
    chip().set_reg("RXUNICASTPKTS", 2, 77);
    start(0);
    EXPECT_EQ(SOC_CONTROL(0)->counter.counter_pid.load(), SAL_THREAD_ERROR);
    // The single reading is kept as the base for later differences, so the total stays 0 although
    // the chip shows 77.
    EXPECT_EQ(SOC_CONTROL(0)->counter.counter_hw_val[soc_robo_counter_index(0, RXUNICASTPKTSr, 2)], 77u);
    EXPECT_EQ(get(2, RXUNICASTPKTSr), 0u);
    // Without a running thread there is nothing to carry out a collection request.
    EXPECT_EQ(sv()->counter_thread_set(0, 2, 0, 0, 0), SOC_E_DISABLED);
    EXPECT_EQ(sv()->counter_thread_set(0, 3, 0, 0, 0), SOC_E_PARAM);
}

TEST_F(CounterTest, StopEndsTheThread) {
    start();
    // As in sync(), the clock has to run while the thread is being dealt with.
    with_clock_running([&] { EXPECT_EQ(sv()->counter_thread_set(0, 1, 0, 0, 0), SOC_E_NONE); });
    EXPECT_EQ(SOC_CONTROL(0)->counter.counter_pid.load(), SAL_THREAD_ERROR);
    EXPECT_EQ(SOC_CONTROL(0)->counter.counter_interval.load(), 0);
}

TEST_F(CounterTest, ResetClearsChipAndSoftwareCounters) {
    start();
    chip().set_reg("RXUNICASTPKTS", 1, 50);
    ASSERT_EQ(sync(), SOC_E_NONE);
    EXPECT_EQ(get(1, RXUNICASTPKTSr), 50u);
    EXPECT_EQ(sv()->counter_reset(0), SOC_E_NONE);
    EXPECT_EQ(chip().reg("RXUNICASTPKTS", 1), 0u);
    // Bit 0 must be clear again once the reset is over.
    EXPECT_EQ(chip().reg("GMNGCFG") & 1, 0u);
    EXPECT_EQ(get(1, RXUNICASTPKTSr), 0u);
    chip().set_reg("RXUNICASTPKTS", 1, 5);
    ASSERT_EQ(sync(), SOC_E_NONE);
    // This shows that the base was reset too: against the old base of 50, a reading of 5 would
    // look like a wrap and add 4294967251.
    EXPECT_EQ(get(1, RXUNICASTPKTSr), 5u);
}

TEST_F(CounterTest, PauseFramesSentCountOnlyAtFullDuplex) {
    // The last argument is full duplex; apart from it and the port number the two links are the
    // same, and both get a count of 5.
    chip().set_link(9, true, 100, true);
    chip().set_link(10, true, 100, false);
    start();
    chip().set_reg("TXPAUSEPKTS", 9, 5);
    chip().set_reg("TXPAUSEPKTS", 10, 5);
    ASSERT_EQ(sync(), SOC_E_NONE);
    EXPECT_EQ(stat(9, 55), 5u);   // snmpDot3OutPauseFrames
    // The half-duplex port still answers success, with a written 0 in place of the marker.
    EXPECT_EQ(stat(10, 55), 0u);
}

TEST_F(CounterTest, RegistersThatAreNotCountersReadZero) {
    // Non-zero at first, so the 0 checked below must have been written by the call.
    uint64_t v = 9;
    testing::internal::CaptureStdout();
    EXPECT_EQ(soc_robo_counter_get(0, 0, QOS_CTLr, &v), SOC_E_NONE);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(v, 0u);
    EXPECT_NE(out.find("soc_robo_counter_get: unit 0: ctr_reg"), std::string::npos) << out;
    EXPECT_NE(out.find("(QOS_CTL) is not a counter"), std::string::npos) << out;
    // Ports 27 and -1 lie just outside the valid range of 0 to 26.
    EXPECT_EQ(soc_robo_counter_get(0, 27, RXOCTETSr, &v), SOC_E_PARAM);
    EXPECT_EQ(soc_robo_counter_set(0, -1, RXOCTETSr, 1), SOC_E_PARAM);
}

}  // namespace

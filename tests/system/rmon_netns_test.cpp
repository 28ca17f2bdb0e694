// The RMON probe on the firmware booted in this process, with hosts in
// network namespaces on the front ports: its start-up lines, and an
// etherStats row that counts what a host sends as the chip counts it.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/uport_map.h"
#include "rmon/rmon.h"
#include "rmon/rmon_probe.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"
#include "tests/system/firmware_lab.h"
#include "tests/system/log_watch.h"
#include "tests/system/netns_host.h"

namespace {

using nstest::FirmwareLab;
using testsupport::eventually;

// etherStatsPkts.port through the access interface, as the pages read it.
uint32_t ether_stats_pkts(uint32_t port) {
    const uint32_t column[] = {1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 5, 0};
    uint32_t name[RMON_OID_MAX] = {1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 5, port};
    uint16_t len = 12;
    uint32_t word = 0;
    oid_val v{RMON_ASN_COUNTER, 4, &word};
    oid_val* vp = &v;
    uint32_t exception = 0;
    int result = 0;
    rmonprobe_applop_param p{0, column, 12, name, &len, 1, &vp, &exception, &result};
    return rmonprobe_applop_get(&p) == 0 ? word : ~0u;
}

TEST_F(FirmwareLab, RmonCountsWhatAHostOnPort3SendsAsTheChipCountsIt) {
    const nstest::Host& h1 = add_host("h1", {1}, "02:00:00:00:41:0", "10.224.0.1");
    const nstest::Host& h3 = add_host("h3", {3}, "02:00:00:00:43:0", "10.224.0.3");
    (void)h1;
    ASSERT_NO_FATAL_FAILURE(boot());
    EXPECT_TRUE(log_.wait_for("26 etherStats entries created with disabled status!\n"));
    EXPECT_TRUE(log_.wait_for("52 historyControl entries created with disabled status!\n"));
    EXPECT_TRUE(log_.wait_for("RMON Probe init, done!\n"));

    ASSERT_EQ(rmon_row_status_set(1, 1, 3, 1), 0);
    EXPECT_TRUE(log_.seen("EtherStats table entry enabled, index=3\n"));
    EXPECT_EQ(ether_stats_pkts(3), 0u);
    // The first pass takes the baseline; what follows counts.
    rmon_entry* row = rmon_port_entries[2];
    ASSERT_TRUE(eventually([&] { return !(rmon_row_flags(row) & RMON_FLAG_BASELINE); }, 20000));
    EXPECT_EQ(ether_stats_pkts(3), 0u);
    ASSERT_TRUE(ping(h3, "10.224.0.1", 5));
    // Once the traffic has stopped, a pass later the row holds the chip's
    // count since the baseline.
    EXPECT_TRUE(eventually([] { return ether_stats_pkts(3) >= 5; }, 20000)) << "five echo requests at least";
    bcmx_lport_t lport;
    ASSERT_EQ(uport_to_ulpm(3, &lport), 0);
    uint64_t chip = 0;
    EXPECT_TRUE(eventually(
        [&] {
            bcmx_stat_get(lport, snmpEtherStatsPkts, &chip);
            return ether_stats_pkts(3) == uint32_t(chip - rmon_counter_base[2 * RMON_ETHER_COUNTERS + 2]);
        },
        20000));
    EXPECT_EQ(ether_stats_pkts(4), 0u);

    ASSERT_EQ(rmon_row_status_set(1, 1, 25, 1), 0);
    EXPECT_TRUE(log_.seen("EtherStats table entry enabled, index=g1\n"));
    EXPECT_EQ(settings_save_item("rmon"), 1);
}

}  // namespace

// The bridge MIBs of the switch asked through it by Debian's snmp tools: a
// manager host on port 3 and a host on port 7 whose frames the switch
// learns. What a set changes is read back from the chip through the
// switch API and from the settings log.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "lport/bcmx_auth_cosq.h"
#include "lport/bcmx_l2.h"
#include "lport/bcmx_port_prop.h"
#include "managers/fdbmgr.h"
#include "managers/mcastmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "lport/bcmx_vlan.h"
#include "protocols/stp/rstp.h"
#include "tests/system/snmp_lab.h"

namespace {

using nstest::eventually;

constexpr const char* kFdbPort = "1.3.6.1.2.1.17.4.3.1.2";
constexpr const char* kFdbStatus = "1.3.6.1.2.1.17.4.3.1.3";
constexpr const char* kStaticStatus = "1.3.6.1.2.1.17.5.1.1.4";

class BridgeLab : public nstest::SnmpLabBase {
protected:
    // Manager on port 3 (or another), a host on port 7; booted and let in.
    void start(int manager_port = 3) {
        const std::string p = std::to_string(manager_port);
        mgr_ = &add_host("mg", {manager_port}, "02:00:00:00:0" + p + ":0", "192.168.1.30");
        h7_ = &add_host("h7", {7}, "02:00:00:00:07:0", "192.168.1.70");
        ASSERT_NO_FATAL_FAILURE(boot_lab());
        ASSERT_NO_FATAL_FAILURE(configure("192.168.1.30", {}));
        ASSERT_TRUE(eventually([&] { return get("1.3.6.1.2.1.1.1.0").find("STRING") != std::string::npos; }, 30000));
    }
    std::string get(const std::string& oids) { return snmp("get", "pubtest", oids); }
    std::string set(const std::string& args) { return snmp("set", "pubtest", args); }
    std::string walk(const std::string& oid) { return snmp("walk", "pubtest", oid); }
    int saves(const std::string& item) { return log_.count("Current settings for item '" + item + "' saved"); }

    // The index part (after `column.`) of each line of a walk, in order.
    static std::vector<std::string> indexes(const std::string& walked, const std::string& column) {
        std::vector<std::string> out;
        std::istringstream in(walked);
        const std::string head = "." + column + ".";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(head, 0) == 0) out.push_back(line.substr(head.size(), line.find(' ') - head.size()));
        return out;
    }

    const nstest::Host* h7_ = nullptr;
};

TEST_F(BridgeLab, BaseAndTransparentTablesOfLearntHosts) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string base = get("1.3.6.1.2.1.17.1.2.0 1.3.6.1.2.1.17.1.3.0 1.3.6.1.2.1.17.1.4.1.2.1 "
                                 "1.3.6.1.2.1.17.1.4.1.2.26 1.3.6.1.2.1.17.1.4.1.2.27");
    EXPECT_NE(base.find(".1.3.6.1.2.1.17.1.2.0 = INTEGER: 26"), std::string::npos) << base;
    EXPECT_NE(base.find(".1.3.6.1.2.1.17.1.3.0 = INTEGER: 2"), std::string::npos) << base;
    EXPECT_NE(base.find(".1.3.6.1.2.1.17.1.4.1.2.1 = INTEGER: 1"), std::string::npos) << base;
    EXPECT_NE(base.find(".1.3.6.1.2.1.17.1.4.1.2.26 = INTEGER: 26"), std::string::npos) << base;
    EXPECT_NE(base.find("4.1.2.27 = No Such Instance"), std::string::npos) << base;

    // Both hosts send; the walk lists each address once, in ascending
    // order, with its port and status learned.
    const std::string m3 = "2.0.0.0.3.0", m7 = "2.0.0.0.7.0";
    ASSERT_TRUE(ping(*h7_, "192.168.1.30"));
    std::string ports;
    ASSERT_TRUE(eventually([&] {
        ports = walk(kFdbPort);
        return ports.find(m3 + " = INTEGER: 3") != std::string::npos &&
               ports.find(m7 + " = INTEGER: 7") != std::string::npos;
    }, 30000)) << ports;
    const std::vector<std::string> rows = indexes(ports, kFdbPort);
    int seen3 = 0, seen7 = 0;
    for (const std::string& r : rows) seen3 += r == m3, seen7 += r == m7;
    EXPECT_EQ(seen3, 1) << ports;
    EXPECT_EQ(seen7, 1) << ports;
    const std::string status = get(std::string(kFdbStatus) + "." + m3 + " " + kFdbStatus + "." + m7);
    EXPECT_NE(status.find(m3 + " = INTEGER: 3"), std::string::npos) << status;
    EXPECT_NE(status.find(m7 + " = INTEGER: 3"), std::string::npos) << status;
    // Ascending: every row's OID after the one before (as the tools print
    // them, a numeric comparison sub-identifier by sub-identifier).
    auto subids = [](const std::string& s) {
        std::vector<long> v;
        std::istringstream in(s);
        for (std::string part; std::getline(in, part, '.');) v.push_back(std::stol(part));
        return v;
    };
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(subids(rows[i - 1]), subids(rows[i])) << ports;

    // The aging time: below 10 refused, 300 set on the chip and saved.
    const int before = saves("aging");
    EXPECT_NE(set("1.3.6.1.2.1.17.4.2.0 i 9").find("wrongValue"), std::string::npos);
    EXPECT_NE(set("1.3.6.1.2.1.17.4.2.0 u 300").find("wrongType"), std::string::npos);
    EXPECT_EQ(saves("aging"), before);
    EXPECT_NE(set("1.3.6.1.2.1.17.4.2.0 i 300").find("INTEGER: 300"), std::string::npos);
    int age = 0;
    EXPECT_EQ(bcmx_l2_age_timer_get(&age), 0);
    EXPECT_EQ(age, 300);
    EXPECT_TRUE(eventually([&] { return saves("aging") == before + 1; }));

    // A short aging time and a host that falls silent (its link stays
    // up): its address ages out of a later walk; the manager, who keeps
    // talking, stays.
    ASSERT_NE(set("1.3.6.1.2.1.17.4.2.0 i 10").find("INTEGER: 10"), std::string::npos);
    // (A walk may fall between the manager's entry ageing and its next
    // request: the walk waited for shows both.)
    EXPECT_TRUE(eventually([&] {
        ports = walk(kFdbPort);
        return ports.find(m7 + " = ") == std::string::npos && ports.find(m3 + " = INTEGER: 3") != std::string::npos;
    }, 120000)) << ports;
}

TEST_F(BridgeLab, StaticAddressesAreCreatedCheckedAndRemoved) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string st = kStaticStatus;
    auto row = [&](int last, int port) {
        return st + ".2.0.0.0.5." + std::to_string(last) + "." + std::to_string(port);
    };
    const int before = saves("l2");
    struct {
        std::string args, expect;
    } cases[] = {
        {row(1, 5) + " i 3", "INTEGER: 3"},      // a new unicast address, permanent on port 5
        {row(1, 5) + " i 6", "wrongValue"},
        {row(1, 5) + " s x", "wrongType"},
        {st + ".2.0.0.0.5.256.5 i 3", "noCreation"},  // a MAC sub-identifier above 255
        {st + ".2.0.0.0.5.1.27 i 3", "noCreation"},   // no port 27
        {st + ".2.0.0.0.5.1 i 3", "noCreation"},      // no receive port at all
        {st + ".1.0.94.0.0.1.5 i 3", "commitFailed"},  // a group address
        {"1.3.6.1.2.1.17.5.1.1.3.2.0.0.0.5.1.5 x 00", "wrongLength"},
        {"1.3.6.1.2.1.17.5.1.1.3.2.0.0.0.5.1.5 x FFFFFFC0", "Hex-STRING: FF FF FF C0"},
        {"1.3.6.1.2.1.17.5.1.1.2.2.0.0.0.5.1.5 i 27", "wrongValue"},
    };
    for (const auto& c : cases) EXPECT_NE(set(c.args).find(c.expect), std::string::npos) << c.args;

    // On the chip: static, VLAN 1, port 5; listed once, status permanent,
    // and as mgmt in the transparent table.
    const uint8_t mac[6] = {2, 0, 0, 0, 5, 1};
    bcmx_l2_addr_t chip{};
    ASSERT_EQ(bcmx_l2_addr_get(mac, 1, &chip, nullptr), 0);
    EXPECT_NE(chip.flags & BCM_L2_STATIC, 0u);
    EXPECT_EQ(chip.lport, uport_lport(5));
    EXPECT_EQ(indexes(walk(kStaticStatus), kStaticStatus), std::vector<std::string>{"2.0.0.0.5.1.5"});
    EXPECT_NE(get(std::string(kFdbStatus) + ".2.0.0.0.5.1").find("INTEGER: 5"), std::string::npos);
    EXPECT_GE(saves("l2"), before + 1);

    // Eight configured entries at most: the ninth is refused.
    for (int i = 2; i <= 8; ++i) ASSERT_NE(set(row(i, 5) + " i 3").find("INTEGER: 3"), std::string::npos) << i;
    EXPECT_NE(set(row(9, 5) + " i 3").find("commitFailed"), std::string::npos);
    const uint8_t ninth[6] = {2, 0, 0, 0, 5, 9};
    EXPECT_NE(bcmx_l2_addr_get(ninth, 1, &chip, nullptr), 0);

    // Invalid removes the entry (and makes room again).
    const int removed_before = saves("l2");
    EXPECT_NE(set(row(1, 5) + " i 2").find("INTEGER: 2"), std::string::npos);
    EXPECT_NE(bcmx_l2_addr_get(mac, 1, &chip, nullptr), 0);
    EXPECT_TRUE(eventually([&] { return saves("l2") > removed_before; }));
    // The answer, not a request lost on a loaded machine (snmpget's own
    // retries can run out there).
    EXPECT_TRUE(testsupport::within([&] { return get(row(1, 5)).find("No Such Instance") != std::string::npos; }, 30000))
        << get(row(1, 5));
    EXPECT_NE(set(row(9, 5) + " i 3").find("INTEGER: 3"), std::string::npos);
}

TEST_F(BridgeLab, PriorityQueuesAndTheFixedExtendedObjects) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string fixed = get("1.3.6.1.2.1.17.6.1.1.1.0 1.3.6.1.2.1.17.6.1.1.4.1.1.1 1.3.6.1.2.1.17.6.1.4.1.1.3.1 "
                                  "1.3.6.1.2.1.17.6.1.3.1.1.3.26 1.3.6.1.2.1.17.6.1.2.3.1.1.7.6");
    // The one octet 0x52, which the tools print as the letter.
    EXPECT_NE(fixed.find(".1.3.6.1.2.1.17.6.1.1.1.0 = STRING: \"R\"\n"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find(".1.3.6.1.2.1.17.6.1.1.4.1.1.1 = Hex-STRING: 07 \n"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find("4.1.1.3.1 = Hex-STRING: 00 00 00 00 00 00"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find("3.1.1.3.26 = INTEGER: 1000"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find("3.1.1.7.6 = INTEGER: 6"), std::string::npos) << fixed;
    const std::string next = snmp("getnext", "pubtest", "1.3.6.1.2.1.17.6.1.2.3.1.1.1.7");
    EXPECT_NE(next.find(".1.3.6.1.2.1.17.6.1.2.3.1.1.2.0 = INTEGER: 0"), std::string::npos) << next;

    // Checked writes: the GARP and GMRP ones change nothing.
    const size_t saved_before = log_.starting("Current settings for item").size();
    struct {
        std::string args, expect;
    } cases[] = {
        {"1.3.6.1.2.1.17.6.1.1.3.0 i 1", "INTEGER: 1"},
        {"1.3.6.1.2.1.17.6.1.1.3.0 i 3", "wrongValue"},
        {"1.3.6.1.2.1.17.6.1.1.2.0 s 1", "wrongType"},
        {"1.3.6.1.2.1.17.6.1.3.1.1.1.3 i 21", "wrongValue"},
        {"1.3.6.1.2.1.17.6.1.3.1.1.1.3 i 20", "INTEGER: 20"},
        {"1.3.6.1.2.1.17.6.1.4.1.1.1.2 i 1", "INTEGER: 1"},
        {"1.3.6.1.2.1.17.6.1.4.1.1.2.2 i 1", "notWritable"},
        {"1.3.6.1.2.1.17.6.1.2.1.1.1.4 i 8", "wrongValue"},
        {"1.3.6.1.2.1.17.6.1.2.1.1.1.4 i 6", "INTEGER: 6"},
        {"1.3.6.1.2.1.17.6.1.2.1.1.2.1 i 3", "wrongValue"},
        {"1.3.6.1.2.1.17.6.1.2.1.1.2.1 i 4", "INTEGER: 4"},
        {"1.3.6.1.2.1.17.6.1.2.3.1.2.1.5 i 4", "wrongValue"},
        {"1.3.6.1.2.1.17.6.1.2.3.1.2.1.5 i 3", "INTEGER: 3"},
        {"1.3.6.1.2.1.17.6.1.2.3.1.2.1.8 i 3", "noCreation"},  // no priority 8
        {"1.3.6.1.2.1.17.6.1.2.1.1.1.27 i 3", "noCreation"},  // no port 27
    };
    for (const auto& c : cases) EXPECT_NE(set(c.args).find(c.expect), std::string::npos) << c.args;
    const std::string after = get("1.3.6.1.2.1.17.6.1.1.3.0 1.3.6.1.2.1.17.6.1.2.1.1.2.2 1.3.6.1.2.1.17.6.1.4.1.1.1.2");
    EXPECT_NE(after.find("1.1.3.0 = INTEGER: 2"), std::string::npos) << after;  // GMRP stays disabled
    EXPECT_NE(after.find("1.1.2.2 = INTEGER: 4"), std::string::npos) << after;  // one count for the switch
    EXPECT_NE(after.find("4.1.1.1.2 = INTEGER: 2"), std::string::npos) << after;
    int numq = 0, q = -1, prio = -1;
    EXPECT_EQ(bcmx_cosq_config_get(&numq), 0);
    EXPECT_EQ(numq, 4);
    EXPECT_EQ(bcmx_cosq_mapping_get(5, &q), 0);
    EXPECT_EQ(q, 3);
    EXPECT_EQ(bcmx_port_untagged_priority_get(uport_lport(4), &prio), 0);
    EXPECT_EQ(prio, 6);
    // Kept in RAM only: none of these writes saved an item.
    EXPECT_EQ(log_.starting("Current settings for item").size(), saved_before);
}

TEST_F(BridgeLab, QBridgeAddressesGroupsAndForwardingSets) {
    ASSERT_NO_FATAL_FAILURE(start());
    // A static multicast group in VLAN 1 with ports 2 and 4.
    mcastmgr_addr_t grp{};
    std::snprintf(grp.name, sizeof grp.name, "g1");
    grp.vid = 1;
    const uint8_t gmac[6] = {0x01, 0x00, 0x5e, 0x01, 0x02, 0x03};
    std::memcpy(grp.mac, gmac, 6);
    ASSERT_EQ(upbmp_alloc(&grp.ports, 26), 0);
    upbmp_add(&grp.ports, 2);
    upbmp_add(&grp.ports, 4);
    ASSERT_EQ(mcastmgr_addr_add(&grp), 0);
    upbmp_free(&grp.ports);

    const std::string base = get("1.3.6.1.2.1.17.7.1.1.2.0 1.3.6.1.2.1.17.7.1.1.4.0 1.3.6.1.2.1.17.7.1.2.4.1.1.1 "
                                 "1.3.6.1.2.1.17.7.1.2.3.1.2.1.1.0.94.1.2.3");
    EXPECT_NE(base.find("1.1.2.0 = INTEGER: 4094"), std::string::npos) << base;
    EXPECT_NE(base.find("1.1.4.0 = Gauge32: 1"), std::string::npos) << base;
    EXPECT_NE(base.find("2.4.1.1.1 = Hex-STRING: FF FF FF C0"), std::string::npos) << base;  // every port of VLAN 1
    EXPECT_NE(base.find("1.0.94.1.2.3 = Hex-STRING: 50 00 00 00"), std::string::npos) << base;  // ports 2 and 4

    // Both hosts learnt under FdbId 1, status learned.
    const std::string m7 = "2.0.0.0.7.0";
    ASSERT_TRUE(ping(*h7_, "192.168.1.30"));
    const std::string tpfdb = "1.3.6.1.2.1.17.7.1.2.2.1.3";
    std::string fdb;
    ASSERT_TRUE(eventually([&] {
        fdb = walk(tpfdb);
        return fdb.find(".1." + m7 + " = INTEGER: 3") != std::string::npos &&
               fdb.find(".1.2.0.0.0.3.0 = INTEGER: 3") != std::string::npos;
    }, 30000)) << fdb;

    const std::string unicast = "1.3.6.1.2.1.17.7.1.3.1.1.4.1." + m7 + ".7";
    const std::string group = "1.3.6.1.2.1.17.7.1.3.2.1.3.1.1.0.94.1.2.3.0";
    const int l2 = saves("l2"), mcast = saves("mcast");
    struct {
        std::string args, expect;
    } cases[] = {
        {"1.3.6.1.2.1.17.7.1.1.5.0 i 3", "wrongValue"},
        {"1.3.6.1.2.1.17.7.1.1.5.0 i 1", "notWritable"},
        {"1.3.6.1.2.1.17.7.1.2.4.1.2.1 x 0000", "wrongLength"},
        {"1.3.6.1.2.1.17.7.1.2.4.1.2.1 x 00", "Hex-STRING: 00"},
        {"1.3.6.1.2.1.17.7.1.2.4.1.2.2 x 00", "noCreation"},  // no VLAN 2
        {"1.3.6.1.2.1.17.7.1.3.1.1.3.1." + m7 + ".7 x FFFFFFC0", "notWritable"},
        {unicast + " i 6", "wrongValue"},
        {unicast + " i 3", "INTEGER: 3"},  // the learnt entry becomes a configured one
        {"1.3.6.1.2.1.17.7.1.3.1.1.4.1.2.0.0.0.9.9.7 i 3", "noCreation"},
        {group + " x 000000C0", "Hex-STRING: 00 00 00 C0"},  // ports 25 and 26
        {group + " x 000000C000", "wrongLength"},
    };
    for (const auto& c : cases) EXPECT_NE(set(c.args).find(c.expect), std::string::npos) << c.args;

    const uint8_t mac7[6] = {2, 0, 0, 0, 7, 0};
    bcmx_l2_addr_t e{};
    bcmx_l2_addr_init(&e, mac7, 1);
    EXPECT_EQ(fdbmgr_static_exists(&e), 1);
    EXPECT_TRUE(eventually([&] { return saves("l2") == l2 + 1; }));
    EXPECT_NE(get(unicast).find("INTEGER: 3"), std::string::npos);
    EXPECT_NE(get(tpfdb + ".1." + m7).find("INTEGER: 5"), std::string::npos);

    mcastmgr_addr_t now{};
    ASSERT_EQ(mcastmgr_get_by_index(0, &now), 0);
    std::vector<int> members;
    for (int p = 1; p <= 26; ++p)
        if (upbmp_test(&now.ports, p)) members.push_back(p);
    upbmp_free(&now.ports);
    EXPECT_EQ(members, (std::vector<int>{25, 26}));
    EXPECT_TRUE(eventually([&] { return saves("mcast") == mcast + 1; }));

    // Invalid removes: the unicast entry from the chip, the group from the
    // manager.
    EXPECT_NE(set(unicast + " i 2").find("INTEGER: 2"), std::string::npos);
    bcmx_l2_addr_t chip{};
    EXPECT_NE(bcmx_l2_addr_get(mac7, 1, &chip, nullptr), 0);
    EXPECT_EQ(fdbmgr_static_exists(&e), 0);
    EXPECT_NE(set("1.3.6.1.2.1.17.7.1.3.2.1.5.1.1.0.94.1.2.3.0 i 2").find("INTEGER: 2"), std::string::npos);
    EXPECT_EQ(mcastmgr_count_get(), 0);
}

TEST_F(BridgeLab, VlansAndPortVlanSettingsReachTheChip) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string st = "1.3.6.1.2.1.17.7.1.4.3.1.";
    const int vlan_saves = saves("vlan");
    // One SET makes VLAN 10 with ports 1-4 tagged; 25 and 26 join later.
    ASSERT_NE(set(st + "5.10 i 4 " + st + "2.10 x F0000000").find("Hex-STRING: F0 00 00 00"), std::string::npos);
    EXPECT_TRUE(eventually([&] { return saves("vlan") > vlan_saves; }));
    auto chip_ports = [](int vid, bool untagged) {
        held_lplist m, u;
        std::vector<int> out;
        if (bcmx_vlan_port_get(bcm_vlan_t(vid), &m.l, &u.l) != 0) return out;
        held_upbmp b(26);
        lplist_to_upbmp(untagged ? &u.l : &m.l, &b.b);
        for (int p = 1; p <= 26; ++p)
            if (upbmp_test(&b.b, p)) out.push_back(p);
        return out;
    };
    EXPECT_EQ(chip_ports(10, false), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(chip_ports(10, true), std::vector<int>{});
    ASSERT_NE(set(st + "2.10 x F00000C0").find("F0 00 00 C0"), std::string::npos);
    EXPECT_EQ(chip_ports(10, false), (std::vector<int>{1, 2, 3, 4, 25, 26}));

    // PVID: an Unsigned32, and only a VLAN that holds the port (port 2:
    // no host there, the manager's port keeps VLAN 1).
    const std::string pvid = "1.3.6.1.2.1.17.7.1.4.5.1.1.";
    const int portconf = saves("portconf");
    EXPECT_NE(set(pvid + "2 i 10").find("wrongType"), std::string::npos);
    EXPECT_NE(set(pvid + "7 u 10").find("commitFailed"), std::string::npos);
    EXPECT_NE(set(pvid + "2 u 4095").find("wrongValue"), std::string::npos);
    EXPECT_NE(set(pvid + "27 u 10").find("noCreation"), std::string::npos);
    EXPECT_NE(set(pvid + "2 u 10").find("Gauge32: 10"), std::string::npos);
    bcm_vlan_t chip_pvid = 0;
    EXPECT_EQ(bcmx_port_untagged_vlan_get(uport_lport(2), &chip_pvid), 0);
    EXPECT_EQ(chip_pvid, 10);
    EXPECT_TRUE(eventually([&] { return saves("portconf") > portconf; }));
    // Acceptable frame types 2: untagged frames dropped, read back 2.
    EXPECT_NE(set("1.3.6.1.2.1.17.7.1.4.5.1.2.4 i 2").find("INTEGER: 2"), std::string::npos);
    int discard = -1;
    EXPECT_EQ(bcmx_port_discard_get(uport_lport(4), &discard), 0);
    EXPECT_EQ(discard, 2);
    const std::string ports = get("1.3.6.1.2.1.17.7.1.4.5.1.2.4 1.3.6.1.2.1.17.7.1.4.5.1.6.1");
    EXPECT_NE(ports.find("5.1.2.4 = INTEGER: 2"), std::string::npos) << ports;
    EXPECT_NE(ports.find("5.1.6.1 = Hex-STRING: 00 00 00 00 00 00"), std::string::npos) << ports;

    // Port-based mode: only the four VLAN scalars are left, and a write
    // naming an impossible row answers noCreation.
    vyx_vlanmgr_mode_set(VLANMGR_MODE_PORT, 0);
    const std::string walked = walk("1.3.6.1.2.1.17.7");
    EXPECT_EQ(walked, ".1.3.6.1.2.1.17.7.1.4.1.0 = Counter32: 0\n"
                      ".1.3.6.1.2.1.17.7.1.4.4.0 = INTEGER: 2\n"
                      ".1.3.6.1.2.1.17.7.1.4.9.0 = INTEGER: 0\n"
                      ".1.3.6.1.2.1.17.7.1.4.10.0 = INTEGER: 2\n");
    EXPECT_NE(set("1.3.6.1.2.1.17.7.1.3.1.1.4.1.2.0.0.0.5.256.5 i 3").find("noCreation"), std::string::npos);
    EXPECT_NE(set(pvid + "27 u 1").find("noCreation"), std::string::npos);
    vyx_vlanmgr_mode_set(VLANMGR_MODE_1Q, 0);
}

// Prints the first spanning-tree BPDU sent by the switch (incoming on the
// host's port) and the first one the host's bridge sends: direction, root
// identifier and root path cost.
const char* kBpduScript = R"(
import socket, sys, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(3))
s.bind(('eth0', 0))
s.settimeout(0.5)
seen = set()
end = time.time() + 20
while time.time() < end and len(seen) < 2:
    try:
        data, addr = s.recvfrom(2048)
    except socket.timeout:
        continue
    if data[0:6] != bytes.fromhex('0180c2000000') or len(data) < 35:
        continue
    kind = 'out' if addr[2] == socket.PACKET_OUTGOING else 'in'
    if kind in seen:
        continue
    seen.add(kind)
    bpdu = data[17:]
    print('%s root=%s cost=%d' % (kind, bpdu[5:13].hex(), int.from_bytes(bpdu[13:17], 'big')))
    sys.stdout.flush()
)";

TEST_F(BridgeLab, SpanningTreeObjectsAgainstTheEngineAndALinuxBridge) {
    const nstest::Host& lb = add_host("lb", {3}, "02:00:00:00:33:0", "");
    ASSERT_NO_FATAL_FAILURE(start(5));
    ASSERT_EQ(FE_Rstp_IsEnabled(), 0);
    // Not running: zero answers, and a priority cannot be set.
    const std::string off = get("1.3.6.1.2.1.17.2.4.0 1.3.6.1.2.1.17.2.5.0 1.3.6.1.2.1.17.2.1.0 1.3.6.1.2.1.17.2.10.0");
    EXPECT_NE(off.find("2.4.0 = Counter32: 0"), std::string::npos) << off;
    EXPECT_NE(off.find("2.5.0 = Hex-STRING: 00 00 00 00 00 00 00 00"), std::string::npos) << off;
    EXPECT_NE(off.find("2.1.0 = INTEGER: 3"), std::string::npos) << off;
    EXPECT_NE(off.find("2.10.0 = INTEGER: 0"), std::string::npos) << off;
    EXPECT_NE(set("1.3.6.1.2.1.17.2.2.0 i 4096").find("commitFailed"), std::string::npos);

    ASSERT_EQ(FE_Rstp_Enable(26), 0);
    const RstpBridgeParam prm{32768, 20, 2, 15, 2};
    ASSERT_EQ(FE_Rstp_SetBridgeParam(0, &prm), 0);
    // The manager's port forwards again once RSTP has passed it through
    // learning.
    ASSERT_TRUE(eventually([&] { return get("1.3.6.1.2.1.17.2.15.1.3.5").find("INTEGER: 5") != std::string::npos; },
                           90000));
    const int saved = saves("rstpconf");
    struct {
        std::string args, expect;
        int saves;  // "rstpconf" saves the case adds
    } cases[] = {
        {"1.3.6.1.2.1.17.2.2.0 i 4097", "wrongValue", 0},
        {"1.3.6.1.2.1.17.2.2.0 i 65536", "wrongValue", 0},
        {"1.3.6.1.2.1.17.2.2.0 i 36864", "INTEGER: 36864", 1},
        {"1.3.6.1.2.1.17.2.12.0 i 3000", "commitFailed", 0},  // 30 > 2 x 15 - 2
        {"1.3.6.1.2.1.17.2.12.0 i 2000", "INTEGER: 2000", 1},
        {"1.3.6.1.2.1.17.2.13.0 i 150", "wrongValue", 0},
        {"1.3.6.1.2.1.17.2.17.0 i 5", "commitFailed", 0},
        {"1.3.6.1.2.1.17.2.17.0 i 11", "wrongValue", 0},
        {"1.3.6.1.2.1.17.2.18.0 i 1", "INTEGER: 1", 1},
        {"1.3.6.1.2.1.17.2.15.1.2.5 i 40", "wrongValue", 0},
        {"1.3.6.1.2.1.17.2.15.1.2.5 i 32", "INTEGER: 32", 1},
        {"1.3.6.1.2.1.17.2.15.1.2.27 i 32", "noCreation", 0},
        {"1.3.6.1.2.1.17.2.19.1.2.3 i 1", "INTEGER: 1", 1},
        {"1.3.6.1.2.1.17.2.19.1.4.3 i 2", "INTEGER: 2", 1},
        {"1.3.6.1.2.1.17.2.19.1.3.3 i 1", "notWritable", 0},
        {"1.3.6.1.2.1.17.2.10.0 i 1", "notWritable", 0},
    };
    int want = saved;
    for (const auto& c : cases) {
        const std::string answer = set(c.args);
        EXPECT_NE(answer.find(c.expect), std::string::npos) << c.args << "\n" << answer;
        want += c.saves;
        EXPECT_TRUE(eventually([&] { return saves("rstpconf") == want; })) << c.args;
    }
    uint16_t v = 0;
    EXPECT_EQ(FE_Rstp_GetBridgeMaxAge(&v), 0);
    EXPECT_EQ(v, 20);
    int prio4 = 0, prio5 = 0, edge = 0, p2p = 0;
    FE_Rstp_GetPortParam(4, &prio4, RSTP_ITEM_PRIORITY);
    FE_Rstp_GetPortParam(5, &prio5, RSTP_ITEM_PRIORITY);
    FE_Rstp_GetPortParam(3, &edge, RSTP_ITEM_ADMIN_EDGE);
    FE_Rstp_GetPortParam(3, &p2p, RSTP_ITEM_ADMIN_P2P);
    EXPECT_EQ(prio5, 32);
    EXPECT_EQ(prio4, 128);
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(p2p, RSTP_P2P_AUTO);
    const std::string back = get("1.3.6.1.2.1.17.2.15.1.2.5 1.3.6.1.2.1.17.2.19.1.2.3 1.3.6.1.2.1.17.2.19.1.4.3 "
                                 "1.3.6.1.2.1.17.2.12.0 1.3.6.1.2.1.17.2.13.0");
    EXPECT_NE(back.find("15.1.2.5 = INTEGER: 32"), std::string::npos) << back;
    EXPECT_NE(back.find("19.1.2.3 = INTEGER: 1"), std::string::npos) << back;
    EXPECT_NE(back.find("19.1.4.3 = INTEGER: 2"), std::string::npos) << back;
    EXPECT_NE(back.find("2.12.0 = INTEGER: 2000"), std::string::npos) << back;
    EXPECT_NE(back.find("2.13.0 = INTEGER: 200"), std::string::npos) << back;

    // A Linux bridge with STP on port 3 and a better priority becomes the
    // root: what the switch answers agrees with the BPDUs on that wire.
    ASSERT_EQ(nstest::sh(in(lb, ip_ + " link add br0 type bridge stp_state 1 priority 4096")), 0);
    ASSERT_EQ(nstest::sh(in(lb, ip_ + " link set eth0 master br0")), 0);
    ASSERT_EQ(nstest::sh(in(lb, ip_ + " link set br0 up")), 0);
    const std::string script = dir_ + "/bpdu.py";
    std::ofstream(script) << kBpduScript;
    std::string root;
    ASSERT_TRUE(eventually([&] {
        root = get("1.3.6.1.2.1.17.2.5.0 1.3.6.1.2.1.17.2.6.0 1.3.6.1.2.1.17.2.7.0 1.3.6.1.2.1.17.2.15.1.6.3 "
                   "1.3.6.1.2.1.17.2.15.1.7.3");
        return root.find("2.5.0 = Hex-STRING: 10 00 02 00 00 00 33 00") != std::string::npos &&
               root.find("2.7.0 = INTEGER: 3") != std::string::npos;
    }, 60000)) << root;
    const std::string bpdus = nstest::sh_out(in(lb, "python3 " + script + " 2>&1"));
    // The bridge's BPDUs name itself as root at cost 0: the switch shows
    // them as port 3's designated root and cost, takes port 3 as its root
    // port and adds that port's path cost to reach the root.
    auto hex = [](const std::string& s) {
        std::string h;
        for (char c : s)
            if (c != ' ') h += char(std::tolower(static_cast<unsigned char>(c)));
        return h;
    };
    EXPECT_NE(bpdus.find("out root=1000020000003300 cost=0"), std::string::npos) << bpdus;
    const size_t at = root.find("2.6.0 = INTEGER: ");
    ASSERT_NE(at, std::string::npos) << root;
    const std::string cost = root.substr(at + 17, root.find('\n', at) - at - 17);
    EXPECT_NE(get("1.3.6.1.2.1.17.2.15.1.5.3").find("INTEGER: " + cost), std::string::npos) << root;
    EXPECT_NE(hex(root).find("15.1.6.3=hex-string:1000020000003300"), std::string::npos) << root;
    EXPECT_NE(root.find("15.1.7.3 = INTEGER: 0"), std::string::npos) << root;
}

}  // namespace

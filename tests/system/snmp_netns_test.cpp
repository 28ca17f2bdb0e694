// The SNMP agent in lab mode, reached through the switch from hosts on its
// front ports: a manager on port 3 asks 192.168.1.254:161, trap stations on
// ports 5 and 6 run snmptrapd. The tables are added through the settings
// manager as the "snmp" item's load adds them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "protocols/dot1x/dot1x_internal.h"
#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"
#include "tests/system/snmp_lab.h"

namespace {

using nstest::eventually;
using nstest::sh;

// Stations A ("trapc", boot and link traps, SNMPv2c) and B ("other",
// neither); the manager on port 3.
class SnmpLab : public nstest::SnmpLabBase {
protected:
    void configure() {
        SnmpLabBase::configure("192.168.1.30",
                               {station("192.168.1.50", "trapc", 3, 2), station("192.168.1.60", "other", 0, 2)});
    }
};

TEST_F(SnmpLab, ManagerThroughTheSwitchAndTrapsThroughTheFilter) {
    const nstest::Host& a = add_host("ta", {5}, "02:00:00:00:05:0", "192.168.1.50");
    const nstest::Host& b = add_host("tb", {6}, "02:00:00:00:06:0", "192.168.1.60");
    mgr_ = &add_host("mg", {3}, "02:00:00:00:03:0", "192.168.1.30");
    const nstest::Host& lk = add_host("lk", {7}, "02:00:00:00:07:0", "");
    const std::string alog = dir_ + "/a.log", blog = dir_ + "/b.log";
    ASSERT_NO_FATAL_FAILURE(start_station(a, "192.168.1.50", "trapc", alog));
    ASSERT_NO_FATAL_FAILURE(start_station(b, "192.168.1.60", "other", blog));
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_NO_FATAL_FAILURE(configure());

    // The manager on port 3 reaches the agent through the switch.
    ASSERT_TRUE(eventually([&] { return snmp("get", "pubtest", "1.3.6.1.2.1.1.1.0").find("L2 SNMP Switch") !=
                                        std::string::npos; },
                           30000));
    const std::string ifs = snmp("get", "pubtest", "1.3.6.1.2.1.2.2.1.5.3 1.3.6.1.2.1.2.2.1.5.4");
    EXPECT_NE(ifs.find(".1.3.6.1.2.1.2.2.1.5.3 = Gauge32: 100000000"), std::string::npos) << ifs;
    EXPECT_NE(ifs.find(".1.3.6.1.2.1.2.2.1.5.4 = Gauge32: 0"), std::string::npos) << ifs;

    // The boot trap after the first link-up, then port 5's linkUp: station
    // A only. B's filter lets neither through.
    EXPECT_TRUE(eventually([&] { return text(alog).find(".1.3.6.1.6.3.1.1.5.1") != std::string::npos; }, 30000))
        << text(alog);
    EXPECT_TRUE(eventually([&] { return text(alog).find(".1.3.6.1.2.1.2.2.1.1.5 = INTEGER: 5") != std::string::npos; },
                           30000))
        << text(alog);

    // A later link-down of port 7: linkDown with ifIndex.7 to A.
    ASSERT_TRUE(eventually([&] { return text(alog).find(".1.3.6.1.2.1.2.2.1.1.7 = INTEGER: 7") != std::string::npos; },
                           30000))
        << text(alog);
    ASSERT_EQ(sh(in(lk, ip_ + " link set eth0 down")), 0);
    EXPECT_TRUE(eventually([&] {
        const std::string t = text(alog);
        const size_t down = t.find(".1.3.6.1.6.3.1.1.5.3");
        return down != std::string::npos && t.find(".1.3.6.1.2.1.2.2.1.1.7 = INTEGER: 7", down) != std::string::npos;
    }, 30000)) << text(alog);

    // A wrong community: authenticationFailure to both stations.
    snmp("get", "notours", "1.3.6.1.2.1.1.1.0");
    EXPECT_TRUE(eventually([&] { return text(alog).find(".1.3.6.1.6.3.1.1.5.5") != std::string::npos; }, 20000));
    EXPECT_TRUE(eventually([&] { return text(blog).find(".1.3.6.1.6.3.1.1.5.5") != std::string::npos; }, 20000))
        << text(blog);
    EXPECT_EQ(text(blog).find(".1.3.6.1.6.3.1.1.5.1"), std::string::npos) << text(blog);
    EXPECT_EQ(text(blog).find(".1.3.6.1.6.3.1.1.5.4"), std::string::npos) << text(blog);

    // The 802.1X engine's authentication failure goes out the same way.
    const size_t before = text(blog).size();
    FL_Dot1X_SendAuthFailTrap();
    EXPECT_TRUE(eventually([&] { return text(blog).find(".1.3.6.1.6.3.1.1.5.5", before) != std::string::npos; },
                           20000));

    // A trunk of ports 9-12 as dot3adAggPortListPorts.1.
    upbmp members{};
    ASSERT_EQ(upbmp_alloc(&members, 26), 0);
    for (int p = 9; p <= 12; ++p) upbmp_add(&members, p);
    ASSERT_EQ(trunkmgr_trunk_set(0, &members), 0);
    upbmp_free(&members);
    const std::string lag = snmp("get", "pubtest", "1.2.840.10006.300.43.1.1.2.1.1.1");
    EXPECT_NE(lag.find("Hex-STRING: 00 F0 00 00"), std::string::npos) << lag;

    // ifAdminStatus.5 = 2 disables port 5: the station there is cut off.
    ASSERT_TRUE(ping(a, "192.168.1.254", 2));
    const std::string set = snmp("set", "pubtest", "1.3.6.1.2.1.2.2.1.7.5 i 2");
    EXPECT_NE(set.find("INTEGER: 2"), std::string::npos) << set;
    EXPECT_NE(snmp("get", "pubtest", "1.3.6.1.2.1.2.2.1.7.5").find("INTEGER: 2"), std::string::npos);
    EXPECT_FALSE(ping(a, "192.168.1.254", 2));
    EXPECT_TRUE(log_.seen("Current settings for item 'portconf' saved"));
}

}  // namespace

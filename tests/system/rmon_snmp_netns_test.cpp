// The RMON MIB module of the firmware booted in this process in lab mode,
// asked through the switch by Debian's snmp tools from a host on port 3:
// the fixed rows, the refusals of the write paths, and an alarm on port 1's
// etherStatsPkts that a burst of frames from a host there makes fire, with
// its log entry and its SNMPv1 traps at snmptrapd stations on ports 5 and 6.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "tests/system/snmp_lab.h"

namespace {

using nstest::eventually;
using nstest::sh;

class RmonLab : public nstest::SnmpLabBase {
protected:
    void SetUp() override {
        SnmpLabBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (sh("command -v python3") != 0) GTEST_SKIP() << "python3 is not installed";
    }
    std::string get(const std::string& oids) { return snmp("get", "pubtest", oids); }
    std::string set(const std::string& args) { return snmp("set", "pubtest", args); }
};

const std::string RMON = "1.3.6.1.2.1.16.";

TEST_F(RmonLab, TablesRefusalsAndAnAlarmThatLogsAndTraps) {
    const nstest::Host& a = add_host("ra", {5}, "02:00:00:00:05:0", "192.168.1.50");
    const nstest::Host& b = add_host("rb", {6}, "02:00:00:00:06:0", "192.168.1.60");
    const nstest::Host& h1 = add_host("r1", {1}, "02:00:00:00:01:0", "");
    mgr_ = &add_host("rm", {3}, "02:00:00:00:03:0", "192.168.1.30");
    // The host on port 1 sends nothing but the test's frames.
    sh(in(h1, "sysctl -q -w net.ipv6.conf.eth0.disable_ipv6=1"));
    const std::string alog = dir_ + "/a.log", blog = dir_ + "/b.log";
    ASSERT_NO_FATAL_FAILURE(start_station(a, "192.168.1.50", "trapc", alog));
    ASSERT_NO_FATAL_FAILURE(start_station(b, "192.168.1.60", "x", blog));
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    EXPECT_TRUE(log_.wait_for("26 etherStats entries created with disabled status!\n"));
    EXPECT_TRUE(log_.wait_for("52 historyControl entries created with disabled status!\n"));
    EXPECT_TRUE(log_.wait_for("RMON Probe init, done!\n"));
    // SNMPv1 stations A ("trapc") and B ("x"), neither asking for boot or
    // link traps.
    ASSERT_NO_FATAL_FAILURE(
        configure("192.168.1.30", {station("192.168.1.50", "trapc", 0, 1), station("192.168.1.60", "x", 0, 1)}));
    ASSERT_TRUE(eventually([&] { return get("1.3.6.1.2.1.1.1.0").find("L2 SNMP Switch") != std::string::npos; },
                           30000));

    // The fixed rows.
    const std::string fixed = get(RMON + "1.1.1.2.7 " + RMON + "1.1.1.20.7 " + RMON + "1.1.1.21.7 " + RMON +
                                  "2.1.1.5.1 " + RMON + "2.1.1.5.27 " + RMON + "2.1.1.3.1");
    EXPECT_NE(fixed.find(".1.3.6.1.2.1.16.1.1.1.2.7 = OID: .1.3.6.1.2.1.2.2.1.1.7"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find(".1.3.6.1.2.1.16.1.1.1.20.7 = STRING: \"monitor\""), std::string::npos) << fixed;
    EXPECT_NE(fixed.find(".1.3.6.1.2.1.16.1.1.1.21.7 = INTEGER: 3"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find(".1.3.6.1.2.1.16.2.1.1.5.1 = INTEGER: 1800"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find(".1.3.6.1.2.1.16.2.1.1.5.27 = INTEGER: 3600"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find(".1.3.6.1.2.1.16.2.1.1.3.1 = INTEGER: 50"), std::string::npos) << fixed;
    const std::string first = snmp("getnext", "pubtest", "1.3.6.1.2.1.16");
    EXPECT_NE(first.find(".1.3.6.1.2.1.16.1.1.1.1.1 = INTEGER: 1"), std::string::npos) << first;

    // The refusals, one SET each.
    const std::string owner128(128, 'm');
    struct {
        std::string args, expect;
    } cases[] = {
        {RMON + "1.1.1.21.30 i 2", "resourceUnavailable"},
        {RMON + "1.1.1.2.1 o 1.3.6.1.2.1.2.2.1.1.2", "noAccess"},
        {RMON + "1.1.1.20.1 s nobody", "wrongValue"},
        {RMON + "1.1.1.20.1 s monitorX", "STRING: \"monitorX\""},
        {RMON + "3.1.1.12.7 i 2", "INTEGER: 2"},
        {RMON + "3.1.1.2.7 i -1", "wrongLength"},
        {RMON + "3.1.1.11.7 s " + owner128, "wrongLength"},
        {RMON + "3.1.1.12.7 i 1", "INTEGER: 1"},
        {RMON + "3.1.1.2.7 i 5", "noCreation"},
        {RMON + "3.1.1.12.7 i 4", "genErr"},
    };
    for (const auto& c : cases) EXPECT_NE(set(c.args).find(c.expect), std::string::npos) << c.args << "\n" << set(c.args);
    const std::string alarm7 = get(RMON + "3.1.1.4.7 " + RMON + "3.1.1.6.7 " + RMON + "3.1.1.3.7 " + RMON + "3.1.1.12.7");
    EXPECT_NE(alarm7.find(".1.3.6.1.2.1.16.3.1.1.4.7 = INTEGER: 1"), std::string::npos) << alarm7;
    EXPECT_NE(alarm7.find(".1.3.6.1.2.1.16.3.1.1.6.7 = INTEGER: 1"), std::string::npos) << alarm7;
    EXPECT_NE(alarm7.find(".1.3.6.1.2.1.16.3.1.1.3.7 = OID: .1.3.6.1.2.1.16.1.1.1.8.1"), std::string::npos) << alarm7;
    EXPECT_NE(alarm7.find(".1.3.6.1.2.1.16.3.1.1.12.7 = INTEGER: 1"), std::string::npos) << alarm7;

    // Port 1 counts; event 1 logs and traps to every station, event 2
    // traps to community "x" only; alarms 3 and 4 watch etherStatsPkts.1 as
    // deltas over 20 s with a rising threshold of 100.
    EXPECT_NE(set(RMON + "1.1.1.21.1 i 1").find("INTEGER: 1"), std::string::npos);
    EXPECT_TRUE(log_.seen("EtherStats table entry enabled, index=1\n"));
    for (const std::string& args :
         {RMON + "9.1.1.7.1 i 2", RMON + "9.1.1.3.1 i 4", RMON + "9.1.1.7.1 i 1", RMON + "9.1.1.7.2 i 2",
          RMON + "9.1.1.3.2 i 3", RMON + "9.1.1.4.2 s x", RMON + "9.1.1.7.2 i 1"})
        ASSERT_EQ(set(args).find("Error"), std::string::npos) << args << set(args);
    for (const char* index : {"3", "4"}) {
        const std::string i = index;
        ASSERT_EQ(set(RMON + "3.1.1.12." + i + " i 2").find("Error"), std::string::npos);
        const std::string out = set(RMON + "3.1.1.2." + i + " i 20 " + RMON +
                                    "3.1.1.3." + i + " o 1.3.6.1.2.1.16.1.1.1.5.1 " + RMON + "3.1.1.4." + i +
                                    " i 2 " + RMON + "3.1.1.7." + i + " i 100 " + RMON + "3.1.1.9." + i + " i " +
                                    (i == "3" ? "1" : "2"));
        ASSERT_EQ(out.find("Error"), std::string::npos) << out;
    }
    // A pass of the counter thread after the enable, then both alarms and
    // the burst: 120 frames well inside the first interval.
    ASSERT_TRUE(eventually([&] { return get(RMON + "1.1.1.5.1").find("Counter32: 0") != std::string::npos; }, 10000));
    ASSERT_EQ(set(RMON + "3.1.1.12.3 i 1 " + RMON + "3.1.1.12.4 i 1").find("Error"), std::string::npos);
    ASSERT_EQ(sh(in(h1, "python3 -c \"import socket; s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW); "
                        "s.bind(('eth0', 0)); f = bytes.fromhex('ffffffffffff02000000010088b5') + bytes(50); "
                        "[s.send(f) for _ in range(120)]\"")),
              0);
    const std::string want =
        "Alarm(#id=3) rising event!  [Variable=1.3.6.1.2.1.16.1.1.1.5.1;  type=delta(2); value=120; threshold=100]";
    EXPECT_TRUE(eventually([&] { return get(RMON + "9.2.1.4.1.1").find(want) != std::string::npos; }, 60000))
        << get(RMON + "9.2.1.4.1.1") << get(RMON + "1.1.1.5.1") << get(RMON + "3.1.1.5.3");
    // SNMPv1 traps, enterprise 1.3.6.1.2.1.16, specific 1, five bindings:
    // alarm 3's at both stations, alarm 4's at "x" only.
    // Waited for by their last bindings: snmptrapd writes a trap's lines
    // one by one, so a read can see the first while the rest are coming.
    EXPECT_TRUE(eventually([&] { return text(alog).find(".1.3.6.1.2.1.16.3.1.1.7.3 = INTEGER: 100") != std::string::npos; },
                           20000))
        << text(alog);
    EXPECT_TRUE(eventually([&] { return text(blog).find(".1.3.6.1.2.1.16.3.1.1.7.4 = INTEGER: 100") != std::string::npos &&
                                        text(blog).find(".1.3.6.1.2.1.16.3.1.1.7.3 = INTEGER: 100") != std::string::npos; },
                           20000))
        << text(blog);
    const std::string at_a = text(alog), at_b = text(blog);
    for (const std::string* t : {&at_a, &at_b}) {
        EXPECT_NE(t->find("Enterprise Specific Trap (1)"), std::string::npos) << *t;
        EXPECT_NE(t->find(".1.3.6.1.2.1.16.3.1.1.3.3 = OID: .1.3.6.1.2.1.16.1.1.1.5.1"), std::string::npos) << *t;
        EXPECT_NE(t->find(".1.3.6.1.2.1.16.3.1.1.4.3 = INTEGER: 2"), std::string::npos) << *t;
        EXPECT_NE(t->find(".1.3.6.1.2.1.16.3.1.1.5.3 = INTEGER: 120"), std::string::npos) << *t;
        EXPECT_NE(t->find(".1.3.6.1.2.1.16.3.1.1.7.3 = INTEGER: 100"), std::string::npos) << *t;
    }
    EXPECT_EQ(at_a.find(".1.3.6.1.2.1.16.3.1.1.1.4 ="), std::string::npos) << at_a;
}

}  // namespace

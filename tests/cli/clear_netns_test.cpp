// The clears of what traffic builds up, on a booted switchfw with hosts on
// ports 3 and 4: "clear counters" starts the RMON statistics of a counting
// port again from zero (read with the snmp tools) and leaves a port whose
// statistics are off alone; "clear arl dynamic" empties the address table
// of what it learnt. Needs root, network namespaces and the snmp tools.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_lab.h"
#include "tests/snmp/snmp_tools.h"

namespace {

using clitest::CliLab;
using clitest::command;
using nstest::sh;
using testsupport::eventually;

constexpr const char* kGlobal = clitest::kLabGlobal;
constexpr const char* kConfig = clitest::kLabConfig;
constexpr int kWaitMs = clitest::kLabWaitMs;

// The number after "Counter32: " or "INTEGER: " in an snmpget answer, -1
// when there is none.
long long value_of(const std::string& answer) {
    for (const char* type : {"Counter32: ", "INTEGER: "}) {
        const size_t at = answer.find(type);
        if (at != std::string::npos) return std::stoll(answer.substr(at + std::string(type).size()));
    }
    return -1;
}

TEST_F(CliLab, ClearCountersRestartsOnlyTheCountingRows) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    sh(ip_ + " link set lo up");  // the agent answers on this namespace's loopback
    const std::string h3 = add_host("h3", {3}, "02:00:00:00:c3:0"), h4 = add_host("h4", {4}, "02:00:00:00:c4:0");
    ASSERT_EQ(sh(in(h3, ip_ + " addr add 10.225.0.3/24 dev eth0")), 0);
    ASSERT_EQ(sh(in(h4, ip_ + " addr add 10.225.0.4/24 dev eth0")), 0);
    ASSERT_NO_FATAL_FAILURE(boot());
    command(*board_, "configuration", kConfig);
    for (const char* line : {"snmp group add lab version 2 access ro", "snmp user add lab group lab version 2",
                             "snmp community add labread group lab mgmt-ip 127.0.0.1"})
        EXPECT_EQ(command(*board_, line, kConfig), "") << line;
    command(*board_, "interface 3", "Switch(Interface 3)# ");
    EXPECT_EQ(command(*board_, "rmon-counter enable", "Switch(Interface 3)# "), "");
    command(*board_, "exit", kConfig);
    command(*board_, "exit", kGlobal);

    const std::string agent = "udp:127.0.0.1:" + std::to_string(offset_ + 161);
    const auto read = [&](const std::string& oid) { return value_of(snmptest::v2c("get", "labread", agent, oid)); };
    const std::string pkts3 = "1.3.6.1.2.1.16.1.1.1.5.3", status3 = "1.3.6.1.2.1.16.1.1.1.21.3",
                      status4 = "1.3.6.1.2.1.16.1.1.1.21.4";
    ASSERT_TRUE(eventually([&] { return read(status3) == 1; }, kWaitMs)) << "port 3 counts";
    EXPECT_EQ(read(status4), 3) << "port 4 is off (underCreation)";
    ASSERT_EQ(sh(in(h3, "ping -c 10 -i 0.2 -W 2 10.225.0.4")), 0);
    long long counted = 0;
    ASSERT_TRUE(eventually([&] { return (counted = read(pkts3)) >= 10; }, kWaitMs)) << counted;

    EXPECT_EQ(command(*board_, "clear counters", kGlobal), "");
    long long now = 0;
    EXPECT_TRUE(eventually([&] { return (now = read(pkts3)) >= 0 && now < counted; }, kWaitMs))
        << counted << " then " << now;
    EXPECT_EQ(read(status3), 1);
    EXPECT_EQ(read(status4), 3) << "a row that was off is left off";
    // And it counts again from there.
    ASSERT_EQ(sh(in(h3, "ping -c 10 -i 0.2 -W 2 10.225.0.4")), 0);
    EXPECT_TRUE(eventually([&] { return read(pkts3) >= now + 10; }, kWaitMs));
}

// The hosts' addresses are learnt on their ports; "clear arl dynamic"
// removes them and keeps a static address.
TEST_F(CliLab, ClearArlDynamicForgetsLearntAddressesOnly) {
    const std::string h3 = add_host("h3", {3}, "02:00:00:00:c3:0"), h4 = add_host("h4", {4}, "02:00:00:00:c4:0");
    ASSERT_EQ(sh(in(h3, ip_ + " addr add 10.225.0.3/24 dev eth0")), 0);
    ASSERT_EQ(sh(in(h4, ip_ + " addr add 10.225.0.4/24 dev eth0")), 0);
    ASSERT_NO_FATAL_FAILURE(boot());
    command(*board_, "configuration", kConfig);
    EXPECT_EQ(command(*board_, "static-address add 02-00-00-00-00-07 vid 1 port 7", kConfig), "");
    command(*board_, "exit", kGlobal);
    ASSERT_EQ(sh(in(h3, "ping -c 3 -i 0.2 -W 2 10.225.0.4")), 0);
    const auto table = [&] { return clitest::paged(*board_, "show switch mac-table", kGlobal); };
    std::string shown;
    ASSERT_TRUE(eventually(
        [&] {
            shown = table();
            return shown.find("02-00-00-00-c3-00") != std::string::npos &&
                   shown.find("02-00-00-00-c4-00") != std::string::npos;
        },
        3000))  // each try lists the table
        << shown;
    EXPECT_NE(shown.find("02-00-00-00-00-07"), std::string::npos) << shown;
    EXPECT_EQ(command(*board_, "clear arl dynamic", kGlobal), "");
    shown = table();
    EXPECT_EQ(shown.find("02-00-00-00-c3-00"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("02-00-00-00-c4-00"), std::string::npos) << shown;
    EXPECT_NE(shown.find("02-00-00-00-00-07"), std::string::npos) << shown;
}

}  // namespace

// 802.1X on a booted switchfw against real peers: wpa_supplicant (wired
// driver) on a host behind port 1, freeradius on the loopback of the
// namespace the switch runs in, both set up through the command line; the
// session's user and the RADIUS server as the SNMP tools see them.
// Needs root, network namespaces, wpasupplicant and freeradius.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/cli/cli_lab.h"
#include "tests/snmp/snmp_tools.h"

namespace {

using clitest::CliLab;
using clitest::command;
using clitest::expect_golden;
using clitest::paged;
using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

constexpr const char* kGlobal = clitest::kLabGlobal;
constexpr const char* kConfig = clitest::kLabConfig;
constexpr int kWaitMs = clitest::kLabWaitMs;

class Dot1XCliLab : public CliLab {
protected:
    // freeradius on this namespace's loopback with its own copy of the
    // configuration: the stock client 127.0.0.1 ("testing123") and alice.
    void start_freeradius() {
        const std::string d = state_.path() + "/raddb";
        ASSERT_EQ(sh("cp -r /etc/freeradius/3.0 " + d), 0);
        ASSERT_EQ(sh("sed -i -E '/^\\s*(user|group) = freerad/d' " + d + "/radiusd.conf"), 0);
        ASSERT_EQ(sh("sed -i '1i alice Cleartext-Password := \"wonderland\"' " + d + "/mods-config/files/authorize"),
                  0);
        const std::string log = state_.path() + "/radius.log";
        start_group("", "freeradius -f -X -d " + d + " > " + log + " 2>&1");
        ASSERT_TRUE(eventually([&] { return sh("grep -q 'Ready to process requests' " + log) == 0; }, kWaitMs))
            << sh_out("tail -20 " + log);
    }
    // wpa_supplicant with the wired driver on the host's eth0; its log
    // tells when the exchange succeeded.
    std::string start_supplicant(const std::string& ns, const std::string& network) {
        const std::string conf = state_.path() + "/wpa.conf", log = state_.path() + "/wpa.log";
        std::ofstream(conf) << "ap_scan=0\nnetwork={\n key_mgmt=IEEE8021X\n eapol_flags=0\n" << network << "}\n";
        start_group(ns, "wpa_supplicant -D wired -i eth0 -c " + conf + " -f " + log + " > /dev/null 2>&1");
        return log;
    }
};

// The statistics form names the user that the supplicant authenticated as,
// on the supplicant's port only; the radius form shows the server set.
TEST_F(Dot1XCliLab, TheStatisticsFormNamesTheSupplicantsUser) {
    if (sh("command -v freeradius") != 0 || sh("command -v wpa_supplicant") != 0)
        GTEST_SKIP() << "freeradius and wpasupplicant are needed";
    sh(ip_ + " link set lo up");
    ASSERT_NO_FATAL_FAILURE(start_freeradius());
    const std::string hs = add_host("s", {1}, "02:00:00:00:d1:0");
    ASSERT_NO_FATAL_FAILURE(boot());
    command(*board_, "configuration", kConfig);
    EXPECT_EQ(command(*board_, "radius-server ip 127.0.0.1 key testing123 udpport 1812", kConfig), "");
    EXPECT_EQ(command(*board_, "dot1x enable", kConfig), "");
    EXPECT_EQ(command(*board_, "dot1x port-control enable port 1", kConfig), "");
    for (const char* line : {"snmp group add lab version 2 access ro", "snmp user add lab group lab version 2",
                             "snmp community add labread group lab mgmt-ip 127.0.0.1"})
        EXPECT_EQ(command(*board_, line, kConfig), "") << line;
    command(*board_, "exit", kGlobal);
    const std::string log = start_supplicant(hs, " eap=MD5\n identity=\"alice\"\n password=\"wonderland\"\n");

    EXPECT_TRUE(eventually([&] { return sh("grep -q CTRL-EVENT-EAP-SUCCESS " + log) == 0; }, kWaitMs))
        << sh_out("tail -20 " + log);
    std::string shown, first;
    size_t row = 0;
    const auto row_one = [&] {
        shown = paged(*board_, "show dot1x statistics", kGlobal);
        row = shown.find("\n 1\t");
        first = row == std::string::npos ? "" : shown.substr(row + 1, shown.find('\n', row + 1) - row - 1);
        return first.size() > 7 && first.substr(first.size() - 7) == "\t\talice";
    };
    ASSERT_TRUE(eventually(row_one, kWaitMs)) << shown;
    // Port 1's counters move with the session; every other line is fixed.
    shown.replace(row + 1, first.size(), " 1\t<session>\t\talice");
    expect_golden("show_dot1x_statistics_alice.txt", shown);
    EXPECT_EQ(command(*board_, "show dot1x radius", kGlobal),
              "\n Servers      IP :\t127.0.0.1\n UDP Port Number :\t1812\n Key      String :\t********\n");

    // The same session and server over SNMP: port 1's session names alice,
    // port 2 has none; the second RADIUS row is the unset server and the
    // accounting table has no rows.
    const std::string agent = "udp:127.0.0.1:" + std::to_string(offset_ + 161);
    const auto get = [&](const std::string& oid) { return snmptest::v2c("get", "labread", agent, oid); };
    const std::string user = "1.0.8802.1.1.1.1.2.4.1.9.";
    std::string got;
    ASSERT_TRUE(eventually([&] { return (got = get(user + "1")).find("STRING: \"alice\"") != std::string::npos; },
                           kWaitMs))
        << got;
    EXPECT_NE((got = get(user + "2")).find(".9.2 = \"\"\n"), std::string::npos) << got;  // an empty string
    const std::string radius = "1.3.6.1.2.1.67.1.2.1.1.3.1.";
    const struct {
        std::string oid, shown;
    } rows[] = {{radius + "2.1", "IpAddress: 127.0.0.1"}, {radius + "3.1", "INTEGER: 1812"},
                {radius + "2.2", "IpAddress: 0.0.0.0"}, {radius + "3.2", "INTEGER: 1812"}};
    for (const auto& r : rows) EXPECT_NE((got = get(r.oid)).find(r.shown), std::string::npos) << r.oid << ": " << got;
    got = snmptest::v2c("walk", "labread", agent, "1.3.6.1.2.1.67.2.2.1.1");
    EXPECT_EQ(got.find(".67.2.2.1.1."), std::string::npos) << got;
}

// A RADIUS server whose final answers contradict themselves
// (hostile_radius.py beside the switch), wpa_supplicant doing EAP-MD5 on
// port 1: the packet type alone decides whether port 1's host reaches port
// 2's, and the supplicant is told the same result. An Accept for another
// Identifier is no answer.
TEST_F(Dot1XCliLab, TheRadiusPacketTypeAloneDecidesThePort) {
    if (sh("command -v wpa_supplicant") != 0) GTEST_SKIP() << "wpasupplicant is needed";
    sh(ip_ + " link set lo up");
    const std::string hs = add_host("s", {1}, "02:00:00:00:d1:0"), hp = add_host("p", {2}, "02:00:00:00:d2:0");
    ASSERT_EQ(sh(in(hs, ip_ + " addr add 10.78.0.1/24 dev eth0")), 0);
    ASSERT_EQ(sh(in(hp, ip_ + " addr add 10.78.0.2/24 dev eth0")), 0);
    ASSERT_NO_FATAL_FAILURE(boot());
    command(*board_, "configuration", kConfig);
    EXPECT_EQ(command(*board_, "radius-server ip 127.0.0.1 key testing123 udpport 1812", kConfig), "");
    EXPECT_EQ(command(*board_, "dot1x enable", kConfig), "");
    command(*board_, "exit", kGlobal);
    struct Case {
        const char* what;
        std::string final;
        bool open;
    };
    const Case cases[] = {
        {"Accept with EAP-Failure", "accept:failure", true},
        {"Reject with EAP-Success", "reject:success", false},
        {"Accept for another Identifier, then Reject", "reject:failure --wrong-id-first", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(++n);
        start_group("", "/usr/bin/python3 " HOSTILE_RADIUS_PATH " --listen 127.0.0.1:1812 --secret testing123 --final " +
                            c.final + " > " + state_.path() + "/radius" + tag + ".log 2>&1");
        const std::string server = groups_.back();
        ASSERT_TRUE(testsupport::within([&] { return sh("grep -q ready " + state_.path() + "/radius" + tag + ".log") == 0; },
                               kWaitMs));
        // Port 1 under 802.1X afresh, then the supplicant.
        command(*board_, "configuration", kConfig);
        EXPECT_EQ(command(*board_, "dot1x port-control enable port 1", kConfig), "");
        command(*board_, "exit", kGlobal);
        const std::string conf = state_.path() + "/wpa" + tag + ".conf", log = state_.path() + "/wpa" + tag + ".log";
        std::ofstream(conf) << "ap_scan=0\nnetwork={\n key_mgmt=IEEE8021X\n eapol_flags=0\n eap=MD5\n"
                               " identity=\"alice\"\n password=\"wonderland\"\n}\n";
        start_group(hs, "wpa_supplicant -D wired -i eth0 -c " + conf + " -f " + log + " > /dev/null 2>&1");
        const std::string supplicant = groups_.back();
        const std::string told = c.open ? "CTRL-EVENT-EAP-SUCCESS" : "CTRL-EVENT-EAP-FAILURE";
        EXPECT_TRUE(testsupport::within([&] { return sh("grep -q " + told + " " + log) == 0; }, kWaitMs))
            << sh_out("tail -20 " + log) << sh_out("cat " + state_.path() + "/radius" + tag + ".log");
        const auto ping = [&] { return sh(in(hs, "ping -c 1 -W 1 10.78.0.2")) == 0; };
        if (c.open) {
            EXPECT_TRUE(testsupport::within(ping, kWaitMs)) << "port 1 opened";
        } else {
            EXPECT_FALSE(ping()) << "port 1 stayed closed";
        }
        // Supplicant and server gone, port 1 out of 802.1X for the next case.
        sh("kill -- -" + supplicant + " -" + server);
        ASSERT_TRUE(testsupport::within([&] { return sh("kill -0 -- -" + server + " 2>/dev/null") != 0; }, kWaitMs));
        command(*board_, "configuration", kConfig);
        EXPECT_EQ(command(*board_, "dot1x port-control disable port 1", kConfig), "");
        command(*board_, "exit", kGlobal);
    }
}

}  // namespace

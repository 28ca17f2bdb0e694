// The link-aggregation, LACP and LLDP commands on a booted switchfw's
// console: the LAG admission rules, the LLDP timer rules, the lines each
// writes into the running configuration, and the LLDP show forms of a
// switch without neighbours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"
#include "tests/support/test_board.h"
#include "tests/system/web_board.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::paged;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

std::string iface_prompt(const std::string& port) { return "Switch(Interface " + port + ")# "; }

// One command in configure mode ("" port) or in the interface mode of a
// port, and what it printed.
struct Step {
    const char* port;
    const char* line;
    const char* printed;
};

// Runs the steps from configure mode, entering and leaving interface mode
// as each asks; every step's output is checked.
void run_steps(Child& c, const std::vector<Step>& steps) {
    std::string at;  // the interface mode the session is in, "" for configure
    for (const Step& s : steps) {
        if (at != s.port) {
            if (!at.empty()) command(c, "exit", kConfig);
            if (*s.port) command(c, std::string("interface ") + s.port, iface_prompt(s.port));
            at = s.port;
        }
        EXPECT_EQ(command(c, s.line, at.empty() ? kConfig : iface_prompt(at)), s.printed)
            << (at.empty() ? "" : "interface " + at + ": ") << s.line;
    }
    if (!at.empty()) command(c, "exit", kConfig);
}

std::string show_run(Child& c) {
    size_t from = c.output().size();
    c.send_line("show running-config");
    for (;;) {
        if (c.expect_any({"\n--- More <space>--- or (q)uit \n", kGlobal}, 60000) != 0) break;
        c.send(" ");
    }
    std::string out = c.output().substr(from);
    out = out.substr(out.find("\n") + 1);
    return out.substr(0, out.rfind(kGlobal));
}

std::unique_ptr<Child> boot(testsupport::TempDir& dir) {
    auto c = std::make_unique<Child>(board_args(dir.path() + "/state"), true);
    EXPECT_TRUE(testsupport::console_enable(*c)) << c->output();
    return c;
}

// Who may join which LAG, from configure mode and from interface mode. A
// port's LAG is its admin key with LACP running on it.
TEST(LinkAggregation, AdmissionRules) {
    testsupport::TempDir dir;
    auto c = boot(dir);
    command(*c, "configuration", kConfig);
    run_steps(*c, {
        // LAG 3 is the gigabit ports', LAG 1 and 2 the 10/100 ports'.
        {"", "link-aggregation addport lag 3 port 5", "Warning :  Lag 3 only support port--g1/g2\n"},
        {"", "link-aggregation addport lag 1 port g1", "Warning :  Port g1 should be set for Lag 3!\n"},
        {"", "link-aggregation addport lag 1 port 1-3", ""},
        // Four members at most; a listed member counts again.
        {"", "link-aggregation addport lag 1 port 3-4", "Warning : user port numbers wrong!"},
        {"", "link-aggregation addport lag 2 port 3,5", "Warning :  Port 3 had set for another Lag group\n"},
        {"", "link-aggregation addport lag 2 port 1-3,5", "Warning :  Port 1,2,3 had set for another Lag group\n"},
        {"", "link-aggregation addport lag 1 port 4", ""},
        {"", "link-aggregation addport lag 3 port g1-g2", ""},
        // Every listed port must be in the LAG; gigabit ports by number.
        {"", "link-aggregation delport lag 1 port 4,7,g1", "Warning :  Port 7,25 not in Lag 1 group\n"},
        {"", "link-aggregation delport lag 1 port 4", ""},
        // The warning's list holds every port of the board.
        {"", "link-aggregation delport lag 2 port 1-24,g1-g2",
         "Warning :  Port 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26 not in Lag 2 group\n"},
        // Port 4 kept its key with LACP off: another LAG takes it.
        {"4", "addport 2", ""},
        {"5", "addport 3", "Warning :  Port 5 should not be add into lag group 3\n"},
        {"g1", "addport 1", "Warning : Port g1 should be set for Lag 3!\n"},
        {"1", "addport 2", "Warning : Port 1 had set for another Lag group\n"},
        {"6", "delport 1", "Warning : Port 6 not in  Lag 1 group\n"},
        {"6", "delport 3", "Warning :  Port 6 should not be delete from lag group 3\n"},
        {"g2", "delport 1", "Warning : Port g2 should be in Lag 3!\n"},
        {"g2", "delport 3", ""},
        {"2", "lacp priority 7", ""},
        {"3", "lacp admin 1", ""},
        {"7", "lacp admin 9", ""},
        {"", "lacp-syspri system-priority 30610", ""},
    });
    command(*c, "exit", kGlobal);
    // Port 7's key alone (LACP off) writes nothing; LAG 2 holds port 4.
    expect_golden("lag_running_config.txt", show_run(*c));

    command(*c, "configuration", kConfig);
    run_steps(*c, {
        {"", "link-aggregation delport all lag 2", ""},
        {"", "lacp-syspri system-priority 32768", ""},
        // Leaving the LAG by its admin key: LACP stops on the port.
        {"3", "lacp admin 1000", ""},
    });
    command(*c, "exit", kGlobal);
    const std::string text = show_run(*c);
    EXPECT_NE(text.find("!\nlink-aggregation addport lag 1 port 1-2\n!\nlink-aggregation addport lag 3 port g1\n!\n"
                        "lacp-syspri system-priority 32768\n!\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("lag 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("interface 3\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("interface 4\n"), std::string::npos) << text;
}

// A port in a VLAN other than 1 joins a LAG from its interface only.
TEST(LinkAggregation, APortInAnotherVlanJoinsFromItsInterfaceOnly) {
    testsupport::TempDir dir;
    Child seed({CLI_SEED_PATH, dir.path() + "/state", "vlan=2,5", "vlan=3,26"});
    ASSERT_EQ(seed.wait_exit(120000), 0) << seed.output();
    auto c = boot(dir);
    command(*c, "configuration", kConfig);
    run_steps(*c, {
        {"", "link-aggregation addport lag 1 port 4-5", "Warning :Port 5 belongs to a vlan.\n"},
        {"", "link-aggregation addport lag 3 port g1-g2", "Warning :Port g2 belongs to a vlan.\n"},
        {"5", "addport 1", ""},
        {"g2", "addport 3", ""},
    });
    command(*c, "exit", kGlobal);
    const std::string text = show_run(*c);
    EXPECT_NE(text.find("!\nlink-aggregation addport lag 1 port 5\n!\nlink-aggregation addport lag 3 port g2\n!\n"),
              std::string::npos)
        << text;
}

// The timers need LLDP running and keep the transmit delay at most a
// quarter of the interval and the TTL (interval x hold) below 65536; the
// interface commands set a port's LLDP whatever its link.
TEST(Lldp, TimerRulesAndPortSettings) {
    testsupport::TempDir dir;
    auto c = boot(dir);
    command(*c, "configuration", kConfig);
    run_steps(*c, {
        {"", "lldp adv-interval 40", "Warning : LLDP has disabled!"},
        {"", "lldp hold 10", "Warning : LLDP has disabled!"},
        {"", "lldp tx-delay 1", "Warning : LLDP has disabled!"},
        {"", "lldp mgmt-addrtxport ports 1", "Warning : LLDP has disabled!"},
        {"", "lldp disable", "Warning : LLDP has disabled!"},
        {"5", "lldp state tx", "Warning : LLDP don't enable!"},
        {"", "lldp enable", ""},
        {"", "lldp enable", "Warning : LLDP has enabled!"},
        {"", "lldp adv-interval 5", "Warning : Transmit delay should be less than (advertisement interval / 4) !"},
        {"", "lldp tx-delay 1", ""},
        {"", "lldp adv-interval 5", ""},
        {"", "lldp tx-delay 2", "Warning : Transmit delay should be less than (advertisement interval / 4) !"},
        {"", "lldp adv-interval 30", ""},
        {"", "lldp hold 10", ""},
        {"", "lldp adv-interval 8000", "Warning : Advertisement Interval * Hold value) should be less or equal to 65535!"},
        {"", "lldp adv-interval 6553", ""},
        {"", "lldp adv-interval 30", ""},
        {"", "lldp fast-startcnt 5", ""},
        {"", "lldp notify-interval 10", ""},
        {"", "lldp reinit-delay 3", ""},
        {"", "lldp mgmt-addrtxport ports 1-2,g2", ""},
        // The list is the whole set.
        {"", "lldp mgmt-addrtxport ports 2,g2", ""},
        {"6", "lldp notification enable", ""},
        {"6", "lldp tlvs-tx enable option basic sys-name", ""},
        {"6", "lldp tlvs-tx enable option 8023 frame-size", ""},
        {"6", "lldp tlvs-tx enable option 8021 pvid", ""},
        {"6", "lldp tlvs-tx disable option 8021 pvid", ""},
    });
    // The agent applies an admin state from its event thread: the same
    // state asked again is refused once it holds. Ports 5, 6 and g1 have
    // no link.
    for (const auto& [port, state] : {std::pair<std::string, std::string>{"5", "tx"}, {"6", "disable"},
                                      {"6", "tx_rx"}, {"g1", "rx"}}) {
        command(*c, "interface " + port, iface_prompt(port));
        EXPECT_EQ(command(*c, "lldp state " + state, iface_prompt(port)), "");
        EXPECT_TRUE(testsupport::eventually(
            [&] { return command(*c, "lldp state " + state, iface_prompt(port)) == "Warning : int_val == index ! "; },
            60000))
            << port << " " << state;
        command(*c, "exit", kConfig);
    }
    command(*c, "exit", kGlobal);
    expect_golden("lldp_running_config.txt", show_run(*c));
}

// The LLDP forms of a switch with LLDP on and no neighbour. The switch's
// MAC address differs from board to board.
TEST(Lldp, ShowFormsWithoutNeighbours) {
    testsupport::TempDir dir;
    auto c = boot(dir);
    command(*c, "configuration", kConfig);
    command(*c, "lldp enable", kConfig);
    command(*c, "exit", kGlobal);
    const std::regex mac("([0-9a-f]{1,2}:){5}[0-9a-f]{1,2} *");
    expect_golden("show_lldp_local.txt", std::regex_replace(paged(*c, "show lldp local", kGlobal), mac, "M:A:C "));
    expect_golden("show_lldp_statistic.txt", paged(*c, "show lldp statistic", kGlobal));
    EXPECT_EQ(command(*c, "show lldp msap", kGlobal),
              "\nMSAP_Entry  Local_Port  Chassis_ID_SubType   Chassis_ID       Port_ID_SubType  Port_ID           \n" +
                  std::string(98, '-') + "\n");
    EXPECT_EQ(command(*c, "show lldp msap-entry 1", kGlobal), "Warning : This Msap_entry is not existed!\n");
}


// Neighbour queries of ports without a neighbour, and the agent's refusals
// while it is stopped, are ordinary answers: the show forms and the pages
// that make dozens of them leave the memory log to real events.
TEST(Lldp, QueriesWithoutNeighboursLeaveTheMemoryLogClean) {
    testsupport::TempDir dir;
    const std::vector<std::string> args = board_args(dir.path() + "/state");
    Child c(args, true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    const std::string base = "http://127.0.0.1:" + std::to_string(std::stoi(args[5]) + 80);  // "--port-offset" N
    const std::string cookie = webtest::login_cookie(base);
    ASSERT_FALSE(cookie.empty());
    auto views = [&] {
        for (const char* page : {"/lldp_msap.htm?port=1&msap=0", "/lldp_remote.htm", "/lldp_stat.htm",
                                 "/lldp_localport.htm?port=1"})
            EXPECT_TRUE(webtest::contains(webtest::run("curl -s --max-time 30 -b Switch=" + cookie + " '" + base +
                                                       page + "'"),
                                          "</html>"))
                << page;
        command(c, "show lldp msap", kGlobal);
        command(c, "show lldp msap-entry 1", kGlobal);
        paged(c, "show lldp statistic", kGlobal);
    };
    views();  // stopped
    command(c, "configuration", kConfig);
    command(c, "lldp enable", kConfig);
    command(c, "exit", kGlobal);
    views();  // running, no neighbour
    // The local port page shows the IEEE capability bits of a 10/100 port
    // (0x6C00: 10BASE-T and 100BASE-TX, half and full duplex each).
    const std::string local = webtest::run("curl -s --max-time 30 -b Switch=" + cookie + " '" + base +
                                           "/lldp_localport.htm?port=1'");
    EXPECT_TRUE(webtest::contains(local, "<td>PMD Auto-Negotiation Advertised Capability</td><td>27648</td>"))
        << local;
    const std::string log = clitest::memory_log(c);
    for (const char* text : {"No MSAP info", "802.1AB not Started", "FE_LLDP_"})
        EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log.substr(0, 2000);
}

}  // namespace

// The LAG and LLDP commands of a booted switchfw against real peers on its
// front ports: an Open vSwitch LACP bond on ports 9 and 10, lldpd on ports
// 3 and g1, and lldpd on port 1 hearing the switch as "lldp enable" and the
// saved setting switch it on. Needs root, network namespaces, Open vSwitch
// and lldpd.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_lab.h"
#include "tests/snmp/snmp_tools.h"

namespace {

using clitest::CliLab;
using clitest::command;
using clitest::expect_golden;
using clitest::read_file;
using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;
using testsupport::within;

constexpr const char* kGlobal = clitest::kLabGlobal;
constexpr const char* kConfig = clitest::kLabConfig;
constexpr int kWaitMs = clitest::kLabWaitMs;

// The chip's trunk group 0: its enable bits and member map, from a dump.
struct ChipTrunk {
    bool enabled;
    uint32_t members;
};

TEST_F(CliLab, ABondOnTwoPortsBecomesOneLag) {
    if (sh("command -v ovs-vswitchd") != 0) GTEST_SKIP() << "Open vSwitch (openvswitch-switch) is needed for the bond";
    const std::string hb = add_host("b", {9, 10}, "02:00:00:00:47:0");
    const std::string dump = state_.path() + "/chip.txt";
    ASSERT_NO_FATAL_FAILURE(boot({"--chip-dump", dump}));
    auto trunk = [&] {
        const auto regs = testsupport::parse_chip_dump(testsupport::request_chip_dump(board_->pid(), dump));
        const uint64_t global = regs.count(0x3200) ? regs.at(0x3200) : 0;
        const uint64_t grp = regs.count(0x3210) ? regs.at(0x3210) : 0;
        return ChipTrunk{(global & 0x2) != 0 && (grp >> 27 & 1) != 0, uint32_t(grp & 0xFFFFFF)};
    };
    EXPECT_FALSE(trunk().enabled);

    bond_ = std::make_unique<nstest::OvsBond>(ip_, hb, "/tmp/" + tag_ + "ovs");
    const std::string why = bond_->start_lacp(2);
    ASSERT_TRUE(why.empty()) << why;
    command(*board_, "configuration", kConfig);
    EXPECT_EQ(command(*board_, "link-aggregation addport lag 1 port 9-10", kConfig), "");
    command(*board_, "exit", kGlobal);

    // The bond negotiates with the switch (factory system priority) on
    // both members, and the chip forms one trunk of two ports.
    std::string shown;
    EXPECT_TRUE(eventually(
        [&] {
            shown = bond_->lacp_show();
            return shown.find("partner sys_priority: 30610") != std::string::npos &&
                   shown.find("status: active negotiated") != std::string::npos &&
                   shown.find("status: defaulted") == std::string::npos;
        },
        kWaitMs))
        << shown;
    ChipTrunk t{};
    EXPECT_TRUE(eventually([&] { return (t = trunk()).enabled && std::bitset<32>(t.members).count() == 2; }, kWaitMs))
        << std::hex << t.members;

    // Both members have their links up: the group's row lists them as its
    // active members and as its members; the other groups are empty.
    std::string lag;
    EXPECT_TRUE(eventually(
        [&] {
            lag = command(*board_, "show lag lag-index 1", kGlobal);
            return lag.find("\n01   9,10                ") != std::string::npos;
        },
        kWaitMs))
        << lag;
    EXPECT_NE(lag.find("Mbps/Full      LACP     9,10\n"), std::string::npos) << lag;
    expect_golden("show_lag_all_bond.txt", command(*board_, "show lag all", kGlobal));

    const std::string text = command(*board_, "show running-config", kGlobal);
    EXPECT_NE(text.find("!\nlink-aggregation addport lag 1 port 9-10\n!\n"), std::string::npos) << text;
    EXPECT_NE(text.find("!\ninterface 9\n lacp admin 1\n!\ninterface 10\n lacp admin 1\n!\n"), std::string::npos)
        << text;

    // Leaving the LAG ends the trunk.
    command(*board_, "configuration", kConfig);
    EXPECT_EQ(command(*board_, "link-aggregation delport all lag 1", kConfig), "");
    command(*board_, "exit", kGlobal);
    EXPECT_TRUE(eventually([&] { return !trunk().enabled; }, kWaitMs));
}

// lldpd on ports 3 and g1 (an LLDP-MED endpoint there) becomes the
// switch's two neighbours; a system name with a terminal escape sequence
// shows '?' for the escape byte.
TEST_F(CliLab, LldpdNeighboursOnPortsThreeAndG1) {
    if (sh("command -v lldpd") != 0 || sh("command -v lldpcli") != 0) GTEST_SKIP() << "lldpd is not installed";
    const std::string ha = add_host("a", {3}, "02:00:00:00:48:0");
    const std::string hg = add_host("g", {25}, "02:00:00:00:49:0");
    ASSERT_NO_FATAL_FAILURE(boot());
    command(*board_, "configuration", kConfig);
    EXPECT_EQ(command(*board_, "lldp enable", kConfig), "");
    command(*board_, "exit", kGlobal);

    // Fixed identities: no kernel version or machine data in what they send.
    const std::string cli_a = start_lldpd(ha, "-i");
    const std::string cli_g = start_lldpd(hg, "-i -M 1");
    sh(in(ha, cli_a + "configure system description 'host a'"));
    sh(in(ha, cli_a + "configure system platform lab"));
    sh(in(ha, cli_a + "configure system hostname \"$(printf 'evil\\033[2Jname')\""));
    sh(in(hg, cli_g + "configure system description 'host g'"));
    sh(in(hg, cli_g + "configure system platform lab"));
    sh(in(hg, cli_g + "configure system hostname hostg"));

    std::string msap;
    ASSERT_TRUE(eventually(
        [&] {
            msap = command(*board_, "show lldp msap", kGlobal);
            return msap.find("     2   ") != std::string::npos &&
                   command(*board_, "show lldp msap-entry 1", kGlobal).find("evil") != std::string::npos &&
                   command(*board_, "show lldp msap-entry 2", kGlobal).find("hostg") != std::string::npos;
        },
        kWaitMs))
        << msap << board_->output();
    expect_golden("show_lldp_msap.txt", command(*board_, "show lldp msap", kGlobal));
    const std::string first = command(*board_, "show lldp msap-entry 1", kGlobal);
    EXPECT_NE(first.find("System Name            :  evil?[2Jname\n"), std::string::npos) << first;
    EXPECT_EQ(first.find('\033'), std::string::npos);
    expect_golden("show_lldp_msap_entry_g1.txt", command(*board_, "show lldp msap-entry 2", kGlobal));
    EXPECT_EQ(command(*board_, "show lldp msap-entry 3", kGlobal), "Warning : This Msap_entry is not existed!\n");
    // Port 3 counts what lldpd sent; port 4 has nobody.
    const std::string stats = clitest::paged(*board_, "show lldp statistic", kGlobal);
    auto received = [&](const std::string& port) {
        const size_t at = stats.find("\n" + port + "  ");
        unsigned tx = 0, discarded = 0, errors = 0, total = 0;
        if (at == std::string::npos ||
            std::sscanf(stats.c_str() + at + 1 + port.size(), "%u %u %u %u", &tx, &discarded, &errors, &total) != 4)
            return -1;
        return int(total);
    };
    EXPECT_GT(received("   3"), 0) << stats;
    EXPECT_GT(received("  g1"), 0) << stats;
    EXPECT_EQ(received("   4"), 0) << stats;
}

// The firmware's clock in seconds within its month, from the local time of
// "show sntp"; -1 when not shown.
long firmware_seconds(testsupport::Child& c) {
    const std::string info = command(c, "show sntp", kGlobal);
    const size_t at = info.find("Local time  :");
    int day = 0, h = 0, m = 0, s = 0;
    if (at == std::string::npos ||
        std::sscanf(info.c_str() + at, "Local time  : %*s %*s %d %d:%d:%d", &day, &h, &m, &s) != 4)
        return -1;
    return ((day * 24L + h) * 60 + m) * 60 + s;
}

// lldpd on port 1 hears the switch once "lldp enable" is typed, with the
// factory per-port settings (no port advertises its management address);
// again after a link flap, after "lldp disable" and "lldp enable", and after
// "save" and a restart with nothing typed. "lldp disable" ends the
// transmission. The firmware's clock runs ten times faster than lldpd's, so
// its 30 s interval is 3 s of lldpd's.
TEST_F(CliLab, LldpEnableSendsLldpdusThatLldpdHears) {
    if (sh("command -v lldpd") != 0 || sh("command -v lldpcli") != 0) GTEST_SKIP() << "lldpd is not installed";
    const std::string h = add_host("t", {1}, "02:00:00:00:4a:0");
    const std::string sw = "p1" + tag_;
    ASSERT_NO_FATAL_FAILURE(boot({"--time-scale", "10"}));
    const std::string cli = start_lldpd(h, "-i");
    // LLDPDUs lldpd has received from the switch so far.
    auto heard = [&] {
        const std::string kv = sh_out(in(h, cli + "-f keyvalue show statistics"));
        const size_t at = kv.find("lldp.eth0.rx.rx=");
        return at == std::string::npos ? -1 : std::atoi(kv.c_str() + at + 16);
    };
    auto configure = [&](const std::string& line) {
        command(*board_, "configuration", kConfig);
        const std::string out = command(*board_, line, kConfig);
        command(*board_, "exit", kGlobal);
        return out;
    };
    // Waits until lldpd has heard `more` LLDPDUs beyond `from`.
    auto hears = [&](int from, int more) { return within([&] { return heard() >= from + more; }, kWaitMs); };

    EXPECT_EQ(heard(), 0);
    EXPECT_EQ(configure("lldp enable"), "");
    std::string neighbours;
    ASSERT_TRUE(within(
        [&] { return (neighbours = sh_out(in(h, cli + "show neighbors"))).find("Interface:    eth0") != std::string::npos; },
        kWaitMs))
        << neighbours;

    // A link flap the switch sees: the port sends again once the link is back.
    auto link_is = [&](const std::string& state) {
        return within(
            [&] { return command(*board_, "show port port-index 1", kGlobal).find("\n1\t" + state) != std::string::npos; },
            kWaitMs);
    };
    ASSERT_EQ(sh(ip_ + " link set " + sw + " down"), 0);
    ASSERT_TRUE(link_is("Down"));
    int before = heard();
    ASSERT_EQ(sh(ip_ + " link set " + sw + " up"), 0);
    ASSERT_TRUE(link_is("Up"));
    EXPECT_TRUE(hears(before, 1)) << heard();

    // Disabled: nothing more in three intervals of the firmware's clock
    // (counted from a few seconds after the command, past a frame in flight).
    EXPECT_EQ(configure("lldp disable"), "");
    const long off = firmware_seconds(*board_);
    ASSERT_GE(off, 0);
    ASSERT_TRUE(within([&] { return firmware_seconds(*board_) >= off + 5; }, kWaitMs));
    before = heard();
    ASSERT_TRUE(within([&] { return firmware_seconds(*board_) >= off + 95; }, kWaitMs));
    EXPECT_EQ(heard(), before);

    EXPECT_EQ(configure("lldp enable"), "");
    EXPECT_TRUE(hears(before, 1)) << heard();

    // Saved on, restarted: the board sends with nothing typed.
    command(*board_, "save", kGlobal);
    board_->send_line("reload");
    ASSERT_EQ(board_->wait_exit(60000), 3) << board_->output();
    before = heard();
    ASSERT_NO_FATAL_FAILURE(boot({"--time-scale", "10"}));
    EXPECT_TRUE(hears(before, 2)) << heard();
}


// lldpd behind ports 1, 2 and 3 hears the switch again after "lldp state
// rx" and then "lldp state tx_rx" on its port, whether the second command
// comes within the re-initialisation delay (2 s) that follows the shutdown
// LLDPDU or after it: within 97 s of the firmware's clock the peer has the
// switch as its neighbour again, having heard at least three more LLDPDUs
// (the shutdown one and those of the intervals after it; a port that stays
// silent sends the shutdown one only).
TEST_F(CliLab, BackToTxRxAfterRxTheSwitchTransmitsAgain) {
    if (sh("command -v lldpd") != 0 || sh("command -v lldpcli") != 0) GTEST_SKIP() << "lldpd is not installed";
    constexpr int kScale = 5;
    struct Case {
        const char* port;
        int delay_ms;  // of the firmware's clock, from "rx" to "tx_rx"
        std::string ns, cli;
        int before = 0;
    };
    std::vector<Case> cases = {{"1", 500, "", ""}, {"2", 1900, "", ""}, {"3", 3000, "", ""}};
    for (Case& c : cases)
        c.ns = add_host(std::string("r") + c.port, {std::atoi(c.port)}, "02:00:00:00:5" + std::string(c.port) + ":0");
    ASSERT_NO_FATAL_FAILURE(boot({"--time-scale", std::to_string(kScale)}));
    command(*board_, "configuration", kConfig);
    EXPECT_EQ(command(*board_, "lldp enable", kConfig), "");
    for (Case& c : cases) c.cli = start_lldpd(c.ns, "-i");
    // LLDPDUs lldpd has received from the switch so far, and whether it
    // lists the switch as its neighbour now.
    auto heard = [&](const Case& c) {
        const std::string kv = sh_out(in(c.ns, c.cli + "-f keyvalue show statistics"));
        const size_t at = kv.find("lldp.eth0.rx.rx=");
        return at == std::string::npos ? -1 : std::atoi(kv.c_str() + at + 16);
    };
    auto listed = [&](const Case& c) {
        return sh_out(in(c.ns, c.cli + "show neighbors")).find("Interface:    eth0") != std::string::npos;
    };
    for (Case& c : cases) {
        ASSERT_TRUE(within([&] { return listed(c); }, kWaitMs)) << c.port;
        c.before = heard(c);
    }
    for (const Case& c : cases) {
        const std::string prompt = std::string("Switch(Interface ") + c.port + ")# ";
        command(*board_, std::string("interface ") + c.port, prompt);
        EXPECT_EQ(command(*board_, "lldp state rx", prompt), "");
        // The delay between the two commands is what the case is about, not
        // a wait for anything: host time, scaled to the firmware's clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms / kScale));
        EXPECT_EQ(command(*board_, "lldp state tx_rx", prompt), "");
        command(*board_, "exit", kConfig);
    }
    command(*board_, "exit", kGlobal);
    // The first interval's LLDPDU leaves 30 s after the port is idle again
    // (at most 3 s after its "tx_rx"), the third one 90 s after.
    auto resumed = [&](const Case& c) { return heard(c) >= c.before + 3 && listed(c); };
    const long last = firmware_seconds(*board_);
    ASSERT_GE(last, 0);
    within(
        [&] {
            return std::all_of(cases.begin(), cases.end(), resumed) || firmware_seconds(*board_) >= last + 97;
        },
        kWaitMs);
    for (const Case& c : cases)
        EXPECT_TRUE(resumed(c)) << "port " << c.port << ", " << c.delay_ms << " ms: heard " << heard(c) << " from "
                                << c.before;
}

// lldpd hears a 10/100 port advertise 10BASE-T and 100BASE-TX, half and
// full duplex each, and no gigabit mode, in the MAC/PHY TLV.
TEST_F(CliLab, LldpdSeesTheAdvertisedModesOfATenHundredPort) {
    if (sh("command -v lldpd") != 0 || sh("command -v lldpcli") != 0) GTEST_SKIP() << "lldpd is not installed";
    const std::string h = add_host("m", {4}, "02:00:00:00:4b:0");
    ASSERT_NO_FATAL_FAILURE(boot({"--time-scale", "10"}));
    command(*board_, "configuration", kConfig);
    EXPECT_EQ(command(*board_, "lldp enable", kConfig), "");
    command(*board_, "interface 4", "Switch(Interface 4)# ");
    EXPECT_EQ(command(*board_, "lldp tlvs-tx enable option 8023 mac-phy", "Switch(Interface 4)# "), "");
    command(*board_, "exit", kConfig);
    command(*board_, "exit", kGlobal);
    const std::string seen = lldpd_details_with(h, start_lldpd(h, "-i"), "Adv:");
    ASSERT_NE(seen.find("Adv:"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Adv:          10Base-T, HD: yes, FD: yes\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Adv:          100Base-TX, HD: yes, FD: yes\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("1000Base"), std::string::npos) << seen;
    EXPECT_NE(seen.find("MAU oper type: 100BaseTXFD"), std::string::npos) << seen;
}

// lldpd on g1 and an SNMP manager name the same MAU type for the copper
// link g1 runs, 1000BASE-T full duplex; "lldp disable" sends the shutdown
// LLDPDU, so lldpd forgets the switch at once rather than at the end of the
// TTL it heard (120 s of lldpd's clock: the firmware's runs ten times
// faster, its intervals and TTL do not).
TEST_F(CliLab, OneMauTypeForSnmpAndLldpAndTheGlobalDisableSaysGoodbye) {
    if (sh("command -v lldpd") != 0 || sh("command -v lldpcli") != 0) GTEST_SKIP() << "lldpd is not installed";
    if (sh("command -v snmpget") != 0) GTEST_SKIP() << "needs the snmp tools";
    const std::string h = add_host("u", {25}, "02:00:00:00:4c:0");
    sh(ip_ + " link set lo up");  // the agent's address
    ASSERT_NO_FATAL_FAILURE(boot({"--time-scale", "10"}));
    command(*board_, "configuration", kConfig);
    for (const char* line : {"snmp group add lab version 2 access ro", "snmp user add lab group lab version 2",
                             "snmp community add labread group lab mgmt-ip 127.0.0.1", "lldp enable"})
        EXPECT_EQ(command(*board_, line, kConfig), "") << line;
    const std::string g1 = "Switch(Interface g1)# ";
    command(*board_, "interface g1", g1);
    EXPECT_EQ(command(*board_, "lldp tlvs-tx enable option 8023 mac-phy", g1), "");
    command(*board_, "exit", kConfig);
    command(*board_, "exit", kGlobal);
    const std::string cli = start_lldpd(h, "-i");
    std::string seen = lldpd_details_with(h, cli, "MAU oper type:");
    ASSERT_NE(seen.find("MAU oper type:"), std::string::npos) << seen;
    EXPECT_NE(seen.find("MAU oper type: 1000BaseTFD"), std::string::npos) << seen;
    const std::string agent = "udp:127.0.0.1:" + std::to_string(offset_ + 161);
    std::string type;
    ASSERT_TRUE(eventually(
        [&] {
            type = snmptest::v2c("get", "labread", agent, "1.3.6.1.2.1.26.2.1.1.3.25");
            return type.find("OID:") != std::string::npos;
        },
        kWaitMs))
        << type;
    EXPECT_NE(type.find("= OID: .1.3.6.1.2.1.26.4.30\n"), std::string::npos) << type;

    command(*board_, "configuration", kConfig);
    EXPECT_EQ(command(*board_, "lldp disable", kConfig), "");
    command(*board_, "exit", kGlobal);
    EXPECT_TRUE(within(
        [&] { return (seen = sh_out(in(h, cli + "show neighbors"))).find("Interface:    eth0") == std::string::npos; },
        30000))
        << seen;
}

}  // namespace

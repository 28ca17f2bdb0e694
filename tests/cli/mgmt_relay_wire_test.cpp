// The management VLAN and the DHCP relay VLANs on a booted switchfw in lab
// mode: a station untagged on port 1 reaches the switch in the management
// VLAN, and the chip dump shows which VLANs hold the CPU port. The
// management VLAN cannot be deleted from the console, the web or SNMP; a
// restore whose text names a management VLAN it does not create leaves the
// board reachable in VLAN 1; every reload of the VLAN table keeps the CPU
// port in the relay's VLANs. Needs root, network namespaces, /dev/net/tun,
// tftpd-hpa, curl and the snmp tools.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/station_lab.h"

namespace {

using clitest::command;
using clitest::kLabConfig;
using clitest::kLabGlobal;
using clitest::kLabWaitMs;
using nstest::sh;
using nstest::sh_out;

constexpr const char* kSwitch = clitest::kLabSwitch;
constexpr const char* kDone = "Restore done: every line ran and the settings are saved.\n";

// Management in VLAN 20, the station's port 1 untagged in it; a community
// the station may write with.
const std::vector<std::string> kMgmtIn20 = {
    "vlan add number 20",
    "vlan port ports port-configure 20 untagged 1",
    "vlan port ports pvid 20 1",
    "network mgmt-vlan 20",
};
const std::vector<std::string> kCommunity = {
    "snmp group add netops version 2 access rw",
    "snmp user add ops group netops version 2",
    "snmp community add private-7 group netops mgmt-ip 192.168.1.10",
};

class MgmtRelayWire : public clitest::StationLab {
protected:
    void SetUp() override {
        StationLab::SetUp();
        if (IsSkipped()) return;
        for (const char* tool : {"curl", "snmpset"})
            if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is not installed";
    }
    // The station and the board; the CPU port's bit in the chip's VLAN
    // entries is what VLAN 1 holds beyond the user ports at boot.
    void boot_lab() {
        ASSERT_NO_FATAL_FAILURE(boot_with_station("02:00:00:5e:02:0"));
        const auto vlans = chip_vlans();
        ASSERT_TRUE(vlans.count(1));
        uint32_t users = 0;
        for (int u = 1; u <= 26; ++u) users |= 1u << testsupport::chip_port_of(u);
        cpu_bit_ = vlans.at(1).forward & ~users;
        ASSERT_NE(cpu_bit_, 0u) << "the CPU port is not in VLAN 1 at boot";
    }
    void configure(const std::vector<std::string>& lines) {
        command(*board_, "configuration", kLabConfig);
        for (const std::string& line : lines) ASSERT_EQ(clitest::without_log(command(*board_, line, kLabConfig)), "") << line;
        command(*board_, "exit", kLabGlobal);
    }
    std::string configure_said(const std::string& line) {
        command(*board_, "configuration", kLabConfig);
        const std::string said = clitest::without_log(command(*board_, line, kLabConfig));
        command(*board_, "exit", kLabGlobal);
        return said;
    }
    std::map<unsigned, testsupport::ChipVlan> chip_vlans() {
        return testsupport::parse_chip_dump_vlans(testsupport::request_chip_dump(board_->pid(), dump_));
    }
    // Whether the chip's entry of vid holds the CPU port (false: no entry).
    bool cpu_in(unsigned vid) {
        const auto vlans = chip_vlans();
        return vlans.count(vid) && (vlans.at(vid).forward & cpu_bit_) == cpu_bit_;
    }
    std::string network() { return command(*board_, "show network", kLabGlobal); }
    // A form posted from the station, logged in as the administrator.
    std::string web_post(const std::string& url, const std::string& form) {
        const std::string cookie = web_login();
        if (cookie.empty()) return "no login";
        return sh_out(in(pc_, "curl -s -m 30" + cookie + "-d '" + form + "' http://" + kSwitch + url));
    }

    uint32_t cpu_bit_ = 0;
};

// Deleting the management VLAN is refused on the console, the web's VLAN
// page and by SNMP (inconsistentValue): the station still reaches the
// switch, VLAN 20 keeps the CPU port and "show network" still says 20.
TEST_F(MgmtRelayWire, TheManagementVlanIsNeverDeleted) {
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_NO_FATAL_FAILURE(configure(kCommunity));
    ASSERT_NO_FATAL_FAILURE(configure(kMgmtIn20));
    ASSERT_TRUE(station_reaches_switch()) << board_->output();
    ASSERT_TRUE(cpu_in(20));
    EXPECT_FALSE(cpu_in(1)) << "the CPU port stays in VLAN 1 after management moved";

    EXPECT_EQ(configure_said("vlan delete 20"), "Warning : vlan 20 is the management vlan and can not be deleted!\n");
    EXPECT_TRUE(station_reaches_switch()) << "after the console's delete";
    const std::string page = web_post("/delvlan.cgi", "id=20");
    EXPECT_NE(page.find("VLAN 20 is the management VLAN and can not be deleted"), std::string::npos) << page;
    EXPECT_TRUE(station_reaches_switch()) << "after the web's delete";
    const std::string set = sh_out(in(pc_, std::string("snmpset -On -m '' -v2c -t 20 -r 0 -c private-7 ") + kSwitch +
                                               " 1.3.6.1.2.1.17.7.1.4.3.1.5.20 i 6 2>&1"));
    EXPECT_NE(set.find("inconsistentValue"), std::string::npos) << set;
    EXPECT_TRUE(station_reaches_switch()) << "after the SNMP destroy";
    EXPECT_TRUE(cpu_in(20));
    EXPECT_NE(network().find("Management VLAN: 20\n"), std::string::npos);
    EXPECT_NE(clitest::show_run(*board_).find("\nvlan add number 20\n"), std::string::npos);
}

// With management in VLAN 20, a restore of a text that names management
// VLAN 20 but does not create it leaves management in VLAN 1, as a fresh
// board given the text does, and the station (back on PVID 1) reaches the
// switch. Setting VLAN 20 and the management VLAN again on the console
// brings the CPU port into VLAN 20 and the station reaches the switch
// there.
TEST_F(MgmtRelayWire, ARestoreWithoutTheManagementVlanKeepsTheBoardReachable) {
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_NO_FATAL_FAILURE(configure(kMgmtIn20));
    ASSERT_TRUE(station_reaches_switch()) << board_->output();
    command(*board_, "save", kLabGlobal);

    put("m2.cfg", "network mgmt-vlan 20\nnetwork sysinfo sysname m2\n");
    const std::string said = restore("m2.cfg");
    SCOPED_TRACE(said);
    EXPECT_TRUE(station_reaches_switch()) << board_->output();
    EXPECT_NE(network().find("Management VLAN: 1\n"), std::string::npos);
    EXPECT_TRUE(cpu_in(1));
    EXPECT_FALSE(chip_vlans().count(20));

    ASSERT_NO_FATAL_FAILURE(configure(kMgmtIn20));
    EXPECT_TRUE(cpu_in(20));
    EXPECT_FALSE(cpu_in(1));
    EXPECT_NE(network().find("Management VLAN: 20\n"), std::string::npos);
    EXPECT_TRUE(station_reaches_switch()) << "in VLAN 20 again";
}

// A relay VLAN keeps the CPU port through every reload of the VLAN table: a
// restore whose VLAN lines change, one that changes the spanning-tree mode,
// one that adds a LAG member, and the restart. A relay line for a VLAN the
// text does not create is left out, as on a fresh board.
TEST_F(MgmtRelayWire, RelayVlansKeepTheCpuPortThroughEveryVlanReload) {
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_NO_FATAL_FAILURE(configure({"vlan add number 30", "vlan port ports port-configure 30 tagged 5",
                                       "network dhcp-relay vlan 30 add"}));
    ASSERT_TRUE(cpu_in(30));
    command(*board_, "save", kLabGlobal);
    const std::string base = backup("base.cfg");
    ASSERT_NE(base.find("network dhcp-relay vlan 30 add"), std::string::npos) << base;

    const struct Case {
        const char* what;
        std::string added;
    } cases[] = {
        {"VLAN lines changed", "vlan add number 40\nvlan port ports port-configure 40 tagged 6\n"},
        {"the spanning-tree mode", "spanning-tree forceversion 8021w\n"},
        {"a LAG member", "link-aggregation addport lag 1 port 21-22\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put("relay.cfg", base + k.added);
        EXPECT_EQ(restore("relay.cfg").rfind(kDone, 0), 0u);
        EXPECT_TRUE(cpu_in(30));
        EXPECT_TRUE(cpu_in(1)) << "management is in VLAN 1";
        EXPECT_TRUE(station_reaches_switch());
    }

    // The text without VLAN 30: the relay line is left out.
    std::string without = std::regex_replace(base, std::regex("vlan add number 30\n"), "");
    without = std::regex_replace(without, std::regex("vlan port ports port-configure 30 tagged 5\n"), "");
    put("norelay.cfg", without);
    restore("norelay.cfg");
    EXPECT_FALSE(chip_vlans().count(30));
    EXPECT_EQ(clitest::show_run(*board_).find("dhcp-relay vlan 30"), std::string::npos);
    EXPECT_TRUE(station_reaches_switch());
}

}  // namespace

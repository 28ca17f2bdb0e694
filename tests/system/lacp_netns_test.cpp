// Link aggregation of the firmware booted in this process, against real
// peers in network namespaces: a host's marker PDU answered through the
// chip and the port abstraction layer, and Open vSwitch's user-space bond
// as LACP partner (the board's clock runs at the host's pace: the partner
// runs on the host's clock).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "platform/clock.h"
#include "sim/switchchip/switch_chip.h"
#include "protocols/lacp/lacp.h"
#include "tests/system/firmware_lab.h"

namespace {

using nstest::FirmwareLab;
using nstest::Host;
using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;
using testsupport::within;

// Sends a marker PDU (transaction id de ad be ef) out of eth0 and prints
// the first marker response that comes back, in hex, or nothing.
const char* kMarkerScript = R"(
import socket, sys, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x8809))
s.bind(('eth0', 0))
s.settimeout(0.5)
src = bytes.fromhex('020000003300')
m = bytes.fromhex('0180c2000002') + src + bytes.fromhex('8809') + bytes([2, 1, 1, 16, 0, 7])
m += bytes.fromhex('020000004499') + bytes.fromhex('deadbeef') + bytes(2) + bytes(2) + bytes(90)
end = time.time() + 10
while time.time() < end:
    s.send(m)
    try:
        while True:
            data = s.recv(2048)
            if len(data) > 16 and data[14] == 2 and data[16] == 2:
                print(data.hex())
                sys.exit(0)
    except socket.timeout:
        pass
)";

// Prints, in hex, the first LACPDU that arrives on eth0 within 10 s.
const char* kLacpduScript = R"(
import socket, sys, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x8809))
s.bind(('eth0', 0))
s.settimeout(0.5)
print('ready', flush=True)
end = time.time() + 10
while time.time() < end:
    try:
        data, addr = s.recvfrom(2048)
        if addr[2] != socket.PACKET_OUTGOING and len(data) > 14 and data[14] == 1:
            print(data.hex(), flush=True)
            sys.exit(0)
    except socket.timeout:
        pass
)";

std::string hex_mac(const uint8_t* m) {
    char b[18];
    std::snprintf(b, sizeof b, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return b;
}

LamPortInfo info_of(int index) {
    LamPortInfo i{};
    FE_LamGetPortInfo(index, &i);
    return i;
}

TEST_F(FirmwareLab, HostMarkerIsAnsweredThroughTheChipOnAPortWithoutLacp) {
    if (sh("command -v python3") != 0) GTEST_SKIP() << "python3 is needed for the raw-socket host";
    const Host& h = add_host("hm", {3}, "02:00:00:00:33:0", "");
    ASSERT_NO_FATAL_FAILURE(boot());
    const std::string script = "/tmp/" + h.ns + "marker.py";
    std::ofstream(script) << kMarkerScript;
    const std::string answer = sh_out(in(h, "python3 " + script));
    sh("rm -f " + script);
    ASSERT_GE(answer.size(), 2u * 128) << answer;
    uint8_t sw[6];
    FE_LamGetSystemMac(sw);
    char sw_hex[13];
    std::snprintf(sw_hex, sizeof sw_hex, "%02x%02x%02x%02x%02x%02x", sw[0], sw[1], sw[2], sw[3], sw[4], sw[5]);
    EXPECT_EQ(answer.substr(0, 12), "0180c2000002");
    EXPECT_EQ(answer.substr(12, 12), sw_hex) << "the source is the switch";
    EXPECT_EQ(answer.substr(32, 2), "02");
    EXPECT_EQ(answer.substr(52, 8), "deadbeef") << "transaction id unchanged";
}

TEST_F(FirmwareLab, LacpOnUserPort3SendsA124OctetLacpduThatTheHostSees) {
    if (sh("command -v python3") != 0) GTEST_SKIP() << "python3 is needed for the raw-socket host";
    const Host& h = add_host("hl", {3}, "02:00:00:00:33:0", "");
    ASSERT_NO_FATAL_FAILURE(boot());
    const std::string script = "/tmp/" + h.ns + "lacpdu.py";
    std::ofstream(script) << kLacpduScript;
    FILE* watch = popen(in(h, "python3 " + script).c_str(), "r");
    ASSERT_NE(watch, nullptr);
    char line[512] = "";
    ASSERT_NE(fgets(line, sizeof line, watch), nullptr);
    ASSERT_STREQ(line, "ready\n");
    uint8_t set[16] = {0x04};  // user port 3, factory settings
    ASSERT_EQ(FE_LamEnableLacp(set), 0);
    std::string pdu;
    while (fgets(line, sizeof line, watch)) pdu += line;
    pclose(watch);
    sh("rm -f " + script);
    ASSERT_EQ(pdu.size(), 2u * 124 + 1) << pdu;  // hex and the newline
    uint8_t sw[6];
    FE_LamGetSystemMac(sw);
    const std::string mac = hex_mac(sw);
    std::string sw_hex;
    for (char c : mac)
        if (c != ':') sw_hex += c;
    EXPECT_EQ(pdu.substr(0, 12), "0180c2000002");
    EXPECT_EQ(pdu.substr(12, 12), sw_hex);
    EXPECT_EQ(pdu.substr(24, 12), "880901010114") << "Slow Protocols, LACP v1, actor TLV of 20";
    EXPECT_EQ(pdu.substr(40, 12), sw_hex) << "actor system";
    EXPECT_EQ(pdu.substr(56, 8), "03eb0003") << "port priority 1003, port 3";
    EXPECT_EQ(pdu.substr(72, 4), "0214") << "partner TLV of 20";
    EXPECT_EQ(pdu.substr(112, 8), "0310000a") << "collector TLV, max delay 10";
    EXPECT_EQ(pdu.substr(144, 4), "0000") << "terminator";
    EXPECT_EQ(pdu.substr(148, 100), std::string(100, '0'));
}

TEST_F(FirmwareLab, OpenVswitchBondIsRecordedAsPartnerThenExpiresAndDefaults) {
    if (sh("command -v ovs-vswitchd") != 0) GTEST_SKIP() << "Open vSwitch (openvswitch-switch) is needed for the bond";
    const Host& hb = add_host("hb", {3, 4}, "02:00:00:00:32:0", "");
    ASSERT_NO_FATAL_FAILURE(boot());
    // Short timeouts on both ports, so the partner's loss shows in seconds.
    for (int p : {2, 3}) ASSERT_EQ(FE_LamSetPortTimeout(p, 1, 0), 0);
    uint8_t set[16] = {0x0C};
    ASSERT_EQ(FE_LamEnableLacp(set), 0);
    EXPECT_EQ(info_of(2).rx_state, 3) << "Expired until the partner speaks";

    ASSERT_NO_FATAL_FAILURE(start_lacp_bond(hb));
    ASSERT_TRUE(eventually([] { return info_of(2).rx_state == 5 && info_of(3).rx_state == 5; }, 30000))
        << sh_out(ovs_ctl() + "lacp/show bond0");
    const uint8_t bond_mac[6] = {0x02, 0x00, 0x00, 0x00, 0x32, 0x99};
    for (int p : {2, 3}) {
        const LamPortInfo i = info_of(p);
        EXPECT_STREQ(FE_LacpRcvStateName(i.rx_state), "Current");
        EXPECT_EQ(hex_mac(i.partner_sys_mac), hex_mac(bond_mac));
        EXPECT_EQ(i.partner_sys_pri, 65534) << "Open vSwitch's default system priority";
    }
    // The bond sees the switch as its partner.
    uint8_t sw[6];
    FE_LamGetSystemMac(sw);
    EXPECT_TRUE(eventually([&] {
        return sh_out(ovs_ctl() + "lacp/show bond0").find("partner sys_id: " + hex_mac(sw)) != std::string::npos;
    }, 10000)) << sh_out(ovs_ctl() + "lacp/show bond0");

    // The partner stops: Expired after 3 ticks without LACPDUs, Defaulted
    // after the next 4.
    stop_ovs_switch();
    ASSERT_TRUE(eventually([] { return info_of(2).rx_state == 3; }, 15000));
    EXPECT_EQ(info_of(2).partner_state & 0x08, 0) << "out of sync once expired";
    ASSERT_TRUE(eventually([] { return info_of(2).rx_state == 4; }, 15000));
    const LamPortInfo i = info_of(2);
    EXPECT_EQ(i.partner_sys_pri, 3) << "the partner admin values once defaulted";
    EXPECT_EQ(i.actor_state & 0x40, 0x40);
}

}  // namespace

namespace {

// Trunk group 0 of the chip: its enable bit and member map (chip ports).
struct ChipTrunk {
    bool enabled;
    uint32_t members;
};

}  // namespace

class LacpTrunkLab : public FirmwareLab {
protected:
    ChipTrunk chip_trunk0() {
        const uint64_t global = board_->board().switch_chip().reg("GLOBAL_TRUNK_CTL", 0);
        const uint64_t grp = board_->board().switch_chip().reg("TRUNK_GRP0_CTL", 0);
        return ChipTrunk{(global & 0x2) != 0 && (grp >> 27 & 1) != 0, uint32_t(grp & 0xFFFFFF)};
    }
    uint64_t rx_octets(int uport) {
        return board_->board().switch_chip().counter(unsigned(chip_port(uport)), "RXOCTETS");
    }
    uint64_t tx_multicast(int uport) {
        return board_->board().switch_chip().counter(unsigned(chip_port(uport)), "TXMULTICASTPKTS");
    }
    // Waits out `seconds` of protocol time on user ports `uports`: as many
    // seconds of the board's clock, in which each port has sent at least as
    // many multicast frames (its LACPDUs, a second apart at the rate a fast
    // partner asks for). On a loaded machine the window stretches until the
    // switch has run its periodic transmissions, not only its clock. False
    // when that takes longer than a minute of host time.
    bool protocol_seconds(int seconds, const std::vector<int>& uports) {
        const uint64_t until = plat_ticks() + uint64_t(seconds) * (1000000 / PLAT_TICK_US);
        std::vector<uint64_t> from;
        for (int u : uports) from.push_back(tx_multicast(u));
        return within(
            [&] {
                if (plat_ticks() < until) return false;
                for (size_t i = 0; i < uports.size(); ++i)
                    if (tx_multicast(uports[i]) - from[i] < uint64_t(seconds)) return false;
                return true;
            },
            60000);
    }
    static bool collecting_and_distributing(int index) { return info_of(index).mux_state == 3; }
};

TEST_F(LacpTrunkLab, OpenVswitchBondFormsOneTrunkThatCarriesAndSpreadsTraffic) {
    if (sh("command -v ovs-vswitchd") != 0) GTEST_SKIP() << "Open vSwitch (openvswitch-switch) is needed for the bond";
    if (sh("command -v iperf3") != 0) GTEST_SKIP() << "iperf3 is needed for the traffic over the trunk";
    const Host& hb = add_host("tb", {1, 2}, "02:00:00:00:37:0", "");
    const Host& h3 = add_host("t3", {3}, "02:00:00:00:37:3", "10.0.37.3");
    ASSERT_NO_FATAL_FAILURE(boot());
    uint8_t set[16] = {0x03};  // user ports 1 and 2
    ASSERT_EQ(FE_LamEnableLacp(set), 0);
    ASSERT_NO_FATAL_FAILURE(start_lacp_bond(hb, "bond_mode=balance-tcp other_config:bond-rebalance-interval=1000"));
    // Both records read in one look: the bond's members may still cycle once
    // after joining, and a port leaves the trunk meanwhile.
    LamPortInfo p1{}, p2{};
    ASSERT_TRUE(eventually(
        [&] {
            p1 = info_of(0);
            p2 = info_of(1);
            return p1.mux_state == 3 && p2.mux_state == 3 && p1.trunk_id >= 0 && p2.trunk_id >= 0;
        },
        30000))
        << ovs_lacp_show();
    EXPECT_STREQ(FE_LacpMuxStateName(p1.mux_state), "Collecting and Distributing");
    EXPECT_EQ(p1.agg_id, p2.agg_id) << "one aggregator";
    EXPECT_EQ(p1.trunk_id, 0);
    EXPECT_EQ(p2.trunk_id, 0);
    // The chip's trunk group 0 holds both members.
    const uint32_t both = (1u << chip_port(1)) | (1u << chip_port(2));
    EXPECT_TRUE(eventually([&] { return chip_trunk0().enabled && chip_trunk0().members == both; }, 5000))
        << std::hex << chip_trunk0().members;
    EXPECT_TRUE(log_.wait_for("Trunk group 1 created with ports=", true));
    EXPECT_TRUE(log_.wait_for("Trunk group 1 updated with ports=1,2 ", true));

    // The bond: one aggregator whose partner is the switch, with the
    // factory system priority and the switch's own MAC.
    uint8_t sw[6];
    FE_LamGetSystemMac(sw);
    const std::string lacp_show = ovs_lacp_show();
    EXPECT_NE(lacp_show.find("partner sys_id: " + hex_mac(sw)), std::string::npos) << lacp_show;
    EXPECT_NE(lacp_show.find("partner sys_priority: 30610"), std::string::npos) << lacp_show;
    EXPECT_EQ(lacp_show.find("status: defaulted"), std::string::npos) << lacp_show;
    // Both members name the same partner key: one aggregator on the switch.
    const std::string key = "partner key: " + std::to_string(p1.oper_key) + "\n";
    size_t members = 0;
    for (size_t at = lacp_show.find(key); at != std::string::npos; at = lacp_show.find(key, at + 1)) ++members;
    EXPECT_EQ(members, 2u) << lacp_show;
    // The MAC "eth1" takes: the board's from its factory block, not the
    // built-in default.
    std::string eth1_mac = nvram_get("et1macaddr");
    for (char& c : eth1_mac) c = c == '-' ? ':' : char(std::tolower(c));
    EXPECT_EQ(hex_mac(sw), eth1_mac);
    EXPECT_NE(hex_mac(sw), "00:10:18:58:36:02");

    // A host behind the bond reaches the host on port 3, and TCP flows
    // spread over both members (the bond starts them on one member and
    // moves some at its next rebalancing, each second).
    ASSERT_EQ(sh(in(hb, ip_ + " addr add 10.0.37.1/24 dev br0")), 0);
    ASSERT_EQ(sh(in(hb, ip_ + " link set br0 up")), 0);
    ASSERT_TRUE(eventually([&] { return ping(hb, "10.0.37.3", 1); }, 20000));
    EXPECT_TRUE(ping(hb, "10.0.37.3"));
    ASSERT_EQ(sh(in(h3, "iperf3 -s -D -1 -B 10.0.37.3")), 0);
    const uint64_t rx1 = rx_octets(1), rx2 = rx_octets(2);
    ASSERT_TRUE(eventually([&] { return sh(in(hb, "iperf3 -c 10.0.37.3 -P 8 -t 4 > /dev/null")) == 0; }, 20000));
    const uint64_t got1 = rx_octets(1) - rx1, got2 = rx_octets(2) - rx2;
    EXPECT_GT(got1, 256u * 1024) << got1 << " " << got2 << sh_out(ovs_ctl() + "bond/show bond0");
    EXPECT_GT(got2, 256u * 1024) << got1 << " " << got2 << ovs_lacp_show();

    // Both links down: the hardware trunk goes.
    for (int port : {1, 2}) sh(ip_ + " link set " + cable(port) + " down");
    EXPECT_TRUE(log_.wait_for("Trunk group 1 removed for aggregator " + std::to_string(p1.agg_id)));
    EXPECT_TRUE(eventually([&] { return !chip_trunk0().enabled || chip_trunk0().members == 0; }, 10000))
        << std::hex << chip_trunk0().members;
}

// What the bond's LACP view says of each member: the switch port (partner
// port_id) and its priority (partner port_priority), by member name.
struct PartnerPort {
    int port = -1, priority = -1;
};
std::map<std::string, PartnerPort> partner_ports(const std::string& lacp_show) {
    std::map<std::string, PartnerPort> out;
    std::istringstream in(lacp_show);
    std::string line, member;
    while (std::getline(in, line)) {
        // "member: eth0: current attached" (older releases: "slave: ...")
        for (const std::string head : {"member", "slave"}) {
            if (line.rfind(head, 0) != 0) continue;
            const size_t from = line.find_first_not_of(": ", head.size());
            member = from == std::string::npos ? "" : line.substr(from, line.find(':', from) - from);
        }
        int v = 0;
        if (std::sscanf(line.c_str(), " partner port_id: %d", &v) == 1) out[member].port = v;
        if (std::sscanf(line.c_str(), " partner port_priority: %d", &v) == 1) out[member].priority = v;
    }
    return out;
}

TEST_F(LacpTrunkLab, FiveBondedLinksGiveFourTrunkMembersAndOneStandby) {
    if (sh("command -v ovs-vswitchd") != 0) GTEST_SKIP() << "Open vSwitch (openvswitch-switch) is needed for the bond";
    const Host& hb = add_host("tf", {4, 5, 6, 7, 8}, "02:00:00:00:38:0", "");
    ASSERT_NO_FATAL_FAILURE(boot());
    uint8_t set[16] = {0xF8};  // user ports 4 to 8
    ASSERT_EQ(FE_LamEnableLacp(set), 0);
    ASSERT_NO_FATAL_FAILURE(start_lacp_bond(hb));
    // The switch's system id is the better one (30610 against the bond's
    // 65534): its port priorities decide, and user port 8 is the worst.
    auto settled = [] {
        for (int i = 3; i < 7; ++i)
            if (!collecting_and_distributing(i) || info_of(i).trunk_id != 0) return false;
        return info_of(7).selected == 2;
    };
    const bool ok = eventually(settled, 30000);
    if (!ok) for (int i = 3; i < 8; ++i) FE_LacpDumpPortInfo(i);
    ASSERT_TRUE(ok) << ovs_lacp_show();
    EXPECT_STREQ(FE_LacpSelectedStateName(info_of(7).selected), "Standby");
    EXPECT_EQ(info_of(7).trunk_id, -1);
    uint32_t four = 0;
    for (int u = 4; u <= 7; ++u) four |= 1u << chip_port(u);
    EXPECT_TRUE(eventually([&] { return chip_trunk0().enabled && chip_trunk0().members == four; }, 5000))
        << std::hex << chip_trunk0().members;
    // The trunk forms in a few changes, as the ports join, and never holds
    // the standby port while four better ones are there: the log records
    // every change of the chip's trunk. For ten seconds of protocol time
    // after settling (ten LACPDUs from each port), nothing changes any more.
    auto trunk_changes = [&] {
        std::vector<std::string> out;
        for (const auto& [text, origin] : log_.starting("Trunk group 1 "))
            if (text.find(" with ports=") != std::string::npos || text.find(" removed ") != std::string::npos)
                out.push_back(text);
        return out;
    };
    auto lists_port = [](const std::string& change, int uport) {
        const size_t at = change.find("ports=");
        if (at == std::string::npos) return false;
        std::istringstream list(change.substr(at + 6));
        for (std::string item; std::getline(list, item, ',');) {
            if (item.empty() || !std::isdigit(static_cast<unsigned char>(item[0]))) break;
            if (std::stoi(item) == uport) return true;
            if (item.find(' ') != std::string::npos) break;
        }
        return false;
    };
    auto check_forming = [&](const char* when) {
        const size_t settled_at = trunk_changes().size();
        EXPECT_TRUE(protocol_seconds(10, {4, 5, 6, 7, 8})) << when << ": the switch stopped sending LACPDUs";
        const std::vector<std::string> changes = trunk_changes();
        std::string all;
        for (const std::string& c : changes) all += c + "\n";
        EXPECT_EQ(changes.size(), settled_at) << when << ": the trunk keeps changing\n" << all;
        // Four ports join: each adds itself once and the trunk's members
        // are set again at most once each as they come back from the
        // chip's settling.
        EXPECT_LE(changes.size(), 10u) << when << "\n" << all;
        for (const std::string& c : changes) EXPECT_FALSE(lists_port(c, 8)) << when << ": " << c;
        EXPECT_EQ(chip_trunk0().members, four) << when;
    };
    check_forming("forming");

    // Every link goes and comes back: the same once more.
    for (int u = 4; u <= 8; ++u) sh(ip_ + " link set " + cable(u) + " down");
    EXPECT_TRUE(eventually([&] { return !chip_trunk0().enabled || chip_trunk0().members == 0; }, 10000))
        << std::hex << chip_trunk0().members;
    log_.clear();
    for (int u = 4; u <= 8; ++u) sh(ip_ + " link set " + cable(u) + " up");
    const bool again = eventually(settled, 30000);
    if (!again) for (int i = 3; i < 8; ++i) FE_LacpDumpPortInfo(i);
    ASSERT_TRUE(again) << ovs_lacp_show();
    EXPECT_TRUE(eventually([&] { return chip_trunk0().enabled && chip_trunk0().members == four; }, 5000))
        << std::hex << chip_trunk0().members;
    check_forming("links back");

    // The bond sees each switch port by its user port number with the
    // factory priority 1000 + user port (eth i is wired to port 4 + i).
    auto partner_view = [&](int changed_port, int changed_priority) {
        std::map<std::string, PartnerPort> want;
        for (int i = 0; i < 5; ++i) {
            const int port = 4 + i;
            want["eth" + std::to_string(i)] = PartnerPort{port, port == changed_port ? changed_priority : 1000 + port};
        }
        return want;
    };
    auto same = [](const std::map<std::string, PartnerPort>& a, const std::map<std::string, PartnerPort>& b) {
        if (a.size() != b.size()) return false;
        for (const auto& [name, p] : a) {
            auto it = b.find(name);
            if (it == b.end() || it->second.port != p.port || it->second.priority != p.priority) return false;
        }
        return true;
    };
    // Each look runs ovs-appctl: wait by host time, not by a count of looks.
    std::string shown;
    EXPECT_TRUE(within([&] { return same(partner_ports(shown = ovs_lacp_show()), partner_view(0, 0)); }, 30000))
        << shown;

    // A new priority for port 8 (restarting LACP there): the bond learns it
    // from the switch's LACPDUs; the other members keep theirs.
    ASSERT_EQ(FE_LamSetPortPriority(7, 1000, 1), 0);
    EXPECT_TRUE(within([&] { return same(partner_ports(shown = ovs_lacp_show()), partner_view(8, 1000)); }, 30000))
        << shown;
}

// Link aggregation of the firmware booted in this process, against real
// peers in network namespaces: a host's marker PDU answered through the
// chip and the port abstraction layer, and Open vSwitch's user-space bond
// as LACP partner (real time: the partner runs on the host's clock).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "protocols/lacp/lacp.h"
#include "tests/system/firmware_lab.h"

namespace {

using nstest::FirmwareLab;
using nstest::Host;
using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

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

    // The bond's LACP sends only on members it may enable: with no partner
    // yet that takes the active-backup fallback, and a carrier change after
    // the members joined for the bond to notice them.
    ASSERT_NO_FATAL_FAILURE(start_ovs_bond(
        hb, "lacp=active other_config:lacp-time=fast other_config:bond-detect-mode=miimon "
            "other_config:lacp-fallback-ab=true"));
    for (const char* eth : {"eth0", "eth1"}) {
        sh(in(hb, ip_ + " link set " + eth + " down"));
        sh(in(hb, ip_ + " link set " + eth + " up"));
    }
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

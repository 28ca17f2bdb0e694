// The DHCP relay on the wire: the firmware booted here in lab mode
// (192.168.1.254), dnsmasq on front port 1
// in the management VLAN, and a client on port 5 that speaks VLAN 20 tagged
// (python3-scapy raw sockets, tests/system/relay_peer.py), and an observer
// on port 2 in the management VLAN, with captures on the three hosts. Needs root, network namespaces, /dev/net/tun, dnsmasq and
// python3-scapy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "core/sal_dpc.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "managers/managers.h"
#include "managers/vlanmgr.h"
#include "netservices/net_util.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_vlan.h"
#include "tests/system/lab_inprocess.h"
#include "tests/system/lab_web_client.h"

namespace {

using Bytes = std::vector<uint8_t>;
using nstest::sh;
using testsupport::eventually;

constexpr const char* PY = "/usr/bin/python3";
constexpr int SERVER_PORT = 1, OBSERVER_PORT = 2, CLIENT_PORT = 5, CLIENT_VID = 20;
// The hosts' MACs: add_host appends the interface index.
const Bytes SERVER_MAC = {0x02, 0x00, 0x00, 0x00, 0x01, 0x00};
const Bytes CLIENT_MAC = {0x02, 0x00, 0x00, 0x00, 0x05, 0x00};
constexpr const char* SERVER_MAC_TEXT = "02:00:00:00:01:00";
constexpr const char* OBSERVER_MAC_TEXT = "02:00:00:00:02:00";
const Bytes OWN_IP = {192, 168, 1, 254}, SERVER_IP = {192, 168, 1, 1};

// Where the relayed frames put things (untagged; +4 behind a tag).
constexpr size_t IP_AT = 14, UDP_AT = 34, MSG_AT = 42, OPTIONS_AT = MSG_AT + 240;

Bytes hex_bytes(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

Bytes slice(const Bytes& f, size_t at, size_t n) {
    return at + n <= f.size() ? Bytes(f.begin() + long(at), f.begin() + long(at + n)) : Bytes{};
}

// The Internet checksum over a run of bytes: 0 when the run holds its own.
uint16_t fold(const Bytes& b) {
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 2) sum += uint32_t(b[i] << 8 | (i + 1 < b.size() ? b[i + 1] : 0));
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

// A frame with its 802.1Q tag taken out; the tag's VLAN in *vid (0 none).
Bytes untag(const Bytes& f, int* vid) {
    *vid = 0;
    if (f.size() < 18 || f[12] != 0x81 || f[13] != 0x00) return f;
    *vid = (f[14] << 8 | f[15]) & 0x0fff;
    Bytes out(f.begin(), f.begin() + 12);
    out.insert(out.end(), f.begin() + 16, f.end());
    return out;
}

uint32_t xid_of(const Bytes& f) {
    return f.size() < MSG_AT + 8 ? 0 : uint32_t(f[MSG_AT + 4] << 24 | f[MSG_AT + 5] << 16 | f[MSG_AT + 6] << 8 | f[MSG_AT + 7]);
}

// The value of option `code` in an untagged DHCP frame; empty when absent.
Bytes option(const Bytes& f, uint8_t code) {
    for (size_t at = OPTIONS_AT; at + 1 < f.size() && f[at] != 255;) {
        if (f[at] == 0) {
            ++at;
            continue;
        }
        if (f[at] == code) return slice(f, at + 2, f[at + 1]);
        at += 2 + f[at + 1];
    }
    return {};
}

// 1 when the switch's CPU port is a member of the VLAN, 0 when not, -1
// when the VLAN does not exist.
int cpu_port_in(int vid) {
    bcmx_lport_t cpu = 0;
    bcmx_unit_cpu_lport_get(0, &cpu);
    bcmx_lplist_t members{}, untagged{};
    bcmx_lplist_init(&members, 0, 0);
    bcmx_lplist_init(&untagged, 0, 0);
    int in = -1;
    if (bcmx_vlan_port_get(bcm_vlan_t(vid), &members, &untagged) == 0) in = bcmx_lplist_find(&members, cpu) >= 0 ? 1 : 0;
    bcmx_lplist_free(&members);
    bcmx_lplist_free(&untagged);
    return in;
}

std::string relay_server() {
    char server[DHCPRELAY_SERVER_SIZE + 1] = {};
    dhcprelay_server_get(server);
    return server;
}

std::vector<uint16_t> relay_vlans() {
    uint16_t list[DHCPRELAY_VLAN_COUNT] = {};
    dhcprelay_vlans_get(list);
    return std::vector<uint16_t>(list, list + DHCPRELAY_VLAN_COUNT);
}

class RelayLab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (sh("command -v dnsmasq") != 0) GTEST_SKIP() << "dnsmasq is not installed";
        if (sh(std::string(PY) + " -c 'import scapy.all'") != 0) GTEST_SKIP() << "python3-scapy is not installed";
    }

    std::string peer(const std::string& args) const {
        const std::string here = __FILE__;
        return std::string(PY) + " " + here.substr(0, here.rfind('/')) + "/relay_peer.py " + args;
    }
    // Captures of the DHCP frames on each host's eth0, into files, started
    // together.
    void capture_both() {
        at_server_ = dir_ + "/server.hex";
        at_client_ = dir_ + "/client.hex";
        at_observer_ = dir_ + "/observer.hex";
        spawn(*server_, peer("capture eth0 " + at_server_), dir_ + "/server.log");
        spawn(*client_, peer("capture eth0 " + at_client_), dir_ + "/client.log");
        spawn(*observer_, peer("capture eth0 " + at_observer_), dir_ + "/observer.log");
        for (const std::string& f : {at_server_, at_client_, at_observer_})
            EXPECT_TRUE(eventually([&] { return text(f).rfind("ready\n", 0) == 0; }, 20000)) << f;
    }
    // The first captured message with transaction id `xid` and BOOTP op
    // `op` (1 request, 2 reply), untagged, its tag's VLAN in *vid; empty
    // when there is none. With `in_vlan`, only one tagged with that VLAN.
    static Bytes find(const std::string& file, uint32_t xid, uint8_t op, int* vid, int in_vlan = -1) {
        std::istringstream in(text(file));
        for (std::string line; std::getline(in, line);) {
            if (line == "ready") continue;
            Bytes u = untag(hex_bytes(line), vid);
            if (in_vlan >= 0 && *vid != in_vlan) continue;
            if (u.size() > MSG_AT + 8 && u[MSG_AT] == op && xid_of(u) == xid) return u;
        }
        return {};
    }
    // Sends one DISCOVER per transaction id, in order; `forged` ones carry
    // an option 82 of the client's making.
    bool discover(std::initializer_list<uint32_t> xids, uint32_t forged = 0) {
        std::string args;
        for (uint32_t xid : xids) {
            char x[16];
            std::snprintf(x, sizeof x, " %08x%s", xid, xid == forged ? ":agent" : "");
            args += x;
        }
        return sh(in(*client_, peer("discover eth0 " + std::to_string(CLIENT_VID) + args))) == 0;
    }
    // One request from the client in VLAN 20: DHCP message type `type`,
    // hops and giaddr as given.
    bool request(uint32_t xid, int type, int hops, const std::string& giaddr) {
        char args[96];
        std::snprintf(args, sizeof args, " %08x %d %d %s", xid, type, hops, giaddr.c_str());
        return sh(in(*client_, peer("request eth0 " + std::to_string(CLIENT_VID) + args))) == 0;
    }
    // Sends DISCOVERs with `xid` until the server's capture holds the
    // relayed one (the relay asks for the server's MAC every 2 s and
    // relays nothing before it knows it); empty when none came.
    Bytes relayed(uint32_t xid) {
        int vid = 0;
        Bytes f;
        eventually([&] {
            EXPECT_TRUE(discover({xid}));
            return eventually([&] { return !(f = find(at_server_, xid, 1, &vid)).empty(); }, 1000);
        }, 30);
        return f;
    }

    // Server on port 1 (VLAN 1) with dnsmasq, client on port 5 tagged in
    // VLAN 20, captures on both hosts; the relay still off.
    void start_lab() {
        server_ = &add_host("srv", {SERVER_PORT}, "02:00:00:00:01:0", "192.168.1.1");
        client_ = &add_host("cli", {CLIENT_PORT}, "02:00:00:00:05:0", "");
        observer_ = &add_host("obs", {OBSERVER_PORT}, "02:00:00:00:02:0", "");
        ASSERT_NO_FATAL_FAILURE(boot_lab());
        held_upbmp members(board_info.uport_count), untagged(board_info.uport_count);
        upbmp_add(&members.b, CLIENT_PORT);
        ASSERT_EQ(vyx_vlanmgr_set(CLIENT_VID, &members.b, &untagged.b), 0);
        sal_dpc_drain();
        capture_both();
        spawn(*server_, "dnsmasq --keep-in-foreground --user=root --interface=eth0 --bind-interfaces --port=0"
                        " --no-resolv --no-hosts --dhcp-leasefile=" + dir_ + "/leases"
                        " --dhcp-range=192.168.1.100,192.168.1.100,255.255.255.0,1h");
        ASSERT_NO_FATAL_FAILURE(wait_listening(*server_, 'u', 67));
        const char* mac = nvram_get("et1macaddr");
        ASSERT_NE(mac, nullptr);
        uint8_t m[6];
        ASSERT_EQ(net_util_macaddr_parse(mac, m), 0);
        own_mac_.assign(m, m + 6);
    }
    // The lab with the relay on through its settings item (relay VLAN 20).
    void start_relay() {
        ASSERT_NO_FATAL_FAILURE(start_lab());
        const uint16_t vlans[DHCPRELAY_VLAN_COUNT] = {CLIENT_VID};
        ASSERT_EQ(dhcprelay_vlans_set(vlans), 1);
        const char server[DHCPRELAY_SERVER_SIZE] = "192.168.1.1";
        ASSERT_EQ(dhcprelay_server_set(server), 1);
        ASSERT_EQ(dhcprelay_enable_set(1), 1);
        ASSERT_EQ(settings_save_item("dhcprelayinfo"), 1);
        ASSERT_EQ(settings_load_item("dhcprelayinfo"), 1);
        ASSERT_TRUE(log_.wait_for("Dhcp Relay Init!"));
        sal_dpc_drain();
    }

    const nstest::Host* server_ = nullptr;
    const nstest::Host* client_ = nullptr;
    const nstest::Host* observer_ = nullptr;
    std::string at_server_, at_client_, at_observer_;
    Bytes own_mac_;
};

TEST_F(RelayLab, DiscoverReachesDnsmasqWithAgentInformationAndTheOfferReachesTheClientWithout) {
    ASSERT_NO_FATAL_FAILURE(start_relay());
    // The relayed DISCOVER: the 590-byte frame from the switch to the
    // server's MAC and address, hops + 1, giaddr, option 82 naming VLAN 20,
    // port 5 and the client's MAC, then a new end option.
    const uint32_t xid = 0x5a5a0001;
    const Bytes f = relayed(xid);
    ASSERT_EQ(f.size(), 590u) << text(at_server_);
    EXPECT_EQ(slice(f, 0, 6), SERVER_MAC);
    EXPECT_EQ(slice(f, 6, 6), own_mac_);
    EXPECT_EQ(slice(f, IP_AT, 10), (Bytes{0x45, 0, 0x02, 0x40, 0, 0, 0, 0, 64, 17}));
    EXPECT_EQ(slice(f, IP_AT + 12, 4), OWN_IP);
    EXPECT_EQ(slice(f, IP_AT + 16, 4), SERVER_IP);
    EXPECT_EQ(fold(slice(f, IP_AT, 20)), 0);
    EXPECT_EQ(slice(f, UDP_AT, 6), (Bytes{0, 68, 0, 67, 0x02, 0x2c}));
    Bytes pseudo = OWN_IP;
    pseudo.insert(pseudo.end(), SERVER_IP.begin(), SERVER_IP.end());
    pseudo.insert(pseudo.end(), {0, 17, 0x02, 0x2c});
    const Bytes udp = slice(f, UDP_AT, 556);
    pseudo.insert(pseudo.end(), udp.begin(), udp.end());
    EXPECT_EQ(fold(pseudo), 0);
    EXPECT_EQ(f[MSG_AT + 3], 1) << "hops";
    EXPECT_EQ(slice(f, MSG_AT + 24, 4), OWN_IP) << "giaddr";
    EXPECT_EQ(slice(f, MSG_AT + 28, 6), CLIENT_MAC);
    Bytes options = {53, 1, 1, 82, 18, 0x01, 0x06, 0x00, 0x04, 0x00, 0x14, 0x01, 0x05, 0x02, 0x08, 0x00, 0x06};
    options.insert(options.end(), CLIENT_MAC.begin(), CLIENT_MAC.end());
    options.push_back(255);
    EXPECT_EQ(slice(f, OPTIONS_AT, options.size()), options);

    // dnsmasq answers the relay with the agent information; the OFFER
    // reaches the client tagged in VLAN 20, broadcast from the switch,
    // without it.
    int vid = -1;
    Bytes answer, offer;
    ASSERT_TRUE(eventually([&] { return !(answer = find(at_server_, xid, 2, &vid)).empty(); }, 20000)) << text(at_server_);
    EXPECT_EQ(option(answer, 82), slice(options, 5, 18));
    ASSERT_TRUE(eventually([&] { return !(offer = find(at_client_, xid, 2, &vid)).empty(); }, 20000)) << text(at_client_);
    EXPECT_EQ(vid, CLIENT_VID);
    EXPECT_EQ(offer.size(), 590u);
    Bytes from = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    from.insert(from.end(), own_mac_.begin(), own_mac_.end());
    EXPECT_EQ(slice(offer, 0, 12), from);
    EXPECT_EQ(slice(offer, IP_AT + 12, 8), (Bytes{192, 168, 1, 254, 255, 255, 255, 255}));
    EXPECT_EQ(fold(slice(offer, IP_AT, 20)), 0);
    EXPECT_EQ(slice(offer, UDP_AT, 4), (Bytes{0, 67, 0, 68}));
    EXPECT_EQ(slice(offer, MSG_AT + 16, 4), (Bytes{192, 168, 1, 100})) << "yiaddr";
    EXPECT_EQ(option(offer, 53), Bytes{2});
    EXPECT_TRUE(option(offer, 82).empty());
}

TEST_F(RelayLab, ClientMessageWithItsOwnAgentInformationIsDropped) {
    ASSERT_NO_FATAL_FAILURE(start_relay());
    // Once the relay works, a forged DISCOVER and then a plain one: the
    // plain one reaches the server, the forged one never does.
    ASSERT_EQ(relayed(0x5a5a0001).size(), 590u) << text(at_server_);
    ASSERT_TRUE(discover({0x5a5a0002, 0x5a5a0003}, 0x5a5a0002));
    int vid = 0;
    ASSERT_TRUE(eventually([&] { return !find(at_server_, 0x5a5a0003, 1, &vid).empty(); }, 20000)) << text(at_server_);
    EXPECT_TRUE(find(at_server_, 0x5a5a0002, 1, &vid).empty()) << text(at_server_);
    // The client's capture did see its forged DISCOVER go out.
    EXPECT_FALSE(find(at_client_, 0x5a5a0002, 1, &vid).empty()) << text(at_client_);
}

TEST_F(RelayLab, RelaySetOnFromThePagesRelaysWithAgentInformationAndOffClearsItAll) {
    ASSERT_NO_FATAL_FAILURE(start_lab());
    nstest::LabWebClient web(ip_ + " netns exec " + server_->ns);
    ASSERT_TRUE(web.login());
    ASSERT_EQ(cpu_port_in(CLIENT_VID), 0);
    // The VLAN page's list, then the mode page's server, as the pages post them.
    EXPECT_NE(web.post("/setvlan_interface.cgi", "vlan_interface=20").find(" <option>20</option> "), std::string::npos);
    EXPECT_EQ(cpu_port_in(CLIENT_VID), 1);
    const std::string on = web.post("/dhcprelay.cgi", "mode=1&ip1=192.168.1.1");
    EXPECT_NE(on.find("<option value=\"1\" selected>Enabled"), std::string::npos) << on;
    EXPECT_NE(on.find("value=\"192.168.1.1\""), std::string::npos) << on;
    ASSERT_TRUE(log_.wait_for("Dhcp Relay Init!"));

    // The client's DISCOVER reaches dnsmasq with option 82 naming VLAN 20
    // and port 5; the OFFER reaches the client in VLAN 20 without it.
    const uint32_t xid = 0x5a5a0101;
    const Bytes f = relayed(xid);
    ASSERT_EQ(f.size(), 590u) << text(at_server_);
    Bytes agent = {0x01, 0x06, 0x00, 0x04, 0x00, 0x14, 0x01, 0x05, 0x02, 0x08, 0x00, 0x06};
    agent.insert(agent.end(), CLIENT_MAC.begin(), CLIENT_MAC.end());
    EXPECT_EQ(option(f, 82), agent);
    int vid = -1;
    Bytes offer;
    ASSERT_TRUE(eventually([&] { return !(offer = find(at_client_, xid, 2, &vid)).empty(); }, 20000)) << text(at_client_);
    EXPECT_EQ(vid, CLIENT_VID);
    EXPECT_EQ(option(offer, 53), Bytes{2});
    EXPECT_TRUE(option(offer, 82).empty());

    // What cannot be stored whole changes nothing and is logged.
    for (const char* bad : {"mode=1&ip1=192.168.1.1.1", "mode=1&ip1=192.168.001.1", "mode=1&ip1=1.2.3",
                            "mode=1&ip1=1.2.3.256", "mode=1&ip1=+1.2.3.4", "mode=1&ip1=1111.2.3.4", "mode=1"}) {
        log_.clear();
        web.post("/dhcprelay.cgi", bad);
        EXPECT_TRUE(log_.wait_for("DHCP relay not changed: invalid server address")) << bad;
        EXPECT_EQ(relay_server(), "192.168.1.1") << bad;
    }
    for (const char* bad : {"vlan_interface=1,2,3,4,5,6,7,8,9", "vlan_interface=1000,1001,1002,1003,1004,1005,1006,1007,",
                            "vlan_interface=20,x", "vlan_interface=4095"}) {
        log_.clear();
        web.post("/setvlan_interface.cgi", bad);
        EXPECT_TRUE(log_.wait_for("DHCP relay VLANs not changed: invalid VLAN list")) << bad;
        EXPECT_EQ(relay_vlans(), (std::vector<uint16_t>{20, 0, 0, 0, 0, 0, 0, 0})) << bad;
    }
    EXPECT_EQ(cpu_port_in(1000), -1);

    // Enabled again while it runs: restarted with the new server, the
    // VLAN list kept.
    log_.clear();
    web.post("/dhcprelay.cgi", "mode=1&ip1=192.168.1.2");
    EXPECT_TRUE(log_.wait_for("Dhcp Relay Exit!"));
    EXPECT_TRUE(log_.wait_for("Dhcp Relay Init!"));
    EXPECT_EQ(relay_server(), "192.168.1.2");
    EXPECT_EQ(relay_vlans(), (std::vector<uint16_t>{20, 0, 0, 0, 0, 0, 0, 0}));

    // Off: "Disabled" and 0.0.0.0, no relay VLAN, the CPU port in the
    // management VLAN only.
    web.post("/dhcprelay.cgi", "mode=0");
    const std::string off = web.get("/dhcp_relay.htm");
    EXPECT_NE(off.find("<option value=\"0\" selected>Disabled"), std::string::npos) << off;
    EXPECT_NE(off.find("<option value=\"1\"  >Enabled"), std::string::npos) << off;
    EXPECT_NE(off.find("value=\"0.0.0.0\""), std::string::npos) << off;
    EXPECT_EQ(relay_vlans(), std::vector<uint16_t>(DHCPRELAY_VLAN_COUNT, 0));
    EXPECT_EQ(web.get("/dhcp_relay_option.htm").find("<option>"), std::string::npos);
    EXPECT_EQ(cpu_port_in(CLIENT_VID), 0);
    EXPECT_EQ(cpu_port_in(1), 1);

    // The list 0, 5, empty, 7 stores 5 and 7 and puts the CPU port in both.
    held_upbmp members(board_info.uport_count), untagged(board_info.uport_count);
    for (int v : {5, 7}) ASSERT_EQ(vyx_vlanmgr_set(v, &members.b, &untagged.b), 0);
    web.post("/setvlan_interface.cgi", "vlan_interface=0,5,,7");
    EXPECT_EQ(relay_vlans(), (std::vector<uint16_t>{5, 7, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cpu_port_in(5), 1);
    EXPECT_EQ(cpu_port_in(7), 1);
}

}  // namespace

namespace {

// A relayed request goes to the server's port alone: the observer on
// another port of the management VLAN sees none of a run of DISCOVERs. The
// relay's rules for requests: hops up to 16 relayed (one more on the way
// out), above it dropped; one another relay passed on (giaddr set) relayed
// with its giaddr and no agent information of ours; DHCPINFORM relayed like
// a DISCOVER. Replies are taken only from where the server is: an OFFER
// from the observer's port with the server's address (its own MAC, then the
// server's) never reaches the client, while the server's do.
TEST_F(RelayLab, RequestsGoToTheServerOnlyAndRepliesComeOnlyFromIt) {
    ASSERT_NO_FATAL_FAILURE(start_relay());
    ASSERT_EQ(relayed(0x5a5a0201).size(), 590u) << text(at_server_);
    std::vector<uint32_t> run;
    for (uint32_t x = 0x5a5a0210; x < 0x5a5a0220; ++x) run.push_back(x);
    for (uint32_t x : run) ASSERT_TRUE(discover({x}));
    int vid = 0;
    ASSERT_TRUE(eventually([&] { return !find(at_server_, run.back(), 1, &vid).empty(); }, 20000)) << text(at_server_);
    run.push_back(0x5a5a0201);
    for (uint32_t x : run) EXPECT_TRUE(find(at_observer_, x, 1, &vid).empty()) << std::hex << x;

    const struct Case {
        const char* what;
        uint32_t xid;
        int type, hops;
        std::string giaddr;
        bool relayed;
        int hops_out;
        Bytes giaddr_out;
        bool agent;  // our option 82 added
    } cases[] = {
        {"hops 16", 0x5a5a0301, 1, 16, "0.0.0.0", true, 17, OWN_IP, true},
        {"hops 17", 0x5a5a0302, 1, 17, "0.0.0.0", false, 0, {}, false},
        {"giaddr set", 0x5a5a0303, 1, 1, "10.0.0.1", true, 2, {10, 0, 0, 1}, false},
        {"DHCPINFORM", 0x5a5a0304, 8, 0, "0.0.0.0", true, 1, OWN_IP, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(request(k.xid, k.type, k.hops, k.giaddr));
        // A plain DISCOVER after it: once that one is relayed, so is the
        // case's, unless it was dropped.
        ASSERT_TRUE(discover({k.xid + 0x100}));
        ASSERT_TRUE(eventually([&] { return !find(at_server_, k.xid + 0x100, 1, &vid).empty(); }, 20000))
            << text(at_server_);
        const Bytes f = find(at_server_, k.xid, 1, &vid);
        if (!k.relayed) {
            EXPECT_TRUE(f.empty());
            continue;
        }
        ASSERT_EQ(f.size(), 590u);
        EXPECT_EQ(f[MSG_AT + 3], k.hops_out);
        EXPECT_EQ(slice(f, MSG_AT + 24, 4), k.giaddr_out);
        EXPECT_EQ(option(f, 53), Bytes{uint8_t(k.type)});
        EXPECT_EQ(option(f, 82).empty(), !k.agent);
        EXPECT_TRUE(find(at_observer_, k.xid, 1, &vid).empty());
    }

    // Forged OFFERs from the observer's port, then a real exchange: the
    // client gets the server's OFFER in VLAN 20 and neither forged one (the
    // chip floods them in VLAN 1 as they are, which is not the relay's).
    char own[18];
    std::snprintf(own, sizeof own, "%02x:%02x:%02x:%02x:%02x:%02x", own_mac_[0], own_mac_[1], own_mac_[2], own_mac_[3],
                  own_mac_[4], own_mac_[5]);
    for (const auto& [src, xid] : {std::pair{OBSERVER_MAC_TEXT, 0x5a5a0501u}, std::pair{SERVER_MAC_TEXT, 0x5a5a0502u}}) {
        char args[96];
        std::snprintf(args, sizeof args, "reply eth0 %s %s %08x", src, own, xid);
        ASSERT_EQ(sh(in(*observer_, peer(args))), 0);
    }
    const uint32_t real = 0x5a5a0503;
    ASSERT_TRUE(discover({real}));
    ASSERT_TRUE(eventually([&] { return !find(at_client_, real, 2, &vid, CLIENT_VID).empty(); }, 20000))
        << text(at_client_);
    EXPECT_TRUE(find(at_client_, 0x5a5a0501, 2, &vid, CLIENT_VID).empty()) << "forged from the observer's own MAC";
    EXPECT_TRUE(find(at_client_, 0x5a5a0502, 2, &vid, CLIENT_VID).empty()) << "forged with the server's MAC";
}

}  // namespace

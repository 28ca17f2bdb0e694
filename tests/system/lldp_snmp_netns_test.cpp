// The LLDP MIB modules of the firmware booted in this process in lab mode,
// asked through the switch by Debian's snmp tools from a manager on port 5,
// with lldpd in network namespaces as the neighbours on port 3 and on g1.
// The firmware's clock runs ten times the host's, so neighbours age out in
// host seconds; lldpd runs on the host's clock.
// Needs root, network namespaces, lldpd and the snmp tools.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/board_info.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "platform/clock.h"
#include "protocols/lldp/lldp.h"
#include "snmp/lldp_prov.h"
#include "snmp/snmp_agent.h"
#include "tests/system/snmp_lab.h"

namespace {

using nstest::eventually;
using nstest::sh;
using nstest::sh_out;

constexpr int kWaitMs = 60000;
const std::string LLDP = "1.0.8802.1.1.2.";
const std::string DOT1 = "1.0.8802.1.1.2.1.5.32962.";
const std::string DOT3 = "1.0.8802.1.1.2.1.5.4623.";
const std::string MED = "1.0.8802.1.1.2.1.5.10247.";

// Fault injection on (1,7), after the provider: while set, port 3's
// neighbour reads as gone at the column read (as when it ages out between
// a walk's port list and its read).
std::atomic<bool> g_port3_gone{false};
unsigned port3_gone(int, int, void* block, void*) {
    auto* r = static_cast<snmpprov_lldp_request*>(block);
    if (g_port3_gone.load() && r->table == 7 && r->selector == 44 && r->port == 2) r->status = -7;
    return 0;
}

class LldpSnmpLab : public nstest::SnmpLabBase {
protected:
    void SetUp() override {
        SnmpLabBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (sh("command -v lldpd") != 0 || sh("command -v lldpcli") != 0) GTEST_SKIP() << "lldpd is not installed";
    }
    void TearDown() override {
        for (const std::string& pgid : groups_) sh("/bin/kill -s KILL -- -" + pgid);
        SnmpLabBase::TearDown();
    }
    // The switch booted with its clock ten times the host's and the manager
    // on 192.168.1.50 configured; LLDP still stopped.
    void boot_and_configure() {
        plat_clock_set_scale(10);
        ASSERT_NO_FATAL_FAILURE(boot_lab());
        ASSERT_NO_FATAL_FAILURE(configure("192.168.1.50", {}));
        ASSERT_TRUE(eventually([&] { return get("1.3.6.1.2.1.1.1.0").find("L2 SNMP Switch") != std::string::npos; },
                               30000));
    }
    // Reads wait long enough for an agent on a loaded machine.
    std::string read(const std::string& verb, const std::string& args) {
        return sh_out(
            in(*mgr_, "snmp" + verb + " -On -m '' -v2c -t 5 -r 3 -c pubtest 192.168.1.254 " + args + " 2>&1"));
    }
    std::string get(const std::string& oids) { return read("get", oids); }
    // A set is sent once, with time to spare: a retransmission the agent
    // answered late would apply (and save) it twice.
    std::string set(const std::string& args) {
        return sh_out(in(*mgr_, "snmpset -On -m '' -v2c -t 20 -r 0 -c pubtest 192.168.1.254 " + args + " 2>&1"));
    }
    std::string walk(const std::string& oid) { return read("walk", oid); }
    std::string sock(const nstest::Host& h) const { return "/tmp/" + h.ns + "lldpd.sock"; }
    std::string lldpcli(const nstest::Host& h, const std::string& args) {
        return sh_out(in(h, "lldpcli -u " + sock(h) + " " + args));
    }
    // lldpd on the host's eth0 in a process group of its own, sending every
    // second of the host's with TTL 40 (4 s of the host's), as `name`.
    std::string start_lldpd(const nstest::Host& h, const std::string& name, const std::string& options = "") {
        const std::string pid = sh_out(in(h, "sh -c 'setsid lldpd -d -u " + sock(h) + " -I eth0 " + options +
                                                 " > /tmp/" + h.ns + "lldpd.log 2>&1 & echo $!'"));
        groups_.push_back(pid.substr(0, pid.find('\n')));
        // Ready once it lists eth0 as its own (its LLDP socket open), not
        // only once its control socket answers.
        EXPECT_TRUE(eventually([&] {
            return sh(in(h, "lldpcli -u " + sock(h) + " show interfaces -f keyvalue") + " | grep -q '^lldp.eth0.status='") == 0;
        }, kWaitMs));
        lldpcli(h, "configure lldp tx-interval 1");
        lldpcli(h, "configure lldp tx-hold 40");
        lldpcli(h, "configure system hostname " + name);
        return groups_.back();
    }
    int saves() { return log_.count("Current settings for item 'LLDP' saved"); }

    std::vector<std::string> groups_;
};

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Local objects and every write path, without a neighbour.
TEST_F(LldpSnmpLab, LocalObjectsAndTheWritePaths) {
    mgr_ = &add_host("lm", {5}, "02:00:00:00:05:0", "192.168.1.50");
    ASSERT_NO_FATAL_FAILURE(boot_and_configure());

    // Stopped: the subtree holds no object, though the agent answers.
    ASSERT_EQ(FE_LLDP_IsStarted(), 0u);
    const std::string stopped = walk("1.0.8802.1.1.2");
    EXPECT_FALSE(has(stopped, ".1.0.8802.1.1.2.")) << stopped;
    EXPECT_TRUE(has(get("1.3.6.1.2.1.1.1.0"), "L2 SNMP Switch")) << "the agent still answers";
    EXPECT_TRUE(has(set(LLDP + "1.1.1.0 i 40"), "commitFailed"));

    ASSERT_EQ(FE_LLDP_Start(), 1);
    const std::string started = walk("1.0.8802.1.1.2");
    EXPECT_TRUE(has(started, ".1.0.8802.1.1.2.1.1.1.0 = INTEGER: 30")) << started;
    // A 10/100 port's advertised capability is the IEEE bit string:
    // 10BASE-T and 100BASE-TX, half and full duplex each (not the switch
    // API's ability mask, 00 0F).
    const std::string cap = get(DOT3 + "1.2.1.1.3.1");
    EXPECT_TRUE(has(cap, "Hex-STRING: 6C 00")) << cap;

    // The management address: one row, instance subtype 1 and the four
    // octets of 192.168.1.254; its length 5 and the agent's sysObjectID.
    const std::string man = walk(LLDP + "1.3.8");
    EXPECT_TRUE(has(man, ".1.0.8802.1.1.2.1.3.8.1.2.1.192.168.1.254 = Hex-STRING: C0 A8 01 FE")) << man;
    EXPECT_TRUE(has(man, ".1.0.8802.1.1.2.1.3.8.1.3.1.192.168.1.254 = INTEGER: 5")) << man;
    EXPECT_TRUE(has(man, ".1.0.8802.1.1.2.1.3.8.1.6.1.192.168.1.254 = OID: .1.3.6.1.4.1.32473.1")) << man;
    EXPECT_EQ(man.find(".1.0.8802.1.1.2.1.3.8.1.2.1.", man.find(".1.0.8802.1.1.2.1.3.8.1.2.1.") + 1),
              std::string::npos)
        << "one row: " << man;

    // Per-port rows 1..26 and no 27th.
    const std::string admin = walk(LLDP + "1.1.6.1.2");
    EXPECT_TRUE(has(admin, ".1.0.8802.1.1.2.1.1.6.1.2.1 = INTEGER: 3")) << admin;
    EXPECT_TRUE(has(admin, ".1.0.8802.1.1.2.1.1.6.1.2.26 = INTEGER: 3")) << admin;
    EXPECT_FALSE(has(admin, ".1.0.8802.1.1.2.1.1.6.1.2.27")) << admin;

    // The management-address transmit ports: 4 octets, g1 and g2 the top
    // bits of the fourth.
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(24, 1), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(25, 1), 0);
    EXPECT_TRUE(has(get(LLDP + "1.1.7.1.1.1"), "Hex-STRING: 00 00 00 C0"));
    ASSERT_EQ(FE_LLDP_SetPortEnableTxTLVs(1, 0x08), 0);
    EXPECT_TRUE(has(get(LLDP + "1.1.6.1.4.2"), "Hex-STRING: 10")) << "agent bit 0x08 is MIB bit 3";

    // The SET cases: the answer, then what the agent holds.
    struct set_case {
        std::string args, answer;
        bool saved;
    };
    const set_case cases[] = {
        {LLDP + "1.1.1.0 i 4", "wrongValue", false},
        {LLDP + "1.1.1.0 s x", "wrongType", false},
        {LLDP + "1.1.2.0 i 11", "wrongValue", false},
        {LLDP + "1.1.4.0 i 20", "commitFailed", false},  // above a quarter of the interval
        {LLDP + "1.1.1.0 i 40", "INTEGER: 40", true},
        {LLDP + "1.1.6.1.4.1 x 8000", "wrongLength", false},
        {LLDP + "1.1.6.1.4.1 i 1", "wrongType", false},
        {LLDP + "1.1.6.1.4.1 x 80", "Hex-STRING: 80", true},
        {LLDP + "1.1.6.1.3.4 i 3", "wrongValue", false},
        {LLDP + "1.1.6.1.3.4 i 1", "INTEGER: 1", true},
        {LLDP + "1.1.6.1.2.27 i 1", "notWritable", false},
        {LLDP + "1.1.7.1.1.1 x 000000", "wrongLength", false},
        {LLDP + "1.1.7.1.1.1 x 0000000000", "wrongLength", false},
        {LLDP + "1.1.7.1.1.1 x 80000040", "Hex-STRING: 80 00 00 40", true},
        {DOT1 + "1.1.2.1.1.3 i 2", "INTEGER: 2", true},
        {DOT1 + "1.1.2.1.1.3 i 3", "wrongValue", false},
        {DOT3 + "1.1.1.1.1.1 x 80", "Hex-STRING: 80", true},
        {DOT3 + "1.1.1.1.1.1 x 8000", "wrongLength", false},
        {MED + "1.1.3.0 i 4", "wrongType", false},
        {MED + "1.1.3.0 u 11", "wrongValue", false},
        {MED + "1.1.3.0 u 4", "Gauge32: 4", true},
        {MED + "1.1.2.1.2.1 x 80", "Hex-STRING: 80", true},
        {MED + "1.1.2.1.3.2 i 0", "wrongValue", false},
        {MED + "1.2.9.1.2.1.2 x 00", "commitFailed", false},
        {MED + "1.2.9.1.2.1.2 x 0000", "wrongLength", false},
    };
    ASSERT_EQ(FE_LLDP_SetPortEnable8021TxTLVs(2, 0x0F), 0);
    for (const set_case& c : cases) {
        const int before = saves();
        const std::string out = set(c.args);
        EXPECT_TRUE(has(out, c.answer)) << c.args << ": " << out;
        if (c.saved)
            EXPECT_TRUE(eventually([&] { return saves() == before + 1; }, 20000)) << c.args;
        else
            EXPECT_EQ(saves(), before) << c.args;
    }
    uint16_t interval = 0;
    uint8_t hold = 0, mask = 0;
    ASSERT_EQ(FE_LLDP_GetTTL(&interval, &hold), 0);
    EXPECT_EQ(interval, 40);
    EXPECT_EQ(hold, 4);
    ASSERT_EQ(FE_LLDP_GetPortEnableTxTLVs(0, &mask), 0);
    EXPECT_EQ(mask, 0x01);
    EXPECT_TRUE(has(get(LLDP + "1.1.6.1.4.1"), "Hex-STRING: 80"));
    ASSERT_EQ(FE_LLDP_GetPortEnable8021TxTLVs(2, &mask), 0);
    EXPECT_EQ(mask, 0x0D) << "only the VLAN name bit cleared";
    ASSERT_EQ(FE_LLDP_GetPortEnable8023TxTLVs(0, &mask), 0);
    EXPECT_EQ(mask, 0x01);
    const std::string dot3 = get(DOT3 + "1.1.1.1.1.1 " + DOT3 + "1.2.1.1.3.1");
    EXPECT_TRUE(has(dot3, DOT3.substr(0) + "1.1.1.1.1.1 = Hex-STRING: 80 00 00 00")) << dot3;
    EXPECT_TRUE(has(dot3, "1.2.1.1.3.1 = Hex-STRING: ")) << dot3;
    uint8_t fast = 0;
    ASSERT_EQ(FE_LLDP_GetPortMedFastStartConfig(&fast), 0);
    EXPECT_EQ(fast, 4);
    ASSERT_EQ(FE_LLDP_GetPortEnableMedTxTLVs(0, &mask), 0);
    EXPECT_EQ(mask, 0x01);
    EXPECT_TRUE(has(get(MED + "1.1.2.1.2.1"), "Hex-STRING: 80 00 00 00"));
    // The location: one row per port (subtype 2), always 257 octets.
    const std::string location = get(MED + "1.2.9.1.2.1.2");
    size_t octets = 0;
    for (size_t at = location.find("Hex-STRING:"); at != std::string::npos; at += 2) {
        at = location.find("00", at);
        if (at == std::string::npos) break;
        ++octets;
    }
    EXPECT_EQ(octets, 257u) << location;
    uint32_t notify = 0, on = 0;
    ASSERT_EQ(FE_LLDP_GetPortNotifyEnable(3, &notify), 0);
    EXPECT_EQ(notify, 1u);
    for (uint16_t p : {0, 25}) {
        ASSERT_EQ(FE_LLDP_GetPortEnableTxManAddr(p, &on), 0);
        EXPECT_EQ(on, 1u) << p;
    }
    ASSERT_EQ(FE_LLDP_GetPortEnableTxManAddr(24, &on), 0);
    EXPECT_EQ(on, 0u);
}

// A port's VLANs are listed by VLAN id, whatever order the VLAN table
// keeps them in, with their names.
TEST_F(LldpSnmpLab, LocalVlansInAscendingOrder) {
    mgr_ = &add_host("vm", {5}, "02:00:00:00:05:0", "192.168.1.50");
    ASSERT_NO_FATAL_FAILURE(boot_and_configure());
    ASSERT_EQ(FE_LLDP_Start(), 1);
    for (int vid : {30, 10, 20}) {
        held_upbmp members(board_info.uport_count), untagged(board_info.uport_count);
        ASSERT_EQ(upbmp_add(&members.b, 7), 0);
        ASSERT_EQ(vyx_vlanmgr_set(vid, &members.b, &untagged.b), 0) << vid;
    }
    const std::string names = walk(DOT1 + "1.2.3.1.2");
    const std::string at = ".1.0.8802.1.1.2.1.5.32962.1.2.3.1.2.7.";
    size_t last = 0;
    for (const char* v : {"1 = STRING: \"VLAN 1\"", "10 = STRING: \"VLAN 10\"", "20 = STRING: \"VLAN 20\"",
                          "30 = STRING: \"VLAN 30\""}) {
        const size_t here = names.find(at + v);
        ASSERT_NE(here, std::string::npos) << v << "\n" << names;
        EXPECT_GT(here, last) << v << "\n" << names;
        last = here;
    }
    EXPECT_FALSE(has(names, ".1.0.8802.1.1.2.1.5.32962.1.2.3.1.2.6.10 ")) << "port 6 is not in VLAN 10";
    const std::string next = read("getnext", DOT1 + "1.2.3.1.1.7.10");
    EXPECT_TRUE(has(next, ".1.0.8802.1.1.2.1.5.32962.1.2.3.1.1.7.20 = INTEGER: 20")) << next;
    // No protocol identity: no instance.
    EXPECT_FALSE(has(walk(DOT1 + "1.2.4"), ".1.0.8802.1.1.2.1.5.32962.1.2.4.1"));
}

// The remote tables with 0, 1 and 2 neighbours, and a neighbour that goes
// without its shutdown LLDPDU.
TEST_F(LldpSnmpLab, RemoteTablesFollowTheNeighbours) {
    mgr_ = &add_host("rm", {5}, "02:00:00:00:05:0", "192.168.1.50");
    const nstest::Host& p3 = add_host("r3", {3}, "02:00:00:00:43:0", "192.168.1.33");
    const nstest::Host& g1 = add_host("rg", {25}, "02:00:00:00:59:0", "");
    ASSERT_NO_FATAL_FAILURE(boot_and_configure());
    ASSERT_EQ(FE_LLDP_Start(), 1);

    // No neighbour: a get-next on lldpRemTable moves past the remote tables.
    const std::string none = read("getnext", LLDP + "1.4.1");
    EXPECT_FALSE(has(none, ".1.0.8802.1.1.2.1.4.")) << none;

    // One neighbour, on port 3: instance 0.3.1 with lldpd's name, its MAC
    // chassis ID as 6 octets.
    const std::string p3_group = start_lldpd(p3, "peer-three");
    const std::string name3 = LLDP + "1.4.1.1.9.0.3.1";
    ASSERT_TRUE(eventually([&] { return has(get(name3), "STRING: \"peer-three\""); }, kWaitMs)) << get(name3);
    const std::string id = get(LLDP + "1.4.1.1.4.0.3.1 " + LLDP + "1.4.1.1.5.0.3.1");
    EXPECT_TRUE(has(id, ".1.0.8802.1.1.2.1.4.1.1.4.0.3.1 = INTEGER: 4")) << id;
    EXPECT_TRUE(has(id, ".1.0.8802.1.1.2.1.4.1.1.5.0.3.1 = Hex-STRING: 02 00 00 00 43 00")) << id;
    std::string one = walk(LLDP + "1.4.1.1.9");
    EXPECT_TRUE(has(one, name3.substr(0) + " = STRING")) << one;
    EXPECT_EQ(one.find(".1.0.8802.1.1.2.1.4.1.1.9."), one.rfind(".1.0.8802.1.1.2.1.4.1.1.9.")) << one;
    // lldpd sends its management address: one row of lldpRemManAddrTable.
    const std::string man = walk(LLDP + "1.4.2.1.3");
    EXPECT_TRUE(has(man, ".1.0.8802.1.1.2.1.4.2.1.3.0.3.1.")) << man;

    // The interval set over SNMP reaches lldpd as the TTL of 40 s x 4 (the
    // agent sends on the ports that send their management address).
    EXPECT_TRUE(has(set(LLDP + "1.1.7.1.1.1 x 20000080"), "Hex-STRING: 20 00 00 80"));
    EXPECT_TRUE(has(set(LLDP + "1.1.1.0 i 40"), "INTEGER: 40"));
    std::string seen;
    EXPECT_TRUE(eventually([&] { return has(seen = lldpcli(p3, "show neighbors details -f keyvalue"), "ttl=160"); },
                           kWaitMs))
        << seen;

    // Two neighbours: port 3's row, then g1's. g1's lldpd sends an IEEE
    // 802.1 VLAN name TLV (VLAN 20 "v20"), port 3's none: the remote VLAN
    // names list g1's alone.
    start_lldpd(g1, "peer-gig", "-M 1");
    lldpcli(g1, "configure lldp custom-tlv oui 00,80,c2 subtype 3 oui-info 00,14,03,76,32,30");
    const std::string name25 = LLDP + "1.4.1.1.9.0.25.1";
    ASSERT_TRUE(eventually([&] { return has(get(name25), "peer-gig"); }, kWaitMs));
    const std::string two = walk(LLDP + "1.4.1.1.9");
    EXPECT_LT(two.find(name3), two.find(name25)) << two;
    std::string vlans;
    EXPECT_TRUE(eventually([&] { return has(vlans = walk(DOT1 + "1.3.3.1.2"), "v20"); }, kWaitMs)) << vlans;
    EXPECT_TRUE(has(vlans, ".1.0.8802.1.1.2.1.5.32962.1.3.3.1.2.0.25.1.20 = STRING: \"v20\"")) << vlans;
    EXPECT_FALSE(has(vlans, "32962.1.3.3.1.2.0.3.")) << vlans;
    // LLDP-MED: g1's lldpd is a class I endpoint; its capabilities and
    // inventory as it sends them. Port 3's sends none: no row.
    const std::string software = sh_out(in(
        g1, "lldpcli -u " + sock(g1) + " show chassis details -f keyvalue | sed -n 's/.*inventory.software=//p'"));
    ASSERT_FALSE(software.empty());
    const std::string med = walk(MED + "1.3");
    EXPECT_TRUE(has(med, "10247.1.3.1.1.1.0.25.1 = Hex-STRING: 3F 00 00 00")) << med;
    EXPECT_TRUE(has(med, "10247.1.3.1.1.3.0.25.1 = INTEGER: 1")) << med;
    EXPECT_TRUE(has(med, "10247.1.3.3.1.3.0.25.1 = STRING: \"" + software.substr(0, software.find('\n')) + "\""))
        << med;
    EXPECT_FALSE(has(med, ".0.3.1 = ")) << med;
    // IEEE 802.3: lldpd sends its MAC/PHY TLV; both neighbours are listed.
    const std::string mau = walk(DOT3 + "1.3.1.1.1");
    EXPECT_TRUE(has(mau, "4623.1.3.1.1.1.0.3.1 = INTEGER: ")) << mau;
    EXPECT_TRUE(has(mau, "4623.1.3.1.1.1.0.25.1 = INTEGER: ")) << mau;

    // Port 3's neighbour gone between the list and the read: a get answers
    // no object, a get-next goes on with g1's row.
    ASSERT_EQ(snmpprov_channel_register(1, 7, port3_gone, nullptr), 0);
    g_port3_gone = true;
    const std::string gone = get(name3);
    const std::string after = read("getnext", LLDP + "1.4.1.1.9.0.2");
    g_port3_gone = false;
    EXPECT_TRUE(has(gone, "No Such Instance")) << gone;
    EXPECT_TRUE(has(after, name25 + " = STRING: \"peer-gig\"")) << after;
    EXPECT_TRUE(has(read("getnext", LLDP + "1.4.1.1.9.0.2"), name3)) << "a positive control";

    // Port 3's lldpd killed without its shutdown LLDPDU: its row goes once
    // its TTL (40 s of the firmware's) has passed; g1's stays.
    auto ageouts = [&] {
        const std::string g = get(LLDP + "1.2.7.1.7.3");
        const size_t at = g.find("Gauge32: ");
        return at == std::string::npos ? -1 : std::stoi(g.substr(at + 9));
    };
    const int before = ageouts();
    ASSERT_GE(before, 0);
    sh("/bin/kill -s KILL -- -" + p3_group);
    EXPECT_TRUE(eventually([&] { return !has(walk(LLDP + "1.4.1.1.9"), name3); }, kWaitMs));
    const std::string left = walk(LLDP + "1.4.1.1.9");
    EXPECT_TRUE(has(left, name25)) << left;
    EXPECT_EQ(ageouts(), before + 1) << "counted as an age-out of port 3";
}

}  // namespace

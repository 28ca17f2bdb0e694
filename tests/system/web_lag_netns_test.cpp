// The link aggregation pages with real peers: the firmware booted here in
// lab mode, an administrator's host using the pages with curl, Open
// vSwitch's user-space bond as the LACP partner (or as a static bond on a
// static trunk) and hosts whose pings cross the aggregated links. The
// chip's trunk registers show what the pages wrote. Needs root, network
// namespaces, /dev/net/tun, curl and Open vSwitch.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "managers/portmgr.h"
#include "managers/trunkmgr.h"
#include "protocols/lacp/lacp.h"
#include "sim/switchchip/switch_chip.h"
#include "tests/system/lag_forms.h"
#include "tests/system/lab_inprocess.h"
#include "tests/system/lab_web_client.h"

namespace {

using nstest::Host;
using nstest::LabWebClient;
using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

using lagtest::flags;
using lagtest::kPorts;
using lagtest::members;
using lagtest::trunk_form;
bool has(const std::string& page, const std::string& what) { return page.find(what) != std::string::npos; }

LamPortInfo info_of(int index) {
    LamPortInfo i{};
    FE_LamGetPortInfo(index, &i);
    return i;
}
uint16_t key_of(int index) {
    uint16_t k = 0;
    FE_LamGetPortAdminKey(index, &k);
    return k;
}
// The user ports of trunk id t in the trunk manager (empty: none).
std::string trunk_ports(int t) {
    upbmp m{};
    if (trunkmgr_trunk_members_get(t, &m) != 0) return "";
    std::string s;
    for (int p = 1; p <= kPorts; ++p)
        if (upbmp_test(&m, p) == 1) s += std::to_string(p) + ",";
    upbmp_free(&m);
    return s;
}

class WebLagLab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (sh("command -v curl") != 0) GTEST_SKIP() << "curl is not installed";
        if (sh("command -v ovs-vswitchd") != 0) GTEST_SKIP() << "Open vSwitch (openvswitch-switch) is needed";
    }
    // (A ping takes up to 2 s when it fails: waits on pings count tries,
    // not milliseconds.)
    // Boots with the hosts added so far and logs the administrator in.
    void boot_and_log_in(const Host& admin) {
        ASSERT_NO_FATAL_FAILURE(boot_lab());
        web_ = std::make_unique<LabWebClient>(in(admin, ""));
        ASSERT_TRUE(web_->login());
    }
    // Trunk group 0 of the chip: enabled, and its member map (chip ports).
    bool chip_trunk0(uint32_t* members) {
        const uint64_t global = board_->board().switch_chip().reg("GLOBAL_TRUNK_CTL", 0);
        const uint64_t grp = board_->board().switch_chip().reg("TRUNK_GRP0_CTL", 0);
        *members = uint32_t(grp & 0xFFFFFF);
        return (global & 0x2) != 0 && (grp >> 27 & 1) != 0;
    }
    bool chip_trunk0_is(std::initializer_list<int> uports) {
        uint32_t want = 0, got = 0;
        for (int u : uports) want |= 1u << chip_port(u);
        return chip_trunk0(&got) && got == want;
    }
    // VLAN vid created through the pages with the listed ports tagged.
    void vlan_with(int vid, std::initializer_list<int> tagged) {
        ASSERT_TRUE(has(web_->post("/createvlan.cgi", "newid=" + std::to_string(vid)), "<h2>Create VLAN</h2>"));
        std::string values(kPorts, '0'), none;
        for (int p : tagged) values[size_t(p - 1)] = '2';
        for (int i = 0; i < kPorts; ++i) none += i ? ",0" : "0";
        ASSERT_TRUE(has(web_->post("/setvlan.cgi", "vid=" + std::to_string(vid) + "&values=" + values + "&isavlan=" + none),
                        "<h2>Ports to VLAN</h2>"));
    }
    std::unique_ptr<LabWebClient> web_;
};

TEST_F(WebLagLab, LacpOnPorts3And4FacingTheBondFormsLag01ThatCarriesTrafficWithOneLinkDown) {
    const Host& bond = add_host("b", {3, 4}, "02:00:00:00:54:0", "");
    const Host& far = add_host("f", {6}, "02:00:00:00:56:0", "10.54.0.6");
    const Host& admin = add_host("a", {1}, "02:00:00:00:51:0", "192.168.1.10");
    ASSERT_NO_FATAL_FAILURE(boot_and_log_in(admin));

    // Before: no LAG has members; a port without LACP and outside any
    // trunk shows "N/A" and an empty status.
    std::string lag = web_->get("/lag.htm");
    EXPECT_TRUE(has(lag, ">LAG01</a></td><td><b>N/A</b></td><td><b>Down</b></td><td><b>--</b></td></tr>")) << lag;
    EXPECT_TRUE(has(web_->get("/lacp.htm"), ">05</a></td><td>1005</td><td>" + std::to_string(key_of(4)) +
                                                "</td><td>N/A</td><td></td></tr>"));

    // LAG 1's member page: 3 and 4 checked, posted as the page's script does.
    const std::string picked = flags({3, 4});
    lag = web_->post("/setlag.cgi", "ports=" + picked + "&admin_key=1&enable_port=" + picked);
    ASSERT_TRUE(has(lag, "<h2>Link Aggregation</h2>")) << lag;
    for (int i : {2, 3}) {
        EXPECT_EQ(FE_LamGetPortInfo(i, nullptr), 0);
        EXPECT_EQ(key_of(i), 1);
    }
    EXPECT_TRUE(has(lag, ">LAG01</a></td><td><b>3|</b><b>4|</b></td>")) << lag;

    ASSERT_NO_FATAL_FAILURE(start_lacp_bond(bond));
    ASSERT_TRUE(eventually(
        [] {
            const LamPortInfo a = info_of(2), b = info_of(3);
            return a.mux_state == 3 && b.mux_state == 3 && a.trunk_id == 0 && b.trunk_id == 0;
        },
        30000))
        << ovs_lacp_show();
    EXPECT_TRUE(eventually([&] { return chip_trunk0_is({3, 4}); }, 5000));
    lag = web_->get("/lag.htm");
    EXPECT_TRUE(has(lag, ">LAG01</a></td><td><b>3|</b><b>4|</b></td><td><b>3</b><b>,4</b></td><td><b>")) << lag;
    const std::string lacp = web_->get("/lacp.htm");
    EXPECT_TRUE(has(lacp, ">03</a></td><td>1003</td><td>1</td><td>01</td><td>Trunk group 1 created</td></tr>")) << lacp;

    // The port page shows the partner's state.
    const std::string port3 = web_->get("/lacp_port.htm?port=3");
    EXPECT_TRUE(has(port3, "LACP Properties for Port 03")) << port3;
    EXPECT_TRUE(has(port3, "<tr><td>Synchronization</td><td>In Sync</td><td>In Sync</td></tr>")) << port3;
    EXPECT_TRUE(has(port3, "<tr><td>Activity</td><td>Active</td><td>Active</td></tr>")) << port3;
    EXPECT_TRUE(has(port3, "<tr><td>Key</td><td>" + std::to_string(info_of(2).oper_key) + "</td><td>" +
                               std::to_string(info_of(2).partner_key) + "</td></tr>"))
        << port3;
    EXPECT_TRUE(has(port3, "<tr><td>Receive State</td><td>Current</td></tr>")) << port3;

    // Traffic from behind the bond reaches port 6, and still does with
    // one of the two links down.
    ASSERT_EQ(sh(in(bond, ip_ + " addr add 10.54.0.1/24 dev br0")), 0);
    ASSERT_EQ(sh(in(bond, ip_ + " link set br0 up")), 0);
    ASSERT_TRUE(eventually([&] { return ping(bond, "10.54.0.6", 1); }, 20));
    ASSERT_EQ(sh(in(bond, ip_ + " link set eth0 down")), 0);  // the cable to port 3
    EXPECT_TRUE(eventually([&] { return chip_trunk0_is({4}); }, 20000));
    EXPECT_TRUE(eventually([&] { return ping(bond, "10.54.0.6", 1); }, 20));
    EXPECT_TRUE(ping(far, "10.54.0.1"));

    // The trunk page leaves the LACP trunk alone whatever its list holds.
    const std::string trunk = web_->post("/trunk.cgi", trunk_form(1, {7, 8}, {}, {}));
    EXPECT_TRUE(has(trunk, "<h2>Trunk Setting</h2>")) << trunk;
    EXPECT_EQ(trunk_ports(0), "4,");
    EXPECT_TRUE(has(trunk, "<td>Trunk  1</td><td>LACP</td>")) << trunk;

    // A port of VLAN 5 is refused before any key changes: port 2, checked
    // before it in the same post, keeps its key.
    ASSERT_NO_FATAL_FAILURE(vlan_with(5, {5}));
    const uint16_t key2 = key_of(1), key5 = key_of(4);
    const std::string refused = flags({2, 3, 4, 5});
    const std::string answer =
        web_->post("/setlag.cgi", "ports=" + refused + "&admin_key=1&enable_port=" + flags({2, 5}));
    EXPECT_TRUE(has(answer, "Port5 belongs to a vlan.")) << answer;
    EXPECT_TRUE(has(answer, "Set Lag Group")) << answer;
    EXPECT_EQ(key_of(1), key2);
    EXPECT_EQ(key_of(4), key5);
    EXPECT_NE(FE_LamGetPortInfo(1, nullptr), 0);

    // A new admin key on the port page leaves LACP off on that port.
    ASSERT_TRUE(has(web_->post("/lacpport.cgi", "key=2&pri=1004&port=4"), "<h2>LACP</h2>"));
    EXPECT_EQ(key_of(3), 2);
    EXPECT_NE(FE_LamGetPortInfo(3, nullptr), 0);
    EXPECT_EQ(FE_LamGetPortInfo(2, nullptr), 0) << "the other member keeps LACP";
}

TEST_F(WebLagLab, LagMemberPagesKeepEachGroupToItsPortType) {
    const Host& admin = add_host("a", {1}, "02:00:00:00:51:0", "192.168.1.10");
    ASSERT_NO_FATAL_FAILURE(boot_and_log_in(admin));
    // G1 in LAG 3, port 7 in LAG 2.
    ASSERT_TRUE(has(web_->post("/setlag.cgi", "ports=" + flags({25}) + "&admin_key=3&enable_port=" + flags({25})),
                    ">LAG03</a></td><td><b>G1|</b></td>"));
    // LAG 2's page posts G1 as checked (LAG 3 holds it) and only 7 as new.
    ASSERT_TRUE(has(web_->post("/setlag.cgi", "ports=" + flags({7, 25}) + "&admin_key=2&enable_port=" + flags({7})),
                    ">LAG02</a></td><td><b>7|</b></td>"));
    struct {
        int lag;
        std::string box;  // the checkbox markup of one port
    } cases[] = {
        {1, "id=\"e7\" name=\"e7\" onclick=\"pick(this)\" Disabled checked >07"},  // LAG 2's port
        {1, "id=\"e25\" name=\"e25\" onclick=\"pick(this)\" Disabled checked >G1"},
        {1, "id=\"e26\" name=\"e26\" onclick=\"pick(this)\" Disabled >G2"},
        {1, "id=\"e8\" name=\"e8\" onclick=\"pick(this)\"  >08"},  // free to choose
        {2, "id=\"e7\" name=\"e7\" onclick=\"pick(this)\"  checked>07"},
        {3, "id=\"e8\" name=\"e8\" onclick=\"pick(this)\" Disabled >08"},
        {3, "id=\"e7\" name=\"e7\" onclick=\"pick(this)\" Disabled checked >07"},
        {3, "id=\"e25\" name=\"e25\" onclick=\"pick(this)\" checked checked>G1"},
        {3, "id=\"e26\" name=\"e26\" onclick=\"pick(this)\" checked >G2"},
    };
    for (const auto& c : cases) {
        const std::string page = web_->get("/lag_lacp.htm?adminkey=" + std::to_string(c.lag));
        EXPECT_TRUE(has(page, "<h2>LAG LAG0" + std::to_string(c.lag) + "</h2>")) << page;
        EXPECT_TRUE(has(page, c.box)) << c.lag << " " << c.box << "\n" << page;
    }
}

TEST_F(WebLagLab, TrunkPageChecksEveryTrunkBeforeItChangesOneAndItsTrunkCarriesTraffic) {
    const Host& bonded = add_host("s", {5, 6}, "02:00:00:00:55:0", "");
    const Host& far = add_host("f", {7}, "02:00:00:00:57:0", "10.54.1.7");
    const Host& admin = add_host("a", {1}, "02:00:00:00:51:0", "192.168.1.10");
    ASSERT_NO_FATAL_FAILURE(boot_and_log_in(admin));
    // VLAN 7 holds ports 3, 9 and 10; port 9's PVID is 7.
    ASSERT_NO_FATAL_FAILURE(vlan_with(7, {3, 9, 10}));
    ASSERT_EQ(portmgr_pvid_set(8, 7), 1);

    struct {
        std::string form;
        std::string message;
    } refusals[] = {
        {trunk_form(1, {25}, {}, {}), "GE ports(25, 26) are limited in trunk group 3"},
        {trunk_form(1, {}, {}, {5}), "FE ports(1 ~ 24) are limited in trunk group 1 and 2"},
        {"trunk_criteria=1&tgmember1=11%2C+12%2C+13%2C+14%2C+15&tgmember2=0&tgmember3=0",
         "# of ports &gt; maximal # of ports per trunk"},
        {trunk_form(1, {3, 4}, {}, {}), "All trunk 1 members don&#39;t belong to vlan 7"},
        // Trunk 1 is fine, trunk 2 is not: trunk 1 stays as it was.
        {trunk_form(1, {9, 10}, {26}, {}), "GE ports(25, 26) are limited in trunk group 3"},
        {trunk_form(1, {9, 10}, {9}, {}), "Port 9 already existed in trunk 1"},
    };
    for (const auto& c : refusals) {
        const std::string page = web_->post("/trunk.cgi", c.form);
        EXPECT_TRUE(has(page, "Set Trunk")) << c.form << "\n" << page;
        EXPECT_TRUE(has(page, c.message)) << c.form << "\n" << page;
        EXPECT_EQ(trunk_ports(0), "") << c.form;
        EXPECT_EQ(trunk_ports(1), "") << c.form;
        EXPECT_EQ(portmgr_pvid_get(8), 7) << c.form;
    }
    // Positive control: the same trunk 1 alone is taken, with PVID 1.
    std::string page = web_->post("/trunk.cgi", trunk_form(1, {9, 10}, {}, {}));
    EXPECT_TRUE(has(page, "<h2>Trunk Setting</h2>")) << page;
    EXPECT_EQ(trunk_ports(0), "9,10,");
    EXPECT_EQ(portmgr_pvid_get(8), 1);
    EXPECT_TRUE(has(page, "members[1] = \"9,10,0,0\".split")) << page;

    // Trunk 1 moves to ports 5 and 6 by destination MAC; a static bond on
    // them reaches port 7, also with one link down.
    page = web_->post("/trunk.cgi", trunk_form(2, {5, 6}, {}, {}));
    EXPECT_TRUE(has(page, "<h2>Trunk Setting</h2>")) << page;
    EXPECT_TRUE(log_.wait_for("Set trunk (Criterion : DA) : Trunk ID = 0, member ports = 5, 6,"));
    EXPECT_EQ(trunk_ports(0), "5,6,");
    EXPECT_TRUE(chip_trunk0_is({5, 6}));
    EXPECT_TRUE(has(web_->get("/trunk.htm"), "criteria.value = \"2\""));
    ASSERT_NO_FATAL_FAILURE(start_ovs_bond(bonded, "bond_mode=balance-slb other_config:bond-detect-mode=miimon"));
    ASSERT_EQ(sh(in(bonded, ip_ + " addr add 10.54.1.5/24 dev br0")), 0);
    ASSERT_EQ(sh(in(bonded, ip_ + " link set br0 up")), 0);
    ASSERT_TRUE(eventually([&] { return ping(bonded, "10.54.1.7", 1); }, 20)) << sh_out(ovs_ctl() + "bond/show bond0");
    ASSERT_EQ(sh(in(bonded, ip_ + " link set eth0 down")), 0);  // the cable to port 5
    EXPECT_TRUE(eventually([&] { return ping(bonded, "10.54.1.7", 1); }, 20)) << sh_out(ovs_ctl() + "bond/show bond0");
    EXPECT_TRUE(ping(far, "10.54.1.5"));

    // An all-zero list empties the trunk and saves.
    page = web_->post("/trunk.cgi", trunk_form(2, {}, {}, {}));
    EXPECT_TRUE(has(page, "<h2>Trunk Setting</h2>")) << page;
    EXPECT_EQ(trunk_ports(0), "");
    uint32_t chip_members = 0;
    EXPECT_FALSE(chip_trunk0(&chip_members) && chip_members != 0);
}

}  // namespace

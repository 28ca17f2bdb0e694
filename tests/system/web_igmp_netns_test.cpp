// IGMP snooping switched from its web page on the firmware booted here in
// lab mode: a host on port 3 joins a group with socat (IGMPv2), the group
// page and the chip's multicast table show it, and a stream from the host
// on port 5 (which also holds the web session) reaches port 3 and not
// port 4 (tcpdump there). Needs root, network namespaces, /dev/net/tun,
// curl, socat and tcpdump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lport/bcmx.h"
#include "lport/bcmx_port_prop.h"
#include "managers/portmgr.h"
#include "managers/vlanmgr.h"
#include "managers/uport_map.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "tests/system/lab_inprocess.h"
#include "tests/system/lab_web_client.h"
#include "tests/system/mcast_entry.h"

namespace {

using nstest::sh;
using testsupport::eventually;

const uint8_t MAC_239_1_1_1[6] = {0x01, 0x00, 0x5E, 0x01, 0x01, 0x01};

std::vector<int> entry_ports(const uint8_t mac[6]) { return nstest::mcast_entry_ports(mac, 1); }

int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

class WebIgmpLab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* tool : {"curl", "socat", "tcpdump"})
            if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is not installed";
    }
    // A host on `port` with 192.168.1.<port>, speaking IGMPv2.
    const nstest::Host& igmp_host(int port) {
        const nstest::Host& h = add_host("h" + std::to_string(port), {port}, "02:00:00:00:3" + std::to_string(port) + ":0",
                                         "192.168.1." + std::to_string(port));
        for (const char* c : {"sysctl -w net.ipv4.conf.all.force_igmp_version=2",
                              "sysctl -w net.ipv4.conf.eth0.force_igmp_version=2"})
            EXPECT_EQ(sh(in(h, c)), 0) << c;
        EXPECT_EQ(sh(in(h, ip_ + " route add 224.0.0.0/4 dev eth0")), 0);
        return h;
    }
    static unsigned param(uint8_t id) { return igmpsnoop_param_get(id); }
    static void set_pvid(int port, int vid) {
        bcmx_port_untagged_vlan_set(uport_lport(port), bcm_vlan_t(vid));
        portmgr_pvid_set(port - 1, vid);
    }
};

TEST_F(WebIgmpLab, SnoopingFromThePageForwardsAGroupToItsMemberOnlyAndOffSwitchesItAllOff) {
    const nstest::Host& member = igmp_host(3);
    const nstest::Host& beside = igmp_host(4);
    const nstest::Host& admin = igmp_host(5);
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    nstest::LabWebClient web(ip_ + " netns exec " + admin.ns);
    ASSERT_TRUE(web.login());

    // The page's form with snooping checked; "p" fields of 0 or beyond the
    // accepted range are ignored, one within it is taken.
    const std::string page = web.post("/igmpsnoop.cgi", "v=1&x=0&x=0&x=0&p81=0&p82=0&p83=0&p84=201&p85=3");
    EXPECT_NE(page.find("name=\"v\" value=\"1\" onclick=\"igmpCheck(this)\" checked>"), std::string::npos) << page;
    ASSERT_EQ(param(IGMPSNOOP_PARAM_ENABLED), 1u);
    EXPECT_EQ(param(IGMPSNOOP_PARAM_ROBUSTNESS), 2u);
    EXPECT_EQ(param(IGMPSNOOP_PARAM_QUERY_INTERVAL), 125u);
    EXPECT_EQ(param(IGMPSNOOP_PARAM_QUERY_RESPONSE), 10u);
    EXPECT_EQ(param(IGMPSNOOP_PARAM_LAST_MEMBER_INTERVAL), 1u);
    EXPECT_EQ(param(IGMPSNOOP_PARAM_LAST_MEMBER_COUNT), 3u);
    EXPECT_TRUE(log_.wait_for("IGMP snooping: 4 parameter field(s) out of range ignored"));

    const std::string tag = dir_ + "/";
    const std::string got = tag + "member.txt", heard = tag + "beside.txt";
    ASSERT_NO_FATAL_FAILURE(start_capture(beside, "udp", heard));
    spawn(member, "socat -u UDP4-RECV:5000,ip-add-membership=239.1.1.1:192.168.1.3 -", got);
    ASSERT_TRUE(eventually([] { return igmpsnoop_group_count() == 1; }, 10000));
    const std::string groups = web.get("/igmpgrp.htm");
    EXPECT_NE(groups.find("<tr><td>1</td><td>1</td><td>239.1.1.1</td><td>&nbsp;3,</td></tr>"), std::string::npos)
        << groups;
    EXPECT_EQ(entry_ports(MAC_239_1_1_1), std::vector<int>{3});

    // A datagram at a time from port 5 until one reaches port 3.
    const std::string send =
        in(admin, "sh -c 'echo hello | socat -u - UDP4-DATAGRAM:239.1.1.1:5000,ip-multicast-if=192.168.1.5'");
    ASSERT_TRUE(eventually([&] {
        sh(send);
        return eventually([&] { return text(got).find("hello") != std::string::npos; }, 500);
    }, 20));
    EXPECT_EQ(count(text(heard), "239.1.1.1.5000"), 0) << text(heard);

    // A static router port joins every group's entry; the next post
    // without it takes it out again.
    EXPECT_NE(web.post("/igmpsnoop.cgi", "v=1&x=0&x=0&x=0&r4=on").find("name=r4 checked>"), std::string::npos);
    EXPECT_EQ(entry_ports(MAC_239_1_1_1), (std::vector<int>{3, 4}));
    EXPECT_NE(web.get("/igmpgrp.htm").find("<td>&nbsp;3,4,</td>"), std::string::npos);
    EXPECT_EQ(web.post("/igmpsnoop.cgi", "v=1&x=0&x=0&x=0").find("name=r4 checked>"), std::string::npos);
    EXPECT_EQ(entry_ports(MAC_239_1_1_1), std::vector<int>{3});

    // A group whose VLAN is deleted leaves a gap in the Index column: the
    // host on port 4 joins in VLAN 10, then port 3 joins a third group.
    held_upbmp ten(board_info.uport_count);
    upbmp_add(&ten.b, 4);
    ASSERT_EQ(vyx_vlanmgr_set(10, &ten.b, &ten.b), 0);
    set_pvid(4, 10);
    spawn(beside, "socat -u UDP4-RECV:5001,ip-add-membership=239.2.2.2:192.168.1.4 -");
    ASSERT_TRUE(eventually([] { return igmpsnoop_group_count() == 2; }, 10000));
    spawn(member, "socat -u UDP4-RECV:5002,ip-add-membership=239.3.3.3:192.168.1.3 -");
    ASSERT_TRUE(eventually([] { return igmpsnoop_group_count() == 3; }, 10000));
    const std::string three = web.get("/igmpgrp.htm");
    EXPECT_NE(three.find("<tr><td>2</td><td>10</td><td>239.2.2.2</td><td>&nbsp;4,</td></tr>"), std::string::npos) << three;
    set_pvid(4, 1);
    ASSERT_EQ(vyx_vlanmgr_delete(10), 0);
    const std::string gap = web.get("/igmpgrp.htm");
    EXPECT_NE(gap.find("<tr><td>1</td><td>1</td><td>239.1.1.1</td>"), std::string::npos) << gap;
    EXPECT_NE(gap.find("<tr><td>3</td><td>1</td><td>239.3.3.3</td><td>&nbsp;3,</td></tr>"), std::string::npos) << gap;
    EXPECT_EQ(gap.find("239.2.2.2"), std::string::npos) << gap;

    // Off: snooping, proxy and querier off, no router port listed, the
    // page's boxes clear.
    ASSERT_EQ(igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERIER, 1), 0);
    ASSERT_EQ(igmpsnoop_param_set(IGMPSNOOP_PARAM_PROXY, 1), 0);
    const std::string off = web.post("/igmpsnoop.cgi", "x=0&igmp_proxy=1&x=0&igmp_querier=1&x=0");
    EXPECT_EQ(param(IGMPSNOOP_PARAM_ENABLED), 0u);
    EXPECT_EQ(param(IGMPSNOOP_PARAM_PROXY), 0u);
    EXPECT_EQ(param(IGMPSNOOP_PARAM_QUERIER), 0u);
    EXPECT_EQ(igmpsnoop_vlan_count(), 0);
    EXPECT_EQ(count(off, "igmpCheck(this)\" checked>"), 0) << off;
    EXPECT_EQ(count(web.get("/igmp_dynamic_router_port.htm"), "<tr><td>"), 0);
    EXPECT_TRUE(entry_ports(MAC_239_1_1_1).empty());
}

}  // namespace

// VLANs made through the web pages carry traffic: the firmware booted here in
// lab mode; a host on port 5 (VLAN 1) logs in with curl, creates VLAN 10
// with ports 1-2 tagged and 3 untagged and gives port 3 PVID 10. A tagged
// host on port 1 and an untagged one on port 3 then reach each other, the
// host on port 5 neither. Needs root, network namespaces, /dev/net/tun,
// curl and python3.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "netservices/login.h"
#include "tests/support/regex.h"
#include "tests/system/lab_inprocess.h"

namespace {

using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

class WebVlanLab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (sh("command -v curl") != 0) GTEST_SKIP() << "curl is not installed";
        if (sh("command -v python3") != 0) GTEST_SKIP() << "python3 is not installed";
    }
    std::string post(const nstest::Host& h, const std::string& path, const std::string& form) {
        return sh_out(in(h, "curl -s --max-time 20 -b Switch=" + cookie_ + " --data-raw '" + form +
                                "' http://192.168.1.254" + path));
    }
    // Boots the lab and logs in from `admin`, a host in the management VLAN.
    void boot_and_log_in(const nstest::Host& admin) {
        ASSERT_NO_FATAL_FAILURE(boot_lab());
        ASSERT_EQ(net_util_password_set("sesame"), 1);
        ASSERT_TRUE(eventually(
            [&] {
                std::smatch m;
                const std::string login = sh_out(in(
                    admin, "curl -s -i --max-time 20 -d 'user=admin&pass=sesame&vtime=1' http://192.168.1.254/login.cgi"));
                if (!std::regex_search(login, m, std::regex("Switch=([0-9A-F]{24});"))) return false;
                cookie_ = m[1];
                return true;
            },
            20000));
    }
    std::string cookie_;
};

TEST_F(WebVlanLab, ATaggedAndAnUntaggedHostOfVlan10MeetAndAVlan1HostReachesNeither) {
    const nstest::Host& tagged = add_host("t", {1}, "02:00:00:00:1a:0", "");
    const nstest::Host& untagged = add_host("u", {3}, "02:00:00:00:1c:0", "10.232.0.3");
    const nstest::Host& admin = add_host("a", {5}, "02:00:00:00:1e:0", "192.168.1.10");
    sh(in(admin, ip_ + " addr add 10.232.0.5/24 dev eth0"));
    ASSERT_NO_FATAL_FAILURE(boot_and_log_in(admin));
    // As the pages post it: create, membership (1-2 tagged, 3 untagged),
    // then port 3's PVID.
    ASSERT_NE(post(admin, "/createvlan.cgi", "newid=10").find("<h2>Create VLAN</h2>"), std::string::npos);
    std::string values = "221" + std::string(23, '0');
    ASSERT_NE(post(admin, "/setvlan.cgi", "vid=10&values=" + values + "&isavlan=" + [] {
                  std::string z;
                  for (int i = 0; i < 26; ++i) z += i ? ",0" : "0";
                  return z;
              }()).find("<h2>Ports to VLAN</h2>"),
              std::string::npos);
    std::string pvid;
    for (int p = 1; p <= 26; ++p) pvid += p == 3 ? "10," : "1,";
    ASSERT_NE(post(admin, "/portsetting.cgi", "pvid=" + pvid + "&protect=" + std::string(26, '1') + "&dropnq=0")
                  .find("<h2>Port Settings</h2>"),
              std::string::npos);

    FILE* peer = popen(in(tagged, std::string("python3 -u ") + TAGGED_HOST_PY + " 10.232.0.1 10 20").c_str(), "r");
    ASSERT_NE(peer, nullptr);
    char line[64] = "";
    ASSERT_NE(fgets(line, sizeof line, peer), nullptr);
    ASSERT_STREQ(line, "ready\n");
    EXPECT_TRUE(eventually([&] { return ping(untagged, "10.232.0.1", 2); }, 15000));
    EXPECT_FALSE(ping(admin, "10.232.0.1", 2));
    EXPECT_FALSE(ping(admin, "10.232.0.3", 2));
    // Positive control: the admin host still reaches the switch in VLAN 1.
    EXPECT_TRUE(ping(admin, "192.168.1.254", 2));
    pclose(peer);
}

// Port-based mode through the pages: group 1 gives up ports 1-4 to group 2,
// and its hosts then meet each other but not the host on port 5.
TEST_F(WebVlanLab, APortBasedGroupOfPorts1To4IsCutOffFromPort5) {
    const nstest::Host& one = add_host("p", {1}, "02:00:00:00:2a:0", "10.233.0.1");
    add_host("q", {2}, "02:00:00:00:2b:0", "10.233.0.2");
    const nstest::Host& five = add_host("r", {5}, "02:00:00:00:2c:0", "10.233.0.5");
    const nstest::Host& admin = add_host("a", {6}, "02:00:00:00:2d:0", "192.168.1.10");
    ASSERT_NO_FATAL_FAILURE(boot_and_log_in(admin));
    // Before: one group, everyone meets.
    ASSERT_NE(post(admin, "/switchpage.cgi", "vtype=1").find("<h2>Port-Based VLAN</h2>"), std::string::npos);
    EXPECT_TRUE(eventually([&] { return ping(five, "10.233.0.1", 2); }, 15000));
    ASSERT_NE(post(admin, "/addpvlan.cgi", "vlanid=1&descr=Default&members=0000" + std::string(22, '1'))
                  .find("<h2>Port-Based VLAN</h2>"),
              std::string::npos);
    ASSERT_NE(post(admin, "/addpvlan.cgi", "vlanid=2&descr=four&members=1111").find("<h2>Port-Based VLAN</h2>"),
              std::string::npos);
    EXPECT_TRUE(eventually([&] { return ping(one, "10.233.0.2", 2); }, 15000));
    EXPECT_FALSE(ping(five, "10.233.0.1", 2));
    EXPECT_FALSE(ping(five, "10.233.0.2", 2));
    // The admin host on port 6 stays with port 5 in group 1.
    EXPECT_TRUE(ping(admin, "192.168.1.254", 2));
}

}  // namespace

// The web interface in lab mode: the firmware booted here with "eth1" on a
// TAP in its own namespace (192.168.1.254), two hosts on front ports 1 and
// 2 that reach it through the switch with curl. A session belongs to the
// address that logged in. Needs root, network namespaces, /dev/net/tun and
// curl.
#include <gtest/gtest.h>

#include <string>

#include "netservices/login.h"
#include "tests/support/regex.h"
#include "tests/system/lab_inprocess.h"

namespace {

using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

class WebLab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (sh("command -v curl") != 0) GTEST_SKIP() << "curl is not installed";
    }
    std::string curl(const nstest::Host& h, const std::string& args) {
        return sh_out(in(h, "curl -s -i --max-time 20 " + args));
    }
};

TEST_F(WebLab, ASessionCookieWorksOnlyFromTheAddressThatLoggedIn) {
    const nstest::Host& a = add_host("a", {1}, "02:00:00:00:0a:0", "192.168.1.10");
    const nstest::Host& b = add_host("b", {2}, "02:00:00:00:0b:0", "192.168.1.11");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_EQ(net_util_password_set("sesame"), 1);
    const std::string base = "http://192.168.1.254";
    ASSERT_TRUE(eventually([&] { return curl(a, base + "/login_win.htm").find("200 OK") != std::string::npos; }, 20000));
    const std::string login = curl(a, "-d 'user=admin&pass=sesame&vtime=7' " + base + "/login.cgi");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(login, m, std::regex("Switch=([0-9A-F]{24});"))) << login;
    const std::string cookie = m[1];
    EXPECT_NE(login.find("Location: " + base + "/login_in.htm"), std::string::npos) << login;
    // Lab mode: "Location" without a port.
    EXPECT_NE(curl(a, "-b Switch=" + cookie + " " + base + "/home.htm").find("HTTP/1.0 200 OK"), std::string::npos);
    const std::string other = curl(b, "-b Switch=" + cookie + " " + base + "/home.htm");
    EXPECT_NE(other.find("HTTP/1.0 302 Found"), std::string::npos) << other;
    EXPECT_NE(other.find("Location: " + base + "/login_nb_timeout.htm"), std::string::npos) << other;
    // Still valid for its own address afterwards.
    EXPECT_NE(curl(a, "-b Switch=" + cookie + " " + base + "/home.htm").find("HTTP/1.0 200 OK"), std::string::npos);
}

}  // namespace

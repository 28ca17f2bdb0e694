// The UPnP page in lab mode: the firmware booted here (192.168.1.254), a
// control point on front port 1 that posts the page's forms with curl,
// discovers the device with gssdp-discover (gupnp-tools) and captures the
// SSDP traffic (tcpdump). Needs root, network namespaces, /dev/net/tun,
// curl, gssdp-discover, stdbuf and tcpdump.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "netservices/upnp.h"
#include "tests/support/regex.h"
#include "tests/system/lab_inprocess.h"

namespace {

using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

const std::string BASE = "http://192.168.1.254";
const std::string LOCATION = "Location: " + BASE + ":80/l2devicedesc.xml";

class UpnpPageLab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* tool : {"curl", "gssdp-discover", "stdbuf", "tcpdump"})
            if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is not installed";
        cp_ = &add_host("cp", {1}, "02:00:00:00:01:0", "192.168.1.10");
        ASSERT_NO_FATAL_FAILURE(boot_lab());
        ASSERT_EQ(net_util_password_set("sesame"), 1);
        ssdp_ = dir_ + "/ssdp.txt";
        found_ = dir_ + "/found.txt";
        ASSERT_NO_FATAL_FAILURE(start_capture(*cp_, "-v -A udp port 1900", ssdp_));
        spawn(*cp_, "stdbuf -oL gssdp-discover -i eth0 -t upnp:rootdevice -r 1", found_);
        ASSERT_TRUE(eventually([&] { return has(text(ssdp_), "M-SEARCH"); }, 20000)) << text(ssdp_);
        ASSERT_TRUE(eventually([&] { return has(curl(BASE + "/login_win.htm"), "200 OK"); }, 20000));
        const std::string login = curl("-d 'user=admin&pass=sesame&vtime=1' " + BASE + "/login.cgi");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(login, m, std::regex("Switch=([0-9A-F]{24});"))) << login;
        cookie_ = m[1];
    }
    std::string curl(const std::string& args) { return sh_out(in(*cp_, "curl -s -i --max-time 20 " + args)); }
    // A page with the session; a form posted when `form` is given.
    std::string page(const std::string& name, const std::string& form = "") {
        return curl("-b Switch=" + cookie_ + (form.empty() ? "" : " -d '" + form + "'") + " " + BASE + "/" + name);
    }
    // The progress page until the device is stable, as its script reloads it.
    bool settled() {
        return eventually([&] { return has(page("upnp_progress.htm"), "var progress = \"STABLE\";"); }, 30000);
    }
    static bool has(const std::string& t, const std::string& what) { return t.find(what) != std::string::npos; }
    static uint32_t ttl() {
        uint32_t v = 0;
        FE_UPNP_GetTTL(&v);
        return v;
    }
    const nstest::Host* cp_ = nullptr;
    std::string ssdp_, found_, cookie_;
};

TEST_F(UpnpPageLab, EnabledOnThePageChangedThenDisabledWithItsByeBye) {
    EXPECT_TRUE(has(page("upnp_cfg.htm"), "var state = \"DISABLED\";"));
    // The settings page's other posts while the device is off.
    const std::string not_on = page("upnp_cfg.cgi", "AdvtExpTime=1800&TTL=5&PktRptCount=2");
    EXPECT_TRUE(has(not_on, "Unable to Modify UPNP parameters!")) << not_on;
    EXPECT_TRUE(has(not_on, "value=\" BACK \" onclick=\"document.location=&#39;upnp_cfg.htm&#39;;\"")) << not_on;
    EXPECT_TRUE(has(page("upnp_enable.cgi", "x"), "Invalid UPNP parameters!"));

    const std::string progress = page("upnp_enable.cgi", "AdvtExpTime=1800&TTL=4&PktRptCount=2");
    EXPECT_TRUE(has(progress, "Processing the request .... ")) << progress;
    ASSERT_TRUE(settled());
    EXPECT_TRUE(eventually([&] { return has(text(found_), LOCATION); }, 20000)) << text(found_);
    const std::string on = page("upnp_cfg.htm");
    EXPECT_TRUE(has(on, "var state = \"ENABLED\";")) << on;
    EXPECT_TRUE(has(on, "f.TTL.value = \"4\";")) << on;

    // The TTL through upnp_cfg.cgi, saved: the stored item holds it.
    page("upnp_cfg.cgi", "AdvtExpTime=1800&TTL=7&PktRptCount=2");
    EXPECT_EQ(ttl(), 7u);
    ASSERT_EQ(FE_UPNP_SetTTL(9), 0);  // in memory only: the load brings the saved value back
    ASSERT_EQ(settings_load_item("upnp"), 1);
    EXPECT_EQ(ttl(), 7u);
    // A value its setter refuses is left without a message.
    EXPECT_FALSE(has(page("upnp_cfg.cgi", "AdvtExpTime=10&TTL=7&PktRptCount=2"), "ERROR"));
    uint32_t expiry = 0;
    ASSERT_EQ(FE_UPNP_GetAdvtExpTime(&expiry), 0);
    EXPECT_EQ(expiry, 1800u);

    // Off: the bye-bye goes out, the device is gone.
    const size_t before = text(ssdp_).size();
    EXPECT_TRUE(has(page("upnp_disable.cgi", ""), "Processing the request"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(eventually([&] { return has(text(ssdp_).substr(before), "NTS: ssdp:byebye"); }, 20000))
        << text(ssdp_).substr(before);
    EXPECT_TRUE(has(page("upnp_cfg.htm"), "var state = \"DISABLED\";"));
    EXPECT_TRUE(has(page("upnp_disable.cgi", "x=1"), "Unable to Stop UPNP!"));
}

TEST_F(UpnpPageLab, WithoutAnAddressTheInterfaceIsNotUp) {
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_OFF, nullptr, nullptr, nullptr), 1);
    ASSERT_NE(FL_UPNP_InterfaceReady(), 1);
    // The front ports no longer reach the board; its own loopback does.
    const std::string local = "ip netns exec " + tag_ + "sw curl -s -i --max-time 20 ";
    const std::string login = sh_out(local + "-d 'user=admin&pass=sesame&vtime=1' http://127.0.0.1/login.cgi");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(login, m, std::regex("Switch=([0-9A-F]{24});"))) << login;
    const std::string refused =
        sh_out(local + "-b Switch=" + std::string(m[1]) + " -d 'AdvtExpTime=1800&TTL=4&PktRptCount=2' " +
               "http://127.0.0.1/upnp_enable.cgi");
    EXPECT_TRUE(has(refused, "Enable UPNP")) << refused;
    EXPECT_TRUE(has(refused, "Expected interface is not up!")) << refused;
    uint32_t state = 9;
    ASSERT_EQ(FE_UPNP_GetState(&state), 0);
    EXPECT_EQ(state, 0u);
}

}  // namespace

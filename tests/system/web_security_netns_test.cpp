// The port security, MAC guard and 802.1X pages with real traffic: the
// firmware booted here in lab mode, hosts in namespaces on front ports, an
// administrator's host using the pages with curl. A static security address
// lets only its host through a locked port; a guarded port forwards only its
// secure addresses until MAC guard is off; wpa_supplicant on port 1 is
// authenticated by freeradius on the administrator's host, and the pages
// follow it from "N/A" to "In Progress" to "Yes".
// Needs root, network namespaces, /dev/net/tun and curl; the 802.1X case
// needs wpasupplicant and freeradius.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "managers/lockport.h"
#include "managers/macguard.h"
#include "managers/uport_map.h"
#include "sim/switchchip/switch_chip.h"
#include "tests/support/regex.h"
#include "tests/system/lab_inprocess.h"
#include "tests/system/lab_web_client.h"

namespace {

using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

constexpr int kWaitMs = 60000;

bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

class WebSecurityLab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (sh("command -v curl") != 0) GTEST_SKIP() << "curl is not installed";
    }
    // Hosts on ports 3 and 4 and the administrator's host on port 20;
    // `supplicant` adds a host on port 1.
    void wire(bool supplicant = false) {
        add_host("c", {3}, "02:00:00:00:33:0", "10.240.0.3");
        add_host("d", {4}, "02:00:00:00:44:0", "10.240.0.4");
        add_host("a", {20}, "02:00:00:00:2a:0", "192.168.1.10");
        if (supplicant) add_host("s", {1}, "02:00:00:00:d1:0", "10.240.0.1");
        h3_ = &hosts_[0], h4_ = &hosts_[1], admin_ = &hosts_[2];
        if (supplicant) sup_ = &hosts_[3];
        ASSERT_NO_FATAL_FAILURE(boot_lab());
        web_ = std::make_unique<nstest::LabWebClient>(ip_ + " netns exec " + admin_->ns);
        ASSERT_TRUE(web_->login());
    }
    bool h3_reaches_h4() { return ping(*h3_, "10.240.0.4", 2); }
    void h3_mac(const std::string& mac) { ASSERT_EQ(sh(in(*h3_, ip_ + " link set eth0 address " + mac)), 0); }
    static std::string error_of(const std::string& page) {
        std::smatch m;
        if (std::regex_search(page, m, std::regex("<p class=\"message\">([^<]*)</p>"))) return m[1];
        return "";
    }
    uint64_t chip_reg(const char* name) { return board_->board().switch_chip().reg(name, 0); }
    // The authorisation cell and client cell of port 1 on the 802.1X page.
    std::string port1_row() {
        std::smatch m;
        const std::string page = web_->get("/dot1x.htm");
        if (!std::regex_search(page, m, std::regex("id=\"te1\">Enabled</span></td><td>([^<]*)</td><td>([^<]*)</td>")))
            return "<none>";
        return m[1].str() + " " + m[2].str();
    }

    const nstest::Host *h3_ = nullptr, *h4_ = nullptr, *admin_ = nullptr, *sup_ = nullptr;
    std::unique_ptr<nstest::LabWebClient> web_;
};

TEST_F(WebSecurityLab, AStaticSecurityAddressLetsOnlyItsHostThroughALockedPort) {
    ASSERT_NO_FATAL_FAILURE(wire());
    ASSERT_TRUE(eventually([&] { return h3_reaches_h4(); }, 15000));
    // Ports 3-6 Dynamic with 10: locked in the chip (mode 6, limit 10).
    std::string page = web_->post("/port_security.cgi", "port=3&port1=6&staticaccept=2&sanum=10");
    EXPECT_EQ(std::regex_search(page, std::regex("<td>03</td><td>Limited Dynamic Lock</td><td>10</td>")), true) << page;
    for (int p = 3; p <= 6; ++p) {
        const int cp = chip_port(p);
        EXPECT_EQ(chip_reg("MAC_SEC_CON0") >> (3 * cp) & 7, 6u) << p;
        EXPECT_EQ(board_->board().switch_chip().reg("PORT_MAX_LEARN", unsigned(cp)) & 0x1fff, 10u) << p;
    }
    EXPECT_TRUE(h3_reaches_h4()) << "one address is within the limit";

    // Static on port 3 with no address: the host is held.
    web_->post("/port_security.cgi", "port=3&port1=3&staticaccept=1&sanum=0");
    EXPECT_EQ(chip_reg("MAC_SEC_CON0") >> (3 * chip_port(3)) & 7, 4u);
    EXPECT_FALSE(h3_reaches_h4());
    // Its address listed: through; another address on the same cable: held.
    EXPECT_EQ(error_of(web_->post("/l2add_static_secmac.cgi", "port=03&mac=02-00-00-00-33-00")), "");
    EXPECT_TRUE(eventually([&] { return h3_reaches_h4(); }, 15000));
    ASSERT_NO_FATAL_FAILURE(h3_mac("02:00:00:00:33:09"));
    EXPECT_FALSE(h3_reaches_h4());
    ASSERT_NO_FATAL_FAILURE(h3_mac("02:00:00:00:33:00"));
    EXPECT_TRUE(eventually([&] { return h3_reaches_h4(); }, 15000));
    // Port 0 and an unknown address are refused; the listed one stays.
    EXPECT_EQ(error_of(web_->post("/l2add_static_secmac.cgi", "port=0&mac=02-00-00-00-33-05")),
              "Transfer user port number to logical port number failed");
    EXPECT_EQ(error_of(web_->post("/l2del_static_secmac.cgi", "mac=02-00-00-00-33-05&port=3")),
              "Delete Static Security MAC Address Not Found!");
    EXPECT_EQ(lockport_static_count_get(), 1);
    EXPECT_TRUE(h3_reaches_h4());
    // Deleted: held again.
    EXPECT_EQ(error_of(web_->post("/l2del_static_secmac.cgi", "mac=02-00-00-00-33-00&port=3")), "");
    EXPECT_EQ(lockport_static_count_get(), 0);
    EXPECT_FALSE(h3_reaches_h4());
}

TEST_F(WebSecurityLab, AGuardedPortForwardsOnlyItsSecureAddressesUntilMacGuardIsOff) {
    ASSERT_NO_FATAL_FAILURE(wire());
    ASSERT_TRUE(eventually([&] { return h3_reaches_h4(); }, 15000));
    web_->post("/macguard_mode.cgi", "val=1");
    std::string ppbm(26, '0');
    ppbm[2] = '1';
    web_->post("/macguard_ports.cgi", "ppbm=" + ppbm);
    int mode = 0;
    ASSERT_EQ(vyx_secmacmgr_port_mode_get(uport_lport(3), &mode), 0);
    EXPECT_TRUE(mode & SECMAC_PORT_GUARD) << mode;
    EXPECT_FALSE(h3_reaches_h4()) << "no secure address yet";
    EXPECT_EQ(error_of(web_->post("/secmacadd.cgi", "mac=02-00-00-00-33-00&vid=1&port=3")), "");
    EXPECT_TRUE(eventually([&] { return h3_reaches_h4(); }, 15000));
    ASSERT_NO_FATAL_FAILURE(h3_mac("02:00:00:00:33:09"));
    EXPECT_FALSE(h3_reaches_h4()) << "an address outside the table";
    // -1 is no maximum.
    EXPECT_EQ(error_of(web_->post("/secmacnum.cgi", "secmacnum=-1")),
              "Security source MAC number can&#39;t over maximum limit !");

    // Off: forwarding as before, the table empty, the maximum 64.
    web_->post("/secmacnum.cgi", "secmacnum=10");
    ASSERT_EQ(vyx_secmacmgr_l2addr_maxnum_get(), 10);
    web_->post("/macguard_mode.cgi", "val=0");
    ASSERT_EQ(vyx_secmacmgr_port_mode_get(uport_lport(3), &mode), 0);
    EXPECT_FALSE(mode & SECMAC_PORT_GUARD) << mode;
    EXPECT_EQ(vyx_secmacmgr_l2addr_count_get(), 0);
    EXPECT_EQ(vyx_secmacmgr_l2addr_maxnum_get(), 64);
    EXPECT_TRUE(eventually([&] { return h3_reaches_h4(); }, 15000));
}

// freeradius on the administrator's host answers the switch (192.168.1.254)
// with the shared secret, for one user whose name holds markup.
class WebDot1xLab : public WebSecurityLab {
protected:
    void start_freeradius() {
        const std::string d = dir_ + "/raddb";
        ASSERT_EQ(sh("cp -r /etc/freeradius/3.0 " + d), 0);
        ASSERT_EQ(sh("sed -i -E '/^\\s*(user|group) = freerad/d' " + d + "/radiusd.conf"), 0);
        ASSERT_EQ(sh("sed -i '1i \"a<b>lice\" Cleartext-Password := \"wonderland\"' " + d + "/mods-config/files/authorize"), 0);
        std::ofstream(d + "/clients.conf", std::ios::app)
            << "client switch {\n ipaddr = 192.168.1.254\n secret = testing123\n}\n";
        if (sh("test -f " + d + "/certs/server.pem") != 0) {
            ASSERT_EQ(sh("sh " + d + "/certs/bootstrap"), 0);
        }
        radius_log_ = dir_ + "/radius.log";
        ASSERT_NO_FATAL_FAILURE(spawn(*admin_, "freeradius -X -d " + d, radius_log_));
        ASSERT_TRUE(eventually([&] { return sh("grep -q 'Ready to process requests' " + radius_log_) == 0; }, kWaitMs))
            << sh_out("tail -20 " + radius_log_);
    }
    void start_supplicant() {
        const std::string conf = dir_ + "/wpa.conf";
        std::ofstream(conf) << "ap_scan=0\nnetwork={\n key_mgmt=IEEE8021X\n eapol_flags=0\n eap=MD5\n"
                               " identity=\"a<b>lice\"\n password=\"wonderland\"\n}\n";
        ASSERT_NO_FATAL_FAILURE(spawn(*sup_, "wpa_supplicant -D wired -i eth0 -c " + conf, dir_ + "/wpa.log"));
    }
    std::string radius_log_;
};

TEST_F(WebDot1xLab, ThePagesFollowASupplicantFromNoFrameToAuthorised) {
    if (sh("command -v freeradius") != 0) GTEST_SKIP() << "freeradius is not installed";
    if (sh("command -v wpa_supplicant") != 0) GTEST_SKIP() << "wpasupplicant is not installed";
    ASSERT_NO_FATAL_FAILURE(wire(true));
    // The server first: the RADIUS page, then 802.1X on, then port 1.
    std::string page = web_->post("/dot1x.cgi", "ip1=192&ip2=168&ip3=1&ip4=10&udp=1812&key=testing123");
    EXPECT_TRUE(contains(page, "value=\"10\"")) << page;
    EXPECT_FALSE(contains(page, "testing123")) << "the secret never goes to the browser";
    web_->post("/dot1xp.cgi", "allens=1");
    web_->post("/dot1xp.cgi", "values=1" + std::string(25, '0') + "&allens=1");
    // No EAPOL frame from the port yet.
    EXPECT_EQ(port1_row(), " N/A");
    // The supplicant talks while the server is silent: in progress.
    ASSERT_NO_FATAL_FAILURE(start_supplicant());
    EXPECT_TRUE(eventually([&] { return port1_row() == "02-00-00-00-D1-00 In Progress"; }, kWaitMs)) << port1_row();
    // The server comes up and the next try is answered.
    ASSERT_NO_FATAL_FAILURE(start_freeradius());
    EXPECT_TRUE(eventually([&] { return port1_row() == "02-00-00-00-D1-00 Yes"; }, kWaitMs)) << port1_row();
    EXPECT_TRUE(eventually([&] { return ping(*sup_, "10.240.0.4", 1); }, kWaitMs)) << "open once authorised";
    // The user's name is shown as text, never as markup.
    page = web_->get("/dot1xstat.htm");
    EXPECT_TRUE(contains(page, "<td>a&lt;b&gt;lice</td>")) << page;
    EXPECT_FALSE(contains(page, "a<b>lice"));
    // A 17-character secret is refused: the server stays as it was.
    page = web_->post("/dot1x.cgi", "ip1=10&ip2=9&ip3=9&ip4=9&udp=1812&key=12345678901234567");
    EXPECT_TRUE(contains(page, "name=\"ip1\" size=\"3\" maxlength=\"3\" value=\"192\"")) << page;
    EXPECT_EQ(port1_row(), "02-00-00-00-D1-00 Yes");
}

}  // namespace

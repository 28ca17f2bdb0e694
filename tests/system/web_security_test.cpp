// The port security, MAC guard and 802.1X / RADIUS pages of a booted
// switchfw, from outside with curl: lock modes in the chip and on the
// summary, static security addresses and their refusals, the one selected
// port all users share, the MAC guard's table and maximum, the 802.1X
// settings and RADIUS forms, and what a restart keeps. Traffic through
// locked and guarded ports and a real supplicant: web_security_netns_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/regex.h"
#include "tests/system/web_board.h"

namespace {

using webtest::contains;

constexpr unsigned MAC_SEC_CON0 = 0x4100;    // 3 bits per chip port 0-15
constexpr unsigned PORT_MAX_LEARN = 0x4170;  // 2 bytes per chip port

class WebSecurity : public webtest::WebBoardTest {
protected:
    // The lock mode field of a user port (chip ports 0-15 here).
    unsigned chip_lock_mode(int uport) {
        const int cp = testsupport::chip_port_of(uport);
        return unsigned(chip_dump()[MAC_SEC_CON0] >> (3 * cp) & 7);
    }
    unsigned chip_max_learn(int uport) {
        const int cp = testsupport::chip_port_of(uport);
        return unsigned(chip_dump()[PORT_MAX_LEARN + 2 * unsigned(cp)] & 0x1fff);
    }
    // The summary's (mode text, limit) of a user port.
    static std::pair<std::string, std::string> summary(const std::string& page, int uport) {
        char label[8];
        std::snprintf(label, sizeof label, "%02d", uport);
        std::smatch m;
        if (!std::regex_search(page, m, std::regex(std::string("<td>") + label + "</td><td>([^<]*)</td><td>([^<]*)</td>")))
            return {"<none>", ""};
        return {m[1], m[2]};
    }
    // The static security list as "item MAC port" lines.
    static std::string sec_rows(const std::string& page) {
        static const std::regex row("<tr><td>([0-9]+)</td><td>([0-9A-F-]+)</td><td>([^<]*)</td><td><a href");
        std::string out;
        for (std::sregex_iterator it(page.begin(), page.end(), row), e; it != e; ++it)
            out += (*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + "\n";
        return out;
    }
    // The MAC guard list as "item MAC vid port" lines.
    static std::string guard_rows(const std::string& page) {
        static const std::regex row(
            "<tr><td>([0-9]+)</td><td>([0-9A-F-]+)</td><td>([0-9]+)</td><td>([^<]*)</td><td><a href=\"secmacdel");
        std::string out;
        for (std::sregex_iterator it(page.begin(), page.end(), row), e; it != e; ++it)
            out += (*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str() + "\n";
        return out;
    }
    // The port-checkbox states of the MAC guard page, port 1 first.
    static std::string guard_boxes(const std::string& page) {
        static const std::regex box("name=\"pp\" value=\"[0-9]+\" ([a-z]*)>");
        std::string out;
        for (std::sregex_iterator it(page.begin(), page.end(), box), e; it != e; ++it)
            out += (*it)[1].str() == "checked" ? '1' : '0';
        return out;
    }
    static long lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }
    // "title / message" of an error page ("" for another page); the
    // message as the page escapes it.
    static std::string error_of(const std::string& page) {
        std::smatch m;
        if (std::regex_search(page, m, std::regex("<h2>([^<]*)</h2>\\s*<p class=\"error\">ERROR</p>\\s*<p class=\"message\">([^<]*)</p>"))) return m[1].str() + " / " + m[2].str();
        return "";
    }
    std::string ports(std::initializer_list<int> guarded) {
        std::string t(26, '0');
        for (int p : guarded) t[size_t(p - 1)] = '1';
        return t;
    }
};

TEST_F(WebSecurity, ARangeOfPortsGetsItsLockModeInTheChipOnTheSummaryAndAfterARestart) {
    std::string page = get("/portsecurity.htm");
    ASSERT_TRUE(contains(page, "<h2>Port Security</h2>")) << page;
    // 24 lockable ports: 12 summary rows; factory ports are unlocked.
    EXPECT_EQ(std::regex_search(page, std::regex("<td>13</td><td>No Security function</td><td>0</td>")), true);
    EXPECT_EQ(summary(page, 25).first, "<none>") << "the gigabit ports are not lockable";
    page = post("/port_security.cgi", "port=3&port1=6&staticaccept=2&sanum=10");
    EXPECT_TRUE(contains(page, "<h2>Port Security</h2>")) << page;
    for (int p = 3; p <= 6; ++p) {
        EXPECT_EQ(summary(page, p), std::make_pair(std::string("Limited Dynamic Lock"), std::string("10"))) << p;
        EXPECT_EQ(chip_lock_mode(p), 6u) << p;
        EXPECT_EQ(chip_max_learn(p), 10u) << p;
    }
    EXPECT_EQ(summary(page, 2).first, "No Security function");
    EXPECT_EQ(summary(page, 7).first, "No Security function");
    // The form shows the chosen port's mode and limit.
    EXPECT_TRUE(contains(page, "<option value=\"2\" selected>Dynamic</option>")) << page;
    EXPECT_TRUE(contains(page, "<option value=\"10\" selected>10</option>"));
    // Static on 7: mode 4 in the chip.
    page = post("/port_security.cgi", "port=7&port1=7&staticaccept=1&sanum=0");
    EXPECT_EQ(summary(page, 7).first, "Static Lock");
    EXPECT_EQ(chip_lock_mode(7), 4u);

    // Refused posts change nothing.
    const struct {
        const char* form;
        bool error_page;
    } refused[] = {
        {"port=0&port1=24&staticaccept=1&sanum=0", false},  // all ports: nothing set, nothing saved
        {"port=3&port1=6&staticaccept=2&sanum=25", true},
        {"port=3&port1=6&staticaccept=3&sanum=0", true},
        {"port=3&port1=6&staticaccept=x&sanum=0", true},
        {"port=6&port1=3&staticaccept=0&sanum=0", true},
        {"port=3&port1=25&staticaccept=0&sanum=0", false},  // a gigabit port is no lockable port
    };
    for (const auto& c : refused) {
        page = post("/port_security.cgi", c.form);
        if (c.error_page) {
            EXPECT_EQ(error_of(page), "Set Security MAC mode / Set Security MAC mode failed") << c.form << page;
        }
        for (int p = 3; p <= 6; ++p) EXPECT_EQ(chip_lock_mode(p), 6u) << c.form << " port " << p;
        EXPECT_EQ(chip_lock_mode(2), 0u) << c.form;
        EXPECT_EQ(chip_lock_mode(8), 0u) << c.form;
    }

    ASSERT_NO_FATAL_FAILURE(restart());
    page = get("/portsecurity.htm");
    for (int p = 3; p <= 6; ++p) {
        EXPECT_EQ(summary(page, p), std::make_pair(std::string("Limited Dynamic Lock"), std::string("10"))) << p;
        EXPECT_EQ(chip_lock_mode(p), 6u) << p;
        EXPECT_EQ(chip_max_learn(p), 10u) << p;
    }
    EXPECT_EQ(chip_lock_mode(7), 4u);
}

TEST_F(WebSecurity, StaticSecurityAddressesAreAddedRefusedListedDeletedAndKept) {
    post("/l2secmac_showport.cgi", "port=3&port1=3");
    std::string page = post("/l2add_static_secmac.cgi", "port=03&mac=02-00-00-00-33-01");
    EXPECT_TRUE(contains(page, "<h2>Port Security</h2>")) << page;
    EXPECT_EQ(sec_rows(page), "1 02-00-00-00-33-01 3\n");
    post("/l2add_static_secmac.cgi", "port=03&mac=02:00:00:00:33:02");
    post("/l2add_static_secmac.cgi", "port=04&mac=02-00-00-00-44-01");

    const struct {
        const char* form;
        const char* error;
    } refused[] = {
        {"port=03&mac=02-00-00-00-33-01", "ADD Static Security MAC Address / ADD Static Security MAC Address exists!"},
        {"port=03&mac=02-00-00-00-33", "ADD Static Security MAC Address / Invalid MAC address!"},
        {"port=0&mac=02-00-00-00-00-09",
         "ADD Static Security MAC Address / Transfer user port number to logical port number failed"},
        {"port=All&mac=02-00-00-00-00-09",
         "ADD Static Security MAC Address / Transfer user port number to logical port number failed"},
        {"port=25&mac=02-00-00-00-00-09",
         "ADD Static Security MAC Address / Transfer user port number to logical port number failed"},
    };
    for (const auto& c : refused) EXPECT_EQ(error_of(post("/l2add_static_secmac.cgi", c.form)), c.error) << c.form;

    // The list of port 3 (newest first), of all ports, and paging.
    page = post("/l2secmac_showport.cgi", "port=3&port1=3");
    EXPECT_EQ(sec_rows(page), "1 02-00-00-00-33-02 3\n2 02-00-00-00-33-01 3\n");
    page = post("/l2secmac_showport.cgi", "port=0&port1=0");
    EXPECT_EQ(sec_rows(page), "1 02-00-00-00-33-02 3\n2 02-00-00-00-33-01 3\n3 02-00-00-00-44-01 4\n");
    EXPECT_TRUE(contains(page, "name=\"prev\" value=\"Previous Page\" onclick=\"goPage(0)\" Disabled>"));
    EXPECT_TRUE(contains(page, "name=\"next\" value=\"Next Page\" onclick=\"goPage(1)\" Disabled>"));

    const struct {
        const char* form;
        const char* error;
    } del_refused[] = {
        {"mac=02-00-00-00-33-09&port=3", "Delete Static Security MAC Address / Delete Static Security MAC Address Not Found!"},
        {"mac=02-00-00-00-44-01&port=3", "Delete Static Security MAC Address / Delete Static Security MAC Address Not Found!"},
        {"mac=02-00-00-00-33-01&port=0",
         "Delete Static Security MAC Address / Transfer user port number to logical port number failed"},
    };
    for (const auto& c : del_refused) EXPECT_EQ(error_of(post("/l2del_static_secmac.cgi", c.form)), c.error) << c.form;
    page = post("/l2del_static_secmac.cgi", "mac=02-00-00-00-33-01&port=3");
    EXPECT_EQ(sec_rows(page), "1 02-00-00-00-33-02 3\n2 02-00-00-00-44-01 4\n") << page;

    ASSERT_NO_FATAL_FAILURE(restart());
    page = post("/l2secmac_showport.cgi", "port=0&port1=0");
    EXPECT_EQ(sec_rows(page), "1 02-00-00-00-33-02 3\n2 02-00-00-00-44-01 4\n") << page;
    // The deleted address is gone from the switch too: adding it again works.
    page = post("/l2add_static_secmac.cgi", "port=03&mac=02-00-00-00-33-01");
    EXPECT_EQ(error_of(page), "");
}

TEST_F(WebSecurity, TheSelectedPortIsOneForEveryUserAndPagesFifteenAtATime) {
    for (int i = 1; i <= 17; ++i) {
        char form[64];
        std::snprintf(form, sizeof form, "port=05&mac=02-00-00-00-55-%02X", i);
        ASSERT_EQ(error_of(post("/l2add_static_secmac.cgi", form)), "") << i;
    }
    // A second user, with a session of its own, sees port 5's list.
    const std::string other = webtest::login_cookie(board_.url());
    ASSERT_FALSE(other.empty());
    const std::string page = webtest::run("curl -s --max-time 30 -b 'Switch=" + other + "' '" + board_.url() +
                                          "/portsecurity.htm'");
    EXPECT_TRUE(contains(page, "<span id=\"selport\">05</span>")) << page;
    const std::string rows = sec_rows(page);
    EXPECT_EQ(lines(rows), 15) << rows;
    EXPECT_TRUE(contains(rows, "1 02-00-00-00-55-11 5\n")) << rows;
    // The second page: entries 16 and 17; only "Previous Page" is enabled.
    const std::string second = post("/page_secmac.cgi", "curpage=0&pagemode=1");
    EXPECT_EQ(sec_rows(second), "16 02-00-00-00-55-02 5\n17 02-00-00-00-55-01 5\n") << second;
    EXPECT_TRUE(contains(second, "onclick=\"goPage(0)\" >"));
    EXPECT_TRUE(contains(second, "onclick=\"goPage(1)\" Disabled>"));
    EXPECT_EQ(sec_rows(post("/page_secmac.cgi", "curpage=0&pagemode=0")).substr(0, 2), "1 ");
}

TEST_F(WebSecurity, MacGuardKeepsItsTableAndMaximumAndOffReleasesEverything) {
    std::string page = get("/secmac_guard.htm");
    ASSERT_TRUE(contains(page, "<h2>MAC Guard</h2>")) << page;
    EXPECT_FALSE(contains(page, "name=\"ppbm\"")) << "no port row while off";
    page = post("/macguard_mode.cgi", "val=1");
    EXPECT_TRUE(contains(page, "name=\"ppbm\"")) << page;
    EXPECT_EQ(guard_boxes(page), std::string(26, '0'));
    page = post("/macguard_ports.cgi", "ppbm=" + ports({3, 4}));
    EXPECT_EQ(guard_boxes(page), ports({3, 4}));
    for (int i = 1; i <= 5; ++i) {
        char form[80];
        std::snprintf(form, sizeof form, "mac=02-00-00-00-66-%02X&vid=1&port=%d", i, i <= 3 ? 3 : 4);
        ASSERT_EQ(error_of(post("/secmacadd.cgi", form)), "") << i;
    }
    page = get("/secmac_guard.htm");
    // Numbered from 0, in the order added.
    EXPECT_EQ(guard_rows(page),
              "0 02-00-00-00-66-01 1 3\n1 02-00-00-00-66-02 1 3\n2 02-00-00-00-66-03 1 3\n"
              "3 02-00-00-00-66-04 1 4\n4 02-00-00-00-66-05 1 4\n");

    const struct {
        const char* path;
        const char* form;
        const char* error;
    } refused[] = {
        {"/secmacadd.cgi", "mac=02-00-00-00-66-01&vid=1&port=3", "Add Security MAC Address / MAC Guard secured MAC address already existed"},
        {"/secmacadd.cgi", "mac=02-00-00-00-66-09&vid=7&port=3", "Add Security MAC Address / VLAN ID is not existent!"},
        {"/secmacadd.cgi", "mac=02-00-00-00-66&vid=1&port=3", "Add Security MAC Address / Invalid MAC address or VLAN ID!"},
        {"/secmacadd.cgi", "mac=01-00-5E-00-00-01&vid=1&port=3", "Add Security MAC Address / Multicast MAC address can&#39;t be added!"},
        {"/secmacadd.cgi", "mac=02-00-00-00-66-09&vid=1&port=27",
         "Add Security MAC Address / Transfer user port number to logical port number failed"},
        {"/secmacnum.cgi", "secmacnum=3", "MAC Guard / Alert : Setting security source MAC number is less than existing entries !"},
        {"/secmacnum.cgi", "secmacnum=65", "MAC Guard / Security source MAC number can&#39;t over maximum limit !"},
        {"/secmacnum.cgi", "secmacnum=-1", "MAC Guard / Security source MAC number can&#39;t over maximum limit !"},
        {"/secmacnum.cgi", "secmacnum=x", "MAC Guard / Security source MAC number can&#39;t over maximum limit !"},
    };
    for (const auto& c : refused) EXPECT_EQ(error_of(post(c.path, c.form)), c.error) << c.path << " " << c.form;
    EXPECT_TRUE(contains(get("/secmac_guard.htm"), "<span id=\"maxnum\">64</span>"));
    // A maximum of 5 leaves no room for a sixth address.
    EXPECT_EQ(error_of(post("/secmacnum.cgi", "secmacnum=5")), "");
    EXPECT_EQ(error_of(post("/secmacadd.cgi", "mac=02-00-00-00-66-06&vid=1&port=4")),
              "MAC Guard / Add Security MAC Address full!");
    EXPECT_EQ(error_of(post("/secmacdel.cgi", "mac=02-00-00-00-66-05&vid=1")), "");
    EXPECT_EQ(lines(guard_rows(get("/secmac_guard.htm"))), 4);

    // Saved with the table (the maximum goes with it).
    ASSERT_NO_FATAL_FAILURE(restart());
    page = get("/secmac_guard.htm");
    EXPECT_EQ(guard_boxes(page), ports({3, 4}));
    EXPECT_TRUE(contains(page, "<span id=\"maxnum\">5</span>")) << page;
    EXPECT_EQ(lines(guard_rows(page)), 4) << page;

    // Off: ports released, table empty, maximum 64; on again shows that.
    post("/macguard_mode.cgi", "val=0");
    page = post("/macguard_mode.cgi", "val=1");
    EXPECT_EQ(guard_boxes(page), std::string(26, '0'));
    EXPECT_EQ(guard_rows(page), "");
    EXPECT_TRUE(contains(page, "<span id=\"maxnum\">64</span>")) << page;
}

// The ports to change come from each port's guard now, not from what a
// page showed: a form left open across a restart still releases its port.
TEST_F(WebSecurity, MacGuardPortsFollowTheSwitchNotTheLastRenderedPage) {
    post("/macguard_mode.cgi", "val=1");
    post("/macguard_ports.cgi", "ppbm=" + ports({4}));
    ASSERT_NO_FATAL_FAILURE(restart());
    // No page rendered since the restart: the post alone decides.
    post("/macguard_ports.cgi", "ppbm=" + ports({5}));
    EXPECT_EQ(guard_boxes(get("/secmac_guard.htm")), ports({5}));

    // A second user's page, rendered before the first user's change, does
    // not stand for the switch: the first user's port stays guarded.
    const std::string other = webtest::login_cookie(board_.url());
    ASSERT_FALSE(other.empty());
    const std::string before = webtest::run("curl -s --max-time 30 -b 'Switch=" + other + "' '" + board_.url() +
                                            "/secmac_guard.htm'");
    EXPECT_EQ(guard_boxes(before), ports({5}));
    post("/macguard_ports.cgi", "ppbm=" + ports({5, 6}));
    EXPECT_EQ(guard_boxes(get("/secmac_guard.htm")), ports({5, 6}));
}

TEST_F(WebSecurity, Dot1xSettingsAndRadiusFormsChangeOnlyWhatTheyMay) {
    std::string page = get("/dot1x.htm");
    ASSERT_TRUE(contains(page, "<h2>802.1X Settings</h2>")) << page;
    EXPECT_TRUE(contains(page, "name=\"allen\" value=\"1\" > Enable 802.1X"));
    EXPECT_FALSE(contains(page, "name=\"values\"")) << "only the box while off";
    EXPECT_FALSE(contains(page, "id=\"dot1xports\""));
    // Statistics while off: 999 as the cause, "N/A" as the user name.
    page = get("/dot1xstat.htm");
    EXPECT_TRUE(contains(page, "<tr><td>01</td><td>0</td><td>0</td><td>0</td><td>999</td><td>N/A</td></tr>")) << page;
    EXPECT_TRUE(contains(page, "<tr><td>G2</td><td>0</td><td>0</td><td>0</td><td>999</td><td>N/A</td></tr>")) << page;

    // On alone: the port set stays empty.
    page = post("/dot1xp.cgi", "allens=1");
    EXPECT_TRUE(contains(page, "name=\"allen\" value=\"1\" checked> Enable 802.1X")) << page;
    EXPECT_TRUE(contains(page, "id=\"dot1xports\""));
    EXPECT_TRUE(contains(page, "var portState = \"" + std::string(26, '0') + "\";"));
    // Ports 1 and 3 under 802.1X, N/A until their first EAPOL frame.
    page = post("/dot1xp.cgi", "values=1010" + std::string(22, '0') + "&allens=1");
    EXPECT_TRUE(contains(page, "var portState = \"1010" + std::string(22, '0') + "\";")) << page;
    EXPECT_TRUE(contains(page, "name=\"e1\" value=\"1\" onclick=\"boxClicked(this)\" checked> <span id=\"te1\">Enabled</span></td><td></td><td>N/A</td>")) << page;
    EXPECT_TRUE(contains(page, "name=\"e2\" value=\"1\" onclick=\"boxClicked(this)\" > "));
    // A port string of the wrong length changes nothing.
    page = post("/dot1xp.cgi", "values=111&allens=1");
    EXPECT_TRUE(contains(page, "var portState = \"1010" + std::string(22, '0') + "\";")) << page;

    // RADIUS: none yet.
    page = get("/radius.htm");
    ASSERT_TRUE(contains(page, "<h2>RADIUS Settings</h2>")) << page;
    for (const char* f : {"ip1", "ip2", "ip3", "ip4"})
        EXPECT_TRUE(contains(page, std::string("name=\"") + f + "\" size=\"3\" maxlength=\"3\" value=\"0\"")) << f;
    EXPECT_TRUE(contains(page, "name=\"udp\" size=\"5\" maxlength=\"5\" value=\"1812\""));
    page = post("/dot1x.cgi", "ip1=192&ip2=168&ip3=1&ip4=20&udp=1645&key=sesame");
    EXPECT_TRUE(contains(page, "name=\"ip4\" size=\"3\" maxlength=\"3\" value=\"20\"")) << page;
    EXPECT_TRUE(contains(page, "name=\"udp\" size=\"5\" maxlength=\"5\" value=\"1645\""));
    EXPECT_FALSE(contains(page, "sesame")) << "the secret never goes to the browser";
    // 17 characters: refused, the server stays; 0.0.0.0 keeps it too.
    for (const char* form : {"ip1=10&ip2=0&ip3=0&ip4=9&udp=1812&key=12345678901234567",
                             "ip1=0&ip2=0&ip3=0&ip4=0&udp=1812&key=other"}) {
        page = post("/dot1x.cgi", form);
        EXPECT_TRUE(contains(page, "name=\"ip1\" size=\"3\" maxlength=\"3\" value=\"192\"")) << form << page;
        EXPECT_TRUE(contains(page, "name=\"udp\" size=\"5\" maxlength=\"5\" value=\"1645\"")) << form;
    }
    // A new server replaces the old one.
    page = post("/dot1x.cgi", "ip1=10&ip2=1&ip3=2&ip4=3&udp=1812&key=1234567890123456");
    EXPECT_TRUE(contains(page, "name=\"ip1\" size=\"3\" maxlength=\"3\" value=\"10\"")) << page;
    EXPECT_TRUE(contains(page, "name=\"ip4\" size=\"3\" maxlength=\"3\" value=\"3\""));

    ASSERT_NO_FATAL_FAILURE(restart());
    page = get("/radius.htm");
    EXPECT_TRUE(contains(page, "name=\"ip1\" size=\"3\" maxlength=\"3\" value=\"10\"")) << page;
    EXPECT_TRUE(contains(page, "name=\"udp\" size=\"5\" maxlength=\"5\" value=\"1812\""));
    page = get("/dot1x.htm");
    EXPECT_TRUE(contains(page, "var portState = \"1010" + std::string(22, '0') + "\";")) << page;

    // Off with the box cleared: every port out of 802.1X control.
    page = post("/dot1xp.cgi", "values=" + std::string(26, '0') + "&allens=0");
    EXPECT_TRUE(contains(page, "name=\"allen\" value=\"1\" > Enable 802.1X")) << page;
    EXPECT_FALSE(contains(page, "id=\"dot1xports\""));
    page = post("/dot1xp.cgi", "allens=1");
    EXPECT_TRUE(contains(page, "var portState = \"" + std::string(26, '0') + "\";")) << page;
}

}  // namespace

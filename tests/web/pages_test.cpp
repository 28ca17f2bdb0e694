// The stored pages and the URL table as data: every page the table names
// exists and walks cleanly (loops balance within three levels, jumps match
// both ends, every tag has its function), and the rows keep their order,
// names and flags.
#include <gtest/gtest.h>
#include <strings.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/regex.h"
#include "web/httpd.h"
#include "web/web_fwcfg.h"
#include "web/web_security.h"

namespace {

// Walks one page: "" when sound, else what is wrong.
std::string walk(const page_segment* p, int count) {
    int depth = 0;
    int starts[HTTP_LOOP_DEPTH] = {};
    for (int i = 0; i < count; ++i) {
        const page_segment& s = p[i];
        const bool last = s.kind & SEG_LAST;
        if (last != (i == count - 1)) return "last mark at " + std::to_string(i);
        switch (s.kind & SEG_TYPE_MASK) {
            case SEG_LITERAL:
                if (s.arg0 == 0 || !s.ref.literal) return "empty literal at " + std::to_string(i);
                if (s.kind & 0x70) return "loop index on a literal at " + std::to_string(i);
                break;
            case SEG_VAR:
                if (!s.ref.var) return "tag without function at " + std::to_string(i);
                for (int a = 0; a < 3; ++a) {
                    const uint16_t arg = a == 0 ? s.arg0 : a == 1 ? s.arg1 : s.arg2;
                    if ((s.kind & (SEG_ARG0_INDEX << a)) && arg >= depth) return "index of no loop at " + std::to_string(i);
                }
                break;
            case SEG_LOOP:
                if (s.ref.loop) {
                    if (depth == HTTP_LOOP_DEPTH) return "fourth loop at " + std::to_string(i);
                    starts[depth++] = i;
                } else {
                    if (depth == 0) return "end without loop at " + std::to_string(i);
                    const int start = starts[--depth];
                    if (s.jump != i - start || p[start].jump != s.jump) return "jump mismatch at " + std::to_string(i);
                }
                break;
            default: return "bad kind at " + std::to_string(i);
        }
    }
    return depth ? "open loop at the end" : "";
}

TEST(WebPages, EveryCompiledPageWalksCleanly) {
    ASSERT_GT(web_page_count, 90);
    std::set<const page_segment*> pages;
    for (int i = 0; i < web_page_count; ++i) {
        EXPECT_EQ(walk(web_pages[i].segments, web_pages[i].count), "") << web_pages[i].name;
        pages.insert(web_pages[i].segments);
    }
    // The menu guards its 36 sections with loops.
    int loops = 0;
    for (int i = 0; i < web_page_count; ++i)
        if (std::string(web_pages[i].name) == "left2.htm")
            for (int k = 0; k < web_pages[i].count; ++k)
                loops += (web_pages[i].segments[k].kind & SEG_TYPE_MASK) == SEG_LOOP && web_pages[i].segments[k].ref.loop;
    EXPECT_EQ(loops, 36);
    // Every row of both tables renders a compiled page.
    for (const url_dir* list : {web_dirs_main, web_dirs_plain})
        for (const url_dir* d = list; d->path; ++d)
            for (const url_row* r = d->rows; r->name; ++r) EXPECT_TRUE(pages.count(r->page)) << r->name;
}

TEST(WebPages, UrlTablesKeepOrderCountAndFlags) {
    int rows = 0;
    std::string prev;
    for (const url_row* r = web_dirs_main[0].rows; r->name; ++r, ++rows) {
        if (rows) {
            EXPECT_LT(prev, r->name) << "order or duplicate";
        }
        prev = r->name;
    }
    EXPECT_EQ(rows, 462);  // with the UPnP page's two posts
    EXPECT_STREQ(web_dirs_main[0].rows[0].name, "");
    EXPECT_EQ(web_dirs_main[0].flags, 0x77000u);  // the hook sees the forms too (a restore's wait)
    EXPECT_EQ(web_dirs_plain[0].flags, 0x210000u);
    const struct {
        const char* name;
        uint32_t flags;
        http_handler handler;
    } cases[] = {
        {"", 0x201, nullptr},
        {"errormsg.htm", 0x301, nullptr},
        {"redirect.htm", 0x101, nullptr},
        // Its password check, when it asks a server, waits off the web's
        // thread (prepare), and a check left running is let go at its end.
        {"login.cgi", 0x66201 | HTTP_F_EV_PREPARE | HTTP_F_EV_STARTEND, ssphandler_login_cgi},
        {"logout.cgi", 0x46001, ssphandler_logout_cgi},
        {"password.cgi", 0x4000, ssphandler_password_cgi},
        {"leave_page.cgi", 0x4000, ssphandler_leave_page_cgi},
        {"l2devicedesc.xml", 0x201, nullptr},
        {"swcontrolscpd.xml", 0x201, nullptr},
        {"plus.gif", 0x202, nullptr},
        {"login_win.htm", 0x200, nullptr},
        {"home.htm", 0, nullptr},
        {"dot1x.cgi", 0x4000, ssphandler_dot1x_cgi},
        {"fupgrade.cgi", 0x108001, ssphandler_fupgrade_cgi},
        {"firmware.bin", 0x1a4000, ssphandler_firmware_bin},
        {"switch.cfg", 0xa4000, ssphandler_switch_cfg},
    };
    for (const auto& c : cases) {
        const url_row* r = httpd_url_lookup(web_dirs_main, (std::string("/x/") + c.name).c_str(), nullptr);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->flags, c.flags) << c.name;
        EXPECT_EQ(r->handler, c.handler) << c.name;
    }
    // The plain table: the two UPnP files, and the redirect for "/" and
    // (the last row) for every other path.
    int plain = 0;
    for (const url_row* r = web_dirs_plain[0].rows; r->name; ++r) ++plain;
    EXPECT_EQ(plain, 4);
    for (const char* path : {"/", "/home.htm", "/x/login.cgi"})
        EXPECT_EQ(httpd_url_lookup(web_dirs_plain, path, nullptr)->handler, web_https_redirect) << path;
    // Names compare without case: the description's SCPD URL reaches its row.
    EXPECT_EQ(httpd_url_lookup(web_dirs_plain, "/swcontrolSCPD.xml", nullptr)->page,
              httpd_url_lookup(web_dirs_main, "/swcontrolscpd.xml", nullptr)->page);
    EXPECT_EQ(httpd_url_lookup(web_dirs_main, "/nosuch.htm", nullptr), nullptr);
}

// The literal text of a compiled page (its tags left out).
std::string page_text(const page_segment* p) {
    for (int i = 0; i < web_page_count; ++i) {
        if (web_pages[i].segments != p) continue;
        std::string text;
        for (int k = 0; k < web_pages[i].count; ++k)
            if ((p[k].kind & SEG_TYPE_MASK) == SEG_LITERAL)
                text.append(reinterpret_cast<const char*>(p[k].ref.literal), p[k].arg0);
        return text;
    }
    return "";
}

// Every feature page, and its help page, is reached from the menu by
// following the pages' links, buttons and form targets (a handler row leads
// to its page): a page no link names is a page the administrator cannot find.
TEST(WebPages, TheMenuReachesEveryFeaturePage) {
    const std::regex link("[A-Za-z0-9_-]+\\.(htm|cgi)");
    std::set<const page_segment*> reached;
    std::vector<const page_segment*> todo{httpd_url_lookup(web_dirs_main, "/left2.htm", nullptr)->page};
    while (!todo.empty()) {
        const page_segment* p = todo.back();
        todo.pop_back();
        if (!reached.insert(p).second) continue;
        const std::string text = page_text(p);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
            const url_row* r = httpd_url_lookup(web_dirs_main, ("/" + it->str()).c_str(), nullptr);
            if (r) todo.push_back(r->page);
        }
    }
    for (const char* page :
         {"portconf.htm", "statist.htm", "mirror.htm", "cable.htm", "l2manage.htm", "aging.htm", "stat_mc.htm",
          "vlan.htm", "vlanlist.htm", "vlancreate.htm", "vlan_default.htm", "vlannew_default.htm", "vlantoport.htm",
          "porttovlan.htm", "pvlanview.htm", "portsetting.htm", "vlanedge_private.htm", "lldp_cfg.htm",
          "lldp_local.htm", "igmp.htm", "dhcp_relay.htm", "dhcp_relay_option.htm", "snmp_config.htm",
          "snmp_group_list.htm", "snmp_user_list.htm", "snmp_community_list.htm", "snmp_trap_list.htm", "rstp.htm",
          "mstp_cfg.htm", "cos.htm", "queue.htm", "qos_advanced.htm", "qos_port.htm", "rate.htm", "storm.htm",
          "rmon_lite.htm", "logview.htm", "loggers.htm", "logger_add_k7q.htm", "tacplus.htm", "time.htm",
          "upnp_cfg.htm", "password.htm"}) {
        const url_row* r = httpd_url_lookup(web_dirs_main, (std::string("/") + page).c_str(), nullptr);
        ASSERT_NE(r, nullptr) << page;
        EXPECT_TRUE(reached.count(r->page)) << page << " is not reached from the menu";
    }
    // The walk stops at pages that only the server chooses.
    EXPECT_FALSE(reached.count(httpd_url_lookup(web_dirs_main, "/errormsg.htm", nullptr)->page));
    // Each help page is reached from the page it explains.
    for (const char* help :
         {"portconf_help_k7q.htm", "mirror_help_k7q.htm", "cable_help_k7q.htm", "cos_help_k7q.htm",
          "queue_help_k7q.htm", "qos_advanced_help_k7q.htm", "qos_port_help_k7q.htm", "rate_help_k7q.htm",
          "storm_help_k7q.htm", "dhcp_relay_help_k7q.htm", "dhcp_82_help_k7q.htm", "igmp_help_k7q.htm",
          "l2dump_help_k7q.htm", "l2manage_help_k7q.htm", "stat_mc_help_k7q.htm", "stat_mc_tbl_help_k7q.htm",
          "loggers_help_k7q.htm", "logger_add_help_k7q.htm", "logview_help_k7q.htm", "password_help_k7q.htm",
          "porttovlan_help_k7q.htm", "vlancreate_help_k7q.htm", "vlanedge_private_help_k7q.htm",
          "vlanportsetting_help_k7q.htm", "snmp_config_help_k7q.htm", "snmp_group_list_help_k7q.htm",
          "snmp_user_list_help_k7q.htm", "snmp_community_list_help_k7q.htm", "snmp_trap_list_help_k7q.htm",
          "tacplus_help_k7q.htm", "time_help_k7q.htm", "rstp_help_k7q.htm", "mstp_port_help_k7q.htm",
          "lldp_cfg_help_k7q.htm", "rmonlite_alarm_overview_help_k7q.htm"}) {
        const url_row* r = httpd_url_lookup(web_dirs_main, (std::string("/") + help).c_str(), nullptr);
        ASSERT_NE(r, nullptr) << help;
        EXPECT_TRUE(reached.count(r->page)) << help << " is not reached from its page";
    }
}

}  // namespace

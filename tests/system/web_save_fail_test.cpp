// A save that fails is never answered with the normal page: pages of
// several kinds on a booted switchfw, from outside with curl, first on a
// board whose every save fails as a flash write failure would
// (SWFW_SAVE_FAIL), then on a sound one, each followed by a restart that
// shows what was reported: the change lost after the error page, kept
// after the normal one. The same first boot shows the console's first
// password telling that it was not saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/system/web_board.h"

namespace {

using webtest::contains;

constexpr const char* SAVE_FAILED =
    "<p class=\"message\">Save settings to NVRAM failed: the change may be lost at the next restart.</p>";

size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
    return n;
}

// One page's form: what it posts, the normal answer's mark, and where the
// change shows (the text the page holds with the change and without).
struct Page {
    const char* name;
    const char* path;
    std::string form;
    const char* answer;  // in the normal answer
    const char* check;   // the page that shows the setting
    const char* changed;
    const char* factory;
};

std::string setip_form(int vlan) {
    return "dhcp=0&original_dhcp=0&vlanid=" + std::to_string(vlan) +
           "&ip=192.168.1.254&netmask=255.255.255.0&gateway=0.0.0.0&ifname=eth1&original_ip=192.168.1.254";
}

// In this order: the management VLAN needs VLAN 10.
const std::vector<Page>& pages() {
    static const std::vector<Page> p = {
        {"web admin timeout", "/webadmin.cgi", "timeout_time=1234", "name=\"timeout_time\"", "/webadmin.htm",
         "name=\"timeout_time\" maxlength=\"5\" value=\"1234\"", "name=\"timeout_time\" maxlength=\"5\" value=\"300\""},
        {"VLAN", "/createvlan.cgi", "newid=10", "<h2>Create VLAN</h2>", "/vlancreate.htm", "<tr><td>10</td>",
         "<tr><td>1</td>"},
        {"SNMP group", "/snmp_group_new.cgi", "snmp_group_name=g1&snmp_ver=1&read_state=en&write_state=en",
         "Group Profile", "/snmp_group_list.htm", "<td>g1</td>", "Group Profile"},
        {"management VLAN", "/setip.cgi", setip_form(10), "<h2>Network Settings</h2>", "/setip.htm",
         "<option value=\"10\" selected>10</option>", "<option value=\"1\" selected>1</option>"},
    };
    return p;
}

class WebSaveFail : public ::testing::Test {
protected:
    // Boots on the test's state; with `fail`, every save of the board fails.
    void boot(bool fail) {
        if (fail) setenv("SWFW_SAVE_FAIL", "1000000", 1);
        const bool up = board_.boot(dir_.path() + "/state", {});
        unsetenv("SWFW_SAVE_FAIL");
        ASSERT_TRUE(up) << board_.output();
    }
    // The RAM log as the diagnostic shell prints it.
    std::string ram_log() {
        const size_t from = board_.output().size();
        board_.console().send_line("log");
        board_.console().expect("BCM.0> ", 30000);
        return board_.output().substr(from);
    }

    testsupport::TempDir dir_;
    webtest::WebBoard board_;
};

TEST_F(WebSaveFail, AFailedSaveAnswersTheErrorPageAndARestartShowsWhatWasReported) {
    // A board whose flash takes no save: its first password is in use but
    // not saved, and the console says so.
    boot(true);
    EXPECT_TRUE(contains(board_.output(), "Warning :The new password is in use but was not saved!\n"
                                          "A restart may bring back the empty factory password"))
        << board_.output();
    for (const Page& p : pages()) {
        const std::string answer = board_.post(p.path, p.form);
        EXPECT_EQ(count_of(answer, SAVE_FAILED), 1u) << p.name << "\n" << answer;
        EXPECT_TRUE(contains(answer, "<h2>Settings</h2>")) << p.name;
        EXPECT_FALSE(contains(answer, p.answer)) << p.name;
        // The change is in use until the restart.
        EXPECT_TRUE(contains(board_.get(p.check), p.changed)) << p.name;
    }
    // A page that says so itself shows its own error only.
    const std::string ssh = board_.post("/ssh.cgi", "ssh_enable=0");
    EXPECT_TRUE(contains(ssh, "<h2>Configure SSH</h2>")) << ssh;
    EXPECT_EQ(count_of(ssh, "Save settings to NVRAM failed"), 1u) << ssh;
    // The address job of setip.cgi saves after the answer: it logs.
    EXPECT_TRUE(testsupport::eventually(
        [&] { return contains(ram_log(), "Set IP address of eth1: the new settings are in use but were not saved"); },
        30000));
    EXPECT_TRUE(contains(ram_log(), "Page setip.cgi: the settings were not saved"));

    // After the restart nothing of it is left: the board asks for its first
    // password again, and every page shows the factory setting.
    board_.stop();
    boot(false);
    EXPECT_TRUE(contains(board_.output(), "New Password: ")) << board_.output();
    for (const Page& p : pages()) {
        const std::string page = board_.get(p.check);
        EXPECT_FALSE(contains(page, p.changed)) << p.name;
        EXPECT_TRUE(contains(page, p.factory)) << p.name;
    }
    // A sound board saves: the normal page, and the change outlasts a restart.
    for (const Page& p : pages()) {
        const std::string answer = board_.post(p.path, p.form);
        EXPECT_FALSE(contains(answer, "Save settings to NVRAM failed")) << p.name << "\n" << answer;
        EXPECT_TRUE(contains(answer, p.answer)) << p.name << "\n" << answer;
    }
    board_.stop();
    boot(false);
    EXPECT_FALSE(contains(board_.output(), "New Password: ")) << board_.output();
    for (const Page& p : pages()) EXPECT_TRUE(contains(board_.get(p.check), p.changed)) << p.name;
}

}  // namespace

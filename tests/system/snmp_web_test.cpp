// The SNMP pages of a booted switchfw, from outside: forms posted with curl
// through a login session, the pages' refusals, and what the agent they
// configure answers to Debian's snmp tools. The RAM log (the diagnostic
// shell's "log") shows the pages' log lines.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/snmp/snmp_tools.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"
#include "tests/support/test_board.h"

namespace {

using snmptest::run;

bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

constexpr const char* kSysDescr = "1.3.6.1.2.1.1.1.0";
constexpr const char* kEngineId = "1.3.6.1.6.3.10.2.1.1.0";

class SnmpPages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
        off_ = testsupport::free_port_offset();
        sw_ = std::make_unique<testsupport::Child>(
            std::vector<std::string>{testsupport::switchfw_path(), "--state", dir_.path() + "/state",
                                     "--exit-on-reset", "--port-offset", std::to_string(off_)},
            true);
        ASSERT_TRUE(testsupport::console_to_shell(*sw_)) << sw_->output();
        ASSERT_TRUE(testsupport::eventually([&] { return has(get("/login_win.htm"), "200 OK"); }, 60000));
        const std::string head =
            run("curl -s -i --max-time 30 -d 'user=admin&pass=" + std::string(testsupport::TEST_PASSWORD) +
                "&vtime=1' '" + base() + "/login.cgi'");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(head, m, std::regex("Set-Cookie: Switch=([0-9A-F]{24});"))) << head;
        cookie_ = m[1];
    }
    void TearDown() override {
        if (sw_) sw_->kill_now();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(off_ + 80); }
    std::string agent() const { return "udp:127.0.0.1:" + std::to_string(off_ + 161); }
    std::string get(const std::string& path) {
        return run("curl -s -i --max-time 30 -b 'Switch=" + cookie_ + "' '" + base() + path + "'");
    }
    // A form posted with the session; the page it answers.
    std::string post(const std::string& path, const std::string& form) {
        return run("curl -s -i --max-time 30 -b 'Switch=" + cookie_ + "' --data-raw '" + form + "' '" + base() + path +
                   "'");
    }
    std::string v3get(const std::string& user, const std::string& phrase, const std::string& oid) {
        return run("snmpget -On -m '' -v3 -l authNoPriv -a MD5 -u " + user + " -A '" + phrase + "' -t 2 -r 1 " +
                   agent() + " " + oid);
    }
    std::string v2get(const std::string& community, const std::string& oid) {
        return snmptest::v2c("get", community, agent(), oid);
    }
    // The RAM log as the diagnostic shell prints it.
    std::string ram_log() {
        const size_t from = sw_->output().size();
        sw_->send_line("log");
        sw_->expect("BCM.0> ", 30000);
        return sw_->output().substr(from);
    }
    bool logged(const std::string& text) {
        return testsupport::eventually([&] { return has(ram_log(), text); }, 30000);
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::Child> sw_;
    int off_ = 0;
    std::string cookie_;
};

// A refusal: the error page with its message and no change.
void expect_refused(const std::string& page, const std::string& title, const std::string& message) {
    EXPECT_TRUE(has(page, "<h2>" + title + "</h2>")) << page;
    EXPECT_TRUE(has(page, "<p class=\"message\">" + message + "</p>")) << page;
}

TEST_F(SnmpPages, GroupsUsersAndCommunitiesReachTheAgent) {
    const std::string name33(33, 'g'), name34(34, 'g');
    struct Refusal {
        std::string form, message;
    };
    for (const Refusal& r : std::vector<Refusal>{
             {"snmp_group_name=" + name34 + "&snmp_ver=1", "Exceed max group name length."},
             {"snmp_group_name=&snmp_ver=1", "Group Name not entered."},
             {"snmp_ver=1", "Group Name not entered."},
             {"snmp_group_name=g1", "SNMP Version not selected."},
         })
        expect_refused(post("/snmp_group_new.cgi", r.form), "Create SNMP Group", r.message);
    EXPECT_TRUE(logged("Create SNMP Group: SNMP Version not selected."));
    EXPECT_TRUE(has(post("/snmp_group_new.cgi", "snmp_group_name=g1&snmp_ver=1&read_state=en&write_state=en"),
                    "Group Profile"));
    // The v3 group with authentication, for the MD5 user.
    EXPECT_TRUE(has(post("/snmp_group_new.cgi",
                         "snmp_group_name=g3&snmp_ver=2&auth_state=en&read_state=en&write_state=dis"),
                    "Group Profile"));
    // A 33-character name is taken; the same name again is refused.
    EXPECT_TRUE(has(post("/snmp_group_new.cgi", "snmp_group_name=" + name33 + "&snmp_ver=0&read_state=dis&write_state=dis"),
                    "Group Profile"));
    expect_refused(post("/snmp_group_new.cgi", "snmp_group_name=" + name33 + "&snmp_ver=0"), "Create SNMP Group",
                   "Group name already exist in the list.");
    const std::string list = get("/snmp_group_list.htm");
    EXPECT_TRUE(has(list, "<td>g1</td><td>SNMPv2c</td><td>Disabled</td><td>R W</td>")) << list;
    EXPECT_TRUE(has(list, "<td>g3</td><td>SNMPv3</td><td>Enabled</td><td>R </td>")) << list;
    EXPECT_TRUE(has(list, "<td>" + name33 + "</td><td>SNMPv1</td><td>Disabled</td><td>&nbsp;</td>")) << list;
    EXPECT_TRUE(logged("ADD SNMP Group #2, \"g3\""));

    // A community for a group without users is refused; with a user it is taken.
    const std::string community = "zqpagecomm";
    expect_refused(post("/snmp_community_new.cgi",
                        "snmp_community_name=" + community + "&snmp_group_name=0&snmp_community_ip=127.0.0.1"),
                   "Create SNMP Community", "No User defined in the Group.");
    EXPECT_TRUE(has(post("/snmp_user_new.cgi", "snmp_user_name=u1&snmp_group_name=0&snmp_ver=1"), "Group Membership"));
    for (const char* bad : {"010.0.0.1", "10.0.0", "10.0.0.256", "1.2.3.4.5"})
        expect_refused(post("/snmp_community_new.cgi", "snmp_community_name=" + community +
                                                           "&snmp_community_ip=" + bad + "&snmp_group_name=0"),
                       "Create SNMP Community", "Invalid IP format.");
    // A row outside the community-group list is refused, never read.
    expect_refused(post("/snmp_community_new.cgi",
                        "snmp_community_name=" + community + "&snmp_community_ip=127.0.0.1&snmp_group_name=7"),
                   "Create SNMP Community", "Group name not exist in the list.");
    EXPECT_TRUE(has(post("/snmp_community_new.cgi",
                         "snmp_community_name=" + community + "&snmp_community_ip=127.0.0.1&snmp_group_name=0"),
                    "Communities"));
    EXPECT_TRUE(testsupport::eventually([&] { return has(v2get(community, kSysDescr), "STRING"); }, 60000));
    EXPECT_TRUE(has(get("/snmp_community_list.htm"), "<td>" + community + "</td><td>g1</td><td>127.0.0.1</td>"));

    // SNMPv3: 7 characters are too short, 8 are enough; the key works.
    expect_refused(post("/snmp_user_new.cgi", "snmp_user_name=v3u&snmp_group_name=1&snmp_ver=2&auth_key=1234567"),
                   "Create SNMP User", "Auth Key length is below required.(Min. 8 characters)");
    EXPECT_TRUE(logged("Create SNMP User: Auth Key length is below required."));
    expect_refused(post("/snmp_user_new.cgi", "snmp_user_name=v3u&snmp_group_name=1&snmp_ver=2&auth_key="),
                   "Create SNMP User", "Missing Auth Key.");
    // The page never posts auth_type: the group's authentication gives MD5.
    EXPECT_TRUE(has(post("/snmp_user_new.cgi", "snmp_user_name=v3u&snmp_group_name=1&snmp_ver=2&auth_key=12345678"),
                    "Group Membership"));
    EXPECT_TRUE(testsupport::eventually([&] { return has(v3get("v3u", "12345678", kSysDescr), "STRING"); }, 30000));
    const std::string users = get("/snmp_user_list.htm");
    EXPECT_TRUE(has(users, "<td>v3u</td><td>g3</td><td>SNMPv3</td><td>MD5</td>")) << users;
    EXPECT_FALSE(has(users, "12345678"));

    // Editing the user: the page shown makes it the current one.
    EXPECT_TRUE(has(get("/showuser.cgi?user_page=2"), "User ID <b>2</b>"));
    const std::string edit = "snmp_user_name=v3u&snmp_group_name=1&snmp_ver=2";
    expect_refused(post("/edituser.cgi", edit + "&old_key=wrongkey&new_key=abcdefgh"), "Edit SNMP User",
                   "Old Auth Key is Incorrect.");
    expect_refused(post("/edituser.cgi", edit + "&old_key=12345678&new_key="), "Edit SNMP User", "Missing Auth Key.");
    EXPECT_TRUE(has(post("/edituser.cgi", edit + "&old_key=12345678&new_key=abcdefgh"), "Group Membership"));
    EXPECT_TRUE(testsupport::eventually([&] { return has(v3get("v3u", "abcdefgh", kSysDescr), "STRING"); }, 30000));
    EXPECT_TRUE(has(v3get("v3u", "12345678", kSysDescr), "Authentication failure"));

    // Deleting group 1 takes its user and community with it; the v3 user of
    // the group behind now points at index 0 and still answers.
    EXPECT_TRUE(has(get("/showgroup.cgi?port=1"), "Group ID <b>1</b>"));
    EXPECT_TRUE(has(post("/delgroup.cgi", ""), "Group Profile"));
    EXPECT_FALSE(has(get("/snmp_community_list.htm"), community));
    EXPECT_TRUE(has(get("/snmp_user_list.htm"), "<td>v3u</td><td>g3</td>"));
    EXPECT_TRUE(testsupport::eventually([&] { return has(v2get(community, kSysDescr), "Timeout"); }, 30000));
    EXPECT_TRUE(has(v3get("v3u", "abcdefgh", kSysDescr), "STRING"));
    // The community string never went into the log; its entry did.
    const std::string log = ram_log();
    EXPECT_TRUE(has(log, "ADD SNMP Community #1")) << log;
    EXPECT_FALSE(has(log, community)) << log;
}

TEST_F(SnmpPages, EngineIdGlobalSwitchesAndTrapStations) {
    // Access for the checks: a v2c group, a user and a community.
    post("/snmp_group_new.cgi", "snmp_group_name=g1&snmp_ver=1&read_state=en&write_state=en");
    post("/snmp_user_new.cgi", "snmp_user_name=u1&snmp_group_name=0&snmp_ver=1");
    post("/snmp_community_new.cgi", "snmp_community_name=pub1&snmp_community_ip=127.0.0.1&snmp_group_name=0");
    ASSERT_TRUE(testsupport::eventually([&] { return has(v2get("pub1", kSysDescr), "STRING"); }, 60000));
    const std::string factory = v2get("pub1", kEngineId);
    ASSERT_TRUE(has(factory, "80 00 07 E5 04 ")) << factory;

    struct Case {
        std::string form, message, engine;  // engine: the answer after it; empty: refused
    };
    const std::string d54(54, 'a');
    for (const Case& c : std::vector<Case>{
             {"select_type=1&engine_id=12zz", "Non hex character in the input string.", ""},
             {"select_type=1&engine_id=" + d54 + "b", "Exceed max engineID length.", ""},
             {"select_type=1&engine_id=" + std::string(57, '1'), "Exceed max engineID length.", ""},
             {"select_type=1&engine_id=0102", "", "80 00 07 E5 04 01 02 \n"},
             {"select_type=1&engine_id=" + d54, "", "80 00 07 E5 04 AA AA"},
             // The default one whatever the text holds.
             {"select_type=2&engine_id=zz", "", factory.substr(factory.find("80 00 07"))},
         }) {
        const std::string page = post("/snmp_id.cgi", c.form);
        if (!c.message.empty()) {
            expect_refused(page, "Create Engine ID", c.message);
            continue;
        }
        EXPECT_TRUE(has(page, "SNMP Global Settings")) << page;
        // Posted without the global form's marker: SNMP stays on.
        EXPECT_TRUE(testsupport::eventually([&] { return has(v2get("pub1", kEngineId), c.engine); }, 30000))
            << c.form << "\n" << v2get("pub1", kEngineId);
    }
    EXPECT_TRUE(logged("Setting EngineID: 0x800007e5040102"));
    EXPECT_TRUE(has(get("/snmp_config.htm"), "name=\"select_type\" value=\"2\" checked"));

    // Trap stations: one host with two communities; the same pair twice is refused.
    EXPECT_TRUE(has(post("/snmp_trap_new.cgi", "snmp_trap_cstring=t1&snmp_trap_ip=127.0.0.9&snmp_trap_link=en"
                                               "&snmp_trap_boot=dis&snmp_trap_ver=dis"),
                    "Notification Settings"));
    EXPECT_TRUE(has(post("/snmp_trap_new.cgi", "snmp_trap_cstring=t2&snmp_trap_ip=127.0.0.9&snmp_trap_link=en"
                                               "&snmp_trap_boot=en&snmp_trap_ver=en"),
                    "Notification Settings"));
    expect_refused(post("/snmp_trap_new.cgi", "snmp_trap_cstring=t1&snmp_trap_ip=127.0.0.9&snmp_trap_ver=en"),
                   "Create SNMP Trap Station", "Trap station already exist in the list.");
    expect_refused(post("/snmp_trap_new.cgi", "snmp_trap_cstring=t3&snmp_trap_ip=127.0.0.09"),
                   "Create SNMP Trap Station", "Invalid IP format.");
    const std::string traps = get("/snmp_trap_list.htm");
    EXPECT_TRUE(has(traps, "<td>t1</td><td>127.0.0.9</td><td>Enabled</td><td>Disabled</td><td>v2c</td>")) << traps;
    EXPECT_TRUE(has(traps, "<td>t2</td><td>127.0.0.9</td><td>Enabled</td><td>Enabled</td><td>v1</td>")) << traps;
    // Editing station 2 without a change is taken; to station 1's pair refused.
    EXPECT_TRUE(has(get("/showtrap.cgi?trap_page=2"), "Trap Station ID <b>2</b>"));
    EXPECT_TRUE(has(post("/edittrap.cgi", "snmp_trap_cstring=t2&snmp_trap_ip=127.0.0.9&snmp_trap_ver=en"),
                    "Notification Settings"));
    expect_refused(post("/edittrap.cgi", "snmp_trap_cstring=t1&snmp_trap_ip=127.0.0.9"), "Edit SNMP Trap Station",
                   "Trap station already exist in the list.");
    // A station number beyond the table is refused.
    EXPECT_TRUE(has(get("/showtrap.cgi?trap_page=9"), "Trap Station ID <b>9</b>"));
    expect_refused(post("/deltrap.cgi", ""), "Delete SNMP Trap Station", "Trap station not exist in the list.");
    EXPECT_TRUE(has(get("/snmp_trap_list.htm"), "<td>t2</td>"));

    // The global form without its SNMP box switches SNMP off; again: no change.
    EXPECT_TRUE(has(post("/snmp_id.cgi", "global_form=1&notify1=1&select_type=2&engine_id="), "SNMP Global Settings"));
    EXPECT_TRUE(testsupport::eventually([&] { return has(v2get("pub1", kSysDescr), "Timeout"); }, 30000));
    EXPECT_TRUE(logged("SET SNMP Global Disabled"));
    EXPECT_TRUE(has(get("/snmp_group_new.htm"), "name=\"snmp_group_name\" disabled"));
    EXPECT_TRUE(has(post("/snmp_id.cgi", "global_form=1&global_enable=1&notify1=1&select_type=2"),
                    "SNMP Global Settings"));
    EXPECT_TRUE(testsupport::eventually([&] { return has(v2get("pub1", kSysDescr), "STRING"); }, 30000));
    EXPECT_TRUE(logged("SET SNMP Global Enabled"));
}

// List paging: five rows a page, the buttons disabled at the ends, and a
// page number beyond the list shows its last page.
TEST_F(SnmpPages, ListPagesFiveRows) {
    for (int i = 1; i <= 7; ++i)
        post("/snmp_group_new.cgi", "snmp_group_name=grp" + std::to_string(i) + "&snmp_ver=0");
    const std::string first = get("/snmp_group_list.htm");
    EXPECT_TRUE(has(first, "<td>grp5</td>"));
    EXPECT_FALSE(has(first, "<td>grp6</td>"));
    EXPECT_TRUE(has(first, "value=\"Previous Page\" onclick=\"this.form.pagemode.value=0\" disabled>"));
    const std::string second = post("/pagegroup.cgi", "curpage=0&pagemode=1");
    EXPECT_TRUE(has(second, "<td>grp6</td>"));
    EXPECT_TRUE(has(second, "<td>grp7</td>"));
    EXPECT_FALSE(has(second, "<td>grp5</td>"));
    EXPECT_TRUE(has(second, "value=\"Next Page\" onclick=\"this.form.pagemode.value=1\" disabled>"));
    EXPECT_TRUE(has(post("/pagegroup.cgi", "curpage=40&pagemode=1"), "<td>grp7</td>"));
    // showgroup with 0 serves the new-group form, also with a full table.
    for (int i = 8; i <= 10; ++i)
        post("/snmp_group_new.cgi", "snmp_group_name=grp" + std::to_string(i) + "&snmp_ver=0");
    EXPECT_TRUE(has(get("/showgroup.cgi?id=0"), "form name=\"snmp_group_new\""));
    expect_refused(post("/snmp_group_new.cgi", "snmp_group_name=grp11&snmp_ver=0"), "Create SNMP Group",
                   "Created Group Exceed Max. Number.");
}

// Editing a group's version moves it in and out of the community-group
// list; the new-user form follows the group user_param.cgi keeps (its first
// digit only).
TEST_F(SnmpPages, GroupVersionEditsAndTheNewUserForm) {
    post("/snmp_group_new.cgi", "snmp_group_name=ga&snmp_ver=0");
    post("/snmp_group_new.cgi", "snmp_group_name=gb&snmp_ver=2&auth_state=en");
    post("/snmp_group_new.cgi", "snmp_group_name=gc&snmp_ver=1");
    // The community form offers the v1/v2c groups: ga and gc.
    std::string form = get("/snmp_community_new.htm");
    EXPECT_TRUE(has(form, "<option value=\"0\" >ga</option>")) << form;
    EXPECT_TRUE(has(form, "<option value=\"1\" >gc</option>")) << form;
    EXPECT_FALSE(has(form, ">gb</option>"));
    // gb to SNMPv1: no authentication any more, and a row of its own.
    EXPECT_TRUE(has(get("/showgroup.cgi?port=2"), "Group ID <b>2</b>"));
    EXPECT_TRUE(has(post("/editgroup.cgi", "snmp_group_name=gb&snmp_ver=0"), "Group Profile"));
    EXPECT_TRUE(has(get("/snmp_group_list.htm"), "<td>gb</td><td>SNMPv1</td><td>Disabled</td>"));
    form = get("/snmp_community_new.htm");
    EXPECT_TRUE(has(form, "<option value=\"2\" >gb</option>")) << form;
    // ga to SNMPv3: its row goes, the others keep pointing at their groups.
    EXPECT_TRUE(has(get("/showgroup.cgi?port=1"), "Group ID <b>1</b>"));
    EXPECT_TRUE(has(post("/editgroup.cgi", "snmp_group_name=ga&snmp_ver=2&auth_state=en"), "Group Profile"));
    form = get("/snmp_community_new.htm");
    EXPECT_FALSE(has(form, ">ga</option>")) << form;
    post("/snmp_user_new.cgi", "snmp_user_name=uc&snmp_group_name=2&snmp_ver=1");
    EXPECT_TRUE(has(post("/snmp_community_new.cgi", "snmp_community_name=cc&snmp_community_ip=127.0.0.1&snmp_group_name=0"),
                    "Communities"));
    EXPECT_TRUE(has(get("/snmp_community_list.htm"), "<td>cc</td><td>gc</td>"));
    // The new-user form for group index "12" follows group 1 (gb, no
    // authentication: the key field is off) and keeps the typed name.
    const std::string user = get("/user_param.cgi?group=12&user_name=typed");
    EXPECT_TRUE(has(user, "name=\"snmp_user_name\" value=\"typed\"")) << user;
    EXPECT_TRUE(has(user, "<option value=\"1\" selected>gb</option>")) << user;
    EXPECT_TRUE(has(user, "name=\"auth_key\" autocomplete=\"new-password\" disabled")) << user;
    // For group 0 (ga, SNMPv3 with authentication) the key field is on.
    EXPECT_FALSE(has(get("/user_param.cgi?group=0&user_name=x"), "autocomplete=\"new-password\" disabled"));
}

}  // namespace

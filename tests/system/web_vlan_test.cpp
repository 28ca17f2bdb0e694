// The VLAN pages of a booted switchfw, from outside with curl: create (one
// and a range), delete, membership, ingress filter and the list's cells.
// Each case boots its own board on a fresh state in default mode and logs in.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/regex.h"
#include "tests/system/web_board.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

using webtest::contains;
using webtest::run;

class WebVlan : public ::testing::Test {
protected:
    void SetUp() override {
        if (off_ != 0) off_ = 0;
        off_ = testsupport::free_port_offset();
        sw_ = std::make_unique<testsupport::Child>(
            std::vector<std::string>{testsupport::switchfw_path(), "--state", dir_.path() + "/state", "--exit-on-reset",
                                     "--port-offset", std::to_string(off_), "--time-scale", "10", "--chip-dump",
                                     dump_path()},
            true);
        if (console_enable_) ASSERT_TRUE(testsupport::console_enable(*sw_)) << sw_->output();
        else ASSERT_TRUE(testsupport::console_to_shell(*sw_, testsupport::TEST_PASSWORD)) << sw_->output();
        cookie_ = webtest::login_cookie(base());
        ASSERT_FALSE(cookie_.empty()) << "no login";
    }
    // Ends the board and boots it again on the same state.
    void restart() {
        sw_->kill_now();
        sw_.reset();
        cookie_.clear();
        SetUp();
    }
    void TearDown() override {
        if (sw_) sw_->kill_now();
    }
    std::string dump_path() const { return dir_.path() + "/chip.txt"; }
    // The chip's VLAN table as the chip forwards by it.
    std::map<unsigned, testsupport::ChipVlan> chip_vlans() {
        return testsupport::parse_chip_dump_vlans(testsupport::request_chip_dump(sw_->pid(), dump_path()));
    }
    static uint32_t chip_bits(std::initializer_list<int> uports) {
        uint32_t b = 0;
        for (int u : uports) b |= 1u << testsupport::chip_port_of(u);
        return b;
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(off_ + 80); }
    // The page answered to a GET, or to a POST of `form`.
    std::string get(const std::string& path) {
        return run("curl -s --max-time 30 -b 'Switch=" + cookie_ + "' '" + base() + path + "' 2>/dev/null");
    }
    std::string post(const std::string& path, const std::string& form) {
        return run("curl -s --max-time 30 -b 'Switch=" + cookie_ + "' --data-raw '" + form + "' '" + base() + path +
                   "' 2>/dev/null");
    }
    // The VIDs of the Create VLAN page's table (first page).
    std::vector<int> vids() {
        std::vector<int> out;
        const std::string page = get("/vlancreate.htm");
        static const std::regex row("<tr><td>([0-9]+)</td>");
        for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it)
            out.push_back(std::stoi((*it)[1]));
        return out;
    }
    // The member cells of one VLAN's row on the VLAN list.
    std::string cells(int vid) {
        const std::string page = get("/vlanlist.htm");
        const std::string start = "showvlan.cgi?port=" + std::to_string(vid) + "\"";
        size_t at = page.find(start);
        if (at == std::string::npos) return "<none>";
        size_t end = page.find("</table>", at);
        std::string row = page.substr(at, end - at);
        std::string out;
        static const std::regex cell("<TD BGCOLOR=#[0-9A-F]+>[^<]*</TD>(</TR>)?");
        for (std::sregex_iterator it(row.begin(), row.end(), cell), e; it != e; ++it) out += (*it).str();
        return out;
    }
    static std::string members(const std::string& digits) {  // 26 characters
        return digits + std::string(26 - digits.size(), '0');
    }

    testsupport::TempDir dir_;
    bool console_enable_ = false;  // the console at "Switch# " instead of the diagnostic shell
    std::unique_ptr<testsupport::Child> sw_;
    int off_ = 0;
    std::string cookie_;
};

TEST_F(WebVlan, CreateRefusesBadIdsAndDuplicatesAndCreatesInRange) {
    for (const char* bad : {"0", "1", "4095", "x", ""}) {
        std::string page = post("/createvlan.cgi", std::string("newid=") + bad);
        EXPECT_TRUE(contains(page, "Invalid identifier")) << bad << page;
        EXPECT_TRUE(contains(page, "<h2>VLAN</h2>")) << bad;
    }
    EXPECT_EQ(vids(), std::vector<int>({1}));
    EXPECT_TRUE(contains(post("/createvlan.cgi", "newid=2"), "<h2>Create VLAN</h2>"));
    post("/createvlan.cgi", "newid=4094");
    EXPECT_EQ(vids(), std::vector<int>({1, 2, 4094}));
    std::string dup = post("/createvlan.cgi", "newid=2");
    EXPECT_TRUE(contains(dup, "Create New Vlan")) << dup;
    EXPECT_TRUE(contains(dup, "Vlan id existed already")) << dup;
    sw_->send_line("log");
    EXPECT_TRUE(sw_->expect("Create Vlan : Vlan id 2 existed already", 20000)) << sw_->output();
    // VLAN 1 has no delete link, the others have one.
    const std::string page = get("/vlancreate.htm");
    EXPECT_TRUE(contains(page, "(function(v) {"));
    EXPECT_TRUE(contains(page, "})(1);"));
    EXPECT_TRUE(contains(page, "v == 1 ? \"Delete\""));
}

TEST_F(WebVlan, RangeCreateStopsAtAnExistingVidAndTheTableStopsAt256) {
    post("/createvlan.cgi", "newid=15");
    EXPECT_TRUE(contains(post("/createmvlan.cgi", "newidmin=10&newidmax=20"), "Vlan id existed already"));
    EXPECT_EQ(vids(), std::vector<int>({1, 15}));
    // High below low: nothing created, the page served.
    EXPECT_TRUE(contains(post("/createmvlan.cgi", "newidmin=20&newidmax=10"), "<h2>Create VLAN</h2>"));
    EXPECT_EQ(vids(), std::vector<int>({1, 15}));
    // 254 more fill the table (256); the next one is refused.
    EXPECT_TRUE(contains(post("/createmvlan.cgi", "newidmin=100&newidmax=353"), "<h2>Create VLAN</h2>"));
    std::string full = post("/createvlan.cgi", "newid=4000");
    EXPECT_TRUE(contains(full, "Number of VLAN exceeds 256")) << full;
    // The list's script knows the table is full.
    EXPECT_TRUE(contains(get("/vlanlist.htm"), "if (0 == 0) { alert('Number of VLAN exceeds ' + 256)"));
}

TEST_F(WebVlan, MembershipCellsAndTheOnlyVlanOfAPort) {
    // Ports 3 and 7 may leave VLAN 1 while VLAN 5 holds them; then VLAN 5
    // may not lose them.
    post("/newvlan.cgi", "newid=5&values=" + members("0010001"));
    post("/setvlan.cgi", "vid=1&values=" + members("1101110").substr(0, 7) + std::string(19, '1') +
                             "&isavlan=0,0,1,0,0,0,1");
    std::string refused = post("/setvlan.cgi", "vid=5&values=" + members("") + "&isavlan=0,0,1,0,0,0,1");
    EXPECT_TRUE(contains(refused, "Set VLAN")) << refused;
    EXPECT_TRUE(contains(refused, "Port:3,7.Only belong to vlan 5")) << refused;
    EXPECT_EQ(cells(5), "<TD BGCOLOR=#CCCCFF>03</TD><TD BGCOLOR=#CCCCFF>07</TD>");
    // VLAN 10: ports 1-2 tagged, 3 untagged, the two gigabit ports tagged.
    EXPECT_TRUE(contains(post("/newvlan.cgi", "newid=10&values=" + members("221").substr(0, 24) + "22"),
                         "<h2>IEEE 802.1Q VLAN</h2>"));
    EXPECT_EQ(cells(10),
              "<TD BGCOLOR=#9999FF>01</TD><TD BGCOLOR=#9999FF>02</TD><TD BGCOLOR=#CCCCFF>03</TD>"
              "<TD BGCOLOR=#9999FF>G1</TD><TD BGCOLOR=#9999FF>G2</TD>");
    // VLAN 1 with every port again: 26 cells, the last one ends the row.
    post("/setvlan.cgi", "vid=1&values=" + std::string(26, '1'));
    const std::string one = cells(1);
    EXPECT_TRUE(contains(one, "<TD BGCOLOR=#CCCCFF>G2</TD></TR>")) << one;
    // The older edit page posts no "isavlan": the change goes through.
    EXPECT_TRUE(contains(post("/setvlan.cgi", "vid=10&values=" + members("2")), "<h2>Ports to VLAN</h2>"));
    EXPECT_EQ(cells(10), "<TD BGCOLOR=#9999FF>01</TD>");
}

TEST_F(WebVlan, DeleteRefusesVlan1AndUnknownVidsAndRehomesPorts) {
    post("/newvlan.cgi", "newid=20&values=" + members("0001"));
    post("/newvlan.cgi", "newid=30&values=" + members("0001"));
    // Port 4 leaves VLAN 1: it is in 20 and 30.
    post("/setvlan.cgi", "vid=1&values=111" + std::string(23, '1').replace(0, 1, "0") + "&isavlan=0,0,0,1");
    ASSERT_FALSE(contains(cells(1), ">04<")) << cells(1);
    for (const char* id : {"1", "77", "abc"}) {
        std::string page = post("/delvlan.cgi", std::string("id=") + id);
        EXPECT_TRUE(contains(page, "<h2>VLAN</h2>")) << id << page;
    }
    EXPECT_EQ(vids(), std::vector<int>({1, 20, 30}));
    ASSERT_FALSE(contains(cells(1), ">04<"));
    // Deleting 30 leaves port 4 in 20; deleting 20 then homes it in VLAN 1.
    EXPECT_TRUE(contains(get("/delvlan.cgi?id=30"), "<h2>Create VLAN</h2>"));
    EXPECT_FALSE(contains(cells(1), ">04<"));
    get("/delvlan.cgi?id=20");
    EXPECT_EQ(vids(), std::vector<int>({1}));
    EXPECT_TRUE(contains(cells(1), "<TD BGCOLOR=#CCCCFF>04</TD>")) << cells(1);
    // In the chip too: 20 and 30 are gone, port 4 is an untagged member of 1.
    const auto chip = chip_vlans();
    EXPECT_EQ(chip.count(20) + chip.count(30), 0u);
    ASSERT_TRUE(chip.count(1));
    EXPECT_EQ(chip.at(1).forward & chip_bits({4}), chip_bits({4}));
    EXPECT_EQ(chip.at(1).untag & chip_bits({4}), chip_bits({4}));
}

class WebVlanConsole : public WebVlan {
protected:
    WebVlanConsole() { console_enable_ = true; }
};

// What the pages set is what the chip forwards by and what the running
// configuration writes.
TEST_F(WebVlanConsole, PagesChipAndRunningConfigurationAgree) {
    ASSERT_TRUE(contains(post("/createvlan.cgi", "newid=10"), "<h2>Create VLAN</h2>"));
    ASSERT_TRUE(contains(post("/setvlan.cgi", "vid=10&values=" + members("221") + "&isavlan=0"),
                         "<h2>Ports to VLAN</h2>"));
    const auto chip = chip_vlans();
    ASSERT_TRUE(chip.count(10));
    EXPECT_EQ(chip.at(10).forward, chip_bits({1, 2, 3}));
    EXPECT_EQ(chip.at(10).untag, chip_bits({3}));
    const std::string run = clitest::show_run(*sw_);
    EXPECT_TRUE(contains(run, "\nvlan add number 10\n")) << run;
    EXPECT_TRUE(contains(run, "\nvlan port ports port-configure 10 tagged 1-2\n")) << run;
    EXPECT_TRUE(contains(run, "\nvlan port ports port-configure 10 untagged 3\n")) << run;
}

TEST_F(WebVlan, IngressFilterAndPagingStayWithinTheirRanges) {
    for (const char* bad : {"3", "-1", "x9"}) {
        std::string page = post("/vlaningressfilter.cgi", std::string("checkvid=") + bad);
        if (std::string(bad) == "x9") {  // not a number: reads as 0, which is valid
            EXPECT_TRUE(contains(page, "<h2>Create VLAN</h2>")) << page;
            continue;
        }
        EXPECT_TRUE(contains(page, "Invalid identifier")) << bad << page;
    }
    std::string set = post("/vlaningressfilter.cgi", "checkvid=1");
    EXPECT_TRUE(contains(set, "value=\"1\" checked> Drop")) << set;
    EXPECT_TRUE(contains(get("/vlancreate.htm"), "value=\"1\" checked> Drop"));
    // 30 VLANs: two pages; the paging form never leaves them.
    post("/createmvlan.cgi", "newidmin=2&newidmax=30");
    std::string second = post("/pagevlan.cgi", "curpage=0&pagemode=1");
    EXPECT_TRUE(contains(second, "name=\"curpage\" value=\"1\"")) << second;
    EXPECT_TRUE(contains(second, "<tr><td>25</td>"));
    EXPECT_TRUE(contains(second, "onclick=\"goPage(1)\" Disabled>"));
    EXPECT_TRUE(contains(post("/pagevlan.cgi", "curpage=1&pagemode=1"), "name=\"curpage\" value=\"1\""));
    EXPECT_TRUE(contains(post("/pagevlan.cgi", "curpage=0&pagemode=0"), "name=\"curpage\" value=\"0\""));
    EXPECT_TRUE(contains(post("/pagevlan.cgi", "curpage=-5&pagemode=0"), "name=\"curpage\" value=\"0\""));
    EXPECT_TRUE(contains(post("/pagevlan.cgi", "curpage=999&pagemode=1"), "name=\"curpage\" value=\"1\""));
}

// The Port Settings page's row of port p (1-based): PVID options and boxes.
std::string port_row(const std::string& page, int p) {
    static const std::string mark = "<tr><td><script>document.write(portName(";
    size_t at = page.find(mark + std::to_string(p) + ",");
    if (at == std::string::npos) return "";
    size_t end = page.find("</tr>", at);
    return page.substr(at, end - at);
}

std::string pvids(int n, int port = 0, int vid = 1) {
    std::string out;
    for (int p = 1; p <= n; ++p) out += std::to_string(p == port ? vid : 1) + ",";
    return out;
}

TEST_F(WebVlan, PortSettingsRefuseBadValuesWholeAndSurviveARestart) {
    post("/newvlan.cgi", "newid=10&values=" + members("001"));
    const std::string drop = "0, 1" + [] {
        std::string t;
        for (int i = 0; i < 24; ++i) t += ", 0";
        return t;
    }();
    const std::string protect = "1100" + std::string(22, '1');  // ports 3 and 4 protected
    // An unknown PVID, a short PVID list, 27 drop fields: each refused whole.
    const struct {
        std::string form, text;
    } refused[] = {
        {"pvid=" + pvids(26, 3, 77) + "&protect=" + protect + "&dropnq=" + drop, "PVID is not an existent vlan id!"},
        {"pvid=1,1,10&protect=" + protect + "&dropnq=" + drop, "PVID is not an existent vlan id!"},
        {"pvid=" + pvids(26, 3, 10) + "&protect=" + protect + "&dropnq=" + drop + ", 0", "index &gt;= webutil_show_error"},
    };
    for (const auto& c : refused) {
        std::string page = post("/portsetting.cgi", c.form);
        EXPECT_TRUE(contains(page, c.text)) << c.form << page;
    }
    std::string page = get("/portsetting.htm");
    EXPECT_TRUE(contains(port_row(page, 3), "<OPTION value=1 selected >1</OPTION>")) << port_row(page, 3);
    EXPECT_FALSE(contains(port_row(page, 3), "checked"));
    EXPECT_FALSE(contains(port_row(page, 2), "checked"));
    // A good post: port 3 gets PVID 10 and is protected with 4, port 2 drops
    // untagged frames; all of it is back after a restart.
    page = post("/portsetting.cgi", "pvid=" + pvids(26, 3, 10) + "&protect=" + protect + "&dropnq=" + drop);
    ASSERT_TRUE(contains(page, "<h2>Port Settings</h2>")) << page;
    EXPECT_TRUE(contains(port_row(page, 2), "name=\"dropnq' + portName(2, 26) + '\" checked")) << port_row(page, 2);
    ASSERT_NO_FATAL_FAILURE(restart());
    page = get("/portsetting.htm");
    EXPECT_TRUE(contains(port_row(page, 3), "<OPTION value=10 selected >10</OPTION>")) << port_row(page, 3);
    EXPECT_TRUE(contains(port_row(page, 3), "name=\"protect' + portName(3, 26) + '\" checked")) << port_row(page, 3);
    EXPECT_TRUE(contains(port_row(page, 4), "name=\"protect' + portName(4, 26) + '\" checked"));
    EXPECT_FALSE(contains(port_row(page, 5), "checked"));
    EXPECT_TRUE(contains(port_row(page, 2), "name=\"dropnq' + portName(2, 26) + '\" checked")) << port_row(page, 2);
    EXPECT_FALSE(contains(port_row(page, 1), "checked"));
}

TEST_F(WebVlan, UplinkPortsLeaveEveryOtherPortProtectedAfterARestart) {
    ASSERT_TRUE(contains(post("/private_vlan_edge.cgi", "ppbm=11" + std::string(24, '0')),
                         "<h2>Uplink Ports Setting</h2>"));
    ASSERT_NO_FATAL_FAILURE(restart());
    const std::string page = get("/vlanedge_private.htm");
    static const std::regex box("name=\"pp\" value=\"([0-9]+)\" (checked)?>");
    std::string uplinks;
    int boxes = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end; ++it, ++boxes)
        if ((*it)[2].matched) uplinks += (*it)[1].str() + " ";
    EXPECT_EQ(boxes, 26);
    EXPECT_EQ(uplinks, "1 2 ");
}

TEST_F(WebVlan, PortBasedGroupsFromGroupOneToTwoAndBackTo8021q) {
    std::string list = get("/switchpage.cgi?vtype=1");
    ASSERT_TRUE(contains(list, "<h2>Port-Based VLAN</h2>")) << list;
    EXPECT_TRUE(contains(list, "Maximum number of Port-Based VLAN : 8"));
    std::string every;
    for (int p = 1; p <= 26; ++p) every += (p < 10 ? "0" : "") + std::to_string(p) + " ";
    EXPECT_TRUE(contains(list, "<td>" + every + "</td>")) << list;
    // "Add VLAN" offers group 2, empty.
    std::string add = get("/showaddpvlan.cgi");
    EXPECT_TRUE(contains(add, "name=\"vlanid\" value=\"2\"")) << add;
    EXPECT_FALSE(contains(add, "name=\"port\" checked"));
    EXPECT_TRUE(contains(get("/showaddpvlan.cgi?vid=1"), "name=\"port\" checked"));
    // A description of 9 characters is refused; 8 with markup are kept and
    // shown escaped.
    std::string refused = post("/addpvlan.cgi", "vlanid=2&descr=ninechars&members=1111");
    EXPECT_TRUE(contains(refused, "Description exceeds 8 characters.")) << refused;
    list = post("/addpvlan.cgi", "vlanid=2&descr=<b>x</b>&members=1111");
    EXPECT_TRUE(contains(list, "<td>&lt;b&gt;x&lt;/b&gt;</td><td>01 02 03 04 </td>")) << list;
    EXPECT_TRUE(contains(get("/showaddpvlan.cgi?vid=2"), "value=\"&lt;b&gt;x&lt;/b&gt;\""));
    // Group 1 cannot go.
    std::string del = get("/delpvlan.cgi?pvid=1");
    EXPECT_TRUE(contains(del, "<h2>PVLAN</h2>")) << del;
    EXPECT_TRUE(contains(get("/pvlanview.htm"), "showaddpvlan.cgi?vid=1\""));
    EXPECT_TRUE(contains(get("/delpvlan.cgi?pvid=2"), "<h2>Port-Based VLAN</h2>"));
    EXPECT_FALSE(contains(get("/pvlanview.htm"), "showaddpvlan.cgi?vid=2\""));
    // Back to 802.1Q: VLAN 1 with every port, nothing else.
    ASSERT_TRUE(contains(get("/switchpage.cgi?vtype=0"), "<h2>VLAN List</h2>"));
    EXPECT_EQ(vids(), std::vector<int>({1}));
    EXPECT_TRUE(contains(cells(1), "<TD BGCOLOR=#CCCCFF>G2</TD></TR>")) << cells(1);
}

TEST_F(WebVlan, VlanToPortsChangesOnePortInSeveralVlansAndRefusesBadPosts) {
    post("/createmvlan.cgi", "newidmin=5&newidmax=6");
    // Port 4: tagged in 5, untagged in 6; VLAN 1 unchanged (field "0").
    std::string page = post("/setvlantp.cgi", "pid=4&values=0,5,6&curpage=1&vlaninfo=0,3,2");
    EXPECT_TRUE(contains(page, "<h2>VLAN to Ports</h2>")) << page;
    EXPECT_TRUE(contains(page, "var states = \"1,2,1\"")) << page;
    EXPECT_EQ(cells(5), "<TD BGCOLOR=#9999FF>04</TD>");
    EXPECT_EQ(cells(6), "<TD BGCOLOR=#CCCCFF>04</TD>");
    const struct {
        std::string form, text;
    } refused[] = {
        {"pid=0&values=5&curpage=1&vlaninfo=1", "Invalid identifier"},
        {"pid=27&values=5&curpage=1&vlaninfo=1", "Invalid identifier"},
        {"pid=4&values=5&curpage=1", "<h2>VLAN</h2>"},
        {"pid=4&values=" + std::string(256, '5') + "&curpage=1&vlaninfo=1", "<h2>VLAN</h2>"},
        {"pid=4&values=5&curpage=1&vlaninfo=1,1,1,1,1,1,1,1,1,1,1", "<h2>VLAN</h2>"},
    };
    for (const auto& c : refused) EXPECT_TRUE(contains(post("/setvlantp.cgi", c.form), c.text)) << c.form;
    EXPECT_EQ(cells(5), "<TD BGCOLOR=#9999FF>04</TD>");
    // The chosen port is kept by toport.cgi.
    EXPECT_TRUE(contains(post("/toport.cgi", "portid=4&curpage=1"), "<option value=\"4\" selected>"));
    // The membership pages' help pages.
    for (const char* help : {"/vlancreate_help_k7q.htm", "/porttovlan_help_k7q.htm",
                             "/vlanedge_private_help_k7q.htm", "/vlanportsetting_help_k7q.htm"})
        EXPECT_TRUE(contains(get(help), "<title>Help</title>")) << help << get(help);
}

// A static trunk of ports 9-10: a VLAN takes both or neither.
// Boards whose state folder the command-line seed program fills before
// the first boot ("lacp=KEY,FIRST-LAST", "trunk=TID,FIRST-LAST").
class WebVlanSeeded : public WebVlan {
protected:
    explicit WebVlanSeeded(std::vector<std::string> settings) : settings_(std::move(settings)) {}
    void SetUp() override {
        std::string seed = std::string(CLI_SEED_PATH) + " " + dir_.path() + "/state";
        for (const std::string& a : settings_) seed += " '" + a + "'";
        const std::string out = run(seed + " 2>&1");
        ASSERT_TRUE(contains(out, "cli seed saved")) << out;
        WebVlan::SetUp();
    }
    std::vector<std::string> settings_;
};
class WebVlanTrunk : public WebVlanSeeded {
protected:
    WebVlanTrunk() : WebVlanSeeded({"trunk=0,9-10"}) {}
};
class WebVlanLag : public WebVlanSeeded {
protected:
    WebVlanLag() : WebVlanSeeded({"lacp=2,5-6"}) {}
};

TEST_F(WebVlanTrunk, OnePortOfATwoPortTrunkGivesTheTrunkMessage) {
    post("/createvlan.cgi", "newid=5");
    for (const char* form : {"vid=5&values=000000000200", "vid=5&values=000000002000"}) {
        const std::string page = post("/setvlan.cgi", form + std::string("&isavlan=0"));
        EXPECT_TRUE(contains(page, "All trunk 1 members don&#39;t belong to this vlan 5")) << form << page;
    }
    EXPECT_EQ(cells(5), "");
    // Positive control: the whole trunk joins.
    const std::string page = post("/setvlan.cgi", "vid=5&values=000000002200&isavlan=0");
    EXPECT_TRUE(contains(page, "<h2>Ports to VLAN</h2>")) << page;
    EXPECT_EQ(cells(5), "<TD BGCOLOR=#9999FF>09</TD><TD BGCOLOR=#9999FF>10</TD>");
}

// LACP with admin key 2 on ports 5-6 is LAG02 (id 28 on 26 ports).
TEST_F(WebVlanLag, ALagSetUntaggedMakesEveryMemberUntagged) {
    post("/createmvlan.cgi", "newidmin=10&newidmax=11");
    // The LAG's tags: code 13 knows port 5 is in a LAG, not port 4.
    std::string page = post("/toport.cgi", "portid=28&curpage=1");
    EXPECT_TRUE(contains(page, "<option value=\"28\" selected>LAG02</option>")) << page;
    // Per LAG the VLAN list of its lowest port; all '0' for LAG01 (no member).
    EXPECT_TRUE(contains(page, "var lagStates = [\"0,0,0\", \"1,0,0\",")) << page;

    page = post("/setlagvlantp.cgi", "pid=28&values=0,10&curpage=1&vlaninfo=0,2");
    EXPECT_TRUE(contains(page, "<h2>VLAN to Ports</h2>")) << page;
    EXPECT_EQ(cells(10), "<TD BGCOLOR=#CCCCFF>05</TD><TD BGCOLOR=#CCCCFF>06</TD>");
    EXPECT_EQ(cells(11), "");
    EXPECT_TRUE(contains(page, "var lagStates = [\"0,0,0\", \"1,1,0\",")) << page;
    // Tagged in 11 as well, then out of 10: always the whole LAG.
    post("/setlagvlantp.cgi", "pid=28&values=0,10,11&curpage=1&vlaninfo=0,1,3");
    EXPECT_EQ(cells(10), "");
    EXPECT_EQ(cells(11), "<TD BGCOLOR=#9999FF>05</TD><TD BGCOLOR=#9999FF>06</TD>");
    // Ports to VLAN: the LAG digits of VLAN 11 ('5' tagged) on ports 5-6 only.
    page = get("/showvlan.cgi?id=11");
    EXPECT_TRUE(contains(page, "\"0,0,0,0,5,5,0,")) << page;

    // Refused before anything changes: a port id, a LAG id outside
    // N+1..N+3, a short post and over-long texts.
    const std::string refused[] = {
        "pid=26&values=10&curpage=1&vlaninfo=3",
        "pid=30&values=10&curpage=1&vlaninfo=3",
        "pid=28&values=10&curpage=1",
        "pid=28&values=" + std::string(256, '1') + "&curpage=1&vlaninfo=3",
        "pid=28&values=10&curpage=1&vlaninfo=3,3,3,3,3,3,3,3,3,3,3",
    };
    for (const std::string& form : refused) {
        page = post("/setlagvlantp.cgi", form);
        EXPECT_TRUE(contains(page, "<h2>VLAN</h2>")) << form << page;
    }
    EXPECT_EQ(cells(10), "");
}

}  // namespace

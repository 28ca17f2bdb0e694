// The address table and static multicast pages of a booted switchfw, from
// outside with curl: the ageing time in the chip, static addresses on the
// pages (refusals, lookup, the table, restarts), and static multicast
// groups (member texts, refusals, modify and delete, restarts).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/regex.h"
#include "tests/system/web_board.h"

namespace {

using webtest::contains;

constexpr unsigned AGE_TIME_REG = 0x0206;  // page 2, offset 6: the ageing time in seconds

class WebL2 : public webtest::WebBoardTest {
protected:
    std::string add(const std::string& mac, const std::string& port, const std::string& vid = "1") {
        return post("/l2add.cgi", "mac=" + mac + "&port=" + port + "&vid=" + vid + "&tgid=0&rtag=0&mode=0");
    }
    // The rows of the static address list as "MAC port VID" lines.
    std::string static_rows() {
        const std::string page = get("/l2manage.htm");
        static const std::regex row("<tr><td>[0-9]+</td><td>([0-9A-F-]+)</td><td>([^<]*)</td><td>([0-9]+)</td>");
        std::string out;
        for (std::sregex_iterator it(page.begin(), page.end(), row), e; it != e; ++it)
            out += (*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + "\n";
        return out;
    }
    // The table is read from the driver's copy of the chip's table, which
    // the address-table thread refreshes every few seconds: reloads until
    // the row of a MAC reads `want` ("" for none).
    ::testing::AssertionResult row_becomes(const std::string& mac, const std::string& want) {
        std::string last;
        if (testsupport::eventually([&] { return (last = table_row(mac)) == want; }, 30000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << mac << " reads \"" << last << "\", not \"" << want << "\"";
    }
    // The address table's row of a MAC as "port VID type", after a reload.
    std::string table_row(const std::string& mac) {
        const std::string page = get("/l2dump.cgi");
        std::smatch m;
        if (!std::regex_search(page, m,
                               std::regex("<td>" + mac + "</td><td>([^<]*)</td><td>([0-9]+)</td><td>([a-z]+)</td>")))
            return "";
        return m[1].str() + " " + m[2].str() + " " + m[3].str();
    }
};

TEST_F(WebL2, TheAgeingTimeReachesTheChipAndAnUntickedBoxTurnsAgeingOff) {
    std::string page = get("/aging.htm");
    EXPECT_TRUE(contains(page, "<h2>L2 Table Aging</h2>")) << page;
    EXPECT_TRUE(contains(page, "name=\"aging_en\" value=\"1\" checked>")) << page;
    EXPECT_TRUE(std::regex_search(page, std::regex("name=\"aging_time\"[^>]*value=\"300\"")));
    page = post("/aging.cgi", "aging_en=1&aging_time=120");
    EXPECT_TRUE(contains(page, "<h2>MAC Address Table</h2>")) << page;
    EXPECT_EQ(chip_dump()[AGE_TIME_REG], 120u);
    // The unticked box: the form posts no pair at all.
    page = post("/aging.cgi", "");
    EXPECT_EQ(chip_dump()[AGE_TIME_REG], 0u);
    EXPECT_TRUE(contains(page, "name=\"aging_en\" value=\"1\" >")) << page;
    EXPECT_TRUE(std::regex_search(page, std::regex("name=\"aging_time\"[^>]*value=\"0\"")));
    // A time that is no number changes nothing.
    page = post("/aging.cgi", "aging_en=1&aging_time=12x");
    EXPECT_TRUE(contains(page, "AGING")) << page;
    EXPECT_TRUE(contains(page, "Invalid parameter")) << page;
    EXPECT_EQ(chip_dump()[AGE_TIME_REG], 0u);
    // Saved: the restart keeps ageing off.
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(chip_dump()[AGE_TIME_REG], 0u);
    EXPECT_TRUE(contains(get("/aging.htm"), "name=\"aging_en\" value=\"1\" >"));
}

TEST_F(WebL2, StaticAddressesAreCheckedListedLookedUpSavedAndDeleted) {
    std::string page = add("00-11-22-33-44-55", "3");
    EXPECT_TRUE(contains(page, "<h2>Static Address</h2>")) << page;
    EXPECT_EQ(static_rows(), "00-11-22-33-44-55 3 1\n");
    EXPECT_TRUE(row_becomes("00-11-22-33-44-55", "3 1 static"));
    // Lookup: found (either separator), absent, and not an address.
    page = post("/l2lookup.cgi", "mac=00:11:22:33:44:55&vid=1");
    EXPECT_TRUE(contains(page, "<th>Status</th>")) << page;
    EXPECT_TRUE(contains(page, "<td>00-11-22-33-44-55</td><td>3</td><td>1</td><td>static</td>")) << page;
    EXPECT_FALSE(contains(get("/l2dump.htm"), "<th>Status</th>")) << "the result table only with a lookup";
    // (The error page writes the quote as an entity.)
    EXPECT_TRUE(contains(post("/l2lookup.cgi", "mac=00-11-22-33-44-56&vid=1"), "MAC address can&#39;t be found!"));
    EXPECT_TRUE(contains(post("/l2lookup.cgi", "mac=00-11-22-33-44&vid=1"), "Invalid MAC address or VLAN ID!"));
    EXPECT_TRUE(contains(post("/l2lookup.cgi", "mac=00-11-22-33-44-55&vid=0"), "Invalid MAC address or VLAN ID!"));

    struct refusal {
        const char* form;
        const char* message;
    } refusals[] = {
        {"mac=01-00-5E-00-00-01&port=3&vid=1&tgid=0&rtag=0&mode=0", "Multicast MAC address can"},
        {"mac=00-11-22-33-44-66&port=3&vid=99&tgid=0&rtag=0&mode=0", "VLAN ID is not existent!"},
        {"mac=00-11-22-33-44-66&port=3&vid=0&tgid=0&rtag=0&mode=0", "VLAN ID is not existent!"},
        {"mac=00-11-22-33-44&port=3&vid=1&tgid=0&rtag=0&mode=0", "Invalid MAC address or VLAN ID!"},
        {"mac=00-11-22-33-44-66&port=27&vid=1&tgid=0&rtag=0&mode=0", "Transfer user port number to logical port"},
        {"mac=00-11-22-33-44-66&port=x&vid=1&tgid=0&rtag=0&mode=0", "Transfer user port number to logical port"},
        {"mac=00-11-22-33-44-55&port=4&vid=1&tgid=0&rtag=0&mode=0", "L2 static MAC address already existed"},
    };
    for (const refusal& r : refusals) {
        page = post("/l2add.cgi", r.form);
        EXPECT_TRUE(contains(page, "ADD L2 Static Address")) << r.form << page;
        EXPECT_TRUE(contains(page, r.message)) << r.form << page;
    }
    // Five pairs: nothing changes, the list is served.
    EXPECT_TRUE(contains(post("/l2add.cgi", "mac=00-11-22-33-44-66&port=3&vid=1&tgid=0&rtag=0"), "Static Address"));
    EXPECT_EQ(static_rows(), "00-11-22-33-44-55 3 1\n");

    // Port 0 is the switch itself, 25 and 26 the gigabit ports.
    add("00-11-22-33-44-60", "0");
    add("00-11-22-33-44-61", "25");
    add("00-11-22-33-44-62", "26");
    for (int i = 3; i <= 7; ++i) add("00-11-22-33-44-7" + std::to_string(i), std::to_string(i));
    const std::string eight = static_rows();
    EXPECT_EQ(eight,
              "00-11-22-33-44-55 3 1\n00-11-22-33-44-60 HOST 1\n00-11-22-33-44-61 G1 1\n00-11-22-33-44-62 G2 1\n"
              "00-11-22-33-44-73 3 1\n00-11-22-33-44-74 4 1\n00-11-22-33-44-75 5 1\n00-11-22-33-44-76 6 1\n");
    EXPECT_TRUE(row_becomes("00-11-22-33-44-62", "G2 1 static"));
    // The ninth is refused before its (multicast) address is looked at.
    page = add("01-00-5E-00-00-01", "3");
    EXPECT_TRUE(contains(page, "L2 static MAC address full!")) << page;

    // Saved at once: all eight after a restart, in the chip again.
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(static_rows(), eight);
    EXPECT_TRUE(row_becomes("00-11-22-33-44-55", "3 1 static"));
    // The list's link deletes; the delete is saved too.
    page = get("/l2del.cgi?mac=00-11-22-33-44-55&vid=1");
    EXPECT_TRUE(contains(page, "<h2>Static Address</h2>")) << page;
    EXPECT_FALSE(contains(static_rows(), "00-11-22-33-44-55"));
    EXPECT_TRUE(row_becomes("00-11-22-33-44-55", ""));
    page = get("/l2del.cgi?mac=00-11-22-33-44-55&vid=1");
    EXPECT_TRUE(contains(page, "Delete L2 static MAC address failed")) << page;
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_FALSE(contains(static_rows(), "00-11-22-33-44-55"));
    EXPECT_TRUE(contains(static_rows(), "00-11-22-33-44-76 6 1")) << "positive control";
}

TEST_F(WebL2, MulticastGroupsShowTheirMembersAndAreRefusedChangedAndDeleted) {
    std::string page = post("/mcastadd.cgi", "mcname=grp1&vlan=1&macaddr=01:00:5E:01:02:03&portlist=1,2,3,4,5,6,7,8,9,10");
    EXPECT_TRUE(contains(page, "<h2>Static Multicast</h2>")) << page;
    page = post("/mcastadd.cgi", "mcname=grp2&vlan=1&macaddr=01-00-5E-0A-0B-0C&portlist=26");
    page = get("/stat_mc_tbl.htm");
    EXPECT_TRUE(contains(page, "The Maximum Number of Multicast Groups is 128")) << page;
    EXPECT_TRUE(contains(page, "<td>grp1</td>")) << page;
    EXPECT_TRUE(contains(page, "<td>01:00:5E:01:02:03</td><td>1,2,3,4,5,6,7,8,<BR>9,10,</td>")) << page;
    EXPECT_TRUE(contains(page, "<td>01:00:5E:0A:0B:0C</td><td>G2</td>")) << page;

    struct refusal {
        const char* form;
        const char* message;
    } refusals[] = {
        {"mcname=grp3&vlan=4095&macaddr=01:00:5E:01:02:04&portlist=1", "Invalid identifier"},
        {"mcname=grp3&vlan=0&macaddr=01:00:5E:01:02:04&portlist=1", "Invalid identifier"},
        {"mcname=grp3&vlan=5&macaddr=01:00:5E:01:02:04&portlist=1", "VLAN 5 does not exist."},
        {"mcname=grp3&vlan=1&macaddr=01:00:5E:01:02:4&portlist=1", "Mac address parse failed"},
        {"mcname=grp3&vlan=1&macaddr=01:00:5E:01:02:044&portlist=1", "Mac address parse failed"},
        {"mcname=grp3&vlan=1&macaddr=01:00:5E:01:0x:04&portlist=1", "Mac address parse failed"},
        {"mcname=grp123456&vlan=1&macaddr=01:00:5E:01:02:04&portlist=1", "Invalid parameter"},
        {"mcname=grp1&vlan=1&macaddr=01:00:5E:01:02:04&portlist=1", "has exist."},
        {"mcname=grp3&vlan=1&macaddr=01:00:5E:01:02:04&portlist=1,27", "Invalid parameter"},
    };
    for (const refusal& r : refusals) {
        page = post("/mcastadd.cgi", r.form);
        EXPECT_TRUE(contains(page, "Static Multicast")) << r.form << page;
        EXPECT_TRUE(contains(page, r.message)) << r.form << page;
    }
    EXPECT_FALSE(contains(get("/stat_mc_tbl.htm"), "01:00:5E:01:02:04")) << "no refused group was made";
    // A port outside the group's VLAN.
    ASSERT_TRUE(contains(post("/createvlan.cgi", "newid=10"), "Create VLAN"));
    page = post("/mcastadd.cgi", "mcname=grp3&vlan=10&macaddr=01:00:5E:01:02:04&portlist=3");
    EXPECT_TRUE(contains(page, "Port 3 is not member of VLAN 10.")) << page;
    page = post("/mcastadd.cgi", "mcname=grp3&vlan=10&macaddr=01:00:5E:01:02:04&portlist=25");
    EXPECT_TRUE(contains(page, "Port G1 is not member of VLAN 10.")) << page;

    // The modify form of group 1 and a change of its ports.
    page = get("/showmcasteid.cgi?mac=1");
    EXPECT_TRUE(contains(page, "Multicast Port Members For Group ID 01")) << page;
    EXPECT_TRUE(contains(page, "1,1,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")) << page;
    EXPECT_TRUE(contains(page, "<td id=\"mac\">01:00:5E:01:02:03</td>")) << page;
    page = post("/mcastmodify.cgi", "vid=1&values=" + std::string(12, '1') + std::string(14, '0'));
    EXPECT_TRUE(contains(page, "<td>1,2,3,4,5,6,7,8,<BR>9,10,11,12,</td>")) << page;
    EXPECT_TRUE(contains(post("/mcastmodify.cgi", "vid=9&values=1"), "Mcast Group ID 9 does not exist."));
    // Unticking every port deletes the group.
    page = post("/mcastmodify.cgi", "vid=2&values=" + std::string(26, '0'));
    EXPECT_FALSE(contains(page, "01:00:5E:0A:0B:0C")) << page;
    EXPECT_TRUE(contains(page, "01:00:5E:01:02:03")) << "positive control";

    // Saved: the group is there after a restart; the delete list deletes it
    // (written with '-': the same group) and is saved too.
    ASSERT_NO_FATAL_FAILURE(restart());
    page = get("/stat_mc_tbl.htm");
    EXPECT_TRUE(contains(page, "<td>1,2,3,4,5,6,7,8,<BR>9,10,11,12,</td>")) << page;
    page = post("/mcastdel.cgi", "delentries=1,01-00-5E-01-02-03");
    EXPECT_FALSE(contains(page, "01:00:5E:01:02:03")) << page;
    EXPECT_TRUE(contains(post("/mcastdel.cgi", "delentries=1,01-00-5E-01-02-03"), "Entry not found"));
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_FALSE(contains(get("/stat_mc_tbl.htm"), "01:00:5E:01:02:03"));
}

}  // namespace

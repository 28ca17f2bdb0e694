// The link aggregation pages of a booted switchfw, from outside with curl:
// a static trunk in the chip's register dump and across a restart, a
// refused post that leaves the saved trunk alone, the LACP settings across
// a restart, and the posts the handlers ignore. Each case boots its own
// board on a fresh state in default mode.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/support/test_board.h"
#include "tests/system/lag_forms.h"
#include "tests/system/web_board.h"

namespace {

using webtest::contains;
using webtest::row_cells;
using webtest::value_of;

using lagtest::flags;
using lagtest::kPorts;
using lagtest::members;
using lagtest::trunk_form;
constexpr unsigned kGlobalTrunkCtl = 0x3200, kTrunkGroup0 = 0x3210;

class WebLagBoard : public webtest::WebBoardTest {
protected:
    // Trunk group 0 in the chip: its member map, 0 when it is off.
    uint32_t chip_trunk0() {
        const auto regs = chip_dump();
        const auto global = regs.find(kGlobalTrunkCtl), group = regs.find(kTrunkGroup0);
        if (global == regs.end() || group == regs.end()) return 0;
        if (!(global->second & 0x2) || !(group->second >> 27 & 1)) return 0;
        return uint32_t(group->second & 0xFFFFFF);
    }
    static uint32_t chip_ports(std::initializer_list<int> uports) {
        uint32_t m = 0;
        for (int u : uports) m |= 1u << testsupport::chip_port_of(u);
        return m;
    }
};

TEST_F(WebLagBoard, StaticTrunkIsInTheChipKeptAgainstARefusedPostAndAfterARestart) {
    std::string page = post("/trunk.cgi", trunk_form(2, {5, 6}, {}));
    ASSERT_TRUE(contains(page, "<h2>Trunk Setting</h2>")) << page;
    EXPECT_TRUE(contains(page, "members[1] = \"5,6,0,0\".split")) << page;
    EXPECT_EQ(chip_trunk0(), chip_ports({5, 6}));

    // Trunk 1 would change, trunk 2 is refused: nothing changes.
    page = post("/trunk.cgi", trunk_form(1, {7, 8}, {25}));
    EXPECT_TRUE(contains(page, "GE ports(25, 26) are limited in trunk group 3")) << page;
    page = get("/trunk.htm");
    EXPECT_TRUE(contains(page, "members[1] = \"5,6,0,0\".split")) << page;
    EXPECT_TRUE(contains(page, "criteria.value = \"2\"")) << page;
    EXPECT_EQ(chip_trunk0(), chip_ports({5, 6}));

    restart();
    page = get("/trunk.htm");
    EXPECT_TRUE(contains(page, "members[1] = \"5,6,0,0\".split")) << page;
    EXPECT_TRUE(contains(page, "criteria.value = \"2\"")) << page;
    EXPECT_EQ(row_cells(page, "Trunk  1"), (std::vector<std::string>{"Trunk  1", "Static", "&nbsp;", "Trunk  3",
                                                                   "Static", "&nbsp;"}));
    EXPECT_EQ(chip_trunk0(), chip_ports({5, 6}));

    // Port 7 moves from trunk 2 to trunk 1 in one post (trunk 1 is
    // written first).
    page = post("/trunk.cgi", trunk_form(2, {5, 6}, {7, 8}));
    ASSERT_TRUE(contains(page, "members[2] = \"7,8,0,0\".split")) << page;
    page = post("/trunk.cgi", trunk_form(2, {5, 6, 7}, {8, 9}));
    EXPECT_TRUE(contains(page, "members[1] = \"5,6,7,0\".split")) << page;
    EXPECT_TRUE(contains(page, "members[2] = \"8,9,0,0\".split")) << page;
    EXPECT_EQ(chip_trunk0(), chip_ports({5, 6, 7}));
}

TEST_F(WebLagBoard, LacpSettingsOfThePagesSurviveARestart) {
    ASSERT_TRUE(contains(post("/setlag.cgi", "ports=" + flags({3, 4}) + "&admin_key=1&enable_port=" + flags({3, 4})),
                         "<b>3|</b><b>4|</b>"));
    ASSERT_TRUE(contains(post("/lacpport.cgi", "key=1&pri=200&port=3"), "<h2>LACP</h2>"));
    ASSERT_TRUE(contains(post("/lacp.cgi", "ports=" + std::string(kPorts, '1') + "&syspri=100&psc=1"), "<h2>LACP</h2>"));
    restart();
    EXPECT_TRUE(contains(get("/lag.htm"), ">LAG01</a></td><td><b>3|</b><b>4|</b></td>"));
    const std::string lacp = get("/lacp.htm");
    EXPECT_EQ(value_of(lacp, "syspri"), "100");
    EXPECT_TRUE(contains(lacp, ">03</a></td><td>200</td><td>1</td><td>01</td><td>Port link down or disabled</td>"))
        << lacp;
    EXPECT_TRUE(contains(lacp, ">04</a></td><td>1004</td><td>1</td><td>01</td>")) << lacp;
}

// Posts with the wrong number of fields, a first value of the wrong length
// or a port the board does not have serve their page and change nothing.
TEST_F(WebLagBoard, MalformedPostsChangeNothing) {
    const struct {
        const char* path;
        std::string form;
        const char* page;
    } posts[] = {
        {"/lacp.cgi", "ports=" + std::string(kPorts, '1') + "&syspri=100", "<h2>LACP</h2>"},
        {"/lacp.cgi", "ports=" + std::string(kPorts - 1, '1') + "&syspri=100&psc=1", "<h2>LACP</h2>"},
        {"/lacpport.cgi", "key=2&pri=7&port=27", "<h2>LACP</h2>"},
        {"/lacpport.cgi", "key=2&pri=7&port=0", "<h2>LACP</h2>"},
        {"/lacpport.cgi", "key=2&pri=7", "<h2>LACP</h2>"},
        {"/setlag.cgi", "ports=" + flags({3}).substr(1) + "&admin_key=2&enable_port=" + flags({3}), "<h2>Link Aggregation</h2>"},
        {"/setlag.cgi", "ports=" + flags({3}) + "&admin_key=2", "<h2>Link Aggregation</h2>"},
    };
    const std::string before = get("/lacp.htm");
    ASSERT_TRUE(contains(before, "<h2>LACP</h2>"));
    for (const auto& p : posts) {
        EXPECT_TRUE(contains(post(p.path, p.form), p.page)) << p.path << " " << p.form;
        EXPECT_EQ(get("/lacp.htm"), before) << p.path << " " << p.form;
    }
    // Positive control: the same post with all of its fields takes effect.
    post("/lacpport.cgi", "key=2&pri=7&port=26");
    EXPECT_TRUE(contains(get("/lacp.htm"), ">G2</a></td><td>7</td><td>2</td>"));
}

}  // namespace

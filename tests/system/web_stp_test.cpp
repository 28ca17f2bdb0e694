// The RSTP and MSTP pages of a booted switchfw, from outside with curl:
// one protocol at a time, the settings forms, the port forms, the MSTP
// instance forms with their refusals and the VLAN-list printer. Each case
// boots its own board on a fresh state in default mode and logs in.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/regex.h"
#include "tests/system/web_board.h"

namespace {

using webtest::contains;
using webtest::row_cells;

class WebStp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot()); }
    void boot() {
        ASSERT_TRUE(board_.boot(dir_.path() + "/state", {"--time-scale", "10"})) << board_.output();
    }
    void restart() {
        board_.stop();
        ASSERT_NO_FATAL_FAILURE(boot());
    }
    std::string get(const std::string& path) { return board_.get(path); }
    std::string post(const std::string& path, const std::string& form) { return board_.post(path, form); }
    // The engines start with the rest of the board: the first switch-on
    // may meet them before that, so it is repeated until it holds.
    void rstp_on() {
        std::string page;
        testsupport::eventually(
            [&] {
                page = post("/rstpset.cgi", "rstpen=1&rpri=32768&mage=20&fdelay=15");
                return contains(page, "onclick=\"sync()\" checked");
            },
            10000);
        ASSERT_TRUE(contains(page, "onclick=\"sync()\" checked")) << page << board_.output();
    }
    void mstp_on() {
        std::string page;
        testsupport::eventually(
            [&] {
                if (contains(get("/mstp_cfg.htm"), "<td>MSTP</td><td>Enabled</td>")) return true;
                page = post("/mstpset.cgi", "mstpen=1&RNAME=Region_One&RLEVEL=0&mage=20&fdelay=15&mhop=7");
                EXPECT_TRUE(contains(page, "<h2>MSTP Properties</h2>")) << page;
                return false;
            },
            10000);
        ASSERT_TRUE(contains(get("/mstp_cfg.htm"), "<td>MSTP</td><td>Enabled</td>")) << page << board_.output();
    }
    static std::string value_of(const std::string& page, const std::string& name) {
        return webtest::value_of(page, name);
    }

    testsupport::TempDir dir_;
    webtest::WebBoard board_;
};

TEST_F(WebStp, RstpOffShowsDefaultsAndDashesAndIgnoresPortForms) {
    const std::string settings = get("/rstp.htm");
    EXPECT_TRUE(contains(settings, "<h2>RSTP Settings</h2>"));
    EXPECT_TRUE(contains(settings, "value=\"1\" onclick=\"sync()\" >")) << "unchecked";
    EXPECT_EQ(value_of(settings, "rpri"), "32768");
    EXPECT_EQ(value_of(settings, "mage"), "20");
    EXPECT_EQ(value_of(settings, "fdelay"), "15");
    EXPECT_TRUE(contains(settings, "<span id=\"rootid\">------------</span>"));
    // Every status column of every port is "-", no box is checked.
    const std::string ports = get("/rstp_port.htm");
    for (const char* port : {"01", "13", "24", "G1", "G2"}) {
        const auto cells = row_cells(ports, port);
        ASSERT_EQ(cells.size(), 8u) << port;
        EXPECT_FALSE(contains(cells[1], "checked")) << port;
        for (size_t i = 2; i < 8; ++i) EXPECT_EQ(cells[i], "-") << port << " column " << i;
    }
    // The port forms change nothing while RSTP is off.
    post("/rstpjoin.cgi", "values=" + std::string(26, '1'));
    post("/rstppset.cgi", "port=1&port2=26&cost=5&pri=16&edge=1&p2p=1");
    EXPECT_EQ(row_cells(get("/rstp_port.htm"), "01")[2], "-");
    // Unchecked while off: nothing happens, the settings page is served.
    EXPECT_TRUE(contains(post("/rstpset.cgi", ""), "<h2>RSTP Settings</h2>"));
    EXPECT_FALSE(contains(get("/rstp.htm"), "onclick=\"sync()\" checked"));
}

TEST_F(WebStp, RstpSettingsPortPropertiesAndParticipation) {
    ASSERT_NO_FATAL_FAILURE(rstp_on());
    // Priority and times are written when they differ; a refused priority
    // (not a multiple of 4096) is dropped without a message.
    std::string page = post("/rstpset.cgi", "rstpen=1&rpri=4096&mage=18&fdelay=12");
    EXPECT_EQ(value_of(page, "rpri"), "4096");
    EXPECT_EQ(value_of(page, "mage"), "18");
    EXPECT_EQ(value_of(page, "fdelay"), "12");
    page = post("/rstpset.cgi", "rstpen=1&rpri=100&mage=18&fdelay=12");
    EXPECT_EQ(value_of(page, "rpri"), "4096");
    // The root is this bridge: its priority and identifier are shown.
    EXPECT_TRUE(contains(page, "<td id=\"rootpri\">4096</td>")) << page;
    EXPECT_TRUE(std::regex_search(page, std::regex("<span id=\"rootid\"> 4096-[0-9a-f]{12}</span>"))) << page;

    // Participation: the engine's ports are shown with "Yes" and values.
    std::string ports = get("/rstp_port.htm");
    auto cells = row_cells(ports, "04");
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_TRUE(contains(cells[1], "checked"));
    EXPECT_TRUE(contains(cells[1], "Yes"));
    EXPECT_EQ(cells[3], "128");
    EXPECT_NE(cells[6], "-");

    // Port properties: a port beyond N shows port 1; "To" offers the chosen
    // port up to G2.
    page = get("/rstpport.cgi?port=99");
    EXPECT_TRUE(contains(page, "f.port.value = \"1\";")) << page;
    page = get("/rstpport.cgi?port=24");
    EXPECT_TRUE(contains(page, "f.port.value = \"24\";"));
    EXPECT_TRUE(contains(page, "opt(s, \"24\", \"24\");"));
    EXPECT_TRUE(contains(page, "opt(s, \"25\", \"G1\");"));
    EXPECT_TRUE(contains(page, "opt(s, \"26\", \"G2\");"));
    EXPECT_FALSE(contains(page, "opt(s, \"23\""));
    EXPECT_TRUE(contains(get("/rstpport.htm"), "f.port.value = \"1\";"));

    // Cost 20000 on ports 3-4, then "Auto" stores 0 and the list shows the
    // cost the engine chose.
    post("/rstppset.cgi", "port=3&port2=4&cost=20000&pri=32&edge=1&p2p=1");
    page = get("/rstpport.cgi?port=4");
    EXPECT_EQ(value_of(page, "cost"), "20000");
    EXPECT_EQ(value_of(page, "pri"), "32");
    EXPECT_TRUE(contains(page, "f.edge.value = \"1\";"));
    EXPECT_TRUE(contains(page, "f.p2p.value = \"1\";"));
    EXPECT_EQ(row_cells(get("/rstp_port.htm"), "03")[2], "20000");
    post("/rstppset.cgi", "port=3&port2=4&atcost=1&pri=32&edge=1&p2p=1");
    page = get("/rstpport.cgi?port=3");
    EXPECT_EQ(value_of(page, "cost"), "0");
    EXPECT_TRUE(contains(page, "name=\"atcost\" value=\"1\" onclick=\"auto()\" checked>"));
    const std::string auto_cost = row_cells(get("/rstp_port.htm"), "03")[2];
    EXPECT_NE(auto_cost, "0");
    EXPECT_NE(auto_cost, "20000");
    EXPECT_NE(auto_cost, "-");

    // A participation string of the wrong length is ignored; the right one
    // takes port 4 out.
    std::string values(26, '1');
    values[3] = '0';
    post("/rstpjoin.cgi", "values=" + values.substr(0, 25));
    post("/rstpjoin.cgi", "values=" + values + "1");
    EXPECT_TRUE(contains(row_cells(get("/rstp_port.htm"), "04")[1], "checked"));
    post("/rstpjoin.cgi", "values=" + values);
    cells = row_cells(get("/rstp_port.htm"), "04");
    EXPECT_FALSE(contains(cells[1], "checked"));
    for (size_t i = 2; i < 8; ++i) EXPECT_EQ(cells[i], "-") << i;
    EXPECT_TRUE(contains(row_cells(get("/rstp_port.htm"), "05")[1], "checked")) << "positive control";

    // Saved at once: the settings come back after a restart.
    restart();
    page = get("/rstp.htm");
    EXPECT_EQ(value_of(page, "rpri"), "4096");
    EXPECT_EQ(value_of(page, "mage"), "18");
    EXPECT_EQ(value_of(get("/rstpport.cgi?port=3"), "cost"), "0");
    EXPECT_FALSE(contains(row_cells(get("/rstp_port.htm"), "04")[1], "checked"));
    // Unchecked: RSTP stops.
    post("/rstpset.cgi", "");
    EXPECT_EQ(row_cells(get("/rstp_port.htm"), "05")[2], "-");
}

TEST_F(WebStp, OneSpanningTreeAtATime) {
    ASSERT_NO_FATAL_FAILURE(mstp_on());
    std::string page = post("/rstpset.cgi", "rstpen=1&rpri=32768&mage=20&fdelay=15");
    EXPECT_TRUE(contains(page, "MSTP HAS ALREADY BEEN ENABLED!")) << page;
    EXPECT_TRUE(contains(page, " BACK ")) << page;
    EXPECT_TRUE(contains(page, "document.location=&#39;rstp.htm&#39;;") ||
                contains(page, "document.location='rstp.htm';"))
        << page;
    EXPECT_TRUE(contains(page, "Enable RSTP"));
    // MSTP off, RSTP on; now MSTP is refused the same way.
    post("/mstpset.cgi", "");
    ASSERT_NO_FATAL_FAILURE(rstp_on());
    page = post("/mstpset.cgi", "mstpen=1&RNAME=Region_One&RLEVEL=0&mage=20&fdelay=15&mhop=7");
    EXPECT_TRUE(contains(page, "RSTP HAS ALREADY BEEN ENABLED!")) << page;
    EXPECT_TRUE(contains(page, "mstp_cfgen.htm"));
    EXPECT_TRUE(contains(get("/mstp_cfg.htm"), "<td>MSTP</td><td>Disabled</td>"));
}

TEST_F(WebStp, MstpPropertiesOffDefaultsAndRegionChange) {
    std::string page = get("/mstp_cfgen.htm");
    EXPECT_EQ(value_of(page, "RNAME"), "Region_One");
    EXPECT_EQ(value_of(page, "RLEVEL"), "0");
    EXPECT_EQ(value_of(page, "mhop"), "7");
    page = get("/mstp_cfg.htm");
    EXPECT_TRUE(contains(page, "<td>MSTP</td><td>Disabled</td>"));
    EXPECT_TRUE(contains(page, "<tr><td>0</td><td>---</td></tr>")) << page;
    ASSERT_EQ(row_cells(get("/mstp_stat.htm"), "01").size(), 7u);
    EXPECT_EQ(row_cells(get("/mstp_stat.htm"), "01")[1], "-");
    // The instance pages end (no VLAN list to print) with every input off.
    for (const char* off_page : {"/mstp_vlan.htm", "/mstp_region.htm", "/mstisetv_h.cgi?msti=1", "/mstp_port.htm"})
        EXPECT_TRUE(contains(get(off_page), "</html>")) << off_page;
    EXPECT_TRUE(contains(get("/mstp_vlan.htm"), "var running = 0 == 1"));
    page = post("/mstpset.cgi", "mstpen=1&RNAME=Lab<b>&RLEVEL=7&mage=18&fdelay=12&mhop=9");
    EXPECT_EQ(value_of(page, "RNAME"), "Lab&lt;b&gt;");
    EXPECT_EQ(value_of(page, "RLEVEL"), "7");
    EXPECT_EQ(value_of(page, "mage"), "18");
    EXPECT_EQ(value_of(page, "fdelay"), "12");
    EXPECT_EQ(value_of(page, "mhop"), "9");
    // A refused time is dropped, the others stay.
    page = post("/mstpset.cgi", "mstpen=1&RNAME=Lab<b>&RLEVEL=7&mage=99&fdelay=12&mhop=9");
    EXPECT_EQ(value_of(page, "mage"), "18");
    page = get("/mstp_region.htm");
    EXPECT_TRUE(std::regex_search(page, std::regex("<td id=\"digest\">0x[0-9A-F]{32}</td>"))) << page;
    restart();
    page = get("/mstp_cfgen.htm");
    EXPECT_EQ(value_of(page, "RNAME"), "Lab&lt;b&gt;");
    EXPECT_EQ(value_of(page, "mhop"), "9");
}

TEST_F(WebStp, MstpInstancesVlanListsAndRefusals) {
    ASSERT_NO_FATAL_FAILURE(mstp_on());
    post("/createmvlan.cgi", "newidmin=2&newidmax=100");
    post("/createvlan.cgi", "newid=200");
    post("/createmvlan.cgi", "newidmin=4000&newidmax=4094");

    struct refusal {
        const char* url;
        std::string form;
        const char* message;
    };
    const refusal refusals[] = {
        {"/mstpsetv_h.cgi", "instno=1&instid=1&vlist=5,999", "The vlan number does not exist"},
        {"/mstpsetv_h.cgi", "instno=1&instid=1&vlist=,5", "The vlan number does not exist"},
        {"/mstpsetv_h.cgi", "instno=1&instid=1&vlist=5 ,6", "The vlan number does not exist"},
        {"/mstpsetv_h.cgi", "instno=1&instid=1&vlist=" + std::string(64, '5') + "," + std::string(64, '6'),
         "The vlan number does not exist"},
        {"/mstpdelv_h.cgi", "instno=1&instid=1&vlist=999", "The vlan number does not exist"},
        {"/mstpsetv_h.cgi", "instno=2&instid=1&vlist=5", "Invalid mstp instance."},
        {"/mstpirmv.cgi", "", "Only MST Instance 0, No MSTI to be Removed!"},
        {"/mstpsetbp.cgi", "minst=16&BPRIOR=4096", "Invalid mstp instance. Range is 0-&gt;15"},
        {"/mstpsetbp.cgi", "minst=0&BPRIOR=100", "Failed to set configuration!"},
        {"/mstpsetppc.cgi", "minst=0&port=3&PPRIOR=250&PCOST=2000", "Invalid priority passed"},
        {"/mstpsetppc.cgi", "minst=0&port=3&PPRIOR=16&PCOST=0", "Invalid path cost passed"},
        {"/mstpsetppc.cgi", "minst=0&port=27&PPRIOR=16&PCOST=20", "Invalid port number passed"},
    };
    for (const refusal& r : refusals) {
        const std::string page = post(r.url, r.form);
        EXPECT_TRUE(contains(page, r.message)) << r.url << " " << r.form << "\n" << page;
        EXPECT_TRUE(contains(page, " Retry ")) << r.url << " " << r.form;
    }

    // Instance 1 takes 1-100 and 200; instance 2 the top range.
    std::string page = post("/mstpsetv_h.cgi", "instno=1&instid=10&vlist=1-100,200");
    EXPECT_TRUE(contains(page, "<h2>MSTP Instance Settings</h2>")) << page;
    page = post("/mstpsetv_h.cgi", "instno=2&instid=10&vlist=4000-4094");
    EXPECT_TRUE(contains(page, "Invalid mstp instance.")) << "MSTI id 10 is taken";
    post("/mstpsetv_h.cgi", "instno=2&instid=20&vlist=4000-4094");
    page = get("/mstp_vlan.htm");
    EXPECT_TRUE(contains(page, "<tr><td>1</td><td>10</td><td>1-100, 200, </td></tr>")) << page;
    EXPECT_TRUE(contains(page, "<tr><td>2</td><td>20</td><td>4000-4094</td></tr>")) << page;
    EXPECT_TRUE(contains(page, "<tr><td>0</td><td>0</td><td>101-199, 201-3999, </td></tr>")) << page;
    // The choice handler keeps instance 1; one outside 0..15 keeps 0.
    page = get("/mstisetv_h.cgi?msti=1");
    EXPECT_TRUE(contains(page, "sel.value = \"1\";"));
    EXPECT_TRUE(contains(page, "<td id=\"chosenvlans\">1-100, 200, </td>")) << page;
    EXPECT_EQ(value_of(page, "MSTID"), "10");
    page = get("/mstisetv_h.cgi?msti=99");
    EXPECT_TRUE(contains(page, "sel.value = \"0\";"));
    // The new instance (count + 1) is offered with its number as MSTI id.
    page = get("/mstisetv_h.cgi?msti=3");
    EXPECT_EQ(value_of(page, "MSTID"), "3");
    EXPECT_TRUE(contains(page, "<option value=\"3\">3</option>"));
    EXPECT_FALSE(contains(page, "<option value=\"4\">"));

    // Removing VLANs from an instance, then the last instance.
    post("/mstpdelv_h.cgi", "instno=1&instid=10&vlist=200");
    EXPECT_TRUE(contains(get("/mstp_region.htm"), "<td>1</td><td>10</td><td>1-100, </td>"));
    post("/mstpirmv.cgi", "");
    page = get("/mstp_region.htm");
    EXPECT_FALSE(contains(page, "<td>2</td><td>20</td>"));
    EXPECT_TRUE(contains(page, "<td>0</td><td>0</td><td>101-3999, 4000-4094</td>") ||
                contains(page, "<td>0</td><td>0</td><td>101-4094</td>"))
        << page;

    // Bridge priority per instance: an MSTI shows its top four bits.
    post("/mstpsetbp.cgi", "minst=1&BPRIOR=8192");
    page = get("/mstpsetbp_h.cgi?msti=1");
    EXPECT_EQ(value_of(page, "BPRIOR"), "8192");
    EXPECT_TRUE(contains(get("/mstp_cfg.htm"), "<tr><td>1</td><td>8192</td></tr>"));

    // Port priority and cost in instance 1, seen on the list and the form.
    post("/mstpsetppc.cgi", "minst=1&port=3&PPRIOR=64&PCOST=12345");
    page = get("/mstpshowppc_h.cgi?msti=1");
    EXPECT_TRUE(contains(page, "<tr><td>03</td><td>64</td><td>12345</td>")) << page;
    page = get("/mstpsetppc_h.cgi?msti=1&portid=3");
    EXPECT_EQ(value_of(page, "PPRIOR"), "64");
    EXPECT_EQ(value_of(page, "PCOST"), "12345");
    page = get("/mstpsetppc_h.cgi?msti=1&portid=99");
    EXPECT_TRUE(contains(page, "g.port.value = \"1\";"));
    page = get("/mstpps_h.cgi?msti=1");
    EXPECT_EQ(row_cells(page, "03")[1], "12345");
    EXPECT_EQ(row_cells(page, "03")[2], "64");
    EXPECT_EQ(row_cells(page, "03")[6], "Disabled") << "no link";

    // Port settings over a range; a range past N stops at the first refusal
    // and keeps (and saves) the ports before it.
    post("/mstpsetpp.cgi", "port=2&port2=4&AEP=1&AP2P=0&MIG=0");
    page = get("/mstp_port.htm");
    EXPECT_TRUE(contains(page, "<tr><td>03</td><td>Yes</td><td>No</td><td>No</td>")) << page;
    page = post("/mstpsetpp.cgi", "port=25&port2=27&AEP=1&AP2P=1&MIG=0");
    EXPECT_TRUE(contains(page, "Invalid port number passed")) << page;
    page = get("/mstpsetpp_h.cgi?port=26");
    EXPECT_TRUE(contains(page, "f.AEP.value = \"1\";"));
    EXPECT_TRUE(contains(page, "f.AP2P.value = \"1\";"));
    EXPECT_TRUE(contains(get("/mstpsetpp_h.cgi?port=99"), "f.port.value = \"1\";"));

    // Everything above was saved at once.
    restart();
    page = get("/mstp_region.htm");
    EXPECT_TRUE(contains(page, "<td>1</td><td>10</td><td>1-100, </td>")) << page;
    EXPECT_TRUE(contains(get("/mstpshowppc_h.cgi?msti=1"), "<tr><td>03</td><td>64</td><td>12345</td>"));
    EXPECT_TRUE(contains(get("/mstpsetpp_h.cgi?port=26"), "f.AEP.value = \"1\";"));
}

TEST_F(WebStp, MstpLongListPrintsInChunks) {
    ASSERT_NO_FATAL_FAILURE(mstp_on());
    // Every other VLAN of 2..80: forty single entries.
    std::string list;
    for (int v = 2; v <= 80; v += 2) {
        post("/createvlan.cgi", "newid=" + std::to_string(v));
        list += (list.empty() ? "" : ",") + std::to_string(v);
    }
    ASSERT_TRUE(contains(post("/mstpsetv_h.cgi", "instno=1&instid=5&vlist=" + list), "MSTP Instance Settings"));
    const std::string page = get("/mstp_region.htm");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, std::regex("<td>1</td><td>5</td><td>(.*?)</td>"))) << page;
    const std::string printed = m[1];
    // Chunks of a little over 69 characters, each followed by "<BR>".
    size_t start = 0, chunks = 0;
    for (size_t br; (br = printed.find("<BR>", start)) != std::string::npos; start = br + 4, ++chunks) {
        EXPECT_GT(br - start, 69u);
        EXPECT_LE(br - start, 69u + 11u);
    }
    EXPECT_GE(chunks, 2u);
    std::string joined = std::regex_replace(printed, std::regex("<BR>"), "");
    std::string expected;
    for (int v = 2; v <= 80; v += 2) expected += std::to_string(v) + ", ";
    EXPECT_EQ(joined, expected);
}

}  // namespace

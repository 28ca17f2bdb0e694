// The port pages of a booted switchfw, from outside with curl: the port
// settings list and forms (checked in the chip's register dump and the RAM
// log, and across a restart), the statistics pages without traffic, the
// mirroring page's registers and the cable test of a port without link.
// Each case boots its own board on a fresh state in default mode.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/regex.h"
#include "tests/system/web_board.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

using webtest::contains;
using webtest::run;

// A PHY register of a chip port in the dump: page 0x10 + port, offset 2 * reg.
unsigned phy_reg(int uport, unsigned reg) {
    return unsigned((0x10 + testsupport::chip_port_of(uport)) << 8 | (2 * reg));
}

// The registers two dumps disagree on among those a form for `uport` owns:
// the chip's own pages and that port's PHY page. Left out is what moves on
// its own: the address table's access window (page 0x05, moved by every
// look-up), the counters (pages 0x50-0x6a) and the other ports' PHY pages
// (0x10 + chip port: link scan and the combo ports' medium selection move
// them whenever the board's threads get to run).
std::vector<unsigned> changed(const std::map<unsigned, uint64_t>& a, const std::map<unsigned, uint64_t>& b, int uport) {
    const unsigned own_phy = 0x10u + unsigned(testsupport::chip_port_of(uport));
    std::vector<unsigned> out;
    for (const auto& [addr, value] : a) {
        const unsigned page = addr >> 8;
        if (page == 0x05 || (page >= 0x50 && page <= 0x6a)) continue;
        if (page >= 0x10 && page <= 0x2a && page != own_phy) continue;
        auto it = b.find(addr);
        if (it == b.end() || it->second != value) out.push_back(addr);
    }
    return out;
}

class WebPort : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void start() {
        off_ = testsupport::free_port_offset();
        sw_ = std::make_unique<testsupport::Child>(
            std::vector<std::string>{testsupport::switchfw_path(), "--state", dir_.path() + "/state", "--exit-on-reset",
                                     "--port-offset", std::to_string(off_), "--time-scale", "10", "--chip-dump",
                                     dump_path()},
            true);
        ASSERT_TRUE(testsupport::console_to_shell(*sw_, testsupport::TEST_PASSWORD)) << sw_->output();
        cookie_ = webtest::login_cookie(base());
        ASSERT_FALSE(cookie_.empty()) << "no login";
    }
    void restart() {
        sw_->kill_now();
        sw_.reset();
        cookie_.clear();
        start();
    }
    void TearDown() override {
        if (sw_) sw_->kill_now();
    }
    std::string dump_path() const { return dir_.path() + "/chip.txt"; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(off_ + 80); }
    std::string get(const std::string& path) {
        return run("curl -s --max-time 30 -b 'Switch=" + cookie_ + "' '" + base() + path + "' 2>/dev/null");
    }
    std::string post(const std::string& path, const std::string& form) {
        return run("curl -s --max-time 30 -b 'Switch=" + cookie_ + "' --data-raw '" + form + "' '" + base() + path +
                   "' 2>/dev/null");
    }
    // The chip's registers now (the board writes its dump on SIGUSR1).
    std::map<unsigned, uint64_t> dump() {
        return testsupport::parse_chip_dump(testsupport::request_chip_dump(sw_->pid(), dump_path()));
    }
    // A dump two in a row agree on for `uport`'s registers: link scan's poll
    // of a combo port selects its PHY's other register bank (copper, fibre)
    // for a moment, and a dump taken then shows that bank.
    std::map<unsigned, uint64_t> settled_dump(int uport) {
        auto last = dump();
        for (int i = 0; i < 20; ++i) {
            auto next = dump();
            if (changed(last, next, uport).empty()) return next;
            last = std::move(next);
        }
        return last;
    }
    // Whether the RAM log holds `text` (the diagnostic shell's "log").
    bool logged(const std::string& text) {
        for (int i = 0; i < 50; ++i) {
            sw_->send_line("log");
            if (sw_->expect(text, 200)) return true;
        }
        return false;
    }
    // The value a form script of the port form passes for `what`, as in
    // onOff("admin", 1) or speedOptions(4).
    static std::string shown(const std::string& page, const std::string& call) {
        std::smatch m;
        if (!std::regex_search(page, m, std::regex(call + "(-?[0-9]+)"))) return "<none>";
        return m[1];
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::Child> sw_;
    int off_ = 0;
    std::string cookie_;
};

TEST_F(WebPort, SetportServesTheFormOfEachPortKindAndTheListForOtherNumbers) {
    const struct {
        const char* port;
        const char* expect;
    } cases[] = {
        {"24", "<form name=\"portset\""}, {"3", "<form name=\"portset\""}, {"25", "<form name=\"fiberport\""},
        {"26", "<form name=\"fiberport\""}, {"0", "<table id=\"portconf\""}, {"27", "<table id=\"portconf\""},
        {"-1", "<table id=\"portconf\""}, {"x", "<table id=\"portconf\""},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(contains(get(std::string("/setport.cgi?port=") + c.port), c.expect)) << c.port;
    // Port names and the hidden number.
    const std::string p3 = get("/setport.cgi?port=3");
    EXPECT_TRUE(contains(p3, "<tr><td>03</td>")) << p3;
    EXPECT_TRUE(contains(p3, "<input type=\"hidden\" name=\"port\" value=\"3\">"));
    EXPECT_EQ(shown(p3, "var portType = "), "0");
    EXPECT_TRUE(contains(get("/setport.cgi?port=12"), "<tr><td>12</td>"));
    EXPECT_TRUE(contains(get("/setport.cgi?port=26"), "<td rowspan=\"2\">G2</td>"));
    // The combo form fetched without a chosen port prints no port.
    EXPECT_TRUE(contains(get("/setport_g1_g2.htm"), "<input type=\"hidden\" name=\"port\" value=\"\">"));
    // The list: one linked row per port, no link anywhere.
    const std::string list = get("/portconf.htm");
    for (int p : {1, 9, 10, 24, 25, 26})
        EXPECT_TRUE(contains(list, "<a href=\"setport.cgi?port=" + std::to_string(p) + "\">")) << p;
    EXPECT_TRUE(contains(list, ">G1</a></td><td><b>Down</b></td><td><b>--</b></td><td><b>--</b></td>")) << list;
}

TEST_F(WebPort, LagGroupColumnOfStaticTrunksAndLacpPorts) {
    // Static trunks 0 (ports 9-10) and 2 (the gigabit ports), LACP with
    // key 2 on 5-6.
    sw_->kill_now();
    sw_.reset();
    cookie_.clear();
    const std::string seed = run(std::string(CLI_SEED_PATH) + " " + dir_.path() +
                                 "/state trunk=0,9-10 trunk=2,25-26 lacp=2,5-6 2>&1; echo \"<rc=$?>\"");
    ASSERT_TRUE(contains(seed, "<rc=0>")) << seed;
    start();
    const struct {
        int port;
        const char* group;
    } cases[] = {{9, "01"}, {10, "01"}, {25, "03"}, {26, "03"}, {5, "02"}, {6, "02"}, {7, "--"}, {11, "--"}};
    for (const auto& c : cases) {
        const std::string page = get("/setport.cgi?port=" + std::to_string(c.port));
        const std::regex cell(c.port >= 25 ? "<td rowspan=\"2\">([^<]*)</td></tr>\n<tr><td>Copper"
                                           : "<td>([^<]*)</td></tr>\n</table>");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page, m, cell)) << c.port << page;
        EXPECT_EQ(m[1], c.group) << c.port;
    }
}

TEST_F(WebPort, PortsetProgramsAdvertisementAndPauseLogsAndSurvivesARestart) {
    const unsigned anar = phy_reg(3, 4);
    // Autonegotiation on, 100M Full, flow control on: 10/100 half and full
    // advertised with pause (the PHY's pause bit).
    std::string page = post("/portset.cgi", "port=3&admin=1&autonego=1&speed=4&flow_ctrl=1");
    EXPECT_TRUE(contains(page, "<h2>Port Settings</h2>")) << page;
    auto regs = dump();
    EXPECT_EQ(regs[anar] & 0x5e0u, 0x5e0u) << std::hex << regs[anar];
    EXPECT_TRUE(logged("Set Port #3 100Mbps Full-Duplex")) << sw_->output();
    EXPECT_TRUE(logged("Set Port #3 flow control Enabled"));
    EXPECT_TRUE(logged("Set Port #3 auto-nego on"));
    EXPECT_TRUE(logged("Set Port #3 default priority 0"));

    // Each speed option advertises itself and the slower modes; flow control
    // off clears the pause bit.
    const struct {
        const char* speed;
        uint64_t bits;  // the PHY's 10H 0x20, 10F 0x40, 100H 0x80, 100F 0x100
    } speeds[] = {{"1", 0x020}, {"2", 0x060}, {"3", 0x0e0}, {"4", 0x1e0}};
    for (const auto& s : speeds) {
        post("/portset.cgi", std::string("port=3&admin=1&autonego=1&speed=") + s.speed + "&flow_ctrl=0");
        regs = dump();
        EXPECT_EQ(regs[anar] & 0x5e0u, s.bits) << s.speed << " " << std::hex << regs[anar];
    }
    // Autonegotiation off leaves the advertisement alone.
    post("/portset.cgi", "port=3&admin=1&autonego=1&speed=4&flow_ctrl=1");
    const uint64_t advertised = dump()[anar];
    post("/portset.cgi", "port=3&admin=1&autonego=0&speed=1&flow_ctrl=1");
    EXPECT_EQ(dump()[anar], advertised);
    EXPECT_TRUE(logged("Set Port #3 10Mbps Half-Duplex"));
    post("/portset.cgi", "port=3&admin=1&autonego=1&speed=4&flow_ctrl=1");

    // A post that is not the whole form changes nothing.
    const auto before = dump();
    for (const char* form : {"port=3&admin=0&autonego=0&speed=1", "port=3&admin=0", "port=3&admin=0&autonego=0&speed=1&flow_ctrl=0&x=1"}) {
        page = post("/portset.cgi", form);
        EXPECT_TRUE(contains(page, "cxt-&gt;count is a wrong value")) << form << page;
        EXPECT_TRUE(contains(page, "<h2>Set Port</h2>"));
    }
    EXPECT_EQ(changed(before, dump(), 3), std::vector<unsigned>{});
    // A port the board does not have.
    page = post("/portset.cgi", "port=27&admin=0&autonego=0&speed=1&flow_ctrl=0");
    EXPECT_TRUE(contains(page, "Transfer user port number to logical port number failed")) << page;

    // The settings live on in "portconf": after a restart the chip and the
    // form show them.
    restart();
    // The web server answers before the saved settings are applied: wait
    // for them.
    testsupport::eventually(
        [&] {
            regs = dump();
            return (regs[anar] & 0x5e0u) == 0x5e0u;
        },
        10000);
    EXPECT_EQ(regs[anar] & 0x5e0u, 0x5e0u) << std::hex << regs[anar];
    page = get("/setport.cgi?port=3");
    EXPECT_EQ(shown(page, "speedOptions\\("), "4") << page;
    EXPECT_EQ(shown(page, "onOff\\(\"flow_ctrl\", "), "1");
    EXPECT_EQ(shown(page, "onOff\\(\"autonego\", "), "1");
}

TEST_F(WebPort, PortsetDisablesAPortAndResetsItsPriority) {
    post("/portset.cgi", "port=7&admin=0&autonego=1&speed=2&flow_ctrl=0");
    EXPECT_TRUE(logged("Set Port #7 Disable"));
    const std::string page = get("/setport.cgi?port=7");
    EXPECT_EQ(shown(page, "onOff\\(\"admin\", "), "0");
    EXPECT_EQ(shown(page, "speedOptions\\("), "2");
    // The gigabit ports write their log lines with "#G".
    post("/portset.cgi", "port=26&admin=1&autonego=1&speed=5&flow_ctrl=0");
    EXPECT_TRUE(logged("Set Port #G2 1000Mbps Full-Duplex"));
    EXPECT_TRUE(logged("Set Port #G2 flow control Disabled"));
}

TEST_F(WebPort, FiberportsetWithFivePairsChangesOnlyAdminFlowAndFibreSpeed) {
    const std::string before = get("/setport.cgi?port=25");
    ASSERT_EQ(shown(before, "onOff\\(\"c_autonego\", "), "1") << before;
    ASSERT_EQ(shown(before, "document.combo.f_speed.value = \""), "5");
    const std::string copper_speed = shown(before, "speedOptions\\(");

    // Five pairs: no fibre speed (100), copper left as it is.
    std::string page = post("/fiberportset.cgi", "port=25&admin=0&c_autonego=0&c_speed=2&flow_ctrl=1");
    EXPECT_TRUE(contains(page, "<h2>Port Settings</h2>")) << page;
    std::string after = get("/setport.cgi?port=25");
    EXPECT_EQ(shown(after, "onOff\\(\"c_admin\", "), "0");
    EXPECT_EQ(shown(after, "onOff\\(\"c_flow_ctrl\", "), "1");
    EXPECT_EQ(shown(after, "document.combo.f_speed.value = \""), "4");
    EXPECT_EQ(shown(after, "onOff\\(\"c_autonego\", "), "1");
    EXPECT_EQ(shown(after, "speedOptions\\("), copper_speed);
    EXPECT_TRUE(logged("Set Port #G1 flow control Enabled"));
    EXPECT_TRUE(logged("Set Port #G1 Disable"));

    // Six pairs: the copper side takes autonegotiation off and 10M Full,
    // the fibre side 1000.
    post("/fiberportset.cgi", "port=25&admin=1&c_autonego=0&c_speed=2&flow_ctrl=0&speed=1");
    after = get("/setport.cgi?port=25");
    EXPECT_EQ(shown(after, "onOff\\(\"c_admin\", "), "1");
    EXPECT_EQ(shown(after, "onOff\\(\"c_autonego\", "), "0");
    EXPECT_EQ(shown(after, "speedOptions\\("), "2");
    EXPECT_EQ(shown(after, "document.combo.f_speed.value = \""), "5");

    // Fewer than five: nothing changes.
    const auto regs = settled_dump(25);
    page = post("/fiberportset.cgi", "port=25&admin=0&c_autonego=1&c_speed=4");
    EXPECT_TRUE(contains(page, "cxt-&gt;count is a wrong value")) << page;
    EXPECT_EQ(changed(regs, settled_dump(25), 25), std::vector<unsigned>{});
    EXPECT_EQ(get("/setport.cgi?port=25"), after);
}

TEST_F(WebPort, StatisticsOverviewCountersAndClear) {
    const std::string overview = get("/statist.htm");
    // 13 rows of two ports: 1..13 on the left, 14..26 on the right.
    EXPECT_TRUE(contains(overview, "<tr><td><a href=\"counters.cgi?port=1\">01</a></td><td>0</td><td>0</td>"
                                   "<td><a href=\"counters.cgi?port=14\">14</a></td>"))
        << overview;
    EXPECT_TRUE(contains(overview, "<td><a href=\"counters.cgi?port=25\">G1</a></td>"));
    EXPECT_TRUE(contains(overview, "<a href=\"counters.cgi?port=13\">13</a></td><td>0</td><td>0</td>"
                                   "<td><a href=\"counters.cgi?port=26\">G2</a></td>"));
    EXPECT_TRUE(contains(overview, "(All numbers shown are numbers of packets)"));
    const std::string port3 = get("/counters.cgi?port=3");
    EXPECT_TRUE(contains(port3, "<span id=\"port\">03</span>")) << port3;
    EXPECT_TRUE(contains(port3, "<tr><td>1024-1518 BytePkts</td><td>0</td></tr>"));
    EXPECT_TRUE(contains(port3, "<input type=\"hidden\" name=\"port\" value=\"03\">"));
    // The refresh form posts the label.
    EXPECT_TRUE(contains(post("/counters.cgi", "port=03"), "<span id=\"port\">03</span>"));
    for (const char* bad : {"0", "27", "x"})
        EXPECT_TRUE(contains(get(std::string("/counters.cgi?port=") + bad), "<table id=\"statist\"")) << bad;
    EXPECT_TRUE(contains(post("/counters.cgi", ""), "<table id=\"statist\""));
    for (const char* v : {"ALL", "all", "x"})
        EXPECT_TRUE(contains(post("/clear_counter.cgi", std::string("port=") + v), "<table id=\"statist\"")) << v;
}

TEST_F(WebPort, MirroringSetsTheChipAndModeOffClearsIt) {
    // The selection follows mode.cgi's choice, nothing changes.
    std::string page = get("/mode.cgi?mode=1");
    EXPECT_TRUE(contains(page, "<option value=\"1\" selected>Enabled</option>")) << page;
    EXPECT_TRUE(contains(get("/mirror.htm"), "<option value=\"0\" selected>Disabled</option>"));

    // Ingress ports 2 and G1, egress none, mirror to port 5.
    const std::string ingress = "01" + std::string(22, '0') + "10";
    page = post("/mirror.cgi", "ipbm=" + ingress + "&epbm=" + std::string(26, '0') + "&mtp=5&mode=1");
    EXPECT_TRUE(contains(page, "<h2>Port Mirroring</h2>")) << page;
    auto regs = dump();
    const uint64_t mircap = regs[0x0210], igmir = regs[0x0214], egmir = regs[0x0220];
    EXPECT_TRUE(mircap >> 31 & 1) << std::hex << mircap;
    EXPECT_EQ(mircap & 0x7ffffff, 1u << testsupport::chip_port_of(5)) << std::hex << mircap;
    EXPECT_EQ(igmir & 0x7ffffff, (1u << testsupport::chip_port_of(2)) | (1u << testsupport::chip_port_of(25))) << std::hex << igmir;
    EXPECT_EQ(egmir & 0x7ffffff, 0u);
    EXPECT_TRUE(logged("Enable Mirror mode : Set mtp to port : 5"));
    EXPECT_TRUE(logged("Set Mirror : Ingress ports :  2, G1,"));
    page = get("/mirror.htm");
    EXPECT_TRUE(contains(page, "<option value=\"1\" selected>Enabled</option>"));
    EXPECT_TRUE(contains(page, "name=\"pi\" value=\"2\" checked>")) << page;
    EXPECT_TRUE(contains(page, "name=\"pi\" value=\"25\" checked>"));
    EXPECT_TRUE(contains(page, "name=\"pi\" value=\"3\" >"));
    EXPECT_TRUE(contains(page, "name=\"mtp\" value=\"5\" checked>"));
    EXPECT_FALSE(contains(page, "name=\"mtp\" value=\"14\" checked>"));

    // A destination the board does not have changes nothing further.
    post("/mirror.cgi", "ipbm=" + ingress + "&epbm=&mtp=40&mode=1");
    EXPECT_TRUE(logged("Failed to map logical port from 40"));

    // The single pair of mode 0 switches mirroring off.
    post("/mirror.cgi", "mode=0");
    regs = dump();
    EXPECT_EQ(regs[0x0210] >> 31 & 1, 0u) << std::hex << regs[0x0210];
    EXPECT_EQ(regs[0x0214] & 0x7ffffff, 0u);
    EXPECT_TRUE(logged("Disable Mirror mode"));
    // Saved: off after a restart too, on after saving it on.
    post("/mirror.cgi", "ipbm=" + ingress + "&epbm=" + std::string(26, '0') + "&mtp=5&mode=1");
    restart();
    regs = dump();
    EXPECT_TRUE(regs[0x0210] >> 31 & 1);
    EXPECT_EQ(regs[0x0214] & 0x7ffffff, (1u << testsupport::chip_port_of(2)) | (1u << testsupport::chip_port_of(25)));
}

TEST_F(WebPort, CableTestOfAPortWithoutLinkIsOpenWithoutPairs) {
    std::string page = post("/cable.cgi", "port=7");
    EXPECT_TRUE(contains(page, "Diagnostics for Port 07 (0 pairs)")) << page;
    EXPECT_TRUE(contains(page, "<tr><td>Status</td><td>Open</td></tr>"));
    EXPECT_FALSE(contains(page, "PAIR "));
    EXPECT_TRUE(contains(page, "<option value=\"7\" selected>07</option>"));
    page = post("/cable.cgi", "port=26");
    EXPECT_TRUE(contains(page, "Diagnostics for Port G2 (0 pairs)")) << page;
    // The result belongs to the request that ran the test.
    page = get("/cable.htm");
    EXPECT_FALSE(contains(page, "Diagnostics for Port")) << page;
    EXPECT_TRUE(contains(page, "<option value=\"7\" >07</option>"));
    page = post("/cable.cgi", "port=99");
    EXPECT_TRUE(contains(page, "<h2>CABLE DIAGNOSTIC</h2>")) << page;
}

// Each page of this group has its help page beside it, served to a session
// and not to a request without one.
TEST_F(WebPort, HelpPagesOfThePortSettingsMirroringAndCableTestPages) {
    const struct {
        const char* url;
        const char* heading;
    } help[] = {
        {"/portconf_help_k7q.htm", "<h2>Port Settings</h2>"},
        {"/mirror_help_k7q.htm", "<h2>Port Mirroring</h2>"},
        {"/cable_help_k7q.htm", "<h2>Cable Test</h2>"},
    };
    for (const auto& h : help) {
        const std::string page = get(h.url);
        EXPECT_TRUE(contains(page, "<title>Help</title>")) << h.url << page;
        EXPECT_TRUE(contains(page, h.heading)) << h.url << page;
        const std::string anonymous = run("curl -s --max-time 30 '" + base() + h.url + "' 2>/dev/null");
        EXPECT_FALSE(contains(anonymous, h.heading)) << h.url << anonymous;
    }
}

}  // namespace

// The port pages with real traffic: the firmware booted here in lab mode,
// hosts in namespaces on front ports, an administrator's host using the
// pages with curl. The statistics follow pings and agree with the chip's
// counters and are cleared by "all" only; mirrored frames reach the
// mirror-to port's host (tcpdump); the cable test runs on linked ports with
// the cable the model has, and link scanning takes the port back after it.
// Needs root, network namespaces, /dev/net/tun, curl and tcpdump.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "netservices/login.h"
#include "sim/switchchip/switch_chip.h"
#include "tests/support/regex.h"
#include "tests/system/lab_inprocess.h"

namespace {

using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

class WebPortLab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (sh("command -v curl") != 0) GTEST_SKIP() << "curl is not installed";
        if (sh("command -v tcpdump") != 0) GTEST_SKIP() << "tcpdump is not installed";
    }
    // The hosts every case uses; the administrator's host on port 3.
    void wire() {
        add_host("b", {2}, "02:00:00:00:2b:0", "10.233.0.2");
        add_host("f", {6}, "02:00:00:00:2f:0", "10.233.0.6");
        add_host("e", {5}, "02:00:00:00:2e:0", "");
        add_host("g", {25}, "02:00:00:00:29:0", "10.233.0.25");
        add_host("a", {3}, "02:00:00:00:2a:0", "192.168.1.10");
        // Taken once the list is complete: adding a host may move it.
        h2_ = &hosts_[0], h6_ = &hosts_[1], m5_ = &hosts_[2], g1_ = &hosts_[3], admin_ = &hosts_[4];
        ASSERT_NO_FATAL_FAILURE(boot_lab());
        ASSERT_EQ(net_util_password_set("sesame"), 1);
        ASSERT_TRUE(eventually(
            [&] {
                std::smatch m;
                const std::string login = sh_out(in(*admin_, "curl -s -i --max-time 20 -d "
                                                             "'user=admin&pass=sesame&vtime=1' "
                                                             "http://192.168.1.254/login.cgi"));
                if (!std::regex_search(login, m, std::regex("Switch=([0-9A-F]{24});"))) return false;
                cookie_ = m[1];
                return true;
            },
            20000));
    }
    std::string get(const std::string& path) {
        return sh_out(in(*admin_, "curl -s --max-time 20 -b Switch=" + cookie_ + " 'http://192.168.1.254" + path + "'"));
    }
    std::string post(const std::string& path, const std::string& form) {
        return sh_out(in(*admin_, "curl -s --max-time 20 -b Switch=" + cookie_ + " --data-raw '" + form +
                                      "' http://192.168.1.254" + path));
    }
    // One counter of the port counters page of a user port; -1 when absent.
    long long counter(int uport, const std::string& label) {
        const std::string page = get("/counters.cgi?port=" + std::to_string(uport));
        std::smatch m;
        if (!std::regex_search(page, m, std::regex("<tr><td>" + label + "</td><td>([0-9]+)</td></tr>"))) return -1;
        return std::stoll(m[1]);
    }
    uint64_t chip_counter(int uport, const char* name) {
        return board_->board().switch_chip().counter(unsigned(chip_port(uport)), name);
    }
    uint64_t chip_reg(const char* name) { return board_->board().switch_chip().reg(name, 0); }

    const nstest::Host *h2_ = nullptr, *h6_ = nullptr, *m5_ = nullptr, *g1_ = nullptr, *admin_ = nullptr;
    std::string cookie_;
};

TEST_F(WebPortLab, CountersFollowPingsEqualTheChipAndOnlyAllClearsThem) {
    ASSERT_NO_FATAL_FAILURE(wire());
    ASSERT_TRUE(eventually([&] { return ping(*h2_, "10.233.0.6", 1); }, 15000));
    ASSERT_TRUE(ping(*h2_, "10.233.0.6", 10));
    // The page reads the switch API's counters, which the counter thread
    // brings up to the chip's: wait until they agree.
    const struct {
        const char* label;
        const char* chip;
    } pairs[] = {{"RX UnicastPkts", "RXUNICASTPKTS"}, {"TX UnicastPkts", "TXUNICASTPKTS"}};
    for (const auto& p : pairs) {
        long long shown = -1;
        EXPECT_TRUE(eventually(
            [&] {
                shown = counter(2, p.label);
                return shown >= 10 && uint64_t(shown) == chip_counter(2, p.chip);
            },
            20000))
            << p.label << " " << shown << " chip " << chip_counter(2, p.chip);
    }
    // The overview's Tx and Rx of port 2 grew too.
    const std::string overview = get("/statist.htm");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(overview, m,
                                  std::regex("counters.cgi\\?port=2\">02</a></td><td>([0-9]+)</td><td>([0-9]+)</td>")))
        << overview;
    EXPECT_GE(std::stoll(m[1]), 10);
    EXPECT_GE(std::stoll(m[2]), 10);

    const long long rx2 = counter(2, "RX UnicastPkts"), rx6 = counter(6, "RX UnicastPkts");
    ASSERT_GE(rx6, 10);
    // "ALL" is not "all": nothing is cleared.
    EXPECT_NE(post("/clear_counter.cgi", "port=ALL").find("<table id=\"statist\""), std::string::npos);
    EXPECT_GE(counter(2, "RX UnicastPkts"), rx2);
    EXPECT_GE(counter(6, "RX UnicastPkts"), rx6);
    // "all" clears every port (a stray ARP may count again afterwards).
    EXPECT_NE(post("/clear_counter.cgi", "port=all").find("<table id=\"statist\""), std::string::npos);
    EXPECT_TRUE(eventually([&] { return counter(2, "RX UnicastPkts") < 3 && counter(6, "RX UnicastPkts") < 3; }, 20000))
        << counter(2, "RX UnicastPkts") << " " << counter(6, "RX UnicastPkts");
}

TEST_F(WebPortLab, FramesReceivedOnAMirroredPortReachTheMirrorToPort) {
    ASSERT_NO_FATAL_FAILURE(wire());
    ASSERT_TRUE(eventually([&] { return ping(*h2_, "10.233.0.6", 1); }, 15000));
    // Ingress ports 2 and G1, mirrored to port 5.
    const std::string ingress = "01" + std::string(22, '0') + "10";
    ASSERT_NE(post("/mirror.cgi", "ipbm=" + ingress + "&epbm=" + std::string(26, '0') + "&mtp=5&mode=1")
                  .find("<h2>Port Mirroring</h2>"),
              std::string::npos);
    const uint64_t cap = chip_reg("MIRCAPCTL"), ig = chip_reg("IGMIRCTL");
    EXPECT_TRUE(cap >> 31 & 1) << std::hex << cap;
    EXPECT_EQ(cap & 0x7ffffff, 1u << chip_port(5)) << std::hex << cap;
    EXPECT_EQ(ig & 0x7ffffff, (1u << chip_port(2)) | (1u << chip_port(25))) << std::hex << ig;
    EXPECT_EQ(chip_reg("EGMIRCTL") & 0x7ffffff, 0u);

    // What port 2 receives shows up on port 5, whose host is in neither
    // conversation.
    const std::string cap_file = dir_ + "/mirror.txt";
    ASSERT_NO_FATAL_FAILURE(start_capture(*m5_, "icmp and src host 10.233.0.2", cap_file));
    EXPECT_TRUE(eventually(
        [&] {
            ping(*h2_, "10.233.0.6", 2);
            return text(cap_file).find("10.233.0.2 > 10.233.0.6: ICMP echo request") != std::string::npos;
        },
        20000))
        << text(cap_file);

    // Off: the registers are clear and nothing more is copied.
    post("/mirror.cgi", "mode=0");
    EXPECT_EQ(chip_reg("MIRCAPCTL") >> 31 & 1, 0u);
    EXPECT_EQ(chip_reg("IGMIRCTL") & 0x7ffffff, 0u);
    const std::string off_file = dir_ + "/off.txt";
    ASSERT_NO_FATAL_FAILURE(start_capture(*m5_, "icmp and src host 10.233.0.2", off_file));
    ASSERT_TRUE(ping(*h2_, "10.233.0.6", 5));
    EXPECT_EQ(text(off_file).find("ICMP echo request"), std::string::npos) << text(off_file);
}

TEST_F(WebPortLab, CableTestReportsTheModelsPairsAndLinkScanTakesThePortBack) {
    ASSERT_NO_FATAL_FAILURE(wire());
    // The cable the model measures on G1.
    sim::switchchip::Cable model_cable;
    model_cable.length_m = 37;
    board_->board().switch_chip().set_cable(unsigned(chip_port(25)), model_cable);
    ASSERT_TRUE(eventually([&] { return ping(*g1_, "10.233.0.2", 1); }, 15000));

    std::string page = post("/cable.cgi", "port=25");
    EXPECT_NE(page.find("Diagnostics for Port G1 (4 pairs)"), std::string::npos) << page;
    EXPECT_NE(page.find("<tr><td>Status</td><td>Ok</td></tr>"), std::string::npos);
    for (const char* pair : {"A", "B", "C", "D"})
        EXPECT_NE(page.find(std::string("<tr><td>PAIR ") + pair + "</td><td>Ok, length 37 meters</td></tr>"),
                  std::string::npos)
            << pair << page;
    EXPECT_TRUE(log_.seen("Get Port #G1 cablediag success.\n"));
    // A 10/100 port has two pairs.
    page = post("/cable.cgi", "port=2");
    EXPECT_NE(page.find("Diagnostics for Port 02 (2 pairs)"), std::string::npos) << page;
    EXPECT_NE(page.find("<tr><td>PAIR B</td>"), std::string::npos);
    EXPECT_EQ(page.find("<tr><td>PAIR C</td>"), std::string::npos);

    // Link scanning runs on the tested port again: its link changes show.
    const std::string g1_row = ">G1</a></td><td><b>";
    ASSERT_NE(get("/portconf.htm").find(g1_row + "Up</b>"), std::string::npos);
    const int downs = log_.count("Link change DOWN, port G1.\n");
    ASSERT_EQ(sh(in(*g1_, ip_ + " link set eth0 down")), 0);
    EXPECT_TRUE(eventually([&] { return log_.count("Link change DOWN, port G1.\n") > downs; }, 20000))
        << log_.link_changes();
    EXPECT_TRUE(eventually([&] { return get("/portconf.htm").find(g1_row + "Down</b>") != std::string::npos; }, 20000));
    ASSERT_EQ(sh(in(*g1_, ip_ + " link set eth0 up")), 0);
    EXPECT_TRUE(eventually([&] { return get("/portconf.htm").find(g1_row + "Up</b>") != std::string::npos; }, 20000));
}

}  // namespace

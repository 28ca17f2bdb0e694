// The address table and static multicast pages against traffic: the
// firmware booted here in lab mode with hosts in network namespaces on its
// front ports; a host logs in with curl. Learnt hosts and the switch itself
// on "Reload L2 Table", a static address made on the page steering frames,
// and a static multicast group made on the page reaching its members only
// (tcpdump on a non-member). Needs root, network namespaces, /dev/net/tun,
// curl, tcpdump and python3.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "core/nvram.h"
#include "lport/bcmx.h"
#include "managers/mcastmgr.h"
#include "netservices/login.h"
#include "tests/support/regex.h"
#include "tests/system/lab_inprocess.h"

namespace {

using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

// Sends COUNT frames of ethertype TYPE from eth0 to DST (python3 raw
// socket), from eth0's address or, given SRC, from SRC + i for frame i.
constexpr const char* SEND_PY = R"(import socket, sys
dst, etype, count = bytes.fromhex(sys.argv[1].replace(':', '')), int(sys.argv[2], 16), int(sys.argv[3])
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(('eth0', 0))
for i in range(count):
    src = s.getsockname()[4] if len(sys.argv) < 5 else bytes.fromhex(sys.argv[4].replace(':', ''))[:5] + bytes([i])
    s.send(dst + src + etype.to_bytes(2, 'big') + bytes([i]) * 46)
)";

class WebL2Lab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* tool : {"curl", "tcpdump", "python3"})
            if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is not installed";
        std::ofstream(dir_ + "/send.py") << SEND_PY;
    }
    void login(const nstest::Host& admin) {
        ASSERT_EQ(net_util_password_set("sesame"), 1);
        ASSERT_TRUE(eventually(
            [&] {
                std::smatch m;
                const std::string page = sh_out(in(
                    admin, "curl -s -i --max-time 20 -d 'user=admin&pass=sesame&vtime=1' http://192.168.1.254/login.cgi"));
                if (!std::regex_search(page, m, std::regex("Switch=([0-9A-F]{24});"))) return false;
                cookie_ = m[1];
                return true;
            },
            20000));
    }
    std::string get(const nstest::Host& h, const std::string& path) {
        return sh_out(in(h, "curl -s --max-time 20 -b Switch=" + cookie_ + " 'http://192.168.1.254" + path + "'"));
    }
    std::string post(const nstest::Host& h, const std::string& path, const std::string& form) {
        return sh_out(in(h, "curl -s --max-time 20 -b Switch=" + cookie_ + " --data-raw '" + form +
                                "' http://192.168.1.254" + path));
    }
    // tcpdump on the host's eth0 of frames to `dst`, one line each, into a file.
    std::string capture(const nstest::Host& h, const std::string& dst) {
        const std::string f = dir_ + "/" + h.ns + ".txt";
        EXPECT_NO_FATAL_FAILURE(start_capture(h, "-e ether dst " + dst, f));
        return f;
    }
    void send(const nstest::Host& h, const std::string& dst, const std::string& type, int count,
              const std::string& src = "") {
        ASSERT_EQ(sh(in(h, "python3 " + dir_ + "/send.py " + dst + " " + type + " " + std::to_string(count) + " " + src)),
                  0);
    }
    static int count(const std::string& s, const std::string& what) {
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }
    // The address table's row of a MAC ("port VID type") after a reload.
    std::string table_row(const nstest::Host& h, const std::string& mac) {
        const std::string page = get(h, "/l2dump.cgi");
        std::smatch m;
        if (!std::regex_search(page, m,
                               std::regex("<td>" + mac + "</td><td>([^<]*)</td><td>([0-9]+)</td><td>([a-z]+)</td>")))
            return "";
        return m[1].str() + " " + m[2].str() + " " + m[3].str();
    }
    std::string cookie_;
};

TEST_F(WebL2Lab, LearntHostsTheSwitchItselfAndAStaticAddressThatSteersFrames) {
    const nstest::Host& a = add_host("a", {2}, "02:00:00:00:2a:0", "192.168.1.10");
    const nstest::Host& b = add_host("b", {3}, "02:00:00:00:2b:0", "192.168.1.11");
    const nstest::Host& c = add_host("c", {4}, "02:00:00:00:2c:0", "");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_NO_FATAL_FAILURE(login(a));
    ASSERT_TRUE(eventually([&] { return ping(a, "192.168.1.11", 1); }, 15000));

    // Reload L2 Table: both hosts learnt on their ports, the switch as HOST.
    EXPECT_TRUE(eventually([&] { return table_row(a, "02-00-00-00-2A-00") == "2 1 dynamic"; }, 15000))
        << table_row(a, "02-00-00-00-2A-00");
    EXPECT_TRUE(eventually([&] { return table_row(a, "02-00-00-00-2B-00") == "3 1 dynamic"; }, 15000))
        << table_row(a, "02-00-00-00-2B-00");
    std::string own = nvram_get("et1macaddr") ? nvram_get("et1macaddr") : "";
    for (char& ch : own) ch = ch == ':' ? '-' : char(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_EQ(own.size(), 17u);
    EXPECT_TRUE(eventually([&] { return table_row(a, own).substr(0, 7) == "HOST 1 "; }, 15000))
        << get(a, "/l2dump.cgi");
    const std::string lookup = post(a, "/l2lookup.cgi", "mac=" + own + "&vid=1");
    EXPECT_NE(lookup.find("<td>" + own + "</td><td>HOST</td><td>1</td>"), std::string::npos) << lookup;

    // Frames to an unknown address flood (positive control for port 4).
    const std::string dst = "02:00:00:00:99:01";
    const std::string on_b = capture(b, dst), on_c = capture(c, dst);
    ASSERT_NO_FATAL_FAILURE(send(a, dst, "88b5", 5));
    EXPECT_TRUE(eventually([&] { return count(text(on_c), "0x88b5") == 5 && count(text(on_b), "0x88b5") == 5; }, 10000))
        << text(on_b) << text(on_c);

    // A static address on the page: in the chip, and the frames go to port 3 only.
    const std::string page =
        post(a, "/l2add.cgi", "mac=02-00-00-00-99-01&port=3&vid=1&tgid=0&rtag=0&mode=0");
    ASSERT_NE(page.find("<td>02-00-00-00-99-01</td><td>3</td><td>1</td>"), std::string::npos) << page;
    const uint8_t mac[6] = {0x02, 0, 0, 0, 0x99, 0x01};
    bcmx_l2_addr_t rec{};
    ASSERT_EQ(bcmx_l2_addr_get(mac, 1, &rec, nullptr), 0);
    EXPECT_NE(rec.flags & BCM_L2_STATIC, 0u);
    bcmx_lport_t port3{};
    ASSERT_EQ(uport_to_ulpm(3, &port3), 0);
    EXPECT_EQ(rec.lport, port3);
    ASSERT_NO_FATAL_FAILURE(send(a, dst, "88b6", 5));
    EXPECT_TRUE(eventually([&] { return count(text(on_b), "0x88b6") == 5; }, 10000)) << text(on_b);
    // Port 4 saw the flood before and sees nothing of these: what the
    // switch sends it would have arrived with the frames port 3 got.
    EXPECT_EQ(count(text(on_c), "0x88b6"), 0) << text(on_c);
    EXPECT_TRUE(eventually([&] { return table_row(a, "02-00-00-00-99-01") == "3 1 static"; }, 15000))
        << table_row(a, "02-00-00-00-99-01");
}

// 31 entries: the admin host, the switch and 29 more sources learnt on
// port 2. Page 0 has no previous page, page 2 holds entry 30 alone and no
// next page; a page below 0 is page 0.
TEST_F(WebL2Lab, ThirtyOneEntriesMakeThreePages) {
    const nstest::Host& a = add_host("a", {2}, "02:00:00:00:4a:0", "192.168.1.10");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_NO_FATAL_FAILURE(login(a));
    ASSERT_NO_FATAL_FAILURE(send(a, "ff:ff:ff:ff:ff:ff", "88b5", 29, "02:00:00:00:77:00"));
    auto total = [&](const std::string& page) {
        std::smatch m;
        return std::regex_search(page, m, std::regex("Total L2 Entries: <span id=\"total\">([0-9]+)</span>"))
                   ? std::stoi(m[1])
                   : -1;
    };
    std::string page;
    ASSERT_TRUE(eventually([&] { return total(page = get(a, "/l2dump.cgi")) == 31; }, 15000)) << page;
    auto rows = [](const std::string& p) {
        static const std::regex row("<tr><td>([0-9]+)</td><td>[0-9A-F-]{17}</td>");
        std::string out;
        for (std::sregex_iterator it(p.begin(), p.end(), row), e; it != e; ++it) out += (*it)[1].str() + ",";
        return out;
    };
    EXPECT_EQ(rows(page), "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,");
    EXPECT_NE(page.find("value=\"Previous Page\" onclick=\"goPage(0)\" Disabled>"), std::string::npos) << page;
    EXPECT_NE(page.find("value=\"Next Page\" onclick=\"goPage(1)\" >"), std::string::npos) << page;
    // Forward twice from page 0, with no new snapshot in between.
    page = post(a, "/pagel2dump.cgi", "curpage=1&pagemode=1");
    EXPECT_EQ(rows(page), "30,");
    EXPECT_NE(page.find("name=\"curpage\" value=\"2\""), std::string::npos) << page;
    EXPECT_NE(page.find("value=\"Next Page\" onclick=\"goPage(1)\" Disabled>"), std::string::npos) << page;
    EXPECT_NE(page.find("value=\"Previous Page\" onclick=\"goPage(0)\" >"), std::string::npos) << page;
    page = post(a, "/pagel2dump.cgi", "curpage=0&pagemode=0");
    EXPECT_EQ(rows(page).substr(0, 4), "0,1,");
    EXPECT_NE(page.find("name=\"curpage\" value=\"0\""), std::string::npos) << page;
}

TEST_F(WebL2Lab, AMulticastGroupMadeOnThePageReachesItsMembersOnly) {
    const nstest::Host& s = add_host("s", {11}, "02:00:00:00:3b:0", "192.168.1.10");
    const nstest::Host& m = add_host("m", {2}, "02:00:00:00:32:0", "");
    const nstest::Host& n = add_host("n", {12}, "02:00:00:00:3c:0", "");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_NO_FATAL_FAILURE(login(s));
    const std::string group = "01:00:5e:01:02:03";
    const std::string on_m = capture(m, group), on_n = capture(n, group);
    // Without a group the stream floods: the non-member sees it.
    ASSERT_NO_FATAL_FAILURE(send(s, group, "88b5", 5));
    EXPECT_TRUE(eventually([&] { return count(text(on_n), "0x88b5") == 5 && count(text(on_m), "0x88b5") == 5; }, 10000))
        << text(on_n);

    std::string page =
        post(s, "/mcastadd.cgi", "mcname=video&vlan=1&macaddr=01:00:5E:01:02:03&portlist=1,2,3,4,5,6,7,8,9,10");
    ASSERT_NE(page.find("<h2>Static Multicast</h2>"), std::string::npos) << page;
    page = get(s, "/stat_mc_tbl.htm");
    EXPECT_NE(page.find("<td>01:00:5E:01:02:03</td><td>1,2,3,4,5,6,7,8,<BR>9,10,</td>"), std::string::npos) << page;
    // In the chip: the entry's ports are 1-10.
    const uint8_t mac[6] = {0x01, 0x00, 0x5e, 0x01, 0x02, 0x03};
    {
        held_upbmp ports(board_info.uport_count);
        ASSERT_EQ(mcastmgr_chip_bcmx.entry_get(mac, 1, &ports.b), 0);
        for (int p = 1; p <= board_info.uport_count; ++p) EXPECT_EQ(upbmp_test(&ports.b, p) != 0, p <= 10) << p;
    }
    ASSERT_NO_FATAL_FAILURE(send(s, group, "88b6", 5));
    EXPECT_TRUE(eventually([&] { return count(text(on_m), "0x88b6") == 5; }, 10000)) << text(on_m);
    EXPECT_EQ(count(text(on_n), "0x88b6"), 0) << text(on_n);

    // Unticking every port deletes the group: out of the chip, flooding again.
    page = post(s, "/mcastmodify.cgi", "vid=1&values=" + std::string(26, '0'));
    EXPECT_EQ(page.find("01:00:5E:01:02:03"), std::string::npos) << page;
    {
        held_upbmp ports(board_info.uport_count);
        EXPECT_EQ(mcastmgr_chip_bcmx.entry_get(mac, 1, &ports.b), BCM_E_NOT_FOUND);
    }
    ASSERT_NO_FATAL_FAILURE(send(s, group, "88b7", 5));
    EXPECT_TRUE(eventually([&] { return count(text(on_n), "0x88b7") == 5; }, 10000)) << text(on_n);
}

}  // namespace

// The spanning-tree pages with real peers. RSTP: a Linux bridge with
// kernel STP in a namespace of its own, cabled to front ports 1 and 2 (a
// loop through the switch), a host behind it; RSTP is turned on and the
// ports are taken out through the pages, and the port page shows what the
// engine holds. MSTP: two switchfw boards joined by a cable, their region
// and instance made through the pages. Needs root, network namespaces,
// iproute2 and curl.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/system/netns_host.h"
#include "tests/system/web_board.h"

namespace {

using nstest::in_ns;
using nstest::sh;
using webtest::contains;
using webtest::row_cells;

constexpr uint16_t kProbeType = 0x88B5;  // local experimental EtherType
const uint8_t kHostMac[6] = {0x02, 0x00, 0x00, 0x00, 0x5b, 0x01};

using nstest::packet_socket;

void send_probe(int fd, uint8_t marker) {
    std::vector<uint8_t> f(60, 0);
    std::memset(f.data(), 0xFF, 6);
    std::memcpy(f.data() + 6, kHostMac, 6);
    f[12] = uint8_t(kProbeType >> 8);
    f[13] = uint8_t(kProbeType & 0xFF);
    f[14] = marker;
    ASSERT_EQ(send(fd, f.data(), f.size(), 0), ssize_t(f.size()));
}

// What arrives on fd within the window: probes with the marker, BPDUs, and
// every received BPDU's bytes to `each_bpdu`.
struct Heard {
    int probes = 0;
    int bpdus = 0;
};
Heard listen(int fd, uint8_t marker, int window_ms,
             const std::function<void(const uint8_t*, size_t)>& each_bpdu = nullptr) {
    Heard h;
    uint8_t buf[2048];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(window_ms);
    for (int frames = 0; frames < 100000; ++frames) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(std::max<int64_t>(left.count(), 0))) <= 0) return h;
        sockaddr_ll from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 15 || from.sll_pkttype == PACKET_OUTGOING) continue;
        if ((buf[12] << 8 | buf[13]) == kProbeType && std::memcmp(buf + 6, kHostMac, 6) == 0 && buf[14] == marker)
            h.probes++;
        if (std::memcmp(buf, "\x01\x80\xc2\x00\x00\x00", 6) == 0) {
            h.bpdus++;
            if (each_bpdu) each_bpdu(buf, size_t(n));
        }
    }
    return h;
}


class StpPagesLab : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
        ip_ = nstest::find_ip();
        if (ip_.empty()) GTEST_SKIP() << "iproute2 (ip) is not installed";
        if (sh("command -v curl") != 0) GTEST_SKIP() << "curl is not installed";
        tag_ = "wst" + std::to_string(getpid() % 100000);
    }
    void TearDown() override {
        for (auto& b : boards_) b->stop();
        for (int fd : fds_) close(fd);
        for (const std::string& n : made_) sh(ip_ + " netns del " + n);
    }
    std::string ns(const std::string& n) const { return tag_ + n; }
    std::string in(const std::string& n, const std::string& cmd) const { return ip_ + " netns exec " + n + " " + cmd; }
    void make_ns(const std::string& n) {
        ASSERT_EQ(sh(ip_ + " netns add " + ns(n)), 0);
        made_.push_back(ns(n));
        ASSERT_EQ(sh(in(ns(n), ip_ + " link set lo up")), 0);  // the web server listens on the loopback
        sh(in(ns(n), "sysctl -w net.ipv6.conf.all.disable_ipv6=1"));
        sh(in(ns(n), "sysctl -w net.ipv6.conf.default.disable_ipv6=1"));
    }
    // A veth pair a (in namespace na) - b (in nb), both up.
    void cable(const std::string& na, const std::string& a, const std::string& nb, const std::string& b) {
        ASSERT_EQ(sh(in(ns(na), ip_ + " link add " + a + " type veth peer name " + b + " netns " + ns(nb))), 0);
        ASSERT_EQ(sh(in(ns(na), ip_ + " link set " + a + " up")), 0);
        ASSERT_EQ(sh(in(ns(nb), ip_ + " link set " + b + " up")), 0);
    }
    webtest::WebBoard& boot(const std::string& name, const std::vector<std::string>& args) {
        boards_.push_back(std::make_unique<webtest::WebBoard>());
        // The namespace is the test's own: its boards take offsets apart.
        const int offset = 20000 + 1000 * int(boards_.size());
        EXPECT_TRUE(boards_.back()->boot(dir_.path() + "/" + name, args, ip_, ns("sw"), offset))
            << boards_.back()->output();
        return *boards_.back();
    }
    int sock(const std::string& n, const std::string& ifname) {
        const int fd = packet_socket(ns(n), ifname);
        if (fd >= 0) fds_.push_back(fd);
        return fd;
    }

    std::string ip_, tag_;
    std::vector<std::string> made_;
    testsupport::TempDir dir_;
    std::vector<std::unique_ptr<webtest::WebBoard>> boards_;
    std::vector<int> fds_;
};

// One port of the loop discards, the page shows the engine's roles and
// states for both, a broadcast from the host behind the bridge reaches port
// 3 once and never comes back; port 4 taken out of RSTP on the page sends
// no BPDU any more while port 5 goes on; with RSTP off every status column
// is "-".
TEST_F(StpPagesLab, RstpAgainstALinuxBridgeLoop) {
    for (const char* n : {"sw", "br", "h"}) ASSERT_NO_FATAL_FAILURE(make_ns(n));
    ASSERT_NO_FATAL_FAILURE(cable("sw", "p1", "br", "l1"));
    ASSERT_NO_FATAL_FAILURE(cable("sw", "p2", "br", "l2"));
    ASSERT_NO_FATAL_FAILURE(cable("br", "c0", "h", "eth0"));
    for (const char* p : {"3", "4", "5"})
        ASSERT_NO_FATAL_FAILURE(cable("sw", std::string("p") + p, "sw", std::string("q") + p));
    ASSERT_EQ(sh(in(ns("h"), ip_ + " link set eth0 address 02:00:00:00:5b:01")), 0);
    // The smallest legal timers on both bridges (kernel units: 1/100 s);
    // the Linux bridge is the root. The cables to it stay down until the
    // switch runs RSTP with the same timers.
    ASSERT_EQ(sh(in(ns("br"), ip_ + " link add br0 type bridge stp_state 1 hello_time 100 forward_delay 400 "
                                    "max_age 600 priority 4096")),
              0);
    for (const char* c : {"link set l1 master br0", "link set l2 master br0", "link set c0 master br0",
                          "link set br0 up", "link set l1 down", "link set l2 down"})
        ASSERT_EQ(sh(in(ns("br"), ip_ + " " + c)), 0) << c;

    webtest::WebBoard& sw = boot("A", {"--port", "1=p1", "--port", "2=p2", "--port", "3=p3", "--port", "4=p4",
                                       "--port", "5=p5"});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(contains(sw.post("/rstpset.cgi", "rstpen=1&rpri=32768&mage=6&fdelay=4"), "onclick=\"sync()\" checked"));
    const std::string settings = sw.get("/rstp.htm");
    ASSERT_EQ(webtest::value_of(settings, "mage"), "6");
    ASSERT_EQ(webtest::value_of(settings, "fdelay"), "4");
    ASSERT_EQ(sh(in(ns("br"), ip_ + " link set l1 up")), 0);
    ASSERT_EQ(sh(in(ns("br"), ip_ + " link set l2 up")), 0);

    // The page settles on one root port and one alternate that discards.
    std::vector<std::string> r1, r2;
    auto settled = [&] {
        const std::string page = sw.get("/rstp_port.htm");
        r1 = row_cells(page, "01");
        r2 = row_cells(page, "02");
        if (r1.size() != 8 || r2.size() != 8) return false;
        auto is = [](const std::vector<std::string>& r, const char* state, const char* role) {
            return r[6] == state && r[7] == role;
        };
        return (is(r1, "Forwarding", "Root") && is(r2, "Discarding", "Alternate")) ||
               (is(r2, "Forwarding", "Root") && is(r1, "Discarding", "Alternate"));
    };
    ASSERT_TRUE(testsupport::eventually(settled, 90000)) << (r1.size() == 8 ? r1[6] + " " + r1[7] : "") << " / "
                                    << (r2.size() == 8 ? r2[6] + " " + r2[7] : "") << "\n" << sw.get("/rstp_port.htm");
    const bool port1_root = r1[7] == "Root";
    const std::string root_cable = port1_root ? "l1" : "l2", alternate_cable = port1_root ? "l2" : "l1";
    EXPECT_EQ(port1_root ? r1[3] : r2[3], "128");

    // What the page says is what the wire does: a frame put on the
    // alternate's cable is dropped, the same frame on the root port's cable
    // reaches port 3 (positive control).
    const int host3 = sock("sw", "q3"), on_root = sock("br", root_cable), on_alternate = sock("br", alternate_cable);
    const int host = sock("h", "eth0");
    ASSERT_TRUE(host3 >= 0 && on_root >= 0 && on_alternate >= 0 && host >= 0);
    bool carried = false;
    for (int i = 0; i < 100 && !carried; ++i) {  // port 3 may still be learning
        send_probe(on_root, 1);
        carried = listen(host3, 1, 200).probes > 0;
    }
    ASSERT_TRUE(carried);
    listen(host3, 1, 300);
    send_probe(on_alternate, 2);
    EXPECT_EQ(listen(host3, 2, 1500).probes, 0);
    send_probe(on_root, 3);
    EXPECT_EQ(listen(host3, 3, 1500).probes, 1);

    // The host's broadcasts go through once each and never loop back.
    listen(host, 4, 200);
    for (int i = 0; i < 10; ++i) send_probe(host, 4);
    EXPECT_EQ(listen(host3, 4, 2000).probes, 10);
    EXPECT_EQ(listen(host, 4, 500).probes, 0) << "no copy comes back to the sender";

    // Port 4 out of RSTP through the page: its BPDUs stop, port 5's go on.
    const int q4 = sock("sw", "q4"), q5 = sock("sw", "q5");
    ASSERT_TRUE(q4 >= 0 && q5 >= 0);
    const Heard before4 = listen(q4, 0, 5000);
    EXPECT_GT(before4.bpdus, 0);
    std::string values(26, '1');
    values[3] = '0';
    sw.post("/rstpjoin.cgi", "values=" + values);
    ASSERT_FALSE(contains(row_cells(sw.get("/rstp_port.htm"), "04")[1], "checked"));
    listen(q4, 0, 500);
    listen(q5, 0, 10);
    const Heard after4 = listen(q4, 0, 6000);
    const Heard after5 = listen(q5, 0, 10);
    EXPECT_EQ(after4.bpdus, 0);
    EXPECT_GT(after5.bpdus, 0) << "positive control";

    // RSTP off: every status column of the looped ports is "-".
    sw.post("/rstpset.cgi", "");
    const std::string off = sw.get("/rstp_port.htm");
    for (const char* port : {"01", "02"}) {
        const auto cells = row_cells(off, port);
        ASSERT_EQ(cells.size(), 8u);
        EXPECT_FALSE(contains(cells[1], "checked"));
        for (size_t i = 2; i < 8; ++i) EXPECT_EQ(cells[i], "-") << port << " " << i;
    }
}

// The MSTI records of an MST BPDU (after the 102 bytes up to and with the
// CIST remaining hops): 16 bytes each; the instance's MSTI id sits in the
// low 12 bits of the regional root's first two bytes. Frame offsets count
// the 14-byte header and the 3-byte LLC header.
struct MstBpdu {
    bool mst = false;
    std::string region;
    std::vector<int> msti_ids;
};
MstBpdu parse_mst(const uint8_t* f, size_t n) {
    MstBpdu m;
    const size_t b = 17;  // BPDU start
    if (n < b + 36 || f[b + 2] != 3 || f[b + 3] != 2) return m;
    const size_t v3 = size_t(f[b + 36] << 8 | f[b + 37]);
    if (n < b + 38 + v3 || v3 < 64) return m;
    m.mst = true;
    m.region.assign(reinterpret_cast<const char*>(f + b + 39), strnlen(reinterpret_cast<const char*>(f + b + 39), 32));
    for (size_t at = b + 102; at + 16 <= b + 38 + v3; at += 16) m.msti_ids.push_back((f[at + 1] << 8 | f[at + 2]) & 0xFFF);
    return m;
}

// Two boards in one region made on the pages: each maps VLAN 10 to MST
// instance 1 (MSTI id 10); both show the same configuration digest, A is
// instance 1's regional root while B is the CIST root, so B's port sees
// instance 1 on its own (Root there, Designated in the CIST), and the
// BPDUs on the cable carry the instance record.
TEST_F(StpPagesLab, MstpRegionOfTwoBoardsMadeOnThePages) {
    ASSERT_NO_FATAL_FAILURE(make_ns("sw"));
    ASSERT_NO_FATAL_FAILURE(cable("sw", "ab", "sw", "ba"));
    webtest::WebBoard& a = boot("A", {"--time-scale", "10", "--port", "1=ab"});
    webtest::WebBoard& b = boot("B", {"--time-scale", "10", "--port", "1=ba"});
    ASSERT_FALSE(HasFailure());
    const int wire = sock("sw", "ab");
    ASSERT_GE(wire, 0);
    for (webtest::WebBoard* board : {&a, &b}) {
        const std::string page = board->post("/mstpset.cgi", "mstpen=1&RNAME=Lab&RLEVEL=3&mage=20&fdelay=15&mhop=20");
        ASSERT_TRUE(contains(page, "<h2>MSTP Properties</h2>")) << page << board->output();
        board->post("/createvlan.cgi", "newid=10");
        ASSERT_TRUE(contains(board->post("/mstpsetv_h.cgi", "instno=1&instid=10&vlist=10"), "MSTP Instance Settings"));
    }
    ASSERT_TRUE(contains(a.post("/mstpsetbp.cgi", "minst=1&BPRIOR=4096"), "MSTP Instance Settings"));
    ASSERT_TRUE(contains(b.post("/mstpsetbp.cgi", "minst=0&BPRIOR=4096"), "MSTP Instance Settings"));
    ASSERT_TRUE(contains(b.post("/mstpsetbp.cgi", "minst=1&BPRIOR=61440"), "MSTP Instance Settings"));
    ASSERT_TRUE(contains(a.get("/mstp_cfg.htm"), "<tr><td>0</td><td>32768</td></tr>"));
    ASSERT_TRUE(contains(b.get("/mstp_cfg.htm"), "<tr><td>1</td><td>61440</td></tr>"));

    const std::string ra = a.get("/mstp_region.htm"), rb = b.get("/mstp_region.htm");
    for (const std::string* r : {&ra, &rb}) {
        EXPECT_TRUE(contains(*r, "<td>Lab</td>")) << *r;
        EXPECT_TRUE(contains(*r, "<tr><td>1</td><td>10</td><td>10, </td></tr>")) << *r;
    }
    std::smatch da, db;
    ASSERT_TRUE(std::regex_search(ra, da, std::regex("<td id=\"digest\">(0x[0-9A-F]{32})</td>")));
    ASSERT_TRUE(std::regex_search(rb, db, std::regex("<td id=\"digest\">(0x[0-9A-F]{32})</td>")));
    EXPECT_EQ(da[1], db[1]);

    // B's port 1: Root in instance 1 (A is its regional root), Designated
    // in the CIST (B is the root).
    std::vector<std::string> inst1, cist;
    EXPECT_TRUE(testsupport::eventually(
        [&] {
            inst1 = row_cells(b.get("/mstpps_h.cgi?msti=1"), "01");
            cist = row_cells(b.get("/mstpps_h.cgi?msti=0"), "01");
            return inst1.size() == 7 && cist.size() == 7 && inst1[6] == "Root" && cist[6] == "Designated";
        },
        60000))
        << (inst1.size() == 7 ? inst1[6] : "") << " / " << (cist.size() == 7 ? cist[6] : "");

    // MST BPDUs on the cable carry the region and instance 1's record.
    MstBpdu seen;
    listen(wire, 0, 3000, [&](const uint8_t* f, size_t n) {
        const MstBpdu m = parse_mst(f, n);
        if (m.mst) seen = m;
    });
    EXPECT_TRUE(seen.mst);
    EXPECT_EQ(seen.region, "Lab");
    EXPECT_EQ(seen.msti_ids, std::vector<int>({10}));
}

}  // namespace

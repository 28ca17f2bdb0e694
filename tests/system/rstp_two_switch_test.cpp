// Two switchfw boards running RSTP (and again MSTP), joined by two links,
// with a host on each: one link's non-root end discards, broadcasts do not
// loop, and when the root link fails the alternate takes over at once. The
// boards' saved settings run the engine from boot (made by rstp_seed_state),
// so its ports start with the settings the start-up loads. Needs root,
// network namespaces and iproute2.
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/system/netns_host.h"

namespace {

using nstest::in_ns;
using nstest::sh;

constexpr uint16_t kProbeType = 0x88B5;  // local experimental EtherType
const uint8_t kH1Mac[6] = {0x02, 0x00, 0x00, 0x00, 0x0A, 0x01};

using nstest::packet_socket;

std::vector<uint8_t> probe(uint8_t marker) {
    std::vector<uint8_t> f(60, 0);
    std::memset(f.data(), 0xFF, 6);
    std::memcpy(f.data() + 6, kH1Mac, 6);
    f[12] = uint8_t(kProbeType >> 8);
    f[13] = uint8_t(kProbeType);
    f[14] = marker;
    return f;
}

void send_frame(int fd, const std::vector<uint8_t>& f) { ASSERT_EQ(send(fd, f.data(), f.size(), 0), ssize_t(f.size())); }

struct Received {
    int probes = 0;      // probes with the marker, arriving (not sent here)
    int bpdus_in = 0;    // BPDUs arriving
    int forwarding = 0;  // of them, RST or MST BPDUs with the Forwarding flag
};

// Reads what arrives on fd within `window_ms`, then what is already queued.
// A window, not a quiet gap: the boards' hellos never leave the wire quiet.
Received drain(int fd, uint8_t marker, int window_ms) {
    Received r;
    uint8_t buf[2048];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(window_ms);
    for (int frames = 0; frames < 100000; ++frames) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(std::max<int64_t>(left.count(), 0))) <= 0) return r;
        sockaddr_ll from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 15 || from.sll_pkttype == PACKET_OUTGOING) continue;
        if ((buf[12] << 8 | buf[13]) == kProbeType && std::memcmp(buf + 6, kH1Mac, 6) == 0 && buf[14] == marker)
            r.probes++;
        if (buf[0] == 0x01 && buf[1] == 0x80 && buf[2] == 0xC2 && n >= 22) {
            r.bpdus_in++;
            if (buf[19] >= 2 && (buf[21] & 0x20)) r.forwarding++;
        }
    }
    return r;  // a storm: the caller's counts show it
}

class RstpTwoSwitches : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
        ip_ = nstest::find_ip();
        if (ip_.empty()) GTEST_SKIP() << "iproute2 (ip) is not installed";
        tag_ = "r2s" + std::to_string(getpid() % 100000);
        for (const char* n : {"sw", "h1", "h2"}) {
            if (sh(ip_ + " netns add " + ns(n)) != 0) GTEST_SKIP() << "cannot create network namespaces";
            made_.push_back(ns(n));
            sh(in(ns(n), "sysctl -w net.ipv6.conf.all.disable_ipv6=1"));
            sh(in(ns(n), "sysctl -w net.ipv6.conf.default.disable_ipv6=1"));
        }
        // Link 1: A.1 - B.1, link 2: A.2 - B.2; h1 on A.3, h2 on B.3.
        for (const char* l : {"l1", "l2"})
            ASSERT_EQ(sh(in(ns("sw"), ip_ + " link add " + l + "a type veth peer name " + l + "b")), 0);
        for (const char* h : {"h1", "h2"}) {
            const std::string sw_end = std::string(h) == "h1" ? "ha" : "hb";
            ASSERT_EQ(sh(ip_ + " link add " + sw_end + " netns " + ns("sw") + " type veth peer name eth0 netns " + ns(h)), 0);
            ASSERT_EQ(sh(in(ns(h), ip_ + " link set eth0 up")), 0);
        }
        ASSERT_EQ(sh(in(ns("h1"), ip_ + " link set eth0 address 02:00:00:00:0a:01")), 0);
        for (const char* i : {"l1a", "l1b", "l2a", "l2b", "ha", "hb"}) ASSERT_EQ(sh(in(ns("sw"), ip_ + " link set " + std::string(i) + " up")), 0);

        // A is the root (priority 4096). Forward delay 30 s, so that waiting
        // for it would show; the time scale keeps the test short.
        dir_ = std::make_unique<testsupport::TempDir>();
        seed("A", "4096");
        seed("B", "32768");
        start("A", "l1a", "l2a", "ha");
        start("B", "l1b", "l2b", "hb");
    }
    void TearDown() override {
        for (auto& b : boards_) b->kill_now();
        for (const std::string& n : made_) sh(ip_ + " netns del " + n);
    }

    std::string ns(const std::string& n) const { return tag_ + n; }
    std::string in(const std::string& n, const std::string& cmd) const { return ip_ + " netns exec " + n + " " + cmd; }
    void seed(const std::string& name, const std::string& priority) {
        testsupport::Child c({RSTP_SEED_PATH, dir_->path() + "/" + name, priority, "40", "2", "30", GetParam()});
        ASSERT_EQ(c.wait_exit(120000), 0) << c.output();
    }
    void start(const std::string& name, const std::string& p1, const std::string& p2, const std::string& p3) {
        boards_.push_back(std::make_unique<testsupport::Child>(std::vector<std::string>{
            ip_, "netns", "exec", ns("sw"), testsupport::switchfw_path(), "--state", dir_->path() + "/" + name,
            "--exit-on-reset", "--time-scale", "10", "--port-offset", std::to_string(testsupport::free_port_offset()),
            "--port", "1=" + p1, "--port", "2=" + p2, "--port", "3=" + p3}, true));
        ASSERT_TRUE(testsupport::console_to_shell(*boards_.back())) << boards_.back()->output();
    }
    // A board's RAM log, for a failure's message.
    std::string board_log(size_t i) {
        boards_[i]->send_line("log");
        boards_[i]->expect("System init done", 5000);
        return boards_[i]->output();
    }
    // Sends a probe on `from` until h2 hears it.
    bool reaches_h2(int from, uint8_t marker, int tries = 300) {
        for (int i = 0; i < tries; ++i) {
            send_frame(from, probe(marker));
            if (drain(h2_, marker, 100).probes > 0) return true;
        }
        return false;
    }

    std::string ip_, tag_;
    std::vector<std::string> made_;
    std::unique_ptr<testsupport::TempDir> dir_;
    std::vector<std::unique_ptr<testsupport::Child>> boards_;
    int h1_ = -1, h2_ = -1;
};

TEST_P(RstpTwoSwitches, AlternateDiscardsNoLoopAndTakesOverAtOnce) {
    h1_ = packet_socket(ns("h1"), "eth0");
    h2_ = packet_socket(ns("h2"), "eth0");
    const int tap1 = packet_socket(ns("sw"), "l1a"), tap2 = packet_socket(ns("sw"), "l2a");
    const int watch2 = packet_socket(ns("sw"), "l2b");  // what B hears on link 2
    ASSERT_TRUE(h1_ >= 0 && h2_ >= 0 && tap1 >= 0 && tap2 >= 0 && watch2 >= 0);

    // The root link comes up at once: edge ports and proposal/agreement.
    ASSERT_TRUE(reaches_h2(h1_, 1)) << board_log(0) << board_log(1);

    // B's end of link 2 discards: a frame put on link 2 towards B is not
    // forwarded, the same frame on link 1 is (positive control). B may
    // still be settling on link 1 as its root port, so the control waits
    // until link 1 carries before link 2 is tried.
    ASSERT_TRUE(reaches_h2(tap1, 3)) << board_log(1);
    drain(h2_, 3, 200);
    send_frame(tap2, probe(2));
    send_frame(tap1, probe(3));
    EXPECT_EQ(drain(h2_, 3, 2000).probes, 1);
    send_frame(tap2, probe(2));
    EXPECT_EQ(drain(h2_, 2, 1000).probes, 0);

    // Once A's end of link 2 forwards, the ring would loop if B's did too.
    bool a2_forwards = false;
    for (int i = 0; i < 300 && !a2_forwards; ++i) a2_forwards = drain(watch2, 0, 100).forwarding > 0;
    ASSERT_TRUE(a2_forwards);
    const int n = 10;
    for (int i = 0; i < n; ++i) send_frame(h1_, probe(4));
    EXPECT_EQ(drain(h2_, 4, 3000).probes, n);
    EXPECT_EQ(drain(h1_, 4, 500).probes, 0) << "no copy comes back to the sender";

    // The root link fails: B's alternate becomes its root port and forwards
    // well within one forward delay (15 of A's hellos).
    drain(watch2, 0, 10);
    ASSERT_EQ(sh(in(ns("sw"), ip_ + " link set l1a down")), 0);
    int hellos = 0;
    bool restored = false;
    for (int i = 0; i < 300 && !restored; ++i) {
        send_frame(h1_, probe(5));
        restored = drain(h2_, 5, 100).probes > 0;
        hellos += drain(watch2, 0, 1).bpdus_in;
    }
    EXPECT_TRUE(restored);
    EXPECT_LT(hellos, 15);
    for (int fd : {h1_, h2_, tap1, tap2, watch2}) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Engines, RstpTwoSwitches, ::testing::Values("rstp", "mstp"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace

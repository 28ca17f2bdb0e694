// A host in a network namespace, wired by a veth pair to a front port of an
// in-process board, sends a frame to the bridge group address; the frame
// crosses the Linux interface, the chip model and the CPU-MAC path and
// reaches the switch API's receive callouts with its source port. Needs root
// and network namespaces; skips otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/switchapi/packet_fixture.h"

namespace {

int sh(const std::string& cmd) {
    int r = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

std::string find_ip() {
    for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

const uint8_t BRIDGE_GROUP[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
const uint8_t HOST_MAC[6] = {0x02, 0x00, 0x00, 0x00, 0x21, 0x07};

std::mutex g_mu;
std::vector<std::pair<int, pkttest::Frame>> g_seen;

int bpdu_callout(int, bcm_pkt_t* pkt, void*) {
    const bcm_pkt_blk_t& b = pkt->data_blocks[0];
    if (b.len < 12 || std::memcmp(b.data, BRIDGE_GROUP, 6) != 0) return BCM_RX_NOT_HANDLED;
    std::lock_guard<std::mutex> g(g_mu);
    g_seen.emplace_back(pkt->rx_port, pkttest::Frame(b.data, b.data + b.len));
    return BCM_RX_HANDLED;
}

class RxNetns : public pkttest::PacketTest {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
        ip_ = find_ip();
        if (ip_.empty()) GTEST_SKIP() << "iproute2 (ip) is not installed";
        // This thread (and what it starts) lives in a namespace of its own,
        // so the switch's end of the cable stays out of the host's.
        if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "cannot create a network namespace";
        tag_ = "swrx" + std::to_string(getpid() % 100000);
        host_ = tag_ + "h";
        if (sh(ip_ + " netns add " + host_) != 0) GTEST_SKIP() << "cannot create network namespaces";
        made_ = true;
        sw_if_ = tag_ + "p";
        ASSERT_EQ(sh(ip_ + " link add " + sw_if_ + " type veth peer name eth0 netns " + host_), 0);
        sh(in_host("sysctl -w net.ipv6.conf.all.disable_ipv6=1"));
        ASSERT_EQ(sh(in_host(ip_ + " link set lo up")), 0);
        ASSERT_EQ(sh(in_host(ip_ + " link set eth0 address 02:00:00:00:21:07")), 0);
        ASSERT_EQ(sh(in_host(ip_ + " link set eth0 up")), 0);
        ASSERT_EQ(sh(ip_ + " link set " + sw_if_ + " up"), 0);
        PacketTest::SetUp();
        if (HasFatalFailure()) return;
        // Frame management on the management port, bridge group address to
        // the CPU (as the switch's own set-up programs it).
        chip().set_reg("GMNGCFG", 0, 0x82);
        std::string err;
        ASSERT_TRUE(tb_.board().front_ports().attach(user(7), sw_if_, &err)) << err;
        ASSERT_TRUE(tb_.board().front_ports().start(&err)) << err;
    }
    void TearDown() override {
        if (!made_) return;
        tb_.board().front_ports().stop();
        PacketTest::TearDown();
        sh(ip_ + " netns del " + host_);
    }
    std::string in_host(const std::string& cmd) const { return ip_ + " netns exec " + host_ + " " + cmd; }

    // Sends one frame from the host's eth0 (a thread entered into the
    // host's namespace opens a packet socket there).
    bool host_send(const pkttest::Frame& f) {
        bool ok = false;
        std::thread t([&] {
            int nsfd = open(("/var/run/netns/" + host_).c_str(), O_RDONLY | O_CLOEXEC);
            if (nsfd < 0) return;
            bool in = setns(nsfd, CLONE_NEWNET) == 0;
            close(nsfd);
            if (!in) return;
            int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
            if (fd < 0) return;
            sockaddr_ll sa{};
            sa.sll_family = AF_PACKET;
            sa.sll_ifindex = static_cast<int>(if_nametoindex("eth0"));
            sa.sll_halen = 6;
            std::memcpy(sa.sll_addr, f.data(), 6);
            ok = sa.sll_ifindex > 0 && sendto(fd, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&sa),
                                              sizeof sa) == static_cast<ssize_t>(f.size());
            close(fd);
        });
        t.join();
        return ok;
    }

    std::string ip_, tag_, host_, sw_if_;
    bool made_ = false;
};

TEST_F(RxNetns, BridgeGroupFrameFromAHostReachesTheCalloutWithItsPort) {
    g_seen.clear();
    ASSERT_EQ(bcm_rx_register(unit, "bpdu", bpdu_callout, 102, nullptr, BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_start(unit, nullptr), 0);
    // An 802.1D configuration BPDU behind an LLC header.
    pkttest::Frame f(60, 0);
    std::memcpy(f.data(), BRIDGE_GROUP, 6);
    std::memcpy(f.data() + 6, HOST_MAC, 6);
    f[12] = 0x00;
    f[13] = 0x26;
    f[14] = 0x42;
    f[15] = 0x42;
    f[16] = 0x03;
    // Offered again until seen: receive buffers are posted by the receive
    // thread after the start, and the port's link follows the veth carrier.
    bool seen = false;
    for (int attempt = 0; attempt < 100 && !seen; attempt++) {
        ASSERT_TRUE(host_send(f));
        for (int i = 0; i < 50 && !seen; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> g(g_mu);
            seen = !g_seen.empty();
        }
    }
    ASSERT_TRUE(seen) << "the frame did not reach the callout";
    std::lock_guard<std::mutex> g(g_mu);
    EXPECT_EQ(g_seen[0].first, 7) << "source port: the chip port wired to the veth";
    EXPECT_EQ(g_seen[0].second, f);
    ASSERT_EQ(bcm_rx_unregister(unit, bpdu_callout, 102), 0);
}

}  // namespace

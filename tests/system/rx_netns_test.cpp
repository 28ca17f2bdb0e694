// A host in a network namespace, wired by a veth pair to a front port of an
// in-process board, sends a frame to the bridge group address; the frame
// crosses the Linux interface, the chip model and the CPU-MAC path and
// reaches the switch API's receive callouts with its source port. Needs root
// and network namespaces; skips otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/switchapi/packet_fixture.h"
#include "tests/system/netns_host.h"

namespace {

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
        std::string why = host_.create("swrx", "02:00:00:00:21:07");
        if (!why.empty()) GTEST_SKIP() << why;
        PacketTest::SetUp();
        if (HasFatalFailure()) return;
        // Frame management on the management port, bridge group address to
        // the CPU (as the switch's own set-up programs it).
        chip().set_reg("GMNGCFG", 0, 0x82);
        std::string err;
        ASSERT_TRUE(tb_.board().front_ports().attach(user(7), host_.switch_if(), &err)) << err;
        ASSERT_TRUE(tb_.board().front_ports().start(&err)) << err;
        started_ = true;
    }
    void TearDown() override {
        if (!started_) return;
        tb_.board().front_ports().stop();
        PacketTest::TearDown();
    }
    bool host_send(const pkttest::Frame& f) { return host_.send(f); }

    nstest::NetnsHost host_;
    bool started_ = false;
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
    {
        std::lock_guard<std::mutex> g(g_mu);
        EXPECT_EQ(g_seen[0].first, 7) << "source port: the chip port wired to the veth";
        EXPECT_EQ(g_seen[0].second, f);
    }
    // Not under g_mu: the receive thread holds "RX_MUTEX" while the callout
    // takes g_mu.
    ASSERT_EQ(bcm_rx_unregister(unit, bpdu_callout, 102), 0);
}

}  // namespace

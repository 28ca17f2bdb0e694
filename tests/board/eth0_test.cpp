// The network interface "eth0" between the TCP/IP stack's stand-in and
// Ethernet core 0 of the simulated board.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "board/board_init.h"
#include "board/if_eth0.h"
#include "board/sbutils.h"
#include "platform/eth_drv.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "sim/board.h"
#include "tests/support/test_board.h"

namespace {

// Brings the whole interface up through the network start-up and watches both ends, wire and sink.
// Both callbacks append under mu and signal cv, so a test can wait for frames delivered from
// another thread.
struct Eth0 : ::testing::Test {
    testsupport::TestBoard tb{testsupport::TestBoardOptions{false, ""}};
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::vector<uint8_t>> wire, sunk;
    eth_drv_sc* sc = nullptr;

    void SetUp() override {
        board_sb_forget();
        board_platform_init();
        cyg_pci_set_memory_base(0x08000000);
        cyg_pci_init();
        // Sets bit 0 of the MIPS status register, the global interrupt enable, before the driver
        // starts.
        hal_cp0_status_write(0x1);
        tb.board().eth(0).set_wire([this](const uint8_t* f, size_t n) {
            std::lock_guard<std::mutex> g(mu);
            wire.emplace_back(f, f + n);
            cv.notify_all();
        });
        eth_drv_set_sink([this](eth_drv_sc*, const uint8_t* f, size_t n) {
            std::lock_guard<std::mutex> g(mu);
            sunk.emplace_back(f, f + n);
            cv.notify_all();
        });
        // The start-up report is captured for the first test. The capture has to end before the
        // assertion below, so that a failure can show the text.
        testing::internal::CaptureStdout();
        // The device must be in the table before cyg_net_init, which starts the entries found
        // there.
        cyg_netdevtab_add(&dev_et0);
        cyg_net_init();
        out = testing::internal::GetCapturedStdout();
        sc = eth_drv_find("eth0");
        ASSERT_NE(sc, nullptr) << out;
    }
    // The interface goes first, then the driver's state. The wire callback refers to this
    // fixture's members, so it is removed before they are destroyed.
    void TearDown() override {
        eth_drv_reset();
        et_eth0_release();
        tb.board().eth(0).set_wire(nullptr);
        board_sb_forget();
    }
    etc_info* etc() { return et_eth0_info()->etc; }
    std::string out;
};

// The length must be at least 6 for the destination, which is broadcast when dst is null. The IPv4
// type 0x0800 is written only if the 14-byte header fits, so the 10-byte runt goes without it.
std::vector<uint8_t> frame(size_t n, uint8_t fill, const uint8_t* dst = nullptr) {
    std::vector<uint8_t> f(n, fill);
    if (dst)
        std::memcpy(f.data(), dst, 6);
    else
        std::memset(f.data(), 0xFF, 6);
    if (n >= 14) {
        f[12] = 0x08;
        f[13] = 0x00;
    }
    return f;
}

TEST_F(Eth0, InitFindsCoreZeroAndGivesTheStackItsAddress) {
    EXPECT_NE(out.find("Found device on bus 0, devfn 0x08:\n Vendor    0x14e4\n Device    0x4713\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(" eth0 configured\n memory address = 0xb8001000\n"), std::string::npos) << out;
    EXPECT_EQ(dev_et0.status, 1);
    EXPECT_EQ(std::memcmp(sc->enaddr, etc()->cur_etheraddr, 6), 0);
    EXPECT_EQ(etc()->coreunit, 0);
}

TEST_F(Eth0, FramesGoOutOnTheWireAndComeInToTheSink) {
    ASSERT_EQ(eth_drv_if_up(sc, true), 0);
    auto out_frame = frame(100, 0x21);
    ASSERT_TRUE(eth_drv_send_frame(sc, out_frame.data(), out_frame.size(), 40));
    {
        std::lock_guard<std::mutex> g(mu);
        ASSERT_EQ(wire.size(), 1u);
        EXPECT_EQ(wire[0], out_frame) << "three pieces make one frame";
    }
    EXPECT_EQ(sc->stats.tx_done, 1u);
    EXPECT_EQ(sc->stats.tx_outstanding, 0u) << "reported done once copied";

    auto in = frame(80, 0x42);
    ASSERT_TRUE(tb.board().eth(0).deliver(in.data(), in.size()));
    std::unique_lock<std::mutex> g(mu);
    // The wait releases mu so that the sink can append. The predicate covers a frame that arrived
    // earlier, and ten seconds is only an upper bound.
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return !sunk.empty(); }));
    EXPECT_EQ(sunk[0], in) << "without header and check sequence";
    EXPECT_EQ(etc()->rxframe, 1u);
    // 80 bytes plus the 4-byte check sequence, which is counted but not passed to the sink.
    EXPECT_EQ(etc()->rxbyte, 84u);
}

TEST_F(Eth0, StationAddressOnlyWhileDown) {
    uint8_t mac[6] = {0x02, 1, 2, 3, 4, 5};
    // A wrong length gives -2. Once the interface is up, a valid address gives 1 and the old one
    // stays in place.
    EXPECT_EQ(sc->funs.control(sc, ETH_DRV_SET_MAC_ADDRESS, mac, 5), -2);
    EXPECT_EQ(sc->funs.control(sc, ETH_DRV_SET_MAC_ADDRESS, mac, 6), 0);
    EXPECT_EQ(std::memcmp(etc()->cur_etheraddr, mac, 6), 0);
    eth_drv_if_up(sc, true);
    uint8_t other[6] = {0x02, 9, 9, 9, 9, 9};
    EXPECT_EQ(sc->funs.control(sc, ETH_DRV_SET_MAC_ADDRESS, other, 6), 1);
    EXPECT_EQ(std::memcmp(etc()->cur_etheraddr, mac, 6), 0);
}

TEST_F(Eth0, MulticastListIsKeptOnlyWhileUp) {
    // A four-byte count, low byte first, followed by six bytes for each address: 4 + 2 * 6 = 16.
    uint8_t list[4 + 12] = {2, 0, 0, 0, 0x01, 0, 0x5E, 0, 0, 1, 0x01, 0, 0x5E, 0, 0, 2};
    EXPECT_EQ(sc->funs.control(sc, ETH_DRV_SET_MC_LIST, list, sizeof list), 0);
    // While down the call still returns 0, so the result does not tell whether the list was kept.
    EXPECT_EQ(etc()->nmulticast, 0u);
    eth_drv_if_up(sc, true);
    EXPECT_EQ(sc->funs.control(sc, ETH_DRV_SET_MC_LIST, list, sizeof list), 0);
    EXPECT_EQ(etc()->nmulticast, 2u);
    list[0] = 200;  // a count beyond what the list holds takes what is there
    EXPECT_EQ(sc->funs.control(sc, ETH_DRV_SET_MC_LIST, list, sizeof list), 0);
    // The length limits the count: (16 - 4) / 6 = 2 addresses, whatever the first byte claims.
    EXPECT_EQ(etc()->nmulticast, 2u);
    EXPECT_EQ(sc->funs.control(sc, ETH_DRV_SET_MC_ALL, nullptr, 0), 0);
    EXPECT_EQ(etc()->allmulti, 1);
    EXPECT_EQ(sc->funs.control(sc, 0x999, nullptr, 0), 0);
}

TEST_F(Eth0, AFullQueueDropsTheFrameAndStillReportsItDone) {
    eth_drv_if_up(sc, true);
    tb.board().eth(0).hold_tx(true);
    auto f = frame(60, 1);
    // 63 descriptors in the ring, then 51 packets wait.
    for (int i = 0; i < 63 + ET_TXQ_MAX; ++i) ASSERT_TRUE(eth_drv_send_frame(sc, f.data(), f.size()));
    EXPECT_EQ(et_eth0_info()->txq_count, ET_TXQ_MAX);
    // Packets waiting in the queue are not failures; the count rises only with the frame that
    // finds the queue full as well.
    EXPECT_EQ(etc()->txnobuf, 0u);
    // The send still succeeds from the stack's side; the loss shows only in the error counters.
    ASSERT_TRUE(eth_drv_send_frame(sc, f.data(), f.size()));
    EXPECT_EQ(etc()->txerror, 1u);
    EXPECT_EQ(etc()->txnobuf, 1u);
    EXPECT_EQ(sc->stats.tx_outstanding, 0u) << "every buffer went back to the stack";
    // 63 in the ring, 51 waiting and the dropped one: 115 reports in all.
    EXPECT_EQ(sc->stats.tx_done, 63u + ET_TXQ_MAX + 1u);
    // Once the ring drains, the waiting packets follow.
    tb.board().eth(0).hold_tx(false);
    // Taken only after the core is released, because the wire callback needs the same mutex.
    std::unique_lock<std::mutex> g(mu);
    EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return wire.size() >= 63u + ET_TXQ_MAX; }))
        << wire.size();
}

TEST_F(Eth0, RuntsAreDroppedAndCounted) {
    eth_drv_if_up(sc, true);
    auto runt = frame(10, 3);
    ASSERT_TRUE(tb.board().eth(0).deliver(runt.data(), runt.size()));
    auto good = frame(64, 4);
    ASSERT_TRUE(tb.board().eth(0).deliver(good.data(), good.size()));
    std::unique_lock<std::mutex> g(mu);
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return !sunk.empty(); }));
    // The runt was delivered first, so by the time the good frame arrives it has been handled, and
    // a single entry shows that it was dropped.
    EXPECT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0], good);
    EXPECT_EQ(etc_chip_dma(etc()->ch)->rxrunts, 1);
}

}  // namespace

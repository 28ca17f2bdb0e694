// Packet receive and transmit on the simulated board: frames enter at front
// ports, cross the chip model and the CPU-MAC path, and reach the receive
// callouts; records sent through bcm_tx leave at front ports.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "chip/drv_services.h"
#include "chip/et_soc.h"
#include "chip/soc_control.h"
#include "core/sal.h"
#include "switchapi/pkt.h"
#include "tests/support/test_board.h"
#include "tests/switchapi/packet_fixture.h"

namespace pkttest {
namespace {

using testsupport::eventually;

// ---------------------------------------------------------------- callouts

struct Call {
    // Copied from the cookie, which the tests set to the callout's own name, so the call order can
    // be read off directly.
    std::string who;
    int port;
    int len;
    Frame data;
};
// Guards the recorded calls and the owned buffers, which the callouts fill while the test thread
// reads them.
std::mutex g_mu;
std::vector<Call> g_calls;
std::vector<uint8_t*> g_owned;
// One answer per callout number. The fixture resets them to not handled, so a test sets only the
// ones it needs.
int g_answer[4];
PacketTest* g_test = nullptr;

// Each number makes a separate function with its own address and answer slot, which lets one test
// register up to four different callouts.
template <int N>
int callout(int unit, bcm_pkt_t* pkt, void* cookie) {
    EXPECT_EQ(unit, 0);
    Call c{static_cast<const char*>(cookie), pkt->rx_port, pkt->len, {}};
    const bcm_pkt_blk_t& b = pkt->data_blocks[0];
    // Copied while the callout still has the packet, because its buffer may be reused once the
    // callout returns. Only the first block is kept.
    c.data.assign(b.data, b.data + b.len);
    std::lock_guard<std::mutex> g(g_mu);
    g_calls.push_back(std::move(c));
    // By answering this way the callout takes over the buffer, so the pointer is kept for the
    // teardown to free.
    if (g_answer[N] == BCM_RX_HANDLED_OWNED) g_owned.push_back(pkt->_rx_buf);
    return g_answer[N];
}

class RxTest : public PacketTest {
protected:
    void SetUp() override {
        PacketTest::SetUp();
        g_calls.clear();
        g_owned.clear();
        for (int& a : g_answer) a = BCM_RX_NOT_HANDLED;
        g_test = this;
    }
    // Owned buffers go back before the base class tears the unit down, since freeing them needs
    // the unit.
    void TearDown() override {
        g_test = nullptr;
        for (uint8_t* b : g_owned) bcm_rx_free(unit, b);
        PacketTest::TearDown();
    }
    size_t calls() {
        std::lock_guard<std::mutex> g(g_mu);
        return g_calls.size();
    }
    // Injects a frame and waits until the receive side is done with it. The
    // receive thread posts its buffers after the start returns; a frame that
    // arrives before any is posted is lost at the MAC, as on the board, so
    // the frame is offered again until the receive side sees it.
    void receive(int chip_port, const Frame& f, size_t want_calls) {
        // The baseline for detecting this frame. The counter is compared with its value at entry,
        // because earlier frames in the same test have already raised it.
        bcm_rx_counters_t before{};
        bcm_robo_rx_counters_get(unit, &before);
        auto counters = [&] {
            bcm_rx_counters_t now{};
            bcm_robo_rx_counters_get(unit, &now);
            return now;
        };
        for (int attempt = 0; attempt < 50; attempt++) {
            inject(chip_port, f);
            // Sends again only while the packet count has not moved. As soon as it has, the loop
            // stops sending and just waits for the packet to be finished.
            if (!eventually([&] { return counters().pkts > before.pkts; }, 200)) continue;
            // Done when the callouts ran and every received packet is back
            // with its chain.
            EXPECT_TRUE(eventually([&] {
                const bcm_rx_counters_t now = counters();
                // The wanted number is the total since the setup, not per frame, so a third frame
                // for one callout is awaited with 3. Equal packet counts mean that no buffer is
                // still in use.
                return calls() >= want_calls && now.pkts_done == now.pkts;
            }));
            return;
        }
        // Not fatal, so the test body goes on after it; later code must not take a recorded call
        // for granted.
        ADD_FAILURE() << "frame not received";
    }
    std::vector<std::string> order() {
        std::lock_guard<std::mutex> g(g_mu);
        std::vector<std::string> v;
        for (auto& c : g_calls) v.push_back(c.who);
        return v;
    }
};

// Higher priorities are asked first, and equal ones in the order they registered, so a164 precedes
// c164 although b101 was registered between them. All four decline, so the walk reaches the end.
TEST_F(RxTest, BroadcastReachesCalloutsInPriorityOrderWithItsPortAndLength) {
    ASSERT_EQ(bcm_rx_register(unit, "a164", callout<0>, 164, (void*)"a164", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_register(unit, "b101", callout<1>, 101, (void*)"b101", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_register(unit, "c164", callout<2>, 164, (void*)"c164", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_register(unit, "d100", callout<3>, 100, (void*)"d100", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_start(unit, nullptr), 0);
    EXPECT_EQ(bcm_rx_active(unit), 1);
    const Frame f = make_frame(BCAST, 100, 0x5A);
    receive(7, f, 4);
    EXPECT_EQ(order(), (std::vector<std::string>{"a164", "c164", "b101", "d100"}));
    {
        std::lock_guard<std::mutex> g(g_mu);
        // Fatal because the lines below index the first call.
        ASSERT_FALSE(g_calls.empty());
        EXPECT_EQ(g_calls[0].port, 7);
        EXPECT_EQ(g_calls[0].len, 100);
        EXPECT_EQ(g_calls[0].data, f);
    }
    bcm_rx_counters_t c{};
    ASSERT_EQ(bcm_robo_rx_counters_get(unit, &c), 0);
    EXPECT_EQ(c.chan_dpkt[0], 1) << "nobody took it: \"Discard\" did";
    // The byte counter rises by the frame's length, 100.
    EXPECT_EQ(c.chan_dbyte[0], 100);
}

// The second callout is registered and must never run, because the first takes each packet. With
// three frames the order list therefore holds just the first name.
TEST_F(RxTest, HandledStopsTheWalkAndTheBufferIsReused) {
    g_answer[0] = BCM_RX_HANDLED;
    ASSERT_EQ(bcm_rx_register(unit, "first", callout<0>, 150, (void*)"first", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_register(unit, "second", callout<1>, 120, (void*)"second", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_start(unit, nullptr), 0);
    // The total of expected calls grows by one per frame.
    for (int i = 0; i < 3; i++) receive(7, make_frame(BCAST, 64, uint8_t(i)), size_t(i + 1));
    EXPECT_EQ(order(), (std::vector<std::string>{"first", "first", "first"}));
    bcm_rx_counters_t c{};
    bcm_robo_rx_counters_get(unit, &c);
    // Zero here shows that no packet went on to the built-in discard callout, and the next check
    // that no replacement buffer was missing.
    EXPECT_EQ(c.chan_dpkt[0], 0);
    EXPECT_EQ(c.chan_mem_fail[0], 0);
}

// Two frames are needed: the second shows that receiving goes on with a different buffer while the
// first is still held.
TEST_F(RxTest, OwnedBufferIsLeftToTheCalloutAndReplaced) {
    g_answer[0] = BCM_RX_HANDLED_OWNED;
    ASSERT_EQ(bcm_rx_register(unit, "keeper", callout<0>, 150, (void*)"keeper", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_start(unit, nullptr), 0);
    const Frame f = make_frame(BCAST, 80, 0x11);
    receive(7, f, 1);
    receive(7, make_frame(BCAST, 80, 0x22), 2);
    std::lock_guard<std::mutex> g(g_mu);
    ASSERT_EQ(g_owned.size(), 2u);
    EXPECT_NE(g_owned[0], nullptr);
    EXPECT_NE(g_owned[0], g_owned[1]) << "a new buffer replaced the owned one";
    // The frame starts at a fixed offset inside the buffer. The comparison comes after the second
    // frame arrived, so it would catch the first buffer being filled again.
    EXPECT_EQ(0, std::memcmp(g_owned[0] + BCM_RX_BUF_FRAME_OFFSET, f.data(), f.size()))
        << "the owned buffer still holds its frame";
}

TEST_F(RxTest, InvalidAnswerIsWarnedAndTheNextCalloutAsked) {
    // A value outside the known answers. It must be treated like not handled, which the second
    // callout proves by being called.
    g_answer[0] = 5;
    g_answer[1] = BCM_RX_HANDLED;
    ASSERT_EQ(bcm_rx_register(unit, "bad", callout<0>, 150, (void*)"bad", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_register(unit, "good", callout<1>, 120, (void*)"good", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_start(unit, nullptr), 0);
    // Capturing begins after the start, so the text comes from the receive itself.
    testing::internal::CaptureStdout();
    receive(7, make_frame(BCAST, 64, 1), 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(order(), (std::vector<std::string>{"bad", "good"}));
    EXPECT_NE(out.find("rx_process_packet: unit=0: Invalid callback return value=5\n"), std::string::npos) << out;
}

TEST_F(RxTest, NoCalloutTakingThePacketIsReportedWithItsPort) {
    ASSERT_EQ(bcm_rx_register(unit, "pass", callout<0>, 150, (void*)"pass", BCM_RCO_F_ALL_COS), 0);
    // The built-in discard callout sits at priority 0 and would take whatever the others leave.
    // Removing it is what makes an unhandled packet possible.
    ASSERT_EQ(bcm_rx_unregister(unit, rx_discard_packet, 0), 0);
    ASSERT_EQ(bcm_rx_start(unit, nullptr), 0);
    testing::internal::CaptureStdout();
    receive(7, make_frame(BCAST, 64, 1), 1);
    receive(7, make_frame(BCAST, 64, 2), 2);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string want = std::string("bcm_rx_process_packet: No handler processed packet: Unit 0 Port ") +
                             SOC_INFO(0).port_name[7] + "\n";
    EXPECT_NE(out.find(want), std::string::npos) << out;
    bcm_rx_counters_t c{};
    bcm_robo_rx_counters_get(unit, &c);
    // Stays 0 even though nobody took the packets, because this counter belongs to the discard
    // callout that was removed.
    EXPECT_EQ(c.chan_dpkt[0], 0);
    EXPECT_EQ(c.chan_mem_fail[0], 0) << "the buffer was reused";
}

// An entry is identified by callout and priority together. Repeating it exactly succeeds without a
// second entry, a different cookie for the same pair is refused, and another priority makes a new
// entry that has to be removed on its own.
TEST_F(RxTest, RegistrationRules) {
    EXPECT_EQ(bcm_rx_register(unit, "x", nullptr, 10, nullptr, BCM_RCO_F_ALL_COS), BCM_E_PARAM);
    EXPECT_EQ(bcm_rx_register(unit, "x", callout<0>, 10, (void*)"x", BCM_RCO_F_ALL_COS), 0);
    EXPECT_EQ(bcm_rx_register(unit, "x", callout<0>, 10, (void*)"x", BCM_RCO_F_ALL_COS), 0) << "same again";
    EXPECT_EQ(bcm_rx_register(unit, "x", callout<0>, 10, (void*)"y", BCM_RCO_F_ALL_COS), BCM_E_PARAM);
    EXPECT_EQ(bcm_rx_register(unit, "x", callout<0>, 11, (void*)"x", BCM_RCO_F_ALL_COS), 0) << "another priority";
    EXPECT_EQ(bcm_rx_unregister(unit, callout<0>, 10), 0);
    EXPECT_EQ(bcm_rx_unregister(unit, callout<0>, 10), BCM_E_NOT_FOUND) << "only one was made";
    EXPECT_EQ(bcm_rx_unregister(unit, callout<0>, 11), 0);
}

TEST_F(RxTest, StartStopAndThePausedFlag) {
    EXPECT_EQ(bcm_rx_active(unit), 0);
    ASSERT_EQ(bcm_rx_start(unit, nullptr), 0);
    EXPECT_EQ(bcm_rx_start(unit, nullptr), BCM_E_BUSY);
    // Resetting the configuration is refused while packets are being received.
    EXPECT_EQ(bcm_rx_cfg_init(unit), BCM_E_BUSY);
    uint32_t chans = 0;
    EXPECT_EQ(bcm_rx_channels_running(unit, &chans), 0);
    // A bit mask, so 1 stands for channel 0 alone.
    EXPECT_EQ(chans, 1u);
    bcm_rx_cfg_t cfg{};
    EXPECT_EQ(bcm_rx_cfg_get(unit, &cfg), 0);
    EXPECT_EQ(cfg.pkt_size, 2048);
    EXPECT_EQ(cfg.chan_cfg[0].chains, 63);
    EXPECT_EQ(bcm_rx_stop(unit, nullptr), 0);
    EXPECT_EQ(bcm_rx_active(unit), 0);
    // After a stop the configuration counts as not set again, and reading it reports BCM_E_INIT as
    // before the first start.
    EXPECT_EQ(bcm_rx_cfg_get(unit, &cfg), BCM_E_INIT);
    ASSERT_EQ(bcm_rx_start(unit, nullptr), 0);
    EXPECT_EQ(bcm_rx_active(unit), 1) << "a successful start clears the paused flag";
    // Receive works again after the restart.
    g_answer[0] = BCM_RX_HANDLED;
    // Registered while receiving is already running, which is allowed.
    ASSERT_EQ(bcm_rx_register(unit, "again", callout<0>, 150, (void*)"again", BCM_RCO_F_ALL_COS), 0);
    receive(7, make_frame(BCAST, 64, 3), 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"again"}));
}

TEST_F(RxTest, ConfigurationIsCheckedAtStart) {
    bcm_rx_cfg_t cfg{};
    // The call reports that nothing is running yet but still fills in the defaults, which the test
    // then edits.
    ASSERT_EQ(bcm_rx_cfg_get(unit, &cfg), BCM_E_INIT);
    bcm_rx_cfg_t bad = cfg;
    bad.pkt_size = 0;
    // Refused outright, and the unit stays stopped, or the start further down would report
    // BCM_E_BUSY.
    EXPECT_EQ(bcm_rx_start(unit, &bad), BCM_E_PARAM);
    // Values out of range here are corrected with a warning instead of refused: 70 chains become
    // 63 and 20 packets per chain become 1. Missing allocation functions are replaced by the
    // default ones.
    cfg.chan_cfg[0].chains = 70;
    cfg.pkts_per_chain = 20;
    cfg.rx_alloc = nullptr;
    cfg.rx_free = nullptr;
    testing::internal::CaptureStdout();
    ASSERT_EQ(bcm_rx_start(unit, &cfg), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("rx_config 0 0: Warning: Bad chain cnt 70.  Now 63.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("rx_config: Warning: bad pkts/chn 20. Now 1.\n"), std::string::npos) << out;
    bcm_rx_cfg_t got{};
    EXPECT_EQ(bcm_rx_cfg_get(unit, &got), 0);
    EXPECT_EQ(got.chan_cfg[0].chains, 63);
    EXPECT_EQ(got.pkts_per_chain, 1);
    EXPECT_EQ(got.rx_alloc, &rx_dflt_alloc);
}

TEST_F(RxTest, BufferSmallerThanTheCpuMacNeedsIsRefused) {
    bcm_rx_cfg_t cfg{};
    bcm_rx_cfg_get(unit, &cfg);  // the defaults, also before a start
    // Two sizes too small, one of them by a single byte, and one too large. None of the refused
    // starts may leave the unit running, since the last start must succeed.
    for (int size : {160, int(et_soc_rx_buf_size()) - 1, 0x10000}) {
        cfg.pkt_size = size;
        EXPECT_EQ(bcm_rx_start(unit, &cfg), BCM_E_PARAM) << size;
    }
    // The smallest accepted buffer still receives.
    cfg.pkt_size = int(et_soc_rx_buf_size());
    g_answer[0] = BCM_RX_HANDLED;
    ASSERT_EQ(bcm_rx_register(unit, "small", callout<0>, 150, (void*)"small", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_start(unit, &cfg), 0);
    // A frame of 1500 bytes through the smallest accepted buffer, to show that the limit leaves
    // enough room.
    receive(7, make_frame(BCAST, 1500, 2), 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"small"}));
    bcm_rx_counters_t c{};
    ASSERT_EQ(bcm_robo_rx_counters_get(unit, &c), 0);
    EXPECT_EQ(c.bad_dv, 0);
}

// Queues run from 0 to 15, and -1 stands for all of them when setting but is refused when reading.
// The limits differ by setting: a burst of 0 is refused, while a rate below 0 is the error and a
// maximum length of 0 is accepted.
TEST_F(RxTest, ClassOfServiceArguments) {
    struct Case {
        // The case for all queues must stay last, since it overwrites the 10 given to queue 15 and
        // the loop below expects 7 everywhere.
        int cos, value, want;
    } cases[] = {{16, 10, BCM_E_PARAM}, {-2, 10, BCM_E_PARAM}, {0, -1, BCM_E_PARAM}, {15, 10, 0}, {-1, 7, 0}};
    for (const Case& c : cases) EXPECT_EQ(bcm_rx_cos_rate_set(unit, c.cos, c.value), c.want) << c.cos << " " << c.value;
    for (int cos = 0; cos < 16; cos++) {
        int v = 0;
        EXPECT_EQ(bcm_rx_cos_rate_get(unit, cos, &v), 0);
        EXPECT_EQ(v, 7) << "cos -1 set every queue";
    }
    int v = 0;
    EXPECT_EQ(bcm_rx_cos_rate_get(unit, -1, &v), BCM_E_PARAM);
    EXPECT_EQ(bcm_rx_cos_burst_set(unit, 3, 0), BCM_E_PARAM);
    EXPECT_EQ(bcm_rx_cos_max_len_set(unit, 3, 0), 0);
    EXPECT_EQ(bcm_rx_rate_set(unit, -1), BCM_E_PARAM);
    EXPECT_EQ(bcm_rx_burst_set(unit, 0), BCM_E_PARAM);
}

// With a maximum length of 0 nothing can wait in the queue, so a callout registered without an
// interrupt flag is never reached. The frame still counts as received and finished, which is why
// the wait works with zero wanted calls.
TEST_F(RxTest, QueueOfLengthZeroDropsWhatNoInterruptCalloutTook) {
    ASSERT_EQ(bcm_rx_register(unit, "t", callout<0>, 150, (void*)"t", BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcm_rx_start(unit, nullptr), 0);
    ASSERT_EQ(bcm_rx_cos_max_len_set(unit, 0, 0), 0);
    receive(7, make_frame(BCAST, 64, 1), 0);
    bcm_rx_counters_t c{};
    bcm_robo_rx_counters_get(unit, &c);
    EXPECT_EQ(c.queue_drops[0], 1);
    EXPECT_EQ(calls(), 0u);
}

// Whole tokens only, rounded down: 3000 times 500 is 1500000, giving 1, while 999 times 1000 gives
// 0. The product needs more than 32 bits, as 4000000000 times 100 must give 400000, and a result
// beyond the int range stops at 2147483647.
TEST(RxTokens, RefillIsElapsedTimesRateOverAMillion) {
    struct Case {
        uint32_t elapsed;
        int rate, want;
    } cases[] = {{3000, 500, 1}, {1000, 500, 0}, {25000, 2000, 50}, {4000000000u, 1000000, 2147483647},
                 {4000000000u, 100, 400000}, {999, 1000, 0}, {1000, 1000, 1}};
    for (const Case& c : cases) EXPECT_EQ(bcm_rx_refill_tokens(c.elapsed, c.rate), c.want) << c.elapsed << "/" << c.rate;
}

// ---------------------------------------------------------------- transmit

std::atomic<int> g_later_done{0};
// Completion handlers run outside the test thread, so the counter is atomic.
void count_done(int, bcm_pkt_t*, void*) { g_later_done++; }

class TxTest : public PacketTest {
protected:
    // Sends `f` to port 3 with `send` and waits for its handler. The senders
    // complete in order: a second call of an earlier handler would come
    // before this one's. The caller frees the record at its end.
    bcm_pkt_t* send_later(int (*send)(int, bcm_pkt_t*, void*), const Frame& f) {
        bcm_pkt_t* q = record(f);
        if (!q) return nullptr;
        q->tx_pbmp = SOC_PBMP_PORT(3);
        q->call_back = count_done;
        // Cleared before the send, because the handler may run before the send returns.
        g_later_done = 0;
        EXPECT_EQ(send(unit, q, nullptr), 0);
        EXPECT_TRUE(eventually([] { return g_later_done > 0; }, 10000));
        return q;
    }
    // A record over one block of DMA memory holding `f`.
    bcm_pkt_t* record(const Frame& f, uint32_t flags = 0) {
        bcm_pkt_t* p = nullptr;
        EXPECT_EQ(bcm_pkt_alloc(unit, static_cast<int>(f.size()), flags, &p), 0);
        if (p) std::memcpy(p->inline_blk.data, f.data(), f.size());
        return p;
    }
    // The n-th frame (from 0) that left at the port.
    Frame wait_frame(int chip_port, size_t n = 0) {
        // Frames are stored under the user port number, so the chip port is translated before
        // comparing.
        wait_for([&] {
            size_t seen = 0;
            for (auto& c : captured_)
                if (c.first == user(chip_port)) seen++;
            return seen > n;
        });
        auto v = captured_on(chip_port);
        // On a timeout an empty frame is returned, so the caller's comparison fails instead of
        // reading past the end.
        return v.size() > n ? v[n] : Frame{};
    }
};

// Puts the tag after the two addresses, which take the first 12 bytes, with the high byte first. A
// value of 0x0064 adds 81 00 00 64, and a 40-byte frame grows to 44.
Frame tagged(const Frame& f, uint16_t tci) {
    Frame t(f.begin(), f.begin() + 12);
    t.push_back(0x81);
    t.push_back(0x00);
    t.push_back(uint8_t(tci >> 8));
    t.push_back(uint8_t(tci));
    t.insert(t.end(), f.begin() + 12, f.end());
    return t;
}

// Fills with zeros up to the given length and leaves longer frames as they are.
Frame padded(Frame f, size_t n) {
    if (f.size() < n) f.resize(n, 0);
    return f;
}

TEST_F(TxTest, DirectedShortFrameLeavesPaddedUntagged) {
    const uint8_t dst[6] = {0x00, 0x10, 0x18, 0x01, 0x02, 0x03};
    const Frame f = make_frame(dst, 20, 0x33);
    bcm_pkt_t* p = record(f);
    ASSERT_NE(p, nullptr);
    // Port 24 is the CPU port, included to show that the send strips it.
    p->tx_pbmp = SOC_PBMP_PORT(3) | SOC_PBMP_PORT(24);
    ASSERT_EQ(bcm_tx(unit, p, nullptr), 0);
    EXPECT_EQ(p->tx_pbmp, SOC_PBMP_PORT(3)) << "the CPU port is taken out of the record";
    EXPECT_EQ(wait_frame(3), padded(f, 60));
    EXPECT_EQ(captured_on(5).size(), 0u);
    bcm_pkt_free(unit, p);
}

// The untagged bitmap decides. With port 3 in it the tag is removed and the 40 bytes are padded to
// 60; without it the tagged 44 bytes are padded to 64.
TEST_F(TxTest, TaggedFrameKeepsItsTagUnlessThePortIsUntagged) {
    const Frame plain = make_frame(BCAST, 40, 0x44);
    const Frame t = tagged(plain, 0x0064);
    struct Case {
        bcm_pbmp_t upbmp;
        Frame want;
    } cases[] = {{SOC_PBMP_PORT(3), padded(plain, 60)}, {0, padded(t, 64)}};
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> g(mu_);
            // The wait looks for the first frame at the port, so the one from the previous case
            // has to go.
            captured_.clear();
        }
        bcm_pkt_t* p = record(t);
        ASSERT_NE(p, nullptr);
        p->tx_pbmp = SOC_PBMP_PORT(3);
        p->tx_upbmp = c.upbmp;
        ASSERT_EQ(bcm_tx(unit, p, nullptr), 0);
        EXPECT_EQ(wait_frame(3), c.want) << "upbmp " << c.upbmp;
        bcm_pkt_free(unit, p);
    }
}

// Splits the frame inside its addresses, so the send has to gather it across blocks. The record is
// built over memory that the test allocated and frees itself.
TEST_F(TxTest, BlocksAndFlagsShapeTheFrame) {
    const Frame f = make_frame(BCAST, 70, 0x55);
    // Destination alone in the first block, no tag in the data.
    uint8_t* a = static_cast<uint8_t*>(soc_cm_salloc(unit, 6, "t"));
    uint8_t* b = static_cast<uint8_t*>(soc_cm_salloc(unit, 64, "t"));
    std::memcpy(a, f.data(), 6);
    std::memcpy(b, f.data() + 6, 64);
    bcm_pkt_blk_t blks[2] = {{a, 6}, {b, 64}};
    bcm_pkt_t* p = nullptr;
    ASSERT_EQ(bcm_pkt_clear(unit, nullptr, blks, 2, BCM_PKT_F_NO_VTAG, &p), 0);
    p->tx_pbmp = SOC_PBMP_PORT(3);
    ASSERT_EQ(bcm_tx(unit, p, nullptr), 0);
    EXPECT_EQ(wait_frame(3), f);
    // The flag that leaves out the last 4 bytes.
    {
        std::lock_guard<std::mutex> g(mu_);
        captured_.clear();
    }
    p->flags = BCM_PKT_F_NO_VTAG | BCM_TX_CRC_REGEN;
    ASSERT_EQ(bcm_tx(unit, p, nullptr), 0);
    // 70 bytes go in and 66 come out.
    EXPECT_EQ(wait_frame(3), Frame(f.begin(), f.end() - 4));
    // ... refused when the last block is shorter than 4 bytes.
    blks[1].len = 3;
    p->data_blocks = blks;
    blks[0].len = 6;
    // The same 69 bytes would be long enough in total; the refusal depends on the last block alone
    // having only 3.
    bcm_pkt_blk_t three[3] = {{a, 6}, {b, 60}, {b + 60, 3}};
    p->data_blocks = three;
    p->block_count = 3;
    EXPECT_EQ(bcm_tx(unit, p, nullptr), BCM_E_PARAM);
    sal_free(p);
    soc_cm_sfree(unit, a);
    soc_cm_sfree(unit, b);
}

// The minimum length depends on whether the data is declared to hold a tag. Without the flag 15
// bytes are still too short, while with it 12 are refused and 13 are accepted.
TEST_F(TxTest, RefusedLayouts) {
    const Frame f = make_frame(BCAST, 64, 1);
    bcm_pkt_t* p = record(f);
    ASSERT_NE(p, nullptr);
    p->tx_pbmp = SOC_PBMP_PORT(3);
    struct Case {
        int len;
        uint32_t flags;
        int want;
    } cases[] = {{5, 0, BCM_E_PARAM}, {12, 0, BCM_E_PARAM}, {15, 0, BCM_E_PARAM}, {12, BCM_PKT_F_NO_VTAG, BCM_E_PARAM},
                 {13, BCM_PKT_F_NO_VTAG, 0}};
    for (const Case& c : cases) {
        // Only the stated length shrinks; the block itself keeps its 64 bytes.
        p->inline_blk.len = c.len;
        p->flags = c.flags;
        EXPECT_EQ(bcm_tx(unit, p, nullptr), c.want) << c.len << " flags " << c.flags;
    }
    p->block_count = 0;
    EXPECT_EQ(bcm_tx(unit, p, nullptr), BCM_E_PARAM);
    // Put back before the record is freed.
    p->block_count = 1;
    bcm_pkt_free(unit, p);
}

// No destination ports are set, so the switch chooses them. A broadcast has to leave at several
// ports, of which two are checked.
TEST_F(TxTest, FloodSendIsForwardedByTheAddressTable) {
    const Frame f = make_frame(BCAST, 60, 0x66);
    bcm_pkt_t* p = record(f);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(bcm_tx(unit, p, nullptr), 0);
    EXPECT_EQ(wait_frame(3), f);
    EXPECT_EQ(wait_frame(9), f);
    bcm_pkt_free(unit, p);
}

std::atomic<int> g_tx_done{0};
std::atomic<bool> g_tx_in_bcmtx{false};
std::atomic<bool> g_tx_saw_return{false};
// Lets the handler find out whether the send has already returned, by waiting for a signal given
// only afterwards.
sal_sem_t g_tx_go = nullptr;
bcm_pkt_t* g_tx_pkt = nullptr;

void tx_done(int unit, bcm_pkt_t* pkt, void* cookie) {
    char name[32] = {};
    sal_thread_name(sal_thread_self(), name, sizeof name);
    g_tx_in_bcmtx = std::string(name) == "bcmTX" && unit == 0 && pkt == g_tx_pkt &&
                    std::string(static_cast<const char*>(cookie)) == "cookie";
    // The sender signals after bcm_tx returned; a send that waited for
    // this handler would never signal.
    g_tx_saw_return = sal_sem_take(g_tx_go, 5000000) == 0;
    // Raised last, so a test that sees the count also sees the two flags above already set.
    g_tx_done++;
}

// Shows that the send does not wait for its handler, and that the handler runs on the thread named
// bcmTX with the right unit, record and cookie.
TEST_F(TxTest, AsynchronousSendReturnsFirstAndItsHandlerRunsOnceInBcmTx) {
    g_tx_done = 0;
    g_tx_go = sal_sem_create("test go", 1, 0);
    const Frame f = make_frame(BCAST, 60, 0x77);
    bcm_pkt_t* p = record(f);
    ASSERT_NE(p, nullptr);
    g_tx_pkt = p;
    p->tx_pbmp = SOC_PBMP_PORT(3);
    p->call_back = tx_done;
    ASSERT_EQ(bcm_tx(unit, p, (void*)"cookie"), 0);
    // If the handler has not begun to wait yet, the signal is kept for it, so either order works.
    sal_sem_give(g_tx_go);
    ASSERT_TRUE(eventually([] { return g_tx_done > 0; }, 10000));
    EXPECT_TRUE(g_tx_in_bcmtx);
    EXPECT_TRUE(g_tx_saw_return);
    EXPECT_EQ(wait_frame(3), f);
    const Frame later = make_frame(BCAST, 60, 0x78);
    bcm_pkt_t* q = send_later(bcm_tx, later);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(wait_frame(3, 1), later);
    // Checked only after a later send has completed. Since completions come in order, a second run
    // of this handler would have been counted by now.
    EXPECT_EQ(g_tx_done.load(), 1);
    sal_sem_destroy(g_tx_go);
    bcm_pkt_free(unit, p);
    bcm_pkt_free(unit, q);
}

std::atomic<int> g_multi_done{0};
void multi_done(int, bcm_pkt_t*, void*) { g_multi_done++; }

// One record goes to two ports that need different frames, so it is sent in two parts: port 3 gets
// the frame without its tag, port 5 with it.
TEST_F(TxTest, MultiPartSenderSendsUntaggedAndTaggedPortsSeparately) {
    g_multi_done = 0;
    const Frame plain = make_frame(BCAST, 40, 0x12);
    const Frame t = tagged(plain, 0x0005);
    bcm_pkt_t* p = record(t);
    ASSERT_NE(p, nullptr);
    p->tx_pbmp = SOC_PBMP_PORT(3) | SOC_PBMP_PORT(5);
    p->tx_upbmp = SOC_PBMP_PORT(3);
    p->call_back = multi_done;
    ASSERT_EQ(bcm_robo_tx_multi_async(unit, p, nullptr), 0);
    EXPECT_EQ(wait_frame(3), padded(plain, 60));
    EXPECT_EQ(wait_frame(5), padded(t, 64));
    ASSERT_TRUE(eventually([] { return g_multi_done > 0; }, 10000));
    bcm_pkt_t* q = send_later(bcm_robo_tx_multi_async, plain);
    ASSERT_NE(q, nullptr);
    // The second frame at port 3, as the first came from the record above.
    EXPECT_EQ(wait_frame(3, 1), padded(plain, 60));
    EXPECT_EQ(g_multi_done.load(), 1) << "the caller's handler runs once, after the last part";
    // The ports are altered while the parts are sent, so the record must look untouched once the
    // caller's handler has run.
    EXPECT_EQ(p->tx_pbmp, SOC_PBMP_PORT(3) | SOC_PBMP_PORT(5)) << "the record's fields are restored";
    EXPECT_EQ(p->call_back, &multi_done);
    bcm_pkt_free(unit, p);
    bcm_pkt_free(unit, q);
}

// ---------------------------------------------------------------- mirroring

class MirrorTest : public PacketTest {
protected:
    // Read straight from the chip model, so the checks do not rely on the mirror functions they
    // test.
    uint64_t cap() { return chip().reg("MIRCAPCTL"); }
    uint64_t ing() { return chip().reg("IGMIRCTL"); }
    uint64_t eg() { return chip().reg("EGMIRCTL"); }
    // A failure in here ends only this helper, and the test goes on with the values it had preset.
    void state(uint32_t* en, uint32_t* port, soc_pbmp_t* in, soc_pbmp_t* out) {
        ASSERT_EQ(drv_mirror_get(unit, en, port, in, out), 0);
    }
};

// A mode chosen before the destination port is remembered, not applied. Choosing port 25 then
// writes both together.
TEST_F(MirrorTest, ModeBeforeMirrorToWritesNothingUntilThePortIsChosen) {
    ASSERT_EQ(bcm_mirror_init(unit), 0);
    int mode = -5;
    EXPECT_EQ(bcm_mirror_mode_get(unit, &mode), 0);
    EXPECT_EQ(mode, 0);
    bcm_port_t to = 0;
    EXPECT_EQ(bcm_mirror_to_get(unit, &to), 0);
    EXPECT_EQ(to, -1);
    const uint64_t before = cap();
    ASSERT_EQ(bcm_mirror_mode_set(unit, BCM_MIRROR_L2), 0);
    EXPECT_EQ(cap(), before) << "no mirror-to port yet: nothing written";
    ASSERT_EQ(bcm_mirror_to_set(unit, 25), 0);
    uint32_t en = 0, port = 0;
    soc_pbmp_t in = 0, out = 0;
    state(&en, &port, &in, &out);
    EXPECT_EQ(en, 1u);
    EXPECT_EQ(port, 25u);
    EXPECT_NE(cap(), before);
}

TEST_F(MirrorTest, PerPortBitmapsAndModeOff) {
    ASSERT_EQ(bcm_mirror_init(unit), 0);
    ASSERT_EQ(bcm_mirror_to_set(unit, 25), 0);
    ASSERT_EQ(bcm_mirror_mode_set(unit, BCM_MIRROR_L2), 0);
    ASSERT_EQ(bcm_mirror_ingress_set(unit, 3, 1), 0);
    ASSERT_EQ(bcm_mirror_egress_set(unit, 5, 1), 0);
    ASSERT_EQ(bcm_mirror_ingress_set(unit, 3, 1), 0) << "already mirrored";
    int v = 0;
    EXPECT_EQ(bcm_mirror_ingress_get(unit, 3, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(bcm_mirror_egress_get(unit, 3, &v), 0);
    EXPECT_EQ(v, 0);
    // The mask keeps the lowest 25 bits, ports 0 to 24, and ignores the rest of the register. Port
    // 3 appears as 0x8, and port 5 in the egress register as 0x20.
    EXPECT_EQ(ing() & 0x1FFFFFF, 1u << 3);
    EXPECT_EQ(eg() & 0x1FFFFFF, 1u << 5);
    // A frame entering port 3 is copied to port 25.
    const Frame f = make_frame(BCAST, 64, 0x21);
    inject(3, f);
    EXPECT_TRUE(wait_for([&] {
        for (auto& c : captured_)
            if (c.first == user(25)) return true;
        return false;
    }));
    ASSERT_EQ(bcm_mirror_mode_set(unit, BCM_MIRROR_DISABLE), 0);
    // Preset to 9 so that the zeros below must have come from the driver.
    uint32_t en = 9, port = 9;
    soc_pbmp_t in = 9, out = 9;
    state(&en, &port, &in, &out);
    EXPECT_EQ(en, 0u);
    EXPECT_EQ(in, 0u);
    EXPECT_EQ(out, 0u);
    // Turning mirroring off forgets the mirrored ports, so after turning it on again they have to
    // be set anew.
    ASSERT_EQ(bcm_mirror_mode_set(unit, BCM_MIRROR_L2), 0);
    state(&en, &port, &in, &out);
    EXPECT_EQ(en, 1u);
    EXPECT_EQ(in, 0u) << "starts again with empty bitmaps";
}

// Apart from the calls before initialisation, each refusal breaks a different rule: a module other
// than 0, an unknown flag bit, the CPU port as source, a destination out of range and an unknown
// mode.
TEST_F(MirrorTest, PortOperationsAndRefusals) {
    int mod = 0;
    bcm_port_t dport = 0;
    uint32_t flags = 0;
    EXPECT_EQ(bcm_mirror_ingress_set(unit, 3, 1), BCM_E_INIT);
    EXPECT_EQ(bcm_mirror_port_get(unit, 3, &mod, &dport, &flags), BCM_E_INIT);
    ASSERT_EQ(bcm_mirror_init(unit), 0);
    EXPECT_EQ(bcm_mirror_port_set(unit, 3, 1, 25, 0x2), BCM_E_PARAM);
    EXPECT_EQ(bcm_mirror_port_set(unit, 3, 0, 25, 0x8 | 0x2), BCM_E_PARAM);
    EXPECT_EQ(bcm_mirror_port_set(unit, 24, 0, 25, 0x2), BCM_E_PORT) << "the CPU port is not mirrored";
    EXPECT_EQ(bcm_mirror_port_set(unit, 3, 0, 99, 0x2), BCM_E_PORT);
    EXPECT_EQ(bcm_mirror_mode_set(unit, 7), BCM_E_PARAM);
    testing::internal::CaptureStdout();
    // A known mode that this chip family does not support, hence a different error from the
    // unknown mode and a printed notice.
    EXPECT_EQ(bcm_mirror_mode_set(unit, BCM_MIRROR_L2_L3), BCM_E_UNAVAIL);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("No L3 mirror mode for Robo!\n"), std::string::npos);
    ASSERT_EQ(bcm_mirror_port_set(unit, 3, 0, 25, 0x7), 0);
    EXPECT_EQ(bcm_mirror_port_get(unit, 3, &mod, &dport, &flags), 0);
    EXPECT_EQ(flags, 0x7u);
    EXPECT_EQ(dport, 25);
    ASSERT_EQ(bcm_mirror_mode_set(unit, BCM_MIRROR_L2), 0);
    EXPECT_EQ(bcm_mirror_port_get(unit, 5, &mod, &dport, &flags), 0);
    EXPECT_EQ(flags, 0x1u) << "unmirrored port while mirroring is on";
    // Flags of 0 take the port out of mirroring. Its flags then read 0x1, the same as for a port
    // that was never mirrored, because mirroring as a whole stays on.
    ASSERT_EQ(bcm_mirror_port_set(unit, 3, 0, 25, 0), 0);
    EXPECT_EQ(bcm_mirror_port_get(unit, 3, &mod, &dport, &flags), 0);
    EXPECT_EQ(flags, 0x1u);
    EXPECT_EQ(ing() & 0x1FFFFFF, 0u);
}

}  // namespace
}  // namespace pkttest

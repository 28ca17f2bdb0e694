// RSTP on the wire of the booted firmware: the BPDUs it sends, the path
// costs its neighbours see, BPDUs whose length lies, and a Linux bridge
// with kernel STP as its neighbour. Needs root and network namespaces.
#include <cstring>
#include <string>
#include <vector>

#include "protocols/framework/xbcmx.h"
#include "tests/stp/rstp_lab.h"

namespace {

using rstptest::bpdu_frame;
using rstptest::root_bpdu;
using rstptest::SentBpdu;
using nstest::sh;

bool at_least(const std::vector<SentBpdu>& b, size_t n) { return b.size() >= n; }

class RstpWire : public rstptest::Lab {};

TEST_F(RstpWire, EnableSendsRstBpdusOnEveryDesignatedPort) {
    ASSERT_NO_FATAL_FAILURE(boot({1, 25}));
    if (IsSkipped()) return;
    ASSERT_EQ(FE_Rstp_Enable(26), 0);
    EXPECT_TRUE(rstptest::logged("RSTP Enable done"));
    // Several hellos' worth: the port keeps sending.
    ASSERT_TRUE(captured_.wait([](const auto& b) { return at_least(b, 3); }, 1));
    ASSERT_TRUE(captured_.wait([](const auto& b) { return at_least(b, 1); }, 25));
    const std::vector<uint8_t> mac = rstptest::switch_mac();
    for (int port : {1, 25}) {
        SCOPED_TRACE(port);
        const SentBpdu s = captured_.bpdus(port).back();
        std::vector<uint8_t> want = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
        want.insert(want.end(), mac.begin(), mac.end());
        want.insert(want.end(), {0x00, 0x27, 0x42, 0x42, 0x03, 0x00, 0x00, 0x02, 0x02});
        want.push_back(s.frame[21]);  // flags: below
        for (int id = 0; id < 2; ++id) {
            want.insert(want.end(), {0x80, 0x00});
            want.insert(want.end(), mac.begin(), mac.end());
            if (id == 0) want.insert(want.end(), {0x00, 0x00, 0x00, 0x00});  // root path cost
        }
        want.insert(want.end(), {0x80, uint8_t(port), 0x00, 0x00, 0x14, 0x00, 0x02, 0x00, 0x0F, 0x00, 0x00});
        ASSERT_GE(s.frame.size(), want.size());
        EXPECT_EQ(std::vector<uint8_t>(s.frame.begin(), s.frame.begin() + long(want.size())), want);
        EXPECT_EQ(s.frame[21] & 0x0C, 0x0C) << "port role Designated";
        EXPECT_EQ(s.frame[21] & 0x81, 0) << "no topology change, no acknowledgement";
    }
}

// The root path cost the firmware advertises on port 1 once a better root
// is heard on another port: that port's automatic path cost.
TEST_F(RstpWire, NeighboursSeeThePathCostOfTheLinkSpeed) {
    ASSERT_NO_FATAL_FAILURE(boot({1, 2, 3, 4, 25}));
    if (IsSkipped()) return;
    ASSERT_EQ(FE_Rstp_Enable(26), 0);
    const int trunk_ports[] = {2, 3};  // user ports 3 and 4
    int tid = -1;
    ASSERT_EQ(xbcmx_trunk_update(trunk_ports, 2, 1, &tid, 1), 0);
    const struct {
        int port;
        uint16_t root_prio;
        uint32_t cost;
    } cases[] = {{2, 0x7000, 200000}, {3, 0x6000, 100000}, {25, 0x5000, 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        const auto frame = bpdu_frame(root_bpdu(BPDU_RST, c.root_prio));
        EXPECT_TRUE(captured_.wait(
            [&](const auto& b) {
                inject(c.port, frame);  // the neighbour keeps saying hello
                return !b.empty() && b.back().f.root_id[0] == c.root_prio >> 8 && b.back().f.root_path_cost == c.cost;
            },
            1))
            << "last cost " << (captured_.bpdus(1).empty() ? 0 : captured_.bpdus(1).back().f.root_path_cost);
    }
}

TEST_F(RstpWire, ABpduWhoseLengthLiesIsDroppedWithoutEffect) {
    ASSERT_NO_FATAL_FAILURE(boot({1, 2}));
    if (IsSkipped()) return;
    ASSERT_EQ(FE_Rstp_Enable(26), 0);
    const bpdu_fields better = root_bpdu(BPDU_RST, 0x1000);
    for (int length : {0, 5, 6, 0x100, 43})  // below 7, or past the 60-byte frame
        for (int i = 0; i < 3; ++i) inject(2, bpdu_frame(better, length));
    // Then a worse root from another bridge: taken only because nothing
    // better was recorded before it.
    bpdu_fields marker = root_bpdu(BPDU_RST, 0x2000);
    marker.bridge_id[7] = 0x77;
    const auto marker_frame = bpdu_frame(marker);
    EXPECT_TRUE(captured_.wait(
        [&](const auto& b) {
            inject(2, marker_frame);
            return !b.empty() && b.back().f.root_id[0] == 0x20;
        },
        1));
    RstpBridgeStatus s{};
    ASSERT_EQ(FE_Rstp_GetBridgeParam(0, &s), 0);
    EXPECT_EQ(s.root_id[0], 0x20);
    // Positive control: the same better BPDU with a true length is taken.
    const auto honest = bpdu_frame(better);
    EXPECT_TRUE(captured_.wait(
        [&](const auto& b) {
            inject(2, honest);
            return !b.empty() && b.back().f.root_id[0] == 0x10;
        },
        1));
}

// A Linux bridge with kernel STP on the far end of port 1, in a namespace
// of its own; both sides run the smallest legal timers.
class RstpLinuxPeer : public rstptest::Lab {
protected:
    void start(int linux_priority) {
        ASSERT_NO_FATAL_FAILURE(boot({1}));
        if (IsSkipped()) return;
        ns_ = make_namespace("rstpbr");
        ASSERT_EQ(sh(ip_ + " link set b1 netns " + ns_), 0);
        for (const std::string& c :
             {"link add br0 type bridge stp_state 1 forward_delay 400 hello_time 100 max_age 600 priority " +
                  std::to_string(linux_priority),
              std::string("link set b1 master br0"), std::string("link set b1 up"), std::string("link set br0 up")})
            ASSERT_EQ(sh(in_ns(ip_ + " " + c)), 0) << c;
        ASSERT_EQ(FE_Rstp_Enable(26), 0);
        const RstpBridgeParam times{RSTP_UNCHANGED, 6, 1, 4, RSTP_UNCHANGED};
        ASSERT_EQ(FE_Rstp_SetBridgeParam(0, &times), 0);
    }
    std::string in_ns(const std::string& cmd) const { return ip_ + " netns exec " + ns_ + " " + cmd; }
    // Port 1's state texts as they change, until it forwards.
    std::vector<std::string> states_until_forwarding() {
        std::vector<std::string> seen;
        testsupport::eventually(
            [&] {
                char text[16] = "";
                FE_Rstp_GetPortParam(1, text, RSTP_ITEM_STATE);
                if (seen.empty() || seen.back() != text) seen.push_back(text);
                return seen.back() == "Forwarding";
            },
            30000);
        return seen;
    }
    std::string ns_;
};

TEST_F(RstpLinuxPeer, RootPortMigratesToStpAndForwardsAfterListeningAndLearning) {
    ASSERT_NO_FATAL_FAILURE(start(4096));
    if (IsSkipped()) return;
    const std::vector<std::string> states = states_until_forwarding();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), "Forwarding");
    // The full forward delay twice: discarding, then learning, then forwarding.
    EXPECT_EQ(states, (std::vector<std::string>{"Discarding", "Learning", "Forwarding"}));
    RstpPortStatus st{};
    ASSERT_EQ(FE_Rstp_GetPortInfo(0, 1, &st), 0);
    EXPECT_EQ(st.role, 2u) << "Root";
    EXPECT_EQ(st.protocol, 0) << "speaks STP to the bridge";
    RstpBridgeStatus bs{};
    ASSERT_EQ(FE_Rstp_GetBridgeParam(0, &bs), 0);
    EXPECT_EQ(bs.root_id[0], 0x10);
    // What it sends the bridge now is STP: a TCN for its own topology change.
    EXPECT_TRUE(captured_.wait(
        [](const auto& b) {
            for (const SentBpdu& s : b)
                if (s.f.kind == BPDU_TCN) return true;
            return false;
        },
        1));
}

TEST_F(RstpLinuxPeer, ATcnFromTheBridgeIsAnsweredWithTopologyChangeAck) {
    ASSERT_NO_FATAL_FAILURE(start(61440));
    if (IsSkipped()) return;
    ASSERT_EQ(states_until_forwarding().back(), "Forwarding");
    // The bridge sees a topology change of its own when a second port of it
    // starts forwarding, and tells the root through port 1.
    ASSERT_EQ(sh(in_ns(ip_ + " link add c0 type veth peer name c1")), 0);
    ASSERT_EQ(sh(in_ns(ip_ + " link set c0 master br0")), 0);
    ASSERT_EQ(sh(in_ns(ip_ + " link set c1 up")), 0);
    captured_.clear();
    ASSERT_EQ(sh(in_ns(ip_ + " link set c0 up")), 0);
    EXPECT_TRUE(captured_.wait(
        [](const auto& b) {
            for (const SentBpdu& s : b)
                if (s.f.kind == BPDU_CONFIG && (s.f.flags & BPDU_F_TCA)) return true;
            return false;
        },
        1));
    const std::vector<SentBpdu> sent = captured_.bpdus(1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().f.kind, BPDU_CONFIG) << "STP towards the bridge";
}

}  // namespace

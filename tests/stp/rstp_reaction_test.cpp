// How fast the RSTP engine of the booted firmware acts on the events that
// its machines answer at once: a root port's link going down (the
// alternate takes over and tells its neighbours of the topology change), a
// proposal on a port that becomes the root port again (agreed, and
// forwarding, without a hello or a tick), and an agreement on a designated
// port. The firmware clock is frozen before each event, so no tick and no
// hello can stand in for the reaction. Needs root and network namespaces.
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "protocols/framework/bpdu.h"
#include "protocols/stp/rstp_data.h"
#include "tests/stp/rstp_lab.h"

namespace {

using rstptest::bpdu_frame;
using rstptest::root_bpdu;
using rstptest::SentBpdu;
using testsupport::eventually;

constexpr uint8_t kDesignated = 0x0C, kRootRole = 0x08, kLearnForward = BPDU_F_LEARNING | BPDU_F_FORWARDING;

int port_state(int port) {
    RstpPortStatus st{};
    if (FE_Rstp_GetPortInfo(0, port, &st) != RSTP_OK) return -1;
    return st.state;
}
constexpr int kForwarding = 3, kDiscarding = 4;

bool any_with(const std::vector<SentBpdu>& b, uint8_t flags) {
    for (const SentBpdu& s : b)
        if ((s.f.flags & flags) == flags) return true;
    return false;
}

// A BPDU of bridge `prio`.02:00:00:00:52:00, port `port_id`, that names
// root `root_prio`.02:00:00:00:51:00 at `cost`.
bpdu_fields neighbour_bpdu(uint16_t root_prio, uint32_t cost, uint16_t prio, uint16_t port_id, uint8_t flags) {
    bpdu_fields f = root_bpdu(BPDU_RST, root_prio);
    f.root_path_cost = cost;
    const uint8_t id[8] = {uint8_t(prio >> 8), uint8_t(prio), 0x02, 0x00, 0x00, 0x00, 0x52, 0x00};
    std::memcpy(f.bridge_id, id, 8);
    f.port_id = port_id;
    f.flags = flags;
    return f;
}

class RstpReaction : public rstptest::Lab {
protected:
    // RSTP on ports 1 and 2 wired, both up in the engine.
    void start() {
        ASSERT_NO_FATAL_FAILURE(boot({1, 2}));
        if (IsSkipped()) return;
        ASSERT_EQ(FE_Rstp_Enable(26), 0);
        ASSERT_TRUE(eventually([] { return port_state(1) > 0 && port_state(2) > 0; }, 30000));
    }
};

// Port 1 hears the root, port 2 a better-placed neighbour: root port and
// alternate. Port 1's link goes down; port 2 forwards at once and sends a
// BPDU with the topology change flag at once. Port 1 comes back and hears
// the root's proposal: it agrees, forwards, and port 2 is blocked again.
TEST_F(RstpReaction, AlternateTakesOverAtTheLinkEventAndTheRootPortComesBackByAgreement) {
    ASSERT_NO_FATAL_FAILURE(start());
    if (IsSkipped()) return;
    inject(1, bpdu_frame(root_bpdu(BPDU_RST, 0x1000)));
    inject(2, bpdu_frame(neighbour_bpdu(0x1000, 200000, 0x2000, 0x8002, kDesignated | kLearnForward)));
    // The role is read live, so it is part of the wait: port 2 discards as
    // a designated port too before it learns of the better neighbour.
    ASSERT_TRUE(eventually([] {
        return port_state(1) == kForwarding && port_state(2) == kDiscarding &&
               rstp_port(2).B_role == RSTP_ROLE_ALTERNATE;
    })) << port_state(1) << " " << port_state(2) << " role " << rstp_port(2).B_role;
    // An alternate port of long standing: the ticks have let its transmit
    // count (raised while it was designated at the start) run down.
    ASSERT_TRUE(eventually([] { return rstp_port(2).B_txCount == 0; }));
    plat_clock_set_scale(0);

    captured_.clear();
    FL_RstpPortLinkEvent(0, 1, 0);
    EXPECT_TRUE(eventually([] { return port_state(2) == kForwarding; })) << port_state(2);
    EXPECT_TRUE(captured_.wait([](const auto& b) { return any_with(b, BPDU_F_TC); }, 2))
        << "no topology change BPDU on the new root port";

    captured_.clear();
    FL_RstpPortLinkEvent(0, 1, 1);
    bpdu_fields proposal = root_bpdu(BPDU_RST, 0x1000);
    proposal.flags = kDesignated | BPDU_F_PROPOSAL;
    inject(1, bpdu_frame(proposal));
    EXPECT_TRUE(captured_.wait([](const auto& b) { return any_with(b, kRootRole | BPDU_F_AGREEMENT); }, 1))
        << "no agreement on port 1";
    EXPECT_TRUE(eventually([] { return port_state(1) == kForwarding && port_state(2) == kDiscarding; }))
        << port_state(1) << " " << port_state(2);
}

// This bridge is the root; its designated port 1 proposes. The neighbour's
// agreement lets it forward at once.
TEST_F(RstpReaction, DesignatedPortForwardsOnTheAgreement) {
    ASSERT_NO_FATAL_FAILURE(start());
    if (IsSkipped()) return;
    plat_clock_set_scale(0);
    ASSERT_TRUE(eventually([] { return rstp_port(1).B_proposing == 1; }));
    ASSERT_EQ(port_state(1), kDiscarding);
    const std::vector<uint8_t> mac = rstptest::switch_mac();
    bpdu_fields agreement = neighbour_bpdu(0x8000, 200000, 0x9000, 0x8001, kRootRole | BPDU_F_AGREEMENT);
    std::memcpy(agreement.root_id + 2, mac.data(), 6);
    inject(1, bpdu_frame(agreement));
    EXPECT_TRUE(eventually([] { return port_state(1) == kForwarding; })) << port_state(1);
}

}  // namespace

namespace {

// The root beside port 1 lowers itself (bridge priority 0x1000 to 0x9000,
// port priority 0x80 to 0x40) at run time. Its next BPDU comes from the same
// bridge address and port number, so it replaces what port 1 holds at once,
// worse as it is: this bridge (0x8000) becomes the root and port 1 its
// designated port. The clock is frozen, so nothing can age out instead.
TEST_F(RstpReaction, APriorityChangedAtRunTimeCountsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(start());
    if (IsSkipped()) return;
    bpdu_fields before = neighbour_bpdu(0x1000, 0, 0x1000, 0x8002, kDesignated | kLearnForward);
    std::memcpy(before.root_id, before.bridge_id, 8);
    inject(1, bpdu_frame(before));
    ASSERT_TRUE(eventually([] { return rstp_port(1).B_role == RSTP_ROLE_ROOT; })) << rstp_port(1).B_role;
    plat_clock_set_scale(0);
    bpdu_fields after = neighbour_bpdu(0x9000, 0, 0x9000, 0x4002, kDesignated | kLearnForward);
    std::memcpy(after.root_id, after.bridge_id, 8);
    inject(1, bpdu_frame(after));
    EXPECT_TRUE(eventually([] { return rstp_port(1).B_role == RSTP_ROLE_DESIGNATED; })) << rstp_port(1).B_role;
}

}  // namespace

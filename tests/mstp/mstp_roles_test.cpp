// MSTP priority vectors, times and role selection for the CIST and MSTIs.
#include <cstring>

#include "tests/mstp/mstp_fixture.h"

namespace {

using namespace mstptest;

TEST(MstpVector, BridgeIdentifiersCompareByPriorityThenMac) {
    const uint8_t low[6] = {0, 0, 0, 0, 0, 1};
    const uint8_t high[6] = {0x80, 0, 0, 0, 0, 0};
    EXPECT_EQ(FL_MstpCompareBridgeId(id_of(0x1000, high), id_of(0x2000, low)), -1);
    EXPECT_EQ(FL_MstpCompareBridgeId(id_of(0x8000, high), id_of(0x8000, low)), 1);
    EXPECT_EQ(FL_MstpCompareBridgeId(id_of(0x8000, low), id_of(0x8000, low)), 0);
    EXPECT_EQ(FL_MstpCompareBridgeId(id_of(0xF000, low), id_of(0x0FFF, low)), 1);  // unsigned
}

TEST(MstpVector, CistComparisonLooksAtTheRootFirstAndNeverAtTheReceivingPort) {
    MstpPriority a{};
    a.RootId = id_of(0x8000, kOwnMac);
    a.RegionalRootId = id_of(0x9000, kOwnMac);
    a.RcvPortId = 0x8001;
    MstpPriority b = a;
    b.RcvPortId = 0x8002;
    EXPECT_EQ(FL_MstpSamePriority(a, b, 1), 1);
    EXPECT_EQ(FL_MstpBetterPriority(a, b, 1), 0);
    EXPECT_EQ(FL_MstpBetterPriority(b, a, 1), 0);
    b.RootId.prio = 0x7000;
    b.RegionalRootId.prio = 0xA000;  // worse, but the root decides for the CIST
    EXPECT_EQ(FL_MstpBetterPriority(b, a, 1), 1);
    EXPECT_EQ(FL_MstpBetterPriority(a, b, 0), 1);  // the MSTI comparison skips the root
    EXPECT_EQ(FL_MstpSamePriority(a, b, 1), 0);
    b.RegionalRootId = a.RegionalRootId;
    EXPECT_EQ(FL_MstpSamePriority(a, b, 0), 1);
    b.ExtRootPathCost = 1;
    b.RootId = a.RootId;
    EXPECT_EQ(FL_MstpSamePriority(a, b, 1), 0);
    EXPECT_EQ(FL_MstpBetterPriority(a, b, 1), 1);
}

TEST(MstpVector, MstiTimesCopyHopsOnly) {
    MstpTimes src{5, 1, 20, 15, 2};
    MstpTimes dst{};
    FE_MstpCopyTimes(&dst, src, 0);
    EXPECT_EQ(dst.remainingHops, 5);
    EXPECT_EQ(dst.MaxAge, 0);
    FE_MstpCopyTimes(&dst, src, 1);
    EXPECT_EQ(dst.MaxAge, 20);
    EXPECT_EQ(dst.HelloTime, 2);
}

class MstpRoles : public MstpCore {
protected:
    // Port p holds information received from a bridge with the given root
    // priority value; internal tells whether it came from inside the region.
    void received(int p, uint16_t rootPrio, uint32_t internal, const uint8_t* mac = kPeerMac) {
        XstPortRec& x = FG_MstpCist(p);
        x.infoIs = EN_INFO_RECEIVED;
        FL_MstpCreateVector(&x.portPriority, id_of(rootPrio, mac), 0, id_of(rootPrio, mac), 0, id_of(rootPrio, mac),
                            0x8001, x.portId);
        PG_PortMstp[p].infoInternal = internal;
        PG_PortMstp[p].rcvdInternal = internal;
    }
    void mine(int p) { FG_MstpCist(p).infoIs = EN_INFO_MINE; }
};

TEST_F(MstpRoles, EqualVectorsOnTwoPortsChooseTheLowerIndex) {
    mine(0);
    received(2, 0x1000, 1);
    received(1, 0x1000, 1);
    FG_MstpCist(3).infoIs = EN_INFO_AGED;
    MstpEvent ev = event(EN_EV_BPDU, 1);
    FE_MstpUpdtRolesCist(&ev);
    EXPECT_EQ(FG_MstpTree(0).rootPortId, FG_MstpCist(1).portId);
    EXPECT_EQ(FG_MstpCist(1).selectedRole, EN_ROLE_ROOT);
    EXPECT_EQ(FG_MstpCist(2).selectedRole, EN_ROLE_ALTERNATE);
    EXPECT_EQ(FG_MstpCist(0).selectedRole, EN_ROLE_DESIGNATED);
    EXPECT_EQ(FG_MstpCist(3).selectedRole, EN_ROLE_DESIGNATED);
    EXPECT_EQ(FG_MstpCist(3).updtInfo, 1u);
    EXPECT_EQ(PG_PortMstp[1].cistRootPort, 1u);
    EXPECT_EQ(PG_PortMstp[0].cistDesignatedPort, 1u);
    EXPECT_EQ(FG_MstpTree(0).rootPriority.RootId.prio, 0x1000);
    EXPECT_EQ(FG_MstpTree(0).rootPriority.IntRootPathCost, MSTP_PATH_COST_DEFAULT);
    EXPECT_EQ(VG_MstpCistRecomputed, 1u);
    // Designated vectors name this bridge and the port itself.
    const MstpPriority& d = FG_MstpCist(0).designatedPriority;
    EXPECT_EQ(d.DesignatedBridgeId.prio, MSTP_CIST_PRIO_DEFAULT);
    EXPECT_EQ(d.DesignatedPortId, FG_MstpCist(0).portId);
    EXPECT_EQ(d.RootId.prio, 0x1000);
}

TEST_F(MstpRoles, WorseInformationLeavesThisBridgeTheRoot) {
    received(1, 0x9000, 1);
    MstpEvent ev = event(EN_EV_BEGIN, 0);
    FE_MstpUpdtRolesCist(&ev);
    EXPECT_EQ(FG_MstpTree(0).rootPortId, 0);
    EXPECT_EQ(FG_MstpCist(1).selectedRole, EN_ROLE_DESIGNATED);
    EXPECT_EQ(FG_MstpCist(1).updtInfo, 1u);
    EXPECT_EQ(VG_MstpCistRecomputed, 0u);  // BEGIN does not count
}

TEST_F(MstpRoles, ABridgeHearingItselfMakesTheOtherPortBackup) {
    // Ports 1 and 2 on one segment: port 2 receives port 1's own vector. A
    // port whose designated bridge is this bridge still takes part.
    received(2, 0x1000, 1, kOwnMac);
    FG_MstpCist(2).portPriority.DesignatedBridgeId = FG_MstpTree(0).BridgeIdentifier;
    FG_MstpCist(2).portPriority.RootId = id_of(0x9000, kOwnMac);
    received(1, 0x1000, 1);
    MstpEvent ev = event(EN_EV_BPDU, 1);
    FE_MstpUpdtRolesCist(&ev);
    EXPECT_EQ(FG_MstpCist(1).selectedRole, EN_ROLE_ROOT);
    EXPECT_EQ(FG_MstpCist(2).selectedRole, EN_ROLE_DESIGNATED);  // better than what it holds
    FG_MstpCist(2).portPriority = FG_MstpCist(2).designatedPriority;
    FE_MstpUpdtRolesCist(&ev);
    EXPECT_EQ(FG_MstpCist(2).selectedRole, EN_ROLE_BACKUP);
}

TEST_F(MstpRoles, MessageAgeFromOutsideTheRegionGrowsWithMaxAge) {
    struct Case {
        uint16_t maxAge, increment;
    };
    const Case cases[] = {{6, 1}, {20, 1}, {40, 3}};
    for (const Case& c : cases) {
        received(1, 0x1000, 0);
        FG_MstpCist(1).portTimes = MstpTimes{2, 4, c.maxAge, 15, 2};
        MstpEvent ev = event(EN_EV_BPDU, 1);
        FE_MstpUpdtRolesCist(&ev);
        const MstpTimes& t = FG_MstpTree(0).rootTimes;
        EXPECT_EQ(t.MessageAge, 4 + c.increment) << c.maxAge;
        EXPECT_EQ(t.remainingHops, VG_MstpBridge.maxHops);
        // Outside information: this bridge is the regional root, cost external.
        EXPECT_EQ(FG_MstpTree(0).rootPriority.RegionalRootId.prio, MSTP_CIST_PRIO_DEFAULT);
        EXPECT_EQ(FG_MstpTree(0).rootPriority.ExtRootPathCost, MSTP_PATH_COST_DEFAULT);
        EXPECT_EQ(FG_MstpTree(0).rootPriority.IntRootPathCost, 0u);
    }
    // Positive control: inside the region the times are taken as they are.
    received(1, 0x1000, 1);
    FG_MstpCist(1).portTimes = MstpTimes{2, 4, 40, 15, 2};
    MstpEvent ev = event(EN_EV_BPDU, 1);
    FE_MstpUpdtRolesCist(&ev);
    EXPECT_EQ(FG_MstpTree(0).rootTimes.MessageAge, 4);
    EXPECT_EQ(FG_MstpTree(0).rootTimes.remainingHops, 2);
}

TEST_F(MstpRoles, BoundaryRootPortIsMasterInEveryMsti) {
    use_mstis({5, 9});
    received(1, 0x1000, 0);
    for (int k : {1, 2}) FG_MstpXst(2, k).infoIs = EN_INFO_MINE;
    MstpEvent ev = event(EN_EV_BPDU, 1);
    FE_MstpUpdtRolesCist(&ev);
    ASSERT_EQ(FG_MstpCist(1).selectedRole, EN_ROLE_ROOT);
    for (int k : {1, 2}) EXPECT_EQ(FG_MstpXst(1, k).reselect, 1u);
    for (int k : {1, 2}) {
        MstpEvent mev = event(EN_EV_BPDU, 1, k);
        FE_MstpUpdtRolesMsti(&mev);
        EXPECT_EQ(FG_MstpXst(1, k).selectedRole, EN_ROLE_MASTER) << k;
        EXPECT_EQ(FG_MstpXst(2, k).selectedRole, EN_ROLE_DESIGNATED) << k;
        EXPECT_EQ(FG_MstpTree(k).rootPortId, 0) << k;
    }
    // The same port inside the region is no Master.
    PG_PortMstp[1].infoInternal = 1;
    MstpEvent mev = event(EN_EV_BPDU, 1, 1);
    FE_MstpUpdtRolesMsti(&mev);
    EXPECT_EQ(FG_MstpXst(1, 1).selectedRole, EN_ROLE_DISABLED);
}

TEST_F(MstpRoles, RegionalRootChangeOutsideTheRegionSetsSyncPending) {
    use_mstis({5});
    received(1, 0x1000, 0);
    MstpEvent ev = event(EN_EV_BPDU, 1);
    FE_MstpUpdtRolesCist(&ev);  // regional root stays this bridge: no change
    EXPECT_EQ(FG_MstpXst(0, 1).syncPending, 0u);
    // Inside information from another regional root with an external cost.
    received(2, 0x1000, 1);
    FG_MstpCist(2).portPriority.RegionalRootId = id_of(0x2000, kPeerMac);
    FG_MstpCist(2).portPriority.ExtRootPathCost = 5;
    FG_MstpCist(1).infoIs = EN_INFO_MINE;
    FE_MstpUpdtRolesCist(&ev);
    for (int p = 0; p < kPorts; ++p) EXPECT_EQ(FG_MstpXst(p, 1).syncPending, 1u) << p;
    EXPECT_EQ(FG_MstpXst(0, 2).syncPending, 0u);  // not in use
}

TEST_F(MstpRoles, MstiRootFromInsideTheRegionTakesHopsFromTheMessage) {
    use_mstis({5});
    XstPortRec& x = FG_MstpXst(2, 1);
    PG_PortMstp[2].infoInternal = 1;
    x.infoIs = EN_INFO_RECEIVED;
    FL_MstpCreateVector(&x.portPriority, MstpBridgeId{}, 0, id_of(0x0005, kPeerMac), 0, id_of(0x0005, kPeerMac),
                        0x1003, x.portId);
    x.msgTimes.remainingHops = 5;
    MstpEvent ev = event(EN_EV_BPDU, 2, 1);
    FE_MstpUpdtRolesMsti(&ev);
    EXPECT_EQ(x.selectedRole, EN_ROLE_ROOT);
    EXPECT_EQ(PG_PortMstp[2].mstiRootPort, 1u);
    EXPECT_EQ(x.portTimes.remainingHops, 4);
    EXPECT_EQ(FG_MstpTree(1).rootTimes.remainingHops, 4);
    EXPECT_EQ(FG_MstpTree(1).rootPriority.IntRootPathCost, MSTP_PATH_COST_DEFAULT);
    EXPECT_EQ(FG_MstpXst(0, 1).designatedPriority.RegionalRootId.prio, 0x0005);
}

TEST_F(MstpRoles, SameTimesAllowsForTheHopAlreadyTaken) {
    use_mstis({5});
    struct Case {
        int tree, code, role;
        uint32_t mst, infoInternal, rcvdInternal;
        uint8_t msgHops, portHops;
        int same;
    };
    const Case cases[] = {
        {0, EN_EV_HELLO, EN_ROLE_ROOT, 1, 1, 1, 5, 4, 1},        // not a BPDU event
        {0, EN_EV_BPDU, EN_ROLE_DESIGNATED, 1, 1, 1, 5, 5, 1},
        {0, EN_EV_BPDU, EN_ROLE_ROOT, 1, 1, 1, 5, 4, 1},
        {0, EN_EV_BPDU, EN_ROLE_ROOT, 1, 1, 1, 5, 5, 0},
        {0, EN_EV_BPDU, EN_ROLE_ROOT, 1, 1, 0, 5, 5, 1},
        {0, EN_EV_BPDU, EN_ROLE_ROOT, 1, 1, 0, 5, 4, 0},
        {0, EN_EV_BPDU, EN_ROLE_ROOT, 1, 0, 0, 9, 1, 1},
        {0, EN_EV_BPDU, EN_ROLE_ROOT, 0, 1, 1, 9, 1, 1},  // not an MST BPDU
        {1, EN_EV_HELLO, EN_ROLE_ROOT, 1, 1, 1, 5, 5, 1},
        {1, EN_EV_HELLO, EN_ROLE_ROOT, 1, 1, 1, 5, 4, 0},
        {1, EN_EV_BPDU, EN_ROLE_MASTER, 1, 1, 1, 5, 4, 1},
        {1, EN_EV_BPDU, EN_ROLE_DESIGNATED, 1, 1, 1, 5, 4, 0},
        {1, EN_EV_BPDU, EN_ROLE_DESIGNATED, 1, 1, 1, 5, 5, 1},
    };
    for (const Case& c : cases) {
        FG_MstpXst(1, c.tree).selectedRole = c.role;
        PG_PortMstp[1].rcvdMstBpdu = c.mst;
        PG_PortMstp[1].infoInternal = c.infoInternal;
        PG_PortMstp[1].rcvdInternal = c.rcvdInternal;
        MstpTimes a{c.msgHops, 1, 20, 15, 2};
        MstpTimes b{c.portHops, 1, 20, 15, 2};
        MstpEvent ev = event(c.code, 1, c.tree);
        EXPECT_EQ(FL_MstpSameTimes(a, b, &ev), c.same)
            << "tree " << c.tree << " role " << c.role << " hops " << int(c.msgHops) << "/" << int(c.portHops);
    }
    MstpTimes a{5, 1, 20, 15, 2};
    MstpTimes b{5, 2, 20, 15, 2};
    MstpEvent ev = event(EN_EV_BPDU, 1, 0);
    EXPECT_EQ(FL_MstpSameTimes(a, b, &ev), 0);  // the CIST compares the four times
}

TEST_F(MstpRoles, TreeWideOperations) {
    MstpEvent ev = event(EN_EV_CONFIG, 0);
    FE_MstpSetSyncTree(&ev);
    FE_MstpSetReRootTree(&ev);
    FE_MstpSetSelectedTree(&ev);
    for (int p = 0; p < kPorts; ++p) {
        EXPECT_EQ(FG_MstpCist(p).sync, 1u);
        EXPECT_EQ(FG_MstpCist(p).reRoot, 1u);
        EXPECT_EQ(FG_MstpCist(p).selected, 1u);
        EXPECT_EQ(FG_MstpXst(p, 1).sync, 0u);
    }
    for (int p = 0; p < kPorts; ++p) FG_MstpCist(p).role = FG_MstpCist(p).selectedRole = EN_ROLE_DESIGNATED;
    EXPECT_EQ(FE_MstpComputeAllSynced(&ev), 0);
    for (int p = 0; p < kPorts; ++p) FG_MstpCist(p).synced = 1;
    EXPECT_EQ(FE_MstpComputeAllSynced(&ev), 1);
    FG_MstpCist(2).rrWhile = 3;
    EXPECT_EQ(FE_MstpComputeReRooted(&ev, 2), 1);
    EXPECT_EQ(FE_MstpComputeReRooted(&ev, 1), 0);
}

// allSynced by the calling port's role: a Designated port waits for every
// port but the root port (itself included); a Root, Alternate or Master
// port for every port but itself; a Disabled or Backup port never agrees.
// Nobody agrees while a port has not taken its selected role or its
// information is still to be updated. Ports 0-3 are root, designated,
// designated and alternate; each case clears synced on the ports named.
TEST_F(MstpRoles, AllSyncedLeavesOutTheRootPortOrTheCaller) {
    use_mstis({5});
    const int roles[kPorts] = {EN_ROLE_ROOT, EN_ROLE_DESIGNATED, EN_ROLE_DESIGNATED, EN_ROLE_ALTERNATE};
    struct Case {
        int caller;
        int caller_role;  // -1: as in roles[]
        std::vector<int> unsynced;
        int expect;
    };
    const Case cases[] = {
        {1, -1, {}, 1},
        {1, -1, {0}, 1},  // the root port is not waited for
        {1, -1, {1}, 0},  // the caller is
        {1, -1, {2}, 0},
        {1, -1, {3}, 0},
        {0, -1, {0}, 1},  // the root port does not wait for itself
        {0, -1, {2}, 0},
        {3, -1, {3, 0}, 0},
        {3, -1, {3}, 1},
        {2, EN_ROLE_MASTER, {2}, 1},
        {2, EN_ROLE_MASTER, {0}, 0},
        {2, EN_ROLE_BACKUP, {}, 0},
        {2, EN_ROLE_DISABLED, {}, 0},
    };
    for (int tree : {0, 1}) {
        for (const Case& c : cases) {
            for (int p = 0; p < kPorts; ++p) {
                XstPortRec& x = FG_MstpXst(p, tree);
                x.role = x.selectedRole = roles[p];
                x.synced = x.selected = 1;
                x.updtInfo = 0;
            }
            if (c.caller_role >= 0) {
                FG_MstpXst(c.caller, tree).role = c.caller_role;
                FG_MstpXst(c.caller, tree).selectedRole = c.caller_role;
            }
            for (int p : c.unsynced) FG_MstpXst(p, tree).synced = 0;
            MstpEvent ev = event(EN_EV_BPDU, c.caller, tree);
            EXPECT_EQ(FE_MstpComputeAllSynced(&ev), c.expect)
                << "tree " << tree << " caller " << c.caller << " role " << FG_MstpXst(c.caller, tree).role;
            // Only the event's tree counts.
            for (int p = 0; p < kPorts; ++p) FG_MstpXst(p, 1 - tree).synced = 0;
            EXPECT_EQ(FE_MstpComputeAllSynced(&ev), c.expect) << "tree " << tree << " caller " << c.caller;
            for (int p = 0; p < kPorts; ++p) FG_MstpXst(p, 1 - tree).synced = 1;
        }
        // Every port synced, but one still leaving its old role, not yet
        // selected, or with information to update: no agreement.
        for (int p = 0; p < kPorts; ++p) FG_MstpXst(p, tree).synced = 1;
        MstpEvent ev = event(EN_EV_BPDU, 1, tree);
        ASSERT_EQ(FE_MstpComputeAllSynced(&ev), 1);
        XstPortRec& other = FG_MstpXst(2, tree);
        other.selectedRole = EN_ROLE_ALTERNATE;
        EXPECT_EQ(FE_MstpComputeAllSynced(&ev), 0) << "role change pending";
        other.selectedRole = other.role;
        other.selected = 0;
        EXPECT_EQ(FE_MstpComputeAllSynced(&ev), 0) << "not selected";
        other.selected = 1;
        other.updtInfo = 1;
        EXPECT_EQ(FE_MstpComputeAllSynced(&ev), 0) << "information to update";
        other.updtInfo = 0;
    }
}

// The transmit hold counts BPDUs per port, not per tree: one second takes
// one off a port's count however many MSTIs it runs.
TEST_F(MstpRoles, TheTransmitCountFallsByOnePerSecondWhateverTheMstis) {
    use_mstis({5, 9});
    for (int p = 0; p < kPorts; ++p) {
        PortMstp& m = PG_PortMstp[p];
        m.helloWhen = m.mdelayWhile = 0;
        for (int k = 0; k <= VG_MstiCount; ++k) {
            XstPortRec& x = FG_MstpXst(p, k);
            x.tcWhile = x.rcvdInfoWhile = x.rrWhile = x.rbWhile = x.fdWhile = 0;
        }
        m.txCount = uint16_t(p == 3 ? 1 : 3);
    }
    const auto second = [] {
        for (int p = 0; p < kPorts; ++p)
            for (int k = 0; k <= VG_MstiCount; ++k) {
                MstpEvent ev = event(EN_EV_TIMER, p, k);
                FL_MSTP_PortTimerSM(&ev);
            }
    };
    second();
    EXPECT_EQ(PG_PortMstp[0].txCount, 2);
    EXPECT_EQ(PG_PortMstp[3].txCount, 0);
    second();
    second();
    EXPECT_EQ(PG_PortMstp[0].txCount, 0);
    EXPECT_EQ(PG_PortMstp[3].txCount, 0) << "stays at zero";
}

}  // namespace

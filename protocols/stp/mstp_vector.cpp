// MSTP priority vectors, times and port role selection (updtRolesTree and
// its companions) for the CIST and the MSTIs.
#include <algorithm>
#include <cstring>

#include "protocols/stp/mstp_engine.h"

namespace {

// Works out spanning tree priority vectors one tree at a time, tree 0 being the CIST, and derives
// a selected role for the ports from them. A role pass starts from the bridge's own vector, lets
// FL_MstpUpdtRootPriority improve it from ports holding received information, builds the
// designated vectors from the result and then weighs each against the port's stored vector. The
// event carries the tree number and port, while results land in shared per-port and per-tree
// records. The MSTI pass reads CIST roles, so the CIST pass has to come first. The other functions
// set flags across a tree or fold them into one answer.
bool is_cist(const MstpEvent* ev) { return ev->B_InstNum == 0; }

bool same_id(const MstpBridgeId& a, const MstpBridgeId& b) { return FL_MstpCompareBridgeId(a, b) == 0; }

bool root_alt_backup(int role) { return role == EN_ROLE_ROOT || role == EN_ROLE_ALTERNATE || role == EN_ROLE_BACKUP; }

// Negative when a is better, 0 when equal, positive when worse: unsigned
// numbers, smaller better.
int compare_u32(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// The MSTI fields in order: regional root, internal cost, designated bridge,
// designated port.
int compare_msti_fields(const MstpPriority& a, const MstpPriority& b) {
    // The first field that differs decides and the later ones are not looked at. RcvPortId takes
    // no part, so vectors that differ only there compare as equal.
    if (int c = FL_MstpCompareBridgeId(a.RegionalRootId, b.RegionalRootId)) return c;
    if (int c = compare_u32(a.IntRootPathCost, b.IntRootPathCost)) return c;
    if (int c = FL_MstpCompareBridgeId(a.DesignatedBridgeId, b.DesignatedBridgeId)) return c;
    return compare_u32(a.DesignatedPortId, b.DesignatedPortId);
}

// Applies `f` to every port's record of the event's tree.
template <class F>
void each_port(const MstpEvent* ev, F f) {
    // Ports are visited in rising index order and there is no early exit. The tie rule in
    // FL_MstpUpdtRootPriority depends on that order.
    for (uint32_t p = 0; p < VG_MstpPortCount; ++p) f(int(p), FG_MstpXst(int(p), ev->B_InstNum));
}

// updtInfo of a port that keeps (or takes) the designated vector unless it
// already holds it with the same times.
uint32_t needs_update(const XstPortRec& x, const MstpEvent* ev, int cist) {
    // The times are compared only when the vectors match. FL_MstpSameTimes takes the port from the
    // event and reads its selectedRole, so `ev` must name the port that owns `x` and the new role
    // must already be stored.
    return FL_MstpSamePriority(x.portPriority, x.designatedPriority, cist) &&
                   FL_MstpSameTimes(x.portTimes, x.designatedTimes, ev)
               ? 0
               : 1;
}

// Message age added to information from outside the region.
uint16_t age_increment(uint16_t maxAge) { return uint16_t(std::max(1, (int(maxAge) + 8) / 16)); }

void set_cist_flags(PortMstp& m, uint32_t root, uint32_t designated) {
    m.cistRootPort = root;
    m.cistDesignatedPort = designated;
}

void set_msti_flags(PortMstp& m, uint32_t root, uint32_t designated) {
    m.mstiRootPort = root;
    m.mstiDesignatedPort = designated;
}

}  // namespace

// Orders by priority first and by MAC address only on a tie, so priority 4096 beats 32768 whatever
// the addresses are. memcmp compares the bytes as unsigned, and its result is reduced to -1, 0 or
// 1.
int FL_MstpCompareBridgeId(const MstpBridgeId& a, const MstpBridgeId& b) {
    if (a.prio != b.prio) return a.prio < b.prio ? -1 : 1;
    const int c = std::memcmp(a.mac, b.mac, 6);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int FL_MstpSamePriority(const MstpPriority& a, const MstpPriority& b, int cist) {
    if (compare_msti_fields(a, b) != 0) return 0;
    // The root identifier and the external cost count only for the CIST. MSTI vectors are built
    // with both zeroed and are told apart by the regional fields alone.
    if (cist && (!same_id(a.RootId, b.RootId) || a.ExtRootPathCost != b.ExtRootPathCost)) return 0;
    return 1;
}

// Strictly better: equal vectors give 0, so a caller that replaces on a true result keeps the
// first of two equals. For the CIST an external cost of 20000 beats 40000 before any internal cost
// is looked at.
int FL_MstpBetterPriority(const MstpPriority& a, const MstpPriority& b, int cist) {
    if (cist) {
        if (int c = FL_MstpCompareBridgeId(a.RootId, b.RootId)) return c < 0;
        if (int c = compare_u32(a.ExtRootPathCost, b.ExtRootPathCost)) return c < 0;
    }
    return compare_msti_fields(a, b) < 0;
}

void FE_MstpCopyPriority(MstpPriority* dst, const MstpPriority& src) { *dst = src; }

void FL_MstpCreateVector(MstpPriority* dst, const MstpBridgeId& rootId, uint32_t extCost, const MstpBridgeId& regRoot,
                         uint32_t intCost, const MstpBridgeId& desBridge, uint16_t desPort, uint16_t rcvPort) {
    // The identifiers come in by reference and the fields are written one by one, so no argument
    // may refer to a field of `dst` that an earlier line has already overwritten.
    dst->RootId = rootId;
    dst->ExtRootPathCost = extCost;
    dst->RegionalRootId = regRoot;
    dst->IntRootPathCost = intCost;
    dst->DesignatedBridgeId = desBridge;
    dst->DesignatedPortId = desPort;
    dst->RcvPortId = rcvPort;
}

void FE_MstpCopyTimes(MstpTimes* dst, const MstpTimes& src, int cist) {
    dst->remainingHops = src.remainingHops;
    // An MSTI carries only a hop count of its own. The other four times in `dst` keep their old
    // values, so they must not be read as if they had been copied.
    if (!cist) return;
    dst->MessageAge = src.MessageAge;
    dst->MaxAge = src.MaxAge;
    dst->ForwardDelay = src.ForwardDelay;
    dst->HelloTime = src.HelloTime;
}

// The comparison allows for the hop the receiving port has already taken
// off its stored times.
int FL_MstpSameTimes(const MstpTimes& a, const MstpTimes& b, const MstpEvent* ev) {
    const PortMstp& m = PG_PortMstp[ev->port];
    const XstPortRec& x = FG_MstpXst(ev->port, ev->B_InstNum);
    const bool equal_hops = a.remainingHops == b.remainingHops;
    // `a` is the port's stored times and `b` the designated ones when needs_update calls, so this
    // holds for 20 stored hops against 19 designated.
    const bool one_more = int(a.remainingHops) == int(b.remainingHops) + 1;
    const bool bpdu = ev->code == EN_EV_BPDU;
    if (!is_cist(ev)) {
        // Without a BPDU event an MSTI needs equal hop counts. With one, a Designated port still
        // needs them equal, while a Master, Root, Alternate or Backup port needs the one-hop
        // difference.
        if (!bpdu) return equal_hops;
        if (x.selectedRole == EN_ROLE_DESIGNATED && equal_hops) return 1;
        return (x.selectedRole == EN_ROLE_MASTER || root_alt_backup(x.selectedRole)) && one_more;
    }
    // For the CIST these four times must agree whatever the hop counts say. The hops only decide
    // the cases further down.
    if (a.MessageAge != b.MessageAge || a.MaxAge != b.MaxAge || a.ForwardDelay != b.ForwardDelay ||
        a.HelloTime != b.HelloTime)
        return 0;
    // Hop counts matter only after an MST BPDU. For any other event or BPDU type, matching timers
    // are enough.
    if (!bpdu || !m.rcvdMstBpdu || (x.selectedRole == EN_ROLE_DESIGNATED && equal_hops)) return 1;
    if (m.infoInternal && !m.rcvdInternal) return equal_hops && root_alt_backup(x.selectedRole);
    // When neither the stored information nor the received BPDU is internal to the region, the hop
    // count is ignored as well.
    if (!m.infoInternal && !m.rcvdInternal) return 1;
    return one_more && root_alt_backup(x.selectedRole);
}

void FE_MstpUpdtRolesDisabledTree(const MstpEvent* ev) {
    each_port(ev, [](int, XstPortRec& x) { x.selectedRole = EN_ROLE_DISABLED; });
}
void FE_MstpClearReselectTree(const MstpEvent* ev) {
    each_port(ev, [](int, XstPortRec& x) { x.reselect = 0; });
}
void FE_MstpSetSelectedTree(const MstpEvent* ev) {
    each_port(ev, [](int, XstPortRec& x) { x.selected = 1; });
}
void FE_MstpSetSyncTree(const MstpEvent* ev) {
    each_port(ev, [](int, XstPortRec& x) { x.sync = 1; });
}
void FE_MstpSetReRootTree(const MstpEvent* ev) {
    each_port(ev, [](int, XstPortRec& x) { x.reRoot = 1; });
}

// Whether the calling port may agree (or, as Master, forward): every port
// of the tree has taken its selected role with its information updated,
// and every other port that could still forward has been synced. A
// Designated caller does not wait for the root port, which never becomes
// synced on its own: counting it would hold every agreement until the
// forward delay runs out. A Root, Alternate or Master caller does not wait
// for itself. Any other role never agrees. A port still changing role
// holds a synced flag from its old role, which must not count.
int FE_MstpComputeAllSynced(const MstpEvent* ev) {
    const int self = ev->port;
    const int role = FG_MstpXst(self, ev->B_InstNum).role;
    const bool designated = role == EN_ROLE_DESIGNATED;
    if (!designated && role != EN_ROLE_ROOT && role != EN_ROLE_ALTERNATE && role != EN_ROLE_MASTER) return 0;
    int all = 1;
    each_port(ev, [&](int p, XstPortRec& x) {
        // This test covers the caller and the root port too. The exemption below lifts only the
        // synced condition, so a role still in transition on any port blocks the agreement.
        if (!x.selected || x.role != x.selectedRole || x.updtInfo) all = 0;
        // A Designated caller is not exempt from its own synced flag; only ports in the Root role
        // are skipped for it. The other permitted roles skip just themselves.
        const bool skipped = designated ? x.role == EN_ROLE_ROOT : p == self;
        if (!skipped && !x.synced) all = 0;
    });
    return all;
}

// True when no port other than `port` has rrWhile still running. On a tree with a single port it
// is therefore true at once.
int FE_MstpComputeReRooted(const MstpEvent* ev, int port) {
    int all = 1;
    each_port(ev, [&](int p, XstPortRec& x) {
        if (p != port && x.rrWhile != 0) all = 0;
    });
    return all;
}

void FL_MstpSetSelectedRole(const MstpEvent* ev, int port, int role) {
    FG_MstpXst(port, ev->B_InstNum).selectedRole = role;
}

// Improves the tree's root vector in place, so the caller must first reset it to the bridge's own
// vector, or an old root would survive the comparison. The winner's RcvPortId travels along inside
// the vector, and the callers read the root port from it afterwards.
void FL_MstpUpdtRootPriority(const MstpEvent* ev) {
    const int k = ev->B_InstNum;
    MstpBridgeTree& t = FG_MstpTree(k);
    if (k == 0) {
        if (ev->code != EN_EV_BEGIN) VG_MstpCistRecomputed = 1;
        // A port whose designated bridge is this bridge takes part like any
        // other; ties keep the lowest port index.
        each_port(ev, [&](int p, XstPortRec& x) {
            if (x.infoIs != EN_INFO_RECEIVED) return;
            const PortMstp& m = PG_PortMstp[p];
            MstpPriority v = x.portPriority;
            if (m.infoInternal) v.IntRootPathCost += x.pathCost;
            // Crossing into the region moves the cost to the external side: 20000 received plus an
            // extPathCost of 20000 gives 40000, with the internal cost starting again at 0 and
            // this bridge standing as regional root.
            if (!m.rcvdInternal) {
                v.ExtRootPathCost += x.extPathCost;
                v.RegionalRootId = t.BridgeIdentifier;
                v.IntRootPathCost = 0;
            }
            if (!FL_MstpBetterPriority(v, t.rootPriority, 1)) return;
            t.rootPriority = v;
            t.rootTimes = x.portTimes;
            // Information from outside restarts the hop count at maxHops and ages the message
            // instead. With MaxAge 20 the increment is (20 + 8) / 16 = 1, with 40 it is 3, and it
            // is never below 1. Internal information keeps its message age.
            if (!m.infoInternal) {
                t.rootTimes.remainingHops = VG_MstpBridge.maxHops;
                t.rootTimes.MessageAge = uint16_t(t.rootTimes.MessageAge + age_increment(t.rootTimes.MaxAge));
            }
        });
        return;
    }
    each_port(ev, [&](int p, XstPortRec& x) {
        if (x.infoIs != EN_INFO_RECEIVED) return;
        MstpPriority v = x.portPriority;
        if (PG_PortMstp[p].infoInternal) v.IntRootPathCost += x.pathCost;
        if (!FL_MstpBetterPriority(v, t.rootPriority, 0)) return;
        t.rootPriority = v;
        // The hop is taken off here, and only for a port that has just improved the root vector:
        // 20 received hops become 19 in the port's times and, through the copy, in the root times.
        x.portTimes.remainingHops = uint8_t(x.msgTimes.remainingHops - 1);
        FE_MstpCopyTimes(&t.rootTimes, x.portTimes, 0);
    });
}

void FE_MstpUpdtRolesCist(const MstpEvent* ev) {
    MstpBridgeTree& t = FG_MstpTree(0);
    const MstpBridgeId own = t.BridgeIdentifier;
    // Saved before the reset below, since the regional root found in this pass has to be compared
    // with the previous one.
    const MstpBridgeId oldRegionalRoot = t.rootPriority.RegionalRootId;
    // Start as if this bridge were the root, with zero costs and port 0. If no port offers
    // anything better, the receiving port stays 0 and no root port is chosen.
    FL_MstpCreateVector(&t.rootPriority, own, 0, own, 0, own, 0, 0);
    t.rootTimes = t.BridgeTimes;
    t.rootPortId = 0;
    FL_MstpUpdtRootPriority(ev);
    // A new regional root with the CIST root outside the region (external cost not 0) marks every
    // MSTI on all ports for a later sync.
    if (!same_id(t.rootPriority.RegionalRootId, oldRegionalRoot) && t.rootPriority.ExtRootPathCost != 0)
        for (uint32_t p = 0; p < VG_MstpPortCount; ++p)
            for (int k = 1; k <= VG_MstiCount; ++k) FG_MstpXst(int(p), k).syncPending = 1;
    each_port(ev, [&](int, XstPortRec& x) {
        FL_MstpCreateVector(&x.designatedPriority, t.rootPriority.RootId, t.rootPriority.ExtRootPathCost,
                            t.rootPriority.RegionalRootId, t.rootPriority.IntRootPathCost, own, x.portId, x.portId);
        x.designatedTimes = t.rootTimes;
    });
    t.rootPortId = t.rootPriority.RcvPortId;
    each_port(ev, [&](int p, XstPortRec& x) {
        PortMstp& m = PG_PortMstp[p];
        MstpEvent pe = *ev;
        // The event names the port that triggered it, but the times comparison needs the port
        // being visited, hence the copy.
        pe.port = uint16_t(p);
        switch (x.infoIs) {
            case EN_INFO_DISABLED:
                x.selectedRole = EN_ROLE_DISABLED;
                set_cist_flags(m, 0, 0);
                break;
            case EN_INFO_AGED:
                // Aged information no longer counts, so the designated vector has to be taken
                // without comparing. A port already holding its own information updates only on a
                // difference.
                x.updtInfo = 1;
                x.selectedRole = EN_ROLE_DESIGNATED;
                set_cist_flags(m, 0, 1);
                break;
            case EN_INFO_MINE:
                x.selectedRole = EN_ROLE_DESIGNATED;
                set_cist_flags(m, 0, 1);
                x.updtInfo = needs_update(x, &pe, 1);
                break;
            case EN_INFO_RECEIVED:
                if (x.portId == t.rootPortId) {
                    x.selectedRole = EN_ROLE_ROOT;
                    set_cist_flags(m, 1, 0);
                    x.updtInfo = 0;
                    // The CIST root port at the region boundary becomes Master in the MSTI pass,
                    // so every MSTI on this port has to select its roles again.
                    if (!m.infoInternal)
                        for (int k = 1; k <= VG_MstiCount; ++k) FG_MstpXst(p, k).reselect = 1;
                } else if (!FL_MstpBetterPriority(x.designatedPriority, x.portPriority, 1)) {
                    // The stored vector is at least as good as what this bridge could offer. If it
                    // names this bridge, another of its own ports already serves the segment and
                    // this one is Backup; otherwise it is Alternate.
                    x.selectedRole =
                        same_id(x.portPriority.DesignatedBridgeId, own) ? EN_ROLE_BACKUP : EN_ROLE_ALTERNATE;
                    x.updtInfo = 0;
                    set_cist_flags(m, 0, 0);
                } else {
                    // This bridge offers the better vector, so the port takes over the segment and
                    // must replace the stored information with its own.
                    x.selectedRole = EN_ROLE_DESIGNATED;
                    set_cist_flags(m, 0, 1);
                    x.updtInfo = 1;
                }
                break;
            default: break;  // an unknown infoIs keeps the role
        }
    });
}

void FE_MstpUpdtRolesMsti(const MstpEvent* ev) {
    const int k = ev->B_InstNum;
    MstpBridgeTree& t = FG_MstpTree(k);
    const MstpBridgeId own = t.BridgeIdentifier;
    // The root identifier and external cost are left zero because MSTI comparisons ignore them.
    // The bridge begins as its own regional root.
    FL_MstpCreateVector(&t.rootPriority, MstpBridgeId{}, 0, own, 0, own, 0, 0);
    FE_MstpCopyTimes(&t.rootTimes, t.BridgeTimes, 0);
    t.rootPortId = 0;
    FL_MstpUpdtRootPriority(ev);
    each_port(ev, [&](int, XstPortRec& x) {
        FL_MstpCreateVector(&x.designatedPriority, MstpBridgeId{}, 0, t.rootPriority.RegionalRootId,
                            t.rootPriority.IntRootPathCost, own, x.portId, x.portId);
        FE_MstpCopyTimes(&x.designatedTimes, t.rootTimes, 0);
    });
    t.rootPortId = t.rootPriority.RcvPortId;
    each_port(ev, [&](int p, XstPortRec& x) {
        PortMstp& m = PG_PortMstp[p];
        const XstPortRec& c = FG_MstpCist(p);
        MstpEvent pe = *ev;
        pe.port = uint16_t(p);
        // A CIST root or alternate port at the region boundary carries every
        // MSTI the way the CIST does.
        const bool boundary = !m.infoInternal && c.infoIs == EN_INFO_RECEIVED;
        // This overrides whatever the MSTI's own information says: CIST Root gives Master and CIST
        // Alternate gives Alternate. The early return skips the switch below.
        if (boundary && (c.selectedRole == EN_ROLE_ROOT || c.selectedRole == EN_ROLE_ALTERNATE)) {
            x.selectedRole = c.selectedRole == EN_ROLE_ROOT ? EN_ROLE_MASTER : EN_ROLE_ALTERNATE;
            x.updtInfo = needs_update(x, &pe, 0);
            return;
        }
        switch (x.infoIs) {
            case EN_INFO_DISABLED:
                x.selectedRole = EN_ROLE_DISABLED;
                set_msti_flags(m, 0, 0);
                break;
            case EN_INFO_AGED:
                x.selectedRole = EN_ROLE_DESIGNATED;
                x.updtInfo = 1;
                set_msti_flags(m, 0, 1);
                break;
            case EN_INFO_MINE:
                x.selectedRole = EN_ROLE_DESIGNATED;
                x.updtInfo = needs_update(x, &pe, 0);
                set_msti_flags(m, 0, 1);
                break;
            case EN_INFO_RECEIVED:
                if (x.portId == t.rootPortId) {
                    x.selectedRole = EN_ROLE_ROOT;
                    x.updtInfo = 0;
                    set_msti_flags(m, 1, 0);
                } else if (FL_MstpBetterPriority(x.designatedPriority, x.portPriority, 0)) {
                    x.selectedRole = EN_ROLE_DESIGNATED;
                    x.updtInfo = 1;
                    set_msti_flags(m, 0, 1);
                } else {
                    x.selectedRole =
                        same_id(x.portPriority.DesignatedBridgeId, own) ? EN_ROLE_BACKUP : EN_ROLE_ALTERNATE;
                    x.updtInfo = 0;
                    set_msti_flags(m, 0, 0);
                }
                break;
            default: break;
        }
    });
}

// Sets the master flag of the event's port in each MSTI. Only a Root or Designated port can get
// it, and only if some port of that tree is Master or another Root or Designated port has
// `mastered` set. With any other role the flag is cleared.
void FL_MstpSetMstiMaster(const MstpEvent* ev) {
    const int p = ev->port;
    for (int k = 1; k <= VG_MstiCount; ++k) {
        XstPortRec& own = FG_MstpXst(p, k);
        bool master = false;
        if (own.role == EN_ROLE_ROOT || own.role == EN_ROLE_DESIGNATED) {
            for (uint32_t q = 0; q < VG_MstpPortCount && !master; ++q) {
                const XstPortRec& x = FG_MstpXst(int(q), k);
                if (x.role == EN_ROLE_MASTER) master = true;
                else if (int(q) != p && (x.role == EN_ROLE_ROOT || x.role == EN_ROLE_DESIGNATED) && x.mastered)
                    master = true;
            }
        }
        own.master = master ? 1 : 0;
    }
}

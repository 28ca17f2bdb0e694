// Selection and the mux machine: which aggregator an LACP port belongs to,
// whether it is selected, standby or unselected, and when it is attached
// and collecting and distributing; an LACP aggregator's hardware trunk
// follows the ports that collect and distribute.
//
// Both run inside the scheduler with the port's AggPortLock held once on
// entry; every step that needs a list lock, an aggregator's lock or another
// port's lock gives it up first (lam_released) and takes it back after, so
// the lock order LamAggListLock, LamPortListLock, AggregatorLock,
// AggPortLock holds. The LACP port record is released only by the
// scheduler's own thread, so it stays valid while the lock is given up.
#include <cstring>
#include <vector>

#include "core/helpers.h"
#include "protocols/framework/xbcmx.h"
#include "protocols/lacp/lam_internal.h"

namespace {

int index_of(const LamPort* p) { return int(p->B_PortIndex); }
int agg_index(const LamAggregator* a) { return int(a->B_AggId & 0x3FF); }

void reason(LacpPort* l, const char* text) {
    std::strncpy(l->B_MuxReason, text, sizeof l->B_MuxReason - 1);
    l->B_MuxReason[sizeof l->B_MuxReason - 1] = '\0';
}

int set_size(const uint8_t* set) { return bitmap_count(set, LAM_SET_BYTES); }

// ---------------------------------------------------------------- mux entries

void FG_LacpMuxDetached(LamPort* p, uint8_t changed[LAM_SET_BYTES]) {
    const int port = index_of(p);
    LamAggregator* a = p->B_PortAgg;
    if (a) {
        lam_released r(p->AggPortLock);
        {
            FE_PDEP_GUARD(a->AggregatorLock);
            if (a->B_TrunkType == TRUNK_LACP && bitmap_test(a->B_AttPortList, port)) {
                if (a->B_AttPortCount == 1) {
                    FG_TmmRemoveTrunk(a);
                } else {
                    FG_TmmRemovePort(port, a);
                }
            }
        }
        FG_LamDetachPortFromAgg(port, changed);
        FE_PDEP_GUARD(a->AggregatorLock);
        if (a->B_AttPortCount == 0 && a->B_ReadyToAttPortCount == 0 && a->B_SelPortCount == 0) {
            FG_LamResetAgg(a);
            a->B_TmmLagHandle = -1;
        }
    }
    LacpPort* l = p->B_PortLacp;
    l->B_Ntt = 1;
    l->B_ActorPortOperState &= uint8_t(~(LACP_ST_SYNC | LACP_ST_COLLECTING | LACP_ST_DISTRIBUTING));
    l->B_MuxStMcState = MUX_DETACHED;
}

void FG_LacpMuxAttached(LamPort* p, uint8_t changed[LAM_SET_BYTES]) {
    LamAggregator* a = p->B_PortAgg;
    if (a == nullptr) return;
    LacpPort* l = p->B_PortLacp;
    const uint32_t type = l->B_RecvStMcState == RX_CURRENT ? TRUNK_LACP : TRUNK_INDIVIDUAL;
    {
        // A port back from Collecting and Distributing stays attached and
        // in the hardware trunk.
        lam_released r(p->AggPortLock);
        bool attached;
        uint32_t id;
        {
            FE_PDEP_GUARD(a->AggregatorLock);
            attached = bitmap_test(a->B_AttPortList, index_of(p)) != 0;
            id = a->B_AggId;
        }
        if (!attached) FG_LamAttachPortToAgg(index_of(p), int(id), type, changed);
    }
    l->B_MuxStMcState = MUX_ATTACHED;
    l->B_ActorPortOperState =
        uint8_t((l->B_ActorPortOperState | LACP_ST_SYNC) & ~(LACP_ST_COLLECTING | LACP_ST_DISTRIBUTING));
    l->B_Ntt = 1;
    l->B_AttachCount += 1;
}

// The attached ports that collect and distribute (this one included).
void col_dist_members(LamAggregator* a, uint8_t members[LAM_SET_BYTES]) {
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        std::memcpy(members, a->B_AttPortList, LAM_SET_BYTES);
    }
    for (int q = bitmap_find_next(members, 0, g_lam.count); q >= 0; q = bitmap_find_next(members, q + 1, g_lam.count)) {
        LamPort* m = FG_LamPort(q);
        bool keep = false;
        if (m) {
            FE_PDEP_GUARD(m->AggPortLock);
            const LacpPort* ml = m->B_PortLacp;
            keep = m->B_PortAgg == a && ml && ml->B_ReadyN && ml->B_MuxStMcState == MUX_COLL_DIST;
        }
        if (!keep) bitmap_clear(members, q);
    }
}

void FG_LacpMuxColDist(LamPort* p) {
    LamAggregator* a = p->B_PortAgg;
    if (a == nullptr) return;
    LacpPort* l = p->B_PortLacp;
    l->B_MuxStMcState = MUX_COLL_DIST;
    l->B_ColDistCount += 1;
    bool switched_off = false;
    {
        lam_released r(p->AggPortLock);
        uint8_t members[LAM_SET_BYTES];
        col_dist_members(a, members);
        FE_PDEP_GUARD(a->AggregatorLock);
        if (a->B_TrunkType == TRUNK_LACP && FE_TmmUpdateTrunk(members, a) != 0)
            switched_off = !bitmap_test(members, index_of(p));
    }
    if (switched_off) {
        // No hardware trunk takes the port: LACP goes off on it, and the
        // release event binds it as an individual port.
        p->B_LacpEnabled = 0;
        FL_LacpPostEvent(index_of(p), EN_LACP_EV_BEGIN, 0);
        return;
    }
    l->B_Ntt = 1;
    l->B_ActorPortOperState |= LACP_ST_COLLECTING | LACP_ST_DISTRIBUTING;
}

bool aggregator_ready(LamPort* p) {
    LamAggregator* a = p->B_PortAgg;
    if (a == nullptr) return false;
    lam_released r(p->AggPortLock);
    FE_PDEP_GUARD(a->AggregatorLock);
    return a->B_Ready == 1;
}

// One state of the mux machine; true when the machine moved on and the next
// state's conditions are to be checked within the same step.
bool mux_state_step(LamPort* p, int event, uint8_t changed[LAM_SET_BYTES]) {
    LacpPort* l = p->B_PortLacp;
    const uint32_t sel = l->B_SelectionState;
    const bool in_sync = (l->B_PartnerPortOperState & LACP_ST_SYNC) != 0;
    switch (l->B_MuxStMcState) {
    case MUX_DETACHED:
        if (sel == SEL_FALSE) {
            reason(l, event == EN_LACP_EV_BEGIN ? "Port state machine got reinitialized" : "Port selection state is FALSE");
            FG_LacpMuxDetached(p, changed);
            return false;
        }
        l->B_MuxStMcState = MUX_WAITING;
        return true;
    case MUX_WAITING:
        if (sel == SEL_FALSE) {
            reason(l, "Port selection state is FALSE");
            FG_LacpMuxDetached(p, changed);
            return false;
        }
        if (sel == SEL_STANDBY || !aggregator_ready(p)) {
            reason(l, "Port wait while timer is running");
            return false;
        }
        reason(l, "Wait while timer expired");
        FG_LacpMuxAttached(p, changed);
        return true;
    case MUX_ATTACHED:
        if (sel != SEL_TRUE) {
            reason(l, "Port selection state is FALSE");
            FG_LacpMuxDetached(p, changed);
            return false;
        }
        if (!in_sync) {
            reason(l, "Port selected is FALSE or Partner is not in sync");
            return false;
        }
        if (p->B_RxTxEnabled == 0) return false;
        reason(l, "Partner is in IN_SYNC");
        FG_LacpMuxColDist(p);
        return true;
    case MUX_COLL_DIST:
        if (sel != SEL_TRUE) {
            reason(l, "Port selection state is FALSE");
            FG_LacpMuxDetached(p, changed);
        } else if (!in_sync) {
            reason(l, "Port partner is out of sync");
            FG_LacpMuxAttached(p, changed);
        } else if (p->B_RxTxEnabled == 0) {
            reason(l, "Actor port Rx and Tx is disabled\n");
            FG_LacpMuxAttached(p, changed);
        }
        return false;
    default: return false;
    }
}

// ---------------------------------------------------------------- selection

void FL_LacpUnselectStandbyPorts(const uint8_t set[LAM_SET_BYTES]) {
    FE_PDEP_GUARD(g_lam.port_list_lock);
    for (int q = bitmap_find_next(set, 0, g_lam.count); q >= 0; q = bitmap_find_next(set, q + 1, g_lam.count)) {
        LamPort* m = g_lam.ports[q];
        FE_PDEP_GUARD(m->AggPortLock);
        if (m->B_PortLacp && m->B_PortLacp->B_SelectionState == SEL_STANDBY)
            FL_LacpPostEvent(q, EN_LACP_EV_UNSELECTED, 0);
    }
}

// 1 when the actor's system id (priority, then MAC) is lower than or equal
// to the partner's (the port's lock is held).
int FL_LacpActorIsBetter(const LacpPort* l) {
    uint8_t actor[8], partner[8];
    actor[0] = uint8_t(l->B_ActorSysPri >> 8);
    actor[1] = uint8_t(l->B_ActorSysPri);
    std::memcpy(actor + 2, l->B_ActorSysMac, 6);
    partner[0] = uint8_t(l->B_PartnerOperSysPri >> 8);
    partner[1] = uint8_t(l->B_PartnerOperSysPri);
    std::memcpy(partner + 2, l->B_PartnerOperSysMac, 6);
    return std::memcmp(actor, partner, 8) <= 0 ? 1 : 0;
}

// The candidates in ascending order of preference: by the actor's port
// priorities and indexes when the actor is better, else by the partner's
// port priorities and port numbers. The last one is the worst.
void FL_LacpSortPorts(const uint8_t set[LAM_SET_BYTES], int actor_better, std::vector<int>& out) {
    struct Keyed {
        int port;
        uint32_t key, tie;
    };
    std::vector<Keyed> ports;
    FE_PDEP_GUARD(g_lam.port_list_lock);
    for (int q = bitmap_find_next(set, 0, g_lam.count); q >= 0; q = bitmap_find_next(set, q + 1, g_lam.count)) {
        LamPort* m = g_lam.ports[q];
        Keyed k{q, 0xFFFF, uint32_t(q)};
        FE_PDEP_GUARD(m->AggPortLock);
        if (const LacpPort* ml = m->B_PortLacp) {
            k.key = actor_better ? ml->B_ActorPortPri : ml->B_PartnerOperPortPri;
            k.tie = actor_better ? uint32_t(q) : ml->B_PartnerOperPort;
        }
        ports.push_back(k);
    }
    for (size_t i = 0; i < ports.size(); ++i)
        for (size_t j = i + 1; j < ports.size(); ++j)
            if (ports[j].key < ports[i].key || (ports[j].key == ports[i].key && ports[j].tie < ports[i].tie))
                std::swap(ports[i], ports[j]);
    out.clear();
    for (const Keyed& k : ports) out.push_back(k.port);
}

// The standby ports waiting for a place in the aggregator (no lock held).
void standby_ports(LamAggregator* a, int self, uint8_t out[LAM_SET_BYTES]) {
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        std::memcpy(out, a->B_SelPortList, LAM_SET_BYTES);
    }
    for (int q = bitmap_find_next(out, 0, g_lam.count); q >= 0; q = bitmap_find_next(out, q + 1, g_lam.count)) {
        LamPort* m = FG_LamPort(q);
        bool standby = false;
        if (m && q != self) {
            FE_PDEP_GUARD(m->AggPortLock);
            standby = m->B_PortLacp && m->B_PortLacp->B_SelectionState == SEL_STANDBY;
        }
        if (!standby) bitmap_clear(out, q);
    }
}

// True or Standby for the port (no lock held). With room in the trunk it
// is True. In a full trunk the places go by rank among the placed ports
// (attached or ready to attach), the standby ones and this port: a port
// ranked beyond the limit is Standby; a port ranked within it takes its
// place once the worst placed port has been bumped (event 12, which ranks
// that one beyond the limit), and waits on Standby until then. Counting
// the standby ports in the ranking keeps a bumped port from taking back
// the place it was asked to give up.
void FG_LacpUpdateSelected(LamPort* p, LamAggregator* a, const uint8_t cand[LAM_SET_BYTES], int rc) {
    int actor_better;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        if (p->B_PortLacp == nullptr) return;
        actor_better = FL_LacpActorIsBetter(p->B_PortLacp);
    }
    const int port = index_of(p);
    uint8_t ranked[LAM_SET_BYTES];
    standby_ports(a, port, ranked);
    bitmap_or(ranked, cand, ranked, LAM_SET_BYTES);
    std::vector<int> sorted;
    FL_LacpSortPorts(ranked, actor_better, sorted);
    if (sorted.empty()) return;
    int limit = 0;
    xbcmx_trunk_max_ports_get(&limit);
    int rank = 0;
    while (rank < int(sorted.size()) && sorted[size_t(rank)] != port) ++rank;
    FE_PDEP_GUARD(a->AggregatorLock);
    FE_PDEP_GUARD(p->AggPortLock);
    LacpPort* l = p->B_PortLacp;
    if (l == nullptr) return;
    uint8_t placed[LAM_SET_BYTES];
    bitmap_or(a->B_AttPortList, a->B_ReadyToAttPortList, placed, LAM_SET_BYTES);
    bitmap_clear(placed, port);
    // Room in the trunk is not enough: a port ranked beyond the limit
    // stays Standby while better ports wait for their places, or it would
    // be bumped again as soon as they come.
    if (rank < limit && (rc == 0 || bitmap_count(placed, LAM_SET_BYTES) < limit)) {
        l->B_SelectionState = SEL_TRUE;
    } else {
        if (rank < limit) {
            for (auto w = sorted.rbegin(); w != sorted.rend(); ++w) {
                if (!bitmap_test(placed, *w)) continue;
                FL_LacpPostEvent(*w, EN_LACP_EV_UNSELECTED, 0);
                lam_set_remove(a->B_ReadyToAttPortList, &a->B_ReadyToAttPortCount, *w);
                break;
            }
        }
        l->B_SelectionState = SEL_STANDBY;
    }
    if (l->B_SelectionState == SEL_TRUE) {
        lam_set_add(a->B_ReadyToAttPortList, &a->B_ReadyToAttPortCount, port);
    } else {
        lam_set_remove(a->B_ReadyToAttPortList, &a->B_ReadyToAttPortCount, port);
    }
}

void FG_LacpComputeSelectedState(LamPort* p) {
    LamAggregator* a = p->B_PortAgg;
    if (a == nullptr) return;
    uint8_t cand[LAM_SET_BYTES];
    uint32_t ready;
    int rc;
    const bool was_true = p->B_PortLacp->B_SelectionState == SEL_TRUE;
    {
        lam_released r(p->AggPortLock);
        {
            FE_PDEP_GUARD(a->AggregatorLock);
            bitmap_or(a->B_AttPortList, a->B_ReadyToAttPortList, cand, LAM_SET_BYTES);
            ready = a->B_Ready;
        }
        rc = FG_TmmConstraintCheck(index_of(p), cand, set_size(cand));
        // Any refusal but a full trunk leaves the selection as it was.
        if (rc != 0 && rc != LAM_E_TRUNK_FULL) return;
        bitmap_set(cand, index_of(p));
        FG_LacpUpdateSelected(p, a, cand, rc);
    }
    // A port that stays selected keeps the wait it has begun.
    LacpPort* l = p->B_PortLacp;
    if (ready == 0 && !was_true && l->B_SelectionState == SEL_TRUE)
        FE_TimerStart(l->B_WaitWhileTimer, LACP_WAIT_WHILE_MS);
}

void FG_LacpHandleSelectedTrue(LamPort* p, int event) {
    if (event == EN_LACP_EV_UNSELECTED) {
        FG_LacpComputeSelectedState(p);
        return;
    }
    if (event != EN_LACP_EV_WAIT_WHILE) return;
    p->B_PortLacp->B_ReadyN = 1;
    LamAggregator* a = p->B_PortAgg;
    if (a == nullptr) return;
    lam_released r(p->AggPortLock);
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        if (a->B_Ready == 1) return;
    }
    // Ready once every port waiting to attach has waited its time.
    FE_PDEP_GUARD(g_lam.port_list_lock);
    FE_PDEP_GUARD(a->AggregatorLock);
    a->B_Ready = 1;
    for (int q = bitmap_find_next(a->B_ReadyToAttPortList, 0, g_lam.count); q >= 0 && a->B_Ready;
         q = bitmap_find_next(a->B_ReadyToAttPortList, q + 1, g_lam.count)) {
        LamPort* m = g_lam.ports[q];
        FE_PDEP_GUARD(m->AggPortLock);
        a->B_Ready = (m->B_PortLacp && m->B_PortLacp->B_ReadyN) ? 1 : 0;
    }
}

int FG_LacpHandleSelectedFalse(LamPort* p, int event, uint8_t changed[LAM_SET_BYTES]) {
    LacpPort* l = p->B_PortLacp;
    FE_TimerStop(l->B_WaitWhileTimer);
    LamAggregator* current = p->B_PortAgg;
    {
        // The standby ports of the trunk it leaves may take its place.
        lam_released r(p->AggPortLock);
        if (FG_LamAggIsTrunk(current)) {
            uint8_t standby[LAM_SET_BYTES];
            {
                FE_PDEP_GUARD(current->AggregatorLock);
                std::memcpy(standby, current->B_SelPortList, sizeof standby);
            }
            FL_LacpUnselectStandbyPorts(standby);
        }
    }
    FL_LacpMuxLogic(p, event, changed);
    if (p->B_LacpEnabled == 0) return -1;
    l->B_ReadyN = 0;
    LamAggregator* found = nullptr;
    {
        lam_released r(p->AggPortLock);
        int id;
        {
            FE_PDEP_GUARD(g_lam.agg_list_lock);
            FE_PDEP_GUARD(g_lam.port_list_lock);
            id = FG_SelFindAggregator(index_of(p), SEL_MODE_LACP);
        }
        if (id != 0) {
            found = FG_LamAgg(id & 0x3FF);
            FE_PDEP_GUARD(found->AggregatorLock);
            lam_set_add(found->B_SelPortList, &found->B_SelPortCount, index_of(p));
        }
    }
    p->B_PortAgg = found;
    return 0;
}

}  // namespace

void FL_LacpMuxLogic(LamPort* p, int event, uint8_t changed[LAM_SET_BYTES]) {
    if (LamAggregator* a = p->B_PortAgg) {
        lam_released r(p->AggPortLock);
        FE_PDEP_GUARD(a->AggregatorLock);
        bitmap_set(changed, agg_index(a));
    }
    // Transitions chain within one step; a state whose entry could not be
    // made (no aggregator) ends it.
    for (int k = 0; k < 4; ++k) {
        const uint32_t before = p->B_PortLacp->B_MuxStMcState;
        if (!mux_state_step(p, event, changed) || p->B_PortLacp == nullptr ||
            p->B_PortLacp->B_MuxStMcState == before)
            break;
    }
}

void FL_LacpSelectionLogic(LamPort* p, int event, uint8_t changed[LAM_SET_BYTES]) {
    LacpPort* l = p->B_PortLacp;
    if (event == EN_LACP_EV_RESELECT) l->B_SelectionState = SEL_FALSE;
    switch (l->B_SelectionState) {
    case SEL_FALSE:
        if (FG_LacpHandleSelectedFalse(p, event, changed) != 0 || p->B_PortAgg == nullptr) return;
        FG_LacpComputeSelectedState(p);
        break;
    case SEL_TRUE: FG_LacpHandleSelectedTrue(p, event); return;
    case SEL_STANDBY: FG_LacpComputeSelectedState(p); break;
    default: return;
    }
    // An aggregator that is ready already takes the port without waiting.
    if (l->B_SelectionState == SEL_TRUE && !FE_TimerIsRunning(l->B_WaitWhileTimer))
        FG_LacpHandleSelectedTrue(p, EN_LACP_EV_WAIT_WHILE);
}

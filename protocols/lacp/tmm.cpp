// The trunk membership manager: the only part of the manager that programs
// hardware trunks. It creates an aggregator's switch trunk, adds and removes
// members, removes the trunk, keeps an existing trunk quiet for a settling
// time after each change, checks a port against the board's trunk limits,
// follows link changes of attached ports and holds the LACP trunks' port
// selection criterion.
//
// Invariants: B_TmmTrunkPortList holds exactly B_TmmNumTrunkPorts ports,
// those the switch trunk B_TmmLagHandle was last set with; after the last
// member left through a link change the trunk is gone from the switch while
// B_TmmLagHandle still names its former id (B_TmmNumTrunkPorts 0), so the
// next link-up builds it again. Everything but the constraint check, the
// criterion and the timer expiry runs with the aggregator's lock held by
// the caller; the settling steps give it up meanwhile.
#include <cstdio>
#include <cstring>

#include "core/helpers.h"
#include "core/log.h"
#include "lport/bcmx_port.h"
#include "managers/trunkmgr.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/xbcmx.h"
#include "protocols/lacp/lam_internal.h"

std::atomic<uint32_t> VG_TmmSelCriterion{1};

namespace {

constexpr int TMM_MAX_HW_PORTS = 8;
constexpr uint32_t TMM_SETTLE_MS = 10;
constexpr int TMM_GIG_TRUNK = 2;

// A trunk id is free when the trunk manager knows no members for it.
bool trunk_id_free(int tid) {
    upbmp m{};
    if (trunkmgr_trunk_members_get(tid, &m) != 0) return true;
    upbmp_free(&m);
    return false;
}

// The ports of a set, ascending, into a list of TMM_MAX_HW_PORTS entries
// padded with -1; the number listed.
int list_ports(const uint8_t* set, int (&list)[TMM_MAX_HW_PORTS], int skip = -1) {
    for (int& e : list) e = -1;
    int n = 0;
    for (int i = bitmap_find_next(set, 0, g_lam.count); i >= 0 && n < TMM_MAX_HW_PORTS;
         i = bitmap_find_next(set, i + 1, g_lam.count))
        if (i != skip) list[n++] = i;
    return n;
}

// The members of a set as the log lines show them ("1,2" or "G1"), cut at
// the buffer's end rather than overrun.
struct port_list_text {
    char text[25] = "";
    explicit port_list_text(const uint8_t* set) {
        size_t used = 0;
        for (int i = bitmap_find_next(set, 0, g_lam.count); i >= 0; i = bitmap_find_next(set, i + 1, g_lam.count)) {
            char name[16];  // "G" and any int
            FL_LamPortName(i, name, sizeof name);
            const int w = std::snprintf(text + used, sizeof text - used, "%s%s", used ? "," : "", name);
            if (w < 0 || size_t(w) >= sizeof text - used) {
                text[sizeof text - 1] = '\0';
                break;
            }
            used += size_t(w);
        }
    }
};

// Takes the settling timer out of the aggregator while it is stopped, so an
// expiry running meanwhile finds none (the aggregator's lock is held).
void stop_settling(LamAggregator* a) {
    TimerApiRec* t = a->B_TmmEnableTimer;
    a->B_TmmEnableTimer = nullptr;
    {
        lam_released r(a->AggregatorLock);
        if (t) FE_TimerStop(t);
    }
    a->B_TmmEnableTimer = t;
}

// Sets B_RxTxEnabled of every hardware member (0 stop, 1 start) and tells
// the LACP machines of an LACP trunk (events 15 and 16).
void set_trunk_ports(LamAggregator* a, uint32_t enabled) {
    uint8_t ports[LAM_SET_BYTES];
    std::memcpy(ports, a->B_TmmTrunkPortList, sizeof ports);
    const uint32_t type = a->B_TrunkType;
    uint8_t aggs[LAM_SET_BYTES] = {};
    bitmap_set(aggs, int(a->B_AggId & 0x3FF));
    lam_released r(a->AggregatorLock);
    {
        FE_PDEP_GUARD(g_lam.port_list_lock);
        for (int i = bitmap_find_next(ports, 0, g_lam.count); i >= 0; i = bitmap_find_next(ports, i + 1, g_lam.count)) {
            LamPort* p = g_lam.ports[i];
            FE_PDEP_GUARD(p->AggPortLock);
            p->B_RxTxEnabled = enabled;
            if (type == TRUNK_LACP)
                FL_LacpPostEvent(i, enabled ? EN_LACP_EV_TRUNK_REMOVE : EN_LACP_EV_TRUNK_UPDATE, 0);
        }
    }
    if (enabled && type == TRUNK_LACP) {
        FG_LacpRunScheduler();
    } else {
        FG_LaslUpdateAggs(aggs);
    }
}

void FL_TmmStopTrunkPorts(LamAggregator* a) { set_trunk_ports(a, 0); }
void FL_TmmStartTrunkPorts(LamAggregator* a) { set_trunk_ports(a, 1); }

void FL_TmmEnableTimerExpiry(TimerApiRec*, void* arg) {
    auto* a = static_cast<LamAggregator*>(arg);
    FE_PDEP_GUARD(a->AggregatorLock);
    if (a->B_TmmEnableTimer) FL_TmmStartTrunkPorts(a);
}

// The members distribute again at once after a failed change.
void restart_now(LamAggregator* a) {
    lam_released r(a->AggregatorLock);
    FL_TmmEnableTimerExpiry(nullptr, a);
}

// The members were rewritten: quiet until 10 ms after the last change.
void settle(LamAggregator* a) {
    FL_TmmStopTrunkPorts(a);
    if (a->B_TmmEnableTimer) FE_TimerStart(a->B_TmmEnableTimer, TMM_SETTLE_MS);
}

int lowest(const uint8_t* set) { return bitmap_find_next(set, 0, g_lam.count); }

int FL_TmmRestoreMcast(LamAggregator* a) {
    if (a->B_DesignatedPort == -1) return -1;
    for (LamMcastEntry* e = a->B_AggMcastList; e; e = e->next) {
        FE_PdepAddNewGroup(e->vid, e->mac);
        FE_PalMcastJoin(e->mac, e->vid, a->B_DesignatedPort);
    }
    return 0;
}

}  // namespace

bool FL_LamPortIsGig(int index) {
    return (bcmx_lport_flags(xbcmx_port_to_lport(index)) & BCMX_PORT_F_GE) != 0;
}

int FG_TmmConstraintCheck(int port, const uint8_t*, int n) {
    if (n > 0) {
        int max_ports = 0;
        xbcmx_trunk_max_ports_get(&max_ports);
        return max_ports < n + 1 ? LAM_E_TRUNK_FULL : 0;
    }
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return 0;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        const LacpPort* l = p->B_PortLacp;
        if (!(p->B_LacpEnabled == 1 && p->B_PortEnabled == 1 && l && l->B_RecvStMcState == RX_CURRENT)) return 0;
    }
    int max_trunks = 0;
    xbcmx_trunk_max_get(&max_trunks);
    if (trunkmgr_trunk_count_get() >= max_trunks) return LAM_E_NO_HW_TRUNK;
    if (FL_LamPortIsGig(port)) return trunk_id_free(TMM_GIG_TRUNK) ? 0 : LAM_E_NO_HW_TRUNK;
    return (trunk_id_free(0) || trunk_id_free(1)) ? 0 : LAM_E_NO_HW_TRUNK;
}

int FL_TmmCreateTrunk(LamAggregator* a, const uint8_t* set, int n, uint32_t criterion) {
    if (n > TMM_MAX_HW_PORTS) return LAM_E_TRUNK_FULL;
    int list[TMM_MAX_HW_PORTS];
    list_ports(set, list);
    for (int port : list)
        if (port != -1) xbcmx_l2_addr_delete_by_port(port);
    int tid = -1;
    if (xbcmx_trunk_update(list, n, int(criterion), &tid, 1) != 0) return LAM_E_TRUNK_CREATE;
    a->B_DesignatedPort = lowest(set);
    a->B_TmmLagHandle = tid;
    a->B_TmmSelCriterion = criterion;
    std::memcpy(a->B_TmmTrunkPortList, set, LAM_SET_BYTES);
    a->B_TmmNumTrunkPorts = uint32_t(n);
    return 0;
}

int FG_TmmAddPort(int port, LamAggregator* a) {
    if (a->B_TmmNumTrunkPorts == 0) {
        uint8_t one[LAM_SET_BYTES] = {};
        bitmap_set(one, port);
        return FL_TmmCreateTrunk(a, one, 1, a->B_TmmSelCriterion);
    }
    if (bitmap_test(a->B_TmmTrunkPortList, port)) return 0;
    stop_settling(a);
    xbcmx_l2_addr_delete_by_port(port);
    lam_set_add(a->B_TmmTrunkPortList, &a->B_TmmNumTrunkPorts, port);
    int list[TMM_MAX_HW_PORTS];
    const int n = list_ports(a->B_TmmTrunkPortList, list);
    int tid = a->B_TmmLagHandle;
    if (xbcmx_trunk_update(list, n, int(a->B_TmmSelCriterion), &tid, 0) != 0) {
        restart_now(a);
        lam_set_remove(a->B_TmmTrunkPortList, &a->B_TmmNumTrunkPorts, port);
        return LAM_E_TRUNK_ADD;
    }
    a->B_DesignatedPort = lowest(a->B_TmmTrunkPortList);
    settle(a);
    return 0;
}

int FG_TmmRemoveTrunk(LamAggregator* a) {
    const int tid = a->B_TmmLagHandle;
    if (tid == -1) return LAM_E_NO_LAG;
    if (a->B_TmmNumTrunkPorts > 0 && xbcmx_trunk_destroy(tid) != 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_MODULE_LACP, "Trunk group %d removal failed for aggregator %d", tid + 1,
                   int(a->B_AggId));
        return LAM_E_TRUNK_DESTROY;
    }
    // One removal, one line: a trunk whose last member left already went
    // from the switch (and was logged) while the aggregator kept its id.
    if (a->B_TmmNumTrunkPorts > 0) {
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "Trunk group %d removed for aggregator %d", tid + 1,
                   int(a->B_AggId));
        xbcmx_l2_addr_delete_by_trunk(tid);
    }
    std::memset(a->B_TmmTrunkPortList, 0, LAM_SET_BYTES);
    a->B_DesignatedPort = -1;
    a->B_TmmLagHandle = -1;
    a->B_TmmNumTrunkPorts = 0;
    return 0;
}

int FG_TmmRemovePort(int port, LamAggregator* a) {
    if (!bitmap_test(a->B_TmmTrunkPortList, port)) return LAM_E_NOT_IN_TRUNK;
    if (a->B_TmmNumTrunkPorts == 1) {
        // The aggregator keeps naming the former id: a link-up of an
        // attached port builds the trunk again.
        const int kept = a->B_TmmLagHandle;
        const int rv = FG_TmmRemoveTrunk(a);
        a->B_TmmLagHandle = kept;
        return rv;
    }
    stop_settling(a);
    int list[TMM_MAX_HW_PORTS];
    const int n = list_ports(a->B_TmmTrunkPortList, list, port);
    const int32_t designated = a->B_DesignatedPort;
    lam_set_remove(a->B_TmmTrunkPortList, &a->B_TmmNumTrunkPorts, port);
    if (designated == port) a->B_DesignatedPort = lowest(a->B_TmmTrunkPortList);
    int tid = a->B_TmmLagHandle;
    if (xbcmx_trunk_update(list, n, int(a->B_TmmSelCriterion), &tid, 0) != 0) {
        lam_set_add(a->B_TmmTrunkPortList, &a->B_TmmNumTrunkPorts, port);
        a->B_DesignatedPort = designated;
        restart_now(a);
        return LAM_E_TRUNK_REMOVE_PORT;
    }
    if (a->B_DesignatedPort != designated) FL_TmmRestoreMcast(a);
    settle(a);
    return 0;
}

int FE_TmmUpdateTrunk(uint8_t set[LAM_SET_BYTES], LamAggregator* a) {
    int fresh[TMM_MAX_HW_PORTS];
    int n_fresh = 0;
    for (int i = bitmap_find_next(set, 0, g_lam.count); i >= 0 && n_fresh < TMM_MAX_HW_PORTS;
         i = bitmap_find_next(set, i + 1, g_lam.count))
        if (!bitmap_test(a->B_TmmTrunkPortList, i)) fresh[n_fresh++] = i;
    const port_list_text text(set);
    if (a->B_TmmLagHandle == -1 && n_fresh > 0) {
        const int rv = FL_TmmCreateTrunk(a, set, n_fresh, a->B_TmmSelCriterion);
        const uint8_t* m = a->B_AggPartnerSysMac;
        if (rv == 0) {
            log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP,
                       "Trunk group %d created with ports=%s, aggregator id=%d, partner system=%u,"
                       "%02X:%02X:%02X:%02X:%02X:%02X, actor oper key = %u, partner oper key = %u",
                       a->B_TmmLagHandle + 1, text.text, int(a->B_AggId), unsigned(a->B_AggPartnerSysPriority), m[0],
                       m[1], m[2], m[3], m[4], m[5], unsigned(a->B_AggActorOperKey), unsigned(a->B_AggPartnerOperKey));
        } else {
            log_printf(LOG_LEVEL_ERROR, LOG_MODULE_LACP,
                       "Trunk group created failed (error=%d) with ports=%s, aggregator id=%d, partner system=%u,"
                       "%02X:%02X:%02X:%02X:%02X:%02X, actor oper key = %u, partner oper key = %u",
                       rv, text.text, int(a->B_AggId), unsigned(a->B_AggPartnerSysPriority), m[0], m[1], m[2], m[3],
                       m[4], m[5], unsigned(a->B_AggActorOperKey), unsigned(a->B_AggPartnerOperKey));
        }
        return rv;
    }
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "Trunk group %d updated with ports=%s for aggregator %d",
               a->B_TmmLagHandle + 1, text.text, int(a->B_AggId));
    int rv = 0;
    for (int k = 0; k < n_fresh; ++k) {
        if (FG_TmmAddPort(fresh[k], a) != 0) {
            rv = LAM_E_TRUNK_ADD;
            bitmap_clear(set, fresh[k]);
        }
    }
    return rv;
}

void FE_TmmPortStatusChange(int port, LamAggregator* a, int up) {
    // Only attached ports of a static or LACP trunk that has (or had) a
    // hardware trunk follow their link into and out of it.
    if (a->B_TmmLagHandle == -1) return;
    if (a->B_TrunkType != TRUNK_STATIC && a->B_TrunkType != TRUNK_LACP) return;
    if (!bitmap_test(a->B_AttPortList, port)) return;
    if (up) {
        FG_TmmAddPort(port, a);
    } else {
        FG_TmmRemovePort(port, a);
    }
}

int FG_TmmFindAggByTrunk(int tid, int* index) {
    if (tid == -1) return LAM_E_NO_TRUNK;
    FE_PDEP_GUARD(g_lam.agg_list_lock);
    for (int i = 0; g_lam.aggs && i < g_lam.count; ++i) {
        LamAggregator* a = g_lam.aggs[i];
        FE_PDEP_GUARD(a->AggregatorLock);
        // An aggregator whose hardware trunk is gone only remembers the id,
        // which another trunk may have taken since.
        if (a->B_TmmLagHandle == tid && a->B_TmmNumTrunkPorts > 0) {
            *index = i;
            return 0;
        }
    }
    return LAM_E_NO_TRUNK;
}

int FG_TmmInitAgg(LamAggregator* a) {
    a->B_TmmEnableTimer = FE_TimerCreate(FL_TmmEnableTimerExpiry, a);
    if (a->B_TmmEnableTimer == nullptr) return LAM_E_TIMER;
    a->B_TmmLagHandle = -1;
    a->B_CollectorMaxDelay = 10;
    return 0;
}

void FG_TmmFreeAgg(LamAggregator* a) {
    TimerApiRec* t = a->B_TmmEnableTimer;
    a->B_TmmEnableTimer = nullptr;
    if (t == nullptr) return;
    lam_released r(a->AggregatorLock);
    FE_TimerDelete(t);
}

int FE_TmmSetSelectionCriterion(uint32_t criterion, int restart) {
    if (criterion == VG_TmmSelCriterion) return 0;
    VG_TmmSelCriterion = criterion;
    if (!restart) {
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "SelectionCriterion set to %u", criterion);
        return 0;
    }
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "SelectionCriterion set to %u; LACP state will be reseted", criterion);
    return FE_LamRestartEnabledPorts();
}

int FE_TmmGetSelectionCriterion(uint32_t* out) {
    if (out == nullptr) return LAM_E_NULL;
    *out = VG_TmmSelCriterion;
    return 0;
}

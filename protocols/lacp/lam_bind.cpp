// Binding ports to aggregators: every port is attached to exactly one
// aggregator at a time (its own individual one, a static trunk or an LACP
// trunk). A Standby LACP port keeps its aggregator and its place among the
// selected ports when it is detached.
#include <cstdio>
#include <cstring>

#include "core/helpers.h"
#include "core/sal.h"
#include "protocols/framework/pdep.h"
#include "protocols/lacp/lam_internal.h"

// Looks both records up under the list locks, then takes the aggregator's lock before the port's,
// as the lock order requires. An id or port out of range returns silently with nothing changed.
void FG_LamAttachPortToAgg(int port, int agg_id, uint32_t type, uint8_t changed[LAM_SET_BYTES]) {
    LamAggregator* a = nullptr;
    LamPort* p = nullptr;
    {
        FE_PDEP_GUARD(g_lam.agg_list_lock);
        FE_PDEP_GUARD(g_lam.port_list_lock);
        // The low ten bits of an id are the aggregator's index: 1029 gives 5.
        const int index = agg_id & 0x3FF;
        if (agg_id < LAM_AGG_ID_BASE || index >= g_lam.count || port < 0 || port >= g_lam.count) return;
        a = g_lam.aggs[index];
        p = g_lam.ports[port];
    }
    FE_PDEP_GUARD(a->AggregatorLock);
    {
        FE_PDEP_GUARD(p->AggPortLock);
        p->B_PortAgg = a;
        // The first port lends the aggregator its MAC address and VLANs and becomes the designated
        // port. This has to be tested before lam_set_add below counts the port in.
        if (a->B_AttPortCount == 0) {
            std::memcpy(a->B_AggMacAddress, p->B_MacAddress, 6);
            a->B_DesignatedPort = port;
            FE_PalGetPortVlans(port, a->B_AggVlanMembers, a->B_AggVlanUntagged);
        }
        if (type == TRUNK_LACP) {
            if (p->B_PortTrunkName[0]) {
                std::memcpy(a->B_TrunkName, p->B_PortTrunkName, LAM_NAME_LEN);
                // The copy takes all 32 bytes, so the last one is forced to zero in case the name
                // filled the field.
                a->B_TrunkName[LAM_NAME_LEN - 1] = 0;
            } else {
                std::snprintf(a->B_TrunkName, sizeof a->B_TrunkName, "Dynamic%u", a->B_AggId);
            }
            a->B_TmmSelCriterion = p->B_PortSelCriterion;
        }
        p->B_RxTxEnabled = 1;
    }
    lam_set_add(a->B_AttPortList, &a->B_AttPortCount, port);
    lam_set_remove(a->B_SelPortList, &a->B_SelPortCount, port);
    lam_set_remove(a->B_ReadyToAttPortList, &a->B_ReadyToAttPortCount, port);
    a->B_TrunkType = type;
    // Only marks the aggregator in the caller's set; FE_LamEnableLacp, for one, collects the marks
    // over several ports and hands them to FG_LaslUpdateAggs once.
    bitmap_set(changed, int(a->B_AggId & 0x3FF));
}

void FG_LamDetachPortFromAgg(int port, uint8_t changed[LAM_SET_BYTES]) {
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return;
    LamAggregator* a;
    bool standby;
    {
        // The port's lock is dropped before the aggregator's is taken, since holding it would
        // reverse the lock order. The pointer and the standby flag are therefore read together
        // here and used afterwards.
        FE_PDEP_GUARD(p->AggPortLock);
        a = p->B_PortAgg;
        standby = p->B_LacpEnabled && p->B_PortLacp && p->B_PortLacp->B_SelectionState == SEL_STANDBY;
        if (!standby) p->B_PortAgg = nullptr;
    }
    if (a == nullptr) return;
    FE_PDEP_GUARD(a->AggregatorLock);
    lam_set_remove(a->B_AttPortList, &a->B_AttPortCount, port);
    lam_set_remove(a->B_ReadyToAttPortList, &a->B_ReadyToAttPortCount, port);
    // A standby port leaves the attached and ready sets only, and the aggregator isn't marked as
    // changed.
    if (standby) return;
    lam_set_remove(a->B_SelPortList, &a->B_SelPortCount, port);
    bitmap_set(changed, int(a->B_AggId & 0x3FF));
    // An individual aggregator goes back to its stored configuration once its last port has left;
    // a static or LACP trunk keeps its values even when empty.
    if (a->B_TrunkType == TRUNK_INDIVIDUAL && a->B_AttPortCount == 0) FG_LamResetAgg(a);
}

void FG_LamResetAgg(LamAggregator* a) {
    while (LamMcastEntry* e = a->B_AggMcastList) {
        // The head moves on before the entry is freed, because its next pointer can't be read
        // afterwards.
        a->B_AggMcastList = e->next;
        FE_PdepFree(e);
    }
    FG_LamInitAgg(a);
    LamPdbAggConfig c;
    // Relies on B_AggId still being valid after FG_LamInitAgg. Without a stored entry the values
    // set there stay.
    if (FG_LamPdbGetAggConfig(&c, int(a->B_AggId)) == 0) {
        std::memcpy(a->name, c.name, sizeof a->name);
        a->name[sizeof a->name - 1] = 0;
        std::memcpy(a->B_AggActorSysMac, c.actor_sys_mac, 6);
        a->B_AggActorSystemPri = c.actor_sys_pri;
        a->B_AggActorAdminKey = a->B_AggActorOperKey = c.actor_oper_key;
        // One stored admin state sets all three fields, with any nonzero value becoming 1.
        a->B_AggTxState = a->B_AggRxState = a->B_AggState = c.admin_state ? 1 : 0;
        a->B_AggUpDownNotificationEnable = c.up_down_notify;
        a->B_CollectorMaxDelay = c.collector_max_delay;
    }
    a->B_AggChangeTime = sal_time();
}

// A port that is bound to no aggregator passes null and counts as not in a trunk. Call this
// without the port's lock, as FE_LamEnableLacp does, because it takes the aggregator's.
bool FG_LamAggIsTrunk(LamAggregator* a) {
    if (a == nullptr) return false;
    FE_PDEP_GUARD(a->AggregatorLock);
    return a->B_TrunkType != TRUNK_INDIVIDUAL;
}

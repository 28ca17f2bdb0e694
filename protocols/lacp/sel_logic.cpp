// The aggregator search: which aggregator a port binds to, as an individual
// port, as a member of a static trunk, or as an LACP port with a known
// partner (remembered in the port-aggregator map). Callers hold
// LamAggListLock and then LamPortListLock; each aggregator is examined under
// its AggregatorLock and the port's AggPortLock.
#include <cstring>

#include "core/helpers.h"
#include "protocols/lacp/lam_internal.h"

namespace {

// Binding copies the port's identity into the aggregator (both locks held).
void FL_SelBind(LamAggregator* a, LamPort* p) {
    a->B_AggActorOperKey = p->B_PortActorOperKey;
    a->B_AggPartnerOperKey = p->B_PortPartnerOperKey;
    a->B_AggIsFree = 0;
    if (const LacpPort* l = p->B_PortLacp) {
        a->B_AggActorSystemPri = l->B_ActorSysPri;
        std::memcpy(a->B_AggPartnerSysMac, l->B_PartnerOperSysMac, 6);
        a->B_AggPartnerSysPriority = l->B_PartnerOperSysPri;
    }
}

// 1 when p is looped back to a port of the aggregator (both locks held).
int FL_SelLoopbackConflict(LamPort* p, LamAggregator* a) {
    const LacpPort* l = p->B_PortLacp;
    if (l == nullptr || std::memcmp(l->B_ActorSysMac, l->B_PartnerOperSysMac, 6) != 0) return 0;
    const int q = l->B_PartnerOperPort;
    if (q < 1 || q > g_lam.count) return 1;
    return (bitmap_test(a->B_AttPortList, q - 1) || bitmap_test(a->B_SelPortList, q - 1)) ? 1 : 0;
}

template <class Take>
int search(LamPort* p, int from, LamPortAggMap* entry, Take take) {
    const int n = g_lam.count;
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        LamAggregator* a = g_lam.aggs[i];
        FE_PDEP_GUARD(a->AggregatorLock);
        FE_PDEP_GUARD(p->AggPortLock);
        if (!take(a)) continue;
        FL_SelBind(a, p);
        entry->aggregator = uint32_t(i);
        return int(a->B_AggId);
    }
    return 0;
}

int FL_SelFindIndividualAgg(LamPort* p, LamPortAggMap* entry) {
    const int own = int(p->B_PortIndex);
    int id = search(p, own, entry, [&](LamAggregator* a) {
        return (bitmap_test(a->B_AttPortList, own) && a->B_TrunkType == TRUNK_INDIVIDUAL) ||
               (a->B_TrunkType == TRUNK_FREE && a->B_AggActorOperKey == p->B_PortActorOperKey &&
                a->B_AggPartnerOperKey == 0);
    });
    if (id == 0) id = search(p, own, entry, [](LamAggregator* a) { return a->B_TrunkType == TRUNK_FREE; });
    return id;
}

int FL_SelFindStaticAgg(LamPort* p, LamPortAggMap* entry) {
    return search(p, 0, entry, [&](LamAggregator* a) {
        return a->B_AggActorOperKey == p->B_PortActorOperKey && a->B_AggPartnerOperKey == p->B_PortPartnerOperKey;
    });
}

int FL_SelFindLacpAgg(LamPort* p, LamPortAggMap* entry) {
    return search(p, 0, entry, [&](LamAggregator* a) {
        const LacpPort* l = p->B_PortLacp;
        return l && a->B_AggActorOperKey == p->B_PortActorOperKey && a->B_AggPartnerOperKey == p->B_PortPartnerOperKey &&
               a->B_AggActorSystemPri == l->B_ActorSysPri && a->B_AggPartnerSysPriority == l->B_PartnerOperSysPri &&
               std::memcmp(a->B_AggPartnerSysMac, l->B_PartnerOperSysMac, 6) == 0 && !FL_SelLoopbackConflict(p, a);
    });
}

bool map_matches(const LamPortAggMap& m, const LamPort* p) {
    const LacpPort* l = p->B_PortLacp;
    return l && m.actor_key == p->B_PortActorOperKey && m.partner_key == p->B_PortPartnerOperKey &&
           m.actor_sys_pri == l->B_ActorSysPri && m.partner_sys_pri == l->B_PartnerOperSysPri &&
           std::memcmp(m.partner_sys_mac, l->B_PartnerOperSysMac, 6) == 0;
}

// Takes back the aggregator the map remembers for p when it is free again;
// the port that held it meanwhile is unselected.
int claim_remembered(LamPort* p, int port) {
    LamPortAggMap m;
    if (FG_LamPdbGetPortAggMap(&m, port) != 0) return 0;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        if (!map_matches(m, p)) return 0;
    }
    if (m.aggregator >= uint32_t(g_lam.count)) return 0;
    LamAggregator* a = g_lam.aggs[m.aggregator];
    FE_PDEP_GUARD(a->AggregatorLock);
    FE_PDEP_GUARD(p->AggPortLock);
    if (a->B_AggPartnerOperKey != 0 && a->B_AggIsFree != 1) return 0;
    int holder = bitmap_find_next(a->B_AttPortList, 0, g_lam.count);
    if (holder < 0) holder = bitmap_find_next(a->B_SelPortList, 0, g_lam.count);
    if (holder >= 0) FL_LacpPostEvent(holder, EN_LACP_EV_RESELECT, 0);
    FL_SelBind(a, p);
    return int(m.aggregator) + LAM_AGG_ID_BASE;
}

}  // namespace

int FG_SelFindAggregator(int port, int mode) {
    if (port < 0 || port >= g_lam.count) return 0;
    LamPort* p = g_lam.ports[port];
    LamPortAggMap entry{};
    bool unknown_partner;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        unknown_partner = p->B_LacpEnabled && p->B_PortLacp && p->B_PortLacp->B_RecvStMcState != RX_CURRENT;
        entry.port = port;
        entry.individual = mode == SEL_MODE_INDIVIDUAL ? 1 : 0;
        entry.actor_key = p->B_PortActorOperKey;
        entry.partner_key = p->B_PortPartnerOperKey;
        if (const LacpPort* l = p->B_PortLacp) {
            entry.actor_sys_pri = l->B_ActorSysPri;
            entry.partner_sys_pri = l->B_PartnerOperSysPri;
            std::memcpy(entry.partner_sys_mac, l->B_PartnerOperSysMac, 6);
        }
    }
    if (unknown_partner) {
        // No partner yet: an individual aggregator, marked free so that the
        // port the map remembers for it may claim it back.
        const int id = FL_SelFindIndividualAgg(p, &entry);
        if (id != 0) {
            LamAggregator* a = g_lam.aggs[id & 0x3FF];
            FE_PDEP_GUARD(a->AggregatorLock);
            a->B_AggIsFree = 1;
        }
        return id;
    }
    int id = 0;
    if (mode == SEL_MODE_STATIC) id = FL_SelFindStaticAgg(p, &entry);
    if (mode == SEL_MODE_LACP) id = FL_SelFindLacpAgg(p, &entry);
    if (id != 0) {
        if (mode == SEL_MODE_LACP) FG_LamPdbUpdate(&entry, PDB_PORT_AGG_MAP);
        return id;
    }
    if (mode == SEL_MODE_LACP) {
        id = claim_remembered(p, port);
        if (id != 0) return id;
    }
    id = FL_SelFindIndividualAgg(p, &entry);
    if (id != 0 && mode == SEL_MODE_LACP) FG_LamPdbUpdate(&entry, PDB_PORT_AGG_MAP);
    return id;
}

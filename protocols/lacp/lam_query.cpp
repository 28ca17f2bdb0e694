// Link aggregation queries: one LACP port's view, the set of LACP ports,
// trunk membership and the display names of the machine states. Readers
// never hold two record locks at once, so one answer is consistent per
// record, not across a port and its aggregator.
#include <cstring>

#include "core/helpers.h"
#include "protocols/lacp/lam_internal.h"

namespace {

// Answers read-only questions about ports by copying fields out under the record locks and by
// mapping state numbers to fixed texts. FE_LamGetPortInfo works in three locked steps, port,
// aggregator, then port again, and fills a local struct that reaches the caller after the last
// step has succeeded. The name functions share one bounded look-up, which answers "Invalid State"
// for a number past the table's end.
const char* state_name(const char* const* names, size_t count, uint32_t state) {
    return state < count ? names[state] : "Invalid State";
}

// The position in a table is the state's number, so the order of the texts must follow the state
// values: 5 gives "Current", 6 is past the end.
constexpr const char* kRx[] = {"Initialize", "Port Disabled", "Lacp Enabled", "Expired", "Defaulted", "Current"};
constexpr const char* kPeriodic[] = {"No Periodic", "Fast Periodic", "Slow Periodic", "Periodic Transmit"};
constexpr const char* kSelected[] = {"False", "True", "Standby"};
constexpr const char* kMux[] = {"Detached", "Waiting", "Attached", "Collecting and Distributing"};
constexpr const char* kActorChurn[] = {"Monitor", "No Actor Churn", "Churn"};
constexpr const char* kPartnerChurn[] = {"Monitor", "No Partner Churn", "Churn"};

}  // namespace

const char* FE_LacpRcvStateName(uint32_t s) { return state_name(kRx, std::size(kRx), s); }
const char* FE_LacpPeriodicStateName(uint32_t s) { return state_name(kPeriodic, std::size(kPeriodic), s); }
const char* FE_LacpSelectedStateName(uint32_t s) { return state_name(kSelected, std::size(kSelected), s); }
const char* FE_LacpMuxStateName(uint32_t s) { return state_name(kMux, std::size(kMux), s); }
const char* FE_LacpActorChurnStateName(uint32_t s) { return state_name(kActorChurn, std::size(kActorChurn), s); }
const char* FE_LacpPartnerChurnStateName(uint32_t s) { return state_name(kPartnerChurn, std::size(kPartnerChurn), s); }

int FE_LamGetPortInfo(int port, LamPortInfo* info) {
    if (port < 0 || port >= g_lam.count) return LAM_E_RANGE;
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return LAM_E_RANGE;
    LamPortInfo out{};
    LamAggregator* agg;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        const LacpPort* l = p->B_PortLacp;
        if (!p->B_LacpEnabled || l == nullptr) return LAM_E_NO_LACP;
        // A null info makes the call a plain test of whether LACP runs on the port.
        if (info == nullptr) return 0;
        std::memcpy(out.actor_sys_mac, l->B_ActorSysMac, 6);
        out.actor_sys_pri = l->B_ActorSysPri;
        std::memcpy(out.partner_sys_mac, l->B_PartnerOperSysMac, 6);
        out.partner_sys_pri = l->B_PartnerOperSysPri;
        out.port_priority = p->B_PortPriority;
        out.admin_key = p->B_PortActorAdminKey;
        out.oper_key = p->B_PortActorOperKey;
        out.partner_key = p->B_PortPartnerOperKey;
        out.actor_state = l->B_ActorPortOperState;
        out.partner_state = l->B_PartnerPortOperState;
        agg = p->B_PortAgg;
    }
    // -1 stands for no aggregator and no trunk, since 0 is a usable trunk id.
    out.agg_id = out.trunk_id = -1;
    if (agg) {
        FE_PDEP_GUARD(agg->AggregatorLock);
        out.agg_id = int32_t(agg->B_AggId);
        out.trunk_id = agg->B_TmmLagHandle;
    }
    FE_PDEP_GUARD(p->AggPortLock);
    // The record is fetched again because the port lock was given up in between; the earlier
    // pointer may be stale by now.
    const LacpPort* l = p->B_PortLacp;
    if (l == nullptr) return LAM_E_NO_LACP;  // released meanwhile
    // A trunk id is reported only once the mux collects and distributes: a port attached to trunk
    // 3 but still waiting answers -1.
    if (l->B_MuxStMcState != MUX_COLL_DIST) out.trunk_id = -1;
    out.sel_criterion = p->B_PortSelCriterion;
    out.rx_state = uint8_t(l->B_RecvStMcState);
    out.periodic_state = uint8_t(l->B_PeriodicTxStMcState);
    out.selected = uint8_t(l->B_SelectionState);
    out.mux_state = uint8_t(l->B_MuxStMcState);
    out.actor_churn_state = uint8_t(l->B_LocalChurnStMcStates);
    out.partner_churn_state = uint8_t(l->B_RemoteChurnStMcStates);
    *info = out;
    return 0;
}

int FE_LamGetLacpPortBitmap(uint8_t* out) {
    if (out == nullptr) return LAM_E_NULL;
    std::memset(out, 0, LAM_SET_BYTES);
    for (int i = 0; i < g_lam.count; ++i) {
        LamPort* p = FG_LamPort(i);
        FE_PDEP_GUARD(p->AggPortLock);
        if (p->B_LacpEnabled) bitmap_set(out, i);
    }
    return 0;
}

int FE_LamIsPortInTrunk(int port) {
    LamAggregator* a = nullptr;
    // The look-up also accepts aggregator ids, so the second test is what limits this call to port
    // indexes.
    if (FG_LamGetAggregator(port, &a) != 0 || port >= g_lam.count) return LAM_E_RANGE;
    if (a == nullptr) return LAM_E_NOT_IN_TRUNK;
    // Both outcomes are LAM_E codes, so a caller compares with LAM_E_IN_TRUNK and does not test
    // for zero.
    return FG_LamAggIsTrunk(a) ? LAM_E_IN_TRUNK : LAM_E_NOT_IN_TRUNK;
}

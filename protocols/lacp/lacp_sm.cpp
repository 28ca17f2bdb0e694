// The per-port LACP machines but selection and mux: the receive and
// periodic machines (tables of handlers by state and event), the transmit
// step with its rate limit, the actor and partner churn machines, and the
// event runner that decides which machines see an event.
//
// Everything here runs inside the scheduler, one event at a time, with the
// port's AggPortLock held; it is released only around steps that need a
// list lock or another port's lock.
#include <cstring>

#include "core/helpers.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "protocols/lacp/lam_internal.h"

namespace {

// Both state tables hold this one signature. arg carries data for the handler that expects it:
// FL_RcvStateMachineCurrent reads it as a pointer to a LacpPdu, and the periodic machine passes 0.
typedef void (*LacpHandler)(LamPort* p, int event, uintptr_t arg);

// ---------------------------------------------------------------- receive machine

void FL_RcvStateMachinePortDisabled(LamPort* p, int event, uintptr_t arg);

// SEL_FALSE makes the selection logic, run later on the same event, detach the port and search for
// an aggregator again. With the port up and LACP on, the chain goes through
// FL_RcvStateMachinePortDisabled to FL_RcvStateMachineExpired, so the event ends in RX_EXPIRED.
void FL_RcvStateMachineInit(LamPort* p, int event, uintptr_t arg) {
    LacpPort* l = p->B_PortLacp;
    l->B_SelectionState = SEL_FALSE;
    FL_LacpRecordDefault(p);
    l->B_ActorPortOperState &= uint8_t(~LACP_ST_EXPIRED);
    // Must be cleared before the call below, which comes back here while the flag is 1; otherwise
    // the two handlers would call each other without end.
    l->B_PortMoved = 0;
    FL_RcvStateMachinePortDisabled(p, event, arg);
}

// The selection is left alone: without the partner's SYNC bit the mux takes a collecting port back
// to attached, not to detached. The TIMEOUT bit makes the next FL_PeriodicTx choose PER_FAST.
void FL_RcvStateMachineExpired(LamPort* p, int, uintptr_t) {
    LacpPort* l = p->B_PortLacp;
    l->B_PartnerPortOperState = uint8_t((l->B_PartnerPortOperState & ~LACP_ST_SYNC) | LACP_ST_TIMEOUT);
    l->B_ActorPortOperState |= LACP_ST_EXPIRED;
    l->B_RecvStMcState = RX_EXPIRED;
    l->B_CurrentWhileTime = -1;
}

void FL_RcvStateMachineLacpDisabled(LamPort* p, int, uintptr_t) {
    LacpPort* l = p->B_PortLacp;
    l->B_RecvStMcState = RX_LACP_DISABLED;
    l->B_SelectionState = SEL_FALSE;
    FL_LacpRecordDefault(p);
    l->B_CurrentWhileTime = -1;
    // Follows FL_LacpRecordDefault, which loads the partner's default state and could bring the
    // AGGREGATION bit back.
    l->B_PartnerPortOperState &= uint8_t(~LACP_ST_AGGREGATION);
    l->B_ActorPortOperState &= uint8_t(~LACP_ST_EXPIRED);
}

// Also a junction: the state set first stands only for a port that is down. An enabled port moves
// on at once to Expired with LACP on, or to LACP disabled with LACP off.
void FL_RcvStateMachinePortDisabled(LamPort* p, int event, uintptr_t arg) {
    LacpPort* l = p->B_PortLacp;
    l->B_RecvStMcState = RX_PORT_DISABLED;
    l->B_PartnerPortOperState &= uint8_t(~LACP_ST_SYNC);
    if (!p->B_PortEnabled && p->B_LacpEnabled) l->B_SelectionState = SEL_FALSE;
    if (p->B_PortEnabled && p->B_LacpEnabled) FL_RcvStateMachineExpired(p, event, arg);
    if (p->B_PortEnabled && !p->B_LacpEnabled) FL_RcvStateMachineLacpDisabled(p, event, arg);
    // Picks up a port-moved mark that event 3 has not consumed. FL_RcvStateMachineInit clears it
    // and runs this handler a second time, so the nesting ends after one round.
    if (l->B_PortMoved == 1) FL_RcvStateMachineInit(p, event, arg);
    l->B_CurrentWhileTime = -1;
}

void FL_RcvStateMachineDefaulted(LamPort* p, int event, uintptr_t arg) {
    LacpPort* l = p->B_PortLacp;
    l->B_RecvStMcState = RX_DEFAULTED;
    // Comes before the defaults are recorded because it compares them with the partner values
    // still in use; afterwards there would be no difference left to find.
    FL_LacpUpdateDefaultSelected(p, event, arg);
    FL_LacpRecordDefault(p);
    l->B_ActorPortOperState &= uint8_t(~LACP_ST_EXPIRED);
    // Lets the mux pass from attached to collecting and distributing with no partner heard. As the
    // state is not RX_CURRENT, FG_LacpMuxAttached attaches such a port as TRUNK_INDIVIDUAL.
    l->B_PartnerPortOperState |= LACP_ST_SYNC;
    l->B_CurrentWhileTime = -1;
}

// The partner believes it talks to port `moved` of this system, which is
// down: that port's partner information is defaulted through event 3.
void FL_LacpPortMovedCheck(LamPort* p, int moved) {
    // Another port's lock is taken below, so this port's own lock is given up for the whole
    // function and is held again on return.
    lam_released r(p->AggPortLock);
    LamPort* q = FG_LamPort(moved);
    if (q == nullptr) return;
    bool post = false;
    {
        FE_PDEP_GUARD(q->AggPortLock);
        // A port that is up keeps its partner information; the move is believed only when the port
        // named is down and still has an LACP record.
        if (q->B_LacpEnabled && q->B_PortLacp && !q->B_PortEnabled) {
            q->B_PortLacp->B_PortMoved = 1;
            post = true;
        }
    }
    if (post) FL_LacpPostEvent(moved, EN_LACP_EV_PORT_MOVED, 0);
}

void FL_RcvStateMachineCurrent(LamPort* p, int event, uintptr_t arg) {
    LacpPort* l = p->B_PortLacp;
    const auto* pdu = reinterpret_cast<const LacpPdu*>(arg);
    LacpduView v{};
    // Too short to hold its fields, or a wrong length octet: counted and
    // dropped before anything is read from it.
    if (pdu == nullptr || !FL_LacpParseLacpdu(*pdu, &v) || FL_LacpValidateLacpdu(v) != 0) {
        // The state and B_CurrentWhileTime are untouched here, so malformed frames cannot keep a
        // port in RX_CURRENT.
        l->B_IllegalRxCount += 1;
        return;
    }
    l->B_LastLacpduRxTime = sal_time();
    l->B_LacpduRxCount += 1;
    l->B_RecvStMcState = RX_CURRENT;
    // These two compare the PDU with the stored partner and actor values, so both must run before
    // FL_LacpRecordPdu overwrites what they compare against.
    FL_LacpRcvUpdateSelected(p, event, v);
    FL_LacpUpdateNtt(p, event, v);
    FL_LacpRecordPdu(p, event, v);
    l->B_CurrentWhileTime = 0;
    l->B_ActorPortOperState &= uint8_t(~LACP_ST_EXPIRED);
    // Port numbers in the PDU start at 1, B_PortIndex at 0. A PDU naming port 5 that arrives on
    // index 2 differs from 3, so index 4 is checked. Port 0 gives -1 and is rejected by the range
    // test.
    if (v.partner.port != p->B_PortIndex + 1 && std::memcmp(v.partner.sys, l->B_ActorSysMac, 6) == 0) {
        const int moved = int(v.partner.port) - 1;
        if (moved >= 0 && moved < g_lam.count) FL_LacpPortMovedCheck(p, moved);
    }
}

// Fills the table cells where an event has no effect, so the dispatchers can call every cell
// without a null test.
void FL_LacpInvalidEvent(LamPort*, int, uintptr_t) {}

// Events from 6 up skip the receive table, but FL_LacpRunMachines still passes them to the other
// machines.
constexpr int RX_EVENTS = 6;
#define INIT FL_RcvStateMachineInit
#define PDIS FL_RcvStateMachinePortDisabled
#define CURR FL_RcvStateMachineCurrent
#define DEFA FL_RcvStateMachineDefaulted
#define EXPI FL_RcvStateMachineExpired
// Kept defined past the receive table because the periodic table uses it too.
#define NONE FL_LacpInvalidEvent
// Rows: state; columns: events 0-5.
constexpr LacpHandler rx_table[6][RX_EVENTS] = {
    /* Initialize    */ {INIT, NONE, NONE, NONE, NONE, NONE},
    /* Port Disabled */ {INIT, PDIS, NONE, INIT, NONE, CURR},
    /* LACP disabled */ {INIT, NONE, PDIS, NONE, NONE, NONE},
    /* Expired       */ {INIT, NONE, PDIS, NONE, DEFA, CURR},
    /* Defaulted     */ {INIT, NONE, PDIS, NONE, DEFA, CURR},
    /* Current       */ {INIT, NONE, PDIS, NONE, EXPI, CURR},
};
#undef INIT
#undef PDIS
#undef CURR
#undef DEFA
#undef EXPI

// ---------------------------------------------------------------- periodic machine

void FL_PeriodicTx(LamPort* p, int, uintptr_t) {
    LacpPort* l = p->B_PortLacp;
    l->B_Ntt = 1;
    // The partner's TIMEOUT bit has the last word on the state: a call through FL_SlowPeriodic
    // still ends in PER_FAST when the bit is set.
    l->B_PeriodicTxStMcState = (l->B_PartnerPortOperState & LACP_ST_TIMEOUT) ? PER_FAST : PER_SLOW;
}
void FL_FastPeriodic(LamPort* p, int event, uintptr_t arg) {
    p->B_PortLacp->B_PeriodicTxStMcState = PER_FAST;
    FL_PeriodicTx(p, event, arg);
}
void FL_SlowPeriodic(LamPort* p, int event, uintptr_t arg) {
    p->B_PortLacp->B_PeriodicTxStMcState = PER_SLOW;
    FL_PeriodicTx(p, event, arg);
}
// Sending starts when either end has its ACTIVITY bit set. With two passive ends the state stays
// PER_NO_PERIODIC, and FG_TransmitStateMachine then drops transmit requests.
void FL_NoPeriodic(LamPort* p, int event, uintptr_t arg) {
    LacpPort* l = p->B_PortLacp;
    l->B_PeriodicTxStMcState = PER_NO_PERIODIC;
    l->B_PeridicTransmitTime = 0;
    if (p->B_LacpEnabled && p->B_PortEnabled &&
        ((l->B_ActorPortOperState | l->B_PartnerPortOperState) & LACP_ST_ACTIVITY))
        FL_FastPeriodic(p, event, arg);
}

constexpr int PERIODIC_EVENTS = 9;
#define NOPE FL_NoPeriodic
#define PTX FL_PeriodicTx
#define SLOW FL_SlowPeriodic
// Rows: state; columns: events 0-8.
constexpr LacpHandler periodic_table[4][PERIODIC_EVENTS] = {
    /* No Periodic       */ {NOPE, NOPE, NOPE, NONE, NONE, NONE, NONE, NONE, NONE},
    /* Fast Periodic     */ {NOPE, NONE, NOPE, NONE, NONE, NONE, PTX, SLOW, NONE},
    /* Slow Periodic     */ {NOPE, NONE, NOPE, NONE, NONE, NONE, PTX, NONE, PTX},
    /* Periodic Transmit */ {NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE},
};
#undef NOPE
#undef PTX
#undef SLOW
#undef NONE

void FL_LacpRunPeriodicMachine(LamPort* p, int event) {
    const uint32_t s = p->B_PortLacp->B_PeriodicTxStMcState;
    // The state is the row and the event the column, so both are bounded before the lookup; events
    // from 9 up do nothing here.
    if (s < 4 && event >= 0 && event < PERIODIC_EVENTS) periodic_table[s][event](p, event, 0);
}

// ---------------------------------------------------------------- churn machines

// One churn machine: its state, the Synchronization bit it watches, its
// expiry event, tick counter and detection flag and count.
struct ChurnMachine {
    // The fields are pointers to members, applied as l->*m.state, so the same functions serve both
    // the actor's and the partner's machine.
    uint32_t LacpPort::*state;
    uint8_t LacpPort::*sync_of;
    int expiry;
    int8_t LacpPort::*time;
    uint32_t LacpPort::*detected;
    uint32_t LacpPort::*count;
};
// Watches the port's own SYNC bit, which the mux sets on attaching and clears on detaching.
constexpr ChurnMachine actor_churn{&LacpPort::B_LocalChurnStMcStates, &LacpPort::B_ActorPortOperState,
                                   EN_LACP_EV_ACTOR_CHURN, &LacpPort::B_ActorChurnTime,
                                   &LacpPort::B_ActorChurnDetected, &LacpPort::B_ActorChurnCount};
// Watches the partner's SYNC bit, which the receive machine changes, so it can also be set by
// defaulted information.
constexpr ChurnMachine partner_churn{&LacpPort::B_RemoteChurnStMcStates, &LacpPort::B_PartnerPortOperState,
                                     EN_LACP_EV_PARTNER_CHURN, &LacpPort::B_PartnerChurnTime,
                                     &LacpPort::B_PartnerChurnDetected, &LacpPort::B_PartnerChurnCount};

void churn_monitor(LacpPort* l, const ChurnMachine& m) {
    l->*m.detected = 0;
    l->*m.state = CHURN_MONITOR;
}
void churn_none(LacpPort* l, const ChurnMachine& m) {
    l->*m.state = CHURN_NONE;
    // churn_monitor does not reset the tick counter, so it goes back to zero here.
    l->*m.time = 0;
    l->*m.detected = 0;
}
void churn_churn(LacpPort* l, const ChurnMachine& m) {
    l->*m.state = CHURN_CHURN;
    // Reached from CHURN_MONITOR alone, so it counts entries into churn, not the events seen while
    // churn lasts.
    l->*m.count += 1;
    l->*m.detected = 1;
}

void run_churn(LamPort* p, int event, const ChurnMachine& m) {
    LacpPort* l = p->B_PortLacp;
    // The reset falls through to the switch: a port that is already in sync goes from monitor to
    // CHURN_NONE within the same call.
    if (event == EN_LACP_EV_BEGIN || event == EN_LACP_EV_PORT_DISABLED) churn_monitor(l, m);
    const bool sync = (l->*m.sync_of & LACP_ST_SYNC) != 0;
    switch (l->*m.state) {
    case CHURN_MONITOR:
        // Tested before the expiry, so a port that is in sync when its expiry event arrives is not
        // counted as churning.
        if (sync) {
            churn_none(l, m);
        } else if (event == m.expiry) {
            churn_churn(l, m);
        }
        break;
    case CHURN_NONE:
        if (!sync) churn_monitor(l, m);
        break;
    case CHURN_CHURN:
        if (sync) churn_none(l, m);
        break;
    default: break;
    }
}

}  // namespace

void FL_LacpActorChurnMachine(LamPort* p, int event, uintptr_t) { run_churn(p, event, actor_churn); }
void FL_LacpPartnerChurnMachine(LamPort* p, int event, uintptr_t) { run_churn(p, event, partner_churn); }

// Has three outcomes: the request is dropped, put off with B_Ntt still 1 and the retry timer
// started, or sent and cleared. Because B_Ntt survives a delay, the next event run through
// FL_LacpRunMachines tries again.
void FG_TransmitStateMachine(LamPort* p) {
    LacpPort* l = p->B_PortLacp;
    if (!p->B_LacpEnabled || l->B_PeriodicTxStMcState == PER_NO_PERIODIC) {
        l->B_Ntt = 0;
        return;
    }
    if (VG_LamConfigInProgress == 1) {
        FE_TimerStart(l->B_TxRetryTimer, LACP_CONFIG_DELAY_MS);
        return;
    }
    const uint32_t now = sal_time();
    // The limit applies to each value of sal_time, not to a sliding window: a send at 100 counts
    // from 1, and the first send at 101 starts again at 1.
    if (now != l->B_SecsWhenFirstTx) {
        l->B_NumLACPDUsTxed = 1;
        l->B_SecsWhenFirstTx = now;
    } else if (l->B_NumLACPDUsTxed >= LACP_MAX_TX_PER_SEC) {
        FE_TimerStart(l->B_TxRetryTimer, LACP_TICK_MS);
        return;
    } else {
        l->B_NumLACPDUsTxed += 1;
    }
    FL_LacpSendLacpdu(0, p);
    l->B_Ntt = 0;
}

// The order matters. Receive records the partner state that the others read, selection sets what
// the mux acts on, and transmit follows so that one PDU carries the results. Churn comes after the
// mux because it watches the SYNC bits. The changed set gathers aggregators along the way.
void FL_LacpRunMachines(int port, int event, uintptr_t argument) {
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return;
    uint8_t changed[LAM_SET_BYTES] = {};
    bool released = false;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        LacpPort* l = p->B_PortLacp;
        if (l == nullptr) return;
        if (event >= 0 && event < RX_EVENTS && l->B_RecvStMcState < 6) rx_table[l->B_RecvStMcState][event](p, event, argument);
        FL_LacpRunPeriodicMachine(p, event);
        FL_LacpSelectionLogic(p, event, changed);
        FL_LacpMuxLogic(p, event, changed);
        if (l->B_Ntt == 1) FG_TransmitStateMachine(p);
        FL_LacpActorChurnMachine(p, event, argument);
        FL_LacpPartnerChurnMachine(p, event, argument);
        // With LACP off, BEGIN has already set SEL_FALSE and let the mux detach the port, so the
        // record can go. It must come last in this block, since the machines above use the record.
        if (p->B_LacpEnabled == 0 && event == EN_LACP_EV_BEGIN) {
            FL_LacpFreePort(p);
            released = true;
        }
    }
    // Done after the port's lock is dropped, because the list locks come before it in the lock
    // order.
    if (released) {
        int id;
        {
            FE_PDEP_GUARD(g_lam.agg_list_lock);
            FE_PDEP_GUARD(g_lam.port_list_lock);
            id = FG_SelFindAggregator(port, SEL_MODE_INDIVIDUAL);
        }
        // An id of 0 means no aggregator was found, and the port stays unattached. The list locks
        // are already released before the attach.
        if (id != 0) FG_LamAttachPortToAgg(port, id, TRUNK_INDIVIDUAL, changed);
    }
    // Runs with no lock held here, once for all aggregators marked during the event.
    FG_LaslUpdateAggs(changed);
}

namespace {
void print_set(const char* name, const uint8_t* set) {
    sal_printf("%s", name);
    // Bits count from 0 but print from 1, so bit 0 appears as port 1.
    for (int i = bitmap_find_next(set, 0, LAM_SET_MAX); i >= 0; i = bitmap_find_next(set, i + 1, LAM_SET_MAX))
        sal_printf("%d ", i + 1);
    sal_printf("\n");
}
}  // namespace

void FE_LacpDumpPortInfo(int port) {
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return;
    // The heading counts from 1 while B_PortIndex below is printed raw: argument 4 shows as port 5
    // with B_PortIndex=4.
    sal_printf("\nLACP Info for port %d:\n", port + 1);
    sal_printf("  B_PortIndex=%u B_PortSpeed=%u B_PortDuplex=%u\n", p->B_PortIndex, p->B_PortSpeed, p->B_PortDuplex);
    sal_printf("  B_PortEnabled=%u B_LacpEnabled=%u B_RxTxEnabled=%u\n", p->B_PortEnabled, p->B_LacpEnabled,
               p->B_RxTxEnabled);
    sal_printf("  B_PortActorAdminKey=%u B_PortPartnerAdminKey=%u B_PortActorOperKey=%u B_PortPartnerOperKey=%u\n",
               p->B_PortActorAdminKey, p->B_PortPartnerAdminKey, p->B_PortActorOperKey, p->B_PortPartnerOperKey);
    sal_printf("  B_PortPriority=%u B_PortShortTimeout=%u\n", p->B_PortPriority, p->B_PortShortTimeout);
    if (const LamAggregator* a = p->B_PortAgg) {
        sal_printf("  AGG B_AggId=%u B_AggIsIndividual=%u\n", a->B_AggId, a->B_AggIsIndividual);
        sal_printf("  AGG B_AggActorOperKey=%u B_AggPartnerOperKey=%u B_TrunkType=%u B_DesignatedPort=%d\n",
                   a->B_AggActorOperKey, a->B_AggPartnerOperKey, a->B_TrunkType, a->B_DesignatedPort);
        sal_printf("  AGG B_AggTxState=%u B_AggRxState=%u B_AggState=%u B_Ready=%u\n", a->B_AggTxState,
                   a->B_AggRxState, a->B_AggState, a->B_Ready);
        sal_printf("  AGG B_PortToStartKeyChange=%u B_KeyChangeCount=%u\n", a->B_PortToStartKeyChange,
                   a->B_KeyChangeCount);
        // Reading the three sets together shows how far a port has come: a standby port is in the
        // selected set but has been taken out of the ready one.
        print_set("  AGG B_SelPortList: ", a->B_SelPortList);
        print_set("  AGG B_ReadyToAttPortList: ", a->B_ReadyToAttPortList);
        print_set("  AGG B_AttPortList: ", a->B_AttPortList);
    }
    if (const LacpPort* l = p->B_PortLacp) {
        sal_printf("  LACP B_ActorSysPri=%u B_PartnerOperSysPri=%u B_PartnerOperPort=%u B_PartnerOperPortPri=%u\n",
                   l->B_ActorSysPri, l->B_PartnerOperSysPri, l->B_PartnerOperPort, l->B_PartnerOperPortPri);
        sal_printf("  LACP B_ActorPortAdminState=0x%X B_ActorPortOperState=0x%X\n", l->B_ActorPortAdminState,
                   l->B_ActorPortOperState);
        sal_printf("  LACP B_PartnerPortAdminState=0x%X B_PartnerPortOperState=0x%X\n", l->B_PartnerPortAdminState,
                   l->B_PartnerPortOperState);
        // The first two numbers are the row indexes of rx_table and periodic_table, so the row
        // tells which events the port will react to.
        sal_printf("  LACP B_RecvStMcState=%u B_PeriodicTxStMcState=%u B_MuxStMcState=%u B_SelectionState=%u\n",
                   l->B_RecvStMcState, l->B_PeriodicTxStMcState, l->B_MuxStMcState, l->B_SelectionState);
        sal_printf("  LACP B_LacpduRxCount=%u B_LacpduTxCount=%u B_IllegalRxCount=%u\n", l->B_LacpduRxCount,
                   l->B_LacpduTxCount, l->B_IllegalRxCount);
        // The count belongs to the clock value printed beside it; it says nothing about the
        // present rate once sal_time has moved on.
        sal_printf("  LACP B_NumLACPDUsTxed=%u B_SecsWhenFirstTx=%u\n", l->B_NumLACPDUsTxed, l->B_SecsWhenFirstTx);
    }
}

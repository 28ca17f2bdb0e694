// The one-second LACP tick: per-port 8-bit tick counters for the periodic,
// current-while and churn times, and the events their expiries post. The
// timer runs while a port has LACP enabled and stops at the first tick that
// finds none.
#include "protocols/lacp/lam_internal.h"

// Scans the ports under the port list lock, taking each port's own lock in turn, and lets the two
// tick helpers post events for expired counters. Ports without LACP or without a LACP record are
// skipped and their counters stand still.
void FL_LacpTimerTick(TimerApiRec*, void*) {
    int posted = 0;
    {
        FE_PDEP_GUARD(g_lam.port_list_lock);
        if (g_lam.lacp_timer == nullptr) return;
        bool seen = false;
        for (int i = 0; i < g_lam.count; ++i) {
            LamPort* p = g_lam.ports[i];
            if (p == nullptr) continue;
            FE_PDEP_GUARD(p->AggPortLock);
            if (p->B_LacpEnabled != 1 || p->B_PortLacp == nullptr) continue;
            posted |= FL_LacpPeriodicAndCurrentWhileTick(p);
            posted |= FL_LacpChurnTick(p);
            seen = true;
        }
        // The timer is started anew for each further tick, so when no port qualifies it simply
        // isn't rearmed.
        if (seen) FE_TimerStart(g_lam.lacp_timer, LACP_TICK_MS);
    }
    // Runs after the guards above have gone out of scope, so the scheduler isn't entered with the
    // list lock held.
    if (posted) FG_LacpRunScheduler();
}

int FL_LacpPeriodicAndCurrentWhileTick(LamPort* p) {
    LacpPort* l = p->B_PortLacp;
    // Leaves before both counters, so current-while doesn't advance in this state either.
    if (l->B_PeriodicTxStMcState == PER_NO_PERIODIC) return 0;
    int posted = 0;
    const int index = int(p->B_PortIndex);
    // A partner asking for the short timeout gets a periodic event every tick; otherwise the
    // counter goes from 0 to 30 and one event is posted on the 30th tick.
    if (l->B_PartnerPortOperState & LACP_ST_TIMEOUT) {
        FL_LacpPostEvent(index, EN_LACP_EV_PERIODIC, 0);
        posted = 1;
    } else if (++l->B_PeridicTransmitTime == LACP_SLOW_PERIODIC_TICKS) {
        FL_LacpPostEvent(index, EN_LACP_EV_PERIODIC, 0);
        l->B_PeridicTransmitTime = 0;
        posted = 1;
    }
    if (l->B_RecvStMcState == RX_EXPIRED || l->B_RecvStMcState == RX_CURRENT) {
        // The actor's own timeout bit picks the limit here, not the partner's: 3 or 90 ticks, both
        // within the 8-bit range.
        const int limit = (l->B_ActorPortOperState & LACP_ST_TIMEOUT) ? LACP_SHORT_TIMEOUT_TICKS : LACP_LONG_TIMEOUT_TICKS;
        l->B_CurrentWhileTime = int8_t(l->B_CurrentWhileTime + 1);
        if (l->B_CurrentWhileTime == limit) {
            l->B_CurrentWhileTime = 0;
            FL_LacpPostEvent(index, EN_LACP_EV_CURRENT_WHILE, 0);
            posted = 1;
        }
    }
    return posted;
}

int FL_LacpChurnTick(LamPort* p) {
    LacpPort* l = p->B_PortLacp;
    const int index = int(p->B_PortIndex);
    int posted = 0;
    // 8-bit counters: they wrap from 127 to -128 and keep counting.
    l->B_ActorChurnTime = int8_t(l->B_ActorChurnTime + 1);
    l->B_PartnerChurnTime = int8_t(l->B_PartnerChurnTime + 1);
    // Both counters advance in every churn state, but only a count of exactly 60 in CHURN_MONITOR
    // posts and resets. A count that passes 60 in another state runs on and meets 60 again 256
    // ticks later.
    if (l->B_ActorChurnTime == LACP_CHURN_TICKS && l->B_LocalChurnStMcStates == CHURN_MONITOR) {
        FL_LacpPostEvent(index, EN_LACP_EV_ACTOR_CHURN, 0);
        l->B_ActorChurnTime = 0;
        posted = 1;
    }
    if (l->B_PartnerChurnTime == LACP_CHURN_TICKS && l->B_RemoteChurnStMcStates == CHURN_MONITOR) {
        FL_LacpPostEvent(index, EN_LACP_EV_PARTNER_CHURN, 0);
        l->B_PartnerChurnTime = 0;
        posted = 1;
    }
    return posted;
}

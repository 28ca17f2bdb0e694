// The LACP event queue and its scheduler, and the LACP port record's life.
//
// Invariants: the queue (circular, with a sentinel) and the running flag
// are guarded by LamEventQLock, which is never held while an event runs.
// Only one thread runs events at a time; a thread that finds the flag set
// leaves its events to the running thread, which looks at the queue again
// before it clears the flag. Events run strictly in posting order.
#include <cstring>

#include "core/sal.h"
#include "protocols/framework/pdep.h"
#include "protocols/lacp/lam_internal.h"

namespace {

void unlink_event(LacpEvent* e) {
    e->previous->next = e->next;
    e->next->previous = e->previous;
}

void append(LacpEvent* head, LacpEvent* e) {
    e->next = head;
    e->previous = head->previous;
    head->previous->next = e;
    head->previous = e;
}

LacpEvent* new_event(int port, int id, uintptr_t argument) {
    auto* e = static_cast<LacpEvent*>(FE_PdepMalloc(sizeof(LacpEvent)));
    if (e == nullptr) return nullptr;
    e->id = id;
    e->port = port;
    e->argument = argument;
    e->pdu_len = 0;
    return e;
}

void post(LacpEvent* e) {
    if (g_lam.event_lock == nullptr) {  // no manager: no queue
        FE_PdepFree(e);
        return;
    }
    FE_PDEP_GUARD(g_lam.event_lock);
    append(&g_lam.event_head, e);
}

void FL_LacpScheduler() {
    FE_PDEP_LOCK(g_lam.event_lock);
    while (g_lam.event_head.next != &g_lam.event_head) {
        LacpEvent local;
        local.next = g_lam.event_head.next;
        local.previous = g_lam.event_head.previous;
        local.next->previous = &local;
        local.previous->next = &local;
        g_lam.event_head.next = g_lam.event_head.previous = &g_lam.event_head;
        g_lam.scheduler_running = 1;
        FE_PDEP_UNLOCK(g_lam.event_lock);
        while (local.next != &local) {
            LacpEvent* e = local.next;
            unlink_event(e);
            if (e->id == EN_LACP_EV_LACPDU) {
                LacpPdu pdu{e->pdu, e->pdu_len};
                FL_LacpRunMachines(e->port, e->id, reinterpret_cast<uintptr_t>(&pdu));
            } else {
                FL_LacpRunMachines(e->port, e->id, e->argument);
            }
            FE_PdepFree(e);
        }
        FE_PDEP_LOCK(g_lam.event_lock);
    }
    g_lam.scheduler_running = 0;
    FE_PDEP_UNLOCK(g_lam.event_lock);
}

void FL_LacpTxRetryExpiry(TimerApiRec*, void* arg) {
    FL_LacpPostEvent(int(reinterpret_cast<intptr_t>(arg)), EN_LACP_EV_PERIODIC, 0);
    FG_LacpRunScheduler();
}

void FL_LacpWaitWhileExpiry(TimerApiRec*, void* arg) {
    FL_LacpPostEvent(int(reinterpret_cast<intptr_t>(arg)), EN_LACP_EV_WAIT_WHILE, 0);
    FG_LacpRunScheduler();
}

// Allocation and timers of the record; the caller holds AggPortLock.
int FL_LacpCreatePort(LamPort* p) {
    LacpPort* l = p->B_PortLacp;
    if (l == nullptr) {
        l = static_cast<LacpPort*>(FE_PdepMalloc(sizeof(LacpPort)));
        if (l == nullptr) return LAM_E_MEMORY;
        std::memset(l, 0, sizeof *l);
        p->B_PortLacp = l;
    } else {
        // Still attached: its release event has not run yet.
        if (l->B_WaitWhileTimer) FE_TimerDelete(l->B_WaitWhileTimer);
        if (l->B_TxRetryTimer) FE_TimerDelete(l->B_TxRetryTimer);
        l->B_WaitWhileTimer = l->B_TxRetryTimer = nullptr;
    }
    void* const arg = reinterpret_cast<void*>(intptr_t(p->B_PortIndex));
    l->B_WaitWhileTimer = FE_TimerCreate(FL_LacpWaitWhileExpiry, arg);
    l->B_TxRetryTimer = FE_TimerCreate(FL_LacpTxRetryExpiry, arg);
    if (l->B_WaitWhileTimer == nullptr || l->B_TxRetryTimer == nullptr) {
        FL_LacpFreePort(p);
        return LAM_E_TIMER;
    }
    int rv;
    {
        lam_released r(p->AggPortLock);
        rv = FG_LacpStartTimer();
    }
    if (rv != 0) FL_LacpFreePort(p);
    return rv;
}

}  // namespace

void FL_LacpEventQueueInit() {
    FE_PDEP_GUARD(g_lam.event_lock);
    g_lam.event_head.next = g_lam.event_head.previous = &g_lam.event_head;
    g_lam.scheduler_running = 0;
}

void FL_LacpPostEvent(int port, int id, uintptr_t argument) {
    if (LacpEvent* e = new_event(port, id, argument)) post(e);
}

void FL_LacpPostPdu(int port, const uint8_t* pdu, size_t len) {
    LacpEvent* e = new_event(port, EN_LACP_EV_LACPDU, 0);
    if (e == nullptr) return;
    e->pdu_len = uint16_t(len < sizeof e->pdu ? len : sizeof e->pdu);
    std::memcpy(e->pdu, pdu, e->pdu_len);
    post(e);
}

void FG_LacpRunScheduler() {
    // Without a started manager (the settings may be loaded without it)
    // there is no queue to run.
    if (g_lam.event_lock == nullptr) return;
    {
        FE_PDEP_GUARD(g_lam.event_lock);
        if (g_lam.scheduler_running) return;
    }
    FL_LacpScheduler();
}

void FG_LacpWaitForEvents() {
    if (g_lam.event_lock == nullptr) return;
    // Another thread's scheduler runs its batch in moments: yield to it
    // first, then wait in 10 ms steps, at most about 5 s in all.
    for (int i = 0; i < 1500; ++i) {
        FG_LacpRunScheduler();
        {
            FE_PDEP_GUARD(g_lam.event_lock);
            if (!g_lam.scheduler_running && g_lam.event_head.next == &g_lam.event_head) return;
        }
        if (i < 1000) sal_thread_yield();
        else sal_usleep(10000);
    }
}

int FG_LacpAllocPort(int port) {
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return LAM_E_BAD_PORT;
    FE_PDEP_GUARD(p->AggPortLock);
    if (int rv = FL_LacpCreatePort(p); rv != 0) return rv;
    FL_LacpInitPortDefaults(p);
    FL_LacpLoadPortConfig(p);
    return 0;
}

void FL_LacpInitPortDefaults(LamPort* p) {
    LacpPort* l = p->B_PortLacp;
    TimerApiRec* const wait = l->B_WaitWhileTimer;
    TimerApiRec* const retry = l->B_TxRetryTimer;
    std::memset(l, 0, sizeof *l);
    l->B_WaitWhileTimer = wait;
    l->B_TxRetryTimer = retry;
    const uint16_t own = uint16_t(p->B_PortIndex + 1);
    p->B_PortPartnerAdminKey = own;
    l->B_ActorSysPri = g_lam.system.priority;
    std::memcpy(l->B_ActorSysMac, g_lam.system.mac, 6);
    l->B_PartnerAdminSysPri = own;
    l->B_ActorPortPri = p->B_PortPriority;
    l->B_PartnerAdminPort = l->B_PartnerAdminPortPri = own;
    l->B_ActorPortAdminState = p->B_PortShortTimeout ? LACP_ADMIN_STATE_SHORT : LACP_ADMIN_STATE_LONG;
    l->B_ActorPortOperState = l->B_ActorPortAdminState;
    l->B_PortCanAggregate = 1;
    l->B_CurrentWhileTime = l->B_ActorChurnTime = l->B_PartnerChurnTime = -1;
}

void FL_LacpLoadPortConfig(LamPort* p) {
    LamPdbPortConfig c;
    if (FG_LamPdbGetPortConfig(&c, int(p->B_PortIndex)) != 0) return;
    LacpPort* l = p->B_PortLacp;
    l->B_ActorSysPri = c.actor_sys_pri;
    p->B_PortActorAdminKey = c.actor_admin_key;
    l->B_PartnerAdminSysPri = c.partner_admin_sys_pri;
    std::memcpy(l->B_PartnerAdminSysMac, c.partner_admin_sys_mac, 6);
    p->B_PortPartnerAdminKey = c.partner_admin_key;
    l->B_ActorPortPri = c.actor_port_pri;
    l->B_PartnerAdminPort = c.partner_admin_port;
    l->B_PartnerAdminPortPri = c.partner_admin_port_pri;
    l->B_ActorPortAdminState = c.actor_admin_state;
    l->B_PartnerPortAdminState = c.partner_admin_state;
}

void FL_LacpFreePort(LamPort* p) {
    LacpPort* l = p->B_PortLacp;
    if (l == nullptr) return;
    if (l->B_WaitWhileTimer) FE_TimerDelete(l->B_WaitWhileTimer);
    if (l->B_TxRetryTimer) FE_TimerDelete(l->B_TxRetryTimer);
    FE_PdepFree(l);
    p->B_PortLacp = nullptr;
}

int FG_LacpStartTimer() {
    FE_PDEP_GUARD(g_lam.port_list_lock);
    if (g_lam.lacp_timer == nullptr) {
        g_lam.lacp_timer = FE_TimerCreate(FL_LacpTimerTick, nullptr);
        if (g_lam.lacp_timer == nullptr) return LAM_E_TIMER;
    }
    if (!FE_TimerIsRunning(g_lam.lacp_timer))
        FE_TimerStart(g_lam.lacp_timer, VG_LamConfigInProgress == 1 ? LACP_CONFIG_DELAY_MS : LACP_TICK_MS);
    return 0;
}

void FG_LacpStartTimerOnEnable() {
    if (g_lam.port_list_lock == nullptr) return;  // not started
    // The handle is read under the list lock: the timer tick and the
    // shutdown write it.
    FE_PDEP_GUARD(g_lam.port_list_lock);
    if (g_lam.lacp_timer && !FE_TimerIsRunning(g_lam.lacp_timer))
        FE_TimerStart(g_lam.lacp_timer, VG_LamConfigInProgress == 1 ? LACP_CONFIG_DELAY_MS : LACP_TICK_MS);
}

void FG_LacpShutdown() {
    {
        FE_PDEP_GUARD(g_lam.port_list_lock);
        if (TimerApiRec* t = g_lam.lacp_timer) {
            g_lam.lacp_timer = nullptr;
            lam_released r(g_lam.port_list_lock);
            FE_TimerDelete(t);
        }
    }
    FE_PDEP_GUARD(g_lam.event_lock);
    if (g_lam.event_head.next == nullptr) return;
    while (g_lam.event_head.next != &g_lam.event_head) {
        LacpEvent* e = g_lam.event_head.next;
        unlink_event(e);
        FE_PdepFree(e);
    }
}

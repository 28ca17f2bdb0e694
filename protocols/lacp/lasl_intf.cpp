// The aggregation sublayer: each aggregator's state, speed and duplex
// recomputed from its attached ports, and the clients that hear of
// aggregator changes and of frames received through an aggregator.
//
// Invariants: the three client lists are circular with a sentinel; the
// state and speed lists are guarded by "LaslPortStHndlrListLock", the
// receive list by "LaslRecvHndlrListLock"; both are taken with no lock of
// the manager held, and no client runs under any lock.
#include <cstring>

#include "core/helpers.h"
#include "protocols/framework/node_list.h"
#include "protocols/framework/pdep.h"
#include "protocols/lacp/lam_internal.h"

namespace {

// Turns port-level changes and received frames into calls to registered clients. FG_LaslUpdateAggs
// recomputes aggregators from their attached ports and dispatches state first, then speed, to
// every client of those lists, while FG_LaslReceive hands a frame to one receive handler at most.
// FG_LaslInit must run before any registration, since it makes the heads point to themselves and
// creates the two locks.
LaslNode g_state_head, g_speed_head, g_recv_head;

// The returned node doubles as the client's handle for unregistering; null means the allocation
// failed. The function is stored untyped, so each list must be read back with the type it was
// registered with.
LaslNode* add_node(FE_PdepLock lock, LaslNode* head, void* fn, void* arg, uint32_t mask) {
    auto* n = static_cast<LaslNode*>(FE_PdepMalloc(sizeof(LaslNode)));
    if (n == nullptr) return nullptr;
    *n = LaslNode{nullptr, nullptr, fn, mask, arg};
    FE_PDEP_GUARD(lock);
    node_list_push_front(head, n);
    return n;
}

void remove_node(FE_PdepLock lock, LaslNode* n) {
    if (n == nullptr) return;
    {
        FE_PDEP_GUARD(lock);
        node_list_unlink(n);
    }
    FE_PdepFree(n);
}

// Calls every client of a list, newest first; the lock is given up around
// each call, so a client may unregister itself or call back.
template <class Call>
void dispatch(LaslNode* head, Call call) {
    // The state lock is fixed here, so this serves the state and speed lists but not the receive
    // list.
    FE_PDEP_GUARD(g_lam.lasl_state_lock);
    for (LaslNode* n = head->next; n != head;) {
        // Read before the call, because a client that unregisters itself frees n.
        LaslNode* next = n->next;
        void* fn = n->function;
        void* arg = n->argument;
        {
            lam_released r(g_lam.lasl_state_lock);
            call(fn, arg);
        }
        n = next;
    }
}

void FL_LaslPortStateDispatch(uint32_t id, uint32_t state) {
    dispatch(&g_state_head, [&](void* fn, void* arg) { reinterpret_cast<LaslStateFn>(fn)(id, state, arg, 0); });
}
void FL_LaslSpeedDispatch(uint32_t id, uint32_t speed, uint32_t duplex) {
    dispatch(&g_speed_head,
             [&](void* fn, void* arg) { reinterpret_cast<LaslSpeedFn>(fn)(id, speed, duplex, arg); });
}

}  // namespace

int FG_LaslInit() {
    node_list_init(&g_state_head);
    node_list_init(&g_speed_head);
    node_list_init(&g_recv_head);
    g_lam.lasl_state_lock = FE_PdepLockCreate("LaslPortStHndlrListLock");
    if (g_lam.lasl_state_lock == nullptr) return LAM_E_INIT;
    g_lam.lasl_recv_lock = FE_PdepLockCreate("LaslRecvHndlrListLock");
    // Undoing the first lock leaves both null, so a later FG_LaslCleanup does nothing.
    if (g_lam.lasl_recv_lock == nullptr) {
        FE_PdepLockDelete(g_lam.lasl_state_lock);
        g_lam.lasl_state_lock = nullptr;
        return LAM_E_INIT;
    }
    return 0;
}

void FG_LaslCleanup() {
    if (g_lam.lasl_state_lock) {
        {
            // The guard sits in its own block so that the lock is released before it is deleted.
            FE_PDEP_GUARD(g_lam.lasl_state_lock);
            node_list_free(&g_state_head);
            node_list_free(&g_speed_head);
        }
        FE_PdepLockDelete(g_lam.lasl_state_lock);
        g_lam.lasl_state_lock = nullptr;
    }
    if (g_lam.lasl_recv_lock) {
        {
            FE_PDEP_GUARD(g_lam.lasl_recv_lock);
            node_list_free(&g_recv_head);
        }
        FE_PdepLockDelete(g_lam.lasl_recv_lock);
        g_lam.lasl_recv_lock = nullptr;
    }
}

LaslNode* FE_LaslRegPortStateCallback(LaslStateFn fn, void* arg) {
    return add_node(g_lam.lasl_state_lock, &g_state_head, reinterpret_cast<void*>(fn), arg, 0);
}
LaslNode* FE_LaslRegPortSpeedChangeCallback(LaslSpeedFn fn, void* arg) {
    return add_node(g_lam.lasl_state_lock, &g_speed_head, reinterpret_cast<void*>(fn), arg, 0);
}
LaslNode* FE_LaslRegRcvHandler(LaslRecvFn fn, void* arg, uint32_t mask) {
    if (mask < 1 || mask > 8) return nullptr;
    {
        FE_PDEP_GUARD(g_lam.lasl_recv_lock);
        // Only an equal mask is refused. Masks 1 and 3 can coexist, and a frame of kind 1 then
        // goes to the one registered last.
        for (LaslNode* n = g_recv_head.next; n != &g_recv_head; n = n->next)
            if (n->mask == mask) return nullptr;
    }
    return add_node(g_lam.lasl_recv_lock, &g_recv_head, reinterpret_cast<void*>(fn), arg, mask);
}
void FE_LaslUnRegPortStateCallback(LaslNode* h) { remove_node(g_lam.lasl_state_lock, h); }
void FE_LaslUnRegPortSpeedChangeCallback(LaslNode* h) { remove_node(g_lam.lasl_state_lock, h); }
void FE_LaslUnRegRcvHandler(LaslNode* h) { remove_node(g_lam.lasl_recv_lock, h); }

void FG_LaslReceive(int port, PalFrame* frame) {
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return;
    LamAggregator* a;
    {
        // The port lock is dropped before the aggregator lock is taken: FG_LaslUpdateAggs nests
        // them the other way round, so holding both here could deadlock.
        FE_PDEP_GUARD(p->AggPortLock);
        a = p->B_PortAgg;
    }
    if (a == nullptr) return;
    uint32_t id;
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        if (a->B_AggState == 0 || a->B_DesignatedPort == -1) return;
        id = a->B_AggId;
    }
    LaslRecvFn fn = nullptr;
    void* arg = nullptr;
    {
        FE_PDEP_GUARD(g_lam.lasl_recv_lock);
        for (LaslNode* n = g_recv_head.next; n != &g_recv_head; n = n->next) {
            if (n->mask & frame->kind) {
                fn = reinterpret_cast<LaslRecvFn>(n->function);
                arg = n->argument;
                break;
            }
        }
    }
    if (fn) fn(id, frame, arg);
}

// The set holds aggregator indexes. The caller must hold none of the list, aggregator or port
// locks, which is why the trunk manager gives up its aggregator lock before calling.
void FG_LaslUpdateAggs(const uint8_t set[LAM_SET_BYTES]) {
    if (g_lam.agg_list_lock == nullptr || g_lam.aggs == nullptr) return;  // not started
    FE_PDEP_GUARD(g_lam.agg_list_lock);
    FE_PDEP_GUARD(g_lam.port_list_lock);
    for (int i = bitmap_find_next(set, 0, g_lam.count); i >= 0; i = bitmap_find_next(set, i + 1, g_lam.count)) {
        LamAggregator* a = g_lam.aggs[i];
        FE_PDEP_GUARD(a->AggregatorLock);
        a->B_AggTxState = 0;
        // A port without LACP has no Distributing bit: it counts as
        // distributing whenever its link and settling allow.
        uint32_t speed = 0, duplex = 0;
        for (int q = bitmap_find_next(a->B_AttPortList, 0, g_lam.count); q >= 0;
             q = bitmap_find_next(a->B_AttPortList, q + 1, g_lam.count)) {
            LamPort* p = g_lam.ports[q];
            FE_PDEP_GUARD(p->AggPortLock);
            uint32_t flag = 1;
            if (p->B_LacpEnabled == 1 && p->B_PortLacp) flag = p->B_PortLacp->B_ActorPortOperState & LACP_ST_DISTRIBUTING;
            // One distributing port is enough to bring the aggregator up. B_RxTxEnabled is 0 while
            // a trunk settles, so a membership change can take the state down and up again.
            if (p->B_PortEnabled && flag && p->B_RxTxEnabled == 1) a->B_AggTxState = 1;
            // Every attached port counts, distributing or not: two ports of speed 1000 give 2000.
            speed += p->B_PortSpeed;
            duplex |= p->B_PortDuplex;
        }
        a->B_AggRxState = a->B_AggTxState;
        const uint32_t state = (a->B_AggTxState && a->B_AggRxState) ? 1 : 0;
        if (state != a->B_AggState) {
            a->B_AggState = state;
            const uint32_t id = a->B_AggId;
            // Released innermost first. Destructors run in reverse, so the locks come back in the
            // order list, ports, aggregator, as they were first taken.
            lam_released r1(a->AggregatorLock), r2(g_lam.port_list_lock), r3(g_lam.agg_list_lock);
            FL_LaslPortStateDispatch(id, state);
        }
        // The state is read again because the locks were given up during the state dispatch. While
        // down, the old speed and duplex are kept, so coming back up with the same values reports
        // no speed change.
        if (a->B_AggState == 1 && (speed != a->B_AggSpeed || duplex != a->B_AggDuplex)) {
            a->B_AggSpeed = speed;
            a->B_AggDuplex = duplex;
            const uint32_t id = a->B_AggId;
            lam_released r1(a->AggregatorLock), r2(g_lam.port_list_lock), r3(g_lam.agg_list_lock);
            FL_LaslSpeedDispatch(id, speed, duplex);
        }
    }
}

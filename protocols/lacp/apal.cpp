// The port adapter: the LAM port records made from the port abstraction
// layer's ports, and the two handlers that feed link changes (on "bcmDPC")
// and Slow Protocols frames (on the receive thread) into the manager.
//
// Invariant: the two PAL handles are emptied under LamPortListLock before
// they are unregistered, so a handler running meanwhile sees an empty
// handle and does nothing.
#include <cstring>

#include "core/helpers.h"
#include "protocols/framework/pdep.h"
#include "protocols/lacp/lam_internal.h"

namespace {

constexpr uint32_t APAL_KIND_MASK = 13;
constexpr uint8_t SLOW_SUBTYPE_LACP = 1;
constexpr uint8_t SLOW_SUBTYPE_MARKER = 2;
// Destination and source address take 6 bytes each and the EtherType 2, so byte 14 is the first
// one after the Ethernet header.
constexpr size_t SLOW_SUBTYPE_AT = 14;

// The speed argument is ignored: ports of any speed start with the same key, and
// FG_TmmPortsCompatible compares speeds separately.
uint16_t FL_ApalDefaultKey(uint32_t) { return LAM_DEFAULT_KEY; }

// Makes one port record; 0 or the code of the first failure (the record is
// freed then).
int make_port(int i, LamPort** out) {
    auto* p = static_cast<LamPort*>(FE_PdepMalloc(sizeof(LamPort)));
    if (p == nullptr) return LAM_E_MEMORY;
    // The zero fill matters most for B_PortLacp: FL_LacpCreatePort takes a non-null pointer for a
    // live record and would touch its timers.
    std::memset(p, 0, sizeof *p);
    int state = 0, speed = 0, duplex = 0;
    uint8_t identity[6];
    int rv = 0;
    if (FE_PalGetPortState(i, &state) != 0 || FE_PalGetLinkParams(i, &speed, &duplex) != 0) {
        // The identity bytes are not kept; the query only has to succeed for the port to be
        // accepted.
        rv = LAM_E_PAL_QUERY;
    } else if (FE_PalGetPortInfo(i, identity) != 0) {
        rv = LAM_E_INIT;
    } else if ((p->AggPortLock = FE_PdepLockCreate("AggPortLock")) == nullptr) {
        rv = LAM_E_INIT;
    }
    // The lock is created last in the chain, so on any failure here no lock exists yet and freeing
    // the record is enough.
    if (rv != 0) {
        FE_PdepFree(p);
        return rv;
    }
    p->B_PortEnabled = uint32_t(state);
    p->B_PortSpeed = uint32_t(speed);
    p->B_PortDuplex = uint32_t(duplex);
    FE_PdepGetPortMac(0, 0, p->B_MacAddress);
    p->B_RxTxEnabled = 1;
    p->B_PortIndex = uint32_t(i);
    p->B_LacpEnabled = 0;
    // All four keys start equal. FG_KeyUpdateOperKey later gives the actor's operational key its
    // own value once the port is up and runs LACP.
    p->B_PortActorAdminKey = p->B_PortPartnerAdminKey = p->B_PortActorOperKey = p->B_PortPartnerOperKey =
        FL_ApalDefaultKey(p->B_PortSpeed);
    // Port index 0 gets 1001 and index 5 gets 1006. In LACP the lower number is the better
    // priority, so lower ports are preferred by default.
    p->B_PortPriority = uint16_t(i + 1001);
    p->B_PortShortTimeout = 0;
    p->B_PortAgg = nullptr;
    *out = p;
    return 0;
}

}  // namespace

// Builds the port list first and registers the handlers last, because both handlers index that
// list. Each failure undoes the earlier steps, and count_out is written only on success.
int FG_LamInitPal(int* count_out) {
    int count = 0, first = 0;
    if (FE_PalGetNumPorts(&count, &first) != 0) return LAM_E_PAL_QUERY;
    // A count of 0 still allocates one slot, so a null result can only mean that memory ran out.
    auto** list = static_cast<LamPort**>(FE_PdepMalloc(sizeof(LamPort*) * size_t(count > 0 ? count : 1)));
    if (list == nullptr) return LAM_E_MEMORY;
    // FL_ApalFreePorts may walk this list while it is only partly filled, and it skips null slots.
    std::memset(list, 0, sizeof(LamPort*) * size_t(count > 0 ? count : 1));
    // The list is published before it is filled, since FL_ApalFreePorts finds what to release
    // through g_lam and not through a parameter.
    g_lam.ports = list;
    g_lam.count = count;
    for (int i = first; i < count; ++i) {
        if (int rv = make_port(i, &list[i]); rv != 0) {
            FL_ApalFreePorts();
            return rv;
        }
    }
    g_lam.pal_state = FE_PalRegPortStateCallback(FL_ApalPortStateCallback, nullptr);
    if (g_lam.pal_state == nullptr) {
        FL_ApalFreePorts();
        return LAM_E_PAL_REGISTER;
    }
    g_lam.pal_recv = FE_PalRegRcvHandler(FL_ApalRcvHandler, nullptr, APAL_KIND_MASK);
    if (g_lam.pal_recv == nullptr) {
        FE_PalUnRegPortStateCallback(g_lam.pal_state);
        g_lam.pal_state = nullptr;
        FL_ApalFreePorts();
        return LAM_E_PAL_REGISTER;
    }
    *count_out = count;
    return 0;
}

// Frees each lock before the record that holds it. The LACP records behind B_PortLacp are not
// released here; FL_LacpFreePort does that and needs the port record still alive. Afterwards the
// count is 0, so a port range check against it rejects every index.
void FL_ApalFreePorts() {
    for (int i = 0; g_lam.ports && i < g_lam.count; ++i) {
        if (LamPort* p = g_lam.ports[i]) {
            if (p->AggPortLock) FE_PdepLockDelete(p->AggPortLock);
            FE_PdepFree(p);
        }
    }
    FE_PdepFree(g_lam.ports);
    g_lam.ports = nullptr;
    g_lam.count = 0;
}

void FL_ApalUnregister() {
    PalHandlerNode* state;
    PalHandlerNode* recv;
    {
        FE_PDEP_GUARD(g_lam.port_list_lock);
        state = g_lam.pal_state;
        recv = g_lam.pal_recv;
        g_lam.pal_state = g_lam.pal_recv = nullptr;
    }
    // Unregistering uses the local copies after the list lock is released, so a handler waiting
    // for that lock can go on, find the null handle and return.
    if (state) FE_PalUnRegPortStateCallback(state);
    if (recv) FE_PalUnRegRcvHandler(recv);
}

// Takes the list, port and aggregator locks one after another, never nested, and carries what
// later steps need in locals. FG_KeyUpdateOperKey and the scheduler are therefore called with no
// lock held here.
void FL_ApalPortStateCallback(int port, int state, void*) {
    LamPort* p;
    {
        FE_PDEP_GUARD(g_lam.port_list_lock);
        if (g_lam.pal_state == nullptr || port < 0 || port >= g_lam.count) return;
        p = g_lam.ports[port];
    }
    bool lacp;
    LamAggregator* agg;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        p->B_PortEnabled = state ? 1 : 0;
        int speed = 0, duplex = 0;
        // If the query fails, the last known speed and duplex stay in force and the duplex test
        // below uses them.
        if (FE_PalGetLinkParams(port, &speed, &duplex) == 0) {
            p->B_PortSpeed = uint32_t(speed);
            p->B_PortDuplex = uint32_t(duplex);
        }
        // LACP runs on full-duplex links only: a half-duplex link counts as
        // down, and a down link as full duplex.
        if (state && p->B_PortDuplex == 0) p->B_PortEnabled = 0;
        if (!state) p->B_PortDuplex = 1;
        lacp = p->B_LacpEnabled == 1 && p->B_PortLacp != nullptr;
        agg = p->B_PortAgg;
    }
    uint8_t changed[LAM_SET_BYTES] = {};
    if (agg) {
        FE_PDEP_GUARD(agg->AggregatorLock);
        FE_TmmPortStatusChange(port, agg, state);
        // Aggregator ids start at 1024, so the mask turns an id into its set index: 1027 & 0x3FF
        // gives 3.
        bitmap_set(changed, int(agg->B_AggId & 0x3FF));
    }
    uint16_t before;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        // The key is saved before the update so that a change can be told afterwards.
        before = p->B_PortActorOperKey;
    }
    FG_KeyUpdateOperKey(port);
    if (lacp) {
        int event = EN_LACP_EV_PORT_DISABLED;
        if (state) {
            FE_PDEP_GUARD(p->AggPortLock);
            // An unchanged key needs only the enabled event. A new key means the port may belong
            // with other partners, so its machines are started over with BEGIN.
            event = p->B_PortActorOperKey == before ? EN_LACP_EV_PORT_ENABLED : EN_LACP_EV_BEGIN;
        }
        FL_LacpPostEvent(port, event, 0);
    }
    // The posted event is run before the aggregators are updated. If another thread is already
    // running the scheduler, the event is left to that thread.
    FG_LacpRunScheduler();
    FG_LaslUpdateAggs(changed);
}

void FL_ApalRcvHandler(int port, PalFrame* frame, void*) {
    LamPort* p;
    {
        FE_PDEP_GUARD(g_lam.port_list_lock);
        if (g_lam.pal_recv == nullptr || port < 0 || port >= g_lam.count) return;
        p = g_lam.ports[port];
    }
    if (frame->kind != PAL_KIND_SLOW_PROTOCOLS) {
        FG_LaslReceive(port, frame);
        return;
    }
    const uint8_t* data = frame->start;
    const size_t len = frame->length;
    // A length of 14 would end just before the subtype byte, so at least 15 bytes are needed.
    if (data == nullptr || len <= SLOW_SUBTYPE_AT) return;
    switch (data[SLOW_SUBTYPE_AT]) {
    case SLOW_SUBTYPE_LACP: {
        bool lacp;
        {
            FE_PDEP_GUARD(p->AggPortLock);
            lacp = p->B_LacpEnabled == 1 && p->B_PortLacp != nullptr;
        }
        if (!lacp) return;
        // The bytes are copied into the queued event, so the frame need not outlive this call.
        FL_LacpPostPdu(port, data, len);
        FG_LacpRunScheduler();
        return;
    }
    case SLOW_SUBTYPE_MARKER: FL_LacpMarkerReceive(port, data, len); return;
    default: {
        FE_PDEP_GUARD(p->AggPortLock);
        // An unknown subtype is counted only while LACP runs, because the counter lives in the
        // LACP record.
        if (p->B_LacpEnabled == 1 && p->B_PortLacp) p->B_PortLacp->B_IllegalRxCount += 1;
        return;
    }
    }
}

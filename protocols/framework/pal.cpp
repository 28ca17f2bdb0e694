// The port abstraction layer.
//
// Invariants: the port records are guarded by "PalGlobalLock", the
// port-state list by "portStHndlrListLock", the receive list by
// "RecvHndlrListLock"; no two of them are ever held together, and no
// handler runs under any of them (dispatch copies the handler and its
// argument under the list lock, so a node may go while its call runs).
// At most one receive handler owns each frame kind.
#include "protocols/framework/pal.h"

#include <cstring>

#include "core/board_info.h"
#include "core/cursor.h"
#include "core/helpers.h"
#include "core/sal_appl.h"
#include "core/sal_dpc.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_vlan.h"
#include "lport/bcmx_notify.h"
#include "lport/bcmx_rx.h"
#include "managers/uport_map.h"
#include "protocols/framework/node_list.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/xbcmx.h"
#include "switchapi/vlan.h"

namespace {

// Gives protocol code 0-based ports, VLAN and link queries, frame sending, and callbacks for port
// state and received slow-protocol frames, on top of the bcmx calls. Its shared state sits in this
// one record. FE_PalInit has to run before handlers are registered, since it creates the locks and
// links both list heads to themselves. Link changes go from the linkscan callback through
// FL_PalSetPortState to deferred handler calls; frames go from FL_PalRxHandler through
// FL_PalParseFrame to the handler whose mask covers their kind.
struct pal_state {
    PalPortRec** ports = nullptr;
    int count = 0;
    FE_PdepLock global = nullptr;
    FE_PdepLock state_lock = nullptr;
    FE_PdepLock recv_lock = nullptr;
    PalHandlerNode state_head{};
    PalHandlerNode recv_head{};
    uint8_t bridge_mac[6] = {};
};
pal_state g_pal;


// Frees just the records counted so far. FL_PalCreatePortList raises the count one record at a
// time, so this also undoes a list that was built halfway.
void release_ports() {
    for (int i = 0; i < g_pal.count; ++i) FE_PdepFree(g_pal.ports[i]);
    FE_PdepFree(g_pal.ports);
    g_pal.ports = nullptr;
    g_pal.count = 0;
}

int FL_PalCreatePortList() {
    int count = 0, first = 0;
    if (FE_PalGetNumPorts(&count, &first) != 0) return PAL_E_PORT_COUNT;
    g_pal.global = FE_PdepLockCreate("PalGlobalLock");
    if (g_pal.global == nullptr) return PAL_E_PORT_LIST;
    // One slot is requested even with no ports, so an empty board does not depend on what a
    // zero-byte allocation returns.
    g_pal.ports = static_cast<PalPortRec**>(FE_PdepMalloc(sizeof(PalPortRec*) * size_t(count > 0 ? count : 1)));
    if (g_pal.ports == nullptr) {
        FE_PdepLockDelete(g_pal.global);
        g_pal.global = nullptr;
        return PAL_E_PORT_LIST;
    }
    FE_PDEP_GUARD(g_pal.global);
    for (int i = 0; i < count; ++i) {
        auto* r = static_cast<PalPortRec*>(FE_PdepMalloc(sizeof(PalPortRec)));
        if (r == nullptr) {
            release_ports();
            return PAL_E_PORT_LIST;  // the lock goes with the caller's undo
        }
        *r = PalPortRec{i, 0, 1, 0};
        g_pal.ports[g_pal.count++] = r;
    }
    return 0;
}

void FL_PalLinkScanCallback(bcmx_lport_t lport, bcm_port_info_t* info) {
    int uport = 0;
    if (ulpm_to_uport(lport, &uport) != 0) return;
    // User ports count from 1 and PAL ports from 0: user port 5 is PAL port 4.
    FL_PalSetPortState(uport - 1, info->link_status, PAL_SET_LINK);
}

// Unpacks what FL_PalSetPortState packed into pointers for sal_dpc; the argument order here must
// match that call.
void port_state_dpc(void*, void* handler, void* port, void* value, void* arg) {
    reinterpret_cast<PalPortStateHandler>(handler)(int(reinterpret_cast<intptr_t>(port)),
                                                   int(reinterpret_cast<intptr_t>(value)), arg);
}

// The node is zeroed because each registration fills only its own fields: a port-state node keeps
// mask 0 and a null receive handler.
PalHandlerNode* new_node() {
    auto* n = static_cast<PalHandlerNode*>(FE_PdepMalloc(sizeof(PalHandlerNode)));
    if (n) std::memset(n, 0, sizeof *n);
    return n;
}

// Takes a registration out of its list and frees it; a null handle stops
// the system.
void unregister(FE_PdepLock list_lock, PalHandlerNode* handle) {
    if (handle == nullptr) sal_user_assert_fail("PF_handle", __FILE__, __LINE__);
    {
        FE_PDEP_GUARD(list_lock);
        node_list_unlink(handle);
    }
    // Once unlinked, the node can no longer be reached by a list walk, so it is freed after the
    // lock is released.
    FE_PdepFree(handle);
}

// Passed along by FE_PalSendFrame so that a sent frame goes back through FE_PalFreeFrame, which
// knows the offset of the real block.
void release_frame(uint8_t* buffer, bcm_pkt_t*, void*, void*) { FE_PalFreeFrame(buffer); }

}  // namespace

int FE_PalInit() {
    g_pal.state_lock = FE_PdepLockCreate("portStHndlrListLock");
    if (g_pal.state_lock == nullptr) return PAL_E_HANDLER_LOCK;
    if (int rv = FL_PalCreatePortList(); rv != 0) {
        if (g_pal.global) FE_PdepLockDelete(g_pal.global);
        g_pal.global = nullptr;
        return rv;
    }
    g_pal.recv_lock = FE_PdepLockCreate("RecvHndlrListLock");
    if (g_pal.recv_lock == nullptr) {
        FE_PdepLockDelete(g_pal.state_lock);
        g_pal.state_lock = nullptr;
        return PAL_E_HANDLER_LOCK;
    }
    // Both heads must be circular before the callbacks are registered below, since those callbacks
    // lead to walks of the lists.
    node_list_init(&g_pal.state_head);
    node_list_init(&g_pal.recv_head);
    FE_PdepGetPortMac(0, 0, g_pal.bridge_mac);
    bcmx_rx_start();
    // A failed registration is only printed. FE_PalInit still returns 0, and the layer then runs
    // without received frames or, for the linkscan one, without link updates.
    if (bcmx_rx_register("pal", FL_PalRxHandler, PAL_RX_PRIORITY, nullptr, BCM_RCO_F_ALL_COS) < 0)
        sal_printf("Error registering PAL rx handler!");
    if (bcmx_linkscan_register(FL_PalLinkScanCallback) < 0) sal_printf("Error registering PAL linkscan handler!");
    return 0;
}

void FE_PalTerm() {
    // The callbacks come off first, before the lists, port records and locks they use are freed.
    bcmx_rx_unregister(FL_PalRxHandler, PAL_RX_PRIORITY);
    bcmx_linkscan_unregister(FL_PalLinkScanCallback);
    for (PalHandlerNode* head : {&g_pal.state_head, &g_pal.recv_head}) node_list_free(head);
    release_ports();
    for (FE_PdepLock* l : {&g_pal.global, &g_pal.state_lock, &g_pal.recv_lock}) {
        if (*l) FE_PdepLockDelete(*l);
        *l = nullptr;
    }
    g_pal = pal_state{};
}

int FE_PalGetNumPorts(int* count, int* first) {
    *count = board_info.uport_count;
    *first = 0;
    return 0;
}

// The port's address is the bridge address advanced by the port index, so port 0 has the bridge
// address itself.
int FE_PalGetPortInfo(int port, uint8_t mac[6]) {
    std::memcpy(mac, g_pal.bridge_mac, 6);
    mac_add(mac, port);
    return 0;
}

// A failed query reads as link down; the return value is 0 either way.
int FE_PalGetPortState(int port, int* state) {
    int up = 0;
    if (bcmx_port_link_status_get(xbcmx_port_to_lport(port), &up) < 0) up = 0;
    *state = up ? 1 : 0;
    return 0;
}

// On failure, speed and duplex keep the caller's values.
int FE_PalGetLinkParams(int port, int* speed, int* duplex) {
    bcm_port_info_t info{};
    info.action_mask = BCM_PORT_ATTR_SPEED_MASK | BCM_PORT_ATTR_DUPLEX_MASK;
    if (xbcmx_port_selective_get(port, &info) < 0) return -1;
    *speed = info.speed;
    *duplex = info.duplex;
    return 0;
}

// Both bitmaps are indexed by VLAN ID: 512 bytes are 4096 bits, one for each value of the 12-bit
// ID. They are cleared first, so they are empty when an error is returned.
int FE_PalGetPortVlans(int port, uint8_t members[512], uint8_t untagged[512]) {
    std::memset(members, 0, 512);
    std::memset(untagged, 0, 512);
    int unit = 0;
    bcm_port_t p = 0;
    if (bcmx_lport_to_unit_port(xbcmx_port_to_lport(port), &unit, &p) != 0) return PAL_E_NO_PORT;
    bcm_vlan_data_t* list = nullptr;
    int count = 0;
    const bcm_pbmp_t bit = bcm_pbmp_t(1) << p;
    if (bcm_vlan_list_by_pbmp(unit, bit, &list, &count) < 0) return -1;
    for (int i = 0; i < count; ++i) {
        const int v = list[i].vlan_tag & 0xFFF;
        if (list[i].port_bitmap & bit) bitmap_set(members, v);
        if (list[i].ut_port_bitmap & bit) bitmap_set(untagged, v);
    }
    // The list was allocated by the query above and has to be given back once its bits are copied.
    bcm_vlan_list_destroy(unit, list, count);
    return 0;
}

// Goes through two conversions: the driver's port lists become user-port bitmaps counted from 1,
// and those become the caller's bitmaps counted from 0. User port 10 thus sets bit 9. The 16 bytes
// hold 128 ports, so the loop stops there even on a larger board.
int FE_PalGetVlanPortBitmaps(uint16_t vid, uint8_t members[16], uint8_t untagged[16]) {
    held_lplist m, u;
    held_upbmp mb(board_info.uport_count), ub(board_info.uport_count);
    if (mb.b.bits == nullptr || ub.b.bits == nullptr || m.l.ports == nullptr || u.l.ports == nullptr)
        return PAL_E_BITMAPS;
    if (bcmx_vlan_port_get(vid, &m.l, &u.l) < 0) return -1;
    lplist_to_upbmp(&m.l, &mb.b);
    lplist_to_upbmp(&u.l, &ub.b);
    std::memset(members, 0, 16);
    std::memset(untagged, 0, 16);
    for (int up = 1; up <= board_info.uport_count && up <= 128; ++up) {
        if (upbmp_test(&mb.b, up)) bitmap_set(members, up - 1);
        if (upbmp_test(&ub.b, up)) bitmap_set(untagged, up - 1);
    }
    return 0;
}

PalHandlerNode* FE_PalRegPortStateCallback(PalPortStateHandler handler, void* arg) {
    PalHandlerNode* n = new_node();
    if (n == nullptr) return nullptr;
    n->state_handler = handler;
    n->argument = arg;
    FE_PDEP_GUARD(g_pal.state_lock);
    node_list_push_front(&g_pal.state_head, n);
    return n;
}

void FE_PalUnRegPortStateCallback(PalHandlerNode* handle) { unregister(g_pal.state_lock, handle); }

PalHandlerNode* FE_PalRegRcvHandler(PalRecvHandler handler, void* arg, uint32_t mask) {
    // Null stands for three refusals: a bit outside the known kinds, no memory, and a kind that is
    // already taken.
    if (mask & ~PAL_KIND_MASK_ALL) return nullptr;
    PalHandlerNode* n = new_node();
    if (n == nullptr) return nullptr;
    n->recv_handler = handler;
    n->mask = mask;
    n->argument = arg;
    // The scan and the insertion share one hold of the lock; otherwise two callers could both find
    // a kind free and both claim it. With mask 0x3 registered, a request for 0x2 is refused.
    FE_PDEP_GUARD(g_pal.recv_lock);
    for (PalHandlerNode* e = g_pal.recv_head.next; e != &g_pal.recv_head; e = e->next) {
        if (e->mask & mask) {
            FE_PdepFree(n);
            return nullptr;
        }
    }
    node_list_push_front(&g_pal.recv_head, n);
    return n;
}

void FE_PalUnRegRcvHandler(PalHandlerNode* handle) { unregister(g_pal.recv_lock, handle); }

// The caller gets a pointer 4 bytes into the DMA block, so such a frame may only be released
// through FE_PalFreeFrame, which steps back by the same 4.
uint8_t* FE_PalAllocFrame(int length) {
    if (length < 0) return nullptr;
    auto* block = static_cast<uint8_t*>(sal_dma_alloc(size_t(length) + 4, "pal_frame"));
    return block ? block + 4 : nullptr;
}

void FE_PalFreeFrame(uint8_t* frame) {
    if (frame) sal_dma_free(frame - 4);
}

// On PAL_E_NO_VLAN or PAL_E_NOT_MEMBER the caller still owns the frame. A return of 0 means the
// frame was taken over, not that it was sent. PAL_VID_NONE skips the membership check and sends
// untagged.
int FE_PalSendFrame(uint8_t* frame, int length, int port, uint16_t vid) {
    int tagged = 0;
    if (vid != PAL_VID_NONE) {
        uint8_t members[16], untagged[16];
        if (FE_PalGetVlanPortBitmaps(vid, members, untagged) != 0) return PAL_E_NO_VLAN;
        // The range test comes first because the bitmaps have only 128 bits.
        if (port < 0 || port >= 128 || !bitmap_test(members, port)) return PAL_E_NOT_MEMBER;
        tagged = bitmap_test(untagged, port) ? 0 : 1;
    }
    // From here on the buffer is the transmit path's, also when the send
    // cannot be started.
    if (xbcmx_packet_send_port(port, frame, length, tagged, release_frame) != 0) FE_PalFreeFrame(frame);
    return 0;
}

int FE_PalMcastJoin(const uint8_t mac[6], uint16_t vid, int port) {
    return xbcmx_mcast_join(mac, vid, port) < 0 ? -1 : 0;
}
int FE_PalMcastLeave(const uint8_t mac[6], uint16_t vid, int port) {
    return xbcmx_mcast_leave(mac, vid, port) < 0 ? -1 : 0;
}

// A rejected frame is left untouched, since the checks come before the move; an accepted tagged
// frame is changed in place. For an untagged frame with pkt_len 128, the length is 124 when the
// block holds all 128 bytes, but 100 when it holds only 100.
bool FL_PalParseFrame(uint8_t* data, size_t avail, size_t pkt_len, PalFrame* out) {
    frame_reader r(data, avail);
    uint8_t dst[6];
    r.get_bytes(dst, 6);
    r.seek(12);
    const bool tagged = r.get_be16() == 0x8100;
    const uint16_t vid = tagged ? uint16_t(r.get_be16() & 0xFFF) : 0;
    if (!r.ok() || std::memcmp(dst, PAL_SLOW_PROTOCOLS_MAC, 6) != 0) return false;
    uint8_t* start = data;
    size_t frame_bytes = avail;
    if (tagged) {
        // The addresses move up over the tag: the EtherType is then at 12.
        std::memmove(data + 4, data, 12);
        start = data + 4;
        frame_bytes -= 4;
    }
    // The packet length counts the FCS; the handler gets it minus 4 (never
    // more than the bytes there are).
    const size_t want = pkt_len >= 4 ? pkt_len - 4 : 0;
    *out = PalFrame{start, uint16_t(want < frame_bytes ? want : frame_bytes), vid, start, 0, 0};
    return true;
}

// Only the first data block is parsed. A frame that parses is reported as handled even when
// FL_PalDispatchFrame finds no handler for it.
int FL_PalRxHandler(int, bcm_pkt_t* pkt, void*) {
    if (pkt == nullptr || pkt->block_count < 1 || pkt->data_blocks == nullptr) return BCM_RX_NOT_HANDLED;
    int uport = 0;
    if (ulpm_to_uport(bcmx_unit_port_to_lport(pkt->rx_unit, pkt->rx_port), &uport) != 0) return BCM_RX_NOT_HANDLED;
    const int len = pkt->data_blocks[0].len;
    PalFrame frame;
    if (!FL_PalParseFrame(pkt->data_blocks[0].data, len > 0 ? size_t(len) : 0, pkt->len, &frame))
        return BCM_RX_NOT_HANDLED;
    FL_PalDispatchFrame(PAL_KIND_SLOW_PROTOCOLS, &frame, uport - 1);
    return BCM_RX_HANDLED;
}

// The handler runs within this call, and FL_PalRxHandler keeps the PalFrame on its stack, so a
// handler must not hold on to that pointer after returning.
int FL_PalDispatchFrame(uint32_t kind, PalFrame* frame, int port) {
    PalRecvHandler handler = nullptr;
    void* arg = nullptr;
    {
        FE_PDEP_GUARD(g_pal.recv_lock);
        for (PalHandlerNode* e = g_pal.recv_head.next; e && e != &g_pal.recv_head; e = e->next) {
            if (e->mask & kind) {
                handler = e->recv_handler;
                arg = e->argument;
                break;
            }
        }
    }
    if (handler == nullptr) return -1;
    frame->kind = kind;
    handler(port, frame, arg);
    return 0;
}

// A port counts as up only with both link and enable set, and handlers hear only of changes in
// that combination: link coming up on a disabled port reports nothing. Passing on value is enough,
// because the combined state can only change towards the input just set.
void FL_PalSetPortState(int port, int value, int which) {
    bool changed = false;
    {
        FE_PDEP_GUARD(g_pal.global);
        if (port < 0 || port >= g_pal.count) return;
        PalPortRec* r = g_pal.ports[port];
        (which == PAL_SET_ENABLE ? r->enable : r->link) = value != 0;
        const int combined = r->link && r->enable;
        if (combined != r->state) {
            r->state = combined;
            changed = true;
        }
    }
    if (!changed) return;
    FE_PDEP_GUARD(g_pal.state_lock);
    for (PalHandlerNode* e = g_pal.state_head.next; e && e != &g_pal.state_head; e = e->next) {
        // Queued rather than called, because the state lock is held during this walk.
        sal_dpc(port_state_dpc, &g_pal, reinterpret_cast<void*>(e->state_handler),
                reinterpret_cast<void*>(intptr_t(port)), reinterpret_cast<void*>(intptr_t(value)), e->argument);
    }
}

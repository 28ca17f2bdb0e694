// How work enters the MSTP engine and how time passes in it: the one-second
// tick with the per-port, per-tree timers, the event handler with its
// state-machine and configuration events, the BEGIN sequence, port status,
// and the VLAN-to-instance map.
#include <algorithm>
#include <cstring>

#include "core/helpers.h"
#include "core/log.h"
#include "core/sal.h"
#include "protocols/framework/pal.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/timerapi.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/mstp_engine.h"
#include "protocols/stp/mstp_lock.h"
#include "protocols/stp/mstp_queue.h"

namespace {

// Feeds work into the MSTP state machines and advances their timers. FG_MstpPost queues an event
// and at once calls FE_Mstp_EventHandler, which reads one item, dispatches it by kind to the
// machines or the configuration setters, runs pending role transitions and frees it. The
// one-second tick takes the lock itself, counts down every port's timers tree by tree and posts an
// event for those expiries a machine must act on. Configuration setters change the shared bridge
// and port records first, then run the machines that depend on them. Posting is therefore
// synchronous, and the caller must already hold MSTPLOCK.
TimerApiRec* mstp_tick;

// Decrements a running timer; true when it ran out in this call.
bool count_down(uint16_t& t) {
    // Zero means stopped. The test prevents a wrap to 65535 and makes expiry show up once: 1
    // becomes 0 and returns true, and later calls return false.
    if (t == 0) return false;
    return --t == 0;
}

void FL_MstpEnqueueTimerEvent(int code, int port, int tree) { FG_MstpPost(MSTP_QUEUE_SM, code, port, tree, nullptr, 0); }

void FL_MstpTimerHandler(TimerApiRec* timer, void*) {
    MSTP_LOCK_GUARD("mstp_sup");
    if (VG_MstpRunState != MSTP_RUNNING) return;  // the tick ends with the engine
    for (uint32_t p = 0; p < VG_MstpPortCount; ++p)
        for (int k = 0; k <= VG_MstiCount; ++k) {
            MstpEvent ev{EN_EV_TIMER, uint16_t(p), uint16_t(p), uint16_t(k), 0, nullptr};
            FL_MSTP_PortTimerSM(&ev);
        }
    // The timer is started again only after all ports are done, so the early return above is what
    // stops the tick. 1000 ms matches the whole-second unit of the timers.
    FE_TimerStart(timer, 1000);
}

// Port link duplex for an automatic point-to-point setting: 1 when it
// cannot be read.
uint32_t link_duplex(int port) {
    int speed = 0, duplex = 0;
    if (FE_PalGetLinkParams(port, &speed, &duplex) != 0) return 1;
    return duplex ? 1 : 0;
}

// Forces a selection of tree t through its Port Role Selection machine.
void force_selection(MstpEvent* ev, int tree, bool port0) {
    // Port 0's record carries the request for the whole tree. The caller's event is rewritten
    // here, so its code and tree number are not preserved.
    FG_MstpXst(0, tree).reselect = 1;
    FG_MstpXst(0, tree).selected = 0;
    ev->code = EN_EV_CONFIG;
    ev->B_InstNum = uint16_t(tree);
    if (port0) ev->port = 0;
    FE_MSTP_PortRoleSelectionSM(ev);
}

void force_selection_all(MstpEvent* ev) {
    for (int k = 0; k <= VG_MstiCount; ++k) force_selection(ev, k, true);
}

void port_down_rule(int port) {
    PortMstp& m = PG_PortMstp[port];
    if (m.bdmState == 1) {
        m.portStatus = 0;
        FE_BridgeDetectMachine(port);
    }
}

void apply_status(int port, int32_t s) {
    PortMstp& m = PG_PortMstp[port];
    // A change from 1 to 0 goes through port_down_rule, which looks at the bridge detection state;
    // other values are stored directly.
    if (s == 0 && m.portStatus == 1) port_down_rule(port);
    else m.portStatus = s;
}

void FL_PortStatus(MstpEvent* ev) {
    const int p = ev->port;
    PortMstp& m = PG_PortMstp[p];
    // An event without data counts as status 0, link down.
    const uint32_t s = ev->data != nullptr ? *static_cast<uint32_t*>(ev->data) : 0;
    apply_status(p, int32_t(s));
    // Restarts the hello countdown on link up, so the next hello event comes a full HelloTime
    // later.
    if (s == 1) m.helloWhen = FG_MstpCist(p).portTimes.HelloTime;
    // Only a port on the automatic setting follows link duplex; a forced value survives link
    // changes.
    if (PG_PPState[p] == 2) m.operPointToPointMAC = link_duplex(p);
    FL_InstanceSM(ev, s, 0, VG_MstiCount);
}

void set_bridge_priority(MstpEvent* ev, const BridgePrioParam& b) {
    MstpBridgeId& id = FG_MstpTree(b.inst).BridgeIdentifier;
    // The CIST takes the 16-bit priority as given. An MSTI gets a nibble above its MSTID: priority
    // 8 with MSTID 5 gives 8 << 12 | 5 = 0x8005.
    if (b.inst == 0) id.prio = uint16_t(b.priority);
    else id.prio = uint16_t(VG_MstpBridge.instTable[b.inst].mstid | (b.priority << 12));
    force_selection(ev, b.inst, true);
}

void set_conf_id(MstpEvent* ev, const ConfParam& c) {
    // Clearing first leaves no tail of a longer old name. The digest needs no update here, because
    // it covers only the VID-to-MSTID table.
    std::memset(VG_MstpBridge.cfgName, 0, sizeof VG_MstpBridge.cfgName);
    std::memcpy(VG_MstpBridge.cfgName, c.name, strnlen(c.name, MSTP_NAME_MAX));
    if (c.revision != MSTP_UNCHANGED) VG_MstpBridge.cfgRevision = uint16_t(c.revision);
    force_selection_all(ev);
}

// Fields equal to MSTP_UNCHANGED are skipped. Hello time, max age and forward delay live both in
// the bridge record and in the CIST's BridgeTimes, so each is written to both places to keep them
// equal.
void set_bridge_param(MstpEvent* ev, const BridgeParam& b) {
    MstpBridge& br = VG_MstpBridge;
    MstpTimes& cist = FG_MstpTree(0).BridgeTimes;
    if (b.txHoldCount != MSTP_UNCHANGED) br.txHoldCount = uint8_t(b.txHoldCount);
    if (b.helloTime != MSTP_UNCHANGED) cist.HelloTime = br.helloTime = uint16_t(b.helloTime);
    if (b.maxAge != MSTP_UNCHANGED) cist.MaxAge = br.maxAge = uint16_t(b.maxAge);
    if (b.maxHops != MSTP_UNCHANGED) {
        br.maxHops = uint8_t(b.maxHops);
        // Goes over all 16 trees rather than those in use, so an instance added later starts with
        // the current hop limit.
        for (int k = 0; k < MSTP_TREES; ++k) FG_MstpTree(k).BridgeTimes.remainingHops = br.maxHops;
        for (uint32_t p = 0; p < VG_MstpPortCount; ++p) {
            FG_MstpCist(int(p)).portTimes = cist;
            for (int k = 1; k < MSTP_TREES; ++k) FG_MstpXst(int(p), k).portTimes = FG_MstpTree(k).BridgeTimes;
        }
    }
    if (b.forwardDelay != MSTP_UNCHANGED) cist.ForwardDelay = br.forwardDelay = uint16_t(b.forwardDelay);
    if (b.migrateTime != MSTP_UNCHANGED) br.migrateTime = uint8_t(b.migrateTime);
    force_selection_all(ev);
    if (b.forceVersion == MSTP_UNCHANGED) return;
    br.forceVersion = uint8_t(b.forceVersion);
    // A new protocol version concerns every port's migration machine. Each gets its own event,
    // with the version already stored.
    for (uint32_t p = 0; p < VG_MstpPortCount; ++p) {
        MstpEvent e{EN_EV_CONFIG, uint16_t(p), uint16_t(p), 0, 0, nullptr};
        FE_MSTP_PortMigrateSM(&e);
    }
}

void set_port_param(MstpEvent* ev, const PortParam& pp) {
    const int p = pp.port;
    PortMstp& m = PG_PortMstp[p];
    if (pp.status != MSTP_UNCHANGED) apply_status(p, pp.status);
    if (pp.adminP2P != MSTP_UNCHANGED) {
        // Value 2 selects automatic and takes the result from link duplex; any other value is
        // forced and stored as given.
        PG_PPState[p] = pp.adminP2P == 2 ? 2 : 0;
        m.operPointToPointMAC = pp.adminP2P == 2 ? link_duplex(p) : uint32_t(pp.adminP2P);
    }
    if (pp.mcheck != MSTP_UNCHANGED) m.mcheck = uint32_t(pp.mcheck);
    if (pp.helloTime != MSTP_UNCHANGED) m.portHelloTime = uint16_t(pp.helloTime);
    if (pp.adminEdge != MSTP_UNCHANGED) {
        m.AdminEdge = uint32_t(pp.adminEdge);
        // Forgets received BPDUs and returns to the EDGE state before the machine runs, so it
        // judges the new AdminEdge setting from a fresh start.
        m.rcvdBpdu = 0;
        m.bdmState = 0;
        FE_BridgeDetectMachine(p);
    }
    MstpEvent e{EN_EV_PORT_STATUS, uint16_t(p), uint16_t(p), 0, 0, nullptr};
    if (pp.status != MSTP_UNCHANGED && m.portEnabled) FL_InstanceSM(&e, uint32_t(pp.status), 0, VG_MstiCount);
    if (pp.mcheck != MSTP_UNCHANGED) {
        // The event was built as a port status change; the code is switched so that the migration
        // machine sees a configuration change.
        e.code = EN_EV_CONFIG;
        FE_MSTP_PortMigrateSM(&e);
    }
    (void)ev;
}

void set_port_inst_param(MstpEvent* ev, const PortInstParam& pi) {
    XstPortRec& x = FG_MstpXst(pi.port, pi.inst);
    const uint16_t number = uint16_t(pi.port + 1);
    if (pi.pathCost != MSTP_UNCHANGED) x.pathCost = uint32_t(pi.pathCost);
    // The external path cost belongs to the CIST record alone, so a value sent for an MSTI is
    // ignored.
    if (pi.inst == 0 && pi.extPathCost != MSTP_UNCHANGED) x.extPathCost = uint32_t(pi.extPathCost);
    if (pi.priority != MSTP_UNCHANGED) {
        x.portPrio = uint8_t(pi.priority);
        // The CIST priority fills the high byte and the MSTI priority the top nibble. For port
        // number 5, CIST priority 128 and MSTI priority 8 both give 0x8005.
        x.portId = pi.inst == 0 ? uint16_t(pi.priority << 8 | number) : uint16_t(pi.priority << 12 | number);
    }
    // The request is marked on the changed port itself, unlike force_selection, which uses port 0.
    // It is made even if no field changed.
    x.reselect = 1;
    x.selected = 0;
    ev->code = EN_EV_CONFIG;
    ev->B_InstNum = uint16_t(pi.inst);
    ev->port = uint16_t(pi.port);
    FE_MSTP_PortRoleSelectionSM(ev);
}

// Moves VLANs first..last between the instance and the CIST (remove moves
// them back to the CIST).
void move_vlans(const VidParam& v, bool add) {
    uint8_t exists[PDEP_VLAN_BITMAP_BYTES];
    FE_PdepGetVlanBitmap(exists);
    const int stg = VG_MstpBridge.instTable[v.inst].stgId;
    for (int vid = v.first; vid <= v.last && vid <= MSTP_VID_LAST; ++vid) {
        if (add) {
            bitmap_set(VG_MstpBridge.instVlans[v.inst], vid);
            bitmap_clear(VG_MstpBridge.instVlans[0], vid);
        } else {
            bitmap_clear(VG_MstpBridge.instVlans[v.inst], vid);
            bitmap_set(VG_MstpBridge.instVlans[0], vid);
        }
        // The instance bitmaps record each VID in the range, but only VLANs present in the switch
        // are moved between spanning tree groups.
        if (!bitmap_test(exists, vid)) continue;
        if (add) FE_PdepStgVlanAdd(stg, uint16_t(vid));
        else FE_PdepStgVlanRemove(stg, uint16_t(vid));
    }
    // The digest is built from the instance bitmaps, so it is recomputed once after the whole
    // range has moved.
    FE_SetConfigDigest(VG_MstpBridge.cfgDigest);
}

}  // namespace

void FE_SetVidToMstId(MstpEvent* ev, const VidParam& v) {
    MstpBridge& b = VG_MstpBridge;
    const int k = v.inst;
    // The count goes up by one whatever the index, so MSTIs must be added in order: the new index
    // has to be the old count plus one. It is raised before the digest is computed, because the
    // digest walks instances 0..VG_MstiCount.
    if (k != 0) VG_MstiCount = uint8_t(VG_MstiCount + 1);
    uint8_t exists[PDEP_VLAN_BITMAP_BYTES];
    FE_PdepGetVlanBitmap(exists);
    for (int vid = v.first; vid <= v.last && vid <= MSTP_VID_LAST; ++vid) {
        bitmap_set(b.instVlans[k], vid);
        // MSTID 0 is the CIST: its VLANs are only recorded in the bitmap, with no group change.
        if (v.mstid == 0) continue;
        bitmap_clear(b.instVlans[0], vid);
        if (bitmap_test(exists, vid)) FE_PdepStgVlanAdd(VG_MstpNextGroup, uint16_t(vid));
    }
    // Remembers the group that received the VLANs, which move_vlans later looks up. The entry must
    // be written before the digest, which reads the MSTID from it.
    b.instTable[k] = MstpInstEntry{uint8_t(VG_MstpNextGroup), v.mstid};
    VG_MstpNextGroup += 1;
    VG_MstpInstSet = uint16_t(VG_MstpInstSet | 1u << k);
    FE_SetConfigDigest(b.cfgDigest);
    // The CIST needs only the map and digest; the steps below start up a new MSTI.
    if (k == 0) return;
    FG_MstpXst(0, k).reselect = 1;
    FG_MstpXst(0, k).selected = 0;
    MstpBridgeId& id = FG_MstpTree(k).BridgeIdentifier;
    // Keeps the priority nibble and replaces the index used as extension: instance 2 with MSTID
    // 100 goes from 0x1002 to 0x1064.
    id.prio = uint16_t((id.prio & 0xF000) | v.mstid);
    for (uint32_t p = 0; p < VG_MstpPortCount; ++p) FG_MstpXst(int(p), k).mstid = v.mstid;
    // A separate pass, so that every port's record already carries the MSTID when the first
    // machine runs. Copying the event leaves the caller's untouched.
    for (uint32_t p = 0; p < VG_MstpPortCount; ++p) {
        MstpEvent e = *ev;
        e.code = EN_EV_CONFIG;
        e.B_InstNum = uint16_t(k);
        e.port = e.txPort = uint16_t(p);
        FE_MSTP_PortStateRestart(&e);
        FE_MSTP_PortInformationSM(&e);
    }
}

int FE_MstpCreateTimerid() {
    mstp_tick = FE_TimerCreate(FL_MstpTimerHandler, nullptr);
    if (mstp_tick == nullptr) {
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_MSTP, "%s, Line%d:timerCreate Failed", "FE_MstpCreateTimerid", 5905);
        return 402;
    }
    FE_TimerStart(mstp_tick, 1000);
    return 0;
}

void FE_MstpDeleteTimerid() {
    if (mstp_tick != nullptr) FE_TimerDelete(mstp_tick);
    // Clearing the pointer makes a second call harmless and lets a later create start anew.
    mstp_tick = nullptr;
}

void FL_MSTP_PortTimerSM(MstpEvent* ev) {
    const int p = ev->port;
    const int k = ev->B_InstNum;
    PortMstp& m = PG_PortMstp[p];
    XstPortRec& x = FG_MstpXst(p, k);
    bool hello = false, mdelay = false;
    // These timers belong to the port, not to a tree. Counting them only for tree 0 keeps them at
    // one step a second; with three MSTIs they would otherwise run four times too fast.
    if (k == 0) {
        if (m.txCount != 0) --m.txCount;
        mdelay = count_down(m.mdelayWhile);
        hello = count_down(m.helloWhen);
    }
    count_down(x.tcWhile);  // read by the Port Transmit machine; posts nothing
    const bool info = count_down(x.rcvdInfoWhile);
    bool role = false;
    // While the port has the root role, rrWhile is held at its value instead of counting down.
    if (x.role != EN_ROLE_ROOT) role |= count_down(x.rrWhile);
    if (x.role == EN_ROLE_ROOT || x.role == EN_ROLE_DESIGNATED || (k != 0 && x.role == EN_ROLE_MASTER)) {
        // The |= form calls count_down for both timers; a short-circuit || would skip the second
        // when the first expires. Several expiries in one tick share a single role event.
        role |= count_down(x.rbWhile);
        role |= count_down(x.fdWhile);
    }
    // Events are posted only after all countdowns, because each post runs machines at once and
    // they may change the same timers. A hello that expires on a disabled port posts nothing, and
    // helloWhen then stays at 0 until something reloads it.
    if (hello && m.portEnabled) FL_MstpEnqueueTimerEvent(EN_EV_HELLO, p, 0);
    if (info) FL_MstpEnqueueTimerEvent(EN_EV_INFO_AGED, p, k);
    if (role) FL_MstpEnqueueTimerEvent(EN_EV_ROLE_TIMER, p, k);
    if (mdelay) FL_MstpEnqueueTimerEvent(EN_EV_MIGRATE, p, 0);
}

int FG_MstpPost(int kind, int code, int port, int tree, void* data, uint16_t len) {
    auto* ev = static_cast<MstpEvent*>(sal_alloc(sizeof(MstpEvent), "Proto"));
    if (ev == nullptr) {
        // A configuration block belongs to the event from the moment of the call, so it is freed
        // even when no event could be allocated; the caller must not free it.
        if (kind == MSTP_QUEUE_CONFIG) sal_free(data);
        return MSTP_E_NO_MEMORY;
    }
    *ev = MstpEvent{code, uint16_t(port), uint16_t(port), uint16_t(tree), len, data};
    if (int r = FE_WriteToQueue(&VG_MstpQ, kind, ev)) {
        // Not linked, so not handled: the event and a block it owns go.
        if (kind == MSTP_QUEUE_CONFIG || code == EN_EV_PORT_STATUS || code == EN_EV_DUPLEX) sal_free(data);
        sal_free(ev);
        return r;
    }
    // The work is done before this function returns, so a configuration, port status or duplex
    // block may already be freed. The handler's own result is dropped: 0 says the event was
    // queued, not that the machines succeeded.
    FE_Mstp_EventHandler();
    return 0;
}

int FE_Mstp_EventHandler() {
    QueueData* item = FE_ReadQueue(&VG_MstpQ);
    if (item == nullptr) return 0;
    int r = 0;
    if (item->kind == MSTP_QUEUE_SM) r = FL_StateMachine(item->event);
    else if (item->kind == MSTP_QUEUE_CONFIG) r = FL_SetConfigHandler(item->event);
    // A timer that ran out (rrWhile above all) may be what another port's
    // machine waits for.
    if (item->kind == MSTP_QUEUE_SM && item->event->code == EN_EV_ROLE_TIMER)
        FL_MstpRerunOtherPrts(item->event, item->event->port);
    // Runs the role transition machines marked during the event, including those marked just
    // above, before the event is released.
    FL_MstpRunPendingPrts();
    // Frees the event and its queue item only; a data block is the business of the function that
    // handled it.
    sal_free(item->event);
    sal_free(item);
    return r;
}

int FL_StateMachine(MstpEvent* ev) {
    switch (ev->code) {
        case EN_EV_BEGIN: BridgeInit(ev); return 0;
        case EN_EV_BPDU: return FE_MSTP_ReceiveSM(ev);
        case EN_EV_HELLO: return FE_MSTP_PortTransmitSM(ev);
        case EN_EV_ROLE_TIMER: return FE_MSTP_PortRoleTransitionSM(ev);
        case EN_EV_PORT_STATUS:
            FL_PortStatus(ev);
            // The status block is owned by the event and is freed once FL_PortStatus has read it.
            sal_free(ev->data);
            return 0;
        case EN_EV_DUPLEX:
            // A missing block sets the port to not point-to-point.
            PG_PortMstp[ev->port].operPointToPointMAC = ev->data ? *static_cast<uint32_t*>(ev->data) : 0;
            sal_free(ev->data);
            return 0;
        case EN_EV_INFO_AGED: return FE_MSTP_PortInformationSM(ev);
        case EN_EV_MIGRATE: return FE_MSTP_PortMigrateSM(ev);
        default: return 0;
    }
}

// The codes here are a numbering of their own, apart from MstpEventCode: 1 sets the configuration
// identifier and is no BPDU. The code alone decides the type data is cast to, so the poster must
// pair them correctly. The block is freed here after the switch, so no setter may free it or keep
// a pointer into it.
int FL_SetConfigHandler(MstpEvent* ev) {
    if (ev->data == nullptr) return 0;
    void* data = ev->data;
    switch (ev->code) {
        case 0: set_bridge_priority(ev, *static_cast<BridgePrioParam*>(data)); break;
        case 1: set_conf_id(ev, *static_cast<ConfParam*>(data)); break;
        case 2: set_bridge_param(ev, *static_cast<BridgeParam*>(data)); break;
        case 3: set_port_param(ev, *static_cast<PortParam*>(data)); break;
        case 4: set_port_inst_param(ev, *static_cast<PortInstParam*>(data)); break;
        case 6: FE_SetVidToMstId(ev, *static_cast<VidParam*>(data)); break;
        case 13: move_vlans(*static_cast<VidParam*>(data), false); break;
        case 14: move_vlans(*static_cast<VidParam*>(data), true); break;
        default: break;
    }
    sal_free(data);
    return 0;
}

void BridgeInit(MstpEvent* ev) {
    for (uint32_t p = 0; p < VG_MstpPortCount; ++p) {
        // The copy keeps the BEGIN code while the port and tree numbers change.
        MstpEvent e = *ev;
        e.port = e.txPort = uint16_t(p);
        e.B_InstNum = 0;
        FE_MSTP_ReceiveSM(&e);
        FE_MSTP_PortMigrateSM(&e);
        FE_BridgeDetectMachine(int(p));
        // Covers the idle trees too, so a record above VG_MstiCount has been through BEGIN before
        // its instance is added.
        for (int k = 0; k < MSTP_TREES; ++k) {
            e.B_InstNum = uint16_t(k);
            FE_MSTP_PortInformationSM(&e);
            FE_MSTP_PortRoleSelectionSM(&e);
            FE_MSTP_PortRoleTransitionSM(&e);
            FE_MSTP_PortStateTransitionSM(&e);
            FE_MSTP_TopologyChangeSM(&e);
        }
        // The loop leaves tree 15 in the event, and the transmit machine runs once per port, on
        // the CIST.
        e.B_InstNum = 0;
        FE_MSTP_PortTransmitSM(&e);
    }
}

void FL_InstanceSM(MstpEvent* ev, uint32_t status, int first, int last) {
    const int p = ev->port;
    PortMstp& m = PG_PortMstp[p];
    // The old state is saved before it is overwritten, as the test below needs both to recognise a
    // port going down.
    const uint32_t was = m.portEnabled;
    m.portEnabled = status;
    FE_MSTP_PortMigrateSM(ev);
    for (int k = first; k <= last; ++k) {
        XstPortRec& x = FG_MstpXst(p, k);
        x.reselect = 1;
        x.selected = 0;
        MstpEvent e = *ev;
        e.B_InstNum = uint16_t(k);
        // Only an enabled port going down through a port status event counts as a topology change.
        // This port's machine is run with rcvdTc set, then every other port's with a propagation
        // event for the same tree.
        if (was && status == 0 && ev->code == EN_EV_PORT_STATUS) {
            x.rcvdTc = 1;
            FE_MSTP_TopologyChangeSM(&e);
            for (uint32_t q = 0; q < VG_MstpPortCount; ++q) {
                if (int(q) == p) continue;
                MstpEvent o = e;
                o.code = EN_EV_TC_PROP;
                o.port = o.txPort = uint16_t(q);
                FE_MSTP_TopologyChangeSM(&o);
            }
        }
        // Runs last for each tree, when portEnabled and the reselect request are already in place.
        FE_MSTP_PortInformationSM(&e);
    }
}

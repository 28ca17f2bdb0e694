// RSTP port events: link changes, trunk changes, the 1 s information tick
// that folds in 802.1X decisions and trunk changes, the refresh of every
// port's facts, and the automatic path cost.
//
// Lock order: "RSTP_Trunk", then "DeviceDB", then "RSTPGARP"; "DeviceDB"
// is given back before the engine operations run.
#include "core/board_info.h"
#include "core/log.h"
#include "core/sal.h"
#include "lport/bcmx.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/proto_sup.h"
#include "protocols/framework/xbcmx.h"
#include "protocols/stp/rstp_data.h"

namespace {

// Feeds port facts from link scan, trunk management and 802.1X into the RSTP engine, with
// cvar_switch as the shared store. Link reports go through FL_RstpPortLinkEvent, which turns a
// member's event into one for its trunk's port, and FL_RstpSetPortLink then changes the port under
// the bridge lock and runs its machines. The trunk callback sends its link events at once but
// leaves the rest to the next information tick by setting a flag under g_trunk_mutex. That tick
// calls FE_Rstp_PortRefresh, which reads the hardware again and corrects what has drifted.
sal_mutex_t g_trunk_mutex = nullptr;
// Set by the trunk callback, read and cleared by the information tick, both under g_trunk_mutex,
// so a change between two ticks is kept for the later one.
int32_t VG_RstpTrunkChanged = 0;
TimerApiRec* g_info_timer = nullptr;

// The switch state of a port that runs without RSTP: forwarding when it is
// enabled and up, disabled otherwise.
void set_plain_port_state(int uport, const bcm_port_info_t& info) {
    FE_ProtoSupSetPortStpState(-1, uport, info.enable && info.link_status ? BCM_STG_STP_FORWARD : BCM_STG_STP_DISABLE);
}

// Stays -1 if nothing could be read, so a failed read does not pass for the automatic path cost,
// which is 0.
int admin_item(int uport, int item) {
    int v = -1;
    FE_Rstp_GetPortParam(uport, &v, item);
    return v;
}

// Whether the engine has the port's link up.
bool port_operational(int uport) {
    if (uport < 1 || uport > RSTP_MAX_PORTS) return false;
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    return VG_RstpRunning == 1 && rstp_port(uport).B_macOperational;
}

// Brings a former trunk member down and up again as a port of its own.
void relink_port(int uport) {
    const DevicePortRec& r = cvar_switch.ports[uport - 1];
    // A member that is down or not let in by 802.1X has nothing to bring up. For the others the
    // down has to come first, as FL_RstpSetPortLink acts only when B_macOperational changes.
    if (!r.link_up || !r.auth_applied) return;
    FL_RstpPortLinkEvent(0, uport, 0);
    FL_RstpPortLinkEvent(0, uport, 1);
}

// m.bits is tested on each pass, so a set without a bit map gives no calls.
void for_each_member(const upbmp& m, void (*fn)(int)) {
    for (int u = 1; m.bits && u <= cvar_switch.config.num_ports; ++u)
        if (upbmp_test(&m, u)) fn(u);
}

// Folds the trunk flag and the 802.1X decisions into one value that picks the refresh: -1 redoes
// everything, links included, while 12 (4 + 8) looks only at the automatic path cost and
// point-to-point state.
void FL_RstpInfoUpdateTimerHandler(void*, TimerApiRec*) {
    if (cvar_switch.mode != PROTO_MODE_RSTP) return;
    sal_mutex_guard g(g_trunk_mutex);
    int changed = VG_RstpTrunkChanged;
    VG_RstpTrunkChanged = 0;
    for (int p = 1; p <= cvar_switch.config.num_ports; ++p) {
        DevicePortRec& r = cvar_switch.ports[p - 1];
        if (r.auth_reported == r.auth_applied) continue;
        // FL_RstpPortLinkEvent reads auth_applied, not auth_reported, so a new decision needs the
        // full refresh with its link events to take effect.
        changed = 1;
        FE_PDEP_GUARD(cvar_switch.lock);
        r.auth_applied = r.auth_reported;
    }
    FE_Rstp_PortRefresh(changed ? -1 : 12);
}

}  // namespace

sal_mutex_t rstp_trunk_mutex() { return g_trunk_mutex; }

void rstp_trunk_mutex_create() {
    g_trunk_mutex = sal_mutex_create("RSTP_Trunk");
    if (g_trunk_mutex == nullptr) log_text(LOG_LEVEL_ERROR, LOG_MODULE_RSTP, "Trunk Mutex create failed!");
}

void FL_RstpLinkScanCallback(bcmx_lport_t lport, bcm_port_info_t* info) {
    int p = 0;
    if (ulpm_to_uport(lport, &p) != 0 || info == nullptr) return;
    // Done before the mode test, so the port record stays current while RSTP is off.
    FE_ProtoSupUpdatePortInfo(p, info);
    if (cvar_switch.mode != PROTO_MODE_RSTP) return;
    if (FE_ProtoSupPortRec(p).rstp_enabled == 0) {
        set_plain_port_state(p, *info);
        return;
    }
    // An admin cost of 0 means that the cost follows the speed, which may have changed with the
    // link. The new cost goes into cvar_switch first, and setting 0 again then hands it to the
    // engine.
    if (admin_item(p, RSTP_ITEM_ADMIN_PATH_COST) == 0) {
        FL_RstpUpdateAutoPathCost(p);
        FE_Rstp_SetPortPathCost(p, 0);
    }
    if (admin_item(p, RSTP_ITEM_ADMIN_P2P) == RSTP_P2P_AUTO) FE_Rstp_SetPortAdminP2P(p, RSTP_P2P_AUTO);
    // Link scan reports only changes, so an up report for a port the engine
    // already runs means the engine read the link itself before (RSTP
    // starting while the start-up held the reports, before the saved port
    // settings were in): the port starts again, as after a down and up.
    if (info->link_status && port_operational(p)) FL_RstpPortLinkEvent(0, p, 0);
    FL_RstpPortLinkEvent(0, p, info->link_status);
}

// Port numbers are 1-based here and 0-based in the xbcmx_trunk calls, hence uport - 1 on the way
// in and master + 1 on the way out.
void FL_RstpPortLinkEvent(int bridge, int uport, int link) {
    if (uport < 1 || uport > cvar_switch.config.num_ports) return;
    // A port that 802.1X has not let in counts as down whatever its link says.
    const int up = link && cvar_switch.ports[uport - 1].auth_applied ? 1 : 0;
    const int master = xbcmx_trunk_master_port(&cvar_switch, uport - 1);
    if (master < 0) {
        FL_RstpSetPortLink(bridge, up, uport);
        return;
    }
    // The trunk's port goes up with its first active member and down with
    // its last; member events in between change nothing.
    const int active = xbcmx_trunk_active_count(&cvar_switch, uport - 1);
    // The count has to include the event already. When two members come up in turn the count is 1,
    // which is passed on, then 2, which is not; when they go down it is 1, which is not, then 0,
    // which is.
    if (active == 0 && !up) FL_RstpSetPortLink(bridge, 0, master + 1);
    else if (active == 1 && up) FL_RstpSetPortLink(bridge, 1, master + 1);
}

// Works in two rounds. On an up, the machines first run with B_begin set and no queue, which gives
// them their start values; the second round runs with B_begin cleared and a queue, so that the
// real transitions follow. A call that changes nothing stops before the second round.
void FL_RstpSetPortLink(int, int up, int port) {
    if (port < 1 || port > RSTP_MAX_PORTS) return;
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return;
    RstpPort& p = rstp_port(port);
    bool changed = false;
    if (!up && p.B_macOperational) {
        // With this at 0 the second round takes Port Information into PIM_DISABLED, which asks for
        // a new role selection.
        p.B_portEnabled = 0;
        p.B_macOperational = 0;
        FL_RstpEdgeDetectSm(0, port);
        changed = true;
    } else if (up && !p.B_macOperational) {
        p.B_macOperational = 1;
        // A port that is administratively off has its link noted but runs no machine, so changed
        // stays false.
        if (p.B_macEnabled && p.B_adminPortState) {
            p.B_portEnabled = 1;
            p.B_begin = 1;
            FL_RstpStateTransSm(0, port, nullptr);
            FL_RstpRoleTransSm(0, port, nullptr);
            FL_RstpTopoChangeSm(0, port, nullptr);
            FL_RstpMigrationSm(0, port, nullptr);
            FL_RstpTransmitSm(0, port, nullptr);
            FL_RstpPortInfoSm(0, port, nullptr, nullptr);
            FL_RstpEdgeDetectSm(0, port);
            p.B_begin = 0;
            changed = true;
        }
    }
    if (!changed) return;
    RstpCallQueue* q = rstp_queue_alloc();
    if (q == nullptr) return;
    FL_RstpMigrationSm(0, port, q);
    FL_RstpRunCallQueue(q, nullptr);
    FL_RstpPortInfoSm(0, port, nullptr, q);
    FL_RstpRunCallQueue(q, nullptr);
    FL_RstpEdgeDetectSm(0, port);
    rstp_queue_free(q);
}

void FL_RstpTrunkChangeCallback(const trunkmgr_cb* rec) {
    if (rec == nullptr) return;
    sal_mutex_guard g(g_trunk_mutex);
    if (rec->event == TRUNKMGR_EVENT_CREATE || rec->event == TRUNKMGR_EVENT_MODIFY) {
        int first = 0;
        for (int u = 1; rec->members.bits && u <= cvar_switch.config.num_ports && !first; ++u)
            if (upbmp_test(&rec->members, u)) first = u;
        if (first && xbcmx_trunk_active_count(&cvar_switch, first - 1) >= 1) {
            {
                FE_PDEP_GUARD(cvar_switch.lock);
                // The flags are cleared before the down event is sent, because
                // FL_RstpPortLinkEvent passes a trunk's down on only when no member counts as
                // active.
                for_each_member(rec->members, [](int u) { cvar_switch.ports[u - 1].link_up = 0; });
            }
            FL_RstpPortLinkEvent(0, first, 0);
        }
    }
    if (rec->event == TRUNKMGR_EVENT_DELETE) for_each_member(rec->members, relink_port);
    if (rec->event == TRUNKMGR_EVENT_MODIFY) {
        // Finds the ports that left the trunk: with old members 1, 2, 3 and new members 1, 2, only
        // port 3 is linked anew.
        for (int u = 1; rec->old_members.bits && u <= cvar_switch.config.num_ports; ++u)
            if (upbmp_test(&rec->old_members, u) && !(rec->members.bits && upbmp_test(&rec->members, u))) relink_port(u);
    }
    // Makes the next information tick a full refresh, which reads each port's link again and works
    // out cost and point-to-point state for the new membership.
    VG_RstpTrunkChanged = 1;
}

int FL_RstpCreateInfoTimer() {
    TimerApiRec* t = wpTimerCreate(WP_TIMER_PERIODIC, FL_RstpInfoUpdateTimerHandler);
    if (t == nullptr) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_RSTP, "Fail to create info update timer");
        return RSTP_E_TIMER_CREATE;
    }
    const wpTime period{1000, 0, 0};
    if (wpTimerSetTime(t, &period, 0, nullptr) != 0) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_RSTP, "Fail to set info update timer param");
        wpTimerDelete(t);
        return RSTP_E_TIMER_START;
    }
    g_info_timer = t;
    log_text(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "Add registration of Info update timer done...");
    return RSTP_OK;
}

void FL_RstpDeleteInfoTimer() {
    // Makes a second delete, or one after a failed create, do nothing.
    if (g_info_timer == nullptr) return;
    wpTimerDelete(g_info_timer);
    g_info_timer = nullptr;
    log_text(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "Remove registration of Info update timer done...");
}

// mask selects the work: bits 1 and 2 the link event, bit 4 the automatic path cost, bit 8 the
// automatic point-to-point state. The port record is updated whatever the mask, and outside RSTP
// mode each port is simply set to forwarding.
int FE_Rstp_PortRefresh(int mask) {
    for (int p = 1; p <= cvar_switch.config.num_ports; ++p) {
        if (cvar_switch.mode != PROTO_MODE_RSTP) {
            FE_ProtoSupSetPortStpState(-1, p, BCM_STG_STP_FORWARD);
            continue;
        }
        // Only the facts the engine uses: every other attribute would cost
        // a walk over the chip's registers for each port every second.
        bcm_port_info_t info{};
        info.action_mask = BCM_PORT_ATTR_ENABLE_MASK | BCM_PORT_ATTR_LINKSTAT_MASK | BCM_PORT_ATTR_SPEED_MASK |
                           BCM_PORT_ATTR_DUPLEX_MASK;
        bcmx_lport_t lp = BCMX_LPORT_INVALID;
        // A port that cannot be mapped or read counts as all zero, that is, disabled with its link
        // down.
        if (uport_to_ulpm(p, &lp) != 0 || bcmx_port_selective_get(lp, &info) < 0) info = bcm_port_info_t{};
        FE_ProtoSupUpdatePortInfo(p, &info);
        if (FE_ProtoSupPortRec(p).rstp_enabled == 0) {
            set_plain_port_state(p, info);
            continue;
        }
        if (mask & 3) FL_RstpPortLinkEvent(0, p, info.link_status);
        if (!(mask & 12)) continue;
        RstpPortStatus st;
        if (FE_Rstp_GetPortInfo(0, p, &st) != RSTP_OK) continue;
        if ((mask & 4) && st.admin_path_cost == 0) {
            FL_RstpUpdateAutoPathCost(p);
            // The engine's cost is compared with the one just worked out, so that the tick calls
            // the setter only when they differ.
            if (st.path_cost != uint32_t(FE_ProtoSupPortRec(p).rstp_path_cost)) FE_Rstp_SetPortPathCost(p, 0);
        }
        if ((mask & 8) && st.admin_p2p == RSTP_P2P_AUTO && st.oper_p2p != info.duplex)
            FE_Rstp_SetPortAdminP2P(p, RSTP_P2P_AUTO);
    }
    return RSTP_OK;
}

int FL_RstpUpdateAutoPathCost(int uport) {
    if (uport < 1 || uport > cvar_switch.config.num_ports) return 0;
    FE_PDEP_GUARD(cvar_switch.lock);
    int speed = cvar_switch.ports[uport - 1].speed;
    const int master = xbcmx_trunk_master_port(&cvar_switch, uport - 1);
    if (master < 0) {
        cvar_switch.ports[uport - 1].rstp_path_cost = int32_t(rstp_auto_cost(speed));
        return 0;
    }
    const int active = xbcmx_trunk_active_count(&cvar_switch, master);
    // A member that is down may have speed 0; the trunk's speed then stands in, and 100 if that is
    // unknown too.
    if (speed == 0) speed = xbcmx_trunk_speed_get(&cvar_switch, master);
    if (speed <= 0) speed = 100;
    uint32_t cost = rstp_auto_cost(speed);
    // The members of a trunk share one cost, that of a single link divided by the active members:
    // a link cost of 20000 with two active members gives 10000.
    if (active > 1) cost /= uint32_t(active);
    const int tid = trunkmgr_port_trunk_get(uport);
    upbmp members{};
    if (tid < 0 || trunkmgr_trunk_members_get(tid, &members) != 0) return 0;
    for (int u = 1; u <= cvar_switch.config.num_ports; ++u)
        if (upbmp_test(&members, u)) cvar_switch.ports[u - 1].rstp_path_cost = int32_t(cost);
    // The member set belongs to this method once it has been fetched, so it is freed after the
    // loop.
    upbmp_free(&members);
    return 0;
}

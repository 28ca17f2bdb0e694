// The life of the MSTP engine and every road by which work reaches it:
// module start, enable and disable, the engine's start with its defaults and
// its stop, link, trunk and 802.1X facts, the port restart after a change of
// the MST configuration, the BPDU receive callback and the transmit port of
// a trunk.
#include <cstring>

#include "core/log.h"
#include "core/sal.h"
#include "lport/bcmx_notify.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_rx.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "protocols/framework/bpdu.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/proto_sup.h"
#include "protocols/framework/timerapi.h"
#include "protocols/framework/xbcmx.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/mstp_engine.h"
#include "protocols/stp/mstp_lock.h"
#include "protocols/stp/mstp_main.h"
#include "protocols/stp/mstp_queue.h"

// Turns link scans, trunk changes, a periodic poll and received frames into events for the state
// machines, and starts and stops what feeds them. Link facts pass through FL_MstpPortLinkChange,
// which folds trunk members into their master port, to FE_PortStateChange, which posts only real
// changes. VG_MstpRunState, tested under the engine lock, decides whether a fact is posted or
// dropped. FE_Mstp_ModuleInit must run before FE_Mstp_Enable, because it creates that lock and the
// trunk mutex. Port indexes are zero-based here, while uports count from 1, hence the many +1 and
// -1 steps.
FE_PdepLock VG_MstpLock;
int32_t VG_MstpDefaultGroup = 1;

namespace {

int32_t initialised;
sal_mutex_t trunk_mutex;  // "MSTP_Trunk": guards trunk_changed
int32_t trunk_changed;
TimerApiRec* info_timer;

constexpr uint32_t MSTP_RX_FLAGS = 0xc0ff;
constexpr int MSTP_RX_PRIORITY = 102;

void mstp_log(int level, const char* text) { log_text(level, LOG_MODULE_MSTP, text); }

void set_mode(uint32_t mode) {
    FE_PDEP_GUARD(cvar_switch.lock);
    cvar_switch.mode = mode;
}

// Fills info from the driver with all attributes requested. False means that the uport has no
// logical port or that the query failed, and the caller should then skip the port.
bool port_info(int index, bcm_port_info_t* info) {
    *info = bcm_port_info_t{};
    bcmx_lport_t lp = -1;
    if (uport_to_ulpm(index + 1, &lp) != 0) return false;
    info->action_mask = BCM_PORT_ATTR_ALL_MASK;
    return bcmx_port_info_get(lp, info) >= 0;
}

// Gives 0 while the port table does not exist, so loops bounded by it never touch a null table.
int db_ports() { return cvar_switch.ports != nullptr ? cvar_switch.config.num_ports : 0; }

const DevicePortRec* db_port(int index) {
    return index >= 0 && index < db_ports() ? &cvar_switch.ports[index] : nullptr;
}

// Posts a port fact with its 32-bit data word and handles it.
void post_word(int code, int port, uint32_t value) {
    auto* word = static_cast<uint32_t*>(sal_alloc(sizeof(uint32_t), "Proto"));
    // Without memory the fact is dropped silently, as there is no result to tell the caller.
    if (word == nullptr) return;
    *word = value;
    FG_MstpPost(MSTP_QUEUE_SM, code, port, 0, word, 0);
}

// Seeds portEnabled directly, counting a failed query as down, and posts only the ports that are
// up. While the seeded value stands, a later FE_PortStateChange with the same state posts nothing.
void FL_InitPortStatus() {
    for (uint32_t i = 0; i < VG_MstpPortCount; ++i) {
        int up = 0;
        if (FE_PdepGetPortLinkUp(int(i) + 1, &up) != 0) up = 0;
        PG_PortMstp[i].portEnabled = up ? 1 : 0;
        if (up) post_word(EN_EV_PORT_STATUS, int(i), 1);
    }
}

void FL_MstpInfoUpdateTimerHandler(void*, TimerApiRec*) {
    int changed;
    {
        // The flag is read and cleared in one hold, so a trunk change arriving later is kept for
        // the next tick. The mutex is released before the poll below.
        sal_mutex_guard g(trunk_mutex);
        changed = trunk_changed;
        trunk_changed = 0;
    }
    for (int i = 0; i < db_ports(); ++i) {
        DevicePortRec& r = cvar_switch.ports[i];
        if (r.auth_reported == r.auth_applied) continue;
        FE_PDEP_GUARD(cvar_switch.lock);
        // FL_MstpPortLinkChange judges ports by auth_applied, so a reported 802.1X result takes
        // effect here, on a tick, and the poll that follows carries it to the engine.
        r.auth_applied = r.auth_reported;
        changed = 1;
    }
    if (changed) FL_MstpPollPortStatus(-1);
}

int FL_MstpCreateInfoTimer() {
    info_timer = wpTimerCreate(WP_TIMER_PERIODIC, FL_MstpInfoUpdateTimerHandler);
    if (info_timer == nullptr) {
        mstp_log(LOG_LEVEL_ERROR, "Fail to create info update timer");
        return 402;
    }
    const wpTime t{1000, 0, 0};
    // A failure here leaves info_timer set, and FL_MstpDeleteInfoTimer must still be called to
    // remove the timer.
    if (wpTimerSetTime(info_timer, &t, 0, nullptr) < 0) {
        mstp_log(LOG_LEVEL_ERROR, "Fail to set info update timer param");
        return 403;
    }
    mstp_log(LOG_LEVEL_INFO, "Add registration of Info update timer done...");
    return 0;
}

void FL_MstpDeleteInfoTimer() {
    if (info_timer != nullptr) wpTimerDelete(info_timer);
    info_timer = nullptr;
}

// Claims a frame only when MSTP is the active mode and the frame holds a BPDU it accepts;
// otherwise the frame is reported as not handled.
int FL_MstpRxHandler(int, bcm_pkt_t* pkt, void*) {
    if (FE_ProtoSupGetStpMode() != PROTO_MODE_MSTP) return BCM_RX_NOT_HANDLED;
    if (pkt == nullptr || pkt->block_count < 1 || pkt->data_blocks == nullptr || pkt->data_blocks[0].len <= 0)
        return BCM_RX_NOT_HANDLED;
    std::span<const uint8_t> frame(pkt->data_blocks[0].data, size_t(pkt->data_blocks[0].len));
    std::span<const uint8_t> bpdu;
    if (!bpdu_frame_extract(frame, &bpdu)) return BCM_RX_NOT_HANDLED;
    int uport = 0;
    if (ulpm_to_uport(bcmx_unit_port_to_lport(pkt->rx_unit, pkt->rx_port), &uport) != 0) return BCM_RX_NOT_HANDLED;
    int p = uport - 1;
    // A BPDU that arrives on a trunk member is credited to the trunk's master port, the one whose
    // state the link and transmit paths also use.
    const int master = xbcmx_trunk_master_port(&cvar_switch, p);
    if (master >= 0) p = master;
    frame_reader r(bpdu);
    const uint16_t proto = r.get_be16();
    const uint8_t version = r.get_u8();
    if (!r.ok() || proto != 0 || version == 1) return BCM_RX_NOT_HANDLED;
    MSTP_LOCK_GUARD("mstp_main");
    // By now the frame is known to be a BPDU of ours, so it counts as handled even when the engine
    // is stopped or the port is out of range; it is then simply dropped.
    if (VG_MstpRunState != MSTP_RUNNING || p < 0 || uint32_t(p) >= VG_MstpPortCount) return BCM_RX_HANDLED;
    FG_MstpPost(MSTP_QUEUE_SM, EN_EV_BPDU, p, 0, const_cast<uint8_t*>(bpdu.data()), uint16_t(bpdu.size()));
    return BCM_RX_HANDLED;
}

int FL_MstpRegRxHandler() {
    bcmx_rx_start();
    const int r = bcmx_rx_register("mstp", FL_MstpRxHandler, MSTP_RX_PRIORITY, nullptr, MSTP_RX_FLAGS);
    if (r < 0) {
        mstp_log(LOG_LEVEL_ERROR, "Fail to register MSTP rx handler");
        return r;
    }
    mstp_log(LOG_LEVEL_INFO, "registering MSTP rx handler, Done");
    return 0;
}

int FL_MstpUnRegRxHandler() {
    const int r = bcmx_rx_unregister(FL_MstpRxHandler, MSTP_RX_PRIORITY);
    if (r == 0) mstp_log(LOG_LEVEL_INFO, "unregistering MSTP rx handler, Done");
    else mstp_log(LOG_LEVEL_ERROR, "Fail to unregister MSTP rx handler");
    return r;
}

void FL_MstpLinkScanCallback(bcmx_lport_t lport, bcm_port_info_t* info) {
    int uport = 0;
    if (info == nullptr || ulpm_to_uport(lport, &uport) != 0 || uport < 1 || uint32_t(uport - 1) >= VG_MstpPortCount)
        return;
    // Runs before the mode test, so the port information is passed on whichever STP mode is
    // active.
    FE_ProtoSupUpdatePortInfo(uport, info);
    if (FE_ProtoSupGetStpMode() != PROTO_MODE_MSTP) return;
    FL_MstpPortLinkChange(uport - 1, info->link_status);
    FE_PortSpeedChange(uport - 1, info->speed, info->duplex);
}

// Takes port `i` down then up in the engine, its trunk's master first when
// the port is the trunk's only active member.
void FL_MstpTrunkChangeCallback(const trunkmgr_cb* rec) {
    sal_mutex_guard g(trunk_mutex);
    const int n = db_ports();
    // The down must come first: FE_PortStateChange ignores a state equal to portEnabled, so an up
    // alone would do nothing on an enabled port. Ports without link or 802.1X approval are left
    // alone.
    auto bounce = [&](int u) {
        const DevicePortRec* r = db_port(u - 1);
        if (r == nullptr || !r->link_up || !r->auth_applied) return;
        FL_MstpPortLinkChange(u - 1, 0);
        FL_MstpPortLinkChange(u - 1, 1);
    };
    // Reports the trunk down through its lowest-numbered member. FL_MstpPortLinkChange passes a
    // down to the master only when no member is active, so link_up is cleared for all members
    // before the call.
    if (rec->event == 1 || rec->event == 3) {
        int first = 0;
        for (int u = 1; u <= n && first == 0; ++u)
            if (upbmp_test(&rec->members, u)) first = u;
        if (first != 0 && xbcmx_trunk_active_count(&cvar_switch, first - 1) > 0) {
            {
                FE_PDEP_GUARD(cvar_switch.lock);
                for (int u = 1; u <= n; ++u)
                    if (upbmp_test(&rec->members, u)) cvar_switch.ports[u - 1].link_up = 0;
            }
            FL_MstpPortLinkChange(first - 1, 0);
        }
    }
    if (rec->event == 2)
        for (int u = 1; u <= n; ++u)
            if (upbmp_test(&rec->members, u)) bounce(u);
    // Only ports that left the trunk are restarted. With old members 1, 2, 3 and new members 2, 3,
    // just port 1 is bounced.
    if (rec->event == 3)
        for (int u = 1; u <= n; ++u)
            if (upbmp_test(&rec->old_members, u) && !upbmp_test(&rec->members, u)) bounce(u);
    // Makes the next timer tick poll the ports, which reads the true link states from the driver
    // again after link_up was cleared above.
    trunk_changed = 1;
}

// Callers hold MSTPLOCK. The timers go first and the port arrays last, because the loops still
// need the instance table and VG_MstpPortCount, and the queue must be emptied before its lock is
// deleted.
void FE_Mstp_UnInit() {
    FE_MstpDeleteTimerid();
    FE_EmptyQueue(&VG_MstpQ);
    for (int k = 1; k <= VG_MstiCount; ++k) FE_PdepStgDestroy(VG_MstpBridge.instTable[k].stgId);
    for (uint32_t u = 1; u <= VG_MstpPortCount; ++u) FE_PdepSetStgPortState(int(u), VG_MstpDefaultGroup, 4);
    FE_TermQueue(&VG_MstpQ);
    FG_MstpFreePorts();
}

// Undoes the enable steps that were made, last first.
struct EnableSteps {
    bool started = false, linkscan = false, trunk = false, timer = false;
    void undo() {
        if (timer) FL_MstpDeleteInfoTimer();
        if (trunk) trunkmgr_handler_unregister(FL_MstpTrunkChangeCallback);
        if (linkscan) bcmx_linkscan_unregister(FL_MstpLinkScanCallback);
        if (started) FE_Mstp_ShutDown();
    }
};

}  // namespace

// Needs VG_MstpDefaultGroup to be set already, since group numbering restarts from it. The last
// call passes the whole range of usable VLAN IDs, 1 to 4094.
void FL_SetDefaults() {
    uint8_t mac[6] = {};
    FE_PdepGetPortMac(0, 0, mac);
    FG_MstpBridgeDefaults(mac);
    VG_MstpNextGroup = VG_MstpDefaultGroup;
    MstpEvent ev{EN_EV_CONFIG, 0, 0, 0, 0, nullptr};
    FE_SetVidToMstId(&ev, VidParam{0, 0, 1, 4094});
}

void FE_Mstp_ModuleInit() {
    // A repeated call must not create the locks again, or the handles already in use would be
    // lost.
    if (initialised == 1) return;
    trunk_mutex = sal_mutex_create("MSTP_Trunk");
    if (trunk_mutex == nullptr) mstp_log(LOG_LEVEL_ERROR, "Trunk Mutex create failed!");
    VG_MstpLock = FE_PdepLockCreateRanked("MSTPLOCK", PDEP_RANK_BRIDGE);
    bcmx_stg_init();
    initialised = 1;
}

int FE_Mstp_IsEnabled() { return FE_ProtoSupGetStpMode() == PROTO_MODE_MSTP ? 1 : 0; }

// Builds the engine in dependency order: default group, port arrays, default values, queue, then
// the BEGIN event. Returns -1 if the module was not initialised, the arrays could not be allocated
// or BEGIN could not be posted.
int FE_Mstp_Start() {
    if (VG_MstpLock == nullptr) return -1;
    VG_MstiCount = 0;
    int def = 1;
    if (FE_PdepStgDefaultGet(&def) < 0) def = 1;
    VG_MstpDefaultGroup = def;
    if (const char* failed = FG_MstpAllocPorts(uint32_t(board_info.uport_count))) {
        mstp_log(LOG_LEVEL_ERROR, failed);
        return -1;
    }
    FL_SetDefaults();
    FG_MstpPortDefaults();
    FE_InitQueue(&VG_MstpQ, FE_Mstp_EmptyQueue, nullptr);
    MSTP_LOCK_GUARD("mstp_main");
    VG_MstpRunState = MSTP_RUNNING;
    // BEGIN is posted ahead of the port facts and the creation of the timers. If it fails, the run
    // state goes back to 0 and everything built so far is torn down.
    if (FG_MstpPost(MSTP_QUEUE_SM, EN_EV_BEGIN, 0, 0, nullptr, 0) != 0) {
        VG_MstpRunState = 0;
        FE_Mstp_UnInit();
        return -1;
    }
    FL_InitPortStatus();
    FE_MstpCreateTimerid();
    return 0;
}

void FE_Mstp_ShutDown() {
    MSTP_LOCK_GUARD("mstp_main");
    // A second call returns here, so the queue lock and port arrays are not released twice. The
    // state is cleared only after the teardown, but under the same lock, so code that tests it
    // under the lock never sees a half-dismantled engine.
    if (VG_MstpRunState != MSTP_RUNNING) return;
    FE_Mstp_UnInit();
    VG_MstpRunState = 0;
}

int FE_Mstp_Enable() {
    if (initialised != 1) return -1;
    // Any active mode is refused, MSTP included, so enabling twice returns MSTP_E_OTHER_MODE and
    // leaves the running engine untouched.
    if (FE_ProtoSupGetStpMode() != PROTO_MODE_NONE) return MSTP_E_OTHER_MODE;
    // A failed step undoes the steps before it, so a failed enable leaves
    // nothing running.
    EnableSteps steps;
    if (FE_Mstp_Start() != 0) return -1;
    steps.started = true;
    if (bcmx_linkscan_register(FL_MstpLinkScanCallback) < 0) {
        mstp_log(LOG_LEVEL_ERROR, "Fail to register Link scan callback function");
        steps.undo();
        return -1;
    }
    steps.linkscan = true;
    // A failure here is only logged and enabling goes on; the flag stays false so that undo()
    // skips the handler.
    if (trunkmgr_handler_register(FL_MstpTrunkChangeCallback) < 0)
        mstp_log(LOG_LEVEL_ERROR, "Fail to register trunk manager callback");
    else steps.trunk = true;
    // Also true when the timer was created but could not be set, so that undo() deletes the
    // leftover object. A missing timer does not stop the enable.
    steps.timer = FL_MstpCreateInfoTimer() == 0 || info_timer != nullptr;
    if (FL_MstpRegRxHandler() != 0) {
        steps.undo();
        return -1;
    }
    // The receive and link callbacks ignore work until the mode is MSTP, so it is set only once
    // everything is in place. The poll that follows picks up link changes they ignored meanwhile.
    set_mode(PROTO_MODE_MSTP);
    FL_MstpPollPortStatus(-1);
    mstp_log(LOG_LEVEL_INFO, "MSTP Enable done");
    return 0;
}

int FE_Mstp_Disable() {
    if (initialised != 1) return 0;
    if (FE_ProtoSupGetStpMode() != PROTO_MODE_MSTP) {
        mstp_log(LOG_LEVEL_ERROR, "Fail to disable MSTP. STP mode is not MSTP ");
        return -1;
    }
    // Changing the mode first makes the receive and link callbacks turn work away while the engine
    // is dismantled and they are still registered.
    set_mode(PROTO_MODE_NONE);
    FE_Mstp_ShutDown();
    FL_MstpDeleteInfoTimer();
    if (trunkmgr_handler_unregister(FL_MstpTrunkChangeCallback) < 0)
        mstp_log(LOG_LEVEL_ERROR, "Fail to unregister trunk manager callback");
    FL_MstpUnRegRxHandler();
    bcmx_linkscan_unregister(FL_MstpLinkScanCallback);
    for (int u = 1; u <= cvar_switch.config.num_ports; ++u) FE_ProtoSupSetPortStpState(0, u, 4);
    return 0;
}

// The state must be 0 or 1, since it is compared with portEnabled to drop repeats. Calls for a
// stopped engine or an unknown port are ignored.
void FE_PortStateChange(int port, int state) {
    MSTP_LOCK_GUARD("mstp_main");
    if (VG_MstpRunState != MSTP_RUNNING || port < 0 || uint32_t(port) >= VG_MstpPortCount) return;
    if (uint32_t(state) == PG_PortMstp[port].portEnabled) return;
    post_word(EN_EV_PORT_STATUS, port, uint32_t(state));
}

void FE_PortSpeedChange(int port, int, int duplex) {
    MSTP_LOCK_GUARD("mstp_main");
    if (VG_MstpRunState != MSTP_RUNNING || port < 0 || uint32_t(port) >= VG_MstpPortCount) return;
    // The duplex value itself is compared with operPointToPointMAC, and only a difference is
    // posted. A port whose PG_PPState is not 2 does not follow its duplex.
    if (PG_PPState[port] != 2 || uint32_t(duplex) == PG_PortMstp[port].operPointToPointMAC) return;
    post_word(EN_EV_DUPLEX, port, uint32_t(duplex));
}

// Link counts as up only with 802.1X approval. A port outside a trunk reports for itself; a member
// speaks for the master only at the edges of the active count, which must already include the
// change. With two members, the first up gives a count of 1 and raises the master, the second
// gives 2 and posts nothing; one down leaves 1 and posts nothing, and the last gives 0 and lowers
// the master.
void FL_MstpPortLinkChange(int port, int link) {
    const DevicePortRec* r = db_port(port);
    const int up = link && r != nullptr && r->auth_applied ? 1 : 0;
    const int master = xbcmx_trunk_master_port(&cvar_switch, port);
    if (master < 0) {
        FE_PortStateChange(port, up);
        return;
    }
    const int active = xbcmx_trunk_active_count(&cvar_switch, port);
    if (active == 0 && up == 0) FE_PortStateChange(master, 0);
    else if (active == 1 && up == 1) FE_PortStateChange(master, 1);
}

// Bits 0x3 of the mask select link state and bits 0xC select duplex, so -1 asks for both and 0x4
// for duplex only. Ports the driver cannot report on are skipped.
void FL_MstpPollPortStatus(int mask) {
    for (int i = 0; i < db_ports() && uint32_t(i) < VG_MstpPortCount; ++i) {
        bcm_port_info_t info;
        if (!port_info(i, &info)) continue;
        FE_ProtoSupUpdatePortInfo(i + 1, &info);
        if (mask & 0x3) FL_MstpPortLinkChange(i, info.link_status);
        if (mask & 0xC) FE_PortSpeedChange(i, info.speed, info.duplex);
    }
}

void FL_MstpRestartPorts() {
    for (int i = 0; i < db_ports() && uint32_t(i) < VG_MstpPortCount; ++i) {
        bcm_port_info_t info;
        if (!port_info(i, &info) || !info.link_status || !cvar_switch.ports[i].auth_applied) continue;
        const int master = xbcmx_trunk_master_port(&cvar_switch, i);
        // FE_PortStateChange is called directly because the real link has not changed: the active
        // count would stay at 1, and FL_MstpPortLinkChange would never pass the down to the
        // master.
        if (master >= 0 && master != i && xbcmx_trunk_active_count(&cvar_switch, i) == 1) {
            FE_PortStateChange(master, 0);
            FE_PortStateChange(master, 1);
        }
        FE_PortStateChange(i, 0);
        FE_PortStateChange(i, 1);
    }
}

// Keeps ev->port as the port the engine means and puts the physical sender in txPort. If master 4
// has active member 6, port stays 4 and txPort becomes 6. Members other than the master, and
// trunks with no active member, send nothing and return 0.
int FL_MstpTrunkTxPort(MstpEvent* ev, MstpSendFn send) {
    ev->txPort = ev->port;
    const int master = xbcmx_trunk_master_port(&cvar_switch, ev->port);
    if (master >= 0) {
        if (master != ev->port) return 0;
        const int active = xbcmx_trunk_active_port(&cvar_switch, ev->port);
        if (active < 0) return 0;
        ev->txPort = uint16_t(active);
    }
    return send(ev);
}

// RSTP start-up, enable and disable, the bridge's start and stop, the
// receive registration and the settings item "rstpconf".
#include <cstring>
#include <vector>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/settings_items.h"
#include "lport/bcmx.h"
#include "lport/bcmx_rx.h"
#include "managers/trunkmgr.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/proto_sup.h"
#include "protocols/stp/rstp_data.h"

// Turns RSTP on and off for the whole switch and converts its settings to and from a stored item.
// Enabling walks a table of steps that share one enable_state, while disabling takes the same
// pieces down in an order of its own. The bridge start makes the tick timer, then the bridge and
// its ports under B_lock, and only then lets in the links that are already up. Both FE_Rstp_Enable
// and FE_Rstp_Disable look at the mode in cvar_switch before they act and fail until
// FE_Rstp_ModuleInit has run. Applying the stored item can itself switch RSTP on or off.
RstpBridge VG_RstpBridge[1];
// 1 from the moment FE_Rstp_BridgeInit has made its ports until stop_bridge; it is written under
// B_lock, and the tick and FL_RstpSetPortLink do nothing while it is not 1.
int32_t VG_RstpRunning = 0;
int32_t VG_RstpNumPorts = 0;

namespace {

constexpr int RSTP_RX_PRIORITY = 102;
constexpr uint32_t RSTP_RX_FLAGS = 0xc0ff;
constexpr unsigned RSTP_ITEM_VERSION = 2;
constexpr RstpBridgeParam kDefaultBridge = {32768, 20, 2, 15, 2};

// Set before the settings item is loaded, because applying that item goes through FE_Rstp_Enable,
// which refuses to run while this is 0.
int32_t g_module_initialised = 0;
// Holds a timer only after it was both created and started; stop_bridge deletes it and clears the
// pointer.
TimerApiRec* g_tick_timer = nullptr;

void set_mode(uint32_t mode) {
    FE_PDEP_GUARD(cvar_switch.lock);
    cvar_switch.mode = mode;
}

// A second call returns at the running check. Because both flags are cleared while B_lock is held,
// a tick that was waiting for the lock finds them off and leaves without touching a port.
void stop_bridge() {
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return;
    VG_RstpRunning = 0;
    if (g_tick_timer) wpTimerDelete(g_tick_timer);
    g_tick_timer = nullptr;
    b.B_enabled = 0;
}

// Once the engine is stopped no machine would open a port that it had blocked, so leaving RSTP
// puts each configured port into forwarding.
void forward_all_ports() {
    for (int p = 1; p <= cvar_switch.config.num_ports; ++p) FE_ProtoSupSetPortStpState(-1, p, BCM_STG_STP_FORWARD);
}

int FL_RstpRegRxHandler() {
    bcmx_rx_start();
    const int rv = bcmx_rx_register("rstp", FL_RstpRxHandler, RSTP_RX_PRIORITY, nullptr, RSTP_RX_FLAGS);
    if (rv < 0) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_RSTP, "Fail to register RSTP rx handler");
        return rv;
    }
    log_text(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "registering RSTP rx handler, Done");
    return 0;
}

void FL_RstpUnRegRxHandler() {
    if (bcmx_rx_unregister(FL_RstpRxHandler, RSTP_RX_PRIORITY) < 0)
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_RSTP, "Fail to unregister RSTP rx handler");
    else log_text(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "unregistering RSTP rx handler, Done");
}

void unregister_trunk_handler() {
    if (trunkmgr_handler_unregister(FL_RstpTrunkChangeCallback) != 0)
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_RSTP, "Fail to unregister trunk manager callback");
}

// ---- enable as a table of steps, each with its undo

struct enable_state {
    int num_ports;
    // Entry i is the old flag of port i + 1, so the undo restores just the ports that the step
    // changed.
    std::vector<int32_t> saved_rstp_enabled;
};

// The mode goes first because the link scan callback and the information tick return early in any
// other mode, and reports that arrive during the later steps would not reach the engine.
int step_mode(enable_state&) {
    set_mode(PROTO_MODE_RSTP);
    return 0;
}
// Comes last in a rollback, after undo_bridge, so the engine has stopped before the ports are
// opened.
void undo_mode(enable_state&) {
    set_mode(PROTO_MODE_NONE);
    forward_all_ports();
}

int step_bridge(enable_state& s) {
    FE_Rstp_BridgeInit(s.num_ports);  // a bridge that did not start leaves the engine idle, as before
    return 0;
}
void undo_bridge(enable_state&) { stop_bridge(); }

// Bounded by the number asked for and by the configured ports: with 24 asked for and 28
// configured, ports 25 to 28 keep the flag they had.
int step_port_enable(enable_state& s) {
    FE_PDEP_GUARD(cvar_switch.lock);
    for (int p = 1; p <= s.num_ports && p <= cvar_switch.config.num_ports; ++p) {
        s.saved_rstp_enabled.push_back(cvar_switch.ports[p - 1].rstp_enabled);
        cvar_switch.ports[p - 1].rstp_enabled = 1;
    }
    return 0;
}
void undo_port_enable(enable_state& s) {
    FE_PDEP_GUARD(cvar_switch.lock);
    for (size_t i = 0; i < s.saved_rstp_enabled.size(); ++i) cvar_switch.ports[i].rstp_enabled = s.saved_rstp_enabled[i];
}

// A failure here ends the enable, since this callback is how link changes reach the engine between
// full refreshes.
int step_linkscan(enable_state&) {
    if (bcmx_linkscan_register(FL_RstpLinkScanCallback) >= 0) return 0;
    log_text(LOG_LEVEL_ERROR, LOG_MODULE_RSTP, "Fail to register Link scan callback function");
    return -1;
}
void undo_linkscan(enable_state&) { bcmx_linkscan_unregister(FL_RstpLinkScanCallback); }

// A failed registration is logged and the enable goes on.
int step_trunk(enable_state&) {
    if (trunkmgr_handler_register(FL_RstpTrunkChangeCallback) != 0)
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_RSTP, "Fail to register trunk manager callback");
    return 0;
}
void undo_trunk(enable_state&) { trunkmgr_handler_unregister(FL_RstpTrunkChangeCallback); }

int step_info_timer(enable_state&) {
    FL_RstpCreateInfoTimer();  // without it, 802.1X and trunk changes arrive with link changes only
    return 0;
}
void undo_info_timer(enable_state&) { FL_RstpDeleteInfoTimer(); }

int step_rx(enable_state&) { return FL_RstpRegRxHandler() < 0 ? -1 : 0; }

// run returns 0 to go on, and any other value starts the rollback. undo may be null, as for the
// last step, after which no other step can fail.
struct enable_step {
    int (*run)(enable_state&);
    void (*undo)(enable_state&);
};
// In order; a failing step undoes the ones before it, newest first.
constexpr enable_step kEnableSteps[] = {
    {step_mode, undo_mode},          {step_bridge, undo_bridge}, {step_port_enable, undo_port_enable},
    {step_linkscan, undo_linkscan},  {step_trunk, undo_trunk},   {step_info_timer, undo_info_timer},
    {step_rx, nullptr},
};

// ---- "rstpconf"

int item_size() {
    const int n = board_info.uport_count;
    // One head byte, two for the bridge priority and three for the times make 6; the bitmap has
    // one bit a port, rounded up to bytes; each port record has 4 + 2 + 1 bytes. For 24 ports that
    // is 6 + 3 + 168 = 177.
    return 6 + (n + 7) / 8 + 7 * n;
}

// Writes the running values in the order in which config_apply reads them, so a change of layout
// has to be made in both and in item_size.
void config_fill(item_image& im) {
    const int n = board_info.uport_count;
    if (!FE_Rstp_IsEnabled()) return;  // the whole item stays zero
    uint16_t fv = 0, prio = 0, max_age = 0, hello = 0, fd = 0;
    FE_Rstp_GetForceVersion(&fv);
    FE_Rstp_GetBridgePriority(&prio);
    FE_Rstp_GetBridgeMaxAge(&max_age);
    FE_Rstp_GetBridgeHelloTime(&hello);
    FE_Rstp_GetBridgeForwardDelay(&fd);
    // Bit 0 is the enable flag and bits 1 and 2 hold the force version: version 2 gives 1 | 4 = 5.
    im.u8(uint8_t(1 | (fv & 3) << 1));
    im.u16(prio);
    im.u8(uint8_t(max_age));
    im.u8(uint8_t(hello));
    im.u8(uint8_t(fd));
    std::vector<uint8_t> bitmap(size_t((n + 7) / 8), 0);
    FE_Rstp_GetPortEnableBitmap(bitmap.data());
    im.bytes(bitmap.data(), int(bitmap.size()));
    for (int p = 1; p <= n; ++p) {
        // Port p is bit (p - 1) % 8 of byte (p - 1) / 8, so port 10 is bit 1 of byte 1. A port
        // without RSTP still fills its 7 bytes, because the reader finds the records by position.
        if (!(bitmap[size_t(p - 1) / 8] & (1u << ((p - 1) % 8)))) {
            im.zeros(7);
            continue;
        }
        int cost = 0, prio_p = 0, edge = 0, p2p = 0;
        FE_Rstp_GetPortParam(p, &cost, RSTP_ITEM_ADMIN_PATH_COST);
        FE_Rstp_GetPortParam(p, &prio_p, RSTP_ITEM_PRIORITY);
        FE_Rstp_GetPortParam(p, &edge, RSTP_ITEM_ADMIN_EDGE);
        FE_Rstp_GetPortParam(p, &p2p, RSTP_ITEM_ADMIN_P2P);
        im.u32(uint32_t(cost));
        im.u16(uint16_t(prio_p));
        im.u8(uint8_t((edge & 1) | (p2p & 3) << 1));
    }
}

// Applies one bridge value when it differs from the running one.
void apply_if_changed(int (*get)(uint16_t*), int (*set)(int), int value) {
    uint16_t now = 0;
    get(&now);
    if (now != value) set(value);
}

// Brings RSTP into the stored on or off state first, so that the values that follow are set with
// RSTP already switched on.
bool config_apply(item_image& im) {
    const int n = board_info.uport_count;
    const uint8_t head = im.get_u8();
    const bool want = head & 1;
    if (want != bool(FE_Rstp_IsEnabled())) {
        if (want) FE_Rstp_Enable(n);
        else FE_Rstp_Disable();
    }
    if (!want) return true;  // the rest is read and ignored
    const int fv = (head >> 1) & 3;
    const uint16_t prio = im.get_u16();
    const uint8_t max_age = im.get_u8(), hello = im.get_u8(), fd = im.get_u8();
    uint16_t now_fv = 0;
    FE_Rstp_GetForceVersion(&now_fv);
    if (now_fv != fv) {
        FE_Rstp_SetForceVersion(fv);
        // Raising the version does not by itself take a port out of PPM_SENDING_STP, which is left
        // on B_mcheck or on a received RST BPDU; hence the extra call when the new version is 2.
        if (fv == 2) FE_Rstp_Mcheck(0);
    }
    apply_if_changed(FE_Rstp_GetBridgePriority, FE_Rstp_SetBridgePriority, prio);
    apply_if_changed(FE_Rstp_GetBridgeMaxAge, FE_Rstp_SetBridgeMaxAge, max_age);
    apply_if_changed(FE_Rstp_GetBridgeHelloTime, FE_Rstp_SetBridgeHelloTime, hello);
    apply_if_changed(FE_Rstp_GetBridgeForwardDelay, FE_Rstp_SetBridgeForwardDelay, fd);
    std::vector<uint8_t> stored(size_t((n + 7) / 8)), running(stored.size());
    im.get_bytes(stored.data(), int(stored.size()));
    FE_Rstp_GetPortEnableBitmap(running.data());
    if (stored != running) {
        // The ports to turn on go in one call and the ports to turn off, as the complement, in a
        // second: a stored byte 0x0F gives 0xF0.
        FE_Rstp_SetPortEnableBitmap(stored.data(), 1);
        std::vector<uint8_t> others(stored.size());
        for (size_t i = 0; i < stored.size(); ++i) others[i] = uint8_t(~stored[i]);
        FE_Rstp_SetPortEnableBitmap(others.data(), 0);
    }
    // Each port value is applied only when it differs from the running one.
    static const struct {
        int item;
        int (*set)(int, int);
    } kPortValues[] = {{RSTP_ITEM_ADMIN_PATH_COST, FE_Rstp_SetPortPathCost},
                       {RSTP_ITEM_PRIORITY, FE_Rstp_SetPortPriority},
                       {RSTP_ITEM_ADMIN_EDGE, FE_Rstp_SetPortAdminEdge},
                       {RSTP_ITEM_ADMIN_P2P, FE_Rstp_SetPortAdminP2P}};
    for (int p = 1; p <= n; ++p) {
        // All three fields are read before the bitmap test, so that a skipped port still moves the
        // reader on by its 7 bytes.
        const uint32_t cost = im.get_u32();
        const uint16_t prio_p = im.get_u16();
        const uint8_t flags = im.get_u8();
        if (!(stored[size_t(p - 1) / 8] & (1u << ((p - 1) % 8)))) continue;
        // Must stay in the order of kPortValues, as the loop pairs the two by index.
        const int values[] = {int(cost), prio_p, flags & 1, (flags >> 1) & 3};
        for (size_t i = 0; i < 4; ++i) {
            int now = -1;
            FE_Rstp_GetPortParam(p, &now, kPortValues[i].item);
            if (now != values[i]) kPortValues[i].set(p, values[i]);
        }
    }
    return im.ok();
}

}  // namespace

// ---- start-up

void FE_Rstp_ModuleInit() {
    if (g_module_initialised) return;
    g_module_initialised = 1;
    wpMutexCreate(&rstp_bridge().B_lock);  // a failure shows at the first checked take
    rstp_trunk_mutex_create();
    // Both mutexes have to exist by now: an item that enables RSTP starts the bridge, and so takes
    // B_lock, within this call.
    settings_load_item("rstpconf");
}

// Needs a switch without any protocol mode, so enabling twice gives RSTP_E_OTHER_MODE the second
// time.
int FE_Rstp_Enable(int num_ports) {
    if (!g_module_initialised) return RSTP_E_FAIL;
    if (cvar_switch.mode != PROTO_MODE_NONE) return RSTP_E_OTHER_MODE;
    enable_state s{num_ports, {}};
    const int count = int(sizeof kEnableSteps / sizeof kEnableSteps[0]);
    for (int i = 0; i < count; ++i) {
        if (kEnableSteps[i].run(s) == 0) continue;
        // If step_linkscan at index 3 fails, the undos run for 2, 1 and 0: the port flags, the
        // bridge and then the mode.
        for (int j = i - 1; j >= 0; --j)
            if (kEnableSteps[j].undo) kEnableSteps[j].undo(s);
        return RSTP_E_FAIL;
    }
    // Mask -1 has all bits set, so link, path cost and point-to-point state of the RSTP ports are
    // brought up to date once the callbacks are in place.
    FE_Rstp_PortRefresh(-1);
    log_text(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "RSTP Enable done");
    return RSTP_OK;
}

int FE_Rstp_Disable() {
    if (!g_module_initialised) return RSTP_E_FAIL;
    if (cvar_switch.mode != PROTO_MODE_RSTP) return RSTP_OK;
    // With the mode gone first, the link scan callback and the information tick pass the engine by
    // while the rest is taken down.
    set_mode(PROTO_MODE_NONE);
    stop_bridge();
    FL_RstpDeleteInfoTimer();
    unregister_trunk_handler();
    FL_RstpUnRegRxHandler();
    if (bcmx_linkscan_unregister(FL_RstpLinkScanCallback) < 0) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_RSTP, "Fail to unregister Link scan callback function");
        return RSTP_E_FAIL;
    }
    forward_all_ports();
    log_text(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "RSTP Disable done");
    return RSTP_OK;
}

int FE_Rstp_BridgeInit(int num_ports) {
    rstp_bridge().B_enabled = 0;
    VG_RstpNumPorts = num_ports;
    if (int rv = FL_RstpCreateTickTimer()) return rv;
    // The tick runs from here on: the bridge is made and set running under
    // its lock, where the tick reads it.
    FE_PDEP_GUARD(rstp_bridge().B_lock);
    if (int rv = FL_RstpBridgeCreate(&kDefaultBridge, 0)) return rv;
    for (int p = 1; p <= num_ports && p <= RSTP_MAX_PORTS; ++p) {
        RstpPortCreateParam prm = kRstpDefaultPortCreate;
        prm.port = uint16_t(p);
        FL_RstpPortCreate(&prm, 0, p);
    }
    // Set before the links are reported, because FL_RstpSetPortLink returns at once while this is
    // not 1. That method takes B_lock again while it is held here, so the lock has to allow nested
    // takes by its holder.
    VG_RstpRunning = 1;
    for (int p = 1; p <= num_ports && p <= RSTP_MAX_PORTS; ++p)
        if (rstp_port(p).B_created && FE_PdepIsPortUp(0, p)) FL_RstpSetPortLink(0, 1, p);
    return RSTP_OK;
}

int FL_RstpCreateTickTimer() {
    TimerApiRec* t = wpTimerCreate(WP_TIMER_PERIODIC, FL_RstpTickHandler);
    if (t == nullptr) return RSTP_E_TIMER_CREATE;
    const wpTime period{1000, 0, 0};
    if (wpTimerSetTime(t, &period, 0, nullptr) != 0) {
        wpTimerDelete(t);
        return RSTP_E_TIMER_START;
    }
    // Stored only after the period was set, so a failed start leaves no pointer to the timer
    // deleted above.
    g_tick_timer = t;
    return RSTP_OK;
}

int FL_RstpConfigHandler(int op, const serialize_access* access) {
    return sized_item(op, access, RSTP_ITEM_VERSION, item_size(), config_fill, config_apply);
}

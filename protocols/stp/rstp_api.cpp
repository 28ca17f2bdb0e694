// The RSTP management API: bridge and port parameters with their checks,
// port creation and removal, status reads and the migration check.
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/sal.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/proto_sup.h"
#include "protocols/framework/xbcmx.h"
#include "protocols/stp/rstp_data.h"

namespace {

// Serves the management side of RSTP: requested bridge and port values are checked, written into
// the one shared bridge record, and followed by state machine runs that make them take effect. The
// single-value setters fill a parameter block with RSTP_UNCHANGED and hand it to
// FE_Rstp_SetBridgeParam or FE_Rstp_SetPortParam, which work under the bridge lock and refuse
// while RSTP is not running. Machines put follow-up calls on a local queue that is drained before
// the lock is released. A port must be created, which also links it into the port list, before its
// parameters can be set or read. The per-port enable keeps the device record in step with that
// creation and removal.
constexpr int kMaxPathCost = 200000000;

// One row of a parameter check: the value is accepted when ok() holds.
struct param_check {
    // The condition is evaluated while the table is being built, so all rows are computed before
    // the first is looked at. A condition must not rely on an earlier row having passed.
    bool ok;
    const char* text;
    int code;
};

// The first failing row decides the result and is the only one logged, so the row order sets which
// error a caller sees. `values` is either null or runs parallel to `rows`.
int run_checks(const param_check* rows, int count, const int* values) {
    for (int i = 0; i < count; ++i) {
        if (rows[i].ok) continue;
        if (values) log_printf(LOG_LEVEL_WARNING, LOG_MODULE_RSTP, "%s, Value: %d", rows[i].text, values[i]);
        else log_text(LOG_LEVEL_WARNING, LOG_MODULE_RSTP, rows[i].text);
        return rows[i].code;
    }
    return RSTP_OK;
}

bool one_of(int v, std::initializer_list<int> set) {
    for (int s : set)
        if (v == s) return true;
    return false;
}

int FL_RstpCheckPortParam(int bridge, int port, int cost, int priority, int edge, int port_state, int mac, int p2p) {
    const param_check rows[] = {
        {bridge == 0, "Check Port Parameters: Invalid Bridge Number", RSTP_E_BRIDGE_NUM},
        {rstp_valid_port(port), "Check Port Parameters: Invalid Port Number", RSTP_E_PORT_NUM},
        {cost == RSTP_UNCHANGED || (cost >= 0 && cost <= kMaxPathCost), "Check Port Parameters: Invalid Path Cost",
         RSTP_E_PATH_COST},
        {priority == RSTP_UNCHANGED || (priority >= 0 && priority <= 240),
         "Check Port Parameters: Invalid Port Priority", RSTP_E_PORT_PRIORITY},
        {one_of(edge, {RSTP_UNCHANGED, 0, 1}), "Check Port Parameters: Invalid Admin Port Fast Port",
         RSTP_E_ADMIN_EDGE},
        {one_of(port_state, {RSTP_UNCHANGED, 0, 1}), "Check Port Parameters: Invalid Admin Port State",
         RSTP_E_PORT_STATE},
        {one_of(mac, {RSTP_UNCHANGED, 0, 1}), "Check Port Parameters: Invalid Mac Enabled", RSTP_E_MAC_ENABLED},
        {one_of(p2p, {RSTP_UNCHANGED, 0, 1, 2}), "Check Port Parameters: Invalid Admin Point to Point",
         RSTP_E_ADMIN_P2P},
    };
    // run_checks pairs these with the rows by index, so both lists must keep the same order.
    const int values[] = {bridge, port, cost, priority, edge, port_state, mac, p2p};
    return run_checks(rows, int(sizeof rows / sizeof rows[0]), values);
}

// How the log names a port: "G" and the gigabit number for a gigabit
// port, else its number.
struct port_name {
    const char* prefix;
    int number;
};
port_name name_of(int port) {
    const int n = board_info.uport_count, gig = board_info.gig_port_count;
    // With 28 ports of which 4 are gigabit, port 25 is above 24 and becomes G with 25 - 28 + 4 =
    // 1, while port 24 keeps its plain number.
    if (port > n - gig) return {"G", port - n + gig};
    return {"", port};
}

void drain(RstpCallQueue& q) {
    if (q.head != q.tail) FL_RstpRunCallQueue(&q, nullptr);
}

// Runs role selection and its follow-up calls at once. Callers set B_reselect first and hold the
// bridge lock.
void reselect_now() {
    RstpCallQueue q{};
    FL_RstpRoleSelectionSm(0, &q);
    drain(q);
}

// Puts the bridge back to its defaults and forgets every port, so ports have to be created again
// afterwards. B_forceVersion is not touched here.
void bridge_reset() {
    RstpBridge& b = rstp_bridge();
    RstpBridgeVars& v = b.B_bridgeVars;
    b.B_enabled = 0;
    b.B_tcTime = rstp_now();
    b.B_tcCount = 0;
    b.B_bridgeFwdDelay = rstp_secs(15);
    b.B_txHoldCount = 3;
    b.B_migrateTime = rstp_secs(3);
    b.B_bridgeHelloTime = rstp_secs(2);
    // The first two bytes are the priority, high byte first: 0xF0 0x00 is 61440. The MAC address
    // fills the other six, and the identifier must be complete before it is copied into the
    // vectors below.
    v.B_bridgeId[0] = 0xF0;
    v.B_bridgeId[1] = 0x00;
    FE_PdepGetSwitchMac(0, v.B_bridgeId + 2);
    v.B_bridgeTimes = RstpTimes{rstp_secs(15), rstp_secs(2), rstp_secs(20), 0};
    v.B_bridgePriority = RstpPrioVec{};
    std::memcpy(v.B_bridgePriority.root_id, v.B_bridgeId, 8);
    std::memcpy(v.B_bridgePriority.designated_bridge, v.B_bridgeId, 8);
    // The bridge starts out believing it is the root itself, with its own vector and times.
    v.B_rootPriority = v.B_bridgePriority;
    v.B_rootTimes = v.B_bridgeTimes;
    v.B_rootPortId = 0;
    v.B_numReRootTrue = 0;
    v.B_prsState = PRS_INIT_BRIDGE;
    b.B_portListHead = 0;
    std::memset(b.B_portListNext, 0, sizeof b.B_portListNext);
    // Clearing the records also clears B_created, which is what allows FL_RstpPortCreate to accept
    // the ports again.
    std::memset(b.B_ports, 0, sizeof b.B_ports);
    v.B_reselect = 1;
    FL_RstpRoleSelectionSm(0, nullptr);
}

// Takes a port out of the singly linked port list, where 0 ends the list because ports count from
// 1. With 3, 2, 1 linked, removing 2 makes 3 point to 1. A port that is not linked leaves the
// others as they are.
void unlink_port(int port) {
    RstpBridge& b = rstp_bridge();
    if (b.B_portListHead == port) {
        b.B_portListHead = b.B_portListNext[port];
    } else {
        RSTP_FOR_EACH_PORT(b, o) {
            if (b.B_portListNext[o] == port) {
                b.B_portListNext[o] = b.B_portListNext[port];
                break;
            }
        }
    }
    b.B_portListNext[port] = 0;
}

// The creation column of the port record: members with a creation value
// take it, the others keep what they hold.
void port_record_init(int port) {
    const RstpBridge& b = rstp_bridge();
    const RstpBridgeVars& v = b.B_bridgeVars;
    RstpPort& p = rstp_port(port);
    p.B_createTime = rstp_now();
    p.B_portEnabled = 0;
    // Priority in the high byte and port number in the low byte: port 5 gives 0xF005.
    // FL_RstpPortCreate replaces it when a priority is given.
    p.B_portId = uint16_t(240 << 8 | port);
    p.B_portPriority = v.B_bridgePriority;
    p.B_portTimes = v.B_bridgeTimes;
    p.B_infoIs = RSTP_INFO_DISABLED;
    p.B_newInfo = 0;
    p.B_operEdge = p.B_adminEdge = 0;
    p.B_adminP2P = 2;
    p.B_macEnabled = 1;
    p.B_macOperational = 0;
    p.B_adminPortState = 1;
    // Both costs hold this value only until creation parameters set them; with RSTP_UNCHANGED they
    // keep it.
    p.B_portPathCost = p.B_adminPathCost = 0xFFFFFFFFu;
    p.B_agreed = 0;
    p.B_designatedTimes = v.B_rootTimes;
    p.B_forwarding = 0;
    p.B_initPm = 1;
    p.B_learning = 0;
    p.B_mcheck = 0;
    p.B_proposed = p.B_proposing = 0;
    p.B_rcvdBpdu = p.B_rcvdRSTP = p.B_rcvdSTP = 0;
    rstp_set_reroot(p);
    p.B_role = p.B_selectedRole = RSTP_ROLE_DISABLED;
    p.B_selected = 0;
    p.B_sync = 1;
    p.B_synced = 0;
    p.B_tcAck = 0;
    p.B_txCount = 0;
    p.B_updtInfo = 0;
    p.B_bdmState = BDM_PORT_DOWN;
    p.B_pimState = p.B_prtState = p.B_pstState = p.B_tcmState = p.B_ppmState = p.B_ptxState = 0;
    p.B_stpPeer = 0;
    // Both timers start at the full forward delay, while the others in the record start expired.
    p.B_fdWhile = p.B_rrWhile = b.B_bridgeFwdDelay;
    p.B_helloWhen = p.B_rbWhile = p.B_rcvdInfoWhile = p.B_tcWhile = 0;
}

const char* state_text(const RstpPort& p, bool usable) {
    // A port that is unusable or not enabled reads as Discarding, whatever its learning and
    // forwarding flags still hold.
    if (!usable || !p.B_portEnabled) return "Discarding";
    if (p.B_forwarding) return "Forwarding";
    return p.B_learning ? "Learning" : "Discarding";
}

const char* role_text(const RstpPort& p, bool usable) {
    static const char* const names[] = {"Root", "Designated", "Alternate", "Backup"};
    // The table index needs the four roles to have consecutive values in this order. Any role
    // outside that range reads as Disabled.
    if (!usable || p.B_role < RSTP_ROLE_ROOT || p.B_role > RSTP_ROLE_BACKUP) return "Disabled";
    return names[p.B_role - RSTP_ROLE_ROOT];
}

// The admin point-to-point in the API coding.
int api_p2p(const RstpPort& p) {
    // The record and the API count in opposite directions: stored 1 is forced true, which the API
    // calls 0, and stored 0 is forced false, which it calls 1.
    switch (p.B_adminP2P) {
        case 1: return RSTP_P2P_FORCE_TRUE;
        case 0: return RSTP_P2P_FORCE_FALSE;
        default: return RSTP_P2P_AUTO;
    }
}

void put_id(uint8_t out[2], uint16_t id) {
    // High byte first, so 0x8005 is stored as 80 05.
    out[0] = uint8_t(id >> 8);
    out[1] = uint8_t(id);
}

// Changes one field and leaves the rest at RSTP_UNCHANGED. The answer is RSTP_OK whatever the
// setter returned; a value out of range shows up in the log through run_checks.
int set_bridge_field(int RstpBridgeParam::*field, int value) {
    RstpBridgeParam prm{RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED};
    prm.*field = value;
    FE_Rstp_SetBridgeParam(0, &prm);
    return RSTP_OK;
}

int set_port_fields(int port, RstpPortParam prm) { return FE_Rstp_SetPortParam(0, port, &prm); }
// Starting point of the single-field port setters: they copy it and overwrite one member, so the
// others pass the checks and stay as stored.
constexpr RstpPortParam kNoPortChange = {RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED};

}  // namespace

// ---- shared helpers

uint16_t rstp_secs(int seconds) { return uint16_t(seconds << 8); }
// Times are kept in 1/256 second, so 20 seconds is 5120. Reading back drops the fraction: 5375
// also gives 20.
int rstp_whole_secs(uint16_t t) { return t >> 8; }

uint32_t rstp_now() {
    uint32_t t[2];
    FE_PdepGetTime(t);
    return t[0];
}

uint32_t rstp_auto_cost(int speed) {
    static const struct {
        int64_t max_speed;
        uint32_t cost;
    } table[] = {{9, 20000000}, {10, 2000000}, {100, 200000}, {1000, 20000}, {10000, 2000},
                 {100000, 200},  {1000000, 20}, {10000000, 2}};
    // Speed 0 is treated as 100 and so costs 200000.
    if (speed == 0) speed = 100;
    // The first row whose limit is not below the speed wins, so the table must stay in rising
    // order. A speed of 1000 gives 20000, 2500 falls into the next row with 2000, and anything
    // past the last row costs 1.
    for (const auto& row : table)
        if (speed <= row.max_speed) return row.cost;
    return 1;
}

// A forced value sets the operating state along with the admin one, while automatic takes it from
// the duplex mode at this moment. RSTP_UNCHANGED matches no case and leaves both alone.
void rstp_port_apply_p2p(RstpPort& p, int port, int api_value) {
    switch (api_value) {
        case RSTP_P2P_FORCE_TRUE: p.B_adminP2P = p.B_operP2P = 1; break;
        case RSTP_P2P_FORCE_FALSE: p.B_adminP2P = p.B_operP2P = 0; break;
        case RSTP_P2P_AUTO:
            p.B_adminP2P = 2;
            p.B_operP2P = FE_PdepIsPortFullDuplex(0, port) ? 1 : 0;
            break;
        default: break;
    }
}

int rstp_master_port(int uport) {
    // User ports count from 1 and switch ports from 0, so user port 5 asks for 4 and an answer of
    // 2 means user port 3. A negative answer leaves the port standing for itself.
    const int m = xbcmx_trunk_master_port(&cvar_switch, uport - 1);
    return m >= 0 ? m + 1 : uport;
}

// ---- bridge

int FL_RstpCheckBridgeParam(int, int priority, int fwd_delay, int hello, int max_age, int force_version) {
    const RstpBridge& b = rstp_bridge();
    // An unchanged time or version is replaced by the stored one, so the range checks below run on
    // the values that would be in force afterwards.
    const int fd = fwd_delay == RSTP_UNCHANGED ? rstp_whole_secs(b.B_bridgeFwdDelay) : fwd_delay;
    const int hl = hello == RSTP_UNCHANGED ? rstp_whole_secs(b.B_bridgeHelloTime) : hello;
    const int ma = max_age == RSTP_UNCHANGED ? rstp_whole_secs(b.B_bridgeVars.B_bridgeTimes.max_age) : max_age;
    const int fv = force_version == RSTP_UNCHANGED ? b.B_forceVersion : force_version;
    // The relation between the times is the command line's to check.
    const param_check rows[] = {
        {priority == RSTP_UNCHANGED || (priority >= 0 && priority <= 61440 && priority % 4096 == 0),
         "Check Bridge Parameters: Invalid Bridge Priority", RSTP_E_BRIDGE_PRIORITY},
        {fd >= 4 && fd <= 30, "Check Bridge Parameters: fwdDelay outside range", RSTP_E_FWD_DELAY},
        {hl >= 1 && hl <= 10, "Check Bridge Parameters: helloTime outside range", RSTP_E_HELLO},
        {ma >= 6 && ma <= 40, "Check Bridge Parameters: maxAge out of range", RSTP_E_MAX_AGE},
        {fv >= 0 && fv <= 2, "Check Bridge Parameters: forceVersion out of range", RSTP_E_FORCE_VERSION},
    };
    return run_checks(rows, int(sizeof rows / sizeof rows[0]), nullptr);
}

// Writes without checking, so callers run FL_RstpCheckBridgeParam first and hold the bridge lock.
void rstp_apply_bridge_param(const RstpBridgeParam* prm) {
    RstpBridge& b = rstp_bridge();
    RstpBridgeVars& v = b.B_bridgeVars;
    if (prm->priority != RSTP_UNCHANGED) {
        // Priority 32768 becomes the bytes 0x80 0x00. The bridge's own vector carries the
        // identifier twice, as root and as designated bridge, and both copies have to follow the
        // change.
        v.B_bridgeId[0] = uint8_t(prm->priority >> 8);
        v.B_bridgeId[1] = uint8_t(prm->priority);
        std::memcpy(v.B_bridgePriority.root_id, v.B_bridgeId, 8);
        std::memcpy(v.B_bridgePriority.designated_bridge, v.B_bridgeId, 8);
    }
    // Forward delay and hello time are each stored twice, in the bridge record and in its times,
    // and must stay equal. Max age exists only in the times.
    if (prm->forward_delay != RSTP_UNCHANGED) b.B_bridgeFwdDelay = v.B_bridgeTimes.forward_delay = rstp_secs(prm->forward_delay);
    if (prm->hello_time != RSTP_UNCHANGED) b.B_bridgeHelloTime = v.B_bridgeTimes.hello_time = rstp_secs(prm->hello_time);
    if (prm->max_age != RSTP_UNCHANGED) v.B_bridgeTimes.max_age = rstp_secs(prm->max_age);
    // ForceVersion 1 passes the check and is not stored.
    if (prm->force_version == 0 || prm->force_version == 2) b.B_forceVersion = uint8_t(prm->force_version);
}

int FL_RstpBridgeCreate(const RstpBridgeParam* prm, int bridge) {
    const int rv = FL_RstpCheckBridgeParam(bridge, prm->priority, prm->forward_delay, prm->hello_time, prm->max_age,
                                           prm->force_version);
    if (rv != RSTP_OK) return rv;
    RstpBridge& b = rstp_bridge();
    if (b.B_enabled == 1) return RSTP_E_BRIDGE_EXISTS;
    FE_PDEP_GUARD(b.B_lock);
    // The reset comes before the parameters, so fields left at RSTP_UNCHANGED end up with the
    // defaults, and B_enabled is set only once the record is complete.
    bridge_reset();
    rstp_apply_bridge_param(prm);
    b.B_enabled = 1;
    return RSTP_OK;
}

int FE_Rstp_SetBridgeParam(int bridge, const RstpBridgeParam* prm) {
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return RSTP_E_NOT_RUNNING;
    const int rv = FL_RstpCheckBridgeParam(bridge, prm->priority, prm->forward_delay, prm->hello_time, prm->max_age,
                                           prm->force_version);
    if (rv != RSTP_OK) return rv;
    rstp_apply_bridge_param(prm);
    b.B_bridgeVars.B_reselect = 1;
    RstpCallQueue q{};
    RSTP_FOR_EACH_PORT(b, p) {
        // Clearing B_selected on the ports and setting B_reselect asks for roles to be worked out
        // anew with the changed vector. The migration machine runs as well because the protocol
        // version may have changed.
        rstp_port(p).B_selected = 0;
        FL_RstpMigrationSm(0, p, &q);
        // Drained per port, so the calls one port has queued run before the next port's machine
        // starts.
        drain(q);
    }
    // Role selection comes after all ports have been prepared, since it works on the bridge as a
    // whole.
    FL_RstpRoleSelectionSm(0, &q);
    drain(q);
    return RSTP_OK;
}

// When RSTP is not running, the caller's structure is left untouched; otherwise it is cleared and
// filled under the lock, so the values belong together.
int FE_Rstp_GetBridgeParam(int, RstpBridgeStatus* s) {
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return RSTP_E_NOT_RUNNING;
    const RstpBridgeVars& v = b.B_bridgeVars;
    *s = RstpBridgeStatus{};
    s->priority = uint32_t(v.B_bridgeId[0]) << 8 | v.B_bridgeId[1];
    s->max_age = uint32_t(rstp_whole_secs(v.B_bridgeTimes.max_age));
    s->hello_time = uint32_t(rstp_whole_secs(b.B_bridgeHelloTime));
    s->forward_delay = uint32_t(rstp_whole_secs(b.B_bridgeFwdDelay));
    s->force_version = b.B_forceVersion;
    std::memcpy(s->bridge_id, v.B_bridgeId, 8);
    std::memcpy(s->root_id, v.B_rootPriority.root_id, 8);
    // The unsigned difference stays right when the 32-bit clock wraps between the two readings.
    s->time_since_tc = rstp_now() - b.B_tcTime;
    s->tc_count = b.B_tcCount;
    // The bridge reports a topology change as long as at least one linked port still has its
    // B_tcWhile timer running.
    RSTP_FOR_EACH_PORT(b, p) if (rstp_port(p).B_tcWhile) s->tc = 1;
    s->root_path_cost = v.B_rootPriority.root_path_cost;
    put_id(s->root_port_id, v.B_rootPriority.bridge_port);
    s->root_max_age = uint32_t(rstp_whole_secs(v.B_rootTimes.max_age));
    s->root_hello_time = uint32_t(rstp_whole_secs(v.B_rootTimes.hello_time));
    s->root_forward_delay = uint32_t(rstp_whole_secs(v.B_rootTimes.forward_delay));
    s->hold_time = 3;
    return RSTP_OK;
}

namespace {
// The single-field getters: 0 always; the field only when RSTP runs.
template <class F>
int get_status_field(uint16_t* out, F field) {
    RstpBridgeStatus s;
    // When RSTP is not running, `*out` keeps what the caller put there while the result is still
    // RSTP_OK, so callers should set it beforehand.
    if (FE_Rstp_GetBridgeParam(0, &s) == RSTP_OK) *out = uint16_t(field(s));
    return RSTP_OK;
}
}  // namespace

int FE_Rstp_GetBridgePriority(uint16_t* out) { return get_status_field(out, [](auto& s) { return s.priority; }); }
int FE_Rstp_GetBridgeMaxAge(uint16_t* out) { return get_status_field(out, [](auto& s) { return s.max_age; }); }
int FE_Rstp_GetBridgeHelloTime(uint16_t* out) { return get_status_field(out, [](auto& s) { return s.hello_time; }); }
int FE_Rstp_GetBridgeForwardDelay(uint16_t* out) {
    return get_status_field(out, [](auto& s) { return s.forward_delay; });
}
int FE_Rstp_GetForceVersion(uint16_t* out) {
    return get_status_field(out, [](auto& s) { return int16_t(int8_t(s.force_version)); });
}
int FE_Rstp_GetRootMaxAge(uint16_t* out) { return get_status_field(out, [](auto& s) { return s.root_max_age; }); }
int FE_Rstp_GetRootHelloTime(uint16_t* out) { return get_status_field(out, [](auto& s) { return s.root_hello_time; }); }
int FE_Rstp_GetRootForwardDelay(uint16_t* out) {
    return get_status_field(out, [](auto& s) { return s.root_forward_delay; });
}

int FE_Rstp_SetBridgePriority(int value) { return set_bridge_field(&RstpBridgeParam::priority, value); }
int FE_Rstp_SetBridgeMaxAge(int value) { return set_bridge_field(&RstpBridgeParam::max_age, value); }
int FE_Rstp_SetBridgeHelloTime(int value) { return set_bridge_field(&RstpBridgeParam::hello_time, value); }
int FE_Rstp_SetBridgeForwardDelay(int value) { return set_bridge_field(&RstpBridgeParam::forward_delay, value); }
int FE_Rstp_SetForceVersion(int value) {
    // Filled by hand because force_version is an int8_t, which the int32_t member pointer of
    // set_bridge_field cannot name.
    RstpBridgeParam prm{RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED, int8_t(value)};
    FE_Rstp_SetBridgeParam(0, &prm);
    return RSTP_OK;
}

int FE_Rstp_GetRootId(char* text) {
    // Cleared first because the result of the read is ignored: when RSTP is not running, the text
    // shows priority 0 and an all-zero address.
    RstpBridgeStatus s{};
    FE_Rstp_GetBridgeParam(0, &s);
    const uint8_t* r = s.root_id;
    // Five characters of priority, a dash and twelve hex digits make 18, plus the terminator 19,
    // as in "32768-001122334455".
    std::snprintf(text, 19, "%5u-%02x%02x%02x%02x%02x%02x", unsigned(r[0] << 8 | r[1]), r[2], r[3], r[4], r[5], r[6],
                  r[7]);
    return RSTP_OK;
}

// A device record without its lock counts as not enabled, whatever its mode says.
int FE_Rstp_IsEnabled() { return cvar_switch.lock != nullptr && cvar_switch.mode == PROTO_MODE_RSTP ? 1 : 0; }
int FE_Rstp_GetNumPorts() { return VG_RstpNumPorts; }

// ---- ports

int FL_RstpPortCreate(const RstpPortCreateParam* prm, int bridge, int port) {
    const int rv = FL_RstpCheckPortParam(bridge, port, prm->path_cost, prm->priority, prm->admin_edge,
                                         prm->admin_port_state, prm->mac_enabled, prm->admin_p2p);
    if (rv != RSTP_OK) return rv;
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    RstpPort& p = rstp_port(port);
    // Creating a port twice is refused here. Linking it a second time would make the port list
    // point back into itself.
    if (p.B_created == 1) return RSTP_E_PORT_EXISTS;
    // Defaults and a first run of the machines come before the parameters, so a parameter left at
    // RSTP_UNCHANGED keeps its default.
    port_record_init(port);
    b.B_bridgeVars.B_reselect = 1;
    FL_RstpEdgeDetectSm(0, port);
    FL_RstpStateTransSm(0, port, nullptr);
    FL_RstpPortInfoSm(0, port, nullptr, nullptr);
    FL_RstpRoleSelectionSm(0, nullptr);
    FL_RstpRoleTransSm(0, port, nullptr);
    FL_RstpTopoChangeSm(0, port, nullptr);
    FL_RstpMigrationSm(0, port, nullptr);
    FL_RstpTransmitSm(0, port, nullptr);

    // Priority 128 on port 5 gives 0x8005. The low byte always stays the port number.
    if (prm->priority != RSTP_UNCHANGED) p.B_portId = uint16_t((prm->priority & 0xFF) << 8 | port);
    if (prm->path_cost != RSTP_UNCHANGED) {
        p.B_adminPathCost = uint32_t(prm->path_cost);
        // An admin cost of 0 means automatic: the working cost is only marked as unset here, while
        // the 0 is kept as the admin value.
        p.B_portPathCost = prm->path_cost == 0 ? RSTP_AUTO_COST_UNSET : uint32_t(prm->path_cost);
    }
    rstp_port_apply_p2p(p, port, prm->admin_p2p);
    if (prm->admin_edge != RSTP_UNCHANGED) p.B_adminEdge = p.B_operEdge = prm->admin_edge;
    // RSTP_UNCHANGED also counts as enabled here, which agrees with the default set in
    // port_record_init.
    p.B_macEnabled = prm->mac_enabled != 0;
    if (prm->admin_port_state == 0) {
        p.B_adminPortState = 0;
        p.B_portEnabled = 0;
    } else if (prm->admin_port_state == 1) {
        p.B_adminPortState = 1;
        // The admin state alone does not bring the port up; its MAC must be both operational and
        // enabled.
        p.B_portEnabled = p.B_macOperational && p.B_macEnabled;
    }
    if (!p.B_portEnabled) p.B_updtInfo = 1;

    // Linked at the front: with 2, 1 in the list, creating 3 gives 3, 2, 1. From here on, loops
    // over the ports include it.
    b.B_portListNext[port] = b.B_portListHead;
    b.B_portListHead = uint16_t(port);
    p.B_created = 1;
    FL_RstpMigrationSm(0, port, nullptr);
    // The earlier runs had no queue. These last ones see the final parameters and a created port,
    // and follow-up calls are collected and run before the lock is released.
    RstpCallQueue q{};
    FL_RstpPortInfoSm(0, port, nullptr, &q);
    drain(q);
    return RSTP_OK;
}

int FE_Rstp_CreatePort(int bridge, int port) {
    RstpPortCreateParam prm = kRstpDefaultPortCreate;
    prm.port = uint16_t(port);
    // Every refusal, be it a bad number or a port that already exists, is turned into RSTP_E_FAIL;
    // the check that failed is visible only in the log.
    if (FL_RstpPortCreate(&prm, bridge, port) != RSTP_OK) {
        log_printf(LOG_LEVEL_WARNING, LOG_MODULE_RSTP, "RSTP Port %s%d Creation Failed", name_of(port).prefix,
                   name_of(port).number);
        return RSTP_E_FAIL;
    }
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "RSTP Port %s%d Creation Done", name_of(port).prefix, name_of(port).number);
    return RSTP_OK;
}

int FE_Rstp_DisablePort(int, int port) {
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return RSTP_E_NOT_RUNNING;
    if (!rstp_valid_port(port) || !rstp_port(port).B_created) return RSTP_E_NOT_CREATED;
    RstpPort& p = rstp_port(port);
    // The port leaves the list and loses its flags before roles are selected again, so the new
    // selection runs without it.
    unlink_port(port);
    p.B_portEnabled = p.B_created = p.B_adminPortState = 0;
    b.B_bridgeVars.B_reselect = 1;
    reselect_now();
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "RSTP Port %s%d Disabled Done", name_of(port).prefix, name_of(port).number);
    return RSTP_OK;
}

int FE_Rstp_SetPortParam(int bridge, int port, const RstpPortParam* prm) {
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return RSTP_E_NOT_RUNNING;
    // The port state is passed as unchanged because this parameter block has no such field. It is
    // set at creation and cleared by FE_Rstp_DisablePort.
    const int rv = FL_RstpCheckPortParam(bridge, port, prm->path_cost, prm->priority, prm->admin_edge, RSTP_UNCHANGED,
                                         prm->mac_enabled, prm->admin_p2p);
    if (rv != RSTP_OK) return rv;
    RstpPort& p = rstp_port(port);
    if (!p.B_created) return RSTP_E_NOT_CREATED;
    static const char* const kBool[] = {"FALSE", "TRUE"};
    if (prm->path_cost != RSTP_UNCHANGED) {
        p.B_adminPathCost = uint32_t(prm->path_cost);
        // Cost 0 means automatic, and the working cost then comes from the device's port record,
        // which is indexed from 0.
        p.B_portPathCost = prm->path_cost != 0 ? uint32_t(prm->path_cost) : uint32_t(cvar_switch.ports[port - 1].rstp_path_cost);
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "Set Port Parameters: Admin Path Cost, Value: %d", int(p.B_adminPathCost));
    }
    if (prm->priority != RSTP_UNCHANGED) {
        // Only the high byte changes: 0x8005 with priority 64 becomes 0x4005.
        p.B_portId = uint16_t((prm->priority & 0xFF) << 8 | (p.B_portId & 0xFF));
        // If the stored vector names this bridge as designated and the new identifier is lower,
        // which means better, the vector takes it over at once. Going from 0x8005 to 0x4005 does
        // this; going the other way does not.
        if (std::memcmp(p.B_portPriority.designated_bridge, b.B_bridgeVars.B_bridgeId, 8) == 0 &&
            p.B_portId < p.B_portPriority.designated_port)
            p.B_portPriority.designated_port = p.B_portId;
        p.B_portPriority.bridge_port = uint16_t((prm->priority & 0xFF) << 8 | (p.B_portPriority.bridge_port & 0xFF));
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "Set Port Parameters: Port Priority, Value: %d", int(prm->priority));
    }
    if (prm->admin_edge == 0 || prm->admin_edge == 1) {
        p.B_adminEdge = prm->admin_edge;
        // The edge machine is restarted from BDM_EDGE with the received flag cleared, so a BPDU
        // seen before the change does not count against the new setting.
        p.B_rcvdBpdu = 0;
        p.B_bdmState = BDM_EDGE;
        FL_RstpEdgeDetectSm(0, port);
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "Set Port Parameters: Admin Port Fast Port, Value: %s",
                   kBool[prm->admin_edge]);
    }
    if (prm->mac_enabled == 0 || prm->mac_enabled == 1) {
        p.B_macEnabled = prm->mac_enabled;
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "Set Port Parameters: Mac Enabled, Value: %s", kBool[prm->mac_enabled]);
    }
    // The range test skips RSTP_UNCHANGED and also keeps the index into kP2p within its three
    // entries.
    if (prm->admin_p2p >= 0 && prm->admin_p2p <= 2) {
        static const char* const kP2p[] = {"TRUE", "FALSE", "AUTO"};
        rstp_port_apply_p2p(p, port, prm->admin_p2p);
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_RSTP, "Set Port Parameters: Admin Point to Point, Value: %s",
                   kP2p[prm->admin_p2p]);
    }
    // One selection covers all the fields changed above, so the roles are not worked out on a
    // half-applied set.
    b.B_bridgeVars.B_reselect = 1;
    p.B_selected = 0;
    reselect_now();
    return RSTP_OK;
}

int FE_Rstp_SetPortPriority(int port, int priority) {
    // Only multiples of 16 are taken: 128 passes, 100 does not. The test also turns away -2, which
    // would otherwise mean no change.
    if (priority % 16 != 0) return RSTP_E_FAIL;
    RstpPortParam prm = kNoPortChange;
    prm.priority = int16_t(priority);
    return set_port_fields(port, prm);
}

int FE_Rstp_SetPortPathCost(int port, int cost) {
    RstpPortParam prm = kNoPortChange;
    prm.path_cost = cost;
    return set_port_fields(port, prm);
}

int FE_Rstp_SetPortAdminEdge(int port, int value) {
    RstpPortParam prm = kNoPortChange;
    // Any value other than 0 counts as true.
    prm.admin_edge = value != 0 ? 1 : 0;
    return set_port_fields(port, prm);
}

int FE_Rstp_SetPortAdminP2P(int port, int value) {
    RstpPortParam prm = kNoPortChange;
    prm.admin_p2p = int8_t(value);
    return set_port_fields(port, prm);
}

int FE_Rstp_GetPortInfo(int, int port, RstpPortStatus* s) {
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return RSTP_E_NOT_RUNNING;
    if (!rstp_valid_port(port) || !rstp_port(port).B_created) return RSTP_E_NOT_CREATED;
    const RstpPort& p = rstp_port(port);
    *s = RstpPortStatus{};
    s->admin_path_cost = p.B_adminPathCost;
    s->priority = uint16_t(p.B_portId >> 8);
    s->admin_edge = uint8_t(p.B_adminEdge);
    s->mac_enabled = uint8_t(p.B_macEnabled);
    s->admin_p2p = uint8_t(api_p2p(p));
    s->path_cost = p.B_portPathCost;
    s->uptime = rstp_now() - p.B_createTime;
    // The order of the tests matters: a port that is not enabled reports 0 even if flags are left
    // over, and forwarding wins over learning.
    s->state = !p.B_portEnabled ? 0 : p.B_forwarding ? 3 : p.B_learning ? 2 : 4;
    put_id(s->port_id, p.B_portId);
    std::memcpy(s->designated_root, p.B_portPriority.root_id, 8);
    // A Designated port reports the cost it advertises itself; in other roles the cost comes from
    // the vector stored for the port.
    s->designated_cost = p.B_role == RSTP_ROLE_DESIGNATED ? p.B_designatedPriority.root_path_cost
                                                          : p.B_portPriority.root_path_cost;
    std::memcpy(s->designated_bridge, p.B_portPriority.designated_bridge, 8);
    put_id(s->designated_port, p.B_portPriority.designated_port);
    s->tc_ack = uint8_t(p.B_tcAck);
    s->oper_edge = uint8_t(p.B_operEdge);
    s->mac_operational = uint8_t(p.B_macOperational);
    s->oper_p2p = uint8_t(p.B_operP2P);
    s->protocol = p.B_sendRSTP ? 2 : 0;
    s->role = uint32_t(p.B_role);
    return RSTP_OK;
}

int FE_Rstp_GetPortParam(int port, void* out, int item) {
    if (port < 1 || port > cvar_switch.config.num_ports) return RSTP_E_NOT_CREATED;
    // A trunk runs as its master port, so a member reports that port's record. A port outside a
    // trunk is its own master.
    const int master = rstp_master_port(port);
    int usable = 0;
    // Asked for the given port itself, not the trunk master, and before the bridge lock is taken.
    // The answer only affects the state and role texts.
    xbcmx_port_status_check(&cvar_switch, port - 1, 0xffff, &usable);
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return RSTP_E_NOT_RUNNING;
    if (!rstp_port(port).B_created) return RSTP_E_NOT_CREATED;
    const RstpPort& p = rstp_port(master);
    int* value = static_cast<int*>(out);
    switch (item) {
        // The longest texts, "Discarding" and "Designated", need 11 bytes with the terminator and
        // so fit the 12 that callers must provide.
        case RSTP_ITEM_STATE: std::strcpy(static_cast<char*>(out), state_text(p, usable)); break;
        case RSTP_ITEM_PATH_COST: *value = int(p.B_portPathCost); break;
        case RSTP_ITEM_OPER_P2P: *value = p.B_operP2P; break;
        case RSTP_ITEM_OPER_EDGE: *value = p.B_operEdge; break;
        case RSTP_ITEM_ROLE: std::strcpy(static_cast<char*>(out), role_text(p, usable)); break;
        case RSTP_ITEM_PRIORITY: *value = p.B_portId >> 8; break;
        case RSTP_ITEM_ADMIN_PATH_COST: *value = int(p.B_adminPathCost); break;
        case RSTP_ITEM_ADMIN_P2P: *value = api_p2p(p); break;
        case RSTP_ITEM_ADMIN_EDGE: *value = p.B_adminEdge; break;
        // An unknown item leaves the output untouched and still returns RSTP_OK.
        default: break;
    }
    return RSTP_OK;
}

int FE_Rstp_McheckPort(int, int port) {
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return RSTP_E_NOT_RUNNING;
    if (!rstp_valid_port(port) || !rstp_port(port).B_created) return RSTP_E_NOT_CREATED;
    // The check makes sense only with version 2, as a bridge held to STP has no RSTP to go back
    // to.
    if (b.B_forceVersion < 2) return RSTP_E_MCHECK;
    // The flag is a request to the migration machine, which therefore has to run right after it is
    // set.
    rstp_port(port).B_mcheck = 1;
    FL_RstpMigrationSm(0, port, nullptr);
    return RSTP_OK;
}

int FE_Rstp_Mcheck(int port) {
    // Port 0 stands for all ports. Results are dropped in both cases, so ports that were never
    // created are simply passed over.
    if (port != 0) {
        FE_Rstp_McheckPort(0, port);
        return RSTP_OK;
    }
    for (int p = 1; p <= VG_RstpNumPorts; ++p) FE_Rstp_McheckPort(0, p);
    return RSTP_OK;
}

// ---- per-port RSTP enable

namespace {
// One port's enable under the "DeviceDB" lock; true when it changed.
bool port_enable_locked(int port, int enable) {
    if (port < 1 || port > cvar_switch.config.num_ports) return false;
    // The device lock is taken first and the bridge lock inside it, by FE_Rstp_CreatePort or
    // FE_Rstp_DisablePort. Other code needing both must keep this order to avoid a deadlock.
    FE_PDEP_GUARD(cvar_switch.lock);
    DevicePortRec& rec = cvar_switch.ports[port - 1];
    if (!enable) {
        // The device record changes only after the engine has accepted the request, so a refusal
        // leaves both as they were. A port already in the wanted state counts as unchanged.
        if (rec.rstp_enabled == 0 || FE_Rstp_DisablePort(0, port) != RSTP_OK) return false;
        rec.rstp_enabled = 0;
        return true;
    }
    if (rec.rstp_enabled == 1 || FE_Rstp_CreatePort(0, port) != RSTP_OK) return false;
    rec.rstp_enabled = 1;
    return true;
}
}  // namespace

int FE_Rstp_SetPortEnable(int port, int enable) {
    // The refresh runs only on a real change, and after the device lock taken in
    // port_enable_locked has been released.
    if (port_enable_locked(port, enable)) FE_Rstp_PortRefresh(-1);
    return RSTP_OK;
}

int FE_Rstp_SetPortEnableBitmap(const uint8_t* bitmap, int enable) {
    bool changed = false;
    // Port 1 is bit 0 of byte 0, so port 10 is bit 1 of byte 1. Ports whose bit is clear are left
    // alone rather than switched the other way.
    for (int p = 1; p <= board_info.uport_count; ++p)
        if (bitmap[(p - 1) / 8] & (1u << ((p - 1) % 8))) changed |= port_enable_locked(p, enable);
    // One refresh serves the whole bitmap, however many ports changed.
    if (changed) FE_Rstp_PortRefresh(-1);
    return RSTP_OK;
}

int FE_Rstp_GetPortEnableBitmap(uint8_t* bitmap) {
    const int n = board_info.uport_count;
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    // Rounded up to whole bytes, so 28 ports need a buffer of 4. Ports above RSTP_MAX_PORTS have
    // no record and stay 0.
    std::memset(bitmap, 0, size_t((n + 7) / 8));
    for (int p = 1; p <= n && p <= RSTP_MAX_PORTS; ++p)
        if (rstp_port(p).B_created == 1) bitmap[(p - 1) / 8] |= uint8_t(1u << ((p - 1) % 8));
    return RSTP_OK;
}

int FE_Rstp_GetPortEnable(int port, int* enable) {
    // The answer comes from the device record rather than the engine, so it can be read while RSTP
    // is not running. On a bad port number `*enable` is not written.
    if (port < 1 || port > cvar_switch.config.num_ports) return RSTP_E_FAIL;
    *enable = cvar_switch.ports[port - 1].rstp_enabled == 1 ? 1 : 0;
    return RSTP_OK;
}

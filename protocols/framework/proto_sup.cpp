// The protocol device database, the framework's start-up and the setting
// of a port's spanning-tree state (per group under MSTP, per port
// otherwise, through every member of a trunk).
#include "protocols/framework/proto_sup.h"

#include <cstring>

#include "core/board_info.h"
#include "lport/bcmx_stg_rate.h"
#include "lport/bcmx_port_prop.h"
#include "managers/uport_map.h"
#include "protocols/framework/pal.h"
#include "protocols/framework/timerapi.h"
#include "protocols/framework/xbcmx.h"
#include "switchapi/stg.h"

// Keeps one record per user port and turns spanning-tree decisions into port states on the switch.
// Start-up allocates the records; updates and copies of them then run under the database lock. A
// state meant for a trunk is accepted only from its lowest member and goes out to every member.
// The running mode decides whether the group number is used.
DeviceDb cvar_switch;

void FE_ProtoSupInit() {
    FE_ProtoSupDeviceDbInit(board_info.uport_count);
    FE_PalInit();
    if (wpTimerInit() != 0) sal_user_assert_fail("wpTimerInit(0)==0", __FILE__, __LINE__);
}

int FE_ProtoSupDeviceDbInit(int num_ports) {
    std::memset(&cvar_switch, 0, sizeof cvar_switch);
    cvar_switch.lock = FE_PdepLockCreate("DeviceDB");
    cvar_switch.config.num_ports = num_ports;
    // A count of zero still asks for one record, so the null check below does not depend on what a
    // zero-byte request returns.
    const size_t bytes = sizeof(DevicePortRec) * size_t(num_ports > 0 ? num_ports : 1);
    cvar_switch.ports = static_cast<DevicePortRec*>(FE_PdepMalloc(bytes));
    if (cvar_switch.ports == nullptr) sal_user_assert_fail("cvar_switch.ports!=NULL", __FILE__, __LINE__);
    std::memset(cvar_switch.ports, 0, bytes);
    // Needed after the zero fill, because 0 means RSTP; with that value FE_ProtoSupForwardAllPorts
    // would return without setting a port.
    cvar_switch.mode = PROTO_MODE_NONE;
    for (int i = 0; i < num_ports; ++i) {
        DevicePortRec& r = cvar_switch.ports[i];
        r.port_index = i;
        r.rstp_enabled = 1;
        r.rstp_path_cost = PROTO_DEFAULT_PATH_COST;
        // Ports start authorised, so link alone makes them active until this is cleared.
        r.auth_applied = 1;
        r.auth_reported = 1;
    }
    return 0;
}

void FE_ProtoSupDeviceDbTerm() {
    if (cvar_switch.lock) FE_PdepLockDelete(cvar_switch.lock);
    FE_PdepFree(cvar_switch.ports);
    // With the count back at 0, later updates and record reads fail their range check before they
    // reach the freed records or the deleted lock.
    std::memset(&cvar_switch, 0, sizeof cvar_switch);
}

int FE_ProtoSupUpdatePortInfo(int uport, const bcm_port_info_t* info) {
    if (uport < 1 || uport > cvar_switch.config.num_ports || cvar_switch.ports == nullptr) return 0;
    FE_PDEP_GUARD(cvar_switch.lock);
    DevicePortRec& r = cvar_switch.ports[uport - 1];
    r.enabled = info->enable;
    r.link_up = info->link_status;
    r.speed = info->speed;
    r.duplex = info->duplex;
    return 0;
}

DevicePortRec FE_ProtoSupPortRec(int uport) {
    if (uport < 1 || uport > cvar_switch.config.num_ports || cvar_switch.ports == nullptr) return DevicePortRec{};
    FE_PDEP_GUARD(cvar_switch.lock);
    return cvar_switch.ports[uport - 1];
}

int FE_ProtoSupSetPortStpState(int stg, int uport, int state) {
    bcmx_lport_t lp = BCMX_LPORT_INVALID;
    // A port that cannot be mapped is skipped, and the answer is 0 all the same.
    if (uport_to_ulpm(uport, &lp) != 0) return 0;
    if (cvar_switch.mode == PROTO_MODE_MSTP) {
        bcmx_stg_stp_set(stg, lp, state);
    } else {
        // Outside MSTP the group number has no effect.
        bcmx_port_stp_set(lp, state);
    }
    return 0;
}

int FE_ProtoSupSetStpState(int stg, int uport, int state) {
    const int tid = xbcmx_trunks->port_trunk_get(uport);
    if (tid < 0) return FE_ProtoSupSetPortStpState(stg, uport, state);
    int members[BOARD_MAX_UPORTS];
    const int n = xbcmx_trunk_member_uports(tid, members, BOARD_MAX_UPORTS);
    // Only the lowest member speaks for the trunk; the others change nothing.
    if (n <= 0 || members[0] != uport) return 0;
    // With members 3, 4 and 7, the call for 3 sets all three ports, while those for 4 and 7 have
    // already returned.
    for (int i = 0; i < n; ++i) FE_ProtoSupSetPortStpState(stg, members[i], state);
    return 0;
}

void FE_ProtoSupForwardAllPorts() {
    // Once a spanning-tree mode is set, the port states are left as they are.
    if (cvar_switch.mode != PROTO_MODE_NONE) return;
    for (int p = 1; p <= cvar_switch.config.num_ports; ++p) FE_ProtoSupSetPortStpState(0, p, BCM_STG_STP_FORWARD);
}

uint32_t FE_ProtoSupGetStpMode() { return cvar_switch.mode; }

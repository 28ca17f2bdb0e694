// Link aggregation (LACP and static trunks) as the start-up, the settings
// items and the management interfaces call it. Ports are manager port
// indexes 0..N-1 (user port - 1); port sets are 16-byte bitmaps, bit
// (i mod 8) of byte i/8 for port index i. Results are 0 or the manager's
// three-digit codes below.
#pragma once
#include <cstdint>

#include "core/settings.h"

// Result codes.
enum : int {
    LAM_E_BAD_PORT = 104,
    LAM_E_NULL = 122,
    LAM_E_AGG_RANGE = 251,
    LAM_E_RANGE = 252,
    LAM_E_SPEED = 254,
    LAM_E_DUPLEX = 255,
    LAM_E_IN_TRUNK = 256,
    LAM_E_EMPTY = 257,
    LAM_E_LACP_PORT = 258,
    LAM_E_NO_AGG = 260,
    LAM_E_TRUNK_EXISTS = 262,
    LAM_E_TRUNK_FULL = 263,
    LAM_E_TRUNK_CREATE = 269,
    LAM_E_NO_LAG = 270,
    LAM_E_TRUNK_DESTROY = 271,
    LAM_E_TRUNK_ADD = 272,
    LAM_E_TRUNK_REMOVE_PORT = 273,
    LAM_E_NOT_IN_TRUNK = 274,
    LAM_E_ALREADY_IN_TRUNK = 275,
    LAM_E_NO_TRUNK = 276,
    LAM_E_NO_LACP = 279,
    LAM_E_NO_HW_TRUNK = 290,
    LAM_E_NULL_ARG = 293,
    LAM_E_NO_PORT_AGG = 307,
    LAM_E_PAL_QUERY = 351,
    LAM_E_PAL_REGISTER = 353,
    LAM_E_TIMER = 701,
    LAM_E_INIT = 705,
    LAM_E_MEMORY = 707,
};

// The view of one LACP port that the management interfaces read.
struct LamPortInfo {
    uint8_t actor_sys_mac[6];
    uint16_t actor_sys_pri;
    uint8_t partner_sys_mac[6];
    uint16_t partner_sys_pri;
    uint16_t port_priority;
    uint16_t admin_key;
    uint16_t oper_key;
    uint16_t partner_key;
    uint8_t actor_state;
    uint8_t partner_state;
    int32_t agg_id;
    int32_t trunk_id;
    uint32_t sel_criterion;
    uint8_t rx_state;
    uint8_t periodic_state;
    uint8_t selected;
    uint8_t mux_state;
    uint8_t actor_churn_state;
    uint8_t partner_churn_state;
};

// A trunk as the trunk queries show it: members are the attached ports;
// kind is 1 static, 0 LACP (by trunk id or name) or the aggregator's raw
// type (by port).
struct LamTrunkInfo {
    char name[32];
    uint32_t count;
    uint8_t members[16];
    int32_t trunk_id;
    int32_t agg_id;
    uint32_t kind;
    uint32_t state;
};
// The static and LACP trunks: their number and a set of aggregator indexes
// (aggregator id - base). The caller clears it.
struct LamTrunkList {
    uint32_t count;
    uint32_t base;
    uint8_t aggs[16];
};

// Trunks. Ids: 0..N-1 a port's aggregator, 1024.. an aggregator.
int FE_LamConfigTrunk(const char* name, const uint8_t ports[16], int count, int lacp, uint32_t criterion);
int FE_LamAddPortToTrunk(int trunk_id, int port);
int FE_LamRemovePortFromTrunk(int trunk_id, int port);
int FE_LamDeleteTrunk(int trunk_id);
int FE_LamCheckTrunkPorts(const uint8_t ports[16]);
int FE_LamGetPortAggId(int id, int32_t* agg_id);
// The aggregator id with kind 1 for a trunk, else the designated port with
// kind 2; -1 on failure.
int FE_LamGetPortTrunkId(int id, int32_t* kind);
int FE_LamGetTrunkList(LamTrunkList* out);
// id -1 finds the trunk by the name already in the record.
int FE_LamGetTrunkInfo(int id, LamTrunkInfo* out);
int FE_LamGetPortTrunkInfo(int id, LamTrunkInfo* out);

// The "trunk" item.
int trunk_serializer(int op, const serialize_access* a);

// Start-up (the service start; the result of the start is not used).
void FE_LamInit();
void FE_LamRestoreConfig();

// Port configuration.
int FE_LamEnableLacp(uint8_t ports[16]);
int FE_LamDisableLacp(uint8_t ports[16]);
int FE_LamSetSystemPriority(uint16_t priority, int restart);
int FE_LamGetSystemPriority(uint16_t* out);
int FE_LamGetSystemMac(uint8_t* out);
int FE_LamSetPortAdminKey(int port, uint16_t key, int restart);
int FE_LamGetPortAdminKey(int port, uint16_t* out);
int FE_LamSetPortPriority(int port, uint16_t priority, int restart);
int FE_LamGetPortPriority(int port, uint16_t* out);
int FE_LamSetPortTimeout(int port, int short_timeout, int restart);
int FE_LamGetPortTimeout(int port, uint32_t* out);

// Queries. FE_LamGetPortInfo answers 0 exactly when LACP runs on the port;
// a null record asks only that.
int FE_LamGetPortInfo(int port, LamPortInfo* info);
int FE_LamGetLacpPortBitmap(uint8_t* out);
int FE_LamIsPortInTrunk(int port);
const char* FE_LacpRcvStateName(uint32_t state);
const char* FE_LacpPeriodicStateName(uint32_t state);
const char* FE_LacpSelectedStateName(uint32_t state);
const char* FE_LacpMuxStateName(uint32_t state);
const char* FE_LacpActorChurnStateName(uint32_t state);
const char* FE_LacpPartnerChurnStateName(uint32_t state);
void FE_LacpDumpPortInfo(int port);

// The LACP trunks' port selection criterion (1 source MAC, 2 destination
// MAC, 3 both).
int FE_TmmSetSelectionCriterion(uint32_t criterion, int restart);
int FE_TmmGetSelectionCriterion(uint32_t* out);

// The "lacp" item.
int FL_LamConfigHandler(int op, const serialize_access* access);

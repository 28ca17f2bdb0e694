// The RSTP engine (STP is the same engine with ForceVersion 0): enable and
// disable, the management API of the bridge and its ports, the receive
// path and the settings item "rstpconf". One bridge, number 0; RSTP port p
// is user port p; a trunk runs as the port of its lowest member.
#pragma once
#include <cstdint>

#include "core/log.h"
#include "core/settings.h"
#include "switchapi/pkt.h"

// Result codes of the engine.
enum : int {
    RSTP_OK = 0,
    RSTP_E_FAIL = -1,
    RSTP_E_BRIDGE_NUM = 102,
    RSTP_E_PORT_NUM = 104,
    RSTP_E_PORT_STATE = 108,
    RSTP_E_MAX_AGE = 123,
    RSTP_E_HELLO = 124,
    RSTP_E_FWD_DELAY = 125,
    RSTP_E_FORCE_VERSION = 130,
    RSTP_E_PATH_COST = 139,
    RSTP_E_PORT_PRIORITY = 140,
    RSTP_E_ADMIN_EDGE = 141,
    RSTP_E_MAC_ENABLED = 142,
    RSTP_E_ADMIN_P2P = 143,
    RSTP_E_BRIDGE_PRIORITY = 149,
    RSTP_E_NOT_CREATED = 151,
    RSTP_E_BRIDGE_EXISTS = 152,
    RSTP_E_PORT_EXISTS = 301,
    RSTP_E_TIMER_CREATE = 402,
    RSTP_E_TIMER_START = 403,
    RSTP_E_MCHECK = 404,
    RSTP_E_DISCARDED = 405,
    RSTP_E_NOT_RUNNING = 407,
    RSTP_E_OTHER_MODE = 478,
    RSTP_E_LOCK = 705,
};

// -2 in a field leaves that parameter as it is.
constexpr int RSTP_UNCHANGED = -2;

// Admin point-to-point in the API coding.
enum : int { RSTP_P2P_FORCE_TRUE = 0, RSTP_P2P_FORCE_FALSE = 1, RSTP_P2P_AUTO = 2 };

struct RstpBridgeParam {
    int32_t priority;
    int32_t max_age;  // seconds
    int32_t hello_time;
    int32_t forward_delay;
    int8_t force_version;
};

struct RstpPortCreateParam {
    uint16_t port;
    int16_t priority;
    int32_t path_cost;  // 0 automatic
    int8_t admin_p2p;
    int8_t admin_edge;
    int8_t admin_port_state;
    int8_t mac_enabled;
};

// Every port at enable and FE_Rstp_CreatePort (the port number filled in).
constexpr RstpPortCreateParam kRstpDefaultPortCreate = {0, 128, 0, RSTP_P2P_AUTO, 0, 1, 1};

struct RstpPortParam {
    int32_t path_cost;
    int16_t priority;
    int8_t admin_edge;
    int8_t mac_enabled;
    int8_t admin_p2p;
};

struct RstpBridgeStatus {
    uint32_t priority;
    uint32_t max_age;
    uint32_t hello_time;
    uint32_t forward_delay;
    uint8_t force_version;
    uint8_t bridge_id[8];
    uint8_t root_id[8];
    uint32_t time_since_tc;
    uint32_t tc_count;
    uint8_t tc;
    uint32_t root_path_cost;
    uint8_t root_port_id[2];
    uint32_t root_max_age;
    uint32_t root_hello_time;
    uint32_t root_forward_delay;
    uint32_t hold_time;
};

struct RstpPortStatus {
    uint32_t admin_path_cost;
    uint16_t priority;
    uint8_t admin_edge;
    uint8_t mac_enabled;
    uint8_t admin_p2p;
    uint32_t path_cost;
    uint32_t uptime;
    uint8_t state;  // 0 not enabled, 3 forwarding, 2 learning, 4 discarding
    uint8_t port_id[2];
    uint8_t designated_root[8];
    uint32_t designated_cost;
    uint8_t designated_bridge[8];
    uint8_t designated_port[2];
    uint8_t tc_ack;
    uint8_t oper_edge;
    uint8_t mac_operational;
    uint8_t oper_p2p;
    uint8_t protocol;  // 2 RSTP, 0 STP
    uint32_t role;
};

// Items of FE_Rstp_GetPortParam.
enum : int {
    RSTP_ITEM_STATE = 0,
    RSTP_ITEM_PATH_COST = 1,
    RSTP_ITEM_OPER_P2P = 2,
    RSTP_ITEM_OPER_EDGE = 3,
    RSTP_ITEM_ROLE = 4,
    RSTP_ITEM_PRIORITY = 5,
    RSTP_ITEM_ADMIN_PATH_COST = 6,
    RSTP_ITEM_ADMIN_P2P = 7,
    RSTP_ITEM_ADMIN_EDGE = 8,
};

// A received BPDU as the engine takes it: the protocol identifier first.
struct RstpFrame {
    const uint8_t* bpdu;
    uint16_t length;
    int32_t port;
};

// Enable, disable, start-up.
void FE_Rstp_ModuleInit();
int FE_Rstp_Enable(int num_ports);
int FE_Rstp_Disable();
int FE_Rstp_BridgeInit(int num_ports);
int FE_Rstp_IsEnabled();
int FE_Rstp_GetNumPorts();

// Receive.
int FL_RstpRxHandler(int unit, bcm_pkt_t* pkt, void* cookie);
// The BPDU inside a frame to the bridge group address, tagged or not;
// false (not a BPDU for this engine) for another destination, and a
// record of length 0 for a length field below 7 or past the frame.
bool FL_RstpFrameBpdu(const uint8_t* frame, size_t len, RstpFrame* out);
int FE_Rstp_RecvBpdu(int bridge, int port, const RstpFrame* frame);

// Bridge operations.
int FE_Rstp_SetBridgeParam(int bridge, const RstpBridgeParam* param);
int FE_Rstp_GetBridgeParam(int bridge, RstpBridgeStatus* status);
int FE_Rstp_GetBridgePriority(uint16_t* out);
int FE_Rstp_GetBridgeMaxAge(uint16_t* out);
int FE_Rstp_GetBridgeHelloTime(uint16_t* out);
int FE_Rstp_GetBridgeForwardDelay(uint16_t* out);
int FE_Rstp_GetForceVersion(uint16_t* out);
int FE_Rstp_SetBridgePriority(int value);
int FE_Rstp_SetBridgeMaxAge(int value);
int FE_Rstp_SetBridgeHelloTime(int value);
int FE_Rstp_SetBridgeForwardDelay(int value);
int FE_Rstp_SetForceVersion(int value);
int FE_Rstp_GetRootId(char* text);  // at least 19 bytes
int FE_Rstp_GetRootMaxAge(uint16_t* out);
int FE_Rstp_GetRootHelloTime(uint16_t* out);
int FE_Rstp_GetRootForwardDelay(uint16_t* out);

// Port operations (user ports 1..N).
int FE_Rstp_SetPortEnable(int port, int enable);
int FE_Rstp_SetPortEnableBitmap(const uint8_t* bitmap, int enable);
int FE_Rstp_GetPortEnableBitmap(uint8_t* bitmap);
int FE_Rstp_GetPortEnable(int port, int* enable);
int FE_Rstp_CreatePort(int bridge, int port);
int FL_RstpPortCreate(const RstpPortCreateParam* param, int bridge, int port);
int FE_Rstp_DisablePort(int bridge, int port);
int FE_Rstp_SetPortParam(int bridge, int port, const RstpPortParam* param);
int FE_Rstp_SetPortPriority(int port, int priority);
int FE_Rstp_SetPortPathCost(int port, int cost);
int FE_Rstp_SetPortAdminEdge(int port, int value);
int FE_Rstp_SetPortAdminP2P(int port, int value);
int FE_Rstp_GetPortInfo(int bridge, int port, RstpPortStatus* status);
// out: a text buffer of at least 12 bytes for items 0 and 4, else an int.
int FE_Rstp_GetPortParam(int port, void* out, int item);
int FE_Rstp_McheckPort(int bridge, int port);
int FE_Rstp_Mcheck(int port);

// Port events.
int FE_Rstp_PortRefresh(int mask);

// The settings item "rstpconf".
int FL_RstpConfigHandler(int op, const serialize_access* access);

// The MSTP engine as the rest of the system calls it: module start, enable
// and disable, the management API with its configuration and read records,
// and the settings items "mstp" and "mstp_extend".
//
// Numbering: ports are 0-based port indexes (user port - 1); trees are
// instance indexes (0 the CIST, 1..15 the MSTIs in use, kept dense), apart
// from the operator's MSTI ids (1..4094). -2 in a setter's field leaves that
// value unchanged.
#pragma once
#include <cstdint>

#include "core/log.h"
#include "core/settings.h"

// Result codes of the API.
enum : int {
    MSTP_OK = 0,
    MSTP_E_PARAM = -1,
    MSTP_E_MAX_AGE = 123,
    MSTP_E_HELLO = 124,
    MSTP_E_PORT_PRIO = 140,
    MSTP_E_VLAN_LIST = 357,
    MSTP_E_PORT = 452,
    MSTP_E_INST = 453,
    MSTP_E_BRIDGE_PRIO = 454,
    MSTP_E_NAME = 455,
    MSTP_E_REVISION = 456,
    MSTP_E_HOLD_COUNT = 457,
    MSTP_E_HELLO_MAX_AGE = 458,
    MSTP_E_FWD_DELAY = 460,
    MSTP_E_MAX_HOPS = 462,
    MSTP_E_MIGRATE = 463,
    MSTP_E_FORCE_VERSION = 464,
    MSTP_E_PATH_COST = 465,
    MSTP_E_PRIO_STEP = 466,
    MSTP_E_VLAN = 467,
    MSTP_E_STG = 468,
    MSTP_E_OTHER_MODE = 477,
    MSTP_E_NOT_RUNNING = 479,
    MSTP_E_SAME_INST = 480,
};

constexpr int MSTP_UNCHANGED = -2;
constexpr int MSTP_NAME_MAX = 32;

struct BridgePrioParam {
    int8_t inst;
    int32_t priority;  // CIST: the whole value; MSTI: value / 4096
};

struct ConfParam {
    char name[MSTP_NAME_MAX + 1];
    int32_t revision;
};

struct BridgeParam {
    int8_t forceVersion;
    int8_t maxHops;
    int8_t txHoldCount;
    int16_t helloTime;
    int16_t maxAge;
    int8_t migrateTime;
    int16_t forwardDelay;
};

struct PortParam {
    int16_t port;
    int32_t status;
    int32_t adminP2P;  // 0 false, 1 true, 2 auto
    int32_t mcheck;
    int16_t helloTime;
    int32_t adminEdge;
};

struct PortInstParam {
    int16_t port;
    int16_t inst;
    int16_t priority;  // CIST: 0..240; MSTI: value / 16
    int32_t pathCost;
    int32_t extPathCost;
};

struct VidParam {
    uint8_t inst;
    uint16_t mstid;
    uint16_t first;
    uint16_t last;
};

struct MstpBridgeInfo {
    uint8_t forceVersion;
    uint8_t maxHops;
    uint8_t txHoldCount;
    uint16_t helloTime;
    uint16_t maxAge;
    uint8_t migrateTime;
    uint16_t forwardDelay;
    char name[MSTP_NAME_MAX + 1];
    int32_t revision;
    uint8_t formatSelector;
    uint8_t bridgeId[8];
    uint8_t cistRootId[8];
    uint8_t regionalRootId[8];
    uint32_t intRootPathCost;
    uint32_t extRootPathCost;
    uint16_t rootPortId;
};

struct MstpConfigInfo {
    char name[MSTP_NAME_MAX + 1];
    int32_t revision;
    uint8_t formatSelector;
    uint8_t digest[16];
    uint8_t treeCount;
    uint8_t instVlans[16][512];
};

struct MstpPortInfo {
    uint16_t port;
    uint32_t macEnabled;
    uint32_t operEdge;
    uint32_t adminP2P;
    uint32_t operP2P;
    uint32_t mcheck;
    uint16_t helloTime;
    uint32_t adminEdge;
    uint16_t reqPort;
    int16_t reqInst;
    uint8_t priority;
    uint32_t pathCost;
    uint32_t extPathCost;
    uint16_t portId;
    uint32_t state;
    uint32_t role;
    uint8_t designatedRoot[8];
    uint32_t designatedCost;
    uint8_t designatedBridge[8];
    uint16_t designatedPort;
};

// ---- life
// The start spine ignores the result; the module start cannot fail.
void FE_Mstp_ModuleInit();
int FE_Mstp_Enable();
int FE_Mstp_Disable();
int FE_Mstp_IsEnabled();
int FE_Mstp_Start();
void FE_Mstp_ShutDown();

// ---- engine operations
int FE_Mstp_SetBridgePriority(BridgePrioParam param);
int FE_Mstp_SetBridgeConfigId(const ConfParam* param);
int FE_Mstp_SetBridgeParam(BridgeParam param);
int FE_Mstp_SetPortParam(PortParam param);
int FE_Mstp_SetPortInstParam(PortInstParam param);
int FE_Mstp_SetVidToMstId(VidParam param);
int FE_Mstp_AddVlanToInst(VidParam param);
int FE_Mstp_DeleteVlan(VidParam param);
int mstp_instance_destroy(int inst);
int FE_Mstp_GetBridgeParam(int inst, MstpBridgeInfo* info);
int FE_Mstp_GetMstConfig(MstpConfigInfo* info);
int FE_GetPortParam(MstpPortInfo* info);
int FE_Mstp_RestoreDefaults();

// ---- user-interface adapters
int FE_Mstp_ConfigRegion(const char* name, int revision);
int FE_Mstp_ConfigBridgePriority(int priority, int inst);
int FE_Mstp_ConfigBridgeParam(int maxAge, int helloTime, int forwardDelay, int forceVersion, int maxHops,
                              int txHoldCount);
int FE_Mstp_ConfigPortParam(int port, int helloTime, int adminEdge, int status, int adminP2P, int mcheck);
int FE_Mstp_ConfigPortInstParam(int port, int priority, int pathCost, int extPathCost, int inst);
int FE_Mstp_GetPortInstParam(int port, int inst, MstpPortInfo* info);
int FE_Mstp_ConfigInstVlans(const char* list, int inst, int mstid);
int FE_Mstp_RemoveInstVlans(int inst, const char* list);
int FE_Mstp_ConfigInstVlanBitmap(const uint8_t bitmap[512], int inst, int mstid);
int FE_Mstp_GetInstMstId(int inst, uint32_t* mstid);
int FE_Mstp_GetRegionName(char name[MSTP_NAME_MAX + 1]);
int FE_Mstp_GetRegionRevision(uint32_t* revision);

// The instance table in one read under MSTPLOCK: the highest index in use,
// and per index 0..highest its MST ID (0 for the CIST) and VLAN bitmap
// (bit v for VLAN v). MSTP_E_NOT_RUNNING while the engine is off.
struct MstpInstTable {
    uint8_t highest;
    uint16_t mstid[16];
    uint8_t vlans[16][512];
};
int FE_Mstp_GetInstTable(MstpInstTable* table);

// ---- settings items
int FL_MstpConfigHandler(int op, const serialize_access* access);
int FL_MstpExtendConfigHandler(int op, const serialize_access* access);

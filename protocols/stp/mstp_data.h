// The MSTP engine's records: the bridge record with its per-tree variables
// and MST configuration, the per-port records, the identifiers, vectors and
// codes every part of the engine shares, and the event record that carries
// work into it.
//
// Invariants:
// - Trees are addressed by instance index: 0 the CIST, 1..15 the MSTIs. The
//   indexes in use are exactly 0..VG_MstiCount, so every loop over trees runs
//   over 0..VG_MstiCount and records above it stay idle.
// - Ports are indexed 0..VG_MstpPortCount-1; index i is user port i+1 and
//   carries port number i+1 in its port identifiers.
// - Every record here is read and written with MSTPLOCK held.
#pragma once
#include <cstdint>

#include "protocols/stp/mstp.h"

enum : int { MSTP_TREES = 16, MSTP_MSTI_MAX = 15, MSTP_VLAN_BYTES = 512 };

// Result codes of the engine.
enum : int {
    MSTP_E_NULL = 122,
    MSTP_E_NO_FRAME = 408,
    MSTP_E_BAD_BPDU = 451,
    MSTP_E_NO_MEMORY = 707,
};

enum MstpRole : int32_t {
    EN_ROLE_DISABLED = 0,
    EN_ROLE_ROOT = 1,
    EN_ROLE_DESIGNATED = 2,
    EN_ROLE_ALTERNATE = 3,
    EN_ROLE_BACKUP = 4,
    EN_ROLE_MASTER = 5,
};

enum MstpInfoIs : int32_t { EN_INFO_DISABLED = 0, EN_INFO_AGED = 1, EN_INFO_MINE = 2, EN_INFO_RECEIVED = 3 };

enum MstpRcvdInfo : int32_t {
    EN_SUPERIOR_DESIGNATED = 0,
    EN_REPEATED_DESIGNATED = 1,
    EN_CONFIRMED_ROOT = 2,
    EN_OTHER_INFO = 3,
};

enum MstpPortState : int32_t { EN_PST_DISCARDING = 0, EN_PST_LEARNING = 1, EN_PST_FORWARDING = 2 };

// BPDU kinds of the acceptance test.
enum MstpBpduKind : int { EN_BPDU_CONFIG = 1, EN_BPDU_TCN = 2, EN_BPDU_RST = 3, EN_BPDU_MST = 4, EN_BPDU_DISCARD = 5 };

// Event codes the machines tell apart, and those the engine runs directly.
enum MstpEventCode : int32_t {
    EN_EV_BEGIN = 0,
    EN_EV_BPDU = 1,
    EN_EV_HELLO = 2,
    EN_EV_ROLE_TIMER = 3,
    EN_EV_PORT_STATUS = 4,
    EN_EV_DUPLEX = 6,
    EN_EV_TIMER = 9,
    EN_EV_INFO_AGED = 12,
    EN_EV_MIGRATE = 13,
    EN_EV_TC_PROP = 14,
    EN_EV_CONFIG = 15,
};

// Bridge identifier: priority (top 4 bits) and system id extension, then MAC.
struct MstpBridgeId {
    uint16_t prio;
    uint8_t mac[6];
};

struct MstpPriority {
    MstpBridgeId RegionalRootId;
    uint32_t IntRootPathCost;
    MstpBridgeId DesignatedBridgeId;
    uint16_t DesignatedPortId;
    uint16_t RcvPortId;
    MstpBridgeId RootId;  // CIST only
    uint32_t ExtRootPathCost;  // CIST only
};

// Whole seconds; MSTI times use remainingHops only.
struct MstpTimes {
    uint8_t remainingHops;
    uint16_t MessageAge;
    uint16_t MaxAge;
    uint16_t ForwardDelay;
    uint16_t HelloTime;
};

struct MstpBridgeTree {
    MstpBridgeId BridgeIdentifier;
    MstpPriority BridgePriority;
    MstpTimes BridgeTimes;
    MstpPriority rootPriority;
    MstpTimes rootTimes;
    int32_t prsState;
    uint16_t rootPortId;  // 0 while this bridge is the root
};

struct MstpInstEntry {
    uint8_t stgId;
    uint16_t mstid;  // 0 the CIST, 0xFFFF not in use
};

struct MstpBridge {
    uint8_t instVlans[MSTP_TREES][MSTP_VLAN_BYTES];
    MstpInstEntry instTable[MSTP_TREES];
    MstpBridgeTree tree[MSTP_TREES];
    uint8_t cfgSelector;
    char cfgName[32];  // NUL-padded, all 32 bytes usable
    uint16_t cfgRevision;
    uint8_t cfgDigest[16];
    uint8_t forceVersion;
    uint8_t maxHops;
    uint8_t migrateTime;
    uint8_t txHoldCount;
    uint16_t helloTime;
    uint16_t maxAge;
    uint16_t forwardDelay;
};

constexpr uint16_t MSTP_MSTID_UNUSED = 0xFFFF;

struct PortMstp {
    uint32_t infoInternal;
    uint32_t initPm;
    uint32_t mcheck;
    uint32_t newInfo;
    uint32_t newInfoMsti;
    uint32_t operEdge;
    uint32_t operPointToPointMAC;
    uint32_t portEnabled;
    int32_t portStatus;
    uint32_t rcvdAnyMsg;
    uint32_t rcvdBpdu;
    uint32_t rcvdInternal;
    uint32_t rcvdRSTP;
    uint32_t rcvdSTP;
    uint32_t rcvdTcAck;
    uint32_t rcvdTcn;
    uint32_t allTransmitReady;
    uint32_t sendRSTP;
    uint32_t tcAck;
    uint32_t anyUpdtInfo;
    uint32_t mstiDesignatedPort;
    uint32_t mstiRootPort;
    uint32_t cistRootPort;
    uint32_t cistDesignatedPort;
    uint16_t portHelloTime;
    uint16_t helloWhen;
    uint16_t mdelayWhile;
    uint16_t txCount;
    uint16_t portNumber;
    int32_t prxState;
    int32_t ppmState;
    int32_t ptxState;
    uint32_t AdminEdge;
    uint32_t rcvdMstBpdu;
    int32_t bdmState;  // 0 EDGE, 1 NOT_EDGE
};

// One port in one tree. The CIST record uses rcvdBpduType, bpduVersion and
// extPathCost; the MSTI records use master, mastered and mstid.
struct XstPortRec {
    MstpPriority designatedPriority;
    MstpPriority msgPriority;
    MstpPriority portPriority;
    MstpTimes designatedTimes;
    MstpTimes msgTimes;
    MstpTimes portTimes;
    int32_t portState;
    uint32_t forward, forwarding, learn, learning;
    uint32_t agree, agreed, proposed, proposing, reRoot;
    uint32_t sync, synced, reselect, selected, updtInfo;
    int32_t role;
    int32_t selectedRole;
    uint16_t fdWhile, rbWhile, rcvdInfoWhile, rrWhile, tcWhile;
    uint32_t syncPending;
    int32_t infoIs;
    int32_t rcvdInfo;
    uint32_t rcvdMsg;
    uint32_t rcvdTc;
    uint32_t tcProp;
    uint16_t portId;
    uint8_t msgFlags;
    int32_t pimState, prtState, pstState, tcmState;
    uint8_t rcvdBpduType;
    uint8_t bpduVersion;
    uint32_t master;
    uint32_t mastered;
    uint32_t pathCost;
    uint8_t portPrio;  // CIST: 0..240; MSTI: the nibble 0..15
    uint16_t mstid;
    uint32_t extPathCost;
};

// All trees of one port: index 0 the CIST.
struct PortXstParam {
    XstPortRec tree[MSTP_TREES];
};

// The work item of the engine.
struct MstpEvent {
    int32_t code;
    uint16_t port;
    uint16_t txPort;
    uint16_t B_InstNum;
    uint16_t len;
    void* data;
};

// Engine globals.
extern MstpBridge VG_MstpBridge;
extern int32_t VG_MstpRunState;  // 2 while the engine runs
extern uint32_t VG_MstpPortCount;
extern PortXstParam* PG_PortXstParam;
extern PortMstp* PG_PortMstp;
extern uint32_t* PG_PPState;  // 2 automatic, 0 forced
extern uint8_t VG_MstiCount;
extern uint16_t VG_MstpInstSet;
extern int32_t VG_MstpNextGroup;
extern uint32_t VG_MstpCistRecomputed;

constexpr int32_t MSTP_RUNNING = 2;
constexpr int MSTP_VID_LAST = 4094;
constexpr uint16_t MSTP_CIST_PRIO_DEFAULT = 32768;
constexpr uint32_t MSTP_PATH_COST_DEFAULT = 2000000;

inline XstPortRec& FG_MstpXst(int port, int tree) { return PG_PortXstParam[port].tree[tree]; }
inline XstPortRec& FG_MstpCist(int port) { return PG_PortXstParam[port].tree[0]; }
inline MstpBridgeTree& FG_MstpTree(int tree) { return VG_MstpBridge.tree[tree]; }

// The per-port arrays, zeroed (tag "Proto"): null, or the failure message of
// the array that could not be had (then nothing is left allocated).
const char* FG_MstpAllocPorts(uint32_t count);
void FG_MstpFreePorts();
// The bridge record's start values (VLAN bitmaps empty, no MSTI in use);
// mac is the switch MAC address.
void FG_MstpBridgeDefaults(const uint8_t mac[6]);
// Every allocated port's start values from the bridge record.
void FG_MstpPortDefaults();

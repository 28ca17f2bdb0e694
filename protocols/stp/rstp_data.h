// The RSTP engine's records and what its files share: the bridge record
// with every port record, the call queue and the state machines.
//
// Invariants: every member of VG_RstpBridge is read and written under the
// bridge lock "RSTPGARP" (B_lock); B_numReRootTrue counts the created
// ports whose B_reRoot is set; the port list (B_portListHead/Next) holds
// exactly the ports whose B_created is 1, newest first.
#pragma once
#include <cstdint>

#include "core/sal.h"
#include "lport/bcmx.h"
#include "protocols/framework/pdep_lock.h"
#include "protocols/framework/timerapi.h"
#include "protocols/stp/rstp.h"

constexpr int RSTP_MAX_PORTS = 64;
constexpr uint16_t RSTP_SECOND = 0x100;  // one second as a time value
constexpr int RSTP_QUEUE_SLOTS = 520;
constexpr uint32_t RSTP_AUTO_COST_UNSET = 200000000;

struct RstpPrioVec {
    uint8_t root_id[8];
    uint32_t root_path_cost;
    uint8_t designated_bridge[8];
    uint16_t designated_port;
    uint16_t bridge_port;
};

struct RstpTimes {
    uint16_t forward_delay;
    uint16_t hello_time;
    uint16_t max_age;
    uint16_t message_age;
};

// infoIs.
enum : int32_t { RSTP_INFO_RECEIVED = 0, RSTP_INFO_MINE = 1, RSTP_INFO_AGED = 2, RSTP_INFO_DISABLED = 3 };
// Roles.
enum : int32_t { RSTP_ROLE_DISABLED = 1, RSTP_ROLE_ROOT = 2, RSTP_ROLE_DESIGNATED = 3, RSTP_ROLE_ALTERNATE = 4, RSTP_ROLE_BACKUP = 5 };
// rcvdMsg.
enum : int32_t { RSTP_MSG_SUPERIOR = 0, RSTP_MSG_REPEATED = 1, RSTP_MSG_CONFIRMED_ROOT = 2, RSTP_MSG_OTHER = 3 };
// B_rcvdBpduType.
enum : int32_t { RSTP_BPDU_CONFIG = 0, RSTP_BPDU_RST = 2, RSTP_BPDU_TCN = 0x80 };

// Machine identifiers of the call queue.
enum : int32_t {
    EN_SM_PTMR = 0,
    EN_SM_PIM = 1,
    EN_SM_PRS = 2,
    EN_SM_PRT = 3,
    EN_SM_PST = 4,
    EN_SM_TCM = 5,
    EN_SM_PPM = 6,
    EN_SM_PTX = 7,
};

enum : int32_t { PIM_DISABLED, PIM_AGED, PIM_UPDATE, PIM_CURRENT, PIM_RECEIVE, PIM_AGREEMENT, PIM_REPEAT, PIM_SUPERIOR };
enum : int32_t { PRS_INIT_BRIDGE, PRS_ROLE_SELECTION };
// 2 stays unused: there is no BACKUP_PORT state.
enum : int32_t {
    PRT_INIT_PORT = 0,
    PRT_BLOCK_PORT = 1,
    PRT_BLOCKED_PORT = 3,
    PRT_ROOT_PROPOSED,
    PRT_ROOT_AGREED,
    PRT_REROOT,
    PRT_ROOT_PORT,
    PRT_REROOTED,
    PRT_ROOT_LEARN,
    PRT_ROOT_FORWARD,
    PRT_DESIGNATED_PROPOSE,
    PRT_DESIGNATED_SYNCED,
    PRT_DESIGNATED_RETIRED,
    PRT_DESIGNATED_PORT,
    PRT_DESIGNATED_LISTEN,
    PRT_DESIGNATED_LEARN,
    PRT_DESIGNATED_FORWARD,
};
enum : int32_t { PST_DISCARDING, PST_LEARNING, PST_FORWARDING };
enum : int32_t { TCM_INIT, TCM_INACTIVE, TCM_ACTIVE, TCM_ACKNOWLEDGED, TCM_PROPAGATING, TCM_NOTIFIED_TC, TCM_NOTIFIED_TCN, TCM_DETECTED };
enum : int32_t { PPM_INIT, PPM_SEND_RSTP, PPM_SENDING_RSTP, PPM_SEND_STP, PPM_SENDING_STP };
enum : int32_t { PTX_INIT, PTX_TRANSMIT_PERIODIC, PTX_IDLE, PTX_TRANSMIT_RSTP, PTX_TRANSMIT_TCN, PTX_TRANSMIT_CONFIG };
enum : int32_t { BDM_EDGE, BDM_NOT_EDGE, BDM_PORT_DOWN };

struct RstpPort {
    int32_t B_created;
    int32_t B_begin;
    uint32_t B_createTime;
    int32_t B_portEnabled;
    uint16_t B_portId;  // priority byte << 8 | port number
    RstpPrioVec B_portPriority;
    RstpTimes B_portTimes;
    int32_t B_infoIs;
    int32_t B_newInfo;
    int32_t B_operEdge;
    int32_t B_adminEdge;
    int32_t B_adminP2P;  // 1 force true, 0 force false, 2 auto
    int32_t B_operP2P;
    int32_t B_macEnabled;
    int32_t B_macOperational;
    int32_t B_adminPortState;
    uint32_t B_portPathCost;
    uint32_t B_adminPathCost;
    int32_t B_agreed;
    RstpPrioVec B_designatedPriority;
    RstpTimes B_designatedTimes;
    int32_t B_forward;
    int32_t B_forwarding;
    int32_t B_initPm;
    int32_t B_learn;
    int32_t B_learning;
    int32_t B_mcheck;
    RstpPrioVec B_msgPriority;
    RstpTimes B_msgTimes;
    int32_t B_proposed;
    int32_t B_proposing;
    int32_t B_rcvdBpdu;
    int32_t B_rcvdBpduType;
    int32_t B_rcvdMsg;
    int32_t B_rcvdRSTP;
    int32_t B_rcvdSTP;
    int32_t B_rcvdTc;
    int32_t B_rcvdTcAck;
    int32_t B_rcvdTcn;
    int32_t B_reRoot;
    int32_t B_role;
    RstpPrioVec B_rootPathPriority;
    int32_t B_selected;
    int32_t B_selectedRole;
    int32_t B_sendRSTP;
    int32_t B_sync;
    int32_t B_synced;
    int32_t B_tc;
    int32_t B_tcAck;
    int32_t B_tcProp;
    uint8_t B_txCount;
    int32_t B_updtInfo;
    int32_t B_bdmState;
    int32_t B_pimState;
    int32_t B_prtState;
    int32_t B_pstState;
    int32_t B_tcmState;
    int32_t B_ppmState;
    int32_t B_ptxState;
    int32_t B_stpPeer;
    int32_t B_stpTc;
    uint16_t B_fdWhile;
    uint16_t B_helloWhen;
    uint16_t B_mdelayWhile;
    uint16_t B_rbWhile;
    uint16_t B_rcvdInfoWhile;
    uint16_t B_rrWhile;
    uint16_t B_tcWhile;
};

struct RstpBridgeVars {
    uint8_t B_bridgeId[8];
    RstpPrioVec B_bridgePriority;
    RstpTimes B_bridgeTimes;
    uint16_t B_rootPortId;
    RstpPrioVec B_rootPriority;
    RstpTimes B_rootTimes;
    int32_t B_numReRootTrue;
    int32_t B_prsState;
    int32_t B_reselect;
};

struct RstpBridge {
    int32_t B_enabled;
    FE_PdepLock B_lock;
    uint32_t B_tcTime;
    uint32_t B_tcCount;
    uint8_t B_forceVersion;
    uint16_t B_bridgeFwdDelay;
    uint16_t B_bridgeHelloTime;
    uint16_t B_migrateTime;
    uint8_t B_txHoldCount;
    RstpBridgeVars B_bridgeVars;
    uint16_t B_portListHead;
    uint16_t B_portListNext[RSTP_MAX_PORTS + 1];
    RstpPort B_ports[RSTP_MAX_PORTS + 1];
};

extern RstpBridge VG_RstpBridge[1];
extern int32_t VG_RstpRunning;
extern int32_t VG_RstpNumPorts;

struct RstpCallSlot {
    int32_t all_others;
    uint8_t B_bNum;
    uint16_t port;
    int32_t machine;
};
struct RstpCallQueue {
    uint16_t head;
    uint16_t tail;
    RstpCallSlot slots[RSTP_QUEUE_SLOTS];
};

// The received BPDU as the Port Information machine reads it.
struct RstpRxInfo {
    uint8_t type;
    uint8_t flags;
};

// Walks the created ports, newest first.
#define RSTP_FOR_EACH_PORT(b, p) for (int p = (b).B_portListHead; p != 0; p = (b).B_portListNext[p])

inline bool rstp_valid_port(int port) { return port >= 1 && port <= RSTP_MAX_PORTS; }
inline RstpBridge& rstp_bridge() { return VG_RstpBridge[0]; }
inline RstpPort& rstp_port(int p) { return VG_RstpBridge[0].B_ports[p]; }

// Vector and time helpers.
int rstp_vec_cmp(const RstpPrioVec& a, const RstpPrioVec& b);
bool rstp_times_equal(const RstpTimes& a, const RstpTimes& b);
uint16_t rstp_secs(int seconds);
int rstp_whole_secs(uint16_t t);
uint32_t rstp_now();
uint32_t rstp_auto_cost(int speed);

// The call queue and the machines.
void FL_RstpQueueCall(RstpCallQueue* q, int all_others, int bridge, int port, int machine);
void FL_RstpRunCallQueue(RstpCallQueue* q, const RstpRxInfo* bpdu);
void FL_RstpRunMachine(int bridge, int port, int machine, const RstpRxInfo* bpdu, RstpCallQueue* q);
void FL_RstpPortInfoSm(int bridge, int port, const RstpRxInfo* bpdu, RstpCallQueue* q);
void FL_RstpRoleSelectionSm(int bridge, RstpCallQueue* q);
void FL_RstpRoleTransSm(int bridge, int port, RstpCallQueue* q);
void FL_RstpStateTransSm(int bridge, int port, RstpCallQueue* q);
void FL_RstpTopoChangeSm(int bridge, int port, RstpCallQueue* q);
void FL_RstpMigrationSm(int bridge, int port, RstpCallQueue* q);
void FL_RstpTransmitSm(int bridge, int port, RstpCallQueue* q);
void FL_RstpEdgeDetectSm(int bridge, int port);
void FL_RstpPortTimersSm(int bridge, int port);
int FL_RstpCreateTickTimer();
void FL_RstpTickHandler(void* arg, TimerApiRec* timer);
void rstp_clear_reroot(RstpPort& p);
void rstp_set_reroot(RstpPort& p);
// A call queue from "Proto" memory for the receive path and the link
// handling; null when none can be had.
RstpCallQueue* rstp_queue_alloc();
void rstp_queue_free(RstpCallQueue* q);

// Transmit.
typedef void (*RstpTxBuilder)(int bridge, int port, int tx_port);
int FL_RstpTxOnPort(int bridge, int port, RstpTxBuilder builder);
void FL_RstpTxConfig(int bridge, int port, int tx_port);
void FL_RstpTxRstp(int bridge, int port, int tx_port);
void FL_RstpTxTcn(int bridge, int port, int tx_port);
// The root port number in the low 8 bits of the root port identifier, when
// it names a created port 1..64; 0 otherwise.
int rstp_root_port_number();

// Bridge creation and the checks (management API file).
int FL_RstpCheckBridgeParam(int bridge, int priority, int fwd_delay, int hello, int max_age, int force_version);
void rstp_apply_bridge_param(const RstpBridgeParam* param);
int FL_RstpBridgeCreate(const RstpBridgeParam* param, int bridge);
void rstp_port_apply_p2p(RstpPort& p, int port, int api_value);

// Port events.
void FL_RstpLinkScanCallback(bcmx_lport_t lport, bcm_port_info_t* info);
void FL_RstpPortLinkEvent(int bridge, int uport, int link);
void FL_RstpSetPortLink(int bridge, int up, int port);
struct trunkmgr_cb;
void FL_RstpTrunkChangeCallback(const trunkmgr_cb* record);
int FL_RstpCreateInfoTimer();
void FL_RstpDeleteInfoTimer();
int FL_RstpUpdateAutoPathCost(int uport);
sal_mutex_t rstp_trunk_mutex();
void rstp_trunk_mutex_create();
// The RSTP port that stands for a user port: its trunk's lowest member, or
// itself.
int rstp_master_port(int uport);

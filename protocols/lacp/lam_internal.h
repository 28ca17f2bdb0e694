// The link aggregation manager's records and the functions its modules
// share. Ports are manager port indexes 0..count-1 (user port - 1);
// aggregator i has the id 1024 + i. Port and aggregator sets are 16-byte
// bitmaps, bit (i mod 8) of byte i/8 for index i.
//
// Lock order: LamAggListLock, LamPortListLock, an AggregatorLock, an
// AggPortLock. LamEventQLock is never held with any of them, and the
// sublayer's two list locks are taken with none held. All are recursive
// protocol locks; a function that must release a lock it was handed takes
// it again before it returns (lam_released).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/log.h"
#include "protocols/framework/pal.h"
#include "protocols/framework/pdep_lock.h"
#include "protocols/framework/timerapi.h"
#include "protocols/lacp/lacp.h"

constexpr int LAM_SET_BYTES = 16;
constexpr int LAM_SET_MAX = LAM_SET_BYTES * 8;
constexpr int LAM_AGG_ID_BASE = 1024;
constexpr uint16_t LAM_DEFAULT_KEY = 1000;
constexpr int LAM_NAME_LEN = 32;

// Actor and partner state bits.
enum : uint8_t {
    LACP_ST_ACTIVITY = 0x01,
    LACP_ST_TIMEOUT = 0x02,
    LACP_ST_AGGREGATION = 0x04,
    LACP_ST_SYNC = 0x08,
    LACP_ST_COLLECTING = 0x10,
    LACP_ST_DISTRIBUTING = 0x20,
    LACP_ST_DEFAULTED = 0x40,
    LACP_ST_EXPIRED = 0x80,
};
constexpr uint8_t LACP_ADMIN_STATE_LONG = 0x7D;
constexpr uint8_t LACP_ADMIN_STATE_SHORT = 0x7F;

enum : int {
    EN_LACP_EV_BEGIN = 0,
    EN_LACP_EV_PORT_ENABLED = 1,
    EN_LACP_EV_PORT_DISABLED = 2,
    EN_LACP_EV_PORT_MOVED = 3,
    EN_LACP_EV_CURRENT_WHILE = 4,
    EN_LACP_EV_LACPDU = 5,
    EN_LACP_EV_PERIODIC = 6,
    EN_LACP_EV_PARTNER_LONG = 7,
    EN_LACP_EV_PARTNER_SHORT = 8,
    EN_LACP_EV_ACTOR_CHURN = 9,
    EN_LACP_EV_PARTNER_CHURN = 10,
    EN_LACP_EV_WAIT_WHILE = 11,
    EN_LACP_EV_UNSELECTED = 12,
    EN_LACP_EV_RESELECT = 13,
    EN_LACP_EV_TRUNK_UPDATE = 15,
    EN_LACP_EV_TRUNK_REMOVE = 16,
};

// Receive, periodic and churn machine states.
enum : uint32_t { RX_INITIALIZE = 0, RX_PORT_DISABLED = 1, RX_LACP_DISABLED = 2, RX_EXPIRED = 3, RX_DEFAULTED = 4, RX_CURRENT = 5 };
enum : uint32_t { PER_NO_PERIODIC = 0, PER_FAST = 1, PER_SLOW = 2, PER_TX = 3 };
enum : uint32_t { CHURN_MONITOR = 0, CHURN_NONE = 1, CHURN_CHURN = 2 };
enum : uint32_t { SEL_FALSE = 0, SEL_TRUE = 1, SEL_STANDBY = 2 };
enum : uint32_t { MUX_DETACHED = 0, MUX_WAITING = 1, MUX_ATTACHED = 2, MUX_COLL_DIST = 3 };
enum : uint32_t { TRUNK_FREE = 0, TRUNK_INDIVIDUAL = 1, TRUNK_STATIC = 2, TRUNK_LACP = 3 };
enum : int { SEL_MODE_INDIVIDUAL = 1, SEL_MODE_STATIC = 2, SEL_MODE_LACP = 3 };

// Tick limits of the one-second LACP timer.
constexpr int LACP_SLOW_PERIODIC_TICKS = 30;
constexpr int LACP_SHORT_TIMEOUT_TICKS = 3;
constexpr int LACP_LONG_TIMEOUT_TICKS = 90;
constexpr int LACP_CHURN_TICKS = 60;
constexpr uint32_t LACP_TICK_MS = 1000;
constexpr uint32_t LACP_CONFIG_DELAY_MS = 2000;
constexpr uint32_t LACP_WAIT_WHILE_MS = 2000;
constexpr uint32_t LACP_MAX_TX_PER_SEC = 3;

// Frame sizes.
constexpr int LACPDU_LEN = 124;
constexpr int LACPDU_MIN_RX = 74;  // through the terminator
constexpr int MARKER_MIN_RX = 34;
constexpr int MARKER_RESPONSE_LEN = 128;
constexpr int LACP_EVENT_PDU_MAX = 128;

struct LamAggregator;

// The LACP port record: one per port while LACP runs there.
struct LacpPort {
    uint16_t B_ActorSysPri;
    uint8_t B_ActorSysMac[6];
    uint16_t B_PartnerAdminSysPri;
    uint8_t B_PartnerAdminSysMac[6];
    uint16_t B_PartnerOperSysPri;
    uint8_t B_PartnerOperSysMac[6];
    uint16_t B_ActorPortPri;
    uint16_t B_PartnerAdminPort;
    uint16_t B_PartnerOperPort;
    uint16_t B_PartnerAdminPortPri;
    uint16_t B_PartnerOperPortPri;
    uint8_t B_ActorPortAdminState;
    uint8_t B_ActorPortOperState;
    uint8_t B_PartnerPortAdminState;
    uint8_t B_PartnerPortOperState;
    uint32_t B_PortCanAggregate;
    uint32_t B_RecvStMcState;
    uint32_t B_PeriodicTxStMcState;
    uint32_t B_MuxStMcState;
    uint32_t B_LocalChurnStMcStates;
    uint32_t B_RemoteChurnStMcStates;
    uint32_t B_SelectionState;
    uint32_t B_ReadyN;
    uint32_t B_Ntt;
    uint32_t B_PortMoved;
    int8_t B_CurrentWhileTime;
    int8_t B_PeridicTransmitTime;
    int8_t B_ActorChurnTime;
    int8_t B_PartnerChurnTime;
    uint32_t B_ActorChurnDetected;
    uint32_t B_PartnerChurnDetected;
    TimerApiRec* B_WaitWhileTimer;
    uint32_t B_NumLACPDUsTxed;
    uint32_t B_SecsWhenFirstTx;
    TimerApiRec* B_TxRetryTimer;
    uint32_t B_LacpduRxCount, B_MarkerRxCount, B_MarkerResponseRxCount, B_UnknownRxCount, B_IllegalRxCount,
        B_LacpduTxCount, B_MarkerTxCount, B_MarkerResponseTxCount;
    uint32_t reserved;
    uint32_t B_LastLacpduRxTime;
    char B_MuxReason[256];
    uint32_t B_ActorChurnCount, B_PartnerChurnCount;
    uint32_t B_AttachCount, B_ColDistCount;
    uint32_t B_NttMismatchCount;
    uint32_t B_PartnerChangeCount;
};

// The LAM port record: one per port, for the life of the system.
struct LamPort {
    uint32_t B_PortIndex;
    uint32_t B_PortSpeed;
    uint32_t B_PortEnabled;
    uint32_t B_RxTxEnabled;
    uint32_t B_LacpEnabled;
    uint32_t B_PortDuplex;
    uint16_t B_PortActorAdminKey;
    uint16_t B_PortPartnerAdminKey;
    uint16_t B_PortActorOperKey;
    uint16_t B_PortPartnerOperKey;
    uint16_t B_PortPriority;
    uint32_t B_PortShortTimeout;
    uint8_t B_MacAddress[6];
    LamAggregator* B_PortAgg;
    LacpPort* B_PortLacp;
    char B_PortTrunkName[LAM_NAME_LEN];
    uint32_t B_PortSelCriterion;
    FE_PdepLock AggPortLock;
};

// A multicast entry to restore on a new designated port.
struct LamMcastEntry {
    LamMcastEntry* next;
    uint8_t mac[6];
    uint16_t vid;
};

struct LamAggregator {
    char name[256];
    uint8_t B_AggMacAddress[6];
    uint32_t B_AggId;
    uint32_t B_AggIsIndividual;
    uint16_t B_AggActorAdminKey;
    uint16_t B_AggActorOperKey;
    uint8_t B_AggActorSysMac[6];
    uint16_t B_AggActorSystemPri;
    uint8_t B_AggPartnerSysMac[6];
    uint16_t B_AggPartnerSysPriority;
    uint16_t B_AggPartnerOperKey;
    uint32_t B_TrunkType;
    int32_t B_DesignatedPort;
    uint32_t B_AggIsFree;
    uint32_t B_AggTxState;
    uint32_t B_AggRxState;
    uint32_t B_AggState;
    uint32_t B_AggSpeed;
    uint32_t B_AggDuplex;
    uint32_t B_Ready;
    uint32_t B_CollectorMaxDelay;
    uint32_t B_AggUpDownNotificationEnable;
    uint32_t B_AttPortCount;
    uint8_t B_AttPortList[LAM_SET_BYTES];
    uint32_t B_ReadyToAttPortCount;
    uint8_t B_ReadyToAttPortList[LAM_SET_BYTES];
    uint32_t B_SelPortCount;
    uint8_t B_SelPortList[LAM_SET_BYTES];
    char B_TrunkName[LAM_NAME_LEN];
    int32_t B_TmmLagHandle;
    uint32_t B_TmmSelCriterion;
    TimerApiRec* B_TmmEnableTimer;
    uint8_t B_TmmTrunkPortList[LAM_SET_BYTES];
    uint32_t B_TmmNumTrunkPorts;
    uint16_t B_PortToStartKeyChange;
    uint16_t B_KeyChangeCount;
    uint8_t B_AggVlanMembers[512];
    uint8_t B_AggVlanUntagged[512];
    uint32_t B_AggChangeTime;
    LamMcastEntry* B_AggMcastList;
    FE_PdepLock AggregatorLock;
};

// One queued LACP event. A received LACPDU travels in the event itself: the
// receive buffer is reused as soon as the receive callback returns.
struct LacpEvent {
    LacpEvent* next;
    LacpEvent* previous;
    int32_t id;
    int32_t port;
    uintptr_t argument;
    uint16_t pdu_len;
    uint8_t pdu[LACP_EVENT_PDU_MAX];
};

// A received LACPDU (the bytes from the destination address on).
struct LacpPdu {
    const uint8_t* data;
    size_t len;
};

struct LamSystem {
    uint8_t mac[6];
    uint16_t priority;
};

// Kind-5 entry of the configuration database: a port's configured LACP values.
struct LamPdbPortConfig {
    int32_t port;
    uint16_t actor_sys_pri;
    uint16_t actor_admin_key;
    uint16_t partner_admin_sys_pri;
    uint8_t partner_admin_sys_mac[6];
    uint16_t partner_admin_key;
    uint16_t actor_port_pri;
    uint16_t partner_admin_port;
    uint16_t partner_admin_port_pri;
    uint8_t actor_admin_state;
    uint8_t partner_admin_state;
};

// Kind-4 entry: an aggregator's stored configuration.
struct LamPdbAggConfig {
    int32_t agg_id;
    char name[256];
    uint8_t actor_sys_mac[6];
    uint16_t actor_sys_pri;
    uint16_t actor_oper_key;
    uint8_t admin_state;
    uint32_t up_down_notify;
    uint16_t collector_max_delay;
};

// Kind-7 entry: the aggregator a port with a known partner last got.
struct LamPortAggMap {
    int32_t port;
    uint32_t individual;
    uint32_t aggregator;
    uint16_t actor_key;
    uint16_t partner_key;
    uint16_t actor_sys_pri;
    uint16_t partner_sys_pri;
    uint8_t partner_sys_mac[6];
};

// Kind-2 entry: a configured trunk.
struct LamTrunkObject {
    char name[LAM_NAME_LEN];
    uint8_t kind;  // 1 static, 0 LACP
    uint8_t member_count;
    uint8_t criterion;
    uint8_t members[LAM_SET_BYTES];
};

enum : int { PDB_LACP_PORTS = 1, PDB_TRUNKS = 2, PDB_AGG_CONFIG = 4, PDB_PORT_CONFIG = 5, PDB_PORT_AGG_MAP = 7 };
constexpr int PDB_TRUNK_ENTRIES = 32;
constexpr int PDB_TABLE_ENTRIES = 128;

// The manager's globals.
struct LamGlobals {
    LamPort** ports = nullptr;
    LamAggregator** aggs = nullptr;
    int count = 0;
    LamSystem system{};
    FE_PdepLock port_list_lock = nullptr;  // "LamPortListLock"
    FE_PdepLock agg_list_lock = nullptr;   // "LamAggListLock"
    FE_PdepLock event_lock = nullptr;      // "LamEventQLock"
    FE_PdepLock lasl_state_lock = nullptr; // "LaslPortStHndlrListLock"
    FE_PdepLock lasl_recv_lock = nullptr;  // "LaslRecvHndlrListLock"
    PalHandlerNode* pal_state = nullptr;   // guarded by LamPortListLock
    PalHandlerNode* pal_recv = nullptr;
    TimerApiRec* lacp_timer = nullptr;     // guarded by LamPortListLock
    LacpEvent event_head{};                // guarded by LamEventQLock
    uint32_t scheduler_running = 0;        // guarded by LamEventQLock
};
extern LamGlobals g_lam;
// Set while a bulk change runs; read without a lock by every thread.
extern std::atomic<uint32_t> VG_LamConfigInProgress;
// The LACP trunks' port selection criterion.
extern std::atomic<uint32_t> VG_TmmSelCriterion;

// A lock handed in held, released for a scope and taken again at its end.
class lam_released {
public:
    explicit lam_released(FE_PdepLock l) : l_(l) { FE_PDEP_UNLOCK(l_); }
    ~lam_released() { FE_PDEP_LOCK(l_); }
    lam_released(const lam_released&) = delete;
    lam_released& operator=(const lam_released&) = delete;

private:
    FE_PdepLock l_;
};

// ---- laminit
int FL_LamInit();
LamPort* FG_LamPort(int index);             // under LamPortListLock; null outside the range
LamAggregator* FG_LamAgg(int index);        // under LamAggListLock
int FG_LamGetAggregator(int id, LamAggregator** out);
void FG_LamInitAgg(LamAggregator* agg);
int FL_LamCreateAggs(int count);
void FL_LamCleanup();
void FL_LamBindIndividualPorts();
int FG_LamPdbReset();
int FG_LamPdbGetLacpPorts(uint8_t out[LAM_SET_BYTES]);
int FG_LamPdbFindTrunk(LamTrunkObject* out, const char* name);
int FG_LamPdbGetAggConfig(LamPdbAggConfig* out, int agg_id);
int FG_LamPdbGetPortConfig(LamPdbPortConfig* out, int port);
int FG_LamPdbGetPortAggMap(LamPortAggMap* out, int port);
int FG_LamPdbUpdate(const void* object, int kind);
int FG_LamPdbDelete(const void* object, int kind);
void FG_LamPdbCommit(int kind);
// Restarts LACP on every port that runs it (a bridge-wide value changed).
int FE_LamRestartEnabledPorts();
// Set operations on 16-byte sets that keep a member count.
void lam_set_add(uint8_t* set, uint32_t* count, int i);
void lam_set_remove(uint8_t* set, uint32_t* count, int i);
// The user-visible name of a port for log lines: "5" or "G1".
const char* FL_LamPortName(int index, char* buf, size_t size);

// ---- apal, lasl_intf
int FG_LamInitPal(int* count);
void FL_ApalPortStateCallback(int port, int state, void* arg);
void FL_ApalRcvHandler(int port, PalFrame* frame, void* arg);
void FL_ApalUnregister();
void FL_ApalFreePorts();
int FG_LaslInit();
void FG_LaslCleanup();
void FG_LaslUpdateAggs(const uint8_t aggs[LAM_SET_BYTES]);
void FG_LaslReceive(int port, PalFrame* frame);
// Sublayer clients: aggregator state, aggregator speed, frames received
// through an aggregator. A node is its own handle.
typedef void (*LaslStateFn)(uint32_t agg_id, uint32_t state, void* arg, int zero);
typedef void (*LaslSpeedFn)(uint32_t agg_id, uint32_t speed, uint32_t duplex, void* arg);
typedef void (*LaslRecvFn)(uint32_t agg_id, PalFrame* frame, void* arg);
struct LaslNode {
    LaslNode* next;
    LaslNode* previous;
    void* function;
    uint32_t mask;  // receive clients only
    void* argument;
};
LaslNode* FE_LaslRegPortStateCallback(LaslStateFn fn, void* arg);
LaslNode* FE_LaslRegPortSpeedChangeCallback(LaslSpeedFn fn, void* arg);
LaslNode* FE_LaslRegRcvHandler(LaslRecvFn fn, void* arg, uint32_t mask);
void FE_LaslUnRegPortStateCallback(LaslNode* handle);
void FE_LaslUnRegPortSpeedChangeCallback(LaslNode* handle);
void FE_LaslUnRegRcvHandler(LaslNode* handle);

// ---- key_mgmt
int FG_KeyUpdateOperKey(int port);
uint16_t FG_KeyNewUnique();
int FG_TmmPortsCompatible(LamPort* a, LamPort* b);

// ---- tmm (the aggregator's lock is held by the caller unless said)
// True for a port whose logical port is valid and a gigabit port.
bool FL_LamPortIsGig(int index);
int FG_TmmInitAgg(LamAggregator* agg);
void FG_TmmFreeAgg(LamAggregator* agg);
void FE_TmmPortStatusChange(int port, LamAggregator* agg, int up);
// No lock held: 0 the port may join a trunk of n ports; 263 full; 290 no
// hardware trunk left for a new one.
int FG_TmmConstraintCheck(int port, const uint8_t* set, int n);
int FL_TmmCreateTrunk(LamAggregator* agg, const uint8_t* set, int n, uint32_t criterion);
int FE_TmmUpdateTrunk(uint8_t set[LAM_SET_BYTES], LamAggregator* agg);
int FG_TmmAddPort(int port, LamAggregator* agg);
int FG_TmmRemovePort(int port, LamAggregator* agg);
int FG_TmmRemoveTrunk(LamAggregator* agg);
// No lock held: the index of the aggregator whose hardware trunk has that id.
int FG_TmmFindAggByTrunk(int tid, int* index);

// ---- lacp_main, lacp_timer
void FL_LacpPostEvent(int port, int event, uintptr_t argument);
void FL_LacpPostPdu(int port, const uint8_t* pdu, size_t len);
void FG_LacpRunScheduler();
// Returns once every event posted so far has been run (by this thread, or by
// the one running the scheduler at the time); bounded, never hangs a caller.
void FG_LacpWaitForEvents();
int FG_LacpAllocPort(int port);
void FL_LacpInitPortDefaults(LamPort* p);
void FL_LacpLoadPortConfig(LamPort* p);
void FL_LacpFreePort(LamPort* p);
int FG_LacpStartTimer();
void FG_LacpStartTimerOnEnable();
void FG_LacpShutdown();
void FL_LacpTimerTick(TimerApiRec* timer, void* arg);
int FL_LacpPeriodicAndCurrentWhileTick(LamPort* p);
int FL_LacpChurnTick(LamPort* p);
void FL_LacpEventQueueInit();

// ---- lacp_pdu
// One information TLV of a LACPDU, and the fields of a received LACPDU that
// the receive machine reads.
struct LacpduInfo {
    uint16_t sys_pri;
    uint8_t sys[6];
    uint16_t key;
    uint16_t port_pri;
    uint16_t port;
    uint8_t state;
};
struct LacpduView {
    uint8_t actor_len, partner_len, collector_len, terminator_len;
    LacpduInfo actor, partner;
};
void FL_LacpSendLacpdu(int frame_type, LamPort* p);
bool FL_LacpBuildLacpdu(uint8_t* frame, size_t len, LamPort* p);
// False for a frame too short to hold the fields through the terminator.
bool FL_LacpParseLacpdu(const LacpPdu& pdu, LacpduView* view);
int FL_LacpValidateLacpdu(const LacpduView& view);
void FL_LacpRecordPdu(LamPort* p, int event, const LacpduView& view);
void FL_LacpRcvUpdateSelected(LamPort* p, int event, const LacpduView& view);
void FL_LacpUpdateNtt(LamPort* p, int event, const LacpduView& view);
void FL_LacpRecordDefault(LamPort* p);
void FL_LacpUpdateDefaultSelected(LamPort* p, int event, uintptr_t arg);
void FL_LacpMarkerReceive(int port, const uint8_t* frame, size_t len);
void FL_LacpMarkerResponse(int port, const uint8_t* frame, size_t len);

// ---- lacp_sm
void FL_LacpRunMachines(int port, int event, uintptr_t argument);
void FG_TransmitStateMachine(LamPort* p);

// ---- lacp_select (the port's lock held once)
void FL_LacpSelectionLogic(LamPort* p, int event, uint8_t changed[LAM_SET_BYTES]);
void FL_LacpMuxLogic(LamPort* p, int event, uint8_t changed[LAM_SET_BYTES]);

// ---- sel_logic
int FG_SelFindAggregator(int port, int mode);

// ---- lam_bind
void FG_LamAttachPortToAgg(int port, int agg_id, uint32_t type, uint8_t changed[LAM_SET_BYTES]);
void FG_LamDetachPortFromAgg(int port, uint8_t changed[LAM_SET_BYTES]);
void FG_LamResetAgg(LamAggregator* agg);
bool FG_LamAggIsTrunk(LamAggregator* agg);

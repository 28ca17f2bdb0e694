// The LLDP agent's records and the engine's own operations, shared by its
// files: the global record, the queue and the sorted list, the remote system
// data records, the machines and the TLV codec.
//
// Invariants:
// - DataLock guards PortConfig, TxEnablePorts, the port timers, MsapTable,
//   RxStats, TxFrames, RemTableStats, LocalChanged, NotifyTimer and
//   NotifyPending, and the life of the four per-start tables and the two
//   queues: they are made and freed under it, and every thread outside the
//   event thread (timer handlers, the receive and link-scan callbacks) tests
//   them under it before it touches them. DataLock itself lives from the
//   first start to FE_LLDP_UnInit, so a timer handler that waits for it
//   during a stop never meets a destroyed semaphore.
// - Lock order: ApiLock, DataLock, a queue's QueueLock or a list's ListLock,
//   the framework's timer locks.
// - RxState, TxState, RxChanges, BadFrame, MedTxActive and the port
//   state's AdminStatus are written only by the event thread (and by the
//   start before it runs).
// - PortConfig's AdminStatus is the configured state, stored by the set
//   call itself, so a save right after the set has it; the port state's
//   AdminStatus is the one the machines act on, and catches up when the
//   event that the set queued is handled.
// - A management call tests Started under ApiLock; the stop clears Started
//   under ApiLock before it frees anything. The event thread never takes
//   ApiLock (the stop holds it while it waits for the thread).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/log.h"
#include "core/sal.h"
#include "protocols/framework/timerapi.h"
#include "protocols/lldp/lldp.h"

// ---------------------------------------------------------------- helpers

// Levels of FG_LLDP_DebugPrint: 0 and 1 failures (logged as ERROR and
// WARNING), 2 refused management calls and missing neighbours, 3 traces
// (both DEBUG). What a received frame is found to lack is LLDP_FRAME_DIAG:
// anyone on the wire can send such frames, so they are DEBUG too.
constexpr int LLDP_FRAME_DIAG = 3;
void FG_LLDP_DebugPrint(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void* FG_LLDP_Alloc(size_t size);
void FG_LLDP_Free(void* p);
void* FG_LLDP_MemSet(void* p, int value, size_t n);
void* FG_LLDP_MemCpy(void* dst, const void* src, size_t n);
int FG_LLDP_MemCmp(const void* a, const void* b, size_t n);
int16_t FG_LLDP_StrCmp(const char* a, const char* b);
uint16_t FG_LLDP_Ntohs(uint32_t v);
uint32_t FG_LLDP_Ntohl(uint32_t v);
uint16_t FG_LLDP_Htons(uint32_t v);
uint32_t FG_LLDP_Htonl(uint32_t v);
int FG_LLDP_BitmapTest(const uint8_t* bits, uint16_t n);
void FG_LLDP_BitmapSet(uint8_t* bits, uint16_t n);
void FG_LLDP_BitmapClear(uint8_t* bits, uint16_t n);

// A binary semaphore used as a lock, held for a scope.
class lldp_sem_guard {
public:
    explicit lldp_sem_guard(sal_sem_t s) : s_(s) { sal_sem_take(s_, sal_sem_FOREVER); }
    ~lldp_sem_guard() { sal_sem_give(s_); }
    lldp_sem_guard(const lldp_sem_guard&) = delete;
    lldp_sem_guard& operator=(const lldp_sem_guard&) = delete;

private:
    sal_sem_t s_;
};

typedef void* (*LldpAllocFn)(size_t);
typedef void (*LldpFreeFn)(void*);
typedef void (*LldpDestroyFn)(void*);
typedef void (*LldpWalkFn)(void*);
typedef int (*LldpCompareFn)(const void*, const void*);

// A FIFO of pointers for the two threads.
struct LldpQueueNode {
    void* element;
    LldpQueueNode* next;
};
struct LldpQueue {
    LldpQueueNode* head;
    LldpQueueNode* tail;
    sal_sem_t QueueLock;
    sal_sem_t QueueDataAvLock;  // count = elements queued
    LldpAllocFn alloc;
    LldpFreeFn free;
    LldpDestroyFn destroy;
    LldpWalkFn walk;
};
int FG_LLDP_QueueInit(LldpQueue* q, LldpDestroyFn destroy, LldpWalkFn walk, LldpAllocFn alloc, LldpFreeFn free);
int FG_LLDP_Enqueue(LldpQueue* q, void* element);
int FG_LLDP_EnqueueHead(LldpQueue* q, void* element);
void* FG_LLDP_Dequeue(LldpQueue* q);
int FG_LLDP_QueueFlush(LldpQueue* q);
int FG_LLDP_QueueDestroy(LldpQueue* q);
int FG_LLDP_QueueWalk(LldpQueue* q);

// A locked list of key/data pairs, unsorted (0), ascending (1) or
// descending (2).
struct LldpListNode {
    void* key;
    void* data;
    LldpListNode* next;
};
struct LldpList {
    LldpListNode* head;
    sal_sem_t ListLock;
    LldpAllocFn alloc;
    LldpFreeFn free;
    LldpDestroyFn destroyData;
    LldpDestroyFn destroyKey;
    LldpWalkFn walk;
    LldpCompareFn compare;
    int order;
};
enum : int { LLDP_LIST_UNSORTED = 0, LLDP_LIST_ASCENDING = 1, LLDP_LIST_DESCENDING = 2 };
int FG_LLDP_ListInit(LldpList* l, LldpDestroyFn destroy_data, LldpDestroyFn destroy_key, LldpWalkFn walk,
                     LldpAllocFn alloc, LldpFreeFn free, LldpCompareFn compare, int order);
int FG_LLDP_ListInsert(LldpList* l, void* key, void* data);
int FG_LLDP_ListDelete(LldpList* l, const void* key);
void* FG_LLDP_ListFind(LldpList* l, const void* key);
int FG_LLDP_ListGetNth(LldpList* l, int n, void** key, void** data);
int FG_LLDP_ListCount(LldpList* l);
int FG_LLDP_ListCompare(LldpList* a, LldpList* b, LldpCompareFn key_compare, LldpCompareFn data_compare);
int FG_LLDP_ListFlush(LldpList* l);
int FG_LLDP_ListDestroy(LldpList* l);
int FG_LLDP_ListWalk(LldpList* l);
int FG_LLDP_ListForEach(LldpList* l, void (*fn)(void* key, void* data, void* arg), void* arg);

// ---------------------------------------------------------------- remote data

struct LldpOid {
    uint8_t OidLen;
    uint8_t Oid[LLDP_OID_LEN];
};
struct LldpManAddr {
    uint8_t AddrLen;
    uint8_t AddrSubtype;
    uint8_t Addr[31];
    uint32_t IfSubtype;
    uint32_t IfNumber;
    LldpOid* Oid;
};
struct LldpBasicSet {
    char PortDesc[LLDP_TEXT_LEN];
    char SysName[LLDP_TEXT_LEN];
    char SysDesc[LLDP_TEXT_LEN];
    uint16_t SysCapSupported;
    uint16_t SysCapEnabled;
    LldpList ManAddrs;
};
struct LldpPpvid {
    uint8_t Flags;
    uint16_t Ppvid;
};
struct LldpVlanName {
    uint16_t Vid;
    char Name[32];
};
struct Lldp8021Set {
    uint32_t Flags;  // bit 0 Pvid, 1 Ppvids, 2 VlanNames, 3 Protocols
    uint16_t Pvid;
    LldpList Ppvids;
    LldpList VlanNames;
    LldpList Protocols;
};
struct LldpMedPolicy {
    uint8_t AppType;
    uint32_t Unknown;
    uint32_t Tagged;
    uint16_t VlanId;
    uint8_t L2Priority;
    uint8_t Dscp;
};
struct LldpMedSet {
    uint8_t Flags;  // bit 0 caps, 1 policy, 2 location, 3 power, 4-7 hw, fw, sw rev, serial
    uint16_t Capabilities;
    uint8_t DeviceType;
    uint8_t LocationFormat;
    uint8_t Location[255];
    uint8_t PowerType;
    uint8_t PowerSource;
    uint8_t PowerPriority;
    uint16_t PowerValue;
    uint8_t HwRev[LLDP_INV_LEN];
    uint8_t FwRev[LLDP_INV_LEN];
    uint8_t SwRev[LLDP_INV_LEN];
    uint8_t SerialNum[LLDP_INV_LEN];
    uint8_t MfgName[LLDP_INV_LEN];
    uint8_t ModelName[LLDP_INV_LEN];
    uint8_t AssetId[LLDP_INV_LEN];
    LldpList Policies;
};
struct LldpUnknownTLV {
    uint8_t Type;
    uint16_t Length;
    uint8_t* Value;
};
// One neighbour. The MSAP identifier is its first 512 bytes (the two
// subtypes and the zero-padded IDs), compared byte for byte.
struct LldpRemoteSystemData {
    uint8_t ChassisIdSubtype;
    uint8_t ChassisId[LLDP_ID_LEN];
    uint8_t PortIdSubtype;
    uint8_t PortId[LLDP_ID_LEN];
    uint32_t TTL;
    LldpBasicSet* BasicInfo;
    Lldp8021Set* Dot1Info;
    Lldp8023Set* Dot3Info;
    LldpMedSet* MedInfo;
    LldpList UnknownTLVs;
};
constexpr size_t LLDP_MSAP_ID_LEN = 2 + 2 * LLDP_ID_LEN;

LldpRemoteSystemData* FG_LLDP_AllocateRemoteSystemData();
void FG_LLDP_FreeRemoteSystemData(LldpRemoteSystemData* r);
int FG_LLDP_AddUnknownTLV(LldpRemoteSystemData* r, uint8_t type, uint16_t length, const uint8_t* value);
int FG_LLDP_MSAPCompare(LldpRemoteSystemData* a, LldpRemoteSystemData* b);
int FL_LLDP_CompareKey(const void* a, const void* b);
int FL_LLDP_CompareManAddr(const void* a, const void* b);
int FL_LLDP_CompareProtocolId(const void* a, const void* b);
void FL_LLDP_FreeManAddr(void* e);
void FL_LLDP_FreeEntry(void* e);

// Keys of the lists keyed by a number are the number itself.
inline void* lldp_key(uint32_t k) { return reinterpret_cast<void*>(uintptr_t(k)); }
inline uint32_t lldp_key_value(const void* k) { return uint32_t(reinterpret_cast<uintptr_t>(k)); }

// ---------------------------------------------------------------- the agent

enum LldpAdmin : uint32_t { LLDP_TX_ONLY = 1, LLDP_RX_ONLY = 2, LLDP_TX_AND_RX = 3, LLDP_DISABLED = 4 };
inline bool lldp_admin_tx(uint32_t a) { return a == LLDP_TX_ONLY || a == LLDP_TX_AND_RX; }
inline bool lldp_admin_rx(uint32_t a) { return a == LLDP_RX_ONLY || a == LLDP_TX_AND_RX; }

struct LldpPortConfig {
    uint32_t AdminStatus;
    uint32_t NotifyEnable;
    uint8_t TxTLVs;
    uint8_t Tx8021TLVs;
    uint8_t Tx8023TLVs;
    uint32_t MedNotifyEnable;
    uint8_t TxMedTLVs;
};

enum LldpRxState : uint32_t {
    RX_WAIT_PORT_OPERATIONAL = 0,
    DELETE_AGED_INFO = 1,
    RX_INITIALIZE = 2,
    RX_WAIT_FOR_FRAME = 3,
    RX_FRAME = 4,
    DELETE_INFO = 5,
    UPDATE_INFO = 6,
};
enum LldpTxState : uint32_t { TX_INITIALIZE = 0, TX_IDLE = 1, TX_SHUTDOWN_FRAME = 2 };

struct LldpPortState {
    uint32_t RxState;
    uint32_t TxState;
    TimerApiRec* TtrTimer;
    TimerApiRec* TxDelayTimer;
    TimerApiRec* ShutdownTimer;
    TimerApiRec* MedFastStartTimer;
    uint32_t RxChanges;
    uint32_t BadFrame;
    uint32_t MedTxActive;
    uint32_t AdminStatus;  // as the machines last took it from an admin event
};

struct LldpAgeoutCookie {
    uint32_t MsapIndex;
    uint16_t Port;
};
struct LldpMsapSlot {
    uint32_t TimeMark;
    TimerApiRec* AgeoutTimer;
    LldpAgeoutCookie* AgeoutCookie;
    LldpRemoteSystemData* RemoteData;
};

// Events of the event thread and notifications of the notification thread.
enum LldpEventKind : uint32_t {
    LLDP_EV_PORTSTATE_CHANGE = 0,
    LLDP_EV_ADMIN_STATE = 1,
    LLDP_EV_RXFRAME = 2,
    LLDP_EV_TXFRAME = 3,
    LLDP_EV_SHUTDOWN = 4,
    LLDP_EV_AGEOUT = 5,
    LLDP_EV_STOP = 6,
};
enum LldpNotifyKind : uint32_t { LLDP_NT_REMTABLE_CHANGE = 1, LLDP_NT_TOPO_CHANGE = 2, LLDP_NT_STOP = 3 };
// Data3 carries a number, or a pointer (the frame copy of RXFRAME, the
// cookie field of AGEOUT).
struct LldpEvent {
    uint32_t kind;
    uint16_t port;
    uint32_t Data2;
    uintptr_t Data3;
};
typedef LldpEvent LldpNotification;

struct LldpGlobal {
    uint32_t NumPorts;
    std::atomic<uint32_t> Started;
    sal_sem_t ApiLock;
    sal_sem_t DataLock;
    sal_sem_t ThreadSync;
    LldpQueue EventQueue;
    LldpQueue NotifyQueue;
    TimerApiRec* NotifyTimer;
    uint16_t MsgTxInterval;
    uint16_t TxDelay;
    uint16_t NotificationInterval;
    uint8_t MedFastStartCount;
    LldpPortConfig* PortConfig;
    uint8_t* TxEnablePorts;
    uint8_t MsgTxHoldMultiplier;
    uint8_t ReInitDelay;
    uint32_t LocalChanged;
    uint32_t NotifyPending;
    std::atomic<LldpRemChangeCallback> RemChangeCallback;
    std::atomic<LldpTopoChangeCallback> TopoChangeCallback;
    LldpMsapSlot* MsapTable;
    LldpPortState* PortState;
    LldpRemTableStats RemTableStats;
    uint32_t* TxFrames;
    LldpRxStats* RxStats;
    uint32_t StartTime;
};
extern LldpGlobal lldp;

// Engine start and stop, defaults, registrations.
int FG_LLDP_Init(uint16_t count);
int FG_LLDP_UnInit();
void FG_LLDP_SetDefaultConfig(uint16_t count);
int FG_LLDP_PacketStart();
int FG_LLDP_PacketStop();
struct bcm_port_info_t;
void FG_LLDP_LinkScanHandler(int lport, bcm_port_info_t* info);
void FG_LLDP_DestroyPortInfo(uint16_t p);
int FL_LLDP_Setup();
// Allocates a zeroed event of the kind for the port and queues it on the
// event queue; 0, -1 when it could not be allocated, -2 when not queued.
// The caller holds DataLock.
int FL_LLDP_QueueEvent(uint32_t kind, uint16_t p, uint32_t data2, uintptr_t data3);

// Threads and notifications.
void FL_LLDP_EventHandler(void*);
void FL_LLDP_NotifyHandler(void*);
void FL_LLDP_NotifyRemTableChange();
void FL_LLDP_NotifyTimeoutHandler(TimerApiRec* timer, void* arg);
void FL_LLDP_DestroyEvent(void* e);
void FL_LLDP_DestroyNotify(void* n);
// The two threads' calls into the management operations (the transmit
// machine's, a change callback's) skip ApiLock, which a stop holds while it
// waits for them.
bool FL_LLDP_InEngineThread();

// Held by a management operation for its whole work: ApiLock (not in the
// engine's threads), so that a stop cannot free what the call reads.
class lldp_api_guard {
public:
    lldp_api_guard() : held_(lldp.ApiLock != nullptr && !FL_LLDP_InEngineThread()) {
        if (held_) sal_sem_take(lldp.ApiLock, sal_sem_FOREVER);
    }
    ~lldp_api_guard() {
        if (held_) sal_sem_give(lldp.ApiLock);
    }
    lldp_api_guard(const lldp_api_guard&) = delete;
    lldp_api_guard& operator=(const lldp_api_guard&) = delete;

private:
    bool held_;
};

// The refusal texts of a family of management operations ("%s" the
// operation, "%d" the port where the text has one).
struct lldp_refusals {
    const char* not_started;
    const char* bad_port;
    const char* bad_pointer;
};
constexpr lldp_refusals LLDP_REFUSE_GLOBAL = {"%s: 802.1AB not Started\n", "%s: Invalid Port Number passed (%d)\n",
                                              "%s: Invalid parameter passed\n"};
constexpr lldp_refusals LLDP_REFUSE_PORT = {"%s: 802.1AB not Started for port (%d)\n",
                                            "%s: Invalid Port Number passed (%d)\n",
                                            "%s: Invalid parameter passed for port (%d)\n"};
// The common checks, with the guard held: the agent runs, the port (when
// p >= 0) is below NumPorts, every output pointer was given. 0 to go on,
// else -17 or -4 after the member's message at level 2.
int lldp_refuse(const lldp_refusals& r, const char* fn, int p, bool pointers_given);

// Transmit.
void FG_LLDP_TxStateMachine(uint16_t p, uint32_t kind, uintptr_t data3, uint32_t data2);
void FG_LLDP_TxInitialize(uint16_t p);
// The agent stops: a port that transmits sends its shutdown LLDPDU (TTL 0)
// as a port switched off does. Event thread only.
void FL_LLDP_TxShutdownAtStop(uint16_t p);
void FL_LLDP_DeleteTxTimers(uint16_t p);
int FL_LLDP_MibConstrInfoLLDPU(uint16_t p, uint8_t* buf, int size);
int FL_LLDP_MibConstrShutdownLLDPU(uint16_t p, uint8_t* buf, int size);
int FG_LLDP_TxFrame(uint16_t p, const uint8_t* lldpdu, int n);
void FL_LLDP_MedFastStartTimeoutHandler(TimerApiRec* timer, void* arg);

// Receive.
struct bcm_pkt_t;
int FL_LLDP_RxHandler(int unit, bcm_pkt_t* pkt, void* cookie);
void FG_LLDP_RxStateMachine(uint16_t p, uint32_t kind, uintptr_t data3, uint32_t data2);
void FG_LLDP_WaitForPortOperational(uint16_t p);
int FL_LLDP_ValidateTLV(uint16_t p, const uint8_t* pdu, int n, LldpRemoteSystemData* r, uint32_t* discarded,
                        uint32_t* unrecognised, uint32_t* error);

// TLV codec: writers take (port, write position, room) and answer the
// bytes written, 0 when left out, -1 when it does not fit.
int FG_LLDP_SetChassisIDTLV(uint16_t p, uint8_t* pos, uint32_t room);
int FG_LLDP_SetPortIDTLV(uint16_t p, uint8_t* pos, uint32_t room);
int FG_LLDP_SetTtlTLV(uint16_t p, uint8_t* pos, uint32_t room, uint32_t shutdown);
int FG_LLDP_SetEndTLV(uint16_t p, uint8_t* pos, uint32_t room);
int FG_LLDP_SetBasicTLV(uint16_t p, uint8_t* pos, uint32_t room);
int FG_LLDP_Set8021TLV(uint16_t p, uint8_t* pos, uint32_t room);
int FG_LLDP_Set8023TLV(uint16_t p, uint8_t* pos, uint32_t room);
int FG_LLDP_SetMEDTLV(uint16_t p, uint8_t* pos, uint32_t room);
int FG_LLDP_GetTLV(const uint8_t* tlv, int32_t left, uint8_t* type, uint16_t* length, const uint8_t** value);
// Readers take (record, value, value length[, out discarded]) and answer 1
// taken, 0 invalid.
int FG_LLDP_GetChassisIDTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len);
int FG_LLDP_GetPortIDTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len);
int FG_LLDP_GetTtlTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len);
int FG_LLDP_GetPortDescTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded);
int FG_LLDP_GetSystemNameTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded);
int FG_LLDP_GetSystemDescTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded);
int FG_LLDP_GetSystemCapTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded);
int FG_LLDP_GetManAddrTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded);
int FG_LLDP_Get8021TLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded);
int FG_LLDP_Get8023TLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded);
int FG_LLDP_GetMEDTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded);

// Frame constants.
constexpr uint8_t LLDP_MULTICAST[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
constexpr uint16_t LLDP_ETHERTYPE = 0x88CC;
constexpr int LLDP_PDU_MAX = 500;
constexpr uint8_t LLDP_OUI_8021[3] = {0x00, 0x80, 0xC2};
constexpr uint8_t LLDP_OUI_8023[3] = {0x00, 0x12, 0x0F};
constexpr uint8_t LLDP_OUI_MED[3] = {0x00, 0x12, 0xBB};

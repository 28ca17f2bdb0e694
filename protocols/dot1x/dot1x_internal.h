// The 802.1X authenticator's own records and the calls between its files:
// the static configuration, one port record per port, one session per port
// under 802.1X, the event ring, the state machines, EAPOL receive and
// transmit.
//
// Lock order, the same everywhere: a port's AuthLock, then its PortLock,
// then "dot1XStaticConfig" or "DeviceDB". PortListLock and EventQLock are
// held only around a pointer or a ring slot and nothing is taken under them.
// A session is freed only with its port's AuthLock held, so whoever holds
// AuthLock and reads the session pointer (under PortLock) may use it until
// it gives AuthLock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "protocols/dot1x/dot1x.h"
#include "protocols/framework/proto_framework.h"

constexpr int DOT1X_MAX_PORTS = 64;
constexpr int DOT1X_BITMAP_BYTES = DOT1X_MAX_PORTS / 8;
constexpr int DOT1X_EVENT_RING = 132;
constexpr int DOT1X_TX_FRAME = 1530;
constexpr int DOT1X_CHALLENGE_MAX = 1530;
constexpr int DOT1X_MESSAGE_MAX = 1600;
constexpr int DOT1X_USER_NAME = 50;
constexpr uint32_t DOT1X_REAUTH_CHUNK_S = 4294967;
constexpr int DOT1X_RADIUS_TIMEOUT_S = 3;
constexpr int DOT1X_RADIUS_TRIES = 10;
constexpr int DOT1X_SECRET_MAX = 16;

// Port control values.
enum : uint32_t { DOT1X_AUTO = 0, DOT1X_FORCE_UNAUTH = 1, DOT1X_FORCE_AUTH = 2, DOT1X_CTRL_UNUSED = 3 };

// PAE states.
enum : uint32_t {
    PAE_INITIALIZE = 1,
    PAE_DISCONNECTED = 2,
    PAE_CONNECTING = 3,
    PAE_AUTHENTICATING = 4,
    PAE_AUTHENTICATED = 5,
    PAE_ABORTING = 6,
    PAE_HELD = 7,
    PAE_FORCE_AUTH = 8,
    PAE_FORCE_UNAUTH = 9,
};
// Backend states.
enum : uint32_t {
    BE_REQUEST = 1,
    BE_RESPONSE = 2,
    BE_SUCCESS = 3,
    BE_FAIL = 4,
    BE_TIMEOUT = 5,
    BE_IDLE = 6,
    BE_INITIALIZE = 7,
};

// Event ids (index into the handler table).
enum : uint32_t {
    EN_DOT1X_EV_NONE = 0,
    EN_DOT1X_EV_LOGOFF = 1,
    EN_DOT1X_EV_START = 2,
    EN_DOT1X_EV_RESP_ID = 3,
    EN_DOT1X_EV_RESP = 5,
    EN_DOT1X_EV_RESP_MD5 = 6,
    EN_DOT1X_EV_TIMER = 7,
    EN_DOT1X_EV_LINK = 10,
    EN_DOT1X_EV_CTRL_DIR = 11,
    EN_DOT1X_EV_ADMIN_DIR = 12,
    EN_DOT1X_EV_REAUTH_ENABLE = 13,
    EN_DOT1X_EV_SYS_AUTH_CTRL = 14,
    EN_DOT1X_EV_PORT_CTRL = 15,
    EN_DOT1X_EV_REAUTH_NOW = 16,
    EN_DOT1X_EV_SESSION_START = 17,
    EN_DOT1X_EV_SERVER_REQUEST = 18,
    EN_DOT1X_EV_SERVER_FAIL = 19,
    EN_DOT1X_EV_SERVER_SUCCESS = 20,
    EN_DOT1X_EV_RESP_TLS = 21,
    EN_DOT1X_EV_RESP_PEAP = 22,
    EN_DOT1X_EV_COUNT = 23,
};

// Timer kinds (the context of every one-shot timer).
enum : int32_t { DOT1X_TIMER_BACKEND = 0, DOT1X_TIMER_REAUTH = 1, DOT1X_TIMER_QUIET = 2, DOT1X_TIMER_TX = 3 };

// Results of FL_Dot1X_PostEvent.
enum : int { DOT1X_POSTED = 1, DOT1X_RING_FULL = 8 };
// Results of the session calls.
enum : int { DOT1X_SESSION_NONE = 0, DOT1X_SESSION_DONE = 1, DOT1X_SESSION_NO_MEMORY = 3, DOT1X_SESSION_BAD_PORT = 6 };

// EAPOL statistics ids (the last version and source are 10 and 11).
enum : int {
    DOT1X_ST_FRAMES_RX = 0,
    DOT1X_ST_FRAMES_TX = 1,
    DOT1X_ST_START_RX = 2,
    DOT1X_ST_LOGOFF_RX = 3,
    DOT1X_ST_RESP_ID_RX = 4,
    DOT1X_ST_RESP_RX = 5,
    DOT1X_ST_REQ_ID_TX = 6,
    DOT1X_ST_REQ_TX = 7,
    DOT1X_ST_INVALID_RX = 8,
    DOT1X_ST_LEN_ERR_RX = 9,
    DOT1X_ST_LAST_VERSION = 10,
    DOT1X_ST_LAST_SOURCE = 11,
    DOT1X_ST_COUNTERS = 11,  // 0..10 are 32-bit words
};

// Diagnostic counter ids.
enum : int {
    DIAG_ENTERS_CONNECTING = 0,
    DIAG_LOGOFFS_WHILE_CONNECTING = 1,
    DIAG_ENTERS_AUTHENTICATING = 2,
    DIAG_SUCCESS_WHILE_AUTHENTICATING = 3,
    DIAG_TIMEOUTS_WHILE_AUTHENTICATING = 4,
    DIAG_FAIL_WHILE_AUTHENTICATING = 5,
    DIAG_REAUTHS_WHILE_AUTHENTICATING = 6,
    DIAG_STARTS_WHILE_AUTHENTICATING = 7,
    DIAG_LOGOFF_WHILE_AUTHENTICATING = 8,
    DIAG_REAUTHS_WHILE_AUTHENTICATED = 9,
    DIAG_STARTS_WHILE_AUTHENTICATED = 10,
    DIAG_LOGOFF_WHILE_AUTHENTICATED = 11,
    DIAG_BACKEND_RESPONSES = 12,
    DIAG_BACKEND_CHALLENGES = 13,
    DIAG_BACKEND_OTHER_REQUESTS = 14,
    DIAG_BACKEND_NON_NAK = 15,
    DIAG_BACKEND_SUCCESSES = 16,
    DIAG_BACKEND_FAILS = 17,
    DIAG_COUNT = 18,
};

// Terminate causes of the session statistics.
enum : uint32_t {
    TERM_LOGOFF = 1,
    TERM_PORT_FAILURE = 2,
    TERM_RESTART = 3,
    TERM_REAUTH_FAILED = 4,
    TERM_FORCED_UNAUTH = 5,
    TERM_ADMIN_DISABLED = 7,
    TERM_NOT_TERMINATED = 999,
};

// Session statistic ids of FE_Dot1X_GetSessionStat.
enum : int {
    SESS_TERMINATE_CAUSE = 0,
    SESS_AUTH_METHOD = 1,
    SESS_OCTETS_RX = 2,
    SESS_OCTETS_TX = 3,
    SESS_FRAMES_RX = 4,
    SESS_FRAMES_TX = 5,
    SESS_ID = 6,
    SESS_TIME = 7,
    SESS_USER_NAME = 8,
};

struct Dot1XStaticConfig {
    uint8_t systemAuthControl;
    uint8_t enabledPorts[DOT1X_BITMAP_BYTES];
    uint8_t reAuthPorts[DOT1X_BITMAP_BYTES];
    uint8_t adminCtrlDirPorts[DOT1X_BITMAP_BYTES];
    uint8_t portControl[16];  // 2 bits per port
};

// Context handed to a timer's handler; kept in the port record, which lives
// for ever, so a handler that runs after its session went away reads valid
// memory.
struct Dot1XTimerCtx {
    uint8_t port;
    int32_t kind;
};

struct Dot1XSession;

struct Dot1XPort {
    uint8_t index;
    int32_t present;
    int32_t noSession;
    FE_PdepLock PortLock;
    int32_t enabled;
    int32_t authApplied;
    int32_t authorised;
    Dot1XSession* session;
    FE_PdepLock AuthLock;
    int32_t sessionActive;
    int32_t linkUp;
    int32_t adminEnabled;
    int32_t operational;
    int32_t backendExpired;
    int32_t quietExpired;
    int32_t reAuthExpired;
    int32_t txExpired;
    Dot1XTimerCtx ctx[4];  // by timer kind
};

struct Dot1XEapolStats {
    uint8_t port;
    uint32_t counter[DOT1X_ST_COUNTERS];
    uint8_t lastSource[6];
};

struct Dot1XDiag {
    uint8_t port;
    uint32_t counter[DIAG_COUNT];
};

struct Dot1XSessionStats {
    uint8_t port;
    uint32_t ended;
    uint32_t terminateCause;
    uint32_t authMethod;
    uint32_t octetsRx;
    uint32_t octetsTx;
    uint32_t framesRx;
    uint32_t framesTx;
    uint32_t idLow;
    uint32_t idHigh;
    uint32_t time;
    uint32_t startTime;
};

struct Dot1XSession {
    // Authenticator PAE.
    uint32_t paeState;
    uint32_t eapLogoff;
    uint32_t eapStart;
    uint32_t portMode;
    uint32_t reAuthCount;
    uint32_t rxRespId;
    uint32_t txWhen;      // expired flags: 1 once the timer fired
    uint32_t quietWhile;
    uint32_t portAdminEnabled;
    uint32_t portOperational;
    uint32_t quietPeriod;
    uint32_t reAuthMax;
    uint32_t txPeriod;
    // Re-authentication timer.
    uint32_t reAuthState;
    uint32_t reAuthPeriod;
    uint32_t reAuthEnabled;
    uint32_t reAuthWhen;
    uint16_t reAuthChunks;
    TimerApiRec* reAuthTimer;
    // Backend.
    uint32_t backendState;
    uint32_t reqCount;
    uint32_t rxResp;
    uint32_t aSuccess;
    uint32_t aFail;
    uint32_t aReq;
    int32_t idFromServer;
    uint32_t suppTimeout;
    uint32_t serverTimeout;
    uint32_t maxReq;
    uint32_t aWhile;
    TimerApiRec* backendTimer;
    // Controlled directions.
    uint32_t ctrlDirState;
    uint32_t AdminControlledDirections;
    uint32_t OperControlledDirections;
    // Shared.
    uint32_t authAbort, authFail, authStart, authTimeout, authSuccess;
    uint32_t portEnabled;
    uint32_t reAuthenticate;
    uint32_t currentId;
    int32_t lastRxId;
    uint32_t portControl;
    uint32_t portStatus;
    TimerApiRec* paeTimer;
    uint8_t supplicant[6];  // source of the frames that led to AUTHENTICATED
    Dot1XEapolStats stats;
    Dot1XDiag diag;
    Dot1XSessionStats sess;
    // Buffers.
    Dot1XPort* port;
    uint8_t txFrame[DOT1X_TX_FRAME];
    char userName[DOT1X_USER_NAME];
    uint16_t userNameLen;
    uint8_t serverMsg[DOT1X_MESSAGE_MAX];
    uint32_t serverMsgLen;
    uint8_t suppResp[DOT1X_MESSAGE_MAX];
    uint16_t suppRespLen;
};

struct Dot1XEvent {
    uint32_t id;
    uint8_t port;
};

// The per-port parameter defaults.
struct Dot1XDefaults {
    uint8_t port;
    uint32_t quietPeriod, txPeriod, suppTimeout, serverTimeout, maxReq, reAuthMax, reAuthEnable, reAuthPeriod;
};

// The component's state: lives from start-up for ever.
struct Dot1XGlobals {
    bool ready;
    int count;
    int firstPort;
    int lastPort;
    FE_PdepLock PortListLock;
    FE_PdepLock EventQLock;
    FE_PdepLock dot1XStaticConfigLock;
    Dot1XPort* ports[DOT1X_MAX_PORTS];
    Dot1XStaticConfig config;
    Dot1XEvent ring[DOT1X_EVENT_RING];
    uint8_t postIdx;
    uint8_t drainIdx;
    uint32_t sessionIdLow;
    uint32_t sessionIdHigh;
};
extern Dot1XGlobals g_dot1x;

// ---- data model and start-up (dot1X_Config)
int FL_Dot1X_Initialize(uint8_t count);
void FL_Dot1X_SetDefaultConfig();
int FL_Dot1X_GetDefaults(int op, uint8_t port, Dot1XDefaults* block);
int FL_Dot1X_CreatePorts(int first, int last);
void FL_Dot1X_FreePorts();
int FL_Dot1X_CreateSession(int p);
int FL_Dot1X_DeleteSession(int p);
void FL_Dot1X_LinkScanCallback(bcmx_lport_t lport, bcm_port_info_t* info);
void FL_Dot1X_PortLinkChange(int p, uint8_t enable, uint8_t link);
// The port record of an index, or null (under PortListLock).
Dot1XPort* FL_Dot1X_Port(int p);
// The session of a port record, read under PortLock; the caller holds the
// port's AuthLock while it uses it.
Dot1XSession* FL_Dot1X_Session(Dot1XPort* port);
// Bits of the static configuration (under its lock).
int FL_Dot1X_BitGet(const uint8_t* map, int p);
void FL_Dot1X_BitSet(uint8_t* map, int p, int v);
uint32_t FL_Dot1X_PortControlGet(int p);
uint8_t FL_Dot1X_SystemAuthControl();
// Tests: everything back to before start-up (the RADIUS client's thread
// stays; it only waits on an empty queue).
void FL_Dot1X_Term();

// ---- event ring, handlers, authorisation (dot1X_Event)
int FL_Dot1X_PostEvent(uint32_t id, uint8_t p);
void FL_Dot1X_RunEvents();
void FL_Dot1X_TimerExpired(void* ctx, TimerApiRec* timer);
void FL_Dot1X_RadiusEapCallback(uint8_t p, const uint8_t* msg, uint32_t len);
void FL_Dot1X_RadiusResultCallback(uint8_t p, int local);
void FL_Dot1X_ApplyPortAuth(int p);
int FE_Dot1X_SetPortAuthState(int p, int authorised);

// ---- state machines (dot1X_Authenticator)
void FL_Dot1X_RunPaeSm(Dot1XPort* port);
void FL_Dot1X_RunBackendSm(Dot1XPort* port);
void FL_Dot1X_RunReAuthTimerSm(Dot1XPort* port);
void FL_Dot1X_RunCtrlDirSm(Dot1XPort* port);
void FL_Dot1X_StartSessionStats(Dot1XSession* s);
void FL_Dot1X_StopSessionStats(Dot1XSession* s);
void FL_Dot1X_StartTimer(Dot1XSession* s, TimerApiRec* timer, int32_t kind, uint32_t seconds);
void FL_Dot1X_StopTimer(TimerApiRec* timer);
// Sends the authentication-failure trap through the registry.
void FL_Dot1X_SendAuthFailTrap();

// ---- EAPOL receive and transmit (dot1x_eapol)
constexpr uint8_t DOT1X_PAE_GROUP[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};
constexpr uint16_t DOT1X_ETHERTYPE = 0x888E;
constexpr uint16_t DOT1X_TPID = 0x8100;
// EAPOL packet types, EAP codes and types.
enum : uint8_t { EAPOL_EAP = 0, EAPOL_START = 1, EAPOL_LOGOFF = 2, EAPOL_KEY = 3 };
enum : uint8_t { EAP_REQUEST = 1, EAP_RESPONSE = 2, EAP_SUCCESS = 3, EAP_FAILURE = 4 };
enum : uint8_t { EAP_IDENTITY = 1, EAP_NAK = 3, EAP_MD5 = 4, EAP_TLS = 13, EAP_PEAP = 25 };
// Frame kinds of FL_Dot1X_TxEapPacket.
enum : int { DOT1X_TX_RELAY = 0, DOT1X_TX_REQ_ID = 1, DOT1X_TX_FAILURE = 2, DOT1X_TX_SUCCESS = 3 };

int FL_Dot1X_RegRxHandler();
int FL_Dot1X_RxHandler(int unit, bcm_pkt_t* pkt, void* cookie);
// A received frame from its destination MAC on (avail bytes): the event to
// post for port p after it was counted, 0 for none; -1 when the frame is not
// EAPOL for the PAE group address (not taken).
int FL_Dot1X_RxFrame(int p, const uint8_t* frame, size_t avail);
int FL_Dot1X_TxEapPacket(uint8_t id, Dot1XSession* s, int kind);
int FL_Dot1X_SendEapol(int p, const uint8_t* frame, int length);
void FL_Dot1X_GetPortMac(int uport, uint8_t out[6]);
// Frames handed to transmit since start-up (tests).
uint32_t FL_Dot1X_TxCount();

// ---- RADIUS client (dot1X_radclient)
typedef void (*FL_RadEapCallback)(uint8_t p, const uint8_t* msg, uint32_t len);
typedef void (*FL_RadResultCallback)(uint8_t p, int local);
int FL_RadClientInit(FL_RadEapCallback eap, FL_RadResultCallback result);
int FL_RadAddServer(const char* addr, uint32_t udp_port, const char* secret, uint32_t timeout, uint32_t tries);
int FL_RadGetServer(int index, char* addr, uint32_t* udp_port, char* secret);
int FL_RadDeleteServer(const char* addr);
int FL_RadSendAccessRequest(uint8_t p, const uint8_t* eap, uint16_t len, void* context);
int FL_RadCancelPortRequests(uint8_t p);
uint32_t FL_Dot1X_GetNasIpAddr();
// Requests queued or held by the thread (tests).
int FL_RadPendingCount();
// Tests: the queues emptied and the server table cleared (the thread and
// its locks stay).
void FL_RadClientReset();

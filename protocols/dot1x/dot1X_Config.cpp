// The authenticator's data: static configuration, port records, sessions,
// the event ring's storage, the locks, and the start-up of the component.
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "core/settings.h"
#include "lport/bcmx_notify.h"
#include "lport/bcmx_rx.h"
#include "managers/uport_map.h"
#include "protocols/dot1x/dot1x_internal.h"

// Holds the authenticator's shared state and takes it from power-up to shutdown. Start-up creates
// the locks, the default configuration and one record per port, then starts the RADIUS client and
// opens sessions on the enabled ports. Creating a session or a link change only updates the port's
// record and posts an event; draining the ring then runs the state machines. AuthLock keeps a
// session alive while it is worked on, PortLock covers the short reads and writes of the record,
// and AuthLock is taken first when both are needed. Lookups depend on the ready flag, so it is set
// before the first lookup and cleared before records and locks are freed.
Dot1XGlobals g_dot1x;

namespace {

constexpr uint8_t kPortControlDefaultByte = 0xAA;  // every port force-authorised
// Filled by position, so the values must stay in the field order of Dot1XDefaults.
constexpr Dot1XDefaults kDefaults = {0, 60, 30, 30, 30, 2, 4, 0, 3600};

// Copes with a start-up that created only some of the locks: null ones are skipped, and each
// handle is cleared so that a second call deletes nothing twice.
void delete_component_locks() {
    for (FE_PdepLock* l : {&g_dot1x.PortListLock, &g_dot1x.EventQLock, &g_dot1x.dot1XStaticConfigLock}) {
        if (*l) FE_PdepLockDelete(*l);
        *l = nullptr;
    }
}

}  // namespace

// Bit p % 8 of byte p / 8, lowest bit first: port 10 is bit 2 of map[1]. There is no range check,
// so the caller must keep p inside the map.
int FL_Dot1X_BitGet(const uint8_t* map, int p) { return (map[p / 8] >> (p % 8)) & 1; }
void FL_Dot1X_BitSet(uint8_t* map, int p, int v) {
    if (v) map[p / 8] = uint8_t(map[p / 8] | 1u << (p % 8));
    else map[p / 8] = uint8_t(map[p / 8] & ~(1u << (p % 8)));
}

// Four ports share a byte, two bits each. Port 5 is in byte 1 at shift 2; with the default 0xAA
// that gives (0xAA >> 2) & 3 = 2.
uint32_t FL_Dot1X_PortControlGet(int p) {
    FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
    return (g_dot1x.config.portControl[p / 4] >> (2 * (p % 4))) & 3u;
}

uint8_t FL_Dot1X_SystemAuthControl() {
    // The configuration lock exists only while the component is up, so this test must come before
    // the guard.
    if (!g_dot1x.ready) return 0;
    FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
    return g_dot1x.config.systemAuthControl;
}

// Null means out of range or component not up, and callers must test for it. The list lock covers
// only the table read; the pointer stays valid until FL_Dot1X_FreePorts.
Dot1XPort* FL_Dot1X_Port(int p) {
    if (!g_dot1x.ready || p < g_dot1x.firstPort || p > g_dot1x.lastPort) return nullptr;
    FE_PDEP_GUARD(g_dot1x.PortListLock);
    return g_dot1x.ports[p];
}

// PortLock is released on return, so it does not protect the session behind the pointer. A caller
// that goes on to use the session must hold AuthLock, under which FL_Dot1X_DeleteSession frees it.
Dot1XSession* FL_Dot1X_Session(Dot1XPort* port) {
    FE_PDEP_GUARD(port->PortLock);
    return port->session;
}

void FL_Dot1X_SetDefaultConfig() {
    FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
    Dot1XStaticConfig& c = g_dot1x.config;
    c = Dot1XStaticConfig{};
    std::memset(c.portControl, kPortControlDefaultByte, sizeof c.portControl);
}

// Op 0 fills the block, op 2 resets the shared static configuration and leaves the block alone,
// and op 3 only marks the block's port as 0xFF. Unknown ops also return 1.
int FL_Dot1X_GetDefaults(int op, uint8_t port, Dot1XDefaults* block) {
    switch (op) {
        case 0:
            *block = kDefaults;
            block->port = port;
            break;
        case 2: FL_Dot1X_SetDefaultConfig(); break;
        case 3: block->port = 0xFF; break;
        default: break;
    }
    return 1;
}

// Each record leaves the table under the list lock before it is freed, so a new lookup gets null.
// Sessions are not freed here: they must be deleted first.
void FL_Dot1X_FreePorts() {
    for (int p = 0; p < DOT1X_MAX_PORTS; ++p) {
        Dot1XPort* port = nullptr;
        {
            FE_PDEP_GUARD(g_dot1x.PortListLock);
            port = g_dot1x.ports[p];
            g_dot1x.ports[p] = nullptr;
        }
        if (port == nullptr) continue;
        if (port->PortLock) FE_PdepLockDelete(port->PortLock);
        if (port->AuthLock) FE_PdepLockDelete(port->AuthLock);
        sal_free(port);
    }
}

// Returns 1 on success and 0 on failure, unlike FL_Dot1X_Initialize, where 0 is success. A failure
// removes every port made so far.
int FL_Dot1X_CreatePorts(int first, int last) {
    for (int p = first; p <= last; ++p) {
        auto* port = static_cast<Dot1XPort*>(sal_alloc(sizeof(Dot1XPort), "Proto"));
        if (port == nullptr) {
            FL_Dot1X_FreePorts();
            return 0;
        }
        std::memset(port, 0, sizeof *port);
        port->index = uint8_t(p);
        port->present = 1;
        port->noSession = 1;
        port->authApplied = 1;
        port->PortLock = FE_PdepLockCreate("PortLock");
        {
            FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
            port->enabled = FL_Dot1X_BitGet(g_dot1x.config.enabledPorts, p);
        }
        // A port without 802.1X counts as authorised; an enabled one starts closed until its
        // session authenticates.
        port->authorised = port->enabled ? 0 : 1;
        port->AuthLock = FE_PdepLockCreate("AuthLock");
        // One context per timer kind. It carries the port number, not a pointer, so an expiry
        // looks the port up again and stops if it is gone.
        for (int k = 0; k < 4; ++k) port->ctx[k] = Dot1XTimerCtx{uint8_t(p), k};
        int state = 0;
        FE_PalGetPortState(p, &state);
        port->linkUp = state ? 1 : 0;
        {
            FE_PDEP_GUARD(g_dot1x.PortListLock);
            // Stored before its locks are checked, so that FL_Dot1X_FreePorts also releases this
            // record when one of them is missing.
            g_dot1x.ports[p] = port;
        }
        if (!port->PortLock || !port->AuthLock) {
            FL_Dot1X_FreePorts();
            return 0;
        }
    }
    return 1;
}

int FL_Dot1X_Initialize(uint8_t count) {
    if (count > DOT1X_MAX_PORTS) return -1;
    g_dot1x.firstPort = 0;
    g_dot1x.sessionIdLow = g_dot1x.sessionIdHigh = 0;
    g_dot1x.count = count;
    g_dot1x.PortListLock = FE_PdepLockCreate("PortListLock");
    std::memset(g_dot1x.ports, 0, sizeof g_dot1x.ports);
    g_dot1x.EventQLock = FE_PdepLockCreate("EventQLock");
    for (Dot1XEvent& e : g_dot1x.ring) e = Dot1XEvent{0, 0xFF};
    // Equal indices mean an empty ring.
    g_dot1x.postIdx = g_dot1x.drainIdx = 0;
    g_dot1x.dot1XStaticConfigLock = FE_PdepLockCreate("dot1XStaticConfig");
    if (!g_dot1x.PortListLock || !g_dot1x.EventQLock || !g_dot1x.dot1XStaticConfigLock) {
        delete_component_locks();
        return -1;
    }
    // With count 24 the ports are 0 to 23; with count 0 lastPort is -1 and the port loops do not
    // run.
    g_dot1x.lastPort = g_dot1x.firstPort + count - 1;
    FL_Dot1X_SetDefaultConfig();
    // Must precede the loop below, where FL_Dot1X_Port would otherwise return null for every port.
    g_dot1x.ready = true;
    if (FL_Dot1X_CreatePorts(g_dot1x.firstPort, g_dot1x.lastPort) != 1 ||
        FL_RadClientInit(FL_Dot1X_RadiusEapCallback, FL_Dot1X_RadiusResultCallback) != 1) {
        g_dot1x.ready = false;
        FL_Dot1X_FreePorts();
        delete_component_locks();
        return -1;
    }
    for (int p = g_dot1x.firstPort; p <= g_dot1x.lastPort; ++p) {
        FE_Dot1X_SetPortAuthState(p, 0);
        Dot1XPort* port = FL_Dot1X_Port(p);
        if (port && port->enabled) {
            const int rc = FL_Dot1X_CreateSession(p);
            FE_PDEP_GUARD(port->PortLock);
            port->sessionActive = rc == DOT1X_SESSION_DONE ? 1 : 0;
        }
    }
    return 0;
}

void FE_Dot1X_Init() {
    if (FL_Dot1X_Initialize(uint8_t(board_info.uport_count)) != 0) {
        sal_printf("\r\nFail to Init 802.1X...\r\n");
        return;
    }
    FL_Dot1X_RegRxHandler();
    bcmx_linkscan_register(FL_Dot1X_LinkScanCallback);
    // Loaded last, when the port records and handlers that the settings act on exist.
    settings_load_item("8021xconf");
}

// Builds the session under AuthLock, then releases it before running events, whose handlers take
// AuthLock themselves.
int FL_Dot1X_CreateSession(int p) {
    if (p > g_dot1x.lastPort) return DOT1X_SESSION_BAD_PORT;
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return DOT1X_SESSION_BAD_PORT;
    Dot1XSession* s = nullptr;
    {
        FE_PDEP_GUARD(port->AuthLock);
        {
            FE_PDEP_GUARD(port->PortLock);
            if (port->sessionActive) return DOT1X_SESSION_NONE;
            // Set before FL_Dot1X_ApplyPortAuth, which treats a port that is not enabled as
            // authorised and would leave it open.
            port->enabled = 1;
            port->authorised = 0;
            port->noSession = 0;
        }
        // Closed in the switch from now on (with 802.1X on) until an
        // authentication opens it: a port whose link is down runs no entry
        // action that would close it before its link comes up.
        FL_Dot1X_ApplyPortAuth(p);
        s = static_cast<Dot1XSession*>(sal_alloc(sizeof(Dot1XSession), "Proto"));
        if (s == nullptr) return DOT1X_SESSION_NO_MEMORY;
        std::memset(s, 0, sizeof *s);
        s->port = port;
        s->portEnabled = uint32_t(port->linkUp);
        // Matches no identifier, so no response is accepted before one has been received.
        s->lastRxId = -1;
        {
            FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
            s->portControl = (g_dot1x.config.portControl[p / 4] >> (2 * (p % 4))) & 3u;
            s->AdminControlledDirections = uint32_t(FL_Dot1X_BitGet(g_dot1x.config.adminCtrlDirPorts, p));
        }
        s->paeState = PAE_INITIALIZE;
        s->portMode = 3;
        Dot1XDefaults d{};
        FL_Dot1X_GetDefaults(0, uint8_t(p), &d);
        s->quietPeriod = d.quietPeriod;
        s->reAuthMax = d.reAuthMax;
        s->txPeriod = d.txPeriod;
        s->suppTimeout = d.suppTimeout;
        s->serverTimeout = d.serverTimeout;
        s->maxReq = d.maxReq;
        s->reAuthPeriod = d.reAuthPeriod;
        s->paeTimer = wpTimerCreate(WP_TIMER_ONESHOT, FL_Dot1X_TimerExpired);
        // Each timer is created only if the one before it was, so testing reAuthTimer alone covers
        // all three.
        s->backendTimer = s->paeTimer ? wpTimerCreate(WP_TIMER_ONESHOT, FL_Dot1X_TimerExpired) : nullptr;
        s->reAuthTimer = s->backendTimer ? wpTimerCreate(WP_TIMER_ONESHOT, FL_Dot1X_TimerExpired) : nullptr;
        if (s->reAuthTimer) {
            s->backendState = BE_INITIALIZE;
            s->idFromServer = -1;
            FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
            s->reAuthEnabled = uint32_t(FL_Dot1X_BitGet(g_dot1x.config.reAuthPorts, p));
        }
        s->stats.port = s->diag.port = s->sess.port = uint8_t(p);
        // Marks that no authenticated session is running, so a link loss now records no terminate
        // cause.
        s->sess.ended = 1;
        FE_PDEP_GUARD(port->PortLock);
        // Published last, so whoever reads the pointer under PortLock sees null or a filled-in
        // session.
        port->session = s;
    }
    if (FL_Dot1X_PostEvent(EN_DOT1X_EV_SESSION_START, uint8_t(p)) == DOT1X_POSTED) {
        FL_Dot1X_RunEvents();
        FE_PDEP_GUARD(port->PortLock);
        port->sessionActive = 1;
        return DOT1X_SESSION_DONE;
    }
    // The start event did not fit in the ring, so the session is withdrawn from the port before
    // its timers and memory go.
    FE_PDEP_GUARD(port->AuthLock);
    {
        FE_PDEP_GUARD(port->PortLock);
        port->session = nullptr;
    }
    for (TimerApiRec* t : {s->paeTimer, s->backendTimer, s->reAuthTimer})
        if (t) wpTimerDelete(t);
    sal_free(s);
    return DOT1X_SESSION_NONE;
}

int FL_Dot1X_DeleteSession(int p) {
    if (p > g_dot1x.lastPort) return DOT1X_SESSION_BAD_PORT;
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return DOT1X_SESSION_BAD_PORT;
    // AuthLock before PortLock, as everywhere.
    FE_PDEP_GUARD(port->AuthLock);
    Dot1XSession* s = nullptr;
    {
        FE_PDEP_GUARD(port->PortLock);
        if (!port->sessionActive) return DOT1X_SESSION_NONE;
        s = port->session;
        if (s) s->portStatus = 1;
        port->noSession = 1;
        // With enabled cleared, FL_Dot1X_ApplyPortAuth sets the port to uncontrolled: removing
        // 802.1X from a port opens it.
        port->enabled = 0;
        port->sessionActive = 0;
    }
    FL_Dot1X_ApplyPortAuth(p);
    if (s) {
        for (TimerApiRec* t : {s->paeTimer, s->backendTimer, s->reAuthTimer})
            if (t) wpTimerDelete(t);
    }
    // Drops the port's queued requests and raises its cancel count, which makes the RADIUS thread
    // drop one it already holds.
    FL_RadCancelPortRequests(uint8_t(p));
    {
        FE_PDEP_GUARD(port->PortLock);
        port->session = nullptr;
    }
    sal_free(s);
    return DOT1X_SESSION_DONE;
}

void FL_Dot1X_LinkScanCallback(bcmx_lport_t lport, bcm_port_info_t* info) {
    int uport = 0;
    if (info == nullptr || ulpm_to_uport(lport, &uport) != 0) return;
    if (FL_Dot1X_SystemAuthControl() != 1) return;
    // A down report while the link still reads up is the link scan
    // re-reading the port after a speed write (the port settings loaded at
    // boot write every port's speed), not a lost link: the session goes on
    // rather than starting a second time at the up report that follows.
    int state = 0;
    // The chip is asked again only for an enabled port; a down report for a disabled one goes
    // straight on. User ports count from 1 and port records from 0, hence uport - 1.
    if (info->enable != 0 && info->link_status == 0 && FE_PalGetPortState(uport - 1, &state) == 0 && state != 0)
        return;
    FL_Dot1X_PortLinkChange(uport - 1, uint8_t(info->enable != 0), uint8_t(info->link_status != 0));
}

void FL_Dot1X_PortLinkChange(int p, uint8_t enable, uint8_t link) {
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return;
    bool changed = false;
    {
        FE_PDEP_GUARD(port->PortLock);
        port->adminEnabled = enable == 1;
        port->operational = enable == 1 && link == 1;
        // Only a real change posts an event; a repeated report just refreshes the two flags above.
        if (enable && link && !port->linkUp) {
            port->linkUp = 1;
            changed = true;
        } else if ((!enable || !link) && port->linkUp) {
            port->linkUp = 0;
            changed = true;
        }
    }
    if (changed) {
        // Posted after PortLock is released, because the handlers take AuthLock first. The event
        // carries no link state: ev_link reads the record when it runs.
        FL_Dot1X_PostEvent(EN_DOT1X_EV_LINK, uint8_t(p));
        FL_Dot1X_RunEvents();
    }
}

void FL_Dot1X_Term() {
    if (!g_dot1x.ready) return;
    bcmx_linkscan_unregister(FL_Dot1X_LinkScanCallback);
    bcmx_rx_unregister(FL_Dot1X_RxHandler, 101);
    // Deletion needs FL_Dot1X_Port and the locks, so it comes after the link and receive callbacks
    // are unregistered but before ready is cleared.
    for (int p = g_dot1x.firstPort; p <= g_dot1x.lastPort; ++p) FL_Dot1X_DeleteSession(p);
    FL_RadClientReset();
    g_dot1x.ready = false;
    FL_Dot1X_FreePorts();
    delete_component_locks();
    g_dot1x = Dot1XGlobals{};
}

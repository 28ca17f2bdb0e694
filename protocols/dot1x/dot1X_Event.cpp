// The event ring that turns every stimulus into {event, port}, the table of
// event handlers, the one-shot timers' expiry, the RADIUS client's two
// callbacks, and the way a port's authorisation reaches the switch chip and
// the protocol device database.
#include <cstring>

#include "core/log.h"
#include "lport/bcmx_auth_cosq.h"
#include "managers/uport_map.h"
#include "protocols/dot1x/dot1x_internal.h"
#include "switchapi/auth.h"

namespace {

// Mode handed to the switch for an authorised port: the authorised bit with
// two bits the chip keeps but does not act on.
constexpr uint32_t kModeAuthorised = BCM_AUTH_MODE_AUTH | BCM_AUTH_SEC_MODE_APPLY | BCM_AUTH_FLAG_0X80;

typedef void (*Dot1XRunner)(Dot1XPort*);
void run_all(Dot1XPort* port, std::initializer_list<Dot1XRunner> machines) {
    for (Dot1XRunner m : machines) m(port);
}

// Runs fn on the port's session under its AuthLock; nothing without one.
template <class F>
bool with_session(Dot1XPort* port, F fn) {
    FE_PDEP_GUARD(port->AuthLock);
    Dot1XSession* s = FL_Dot1X_Session(port);
    if (s == nullptr) return false;
    fn(s);
    return true;
}

void ev_logoff(Dot1XPort* port) {
    if (with_session(port, [](Dot1XSession* s) {
            s->eapLogoff = 1;
            s->stats.counter[DOT1X_ST_LOGOFF_RX]++;
        }))
        run_all(port, {FL_Dot1X_RunPaeSm, FL_Dot1X_RunBackendSm});
}

void ev_start(Dot1XPort* port) {
    if (with_session(port, [](Dot1XSession* s) {
            s->eapStart = 1;
            s->stats.counter[DOT1X_ST_START_RX]++;
        }))
        run_all(port, {FL_Dot1X_RunPaeSm, FL_Dot1X_RunBackendSm, FL_Dot1X_RunPaeSm});
}

// A response from the supplicant: counted (counter < 0: not), and its
// flag set only when it answers the current identifier; true then.
bool response_matches(Dot1XPort* port, int counter, uint32_t Dot1XSession::*flag) {
    bool match = false;
    with_session(port, [&](Dot1XSession* s) {
        if (counter >= 0) s->stats.counter[counter]++;
        if (s->lastRxId == int32_t(s->currentId)) {
            s->*flag = 1;
            match = true;
        }
    });
    return match;
}

void ev_resp_id(Dot1XPort* port) {
    if (response_matches(port, DOT1X_ST_RESP_ID_RX, &Dot1XSession::rxRespId))
        run_all(port, {FL_Dot1X_RunPaeSm, FL_Dot1X_RunBackendSm});
}

void ev_resp(Dot1XPort* port) {
    with_session(port, [](Dot1XSession* s) { s->stats.counter[DOT1X_ST_RESP_RX]++; });
}

void ev_resp_md5(Dot1XPort* port) {
    if (response_matches(port, DOT1X_ST_RESP_RX, &Dot1XSession::rxResp)) FL_Dot1X_RunBackendSm(port);
}

// EAP-TLS and PEAP responses pass the same identifier check as the others:
// a response to an older request must not drive the backend.
void ev_resp_tunnel(Dot1XPort* port) {
    if (response_matches(port, -1, &Dot1XSession::rxResp)) run_all(port, {FL_Dot1X_RunPaeSm, FL_Dot1X_RunBackendSm});
}

void ev_timer(Dot1XPort* port) {
    // Flags are read and cleared one by one under PortLock.
    auto take = [port](int32_t& flag) {
        FE_PDEP_GUARD(port->PortLock);
        const bool was = flag != 0;
        flag = 0;
        return was;
    };
    const bool backend = take(port->backendExpired);
    const bool tx = take(port->txExpired);
    const bool quiet = take(port->quietExpired);
    const bool reauth = take(port->reAuthExpired);
    if (backend) {
        // The backend's timeout runs TIMEOUT's entry actions, so the PAE
        // recovers without the supplicant's help.
        with_session(port, [](Dot1XSession* s) {
            s->aWhile = 1;
            s->backendState = BE_TIMEOUT;
            FL_RadCancelPortRequests(s->port->index);
            s->authAbort = 0;
            if (s->portStatus == 0) FL_Dot1X_TxEapPacket(uint8_t(s->currentId), s, DOT1X_TX_FAILURE);
            s->authTimeout = 1;
        });
        run_all(port, {FL_Dot1X_RunBackendSm, FL_Dot1X_RunPaeSm, FL_Dot1X_RunBackendSm, FL_Dot1X_RunPaeSm});
    }
    if (tx && with_session(port, [](Dot1XSession* s) { s->txWhen = 1; })) FL_Dot1X_RunPaeSm(port);
    if (quiet && with_session(port, [](Dot1XSession* s) { s->quietWhile = 1; })) FL_Dot1X_RunPaeSm(port);
    if (reauth) {
        bool last = false;
        with_session(port, [&](Dot1XSession* s) {
            if (s->reAuthChunks == 0) {
                s->reAuthWhen = 1;
                last = true;
            } else {
                s->reAuthChunks--;
                FL_Dot1X_StartTimer(s, s->reAuthTimer, DOT1X_TIMER_REAUTH, DOT1X_REAUTH_CHUNK_S);
            }
        });
        if (last) run_all(port, {FL_Dot1X_RunReAuthTimerSm, FL_Dot1X_RunPaeSm, FL_Dot1X_RunBackendSm});
    }
}

void ev_link(Dot1XPort* port) {
    int32_t link = 0, admin = 0, oper = 0;
    {
        FE_PDEP_GUARD(port->PortLock);
        link = port->linkUp;
        admin = port->adminEnabled;
        oper = port->operational;
    }
    if (with_session(port, [&](Dot1XSession* s) {
            s->portEnabled = uint32_t(link);
            if (!link) {
                s->eapStart = 1;
                if (!s->sess.ended) s->sess.terminateCause = TERM_PORT_FAILURE;
            }
            s->portAdminEnabled = uint32_t(admin);
            s->portOperational = uint32_t(oper);
        }))
        run_all(port, {FL_Dot1X_RunCtrlDirSm, FL_Dot1X_RunPaeSm});
}

bool has_session(Dot1XPort* port) {
    return with_session(port, [](Dot1XSession*) {});
}

void ev_ctrl_dir(Dot1XPort* port) {
    if (has_session(port)) FL_Dot1X_RunCtrlDirSm(port);
}
void ev_reauth_enable(Dot1XPort* port) {
    if (has_session(port)) FL_Dot1X_RunReAuthTimerSm(port);
}
// A port control that changes to auto (also by switching 802.1X on) brings
// the backend out of INITIALIZE at once: were it left there, its first run
// at the supplicant's Response/Identity would pass IDLE, whose entry clears
// authStart, and the authentication would never start.
void ev_control(Dot1XPort* port) {
    if (has_session(port)) run_all(port, {FL_Dot1X_RunPaeSm, FL_Dot1X_RunBackendSm});
}
void ev_session_start(Dot1XPort* port) {
    if (has_session(port))
        run_all(port, {FL_Dot1X_RunPaeSm, FL_Dot1X_RunBackendSm, FL_Dot1X_RunReAuthTimerSm, FL_Dot1X_RunCtrlDirSm});
}

// The server's message is in the session; its identifier is the second byte.
template <uint32_t Ev>
void ev_server(Dot1XPort* port) {
    if (!with_session(port, [](Dot1XSession* s) {
            if (Ev == EN_DOT1X_EV_SERVER_REQUEST) s->aReq = 1;
            if (Ev == EN_DOT1X_EV_SERVER_FAIL) s->aFail = 1;
            if (Ev == EN_DOT1X_EV_SERVER_SUCCESS) s->aSuccess = 1;
            s->idFromServer = s->serverMsgLen >= 2 ? s->serverMsg[1] : -1;
        }))
        return;
    if (Ev == EN_DOT1X_EV_SERVER_REQUEST) FL_Dot1X_RunBackendSm(port);
    if (Ev == EN_DOT1X_EV_SERVER_FAIL) run_all(port, {FL_Dot1X_RunBackendSm, FL_Dot1X_RunPaeSm});
    if (Ev == EN_DOT1X_EV_SERVER_SUCCESS)
        run_all(port, {FL_Dot1X_RunBackendSm, FL_Dot1X_RunPaeSm, FL_Dot1X_RunReAuthTimerSm});
}

typedef void (*Dot1XEventHandler)(Dot1XPort*);
// Indexed by event id; null: nothing to do.
constexpr Dot1XEventHandler kHandlers[EN_DOT1X_EV_COUNT] = {
    nullptr,                                  // 0
    ev_logoff,                                // 1 EN_DOT1X_EV_LOGOFF
    ev_start,                                 // 2 EN_DOT1X_EV_START
    ev_resp_id,                               // 3 EN_DOT1X_EV_RESP_ID
    nullptr,                                  // 4
    ev_resp,                                  // 5 EN_DOT1X_EV_RESP
    ev_resp_md5,                              // 6 EN_DOT1X_EV_RESP_MD5
    ev_timer,                                 // 7 EN_DOT1X_EV_TIMER
    nullptr,                                  // 8
    nullptr,                                  // 9
    ev_link,                                  // 10 EN_DOT1X_EV_LINK
    ev_ctrl_dir,                              // 11 EN_DOT1X_EV_CTRL_DIR
    ev_ctrl_dir,                              // 12 EN_DOT1X_EV_ADMIN_DIR
    ev_reauth_enable,                         // 13 EN_DOT1X_EV_REAUTH_ENABLE
    ev_control,                               // 14 EN_DOT1X_EV_SYS_AUTH_CTRL
    ev_control,                               // 15 EN_DOT1X_EV_PORT_CTRL
    nullptr,                                  // 16 EN_DOT1X_EV_REAUTH_NOW
    ev_session_start,                         // 17 EN_DOT1X_EV_SESSION_START
    ev_server<EN_DOT1X_EV_SERVER_REQUEST>,    // 18
    ev_server<EN_DOT1X_EV_SERVER_FAIL>,       // 19
    ev_server<EN_DOT1X_EV_SERVER_SUCCESS>,    // 20
    ev_resp_tunnel,                           // 21 EN_DOT1X_EV_RESP_TLS
    ev_resp_tunnel,                           // 22 EN_DOT1X_EV_RESP_PEAP
};

}  // namespace

int FL_Dot1X_PostEvent(uint32_t id, uint8_t p) {
    if (id == EN_DOT1X_EV_NONE) return DOT1X_POSTED;
    {
        FE_PDEP_GUARD(g_dot1x.EventQLock);
        if ((g_dot1x.postIdx + 1) % DOT1X_EVENT_RING != g_dot1x.drainIdx) {
            g_dot1x.ring[g_dot1x.postIdx] = Dot1XEvent{id, p};
            g_dot1x.postIdx = uint8_t((g_dot1x.postIdx + 1) % DOT1X_EVENT_RING);
            return DOT1X_POSTED;
        }
    }
    log_printf(LOG_LEVEL_ERROR, LOG_MODULE_DOT1X, "Event Queue is full");
    return DOT1X_RING_FULL;
}

void FL_Dot1X_RunEvents() {
    for (;;) {
        Dot1XEvent e;
        {
            FE_PDEP_GUARD(g_dot1x.EventQLock);
            if (g_dot1x.drainIdx == g_dot1x.postIdx) return;
            e = g_dot1x.ring[g_dot1x.drainIdx];
            g_dot1x.drainIdx = uint8_t((g_dot1x.drainIdx + 1) % DOT1X_EVENT_RING);
        }
        Dot1XPort* port = FL_Dot1X_Port(e.port);
        if (port == nullptr) return;
        if (e.id < EN_DOT1X_EV_COUNT && kHandlers[e.id]) kHandlers[e.id](port);
    }
}

void FL_Dot1X_TimerExpired(void* arg, TimerApiRec*) {
    const auto* ctx = static_cast<const Dot1XTimerCtx*>(arg);
    if (ctx == nullptr) return;
    Dot1XPort* port = FL_Dot1X_Port(ctx->port);
    if (port == nullptr) return;
    {
        FE_PDEP_GUARD(port->PortLock);
        switch (ctx->kind) {
            case DOT1X_TIMER_BACKEND: port->backendExpired = 1; break;
            case DOT1X_TIMER_REAUTH: port->reAuthExpired = 1; break;
            case DOT1X_TIMER_QUIET: port->quietExpired = 1; break;
            case DOT1X_TIMER_TX: port->txExpired = 1; break;
            default: return;
        }
    }
    FL_Dot1X_PostEvent(EN_DOT1X_EV_TIMER, ctx->port);
    FL_Dot1X_RunEvents();
}

void FL_Dot1X_RadiusEapCallback(uint8_t p, const uint8_t* msg, uint32_t len) {
    Dot1XPort* port = FL_Dot1X_Port(p);
    // A message that does not fit the server message area is dropped, as if
    // the server had not answered.
    if (port == nullptr || len == 0 || len > DOT1X_MESSAGE_MAX) return;
    uint32_t event = 0;
    if (!with_session(port, [&](Dot1XSession* s) {
            std::memcpy(s->serverMsg, msg, len);
            s->serverMsgLen = len;
        }))
        return;
    switch (msg[0]) {
        case EAP_SUCCESS: event = EN_DOT1X_EV_SERVER_SUCCESS; break;
        case EAP_FAILURE: event = EN_DOT1X_EV_SERVER_FAIL; break;
        case EAP_REQUEST: event = EN_DOT1X_EV_SERVER_REQUEST; break;
        default: return;
    }
    FL_Dot1X_PostEvent(event, p);
    FL_Dot1X_RunEvents();
}

void FL_Dot1X_RadiusResultCallback(uint8_t p, int local) {
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return;
    with_session(port, [local](Dot1XSession* s) { s->sess.authMethod = local ? 2 : 1; });
}

void FL_Dot1X_ApplyPortAuth(int p) {
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return;
    // Called with the port's AuthLock held (machines, deletion), or from
    // start-up before any session exists.
    int32_t authorised = 1;
    {
        FE_PDEP_GUARD(port->PortLock);
        if (port->enabled) authorised = port->session && port->session->portStatus == 1 ? 1 : 0;
        port->authorised = authorised;
        port->authApplied = authorised;
    }
    FE_Dot1X_SetPortAuthState(p, authorised);
}

int FE_Dot1X_SetPortAuthState(int p, int authorised) {
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return 0;
    int32_t enabled = 0;
    {
        FE_PDEP_GUARD(port->PortLock);
        enabled = port->enabled;
    }
    uint32_t mode = BCM_AUTH_MODE_UNCONTROLLED;
    if (FL_Dot1X_SystemAuthControl() == 1 && enabled)
        mode = authorised == 1 ? kModeAuthorised : BCM_AUTH_MODE_UNAUTH;
    bcmx_auth_mode_set(uport_lport(p + 1), mode);
    if (cvar_switch.lock && cvar_switch.ports && p < cvar_switch.config.num_ports) {
        FE_PDEP_GUARD(cvar_switch.lock);
        cvar_switch.ports[p].auth_reported = mode == BCM_AUTH_MODE_UNAUTH ? 0 : 1;
    }
    return 0;
}

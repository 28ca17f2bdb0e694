// The four state machines of each port under 802.1X (authenticator PAE,
// backend authentication, re-authentication timer, controlled directions),
// their diagnostic counters and session statistics, and the trap registry.
//
// Every transition test and every set of entry actions runs with the port's
// AuthLock held; a machine run holds it from the first test to the last.
#include <atomic>
#include <cstring>

#include "core/log.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/uport_map.h"
#include "platform/kernel.h"
#include "protocols/dot1x/dot1x_internal.h"
#include "switchapi/stat.h"

namespace {

// A run that keeps entering states is cut here (no rule set of the
// machines loops, but a run must end whatever the variables hold).
constexpr int kMaxStepsPerRun = 32;
constexpr int kAuthFailTrap = 4;

// Only the port index is passed, so a caller has to store the new portStatus before calling this;
// otherwise the old status is what the session still holds.
void apply(Dot1XSession* s) { FL_Dot1X_ApplyPortAuth(s->port->index); }
void send(Dot1XSession* s, int kind) { FL_Dot1X_TxEapPacket(uint8_t(s->currentId), s, kind); }
// The identifier stays in one byte: after 255 comes 0.
void advance_id(Dot1XSession* s) { s->currentId = (s->currentId + 1) & 0xFF; }
void count(Dot1XSession* s, int diag) { s->diag.counter[diag]++; }
void id_from_server(Dot1XSession* s) { s->currentId = uint32_t(s->idFromServer) & 0xFF; }

// The identifier is a high/low pair kept in g_dot1x, so ports draw from one sequence. The low part
// wraps past zero: after high 0, low 65535 the next session gets high 1, low 1.
void new_session_id(Dot1XSession* s) {
    if (g_dot1x.sessionIdLow == 65535) {
        g_dot1x.sessionIdLow = 0;
        g_dot1x.sessionIdHigh++;
    }
    g_dot1x.sessionIdLow++;
    s->sess.idLow = g_dot1x.sessionIdLow;
    s->sess.idHigh = g_dot1x.sessionIdHigh;
}

void start_stats(Dot1XSession* s) {
    FL_Dot1X_StartSessionStats(s);
    s->sess.terminateCause = TERM_NOT_TERMINATED;
}
// The cause is written even if the session has already ended, while the counters are frozen only
// once. A later call can therefore replace the cause but not the octets or the time.
void end_stats(Dot1XSession* s, uint32_t cause) {
    s->sess.terminateCause = cause;
    FL_Dot1X_StopSessionStats(s);
}

// ---------------------------------------------------------------- PAE

uint32_t pae_transition(Dot1XSession* s) {
    // With the port disabled the state is assigned here and 0 is returned, so pae_enter does not
    // run: no EAP packet goes out and portMode keeps its value. The entry actions follow when the
    // port is enabled again.
    if (!s->portEnabled) {
        switch (s->portControl) {
            case DOT1X_FORCE_UNAUTH:
                s->paeState = PAE_FORCE_UNAUTH;
                end_stats(s, TERM_FORCED_UNAUTH);
                break;
            case DOT1X_AUTO:
                s->paeState = PAE_INITIALIZE;
                // INITIALIZE's identifier now, not at the link-up that
                // leaves it: the next link-up starts with EAP Failure 0 and
                // Request/Identity 1, as a port enabled at run time does.
                s->currentId = 0;
                // An authorised port closes as its link goes down, not only
                // when it comes back.
                if (s->portStatus) {
                    s->portStatus = 0;
                    apply(s);
                }
                // The session ends with its link: its octets and time stop
                // here, not at the next authentication (which would count a
                // later station's frames and the time the cable was out).
                if (!s->sess.ended) end_stats(s, s->portAdminEnabled ? TERM_PORT_FAILURE : TERM_ADMIN_DISABLED);
                break;
            case DOT1X_FORCE_AUTH:
                s->paeState = PAE_FORCE_AUTH;
                start_stats(s);
                break;
            default: break;
        }
        return 0;
    }
    // portMode records the control setting the machine last acted on. Each of these three tests
    // fires once per change, because the entry actions set portMode to match. For example, with
    // control FORCE_AUTH and mode AUTO the first pass returns PAE_FORCE_AUTH, and the second falls
    // through to the switch. They come before the switch so that a changed setting overrides
    // whatever state the port is in.
    if (s->portControl == DOT1X_AUTO && s->portMode != DOT1X_AUTO) return PAE_INITIALIZE;
    if (s->portControl == DOT1X_FORCE_AUTH && s->portMode != DOT1X_FORCE_AUTH) {
        start_stats(s);
        return PAE_FORCE_AUTH;
    }
    if (s->portControl == DOT1X_FORCE_UNAUTH && s->portMode != DOT1X_FORCE_UNAUTH) {
        end_stats(s, TERM_FORCED_UNAUTH);
        return PAE_FORCE_UNAUTH;
    }
    switch (s->paeState) {
        // After a link-up one run passes through INITIALIZE and DISCONNECTED to CONNECTING without
        // waiting for an event.
        case PAE_INITIALIZE: return PAE_DISCONNECTED;
        case PAE_DISCONNECTED: return PAE_CONNECTING;
        case PAE_CONNECTING:
            // reAuthCount goes up on each entry to CONNECTING and is tested before rxRespId, so
            // the limit and a logoff both win over a received identity. DISCONNECTED zeroes the
            // count and clears eapLogoff, which lets the next attempt begin.
            if (s->reAuthCount >= s->reAuthMax || s->eapLogoff) {
                count(s, DIAG_LOGOFFS_WHILE_CONNECTING);
                return PAE_DISCONNECTED;
            }
            if (s->rxRespId) return PAE_AUTHENTICATING;
            if (s->txWhen || s->eapStart || s->reAuthenticate) return PAE_CONNECTING;
            return 0;
        case PAE_AUTHENTICATING:
            // Results from the backend machine are looked at before restart, logoff and timeout,
            // so a success that is already in is not thrown away by an EAPOL-Start arriving with
            // it.
            if (s->authSuccess) {
                start_stats(s);
                count(s, DIAG_SUCCESS_WHILE_AUTHENTICATING);
                return PAE_AUTHENTICATED;
            }
            if (s->authFail) {
                count(s, DIAG_FAIL_WHILE_AUTHENTICATING);
                return PAE_HELD;
            }
            if (s->reAuthenticate || s->eapStart || s->eapLogoff || s->authTimeout) {
                // Several causes may be pending at once; each has its own counter, though only one
                // transition is made.
                if (s->reAuthenticate) count(s, DIAG_REAUTHS_WHILE_AUTHENTICATING);
                if (s->eapStart) count(s, DIAG_STARTS_WHILE_AUTHENTICATING);
                if (s->eapLogoff) count(s, DIAG_LOGOFF_WHILE_AUTHENTICATING);
                if (s->authTimeout) count(s, DIAG_TIMEOUTS_WHILE_AUTHENTICATING);
                return PAE_ABORTING;
            }
            return 0;
        case PAE_AUTHENTICATED:
            if (s->eapStart || s->reAuthenticate) {
                if (s->reAuthenticate) count(s, DIAG_REAUTHS_WHILE_AUTHENTICATED);
                if (s->eapStart) count(s, DIAG_STARTS_WHILE_AUTHENTICATED);
                // The statistics end here, but portStatus is left at 1, so traffic is not cut
                // while the station authenticates again. The port closes only if the exchange
                // leads to HELD or DISCONNECTED, or if the control setting or the link changes.
                end_stats(s, TERM_RESTART);
                return PAE_CONNECTING;
            }
            if (s->eapLogoff) {
                count(s, DIAG_LOGOFF_WHILE_AUTHENTICATED);
                end_stats(s, TERM_LOGOFF);
                return PAE_DISCONNECTED;
            }
            return 0;
        case PAE_ABORTING:
            // ABORTING waits until the backend machine has cleared authAbort. The backend has to
            // be run, and this machine run again after it, before the port can leave this state.
            if (s->eapLogoff && !s->authAbort) {
                end_stats(s, TERM_LOGOFF);
                return PAE_DISCONNECTED;
            }
            if (!s->eapLogoff && !s->authAbort) return PAE_CONNECTING;
            return 0;
        // quietWhile is an expiry flag, not a remaining time: StartTimer clears it and nonzero
        // means the quiet period is over. txWhen, aWhile and reAuthWhen are read the same way.
        case PAE_HELD: return s->quietWhile ? uint32_t(PAE_CONNECTING) : 0u;
        // Re-entering the same state answers an EAPOL-Start with another Success or Failure. The
        // entry actions clear eapStart, so one start gets one reply.
        case PAE_FORCE_AUTH:
        case PAE_FORCE_UNAUTH: return s->eapStart ? s->paeState : 0;
        default: return 0;
    }
}

void pae_enter(Dot1XSession* s, uint32_t state) {
    s->paeState = state;
    switch (state) {
        case PAE_INITIALIZE:
            s->currentId = 0;
            s->portMode = DOT1X_AUTO;
            if (!s->portOperational) end_stats(s, s->portAdminEnabled ? TERM_PORT_FAILURE : TERM_ADMIN_DISABLED);
            break;
        case PAE_DISCONNECTED:
            FL_Dot1X_StopTimer(s->paeTimer);
            s->portStatus = 0;
            apply(s);
            s->eapLogoff = 0;
            s->reAuthCount = 0;
            // The Failure carries the current identifier and only then is it advanced, so the
            // Request/Identity that follows has a fresh one.
            send(s, DOT1X_TX_FAILURE);
            advance_id(s);
            break;
        case PAE_CONNECTING:
            s->eapStart = 0;
            s->reAuthenticate = 0;
            // paeTimer serves both the transmit period here and the quiet period in HELD; the kind
            // passed decides which expiry flag belongs to it.
            FL_Dot1X_StartTimer(s, s->paeTimer, DOT1X_TIMER_TX, s->txPeriod);
            s->rxRespId = 0;
            // The identifier is not advanced in this state, so a repeat after txWhen goes out with
            // the same one.
            send(s, DOT1X_TX_REQ_ID);
            s->reAuthCount++;
            count(s, DIAG_ENTERS_CONNECTING);
            break;
        case PAE_AUTHENTICATING:
            s->authStart = 1;
            // Results of an earlier exchange must be cleared on entry, or the next test would take
            // an old success or failure as the answer to this one.
            s->authSuccess = s->authFail = s->authTimeout = 0;
            count(s, DIAG_ENTERS_AUTHENTICATING);
            break;
        case PAE_AUTHENTICATED:
            std::memcpy(s->supplicant, s->stats.lastSource, 6);
            s->portStatus = 1;
            new_session_id(s);
            apply(s);
            s->reAuthCount = 0;
            advance_id(s);
            break;
        case PAE_ABORTING:
            advance_id(s);
            s->authAbort = 1;
            // Stops the counters without touching terminateCause; if a logoff then ends the abort,
            // pae_transition supplies the cause.
            FL_Dot1X_StopSessionStats(s);
            break;
        case PAE_HELD:
            s->portStatus = 0;
            apply(s);
            FL_Dot1X_StartTimer(s, s->paeTimer, DOT1X_TIMER_QUIET, s->quietPeriod);
            // A logoff left pending would send the port from CONNECTING straight back to
            // DISCONNECTED once the quiet period is over.
            s->eapLogoff = 0;
            advance_id(s);
            break;
        case PAE_FORCE_AUTH:
            s->portStatus = 1;
            new_session_id(s);
            apply(s);
            s->portMode = DOT1X_FORCE_AUTH;
            s->eapStart = 0;
            send(s, DOT1X_TX_SUCCESS);
            advance_id(s);
            break;
        case PAE_FORCE_UNAUTH:
            s->portStatus = 0;
            apply(s);
            s->portMode = DOT1X_FORCE_UNAUTH;
            s->eapStart = 0;
            send(s, DOT1X_TX_FAILURE);
            end_stats(s, TERM_FORCED_UNAUTH);
            advance_id(s);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- backend

uint32_t backend_enter_initialize(Dot1XSession* s) {
    FL_RadCancelPortRequests(s->port->index);
    s->authAbort = 0;
    return 0;
}

uint32_t backend_transition(Dot1XSession* s) {
    // Outside AUTO the state is forced without its entry actions, and the machine rests there.
    if (s->portControl != DOT1X_AUTO) {
        s->backendState = BE_INITIALIZE;
        return 0;
    }
    if (s->authAbort) return BE_INITIALIZE;
    // Makes up for the entry actions skipped while the control was not AUTO, so old RADIUS
    // requests are cancelled before the machine goes to IDLE. After an abort they have just run in
    // backend_enter and run again here.
    if (s->backendState == BE_INITIALIZE) backend_enter_initialize(s);
    switch (s->backendState) {
        case BE_REQUEST:
            if (s->rxResp) {
                count(s, DIAG_BACKEND_NON_NAK);
                return BE_RESPONSE;
            }
            // reqCount is raised after each send, so maxReq is the total number of sends per
            // challenge. With maxReq 2, the first expiry finds 1 and sends again, and the second
            // finds 2 and gives up. The test is for equality, so it relies on reqCount starting at
            // 0.
            if (s->aWhile) return s->reqCount != s->maxReq ? BE_REQUEST : BE_TIMEOUT;
            return 0;
        case BE_RESPONSE:
            // The order decides when several flags are set: a challenge wins over an expired
            // server timer, and the expired timer wins over a reject or an accept.
            if (s->aReq) {
                count(s, DIAG_BACKEND_CHALLENGES);
                return BE_REQUEST;
            }
            if (s->aWhile) return BE_TIMEOUT;
            if (s->aFail) {
                FL_Dot1X_SendAuthFailTrap();
                count(s, DIAG_BACKEND_FAILS);
                end_stats(s, TERM_REAUTH_FAILED);
                return BE_FAIL;
            }
            if (s->aSuccess) {
                count(s, DIAG_BACKEND_SUCCESSES);
                return BE_SUCCESS;
            }
            return 0;
        case BE_SUCCESS:
        case BE_FAIL: return BE_IDLE;
        case BE_TIMEOUT:
            FL_Dot1X_SendAuthFailTrap();
            return BE_IDLE;
        case BE_IDLE: return s->authStart ? uint32_t(BE_RESPONSE) : 0u;
        case BE_INITIALIZE: return BE_IDLE;
        default: return 0;
    }
}

void backend_enter(Dot1XSession* s, uint32_t state) {
    s->backendState = state;
    switch (state) {
        case BE_REQUEST:
            FL_Dot1X_StopTimer(s->backendTimer);
            id_from_server(s);
            count(s, DIAG_BACKEND_OTHER_REQUESTS);
            send(s, DOT1X_TX_RELAY);
            FL_Dot1X_StartTimer(s, s->backendTimer, DOT1X_TIMER_BACKEND, s->suppTimeout);
            s->reqCount++;
            break;
        case BE_RESPONSE:
            FL_Dot1X_StopTimer(s->backendTimer);
            // The server flags have to be cleared before the new Access-Request is sent. An old
            // aReq would look like the reply to it, and an old rxResp would end the next REQUEST
            // state at once.
            s->aSuccess = s->aReq = s->authTimeout = s->aFail = s->rxResp = 0;
            FL_Dot1X_StartTimer(s, s->backendTimer, DOT1X_TIMER_BACKEND, s->serverTimeout);
            s->reqCount = 0;
            count(s, DIAG_BACKEND_RESPONSES);
            FL_RadSendAccessRequest(s->port->index, s->suppResp, s->suppRespLen, s->serverMsg);
            break;
        case BE_SUCCESS:
            FL_RadCancelPortRequests(s->port->index);
            FL_Dot1X_StopTimer(s->backendTimer);
            id_from_server(s);
            send(s, DOT1X_TX_SUCCESS);
            // This only raises a flag; the PAE machine opens the port when it next runs in
            // AUTHENTICATING.
            s->authSuccess = 1;
            break;
        case BE_FAIL:
            FL_Dot1X_StopTimer(s->backendTimer);
            id_from_server(s);
            send(s, DOT1X_TX_FAILURE);
            s->authFail = 1;
            break;
        case BE_TIMEOUT:
            FL_RadCancelPortRequests(s->port->index);
            s->authAbort = 0;
            // A port that is still authorised, as during re-authentication, gets no Failure when
            // the server does not answer.
            if (s->portStatus == 0) send(s, DOT1X_TX_FAILURE);
            s->authTimeout = 1;
            break;
        case BE_IDLE:
            // authStart stays set through the whole exchange. Clearing it here keeps IDLE from
            // starting a second exchange for the same request.
            s->authStart = 0;
            s->reqCount = 0;
            break;
        case BE_INITIALIZE: backend_enter_initialize(s); break;
        default: break;
    }
}

// Runs one machine's test and entry actions until no transition is left.
template <class Test, class Enter>
void run_machine(Dot1XPort* port, Test test, Enter enter) {
    FE_PDEP_GUARD(port->AuthLock);
    Dot1XSession* s = FL_Dot1X_Session(port);
    if (s == nullptr) return;
    for (int i = 0; i < kMaxStepsPerRun; ++i) {
        const uint32_t next = test(s);
        // Zero means that no transition applies, so no state a test returns may have the value 0.
        if (next == 0) return;
        enter(s, next);
    }
}

// AuthLock is per port, so it does not protect these values, which the ports share; hence the
// atomics.
std::atomic<dot1x_trap_send_fn> g_trap_sender{nullptr};
std::atomic<uint32_t> g_trap_count{0};
std::atomic<int> g_trap_last{0};

}  // namespace

// The PAE and backend machines signal each other through session flags, and neither runs the
// other. A flag raised in one run takes effect when the other machine is next run.
void FL_Dot1X_RunPaeSm(Dot1XPort* port) { run_machine(port, pae_transition, pae_enter); }
void FL_Dot1X_RunBackendSm(Dot1XPort* port) { run_machine(port, backend_transition, backend_enter); }

void FL_Dot1X_RunReAuthTimerSm(Dot1XPort* port) {
    FE_PDEP_GUARD(port->AuthLock);
    Dot1XSession* s = FL_Dot1X_Session(port);
    if (s == nullptr) return;
    if (s->portControl != DOT1X_AUTO || s->portStatus == 0 || s->reAuthEnabled == 0) {
        s->reAuthState = 0;
        return;
    }
    // Expiry passes through state 1 and back to 0 within this call, leaving reAuthenticate set for
    // the PAE machine to act on.
    if (s->reAuthWhen) {
        s->reAuthState = 1;
        s->reAuthWhen = 0;
    }
    if (s->reAuthState == 1) {
        s->reAuthenticate = 1;
        s->reAuthState = 0;
    }
    // Periods of 2^32 ms and more run as whole chunks plus the remainder.
    s->reAuthChunks = uint16_t(s->reAuthPeriod / DOT1X_REAUTH_CHUNK_S);
    // Each run that gets this far starts the timer again with the remainder, whether or not it had
    // expired. A period of two chunks and 10 seconds gives reAuthChunks 2 and a 10 second timer.
    FL_Dot1X_StartTimer(s, s->reAuthTimer, DOT1X_TIMER_REAUTH, s->reAuthPeriod % DOT1X_REAUTH_CHUNK_S);
}

void FL_Dot1X_RunCtrlDirSm(Dot1XPort* port) {
    FE_PDEP_GUARD(port->AuthLock);
    Dot1XSession* s = FL_Dot1X_Session(port);
    if (s == nullptr) return;
    // One branch at most is taken per call; unlike run_machine, this does not repeat until the
    // state settles.
    if (s->ctrlDirState == 0) {
        if (s->portEnabled) {
            s->ctrlDirState = 1;
            s->OperControlledDirections = s->AdminControlledDirections;
        }
    } else if (s->OperControlledDirections != s->AdminControlledDirections) {
        s->OperControlledDirections = s->AdminControlledDirections;
    } else if (!s->portEnabled) {
        s->ctrlDirState = 0;
        s->OperControlledDirections = 0;
    }
}

void FL_Dot1X_StartSessionStats(Dot1XSession* s) {
    const bcmx_lport_t lp = uport_lport(s->port->index + 1);
    s->sess.ended = 0;
    // While the session is open, octetsRx and octetsTx hold the interface counters at its start,
    // not the session's traffic. They become differences when the session is stopped, and the
    // ended flag tells which meaning applies.
    bcmx_stat_get32(lp, snmpIfInOctets, &s->sess.octetsRx);
    bcmx_stat_get32(lp, snmpIfOutOctets, &s->sess.octetsTx);
    s->sess.framesRx = s->sess.framesTx = s->sess.time = 0;
    s->sess.startTime = uint32_t(cyg_current_time() / 100);
}

void FL_Dot1X_StopSessionStats(Dot1XSession* s) {
    // A second stop would subtract from a finished difference. With a start of 1000 and an end of
    // 5000 the result is 4000; stopping again at 5000 would turn it into 1000.
    if (s->sess.ended) return;
    s->sess.ended = 1;
    const bcmx_lport_t lp = uport_lport(s->port->index + 1);
    uint32_t in = 0, out = 0;
    bcmx_stat_get32(lp, snmpIfInOctets, &in);
    bcmx_stat_get32(lp, snmpIfOutOctets, &out);
    // Unsigned subtraction stays right across one wrap of the 32-bit counter: from 4294967000 to
    // 704 gives 1000.
    s->sess.octetsRx = in - s->sess.octetsRx;
    s->sess.octetsTx = out - s->sess.octetsTx;
    s->sess.time = uint32_t(cyg_current_time() / 100) - s->sess.startTime;
}

void FL_Dot1X_StartTimer(Dot1XSession* s, TimerApiRec* timer, int32_t kind, uint32_t seconds) {
    if (timer == nullptr) return;
    Dot1XPort* port = s->port;
    // Starting a timer clears its expired flag, also one that fired before
    // and whose event is still queued.
    switch (kind) {
        case DOT1X_TIMER_BACKEND: s->aWhile = 0; break;
        case DOT1X_TIMER_REAUTH: s->reAuthWhen = 0; break;
        case DOT1X_TIMER_QUIET: s->quietWhile = 0; break;
        case DOT1X_TIMER_TX: s->txWhen = 0; break;
        default: return;
    }
    {
        // The callers in the state machines already hold AuthLock, so the order is AuthLock first,
        // then PortLock. Taking them the other way round elsewhere could deadlock.
        FE_PDEP_GUARD(port->PortLock);
        // The timer kind is the index, so this order has to match the DOT1X_TIMER_ values. The
        // switch above has already turned away other kinds.
        int32_t* flags[] = {&port->backendExpired, &port->reAuthExpired, &port->quietExpired, &port->txExpired};
        *flags[kind] = 0;
    }
    // The product needs 64 bits: 4294968 seconds would wrap to 704 ms in 32 bits, but here it is
    // held at UINT32_MAX.
    const uint64_t ms = uint64_t(seconds) * 1000u;
    const wpTime t{ms > UINT32_MAX ? UINT32_MAX : uint32_t(ms), 0, 0};
    wpTimerSetTime(timer, &t, 0, &port->ctx[kind]);
}

// Expiry flags are left as they are; only starting a timer clears them.
void FL_Dot1X_StopTimer(TimerApiRec* timer) {
    if (timer) wpTimerCancel(timer, nullptr);
}

void dot1x_trap_sender_set(dot1x_trap_send_fn fn) { g_trap_sender.store(fn); }
uint32_t dot1x_trap_count() { return g_trap_count.load(); }
int dot1x_trap_last() { return g_trap_last.load(); }

void FL_Dot1X_SendAuthFailTrap() {
    // The count and the last trap are recorded even when no sender is registered.
    g_trap_count.fetch_add(1);
    g_trap_last.store(kAuthFailTrap);
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_DOT1X, "Trap authenticationFailure");
    // The pointer is loaded once, so clearing the sender meanwhile cannot put a null between the
    // test and the call. The sender runs inside backend_transition, with the port's AuthLock held.
    if (dot1x_trap_send_fn fn = g_trap_sender.load()) fn(kAuthFailTrap, 0, 0);
}

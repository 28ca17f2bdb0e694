// The management functions of the authenticator (web, command line, SNMP
// providers, the RADIUS client) and the settings item "8021xconf".
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings_items.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "platform/kernel.h"
#include "protocols/dot1x/dot1x_internal.h"
#include "switchapi/stat.h"

namespace {

constexpr unsigned kItemVersion = 1;
// 1 + 4 + 2 + 16 bytes; the port bitmap follows and its length depends on the board.
constexpr int kItemFixed = 23;  // control, address, port, secret

// The board's port count, also before start-up: the factory blob is made
// before the component starts.
int bitmap_bytes() { return (board_info.uport_count + 7) / 8; }
// False for every port until the component is ready, so the functions that check it fail early
// instead of touching unset state.
bool port_ok(int p) { return g_dot1x.ready && p >= g_dot1x.firstPort && p <= g_dot1x.lastPort; }

// Runs fn on the session of an enabled port under its AuthLock: 0, or -1
// for a bad port or one without a session.
template <class F>
int on_session(int p, F fn) {
    if (!port_ok(p)) return -1;
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return -1;
    // Taken before the session is looked up and held until fn returns, so the session pointer is
    // used only under the lock. fn's own result is passed on.
    FE_PDEP_GUARD(port->AuthLock);
    Dot1XSession* s = FL_Dot1X_Session(port);
    if (s == nullptr) return -1;
    return fn(s);
}

// Posts an event for the port and runs the queue at once, so the change has been handed to the
// state machines when the caller returns. Callers do this after on_session has released AuthLock.
int post_and_run(uint32_t id, int p) {
    if (FL_Dot1X_PostEvent(id, uint8_t(p)) != DOT1X_POSTED) return -1;
    FL_Dot1X_RunEvents();
    return 0;
}

// The enabled ports as a copy of the configuration.
void enabled_copy(uint8_t out[DOT1X_BITMAP_BYTES]) {
    // Working on a copy lets callers go through the ports, and create or delete sessions, without
    // holding the configuration lock.
    FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
    std::memcpy(out, g_dot1x.config.enabledPorts, DOT1X_BITMAP_BYTES);
}

// A port's two bits of the static port control; the caller holds
// dot1XStaticConfigLock.
void set_control_bits(int p, uint32_t value) {
    // Four ports share a byte. Port 6 is in byte 1 at shift 4, so only bits 4 and 5 change. value
    // must be at most 3, or it would spill into the next port's bits.
    uint8_t& b = g_dot1x.config.portControl[p / 4];
    const unsigned shift = 2 * (p % 4);
    b = uint8_t((b & ~(3u << shift)) | value << shift);
}

// Enables (or disables) the ports of `set` whose bit is clear (or set).
void change_ports(const uint8_t* set, bool enable) {
    // Compares with a snapshot, so a port already in the wanted state is skipped and does not get
    // its session created or deleted a second time.
    uint8_t cur[DOT1X_BITMAP_BYTES];
    enabled_copy(cur);
    for (int p = g_dot1x.firstPort; p <= g_dot1x.lastPort; ++p) {
        if (!FL_Dot1X_BitGet(set, p) || FL_Dot1X_BitGet(cur, p) == int(enable)) continue;
        {
            FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
            FL_Dot1X_BitSet(g_dot1x.config.enabledPorts, p, enable);
            // A port comes under 802.1X in automatic mode, which every
            // caller sets next: were its session started with the
            // force-authorised default, the port would be opened and its
            // supplicant told Success before any authentication.
            if (enable) set_control_bits(p, DOT1X_AUTO);
        }
        // Runs after the configuration lock is released, with the port's bit already changed.
        if (enable) FL_Dot1X_CreateSession(p);
        else FL_Dot1X_DeleteSession(p);
    }
}

// A port bit of the static configuration and its session copy.
int set_port_bit(int p, uint32_t v, uint8_t (Dot1XStaticConfig::*map)[DOT1X_BITMAP_BYTES], uint32_t Dot1XSession::*field, uint32_t ev) {
    // The value goes into a single bit of the map and is also stored whole in the session, so
    // anything above 1 is refused to keep the two equal.
    if (v > 1) return -1;
    // The static bit is changed inside the session callback, so a port without a session is
    // refused before its configuration is touched. AuthLock is held first, then the configuration
    // lock.
    const int rc = on_session(p, [&](Dot1XSession* s) {
        {
            FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
            FL_Dot1X_BitSet(g_dot1x.config.*map, p, int(v));
        }
        s->*field = v;
        return 0;
    });
    return rc == 0 ? post_and_run(ev, p) : -1;
}

// Hands the authorisation of a port under 802.1X to the switch, under its
// AuthLock as the machines do. Other ports are left alone: the MAC guard
// sets the same chip mode on them.
void apply_port(int p) {
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return;
    FE_PDEP_GUARD(port->AuthLock);
    {
        // PortLock covers only the enabled test and is released before the switch is set; AuthLock
        // stays held throughout.
        FE_PDEP_GUARD(port->PortLock);
        if (!port->enabled) return;
    }
    FL_Dot1X_ApplyPortAuth(p);
}

// Changes the running session alone: the static configuration is not updated and no event is
// posted. The value is not checked, so callers must bring a valid one.
int set_session_value(int p, uint32_t Dot1XSession::*field, uint32_t v) {
    return on_session(p, [&](Dot1XSession* s) {
        s->*field = v;
        return 0;
    });
}

}  // namespace

// Only adds: ports whose bit is clear in set keep their state. To make the enabled ports equal a
// bitmap, FE_Dot1X_DisablePorts must be called with its complement, as the settings item does.
int FE_Dot1X_EnablePorts(const uint8_t* set) {
    if (!g_dot1x.ready) return -1;
    change_ports(set, true);
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_DOT1X, "Enable specified Ports");
    return 0;
}

int FE_Dot1X_DisablePorts(const uint8_t* set) {
    if (!g_dot1x.ready) return -1;
    change_ports(set, false);
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_DOT1X, "Disable specified Ports");
    return 0;
}

int FE_Dot1X_GetEnabledPorts(uint8_t* set) {
    if (!g_dot1x.ready) return -1;
    uint8_t cur[DOT1X_BITMAP_BYTES];
    enabled_copy(cur);
    // Copies just as many bytes as the board's ports need, so the caller's buffer can be smaller
    // than DOT1X_BITMAP_BYTES.
    std::memcpy(set, cur, size_t(bitmap_bytes()));
    return 0;
}

int FE_Dot1X_SetSystemAuthControl(uint8_t on) {
    if (!g_dot1x.ready || on > 1) return -1;
    {
        FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
        // Setting the current value again changes nothing: no events are posted and no port is
        // reapplied.
        if (g_dot1x.config.systemAuthControl == on) return 0;
        g_dot1x.config.systemAuthControl = on;
    }
    for (int p = g_dot1x.firstPort; p <= g_dot1x.lastPort; ++p) {
        // Switching off makes each session force-authorised but leaves the static port control
        // alone, so switching on can restore every port's own setting from it.
        const uint32_t ctrl = on ? FL_Dot1X_PortControlGet(p) : DOT1X_FORCE_AUTH;
        // Ports without a session are passed over; they are not under 802.1X.
        if (set_session_value(p, &Dot1XSession::portControl, ctrl) != 0) continue;
        if (FL_Dot1X_PostEvent(EN_DOT1X_EV_SYS_AUTH_CTRL, uint8_t(p)) != DOT1X_POSTED) return -1;
    }
    // The events of the ports are queued first and run together here.
    FL_Dot1X_RunEvents();
    // The chip follows at once, whatever the machines did: a port under
    // 802.1X whose link is down runs no entry action, and switched on it
    // must not pass frames when its link comes up.
    for (int p = g_dot1x.firstPort; p <= g_dot1x.lastPort; ++p) apply_port(p);
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_DOT1X, "%s 802.1X", on ? "enable" : "disable");
    return 0;
}

int FE_Dot1X_SetPortControl(int p, uint32_t value) {
    // Two bits in a byte shared with three other ports: larger values would
    // change the neighbours.
    if (value > DOT1X_CTRL_UNUSED || !port_ok(p)) return -1;
    Dot1XPort* port = FL_Dot1X_Port(p);
    // Looks only for a session. Without one the call ends here, before the static control bits are
    // changed.
    if (on_session(p, [](Dot1XSession*) { return 0; }) != 0) return -1;
    int state = 0;
    FE_PalGetPortState(p, &state);
    // If the switch reports the link up, the port is marked so and the link event is run before
    // the new control value is set. If the link is down, the stored linkUp flag is left as it is.
    if (state) {
        {
            FE_PDEP_GUARD(port->PortLock);
            port->linkUp = 1;
        }
        post_and_run(EN_DOT1X_EV_LINK, p);
    }
    {
        FE_PDEP_GUARD(g_dot1x.dot1XStaticConfigLock);
        set_control_bits(p, value);
    }
    // Both copies are updated before the event is posted, so its handler finds the new value in
    // the static configuration and in the session.
    set_session_value(p, &Dot1XSession::portControl, value);
    return post_and_run(EN_DOT1X_EV_PORT_CTRL, p);
}

// Changes the setting and lets the machines react to it; FE_Dot1X_ReAuthenticatePort is the one
// that asks for a reauthentication now.
int FE_Dot1X_SetPortReAuthEnabled(int p, uint32_t v) {
    return set_port_bit(p, v, &Dot1XStaticConfig::reAuthPorts, &Dot1XSession::reAuthEnabled,
                        EN_DOT1X_EV_REAUTH_ENABLE);
}

int FE_Dot1X_SetPortAdminCtrlDir(int p, uint32_t v) {
    return set_port_bit(p, v, &Dot1XStaticConfig::adminCtrlDirPorts, &Dot1XSession::AdminControlledDirections,
                        EN_DOT1X_EV_ADMIN_DIR);
}

int FE_Dot1X_ReAuthenticatePort(int p) {
    uint32_t ctrl = 0;
    // The control value is copied out under AuthLock and tested after the lock is released.
    if (on_session(p, [&](Dot1XSession* s) {
            ctrl = s->portControl;
            return 0;
        }) != 0)
        return -1;
    // A forced port has its state set by management, so there is no authentication to repeat.
    if (ctrl == DOT1X_FORCE_UNAUTH || ctrl == DOT1X_FORCE_AUTH) return -1;
    return post_and_run(EN_DOT1X_EV_REAUTH_NOW, p);
}

int FE_Dot1X_GetPortParam(int p, int id, uint32_t* out) {
    if (!port_ok(p) || (id != 0 && id != 1)) return -1;
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return -1;
    // These two flags belong to the port, not to its session, so PortLock is enough and a port
    // outside 802.1X can be queried too.
    FE_PDEP_GUARD(port->PortLock);
    *out = uint32_t(id == 0 ? port->present : port->noSession);
    return 0;
}

int FE_Dot1X_GetParam(int p, int id, void* out) {
    // The size of what out points to depends on id: id 3 writes a single byte and ignores p, while
    // ids 0 and 1 write a uint32_t.
    if (id == 3) {
        if (!g_dot1x.ready) return -1;
        *static_cast<uint8_t*>(out) = FL_Dot1X_SystemAuthControl();
        return 0;
    }
    if (id == 0 || id == 1) return FE_Dot1X_GetPortParam(p, id, static_cast<uint32_t*>(out));
    return -1;
}

namespace {
// Session variables by parameter id (12 reads nothing).
uint32_t Dot1XSession::* const kPaeParams[] = {
    &Dot1XSession::paeState,      &Dot1XSession::backendState, &Dot1XSession::AdminControlledDirections,
    &Dot1XSession::OperControlledDirections, &Dot1XSession::portControl, &Dot1XSession::portStatus,
    &Dot1XSession::quietPeriod,   &Dot1XSession::txPeriod,     &Dot1XSession::suppTimeout,
    &Dot1XSession::serverTimeout, &Dot1XSession::reAuthPeriod, &Dot1XSession::maxReq,
    nullptr,                      &Dot1XSession::reAuthEnabled,
};
constexpr int kPaeParamCount = int(sizeof kPaeParams / sizeof kPaeParams[0]);
// The table entries from quietPeriod to maxReq. The port control, the admin direction and the
// reauthentication switch have setters of their own, which also update the static configuration
// and post an event; the states are read-only.
constexpr int kFirstSettable = 6, kLastSettable = 11;
}  // namespace

int FE_Dot1X_GetPortPaeParam(int p, int id, uint32_t* out) {
    if (id < 0 || id >= kPaeParamCount) return -1;
    return on_session(p, [&](Dot1XSession* s) {
        // Id 12 has no variable behind it: the call succeeds and leaves *out unchanged, so the
        // caller should set it beforehand.
        if (kPaeParams[id]) *out = s->*kPaeParams[id];
        return 0;
    });
}

int FE_Dot1X_SetPortPaeParam(int p, int id, uint32_t value) {
    // Keeps ids outside the table, and its null entry, away from the member pointer used below.
    if (id < kFirstSettable || id > kLastSettable) return -1;
    return set_session_value(p, kPaeParams[id], value);
}

// This setter and the five after it change one value of the running session and fail if the port
// has none. FE_Dot1X_SetPortPaeParam reaches the same variables by id.
int FE_Dot1X_SetQuietPeriod(int p, uint32_t v) { return set_session_value(p, &Dot1XSession::quietPeriod, v); }
int FE_Dot1X_SetTxPeriod(int p, uint32_t v) { return set_session_value(p, &Dot1XSession::txPeriod, v); }
int FE_Dot1X_SetSuppTimeout(int p, uint32_t v) { return set_session_value(p, &Dot1XSession::suppTimeout, v); }
int FE_Dot1X_SetServerTimeout(int p, uint32_t v) { return set_session_value(p, &Dot1XSession::serverTimeout, v); }
int FE_Dot1X_SetReAuthPeriod(int p, uint32_t v) { return set_session_value(p, &Dot1XSession::reAuthPeriod, v); }
int FE_Dot1X_SetMaxReq(int p, uint32_t v) { return set_session_value(p, &Dot1XSession::maxReq, v); }

// out must fit the id: 6 bytes of MAC address for DOT1X_ST_LAST_SOURCE, a uint32_t for the
// counters.
int FE_Dot1X_GetPortStatsParam(int p, int id, void* out) {
    if (id < 0 || id > DOT1X_ST_LAST_SOURCE) return -1;
    return on_session(p, [&](Dot1XSession* s) {
        if (id == DOT1X_ST_LAST_SOURCE) std::memcpy(out, s->stats.lastSource, 6);
        else *static_cast<uint32_t*>(out) = s->stats.counter[id];
        return 0;
    });
}

int FE_Dot1X_GetPortDiagParam(int p, int id, uint32_t* out) {
    if (id < 0 || id >= DIAG_COUNT) return -1;
    return on_session(p, [&](Dot1XSession* s) {
        *out = s->diag.counter[id];
        return 0;
    });
}

// out is a uint32_t, except for SESS_USER_NAME, which needs room for the name and a NUL. Figures
// come from the stored record once the session has ended and are worked out afresh while it runs.
int FE_Dot1X_GetSessionStat(int p, int id, void* out) {
    if (id < SESS_TERMINATE_CAUSE || id > SESS_USER_NAME) return -1;
    // Read before on_session takes the port's AuthLock.
    const bool on = FL_Dot1X_SystemAuthControl() == 1;
    return on_session(p, [&](Dot1XSession* s) {
        auto* word = static_cast<uint32_t*>(out);
        // uport_lport is called with a port number one higher than the one used here.
        const bcmx_lport_t lp = uport_lport(p + 1);
        uint32_t now = 0;
        switch (id) {
            // With 802.1X switched off, the stored cause is hidden and the session reads as not
            // terminated.
            case SESS_TERMINATE_CAUSE: *word = on ? s->sess.terminateCause : TERM_NOT_TERMINATED; break;
            case SESS_AUTH_METHOD: *word = s->sess.authMethod; break;
            case SESS_OCTETS_RX:
            case SESS_OCTETS_TX:
                // The stored octet fields have two meanings: the session's total once it has
                // ended, and the chip counter at its start while it runs. A start of 1000 and a
                // reading of 1500 give 500; unsigned subtraction stays right if the 32-bit counter
                // wraps once in between.
                if (s->sess.ended) {
                    *word = id == SESS_OCTETS_RX ? s->sess.octetsRx : s->sess.octetsTx;
                } else {
                    bcmx_stat_get32(lp, id == SESS_OCTETS_RX ? snmpIfInOctets : snmpIfOutOctets, &now);
                    *word = now - (id == SESS_OCTETS_RX ? s->sess.octetsRx : s->sess.octetsTx);
                }
                break;
            case SESS_FRAMES_RX:
            // Frame counts are not kept per session; both ids answer 0.
            case SESS_FRAMES_TX: *word = 0; break;
            case SESS_ID: *word = s->sess.idLow; break;
            // Same scheme as the octets: the stored length after the end, otherwise the current
            // time in startTime's unit minus the start.
            case SESS_TIME:
                *word = s->sess.ended ? s->sess.time : uint32_t(cyg_current_time() / 100) - s->sess.startTime;
                break;
            case SESS_USER_NAME: {
                auto* text = static_cast<char*>(out);
                if (s->userNameLen == 0) {
                    // Clears a whole word, so a caller that reads the answer as a number gets 0 as
                    // well as an empty string.
                    std::memset(text, 0, 4);
                } else {
                    std::memcpy(text, s->userName, s->userNameLen);
                    text[s->userNameLen] = '\0';
                }
                break;
            }
            default: break;
        }
        return 0;
    });
}

int FE_Dot1X_GetPortAuthorized(int p, uint32_t* out) {
    if (!port_ok(p)) return -1;
    Dot1XPort* port = FL_Dot1X_Port(p);
    // A session is required even though the flag is in the port, so a port outside 802.1X gives -1
    // and not "unauthorised". AuthLock is released again before PortLock is taken.
    if (port == nullptr || on_session(p, [](Dot1XSession*) { return 0; }) != 0) return -1;
    FE_PDEP_GUARD(port->PortLock);
    *out = port->authorised ? 1 : 0;
    return 0;
}

// text needs 18 bytes: 17 for the MAC address and a NUL. It stays empty unless a port in automatic
// mode has received EAPOL frames.
void FE_Dot1X_GetPortAuthStatus(int p, char* text, uint8_t* status) {
    // With 802.1X off for the whole system, the port's own settings do not matter and it reads as
    // open.
    if (FL_Dot1X_SystemAuthControl() == 0) {
        text[0] = '\0';
        *status = DOT1X_STATUS_OPEN;
        return;
    }
    // A port out of range answers like a port outside 802.1X.
    text[0] = '\0';
    *status = DOT1X_STATUS_OPEN;
    if (!port_ok(p) || p >= g_dot1x.count) return;
    uint8_t cur[DOT1X_BITMAP_BYTES];
    enabled_copy(cur);
    if (!FL_Dot1X_BitGet(cur, p)) return;
    on_session(p, [&](Dot1XSession* s) {
        const uint32_t ctrl = s->portControl & 3u;
        // Tested before the control mode, so a port that has heard no EAPOL frame reports just
        // that, even when it is forced. A force-authorised port that has heard some keeps the open
        // status set above.
        if (s->stats.counter[DOT1X_ST_FRAMES_RX] == 0) {
            *status = DOT1X_STATUS_NO_EAPOL;
        } else if (ctrl == DOT1X_AUTO) {
            *status = s->paeState == PAE_AUTHENTICATED    ? DOT1X_STATUS_AUTHENTICATED
                      : s->paeState == PAE_AUTHENTICATING ? DOT1X_STATUS_AUTHENTICATING
                                                          : DOT1X_STATUS_OTHER;
            const uint8_t* m = s->stats.lastSource;
            std::snprintf(text, 18, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
        } else if (ctrl != DOT1X_FORCE_AUTH) {
            *status = DOT1X_STATUS_FORCE_UNAUTH;
        }
        return 0;
    });
}

// ---------------------------------------------------------------- RADIUS glue

int FL_Dot1X_ParseIpAddr(const char* text, uint32_t* out) {
    *out = 0;
    uint32_t value = 0;
    int octets = 0;
    bool digits = false;
    for (const char* c = text;; ++c) {
        if (*c >= '0' && *c <= '9') {
            value = value * 10 + uint32_t(*c - '0');
            // Tested after each digit, so value never goes beyond 2559 and a long run of digits
            // cannot overflow it.
            if (value > 255) return 0;
            digits = true;
            continue;
        }
        if (*c != '.' && *c != '\0') return 0;
        // Refuses an empty octet, as in "1..2" or a trailing dot, and a fifth octet.
        if (!digits || octets == 4) return 0;
        *out = *out << 8 | value;
        ++octets;
        value = 0;
        digits = false;
        if (*c == '\0') break;
    }
    // Fewer than four octets also fail. After a failure *out may hold the octets read so far, so
    // callers must go by the return value.
    return octets == 4 ? 1 : 0;
}

void FL_Dot1X_FormatIpAddr(uint32_t a, char* text) {
    std::snprintf(text, 16, "%u.%u.%u.%u", a >> 24, a >> 16 & 0xFF, a >> 8 & 0xFF, a & 0xFF);
}

uint32_t FL_Dot1X_GetNasIpAddr() {
    net_if_info info{};
    uint32_t addr = 0;
    if (net_util_if_info_get("eth1", &info, 0) < 0) return 0;
    // Makes sure the parser finds an end, whatever was filled in.
    info.ipaddr[sizeof info.ipaddr - 1] = '\0';
    return FL_Dot1X_ParseIpAddr(info.ipaddr, &addr) ? addr : 0;
}

// Returns 1 on success and 0 on failure, unlike most functions here, which return 0 for success.
// On failure the outputs may be partly written.
int FE_Dot1X_GetRadiusServer(int8_t index, uint32_t* addr, uint16_t* udp_port, char* secret) {
    char text[20] = {};
    uint32_t port = 0;
    if (!FL_RadGetServer(index, text, &port, secret)) return 0;
    if (!FL_Dot1X_ParseIpAddr(text, addr)) return 0;
    *udp_port = uint16_t(port);
    return 1;
}

// Three results: 0 when added, 1 when the RADIUS client refuses the server, and -1 for a secret
// longer than DOT1X_SECRET_MAX, which would not fit the settings item.
int FE_Dot1X_AddRadiusServer(uint32_t addr, uint16_t udp_port, const char* secret, uint8_t timeout, uint32_t tries) {
    if (std::strlen(secret) > DOT1X_SECRET_MAX) return -1;
    char text[16];
    FL_Dot1X_FormatIpAddr(addr, text);
    return FL_RadAddServer(text, udp_port, secret, timeout, tries) ? 0 : 1;
}

void FE_Dot1X_DeleteRadiusServer(uint32_t addr) {
    char text[16];
    FL_Dot1X_FormatIpAddr(addr, text);
    FL_RadDeleteServer(text);
}

// Takes the address as text and the default time-out and tries. Here a refusal by the RADIUS
// client is also -1.
int FE_Dot1X_AddRadiusServerText(const char* addr, uint16_t udp_port, const char* secret) {
    if (std::strlen(secret) > DOT1X_SECRET_MAX) return -1;
    return FL_RadAddServer(addr, udp_port, secret, DOT1X_RADIUS_TIMEOUT_S, DOT1X_RADIUS_TRIES) ? 0 : -1;
}

// Steps through the servers: start with *index at 0 and call until it returns -1. Each success
// moves *index on, and the end sets it to -1, so a further call ends at once too.
int FE_Dot1X_GetNextRadiusServer(int* index, char* addr, uint16_t* udp_port, char* secret) {
    uint32_t port = 0;
    if (*index < 0 || !FL_RadGetServer(*index, addr, &port, secret)) {
        *index = -1;
        return -1;
    }
    *udp_port = uint16_t(port);
    ++*index;
    return 0;
}

int FE_Dot1X_DeleteRadiusServerText(const char* addr) { return FL_RadDeleteServer(addr) ? 0 : -1; }

// ---------------------------------------------------------------- settings item

int FL_Dot1X_ConfigHandler(int op, const serialize_access* a) {
    // A board with 52 ports needs 7 bitmap bytes, which makes the item 30 bytes long.
    const int size = kItemFixed + bitmap_bytes();
    auto fill = [&](item_image& im) {
        // Before start-up the defaults: 802.1X off, no server, no port.
        if (!g_dot1x.ready) return im.zeros(size);
        // The writes from here on define the item's layout: control, address, port, secret,
        // bitmap. apply must read the same fields in the same order and sizes.
        im.u8(FL_Dot1X_SystemAuthControl());
        uint32_t addr = 0;
        uint16_t port = 0;
        char secret[132] = {};
        // Only the first server is stored; without one, its fields are saved as zeros, which apply
        // takes to mean no server.
        if (!FE_Dot1X_GetRadiusServer(0, &addr, &port, secret)) {
            addr = 0;
            port = 0;
            secret[0] = '\0';
        }
        im.u32(addr);
        im.u16(port);
        // Zeros after the NUL, so nothing of an earlier, longer secret
        // stays; a secret of 16 characters fills the field without one.
        uint8_t field[DOT1X_SECRET_MAX] = {};
        std::memcpy(field, secret, std::min<size_t>(std::strlen(secret), DOT1X_SECRET_MAX));
        im.bytes(field, DOT1X_SECRET_MAX);
        std::memset(field, 0, sizeof field);
        uint8_t cur[DOT1X_BITMAP_BYTES];
        enabled_copy(cur);
        im.bytes(cur, bitmap_bytes());
        std::memset(secret, 0, sizeof secret);
    };
    auto apply = [&](item_image& im) {
        const uint8_t on = im.get_u8();
        const uint32_t addr = im.get_u32();
        const uint16_t port = im.get_u16();
        // One byte longer than the field, so a 16-character secret stored without a NUL still ends
        // as a string.
        char secret[DOT1X_SECRET_MAX + 1] = {};
        im.get_bytes(secret, DOT1X_SECRET_MAX);
        uint8_t set[DOT1X_BITMAP_BYTES] = {};
        im.get_bytes(set, bitmap_bytes());
        // Everything is read before anything is applied, so an item that is too short changes no
        // setting.
        if (!im.ok()) return false;
        if (!g_dot1x.ready) return true;  // a failed start-up has nothing to apply to
        if (on != FL_Dot1X_SystemAuthControl()) FE_Dot1X_SetSystemAuthControl(on);
        uint32_t old = 0;
        uint16_t old_port = 0;
        char old_secret[132] = {};
        const bool had = FE_Dot1X_GetRadiusServer(0, &old, &old_port, old_secret);
        // The same server again is left alone: replacing it would drop the
        // authentications under way, and loading the same settings twice
        // must change nothing.
        const bool same = had ? addr == old && port == old_port && std::strcmp(secret, old_secret) == 0 : addr == 0;
        // The old server is removed before the new one is added. An address of 0 in the item
        // therefore only removes.
        if (had && !same) FE_Dot1X_DeleteRadiusServer(old);
        std::memset(old_secret, 0, sizeof old_secret);
        if (addr != 0 && !same)
            FE_Dot1X_AddRadiusServer(addr, port, secret, DOT1X_RADIUS_TIMEOUT_S, DOT1X_RADIUS_TRIES);
        std::memset(secret, 0, sizeof secret);
        uint8_t cur[DOT1X_BITMAP_BYTES];
        enabled_copy(cur);
        if (std::memcmp(cur, set, size_t(bitmap_bytes())) != 0) {
            uint8_t complement[DOT1X_BITMAP_BYTES];
            // The complement lists the ports to switch off. With current bits 0x06 and wanted bits
            // 0x05, enabling adds bit 0 and disabling with 0xFA removes bit 1, while bit 2 keeps
            // its running session.
            for (int i = 0; i < DOT1X_BITMAP_BYTES; ++i) complement[i] = uint8_t(~set[i]);
            FE_Dot1X_EnablePorts(set);
            FE_Dot1X_DisablePorts(complement);
        }
        // The item does not hold port control modes, so each listed port goes to automatic,
        // including those that were already enabled in another mode.
        for (int p = g_dot1x.firstPort; p <= g_dot1x.lastPort; ++p)
            if (FL_Dot1X_BitGet(set, p)) FE_Dot1X_SetPortControl(p, DOT1X_AUTO);
        // The chip's 802.1X state of every port under 802.1X as the
        // settings make it: items loaded before this one (the MAC guard's)
        // set the same port modes.
        for (int p = g_dot1x.firstPort; p <= g_dot1x.lastPort; ++p) apply_port(p);
        return true;
    };
    return sized_item(op, a, kItemVersion, size, fill, apply);
}

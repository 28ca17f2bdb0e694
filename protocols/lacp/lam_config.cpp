// LACP port configuration: LACP switched on and off per port, the system
// priority and the per-port admin key, port priority and timeout. Values
// are stored and take effect when LACP next starts on a port; a setter
// with the restart flag restarts LACP there itself.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/helpers.h"
#include "core/log.h"
#include "protocols/lacp/lam_internal.h"

namespace {

// "port 5" or "port G1" in the log lines.
struct port_name {
    char text[12];
    explicit port_name(int port) { FL_LamPortName(port, text, sizeof text); }
};

// The link as LACP sees it: a half-duplex link counts as down, a down link
// as full duplex (the caller holds the port's lock).
void refresh_link(LamPort* p) {
    int state = 0;
    FE_PalGetPortState(int(p->B_PortIndex), &state);
    p->B_PortEnabled = state ? 1 : 0;
    if (state) {
        int speed = 0, duplex = 0;
        if (FE_PalGetLinkParams(int(p->B_PortIndex), &speed, &duplex) == 0) {
            p->B_PortSpeed = uint32_t(speed);
            p->B_PortDuplex = uint32_t(duplex);
        }
        if (p->B_PortDuplex == 0) p->B_PortEnabled = 0;
    } else {
        p->B_PortDuplex = 1;
    }
}

int FL_LamRestartPort(int port) {
    uint8_t set[LAM_SET_BYTES] = {};
    bitmap_set(set, port);
    FE_LamDisableLacp(set);
    // The disable takes effect when its event has run (the port leaves its
    // LACP trunk); with the scheduler busy in another thread, enabling at
    // once would find the port still in that trunk and refuse.
    FG_LacpWaitForEvents();
    std::memset(set, 0, sizeof set);
    bitmap_set(set, port);
    return FE_LamEnableLacp(set);
}

// The setters' shared steps: a changed value stored under the port's lock,
// then the log line ("<what> for port <n> set to <value>") and, when asked
// and LACP runs, the restart.
template <class Store>
int set_port_value(int port, int restart, Store store, const char* what, const char* value) {
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return LAM_E_BAD_PORT;
    bool running = false;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        if (!store(p, &running)) return 0;
    }
    const bool reset = restart && running;
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "%s for port %s set to %s%s", what, port_name(port).text, value,
               reset ? "; LACP state will be reseted" : "");
    return reset ? FL_LamRestartPort(port) : 0;
}

std::string_view number(unsigned v, char (&buf)[12]) {
    std::snprintf(buf, sizeof buf, "%u", v);
    return buf;
}

template <class T, class Read>
int get_port_value(int port, T* out, Read read) {
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return LAM_E_BAD_PORT;
    if (out == nullptr) return LAM_E_NULL;
    FE_PDEP_GUARD(p->AggPortLock);
    *out = read(p);
    return 0;
}

}  // namespace

int FE_LamEnableLacp(uint8_t ports[LAM_SET_BYTES]) {
    for (int i = bitmap_find_next(ports, 0, LAM_SET_MAX); i >= 0; i = bitmap_find_next(ports, i + 1, LAM_SET_MAX)) {
        if (i >= g_lam.count) return LAM_E_RANGE;
        LamPort* p = FG_LamPort(i);
        LamAggregator* agg;
        {
            FE_PDEP_GUARD(p->AggPortLock);
            if (p->B_LacpEnabled) {
                bitmap_clear(ports, i);
                continue;
            }
            refresh_link(p);
            p->B_PortSelCriterion = VG_TmmSelCriterion;
            agg = p->B_PortAgg;
        }
        if (FG_LamAggIsTrunk(agg)) {
            log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "Enabling LACP on port %s: port already in trunk", port_name(i).text);
            return LAM_E_IN_TRUNK;
        }
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "LACP is enabled on port %s", port_name(i).text);
    }
    uint8_t work[LAM_SET_BYTES], changed[LAM_SET_BYTES] = {};
    FG_LamPdbGetLacpPorts(work);
    VG_LamConfigInProgress = 1;
    for (int i = bitmap_find_next(ports, 0, g_lam.count); i >= 0; i = bitmap_find_next(ports, i + 1, g_lam.count)) {
        if (FG_LacpAllocPort(i) != 0) {
            log_printf(LOG_LEVEL_ERROR, LOG_MODULE_LACP, "Allocating LACP resources for port %s FAILED", port_name(i).text);
            continue;
        }
        LamPort* p = FG_LamPort(i);
        {
            FE_PDEP_GUARD(p->AggPortLock);
            p->B_LacpEnabled = 1;
        }
        FG_KeyUpdateOperKey(i);
        FG_LamDetachPortFromAgg(i, changed);
        FL_LacpPostEvent(i, EN_LACP_EV_BEGIN, 0);
        bitmap_set(work, i);
        bitmap_clear(ports, i);
    }
    FG_LacpStartTimerOnEnable();
    FG_LaslUpdateAggs(changed);
    FG_LacpRunScheduler();
    VG_LamConfigInProgress = 0;
    FG_LamPdbUpdate(work, PDB_LACP_PORTS);
    return 0;
}

int FE_LamDisableLacp(uint8_t ports[LAM_SET_BYTES]) {
    uint8_t work[LAM_SET_BYTES];
    FG_LamPdbGetLacpPorts(work);
    for (int i = bitmap_find_next(ports, 0, LAM_SET_MAX); i >= 0; i = bitmap_find_next(ports, i + 1, LAM_SET_MAX)) {
        if (i >= g_lam.count) return LAM_E_RANGE;
        LamPort* p = FG_LamPort(i);
        {
            FE_PDEP_GUARD(p->AggPortLock);
            bitmap_clear(work, i);
            if (p->B_LacpEnabled == 0) continue;
            p->B_LacpEnabled = 0;
            FL_LacpPostEvent(i, EN_LACP_EV_BEGIN, 0);
            bitmap_clear(ports, i);
        }
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "LACP is disabled on port %s", port_name(i).text);
    }
    if (VG_LamConfigInProgress != 1) FG_LamPdbUpdate(work, PDB_LACP_PORTS);
    FG_LacpRunScheduler();
    return 0;
}

int FE_LamSetPortAdminKey(int port, uint16_t key, int restart) {
    char buf[12];
    return set_port_value(
        port, restart,
        [&](LamPort* p, bool* running) {
            if (p->B_PortActorAdminKey == key) return false;
            p->B_PortActorAdminKey = key;
            *running = p->B_LacpEnabled && p->B_PortEnabled;
            if (restart && !*running) p->B_PortActorOperKey = key;
            return true;
        },
        "Port admin key", number(key, buf).data());
}

int FE_LamSetPortPriority(int port, uint16_t priority, int restart) {
    char buf[12];
    return set_port_value(
        port, restart,
        [&](LamPort* p, bool* running) {
            if (p->B_PortPriority == priority) return false;
            p->B_PortPriority = priority;
            *running = p->B_LacpEnabled != 0;
            return true;
        },
        "Port priority", number(priority, buf).data());
}

int FE_LamSetPortTimeout(int port, int short_timeout, int restart) {
    return set_port_value(
        port, restart,
        [&](LamPort* p, bool* running) {
            if ((p->B_PortShortTimeout != 0) == (short_timeout != 0)) return false;
            p->B_PortShortTimeout = uint32_t(short_timeout);
            *running = p->B_LacpEnabled != 0;
            return true;
        },
        "Timeout", short_timeout ? "short" : "long");
}

int FE_LamGetPortAdminKey(int port, uint16_t* out) {
    return get_port_value(port, out, [](LamPort* p) { return p->B_PortActorAdminKey; });
}
int FE_LamGetPortPriority(int port, uint16_t* out) {
    return get_port_value(port, out, [](LamPort* p) { return p->B_PortPriority; });
}
int FE_LamGetPortTimeout(int port, uint32_t* out) {
    return get_port_value(port, out, [](LamPort* p) { return p->B_PortShortTimeout; });
}

int FE_LamRestartEnabledPorts() {
    uint8_t off[LAM_SET_BYTES] = {};
    for (int i = 0; i < g_lam.count; ++i) {
        LamPort* p = FG_LamPort(i);
        FE_PDEP_GUARD(p->AggPortLock);
        if (p->B_LacpEnabled) bitmap_set(off, i);
    }
    uint8_t on[LAM_SET_BYTES];
    std::memcpy(on, off, sizeof on);
    FE_LamDisableLacp(off);
    FG_LacpWaitForEvents();  // as for one port's restart
    return FE_LamEnableLacp(on);
}

int FE_LamSetSystemPriority(uint16_t priority, int restart) {
    if (g_lam.system.priority == priority) return 0;
    g_lam.system.priority = priority;
    if (!restart) {
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "System priority set to %u", priority);
        return 0;
    }
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "System priority set to %u; LACP state will be reseted", priority);
    return FE_LamRestartEnabledPorts();
}

int FE_LamGetSystemPriority(uint16_t* out) {
    if (out == nullptr) return LAM_E_NULL;
    *out = g_lam.system.priority;
    return 0;
}

int FE_LamGetSystemMac(uint8_t* out) {
    if (out == nullptr) return LAM_E_NULL;
    std::memcpy(out, g_lam.system.mac, 6);
    return 0;
}

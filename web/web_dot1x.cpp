// The 802.1X pages: the switch-wide enable and the ports under 802.1X with
// each port's client and authorisation, the one RADIUS server, and each
// port's session statistics. Both handlers save "8021xconf".
//
// The RADIUS secret travels only from the browser to the switch: no page
// shows it and no log line names it. The user name of a session comes from
// the network and is escaped where printed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "protocols/dot1x/dot1x.h"
#include "web/web_forms.h"
#include "web/web_panel.h"
#include "web/web_security.h"

namespace {

char dx_key_user;

constexpr const char* DX_ITEM = "8021xconf";
constexpr int DX_PORTS_MAX = 64;
constexpr size_t DX_SET_BYTES = (DX_PORTS_MAX + 7) / 8;
constexpr size_t DX_SECRET_MAX = 16;
constexpr uint16_t DX_DEFAULT_UDP = 1812;
constexpr uint8_t DX_TIMEOUT = 3;
constexpr uint32_t DX_TRIES = 10;
constexpr long DX_NOT_TERMINATED = 999;

int dx_ports() { return board_info.uport_count < DX_PORTS_MAX ? board_info.uport_count : DX_PORTS_MAX; }

bool dx_enabled() {
    uint8_t on = 0;
    return FE_Dot1X_GetParam(0, 3, &on) == 0 && on != 0;
}

bool dx_set_test(const uint8_t* set, int i) { return set[i / 8] >> (i % 8) & 1; }

void dx_wipe(char* text, size_t size) {
    volatile char* p = text;
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

// The decimal value of a field cut to its low bits, as the page's fields
// are read (a blank or a sign is taken, text after the number ignored).
long dx_number(const char* text) { return std::strtol(text, nullptr, 10); }

}  // namespace

// The new server replaces the old one; when the client refuses it, the old
// one is put back, so a refused post loses nothing.
int ssphandler_dot1x_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 6) return 0;
    const char* secret = web_form_value(ev, 5);
    if (std::strlen(secret) > DX_SECRET_MAX) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_DOT1X, "RADIUS server not changed: the shared secret is over 16 characters");
        return 0;
    }
    uint32_t addr = 0;
    for (int i = 0; i < 4; ++i) addr = addr << 8 | (uint32_t(dx_number(web_form_value(ev, i))) & 0xff);
    const uint16_t udp = uint16_t(dx_number(web_form_value(ev, 4)));
    if (addr != 0) {
        uint32_t old_addr = 0;
        uint16_t old_udp = 0;
        char old_secret[64] = {};
        const bool had = FE_Dot1X_GetRadiusServer(0, &old_addr, &old_udp, old_secret) == 1;
        if (had) FE_Dot1X_DeleteRadiusServer(old_addr);
        if (FE_Dot1X_AddRadiusServer(addr, udp, secret, DX_TIMEOUT, DX_TRIES) != 0) {
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_DOT1X, "RADIUS server not changed: the client refused the new server");
            if (had) FE_Dot1X_AddRadiusServer(old_addr, old_udp, old_secret, DX_TIMEOUT, DX_TRIES);
        }
        dx_wipe(old_secret, sizeof old_secret);
    }
    settings_save_item(DX_ITEM);
    return 0;
}

int ssphandler_dot1xp_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || (ev->argc != 1 && ev->argc != 2)) return 0;
    if (ev->argc == 1) {
        const long e = dx_number(web_form_value(ev, 0));
        if (e == 0 && !dx_enabled()) return 0;
        FE_Dot1X_SetSystemAuthControl(e ? 1 : 0);
        settings_save_item(DX_ITEM);
        return 0;
    }
    const int n = dx_ports();
    const char* values = web_form_value(ev, 0);
    if (std::strlen(values) != size_t(n)) return 0;
    const long e = dx_number(web_form_value(ev, 1));
    if (e != 0 || dx_enabled()) {
        FE_Dot1X_SetSystemAuthControl(e ? 1 : 0);
        settings_save_item(DX_ITEM);
    }
    uint8_t set[DX_SET_BYTES] = {}, now[DX_SET_BYTES] = {};
    for (int i = 0; i < n; ++i)
        if (values[i] == '1') set[i / 8] |= uint8_t(1u << (i % 8));
    FE_Dot1X_GetEnabledPorts(now);
    const size_t bytes = size_t(n + 7) / 8;
    if (std::memcmp(set, now, bytes) != 0) {
        FE_Dot1X_EnablePorts(set);
        // The complement covers the board's ports only.
        uint8_t off[DX_SET_BYTES] = {};
        for (int i = 0; i < n; ++i)
            if (!dx_set_test(set, i)) off[i / 8] |= uint8_t(1u << (i % 8));
        FE_Dot1X_DisablePorts(off);
    }
    for (int i = 0; i < n; ++i)
        if (dx_set_test(set, i)) FE_Dot1X_SetPortControl(i, 0);
    settings_save_item(DX_ITEM);
    return 0;
}

// ---------------------------------------------------------------- tags

int ssploop_dot1x_tag_enabled(const uint16_t* args, uint16_t c, http_request*) {
    if (c != 0) return 0;
    return args[0] != 0x0e || dx_enabled() ? 1 : 0;
}

void sspvar_dot1x_tag_info(const uint16_t* args, tag_result* result, http_request*) {
    const int code = args[0], port = args[1];
    if (code >= 1 && code <= 5) {
        uint32_t addr = 0;
        uint16_t udp = 0;
        char secret[64] = {};
        const bool have = FE_Dot1X_GetRadiusServer(0, &addr, &udp, secret) == 1;
        dx_wipe(secret, sizeof secret);
        if (code == 5) return web_tag_int(result, have ? udp : DX_DEFAULT_UDP);
        return web_tag_int(result, have ? long(addr >> (8 * (4 - code)) & 0xff) : 0);
    }
    switch (code) {
    case 0: web_tag_const(result, dx_enabled() ? "checked" : ""); return;
    case 0x0d: {
        uint8_t set[DX_SET_BYTES] = {};
        FE_Dot1X_GetEnabledPorts(set);
        const int n = dx_ports();
        for (int i = 0; i < n; ++i) web_port_text[i] = dx_set_test(set, i) ? '1' : '0';
        web_port_text[n] = '\0';
        web_tag_const(result, web_port_text);
        return;
    }
    case 0x0f: {
        uint8_t set[DX_SET_BYTES] = {};
        FE_Dot1X_GetEnabledPorts(set);
        web_tag_const(result, port < dx_ports() && dx_set_test(set, port) ? "checked" : "");
        return;
    }
    case 0x10: web_tag_const(result, "Enabled"); return;
    case 0x11:
    case 0x12: {
        char text[32] = {};
        uint8_t status = 0;
        FE_Dot1X_GetPortAuthStatus(port, text, &status);
        text[sizeof text - 1] = '\0';
        if (code == 0x11) {
            const bool client = status == DOT1X_STATUS_AUTHENTICATED || status == DOT1X_STATUS_AUTHENTICATING ||
                                status == DOT1X_STATUS_OTHER;
            std::snprintf(web_port_text, sizeof web_port_text, "%s", client ? text : "");
            return web_tag_const(result, web_port_text);
        }
        switch (status) {
        case DOT1X_STATUS_AUTHENTICATING: web_tag_const(result, "In Progress"); return;
        case DOT1X_STATUS_AUTHENTICATED: web_tag_const(result, "Yes"); return;
        case DOT1X_STATUS_OTHER: web_tag_const(result, "No"); return;
        default: web_tag_const(result, "N/A"); return;
        }
    }
    default: web_tag_const(result, ""); return;
    }
}

// While 802.1X is off every port's terminate cause reads 999, also for a
// port that has no session; a port without a user name shows "N/A".
void sspvar_dot1xstat_tag_port(const uint16_t* args, tag_result* result, http_request* r) {
    const int port = args[1];
    int id = -1;
    switch (args[0]) {
    case 7: id = 2; break;
    case 8: id = 3; break;
    case 0x0a: id = 7; break;
    case 0x0b:
        if (!dx_enabled()) return web_tag_int(result, DX_NOT_TERMINATED);
        id = 0;
        break;
    case 0x0c: {
        char user[100] = {};
        if (FE_Dot1X_GetSessionStat(port, 8, user) != 0 || user[0] == '\0') return web_tag_const(result, "N/A");
        user[sizeof user - 1] = '\0';
        web_tag_escaped(result, r, &dx_key_user, user, WEB_ESC_HTML);
        return;
    }
    default: return;
    }
    uint32_t value = 0;
    if (FE_Dot1X_GetSessionStat(port, id, &value) != 0) value = 0;
    web_tag_int(result, long(value));
}

// The RSTP pages: the bridge settings (on/off, priority and times beside
// the root's), the port list with participation, status and role, and the
// port-properties form over a range of ports. The engine logs its own
// changes; these handlers write no log line and save "rstpconf" at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/board_info.h"
#include "core/settings.h"
#include "protocols/stp/rstp.h"
#include "web/web_forms.h"
#include "web/web_panel.h"
#include "web/web_stp.h"
#include "web/web_vlan.h"

namespace {

constexpr const char* RSTP_ITEM = "rstpconf";
// Rounded up to whole bytes, so 26 ports need 4. Bit 0 of byte 0 is port 1, and the same layout
// serves the reads and writes of the participation bitmap.
constexpr int RSTP_BITMAP_BYTES = (BOARD_MAX_UPORTS + 7) / 8;

// Key of the port chosen for the port-properties form.
char rstp_key_port;

int rstp_uports() { return board_info.uport_count; }

// The chosen port, kept within 1..N so that no tag reads outside the
// engine's port records; 1 when none was kept.
int rstp_chosen_port(http_request* r) {
    // The number is kept by ssphandler_rstpport_cgi exactly as the form sent it, so the range
    // check belongs here, at the read.
    const auto* kept = static_cast<const int32_t*>(httpd_reqdata_find(r, &rstp_key_port));
    const int p = kept ? *kept : 1;
    return p >= 1 && p <= rstp_uports() ? p : 1;
}

// RSTP counts as enabled on a port only while the engine runs.
bool rstp_port_on(int port) {
    if (!FE_Rstp_IsEnabled()) return false;
    int on = 0;
    return FE_Rstp_GetPortEnable(port, &on) == RSTP_OK && on == 1;
}

// Integer item of a port; false when the engine has no answer.
bool rstp_port_int(int port, int item, int* out) { return FE_Rstp_GetPortParam(port, out, item) == RSTP_OK; }

// "%02d", or "G1"/"G2" for the gigabit ports.
const char* rstp_port_label(int port) {
    // The gigabit ports are taken to be the last two: with 26 ports, 25 gives "G1" and 26 gives
    // "G2".
    const int n = rstp_uports();
    if (port == n - 1) return "G1";
    if (port == n) return "G2";
    return web_port_label(port);
}

// Writes one character per port, '1' for a participating port and '0' for another, in port order.
// ssphandler_rstpjoin_cgi accepts the same format back.
void rstp_participation(char* out, size_t size) {
    uint8_t bitmap[RSTP_BITMAP_BYTES] = {};
    FE_Rstp_GetPortEnableBitmap(bitmap);
    int ports = FE_Rstp_GetNumPorts();
    // The count is clamped to the bitmap's size before it bounds the loop, so bitmap[i / 8] stays
    // inside the array; a negative count gives an empty string.
    if (ports > BOARD_MAX_UPORTS) ports = BOARD_MAX_UPORTS;
    if (ports < 0) ports = 0;
    size_t i = 0;
    // Stops one short of size to leave room for the terminator. Port 10 is i = 9, which reads bit
    // 1 of byte 1.
    for (; i < size_t(ports) && i + 1 < size; ++i) out[i] = (bitmap[i / 8] >> (i % 8)) & 1 ? '1' : '0';
    out[i] = 0;
}

}  // namespace

// The number of form fields selects the action: none switches the engine off, four switch it on if
// needed and apply the bridge values, and another count changes nothing.
int ssphandler_rstpset_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    bool changed = false;
    if (ev->argc == 0) {
        if (FE_Rstp_IsEnabled()) {
            FE_Rstp_Disable();
            changed = true;
        }
    } else if (ev->argc == 4) {
        if (!FE_Rstp_IsEnabled()) {
            // Enabling comes before the values, because they are compared with and written to the
            // running engine. On failure nothing has changed yet, so both early returns skip the
            // save.
            const int rc = FE_Rstp_Enable(rstp_uports());
            if (rc == RSTP_E_OTHER_MODE)
                return web_error_page(ev, r, "Enable RSTP", "MSTP HAS ALREADY BEEN ENABLED!", " BACK ",
                                      "document.location='rstp.htm';");
            if (rc != RSTP_OK) return 0;
            changed = true;
        }
        // Priority, maximum age, forward delay: each written only when it
        // differs from the engine's; a refused value is the engine's to log.
        struct bridge_value {
            int (*get)(uint16_t*);
            int (*set)(int);
        };
        static constexpr bridge_value values[] = {
            {FE_Rstp_GetBridgePriority, FE_Rstp_SetBridgePriority},
            {FE_Rstp_GetBridgeMaxAge, FE_Rstp_SetBridgeMaxAge},
            {FE_Rstp_GetBridgeForwardDelay, FE_Rstp_SetBridgeForwardDelay},
        };
        // Field 0 is not read here; values[i] takes field i + 1. The values are independent: one
        // refused by the engine does not stop the next.
        for (int i = 0; i < 3; ++i) {
            const uint16_t wanted = uint16_t(web_form_int(web_form_value(ev, i + 1)));
            uint16_t now = 0;
            values[i].get(&now);
            if (wanted != now && values[i].set(wanted) == RSTP_OK) changed = true;
        }
    }
    // One save covers all changes of the request, and resubmitting identical values writes
    // nothing.
    if (changed) settings_save_item(RSTP_ITEM);
    return 0;
}

int ssphandler_rstpport_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Kept with the request for sspvar_rstpport_tag_param, which reads it through
    // rstp_chosen_port. If the allocation fails nothing is kept and that reader falls back to port
    // 1.
    if (auto* kept = static_cast<int32_t*>(httpd_reqdata_alloc(r, &rstp_key_port, sizeof(int32_t))))
        *kept = ev->argc == 1 ? web_form_int(web_form_value(ev, 0)) : 1;
    return 0;
}

// Applies one set of four values to each port from the first to the last field, and saves once at
// the end if at least one setter succeeded.
int ssphandler_rstppset_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || !FE_Rstp_IsEnabled() || ev->argc < 6) return 0;
    // The cast limits both ends to 0..255, so a huge number cannot make the loop long. A range
    // whose start is above its end touches no port.
    const int from = uint8_t(web_form_int(web_form_value(ev, 0)));
    const int to = uint8_t(web_form_int(web_form_value(ev, 1)));
    // The name of the third field decides: one beginning with 'a' means cost 0, whatever its
    // value. Code 6 of sspvar_rstpport_tag_param shows that same 0 as "checked".
    const int cost = web_form_name(ev, 2)[0] == 'a' ? 0 : web_form_int(web_form_value(ev, 2));
    struct port_value {
        int item;
        int wanted;
        int (*set)(int, int);
    };
    // Each row pairs the item used to read the present value with the setter for it, so a new
    // property needs both.
    const port_value values[] = {
        {RSTP_ITEM_ADMIN_PATH_COST, cost, FE_Rstp_SetPortPathCost},
        {RSTP_ITEM_PRIORITY, web_form_int(web_form_value(ev, 3)), FE_Rstp_SetPortPriority},
        {RSTP_ITEM_ADMIN_EDGE, web_form_int(web_form_value(ev, 4)), FE_Rstp_SetPortAdminEdge},
        {RSTP_ITEM_ADMIN_P2P, web_form_int(web_form_value(ev, 5)), FE_Rstp_SetPortAdminP2P},
    };
    bool changed = false;
    // The counter is an int, so a range ending at 255 still finishes; a uint8_t would wrap to 0
    // and loop on.
    for (int p = from; p <= to; ++p) {
        int on = 0;
        // Ports that do not participate, or for which the engine gives no answer, are skipped
        // without ending the range.
        if (FE_Rstp_GetPortEnable(p, &on) != RSTP_OK || on != 1) continue;
        for (const port_value& v : values) {
            int now = 0;
            if (!rstp_port_int(p, v.item, &now)) continue;
            if (now != v.wanted && v.set(p, v.wanted) == RSTP_OK) changed = true;
        }
    }
    if (changed) settings_save_item(RSTP_ITEM);
    return 0;
}

// Takes one string with a character per port and makes it the whole participation set: '1' joins
// the port, another character removes it.
int ssphandler_rstpjoin_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || !FE_Rstp_IsEnabled() || ev->argc != 1) return 0;
    const char* text = web_form_value(ev, 0);
    const int ports = FE_Rstp_GetNumPorts();
    // The length must match the port count exactly, which also keeps the loop below within both
    // text and bitmaps.
    if (ports < 1 || ports > BOARD_MAX_UPORTS || std::strlen(text) != size_t(ports)) return 0;
    uint8_t wanted[RSTP_BITMAP_BYTES] = {}, now[RSTP_BITMAP_BYTES] = {};
    for (int i = 0; i < ports; ++i)
        if (text[i] == '1') wanted[i / 8] |= uint8_t(1u << (i % 8));
    FE_Rstp_GetPortEnableBitmap(now);
    const size_t bytes = size_t(ports + 7) / 8;
    if (std::memcmp(wanted, now, bytes) == 0) return 0;
    // Two calls are needed: the first enables the ports in wanted, the second disables the rest
    // through the complement.
    FE_Rstp_SetPortEnableBitmap(wanted, 1);
    uint8_t others[RSTP_BITMAP_BYTES] = {};
    // With 26 ports the last of 4 bytes holds only ports 25 and 26, so the mask below is (1 << 2)
    // - 1 = 3.
    for (size_t i = 0; i < bytes; ++i) others[i] = uint8_t(~wanted[i]);
    // Bits past the last port name no port.
    if (ports % 8) others[bytes - 1] &= uint8_t((1u << (ports % 8)) - 1);
    FE_Rstp_SetPortEnableBitmap(others, 0);
    settings_save_item(RSTP_ITEM);
    return 0;
}

// args[0] is the tag's code and args[1] a port index from 0, hence the + 1. Codes 0 and 9 to 13
// ignore the port.
void sspvar_rstp_tag_info(const uint16_t* args, tag_result* res, http_request*) {
    const int code = args[0], port = args[1] + 1;
    const bool running = FE_Rstp_IsEnabled() != 0;
    static char text[BOARD_MAX_UPORTS + 1];
    // The per-port values show "-" unless the engine runs and the port participates, so the cases
    // for 3 to 8 need no such check.
    if (code >= 3 && code <= 8 && !rstp_port_on(port)) return web_tag_const(res, "-");
    int value = 0;
    switch (code) {
    case 0:
        rstp_participation(text, sizeof text);
        return web_tag_const(res, text);
    case 1: return web_tag_const(res, rstp_port_on(port) ? "checked" : "");
    case 2: return web_tag_const(res, "Yes");
    case 3:
    case 4:
        if (rstp_port_int(port, code == 3 ? RSTP_ITEM_PATH_COST : RSTP_ITEM_PRIORITY, &value))
            web_tag_int(res, value);
        return;
    case 5:
    case 6:
        if (rstp_port_int(port, code == 5 ? RSTP_ITEM_OPER_EDGE : RSTP_ITEM_OPER_P2P, &value))
            web_tag_const(res, value ? "Yes" : "No");
        return;
    case 7:
    case 8: {
        // The engine's state and role texts are constants; copy into the
        // page's own buffer.
        static char word[16];
        if (FE_Rstp_GetPortParam(port, word, code == 7 ? RSTP_ITEM_STATE : RSTP_ITEM_ROLE) == RSTP_OK) {
            word[sizeof word - 1] = 0;
            web_tag_const(res, word);
        }
        return;
    }
    case 9: return web_tag_const(res, running ? "checked" : "");
    case 10:
    case 13: {
        static char root[24];
        // With the engine stopped there is no root to ask for, so the page gets a fixed priority
        // or dashes.
        if (!running) return code == 10 ? web_tag_int(res, 32768) : web_tag_const(res, "------------");
        std::memset(root, 0, sizeof root);
        FE_Rstp_GetRootId(root);
        if (code == 13) return web_tag_const(res, root);
        // The priority is the first five characters of the root's text, read as decimal: "32768"
        // gives 32768. The sixth byte stays zero and ends the string.
        char priority[6] = {};
        std::memcpy(priority, root, 5);
        return web_tag_int(res, std::strtol(priority, nullptr, 10));
    }
    case 11:
    case 12: {
        // 20 and 15 stand while the engine is stopped; sspvar_rstp_tag_bridge uses the same
        // defaults, so both columns agree.
        uint16_t v = code == 11 ? 20 : 15;
        if (running) (code == 11 ? FE_Rstp_GetRootMaxAge : FE_Rstp_GetRootForwardDelay)(&v);
        return web_tag_int(res, v);
    }
    default: return;
    }
}

// Codes 10 to 12 match those of sspvar_rstp_tag_info, with the bridge's own values instead of the
// root's. Another code gives 0.
void sspvar_rstp_tag_bridge(const uint16_t* args, tag_result* res, http_request*) {
    const bool running = FE_Rstp_IsEnabled() != 0;
    uint16_t v = 0;
    switch (args[0]) {
    case 10:
        v = 32768;
        if (running) FE_Rstp_GetBridgePriority(&v);
        break;
    case 11:
        v = 20;
        if (running) FE_Rstp_GetBridgeMaxAge(&v);
        break;
    case 12:
        v = 15;
        if (running) FE_Rstp_GetBridgeForwardDelay(&v);
        break;
    default: break;
    }
    web_tag_int(res, v);
}

void sspvar_rstpport_tag_param(const uint16_t* args, tag_result* res, http_request* r) {
    const int q = rstp_chosen_port(r);
    // The option list starts at the chosen port: with port 5 of 26, index 0 gives 5 and index 21
    // gives 26. Later indexes pass the last port and write nothing.
    const int code = args[0], option = int(args[1]) + q;
    int value = 0;
    switch (code) {
    case 0:
    case 1:
    case 5:
    case 7: {
        // Indexed directly by code. The zeros only fill the places of codes that the case labels
        // above do not let in.
        static constexpr int items[8] = {RSTP_ITEM_ADMIN_EDGE, RSTP_ITEM_ADMIN_P2P, 0, 0, 0,
                                         RSTP_ITEM_ADMIN_PATH_COST, 0, RSTP_ITEM_PRIORITY};
        if (rstp_port_int(q, items[code], &value)) web_tag_int(res, value);
        return;
    }
    case 2: return web_tag_int(res, q);
    case 3:
        if (option <= rstp_uports()) web_tag_int(res, option);
        return;
    case 4:
        if (option <= rstp_uports()) web_tag_const(res, rstp_port_label(option));
        return;
    case 6:
        if (rstp_port_int(q, RSTP_ITEM_ADMIN_PATH_COST, &value) && value == 0) web_tag_const(res, "checked");
        return;
    default: return;
    }
}

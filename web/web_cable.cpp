// The cable diagnostics page: the PHY's cable test on one port with link,
// the overall state and each wire pair's state and distance. Link scanning
// leaves the port alone while the test runs and takes it back afterwards.
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_port_prop.h"
#include "managers/uport_map.h"
#include "switchapi/bcm_error.h"
#include "switchapi/link.h"
#include "web/web_forms.h"
#include "web/web_panel.h"
#include "web/web_ports.h"

namespace {

// Runs one cable test per submitted form and renders the outcome through template tags. The
// handler leaves a record in the request's keyed store, and the loop and variable tags look it up
// there; without one, the loops make no pass and the value tags print dashes. The test sits
// between switching link scanning off and on, so a return after a successful switch-off must first
// try to switch it back on.
constexpr uint32_t kCableLogModule = 50;  // "CABLEDIAG"

constexpr const char* cable_state_names[] = {"Ok", "Open", "Short", "Open/Short", "Crosstalk", "Unknown"};
constexpr int kCableOpen = 1;

// The test result of this request (key: cable.cgi's handler).
struct cable_record {
    int32_t port;
    // Set by the result loop tag on its first pass, so the result block appears once per request.
    int32_t shown;
    phy_cable_diag_t result;
};
// Only the address serves as the key; the value is not read.
char cable_key_result;

cable_record* cable_kept(http_request* r) { return static_cast<cable_record*>(httpd_reqdata_find(r, &cable_key_result)); }

const char* cable_state_name(int state) {
    // States outside 0 to 5, such as -1 or 7, fall back to the last name, "Unknown".
    return state >= 0 && state <= 5 ? cable_state_names[state] : cable_state_names[5];
}

// The number of pair rows: only the two- and four-pair results have any.
int cable_pairs(const cable_record* rec) {
    const int n = rec->result.npairs;
    return n == 2 || n == 4 ? n : 0;
}

// Keeps the pointer, not a copy, so the text must outlive this call: a literal or web_port_text.
void cable_text(tag_result* res, const char* text) {
    res->type = TAG_STRING;
    res->value.text = text;
}

}  // namespace

int ssphandler_cable_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    auto* rec = static_cast<cable_record*>(httpd_reqdata_alloc(r, &cable_key_result, sizeof(cable_record)));
    if (!rec) return 0;
    // Zeroed because the no-link path fills only part of the record, and the result loop needs
    // shown at 0.
    std::memset(rec, 0, sizeof *rec);
    const int n = board_info.uport_count;
    const int p = web_form_int(web_form_value(ev, 0));
    rec->port = p;
    char name[12];
    web_port_log_name(p, n, name);
    bcmx_lport_t lp = -1;
    int unit = 0;
    bcm_port_t port = 0;
    // The range test comes first, so the port maps are asked only about ports 1 to n.
    if (p < 1 || p > n || uport_to_ulpm(p, &lp) != 0 || bcmx_lport_to_unit_port(lp, &unit, &port) != 0) {
        // Dropped on each error path, so no tag finds a half-filled record.
        httpd_reqdata_free(r, &cable_key_result);
        return web_cable_error_page(ev, r, BCM_E_PORT);
    }
    int up = 0;
    // A link status that cannot be read counts as no link.
    if (bcmx_port_link_status_get(lp, &up) != 0 || up != 1) {
        // Without link the test cannot run: the cable is open.
        rec->result.state = kCableOpen;
        rec->result.npairs = 0;
        return 0;
    }
    if (int rv = bcm_linkscan_mode_set(unit, port, 0); rv != 0) {
        log_printf(LOG_LEVEL_ERROR, kCableLogModule, "Get Port #%s cablediag, stop linkscan failed.\n", name);
        httpd_reqdata_free(r, &cable_key_result);
        return web_cable_error_page(ev, r, rv);
    }
    if (int rv = bcmx_port_cable_diag(lp, &rec->result); rv != 0) {
        log_printf(LOG_LEVEL_ERROR, kCableLogModule, "Get Port #%s cablediag failed.\n", name);
        // Scanning is switched back on before leaving; the page reports the test's error, not this
        // call's.
        bcm_linkscan_mode_set(unit, port, 1);
        httpd_reqdata_free(r, &cable_key_result);
        return web_cable_error_page(ev, r, rv);
    }
    // A finished test is still discarded when scanning cannot resume.
    if (int rv = bcm_linkscan_mode_set(unit, port, 1); rv != 0) {
        log_printf(LOG_LEVEL_ERROR, kCableLogModule, "Get Port #%s cablediag, recover linkscan failed.\n", name);
        httpd_reqdata_free(r, &cable_key_result);
        return web_cable_error_page(ev, r, rv);
    }
    log_printf(LOG_LEVEL_INFO, kCableLogModule, "Get Port #%s cablediag success.\n", name);
    return 0;
}

int ssploop_cable_tag_result(const uint16_t*, uint16_t c, http_request* r) {
    cable_record* rec = cable_kept(r);
    if (c != 0 || !rec || rec->shown) return 0;
    rec->shown = 1;
    return 1;
}

int ssploop_cable_tag_pair(const uint16_t*, uint16_t c, http_request* r) {
    // With two pairs, counters 0 and 1 give a row and 2 ends the loop.
    const cable_record* rec = cable_kept(r);
    return rec && c < cable_pairs(rec) ? 1 : 0;
}

void sspvar_cable_tag_result(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const cable_record* rec = cable_kept(r);
    const int n = board_info.uport_count;
    const int index = a[1];
    switch (a[0]) {
    // The index counts from 0 and ports from 1: index 4 selects port 5.
    case 0: return cable_text(res, rec && index + 1 == rec->port ? "selected" : "");
    case 1:
        if (!rec) return cable_text(res, "--");
        // The last two ports have their own labels: with n = 26, port 25 is G1 and 26 is G2.
        if (rec->port == n - 1 || rec->port == n) return cable_text(res, rec->port == n ? "G2" : "G1");
        return cable_text(res, web_port_label(rec->port));
    case 2:
        if (!rec) return cable_text(res, "--");
        std::snprintf(web_port_text, sizeof web_port_text, "%u", unsigned(cable_pairs(rec)));
        return cable_text(res, web_port_text);
    case 3: return cable_text(res, rec ? cable_state_name(rec->result.state) : "--");
    case 4:
        if (index > 3) return;
        std::snprintf(web_port_text, sizeof web_port_text, "%c", 'A' + index);
        return cable_text(res, web_port_text);
    case 5: {
        if (!rec || index > 3) return cable_text(res, "--");
        const bool open = rec->result.state == kCableOpen;
        // An open cable overrides the pair values and reads "Open, length 0 meters". The shared
        // buffer is overwritten by the next tag that formats into it.
        std::snprintf(web_port_text, sizeof web_port_text, "%s, length %d meters",
                      cable_state_name(open ? kCableOpen : rec->result.pair_state[index]),
                      open ? 0 : rec->result.pair_len[index]);
        return cable_text(res, web_port_text);
    }
    default: return;
    }
}

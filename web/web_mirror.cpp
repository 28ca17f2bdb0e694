// The port mirroring page: mirroring on or off, the ports whose received
// and sent frames are copied, and the one port they are copied to.
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_mirror.h"
#include "managers/uport_map.h"
#include "web/web_forms.h"
#include "web/web_ports.h"

namespace {

constexpr uint32_t kMirrorLogModule = 54;  // "MIRROR"

// Per-port mirror flags of the switch API.
constexpr uint32_t kMirrorOn = 0x1, kMirrorIngress = 0x2, kMirrorEgress = 0x4;

constexpr const char* mirror_mode_names[2] = {"Disabled", "Enabled"};

// Keyed-store key of the mode mode.cgi chose for the selection.
char mirror_key_mode;

int mirror_count() { return board_info.uport_count; }
// The left half takes the extra port of an odd count: 25 ports split into 13 and 12, 26 into 13
// and 13.
int mirror_half() { return mirror_count() - mirror_count() / 2; }

void mirror_checked(tag_result* res, bool on) { web_tag_const(res, on ? "checked" : ""); }

// "checked" when port p has ingress (or egress) mirroring.
void mirror_direction(tag_result* res, int p, bool ingress) {
    // The right half of a board with odd N ends with a cell of no port.
    if (p < 1 || p > mirror_count()) return mirror_checked(res, false);
    const bcmx_lport_t lp = uport_lport(p);
    int on = 0;
    if ((ingress ? bcmx_mirror_ingress_get(lp, &on) : bcmx_mirror_egress_get(lp, &on)) != 0) {
        log_printf(LOG_LEVEL_WARNING, kMirrorLogModule, ingress ? "Set Mirror : Failed to get ingress ports"
                                                          : "Set Mirror : Failed to get egress ports");
        // Clears whatever the failed call may have left, so a port that cannot be read is shown as
        // unchecked.
        on = 0;
    }
    mirror_checked(res, on == 1);
}

// "checked" when the first port of first..last that mirrors has user port
// `port` as its destination.
void mirror_destination(tag_result* res, int first, int last, int port) {
    for (int p = first; p <= last; ++p) {
        bcmx_lport_t dest = -1;
        uint32_t flags = 0;
        // A port that cannot be read, or that has none of the three flags, says nothing about the
        // destination and is passed over.
        if (bcmx_mirror_port_get(uport_lport(p), &dest, &flags) != 0 ||
            !(flags & (kMirrorOn | kMirrorIngress | kMirrorEgress)))
            continue;
        int dest_port = 0;
        // The first mirroring port decides for the whole range. That is enough because
        // ssphandler_mirror_cgi gives the same destination to every port it sets. A destination
        // with no user port leaves the button unchecked.
        return mirror_checked(res, ulpm_to_uport(dest, &dest_port) == 0 && dest_port == port);
    }
    mirror_checked(res, false);
}

}  // namespace

int ssphandler_mode_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Keeps the choice for the rest of this request without applying it. The mode selection then
    // shows it in place of the mode in force.
    if (auto* kept = static_cast<int32_t*>(httpd_reqdata_alloc(r, &mirror_key_mode, sizeof(int32_t))))
        *kept = web_form_int(web_form_value(ev, 0));
    return 0;
}

int ssphandler_mirror_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int n = mirror_count();
    // A form with one value carries just the mode. The full form has the received ports, the sent
    // ports and the destination first, so its mode is value 3.
    const int mode = web_form_int(web_form_value(ev, ev->argc == 1 ? 0 : 3));
    if (int rv = bcmx_mirror_mode_set(mode); rv != 0) {
        log_printf(LOG_LEVEL_ERROR, kMirrorLogModule, "Set Mirror : Set mirror mode(%s) failed", mode ? "L2" : "Disable");
        return web_mirror_error_page(ev, r, rv);
    }
    if (mode == 0) {
        for (int p = 1; p <= n; ++p) {
            bcmx_lport_t lp = -1;
            // A zero destination and zero flags remove both directions from the port, so no port
            // selection outlives the mode being switched off.
            if (uport_to_ulpm(p, &lp) == 0) bcmx_mirror_port_set(lp, 0, 0);
        }
        log_printf(LOG_LEVEL_INFO, kMirrorLogModule, "Disable Mirror mode");
    } else {
        const int to = web_form_int(web_form_value(ev, 2));
        char name[12];
        web_port_log_name(to, n, name);
        bcmx_lport_t dest = -1;
        // The range is tested before the mapping, and a destination that fails either test ends
        // the handler ahead of the port loop and the save.
        if (to < 1 || to > n || uport_to_ulpm(to, &dest) != 0) {
            log_printf(LOG_LEVEL_ERROR, kMirrorLogModule, "Failed to map logical port from %s", name);
            return 0;
        }
        log_printf(LOG_LEVEL_INFO, kMirrorLogModule, "Enable Mirror mode : Set mtp to port : %s", name);
        web_port_mask in{}, out{};
        web_port_flags_text(web_form_value(ev, 0), n, &in);
        web_port_flags_text(web_form_value(ev, 1), n, &out);
        for (int p = 1; p <= n; ++p) {
            bcmx_lport_t lp = -1;
            if (uport_to_ulpm(p, &lp) != 0) continue;
            // Every mapped port is written, selected or not, so a direction dropped from the form
            // is cleared. A port chosen for received frames gets 0x3, for both directions 0x7, and
            // for neither 0x1.
            uint32_t flags = kMirrorOn;
            if (web_mask_test(&in, p)) flags |= kMirrorIngress;
            if (web_mask_test(&out, p)) flags |= kMirrorEgress;
            if (int rv = bcmx_mirror_port_set(lp, dest, flags); rv != 0) {
                log_printf(LOG_LEVEL_ERROR, kMirrorLogModule, "Set Mirror : Set mirror ports failed");
                return web_mirror_error_page(ev, r, rv);
            }
        }
        char list[240];
        // The two words together are the whole mask, so an empty selection writes no log line.
        if (in.w[0] | in.w[1]) {
            web_port_list_text(&in, list, sizeof list);
            log_printf(LOG_LEVEL_INFO, kMirrorLogModule, "Set Mirror : Ingress ports : %s", list);
        }
        if (out.w[0] | out.w[1]) {
            web_port_list_text(&out, list, sizeof list);
            log_printf(LOG_LEVEL_INFO, kMirrorLogModule, "Set Mirror : Egress ports : %s", list);
        }
    }
    // Reached by both branches once their work is done; the early returns above skip it, so a
    // refused change is not written to flash.
    settings_save_item("mirror");
    return 0;
}

int ssploop_mirror_tag_mode(const uint16_t*, uint16_t c, http_request*) { return c < 2 ? 1 : 0; }

void sspvar_mirror_tag_field(const uint16_t* a, tag_result* res, http_request* r) {
    // Set first so that an unknown field number, which falls to the default case, produces no
    // output.
    res->type = TAG_NONE;
    const int h = mirror_half(), n = mirror_count();
    const int index = a[1];
    switch (a[0]) {
    case 0: return web_tag_int(res, 2);
    case 1: return web_tag_int(res, index);
    case 2: {
        int mode = 0;
        // A mode picked through mode.cgi in this request wins over the one in force; otherwise the
        // current mode is read.
        if (const auto* kept = static_cast<const int32_t*>(httpd_reqdata_find(r, &mirror_key_mode))) mode = *kept;
        else if (bcmx_mirror_mode_get(&mode) != 0)
            log_printf(LOG_LEVEL_WARNING, kMirrorLogModule, "Set Mirror : Failed to get mirror mode");
        return web_tag_const(res, index == mode ? "selected" : "");
    }
    // The bound protects the array of two names and gives an empty text beyond it.
    case 3: return web_tag_const(res, index < 2 ? mirror_mode_names[index] : "");
    case 4: return mirror_direction(res, index + 1, true);
    case 5: return mirror_direction(res, index + 1, false);
    // Each half looks for its own first mirroring port, here in 1..h.
    case 6: return mirror_destination(res, 1, h, index + 1);
    // Right-hand cells continue after the left half. With 25 ports h is 13, so index 0 is port 14,
    // and index 12 would be port 26, which mirror_direction shows as unchecked.
    case 7: return mirror_direction(res, index + h + 1, true);
    case 8: return mirror_direction(res, index + h + 1, false);
    case 9: return mirror_destination(res, h + 1, n, index + h + 1);
    default: return;
    }
}

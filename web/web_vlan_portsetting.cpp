// The VLAN port settings pages: every port's PVID, protected flag and drop
// of untagged frames in one form, and the uplink ports (every other port is
// protected).
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_port_prop.h"
#include "managers/portmgr.h"
#include "managers/vlanmgr.h"
#include "web/httpd.h"
#include "web/web_vlan.h"

namespace {

// The retry button runs history.go(-1), which takes the browser back one page to the form.
// Handlers return this result directly, so reporting an error also ends the request.
int vlan_port_error(http_event* ev, http_request* r, const char* title, const char* message) {
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

// Sets the protected flag of every port from an uplink string ('1' uplink,
// anything else protected) and logs the protected ones.
void protected_apply(const char* uplinks) {
    const int n = web_uport_count();
    web_port_mask up{}, prot{};
    for (int i = 0; i < n && uplinks[i]; ++i)
        if (uplinks[i] == '1') web_mask_set(&up, i + 1);
    for (int p = 1; p <= n; ++p) {
        const bcmx_lport_t lp = uport_lport(p);
        // A port without a valid lport is skipped before it can enter the protected mask, so it is
        // neither set nor logged.
        if (lp < 0) continue;
        const int flag = web_mask_test(&up, p) ? 0 : 1;
        if (flag) web_mask_set(&prot, p);
        if (vyx_vlanmgr_protected_port_set(lp, flag) != 0)
            log_printf(1, LOG_VLAN, "Set Private VLAN Edge : vyx_vlanmgr_protected_port_set failed");
    }
    // When every port is an uplink the mask is empty and no list is logged.
    if (prot.w[0] | prot.w[1]) {
        char list[240];
        web_port_list_text(&prot, list, sizeof list);
        log_printf(2, LOG_VLAN, "Set Private VLAN Edge : Protected ports : %s", list);
    }
}

}  // namespace

// Form field 0 holds the PVIDs, field 1 the uplink string and field 2 the drop flags. Once all
// checks pass, the three groups are applied in that order, each saved under its own settings item.
int ssphandler_portsetting_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int n = web_uport_count();
    // Every value is checked before anything changes.
    int pvid[64] = {};
    char text[HTTP_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s", web_form_value(ev, 0));
    {
        const char* at = text;
        for (int p = 0; p < n; ++p) {
            // Every PVID needs a comma after it, the last one included: with three ports "1,5,1,"
            // is accepted, while "1,5,1" is refused at the third port.
            const char* comma = std::strchr(at, ',');
            if (!comma) return vlan_port_error(ev, r, "Port Setting", "PVID is not an existent vlan id!");
            pvid[p] = web_form_int(at);
            at = comma + 1;
        }
    }
    for (int p = 0; p < n; ++p) {
        bool found = false;
        // The walk stays within the table: past its end every slot is free,
        // and a VID it does not hold is "not an existent vlan id".
        for (int i = 0; i < vyx_vlanmgr_count_get() && !found; ++i) {
            const int vid = vyx_vlanmgr_vid_get(i);
            // A free slot inside the counted range counts as a failed table read and ends the
            // request, still before any setting has changed.
            if (vid == VLANMGR_VID_FREE) {
                log_printf(0, LOG_MODULE_PORT, "Port Setting: vyx_vlanmgr_vid_get vid #%d failed.\n", i);
                return vlan_port_error(ev, r, "Port Setting", "vyx_vlanmgr_vid_get failed");
            }
            found = vid == pvid[p];
        }
        if (!found) {
            log_printf(0, LOG_MODULE_PORT, "Port Setting: PVID is not an existent vlan id.\n");
            return vlan_port_error(ev, r, "Port Setting", "PVID is not an existent vlan id!");
        }
    }
    // Starting from zero means ports with no entry in the list get their drop flag cleared.
    int drop[64] = {};
    std::snprintf(text, sizeof text, "%s", web_form_value(ev, 2));
    {
        int index = 0;
        for (char* f = web_token_next(text, ","); f; f = web_token_next(nullptr, ",")) {
            // More entries than ports refuses the whole form, which also keeps index within the
            // ports being configured.
            if (index >= n)
                return vlan_port_error(ev, r, "Enable Drop Non 1Q Frame", "index >= webutil_show_error");
            drop[index++] = web_form_int(f);
        }
    }
    for (int p = 1; p <= n; ++p) {
        // The PVID goes both to the switch port and to portmgr, which the page reads it back from.
        // uport_lport counts ports from 1, portmgr from 0.
        bcmx_port_untagged_vlan_set(uport_lport(p), bcm_vlan_t(pvid[p - 1]));
        portmgr_pvid_set(p - 1, pvid[p - 1]);
    }
    settings_save_item("portconf");
    protected_apply(web_form_value(ev, 1));
    settings_save_item("protected");
    for (int p = 1; p <= n; ++p) {
        // A failure here stops at that port: PVIDs and protected flags are already applied and
        // saved, earlier ports keep their new drop flag, and "noneq" is not saved.
        if (vyx_vlanmgr_drop_non1q_set(uport_lport(p), drop[p - 1]) != 0) {
            log_printf(1, LOG_VLAN, "Enable Drop Non 1Q Frame : vyx_vlanmgr_drop_non1q_set failed");
            return vlan_port_error(ev, r, "Enable Drop Non 1Q Frame", "vyx_vlanmgr_drop_non1q_set failed");
        }
    }
    settings_save_item("noneq");
    log_printf(2, LOG_VLAN, "Enable Drop Non 1Q Frame.");
    return 0;
}

// Changes only the uplinks, through the same protected_apply as the full form, but here the uplink
// string is field 0.
int ssphandler_private_vlan_edge_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM) return 0;
    protected_apply(web_form_value(ev, 0));
    // The flags live in "protected": saved so the uplinks survive a restart.
    settings_save_item("protected");
    return 0;
}

// Fills one cell of the port table: a[0] is the zero-based row, a[1] picks the setting and a[2]
// the half of the ports. The result stays TAG_NONE for a clear flag, a failed read or an unknown
// selector.
void sspvar_portsetting_tag_port(const uint16_t* a, tag_result* res, http_request*) {
    res->type = TAG_NONE;
    const int n = web_uport_count();
    // The second half starts after the larger first half when the count is odd: with 5 ports, row
    // 0 under 29 gives 0 + 3 + 1 = port 4. Any other a[2] gives 0, which the range check rejects.
    const int p = a[2] == 26 ? a[0] + 1 : a[2] == 29 ? a[0] + (n - n / 2) + 1 : 0;
    if (p < 1 || p > n) return;
    int flag = 0;
    switch (a[1]) {
    case 25:
        if (vyx_vlanmgr_drop_non1q_get(uport_lport(p), &flag) != 0)
            log_printf(1, LOG_VLAN, "get Drop Non 1Q : vyx_vlanmgr_drop_non1q_get failed");
        else if (flag) {
            res->type = TAG_STRING;
            res->value.text = "checked";
        }
        break;
    case 27:
        if (vyx_vlanmgr_protected_port_get(uport_lport(p), &flag) != 0)
            log_printf(1, LOG_VLAN, "get potected port : vyx_vlanmgr_protected_port_get failed");
        else if (flag) {
            res->type = TAG_STRING;
            res->value.text = "checked";
        }
        break;
    case 28:
        res->type = TAG_INT;
        res->value.number = portmgr_pvid_get(p - 1);
        break;
    default:
        break;
    }
}

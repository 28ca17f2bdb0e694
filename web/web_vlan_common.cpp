// Shared pieces of the VLAN pages: conversions between membership strings,
// port masks and bitmaps, the comma-list splitter, trunk consistency and
// PVID re-homing, and the membership update every membership form uses.
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_port_prop.h"
#include "managers/portmgr.h"
#include "managers/trunkmgr.h"
#include "managers/vlanmgr.h"
#include "switchapi/bcm_error.h"
#include "web/httpd.h"
#include "web/web_vlan.h"

// Converts membership strings to port masks and bitmaps and back, and holds the membership update
// that the forms share. User ports count from 1 while string positions, mask bits and port manager
// indexes count from 0, so p and p - 1 stand side by side throughout. The update checks trunks,
// moves PVIDs and then sets the VLAN, in that order. The count below bounds the port loops, and
// its clamp to 0..64 keeps them inside the two-word mask.
int web_uport_count() {
    int n = board_info.uport_count;
    return n < 0 ? 0 : n > 64 ? 64 : n;
}

int32_t web_form_int(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;  // lists are separated by ", "
    bool negative = false;
    // The comparison reads the sign and the same expression steps past it: "-5" sets negative,
    // "+5" only moves on to the digit.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    long long v = 0;
    // Because growth stops past INT32_MAX, v never exceeds 21474836479 and cannot overflow.
    // "99999999999" stops at 9999999999 and is then clamped to 2147483647.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v <= INT32_MAX) v = v * 10 + (*p - '0');  // stops growing once out of range
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

void web_vlan_string_to_upbmp(const char* text, upbmp* members, upbmp* untagged) {
    upbmp_clear(members);
    upbmp_clear(untagged);
    const int n = web_uport_count();
    // A short string leaves the remaining ports out, and a null text gives two empty bitmaps.
    for (int i = 0; i < n && text && text[i]; ++i) {
        if (text[i] == '2') upbmp_add(members, i + 1);
        if (text[i] == '1') {
            // An untagged port goes into both sets, as untagged is a subset of the members.
            upbmp_add(members, i + 1);
            upbmp_add(untagged, i + 1);
        }
    }
}

void web_vlan_string_to_mask(const char* text, web_port_mask* members, web_port_mask* untagged,
                             web_port_mask* all) {
    *members = *untagged = *all = web_port_mask{};
    const int n = web_uport_count();
    // This mask holds every user port whatever the text says, even when the text is null.
    for (int p = 1; p <= n; ++p) web_mask_set(all, p);
    for (int i = 0; i < n && text && text[i]; ++i) {
        if (text[i] == '2') web_mask_set(members, i + 1);
        if (text[i] == '1') {
            web_mask_set(members, i + 1);
            web_mask_set(untagged, i + 1);
        }
    }
}

void web_vlan_string_of(int vid, char* out) {
    const int n = web_uport_count();
    held_upbmp members(n), untagged(n);
    int rc = vyx_vlanmgr_ports_get(vid, &members.b, &untagged.b);
    for (int p = 1; p <= n; ++p) {
        char c = '0';
        if (rc == 0 && upbmp_test(&members.b, p)) c = '2';
        // Tested after the member set, so a port in both sets ends as '1'. When the manager's read
        // failed, the whole string stays '0'.
        if (rc == 0 && upbmp_test(&untagged.b, p)) c = '1';
        out[p - 1] = c;
    }
    out[n] = 0;
}

// The splitter's state: the next field and the end of the text.
static char* token_next = nullptr;
static char* token_end = nullptr;

char* web_token_next(char* text, const char* delimiters) {
    if (text) {
        size_t len = std::strlen(text);
        for (size_t i = 0; i < len; ++i)
            if (std::strchr(delimiters, text[i])) text[i] = 0;
        token_end = text + len;
        // The delimiters are terminators by now, so strlen covers the first field only. For "a,,b"
        // the next position becomes 2 and the end 4; the following call skips the empty field and
        // returns "b".
        token_next = text + std::strlen(text);
        if (token_next < token_end) ++token_next;
        return text;
    }
    while (token_next && token_next < token_end && *token_next == 0) ++token_next;
    if (!token_next || token_next >= token_end) return nullptr;
    char* field = token_next;
    token_next += std::strlen(field);
    if (token_next < token_end) ++token_next;
    return field;
}

void web_port_list_text(const web_port_mask* mask, char* out, int size) {
    const int n = web_uport_count();
    int used = 0;
    out[0] = 0;
    // snprintf returns the length it wanted, so a cut entry pushes used to size or beyond and ends
    // the loop.
    for (int p = 1; p <= n && used < size; ++p) {
        if (!web_mask_test(mask, p)) continue;
        // The last two user ports get the G names: with n = 26, port 24 prints " 24,", 25 prints "
        // G1," and 26 prints " G2,".
        int w = p < n - 1 ? std::snprintf(out + used, size_t(size - used), " %d,", p)
                          : std::snprintf(out + used, size_t(size - used), " %s,", p == n ? "G2" : "G1");
        if (w < 0) break;
        used += w;
    }
}

int web_vlan_trunk_split(const web_port_mask* members) {
    const int n = web_uport_count();
    const int trunks = board_info.max_trunk_groups > 0 ? board_info.max_trunk_groups : 0;
    for (int t = 0; t < trunks; ++t) {
        upbmp bmp{};
        // A trunk whose members cannot be read is skipped and does not block the change.
        if (trunkmgr_trunk_members_get(t, &bmp) != 0) continue;
        int count = 0, in = 0;
        for (int p = 1; p <= n; ++p)
            if (upbmp_test(&bmp, p)) {
                ++count;
                if (web_mask_test(members, p)) ++in;
            }
        upbmp_free(&bmp);
        // A trunk wholly outside the mask passes as well. With ports 3 and 4 in trunk id 0 and
        // only port 3 in the mask, in is 1, count is 2 and the result is 1.
        if (in > 0 && in != count) return t + 1;
    }
    return 0;
}

void web_vlan_pvid_rehome(int vid, const web_port_mask* ports) {
    const int n = web_uport_count();
    for (int p = 1; p <= n; ++p) {
        if (!web_mask_test(ports, p) || portmgr_pvid_get(p - 1) != vid) continue;
        int pvid = 1;
        // Walks from the end of the table, so the last entry that holds the port wins.
        for (int i = vyx_vlanmgr_count_get() - 1; i >= 0; --i) {
            int other = vyx_vlanmgr_vid_get(i);
            if (other == vid) continue;
            if (vyx_vlanmgr_port_is_member(other, p) == 1) {
                pvid = other;
                break;
            }
        }
        // The PVID is held twice, in the switch and in the port manager, and both are changed
        // together.
        bcmx_port_untagged_vlan_set(uport_lport(p), bcm_vlan_t(pvid));
        portmgr_pvid_set(p - 1, pvid);
    }
}

int web_vlan_error_page(http_event* ev, http_request* r, int code) {
    // Only codes from -18 to 0 are passed to bcm_errmsg; any other gets the fixed text.
    const char* text = code <= 0 && code >= -18 ? bcm_errmsg(code) : "Unknown error";
    return web_error_page(ev, r, "VLAN", text, " Retry ", "history.go(-1)");
}

int web_vlan_port_is_shared(int port) {
    int count = 0;
    for (int i = 0; i < vyx_vlanmgr_count_get(); ++i)
        if (vyx_vlanmgr_port_is_member(vyx_vlanmgr_vid_get(i), port) == 1) ++count;
    return count >= 2;
}

int web_vlan_members_update(http_event* ev, http_request* r, int vid, const char* text) {
    const int n = web_uport_count();
    char old_text[72];
    web_vlan_string_of(vid, old_text);
    web_port_mask old_members, old_untagged, all, members, untagged;
    web_vlan_string_to_mask(old_text, &old_members, &old_untagged, &all);
    web_vlan_string_to_mask(text, &members, &untagged, &all);
    // Checked while nothing has changed yet, so a refusal needs no undoing.
    if (int t = web_vlan_trunk_split(&members)) {
        char message[96];
        std::snprintf(message, sizeof message, "All trunk %d members don't belong to this vlan %d", t, vid);
        return web_error_page(ev, r, "Set VLAN", message, " Retry ", "history.go(-1)");
    }
    web_port_mask leaving{};
    // Only ports that lose membership need a new PVID: from "2110" to "2010" just port 2 is
    // leaving.
    for (int p = 1; p <= n; ++p)
        if (web_mask_test(&old_members, p) && !web_mask_test(&members, p)) web_mask_set(&leaving, p);
    char log_text[512];
    int used = std::snprintf(log_text, sizeof log_text, "Set Vlan : VLAN ID = %d, ", vid);
    if (members.w[0] | members.w[1]) {
        char list[240];
        web_port_list_text(&members, list, sizeof list);
        used += std::snprintf(log_text + used, sizeof log_text - size_t(used), "member port =%s", list);
    }
    // used may exceed the buffer after a cut text, and the unsigned size below would then wrap.
    if ((untagged.w[0] | untagged.w[1]) && used < int(sizeof log_text)) {
        char list[240];
        web_port_list_text(&untagged, list, sizeof list);
        std::snprintf(log_text + used, sizeof log_text - size_t(used), "untagger member port =%s", list);
    }
    held_upbmp m(n), u(n);
    web_vlan_string_to_upbmp(text, &m.b, &u.b);
    // PVIDs move first: the manager lets no port leave the VLAN of its PVID.
    // A refused change is reported and the PVIDs go back, rather than the
    // page showing a change that did not happen.
    int old_pvid[64];
    for (int p = 1; p <= n; ++p) old_pvid[p - 1] = portmgr_pvid_get(p - 1);
    web_vlan_pvid_rehome(vid, &leaving);
    if (int rc = vyx_vlanmgr_set(vid, &m.b, &u.b); rc != 0) {
        // Only ports that the re-homing moved are written back.
        for (int p = 1; p <= n; ++p)
            if (portmgr_pvid_get(p - 1) != old_pvid[p - 1]) {
                bcmx_port_untagged_vlan_set(uport_lport(p), bcm_vlan_t(old_pvid[p - 1]));
                portmgr_pvid_set(p - 1, old_pvid[p - 1]);
            }
        return web_vlan_error_page(ev, r, rc);
    }
    settings_save_item("vlan");
    // The re-homing may have changed PVIDs, so the port settings are saved along with the VLAN
    // table.
    settings_save_item("portconf");
    log_printf(2, LOG_VLAN, "%s", log_text);
    return 0;
}

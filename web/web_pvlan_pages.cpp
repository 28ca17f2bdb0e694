// The port-based VLAN pages: the list of port groups, one group's
// description and members, and deleting a group.
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "managers/vlanmgr.h"
#include "switchapi/bcm_error.h"
#include "web/httpd.h"
#include "web/web_vlan.h"

namespace {

constexpr int PVLAN_COLUMNS = 13;

// The handler's own address serves as the key of the request's store: it is unique in the program
// and needs no extra variable. Writer and reader both have to go through this function.
const void* key_group() { return reinterpret_cast<const void*>(ssphandler_showaddpvlan_cgi); }

// Gives the group number counted from 1, as posted; it may name a group that does not exist yet.
// Without a kept value, group 1 is shown.
int shown_group(http_request* r) {
    const void* p = httpd_reqdata_find(r, key_group());
    int32_t g = 1;
    if (p) std::memcpy(&g, p, sizeof g);
    return g;
}

int web_pvlan_error_page(http_event* ev, http_request* r, int code) {
    const char* text = code <= 0 && code >= -18 ? bcm_errmsg(code) : "Unknown error";
    return web_error_page(ev, r, "PVLAN", text, " Retry ", "history.go(-1)");
}

// Both changing handlers finish here, so a successful add or delete ends on the list of groups.
int serve_list(http_event* ev, http_request* r) {
    ev->page = httpd_page_lookup(r, "pvlanview.htm", nullptr);
    return 1;
}

// Shared by both tag functions, and the results point into it, so a text is valid only until the
// next tag is formatted.
char pvlan_buffer[512];

}  // namespace

int ssphandler_showaddpvlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Without a field the form is for a new group: with 3 groups present it opens for number 4.
    // That number is above the count, so the tags find no such group and leave the description and
    // the boxes empty.
    const int32_t g = ev->argc > 0 ? web_form_int(web_form_value(ev, 0)) : vyx_vlanmgr_count_get() + 1;
    if (void* p = httpd_reqdata_alloc(r, key_group(), sizeof g)) std::memcpy(p, &g, sizeof g);
    ev->page = httpd_page_lookup(r, "addpvlan.htm", nullptr);
    ev->flags = 0;
    return 1;
}

int ssphandler_addpvlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int group = web_form_int(web_form_value(ev, 0));
    const char* descr = web_form_value(ev, 1);
    // A description of exactly the maximum length is accepted; the tags keep one more byte for its
    // end.
    if (std::strlen(descr) > size_t(VLANMGR_NAME_MAX)) {
        char message[64];
        std::snprintf(message, sizeof message, "Description exceeds %d characters.", VLANMGR_NAME_MAX);
        return web_error_page(ev, r, "VLAN Setting", message, " Retry ", "history.go(-1)");
    }
    const int n = web_uport_count();
    held_upbmp members(n), untagged(n);
    // Without memory for the port masks the post ends before anything has changed.
    if (!members.b.bits || !untagged.b.bits) return 0;
    const char* text = web_form_value(ev, 2);
    // Character i stands for port i + 1, so "101" means ports 1 and 3. A short text leaves the
    // remaining ports out, and characters beyond the last port are not read.
    for (int i = 0; i < n && text[i]; ++i)
        if (text[i] == '1') upbmp_add(&members.b, i + 1);
    // Asked before the group is written, so a selection that splits a trunk is refused with the
    // group unchanged.
    if (vyx_vlanmgr_pvlan_trunk_check(group, &members.b, &untagged.b) != 0) {
        char message[96];
        std::snprintf(message, sizeof message, "All members of a trunk must be in the same PVLAN %d Group", group);
        return web_error_page(ev, r, "PVLAN", message, " Retry ", "history.go(-1)");
    }
    if (int rc = vyx_vlanmgr_pvlan_group_set(group, descr, &members.b); rc != 0) return web_pvlan_error_page(ev, r, rc);
    settings_save_item("pvlan");
    return serve_list(ev, r);
}

int ssphandler_delpvlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (int rc = vyx_vlanmgr_pvlan_group_delete(web_form_int(web_form_value(ev, 0))); rc != 0)
        return web_pvlan_error_page(ev, r, rc);
    settings_save_item("pvlan");
    return serve_list(ev, r);
}

// Rows of 13 ports, as many as the board needs; a row's columns stop at
// the last port.
int ssploop_pvlan_tag_row(const uint16_t*, uint16_t counter, http_request*) {
    return counter * PVLAN_COLUMNS < web_uport_count();
}
int ssploop_pvlan_tag_column(const uint16_t* a, uint16_t counter, http_request*) {
    // The second test shortens the last row. With 28 ports, row 2 starts at index 26 and has two
    // columns, for ports 27 and 28.
    return counter < PVLAN_COLUMNS && a[0] * PVLAN_COLUMNS + counter < web_uport_count();
}

void sspvar_addpvlan_tag_info(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int g = shown_group(r);
    // Groups count from 1 on the page but from 0 in the manager. The lower bound keeps a posted 0
    // or negative number from becoming a negative index at g - 1.
    const bool present = g >= 1 && vyx_vlanmgr_count_get() >= g;
    switch (a[0]) {
    case 0:
        res->type = TAG_INT;
        res->value.number = g;
        break;
    case 1:
        std::snprintf(pvlan_buffer, sizeof pvlan_buffer, "%02d", g);
        res->type = TAG_STRING;
        res->value.text = pvlan_buffer;
        break;
    case 2: {
        char name[VLANMGR_NAME_MAX + 1] = "";
        if (present && vyx_vlanmgr_name_get_by_index(g - 1, name) == 0) {
            // Forces an end on the text even if the manager filled the whole buffer.
            name[VLANMGR_NAME_MAX] = 0;
            web_tag_escaped(res, r, reinterpret_cast<const void*>(sspvar_addpvlan_tag_info), name, WEB_ESC_ATTR);
        }
        break;
    }
    case 3:
        std::snprintf(pvlan_buffer, sizeof pvlan_buffer, "%02d", a[1] * PVLAN_COLUMNS + a[2] + 1);
        res->type = TAG_STRING;
        res->value.text = pvlan_buffer;
        break;
    case 4:
        // Membership is asked by VLAN id, so the group's index is first turned into its id. The
        // port comes from the cell: row 1, column 2 is 13 + 2 + 1 = 16.
        if (present && vyx_vlanmgr_port_is_member(vyx_vlanmgr_vid_get(g - 1), a[1] * PVLAN_COLUMNS + a[2] + 1) == 1) {
            res->type = TAG_STRING;
            res->value.text = "checked";
        }
        break;
    default:
        break;
    }
}

void sspvar_pvlanview_tag_group(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int i = a[1];
    switch (a[0]) {
    case 2: {
        char name[VLANMGR_NAME_MAX + 1] = "";
        if (vyx_vlanmgr_name_get_by_index(i, name) == 0) name[VLANMGR_NAME_MAX] = 0;
        else name[0] = 0;
        if (name[0]) {
            web_tag_escaped(res, r, reinterpret_cast<const void*>(sspvar_pvlanview_tag_group), name, WEB_ESC_HTML);
        } else {
            res->type = TAG_STRING;
            res->value.text = "&nbsp;";
        }
        break;
    }
    case 4: {
        const int n = web_uport_count();
        upbmp members{};
        int used = 0;
        pvlan_buffer[0] = 0;
        // A successful call fills the mask, and this function must then free it; after a failure
        // there is nothing to free and the cell shows a blank.
        if (vyx_vlanmgr_members_get_by_index(i, &members) == 0) {
            for (int p = 1; p <= n; ++p)
                if (upbmp_test(&members, p))
                    used += std::snprintf(pvlan_buffer + used, sizeof pvlan_buffer - size_t(used), "%02d ", p);
            upbmp_free(&members);
        }
        res->type = TAG_STRING;
        res->value.text = used ? pvlan_buffer : "&nbsp;";
        break;
    }
    case 5:
        res->type = TAG_INT;
        res->value.number = i + 1;
        break;
    default:
        break;
    }
}

// The 802.1Q VLAN pages: mode, the VLAN list by pages, create (one or a
// range), delete, new VLAN with members, ingress filter, default VLAN, and
// the Ports to VLAN membership form; their handlers and template tags.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_vlan.h"
#include "managers/portmgr.h"
#include "managers/vlanmgr.h"
#include "protocols/lacp/lacp.h"
#include "web/httpd.h"
#include "web/web_forms.h"
#include "web/web_vlan.h"

// Form handlers check the posted values, change the VLAN manager's table and then save and log,
// while the tag functions print that table into the page templates. A handler returns 0 when it
// set no page of its own, and 1 after an error page or a page it chose. The two sides meet in the
// request's keyed store, where handlers keep the current VLAN, list page, port and form page for
// the tags to read. Longer tag texts are built in one static buffer, which the next such tag
// overwrites.
void sspvar_vlanlist_tag_row(const uint16_t* args, tag_result* result, http_request* request);

namespace {

// The page handler, the row loop and the row tags all count with this value; if they differed,
// rows would be repeated or lost between pages.
constexpr int VLANS_PER_PAGE = 24;

// Keys of the request's keyed store.
const void* key_current_vid() { return reinterpret_cast<const void*>(ssphandler_showvlan_cgi); }
const void* key_page() { return reinterpret_cast<const void*>(ssphandler_pagevlan_cgi); }
// Different functions have different addresses, so these keys cannot collide. The row tag is
// declared ahead of the namespace so that its address can be taken here.
const void* key_cells() { return reinterpret_cast<const void*>(sspvar_vlanlist_tag_row); }

// The tags' shared text buffer (one request at a time: the "httpd" thread).
char vlan_tag_buffer[1024];

int error_existed(http_event* ev, http_request* r) {
    return web_error_page(ev, r, "Create New Vlan", "Vlan id existed already", " Retry ", "history.go(-1)");
}

// Step 4 of a create: the manager's refusal as a page; 0 on success.
int create_one(http_event* ev, http_request* r, int vid) {
    int rc = vyx_vlanmgr_hw_create(vid);
    if (rc == 0) return 0;
    // Code -6 gets its own page, which names the table's limit; the other codes go to the general
    // VLAN page.
    if (rc == -6) {
        char message[64];
        std::snprintf(message, sizeof message, "Number of VLAN exceeds %d", VLANMGR_MAX);
        return web_error_page(ev, r, "VLAN", message, " Retry ", "history.go(-1)");
    }
    return web_vlan_error_page(ev, r, rc);
}

// VLAN 1 is left out because it is the default that ports fall back to, and 0 and 4095 are
// reserved in 802.1Q.
bool vid_valid(int32_t vid) { return vid >= 2 && vid <= 4094; }

void digits_of_string(const char* s, int n) {
    int used = 0;
    // Leaves room for a comma, a character and the terminator. "120" becomes "1,2,0", and 64 ports
    // take 127 characters.
    for (int p = 0; p < n && used + 2 < int(sizeof vlan_tag_buffer); ++p) {
        if (p) vlan_tag_buffer[used++] = ',';
        vlan_tag_buffer[used++] = s[p];
    }
    vlan_tag_buffer[used] = 0;
}

}  // namespace

// ---- handlers

int ssphandler_createvlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int32_t vid = web_form_int(web_form_value(ev, 0));
    // Text that is not a number was read as 0, so it is refused here together with VIDs out of
    // range.
    if (!vid_valid(vid)) return web_vlan_error_page(ev, r, -13);
    if (vyx_vlanmgr_exists(vid) == 1) {
        log_printf(1, LOG_VLAN, "Create Vlan : Vlan id %d existed already", vid);
        return error_existed(ev, r);
    }
    if (create_one(ev, r, vid)) return 1;
    settings_save_item("vlan");
    return 0;
}

int ssphandler_createmvlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int32_t low = web_form_int(web_form_value(ev, 0)), high = web_form_int(web_form_value(ev, 1));
    if (!vid_valid(low) || !vid_valid(high)) return web_vlan_error_page(ev, r, -13);
    // The whole range is looked at before the first create, so a single VLAN in the way refuses
    // the request with nothing made: 10 to 20 is refused when 15 exists.
    for (int i = 0; i < vyx_vlanmgr_count_get(); ++i) {
        int vid = vyx_vlanmgr_vid_get(i);
        if (vid >= low && vid <= high) return error_existed(ev, r);
    }
    for (int vid = low; vid <= high; ++vid) {
        if (vyx_vlanmgr_exists(vid) == 1) continue;
        if (create_one(ev, r, vid)) return 1;
    }
    settings_save_item("vlan");
    return 0;
}

int ssphandler_delvlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int32_t vid = web_form_int(web_form_value(ev, 0));
    // VLAN 1 and a VID the table does not hold are refused before VLAN 1 or
    // any PVID changes.
    if (vid == 1) return web_vlan_error_page(ev, r, -11);
    if (vyx_vlanmgr_exists(vid) != 1) return web_vlan_error_page(ev, r, -7);
    // Refused before any port moves: management would be cut off.
    if (mgmt_vlan_is(vid)) {
        char message[80];
        std::snprintf(message, sizeof message, "VLAN %d is the management VLAN and can not be deleted", vid);
        return web_error_page(ev, r, "VLAN", message, " Retry ", "history.go(-1)");
    }
    const int n = web_uport_count();
    char one[72];
    // VLAN 1's present membership is the starting text, so its other ports keep their state when
    // the set is written back.
    web_vlan_string_of(1, one);
    // d collects the ports of the VLAN to be deleted, u the ports held by some VLAN other than
    // that one and VLAN 1.
    web_port_mask d{}, u{};
    for (int p = 1; p <= n; ++p)
        if (vyx_vlanmgr_port_is_member(vid, p) == 1) web_mask_set(&d, p);
    for (int i = 0; i < vyx_vlanmgr_count_get(); ++i) {
        int other = vyx_vlanmgr_vid_get(i);
        if (other == vid || other == 1) continue;
        for (int p = 1; p <= n; ++p)
            if (vyx_vlanmgr_port_is_member(other, p) == 1) web_mask_set(&u, p);
    }
    // Ports in d but not in u would be left without a VLAN, so they join VLAN 1 untagged. If VLAN
    // 5 holds ports 1 and 2 and VLAN 7 holds port 2, only port 1 is added.
    for (int p = 1; p <= n; ++p)
        if (web_mask_test(&d, p) && !web_mask_test(&u, p)) one[p - 1] = '1';
    {
        held_upbmp m(n), un(n);
        web_vlan_string_to_upbmp(one, &m.b, &un.b);
        // VLAN 1 takes in these ports before the PVIDs move, because the re-homing looks up
        // memberships and falls back to PVID 1.
        vyx_vlanmgr_set(1, &m.b, &un.b);
    }
    web_port_mask all{};
    // All ports are offered, not just the members in d, so a PVID that points at this VLAN without
    // membership moves too.
    for (int p = 1; p <= n; ++p) web_mask_set(&all, p);
    web_vlan_pvid_rehome(vid, &all);
    // Deleted last, after its ports and the PVIDs pointing at it have been given another VLAN.
    if (int rc = vyx_vlanmgr_delete(vid); rc != 0) {
        log_printf(1, LOG_VLAN, "Remove Vlan : bcmx_vlan_destroy vid = %d failed", vid);
        return web_vlan_error_page(ev, r, rc);
    }
    settings_save_item("vlan");
    settings_save_item("portconf");
    log_printf(2, LOG_VLAN, "Remove Vlan : VLAN ID = %d", vid);
    return 0;
}

int ssphandler_newvlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int32_t vid = web_form_int(web_form_value(ev, 0));
    if (!vid_valid(vid)) return web_vlan_error_page(ev, r, -13);
    if (vyx_vlanmgr_exists(vid) == 1) {
        log_printf(1, LOG_VLAN, "Create Vlan : Vlan id %d existed already", vid);
        return error_existed(ev, r);
    }
    // The new VID becomes the current VLAN, which the membership tags read later in this request.
    web_keep_int(r, key_current_vid(), vid);
    const char* text = web_form_value(ev, 1);
    web_port_mask members, untagged, all;
    web_vlan_string_to_mask(text, &members, &untagged, &all);
    // Tested before the create, so a membership that splits a trunk does not leave an empty VLAN
    // behind.
    if (int t = web_vlan_trunk_split(&members)) {
        char message[96];
        std::snprintf(message, sizeof message, "All trunk %d members don't belong to this vlan %d", t, vid);
        return web_error_page(ev, r, "VLAN", message, " Retry ", "history.go(-1)");
    }
    if (create_one(ev, r, vid)) return 1;
    char log_text[512], list[240];
    // The log line is put together here but written only at the end, so a refused create does not
    // log a new VLAN.
    int used = std::snprintf(log_text, sizeof log_text, "New Vlan : VLAN ID = %d, ", vid);
    if (members.w[0] | members.w[1]) {
        web_port_list_text(&members, list, sizeof list);
        used += std::snprintf(log_text + used, sizeof log_text - size_t(used), "member port =%s", list);
    }
    if (untagged.w[0] | untagged.w[1]) {
        web_port_list_text(&untagged, list, sizeof list);
        std::snprintf(log_text + used, sizeof log_text - size_t(used), "untagger member port =%s", list);
    }
    const int n = web_uport_count();
    held_upbmp m(n), u(n);
    web_vlan_string_to_upbmp(text, &m.b, &u.b);
    vyx_vlanmgr_set(vid, &m.b, &u.b);
    settings_save_item("vlan");
    log_printf(2, LOG_VLAN, "%s", log_text);
    return 0;
}

int ssphandler_switchpage_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int32_t mode = web_form_int(web_form_value(ev, 0));
    vyx_vlanmgr_mode_set(mode, 1);
    // The posted mode picks the next page: 0 leads to the VLAN list, any other value to the
    // port-based view. Returning 1 marks that the handler has set the page itself.
    ev->page = httpd_page_lookup(r, mode != 0 ? "pvlanview.htm" : "vlanlist.htm", nullptr);
    ev->flags = 0;
    return 1;
}

int ssphandler_pagevlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int32_t cur = web_form_int(web_form_value(ev, 0));
    // A second field of 1 means forward and any other value means back, counted from the page
    // number the form posted.
    int32_t page = web_form_int(web_form_value(ev, 1)) == 1 ? cur + 1 : cur - 1;
    // Kept within the table, whatever the form posted.
    int count = vyx_vlanmgr_count_get();
    // Pages count from 0: 24 VLANs give (24 - 1) / 24 = 0, 25 give 1, and an empty table gives 0.
    int last = count > 0 ? (count - 1) / VLANS_PER_PAGE : 0;
    // A posted page outside the table goes to the nearest end whichever direction was asked: with
    // last = 2, cur = 9 gives page 2.
    if (cur < 0 || cur > last) page = cur < 0 ? 0 : last;
    // Stepping back from the first page stays there, as does stepping forward from the last.
    if (page < 0) page = 0;
    if (page > last) page = last;
    web_keep_int(r, key_page(), page);
    return 0;
}

int ssphandler_showvlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Changes nothing in the VLAN table; the VID is only kept for the tags that describe the
    // current VLAN.
    web_keep_int(r, key_current_vid(), web_form_int(web_form_value(ev, 0)));
    return 0;
}

int ssphandler_new_default_vid_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1) return 0;
    // Cut to the 16 bits of a VLAN id. A result of 0, which text without a number also gives, ends
    // the request with no change and no error page.
    int vid = web_form_int(web_form_value(ev, 0)) & 0xffff;
    if (vid == 0) return 0;
    if (bcmx_vlan_default_set(bcm_vlan_t(vid)) != 0) {
        log_printf(1, LOG_VLAN, "Change Default VLAN ID : Can't set default vlan id!");
        return web_error_page(ev, r, "Change Default VLAN ID", "Can't set default vlan id!", " Retry ",
                              "history.go(-1)");
    }
    settings_save_item("vlan");
    log_printf(2, LOG_VLAN, "Change Default VLAN ID : Default VID = %d", vid);
    return 0;
}

int ssphandler_vlaningressfilter_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int32_t mode = web_form_int(web_form_value(ev, 0));
    if (mode < 0 || mode > 2) return web_vlan_error_page(ev, r, -13);
    for (int p = 1; p <= web_uport_count(); ++p) {
        // The mode is set port by port; the first port that refuses ends the loop with an error
        // page, and the save below is not reached.
        if (vyx_vlanmgr_ingress_filter_set(uport_lport(p), mode) != 0) {
            log_printf(1, LOG_VLAN, "Apply VLAN Ingress Filter : vyx_vlanmgr_ingress_filter_set failed");
            return web_error_page(ev, r, "Apply VLAN Ingress Filter", "vyx_vlanmgr_ingress_filter_set failed",
                                  " Retry ", "history.go(-1)");
        }
    }
    log_printf(2, LOG_VLAN, "Apply VLAN Ingress Filter.");
    settings_save_item("ingressfilter");
    return 0;
}

int ssphandler_setvlan_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int32_t vid = web_form_int(web_form_value(ev, 0));
    const char* values = web_form_value(ev, 1);
    // Without "isavlan" (the older edit page) no port is being excluded.
    char isavlan[HTTP_TEXT_SIZE];
    // The splitter writes terminators into the text it is given, so it works on a local copy and
    // not on the form's value.
    std::snprintf(isavlan, sizeof isavlan, "%s", web_form_value(ev, 2));
    const int n = web_uport_count();
    char ports[400];
    int used = 0;
    ports[0] = 0;
    int port = 1;
    // The field's position is the port number, first field for port 1. Stepping port in the loop
    // header means that continue moves it on too.
    for (char* f = web_token_next(isavlan, ","); f && port <= n; f = web_token_next(nullptr, ","), ++port) {
        // A port may leave when it is in two VLANs or more, since one still remains; only ports
        // with no other VLAN are collected.
        if (web_form_int(f) == 0 || web_vlan_port_is_shared(port)) continue;
        // The names follow the log lines, with G1 and G2 for the last two ports: ports 3 and 26 of
        // 26 give "3,G2".
        int w = port < n - 1 ? std::snprintf(ports + used, sizeof ports - size_t(used), "%s%d", used ? "," : "", port)
                             : std::snprintf(ports + used, sizeof ports - size_t(used), "%sG%d", used ? "," : "",
                                             port == n ? 2 : 1);
        // used advances only when a piece fitted whole, so the room computed from it stays above
        // zero.
        if (w > 0 && used + w < int(sizeof ports)) used += w;
    }
    // One collected port is enough to refuse the whole form, and this happens before any
    // membership changes.
    if (used) {
        char message[480];
        std::snprintf(message, sizeof message, "Port:%s.Only belong to vlan %d", ports, vid);
        return web_error_page(ev, r, "Set VLAN", message, " Retry ", "history.go(-1)");
    }
    web_keep_int(r, key_current_vid(), vid);
    return web_vlan_members_update(ev, r, vid, values);
}

// ---- tags

int ssploop_vlan_tag_all(const uint16_t*, uint16_t counter, http_request*) {
    return counter < vyx_vlanmgr_count_get();
}

int ssploop_vlanlist_tag_page(const uint16_t*, uint16_t counter, http_request* r) {
    int32_t page = 0;
    page = web_kept_int(r, key_page(), page);
    // Ends at a full page or at the end of the table, whichever comes first. With 30 VLANs, page 1
    // has rows for counters 0 to 5.
    return counter < VLANS_PER_PAGE && page * VLANS_PER_PAGE + counter < vyx_vlanmgr_count_get();
}

// The fallback applies when no handler kept a VLAN. Tags that print, compare or disable by VID
// pass 1; the membership strings pass 0, which gives them all '0'.
static int32_t current_vid(http_request* r, int32_t fallback) {
    int32_t vid = fallback;
    vid = web_kept_int(r, key_current_vid(), vid);
    return vid;
}

namespace {
// The link aggregation group of a user port: the actor admin key when LACP
// runs on the port, else -1. LAG k (1 to 3) is every port with key k.
int vlan_port_lag(int port) {
    // Only the return code is wanted, so no place for the port's details is passed.
    if (FE_LamGetPortInfo(port - 1, nullptr) != 0) return -1;
    uint16_t key = 0;
    if (FE_LamGetPortAdminKey(port - 1, &key) != 0) return -1;
    return key;
}
}  // namespace

void sspvar_vlan_tag_info(const uint16_t* a, tag_result* res, http_request* r) {
    // Starts as no output, so a case that breaks early or an unknown tag number prints nothing.
    res->type = TAG_NONE;
    const int n = web_uport_count();
    switch (a[0]) {
    case 0:
    case 1:
        web_tag_int(res, vyx_vlanmgr_vid_get(a[1]));
        break;
    case 2: {
        int flag = 0;
        // a[1] counts ports from 0. The box is checked for a flag of 0, and a failed read counts
        // as 0 as well.
        if (vyx_vlanmgr_protected_port_get(uport_lport(a[1] + 1), &flag) != 0) {
            log_printf(1, LOG_VLAN, "get potected port : vyx_vlanmgr_protected_port_get failed");
            flag = 0;
        }
        if (!flag) web_tag_const(res, "checked");
        break;
    }
    case 3:
        web_tag_int(res, vyx_vlanmgr_default_vid_get());
        break;
    case 5:
        web_tag_const(res, vyx_vlanmgr_mode_get() == VLANMGR_MODE_PORT ? "port-based" : "8021q");
        break;
    case 7:
        web_tag_int(res, vyx_vlanmgr_mode_get() == VLANMGR_MODE_1Q ? 4094 : 8);
        break;
    case 18:
        web_tag_int(res, current_vid(r, 1));
        break;
    case 19: {
        char s[72];
        std::memset(s, '0', sizeof s);
        // Only VLAN 1 gets this view of the ports' places in other VLANs; for any other current
        // VLAN the string stays all '0'.
        if (current_vid(r, 0) == 1) {
            for (int i = 0; i < vyx_vlanmgr_count_get(); ++i) {
                int vid = vyx_vlanmgr_vid_get(i);
                if (vid == 1) continue;
                char other[72];
                web_vlan_string_of(vid, other);
                // A later VLAN overwrites an earlier one: a port that is '2' in one VLAN and '1'
                // in a later table entry ends as '1'.
                for (int p = 0; p < n; ++p)
                    if (other[p] != '0') s[p] = other[p];
            }
        }
        digits_of_string(s, n);
        web_tag_const(res, vlan_tag_buffer);
        break;
    }
    case 20: {
        char s[72];
        int32_t vid = current_vid(r, 0);
        // Without a current VLAN the manager is not asked and every port reads as '0'.
        if (vid >= 1) web_vlan_string_of(vid, s);
        else std::memset(s, '0', sizeof s);
        digits_of_string(s, n);
        web_tag_const(res, vlan_tag_buffer);
        break;
    }
    case 21: {
        // LAG a1's ports in the current VLAN: '5' tagged, '4' untagged,
        // '3' not a member; every other port '0'.
        char s[72];
        std::memset(s, '0', sizeof s);
        int32_t vid = current_vid(r, 0);
        if (vid >= 1) {
            char m[72];
            web_vlan_string_of(vid, m);
            // With LAG 2 on ports 5 and 6, port 5 tagged and port 6 outside the VLAN, those two
            // places become '5' and '3'.
            for (int p = 1; p <= n; ++p)
                if (vlan_port_lag(p) == a[1]) s[p - 1] = m[p - 1] == '2' ? '5' : m[p - 1] == '1' ? '4' : '3';
        }
        digits_of_string(s, n);
        web_tag_const(res, vlan_tag_buffer);
        break;
    }
    case 24:
    case 30: {
        // Tag 24 counts from port 1 and tag 30 from the second half, the first half being larger
        // when n is odd: for n = 25 or 26, a[2] = 0 under tag 30 is port 14.
        int port = a[0] == 24 ? a[2] + 1 : a[2] + (n - n / 2) + 1;
        if (port > n) break;
        int vid = vyx_vlanmgr_vid_get(a[1]);
        int pvid = portmgr_pvid_get(port - 1);
        bool member = vyx_vlanmgr_port_is_member(vid, port) == 1;
        // A VLAN that holds the port becomes an option, selected when it is the PVID. VLAN 1 is
        // also offered, selected, to a port outside it whose PVID is 1; other VLANs print nothing.
        if (member && pvid == vid)
            std::snprintf(vlan_tag_buffer, sizeof vlan_tag_buffer, "<OPTION value=%d selected >%d</OPTION>", vid, vid);
        else if (member)
            std::snprintf(vlan_tag_buffer, sizeof vlan_tag_buffer, "<OPTION  value=%d>%d</OPTION>", vid, vid);
        else if (vid == 1 && pvid == 1)
            std::snprintf(vlan_tag_buffer, sizeof vlan_tag_buffer, "<OPTION value=%d selected >%d</OPTION>", vid, vid);
        else
            break;
        web_tag_const(res, vlan_tag_buffer);
        break;
    }
    case 37: {
        int32_t vid = current_vid(r, 1);
        // VLAN 1, which the delete handler refuses, gives "Disabled", as do a kept 0 and no choice
        // at all.
        if (vid == 0 || vid == 1) web_tag_const(res, "Disabled");
        break;
    }
    default:
        break;
    }
}

void sspvar_vlanlist_tag_row(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int n = web_uport_count();
    int32_t page = 0;
    page = web_kept_int(r, key_page(), page);
    const int count = vyx_vlanmgr_count_get();
    switch (a[0]) {
    case 31:
        web_tag_int(res, page);
        break;
    case 33:
        if (page == 0) web_tag_const(res, "Disabled");
        break;
    case 34:
        // Disabled when no VLAN lies past this page: with 48 VLANs, page 1 ends at 24 + 24 = 48,
        // which is not below the count.
        if (!(page * VLANS_PER_PAGE + VLANS_PER_PAGE < count)) web_tag_const(res, "Disabled");
        break;
    case 35:
        // Turns a row of the page into a table index: row 2 of page 1 is index 26.
        web_tag_int(res, vyx_vlanmgr_vid_get(page * VLANS_PER_PAGE + a[1]));
        break;
    case 36:
    case 4: {
        // Tag 36 draws the cells of a listed VLAN and tag 4 those of the default VLAN; apart from
        // colours, labels and the row break they share the code below.
        int vid = a[0] == 36 ? vyx_vlanmgr_vid_get(page * VLANS_PER_PAGE + a[1]) : vyx_vlanmgr_default_vid_get();
        if (vid < 1) break;
        // The tag handles one port per call, so the membership is kept in the request's store
        // between calls: n bytes for the ports and one more, cells[n], as a running count.
        uint8_t* cells = static_cast<uint8_t*>(httpd_reqdata_find(r, key_cells()));
        if (!cells) cells = static_cast<uint8_t*>(httpd_reqdata_alloc(r, key_cells(), size_t(n) + 1));
        if (!cells) break;
        // Port index 0 reloads the membership and clears the count, so a row must begin with it;
        // otherwise the cells of the VLAN drawn before would be used.
        if (a[2] == 0) {
            std::memset(cells, 0, size_t(n) + 1);
            char s[72];
            web_vlan_string_of(vid, s);
            for (int p = 0; p < n; ++p) cells[p] = s[p] == '2' ? 2 : s[p] == '1' ? 1 : 0;
        }
        int port = a[2] + 1;
        // A port outside the VLAN prints no cell and is not counted either.
        if (port > n || cells[port - 1] == 0) break;
        bool tagged = cells[port - 1] == 2;
        const char* colour = a[0] == 36 ? (tagged ? "#9999FF" : "#CCCCFF") : (tagged ? "#FFCC33" : "#33FFCC");
        char label[8];
        if (a[0] == 36 && port >= n - 1) std::snprintf(label, sizeof label, "G%d", port == n ? 2 : 1);
        else std::snprintf(label, sizeof label, "%02d", port);
        // Counts the cells printed for this VLAN, not the ports passed, so the row tag follows the
        // 26th member.
        ++cells[n];
        const char* tail = cells[n] == 26 ? (a[0] == 36 ? "</TR>" : "<TR>") : "";
        std::snprintf(vlan_tag_buffer, sizeof vlan_tag_buffer, "<TD BGCOLOR=%s>%s</TD>%s", colour, label, tail);
        web_tag_const(res, vlan_tag_buffer);
        break;
    }
    case 38:
        web_tag_int(res, VLANMGR_MAX);
        break;
    case 39:
        // Gives 1 while the table has room for another VLAN and 0 once it is full.
        web_tag_int(res, count >= VLANMGR_MAX ? 0 : 1);
        break;
    case 40:  // the number of user ports, for the pages' scripts
        web_tag_int(res, n);
        break;
    default:
        break;
    }
}

void sspvar_vlan_tag_ingress(const uint16_t* a, tag_result* res, http_request*) {
    res->type = TAG_NONE;
    if (a[0] != 32) return;
    int mode = 0;
    if (vyx_vlanmgr_ingress_filter_get(0, &mode) != 0) {
        log_printf(1, LOG_VLAN, "get VLAN Ingress Filter : vyx_vlanmgr_ingress_filter_get failed");
        mode = 0;
    }
    // a[1] is the mode that one choice on the page stands for, and only the matching one is
    // checked. A failed read counts as mode 0.
    if (mode == a[1]) web_tag_const(res, "checked");
}

// ---- VLAN to Ports

int ssphandler_toport_cgi(http_event* ev, http_request* r);
int ssphandler_setvlantp_cgi(http_event* ev, http_request* r);

namespace {
const void* key_port_id() { return reinterpret_cast<const void*>(ssphandler_toport_cgi); }
const void* key_tp_page() { return reinterpret_cast<const void*>(ssphandler_setvlantp_cgi); }
// These limits size both the text copies and the arrays of parsed numbers. Each stored number
// takes at least one character, so a text within its limit cannot fill more entries than its array
// has.
constexpr size_t TP_VALUES_MAX = 255;
constexpr size_t TP_INFO_MAX = 19;

// The port VLAN list of a user port: per VLAN in table order '1' untagged,
// '2' tagged, '0' not a member, separated by ",".
void port_vlan_list(int port) {
    int used = 0;
    vlan_tag_buffer[0] = 0;
    // After k entries used is 2k - 1, so the room for a comma, a digit and the terminator runs out
    // after 512 VLANs and the list ends there.
    for (int i = 0; i < vyx_vlanmgr_count_get() && used + 2 < int(sizeof vlan_tag_buffer); ++i) {
        char s[72];
        web_vlan_string_of(vyx_vlanmgr_vid_get(i), s);
        if (i) vlan_tag_buffer[used++] = ',';
        // A port out of range, such as the -1 of a LAG without ports, still gives one '0' per
        // VLAN, so the list keeps its length.
        vlan_tag_buffer[used++] = port >= 1 && port <= web_uport_count() ? s[port - 1] : '0';
        vlan_tag_buffer[used] = 0;
    }
}
}  // namespace

int ssphandler_toport_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Only remembers the chosen port or LAG id and the form page; the tags below read them back to
    // fill in the page.
    web_keep_int(r, key_port_id(), web_form_int(web_form_value(ev, 0)));
    web_keep_int(r, key_tp_page(), web_form_int(web_form_value(ev, 1)));
    return 0;
}

namespace {
// The VLAN-to-ports save of a port (pid 1..N) or of a LAG (pid N+1..N+3,
// every port of that LAG): one membership update per changed VLAN.
int vlan_tp_save(http_event* ev, http_request* r, bool lag) {
    const int n = web_uport_count();
    // A short post, an id outside the form's range or texts longer than
    // the page ever sends are refused before anything changes.
    if (ev->argc < 4) return web_vlan_error_page(ev, r, -4);
    const int32_t pid = web_form_int(web_form_value(ev, 0));
    // With n = 26, ids 1 to 26 are ports and 27 to 29 are LAGs, so pid - n gives LAG 1 to 3.
    if (lag ? (pid < n + 1 || pid > n + 3) : (pid < 1 || pid > n)) return web_vlan_error_page(ev, r, -13);
    if (std::strlen(web_form_value(ev, 1)) > TP_VALUES_MAX || std::strlen(web_form_value(ev, 3)) > TP_INFO_MAX)
        return web_vlan_error_page(ev, r, -4);
    // Kept before the updates, so the tags show the same port and form page again.
    web_keep_int(r, key_port_id(), pid);
    web_keep_int(r, key_tp_page(), web_form_int(web_form_value(ev, 2)));
    char values[TP_VALUES_MAX + 1], info[TP_INFO_MAX + 1];
    std::snprintf(values, sizeof values, "%s", web_form_value(ev, 1));
    std::snprintf(info, sizeof info, "%s", web_form_value(ev, 3));
    int vids[TP_VALUES_MAX], states[TP_INFO_MAX];
    int nv = 0, ns = 0;
    // The VID list is used up before the state list is begun, because the splitter has a single
    // state and cannot walk two texts at once.
    for (char* f = web_token_next(values, ","); f; f = web_token_next(nullptr, ","))
        if (int v = web_form_int(f); v != 0 && nv < int(TP_VALUES_MAX)) vids[nv++] = v;
    // States arrive one higher than their meaning, which lets a field that reads as 0 be dropped:
    // 1, 2 and 3 become not a member, untagged and tagged.
    for (char* f = web_token_next(info, ","); f; f = web_token_next(nullptr, ","))
        if (int t = web_form_int(f); t != 0 && ns < int(TP_INFO_MAX)) states[ns++] = t - 1;
    // VIDs and states are paired by position, and the shorter list ends the loop.
    for (int k = 0; k < nv && k < ns; ++k) {
        if (states[k] < 0 || states[k] > 2) continue;
        char s[72];
        // The present membership is read and only the characters of this port or LAG are replaced,
        // so other ports keep their state. For port 3 with state 2, "1010" becomes "1020".
        web_vlan_string_of(vids[k], s);
        for (int p = 1; p <= n; ++p)
            if (lag ? vlan_port_lag(p) == pid - n : p == pid) s[p - 1] = char('0' + states[k]);
        // The update has already set its error page when it returns nonzero, so the save just
        // stops there.
        if (web_vlan_members_update(ev, r, vids[k], s)) return 1;
    }
    return 0;
}
}  // namespace

int ssphandler_setvlantp_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    return vlan_tp_save(ev, r, false);
}

int ssphandler_setlagvlantp_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    return vlan_tp_save(ev, r, true);
}

void sspvar_vlantoport_tag_info(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    switch (a[0]) {
    case 6:
        web_tag_int(res, a[1] + 1);
        break;
    case 8:
        web_tag_int(res, vyx_vlanmgr_count_get());
        break;
    case 9: {
        int32_t port = 1;
        port = web_kept_int(r, key_port_id(), port);
        web_tag_int(res, port);
        break;
    }
    case 10: {
        int32_t pid = 1;
        pid = web_kept_int(r, key_port_id(), pid);
        const int n = web_uport_count();
        bool other = false;
        for (int i = 0; i < vyx_vlanmgr_count_get() && !other; ++i) {
            const int vid = vyx_vlanmgr_vid_get(i);
            if (vid == 1) continue;
            char s[72];
            web_vlan_string_of(vid, s);
            // An id up to n is matched as a port, a higher one as a LAG through its key. One port
            // found in a VLAN other than 1 ends both loops.
            for (int p = 1; p <= n && !other; ++p)
                if (s[p - 1] != '0' && (pid <= n ? p == pid : vlan_port_lag(p) == pid - n)) other = true;
        }
        web_tag_int(res, other ? 1 : 0);
        break;
    }
    case 11: {
        // The VLAN list of the LAG's lowest port; all '0' without one.
        int first = -1;
        // a[1] = 0 skips the search, as LAGs count from 1; first then stays -1 and the list is all
        // '0'.
        for (int p = 1; a[1] != 0 && p <= web_uport_count() && first < 0; ++p)
            if (vlan_port_lag(p) == a[1]) first = p;
        port_vlan_list(first);
        web_tag_const(res, vlan_tag_buffer);
        break;
    }
    case 13: {
        int32_t pid = 1;
        pid = web_kept_int(r, key_port_id(), pid);
        // Only a port id is looked up. The tag gives 1 for keys 0 to 3, and 0 for a LAG id, a port
        // without LACP or a higher key.
        const int key = pid <= web_uport_count() ? vlan_port_lag(pid) : -1;
        web_tag_int(res, key >= 0 && key < 4 ? 1 : 0);
        break;
    }
    case 12: {
        int used = 0;
        vlan_tag_buffer[0] = 0;
        // The VIDs come in table order, the same order in which tags 11 and 14 list the states, so
        // entries match by position.
        for (int i = 0; i < vyx_vlanmgr_count_get(); ++i) {
            int w = std::snprintf(vlan_tag_buffer + used, sizeof vlan_tag_buffer - size_t(used), "%s%d", i ? "," : "",
                                  vyx_vlanmgr_vid_get(i));
            if (w < 0 || used + w >= int(sizeof vlan_tag_buffer)) break;
            used += w;
        }
        web_tag_const(res, vlan_tag_buffer);
        break;
    }
    case 14: {
        int32_t port = 1;
        port = web_kept_int(r, key_port_id(), port);
        // A LAG id has no single port to list and gives just "0"; the lists of the LAGs come from
        // tag 11.
        if (port <= web_uport_count()) port_vlan_list(port);
        else std::snprintf(vlan_tag_buffer, sizeof vlan_tag_buffer, "0");
        web_tag_const(res, vlan_tag_buffer);
        break;
    }
    case 15:
        web_tag_int(res, 10);
        break;
    case 16: {
        // The form page starts at 1, unlike the VLAN list's page, which starts at 0.
        int32_t page = 1;
        page = web_kept_int(r, key_tp_page(), page);
        web_tag_int(res, page);
        break;
    }
    case 17: {
        int32_t port = 1;
        port = web_kept_int(r, key_port_id(), port);
        // Below 27 the option index is one less than the id, so port 5 selects index 4; from 27 on
        // they are equal, so 28 selects index 28. Index 26 is never selected.
        if (port < 27 ? a[1] + 1 == port : a[1] == port) web_tag_const(res, "selected");
        break;
    }
    case 22:
        // Without a kept choice the entry of VLAN 1 is the selected one.
        if (vyx_vlanmgr_vid_get(a[1]) == current_vid(r, 1)) web_tag_const(res, "selected");
        break;
    default:
        break;
    }
}

// The address table pages: the ageing time, the MAC address table read
// fifteen entries a page from the snapshot l2dump.cgi takes, the lookup of
// one address, the flush of learnt addresses and the (at most 8) static
// addresses of the MAC-table manager. Every change of a static address saves
// "l2", a change of the ageing time "aging".
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_l2.h"
#include "lport/bcmx_lplist.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_trunk.h"
#include "lport/bcmx_vlan.h"
#include "managers/fdbmgr.h"
#include "managers/mgr_log.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "switchapi/bcm_error.h"
#include "web/web_forms.h"
#include "web/web_l2.h"
#include "web/web_panel.h"
#include "web/web_vlan.h"

namespace {

// Keys of the request's store: the page of the address table and the
// looked-up record.
char l2_key_page, l2_key_lookup;

// The row loop, the row tag and the page tag each turn a page and a row into an index with this
// number, so it has to stay the same for all three.
constexpr int L2_PAGE_ROWS = 15;
// Not a real row: this argument value makes the static table's loop and tag show the looked-up
// record instead. It must stay above every static row number.
constexpr int L2_LOOKUP_ROW = 500;
constexpr int L2_VLAN_LIST_CAPACITY = 64;
constexpr uint32_t L2_FLAG_STATIC = 0x20;
// The same bit as the last entry of L2_MODE_FLAGS, so a static address added in copy mode carries
// it and shows as "HOST" in the dump.
constexpr uint32_t L2_FLAG_COPY_CPU = 0x08;
constexpr uint32_t L2_FLAG_CPU_COS = 0x4000;
constexpr int L2_CPU_COS = 7;
// Address modes of the static form: normal, drop on destination, drop on
// source, copy to the CPU.
constexpr uint32_t L2_MODE_FLAGS[] = {0, 0x04, 0x02, 0x08};

constexpr const char* L2_ADD_TITLE = "ADD L2 Static Address";
constexpr const char* L2_DEL_TITLE = "Delete L2 Static Address";

// User ports run from 1 to this count, and the last two are named G1 and G2.
int l2_ports() { return board_info.uport_count; }

// The result of the error page is handed back so that a handler can return it directly as its own.
int l2_error(http_event* ev, http_request* r, const char* title, const char* message) {
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

// The page and the log take separate texts because they may differ, as they do for a multicast
// address.
int l2_add_refused(http_event* ev, http_request* r, const char* message, const char* log_line) {
    log_printf(LOG_LEVEL_WARNING, LOG_MODULE_L2, "ADD L2 Static Address : %s", log_line);
    return l2_error(ev, r, L2_ADD_TITLE, message);
}

// The INFO line of a static address added or deleted.
void l2_log_change(const char* what, const bcmx_l2_addr_t& a) {
    const uint8_t* m = a.mac;
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_L2, "%s : MAC = %02x-%02x-%02x-%02x-%02x-%02x, vid = %d", what, m[0], m[1],
               m[2], m[3], m[4], m[5], int(a.vid));
}

// No entry in the request's store means page 0, which is what a request that did not come through
// pagel2dump.cgi shows.
int l2_page(http_request* r) {
    const auto* p = static_cast<const int32_t*>(httpd_reqdata_find(r, &l2_key_page));
    return p ? *p : 0;
}

// A port name of the tables: "HOST" for the CPU, else the user port's
// number, "G1" or "G2".
void l2_port_cell(const bcmx_l2_addr_t& a, bool dump, const char* tag, tag_result* result) {
    // The CPU is sorted out first, as only user ports should reach ulpm_to_uport. The port flags
    // count only when valid and CPU are both set. An entry copied to the CPU reads "HOST" in the
    // dump only; the static table still shows its port.
    if (a.lport == BCMX_LPORT_CPU || (bcmx_lport_flags(a.lport) & (BCMX_PORT_F_VALID | BCMX_PORT_F_CPU)) ==
                                         (BCMX_PORT_F_VALID | BCMX_PORT_F_CPU) ||
        (dump && (a.flags & L2_FLAG_COPY_CPU))) {
        web_tag_const(result, "HOST");
        return;
    }
    int uport = 0;
    const int rv = ulpm_to_uport(a.lport, &uport);
    if (rv != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_L2, "%s : ulpm_to_uport failed (lport=%d uport=%d rv=%d).", tag,
                   int(a.lport), uport, rv);
        // The cell is left unset when the port cannot be translated; the other cells of the row do
        // not depend on it.
        return;
    }
    const int n = l2_ports();
    // With 26 ports, 25 gives "G1", 26 gives "G2" and 24 gives the plain number.
    if (uport == n - 1) web_tag_const(result, "G1");
    else if (uport == n) web_tag_const(result, "G2");
    else web_tag_int(result, uport);
}

// One cell of a table row, shared by the static, lookup and dump tables. `number` is the caller's
// row index, counted from 0, and an unknown item leaves the result untouched.
void l2_item(const bcmx_l2_addr_t& a, int item, int number, bool dump, const char* tag, tag_result* result) {
    switch (item) {
    case 0: l2_port_cell(a, dump, tag, result); break;
    case 2: web_tag_int(result, number); break;
    case 3:
        web_tag_const(result, web_mac_text(a.mac));
        break;
    case 4: web_tag_int(result, a.vid); break;
    case 8: web_tag_const(result, (a.flags & L2_FLAG_STATIC) ? "static" : "dynamic"); break;
    default: break;
    }
}

// The VLAN check of the static form: 0, or the refusal already served.
int l2_vlan_check(http_event* ev, http_request* r, int vid) {
    bcmx_lplist_t tagged{}, untagged{};
    if (bcmx_lplist_init(&tagged, L2_VLAN_LIST_CAPACITY, 0) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_L2, "Could not init tagged port list\n");
        return l2_add_refused(ev, r, "bcmx_lplist_init failed!", "bcmx_lplist_init failed!");
    }
    if (bcmx_lplist_init(&untagged, L2_VLAN_LIST_CAPACITY, 0) != 0) {
        // The first list is already held here and has to be released before leaving.
        bcmx_lplist_free(&tagged);
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_L2, "Could not init untagged port list\n");
        return l2_add_refused(ev, r, "bcmx_lplist_init failed!", "bcmx_lplist_init failed!");
    }
    // Only the return code matters; the lists exist because the call needs somewhere to put the
    // ports. Both are freed before the code is looked at, so the refusal and the success path
    // release them alike.
    const int rv = bcmx_vlan_port_get(bcm_vlan_t(vid), &tagged, &untagged);
    bcmx_lplist_free(&tagged);
    bcmx_lplist_free(&untagged);
    if (rv < 0) return l2_add_refused(ev, r, "VLAN ID is not existent!", "VLAN ID is not existent!");
    return 0;
}

// The posted trunk id and rtag count only when the port is a member of that
// trunk and the rtag is the trunk's own distribution; otherwise 0.
void l2_trunk_fields(int uport, const char* tgid_text, const char* rtag_text, bcmx_l2_addr_t* rec) {
    uint32_t tgid = 0, rtag = 0;
    // Port 0 is the CPU and never takes trunk fields. Leaving early keeps the zeros the caller put
    // in the record.
    if (uport <= 0 || !web_form_dec(tgid_text, 0xffff, &tgid) || trunkmgr_port_trunk_get(uport) != int(tgid)) return;
    rec->tgid = int32_t(tgid);
    int psc = 0;
    // The trunk id stays set even when the rtag is refused. For a trunk whose distribution is 3, a
    // posted 3 is stored and a posted 4 leaves rtag at 0.
    if (web_form_dec(rtag_text, 0xffff, &rtag) && bcmx_trunk_psc_get(bcm_trunk_t(tgid), &psc) == 0 &&
        psc == int(rtag))
        rec->rtag = int32_t(rtag);
}

}  // namespace

// 0 passes here, so each caller has to refuse it itself; 70000 or "12a" gives -1.
int web_l2_vid_parse(const char* text, uint32_t* vid) { return web_form_dec(text, 0xffff, vid) ? 0 : -1; }

int ssphandler_aging_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    uint32_t t = 0;
    // An unticked box posts nothing: ageing off.
    if (ev->argc > 0) {
        // A single field is not a complete form, so the timer stays as it is.
        if (ev->argc < 2) return 0;
        // The limit is the largest int, so the casts below cannot turn the time negative.
        if (!web_form_dec(web_form_value(ev, 1), 0x7fffffff, &t)) {
            log_printf(LOG_LEVEL_WARNING, LOG_MODULE_AGING, "Set L2 Table Aging failed : %s", bcm_errmsg(BCM_E_PARAM));
            return l2_error(ev, r, "AGING", bcm_errmsg(BCM_E_PARAM));
        }
    }
    const int rv = bcmx_l2_age_timer_set(int(t));
    if (rv != 0) {
        // bcm_errmsg is asked only for codes from BCM_E_PORT up to 0; a code outside that range
        // gets a fixed text.
        const char* text = rv <= 0 && rv >= BCM_E_PORT ? bcm_errmsg(rv) : "Unknown error";
        log_printf(LOG_LEVEL_WARNING, LOG_MODULE_AGING, "Set L2 Table Aging failed : %s", text);
        return l2_error(ev, r, "AGING", text);
    }
    settings_save_item("aging");
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_AGING, "Set L2 Table Aging : %d second(s)", int(t));
    return 0;
}

int ssphandler_l2dump_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // The table pages read this snapshot by index. Turning a page does not take a new one, so the
    // row numbers carry on from page to page.
    if (fdbmgr_snapshot(1) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_L2, "L2 Address ARL table can't access!");
        return l2_error(ev, r, "L2 Address Dump", "ARL table can't access!");
    }
    return 0;
}

int ssphandler_pagel2dump_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Field 0 is the page being shown and field 1 the direction: 1 goes forward, anything else
    // back. Page 3 with 1 gives 4, and page 0 going back gives -1, which is raised to 0. The sum
    // is 64 bits wide so that the step cannot overflow before the clamp.
    int64_t page = web_form_int(web_form_value(ev, 0));
    page += web_form_int(web_form_value(ev, 1)) == 1 ? 1 : -1;
    if (page < 0) page = 0;
    if (page > INT32_MAX) page = INT32_MAX;
    if (auto* p = static_cast<int32_t*>(httpd_reqdata_alloc(r, &l2_key_page, sizeof(int32_t)))) *p = int32_t(page);
    return 0;
}

int ssphandler_l2lookup_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 2) return 0;
    uint8_t mac[6] = {};
    uint32_t vid = 0;
    if (web_l2_vid_parse(web_form_value(ev, 1), &vid) != 0 || vid == 0 ||
        net_util_macaddr_parse(web_form_value(ev, 0), mac) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_L2, "L2 Address Lookup Invalid MAC address or VLAN ID!");
        return l2_error(ev, r, "L2 Address Lookup", "Invalid MAC address or VLAN ID!");
    }
    bcmx_l2_addr_t found{};
    if (bcmx_l2_addr_get(mac, uint16_t(vid), &found, nullptr) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_L2, "L2 Address Lookup MAC address can't be found!");
        return l2_error(ev, r, "L2 Address Lookup", "MAC address can't be found!");
    }
    // The record is copied into the request's store because `found` ends with this function, while
    // the tags read it later in the same request.
    if (auto* p = static_cast<bcmx_l2_addr_t*>(httpd_reqdata_alloc(r, &l2_key_lookup, sizeof found))) *p = found;
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_L2, "L2 Address Lookup : MAC = %02x:%02x:%02x:%02x:%02x:%02x, vid = %d",
               mac[0], mac[1], mac[2], mac[3], mac[4], mac[5], int(vid));
    return 0;
}

int ssphandler_l2clear_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM) return 0;
    fdbmgr_dynamic_flush();
    return 0;
}

int ssphandler_l2add_cgi(http_event* ev, http_request* r) {
    // The fields are read by position: MAC, port, VLAN, trunk id, rtag, address mode. Any other
    // count is ignored without a change.
    if (ev->code != HTTP_EV_FORM || ev->argc != 6) return 0;
    if (fdbmgr_static_count_get() >= FDBMGR_STATIC_MAX)
        return l2_add_refused(ev, r, "L2 static MAC address full!", "L2 static MAC address full!");
    uint32_t vid = 0;
    // Text that is no id becomes 0 and still goes through the VLAN check. If that lets it pass,
    // the test for 0 below refuses it.
    if (web_l2_vid_parse(web_form_value(ev, 2), &vid) != 0) vid = 0;
    if (int rv = l2_vlan_check(ev, r, int(vid))) return rv;
    bcmx_l2_addr_t rec{};
    if (vid == 0 || net_util_macaddr_parse(web_form_value(ev, 0), rec.mac) != 0)
        return l2_add_refused(ev, r, "Invalid MAC address or VLAN ID!", "Invalid MAC address or VLAN ID!");
    // The lowest bit of the first byte marks a group address: 01:00:5e:00:00:01 is refused,
    // 00:10:20:30:40:50 goes on.
    if (rec.mac[0] & 0x01)
        return l2_add_refused(ev, r, "Multicast MAC address can't be added!", "Multicast MAC address!");
    rec.vid = uint16_t(vid);
    uint32_t uport = 0;
    const bool port_ok = web_form_dec(web_form_value(ev, 1), uint32_t(l2_ports()), &uport);
    // Port 0 stands for the CPU, which needs a class of service and the flag that makes it count.
    // Ports 1 up to the port count are translated to logical ports.
    if (port_ok && uport == 0) {
        rec.lport = BCMX_LPORT_CPU;
        rec.flags = L2_FLAG_CPU_COS;
        rec.cos_dst = L2_CPU_COS;
    } else if (!port_ok || uport_to_ulpm(int(uport), &rec.lport) != 0) {
        return l2_add_refused(ev, r, "Transfer user port number to logical port number failed",
                              "Transfer user port number to logical port number failed!");
    }
    l2_trunk_fields(int(uport), web_form_value(ev, 3), web_form_value(ev, 4), &rec);
    uint32_t mode = 0;
    // The limit 3 is the last index of L2_MODE_FLAGS and has to follow the table's size. Other
    // text falls back to the normal mode.
    if (!web_form_dec(web_form_value(ev, 5), 3, &mode)) mode = 0;
    // The flags are added to those set above: a CPU address in mode 2 ends as 0x4000 | 0x20 | 0x02
    // = 0x4022, a user port's as 0x22.
    rec.flags |= L2_FLAG_STATIC | L2_MODE_FLAGS[mode];
    if (fdbmgr_static_exists(&rec) == 1)
        return l2_add_refused(ev, r, "L2 static MAC address already existed", "L2 static MAC address already existed!");
    if (fdbmgr_static_add(&rec) != 1)
        return l2_add_refused(ev, r, "Add L2 static MAC address failed", "Add L2 static MAC address failed!");
    // Saving comes after the manager has accepted the address, so that the stored item includes
    // it. The manager's calls and the save report success as 1, not 0.
    if (settings_save_item("l2") != 1) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_L2, "ADD L2 Static Address : Can't save to nvram!");
        return l2_error(ev, r, L2_ADD_TITLE, "Can't save to nvram!");
    }
    l2_log_change(L2_ADD_TITLE, rec);
    return 0;
}

int ssphandler_l2del_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 2) return 0;
    bcmx_l2_addr_t rec{};
    uint32_t vid = 0;
    // An unreadable MAC or VLAN ends the request without an error page or a log line.
    if (web_l2_vid_parse(web_form_value(ev, 1), &vid) != 0 || vid == 0 ||
        net_util_macaddr_parse(web_form_value(ev, 0), rec.mac) != 0)
        return 0;
    // Only the MAC and the VLAN are filled in for the delete; the rest of the record stays zero.
    rec.vid = uint16_t(vid);
    if (fdbmgr_static_delete(&rec) != 1) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_L2, "Delete L2 Static Address failed");
        return l2_error(ev, r, L2_DEL_TITLE, "Delete L2 static MAC address failed");
    }
    if (settings_save_item("l2") != 1) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_L2, "Delete L2 Static Address : Save to nvram failed");
        return l2_error(ev, r, L2_DEL_TITLE, "Save to nvram failed");
    }
    l2_log_change(L2_DEL_TITLE, rec);
    return 0;
}

void sspvar_aging_tag_time(const uint16_t* args, tag_result* result, http_request*) {
    int t = 0;
    if (bcmx_l2_age_timer_get(&t) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_AGING, "Failed to get l2 age timer");
        // A failed read shows as ageing off: the box unticked and a time of 0.
        t = 0;
    }
    if (args[0] == 0) web_tag_const(result, t > 0 ? "checked" : "");
    else if (args[0] == 1) web_tag_int(result, t);
}

int ssploop_arl_tag_static(const uint16_t* args, uint16_t counter, http_request* r) {
    // The lookup table has one row at most, and none when this request found no address.
    if (args[0] == L2_LOOKUP_ROW) return counter == 0 && httpd_reqdata_find(r, &l2_key_lookup) ? 1 : 0;
    return counter < fdbmgr_static_count_get() ? 1 : 0;
}

void sspvar_arl_tag_address(const uint16_t* args, tag_result* result, http_request* r) {
    bcmx_l2_addr_t a{};
    if (args[1] == L2_LOOKUP_ROW) {
        const auto* p = static_cast<const bcmx_l2_addr_t*>(httpd_reqdata_find(r, &l2_key_lookup));
        if (!p) return;
        a = *p;
    } else if (fdbmgr_static_get(args[1], &a) != 1) {
        return;
    }
    // The `false` makes the port cell show the configured port even for an address that is copied
    // to the CPU.
    l2_item(a, args[0], args[1], false, "sspvar_arl_tag_address", result);
}

int ssploop_arl_tag_dump(const uint16_t*, uint16_t counter, http_request* r) {
    // With 32 entries, page 2 has indexes 30 and 31; at counter 2 the index is 32 and the loop
    // ends. The product is 64 bits wide because the page may be as large as INT32_MAX.
    return counter < L2_PAGE_ROWS && int64_t(l2_page(r)) * L2_PAGE_ROWS + counter < fdbmgr_count_get(0) ? 1 : 0;
}

void sspvar_arl_tag_dump(const uint16_t* args, tag_result* result, http_request* r) {
    const int64_t index = int64_t(l2_page(r)) * L2_PAGE_ROWS + args[1];
    bcmx_l2_addr_t a{};
    // The index is checked before it is narrowed to int, since a very high page would otherwise
    // wrap to another entry.
    if (index > 0x7fffffff || fdbmgr_snapshot_get(int(index), &a) != 1) return;
    l2_item(a, args[0], int(index), true, "sspvar_arl_tag_dump", result);
}

void sspvar_arl_tag_page(const uint16_t* args, tag_result* result, http_request* r) {
    const int page = l2_page(r);
    switch (args[0]) {
    case 0: web_tag_int(result, page); break;
    case 1: web_tag_const(result, page == 0 ? "Disabled" : ""); break;
    case 2:
        // Disabled once this page reaches the end: with 30 entries page 1 is the last (30 <= 30),
        // with 31 there is a page 2.
        web_tag_const(result, fdbmgr_count_get(0) <= int64_t(page) * L2_PAGE_ROWS + L2_PAGE_ROWS ? "Disabled" : "");
        break;
    default: break;
    }
}

void sspvar_arl_tag_total(const uint16_t*, tag_result* result, http_request*) {
    // The same count limits the dump's rows and its paging, so the total shown agrees with them.
    web_tag_int(result, fdbmgr_count_get(0));
}
void sspvar_arl_tag_static_count(const uint16_t*, tag_result* result, http_request*) {
    web_tag_int(result, fdbmgr_count_get(1));
}
void sspvar_arl_tag_dynamic_count(const uint16_t*, tag_result* result, http_request*) {
    web_tag_int(result, fdbmgr_count_get(2));
}

int ssploop_l2add_tag_port(const uint16_t*, uint16_t counter, http_request*) { return counter < l2_ports() ? 1 : 0; }

void sspvar_l2add_tag_port(const uint16_t* args, tag_result* result, http_request*) {
    // Rows count from 0 and ports from 1, so the CPU's 0 does not come from this loop. With
    // args[2] at 1 the tag gives the plain number, the form l2add.cgi reads; otherwise it gives
    // the label. With 26 ports, row 24 is 25 or "G1".
    const int p = args[1] + 1, n = l2_ports();
    if (args[2] == 1) web_tag_int(result, p);
    else if (p < n - 1) web_tag_const(result, web_port_label(p));
    else if (p == n - 1) web_tag_const(result, "G1");
    else if (p == n) web_tag_const(result, "G2");
}

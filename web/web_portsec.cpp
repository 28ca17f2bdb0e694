// The port security pages: the lock mode of a range of ports, the static
// security MAC addresses of one port (or all) fifteen to a page, adding and
// deleting them, and the summary of every lockable port. Every change saves
// "lockport".
//
// The selected port is one word for the whole switch: whoever chose a port
// last decides what every user's list shows. It only chooses what is shown;
// each change names its own port.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_auth_cosq.h"
#include "lport/bcmx_port.h"
#include "managers/lockport.h"
#include "managers/mgr_log.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "switchapi/bcm_error.h"
#include "web/web_forms.h"
#include "web/web_panel.h"
#include "web/web_security.h"

namespace {

// Keys of the request's store: the form's port pair (chosen port, range
// end) under the key of l2secmac_showport.cgi, and the list's page.
char ps_key_showport, ps_key_page;

// 0 stands for all ports and is also the value at start, so until someone chooses a port the lists
// show every port's entries. Requests read and write this word with relaxed order, which is enough
// because no other data is published through it; a reader that needs one consistent choice must
// load it once.
std::atomic<int> ps_selected{0};

// Page numbers count from 0, so page p covers the list indexes p * 15 to p * 15 + 14; page 2 is 30
// to 44. The entry loop, the entry tag and the last-page test must all use this same size, or rows
// would repeat or go missing between pages.
constexpr int PS_PAGE_ROWS = 15;
// The selected port's logical port when it does not map (-1 means all).
constexpr bcmx_lport_t PS_UNMAPPED = -100;
constexpr const char* PS_ITEM = "lockport";
constexpr const char* PS_MODE_TITLE = "Set Security MAC mode";
constexpr const char* PS_ADD_TITLE = "ADD Static Security MAC Address";
constexpr const char* PS_DEL_TITLE = "Delete Static Security MAC Address";
constexpr const char* PS_MAP_FAILED = "Transfer user port number to logical port number failed";

// The page's security modes (None, Static, Dynamic) as lock modes.
constexpr int PS_LOCK_OF_PAGE_MODE[] = {LOCKPORT_MODE_NONE, LOCKPORT_MODE_STATIC_ACCEPT, LOCKPORT_MODE_DYNAMIC_LIMIT};

// Indexed directly by lock mode, not by the page's three modes, so the order must follow the
// LOCKPORT_MODE values and the upper bound tested in sspvar_secmac_tag_lock must not pass the last
// text.
constexpr const char* PS_MODE_TEXT[] = {"No Security function", "Static Lock", "Static mode with reject function",
                                        "Limited Dynamic Lock", "Dynamic mode with checks SA in ARL"};

int ps_error(http_event* ev, http_request* r, const char* title, const char* message) {
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

// C: the front ports that can be locked (the 10/100 ports).
int ps_lockable() { return lockport_port_count(); }

struct ps_pair {
    int32_t port, port1;
};

// When the store gives no memory the pair is simply not kept, and ps_chosen then falls back to
// port 1 for the rest of the request.
void ps_pair_set(http_request* r, int port, int port1) {
    if (auto* p = static_cast<ps_pair*>(httpd_reqdata_alloc(r, &ps_key_showport, sizeof(ps_pair))))
        *p = ps_pair{port, port1};
}
// Changes the chosen port but leaves a range end already kept in this request as it is; with no
// pair yet, one is made with the end 0. The add and delete forms use it because they post a single
// port.
void ps_pair_first_set(http_request* r, int port) {
    auto* p = static_cast<ps_pair*>(httpd_reqdata_find(r, &ps_key_showport));
    if (p) p->port = port;
    else ps_pair_set(r, port, 0);
}
// The chosen port of the form (1 when none was posted in this request).
int ps_chosen(http_request* r) {
    const auto* p = static_cast<const ps_pair*>(httpd_reqdata_find(r, &ps_key_showport));
    return p ? p->port : 1;
}
// Reads the slot under the key that ssphandler_page_secmac_cgi hands to web_page_step_form. A
// request that posted no page step shows page 0, the first.
int ps_page(http_request* r) {
    const auto* p = static_cast<const int32_t*>(httpd_reqdata_find(r, &ps_key_page));
    return p ? *p : 0;
}

// A port number of these forms: 0 (all) up to the lockable ports.
bool ps_port_parse(const char* text, int* port) {
    uint32_t v = 0;
    // The caller's variable is written only after the text was accepted, so a refused field leaves
    // the caller's starting value in place. The callers rely on the return value to pick their own
    // fallback, such as -1 or the start of the range.
    if (!web_form_dec(text, uint32_t(ps_lockable()), &v)) return false;
    *port = int(v);
    return true;
}

// Both outputs are cleared before the lookup, so a port that does not map reads as mode 0 with
// limit 0 and the tags need no error case of their own.
void ps_mode_of(int uport, int* mode, int* limit) {
    *mode = 0;
    *limit = 0;
    bcmx_lport_t l = -1;
    if (uport_to_ulpm(uport, &l) == 0) lockport_mode_get(l, mode, limit);
}

// The selected port's logical port: -1 for all ports.
bcmx_lport_t ps_selected_lport() {
    // Loaded once, so the test for 0 and the mapping work on the same port even when another
    // user's request changes the selection in between.
    const int sel = ps_selected.load(std::memory_order_relaxed);
    if (sel == 0) return -1;
    bcmx_lport_t l = -1;
    return uport_to_ulpm(sel, &l) == 0 ? l : PS_UNMAPPED;
}

// M: the entries of the selected port's list (every port's when 0).
int ps_entries() {
    // Three cases: all ports take the switch-wide counter that the add and delete handlers keep
    // with lockport_static_count_add, an unmapped port has no entries, and a mapped port has its
    // own list counted. The -1 test has to come first, since -1 is no port lockport_maclist_count
    // could be asked about here.
    const bcmx_lport_t l = ps_selected_lport();
    if (l == -1) return lockport_static_count_get();
    return l == PS_UNMAPPED ? 0 : lockport_maclist_count(l);
}

// The summary's port of row `index` in column `column` (first, second).
int ps_summary_port(int index, int column, int first_column, int second_column) {
    // The ports run down the first column and go on in the second. With 24 lockable ports, row 0
    // holds 1 and 0 + 12 + 0 + 1 = 13, and row 11 holds 12 and 24. With 23, the odd port lengthens
    // the first column: row 0 still gives 1 and 13, but row 11 gives 12 and 24, one past the last
    // port, which the summary tags must treat as a blank cell. An unknown column gives 0.
    const int c = ps_lockable();
    if (column == first_column) return index + 1;
    if (column == second_column) return index + c / 2 + c % 2 + 1;
    return 0;
}

void ps_log_mac(const char* what, const uint8_t* m, int lport) {
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_LOCKPORT, "%s : MAC = %02x-%02x-%02x-%02x-%02x-%02x, lport = %d", what, m[0],
               m[1], m[2], m[3], m[4], m[5], lport);
}

// The logical port of a static security address's port. Port 0 (the CPU,
// -2) and the gigabit ports have no port-lock record, so they are refused
// like a port that does not map.
bool ps_static_port(int uport, bcmx_lport_t* l) {
    // The range test runs before the mapping, so the -1 that the handlers use for an unreadable
    // port is refused without the port map being asked. `l` holds a usable port only when the
    // answer is true.
    return uport >= 1 && uport <= ps_lockable() && uport_to_ulpm(uport, l) == 0;
}
int ps_static_port_refused(http_event* ev, http_request* r, const char* title) {
    log_text(LOG_LEVEL_WARNING, LOG_MODULE_LOCKPORT,
             "Static Security MAC Address : Transfer user port number to logical port number failed!");
    return ps_error(ev, r, title, PS_MAP_FAILED);
}

}  // namespace

int web_portsec_selected() { return ps_selected.load(std::memory_order_relaxed); }

// Only chooses what is shown: nothing is written to the switch and nothing is saved. A first field
// that is no valid port leaves both the pair and the shared selection as they were.
int ssphandler_l2secmac_showport_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int port = 0, port1 = 0;
    if (!ps_port_parse(web_form_value(ev, 0), &port)) return 0;
    // A missing or unreadable range end becomes the chosen port itself, a range of one port.
    if (!ps_port_parse(web_form_value(ev, 1), &port1)) port1 = port;
    // The choice is kept twice for different readers: the pair lasts for this request and feeds
    // the form's option tags through ps_chosen, while ps_selected outlives it and feeds the list
    // and mode tags.
    ps_pair_set(r, port, port1);
    ps_selected.store(port, std::memory_order_relaxed);
    return 0;
}

int ssphandler_page_secmac_cgi(http_event* ev, http_request* r) { return web_page_step_form(ev, r, &ps_key_page); }

// Every field is read before the first port changes, so a post with a bad
// field changes nothing; a port the chip refuses ends the range there.
int ssphandler_port_security_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int port = 0, port1 = 0;
    uint32_t page_mode = 0, limit = 0;
    const bool ports_ok = ps_port_parse(web_form_value(ev, 0), &port) && ps_port_parse(web_form_value(ev, 1), &port1);
    if (!ports_ok) return 0;
    // Pair and selection are stored before the mode and limit are checked, so a post refused
    // further down still moves what the pages show, although no lock mode has changed.
    ps_pair_set(r, port, port1);
    ps_selected.store(port, std::memory_order_relaxed);
    // Port 0 means all ports in the list, but here it only selects: the range loop is not entered
    // and no mode is set. A post with fewer than two fields ends the same way.
    if (ev->argc < 2 || port == 0) return 0;
    // The upper bound 2 is also what keeps page_mode inside PS_LOCK_OF_PAGE_MODE, so a new page
    // mode needs both changed together. The limit is optional: with fewer than four fields it is
    // not read and stays 0.
    const bool fields_ok = web_form_dec(web_form_value(ev, 2), 2, &page_mode) &&
                           (ev->argc < 4 || web_form_dec(web_form_value(ev, 3), LOCKPORT_LIMIT_MAX, &limit));
    // An end below the start is refused and not swapped, so 5 to 3 fails, as does 5 to 0; 5 to 5
    // sets one port.
    if (!fields_ok || port1 < port) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_LOCKPORT, "Set Security MAC mode: Set Security MAC mode failed.\n");
        return ps_error(ev, r, PS_MODE_TITLE, "Set Security MAC mode failed");
    }
    const int n = board_info.uport_count;
    // The ports are changed one by one with no undo. For the range 4 to 7 with port 6 refused, 4
    // and 5 keep the new mode in effect, 6 and 7 are left alone, and the return skips the save
    // below.
    for (int p = port; p <= port1; ++p) {
        bcmx_lport_t l = -1;
        if (uport_to_ulpm(p, &l) != 0) {
            log_text(LOG_LEVEL_ERROR, LOG_MODULE_LOCKPORT,
                     "Set Security MAC mode: Transfer user port number to logical port number failed.\n");
            return ps_error(ev, r, PS_MODE_TITLE, PS_MAP_FAILED);
        }
        if (lockport_mode_set(l, PS_LOCK_OF_PAGE_MODE[page_mode], int(limit)) != 0) {
            if (p >= n - 1)
                log_printf(LOG_LEVEL_ERROR, LOG_MODULE_LOCKPORT, "Set Port #G%d: Set Security MAC mode failed.\n", p - 24);
            else
                log_printf(LOG_LEVEL_ERROR, LOG_MODULE_LOCKPORT, "Set Port #%d: Set Security MAC mode failed.\n", p);
            return ps_error(ev, r, PS_MODE_TITLE, "Set Security MAC mode failed");
        }
    }
    // One save covers the whole range, and 1 is its only success answer. When it fails the error
    // page appears, but the new modes are already in effect in the switch.
    if (settings_save_item(PS_ITEM) != 1) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_LOCKPORT, "Save Port Security Settings : Can't save to nvram!");
        return ps_error(ev, r, "Save Port Security Settings", "Can't save to nvram!");
    }
    return 0;
}

// The path is: read the port, read the address, add it to the switch, add it to the manager's
// list, raise the counter, save. Each step runs only if the one before it succeeded, because
// switch, list and counter have to describe the same addresses.
int ssphandler_l2add_static_secmac_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int port = 0;
    if (!ps_port_parse(web_form_value(ev, 0), &port)) {
        // Still a port the add cannot use: refused below like port 0.
        port = -1;
    } else {
        // The selection moves before the address is looked at, so even after a refused add the
        // list shows the port that was posted.
        ps_selected.store(port, std::memory_order_relaxed);
        ps_pair_first_set(r, port);
    }
    // A post without exactly a port and an address ends here without an error page, having done no
    // more than select the port.
    if (ev->argc != 2) return 0;
    uint8_t mac[6] = {};
    if (net_util_macaddr_parse(web_form_value(ev, 1), mac) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_LOCKPORT, "ADD Static Security MAC Address : Invalid MAC address!");
        return ps_error(ev, r, PS_ADD_TITLE, "Invalid MAC address!");
    }
    bcmx_lport_t l = -1;
    // Checked after the address, so a post with both fields bad reports the address.
    if (!ps_static_port(port, &l)) return ps_static_port_refused(ev, r, PS_ADD_TITLE);
    // The switch is asked before the list because its answer tells a full table and a duplicate
    // apart from other failures, and an address it refuses then never reaches the list.
    const int rv = bcmx_auth_mac_add(l, mac);
    if (rv != 0) {
        const char* message = rv == BCM_E_FULL     ? "ADD Static Security MAC Address full!"
                              : rv == BCM_E_EXISTS ? "ADD Static Security MAC Address exists!"
                                                   : "ADD Static Security MAC Address failed";
        if (rv == BCM_E_FULL || rv == BCM_E_EXISTS)
            log_printf(LOG_LEVEL_WARNING, LOG_MODULE_LOCKPORT, "ADD Static Security MAC Address : %s", message);
        else
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_LOCKPORT,
                     "ADD Static Security MAC Address :ADD Static Security MAC Address failed!");
        return ps_error(ev, r, PS_ADD_TITLE, message);
    }
    if (lockport_maclist_add(l, mac) != 0) {
        // The list refused it: out of the switch again, so both agree.
        bcmx_auth_mac_delete(l, mac);
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_LOCKPORT,
                 "ADD Static Security MAC Address :ADD Static Security MAC Address failed!");
        return ps_error(ev, r, PS_ADD_TITLE, "ADD Static Security MAC Address failed");
    }
    // The counter moves only once switch and list both hold the address. The list of all ports
    // takes its length from it, so a missed step would hide the last entry or add an empty row.
    lockport_static_count_add(1);
    // A failed save is reported but undoes nothing: the address stays in the switch, the list and
    // the counter.
    if (settings_save_item(PS_ITEM) != 1) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_LOCKPORT, "ADD Static Security MAC Address : Can't save to nvram!");
        return ps_error(ev, r, PS_ADD_TITLE, "Can't save to nvram!");
    }
    ps_log_mac("ADD Static Security MAC Address", mac, int(l));
    return 0;
}

int ssphandler_l2del_static_secmac_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    int port = 0;
    // The fields come in the opposite order to the add form: address first, then port. The port is
    // kept for this request only; the shared selection is not touched, so the list goes on showing
    // what it showed before.
    if (ps_port_parse(web_form_value(ev, 1), &port)) ps_pair_first_set(r, port);
    else port = -1;
    uint8_t mac[6] = {};
    // Unlike the add form, a bad address or a wrong field count ends quietly, with no error page.
    if (ev->argc != 2 || net_util_macaddr_parse(web_form_value(ev, 0), mac) != 0) return 0;
    bcmx_lport_t l = -1;
    if (!ps_static_port(port, &l)) return ps_static_port_refused(ev, r, PS_DEL_TITLE);
    const int rv = bcmx_auth_mac_delete(l, mac);
    // An address unknown to the switch gets its own message and returns before the list and the
    // counter are touched.
    if (rv == BCM_E_NOT_FOUND) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_LOCKPORT,
                 "Delete Static Security MAC Address : ADD Static Security MAC Address Not Found!");
        return ps_error(ev, r, PS_DEL_TITLE, "Delete Static Security MAC Address Not Found!");
    }
    // The || makes the order matter: the list entry is removed only after the switch has given up
    // the address, and the counter below is lowered only when both succeeded.
    if (rv != 0 || lockport_maclist_remove(l, mac) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_LOCKPORT,
                 "Delete Static Security MAC Address :Delete Static Security MAC Address failed!");
        return ps_error(ev, r, PS_DEL_TITLE, "Delete Static Security MAC Address failed");
    }
    lockport_static_count_add(-1);
    if (settings_save_item(PS_ITEM) != 1) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_LOCKPORT, "Delete Static Security MAC Address : Save to nvram failed");
        return ps_error(ev, r, PS_DEL_TITLE, "Save to nvram failed");
    }
    ps_log_mac("Delete Static Security MAC Address", mac, int(l));
    return 0;
}

// ---------------------------------------------------------------- tags

int ssploop_secmac_tag_port(const uint16_t* args, uint16_t c, http_request*) {
    // A loop tag answers 1 as long as row c exists. For 24 lockable ports, code 5 gives 24 rows,
    // code 100 gives 12 (the summary's two-column rows, rounded up for an odd count), and other
    // codes give 25, the extra row being the "All" choice that sspvar_secmac_tag_mode prints.
    const int n = ps_lockable();
    if (args[0] == 5) return c < n ? 1 : 0;
    if (args[0] == 100) return c < n / 2 + n % 2 ? 1 : 0;
    return c < n + 1 ? 1 : 0;
}

int ssploop_secmac_tag_select(const uint16_t*, uint16_t c, http_request*) {
    // Leaves out the last two ports, the gigabit ones: a board with 26 ports gets 24 rows.
    return c < board_info.uport_count - 2 ? 1 : 0;
}

// The choices run from 0 to the maximum inclusive, hence one row more than the maximum.
int ssploop_secmac_tag_limit(const uint16_t*, uint16_t c, http_request*) { return c < LOCKPORT_LIMIT_MAX + 1 ? 1 : 0; }

void sspvar_secmac_tag_option(const uint16_t* args, tag_result* result, http_request* r) {
    // Works on the port posted in this request, not on the shared selection, so another user's
    // choice cannot change which option is marked. The row in args[1] counts from 0 and p is its
    // port number.
    const int q = ps_chosen(r), p = args[1] + 1;
    int mode = 0, limit = 0;
    switch (args[0]) {
    case 0:
        std::snprintf(web_port_text, sizeof web_port_text,
                      p == q ? "<OPTION value=%d selected>%d</OPTION>" : "<OPTION value=%d>%d</OPTION>", p, p);
        web_tag_const(result, web_port_text);
        return;
    case 1:
        // The range end offers only ports from the chosen one upward: with port 5 chosen, rows 1
        // to 4 print nothing and the options begin at 5. With all ports chosen there is no range
        // and each row is empty.
        if (p < q || q == 0) return web_tag_const(result, "");
        std::snprintf(web_port_text, sizeof web_port_text, "<OPTION value=%d>%d</OPTION>", p, p);
        web_tag_const(result, web_port_text);
        return;
    case 2:
    case 3:
    case 4: {
        ps_mode_of(q, &mode, &limit);
        // The codes 2, 3 and 4 become indexes 0, 1 and 2, in the same order as
        // PS_LOCK_OF_PAGE_MODE. A port in a mode the form does not offer marks none of the three.
        constexpr int wanted[] = {LOCKPORT_MODE_NONE, LOCKPORT_MODE_STATIC_ACCEPT, LOCKPORT_MODE_DYNAMIC_LIMIT};
        web_tag_const(result, mode == wanted[args[0] - 2] ? "selected" : " ");
        return;
    }
    case 5:
        ps_mode_of(q, &mode, &limit);
        // The row is compared without adding one, because the limit choices start at 0.
        web_tag_const(result, args[1] == limit ? "selected" : " ");
        return;
    case 9: web_tag_const(result, web_port_label(q)); return;
    default: web_tag_const(result, ""); return;
    }
}

void sspvar_secmac_tag_mode(const uint16_t* args, tag_result* result, http_request*) {
    // Reads the shared selection, unlike sspvar_secmac_tag_option. With all ports selected no
    // single mode applies, so mode and limit stay 0.
    const int sel = ps_selected.load(std::memory_order_relaxed);
    int mode = 0, limit = 0;
    if (sel != 0) ps_mode_of(sel, &mode, &limit);
    switch (args[0]) {
    case 1:
        // The row after the last port is the "All" choice; this matches the extra row of
        // ssploop_secmac_tag_port.
        if (args[1] == ps_lockable()) web_tag_const(result, "All");
        else web_tag_int(result, args[1] + 1);
        return;
    case 2: web_tag_int(result, args[1]); return;
    case 5: web_tag_const(result, sel == 0 ? "All" : web_port_label(sel)); return;
    case 8: web_tag_int(result, mode == LOCKPORT_MODE_DYNAMIC_LIMIT ? 1 : 0); return;
    case 9: web_tag_int(result, limit); return;
    case 11: web_tag_int(result, mode == LOCKPORT_MODE_STATIC_ACCEPT ? 1 : 0); return;
    default: web_tag_const(result, ""); return;
    }
}

int ssploop_secmac_tag_entry(const uint16_t*, uint16_t c, http_request* r) {
    // Two limits end the page: fifteen rows, or the end of the list. With 20 entries, page 1
    // starts at index 15 and shows rows 0 to 4; row 5 would be index 20 and stops the loop.
    return c < PS_PAGE_ROWS && ps_page(r) * PS_PAGE_ROWS + c < ps_entries() ? 1 : 0;
}

void sspvar_secmac_tag_entry(const uint16_t* args, tag_result* result, http_request* r) {
    // Must be worked out exactly as in the loop above, since the row number alone does not say
    // which entry it is. The index counts within the selected port's list, or across all ports
    // when sel is -1.
    const int index = ps_page(r) * PS_PAGE_ROWS + args[1];
    const bcmx_lport_t sel = ps_selected_lport();
    if (sel == PS_UNMAPPED) return;
    int entry_port = 0;
    uint8_t m[6] = {};
    // Without an entry at this index the tag leaves the result as it came.
    if (lockport_static_get(index, sel, &entry_port, m) != 1) return;
    switch (args[0]) {
    case 3: web_tag_int(result, index + 1); return;
    case 4:
        web_tag_const(result, web_mac_text(m));
        return;
    case 5: {
        // Tested before the mapping, because the CPU is no front port and is shown by name instead
        // of by number.
        if (entry_port == BCMX_LPORT_CPU || (bcmx_lport_flags(entry_port) & BCMX_PORT_F_CPU))
            return web_tag_const(result, "HOST");
        int uport = 0;
        const int rv = ulpm_to_uport(entry_port, &uport);
        if (rv != 0) {
            log_printf(LOG_LEVEL_ERROR, LOG_MODULE_LOCKPORT,
                       "sspvar_arl_tag_dump : ulpm_to_uport failed (lport=%d uport=%d rv=%d).", entry_port, uport, rv);
            return;
        }
        web_tag_int(result, uport);
        return;
    }
    default: return;
    }
}

void sspvar_secmac_tag_page(const uint16_t* args, tag_result* result, http_request* r) {
    const int page = ps_page(r);
    switch (args[0]) {
    case 0: web_tag_int(result, page); return;
    case 12: web_tag_const(result, page == 0 ? "Disabled" : ""); return;
    // True on the last page: with 30 entries page 1 ends at 30 and 30 <= 30 disables the step,
    // while 31 entries leave it enabled. An empty list disables it on page 0 as well.
    case 13: web_tag_const(result, ps_entries() <= page * PS_PAGE_ROWS + PS_PAGE_ROWS ? "Disabled" : ""); return;
    default: return;
    }
}

void sspvar_secmac_tag_port(const uint16_t* args, tag_result* result, http_request*) {
    const int p = ps_summary_port(args[0], args[1], 6, 7);
    // The number after the last port marks the empty cell at the foot of the second column when
    // the port count is odd.
    if (p == ps_lockable() + 1) return web_tag_const(result, "&nbsp;");
    if (args[2] == 10) return web_tag_int(result, p);
    std::snprintf(web_port_text, sizeof web_port_text, "%02d", p);
    web_tag_const(result, web_port_text);
}

void sspvar_secmac_tag_lock(const uint16_t* args, tag_result* result, http_request*) {
    // The arguments are shifted against sspvar_secmac_tag_port: here args[0] picks the value, row
    // and column follow, and the columns are coded 7 and 8.
    const int p = ps_summary_port(args[1], args[2], 7, 8);
    // Catches the blank cell of an odd port count as well as the 0 that ps_summary_port gives for
    // an unknown column.
    if (p < 1 || p > ps_lockable()) return web_tag_const(result, "");
    int mode = 0, limit = 0;
    ps_mode_of(p, &mode, &limit);
    switch (args[0]) {
    case 5: web_tag_int(result, limit); return;
    case 6: web_tag_const(result, mode >= 0 && mode <= LOCKPORT_MODE_DYNAMIC_MATCH ? PS_MODE_TEXT[mode] : ""); return;
    default: web_tag_const(result, ""); return;
    }
}

// The MAC guard pages: the feature on or off, the guarded ports, the secure
// address table (at most 64 entries) fifteen to a page with its add and
// delete forms, and the table's maximum size. Changes save "macguard",
// except the maximum, which reaches flash with the next save of the item.
//
// A port's guard is read from its learn mode in the manager at the moment
// of the post, never from what some page showed earlier: a page rendered in
// a second browser cannot change what the first one's post does.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_l2.h"
#include "lport/bcmx_lplist.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_vlan.h"
#include "managers/macguard.h"
#include "managers/mgr_log.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "web/web_forms.h"
#include "web/web_l2.h"
#include "web/web_panel.h"
#include "web/web_security.h"

namespace {

// Serves by its address alone: the page stepping handler passes it to web_page_step_form, and
// mg_page looks up the request's store with the same address, so its value is not read here.
char mg_key_page;

// Shared by the row loop, the record index and the test for a next page. The three must use one
// value, or rows would be skipped or shown twice.
constexpr int MG_PAGE_ROWS = 15;
constexpr int MG_VLAN_LIST_CAPACITY = 64;
constexpr const char* MG_ITEM = "macguard";
constexpr const char* MG_TITLE = "MAC Guard";
constexpr const char* MG_ADD_TITLE = "Add Security MAC Address";
constexpr int MG_CPU_COS = 7;

int mg_ports() { return board_info.uport_count; }

int mg_error(http_event* ev, http_request* r, const char* title, const char* message) {
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

// Pages count from 0, and a request that carries no page number gets page 0. Callers multiply by
// MG_PAGE_ROWS, so page 2 starts at record 30.
int mg_page(http_request* r) {
    const auto* p = static_cast<const int32_t*>(httpd_reqdata_find(r, &mg_key_page));
    return p ? *p : 0;
}

// 1 when the user port is guarded now (learn mode with the guard bit).
bool mg_guarded(int uport) {
    bcmx_lport_t l = -1;
    int mode = 0;
    // The order matters: l is meaningful once the mapping succeeded, and mode once the read did. A
    // failure of either makes the port count as not guarded.
    return uport_to_ulpm(uport, &l) == 0 && vyx_secmacmgr_port_mode_get(l, &mode) == 0 && (mode & SECMAC_PORT_GUARD);
}

void mg_log_mac(const char* what, const uint8_t* m, int vid) {
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_MACGUARD, "%s : MAC = %02x-%02x-%02x-%02x-%02x-%02x, vid = %d", what, m[0],
               m[1], m[2], m[3], m[4], m[5], vid);
}

// Logs the refusal and hands back the result of the error page, so a handler can return it
// directly. The page text and the log line are separate because their wording differs.
int mg_add_refused(http_event* ev, http_request* r, const char* title, const char* message, const char* log_line) {
    log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD, log_line);
    return mg_error(ev, r, title, message);
}

// A port list of a given capacity, held for a scope.
struct mg_lplist {
    bcmx_lplist_t l{};
    bool ok;
    explicit mg_lplist(int capacity) : ok(bcmx_lplist_init(&l, capacity, 0) == 0) {}
    ~mg_lplist() {
        // A list whose init failed is not freed. Copying is deleted below because two copies would
        // free the same list.
        if (ok) bcmx_lplist_free(&l);
    }
    mg_lplist(const mg_lplist&) = delete;
    mg_lplist& operator=(const mg_lplist&) = delete;
};

// The VLAN check of the add form: 0 when the VLAN exists, else the refusal
// already served.
int mg_vlan_check(http_event* ev, http_request* r, int vid) {
    // Both lists are set up before either is tested, and their destructors release whichever one
    // succeeded on each return path.
    mg_lplist tagged(MG_VLAN_LIST_CAPACITY), untagged(MG_VLAN_LIST_CAPACITY);
    if (!tagged.ok) log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD, "Could not init tagged port list\n");
    else if (!untagged.ok) log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD, "Could not init untagged port list\n");
    if (!tagged.ok || !untagged.ok)
        return mg_add_refused(ev, r, MG_ADD_TITLE, "bcmx_lplist_init failed!",
                              "Add Security MAC Address : bcmx_lplist_init failed!");
    // Only the result of the call is used: a negative value means no such VLAN. The port lists are
    // filled because the call takes them and are then dropped.
    if (bcmx_vlan_port_get(bcm_vlan_t(vid), &tagged.l, &untagged.l) < 0)
        return mg_add_refused(ev, r, MG_ADD_TITLE, "VLAN ID is not existent!",
                              "Add Security MAC Address : VLAN ID is not existent!");
    return 0;
}

}  // namespace

int ssphandler_macguard_mode_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1) return 0;
    uint32_t m = 0;
    // The second argument is the upper bound, so a value other than 0 or 1 leaves the feature as
    // it was.
    if (!web_form_dec(web_form_value(ev, 0), 1, &m)) return 0;
    vyx_secmacmgr_enable_set(int(m));
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_MACGUARD, "Set MAC Guard mode : %s", m ? "Enable" : "Disable");
    // Switching off also undoes the configuration: guarded ports are released, the address table
    // is emptied and the maximum goes back to SECMAC_ENTRIES_MAX. Switching on again therefore
    // does not bring the old entries back.
    if (m == 0) {
        for (int p = 1; p <= mg_ports(); ++p) {
            // Ports without the guard bit are passed over, so a learn mode set for another purpose
            // is not overwritten with the release mode.
            if (!mg_guarded(p)) continue;
            if (vyx_secmacmgr_port_mode_set(uport_lport(p), SECMAC_PORT_RELEASE) != 0)
                log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD, "MAC Guard : Set port MAC Guard to disable failed!");
        }
        // Reads index 0 each time, relying on the following entry to move up after a delete. With
        // three entries it deletes three times and ends when the fourth read finds nothing.
        for (bcmx_l2_addr_t e{}; vyx_secmacmgr_l2addr_get(0, &e) == 1;) {
            if (vyx_secmacmgr_l2addr_delete(&e) != 1) {
                log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD, "MAC Guard : Delete Security MAC Address failed");
                // Without this break a refused delete would leave the same entry at index 0 and
                // the loop would not end.
                break;
            }
        }
        if (vyx_secmacmgr_l2addr_maxnum_set(SECMAC_ENTRIES_MAX) != 1)
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD, "MAC Guard : Svyx_secmacmgr_l2addr_maxnum_set failed !");
    }
    settings_save_item(MG_ITEM);
    return 0;
}

int ssphandler_macguard_ports_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    const char* text = web_form_value(ev, 0);
    // The scan is bounded by the table size, so longer text is cut there and shorter text gives
    // its real length.
    const size_t len = strnlen(text, SECMAC_PORT_TABLE);
    char table[SECMAC_PORT_TABLE];
    // Normalises the text to '0' and '1' over the full table. A character other than '1', or a
    // position past the end of the text, becomes '0': "101" asks for ports 1 and 3 and releases
    // the others. The table has no terminating NUL.
    for (size_t i = 0; i < sizeof table; ++i) table[i] = i < len && text[i] == '1' ? '1' : '0';
    // The smaller of the two counts keeps table[p - 1] inside the array whatever the board's port
    // count is.
    const int n = mg_ports() < SECMAC_PORT_TABLE ? mg_ports() : SECMAC_PORT_TABLE;
    for (int p = 1; p <= n; ++p) {
        bcmx_lport_t l = -1;
        if (uport_to_ulpm(p, &l) != 0) continue;
        // The manager is called on a change alone. A port that is already in the wanted state
        // keeps its current learn mode untouched.
        const bool want = table[p - 1] == '1', now = mg_guarded(p);
        if (want && !now && vyx_secmacmgr_port_mode_set(l, SECMAC_PORT_GUARD) != 0)
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD, "MAC Guard : Set port MAC Guard to enable failed!");
        if (!want && now && vyx_secmacmgr_port_mode_set(l, SECMAC_PORT_RELEASE) != 0)
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD, "MAC Guard : Set port MAC Guard to disable failed!");
    }
    // Hands over the whole normalised table, including the characters of positions that the loop
    // skipped for want of a logical port.
    vyx_secmacmgr_port_table_set(table);
    settings_save_item(MG_ITEM);
    return 0;
}

int ssphandler_pageshow_secmac_cgi(http_event* ev, http_request* r) { return web_page_step_form(ev, r, &mg_key_page); }

int ssphandler_secmacadd_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 3) return 0;
    // Tested before the form is parsed, so a full table gives this message even for bad input.
    // Equality already refuses: with a maximum of 10, the tenth entry is accepted and the eleventh
    // is not.
    if (vyx_secmacmgr_l2addr_count_get() >= vyx_secmacmgr_l2addr_maxnum_get())
        return mg_add_refused(ev, r, MG_TITLE, "Add Security MAC Address full!",
                              "MAC Guard : Add Security MAC Address full!");
    uint32_t vid = 0;
    // A VLAN text that does not parse is turned into 0, which the later vid == 0 test refuses if
    // the VLAN check has not done so already.
    if (web_l2_vid_parse(web_form_value(ev, 1), &vid) != 0) vid = 0;
    // A nonzero result means the error page has already been sent, so the handler must stop here
    // and not serve a second one.
    if (int refused = mg_vlan_check(ev, r, int(vid))) return refused;
    bcmx_l2_addr_t rec{};
    uint8_t mac[6] = {};
    if (vid == 0 || net_util_macaddr_parse(web_form_value(ev, 0), mac) != 0)
        return mg_add_refused(ev, r, MG_ADD_TITLE, "Invalid MAC address or VLAN ID!",
                              "Add Security MAC Address : Invalid MAC address or VLAN ID!");
    // The lowest bit of the first octet marks a group address: 01-00-5e-... is refused, while
    // 02-... has the bit clear and passes.
    if (mac[0] & 0x01)
        return mg_add_refused(ev, r, MG_ADD_TITLE, "Multicast MAC address can't be added!",
                              "Add Security MAC Address : Multicast MAC address!");
    bcmx_l2_addr_init(&rec, mac, uint16_t(vid));
    // Assigns the flags outright, so it has to stay after the record's init and before the CPU
    // branch adds its own flag.
    rec.flags = BCM_L2_STATIC;
    uint32_t port = 0;
    // Accepts 0 up to the number of user ports; 0 stands for the CPU and is handled next.
    if (!web_form_dec(web_form_value(ev, 2), uint32_t(mg_ports()), &port))
        return mg_add_refused(ev, r, MG_ADD_TITLE, "Transfer user port number to logical port number failed",
                              "Add Security MAC Address : Transfer user port number to logical port number failed!");
    // A CPU entry has no user port to map, so it takes the CPU's logical port and a fixed class of
    // service. The table later prints such an entry as HOST.
    if (port == 0) {
        rec.lport = BCMX_LPORT_CPU;
        rec.flags |= BCM_L2_CPU_COS;
        rec.cos_dst = MG_CPU_COS;
    } else if (uport_to_ulpm(int(port), &rec.lport) != 0) {
        return mg_add_refused(ev, r, MG_ADD_TITLE, "Transfer user port number to logical port number failed",
                              "Add Security MAC Address : Transfer user port number to logical port number failed!");
    }
    // Comes after the record is complete and before the add, so a duplicate gets its own message
    // instead of the general failure text.
    if (vyx_secmacmgr_l2addr_exists(&rec))
        return mg_add_refused(ev, r, MG_ADD_TITLE, "MAC Guard secured MAC address already existed",
                              "Add Security MAC Address : MAC Guard secured MAC address already existed!");
    // The entry calls of the manager report success as 1, not 0; the port mode calls in this code
    // use 0.
    if (vyx_secmacmgr_l2addr_add(&rec) != 1)
        return mg_add_refused(ev, r, MG_TITLE, "Add Security MAC Address failed",
                              "MAC Guard : Add Security MAC Address failed!");
    settings_save_item(MG_ITEM);
    mg_log_mac("Add Security MAC Address", mac, int(vid));
    return 0;
}

int ssphandler_secmacdel_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 2) return 0;
    uint32_t vid = 0;
    bcmx_l2_addr_t rec{};
    uint8_t mac[6] = {};
    // Malformed input ends quietly with nothing changed, while a well-formed address that the
    // manager cannot delete gets an error page.
    if (web_l2_vid_parse(web_form_value(ev, 1), &vid) != 0 || vid == 0 ||
        net_util_macaddr_parse(web_form_value(ev, 0), mac) != 0)
        return 0;
    // MAC and VLAN are all the form supplies, so the record for the delete carries no port or
    // flags of the stored entry.
    bcmx_l2_addr_init(&rec, mac, uint16_t(vid));
    if (vyx_secmacmgr_l2addr_delete(&rec) != 1) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD, "MAC Guard : Delete Security MAC Address failed");
        return mg_error(ev, r, MG_TITLE, "Delete Security MAC Address failed");
    }
    settings_save_item(MG_ITEM);
    mg_log_mac("Delete Security MAC Address", mac, int(vid));
    return 0;
}

// A negative or non-numeric maximum is refused as one above 64 is.
int ssphandler_secmacnum_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1) return 0;
    uint32_t n = 0;
    const bool number = web_form_dec(web_form_value(ev, 0), 0xffff, &n);
    // The limit may equal the current count but not drop below it: with 10 entries, 9 is refused
    // here and 10 goes on. The parse bound of 0xffff keeps the cast to int positive.
    if (number && int(n) < vyx_secmacmgr_l2addr_count_get()) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD,
                 "MAC Guard : Alert : Setting security source MAC number is less than existing entries !");
        return mg_error(ev, r, MG_TITLE, "Alert : Setting security source MAC number is less than existing entries !");
    }
    // The upper limit is left to the manager, and the short circuit keeps a text that is not a
    // number from reaching it.
    if (!number || vyx_secmacmgr_l2addr_maxnum_set(int(n)) != 1) {
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_MACGUARD,
                 "MAC Guard : Security source MAC number can't over maximum limit !");
        return mg_error(ev, r, MG_TITLE, "Security source MAC number can't over maximum limit !");
    }
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_MACGUARD, "Set Security MAC Address number = %d", int(n));
    return 0;
}

// ---------------------------------------------------------------- tags

int ssploop_macguard_tag_enabled(const uint16_t*, uint16_t c, http_request*) {
    // A loop of at most one pass works as a condition: its body appears once when the guard is on
    // and not at all when it is off.
    return c == 0 && vyx_secmacmgr_enable_get() ? 1 : 0;
}

void sspvar_macguard_tag_field(const uint16_t* args, tag_result* result, http_request*) {
    switch (args[0]) {
    case 0: web_tag_const(result, "64"); return;
    case 1: web_tag_int(result, vyx_secmacmgr_enable_get() ? 1 : 0); return;
    // args[1] counts from 0 and user ports from 1, hence the added one.
    case 2: web_tag_const(result, mg_guarded(args[1] + 1) ? "checked" : ""); return;
    case 3: web_tag_int(result, vyx_secmacmgr_l2addr_maxnum_get()); return;
    default: return;
    }
}

int ssploop_macguard_tag_entry(const uint16_t*, uint16_t c, http_request* r) {
    // Ends at fifteen rows or at the last record, whichever comes first. With 40 entries page 2
    // starts at record 30 and stops when c reaches 10.
    return c < MG_PAGE_ROWS && mg_page(r) * MG_PAGE_ROWS + c < vyx_secmacmgr_l2addr_count_get() ? 1 : 0;
}

void sspvar_secmac_tag_dump(const uint16_t* args, tag_result* result, http_request* r) {
    const int index = mg_page(r) * MG_PAGE_ROWS + args[1];
    bcmx_l2_addr_t e{};
    // If the entry has gone since the row loop counted it, the result is left untouched.
    if (vyx_secmacmgr_l2addr_get(index, &e) != 1) return;
    switch (args[0]) {
    case 0: {
        // Tested before the port mapping, so entries that lead to the CPU print HOST and do not go
        // through a lookup meant for user ports.
        if (e.lport == BCMX_LPORT_CPU || (bcmx_lport_flags(e.lport) & BCMX_PORT_F_CPU) || (e.flags & BCM_L2_COPY_TO_CPU))
            return web_tag_const(result, "HOST");
        int uport = 0;
        const int rv = ulpm_to_uport(e.lport, &uport);
        if (rv != 0) {
            log_printf(LOG_LEVEL_ERROR, LOG_MODULE_MACGUARD,
                       "sspvar_secmac_tag_dump : ulpm_to_uport failed (lport=%d uport=%d rv=%d).", int(e.lport), uport,
                       rv);
            return;
        }
        web_tag_int(result, uport);
        return;
    }
    // The number runs across pages and starts at 0, so the first row of page 1 shows 15.
    case 1: web_tag_int(result, index); return;
    case 2:
        web_tag_const(result, web_mac_text(e.mac));
        return;
    case 3: web_tag_int(result, e.vid); return;
    default: return;
    }
}

void sspvar_macguard_tag_page(const uint16_t* args, tag_result* result, http_request* r) {
    const int page = mg_page(r);
    switch (args[0]) {
    case 0: web_tag_int(result, page); return;
    case 1: web_tag_const(result, page == 0 ? "Disabled" : ""); return;
    case 2:
        // Greys out the forward button when no record follows this page. On page 1 the bound is
        // 30: 30 entries disable it, 31 leave it active.
        web_tag_const(result, vyx_secmacmgr_l2addr_count_get() <= page * MG_PAGE_ROWS + MG_PAGE_ROWS ? "Disabled" : "");
        return;
    default: return;
    }
}

int ssploop_secmac_add_tag_port(const uint16_t*, uint16_t c, http_request*) { return c < mg_ports() ? 1 : 0; }

void sspvar_secmac_add_tag_port(const uint16_t* args, tag_result* result, http_request*) {
    web_tag_int(result, args[1] + 1);
}

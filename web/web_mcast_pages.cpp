// The static multicast pages: create a named group (a multicast MAC in a
// VLAN with member ports), list the groups, change a group's ports, delete
// groups. The multicast manager keeps them and programs the chip; every
// change saves "mcast".
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "managers/mcastmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "netservices/net_util.h"
#include "switchapi/bcm_error.h"
#include "web/web_forms.h"
#include "web/web_l2.h"
#include "web/web_panel.h"
#include "web/web_vlan.h"

namespace {

// Keys of the request's store: the chosen group number and the escaped
// names the tags print.
char mc_key_chosen, mc_key_name, mc_key_modify_name;

// Six two-digit octets and five separators: 12 + 5 characters.
constexpr int MC_MAC_TEXT = 17;
constexpr int MC_VLAN_PORT_BASED = 1;
// The highest usable VLAN ID; 4095 is reserved by the VLAN standard.
constexpr int MC_VID_MAX = 4094;
constexpr const char* MC_TITLE = "Static Multicast";

int mc_ports() { return board_info.uport_count; }
// Any mode other than the port-based one counts as tag-based, and this decides whether
// mc_member_check looks at VLAN membership.
bool mc_tag_based() { return vyx_vlanmgr_mode_get() != MC_VLAN_PORT_BASED; }

int mc_error(http_event* ev, http_request* r, const char* message) {
    log_printf(LOG_LEVEL_WARNING, LOG_WEB, "Static multicast refused: %s", message);
    return web_error_page(ev, r, MC_TITLE, message, " Retry ", "history.go(-1)");
}

// The error page with the switch API's text of code; 1.
int web_mcast_error_page(http_event* ev, http_request* r, int code) {
    // Codes outside the range from BCM_E_PORT to 0 get a fixed text and are not passed to the
    // lookup.
    return mc_error(ev, r, code <= 0 && code >= BCM_E_PORT ? bcm_errmsg(code) : "Unknown error");
}

// A group record whose bitmap is freed with its scope.
struct mc_group {
    // The zero initialisation matters because the destructor also runs on returns where no bitmap
    // was allocated or fetched.
    mcastmgr_addr_t g{};
    ~mc_group() { upbmp_free(&g.ports); }
    mc_group() = default;
    mc_group(const mc_group&) = delete;
    mc_group& operator=(const mc_group&) = delete;
};

// The name as text (the record keeps 8 bytes without a terminator when
// full).
void mc_name(const mcastmgr_addr_t& g, char out[MCASTMGR_NAME_SIZE + 1]) {
    // Copies all the name bytes. A shorter name ends at its own NUL and a full one at the
    // terminator added next.
    std::memcpy(out, g.name, MCASTMGR_NAME_SIZE);
    out[MCASTMGR_NAME_SIZE] = '\0';
}

// A member port of the forms in tag-based mode must be in the VLAN: 0, or
// the refusal served.
int mc_member_check(http_event* ev, http_request* r, int port, int vid) {
    // In port-based mode every port passes, since membership is not consulted.
    if (!mc_tag_based() || vyx_vlanmgr_port_is_member(vid, port) == 1) return 0;
    char message[64];
    const int n = mc_ports();
    // The last two user ports are labelled G1 and G2. On a board with 26 ports, port 25 gives 25 -
    // 26 + 2 = 1 and port 26 gives 2.
    if (port >= n - 1)
        std::snprintf(message, sizeof message, "Port G%d is not member of VLAN %d.", port - n + 2, vid);
    else
        std::snprintf(message, sizeof message, "Port %d is not member of VLAN %d.", port, vid);
    return mc_error(ev, r, message);
}

// The items 3, 4, 5 and 9 of a group, for the table and the modify form.
void mc_group_item(int item, const mcastmgr_addr_t& g, const void* key, tag_result* result, http_request* r) {
    switch (item) {
    case 3: {
        char name[MCASTMGR_NAME_SIZE + 1];
        mc_name(g, name);
        // The key selects the slot of the request's store for the escaped text, which is why the
        // group table and the modify form pass different keys.
        web_tag_escaped(result, r, key, name, WEB_ESC_HTML);
        break;
    }
    case 4: web_tag_int(result, g.vid); break;
    case 5:
        // web_port_text is one buffer shared by these tags, so each use overwrites the text of the
        // one before.
        std::snprintf(web_port_text, sizeof web_port_text, "%02X:%02X:%02X:%02X:%02X:%02X", g.mac[0], g.mac[1],
                      g.mac[2], g.mac[3], g.mac[4], g.mac[5]);
        web_tag_const(result, web_port_text);
        break;
    case 9:
        web_mcast_members_text(&g.ports, mc_ports(), web_port_text, int(sizeof web_port_text));
        web_tag_const(result, web_port_text);
        break;
    default: break;
    }
}

// Group numbers on the pages start at 1, so 0 serves as "none chosen".
int mc_chosen(http_request* r) {
    const auto* g = static_cast<const int32_t*>(httpd_reqdata_find(r, &mc_key_chosen));
    return g ? *g : 0;
}

}  // namespace

int web_mcast_mac_parse(const char* text, uint8_t mac[6]) {
    // The exact length is checked first, which makes the copy of 18 bytes, NUL included, fit both
    // buffers.
    if (!text || std::strlen(text) != size_t(MC_MAC_TEXT)) return -1;
    char copy[MC_MAC_TEXT + 1];
    std::memcpy(copy, text, sizeof copy);
    // Overwrites positions 2, 5, 8, 11 and 14 whatever they held, so 01:00:5E:00:00:01 becomes
    // 01-00-5E-00-00-01 for the parser. The colon form printed in the group table is therefore
    // accepted back.
    for (int i = 2; i < MC_MAC_TEXT; i += 3) copy[i] = '-';
    return net_util_macaddr_parse(copy, mac) == 0 ? 0 : -1;
}

void web_mcast_members_text(const upbmp* ports, int n, char* out, int size) {
    if (size <= 0) return;
    out[0] = '\0';
    int len = 0, members = 0;
    for (int p = 1; p <= n; ++p) {
        if (!upbmp_test(ports, p)) continue;
        ++members;
        char cell[16];
        // Breaks the line before the 9th, 16th and 23rd member and so on: eight on the first line,
        // then seven on each. It counts members, not port numbers.
        const char* br = members >= 9 && (members - 9) % 7 == 0 ? "<BR>" : "";
        // The last port takes no comma because nothing can follow it. With n = 26, members 1, 25
        // and 26 give "1,G1,G2".
        if (p == n) std::snprintf(cell, sizeof cell, "%sG2", br);
        else if (p == n - 1) std::snprintf(cell, sizeof cell, "%sG1,", br);
        else std::snprintf(cell, sizeof cell, "%s%d,", br, p);
        const int w = std::snprintf(out + len, size_t(size - len), "%s", cell);
        // Stops at the first cell that does not fit. snprintf has kept the text terminated, and
        // len does not move past the end.
        if (w < 0 || w >= size - len) break;
        len += w;
    }
    // Depends on the member count, so a group without ports still puts something visible to the
    // browser in its table cell.
    if (members == 0) std::snprintf(out, size_t(size), "&nbsp;");
}

int ssphandler_showmcasteid_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // The choice lives in the request's store, where mc_chosen finds it for the modify tags. If no
    // memory is given, the tags see group 0, which means none.
    if (auto* g = static_cast<int32_t*>(httpd_reqdata_alloc(r, &mc_key_chosen, sizeof(int32_t))))
        *g = web_form_int(web_form_value(ev, 0));
    return 0;
}

int ssphandler_mcastadd_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 4) return 0;
    const char* name = web_form_value(ev, 0);
    const size_t name_len = std::strlen(name);
    // A name that is too long is refused rather than shortened, so two long names cannot collapse
    // into the same stored one.
    if (name_len == 0 || name_len > size_t(MCASTMGR_NAME_SIZE)) return web_mcast_error_page(ev, r, BCM_E_PARAM);
    mc_group rec;
    mcastmgr_name_set(rec.g.name, name);
    for (int i = 0; i < mcastmgr_count_get(); ++i) {
        // Declared inside the loop so that the bitmap fetched for each group is freed before the
        // next one is read.
        mc_group other;
        // The compare is limited to the field's size because a full name has no terminator. It
        // runs on the stored form of both names.
        if (mcastmgr_get_by_index(i, &other.g) == 0 && std::strncmp(other.g.name, rec.g.name, MCASTMGR_NAME_SIZE) == 0) {
            char message[48];
            std::snprintf(message, sizeof message, "Name \"%s\" has exist.", name);
            return mc_error(ev, r, message);
        }
    }
    uint32_t vid = 0;
    if (!web_form_dec(web_form_value(ev, 1), MC_VID_MAX, &vid) || vid == 0)
        return web_mcast_error_page(ev, r, BCM_E_BADID);
    rec.g.vid = int32_t(vid);
    if (vyx_vlanmgr_exists(int(vid)) != 1) {
        char message[48];
        std::snprintf(message, sizeof message, "VLAN %d does not exist.", int(vid));
        return mc_error(ev, r, message);
    }
    if (web_mcast_mac_parse(web_form_value(ev, 2), rec.g.mac) != 0) return mc_error(ev, r, "Mac address parse failed");
    // Allocated after the name, VLAN and MAC have passed. From here each return, refusals
    // included, frees the bitmap through mc_group.
    if (upbmp_alloc(&rec.g.ports, mc_ports()) != 0) return 0;
    char list[HTTP_TEXT_SIZE];
    // The tokeniser needs a writable buffer, so it works on a copy and not on the form's own text.
    std::snprintf(list, sizeof list, "%s", web_form_value(ev, 3));
    if (list[0]) {
        for (char* tok = web_token_next(list, ","); tok; tok = web_token_next(nullptr, ",")) {
            // Empty pieces are skipped, so "1,,3" means ports 1 and 3. A list with no pieces
            // leaves the group without members.
            if (!*tok) continue;
            uint32_t p = 0;
            if (!web_form_dec(tok, uint32_t(mc_ports()), &p) || p == 0) return web_mcast_error_page(ev, r, BCM_E_PARAM);
            if (int rv = mc_member_check(ev, r, int(p), int(vid))) return rv;
            upbmp_add(&rec.g.ports, int(p));
        }
    }
    // Until this call the group exists just in rec, so any earlier refusal leaves the manager
    // unchanged. The save follows only when the add succeeds.
    if (int rv = mcastmgr_addr_add(&rec.g)) return web_mcast_error_page(ev, r, rv);
    settings_save_item("mcast");
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "Static multicast group %d created", mcastmgr_count_get());
    return 0;
}

// Every listed pair is checked before the first delete, so a refused list
// changes nothing; each group is then deleted and the first failure shown.
int ssphandler_mcastdel_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    char list[HTTP_TEXT_SIZE];
    std::snprintf(list, sizeof list, "%s", web_form_value(ev, 0));
    if (!list[0]) return 0;
    struct pair {
        int vid;
        uint8_t mac[6];
    };
    pair pairs[MCASTMGR_GROUPS_MAX];
    int count = 0;
    const char* vid_text = nullptr;
    for (char* tok = web_token_next(list, ","); tok; tok = web_token_next(nullptr, ",")) {
        if (!*tok) continue;
        // Tokens alternate between VLAN and MAC, as in "10,01:00:5E:00:00:01,20,...". The VLAN
        // text is held until its MAC arrives; it points into list, which outlives the loop. A last
        // VLAN with no MAC after it is dropped.
        if (!vid_text) {
            vid_text = tok;
            continue;
        }
        // Must come before pairs[count] is used. Pairs beyond the largest possible number of
        // groups are ignored.
        if (count == MCASTMGR_GROUPS_MAX) break;
        pair& p = pairs[count];
        if (web_mcast_mac_parse(tok, p.mac) != 0) return mc_error(ev, r, "Mac address parse failed");
        p.vid = web_form_int(vid_text);
        vid_text = nullptr;
        ++count;
    }
    int first_failure = 0, deleted = 0;
    for (int i = 0; i < count; ++i) {
        // A failure does not stop the loop; the remaining groups are still tried.
        const int rv = mcastmgr_addr_delete(pairs[i].vid, pairs[i].mac);
        if (rv == 0) ++deleted;
        else if (first_failure == 0) first_failure = rv;
    }
    // Saves before any error page is served. If the second of three deletes fails, the other two
    // are kept in flash and the page shows the second one's code.
    if (deleted > 0) settings_save_item("mcast");
    if (first_failure != 0) return web_mcast_error_page(ev, r, first_failure);
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "Static multicast: %d group(s) deleted", deleted);
    return 0;
}

int ssphandler_mcastmodify_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 2) return 0;
    const int g = web_form_int(web_form_value(ev, 0));
    mc_group rec;
    // Page numbers start at 1 and the manager's index at 0. The range test runs first so that a
    // number below 1 is not turned into a negative index.
    if (g < 1 || mcastmgr_get_by_index(g - 1, &rec.g) != 0) {
        char message[48];
        std::snprintf(message, sizeof message, "Mcast Group ID %d does not exist.", g);
        return mc_error(ev, r, message);
    }
    const char* text = web_form_value(ev, 1);
    const int n = mc_ports();
    // Stops at the end of the text, so ports beyond it keep their membership. With "110", ports 1
    // and 2 are members, 3 is removed and 4 onwards stay as they were.
    for (int i = 0; i < n && text[i]; ++i) {
        const int p = i + 1;
        if (text[i] == '1') {
            // A refusal part way through loses nothing in the manager, because the edits so far
            // are in rec and reach it through the modify call below.
            if (int rv = mc_member_check(ev, r, p, rec.g.vid)) return rv;
            upbmp_add(&rec.g.ports, p);
        } else {
            upbmp_remove(&rec.g.ports, p);
        }
    }
    bool any = false;
    for (int p = 1; p <= n && !any; ++p) any = upbmp_test(&rec.g.ports, p);
    // Clearing the last port deletes the group instead of keeping an empty one. The modify call
    // goes by index, the delete by VLAN and MAC.
    const int rv = any ? mcastmgr_addr_modify(g - 1, &rec.g) : mcastmgr_addr_delete(rec.g.vid, rec.g.mac);
    if (rv != 0) return web_mcast_error_page(ev, r, rv);
    settings_save_item("mcast");
    log_printf(LOG_LEVEL_INFO, LOG_WEB, any ? "Static multicast group %d changed" : "Static multicast group %d deleted",
               g);
    return 0;
}

int ssploop_mcast_tag_group(const uint16_t*, uint16_t counter, http_request*) {
    return counter < mcastmgr_count_get() ? 1 : 0;
}

void sspvar_mcast_tag_count(const uint16_t* args, tag_result* result, http_request*) {
    switch (args[0]) {
    case 7: web_tag_int(result, mcastmgr_count_get()); break;
    // Turns the loop counter into the group number that the modify form and its handler expect.
    case 8: web_tag_int(result, args[1] + 1); break;
    default: web_tag_int(result, 0); break;
    }
}

void sspvar_mcast_tag_group(const uint16_t* args, tag_result* result, http_request* r) {
    mc_group g;
    if (mcastmgr_get_by_index(args[1], &g.g) != 0) {
        web_tag_const(result, "");
        return;
    }
    mc_group_item(args[0], g.g, &mc_key_name, result, r);
}

void sspvar_mcast_tag_modify(const uint16_t* args, tag_result* result, http_request* r) {
    const int chosen = mc_chosen(r);
    // These items need the number alone or a constant, so they are answered before the group is
    // fetched and work even when none is chosen.
    switch (args[0]) {
    case 0: web_tag_int(result, chosen); return;
    case 2:
        std::snprintf(web_port_text, sizeof web_port_text, "%02u", unsigned(chosen));
        web_tag_const(result, web_port_text);
        return;
    case 6: web_tag_const(result, "128"); return;
    default: break;
    }
    mc_group g;
    const bool found = chosen >= 1 && mcastmgr_get_by_index(chosen - 1, &g.g) == 0;
    if (args[0] == 1) {
        const int n = mc_ports();
        int len = 0;
        // The bound leaves room for a comma, a digit and the final NUL on each pass.
        for (int p = 1; p <= n && len + 2 < int(sizeof web_port_text); ++p) {
            if (p > 1) web_port_text[len++] = ',';
            // With three ports and members 2 and 3 the text is "0,1,1". If the group was not
            // found, every position is 0, so the page still gets a full list.
            web_port_text[len++] = found && upbmp_test(&g.g.ports, p) ? '1' : '0';
        }
        web_port_text[len] = '\0';
        web_tag_const(result, web_port_text);
        return;
    }
    if (!found) {
        web_tag_const(result, "");
        return;
    }
    mc_group_item(args[0], g.g, &mc_key_modify_name, result, r);
}

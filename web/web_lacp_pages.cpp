// The LACP pages (lacp.htm and its form, the LACP port properties) and the
// LAG pages (the LAG list and the LAG member form). A LAG is no record of
// its own: LAG L is the set of ports running LACP with actor admin key L
// that is valid for their type (0 to 2 for a 10/100 port, 3 for a gigabit
// port). The LACP engine takes its own locks; every change saves "lacp".
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/settings.h"
#include "lport/bcmx_port_prop.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "protocols/lacp/lacp.h"
#include "web/web_forms.h"
#include "web/web_lag.h"
#include "web/web_panel.h"
#include "web/web_vlan.h"

namespace {

constexpr const char* LACP_ITEM = "lacp";
constexpr int LAG_GIGABIT = 3;       // the gigabit ports' LAG
constexpr int KEY_VALID_BELOW = 4;   // keys of 4 and above are no port's
constexpr uint16_t CHOSEN_PORT = 1000;  // a1 of the LACP port page's tags

// Keyed-store keys: the chosen port of the LACP port page, the LAG number
// of the LAG member page, the table of web_lag_is_lacp and the per-row
// words of the LAG list.
char key_chosen_port;
char key_lag_number;
char key_lacp_groups;
char key_lag_row;

int lag_uports() { return board_info.uport_count; }
bool gigabit(int index) { return index >= lag_uports() - 2; }

bool lacp_on(int index) { return FE_LamGetPortInfo(index, nullptr) == 0; }
uint16_t admin_key(int index) {
    uint16_t k = 0xffff;
    FE_LamGetPortAdminKey(index, &k);
    return k;
}
bool key_valid(int index, int key) { return gigabit(index) ? key == LAG_GIGABIT : key >= 0 && key < LAG_GIGABIT; }

// The LACP calls' 16-byte port set: bit i for port index i.
struct lacp_set {
    uint8_t bits[16] = {};
    void add(int index) {
        if (index >= 0 && index < 128) bits[index / 8] |= uint8_t(1u << (index % 8));
    }
};
int lacp_disable(lacp_set s) { return FE_LamDisableLacp(s.bits); }  // by value: the call clears bits
int lacp_enable(lacp_set s) { return FE_LamEnableLacp(s.bits); }

// Composed text in the shared port-tag buffer (pages render one at a time).
__attribute__((format(printf, 2, 3))) void textf(tag_result* res, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(web_port_text, sizeof web_port_text, fmt, ap);
    va_end(ap);
    web_tag_const(res, web_port_text);
}
// A trunk group number as the pages write it: "0%d" below 10, else "%d".
void group_text(tag_result* res, int g) { textf(res, "%s%d", g < 10 ? "0" : "", g); }


// The chosen port's index; a port the board does not have (or none given)
// reads as the first port, so no tag asks the engine outside its ports.
int chosen_index(http_request* r) {
    const int index = web_kept_int(r, &key_chosen_port, 0) - 1;
    return index >= 0 && index < lag_uports() ? index : 0;
}
// The LAG number of the member page; LAG 1 when no request named one.
int lag_number(http_request* r) { return web_kept_int(r, &key_lag_number, 1); }

bool link_up(int uport) {
    int up = 0;
    return bcmx_port_link_status_get(uport_lport(uport), &up) == 0 && up == 1;
}
// "<b>%dMbps/Full</b>" or ".../Half</b>" of a user port.
void speed_duplex(tag_result* res, int uport) {
    int speed = 0, duplex = 0;
    bcmx_port_speed_get(uport_lport(uport), &speed);
    bcmx_port_duplex_get(uport_lport(uport), &duplex);
    textf(res, "<b>%dMbps/%s</b>", speed, duplex == 1 ? "Full" : "Half");
}

// A port of LAG L: LACP on, admin key L and L valid for the port's type.
bool lag_member(int index, int lag) {
    if (!lacp_on(index)) return false;
    const int k = admin_key(index);
    return k == lag && key_valid(index, k);
}
// A port of static trunk number `number`: in that trunk, LACP off.
bool static_member(int uport, int number) {
    return trunkmgr_port_trunk_get(uport) == number - 1 && !lacp_on(uport - 1);
}

// A port's name in the member cells: the number, or "G1" / "G2".
void member_name(char* out, size_t size, int uport) {
    const int n = lag_uports();
    if (uport >= n - 1) std::snprintf(out, size, "G%d", uport - n + 2);
    else std::snprintf(out, size, "%d", uport);
}

// The LAG group column of the LACP page.
void lag_group(tag_result* res, http_request* r, int index) {
    const int t = trunkmgr_port_trunk_get(index + 1);
    LamPortInfo info{};
    if (FE_LamGetPortInfo(index, &info) != 0) {
        if (t == -1) return web_tag_const(res, "N/A");
        return group_text(res, t + 1);
    }
    const int k = admin_key(index);
    if (k < KEY_VALID_BELOW && t == -1) {
        if (k == LAG_GIGABIT) return web_tag_const(res, gigabit(index) ? "03" : "N/A");
        if (gigabit(index)) return web_tag_const(res, "N/A");
        return textf(res, "0%d", k);
    }
    if (t == -1) return web_tag_const(res, "N/A");
    if (web_lag_is_lacp(r, info.trunk_id)) return textf(res, "0%d", k);
    group_text(res, t + 1);
}

// The LACP status column: what keeps the port from a trunk, if anything.
void lacp_status(tag_result* res, int index) {
    LamPortInfo info{};
    if (FE_LamGetPortInfo(index, &info) != 0) return;
    if (info.trunk_id >= 0) return textf(res, "Trunk group %d created", info.trunk_id + 1);
    switch (info.rx_state) {
    case 1: {
        int duplex = 1;
        const bool half = link_up(index + 1) && bcmx_port_duplex_get(uport_lport(index + 1), &duplex) == 0 && duplex == 0;
        return web_tag_const(res, half ? "Port in half duplex" : "Port link down or disabled");
    }
    case 3:
    case 4: return web_tag_const(res, "Waiting for partner state");
    case 5: return web_tag_const(res, info.selected == 1 ? "LACP Enabled" : "Waiting for available trunk port");
    default: return web_tag_const(res, "LACP Enabled");
    }
}

// A VLAN other than VLAN 1 that holds the user port (member or untagged).
bool in_other_vlan(int uport) {
    const int count = vyx_vlanmgr_count_get();
    for (int i = 0; i < count; ++i) {
        const int vid = vyx_vlanmgr_vid_get(i);
        if (vid == 1) continue;
        upbmp members{}, untagged{};
        if (vyx_vlanmgr_ports_get(vid, &members, &untagged) != 0) continue;
        const bool in = upbmp_test(&members, uport) == 1 || upbmp_test(&untagged, uport) == 1;
        upbmp_free(&members);
        upbmp_free(&untagged);
        if (in) return true;
    }
    return false;
}

int lag_error(http_event* ev, http_request* r, const char* title, const char* message) {
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

// The words the LAG list's cells carry from one port to the next while a
// row renders: the LAG whose member was printed last, the static trunk
// whose member was printed last, and whether a member with link up was.
struct lag_row {
    int32_t lag;
    int32_t trunk;
    int32_t up_printed;
};
lag_row* row_state(http_request* r) {
    if (auto* kept = static_cast<lag_row*>(httpd_reqdata_find(r, &key_lag_row))) return kept;
    auto* fresh = static_cast<lag_row*>(httpd_reqdata_alloc(r, &key_lag_row, sizeof(lag_row)));
    if (fresh) *fresh = lag_row{0, 0, 0};
    return fresh;
}

// Codes 2 and 7 of the LAG member page: whether another LAG holds the port
// (shown checked and disabled) or its type keeps it out of LAG L.
const char* member_box_fe(int index, int lag) {
    const bool on = lacp_on(index);
    const int k = admin_key(index);
    if (lag == 1 || lag == 2) {
        if (on) return k == lag || k >= KEY_VALID_BELOW ? "" : "Disabled checked";
        return trunkmgr_port_trunk_get(index + 1) != -1 ? "Disabled" : "";
    }
    if (lag >= LAG_GIGABIT) return k < KEY_VALID_BELOW && k != lag && on ? "Disabled checked" : "Disabled";
    return "";
}
const char* member_box_ge(int index, int lag) {
    if (lag == 1 || lag == 2) {
        const int k = admin_key(index);
        return k < KEY_VALID_BELOW && k != lag && lacp_on(index) ? "Disabled checked" : "Disabled";
    }
    if (lag >= LAG_GIGABIT) return "checked";
    return "";
}
const char* member_checked(int index, int lag) {
    return index >= 0 && index < lag_uports() && lacp_on(index) && admin_key(index) == lag ? "checked" : "";
}

}  // namespace

int web_lag_is_lacp(http_request* r, int t) {
    const int groups = board_info.max_trunk_groups > 0 ? board_info.max_trunk_groups : 0;
    if (t < 0 || t >= groups) return 0;
    auto* table = static_cast<int32_t*>(httpd_reqdata_find(r, &key_lacp_groups));
    if (!table) {
        table = static_cast<int32_t*>(httpd_reqdata_alloc(r, &key_lacp_groups, sizeof(int32_t) * size_t(groups)));
        if (!table) return 0;
        for (int g = 0; g < groups; ++g) {
            table[g] = 0;
            upbmp members{};
            if (trunkmgr_trunk_members_get(g, &members) != 0) continue;
            for (int p = 1; p <= lag_uports() && !table[g]; ++p)
                if (upbmp_test(&members, p) == 1 && lacp_on(p - 1)) table[g] = 1;
            upbmp_free(&members);
        }
    }
    return table[t];
}

// ---------------------------------------------------------------- handlers

int ssphandler_lacp_port_htm(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (ev->argc >= 1) web_keep_int(r, &key_chosen_port, web_form_int(web_form_value(ev, 0)));
    return 0;
}

int ssphandler_lag_lacp_htm(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (ev->argc >= 1) web_keep_int(r, &key_lag_number, web_form_int(web_form_value(ev, 0)));
    return 0;
}

int ssphandler_lacp_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM) return 0;
    uint64_t ports = 0;
    if (ev->argc != 3 || !web_lag_port_flags(web_form_value(ev, 0), lag_uports(), &ports)) return 0;
    const uint16_t priority = uint16_t(web_form_int(web_form_value(ev, 1)));
    uint16_t now = 0;
    if (FE_LamGetSystemPriority(&now) != 0 || now != priority) FE_LamSetSystemPriority(priority, 0);
    settings_save_item(LACP_ITEM);
    return 0;
}

int ssphandler_lacpport_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 3) return 0;
    const int index = web_form_int(web_form_value(ev, 2)) - 1;
    if (index < 0 || index >= lag_uports()) return 0;
    lacp_set one;
    one.add(index);
    // A new admin key moves the port out of its LAG: LACP stays off there
    // until the LAG page takes the port in again.
    const uint16_t key = uint16_t(web_form_int(web_form_value(ev, 0)));
    if (key != admin_key(index)) {
        lacp_disable(one);
        FE_LamSetPortAdminKey(index, key, 0);
    }
    const uint16_t priority = uint16_t(web_form_int(web_form_value(ev, 1)));
    uint16_t now = 0;
    if (FE_LamGetPortPriority(index, &now) != 0 || now != priority) {
        FE_LamSetPortPriority(index, priority, 0);
        // The partner learns the new priority from a restarted port.
        if (lacp_on(index)) {
            lacp_disable(one);
            lacp_enable(one);
        }
    }
    settings_save_item(LACP_ITEM);
    return 0;
}

int ssphandler_setlag_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 3) return 0;
    const int n = lag_uports();
    uint64_t chosen = 0;
    if (!web_lag_port_flags(web_form_value(ev, 0), n, &chosen)) return 0;
    const uint16_t lag = uint16_t(web_form_int(web_form_value(ev, 1)));
    const char* enable = web_form_value(ev, 2);
    const size_t enable_length = strnlen(enable, size_t(n));

    // Every newly checked port is checked against the VLANs before any
    // admin key changes: a refused post changes nothing.
    for (int i = 0; i < n; ++i) {
        if (size_t(i) >= enable_length || enable[i] != '1' || !in_other_vlan(i + 1)) continue;
        char message[48];
        if (i >= n - 2) std::snprintf(message, sizeof message, "Port%s belongs to a vlan.", i == n - 2 ? "G1" : "G2");
        else std::snprintf(message, sizeof message, "Port%d belongs to a vlan.", i + 1);
        return lag_error(ev, r, "Set Lag Group", message);
    }

    bool changed = false;
    lacp_set on, off;
    for (int i = 0; i < n; ++i) {
        if (!(chosen >> i & 1)) continue;
        on.add(i);
        const uint16_t k = admin_key(i);
        // A port already running LACP with a key valid for its type stays
        // in its own LAG.
        const bool retake = lacp_on(i) ? !key_valid(i, k) : k != lag;
        if (retake) {
            FE_LamSetPortAdminKey(i, lag, 0);
            changed = true;
        }
    }
    for (int i = 0; i < n; ++i)
        if (changed || !(chosen >> i & 1)) off.add(i);
    if (lacp_disable(off) != 0) return lag_error(ev, r, "LACP", "Failed to disable LACP for ports!");
    if (lacp_enable(on) != 0) return lag_error(ev, r, "LACP", "Failed to enable LACP for ports!");
    settings_save_item(LACP_ITEM);
    return 0;
}

// ---------------------------------------------------------------- tags

void sspvar_lacp_tag_port(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int n = lag_uports();
    const int index = a[1] == CHOSEN_PORT ? chosen_index(r) : a[1];
    if (a[0] == 6) {
        uint16_t pri = 0;
        FE_LamGetSystemPriority(&pri);
        return web_tag_int(res, pri);
    }
    if (a[0] == 25) {
        int i = 0;
        for (; i < n && i + 1 < int(sizeof web_port_text); ++i) web_port_text[i] = lacp_on(i) ? '1' : '0';
        web_port_text[i] = 0;
        return web_tag_const(res, web_port_text);
    }
    if (a[0] == 26) {
        uint32_t c = 0;
        FE_TmmGetSelectionCriterion(&c);
        return web_tag_int(res, c == 2 || c == 3 ? long(c) : 1);
    }
    if (index < 0 || index >= n) return;
    LamPortInfo info{};
    const bool on = FE_LamGetPortInfo(index, &info) == 0;
    const int t = trunkmgr_port_trunk_get(index + 1);
    switch (a[0]) {
    case 1: return web_tag_int(res, admin_key(index));
    case 2: {
        uint16_t pri = 0;
        FE_LamGetPortPriority(index, &pri);
        return web_tag_int(res, pri);
    }
    case 27:
        if (on) return web_tag_const(res, "checked");
        if (t != -1) return web_tag_const(res, "Disabled");
        return;
    case 28: return web_tag_const(res, on ? "Enabled" : "Disabled");
    case 29:
        if (on) return web_tag_int(res, info.oper_key);
        return web_tag_const(res, "N/A");
    case 30: {
        const int trunk = on ? info.trunk_id : t;
        if (trunk >= 0) web_tag_int(res, trunk + 1);
        return;
    }
    case 31:
        if ((on && info.trunk_id >= 0) || (!on && t != -1)) web_tag_const(res, "LACP");
        return;
    case 32: return lag_group(res, r, index);
    case 33: {
        const bool lacp = (on && admin_key(index) < 9 && t == -1) || t != -1;
        return web_tag_const(res, lacp ? "LACP" : "N/A");
    }
    case 34: return lacp_status(res, index);
    default: return;
    }
}

void sspvar_lacpport_tag_detail(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int n = lag_uports();
    const int index = chosen_index(r);
    LamPortInfo info{};
    const bool on = FE_LamGetPortInfo(index, &info) == 0;
    const bool partner = a[1] == 18;
    auto bit = [&](uint8_t mask, const char* yes, const char* no) {
        if (!on || (partner && info.rx_state != 5)) return web_tag_const(res, "N/A");
        const uint8_t state = partner ? info.partner_state : info.actor_state;
        web_tag_const(res, state & mask ? yes : no);
    };
    auto name = [&](const char* state_name) { web_tag_const(res, on ? state_name : "N/A"); };
    switch (a[0]) {
    case 0:
        if (a[1] != 0) return web_tag_int(res, index + 1);
        if (index < n - 2) return textf(res, "%02d", index + 1);
        return web_tag_const(res, index == n - 2 ? "G1" : "G2");
    case 3: return web_tag_const(res, on ? "LACP status:" : "LACP not enabled for this port!");
    case 4: {
        const int t = trunkmgr_port_trunk_get(index + 1);
        const int k = admin_key(index);
        if (on && k < KEY_VALID_BELOW && t == -1) return textf(res, "0%d", k);
        if (t == -1) return web_tag_const(res, "N/A");
        return group_text(res, t + 1);
    }
    case 5:
        if (on && info.agg_id != -1) return web_tag_int(res, info.agg_id);
        return web_tag_const(res, "N/A");
    case 6:
        if (on) return web_tag_int(res, info.actor_sys_pri);
        return web_tag_const(res, "N/A");
    case 7:
        if (on) return web_tag_int(res, info.oper_key);
        return web_tag_const(res, "N/A");
    case 8:
        if (on && info.rx_state == 5) return web_tag_int(res, info.partner_key);
        return web_tag_const(res, "N/A");
    case 9: return bit(0x01, "Active", "Passive");
    case 11: return bit(0x02, "Short", "Long");
    case 12: return bit(0x04, "True", "False");
    case 13: return bit(0x08, "In Sync", "Out of Sync");
    case 14: return bit(0x10, "True", "False");
    case 15: return bit(0x20, "True", "False");
    case 16: return bit(0x40, "True", "False");
    case 17: return bit(0x80, "True", "False");
    case 19: return name(FE_LacpRcvStateName(info.rx_state));
    case 20: return name(FE_LacpPeriodicStateName(info.periodic_state));
    case 21: return name(FE_LacpSelectedStateName(info.selected));
    case 22: return name(FE_LacpMuxStateName(info.mux_state));
    case 23: return name(FE_LacpActorChurnStateName(info.actor_churn_state));
    case 24: return name(FE_LacpPartnerChurnStateName(info.partner_churn_state));
    default: return;
    }
}

void sspvar_laglacp_tag_port(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int n = lag_uports(), lag = lag_number(r), c = a[1];
    const int upper = n - n / 2;  // ports of the second column start here
    auto in_board = [&](int index) { return index >= 0 && index < n; };
    switch (a[0]) {
    case 0:
        if (lag >= 1 && lag <= 8) web_tag_int(res, lag);
        return;
    case 1:
        if (lag >= 1 && lag <= 8) textf(res, "LAG0%d", lag);
        return;
    case 2:
        if (in_board(c)) web_tag_const(res, member_box_fe(c, lag));
        return;
    case 3: return web_tag_const(res, member_checked(c, lag));
    case 4:
        if (in_board(c + upper - 1)) web_tag_const(res, member_box_fe(c + upper - 1, lag));
        return;
    case 5: return web_tag_const(res, member_checked(c + upper, lag));
    case 6: return web_tag_const(res, member_checked(c + upper - 1, lag));
    case 7:
        if (in_board(c + n - 2)) web_tag_const(res, member_box_ge(c + n - 2, lag));
        return;
    case 8: return web_tag_const(res, member_checked(c + n - 2, lag));
    default: return;
    }
}

void sspvar_lag_tag_group(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int n = lag_uports(), number = a[1], c = a[2];
    lag_row* row = row_state(r);
    if (!row) return;
    const bool last = c == n - 1;
    char name[16];  // "G" and any int
    switch (a[0]) {
    case 9:
        if (c >= 0 && c < n && lag_member(c, number)) {
            member_name(name, sizeof name, c + 1);
            row->lag = number;
            return textf(res, "<b>%s|</b>", name);
        }
        if (last && row->lag != number) {
            row->lag = 0;
            return web_tag_const(res, "<b>N/A</b>");
        }
        return;
    case 10:
        if (c == 0) row->up_printed = 0;
        if (c >= 0 && c < n && lag_member(c, number) && link_up(c + 1)) {
            member_name(name, sizeof name, c + 1);
            const bool first = !row->up_printed;
            row->up_printed = 1;
            return textf(res, "<b>%s%s</b>", first ? "" : ",", name);
        }
        if (last && !row->up_printed) return web_tag_const(res, "<b>Down</b>");
        return;
    case 11:
    case 12:
        for (int i = 0; i < n; ++i) {
            if (!lag_member(i, number) || !link_up(i + 1)) continue;
            if (a[0] == 12) return web_tag_const(res, "<b>LACP</b>");
            return speed_duplex(res, i + 1);
        }
        return web_tag_const(res, "<b>--</b>");
    case 13:
        if (c >= 0 && c < n && static_member(c + 1, number)) {
            row->trunk = number;
            if (c + 1 < n - 1) return textf(res, "<b>%d|</b>", c + 1);
            return web_tag_const(res, c + 1 == n - 1 ? "<b>G1</b>" : "<b>G2</b>");
        }
        if (last && row->trunk != number) {
            row->trunk = 0;
            return web_tag_const(res, "N/A");
        }
        return;
    case 14:
        row->lag = 0;
        row->trunk = 0;
        return;
    case 15:
    case 16:
    case 17:
        for (int p = 1; p <= n; ++p) {
            if (!static_member(p, number) || !link_up(p)) continue;
            if (a[0] == 15) return web_tag_const(res, "<b>Up</b>");
            if (a[0] == 17) return web_tag_const(res, "<b>Static</b>");
            return speed_duplex(res, p);
        }
        if (a[0] == 15) return web_tag_const(res, "<b>Down</b>");
        return web_tag_const(res, a[0] == 16 ? "<b>--</b>" : "Port not present");
    default: return;
    }
}

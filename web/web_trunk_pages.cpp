// The static trunk page ("Trunk Setting"): the distribution criterion and
// the members of every trunk group that LACP does not use. A trunk group
// with an LACP member is shown as "LACP" and left alone. Each member set is
// checked (port types, LACP ports, the per-trunk limit, the VLANs) for
// every trunk id of the post before anything changes; then members get
// PVID 1, the addresses learnt on the old topology go, and the trunk is
// recorded in the trunk manager and written to the switch. Saves "trunk".
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_trunk.h"
#include "managers/mgr_log.h"
#include "managers/portmgr.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "protocols/lacp/lacp.h"
#include "web/web_forms.h"
#include "web/web_lag.h"
#include "web/web_panel.h"
#include "web/web_vlan.h"

namespace {

// Counted from 0, so the page and the messages call it trunk group 3.
constexpr int GIGABIT_TRUNK = 2;  // the trunk id the gigabit ports may join
constexpr int LPLIST_CAPACITY = 64;

// Keyed-store keys of the per-request tables.
char key_members;    // T x P member words
char key_static_id;  // position of the static trunk id loop
char key_ports;      // count, then the ports without LACP

int trk_uports() { return board_info.uport_count; }
// A negative board value becomes 0, because the result is also used as a vector size, where a
// negative number would turn into a huge one.
int trunk_groups() { return board_info.max_trunk_groups > 0 ? board_info.max_trunk_groups : 0; }
int trunk_ports() { return board_info.ports_per_trunk > 0 ? board_info.ports_per_trunk : 0; }
// The pages count ports from 1 and LACP counts them from 0. A return of 0 is taken as "LACP is
// on"; the details are not wanted, hence the null pointer.
bool trk_lacp_on(int uport) { return FE_LamGetPortInfo(uport - 1, nullptr) == 0; }


int trunk_error(http_event* ev, http_request* r, const char* message) {
    return web_error_page(ev, r, "Set Trunk", message, " Retry ", "history.go(-1)");
}
// A refusal logged with its own text at `level`.
int trunk_refuse(http_event* ev, http_request* r, int level, const char* logged, const char* message) {
    log_text(level, LOG_MODULE_TRUNKING, logged);
    return trunk_error(ev, r, message);
}

// A VLAN that holds the members only partly: 0 when every VLAN holds all
// of them or none, else 1 with the VID in *vid.
int trunk_vlan_check(int count, const upbmp* members, int* vid) {
    *vid = 1;
    // An empty trunk cannot be split between VLANs, so it passes without a look at the VLAN table.
    if (count == 0) return 0;
    const int vlans = vyx_vlanmgr_count_get();
    for (int i = 0; i < vlans; ++i) {
        const int v = vyx_vlanmgr_vid_get(i);
        // A VLAN that cannot be read counts as a refusal and is not skipped, since the rule could
        // not be shown to hold for it.
        if (v == VLANMGR_VID_FREE) {
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_TRUNKING, "Get vlan id  failed");
            *vid = VLANMGR_VID_FREE;
            return 1;
        }
        upbmp ports{}, untagged{};
        if (vyx_vlanmgr_ports_get(v, &ports, &untagged) != 0) {
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_TRUNKING, "Get vlan port failed");
            *vid = v;
            return 1;
        }
        // Counts the members this VLAN holds, a port in both maps only once. For members 1, 2 and
        // 3, a VLAN 10 with ports 1 and 2 gives in = 2 against count = 3, and VID 10 is reported;
        // a VLAN with none or all three passes.
        int in = 0;
        for (int p = 1; p <= trk_uports(); ++p)
            if (upbmp_test(members, p) == 1 && (upbmp_test(&ports, p) == 1 || upbmp_test(&untagged, p) == 1)) ++in;
        // Freed before the verdict, so that the early return below leaks neither map.
        upbmp_free(&ports);
        upbmp_free(&untagged);
        if (in > 0 && in != count) {
            log_printf(LOG_LEVEL_WARNING, LOG_MODULE_TRUNKING, "Trunk member doesn't belong to same vlan %d", v);
            *vid = v;
            return 1;
        }
    }
    return 0;
}

// One trunk id of the post once checked: its members and their count.
struct trunk_plan {
    // Stays false for a trunk id that LACP uses; the later passes skip such a plan and leave the
    // group alone.
    bool static_trunk = false;
    int count = 0;
    int ports[WEB_TRUNK_LIST_MAX] = {};
};

// Writes one trunk to the switch; 0, or the refusal's error page (1).
int trunk_write(http_event* ev, http_request* r, int t, int criterion, const upbmp* members, bcmx_lplist_t* list) {
    // The handler passes one list for all its trunks, so the ports of the previous one must go
    // first.
    bcmx_lplist_clear(list);
    if (upbmp_to_lplist(members, list) != 0)
        return trunk_refuse(ev, r, LOG_LEVEL_ERROR, "Failed to convert a user port bit map to logical port list",
                            "upbmp_to_lplist failed");
    bcmx_trunk_add_info_t info{};
    info.psc = criterion;
    info.dlf_port = info.mc_port = info.ipmc_port = -1;
    info.ports = *list;  // borrowed: the list stays the handler's
    const int rc = bcmx_trunk_set(t, &info);
    if (rc != 0) {
        // Any failure destroys the group first. Only a code other than -4 then becomes an error;
        // with -4 the function returns 0, which is how a trunk posted without members ends
        // normally.
        bcmx_trunk_destroy(t);
        // -4: the switch refuses the member set (an empty one): the trunk
        // stays destroyed.
        if (rc != -4) {
            log_printf(LOG_LEVEL_WARNING, LOG_MODULE_TRUNKING, "Failed to destory trunk group id %d", t);
            return trunk_error(ev, r, "bcmx_trunk_destroy failed");
        }
    }
    return 0;
}

// The member table of the page: row t holds trunk id t's ports in
// ascending order, zero-filled.
const int32_t* member_table(http_request* r) {
    const int groups = trunk_groups(), width = trunk_ports();
    // With no groups or no ports per trunk the table would have no cells, so the caller gets a
    // null pointer, the same as when memory runs out.
    if (groups == 0 || width == 0) return nullptr;
    // Built once in a request; later tags read the kept table.
    if (auto* kept = static_cast<const int32_t*>(httpd_reqdata_find(r, &key_members))) return kept;
    auto* table = static_cast<int32_t*>(httpd_reqdata_alloc(r, &key_members, sizeof(int32_t) * size_t(groups * width)));
    if (!table) return nullptr;
    std::memset(table, 0, sizeof(int32_t) * size_t(groups * width));
    for (int t = 0; t < groups; ++t) {
        upbmp members{};
        // A trunk whose members cannot be read keeps its row of zeros, like an empty one.
        if (trunkmgr_trunk_members_get(t, &members) != 0) continue;
        int used = 0;
        // The test against width keeps a row from running into the next. With width 4, trunk id 1
        // and members 5 and 6, cells 4 and 5 receive 5 and 6, and cells 6 and 7 stay 0.
        for (int p = 1; p <= trk_uports() && used < width; ++p)
            if (upbmp_test(&members, p) == 1) table[t * width + used++] = p;
        upbmp_free(&members);
    }
    return table;
}

// The ports without LACP: a count, then the port numbers.
const int32_t* port_list(http_request* r) {
    if (auto* kept = static_cast<const int32_t*>(httpd_reqdata_find(r, &key_ports))) return kept;
    const int n = trk_uports();
    // One cell more than there are ports, for the count in cell 0.
    auto* list = static_cast<int32_t*>(httpd_reqdata_alloc(r, &key_ports, sizeof(int32_t) * size_t(n + 1)));
    if (!list) return nullptr;
    list[0] = 0;
    // Cell 0 is the count and also gives the next free place. With four ports and LACP on port 3
    // the list ends up as 3, 1, 2, 4.
    for (int p = 1; p <= n; ++p)
        if (!trk_lacp_on(p)) list[1 + list[0]++] = p;
    return list;
}

}  // namespace

// Works in passes: check every trunk id, take moving ports out of their old trunks, write all
// static trunks, then save. A refusal in the first pass has changed nothing. One in a later pass
// ends the request at once: what was written before it stays, and the save is not reached.
int ssphandler_trunk_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int n = trk_uports(), groups = trunk_groups(), limit = trunk_ports();

    held_lplist list;
    if (bcmx_lplist_init(&list.l, LPLIST_CAPACITY, 0) != 0)
        return trunk_refuse(ev, r, LOG_LEVEL_WARNING, "Set trunk : Could not init port list", "bcmx_lplist_init failed");
    std::vector<trunk_plan> plans(static_cast<size_t>(groups));
    std::vector<upbmp> sets(static_cast<size_t>(groups));
    // Frees the bit maps on each of the many returns below. It is declared after the vector it
    // refers to, so it is destroyed before the vector.
    struct sets_owner {
        std::vector<upbmp>& s;
        ~sets_owner() {
            for (upbmp& b : s) upbmp_free(&b);
        }
    } owner{sets};
    for (upbmp& b : sets) {
        if (upbmp_alloc(&b, n) != 0)
            return trunk_refuse(ev, r, LOG_LEVEL_ERROR, "Allocate user port bit map failed", "upbmp_alloc failed");
    }

    // Every trunk id is checked before anything changes.
    for (int t = 0; t < groups; ++t) {
        trunk_plan& plan = plans[size_t(t)];
        if (web_lag_is_lacp(r, t)) continue;
        plan.static_trunk = true;
        web_trunk_list parsed{};
        // Field 0 is the criterion, so trunk id t stands at t + 1, and LACP groups keep their
        // place in the count. One port more than the limit is asked for, so that a list that is
        // too long shows up: with a limit of 4, a fifth port arrives as i = 4 and is refused below
        // instead of being dropped unnoticed.
        web_trunk_list_parse(web_form_value(ev, t + 1), limit + 1, &parsed);
        for (int i = 0; i < parsed.count; ++i) {
            const int p = parsed.ports[i];
            // The last two ports of the switch are the gigabit ones. With 26 ports they are 25 and
            // 26, the numbers the message names.
            const bool gig = p == n - 1 || p == n;
            if (gig && t != GIGABIT_TRUNK) {
                const char* m = "GE ports(25, 26) are limited in trunk group 3";
                return trunk_refuse(ev, r, LOG_LEVEL_WARNING, m, m);
            }
            if (!gig && t == GIGABIT_TRUNK) {
                const char* m = "FE ports(1 ~ 24) are limited in trunk group 1 and 2";
                return trunk_refuse(ev, r, LOG_LEVEL_WARNING, m, m);
            }
            // The range is tested first because the LACP query takes p - 1. A port outside the
            // range falls through to the refusal at upbmp_add.
            if (p >= 1 && p <= n && trk_lacp_on(p)) {
                log_printf(LOG_LEVEL_WARNING, LOG_MODULE_TRUNKING, "Port %d set from web is already LACP enabled.", p);
                return trunk_error(ev, r, "Some ports are already enabled in LACP");
            }
            if (i >= limit)
                return trunk_refuse(ev, r, LOG_LEVEL_WARNING,
                                    "Set number of trunking ports > maximal number of ports per trunk",
                                    "# of ports > maximal # of ports per trunk");
            if (p < 1 || p > n || upbmp_add(&sets[size_t(t)], p) != 0)
                return trunk_refuse(ev, r, LOG_LEVEL_ERROR, "Add a port to port bit map failed", "upbmp_add failed");
            // A port given to two trunk ids of one post could join neither
            // cleanly: refused as the page's script refuses it.
            for (int other = 0; other < t; ++other) {
                // Looking at the earlier ids is enough, since each later id looks back at this
                // one. Port 3 in the first two trunks is found while t is 1 and reported as "Port
                // 3 already existed in trunk 1".
                if (upbmp_test(&sets[size_t(other)], p) != 1) continue;
                char m[64];
                std::snprintf(m, sizeof m, "Port %d already existed in trunk %d", p, other + 1);
                return trunk_refuse(ev, r, LOG_LEVEL_WARNING, m, m);
            }
            plan.ports[plan.count++] = p;
        }
        // Runs once the whole set is known, because the rule compares the number of ports in each
        // VLAN with the number of all members.
        int vid = 1;
        if (trunk_vlan_check(plan.count, &sets[size_t(t)], &vid)) {
            char m[64];
            std::snprintf(m, sizeof m, "All trunk %d members don't belong to vlan %d", t + 1, vid);
            return trunk_error(ev, r, m);
        }
    }

    uint32_t posted = 0;
    // Only 1, 2 and 3 count as a criterion. Any other value is not refused: the trunks are then
    // written with criterion 0.
    const bool criterion_given = web_form_dec(web_form_value(ev, 0), 3, &posted) && posted >= 1;
    int criterion = 0;

    // Ports that move from one static trunk to another leave their old
    // trunk first: the manager and the switch refuse a port in two trunks.
    for (int t = 0; t < groups; ++t) {
        if (!plans[size_t(t)].static_trunk) continue;
        upbmp old{};
        if (trunkmgr_trunk_members_get(t, &old) != 0) continue;
        // Set only when a port leaves this trunk for another one in the same post. A port that is
        // merely removed needs no extra step, as the last pass writes the smaller set anyway.
        bool moving = false;
        // The ports that are in the old and in the new set of this trunk. If trunk id 0 holds 1,
        // 2, 3 and the post gives 1, 2 to id 0 and 3, 4 to id 1, kept becomes 1, 2 and moving is
        // true, so port 3 is out before id 1 takes it.
        held_upbmp kept(n);
        for (int p = 1; p <= n; ++p) {
            if (upbmp_test(&old, p) != 1) continue;
            if (upbmp_test(&sets[size_t(t)], p) == 1) {
                upbmp_add(&kept.b, p);
                continue;
            }
            for (int other = 0; other < groups; ++other)
                if (other != t && upbmp_test(&sets[size_t(other)], p) == 1) moving = true;
        }
        upbmp_free(&old);
        if (!moving) continue;
        // Comes before the manager is given the new members. This call reports success with 1, not
        // with 0.
        if (trunkcbk_del_l2_trunk_member_change(t, kept.b) != 1)
            return trunk_refuse(ev, r, LOG_LEVEL_ERROR, "Failed to delete l2 address according to trunk member port",
                                "trunkcbk_del_l2_trunk_member_change failed");
        trunkmgr_trunk_set(t, &kept.b);
        // When no port stays, the switch may refuse the empty set and the group is left destroyed;
        // the next pass creates it again.
        if (trunk_write(ev, r, t, criterion_given ? int(posted) : 0, &kept.b, &list.l)) return 1;
    }

    for (int t = 0; t < groups; ++t) {
        const trunk_plan& plan = plans[size_t(t)];
        if (!plan.static_trunk) continue;
        const upbmp* members = &sets[size_t(t)];
        // The group may have been destroyed by an earlier trunk_write, and it has to exist before
        // bcmx_trunk_set fills it. The result is not looked at, so a group that is already there
        // does not stop the pass.
        bcmx_trunk_create_with_tid(t);
        // The port manager counts from 0, so port 5 is passed as 4, and its success value is 1.
        for (int i = 0; i < plan.count; ++i)
            if (portmgr_pvid_set(plan.ports[i] - 1, 1) != 1)
                return trunk_refuse(ev, r, LOG_LEVEL_ERROR, "Set ports PVID to default vid failed", "PVID_set failed");
        if (trunkcbk_del_l2_trunk_member_change(t, *members) != 1)
            return trunk_refuse(ev, r, LOG_LEVEL_ERROR, "Failed to delete l2 address according to trunk member port",
                                "trunkcbk_del_l2_trunk_member_change failed");
        // Empty sets are recorded as well; this is how a trunk the user has cleared loses its old
        // members in the manager.
        trunkmgr_trunk_set(t, members);
        if (criterion_given) criterion = int(posted);
        if (trunk_write(ev, r, t, criterion, members, &list.l)) return 1;
        if (plan.count > 0) {
            char line[256];
            int used = std::snprintf(line, sizeof line, "Set trunk (%s) : Trunk ID = %d, member ports =",
                                     criterion == 1   ? "Criterion : SA"
                                     : criterion == 2 ? "Criterion : DA"
                                                      : "Criterion : SA + DA",
                                     t);
            // snprintf returns the length it wanted, which can exceed the space left. The test on
            // `used` ends the loop then, before the subtraction for the remaining size could wrap
            // around.
            for (int i = 0; i < plan.count && used > 0 && size_t(used) < sizeof line; ++i)
                used += std::snprintf(line + used, sizeof line - size_t(used), " %d,", plan.ports[i]);
            log_text(LOG_LEVEL_INFO, LOG_MODULE_TRUNKING, line);
        }
    }

    // One save covers all trunks, and it also runs when every trunk of the post is empty. Here too
    // 1 means success.
    if (settings_save_item("trunk") != 1)
        return trunk_refuse(ev, r, LOG_LEVEL_ERROR, "Save current trunk to nvram failed", "Save to nvram failed");
    return 0;
}

// ---------------------------------------------------------------- tags

int ssploop_trunk_tag_group(const uint16_t*, uint16_t c, http_request*) { return c < trunk_groups() ? 1 : 0; }

// Two trunks share a row, and an odd number is rounded up: 3 groups give (3 + 1) / 2 = 2 rows.
int ssploop_trunk_tag_pair_row(const uint16_t*, uint16_t c, http_request*) {
    return c < (trunk_groups() + 1) / 2 ? 1 : 0;
}

int ssploop_trunk_tag_option(const uint16_t*, uint16_t c, http_request*) { return c == 0 ? 1 : 0; }

int ssploop_trunk_tag_type_column(const uint16_t*, uint16_t c, http_request*) { return c == 0 ? 1 : 0; }

// Steps through the trunk ids that LACP does not use. The counter c counts rounds and not ids, so
// the current id is kept in the request's store, where sspvar_trunk_tag_id reads it. With three
// groups and LACP on id 1, the rounds give ids 0 and 2, and the third round ends the loop.
int ssploop_trunk_tag_static_id(const uint16_t*, uint16_t c, http_request* r) {
    auto* pos = static_cast<int32_t*>(httpd_reqdata_find(r, &key_static_id));
    if (!pos) {
        pos = static_cast<int32_t*>(httpd_reqdata_alloc(r, &key_static_id, sizeof(int32_t)));
        if (!pos) return 0;
        *pos = -1;
    }
    // The page may run this loop more than once in a request; each run must begin again before id
    // 0.
    if (c == 0) *pos = -1;
    int next = *pos + 1;
    while (next < trunk_groups() && web_lag_is_lacp(r, next)) ++next;
    *pos = next;
    return next < trunk_groups() ? 1 : 0;
}

int ssploop_trunk_tag_port(const uint16_t*, uint16_t c, http_request* r) {
    const int32_t* list = port_list(r);
    return list && c < list[0] ? 1 : 0;
}

// a[0] is a place in the list of ports without LACP, not a port number. With LACP on port 3, place
// 2 shows "04". A place past the end shows nothing.
void sspvar_trunk_tag_port(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int32_t* list = port_list(r);
    if (!list || a[0] >= list[0]) return;
    std::snprintf(web_port_text, sizeof web_port_text, "%02d", list[1 + a[0]]);
    web_tag_const(res, web_port_text);
}

void sspvar_trunk_tag_id(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    if (a[0] == 4) return web_tag_int(res, web_lag_is_lacp(r, a[1]));
    if (a[0] == 8) {
        // Inside the static id loop the number comes from the stored id, as the loop's own counter
        // falls behind once an LACP group is skipped. Without a stored id a[1] is used. Users see
        // ids from 1.
        const auto* pos = static_cast<const int32_t*>(httpd_reqdata_find(r, &key_static_id));
        return web_tag_int(res, (pos ? *pos : a[1]) + 1);
    }
}

void sspvar_trunk_tag_info(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int groups = trunk_groups(), width = trunk_ports();
    // The trunk shown in a paired row: a[2] equal to 10 picks the left column, anything else the
    // right, which starts after the first half. With 4 groups, row 0 shows ids 0 and 2 and row 1
    // shows ids 1 and 3.
    const int s = a[2] == 10 ? a[1] : a[1] + (groups + 1) / 2;
    switch (a[0]) {
    case 3: {
        if (a[1] >= groups) return;
        const int32_t* table = member_table(r);
        size_t used = 0;
        web_port_text[0] = 0;
        // Writes `width` numbers in every case, filled up with zeros: ports 1 and 2 with width 4
        // give "1,2,0,0". Without a table all of them are 0.
        for (int i = 0; i < width && used < sizeof web_port_text; ++i) {
            const int p = table ? table[a[1] * width + i] : 0;
            used += size_t(std::snprintf(web_port_text + used, sizeof web_port_text - used, i ? ",%d" : "%d", p));
        }
        return web_tag_const(res, web_port_text);
    }
    case 5: return web_tag_int(res, groups);
    case 6: return web_tag_int(res, width);
    case 7: {
        // The page has one criterion for all trunks, so the first group the switch can report
        // stands for the rest. If none can be read it is 1, and a value outside 1 to 3 is shown as
        // 0.
        int psc = 1;
        for (int t = 0; t < groups; ++t) {
            int read = 0;
            if (bcmx_trunk_psc_get(t, &read) != 0) continue;
            psc = read;
            break;
        }
        return web_tag_int(res, psc >= 1 && psc <= 3 ? psc : 0);
    }
    case 8: return web_tag_int(res, a[1] + 1);
    case 9:
        // The right half of the last row when the number of groups is odd: with 3 groups, row 1
        // gives s = 1 + 2 = 3, one past the last id, and the cell stays blank. Case 11 blanks the
        // same cell.
        if (s + 1 == groups + 1) return web_tag_const(res, "&nbsp;");
        std::snprintf(web_port_text, sizeof web_port_text, "Trunk %2d", s + 1);
        return web_tag_const(res, web_port_text);
    case 11:
        if (s < groups) return web_tag_const(res, web_lag_is_lacp(r, s) ? "LACP" : "Static");
        return web_tag_const(res, "&nbsp;");
    case 12: return web_tag_int(res, s + 1);
    default: return;
    }
}

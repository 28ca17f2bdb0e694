// The configure- and interface-mode "vlan" commands and their running-
// configuration generators. Every membership change goes through
// vlan_cli_members_apply, which keeps two rules: VLAN 1 is the home of the
// ports that belong to no other VLAN, and a trunk's ports join or leave a
// VLAN together. Changes take effect at once; "save" writes them to flash.
#include "cli/xc_vlan.h"

#include <cstdio>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/log.h"
#include "core/sal.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_vlan.h"
#include "managers/mgr_log.h"
#include "managers/portmgr.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "protocols/lacp/lacp.h"
#include "switchapi/bcm_error.h"

namespace {

// Port sets are 64-bit masks with one bit per port, so the count is held between 0 and 64 whatever
// the board data says.
int nports() {
    const int n = board_info.uport_count;
    return n < 0 ? 0 : n > 64 ? 64 : n;
}

// Port 1 is bit 0 and port 64 is bit 63. p must lie in 1 to 64, as other values would make the
// shift undefined.
constexpr uint64_t bit(int p) { return uint64_t(1) << (p - 1); }

// Port names in warnings and logs: "g1"/"g2" for the last two ports.
void port_name(int p, char* out, size_t size) {
    // With 26 ports, port 25 is "g1", port 26 is "g2" and port 24 stays "24".
    const int n = nports();
    if (p == n - 1) std::snprintf(out, size, "g1");
    else if (p == n) std::snprintf(out, size, "g2");
    else std::snprintf(out, size, "%d", p);
}

// LAG k of a user port: link aggregation runs on it with admin key k.
int port_key(int p) {
    // The link aggregation calls count ports from 0, hence p - 1. A failure of either call gives
    // -1, which matches no LAG.
    if (FE_LamGetPortInfo(p - 1, nullptr) != 0) return -1;
    uint16_t key = 0;
    if (FE_LamGetPortAdminKey(p - 1, &key) != 0) return -1;
    return key;
}
// Admin keys 0 to 3 count as a LAG. The -1 that port_key gives for a port without aggregation does
// not.
bool port_in_lag(int p) {
    const int k = port_key(p);
    return k >= 0 && k < 4;
}
// Built afresh from the ports' admin keys. An empty mask means that no port carries key k, which
// members_lag and gen_lag take as "no such LAG".
uint64_t lag_mask(int k) {
    uint64_t m = 0;
    for (int p = 1; p <= nports(); ++p)
        if (port_key(p) == k) m |= bit(p);
    return m;
}

// The first port of `mask` that is in a LAG, with its warning; false when none.
bool lag_refused(uint64_t mask) {
    // Stops at the first match, so a refused command prints one warning however many LAG ports it
    // names. Ports of a LAG are changed through members_lag, which moves them together.
    for (int p = 1; p <= nports(); ++p) {
        if (!(mask & bit(p)) || !port_in_lag(p)) continue;
        char name[16];  // any int
        port_name(p, name, sizeof name);
        cons_printf("Warning :Port %s belongs to a lag.\n", name);
        return true;
    }
    return false;
}

// Prints the warning itself, so callers just return when the result is true.
bool vlan_missing(int vid) {
    if (vyx_vlanmgr_exists(vid)) return false;
    cons_printf("Warning :  Inexistent VLAN %d !\n", vid);
    return true;
}

// VLANs of the table of which port p is a member.
int vlans_of_port(int p) {
    // VLAN 1 counts too, and free table slots are skipped. The exclude commands ask for at least
    // 2, so that a port taken out of one VLAN still has another.
    int n = 0;
    const int count = vyx_vlanmgr_count_get();
    for (int i = 0; i < count; ++i) {
        const int v = vyx_vlanmgr_vid_get(i);
        if (v != VLANMGR_VID_FREE && vyx_vlanmgr_port_is_member(v, p)) ++n;
    }
    return n;
}

// Members of every VLAN except `skip` and VLAN 1, from the manager.
uint64_t members_elsewhere(int skip) {
    // A port missing from this mask has no home besides VLAN 1 once it leaves `skip`. Callers use
    // that to find the ports they must put back into VLAN 1.
    uint64_t m = 0;
    const int count = vyx_vlanmgr_count_get();
    for (int i = 0; i < count; ++i) {
        const int v = vyx_vlanmgr_vid_get(i);
        if (v == VLANMGR_VID_FREE || v == 1 || v == skip) continue;
        for (int p = 1; p <= nports(); ++p)
            if (vyx_vlanmgr_port_is_member(v, p)) m |= bit(p);
    }
    return m;
}

// The switch's members and untagged ports of vid as masks; false when the
// switch cannot say.
bool switch_ports(int vid, uint64_t* members, uint64_t* untagged) {
    // Both results are zeroed before the switch is asked, so after a failure the caller holds
    // empty masks and not stale ones.
    held_lplist m, u;
    *members = *untagged = 0;
    if (bcmx_vlan_port_get(bcm_vlan_t(vid), &m.l, &u.l) < 0) return false;
    *members = vlan_cli_lplist_to_mask(&m.l);
    *untagged = vlan_cli_lplist_to_mask(&u.l);
    return true;
}

// The PVID is kept in two places, the switch and the port manager, and both are written here so
// that they agree. The switch call takes a logical port, the port manager a port number counted
// from 0.
void pvid_write(int p, int vid) {
    bcmx_port_untagged_vlan_set(uport_lport(p), bcm_vlan_t(vid));
    portmgr_pvid_set(p - 1, vid);
}

// A port leaving `vid` whose PVID is vid takes the highest VLAN it still
// belongs to, else 1.
void pvid_rehome(int p, int vid) {
    // A port whose PVID is another VLAN is not affected by leaving this one.
    if (portmgr_pvid_get(p - 1) != vid) return;
    int pvid = 1;
    // The table is walked from its end and the first hit is taken. With VLANs 1, 10 and 20 in the
    // table, a port in 1 and 10 that leaves 20 gets PVID 10.
    for (int i = vyx_vlanmgr_count_get() - 1; i >= 0; --i) {
        const int v = vyx_vlanmgr_vid_get(i);
        if (v == VLANMGR_VID_FREE || v == vid) continue;
        if (vyx_vlanmgr_port_is_member(v, p)) {
            pvid = v;
            break;
        }
    }
    pvid_write(p, pvid);
}

// Sets a VLAN from masks through the manager; the manager's answer.
int vlan_set(int vid, uint64_t members, uint64_t untagged, bool force) {
    // The masks are turned into the manager's port bitmaps. With `force` they are converted once
    // more into logical port lists, which is the form the named call takes.
    held_upbmp m(nports()), u(nports());
    for (int p = 1; p <= nports(); ++p) {
        if (members & bit(p)) upbmp_add(&m.b, p);
        if (untagged & bit(p)) upbmp_add(&u.b, p);
    }
    // Without `force` the manager may refuse to let a port go, and callers depend on that refusal
    // to stop a bad change.
    if (!force) return vyx_vlanmgr_set(vid, &m.b, &u.b);
    held_lplist ml, ul;
    upbmp_to_lplist(&m.b, &ml.l);
    upbmp_to_lplist(&u.b, &ul.l);
    vyx_vlan_named_t rec{uint16_t(vid), &ml.l, &ul.l, nullptr};
    return vyx_vlanmgr_set_named(&rec, 1);
}

// Port p is character p - 1 of the string. Ports outside the mask keep their character, so callers
// start from the current membership and overwrite just the ports they change.
void string_set(char* s, uint64_t mask, char c) {
    for (int p = 1; p <= nports(); ++p)
        if (mask & bit(p)) s[p - 1] = c;
}

// ---------------------------------------------------------------- configure

int vlan_add(xcmd_ctx* ctx) {
    uint32_t vid = 0;
    if (int r = xcmd_arg_get(ctx, 0, &vid)) return r;
    // Existence is checked first to give it a warning of its own; the create call's other errors
    // are reported by their text below.
    if (vyx_vlanmgr_exists(int(vid))) {
        cons_printf("Warning :  Existent VLAN %d !\n", int(vid));
        return 0;
    }
    const int rv = vyx_vlanmgr_hw_create(int(vid));
    if (rv == BCM_E_FULL) cons_printf("Warning :  Number of VLAN exceeds %d\n", VLANMGR_MAX);
    else if (rv < 0) cons_printf("Warning :  %s\n", bcm_errmsg(rv));
    return 0;
}

int vlan_add_range(xcmd_ctx* ctx) {
    uint32_t first = 0, last = 0;
    if (int r = xcmd_arg_get(ctx, 1, &first)) return r;
    if (int r = xcmd_arg_get(ctx, 2, &last)) return r;
    // Unsigned on purpose: a last VID below the first wraps, and only a sum
    // that wraps back below the limit gets past this check.
    if (uint32_t(vyx_vlanmgr_count_get()) + (last - first) + 1u >= uint32_t(VLANMGR_MAX) + 1u) {
        cons_printf("Warning :  Number of VLAN exceeds %d\n", VLANMGR_MAX);
        return 0;
    }
    // The whole range is checked before the first VLAN is created, so a clash in the middle leaves
    // nothing half done. It also means that the rollback below cannot remove a VLAN that was there
    // before.
    for (uint32_t v = first; v <= last; ++v) {
        if (vyx_vlanmgr_exists(int(v))) {
            cons_printf("Warning :  Existent VLAN %d !\n", int(v));
            return 0;
        }
    }
    for (uint32_t v = first; v <= last; ++v) {
        const int rv = vyx_vlanmgr_hw_create(int(v));
        if (rv >= 0) continue;
        cons_printf("Warning :  %s\n", bcm_errmsg(rv));
        // Undoes this command's own work: if creating 13 fails in the range 10 to 15, then 10, 11
        // and 12 are deleted again.
        for (uint32_t d = first; d < v; ++d) vyx_vlanmgr_delete(int(d));
        break;
    }
    sal_sleep(3);
    return 0;
}

// The order matters: ports that would be left without a VLAN join VLAN 1, then PVIDs move away
// from the VLAN, and the VLAN itself goes last. Say port 3 is in VLAN 20 alone, port 4 is in 10
// and 20, and both have PVID 20. Deleting 20 puts port 3 into VLAN 1 with PVID 1 and gives port 4
// PVID 10.
int vlan_delete(xcmd_ctx* ctx) {
    uint32_t u = 0;
    if (int r = xcmd_arg_get(ctx, 3, &u)) return r;
    const int vid = int(u);
    if (vlan_missing(vid)) return 0;
    // Refused before any port moves: management would be cut off.
    if (mgmt_vlan_is(vid)) {
        cons_printf("Warning : vlan %d is the management vlan and can not be deleted!\n", vid);
        return 0;
    }
    char s1[VLAN_CLI_STRING_MAX];
    vlan_cli_array_get(1, s1);
    uint64_t members = 0, untagged = 0;
    switch_ports(vid, &members, &untagged);
    // Members of this VLAN that belong to no other one, VLAN 1 left aside. They are added to VLAN
    // 1 as untagged ports while its present members keep their state.
    const uint64_t orphans = members & ~members_elsewhere(vid);
    if (orphans) {
        string_set(s1, orphans, '1');
        uint64_t m1 = 0, u1 = 0;
        vlan_cli_array_to_masks(s1, &m1, &u1, nullptr);
        vlan_set(1, m1, u1, false);
    }
    // Run while the table still holds the other memberships and after the orphans have joined VLAN
    // 1. Ports with a different PVID are passed over.
    for (int p = 1; p <= nports(); ++p) pvid_rehome(p, vid);
    if (vyx_vlanmgr_delete(vid) < 0)
        log_printf(LOG_LEVEL_WARNING, LOG_VLAN, "Remove Vlan : bcmx_vlan_destroy vid = %d failed", vid);
    return 0;
}

int vlan_ingress(xcmd_ctx* ctx) {
    int mode = -1;
    if (int r = xcmd_arg_get(ctx, 4, &mode)) return r;
    if (mode < 0 || mode > 2) return XCMD_E_CHOICE;
    // The filter mode is set port by port with the same value. A port that has no logical port
    // ends the command, and the ports before it keep the new mode.
    for (int p = 1; p <= nports(); ++p) {
        bcmx_lport_t l{};
        if (uport_to_ulpm(p, &l) != 0) {
            cons_printf("Warning : Set VLAN Ingress Filter Failed!\n ");
            return 0;
        }
        if (vyx_vlanmgr_ingress_filter_set(l, mode) >= 0)
            log_text(LOG_LEVEL_INFO, LOG_VLAN, "Apply VLAN Ingress Filter.");
    }
    return 0;
}

void protected_set(uint64_t mask, int flag) {
    for (int p = 1; p <= nports(); ++p) {
        if (!(mask & bit(p))) continue;
        // A port that fails is reported and the loop goes on with the next one.
        if (vyx_vlanmgr_protected_port_set(uport_lport(p), flag) >= 0) continue;
        cons_puts("Warning :  vyx_vlanmgr_protected_port_set failed.");
        log_text(LOG_LEVEL_WARNING, LOG_VLAN, "Set Private VLAN Edge : vyx_vlanmgr_protected_port_set failed");
    }
}

// The third mask of vlan_cli_array_to_masks covers the ports of the board whatever the string
// holds. With 26 ports it is 0x3FFFFFF.
uint64_t all_ports() {
    uint64_t m = 0;
    vlan_cli_array_to_masks("", nullptr, nullptr, &m);
    return m;
}

// A null list, or one without storage, gives an empty mask, and ports above nports() are ignored.
uint64_t list_mask(const upbmp* list) {
    uint64_t m = 0;
    for (int p = 1; list && list->bits && p <= nports(); ++p)
        if (upbmp_test(list, p)) m |= bit(p);
    return m;
}

// Used to choose between the singular and plural wording of the warnings.
int count_ports(uint64_t m) { return __builtin_popcountll(m); }

int pvid_all(xcmd_ctx* ctx) {
    uint32_t vid = 0;
    if (int r = xcmd_arg_get(ctx, 8, &vid)) return r;
    if (vlan_missing(int(vid))) return 0;
    if (!vyx_vlanmgr_port_is_member(int(vid), 1)) {
        cons_printf("Warning :  First all ports must belong to this vlan %d !\n", int(vid));
        return 0;
    }
    for (int p = 1; p <= nports(); ++p) pvid_write(p, int(vid));
    return 0;
}

int pvid_list(xcmd_ctx* ctx) {
    uint32_t vid = 0;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 8, &vid)) return r;
    if (int r = xcmd_arg_get(ctx, 10, &list)) return r;
    if (vlan_missing(int(vid))) return 0;
    const uint64_t want = list_mask(list);
    uint64_t members = 0;
    for (int p = 1; p <= nports(); ++p)
        if (vyx_vlanmgr_port_is_member(int(vid), p)) members |= bit(p);
    // One port outside the VLAN refuses the whole list before any PVID is written. If ports 2 and
    // 3 are asked for and the members are 1 and 2, port 3 is left over and the command stops.
    if (want & ~members) {
        if (count_ports(want) == 1) cons_printf("Warning : This port doesn't belong to vlan %d!\n", int(vid));
        else cons_printf("Warning : These ports don't belong to vlan %d!\n", int(vid));
        return 0;
    }
    for (int p = 1; p <= nports(); ++p)
        if (want & bit(p)) pvid_write(p, int(vid));
    return 0;
}

int members_all(xcmd_ctx* ctx) {
    uint32_t vid = 0;
    int choice = -1;
    if (int r = xcmd_arg_get(ctx, 5, &vid)) return r;
    if (int r = xcmd_arg_get(ctx, 6, &choice)) return r;
    if (choice < 3 || choice > 5) return XCMD_E_CHOICE;
    if (vlan_missing(int(vid))) return 0;
    // A LAG port anywhere on the switch refuses this form, because the string built below would
    // change LAG ports as well.
    if (lag_refused(all_ports())) return 0;
    char s[VLAN_CLI_STRING_MAX];
    const int n = nports();
    if (choice == 3 && vlans_of_port(1) < 2) {
        cons_puts("Warning :  At least all ports must belong to one vlan!");
        return 0;
    }
    // The string has one character per port: '0' not a member, '1' untagged, '2' tagged. Choices
    // 3, 4 and 5 stand for exclude, untagged and tagged.
    std::memset(s, choice == 4 ? '1' : choice == 5 ? '2' : '0', size_t(n));
    s[n] = 0;
    vlan_cli_members_apply(s, int(vid));
    return 0;
}

// Shared by the port-list and interface forms: value '0', '1' or '2' for the
// ports of `want`; `one`/`more` are the exclude warnings.
void members_ports(int vid, uint64_t want, char value, const char* one, const char* more) {
    if (vlan_missing(vid)) return;
    if (lag_refused(want)) return;
    char s[VLAN_CLI_STRING_MAX];
    // Starts from the VLAN's present state, so ports that are not in `want` stay as they are.
    vlan_cli_array_get(vid, s);
    string_set(s, want, value);
    // Excluding is all or nothing: if one listed port belongs to fewer than two VLANs, nothing is
    // applied for the others either.
    if (value == '0') {
        for (int p = 1; p <= nports(); ++p) {
            if (!(want & bit(p)) || vlans_of_port(p) >= 2) continue;
            cons_puts(count_ports(want) == 1 ? one : more);
            return;
        }
    }
    vlan_cli_members_apply(s, vid);
}

int members_list(xcmd_ctx* ctx) {
    uint32_t vid = 0;
    int choice = -1;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 5, &vid)) return r;
    if (int r = xcmd_arg_get(ctx, 9, &choice)) return r;
    if (int r = xcmd_arg_get(ctx, 10, &list)) return r;
    if (choice < 8 || choice > 10) return XCMD_E_CHOICE;
    // Choices 8, 9 and 10 become '0', '1' and '2': choice 9 gives '0' + 1, an untagged member.
    members_ports(int(vid), list_mask(list), char('0' + (choice - 8)),
                  "Warning :  At least this port  must belong to one vlan.",
                  "Warning :  At least these ports  must belong to one vlan.");
    return 0;
}

int members_lag(int k, xcmd_ctx* ctx) {
    uint32_t vid = 0;
    int choice = -1;
    if (int r = xcmd_arg_get(ctx, 0, &vid)) return r;
    if (int r = xcmd_arg_get(ctx, 12, &choice)) return r;
    if (choice < 13 || choice > 15) return XCMD_E_CHOICE;
    if (vlan_missing(int(vid))) return 0;
    // Must be known to be non-empty before the count of leading zeros below, which is undefined
    // for 0.
    const uint64_t lag = lag_mask(k);
    if (!lag) {
        cons_printf("Warning :  Inexistent LAG %d !\n", k);
        return 0;
    }
    char s[VLAN_CLI_STRING_MAX];
    vlan_cli_array_get(int(vid), s);
    string_set(s, lag, char('0' + (choice - 13)));
    // One port, the highest, stands for the LAG. For ports 3 and 4 the mask is binary 1100 with 60
    // leading zeros, and 64 - 60 is port 4.
    if (choice == 13 && vlans_of_port(64 - __builtin_clzll(lag)) < 2) {
        cons_puts("Warning :  At least this lag must belong to one vlan.");
        return 0;
    }
    vlan_cli_members_apply(s, int(vid));
    return 0;
}

// ---------------------------------------------------------------- generators

int gen_members(int index, xcmd_ctx* ctx) {
    // Each VLAN takes two indexes, an even one for its untagged line and an odd one for its tagged
    // line: index 5 is slot 2, tagged. -3 passes over an index without a line, -1 gives a line
    // with more to follow, and -2 ends the series.
    const int vi = index / 2;
    const bool tagged = index % 2 == 1;
    if (vi >= vyx_vlanmgr_count_get()) return -2;
    const int vid = vyx_vlanmgr_vid_get(vi);
    if (vid == VLANMGR_VID_FREE || (vi == 0 && !tagged)) return -3;
    held_upbmp m(nports()), u(nports()), list(nports());
    if (vyx_vlanmgr_ports_get(vid, &m.b, &u.b) != 0) return -3;
    bool any = false;
    for (int p = 1; p <= nports(); ++p) {
        // Keeps members whose tagging fits this pass. An untagged port in the tagged pass compares
        // true with true and is skipped. LAG ports are left to gen_lag, because members_list would
        // refuse them when the line is read back.
        if (!upbmp_test(&m.b, p) || port_in_lag(p) || (upbmp_test(&u.b, p) == 1) == tagged) continue;
        upbmp_add(&list.b, p);
        any = true;
    }
    if (!any) return -3;
    uint32_t v = uint32_t(vid);
    // The choice values members_list reads: 9 untagged, 10 tagged.
    int choice = tagged ? 10 : 9;
    int r = xcmd_gen_arg_get(ctx, 5, &v);
    if (!r) r = xcmd_gen_arg_get(ctx, 9, &choice);
    if (!r) r = xcmd_gen_arg_get(ctx, 10, &list.b);
    return r ? r : -1;
}

// Collects the protected ports into a single line, so it takes no index. Nothing is written for
// unprotected ports. Choice 11 is the value that the handler for command 0 takes as "enable".
int gen_protected(xcmd_ctx* ctx) {
    held_upbmp list(nports());
    bool any = false;
    for (int p = 1; p <= nports(); ++p) {
        int flag = 0;
        if (vyx_vlanmgr_protected_port_get(uport_lport(p), &flag) == 0 && flag == 1) {
            upbmp_add(&list.b, p);
            any = true;
        }
    }
    if (!any) return -2;
    int choice = 11;
    int r = xcmd_gen_arg_get(ctx, 11, &choice);
    if (!r) r = xcmd_gen_arg_get(ctx, 10, &list.b);
    return r;
}

int gen_lag(int k, int index, xcmd_ctx* ctx) {
    if (index >= vyx_vlanmgr_count_get()) return -2;
    const uint64_t lag = lag_mask(k);
    if (!lag) return -2;
    const int vid = vyx_vlanmgr_vid_get(index);
    if (vid == VLANMGR_VID_FREE) return -3;
    // The lowest port stands for the LAG: for ports 3 and 4 the mask has two trailing zeros, and 2
    // + 1 is port 3. The mask was checked above, since the count is undefined for 0.
    const int low = __builtin_ctzll(lag) + 1;
    held_upbmp m(nports()), u(nports());
    if (vyx_vlanmgr_ports_get(vid, &m.b, &u.b) != 0) return -3;
    // 13 exclude, 14 untagged, 15 tagged.
    const int mode = upbmp_test(&u.b, low) ? 14 : upbmp_test(&m.b, low) ? 15 : 13;
    // A line is written just where the LAG differs from the usual state, which is untagged in VLAN
    // 1 and excluded from other VLANs. A LAG taken out of VLAN 1 therefore gets an exclude line.
    const bool print = vid == 1 ? mode != 14 : mode != 13;
    if (!print) return -3;
    uint32_t v = uint32_t(vid);
    int choice = mode;
    int r = xcmd_gen_arg_get(ctx, 0, &v);
    if (!r) r = xcmd_gen_arg_get(ctx, 12, &choice);
    return r ? r : -1;
}

}  // namespace

// ---------------------------------------------------------------- helpers

void vlan_cli_array_get(int vid, char* s) {
    // `s` must have room for nports() characters and the terminator. If the manager cannot give
    // the ports, the string is left with '0' throughout, as for a VLAN without members.
    const int n = nports();
    std::memset(s, '0', size_t(n));
    s[n] = 0;
    held_upbmp m(n), u(n);
    if (vyx_vlanmgr_ports_get(vid, &m.b, &u.b) != 0) return;
    // Members are first marked tagged, then the untagged ones are overwritten with '1'. The two
    // loops cannot be swapped, because untagged ports may be in both bitmaps and would end up as
    // '2'.
    for (int p = 1; p <= n; ++p)
        if (upbmp_test(&m.b, p)) s[p - 1] = '2';
    for (int p = 1; p <= n; ++p)
        if (upbmp_test(&u.b, p)) s[p - 1] = '1';
}

uint64_t vlan_cli_lplist_to_mask(const bcmx_lplist_t* list) {
    uint64_t m = 0;
    // `last` is the index of the last entry, not a count, hence the <=. Entries that map to no
    // user port in range are dropped.
    for (int i = 0; list && list->ports && i <= list->last; ++i) {
        int p = 0;
        if (ulpm_to_uport(list->ports[i], &p) == 0 && p >= 1 && p <= nports()) m |= bit(p);
    }
    return m;
}

void vlan_cli_mask_to_lplist(uint64_t mask, bcmx_lplist_t* list) {
    // Appends to what the list already holds, in rising port order.
    for (int p = 1; p <= nports(); ++p)
        if (mask & bit(p)) bcmx_lplist_add(list, uport_lport(p));
}

// With "012", port 2 is an untagged member and port 3 a tagged one: members are binary 110,
// untagged 010. The untagged mask is thus a subset of the members. Each output may be null when
// the caller does not need it.
void vlan_cli_array_to_masks(const char* s, uint64_t* members, uint64_t* untagged, uint64_t* ports) {
    uint64_t m = 0, u = 0, all = 0;
    bool ended = s == nullptr;
    for (int p = 1; p <= nports(); ++p) {
        all |= bit(p);
        // After the terminator the string is not read again, and the remaining ports count as
        // non-members. The loop still runs on so that `all` covers them.
        if (ended || s[p - 1] == 0) {
            ended = true;
            continue;
        }
        if (s[p - 1] == '1') m |= bit(p), u |= bit(p);
        else if (s[p - 1] == '2') m |= bit(p);
    }
    if (members) *members = m;
    if (untagged) *untagged = u;
    if (ports) *ports = all;
}

void vlan_cli_array_to_upbmps(const char* s, upbmp* members, upbmp* untagged) {
    uint64_t m = 0, u = 0;
    vlan_cli_array_to_masks(s, &m, &u, nullptr);
    // Both bitmaps are emptied first, so the result replaces their old content instead of adding
    // to it.
    upbmp_clear(members);
    upbmp_clear(untagged);
    for (int p = 1; p <= nports(); ++p) {
        if (m & bit(p)) upbmp_add(members, p);
        if (u & bit(p)) upbmp_add(untagged, p);
    }
}

// Makes `s` the full membership of `vid`; ports marked '0' leave it. The checks come first, then
// the PVIDs of leaving ports move, then VLAN 1 is adjusted, then `vid` itself is set. Returns 1
// when the change was made and 0 when it was refused or undone, with the reason already printed.
int vlan_cli_members_apply(const char* s, int vid) {
    held_lplist tagged_list, untagged_list;
    if (bcmx_lplist_init(&tagged_list.l, 64, 0) < 0) {
        cons_puts("Warning :  Could not init tagged port list.");
        return 0;
    }
    if (bcmx_lplist_init(&untagged_list.l, 64, 0) < 0) {
        cons_puts("Warning :  Could not init untagged port list.");
        return 0;
    }
    uint64_t old_m = 0, old_u = 0;
    if (!switch_ports(vid, &old_m, &old_u))
        log_printf(LOG_LEVEL_WARNING, LOG_VLAN, "Set Vlan : bcmx_vlan_port_get vid = %d failed\n", vid);
    uint64_t m = 0, u = 0;
    vlan_cli_array_to_masks(s, &m, &u, nullptr);
    // A trunk passes if none or all of its ports are in the new membership. For a trunk of ports 3
    // and 4, a mask with port 3 alone is refused, before anything has been changed.
    for (int t = 0; t < board_info.max_trunk_groups; ++t) {
        upbmp tb{};
        if (trunkmgr_trunk_members_get(t, &tb) != 0) continue;
        // Copied into a mask so that the bitmap can be freed at once, ahead of the return below.
        const uint64_t trunk = list_mask(&tb);
        upbmp_free(&tb);
        if ((trunk & m) && (trunk & m) != trunk) {
            cons_printf("Warning :  All trunk %d members don't belong to this vlan %d .\n", t + 1, vid);
            return 0;
        }
    }
    // Members now that are not in the new string: with old members 1, 2, 3 and new members 1, 2,
    // this is port 3.
    const uint64_t leaving = old_m & ~m;
    uint64_t v1_m = 0, v1_u = 0, v1_was_m = 0, v1_was_u = 0;
    // A change to VLAN 1 itself needs no second VLAN adjusted. For other VLANs the new state of
    // VLAN 1 is worked out here but not written yet, and its present state is kept for the undo.
    if (vid != 1) {
        char s1[VLAN_CLI_STRING_MAX];
        vlan_cli_array_get(1, s1);
        vlan_cli_array_to_masks(s1, &v1_was_m, &v1_was_u, nullptr);
        uint64_t sw_m = 0, sw_u = 0;
        switch_ports(1, &sw_m, &sw_u);
        // Ports that join `vid` give up VLAN 1.
        string_set(s1, m & sw_m, '0');
        // Leaving ports that have no other VLAN go back to VLAN 1 untagged. They cannot overlap
        // with the joining ports above, as `leaving` excludes the new members.
        string_set(s1, leaving & ~members_elsewhere(vid), '1');
        vlan_cli_array_to_masks(s1, &v1_m, &v1_u, nullptr);
    }
    // Ports that leave but would be left in no VLAN are caught by the
    // manager before anything changes; their PVIDs move first so that it
    // lets the others go.
    int old_pvid[64] = {};
    // The old PVID is saved before pvid_rehome can change it, since the undo below needs the
    // earlier value.
    for (int p = 1; p <= nports(); ++p) {
        old_pvid[p - 1] = portmgr_pvid_get(p - 1);
        if (leaving & bit(p)) pvid_rehome(p, vid);
    }
    // The log text, cut at its buffer's end.
    char text[1024];
    size_t o = 0;
    // Stops one byte short of the buffer's end to leave room for the terminator, so a long port
    // list is cut and not written past the array.
    auto put = [&](const char* piece) {
        for (; *piece && o + 1 < sizeof text; ++piece) text[o++] = *piece;
        text[o] = 0;
    };
    auto put_ports = [&](uint64_t mask) {
        for (int p = 1; p <= nports(); ++p) {
            if (!(mask & bit(p))) continue;
            char name[16];  // a blank and any int
            port_name(p, name + 1, sizeof name - 2);
            name[0] = ' ';
            put(name);
            put(",");
        }
    };
    char head[48];
    std::snprintf(head, sizeof head, "Set Vlan : VLAN ID = %d, ", vid);
    put(head);
    if (m) {
        put("member port =");
        put_ports(m);
    }
    if (u) {
        put("untagger member port =");
        put_ports(u);
    }
    // VLAN 1 may lose a port whose PVID is still 1 for a moment: it joins
    // `vid` in the next step, so VLAN 1 is set without the leaving checks.
    int rv = vid != 1 ? vlan_set(1, v1_m, v1_u, true) : 0;
    // Runs only if VLAN 1 was set, and without force, so the manager can still refuse ports that
    // would be left in no VLAN. Such a refusal leads into the undo below.
    if (rv >= 0) rv = vlan_set(vid, m, u, false);
    if (rv < 0) {
        // Undo: VLAN 1 and the PVIDs as they were.
        if (vid != 1) vlan_set(1, v1_was_m, v1_was_u, true);
        // Writes back just the PVIDs that now differ from the saved ones.
        for (int p = 1; p <= nports(); ++p)
            if (portmgr_pvid_get(p - 1) != old_pvid[p - 1]) pvid_write(p, old_pvid[p - 1]);
        cons_printf("Warning :  %s\n", bcm_errmsg(rv));
        return 0;
    }
    // The text was put together before the change but is logged only here, so the log shows no
    // membership that was refused.
    log_printf(LOG_LEVEL_INFO, LOG_VLAN, "%s", text);
    return 1;
}

// ---------------------------------------------------------------- handlers

int xchandler_configure_vlan(int id, xcmd_ctx* ctx) {
    switch (id) {
    case 140: return vlan_add(ctx);
    case 121: return vlan_add_range(ctx);
    case 47: return vlan_delete(ctx);
    case 100: return vlan_ingress(ctx);
    case 152: return members_all(ctx);
    case 108:
    // Both commands set port protection, 108 for the ports of the whole switch and 0 for a list.
    // They differ in argument slot and choice values: 6 and 7 are on and off for command 108, 11
    // and 12 for command 0.
    case 0: {
        int choice = -1;
        upbmp* list = nullptr;
        if (int r = xcmd_arg_get(ctx, id == 108 ? 7 : 11, &choice)) return r;
        if (id == 0) {
            if (int r = xcmd_arg_get(ctx, 10, &list)) return r;
        }
        const int enable = id == 108 ? 6 : 11;
        if (choice != enable && choice != enable + 1) return XCMD_E_CHOICE;
        protected_set(id == 108 ? all_ports() : list_mask(list), choice == enable ? 1 : 0);
        return 0;
    }
    case 106: return pvid_all(ctx);
    case 90: return members_list(ctx);
    case 112: return pvid_list(ctx);
    // The LAG number is fixed by the command id, so ids 5, 147 and 16 act on LAGs 1, 2 and 3, here
    // and in the generator.
    case 5: return members_lag(1, ctx);
    case 147: return members_lag(2, ctx);
    case 16: return members_lag(3, ctx);
    default: return XCMD_E_ACTION_ID;
    }
}

int xcgen_configure_vlan(int id, int index, xcmd_ctx* ctx) {
    switch (id) {
    case 140: {
        // Slot 0 is left out, so index 0 writes the VLAN in slot 1. A free slot gives -3 and the
        // series goes on.
        if (index + 1 >= vyx_vlanmgr_count_get()) return -2;
        const int vid = vyx_vlanmgr_vid_get(index + 1);
        if (vid == VLANMGR_VID_FREE) return -3;
        uint32_t v = uint32_t(vid);
        int r = xcmd_gen_arg_get(ctx, 0, &v);
        return r ? r : -1;
    }
    case 100: {
        int mode = 0;
        // Port 1 is read on behalf of the switch, because vlan_ingress gives its ports the same
        // mode. Mode 0 needs no line.
        if (vyx_vlanmgr_ingress_filter_get(uport_lport(1), &mode) < 0) {
            log_text(LOG_LEVEL_WARNING, LOG_VLAN, "get VLAN Ingress Filter : vyx_vlanmgr_ingress_filter_get failed");
            return -2;
        }
        if (mode != 1 && mode != 2) return -2;
        return xcmd_gen_arg_get(ctx, 4, &mode);
    }
    case 90: return gen_members(index, ctx);
    case 0: return gen_protected(ctx);
    case 5: return gen_lag(1, index, ctx);
    case 147: return gen_lag(2, index, ctx);
    case 16: return gen_lag(3, index, ctx);
    // These commands get no lines of their own; their effect shows up in other generators. A range
    // appears as single VLANs under 140, membership under 90 and the LAG ids, protection under 0,
    // and PVIDs in interface mode under 30.
    case 121:
    case 47:
    case 152:
    case 108:
    case 106:
    case 112: return -2;
    default: return XCMD_E_ACTION_ID;
    }
}

int xchandler_interface_vlan(int id, xcmd_ctx* ctx) {
    // The port may lie outside 1 to nports(). The cases below test it after reading their
    // arguments, so a bad argument is still reported, while a bad port makes the command do
    // nothing.
    const int p = xc_iface_port(ctx);
    switch (id) {
    case 46: {
        int choice = -1;
        uint32_t vid = 0;
        if (int r = xcmd_arg_get(ctx, 0, &choice)) return r;
        if (int r = xcmd_arg_get(ctx, 1, &vid)) return r;
        if (choice < 0 || choice > 2) return XCMD_E_CHOICE;
        if (p < 1 || p > nports()) return 0;
        // The choices 0, 1 and 2 are already the digits of the membership string. With a single
        // port the singular and plural warnings are the same text.
        members_ports(int(vid), bit(p), char('0' + choice), "Warning : At least this port must belong to one vlan",
                      "Warning : At least this port must belong to one vlan");
        return 0;
    }
    case 40: {
        int choice = -1;
        if (int r = xcmd_arg_get(ctx, 2, &choice)) return r;
        if (choice != 3 && choice != 4) return XCMD_E_CHOICE;
        if (p >= 1 && p <= nports()) protected_set(bit(p), choice == 3 ? 1 : 0);
        return 0;
    }
    case 20: {
        int choice = -1;
        if (int r = xcmd_arg_get(ctx, 3, &choice)) return r;
        if (choice != 5 && choice != 6) return XCMD_E_CHOICE;
        if (p < 1 || p > nports()) return 0;
        // Choice 5 switches dropping on and 6 switches it off; the interface generator writes 5
        // for a port that has it on.
        if (vyx_vlanmgr_drop_non1q_set(uport_lport(p), choice == 5 ? 1 : 0) < 0) {
            cons_puts("Waring : Enable Drop Non 1Q Frame failed!");
            log_text(LOG_LEVEL_WARNING, LOG_VLAN, "Enable Drop Non 1Q Frame : vyx_vlanmgr_drop_non1q_set failed");
        }
        return 0;
    }
    case 30: {
        uint32_t vid = 0;
        if (int r = xcmd_arg_get(ctx, 4, &vid)) return r;
        if (p < 1 || p > nports()) return 0;
        if (vlan_missing(int(vid))) return 0;
        // A PVID is accepted only for a VLAN the port already belongs to, the same rule pvid_list
        // applies to a list.
        if (vyx_vlanmgr_port_is_member(int(vid), p)) pvid_write(p, int(vid));
        else cons_printf("Warning :  This port doesn't belong to this vlan %d !\n", int(vid));
        return 0;
    }
    default: return XCMD_E_ACTION_ID;
    }
}

int xcgen_interface_vlan(int id, int, xcmd_ctx* ctx) {
    const int p = xc_gen_port(ctx);
    switch (id) {
    case 30: {
        if (p < 1) return -2;
        const int pvid = portmgr_pvid_get(p - 1);
        // PVID 1 is the default, which pvid_rehome also falls back to, so it needs no line.
        if (pvid == 1) return -2;
        uint32_t v = uint32_t(pvid);
        return xcmd_gen_arg_get(ctx, 4, &v);
    }
    case 20: {
        if (p < 1) return -2;
        int drop = 0;
        if (vyx_vlanmgr_drop_non1q_get(uport_lport(p), &drop) < 0) {
            log_text(LOG_LEVEL_WARNING, LOG_VLAN, "get Drop Non 1Q : vyx_vlanmgr_drop_non1q_get failed");
            return -2;
        }
        if (!drop) return -2;
        int choice = 5;
        return xcmd_gen_arg_get(ctx, 3, &choice);
    }
    // Membership and protection are written by the configure-mode generators as port lists, so
    // repeating them under the interface would set them twice.
    case 46:
    case 40: return -2;
    default: return XCMD_E_ACTION_ID;
    }
}

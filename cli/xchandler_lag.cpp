// Link aggregation groups and LACP: the configure-mode "link-aggregation"
// and "lacp-syspri" commands, the interface-mode "lacp", "addport" and
// "delport" commands, and their running-configuration generators.
//
// A port belongs to LAG L (1..3) when LACP runs on it and its actor admin
// key is L; key 1000 is no group. LAG 1 and 2 take 10/100 ports only, LAG 3
// only the two gigabit ports. The LACP engine takes its own locks.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "managers/uport_map.h"
#include "managers/trunkmgr.h"
#include "managers/vlanmgr.h"
#include "protocols/lacp/lacp.h"

namespace {

constexpr int kLagCount = 3;
constexpr int kGigLag = 3;          // the gigabit ports' LAG
constexpr uint16_t kNoLag = 1000;   // the admin key of a port in no LAG
constexpr int kMaxMembers = 4;
constexpr uint16_t kDefaultSysPri = 30610;

int lag_ports() { return board_info.uport_count; }
bool is_gig(int p) { return p >= lag_ports() - 1; }
int gig_number(int p) { return p - lag_ports() + 2; }

bool lacp_on(int p) { return FE_LamGetPortInfo(p - 1, nullptr) == 0; }
uint16_t admin_key(int p) {
    uint16_t k = kNoLag;
    FE_LamGetPortAdminKey(p - 1, &k);
    return k;
}
bool member_of(int p, int lag) { return lacp_on(p) && admin_key(p) == lag; }
// The interface record's port, 0 when it names none of the board.
int iface_port(xcmd_ctx* ctx) {
    const int c = xc_iface_port(ctx);
    return c >= 1 && c <= lag_ports() ? c : 0;
}

// The LACP calls' port set: bit i for user port i + 1.
struct port_set {
    uint8_t bits[16] = {};
    void add(int p) { bits[(p - 1) / 8] |= uint8_t(1u << ((p - 1) % 8)); }
};
void lacp_enable(int p) {
    port_set s;
    s.add(p);
    FE_LamEnableLacp(s.bits);
}
void lacp_disable(int p) {
    port_set s;
    s.add(p);
    FE_LamDisableLacp(s.bits);
}

// The user ports an operator's list names, as the list converter's bitmap
// holds them: 1 up to (size in bytes x 8) - 1, and never beyond the board.
template <class F>
void for_listed(const upbmp* list, F f) {
    if (!list) return;
    const int last = int(list->size * 8) - 1;
    for (int p = 1; p <= last && p <= lag_ports(); ++p)
        if (upbmp_test(list, p)) f(p);
}

// Port numbers joined by commas: the text grows with the list, so every
// port of the board fits.
void join_number(std::string* text, int n) {
    char b[16];
    std::snprintf(b, sizeof b, text->empty() ? "%d" : ",%d", n);
    *text += b;
}

// A listed port in a VLAN other than 1 (member or untagged) cannot join a
// LAG from configure mode; its warning is printed here.
bool refuse_vlan_member(int p) {
    const int count = vyx_vlanmgr_count_get();
    for (int i = 0; i < count; ++i) {
        const int vid = vyx_vlanmgr_vid_get(i);
        upbmp members{}, untagged{};
        if (vyx_vlanmgr_ports_get(vid, &members, &untagged) != 0) continue;
        const bool in = upbmp_test(&members, p) || upbmp_test(&untagged, p);
        upbmp_free(&members);
        upbmp_free(&untagged);
        if (vid == 1 || !in) continue;
        if (is_gig(p))
            cons_printf("Warning :Port g%d belongs to a vlan.\n", gig_number(p));
        else
            cons_printf("Warning :Port %d belongs to a vlan.\n", p);
        return true;
    }
    return false;
}

int addport(uint32_t lag, const upbmp* list) {
    int count = 0;
    for (int p = 1; p <= lag_ports(); ++p) count += member_of(p, int(lag));
    for_listed(list, [&](int) { ++count; });
    if (count > kMaxMembers) {
        cons_printf("Warning : user port numbers wrong!");
        return 0;
    }
    bool refused = false;
    for_listed(list, [&](int p) { refused = refused || refuse_vlan_member(p); });
    if (refused) return 0;

    std::string other;  // 10/100 ports already in another LAG
    bool noted = false;
    for_listed(list, [&](int p) {
        const uint16_t k = admin_key(p);
        if (lag < kGigLag) {
            if (is_gig(p)) {
                cons_printf("Warning :  Port g%d should be set for Lag %d!\n", gig_number(p), kGigLag);
                noted = true;
            } else if (lacp_on(p) && k <= kLagCount && k != lag) {
                join_number(&other, p);
                noted = true;
            }
        } else if (!is_gig(p)) {
            noted = true;
        }
    });
    if (noted) {
        if (lag < kGigLag) {
            if (!other.empty()) cons_printf("Warning :  Port %s had set for another Lag group\n", other.c_str());
        } else {
            cons_printf("Warning :  Lag %d only support port--g1/g2\n", kGigLag);
        }
        return 0;
    }

    port_set set;
    for_listed(list, [&](int p) {
        const bool on = lacp_on(p);
        const uint16_t k = admin_key(p);
        if ((on && k > kLagCount) || (!on && k != lag)) FE_LamSetPortAdminKey(p - 1, uint16_t(lag), 0);
        set.add(p);
    });
    if (FE_LamEnableLacp(set.bits) != 0) cons_printf("Warning :  Failed to enable LACP for ports");
    return 0;
}

int delport(uint32_t lag, const upbmp* list) {
    std::string outside;  // gigabit ports by their user port number
    for_listed(list, [&](int p) {
        if (admin_key(p) != lag) join_number(&outside, p);
    });
    if (!outside.empty()) {
        cons_printf("Warning :  Port %s not in Lag %d group\n", outside.c_str(), int(lag));
        return 0;
    }
    // Keys stay: the ports leave LACP, one call each.
    for_listed(list, [](int p) { lacp_disable(p); });
    return 0;
}

int delport_all(uint32_t lag) {
    for (int p = 1; p <= lag_ports(); ++p)
        if (member_of(p, int(lag))) lacp_disable(p);
    return 0;
}

int iface_lacp(int id, int c, uint32_t v) {
    if (id == 47) {
        uint16_t k = 0;
        if (FE_LamGetPortAdminKey(c - 1, &k) == 0 && k == v) return 0;
        FE_LamSetPortAdminKey(c - 1, uint16_t(v), 0);
        if (lacp_on(c)) lacp_disable(c);
        return 0;
    }
    uint16_t prio = 0;
    if (FE_LamGetPortPriority(c - 1, &prio) == 0 && prio == v) return 0;
    FE_LamSetPortPriority(c - 1, uint16_t(v), 0);
    // The new priority takes effect when LACP starts again on the port.
    if (lacp_on(c)) {
        lacp_disable(c);
        lacp_enable(c);
    }
    return 0;
}

int iface_addport(int c, uint32_t lag) {
    if (!is_gig(c) && lag == kGigLag) {
        cons_printf("Warning :  Port %d should not be add into lag group %d\n", c, kGigLag);
        return 0;
    }
    if (is_gig(c) && lag != kGigLag) {
        cons_printf("Warning : Port g%d should be set for Lag %d!\n", gig_number(c), kGigLag);
        return 0;
    }
    const uint16_t k = admin_key(c);
    if (lacp_on(c) && k <= kLagCount && k != lag) {
        if (is_gig(c))
            cons_printf("Warning : Port g%d had set for another Lag group\n", gig_number(c));
        else
            cons_printf("Warning : Port %d had set for another Lag group\n", c);
        return 0;
    }
    FE_LamSetPortAdminKey(c - 1, uint16_t(lag), 0);
    lacp_enable(c);
    return 0;
}

int iface_delport(int c, uint32_t lag) {
    if (!is_gig(c) && lag == kGigLag) {
        cons_printf("Warning :  Port %d should not be delete from lag group %d\n", c, kGigLag);
        return 0;
    }
    if (is_gig(c) && lag != kGigLag) {
        cons_printf("Warning : Port g%d should be in Lag %d!\n", gig_number(c), kGigLag);
        return 0;
    }
    const uint16_t k = admin_key(c);
    if (lacp_on(c) && (k > kLagCount || k == lag)) {
        FE_LamSetPortAdminKey(c - 1, kNoLag, 0);
        lacp_disable(c);
    } else if (is_gig(c)) {
        cons_printf("Warning : Port g%d not in  Lag %d group\n", gig_number(c), int(lag));
    } else {
        cons_printf("Warning : Port %d not in  Lag %d group\n", c, int(lag));
    }
    return 0;
}

}  // namespace

int xchandler_configure_linkaggregation(int id, xcmd_ctx* ctx) {
    if (id != 134 && id != 37 && id != 144) return XCMD_E_ACTION_ID;
    uint32_t lag = 0;
    if (int r = xcmd_arg_get(ctx, 0, &lag)) return r;
    if (id == 144) return delport_all(lag);
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 1, &list)) return r;
    return id == 134 ? addport(lag, list) : delport(lag, list);
}

int xchandler_configure_lacpsyspri(int id, xcmd_ctx* ctx) {
    if (id != 138) return XCMD_E_ACTION_ID;
    uint32_t v = 0;
    if (int r = xcmd_arg_get(ctx, 0, &v)) return r;
    uint16_t now = 0;
    if (FE_LamGetSystemPriority(&now) == 0 && now == v) return 0;
    FE_LamSetSystemPriority(uint16_t(v), 0);
    return 0;
}

int xchandler_interface_lacp(int id, xcmd_ctx* ctx) {
    if (id != 47 && id != 55) return XCMD_E_ACTION_ID;
    uint32_t v = 0;
    if (int r = xcmd_arg_get(ctx, id == 47 ? 0 : 1, &v)) return r;
    const int c = iface_port(ctx);
    return c ? iface_lacp(id, c, v) : 0;
}

int xchandler_interface_addport(int id, xcmd_ctx* ctx) {
    if (id != 49) return XCMD_E_ACTION_ID;
    uint32_t lag = 0;
    if (int r = xcmd_arg_get(ctx, 0, &lag)) return r;
    const int c = iface_port(ctx);
    return c ? iface_addport(c, lag) : 0;
}

int xchandler_interface_delport(int id, xcmd_ctx* ctx) {
    if (id != 12) return XCMD_E_ACTION_ID;
    uint32_t lag = 0;
    if (int r = xcmd_arg_get(ctx, 0, &lag)) return r;
    const int c = iface_port(ctx);
    return c ? iface_delport(c, lag) : 0;
}

// One "link-aggregation addport lag <L> port <members>" line per LAG with
// members; the delport commands write nothing.
int xcgen_configure_linkaggregation(int id, int index, xcmd_ctx* ctx) {
    if (id != 134) return id == 37 || id == 144 ? -2 : XCMD_E_ACTION_ID;
    const int lag = index + 1;
    if (lag > kLagCount) return -2;
    upbmp members{};
    if (upbmp_alloc(&members, lag_ports()) != 0) return XCMD_E_MEMORY;
    bool any = false;
    for (int p = 1; p <= lag_ports(); ++p) {
        if (!member_of(p, lag)) continue;
        upbmp_add(&members, p);
        any = true;
    }
    int r = -3;
    if (any) {
        const uint32_t l = uint32_t(lag);
        r = xcmd_gen_arg_get(ctx, 0, &l);
        if (!r) r = xcmd_gen_arg_get(ctx, 1, &members);
        if (!r) r = -1;
    }
    upbmp_free(&members);
    return r;
}

int xcgen_configure_lacpsyspri(int id, int, xcmd_ctx* ctx) {
    if (id != 138) return XCMD_E_ACTION_ID;
    uint16_t v = kDefaultSysPri;
    if (FE_LamGetSystemPriority(&v) != 0 || v == kDefaultSysPri) return -2;
    const uint32_t value = v;
    return xcmd_gen_arg_get(ctx, 0, &value);
}

// "lacp admin <key>" for a port running LACP with a key other than 1000 (a
// LAG member gets its LAG number), "lacp priority <v>" for one running LACP
// with a priority other than 1000 + its number.
int xcgen_interface_lacp(int id, int, xcmd_ctx* ctx) {
    if (id != 47 && id != 55) return XCMD_E_ACTION_ID;
    const int p = xc_gen_port(ctx);
    if (p < 1 || p > lag_ports() || !lacp_on(p)) return -2;
    uint16_t v = 0;
    if (id == 47) {
        if (FE_LamGetPortAdminKey(p - 1, &v) != 0 || v == kNoLag) return -2;
    } else if (FE_LamGetPortPriority(p - 1, &v) != 0 || v == 1000 + p) {
        return -2;
    }
    const uint32_t value = v;
    return xcmd_gen_arg_get(ctx, id == 47 ? 0 : 1, &value);
}

int xcgen_interface_addport(int id, int, xcmd_ctx*) { return id == 49 ? -2 : XCMD_E_ACTION_ID; }
int xcgen_interface_delport(int id, int, xcmd_ctx*) { return id == 12 ? -2 : XCMD_E_ACTION_ID; }

bool xc_lag_static_trunk() {
    const int groups = board_info.max_trunk_groups;
    bool found = false;
    for (int t = 0; t < groups && !found; ++t) {
        upbmp members{};
        if (trunkmgr_trunk_members_get(t, &members) != 0) continue;  // no members: nothing allocated
        bool any = false, lacp = false;
        for (int p = 1; p <= lag_ports(); ++p) {
            if (!upbmp_test(&members, p)) continue;
            any = true;
            lacp = lacp || lacp_on(p);
        }
        found = any && !lacp;
        upbmp_free(&members);
    }
    return found;
}

// 802.1X on the switch and its ports, static IGMP router ports, the
// configure-mode "set" commands of IGMP snooping and static multicast, their
// running-configuration generators, and the dynamic-router-port display.
#include <cstdio>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_proto.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/sal.h"
#include "managers/mcastmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/igmpsnoop/igmpsnoop.h"

namespace {

// Carries out the 802.1X, IGMP snooping and static multicast commands and writes them back as
// running-configuration arguments. Each handler picks its work by action id, fetches its arguments
// by index and passes the change to the protocol engine or the multicast manager; the matching
// generator reads the live state back under the same ids and argument numbers. No settings are
// kept here. Port lists arrive 1-based, while the 802.1X sets count from bit 0. Most refusals
// print a warning and still return 0; nonzero is for argument errors and unknown ids or choices.
// The display function runs as a thread that signals its starter when done.
int proto_nports() { return board_info.uport_count; }

// ---------------------------------------------------------------- 802.1X

// 802.1X port sets hold one bit per port index, (N + 7) / 8 bytes; the
// buffers here are sized for the engine's largest board.
constexpr int kDot1xBytesMax = 8;
// Rounds up to whole bytes: 26 ports give (26 + 7) / 8 = 4. The cap keeps the fixed buffers from
// overrunning, so the loops that also stop at 8 * bytes never go past port 64.
int dot1x_bytes() {
    int b = (proto_nports() + 7) / 8;
    return b > kDot1xBytesMax ? kDot1xBytesMax : b;
}
// A failed read counts as off, so the port commands then refuse with the warning.
bool dot1x_on() {
    uint8_t on = 0;
    if (FE_Dot1X_GetParam(0, 3, &on) != 0) return false;
    return on == 1;
}
// Index 0 is port 1 and sits in the lowest bit of byte 0; index 9 (port 10) is bit 1 of byte 1.
bool bit_of(const uint8_t* set, int i) { return (set[i / 8] >> (i % 8)) & 1; }

constexpr const char* kDot1xOff = "Warning : The dot1x is disabled!\n ";

// The listed ports join 802.1X control with the automatic mode.
void dot1x_enable_set(const uint8_t* listed) {
    // `s` becomes the listed ports plus those already enabled, and `rest` its complement within
    // the board's ports. The engine is given both, so each port ends explicitly on one side.
    uint8_t enabled[kDot1xBytesMax] = {}, s[kDot1xBytesMax] = {}, rest[kDot1xBytesMax] = {};
    const int bytes = dot1x_bytes();
    FE_Dot1X_GetEnabledPorts(enabled);
    xc_dot1x_port_set(1, listed, enabled, bytes, proto_nports(), s);
    FE_Dot1X_EnablePorts(s);
    for (int i = 0; i < proto_nports() && i < 8 * bytes; ++i)
        if (!bit_of(s, i)) rest[i / 8] |= uint8_t(1u << (i % 8));
    FE_Dot1X_DisablePorts(rest);
    // Covers the whole set, so ports that were enabled before the command get mode 0 as well.
    for (int i = 0; i < proto_nports() && i < 8 * bytes; ++i)
        if (bit_of(s, i)) FE_Dot1X_SetPortControl(i, 0);
}

// The listed ports leave 802.1X control.
uint8_t* dot1x_disable_set(const uint8_t* listed, uint8_t* d) {
    // `d` ends up holding the listed ports and those that were not enabled anyway. The caller
    // supplies it with room for dot1x_bytes() bytes and gets the same pointer back.
    uint8_t enabled[kDot1xBytesMax] = {};
    FE_Dot1X_GetEnabledPorts(enabled);
    xc_dot1x_port_set(0, listed, enabled, dot1x_bytes(), proto_nports(), d);
    FE_Dot1X_DisablePorts(d);
    return d;
}

// Choice 0 enables the listed ports and choice 1 disables them. Arguments are validated before the
// 802.1X state is looked at, so a malformed command reports its error even while 802.1X is off.
int dot1x_port_list(xcmd_ctx* ctx) {
    int choice = 0;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 0, &choice)) return r;
    if (int r = xcmd_arg_get(ctx, 1, &list)) return r;
    if (choice != 0 && choice != 1) return XCMD_E_CHOICE;
    if (!dot1x_on()) {
        cons_printf("%s", kDot1xOff);
        return 0;
    }
    // Turns the 1-based list into the engine's bit order. A null list leaves the set empty.
    uint8_t listed[kDot1xBytesMax] = {};
    for (int p = 1; p <= proto_nports() && p <= 8 * dot1x_bytes(); ++p)
        if (list && upbmp_test(list, p)) listed[(p - 1) / 8] |= uint8_t(1u << ((p - 1) % 8));
    if (choice == 0) {
        dot1x_enable_set(listed);
    } else {
        uint8_t d[kDot1xBytesMax] = {};
        dot1x_disable_set(listed, d);
        // The engine refuses the ports that are no longer under control.
        for (int i = 0; i < proto_nports() && i < 8 * dot1x_bytes(); ++i)
            if (bit_of(d, i)) FE_Dot1X_SetPortControl(i, 0);
    }
    FE_Dot1X_SetSystemAuthControl(1);
    return 0;
}

// ---------------------------------------------------------------- IGMP snooping

bool snooping_on() { return igmpsnoop_param_get(IGMPSNOOP_PARAM_ENABLED) != 0; }

// The numeric settings by action id: argument, parameter, factory value.
struct igmp_number {
    // `id` is the action id and `arg` the index of the argument that carries the value, used by
    // handler and generator alike.
    int id, arg;
    uint8_t param;
    // The generator leaves the line out while the parameter still has this value.
    unsigned factory;
};
// For example, action 119 stores argument 2 as the query interval, and its line is generated only
// when the value differs from 125. These ids must stay distinct from the switch cases in the
// configure-mode handler and generator, because the table is searched first.
constexpr igmp_number kNumbers[] = {
    {57, 0, IGMPSNOOP_PARAM_LAST_MEMBER_INTERVAL, 1}, {129, 1, IGMPSNOOP_PARAM_LAST_MEMBER_COUNT, 2},
    {119, 2, IGMPSNOOP_PARAM_QUERY_INTERVAL, 125},    {12, 3, IGMPSNOOP_PARAM_QUERY_RESPONSE, 10},
    {18, 4, IGMPSNOOP_PARAM_ROBUSTNESS, 2},
};
// Null means the id is not a numeric setting, and the callers go on to their switch.
const igmp_number* number_of(int id) {
    for (const igmp_number& n : kNumbers)
        if (n.id == id) return &n;
    return nullptr;
}

// Registers the VLANs that exist at this moment before snooping is turned on, so it starts with
// its VLAN list filled.
void igmp_enable() {
    const int count = vyx_vlanmgr_count_get();
    for (int i = 0; i < count; ++i) igmpsnoop_vlan_add(uint16_t(vyx_vlanmgr_vid_get(i)));
    igmpsnoop_enable_set(1);
}

// Snooping stops first, then each VLAN is flushed and removed.
void igmp_disable() {
    cons_printf("Disabling IGMP Snooping...");
    igmpsnoop_enable_set(0);
    const int count = vyx_vlanmgr_count_get();
    for (int i = 0; i < count; ++i) {
        const auto vid = uint16_t(vyx_vlanmgr_vid_get(i));
        igmpsnoop_vlan_flush(vid);
        igmpsnoop_vlan_remove(vid);
    }
    // Proxy and querier are cleared directly through the parameters, because igmp_switch ignores
    // requests once snooping is off. Left set, they would still be in force when snooping is
    // enabled again.
    if (igmpsnoop_param_get(IGMPSNOOP_PARAM_PROXY) == 1) {
        cons_printf("Disabling IGMP Proxy...");
        igmpsnoop_param_set(IGMPSNOOP_PARAM_PROXY, 0);
    }
    if (igmpsnoop_param_get(IGMPSNOOP_PARAM_QUERIER) == 1) {
        cons_printf("Disabling IGMP Querier...");
        igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERIER, 0);
    }
}

// Querier (88) and proxy (87) start only with snooping on.
int igmp_switch(uint8_t param, bool on) {
    // Switching off while snooping is off is silent: igmp_disable has already cleared both
    // parameters.
    if (!snooping_on()) {
        if (on) cons_printf("Warning : Please enable IGMP Snooping first!");
        return 0;
    }
    igmpsnoop_param_set(param, on ? 1 : 0);
    return 0;
}

// Static group names are 8 bytes, not terminated at 8 characters.
bool same_name(const char* a, const char* b) { return std::strncmp(a, b, MCASTMGR_NAME_SIZE) == 0; }

// Checks run in the order name length, VLAN, MAC address, duplicate name, port membership, and the
// first failure ends the command before anything is added.
int static_mcast_add(xcmd_ctx* ctx) {
    char* name = nullptr;
    uint32_t vid = 0;
    uint8_t mac[6] = {};
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 6, &name)) return r;
    if (int r = xcmd_arg_get(ctx, 7, &vid)) return r;
    if (int r = xcmd_arg_get(ctx, 8, mac)) return r;
    if (int r = xcmd_arg_get(ctx, 5, &list)) return r;
    if (int r = xcmd_text_length_check(name, MCASTMGR_NAME_SIZE)) return r;
    mcastmgr_addr_t rec{};
    mcastmgr_name_set(rec.name, name);
    rec.vid = int32_t(vid);
    std::memcpy(rec.mac, mac, 6);
    // Membership of the ports is checked only in mode 0; in other modes any listed port is
    // accepted.
    const int mode = vyx_vlanmgr_mode_get();
    if (!vyx_vlanmgr_exists(int(vid))) {
        cons_printf("Warning : VLAN %d does not exist.\n", int(vid));
        return 0;
    }
    // Only the first octet is tested. IPv4 multicast addresses (01:00:5e...) pass, while IPv6 ones
    // (33:33...) are refused.
    if (mac[0] != 0x01) {
        cons_printf("Warning : Invalid MAC address! \n");
        return 0;
    }
    const int count = mcastmgr_count_get();
    for (int i = 0; i < count; ++i) {
        // The lookup fills in a port map that must be released on every pass, so it is freed
        // before the early return for a duplicate.
        mcastmgr_addr_t g{};
        const bool found = mcastmgr_get_by_index(i, &g) == 0 && same_name(g.name, rec.name);
        upbmp_free(&g.ports);
        if (found) {
            cons_printf("Error: This multicast group name already exists!");
            return 0;
        }
    }
    held_upbmp ports(proto_nports());
    // No bit array means the allocation failed; the command ends without a message.
    if (!ports.b.bits) return 0;
    for (int p = 1; p <= proto_nports(); ++p) {
        // With a null list no port is added, and the group is still created with an empty port
        // set.
        if (!list || !upbmp_test(list, p)) continue;
        if (mode == 0 && !vyx_vlanmgr_port_is_member(int(vid), p)) {
            // The last two ports are shown as g1 and g2: on a 26-port board port 25 prints as 25 -
            // 26 + 2 = g1 and port 26 as g2.
            if (p <= proto_nports() - 2)
                cons_printf("Warning : Port %d is not member of VLAN %d.\n", p, int(vid));
            else
                cons_printf("Warning : Port g%d is not member of VLAN %d.\n", p - proto_nports() + 2, int(vid));
            return 0;
        }
        upbmp_add(&ports.b, p);
    }
    // `rec.ports` refers to the bits held by `ports`, so it gets no upbmp_free of its own.
    rec.ports = ports.b;
    const int r = mcastmgr_addr_add(&rec);
    // -6 is the manager's answer for a full table; other nonzero results get the general message.
    if (r == -6)
        cons_printf("Warning : Table Full.");
    else if (r != 0)
        cons_printf("Error : Add Failed.");
    return 0;
}

// The manager deletes by VLAN and MAC address, so the name is first resolved to that pair by
// scanning the table.
int static_mcast_delete(xcmd_ctx* ctx) {
    char* name = nullptr;
    if (int r = xcmd_arg_get(ctx, 6, &name)) return r;
    if (int r = xcmd_text_length_check(name, MCASTMGR_NAME_SIZE)) return r;
    // Brought into the same fixed-size form as the stored names, so that same_name compares like
    // with like.
    char want[MCASTMGR_NAME_SIZE] = {};
    mcastmgr_name_set(want, name);
    bool found = false;
    int32_t vid = 0;
    uint8_t mac[6] = {};
    const int count = mcastmgr_count_get();
    for (int i = 0; i < count; ++i) {
        mcastmgr_addr_t g{};
        if (mcastmgr_get_by_index(i, &g) == 0 && same_name(g.name, want)) {
            found = true;  // the last match counts
            vid = g.vid;
            std::memcpy(mac, g.mac, 6);
        }
        upbmp_free(&g.ports);
    }
    if (!found) {
        cons_printf("Don't  find the mcast  name");
        return 0;
    }
    // Deleting waits until the scan is over, so the table does not change under the index loop.
    if (mcastmgr_addr_delete(vid, mac) != 0) cons_printf("mcastmgr_addr  deleted  fail");
    return 0;
}

}  // namespace

// Enabling yields listed or enabled ports; disabling yields listed or not enabled ports. With n =
// 4, enabled 0x03 and listed 0x06, enabling gives 0x07 and disabling gives 0x06 | 0x0c = 0x0e.
// Bits from n upward stay zero. `out` must not overlap the inputs, since it is cleared first.
void xc_dot1x_port_set(int enable, const uint8_t* listed, const uint8_t* enabled, int bytes, int n, uint8_t* out) {
    std::memset(out, 0, size_t(bytes));
    for (int i = 0; i < n && i < 8 * bytes; ++i) {
        const bool in = bit_of(listed, i) || (enable ? bit_of(enabled, i) : !bit_of(enabled, i));
        if (in) out[i / 8] |= uint8_t(1u << (i % 8));
    }
}

// ---------------------------------------------------------------- handlers

int xchandler_configure_dot1x(int id, xcmd_ctx* ctx) {
    switch (id) {
    case 89: FE_Dot1X_SetSystemAuthControl(1); return 0;
    case 7: {
        // Action 7 turns 802.1X off for the switch and also takes every port out of control, even
        // when the switch-wide setting was already off.
        if (dot1x_on()) FE_Dot1X_SetSystemAuthControl(0);
        uint8_t enabled[kDot1xBytesMax] = {};
        FE_Dot1X_GetEnabledPorts(enabled);
        bool any = false;
        // The engine is asked to disable ports only if at least one is enabled.
        for (int b = 0; b < dot1x_bytes(); ++b) any = any || enabled[b];
        if (any) {
            uint8_t all[kDot1xBytesMax];
            std::memset(all, 0xff, sizeof all);
            FE_Dot1X_DisablePorts(all);
        }
        return 0;
    }
    case 17: return dot1x_port_list(ctx);
    default: return XCMD_E_ACTION_ID;
    }
}

// 0 produces the line and -2 leaves it out. Actions 7 and 17 never produce one; enabled ports are
// written per interface by xcgen_interface_dot1x.
int xcgen_configure_dot1x(int id, int, xcmd_ctx*) {
    if (id == 89) return dot1x_on() ? 0 : -2;
    if (id == 7 || id == 17) return -2;
    return XCMD_E_ACTION_ID;
}

int xchandler_interface_dot1x(int id, xcmd_ctx* ctx) {
    if (id != 4) return XCMD_E_ACTION_ID;
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, 0, &choice)) return r;
    if (choice != 0 && choice != 1) return XCMD_E_CHOICE;
    const int c = xc_iface_port(ctx);
    if (!dot1x_on()) {
        cons_printf("%s", kDot1xOff);
        return 0;
    }
    // Keeps the byte index and the shift below within the buffer; a port outside the range is
    // ignored without a message.
    if (c < 1 || c > 8 * dot1x_bytes()) return 0;
    uint8_t listed[kDot1xBytesMax] = {};
    listed[(c - 1) / 8] = uint8_t(1u << ((c - 1) % 8));
    // Both helpers merge this single port with the ports already enabled, so the other ports keep
    // their side.
    if (choice == 0) {
        dot1x_enable_set(listed);
    } else {
        uint8_t d[kDot1xBytesMax] = {};
        dot1x_disable_set(listed, d);
    }
    return 0;
}

int xcgen_interface_dot1x(int id, int, xcmd_ctx* ctx) {
    if (id != 4) return XCMD_E_ACTION_ID;
    const int p = xc_gen_port(ctx);
    uint8_t enabled[kDot1xBytesMax] = {};
    if (p < 1 || p > 8 * dot1x_bytes() || FE_Dot1X_GetEnabledPorts(enabled) != 0 || !bit_of(enabled, p - 1))
        return -2;
    // 0 is the choice that xchandler_interface_dot1x takes as enable. Ports without 802.1X produce
    // no line.
    const uint32_t enable = 0;
    return xcmd_gen_arg_get(ctx, 0, &enable);
}

int xchandler_interface_set(int id, xcmd_ctx* ctx) {
    if (id != 26) return XCMD_E_ACTION_ID;
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, 0, &choice)) return r;
    if (choice != 0 && choice != 1) return XCMD_E_CHOICE;
    // With snooping off, only an attempt to add a router port draws the warning; removing one is
    // silently ignored.
    if (!snooping_on()) {
        if (choice == 0) cons_printf("Warning : Please enable IGMP first!");
        return 0;
    }
    const int c = xc_iface_port(ctx);
    held_upbmp one(proto_nports());
    if (!one.b.bits || c < 1) return 0;
    upbmp_add(&one.b, c);
    // The last argument is 1 to add the port and 0 to remove it, the reverse of the command's
    // choice numbers.
    igmpsnoop_static_router_ports_change(&one.b, choice == 0 ? 1 : 0);
    return 0;
}

int xcgen_interface_set(int id, int, xcmd_ctx* ctx) {
    if (id != 26) return XCMD_E_ACTION_ID;
    const int p = xc_gen_port(ctx);
    held_upbmp routers(proto_nports());
    if (!routers.b.bits || p < 1 || igmpsnoop_static_router_ports_get(&routers.b) != 0 || !upbmp_test(&routers.b, p))
        return -2;
    // Written as choice 0, so replaying the line adds the port as a static router port again.
    const uint32_t enable = 0;
    return xcmd_gen_arg_get(ctx, 0, &enable);
}

int xchandler_configure_set(int id, xcmd_ctx* ctx) {
    if (const igmp_number* n = number_of(id)) {
        uint32_t v = 0;
        if (int r = xcmd_arg_get(ctx, n->arg, &v)) return r;
        igmpsnoop_param_set(n->param, uint16_t(v));
        return 0;
    }
    switch (id) {
    case 115: igmp_enable(); return 0;
    case 83: igmp_disable(); return 0;
    case 26: return igmp_switch(IGMPSNOOP_PARAM_QUERIER, true);
    case 11: return igmp_switch(IGMPSNOOP_PARAM_QUERIER, false);
    case 107: return igmp_switch(IGMPSNOOP_PARAM_PROXY, true);
    case 71: return igmp_switch(IGMPSNOOP_PARAM_PROXY, false);
    case 123: {
        // Unlike the interface command, this one does not ask whether snooping is on, and it only
        // adds ports.
        upbmp* list = nullptr;
        if (int r = xcmd_arg_get(ctx, 5, &list)) return r;
        if (list) igmpsnoop_static_router_ports_change(list, 1);
        return 0;
    }
    case 127: return static_mcast_add(ctx);
    case 9: return static_mcast_delete(ctx);
    default: return XCMD_E_ACTION_ID;
    }
}

int xcgen_configure_set(int id, int index, xcmd_ctx* ctx) {
    // Values equal to the factory setting are left out, so the configuration lists only what was
    // changed.
    if (const igmp_number* n = number_of(id)) {
        const uint32_t v = igmpsnoop_param_get(n->param);
        if (v == n->factory) return -2;
        return xcmd_gen_arg_get(ctx, n->arg, &v);
    }
    switch (id) {
    case 115: return snooping_on() ? 0 : -2;
    case 83:
    case 11:
    case 71:
    case 9: return -2;
    case 26: return igmpsnoop_param_get(IGMPSNOOP_PARAM_QUERIER) != 0 ? 0 : -2;
    case 107: return igmpsnoop_param_get(IGMPSNOOP_PARAM_PROXY) != 0 ? 0 : -2;
    case 123: {
        held_upbmp routers(proto_nports());
        if (!routers.b.bits || igmpsnoop_static_router_ports_get(&routers.b) != 0) return -2;
        // An empty router port set produces no line.
        bool any = false;
        for (int p = 1; p <= proto_nports() && !any; ++p) any = upbmp_test(&routers.b, p);
        if (!any) return -2;
        return xcmd_gen_arg_get(ctx, 5, &routers.b);
    }
    // One group is generated per call, chosen by `index`. -1 announces that more follow: with
    // three groups, indexes 0 and 1 return -1 and index 2 returns 0.
    case 127: {
        const int count = mcastmgr_count_get();
        // Zeroed first, because the port map is freed even when the index check fails before the
        // lookup.
        mcastmgr_addr_t g{};
        if (index < 0 || index >= count || mcastmgr_get_by_index(index, &g) != 0) {
            upbmp_free(&g.ports);
            return -2;
        }
        // A stored name of full length has no terminator; the extra zero byte supplies it.
        char name[MCASTMGR_NAME_SIZE + 1] = {};
        std::memcpy(name, g.name, MCASTMGR_NAME_SIZE);
        const uint32_t vid = uint32_t(g.vid);
        // The argument numbers mirror those static_mcast_add reads. Chaining on `r` stops at the
        // first failure while still reaching the single upbmp_free.
        int r = xcmd_gen_arg_get(ctx, 6, name);
        if (r == 0) r = xcmd_gen_arg_get(ctx, 7, &vid);
        if (r == 0) r = xcmd_gen_arg_get(ctx, 8, g.mac);
        if (r == 0) r = xcmd_gen_arg_get(ctx, 5, &g.ports);
        upbmp_free(&g.ports);
        if (r) return r;
        return index < count - 1 ? -1 : 0;
    }
    default: return XCMD_E_ACTION_ID;
    }
}

// ---------------------------------------------------------------- display thread

void xc_show_igmp_dynamic_router_port_thread(void* arg) {
    auto* job = static_cast<xc_igmp_display_job*>(arg);
    // Must come before any output, since this thread has to print to the session that asked for
    // the display.
    cons_set_thread_socket(job->sock);
    const int n = proto_nports();
    held_upbmp ports(n);
    if (ports.b.bits) {
        cons_puts("\nNO\tVID\tDynamic Port(s)");
        cons_puts("------------------------------------------------------------  ");
        int rows = 0;
        bool quit = false;
        for (int i = 0; i < vyx_vlanmgr_count_get() && !quit; ++i) {
            const int vid = vyx_vlanmgr_vid_get(i);
            // The first VLAN the engine has no answer for ends the listing.
            if (!igmpsnoop_router_ports_get(uint16_t(vid), &ports.b)) break;
            char text[8 * 64] = {};
            size_t used = 0;
            for (int p = 1; p <= n; ++p) {
                if (!upbmp_test(&ports.b, p)) continue;
                char name[8];
                xc_uport_to_string(p, name);
                int w = std::snprintf(text + used, sizeof text - used, used ? " ,%s" : "%s", name);
                // snprintf returns the length it would have needed, so a name that does not fit is
                // detected here and the row's list ends.
                if (w < 0 || size_t(w) >= sizeof text - used) break;
                used += size_t(w);
            }
            // The count rises before the row is printed, so the first pause comes after 21 rows.
            // The row held back is printed after the space key without being counted, which makes
            // later pages 22 rows.
            if (++rows == 22) {
                cons_printf(" --- More <space> --   or (q)uit ---\n");
                for (;;) {
                    char c = 0;
                    // A failed key wait counts as quit, so a lost session cannot keep the thread
                    // in this loop. Keys other than space and q are ignored.
                    if (!xc_console_key_wait(&c) || c == 'q' || c == 'Q') {
                        quit = true;
                        break;
                    }
                    if (c == ' ') {
                        rows = 0;
                        break;
                    }
                }
                if (quit) break;
            }
            cons_printf("%d\t%d\t%s\n", i + 1, vid, text);
        }
    }
    // The session's output is released before the starter is woken.
    cons_clear_thread_socket();
    // `job` is not touched after this, as the waiting side may then dispose of it.
    sal_sem_give(static_cast<sal_sem_t>(job->done));
    sal_thread_exit(0);
}

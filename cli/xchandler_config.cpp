// Configure-mode "log", "mgmt-accesslist", "monitor" and "network"
// commands and their running-configuration generators.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/log.h"
#include "core/loggers.h"
#include "core/settings_holders.h"
#include "lport/bcmx_mirror.h"
#include "managers/managers.h"
#include "managers/system_name.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "netservices/dhcprelay.h"
#include "netservices/net_util.h"

namespace {

constexpr uint32_t LOG_VLAN_MODULE = LOG_MODULE_VLAN;
constexpr uint32_t LOG_MIRROR = LOG_MODULE_MIRROR;

int cfg_uport_count() { return board_info.uport_count; }

// ---------------------------------------------------------------- log

// The logger of each target by its choice values (enable, disable).
struct log_target {
    // disable must be enable + 1: log_level checks and tells apart the two choices by that
    // distance and reads only the enable value.
    int enable, disable;
    logger* (*get)();
    uint32_t defaults;  // the factory mask
    const char* name;
};
// The order follows the first three rows of kLevelIds. The fourth row, the servers, has no entry
// here because a server's logger is looked up by name.
constexpr log_target kTargets[] = {
    {0, 1, ram_logger_get, 0x7, "memory"},
    {2, 3, flash_logger_get, 0x3, "flash"},
    {4, 5, console_logger_get, 0x3, "console"},
};

// Action ids of the level commands per target (memory, flash, console,
// server), by level bit 0..3 (error, warning, info, debug).
constexpr int kLevelIds[4][4] = {
    {96, 95, 149, 36},
    {75, 33, 20, 92},
    {51, 113, 46, 128},
    {158, 122, 59, 22},
};
constexpr const char* kLevelNames[4] = {"error", "warning", "info", "debug"};
// The command argument that holds the enable/disable choice, by the same target order as
// kLevelIds.
constexpr int kChoiceArg[4] = {4, 5, 6, 7};

// Returns the slot and sets *l when a server has exactly this name; on -1 *l keeps the caller's
// value. Empty slots are passed over.
int server_slot(const char* name, logger** l) {
    for (int i = 0; i < SYSLOG_SLOTS; ++i) {
        char n[SYSLOG_NAME_MAX + 1] = {};
        logger* s = syslog_server_get(i, n);
        if (s && std::strcmp(n, name) == 0) {
            *l = s;
            return i;
        }
    }
    return -1;
}

// Handles all sixteen level commands by finding the id in kLevelIds: id 33 sits in row 1, column
// 1, which is flash and warning. Only the server target takes a name, in argument 0. Refusals that
// concern the logger's state are printed and return 0; only bad arguments or ids return an error
// code.
int log_level(int id, xcmd_ctx* ctx) {
    int target = -1, bit = -1;
    for (int t = 0; t < 4; ++t)
        for (int b = 0; b < 4; ++b)
            if (kLevelIds[t][b] == id) target = t, bit = b;
    if (target < 0) return XCMD_E_ACTION_ID;
    char* name = nullptr;
    if (target == 3)
        if (int r = xcmd_arg_get(ctx, 0, &name)) return r;
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, kChoiceArg[target], &choice)) return r;
    if (target == 3)
        if (int r = xcmd_text_length_check(name, SYSLOG_NAME_MAX)) return r;
    // Servers use choices 6 and 7, which continue the numbering of kTargets.
    const int enable = target == 3 ? 6 : kTargets[target].enable;
    if (choice != enable && choice != enable + 1) return XCMD_E_CHOICE;
    logger* l = nullptr;
    if (target == 3) {
        if (server_slot(name, &l) < 0) {
            cons_printf("Warning : This name %s dosn't exist! \n", name);
            return 0;
        }
    } else {
        l = kTargets[target].get();
    }
    if (!l) {
        cons_printf("Warning : Set loglevel error failed! ");
        return 0;
    }
    uint32_t mask = l->get_mask(l);
    uint32_t b = 1u << bit;
    // Adding and subtracting the bit is correct only because its present state is tested first;
    // without that test a carry would change other levels. Enabling info (0x4) on mask 0x3 gives
    // 0x7, and disabling it gives 0x3 again.
    if (choice == enable) {
        if (mask & b) cons_printf("Warning : The log level has enabled! ");
        else l->set_mask(mask + b, l);
    } else {
        if (!(mask & b)) cons_printf("Warning : The log level has disabled!  ");
        else l->set_mask(mask - b, l);
    }
    return 0;
}

int log_server_add(xcmd_ctx* ctx) {
    char* name = nullptr;
    char addr[16] = {};
    uint32_t port = 0, facility = 0;
    if (int r = xcmd_arg_get(ctx, 0, &name)) return r;
    if (int r = xcmd_arg_get(ctx, 1, addr)) return r;
    if (int r = xcmd_arg_get(ctx, 2, &port)) return r;
    if (int r = xcmd_arg_get(ctx, 3, &facility)) return r;
    if (int r = xcmd_text_length_check(name, SYSLOG_NAME_MAX)) return r;
    logger* l = nullptr;
    // Names must stay unique, since the level and delete commands find a server by name alone.
    if (server_slot(name, &l) >= 0) {
        cons_printf("Warning : This name has existed!\n\n");
        return 0;
    }
    if (syslog_server_add(name, addr, uint16_t(port), uint8_t(facility)) < 0)
        cons_printf("Warning : Failed to add server!");
    return 0;
}

int log_server_delete(xcmd_ctx* ctx) {
    char* name = nullptr;
    if (int r = xcmd_arg_get(ctx, 0, &name)) return r;
    if (int r = xcmd_text_length_check(name, SYSLOG_NAME_MAX)) return r;
    bool removed = false;
    // Runs through every slot instead of stopping at the first match, so no server of that name is
    // left behind.
    for (int i = 0; i < SYSLOG_SLOTS; ++i) {
        char n[SYSLOG_NAME_MAX + 1] = {};
        if (syslog_server_get(i, n) && std::strcmp(n, name) == 0) {
            syslog_server_remove(i);
            removed = true;
        }
    }
    if (!removed) cons_printf("Warning : this name is not existed!");
    return 0;
}

// Generator index walk over (slot, level) pairs; -3 for a pair that writes
// nothing, -1 with a line, -2 past the end.
int gen_levels(int id, int index, xcmd_ctx* ctx) {
    // The same id lookup as log_level, so a generated line and the command that reads it back
    // agree on target and level.
    int target = -1, bit = -1;
    for (int t = 0; t < 4; ++t)
        for (int b = 0; b < 4; ++b)
            if (kLevelIds[t][b] == id) target = t, bit = b;
    if (target < 0) return -2;
    if (target == 3) {
        if (index >= SYSLOG_SLOTS) return -2;
        char n[SYSLOG_NAME_MAX + 1] = {};
        logger* l = syslog_server_get(index, n);
        // A server's line is written only for a level that is on, and then as enable; a level that
        // is off yields -3, which lets the walk go on to the next slot.
        if (!l || !(l->get_mask(l) & (1u << bit))) return -3;
        if (int r = xcmd_gen_arg_get(ctx, 0, n)) return r;
        int on = 6;
        if (int r = xcmd_gen_arg_get(ctx, kChoiceArg[3], &on)) return r;
        return -1;
    }
    // Memory, flash and console have one logger each, so a level command has at most one line, at
    // index 0.
    if (index > 0) return -2;
    const log_target& t = kTargets[target];
    logger* l = t.get();
    if (!l) return -2;
    // The level's bit of the mask and of the factory mask compared as words:
    // GCC 12 at -O2 folds an equality of two bools taken from variable bit
    // tests, when one of them is used again, into a test of the other alone.
    const uint32_t b = 1u << bit;
    const uint32_t on = l->get_mask(l) & b;
    // Only a difference from the factory mask is written. Flash has 0x3, so info off gives no line
    // and info on gives an enable line; memory has 0x7, so info off gives a disable line.
    if (on == (t.defaults & b)) return -2;
    int choice = on ? t.enable : t.disable;
    if (int r = xcmd_gen_arg_get(ctx, kChoiceArg[target], &choice)) return r;
    return 0;
}

// ---------------------------------------------------------------- access list

struct access_list {
    // Eight addresses as text, each up to 15 characters and a terminating zero. A slot whose first
    // byte is zero is free.
    char slots[8][16];
};

void xc_ipaccess_load(access_list* a) {
    std::memset(a, 0, sizeof *a);
    ipaccess_list_get(a->slots);
    // Forces an end on each slot, because the callers use them as C strings in comparisons and
    // output.
    for (auto& s : a->slots) s[15] = 0;
}

int mgmt_accesslist(int id, xcmd_ctx* ctx) {
    access_list list;
    xc_ipaccess_load(&list);
    int filled = 0;
    // Counts used slots wherever they stand; the table may have gaps, so the count is not the
    // index of the next free slot.
    for (auto& s : list.slots) filled += s[0] != 0;
    switch (id) {
    case 137: {
        char ip[16] = {};
        if (int r = xcmd_arg_get(ctx, 0, ip)) return r;
        bool present = false;
        for (auto& s : list.slots) present = present || (s[0] && std::strcmp(s, ip) == 0);
        // The full table is tested before the duplicate, so with eight entries even an address
        // already listed gets the "Exceed" warning.
        if (filled >= 8) {
            cons_printf("Warning : Management IP Exceed Max. Number.");
        } else if (present) {
            cons_printf("Warning : Management IP already exist in the list.");
        } else {
            // The address goes into the first free slot, and the whole table is then written back.
            // The filled < 8 test above guarantees that a free slot exists.
            for (auto& s : list.slots) {
                if (s[0]) continue;
                std::snprintf(s, sizeof s, "%s", ip);
                break;
            }
            ipaccess_list_set(list.slots);
        }
        return 0;
    }
    case 67:
        // The list can be enabled only with at least one address in it; disabling has no such
        // condition.
        if (filled == 0) cons_printf("Warning : Can't be enabled when management access list is empty.");
        else ipaccess_enable_set(1);
        return 0;
    case 87: ipaccess_enable_set(0); return 0;
    default: return XCMD_E_ACTION_ID;
    }
}

// ---------------------------------------------------------------- mirroring

int monitor_des(xcmd_ctx* ctx) {
    char* dtext = nullptr;
    int kind = 0;
    upbmp* ports = nullptr;
    if (int r = xcmd_arg_get(ctx, 0, &dtext)) return r;
    if (int r = xcmd_arg_get(ctx, 1, &kind)) return r;
    if (int r = xcmd_arg_get(ctx, 2, &ports)) return r;
    if (kind < 0 || kind > 3) return XCMD_E_CHOICE;
    // User ports start at 1, so 0 stands for text that names no port.
    int d = xc_uport_from_string(dtext);
    if (d == 0) {
        cons_printf("Warning : Invalid input, please input 1-%d,g1-g2!\n", cfg_uport_count() - 2);
        return 0;
    }
    bcmx_lport_t dl{};
    if (uport_to_ulpm(d, &dl) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_MIRROR, "Failed to map logical port from %d", d);
        cons_printf("Warning : failed to map logical port !");
        return 0;
    }
    // Sources can be set only while mirror mode is on, so command 72 has to come before this one.
    int mode = 0;
    bcmx_mirror_mode_get(&mode);
    if (mode == 0) {
        cons_printf("Please enable Monitor first!");
        return 0;
    }
    // Bit 0x1 is set for every kind, 0x2 adds ingress and 0x4 egress. Kind 0 gives 0x3, kind 1
    // gives 0x5, kind 2 gives 0x7, and kind 3 gives 0x1 with neither direction.
    uint32_t flags = 0x1 | (kind == 0 || kind == 2 ? 0x2 : 0) | (kind == 1 || kind == 2 ? 0x4 : 0);
    for (int p = 1; p <= cfg_uport_count(); ++p) {
        bcmx_lport_t l{};
        // Ports outside the list or without a logical port are skipped. The first port that fails
        // ends the loop, and the ports set before it keep their mirroring.
        if (!ports || !upbmp_test(ports, p) || uport_to_ulpm(p, &l) != 0) continue;
        if (bcmx_mirror_port_set(l, dl, flags) != 0) {
            log_text(LOG_LEVEL_ERROR, LOG_MIRROR, "Set Mirror : Set mirror ports failed");
            break;
        }
    }
    return 0;
}

int monitor(int id, xcmd_ctx* ctx) {
    switch (id) {
    case 72:
        if (bcmx_mirror_mode_set(1) != 0) cons_printf("Warning : Set Mirror : Set mirror mode enable failed");
        return 0;
    case 120:
        if (bcmx_mirror_mode_set(0) != 0) {
            cons_printf("Warning : Set Mirror : Set mirror mode enable failed");
            return 0;
        }
        // Runs only once the mode is off: each mapped port then has its destination and flags set
        // to 0. If the mode change fails, the ports are left as they were.
        for (int p = 1; p <= cfg_uport_count(); ++p) {
            bcmx_lport_t l{};
            if (uport_to_ulpm(p, &l) == 0) bcmx_mirror_port_set(l, 0, 0);
        }
        log_text(LOG_LEVEL_INFO, LOG_MIRROR, "Disable Mirror mode");
        return 0;
    case 10: return monitor_des(ctx);
    default: return XCMD_E_ACTION_ID;
    }
}

// Mirror kind of a port: 2 both, 0 ingress only, 1 egress only, -1 none.
int mirror_kind(int p) {
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return -1;
    int in = 0, out = 0;
    bcmx_mirror_ingress_get(l, &in);
    bcmx_mirror_egress_get(l, &out);
    // Both directions are tested first, since either single test would also match such a port and
    // hide the other direction.
    if (in && out) return 2;
    if (in) return 0;
    if (out) return 1;
    return -1;
}

// The destination: the first port whose mirror record has a direction and
// names the port itself as its destination.
int mirror_destination() {
    for (int p = 1; p <= cfg_uport_count(); ++p) {
        bcmx_lport_t l{}, dest{};
        uint32_t flags = 0;
        if (uport_to_ulpm(p, &l) != 0 || bcmx_mirror_port_get(l, &dest, &flags) != 0) continue;
        if ((flags & 0x7) && dest == l) return p;
    }
    // 0 means no destination was found; it cannot be mistaken for a port because the scan starts
    // at 1.
    return 0;
}

// ---------------------------------------------------------------- network

int network_mgmt_vlan(xcmd_ctx* ctx) {
    // Moves the management VLAN in the order add, switch, remove: the CPU port joins the new VLAN
    // before the setting changes and leaves the old one last. In the other order a failure halfway
    // could leave the CPU port in neither VLAN. Each failure after the first step undoes what was
    // done before it.
    uint32_t v = 0;
    if (int r = xcmd_arg_get(ctx, 0, &v)) return r;
    if (!vyx_vlanmgr_exists(int(v))) {
        cons_printf("Warning : vlan %d does not exist!\n", int(v));
        return 0;
    }
    uint32_t old = 1;
    mgmt_vlan_get(&old);
    // The same VLAN again puts the CPU port back into it, whatever took it
    // out.
    if (v == old) {
        if (cpu_port_vlan_add(int(v)) < 0) cons_printf("Warning :Can not add cpu_port for network! ");
        return 0;
    }
    if (cpu_port_vlan_add(int(v)) < 0) {
        cons_printf("Warning :Can not add cpu_port for network! ");
        return 0;
    }
    if (mgmt_vlan_set(v) != 0) {
        cons_printf("Warning :Failed to set  MGMTVLAN for network! ");
        log_text(LOG_LEVEL_WARNING, LOG_VLAN_MODULE, "Change Management VLAN ID : Can't set Management vlan id!");
        cpu_port_vlan_remove(int(v));  // the old VLAN stays the management VLAN
        return 0;
    }
    // If the CPU port cannot leave the old VLAN, the change is taken back as a whole: the setting
    // returns to the old VLAN and the CPU port leaves the new one.
    if (cpu_port_vlan_remove(int(old)) < 0) {
        cons_printf("Warning :Can not remove cpu_port  for network!  ");
        mgmt_vlan_set(old);
        cpu_port_vlan_remove(int(v));
        return 0;
    }
    // Modes 2 and 3 repeat the call that command 146 makes for choice 0, now that the CPU port is
    // in the new VLAN. In other modes the address settings stay as they are.
    int mode = net_util_config_mode_get("eth1");
    if (mode == 2 || mode == 3) net_util_config_set("eth1", 2, nullptr, nullptr, nullptr);
    return 0;
}

// A dotted quad whose mask bits are contiguous ones from the top.
bool mask_contiguous(uint32_t m) { return (~m & (~m + 1)) == 0; }

int network_parms(xcmd_ctx* ctx) {
    char ip[16] = {}, mask[16] = {}, gw[16] = {};
    if (int r = xcmd_arg_get(ctx, 1, ip)) return r;
    if (int r = xcmd_arg_get(ctx, 2, mask)) return r;
    if (int r = xcmd_arg_get(ctx, 3, gw)) return r;
    if (std::strcmp(ip, "0.0.0.0") == 0) {
        cons_printf("Warning :Invalid IP address! ");
        return 0;
    }
    uint32_t a = 0, m = 0, g = 0;
    if (net_util_ipaddr_parse(ip, &a) != 0 || net_util_ipaddr_parse(mask, &m) != 0 ||
        net_util_ipaddr_parse(gw, &g) != 0 || !mask_contiguous(m)) {
        cons_printf("Warning :Invalid IP, network submask or gateway address! ");
        return 0;
    }
    if ((a & m) == (g & m) || g == 0) {
        // Mode 0 is set first, without addresses; the second call then sets mode 1 with all three.
        // Nothing is changed before every check has passed.
        net_util_config_set("eth1", 0, nullptr, nullptr, nullptr);
        net_util_config_set("eth1", 1, ip, mask, gw);
    } else {
        cons_printf("Warning : IP and gateway addresses are in different domain!");
    }
    return 0;
}

// Adds (choice 4) or deletes (choice 5) a DHCP relay VLAN. The list is kept packed from the front
// with zeros behind, which both the add loop here and the generator for command 40 rely on.
int network_relay_vlan(xcmd_ctx* ctx) {
    uint32_t v = 0;
    int op = 0;
    if (int r = xcmd_arg_get(ctx, 6, &v)) return r;
    if (int r = xcmd_arg_get(ctx, 4, &op)) return r;
    if (op != 4 && op != 5) return XCMD_E_CHOICE;
    uint32_t mgmt = 1;
    mgmt_vlan_get(&mgmt);
    if (!vyx_vlanmgr_exists(int(v))) {
        cons_printf("Warning : Invalid vlan id!");
        return 0;
    }
    // Applies to both choices: the delete path takes the CPU port out of the VLAN, which would cut
    // the management VLAN off from it.
    if (v == mgmt) {
        cons_printf("Warning : Management vlan can not be add!");
        return 0;
    }
    uint16_t list[DHCPRELAY_VLAN_COUNT] = {};
    dhcprelay_vlans_get(list);
    if (op == 4) {
        // With a packed list the first zero marks the end, so a duplicate is met before a free
        // entry is. Leaving the loop means that the table is full.
        for (uint16_t& e : list) {
            if (e == v) {
                cons_printf("Warning : This vlan is existed!");
                return 0;
            }
            if (e == 0) {
                e = uint16_t(v);
                cpu_port_vlan_add(int(v));
                dhcprelay_vlans_set(list);
                return 0;
            }
        }
        cons_printf("Warning : The max vlan number is 8!");
        return 0;
    }
    uint16_t kept[DHCPRELAY_VLAN_COUNT] = {};
    int n = 0;
    // Copies the entries that stay and closes the gap: deleting 20 from 10, 20, 30 leaves 10, 30
    // and zeros.
    for (uint16_t e : list)
        if (e && e != v) kept[n++] = e;
    cpu_port_vlan_remove(int(v));
    dhcprelay_vlans_set(kept);
    return 0;
}

int network(int id, xcmd_ctx* ctx) {
    switch (id) {
    case 32: return network_mgmt_vlan(ctx);
    case 117: return network_parms(ctx);
    case 146: {
        int c = 0;
        if (int r = xcmd_arg_get(ctx, 4, &c)) return r;
        if (c != 0 && c != 1) return XCMD_E_CHOICE;
        // Choice 0 selects mode 2 and choice 1 mode 0; no addresses are passed for either.
        net_util_config_set("eth1", c == 0 ? 2 : 0, nullptr, nullptr, nullptr);
        return 0;
    }
    case 60: {
        int c = 0;
        if (int r = xcmd_arg_get(ctx, 5, &c)) return r;
        if (c != 2 && c != 3) return XCMD_E_CHOICE;
        uint32_t on = 0;
        dhcprelay_enable_get(&on);
        if (c == 2) {
            // Enabling a relay that is already on does nothing, while turning it off goes through
            // dhcprelay_settings_off whatever its state.
            if (!on) dhcprelay_enable_set(1);
            return 0;
        }
        dhcprelay_settings_off();
        return 0;
    }
    case 156: {
        char ip[16] = {};
        if (int r = xcmd_arg_get(ctx, 1, ip)) return r;
        uint32_t on = 0, a = 0;
        dhcprelay_enable_get(&on);
        if (!on) {
            cons_printf("Warning : DHCP relay is not enabled!");
        } else if (net_util_ipaddr_parse(ip, &a) != 0) {
            cons_printf("Warning : Invalid ip address!");
        } else {
            // The server is replaced between dhcprelay_exit and dhcprelay_init, so the relay comes
            // up again with the new address. The text has been parsed before this, and a bad
            // address does not interrupt the relay.
            dhcprelay_exit();
            dhcprelay_server_set(ip);
            dhcprelay_init();
        }
        return 0;
    }
    case 40: return network_relay_vlan(ctx);
    // System name, location and contact share one body; the id picks the argument (7, 8 or 9) and
    // the setter. Text beyond 255 characters is cut by the copy into buf.
    case 68:
    case 153:
    case 159: {
        char* text = nullptr;
        if (int r = xcmd_arg_get(ctx, id == 68 ? 7 : id == 153 ? 8 : 9, &text)) return r;
        char buf[256] = {};
        std::snprintf(buf, sizeof buf, "%s", text);
        const int set = id == 68 ? sysname_set(buf) : id == 153 ? syslocate_set(buf) : syscontact_set(buf);
        if (set == -1) cons_puts("Warning : The setting could not be saved!");
        return 0;
    }
    case 77: {
        uint32_t s = 0;
        if (int r = xcmd_arg_get(ctx, 10, &s)) return r;
        idle_timeout_set(s);
        return 0;
    }
    default: return XCMD_E_ACTION_ID;
    }
}

}  // namespace

// Only the server add and delete have handlers of their own; every other id goes to log_level,
// which rejects one it does not find in its table.
int xchandler_configure_log(int id, xcmd_ctx* ctx) {
    if (id == 110) return log_server_add(ctx);
    if (id == 58) return log_server_delete(ctx);
    return log_level(id, ctx);
}

int xcgen_configure_log(int id, int index, xcmd_ctx* ctx) {
    // Deleting a server is an action and not a state, so it has no line in the running
    // configuration.
    if (id == 58) return -2;
    if (id != 110) return gen_levels(id, index, ctx);
    if (index >= SYSLOG_SLOTS) return -2;
    char name[SYSLOG_NAME_MAX + 1] = {};
    logger* l = syslog_server_get(index, name);
    if (!l) return -3;
    uint16_t port = 0;
    uint8_t facility = 0;
    const char* addr = syslog_logger_info_get(l, &port, &facility);
    if (!addr) return 16;
    // Facilities 16 to 23, syslog's local0 to local7, are written as 0 to 7, so 20 becomes 4.
    // Other values are written unchanged.
    uint32_t f = facility >= 16 && facility <= 23 ? facility - 16u : facility;
    uint32_t p = port;
    if (int r = xcmd_gen_arg_get(ctx, 0, name)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 1, addr)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 2, &p)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 3, &f)) return r;
    // -1 reports a line and keeps the walk going, so the next slot is asked for; an empty slot
    // gave -3 above for the same reason.
    return -1;
}

int xchandler_configure_mgmtaccesslist(int id, xcmd_ctx* ctx) { return mgmt_accesslist(id, ctx); }

int xcgen_configure_mgmtaccesslist(int id, int index, xcmd_ctx* ctx) {
    access_list list;
    xc_ipaccess_load(&list);
    if (id == 137) {
        // The index is the slot number. A free slot gives -3 and not -2, because used slots may
        // follow it.
        if (index >= 8) return -2;
        if (!list.slots[index][0]) return -3;
        if (int r = xcmd_gen_arg_get(ctx, 0, list.slots[index])) return r;
        return -1;
    }
    if (id == 67) {
        uint32_t on = 0;
        ipaccess_enable_get(&on);
        return on ? 0 : -2;
    }
    return -2;
}

int xchandler_configure_monitor(int id, xcmd_ctx* ctx) { return monitor(id, ctx); }

// Writes nothing while mirror mode is off. Otherwise command 72 gives one line, and command 10 up
// to three, one for each direction kind that has source ports.
int xcgen_configure_monitor(int id, int index, xcmd_ctx* ctx) {
    int mode = 0;
    bcmx_mirror_mode_get(&mode);
    if (!mode) return -2;
    if (id == 72) return 0;
    if (id != 10) return -2;
    // Index 0 bidirection, 1 ingress, 2 egress.
    static constexpr int kKinds[3] = {2, 0, 1};
    if (index >= 3) return -2;
    int d = mirror_destination();
    if (d == 0) return -2;
    upbmp list{};
    // From here on the bitmap is owned by this function: errors are collected in r so that each
    // path reaches the one upbmp_free at the end.
    if (upbmp_alloc(&list, cfg_uport_count()) != 0) return XCMD_E_MEMORY;
    bool any = false;
    for (int p = 1; p <= cfg_uport_count(); ++p) {
        if (mirror_kind(p) != kKinds[index]) continue;
        upbmp_add(&list, p);
        any = true;
    }
    // A kind without ports gives -3, so the following kinds are still tried. With port 3 mirrored
    // both ways and port 5 ingress only, index 0 lists 3, index 1 lists 5 and index 2 writes
    // nothing.
    int r = -3;
    if (any) {
        char name[8];
        xc_uport_to_string(d, name);
        int kind = kKinds[index];
        r = xcmd_gen_arg_get(ctx, 0, name);
        if (!r) r = xcmd_gen_arg_get(ctx, 1, &kind);
        if (!r) r = xcmd_gen_arg_get(ctx, 2, &list);
        if (!r) r = -1;
    }
    upbmp_free(&list);
    return r;
}

int xchandler_configure_network(int id, xcmd_ctx* ctx) { return network(id, ctx); }

int xcgen_configure_network(int id, int index, xcmd_ctx* ctx) {
    switch (id) {
    case 32: {
        uint32_t v = 1;
        mgmt_vlan_get(&v);
        // VLAN 1 is the value assumed when none is set, so it needs no line.
        if (v == 1) return -2;
        return xcmd_gen_arg_get(ctx, 0, &v);
    }
    case 117: {
        net_if_info info{};
        net_util_if_info_get("eth1", &info, 0);
        // Left out only when all three are the factory ones: a mask or gateway
        // set with the factory address must reach the backup too.
        const bool factory = std::strcmp(info.ipaddr, "192.168.1.254") == 0 &&
                             std::strcmp(info.netmask, "255.255.255.0") == 0 &&
                             (!info.gateway[0] || std::strcmp(info.gateway, NET_NO_ADDR) == 0);
        if (info.state != 3 || factory) return -2;
        int r = xcmd_gen_arg_get(ctx, 1, info.ipaddr);
        if (!r) r = xcmd_gen_arg_get(ctx, 2, info.netmask);
        if (!r) r = xcmd_gen_arg_get(ctx, 3, info.gateway);
        return r;
    }
    case 146: {
        net_if_info info{};
        net_util_if_info_get("eth1", &info, 0);
        if (info.state < 0 || info.state > 2) return -2;
        // Choice 0 of argument 4, which the handler for 146 turns into mode 2.
        int dhcp = 0;
        return xcmd_gen_arg_get(ctx, 4, &dhcp);
    }
    case 60: {
        uint32_t on = 0;
        dhcprelay_enable_get(&on);
        if (!on) return -2;
        int enable = 2;
        return xcmd_gen_arg_get(ctx, 5, &enable);
    }
    case 156: {
        uint32_t on = 0;
        char server[16] = {};
        dhcprelay_enable_get(&on);
        dhcprelay_server_get(server);
        server[15] = 0;
        // The server is written only while the relay is on, matching command 156, which refuses a
        // server when the relay is off.
        if (!on || !server[0] || std::strcmp(server, "0.0.0.0") == 0) return -2;
        return xcmd_gen_arg_get(ctx, 1, server);
    }
    case 40: {
        uint16_t list[DHCPRELAY_VLAN_COUNT] = {};
        dhcprelay_vlans_get(list);
        // The first zero entry ends the walk with -2; this finds every VLAN because the delete
        // path keeps the list packed.
        if (index >= DHCPRELAY_VLAN_COUNT || !list[index]) return -2;
        uint32_t v = list[index];
        int add = 4;
        int r = xcmd_gen_arg_get(ctx, 6, &v);
        if (!r) r = xcmd_gen_arg_get(ctx, 4, &add);
        return r ? r : -1;
    }
    case 68:
    case 153:
    case 159: {
        char buf[256] = {};
        if (id == 68) sysname_get(buf);
        else if (id == 153) syslocate_get(buf);
        else syscontact_get(buf);
        buf[255] = 0;
        // An empty text gives no line, and the contact is also left out when it equals the fixed
        // text compared here.
        if (!buf[0] || (id == 159 && std::strcmp(buf, "Talvero") == 0)) return -2;
        return xcmd_gen_arg_get(ctx, id == 68 ? 7 : id == 153 ? 8 : 9, buf);
    }
    case 77: {
        uint32_t s = idle_timeout_get();
        // 300 is treated as the default and left out; another timeout, 0 included, is written.
        if (s == 300) return -2;
        return xcmd_gen_arg_get(ctx, 10, &s);
    }
    default: return -2;
    }
}

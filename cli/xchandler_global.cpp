// Whole-switch commands of the global mode (cable diagnostics, clear, ping,
// reload, save), "bridge aging-time", and the configure-mode "interface"
// generator with the check that decides which ports get a block.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "board/board_init.h"
#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_port.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/log.h"
#include "core/loggers.h"
#include "core/sal.h"
#include "core/settings.h"
#include "lport/bcmx_l2.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_port_prop.h"
#include "managers/fdbmgr.h"
#include "managers/lockport.h"
#include "managers/portconf.h"
#include "managers/portmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "netservices/net_util.h"
#include "netservices/ping.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "protocols/lacp/lacp.h"
#include "protocols/lldp/lldp.h"
#include "protocols/stp/rstp.h"
#include "rmon/rmon.h"
#include "rmon/rmon_inst.h"
#include "switchapi/link.h"

namespace {

// Runs the switch-wide console commands and decides, port by port, which interface blocks the
// running configuration contains. A handler answers XCMD_E_ACTION_ID for an action id it does not
// own and passes argument errors back, while an operation that fails still returns 0. The
// generators go the other way, reading live state and writing a line only where it differs from
// the default. xcgen_configure_interface walks the ports, asks xc_uport_has_config about each one,
// and leaves the port number in context memory, where xc_gen_port finds it for the generators
// inside the block.
constexpr uint32_t LOG_SYSTEM = LOG_MODULE_SYSTEM;
constexpr uint32_t LOG_CABLEDIAG = LOG_MODULE_CABLEDIAG;

int uport_count() { return board_info.uport_count; }

// "Get Port #%d ..." or "Get Port #g%d ..." for a gigabit port.
void cablediag_log(int level, int port, const char* tail) {
    int n = uport_count();
    // The last two user ports are the gigabit ones. With 26 ports, 25 prints as g1 (25 - 26 + 2)
    // and 26 as g2.
    if (port >= n - 1)
        log_printf(level, LOG_CABLEDIAG, "Get Port #g%d cablediag%s.\n", port - n + 2, tail);
    else
        log_printf(level, LOG_CABLEDIAG, "Get Port #%d cablediag%s.\n", port, tail);
}

int cablediag(xcmd_ctx* ctx) {
    char* text = nullptr;
    if (int r = xcmd_arg_get(ctx, 0, &text)) return r;
    int port = xc_uport_from_string(text);
    if (port == 0) {
        cons_printf("Warning : Invalid input, please input 1-%d,g1-g2!\n", uport_count() - 2);
        return 0;
    }
    bcmx_lport_t lp{};
    int up = 0;
    // The order matters: the first call fills lp, which the link query then uses. A failed
    // mapping, a failed query and a link that is down all give the same message.
    if (uport_to_ulpm(port, &lp) != 0 || bcmx_port_link_status_get(lp, &up) != 0 || !up) {
        cons_printf("cable on port %s is not connected\n", text);
        return 0;
    }
    int unit = 0;
    bcm_port_t cport = 0;
    // Link scanning stays off on this port during the diagnostic, so every exit past this point
    // has to switch it on again. The unit and port filled in here are needed for that too.
    if (bcmx_lport_to_unit_port(lp, &unit, &cport) != 0 || bcm_linkscan_mode_set(unit, cport, 0) != 0) {
        cons_printf("bcm_port_cable_diag failed");
        cablediag_log(LOG_LEVEL_ERROR, port, ", stop linkscan failed");
        return 0;
    }
    phy_cable_diag_t result{};
    if (bcmx_port_cable_diag(lp, &result) != 0) {
        cons_printf("bcm_port_cable_diag failed");
        cablediag_log(LOG_LEVEL_ERROR, port, " failed");
        bcm_linkscan_mode_set(unit, cport, 1);
        return 0;
    }
    // Scanning is restored before the result is printed, so a failed restore replaces the measured
    // length with the failure message.
    if (bcm_linkscan_mode_set(unit, cport, 1) != 0) {
        cons_printf("bcm_port_cable_diag failed");
        cablediag_log(LOG_LEVEL_ERROR, port, ", recover linkscan failed");
        return 0;
    }
    cons_printf("cable on port %s is connected at %d\n", text, result.pair_len[0]);
    cablediag_log(LOG_LEVEL_INFO, port, " success");
    return 0;
}

int clear_static_arl(xcmd_ctx* ctx) {
    char* mac_text = nullptr;
    uint32_t vid = 0;
    if (int r = xcmd_arg_get(ctx, 0, &mac_text)) return r;
    if (int r = xcmd_arg_get(ctx, 1, &vid)) return r;
    bcmx_l2_addr_t addr{};
    if (net_util_macaddr_parse(mac_text, addr.mac) != 0) {
        cons_printf("Warning  : INvalid Parameter.");
        return 0;
    }
    addr.vid = bcm_vlan_t(vid);
    if (fdbmgr_static_delete(&addr) != 1) cons_printf("Warning : this mac %s is not existed! \n", mac_text);
    return 0;
}

// Waits for y or n and ignores other keys. If the key wait fails, the command ends with nothing
// restored. Y restores a selection of settings groups, N restores everything.
int clear_config() {
    cons_printf("Keep current IP address?Y/N");
    for (;;) {
        char c = 0;
        if (!xc_console_key_wait(&c)) return 0;
        int r;
        if (c == 'y' || c == 'Y') {
            cons_printf("%c\n", c);
            r = settings_factory_restore_group(0x3fffffff);
        } else if (c == 'n' || c == 'N') {
            cons_printf("%c\n", c);
            r = settings_factory_restore_all();
        } else {
            continue;
        }
        cons_printf(r == 1 ? "result=OK\n" : "result=FAIL\n");
        return 0;
    }
}

struct item_clear {
    int id;
    const char* item;
    const char* warning;
};
// Searched only after the switch in xchandler_global_clear, so a row that reused 53, 1, 31, 47 or
// 4 would never be reached.
constexpr item_clear kItemClears[] = {
    {13, "igmpsnoopconf", "Warning :  restore igmpsnooping failed!"},
    {5, "mcast", "Warning :  restore static-mcast failed!"},
    {7, "password", "Warning :  restore password failed!"},
    {56, "lacp", "Warning :  restore lacp failed!"},
    {52, "vlan", "Warning :  restore vlan failed!"},
};

// The LACP engine counts ports from 0, hence p - 1. Defaults are key 1000 and priority 1000 + p,
// so port 5 with priority 1005 has nothing to write. A value that cannot be read counts as
// default.
bool lacp_port_has_config(int p) {
    LamPortInfo info{};
    if (FE_LamGetPortInfo(p - 1, &info) != 0) return false;
    uint16_t key = 0, prio = 0;
    if (FE_LamGetPortAdminKey(p - 1, &key) == 0 && key != 1000) return true;
    return FE_LamGetPortPriority(p - 1, &prio) == 0 && prio != 1000 + p;
}

bool rstp_port_has_config(int p) {
    // With RSTP off as a whole, per-port settings do not earn the port a block.
    if (!FE_Rstp_IsEnabled()) return false;
    // The engine numbers RSTP ports as user ports. A configured path cost
    // (0 is automatic) is what the block's cost line writes.
    int enable = 1;
    if (FE_Rstp_GetPortEnable(p, &enable) == 0 && enable == 0) return true;
    int cost = 0;
    if (FE_Rstp_GetPortParam(p, &cost, RSTP_ITEM_ADMIN_PATH_COST) != 0) return false;
    return cost != 0;
}

bool speed_has_config(int p, bcmx_lport_t l) {
    int n = uport_count();
    if (p < n - 1) {
        int an = 1;
        if (bcmx_port_autoneg_get(l, &an) == 0 && an == 0) return true;
        // Reached with autonegotiation on or unreadable: a stored speed other than 100, or a
        // stored duplex of 0, still counts as configuration.
        return portconf_speed_get(p - 1) != 100 || portconf_duplex_get(p - 1) == 0;
    }
    // Gigabit ports keep separate copper (1) and fibre (2) settings. Copper must autonegotiate
    // with a speed of 1000 to count as default; for fibre only autonegotiation is checked.
    bcm_phy_config_t copper{}, fibre{};
    if (bcmx_port_medium_config_get(l, 1, &copper) == 0 && (!copper.autoneg_enable || copper.force_speed != 1000))
        return true;
    if (bcmx_port_medium_config_get(l, 2, &fibre) == 0 && !fibre.autoneg_enable) return true;
    // "speed 1000fd" leaves the factory speed but its own advertisement.
    return xc_gig_copper_1000fd(l);
}

}  // namespace

// Callers in this file pass the user port number as the row index, so port 7 is looked up in row
// 7. A failed read counts as not valid.
int xc_rmon_stats_valid(int index) {
    // The status column (21) of the statistics row.
    rmon_inst at(1, 1, 21, uint32_t(index));
    uint32_t status = 0;
    return rmon_inst_read_u32(at, 1, &status).ok() && status == RMON_STATUS_VALID ? 1 : 0;
}

// LLDP ports count from 0. The defaults are admin state 3, both notifications off and all four TLV
// masks empty; the first difference answers 1.
int xc_lldp_port_has_config(int p) {
    auto i = uint16_t(p - 1);
    uint32_t v = 0;
    uint8_t mask = 0;
    if (FE_LLDP_GetPortAdminState(i, &v) == 0 && v != 3) return 1;
    if (FE_LLDP_GetPortNotifyEnable(i, &v) == 0 && v) return 1;
    if (FE_LLDP_GetPortMedNotifyEnable(i, &v) == 0 && v) return 1;
    if (FE_LLDP_GetPortEnableTxTLVs(i, &mask) == 0 && mask) return 1;
    if (FE_LLDP_GetPortEnable8021TxTLVs(i, &mask) == 0 && mask) return 1;
    if (FE_LLDP_GetPortEnable8023TxTLVs(i, &mask) == 0 && mask) return 1;
    if (FE_LLDP_GetPortEnableMedTxTLVs(i, &mask) == 0 && mask) return 1;
    return 0;
}

// Stops at the first setting that differs from its default. The tests have to cover whatever the
// interface generators can write: a port whose only change is not tested here gets no block, and
// that setting is missing from the configuration.
int xc_uport_has_config(int p) {
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return 0;
    uint32_t rate = 0, burst = 0;
    if (bcmx_port_rate_egress_get(l, &rate, &burst) == 0 && rate) return 1;
    if (bcmx_port_rate_ingress_get(l, &rate, &burst) == 0 && rate) return 1;
    int kind = 1, srate = 0;
    // Default is kind 1 with rate 0, so another kind counts even at rate 0.
    if (storm_port_get(p, &kind, &srate) == 1 && (kind != 1 || srate)) return 1;
    int mode = 0, limit = 0;
    if (lockport_maclist_count(l) > 0) return 1;
    if (lockport_mode_get(l, &mode, &limit) == 0 && mode != 0) return 1;
    uint8_t routers[16] = {};
    igmpsnoop_router_ports_copy(routers);
    // This bitmap is indexed by the port number itself, the dot1x one below by port - 1. Port 9 is
    // byte 1, bit 1 here, but byte 1, bit 0 there.
    if ((routers[p / 8] >> (p % 8)) & 1) return 1;
    if (xc_rmon_stats_valid(p)) return 1;
    if (portconf_flowctrl_get(p - 1) == 1) return 1;
    int enable = 1;
    if (bcmx_port_enable_get(l, &enable) == 0 && enable == 0) return 1;
    if (speed_has_config(p, l)) return 1;
    if (lacp_port_has_config(p)) return 1;
    uint8_t dot1x[8] = {};
    if (FE_Dot1X_GetEnabledPorts(dot1x) == 0 && ((dot1x[(p - 1) / 8] >> ((p - 1) % 8)) & 1)) return 1;
    int drop = 0;
    if (portmgr_pvid_get(p - 1) != 1) return 1;
    if (vyx_vlanmgr_drop_non1q_get(l, &drop) == 0 && drop == 1) return 1;
    if (xc_lldp_port_has_config(p)) return 1;
    return rstp_port_has_config(p) ? 1 : 0;
}

int xchandler_global_cablediag(int id, xcmd_ctx* ctx) {
    return id == 18 ? cablediag(ctx) : XCMD_E_ACTION_ID;
}

int xchandler_global_clear(int id, xcmd_ctx* ctx) {
    switch (id) {
    case 53: fdbmgr_dynamic_flush(); return 0;
    case 1: return clear_static_arl(ctx);
    case 31: return clear_config();
    case 47:
        for (int p = 1; p <= uport_count(); ++p)
            if (xc_rmon_stats_valid(p)) rmon_row_status_set(1, 1, uint32_t(p), 5);
        return 0;
    case 4:
        // Either logger may be absent, so each is cleared only if its getter returns one.
        if (logger* l = ram_logger_get()) l->clear(l);
        if (logger* l = flash_logger_get()) l->clear(l);
        return 0;
    default: break;
    }
    for (const item_clear& c : kItemClears) {
        if (c.id != id) continue;
        if (settings_factory_restore_item(c.item) != 1) cons_printf("%s", c.warning);
        return 0;
    }
    return XCMD_E_ACTION_ID;
}

int xchandler_global_ping(int id, xcmd_ctx* ctx) {
    if (id != 15) return XCMD_E_ACTION_ID;
    char ip[16] = {};
    if (int r = xcmd_arg_get(ctx, 0, ip)) return r;
    ping_run(ntohl(inet_addr(ip)), 4, 1);
    return 0;
}

int xchandler_global_reload(int id, xcmd_ctx*) {
    if (id != 2) return XCMD_E_ACTION_ID;
    cons_printf("Resetting...");
    sal_usleep(1000000);
    board_reset();
    // The watchdog takes the board down: this session never comes back to
    // its prompt, which would land in the middle of the reset's output.
    for (;;) sal_sleep(1);
}

int xchandler_global_save(int id, xcmd_ctx*) {
    if (id != 28) return XCMD_E_ACTION_ID;
    // A save that waited for a restore and could not write says so.
    if (settings_save_all() != 1) cons_puts("Warning :The settings were not saved!");
    return 0;
}

int xchandler_configure_bridge(int id, xcmd_ctx* ctx) {
    if (id != 80) return XCMD_E_ACTION_ID;
    uint32_t age = 0;
    if (int r = xcmd_arg_get(ctx, 0, &age)) return r;
    bcmx_l2_age_timer_set(int(age));
    return 0;
}

int xcgen_configure_bridge(int, int, xcmd_ctx* ctx) {
    int age = 0;
    // A failed read or an age of 300, the default, ends the generator without a line.
    if (bcmx_l2_age_timer_get(&age) < 0 || age == 300) return -2;
    uint32_t v = uint32_t(age);
    return xcmd_gen_arg_get(ctx, 0, &v);
}

int xcgen_nothing(int, int, xcmd_ctx*) { return GEN_END; }

void xc_say(const char* line) { cons_puts(line); }

// Index 0 is port 1. The result steers the walk: -1 is a line with more to come, 0 the last line,
// -3 no line but try the next index, -2 the end. With 26 ports and only 3 and 26 configured,
// indexes 0 and 1 give -3, index 2 gives -1, 3 to 24 give -3 and 25 gives 0.
int xcgen_configure_interface(int, int index, xcmd_ctx* ctx) {
    int n = uport_count();
    int p = index + 1;
    auto* gen_port = static_cast<int*>(xcmd_pcmem(ctx, XC_PCMEM_GEN_PORT, sizeof(int)));
    if (!gen_port) return XCMD_E_MEMORY;
    *gen_port = p;
    if (p > n || !xc_uport_has_config(p)) {
        if (p >= n) {
            // Once the slot is gone, xc_gen_port answers 0. When the last port does have a block,
            // the slot stays, because that block still needs the number.
            xcmd_pcmem_remove(ctx->s.mem, XC_PCMEM_GEN_PORT);
            return -2;
        }
        return -3;
    }
    char name[8];
    xc_uport_to_string(p, name);
    if (int r = xcmd_gen_arg_get(ctx, 0, name)) return r;
    return p < n ? -1 : 0;
}

// Answers 0 when no port is being generated. The size is checked before the lookup result is
// dereferenced, so a missing or short slot is never read.
int xc_gen_port(xcmd_ctx* ctx) {
    if (!ctx || xcmd_pcmem_size(ctx->s.mem, XC_PCMEM_GEN_PORT) < int(sizeof(int))) return 0;
    return *static_cast<int*>(xcmd_pcmem_lookup(ctx->s.mem, XC_PCMEM_GEN_PORT));
}

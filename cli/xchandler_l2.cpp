// The configure-mode "static-address" commands and their generator. An add
// saves "l2" at once; a delete waits for "save", so a deleted entry comes
// back after a restart without it. Every refusal is a warning line and
// answers 0, so a restore goes on with its next line.
#include <cstdio>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_l2.h"
#include "cli/xcmd_tree.h"
#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_lplist.h"
#include "lport/bcmx_vlan.h"
#include "managers/fdbmgr.h"
#include "managers/mgr_log.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"

namespace {

constexpr int ACT_ADD = 44;
constexpr int ACT_DELETE = 155;
constexpr int ARG_MAC = 0, ARG_VID = 1, ARG_PORT = 2, ARG_DEL_MAC = 3;
constexpr int VLAN_LIST_CAPACITY = 64;
constexpr uint32_t BCM_L2_STATIC_FLAG = 0x20;
constexpr int GEN_SKIP = -3;  // no line, next index

// A logical-port list of the VLAN check, freed with its scope.
struct vlan_list {
    bcmx_lplist_t l{};
    bool ok = false;
    vlan_list() { ok = bcmx_lplist_init(&l, VLAN_LIST_CAPACITY, 0) == 0; }
    ~vlan_list() {
        if (ok) bcmx_lplist_free(&l);
    }
    vlan_list(const vlan_list&) = delete;
    vlan_list& operator=(const vlan_list&) = delete;
};

// The MAC as six hex pairs with dashes, in a buffer of 18 bytes.
const char* l2_mac_text(const uint8_t* m, char* out, bool upper = false) {
    std::snprintf(out, 18, upper ? "%02X-%02X-%02X-%02X-%02X-%02X" : "%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2],
                  m[3], m[4], m[5]);
    return out;
}

// A refusal of the add: the warning line and its WARNING log line.
int add_refused(const char* warning, const char* log_line) {
    cons_puts(warning);
    if (log_line) log_printf(LOG_LEVEL_WARNING, LOG_MODULE_L2, "ADD L2 Static Address : %s", log_line);
    return 0;
}

int static_add(xcmd_ctx* ctx) {
    char* mac_text = nullptr;
    char* port_text = nullptr;
    uint32_t vid = 0;
    if (int r = xcmd_arg_get(ctx, ARG_MAC, &mac_text)) return r;
    if (int r = xcmd_arg_get(ctx, ARG_VID, &vid)) return r;
    if (int r = xcmd_arg_get(ctx, ARG_PORT, &port_text)) return r;

    if (fdbmgr_static_count_get() >= FDBMGR_STATIC_MAX)
        return add_refused("Warning :L2 static MAC address full!", "L2 static MAC address full!");
    {
        vlan_list tagged, untagged;
        if (!tagged.ok || !untagged.ok) {
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_L2,
                     !tagged.ok ? "Could not init tagged port list\n" : "Could not init untagged port list\n");
            return add_refused("Warning :ADD L2 Static Address bcmx_lplist_init failed!", "bcmx_lplist_init failed!");
        }
        if (bcmx_vlan_port_get(bcm_vlan_t(vid), &tagged.l, &untagged.l) < 0)
            return add_refused("Warning :VLAN ID is not existent!", "VLAN ID is not existent!");
    }
    bcmx_l2_addr_t rec{};
    if (vid == 0 || !mac_text || net_util_macaddr_parse(mac_text, rec.mac) != 0)
        return add_refused("Warning :Invalid MAC address or VLAN ID!", "Invalid MAC address or VLAN ID!");
    if (rec.mac[0] & 0x01)
        return add_refused("Warning :Multicast MAC address can't be added!", "Multicast MAC address!");
    const int uport = port_text ? xc_uport_from_string(port_text) : 0;
    if (uport == 0) return add_refused("Warning : Invalid port number!", nullptr);
    bcmx_lport_t lport{};
    if (uport_to_ulpm(uport, &lport) != 0)
        return add_refused("Warning :Transfer user port number to logical port number failed",
                           "Transfer user port number to logical port number failed!");
    rec.vid = uint16_t(vid);
    rec.flags = BCM_L2_STATIC_FLAG;
    rec.lport = lport;
    if (fdbmgr_static_exists(&rec) == 1)
        return add_refused("Warning :L2 static MAC address already exists!", "L2 static MAC address already exists!");
    if (fdbmgr_static_add(&rec) != 1)
        return add_refused("Warning :Add L2 static MAC address failed", "Add L2 static MAC address failed!");
    if (settings_save_item("l2") != 1) {
        cons_puts("Warning :Can't save to nvram!");
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_L2, "ADD L2 Static Address : Can't save to nvram!");
        return 0;
    }
    char mac[18];
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_L2, "ADD L2 Static Address : MAC = %s, vid = %d", l2_mac_text(rec.mac, mac),
               int(vid));
    return 0;
}

int static_delete(xcmd_ctx* ctx) {
    char* mac_text = nullptr;
    uint32_t vid = 0;
    if (int r = xcmd_arg_get(ctx, ARG_DEL_MAC, &mac_text)) return r;
    if (int r = xcmd_arg_get(ctx, ARG_VID, &vid)) return r;
    bcmx_l2_addr_t rec{};
    if (vid == 0 || !mac_text || net_util_macaddr_parse(mac_text, rec.mac) != 0) {
        cons_printf("Warning : input parameter invalid!\n ");
        return 0;
    }
    rec.vid = uint16_t(vid);
    if (fdbmgr_static_exists(&rec) != 1) {
        cons_puts("Warning : This mac address does not exist!");
        return 0;
    }
    if (fdbmgr_static_delete(&rec) != 1) {
        cons_puts("Warning :Delete L2 static MAC address failed");
        log_text(LOG_LEVEL_WARNING, LOG_MODULE_L2, "Delete L2 Static Address failed");
        return 0;
    }
    // Logged only once the entry is gone: a failed delete has its own line.
    char mac[18];
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_L2, "Delete L2 Static Address : MAC = %s,%d", l2_mac_text(rec.mac, mac), int(vid));
    return 0;
}

}  // namespace

int xchandler_configure_static_address(int id, xcmd_ctx* ctx) {
    switch (id) {
    case ACT_ADD: return static_add(ctx);
    case ACT_DELETE: return static_delete(ctx);
    default: return XCMD_E_ACTION_ID;
    }
}

// One line per static entry, in table order; the delete action writes none.
// An entry whose port no longer maps to a name is passed over.
int xcgen_configure_static_address(int id, int index, xcmd_ctx* ctx) {
    if (id == ACT_DELETE) return GEN_END;
    if (id != ACT_ADD) return XCMD_E_ACTION_ID;
    bcmx_l2_addr_t rec{};
    if (fdbmgr_static_get(index, &rec) != 1) return GEN_END;
    int uport = 0;
    char port[8] = {};
    if (ulpm_to_uport(rec.lport, &uport) != 0 || xc_uport_to_string(uport, port) != 1) return GEN_SKIP;
    char mac[18];
    l2_mac_text(rec.mac, mac, true);
    uint32_t vid = rec.vid;
    int r = xcmd_gen_arg_get(ctx, ARG_MAC, mac);
    if (!r) r = xcmd_gen_arg_get(ctx, ARG_VID, &vid);
    if (!r) r = xcmd_gen_arg_get(ctx, ARG_PORT, port);
    return r ? r : GEN_LINE_NEXT;
}

// The port manager. The link table is written on the link-scan thread and
// read as single words without a lock; PVIDs are plain words too, written
// by the management threads one at a time.
#include "managers/portmgr.h"

#include <cstring>

#include "core/log.h"
#include "core/sal.h"
#include "managers/mgr_log.h"
#include "lport/bcmx_port_prop.h"
#include "managers/uport_map.h"
#include "switchapi/bcm_error.h"

namespace {

constexpr int PVID_RECORDS = 128;
constexpr int DEFAULT_PVID = 1;

int32_t* g_link = nullptr;  // entry p for user port p; entry 0 unused
int g_link_ports = 0;
int32_t g_pvid[PVID_RECORDS];
portmgr_cpu_addr_fill_fn g_cpu_fill = nullptr;

int pvid_ports() { return board_info.uport_count < PVID_RECORDS ? board_info.uport_count : PVID_RECORDS; }

// The last two user ports are the gigabit ports and go by name in the log.
const char* port_name(int uport) {
    static const char* const names[] = {"G1", "G2"};
    int first = board_info.uport_count - 1;
    return uport >= first && uport <= board_info.uport_count ? names[uport - first] : nullptr;
}

bool pvid_used_elsewhere(int index, int vid) {
    for (int i = 0; i < pvid_ports(); ++i)
        if (i != index && g_pvid[i] == vid) return true;
    return false;
}

}  // namespace

void portmgr_init() {
    sal_free(g_link);
    g_link_ports = 0;
    int n = board_info.uport_count;
    g_link = static_cast<int32_t*>(sal_alloc(sizeof(int32_t) * size_t(n + 1), "PORT MGR"));
    if (!g_link) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Alloc link_status failed!");
        return;
    }
    std::memset(g_link, 0, sizeof(int32_t) * size_t(n + 1));
    g_link_ports = n;
    if (bcmx_linkscan_register(portmgr_linkscan_cb) != BCM_E_NONE)
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Register linkscan callback failed!");
}

void portmgr_linkscan_cb(bcmx_lport_t lport, bcm_port_info_t* info) {
    int u = 0;
    if (!info || ulpm_to_uport(lport, &u) != 0) return;
    const char* name = port_name(u);
    if (info->link_status) {
        const char* duplex = info->duplex ? "Full Duplex" : "Half Duplex";
        if (name) log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Link change UP, port %s, %dMb %s.\n", name, info->speed, duplex);
        else log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Link change UP, port %d, %dMb %s.\n", u, info->speed, duplex);
    } else {
        if (name) log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Link change DOWN, port %s.\n", name);
        else log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Link change DOWN, port %d.\n", u);
    }
    if (g_link && u <= g_link_ports) g_link[u] = info->link_status;
    // Addresses learnt behind a port whose cable went are stale.
    if (!info->link_status) bcmx_l2_addr_delete_by_port(lport, 0);
}

int portmgr_link_status_get(int uport, int* link) {
    if (!g_link || uport < 1 || uport > g_link_ports || !link) return BCM_E_FAIL;
    *link = g_link[uport];
    return BCM_E_NONE;
}

int portmgr_pvid_init() {
    for (int32_t& v : g_pvid)
        if (v == 0) v = DEFAULT_PVID;
    return 1;
}

int portmgr_pvid_get(int port_index) {
    if (port_index < 0 || port_index >= pvid_ports()) return DEFAULT_PVID;
    return g_pvid[port_index];
}

int portmgr_pvid_set(int port_index, int pvid) {
    if (port_index < 0 || port_index >= pvid_ports()) return 0;
    int old = g_pvid[port_index];
    bcmx_l2_addr_t rec{};
    // Keep one static entry of the switch's own address in every VLAN that
    // is some port's PVID.
    if (g_cpu_fill && g_cpu_fill(&rec, pvid)) {
        if (!pvid_used_elsewhere(port_index, old) && bcmx_l2_addr_delete(rec.mac, uint16_t(old)) < 0) return 0;
        if (!pvid_used_elsewhere(port_index, pvid) && bcmx_l2_addr_add(&rec, nullptr) < 0) return 0;
    }
    g_pvid[port_index] = pvid;
    return 1;
}

uint16_t portmgr_mau_type(bcmx_lport_t lport, int speed, int duplex) {
    const bool full = duplex == 1;
    switch (speed) {
        case 10: return full ? 11 : 10;
        case 100: return full ? 16 : 15;
        case 1000: {
            int medium = 0;
            if (bcmx_port_medium_get(lport, &medium) == 0 && medium == BCM_PORT_MEDIUM_COPPER) return full ? 30 : 29;
            return full ? 22 : 21;
        }
        default: return 0;
    }
}

void portmgr_cpu_addr_fill_set(portmgr_cpu_addr_fill_fn fill) { g_cpu_fill = fill; }

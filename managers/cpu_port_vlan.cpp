// The CPU port of unit 0 as a tagged member of a VLAN, or out of it, and
// the memberships management and the DHCP relay need.
#include "core/log.h"
#include "core/settings_holders.h"
#include "lport/bcmx.h"
#include "managers/managers.h"

int cpu_port_vlan_add(int vid) {
    bcmx_lport_t cpu = 0;
    bcmx_unit_cpu_lport_get(0, &cpu);
    bcmx_lplist_t tagged{}, untagged{};
    int rc = bcmx_lplist_init(&tagged, 1, 0);
    if (rc < 0) {
        log_printf(1, LOG_VLAN, "Set Vlan : Could not init tagged port list");
        return rc;
    }
    rc = bcmx_lplist_init(&untagged, 0, 0);
    if (rc < 0) {
        log_printf(1, LOG_VLAN, "Set Vlan : Could not init untagged port list");
        bcmx_lplist_free(&tagged);
        return rc;
    }
    bcmx_lplist_add(&tagged, cpu);
    rc = bcmx_vlan_port_add(uint16_t(vid), tagged, untagged);
    if (rc < 0) log_printf(1, LOG_VLAN, "Set Vlan : bcmx_vlan_port_add failed");
    bcmx_lplist_free(&tagged);
    bcmx_lplist_free(&untagged);
    return rc;
}

int cpu_port_vlan_remove(int vid) {
    bcmx_lport_t cpu = 0;
    bcmx_unit_cpu_lport_get(0, &cpu);
    bcmx_lplist_t list{};
    int rc = bcmx_lplist_init(&list, 1, 0);
    if (rc < 0) return rc;
    bcmx_lplist_add(&list, cpu);
    rc = bcmx_vlan_port_remove(uint16_t(vid), list);
    if (rc < 0) log_printf(1, LOG_VLAN, "Set Vlan : bcmx_vlan_port_remove failed");
    bcmx_lplist_free(&list);
    return rc;
}

bool mgmt_vlan_is(int vid) {
    uint32_t mgmt = 1;
    mgmt_vlan_get(&mgmt);
    return vid != 1 && uint32_t(vid) == mgmt;
}

// Invariant after every (re)load of the VLAN table: the CPU port is a tagged
// member of the management VLAN and of each relay VLAN, and of VLAN 1 only
// when one of those is VLAN 1. A VLAN table load builds every VLAN without
// the CPU port, so this runs at its end as at the end of the items whose
// VLANs the CPU port must join.
void cpu_port_vlans_refresh() {
    uint32_t mgmt = 1;
    mgmt_vlan_get(&mgmt);
    // 0: the management VLAN's item is not loaded yet (the VLAN table loads
    // first at start-up); its own load runs this again.
    if (mgmt == 0) mgmt = 1;
    if (mgmt != 1) {
        // A fresh board refuses a management VLAN that does not exist and
        // keeps VLAN 1: the board stays reachable.
        const bool usable = mgmt <= 4094 && vyx_vlanmgr_mode_get() == VLANMGR_MODE_1Q &&
                            vyx_vlanmgr_exists(int(mgmt)) == 1 && cpu_port_vlan_add(int(mgmt)) >= 0;
        if (!usable) {
            log_printf(LOG_LEVEL_WARNING, LOG_VLAN, "Management VLAN %u does not exist: management is in VLAN 1",
                       unsigned(mgmt));
            mgmt_vlan_set(1);
            mgmt = 1;
        }
    }
    bool in_one = mgmt == 1;
    uint16_t relays[DHCPRELAY_VLAN_COUNT] = {};
    dhcprelay_vlans_get(relays);
    uint16_t kept[DHCPRELAY_VLAN_COUNT] = {};
    int n = 0;
    bool dropped = false;
    for (uint16_t v : relays) {
        if (!v) continue;
        // A relay VLAN that is gone is dropped, as a fresh board refuses it.
        if (vyx_vlanmgr_exists(v) != 1 || cpu_port_vlan_add(v) < 0) {
            dropped = true;
            continue;
        }
        if (v == 1) in_one = true;
        kept[n++] = v;
    }
    if (dropped) dhcprelay_vlans_set(kept);
    if (in_one) cpu_port_vlan_add(1);
    else cpu_port_vlan_remove(1);
}

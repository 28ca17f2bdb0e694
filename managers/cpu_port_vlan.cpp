// The CPU port of unit 0 as a tagged member of a VLAN, or out of it.
#include "core/log.h"
#include "lport/bcmx.h"
#include "managers/managers.h"

namespace {
constexpr uint32_t LOG_VLAN = 51;
}  // namespace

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

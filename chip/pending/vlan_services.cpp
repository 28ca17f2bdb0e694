// VLAN services. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_vlan_mode_set(int, uint32_t) { return SOC_E_UNAVAIL; }
int drv_vlan_mode_get(int, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_port_vlan_pvid_set(int, uint32_t, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_port_vlan_pvid_get(int, uint32_t, uint32_t*, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_port_vlan_set(int, uint32_t, soc_pbmp_t) { return SOC_E_UNAVAIL; }
int drv_port_vlan_get(int, uint32_t, soc_pbmp_t*) { return SOC_E_UNAVAIL; }
int drv_vlan_prop_set(int, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_vlan_prop_get(int, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
void drv_port_vlan_copy_reset() {}

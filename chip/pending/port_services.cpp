// Port properties and port status. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_port_set(int, soc_pbmp_t, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_port_get(int, int, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_port_advertise_set(int, soc_pbmp_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_port_advertise_get(int, int, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_port_status_get(int, uint32_t, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_port_sw_mac_update(int, soc_pbmp_t) { return SOC_E_UNAVAIL; }
int drv_port_bitmap_get(int, uint32_t, soc_pbmp_t*) { return SOC_E_UNAVAIL; }

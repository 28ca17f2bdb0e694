// Multicast and spanning-tree state. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_mstp_config_set(int, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_mstp_config_get(int, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_mstp_port_set(int, uint32_t, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_mstp_port_get(int, uint32_t, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_mcast_init(int) { return SOC_E_UNAVAIL; }
int drv_mcast_entry_set(int, uint32_t*, bcm_mcast_addr_t*) { return SOC_E_UNAVAIL; }
int drv_mcast_bmp_get(int, uint32_t*, soc_pbmp_t*) { return SOC_E_UNAVAIL; }
int drv_mcast_bmp_set(int, uint32_t*, soc_pbmp_t, uint32_t) { return SOC_E_UNAVAIL; }

// The switch API's multicast index usage table and the multiple-spanning-
// tree mode switch, until that layer is built.
#include "chip/mcast.h"
#include "chip/mstp.h"
bcm_mcast_index_table_t bcm_mcast_index_table[SOC_MAX_NUM_DEVICES];
// The mode switch changes nothing until that layer is built: a group's
// creation fails at its port states first, which answer "unavailable".
int drv_mst_enable_set(int, uint32_t) { return SOC_E_NONE; }
int drv_mst_enable_get(int, uint32_t* enable) {
    *enable = 0;
    return SOC_E_NONE;
}

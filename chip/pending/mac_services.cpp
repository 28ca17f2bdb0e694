// Ageing, special MAC addresses and mirroring. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_age_timer_set(int, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_age_timer_get(int, uint32_t*, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_mac_set(int, soc_pbmp_t, uint32_t, uint8_t*, uint32_t) { return SOC_E_UNAVAIL; }
int drv_mac_get(int, uint32_t, uint32_t, soc_pbmp_t*, uint8_t*) { return SOC_E_UNAVAIL; }
int drv_mirror_set(int, uint32_t, uint32_t, soc_pbmp_t, soc_pbmp_t) { return SOC_E_UNAVAIL; }
int drv_mirror_get(int, uint32_t*, uint32_t*, soc_pbmp_t*, soc_pbmp_t*) { return SOC_E_UNAVAIL; }

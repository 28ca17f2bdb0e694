// Storm control. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_storm_control_enable_set(int, uint32_t, uint8_t) { return SOC_E_UNAVAIL; }
int drv_storm_control_enable_get(int, uint32_t, uint8_t*) { return SOC_E_UNAVAIL; }
int drv_storm_control_set(int, soc_pbmp_t, uint32_t, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_storm_control_get(int, uint32_t, uint32_t*, uint32_t*, uint32_t*) { return SOC_E_UNAVAIL; }

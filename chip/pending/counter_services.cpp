// Counter collection. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_counter_thread_set(int, uint32_t, uint32_t, int, soc_pbmp_t) { return SOC_E_UNAVAIL; }
int drv_snmp_counter_set(int, soc_pbmp_t, uint32_t, uint64_t) { return SOC_E_UNAVAIL; }
int drv_snmp_counter_get(int, uint32_t, uint32_t, uint64_t*) { return SOC_E_UNAVAIL; }
int drv_counter_reset(int) { return SOC_E_UNAVAIL; }

// CPU traps and snooping. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_trap_set(int, uint32_t) { return SOC_E_UNAVAIL; }
int drv_trap_get(int, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_snoop_set(int, uint32_t) { return SOC_E_UNAVAIL; }
int drv_snoop_get(int, uint32_t*) { return SOC_E_UNAVAIL; }

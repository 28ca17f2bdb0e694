// Address-table sync. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_arl_lookup(int, uint32_t*, uint32_t*) { return SOC_E_UNAVAIL; }
int soc_arl_sync(int, int*, uint32_t*, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_arl_learn_enable_set(int, soc_pbmp_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_arl_learn_enable_get(int, int, uint32_t*) { return SOC_E_UNAVAIL; }

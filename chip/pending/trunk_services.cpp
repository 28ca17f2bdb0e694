// Trunk services. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_trunk_set(int, int, soc_pbmp_t, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_trunk_get(int, int, soc_pbmp_t*, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_trunk_hash_field_add(int, uint32_t) { return SOC_E_UNAVAIL; }
int drv_trunk_hash_field_remove(int, uint32_t) { return SOC_E_UNAVAIL; }

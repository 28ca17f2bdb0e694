// Table memories and the address table. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_mem_length_get(int, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_mem_read(int, uint32_t, uint32_t, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_mem_write(int, uint32_t, uint32_t, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_mem_field_get(int, uint32_t, uint32_t, uint32_t*, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_mem_field_set(int, uint32_t, uint32_t, uint32_t*, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_mem_clear(int, uint32_t) { return SOC_E_UNAVAIL; }
int drv_mem_search(int, uint32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t) { return SOC_E_UNAVAIL; }
int drv_mem_insert(int, uint32_t, uint32_t*, uint32_t) { return SOC_E_UNAVAIL; }
int drv_mem_delete(int, uint32_t, uint32_t*, uint32_t) { return SOC_E_UNAVAIL; }
int drv_mem_cache_get(int, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_mem_cache_set(int, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }

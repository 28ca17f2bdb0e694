// Port security. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_security_set(int, soc_pbmp_t, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_security_get(int, uint32_t, uint32_t*, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_port_prop17_set(int, soc_pbmp_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_port_prop17_get(int, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }

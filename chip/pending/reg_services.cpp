// Register and PHY register access. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_reg_read(int, uint32_t, uint32_t*, int) { return SOC_E_UNAVAIL; }
int drv_reg_write(int, uint32_t, uint32_t*, int) { return SOC_E_UNAVAIL; }
int drv_reg_length_get(int, uint32_t) { return SOC_E_UNAVAIL; }
uint32_t drv_reg_addr(int, uint32_t, int, int) { return 0; }
int drv_reg_field_set(int, uint32_t, uint32_t*, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_reg_field_get(int, uint32_t, uint32_t*, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_miim_read(int, uint8_t, uint8_t, uint16_t*) { return SOC_E_UNAVAIL; }
int drv_miim_write(int, uint8_t, uint8_t, uint16_t) { return SOC_E_UNAVAIL; }

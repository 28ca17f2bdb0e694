// PHY register access. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

int drv_miim_read(int, uint8_t, uint8_t, uint16_t*) { return SOC_E_UNAVAIL; }
int drv_miim_write(int, uint8_t, uint8_t, uint16_t) { return SOC_E_UNAVAIL; }

// Counter collection attach and the BCM5324 counter maps. Nothing is
// collected until the counter layer is built; it replaces this file.
#include "chip/soc_control.h"
#include "chip/soc_error.h"

const soc_cmap_t soc_bcm5324_counter_maps[SOC_CTR_MAP_COUNT] = {};

int soc_robo_counter_attach(int) { return SOC_E_NONE; }
int soc_robo_counter_detach(int) { return SOC_E_NONE; }

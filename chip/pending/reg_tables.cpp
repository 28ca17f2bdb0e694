// Register and table-memory descriptors of the BCM5324, the chip functions
// table and the register programming of chip init. Until the register layer
// is built the chip has no descriptors and init programs nothing; the layer
// replaces this file with its own.
#include "chip/soc_control.h"
#include "chip/soc_error.h"

const soc_reg_info_t* const soc_bcm5324_reg_info[NUM_SOC_REG] = {};
const soc_mem_info_t* const soc_bcm5324_mem_info[NUM_SOC_ROBO_MEM] = {};

namespace {
int robo_misc_init(int) { return 0; }
int robo_noop() { return 0; }
}  // namespace

const soc_functions_t soc_robo_drv_funs = {robo_misc_init, robo_noop, robo_noop, robo_noop, robo_noop};

int soc_chip_reset(int) { return SOC_E_NONE; }
int soc_chip_reg_init(int) { return SOC_E_NONE; }
int soc_port_forward_init(int) { return SOC_E_NONE; }

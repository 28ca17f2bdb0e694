// CPU-MAC DMA path of the CPU MAC unit: attached without a path until that
// layer is built; it replaces this file.
#include "chip/soc_control.h"
#include "chip/soc_error.h"

int et_soc_attach(int) { return SOC_E_NONE; }
int et_soc_up(int) { return SOC_E_NONE; }
int soc_robo_dma_detach(int) { return SOC_E_NONE; }

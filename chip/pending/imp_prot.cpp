// CPU-port rate protection: nothing runs until that layer is built; it
// replaces this file.
#include "chip/soc_control.h"
#include "chip/soc_error.h"

int soc_imp_prot_init(int) { return SOC_E_NONE; }
int soc_imp_prot_detach(int) { return SOC_E_NONE; }
int soc_imp_prot_set(int, int, int, int) { return SOC_E_NONE; }

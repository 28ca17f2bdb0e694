// Address-table thread mode: no thread until the address-table layer is
// built; it replaces this file.
#include "chip/soc_control.h"
#include "chip/soc_error.h"

int soc_arl_mode_set(int unit, int mode) {
    soc_control[unit]->arl.arl_mode = mode;
    return SOC_E_NONE;
}

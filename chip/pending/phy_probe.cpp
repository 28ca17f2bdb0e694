// PHY probe of chip init: no PHY drivers until the PHY layer is built; it
// replaces this file.
#include "chip/soc_control.h"
#include "chip/soc_error.h"

int soc_phy_probe_init(int) { return SOC_E_NONE; }

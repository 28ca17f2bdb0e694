// Stand-in until the chip layer keeps each port's PHY information and the
// PHY-address map: nothing can be assigned yet, so say so.
#include "switchapi/bcm_error.h"

int bcm_robo_phy_addr_assign(int, int, int) { return BCM_E_UNAVAIL; }

// Stand-ins for the packet transmit family until it is built.
#include "switchapi/tx.h"

#include "switchapi/dispatch.h"

int bcm_tx(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_tx, unit); }
int bcm_tx_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_tx_init, unit); }

int bcm_robo_tx(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_tx_init(int, ...) { return BCM_E_NONE; }

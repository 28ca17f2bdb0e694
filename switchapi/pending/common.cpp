// Stand-in for the common records and names module until it is built.
#include "switchapi/common.h"

int bcm_topo_port_lookup(int, int, bcm_port_t*) { return BCM_E_UNAVAIL; }

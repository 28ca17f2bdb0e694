// Stand-ins for the mirroring family until it is built.
#include "switchapi/mirror.h"

#include "switchapi/dispatch.h"

// Lets code that uses port mirroring link and run while the feature itself reports that it is
// unavailable. The bcm_mirror_ wrappers hand the unit and a per-function slot to
// bcm_dispatch_call, while the bcm_robo_mirror_ functions answer with constants. Further arguments
// are dropped at the wrapper, and nothing is stored between calls.
int bcm_mirror_egress_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_egress_get, unit); }
int bcm_mirror_egress_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_egress_set, unit); }
int bcm_mirror_ingress_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_ingress_get, unit); }
int bcm_mirror_ingress_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_ingress_set, unit); }
int bcm_mirror_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_init, unit); }
int bcm_mirror_mode_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_mode_get, unit); }
int bcm_mirror_mode_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_mode_set, unit); }
int bcm_mirror_port_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_port_get, unit); }
int bcm_mirror_port_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_port_set, unit); }
int bcm_mirror_to_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_to_get, unit); }
int bcm_mirror_to_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mirror_to_set, unit); }

// Fills in no result before returning, so a caller that passed a place for one must check the
// return code before reading it.
int bcm_robo_mirror_egress_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mirror_egress_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mirror_ingress_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mirror_ingress_set(int, ...) { return BCM_E_UNAVAIL; }
// Succeeds with no effect, so a startup sequence that stops at the first error can get past this
// step. The get and set functions around it still refuse.
int bcm_robo_mirror_init(int, ...) { return BCM_E_NONE; }
int bcm_robo_mirror_mode_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mirror_mode_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mirror_port_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mirror_port_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mirror_to_get(int, ...) { return BCM_E_UNAVAIL; }
// A failed set leaves nothing to undo, since no mirroring state exists here.
int bcm_robo_mirror_to_set(int, ...) { return BCM_E_UNAVAIL; }

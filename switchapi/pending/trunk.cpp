// Stand-ins for the trunks family until it is built.
#include "switchapi/trunk.h"

#include "switchapi/dispatch.h"

// Hands each public trunk call to bcm_dispatch_call with its own slot constant and the unit, and
// returns the result. Arguments after the unit are accepted but not forwarded, so nothing behind a
// slot can read them or write through an output pointer. The bcm_robo_ functions below ignore
// their arguments, keep no state and answer with a fixed code.
int bcm_trunk_bitmap_expand(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_bitmap_expand, unit); }
int bcm_trunk_chip_info_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_chip_info_get, unit); }
int bcm_trunk_create(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_create, unit); }
int bcm_trunk_create_with_tid(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_create_with_tid, unit); }
int bcm_trunk_destroy(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_destroy, unit); }
int bcm_trunk_detach(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_detach, unit); }
int bcm_trunk_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_get, unit); }
int bcm_trunk_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_init, unit); }
int bcm_trunk_mcast_join(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_mcast_join, unit); }
int bcm_trunk_psc_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_psc_get, unit); }
int bcm_trunk_psc_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_psc_set, unit); }
int bcm_trunk_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_trunk_set, unit); }

// A BCM_E_UNAVAIL answer leaves the caller's output variables as they were, so the return code
// must be tested before any result is used.
int bcm_robo_trunk_bitmap_expand(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_trunk_chip_info_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_trunk_create(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_trunk_create_with_tid(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_trunk_destroy(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_trunk_detach(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_trunk_get(int, ...) { return BCM_E_UNAVAIL; }
// The one success in this group: start-up code that stops at the first failing init can still get
// past trunks.
int bcm_robo_trunk_init(int, ...) { return BCM_E_NONE; }
int bcm_robo_trunk_mcast_join(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_trunk_psc_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_trunk_psc_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_trunk_set(int, ...) { return BCM_E_UNAVAIL; }

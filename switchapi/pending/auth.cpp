// Stand-ins for the port authentication family until it is built.
#include "switchapi/auth.h"

#include "switchapi/dispatch.h"

// Routes each public authentication call to its dispatch slot with the unit alone and returns the
// dispatcher's answer unchanged. Arguments after the unit are accepted in any number and type but
// are not read or passed on. The bcm_robo functions hold no state and return a fixed code: success
// for init, BCM_E_UNAVAIL for the rest.
int bcm_auth_detach(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_detach, unit); }
int bcm_auth_egress_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_egress_get, unit); }
int bcm_auth_egress_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_egress_set, unit); }
int bcm_auth_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_init, unit); }
int bcm_auth_mac_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_mac_add, unit); }
int bcm_auth_mac_delete(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_mac_delete, unit); }
int bcm_auth_mac_delete_all(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_mac_delete_all, unit); }
int bcm_auth_mode_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_mode_get, unit); }
int bcm_auth_mode_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_mode_set, unit); }
int bcm_auth_unauth_callback(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_auth_unauth_callback, unit); }

// Detach is refused although init succeeds, so teardown code must tolerate BCM_E_UNAVAIL.
int bcm_robo_auth_detach(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_auth_egress_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_auth_egress_set(int, ...) { return BCM_E_UNAVAIL; }
// Succeeds without doing anything, so a start-up sequence that stops at the first error gets past
// this step.
int bcm_robo_auth_init(int, ...) { return BCM_E_NONE; }
int bcm_robo_auth_mac_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_auth_mac_delete(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_auth_mac_delete_all(int, ...) { return BCM_E_UNAVAIL; }
// Writes nothing through the caller's pointers; check the result before using the output.
int bcm_robo_auth_mode_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_auth_mode_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_auth_unauth_callback(int, ...) { return BCM_E_UNAVAIL; }

// Stand-ins for the link scan family until it is built.
#include "switchapi/link.h"

#include "switchapi/dispatch.h"

// Passes each public link call to the dispatcher by slot and unit, leaving out the other
// arguments. The bcm_robo functions below run no scan and remember nothing. Several set-up calls
// report success without effect, while queries and the remaining operations answer BCM_E_UNAVAIL,
// so success here does not mean that link changes are being watched.
int bcm_link_change(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_link_change, unit); }
int bcm_link_wait(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_link_wait, unit); }
int bcm_linkscan_detach(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_detach, unit); }
int bcm_linkscan_enable_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_enable_get, unit); }
int bcm_linkscan_enable_port_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_enable_port_get, unit); }
int bcm_linkscan_enable_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_enable_set, unit); }
int bcm_linkscan_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_init, unit); }
int bcm_linkscan_mode_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_mode_get, unit); }
int bcm_linkscan_mode_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_mode_set, unit); }
int bcm_linkscan_mode_set_pbm(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_mode_set_pbm, unit); }
int bcm_linkscan_port_register(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_port_register, unit); }
int bcm_linkscan_port_unregister(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_port_unregister, unit); }
int bcm_linkscan_register(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_register, unit); }
int bcm_linkscan_unregister(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_unregister, unit); }
int bcm_linkscan_update(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_linkscan_update, unit); }

int bcm_robo_link_change(int, ...) { return BCM_E_UNAVAIL; }
// Returns at once without waiting, so a caller that retries in a loop would spin.
int bcm_robo_link_wait(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_linkscan_detach(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_linkscan_enable_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_linkscan_enable_port_get(int, ...) { return BCM_E_UNAVAIL; }
// The request is accepted but not stored, and the enable getter above cannot confirm it because it
// answers BCM_E_UNAVAIL.
int bcm_robo_linkscan_enable_set(int, ...) { return BCM_E_NONE; }
int bcm_robo_linkscan_init(int, ...) { return BCM_E_NONE; }
int bcm_robo_linkscan_mode_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_linkscan_mode_set(int, ...) { return BCM_E_UNAVAIL; }
// The port-bitmap form succeeds while the single-port form above refuses, so the two are not
// interchangeable for callers that check results.
int bcm_robo_linkscan_mode_set_pbm(int, ...) { return BCM_E_NONE; }
int bcm_robo_linkscan_port_register(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_linkscan_port_unregister(int, ...) { return BCM_E_UNAVAIL; }
// Reports success but does not keep the handler, so the caller must not wait for a callback as a
// result of it.
int bcm_robo_linkscan_register(int, ...) { return BCM_E_NONE; }
// Succeeds even for a handler that was never registered, as nothing is looked up.
int bcm_robo_linkscan_unregister(int, ...) { return BCM_E_NONE; }
// Refreshes no port, so link state held by the caller is unchanged.
int bcm_robo_linkscan_update(int, ...) { return BCM_E_UNAVAIL; }

// Stand-ins for the multicast groups family until it is built.
#include "switchapi/mcast.h"

#include "switchapi/dispatch.h"

// Gives the multicast group calls a linkable body while doing no work on the switch. Each
// bcm_mcast_ wrapper sends its unit and its own slot constant to bcm_dispatch_call and returns
// that result unchanged; arguments after unit are accepted but not forwarded. The bcm_robo_mcast_
// functions share the same name endings and return fixed codes without looking at their input.
// Neither group keeps state, so no call affects a later one.
int bcm_mcast_addr_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_addr_add, unit); }
int bcm_mcast_addr_add_w_l2mcindex(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_addr_add_w_l2mcindex, unit); }
int bcm_mcast_addr_remove(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_addr_remove, unit); }
int bcm_mcast_addr_remove_w_l2mcindex(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_addr_remove_w_l2mcindex, unit); }
// The result is whatever the dispatcher returns for this slot; the wrapper adds no success code of
// its own.
int bcm_mcast_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_init, unit); }
int bcm_mcast_join(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_join, unit); }
int bcm_mcast_leave(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_leave, unit); }
int bcm_mcast_port_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_port_add, unit); }
int bcm_mcast_port_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_port_get, unit); }
int bcm_mcast_port_remove(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_mcast_port_remove, unit); }

int bcm_robo_mcast_addr_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mcast_addr_add_w_l2mcindex(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mcast_addr_remove(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mcast_addr_remove_w_l2mcindex(int, ...) { return BCM_E_UNAVAIL; }
// The one function in this group that reports success. Nothing is set up behind it, so BCM_E_NONE
// here does not mean that joins or port additions will work: they still return BCM_E_UNAVAIL.
int bcm_robo_mcast_init(int, ...) { return BCM_E_NONE; }
int bcm_robo_mcast_join(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mcast_leave(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mcast_port_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mcast_port_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_mcast_port_remove(int, ...) { return BCM_E_UNAVAIL; }

// Stand-ins for the storm control and port rates family until it is built.
#include "switchapi/rate.h"

#include "switchapi/dispatch.h"

// Covers rate limits in two name groups, bcm_rate_ and bcm_port_rate_, without applying any of
// them. Each wrapper passes the unit and its slot to bcm_dispatch_call, dropping the limit values
// and other arguments. The bcm_robo_ counterparts all return BCM_E_UNAVAIL; unlike the port family
// there is no init entry that succeeds.
int bcm_rate_bandwidth_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_bandwidth_get, unit); }
int bcm_rate_bandwidth_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_bandwidth_set, unit); }
int bcm_rate_bcast_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_bcast_get, unit); }
int bcm_rate_bcast_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_bcast_set, unit); }
int bcm_rate_dlfbc_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_dlfbc_get, unit); }
int bcm_rate_dlfbc_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_dlfbc_set, unit); }
// The general get has its own slot and does not gather its answer from the broadcast, multicast
// and dlfbc getters.
int bcm_rate_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_get, unit); }
int bcm_rate_mcast_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_mcast_get, unit); }
int bcm_rate_mcast_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_mcast_set, unit); }
int bcm_rate_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_set, unit); }
int bcm_rate_type_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_type_get, unit); }
int bcm_rate_type_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rate_type_set, unit); }
// The port rate calls carry the bcm_port_ prefix but are defined here with the other rate
// functions. Defining them again among the port functions would give duplicate symbols at link
// time.
int bcm_port_rate_egress_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_rate_egress_get, unit); }
int bcm_port_rate_egress_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_rate_egress_set, unit); }
int bcm_port_rate_ingress_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_rate_ingress_get, unit); }
int bcm_port_rate_ingress_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_rate_ingress_set, unit); }

int bcm_robo_rate_bandwidth_get(int, ...) { return BCM_E_UNAVAIL; }
// Traffic is not limited after this call, so a caller that depends on the limit must act on the
// error.
int bcm_robo_rate_bandwidth_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_bcast_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_bcast_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_dlfbc_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_dlfbc_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_mcast_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_mcast_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_type_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rate_type_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_rate_egress_get(int, ...) { return BCM_E_UNAVAIL; }
// No rounding or range check happens, because the requested rate is not read. A zero rate and a
// huge one get the same answer.
int bcm_robo_port_rate_egress_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_rate_ingress_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_rate_ingress_set(int, ...) { return BCM_E_UNAVAIL; }

// Stand-ins for the class-of-service queues family until it is built.
#include "switchapi/cosq.h"

#include "switchapi/dispatch.h"

// Forwards each public queue call, by slot and unit only, to the dispatcher. The bcm_robo
// functions below keep no settings and touch no hardware: init reports success and the others
// answer BCM_E_UNAVAIL. Giving one of them a typed parameter list means changing its declaration
// and the function type used in the forwarding call as well, because calling through a mismatched
// function type is undefined.
int bcm_cosq_config_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_config_get, unit); }
int bcm_cosq_config_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_config_set, unit); }
int bcm_cosq_detach(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_detach, unit); }
int bcm_cosq_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_init, unit); }
int bcm_cosq_mapping_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_mapping_get, unit); }
int bcm_cosq_mapping_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_mapping_set, unit); }
int bcm_cosq_port_bandwidth_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_port_bandwidth_get, unit); }
int bcm_cosq_port_bandwidth_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_port_bandwidth_set, unit); }
int bcm_cosq_port_mapping_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_port_mapping_get, unit); }
int bcm_cosq_port_sched_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_port_sched_get, unit); }
int bcm_cosq_port_sched_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_port_sched_set, unit); }
int bcm_cosq_sched_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_sched_get, unit); }
int bcm_cosq_sched_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_sched_set, unit); }
int bcm_cosq_sched_weight_max_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_cosq_sched_weight_max_get, unit); }

// The getters leave their output arguments unwritten, so a caller must not read a queue count
// after this error.
int bcm_robo_cosq_config_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_cosq_config_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_cosq_detach(int, ...) { return BCM_E_UNAVAIL; }
// Success here says nothing about the queues: no default configuration, mapping or scheduling is
// set up.
int bcm_robo_cosq_init(int, ...) { return BCM_E_NONE; }
int bcm_robo_cosq_mapping_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_cosq_mapping_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_cosq_port_bandwidth_get(int, ...) { return BCM_E_UNAVAIL; }
// The requested limits are dropped, and the error is the caller's only sign that no bandwidth
// limit was applied.
int bcm_robo_cosq_port_bandwidth_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_cosq_port_mapping_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_cosq_port_sched_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_cosq_port_sched_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_cosq_sched_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_cosq_sched_set(int, ...) { return BCM_E_UNAVAIL; }
// No maximum weight is supplied, so a caller that scales weights to it needs its own handling of
// the error.
int bcm_robo_cosq_sched_weight_max_get(int, ...) { return BCM_E_UNAVAIL; }

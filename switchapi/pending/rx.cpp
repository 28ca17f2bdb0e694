// Stand-ins for the packet receive family until it is built.
#include "switchapi/rx.h"

#include "switchapi/dispatch.h"

// Answers the packet receive calls while no receive path is running. The wrappers go through
// bcm_dispatch_call with a unit and a slot, and the bcm_robo_rx_ functions return BCM_E_UNAVAIL
// without exception, init included. No handler, buffer or channel state is held, so start, stop
// and register have no effect on one another.
int bcm_rx_active(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_active, unit); }
int bcm_rx_alloc(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_alloc, unit); }
int bcm_rx_burst_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_burst_get, unit); }
int bcm_rx_burst_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_burst_set, unit); }
int bcm_rx_cfg_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_cfg_get, unit); }
int bcm_rx_cfg_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_cfg_init, unit); }
int bcm_rx_channels_running(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_channels_running, unit); }
int bcm_rx_clear(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_clear, unit); }
// The per-cos burst, length and rate calls have slots apart from the plain burst and rate ones; no
// wrapper falls back from one to the other.
int bcm_rx_cos_burst_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_cos_burst_get, unit); }
int bcm_rx_cos_burst_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_cos_burst_set, unit); }
int bcm_rx_cos_max_len_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_cos_max_len_get, unit); }
int bcm_rx_cos_max_len_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_cos_max_len_set, unit); }
int bcm_rx_cos_rate_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_cos_rate_get, unit); }
int bcm_rx_cos_rate_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_cos_rate_set, unit); }
int bcm_rx_free(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_free, unit); }
int bcm_rx_free_enqueue(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_free_enqueue, unit); }
int bcm_rx_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_init, unit); }
int bcm_rx_rate_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_rate_get, unit); }
int bcm_rx_rate_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_rate_set, unit); }
int bcm_rx_register(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_register, unit); }
int bcm_rx_start(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_start, unit); }
int bcm_rx_stop(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_stop, unit); }
int bcm_rx_unregister(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_rx_unregister, unit); }

// Here the answer is a status code, not a yes or no. Code that tests it as a plain truth value
// would take any nonzero error code for "active".
int bcm_robo_rx_active(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_alloc(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_burst_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_burst_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_cfg_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_cfg_init(int, ...) { return BCM_E_UNAVAIL; }
// The same care applies: the code does not describe which channels run.
int bcm_robo_rx_channels_running(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_clear(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_cos_burst_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_cos_burst_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_cos_max_len_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_cos_max_len_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_cos_rate_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_cos_rate_set(int, ...) { return BCM_E_UNAVAIL; }
// The buffer is not freed, so ownership stays with the caller even though the function was called.
int bcm_robo_rx_free(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_free_enqueue(int, ...) { return BCM_E_UNAVAIL; }
// Unlike the mcast, mirror, port and stg init functions, this one returns BCM_E_UNAVAIL. A startup
// sequence that stops at the first error will stop here unless it accepts that code.
int bcm_robo_rx_init(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_rate_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_rate_set(int, ...) { return BCM_E_UNAVAIL; }
// The handler is not kept, so no packet will be delivered to it from here.
int bcm_robo_rx_register(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_start(int, ...) { return BCM_E_UNAVAIL; }
// Refuses even though nothing was started; shutdown code should expect this.
int bcm_robo_rx_stop(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_rx_unregister(int, ...) { return BCM_E_UNAVAIL; }

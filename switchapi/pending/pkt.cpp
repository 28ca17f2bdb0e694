// Stand-ins for the packet records family until it is built.
#include "switchapi/pkt.h"

#include "switchapi/dispatch.h"

// Answers the packet allocation, release and setup calls without creating or releasing a packet.
// Wrappers pass only the unit and a slot to bcm_dispatch_call; the bcm_robo_pkt_ functions all
// return BCM_E_UNAVAIL, and no buffer pointer is read or written by either group.
int bcm_pkt_alloc(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_pkt_alloc, unit); }
int bcm_pkt_blk_alloc(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_pkt_blk_alloc, unit); }
int bcm_pkt_blk_free(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_pkt_blk_free, unit); }
int bcm_pkt_clear(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_pkt_clear, unit); }
int bcm_pkt_flags_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_pkt_flags_init, unit); }
int bcm_pkt_flags_len_setup(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_pkt_flags_len_setup, unit); }
int bcm_pkt_free(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_pkt_free, unit); }
int bcm_pkt_rx_alloc(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_pkt_rx_alloc, unit); }
int bcm_pkt_rx_free(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_pkt_rx_free, unit); }

// No packet is produced, and a pointer meant to receive one keeps its old value. Callers must test
// the code before using it.
int bcm_robo_pkt_alloc(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_pkt_blk_alloc(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_pkt_blk_free(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_pkt_clear(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_pkt_flags_init(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_pkt_flags_len_setup(int, ...) { return BCM_E_UNAVAIL; }
// Takes no ownership: a packet passed in is not released.
int bcm_robo_pkt_free(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_pkt_rx_alloc(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_pkt_rx_free(int, ...) { return BCM_E_UNAVAIL; }

// Switch API: storm control (limits on the broadcast, multicast and DLF
// traffic a port accepts) and the per-port ingress and egress rate limits.
// On this chip one storm limit (rate and bucket) exists per port, shared by
// the kinds switched on for it.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"

// Rate flags: which kinds of traffic a storm limit applies to.
enum : int {
    BCM_RATE_DLF = 0x1,  // unicast frames whose destination lookup fails
    BCM_RATE_MCAST = 0x2,
    BCM_RATE_BCAST = 0x4,
    BCM_RATE_ALL = 0x7,
};

struct bcm_rate_limit_t {
    int dlf_rate;  // kbit/s
    int mcast_rate;
    int bcast_rate;
    int flags;     // rate flags
};

int bcm_rate_bandwidth_get(int unit, bcm_port_t port, int flags, uint32_t* kbits_sec, uint32_t* kbits_burst);
int bcm_rate_bandwidth_set(int unit, bcm_port_t port, int flags, uint32_t kbits_sec, uint32_t kbits_burst);
int bcm_rate_bcast_get(int unit, int* limit, int* flags, bcm_port_t port);
int bcm_rate_bcast_set(int unit, int limit, int flags, bcm_port_t port);
int bcm_rate_dlfbc_get(int unit, int* limit, int* flags, bcm_port_t port);
int bcm_rate_dlfbc_set(int unit, int limit, int flags, bcm_port_t port);
int bcm_rate_get(int unit, int* limit, int* flags);
int bcm_rate_mcast_get(int unit, int* limit, int* flags, bcm_port_t port);
int bcm_rate_mcast_set(int unit, int limit, int flags, bcm_port_t port);
int bcm_rate_set(int unit, int limit, int flags);
int bcm_rate_type_get(int unit, bcm_rate_limit_t* rl);
int bcm_rate_type_set(int unit, bcm_rate_limit_t* rl);
// Limits in kbit/s, bursts in KB; a limit of 0 removes the limit. This chip
// has no egress limiter: a non-zero egress limit answers -16.
int bcm_port_rate_egress_get(int unit, bcm_port_t port, uint32_t* kbits_sec, uint32_t* kbits_burst);
int bcm_port_rate_egress_set(int unit, bcm_port_t port, uint32_t kbits_sec, uint32_t kbits_burst);
int bcm_port_rate_ingress_get(int unit, bcm_port_t port, uint32_t* kbits_sec, uint32_t* kbits_burst);
int bcm_port_rate_ingress_set(int unit, bcm_port_t port, uint32_t kbits_sec, uint32_t kbits_burst);

int bcm_robo_rate_bandwidth_get(int unit, bcm_port_t port, int flags, uint32_t* kbits_sec, uint32_t* kbits_burst);
int bcm_robo_rate_bandwidth_set(int unit, bcm_port_t port, int flags, uint32_t kbits_sec, uint32_t kbits_burst);
int bcm_robo_rate_bcast_get(int unit, int* limit, int* flags, bcm_port_t port);
int bcm_robo_rate_bcast_set(int unit, int limit, int flags, bcm_port_t port);
int bcm_robo_rate_dlfbc_get(int unit, int* limit, int* flags, bcm_port_t port);
int bcm_robo_rate_dlfbc_set(int unit, int limit, int flags, bcm_port_t port);
int bcm_robo_rate_get(int unit, int* limit, int* flags);
int bcm_robo_rate_mcast_get(int unit, int* limit, int* flags, bcm_port_t port);
int bcm_robo_rate_mcast_set(int unit, int limit, int flags, bcm_port_t port);
int bcm_robo_rate_set(int unit, int limit, int flags);
int bcm_robo_rate_type_get(int unit, bcm_rate_limit_t* rl);
int bcm_robo_rate_type_set(int unit, bcm_rate_limit_t* rl);
int bcm_robo_port_rate_egress_get(int unit, bcm_port_t port, uint32_t* kbits_sec, uint32_t* kbits_burst);
int bcm_robo_port_rate_egress_set(int unit, bcm_port_t port, uint32_t kbits_sec, uint32_t kbits_burst);
int bcm_robo_port_rate_ingress_get(int unit, bcm_port_t port, uint32_t* kbits_sec, uint32_t* kbits_burst);
int bcm_robo_port_rate_ingress_set(int unit, bcm_port_t port, uint32_t kbits_sec, uint32_t kbits_burst);

// Tests: storm control not yet switched on (the first setter does it).
void bcm_robo_rate_reset();

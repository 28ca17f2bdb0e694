// Switch API: class-of-service queues. How many egress queues the ports
// use, which queue each 802.1p priority goes to, and how the queues are
// scheduled (strict priority or weighted round robin). Every setting lives
// in the chip; the family keeps no state.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"

typedef int bcm_cos_queue_t;

// Scheduling modes of the API.
enum : int {
    BCM_COSQ_STRICT = 1,
    BCM_COSQ_WEIGHTED_ROUND_ROBIN = 3,
};

// The per-queue bandwidth operations name these two "queues".
enum : int {
    BCM_COSQ_BW_QUEUE_RATE = 4,
    BCM_COSQ_BW_PORT_RATE = 5,
};

int bcm_cosq_config_get(int unit, int* numq);
int bcm_cosq_config_set(int unit, int numq);
int bcm_cosq_detach(int unit);
int bcm_cosq_init(int unit);
int bcm_cosq_mapping_get(int unit, int priority, bcm_cos_queue_t* cosq);
int bcm_cosq_mapping_set(int unit, int priority, bcm_cos_queue_t cosq);
int bcm_cosq_port_bandwidth_get(int unit, bcm_port_t port, bcm_cos_queue_t cosq, uint32_t* kbits_sec_min,
                                uint32_t* kbits_sec_max, uint32_t* flags);
int bcm_cosq_port_bandwidth_set(int unit, bcm_port_t port, bcm_cos_queue_t cosq, uint32_t kbits_sec_min,
                                uint32_t kbits_sec_max, uint32_t flags);
int bcm_cosq_port_mapping_get(int unit, bcm_port_t port, int priority, bcm_cos_queue_t* cosq);
// weights: one entry per queue of the chip (4 on this chip).
int bcm_cosq_port_sched_get(int unit, bcm_pbmp_t pbm, int* mode, int* weights, int* delay);
int bcm_cosq_port_sched_set(int unit, bcm_pbmp_t pbm, int mode, const int* weights, int delay);
int bcm_cosq_sched_get(int unit, int* mode, int* weights, int* delay);
int bcm_cosq_sched_set(int unit, int mode, const int* weights, int delay);
int bcm_cosq_sched_weight_max_get(int unit, int mode, int* weight_max);

int bcm_robo_cosq_config_get(int unit, int* numq);
int bcm_robo_cosq_config_set(int unit, int numq);
int bcm_robo_cosq_detach(int unit);
int bcm_robo_cosq_init(int unit);
int bcm_robo_cosq_mapping_get(int unit, int priority, bcm_cos_queue_t* cosq);
int bcm_robo_cosq_mapping_set(int unit, int priority, bcm_cos_queue_t cosq);
int bcm_robo_cosq_port_bandwidth_get(int unit, bcm_port_t port, bcm_cos_queue_t cosq, uint32_t* kbits_sec_min,
                                     uint32_t* kbits_sec_max, uint32_t* flags);
int bcm_robo_cosq_port_bandwidth_set(int unit, bcm_port_t port, bcm_cos_queue_t cosq, uint32_t kbits_sec_min,
                                     uint32_t kbits_sec_max, uint32_t flags);
int bcm_robo_cosq_port_mapping_get(int unit, bcm_port_t port, int priority, bcm_cos_queue_t* cosq);
int bcm_robo_cosq_port_sched_get(int unit, bcm_pbmp_t pbm, int* mode, int* weights, int* delay);
int bcm_robo_cosq_port_sched_set(int unit, bcm_pbmp_t pbm, int mode, const int* weights, int delay);
int bcm_robo_cosq_sched_get(int unit, int* mode, int* weights, int* delay);
int bcm_robo_cosq_sched_set(int unit, int mode, const int* weights, int delay);
int bcm_robo_cosq_sched_weight_max_get(int unit, int mode, int* weight_max);

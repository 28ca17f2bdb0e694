// Port authentication, class-of-service queues and the chip's IGMP
// snooping through logical ports.
#pragma once
#include <cstdint>

#include "lport/bcmx_lplist.h"
#include "switchapi/auth.h"
#include "switchapi/cosq.h"

// Called with (cookie, logical port, reason) for frames a unit refused on
// an unauthorised port.
typedef void (*bcmx_auth_cb_t)(void* cookie, bcmx_lport_t port, int reason);

int bcmx_auth_mode_set(bcmx_lport_t port, uint32_t mode);
int bcmx_auth_mode_get(bcmx_lport_t port, uint32_t* mode);
int bcmx_auth_mac_add(bcmx_lport_t port, const uint8_t mac[6]);
int bcmx_auth_mac_delete(bcmx_lport_t port, const uint8_t mac[6]);
int bcmx_auth_mac_delete_all(bcmx_lport_t port);
int bcmx_auth_egress_set(bcmx_lport_t port, int enable);
int bcmx_auth_egress_get(bcmx_lport_t port, int* enable);
// One registration for the layer (a second replaces the first); null
// unregisters. Units that are bad or not initialised are not counted.
int bcmx_auth_unauth_callback(bcmx_auth_cb_t func, void* cookie);

int bcmx_cosq_init();
int bcmx_cosq_config_set(int numq);
int bcmx_cosq_config_get(int* numq);
int bcmx_cosq_mapping_set(int priority, int cosq);
int bcmx_cosq_mapping_get(int priority, int* cosq);
// weights: one entry per queue.
int bcmx_cosq_sched_set(int mode, const int* weights, int delay);
int bcmx_cosq_sched_get(int* mode, int* weights, int* delay);
int bcmx_cosq_sched_weight_max_get(int mode, int* weight_max);
int bcmx_cosq_port_mapping_set(bcmx_lport_t port, int priority, int cosq);
int bcmx_cosq_port_mapping_get(bcmx_lport_t port, int priority, int* cosq);
int bcmx_cosq_port_bandwidth_set(bcmx_lport_t port, int cosq, uint32_t kbits_sec_min, uint32_t kbits_sec_max,
                                 uint32_t flags);
int bcmx_cosq_port_bandwidth_get(bcmx_lport_t port, int cosq, uint32_t* kbits_sec_min, uint32_t* kbits_sec_max,
                                 uint32_t* flags);
int bcmx_cosq_port_sched_set(bcmx_lplist_t list, int mode, const int* weights, int delay);
int bcmx_cosq_port_sched_get(bcmx_lplist_t list, int* mode, int* weights, int* delay);

int bcmx_igmp_snooping_init();
int bcmx_igmp_snooping_enable_set(int enable);
int bcmx_igmp_snooping_enable_get(int* enable);

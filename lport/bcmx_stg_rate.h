// Spanning-tree groups, storm and port rate limits, port counters and
// switch controls through logical ports.
#pragma once
#include <cstdint>

#include "lport/bcmx_port.h"
#include "switchapi/rate.h"
#include "switchapi/stat.h"
#include "switchapi/stg.h"
#include "switchapi/switch_control.h"

int bcmx_stg_init();
int bcmx_stg_default_get(bcm_stg_t* stg);
int bcmx_stg_default_set(bcm_stg_t stg);
// The first unit that can create a group chooses its id, then every unit
// gets the group with that id; -11 when no unit is attached or none can.
int bcmx_stg_create(bcm_stg_t* stg);
// 0 when at least one unit holds the group afterwards (also when it
// already existed); -11 when none does or no unit is attached.
int bcmx_stg_create_id(bcm_stg_t stg);
int bcmx_stg_destroy(bcm_stg_t stg);
int bcmx_stg_vlan_add(bcm_stg_t stg, int vid);
int bcmx_stg_vlan_remove(bcm_stg_t stg, int vid);
int bcmx_stg_vlan_remove_all(bcm_stg_t stg);
int bcmx_stg_vlan_list(bcm_stg_t stg, bcm_vlan_t** list, int* count);
int bcmx_stg_vlan_list_destroy(bcm_vlan_t* list, int count);
int bcmx_stg_list(bcm_stg_t** list, int* count);
int bcmx_stg_list_destroy(bcm_stg_t* list, int count);
int bcmx_stg_stp_set(bcm_stg_t stg, bcmx_lport_t port, int state);
int bcmx_stg_stp_get(bcm_stg_t stg, bcmx_lport_t port, int* state);
int bcmx_stg_count_get(int* count);

int bcmx_rate_set(int pps, int flags);
int bcmx_rate_get(int* pps, int* flags);
int bcmx_rate_mcast_set(int limit, int flags, bcmx_lport_t port);
int bcmx_rate_bcast_set(int limit, int flags, bcmx_lport_t port);
int bcmx_rate_dlfbc_set(int limit, int flags, bcmx_lport_t port);
int bcmx_rate_mcast_get(int* limit, int* flags, bcmx_lport_t port);
int bcmx_rate_bcast_get(int* limit, int* flags, bcmx_lport_t port);
int bcmx_rate_dlfbc_get(int* limit, int* flags, bcmx_lport_t port);
int bcmx_rate_type_set(bcm_rate_limit_t* rl);
int bcmx_rate_type_get(bcm_rate_limit_t* rl);
int bcmx_rate_bandwidth_set(bcmx_lport_t port, int flags, uint32_t kbits_sec, uint32_t kbits_burst);
int bcmx_rate_bandwidth_get(bcmx_lport_t port, int flags, uint32_t* kbits_sec, uint32_t* kbits_burst);

int bcmx_stat_init();
int bcmx_stat_sync();
int bcmx_stat_clear(bcmx_lport_t port);
int bcmx_stat_get(bcmx_lport_t port, bcm_stat_val_t type, uint64_t* value);
int bcmx_stat_get32(bcmx_lport_t port, bcm_stat_val_t type, uint32_t* value);

int bcmx_switch_control_set(bcm_switch_control_t type, int arg);
int bcmx_switch_control_get(bcm_switch_control_t type, int* arg);
int bcmx_switch_control_port_set(bcmx_lport_t port, bcm_switch_control_t type, int arg);
int bcmx_switch_control_port_get(bcmx_lport_t port, bcm_switch_control_t type, int* arg);

// The logical-port switch API: logical ports and their units, port lists,
// the L2 address, VLAN, port property and multicast families, transmit,
// the receive, link-change and L2-change registries.
// The families declared below these are placeholders until they land.
#pragma once
#include <cstdint>

#include "lport/bcmx_l2.h"
#include "lport/bcmx_lplist.h"
#include "lport/bcmx_notify.h"
#include "lport/bcmx_mcast.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_rx.h"
#include "lport/bcmx_tx.h"
#include "lport/bcmx_vlan.h"

// Trunk record: port selection criterion and member list.
struct bcmx_trunk_add_info_t {
    int psc;
    bcmx_lplist_t ports;
};

int bcmx_stat_clear(bcmx_lport_t port);
int bcmx_trunk_create_with_tid(int tid);
int bcmx_trunk_set(int tid, bcmx_trunk_add_info_t* info);
int bcmx_trunk_get(int tid, bcmx_trunk_add_info_t* info);
int bcmx_trunk_destroy(int tid);
int bcmx_mirror_init();
int bcmx_mirror_mode_set(int mode);
int bcmx_mirror_mode_get(int* mode);
int bcmx_mirror_port_set(bcmx_lport_t port, bcmx_lport_t dest, uint32_t flags);
int bcmx_mirror_port_get(bcmx_lport_t port, bcmx_lport_t* dest, uint32_t* flags);
int bcmx_rate_set(int pps, int flags);
int bcmx_rate_get(int* pps, int* flags);
int bcmx_rate_bcast_set(int limit, int flags, bcmx_lport_t port);
int bcmx_rate_bcast_get(int* limit, int* flags, bcmx_lport_t port);
int bcmx_rate_mcast_set(int limit, int flags, bcmx_lport_t port);
int bcmx_rate_mcast_get(int* limit, int* flags, bcmx_lport_t port);
int bcmx_rate_dlfbc_set(int limit, int flags, bcmx_lport_t port);
int bcmx_rate_dlfbc_get(int* limit, int* flags, bcmx_lport_t port);
int bcmx_cosq_config_set(int numq);
int bcmx_cosq_config_get(int* numq);
int bcmx_cosq_mapping_set(int priority, int cosq);
int bcmx_cosq_mapping_get(int priority, int* cosq);
int bcmx_cosq_sched_set(int mode, const int weights[8], int delay);
int bcmx_cosq_sched_get(int* mode, int weights[8], int* delay);
int bcmx_auth_mac_add(bcmx_lport_t port, const uint8_t mac[6]);
int bcmx_auth_mac_delete_all(bcmx_lport_t port);

// The logical-port switch API: logical ports and their units, port lists,
// the L2 address family, the receive, link-change and L2-change registries.
// The families declared below these are placeholders until they land.
#pragma once
#include <cstdint>

#include "lport/bcmx_l2.h"
#include "lport/bcmx_lplist.h"
#include "lport/bcmx_notify.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_rx.h"

int bcmx_vlan_port_add(uint16_t vid, bcmx_lplist_t members, bcmx_lplist_t untagged);
int bcmx_vlan_port_remove(uint16_t vid, bcmx_lplist_t members);
int bcmx_vlan_create(uint16_t vid);
int bcmx_vlan_destroy(uint16_t vid);
int bcmx_vlan_default_get(uint16_t* vid);
int bcmx_vlan_control_set(int type, int arg);
int bcmx_port_vlan_member_set(bcmx_lport_t port, uint32_t flags);
int bcmx_port_vlan_member_get(bcmx_lport_t port, uint32_t* flags);
int bcmx_port_lplist_populate(bcmx_lplist_t* list, uint32_t flags);

// Trunk record: port selection criterion and member list.
struct bcmx_trunk_add_info_t {
    int psc;
    bcmx_lplist_t ports;
};

// Port medium configuration (medium 1 copper, 2 fibre).
struct bcm_phy_config_t {
    int enable;
    int preferred;
    int autoneg_enable;
    uint32_t autoneg_advert;
    int force_speed;
    int force_duplex;
    int master;
};
enum : int { BCM_PORT_MEDIUM_COPPER = 1, BCM_PORT_MEDIUM_FIBER = 2 };

int bcmx_stat_clear(bcmx_lport_t port);
int bcmx_vlan_port_get(uint16_t vid, bcmx_lplist_t* members, bcmx_lplist_t* untagged);
int bcmx_vlan_stg_set(uint16_t vid, int stg);
int bcmx_vlan_stg_get(uint16_t vid, int* stg);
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
int bcmx_port_rate_egress_set(bcmx_lport_t port, uint32_t rate, uint32_t burst);
int bcmx_port_rate_egress_get(bcmx_lport_t port, uint32_t* rate, uint32_t* burst);
int bcmx_port_rate_ingress_set(bcmx_lport_t port, uint32_t rate, uint32_t burst);
int bcmx_port_rate_ingress_get(bcmx_lport_t port, uint32_t* rate, uint32_t* burst);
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
int bcmx_port_enable_set(bcmx_lport_t port, int enable);
int bcmx_port_enable_get(bcmx_lport_t port, int* enable);
int bcmx_port_autoneg_set(bcmx_lport_t port, int autoneg);
int bcmx_port_autoneg_get(bcmx_lport_t port, int* autoneg);
int bcmx_port_speed_set(bcmx_lport_t port, int speed);
int bcmx_port_duplex_set(bcmx_lport_t port, int duplex);
int bcmx_port_mdix_set(bcmx_lport_t port, int mode);
int bcmx_port_advert_set(bcmx_lport_t port, uint32_t ability);
int bcmx_port_advert_get(bcmx_lport_t port, uint32_t* ability);
int bcmx_port_pause_set(bcmx_lport_t port, int pause_tx, int pause_rx);
int bcmx_port_untagged_priority_set(bcmx_lport_t port, int priority);
int bcmx_port_untagged_priority_get(bcmx_lport_t port, int* priority);
int bcmx_port_untagged_vlan_set(bcmx_lport_t port, uint16_t vid);
int bcmx_port_discard_set(bcmx_lport_t port, int mode);
int bcmx_port_discard_get(bcmx_lport_t port, int* mode);
int bcmx_port_ifilter_set(bcmx_lport_t port, int mode);
int bcmx_port_ifilter_get(bcmx_lport_t port, int* mode);
int bcmx_port_medium_config_set(bcmx_lport_t port, int medium, bcm_phy_config_t* config);
int bcmx_port_medium_config_get(bcmx_lport_t port, int medium, bcm_phy_config_t* config);
int bcmx_auth_mac_add(bcmx_lport_t port, const uint8_t mac[6]);
int bcmx_auth_mac_delete_all(bcmx_lport_t port);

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

int bcmx_vlan_port_add(uint16_t vid, bcmx_lplist_t* members, bcmx_lplist_t* untagged);
int bcmx_vlan_port_remove(uint16_t vid, bcmx_lplist_t* members);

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
// Port authentication, field processor and DSCP map members that the
// managers call.
int bcmx_auth_mode_set(bcmx_lport_t port, uint32_t mode);
int bcmx_auth_mode_get(bcmx_lport_t port, uint32_t* mode);
// Qualifier set of a field group: one bit per qualifier.
struct bcm_field_qset_t {
    uint32_t w[11];
};
enum bcm_field_qualify_t : int { bcmFieldQualifySrcIp = 0, bcmFieldQualifySrcPort = 1 };
inline void BCM_FIELD_QSET_ADD(bcm_field_qset_t& q, bcm_field_qualify_t f) { q.w[f / 32] |= 1u << (f % 32); }
constexpr int bcmFieldActionPrioIntNew = 11;
int bcmx_field_group_create(bcm_field_qset_t qset, int pri, int* group);
int bcmx_field_entry_create(int group, int* entry);
int bcmx_field_entry_destroy(int entry);
int bcmx_field_entry_install(int entry);
int bcmx_field_entry_remove(int entry);
int bcmx_field_qualify_ip(int entry, uint32_t data, uint32_t mask);
int bcmx_field_action_add(int entry, int action, uint32_t param0, uint32_t param1);
// Logical port -3: every port of every unit.
constexpr bcmx_lport_t BCMX_LPORT_ALL = -3;
int bcmx_port_dscp_map_set(bcmx_lport_t port, int srccp, int mapcp, int prio);
int bcmx_port_dscp_map_mode_set(bcmx_lport_t port, int mode);

// Stand-ins of the logical-port families that have not landed yet; each
// goes in the commit that brings its real family, so the two can never both
// link. Every call that would change the switch answers BCM_E_UNAVAIL; reads
// answer nothing configured (the settings items size themselves by them).
#include "lport/bcmx.h"
#include "switchapi/bcm_error.h"

int bcmx_vlan_port_add(uint16_t, bcmx_lplist_t, bcmx_lplist_t) { return BCM_E_UNAVAIL; }
int bcmx_vlan_port_remove(uint16_t, bcmx_lplist_t) { return BCM_E_UNAVAIL; }
int bcmx_vlan_create(uint16_t) { return BCM_E_UNAVAIL; }
int bcmx_vlan_destroy(uint16_t) { return BCM_E_UNAVAIL; }
int bcmx_vlan_default_get(uint16_t*) { return BCM_E_NOT_FOUND; }
int bcmx_vlan_control_set(int, int) { return BCM_E_UNAVAIL; }
int bcmx_port_vlan_member_set(bcmx_lport_t, uint32_t) { return BCM_E_UNAVAIL; }
int bcmx_port_vlan_member_get(bcmx_lport_t, uint32_t*) { return BCM_E_UNAVAIL; }
int bcmx_port_lplist_populate(bcmx_lplist_t* list, uint32_t) {
    bcmx_lplist_clear(list);
    return BCM_E_UNAVAIL;
}

int bcmx_stat_clear(bcmx_lport_t port) { return BCM_E_UNAVAIL; }
int bcmx_vlan_port_get(uint16_t vid, bcmx_lplist_t* members, bcmx_lplist_t* untagged) { return -7; }
int bcmx_vlan_stg_set(uint16_t vid, int stg) { return BCM_E_UNAVAIL; }
int bcmx_vlan_stg_get(uint16_t vid, int* stg) { return 0; }
int bcmx_trunk_create_with_tid(int tid) { return BCM_E_UNAVAIL; }
int bcmx_trunk_set(int tid, bcmx_trunk_add_info_t* info) { return BCM_E_UNAVAIL; }
int bcmx_trunk_get(int tid, bcmx_trunk_add_info_t* info) { return -7; }
int bcmx_trunk_destroy(int tid) { return BCM_E_UNAVAIL; }
int bcmx_mirror_init() { return 0; }
int bcmx_mirror_mode_set(int mode) { return BCM_E_UNAVAIL; }
int bcmx_mirror_mode_get(int* mode) { return 0; }
int bcmx_mirror_port_set(bcmx_lport_t port, bcmx_lport_t dest, uint32_t flags) { return BCM_E_UNAVAIL; }
int bcmx_mirror_port_get(bcmx_lport_t port, bcmx_lport_t* dest, uint32_t* flags) { return 0; }
int bcmx_rate_set(int pps, int flags) { return BCM_E_UNAVAIL; }
int bcmx_rate_get(int* pps, int* flags) { return 0; }
int bcmx_port_rate_egress_set(bcmx_lport_t port, uint32_t rate, uint32_t burst) { return BCM_E_UNAVAIL; }
int bcmx_port_rate_egress_get(bcmx_lport_t port, uint32_t* rate, uint32_t* burst) { return 0; }
int bcmx_port_rate_ingress_set(bcmx_lport_t port, uint32_t rate, uint32_t burst) { return BCM_E_UNAVAIL; }
int bcmx_port_rate_ingress_get(bcmx_lport_t port, uint32_t* rate, uint32_t* burst) { return 0; }
int bcmx_rate_bcast_set(int limit, int flags, bcmx_lport_t port) { return BCM_E_UNAVAIL; }
int bcmx_rate_bcast_get(int* limit, int* flags, bcmx_lport_t port) { return 0; }
int bcmx_rate_mcast_set(int limit, int flags, bcmx_lport_t port) { return BCM_E_UNAVAIL; }
int bcmx_rate_mcast_get(int* limit, int* flags, bcmx_lport_t port) { return 0; }
int bcmx_rate_dlfbc_set(int limit, int flags, bcmx_lport_t port) { return BCM_E_UNAVAIL; }
int bcmx_rate_dlfbc_get(int* limit, int* flags, bcmx_lport_t port) { return 0; }
int bcmx_cosq_config_set(int numq) { return BCM_E_UNAVAIL; }
int bcmx_cosq_config_get(int* numq) { return 0; }
int bcmx_cosq_mapping_set(int priority, int cosq) { return BCM_E_UNAVAIL; }
int bcmx_cosq_mapping_get(int priority, int* cosq) { return 0; }
int bcmx_cosq_sched_set(int mode, const int weights[8], int delay) { return BCM_E_UNAVAIL; }
int bcmx_cosq_sched_get(int* mode, int weights[8], int* delay) { return 0; }
int bcmx_port_enable_set(bcmx_lport_t port, int enable) { return BCM_E_UNAVAIL; }
int bcmx_port_enable_get(bcmx_lport_t port, int* enable) { return 0; }
int bcmx_port_autoneg_set(bcmx_lport_t port, int autoneg) { return BCM_E_UNAVAIL; }
int bcmx_port_autoneg_get(bcmx_lport_t port, int* autoneg) { return 0; }
int bcmx_port_speed_set(bcmx_lport_t port, int speed) { return BCM_E_UNAVAIL; }
int bcmx_port_duplex_set(bcmx_lport_t port, int duplex) { return BCM_E_UNAVAIL; }
int bcmx_port_mdix_set(bcmx_lport_t port, int mode) { return BCM_E_UNAVAIL; }
int bcmx_port_advert_set(bcmx_lport_t port, uint32_t ability) { return BCM_E_UNAVAIL; }
int bcmx_port_advert_get(bcmx_lport_t port, uint32_t* ability) { return 0; }
int bcmx_port_pause_set(bcmx_lport_t port, int pause_tx, int pause_rx) { return BCM_E_UNAVAIL; }
int bcmx_port_untagged_priority_set(bcmx_lport_t port, int priority) { return BCM_E_UNAVAIL; }
int bcmx_port_untagged_priority_get(bcmx_lport_t port, int* priority) { return 0; }
int bcmx_port_untagged_vlan_set(bcmx_lport_t port, uint16_t vid) { return BCM_E_UNAVAIL; }
int bcmx_port_discard_set(bcmx_lport_t port, int mode) { return BCM_E_UNAVAIL; }
int bcmx_port_discard_get(bcmx_lport_t port, int* mode) { return 0; }
int bcmx_port_ifilter_set(bcmx_lport_t port, int mode) { return BCM_E_UNAVAIL; }
int bcmx_port_ifilter_get(bcmx_lport_t port, int* mode) { return 0; }
int bcmx_port_medium_config_set(bcmx_lport_t port, int medium, bcm_phy_config_t* config) { return BCM_E_UNAVAIL; }
int bcmx_port_medium_config_get(bcmx_lport_t port, int medium, bcm_phy_config_t* config) { return 0; }
int bcmx_auth_mac_add(bcmx_lport_t port, const uint8_t mac[6]) { return BCM_E_UNAVAIL; }
int bcmx_auth_mac_delete_all(bcmx_lport_t port) { return BCM_E_UNAVAIL; }
// Transmit: nothing leaves the switch until the family lands.
#include "lport/bcmx_tx.h"
int bcmx_tx(bcm_pkt_t*, uint32_t) { return BCM_E_UNAVAIL; }
int bcmx_tx_lport(bcm_pkt_t*, bcmx_lport_t, uint32_t) { return BCM_E_UNAVAIL; }
int bcmx_tx_bcast(bcm_pkt_t*, uint32_t) { return BCM_E_UNAVAIL; }
int bcmx_tx_untagged_all_set(bcm_pkt_t*, int) { return 0; }
int bcmx_tx_lplist(bcm_pkt_t*, bcmx_lplist_t*, bcmx_lplist_t*, uint32_t) { return BCM_E_UNAVAIL; }
int bcmx_tx_lplist_each(bcmx_lplist_t*, bcm_pkt_t*) { return BCM_E_UNAVAIL; }

// Stand-ins of the logical-port families that have not landed yet; each
// goes in the commit that brings its real family, so the two can never both
// link. Every call that would change the switch answers BCM_E_UNAVAIL; reads
// answer nothing configured (the settings items size themselves by them).
#include "lport/bcmx.h"
#include "switchapi/bcm_error.h"

int bcmx_stat_clear(bcmx_lport_t port) { return BCM_E_UNAVAIL; }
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
int bcmx_auth_mac_add(bcmx_lport_t port, const uint8_t mac[6]) { return BCM_E_UNAVAIL; }
int bcmx_auth_mac_delete_all(bcmx_lport_t port) { return BCM_E_UNAVAIL; }

// Switch API: L2 address table.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/l2.cpp.
#pragma once

int bcm_l2_addr_add(int unit, ...);
int bcm_l2_addr_delete(int unit, ...);
int bcm_l2_addr_delete_by_mac(int unit, ...);
int bcm_l2_addr_delete_by_mac_port(int unit, ...);
int bcm_l2_addr_delete_by_port(int unit, ...);
int bcm_l2_addr_delete_by_trunk(int unit, ...);
int bcm_l2_addr_delete_by_vlan(int unit, ...);
int bcm_l2_addr_delete_by_vlan_port(int unit, ...);
int bcm_l2_addr_delete_by_vlan_trunk(int unit, ...);
int bcm_l2_addr_freeze(int unit, ...);
int bcm_l2_addr_get(int unit, ...);
int bcm_l2_addr_register(int unit, ...);
int bcm_l2_addr_thaw(int unit, ...);
int bcm_l2_addr_unregister(int unit, ...);
int bcm_l2_age_timer_get(int unit, ...);
int bcm_l2_age_timer_set(int unit, ...);
int bcm_l2_bpdu_count(int unit, ...);
int bcm_l2_bpdu_get(int unit, ...);
int bcm_l2_bpdu_set(int unit, ...);
int bcm_l2_cache_delete(int unit, ...);
int bcm_l2_cache_delete_all(int unit, ...);
int bcm_l2_cache_get(int unit, ...);
int bcm_l2_cache_init(int unit, ...);
int bcm_l2_cache_set(int unit, ...);
int bcm_l2_cache_size_get(int unit, ...);
int bcm_l2_clear(int unit, ...);
int bcm_l2_conflict_get(int unit, ...);
int bcm_l2_detach(int unit, ...);
int bcm_l2_init(int unit, ...);
int bcm_l2_key_dump(int unit, ...);
int bcm_l2_port_native(int unit, ...);

int bcm_robo_l2_addr_add(int unit, ...);
int bcm_robo_l2_addr_delete(int unit, ...);
int bcm_robo_l2_addr_delete_by_mac(int unit, ...);
int bcm_robo_l2_addr_delete_by_mac_port(int unit, ...);
int bcm_robo_l2_addr_delete_by_port(int unit, ...);
int bcm_robo_l2_addr_delete_by_trunk(int unit, ...);
int bcm_robo_l2_addr_delete_by_vlan(int unit, ...);
int bcm_robo_l2_addr_delete_by_vlan_port(int unit, ...);
int bcm_robo_l2_addr_delete_by_vlan_trunk(int unit, ...);
int bcm_robo_l2_addr_freeze(int unit, ...);
int bcm_robo_l2_addr_get(int unit, ...);
int bcm_robo_l2_addr_register(int unit, ...);
int bcm_robo_l2_addr_thaw(int unit, ...);
int bcm_robo_l2_addr_unregister(int unit, ...);
int bcm_robo_l2_age_timer_get(int unit, ...);
int bcm_robo_l2_age_timer_set(int unit, ...);
int bcm_robo_l2_bpdu_count(int unit, ...);
int bcm_robo_l2_bpdu_get(int unit, ...);
int bcm_robo_l2_bpdu_set(int unit, ...);
int bcm_robo_l2_cache_delete(int unit, ...);
int bcm_robo_l2_cache_delete_all(int unit, ...);
int bcm_robo_l2_cache_get(int unit, ...);
int bcm_robo_l2_cache_init(int unit, ...);
int bcm_robo_l2_cache_set(int unit, ...);
int bcm_robo_l2_cache_size_get(int unit, ...);
int bcm_robo_l2_clear(int unit, ...);
int bcm_robo_l2_conflict_get(int unit, ...);
int bcm_robo_l2_detach(int unit, ...);
int bcm_robo_l2_init(int unit, ...);
int bcm_robo_l2_key_dump(int unit, ...);
int bcm_robo_l2_port_native(int unit, ...);

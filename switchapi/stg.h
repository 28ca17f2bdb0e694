// Switch API: spanning-tree groups.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/stg.cpp.
#pragma once

int bcm_stg_clear(int unit, ...);
int bcm_stg_count_get(int unit, ...);
int bcm_stg_create(int unit, ...);
int bcm_stg_create_id(int unit, ...);
int bcm_stg_default_get(int unit, ...);
int bcm_stg_default_set(int unit, ...);
int bcm_stg_destroy(int unit, ...);
int bcm_stg_init(int unit, ...);
int bcm_stg_list(int unit, ...);
int bcm_stg_list_destroy(int unit, ...);
int bcm_stg_stp_get(int unit, ...);
int bcm_stg_stp_set(int unit, ...);
int bcm_stg_vlan_add(int unit, ...);
int bcm_stg_vlan_list(int unit, ...);
int bcm_stg_vlan_list_destroy(int unit, ...);
int bcm_stg_vlan_remove(int unit, ...);
int bcm_stg_vlan_remove_all(int unit, ...);

int bcm_robo_stg_clear(int unit, ...);
int bcm_robo_stg_count_get(int unit, ...);
int bcm_robo_stg_create(int unit, ...);
int bcm_robo_stg_create_id(int unit, ...);
int bcm_robo_stg_default_get(int unit, ...);
int bcm_robo_stg_default_set(int unit, ...);
int bcm_robo_stg_destroy(int unit, ...);
int bcm_robo_stg_init(int unit, ...);
int bcm_robo_stg_list(int unit, ...);
int bcm_robo_stg_list_destroy(int unit, ...);
int bcm_robo_stg_stp_get(int unit, ...);
int bcm_robo_stg_stp_set(int unit, ...);
int bcm_robo_stg_vlan_add(int unit, ...);
int bcm_robo_stg_vlan_list(int unit, ...);
int bcm_robo_stg_vlan_list_destroy(int unit, ...);
int bcm_robo_stg_vlan_remove(int unit, ...);
int bcm_robo_stg_vlan_remove_all(int unit, ...);

// Switch API: VLANs.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/vlan.cpp.
#pragma once

int bcm_vlan_control_get(int unit, ...);
int bcm_vlan_control_port_get(int unit, ...);
int bcm_vlan_control_port_set(int unit, ...);
int bcm_vlan_control_set(int unit, ...);
int bcm_vlan_create(int unit, ...);
int bcm_vlan_default_get(int unit, ...);
int bcm_vlan_default_set(int unit, ...);
int bcm_vlan_destroy(int unit, ...);
int bcm_vlan_destroy_all(int unit, ...);
int bcm_vlan_dtag_add(int unit, ...);
int bcm_vlan_dtag_delete(int unit, ...);
int bcm_vlan_dtag_delete_all(int unit, ...);
int bcm_vlan_init(int unit, ...);
int bcm_vlan_list(int unit, ...);
int bcm_vlan_list_by_pbmp(int unit, ...);
int bcm_vlan_list_destroy(int unit, ...);
int bcm_vlan_mac_add(int unit, ...);
int bcm_vlan_mac_delete(int unit, ...);
int bcm_vlan_mac_delete_all(int unit, ...);
int bcm_vlan_port_add(int unit, ...);
int bcm_vlan_port_get(int unit, ...);
int bcm_vlan_port_remove(int unit, ...);
int bcm_vlan_stg_get(int unit, ...);
int bcm_vlan_stg_set(int unit, ...);
int bcm_vlan_stp_get(int unit, ...);
int bcm_vlan_stp_set(int unit, ...);
int bcm_vlan_translate_add(int unit, ...);
int bcm_vlan_translate_delete(int unit, ...);
int bcm_vlan_translate_delete_all(int unit, ...);

int bcm_robo_vlan_control_get(int unit, ...);
int bcm_robo_vlan_control_port_get(int unit, ...);
int bcm_robo_vlan_control_port_set(int unit, ...);
int bcm_robo_vlan_control_set(int unit, ...);
int bcm_robo_vlan_create(int unit, ...);
int bcm_robo_vlan_default_get(int unit, ...);
int bcm_robo_vlan_default_set(int unit, ...);
int bcm_robo_vlan_destroy(int unit, ...);
int bcm_robo_vlan_destroy_all(int unit, ...);
int bcm_robo_vlan_dtag_add(int unit, ...);
int bcm_robo_vlan_dtag_delete(int unit, ...);
int bcm_robo_vlan_dtag_delete_all(int unit, ...);
int bcm_robo_vlan_init(int unit, ...);
int bcm_robo_vlan_list(int unit, ...);
int bcm_robo_vlan_list_by_pbmp(int unit, ...);
int bcm_robo_vlan_list_destroy(int unit, ...);
int bcm_robo_vlan_mac_add(int unit, ...);
int bcm_robo_vlan_mac_delete(int unit, ...);
int bcm_robo_vlan_mac_delete_all(int unit, ...);
int bcm_robo_vlan_port_add(int unit, ...);
int bcm_robo_vlan_port_get(int unit, ...);
int bcm_robo_vlan_port_remove(int unit, ...);
int bcm_robo_vlan_stg_get(int unit, ...);
int bcm_robo_vlan_stg_set(int unit, ...);
int bcm_robo_vlan_stp_get(int unit, ...);
int bcm_robo_vlan_stp_set(int unit, ...);
int bcm_robo_vlan_translate_add(int unit, ...);
int bcm_robo_vlan_translate_delete(int unit, ...);
int bcm_robo_vlan_translate_delete_all(int unit, ...);

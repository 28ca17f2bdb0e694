// The VLAN family through logical ports: each operation runs the unit
// operation of the same name on every attached unit, on one logical port's
// unit, or with a port list turned into each unit's bitmap.
//
// VLAN ids are bcm_vlan_t, so a wider value reaches the units reduced to
// its low 16 bits. The member lists of port add and remove come by value
// and are never changed; port get fills the lists it is given.
#pragma once
#include <cstdint>

#include "lport/bcmx_lplist.h"
#include "lport/bcmx_port.h"
#include "switchapi/stg.h"
#include "switchapi/vlan.h"

// Subnet VLAN record; no unit of this system takes one.
struct bcm_vlan_ip_t;

int bcmx_vlan_create(bcm_vlan_t vid);
int bcmx_vlan_destroy(bcm_vlan_t vid);
int bcmx_vlan_destroy_all();
int bcmx_vlan_port_add(bcm_vlan_t vid, bcmx_lplist_t members, bcmx_lplist_t untagged);
int bcmx_vlan_port_remove(bcm_vlan_t vid, bcmx_lplist_t members);
int bcmx_vlan_port_get(bcm_vlan_t vid, bcmx_lplist_t* members, bcmx_lplist_t* untagged);
int bcmx_vlan_default_get(bcm_vlan_t* vid);
int bcmx_vlan_default_set(bcm_vlan_t vid);
int bcmx_vlan_stg_get(bcm_vlan_t vid, bcm_stg_t* stg);
int bcmx_vlan_stg_set(bcm_vlan_t vid, bcm_stg_t stg);
int bcmx_vlan_stp_set(bcm_vlan_t vid, bcmx_lport_t lport, int state);
int bcmx_vlan_stp_get(bcm_vlan_t vid, bcmx_lport_t lport, int* state);
int bcmx_vlan_mac_add(const uint8_t* mac, bcm_vlan_t vid, int prio);
int bcmx_vlan_mac_delete(const uint8_t* mac);
int bcmx_vlan_mac_delete_all();
int bcmx_vlan_translate_add(bcmx_lport_t lport, bcm_vlan_t old_vid, bcm_vlan_t new_vid, int prio);
int bcmx_vlan_translate_delete(bcmx_lport_t lport, bcm_vlan_t old_vid);
int bcmx_vlan_translate_delete_all();
int bcmx_vlan_egress_translate_add(bcmx_lport_t lport, bcm_vlan_t old_vid, bcm_vlan_t new_vid, int prio);
int bcmx_vlan_egress_translate_delete(bcmx_lport_t lport, bcm_vlan_t old_vid);
int bcmx_vlan_egress_translate_delete_all();
int bcmx_vlan_dtag_add(bcmx_lport_t lport, bcm_vlan_t inner_vid, bcm_vlan_t outer_vid, int prio);
int bcmx_vlan_dtag_delete(bcmx_lport_t lport, bcm_vlan_t vid);
int bcmx_vlan_dtag_delete_all();
int bcmx_vlan_translate_range_add(bcmx_lport_t lport, bcm_vlan_t first, bcm_vlan_t last, bcm_vlan_t new_vid, int prio);
int bcmx_vlan_translate_range_delete(bcmx_lport_t lport, bcm_vlan_t first, bcm_vlan_t last);
int bcmx_vlan_translate_range_delete_all();
int bcmx_vlan_dtag_range_add(bcmx_lport_t lport, bcm_vlan_t first, bcm_vlan_t last, bcm_vlan_t outer_vid, int prio);
int bcmx_vlan_dtag_range_delete(bcmx_lport_t lport, bcm_vlan_t first, bcm_vlan_t last);
int bcmx_vlan_dtag_range_delete_all();
int bcmx_vlan_ip4_add(uint32_t addr, uint32_t mask, bcm_vlan_t vid, int prio);
int bcmx_vlan_ip4_delete(uint32_t addr, uint32_t mask);
int bcmx_vlan_ip4_delete_all();
int bcmx_vlan_ip_add(bcm_vlan_ip_t* subnet);
int bcmx_vlan_ip_delete(bcm_vlan_ip_t* subnet);
int bcmx_vlan_ip_delete_all();
int bcmx_vlan_control_set(int type, int value);
int bcmx_vlan_control_get(int type, int* value);
// lport -3: every port of every unit.
int bcmx_vlan_control_port_set(bcmx_lport_t lport, int type, int value);
int bcmx_vlan_control_port_get(bcmx_lport_t lport, int type, int* value);

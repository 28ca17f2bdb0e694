// Switch API: spanning-tree groups. A group is a set of VLANs sharing one
// spanning-tree state per port; this family records which groups exist,
// which VLANs each holds and which is the default, and sets the ports'
// states of a group in the chip.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"

typedef int bcm_stg_t;
typedef uint16_t bcm_vlan_t;

// Spanning-tree states of the API.
enum bcm_stg_stp_t : int {
    BCM_STG_STP_DISABLE = 0,
    BCM_STG_STP_BLOCK = 1,
    BCM_STG_STP_LISTEN = 2,
    BCM_STG_STP_LEARN = 3,
    BCM_STG_STP_FORWARD = 4,
};

constexpr bcm_stg_t BCM_STG_DEFAULT = 1;

int bcm_stg_clear(int unit);
int bcm_stg_count_get(int unit, int* max_stg);
int bcm_stg_create(int unit, bcm_stg_t* stg);
int bcm_stg_create_id(int unit, bcm_stg_t stg);
int bcm_stg_default_get(int unit, bcm_stg_t* stg);
int bcm_stg_default_set(int unit, bcm_stg_t stg);
int bcm_stg_destroy(int unit, bcm_stg_t stg);
int bcm_stg_init(int unit);
int bcm_stg_list(int unit, bcm_stg_t** list, int* count);
int bcm_stg_list_destroy(int unit, bcm_stg_t* list, int count);
int bcm_stg_stp_get(int unit, bcm_stg_t stg, bcm_port_t port, int* stp_state);
int bcm_stg_stp_set(int unit, bcm_stg_t stg, bcm_port_t port, int stp_state);
int bcm_stg_vlan_add(int unit, bcm_stg_t stg, bcm_vlan_t vid);
int bcm_stg_vlan_list(int unit, bcm_stg_t stg, bcm_vlan_t** list, int* count);
int bcm_stg_vlan_list_destroy(int unit, bcm_vlan_t* list, int count);
int bcm_stg_vlan_remove(int unit, bcm_stg_t stg, bcm_vlan_t vid);
int bcm_stg_vlan_remove_all(int unit, bcm_stg_t stg);

int bcm_robo_stg_clear(int unit);
int bcm_robo_stg_count_get(int unit, int* max_stg);
int bcm_robo_stg_create(int unit, bcm_stg_t* stg);
int bcm_robo_stg_create_id(int unit, bcm_stg_t stg);
int bcm_robo_stg_default_get(int unit, bcm_stg_t* stg);
int bcm_robo_stg_default_set(int unit, bcm_stg_t stg);
int bcm_robo_stg_destroy(int unit, bcm_stg_t stg);
int bcm_robo_stg_init(int unit);
int bcm_robo_stg_list(int unit, bcm_stg_t** list, int* count);
int bcm_robo_stg_list_destroy(int unit, bcm_stg_t* list, int count);
int bcm_robo_stg_stp_get(int unit, bcm_stg_t stg, bcm_port_t port, int* stp_state);
int bcm_robo_stg_stp_set(int unit, bcm_stg_t stg, bcm_port_t port, int stp_state);
int bcm_robo_stg_vlan_add(int unit, bcm_stg_t stg, bcm_vlan_t vid);
int bcm_robo_stg_vlan_list(int unit, bcm_stg_t stg, bcm_vlan_t** list, int* count);
int bcm_robo_stg_vlan_list_destroy(int unit, bcm_vlan_t* list, int count);
int bcm_robo_stg_vlan_remove(int unit, bcm_stg_t stg, bcm_vlan_t vid);
int bcm_robo_stg_vlan_remove_all(int unit, bcm_stg_t stg);

// Tests: forget every unit's groups (the arrays are freed).
void bcm_robo_stg_reset();

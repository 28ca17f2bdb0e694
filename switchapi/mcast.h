// Switch API: multicast groups. A group is a static address-table entry of
// a multicast MAC in a VLAN carrying a multicast index; its member ports sit
// in the chip's multicast port-bitmap table at that index.
#pragma once
#include <cstdint>

#include "chip/drv_services.h"
#include "switchapi/dispatch.h"
#include "switchapi/stg.h"

// The group record (bcm_mcast_addr_t) is the chip layer's.

// Positive answers of join and leave.
enum : int {
    BCM_MCAST_JOIN_ADDED = 1,
    BCM_MCAST_JOIN_UPDATED = 2,
    BCM_MCAST_LEAVE_DELETED = 3,
    BCM_MCAST_LEAVE_UPDATED = 4,
    BCM_MCAST_LEAVE_NOTFOUND = 5,
};

// Zeroes the record and sets its MAC and VID (called directly).
void bcm_mcast_addr_init(bcm_mcast_addr_t* mcaddr, const uint8_t* mac, bcm_vlan_t vid);

int bcm_mcast_addr_add(int unit, bcm_mcast_addr_t* mcaddr);
int bcm_mcast_addr_add_w_l2mcindex(int unit, bcm_mcast_addr_t* mcaddr);
int bcm_mcast_addr_remove(int unit, const uint8_t* mac, bcm_vlan_t vid);
int bcm_mcast_addr_remove_w_l2mcindex(int unit, bcm_mcast_addr_t* mcaddr);
int bcm_mcast_init(int unit);
int bcm_mcast_join(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_port_t port, bcm_mcast_addr_t* mcaddr);
int bcm_mcast_leave(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_port_t port);
int bcm_mcast_port_add(int unit, bcm_mcast_addr_t* mcaddr);
int bcm_mcast_port_get(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_mcast_addr_t* mcaddr);
int bcm_mcast_port_remove(int unit, bcm_mcast_addr_t* mcaddr);

int bcm_robo_mcast_addr_add(int unit, bcm_mcast_addr_t* mcaddr);
int bcm_robo_mcast_addr_add_w_l2mcindex(int unit, bcm_mcast_addr_t* mcaddr);
int bcm_robo_mcast_addr_remove(int unit, const uint8_t* mac, bcm_vlan_t vid);
int bcm_robo_mcast_addr_remove_w_l2mcindex(int unit, bcm_mcast_addr_t* mcaddr);
int bcm_robo_mcast_init(int unit);
int bcm_robo_mcast_join(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_port_t port, bcm_mcast_addr_t* mcaddr);
int bcm_robo_mcast_leave(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_port_t port);
int bcm_robo_mcast_port_add(int unit, bcm_mcast_addr_t* mcaddr);
int bcm_robo_mcast_port_get(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_mcast_addr_t* mcaddr);
int bcm_robo_mcast_port_remove(int unit, bcm_mcast_addr_t* mcaddr);

// Tests: forget every unit's multicast state (the usage tables are freed).
void bcm_robo_mcast_reset();

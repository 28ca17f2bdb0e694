// Static multicast groups through logical ports. A group is named by its
// MAC address and VLAN id; its member and untagged ports are logical port
// lists (-2: each unit's CPU port). Every unit keeps the group at the same
// multicast index: that of a unit already holding it, or the one the first
// creating unit chooses.
#pragma once
#include <cstdint>

#include "lport/bcmx_lplist.h"
#include "lport/bcmx_port.h"
#include "switchapi/mcast.h"

struct bcmx_mcast_addr_t {
    uint8_t mac[6];
    bcm_vlan_t vid;
    int32_t cos_dst;
    bcmx_lplist_t ports;
    bcmx_lplist_t untagged;
    int32_t l2mc_index;
};

// Zero-fills the record and gives both lists 16 places. The operations that
// fill a record (port get, join) initialise it themselves: they take a
// record whose lists hold no array; whoever initialised it frees it.
int bcmx_mcast_addr_init(bcmx_mcast_addr_t* mc, const uint8_t* mac, bcm_vlan_t vid);
int bcmx_mcast_addr_free(bcmx_mcast_addr_t* mc);
int bcmx_mcast_init();
int bcmx_mcast_addr_add(bcmx_mcast_addr_t* mc);
int bcmx_mcast_addr_remove(const uint8_t* mac, bcm_vlan_t vid);
int bcmx_mcast_port_get(const uint8_t* mac, bcm_vlan_t vid, bcmx_mcast_addr_t* mc);
int bcmx_mcast_port_add(bcmx_mcast_addr_t* mc);
int bcmx_mcast_port_remove(bcmx_mcast_addr_t* mc);
// mc and ports may be null; when given, mc is initialised and filled with
// the group as the unit holds it after the join, and the group's member
// ports are appended to ports.
int bcmx_mcast_join(const uint8_t* mac, bcm_vlan_t vid, bcmx_lport_t lport, bcmx_mcast_addr_t* mc, bcmx_lplist_t* ports);
int bcmx_mcast_leave(const uint8_t* mac, bcm_vlan_t vid, bcmx_lport_t lport);

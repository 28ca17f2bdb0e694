// The L2 address table through logical ports: one record for every unit,
// its destination a logical port instead of (module id, port).
#pragma once
#include <cstdint>

#include "lport/bcmx_lplist.h"
#include "switchapi/common.h"
#include "switchapi/l2.h"

struct bcmx_l2_addr_t {
    uint32_t flags;  // the chip record's flags, carried both ways
    uint8_t mac[6];
    uint16_t vid;
    bcmx_lport_t lport;  // on add, -2: each unit's CPU port; -1 read back in trunk and multicast form
    int32_t tgid;
    int32_t rtag;  // read back in trunk form, never written
    int32_t cos_dst;
    int32_t cos_src;
    int32_t l2mc_index;
    int32_t reserved;  // carried unchanged to and from the chip record
    int32_t unit;      // reporting unit: change notifications and conflict answers only
    int32_t group;
};

// Flag the management device adds its own addresses with.
constexpr uint32_t BCM_L2_CPU_COS = 0x4000;

struct bcmx_l2_learn_limit_t {
    uint32_t flags;  // BCM_L2_LEARN_LIMIT_PORT: port names a logical port
    uint16_t vlan;
    bcmx_lport_t port;
    int32_t trunk;
    int32_t limit;
};

void bcmx_l2_addr_init(bcmx_l2_addr_t* l2addr, const uint8_t* mac, uint16_t vid);
int bcmx_l2_addr_add(bcmx_l2_addr_t* l2addr, bcmx_lplist_t* port_block);
int bcmx_l2_addr_delete(const uint8_t* mac, uint16_t vid);
int bcmx_l2_addr_delete_by_port(bcmx_lport_t lport, uint32_t flags);
int bcmx_l2_addr_delete_by_mac(const uint8_t* mac, uint32_t flags);
int bcmx_l2_addr_delete_by_vlan(uint16_t vid, uint32_t flags);
int bcmx_l2_addr_delete_by_trunk(int tgid, uint32_t flags);
int bcmx_l2_addr_delete_by_mac_port(const uint8_t* mac, bcmx_lport_t lport, uint32_t flags);
int bcmx_l2_addr_delete_by_vlan_port(uint16_t vid, bcmx_lport_t lport, uint32_t flags);
int bcmx_l2_addr_delete_by_vlan_trunk(uint16_t vid, int tgid, uint32_t flags);
int bcmx_l2_addr_get(const uint8_t* mac, uint16_t vid, bcmx_l2_addr_t* l2addr, bcmx_lplist_t* port_block);
int bcmx_l2_age_timer_set(int seconds);
int bcmx_l2_age_timer_get(int* seconds);
int bcmx_l2_bpdu_count();
int bcmx_l2_bpdu_set(int index, const uint8_t* mac);
int bcmx_l2_bpdu_get(int index, uint8_t* mac);
int bcmx_l2_addr_freeze();
int bcmx_l2_addr_thaw();
int bcmx_l2_conflict_get(bcmx_l2_addr_t* addr, bcmx_l2_addr_t* cf_array, int cf_max, int* cf_count);
int bcmx_l2_learn_limit_set(bcmx_l2_learn_limit_t* limit);
int bcmx_l2_learn_limit_get(bcmx_l2_learn_limit_t* limit);
void bcmx_l2_learn_limit_init(bcmx_l2_learn_limit_t* limit);
int bcmx_l2_addr_native_get(const uint8_t* mac, uint16_t vid, bcmx_l2_addr_t* l2addr);
int bcmx_l2_addr_sync(bcmx_l2_addr_t* l2addr, bcmx_lplist_t* port_block);
int bcmx_l2_addr_port_get(bcmx_lport_t lport, const uint8_t* mac, uint16_t vid, bcmx_l2_addr_t* l2addr);
// Tunnel addresses: every unit is asked; a chip without them answers -16,
// which the all-units form does not count as a failure.
int bcmx_l2_tunnel_add(const uint8_t* mac, uint16_t vid);
int bcmx_l2_tunnel_delete(const uint8_t* mac, uint16_t vid);
int bcmx_l2_tunnel_delete_all();
// Conversions for one unit: 0, -4 (destination not a valid logical port) or
// -7 (its unit has no module id); back: 0 or -7 ((module id, port) has no
// logical port).
int bcmx_l2_addr_to_bcm(int unit, bcm_l2_addr_t* bcm_l2, const bcmx_l2_addr_t* l2addr, const bcmx_lplist_t* port_block);
int bcmx_l2_addr_from_bcm(bcmx_l2_addr_t* l2addr, bcmx_lplist_t* port_block, const bcm_l2_addr_t* bcm_l2);

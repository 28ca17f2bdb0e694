// Switch API: the L2 address table. Converts between the API's address
// record and the chip driver's address-table entry, chooses the driver's
// table operation, and tells registered callbacks about table changes.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"
#include "switchapi/stg.h"

// Flags of bcm_l2_addr_t.
enum : uint32_t {
    BCM_L2_SCP = 0x1,
    BCM_L2_DISCARD_SRC = 0x2,
    BCM_L2_DISCARD_DEST = 0x4,
    BCM_L2_COPY_TO_CPU = 0x8,
    BCM_L2_L3LOOKUP = 0x10,
    BCM_L2_STATIC = 0x20,
    BCM_L2_HIT = 0x40,
    BCM_L2_TRUNK_MEMBER = 0x80,
    BCM_L2_MCAST = 0x100,
    BCM_L2_REPLACE_DYNAMIC = 0x200,
    BCM_L2_NATIVE = 0x10000,
    BCM_L2_MOVED = 0x20000,
    BCM_L2_MOVED_FROM_NATIVE = 0x40000,
    BCM_L2_MOVED_TO_NATIVE = 0x80000,
};
// Caller flag of the deletes: static entries too.
constexpr uint32_t BCM_L2_DELETE_STATIC = 0x1;
// Flag of bcm_l2_cache_addr_t: the entry is valid.
constexpr uint32_t BCM_L2_CACHE_VALID = 0x400;

struct bcm_l2_addr_t {
    uint32_t flags;
    uint8_t mac[6];
    bcm_vlan_t vid;
    int port;
    int modid;
    int tgid;
    int rtag;
    int cos_dst;
    int cos_src;
    int l2mc_index;
    bcm_pbmp_t block_pbmp;
    uint32_t lport_word;  // carried for the logical-port layer, unused here
    int group;
};

struct bcm_l2_cache_addr_t {
    uint32_t flags;
    uint8_t mac[6];
    uint8_t mac_mask[6];
    bcm_vlan_t vlan;
    bcm_vlan_t vlan_mask;
    int src_port;
    int src_port_mask;
    int dest_modid;
    int dest_port;
    int dest_trunk;
    int prio;
    bcm_pbmp_t dest_ports;
};

// insert: 1 for an entry that appeared, 0 for one that went away. The record
// is valid only during the call. Callbacks run in the address-table thread
// or in the thread that changes the table, with the driver's table lock
// held: they must not add or delete address-table entries.
typedef void (*bcm_l2_addr_callback_t)(int unit, bcm_l2_addr_t* l2addr, int insert, void* userdata);

// Zeroes the record and sets its MAC and VID.
void bcm_l2_addr_init(bcm_l2_addr_t* l2addr, const uint8_t* mac, bcm_vlan_t vid);

int bcm_l2_addr_add(int unit, bcm_l2_addr_t* l2addr);
int bcm_l2_addr_delete(int unit, const uint8_t* mac, bcm_vlan_t vid);
int bcm_l2_addr_delete_by_mac(int unit, const uint8_t* mac, uint32_t flags);
int bcm_l2_addr_delete_by_mac_port(int unit, const uint8_t* mac, int mod, bcm_port_t port, uint32_t flags);
int bcm_l2_addr_delete_by_port(int unit, int mod, bcm_port_t port, uint32_t flags);
int bcm_l2_addr_delete_by_trunk(int unit, int tid, uint32_t flags);
int bcm_l2_addr_delete_by_vlan(int unit, bcm_vlan_t vid, uint32_t flags);
int bcm_l2_addr_delete_by_vlan_port(int unit, bcm_vlan_t vid, int mod, bcm_port_t port, uint32_t flags);
int bcm_l2_addr_delete_by_vlan_trunk(int unit, bcm_vlan_t vid, int tid, uint32_t flags);
int bcm_l2_addr_freeze(int unit);
int bcm_l2_addr_get(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_l2_addr_t* l2addr);
int bcm_l2_addr_register(int unit, bcm_l2_addr_callback_t callback, void* userdata);
int bcm_l2_addr_thaw(int unit);
int bcm_l2_addr_unregister(int unit, bcm_l2_addr_callback_t callback, void* userdata);
int bcm_l2_age_timer_get(int unit, int* age_seconds);
int bcm_l2_age_timer_set(int unit, int age_seconds);
int bcm_l2_bpdu_count(int unit);
int bcm_l2_bpdu_get(int unit, int index, uint8_t* mac);
int bcm_l2_bpdu_set(int unit, int index, const uint8_t* mac);
int bcm_l2_cache_delete(int unit, int index);
int bcm_l2_cache_delete_all(int unit);
int bcm_l2_cache_get(int unit, int index, bcm_l2_cache_addr_t* addr);
int bcm_l2_cache_init(int unit);
int bcm_l2_cache_set(int unit, int index, bcm_l2_cache_addr_t* addr);
int bcm_l2_cache_size_get(int unit, int* size);
int bcm_l2_clear(int unit);
int bcm_l2_conflict_get(int unit, bcm_l2_addr_t* addr, bcm_l2_addr_t* cf_array, int cf_max, int* cf_count);
int bcm_l2_detach(int unit);
int bcm_l2_init(int unit);
int bcm_l2_key_dump(int unit, const char* pfx, bcm_l2_addr_t* entry, const char* sfx);
int bcm_l2_port_native(int unit, int modid, bcm_port_t port);

int bcm_robo_l2_addr_add(int unit, bcm_l2_addr_t* l2addr);
int bcm_robo_l2_addr_delete(int unit, const uint8_t* mac, bcm_vlan_t vid);
int bcm_robo_l2_addr_delete_by_mac(int unit, const uint8_t* mac, uint32_t flags);
int bcm_robo_l2_addr_delete_by_mac_port(int unit, const uint8_t* mac, int mod, bcm_port_t port, uint32_t flags);
int bcm_robo_l2_addr_delete_by_port(int unit, int mod, bcm_port_t port, uint32_t flags);
int bcm_robo_l2_addr_delete_by_trunk(int unit, int tid, uint32_t flags);
int bcm_robo_l2_addr_delete_by_vlan(int unit, bcm_vlan_t vid, uint32_t flags);
int bcm_robo_l2_addr_delete_by_vlan_port(int unit, bcm_vlan_t vid, int mod, bcm_port_t port, uint32_t flags);
int bcm_robo_l2_addr_delete_by_vlan_trunk(int unit, bcm_vlan_t vid, int tid, uint32_t flags);
int bcm_robo_l2_addr_freeze(int unit);
int bcm_robo_l2_addr_get(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_l2_addr_t* l2addr);
int bcm_robo_l2_addr_register(int unit, bcm_l2_addr_callback_t callback, void* userdata);
int bcm_robo_l2_addr_thaw(int unit);
int bcm_robo_l2_addr_unregister(int unit, bcm_l2_addr_callback_t callback, void* userdata);
int bcm_robo_l2_age_timer_get(int unit, int* age_seconds);
int bcm_robo_l2_age_timer_set(int unit, int age_seconds);
int bcm_robo_l2_bpdu_count(int unit);
int bcm_robo_l2_bpdu_get(int unit, int index, uint8_t* mac);
int bcm_robo_l2_bpdu_set(int unit, int index, const uint8_t* mac);
int bcm_robo_l2_cache_delete(int unit, int index);
int bcm_robo_l2_cache_delete_all(int unit);
int bcm_robo_l2_cache_get(int unit, int index, bcm_l2_cache_addr_t* addr);
int bcm_robo_l2_cache_init(int unit);
int bcm_robo_l2_cache_set(int unit, int index, bcm_l2_cache_addr_t* addr);
int bcm_robo_l2_cache_size_get(int unit, int* size);
int bcm_robo_l2_clear(int unit);
int bcm_robo_l2_conflict_get(int unit, bcm_l2_addr_t* addr, bcm_l2_addr_t* cf_array, int cf_max, int* cf_count);
int bcm_robo_l2_detach(int unit);
int bcm_robo_l2_init(int unit);
int bcm_robo_l2_key_dump(int unit, const char* pfx, bcm_l2_addr_t* entry, const char* sfx);
int bcm_robo_l2_port_native(int unit, int modid, bcm_port_t port);

// Record and driver entry conversions (12-byte address-table entries).
int _bcm_robo_l2_to_arl(int unit, uint32_t* arl_entry, const bcm_l2_addr_t* l2addr);
int _bcm_robo_l2_from_arl(int unit, bcm_l2_addr_t* l2addr, uint32_t* arl_entry);

// Tests: drop every unit's callbacks.
void bcm_robo_l2_reset();

// IGMP snooping with its querier and proxy reports: what the start-up, the
// settings registry, the management interfaces and the DHCP relay call.
// Port sets are user-port bitmaps (upbmp); every call that reads or changes
// the engine's tables takes the engine's lock "IGMP_SNOOP" itself.
#pragma once
#include <cstdint>

#include "core/settings.h"
#include "lport/bcmx.h"
#include "managers/uport_map.h"

// Parameter ids of igmpsnoop_param_get/_set.
enum : uint8_t {
    IGMPSNOOP_PARAM_ENABLED = 80,
    IGMPSNOOP_PARAM_ROBUSTNESS = 81,
    IGMPSNOOP_PARAM_QUERY_INTERVAL = 82,
    IGMPSNOOP_PARAM_QUERY_RESPONSE = 83,
    IGMPSNOOP_PARAM_LAST_MEMBER_INTERVAL = 84,
    IGMPSNOOP_PARAM_LAST_MEMBER_COUNT = 85,
    IGMPSNOOP_PARAM_OTHER_QUERIER = 86,  // derived, read-only
    IGMPSNOOP_PARAM_PROXY = 87,
    IGMPSNOOP_PARAM_QUERIER = 88,
};
// Size of the "igmpsnoopconf" item.
constexpr int IGMPSNOOP_CONF_SIZE = 25;

// Start-up and switch.
void igmpsnoop_init();
int igmpsnoop_enable_set(uint8_t on);
unsigned igmpsnoop_param_get(uint8_t id);
// 0 when stored; -4 for a value outside the range the command line takes,
// for the read-only id 86 and for an unknown id (nothing changes then).
int igmpsnoop_param_set(uint8_t id, uint16_t value);
void igmpsnoop_timers_update();
void igmpsnoop_router_ports_set(const uint8_t* bytes);
void igmpsnoop_router_ports_copy(uint8_t* bytes);
void igmpsnoop_lock();
void igmpsnoop_unlock();

// The "igmpsnoopconf" item, and its factory record for the defaults blob.
int igmpsnoop_config_handler(int op, const serialize_access* access);
void igmpsnoop_config_defaults(uint8_t image[IGMPSNOOP_CONF_SIZE]);

// The static router ports under the engine's lock: each port of `ports`
// joins (on = 1) or leaves (on = 0) the set, then every group's switch
// multicast entry is programmed again. 0, or -1 without memory.
int igmpsnoop_static_router_ports_change(const upbmp* ports, int on);
// A copy of the static router ports into `out` (cleared first).
int igmpsnoop_static_router_ports_get(upbmp* out);

// Chip programming after the management interfaces changed the static
// router ports (bracketed by igmpsnoop_lock/igmpsnoop_unlock).
void igmpsnoop_hw_resync_all();

// Getters and setters of the management interfaces.
int igmpsnoop_group_count();
int igmpsnoop_group_get(uint8_t n, uint32_t* group, uint16_t* vid, upbmp* ports);
int igmpsnoop_stale_group_count();
int igmpsnoop_vlan_count();
int igmpsnoop_vlan_get(int n, uint16_t* vid, upbmp* ports);
int igmpsnoop_router_ports_get(uint16_t vid, upbmp* ports);
int igmpsnoop_vlan_add(uint16_t vid);
int igmpsnoop_vlan_remove(uint16_t vid);
int igmpsnoop_vlan_flush(uint16_t vid);

// Port-set helpers (also the DHCP relay's); they touch only the caller's
// sets and the managers they ask, and take no engine lock.
int igmpsnoop_bmp_is_empty(const upbmp* set);
int igmpsnoop_bmp_or(upbmp* dst, const upbmp* src);
int igmpsnoop_bmp_and(upbmp* dst, const upbmp* src);
int igmpsnoop_bmp_not(upbmp* dst, const upbmp* src);
int igmpsnoop_bmp_copy(upbmp* dst, const upbmp* src);
int igmpsnoop_bmp_dump(const upbmp* set, const char* name);
int igmpsnoop_lplist_has_port(const bcmx_lplist_t* list, bcmx_lport_t lport);
void igmpsnoop_drop_blocked_ports(upbmp* ports);
void igmpsnoop_trunk_reduce(int ingress, upbmp* ports, upbmp* untagged);
int igmpsnoop_trunk_expand(upbmp* ports);
// The Internet checksum (RFC 1071) of length bytes, in the byte order the
// words were summed: stored into a header as it comes.
uint16_t igmpsnoop_ip_checksum(const void* buffer, int length);

// The packet-receive callback "IGMPsnooping" (1 not taken, 2 handled).
int igmpsnoop_rx_handler(int unit, bcm_pkt_t* pkt, void* cookie);

// Management network settings as the other layers call them.
#pragma once
#include <cstdint>
#include <ctime>

#include "core/settings.h"
#include "netservices/dhcprelay.h"
#include "netservices/login.h"
#include "netservices/tacacs.h"
#include "netservices/upnp.h"

// One management interface's network record.
struct net_if_info {
    int32_t state;      // 2 or more usable, 3 static address; -1 unknown name
    char ipaddr[16];
    char netmask[16];
    char gateway[16];
};

// What a call answers while the management network layer is not there.
constexpr int NET_E_UNAVAILABLE = -16;

// Copies the record of "eth0" or "eth1" (its active slot, or with `other`
// its other slot): 0, or -1 with state -1 for another name.
int net_util_if_info_get(const char* ifname, net_if_info* info, int other);
// 0 for a dotted-quad IPv4 address (four decimal parts of at most 255, no
// leading zeros), with the address in host order when addr is not null;
// negative otherwise.
int net_util_ipaddr_parse(const char* text, uint32_t* addr);

// The static address a failed exchange falls back to on a fresh system.
constexpr const char* NET_FALLBACK_ADDR = "192.168.1.254";
constexpr const char* NET_FALLBACK_MASK = "255.255.255.0";
constexpr const char* NET_NO_ADDR = "0.0.0.0";

// Address modes of net_util_config_set.
enum : int {
    NET_MODE_OFF = 0,
    NET_MODE_STATIC = 1,
    NET_MODE_DHCP = 2,
    NET_MODE_DHCP_FALLBACK = 3,
    NET_MODE_DHCP_FALLBACK_RETRY = 4,
};

void net_util_init();
int net_util_config_set(const char* ifname, int mode, const char* addr, const char* mask, const char* gw);
int net_util_config_mode_get(const char* ifname);
int net_util_macaddr_parse(const char* text, uint8_t mac[6]);

// Interface start and stop (net_util_config_set runs them): 1 done or
// busy, 0 rejected or unchanged.
typedef void (*net_util_callback)(const char* ifname, void* arg);
int net_util_start(const char* ifname, int dhcp, const char* ip, const char* mask, const char* gw,
                   net_util_callback callback, void* arg);
int net_util_start_static(const char* ifname, const char* ip, const char* mask, const char* gw);
int net_util_start_dhcp(const char* ifname, net_util_callback callback, void* arg);
void net_util_stop(const char* ifname, int lock);
void net_util_stop_if(const char* ifname);
// Completion check of the DHCP modes with fallback.
void net_util_dhcp_failed(const char* ifname, void* arg);
// Sets the interface's hardware address: 1, or 0 on failure.
int net_util_hwaddr_set(const char* ifname, const uint8_t mac[6]);

// Network observers: told the interface name after every bring-up and
// every stop that takes a slot down. 16 slots.
constexpr int NET_UTIL_OBSERVERS = 16;
bool net_util_observer_register(net_util_callback fn, void* arg);
void net_util_observer_unregister(net_util_callback fn);
void net_util_observer_notify(const char* ifname);

// DHCP lease of "eth1": the tick count (low 32 bits) when the address came,
// and the lease time in seconds (0 when none or already renewed).
struct net_util_dhcp_lease_t {
    volatile uint32_t up_ticks;
    volatile uint32_t lease_s;
};
extern net_util_dhcp_lease_t net_util_dhcp_lease;

// The management network's items.
int time_serializer(int op, const serialize_access* a);
int et0config_serializer(int op, const serialize_access* a);
int et1config_serializer(int op, const serialize_access* a);
int startup_serializer(int op, const serialize_access* a);
int macaddr_serializer(int op, const serialize_access* a);
int dhcprelayinfo_serializer(int op, const serialize_access* a);
int tacplus_serializer(int op, const serialize_access* a);
int ipconf_serializer(int op, const serialize_access* a);
// Applies the "STARTUP" boot command text of the current interfaces into
// buf (at least 145 bytes).
void startup_command_build(char* buf, int size);

// Time, time zones and the SNTP client (netservices/datetime.h has the rest).
void datetime_init();
int datetime_set(const struct tm* tm);
int timezone_set(uint32_t index);
uint32_t timezone_get();
int timezone_offset_set(int32_t seconds);
int32_t timezone_offset_get();
int daylight_saving_set(uint8_t on);
uint8_t daylight_saving_get();
int sntp_enable_set(uint8_t on);
uint8_t sntp_enable_get();
int sntp_server_set(const char* server);
int sntp_server_get(char* buf, int size);
int sntp_interval_set(uint32_t minutes);
uint32_t sntp_interval_get();
// IP stack parameters: set answers -4 for a TTL above 255 or a forwarding
// switch above 1.
int ip_defttl_set(int ttl);
int ip_defttl_get();
int ip_forwarding_set(int on);
int ip_forwarding_get();

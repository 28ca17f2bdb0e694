// Management network settings as the other layers call them.
#pragma once
#include <cstdint>
#include <ctime>

#include "core/settings.h"
#include "netservices/dhcprelay.h"
#include "netservices/login.h"
#include "netservices/tacacs.h"

// One management interface's network record.
struct net_if_info {
    int32_t state;      // 2 or more usable, 3 static address; -1 unknown name
    char ipaddr[16];
    char netmask[16];
    char gateway[16];
};

// What a call answers while the management network layer is not there.
constexpr int NET_E_UNAVAILABLE = -16;

// Copies the record of "eth0" or "eth1"; -1 for another name,
// NET_E_UNAVAILABLE while the interfaces cannot be told.
int net_util_if_info_get(const char* ifname, net_if_info* info, int copy);
// 0 for a dotted-quad IPv4 address (four decimal parts of at most 255, no
// leading zeros), with the address in host order when addr is not null;
// negative otherwise.
int net_util_ipaddr_parse(const char* text, uint32_t* addr);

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

// ---- stand-in start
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
void FE_UPNP_Init();
void FE_UPNP_PreIpChange(const char* ifname);
int FE_UPNP_Serializer(int op, const serialize_access* access);
int ip_defttl_set(int ttl);
int ip_defttl_get();
int ip_forwarding_set(int on);
int ip_forwarding_get();

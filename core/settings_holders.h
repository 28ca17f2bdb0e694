// Settings that have no manager of their own: web server switches, the
// management access list, management VLAN, session idle timeout and the DHCP
// relay's configuration. Plain values with get and set operations.
#pragma once
#include <cstdint>

#include "core/settings.h"

constexpr int IPACCESS_LIST_SIZE = 128;      // eight 16-byte entries
constexpr int DHCPRELAY_SERVER_SIZE = 16;    // dotted IPv4 text
constexpr int DHCPRELAY_VLAN_COUNT = 8;

int httpd_enable_get(uint32_t* on);
int httpd_enable_set(uint32_t on);
uint32_t httpd_https_get();
int httpd_https_set(uint32_t on);
int ipaccess_list_get(void* buffer);
int ipaccess_list_set(const void* buffer);
int ipaccess_enable_get(uint32_t* on);
int ipaccess_enable_set(uint32_t on);
int mgmt_vlan_get(uint32_t* vid);
int mgmt_vlan_set(uint32_t vid);
uint32_t idle_timeout_get();
void idle_timeout_set(uint32_t seconds);
int dhcprelay_enable_get(uint32_t* on);
int dhcprelay_enable_set(uint32_t on);
int dhcprelay_server_get(char* server);
int dhcprelay_server_set(const char* server);
int dhcprelay_vlans_get(uint16_t* vlans);
int dhcprelay_vlans_set(const uint16_t* vlans);

// The items of the values held here.
int ipaccesslist_serializer(int op, const serialize_access* a);
int ipaccessifenabled_serializer(int op, const serialize_access* a);
int timeout_serializer(int op, const serialize_access* a);
int httpd_serializer(int op, const serialize_access* a);

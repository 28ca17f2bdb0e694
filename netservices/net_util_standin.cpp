// Stand-ins of the network services still to land (UPnP, DHCP relay,
// TACACS+, the login items); this file goes in the commit that brings the
// last of them, so a stand-in and the real code can never both link. Every
// setter a user's command reaches answers NET_E_UNAVAILABLE; the getters
// answer nothing configured; the services start nothing. Items of services
// not there yet are held as they are, so saved settings survive.
#include <cstdio>
#include <cstring>

#include "core/settings_items.h"
#include "netservices/net_util.h"

namespace {
uint8_t upnp_held[18];
char username_held[16] = "admin";
uint8_t password_held[16];
}  // namespace

int FE_UPNP_Serializer(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, upnp_held, sizeof upnp_held, 1);
}
int username_serializer(int op, const serialize_access* access) {
    return serialize_held_string(op, access, username_held, 15, 1);
}
int password_serializer(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, password_held, sizeof password_held, 2);
}

void FE_UPNP_Init() {}
void FE_UPNP_PreIpChange(const char*) {}
void dhcprelay_init() {}
void dhcprelay_exit() {}
int tacacs_auth_mode_set(uint8_t) { return NET_E_UNAVAILABLE; }
uint8_t tacacs_auth_mode_get() { return 0; }
int tacacs_server_count_set(uint8_t) { return NET_E_UNAVAILABLE; }
uint8_t tacacs_server_count_get() { return 0; }
int tacacs_server_table_set(const uint8_t*) { return NET_E_UNAVAILABLE; }
int tacacs_server_table_get(uint8_t*) { return NET_E_UNAVAILABLE; }

// Interface records until the management network layer lands; the address
// parser is the real one.
#include <cstdio>
#include <cstring>

#include "netservices/net_util.h"

// Answers the management network, clock, TACACS+ and UPnP calls with no interface behind them.
// Most setters accept their value and drop it, and the matching getters report 0. What is
// remembered is the address mode of each interface, found through a shared name lookup, and the
// buffers that the settings serializers load and save. The two text parsers do their full work and
// touch no shared state. The interface lookup clears the caller's record before it checks the
// name, so a known name yields state 0 with empty addresses, and info must not be null.
int net_util_if_info_get(const char* ifname, net_if_info* info, int) {
    *info = net_if_info{};
    if (!ifname || (std::strcmp(ifname, "eth0") != 0 && std::strcmp(ifname, "eth1") != 0)) {
        info->state = -1;
        return -1;
    }
    return 0;
}

int net_util_ipaddr_parse(const char* text, uint32_t* addr) {
    if (!text) return -1;
    uint32_t value = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.') return -1;
            ++p;
        }
        if (*p < '0' || *p > '9') return -1;
        // A lone "0" passes because no digit follows it, while "01" is refused.
        if (*p == '0' && p[1] >= '0' && p[1] <= '9') return -1;  // leading zero
        uint32_t n = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            // Stopping at three digits keeps n at 999 or less, so it cannot overflow before the
            // range test.
            if (++digits > 3) return -1;
            n = n * 10 + uint32_t(*p++ - '0');
        }
        if (n > 255) return -1;
        value = value << 8 | n;
    }
    // Text after the fourth part, even a space or a port, makes the address invalid.
    if (*p != 0) return -1;
    if (addr) *addr = value;
    return 0;
}

// Management network and network services until they land: each call does
// nothing (weak, so the real service replaces it).
#include "core/settings_items.h"

net_util_dhcp_lease_t net_util_dhcp_lease;

namespace {
// Indexed by eth_index; held in memory only, so both modes are 0 again after a restart.
int eth_mode[2] = {0, 0};
uint8_t upnp_held[18];
char username_held[16] = "admin";
uint8_t password_held[16];
// Null is tested first because strcmp must not receive it. The result must be checked for -1
// before it indexes eth_mode.
int eth_index(const char* ifname) {
    if (!ifname) return -1;
    if (std::strcmp(ifname, "eth0") == 0) return 0;
    if (std::strcmp(ifname, "eth1") == 0) return 1;
    return -1;
}
}  // namespace

__attribute__((weak)) void net_util_init() {}
// Stores the mode without a range check and ignores the address arguments.
__attribute__((weak)) int net_util_config_set(const char* ifname, int mode, const char*, const char*, const char*) {
    int i = eth_index(ifname);
    if (i < 0) return -1;
    eth_mode[i] = mode;
    return 0;
}
__attribute__((weak)) int net_util_config_mode_get(const char* ifname) {
    int i = eth_index(ifname);
    return i < 0 ? -1 : eth_mode[i];
}
__attribute__((weak)) int net_util_macaddr_parse(const char* text, uint8_t mac[6]) {
    unsigned v[6];
    char tail;
    if (!text) return -1;
    // The trailing %c catches leftover text: a clean address converts exactly 6 fields, while
    // "00-11-22-33-44-55x" converts 7 and is refused. Dashes and colons each need their own
    // pattern, so a mix of the two fails both.
    if (std::sscanf(text, "%2x-%2x-%2x-%2x-%2x-%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6 &&
        std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
        return -1;
    // Copied only after a full match, so mac keeps its old bytes on failure.
    for (int i = 0; i < 6; ++i) mac[i] = uint8_t(v[i]);
    return 0;
}
__attribute__((weak)) int FE_UPNP_Serializer(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, upnp_held, sizeof upnp_held, 1);
}
__attribute__((weak)) int username_serializer(int op, const serialize_access* access) {
    // The limit of 15 leaves the last byte of the 16-byte array for the terminator.
    return serialize_held_string(op, access, username_held, 15, 1);
}
__attribute__((weak)) int password_serializer(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, password_held, sizeof password_held, 2);
}

__attribute__((weak)) void datetime_init() { }
__attribute__((weak)) int datetime_set(const struct tm* tm) { return 0; }
__attribute__((weak)) int timezone_set(uint32_t index) { return 0; }
__attribute__((weak)) uint32_t timezone_get() { return 0; }
__attribute__((weak)) int timezone_offset_set(int32_t seconds) { return 0; }
__attribute__((weak)) int32_t timezone_offset_get() { return 0; }
__attribute__((weak)) int daylight_saving_set(uint8_t on) { return 0; }
__attribute__((weak)) uint8_t daylight_saving_get() { return 0; }
__attribute__((weak)) int sntp_enable_set(uint8_t on) { return 0; }
__attribute__((weak)) uint8_t sntp_enable_get() { return 0; }
__attribute__((weak)) int sntp_server_set(const char* server) { return 0; }
__attribute__((weak)) int sntp_server_get(char* buf, int size) { return 0; }
__attribute__((weak)) int sntp_interval_set(uint32_t minutes) { return 0; }
__attribute__((weak)) uint32_t sntp_interval_get() { return 0; }
__attribute__((weak)) void FE_UPNP_Init() { }
__attribute__((weak)) void FE_UPNP_PreIpChange(const char* ifname) { }
__attribute__((weak)) void dhcprelay_init() { }
__attribute__((weak)) void dhcprelay_exit() { }
__attribute__((weak)) int tacacs_auth_mode_set(uint8_t mode) { return 0; }
__attribute__((weak)) uint8_t tacacs_auth_mode_get() { return 0; }
__attribute__((weak)) int tacacs_server_count_set(uint8_t count) { return 0; }
__attribute__((weak)) uint8_t tacacs_server_count_get() { return 0; }
__attribute__((weak)) int tacacs_server_table_set(const uint8_t* table) { return 0; }
__attribute__((weak)) int tacacs_server_table_get(uint8_t* table) { return 0; }
__attribute__((weak)) int ip_defttl_set(int ttl) { return 0; }
__attribute__((weak)) int ip_defttl_get() { return 0; }
__attribute__((weak)) int ip_forwarding_set(int on) { return 0; }
__attribute__((weak)) int ip_forwarding_get() { return 0; }

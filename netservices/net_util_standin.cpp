// Stand-ins of the management network and network services until they
// land; this file goes in the commit that brings the real layer, so the two
// can never both link. Setting or reading an interface and every setter a
// user's command reaches answer NET_E_UNAVAILABLE; the other getters answer
// nothing configured; the services start nothing. The address and MAC
// parsers are the real ones. Items of services not there yet (UPnP) are
// held as they are, so saved settings survive.
#include <cstdio>
#include <cstring>

#include "core/settings_items.h"
#include "netservices/net_util.h"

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
        if (*p == '0' && p[1] >= '0' && p[1] <= '9') return -1;  // leading zero
        uint32_t n = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (++digits > 3) return -1;
            n = n * 10 + uint32_t(*p++ - '0');
        }
        if (n > 255) return -1;
        value = value << 8 | n;
    }
    if (*p != 0) return -1;
    if (addr) *addr = value;
    return 0;
}

int net_util_macaddr_parse(const char* text, uint8_t mac[6]) {
    unsigned v[6];
    char tail;
    if (!text) return -1;
    if (std::sscanf(text, "%2x-%2x-%2x-%2x-%2x-%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6 &&
        std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
        return -1;
    for (int i = 0; i < 6; ++i) mac[i] = uint8_t(v[i]);
    return 0;
}
net_util_dhcp_lease_t net_util_dhcp_lease;

namespace {
uint8_t upnp_held[18];
}  // namespace

int net_util_if_info_get(const char*, net_if_info* info, int) {
    *info = net_if_info{};
    info->state = -1;
    return NET_E_UNAVAILABLE;
}
void net_util_init() {}
int net_util_config_set(const char*, int, const char*, const char*, const char*) { return NET_E_UNAVAILABLE; }
int net_util_config_mode_get(const char*) { return NET_E_UNAVAILABLE; }
int FE_UPNP_Serializer(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, upnp_held, sizeof upnp_held, 1);
}

void datetime_init() {}
int datetime_set(const struct tm*) { return NET_E_UNAVAILABLE; }
int timezone_set(uint32_t) { return NET_E_UNAVAILABLE; }
uint32_t timezone_get() { return 0; }
int timezone_offset_set(int32_t) { return NET_E_UNAVAILABLE; }
int32_t timezone_offset_get() { return 0; }
int daylight_saving_set(uint8_t) { return NET_E_UNAVAILABLE; }
uint8_t daylight_saving_get() { return 0; }
int sntp_enable_set(uint8_t) { return NET_E_UNAVAILABLE; }
uint8_t sntp_enable_get() { return 0; }
int sntp_server_set(const char*) { return NET_E_UNAVAILABLE; }
int sntp_server_get(char* buf, int size) {
    if (buf && size > 0) buf[0] = 0;
    return NET_E_UNAVAILABLE;
}
int sntp_interval_set(uint32_t) { return NET_E_UNAVAILABLE; }
uint32_t sntp_interval_get() { return 0; }
void FE_UPNP_Init() {}
void FE_UPNP_PreIpChange(const char*) {}
int ip_defttl_set(int) { return NET_E_UNAVAILABLE; }
int ip_defttl_get() { return 0; }
int ip_forwarding_set(int) { return NET_E_UNAVAILABLE; }
int ip_forwarding_get() { return 0; }

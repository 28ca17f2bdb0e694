// Interface records until the management network layer lands; the address
// parser is the real one.
#include <cstring>

#include "netservices/net_util.h"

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

// Management network settings as the lower layers call them. Until the
// management network layer lands, the interface records are placeholders.
#pragma once
#include <cstdint>

// One management interface's network record.
struct net_if_info {
    int32_t state;      // 2 or more usable, 3 static address; -1 unknown name
    char ipaddr[16];
    char netmask[16];
    char gateway[16];
};

// Copies the record of "eth0" or "eth1"; -1 for another name.
int net_util_if_info_get(const char* ifname, net_if_info* info, int copy);
// 0 for a dotted-quad IPv4 address (four decimal parts of at most 255, no
// leading zeros), with the address in host order when addr is not null;
// negative otherwise.
int net_util_ipaddr_parse(const char* text, uint32_t* addr);

// The logical-port switch API as the lower layers call it. Until the
// logical-port layer lands, the calls below are placeholders.
#pragma once
#include <cstdint>

typedef int bcmx_lport_t;

// A logical port list: index of the last entry (-1 when empty), capacity, ports.
struct bcmx_lplist_t {
    int32_t last;
    int32_t alloc;
    bcmx_lport_t* ports;
};

int bcmx_lplist_init(bcmx_lplist_t* list, int count, int flags);
int bcmx_lplist_free(bcmx_lplist_t* list);
int bcmx_lplist_clear(bcmx_lplist_t* list);
int bcmx_lplist_add(bcmx_lplist_t* list, bcmx_lport_t port);
int bcmx_unit_cpu_lport_get(int unit, bcmx_lport_t* lport);
int bcmx_vlan_port_add(uint16_t vid, bcmx_lplist_t* members, bcmx_lplist_t* untagged);
int bcmx_vlan_port_remove(uint16_t vid, bcmx_lplist_t* members);

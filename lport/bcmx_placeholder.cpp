// Placeholders of the logical-port switch API until its layer lands: port
// lists work, the switch calls do nothing.
#include <cstdlib>
#include <cstring>

#include "lport/bcmx.h"

int bcmx_lplist_init(bcmx_lplist_t* list, int count, int) {
    list->last = -1;
    list->alloc = 0;
    list->ports = nullptr;
    if (count > 0) {
        list->ports = static_cast<bcmx_lport_t*>(std::calloc(size_t(count), sizeof(bcmx_lport_t)));
        if (!list->ports) return -2;
        list->alloc = count;
    }
    return 0;
}

int bcmx_lplist_free(bcmx_lplist_t* list) {
    std::free(list->ports);
    list->ports = nullptr;
    list->alloc = 0;
    list->last = -1;
    return 0;
}

int bcmx_lplist_clear(bcmx_lplist_t* list) {
    list->last = -1;
    return 0;
}

int bcmx_lplist_add(bcmx_lplist_t* list, bcmx_lport_t port) {
    if (list->last + 1 >= list->alloc) {
        int n = list->alloc + 16;
        auto* p = static_cast<bcmx_lport_t*>(std::realloc(list->ports, size_t(n) * sizeof(bcmx_lport_t)));
        if (!p) return -2;
        list->ports = p;
        list->alloc = n;
    }
    list->ports[++list->last] = port;
    return 0;
}

// The same logical port, 24, is given for any unit.
int bcmx_unit_cpu_lport_get(int, bcmx_lport_t* lport) {
    *lport = 24;
    return 0;
}

int bcmx_vlan_port_add(uint16_t, bcmx_lplist_t*, bcmx_lplist_t*) { return 0; }
int bcmx_vlan_port_remove(uint16_t, bcmx_lplist_t*) { return 0; }

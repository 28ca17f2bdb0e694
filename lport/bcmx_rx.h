// Packet-receive registry: one system-wide list of receive callouts, copied
// to every attached unit's receive list (and to units attached later) once
// receive is started.
#pragma once
#include <cstdint>

#include "switchapi/rx.h"

typedef bcm_rx_cb_f bcm_rx_cb;

// One registration. Invariant: the list is in descending priority, equal
// priorities in registration order, and holds a (callback, priority) pair
// at most once.
struct bcmx_rx_reg_t {
    bcmx_rx_reg_t* next;
    const char* name;  // not copied: the text must outlive the registration
    void* cookie;
    bcm_rx_cb callback;
    uint32_t flags;
    uint8_t priority;
};

int bcmx_rx_register(const char* name, bcm_rx_cb callback, int priority, void* cookie, uint32_t flags);
int bcmx_rx_unregister(bcm_rx_cb callback, int priority);
int bcmx_rx_start();
int bcmx_rx_stop();
// A unit's copy of the list: applied (and its receive started) at attach
// and at the start; removed at detach and at the stop. -4 for a unit the
// unit API does not know.
int bcmx_rx_unit_add(int unit);
int bcmx_rx_unit_remove(int unit);

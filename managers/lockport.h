// The port-lock manager: each front port's source-address lock mode in the
// chip, and per port the list of static security MAC addresses the user
// allowed on it. The callers program the chip's authentication-MAC entries
// themselves (bcmx_auth_mac_add and _delete) before recording an address
// here, and keep the total with lockport_static_count_set.
#pragma once
#include <cstdint>

#include "lport/bcmx.h"

// Lock modes 0..4; the limit counts in mode 3 only.
enum : int {
    LOCKPORT_MODE_NONE = 0,
    LOCKPORT_MODE_STATIC_ACCEPT = 1,
    LOCKPORT_MODE_STATIC_REJECT = 2,
    LOCKPORT_MODE_DYNAMIC_LIMIT = 3,
    LOCKPORT_MODE_DYNAMIC_MATCH = 4,
};
constexpr int LOCKPORT_LIMIT_MAX = 24;
constexpr int LOCKPORT_RECORDS = 128;

int lockport_init();
int lockport_port_count();
// 0, -4 for a mode outside 0..4 or a mode-3 limit above 24, or the chip
// driver's failure (nothing stored then).
int lockport_mode_set(bcmx_lport_t port, int mode, int limit);
int lockport_mode_get(bcmx_lport_t port, int* mode, int* limit);
int lockport_static_count_get();
int lockport_static_count_set(int total);
// Moves the total by delta in one step under the table's lock (never below 0),
// so two threads adding at once both count.
int lockport_static_count_add(int delta);
// Index over every port's list (port -1) or over one port's list: 1 with
// the entry's port and MAC, 0 beyond the end.
int lockport_static_get(int index, bcmx_lport_t port, int* entry_port, uint8_t mac[6]);
// The port's list. Add: 0, and the port's count raised; -8 when the MAC is
// listed already, -2 without memory, -4 for a port without a record.
// Remove: 0, and the port's count lowered; -7 when the MAC is not listed.
int lockport_maclist_add(bcmx_lport_t port, const uint8_t mac[6]);
int lockport_maclist_remove(bcmx_lport_t port, const uint8_t mac[6]);
int lockport_maclist_find(bcmx_lport_t port, const uint8_t mac[6]);
// The number of addresses on the port's list (0 for a port without a record).
int lockport_maclist_count(bcmx_lport_t port);

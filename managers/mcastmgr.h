// The static multicast manager: up to 128 named groups, each a multicast
// MAC address in a VLAN with member user ports, kept in insertion order and
// programmed into the chip's multicast entries. In port-based VLAN mode the
// chip has VLAN 1 only: every group lives in the entry (MAC, 1), and groups
// sharing a MAC share that entry with the union of their ports.
#pragma once
#include <cstdint>

#include "managers/uport_map.h"

constexpr int MCASTMGR_GROUPS_MAX = 128;
constexpr int MCASTMGR_NAME_SIZE = 8;  // up to 7 characters, NUL-padded

// A group as added, changed and read: two groups are the same group when
// name, vid and MAC are all equal.
struct mcastmgr_addr_t {
    char name[MCASTMGR_NAME_SIZE];
    int32_t vid;
    uint8_t mac[6];
    upbmp ports;
};

// Stores a name text in a record's name field: NUL-padded, the first
// MCASTMGR_NAME_SIZE bytes without a terminator when it is that long.
void mcastmgr_name_set(char (&field)[MCASTMGR_NAME_SIZE], const char* name);

int mcastmgr_count_get();
// 0 with a fresh copy of the ports (the caller frees it); -11 past count.
int mcastmgr_get_by_index(int index, mcastmgr_addr_t* rec);
// -6 table full; -8 the same group exists; -11 no such VLAN or a port
// outside it; otherwise the chip's answer.
int mcastmgr_addr_add(const mcastmgr_addr_t* rec);
// -11 bad index, no such VLAN or a port outside it; otherwise the chip's
// answer. A chip failure part-way puts the group's previous ports back
// (best effort) and leaves the table as it was.
int mcastmgr_addr_modify(int index, const mcastmgr_addr_t* rec);
// Deletes the first group of vid and mac: -7 none; otherwise the chip's
// answer (the table changes only on 0).
int mcastmgr_addr_delete(int vid, const uint8_t mac[6]);
int mcastmgr_delete_all();
// 1 when a group of vid has the user port, else 0.
int mcastmgr_vlan_port_is_member(int vid, int uport);

// The chip's multicast entries as the manager drives them, one entry per
// (MAC, VLAN id); ports are user ports. Each answers a switch API code.
struct mcastmgr_chip_ops {
    int (*entry_get)(const uint8_t mac[6], int vid, upbmp* ports);  // -7: no entry
    int (*entry_add)(const uint8_t mac[6], int vid, const upbmp* ports);
    int (*ports_add)(const uint8_t mac[6], int vid, const upbmp* ports);
    int (*ports_remove)(const uint8_t mac[6], int vid, const upbmp* ports);
    int (*entry_remove)(const uint8_t mac[6], int vid);
};
// The VLAN facts the manager checks against: the VLAN manager's mode (0
// 802.1Q, 1 port-based), whether a VLAN exists, whether a port is in it.
struct mcastmgr_vlan_view {
    int (*mode)();
    int (*exists)(int vid);
    int (*port_is_member)(int vid, int uport);
};
// The logical-port multicast family and the VLAN manager; tests put
// others in their place (null restores these).
extern const mcastmgr_chip_ops mcastmgr_chip_bcmx;
void mcastmgr_chip_set(const mcastmgr_chip_ops* ops);
void mcastmgr_vlan_view_set(const mcastmgr_vlan_view* view);

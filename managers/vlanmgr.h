// The VLAN manager: the switch's table of VLANs (802.1Q mode) or port
// groups (port-based mode) with their member and untagged user ports and
// names, the VLAN mode, the change records it announces on "bcmDPC", and
// the per-port VLAN controls (protected port, drop of untagged frames,
// ingress filtering). Results are switch API codes unless said otherwise.
#pragma once
#include <cstdint>

#include "lport/bcmx.h"
#include "managers/mgr_log.h"
#include "managers/uport_map.h"

constexpr int VLANMGR_MAX = 256;        // VLANs in 802.1Q mode
constexpr int VLANMGR_PVLAN_MAX = 8;    // groups in port-based mode
constexpr int VLANMGR_NAME_MAX = 8;     // characters of a name
constexpr int VLANMGR_VID_FREE = 4095;  // vid of a free table entry
enum : int { VLANMGR_MODE_1Q = 0, VLANMGR_MODE_PORT = 1 };
enum : uint32_t { VLANMGR_EV_CREATE = 1, VLANMGR_EV_DELETE = 2, VLANMGR_EV_MODIFY = 3 };

// VLAN record for vyx_vlanmgr_set_named.
struct vyx_vlan_named_t {
    uint16_t vid;
    bcmx_lplist_t* members;
    bcmx_lplist_t* untagged;
    const char* name;
};

// Change record handed to the VLAN-change handlers on "bcmDPC". The bitmaps
// are copies for N user ports, freed after the handlers return; the old
// lists are allocated for a modification only.
struct vlanmgr_cb {
    uint32_t event;
    uint32_t vid;
    upbmp members;
    upbmp untagged;
    upbmp old_members;
    upbmp old_untagged;
    uint32_t reserved;
};
typedef void (*vlanmgr_handler_fn)(const vlanmgr_cb* rec);

// Table and membership. "port" is a user port 1..N. Bitmaps a call hands
// out are allocated for the caller, who frees them; an out bitmap must be
// zeroed or hold a bitmap of its own, which is released first.
void vyx_vlanmgr_init();
int vyx_vlanmgr_count_get();
int vyx_vlanmgr_exists(int vid);
int vyx_vlanmgr_vid_get(int index);
int vyx_vlanmgr_index_vid_get(int index);
int vyx_vlanmgr_hw_create(int vid);
// On -13 from the leaving-port checks `members` holds only the port that
// may not leave.
int vyx_vlanmgr_set(int vid, upbmp* members, const upbmp* untagged);
int vyx_vlanmgr_set_named(const vyx_vlan_named_t* rec, int force);
int vyx_vlanmgr_name_set(int vid, const char* name);
int vyx_vlanmgr_name_get(int vid, char* name);
int vyx_vlanmgr_ports_get(int vid, upbmp* members, upbmp* untagged);
int vyx_vlanmgr_ports_get_by_index(int index, upbmp* members, upbmp* untagged);
int vyx_vlanmgr_ports_get_by_index2(int index, upbmp* members, upbmp* untagged);
int vyx_vlanmgr_port_is_member(int vid, int port);
// BCM_E_BUSY for the management VLAN, which is never deleted.
int vyx_vlanmgr_delete(int vid);
int vyx_vlanmgr_delete_all();
int vyx_vlanmgr_delete_count_get();
int vyx_vlanmgr_default_vid_get();
int vyx_vlanmgr_lports_to_upbmp(const bcmx_lplist_t* list, upbmp* bmp);

// Modes: the mode in force, and the change to another (or the same) one;
// save = 1 also removes the static multicast groups and saves the group.
int vyx_vlanmgr_mode_get();
int vyx_vlanmgr_mode_set(int mode, int save);

// Change handlers, called in registration order.
int vyx_vlanmgr_handler_register(vlanmgr_handler_fn handler);
int vyx_vlanmgr_handler_unregister(vlanmgr_handler_fn handler);

// Port-based groups 1..8 (table entry group - 1).
int vyx_vlanmgr_pvlan_group_set(int group, const char* name, const upbmp* members);
int vyx_vlanmgr_pvlan_group_delete(int group);
int vyx_vlanmgr_name_get_by_index(int index, char* name);
int vyx_vlanmgr_members_get_by_index(int index, upbmp* members);
int vyx_vlanmgr_egress_mask_set(int port, const bcmx_lplist_t* list);
int vyx_vlanmgr_port_in_other_vlan(int group, int port);
int vyx_vlanmgr_port_pair_shared(int group, int port, int other);
int vyx_vlanmgr_pvlan_trunk_check(int vid, const upbmp* members, const upbmp* untagged);

// Per-port VLAN controls on a logical port (the chip's CPU and management
// ports are skipped with success).
int vyx_vlanmgr_protected_port_set(bcmx_lport_t port, int flag);
int vyx_vlanmgr_protected_port_get(bcmx_lport_t port, int* flag);
int vyx_vlanmgr_drop_non1q_set(bcmx_lport_t port, int flag);
int vyx_vlanmgr_drop_non1q_get(bcmx_lport_t port, int* flag);
int vyx_vlanmgr_ingress_filter_set(int port, int mode);
int vyx_vlanmgr_ingress_filter_get(int port, int* mode);

// Tests: back to the state before vyx_vlanmgr_init, every bitmap and list
// released (the mutexes are kept).
void vyx_vlanmgr_reset();

// Whether vid (not 1) is the management VLAN, which may not be deleted.
bool mgmt_vlan_is(int vid);
// Puts the CPU port back into the management VLAN and the DHCP relay VLANs
// (and out of VLAN 1 when neither is VLAN 1). A management VLAN that does
// not exist falls back to VLAN 1 and relay VLANs that do not exist are
// dropped, as a fresh board refuses them.
void cpu_port_vlans_refresh();

// The "mgmtvlan" item (the management VLAN id; loading it moves the CPU
// port of unit 0 into that VLAN).
struct serialize_access;
int mgmtvlan_serializer(int op, const serialize_access* access);

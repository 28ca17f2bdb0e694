// The feature managers as the system core calls them: VLAN, MAC table,
// MAC guard, port lock, trunk, multicast, port, QoS and storm control, and
// the system name, location, contact and management VLAN items.
#pragma once
#include <cstdint>

#include "core/settings.h"
#include "lport/bcmx.h"
#include "managers/mcastmgr.h"
#include "managers/portmgr.h"
#include "managers/system_name.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"

// VLAN record for vyx_vlanmgr_set_named.
struct vyx_vlan_named_t {
    uint16_t vid;
    bcmx_lplist_t* members;
    bcmx_lplist_t* untagged;
    const char* name;
};

// The switching items whose data the managers hold.
int vlan_serializer(int op, const serialize_access* a);
int protected_serializer(int op, const serialize_access* a);
int pvlan_serializer(int op, const serialize_access* a);
int l2_serializer(int op, const serialize_access* a);
int mirror_serializer(int op, const serialize_access* a);
int rate_serializer(int op, const serialize_access* a);
int qos_serializer(int op, const serialize_access* a);
int aging_serializer(int op, const serialize_access* a);
int mcast_serializer(int op, const serialize_access* a);
int macguard_serializer(int op, const serialize_access* a);
int lockport_serializer(int op, const serialize_access* a);
int noneq_serializer(int op, const serialize_access* a);
int ingressfilter_serializer(int op, const serialize_access* a);
int stat_serializer(int op, const serialize_access* a);

// The CPU port of unit 0 as a tagged member of a VLAN, or out of it.
int cpu_port_vlan_add(int vid);
int cpu_port_vlan_remove(int vid);

// What a call answers while a manager is not there.
constexpr int MGR_E_UNAVAILABLE = -16;

// ---- stand-in start
void vyx_vlanmgr_init();
int vyx_vlanmgr_mode_get();
int vyx_vlanmgr_mode_set(int mode, int flags);
int vyx_vlanmgr_exists(int vid);
int vyx_vlanmgr_port_is_member(int vid, int uport);
int vyx_vlanmgr_delete_all();
int vyx_vlanmgr_hw_create(int vid);
int vyx_vlanmgr_set_named(const vyx_vlan_named_t* rec, int flags);
int vyx_vlanmgr_lports_to_upbmp(const bcmx_lplist_t* list, upbmp* bmp);
int vyx_vlanmgr_pvlan_group_set(int group, const char* name, const upbmp* members);
int vyx_vlanmgr_count_get();
int vyx_vlanmgr_name_get_by_index(int index, char* name);
int vyx_vlanmgr_members_get_by_index(int index, upbmp* members);
int vyx_vlanmgr_protected_port_set(bcmx_lport_t port, int flag);
int vyx_vlanmgr_protected_port_get(bcmx_lport_t port, int* flag);
int vyx_vlanmgr_drop_non1q_set(bcmx_lport_t port, int flag);
int vyx_vlanmgr_drop_non1q_get(bcmx_lport_t port, int* flag);
int vyx_vlanmgr_ingress_filter_set(int port, int mode);
int vyx_vlanmgr_ingress_filter_get(int port, int* mode);
void fdbmgr_init();
int fdbmgr_static_count_get();
int fdbmgr_static_get(int index, bcmx_l2_addr_t* addr);
int fdbmgr_static_add(const bcmx_l2_addr_t* addr);
int fdbmgr_static_delete(const bcmx_l2_addr_t* addr);
int fdbmgr_static_exists(const bcmx_l2_addr_t* addr);
int vyx_secmacmgr_l2addr_count_get();
int vyx_secmacmgr_l2addr_get(int index, bcmx_l2_addr_t* addr);
int vyx_secmacmgr_l2addr_add(const bcmx_l2_addr_t* addr);
int vyx_secmacmgr_l2addr_delete(const bcmx_l2_addr_t* addr);
int vyx_secmacmgr_l2addr_exists(const bcmx_l2_addr_t* addr);
int vyx_secmacmgr_l2addr_maxnum_set(int max);
int vyx_secmacmgr_l2addr_maxnum_get(int* max);
int vyx_secmacmgr_enable_set(int mode);
int vyx_secmacmgr_enable_get(int* mode);
int vyx_secmacmgr_port_mode_set(bcmx_lport_t port, int mode);
int vyx_secmacmgr_port_mode_get(bcmx_lport_t port, int* mode);
int lockport_init();
int lockport_mode_set(bcmx_lport_t port, int mode, int limit);
int lockport_mode_get(bcmx_lport_t port, int* mode, int* limit);
int lockport_maclist_add(bcmx_lport_t port, const uint8_t mac[6]);
int lockport_static_get(int index, bcmx_lport_t* lport, int* port, uint8_t mac[6]);
int lockport_static_count_set(int total);
int lockport_static_count_get(bcmx_lport_t port);
void qosmgr_init();
int qosmgr_mode_set(int mode);
int qosmgr_mode_get(int* mode);
int qos_port_mod_priority_by_index(int port_index, int priority);
int qosmgr_port_priority_get_by_index(int port_index, int* priority);
int qosmgr_dscp_base_set_by_index(int dscp, int priority);
int qosmgr_dscp_base_get_by_index(int dscp, int* priority);
int qosmgr_tos_base_set_by_index(int tos, int priority);
int qosmgr_tos_base_get_by_index(int tos, int* priority);
int qosmgr_ip_base_cnt_get();
int qosmgr_ip_base_add(uint32_t addr, uint32_t mask, int priority);
int qosmgr_ip_base_delete_by_index(int index);
int qosmgr_ip_base_get_by_index(int index, uint32_t* addr, uint32_t* mask, int* priority);
int mgmtvlan_serializer(int op, const serialize_access* access);

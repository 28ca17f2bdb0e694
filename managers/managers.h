// The feature managers as the system core calls them: VLAN, MAC table,
// MAC guard, port lock, trunk, multicast, port, QoS and storm control, and
// the system name, location, contact and management VLAN items.
#pragma once
#include <cstdint>

#include "core/settings.h"
#include "lport/bcmx.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"

// Static multicast group record (28 bytes as the manager keeps it).
struct mcastmgr_addr_t {
    uint32_t word0;
    uint32_t word1;
    uint16_t vid;
    uint8_t mac[6];
    upbmp members;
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
void portmgr_init();
int portmgr_pvid_init();
int portmgr_pvid_set(int port_index, int pvid);
int portmgr_pvid_get(int port_index);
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
void trunkmgr_init();
int trunkmgr_trunk_set(int tid, const upbmp* members);
int trunkmgr_trunk_clear_all();
int trunkmgr_trunk_members_get(int tid, upbmp* members);
int trunk_l2_flush_on_change(int tid, uint32_t bmp0, uint32_t bmp1);
int mcastmgr_delete_all();
int mcastmgr_vlan_port_is_member(int vid, int uport);
int mcastmgr_addr_add(const mcastmgr_addr_t* rec);
int mcastmgr_get_by_index(int index, mcastmgr_addr_t* rec);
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
void storm_mode_init();
int storm_mode_set(uint8_t mode);
uint8_t storm_mode_get();
int sysname_serializer(int op, const serialize_access* access);
int syslocate_serializer(int op, const serialize_access* access);
int syscontact_serializer(int op, const serialize_access* access);

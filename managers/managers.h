// The feature managers as the system core calls them: VLAN, MAC table,
// MAC guard, port lock, trunk, multicast, port, QoS and storm control, and
// the system name, location, contact and management VLAN items.
#pragma once
#include <cstdint>

#include "core/settings.h"
#include "lport/bcmx.h"
#include "managers/fdbmgr.h"
#include "managers/lockport.h"
#include "managers/macguard.h"
#include "managers/qosmgr.h"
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
void trunkmgr_init();
int trunkmgr_trunk_set(int tid, const upbmp* members);
int trunkmgr_trunk_clear_all();
int trunkmgr_trunk_members_get(int tid, upbmp* members);
int trunk_l2_flush_on_change(int tid, uint32_t bmp0, uint32_t bmp1);
int mcastmgr_delete_all();
int mcastmgr_vlan_port_is_member(int vid, int uport);
int mcastmgr_addr_add(const mcastmgr_addr_t* rec);
int mcastmgr_get_by_index(int index, mcastmgr_addr_t* rec);
void storm_mode_init();
int storm_mode_set(uint8_t mode);
uint8_t storm_mode_get();
int sysname_serializer(int op, const serialize_access* access);
int syslocate_serializer(int op, const serialize_access* access);
int syscontact_serializer(int op, const serialize_access* access);

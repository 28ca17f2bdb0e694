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
#include "managers/mcastmgr.h"
#include "managers/portmgr.h"
#include "managers/qosmgr.h"
#include "managers/system_name.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"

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


// The registration functions of the agent's own MIB modules, in the files
// that hold them; the module list (snmp_modules.cpp) calls them in order on
// the agent thread.
#pragma once
#include <span>

#include "snmp/snmp_lib.h"

void snmpmod_system_init();      // "mibII/system"
void snmpmod_snmp_init();        // "mibII/snmp"
void snmpmod_ip_init();          // "ip"
void snmpmod_at_init();          // "atMIB"
void snmpmod_egp_init();         // "egp"
void snmpmod_interfaces_init();  // "interfaces"
void snmpmod_ifmib_init();       // "ifMib"
void snmpmod_dot3_init();        // "dot3"
void snmpmod_mau_init();         // "ifMauBasicGroup", "ifMauAutoNegGroup"
void snmpmod_lag_init();         // "dot3ad_agg"
void snmpmod_entity_init();      // "entity"
void snmpmod_rmon2_init();       // "rmon2_mib"
void snmpmod_radius_init();      // "radiusAuth", "radiusAcc"
void snmpmod_dot1x_init();       // "Dot1X"

// The write handlers of each module file, each with an instance it serves:
// the fuzz targets of the write paths call them as the library does.
struct snmpmod_writer {
    const char* object;
    WriteMethod* write;
    oid name[16];
    size_t name_len;
};
std::span<const snmpmod_writer> snmpmod_system_writers();  // system, snmp, ip, at
std::span<const snmpmod_writer> snmpmod_if_writers();      // interfaces, ifMib
std::span<const snmpmod_writer> snmpmod_ether_writers();   // dot3, MAU, LAG, entity
std::span<const snmpmod_writer> snmpmod_probe_writers();   // rmon2

// The registration functions of the agent's own MIB modules, in the files
// that hold them; the module list (snmp_modules.cpp) calls them in order on
// the agent thread.
#pragma once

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

// Stand-ins of the providers of the bridge and LLDP MIBs until they land;
// this file goes in the commit that brings them, so the two can never both
// link.
#include "snmp/snmp.h"

void snmpprov_lldp_register() {}

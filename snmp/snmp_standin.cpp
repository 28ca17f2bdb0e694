// Stand-in of the provider of the bridge MIBs until it lands; this file
// goes in the commit that brings it, so the two can never both link.
#include "snmp/snmp.h"

void snmpprov_bridge_register() {}

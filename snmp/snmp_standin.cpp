// Stand-ins of the SNMP providers that are not built yet; this file goes in
// the commit that brings them, so the two can never both link.
#include "snmp/snmp.h"

void snmpprov_bridge_register() {}
void snmpprov_lldp_register() {}

// The provider handlers of the modules that are not built yet refuse every
// item, as a handler does for a code outside its range.
#include "snmp/snmp_prov_internal.h"

unsigned snmpprov_dot3_request(snmpprov_request*) { return 1; }
unsigned snmpprov_mau_request(snmpprov_request*) { return 1; }
unsigned snmpprov_lag_request(snmpprov_request*) { return 1; }
unsigned snmpprov_entity_request(snmpprov_request*) { return 1; }
unsigned snmpprov_rmon2_request(snmpprov_request*) { return 1; }
unsigned snmpprov_radius_request(snmpprov_request*) { return 1; }
unsigned snmpprov_dot1x_request(snmpprov_request*) { return 1; }
void snmpprov_entity_init() {}
void snmpprov_probe_init() {}
void snmpprov_mau_init() {}

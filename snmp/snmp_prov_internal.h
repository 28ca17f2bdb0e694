// The provider's per-module handlers and start values, by file.
#pragma once
#include "snmp/snmp_prov.h"

unsigned snmpprov_dot3_request(snmpprov_request* r);    // EtherLike (module 2)
unsigned snmpprov_mau_request(snmpprov_request* r);     // MAU (module 5)
unsigned snmpprov_lag_request(snmpprov_request* r);     // link aggregation (module 6)
unsigned snmpprov_entity_request(snmpprov_request* r);  // entity (module 7)
unsigned snmpprov_rmon2_request(snmpprov_request* r);   // RMON2 probe configuration (module 8)
unsigned snmpprov_radius_request(snmpprov_request* r);  // RADIUS client (module 10)
unsigned snmpprov_dot1x_request(snmpprov_request* r);   // 802.1X (module 11)
void snmpprov_entity_init();
void snmpprov_probe_init();
void snmpprov_mau_init();

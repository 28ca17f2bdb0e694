// What the bridge provider's files share: the handlers by module id and
// the helpers they use (firmware side; no net-snmp header).
#pragma once
#include <cstdint>

#include "lport/bcmx_l2.h"
#include "snmp/bridge_prov.h"

unsigned snmpprov_dot1dbase_request(snmpprov_bridge_request* r);      // module 0
unsigned snmpprov_dot1dextbase_request(snmpprov_bridge_request* r);   // module 1
unsigned snmpprov_dot1dgarp_request(snmpprov_bridge_request* r);      // module 2
unsigned snmpprov_dot1dgmrp_request(snmpprov_bridge_request* r);      // module 3
unsigned snmpprov_dot1dpriority_request(snmpprov_bridge_request* r);  // module 4
unsigned snmpprov_dot1dstatic_request(snmpprov_bridge_request* r);    // module 5
unsigned snmpprov_dot1dstp_request(snmpprov_bridge_request* r);       // module 6
unsigned snmpprov_dot1dtp_request(snmpprov_bridge_request* r);        // module 7
unsigned snmpprov_dot1qbase_request(snmpprov_bridge_request* r);      // module 8
unsigned snmpprov_dot1qstatic_request(snmpprov_bridge_request* r);    // module 9
unsigned snmpprov_dot1qtp_request(snmpprov_bridge_request* r);        // module 10
unsigned snmpprov_dot1qvlan_request(snmpprov_bridge_request* r);      // module 11

// Hands the bridge modules' registrations to the agent's module list.
void snmpprov_bridge_modules_hook();
void snmpprov_bridge_block_add(snmpprov_bridge_request* r);

// A failed item: first octet and value cleared; answers 1.
unsigned bridge_fail(snmpprov_bridge_request* r);
int bridge_port_count();
// The logical port of user port 1..N.
bool bridge_lport(int uport, bcmx_lport_t* lp);
// A PortList of every port, (N + 7) / 8 octets.
void bridge_portlist_all(uint8_t* list);
// The provider's copy of the snapshot: the entry at a position, or nullptr.
const bcmx_l2_addr_t* bridge_entry(int pos);
int bridge_entry_count();
int bridge_snapshot_refresh();
void bridge_save(const char* item);
struct upbmp;
// PortList (octet k: ports 8k+1..8k+8, most significant bit first) to and
// from a user-port bitmap, for ports 1..N.
void bridge_portlist_from_upbmp(const upbmp* bmp, uint8_t* list);
void bridge_portlist_to_upbmp(const uint8_t* list, upbmp* bmp);

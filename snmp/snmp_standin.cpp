// Stand-ins of the SNMP agent integration until it lands; this file goes in
// the commit that brings the real agent, so the two can never both link.
// The agent starts nothing; the calls that change what the agent serves
// answer SNMP_E_UNAVAILABLE; the tables are held as the "snmp" item moves
// them, so saved settings survive.
#include "snmp/snmp.h"

void snmpprov_mib2_init() {}
void snmpprov_bridge_register() {}
void snmpprov_lldp_register() {}
void snmpmgr_init() {}
void snmpmgr_agent_reset() {}
void snmpmgr_defaults_set() {}
void snmpmgr_apply_all() {}
void snmpmgr_unapply_all() {}
int snmpmgr_engineid_apply(const char*) { return SNMP_E_UNAVAILABLE; }
void snmpmgr_bytes_to_hex(char* text, const uint8_t*, int) {
    if (text) text[0] = 0;
}
int snmpmgr_macaddr_parse(const char*, uint8_t*) { return SNMP_E_UNAVAILABLE; }
int snmpmgr_port_linktrap_set(int, int) { return SNMP_E_UNAVAILABLE; }
int snmpmgr_port_linktrap_get(int, int* flag) {
    if (flag) *flag = 0;
    return SNMP_E_UNAVAILABLE;
}

namespace {
snmpmgr_tables_t tables_standin{};
}
snmpmgr_tables_t* snmpmgr_tables() { return &tables_standin; }

// Stand-ins of the SNMP agent integration until it lands (weak, so the real code replaces them).
#include "snmp/snmp.h"

__attribute__((weak)) void cyg_net_snmp_init() { }
__attribute__((weak)) void snmpprov_mib2_init() { }
__attribute__((weak)) void snmpprov_bridge_register() { }
__attribute__((weak)) void snmpprov_lldp_register() { }
__attribute__((weak)) void snmpmgr_init() { }
__attribute__((weak)) void snmpmgr_agent_reset() { }
__attribute__((weak)) void snmpmgr_defaults_set() { }
__attribute__((weak)) void snmpmgr_apply_all() { }
__attribute__((weak)) void snmpmgr_unapply_all() { }
__attribute__((weak)) int snmpmgr_engineid_apply(const char* hex) { return 0; }
__attribute__((weak)) void snmpmgr_bytes_to_hex(char* text, const uint8_t* bytes, int n) { }
__attribute__((weak)) int snmpmgr_macaddr_parse(const char* text, uint8_t mac[6]) { return 0; }
__attribute__((weak)) int snmpmgr_port_linktrap_set(int uport, int flag) { return 0; }
__attribute__((weak)) int snmpmgr_port_linktrap_get(int uport, int* flag) { return 0; }

namespace {
snmpmgr_tables_t tables_standin{};
}
__attribute__((weak)) snmpmgr_tables_t* snmpmgr_tables() { return &tables_standin; }

// The SNMP agent integration as the system core calls it: agent start, the
// data providers and the SNMP settings manager with its tables.
#pragma once
#include "core/settings.h"
#include <cstdint>

constexpr int SNMPMGR_ROWS = 10;
constexpr int SNMPMGR_GROUP_SIZE = 56;
constexpr int SNMPMGR_USER_SIZE = 124;
constexpr int SNMPMGR_COMMUNITY_SIZE = 64;
constexpr int SNMPMGR_TRAP_SIZE = 56;
constexpr int SNMPMGR_ENGINEID_MAX = 33;

// The settings manager's tables as the "snmp" item moves them.
struct snmpmgr_tables_t {
    uint8_t engineid_default;
    uint32_t engineid_len;
    uint8_t engineid[SNMPMGR_ENGINEID_MAX];
    uint32_t group_count;
    uint8_t groups[SNMPMGR_ROWS][SNMPMGR_GROUP_SIZE];
    uint32_t user_count;
    uint8_t users[SNMPMGR_ROWS][SNMPMGR_USER_SIZE];
    uint32_t community_count;
    uint8_t communities[SNMPMGR_ROWS][SNMPMGR_COMMUNITY_SIZE];
    uint32_t trap_count;
    uint8_t traps[SNMPMGR_ROWS][SNMPMGR_TRAP_SIZE];
    uint8_t traps_on;
    uint8_t authtraps_on;
    uint8_t snmp_on;
};
snmpmgr_tables_t* snmpmgr_tables();

// The "snmp" and "snmp_engineid" items.
int snmp_serializer(int op, const serialize_access* a);
int snmp_engineid_serializer(int op, const serialize_access* a);

// What a call answers while the agent is not there.
constexpr int SNMP_E_UNAVAILABLE = -16;

// ---- stand-in start
void cyg_net_snmp_init();
void snmpprov_mib2_init();
void snmpprov_bridge_register();
void snmpprov_lldp_register();
void snmpmgr_init();
void snmpmgr_agent_reset();
void snmpmgr_defaults_set();
void snmpmgr_apply_all();
void snmpmgr_unapply_all();
int snmpmgr_engineid_apply(const char* hex);
void snmpmgr_bytes_to_hex(char* text, const uint8_t* bytes, int n);
int snmpmgr_macaddr_parse(const char* text, uint8_t mac[6]);
int snmpmgr_port_linktrap_set(int uport, int flag);
int snmpmgr_port_linktrap_get(int uport, int* flag);

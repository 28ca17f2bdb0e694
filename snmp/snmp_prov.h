// The request block of the MIB-II provider (channel key (1,6)) and the
// helpers the MIB modules share with it. Plain types only: both the modules
// (agent thread, net-snmp headers) and the provider (firmware headers)
// include it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SNMPPROV_OCTETS = 256;
constexpr int SNMPPROV_OID_MAX = 20;
constexpr int SNMPPROV_MODULES = 12;

// One request: module id, operation (0 get, 1 set), item code, index (the
// user port for per-port items), value, octets, object identifier and the
// status word (1: the provider failed the request).
struct snmpprov_request {
    uint32_t module;
    uint32_t op;
    uint32_t item;
    int32_t index;
    int32_t value;
    uint8_t octets[SNMPPROV_OCTETS];
    uint32_t oid[SNMPPROV_OID_MAX];
    uint32_t status;
};
enum : uint32_t { SNMPPROV_GET = 0, SNMPPROV_SET = 1 };
enum : uint32_t {
    SNMPPROV_MOD_SYSTEM = 0,
    SNMPPROV_MOD_INTERFACES = 1,
    SNMPPROV_MOD_DOT3 = 2,
    SNMPPROV_MOD_AT = 3,
    SNMPPROV_MOD_EGP = 4,
    SNMPPROV_MOD_MAU = 5,
    SNMPPROV_MOD_LAG = 6,
    SNMPPROV_MOD_ENTITY = 7,
    SNMPPROV_MOD_RMON2 = 8,
    SNMPPROV_MOD_IFMIB = 9,
    SNMPPROV_MOD_RADIUS = 10,
    SNMPPROV_MOD_DOT1X = 11,
};

// The (1,6) callback: 1 for a missing block or a module id of 12 or more,
// else the module handler's result (0 done, 1 refused or failed).
unsigned snmpprov_mib2_server(int major, int minor, void* block, void* client);

// Posts one request on (1,6) after clearing its status; the answer is in
// the block when it returns.
void snmpprov_post(snmpprov_request* req);
// A zeroed block of a module, filled with module, operation, item, index
// and value, posted; the block holds the answer.
snmpprov_request snmpprov_ask(uint32_t module, uint32_t op, uint32_t item, int32_t index, int32_t value = 0);

// A module's request block, allocated once under the module's tag, with
// its module id set.
snmpprov_request* snmpprov_block_alloc(const char* tag, uint32_t module);
// Clears the module's block, fills it and posts it; the answer is in it.
snmpprov_request* snmpprov_block_ask(snmpprov_request* r, uint32_t item, int32_t index, uint32_t op = SNMPPROV_GET,
                                     int32_t value = 0);

// The switch MAC address plus an offset (carry into the octets before the
// last, never into the first).
void snmpprov_port_macaddr_get(int offset, uint8_t mac[6]);

// Cached counts and settings the modules ask for.
int snmpglue_port_count_get();
int snmpglue_trunk_group_count_get();
int snmpglue_radius_auth_server_count_get();
int snmpglue_radius_acc_server_count_get();
int snmpglue_vlan_mode_get();
int snmpglue_authtraps_get(long* out);
int snmpglue_authtraps_set(long v);
int snmpglue_ip_default_ttl_set(long v);
int snmpglue_ip_forwarding_set(long v);

// PortList helpers (octet k holds ports 8k+1..8k+8, most significant bit
// first).
int snmpglue_portlist_next_set(const uint8_t* list, int from, int limit);
void snmpprov_portlist_set(uint8_t* list, int position);
void snmpprov_portlist_reverse(uint8_t* list);
int snmpprov_bit_next_set(const uint8_t* list, int from, int limit);

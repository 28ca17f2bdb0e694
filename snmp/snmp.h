// The SNMP agent integration as the system core calls it: agent start, the
// data providers and the SNMP settings manager with its tables.
#pragma once
#include "core/settings.h"
#include <cstddef>
#include <cstdint>

constexpr int SNMPMGR_ROWS = 10;
constexpr int SNMPMGR_GROUP_SIZE = 56;
constexpr int SNMPMGR_USER_SIZE = 124;
constexpr int SNMPMGR_COMMUNITY_SIZE = 64;
constexpr int SNMPMGR_TRAP_SIZE = 56;
constexpr int SNMPMGR_ENGINEID_MAX = 33;
// The longest user name the agent serves: its access control takes
// security names of 32 characters at most.
constexpr size_t SNMPMGR_VACM_NAME_MAX = 32;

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

// ---------------------------------------------------------------- records
// The records as they lie in the tables (32-bit words little-endian; texts
// NUL-terminated inside their fields). Read and write them with the typed
// accessors below, which read texts bounded by their fields.
struct snmpmgr_group_entry {
    uint32_t number;
    char name[36];
    uint32_t model;  // 1 v1, 2 v2c, 3 usm
    uint32_t level;  // 2 authentication, else none
    uint32_t read;   // 1 view "default", else "no_read"
    uint32_t write;  // 1 view "default", else "no_write"
};
struct snmpmgr_user_entry {
    uint32_t number;
    char name[36];
    uint32_t group;  // index of the group record
    uint32_t model;
    uint32_t auth;  // 0 none, 1 MD5, 2 SHA
    char phrase[35];  // the stored field is 34 bytes: a 34-character phrase fills it without NUL
    uint8_t engineid[34];
    uint32_t engineid_len;
};
struct snmpmgr_community_entry {
    uint32_t number;
    char community[36];
    uint32_t group;
    uint32_t reserved;
    char source[16];
};
struct snmpmgr_trap_entry {
    uint32_t number;
    char host[16];
    char community[35];  // the stored field is 34 bytes, as the phrase's
    uint8_t flags;    // bit 0 boot traps, bit 1 link traps
    uint8_t version;  // 1 SNMPv1, 2 SNMPv2c
};
enum : int { SNMPMGR_KIND_GROUP = 0, SNMPMGR_KIND_USER = 1, SNMPMGR_KIND_COMMUNITY = 2, SNMPMGR_KIND_TRAP = 3 };

// The tables' lock (recursive). The item's serialiser and callers that
// write record fields directly hold it; the operations below take it
// themselves. Never held while waiting for the agent.
void snmpmgr_lock();
void snmpmgr_unlock();
struct snmpmgr_guard {
    snmpmgr_guard() { snmpmgr_lock(); }
    ~snmpmgr_guard() { snmpmgr_unlock(); }
    snmpmgr_guard(const snmpmgr_guard&) = delete;
    snmpmgr_guard& operator=(const snmpmgr_guard&) = delete;
};

// Record i (0-based) of a table: 0, or -1 outside the table's 10 places.
int snmpmgr_group_get(int i, snmpmgr_group_entry* out);
int snmpmgr_group_put(int i, const snmpmgr_group_entry& e);
int snmpmgr_user_get(int i, snmpmgr_user_entry* out);
int snmpmgr_user_put(int i, const snmpmgr_user_entry& e);
int snmpmgr_community_get(int i, snmpmgr_community_entry* out);
int snmpmgr_community_put(int i, const snmpmgr_community_entry& e);
int snmpmgr_trap_get(int i, snmpmgr_trap_entry* out);
int snmpmgr_trap_put(int i, const snmpmgr_trap_entry& e);

// ---------------------------------------------------------------- operations
// Table operations (index i 0-based; record number n = i + 1). The add
// operations refuse an eleventh record with -1; callers check duplicates
// with snmpmgr_entry_exists. Changes of the agent are queued for the agent
// thread in call order.
int snmpmgr_entry_exists(int kind, const char* a, const char* b);
// A community (of access or of a trap station) needs a text with more than
// blanks in it: a blank one looks like none on every list and in the
// backup text. Every path that sets one checks it.
bool snmpmgr_community_text_ok(const char* text);
int snmpmgr_group_add(const snmpmgr_group_entry& e, int* index);
int snmpmgr_group_delete(int n);
int snmpmgr_group_apply(int i);
int snmpmgr_group_unapply(const snmpmgr_group_entry& e);
void snmpmgr_comgroup_add(int group_index);
void snmpmgr_comgroup_delete(int i);
// Removes a row and leaves the group index of the rows behind as it is (a
// group edited to another version, whose place in the group table stays).
void snmpmgr_comgroup_remove_row(int i);
int snmpmgr_comgroup_count();
int snmpmgr_comgroup_get(int i, int* group_index, char* name, size_t size);
int snmpmgr_user_add(const snmpmgr_user_entry& e, int* index);
int snmpmgr_user_delete(int n);
int snmpmgr_user_apply(int i);
int snmpmgr_user_unapply(const snmpmgr_user_entry& e);
int snmpmgr_community_add(const snmpmgr_community_entry& e, int* index);
int snmpmgr_community_delete(int n);
int snmpmgr_community_apply(int i);
int snmpmgr_community_apply_all();
int snmpmgr_community_unapply_all();
int snmpmgr_trap_add(const snmpmgr_trap_entry& e, int* index);
int snmpmgr_trap_delete(int n);
int snmpmgr_trap_apply(int i);
int snmpmgr_trap_apply_all();
int snmpmgr_trap_unapply_all();
int snmpmgr_notify_set(int traps, int authtraps);
int snmpmgr_notify_get(int* traps, int* authtraps);
void snmpmgr_port_linktrap_init();
// A trap: 0-4 generic (2 and 3 with ifIndex.uport). no_easy set skips 0, 1
// and 4. Queued; never waits.
int snmpmgr_trap_send(int trap, int uport, int no_easy);
// The authenticationFailure trap for a refusal of `source` (IPv4, network
// order), bounded per source and in all (snmpagent_auth_failure_trap_send).
int snmpmgr_auth_failure_trap_send(uint32_t source);
// The uptime (hundredths) of the port's last link change as the link-change
// callback saw it; 0 before any.
uint32_t snmpmgr_port_lastchange_get(int uport);
// The link-change callback and the deferred traps it queues.
struct bcm_port_info_t;
void snmpmgr_linkscan_cb(int lport, bcm_port_info_t* info);

// Text helpers.
char snmpmgr_hex_digit_char(int v);
int snmpmgr_hex_digit_value(char c);
int snmpmgr_hex_string_check(const char* text);
int snmpmgr_hex_to_macaddr(const char* text, uint8_t mac[6]);

// The data providers' start (MIB request channel key (1,6)) and the other
// providers' registrations; start-up order as the services start.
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

// Deletes the users and communities of group n (1-based) and points those
// of later groups at their group's index after n is gone; the communities
// left are pushed into the agent again. Called before the group's delete.
void snmpmgr_group_members_delete(int n);
// The engine ID of the settings (bytes and count): what the agent uses.
int snmpmgr_engineid_get(uint8_t* out, int size);
// Stores the engine ID as the bytes of "800007e504" followed by the hex
// text, count bytes of it (the count snmpmgr_engineid_apply answered).
void snmpmgr_engineid_store(const char* hex, int count);

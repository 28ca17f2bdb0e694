// The request block of the LLDP MIB modules (channel key (1,7)) and the
// LLDP provider that answers it from the LLDP agent. Plain types only: the
// modules (agent thread, net-snmp headers) and the provider (firmware
// headers) both include it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SNMPPROV_LLDP_DATA = 1084;
constexpr int SNMPPROV_LLDP_TABLES = 24;  // table ids 0..23

// One request. The module sets table id, selector, operation and the index
// fields; the handler writes status (the agent's result, 0 success) and,
// only on success, value and data. Texts in data are NUL-terminated and
// their length is in value.
struct snmpprov_lldp_request {
    uint32_t table;
    uint32_t selector;
    uint32_t op;    // 1 set, anything else get
    uint32_t mark;  // time filter of the remote tables, 0 every neighbour
    int32_t port;   // 0-based port index (low 16 bits used)
    int32_t remote; // 0-based neighbour index on the port
    int32_t sub;    // 0-based entry of a list (address, VLAN, policy ...)
    int32_t status;
    int32_t value;
    uint8_t data[SNMPPROV_LLDP_DATA];
};
static_assert(sizeof(snmpprov_lldp_request) == 1120, "the block's size is part of its contract");
enum : uint32_t { SNMPPROV_LLDP_GET = 0, SNMPPROV_LLDP_SET = 1 };

// A module's block, allocated once (tag "lldp_parms") and remembered: the
// provider answers only blocks handed out here, so a block of another
// module posted on the same key passes untouched. Null when the table of
// blocks is full or memory is out.
snmpprov_lldp_request* snmpprov_lldp_block_alloc();

// The (1,7) callback: 1 without touching anything for a block that is not
// one of ours, a table id of 24 or more or one not served; else the
// handler's result (0 served, 1 selector not the handler's).
unsigned snmpprov_lldp_server(int major, int minor, void* block, void* client);

// Posts a block on (1,7) (every provider of the key sees it).
void snmpprov_lldp_post(snmpprov_lldp_request* r);

// Decodes the BER contents of an object identifier (no tag, no length)
// into sub-identifiers: their count, or -1 when the bytes are not a whole
// identifier of at most `max` sub-identifiers each fitting 32 bits.
int snmpprov_lldp_oid_decode(const uint8_t* ber, int len, uint32_t* out, int max);

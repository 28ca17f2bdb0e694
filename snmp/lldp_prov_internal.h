// What the LLDP provider's files share: the handler signature, the answer
// helpers and the handlers of each table id.
#pragma once
#include <cstddef>
#include <cstdint>

#include "snmp/lldp_prov.h"

// A handler answers its own selectors (0) and leaves every other one
// untouched (1).
typedef unsigned (*lldp_handler)(snmpprov_lldp_request* r);

namespace lldpprov {

inline uint16_t port_of(const snmpprov_lldp_request* r) { return uint16_t(uint32_t(r->port) & 0xFFFF); }
inline bool is_set(const snmpprov_lldp_request* r) { return r->op == SNMPPROV_LLDP_SET; }

// Status, and the value only when the agent answered 0.
unsigned answer(snmpprov_lldp_request* r, int rc, long value);
// Status, and on success `n` octets into data (cut to the data area) with
// their count in value.
unsigned answer_bytes(snmpprov_lldp_request* r, int rc, const void* p, size_t n);
// Status, and on success the text of at most `size` characters that starts
// at p (it need not be terminated) into data with its NUL, its length in
// value.
unsigned answer_text(snmpprov_lldp_request* r, int rc, const char* p, size_t size);
// Status, and on success the BER object identifier as 32-bit
// sub-identifiers in data, value their length in bytes (0.0 when the bytes
// are not an identifier).
unsigned answer_oid(snmpprov_lldp_request* r, int rc, const uint8_t* ber, int len);
// The setter's result into status; "LLDP" saved when it is 0.
unsigned answer_set(snmpprov_lldp_request* r, int rc);

// BITS carried in one octet: the agent's bit i is MIB bit i (0x80 >> i).
uint8_t bits_reverse(uint8_t v);
// TruthValue of an agent flag: 1 (true) when it is 1, else 2.
inline long truth(uint32_t flag) { return flag == 1 ? 1 : 2; }
// TruthValue of a flag bit or word: 1 when any bit is set, else 2.
inline long truth_any(uint32_t flag) { return flag != 0 ? 1 : 2; }

unsigned admin_status(snmpprov_lldp_request* r);      // 1
unsigned notification(snmpprov_lldp_request* r);      // 2
unsigned configuration(snmpprov_lldp_request* r);     // 3
unsigned rx_statistics(snmpprov_lldp_request* r);     // 4
unsigned tx_statistics(snmpprov_lldp_request* r);     // 5
unsigned local_data(snmpprov_lldp_request* r);        // 6
unsigned remote_data(snmpprov_lldp_request* r);       // 7
unsigned med_config(snmpprov_lldp_request* r);        // 9
unsigned med_policy(snmpprov_lldp_request* r);        // 10
unsigned med_inventory(snmpprov_lldp_request* r);     // 11
unsigned med_location(snmpprov_lldp_request* r);      // 13
unsigned med_pse(snmpprov_lldp_request* r);           // 14
unsigned med_pd(snmpprov_lldp_request* r);            // 15
unsigned med_remote(snmpprov_lldp_request* r);        // 16
unsigned dot1_config(snmpprov_lldp_request* r);       // 18
unsigned dot1_local(snmpprov_lldp_request* r);        // 19
unsigned dot1_remote(snmpprov_lldp_request* r);       // 20
unsigned dot3_config(snmpprov_lldp_request* r);       // 21
unsigned dot3_local(snmpprov_lldp_request* r);        // 22
unsigned dot3_remote(snmpprov_lldp_request* r);       // 23

}  // namespace lldpprov

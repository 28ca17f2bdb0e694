// What the fuzz targets of the SNMP write paths share: a value in the form
// the agent library hands to a write method, and the library's phases of
// one SET on one object.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "snmp/snmp_lib.h"

namespace snmpfuzz {

// The library's forms: an integer arrives as a long, an object identifier
// as whole sub-identifiers, anything else as its octets. `unsigned32` cuts
// the unsigned types to 32 bits as the library's decoder does.
struct LibraryValue {
    std::vector<uint8_t> bytes;
    size_t len;
};
inline LibraryValue library_value(u_char type, const uint8_t* data, size_t size, bool unsigned32) {
    LibraryValue v{std::vector<uint8_t>(data, data + size), size};
    if (type == ASN_INTEGER || type == ASN_COUNTER || type == ASN_UNSIGNED) {
        long n = 0;
        if (v.len) std::memcpy(&n, v.bytes.data(), std::min(v.len, sizeof n));
        if (unsigned32 && type != ASN_INTEGER) n = long(static_cast<unsigned long>(n) & 0xFFFFFFFFul);
        v.bytes.assign(reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + sizeof n);
        v.len = sizeof n;
    } else if (type == ASN_OBJECT_ID) {
        v.len -= v.len % sizeof(oid);
        v.bytes.resize(v.len);
    }
    v.bytes.resize(std::max(v.bytes.size(), sizeof(long)));  // room the library's buffers always have
    return v;
}

// RESERVE1 to COMMIT while each succeeds, UNDO after a refusal; the first
// error. FREE is the caller's: the targets differ on when it comes.
inline int set_phases(WriteMethod* write, LibraryValue& v, u_char type, oid* name, size_t name_len) {
    int err = SNMP_ERR_NOERROR;
    for (int phase : {RESERVE1, RESERVE2, ACTION, COMMIT}) {
        err = write(phase, v.bytes.data(), type, v.len, nullptr, name, name_len);
        if (err != SNMP_ERR_NOERROR) break;
    }
    if (err != SNMP_ERR_NOERROR) write(UNDO, v.bytes.data(), type, v.len, nullptr, name, name_len);
    return err;
}

}  // namespace snmpfuzz

// The machinery the four LLDP MIB modules share (agent thread only): a
// module is a table of column descriptions, one per magic number; one find
// function walks any of them and one write function serves every writable
// object by its description.
#pragma once
#include <cstdint>
#include <span>

#include "snmp/lldp_prov.h"
#include "snmp/snmp_lib.h"
#include "snmp/snmp_modules.h"

namespace lldpmib {

// How the instances of a column are found.
enum rows_kind : uint8_t {
    ROWS_SCALAR,       // .0
    ROWS_PORT,         // user port 1..N
    ROWS_ONE,          // the single index 1
    ROWS_NONE,         // no instance ever
    ROWS_LOCAL_LIST,   // per port: user port, entry
    ROWS_REMOTE,       // per neighbour: time mark, user port, remote index
    ROWS_REMOTE_LIST,  // per neighbour: time mark, user port, remote index, entry
};

// Lists: `count` (a selector of `table`) gives the number of entries of a
// port or neighbour; `entry` gives entry n's index value, or 0 when the
// index is n + 1. Without `count` there is one entry, read with `entry`.
// With `octets` the index goes on with the entry's address octets, read
// with that selector (management addresses). `port0`: the list is the
// switch's, asked of port 0 and indexed without a port.
struct rows {
    rows_kind kind;
    uint8_t table = 0;
    uint16_t count = 0;
    uint16_t entry = 0;
    uint16_t octets = 0;
    bool port0 = false;
};

// How a column's answer is made of the provider's value and data.
enum form : uint8_t {
    FORM_INT,      // value, signed
    FORM_UINT,     // value as Counter32, Gauge32, TimeTicks
    FORM_OCTET,    // the value's low octet as a one-octet string
    FORM_VALUE4,   // the value's four bytes, low octet first
    FORM_BYTES,    // value-many octets of data (texts too)
    FORM_OID,      // value / 4 sub-identifiers of data
    FORM_DATA2,    // the first two octets of data
    FORM_INDEX,    // index sub-identifier `index` of the instance
};

// An index column whose row exists without a request of its own names the
// table id and selector that prove the row readable (nothing while LLDP is
// stopped); table id 0 asks nothing.
struct column {
    uint8_t table;
    uint16_t selector;
    form answer;
    const rows* where;
    WriteMethod* write = nullptr;
    uint8_t index = 0;
};

// A module: its block and its columns by magic number.
struct mib_module {
    const char* name;
    snmpprov_lldp_request* block;
    std::span<const column> columns;
};

// The find function of every variable of `m`.
u_char* find(mib_module& m, struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
             WriteMethod** write);

// What a writable object accepts and where its set goes.
enum write_kind : uint8_t {
    WRITE_INT,       // INTEGER in lo..hi
    WRITE_UNSIGNED,  // Gauge32 in lo..hi
    WRITE_OCTET,     // OCTET STRING of at most one octet: its first octet
    WRITE_PORTLIST,  // OCTET STRING of exactly (N + 7) / 8 octets
    WRITE_REFUSED,   // OCTET STRING of at most one octet, never applied
};
struct write_spec {
    mib_module* owner;
    write_kind kind;
    uint8_t table;
    uint16_t selector;
    long lo = 0, hi = 0;
    bool per_port = false;  // the instance's last sub-identifier is the user port
};
int write(const write_spec& w, int action, const u_char* value, u_char type, size_t len, const oid* name,
          size_t name_len);

template <const write_spec& W>
int writer(int action, u_char* value, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    return write(W, action, value, type, len, name, name_len);
}

// Posts one request of the module's block: cleared, filled, posted. The
// answer is in the block; true when its status is 0.
bool ask(mib_module& m, uint32_t table, uint32_t selector, int32_t port = 0, uint32_t mark = 0, int32_t remote = 0,
         int32_t sub = 0);

// Each module's writable objects, as instances.
std::span<const snmpmod_writer> basic_writers();
std::span<const snmpmod_writer> dot_writers();
std::span<const snmpmod_writer> med_writers();

}  // namespace lldpmib

// The writable objects of the four modules (the set-path fuzz target).
std::span<const snmpmod_writer> lldpmib_writers();

// Instance reads for the user interfaces: they go through
// `rmonprobe_applop_get`, the probe's entry for readers outside the MIB
// module, and never touch the tables themselves.
#include "rmon/rmon_inst.h"

rmon_inst::rmon_inst(uint32_t group, uint32_t table, uint32_t column, uint32_t index)
    : name{1, 3, 6, 1, 2, 1, 16, group, table, 1, column, index, 0}, len(12) {}
rmon_inst::rmon_inst(uint32_t group, uint32_t table, uint32_t column, uint32_t index, uint32_t second)
    : name{1, 3, 6, 1, 2, 1, 16, group, table, 1, column, index, second}, len(13) {}

bool rmon_inst::in(uint32_t group, uint32_t table, uint32_t column) const {
    return len > RMON_OID_INDEX && name[RMON_OID_GROUP] == group && name[RMON_OID_TABLE] == table &&
           name[RMON_OID_ENTRY] == 1 && name[RMON_OID_COLUMN] == column;
}

rmon_reading rmon_inst_read(rmon_inst& at, int exact, uint8_t type, void* data, uint16_t capacity) {
    // The selector names group, table and column; the instance buffer holds
    // the name and receives the row found.
    const uint32_t selector[12] = {1, 3, 6, 1, 2, 1, 16, at.name[RMON_OID_GROUP], at.name[RMON_OID_TABLE], 1,
                                   at.name[RMON_OID_COLUMN], 0};
    oid_val v{type, capacity, data};
    oid_val* vp = &v;
    uint32_t exception = 0;
    int result = 0;
    rmonprobe_applop_param p{0, selector, 12, at.name, &at.len, exact, &vp, &exception, &result};
    const int r = rmonprobe_applop_get(&p);
    rmon_reading out{RMON_READ_OK, exception, result, v.type, v.length};
    if (exception != 0) out.state = RMON_READ_SNMP_ERROR;
    else if (r != 0 || result != 0) out.state = RMON_READ_FAILED;
    return out;
}

rmon_reading rmon_inst_read_u32(rmon_inst& at, int exact, uint32_t* out) {
    uint32_t word = 0;
    const rmon_reading got = rmon_inst_read(at, exact, RMON_ASN_INTEGER, &word, 4);
    if (got.ok()) *out = word;
    return got;
}

rmon_reading rmon_inst_read_text(rmon_inst& at, int exact, char* out, int size) {
    if (size < 1) return {RMON_READ_FAILED, 0, 0, RMON_ASN_OCTET_STR, 0};
    out[0] = 0;
    const rmon_reading got = rmon_inst_read(at, exact, RMON_ASN_OCTET_STR, out, uint16_t(size - 1));
    if (got.ok()) out[got.length < size ? got.length : size - 1] = 0;
    return got;
}

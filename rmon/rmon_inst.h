// One RMON object instance and its reads through the probe's application
// entry, as an SNMP manager would read it: what the command line and the
// web pages share to show the probe's tables.
#pragma once
#include <cstdint>

#include "rmon/rmon.h"

// An instance name 1.3.6.1.2.1.16.group.table.1.column.index[.second].
struct rmon_inst {
    uint32_t name[RMON_OID_MAX];
    uint16_t len;
    rmon_inst(uint32_t group, uint32_t table, uint32_t column, uint32_t index);
    rmon_inst(uint32_t group, uint32_t table, uint32_t column, uint32_t index, uint32_t second);
    // The name (after a get-next) is still in this table and column.
    bool in(uint32_t group, uint32_t table, uint32_t column) const;
    uint32_t index() const { return name[RMON_OID_INDEX]; }
    // The data-table index; 0 for a name without one.
    uint32_t second() const { return len > RMON_OID_SECOND ? name[RMON_OID_SECOND] : 0; }
};

// What a read found: delivered, the probe's error word (an SNMP error), or
// a failed call.
enum rmon_read_state { RMON_READ_OK, RMON_READ_SNMP_ERROR, RMON_READ_FAILED };
struct rmon_reading {
    rmon_read_state state;
    uint32_t exception;  // the error word, 0 when none
    int result;          // the column handler's return
    uint8_t type;
    uint16_t length;  // bytes, or sub-identifiers for an OBJECT IDENTIFIER
    bool ok() const { return state == RMON_READ_OK; }
};

// One read with a value record of the caller's type and capacity (bytes;
// sub-identifiers for an object identifier), exact or to the next row (the
// instance then names the row found, or the next column when none was).
rmon_reading rmon_inst_read(rmon_inst& at, int exact, uint8_t type, void* data, uint16_t capacity);
// An INTEGER-like column (INTEGER, Counter32, TimeTicks); *out is set only
// when the value was delivered.
rmon_reading rmon_inst_read_u32(rmon_inst& at, int exact, uint32_t* out);
// A text column into `out` of `size` bytes, terminated (empty when not
// delivered); fails without a read when size is below 1.
rmon_reading rmon_inst_read_text(rmon_inst& at, int exact, char* out, int size);

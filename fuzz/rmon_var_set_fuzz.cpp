// Column writes through the access interface, as the MIB module, the pages,
// the command line and the "rmon" item make them: each record names a table,
// a column, an index and an action (check, nothing, commit) with a value of
// any type and length; a record may first create, enable or disable the row
// so that writes reach rows in every state. Every write is read back.
#include <cstdint>

#include "fuzz/rmon_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rmonfuzz::tables();
    frame_reader r(data, size);
    static constexpr uint32_t kGroups[][2] = {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {9, 1}, {9, 2}};
    while (r.remaining() >= 6) {
        const uint8_t sel = r.get_u8();
        const uint32_t group = kGroups[sel % 6][0], table = kGroups[sel % 6][1];
        const uint32_t var_id = r.get_u8() % 24;
        const uint32_t index = r.get_u8() % 70;
        const uint8_t action = r.get_u8();
        rmonfuzz::value_in in;
        if (!rmonfuzz::read_value(r, in)) break;
        uint32_t err = 0;
        if (action & 0x80) {
            uint32_t status = (action >> 4) & 7;
            oid_val s{RMON_ASN_INTEGER, 4, &status};
            rmonprobe_entry_status_set(group, table, index, &s, &err);
        }
        rmonprobe_var_set(group, table, var_id, index, &in.v, 1 + action % 3, &err);
        uint32_t name[RMONPROBE_OID_BUF] = {1, 3, 6, 1, 2, 1, 16, group, table, 1, var_id + 1, index, 1};
        uint16_t len = 13;
        uint8_t out[512];
        oid_val v{in.v.type, 128, out};
        rmonprobe_var_get(group, table, var_id, name, &len, &v, action & 1, &err);
    }
    rmonprobe_tables_reset();
    return 0;
}

// EntryStatus writes of any type, length and value to any table and index:
// the row machine of the four control tables and the refusals of the data
// tables; the SNMP write path (kind 6) carries the same records.
#include <cstdint>

#include "fuzz/rmon_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rmonfuzz::tables();
    frame_reader r(data, size);
    while (r.remaining() >= 5) {
        const uint32_t group = r.get_u8() % 11;
        const uint32_t table = r.get_u8() % 4;
        const uint32_t index = r.get_be16();
        rmonfuzz::value_in in;
        if (!rmonfuzz::read_value(r, in)) break;
        uint32_t err = 0;
        if (index & 0x8000) {
            const uint32_t name[12] = {1, 3, 6, 1, 2, 1, 16, group, table, 1, 1, index & 0x7fff};
            int result = 0;
            rmonprobe_snmpop_write w{RMONPROBE_KIND_STATUS, name, 12, &in.v, &err, &result};
            rmonprobe_snmpop_set_callback(0, 6, &w, nullptr);
        } else {
            rmonprobe_entry_status_set(group, table, index, &in.v, &err);
        }
    }
    rmonprobe_tables_reset();
    return 0;
}

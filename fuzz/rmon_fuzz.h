// The RMON probe's tables for its fuzz targets: built once without the
// probe's threads (the sampling timers are queued on "bcmDPC" and never come
// due: the clock stands), returned to their start-up content after every
// input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/board_info.h"
#include "core/cursor.h"
#include "core/sal_dpc.h"
#include "platform/clock.h"
#include "rmon/rmon.h"
#include "rmon/rmon_probe.h"

namespace rmonfuzz {

// A board of `ports` user ports (the first call decides).
inline void tables(int ports = 26) {
    static bool built = false;
    if (!built) {
        board_info.uport_count = ports;
        plat_clock_set_scale(0);
        sal_dpc_init();
        rmon_tables_create();
        built = true;
    }
}

// A value record read from the input: type, length, then up to 64 bytes of
// data (the record claims the length, whatever the bytes that follow).
struct value_in {
    uint32_t data[16];
    oid_val v;
};

inline bool read_value(frame_reader& r, value_in& out) {
    uint8_t type = r.get_u8();
    uint16_t length = r.get_be16();
    uint8_t n = r.get_u8();
    if (!r.ok()) return false;
    std::memset(out.data, 0, sizeof out.data);
    if (n > sizeof out.data) n = sizeof out.data;
    r.get_bytes(out.data, n);
    // The probe reads at most the length it is given, in the value's unit.
    const size_t unit = type == RMON_ASN_OBJECT_ID ? 4 : 1;
    if (size_t(length) * unit > sizeof out.data) length = uint16_t(sizeof out.data / unit);
    out.v = {type, length, out.data};
    return r.ok();
}

}  // namespace rmonfuzz

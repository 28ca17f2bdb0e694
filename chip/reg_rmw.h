// Register read-modify-write helpers of the port and MAC-address services:
// a register of a port read and written with its own length, and field
// stores that refuse a value wider than the field (-4) instead of tripping
// the field service's assertion.
#pragma once
#include <cstdint>

#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"

namespace regrmw {

// Register of a unit: absent registers answer -16 rather than assert.
inline int reg_read(int unit, uint32_t reg, int port, uint32_t* buf, int len = 0) {
    if (!SOC_REG_IS_VALID(unit, reg)) return SOC_E_UNAVAIL;
    buf[0] = buf[1] = 0;
    if (len == 0) len = drv_reg_length_get(unit, reg);
    return drv_reg_read(unit, drv_reg_addr(unit, reg, port, 0), buf, len);
}

inline int reg_write(int unit, uint32_t reg, int port, uint32_t* buf, int len = 0) {
    if (!SOC_REG_IS_VALID(unit, reg)) return SOC_E_UNAVAIL;
    if (len == 0) len = drv_reg_length_get(unit, reg);
    return drv_reg_write(unit, drv_reg_addr(unit, reg, port, 0), buf, len);
}

// Width in bits of a field of a register, 0 when the register lacks it.
inline int field_len(int unit, uint32_t reg, uint32_t field) {
    const soc_reg_info_t* r = soc_reg_info_get(unit, reg);
    if (!r) return 0;
    for (int i = 0; i < r->nFields; i++) {
        if (r->fields[i].field == field) return r->fields[i].len;
    }
    return 0;
}

inline bool has_field(int unit, uint32_t reg, uint32_t field) { return field_len(unit, reg, field) > 0; }

// Low 32 bits of a field (0 when the register lacks it).
inline uint32_t field_get(int unit, uint32_t reg, uint32_t* buf, uint32_t field) {
    if (!has_field(unit, reg, field)) return 0;
    uint32_t v[2] = {0, 0};
    drv_reg_field_get(unit, reg, buf, field, v);
    return v[0];
}

inline uint64_t field_get64(int unit, uint32_t reg, uint32_t* buf, uint32_t field) {
    if (!has_field(unit, reg, field)) return 0;
    uint32_t v[2] = {0, 0};
    drv_reg_field_get(unit, reg, buf, field, v);
    return uint64_t(v[0]) | (field_len(unit, reg, field) > 32 ? uint64_t(v[1]) << 32 : 0);
}

// Stores a value into a field; -4 when it does not fit, -16 when the
// register has no such field.
inline int field_set64(int unit, uint32_t reg, uint32_t* buf, uint32_t field, uint64_t value) {
    const int len = field_len(unit, reg, field);
    if (len == 0) return SOC_E_UNAVAIL;
    if (len < 64 && (value >> len) != 0) return SOC_E_PARAM;
    uint32_t v[2] = {uint32_t(value), uint32_t(value >> 32)};
    return drv_reg_field_set(unit, reg, buf, field, v);
}

inline int field_set(int unit, uint32_t reg, uint32_t* buf, uint32_t field, uint32_t value) {
    return field_set64(unit, reg, buf, field, value);
}

}  // namespace regrmw

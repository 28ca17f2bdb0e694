// Register access of the chip services through the unit's services table:
// address (slot 3), length (slot 2), read (slot 0), write (slot 1) and the
// field services (slots 4 and 5). Internal to the chip layer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "chip/drv_services.h"
#include "chip/soc_control.h"

namespace svc {

// One register value on its way through a read-modify-write.
struct RegVal {
    uint32_t reg;
    uint32_t addr;
    int len;
    uint32_t val[2];
};

inline RegVal reg_at(int unit, uint32_t reg, int port) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    return RegVal{reg, sv->reg_addr(unit, reg, port, 0), sv->reg_length_get(unit, reg), {0, 0}};
}

inline int reg_read(int unit, RegVal& r) { return DRV_SERVICES(unit)->reg_read(unit, r.addr, r.val, r.len); }
inline int reg_write(int unit, RegVal& r) { return DRV_SERVICES(unit)->reg_write(unit, r.addr, r.val, r.len); }

inline uint32_t field_get(int unit, RegVal& r, uint32_t field) {
    uint32_t f[2] = {0, 0};
    DRV_SERVICES(unit)->reg_field_get(unit, r.reg, r.val, field, f);
    return f[0];
}
inline void field_set(int unit, RegVal& r, uint32_t field, uint32_t value) {
    uint32_t f[2] = {value, 0};
    DRV_SERVICES(unit)->reg_field_set(unit, r.reg, r.val, field, f);
}


struct FieldValue {
    uint32_t field;
    uint32_t value;
};

// Fields of a register (instance 0) set on one read and one write; a failed
// read ends it.
inline int fields_set(int unit, uint32_t reg, const FieldValue* fv, size_t count) {
    RegVal r = reg_at(unit, reg, 0);
    int rv = reg_read(unit, r);
    if (rv < 0) return rv;
    for (size_t i = 0; i < count; i++) field_set(unit, r, fv[i].field, fv[i].value);
    return reg_write(unit, r);
}

inline int fields_set(int unit, uint32_t reg, std::initializer_list<FieldValue> fv) {
    return fields_set(unit, reg, fv.begin(), fv.size());
}

// One field of a register (instance 0).
inline int field_read(int unit, uint32_t reg, uint32_t field, uint32_t* value) {
    RegVal r = reg_at(unit, reg, 0);
    int rv = reg_read(unit, r);
    if (rv < 0) return rv;
    *value = field_get(unit, r, field);
    return 0;
}

}  // namespace svc

// Helpers shared by the port family's modules: the standard port check and
// the port-property calls on a single port.
#pragma once
#include <cstdint>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/port.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "switchapi/robo_unit.h"

namespace portfam {

inline bcm_pbmp_t port_bmp(int port) { return bcm_pbmp_t(1) << port; }

// The port services report the unit's per-port driver table; a failing
// status read counts as not initialised.
inline bool port_module_ready(int unit) {
    uint32_t v = 0;
    if (DRV_SERVICES(unit)->port_status_get(unit, 0, DRV_PORT_STATUS_INIT, &v) < 0) return false;
    return v != 0;
}

// Unit (-3), port (-18), port module initialised (-17).
inline int port_check(int unit, int port) {
    if (unit < 0 || !bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    if (!port_module_ready(unit)) return BCM_E_INIT;
    return BCM_E_NONE;
}

inline void trace(const char* name) { soc_cm_debug(DK_PORT, "BCM API : %s()..\n", name); }

inline int prop_set(int unit, int port, uint32_t prop, uintptr_t value) {
    return DRV_SERVICES(unit)->port_set(unit, port_bmp(port), prop, value);
}
inline int prop_get(int unit, int port, uint32_t prop, uint32_t* value) {
    return DRV_SERVICES(unit)->port_get(unit, port, prop, value);
}
// A property read as a plain int; the output is written only on success.
inline int prop_get_int(int unit, int port, uint32_t prop, int* out) {
    uint32_t v = 0;
    int rv = prop_get(unit, port, prop, &v);
    if (rv >= 0) *out = int(v);
    return rv < 0 ? rv : 0;
}

// Writes one property of the port's mode (auto-negotiation, advertisement,
// speed, duplex, a medium's configuration). A write that changes the mode
// renegotiates the link, as a real PHY does: link scan reports the port down
// and reads it again after the renegotiation. One that leaves the mode as it
// was reports nothing.
int mode_prop_set(int unit, int port, uint32_t prop, uintptr_t value);

inline bool in_ether(int unit, int port) { return SOC_PBMP_MEMBER(SOC_INFO(unit).ether.bitmap, port); }

}  // namespace portfam

#define PORT_CHECK(unit, port)                  \
    do {                                        \
        int check_rv_ = portfam::port_check(unit, port); \
        if (check_rv_ < 0) return check_rv_;    \
    } while (0)

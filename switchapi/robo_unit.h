// Checks at the head of the chip implementations, in the order every
// bcm_robo_* call makes them: unit (-3), initialised (-17), port (-18),
// arguments (-4).
#pragma once
#include "chip/soc_control.h"
#include "switchapi/dispatch.h"

// A unit of this layer: below the families' table size, below the chip
// layer's switch unit count, with a chip control record.
inline bool bcm_robo_unit_valid(int unit) { return unit >= 0 && unit < BCM_UNITS_MAX && SOC_UNIT_VALID(unit); }

// A port of the unit: in its all-port set with a non-zero port type.
inline bool bcm_robo_port_valid(int unit, int port) {
    if (port < 0 || port >= 64 || port >= SOC_MAX_NUM_PORTS) return false;
    const soc_info_t& si = SOC_INFO(unit);
    return SOC_PBMP_MEMBER(si.all.bitmap, port) && si.port_type[port] != 0;
}

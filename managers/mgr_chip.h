// What the managers ask the chip layer directly about a unit's ports.
#pragma once
#include "chip/soc_control.h"

// The chip's CPU and management ports, which per-port manager settings
// leave alone.
inline bool mgr_chip_port_is_cpu(int unit, int port) {
    return port < 0 || port >= SOC_MAX_NUM_PORTS || (SOC_INFO(unit).port_type[port] & (SOC_BLK_CMIC | SOC_BLK_CPIC));
}

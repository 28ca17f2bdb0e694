// The kernel's CPU-load meter: calibrated once, then it samples the idle
// time into a record the caller keeps for ever.
#pragma once
#include <cstdint>

#include "platform/kernel.h"

struct cyg_cpuload_t {
    uint32_t calibration;
    uint32_t average_point1s;
    uint32_t average_1s;
    uint32_t average_10s;
};

void cyg_cpuload_calibrate(uint32_t* calibration);
void cyg_cpuload_create(cyg_cpuload_t* cpuload, uint32_t calibration, cyg_handle_t* handle);
void cyg_cpuload_get(cyg_handle_t handle, uint32_t* average_point1s, uint32_t* average_1s, uint32_t* average_10s);
// The load of the last 0.1 s in per cent, from the meter created last (0
// while none exists).
uint32_t plat_cpuload_point1s();

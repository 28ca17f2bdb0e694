// The CPU-load meter. Host threads give no idle measure, so the meter
// reports the load it was created with: none.
#include "platform/cpuload.h"

#include <atomic>

namespace {
std::atomic<cyg_cpuload_t*> g_last{nullptr};
}

void cyg_cpuload_calibrate(uint32_t* calibration) {
    if (calibration) *calibration = 1000;
}

void cyg_cpuload_create(cyg_cpuload_t* cpuload, uint32_t calibration, cyg_handle_t* handle) {
    if (!cpuload) return;
    *cpuload = cyg_cpuload_t{calibration, 0, 0, 0};
    if (handle) *handle = reinterpret_cast<cyg_handle_t>(cpuload);
    g_last = cpuload;
}

void cyg_cpuload_get(cyg_handle_t handle, uint32_t* a, uint32_t* b, uint32_t* c) {
    auto* l = reinterpret_cast<cyg_cpuload_t*>(handle);
    if (a) *a = l ? l->average_point1s : 0;
    if (b) *b = l ? l->average_1s : 0;
    if (c) *c = l ? l->average_10s : 0;
}

uint32_t plat_cpuload_point1s() {
    cyg_cpuload_t* l = g_last.load();
    uint32_t a = 0;
    if (l) cyg_cpuload_get(reinterpret_cast<cyg_handle_t>(l), &a, nullptr, nullptr);
    return a;
}

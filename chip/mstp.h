// The chip's multiple-spanning-tree mode (MST_CON.EN_802_1S). The switch
// API's spanning-tree code sets it directly; the instance and port-state
// services (slots 78-81) are declared with the services table.
#pragma once
#include <cstdint>

int drv_mst_enable_set(int unit, uint32_t enable);
int drv_mst_enable_get(int unit, uint32_t* enable);

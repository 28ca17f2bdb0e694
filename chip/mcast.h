// Multicast groups on the chip: a static address-table entry carrying an
// 8-bit multicast index, whose member ports sit in one half of an entry of
// the multicast port-bitmap table (index i: entry i / 2, even or odd half).
// The services (slots 96, 97, 99, 100) are declared with the services table.
#pragma once
#include <cstdint>

#include "chip/soc_control.h"

// The switch API's per-unit table of multicast index use counts (its
// multicast init sets it up); drv_mcast_bmp_set allocates and releases
// indexes in it. A count above 0: some group record holds the index.
struct bcm_mcast_index_table_t {
    int count;  // number of indexes
    int* use;   // one use count per index
};
extern bcm_mcast_index_table_t bcm_mcast_index_table[SOC_MAX_NUM_DEVICES];

// drv_mcast_bmp_set flags.
enum : uint32_t {
    DRV_MCAST_INDEX_ADD = 0x1,     // allocate or take the entry's index, insert the entry, count it
    DRV_MCAST_INDEX_REMOVE = 0x2,  // release the entry's index after the write
};

// drv_mem_insert flags of a group entry: look-up with the VLAN id, replace.
constexpr uint32_t DRV_MCAST_INSERT_FLAGS = 0x1006;

// State areas of the chip control record owned by the layers that use them;
// each layer adds what it keeps.
#pragma once
#include <cstdint>

#include "core/sal.h"

// Table memory: its lock (named after the memory) and cache state.
struct soc_mem_state_t {
    sal_mutex_t lock;
    uint32_t* cache;       // null while the cache is off
    uint32_t* cache_vmap;  // cache-valid bitmap, null while the cache is off
};

// Address-table thread.
struct soc_arl_state_t {
    sal_thread_t arl_pid;          // SAL_THREAD_ERROR when none
    sal_sem_t arl_notify;          // "ARL interrupt"
    sal_mutex_t arl_table_mutex;   // "ARL_SW_TABLE"
    sal_mutex_t arl_mem_search_mutex;  // "ARL_MEM_SEARCH"
    sal_mutex_t mem_rwctrl_reg_mutex;  // "MEM_RWCTRL_REG"
    int arl_mode;
};

// Counter collection.
struct soc_counter_state_t {
    int counter_interval;
};

// Per-port PHY information, filled by the PHY probe and read by the PHY
// drivers and the PHY register services.
enum : uint32_t {
    PHY_FLAGS_COPPER = 0x1,
    PHY_FLAGS_FIBER = 0x2,
    PHY_FLAGS_PASSTHRU = 0x4,
    PHY_FLAGS_TBI = 0x8,        // the PHY talks to the MAC over TBI
    PHY_FLAGS_DISABLE = 0x20,   // disabled in software
    PHY_FLAGS_SHOW = 0x40,      // shown by the diagnostic shell
    PHY_FLAGS_100FX = 0x80,
    PHY_FLAGS_MEDIUM_CHANGE = 0x100,
    PHY_FLAGS_EXTERNAL_PHY = 0x200,  // not one of the chip's internal PHYs
};
struct soc_phy_state_t {
    uint16_t phy_id0;
    uint16_t phy_id1;
    uint8_t phy_addr;      // MII address of the port's PHY
    uint8_t phy_addr_int;  // MII address of its internal PHY or SerDes
    const char* phy_name;  // null: unnamed
    uint32_t phy_flags;
    uint32_t an_timeout;   // autonegotiation time-out in microseconds
};
constexpr int PHY_ADDR_MAP_SIZE = 64;

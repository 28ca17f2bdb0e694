// State areas of the chip control record owned by the layers that use them;
// each layer adds what it keeps.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/sal.h"

// Table memory: its lock (named after the memory) and cache state.
struct soc_mem_state_t {
    sal_mutex_t lock;
    uint32_t* cache;       // null while the cache is off
    uint32_t* cache_vmap;  // cache-valid bitmap, null while the cache is off
};

// Address-table change callbacks (chip/arl.h).
typedef void (*soc_robo_arl_cb_fn)(int unit, uint32_t* old_entry, uint32_t* new_entry, void* data);
constexpr int SOC_ARL_CB_MAX = 3;
struct soc_arl_cb_t {
    soc_robo_arl_cb_fn fn;
    void* data;
};

// Address-table freeze: learning and ageing saved by the first freeze.
struct soc_arl_freeze_t {
    int frozen;
    uint32_t save_learn[27];
    uint32_t save_age_time;
    uint32_t save_age_ena;
};

// Address-table thread.
struct soc_arl_state_t {
    sal_thread_t arl_pid;          // SAL_THREAD_ERROR when none
    sal_sem_t arl_notify;          // "ARL interrupt"
    sal_mutex_t arl_table_mutex;   // "ARL_SW_TABLE"
    sal_mutex_t arl_mem_search_mutex;  // "ARL_MEM_SEARCH"
    sal_mutex_t mem_rwctrl_reg_mutex;  // "MEM_RWCTRL_REG"
    int arl_mode;
    char arl_name[16];          // "bcmARL.<unit>"
    // Microseconds, 0 = stop. Written by start and stop while the thread
    // reads it between passes, so atomic.
    std::atomic<int> arl_interval;
    uint32_t* arl_table;        // shadow table, 3 words an entry; null when none
    uint32_t* arl_delete_list;  // the thread's delete marks; null while no thread runs
    soc_arl_cb_t arl_cb[SOC_ARL_CB_MAX];
    int arl_cb_count;
    soc_arl_freeze_t freeze;
};

// Counter collection: three arrays of (rows x counters per port) slots.
struct soc_counter_state_t {
    uint64_t* counter_hw_val;           // "cdma prev": last raw reading
    uint64_t* counter_sw_val;           // "cdma val": accumulated value
    uint64_t* counter_delta;            // "cdma delta": added at the last collection
    int counter_n;                      // slots in each array
    int counter_perport;                // counters per port (the map's length)
    std::atomic<sal_thread_t> counter_pid;  // SAL_THREAD_ERROR when none
    char counter_name[16];
    std::atomic<int> counter_interval;  // microseconds; 0: inactive
    std::atomic<uint32_t> counter_coll_prev;  // sal_time_usecs of the previous collection
    std::atomic<uint32_t> counter_coll_cur;   // and of the latest
    uint64_t counter_pbmp;              // collected ports
    uint32_t counter_flags;
    std::atomic<int> counter_sync_req;
    sal_sem_t counter_notify;           // "counter notify"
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
    // Written by the port's PHY driver under its port lock, read without it
    // by link scan (medium) and the register services (external PHY).
    std::atomic<uint32_t> phy_flags;
    uint32_t an_timeout;   // autonegotiation time-out in microseconds
};
constexpr int PHY_ADDR_MAP_SIZE = 64;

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
    int arl_interval;           // microseconds, 0 = stop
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

// Per-port PHY information.
struct soc_phy_state_t {
    uint16_t phy_id0;
    uint16_t phy_id1;
};

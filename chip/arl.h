// The address table (ARL): look-up, search, insert and delete through the
// chip's access registers, the hash of the software shadow table, and the
// per-unit thread "bcmARL.<unit>" that keeps the shadow in step with the
// chip and reports every change through the registered callbacks.
//
// Lock order: the L2_ARL memory mutex (insert, single delete) before
// "ARL_MEM_SEARCH" (each look-up) and before "ARL_SW_TABLE" (the shadow
// table, held while the callbacks run); "GEN_MEMORY" before "SPI".
#pragma once
#include <cstdint>

#include "chip/mem.h"
#include "chip/soc_state.h"

// Address-table side of services slots 17-19 (memory ids 0x10000 and 0x10007).
int drv_arl_search(int unit, uint32_t mem, uint32_t* key, uint32_t* entry, uint32_t* entry1, uint32_t flags);
int drv_arl_insert(int unit, uint32_t mem, uint32_t* entry, uint32_t flags);
int drv_arl_delete(int unit, uint32_t mem, uint32_t* entry, uint32_t flags);

// Shadow-table index (0-8191) of an entry in bin 0 or 1 of its bucket.
int _drv_arl_calc_hash_index(int unit, int bin, uint32_t* entry);
// CRC-16/CCITT-FALSE of the first `nbits` bits of `data`, most significant first.
void _drv_arl_crc16(const uint8_t* data, int nbits, uint16_t* result);

// Thread mode: 0 stopped, 4 running ("bcmARL.<unit>", scanning every 3 s).
constexpr int ARL_MODE_NONE = 0;
constexpr int ARL_MODE_SCAN_POLL = 4;
constexpr int ARL_SCAN_INTERVAL_US = 3000000;
int soc_arl_mode_set(int unit, int mode);
int soc_arl_mode_get(int unit, int* mode);
int soc_arl_start(int unit, int interval_us);
int soc_arl_stop(int unit);
// Stops the thread and waits, without a time-out, until it has left: for
// the release of the state it reads (the chip record, its locks).
void soc_arl_exit_wait(int unit);

// Compares a shadow entry with what the chip holds now, reports the change
// and stores the new entry in the shadow (services slot 102).
int soc_arl_sync(int unit, int* index, uint32_t* old_entry, uint32_t* new_entry);

// Change callbacks: called as (unit, old entry or null, new entry or null,
// data), in registration order, at most 3 per unit (soc_robo_arl_cb_fn).
// A callback runs with "ARL_SW_TABLE" held (in "bcmARL.<unit>" or in the
// caller of an insert or delete): it must not insert or delete address-table
// entries, nor call anything else that takes that lock.
int soc_robo_arl_register(int unit, soc_robo_arl_cb_fn fn, void* data);
int soc_robo_arl_unregister(int unit, soc_robo_arl_cb_fn fn, void* data);  // null fn: all of the unit
void soc_robo_arl_callback(int unit, uint32_t* old_entry, uint32_t* new_entry);

// Shadow access for the address-table operations (callers hold "ARL_SW_TABLE").
int soc_arl_shadow_get(int unit, int index, uint32_t* entry);
int soc_arl_shadow_set(int unit, int index, const uint32_t* entry);
int soc_arl_delete_mark(int unit, int index);

// Address-table freeze and thaw of the switch API.
int soc_arl_freeze(int unit);
int soc_arl_thaw(int unit);

// Services slots 101, 103, 104.
int drv_arl_lookup(int unit, uint32_t* key, uint32_t* entry);
int drv_arl_learn_enable_set(int unit, soc_pbmp_t bmp, uint32_t mode);
int drv_arl_learn_enable_get(int unit, int port, uint32_t* mode);

// The boot flash sector driver: probes the fitted NOR part (Intel or AMD
// command sets), describes it as a row of equal sectors, and offers sector
// erase, read and write with a small write-back cache for writes into bytes
// that are not erased. It also supplies the device hooks of the flash
// package (platform/flash.h).
#pragma once
#include <cstdint>

constexpr uint32_t FLASH_BASE = 0xBC000000u;      // where the flash answers
constexpr uint32_t FLASH_ALT_BASE = 0xBB000000u;  // boards where nothing answers at FLASH_BASE
constexpr int FLASH_CACHE_SLOTS = 3;

struct flash_desc {
    uint32_t base;
    uint32_t size;
    uint32_t sector_size;
    int sector_count;
    const struct flash_dev_row* ops;  // the row whose autoselect answered
    int verbose;
};
extern flash_desc flashDesc;

int flashInit();
int flashSectorCount();
int flashEraseBank(int first, int count);
int flashBlkRead(int sector, void* dst, uint32_t offset, uint32_t count);
int flashBlkWrite(int sector, const void* src, uint32_t offset, uint32_t count);
void flashLock();
void flashUnlock();
// Writes every dirty cached sector back (kept cached, now clean); 0 / -1.
int flashCacheSync();

// Device hooks of the flash package.
int flash_hwr_init();
int flash_erase_block(uint32_t addr);
int flash_program_buf(uint32_t addr, const void* data, int len);
int flash_hwr_map_error(int err);
// Hands the hooks to the flash package and arranges the cache write-back
// before a board reset; safe to call more than once.
void flash_dev_register();

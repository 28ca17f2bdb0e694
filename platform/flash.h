// The operating system's flash package: erase and program by flash address
// over the device hooks that the flash driver registers. Addresses are the
// board's (uncached) flash addresses.
#pragma once
#include <cstdint>

enum : int {
    FLASH_ERR_OK = 0x00,
    FLASH_ERR_INVALID = 0x01,
    FLASH_ERR_ERASE = 0x02,
    FLASH_ERR_LOCK = 0x03,
    FLASH_ERR_PROGRAM = 0x04,
    FLASH_ERR_PROTOCOL = 0x05,
    FLASH_ERR_PROTECT = 0x06,
    FLASH_ERR_NOT_INIT = 0x07,
    FLASH_ERR_HWR = 0x08,
    FLASH_ERR_ERASE_SUSPEND = 0x09,
    FLASH_ERR_PROGRAM_SUSPEND = 0x0a,
    FLASH_ERR_DRV_VERIFY = 0x0b,
    FLASH_ERR_DRV_TIMEOUT = 0x0c,
    FLASH_ERR_DRV_WRONG_PART = 0x0d,
    FLASH_ERR_LOW_VOLTAGE = 0x0e,
};

typedef int (*flash_printf_t)(const char* fmt, ...);

// What the device hook describes at initialisation.
struct flash_info_t {
    uint32_t start;   // first flash address
    uint32_t end;     // one past the last
    int block_size;
    int blocks;
    flash_printf_t pf;  // the package's print hook
};
extern flash_info_t flash_info;

// The driver's device hooks; each answers 0 or a FLASH_ERR_ code.
struct flash_hwr_ops {
    int (*hwr_init)();                                          // probe, fill flash_info
    int (*erase_block)(uint32_t block);                         // erase the block at this address
    int (*program_buf)(uint32_t addr, const void* data, int len);  // within one block
    int (*hwr_map_error)(int err);
};
void flash_set_hwr_ops(const flash_hwr_ops* ops);

// Initialises once; later calls answer 0. pf may be null (standard output).
int flash_init(flash_printf_t pf);
// Erases every block that [addr, addr + len) touches.
int flash_erase(uint32_t addr, uint32_t len, uint32_t* err_addr);
int flash_program(uint32_t addr, const void* data, uint32_t len, uint32_t* err_addr);
int flash_get_limits(uint32_t* start, uint32_t* end);
int flash_get_block_info(int* block_size, int* blocks);
const char* flash_errmsg(int err);

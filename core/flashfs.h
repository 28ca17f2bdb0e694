// The flash-backed RAM file store: the RAM file system's every structure
// lives in one fixed 128 KB window of memory, which is copied to a fixed
// 128 KB flash area and back.
#pragma once
#include <cstdint>

constexpr uint32_t FLASHFS_WINDOW = 0xA0FE0000u;     // uncached, its own section of memory
constexpr uint32_t FLASHFS_SIZE = 0x20000;
constexpr uint32_t FLASHFS_FLASH_OFFSET = 0x40000;   // flash 0xbc040000
constexpr uint32_t FLASHFS_MAGIC = 0x8BA60E35u;
constexpr uint32_t FLASHFS_BLOCKS = FLASHFS_SIZE / 256;

// Super record (block 0) fields.
enum : uint32_t { FLASHFS_FREE_HEAD = 0, FLASHFS_FREE_BUILT = 4, FLASHFS_ROOT = 8, FLASHFS_SUPER_MAGIC = 12 };

int flashfs_mount();
int flashFsSync();

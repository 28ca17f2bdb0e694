// NVRAM: named text variables kept in a 128 KB region of the flash, found by
// its magic at start-up and held in memory as a hash table; a commit writes
// the whole region back.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t NVRAM_MAGIC = 0x48534C46u;  // "FLSH"
constexpr uint32_t NVRAM_SPACE = 0x20000;
constexpr uint32_t NVRAM_HEADER_LEN = 20;
constexpr uint32_t NVRAM_VERSION = 1;
constexpr int NVRAM_BUCKETS = 257;
constexpr int NVRAM_ERR_NOT_INIT = 7;

struct nvram_tuple {
    char* name;
    char* value;
    nvram_tuple* next;
};

int nvram_init();
const char* nvram_get(const char* name);
int nvram_set(const char* name, const char* value);
int nvram_unset(const char* name);
int nvram_getall(char* buf, size_t size);
int nvram_commit();
// Fault injection (tests, SWFW_SAVE_FAIL): the next `count` commits fail as
// a flash write failure does. The table keeps what was set, the region
// what it held, and the commit answers an error.
void nvram_commit_fail_set(unsigned count);
// The two copies of the region as they stand and which one start-up took
// and why, as lines of text for the diagnostic shell; 0, or 7 before
// initialisation.
int nvram_report(char* buf, size_t size);
// Flash address of the region, 0 while NVRAM is not initialised.
uint32_t nvram_region_base();

// True when [addr, addr + len) of the flash meets the boot sector, the
// file-store image or the NVRAM region, which other users (the flash log
// ring) must leave alone; also for a range outside the flash.
bool nvram_flash_range_reserved(uint32_t addr, uint32_t len);

constexpr uint32_t NVRAM_COPY_RECORD_LEN = 16;
// Checks one copy of the region as read: its image (in a buffer of
// NVRAM_SPACE bytes), whether it is the copy at the region's start (which
// may fill the region), and the record that ends its half. 1 when valid.
int nvram_copy_valid(const uint8_t* image, bool first, const uint8_t* record);

// Core operations.
int nvram_core_init();
int nvram_region_read(uint8_t* buf);
void nvram_image_load(uint8_t* image, uint32_t len);
int nvram_image_build(uint8_t* image, uint32_t* len);
const char* nvram_hash_get(const char* name);
int nvram_hash_set(const char* name, const char* value);
int nvram_hash_unset(const char* name);
int nvram_hash_getall(char* buf, size_t size);
void nvram_hash_free();
nvram_tuple* nvram_tuple_alloc(const char* name, const char* value);
void nvram_tuple_free(nvram_tuple* t);

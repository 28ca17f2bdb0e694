/*
 * Hands erase and program requests to a registered table of device hooks, after checking them
 * against the geometry that the probe left in flash_info. A table must be set and flash_init must
 * succeed first; until then erase, program and the queries answer FLASH_ERR_NOT_INIT. One lock
 * guards this state and stays held while the hooks run.
 */
#include "platform/flash.h"

#include <cstdio>
#include <mutex>

flash_info_t flash_info;

namespace {
// Recursive, so that a hook may call back into the package on the same thread without deadlock.
std::recursive_mutex g_flash_mu;  // the package serialises its users
const flash_hwr_ops* g_ops = nullptr;
bool g_init = false;

// Subtracting from the end, rather than adding to addr, keeps a large len from wrapping past the
// check.
bool in_range(uint32_t addr, uint32_t len) {
    return addr >= flash_info.start && addr <= flash_info.end && len <= flash_info.end - addr;
}
int map_error(int err) { return g_ops && g_ops->hwr_map_error ? g_ops->hwr_map_error(err) : err; }
}  // namespace

void flash_set_hwr_ops(const flash_hwr_ops* ops) {
    std::lock_guard<std::recursive_mutex> g(g_flash_mu);
    // Another table makes the probed geometry stale, so flash_init has to probe again; setting the
    // same table keeps it.
    if (ops != g_ops) g_init = false;
    g_ops = ops;
}

int flash_init(flash_printf_t pf) {
    std::lock_guard<std::recursive_mutex> g(g_flash_mu);
    if (g_init) return FLASH_ERR_OK;
    flash_info = flash_info_t{};
    // Set before the probe, so that hwr_init can already print through it.
    flash_info.pf = pf ? pf : std::printf;
    if (!g_ops || !g_ops->hwr_init) return FLASH_ERR_HWR;
    int err = g_ops->hwr_init();
    if (err != FLASH_ERR_OK) return map_error(err);
    if (flash_info.block_size <= 0 || flash_info.blocks <= 0 || flash_info.end <= flash_info.start)
        return FLASH_ERR_HWR;
    // Set only once the geometry is usable: erase and program divide by block_size. After a
    // failure the next call probes again.
    g_init = true;
    return FLASH_ERR_OK;
}

int flash_erase(uint32_t addr, uint32_t len, uint32_t* err_addr) {
    std::lock_guard<std::recursive_mutex> g(g_flash_mu);
    if (!g_init) return FLASH_ERR_NOT_INIT;
    if (!in_range(addr, len)) return FLASH_ERR_INVALID;
    const uint32_t bs = static_cast<uint32_t>(flash_info.block_size);
    // Rounds down to a block boundary counted from the flash start. With start 0xA0000000, 0x10000
    // blocks, addr 0xA0012345 and len 0x10000, the loop erases 0xA0010000 and 0xA0020000.
    uint32_t block = flash_info.start + (addr - flash_info.start) / bs * bs;
    const uint64_t end = static_cast<uint64_t>(addr) + len;
    for (; block < end; block += bs) {
        int err = g_ops->erase_block(block);
        if (err != FLASH_ERR_OK) {
            if (err_addr) *err_addr = block;
            return map_error(err);
        }
        // Stepping past the top of the 32-bit range would wrap block to a low address, still below
        // end, and the loop would go on.
        if (block + static_cast<uint64_t>(bs) > UINT32_MAX) break;
    }
    return FLASH_ERR_OK;
}

int flash_program(uint32_t addr, const void* data, uint32_t len, uint32_t* err_addr) {
    std::lock_guard<std::recursive_mutex> g(g_flash_mu);
    if (!g_init) return FLASH_ERR_NOT_INIT;
    if (!in_range(addr, len)) return FLASH_ERR_INVALID;
    const uint32_t bs = static_cast<uint32_t>(flash_info.block_size);
    auto* p = static_cast<const uint8_t*>(data);
    while (len > 0) {
        // One block at a time: the hook programs within a block.
        uint32_t in_block = bs - (addr - flash_info.start) % bs;
        // With 0x10000 blocks, 0x30 bytes at block offset 0xFFF0 go out as 0x10 and then 0x20.
        uint32_t n = len < in_block ? len : in_block;
        int err = g_ops->program_buf(addr, p, static_cast<int>(n));
        if (err != FLASH_ERR_OK) {
            // The start of the failed piece; the pieces before it are already programmed.
            if (err_addr) *err_addr = addr;
            return map_error(err);
        }
        addr += n;
        p += n;
        len -= n;
    }
    return FLASH_ERR_OK;
}

int flash_get_limits(uint32_t* start, uint32_t* end) {
    std::lock_guard<std::recursive_mutex> g(g_flash_mu);
    if (!g_init) return FLASH_ERR_NOT_INIT;
    if (start) *start = flash_info.start;
    if (end) *end = flash_info.end;
    return FLASH_ERR_OK;
}

int flash_get_block_info(int* block_size, int* blocks) {
    std::lock_guard<std::recursive_mutex> g(g_flash_mu);
    if (!g_init) return FLASH_ERR_NOT_INIT;
    if (block_size) *block_size = flash_info.block_size;
    if (blocks) *blocks = flash_info.blocks;
    return FLASH_ERR_OK;
}

const char* flash_errmsg(int err) {
    switch (err) {
        case FLASH_ERR_OK: return "No error - operation complete";
        case FLASH_ERR_INVALID: return "Invalid FLASH address";
        case FLASH_ERR_ERASE: return "Error trying to erase";
        case FLASH_ERR_LOCK: return "Error trying to lock or unlock";
        case FLASH_ERR_PROGRAM: return "Error trying to program";
        case FLASH_ERR_PROTOCOL: return "Device protocol error";
        case FLASH_ERR_PROTECT: return "Device is write protected";
        case FLASH_ERR_NOT_INIT: return "FLASH not initialised";
        case FLASH_ERR_HWR: return "FLASH device not recognised";
        case FLASH_ERR_ERASE_SUSPEND: return "Erase suspended";
        case FLASH_ERR_PROGRAM_SUSPEND: return "Program suspended";
        case FLASH_ERR_DRV_VERIFY: return "Verify failed";
        case FLASH_ERR_DRV_TIMEOUT: return "Device timed out";
        case FLASH_ERR_DRV_WRONG_PART: return "Wrong device for this driver";
        case FLASH_ERR_LOW_VOLTAGE: return "Device voltage too low";
        default: return "Unknown error";
    }
}

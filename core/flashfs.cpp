/*
 * Keeps the RAM file system's blocks in the fixed window and carries them to and from flash.
 * flashfs_mount loads the flash area into the window when its super record carries the magic, then
 * registers the pool whose callbacks allocate, free and vet that memory. flashFsSync goes the
 * other way, erasing and programming flash from a heap copy of the window. It returns
 * FLASH_ERR_NOT_INIT until a mount has filled the pool.
 */
#include "core/flashfs.h"

#include <cstdio>
#include <cstring>

#include "core/flashdrv.h"
#include "core/log.h"
#include "core/sal.h"
#include "platform/fileio.h"
#include "platform/flash.h"
#include "platform/hw.h"
#include "platform/ramfs.h"

namespace {
constexpr uint32_t kModulePersistence = 39;
// FLASHFS_BLOCKS divides the window by the same 256, so the two must change together.
constexpr uint32_t BS = 256;
constexpr uint32_t W = FLASHFS_WINDOW;

ramfs_pool g_fs_pool;

// Made once, by the first mount or sync, whichever thread runs it.
sal_mutex_t fs_lock() {
    static const sal_mutex_t m = sal_mutex_create("flashfs");
    return m;
}

uint32_t super(uint32_t field) { return ramfs_get32(W + field); }
void set_super(uint32_t field, uint32_t v) { ramfs_put32(W + field, v); }
uint8_t* window() { return static_cast<uint8_t*>(plat_phys_to_virt(PHYSADDR(W))); }

// Returns the address of a zeroed block, or 0 when none is left. The first call pushes blocks 1 to
// 511, so the head ends at W + 0x1FF00 and the highest block goes out first; block 0 is the super
// record. Each free block holds the next one's address in its first word.
uint32_t block_alloc() {
    if (super(FLASHFS_FREE_BUILT) == 0) {
        for (uint32_t k = 1; k < FLASHFS_BLOCKS; ++k) {
            ramfs_put32(W + k * BS, super(FLASHFS_FREE_HEAD));
            set_super(FLASHFS_FREE_HEAD, W + k * BS);
        }
        set_super(FLASHFS_FREE_BUILT, 1);
    }
    uint32_t b = super(FLASHFS_FREE_HEAD);
    if (!b || !ramfs_block_ok(b)) return 0;
    set_super(FLASHFS_FREE_HEAD, ramfs_get32(b));
    // Clears the list link along with any old content; block addresses become offsets into mem by
    // subtracting W.
    std::memset(g_fs_pool.mem + (b - W), 0, BS);
    return b;
}

// Pushes at the head, so this block is the next one handed out. Free a block once only: a second
// push would close the list into a loop.
void block_free(uint32_t b) {
    if (!ramfs_block_ok(b)) return;
    ramfs_put32(b, super(FLASHFS_FREE_HEAD));
    set_super(FLASHFS_FREE_HEAD, b);
}

// A node takes one whole block; fields not set here stay zero from block_alloc.
uint32_t node_alloc(uint32_t mode) {
    uint32_t n = block_alloc();
    if (!n) return 0;
    uint32_t now = sal_time();
    ramfs_put32(n + RAMFS_NODE_MODE, mode);
    ramfs_put32(n + RAMFS_NODE_ATIME, now);
    ramfs_put32(n + RAMFS_NODE_MTIME, now);
    ramfs_put32(n + RAMFS_NODE_CTIME, now);
    return n;
}

void node_free(uint32_t n) { block_free(n); }

// The window's file system is trusted only when every structure checks:
// the root tree, and a free list of distinct pool blocks that no file uses.
bool window_sound(uint32_t root) {
    if (!ramfs_block_ok(root)) return false;
    // One bit per block, 512 blocks in 64 bytes.
    uint8_t used[FLASHFS_BLOCKS / 8] = {};
    used[0] = 1;  // the super record
    if (ramfs_check_tree(root, used, sizeof used)) return false;
    if (super(FLASHFS_FREE_BUILT) != 1) return false;
    uint32_t b = super(FLASHFS_FREE_HEAD);
    for (uint32_t n = 0; b; ++n) {
        if (n >= FLASHFS_BLOCKS || !ramfs_block_ok(b)) return false;
        uint32_t i = (b - W) / BS;
        // A set bit means a file owns the block or the list has come back to it. Block W + 0x900
        // is index 9, so bit 1 of byte 1.
        if (used[i / 8] & (1u << (i % 8))) return false;
        used[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        b = ramfs_get32(b);
    }
    return true;
}

// Returns the root to reuse, or 0 when a new file system has to be made.
uint32_t mount_find() {
    if (super(FLASHFS_SUPER_MAGIC) == FLASHFS_MAGIC) {
        uint32_t root = super(FLASHFS_ROOT);
        if (window_sound(root)) return root;
        log_printf(LOG_LEVEL_ERROR, kModulePersistence, "file store image damaged; starting an empty file system");
    }
    // Any old content is abandoned.
    set_super(FLASHFS_FREE_HEAD, 0);
    // Makes the next block_alloc rebuild the list over every pool block. The head has to be zero
    // by then, because the first block pushed links to it and so ends the list.
    set_super(FLASHFS_FREE_BUILT, 0);
    set_super(FLASHFS_SUPER_MAGIC, 0);
    return 0;
}

// The root goes in before the magic, so the magic never vouches for a root not yet stored.
void mount_done(uint32_t root) {
    set_super(FLASHFS_ROOT, root);
    set_super(FLASHFS_SUPER_MAGIC, FLASHFS_MAGIC);
}

uint32_t area_base() { return (flashDesc.base ? flashDesc.base : FLASH_BASE) + FLASHFS_FLASH_OFFSET; }
}  // namespace

int flashfs_mount() {
    uint8_t* mem = window();
    if (!mem) {
        std::printf("mount ramfs failed\n");
        return -1;
    }
    flashLock();
    const uint32_t area = area_base();
    // Without the magic in flash the window is left as it is, and mount_find judges what memory
    // already holds.
    if (hw_read32(area + FLASHFS_SUPER_MAGIC) == FLASHFS_MAGIC) {
        uint32_t ss = flashDesc.sector_size;
        // Sector reads need sectors that divide 128 KB evenly and a part reaching past the area's
        // end at 0x60000. With 64 KB sectors this reads sectors 4 and 5.
        if (ss && FLASHFS_SIZE % ss == 0 && flashDesc.size >= FLASHFS_FLASH_OFFSET + FLASHFS_SIZE) {
            int first = static_cast<int>(FLASHFS_FLASH_OFFSET / ss);
            for (uint32_t k = 0; k < FLASHFS_SIZE / ss; ++k)
                flashBlkRead(first + static_cast<int>(k), mem + k * ss, 0, ss);
        } else {
            for (uint32_t i = 0; i < FLASHFS_SIZE; i += 4) {
                uint32_t v = hw_read32(area + i);
                // The low byte goes first: 0x8BA60E35 is stored as 35 0E A6 8B.
                for (int k = 0; k < 4; ++k) mem[i + k] = static_cast<uint8_t>(v >> (8 * k));
            }
        }
    }
    flashUnlock();
    g_fs_pool = ramfs_pool{W, FLASHFS_SIZE, mem, block_alloc, block_free, node_alloc, node_free, mount_find, mount_done};
    ramfs_set_pool(&g_fs_pool);
    ramfs_register();
    int r = fio_mount("", "/", "ramfs");
    if (r < 0) std::printf("mount ramfs failed\n");
    return r;
}

int flashFsSync() {
    if (!fs_lock() || !g_fs_pool.mem) return FLASH_ERR_NOT_INIT;
    sal_mutex_guard g(fs_lock());
    int block_size = 0, blocks = 0;
    int r = flash_get_block_info(&block_size, &blocks);
    if (r) return r;
    const uint32_t ss = static_cast<uint32_t>(block_size);
    // The window is copied whole, with no change half-made in it.
    auto* copy = static_cast<uint8_t*>(sal_alloc(FLASHFS_SIZE, "flashfs"));
    if (!copy) return -12;
    // The file lock covers just the copy, so file operations don't wait for the slow erase and
    // program.
    fio_lock();
    std::memcpy(copy, g_fs_pool.mem, FLASHFS_SIZE);
    fio_unlock();
    const uint32_t area = area_base();
    // Stops at the first failure and returns its code; blocks handled before it already hold the
    // new content.
    for (uint32_t off = 0; off < FLASHFS_SIZE && r == 0; off += ss) {
        uint32_t n = FLASHFS_SIZE - off < ss ? FLASHFS_SIZE - off : ss;
        uint32_t err_addr = 0;
        r = flash_erase(area + off, n, &err_addr);
        if (r) {
            std::printf("flashFsSync: Can't erase region at %d\n", static_cast<int>(err_addr));
            break;
        }
        r = flash_program(area + off, copy + off, n, &err_addr);
        if (r) std::printf("flashFsSync: Can't program region at %d\n", static_cast<int>(err_addr));
    }
    sal_free(copy);
    return r;
}

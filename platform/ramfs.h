// The RAM file system "ramfs". Every structure it keeps (nodes, directory
// data, file data, indirect blocks) lives in 256-byte blocks of a memory
// window that the firmware supplies together with the block pool, and is
// addressed by 32-bit board addresses, so a raw copy of the window is the
// whole file system.
#pragma once
#include <cstdint>

constexpr uint32_t RAMFS_BLOCK_SIZE = 256;
constexpr uint32_t RAMFS_DIRECT = 8;          // direct block pointers per node
constexpr uint32_t RAMFS_PTRS_PER_BLOCK = 64;  // pointers per indirect block
constexpr uint64_t RAMFS_MAX_FILE = (RAMFS_DIRECT + RAMFS_PTRS_PER_BLOCK +
                                     uint64_t{RAMFS_PTRS_PER_BLOCK} * RAMFS_PTRS_PER_BLOCK) * RAMFS_BLOCK_SIZE;

// Node: the first 68 bytes of a block (little-endian fields).
enum : uint32_t {
    RAMFS_NODE_MODE = 0,     // u32
    RAMFS_NODE_REFCNT = 4,   // u32: open handles
    RAMFS_NODE_NLINK = 8,    // u16: directory entries naming it
    RAMFS_NODE_SIZE = 12,    // u32: bytes
    RAMFS_NODE_ATIME = 16,
    RAMFS_NODE_MTIME = 20,
    RAMFS_NODE_CTIME = 24,
    RAMFS_NODE_DIRECT = 28,  // 8 x u32
    RAMFS_NODE_INDIRECT1 = 60,
    RAMFS_NODE_INDIRECT2 = 64,
    RAMFS_NODE_LEN = 68,
};
enum : uint32_t { RAMFS_MODE_DIR = 1, RAMFS_MODE_FILE = 8 };

// Directory data: entries of 64 bytes {node u32 (0 = free), name length u8,
// name}.
constexpr uint32_t RAMFS_DIRENT_SIZE = 64;
constexpr uint32_t RAMFS_DIRENT_NAME = 5;
constexpr uint32_t RAMFS_NAME_MAX = RAMFS_DIRENT_SIZE - RAMFS_DIRENT_NAME;

// The firmware's window and block pool.
struct ramfs_pool {
    uint32_t base;  // board address of the window
    uint32_t size;  // bytes
    uint8_t* mem;   // the window's memory
    uint32_t (*block_alloc)();                // a zeroed block, 0 when none is left
    void (*block_free)(uint32_t block);
    uint32_t (*node_alloc)(uint32_t mode);    // a zeroed node with mode and times set, or 0
    void (*node_free)(uint32_t node);
    // At mount: the root of the file system the window holds, or 0 when it
    // holds none (the pool then starts empty and mount makes a new root,
    // which it hands to mount_done).
    uint32_t (*mount_find)();
    void (*mount_done)(uint32_t root);
};
void ramfs_set_pool(const ramfs_pool* pool);

// Field access inside the window; out-of-window addresses read 0 and are
// not written.
uint32_t ramfs_get32(uint32_t addr);
uint16_t ramfs_get16(uint32_t addr);
void ramfs_put32(uint32_t addr, uint32_t v);
void ramfs_put16(uint32_t addr, uint16_t v);
bool ramfs_block_ok(uint32_t addr);  // a pool block of the window (not block 0)

// Checks the tree below `root` before it is trusted: every node, block and
// directory pointer inside the window and block-aligned, known modes, sizes
// within what the blocks can hold, each block used once. Marks the blocks in
// use in `used` (one bit per block) and clears stale open counts. 0 or -1.
int ramfs_check_tree(uint32_t root, uint8_t* used, uint32_t used_bytes);

// Registers the type "ramfs" with the file I/O layer.
void ramfs_register();

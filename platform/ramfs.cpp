/*
 * Keeps a whole file system in 256-byte blocks of the pool window and hands its operations to the
 * file I/O layer as one table. Path operations resolve names with walk, then work on directory
 * entries, which are ordinary node data moved by node_read and node_write through map_block. Field
 * access goes through the ramfs_get and ramfs_put functions, whose bounds check is at(). The pool
 * must be set before a mount, and paths resolve only while mounted. A node lives until both its
 * link count and its open count are zero.
 */
#include "platform/ramfs.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/clock.h"
#include "platform/fileio.h"

namespace {
const ramfs_pool* P = nullptr;
// Board address of the root node. It counts only while g_mounted is true: an unmount leaves the
// old value here and walk refuses to use it.
uint32_t g_root = 0;
bool g_mounted = false;

constexpr uint32_t BS = RAMFS_BLOCK_SIZE;

// Turns a board address into a pointer, or null unless all n bytes lie in the window.
uint8_t* at(uint32_t addr, uint32_t n) {
    if (!P || addr < P->base) return nullptr;
    uint32_t off = addr - P->base;
    // Compares by subtraction, because off + n could wrap around. With a window of 0x400 bytes,
    // off 0x3FE and n 4, only 2 bytes remain, so the access is refused.
    if (off > P->size || n > P->size - off) return nullptr;
    return P->mem + off;
}

uint32_t now() { return static_cast<uint32_t>(plat_calendar_get()); }

uint32_t get(uint32_t node, uint32_t field) { return ramfs_get32(node + field); }
void put(uint32_t node, uint32_t field, uint32_t v) { ramfs_put32(node + field, v); }
uint16_t nlink(uint32_t node) { return ramfs_get16(node + RAMFS_NODE_NLINK); }
void set_nlink(uint32_t node, uint16_t v) { ramfs_put16(node + RAMFS_NODE_NLINK, v); }
// A mode other than RAMFS_MODE_DIR counts as a file here, so fs_stat would report it as one.
bool is_dir(uint32_t node) { return get(node, RAMFS_NODE_MODE) == RAMFS_MODE_DIR; }

// Block of file block index bi; with alloc, missing blocks (and the
// indirect blocks leading to them) are made. 0 is a hole, or a failure
// with *err set.
uint32_t map_block(uint32_t node, uint64_t bi, bool alloc, int* err) {
    // Reads the block pointer stored at ptr and, when allocating, fills an empty one. A new
    // indirect block is usable at once because block_alloc returns zeroed blocks, so its pointers
    // all read as holes.
    auto slot = [&](uint32_t ptr) -> uint32_t {
        uint32_t b = ramfs_get32(ptr);
        if (!b && alloc) {
            b = P->block_alloc();
            if (!b) {
                *err = -ENOSPC;
                return 0;
            }
            ramfs_put32(ptr, b);
        }
        return b;
    };
    // Direct blocks cover file blocks 0 to 7, the first 2048 bytes. Each later range first
    // subtracts the blocks of the range before it.
    if (bi < RAMFS_DIRECT) return slot(node + RAMFS_NODE_DIRECT + 4 * static_cast<uint32_t>(bi));
    bi -= RAMFS_DIRECT;
    if (bi < RAMFS_PTRS_PER_BLOCK) {
        // An indirect block made here stays attached to the node even if the data block after it
        // cannot be allocated; free_data gives it back later.
        uint32_t ind = slot(node + RAMFS_NODE_INDIRECT1);
        return ind ? slot(ind + 4 * static_cast<uint32_t>(bi)) : 0;
    }
    bi -= RAMFS_PTRS_PER_BLOCK;
    // Double indirect range. File block 200 becomes 200 - 8 - 64 = 128, so 128 / 64 = 2 picks the
    // pointer in the outer block and 128 % 64 = 0 the one in the inner block.
    if (bi < uint64_t{RAMFS_PTRS_PER_BLOCK} * RAMFS_PTRS_PER_BLOCK) {
        uint32_t ind2 = slot(node + RAMFS_NODE_INDIRECT2);
        // Without alloc this is a hole; with alloc, slot has already set *err.
        if (!ind2) return 0;
        uint32_t ind = slot(ind2 + 4 * static_cast<uint32_t>(bi / RAMFS_PTRS_PER_BLOCK));
        return ind ? slot(ind + 4 * static_cast<uint32_t>(bi % RAMFS_PTRS_PER_BLOCK)) : 0;
    }
    *err = -EINVAL;
    return 0;
}

// Copies block by block and returns the byte count, cut off at the file size. Reading 20 bytes at
// position 250 takes 6 from the first block and 14 from the second.
long node_read(uint32_t node, uint64_t pos, void* buf, size_t len) {
    uint32_t size = get(node, RAMFS_NODE_SIZE);
    // Must come before the next line, where size - pos would wrap for a position past the end.
    if (pos >= size) return 0;
    if (len > size - pos) len = static_cast<size_t>(size - pos);
    auto* out = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < len) {
        uint64_t p = pos + done;
        uint32_t in = static_cast<uint32_t>(p % BS);
        size_t n = std::min<size_t>(len - done, BS - in);
        int err = 0;
        uint32_t b = map_block(node, p / BS, false, &err);
        // A block pointer that leads outside the window is treated like a hole and reads as zeros.
        uint8_t* src = b ? at(b + in, static_cast<uint32_t>(n)) : nullptr;
        if (src)
            std::memcpy(out + done, src, n);
        else
            std::memset(out + done, 0, n);  // a hole
        done += n;
    }
    return static_cast<long>(done);
}

// Writes as much as blocks allow and returns a short count when they run out; an error comes back
// only if nothing was written. Only the blocks touched are allocated, so writing past the end
// leaves holes in between.
long node_write(uint32_t node, uint64_t pos, const void* buf, size_t len) {
    if (pos >= RAMFS_MAX_FILE) return -EINVAL;
    if (len > RAMFS_MAX_FILE - pos) len = static_cast<size_t>(RAMFS_MAX_FILE - pos);
    auto* in = static_cast<const uint8_t*>(buf);
    size_t done = 0;
    int err = 0;
    while (done < len) {
        uint64_t p = pos + done;
        uint32_t o = static_cast<uint32_t>(p % BS);
        size_t n = std::min<size_t>(len - done, BS - o);
        uint32_t b = map_block(node, p / BS, true, &err);
        uint8_t* dst = b ? at(b + o, static_cast<uint32_t>(n)) : nullptr;
        if (!dst) break;
        std::memcpy(dst, in + done, n);
        done += n;
    }
    if (done > 0) {
        // The size grows after the data is in place and never shrinks here, so overwriting the
        // middle of a file keeps its length.
        if (pos + done > get(node, RAMFS_NODE_SIZE)) put(node, RAMFS_NODE_SIZE, static_cast<uint32_t>(pos + done));
        put(node, RAMFS_NODE_MTIME, now());
        put(node, RAMFS_NODE_CTIME, now());
        return static_cast<long>(done);
    }
    // err is still 0 when map_block found a block but at() refused its address; that case becomes
    // -EIO.
    return len == 0 ? 0 : (err ? err : -EIO);
}

// Returns the data and indirect blocks to the pool and leaves an empty node that can be written
// again. The node's own block, its counts and its times are untouched.
void free_data(uint32_t node) {
    for (uint32_t i = 0; i < RAMFS_DIRECT; ++i) {
        uint32_t b = get(node, RAMFS_NODE_DIRECT + 4 * i);
        if (b) P->block_free(b);
        // Cleared so that a later write allocates a new block instead of using one the pool may
        // have given to another file.
        put(node, RAMFS_NODE_DIRECT + 4 * i, 0);
    }
    // Reads the pointers out of the indirect block before that block itself goes back to the pool.
    auto free_ind = [](uint32_t ind) {
        for (uint32_t i = 0; i < RAMFS_PTRS_PER_BLOCK; ++i) {
            uint32_t b = ramfs_get32(ind + 4 * i);
            if (b) P->block_free(b);
        }
        P->block_free(ind);
    };
    if (uint32_t ind = get(node, RAMFS_NODE_INDIRECT1)) free_ind(ind);
    if (uint32_t ind2 = get(node, RAMFS_NODE_INDIRECT2)) {
        for (uint32_t i = 0; i < RAMFS_PTRS_PER_BLOCK; ++i)
            if (uint32_t ind = ramfs_get32(ind2 + 4 * i)) free_ind(ind);
        P->block_free(ind2);
    }
    put(node, RAMFS_NODE_INDIRECT1, 0);
    put(node, RAMFS_NODE_INDIRECT2, 0);
    put(node, RAMFS_NODE_SIZE, 0);
}

// Call this after either count drops. A file unlinked while open has no links but keeps its data
// until the last fs_close brings the open count to zero.
void release_if_unused(uint32_t node) {
    if (nlink(node) == 0 && get(node, RAMFS_NODE_REFCNT) == 0) {
        free_data(node);
        P->node_free(node);
    }
}

// Directory entries.
struct DirEntry {
    uint32_t node;
    uint8_t len;
    // A stored name can fill all 59 bytes after the 5-byte entry header, with no room for a NUL;
    // the extra byte here holds the one read_entry adds.
    char name[RAMFS_NAME_MAX + 1];
};

bool read_entry(uint32_t dir, uint32_t off, DirEntry* e) {
    uint8_t raw[RAMFS_DIRENT_SIZE];
    if (node_read(dir, off, raw, sizeof raw) != static_cast<long>(sizeof raw)) return false;
    e->node = raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24;
    // Limits the stored length so that a damaged entry cannot overrun name.
    e->len = raw[4] > RAMFS_NAME_MAX ? RAMFS_NAME_MAX : raw[4];
    std::memcpy(e->name, raw + RAMFS_DIRENT_NAME, e->len);
    e->name[e->len] = 0;
    return true;
}

// Returns the byte offset of the entry in the directory data, or -1. Offsets stay valid across
// adds and removals, because entries are never moved: a removed one only gets node 0.
long find_entry(uint32_t dir, const char* name, DirEntry* out = nullptr) {
    size_t len = std::strlen(name);
    uint32_t size = get(dir, RAMFS_NODE_SIZE);
    DirEntry e;
    for (uint32_t off = 0; off + RAMFS_DIRENT_SIZE <= size; off += RAMFS_DIRENT_SIZE) {
        if (!read_entry(dir, off, &e) || !e.node) continue;
        if (e.len == len && std::memcmp(e.name, name, len) == 0) {
            if (out) *out = e;
            return off;
        }
    }
    return -1;
}

// Rewrites just the first four bytes of an entry, so its name and length stay. Node 0 frees the
// slot. Link counts are the caller's business.
void set_entry_node(uint32_t dir, uint32_t off, uint32_t node) {
    uint8_t raw[4] = {static_cast<uint8_t>(node), static_cast<uint8_t>(node >> 8), static_cast<uint8_t>(node >> 16),
                      static_cast<uint8_t>(node >> 24)};
    node_write(dir, off, raw, 4);
}

// Puts the entry into the first free slot, or appends it when there is none. The node's link count
// rises only once the whole entry is written. It does not look for an existing entry of that name,
// so callers check first.
int add_entry(uint32_t dir, const char* name, uint32_t node) {
    size_t len = std::strlen(name);
    if (len == 0) return -ENOENT;
    if (len > RAMFS_NAME_MAX) return -ENAMETOOLONG;
    uint32_t size = get(dir, RAMFS_NODE_SIZE);
    uint32_t off = size;
    DirEntry e;
    for (uint32_t o = 0; o + RAMFS_DIRENT_SIZE <= size; o += RAMFS_DIRENT_SIZE)
        if (read_entry(dir, o, &e) && !e.node) {
            off = o;
            break;
        }
    // Zero-filled so that a reused slot keeps nothing of a longer name it held before.
    uint8_t raw[RAMFS_DIRENT_SIZE] = {};
    raw[0] = static_cast<uint8_t>(node);
    raw[1] = static_cast<uint8_t>(node >> 8);
    raw[2] = static_cast<uint8_t>(node >> 16);
    raw[3] = static_cast<uint8_t>(node >> 24);
    raw[4] = static_cast<uint8_t>(len);
    std::memcpy(raw + RAMFS_DIRENT_NAME, name, len);
    long r = node_write(dir, off, raw, sizeof raw);
    if (r != static_cast<long>(sizeof raw)) {
        // Nothing half-made: an entry that did not fit whole is taken back.
        if (off == size) put(dir, RAMFS_NODE_SIZE, size);
        return r < 0 ? static_cast<int>(r) : -ENOSPC;
    }
    // "." and ".." are counted like other names. A new directory ends with 2 links, one from its
    // own "." and one from its parent's entry, and its ".." adds one to the parent.
    set_nlink(node, static_cast<uint16_t>(nlink(node) + 1));
    return 0;
}

// Frees the slot and lowers the node's link count, but does not release the node: callers may
// still need its contents and call release_if_unused themselves.
void remove_entry_at(uint32_t dir, uint32_t off, uint32_t node) {
    set_entry_node(dir, off, 0);
    // The test keeps a count of 0 from wrapping to 65535, which would stop the node from ever
    // being released.
    if (nlink(node)) set_nlink(node, static_cast<uint16_t>(nlink(node) - 1));
    put(dir, RAMFS_NODE_MTIME, now());
}

bool dir_empty(uint32_t dir) {
    uint32_t size = get(dir, RAMFS_NODE_SIZE);
    DirEntry e;
    for (uint32_t off = 0; off + RAMFS_DIRENT_SIZE <= size; off += RAMFS_DIRENT_SIZE) {
        if (!read_entry(dir, off, &e) || !e.node) continue;
        if (std::strcmp(e.name, ".") && std::strcmp(e.name, "..")) return false;
    }
    return true;
}

// Gives 0 when there is no ".." entry, which ends the ancestor loop in fs_rename.
uint32_t parent_of(uint32_t dir) {
    DirEntry e;
    return find_entry(dir, "..", &e) >= 0 ? e.node : 0;
}

// Walks a path: *parent is the directory holding the last element (named
// in *last), *node the element or 0 when it does not exist.
int walk(const char* path, uint32_t* parent, uint32_t* node, char* last) {
    if (!g_mounted) return -ENOENT;
    *parent = g_root;
    *node = g_root;
    // The root has no name in a parent directory, so last stays empty for it. Callers that would
    // remove or move it compare with g_root.
    last[0] = 0;
    const char* p = path;
    while (*p == '/') ++p;
    if (!*p) return 0;  // the root itself
    uint32_t cur = g_root;
    for (;;) {
        const char* slash = std::strchr(p, '/');
        size_t len = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
        // Checked before the copy, since name has room for RAMFS_NAME_MAX characters and a NUL.
        if (len > RAMFS_NAME_MAX) return -ENAMETOOLONG;
        char name[RAMFS_NAME_MAX + 1];
        std::memcpy(name, p, len);
        name[len] = 0;
        const char* rest = slash ? slash : p + len;
        while (*rest == '/') ++rest;
        DirEntry e;
        bool found = find_entry(cur, name, &e) >= 0;
        // Nothing but slashes is left, so this is the last element; "a/b/" ends at b like "a/b". A
        // missing one is not an error here, since fs_open, fs_mkdir and fs_rename need its parent
        // to create it.
        if (!*rest) {
            *parent = cur;
            *node = found ? e.node : 0;
            std::memcpy(last, name, len + 1);
            return 0;
        }
        if (!found) return -ENOENT;
        if (!is_dir(e.node)) return -ENOTDIR;
        cur = e.node;
        p = rest;
    }
}

// File-system operations for the file I/O layer.
int fs_mount() {
    if (!P) return -ENODEV;
    if (g_mounted) return -EBUSY;
    // A root already in the window is adopted as it is; a new one is made only when the hook is
    // absent or finds none.
    uint32_t root = P->mount_find ? P->mount_find() : 0;
    if (!root) {
        root = P->node_alloc(RAMFS_MODE_DIR);
        if (!root) return -ENOSPC;
        // The root is its own parent: ".." at the top stays at the top, and a climb through
        // parents ends there.
        int err = add_entry(root, ".", root);
        if (!err) err = add_entry(root, "..", root);
        if (err) {
            free_data(root);
            P->node_free(root);
            return err;
        }
        if (P->mount_done) P->mount_done(root);
    }
    g_root = root;
    g_mounted = true;
    return 0;
}

// Refuses while the root is open or holds a name other than "." and "..".
int fs_umount() {
    if (!g_mounted) return -EINVAL;
    if (get(g_root, RAMFS_NODE_REFCNT) || !dir_empty(g_root)) return -EBUSY;
    // The empty root stays in the window for the next mount.
    g_mounted = false;
    return 0;
}

int fs_lookup(const char* path, uint32_t* node) {
    uint32_t parent;
    char last[RAMFS_NAME_MAX + 1];
    int err = walk(path, &parent, node, last);
    if (err) return err;
    return *node ? 0 : -ENOENT;
}

// Resolves or creates the file and counts one more open handle on it; the node address given back
// is the handle that fs_close, fs_read and fs_write take.
int fs_open(const char* path, int oflag, uint32_t* out) {
    uint32_t parent, node;
    char last[RAMFS_NAME_MAX + 1];
    int err = walk(path, &parent, &node, last);
    if (err) return err;
    int acc = oflag & O_ACCMODE;
    if (!node) {
        if (!(oflag & O_CREAT)) return -ENOENT;
        node = P->node_alloc(RAMFS_MODE_FILE);
        if (!node) return -ENOSPC;
        err = add_entry(parent, last, node);
        if (err) {
            // The new file has no links, handles or data yet, so giving back its node is enough.
            P->node_free(node);
            return err;
        }
    } else {
        if ((oflag & O_CREAT) && (oflag & O_EXCL)) return -EEXIST;
        // A directory opens for reading only, and fs_read still refuses its data; fs_readdir is
        // the way to list it.
        if (is_dir(node) && acc != O_RDONLY) return -EISDIR;
        // Truncation needs write access; with O_RDONLY the flag has no effect. Other open handles
        // see the emptied file at once, because they share the node.
        if ((oflag & O_TRUNC) && acc != O_RDONLY && !is_dir(node)) {
            free_data(node);
            put(node, RAMFS_NODE_MTIME, now());
            put(node, RAMFS_NODE_CTIME, now());
        }
    }
    put(node, RAMFS_NODE_REFCNT, get(node, RAMFS_NODE_REFCNT) + 1);
    *out = node;
    return 0;
}

int fs_close(uint32_t node) {
    uint32_t r = get(node, RAMFS_NODE_REFCNT);
    // An extra close leaves the count at 0 instead of wrapping it.
    if (r) put(node, RAMFS_NODE_REFCNT, r - 1);
    release_if_unused(node);
    return 0;
}

long fs_read(uint32_t node, uint64_t pos, void* buf, size_t len) {
    if (is_dir(node)) return -EISDIR;
    long r = node_read(node, pos, buf, len);
    put(node, RAMFS_NODE_ATIME, now());
    return r;
}

long fs_write(uint32_t node, uint64_t pos, const void* buf, size_t len) {
    if (is_dir(node)) return -EISDIR;
    return node_write(node, pos, buf, len);
}

int fs_truncate(uint32_t node) {
    if (is_dir(node)) return -EISDIR;
    free_data(node);
    put(node, RAMFS_NODE_MTIME, now());
    return 0;
}

int fs_stat(uint32_t node, struct stat* st) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = is_dir(node) ? (S_IFDIR | 0777) : (S_IFREG | 0666);
    // Each node has a block of its own, so its address serves as a unique inode number.
    st->st_ino = node;
    st->st_nlink = nlink(node);
    st->st_size = get(node, RAMFS_NODE_SIZE);
    st->st_atime = get(node, RAMFS_NODE_ATIME);
    st->st_mtime = get(node, RAMFS_NODE_MTIME);
    st->st_ctime = get(node, RAMFS_NODE_CTIME);
    return 0;
}

// Gives the new directory its "." and ".." first and links it into the parent last, so a failure
// part way leaves no half-made directory under the path.
int fs_mkdir(const char* path) {
    uint32_t parent, node;
    char last[RAMFS_NAME_MAX + 1];
    int err = walk(path, &parent, &node, last);
    if (err) return err;
    if (node) return -EEXIST;
    node = P->node_alloc(RAMFS_MODE_DIR);
    if (!node) return -ENOSPC;
    err = add_entry(node, ".", node);
    if (!err) err = add_entry(node, "..", parent);
    if (!err) err = add_entry(parent, last, node);
    if (err) {
        // A ".." that was already added has raised the parent's link count; removing it takes that
        // back. If it was never added, there is nothing to undo.
        if (long off = find_entry(node, ".."); off >= 0) remove_entry_at(node, static_cast<uint32_t>(off), parent);
        free_data(node);
        P->node_free(node);
        return err;
    }
    return 0;
}

// Unlinks an empty directory from its parent, then removes its ".." so that the parent's count
// drops too. Callers check for emptiness first.
void drop_dir(uint32_t parent, uint32_t off, uint32_t dir) {
    remove_entry_at(parent, off, dir);
    // An entry that cannot be read names no node to unlink.
    if (long o = find_entry(dir, ".."); o >= 0) {
        DirEntry e;
        if (read_entry(dir, static_cast<uint32_t>(o), &e)) remove_entry_at(dir, static_cast<uint32_t>(o), e.node);
    }
    // The "." entry still counts as a link, so a new directory's 2 is only down to 1 here. Setting
    // 0 lets the node go, at once or at its last close.
    set_nlink(dir, 0);
    release_if_unused(dir);
}

int fs_rmdir(const char* path) {
    uint32_t parent, node;
    char last[RAMFS_NAME_MAX + 1];
    int err = walk(path, &parent, &node, last);
    if (err) return err;
    if (!node) return -ENOENT;
    if (node == g_root) return -EBUSY;
    if (!is_dir(node)) return -ENOTDIR;
    if (!dir_empty(node)) return -ENOTEMPTY;
    // walk returns nodes, not positions, so the entry's offset is looked up separately.
    long off = find_entry(parent, last);
    if (off < 0) return -ENOENT;
    drop_dir(parent, static_cast<uint32_t>(off), node);
    return 0;
}

int fs_unlink(const char* path) {
    uint32_t parent, node;
    char last[RAMFS_NAME_MAX + 1];
    int err = walk(path, &parent, &node, last);
    if (err) return err;
    if (!node) return -ENOENT;
    if (is_dir(node)) return -EISDIR;
    long off = find_entry(parent, last);
    if (off < 0) return -ENOENT;
    remove_entry_at(parent, static_cast<uint32_t>(off), node);
    release_if_unused(node);
    return 0;
}

// Moves the name, not the data. The target entry is written before the source entry is removed, so
// the node is never without a link and a failed add leaves the source as it was.
int fs_rename(const char* from, const char* to) {
    uint32_t fparent, fnode, tparent, tnode;
    char flast[RAMFS_NAME_MAX + 1], tlast[RAMFS_NAME_MAX + 1];
    int err = walk(from, &fparent, &fnode, flast);
    if (err) return err;
    if (!fnode) return -ENOENT;
    if (fnode == g_root) return -EBUSY;
    err = walk(to, &tparent, &tnode, tlast);
    if (err) return err;
    // Both paths lead to the same node, so there is nothing to move. Going on would treat it as
    // its own replacement.
    if (tnode == fnode) return 0;
    if (tnode == g_root) return -EBUSY;
    const bool dir = is_dir(fnode);
    // Climbs from the target's parent to the root. Moving /a to /a/b/c starts at b, reaches a and
    // is refused. The limit of 512 steps ends the climb if the ".." entries form a loop.
    if (dir) {
        // A directory cannot move below itself.
        for (uint32_t d = tparent, n = 0; d && n < 512; ++n) {
            if (d == fnode) return -EINVAL;
            if (d == g_root) break;
            d = parent_of(d);
        }
    }
    long foff = find_entry(fparent, flast);
    if (foff < 0) return -ENOENT;
    if (tnode) {
        if (dir && !is_dir(tnode)) return -ENOTDIR;
        if (!dir && is_dir(tnode)) return -EISDIR;
        if (dir && !dir_empty(tnode)) return -ENOTEMPTY;
        // Replace in place: the target entry names the moved node.
        long toff = find_entry(tparent, tlast);
        if (toff < 0) return -ENOENT;
        set_entry_node(tparent, static_cast<uint32_t>(toff), fnode);
        // Counts the new name; removing the old one below takes one off again, so a file with 1
        // link goes to 2 and back to 1.
        set_nlink(fnode, static_cast<uint16_t>(nlink(fnode) + 1));
        if (dir) {
            // The replaced directory goes as rmdir would take it.
            if (long o = find_entry(tnode, ".."); o >= 0) remove_entry_at(tnode, static_cast<uint32_t>(o), tparent);
            set_nlink(tnode, 0);
            release_if_unused(tnode);
        } else {
            if (nlink(tnode)) set_nlink(tnode, static_cast<uint16_t>(nlink(tnode) - 1));
            release_if_unused(tnode);
        }
    } else {
        err = add_entry(tparent, tlast, fnode);
        if (err) return err;
    }
    foff = find_entry(fparent, flast);
    if (foff >= 0) remove_entry_at(fparent, static_cast<uint32_t>(foff), fnode);
    // A directory that changes parents has its ".." redirected, and the link that entry stands for
    // moves from the old parent to the new one. Within one parent nothing changes.
    if (dir && fparent != tparent) {
        if (long o = find_entry(fnode, ".."); o >= 0) {
            set_entry_node(fnode, static_cast<uint32_t>(o), tparent);
            if (nlink(fparent)) set_nlink(fparent, static_cast<uint16_t>(nlink(fparent) - 1));
            set_nlink(tparent, static_cast<uint16_t>(nlink(tparent) + 1));
        }
    }
    put(fnode, RAMFS_NODE_CTIME, now());
    return 0;
}

// Returns 1 with the next name or 0 at the end; *pos is a byte offset, starting at 0. It moves on
// before the entry is examined, so free slots are passed once. "." and ".." are listed too.
int fs_readdir(uint32_t dir, uint32_t* pos, char* name, size_t size) {
    if (!is_dir(dir)) return -ENOTDIR;
    uint32_t dsize = get(dir, RAMFS_NODE_SIZE);
    DirEntry e;
    while (*pos + RAMFS_DIRENT_SIZE <= dsize) {
        uint32_t off = *pos;
        *pos += RAMFS_DIRENT_SIZE;
        if (!read_entry(dir, off, &e) || !e.node) continue;
        std::snprintf(name, size, "%s", e.name);
        return 1;
    }
    return 0;
}

// The initialiser is positional, so the functions must stay in the member order of fio_fs_ops.
const fio_fs_ops kOps = {"ramfs", fs_mount, fs_umount, fs_lookup, fs_open, fs_close, fs_read, fs_write,
                         fs_truncate, fs_stat, fs_mkdir, fs_rmdir, fs_unlink, fs_rename, fs_readdir};

// Tree check at mount.
struct Checker {
    // One bitmap serves the whole recursion, so a block reached twice is refused, whether two
    // files share it or a directory leads back to itself.
    uint8_t* used;
    uint32_t used_bytes;
    // Claims block b, or fails if it is invalid, beyond the bitmap or already claimed. Block
    // number 10 is bit 2 of byte 1.
    bool mark(uint32_t b) {
        if (!ramfs_block_ok(b)) return false;
        uint32_t i = (b - P->base) / BS;
        if (i / 8 >= used_bytes || (used[i / 8] & (1u << (i % 8)))) return false;
        used[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        return true;
    }
    // Claims an indirect block and what it points to: data blocks at level 1, further indirect
    // blocks at level 2.
    bool ind(uint32_t b, int level) {
        if (!mark(b)) return false;
        for (uint32_t i = 0; i < RAMFS_PTRS_PER_BLOCK; ++i) {
            uint32_t p = ramfs_get32(b + 4 * i);
            if (!p) continue;
            if (level > 1 ? !ind(p, level - 1) : !mark(p)) return false;
        }
        return true;
    }
    // Checks one node, claims its blocks and descends into its children. It stops at the first
    // failure, by which time the open counts of nodes already visited have been cleared.
    bool node(uint32_t n, uint32_t parent, int depth) {
        if (depth > 32 || !mark(n)) return false;
        uint32_t mode = get(n, RAMFS_NODE_MODE);
        if (mode != RAMFS_MODE_DIR && mode != RAMFS_MODE_FILE) return false;
        uint32_t size = get(n, RAMFS_NODE_SIZE);
        if (size > RAMFS_MAX_FILE) return false;
        put(n, RAMFS_NODE_REFCNT, 0);  // nothing is open at mount
        for (uint32_t i = 0; i < RAMFS_DIRECT; ++i) {
            uint32_t b = get(n, RAMFS_NODE_DIRECT + 4 * i);
            if (b && !mark(b)) return false;
        }
        if (uint32_t b = get(n, RAMFS_NODE_INDIRECT1); b && !ind(b, 1)) return false;
        if (uint32_t b = get(n, RAMFS_NODE_INDIRECT2); b && !ind(b, 2)) return false;
        if (mode != RAMFS_MODE_DIR) return true;
        // Directory data consists of whole 64-byte entries, so another size means damage.
        if (size % RAMFS_DIRENT_SIZE) return false;
        for (uint32_t off = 0; off < size; off += RAMFS_DIRENT_SIZE) {
            uint8_t raw[RAMFS_DIRENT_SIZE];
            node_read(n, off, raw, sizeof raw);
            uint32_t child = raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24;
            if (!child) continue;
            uint8_t len = raw[4];
            // Tests the stored length itself, whereas read_entry would quietly shorten it.
            if (len == 0 || len > RAMFS_NAME_MAX) return false;
            std::string_view name(reinterpret_cast<const char*>(raw + RAMFS_DIRENT_NAME), len);
            if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
            // "." and ".." are compared, not followed: their nodes are already marked, so
            // descending would reject every directory.
            if (name == ".") {
                if (child != n) return false;
            } else if (name == "..") {
                if (child != parent) return false;
            } else if (!node(child, n, depth + 1)) {
                return false;
            }
        }
        return true;
    }
};
}  // namespace

void ramfs_set_pool(const ramfs_pool* pool) {
    // Keeps the pointer, not a copy, so the pool must outlive its use. Any mount is forgotten
    // without fs_umount.
    P = pool;
    g_mounted = false;
    g_root = 0;
}

uint32_t ramfs_get32(uint32_t addr) {
    // Built byte by byte, so the stored order is little-endian on any host and addr needs no
    // alignment.
    const uint8_t* p = at(addr, 4);
    return p ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24) : 0;
}
uint16_t ramfs_get16(uint32_t addr) {
    const uint8_t* p = at(addr, 2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}
void ramfs_put32(uint32_t addr, uint32_t v) {
    if (uint8_t* p = at(addr, 4))
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void ramfs_put16(uint32_t addr, uint16_t v) {
    if (uint8_t* p = at(addr, 2)) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

bool ramfs_block_ok(uint32_t addr) {
    // The first block of the window is excluded, so valid addresses start at base + 256.
    if (!P || addr < P->base + BS) return false;
    uint32_t off = addr - P->base;
    // Alignment is measured from the window's base, and a cut-off block at the end of the window
    // is refused.
    return off < P->size && off % BS == 0 && P->size - off >= BS;
}

// Needs the pool but no mount. The caller must pass used zeroed, because a bit already set counts
// as a block used twice.
int ramfs_check_tree(uint32_t root, uint8_t* used, uint32_t used_bytes) {
    if (!P) return -1;
    Checker c{used, used_bytes};
    return c.node(root, root, 0) ? 0 : -1;
}

void ramfs_register() { fio_register_fstype(&kOps); }

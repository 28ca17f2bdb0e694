/*
 * Drives ramfs through the fio_ calls on top of a small block pool held in a vector, then looks
 * behind those calls at the pool's counter and raw blocks to see what they left there. ramfs
 * reaches the pool through the callbacks in g_pool, which share the free list, the count of blocks
 * in use and the root address as globals. SetUp rebuilds all of that and mounts again before each
 * test, so what one test leaves in the pool does not reach the next.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/ramfs.h"

namespace {

// A plain block pool over a window of 64 blocks.
constexpr uint32_t kBase = 0xA0100000u, kBlocks = 64;
// g_pool keeps the pointer from data(), so this vector must be defined before it and must not be
// resized; SetUp refills it in place.
std::vector<uint8_t> g_mem(kBlocks * RAMFS_BLOCK_SIZE);
// Window address of the first free block. 0 ends the list, which works because no block of the
// window has address 0.
uint32_t g_free_head = 0;
int g_in_use = 0;

// Pops the head of the free list. The link to the next free block lies in the block's own first
// word, so it has to be read before the block is zeroed. Returns 0, with nothing counted, when the
// pool is empty.
uint32_t alloc() {
    uint32_t b = g_free_head;
    if (!b) return 0;
    g_free_head = ramfs_get32(b);
    std::memset(&g_mem[b - kBase], 0, RAMFS_BLOCK_SIZE);
    ++g_in_use;
    return b;
}
void release(uint32_t b) {
    ramfs_put32(b, g_free_head);
    g_free_head = b;
    --g_in_use;
}
// The mode is written only into a block that was really obtained; on an empty pool the 0 passes
// through to the caller.
uint32_t node_alloc(uint32_t mode) {
    uint32_t n = alloc();
    if (n) ramfs_put32(n + RAMFS_NODE_MODE, mode);
    return n;
}
uint32_t g_root = 0;
uint32_t find() { return g_root; }
void done(uint32_t r) { g_root = r; }
ramfs_pool g_pool{kBase, kBlocks * RAMFS_BLOCK_SIZE, g_mem.data(), alloc, release, node_alloc, release, find, done};

class Ramfs : public ::testing::Test {
protected:
    void SetUp() override {
        fio_forget_all();
        std::fill(g_mem.begin(), g_mem.end(), 0);
        g_free_head = 0;
        g_in_use = 0;
        g_root = 0;
        ramfs_set_pool(&g_pool);
        // Starts at 1, so block 0 never enters the list and 63 blocks can be handed out. Each turn
        // pushes on the front, so the first allocation takes the highest block. ramfs_put32 takes
        // window addresses, hence the pool is set before this loop.
        for (uint32_t k = 1; k < kBlocks; ++k) {
            ramfs_put32(kBase + k * RAMFS_BLOCK_SIZE, g_free_head);
            g_free_head = kBase + k * RAMFS_BLOCK_SIZE;
        }
        ramfs_register();
        ASSERT_EQ(fio_mount("", "/", "ramfs"), 0);
    }
    // A set makes the comparison independent of the order in which entries are read.
    static std::set<std::string> list(const char* dir) {
        std::set<std::string> names;
        fio_dir* d = fio_opendir(dir);
        EXPECT_NE(d, nullptr);
        if (!d) return names;
        while (fio_dirent* e = fio_readdir(d)) names.insert(e->d_name);
        fio_closedir(d);
        return names;
    }
    static std::string slurp(const char* path) {
        int fd = fio_open(path, O_RDONLY);
        // A marker text, so that a file that cannot be opened differs from an empty one.
        if (fd < 0) return "<missing>";
        std::string s;
        char buf[100];
        long n;
        while ((n = fio_read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
        fio_close(fd);
        return s;
    }
};

TEST_F(Ramfs, FilesAndDirectories) {
    EXPECT_EQ(list("/"), (std::set<std::string>{".", ".."}));
    FILE* f = fio_fopen("/config.bcm", "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "os=ecos\nphy_automedium_ge0=0\n");
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(slurp("/config.bcm"), "os=ecos\nphy_automedium_ge0=0\n");

    ASSERT_EQ(fio_mkdir("/d"), 0);
    ASSERT_EQ(fio_chdir("/d"), 0);
    int fd = fio_open("x", O_WRONLY | O_CREAT | O_EXCL);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fio_write(fd, "abc", 3), 3);
    fio_close(fd);
    EXPECT_EQ(fio_open("x", O_WRONLY | O_CREAT | O_EXCL), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(slurp("../d/./x"), "abc");
    EXPECT_EQ(fio_rmdir("/d"), -1);
    EXPECT_EQ(errno, ENOTEMPTY);
    EXPECT_EQ(fio_rename("/d", "/d/sub"), -1);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(fio_rename("/d/x", "/config.bcm"), 0) << "a file replaces a file";
    EXPECT_EQ(slurp("/config.bcm"), "abc");
    EXPECT_EQ(list("/d"), (std::set<std::string>{".", ".."}));
    // Leaves /d before removing it, since it is still the current directory.
    ASSERT_EQ(fio_chdir("/"), 0);
    ASSERT_EQ(fio_rmdir("/d"), 0);
    EXPECT_EQ(list("/"), (std::set<std::string>{".", "..", "config.bcm"}));
    ASSERT_EQ(fio_unlink("/config.bcm"), 0);
    // Catches leaked blocks: those of the replaced /config.bcm, of /d and of the file moved out of
    // it must all be back in the pool.
    EXPECT_EQ(g_in_use, 2) << "only the root and its entries are left";
    std::string long_name = "/" + std::string(RAMFS_NAME_MAX + 1, 'n');
    EXPECT_EQ(fio_open(long_name.c_str(), O_WRONLY | O_CREAT), -1);
}

TEST_F(Ramfs, BlockMappingHolesAndNoSpace) {
    int fd = fio_open("/f", O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    // Taken after the open, so the blocks that creating the file needed are not part of the
    // difference below.
    int before = g_in_use;
    ASSERT_EQ(fio_lseek(fd, 2048, SEEK_SET), 2048);
    ASSERT_EQ(fio_write(fd, "z", 1), 1);
    EXPECT_EQ(g_in_use - before, 2) << "indirect block and one data block";
    ASSERT_EQ(fio_lseek(fd, 0, SEEK_SET), 0);
    char buf[4] = {1, 1, 1, 1};
    EXPECT_EQ(fio_read(fd, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), std::string(4, '\0')) << "a hole reads as zero";
    struct stat st;
    ASSERT_EQ(fio_fstat(fd, &st), 0);
    // 2048 skipped bytes plus the one written.
    EXPECT_EQ(st.st_size, 2049);
    // Fill the pool: the write stops short, then fails with no space, and
    // what was written stays.
    std::vector<char> big(64 * 256, 'q');
    // The read above left the offset at 4, so this write starts near the front and fills the hole
    // as it goes.
    long n = fio_write(fd, big.data(), big.size());
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<long>(big.size()));
    EXPECT_EQ(fio_write(fd, big.data(), 256), -1);
    EXPECT_EQ(errno, ENOSPC);
    // Creating a file takes a block for its node, so it fails too.
    EXPECT_EQ(fio_open("/g", O_WRONLY | O_CREAT), -1);
    EXPECT_EQ(errno, ENOSPC);
    fio_close(fd);
    ASSERT_EQ(fio_unlink("/f"), 0);
    EXPECT_EQ(g_in_use, 2);
}

TEST_F(Ramfs, TreeCheckRefusesBadPointers) {
    int fd = fio_open("/f", O_WRONLY | O_CREAT);
    ASSERT_GE(fd, 0);
    fio_write(fd, "data", 4);
    fio_close(fd);
    uint8_t used[kBlocks / 8];
    std::memset(used, 0, sizeof used);
    // One bit per block, 8 bytes for 64 blocks. Block 0 is marked as taken beforehand because the
    // pool never hands it out.
    used[0] = 1;
    EXPECT_EQ(ramfs_check_tree(g_root, used, sizeof used), 0);

    struct stat st;
    ASSERT_EQ(fio_stat("/f", &st), 0);
    const uint32_t node = static_cast<uint32_t>(st.st_ino);
    const uint32_t good = ramfs_get32(node + RAMFS_NODE_DIRECT);
    // In turn: not on a block boundary, the reserved block 0, the first address past the window,
    // an address below the window, and the file's own node, which would then be used twice.
    const uint32_t bad[] = {kBase + 3, kBase, kBase + kBlocks * RAMFS_BLOCK_SIZE, 0x80000000u, node};
    for (uint32_t b : bad) {
        ramfs_put32(node + RAMFS_NODE_DIRECT, b);
        // The map is cleared for each check, so blocks marked by an earlier walk do not count as
        // used twice.
        std::memset(used, 0, sizeof used);
        used[0] = 1;
        EXPECT_EQ(ramfs_check_tree(g_root, used, sizeof used), -1) << std::hex << b;
    }
    // Puts the valid pointer back, so the mode is the only thing left to refuse.
    ramfs_put32(node + RAMFS_NODE_DIRECT, good);
    ramfs_put32(node + RAMFS_NODE_MODE, 5);
    std::memset(used, 0, sizeof used);
    used[0] = 1;
    EXPECT_EQ(ramfs_check_tree(g_root, used, sizeof used), -1) << "unknown mode";
}

}  // namespace

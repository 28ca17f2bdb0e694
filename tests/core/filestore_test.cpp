/*
 * Checks that the file store survives a restart through flash and falls back to an empty root when
 * its image is damaged. Files are made with the fio calls in a memory window, flashFsSync copies
 * that window to flash, and restart_store clears the memory and mounts again, so what is then
 * listed came from flash. The fixture gives each test a new board, and the damage test patches
 * single words of a saved good image.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/flashfs.h"
#include "core/nvram.h"
#include "platform/fileio.h"
#include "platform/hw.h"
#include "platform/ramfs.h"
#include "tests/core/flash_fixture.h"

namespace {

// Offset of the store's image within the flash array.
constexpr uint32_t kArea = 0x40000;

// The top byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A directory that can't be opened gives an empty set, which differs from an empty directory with
// its "." and "..". The set also makes the order of entries irrelevant.
std::set<std::string> list(const char* dir) {
    std::set<std::string> names;
    if (fio_dir* d = fio_opendir(dir)) {
        while (fio_dirent* e = fio_readdir(d)) names.insert(e->d_name);
        fio_closedir(d);
    }
    return names;
}

// The board restarts: memory is lost, the store comes back from flash.
void restart_store() {
    // Without this clearing, files left in memory could pass for files read back from flash. A
    // failed assertion below ends just this helper, not the calling test.
    std::memset(plat_phys_to_virt(PHYSADDR(FLASHFS_WINDOW)), 0, FLASHFS_SIZE);
    fio_forget_all();
    ASSERT_EQ(flashfs_mount(), 0);
}

class FileStore : public ::testing::Test {
protected:
    // A board just powered on, whatever ran before in the process: no
    // mount of an earlier test's store, and its memory window cleared.
    void SetUp() override {
        std::memset(plat_phys_to_virt(PHYSADDR(FLASHFS_WINDOW)), 0, FLASHFS_SIZE);
        fio_forget_all();
        // The flash must be up before the store can be mounted from it.
        ASSERT_EQ(nvram_init(), 0);
        ASSERT_EQ(flashfs_mount(), 0);
    }
    uint8_t* area() { return flashtest::board_flash(tb_).array() + kArea; }
    // Array position of a window address in the flash image.
    uint8_t* img(uint32_t addr) { return area() + (addr - FLASHFS_WINDOW); }
    testsupport::TestBoard tb_;
};

TEST_F(FileStore, NewBoardMountsAnEmptyRoot) {
    EXPECT_EQ(list("/"), (std::set<std::string>{".", ".."}));
    EXPECT_NE(le32(area() + 12), FLASHFS_MAGIC) << "nothing written before a sync";
    ASSERT_EQ(flashFsSync(), 0);
    EXPECT_EQ(le32(area() + 12), FLASHFS_MAGIC);
}

TEST_F(FileStore, DamagedImagesMountEmpty) {
    int fd = fio_open("/config.bcm", O_WRONLY | O_CREAT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fio_write(fd, "os=ecos\n", 8), 8);
    fio_close(fd);
    ASSERT_EQ(flashFsSync(), 0);
    std::vector<uint8_t> good(area(), area() + FLASHFS_SIZE);
    restart_store();
    // The undamaged image must mount with its file first, otherwise the empty roots below would
    // prove nothing.
    ASSERT_EQ(list("/"), (std::set<std::string>{".", "..", "config.bcm"}));

    // Follows the image's own pointers: the word at 8 gives the root node, its first direct block
    // holds the entries, and the third entry, index 2, starts with the address of the config.bcm
    // node.
    const uint32_t root = le32(good.data() + 8);
    const uint32_t rootdata = le32(img(root) + RAMFS_NODE_DIRECT);
    const uint32_t file = le32(img(rootdata) + 2 * RAMFS_DIRENT_SIZE);
    struct Case {
        const char* what;
        uint32_t addr;  // window address of the damaged word
        uint32_t value;
    } cases[] = {
        {"magic", FLASHFS_WINDOW + 12, 0x8BA60E34u},
        {"root outside the window", FLASHFS_WINDOW + 8, FLASHFS_WINDOW + FLASHFS_SIZE},
        {"root is the super record", FLASHFS_WINDOW + 8, FLASHFS_WINDOW},
        {"file block misaligned", file + RAMFS_NODE_DIRECT, FLASHFS_WINDOW + 0x1234},
        {"file node mode", file + RAMFS_NODE_MODE, 77},
        {"free list into a used block", FLASHFS_WINDOW + 0, file},
        {"directory entry outside", rootdata + 2 * RAMFS_DIRENT_SIZE, 0x80000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole good image goes back before each patch, so damage from one case can't carry
        // over into the next.
        std::memcpy(area(), good.data(), FLASHFS_SIZE);
        put32(img(c.addr), c.value);
        restart_store();
        // A damaged image is not a mount failure: restart_store has already required flashfs_mount
        // to return 0.
        EXPECT_EQ(list("/"), (std::set<std::string>{".", ".."}));
    }
}

TEST_F(FileStore, AFullStoreStaysFullAfterARestart) {
    int fd = fio_open("/big", O_WRONLY | O_CREAT);
    ASSERT_GE(fd, 0);
    std::vector<char> chunk(4096, 'x');
    // Writes 4 KB at a time until a call stores nothing. A short write near the end still counts
    // as progress, so the loop goes on until the store is really full.
    while (fio_write(fd, chunk.data(), chunk.size()) > 0) {
    }
    // errno is read before fio_close or another call can change it.
    EXPECT_EQ(errno, ENOSPC);
    fio_close(fd);
    struct stat st;
    ASSERT_EQ(fio_stat("/big", &st), 0);
    ASSERT_EQ(flashFsSync(), 0);
    restart_store();
    struct stat st2;
    ASSERT_EQ(fio_stat("/big", &st2), 0);
    EXPECT_EQ(st2.st_size, st.st_size);
    // The restored store must still know which blocks are taken; if the restart lost that, this
    // create would succeed and could overwrite /big.
    EXPECT_EQ(fio_open("/more", O_WRONLY | O_CREAT), -1);
    EXPECT_EQ(errno, ENOSPC);
}

}  // namespace

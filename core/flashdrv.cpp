/*
 * Drives a parallel NOR flash part: identifies it, then erases, programs and reads it through the
 * command set it answers to. flashInit must succeed first; it fills flashDesc and allocates a
 * small write-back cache of whole sectors. flashBlkWrite cuts a write at sector boundaries, and
 * each piece goes into a cached sector, straight onto blank flash, or into a newly loaded slot;
 * dirty slots reach the part on eviction or flashCacheSync. The flash lock covers all of this and
 * is taken again by its holder in nested calls, so it has to be recursive; slot mutexes are taken
 * inside it. The hooks at the end offer the same operations to the platform's flash package by
 * address.
 */
#include "core/flashdrv.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/sal.h"
#include "platform/board.h"
#include "platform/flash.h"
#include "platform/hw.h"

flash_desc flashDesc;

// The command set a part answers to (Intel, AMD byte unlock, AMD 16-bit
// unlock); outside the file-local namespace because flash_dev_row is not.
enum class CmdSet { A, B, C };

// flashDesc.ops points at one of these rows, and its set decides which command functions the row_
// helpers call.
struct flash_dev_row {
    uint16_t dev_id;
    uint16_t vendor_id;
    CmdSet set;
};

namespace {

constexpr flash_dev_row kRow29GL = {0x227E, 0x01, CmdSet::C};
// Probe order after the 29GL row.
constexpr flash_dev_row kProbeRows[] = {
    {0x49, 0x01, CmdSet::B},  // 29LV160D
    {0x16, 0x89, CmdSet::A},  // 28F320
    {0x17, 0x89, CmdSet::A},  // 28F640
    {0xF9, 0x01, CmdSet::B},  // 29LV320D
    {0x7E, 0x01, CmdSet::B},  // 29LV640M
    {0x5B, 0xC2, CmdSet::B},  // 2F800
};

// The part's size is the product of the last two fields: 64 sectors of 128 KB make the 28F640 an 8
// MB part.
struct Geometry {
    uint16_t dev;
    const char* name;
    int sectors;
    uint32_t sector_size;
};
constexpr Geometry kGeometry[] = {
    {0x16, "28F320", 32, 128 * 1024},   {0x17, "28F640", 64, 128 * 1024},  {0x18, "28F128", 128, 128 * 1024},
    {0xA4, "2F040", 8, 64 * 1024},      {0x38, "29LV081B", 16, 64 * 1024}, {0x5B, "2F800", 16, 64 * 1024},
    {0xD5, "2F080", 16, 64 * 1024},     {0x49, "29LV160D", 32, 64 * 1024}, {0xC8, "29LV160D", 32, 64 * 1024},
    {0xF9, "29LV320D", 64, 64 * 1024},  {0x7E, "29LV640M", 128, 64 * 1024},
    {0x227E, "29GL256", 256, 128 * 1024},
};

// Erase polls sleep in between and program polls do not, hence the very different limits. The
// first status read happens before the loop, so 750 polls mean at most 749 sleeps.
constexpr int kErasePolls = 750;
constexpr int kProgramPolls = 100000;
constexpr uint32_t kBootBlock = 8 * 1024;

// sector -1 means the slot holds nothing; dirty means buf is newer than the flash. Sector, flag
// and buffer move between slots on eviction, while each mutex stays at its position.
struct CacheSlot {
    sal_mutex_t mu = nullptr;
    int sector = -1;
    bool dirty = false;
    uint8_t* buf = nullptr;
};
CacheSlot g_slots[FLASH_CACHE_SLOTS];

// Made once by the first user, so that callers racing the first probe all
// take the same lock rather than none.
sal_mutex_t flash_lock() {
    static const sal_mutex_t m = sal_mutex_create("flash lock");
    return m;
}

#define VPRINT(level, ...) \
    do {                   \
        if (flashDesc.verbose >= (level)) std::printf(__VA_ARGS__); \
    } while (0)

void erase_wait() { sal_usleep(2 * SAL_USECS_PER_TICK); }

// ---- command set A (Intel)
void a_reset() { hw_write8(flashDesc.base, 0xFF); }

// Answers 0xFF for both ids when the part is not one of this set; flashInit takes that pair as
// "not found". The reset before returning puts the part back to reading its array.
void a_autoselect(uint16_t* vendor, uint16_t* dev) {
    a_reset();
    hw_write8(flashDesc.base, 0x90);
    *vendor = hw_read8(flashDesc.base);
    *dev = hw_read8(flashDesc.base + 2);
    VPRINT(1, "\nflashAutoSelect(): dev = 0x%x, vendor = 0x%x\n", *dev, *vendor);
    a_reset();
    if (*vendor != 0x89 || *dev < 0x16 || *dev > 0x18) *vendor = *dev = 0xFF;
}

int a_erase(uint32_t addr) {
    VPRINT(1, "Erasing Sector @ 0x%08x\n", addr);
    const uint32_t base = flashDesc.base;
    hw_write8(base, 0xFF);
    hw_write8(base, 0x50);
    hw_write8(addr, 0x20);
    hw_write8(addr, 0xD0);
    hw_write8(base, 0x70);
    // The status is read before the first sleep: a part that is done at
    // once costs no wait.
    uint8_t st = hw_read8(base);
    for (int i = 1; i < kErasePolls && !(st & 0x80); ++i) {
        erase_wait();
        st = hw_read8(base);
    }
    a_reset();
    // Ready is bit 7 and an erase error is bit 5, so 0x80 passes, 0xA0 is a failed erase, and a
    // status without bit 7 is a timeout.
    if ((st & 0xA0) != 0x80) {
        std::printf("flashEraseDevices(): addr 0x%08x erase failed\n", addr);
        return -1;
    }
    return 0;
}

uint8_t a_poll_status() {
    uint8_t st = hw_read8(flashDesc.base);
    for (int i = 1; i < kProgramPolls && !(st & 0x80); ++i) {
        sal_thread_yield();
        st = hw_read8(flashDesc.base);
    }
    return st;
}

// Programming can only turn 1 bits into 0, so the target byte must be erased beforehand.
int a_program_byte(uint32_t addr, uint8_t v) {
    const uint32_t base = flashDesc.base;
    hw_write8(base, 0x50);
    hw_write8(base, 0xFF);
    hw_write8(base, 0x40);
    hw_write8(addr, v);
    hw_write8(base, 0x70);
    uint8_t st = a_poll_status();
    a_reset();
    // Same test as for an erase, but the program error is bit 4: 0x80 passes and 0x90 fails.
    if ((st & 0x90) != 0x80) {
        std::printf("flashProgramDevices(): Address 0x%08x program failed\n", addr);
        return -1;
    }
    return 0;
}

// Programs exactly 32 bytes, and addr must be a multiple of 32. If the part never reports a free
// buffer, the data is not sent and the final status test reports the failure.
int a_program_buffer(uint32_t addr, const uint8_t* data) {
    const uint32_t base = flashDesc.base;
    hw_write8(addr, 0xE8);
    uint8_t st = a_poll_status();
    if (st & 0x80) {
        // The part expects the byte count less one, so 31 announces 32 bytes.
        hw_write8(addr, 31);
        for (uint32_t i = 0; i < 32; ++i) hw_write8(addr + i, data[i]);
        hw_write8(addr, 0xD0);
        hw_write8(base, 0x70);
        st = a_poll_status();
    }
    a_reset();
    if ((st & 0x90) != 0x80) {
        std::printf("flashProgramDevices(): Address 0x%08x program failed\n", addr);
        return -1;
    }
    return 0;
}

int a_write(int sector, const uint8_t* data, uint32_t offset, uint32_t count) {
    uint32_t addr = flashDesc.base + static_cast<uint32_t>(sector) * flashDesc.sector_size + offset;
    int r = 0;
    // Single bytes up to a 32-byte boundary, then whole buffers, then the rest. From address 30
    // with 40 bytes: 2 single bytes, one buffer of 32, and 6 single bytes. A remainder of exactly
    // 32 is also written byte by byte.
    while (count > 0 && (addr % 32) && r == 0) {
        r = a_program_byte(addr, *data);
        ++addr, ++data, --count;
    }
    while (count > 32 && r == 0) {
        r = a_program_buffer(addr, data);
        addr += 32, data += 32, count -= 32;
    }
    while (count > 0 && r == 0) {
        r = a_program_byte(addr, *data);
        ++addr, ++data, --count;
    }
    if (r) {
        std::printf("flashWrite(): Failed: Sector %d, address 0x%x\n", sector, addr);
        return -1;
    }
    return 0;
}

// ---- command sets B and C (AMD): B with byte unlock writes at +0xAAA and
// +0x555, C with 16-bit unlock writes at +0xAAA and +0x554.
uint32_t unlock2(CmdSet s) { return s == CmdSet::B ? 0x555 : 0x554; }

// Offsets are byte addresses. For 16-bit unlock, 0xAAA is word 0x555 and 0x554 is word 0x2AA, the
// two unlock addresses of the AMD command set.
void amd_cmd(CmdSet s, uint32_t off, uint16_t v) {
    if (s == CmdSet::B)
        hw_write8(flashDesc.base + off, static_cast<uint8_t>(v));
    else
        hw_write16(flashDesc.base + off, v);
}

void amd_reset(CmdSet s) { amd_cmd(s, 0xAAA, 0xF0); }

// The part ignores a command that is not preceded by these two writes in this order; only reset
// and the CFI query go without them.
void amd_unlock(CmdSet s) {
    amd_cmd(s, 0xAAA, 0xAA);
    amd_cmd(s, unlock2(s), 0x55);
}

void b_autoselect(uint16_t* vendor, uint16_t* dev) {
    const uint32_t base = flashDesc.base;
    amd_reset(CmdSet::B);
    amd_unlock(CmdSet::B);
    amd_cmd(CmdSet::B, 0xAAA, 0x90);
    *vendor = hw_read8(base);
    *dev = hw_read8(base + 2);
    VPRINT(1, "\nflashAutoSelect(): dev = 0x%x, vendor = 0x%x\n", *dev, *vendor);
    amd_reset(CmdSet::B);
    bool dev_ok = *dev == 0x49 || *dev == 0xF9 || *dev == 0x7E || *dev == 0x5B;
    bool vendor_ok = *vendor == 0x01 || *vendor == 0x52 || *vendor == 0xC2;
    if (!dev_ok || !vendor_ok) {
        *vendor = *dev = 0xFF;
        return;
    }
    if (*dev == 0x7E) {
        // The 8 MB part is told from its relatives by the CFI size.
        amd_cmd(CmdSet::B, 0xAA, 0x98);
        // The CFI size byte is a power of two: 0x17 is 23, and 2^23 bytes are 8 MB.
        if (hw_read8(base + 0x4E) != 0x17) *vendor = *dev = 0xFF;
        amd_reset(CmdSet::B);
    }
}

void c_autoselect(uint16_t* vendor, uint16_t* dev) {
    const uint32_t base = flashDesc.base;
    amd_reset(CmdSet::C);
    amd_unlock(CmdSet::C);
    amd_cmd(CmdSet::C, 0xAAA, 0x90);
    *vendor = hw_read16(base);
    *dev = hw_read16(base + 2);
    VPRINT(1, "\nflashAutoSelect(): dev = 0x%x, vendor = 0x%x\n", *dev, *vendor);
    amd_reset(CmdSet::C);
    if (*dev != 0x227E || (*vendor != 0x01 && *vendor != 0x52)) {
        *vendor = *dev = 0xFF;
        return;
    }
    amd_cmd(CmdSet::C, 0xAA, 0x98);
    uint8_t code = static_cast<uint8_t>(hw_read16(base + 0x4E));
    amd_reset(CmdSet::C);
    // The CFI size picks the id of a part of equal size, so that flashInit finds its geometry:
    // 0x16 is 4 MB and becomes 0xF9, 64 sectors of 64 KB. Any other size counts as not found.
    switch (code) {
        case 0x16: *dev = 0xF9; break;
        case 0x15: *dev = 0x49; break;
        case 0x17: *dev = 0x7E; break;
        default: *vendor = *dev = 0xFF; break;
    }
}

int amd_erase(CmdSet s, uint32_t addr) {
    amd_unlock(s);
    amd_cmd(s, 0xAAA, 0x80);
    amd_unlock(s);
    if (s == CmdSet::B)
        hw_write8(addr, 0x30);
    else
        hw_write16(addr, 0x30);
    // Bit 7 reads 0 while the erase runs and 1 once the cells are 0xFF, so the sector's own
    // address serves as the status.
    uint8_t v = hw_read8(addr);
    for (int i = 1; i < kErasePolls && !(v & 0x80); ++i) {
        erase_wait();
        v = hw_read8(addr);
    }
    if (v & 0x80) return 0;
    // Bit 5 means the part itself gave up; without it only the poll limit ran out. Either way the
    // reset is needed to bring the part back to array reads.
    if (v & 0x20)
        std::printf("flashEraseDevices(): addr 0x%08x erase failed\n", addr);
    else
        std::printf("flashEraseDevices(): addr 0x%08x erase timed out\n", addr);
    amd_reset(s);
    return -1;
}

int amd_program(CmdSet s, uint32_t addr, uint16_t word) {
    amd_unlock(s);
    amd_cmd(s, 0xAAA, 0xA0);
    hw_write16(addr, word);
    // While programming, bit 7 reads as the inverse of the written one, so the loop waits until it
    // matches. Set B compares it in both bytes of the word, set C only in the low byte.
    const uint16_t mask = s == CmdSet::B ? 0x8080 : 0x0080;
    uint16_t v = hw_read16(addr);
    for (int i = 1; i < kProgramPolls && (v & mask) != (word & mask); ++i) v = hw_read16(addr);
    if ((v & mask) == (word & mask)) return 0;
    const uint16_t fail = s == CmdSet::B ? 0x2020 : 0x0020;
    if (v & fail)
        std::printf("flashProgramDevices(): Address 0x%08x program failed\n", addr);
    else
        std::printf("flashProgramDevices(): timed out\n");
    amd_reset(s);
    return -1;
}

int amd_write(CmdSet s, int sector, const uint8_t* data, uint32_t offset, uint32_t count) {
    const uint32_t start = flashDesc.base + static_cast<uint32_t>(sector) * flashDesc.sector_size + offset;
    const uint32_t end = start + count;
    // Whole words; a byte of a word outside the range is written as 0xFF,
    // which leaves the cell as it is.
    for (uint32_t addr = start & ~1u; addr < end; addr += 2) {
        // The even address is the low byte. Offset 5 with 2 bytes touches two words: word 4 gets
        // 0xFF low and data[0] high, word 6 gets data[1] low and 0xFF high.
        uint8_t lo = addr >= start ? data[addr - start] : 0xFF;
        uint8_t hi = addr + 1 < end ? data[addr + 1 - start] : 0xFF;
        if (amd_program(s, addr, static_cast<uint16_t>(lo | hi << 8))) {
            std::printf("flashWrite(): Failed: Sector %d, address 0x%x\n", sector, addr);
            return -1;
        }
    }
    return 0;
}

// ---- operations by row
void row_autoselect(const flash_dev_row* row, uint16_t* vendor, uint16_t* dev) {
    switch (row->set) {
        case CmdSet::A: a_autoselect(vendor, dev); break;
        case CmdSet::B: b_autoselect(vendor, dev); break;
        case CmdSet::C: c_autoselect(vendor, dev); break;
    }
}

// Ends any command mode so that reads return the array's contents; does nothing without a
// recognised part.
void row_reset() {
    if (!flashDesc.ops) return;
    if (flashDesc.ops->set == CmdSet::A)
        a_reset();
    else
        amd_reset(flashDesc.ops->set);
}

int row_erase_sector(int sector) {
    if (sector < 0 || sector >= flashDesc.sector_count) {
        std::printf("flashEraseSector(): Sector %d invalid\n", sector);
        return -1;
    }
    const uint32_t addr = flashDesc.base + static_cast<uint32_t>(sector) * flashDesc.sector_size;
    const CmdSet s = flashDesc.ops->set;
    if (s == CmdSet::A) return a_erase(addr);
    if (amd_erase(s, addr)) {
        std::printf("flashEraseSector(): erase devices failed sector=%d\n", sector);
        return -1;
    }
    if (s == CmdSet::B && sector == 0) {
        // Bottom-boot parts: the first sector is eight 8 KB parameter sectors.
        for (uint32_t off = kBootBlock; off < flashDesc.sector_size; off += kBootBlock) {
            // Offset 0 was erased above, so with a 64 KB sector this runs seven times, for 8 KB up
            // to 56 KB.
            if (amd_erase(s, addr + off)) {
                std::printf("flashEraseSector(): erase devices failed sector=0.1\n");
                return -1;
            }
        }
    }
    VPRINT(1, "flashEraseSector(): Sector %d erased\n", sector);
    return 0;
}

// Neither erases nor checks the sector number: the callers pass a valid sector whose target bytes
// are blank.
int row_write(int sector, const uint8_t* data, uint32_t offset, uint32_t count) {
    if (flashDesc.ops->set == CmdSet::A) return a_write(sector, data, offset, count);
    return amd_write(flashDesc.ops->set, sector, data, offset, count);
}

int row_read(int sector, uint8_t* dst, uint32_t offset, uint32_t count) {
    if (sector < 0 || sector >= flashDesc.sector_count) {
        std::printf("flashRead(): Illegal sector %d\n", sector);
        return -1;
    }
    row_reset();
    uint32_t addr = flashDesc.base + static_cast<uint32_t>(sector) * flashDesc.sector_size + offset;
    uint32_t i = 0;
    // Single bytes up to a 4-byte boundary, then 32-bit reads unpacked lowest byte first, then the
    // rest. An address ending in 3 with 6 bytes takes 1 byte, one word and 1 byte.
    for (; i < count && ((addr + i) & 3); ++i) dst[i] = hw_read8(addr + i);
    for (; i + 4 <= count; i += 4) {
        uint32_t w = hw_read32(addr + i);
        for (int k = 0; k < 4; ++k) dst[i + k] = static_cast<uint8_t>(w >> (8 * k));
    }
    for (; i < count; ++i) dst[i] = hw_read8(addr + i);
    return 0;
}

// Looks at the flash itself and not at the cache, so write_piece asks only after slot_of found no
// cached copy, which could be newer. A count of 0 is blank.
bool flashBlankCheck(int sector, uint32_t offset, uint32_t count) {
    uint32_t addr = flashDesc.base + static_cast<uint32_t>(sector) * flashDesc.sector_size + offset;
    for (uint32_t i = 0; i < count; ++i)
        if (hw_read8(addr + i) != 0xFF) return false;
    return true;
}

// Writes a dirty slot back: erase, whole buffer. Slot mutex held.
int slot_writeback(CacheSlot& s) {
    if (s.sector < 0 || !s.dirty) return 0;
    VPRINT(1, "flashFlushLoadedSector(%d): Flushing %d %s\n", s.sector, s.sector, "<- flashBlkWrite");
    if (row_erase_sector(s.sector) || row_write(s.sector, s.buf, 0, flashDesc.sector_size)) return -1;
    VPRINT(1, "                           Flushing %d done\n", s.sector);
    // Cleared only after both erase and write succeeded, so a failed slot stays dirty and the next
    // sync tries it again.
    s.dirty = false;
    return 0;
}

// The caller holds the flash lock, since an eviction could otherwise move the sector to another
// slot before the index is used.
int slot_of(int sector) {
    for (int i = 0; i < FLASH_CACHE_SLOTS; ++i)
        if (g_slots[i].buf && g_slots[i].sector == sector) return i;
    return -1;
}

// One sector's part of a write.
int write_piece(int sector, const uint8_t* src, uint32_t offset, uint32_t count) {
    int i = slot_of(sector);
    if (i >= 0) {
        sal_mutex_guard g(g_slots[i].mu);
        std::memcpy(g_slots[i].buf + offset, src, count);
        g_slots[i].dirty = true;
        return 0;
    }
    // Blank bytes can be programmed without an erase, so this write reaches the flash at once and
    // uses no slot.
    if (flashBlankCheck(sector, offset, count)) return row_write(sector, src, offset, count);

    CacheSlot& s0 = g_slots[0];
    {
        sal_mutex_guard g(s0.mu);
        if (s0.dirty) {
            // If slot 0 cannot be written back, the write fails here before anything moves, and
            // the slot keeps its data.
            if (slot_writeback(s0)) return -1;
        } else if (s0.sector >= 0) {
            VPRINT(1, "flashFlushLoadedSector(%d): not dirty\n", s0.sector);
        }
    }
    // Slot 0 leaves; its buffer becomes slot 2.
    uint8_t* buf = s0.buf;
    // Slots age by load order, and a cache hit does not renew them: with sectors 4, 7 and 9
    // loaded, a write to 12 drops 4 and leaves 7, 9 and 12.
    for (int k = 0; k < FLASH_CACHE_SLOTS - 1; ++k) {
        sal_mutex_guard a(g_slots[k].mu);
        sal_mutex_guard b(g_slots[k + 1].mu);
        g_slots[k].sector = g_slots[k + 1].sector;
        g_slots[k].dirty = g_slots[k + 1].dirty;
        g_slots[k].buf = g_slots[k + 1].buf;
    }
    CacheSlot& s2 = g_slots[FLASH_CACHE_SLOTS - 1];
    sal_mutex_guard g(s2.mu);
    s2.buf = buf;
    // The slot names no sector until the read below succeeds, so a failed load cannot be taken for
    // valid contents.
    s2.sector = -1;
    s2.dirty = false;
    if (row_read(sector, s2.buf, 0, flashDesc.sector_size)) return -1;
    VPRINT(1, "flashBlkWrite(): load %d (and write to cache only)\n", sector);
    s2.sector = sector;
    std::memcpy(s2.buf + offset, src, count);
    s2.dirty = true;
    return 0;
}

// Discards contents without writing them, which is why flashInit syncs first. The mutexes are kept
// for the next set of buffers.
void free_cache() {
    for (auto& s : g_slots) {
        sal_free(s.buf);
        s.buf = nullptr;
        s.sector = -1;
        s.dirty = false;
    }
}

void reset_hook() {
    // The board restarts: what the cache holds must reach the flash. The
    // lock may be held by a thread that will never run again; then the
    // cache is left alone rather than raced.
    for (int i = 0; i < 200; ++i) {
        // Never waits, because this may run while another thread is stopped inside the driver.
        // flashCacheSync takes the same lock again while it is held here.
        if (sal_mutex_take(flash_lock(), sal_mutex_NOWAIT) == 0) {
            flashCacheSync();
            sal_mutex_give(flash_lock());
            return;
        }
        sal_thread_yield();
    }
}

const flash_hwr_ops kHooks = {flash_hwr_init, flash_erase_block, flash_program_buf, flash_hwr_map_error};

}  // namespace

int flashInit() {
    flashLock();
    // Write back what an earlier probe cached before its buffers go.
    if (flashDesc.ops) flashCacheSync();
    // Commands are written relative to flashDesc.base, so it has to be set before each autoselect,
    // also for the other addresses tried below.
    flashDesc.base = FLASH_BASE;
    flashDesc.ops = &kRow29GL;
    uint16_t vendor = 0xFF, dev = 0xFF;
    row_autoselect(&kRow29GL, &vendor, &dev);
    if (vendor == 0xFF && dev == 0xFF) {
        for (uint32_t base : {FLASH_BASE, FLASH_ALT_BASE}) {
            flashDesc.base = base;
            for (auto& row : kProbeRows) {
                row_autoselect(&row, &vendor, &dev);
                if (vendor != 0xFF || dev != 0xFF) {
                    // The row matters only for its command set: the first set B row also accepts a
                    // part answering 0xF9, and the geometry is then looked up by dev.
                    flashDesc.ops = &row;
                    break;
                }
            }
            if (vendor != 0xFF || dev != 0xFF) break;
        }
    }
    const Geometry* geo = nullptr;
    if (vendor == 0x89 || vendor == 0x01 || vendor == 0x52 || vendor == 0xC2) {
        for (auto& g : kGeometry) {
            // Ids 0x16 to 0x18 count only with vendor 0x89, and the other ids only with the other
            // vendors.
            bool intel = g.dev >= 0x16 && g.dev <= 0x18;
            if (g.dev == dev && intel == (vendor == 0x89)) geo = &g;
        }
        if (!geo) std::printf("flashInit(): Unrecognized Device (0x%02X)\n", dev);
    } else {
        std::printf("flashInit(): Unrecognized Vendor (0x%02X)\n", vendor);
    }
    if (!geo) {
        // With a sector count and size of 0, the range checks of the calls below refuse every
        // sector and address.
        flashDesc.ops = nullptr;
        flashDesc.size = 0;
        flashDesc.sector_count = 0;
        flashUnlock();
        return -1;
    }
    VPRINT(1, "flashInit(): %s Found\n", geo->name);
    flashDesc.sector_size = geo->sector_size;
    flashDesc.sector_count = geo->sectors;
    flashDesc.size = geo->sector_size * static_cast<uint32_t>(geo->sectors);

    // A new probe may find another sector size, so the buffers are allocated afresh.
    free_cache();
    for (auto& s : g_slots) {
        s.buf = static_cast<uint8_t*>(sal_alloc(flashDesc.sector_size, "flash cache"));
        if (!s.buf) {
            std::printf("flashInit(): malloc() failed\n");
            free_cache();
            flashDesc.ops = nullptr;
            flashUnlock();
            return -1;
        }
        // Created once and kept over later probes.
        if (!s.mu) s.mu = sal_mutex_create("flash cache");
    }
    flashUnlock();
    return 0;
}

int flashSectorCount() { return flashDesc.sector_count; }

void flashLock() { sal_mutex_take(flash_lock(), sal_mutex_FOREVER); }

void flashUnlock() { sal_mutex_give(flash_lock()); }

int flashEraseBank(int first, int count) {
    if (first < 0 || count < 0 || first + count > flashDesc.sector_count) {
        std::printf("flashEraseBank(): Illegal parms %d, %d\n", first, count);
        return -1;
    }
    flashLock();
    int r = 0;
    for (int s = first; s < first + count && r == 0; ++s) {
        // An erased sector's cached copy is stale: drop it, dirty or not.
        int i = slot_of(s);
        if (i >= 0) {
            sal_mutex_guard g(g_slots[i].mu);
            g_slots[i].sector = -1;
            g_slots[i].dirty = false;
        }
        // The first failing sector ends the loop; those before it stay erased.
        r = row_erase_sector(s);
    }
    VPRINT(2, "all devices erased\n");
    // The erase is durable before anything written after it.
    plat_storage_sync();
    flashUnlock();
    return r;
}

int flashBlkRead(int sector, void* dst, uint32_t offset, uint32_t count) {
    if (sector < 0 || sector >= flashDesc.sector_count) {
        std::printf("flashBlkRead(): Sector %d invalid\n", sector);
        return -1;
    }
    if (offset >= flashDesc.sector_size) {
        std::printf("flashBlkRead(): Offset 0x%x invalid\n", offset);
        return -1;
    }
    // offset is already known to be below the sector size, so the subtraction cannot wrap, whereas
    // offset + count could.
    if (count > flashDesc.sector_size - offset) {
        std::printf("flashBlkRead(): Count 0x%x invalid\n", count);
        return -1;
    }
    flashLock();
    int r = 0;
    // A cached sector may hold bytes not yet on the flash, so it has to be asked before the part
    // is read.
    int i = slot_of(sector);
    if (i >= 0) {
        VPRINT(1, "flashBlkRead(): from loaded sector %d\n", sector);
        sal_mutex_guard g(g_slots[i].mu);
        std::memcpy(dst, g_slots[i].buf + offset, count);
    } else {
        r = row_read(sector, static_cast<uint8_t*>(dst), offset, count);
    }
    flashUnlock();
    return r;
}

int flashBlkWrite(int sector, const void* src, uint32_t offset, uint32_t count) {
    if (sector < 0 || sector >= flashDesc.sector_count) {
        std::printf("flashBlkWrite(): Sector %d invalid\n", sector);
        return -1;
    }
    if (offset >= flashDesc.sector_size) {
        std::printf("flashBlkWrite(): Offset 0x%x invalid\n", offset);
        return -1;
    }
    // What is left from offset to the end of the device, in 64 bits: sector 62 of 64 with 128 KB
    // sectors and offset 256 leaves 261888 bytes.
    uint64_t room = static_cast<uint64_t>(flashDesc.sector_count - sector) * flashDesc.sector_size - offset;
    if (count > room) {
        std::printf("flashBlkWrite(): Count 0x%x invalid\n", count);
        return -1;
    }
    flashLock();
    // A write that runs into following sectors goes sector by sector, so a
    // cached sector never takes more than its own bytes.
    auto* p = static_cast<const uint8_t*>(src);
    int r = 0;
    while (count > 0 && r == 0) {
        // With 64 KB sectors, offset 65000 and 1000 bytes, the first piece is 536 bytes and the
        // second 464 at offset 0 of the next sector. On a failure the earlier pieces stay written.
        uint32_t n = flashDesc.sector_size - offset;
        if (n > count) n = count;
        r = write_piece(sector, p, offset, n);
        p += n;
        count -= n;
        ++sector;
        offset = 0;
    }
    VPRINT(3, "devices programmed\n");
    plat_storage_sync();
    flashUnlock();
    return r;
}

// Goes on after a failing slot so that the others still reach the flash; -1 tells that at least
// one stayed dirty.
int flashCacheSync() {
    flashLock();
    int r = 0;
    for (auto& s : g_slots) {
        if (!s.buf) continue;
        sal_mutex_guard g(s.mu);
        if (slot_writeback(s)) r = -1;
    }
    plat_storage_sync();
    flashUnlock();
    return r;
}

int flash_hwr_init() {
    if (flashInit() == -1) {
        std::printf("flashDrvLibInit failed\n");
        // Without a device the package must not describe an empty flash
        // as usable.
        return FLASH_ERR_HWR;
    }
    // end is the first address after the part, not its last byte.
    flash_info.start = flashDesc.base;
    flash_info.end = flashDesc.base + flashDesc.size;
    flash_info.block_size = static_cast<int>(flashDesc.sector_size);
    flash_info.blocks = flashDesc.sector_count;
    return FLASH_ERR_OK;
}

int flash_erase_block(uint32_t addr) {
    // With a size of 0 nothing passes this test, so the division by sector_size is not reached.
    // Any address inside a sector erases the whole sector.
    if (addr < flashDesc.base || addr - flashDesc.base >= flashDesc.size) return FLASH_ERR_INVALID;
    int sector = static_cast<int>((addr - flashDesc.base) / flashDesc.sector_size);
    return flashEraseBank(sector, 1) == 0 ? FLASH_ERR_OK : FLASH_ERR_ERASE;
}

int flash_program_buf(uint32_t addr, const void* data, int len) {
    // A negative len must be refused before the cast below turns it into a huge count. A length
    // running past the device is refused by flashBlkWrite.
    if (len < 0 || addr < flashDesc.base || addr - flashDesc.base >= flashDesc.size) return FLASH_ERR_INVALID;
    uint32_t off = addr - flashDesc.base;
    int sector = static_cast<int>(off / flashDesc.sector_size);
    if (flashBlkWrite(sector, data, off % flashDesc.sector_size, static_cast<uint32_t>(len))) return FLASH_ERR_PROGRAM;
    // What the package programs is on the flash when it returns.
    return flashCacheSync() == 0 ? FLASH_ERR_OK : FLASH_ERR_PROGRAM;
}

// Reports the code through the package's print function, if one is set, and hands it back
// unchanged.
int flash_hwr_map_error(int err) {
    if (flash_info.pf) flash_info.pf("Err = %x\n", err);
    return err;
}

// Nothing is probed here: the part is looked for when the init hook runs.
void flash_dev_register() {
    flash_set_hwr_ops(&kHooks);
    plat_add_reset_hook(reset_hook);
}

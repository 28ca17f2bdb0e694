// The firmware image in flash. Every check runs on the whole image before
// the first erase; the writer puts the header sector last.
#include "core/fwimage.h"

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/flashdrv.h"
#include "core/log.h"
#include "core/nvram.h"

namespace {

constexpr uint32_t LOG_SYSTEM = LOG_MODULE_SYSTEM;
constexpr uint8_t kMagic[4] = {0x1f, 0x8b, 0x08, 0x18};
// Name and tag sit where gzip keeps the file name and comment: after the 10-byte fixed header
// comes the name, and 10 + 12 = 22 is where the tag starts.
constexpr char kName[] = "QJX-BCM5324";  // with its NUL: 12 bytes at offset 10
constexpr char kTag[] = "Dorvix-k7q";    // 10 bytes at offset 22

std::atomic<int32_t> g_start_offset{-1};
std::atomic<int> g_fault_sector{-1};
// Invariant: held by one upgrade path at most.
std::atomic<bool> g_upgrade_held{false};
// Odd while fw_image_write runs; only ever grows.
std::atomic<long> g_image_writes{0};

// Makes the write count odd for its scope, on every way out.
class image_write_scope {
public:
    // Two overlapping writes would bring the count back to even while both still run, so the
    // parity relies on writers holding the upgrade.
    image_write_scope() { g_image_writes.fetch_add(1); }
    ~image_write_scope() { g_image_writes.fetch_add(1); }
    image_write_scope(const image_write_scope&) = delete;
    image_write_scope& operator=(const image_write_scope&) = delete;
};

// Inflates a gzip member fed in pieces, checking its CRC-32 and length
// (zlib's gzip mode does both at the trailer).
class member_reader {
public:
    // Adding 16 to the window bits makes zlib expect the gzip wrapper. If this fails, feed returns
    // -1 and the destructor skips inflateEnd.
    member_reader() { ok_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK; }
    ~member_reader() {
        if (ok_) inflateEnd(&z_);
    }
    member_reader(const member_reader&) = delete;
    member_reader& operator=(const member_reader&) = delete;
    // 1 member complete, 0 more input wanted, -1 damaged.
    int feed(const uint8_t* data, uint32_t len) {
        // The inflated bytes are thrown away; each round overwrites sink_, since just the verdict
        // and the input count matter.
        if (!ok_) return -1;
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = len;
        while (z_.avail_in > 0) {
            z_.next_out = sink_;
            z_.avail_out = sizeof sink_;
            int r = inflate(&z_, Z_NO_FLUSH);
            if (r == Z_STREAM_END) return 1;
            if (r != Z_OK && r != Z_BUF_ERROR) return -1;
            // With room left in sink_, no progress means more input is needed; with sink_ full,
            // another round goes on.
            if (r == Z_BUF_ERROR && z_.avail_out != 0) break;
        }
        return 0;
    }
    // Counts over all feeds and stops at the trailer's end, so it is the member's exact length
    // even when the last piece ran past it.
    uint32_t consumed() const { return uint32_t(z_.total_in); }

private:
    z_stream z_{};
    bool ok_ = false;
    // Readers here are local variables, so each takes over 16 KB of stack.
    Bytef sink_[16384];
};

uint32_t sector_size() { return flashDesc.sector_size; }

}  // namespace

bool fw_header_ok(const uint8_t* b, size_t len) {
    // sizeof kName includes the NUL, so a longer name with the same beginning is refused.
    return len >= 22 && std::memcmp(b, kMagic, 4) == 0 && std::memcmp(b + 10, kName, sizeof kName) == 0;
}

int32_t fw_start_offset_find() {
    uint32_t ss = sector_size();
    int32_t found = int32_t(FW_DEFAULT_OFFSET);
    if (ss) {
        uint8_t head[256];
        for (int i = int(FW_BOOT_AREA / ss) + 1; i < flashSectorCount(); ++i) {
            if (flashBlkRead(i, head, 0, sizeof head) != 0) break;
            if (fw_header_ok(head, sizeof head)) {
                found = int32_t(uint32_t(i) * ss);
                break;
            }
        }
    }
    // The default is stored too, so fw_start_offset does not scan again until a reset.
    g_start_offset = found;
    return found;
}

int32_t fw_start_offset() {
    int32_t o = g_start_offset.load();
    return o >= 0 ? o : fw_start_offset_find();
}

void fw_start_offset_reset() { g_start_offset = -1; }

uint32_t fw_image_space(uint32_t offset) {
    // Widened to 64 bits so the product cannot wrap.
    uint64_t end = uint64_t(flashDesc.sector_size) * uint64_t(flashSectorCount());
    uint32_t nv = nvram_region_base();
    // The NVRAM base is an address and is made relative to the flash. It limits the space only
    // when it lies inside the flash and above offset: at 0x3F0000 with offset 0x80000, 0x370000
    // bytes remain.
    if (nv >= flashDesc.base && nv - flashDesc.base < end && nv - flashDesc.base > offset) end = nv - flashDesc.base;
    return offset < end ? uint32_t(end - offset) : 0;
}

int fw_image_check(const uint8_t* image, size_t len, uint32_t space) {
    if (len > space) return FW_IMAGE_TOO_BIG;
    if (!image || !fw_header_ok(image, len)) return FW_IMAGE_BAD_HEADER;
    // The tag is compared without its NUL, so what follows it is left open.
    if (len < 22 + sizeof kTag - 1 || std::memcmp(image + 22, kTag, sizeof kTag - 1) != 0) return FW_IMAGE_BAD_TAG;
    member_reader m;
    int r = m.feed(image, uint32_t(len));
    // The member must end exactly at len: a good member with one extra byte behind it gives
    // FW_IMAGE_BAD_TRAILER.
    return r == 1 && m.consumed() == len ? FW_IMAGE_OK : FW_IMAGE_BAD_TRAILER;
}

int32_t fw_stored_length(uint32_t offset) {
    uint32_t ss = sector_size();
    uint32_t space = fw_image_space(offset);
    if (!ss || space == 0) return -1;
    std::vector<uint8_t> buf(ss);
    member_reader m;
    for (uint32_t done = 0; done < space;) {
        uint32_t pos = offset + done;
        int sector = int(pos / ss);
        uint32_t in = pos % ss;
        // The first piece is shorter when offset is inside a sector: with 64 KB sectors, 0x81000
        // reads 0xF000 bytes of sector 8, and later pieces start on boundaries.
        uint32_t chunk = std::min(space - done, ss - in);
        if (flashBlkRead(sector, buf.data(), in, chunk) != 0) return -1;
        if (done == 0 && !fw_header_ok(buf.data(), chunk)) return -1;
        int r = m.feed(buf.data(), chunk);
        if (r < 0) return -1;
        if (r == 1) return int32_t(m.consumed());
        done += chunk;
    }
    return -1;
}

// Does not compare len with the available space; callers settle that with fw_image_check first.
int fw_image_write(const uint8_t* image, uint32_t len, uint32_t offset, fw_sector_writer writer) {
    uint32_t ss = sector_size();
    if (!ss || offset % ss || !image || !len) return -1;
    int first = int(offset / ss);
    const image_write_scope writing;
    // No header while the rest is written.
    if (flashEraseBank(first, 1) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_SYSTEM, "Failed to erase flash sector %d when upgrading firmware", first);
        return -1;
    }
    // Rounds up: 150000 bytes in 64 KB sectors make 3, the last holding 18928. An image within one
    // sector skips the loop and goes straight to the header write.
    uint32_t sectors = (len + ss - 1) / ss;
    for (uint32_t i = 1; i < sectors; ++i) {
        uint32_t at = i * ss;
        if (writer(first + int(i), image + at, std::min(ss, len - at)) != 0) return -1;
    }
    return writer(first, image, std::min(ss, len));
}

bool fw_upgrade_take() {
    bool free = false;
    // The strong form does not fail spuriously, so false means that someone holds it.
    return g_upgrade_held.compare_exchange_strong(free, true);
}

// Clears the flag whoever calls, so call it only after fw_upgrade_take returned true.
void fw_upgrade_give() { g_upgrade_held = false; }

bool fw_upgrade_held() { return g_upgrade_held.load(); }

long fw_image_read_mark() {
    const long n = g_image_writes.load();
    return n % 2 ? -1 : n;
}

// Equality also catches a write that began and ended in between, which moves a mark of 4 to 6. A
// mark of -1 never passes.
bool fw_image_read_intact(long mark) { return mark >= 0 && g_image_writes.load() == mark; }

void fw_sector_fault_set(int sector) { g_fault_sector = sector; }

int fw_sector_write(int sector, const uint8_t* data, uint32_t len) {
    int fault = g_fault_sector.load();
    // The exchange disarms the fault as it fires, so one write fails, before its erase, and a
    // retry goes through.
    if (fault >= 0 && fault == sector && g_fault_sector.compare_exchange_strong(fault, -1)) {
        log_printf(LOG_LEVEL_ERROR, LOG_SYSTEM, "Failed to program flash sector %d when upgrading firmware", sector);
        return -1;
    }
    // The whole sector is erased, so bytes past len are left erased.
    if (flashEraseBank(sector, 1) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_SYSTEM, "Failed to erase flash sector %d when upgrading firmware", sector);
        return -1;
    }
    if (flashBlkWrite(sector, data, 0, len) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_SYSTEM, "Failed to program flash sector %d when upgrading firmware", sector);
        return -1;
    }
    return 0;
}

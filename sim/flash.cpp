/*
 * Models a NOR flash chip as a command state machine over a byte array, which is either a shared
 * mapping of a file or heap memory. A bus write goes to the decoder of the chip's family, which
 * steps pend_ through multi-cycle commands and sets mode_; mode_ then decides what a bus read
 * returns. Programs and erases end in program_bytes and erase_range, which change the array, mark
 * it dirty and count a step towards a simulated power loss. Changes are forced to disk only by
 * sync(). The helpers under the bus entry points expect mu_ to be held. The free functions at the
 * end build a new board's image and file.
 */
#include "sim/flash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/bytes.h"

namespace sim {

namespace {
constexpr uint32_t KB = 1024;
}

const std::vector<FlashModel>& flash_models() {
    // The size code has to agree with the geometry: 29LV640M has 128 sectors of 64 KB, 8 MB or
    // 2^23 bytes, and its code 0x17 is 23. The table is static, so pointers from flash_model()
    // stay valid.
    static const std::vector<FlashModel> models = {
        {"28F320", FlashCommandSet::Intel, 0x89, 0x16, 0x16, 128 * KB, 32, false},
        {"28F640", FlashCommandSet::Intel, 0x89, 0x17, 0x17, 128 * KB, 64, false},
        {"28F128", FlashCommandSet::Intel, 0x89, 0x18, 0x18, 128 * KB, 128, false},
        {"29LV160D", FlashCommandSet::AmdByte, 0x01, 0x49, 0x15, 64 * KB, 32, true},
        {"29LV320D", FlashCommandSet::AmdByte, 0x01, 0xF9, 0x16, 64 * KB, 64, true},
        {"29LV640M", FlashCommandSet::AmdByte, 0x01, 0x7E, 0x17, 64 * KB, 128, true},
        {"MX29LV800", FlashCommandSet::AmdByte, 0xC2, 0x5B, 0x14, 64 * KB, 16, true},
        {"29GL016", FlashCommandSet::AmdWord, 0x01, 0x227E, 0x15, 64 * KB, 32, false},
        {"29GL032", FlashCommandSet::AmdWord, 0x01, 0x227E, 0x16, 64 * KB, 64, false},
        {"29GL064", FlashCommandSet::AmdWord, 0x01, 0x227E, 0x17, 64 * KB, 128, false},
    };
    return models;
}

const FlashModel* flash_model(const std::string& name) {
    for (auto& m : flash_models())
        if (name == m.name) return &m;
    return nullptr;
}

// Dereferences the lookup unchecked, so this name must stay in the table.
const FlashModel& flash_default_model() { return *flash_model("29LV640M"); }

// Ends with mem_ pointing at size() bytes in every case: the mapped file, or the heap when no path
// is given or the file fails.
FlashChip::FlashChip(const FlashModel& model, const std::string& path) : model_(model) {
    const uint32_t size = model_.size();
    if (!path.empty()) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        struct stat st {};
        if (fd_ >= 0 && fstat(fd_, &st) == 0) {
            fresh_ = st.st_size == 0;
            off_t old = st.st_size;
            // The file must reach full size before it is mapped, since touching mapped pages past
            // its end raises SIGBUS. An old of -1 marks a failed resize and skips the mapping.
            if (old < static_cast<off_t>(size) && ftruncate(fd_, size) != 0) old = -1;
            if (old >= 0) {
                void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
                if (p != MAP_FAILED) {
                    mem_ = static_cast<uint8_t*>(p);
                    // Bytes the file did not hold yet are erased.
                    if (old < static_cast<off_t>(size)) {
                        // ftruncate grows a file with zeros, which would read as programmed cells,
                        // so the new tail is set to the erased value.
                        std::memset(mem_ + old, 0xFF, size - old);
                        dirty_ = true;
                        // sync() takes mu_ itself; the constructor does not hold it.
                        sync();
                    }
                }
            }
        }
        if (!mem_) {
            // A board whose flash cannot be written must not start as a new
            // blank one: the owner refuses to run on it.
            error_ = "cannot use flash file " + path + ": " + std::strerror(errno);
            if (fd_ >= 0) ::close(fd_);
            // From here on fd_ >= 0 means that mem_ is a mapping; the destructor and sync_locked()
            // rely on that.
            fd_ = -1;
        }
    } else {
        fresh_ = true;
    }
    if (!mem_) {
        heap_.assign(size, 0xFF);
        mem_ = heap_.data();
    }
}

FlashChip::~FlashChip() {
    // A heap array is released by heap_ itself; only a mapping needs undoing.
    if (fd_ >= 0) {
        munmap(mem_, model_.size());
        ::close(fd_);
    }
}

void FlashChip::sync() {
    std::lock_guard<std::mutex> g(mu_);
    sync_locked();
}

// The caller holds mu_. MS_SYNC returns only after the write-back; an array in memory just loses
// its dirty mark.
void FlashChip::sync_locked() {
    if (!dirty_) return;
    if (fd_ >= 0) msync(mem_, model_.size(), MS_SYNC);
    dirty_ = false;
}

// The codes repeat every 256 bytes. Byte-mode parts show one byte each at offsets 0 and 2; word
// parts show 16-bit codes low byte first, so device 0x227E reads 0x7E at 2 and 0x22 at 3.
uint8_t FlashChip::id_byte(uint32_t off) const {
    off &= 0xFF;
    switch (model_.cmd) {
        case FlashCommandSet::Intel:
        case FlashCommandSet::AmdByte:
            if (off == 0) return static_cast<uint8_t>(model_.vendor);
            if (off == 2) return static_cast<uint8_t>(model_.device);
            return 0;
        case FlashCommandSet::AmdWord:
            if (off == 0) return static_cast<uint8_t>(model_.vendor);
            if (off == 1) return static_cast<uint8_t>(model_.vendor >> 8);
            if (off == 2) return static_cast<uint8_t>(model_.device);
            if (off == 3) return static_cast<uint8_t>(model_.device >> 8);
            return 0;
    }
    return 0;
}

uint8_t FlashChip::cfi_byte(uint32_t off) const {
    off &= 0xFF;
    if (off & 1) return 0;  // the query table sits in the low byte of each word
    // Word index 0x10 is byte offset 0x20, so "QRY" reads at 0x20, 0x22 and 0x24, and the size
    // code at 0x4E.
    switch (off / 2) {
        case 0x10: return 'Q';
        case 0x11: return 'R';
        case 0x12: return 'Y';
        case 0x27: return model_.cfi_size;
        default: return 0;
    }
}

uint8_t FlashChip::read_byte(uint32_t off) {
    // Without power nothing drives the bus: it reads all ones.
    if (powered_off_) return 0xFF;
    switch (mode_) {
        case Mode::Read: return off < model_.size() ? mem_[off] : 0xFF;
        case Mode::Id: return id_byte(off);
        case Mode::Cfi: return cfi_byte(off);
        case Mode::Status: return status_;
        case Mode::Failed: return fail_pattern_;
    }
    return 0xFF;
}

uint32_t FlashChip::read(uint32_t offset, unsigned width) {
    std::lock_guard<std::mutex> g(mu_);
    uint32_t v = 0;
    // Little-endian assembly, with the mode applied to each byte: a 16-bit read of an Intel status
    // of 0x80 gives 0x8080.
    for (unsigned i = 0; i < width; ++i) v |= static_cast<uint32_t>(read_byte(offset + i)) << (8 * i);
    return v;
}

void FlashChip::write(uint32_t offset, unsigned width, uint32_t value) {
    std::lock_guard<std::mutex> g(mu_);
    if (model_.cmd == FlashCommandSet::Intel)
        intel_write(offset, width, value);
    else
        amd_write(offset, width, value);
}

void FlashChip::power_loss_after(uint64_t steps, uint32_t lo, uint32_t hi, std::function<void()> at_loss) {
    std::lock_guard<std::mutex> g(mu_);
    // The target is an absolute count: with 5 steps already counted, steps = 3 sets it to 8. Zero
    // disarms it. Moving the window does not reset the count.
    loss_at_ = steps ? window_steps_ + steps : 0;
    window_lo_ = lo;
    window_hi_ = hi;
    at_loss_ = std::move(at_loss);
}

// Called after the cells have changed, so the step that triggers the loss is itself complete. Only
// the start offset decides whether a step lies in the window.
void FlashChip::step_done(uint32_t off) {
    if (powered_off_ || off < window_lo_ || off >= window_hi_) return;
    if (++window_steps_ != loss_at_ || loss_at_ == 0) return;
    powered_off_ = true;
    // Runs with mu_ held, and the mutex is not recursive: the callback must not call read(),
    // write(), sync() or power_loss_after() on this chip.
    if (at_loss_) at_loss_();
}

// Returns false if a byte could not take its value, though the cells still change: 0x3C over 0xF0
// leaves 0x30. With one_step false the caller counts the step itself.
bool FlashChip::program_bytes(uint32_t off, const uint8_t* data, unsigned n, bool one_step) {
    // Without power nothing reaches the cells.
    if (fail_program_ || powered_off_) return false;
    bool ok = true;
    for (unsigned i = 0; i < n; ++i) {
        if (off + i >= model_.size()) return false;
        uint8_t& cell = mem_[off + i];
        // Programming can only clear bits; a 1 over a 0 does not take.
        cell &= data[i];
        if (cell != data[i]) ok = false;
    }
    dirty_ = true;
    ++programs_;
    if (one_step) step_done(off);
    return ok;
}

void FlashChip::erase_range(uint32_t off, uint32_t len) {
    if (off >= model_.size()) return;
    // Compared by subtraction so that off + len cannot overflow.
    if (len > model_.size() - off) len = model_.size() - off;
    std::memset(mem_ + off, 0xFF, len);
    dirty_ = true;
    ++erases_;
    step_done(off);
}

// Erases the whole sector containing off. On a boot-parameter part 0x3000 erases 8 KB from 0x2000,
// while 0x2ABCD erases 64 KB from 0x20000.
bool FlashChip::erase_at(uint32_t off) {
    if (fail_erase_ || powered_off_) return false;
    if (model_.boot_params && off < 64 * KB)
        erase_range(off & ~(8 * KB - 1), 8 * KB);
    else
        erase_range(off - off % model_.sector_size, model_.sector_size);
    return true;
}

void FlashChip::intel_write(uint32_t off, unsigned width, uint32_t value) {
    uint8_t bytes[4];
    for (unsigned i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    const uint8_t cmd = bytes[0];
    // A pending command takes the write first, so a data byte that looks like a command, such as
    // 0xFF, is still programmed as data.
    switch (pend_) {
        case Pend::IntelProgram:
            pend_ = Pend::None;
            mode_ = Mode::Status;
            // Error bits accumulate in status_ until command 0x50 clears them, so one check after
            // several operations sees an earlier failure.
            if (!program_bytes(off, bytes, width)) status_ |= 0x10;
            return;
        case Pend::IntelErase:
            pend_ = Pend::None;
            mode_ = Mode::Status;
            if (cmd != 0xD0)
                status_ |= 0x30;  // command sequence error
            else if (!erase_at(off))
                status_ |= 0x20;
            return;
        case Pend::IntelBufCount:
            // The count cycle carries the number of bytes less one: 0x1F announces 32 bytes, the
            // most accepted, and 0x20 is refused.
            buf_left_ = cmd + 1u;
            buf_.clear();
            if (buf_left_ > 32) {
                status_ |= 0x30;
                pend_ = Pend::None;
            } else {
                pend_ = Pend::IntelBufData;
            }
            return;
        case Pend::IntelBufData:
            // While bytes are still owed the write is data; once buf_left_ is 0 the next write
            // must be the 0xD0 confirm.
            if (buf_left_ > 0) {
                for (unsigned i = 0; i < width; ++i) {
                    // The line is the 32-byte block holding the address of the 0xE8 cycle: after
                    // 0xE8 at 0x1004, data must fall in 0x1000-0x101F. More bytes than announced
                    // also abort the load.
                    if (buf_left_ == 0 || (off + i) / 32 != buf_addr_ / 32) {
                        status_ |= 0x10;  // outside the buffer's line
                        pend_ = Pend::None;
                        return;
                    }
                    buf_.emplace_back(off + i, bytes[i]);
                    --buf_left_;
                }
                return;
            }
            pend_ = Pend::None;
            mode_ = Mode::Status;
            if (cmd != 0xD0) {
                status_ |= 0x30;
                return;
            }
            // Nothing reaches the cells before the confirm. Bytes are programmed singly without
            // counting steps, then the whole buffer counts as one step at its first address.
            for (auto& [a, b] : buf_)
                if (!program_bytes(a, &b, 1, false)) status_ |= 0x10;
            if (!buf_.empty()) step_done(buf_.front().first);
            return;
        default:
            break;
    }
    switch (cmd) {
        case 0xFF: mode_ = Mode::Read; break;
        case 0x90: mode_ = Mode::Id; break;
        case 0x98: mode_ = Mode::Cfi; break;
        case 0x70: mode_ = Mode::Status; break;
        // Clears the error bits and leaves only ready, bit 7.
        case 0x50: status_ = 0x80; break;
        case 0x40:
        case 0x10: pend_ = Pend::IntelProgram; break;
        case 0x20: pend_ = Pend::IntelErase; break;
        case 0xE8:
            // The write buffer is free at once: status bit 7 reads set.
            pend_ = Pend::IntelBufCount;
            buf_addr_ = off;
            mode_ = Mode::Status;
            break;
        default: mode_ = Mode::Read; break;
    }
}

void FlashChip::amd_write(uint32_t off, unsigned width, uint32_t value) {
    const uint8_t cmd = static_cast<uint8_t>(value);
    // Comes before the reset check so that 0xF0 can be programmed as data.
    if (pend_ == Pend::Program) {
        pend_ = Pend::None;
        uint8_t bytes[4];
        for (unsigned i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        if (!program_bytes(off, bytes, width)) {
            // Data polling shows the complement of bit 7 with bit 5 (time
            // limit exceeded) until the reset command.
            mode_ = Mode::Failed;
            // Data 0x5A has bit 7 clear, so the pattern is 0x80 | 0x20 = 0xA0; data 0x80 gives
            // 0x20.
            fail_pattern_ = static_cast<uint8_t>((~bytes[0] & 0x80) | 0x20);
        }
        return;
    }
    if (cmd == 0xF0) {
        mode_ = Mode::Read;
        pend_ = Pend::None;
        return;
    }
    // After a failure everything but the reset above is ignored, so the failure pattern stays
    // readable.
    if (mode_ == Mode::Failed) return;
    // Only the low 12 bits are compared, so unlock cycles work relative to any 4 KB block.
    const uint32_t o = off & 0xFFF;
    const uint32_t a1 = 0xAAA;
    const uint32_t a2 = model_.cmd == FlashCommandSet::AmdByte ? 0x555 : 0x554;
    // The CFI query needs no unlock cycles, but is recognised only outside a sequence.
    if (cmd == 0x98 && o == 0xAA && pend_ == Pend::None) {
        mode_ = Mode::Cfi;
        return;
    }
    switch (pend_) {
        case Pend::None:
            if (cmd == 0xAA && o == a1) pend_ = Pend::Unlock1;
            break;
        case Pend::Unlock1:
            // A wrong value or address drops the whole sequence, and the unlock must start again
            // from 0xAA.
            pend_ = (cmd == 0x55 && o == a2) ? Pend::Unlock2 : Pend::None;
            break;
        case Pend::Unlock2:
            pend_ = Pend::None;
            if (o != a1) break;
            if (cmd == 0x90) mode_ = Mode::Id;
            else if (cmd == 0xA0) pend_ = Pend::Program;
            else if (cmd == 0x80) pend_ = Pend::Erase1;
            break;
        case Pend::Erase1:
            pend_ = (cmd == 0xAA && o == a1) ? Pend::Erase2 : Pend::None;
            break;
        case Pend::Erase2:
            pend_ = (cmd == 0x55 && o == a2) ? Pend::Erase3 : Pend::None;
            break;
        // Sixth cycle, after AA, 55, 80, AA, 55: 0x30 erases the sector addressed by this write,
        // and 0x10 at 0xAAA erases the whole chip.
        case Pend::Erase3: {
            pend_ = Pend::None;
            bool ok = true;
            if (cmd == 0x30) {
                ok = erase_at(off);
            } else if (cmd == 0x10 && o == a1) {
                // erase_range() does not test for failure or lost power, so a chip erase must do
                // it here, as erase_at() does for a sector.
                if (fail_erase_ || powered_off_) ok = false;
                else erase_range(0, model_.size());
            }
            if (!ok) {
                mode_ = Mode::Failed;
                fail_pattern_ = 0x20;  // bit 7 still 0 (not done), bit 5 set
            }
            break;
        }
        default:
            pend_ = Pend::None;
            break;
    }
}

namespace {
// Works from the lowest bit up. The running value goes in and comes out, so one CRC can span
// several calls.
uint8_t crc8_reflected(const uint8_t* p, size_t n, uint8_t crc) {
    while (n--) {
        crc ^= *p++;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0xAB) : static_cast<uint8_t>(crc >> 1);
    }
    return crc;
}
}  // namespace

// Expects an erased array of at least 0x800 bytes, because the factory block is written before
// size is checked. Below 128 KB the NVRAM header is left out.
void flash_write_new_board_image(uint8_t* a, uint32_t size, const std::string& macaddr) {
    // Factory block: magic, capacity, "name=value" texts, an empty text.
    constexpr uint32_t kFcfg = 0x400, kCapacity = 0x400;
    std::memset(a + kFcfg, 0, kCapacity);
    std::memcpy(a + kFcfg, "FCFG", 4);
    ByteWriter fcfg(a + kFcfg, kCapacity);
    if (!fcfg.skip(4) || !fcfg.le16(static_cast<uint16_t>(kCapacity))) return;
    std::string tuple = "macaddr=" + macaddr;
    // The 6 bytes are the magic and the capacity; the 2 are the text's own NUL and that of the
    // empty text, which the zero fill supplies.
    if (tuple.size() + 2 <= kCapacity - 6) std::memcpy(a + kFcfg + 6, tuple.c_str(), tuple.size() + 1);

    // NVRAM region: header only, an empty list, the boot loader's SDRAM
    // defaults, and its CRC-8 over everything after the CRC byte.
    constexpr uint32_t kRegion = kFlashNvramRegionSize, kLen = 24;
    if (size < kRegion) return;
    uint8_t* n = a + size - kRegion;
    std::memset(n, 0, kLen);
    std::memcpy(n, "FLSH", 4);
    ByteWriter hdr(n, kLen);
    if (!hdr.skip(4) || !hdr.le32(kLen) || !hdr.le32(0x0419u << 16 | 0x100) || !hdr.le32(0x80400000u) || !hdr.le32(0))
        return;
    // Covers bytes 9-19 and then 20-23, chained through crc. Byte 8 holds the result and so stays
    // out of the sum.
    uint8_t crc = crc8_reflected(n + 9, 11, 0xFF);
    crc = crc8_reflected(n + 20, kLen - 20, crc);
    n[8] = crc;
}

bool flash_file_create(const std::string& path, const FlashModel& model, const std::string& macaddr,
                       std::string* error) {
    // Written aside and renamed: a new board appears whole or not at all.
    const std::string aside = path + ".new";
    const uint32_t size = model.size();
    std::vector<uint8_t> image(size, 0xFF);
    flash_write_new_board_image(image.data(), size, macaddr);
    int err = 0;
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) err = errno;
    // write() may take only part of the data, so the loop resumes at done. A return of 0 becomes
    // EIO so that it cannot loop forever.
    for (size_t done = 0; !err && done < image.size();) {
        ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n <= 0) err = n < 0 ? errno : EIO;
        else done += size_t(n);
    }
    // The contents must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!err && fsync(fd) != 0) err = errno;
    if (fd >= 0) ::close(fd);
    if (!err && ::rename(aside.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(aside.c_str());
        *error = "cannot create flash file " + path + ": " + std::strerror(err);
        return false;
    }
    // The new name is durable too.
    std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure here is not reported, as the complete file already has its name.
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string flash_random_macaddr() {
    std::random_device rd;
    uint32_t r = rd();
    char buf[32];
    // Fixed first three bytes, then the low 24 bits of r: 0x12345678 ends in 34-56-78.
    std::snprintf(buf, sizeof buf, "00-10-18-%02X-%02X-%02X", (r >> 16) & 0xFF, (r >> 8) & 0xFF, r & 0xFF);
    return buf;
}

}  // namespace sim

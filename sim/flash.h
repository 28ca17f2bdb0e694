// The board's parallel NOR flash: one chip that answers the command set of
// its family (Intel with status register and write buffer; AMD with byte or
// 16-bit unlock cycles and data polling; autoselect and CFI query). The array
// is a file, written through on every program and erase.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/device.h"

namespace sim {

enum class FlashCommandSet {
    Intel,    // 0x90 identify, 0x40 program, 0xE8 buffered program, 0x20/0xD0 erase
    AmdByte,  // unlock at byte offsets 0xAAA / 0x555
    AmdWord,  // unlock at byte offsets 0xAAA / 0x554 (word addresses 0x555 / 0x2AA)
};

struct FlashModel {
    const char* name;
    FlashCommandSet cmd;
    uint16_t vendor;
    uint16_t device;
    uint8_t cfi_size;      // CFI device-size code: the size is 2^code bytes
    uint32_t sector_size;  // uniform sector size
    uint32_t sectors;
    bool boot_params;      // the first 64 KB are eight 8 KB parameter sectors
    uint32_t size() const { return sector_size * sectors; }
};

// Every part the board can carry.
const std::vector<FlashModel>& flash_models();
const FlashModel* flash_model(const std::string& name);
// The part a new board is fitted with (8 MB).
const FlashModel& flash_default_model();

class FlashChip : public Device {
public:
    // Physical address of the flash window (MIPS 0xBC000000).
    static constexpr uint32_t kPhysBase = 0x1C000000u;

    // Backed by `path` (created, or grown with erased bytes, when it is too
    // short); an empty path keeps the array in memory only. A file that
    // cannot be opened for writing leaves error() set and the array in
    // memory.
    FlashChip(const FlashModel& model, const std::string& path);
    ~FlashChip() override;
    FlashChip(const FlashChip&) = delete;
    FlashChip& operator=(const FlashChip&) = delete;

    const FlashModel& model() const { return model_; }
    uint32_t size() const { return model_.size(); }
    // True when the backing file did not exist or was empty.
    bool fresh() const { return fresh_; }
    // Why the backing file could not be used; empty when it is in use.
    const std::string& error() const { return error_; }
    // Makes every change so far durable in the backing file.
    void sync();
    // True while a change has not been made durable yet (tests).
    bool unsynced() const { return dirty_; }
    // Direct view of the array, for the board's initial image and for tests.
    uint8_t* array() { return mem_; }

    // Makes the next erases or programs fail as worn cells would (tests).
    void fail_erase(bool on) { fail_erase_ = on; }
    void fail_program(bool on) { fail_program_ = on; }
    // Counts of completed array operations (tests).
    unsigned erase_count() const { return erases_; }
    unsigned program_count() const { return programs_; }

    // A power loss at a chosen step (tests): once `steps` more erase or
    // program operations that start in [lo, hi) of the array have completed,
    // `at_loss` runs (it may end the process); then every further erase or
    // program fails without touching the cells and reads give all ones, as
    // on a board without power. An Intel buffered
    // program is one step, like a word program or a sector erase.
    void power_loss_after(uint64_t steps, uint32_t lo, uint32_t hi, std::function<void()> at_loss);
    // Erase and program steps counted in that window so far.
    uint64_t window_steps() const { return window_steps_; }
    // Power again: the chip takes erases and programs (the count goes on).
    void power_restore() { powered_off_ = false; }

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, unsigned width, uint32_t value) override;

private:
    enum class Mode { Read, Id, Cfi, Status, Failed };
    enum class Pend { None, Unlock1, Unlock2, Program, Erase1, Erase2, Erase3,
                      IntelProgram, IntelErase, IntelBufCount, IntelBufData };

    uint8_t read_byte(uint32_t off);
    void intel_write(uint32_t off, unsigned width, uint32_t value);
    void amd_write(uint32_t off, unsigned width, uint32_t value);
    bool program_bytes(uint32_t off, const uint8_t* data, unsigned n, bool one_step = true);
    void step_done(uint32_t off);
    bool erase_at(uint32_t off);
    void erase_range(uint32_t off, uint32_t len);
    uint8_t id_byte(uint32_t off) const;
    uint8_t cfi_byte(uint32_t off) const;
    void sync_locked();

    FlashModel model_;
    bool fresh_ = false;
    std::string error_;
    bool dirty_ = false;  // changed since the last sync
    int fd_ = -1;
    uint8_t* mem_ = nullptr;
    std::vector<uint8_t> heap_;  // memory-only arrays

    std::mutex mu_;
    Mode mode_ = Mode::Read;
    Pend pend_ = Pend::None;
    uint8_t status_ = 0x80;       // Intel status register
    uint8_t fail_pattern_ = 0;    // AMD: what data polling shows after a failure
    uint32_t buf_addr_ = 0, buf_left_ = 0;
    std::vector<std::pair<uint32_t, uint8_t>> buf_;
    bool fail_erase_ = false, fail_program_ = false;
    unsigned erases_ = 0, programs_ = 0;
    uint64_t loss_at_ = 0, window_steps_ = 0;
    uint32_t window_lo_ = 0, window_hi_ = 0;
    std::function<void()> at_loss_;
    bool powered_off_ = false;
};

// The NVRAM region of a new board: the last 128 KB of its flash.
constexpr uint32_t kFlashNvramRegionSize = 0x20000;

// Lays the image of a new board into an erased array: the factory block
// "FCFG" at 0x400 with a MAC address, and an NVRAM region in the last
// 128 KB holding only its "FLSH" header.
void flash_write_new_board_image(uint8_t* array, uint32_t size, const std::string& macaddr);
// Creates the flash file of a new board (erased, with the image above)
// beside `path` and renames it into place, durably; false with a message.
bool flash_file_create(const std::string& path, const FlashModel& model, const std::string& macaddr,
                       std::string* error);
// A MAC address in the board maker's range, different for every new board.
std::string flash_random_macaddr();

}  // namespace sim

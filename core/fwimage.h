// The firmware image in flash: where it starts, how long the stored one is,
// the checks a new one passes before anything is erased, and the sector
// writer that puts it in place header sector last. Shared by the command
// line's and the web's upgrade and backup paths.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t FW_BOOT_AREA = 0x20000;       // the boot loader's sectors
constexpr uint32_t FW_DEFAULT_OFFSET = 0x80000;  // when no sector carries a header
constexpr int FW_HEADER_BYTES = 32;              // magic, name and tag
constexpr uint32_t FW_RECEIVE_BUFFER = 2500000;

// Results of fw_image_check, in the order the checks run.
enum : int {
    FW_IMAGE_OK = 0,
    FW_IMAGE_TOO_BIG = 1,     // larger than the flash space after the start offset
    FW_IMAGE_BAD_HEADER = 2,  // magic or name wrong
    FW_IMAGE_BAD_TAG = 3,     // the vendor tag at offset 22 wrong
    FW_IMAGE_BAD_TRAILER = 4, // the gzip member does not inflate to its CRC-32 and length
};

// The start offset word: negative until computed. fw_start_offset() finds
// it once per run (the first sector after the boot area whose first bytes
// carry the magic and the name; FW_DEFAULT_OFFSET when none does or a read
// fails); fw_start_offset_find() always looks again.
int32_t fw_start_offset();
int32_t fw_start_offset_find();
void fw_start_offset_reset();
// True when the bytes start with the magic and the name.
bool fw_header_ok(const uint8_t* bytes, size_t len);
// Bytes an image may take from `offset` on: the flash up to its NVRAM
// region (never over the settings).
uint32_t fw_image_space(uint32_t offset);
int fw_image_check(const uint8_t* image, size_t len, uint32_t space);
// Length of the gzip member stored at `offset` (header to trailer), or -1
// when there is no header or no complete member within the space.
int32_t fw_stored_length(uint32_t offset);

// Writes one sector (erase, then program `len` bytes at its start): 0 or -1.
typedef int (*fw_sector_writer)(int sector, const uint8_t* data, uint32_t len);
// Writes an image at `offset` (a sector boundary) through `writer`: the
// header sector is erased first and written last, so an upgrade cut off
// half-way leaves no header a boot loader would take. 0, or -1 at the
// first failure (erase or write). Readers see it through the write count
// below.
int fw_image_write(const uint8_t* image, uint32_t len, uint32_t offset, fw_sector_writer writer);
// The plain sector writer: erase and program through the flash driver, with
// the failures logged. Tests may make sector `n` fail once (-1: none).
int fw_sector_write(int sector, const uint8_t* data, uint32_t len);
void fw_sector_fault_set(int sector);

// One upgrade at a time. Every path that writes the image (the web's
// upload and TFTP upgrade, "copy tftp ... system_image" from any command
// line session) holds the upgrade from before it takes its image until it
// has ended, whatever the outcome: two writers at once would leave sectors
// of two images, which the boot loader refuses or, worse, starts. A second
// is refused at once; nothing waits for the holder.
// True when the caller now holds it.
bool fw_upgrade_take();
void fw_upgrade_give();
bool fw_upgrade_held();
// Holds the upgrade for a scope when it is free; a thread unwound by a
// kill gives it back too.
class fw_upgrade_hold {
public:
    fw_upgrade_hold() : held_(fw_upgrade_take()) {}
    ~fw_upgrade_hold() {
        if (held_) fw_upgrade_give();
    }
    fw_upgrade_hold(const fw_upgrade_hold&) = delete;
    fw_upgrade_hold& operator=(const fw_upgrade_hold&) = delete;
    bool held() const { return held_; }

private:
    bool held_;
};

// The backups read the stored image beside a possible writer: a mark taken
// before the read, checked after it. Each fw_image_write makes the write
// count odd when it starts and even when it ends, so a read that overlapped
// one (a mix of the old image and the new) is seen and not handed out.
// The mark: -1 while an image write runs.
long fw_image_read_mark();
// True when no image write has started since `mark` was taken.
bool fw_image_read_intact(long mark);

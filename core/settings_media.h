// Settings media: where the settings store reads and writes items. Every
// medium is an object beginning with the same sixteen operations; the store
// reaches a medium only through them and its capability bits.
#pragma once

// The implementation record behind a record of operations (a medium, a
// logger): each implementation starts with its base record, so the pointer
// the operations get is the implementation's own.
template <class Impl, class Base>
Impl* impl_of(Base* base) {
    return reinterpret_cast<Impl*>(base);
}
#include <cstddef>
#include <cstdint>

struct settings_medium;

// Capability bits.
constexpr uint32_t MEDIUM_CAP_POSITIONAL = 0x1;  // items back to back, store seeks
constexpr uint32_t MEDIUM_CAP_ITEM_SIZE = 0x2;   // per-item stored size
constexpr uint32_t MEDIUM_CAP_TOTAL_SIZE = 0x4;  // total size of the image
constexpr uint32_t MEDIUM_CAP_NVRAM = 0x8;

enum : uint8_t { MEDIUM_CLOSED = 0, MEDIUM_READING = 1, MEDIUM_WRITING = 2 };

// The sixteen operations, in slot order.
struct settings_medium_ops {
    int (*init)(const void* arg, settings_medium* m);
    int (*open)(int for_write, settings_medium* m);
    int (*close)(settings_medium* m);
    int (*item_begin)(const char* name, settings_medium* m, uint16_t version);
    int (*item_end)(settings_medium* m);
    int (*item_size)(settings_medium* m);
    int (*item_version)(settings_medium* m);
    int (*read_bytes)(int length, void* buffer, settings_medium* m);
    int (*write_bytes)(int length, const void* buffer, settings_medium* m);
    const char* (*read_string)(settings_medium* m);
    int (*write_string)(const char* text, settings_medium* m);
    int (*seek)(int offset, settings_medium* m);
    const char* (*name)(settings_medium* m);
    uint32_t (*caps)(settings_medium* m);
    int (*total_size)(settings_medium* m);
    uint32_t (*groups)(settings_medium* m);
};

struct settings_medium {
    settings_medium_ops ops;
};

// Text that the NVRAM and RAM-TXT media write as "firmware_version".
constexpr const char* SETTINGS_FIRMWARE_VERSION = "1.21";
constexpr const char* SETTINGS_SDK_VERSION = "sdk-robo-5.4.4";
constexpr size_t NVRAM_MEDIUM_BUFFER_SIZE = 131072;

struct nvram_medium {
    settings_medium base;
    char prefix[32];          // empty: no prefix
    const char* item;         // current item name, null when none
    char* work;               // NVRAM_MEDIUM_BUFFER_SIZE bytes while open
    uint32_t pos;
    int32_t decoded_len;      // -1: the stored value is not decoded yet
    uint16_t version;
    uint8_t mode;
    uint8_t dirty;
    uint8_t binary;           // the current item's value is "#"-encoded
    uint32_t bit_acc;
    uint32_t bit_count;
    uint32_t group_mask;
};

struct ram_medium {
    settings_medium base;
    uint8_t* blob;
    uint32_t capacity;        // bytes the blob may use; reads and writes stay inside
    uint8_t mode;
    uint8_t in_item;
    uint32_t pos;
    uint32_t group_mask;
};

struct ramtxt_medium {
    settings_medium base;
    char* buffer;
    uint32_t length;          // bytes of the buffer; nothing past it is touched
    uint32_t pos;
    const char* item;
    uint8_t mode;
    uint8_t written;
    uint8_t string_read;
    uint8_t hex_started;
    uint32_t value;           // offset of the current item's value
    uint32_t vpos;            // read cursor inside the value
    int32_t line_end;         // offset of the value's line end replaced by NUL, -1 none
    uint32_t group_mask;
};

struct dump_medium {
    settings_medium base;
    uint8_t mode;
    uint8_t in_item;
    uint32_t pos;
    uint32_t bytes;           // of the current item, for line breaks
    const char* item;
    uint32_t group_mask;
};

// Creators: fill the object and its slots. The prefix is copied.
// Return 0, or -1 for a prefix that does not fit.
int nvram_medium_create(nvram_medium* m, const char* prefix, uint32_t group_mask);
int ram_medium_create(ram_medium* m, uint8_t* blob, uint32_t capacity, uint32_t group_mask);
int ramtxt_medium_create(ramtxt_medium* m, char* buffer, uint32_t length, uint32_t group_mask);
int dump_medium_create(dump_medium* m, uint32_t group_mask);

// The 6-bit text encoding of NVRAM binary values (without the leading "#").
// Bytes are taken in order, their bits least significant first, cut into
// groups of 6; a last short group is filled with 1-bits.
struct nvram_encoder {
    uint32_t acc = 0;
    uint32_t bits = 0;
};
extern const char NVRAM_ALPHABET[65];
// Appends the characters for one byte at out[*pos]; false when they do not fit
// (out must keep room for a NUL).
bool nvram_encode_byte(nvram_encoder* e, uint8_t byte, char* out, size_t size, size_t* pos);
bool nvram_encode_finish(nvram_encoder* e, char* out, size_t size, size_t* pos);
// Decodes text into out; returns the number of bytes, or -1 for a character
// outside the alphabet or more bytes than fit.
int nvram_decode(const char* text, uint8_t* out, size_t size);

#include "core/nvram.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/board_text.h"
#include "core/cursor.h"
#include "core/factory.h"
#include "core/flashdrv.h"
#include "core/flashfs.h"
#include "core/helpers.h"
#include "core/log.h"
#include "core/sal.h"
#include "platform/flash.h"
#include "platform/hw.h"

namespace {
constexpr uint32_t kModulePersistence = 39;

nvram_tuple* g_buckets[NVRAM_BUCKETS];
nvram_tuple* g_dead = nullptr;
uint32_t g_base = 0;
// Guards the table against a rebuild under a concurrent lookup; values
// handed out stay valid until the next commit, as before. Made once by the
// first user, so a lookup racing the first init takes the same lock.
sal_mutex_t nvram_lock() {
    static const sal_mutex_t m = sal_mutex_create("nvram");
    return m;
}

uint32_t hash(const char* s) {
    uint32_t h = 0;
    for (; *s; ++s) h = h * 31 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*s)));
    return h % NVRAM_BUCKETS;
}

// The image header: little-endian words. The CRC is the low byte of
// crc_ver_init (the version above it, the SDRAM init word in the top half)
// and covers the header from the byte after it, then the texts.
struct image_header {
    uint32_t magic, len, crc_ver_init, config_refresh, ncdl;
};
constexpr uint32_t kHeaderCrcEnd = 9;

image_header header_read(const uint8_t* image) {
    frame_reader r(image, NVRAM_HEADER_LEN);
    return {r.get_le32(), r.get_le32(), r.get_le32(), r.get_le32(), r.get_le32()};
}
void header_write(uint8_t* image, const image_header& h) {
    frame_writer w(image, NVRAM_HEADER_LEN);
    for (uint32_t v : {h.magic, h.len, h.crc_ver_init, h.config_refresh, h.ncdl}) w.put_le32(v);
}

uint8_t image_crc(const uint8_t* image, uint32_t len) {
    uint8_t crc = board_crc8(image + kHeaderCrcEnd, NVRAM_HEADER_LEN - kHeaderCrcEnd, 0xFF);
    return board_crc8(image + NVRAM_HEADER_LEN, len - NVRAM_HEADER_LEN, crc);
}

struct Lock {
    Lock() { sal_mutex_take(nvram_lock(), sal_mutex_FOREVER); }
    ~Lock() { sal_mutex_give(nvram_lock()); }
};

struct FlashLocked {
    FlashLocked() { flashLock(); }
    ~FlashLocked() { flashUnlock(); }
    FlashLocked(const FlashLocked&) = delete;
    FlashLocked& operator=(const FlashLocked&) = delete;
};

int flash_pf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int flash_pf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = std::vprintf(fmt, ap);
    va_end(ap);
    return r;
}
}  // namespace

nvram_tuple* nvram_tuple_alloc(const char* name, const char* value) {
    size_t nl = std::strlen(name), vl = std::strlen(value);
    auto* t = static_cast<nvram_tuple*>(sal_alloc(sizeof(nvram_tuple) + nl + vl + 2, "nvram"));
    if (!t) return nullptr;
    t->name = reinterpret_cast<char*>(t + 1);
    t->value = t->name + nl + 1;
    std::memcpy(t->name, name, nl + 1);
    std::memcpy(t->value, value, vl + 1);
    t->next = nullptr;
    return t;
}

void nvram_tuple_free(nvram_tuple* t) { sal_free(t); }

void nvram_hash_free() {
    for (auto& head : g_buckets) {
        while (head) {
            nvram_tuple* n = head->next;
            nvram_tuple_free(head);
            head = n;
        }
    }
    while (g_dead) {
        nvram_tuple* n = g_dead->next;
        nvram_tuple_free(g_dead);
        g_dead = n;
    }
}

const char* nvram_hash_get(const char* name) {
    for (nvram_tuple* t = g_buckets[hash(name)]; t; t = t->next)
        if (std::strcmp(t->name, name) == 0) return t->value;
    return nullptr;
}

int nvram_hash_set(const char* name, const char* value) {
    nvram_tuple* t = nvram_tuple_alloc(name, value);
    if (!t) return -12;
    nvram_hash_unset(name);
    uint32_t b = hash(name);
    t->next = g_buckets[b];
    g_buckets[b] = t;
    return 0;
}

int nvram_hash_unset(const char* name) {
    for (nvram_tuple** pp = &g_buckets[hash(name)]; *pp; pp = &(*pp)->next) {
        if (std::strcmp((*pp)->name, name) == 0) {
            nvram_tuple* t = *pp;
            *pp = t->next;
            // Kept until the next rebuild: callers may still hold its value.
            t->next = g_dead;
            g_dead = t;
            return 0;
        }
    }
    return 0;
}

int nvram_hash_getall(char* buf, size_t size) {
    if (!buf || size == 0) return 0;
    std::memset(buf, 0, size);
    size_t used = 0;
    for (auto* head : g_buckets) {
        for (nvram_tuple* t = head; t; t = t->next) {
            size_t n = std::strlen(t->name) + 1 + std::strlen(t->value) + 1;
            if (used + n + 1 > size) break;  // the rest of this bucket is skipped
            std::snprintf(buf + used, size - used, "%s=%s", t->name, t->value);
            used += n;
        }
    }
    return 0;
}

void nvram_image_load(uint8_t* image, uint32_t len) {
    nvram_hash_free();
    image[NVRAM_SPACE - 2] = 0;
    image[NVRAM_SPACE - 1] = 0;
    if (len > NVRAM_SPACE) len = NVRAM_SPACE;
    // Texts are taken only inside the image; a text that runs into its end
    // stops the loading.
    uint32_t off = NVRAM_HEADER_LEN;
    while (off < len && image[off]) {
        auto* text = reinterpret_cast<char*>(image + off);
        size_t n = strnlen(text, len - off);
        if (n == len - off) break;
        char* eq = std::strchr(text, '=');
        if (!eq) break;
        *eq = 0;
        int r = nvram_hash_set(text, eq + 1);
        *eq = '=';
        if (r) break;
        off += static_cast<uint32_t>(n) + 1;
    }
    char v[16];
    const image_header h = header_read(image);
    const uint32_t crc_ver_init = h.crc_ver_init, config_refresh = h.config_refresh, ncdl = h.ncdl;
    if (!nvram_hash_get("sdram_init")) {
        std::snprintf(v, sizeof v, "0x%04X", crc_ver_init >> 16);
        nvram_hash_set("sdram_init", v);
    }
    if (!nvram_hash_get("sdram_config")) {
        std::snprintf(v, sizeof v, "0x%04X", config_refresh & 0xFFFF);
        nvram_hash_set("sdram_config", v);
    }
    if (!nvram_hash_get("sdram_refresh")) {
        std::snprintf(v, sizeof v, "0x%04X", config_refresh >> 16);
        nvram_hash_set("sdram_refresh", v);
    }
    if (!nvram_hash_get("sdram_ncdl")) {
        std::snprintf(v, sizeof v, "0x%08X", ncdl);
        nvram_hash_set("sdram_ncdl", v);
    }
}

int nvram_image_build(uint8_t* image, uint32_t* len_out) {
    uint32_t crc_ver_init = NVRAM_VERSION << 8, config_refresh, ncdl;
    const char* init = nvram_hash_get("sdram_init");
    const char* config = nvram_hash_get("sdram_config");
    const char* refresh = nvram_hash_get("sdram_refresh");
    const char* ncdl_s = nvram_hash_get("sdram_ncdl");
    if (init && config && refresh && ncdl_s) {
        crc_ver_init |= (static_cast<uint32_t>(board_strtoul(init, nullptr, 0)) & 0xFFFF) << 16;
        config_refresh = (static_cast<uint32_t>(board_strtoul(config, nullptr, 0)) & 0xFFFF) |
                         (static_cast<uint32_t>(board_strtoul(refresh, nullptr, 0)) & 0xFFFF) << 16;
        ncdl = static_cast<uint32_t>(board_strtoul(ncdl_s, nullptr, 0));
    } else {
        crc_ver_init |= 0x0419u << 16;
        config_refresh = 0x80400000u;
        ncdl = 0;
    }
    std::memset(image + NVRAM_HEADER_LEN, 0, NVRAM_SPACE - NVRAM_HEADER_LEN);
    uint32_t e = NVRAM_HEADER_LEN;
    for (auto* head : g_buckets) {
        for (nvram_tuple* t = head; t; t = t->next) {
            size_t n = std::strlen(t->name) + 1 + std::strlen(t->value) + 1;
            // Nothing is left out: an image that cannot hold every variable
            // is not written at all.
            if (e + n > NVRAM_SPACE - 2) return -28;
            std::snprintf(reinterpret_cast<char*>(image + e), n, "%s=%s", t->name, t->value);
            e += static_cast<uint32_t>(n);
        }
    }
    uint32_t len = (e + 5) & ~3u;
    image_header h = {NVRAM_MAGIC, len, crc_ver_init, config_refresh, ncdl};
    header_write(image, h);
    h.crc_ver_init |= image_crc(image, len);
    header_write(image, h);
    *len_out = len;
    return 0;
}

namespace {
// Reads the image at addr into buf (zeroed first): the 20-byte header, then
// the words up to the header's length, at most `room` bytes.
void image_read_at(uint32_t addr, uint8_t* buf, uint32_t room) {
    std::memset(buf, 0, NVRAM_SPACE);
    FlashLocked g;
    // Flash words land in the buffer in the image's byte order.
    frame_writer w(buf, NVRAM_SPACE);
    for (uint32_t i = 0; i < NVRAM_HEADER_LEN; i += 4) w.put_le32(hw_read32(addr + i));
    uint32_t len = header_read(buf).len;
    if (len > room) len = room;
    for (uint32_t i = NVRAM_HEADER_LEN; i + 4 <= len; i += 4) w.put_le32(hw_read32(addr + i));
}
}  // namespace

int nvram_region_read(uint8_t* buf) {
    std::printf("_nvram_read: source address is 0x%x 0x%x\n", g_base,
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buf)));
    image_read_at(g_base, buf, NVRAM_SPACE);
    return 0;
}

namespace {
// The region holds the image twice, one copy per half, so that a commit
// never erases the last good image: the copy at the region's start (the one
// the boot loader reads) and a second one at its middle. Each copy ends its
// half with a record {magic "FLSG", generation, length, CRC-32 of the
// image and the record}: the generation tells the newer of two valid copies apart, and the
// CRC-32 covers what the image's own CRC-8 does not (the magic and the
// length). An image without the record is valid by its CRC-8 alone; at the
// region's start it was written by someone who knows nothing of copies (the
// boot loader, an older firmware, a new board's maker), after this firmware
// last wrote, so it is taken as the newest.
// Invariant: a copy's magic word is programmed last, after the rest of the
// image and its record were read back, so a copy with its magic is whole.
constexpr uint32_t kCopySpace = NVRAM_SPACE / 2;
constexpr uint32_t kRecordLen = NVRAM_COPY_RECORD_LEN;
constexpr uint32_t kRecordMagic = 0x47534C46u;  // "FLSG"
constexpr uint32_t kCopyMax = kCopySpace - kRecordLen;

enum class copy_state : uint8_t {
    valid,
    erased,           // all ones: never written, or erased by a commit cut short
    no_header,        // no magic: a commit cut short before its end, or damage
    bad_length,       // a length the copy cannot have
    crc_mismatch,     // CRC-8 of the image
    record_mismatch,  // CRC-32 or length of the copy's record
    inside_copy1,     // copy 1 is an image too large for half the region
    single,           // the flash erases the whole region at once: one copy only
};

struct copy_info {
    copy_state state = copy_state::no_header;
    uint32_t gen = 0;
    uint32_t len = 0;
    uint8_t crc_stored = 0, crc_computed = 0;
    bool record = false;  // the copy has its record
};

copy_info g_copy[2];
uint32_t g_gen = 0;         // generation of the image in memory
char g_boot_note[256] = "";  // which copy start-up took and why
char g_boot_fix[160] = "";   // what start-up rewrote

uint32_t copy_base(int i) { return g_base + static_cast<uint32_t>(i) * kCopySpace; }

// True when the flash can erase one half of the region without the other.
bool two_copies() {
    int block_size = 0, blocks = 0;
    flash_get_block_info(&block_size, &blocks);
    return block_size > 0 && kCopySpace % static_cast<uint32_t>(block_size) == 0;
}

const char* state_text(const copy_info& c, char* buf, size_t size) {
    switch (c.state) {
        case copy_state::valid:
            if (c.record)
                std::snprintf(buf, size, "valid, generation %u, %u bytes", c.gen, c.len);
            else
                std::snprintf(buf, size, "valid, no copy record, %u bytes", c.len);
            break;
        case copy_state::erased: std::snprintf(buf, size, "erased"); break;
        case copy_state::no_header: std::snprintf(buf, size, "no header"); break;
        case copy_state::bad_length: std::snprintf(buf, size, "bad length 0x%x", c.len); break;
        case copy_state::crc_mismatch:
            std::snprintf(buf, size, "CRC mismatch (stored 0x%02X, computed 0x%02X)", c.crc_stored, c.crc_computed);
            break;
        case copy_state::record_mismatch: std::snprintf(buf, size, "copy record does not match the image"); break;
        case copy_state::inside_copy1: std::snprintf(buf, size, "part of copy 1, which fills the region"); break;
        case copy_state::single: std::snprintf(buf, size, "none: the flash erases the region as one sector"); break;
    }
    return buf;
}

// The record's CRC-32 runs over the image and then over the record's own
// first 12 bytes, so that a damaged generation cannot make a copy newer.
uint32_t record_crc(const uint8_t* image, uint32_t len, const uint8_t* rec) {
    return util_crc32(util_crc32(0xFFFFFFFFu, image, len), rec, kRecordLen - 4);
}

void record_write(uint8_t* rec, uint32_t gen, uint32_t len, const uint8_t* image) {
    frame_writer w(rec, kRecordLen);
    for (uint32_t v : {kRecordMagic, gen, len}) w.put_le32(v);
    w.put_le32(record_crc(image, len, rec));
}

// What a copy holds: its image as read into buf (room for NVRAM_SPACE
// bytes), the largest length it may have, and the record that ends its
// half (read only for an image that leaves room for one).
copy_info copy_check(const uint8_t* buf, uint32_t max, const uint8_t* rec) {
    copy_info c;
    const image_header h = header_read(buf);
    c.len = h.len;
    if (h.magic != NVRAM_MAGIC) {
        c.state = h.magic == 0xFFFFFFFFu && h.len == 0xFFFFFFFFu ? copy_state::erased : copy_state::no_header;
        return c;
    }
    if (h.len < NVRAM_HEADER_LEN + 2 || h.len > max || h.len % 4) {
        c.state = copy_state::bad_length;
        return c;
    }
    c.crc_stored = static_cast<uint8_t>(h.crc_ver_init & 0xFF);
    c.crc_computed = image_crc(buf, h.len);
    if (c.crc_stored != c.crc_computed) {
        c.state = copy_state::crc_mismatch;
        return c;
    }
    c.state = copy_state::valid;
    if (h.len > kCopyMax) return c;
    frame_reader r(rec, kRecordLen);
    const uint32_t magic = r.get_le32(), gen = r.get_le32(), len = r.get_le32(), crc = r.get_le32();
    if (magic != kRecordMagic) return c;
    if (len != h.len || crc != record_crc(buf, h.len, rec)) {
        c.state = copy_state::record_mismatch;
        return c;
    }
    c.gen = gen;
    c.record = true;
    return c;
}

// What copy i (read into buf) holds; copy 1 may hold an image too large
// for half the region.
copy_info copy_examine(int i, const uint8_t* buf) {
    uint8_t rec[kRecordLen];
    {
        FlashLocked g;
        for (uint32_t k = 0; k < kRecordLen; ++k) rec[k] = hw_read8(copy_base(i) + kCopyMax + k);
    }
    return copy_check(buf, i == 0 ? NVRAM_SPACE : kCopyMax, rec);
}

// Compares n bytes of the flash at addr with data; the first differing
// address, or 0 when they match.
uint32_t flash_differs(uint32_t addr, const uint8_t* data, uint32_t n) {
    FlashLocked g;
    for (uint32_t i = 0; i < n; ++i)
        if (hw_read8(addr + i) != data[i]) return addr + i;
    return 0;
}

int program_checked(const char* who, uint32_t addr, const uint8_t* data, uint32_t n) {
    uint32_t err_addr = 0;
    int r = flash_program(addr, data, n, &err_addr);
    if (!r && (err_addr = flash_differs(addr, data, n)) != 0) r = FLASH_ERR_DRV_VERIFY;
    if (r) std::printf("%s: Can't program region at %p\n", who, reinterpret_cast<void*>(static_cast<uintptr_t>(err_addr)));
    return r;
}

int erase(const char* who, uint32_t addr, uint32_t len) {
    uint32_t err_addr = 0;
    int r = flash_erase(addr, len, &err_addr);
    if (r) std::printf("%s: Can't erase region at %p\n", who, reinterpret_cast<void*>(static_cast<uintptr_t>(err_addr)));
    return r;
}

// Writes an image (len bytes, at most kCopyMax) with its record as copy i:
// erase the half, everything but the magic, the record, read back, then
// the magic. On any failure the copy is left without its magic.
int copy_write(const char* who, int i, const uint8_t* image, uint32_t len, uint32_t gen) {
    const uint32_t base = copy_base(i);
    g_copy[i] = copy_info{};
    uint8_t rec[kRecordLen];
    record_write(rec, gen, len, image);
    int r = erase(who, base, kCopySpace);
    if (!r) r = program_checked(who, base + 4, image + 4, len - 4);
    if (!r) r = program_checked(who, base + kCopyMax, rec, kRecordLen);
    if (!r) r = program_checked(who, base, image, 4);
    if (!r) g_copy[i] = copy_info{copy_state::valid, gen, len, image[8], image[8], true};
    return r;
}

// One image over the region from its start: a flash whose sector holds the
// whole region, or an image larger than half of it. A power loss between
// the erase and the magic loses the image.
int whole_write(const char* who, const uint8_t* image, uint32_t len) {
    g_copy[0] = copy_info{};
    int r = erase(who, g_base, len);
    if (!r) r = program_checked(who, g_base + 4, image + 4, len - 4);
    if (!r) r = program_checked(who, g_base, image, 4);
    if (!r) g_copy[0] = copy_info{copy_state::valid, g_gen, len, image[8], image[8], false};
    g_copy[1].state = !two_copies() ? copy_state::single
                      : len > kCopyMax ? copy_state::inside_copy1
                                       : g_copy[1].state;
    return r;
}

// Writes a built image: the new copy goes where it erases no last good
// image (copy 2, unless copy 1 is the damaged one), and only once it is
// whole and read back is the other copy rewritten.
int region_write(const char* who, const uint8_t* image, uint32_t len) {
    if (!two_copies() || len > kCopyMax) return whole_write(who, image, len);
    const uint32_t gen = g_gen + 1;
    const int first = g_copy[0].state != copy_state::valid && g_copy[1].state == copy_state::valid ? 0 : 1;
    int r = copy_write(who, first, image, len, gen);
    if (!r) r = copy_write(who, 1 - first, image, len, gen);
    if (!r || g_copy[first].state == copy_state::valid) g_gen = gen;
    return r;
}

// A canonical MAC address text: six pairs of hexadecimal digits split by
// one kind of separator ("-" or ":").
bool mac_text_ok(const char* s) {
    if (!s || std::strlen(s) != 17 || (s[2] != '-' && s[2] != ':')) return false;
    for (int i = 0; i < 17; ++i) {
        if (i % 3 == 2) {
            if (s[i] != s[2]) return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(s[i]))) {
            return false;
        }
    }
    return true;
}

// The board's identity as the factory block holds it: for each NVRAM
// variable, the factory name it comes from (the block's "macaddr" is
// "et1macaddr").
struct identity_row {
    const char* nvram;
    const char* factory;
    bool mac;
};
constexpr identity_row kIdentity[] = {
    {"et1macaddr", "macaddr", true},
    {"et1macaddr", "et1macaddr", true},
    {"et0macaddr", "et0macaddr", true},
};

void identity_set(const char* name, const char* value, const char* why) {
    const char* old = nvram_hash_get(name);
    if (old && std::strcmp(old, value) == 0) return;
    log_printf(LOG_LEVEL_ERROR, kModulePersistence, "NVRAM %s %s: the factory block's %s taken", name, why, value);
    nvram_hash_set(name, value);
}

// Keeps the board's identity. A MAC address that is not well formed never
// stays in the table: the factory block's value replaces it, or without one
// it goes (the built-in default then stands). With `damaged` (no valid
// copy was found) every identity variable, and any other variable the
// factory block also holds (a serial number), takes the factory value.
// Caller holds the table lock.
void identity_keep(bool damaged) {
    fcfg_block* b = fcfg_open();
    for (const char* name : {"et0macaddr", "et1macaddr"}) {
        const char* v = nvram_hash_get(name);
        if (!v || mac_text_ok(v)) continue;
        const char* f = nullptr;
        for (const auto& row : kIdentity)
            if (!f && std::strcmp(row.nvram, name) == 0 && b) f = fcfg_get(b, row.factory);
        if (f && mac_text_ok(f)) {
            identity_set(name, f, "is malformed;");
        } else {
            log_printf(LOG_LEVEL_ERROR, kModulePersistence, "NVRAM %s is malformed and the factory block has none: dropped", name);
            nvram_hash_unset(name);
        }
    }
    if (damaged && b) {
        for (const auto& row : kIdentity) {
            const char* f = fcfg_get(b, row.factory);
            if (f && mac_text_ok(f)) identity_set(row.nvram, f, "differs from the factory block:");
        }
        for (fcfg_tuple* t = b->head; t; t = t->next) {
            bool mac_row = false;
            for (const auto& row : kIdentity) mac_row = mac_row || std::strcmp(row.factory, t->name) == 0;
            if (!mac_row && nvram_hash_get(t->name)) identity_set(t->name, t->value, "differs from the factory block:");
        }
    }
    if (b) fcfg_close(b, 0);
}

// Commits of nvram_commit still to fail (nvram_commit_fail_set, which
// may come before any lock can be made); taken under the table lock.
std::atomic<unsigned> g_commit_fails{0};

// Builds the image of the table, makes it the table (the dead tuples go
// now) and writes it to the region; with `fail`, the write fails as a
// flash that refuses its first erase would: the region is left as it was.
// Caller holds the table lock.
int table_commit(const char* who, bool fail = false) {
    auto* buf = static_cast<uint8_t*>(sal_alloc(NVRAM_SPACE, "nvram"));
    if (!buf) {
        std::printf("%s: out of memory\n", who);
        return -12;
    }
    uint32_t len = 0;
    int r = nvram_image_build(buf, &len);
    if (r) {
        std::printf("%s: variables do not fit in 0x%x bytes; nothing written\n", who, NVRAM_SPACE);
    } else {
        nvram_image_load(buf, len);
        if (fail) {
            std::printf("%s: Can't erase region at %p\n", who, reinterpret_cast<void*>(static_cast<uintptr_t>(g_base)));
            r = -5;
        } else {
            r = region_write(who, buf, len);
        }
    }
    sal_free(buf);
    return r;
}

// A region with no copy that has a usable header gets a new, empty image,
// so that the settings can be saved again; the table then holds only the
// boot loader's defaults and the factory identity. Caller holds the table
// lock.
int region_rebuild(const char* why) {
    std::printf("nvram_init: NVRAM header %s at 0x%x: rebuilt empty\n", why, g_base);
    log_printf(LOG_LEVEL_ERROR, kModulePersistence, "NVRAM header %s at 0x%x: rebuilt empty", why, g_base);
    nvram_hash_free();
    identity_keep(true);
    return table_commit("nvram_init");
}

bool newer(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

void note(char* dst, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void note(char* dst, size_t size, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(dst, size, fmt, ap);
    va_end(ap);
}

// Start-up with both copies read: the newest valid copy is loaded and the
// other rewritten from it; with none valid, the copy with a usable header is
// loaded as found (its CRC cannot vouch for it), the board's identity is
// taken from the factory block, and both copies are written anew. Caller
// holds the table lock.
int copies_load(uint8_t* img[2]) {
    char s0[80], s1[80];
    state_text(g_copy[0], s0, sizeof s0);
    state_text(g_copy[1], s1, sizeof s1);
    const bool v0 = g_copy[0].state == copy_state::valid, v1 = g_copy[1].state == copy_state::valid;
    g_boot_fix[0] = 0;
    if (v0 || v1) {
        const int take = v0 && v1 ? (g_copy[0].record && newer(g_copy[1].gen, g_copy[0].gen) ? 1 : 0) : (v0 ? 0 : 1);
        const int other = 1 - take;
        const copy_info& t = g_copy[take];
        bool repair = false;
        if (v0 && v1) {
            repair = g_copy[0].gen != g_copy[1].gen || g_copy[0].len != g_copy[1].len ||
                     std::memcmp(img[0], img[1], g_copy[0].len) != 0;
            if (repair && !g_copy[0].record)
                note(g_boot_note, sizeof g_boot_note,
                     "copy 1 taken: written without a copy record, so after copy 2 (generation %u)", g_copy[1].gen);
            else if (repair)
                note(g_boot_note, sizeof g_boot_note, "copy %d taken: the newer of two valid copies (generation %u, copy %d has %u)",
                     take + 1, t.gen, other + 1, g_copy[other].gen);
            else
                note(g_boot_note, sizeof g_boot_note, "copy 1 taken: both copies valid and equal (generation %u)", t.gen);
        } else {
            repair = g_copy[other].state != copy_state::inside_copy1 && g_copy[other].state != copy_state::single;
            note(g_boot_note, sizeof g_boot_note, "copy %d taken: the only valid copy (copy %d: %s)", take + 1, other + 1,
                 other ? s1 : s0);
        }
        // The next commit's generation is above every record on the flash.
        g_gen = v0 && v1 && newer(g_copy[other].gen, t.gen) ? g_copy[other].gen : t.gen;
        nvram_image_load(img[take], t.len);
        // A new board's maker leaves one copy without a record and the other
        // half erased: nothing was lost there.
        const bool new_board = !t.record && g_copy[other].state == copy_state::erased;
        log_printf(repair && !new_board ? LOG_LEVEL_ERROR : LOG_LEVEL_INFO, kModulePersistence, "NVRAM %s", g_boot_note);
        identity_keep(false);
        if (!repair) return 0;
        // The image as read, byte for byte, under its own generation.
        const int r = t.len > kCopyMax ? whole_write("nvram_init", img[take], t.len)
                                       : copy_write("nvram_init", other, img[take], t.len, t.gen);
        note(g_boot_fix, sizeof g_boot_fix, r ? "copy %d could not be rewritten (error %d)" : "copy %d rewritten from copy %d",
             other + 1, r ? r : take + 1);
        log_printf(r ? LOG_LEVEL_ERROR : LOG_LEVEL_INFO, kModulePersistence, "NVRAM %s", g_boot_fix);
        return 0;
    }
    auto usable = [](const copy_info& c) {
        return c.state == copy_state::crc_mismatch || c.state == copy_state::record_mismatch;
    };
    const int take = usable(g_copy[0]) ? 0 : usable(g_copy[1]) ? 1 : -1;
    if (take < 0) {
        note(g_boot_note, sizeof g_boot_note, "no copy taken: copy 1: %s; copy 2: %s", s0, s1);
        log_printf(LOG_LEVEL_ERROR, kModulePersistence, "NVRAM %s", g_boot_note);
        const int r = region_rebuild(g_copy[0].state == copy_state::bad_length ? "damaged" : "missing");
        note(g_boot_fix, sizeof g_boot_fix, r ? "rebuilding failed (error %d)" : "both copies rebuilt empty", r);
        return r;
    }
    note(g_boot_note, sizeof g_boot_note,
         "no valid copy (copy 1: %s; copy 2: %s): copy %d loaded as found, board identity from the factory block", s0, s1,
         take + 1);
    log_printf(LOG_LEVEL_ERROR, kModulePersistence, "NVRAM %s", g_boot_note);
    std::printf("nvram_init: NVRAM %s\n", g_boot_note);
    nvram_image_load(img[take], g_copy[take].len);
    identity_keep(true);
    const int r = table_commit("nvram_init");
    note(g_boot_fix, sizeof g_boot_fix, r ? "rewriting failed (error %d)" : "both copies rewritten from what was loaded", r);
    return 0;
}
}  // namespace

int nvram_copy_valid(const uint8_t* image, bool first, const uint8_t* record) {
    return copy_check(image, first ? NVRAM_SPACE : kCopyMax, record).state == copy_state::valid;
}

int nvram_core_init() {
    uint8_t* img[2] = {static_cast<uint8_t*>(sal_alloc(NVRAM_SPACE, "nvram")),
                       static_cast<uint8_t*>(sal_alloc(NVRAM_SPACE, "nvram"))};
    if (!img[0] || !img[1]) {
        sal_free(img[0]);
        sal_free(img[1]);
        std::printf("nvram_init: out of memory\n");
        return -12;
    }
    nvram_region_read(img[0]);
    g_copy[0] = copy_examine(0, img[0]);
    if (!two_copies()) {
        g_copy[1].state = copy_state::single;
    } else if (g_copy[0].state == copy_state::valid && g_copy[0].len > kCopyMax) {
        g_copy[1].state = copy_state::inside_copy1;
    } else {
        std::printf("_nvram_read: source address is 0x%x 0x%x\n", copy_base(1),
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(img[1])));
        image_read_at(copy_base(1), img[1], kCopyMax);
        g_copy[1] = copy_examine(1, img[1]);
    }
    const int r = copies_load(img);
    sal_free(img[0]);
    sal_free(img[1]);
    return r;
}

int nvram_init() {
    if (g_base) return 0;
    flash_dev_register();
    int err = flash_init(flash_pf);
    if (err != FLASH_ERR_OK) {
        std::printf("FLASH: flash init failed: %s\n", flash_errmsg(err));
        return 0;
    }
    uint32_t start = 0, end = 0;
    int block_size = 0, blocks = 0;
    flash_get_limits(&start, &end);
    flash_get_block_info(&block_size, &blocks);
    const uint32_t size = end - start;
    if (size < NVRAM_SPACE || block_size <= 0) {
        std::printf("nvram_init: cannot find NVRAM partition!\n");
        return 1;
    }
    flashLock();
    uint32_t found = 0;
    for (uint32_t off = 0; off <= size - NVRAM_SPACE; off += static_cast<uint32_t>(block_size)) {
        if (hw_read32(start + off) == NVRAM_MAGIC) {
            found = start + off;
            break;
        }
    }
    if (!found) {
        // The region's home is the top of the flash; what stands there is
        // taken for a damaged region and rebuilt below, unless its second
        // copy stands (the first was cut short).
        found = end - NVRAM_SPACE;
        if (hw_read32(found + kCopySpace) != NVRAM_MAGIC) std::printf("nvram_init: cannot find NVRAM partition!\n");
    }
    std::printf("nvram_init: nvram start address 0x%x and size 0x%x\n", found, NVRAM_SPACE);
    g_base = found;
    flashUnlock();
    Lock l;
    return nvram_core_init();
}

uint32_t nvram_region_base() { return g_base; }

const char* nvram_get(const char* name) {
    if (!name || !g_base) return "";
    Lock l;
    const char* v = nvram_hash_get(name);
    if (v) return v;
    if (std::strcmp(name, "et0macaddr") == 0) return "00-10-18-58-36-01";
    if (std::strcmp(name, "et1macaddr") == 0) return "00-10-18-58-36-02";
    return nullptr;
}

int nvram_set(const char* name, const char* value) {
    if (!g_base) return NVRAM_ERR_NOT_INIT;
    if (!name || !value) return -22;
    Lock l;
    return nvram_hash_set(name, value);
}

int nvram_unset(const char* name) {
    if (!g_base) return NVRAM_ERR_NOT_INIT;
    if (!name) return 0;
    Lock l;
    return nvram_hash_unset(name);
}

int nvram_getall(char* buf, size_t size) {
    if (!g_base) {
        if (buf && size) std::memset(buf, 0, size);
        return NVRAM_ERR_NOT_INIT;
    }
    Lock l;
    return nvram_hash_getall(buf, size);
}

int nvram_commit() {
    if (!g_base) return NVRAM_ERR_NOT_INIT;
    Lock l;
    const unsigned fails = g_commit_fails.load();
    if (fails > 0) g_commit_fails.store(fails - 1);
    return table_commit("nvram_commit", fails > 0);
}

void nvram_commit_fail_set(unsigned count) { g_commit_fails.store(count); }

int nvram_report(char* buf, size_t size) {
    if (!buf || size == 0) return 0;
    buf[0] = 0;
    if (!g_base) {
        std::snprintf(buf, size, "NVRAM not initialised\n");
        return NVRAM_ERR_NOT_INIT;
    }
    Lock l;
    char s0[80], s1[80];
    std::snprintf(buf, size,
                  "NVRAM region at 0x%08x, 0x%x bytes\n"
                  "copy 1 at 0x%08x: %s\n"
                  "copy 2 at 0x%08x: %s\n"
                  "at start-up: %s%s%s\n",
                  g_base, NVRAM_SPACE, copy_base(0), state_text(g_copy[0], s0, sizeof s0), copy_base(1),
                  state_text(g_copy[1], s1, sizeof s1), g_boot_note, g_boot_fix[0] ? "; " : "", g_boot_fix);
    return 0;
}

bool nvram_flash_range_reserved(uint32_t addr, uint32_t len) {
    const uint64_t base = flashDesc.base, end = base + flashDesc.size;
    const uint64_t a = addr, e = a + len;
    if (!flashDesc.size || len == 0 || a < base || e > end) return true;
    auto meets = [&](uint64_t s, uint64_t n) { return a < s + n && s < e; };
    return meets(base, flashDesc.sector_size) || meets(base + FLASHFS_FLASH_OFFSET, FLASHFS_SIZE) ||
           (g_base && meets(g_base, NVRAM_SPACE));
}

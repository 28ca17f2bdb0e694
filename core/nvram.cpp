#include "core/nvram.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/board_text.h"
#include "core/cursor.h"
#include "core/flashdrv.h"
#include "core/flashfs.h"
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

int nvram_region_read(uint8_t* buf) {
    std::printf("_nvram_read: source address is 0x%x 0x%x\n", g_base,
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buf)));
    std::memset(buf, 0, NVRAM_SPACE);
    flashLock();
    // Flash words land in the buffer in the image's byte order.
    frame_writer w(buf, NVRAM_SPACE);
    for (uint32_t i = 0; i < NVRAM_HEADER_LEN; i += 4) w.put_le32(hw_read32(g_base + i));
    uint32_t len = header_read(buf).len;
    if (len > NVRAM_SPACE) len = NVRAM_SPACE;
    for (uint32_t i = NVRAM_HEADER_LEN; i + 4 <= len; i += 4) w.put_le32(hw_read32(g_base + i));
    flashUnlock();
    return 0;
}

namespace {
// Writes the image in `buf` (len bytes) to the region: erase, everything but
// the magic word, then the magic. A commit cut short by a power loss thus
// leaves no magic behind, and the next start-up rebuilds the header instead
// of trusting a half-written image.
int region_write(const uint8_t* buf, uint32_t len) {
    uint32_t err_addr = 0;
    int r = flash_erase(g_base, len, &err_addr);
    if (r) {
        std::printf("nvram_commit: Can't erase region at %p\n", reinterpret_cast<void*>(static_cast<uintptr_t>(err_addr)));
        return r;
    }
    r = flash_program(g_base + 4, buf + 4, len - 4, &err_addr);
    if (!r) r = flash_program(g_base, buf, 4, &err_addr);
    if (r)
        std::printf("nvram_commit: Can't program region at %p\n",
                    reinterpret_cast<void*>(static_cast<uintptr_t>(err_addr)));
    return r;
}

// A region whose header is missing or damaged gets a new, empty image, so
// that the settings can be saved again; the table then holds only the boot
// loader's defaults. Caller holds the table lock.
int region_rebuild(const char* why) {
    std::printf("nvram_init: NVRAM header %s at 0x%x: rebuilt empty\n", why, g_base);
    log_printf(LOG_LEVEL_ERROR, kModulePersistence, "NVRAM header %s at 0x%x: rebuilt empty", why, g_base);
    auto* buf = static_cast<uint8_t*>(sal_alloc(NVRAM_SPACE, "nvram"));
    if (!buf) {
        std::printf("nvram_init: out of memory\n");
        return -12;
    }
    nvram_hash_free();
    uint32_t len = 0;
    int r = nvram_image_build(buf, &len);
    if (!r) {
        nvram_image_load(buf, len);
        r = region_write(buf, len);
    }
    sal_free(buf);
    return r;
}
}  // namespace

int nvram_core_init() {
    auto* buf = static_cast<uint8_t*>(sal_alloc(NVRAM_SPACE, "nvram"));
    if (!buf) {
        std::printf("nvram_init: out of memory\n");
        return -12;
    }
    nvram_region_read(buf);
    const image_header h = header_read(buf);
    if (h.magic != NVRAM_MAGIC || h.len < NVRAM_HEADER_LEN + 2 || h.len > NVRAM_SPACE) {
        sal_free(buf);
        return region_rebuild(h.magic != NVRAM_MAGIC ? "missing" : "damaged");
    }
    if (image_crc(buf, h.len) != (h.crc_ver_init & 0xFF))
        log_printf(LOG_LEVEL_ERROR, kModulePersistence, "NVRAM CRC mismatch (stored 0x%02X, computed 0x%02X)",
                   h.crc_ver_init & 0xFF, image_crc(buf, h.len));
    nvram_image_load(buf, h.len);
    sal_free(buf);
    return 0;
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
        // taken for a damaged region and rebuilt below.
        std::printf("nvram_init: cannot find NVRAM partition!\n");
        found = end - NVRAM_SPACE;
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
    auto* buf = static_cast<uint8_t*>(sal_alloc(NVRAM_SPACE, "nvram"));
    if (!buf) {
        std::printf("nvram_commit: out of memory\n");
        return -12;
    }
    Lock l;
    uint32_t len = 0;
    int r = nvram_image_build(buf, &len);
    if (r) {
        std::printf("nvram_commit: variables do not fit in 0x%x bytes; nothing written\n", NVRAM_SPACE);
        sal_free(buf);
        return r;
    }
    // The built image becomes the table; the dead tuples go now.
    nvram_image_load(buf, len);
    r = region_write(buf, len);
    sal_free(buf);
    return r;
}

bool nvram_flash_range_reserved(uint32_t addr, uint32_t len) {
    const uint64_t base = flashDesc.base, end = base + flashDesc.size;
    const uint64_t a = addr, e = a + len;
    if (!flashDesc.size || len == 0 || a < base || e > end) return true;
    auto meets = [&](uint64_t s, uint64_t n) { return a < s + n && s < e; };
    return meets(base, flashDesc.sector_size) || meets(base + FLASHFS_FLASH_OFFSET, FLASHFS_SIZE) ||
           (g_base && meets(g_base, NVRAM_SPACE));
}

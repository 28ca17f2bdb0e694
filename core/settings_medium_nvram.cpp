// The NVRAM medium: one NVRAM variable per item. Binary items are stored as
// "#" and the 6-bit encoding of (version low, version high, bytes); string
// items as their text with the version in "<item>_ver".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cursor.h"
#include "core/board_info.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "core/settings_media.h"

// A character's index is its 6-bit value: '0' is 0, 'a' is 10, 'A' is 36 and '/' is 63. The 65th
// element is the NUL that strchr in nvram_decode needs.
const char NVRAM_ALPHABET[65] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/";

// Puts the new byte above the bits still waiting in acc and emits the lowest 6 while there are
// enough. Byte 0x01 on an empty encoder emits '1' and leaves two 0-bits, which the next byte or
// nvram_encode_finish completes.
bool nvram_encode_byte(nvram_encoder* e, uint8_t byte, char* out, size_t size, size_t* pos) {
    e->acc |= uint32_t(byte) << e->bits;
    e->bits += 8;
    while (e->bits >= 6) {
        // One place stays free for the NUL, so the text is terminated after each successful call.
        if (*pos + 1 >= size) return false;
        out[(*pos)++] = NVRAM_ALPHABET[e->acc & 0x3f];
        e->acc >>= 6;
        e->bits -= 6;
    }
    out[*pos] = 0;
    return true;
}

// Flushes the 2 or 4 bits left over when the byte count is no multiple of three. After the single
// byte 0x01 two 0-bits remain, the filled group is 60, and the whole text is "1Y".
bool nvram_encode_finish(nvram_encoder* e, char* out, size_t size, size_t* pos) {
    if (e->bits == 0) return true;
    if (*pos + 1 >= size) return false;
    // The missing upper bits of the last group are 1-bits.
    uint32_t group = (e->acc | (0x3fu << e->bits)) & 0x3f;
    out[(*pos)++] = NVRAM_ALPHABET[group];
    out[*pos] = 0;
    e->acc = 0;
    e->bits = 0;
    return true;
}

// Reverses the encoder: each character adds 6 bits on top, and a byte leaves from the bottom once
// 8 are there. "1Y" gives 12 bits, of which the low 8 are 0x01; the last 4 are filling and are
// dropped, since fewer than 8 bits never make a byte.
int nvram_decode(const char* text, uint8_t* out, size_t size) {
    uint32_t acc = 0, bits = 0;
    size_t n = 0;
    for (const char* c = text; *c; ++c) {
        const char* hit = std::strchr(NVRAM_ALPHABET, *c);
        if (!hit) return -1;
        acc |= uint32_t(hit - NVRAM_ALPHABET) << bits;
        bits += 6;
        if (bits >= 8) {
            if (n >= size) return -1;
            out[n++] = uint8_t(acc);
            acc >>= 8;
            bits -= 8;
        }
    }
    return int(n);
}

namespace {



// prefix + name (+ suffix) into out; false when it does not fit.
bool var_name(const nvram_medium* m, const char* name, const char* suffix, char* out, size_t size) {
    int n = std::snprintf(out, size, "%s%s%s", m->prefix, name, suffix);
    // snprintf returns the length it wanted, so a cut name shows as n >= size. Using a cut name
    // could address another item's variable.
    return n >= 0 && size_t(n) < size;
}

// With the longest prefix (31 characters), "_ver" and the NUL, this leaves 124 characters for an
// item name.
constexpr size_t VAR_NAME_MAX = 160;

const char* stored_value(const nvram_medium* m) {
    char var[VAR_NAME_MAX];
    if (!m->item || !var_name(m, m->item, "", var, sizeof var)) return nullptr;
    return nvram_get(var);
}

// The stored version of a text value, or -1.
int text_version(const nvram_medium* m) {
    char var[VAR_NAME_MAX];
    if (!var_name(m, m->item, "_ver", var, sizeof var)) return -1;
    const char* v = nvram_get(var);
    if (!v || !*v) return -1;
    char* end = nullptr;
    unsigned long n = std::strtoul(v, &end, 10);
    // strtoul skips blanks and takes a sign, hence the test that the first character is a digit;
    // the end test refuses trailing characters, so "3x" counts as no version.
    if (*end != 0 || v[0] < '0' || v[0] > '9') return -1;
    return int(uint16_t(n));
}

// A value is text when it does not start with "#", or when the item keeps a
// "_ver" variable (so a text that begins with "#" stays a text).
bool is_text_value(const nvram_medium* m, const char* v) {
    return v[0] != '#' || text_version(m) >= 0;
}

// Decodes the current binary value into the work buffer on first use.
bool decode(nvram_medium* m) {
    // decoded_len doubles as the "already decoded" mark. Later calls must return here, or pos
    // would go back to 2 and repeated reads would get the same bytes again.
    if (m->decoded_len >= 0) return true;
    const char* v = stored_value(m);
    if (!v || is_text_value(m, v)) return false;
    int n = nvram_decode(v + 1, reinterpret_cast<uint8_t*>(m->work), NVRAM_MEDIUM_BUFFER_SIZE);
    if (n < 0) return false;
    m->decoded_len = n;
    m->pos = 2;  // past the two version bytes
    return true;
}

// Answers -1 on failure, which no uint16_t version equals, so callers can compare the result with
// m->version directly.
int binary_version(nvram_medium* m) {
    if (!decode(m) || m->decoded_len < 2) return -1;
    return frame_reader(reinterpret_cast<const uint8_t*>(m->work), size_t(m->decoded_len)).get_le16();
}

int nv_item_end(settings_medium* sm);

int nv_init(const void*, settings_medium*) { return 0; }

// Opening for reading succeeds only if "firmware_version" exists and its part before the first '/'
// is this board's name; the firmware and SDK parts are not compared. Each successful open gets a
// fresh work buffer, which nv_close frees.
int nv_open(int for_write, settings_medium* sm) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (for_write) {
        if (m->mode == MEDIUM_READING) return -1;
    } else {
        if (m->mode == MEDIUM_WRITING) return -1;
        char var[VAR_NAME_MAX];
        if (!var_name(m, "firmware_version", "", var, sizeof var)) return -1;
        const char* fv = nvram_get(var);
        if (!fv) return -1;
        const char* slash = std::strchr(fv, '/');
        if (!slash) return -1;
        const char* bn = board_info_name();
        // The lengths are compared first, so that a board name which merely begins with the stored
        // one does not match.
        if (size_t(slash - fv) != std::strlen(bn) || std::strncmp(fv, bn, size_t(slash - fv)) != 0) return -1;
    }
    if (m->work) sal_free(m->work);
    m->work = static_cast<char*>(sal_alloc(NVRAM_MEDIUM_BUFFER_SIZE, "nvram_medium"));
    if (!m->work) {
        m->mode = MEDIUM_CLOSED;
        return -1;
    }
    m->mode = for_write ? MEDIUM_WRITING : MEDIUM_READING;
    m->item = nullptr;
    return 0;
}

int nv_close(settings_medium* sm) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (m->mode == MEDIUM_CLOSED) return 0;
    int rc = 0;
    // An item still open is stored before the commit below, so its value is part of what gets
    // committed.
    if (m->item && nv_item_end(sm) != 1) rc = -1;
    if (m->mode == MEDIUM_WRITING) {
        char var[VAR_NAME_MAX], val[128];
        // Writes the marker that nv_open looks for when reading. It goes in after the items and
        // just before the commit.
        std::snprintf(val, sizeof val, "%s/%s/%s", board_info_name(), SETTINGS_FIRMWARE_VERSION, SETTINGS_SDK_VERSION);
        if (!var_name(m, "firmware_version", "", var, sizeof var) || nvram_set(var, val) != 0) rc = -1;
        if (nvram_commit() != 0) rc = -1;
    }
    sal_free(m->work);
    m->work = nullptr;
    m->mode = MEDIUM_CLOSED;
    return rc;
}

int nv_item_begin(const char* name, settings_medium* sm, uint16_t version) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (!name || !*name || m->mode == MEDIUM_CLOSED) return 0;
    if (m->item) nv_item_end(sm);
    char var[VAR_NAME_MAX];
    // The "_ver" name is the longer of the two, so once it fits the plain name does too, and later
    // var_name calls for this item need no check.
    if (!var_name(m, name, "_ver", var, sizeof var)) return 0;  // both names must fit
    if (m->mode == MEDIUM_READING) {
        var_name(m, name, "", var, sizeof var);
        if (!nvram_get(var)) return 0;
    }
    // Just the pointer is kept, so the name must stay valid until nv_item_end.
    m->item = name;
    m->version = version;
    m->decoded_len = -1;
    m->pos = 0;
    m->dirty = 0;
    m->binary = 0;
    m->work[0] = 0;
    m->bit_acc = 0;
    m->bit_count = 0;
    return 1;
}

int nv_item_end(settings_medium* sm) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (m->mode == MEDIUM_CLOSED) return 0;
    int rc = 1;
    // An item that was begun but not written leaves its stored variables as they were.
    if (m->mode == MEDIUM_WRITING && m->item && m->dirty) {
        char var[VAR_NAME_MAX], ver[VAR_NAME_MAX];
        var_name(m, m->item, "", var, sizeof var);
        var_name(m, m->item, "_ver", ver, sizeof ver);
        if (m->binary) {
            // Takes up the encoder where the last nv_write_bytes left it, to flush the bits that
            // did not fill a character.
            nvram_encoder e{m->bit_acc, m->bit_count};
            size_t pos = m->pos;
            if (!nvram_encode_finish(&e, m->work, NVRAM_MEDIUM_BUFFER_SIZE, &pos)) rc = 0;
            m->pos = uint32_t(pos);
            if (rc == 1 && nvram_set(var, m->work) != 0) rc = 0;
            // A stale version variable would make the value read as text.
            if (nvram_get(ver) && nvram_unset(ver) != 0) rc = 0;
        } else {
            // A 16-bit version has at most five digits, so 8 bytes hold it with its NUL.
            char num[8];
            std::snprintf(num, sizeof num, "%u", unsigned(m->version));
            if (nvram_set(var, m->work) != 0) rc = 0;
            if (nvram_set(ver, num) != 0) rc = 0;
        }
    }
    m->item = nullptr;
    return rc;
}

int nv_item_size(settings_medium* sm) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (m->mode != MEDIUM_READING || !m->item) return -1;
    const char* v = stored_value(m);
    if (!v) return -1;
    if (!is_text_value(m, v)) {
        // This call also decodes the value; decoded_len is meaningful only after it. The 2 taken
        // off below are the version bytes.
        if (binary_version(m) != m->version) return -1;
        return m->decoded_len - 2;
    }
    if (text_version(m) != m->version) return -1;
    // The NUL counts, so a stored "abc" has size 4.
    return int(std::strlen(v)) + 1;
}

// Reports the stored version without comparing it with the one given to nv_item_begin, whereas
// nv_item_size and the reads refuse a mismatch.
int nv_item_version(settings_medium* sm) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (m->mode != MEDIUM_READING || !m->item) return -1;
    const char* v = stored_value(m);
    if (!v) return -1;
    return is_text_value(m, v) ? text_version(m) : binary_version(m);
}

int nv_read_bytes(int length, void* buffer, settings_medium* sm) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (length == 0) return 0;
    if (length < 0 || !buffer || m->mode != MEDIUM_READING || !m->item) return -1;
    // Must come before pos is used: the first call decodes and sets pos to 2. It also proves
    // decoded_len is at least 2, so the unsigned subtraction below cannot wrap.
    if (binary_version(m) != m->version) return -1;
    // A read is all or nothing: with 4 bytes left, asking for 5 gives -1 and leaves pos alone.
    if (uint32_t(m->decoded_len) - m->pos < uint32_t(length)) return -1;
    std::memcpy(buffer, m->work + m->pos, size_t(length));
    m->pos += uint32_t(length);
    return length;
}

int nv_write_bytes(int length, const void* buffer, settings_medium* sm) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (length == 0) return 0;
    if (length < 0 || !buffer || m->mode != MEDIUM_WRITING || !m->item) return -1;
    nvram_encoder e{m->bit_acc, m->bit_count};
    size_t pos = m->pos;
    bool ok = true;
    // The first write of an item starts the value with "#" and the version, low byte first. Those
    // 16 bits make two characters and leave 4 bits waiting, so the first data byte shares a
    // character with the version.
    if (!m->binary) {
        m->work[0] = '#';
        m->work[1] = 0;
        pos = 1;
        m->binary = 1;
        ok = nvram_encode_byte(&e, uint8_t(m->version), m->work, NVRAM_MEDIUM_BUFFER_SIZE, &pos) &&
             nvram_encode_byte(&e, uint8_t(m->version >> 8), m->work, NVRAM_MEDIUM_BUFFER_SIZE, &pos);
    }
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    for (int i = 0; ok && i < length; ++i) ok = nvram_encode_byte(&e, b[i], m->work, NVRAM_MEDIUM_BUFFER_SIZE, &pos);
    // The leftover bits are kept between calls, so an item written in several pieces encodes the
    // same as one written at once.
    m->bit_acc = e.acc;
    m->bit_count = e.bits;
    m->pos = uint32_t(pos);
    m->dirty = 1;
    return ok ? length : -1;
}

const char* nv_read_string(settings_medium* sm) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (m->mode != MEDIUM_READING || !m->item) return nullptr;
    if (text_version(m) != m->version) return nullptr;
    // Hands out the pointer from nvram_get itself; the work buffer is not involved in reading
    // texts.
    return stored_value(m);
}

int nv_write_string(const char* text, settings_medium* sm) {
    nvram_medium* m = impl_of<nvram_medium>(sm);
    if (m->mode != MEDIUM_WRITING) return 0;
    if (!m->item) return -1;
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n >= NVRAM_MEDIUM_BUFFER_SIZE) return -1;
    // Replaces whatever the work buffer held, so a second string write overwrites the first.
    // nv_item_end then stores the buffer as text.
    std::memcpy(m->work, text, n + 1);
    m->pos = uint32_t(n);
    m->binary = 0;
    m->dirty = 1;
    return 1;
}

int nv_seek(int, settings_medium*) { return 0; }
const char* nv_name(settings_medium*) { return "NVRAM"; }
uint32_t nv_caps(settings_medium*) { return MEDIUM_CAP_ITEM_SIZE | MEDIUM_CAP_NVRAM; }
int nv_total_size(settings_medium*) { return -1; }
uint32_t nv_groups(settings_medium* sm) { return impl_of<nvram_medium>(sm)->group_mask; }

constexpr settings_medium_ops NVRAM_OPS = {
    nv_init, nv_open, nv_close, nv_item_begin, nv_item_end, nv_item_size, nv_item_version, nv_read_bytes,
    nv_write_bytes, nv_read_string, nv_write_string, nv_seek, nv_name, nv_caps, nv_total_size, nv_groups,
};

}  // namespace

int nvram_medium_create(nvram_medium* m, const char* prefix, uint32_t group_mask) {
    *m = nvram_medium{};
    m->base.ops = NVRAM_OPS;
    if (prefix) {
        size_t n = std::strlen(prefix);
        if (n >= sizeof m->prefix) return -1;
        std::memcpy(m->prefix, prefix, n + 1);
    }
    // Zero would mean "decoded, empty", so the cleared struct needs this set explicitly.
    m->decoded_len = -1;
    m->group_mask = group_mask;
    m->base.ops.init(nullptr, &m->base);
    return 0;
}

// The RAM-TXT medium: a text image of the settings in a memory buffer.
// First line "firmware_version=<board>/<firmware>/<sdk>", then one line per
// item, "<name>=%<hex>" (binary) or "<name>=<text>", then an empty line.
// Nothing before the buffer's start or past its length is read or written.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/board_info.h"
#include "core/settings_media.h"

namespace {



// Appends n bytes and keeps the image NUL-terminated; false when they do not fit.
bool append(ramtxt_medium* m, const char* s, size_t n) {
    // The test is <= because the NUL needs a byte too: with 6 bytes left, at most 5 characters go
    // in. A refused append changes nothing.
    if (m->pos >= m->length || m->length - m->pos <= n) return false;
    std::memcpy(m->buffer + m->pos, s, n);
    m->pos += uint32_t(n);
    m->buffer[m->pos] = 0;
    return true;
}
bool append(ramtxt_medium* m, const char* s) { return append(m, s, std::strlen(s)); }

// Offset of the line end at or after p, or -1 (NUL or end of buffer first).
int32_t line_end(const ramtxt_medium* m, uint32_t p) {
    for (; p < m->length; ++p) {
        if (m->buffer[p] == '\n') return int32_t(p);
        if (m->buffer[p] == 0) return -1;
    }
    return -1;
}

void restore_line_end(ramtxt_medium* m) {
    if (m->line_end >= 0) {
        m->buffer[m->line_end] = '\n';
        m->line_end = -1;
    }
}

int tx_item_end(settings_medium* sm);

int tx_init(const void*, settings_medium*) { return 0; }

// Opening for writing starts the image anew with the firmware line. Opening for reading checks
// that line's board and firmware parts, and leaves pos at the line after it.
int tx_open(int for_write, settings_medium* sm) {
    ramtxt_medium* m = impl_of<ramtxt_medium>(sm);
    if (!m->buffer || m->length == 0) return -1;
    if (for_write) {
        if (m->mode == MEDIUM_READING) return -1;
        char line[192];
        int n = std::snprintf(line, sizeof line, "%s=%s/%s/%s\n", "firmware_version", board_info_name(),
                              SETTINGS_FIRMWARE_VERSION, SETTINGS_SDK_VERSION);
        m->pos = 0;
        // A cut line would lack its line end and run into the first item, so it is refused.
        if (n < 0 || size_t(n) >= sizeof line || !append(m, line, size_t(n))) return -1;
        m->mode = MEDIUM_WRITING;
    } else {
        if (m->mode == MEDIUM_WRITING) return -1;
        int32_t end = line_end(m, 0);
        if (end < 0) return -1;
        const char* b = m->buffer;
        std::string_view line(b, size_t(end));
        constexpr std::string_view key = "firmware_version=";
        if (line.substr(0, key.size()) != key) return -1;
        line.remove_prefix(key.size());
        size_t s1 = line.find('/');
        if (s1 == std::string_view::npos || line.substr(0, s1) != board_info_name()) return -1;
        line.remove_prefix(s1 + 1);
        size_t s2 = line.find('/');
        // Only this firmware version is accepted; any SDK version is.
        if (s2 == std::string_view::npos || line.substr(0, s2) != SETTINGS_FIRMWARE_VERSION) return -1;
        m->pos = uint32_t(end) + 1;
        m->mode = MEDIUM_READING;
    }
    m->item = nullptr;
    m->line_end = -1;
    return 0;
}

int tx_close(settings_medium* sm) {
    ramtxt_medium* m = impl_of<ramtxt_medium>(sm);
    if (m->mode == MEDIUM_CLOSED) return 0;
    int rc = 0;
    if (m->item && tx_item_end(sm) != 1) rc = -1;
    // Adds the empty end line, where the search in tx_item_begin turns back to the start.
    if (m->mode == MEDIUM_WRITING && !append(m, "\n")) rc = -1;
    m->mode = MEDIUM_CLOSED;
    return rc;
}

// For writing, it notes the name; the line itself starts with the first data. For reading, it
// searches from pos, goes round past the end line to the buffer's start, and gives up on reaching
// its starting point. Items asked for in stored order are thus found at once, and other orders
// still work.
int tx_item_begin(const char* name, settings_medium* sm, uint16_t) {
    ramtxt_medium* m = impl_of<ramtxt_medium>(sm);
    if (!name || !*name || m->mode == MEDIUM_CLOSED) return 0;
    if (m->item) tx_item_end(sm);
    if (m->mode == MEDIUM_WRITING) {
        m->item = name;
        m->written = 0;
        return 1;
    }
    size_t nlen = std::strlen(name);
    uint32_t start = m->pos, p = m->pos;
    bool wrapped = false;
    for (;;) {
        if (p >= m->length || m->buffer[p] == 0) return 0;
        if (m->buffer[p] == '\n') {  // the empty end line: go on from the start
            if (wrapped) return 0;
            wrapped = true;
            p = 0;
            if (p == start) return 0;
            continue;
        }
        int32_t end = line_end(m, p);
        if (end < 0) return 0;
        // The length test keeps the '=' position inside the line, and the '=' itself rules out
        // longer names: searching "ab" does not match "abc=1".
        if (uint32_t(end) - p > nlen && std::memcmp(m->buffer + p, name, nlen) == 0 && m->buffer[p + nlen] == '=') {
            m->item = name;
            m->value = p + uint32_t(nlen) + 1;
            m->vpos = m->value;
            m->string_read = 0;
            m->hex_started = 0;
            m->pos = p;
            return 1;
        }
        p = uint32_t(end) + 1;
        if (p == start) return 0;
    }
}

int tx_item_end(settings_medium* sm) {
    ramtxt_medium* m = impl_of<ramtxt_medium>(sm);
    if (m->mode == MEDIUM_CLOSED) return 0;
    int rc = 1;
    if (m->mode == MEDIUM_WRITING) {
        // An item begun but not written has no line yet, so it gets no line end either.
        if (m->item && m->written && !append(m, "\n")) rc = 0;
    } else if (m->item) {
        // Must come before line_end, which would stop at the NUL left by tx_read_string. pos then
        // moves to the next line, where the next search begins.
        restore_line_end(m);
        int32_t end = line_end(m, m->value);
        if (end >= 0) m->pos = uint32_t(end) + 1;
    }
    m->item = nullptr;
    return rc;
}

int tx_item_size(settings_medium* sm) {
    ramtxt_medium* m = impl_of<ramtxt_medium>(sm);
    if (m->mode != MEDIUM_READING || !m->item) return -1;
    // After tx_read_string the line end is a NUL, so its saved offset is used in place of a scan.
    int32_t end = m->line_end >= 0 ? m->line_end : line_end(m, m->value);
    if (end < 0) return -1;
    int32_t len = end - int32_t(m->value);
    // Takes off the '%' and counts two digits per byte: "%0A1B" is 5 characters and 2 bytes. A
    // text counts its NUL, so "abc" gives 4 and an empty value 1.
    if (len > 0 && m->buffer[m->value] == '%') return (len - 1) / 2;
    return len + 1;
}

// Takes upper-case digits only, the form tx_write_bytes produces.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int tx_read_bytes(int length, void* buffer, settings_medium* sm) {
    ramtxt_medium* m = impl_of<ramtxt_medium>(sm);
    if (length == 0) return 0;
    if (length < 0 || !buffer || m->mode != MEDIUM_READING || !m->item) return -1;
    // The first read checks the '%' and steps over it; later reads go on from vpos, so an item can
    // be read in pieces.
    if (!m->hex_started) {
        if (m->value >= m->length || m->buffer[m->value] != '%') return -1;
        m->hex_started = 1;
        m->vpos = m->value + 1;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int n = 0;
    while (n < length) {
        // Reaching the line end gives a short count and not an error: asking "%0A1B" for 3 bytes
        // returns 2. Callers must compare the result with the length. An odd or non-hex digit
        // gives -1.
        if (m->vpos >= m->length || m->buffer[m->vpos] == '\n') break;
        if (m->length - m->vpos < 2) return -1;
        int hi = hex_value(m->buffer[m->vpos]), lo = hex_value(m->buffer[m->vpos + 1]);
        if (hi < 0 || lo < 0) return -1;
        out[n++] = uint8_t(hi << 4 | lo);
        m->vpos += 2;
    }
    return n;
}

int tx_write_bytes(int length, const void* buffer, settings_medium* sm) {
    ramtxt_medium* m = impl_of<ramtxt_medium>(sm);
    if (length == 0) return 0;
    if (length < 0 || !buffer || m->mode != MEDIUM_WRITING || !m->item) return -1;
    // Name and "=%" go out once per item, so further writes extend the same hex run.
    if (!m->written) {
        if (!append(m, m->item) || !append(m, "=%")) return -1;
        m->written = 1;
    }
    static const char digits[] = "0123456789ABCDEF";
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    for (int i = 0; i < length; ++i) {
        char two[2] = {digits[b[i] >> 4], digits[b[i] & 15]};
        if (!append(m, two, 2)) return -1;
    }
    return length;
}

const char* tx_read_string(settings_medium* sm) {
    ramtxt_medium* m = impl_of<ramtxt_medium>(sm);
    if (m->mode != MEDIUM_READING || !m->item) return nullptr;
    if (m->line_end < 0) {
        int32_t end = line_end(m, m->value);
        if (end < 0) return nullptr;
        // Ends the text in place, so no copy is needed. The pointer is good as a string until
        // tx_item_end puts the line end back; a caller that keeps the text must copy it before
        // then.
        m->buffer[end] = 0;
        m->line_end = end;
    }
    m->string_read = 1;
    return m->buffer + m->value;
}

int tx_write_string(const char* text, settings_medium* sm) {
    ramtxt_medium* m = impl_of<ramtxt_medium>(sm);
    if (m->mode != MEDIUM_WRITING || !m->item) return -1;
    if (!text) text = "";
    // A line end inside a value would start a line of its own in the image.
    if (std::strpbrk(text, "\r\n")) return -1;
    if (!m->written) {
        if (!append(m, m->item) || !append(m, "=")) return -1;
        m->written = 1;
    }
    // Further strings for the same item are joined on to the line. An empty text still leaves a
    // "<name>=" line, which a reader finds as an empty value.
    return append(m, text) ? 1 : -1;
}

int tx_zero(int, settings_medium*) { return 0; }
int tx_minus_one(settings_medium*) { return -1; }
const char* tx_name(settings_medium*) { return "RAM-TXT"; }
// Items are found by name, so seeking does nothing and the medium is not positional. The image
// holds no item versions, hence -1 in that slot and the version ignored in tx_item_begin.
uint32_t tx_caps(settings_medium*) { return MEDIUM_CAP_ITEM_SIZE; }
uint32_t tx_groups(settings_medium* sm) { return impl_of<ramtxt_medium>(sm)->group_mask; }

constexpr settings_medium_ops RAMTXT_OPS = {
    tx_init, tx_open, tx_close, tx_item_begin, tx_item_end, tx_item_size, tx_minus_one, tx_read_bytes,
    tx_write_bytes, tx_read_string, tx_write_string, tx_zero, tx_name, tx_caps, tx_minus_one, tx_groups,
};

}  // namespace

int ramtxt_medium_create(ramtxt_medium* m, char* buffer, uint32_t length, uint32_t group_mask) {
    *m = ramtxt_medium{};
    m->base.ops = RAMTXT_OPS;
    m->buffer = buffer;
    m->length = buffer ? length : 0;
    // 0 is a real offset: restore_line_end would take it as a replaced line end and write over the
    // buffer's first character.
    m->line_end = -1;
    m->group_mask = group_mask;
    m->base.ops.init(nullptr, &m->base);
    return 0;
}

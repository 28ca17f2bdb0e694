// The RAM medium: a positional binary blob (the board's factory defaults).
// A u32 total length counting itself, then the items back to back; only
// positions identify them. Every access stays inside the blob's capacity.
#include <cstring>

#include "core/cursor.h"
#include "core/settings_media.h"

namespace {


uint32_t total_word(const ram_medium* m) { return frame_reader(m->blob, m->capacity).get_le32(); }
void set_total(ram_medium* m, uint32_t v) { frame_writer(m->blob, m->capacity).put_le32(v); }
// The total only grows: going back to rewrite an earlier item does not shorten the image.
void raise_total(ram_medium* m, uint32_t end) {
    if (end > total_word(m)) set_total(m, end);
}
// End of the readable image: the stored length, never past the capacity.
uint32_t read_limit(const ram_medium* m) {
    uint32_t t = total_word(m);
    return t < m->capacity ? t : m->capacity;
}

int ram_init(const void*, settings_medium*) { return 0; }

// Both modes start at position 4, just past the length word, and that position is also the success
// result. Opening for writing sets the length to 4, which empties the image; a first item of 6
// bytes then raises it to 10.
int ram_open(int for_write, settings_medium* sm) {
    ram_medium* m = impl_of<ram_medium>(sm);
    if (!m->blob || m->capacity < 4) return -1;
    if (for_write) {
        if (m->mode == MEDIUM_READING) return -1;
        set_total(m, 4);
        m->mode = MEDIUM_WRITING;
    } else {
        if (m->mode == MEDIUM_WRITING) return -1;
        m->mode = MEDIUM_READING;
    }
    m->in_item = 0;
    m->pos = 4;
    return 4;
}

int ram_close(settings_medium* sm) {
    impl_of<ram_medium>(sm)->mode = MEDIUM_CLOSED;
    return 0;
}

// Takes no notice of the name and succeeds in any mode; the flag it sets is what the reads and
// writes ask for.
int ram_item_begin(const char*, settings_medium* sm, uint16_t) {
    impl_of<ram_medium>(sm)->in_item = 1;
    return 1;
}

int ram_item_end(settings_medium* sm) {
    impl_of<ram_medium>(sm)->in_item = 0;
    return 1;
}

int ram_minus_one(settings_medium*) { return -1; }

int ram_read_bytes(int length, void* buffer, settings_medium* sm) {
    ram_medium* m = impl_of<ram_medium>(sm);
    if (m->mode != MEDIUM_READING || !m->in_item) return -1;
    if (length == 0) return 0;
    if (length < 0 || !buffer) return -1;
    uint32_t limit = read_limit(m);
    // ram_seek may put pos past the stored length, so that is tested first; otherwise the unsigned
    // subtraction would wrap. With a limit of 10 and pos 8, two bytes can be read and three
    // cannot.
    if (m->pos > limit || limit - m->pos < uint32_t(length)) return -1;
    std::memcpy(buffer, m->blob + m->pos, size_t(length));
    m->pos += uint32_t(length);
    return length;
}

int ram_write_bytes(int length, const void* buffer, settings_medium* sm) {
    ram_medium* m = impl_of<ram_medium>(sm);
    if (m->mode != MEDIUM_WRITING || !m->in_item) return -1;
    if (length == 0) return 0;
    if (length < 0 || !buffer) return -1;
    // Comparing with the room left, and not pos + length with the capacity, keeps the sum from
    // overflowing.
    if (m->pos > m->capacity || m->capacity - m->pos < uint32_t(length)) return -1;
    std::memcpy(m->blob + m->pos, buffer, size_t(length));
    m->pos += uint32_t(length);
    raise_total(m, m->pos);
    return length;
}

// Returns a pointer into the blob and leaves pos at the start of the text, so the caller must seek
// to get past the slot.
const char* ram_read_string(settings_medium* sm) {
    ram_medium* m = impl_of<ram_medium>(sm);
    if (m->mode != MEDIUM_READING || !m->in_item) return nullptr;
    uint32_t limit = read_limit(m);
    if (m->pos >= limit) return nullptr;
    // The text must end inside the image.
    if (!std::memchr(m->blob + m->pos, 0, limit - m->pos)) return nullptr;
    return reinterpret_cast<const char*>(m->blob + m->pos);
}

int ram_write_string(const char* text, settings_medium* sm) {
    ram_medium* m = impl_of<ram_medium>(sm);
    if (m->mode != MEDIUM_WRITING || !m->in_item) return -1;
    if (!text) text = "";
    size_t n = std::strlen(text) + 1;
    if (m->pos > m->capacity || m->capacity - m->pos < n) return -1;
    std::memcpy(m->blob + m->pos, text, n);
    // Counts the text and its NUL in the total but does not move pos, unlike ram_write_bytes. The
    // seek to the slot's end does that.
    raise_total(m, m->pos + uint32_t(n));
    return 1;
}

int ram_seek(int offset, settings_medium* sm) {
    ram_medium* m = impl_of<ram_medium>(sm);
    if (m->mode == MEDIUM_CLOSED || offset < 0 || uint32_t(offset) > m->capacity) return -1;
    m->pos = uint32_t(offset);
    // Makes a string slot count in full: a 4-byte text in a 16-byte slot at 4 raises the total to
    // 8, and the seek to 20 raises it to 20. The bytes skipped are not written.
    if (m->mode == MEDIUM_WRITING) raise_total(m, m->pos);
    return 1;
}

const char* ram_name(settings_medium*) { return "RAM"; }
uint32_t ram_caps(settings_medium*) { return MEDIUM_CAP_POSITIONAL | MEDIUM_CAP_TOTAL_SIZE; }
int ram_total_size(settings_medium* sm) {
    ram_medium* m = impl_of<ram_medium>(sm);
    // The length word as stored, without the cut to the capacity that read_limit makes.
    return m->mode == MEDIUM_READING ? int(total_word(m)) : -1;
}
uint32_t ram_groups(settings_medium* sm) { return impl_of<ram_medium>(sm)->group_mask; }

constexpr settings_medium_ops RAM_MEDIUM_OPS = {
    ram_init, ram_open, ram_close, ram_item_begin, ram_item_end, ram_minus_one, ram_minus_one, ram_read_bytes,
    ram_write_bytes, ram_read_string, ram_write_string, ram_seek, ram_name, ram_caps, ram_total_size, ram_groups,
};

}  // namespace

int ram_medium_create(ram_medium* m, uint8_t* blob, uint32_t capacity, uint32_t group_mask) {
    *m = ram_medium{};
    m->base.ops = RAM_MEDIUM_OPS;
    m->blob = blob;
    // A null blob gets capacity 0, which ram_open refuses.
    m->capacity = blob ? capacity : 0;
    m->group_mask = group_mask;
    m->base.ops.init(nullptr, &m->base);
    return 0;
}

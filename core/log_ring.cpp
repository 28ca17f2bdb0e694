#include "core/log_ring.h"

#include <cstring>

#include "core/cursor.h"

namespace {

constexpr char kMagic[4] = {'M', 'L', 'O', 'G'};

uint8_t* area(const mlog_ring* r) { return r->buf + MLOG_HEADER_SIZE; }

// The record area from off on (little-endian words); a word that would
// cross the end of the area reads as 0.
frame_writer area_at(const mlog_ring* r, uint32_t off) {
    frame_writer w(area(r), r->area_size);
    w.seek(off);
    return w;
}
uint32_t word_at(const mlog_ring* r, uint32_t off) { return area_at(r, off).get_le32(); }

// Length of the record at off (header + text + NUL) when it lies wholly
// inside the area; 0 otherwise.
uint32_t record_len(const mlog_ring* r, uint32_t off) {
    if (off > r->area_size || r->area_size - off < MLOG_RECORD_HEADER + 1) return 0;
    const uint8_t* text = area(r) + off + MLOG_RECORD_HEADER;
    uint32_t room = r->area_size - off - MLOG_RECORD_HEADER;
    const void* nul = std::memchr(text, 0, room);
    if (!nul) return 0;
    return MLOG_RECORD_HEADER + uint32_t(static_cast<const uint8_t*>(nul) - text) + 1;
}

// Offset of the record after the one at off, following the end marker (or
// the very end of the area) back to the start.
uint32_t next_record(const mlog_ring* r, uint32_t off, bool* wrapped) {
    uint32_t len = record_len(r, off);
    uint32_t n = off + len;
    *wrapped = false;
    if (len == 0 || (r->end_marker >= 0 && n == uint32_t(r->end_marker)) || n + 4 > r->area_size) {
        *wrapped = true;
        n = 0;
    }
    return n;
}

void reset_empty(mlog_ring* r) {
    r->oldest = -1;
    r->wpos = 0;
    r->newest_len = 0;
    r->end_marker = -1;
    r->cursor = -1;
}

// Walks records with consecutive sequence numbers from pos. Stops at the
// first word that is not the expected number; every record must lie inside
// the area. Returns false when a record is cut by the end of the area.
bool walk(const mlog_ring* r, uint32_t* pos, uint32_t* expected, uint32_t* last_len) {
    while (*pos + 4 <= r->area_size && word_at(r, *pos) == *expected) {
        uint32_t len = record_len(r, *pos);
        if (len == 0) return false;
        *last_len = len;
        *pos += len;
        ++*expected;
    }
    return *pos + 4 <= r->area_size;
}

// Takes over the stored ring; false when it does not validate.
bool take_over(mlog_ring* r) {
    uint32_t pos = 0, expected = word_at(r, 0), last_len = 0;
    if (!walk(r, &pos, &expected, &last_len)) return false;
    if (pos == 0 || pos + MLOG_TAIL_SIZE > r->area_size || word_at(r, pos) != ~expected) return false;
    uint32_t wpos = pos, next = expected;
    uint32_t oldest = word_at(r, pos + 4);
    if (oldest >= r->area_size) return false;
    int32_t marker = -1;
    if (oldest != 0) {
        // The older records lie behind the tail and run up to the end marker.
        if (oldest < wpos + MLOG_TAIL_SIZE) return false;
        uint32_t p = oldest, e = word_at(r, oldest), l = 0;
        if (!walk(r, &p, &e, &l)) return false;
        if (p == oldest || word_at(r, p) != (e ^ MLOG_END_MARKER_XOR)) return false;
        // The walk must end where the records at the start of the area begin.
        if (e != word_at(r, 0)) return false;
        marker = int32_t(p);
    }
    r->wpos = wpos;
    r->next_seq = next;
    r->newest_len = last_len;
    r->oldest = int32_t(oldest);
    r->end_marker = marker;
    r->cursor = -1;
    return true;
}

}  // namespace

int mlog_attach(mlog_ring* r, uint8_t* buf, uint32_t size) {
    *r = mlog_ring{};
    if (!buf || size < MLOG_MIN_SIZE) return -1;
    r->buf = buf;
    r->buf_size = size;
    r->area_size = size - MLOG_HEADER_SIZE;
    frame_reader h(buf, MLOG_HEADER_SIZE);
    uint8_t magic[sizeof kMagic];
    h.get_bytes(magic, sizeof magic);
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) return 0;
    if (h.get_le32() != r->area_size || !take_over(r)) mlog_clear(r);
    return 0;
}

void mlog_write(mlog_ring* r, uint8_t level, uint32_t module, uint32_t time, const char* text) {
    if (!r->buf) return;
    if (!text) text = "";
    // A record and its tail must fit the area even when it is alone.
    uint32_t max_text = r->area_size - MLOG_RECORD_HEADER - MLOG_TAIL_SIZE - 1;
    uint32_t tlen = uint32_t(strnlen(text, max_text));
    uint32_t L = tlen + 1;
    uint32_t need = L + MLOG_RECORD_HEADER + MLOG_TAIL_SIZE;

    if (r->wpos + need > r->area_size) {
        if (r->oldest >= 0 && uint32_t(r->oldest) >= r->wpos) r->oldest = 0;
        area_at(r, r->wpos).put_le32(r->next_seq ^ MLOG_END_MARKER_XOR);
        r->end_marker = int32_t(r->wpos);
        r->wpos = 0;
    }
    uint32_t bound = r->wpos + need;
    if (r->oldest < 0) {
        r->oldest = int32_t(r->wpos);
    } else {
        while (uint32_t(r->oldest) >= r->wpos && uint32_t(r->oldest) < bound) {
            bool wrapped;
            uint32_t n = next_record(r, uint32_t(r->oldest), &wrapped);
            r->oldest = int32_t(n);
            if (wrapped) {
                r->end_marker = -1;
                // Every older record is gone; the new one is the oldest.
                break;
            }
        }
    }
    if (r->wpos == 0) {
        frame_writer h(r->buf, MLOG_HEADER_SIZE);
        h.put_bytes(kMagic, sizeof kMagic);
        h.put_le32(r->area_size);
    }
    frame_writer rec = area_at(r, r->wpos);
    rec.put_le32(r->next_seq);
    rec.put_u8(level);
    rec.put_le32(module);
    rec.put_le32(time);
    rec.put_bytes(text, tlen);
    rec.put_u8(0);
    ++r->next_seq;
    r->wpos += MLOG_RECORD_HEADER + L;
    r->newest_len = MLOG_RECORD_HEADER + L;
    frame_writer tail = area_at(r, r->wpos);
    tail.put_le32(~r->next_seq);
    tail.put_le32(uint32_t(r->oldest));
}

uint32_t mlog_info(const mlog_ring* r, uint32_t* first) {
    if (!r->buf || r->oldest < 0) {
        if (first) *first = 0;
        return 0;
    }
    uint32_t f = word_at(r, uint32_t(r->oldest));
    if (first) *first = f;
    return (r->next_seq - 1) - f + 1;
}

int mlog_read(mlog_ring* r, mlog_record* rec, char* text, int len) {
    uint32_t first = 0;
    uint32_t count = mlog_info(r, &first);
    uint32_t w = rec->seq;
    if (w - first >= count) return 0;
    uint32_t pos;
    if (r->cursor >= 0 && r->cursor_seq == w - 1 && (w - 1) - first < count) {
        bool wrapped;
        pos = next_record(r, uint32_t(r->cursor), &wrapped);
    } else {
        pos = uint32_t(r->oldest);
        for (uint32_t i = 0; i < w - first; ++i) {
            bool wrapped;
            pos = next_record(r, pos, &wrapped);
        }
    }
    if (record_len(r, pos) == 0 || word_at(r, pos) != w) return 0;
    r->cursor = int32_t(pos);
    r->cursor_seq = w;
    frame_writer p = area_at(r, pos);
    p.skip(4);  // the sequence number, checked above
    rec->level = p.get_u8();
    rec->module = p.get_le32();
    rec->time = p.get_le32();
    if (text && len > 0) {
        // record_len() found the text's NUL inside the area.
        const char* src = reinterpret_cast<const char*>(p.rest().data());
        size_t n = std::strlen(src);
        if (n > size_t(len - 1)) n = size_t(len - 1);
        std::memcpy(text, src, n);
        text[n] = 0;
        rec->text = text;
    } else {
        rec->text = nullptr;
    }
    return 1;
}

void mlog_clear(mlog_ring* r) {
    if (!r->buf) return;
    reset_empty(r);
    r->buf[0] = 0;
}

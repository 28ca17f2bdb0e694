// The "MLOG" ring of log records over a memory area: the buffer of the RAM
// logger and, byte for byte, the flash log region. The ring itself has no
// lock; its logger holds one around every call.
#pragma once
#include <cstdint>

constexpr uint32_t MLOG_HEADER_SIZE = 8;    // "MLOG" + size of the record area
constexpr uint32_t MLOG_RECORD_HEADER = 13;  // sequence, level, module, time
constexpr uint32_t MLOG_TAIL_SIZE = 8;       // ~next sequence, oldest offset
constexpr uint32_t MLOG_MIN_SIZE = 256;
constexpr uint32_t MLOG_END_MARKER_XOR = 0xffff0000u;

// One record as read back; text points into the caller's buffer (or null).
struct mlog_record {
    uint32_t seq;
    uint8_t level;
    uint32_t module;
    uint32_t time;
    char* text;
};

struct mlog_ring {
    uint8_t* buf = nullptr;   // whole buffer, from its magic
    uint32_t buf_size = 0;    // B
    uint32_t area_size = 0;   // B - 8
    uint32_t next_seq = 0;
    int32_t oldest = -1;      // offset in the area; -1 while empty
    uint32_t wpos = 0;        // where the next record goes
    uint32_t newest_len = 0;  // distance from wpos back to the newest record
    int32_t end_marker = -1;  // offset of the end marker; -1 until wrapped
    int32_t cursor = -1;      // record last returned by read
    uint32_t cursor_seq = 0;
};

// Builds the ring over buf and takes over a stored ring when one validates;
// a stored ring that does not validate is cleared. Returns 0, or -1 when the
// buffer is below MLOG_MIN_SIZE.
int mlog_attach(mlog_ring* r, uint8_t* buf, uint32_t size);
// Adds one record. A text that could not fit the area even alone is cut.
void mlog_write(mlog_ring* r, uint8_t level, uint32_t module, uint32_t time, const char* text);
// Number of records kept; *first receives the oldest sequence number.
uint32_t mlog_info(const mlog_ring* r, uint32_t* first);
// Finds record rec->seq; copies at most len - 1 characters of its text into
// text (always NUL-terminated). 1 when found, else 0.
int mlog_read(mlog_ring* r, mlog_record* rec, char* text, int len);
// Empties the ring; the next sequence number stays.
void mlog_clear(mlog_ring* r);

// The six tables' column templates and the column value helpers.
#include <cstring>

#include "rmon/rmon_probe.h"

namespace {

constexpr uint32_t kDataSource0[11] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 0};
constexpr uint32_t kAlarmVariable0[13] = {1, 3, 6, 1, 2, 1, 16, 0, 0, 1, 1, 0, 0};

constexpr rmon_column_def INT_RO = {RMON_RO, RMON_ASN_INTEGER, 4, 4, nullptr};
constexpr rmon_column_def INT_RW = {RMON_RW, RMON_ASN_INTEGER, 4, 4, nullptr};
constexpr rmon_column_def TEXT_RW = {RMON_RW, RMON_ASN_OCTET_STR, RMON_TEXT_MAX, RMON_TEXT_MAX, nullptr};
constexpr rmon_column_def SOURCE_RW = {RMON_RW, RMON_ASN_OBJECT_ID, 11, 44, kDataSource0};
constexpr rmon_column_def TICKS_RO = {RMON_RO, RMON_ASN_TIMETICKS, 4, 4, nullptr};
// etherStats counts in 64 bits; a read gives the low 32.
constexpr rmon_column_def COUNT64_RO = {RMON_RO, RMON_ASN_COUNTER, 8, 8, nullptr};
// A bucket keeps its value and, after it, the raw count for the next bucket.
constexpr rmon_column_def BUCKET_RO = {RMON_RO, RMON_ASN_COUNTER, 4, 8, nullptr};

// The position in the array is the column's var_id, so inserting an entry shifts each later
// column. Here slot 0 is the index, 1 the source, 2 to 18 the seventeen counters, 19 the owner and
// 20 the status, matching the ES_ constants.
constexpr rmon_column_def kEtherStats[] = {
    INT_RO, SOURCE_RW, COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO,
    COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO, COUNT64_RO,
    COUNT64_RO, TEXT_RW, INT_RW,
};
constexpr rmon_column_def kHistCtrl[] = {INT_RO, SOURCE_RW, INT_RW, INT_RO, INT_RW, TEXT_RW, INT_RW};
// Slots 0 and 1 are the two index columns that rmon_row_index and rmon_row_second read. The eleven
// buckets fill EH_FIRST_COUNTER (3) to EH_LAST_COUNTER (13).
constexpr rmon_column_def kEtherHistory[] = {
    INT_RO,    INT_RO,    TICKS_RO,  BUCKET_RO, BUCKET_RO, BUCKET_RO, BUCKET_RO, BUCKET_RO,
    BUCKET_RO, BUCKET_RO, BUCKET_RO, BUCKET_RO, BUCKET_RO, BUCKET_RO, INT_RO,
};
constexpr rmon_column_def kAlarm[] = {
    INT_RO, INT_RW, {RMON_RW, RMON_ASN_OBJECT_ID, 13, 52, kAlarmVariable0},
    INT_RW, INT_RO, INT_RW, INT_RW, INT_RW, INT_RW, INT_RW, TEXT_RW, INT_RW,
};
constexpr rmon_column_def kEvent[] = {INT_RO, TEXT_RW, INT_RW, TEXT_RW, TICKS_RO, TEXT_RW, INT_RW};
constexpr rmon_column_def kLog[] = {
    INT_RO, INT_RO, TICKS_RO, {RMON_RO, RMON_ASN_OCTET_STR, RMON_LOG_TEXT_MAX, RMON_LOG_TEXT_MAX, nullptr}};

// Takes the length from the array type at compile time, so a template and its column count in
// kDefs cannot drift apart.
template <size_t N>
constexpr int count(const rmon_column_def (&)[N]) {
    return int(N);
}

// Indexed by slot, so the order must follow the RMON_ETHERSTATS to RMON_LOG constants. In a
// control table the status is the last column: etherStats has 21 columns and status_var 20.
const rmon_table_def kDefs[RMON_TABLES] = {
    {1, 1, kEtherStats, count(kEtherStats), 20, rmon_mib_etherstats},
    {2, 1, kHistCtrl, count(kHistCtrl), 6, rmon_mib_histcontrol},
    {2, 2, kEtherHistory, count(kEtherHistory), -1, rmon_mib_histethstats},
    {3, 1, kAlarm, count(kAlarm), 11, rmon_mib_alarm},
    {9, 1, kEvent, count(kEvent), 6, rmon_mib_event},
    {9, 2, kLog, count(kLog), -1, rmon_mib_log},
};

}  // namespace

// There is no range check: a -1 from rmon_tbl_magic must be caught before it is passed here.
const rmon_table_def& rmon_table_def_get(int tbl_magic) { return kDefs[tbl_magic]; }

int rmon_tbl_magic(uint32_t group, uint32_t table) {
    switch (group) {
        case 1: return RMON_ETHERSTATS;
        case 2: return table == 1 ? RMON_HISTCTRL : table == 2 ? RMON_ETHERHISTORY : -1;
        case 3: return RMON_ALARM;
        case 9: return table == 1 ? RMON_EVENT : table == 2 ? RMON_LOG : -1;
        default: return -1;
    }
}

// ---------------------------------------------------------------- column values

uint32_t rmon_col_u32(rmon_entry* row, int var_id) {
    rmon_probe_lock g;
    uint32_t v = 0;
    // The storage is a plain byte pointer, so values are moved with memcpy rather than read
    // through a cast pointer that might be misaligned.
    std::memcpy(&v, row->columns[var_id].value, 4);
    return v;
}

void rmon_col_set_u32(rmon_entry* row, int var_id, uint32_t v) {
    rmon_probe_lock g;
    std::memcpy(row->columns[var_id].value, &v, 4);
    row->columns[var_id].length = 4;
}

// Only for columns with 8 bytes of storage, the etherStats counters and the history buckets; on a
// 4-byte column the copy would run past the value.
uint64_t rmon_col_u64(rmon_entry* row, int var_id) {
    rmon_probe_lock g;
    uint64_t v = 0;
    std::memcpy(&v, row->columns[var_id].value, 8);
    return v;
}

void rmon_col_set_bytes(rmon_entry* row, int var_id, const void* data, uint16_t len) {
    rmon_var& c = row->columns[var_id];
    const size_t unit = c.type == RMON_ASN_OBJECT_ID ? 4 : 1;
    // Too long a value is cut to whole units without an error. An OBJECT IDENTIFIER column of 44
    // bytes given 13 sub-identifiers keeps 44 / 4 = 11.
    if (len * unit > c.size) len = uint16_t(c.size / unit);
    rmon_probe_lock g;
    // With length 0 data may be null. The old bytes then stay in storage, and only the length
    // marks the column as empty.
    if (len) std::memcpy(c.value, data, len * unit);
    c.length = len;
}

// cap counts bytes while the result counts units: 11 sub-identifiers read into 20 bytes give 5. No
// terminating NUL is added, so the caller must go by the returned length.
uint16_t rmon_col_get_bytes(rmon_entry* row, int var_id, void* out, int cap) {
    rmon_var& c = row->columns[var_id];
    const int unit = c.type == RMON_ASN_OBJECT_ID ? 4 : 1;
    rmon_probe_lock g;
    int n = c.length;
    if (n * unit > c.size) n = c.size / unit;
    if (n * unit > cap) n = cap / unit;
    if (n) std::memcpy(out, c.value, size_t(n * unit));
    return uint16_t(n);
}

// Index columns are written before a row is linked (or while a recycled
// row is unlinked), under the table mutex that every search holds.
uint32_t rmon_row_index(const rmon_entry* row) {
    uint32_t v;
    std::memcpy(&v, row->columns[0].value, 4);
    return v;
}

uint32_t rmon_row_second(const rmon_entry* row) {
    uint32_t v;
    std::memcpy(&v, row->columns[1].value, 4);
    return v;
}

uint8_t rmon_row_status(rmon_entry* row) {
    rmon_probe_lock g;
    return row->status;
}

uint32_t rmon_row_flags(rmon_entry* row) {
    rmon_probe_lock g;
    return row->flags;
}

void rmon_row_flags_change(rmon_entry* row, uint32_t set, uint32_t clear) {
    rmon_probe_lock g;
    // Clearing comes first, so a bit named in both masks ends up set. Both steps share one hold of
    // the mutex, so a concurrent change to another flag is not lost.
    row->flags = (row->flags & ~clear) | set;
}

bool rmon_owner_is_monitor(rmon_entry* row, int owner_var) {
    char text[RMON_TEXT_MAX];
    uint16_t n = rmon_col_get_bytes(row, owner_var, text, sizeof text);
    // The length test must come first, as the bytes of text beyond n are uninitialized.
    return n >= 7 && std::memcmp(text, "monitor", 7) == 0;
}

// ---------------------------------------------------------------- checks

uint32_t rmon_value_u32(const oid_val* v) {
    // A null or short value reads as 0, the same as a real zero, so callers that must tell them
    // apart check the length first.
    uint32_t x = 0;
    if (v && v->data && v->length >= 4) std::memcpy(&x, v->data, 4);
    return x;
}

// A value of the wrong type is checked for its length only: its bytes mean
// nothing as this column's value.
void rmon_check_int(const oid_val* v, int64_t lo, int64_t hi, uint32_t* error) {
    if (v->type != RMON_ASN_INTEGER) *error = RMON_ERR_WRONGTYPE;
    if (v->length != 4 || !v->data) {
        *error = RMON_ERR_WRONGLENGTH;
        return;
    }
    if (v->type != RMON_ASN_INTEGER) return;
    // The cast restores the sign before widening: 0xFFFFFFFF is compared as -1, not as 4294967295,
    // and so fails a lower bound of 0.
    int64_t x = int32_t(rmon_value_u32(v));
    if (x < lo || x > hi) *error = RMON_ERR_WRONGVALUE;
}

void rmon_check_status(rmon_entry* row, const oid_val* v, bool fixed, uint32_t* error) {
    rmon_check_int(v, 1, 4, error);
    // This also stops on a code the caller had already stored in *error, not just on one from the
    // check above.
    if (*error) return;
    const uint32_t s = rmon_value_u32(v);
    if (s == RMON_STATUS_CREATE_REQUEST)
        *error = RMON_ERR_WRONGVALUE;
    else if (s == RMON_STATUS_INVALID && fixed)
        *error = RMON_ERR_RESOURCEUNAVAILABLE;
    else if (s == RMON_STATUS_INVALID && rmon_row_status(row) == RMON_STATUS_VALID)
        *error = RMON_ERR_GENERR;
}

void rmon_check_text(const oid_val* v, bool monitor, uint32_t* error) {
    if (v->type != RMON_ASN_OCTET_STR) *error = RMON_ERR_WRONGTYPE;
    if (v->length > RMON_TEXT_MAX) {
        *error = RMON_ERR_WRONGLENGTH;
        return;
    }
    if (v->type != RMON_ASN_OCTET_STR) return;
    const uint8_t* p = static_cast<const uint8_t*>(v->data);
    // An empty value may come with a null pointer; it passes unless monitor demands the prefix.
    if (v->length && !p) {
        *error = RMON_ERR_WRONGVALUE;
        return;
    }
    if (monitor && (v->length < 7 || std::memcmp(p, "monitor", 7) != 0)) *error = RMON_ERR_WRONGVALUE;
    // Only printable ASCII passes, so an embedded NUL or a line break is refused.
    for (uint16_t i = 0; i < v->length; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E) *error = RMON_ERR_WRONGVALUE;
}

uint32_t rmon_commit_text(rmon_entry* row, int var_id, const oid_val* v) {
    if (!v || v->type != RMON_ASN_OCTET_STR) return RMON_ERR_WRONGTYPE;
    // Measured against the column's own storage, not RMON_TEXT_MAX, because the log text column is
    // larger than the others.
    if (v->length > row->columns[var_id].size) return RMON_ERR_WRONGLENGTH;
    if (v->length && !v->data) return RMON_ERR_WRONGVALUE;
    const char* p = static_cast<const char*>(v->data);
    uint16_t n = 0;
    while (n < v->length && p[n]) ++n;  // up to the first NUL
    // Seven bytes "abc", NUL, "def" are stored as "abc" with length 3. For an empty value p may be
    // null, which is fine since nothing is copied.
    rmon_col_set_bytes(row, var_id, p, n);
    return RMON_ERR_NONE;
}

// Only type and length are tested here; the permitted range is the business of rmon_check_int
// beforehand.
uint32_t rmon_commit_u32(rmon_entry* row, int var_id, const oid_val* v) {
    if (!v || v->type != RMON_ASN_INTEGER) return RMON_ERR_WRONGTYPE;
    if (v->length != 4 || !v->data) return RMON_ERR_WRONGLENGTH;
    rmon_col_set_u32(row, var_id, rmon_value_u32(v));
    return RMON_ERR_NONE;
}

void rmon_get_column(rmon_entry* row, int var_id, oid_val* v, uint32_t* error) {
    rmon_var& c = row->columns[var_id];
    const bool integer = c.type != RMON_ASN_OCTET_STR && c.type != RMON_ASN_OBJECT_ID;
    const int unit = c.type == RMON_ASN_OBJECT_ID ? 4 : 1;
    // On entry v->length is the buffer's capacity in the column's unit. For integer types it is
    // not consulted, so the buffer must hold at least 4 bytes.
    const int cap = integer ? 4 : int(v->length) * unit;
    if (!v->data || cap < (integer ? 4 : 0)) {
        *error = RMON_ERR_GENERR;
        return;
    }
    rmon_probe_lock g;
    // Integer types copy 4 bytes whatever the storage size, so a bucket gives its value and not
    // the raw count kept behind it.
    int n = integer ? 4 : c.length * unit;
    // Nothing is truncated: 11 sub-identifiers need 44 bytes, and a capacity of 10 gives 40, so
    // the get fails and leaves the record untouched.
    if (n > cap || n > c.size) {
        *error = RMON_ERR_GENERR;
        return;
    }
    if (n) std::memcpy(v->data, c.value, size_t(n));
    v->type = c.type;
    // The capacity is overwritten by the actual length, so a caller reusing the record must set it
    // again before the next get.
    v->length = uint16_t(integer ? 4 : c.length);
}

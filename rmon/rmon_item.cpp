// The "rmon" item: the rows of the four control tables with their saved
// columns, read through the tables and restored through the access
// interface (reset, create, commit each column, enable).
//
// Layout, little-endian, one record per slot (an unused slot is all zero):
//   etherStats (N):          index u32, status u8 (| 0x80), owner
//   historyControl (2N):     index u32, status u8 (| 0x80), buckets u32,
//                            interval u32, owner
//   alarm (30):              index u32, status u8, interval u32, variable
//                            (count u8, 13 x u32), sample type u32,
//                            startup u32, rising u32, falling u32, rising
//                            event u32, falling event u32, owner
//   event (60):              index u32, status u8, description, type u32,
//                            community, owner
// A text is a length byte and 127 bytes. The fixed tables' data sources are
// not kept: they cannot be changed.
#include <cstring>

#include "core/board_info.h"
#include "core/settings_items.h"
#include "rmon/rmon_probe.h"

namespace {

constexpr unsigned kVersion = 1;
constexpr uint8_t kFixed = 0x80;
constexpr int kText = 1 + RMON_TEXT_MAX;
constexpr int kStatsRecord = 5 + kText;
constexpr int kHistRecord = 5 + 8 + kText;
constexpr int kAlarmRecord = 5 + 4 + 1 + RMON_OID_MAX * 4 + 6 * 4 + kText;
constexpr int kEventRecord = 5 + kText + 4 + kText + kText;
constexpr int kAlarms = 30;
constexpr int kEvents = 60;

int item_size() {
    const int n = board_info.uport_count;
    return n * kStatsRecord + 2 * n * kHistRecord + kAlarms * kAlarmRecord + kEvents * kEventRecord;
}

// The columns kept per table, in record order after index and status.
struct saved_column {
    uint8_t var_id;
    uint8_t type;
};
constexpr saved_column kStatsCols[] = {{19, RMON_ASN_OCTET_STR}};
constexpr saved_column kHistCols[] = {{2, RMON_ASN_INTEGER}, {4, RMON_ASN_INTEGER}, {5, RMON_ASN_OCTET_STR}};
constexpr saved_column kAlarmCols[] = {
    {1, RMON_ASN_INTEGER}, {2, RMON_ASN_OBJECT_ID}, {3, RMON_ASN_INTEGER}, {5, RMON_ASN_INTEGER},
    {6, RMON_ASN_INTEGER}, {7, RMON_ASN_INTEGER},   {8, RMON_ASN_INTEGER}, {9, RMON_ASN_INTEGER},
    {10, RMON_ASN_OCTET_STR},
};
constexpr saved_column kEventCols[] = {
    {1, RMON_ASN_OCTET_STR}, {2, RMON_ASN_INTEGER}, {3, RMON_ASN_OCTET_STR}, {5, RMON_ASN_OCTET_STR}};

struct table_layout {
    int tbl_magic;
    const saved_column* cols;
    int col_count;
    bool fixed;
};

template <size_t N>
constexpr table_layout layout(int m, const saved_column (&c)[N], bool fixed) {
    return {m, c, int(N), fixed};
}
constexpr table_layout kLayouts[] = {
    layout(RMON_ETHERSTATS, kStatsCols, true),
    layout(RMON_HISTCTRL, kHistCols, true),
    layout(RMON_ALARM, kAlarmCols, false),
    layout(RMON_EVENT, kEventCols, false),
};

int slots_of(int m) {
    const int n = board_info.uport_count;
    switch (m) {
        case RMON_ETHERSTATS: return n;
        case RMON_HISTCTRL: return 2 * n;
        case RMON_ALARM: return kAlarms;
        default: return kEvents;
    }
}

int record_size(int m) {
    switch (m) {
        case RMON_ETHERSTATS: return kStatsRecord;
        case RMON_HISTCTRL: return kHistRecord;
        case RMON_ALARM: return kAlarmRecord;
        default: return kEventRecord;
    }
}

void put_column(item_image& im, rmon_entry* row, const saved_column& c) {
    if (c.type == RMON_ASN_INTEGER) {
        im.u32(row ? rmon_col_u32(row, c.var_id) : 0);
    } else if (c.type == RMON_ASN_OBJECT_ID) {
        uint32_t oid[RMON_OID_MAX] = {};
        uint16_t n = row ? rmon_col_get_bytes(row, c.var_id, oid, sizeof oid) : 0;
        im.u8(uint8_t(n));
        for (uint32_t s : oid) im.u32(s);
    } else {
        uint8_t text[RMON_TEXT_MAX] = {};
        uint16_t n = row ? rmon_col_get_bytes(row, c.var_id, text, sizeof text) : 0;
        im.u8(uint8_t(n));
        im.bytes(text, RMON_TEXT_MAX);
    }
}

void save(item_image& im) {
    for (const table_layout& l : kLayouts) {
        rmon_table* t = rmon_mibtree[l.tbl_magic];
        if (!t) {  // the probe has not started: empty records
            im.zeros(slots_of(l.tbl_magic) * record_size(l.tbl_magic));
            continue;
        }
        sal_mutex_guard g(t->mutex);
        rmon_entry* r = t->rows;
        for (int slot = 0; slot < slots_of(l.tbl_magic); ++slot) {
            const int start = im.pos();
            // Rows are only ever valid or underCreation.
            if (r) {
                im.u32(rmon_row_index(r));
                im.u8(uint8_t(rmon_row_status(r) | (l.fixed ? kFixed : 0)));
                for (int i = 0; i < l.col_count; ++i) put_column(im, r, l.cols[i]);
                r = r->next;
            }
            im.zeros(record_size(l.tbl_magic) - (im.pos() - start));
        }
    }
}

// A saved column as the commit takes it; the record's length byte is
// checked by the commit against the column.
void restore_column(item_image& im, const table_layout& l, uint32_t index, const saved_column& c) {
    const rmon_table_def& d = rmon_table_def_get(l.tbl_magic);
    uint32_t word = 0;
    uint32_t oid[RMON_OID_MAX];
    uint8_t text[RMON_TEXT_MAX];
    oid_val v{c.type, 0, nullptr};
    if (c.type == RMON_ASN_INTEGER) {
        word = im.get_u32();
        v = {c.type, 4, &word};
    } else if (c.type == RMON_ASN_OBJECT_ID) {
        uint8_t n = im.get_u8();
        for (uint32_t& s : oid) s = im.get_u32();
        v = {c.type, n, oid};
    } else {
        uint8_t n = im.get_u8();
        im.get_bytes(text, RMON_TEXT_MAX);
        v = {c.type, n, text};
    }
    if (!im.ok()) return;
    uint32_t err = 0;
    rmonprobe_var_set(d.group, d.table, c.var_id, index, &v, RMON_ACTION_COMMIT, &err);
}

bool load(item_image& im) {
    for (rmon_table* t : rmon_mibtree)
        if (!t) return true;  // the probe has not started: nothing to restore into
    rmonprobe_tables_reset();
    for (const table_layout& l : kLayouts) {
        const rmon_table_def& d = rmon_table_def_get(l.tbl_magic);
        for (int slot = 0; slot < slots_of(l.tbl_magic); ++slot) {
            const uint32_t index = im.get_u32();
            const uint8_t status = im.get_u8();
            if (!im.ok()) return false;
            if (index == 0) {
                im.skip(record_size(l.tbl_magic) - 5);
                continue;
            }
            uint32_t err = 0;
            if (!(status & kFixed)) {
                uint32_t create = RMON_STATUS_CREATE_REQUEST;
                oid_val v{RMON_ASN_INTEGER, 4, &create};
                rmonprobe_entry_status_set(d.group, d.table, index, &v, &err);
            }
            for (int i = 0; i < l.col_count; ++i) restore_column(im, l, index, l.cols[i]);
            if ((status & ~kFixed) == RMON_STATUS_VALID) {
                uint32_t valid = RMON_STATUS_VALID;
                oid_val v{RMON_ASN_INTEGER, 4, &valid};
                rmonprobe_entry_status_set(d.group, d.table, index, &v, &err);
            }
        }
    }
    return im.ok();
}

}  // namespace

int rmon_serializer(int op, const serialize_access* access) {
    switch (op) {
        case SERIALIZE_OP_LOAD_DEFAULTS: rmonprobe_tables_reset(); return 0;
        default: return sized_item(op, access, kVersion, item_size(), save, load);
    }
}

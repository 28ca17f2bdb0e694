// The "rmon" item: the rows of the four control tables with their saved
// columns, read through the tables and restored through the access
// interface (reset, create, commit each column, enable).
//
// Kept as hexadecimal text (a string item), so that it takes in NVRAM only
// what the rows in use need: every saved row of a table in turn, each
// table ended by an index of 0. Little-endian:
//   row:     index u32 (not 0), status u8 (| 0x80 for the two fixed
//            tables), then the table's saved columns in order
//   column:  INTEGER u32; OBJECT IDENTIFIER count u8 and count x u32;
//            text length u8 and that many bytes
//   etherStats: owner. historyControl: buckets, interval, owner.
//   alarm: interval, variable, sample type, startup, rising, falling,
//          rising event, falling event, owner.
//   event: description, type, community, owner.
// The fixed tables' data sources are not kept: they cannot be changed.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/board_info.h"
#include "core/settings_items.h"
#include "rmon/rmon_probe.h"

namespace {

constexpr unsigned kVersion = 2;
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

void put_column(item_image& im, rmon_entry* row, const saved_column& c) {
    if (c.type == RMON_ASN_INTEGER) {
        im.u32(rmon_col_u32(row, c.var_id));
    } else if (c.type == RMON_ASN_OBJECT_ID) {
        uint32_t oid[RMON_OID_MAX] = {};
        const uint16_t n = rmon_col_get_bytes(row, c.var_id, oid, sizeof oid);
        im.u8(uint8_t(n));
        for (uint16_t i = 0; i < n; ++i) im.u32(oid[i]);
    } else {
        uint8_t text[RMON_TEXT_MAX] = {};
        const uint16_t n = rmon_col_get_bytes(row, c.var_id, text, sizeof text);
        im.u8(uint8_t(n));
        im.bytes(text, n);
    }
}

void save(item_image& im) {
    for (const table_layout& l : kLayouts) {
        rmon_table* t = rmon_mibtree[l.tbl_magic];
        if (t) {  // before the probe has started the tables are empty
            sal_mutex_guard g(t->mutex);
            rmon_entry* r = t->rows;
            // Rows are only ever valid or underCreation.
            for (int slot = 0; r && slot < slots_of(l.tbl_magic); ++slot, r = r->next) {
                im.u32(rmon_row_index(r));
                im.u8(uint8_t(rmon_row_status(r) | (l.fixed ? kFixed : 0)));
                for (int i = 0; i < l.col_count; ++i) put_column(im, r, l.cols[i]);
            }
        }
        im.u32(0);
    }
}

// A saved column as the commit takes it; the record's length byte is
// checked by the commit against the column.
void restore_column(item_image& im, const table_layout& l, uint32_t index, const saved_column& c) {
    const rmon_table_def& d = rmon_table_def_get(l.tbl_magic);
    uint32_t word = 0;
    uint32_t oid[UINT8_MAX];
    uint8_t text[UINT8_MAX];
    oid_val v{c.type, 0, nullptr};
    if (c.type == RMON_ASN_INTEGER) {
        word = im.get_u32();
        v = {c.type, 4, &word};
    } else if (c.type == RMON_ASN_OBJECT_ID) {
        // A count or length beyond the column reaches the commit, which
        // refuses it: the rest of the image still loads.
        const uint8_t n = im.get_u8();
        for (uint8_t i = 0; i < n; ++i) oid[i] = im.get_u32();
        v = {c.type, n, oid};
    } else {
        const uint8_t n = im.get_u8();
        im.get_bytes(text, n);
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
        for (int slot = 0;; ++slot) {
            const uint32_t index = im.get_u32();
            if (!im.ok()) return false;
            if (index == 0) break;
            if (slot == slots_of(l.tbl_magic)) return false;  // more rows than the table has
            const uint8_t status = im.get_u8();
            uint32_t err = 0;
            if (!(status & kFixed)) {
                uint32_t create = RMON_STATUS_CREATE_REQUEST;
                oid_val v{RMON_ASN_INTEGER, 4, &create};
                rmonprobe_entry_status_set(d.group, d.table, index, &v, &err);
            }
            for (int i = 0; i < l.col_count; ++i) restore_column(im, l, index, l.cols[i]);
            if (!im.ok()) return false;
            if ((status & ~kFixed) == RMON_STATUS_VALID) {
                uint32_t valid = RMON_STATUS_VALID;
                oid_val v{RMON_ASN_INTEGER, 4, &valid};
                rmonprobe_entry_status_set(d.group, d.table, index, &v, &err);
            }
        }
    }
    return im.ok();
}


// The longest text: every slot used with its longest columns, as hex.
int text_limit() { return 2 * (item_size() + 4 * int(std::size(kLayouts))); }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int save_text(const serialize_access* a) {
    std::vector<uint8_t> buf(size_t(text_limit() / 2));
    item_image im(buf.data(), int(buf.size()));
    save(im);
    if (!im.ok()) return -1;
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size_t(im.pos()) * 2);
    for (int i = 0; i < im.pos(); ++i) {
        text += kDigits[buf[size_t(i)] >> 4];
        text += kDigits[buf[size_t(i)] & 0xf];
    }
    return a->put_string(text.c_str()) > 0 ? text_limit() : -1;
}

// A stored text is outside input: its length and every digit are checked
// before any row is touched.
int load_text(const serialize_access* a) {
    const char* s = a->get_string();
    if (!s) return -1;
    const size_t len = strnlen(s, size_t(text_limit()) + 1);
    if (len > size_t(text_limit()) || len % 2) return -1;
    std::vector<uint8_t> buf(len / 2);
    for (size_t i = 0; i < buf.size(); ++i) {
        const int hi = hex_value(s[2 * i]), lo = hex_value(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return -1;
        buf[i] = uint8_t(hi << 4 | lo);
    }
    item_image im(buf.data(), int(buf.size()));
    return load(im) ? text_limit() : -1;
}

}  // namespace

int rmon_serializer(int op, const serialize_access* access) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(kVersion);
        case SERIALIZE_OP_LOAD_DEFAULTS: rmonprobe_tables_reset(); return 0;
        case SERIALIZE_OP_LOAD: return load_text(access);
        case SERIALIZE_OP_SAVE: return save_text(access);
        default: return text_limit();
    }
}

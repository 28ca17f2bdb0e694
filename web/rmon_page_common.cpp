// What the RMON pages share: named-row reads (on rmon/rmon_inst.h) and
// writes of RMON object instances through the probe's variable interface, the tags' output rules, the kept
// row indexes, the row walks of the loop tags, the form readers and the
// free-index create.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "web/rmon_pages.h"
#include "web/web_vlan.h"

namespace rmonweb {

// One buffer serves all tags: each put_text or put_fmt overwrites what the previous one left. No
// argument of theirs may point into it.
char tag_text[TAG_BUFFER_MAX];

bool read_u32(uint32_t group, uint32_t table, uint32_t column, uint32_t index, uint32_t* out) {
    // The 1 passed to the read asks for exactly this instance. The walks below pass 0 and get the
    // next instance instead, with the found position written back into at.
    rmon_inst at(group, table, column, index);
    return rmon_inst_read_u32(at, 1, out).ok();
}

namespace {
// The common end of the three typed writers. It returns 0 on success and a nonzero error
// otherwise; columns count from 1 here and from 0 in the probe, hence the minus 1.
uint32_t write(uint32_t group, uint32_t column, uint32_t index, oid_val* v) {
    uint32_t error = 0;
    // Alarm and event values are checked before they are committed, as a
    // manager's SET is: the commit alone takes any number (a sample type of
    // 7, a negative interval). The history control commit checks its
    // interval itself; its check would also refuse owners that do not begin
    // with "monitor", which the page's owners need not.
    if (group == G_ALARM || group == G_EVENT) {
        const int r = rmonprobe_var_set(group, 1, column - 1, index, v, RMON_ACTION_CHECK, &error);
        // The probe can fail by its return value without setting an error. That case becomes a
        // general error, so callers need to test only one number.
        if (error || r != 0) return error ? error : uint32_t(RMON_ERR_GENERR);
    }
    const int r = rmonprobe_var_set(group, 1, column - 1, index, v, RMON_ACTION_COMMIT, &error);
    return error ? error : r != 0 ? uint32_t(RMON_ERR_GENERR) : 0;
}
}  // namespace

uint32_t write_int(uint32_t group, uint32_t column, uint32_t index, int32_t value) {
    oid_val v{RMON_ASN_INTEGER, 4, &value};
    // The parameter's own address is handed over, which is valid because the probe call ends
    // before this function returns.
    return write(group, column, index, &v);
}
uint32_t write_text(uint32_t group, uint32_t column, uint32_t index, const char* text) {
    // The probe gets a copy rather than the caller's const text. The copy is cut at TEXT_MAX, a
    // null text becomes an empty one, and the length passed on excludes the terminator.
    char copy[TEXT_MAX + 1];
    std::snprintf(copy, sizeof copy, "%s", text ? text : "");
    oid_val v{RMON_ASN_OCTET_STR, uint16_t(std::strlen(copy)), copy};
    return write(group, column, index, &v);
}
uint32_t write_oid(uint32_t group, uint32_t column, uint32_t index, const uint32_t* oid, uint16_t count) {
    uint32_t copy[RMON_OID_MAX] = {};
    // Has to come before the copy, which it keeps within the buffer. A longer identifier is cut,
    // not refused.
    if (count > RMON_OID_MAX) count = RMON_OID_MAX;
    std::memcpy(copy, oid, count * sizeof(uint32_t));
    oid_val v{RMON_ASN_OBJECT_ID, count, copy};
    return write(group, column, index, &v);
}

// ---------------------------------------------------------------- tags

void put_uint(tag_result* result, uint32_t value) { put_fmt(result, "%u", value); }
// For text from rows: it is escaped on the way into the buffer, and null prints as empty.
void put_text(tag_result* result, const char* text) {
    web_escape_attr(tag_text, sizeof tag_text, text ? text : "");
    web_tag_const(result, tag_text);
}
// Does not escape its arguments, so row text has to go through web_escape_attr first. Output
// longer than the buffer is cut.
void put_fmt(tag_result* result, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(tag_text, sizeof tag_text, fmt, ap);
    va_end(ap);
    web_tag_const(result, tag_text);
}

namespace {
// A tag's output for a read that delivered nothing.
void tag_failed(const char* tag, const rmon_reading& got, tag_result* result, bool number) {
    // An SNMP error prints its text even for number tags and is not logged. Any other failure is
    // logged and prints 0 for a number and nothing for a text.
    if (got.state == RMON_READ_SNMP_ERROR) {
        web_tag_const(result, "SNMP Error");
    } else {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s failed!!! snmp_status=%d,ret->type=%d\n", tag, got.result,
                   int(got.type));
        if (number) web_tag_int(result, 0);
    }
}
}  // namespace

// Reads one instance for a tag. False means the failure output is already done; length is then
// left untouched, so callers set it beforehand.
bool tag_read(const char* tag, rmon_inst& at, uint8_t type, void* data, uint16_t capacity, uint16_t* length,
              tag_result* result, bool number) {
    const rmon_reading got = rmon_inst_read(at, 1, type, data, capacity);
    if (got.ok()) {
        if (length) *length = got.length;
        return true;
    }
    tag_failed(tag, got, result, number);
    return false;
}

bool tag_u32(const char* tag, uint32_t group, uint32_t table, uint32_t column, uint32_t index, uint32_t* out,
             tag_result* result, bool number) {
    rmon_inst at(group, table, column, index);
    const rmon_reading got = rmon_inst_read_u32(at, 1, out);
    if (!got.ok()) tag_failed(tag, got, result, number);
    return got.ok();
}

// Taking the array by reference fixes its size at compile time, so sizeof out is the whole buffer
// and not a pointer.
bool tag_string(const char* tag, uint32_t group, uint32_t column, uint32_t index, char (&out)[TEXT_MAX + 1],
                tag_result* result) {
    rmon_inst at(group, 1, column, index);
    const rmon_reading got = rmon_inst_read_text(at, 1, out, int(sizeof out));
    if (!got.ok()) tag_failed(tag, got, result, false);
    return got.ok();
}

void put_ticks(tag_result* result, uint32_t ticks) {
    // Ticks are hundredths of a second. 9000000 ticks are 90000 seconds and print as "1D: 1H: 0M:
    // 0S".
    const uint32_t s = ticks / 100;
    put_fmt(result, "%dD: %dH: %dM: %dS", int(s / 86400), int(s / 3600 % 24), int(s / 60 % 60), int(s % 60));
}

// ---------------------------------------------------------------- kept values

int kept(http_request* r, const void* key, int none) {
    auto* v = static_cast<int32_t*>(httpd_reqdata_find(r, key));
    // The size is compared as well, so data of another size under the same key is treated as
    // absent instead of being read as an int.
    return v && httpd_reqdata_size(r, key) == sizeof(int32_t) ? *v : none;
}
void keep(http_request* r, const void* key, int value) {
    // The old value goes first, so a key holds one value at a time. If the allocation then fails,
    // nothing is kept and kept() answers with the caller's default.
    httpd_reqdata_free(r, key);
    if (auto* p = static_cast<int32_t*>(httpd_reqdata_alloc(r, key, sizeof(int32_t)))) *p = value;
}

// ---------------------------------------------------------------- loops

int walk_rows(http_request* r, const void* loop_key, uint16_t c, uint32_t group, uint32_t status_column,
              bool valid_only, const char* name, int log_level) {
    // The first pass starts before row 1, and later passes resume after the row kept last. With
    // rows 1 valid, 2 under creation and 5 valid, the passes return 1, then 5, then the end.
    int64_t from = c == 0 ? 0 : kept(r, loop_key, 0);
    // Each step moves to a higher index: at most INDEX_LIMIT steps.
    while (from >= 0 && from < int64_t(INDEX_LIMIT) - 1) {
        rmon_inst at(group, 1, 1, uint32_t(from));
        uint32_t word = 0;
        const rmon_reading got = rmon_inst_read(at, 0, RMON_ASN_INTEGER, &word, 4);
        if (!got.ok()) {
            // No such name means there is nothing further to find. Other errors skip a single
            // index, so one unreadable row does not cut the list short.
            if (got.state == RMON_READ_SNMP_ERROR && got.exception == RMON_ERR_NOSUCHNAME) break;
            log_printf(log_level, LOG_RMON, "%s, index=%d, SNMP_ERR=%d!\n", name, int(from), int(got.exception));
            ++from;
            continue;
        }
        // The next instance may lie in another column or table, which ends the walk. The index
        // must also have grown, or the loop could hand out the same row for ever.
        if (!at.in(group, 1, 1) || at.index() <= uint32_t(from)) break;
        // Stored before the status check. If the row is skipped, the next one found or the reset
        // at the end replaces it.
        keep(r, loop_key, int(at.index()));
        if (!valid_only) return 1;
        uint32_t status = 0;
        if (read_u32(group, 1, status_column, at.index(), &status) && status == RMON_STATUS_VALID) return 1;
        from = at.index();
    }
    // Clears the position at the end of the table, so no tag after the loop still sees the last
    // row.
    keep(r, loop_key, 0);
    return 0;
}

int walk_data(http_request* r, const void* loop_key, uint16_t c, uint32_t group, uint32_t table, uint32_t column,
              uint32_t control, const char* name) {
    int64_t from = c == 0 ? 0 : kept(r, loop_key, 0);
    while (from >= 0 && from < int64_t(INDEX_LIMIT) - 1) {
        // The control index stays fixed and only the second index advances, so the walk covers the
        // entries of one control row.
        rmon_inst at(group, table, column, control, uint32_t(from));
        uint32_t word = 0;
        const rmon_reading got = rmon_inst_read(at, 0, RMON_ASN_INTEGER, &word, 4);
        if (!got.ok()) {
            if (got.state == RMON_READ_SNMP_ERROR && got.exception == RMON_ERR_NOSUCHNAME) break;
            log_printf(LOG_LEVEL_INFO, LOG_RMON, "%s, index=%d, SNMP_ERR=%d!\n", name, int(from), int(got.exception));
            ++from;
            continue;
        }
        // After the last entry the next instance can belong to another control row, which ends the
        // list. The length is tested before second() is called, because a shorter instance has no
        // second index.
        if (!at.in(group, table, column) || at.len <= RMON_OID_SECOND || at.index() != control ||
            at.second() <= uint32_t(from))
            break;
        keep(r, loop_key, int(at.second()));
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- forms

int32_t form_number(const http_event* ev, int i) { return web_form_int(web_form_value(ev, i)); }

int form_index(const http_event* ev, int i) {
    uint32_t v = 0;
    // 0 is refused along with malformed and too large numbers because rows are numbered from 1.
    // Callers can treat any negative result as invalid.
    if (!web_form_dec(web_form_value(ev, i), INDEX_LIMIT - 1, &v) || v == 0) return -1;
    return int(v);
}

void form_text(const http_event* ev, int i, char (&out)[TEXT_MAX + 1]) {
    // Cut to what a column holds; the rest of the posted text is dropped.
    std::snprintf(out, sizeof out, "%s", web_form_value(ev, i));
}

int error_page(http_event* ev, http_request* r, const char* title, const char* message) {
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

void save() { settings_save_item("rmon"); }

int uport_count() {
    const int n = board_info.uport_count;
    // A negative count is taken as no ports at all, and alarm_variable then rejects each port.
    return n < 0 ? 0 : n;
}

uint32_t create_row(http_request* r, const void* handler_key, uint32_t group, uint32_t status_column) {
    // The first free index: a gap, the end of the table, or a row left
    // under creation (reused: two browsers may be handed the same row).
    uint32_t index = 1;
    bool reuse = false;
    for (uint32_t i = 0; i < INDEX_LIMIT - 1; ++i) {
        // Asks for the first row after i. With rows 1, 2 and 4, the lookup after 2 finds 4, which
        // is higher than the expected 3, so 3 is the free index.
        rmon_inst at(group, 1, status_column, i);
        uint32_t status = 0;
        const rmon_reading got = rmon_inst_read(at, 0, RMON_ASN_INTEGER, &status, 4);
        index = i + 1;
        // A failed read or an instance outside the column is taken as the end of the table, so the
        // index after the last row found is used.
        if (!got.ok() || !at.in(group, 1, status_column) || at.index() > i + 1) break;
        if (status == RMON_STATUS_UNDER_CREATION) {
            reuse = true;
            break;
        }
        // Together with the loop's increment this makes the next lookup start at the row just
        // found.
        i = at.index() - 1;
    }
    // Kept before the row is requested, so the form tags know the index whichever way the create
    // ends.
    keep(r, handler_key, int(index));
    // The row exists already and is under creation; a create request is meant for an index without
    // a row.
    if (reuse) return index;
    // 2 is the RMON entry status "createRequest".
    if (rmon_row_status_set(group, 1, index, 2) != 0) return 0;
    // A full table takes the request without an error and makes no row.
    uint32_t status = 0;
    // Reading the status back is the proof that the row exists, and its value does not matter
    // here.
    if (!read_u32(group, 1, status_column, index, &status)) return 0;
    return index;
}

// ---------------------------------------------------------------- form readers

void alarm_form_read(const http_event* ev, alarm_form* f) {
    *f = {};
    // Fields are taken by position, so the order of the inputs in the form must match these
    // numbers. Values are not checked here; the probe judges them when they are written.
    f->index = form_number(ev, 0);
    f->interval = form_number(ev, 1);
    f->port = form_number(ev, 2);
    f->counter = form_number(ev, 3);
    f->sample_type = form_number(ev, 4);
    f->startup = form_number(ev, 5);
    f->rising = form_number(ev, 6);
    f->falling = form_number(ev, 7);
    f->rising_event = form_number(ev, 8);
    f->falling_event = form_number(ev, 9);
    form_text(ev, 10, f->owner);
}

uint16_t alarm_variable(int port, int counter, uint32_t (&oid)[RMON_OID_MAX]) {
    // 0 tells the caller that no variable exists for this pair, and oid is then left untouched.
    // The upper port bound follows the board's port count.
    if (counter < 1 || counter > 17 || port < 1 || port > uport_count()) return 0;
    // Counter 3 on port 7 gives column 5 and the identifier 1.3.6.1.2.1.16.1.1.1.5.7.
    // variable_parts takes the same layout apart, so the two must change together.
    const uint32_t v[12] = {1, 3, 6, 1, 2, 1, 16, G_STATS, 1, 1, uint32_t(counter + 2), uint32_t(port)};
    std::memcpy(oid, v, sizeof v);
    return 12;
}

void event_form_read(const http_event* ev, event_form* f) {
    *f = {};
    // Also by position: the type is field 2, between the description and the community.
    f->index = form_number(ev, 0);
    form_text(ev, 1, f->description);
    f->type = form_number(ev, 2);
    form_text(ev, 3, f->community);
    form_text(ev, 4, f->owner);
}

}  // namespace rmonweb

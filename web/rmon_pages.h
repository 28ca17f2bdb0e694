// The RMON pages: alarm, event and event-log pages, and the statistics and
// history pages. They reach the RMON probe only as an SNMP manager would:
// reads of RMON object instances through `rmonprobe_applop_get`, column
// writes through `rmonprobe_var_set` and row status through
// `rmon_row_status_set` (EntryStatus writes).
#pragma once
#include <cstddef>
#include <cstdint>

#include "rmon/rmon.h"
#include "rmon/rmon_inst.h"
#include "web/httpd.h"
#include "web/web_forms.h"

// ---- handlers (URL table)
int ssphandler_rmonlite_alarm_create_cgi(http_event* event, http_request* request);
int ssphandler_rmonlite_alarm_modify_cgi(http_event* event, http_request* request);
int ssphandler_rmonlite_alarm_delete_cgi(http_event* event, http_request* request);
int ssphandler_rmonlite_event_create_cgi(http_event* event, http_request* request);
int ssphandler_rmonlite_event_modify_cgi(http_event* event, http_request* request);
int ssphandler_rmonlite_event_delete_cgi(http_event* event, http_request* request);
int ssphandler_rmonlite_eventlog_index_cgi(http_event* event, http_request* request);
int ssphandler_rmonlite_stat_port_cgi(http_event* event, http_request* request);
int ssphandler_rmonlite_histctrl_modify_cgi(http_event* event, http_request* request);
int ssphandler_rmonlite_histstat_index_cgi(http_event* event, http_request* request);

namespace rmonweb {

// RMON groups and tables of the pages.
constexpr uint32_t G_STATS = 1, G_HISTORY = 2, G_ALARM = 3, G_EVENT = 9;
// Status columns of the control tables.
constexpr uint32_t ALARM_STATUS_COL = 12, EVENT_STATUS_COL = 7, STATS_STATUS_COL = 21, HISTCTRL_STATUS_COL = 7;
// Row indexes are below this.
constexpr uint32_t INDEX_LIMIT = 65536;
// Longest string written to a column (owners, descriptions, communities).
constexpr size_t TEXT_MAX = 127;

// An INTEGER-like column (INTEGER, Counter32, TimeTicks) of a named row;
// false when not delivered.
bool read_u32(uint32_t group, uint32_t table, uint32_t column, uint32_t index, uint32_t* out);

// One column write of an existing control row (commit); the probe's error
// word, or genErr when the handler itself failed.
uint32_t write_int(uint32_t group, uint32_t column, uint32_t index, int32_t value);
uint32_t write_text(uint32_t group, uint32_t column, uint32_t index, const char* text);
uint32_t write_oid(uint32_t group, uint32_t column, uint32_t index, const uint32_t* oid, uint16_t count);

// ---- tags
// The shared text buffer of the RMON tags: the renderer copies a tag's
// text before the next tag runs.
extern char tag_text[TAG_BUFFER_MAX];
void put_uint(tag_result* result, uint32_t value);
// Outside text (owners, descriptions, communities), escaped for HTML text
// and quoted attribute values alike.
void put_text(tag_result* result, const char* text);
void put_fmt(tag_result* result, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// A tag's read of one column of a named row. Returns true with the value
// delivered; otherwise the tag's output is already set: "SNMP Error" when
// the probe reported an error, else a WARNING log line and 0 for a number
// code or nothing for a text code.
bool tag_read(const char* tag, rmon_inst& at, uint8_t type, void* data, uint16_t capacity, uint16_t* length,
              tag_result* result, bool number);
bool tag_u32(const char* tag, uint32_t group, uint32_t table, uint32_t column, uint32_t index, uint32_t* out,
             tag_result* result, bool number);
// A string column as a terminated text of at most TEXT_MAX bytes.
bool tag_string(const char* tag, uint32_t group, uint32_t column, uint32_t index, char (&out)[TEXT_MAX + 1],
                tag_result* result);
// "%dD: %dH: %dM: %dS" of TimeTicks.
void put_ticks(tag_result* result, uint32_t ticks);

// ---- kept values of a request (keyed by a handler or a loop tag)
template <class F>
const void* key(F* fn) {
    return reinterpret_cast<const void*>(fn);
}
int kept(http_request* r, const void* key, int none);
void keep(http_request* r, const void* key, int value);

// ---- loops
// A loop pass over the rows of a control table in index order: starts
// after the row kept under `loop_key` (from the start for c = 0), keeps the
// row found; with `valid_only` rows that are not valid are passed over.
// 1 for a row to show, 0 at the end.
int walk_rows(http_request* r, const void* loop_key, uint16_t c, uint32_t group, uint32_t status_column,
              bool valid_only, const char* name, int log_level);
// A loop pass over the rows of a data table (log, etherHistory) of one
// control row in second-index order, walking `column`.
int walk_data(http_request* r, const void* loop_key, uint16_t c, uint32_t group, uint32_t table, uint32_t column,
              uint32_t control, const char* name);

// ---- forms
// A form value as a number (blanks, sign and digits; anything else 0).
int32_t form_number(const http_event* ev, int i);
// The index of a delete or choice field: a positive number below 65536,
// or -1.
int form_index(const http_event* ev, int i);
// A form string cut to TEXT_MAX bytes.
void form_text(const http_event* ev, int i, char (&out)[TEXT_MAX + 1]);
// The refusal page of the RMON pages: " Retry " back to the form.
int error_page(http_event* ev, http_request* r, const char* title, const char* message);
void save();

// The number of user ports N; the names of the gigabit ports follow it.
int uport_count();

// The free-index create of the alarm and event forms: the chosen index
// kept under `handler_key`, the row created (or the row under creation
// reused). Returns the index, or 0 when no row could be created.
uint32_t create_row(http_request* r, const void* handler_key, uint32_t group, uint32_t status_column);

// The alarm form's fields, read by position.
struct alarm_form {
    int32_t index, interval, port, counter, sample_type, startup, rising, falling, rising_event, falling_event;
    char owner[TEXT_MAX + 1];
};
void alarm_form_read(const http_event* ev, alarm_form* f);
// The variable OID of counter 1-17 on port p; 0 sub-identifiers when the
// pair names no etherStats counter of a port.
uint16_t alarm_variable(int port, int counter, uint32_t (&oid)[RMON_OID_MAX]);

struct event_form {
    int32_t index, type;
    char description[TEXT_MAX + 1], community[TEXT_MAX + 1], owner[TEXT_MAX + 1];
};
void event_form_read(const http_event* ev, event_form* f);

}  // namespace rmonweb

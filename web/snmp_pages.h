// What the SNMP pages share: the tag buffer, the kept values of a request,
// the list paging of five rows, the current entry of the entry pages, the
// refusal page with its log line, and saving the "snmp" item.
#pragma once
#include <cstdint>

#include "core/log.h"
#include "snmp/snmp.h"
#include "web/httpd.h"
#include "web/web_forms.h"

namespace snmpweb {

constexpr uint32_t LOG_SNMPD = LOG_MODULE_SNMPD;
constexpr int ROWS_PER_PAGE = 5;
constexpr size_t TEXT_MAX = 33;     // names and communities of the pages
constexpr size_t KEY_MIN = 8, KEY_MAX = 34;
constexpr size_t KEY_BUFFER = 256;  // a typed key before its length check

extern const char* const kVersionNames[3];

// Tag results: an escaped copy of outside text in the shared tag buffer, a
// constant text, a number.
void put_text(tag_result* result, const char* text);

// A number kept under key for this request; `none` when nothing was kept.

// The kept list page (key of the paging handler), held within the pages of
// `count` rows: the list never reads past its table.
int list_page(http_request* r, const void* key, uint32_t count);
// True while row c of page p exists in a list of count rows.
bool page_row(int p, int c, uint32_t count);
// The paging handler: "curpage" and "pagemode" by position.
int page_handler(http_event* ev, http_request* r, const void* key);
// The show handler: keeps the first field's number; 0 serves `new_form`.
int show_handler(http_event* ev, http_request* r, const void* key, const char* new_form);
// The entry page's tag: the current number := the kept one (1 when none).
int current_from(http_request* r, const void* key, int* current);

// A value as a decimal number; -1 when it is not one (or too long).
long number(const char* text);
// The field's value by its whole name, in the order posted; none without.
const char* field(const http_event* ev, const char* name);

// A refusal: the error page with " Retry " and a WARNING log line
// "title: log_text" (the message when no log text is given).
int refuse(http_event* ev, http_request* r, const char* title, const char* message, const char* log_text = nullptr);
// An INFO log line of the SNMP pages.
void info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A text for a log line: control characters become '?'.
const char* loggable(const char* text, char* buffer, size_t size);
void save();

uint32_t table_count(uint32_t snmpmgr_tables_t::*field);
bool snmp_on();

}  // namespace snmpweb

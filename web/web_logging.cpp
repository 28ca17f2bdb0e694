// The logging pages: the table of loggers with their level masks, the
// syslog servers (add, delete), the record pages of the RAM and flash rings
// with their navigator, the search by level and category, and the records
// as a CSV file.
#include "web/web_logging.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/loggers.h"
#include "netservices/net_util.h"
#include "web/web_forms.h"

namespace {

constexpr uint32_t LOGGER_GROUP = 0x02000000;
constexpr int RECORDS_PER_PAGE = 50;
// Nine slots hold the first three pages, up to three around the current one and the last three, so
// up to nine pages are listed without a gap.
constexpr int PAGER_SLOTS = 9;
constexpr uint32_t CATEGORY_FIRST = 33, CATEGORY_LAST = 67;
// The terminator is included, so a message keeps at most 255 characters. The CSV buffer is sized
// from this value too.
constexpr int RECORD_TEXT = 256;

// Keyed-store keys.
char log_key_view, log_key_pager, log_key_record, log_key_search, log_key_find, log_key_category;
char log_key_text, log_key_name, log_key_addr, log_key_facility, log_key_csv;

// The logging table's row indexes, fixed at the first use: the RAM ring,
// the flash ring, the console (-1 for a logger that does not exist); the
// servers follow the console.
struct row_indexes {
    int ram, flash, console;
};
// Rows are numbered without gaps. With all three loggers the rows are 0, 1 and 2; without the
// flash ring they are 0, -1 and 1. The row tags and the delete handler both count from these
// numbers, so they must agree within a run.
const row_indexes& log_rows() {
    static const row_indexes r = [] {
        row_indexes x{};
        const int rings = (ram_logger_get() ? 1 : 0) + (flash_logger_get() ? 1 : 0);
        x.ram = ram_logger_get() ? 0 : -1;
        x.flash = flash_logger_get() ? rings - 1 : -1;
        x.console = console_logger_get() ? rings : -1;
        return x;
    }();
    return r;
}

// The state of one record page, filled by ssphandler_logview_htm and read by the navigator and
// record tags. Since newest and first are taken once, records logged while the page is being built
// do not shift its rows.
struct view_state {
    uint32_t target, page, pages, newest;
    uint32_t first;  // this request's oldest record
};
using pager_slot = logview_pager_slot;
// The record of the current loop pass. The loop functions fill it and the sspvar_log_tag functions
// print it; in a search, seq is also the position of the walk.
struct record_buf {
    uint32_t first;  // the oldest record of the walk that read it
    uint32_t seq;
    uint8_t level;
    uint32_t module;
    uint32_t time;
    char text[RECORD_TEXT];
};
// The posted search, kept from the form event until ssploop_logresult_tag_record runs. Bit n of
// mask selects the records of level n.
struct search_state {
    uint32_t target;
    uint32_t mask;
    int32_t category;  // negative: all
};

// Any target but 1 means the RAM ring. The result may be null, which callers have to check.
logger* log_ring_of(uint32_t target) { return target == 1 ? flash_logger_get() : ram_logger_get(); }

// The slot of the n-th existing syslog server (0-based), -1 when none.
int log_server_slot(int n, char* name) {
    // Slots may have gaps, so the n-th server is not slot n: with slots 0 and 3 in use, n = 1
    // gives slot 3.
    for (int slot = 0; slot < SYSLOG_SLOTS; ++slot) {
        char tmp[SYSLOG_NAME_MAX + 1] = {};
        if (!syslog_server_get(slot, tmp)) continue;
        if (n-- == 0) {
            // The whole buffer is copied, so a caller that passes name must provide
            // SYSLOG_NAME_MAX + 1 bytes.
            if (name) std::memcpy(name, tmp, sizeof tmp);
            return slot;
        }
    }
    return -1;
}
int log_server_count() {
    int n = 0;
    for (int slot = 0; slot < SYSLOG_SLOTS; ++slot) {
        char tmp[SYSLOG_NAME_MAX + 1];
        if (syslog_server_get(slot, tmp)) ++n;
    }
    return n;
}

// The logger a table tag names: 0 RAM, 5 flash, 6 console.
logger* log_table_logger(uint16_t which) {
    switch (which) {
    case 0: return ram_logger_get();
    case 5: return flash_logger_get();
    case 6: return console_logger_get();
    default: return nullptr;
    }
}

// Serves the logging table instead, without caching.
int log_serve_table(http_event* ev, http_request* r) {
    // The fallback for a missing ring or a failed allocation. The flags change along with the
    // page: the static mark is cleared and caching is turned off, because the table shows the
    // current state.
    uint32_t flags = 0;
    ev->page = httpd_page_lookup(r, "loggers.htm", &flags);
    ev->flags = (ev->flags | HTTP_F_NOCACHE) & ~HTTP_F_STATIC;
    return 1;
}

// Reads one record; with_text false reads the header only.
bool log_read_record(logger* l, uint32_t seq, record_buf* out, bool with_text) {
    // A logger without a read function, for which no records can be shown, counts as a failed
    // read.
    if (!l || !l->read) return false;
    log_record rec{};
    rec.seq = seq;
    // The text is emptied before the read, so neither a failed read nor a header-only read leaves
    // the previous record's message behind. The other fields change only on success.
    out->text[0] = 0;
    if (!l->read(&rec, with_text ? out->text : nullptr, with_text ? int(sizeof out->text) : 0, l)) return false;
    out->seq = seq;
    out->level = rec.level;
    out->module = rec.module;
    out->time = rec.time;
    // The last byte is forced to zero, so the tags can treat the text as a string whatever the
    // logger's read wrote.
    out->text[sizeof out->text - 1] = 0;
    return true;
}

// 1 when the logging table is served instead.
int log_store_search(http_event* ev, http_request* r) {
    // With another number of fields nothing is stored, and the result loop then finds no search
    // and lists no records.
    if (ev->argc != 3) return 0;
    auto* s = static_cast<search_state*>(httpd_reqdata_alloc(r, &log_key_search, sizeof(search_state)));
    if (!s) return log_serve_table(ev, r);
    // Base 0 takes decimal as well as 0x notation. Text that is no number gives 0, which is a
    // category of its own and not "all"; only a negative value means all.
    s->category = int32_t(std::strtol(web_form_value(ev, 0), nullptr, 0));
    s->mask = uint32_t(std::strtoul(web_form_value(ev, 1), nullptr, 0));
    s->target = std::strcmp(web_form_value(ev, 2), "1") == 0 ? 1 : 0;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- handlers

int ssphandler_logger_set_cgi(http_event* ev, http_request*) {
    // The fields carry no logger names: field i belongs to the i-th existing logger, in the order
    // RAM, flash, console, then servers by slot. The list built below must keep the order in which
    // the form was laid out.
    if (ev->code != HTTP_EV_FORM || ev->argc < 2 || ev->argc > 7) return 0;
    logger* order[3 + SYSLOG_SLOTS] = {ram_logger_get(), flash_logger_get(), console_logger_get()};
    int n = 0;
    logger* list[3 + SYSLOG_SLOTS] = {};
    // Missing loggers are skipped and not left as gaps. Without the flash ring, field 1 is the
    // console's mask.
    for (int i = 0; i < 3; ++i)
        if (order[i]) list[n++] = order[i];
    for (int slot = 0; slot < SYSLOG_SLOTS; ++slot) {
        char name[SYSLOG_NAME_MAX + 1];
        if (logger* l = syslog_server_get(slot, name)) list[n++] = l;
    }
    // Both limits are needed: a form may post fewer masks than there are loggers, or more if a
    // server has been removed since the page was loaded.
    for (int i = 0; i < ev->argc && i < n; ++i) {
        uint32_t mask = 0;
        if (!web_form_dec(web_form_value(ev, i), 0xffffffffu, &mask)) continue;  // not a mask: left as it is
        list[i]->set_mask(mask, list[i]);
    }
    settings_save_group(LOGGER_GROUP);
    return 0;
}

int ssphandler_logger_clr_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1) return 0;
    const char* idx = web_form_value(ev, 0);
    logger* l = nullptr;
    if (std::strcmp(idx, "0") == 0 && log_rows().ram == 0) l = ram_logger_get();
    if (std::strcmp(idx, "1") == 0 && log_rows().flash == 1) l = flash_logger_get();
    // Clearing is optional for a logger; one without a clear function is left alone.
    if (l && l->clear) l->clear(l);
    return 0;
}

int ssphandler_logger_del_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1) return 0;
    uint32_t idx = 0;
    const int console = log_rows().console;
    // The posted value is a table row, and server rows start right after the console's. Rows up to
    // the console's are refused, so the built-in loggers cannot be deleted here.
    if (!web_form_dec(web_form_value(ev, 0), 1000, &idx) || int(idx) <= console || int(idx) > console + 5) return 0;
    // With the console in row 2, row 4 gives n = 1, the second existing server, whatever its slot.
    // This is the reverse of sspvar_loggers_tag_server_row.
    const int slot = log_server_slot(int(idx) - console - 1, nullptr);
    if (slot < 0) return 0;
    syslog_server_remove(slot);
    settings_save_group(LOGGER_GROUP);
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "Syslog server of slot %d removed", slot);
    return 0;
}

int ssphandler_logger_add_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 4) return 0;
    const char* title = "Logging - Add Server";
    const char* name = web_form_value(ev, 0);
    const char* ip = web_form_value(ev, 1);
    // The address is only checked here, so no place for the parsed result is passed;
    // syslog_server_add gets the text itself.
    if (net_util_ipaddr_parse(ip, nullptr) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_WEB, "Syslog server refused: invalid address");
        return web_error_page(ev, r, title, "Invalid IP address!", " Retry ", "history.go(-1)");
    }
    // The name, port and facility the page's script checks: a request
    // around the script gets the same answer as a full table.
    uint32_t port = 0, facility = 0;
    // The checks run from left to right and stop at the first failure, so syslog_server_add is
    // called only once the name length, port and facility have passed. A negative result from it
    // means that nothing was added.
    const size_t len = std::strlen(name);
    if (len < 1 || len > size_t(SYSLOG_NAME_MAX) || !web_form_dec(web_form_value(ev, 2), 65535, &port) ||
        !web_form_dec(web_form_value(ev, 3), 23, &facility) ||
        syslog_server_add(name, ip, uint16_t(port), uint8_t(facility)) < 0) {
        log_text(LOG_LEVEL_WARNING, LOG_WEB, "Syslog server refused");
        return web_error_page(ev, r, title, "Failed to add server!", " Retry ", "history.go(-1)");
    }
    settings_save_group(LOGGER_GROUP);
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "Syslog server %s added", ip);
    return 0;
}

int ssphandler_logview_htm(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Without its two fields the first page of the RAM ring.
    uint32_t target = 0, page = 1;
    if (ev->argc == 2) {
        // Text that is no number becomes 0, which selects the RAM ring here and the first page
        // below.
        target = uint32_t(std::strtoul(web_form_value(ev, 0), nullptr, 10));
        if (target > 1) target = 0;
        page = uint32_t(std::strtoul(web_form_value(ev, 1), nullptr, 10));
        if (page == 0) page = 1;
    }
    logger* l = log_ring_of(target);
    if (!l || !l->info) return log_serve_table(ev, r);
    uint32_t first = 0;
    const uint32_t count = uint32_t(l->info(&first, l));
    // Rounded up, so a part-filled page counts: 120 records give (120 + 49) / 50 = 3 pages. An
    // empty ring still gets one page, which keeps page - 1 valid in the record loop.
    uint32_t pages = (count + RECORDS_PER_PAGE - 1) / RECORDS_PER_PAGE;
    if (pages < 1) pages = 1;
    // A link to a page that no longer exists, for example after the ring was cleared, shows the
    // last page.
    if (page > pages) page = pages;
    auto* v = static_cast<view_state*>(httpd_reqdata_alloc(r, &log_key_view, sizeof(view_state)));
    auto* slots = static_cast<pager_slot*>(httpd_reqdata_alloc(r, &log_key_pager, sizeof(pager_slot) * PAGER_SLOTS));
    // Both blocks must exist before either is filled, since the navigator tags use them together.
    if (!v || !slots) return log_serve_table(ev, r);
    *v = {target, page, pages, first + count - 1, first};
    logview_pager_build(page, pages, slots);
    return 0;
}

int ssphandler_logfind_htm(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1) return 0;
    // Remembers which ring the search form was opened for, so that sspvar_logfind_tag_target can
    // hand it on.
    auto* t = static_cast<uint32_t*>(httpd_reqdata_alloc(r, &log_key_find, sizeof(uint32_t)));
    if (!t) return log_serve_table(ev, r);
    *t = std::strcmp(web_form_value(ev, 0), "1") == 0 ? 1 : 0;
    return 0;
}

int ssphandler_logresult_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    return log_store_search(ev, r);
}

int ssphandler_events_csv(http_event* ev, http_request* r) {
    // The attach event asks for the name under which the browser saves the file; the search fields
    // come with the form event.
    if (ev->code == HTTP_EV_ATTACH) {
        ev->value = "events.csv";
        return 1;
    }
    if (ev->code != HTTP_EV_FORM) return 0;
    return log_store_search(ev, r);
}

// ---------------------------------------------------------------- navigator

void logview_pager_build(uint32_t p, uint32_t n, logview_pager_slot* s) {
    // The kind of a slot tells what follows its number: 0 marks an unused slot, 1 nothing, 2 a
    // comma, 3 an ellipsis. The slots are printed in index order, so unused ones in the middle
    // leave no trace.
    for (int i = 0; i < PAGER_SLOTS; ++i) s[i] = {0, 0};
    if (n < 10) {
        for (uint32_t i = 0; i < n; ++i) s[i] = {i + 1, 2};
        if (n > 0) s[n - 1].kind = 1;
        return;
    }
    // From ten pages on, both ends are fixed and only slots 3 to 5 and the place of the ellipses
    // depend on p. The examples below use n = 20.
    s[0] = {1, 2};
    s[1] = {2, 2};
    s[2] = {3, 2};
    s[6] = {n - 2, 2};
    s[7] = {n - 1, 2};
    s[8] = {n, 1};
    if (p == 3) {
        // Page 3 of 20 gives 1, 2, 3, 4 ... 18, 19, 20: the neighbour above is added and carries
        // the ellipsis.
        s[3] = {4, 3};
    } else if (p == n - 2) {
        // Page 18 of 20 is the mirror case: 1, 2, 3 ... 17, 18, 19, 20.
        s[5] = {n - 3, 2};
        s[2].kind = 3;
    } else if (p == 4) {
        // Page 4 of 20 gives 1, 2, 3, 4, 5 ... 18, 19, 20.
        s[3] = {4, 2};
        s[4] = {5, 3};
    } else if (p == n - 3) {
        // Page 17 of 20 gives 1, 2, 3 ... 16, 17, 18, 19, 20.
        s[2].kind = 3;
        s[4] = {n - 4, 2};
        s[5] = {n - 3, 2};
    } else if (p >= 5 && p <= n - 4) {
        // The current page with both neighbours. Page 10 of 20 gives 1, 2, 3 ... 9, 10, 11 ... 18,
        // 19, 20. At page 5 the block touches the left end and at page n - 4 the right end, so
        // that side gets a comma. Both can hold at once only for n = 9, which was handled above.
        s[3] = {p - 1, 2};
        s[4] = {p, 2};
        s[5] = {p + 1, 2};
        if (p == 5) {
            s[5].kind = 3;
        } else if (p == n - 4) {
            s[2].kind = 3;
        } else {
            s[2].kind = 3;
            s[5].kind = 3;
        }
    } else {
        // Pages 1, 2, n - 1 and n lie within the fixed ends with their neighbours, so one ellipsis
        // after page 3 is enough.
        s[2].kind = 3;
    }
}

// ---------------------------------------------------------------- CSV

size_t logcsv_quote(char* out, size_t size, const char* text) {
    // Only the quotes inside the text are doubled; the enclosing pair is not written here. A null
    // text gives an empty string, and the result is the length without the terminator.
    if (!out || size == 0) return 0;
    size_t n = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        const size_t need = *p == '"' ? 2 : 1;
        // The extra 1 keeps room for the terminator. With size 4 and the text ab followed by a
        // quote, the quote would need 2 + 2 + 1 = 5 bytes, so the output ends after ab.
        if (n + need + 1 > size) break;  // never half of a doubled quote
        out[n++] = *p;
        if (*p == '"') out[n++] = '"';
    }
    out[n] = 0;
    return n;
}

// ---------------------------------------------------------------- tags: the table

int ssploop_loggers_tag_exists(const uint16_t* args, uint16_t counter, http_request*) {
    // A loop used as a condition: its body appears once when the logger exists and not at all
    // otherwise.
    return counter == 0 && log_table_logger(args[0]) ? 1 : 0;
}

void sspvar_loggers_tag_count(const uint16_t*, tag_result* result, http_request*) {
    // The console's row is also the number of rows before it, so with the console in row 2 and
    // three servers the table has 2 + 3 + 1 = 6 rows.
    web_tag_int(result, log_rows().console + log_server_count() + 1);
}

void sspvar_loggers_tag_row(const uint16_t* args, tag_result* result, http_request*) {
    switch (args[0]) {
    case 0: web_tag_int(result, log_rows().ram); break;
    case 5: web_tag_int(result, log_rows().flash); break;
    case 6: web_tag_int(result, log_rows().console); break;
    default: break;
    }
}

void sspvar_loggers_tag_level(const uint16_t* args, tag_result* result, http_request*) {
    logger* l = log_table_logger(args[0]);
    // Levels are numbered from 1 in the tag but from bit 0 in the mask, so level 1 tests bit 0.
    // The range check also keeps the shift count from going negative.
    if (l && args[1] >= 1 && args[1] <= 4 && (l->get_mask(l) >> (args[1] - 1) & 1)) web_tag_const(result, "checked");
}

int ssploop_loggers_tag_server(const uint16_t*, uint16_t counter, http_request*) {
    // The counter numbers the existing servers, not the slots; the server tags take the same
    // number as args[0].
    return counter < log_server_count() ? 1 : 0;
}

namespace {
logger* log_server_of(uint16_t n, char* name) {
    const int slot = log_server_slot(n, name);
    char tmp[SYSLOG_NAME_MAX + 1];
    return slot < 0 ? nullptr : syslog_server_get(slot, tmp);
}
}  // namespace

void sspvar_loggers_tag_server_name(const uint16_t* args, tag_result* result, http_request* r) {
    char name[SYSLOG_NAME_MAX + 1] = {};
    if (log_server_of(args[0], name)) web_tag_escaped(result, r, &log_key_name, name, WEB_ESC_HTML);
}

void sspvar_loggers_tag_server_addr(const uint16_t* args, tag_result* result, http_request* r) {
    logger* l = log_server_of(args[0], nullptr);
    uint16_t port = 0;
    uint8_t facility = 0;
    if (l)
        if (const char* a = syslog_logger_info_get(l, &port, &facility))
            web_tag_escaped(result, r, &log_key_addr, a, WEB_ESC_HTML);
}

void sspvar_loggers_tag_server_port(const uint16_t* args, tag_result* result, http_request*) {
    uint16_t port = 0;
    uint8_t facility = 0;
    if (logger* l = log_server_of(args[0], nullptr))
        if (syslog_logger_info_get(l, &port, &facility)) web_tag_int(result, port);
}

void sspvar_loggers_tag_server_facility(const uint16_t* args, tag_result* result, http_request* r) {
    uint16_t port = 0;
    uint8_t facility = 0;
    logger* l = log_server_of(args[0], nullptr);
    if (!l || !syslog_logger_info_get(l, &port, &facility)) return;
    // Facilities 16 to 23 are shown as local0 to local7, so 18 becomes local2; the others are
    // shown as plain numbers.
    if (facility < 16 || facility > 23) {
        web_tag_int(result, facility);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "local%d", facility - 16);
    result->type = TAG_STRING;
    // The result must not point at text itself, which ends with this call.
    result->value.text = httpd_reqdata_text(r, &log_key_facility, text);
}

void sspvar_loggers_tag_server_level(const uint16_t* args, tag_result* result, http_request*) {
    logger* l = log_server_of(args[0], nullptr);
    if (l && args[1] >= 1 && args[1] <= 4 && (l->get_mask(l) >> (args[1] - 1) & 1)) web_tag_const(result, "checked");
}

void sspvar_loggers_tag_server_row(const uint16_t* args, tag_result* result, http_request*) {
    web_tag_int(result, log_rows().console + args[0] + 1);
}

void sspvar_loggers_tag_server_max(const uint16_t*, tag_result* result, http_request*) {
    web_tag_int(result, SYSLOG_SLOTS);
}

int ssploop_loggers_tag_free_slot(const uint16_t*, uint16_t counter, http_request*) {
    return counter == 0 && log_server_count() < SYSLOG_SLOTS ? 1 : 0;
}

// ---------------------------------------------------------------- tags: record pages

namespace {
const view_state* log_view(http_request* r) { return static_cast<const view_state*>(httpd_reqdata_find(r, &log_key_view)); }
}  // namespace

int ssploop_logview_tag_nav(const uint16_t* args, uint16_t counter, http_request* r) {
    const view_state* v = log_view(r);
    // Nothing is shown for a single page. Otherwise 1 stands for the navigator as a whole, 2 for
    // the step to a lower page and 3 for the step to a higher one.
    if (counter > 0 || !v || v->pages <= 1) return 0;
    switch (args[0]) {
    case 1: return 1;
    case 2: return v->page > 1 ? 1 : 0;
    case 3: return v->page < v->pages ? 1 : 0;
    default: return 0;
    }
}

void sspvar_logview_tag_target(const uint16_t*, tag_result* result, http_request* r) {
    const view_state* v = log_view(r);
    web_tag_int(result, v ? long(v->target) : 0);
}

void sspvar_logview_tag_page(const uint16_t* args, tag_result* result, http_request* r) {
    const view_state* v = log_view(r);
    if (!v) return;
    long p = v->page;
    // No bounds are checked here: the matching case of ssploop_logview_tag_nav has to guard the
    // link, or page 0 or one past the last could be printed.
    if (args[0] == 2) --p;
    if (args[0] == 3) ++p;
    web_tag_int(result, p);
}

void sspvar_logview_tag_pages(const uint16_t*, tag_result* result, http_request* r) {
    const view_state* v = log_view(r);
    if (v) web_tag_int(result, v->pages);
}

void sspvar_logview_tag_name(const uint16_t*, tag_result* result, http_request* r) {
    const view_state* v = log_view(r);
    web_tag_const(result, v && v->target == 1 ? "FLASH" : "Memory");
}

int ssploop_logview_tag_pager(const uint16_t*, uint16_t counter, http_request*) {
    return counter < PAGER_SLOTS ? 1 : 0;
}

void sspvar_logview_tag_pager_item(const uint16_t* args, tag_result* result, http_request* r) {
    const view_state* v = log_view(r);
    const auto* s = static_cast<const pager_slot*>(httpd_reqdata_find(r, &log_key_pager));
    if (!v || !s || args[0] >= PAGER_SLOTS || s[args[0]].kind == 0) return;
    const pager_slot& slot = s[args[0]];
    char text[160];
    // The current page is a plain number and the others are links that keep the ring. The
    // separator is then appended at offset n.
    int n = slot.page == v->page
                ? std::snprintf(text, sizeof text, "%u", slot.page)
                : std::snprintf(text, sizeof text, "<a href=\"logview.htm?target=%u&page=%u\">%u</a>", v->target,
                                slot.page, slot.page);
    const char* sep = slot.kind == 2 ? ",&nbsp;" : slot.kind == 3 ? "&nbsp;...&nbsp;" : "";
    std::snprintf(text + n, sizeof text - size_t(n), "%s", sep);
    result->type = TAG_STRING;
    result->value.text = httpd_reqdata_text(r, &log_key_text, text);
}

int ssploop_logview_tag_record(const uint16_t*, uint16_t counter, http_request* r) {
    const view_state* v = log_view(r);
    if (!v || counter >= RECORDS_PER_PAGE) return 0;
    auto* rec = static_cast<record_buf*>(httpd_reqdata_alloc(r, &log_key_record, sizeof(record_buf)));
    if (!rec) return 0;
    // Counts back from the newest record. With first 1000 and newest 1119, page 2 starts at back =
    // 50, record 1069; page 3 ends at back = 119, record 1000, as 120 exceeds 1119 - 1000. The
    // 64-bit product cannot wrap for a large page number.
    const uint64_t back = uint64_t(RECORDS_PER_PAGE) * (v->page - 1) + counter;
    if (back > v->newest - v->first) return 0;  // before the oldest record
    // Set separately because log_read_record does not fill it; sspvar_log_tag_index counts from
    // it.
    rec->first = v->first;
    return log_read_record(log_ring_of(v->target), v->newest - uint32_t(back), rec, true) ? 1 : 0;
}

namespace {
const record_buf* log_rec_of(http_request* r) { return static_cast<const record_buf*>(httpd_reqdata_find(r, &log_key_record)); }
}  // namespace

void sspvar_log_tag_number(const uint16_t*, tag_result* result, http_request* r) {
    const view_state* v = log_view(r);
    const record_buf* rec = log_rec_of(r);
    // Counts from the newest record as 1, while sspvar_log_tag_index counts from the oldest. With
    // records 1000 to 1119, record 1069 has number 51 and index 70.
    if (v && rec) web_tag_int(result, long(v->newest - rec->seq + 1));
}

void sspvar_log_tag_index(const uint16_t*, tag_result* result, http_request* r) {
    if (const record_buf* rec = log_rec_of(r)) web_tag_int(result, long(uint32_t(rec->seq - rec->first + 1)));
}

void sspvar_log_tag_level(const uint16_t*, tag_result* result, http_request* r) {
    if (const record_buf* rec = log_rec_of(r)) web_tag_const(result, log_level_name(rec->level));
}

void sspvar_log_tag_category(const uint16_t*, tag_result* result, http_request* r) {
    if (const record_buf* rec = log_rec_of(r)) web_tag_const(result, log_module_name(rec->module));
}

void sspvar_log_tag_time(const uint16_t*, tag_result* result, http_request* r) {
    const record_buf* rec = log_rec_of(r);
    if (!rec) return;
    // The records hold the board clock, which keeps local time already.
    const time_t t = time_t(rec->time);
    struct tm tm {};
    // localtime_r would apply a time zone a second time. Month, day and hour are padded with a
    // blank, so time 0 prints as 1970/ 1/ 1  0:00:00.
    gmtime_r(&t, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%04d/%2d/%2d %2d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    result->type = TAG_STRING;
    result->value.text = httpd_reqdata_text(r, &log_key_text, text);
}

// Messages hold what users and peers typed (a refused login's name).
void sspvar_log_tag_message(const uint16_t*, tag_result* result, http_request* r) {
    if (const record_buf* rec = log_rec_of(r)) web_tag_escaped(result, r, &log_key_text, rec->text, WEB_ESC_HTML);
}

void sspvar_log_tag_message_csv(const uint16_t*, tag_result* result, http_request* r) {
    const record_buf* rec = log_rec_of(r);
    if (!rec) return;
    // Sized for the worst case, a message made only of quotes: 255 characters become 510, plus the
    // terminator, so logcsv_quote never has to cut a record here.
    char* out = static_cast<char*>(httpd_reqdata_alloc(r, &log_key_csv, 2 * RECORD_TEXT + 1));
    if (!out) return;
    logcsv_quote(out, 2 * RECORD_TEXT + 1, rec->text);
    result->type = TAG_STRING;
    result->value.text = out;
}

// ---------------------------------------------------------------- tags: search

void sspvar_logfind_tag_target(const uint16_t*, tag_result* result, http_request* r) {
    const auto* t = static_cast<const uint32_t*>(httpd_reqdata_find(r, &log_key_find));
    web_tag_int(result, t ? long(*t) : 0);
}

int ssploop_logfind_tag_category(const uint16_t*, uint16_t counter, http_request* r) {
    // The id is stored before the range test because the tags in the loop body read it from there.
    // The passes run from CATEGORY_FIRST to CATEGORY_LAST, both included.
    auto* id = static_cast<uint32_t*>(httpd_reqdata_alloc(r, &log_key_category, sizeof(uint32_t)));
    if (!id) return 0;
    *id = CATEGORY_FIRST + counter;
    return *id <= CATEGORY_LAST ? 1 : 0;
}

void sspvar_logfind_tag_category_id(const uint16_t*, tag_result* result, http_request* r) {
    if (const auto* id = static_cast<const uint32_t*>(httpd_reqdata_find(r, &log_key_category))) web_tag_int(result, *id);
}

void sspvar_logfind_tag_category_name(const uint16_t*, tag_result* result, http_request* r) {
    if (const auto* id = static_cast<const uint32_t*>(httpd_reqdata_find(r, &log_key_category)))
        web_tag_const(result, log_module_name(*id));
}

void sspvar_logresult_tag_name(const uint16_t*, tag_result* result, http_request* r) {
    const auto* s = static_cast<const search_state*>(httpd_reqdata_find(r, &log_key_search));
    web_tag_const(result, s && s->target == 1 ? "FLASH" : "Memory");
}

// The counter is ignored, because skipped records make it useless as a position. The walk
// continues from the record buffer left by the previous pass, and a missing buffer marks the first
// pass. The buffer's key is shared with ssploop_logview_tag_record, so both loops cannot serve the
// same request.
int ssploop_logresult_tag_record(const uint16_t*, uint16_t, http_request* r) {
    const auto* s = static_cast<const search_state*>(httpd_reqdata_find(r, &log_key_search));
    logger* l = s ? log_ring_of(s->target) : nullptr;
    if (!l || !l->info) return 0;
    auto* rec = static_cast<record_buf*>(httpd_reqdata_find(r, &log_key_record));
    if (!rec) {
        rec = static_cast<record_buf*>(httpd_reqdata_alloc(r, &log_key_record, sizeof(record_buf)));
        if (!rec) return 0;
        uint32_t first = 0;
        const uint32_t count = uint32_t(l->info(&first, l));
        rec->first = first;
        if (count == 0) return 0;
        // Each step looks at seq - 1, so this start makes the newest record the first one read.
        // With first 1000 and count 3 the walk reads 1002, 1001 and 1000, then stops as seq equals
        // first.
        rec->seq = first + count;  // one past the newest
    }
    for (;;) {
        if (rec->seq == rec->first) return 0;  // the oldest has been looked at
        const uint32_t seq = rec->seq - 1;
        // Only the header is read while searching, which saves fetching the text of records that
        // do not match. A successful read also sets rec->seq, and that is what moves the walk on;
        // a failed one ends the list.
        if (!log_read_record(l, seq, rec, false)) return 0;
        // The level is checked before the shift, since shifting a 32-bit mask by 32 or more is
        // undefined.
        const bool match = (s->category < 0 || rec->module == uint32_t(s->category)) &&
                           rec->level < 32 && (s->mask >> rec->level & 1);
        // The same record is read again with its text. The position stays on it, so the next pass
        // goes on with the one before.
        if (match) return log_read_record(l, seq, rec, true) ? 1 : 0;
    }
}

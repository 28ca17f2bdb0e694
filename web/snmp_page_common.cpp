// What the SNMP pages share, the tags every SNMP page uses, and the global
// settings and engine-ID page with its handler.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/nvram.h"
#include "core/settings.h"
#include "web/snmp_pages.h"

#ifndef SWFW_WEB_SUGGESTED_COMMUNITY
// Shared ground for the SNMP pages, and the form that switches the agent and sets its engine ID. A
// posted form arrives as an event whose argv holds names and values in turn; a handler returns 0
// to leave the event's page alone or ends in refuse() with an error page. Page and entry numbers
// are kept in the request's data under a handler's address and read back by tags at rendering.
// Handlers holding snmpmgr_guard call helpers such as snmp_on() that take it again, so the code
// relies on the guard nesting.
#define SWFW_WEB_SUGGESTED_COMMUNITY "rovire"
#endif

namespace snmpweb {

const char* const kVersionNames[3] = {"SNMPv1", "SNMPv2c", "SNMPv3"};

namespace {
// One buffer for every SNMP tag's text: the renderer copies a tag's text
// before it calls the next tag.
char g_tag_buffer[TAG_BUFFER_MAX];
}  // namespace

// Escapes into the shared buffer, so a second call overwrites the first text; null gives an empty
// string.
void put_text(tag_result* result, const char* text) {
    web_escape_attr(g_tag_buffer, sizeof g_tag_buffer, text ? text : "");
    result->type = TAG_STRING;
    result->value.text = g_tag_buffer;
}


// Brings the kept page number into the range the table has now, as rows may have gone since. Were
// ROWS_PER_PAGE 10, 25 rows would give last = 24 / 10 = 2, so a kept 7 becomes 2 and -1 becomes 0.
int list_page(http_request* r, const void* key, uint32_t count) {
    int p = web_kept_int(r, key, 0);
    const int last = count == 0 ? 0 : int((count - 1) / ROWS_PER_PAGE);
    return p < 0 ? 0 : p > last ? last : p;
}
bool page_row(int p, int c, uint32_t count) {
    return c >= 0 && c < ROWS_PER_PAGE && uint32_t(p * ROWS_PER_PAGE + c) < count;
}

// Takes plain digits: null, empty text, a sign, a blank or more than 9 characters give -1. The
// limit keeps the largest value, 999999999, within 32 bits.
long number(const char* text) {
    if (!text || !*text || std::strlen(text) > 9) return -1;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return -1;
    return std::strtol(text, nullptr, 10);
}

const char* field(const http_event* ev, const char* name) {
    for (int i = 0; i < ev->argc; ++i)
        if (std::strcmp(ev->argv[2 * i], name) == 0) return ev->argv[2 * i + 1];
    return nullptr;
}

// Reads by position: the first value is the page being left, the second is 1 for the next page and
// anything else for the one before. An invalid first value leaves the kept page unchanged.
int page_handler(http_event* ev, http_request* r, const void* key) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 2) return 0;
    const long cur = number(ev->argv[1]);
    if (cur < 0) return 0;
    // Kept as asked; the list holds it within its pages when it renders.
    web_keep_int(r, key, number(ev->argv[3]) == 1 ? int(cur) + 1 : int(cur) - 1);
    return 0;
}

// Number 0 asks for the empty new form, which replaces the event's page. Another number is kept
// for current_from() to read at rendering; text that is no number is kept as -1, which names no
// entry.
int show_handler(http_event* ev, http_request* r, const void* key, const char* new_form) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    const long n = number(ev->argv[1]);
    web_keep_int(r, key, n < 0 ? -1 : int(n));
    if (n != 0) return 0;
    ev->page = httpd_page_lookup(r, new_form, nullptr);
    ev->flags = (ev->flags | HTTP_F_NOCACHE) & ~HTTP_F_STATIC;
    return 1;
}

// Copies the kept number, 1 when there is none, into the caller's variable, because the later edit
// or delete form carries no number.
int current_from(http_request* r, const void* key, int* current) {
    *current = web_kept_int(r, key, 1);
    return *current;
}

// Logs and answers in one step, so a handler can return the result directly; log_text, where
// given, replaces the message in the log.
int refuse(http_event* ev, http_request* r, const char* title, const char* message, const char* log_text) {
    log_printf(LOG_LEVEL_WARNING, LOG_SNMPD, "%s: %s\n", title, log_text ? log_text : message);
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

void info(const char* fmt, ...) {
    char text[LOG_TEXT_MAX + 1];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    log_text(LOG_LEVEL_INFO, LOG_SNMPD, text);
}

// Turns control characters into question marks, so a posted name cannot break a log line in two.
// Text beyond size - 1 characters is cut.
const char* loggable(const char* text, char* buffer, size_t size) {
    std::snprintf(buffer, size, "%s", text ? text : "");
    for (char* p = buffer; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) *p = '?';
    return buffer;
}

void save() { settings_save_item("snmp"); }

// The cap keeps loops and index checks within the table's rows even if the stored count is larger.
uint32_t table_count(uint32_t snmpmgr_tables_t::*f) {
    snmpmgr_guard g;
    const uint32_t n = snmpmgr_tables()->*f;
    return n > uint32_t(SNMPMGR_ROWS) ? uint32_t(SNMPMGR_ROWS) : n;
}

bool snmp_on() {
    snmpmgr_guard g;
    return snmpmgr_tables()->snmp_on != 0;
}

}  // namespace snmpweb

using namespace snmpweb;

// ---------------------------------------------------------------- shared tags

void sspvar_snmp_tag_state(const uint16_t* a, tag_result* result, http_request*) {
    if (a[0] == 0 && !snmp_on()) web_tag_const(result, "disabled");
    if (a[0] == 1 && snmp_on()) web_tag_const(result, "checked");
}

int ssploop_snmp_tag_version(const uint16_t*, uint16_t c, http_request*) { return c < 3; }

void sspvar_snmp_tag_defaults(const uint16_t* a, tag_result* result, http_request*) {
    if (a[0] == 0) web_tag_const(result, SWFW_WEB_SUGGESTED_COMMUNITY);
    if (a[0] == 7) web_tag_const(result, "0.0.0.0");
}

void sspvar_snmp_tag_notify(const uint16_t* a, tag_result* result, http_request*) {
    snmpmgr_guard g;
    const snmpmgr_tables_t* t = snmpmgr_tables();
    if ((a[0] == 0 && t->traps_on) || (a[0] == 1 && t->authtraps_on)) web_tag_const(result, "checked");
}

// ---------------------------------------------------------------- engine ID

namespace {
// The MAC address of the board as 12 lower-case hex digits; false without.
bool mac_hex(char out[13]) {
    uint8_t mac[6];
    const char* text = nvram_get("et1macaddr");
    if (!text || snmpmgr_macaddr_parse(text, mac) != 0) return false;
    snmpmgr_bytes_to_hex(out, mac, 6);
    return true;
}
bool all_hex(const char* s) {
    for (; *s; ++s)
        if (!((*s >= '0' && *s <= '9') || (*s >= 'a' && *s <= 'f') || (*s >= 'A' && *s <= 'F'))) return false;
    return true;
}
// 54 digits are 27 bytes, and the 5 bytes in front make 32, the longest engine ID SNMP allows. The
// wider limit holds for posted text that is not used as an ID.
constexpr size_t ENGINEID_TEXT_MAX = 56, ENGINEID_DIGITS_MAX = 54;
}  // namespace

void sspvar_snmpid_tag_engineid(const uint16_t* a, tag_result* result, http_request*) {
    uint8_t def = 0;
    {
        snmpmgr_guard g;
        def = snmpmgr_tables()->engineid_default;
    }
    if (a[0] == 0 && !def) web_tag_const(result, "checked");
    if (a[0] == 2 && def) web_tag_const(result, "checked");
    if (a[0] == 1 && !def) {
        uint8_t id[SNMPMGR_ENGINEID_MAX];
        const int n = snmpmgr_engineid_get(id, int(sizeof id));
        char hex[2 * SNMPMGR_ENGINEID_MAX + 1] = {};
        // The page shows the part behind the 5 leading bytes: an ID of 9 bytes gives 8 digits. A
        // shorter or failed read leaves the field empty.
        if (n > 5) snmpmgr_bytes_to_hex(hex, id + 5, n - 5);
        put_text(result, hex);
    }
}

void sspvar_snmpid_tag_default(const uint16_t* a, tag_result* result, http_request*) {
    char hex[13];
    if (a[0] == 3 && mac_hex(hex)) put_text(result, hex);
}

int ssphandler_snmp_id_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    constexpr const char* kTitle = "Create Engine ID";
    bool want_on = false, want_notify = false, global_form = false, select_seen = false, want_default = false;
    const char* text = "";
    uint8_t def_now = 0;
    {
        snmpmgr_guard g;
        def_now = snmpmgr_tables()->engineid_default;
    }
    // The refusals all lie in this loop, before the first write, so a bad field leaves tables and
    // agent as they were.
    for (int i = 0; i < ev->argc; ++i) {
        const char* name = ev->argv[2 * i];
        const char* value = ev->argv[2 * i + 1];
        if (std::strcmp(name, "global_form") == 0) global_form = true;
        else if (std::strcmp(name, "global_enable") == 0) want_on = true;
        else if (std::strcmp(name, "notify1") == 0) want_notify = true;
        else if (std::strcmp(name, "select_type") == 0) {
            select_seen = true;
            want_default = std::strcmp(value, "1") != 0;
        } else if (std::strcmp(name, "engine_id") == 0) {
            if (std::strlen(value) > ENGINEID_TEXT_MAX) return refuse(ev, r, kTitle, "Exceed max engineID length.");
            text = value;
            // For the new choice to count, select_type has to come before engine_id in the form;
            // without it the stored setting decides whether the digits are checked.
            const bool user_defined = select_seen ? !want_default : def_now == 0;
            if (user_defined && *text) {
                if (!all_hex(text)) return refuse(ev, r, kTitle, "Non hex character in the input string.");
                if (std::strlen(text) > ENGINEID_DIGITS_MAX) return refuse(ev, r, kTitle, "Exceed max engineID length.");
            }
        }
    }
    snmpmgr_guard g;
    snmpmgr_tables_t* t = snmpmgr_tables();
    // The agent's trap flag as it was before this form: the settings keep
    // the same flag, which the form sets below.
    int traps_now = 0, auth_now = 0;
    snmpmgr_notify_get(&traps_now, &auth_now);
    t->authtraps_on = 1;
    if (want_notify) t->traps_on = 1;
    if (select_seen) t->engineid_default = want_default ? 1 : 0;
    char engine_text[ENGINEID_TEXT_MAX + 1];
    std::snprintf(engine_text, sizeof engine_text, "%s", text);
    // The engine-ID page has no switches: without the global form's marker
    // SNMP and the notifications stay as they are.
    if (global_form) {
        // The tables are pushed or withdrawn on a change alone; posting the same state again skips
        // this.
        if (want_on != (t->snmp_on != 0)) {
            info("SET SNMP Global %s\n", want_on ? "Enabled" : "Disabled");
            t->snmp_on = want_on ? 1 : 0;
            if (want_on) snmpmgr_apply_all();
            else snmpmgr_unapply_all();
        }
        if (want_notify != (traps_now != 0)) {
            info("SET SNMP Notification %s\n", want_notify ? "Enabled" : "Disabled");
            snmpmgr_notify_set(want_notify ? 1 : 0, 1);
            if (want_notify && t->snmp_on) snmpmgr_trap_apply_all();
        }
    }
    char mac[13] = "";
    const bool have_mac = mac_hex(mac);
    // The default ID is made from the MAC address and overrides the posted text; without an
    // address the text becomes empty.
    if (t->engineid_default) std::snprintf(engine_text, sizeof engine_text, "%s", have_mac ? mac : "");
    const int n = snmpmgr_engineid_apply(engine_text);
    if (n >= 0) snmpmgr_engineid_store(engine_text, n);
    info("Setting EngineID: 0x800007e504%s\n", engine_text);
    save();
    return 0;
}

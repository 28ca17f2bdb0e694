// The time page: the clock from an SNTP server or set by hand, the time
// zone and daylight saving; the item "time" is saved only when a setting
// changed.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/log.h"
#include "core/settings.h"
#include "netservices/datetime.h"
#include "netservices/net_util.h"
#include "web/web_forms.h"
#include "web/web_time.h"

namespace {

// Keys for the request's store, told apart by address; their contents do not matter.
char time_key_date, time_key_server, time_key_result;

constexpr const char* TIME_ITEM = "time";
// The longest wait handed to sntp_sync_now, in seconds, by both the settings form and the update
// button.
constexpr int TIME_SNTP_WAIT_S = 5;
constexpr int TIME_SERVER_TEXT = 1024;

// The request's date and time, read once.
const struct tm* web_datetime_get(http_request* r) {
    // All date tags of a page must come from one reading. With a reading for each tag, an hour
    // taken at 10:59:59 and a minute taken at 11:00:00 would show 10:00.
    if (auto* tm = static_cast<const struct tm*>(httpd_reqdata_find(r, &time_key_date))) return tm;
    auto* tm = static_cast<struct tm*>(httpd_reqdata_alloc(r, &time_key_date, sizeof(struct tm)));
    if (!tm) return nullptr;
    *tm = {};
    // A failed reading is kept as a zeroed structure, so it is not tried again in this request.
    // The tags then show year 1900, month 1 and day 0.
    if (datetime_get(tm) != 0) *tm = {};
    return tm;
}

// Steps 1 and 2 of both forms: zone and daylight saving; true when one
// changed.
bool time_zone_and_daylight(const char* zone_text, int daylight) {
    // Each setter runs only when the value differs, so posting the same form twice does not ask
    // for a second save. An unreadable zone is skipped, and daylight saving is still handled.
    bool changed = false;
    uint32_t zone = 0;
    if (web_form_dec(zone_text, TIMEZONE_COUNT - 1, &zone) && zone != timezone_get() && timezone_set(zone) == 0)
        changed = true;
    if (daylight != daylight_saving_get() && daylight_saving_set(uint8_t(daylight)) == 0) changed = true;
    return changed;
}

}  // namespace

// The field count tells the two forms apart: 4 or 5 fields choose SNTP, 8 or 9 set the clock by
// hand. The odd one is the daylight box, which a browser sends only when it is ticked and which
// then shifts all later fields by one.
int settime_form_apply(const http_event* ev, settime_outcome* out) {
    *out = {};
    const int n = ev->argc;
    if (n == 4 || n == 5) {
        const int d = std::strcmp(web_form_name(ev, 0), "Daylight") == 0 ? 1 : 0;
        // With five fields and "Daylight" first, d is 1: zone at 1, server at 3, interval at 4.
        // Four fields that begin with "Daylight" would need five, so the form is ignored.
        if (n != d + 4) return 0;
        out->changed = time_zone_and_daylight(web_form_value(ev, d), d);
        const char* server = web_form_value(ev, d + 2);
        bool query = false;
        char current[TIME_SERVER_TEXT] = {};
        sntp_server_get(current, sizeof current);
        // Only a new server or polling being switched on asks for a query; a changed zone or
        // interval alone does not make the request wait for one.
        if (std::strcmp(current, server) != 0) {
            if (sntp_server_set(server) != 0) return -1;
            out->changed = query = true;
        }
        uint32_t interval = 0;
        if (web_form_dec(web_form_value(ev, d + 3), 0xffffffffu, &interval) && interval != sntp_interval_get() &&
            sntp_interval_set(interval) == 0)
            out->changed = true;
        if (sntp_enable_get() != 1 && sntp_enable_set(1) == 0) out->changed = query = true;
        if (query) {
            // Done last, when server, interval and polling are in place. The outcome of the query
            // is no error of the form; the page reads it later through sntp_last_result_get.
            out->queried = true;
            sntp_sync_now(server, TIME_SNTP_WAIT_S);
        }
        return 0;
    }
    if (n == 8 || n == 9) {
        const int d = n == 9 ? 1 : 0;
        out->changed = time_zone_and_daylight(web_form_value(ev, d), d);
        // Polling goes off before the clock is set, so that SNTP does not overwrite the time given
        // by hand.
        if (sntp_enable_get() == 1 && sntp_enable_set(0) == 0) out->changed = true;
        uint32_t v[6] = {};  // Mon, Day, Year, Hour, Min, Sec
        // Only upper limits are tested here. Combinations such as day 31 in a short month go on to
        // datetime_set, whose return value alone decides clock_set.
        const uint32_t max[6] = {12, 31, 2037, 23, 59, 59};
        // A field that fails ends the form with 0, and the zone, daylight and polling changes made
        // above still count as changed, so the handler saves them.
        for (int i = 0; i < 6; ++i)
            if (!web_form_dec(web_form_value(ev, d + 2 + i), max[i], &v[i])) return 0;  // the clock keeps running
        struct tm tm {};
        tm.tm_sec = int(v[5]);
        tm.tm_min = int(v[4]);
        tm.tm_hour = int(v[3]);
        tm.tm_mday = int(v[1]);
        // struct tm counts months from 0 and years from 1900: month 3 of 2024 becomes tm_mon 2 and
        // tm_year 124.
        tm.tm_mon = int(v[0]) - 1;
        tm.tm_year = int(v[2]) - 1900;
        out->clock_set = datetime_set(&tm) == 0;
        return 0;
    }
    return 0;
}

int ssphandler_settime_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    settime_outcome o{};
    if (settime_form_apply(ev, &o) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_WEB, "SNTP server refused");
        return web_error_page(ev, r, "Date and Time", "Invalid NTP server address!", " Retry ", "history.go(-1)");
    }
    if (o.changed) {
        settings_save_item(TIME_ITEM);
        log_text(LOG_LEVEL_INFO, LOG_WEB, "Time settings changed");
    }
    return 0;
}

int ssphandler_updatetime_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1) return 0;
    char server[TIME_SERVER_TEXT] = {};
    // Asks the stored server, not one from the form. The return is 0 whatever the query gives.
    if (sntp_server_get(server, sizeof server) == 0 && server[0]) sntp_sync_now(server, TIME_SNTP_WAIT_S);
    return 0;
}

// Results 0, 2 and 3 have no time to show and return early; every other result gets a lead text
// followed by the time in `last`.
void sntp_result_text(int result, int64_t last, char* out, size_t size) {
    switch (result) {
    case 0: std::snprintf(out, size, "N/A"); return;
    case 2: std::snprintf(out, size, "Invalid parameter(s)"); return;
    case 3: std::snprintf(out, size, "Host not found"); return;
    default: break;
    }
    const char* lead = result == 1 ? "OK at " : result == 4 || result == 5 ? "Connection failed at " : "Error at ";
    static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    // The board clock keeps local time already.
    const time_t t = time_t(last);
    struct tm tm {};
    // gmtime_r adds no zone offset, which would otherwise be counted twice. Result 1 with last = 5
    // gives "OK at Thu Jan 01 00:00:05 1970".
    gmtime_r(&t, &tm);
    std::snprintf(out, size, "%s%.3s %.3s %02d %02d:%02d:%02d %d\n", lead, kDays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
}

// Without a structure (no memory) tags 0 to 5 show 0; tags 6 and 7 do not depend on the clock.
void sspvar_time_tag_date(const uint16_t* args, tag_result* result, http_request* r) {
    const struct tm* tm = web_datetime_get(r);
    long v = 0;
    switch (args[0]) {
    case 0: v = tm ? tm->tm_year + 1900 : 0; break;
    case 1: v = tm ? tm->tm_mon + 1 : 0; break;
    case 2: v = tm ? tm->tm_mday : 0; break;
    case 3: v = tm ? tm->tm_hour : 0; break;
    case 4: v = tm ? tm->tm_min : 0; break;
    case 5: v = tm ? tm->tm_sec : 0; break;
    case 6: v = long(timezone_get()); break;
    case 7: v = daylight_saving_get(); break;
    default: break;
    }
    web_tag_int(result, v);
}

void sspvar_time_tag_sntp(const uint16_t* args, tag_result* result, http_request* r) {
    switch (args[0]) {
    case 8: web_tag_int(result, sntp_enable_get()); return;
    case 9: web_tag_int(result, long(sntp_interval_get())); return;
    case 11: {
        char server[TIME_SERVER_TEXT] = {};
        if (sntp_server_get(server, sizeof server) == 0) web_tag_escaped(result, r, &time_key_server, server, WEB_ESC_ATTR);
        return;
    }
    case 12: {
        // The longest lead, "Connection failed at ", has 21 characters and the time with its
        // newline 25 for a four-digit year, so 64 is enough.
        char text[64];
        sntp_result_text(sntp_last_result_get(), sntp_last_time_get(), text, sizeof text);
        result->type = TAG_STRING;
        // The local text ends with this block, so the result takes the pointer that
        // httpd_reqdata_text returns and not the buffer itself.
        result->value.text = httpd_reqdata_text(r, &time_key_result, text);
        return;
    }
    default: return;
    }
}

int ssploop_time_tag_zone(const uint16_t*, uint16_t counter, http_request*) {
    return counter < timezone_count() ? 1 : 0;
}

// Both tags take the zone number from args[1]: 6 gives the number and 10 the name. A zone without
// a name leaves the result untouched.
void sspvar_time_tag_zone(const uint16_t* args, tag_result* result, http_request* r) {
    if (args[0] == 6) {
        web_tag_int(result, args[1]);
        return;
    }
    if (args[0] == 10)
        if (const char* name = timezone_name_get(args[1])) web_tag_escaped(result, r, &time_key_result, name, WEB_ESC_HTML);
}

// Shows its body exactly once, for counter 0.
int ssploop_time_tag_once(const uint16_t*, uint16_t counter, http_request*) { return counter == 0 ? 1 : 0; }

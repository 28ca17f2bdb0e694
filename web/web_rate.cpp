// The bandwidth page (a port's ingress and egress rate limit) and the
// storm-control page (broadcast, multicast and unknown-unicast limits of
// one port or a range of ports). Rates are kbit/s, 0 no limit. Both save
// "rate" after a change; a failure shows the error page and saves nothing,
// while the calls made before it stay in effect.
#include <cstdio>

#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/system_name.h"
#include "managers/uport_map.h"
#include "web/web_forms.h"
#include "web/web_panel.h"
#include "web/web_qos.h"
#include "web/web_vlan.h"

// Both tag functions read args[0] as the tag code and args[1] as a loop counter from 0; the rate
// tags also read args[2], the place on the page.
void sspvar_rate_tag_value(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_storm_tag_value(const uint16_t* args, tag_result* result, http_request* request);

namespace {

// One choice of a rate drop-down. The page gets values and labels as two separate lists, so a
// row's position is what ties them together.
struct rate_row {
    uint32_t value;
    const char* label;
};
// A megabit counts as 1024 here: 1.500 Mbps is 1536, and 1 Gbps is 1000 x 1024 = 1024000. Row
// order is the order of both lists sent to the page.
constexpr rate_row rate_table[] = {
    {0, "No Limit"},        {64, "64 Kbps"},        {128, "128 Kbps"},      {256, "256 Kbps"},
    {512, "512 Kbps"},      {1024, "1 Mbps"},       {1536, "1.500 Mbps"},   {2048, "2 Mbps"},
    {3072, "3 Mbps"},       {4096, "4 Mbps"},       {5120, "5 Mbps"},       {6144, "6 Mbps"},
    {7168, "7 Mbps"},       {8192, "8 Mbps"},       {9216, "9 Mbps"},       {10240, "10 Mbps"},
    {20480, "20 Mbps"},     {30720, "30 Mbps"},     {40960, "40 Mbps"},     {51200, "50 Mbps"},
    {61440, "60 Mbps"},     {71680, "70 Mbps"},     {81920, "80 Mbps"},     {92160, "90 Mbps"},
    {102400, "100 Mbps"},   {204800, "200 Mbps"},   {409600, "400 Mbps"},   {614400, "600 Mbps"},
    {819200, "800 Mbps"},   {1024000, "1 Gbps"},
};
constexpr rate_row storm_rate_table[] = {
    {0, "No Limit"},  {64, "64 Kbps"},     {256, "256 Kbps"},     {1024, "1 Mbps"},
    {10240, "10 Mbps"}, {65536, "64 Mbps"}, {102400, "100 Mbps"}, {1024000, "1 Gbps"},
};

// Single bits, so that a type can be an OR of them: broadcast with multicast is 0x04 | 0x02 =
// 0x06.
constexpr int STORM_DLF = 0x01, STORM_MC = 0x02, STORM_BC = 0x04;
// flags is both what is written to the chip and what a read-back is matched against; short_name
// goes into log lines and shown into the page's table.
struct storm_type {
    int flags;
    const char* short_name;
    const char* shown;
};
// Types 1..5; index 0 stands for any other posted type.
constexpr storm_type storm_types[] = {
    {0, "", ""},
    {0, "", "Disabled"},
    {STORM_BC, "BC", "Broadcast only"},
    {STORM_BC | STORM_MC, "BC+MC", "Broadcast and known multicast"},
    {STORM_BC | STORM_DLF, "BC+DLF", "Broadcast and unknown unicast"},
    {STORM_BC | STORM_MC | STORM_DLF, "BC+MC+DLF", "Broadcast, multicast and unknown unicast"},
};

// The chosen port of each page in the request's store, under its handler's key.
const void* rate_key() { return reinterpret_cast<const void*>(&ssphandler_setrate_show_cgi); }
const void* storm_key() { return reinterpret_cast<const void*>(&ssphandler_storm_show_per_port_cgi); }

// When no storage is returned nothing is written, and chosen_get falls back to its default.
void chosen_set(http_request* r, const void* key, int port) {
    if (auto* p = static_cast<int*>(httpd_reqdata_alloc(r, key, sizeof(int)))) *p = port;
}
// Without a choice the pages show port 1; `settings` also takes 1 for -1.
int chosen_get(http_request* r, const void* key, bool settings) {
    auto* p = static_cast<int*>(httpd_reqdata_find(r, key));
    if (!p) return 1;
    // A stored -1 stays visible to callers that pass false. No counter + 1 can equal it, so the
    // port lists then mark no option as selected, while the settings tags describe port 1.
    return settings && *p == -1 ? 1 : *p;
}

int rate_error(http_event* ev, http_request* r, const char* title, const char* message) {
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

// Log lines name the gigabit ports G1 and G2, every other port by number.
bool port_is_g(int port, int* shown) {
    const int n = web_uport_count();
    // The last two ports are the gigabit ones: with 26 ports, 25 gives G1 and 26 gives G2. The n
    // >= 2 test keeps a one-port count from matching. `shown` is written on both paths, so callers
    // can print it either way.
    if (port >= n - 1 && port <= n && n >= 2) {
        *shown = port - n + 2;
        return true;
    }
    *shown = port;
    return false;
}

// The list of a table's labels (quoted) or values, joined by ",".
template <size_t K>
const char* table_text(const rate_row (&table)[K], bool labels) {
    size_t used = 0;
    web_port_text[0] = '\0';
    // snprintf returns the length it wanted to write, so after a cut `used` can reach or pass the
    // buffer size. Testing it here ends the loop before WEB_PORT_TEXT_SIZE - used could wrap
    // around.
    for (size_t i = 0; i < K && used < WEB_PORT_TEXT_SIZE; ++i) {
        const char* sep = i ? "," : "";
        used += labels ? size_t(std::snprintf(web_port_text + used, WEB_PORT_TEXT_SIZE - used, "%s\"%s\"", sep,
                                              table[i].label))
                       : size_t(std::snprintf(web_port_text + used, WEB_PORT_TEXT_SIZE - used, "%s%u", sep,
                                              table[i].value));
    }
    // The text lives in the shared web_port_text buffer and lasts only until the next function
    // here formats into it. The first two rows read "No Limit","64 Kbps" as labels and 0,64 as
    // values.
    return web_port_text;
}

// Takes a user port and maps it to the logical port the chip calls need. False means that either
// the mapping or the read failed; the burst size is read because the call returns it, then
// dropped.
bool port_rate(int port, bool egress, uint32_t* rate) {
    bcmx_lport_t lp = -1;
    uint32_t burst = 0;
    if (uport_to_ulpm(port, &lp) != 0) return false;
    return (egress ? bcmx_port_rate_egress_get(lp, rate, &burst) : bcmx_port_rate_ingress_get(lp, rate, &burst)) == 0;
}

// "No Limit", "%d kbps", or "--" when unreadable.
const char* rate_text(bool ok, uint32_t rate) {
    if (!ok) return "--";
    if (rate == 0) return "No Limit";
    // A rate of 512 becomes "512 kbps". This case uses the shared buffer, while the two above
    // return literals.
    std::snprintf(web_port_text, WEB_PORT_TEXT_SIZE, "%d %s", int(rate), "kbps");
    return web_port_text;
}

// The three storm-control calls of one logical port, in the page's order;
// the error page's message of the failing call, or none.
const char* storm_apply(bcmx_lport_t lp, int rate, int flags) {
    // Each call receives the whole flag set, not just the bit of its own kind: type 4 at 1024
    // passes (1024, 0x05) three times. The || skips the broadcast call once the multicast call has
    // failed.
    if (bcmx_rate_mcast_set(rate, flags, lp) != 0 || bcmx_rate_bcast_set(rate, flags, lp) != 0) {
        log_text(LOG_LEVEL_ERROR, WEB_LOG_RATE, "Set Storm: bcmx_rate_mcast_set failed.\n");
        return "bcmx_rate_mcast_set  failed";
    }
    if (bcmx_rate_dlfbc_set(rate, flags, lp) != 0) {
        log_text(LOG_LEVEL_ERROR, WEB_LOG_RATE, "Set Storm: bcmx_rate_dlfbc_set failed.\n");
        return "bcmx_rate_dlfbc_set  failed";
    }
    return nullptr;
}

// Shared by the single-port and the range branch of the storm handler; its return value is the
// handler's own.
int storm_unmapped(http_event* ev, http_request* r) {
    log_text(LOG_LEVEL_ERROR, WEB_LOG_RATE, "Convert from logical port to user port failed");
    return rate_error(ev, r, "Get Storm", "Convert from logical port to user port failed");
}

}  // namespace

// The outputs are written only on success, so callers must test the return value before using
// them.
int web_storm_port_get(int uport, int* type, int* limit) {
    bcmx_lport_t lp = -1;
    if (uport_to_ulpm(uport, &lp) != 0) return 0;
    int bits = 0, result = 0;
    // `own` is the flag that must be set in a read's result for its limit to count.
    struct {
        int (*get)(int*, int*, bcmx_lport_t);
        int own;
    } const reads[] = {{bcmx_rate_mcast_get, STORM_MC}, {bcmx_rate_dlfbc_get, STORM_DLF}, {bcmx_rate_bcast_get, STORM_BC}};
    // The order matters for the limit: a later read overwrites an earlier one, so broadcast wins
    // over unknown unicast, which wins over multicast.
    for (const auto& read : reads) {
        int l = 0, f = 0;
        if (read.get(&l, &f, lp) != 0) return 0;
        if (l != 0 && (f & read.own)) result = l;
        // Flags are collected even from a read whose limit is 0, so a type can be recognised
        // without a limit.
        bits |= f;
    }
    // Starting at 1 makes an all-clear flag set type 1, not the placeholder row 0. If the reads
    // together give 0x06 the type is 3; 0x02 alone matches no row and the function returns 0.
    for (int t = 1; t <= 5; ++t) {
        if (storm_types[t].flags == bits) {
            *type = t;
            *limit = result;
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- handlers

int ssphandler_setrate_show_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Nothing is read from or written to the chip here. The number is kept for the tags, and if it
    // maps to no port, port_rate fails and the rate tags for the chosen port leave their result
    // untouched.
    chosen_set(r, rate_key(), web_form_int(web_form_value(ev, 0)));
    return 0;
}

int ssphandler_storm_show_per_port_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // The "to" port is posted beside it; the page lists ports from P upward.
    chosen_set(r, storm_key(), web_form_int(web_form_value(ev, 0)));
    return 0;
}

// The posted fields are 0 port, 1 ingress rate and 2 egress rate. Each direction is read first and
// written only if it differs, with ingress completed before egress is looked at.
int ssphandler_setrate_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 2) return 0;
    const int port = web_form_int(web_form_value(ev, 0));
    bcmx_lport_t lp = -1;
    if (uport_to_ulpm(port, &lp) != 0) {
        log_text(LOG_LEVEL_ERROR, WEB_LOG_RATE, "Set Rate: Transfer user port number to logical port number failed.\n");
        return rate_error(ev, r, "Set Rate", "Transfer user port number to logical port number failed");
    }
    // Stored only once the port is known to map, so the tags show the port being changed.
    chosen_set(r, rate_key(), port);
    int shown = 0;
    const bool g = port_is_g(port, &shown);
    const uint32_t ingress = uint32_t(web_form_int(web_form_value(ev, 1)));
    uint32_t now = 0, burst = 0;
    if (bcmx_port_rate_ingress_get(lp, &now, &burst) != 0) {
        log_printf(LOG_LEVEL_ERROR, WEB_LOG_RATE,
                   g ? "Set Rate: Get Port #G%d ingress rate failed.\n" : "Set Rate: Get Port #%d ingress rate failed.\n",
                   shown);
        return rate_error(ev, r, "Set Rate", "Get ingress rate failed");
    }
    if (now != ingress) {
        // The rate is passed as the burst size too: 2048 sets both to 2048, and 0 clears both.
        if (bcmx_port_rate_ingress_set(lp, ingress, ingress) != 0) {
            log_printf(LOG_LEVEL_ERROR, WEB_LOG_RATE,
                       g ? "Set Rate: Set Port #G%d ingress rate failed.\n" : "Set Rate: Set Port #%d ingress rate failed.\n",
                       shown);
            return rate_error(ev, r, "Set Rate", "Set ingress rate failed");
        }
        if (ingress == 0)
            log_printf(LOG_LEVEL_INFO, WEB_LOG_RATE,
                       g ? "Set Port #G%d ingress rate no limit.\n" : "Set Port #%d ingress rate no limit.\n", shown);
        else
            log_printf(LOG_LEVEL_INFO, WEB_LOG_RATE,
                       g ? "Set Port #G%d ingress rate %dKbps.\n" : "Set Port #%d ingress rate %dKbps.\n", shown,
                       int(ingress));
    }
    const uint32_t egress = uint32_t(web_form_int(web_form_value(ev, 2)));
    if (bcmx_port_rate_egress_get(lp, &now, &burst) != 0) {
        log_text(LOG_LEVEL_ERROR, WEB_LOG_RATE, "Set Rate: Get egress rate failed.\n");
        return rate_error(ev, r, "Set Rate", "Get egress rate failed");
    }
    // The && leaves the egress setting alone when the posted rate equals the current one.
    if (now != egress && bcmx_port_rate_egress_set(lp, egress, egress) != 0) {
        log_text(LOG_LEVEL_ERROR, WEB_LOG_RATE, "Set Rate: Set egress rate failed.\n");
        return rate_error(ev, r, "Set Rate", "Set egress rate failed");
    }
    // Reached even when neither rate differed, since unchanged values are not treated as an error.
    settings_save_item("rate");
    return 0;
}

// The posted fields are 0 first port, 1 type, 2 rate and 3 last port. Equal ports take the
// single-port branch, different ones the range branch.
int ssphandler_storm_per_port_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    const int port = web_form_int(web_form_value(ev, 0));
    const int last = web_form_int(web_form_value(ev, 3));
    const int type = web_form_int(web_form_value(ev, 1));
    // Type 1 is "Disabled", so whatever rate was posted with it is ignored.
    const int rate = type == 1 ? 0 : web_form_int(web_form_value(ev, 2));
    // Keeps the index inside the table: a posted 9 uses row 0, whose flags are 0.
    const storm_type& st = storm_types[type >= 1 && type <= 5 ? type : 0];
    // Decides only the wording of the log line; the chip calls are made with the rate and flags in
    // either case.
    const bool no_limit = rate == 0 || st.flags == 0;
    chosen_set(r, storm_key(), port);
    if (port == last) {
        bcmx_lport_t lp = -1;
        if (uport_to_ulpm(port, &lp) != 0) return storm_unmapped(ev, r);
        // The mode records which branch ran last, 0 for a single port and 1 for a range; storm tag
        // 4 reads it back as the checkbox state. Here it changes only after the port has mapped.
        storm_mode_set(0);
        // storm_apply returns null on success, so the error page is sent only when there is a
        // message to show.
        if (const char* failed = storm_apply(lp, rate, st.flags)) return rate_error(ev, r, "Set Storm", failed);
        int shown = 0;
        const bool g = port_is_g(port, &shown);
        if (no_limit)
            log_printf(LOG_LEVEL_INFO, WEB_LOG_RATE,
                       g ? "Set storm control no limit for port G%d\n" : "Set storm control no limit for port %d\n",
                       shown);
        else
            log_printf(LOG_LEVEL_INFO, WEB_LOG_RATE,
                       g ? "Set storm control, %s %dKbps for port G%d\n" : "Set storm control, %s %dKbps for port %d\n",
                       st.short_name, rate, shown);
    } else {
        storm_mode_set(1);
        // The first port that maps to nothing ends the walk, so it never
        // runs past the board's last port.
        for (int p = port; p <= last; ++p) {
            bcmx_lport_t lp = -1;
            // With a range of 3 to 6 and port 5 unmapped, ports 3 and 4 already have their new
            // limits when the error page is returned, and the save below is not reached.
            if (uport_to_ulpm(p, &lp) != 0) return storm_unmapped(ev, r);
            if (const char* failed = storm_apply(lp, rate, st.flags)) return rate_error(ev, r, "Set Storm", failed);
        }
        if (no_limit)
            log_text(LOG_LEVEL_INFO, WEB_LOG_RATE, "Set storm control no limit for system\n");
        else
            log_printf(LOG_LEVEL_INFO, WEB_LOG_RATE, "Set storm control, %s %dKbps for system\n", st.short_name, rate);
    }
    // The same settings item as on the bandwidth page.
    settings_save_item("rate");
    return 0;
}

// ---------------------------------------------------------------- tags

int ssploop_rate_tag_once(const uint16_t*, uint16_t c, http_request*) { return c == 0; }

void sspvar_rate_tag_value(const uint16_t* args, tag_result* result, http_request* r) {
    const int code = args[0], counter = args[1], place = args[2];
    // h is the first half rounded up, so two side-by-side tables cover all ports: with 25 ports h
    // is 13, and the second table starts at port 14.
    const int n = web_uport_count(), h = n - n / 2;
    // The loop port of the table; other places read logical port 0.
    const int loop_port = place == 10 ? counter + 1 : place == 12 ? counter + h + 1 : 0;
    // A loop port of 0 goes straight to logical port 0 without the user-port mapping, which
    // port_rate would require.
    auto loop_rate = [loop_port](bool egress, uint32_t* rate) {
        if (loop_port != 0) return port_rate(loop_port, egress, rate);
        uint32_t burst = 0;
        return (egress ? bcmx_port_rate_egress_get(0, rate, &burst) : bcmx_port_rate_ingress_get(0, rate, &burst)) == 0;
    };
    uint32_t rate = 0;
    switch (code) {
    case 1: web_tag_const(result, table_text(rate_table, true)); return;
    case 2: web_tag_const(result, table_text(rate_table, false)); return;
    case 3:
    case 4:
        // Code 4 is egress and code 3 ingress. If the rate cannot be read, the result stays as the
        // caller passed it.
        if (port_rate(chosen_get(r, rate_key(), true), code == 4, &rate)) web_tag_int(result, long(rate));
        return;
    case 5: web_tag_int(result, chosen_get(r, rate_key(), false)); return;
    case 6: web_tag_const(result, counter + 1 == chosen_get(r, rate_key(), false) ? "selected" : ""); return;
    case 7:
    // The rate itself is not used; the read only tests whether the port answers. If it does not,
    // the tag opens an HTML comment, hiding the markup that follows up to the comment's end.
    case 8: web_tag_const(result, loop_rate(true, &rate) ? "" : "<!--"); return;
    case 9:
    case 11: {
        // The read needs its own statement: rate_text takes the rate by value, and as arguments of
        // one call the two could be evaluated in the wrong order, passing the old 0.
        const bool ok = loop_rate(code == 11, &rate);
        web_tag_const(result, rate_text(ok, rate));
        return;
    }
    default: web_tag_const(result, ""); return;
    }
}

void sspvar_storm_tag_value(const uint16_t* args, tag_result* result, http_request* r) {
    // The loop counter starts at 0 and ports at 1, so p is the port that the loop tags describe.
    const int code = args[0], p = args[1] + 1;
    const int chosen = chosen_get(r, storm_key(), false);
    int type = 0, limit = 0;
    switch (code) {
    case 0: web_tag_const(result, table_text(storm_rate_table, true)); return;
    case 1: web_tag_const(result, table_text(storm_rate_table, false)); return;
    case 2:
        if (web_storm_port_get(chosen_get(r, storm_key(), true), &type, &limit)) web_tag_int(result, limit);
        return;
    case 3: web_tag_int(result, chosen); return;
    case 4: {
        int mode = 0;
        // mode starts at 0, so the box stays unchecked unless the call stores something else.
        storm_mode_get(&mode);
        web_tag_const(result, mode != 0 ? "checked" : "");
        return;
    }
    case 5:
        if (web_storm_port_get(chosen_get(r, storm_key(), true), &type, &limit)) web_tag_int(result, type);
        return;
    case 6:
        // Both formats take the same two arguments, the option's value and its text, so p is
        // passed twice.
        std::snprintf(web_port_text, WEB_PORT_TEXT_SIZE,
                      p == chosen ? "<OPTION value=%d selected>%d</OPTION>" : "<OPTION value=%d>%d</OPTION>", p, p);
        web_tag_const(result, web_port_text);
        return;
    case 7:
        // Builds the "to" list: with port 5 chosen, counters 0 to 3 give empty text and counter 4
        // gives the first option. A chosen 0 gives an empty list, and -1 lets every port through.
        if (p < chosen || chosen == 0) {
            web_tag_const(result, "");
            return;
        }
        std::snprintf(web_port_text, WEB_PORT_TEXT_SIZE, "<OPTION value=%d>%d</OPTION>", p, p);
        web_tag_const(result, web_port_text);
        return;
    case 8:
        // A successful read gives a type from 1 to 5, so the table index is in range.
        if (web_storm_port_get(p, &type, &limit)) web_tag_const(result, storm_types[type].shown);
        return;
    case 9:
        if (!web_storm_port_get(p, &type, &limit)) return;
        // A disabled port has no limit to show, so it gets dashes instead of "0 kbps".
        if (type == 1) {
            web_tag_const(result, "--");
            return;
        }
        std::snprintf(web_port_text, WEB_PORT_TEXT_SIZE, "%d %s", limit, "kbps");
        web_tag_const(result, web_port_text);
        return;
    default: web_tag_const(result, ""); return;
    }
}

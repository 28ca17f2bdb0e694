// The QoS pages: "CoS Settings" (802.1p priority to queue), "Queue
// Settings" (scheduling mode and weights), "Advanced QoS" (QoS mode, DSCP
// and IP-precedence maps) and "Port Based QoS". Every successful change
// saves "qos" at once; a failure shows the error page and saves nothing,
// while the entries applied before it stay in effect.
#include <arpa/inet.h>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_auth_cosq.h"
#include "managers/qosmgr.h"
#include "web/web_forms.h"
#include "web/web_panel.h"
#include "web/web_qos.h"
#include "web/web_vlan.h"

namespace {

// The 802.1p priority field has three bits, so its values are 0 to 7.
constexpr int QOS_PRIORITIES = 8;
// The scheduling call's weight array: one entry per queue, the chip has 4.
constexpr int QOS_MAX_QUEUES = 8;
// These mode numbers travel unchanged between the form's option values and the bcmx scheduling
// calls, so they must stay those the calls expect.
constexpr int QOS_SCHED_STRICT = 1;
constexpr int QOS_SCHED_WRR = 3;
// Sets the number of rows of ssploop_cos_tag_weight and is what tag code 16 prints.
constexpr int QOS_WEIGHT_MAX = 15;

struct named_value {
    int value;
    const char* name;
};
constexpr named_value qos_modes[] = {{0, "Disabled"}, {1, "DSCP"}, {2, "IP Precedence"}};
// Row and value differ here: row 1 is mode 3. The tags must therefore compare and print the value
// from the table and never the row number.
constexpr named_value sched_modes[] = {{QOS_SCHED_STRICT, "Strict Priority"},
                                       {QOS_SCHED_WRR, "Weighted Round Robin"}};

// The queue count of the last request that read it; 4 until the first.
int qos_queue_count = 4;

int qos_error(http_event* ev, http_request* r, const char* title, const char* message) {
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

// Starts from 0, so "Disabled" is what shows if the manager leaves the variable unset.
int qos_mode_now() {
    int mode = 0;
    qosmgr_mode_get(&mode);
    return mode;
}

// The array behind `weights` needs QOS_MAX_QUEUES entries, whatever number of queues is in use. On
// false the outputs must not be used.
bool sched_read(int* mode, int* weights, int* delay) {
    if (bcmx_cosq_sched_get(mode, weights, delay) == 0) return true;
    log_text(LOG_LEVEL_ERROR, WEB_LOG_QOS, "bcmx_cosq_sched_get : failed");
    return false;
}

// The queue of a priority for the pages; false (logged) when unreadable.
bool map_read(int priority, int* queue) {
    if (bcmx_cosq_mapping_get(priority, queue) == 0) return true;
    log_text(LOG_LEVEL_ERROR, WEB_LOG_QOS, "bcmx_cosq_mapping_get : failed");
    return false;
}

}  // namespace

// Splits a comma-separated list into numbers. The work is done on a copy, because each comma is
// overwritten to end its piece. Answers the count of numbers found, or -1 when the text is too
// long or holds more than `max` of them; a null text is an empty list and gives 0.
int web_qos_list_parse(const char* text, int* values, int max) {
    std::array<char, WEB_QOS_LIST_SIZE> copy{};
    const size_t length = text ? strnlen(text, copy.size()) : 0;
    // A length equal to the array's size would leave no room for the ending zero, so the longest
    // accepted text is one character shorter.
    if (length >= copy.size()) return -1;
    if (length) std::memcpy(copy.data(), text, length);
    // All entries are cleared first because the callers apply every entry and not just the ones
    // found: "3,1" for eight priorities gives 3, 1 and then six times 0.
    for (int i = 0; i < max; ++i) values[i] = 0;
    int count = 0;
    char* piece = copy.data();
    for (;;) {
        char* comma = std::strchr(piece, ',');
        if (comma) *comma = '\0';
        // An empty piece is skipped and takes up no place, so "1,,2" gives 1 and 2 with a count of
        // 2, and a comma at the end does no harm.
        if (*piece) {
            // By now the first `max` values are already filled in, so on -1 the caller must ignore
            // the array.
            if (count >= max) return -1;
            values[count++] = web_form_int(piece);
        }
        if (!comma) return count;
        piece = comma + 1;
    }
}

// The queue count, read from the switch once per request and kept in the
// request's store under this tag's key; clamped to the weight array.
void sspvar_cos_tag_value(const uint16_t* args, tag_result* result, http_request* request);
int web_cosq_count_get(http_request* request) {
    const void* key = reinterpret_cast<const void*>(&sspvar_cos_tag_value);
    // Without a request there is no store, and the switch is read on every call.
    if (request) {
        if (auto* kept = static_cast<int*>(httpd_reqdata_find(request, key))) return *kept;
    }
    int n = 0;
    // A failed read keeps the count of the last good one. A good one is forced into 1 to 8, so 0
    // becomes 1 and 12 becomes 8; code that indexes a weight array by queue depends on that upper
    // bound.
    if (bcmx_cosq_config_get(&n) == 0) qos_queue_count = n < 1 ? 1 : n > QOS_MAX_QUEUES ? QOS_MAX_QUEUES : n;
    if (request) {
        // If the store gives no memory the count is still returned, and the next tag just reads
        // the switch again.
        if (auto* kept = static_cast<int*>(httpd_reqdata_alloc(request, key, sizeof(int)))) *kept = qos_queue_count;
    }
    return qos_queue_count;
}

// ---------------------------------------------------------------- handlers

int ssphandler_cos_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    // The list names a queue for each priority by position: "1,0" sends priority 0 to queue 1 and
    // priority 1 to queue 0. The missing ones go to queue 0, as the parser clears them.
    int queues[QOS_PRIORITIES];
    if (web_qos_list_parse(web_form_value(ev, 0), queues, QOS_PRIORITIES) < 0)
        return qos_error(ev, r, "Apply queue change for 802.1p", "index >= MAX_PRIORITY_NUM");
    for (int p = 0; p < QOS_PRIORITIES; ++p) {
        if (bcmx_cosq_mapping_set(p, queues[p]) != 0) {
            log_text(LOG_LEVEL_WARNING, WEB_LOG_QOS, "QoS Map Set : Can't set cos queue map!");
            return qos_error(ev, r, "QoS Map Set", "Can't set cos queue map!");
        }
    }
    char line[LOG_TEXT_MAX + 1];
    int used = std::snprintf(line, sizeof line, "QoS Map Set :");
    // snprintf answers the length it would have needed, so after a cut `used` can be larger than
    // the buffer. The size test ends the loop then, before the subtraction in the next call could
    // wrap around to a huge size.
    for (int p = 0; p < QOS_PRIORITIES && used > 0 && size_t(used) < sizeof line; ++p)
        used += std::snprintf(line + used, sizeof line - size_t(used), " priority = %d map to queue %d,", p, queues[p]);
    log_text(LOG_LEVEL_INFO, WEB_LOG_QOS, line);
    settings_save_item("qos");
    return 0;
}

int ssphandler_queue_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    int mode = 0, delay = 0;
    int weights[QOS_MAX_QUEUES] = {};
    // The present settings are read first because the set call takes mode, weights and delay
    // together: the delay and any weight the form does not post go back as they were. The mode
    // read here is replaced by the posted one.
    if (bcmx_cosq_sched_get(&mode, weights, &delay) != 0) {
        log_text(LOG_LEVEL_WARNING, WEB_LOG_QOS, "QoS Map Set : Can't get scheduling mode!");
        return qos_error(ev, r, "QoS Map Set", "Can't get scheduling mode!");
    }
    mode = web_form_int(web_form_value(ev, 0));
    // Weights are taken from the form only for weighted round robin; with any other mode the ones
    // just read are written back unchanged.
    if (mode == QOS_SCHED_WRR) {
        const int count = web_cosq_count_get(r);
        // Field 0 is the mode, so the weights start at 1, and no more fields are looked at than
        // there are queues. The queue comes from the field's name and not from its position: "w2"
        // with the value 5 sets weights[2] = 5. The bound count - 1 is at most 7 and keeps the
        // index inside the array.
        for (int i = 1; i <= count && i < ev->argc; ++i) {
            const char* name = web_form_name(ev, i);
            uint32_t queue = 0;
            // A name that numbers no queue of the switch is ignored.
            if (name[0] == 'w' && web_form_dec(name + 1, uint32_t(count - 1), &queue))
                weights[queue] = web_form_int(web_form_value(ev, i));
        }
    }
    // On failure the error page is returned before the save.
    if (bcmx_cosq_sched_set(mode, weights, delay) != 0) {
        log_text(LOG_LEVEL_WARNING, WEB_LOG_QOS, "QoS Map Set : Can't set scheduling mode!");
        return qos_error(ev, r, "QoS Map Set", "Can't set scheduling mode!");
    }
    settings_save_item("qos");
    log_text(LOG_LEVEL_INFO, WEB_LOG_QOS,
             mode == QOS_SCHED_STRICT ? "QoS Map Set : queue mode = Strict Priority"
                                      : "QoS Map Set : queue mode = Weight Round-Robin");
    return 0;
}

int ssphandler_qos_enhance_mode_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    const int mode = web_form_int(web_form_value(ev, 0));
    qosmgr_mode_set(mode);
    settings_save_item("qos");
    static constexpr const char* names[] = {"ENHANCE_MODE_DISABLED", "ENHANCE_MODE_DSCP_BASED_QOS",
                                            "ENHANCE_MODE_TOS_BASED_QOS"};
    // Guards the index into the names, since the posted number can be anything.
    if (mode >= 0 && mode <= 2)
        log_printf(LOG_LEVEL_INFO, WEB_LOG_QOS, "QoS Enhancement Set : mode = %s", names[mode]);
    else
        log_text(LOG_LEVEL_ERROR, WEB_LOG_QOS, "QoS Enhancement Set : mode = UNKNOWN");
    return 0;
}

namespace {

// One of the three list forms: at most `max` entries, each applied by
// `apply`, which answers 0 on failure.
struct qos_list_form {
    // A function instead of a number, because the port count is known only at run time while the
    // forms are constants.
    int (*max)();
    // The index counts from 0, also for ports.
    int (*apply)(int index, int value);
    const char* title;
    const char* too_many;
    const char* failed;
    const char* done;
};

// The shared path of the three forms: parse the list, apply every entry in order, then save and
// log once. The first entry that fails ends the loop before the save. A list shorter than `max` is
// not refused; the entries it leaves out are applied as 0.
int qos_list_post(const qos_list_form& form, http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    std::array<int, QOSMGR_PORTS> values{};
    const int max = form.max();
    // One array serves all three forms, so a list that would not fit in QOSMGR_PORTS entries ends
    // here, before the parser could write past the end.
    if (max < 0 || max > int(values.size())) return 0;
    if (web_qos_list_parse(web_form_value(ev, 0), values.data(), max) < 0)
        return qos_error(ev, r, form.title, form.too_many);
    for (int i = 0; i < max; ++i)
        if (form.apply(i, values[size_t(i)]) == 0) return qos_error(ev, r, form.title, form.failed);
    settings_save_item("qos");
    log_text(LOG_LEVEL_INFO, WEB_LOG_QOS, form.done);
    return 0;
}

// The lambdas capture nothing and so convert to the plain function pointers of the struct. The
// manager's setter is used directly because it already follows the rule that 0 means failure.
constexpr qos_list_form dscp_form{[] { return QOSMGR_DSCP_POINTS; }, qosmgr_dscp_base_set_by_index,
                                  "Apply priority change for DSCP based QoS", "index >= MAX_QOS_DSCP_BASE_NUM",
                                  "qosmgr_dscp_base_set_by_index failed",
                                  "QoS Enhancement Set : change DSCP based qos map"};
constexpr qos_list_form tos_form{[] { return QOSMGR_PRECEDENCES; }, qosmgr_tos_base_set_by_index,
                                 "Apply priority change for TOS based QoS", "index >= MAX_QOS_TOS_BASE_NUM",
                                 "qosmgr_tos_base_set_by_index failed",
                                 "QoS Enhancement Set : change TOS based qos map"};
// The manager answers a negative code when the chip cannot be reached:
// a failure as well.
constexpr qos_list_form port_form{web_uport_count,
                                  [](int i, int v) { return qos_port_mod_priority_by_index(i, v) == 1 ? 1 : 0; },
                                  "Apply priority change for port based QoS", "index >= webutil_show_error",
                                  "qos_port_mod_priority_by_index failed",
                                  "QoS Enhancement Set : change port based qos map"};

}  // namespace

int ssphandler_qos_enhance_dscp_cgi(http_event* ev, http_request* r) { return qos_list_post(dscp_form, ev, r); }
int ssphandler_qos_enhance_tos_cgi(http_event* ev, http_request* r) { return qos_list_post(tos_form, ev, r); }
int ssphandler_qos_enhance_port_cgi(http_event* ev, http_request* r) { return qos_list_post(port_form, ev, r); }

// ---------------------------------------------------------------- tags

int ssploop_cos_tag_priority(const uint16_t*, uint16_t c, http_request*) { return c < QOS_PRIORITIES; }
int ssploop_cos_tag_sched(const uint16_t*, uint16_t c, http_request*) { return c < 2; }
// The count comes from the request's store after the first read, so the loop does not go to the
// switch for every row and its length stays the same throughout the page.
int ssploop_cos_tag_queue(const uint16_t*, uint16_t c, http_request* r) { return c < web_cosq_count_get(r); }
int ssploop_cos_tag_weight(const uint16_t*, uint16_t c, http_request*) { return c < QOS_WEIGHT_MAX; }
int ssploop_cos_tag_once(const uint16_t*, uint16_t c, http_request*) { return c == 0; }
// Uses the board's fixed queue count, whereas ssploop_cos_tag_queue follows the count configured
// in the switch.
int ssploop_cos_tag_queue_number(const uint16_t*, uint16_t c, http_request*) { return c < board_info.cosq_count; }
int ssploop_qos_tag_mode(const uint16_t*, uint16_t c, http_request*) { return c < 3; }

// A loop used as a condition: row 0 decides whether the section appears, and row 1 ends it. Code 0
// appears only in DSCP mode and code 1 only in IP precedence mode; 27 and 28 stay hidden, and
// other codes appear once.
int ssploop_qos_tag_section(const uint16_t* args, uint16_t c, http_request*) {
    if (c != 0) return 0;
    switch (args[0]) {
    case 0: return qos_mode_now() == 1;
    case 1: return qos_mode_now() == 2;
    case 27:
    case 28: return 0;
    default: return 1;
    }
}

int ssploop_qos_tag_dscp(const uint16_t* args, uint16_t c, http_request*) {
    // Code 2 runs over every point in one column. Code 8 runs over half of them, for tables that
    // show two points side by side; sspvar_qos_tag_dscp adds the other half for the second column.
    return args[0] == 2 ? c < QOSMGR_DSCP_POINTS : args[0] == 8 ? c < QOSMGR_DSCP_POINTS / 2 : 0;
}
int ssploop_qos_tag_tos(const uint16_t* args, uint16_t c, http_request*) {
    return args[0] == 2 ? c < QOSMGR_PRECEDENCES : args[0] == 8 ? c < QOSMGR_PRECEDENCES / 2 : 0;
}
int ssploop_qos_tag_ip(const uint16_t* args, uint16_t c, http_request*) {
    // Code 2 covers every slot of the table, code 29 only as many rows as there are entries.
    return args[0] == 2 ? c < QOSMGR_IP_ENTRIES : args[0] == 29 ? c < qosmgr_ip_base_cnt_get() : 0;
}
int ssploop_qos_tag_ipentries(const uint16_t* args, uint16_t c, http_request*) {
    if (c != 0) return 0;
    // Code 31 appears only when at least one entry exists; other codes appear once in any case.
    return args[0] == 31 ? qosmgr_ip_base_cnt_get() > 0 : 1;
}

void sspvar_cos_tag_value(const uint16_t* args, tag_result* result, http_request* r) {
    // args[0] picks what is printed and args[1] is the row of the surrounding loop. The table
    // lookups check the row first, and a row outside the table leaves the result as it came.
    const int code = args[0], row = args[1];
    switch (code) {
    case 5:
        if (row < 3) web_tag_int(result, qos_modes[row].value);
        return;
    case 6:
        if (row < 3) web_tag_const(result, qos_mode_now() == qos_modes[row].value ? "selected" : "");
        return;
    case 7:
        if (row < 3) web_tag_const(result, qos_modes[row].name);
        return;
    case 13: {
        // An unreadable priority shows queue 0 (logged) so the script stays valid.
        char* out = web_port_text;
        for (int p = 0; p < QOS_PRIORITIES; ++p) {
            int q = 0;
            if (!map_read(p, &q) || q < 0 || q > 9) q = 0;
            // Digit p goes to position 2p and its separator to 2p + 1, so priority 7 puts its
            // digit at 14 and the ending zero at 15, sixteen bytes in all. This works only with
            // one digit per queue, which is why a queue above 9 was turned into 0.
            out[2 * p] = char('0' + q);
            out[2 * p + 1] = p + 1 < QOS_PRIORITIES ? ',' : '\0';
        }
        web_tag_const(result, out);
        return;
    }
    case 14:
    case 15:
    case 17: web_tag_const(result, "false"); return;
    case 16: web_tag_int(result, QOS_WEIGHT_MAX); return;
    case 18: {
        int mode = 0, delay = 0, weights[QOS_MAX_QUEUES] = {};
        if (!sched_read(&mode, weights, &delay)) return;
        const int count = web_cosq_count_get(r);
        size_t used = 0;
        web_port_text[0] = '\0';
        for (int q = 0; q < count; ++q) {
            // Strict priority does not use weights, so each queue shows 1 and four queues give
            // "1,1,1,1"; otherwise the values read from the switch are printed.
            const unsigned w = mode == QOS_SCHED_STRICT ? 1u : unsigned(weights[q]);
            used += size_t(std::snprintf(web_port_text + used, WEB_PORT_TEXT_SIZE - used, "%s%u", q ? "," : "", w));
        }
        // Keeps the list at two numbers or more: a single queue under strict priority gives "1,0".
        if (count == 1) std::snprintf(web_port_text + used, WEB_PORT_TEXT_SIZE - used, ",0");
        web_tag_const(result, web_port_text);
        return;
    }
    case 19: web_tag_int(result, web_cosq_count_get(r)); return;
    case 20:
        if (row < 2) web_tag_int(result, sched_modes[row].value);
        return;
    case 21: {
        // No row is marked when the mode cannot be read.
        int mode = 0, delay = 0, weights[QOS_MAX_QUEUES] = {};
        if (row < 2 && sched_read(&mode, weights, &delay))
            web_tag_const(result, mode == sched_modes[row].value ? "selected" : "");
        return;
    }
    case 22:
        if (row < 2) web_tag_const(result, sched_modes[row].name);
        return;
    case 23: {
        static constexpr const char* labels[] = {"1", "2", "3", "4"};
        if (row < 4) web_tag_const(result, labels[row]);
        return;
    }
    case 24: {
        const int count = web_cosq_count_get(r);
        // A single queue is neither lowest nor highest and gets no mark. With four queues, row 0
        // is marked low and row 3 high.
        if (count == 1) return;
        web_tag_const(result, row == 0 ? "&nbsp;&nbsp;(Low)" : row == count - 1 ? "&nbsp;&nbsp;(High)" : "");
        return;
    }
    case 25: web_tag_int(result, row); return;
    case 26:
    case 33: web_tag_int(result, row + 1); return;
    case 34:
        // Rows count from 0, so the row marked is the one whose number plus one equals the queue
        // count: row 3 for four queues.
        if (row + 1 == web_cosq_count_get(r)) web_tag_const(result, "selected");
        return;
    default: return;
    }
}

void sspvar_cos_tag_priority_queue(const uint16_t* args, tag_result* result, http_request*) {
    // Code 2 prints the priority itself; any other code prints its queue, and an unreadable
    // mapping prints nothing.
    if (args[1] == 2) {
        web_tag_int(result, args[0]);
        return;
    }
    int q = 0;
    if (map_read(args[0], &q)) web_tag_int(result, q);
}

namespace {

// The DSCP and precedence number tags: the value of the row, printed as an
// integer (a2 = 3) or with two digits.
void qos_number_tag(const uint16_t* args, tag_result* result, int second_half) {
    // Codes 2 and 9 print the row, and code 10 the second column, half the table further on: with
    // 64 points, row 5 becomes 5 + 32 = 37.
    const int v = args[1] == 2 || args[1] == 9 ? args[0] : args[1] == 10 ? args[0] + second_half : 0;
    if (args[2] == 3) {
        web_tag_int(result, v);
        return;
    }
    std::snprintf(web_port_text, WEB_PORT_TEXT_SIZE, "%02d", v);
    web_tag_const(result, web_port_text);
}

}  // namespace

void sspvar_qos_tag_dscp(const uint16_t* args, tag_result* result, http_request*) {
    qos_number_tag(args, result, QOSMGR_DSCP_POINTS / 2);
}
void sspvar_qos_tag_tos(const uint16_t* args, tag_result* result, http_request*) {
    qos_number_tag(args, result, QOSMGR_PRECEDENCES / 2);
}

void sspvar_qos_tag_dscp_queue(const uint16_t* args, tag_result* result, http_request*) {
    int q = 0;
    // The manager's getters answer 1 on success, unlike the bcmx calls in this file, where success
    // is 0.
    if (args[1] == 4 && qosmgr_dscp_base_get_by_index(args[0], &q) == 1) web_tag_int(result, q);
}
void sspvar_qos_tag_tos_queue(const uint16_t* args, tag_result* result, http_request*) {
    int q = 0;
    if (args[1] == 4 && qosmgr_tos_base_get_by_index(args[0], &q) == 1) web_tag_int(result, q);
}

void sspvar_qos_tag_port_priority(const uint16_t* args, tag_result* result, http_request*) {
    if (args[1] != 4) return;
    // h is half the ports rounded up. The index counts from 0 and the code in args[2] moves it to
    // another column: with 26 ports h is 13, so row 0 becomes 13 (port 14) for code 10, 12 (port
    // 13) for code 11, and 24 (port 25, the first of the last two) for code 12. Other codes use
    // the row as it is.
    const int n = web_uport_count(), h = n - n / 2;
    int index = args[0];
    switch (args[2]) {
    case 10: index += h; break;
    case 11: index += h - 1; break;
    case 12: index += n - 2; break;
    default: break;
    }
    int value = 0;
    // An index for which the manager has no port leaves the result as it came.
    if (qosmgr_port_priority_get_by_index(index, &value) != 1) return;
    web_tag_const(result, value == 1 ? "checked" : "");
}

void sspvar_qos_tag_ip_entry(const uint16_t* args, tag_result* result, http_request*) {
    uint32_t addr = 0, mask = 0;
    int priority = 0;
    // A slot without an entry prints nothing, whichever column was asked for.
    if (qosmgr_ip_base_get_by_index(args[0], &addr, &mask, &priority) != 1) return;
    auto dotted = [result](uint32_t a) {
        // htonl puts the address into network byte order before it is turned into text; without
        // it, a little-endian board would show the four numbers reversed.
        web_ipv4_to_text(web_port_text, htonl(a));
        web_tag_const(result, web_port_text);
    };
    switch (args[1]) {
    case 28: dotted(addr); return;
    case 32: dotted(mask); return;
    case 4: web_tag_int(result, priority); return;
    case 30:
        // The entry's number counts from 1; a 3 in args[2] asks for the plain number, anything
        // else for two digits.
        if (args[2] == 3) {
            web_tag_int(result, args[0] + 1);
        } else {
            std::snprintf(web_port_text, WEB_PORT_TEXT_SIZE, "%02d", args[0] + 1);
            web_tag_const(result, web_port_text);
        }
        return;
    default: return;
    }
}

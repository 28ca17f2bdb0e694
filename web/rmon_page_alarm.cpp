// The RMON alarm, event and event-log pages: the free-index create, the
// forms that write a row's columns while it is under creation and then
// make it valid, the deletes, and the tags of the lists and forms.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/log.h"
#include "web/rmon_pages.h"

using namespace rmonweb;

// Each loop function doubles as a key: the row it keeps under key() of itself is the row the
// variable tags look up later in the same request. A loop and its tags therefore have to name the
// same function.
int ssploop_rmonalarm_tag_index(const uint16_t* args, uint16_t c, http_request* r);
int ssploop_rmonevent_tag_index(const uint16_t* args, uint16_t c, http_request* r);
int ssploop_rmoneventlog_tag_index(const uint16_t* args, uint16_t c, http_request* r);

namespace {

// a1 of the form tags: the row the create or modify handler chose.
constexpr uint16_t FORM_ROW = 0xddd0;

// Indexed by the column's own value. Slot 0 is an empty filler, so 1 gives "Absolute" and 2 gives
// "Delta".
const char* const kSampleTypes[] = {"", "Absolute", "Delta"};
const char* const kStartups[] = {"", "Rising", "Falling", "Rising/Falling"};
// Values 1 to 4 pick the names after "(other)". The "Checked" test of the event tags relies on the
// same numbering.
const char* const kEventTypes[] = {"(other)", "None", "Log", "SNMP-Trap", "Log-&-Trap"};
// By etherStats column minus 2.
const char* const kCounters[] = {"(Unasigned)",          "DropEvents",          "Octects",
                                 "Packets",              "BroadcastPkts",       "MulticastPkts",
                                 "CRCAlignErrors",       "UndersizePkts",       "OversizePkts",
                                 "Fragments",            "Jabbers",             "Collisions",
                                 "Pkts64Octects",        "Pkts65to127Octects",  "Pkts128to255Octects",
                                 "Pkts256to511Octects",  "Pkts512to1023Octects", "Pkts1024to1518Octects",
                                 "(other)"};

// N is deduced from the table passed in, so the bound follows the table when entries are added. A
// value past the end gives an empty string: name_of(kSampleTypes, 3) returns "".
template <size_t N>
const char* name_of(const char* const (&names)[N], uint32_t v) {
    return v < N ? names[v] : "";
}

// The row a form or list tag shows: on the forms the handler's (modify
// first), otherwise the loop's.
int row_of(http_request* r, uint16_t a1, const void* create_key, const void* modify_key, const void* loop_key,
           bool* modifying) {
    *modifying = false;
    if (a1 == FORM_ROW) {
        // -1 marks "nothing kept", so an index of 0 kept by the modify handler still counts as a
        // row here.
        const int m = kept(r, modify_key, -1);
        if (m >= 0) {
            *modifying = true;
            return m;
        }
        const int c = kept(r, create_key, -1);
        if (c >= 0) return c;
    }
    // A form tag also falls through to this line when neither handler has kept a row. Without a
    // loop row either, the result is 0.
    return kept(r, loop_key, 0);
}

// The etherStats counter and port an alarm variable names: counter 1-17
// and its port, 18 for any other object, 0 when unset.
void variable_parts(const uint32_t* oid, uint16_t n, int* counter, int* port) {
    *counter = 0, *port = 0;
    // An empty identifier and the two-arc 0.0 both count as unset, which leaves counter and port
    // at 0.
    if (n == 0 || (n == 2 && oid[0] == 0 && oid[1] == 0)) return;
    static const uint32_t kPrefix[10] = {1, 3, 6, 1, 2, 1, 16, 1, 1, 1};
    // The reverse of alarm_variable. With at least 7 ports, 1.3.6.1.2.1.16.1.1.1.5.7 has column 5
    // and port 7 and gives counter 3, "Packets", on port 7. An identifier of another length,
    // prefix or column ends up as 18.
    if (n == 12 && std::memcmp(oid, kPrefix, sizeof kPrefix) == 0 && oid[10] >= 3 && oid[10] <= 19 && oid[11] >= 1 &&
        int(oid[11]) <= uport_count()) {
        *counter = int(oid[10]) - 2;
        *port = int(oid[11]);
        return;
    }
    *counter = 18;
}

// One column a form writes: a number, a string or an object identifier;
// a SKIP keeps what the row has.
struct column_write {
    // The kind decides which of the fields below is read: number for NUMBER, text for TEXT, oid
    // with oid_len for OID. The others are ignored.
    enum kind_t { SKIP, NUMBER, TEXT, OID } kind;
    // Counted from 1 as in the MIB. The probe and the log lines use the same number minus 1.
    uint32_t column;
    const char* message;  // of the error page when the probe refuses it
    int32_t number;
    // Borrowed, like oid below: both point into the handler's locals, which stay alive because
    // modify_row runs before the handler returns.
    const char* text;
    const uint32_t* oid;
    // A length of 0 in an OID entry means that no valid variable could be built. modify_row turns
    // it into a refusal instead of a write.
    uint16_t oid_len;
};

// The modify steps the alarm and event forms share: the row goes under
// creation, its columns are written in order up to the first refusal (the
// row then stays under creation: out of the list, reused by the next
// create), and it is made valid again; "rmon" is saved only then.
int modify_row(http_event* ev, http_request* r, uint32_t group, uint32_t status_column, uint32_t index,
               const column_write* writes, size_t count, const char* handler, const char* title, const char* what,
               const char* status_message) {
    rmon_row_status_set(group, 1, index, 3);
    // Nothing is rolled back on a refusal. If the third entry is refused, the first two columns
    // already hold their new values and the later ones keep their old values.
    for (size_t i = 0; i < count; ++i) {
        const column_write& w = writes[i];
        uint32_t error = 0;
        switch (w.kind) {
            // error stays 0, so the loop goes on to the next column.
            case column_write::SKIP: break;
            case column_write::NUMBER: error = write_int(group, w.column, index, w.number); break;
            case column_write::TEXT: error = write_text(group, w.column, index, w.text); break;
            case column_write::OID:
                // An empty identifier never reaches the probe. It is reported as a wrong value, so
                // the user gets the same error page as for a variable the probe turns down.
                error = w.oid_len ? write_oid(group, w.column, index, w.oid, w.oid_len) : uint32_t(RMON_ERR_WRONGVALUE);
                break;
        }
        if (error) {
            // var_id is the zero-based number that the write helpers pass to the probe, so column
            // 4 is logged as 3.
            log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s, var_id=%d, rmonp set failed!", handler, int(w.column - 1));
            return error_page(ev, r, title, w.message);
        }
    }
    // A row the probe will not make valid is no success either.
    if (rmon_row_status_set(group, 1, index, 1) != 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s, var_id=%d, rmonp set failed!", handler, int(status_column - 1));
        return error_page(ev, r, title, status_message);
    }
    log_printf(LOG_LEVEL_INFO, LOG_RMON, "%s index=%d, entry modified!\n", what, int(index));
    // Reached only once every column was accepted and the row is valid, so a half-written row does
    // not trigger a save.
    save();
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- alarm handlers

int ssphandler_rmonlite_alarm_create_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // create_row keeps the index it chose under this handler's key, where row_of finds it for the
    // form tags. Row indexes start at 1, which leaves 0 free to mean failure.
    if (create_row(r, key(ssphandler_rmonlite_alarm_create_cgi), G_ALARM, ALARM_STATUS_COL) == 0) {
        log_text(LOG_LEVEL_WARNING, LOG_RMON, "Alarm row creation failed!!!\n");
        return error_page(ev, r, "RMON Alarm Table create", "Fail on creating New Alarm entry!");
    }
    return 0;
}

// Serves two requests. With fewer than two arguments it only records which row the form should
// show; with the full form it also writes the columns through modify_row.
int ssphandler_rmonlite_alarm_modify_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    alarm_form f;
    alarm_form_read(ev, &f);
    // Kept before the argument count is looked at, because the form tags need the row in both
    // cases. Its presence also makes row_of report "modifying", which selects the "Modify, Index"
    // heading.
    keep(r, key(ssphandler_rmonlite_alarm_modify_cgi), f.index);
    // The list's index link: the form of the row, nothing changes.
    if (ev->argc < 2) return 0;
    // An unassigned interface or counter, or "(other)", keeps the variable
    // the row has.
    uint32_t oid[RMON_OID_MAX] = {};
    // 0 and 18 are the counters that variable_parts reports for an unset and for a foreign
    // variable. Posting such a form back unchanged must not replace an object the page cannot
    // express.
    const bool keep_variable = f.port == 0 || f.counter == 0 || f.counter == 18;
    // Also 0 when the port or counter is out of range. As keep_variable is then false, the entry
    // stays an OID write with length 0 and modify_row refuses it.
    const uint16_t oid_len = keep_variable ? 0 : alarm_variable(f.port, f.counter, oid);
    using W = column_write;
    // The order decides which message the user sees, since the first refusal ends the writes: a
    // refused interval hides a bad sample type behind it. Each message has to stay with its
    // column. Column 5 is not among them; tag 17 only displays it.
    const W writes[] = {
        {W::NUMBER, 2, "Set the RMON_Alarm.Interval failed!", f.interval, nullptr, nullptr, 0},
        {keep_variable ? W::SKIP : W::OID, 3, "Set the RMON_Alarm.Variable failed!", 0, nullptr, oid, oid_len},
        {W::NUMBER, 4, "Set the RMON_Alarm.SampleType failed!", f.sample_type, nullptr, nullptr, 0},
        {W::NUMBER, 6, "Set the RMON_Alarm.StartupAlarm failed!", f.startup, nullptr, nullptr, 0},
        {W::NUMBER, 7, "Set the RMON_Alarm.RisingThreshold failed!", f.rising, nullptr, nullptr, 0},
        {W::NUMBER, 8, "Set the RMON_Alarm.FallingThreshold failed!", f.falling, nullptr, nullptr, 0},
        {W::NUMBER, 9, "Set the RMON_Alarm.RisingEventIndex failed!", f.rising_event, nullptr, nullptr, 0},
        {W::NUMBER, 10, "Set the RMON_Alarm.FallingEventIndex failed!", f.falling_event, nullptr, nullptr, 0},
        {W::TEXT, 11, "Set the RMON_Alarm.Owner failed!", 0, f.owner, nullptr, 0},
    };
    return modify_row(ev, r, G_ALARM, ALARM_STATUS_COL, uint32_t(f.index), writes, std::size(writes),
                      "ssphandler_rmonlite_alarm_modify_cgi", "RMON Alarm Table Set", "Alarm",
                      "Set the RMON_Alarm.Status failed!");
}

namespace {
// Shared by the alarm and event deletes, which differ only in group and title. The title serves
// both as the log prefix and as the heading of the error page.
int delete_row(http_event* ev, http_request* r, uint32_t group, const char* title) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Stricter than form_number, which the modify forms use: form_index answers -1 for 0, for text
    // that is not a decimal number and for values beyond the index limit.
    const int index = form_index(ev, 0);
    if (index < 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s: invalid index\n", title);
        return error_page(ev, r, title, "Invalid index!");
    }
    // 4 is the RMON entry status "invalid", which is how a control row is removed. The save comes
    // after it, so that the row is gone from the table before the settings are stored.
    rmon_row_status_set(group, 1, uint32_t(index), 4);
    save();
    return 0;
}
}  // namespace

int ssphandler_rmonlite_alarm_delete_cgi(http_event* ev, http_request* r) {
    return delete_row(ev, r, G_ALARM, "RMON Alarm Table delete");
}

// ---------------------------------------------------------------- event handlers

int ssphandler_rmonlite_event_create_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Works like the alarm create: the chosen index is kept under this handler's key even if the
    // probe then refuses the row.
    if (create_row(r, key(ssphandler_rmonlite_event_create_cgi), G_EVENT, EVENT_STATUS_COL) == 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s row creation failed!!!\n", "ssphandler_rmonlite_event_create_cgi");
        return error_page(ev, r, "RMON Event Table create", "Fail on creating New Event entry!");
    }
    return 0;
}

// Follows the alarm modify handler: a lone index only selects the row for the form, and the posted
// form is then written in one pass.
int ssphandler_rmonlite_event_modify_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    event_form f;
    event_form_read(ev, &f);
    keep(r, key(ssphandler_rmonlite_event_modify_cgi), f.index);
    // Without this return, following the index link would overwrite the row with the empty fields
    // of event_form.
    if (ev->argc < 2) return 0;
    using W = column_write;
    // The type goes first, although its column number is higher than the description's. If the
    // probe refuses the type, none of the texts has been changed.
    const W writes[] = {
        {W::NUMBER, 3, "Set the RMON_Event.EventType failed!", f.type, nullptr, nullptr, 0},
        {W::TEXT, 2, "Set the RMON_Event.Description failed!", 0, f.description, nullptr, 0},
        {W::TEXT, 4, "Set the RMON_Event.Community failed!", 0, f.community, nullptr, 0},
        {W::TEXT, 6, "Set the RMON_Event.Owner failed!", 0, f.owner, nullptr, 0},
    };
    return modify_row(ev, r, G_EVENT, EVENT_STATUS_COL, uint32_t(f.index), writes, std::size(writes),
                      "ssphandler_rmonlite_event_modify_cgi", "RMON Event Table Set", "Event",
                      "Set the RMON_Event.Status failed!");
}

int ssphandler_rmonlite_event_delete_cgi(http_event* ev, http_request* r) {
    return delete_row(ev, r, G_EVENT, "RMON Event Table delete");
}

int ssphandler_rmonlite_eventlog_index_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // The event number is stored unchecked. The log loop below tests it before using it as an
    // index.
    keep(r, key(ssphandler_rmonlite_eventlog_index_cgi), form_number(ev, 0));
    return 0;
}

// ---------------------------------------------------------------- loops

int ssploop_rmonalarm_tag_index(const uint16_t*, uint16_t c, http_request* r) {
    // c tells the walk whether this is the first pass. The walk shows valid rows only, so a row
    // left under creation by a failed modify stays out of the list.
    return walk_rows(r, key(ssploop_rmonalarm_tag_index), c, G_ALARM, ALARM_STATUS_COL, true,
                     "ssploop_rmonalarm_tag_index", LOG_LEVEL_INFO);
}

int ssploop_rmonevent_tag_index(const uint16_t*, uint16_t c, http_request* r) {
    // Same walk as for alarms, but read errors are logged as warnings instead of information.
    return walk_rows(r, key(ssploop_rmonevent_tag_index), c, G_EVENT, EVENT_STATUS_COL, true,
                     "ssploop_rmonevent_tag_index", LOG_LEVEL_WARNING);
}

int ssploop_rmoneventlog_tag_index(const uint16_t*, uint16_t c, http_request* r) {
    // The event whose log is shown comes from the index handler of the same request, not from the
    // loop's arguments.
    const int event = kept(r, key(ssphandler_rmonlite_eventlog_index_cgi), 0);
    // No event was chosen, or the number is not usable as an index: the list stays empty.
    if (event <= 0) return 0;
    // Walks column 2 of the log table within this one event. The log index found is kept under the
    // loop's key, and the log tags combine it with the event to name an entry.
    return walk_data(r, key(ssploop_rmoneventlog_tag_index), c, G_EVENT, 2, 2, uint32_t(event),
                     "ssploop_rmoneventlog_tag_index");
}

// ---------------------------------------------------------------- variable tags

void sspvar_rmonalarm_tag_ssi(const uint16_t* a, tag_result* res, http_request* r) {
    static const char* const kTag = "sspvar_rmonalarm_tag_ssi";
    bool modifying = false;
    // a[1] selects where the row comes from and a[0] which field of it to print.
    const int row = row_of(r, a[1], key(ssphandler_rmonlite_alarm_create_cgi), key(ssphandler_rmonlite_alarm_modify_cgi),
                           key(ssploop_rmonalarm_tag_index), &modifying);
    const uint32_t index = uint32_t(row);
    uint32_t v = 0;
    switch (a[0]) {
        case 6: web_tag_const(res, "3600"); return;
        case 8:
        case 10: web_tag_const(res, "65536"); return;
        // Prints the kept row number without asking the probe, so it also works when the row
        // cannot be read.
        case 13: web_tag_int(res, row); return;
        case 12:
            if (modifying) put_fmt(res, "Modify, Index %02d", row);
            else web_tag_const(res, "Create New Alarm");
            return;
        case 7:
        case 9:
        case 11:
        case 4:
        case 5:
        case 17: {
            // Six number tags differ only in their column: 7 reads 2, 9 reads 7, 11 reads 8, 4
            // reads 9, 5 reads 10 and 17 reads 5. The last arm catches everything else, so a new
            // case label without its own arm would print column 5.
            const uint32_t column = a[0] == 7 ? 2 : a[0] == 9 ? 7 : a[0] == 11 ? 8 : a[0] == 4 ? 9 : a[0] == 5 ? 10 : 5;
            // The cast restores the sign: a threshold read as 0xFFFFFFFF is printed as -1.
            if (tag_u32(kTag, G_ALARM, 1, column, index, &v, res, true)) web_tag_int(res, int32_t(v));
            return;
        }
        case 2:
        case 3:
        case 16:
        case 18: {
            // Tags 2 and 16 share the sample type column, 3 and 18 the startup column. The tags
            // below 16 print the raw number, the others its name.
            const uint32_t column = a[0] == 2 || a[0] == 16 ? 4 : 6;
            // The last argument decides what a failed read leaves behind: 0 for the number tags,
            // nothing for the names. An SNMP error prints its own text in either case.
            if (!tag_u32(kTag, G_ALARM, 1, column, index, &v, res, a[0] < 16)) return;
            if (a[0] < 16) web_tag_int(res, int32_t(v));
            else web_tag_const(res, column == 4 ? name_of(kSampleTypes, v) : name_of(kStartups, v));
            return;
        }
        case 0:
        case 1:
        case 15: {
            rmon_inst at(G_ALARM, 1, 3, index);
            uint32_t oid[RMON_OID_MAX] = {};
            uint16_t n = 0;
            // Tags 0 and 1 print numbers and fall back to 0. Tag 15 prints a name and has no such
            // fallback.
            if (!tag_read(kTag, at, RMON_ASN_OBJECT_ID, oid, RMON_OID_MAX, &n, res, a[0] != 15)) return;
            int counter = 0, port = 0;
            variable_parts(oid, n, &counter, &port);
            if (a[0] == 0) web_tag_int(res, port);
            else if (a[0] == 1) web_tag_int(res, counter);
            else if (counter == 0 || counter == 18) web_tag_const(res, kCounters[counter]);
            else if (port == uport_count() - 1) put_fmt(res, "%s.%s", kCounters[counter], "G1");
            else if (port == uport_count()) put_fmt(res, "%s.%s", kCounters[counter], "G2");
            else put_fmt(res, "%s.%d", kCounters[counter], port);
            return;
        }
        case 14:
        case 19: {
            char owner[TEXT_MAX + 1];
            // On failure tag_string has already dealt with the tag's output, so the caller only
            // has to return.
            if (!tag_string(kTag, G_ALARM, 11, index, owner, res)) return;
            if (a[0] == 19) {
                // The placeholder for an empty owner bypasses put_text, which would run the entity
                // through the escaper.
                if (*owner) put_text(res, owner);
                else web_tag_const(res, "&nbsp;");
                return;
            }
            // Inside an input element: quoted, escaped.
            if (!*owner) return;
            // A buffer apart from tag_text is needed, because put_fmt prints into tag_text and
            // must not read its argument from there.
            char quoted[TAG_BUFFER_MAX];
            // The 16 bytes held back leave room for the 8 characters of value="" that put_fmt
            // adds, so a long escaped owner cannot push the closing quote out of the buffer.
            web_escape_attr(quoted, sizeof quoted - 16, owner);
            put_fmt(res, "value=\"%s\"", quoted);
            return;
        }
        default:
            // Any selector without a case reads column 1, the row's index as the probe reports it.
            if (tag_u32(kTag, G_ALARM, 1, 1, index, &v, res, true)) web_tag_int(res, int32_t(v));
            return;
    }
}

void sspvar_rmonevent_tag_ssi(const uint16_t* a, tag_result* res, http_request* r) {
    static const char* const kTag = "sspvar_rmonevent_tag_ssi";
    bool modifying = false;
    // The same choice of row as for the alarm tags, with the event handlers and the event loop as
    // keys.
    const int row = row_of(r, a[1], key(ssphandler_rmonlite_event_create_cgi), key(ssphandler_rmonlite_event_modify_cgi),
                           key(ssploop_rmonevent_tag_index), &modifying);
    const uint32_t index = uint32_t(row);
    uint32_t v = 0;
    switch (a[0]) {
        case 0: web_tag_int(res, row); return;
        case 5:
            if (modifying) put_fmt(res, "Modify, Index %02d", row);
            else web_tag_const(res, "Create New Event");
            return;
        case 13:
        case 1:
        case 6:
        case 7:
        case 8:
        case 9:
            // One read of the type column serves all six tags. Tags 6 to 9 each stand for one
            // type, the selector minus 5: for a row of type 3, tag 8 prints "Checked" and 6, 7 and
            // 9 print a blank.
            if (!tag_u32(kTag, G_EVENT, 1, 3, index, &v, res, a[0] == 13)) return;
            if (a[0] == 13) web_tag_int(res, int32_t(v));
            else if (a[0] == 1) web_tag_const(res, name_of(kEventTypes, v));
            else web_tag_const(res, v == uint32_t(a[0] - 5) ? "Checked" : " ");
            return;
        case 2:
            if (tag_u32(kTag, G_EVENT, 1, 5, index, &v, res, false)) put_ticks(res, v);
            return;
        case 3:
        case 12:
        case 14:
        case 11:
        case 10:
        case 4: {
            // Tags 3 and 11 read the owner, 14 and 10 the community, 12 and 4 the description.
            const uint32_t column = a[0] == 3 || a[0] == 11 ? 6 : a[0] == 14 || a[0] == 10 ? 4 : 2;
            char text[TEXT_MAX + 1];
            if (!tag_string(kTag, G_EVENT, column, index, text, res)) return;
            if (a[0] == 10 || a[0] == 11) {
                // An empty text gives no value attribute at all.
                if (!*text) return;
                char quoted[TAG_BUFFER_MAX];
                // Keeps the same reserve as the alarm owner for the characters around the value.
                web_escape_attr(quoted, sizeof quoted - 16, text);
                put_fmt(res, "value=\"%s\"", quoted);
            } else if (*text || a[0] == 4) {
                // Tag 4 comes here with an empty text too and prints nothing, whereas 3, 12 and 14
                // get the placeholder.
                put_text(res, text);
            } else {
                web_tag_const(res, "&nbsp;");
            }
            return;
        }
        default:
            if (tag_u32(kTag, G_EVENT, 1, 1, index, &v, res, true)) web_tag_int(res, int32_t(v));
            return;
    }
}

void sspvar_rmoneventlog_tag_ssi(const uint16_t* a, tag_result* res, http_request* r) {
    static const char* const kTag = "sspvar_rmoneventlog_tag_ssi";
    const int event = kept(r, key(ssphandler_rmonlite_eventlog_index_cgi), 0);
    // Together with the event this names one log entry. It changes with each pass of the loop, so
    // the tags have to run inside the loop body.
    const uint32_t log_index = uint32_t(kept(r, key(ssploop_rmoneventlog_tag_index), 0));
    if (a[0] == 0) {
        web_tag_int(res, event);
        return;
    }
    if (a[0] == 2) {
        web_tag_int(res, long(log_index));
        return;
    }
    uint32_t v = 0;
    if (a[0] == 4) {
        // Log entries have two indexes, the event and the number within its log, hence the longer
        // instance.
        rmon_inst at(G_EVENT, 2, 4, uint32_t(event), log_index);
        char text[TEXT_MAX + 1] = {};
        uint16_t n = 0;
        if (!tag_read(kTag, at, RMON_ASN_OCTET_STR, text, uint16_t(TEXT_MAX), &n, res, false)) return;
        // An octet string arrives with a length and no terminator. The read is limited to
        // TEXT_MAX, which leaves the last byte of the buffer for the zero.
        text[n <= TEXT_MAX ? n : TEXT_MAX] = 0;
        if (*text) put_text(res, text);
        else web_tag_const(res, "&nbsp;");
        return;
    }
    // Selector 3 reads the entry's time, and the remaining selectors read column 1.
    rmon_inst at(G_EVENT, 2, a[0] == 3 ? 3 : 1, uint32_t(event), log_index);
    if (!tag_read(kTag, at, RMON_ASN_INTEGER, &v, 4, nullptr, res, a[0] != 3)) return;
    if (a[0] == 3) put_ticks(res, v);
    else web_tag_int(res, int32_t(v));
}

// The "rmon" configure commands and "rmon-counter", their running-config
// generators, and the reads the "show rmon" forms share with them. Rows are
// created, enabled and deleted with `rmon_row_status_set`; columns are
// written with `rmonprobe_var_set` (commit) and read as instances
// (rmon/rmon_inst.h).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_rmon.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/log.h"
#include "rmon/rmon.h"
#include "rmon/rmon_inst.h"

namespace rmon_cmds {

// RMON group numbers from the MIB. Statistics rows are indexed by port number, while alarm and
// event rows use the index typed in the command.
constexpr uint32_t kStats = 1, kAlarm = 3, kEvent = 9;
constexpr uint32_t kIndexLimit = 65536;  // a walk past the largest index ends
constexpr uint16_t kTextMax = 127;       // owner, description and community
constexpr uint16_t kOidMax = 13;

// Columns (RFC numbering) and their var_id (column - 1) in the probe.
enum : uint32_t {
    // Writes pass these less one, so EV_COL_TYPE, 3, reaches the probe as var_id 2; reads use them
    // unchanged. Column 5, the time the event last fired, has no name because nothing here sets or
    // prints it.
    EV_COL_INDEX = 1, EV_COL_DESC = 2, EV_COL_TYPE = 3, EV_COL_COMMUNITY = 4, EV_COL_OWNER = 6, EV_COL_STATUS = 7,
};
enum : int {
    // These are already var_ids, so a read adds one to get the column: AL_VAR_STATUS, 11, is
    // column 12. The gap at 4 is the last sampled value, which the probe keeps and the command
    // does not write.
    AL_VAR_INDEX = 0, AL_VAR_INTERVAL = 1, AL_VAR_VARIABLE = 2, AL_VAR_SAMPLE = 3, AL_VAR_STARTUP = 5,
    AL_VAR_RISING = 6, AL_VAR_FALLING = 7, AL_VAR_RISING_EVENT = 8, AL_VAR_FALLING_EVENT = 9, AL_VAR_OWNER = 10,
    AL_VAR_STATUS = 11,
};

// Row actions of `rmon_row_status_set`.
enum : int { ROW_VALID = 1, ROW_CREATE = 2, ROW_DELETE = 4 };

// Choice values of the alarm command.
constexpr int kCounterChoices = 17;
// The alarm command's keywords share one run of numbers: 0 to 16 choose the counter, 17 and 18 the
// sample type, 19 to 21 the startup alarm. rmon_alarm turns them into MIB values with fixed
// offsets and gen_alarm reverses those offsets, so a change to the numbering has to be made in
// both.
constexpr int kSampleAbsolute = 17, kSampleDelta = 18;
constexpr int kStartRising = 19, kStartAll = 21;

// Reads the status of exactly this row. A failed read and any state other than valid both give
// false, so a row still under creation counts as absent: it passes the collision tests and cannot
// serve as an alarm's event.
bool row_valid(uint32_t group, uint32_t status_column, uint32_t index) {
    rmon_inst at(group, 1, status_column, index);
    uint32_t s = 0;
    return rmon_inst_read_u32(at, 1, &s).ok() && s == RMON_STATUS_VALID;
}

// A committed write; the probe reports a refusal in the error word.
bool write(uint32_t group, int var_id, uint32_t index, oid_val v) {
    uint32_t err = 0;
    int r = rmonprobe_var_set(group, 1, uint32_t(var_id), index, &v, RMON_ACTION_COMMIT, &err);
    return r == 0 && err == RMON_ERR_NONE;
}
// The probe is handed the address of this call's own parameter, which stays good only until the
// call returns.
bool write_int(uint32_t group, int var_id, uint32_t index, uint32_t value) {
    return write(group, var_id, index, {RMON_ASN_INTEGER, 4, &value});
}
bool write_text(uint32_t group, int var_id, uint32_t index, const char* text) {
    // Longer text is cut without notice: 200 characters are sent with length 127. The length goes
    // beside the pointer, so the cut needs no terminator.
    size_t n = std::strlen(text);
    return write(group, var_id, index, {RMON_ASN_OCTET_STR, uint16_t(n > kTextMax ? kTextMax : n),
                                        const_cast<char*>(text)});
}

// ---------------------------------------------------------------- commands

int rmon_event(xcmd_ctx* ctx) {
    // All arguments are fetched before the probe is touched, so a missing one returns its error
    // code with no row created. Refusals by the probe return 0 instead.
    uint32_t index = 0, type = 0;
    char *desc = nullptr, *community = nullptr, *owner = nullptr;
    if (int r = xcmd_arg_get(ctx, 0, &index)) return r;
    if (int r = xcmd_arg_get(ctx, 1, &desc)) return r;
    if (int r = xcmd_arg_get(ctx, 2, &type)) return r;
    if (int r = xcmd_arg_get(ctx, 3, &community)) return r;
    if (int r = xcmd_arg_get(ctx, 4, &owner)) return r;
    // An existing valid event is never overwritten; it has to be deleted before its index can be
    // used again.
    if (row_valid(kEvent, EV_COL_STATUS, index)) {
        cons_printf("Warning: Index collision, please select another one!");
        return 0;
    }
    // Creation comes first so that the column writes have a row to land in. ROW_VALID is set only
    // after all four are accepted, so a row that stops halfway is not reported as valid by
    // row_valid.
    rmon_row_status_set(kEvent, 1, index, ROW_CREATE);
    if (!write_int(kEvent, EV_COL_TYPE - 1, index, type)) {
        cons_printf("error!");
        return 0;
    }
    // A later failure leaves the row under creation; "rmon del" removes it.
    if (!write_text(kEvent, EV_COL_DESC - 1, index, desc)) return 0;
    if (!write_text(kEvent, EV_COL_COMMUNITY - 1, index, community)) return 0;
    if (!write_text(kEvent, EV_COL_OWNER - 1, index, owner)) return 0;
    rmon_row_status_set(kEvent, 1, index, ROW_VALID);
    return 0;
}

// The alarm command's port text: its user port, or 0 for a text naming none.
int alarm_port(const char* text) {
    // With 26 ports of which 2 are gigabit, "1" to "24" give 1 to 24, "g1" gives 25 and "g2" gives
    // 26, while "25" gives 0 because a gigabit port has to be named with its g.
    const int n = board_info.uport_count, g = board_info.gig_port_count;
    if (!text || !text[0]) return 0;
    // The test of text[1] first lets a one-character text through, since its second character is
    // the terminator.
    if (text[1] && (text[1] < '0' || text[1] > '9')) return 0;
    if ((text[0] < '0' || text[0] > '9') && text[0] != 'g') return 0;
    if (std::strcmp(text, "g1") == 0) return n - 1;
    if (std::strcmp(text, "g2") == 0) return n;
    int p = 0;
    for (const char* c = text; *c >= '0' && *c <= '9'; ++c) p = p * 10 + (*c - '0');
    // Texts such as "g" or "g3" pass the checks above but name no port, so a leading g gives 0
    // here. The range test also turns "0" away.
    return text[0] == 'g' || p < 1 || p > n - g ? 0 : p;
}

// Index 0 means that the threshold fires no event, so it needs no row. For any other index the
// warning is printed here and the caller only has to stop.
bool event_missing(uint32_t event_index) {
    if (event_index == 0 || row_valid(kEvent, EV_COL_STATUS, event_index)) return false;
    cons_printf("Warning: Inexistent event index %d !\n", int(event_index));
    return true;
}

// Checks the choices, port, events and index before creating anything, then fills the row column
// by column and makes it valid last.
int rmon_alarm(xcmd_ctx* ctx) {
    uint32_t index = 0, interval = 0, rising = 0, falling = 0, rising_event = 0, falling_event = 0;
    int counter = 0, sample = 0, start = 0;
    char *port_text = nullptr, *owner = nullptr;
    if (int r = xcmd_arg_get(ctx, 0, &index)) return r;
    if (int r = xcmd_arg_get(ctx, 5, &interval)) return r;
    if (int r = xcmd_arg_get(ctx, 6, &port_text)) return r;
    if (int r = xcmd_arg_get(ctx, 7, &counter)) return r;
    if (int r = xcmd_arg_get(ctx, 8, &sample)) return r;
    if (int r = xcmd_arg_get(ctx, 9, &start)) return r;
    if (int r = xcmd_arg_get(ctx, 10, &rising)) return r;
    if (int r = xcmd_arg_get(ctx, 11, &falling)) return r;
    if (int r = xcmd_arg_get(ctx, 12, &rising_event)) return r;
    if (int r = xcmd_arg_get(ctx, 13, &falling_event)) return r;
    if (int r = xcmd_arg_get(ctx, 4, &owner)) return r;
    // The offsets applied further down hold only inside these ranges; a counter of 17, for
    // instance, would name column 20, past the packet counters offered.
    if (counter < 0 || counter >= kCounterChoices || sample < kSampleAbsolute || sample > kSampleDelta ||
        start < kStartRising || start > kStartAll)
        return XCMD_E_CHOICE;
    const int port = alarm_port(port_text);
    if (!port) {
        cons_printf("Warning: WRONG interface number entered!");
        return 0;
    }
    // The rising event is checked first, and if it is missing the falling one is not looked at, so
    // one warning appears at most.
    if (event_missing(rising_event) || event_missing(falling_event)) return 0;
    if (row_valid(kAlarm, AL_VAR_STATUS + 1, index)) {
        cons_printf("Warning: Alarm index collision, please select another one!");
        return 0;
    }
    rmon_row_status_set(kAlarm, 1, index, ROW_CREATE);
    // Names the statistics counter to sample: etherStatsEntry, then the column, then the port as
    // row index. Counter choice 2 on port 5 becomes 1.3.6.1.2.1.16.1.1.1.5.5. gen_alarm reads the
    // last two numbers back from positions 10 and 11.
    uint32_t variable[12] = {1, 3, 6, 1, 2, 1, 16, 1, 1, 1, uint32_t(counter + 3), uint32_t(port)};
    // In order; the first refused write leaves the row under creation.
    int failed = -1;
    // The chain stops at the first refusal and keeps its var_id for the log. Choices shrink to MIB
    // values on the way: sample 17 or 18 becomes 1 (absolute) or 2 (delta), and start 19 to 21
    // becomes 1 to 3 (rising, falling, either).
    if (!write_int(kAlarm, AL_VAR_INTERVAL, index, interval)) failed = AL_VAR_INTERVAL;
    else if (!write(kAlarm, AL_VAR_VARIABLE, index, {RMON_ASN_OBJECT_ID, 12, variable})) failed = AL_VAR_VARIABLE;
    else if (!write_int(kAlarm, AL_VAR_SAMPLE, index, uint32_t(sample - 16))) failed = AL_VAR_SAMPLE;
    else if (!write_int(kAlarm, AL_VAR_STARTUP, index, uint32_t(start - 18))) failed = AL_VAR_STARTUP;
    else if (!write_int(kAlarm, AL_VAR_RISING, index, rising)) failed = AL_VAR_RISING;
    else if (!write_int(kAlarm, AL_VAR_FALLING, index, falling)) failed = AL_VAR_FALLING;
    else if (!write_int(kAlarm, AL_VAR_RISING_EVENT, index, rising_event)) failed = AL_VAR_RISING_EVENT;
    else if (!write_int(kAlarm, AL_VAR_FALLING_EVENT, index, falling_event)) failed = AL_VAR_FALLING_EVENT;
    else if (!write_text(kAlarm, AL_VAR_OWNER, index, owner)) failed = AL_VAR_OWNER;
    if (failed >= 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s, var_id=%d, rmonp set failed!", "xchandler_configure_rmon",
                   failed);
        return 0;
    }
    // Only now does the index count as taken for a later command.
    rmon_row_status_set(kAlarm, 1, index, ROW_VALID);
    log_printf(LOG_LEVEL_INFO, LOG_RMON, "Alarm index=%d, entry modified!\n", int(index));
    return 0;
}

int rmon_delete(xcmd_ctx* ctx, bool event) {
    uint32_t index = 0;
    if (int r = xcmd_arg_get(ctx, 0, &index)) return r;
    // No row_valid test comes first, because rows still under creation have to be deletable too; a
    // non-zero result is reported as a missing index.
    if (rmon_row_status_set(event ? kEvent : kAlarm, 1, index, ROW_DELETE) != 0)
        cons_printf(event ? "Warning: Inexistent event index %d !\n" : "Warning: Inexistent alarm index %d !\n",
                    int(index));
    return 0;
}

// ---------------------------------------------------------------- generators

// This walk's position, zero when the walk first asks.
uint32_t* walk_word(xcmd_ctx* ctx, int key) {
    // The size has to be asked before xcmd_pcmem provides the word, since afterwards a new word
    // could not be told from one that holds a position.
    bool fresh = xcmd_pcmem_size(ctx->s.mem, key) < int(sizeof(uint32_t));
    auto* w = static_cast<uint32_t*>(xcmd_pcmem(ctx, key, sizeof(uint32_t)));
    if (w && fresh) *w = 0;
    return w;
}

// Produces one line per call and keeps the last index visited in the walk word. It returns -1
// after a line with more rows to come, 0 after the last line, -2 when there is nothing to print
// and -3 for a row it passes over. The word goes back to 0 at the end so that another walk starts
// from the first row.
int gen_event(xcmd_ctx* ctx) {
    uint32_t* walk = walk_word(ctx, XC_PCMEM_RMON_EVENT_WALK);
    if (!walk) return XCMD_E_MEMORY;
    if (*walk >= kIndexLimit) {
        *walk = 0;
        return -2;
    }
    // A read with exact 0 moves to the next instance and updates `at`. With rows 2 and 5, a walk
    // at 0 finds 2, then 5.
    rmon_inst at(kEvent, 1, EV_COL_INDEX, *walk);
    uint32_t found = 0;
    // Past the last row such a read can land in the next column, so the result must still be in
    // the index column. It must also be larger than the last position, or the walk could repeat
    // forever.
    if (!rmon_inst_read_u32(at, 0, &found).ok() || !at.in(kEvent, 1, EV_COL_INDEX) || at.index() <= *walk) {
        *walk = 0;
        return -2;
    }
    const uint32_t k = at.index();
    *walk = k;
    // The position has already moved on, so a later call continues after this row.
    if (!row_valid(kEvent, EV_COL_STATUS, k)) return -3;
    char desc[kTextMax + 1], community[kTextMax + 1], owner[kTextMax + 1];
    uint32_t type = 0;
    rmon_inst d(kEvent, 1, EV_COL_DESC, k), t(kEvent, 1, EV_COL_TYPE, k), c(kEvent, 1, EV_COL_COMMUNITY, k),
        o(kEvent, 1, EV_COL_OWNER, k);
    if (!rmon_inst_read_text(d, 1, desc, sizeof desc).ok() || !rmon_inst_read_u32(t, 1, &type).ok() ||
        !rmon_inst_read_text(c, 1, community, sizeof community).ok() ||
        !rmon_inst_read_text(o, 1, owner, sizeof owner).ok())
        return -3;
    if (int r = xcmd_gen_arg_get(ctx, 0, &k)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 1, desc)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 2, &type)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 3, community)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 4, owner)) return r;
    // Look ahead: the last row ends the walk with its line.
    rmon_inst next(kEvent, 1, EV_COL_STATUS, k);
    // This accepts a following row in any state. If that row is not valid, the next call gives -3
    // and a later one ends the walk with -2.
    uint32_t s = 0;
    if (!rmon_inst_read_u32(next, 0, &s).ok() || !next.in(kEvent, 1, EV_COL_STATUS) || next.index() <= k) {
        *walk = 0;
        return 0;
    }
    return -1;
}

// Rebuilds the rmon_alarm command from the row, one line per call, with the same kind of walk word
// as gen_event.
int gen_alarm(xcmd_ctx* ctx) {
    uint32_t* walk = walk_word(ctx, XC_PCMEM_RMON_ALARM_WALK);
    if (!walk) return XCMD_E_MEMORY;
    if (*walk >= kIndexLimit) {
        *walk = 0;
        return -2;
    }
    uint32_t buffer[XC_RMON_VALUE_BUF / 4] = {};
    xc_rmon_value v{buffer, sizeof buffer, 0};
    if (xc_rmon_alarm_read(*walk, &v, AL_VAR_INDEX) != 0 || uint32_t(v.integer) <= *walk) {
        *walk = 0;
        return -2;
    }
    const uint32_t a = uint32_t(v.integer);
    *walk = a;
    // As in gen_event, the walk has already advanced, so an alarm not in force is left out without
    // stopping the walk.
    if (xc_rmon_alarm_read(a, &v, AL_VAR_STATUS) != 0 || v.integer != int32_t(RMON_STATUS_VALID)) return -3;
    // Indexed by var_id, so some slots stay unused; the highest one filled is
    // AL_VAR_FALLING_EVENT, 9, within the 11 slots.
    int32_t values[AL_VAR_STATUS] = {};
    for (int var : {AL_VAR_INTERVAL, AL_VAR_SAMPLE, AL_VAR_STARTUP, AL_VAR_RISING, AL_VAR_FALLING,
                    AL_VAR_RISING_EVENT, AL_VAR_FALLING_EVENT}) {
        if (xc_rmon_alarm_read(a, &v, var) != 0) return -3;
        values[var] = v.integer;
    }
    uint32_t variable[kOidMax] = {};
    xc_rmon_value vv{variable, sizeof variable, 0};
    // For this column `integer` returns the number of OID parts. Fewer than 12 would leave
    // position 11, the port, unfilled.
    if (xc_rmon_alarm_read(a, &vv, AL_VAR_VARIABLE) != 0 || vv.integer < 12) return -3;
    char owner[kTextMax + 1] = {};
    xc_rmon_value ov{owner, sizeof owner, 0};
    if (xc_rmon_alarm_read(a, &ov, AL_VAR_OWNER) != 0) return -3;

    const uint32_t n = uint32_t(board_info.uport_count), x = variable[11];
    char port[12];
    // Reverses alarm_port: on a 26-port board 25 prints as g1 and 26 as g2. Twelve bytes hold the
    // ten digits of the largest 32-bit number.
    if (x == n - 1) std::snprintf(port, sizeof port, "g1");
    else if (x == n) std::snprintf(port, sizeof port, "g2");
    else std::snprintf(port, sizeof port, "%u", x);
    // Undoes the offsets of rmon_alarm: column 5 gives choice 2, sample type 1 gives 17 and
    // startup 1 gives 19.
    const uint32_t counter = variable[10] - 3;
    const uint32_t sample = uint32_t(values[AL_VAR_SAMPLE]) + 16, start = uint32_t(values[AL_VAR_STARTUP]) + 18;
    struct fill {
        int id;
        const void* value;
    };
    // The ids match those rmon_alarm reads, with the owner, 4, last in both.
    const fill fills[] = {
        {0, &a},
        {5, &values[AL_VAR_INTERVAL]},
        {6, port},
        {7, &counter},
        {8, &sample},
        {9, &start},
        {10, &values[AL_VAR_RISING]},
        {11, &values[AL_VAR_FALLING]},
        {12, &values[AL_VAR_RISING_EVENT]},
        {13, &values[AL_VAR_FALLING_EVENT]},
        {4, owner},
    };
    for (const fill& f : fills)
        if (int r = xcmd_gen_arg_get(ctx, f.id, f.value)) return r;
    // There is no look-ahead here, so even the last alarm returns -1 and a later call reports the
    // end with -2.
    return -1;
}

}  // namespace rmon_cmds

using namespace rmon_cmds;

// ---------------------------------------------------------------- reads

int xc_rmon_alarm_column_get(uint32_t index, xc_rmon_value* value, int var_id, int exact) {
    // Returns 0 on success and 1 on failure. Integers arrive in value->integer, an OID in the
    // buffer with its part count in value->integer, and the owner in the buffer alone, leaving
    // value->integer as it was.
    if (!value || var_id < 0 || var_id > AL_VAR_STATUS) return 1;
    rmon_inst at(kAlarm, 1, uint32_t(var_id + 1), index);
    if (var_id == AL_VAR_VARIABLE) {
        // The size is in bytes and an OID part takes four, so a 52-byte buffer holds the full 13
        // parts and a smaller one lowers the limit.
        const int cap = value->size / 4 < kOidMax ? value->size / 4 : kOidMax;
        if (!value->buffer || cap < 1) return 1;
        const rmon_reading got = rmon_inst_read(at, exact, RMON_ASN_OBJECT_ID, value->buffer, uint16_t(cap));
        if (!got.ok()) return 1;
        value->integer = got.length;
        return 0;
    }
    if (var_id == AL_VAR_OWNER) {
        const int size = value->size < kTextMax + 1 ? value->size : kTextMax + 1;
        if (!value->buffer) return 1;
        return rmon_inst_read_text(at, exact, static_cast<char*>(value->buffer), size).ok() ? 0 : 1;
    }
    uint32_t word = 0;
    if (!rmon_inst_read_u32(at, exact, &word).ok()) return 1;
    value->integer = int32_t(word);
    return 0;
}

int xc_rmon_alarm_read(uint32_t index, xc_rmon_value* value, int var_id) {
    // The index column is read as "next", so passing the last index seen yields the following one;
    // other columns are read from exactly the row given.
    return xc_rmon_alarm_column_get(index, value, var_id, var_id == AL_VAR_INDEX ? 0 : 1);
}

int xc_rmon_eventlog_show(uint32_t index) {
    if (!row_valid(kEvent, EV_COL_STATUS, index)) {
        cons_printf("Warning: Inexistent event index %d !\n", int(index));
        return 0;
    }
    cons_puts("LogIndex\tLogTime                \tLogDescription");
    cons_puts("------------------------------------------------------");
    uint32_t log = 0;
    for (;;) {
        // Walks the log table, whose rows have two indexes: the event and the entry number.
        // Leaving the column or the event, or failing to advance, ends the list.
        rmon_inst at(kEvent, 2, 2, index, log);
        uint32_t value = 0;
        if (!rmon_inst_read_u32(at, 0, &value).ok() || !at.in(kEvent, 2, 2) || at.index() != index ||
            at.second() <= log)
            break;
        log = at.second();
        cons_printf("%-8d\t", int(log));
        rmon_inst t(kEvent, 2, 3, index, log), d(kEvent, 2, 4, index, log);
        uint32_t ticks = 0;
        char text[256];
        if (!rmon_inst_read_u32(t, 1, &ticks).ok()) {
            cons_printf("Error: show rmon event_log failed !");
            return 1;
        }
        // Ticks are hundredths of a second: 9000000 ticks are 90000 seconds, printed as
        // 1D:01H:00M:00S.
        const uint32_t s = ticks / 100;
        cons_printf("%dD:%02dH:%02dM:%02dS", int(s / 86400), int(s % 86400 / 3600), int(s % 3600 / 60),
                    int(s % 60));
        if (!rmon_inst_read_text(d, 1, text, sizeof text).ok()) {
            cons_printf("Error: show rmon event_log failed !");
            return 1;
        }
        cons_printf("\t\t%s\n", text);
    }
    return 0;
}

// ---------------------------------------------------------------- handlers

int xchandler_configure_rmon(int id, xcmd_ctx* ctx) {
    // 63 deletes an event and 35 an alarm.
    switch (id) {
        case 3: return rmon_event(ctx);
        case 101: return rmon_alarm(ctx);
        case 63: return rmon_delete(ctx, true);
        case 35: return rmon_delete(ctx, false);
        default: return XCMD_E_ACTION_ID;
    }
}

int xcgen_configure_rmon(int id, int, xcmd_ctx* ctx) {
    switch (id) {
        case 3: return gen_event(ctx);
        case 101: return gen_alarm(ctx);
        case 63:
        // Deletions leave nothing to write in the running configuration.
        case 35: return -2;
        default: return XCMD_E_ACTION_ID;
    }
}

int xchandler_interface_rmoncounter(int id, xcmd_ctx* ctx) {
    if (id != 44) return XCMD_E_ACTION_ID;
    int choice = -1;
    if (int r = xcmd_arg_get(ctx, 0, &choice)) return r;
    if (choice != 0 && choice != 1) return XCMD_E_CHOICE;
    const int p = xc_iface_port(ctx);
    // Enable restarts the counters from zero; disable leaves the entry under
    // creation (statistics entries are never deleted).
    rmon_row_status_set(kStats, 1, uint32_t(p), choice == 0 ? ROW_VALID : ROW_DELETE);
    return 0;
}

int xcgen_interface_rmoncounter(int id, int, xcmd_ctx* ctx) {
    if (id != 44) return XCMD_E_ACTION_ID;
    const int p = xc_gen_port(ctx);
    // Only a port whose counters are on gets a line, so the choice written below is always 0,
    // enable.
    if (p < 1 || !xc_rmon_stats_valid(p)) return -2;
    const uint32_t enable = 0;
    if (int r = xcmd_gen_arg_get(ctx, 0, &enable)) return r;
    return 0;
}

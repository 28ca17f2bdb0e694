// Alarms sample one integer object of the tables on "bcmDPC" and fire the
// rising or falling event when a sample crosses a threshold; an event adds
// a log entry, sends an RMON trap, or both.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/sal_dpc.h"
#include "platform/kernel.h"
#include "rmon/rmon_probe.h"
#include "snmp/snmp_agent.h"

namespace {

// Runs the alarm and event tables and answers column reads and writes for them and for the log
// table. Enabling an alarm stores a baseline reading and starts a timer; rmon_alarm_sample then
// reads the variable, compares the sample with the thresholds, fires events through event_trigger
// and starts the timer again. Locks are taken in the order alarm table, event table, log table,
// with the probe lock held only for short accesses to a row's timer and sample fields. Traps are
// built under these mutexes but sent after their release. A generation number in the row makes
// calls left from an earlier enable do nothing.
constexpr int kLogPerEvent = 50;

// The agent's sender; it copies and queues the trap, never waiting.
void agent_trap_send(int specific, const char* community, const rmon_trap_binding* b, int count) {
    snmpagent_varbind vbs[RMON_TRAP_BINDINGS] = {};
    if (count > RMON_TRAP_BINDINGS) count = RMON_TRAP_BINDINGS;
    for (int i = 0; i < count; ++i) {
        snmpagent_varbind& v = vbs[i];
        std::memcpy(v.name, b[i].name, sizeof b[i].name);
        v.name_len = b[i].name_len;
        v.type = b[i].type;
        v.integer = b[i].integer;
        std::memcpy(v.oid_value, b[i].oid, sizeof b[i].oid);
        v.oid_len = b[i].oid_len;
    }
    snmpagent_rmon_trap_send(specific, community, vbs, count);
}

// Starts with the agent's sender, so traps go out even if rmon_trap_sender_set is never called;
// that function replaces a null with the same default.
rmon_trap_sender_fn g_trap_sender = agent_trap_send;

// A trap built under the tables' mutexes and sent after they are released:
// the sender takes the agent's lock, which the agent holds while it reads
// the tables.
struct pending_trap {
    // Carries the direction: 1 for rising, 2 for falling.
    int specific;
    // A copy of the event's text, since the event row may be gone by the time the trap is sent.
    char community[RMON_TEXT_MAX + 1];
    rmon_trap_binding bindings[RMON_TRAP_BINDINGS];
};

// Builds the full name of an alarm column: column 3 of alarm 7 becomes 1.3.6.1.2.1.16.3.1.1.3.7,
// which is 12 sub-identifiers.
void binding_name(rmon_trap_binding& b, uint32_t column, uint32_t index) {
    static constexpr uint32_t kBase[10] = {1, 3, 6, 1, 2, 1, 16, 3, 1, 1};
    std::memcpy(b.name, kBase, sizeof kBase);
    b.name[10] = column;
    b.name[11] = index;
    b.name_len = 12;
}

void trap_build(pending_trap& t, const char* community, rmon_entry* alarm, int direction) {
    std::memset(&t, 0, sizeof t);
    t.specific = direction;
    std::snprintf(t.community, sizeof t.community, "%s", community);
    const uint32_t index = rmon_row_index(alarm);
    // Runs parallel to columns below. The 0 in the second place is a filler, because that binding
    // carries the variable's name and not an integer.
    const int32_t ints[] = {int32_t(index), 0, int32_t(rmon_col_u32(alarm, AL_SAMPLE_TYPE)),
                            int32_t(rmon_col_u32(alarm, AL_VALUE)),
                            int32_t(rmon_col_u32(alarm, direction == 1 ? AL_RISING : AL_FALLING))};
    // These numbers count from 1, as in object names, while the AL_ constants count from 0. The
    // last binding is the threshold that was crossed, rising or falling.
    const uint32_t columns[] = {1, 3, 4, 5, uint32_t(direction == 1 ? 7 : 8)};
    for (int i = 0; i < RMON_TRAP_BINDINGS; ++i) {
        rmon_trap_binding& b = t.bindings[i];
        binding_name(b, columns[i], index);
        if (i == 1) {
            b.type = RMON_ASN_OBJECT_ID;
            // The capacity goes in as bytes, but the answer counts sub-identifiers, so it can be
            // stored as the length directly.
            b.oid_len = rmon_col_get_bytes(alarm, AL_VARIABLE, b.oid, sizeof b.oid);
        } else {
            b.type = RMON_ASN_INTEGER;
            b.integer = ints[i];
        }
    }
}

// Appends at out[n] and keeps n at or below cap - 1, so calls can follow one another without tests
// between them.
__attribute__((format(printf, 4, 5))) void appendf(char* out, size_t cap, size_t& n, const char* fmt, ...) {
    if (n + 1 >= cap) return;
    va_list ap;
    va_start(ap, fmt);
    int w = std::vsnprintf(out + n, cap - n, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted, not what fitted. With cap 10, n 6 and a text of 8,
    // the sum 14 is too large and n becomes 9; the next call then returns at once.
    if (w > 0) n = n + size_t(w) < cap ? n + size_t(w) : cap - 1;
}

// The log entry's description, bounded by the column.
void describe(char (&out)[RMON_LOG_TEXT_MAX + 1], rmon_entry* alarm, int direction) {
    size_t n = 0;
    out[0] = 0;
    appendf(out, sizeof out, n, "Alarm(#id=%d) %s event!  [Variable=", int(rmon_row_index(alarm)), direction == 1 ? "rising" : "falling");
    uint32_t var[RMON_OID_MAX];
    const uint16_t len = rmon_col_get_bytes(alarm, AL_VARIABLE, var, sizeof var);
    // The last sub-identifier is followed by a semicolon instead of a dot, so 1.3.6 prints as
    // "1.3.6; ".
    for (uint16_t i = 0; i < len; ++i) appendf(out, sizeof out, n, "%u%s", var[i], i + 1 < len ? "." : "; ");
    appendf(out, sizeof out, n, " type=%s;", rmon_col_u32(alarm, AL_SAMPLE_TYPE) == 1 ? "absolute(1)" : "delta(2)");
    appendf(out, sizeof out, n, " value=%u;", rmon_col_u32(alarm, AL_VALUE));
    appendf(out, sizeof out, n, " threshold=%u]\n", rmon_col_u32(alarm, direction == 1 ? AL_RISING : AL_FALLING));
}

// Fires event `event_index` for the alarm; a trap to send is left in *trap.
// Under the alarm table mutex.
bool event_trigger(uint32_t event_index, rmon_entry* alarm, int direction, pending_trap* trap) {
    // Event index 0 means that the alarm has no event for this direction.
    if (event_index == 0) return false;
    rmon_table* et = rmon_mibtree[RMON_EVENT];
    // Taken while the alarm table mutex is held. Code that needs both must keep this order, or two
    // threads could block each other.
    sal_mutex_guard g(et->mutex);
    rmon_entry* ev = rmon_idx_row_search(1, 9, 1, event_index, 0);
    if (!ev) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,no such event entry.\n", "rmon_mib_event_trigger");
        return false;
    }
    // A disabled event neither logs nor sends, and its last-sent time stays as it was.
    if (rmon_row_status(ev) != RMON_STATUS_VALID) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,inactive event entry.\n", "rmon_mib_event_trigger");
        return false;
    }
    const uint32_t now = uint32_t(cyg_current_time());
    // Stamped for each valid event, whatever its type and even if no log row can be made
    // afterwards.
    rmon_col_set_u32(ev, EV_LAST_SENT, now);
    const uint32_t type = rmon_col_u32(ev, EV_TYPE);
    // Type 2 logs, type 3 sends a trap and type 4 does both; type 1 does neither.
    if (type == 2 || type == 4) {
        rmon_table* lt = rmon_mibtree[RMON_LOG];
        sal_mutex_guard gl(lt->mutex);
        // The index is chosen and the row made under one lock, so two events firing together
        // cannot pick the same log index.
        const uint32_t log_index = rmon_idx_data_next(lt, event_index);
        rmon_entry* entry = rmon_row_data_create(lt, event_index, log_index, kLogPerEvent);
        // Without a row the log entry is left out, but a trap due for the event is still built.
        if (entry) {
            rmon_col_set_u32(entry, LG_TIME, now);
            char text[RMON_LOG_TEXT_MAX + 1];
            describe(text, alarm, direction);
            rmon_col_set_bytes(entry, LG_DESCRIPTION, text, uint16_t(std::strlen(text)));
        }
    }
    if (type == 3 || type == 4) {
        char community[RMON_TEXT_MAX + 1];
        // The buffer is one byte longer than the length passed here, which leaves room for the
        // terminator set next.
        const uint16_t n = rmon_col_get_bytes(ev, EV_COMMUNITY, community, RMON_TEXT_MAX);
        community[n] = 0;
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "Alarm - %s event Trap issuing! (alarm id=%d, event id=%d)\n",
                   direction == 1 ? "rising" : "falling", int(rmon_row_index(alarm)), int(event_index));
        trap_build(*trap, community, alarm, direction);
        // True only when *trap was filled. An event that was merely logged returns false.
        return true;
    }
    return false;
}

void rmon_alarm_sample(void* owner, void* gen_arg, void*, void*, void*);

// Takes away an alarm whose variable has gone; the caller holds the alarm table mutex. The index
// is read first because the row cannot be used after the deletion, and queued calls are cancelled
// while the row still exists.
void alarm_remove(rmon_table* at, rmon_entry* row) {
    const uint32_t index = rmon_row_index(row);
    sal_dpc_cancel(row);
    rmon_row_ctrl_modify(row);
    if (rmon_row_ctrl_delete(at, row) == 0)
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "Alarm table entry deleted, index=%d\n", int(index));
}

void rmon_alarm_sample(void* owner, void* gen_arg, void*, void*, void*) {
    auto* row = static_cast<rmon_entry*>(owner);
    // The generation number travels inside the pointer argument and is not an address.
    const uint32_t gen = uint32_t(reinterpret_cast<uintptr_t>(gen_arg));
    rmon_table* at = rmon_mibtree[RMON_ALARM];
    if (!at) return;
    // Filled under the mutex and sent after the block ends. There is one slot for each of the two
    // directions that startup value 3 allows.
    pending_trap traps[2];
    int trap_count = 0;
    {
        sal_mutex_guard g(at->mutex);
        // The row may have gone (deleted, reclaimed) since the call was queued.
        if (!rmon_row_listed(at, row)) return;
        {
            rmon_probe_lock p;
            // Each enable or disable gives the row a new generation. A call queued with 7 finds 8
            // after a re-enable and stops here, so an alarm never runs two chains of samples.
            if (row->timer_gen != gen || row->status != RMON_STATUS_VALID) return;
        }
        // When this returns true the call ends without taking a sample.
        if (rmon_timer_next_part(row, rmon_alarm_sample)) return;
        // Widened before the multiplication: in 32 bits an interval of 4295 seconds would already
        // overflow as microseconds.
        const uint64_t w = uint64_t(rmon_col_u32(row, AL_INTERVAL)) * 1000000u;
        const uint32_t sample_type = rmon_col_u32(row, AL_SAMPLE_TYPE);
        // The previous sample as it was compared, which for a delta alarm is a difference. It must
        // be read before AL_VALUE is overwritten below.
        const uint32_t prev = rmon_col_u32(row, AL_VALUE);
        const uint32_t startup = rmon_col_u32(row, AL_STARTUP);
        const uint32_t rising = rmon_col_u32(row, AL_RISING);
        const uint32_t falling = rmon_col_u32(row, AL_FALLING);
        const uint32_t index = rmon_row_index(row);
        uint32_t var[RMON_OID_MAX];
        const uint16_t var_len = rmon_col_get_bytes(row, AL_VARIABLE, var, sizeof var);
        uint32_t value = 0;
        // A variable that can no longer be read ends the alarm for good. The return skips the
        // sending loop, which has nothing to send at this point.
        if (!rmon_variable_read(var, var_len, &value, nullptr)) {
            alarm_remove(at, row);
            return;
        }
        uint32_t last;
        {
            rmon_probe_lock p;
            last = row->last_sample;
        }
        // Unsigned subtraction gives the right delta across a counter wrap: from 4294967290 to 10
        // the difference is 16.
        const uint32_t sample = sample_type == 1 ? value : value - last;
        rmon_col_set_u32(row, AL_VALUE, sample);
        auto fire = [&](int direction) {
            const uint32_t ev = rmon_col_u32(row, direction == 1 ? AL_RISING_EVENT : AL_FALLING_EVENT);
            // The slot is kept only if a trap was built; otherwise the next call of fire reuses
            // it.
            if (event_trigger(ev, row, direction, &traps[trap_count])) ++trap_count;
            log_printf(LOG_LEVEL_INFO, LOG_RMON, "Alarm #%d: %s event fired! Event_ID=%d\n", int(index),
                       direction == 1 ? "rising" : "falling", int(ev));
        };
        // Fires on the crossing and not on the level: with a rising threshold of 100, the samples
        // 90, 120 and 130 fire once, at 120. A rise needs a sample above the previous one and a
        // fall needs one below it, so the two cannot both be true.
        const bool rise = sample >= rising && prev < rising;
        const bool fall = sample <= falling && prev > falling;
        switch (startup) {
            case 1:
                if (rise) fire(1);
                break;
            case 2:
                if (fall) fire(2);
                break;
            case 3:
                if (rise) fire(1);
                if (fall) fire(2);
                break;
            default:
                log_printf(LOG_LEVEL_WARNING, LOG_RMON, "Alarm #%d: invalid startup_alarm value=%d\n", int(index),
                           int(startup));
        }
        {
            rmon_probe_lock p;
            // Keeps the raw reading, from which the next delta is counted, while AL_VALUE holds
            // the sample that was compared.
            row->last_sample = value;
        }
        // alarmInterval 0 samples once, right after the enable.
        if (w) rmon_timer_wait(row, w, rmon_alarm_sample);
    }
    for (int i = 0; i < trap_count; ++i)
        if (g_trap_sender) g_trap_sender(traps[i].specific, traps[i].community, traps[i].bindings, RMON_TRAP_BINDINGS);
}

}  // namespace

void rmon_trap_sender_set(rmon_trap_sender_fn fn) { g_trap_sender = fn ? fn : agent_trap_send; }

// ---------------------------------------------------------------- alarm

int rmon_alarm_create(int, uint32_t index, uint32_t* error) {
    if (index < 1 || index > RMON_INDEX_MAX) {
        *error = RMON_ERR_WRONGVALUE;
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "Alarm table row creation failed, index=%d\n", int(index));
        return 5;
    }
    rmon_table* at = rmon_mibtree[RMON_ALARM];
    // Held until the defaults are in, so a reader that takes this mutex cannot see a half-filled
    // row.
    sal_mutex_guard g(at->mutex);
    rmon_entry* row = rmon_row_ctrl_create(at, index);
    if (!row) {
        *error = RMON_ERR_RESOURCEUNAVAILABLE;
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "Spec. Limitation! Alarm table entry creation failed, index=%d\n",
                   int(index));
        return 8;
    }
    {
        sal_mutex_guard rg(row->mutex);
        // The default variable is column 8 of row 1 in group 1, table 1. It is stored below with
        // its length in sub-identifiers, not bytes.
        static constexpr uint32_t kCrcAlign1[12] = {1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 8, 1};
        rmon_row_flags_change(row, 0, ~0u);
        // Sample type 1 is absolute, and startup value 1 lets only rising crossings fire.
        rmon_col_set_u32(row, AL_SAMPLE_TYPE, 1);
        rmon_col_set_u32(row, AL_STARTUP, 1);
        rmon_col_set_bytes(row, AL_VARIABLE, kCrcAlign1, 12);
    }
    log_printf(LOG_LEVEL_INFO, LOG_RMON, "Alarm table entry created, index=%d\n", int(index));
    *error = RMON_ERR_NONE;
    return 0;
}

// Refuses a valid alarm, so the caller has to disable it first, as action 4 of rmon_row_status_set
// does.
int rmon_alarm_delete(int, rmon_entry* row, uint32_t* error) {
    rmon_table* at = rmon_mibtree[RMON_ALARM];
    sal_mutex_guard g(at->mutex);
    const uint32_t index = rmon_row_index(row);
    if (rmon_row_status(row) == RMON_STATUS_VALID) {
        *error = RMON_ERR_GENERR;
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "Alarm table entry deletion faild, index=%d\n", int(index));
        return 5;
    }
    // Queued calls name the row by its address, so they are cancelled before the row goes.
    sal_dpc_cancel(row);
    int r = rmon_row_ctrl_delete(at, row);
    if (r == 0) log_printf(LOG_LEVEL_INFO, LOG_RMON, "Alarm table entry deleted, index=%d\n", int(index));
    *error = r == 0 ? RMON_ERR_NONE : RMON_ERR_GENERR;
    return r;
}

// Enables with a flag other than 0 and disables with 0. Both first make the running timer chain
// invalid, so enabling an alarm that is already active starts its interval afresh.
int rmon_alarm_enable(int, rmon_entry* row, int flag, uint32_t* error) {
    rmon_table* at = rmon_mibtree[RMON_ALARM];
    sal_mutex_guard g(at->mutex);
    {
        const uint32_t gen = rmon_timer_next_gen();
        rmon_probe_lock p;
        // Cancelling drops queued calls, but one that has already started may be waiting for the
        // mutex. The new generation makes that one stop as well.
        row->timer_gen = gen;
    }
    sal_dpc_cancel(row);
    int r;
    if (!flag) {
        // Disabling starts no new timer, so sampling ends here.
        r = rmon_row_ctrl_modify(row);
    } else {
        r = rmon_row_ctrl_enable(row);
        uint32_t var[RMON_OID_MAX];
        const uint16_t len = rmon_col_get_bytes(row, AL_VARIABLE, var, sizeof var);
        // A variable gone since it was written reads 0 here; the first
        // sample then finds it gone and deletes the alarm.
        uint32_t value = 0;
        rmon_variable_read(var, len, &value, nullptr);
        {
            rmon_probe_lock p;
            // The baseline for the first delta: with 1000 read here and 1300 at the first sample,
            // that sample is 300.
            row->last_sample = value;
        }
        rmon_timer_wait(row, uint64_t(rmon_col_u32(row, AL_INTERVAL)) * 1000000u, rmon_alarm_sample);
    }
    if (r == 0)
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "Alarm table entry %s, index=%d\n", flag ? "enabled" : "disabled",
                   int(rmon_row_index(row)));
    *error = RMON_ERR_NONE;
    return r;
}

// Serves one column of an alarm row, with var_id counted from 0, so 11 is the last. The access
// functions call it with the table mutex held. The check action tests a value without storing it;
// the commit action does not test the row's status or the value ranges checked there, so a check
// should come first.
int rmon_mib_alarm(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error) {
    if (var_id > 11) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s: invalid variable id:%d\n", "rmon_mib_alarm", int(var_id));
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    *error = RMON_ERR_NONE;
    switch (action) {
        case RMON_ACTION_NOTHING: return 0;
        case RMON_ACTION_GET: rmon_get_column(row, int(var_id), value, error); return 0;
        case RMON_ACTION_CHECK:
            // Columns can be changed only while the row is under creation. The status column is
            // exempt, since a status change is what brings a row back to that state.
            if (var_id != AL_STATUS && rmon_row_status(row) != RMON_STATUS_UNDER_CREATION) {
                *error = RMON_ERR_NOCREATION;
                return 0;
            }
            if (row->columns[var_id].access & RMON_RO) {
                *error = RMON_ERR_NOTWRITABLE;
                return 0;
            }
            switch (var_id) {
                case AL_INTERVAL:
                    rmon_check_int(value, 0, 0x7fffffff, error);
                    // A negative interval is a length fault for this column.
                    if (*error == RMON_ERR_WRONGVALUE) *error = RMON_ERR_WRONGLENGTH;
                    break;
                case AL_VARIABLE: {
                    uint8_t type = 0;
                    if (value->type != RMON_ASN_OBJECT_ID) *error = RMON_ERR_WRONGTYPE;
                    if (value->length > RMON_OID_MAX || !value->data) {
                        *error = RMON_ERR_WRONGLENGTH;
                        break;
                    }
                    // The variable must be readable at this moment. The null in place of a result
                    // makes this a trial read only.
                    if (!rmon_variable_read(static_cast<const uint32_t*>(value->data), value->length, nullptr, &type))
                        *error = RMON_ERR_WRONGVALUE;
                    break;
                }
                case AL_SAMPLE_TYPE: rmon_check_int(value, 1, 2, error); break;
                case AL_STARTUP: rmon_check_int(value, 1, 3, error); break;
                case AL_STATUS: rmon_check_status(row, value, false, error); break;
                case AL_RISING:
                case AL_FALLING: rmon_check_int(value, INT32_MIN, INT32_MAX, error); break;
                case AL_RISING_EVENT:
                // 0 is allowed and means no event. Whether the event exists is not tested here;
                // event_trigger logs a warning if it is missing when the alarm fires.
                case AL_FALLING_EVENT: rmon_check_int(value, 0, RMON_INDEX_MAX, error); break;
                case AL_OWNER: rmon_check_text(value, false, error); break;
                default: break;
            }
            return 0;
        case RMON_ACTION_COMMIT:
            switch (var_id) {
                case AL_VARIABLE:
                    // Type and length are tested again because this is where the data is copied.
                    // An empty variable is accepted, even with null data.
                    if (value->type != RMON_ASN_OBJECT_ID)
                        *error = RMON_ERR_WRONGTYPE;
                    else if (value->length > RMON_OID_MAX || (value->length && !value->data))
                        *error = RMON_ERR_WRONGLENGTH;
                    else
                        rmon_col_set_bytes(row, AL_VARIABLE, value->data, value->length);
                    break;
                case AL_OWNER: *error = rmon_commit_text(row, AL_OWNER, value); break;
                // The index is fixed at creation, and the status changes only through
                // rmonprobe_entry_status_set.
                case 0:
                case AL_STATUS: *error = RMON_ERR_NOACCESS; break;
                case AL_VALUE: *error = RMON_ERR_NOTWRITABLE; break;
                default: *error = rmon_commit_u32(row, int(var_id), value); break;
            }
            return 0;
        default: return 5;
    }
}

// Clears the event indexes that name a reclaimed event.
void rmon_alarm_event_forget(uint32_t event_index) {
    rmon_table* at = rmon_mibtree[RMON_ALARM];
    sal_mutex_guard g(at->mutex);
    // Walks all alarms, because several may share one event, and looks at both directions, because
    // one alarm may use it for both. If an index stayed behind, an event created later under the
    // same number would be fired by alarms that were never set up for it.
    for (rmon_entry* r = at->rows; r; r = r->next) {
        for (int var : {AL_RISING_EVENT, AL_FALLING_EVENT}) {
            if (rmon_col_u32(r, var) != event_index) continue;
            rmon_col_set_u32(r, var, 0);
            log_printf(LOG_LEVEL_INFO, LOG_RMON, "alarm entry id=%d, %s been reset!\n", int(rmon_row_index(r)),
                       var == AL_RISING_EVENT ? "alarmRisingEventIndex" : "alarmFallingEventIndex");
        }
    }
}

// ---------------------------------------------------------------- event

int rmon_event_create(int, uint32_t index, uint32_t* error) {
    if (index < 1 || index > RMON_INDEX_MAX) {
        *error = RMON_ERR_WRONGVALUE;
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "Event row creation failed, index_id=%d\n", int(index));
        return 5;
    }
    rmon_entry* row = rmon_row_ctrl_create(rmon_mibtree[RMON_EVENT], index);
    if (!row) {
        *error = RMON_ERR_RESOURCEUNAVAILABLE;
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "Spec. Limitation! Event table entry creation failed, index=%d\n",
                   int(index));
        return 8;
    }
    rmon_row_flags_change(row, 0, ~0u);
    // Type 1 neither logs nor sends a trap, so a new event has no visible effect until its type is
    // changed.
    rmon_col_set_u32(row, EV_TYPE, 1);
    log_printf(LOG_LEVEL_INFO, LOG_RMON, "Event table entry created, index=%d\n", int(index));
    *error = RMON_ERR_NONE;
    return 0;
}

// Unlike an alarm, an event may be deleted while it is valid. The index is read first, since the
// row cannot be used for the log message afterwards.
int rmon_event_delete(int, rmon_entry* row, uint32_t* error) {
    rmon_table* et = rmon_mibtree[RMON_EVENT];
    sal_mutex_guard g(et->mutex);
    const uint32_t index = rmon_row_index(row);
    sal_dpc_cancel(row);
    if (rmon_row_ctrl_delete(et, row) != 0) {
        *error = RMON_ERR_GENERR;
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "Failed on deleting event table entry, index=%d\n", int(index));
        return 5;
    }
    log_printf(LOG_LEVEL_INFO, LOG_RMON, "Event table entry deleted, index=%d\n", int(index));
    *error = RMON_ERR_NONE;
    return 0;
}

// Events have no timer; they act only when an alarm calls event_trigger, so the flag merely picks
// the new row state.
int rmon_event_enable(int, rmon_entry* row, int flag, uint32_t* error) {
    int r = flag ? rmon_row_ctrl_enable(row) : rmon_row_ctrl_modify(row);
    if (r == 0)
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "Event table entry %s, index=%d\n", flag ? "enabled" : "disabled",
                   int(rmon_row_index(row)));
    *error = RMON_ERR_NONE;
    return r;
}

// Works like rmon_mib_alarm for the seven event columns, numbered 0 to 6: check tests a value,
// commit stores it.
int rmon_mib_event(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error) {
    if (var_id > 6) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s: invalid variable id:%d\n", "rmon_mib_event", int(var_id));
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    *error = RMON_ERR_NONE;
    switch (action) {
        case RMON_ACTION_NOTHING: return 0;
        case RMON_ACTION_GET: rmon_get_column(row, int(var_id), value, error); return 0;
        case RMON_ACTION_CHECK:
            // As with alarms, an event has to be disabled before its columns can be changed; only
            // its status is exempt.
            if (var_id != EV_STATUS && rmon_row_status(row) != RMON_STATUS_UNDER_CREATION) {
                *error = RMON_ERR_NOCREATION;
                return 0;
            }
            if (row->columns[var_id].access & RMON_RO) {
                *error = RMON_ERR_NOTWRITABLE;
                return 0;
            }
            if (var_id == EV_DESCRIPTION || var_id == EV_COMMUNITY || var_id == EV_OWNER)
                rmon_check_text(value, false, error);
            else if (var_id == EV_STATUS)
                rmon_check_status(row, value, false, error);
            else
                rmon_check_int(value, 1, 4, error);
            return 0;
        case RMON_ACTION_COMMIT:
            // Text columns and the type can be stored. The rest answer noAccess, among them the
            // status, which has its own operation.
            if (var_id == EV_DESCRIPTION || var_id == EV_COMMUNITY || var_id == EV_OWNER)
                *error = rmon_commit_text(row, int(var_id), value);
            else if (var_id == EV_TYPE)
                *error = rmon_commit_u32(row, EV_TYPE, value);
            else
                *error = RMON_ERR_NOACCESS;
            return 0;
        default: return 5;
    }
}

// Log rows are written by event_trigger alone, so reading is the only action here. Writes from
// outside are already refused by rmonprobe_var_set, because the log is not a control table.
int rmon_mib_log(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error) {
    if (var_id > 3) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s: invalid variable id:%d\n", "rmon_mib_log", int(var_id));
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    *error = RMON_ERR_NONE;
    if (action != RMON_ACTION_GET) return 5;
    rmon_get_column(row, int(var_id), value, error);
    return 0;
}

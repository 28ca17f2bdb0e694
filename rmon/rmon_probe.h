// Inside the probe: the table tree, rows and columns, their searches and
// row operations, and what the table files share.
//
// Locks, in the only order they are ever taken:
//   alarm table mutex -> any other table mutex;
//   event -> log; historyControl -> etherStats -> etherHistory (never
//   nested the other way);
//   any table mutex -> the aux_info mutex -> the probe mutex.
// A table mutex is held from a search to the end of the handler that uses
// the row found, and rows are only freed under it. The probe mutex guards
// column values, the status, age and flags words; it is held only for a
// copy and never across a switch API call, a sleep or another lock.
#pragma once
#include <cstdint>

#include "core/sal.h"
#include "rmon/rmon.h"

// Slots of rmon_mibtree.
enum : int {
    RMON_ETHERSTATS = 0,
    RMON_HISTCTRL = 1,
    RMON_ETHERHISTORY = 2,
    RMON_ALARM = 3,
    RMON_EVENT = 4,
    RMON_LOG = 5,
    RMON_TABLES = 6,
};

// Columns (var_id) by table.
enum : int { ES_SOURCE = 1, ES_FIRST_COUNTER = 2, ES_OWNER = 19, ES_STATUS = 20 };
enum : int { HC_SOURCE = 1, HC_REQUESTED = 2, HC_GRANTED = 3, HC_INTERVAL = 4, HC_OWNER = 5, HC_STATUS = 6 };
enum : int { EH_START = 2, EH_FIRST_COUNTER = 3, EH_LAST_COUNTER = 13, EH_UTILIZATION = 14 };
enum : int {
    AL_INTERVAL = 1, AL_VARIABLE = 2, AL_SAMPLE_TYPE = 3, AL_VALUE = 4, AL_STARTUP = 5, AL_RISING = 6,
    AL_FALLING = 7, AL_RISING_EVENT = 8, AL_FALLING_EVENT = 9, AL_OWNER = 10, AL_STATUS = 11,
};
enum : int { EV_DESCRIPTION = 1, EV_TYPE = 2, EV_COMMUNITY = 3, EV_LAST_SENT = 4, EV_OWNER = 5, EV_STATUS = 6 };
enum : int { LG_TIME = 2, LG_DESCRIPTION = 3 };

// Column access: bit 0 set means the column refuses writes.
constexpr uint8_t RMON_RO = 1;
constexpr uint8_t RMON_RW = 2;

constexpr int RMON_TEXT_MAX = 127;
constexpr int RMON_LOG_TEXT_MAX = 255;
constexpr uint32_t RMON_INDEX_MAX = 65535;
constexpr uint32_t RMON_LONG_SPLIT_US = 2130706431;  // 0x7EFFFFFF: the second wait
constexpr uint32_t RMON_COUNTER_INTERVAL_US = 100000;
constexpr uint32_t RMON_RECLAIM_INTERVAL_US = 1800000000;

// Row flags.
constexpr uint32_t RMON_FLAG_BASELINE = 0x1;   // etherStats: new baseline at the next pass
constexpr uint32_t RMON_FLAG_COUNTING = 0x2;   // etherStats: a pass is copying this row
constexpr uint32_t RMON_FLAG_LONG = 0x4;       // history, alarm: interval waited in two parts
constexpr uint32_t RMON_FLAG_SECOND = 0x8;     // history, alarm: the second part is pending

struct rmon_var {
    uint32_t column;   // var_id
    uint8_t access;
    uint8_t type;
    uint16_t length;   // bytes, or sub-identifiers for an OBJECT IDENTIFIER
    uint16_t size;     // bytes of storage
    uint8_t* value;
};

struct rmon_entry {
    rmon_entry* prev;
    rmon_entry* next;
    uint8_t status;
    sal_mutex_t mutex;
    uint32_t age;
    uint32_t flags;
    rmon_var* columns;
    int32_t mib_var_count;
    uint32_t last_sample;
    // The sampling timer queued last; a deferred call that carries another
    // number was cancelled (or overtaken) and does nothing.
    uint32_t timer_gen;
    // Second parts of a long wait still to come.
    uint32_t waits_left;
};

// One column of a table's template.
struct rmon_column_def {
    uint8_t access;
    uint8_t type;
    uint16_t max_len;      // bytes, or sub-identifiers
    uint16_t size;         // bytes of storage
    const uint32_t* oid;   // default of an OBJECT IDENTIFIER column
};

struct rmon_table;
typedef int (*rmon_create_fn)(int tbl_magic, uint32_t index, uint32_t* error);
typedef int (*rmon_delete_fn)(int tbl_magic, rmon_entry* row, uint32_t* error);
typedef int (*rmon_enable_fn)(int tbl_magic, rmon_entry* row, int flag, uint32_t* error);
typedef int (*rmon_handler_fn)(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error);

struct rmon_aux_node {
    rmon_aux_node* next;
    uint32_t ctrl_index;
    uint32_t next_index;
};

struct rmon_table {
    uint32_t group;
    uint8_t table;
    uint8_t control;
    uint16_t max_rows;
    rmon_entry* rows;
    uint32_t row_count;
    sal_mutex_t mutex;
    rmon_aux_node* aux_info;
    sal_mutex_t aux_info_mutex;
    rmon_create_fn create;
    rmon_delete_fn del;
    rmon_enable_fn enable;
};

extern rmon_table* rmon_mibtree[RMON_TABLES];
extern sal_mutex_t rmon_probe_mutex;

// Static description of each slot: template, status column, handler.
struct rmon_table_def {
    uint32_t group;
    uint8_t table;
    const rmon_column_def* columns;
    int column_count;
    int status_var;   // -1 for a data table
    rmon_handler_fn handler;
};
const rmon_table_def& rmon_table_def_get(int tbl_magic);
int rmon_tbl_magic(uint32_t group, uint32_t table);

// Holds the probe mutex for one short copy.
class rmon_probe_lock {
public:
    rmon_probe_lock() { sal_mutex_take(rmon_probe_mutex, sal_mutex_FOREVER); }
    ~rmon_probe_lock() { sal_mutex_give(rmon_probe_mutex); }
    rmon_probe_lock(const rmon_probe_lock&) = delete;
    rmon_probe_lock& operator=(const rmon_probe_lock&) = delete;
};

// Column values (each takes the probe mutex).
uint32_t rmon_col_u32(rmon_entry* row, int var_id);
void rmon_col_set_u32(rmon_entry* row, int var_id, uint32_t v);
uint64_t rmon_col_u64(rmon_entry* row, int var_id);
void rmon_col_set_bytes(rmon_entry* row, int var_id, const void* data, uint16_t len);
// Copies the value (at most cap bytes) out; returns the length in its unit.
uint16_t rmon_col_get_bytes(rmon_entry* row, int var_id, void* out, int cap);
uint32_t rmon_row_index(const rmon_entry* row);
uint32_t rmon_row_second(const rmon_entry* row);
uint8_t rmon_row_status(rmon_entry* row);
uint32_t rmon_row_flags(rmon_entry* row);
void rmon_row_flags_change(rmon_entry* row, uint32_t set, uint32_t clear);
// Whether the owner column (before the status column) begins "monitor".
bool rmon_owner_is_monitor(rmon_entry* row, int owner_var);

// Row operations.
void rmon_table_init(uint32_t group, uint32_t table);
rmon_entry* rmon_row_ctrl_create(rmon_table* t, uint32_t index);
rmon_entry* rmon_row_data_create(rmon_table* t, uint32_t ctrl_index, uint32_t data_index, int max);
int rmon_row_ctrl_delete(rmon_table* t, rmon_entry* row);
int rmon_row_data_delete(rmon_table* t, rmon_entry* row);
int rmon_row_data_delete_all(uint32_t group, uint32_t table, uint32_t ctrl_index);
int rmon_row_ctrl_modify(rmon_entry* row);
int rmon_row_ctrl_enable(rmon_entry* row);
rmon_entry* rmon_idx_row_search(int exact, uint32_t group, uint32_t table, uint32_t index, uint32_t second);
bool rmon_idx_row_exists(rmon_table* t, uint32_t index);
// The object identifier travels with its capacity so that the not-exact
// search rewrites it only within the buffer.
rmon_entry* rmon_idx_oid_var_search(int exact, uint32_t* oid, uint16_t* len, uint16_t cap, int* found);
uint32_t rmon_idx_data_next(rmon_table* t, uint32_t ctrl_index);
void rmon_counter_interval_set(uint32_t usec);
void rmon_reclaim_interval_set(uint32_t usec);

// Reads the variable an alarm watches (exactly, an integer-typed column of
// an existing row); false when it names none.
bool rmon_variable_read(const uint32_t* oid, uint16_t len, uint32_t* value, uint8_t* type);

// Table files.
void rmon_etherstats_defaults();
void rmon_history_defaults();
void rmon_history_defaults_restore(rmon_entry* row);
int rmon_mib_etherstats(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error);
int rmon_mib_histcontrol(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error);
int rmon_mib_histethstats(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error);
int rmon_mib_alarm(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error);
int rmon_mib_event(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error);
int rmon_mib_log(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error);
int rmon_etherstats_create(int, uint32_t, uint32_t* error);
int rmon_etherstats_delete(int, rmon_entry*, uint32_t* error);
int rmon_etherstats_enable(int, rmon_entry* row, int flag, uint32_t* error);
int rmon_histctrl_create(int, uint32_t, uint32_t* error);
int rmon_histctrl_delete(int, rmon_entry*, uint32_t* error);
int rmon_histctrl_enable(int, rmon_entry* row, int flag, uint32_t* error);
int rmon_alarm_create(int, uint32_t index, uint32_t* error);
int rmon_alarm_delete(int, rmon_entry* row, uint32_t* error);
int rmon_alarm_enable(int, rmon_entry* row, int flag, uint32_t* error);
int rmon_event_create(int, uint32_t index, uint32_t* error);
int rmon_event_delete(int, rmon_entry* row, uint32_t* error);
int rmon_event_enable(int, rmon_entry* row, int flag, uint32_t* error);

// etherStats: each port's row, and where the counters come from.
extern rmon_entry** rmon_port_entries;
extern uint64_t* rmon_counter_base;
constexpr int RMON_ETHER_COUNTERS = 17;
// Reads counter k (0-16, column order) of user port p; 0 on success.
typedef int (*rmon_stat_read_fn)(int uport, int k, uint64_t* value);
int rmon_stat_read_switch(int uport, int k, uint64_t* value);
extern rmon_stat_read_fn rmon_stat_read;
void rmon_counter_pass();

// Column checks shared by the handlers: each sets *error when the value
// fails and leaves it otherwise (a later failing test replaces an earlier
// code, as the handlers run them in order).
void rmon_check_int(const oid_val* v, int64_t lo, int64_t hi, uint32_t* error);
void rmon_check_text(const oid_val* v, bool monitor, uint32_t* error);
// A status write's check also answers what the EntryStatus operation would
// refuse on this row (the agent acts on the status only in its commit
// phase, where a refusal no longer reaches the manager): createRequest on an
// existing row, invalid on a fixed table's row or on a valid row.
void rmon_check_status(rmon_entry* row, const oid_val* v, bool fixed, uint32_t* error);
uint32_t rmon_value_u32(const oid_val* v);
// Commits a text or integer value after checking its type and length
// against the column; returns the error (0 when stored).
uint32_t rmon_commit_text(rmon_entry* row, int var_id, const oid_val* v);
uint32_t rmon_commit_u32(rmon_entry* row, int var_id, const oid_val* v);
// The value of a get: copies the column into the caller's record within its
// capacity (genErr when it does not fit).
void rmon_get_column(rmon_entry* row, int var_id, oid_val* v, uint32_t* error);

// The sampling timers: a generation number per queued timer.
uint32_t rmon_timer_next_gen();
// Queues fn(row, gen) on "bcmDPC" after usec.
void rmon_timer_queue(rmon_entry* row, uint32_t usec, void (*fn)(void*, void*, void*, void*, void*));
// Queues the row's timer for a wait of w microseconds. The deferred-call
// clock takes less than 2^31 us, so a longer wait is queued as a first part
// followed by parts of RMON_LONG_SPLIT_US (flags LONG and SECOND).
typedef void (*rmon_timer_fn)(void*, void*, void*, void*, void*);
void rmon_timer_wait(rmon_entry* row, uint64_t w, rmon_timer_fn fn);
// In a timer: queues the next part of a long wait and returns true, or
// returns false when the wait is over.
bool rmon_timer_next_part(rmon_entry* row, rmon_timer_fn fn);
// Whether a table's list still holds the row (under the caller's table mutex).
bool rmon_row_listed(rmon_table* t, const rmon_entry* row);

// Threads of the probe (stopped by rmon_term, for tests).
void rmon_tables_create();
void rmon_term();
// The alarm columns that name a reclaimed event are cleared.
void rmon_alarm_event_forget(uint32_t event_index);
void rmon_reclaim_pass();

// The probe core: the table tree, row creation and deletion for control and
// data tables, the searches by index and by object identifier, the
// per-control-index numbering of data rows, start-up, the resource-reclaim
// thread and the table reset.
#include <atomic>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/sal_dpc.h"
#include "rmon/rmon_probe.h"
#include "snmp/snmp_agent.h"

// One slot per table, indexed by rmon_tbl_magic; the slots are null until rmon_tables_create and
// again after rmon_term. A table's own mutex guards its row list and has to be recursive:
// rmon_row_ctrl_create holds it while rmon_idx_row_search takes it again. rmon_probe_lock is taken
// inside a table's mutex, so taking them the other way round could deadlock.
rmon_table* rmon_mibtree[RMON_TABLES];
sal_mutex_t rmon_probe_mutex;

namespace {

std::atomic<uint32_t> g_counter_interval{RMON_COUNTER_INTERVAL_US};
std::atomic<uint32_t> g_reclaim_interval{RMON_RECLAIM_INTERVAL_US};
std::atomic<uint32_t> g_timer_gen{0};
std::atomic<bool> g_running{false};
sal_sem_t g_wake = nullptr;   // cuts the threads' sleeps short for rmon_term
// Counts the live threads. rmon_term waits for it to reach 0 before destroying g_wake, on which
// the threads sleep.
std::atomic<int> g_threads{0};

const char* const kLogMod = "rmon";

// Builds an unlinked row with every column allocated and set to its default from the table
// definition. It returns null with nothing leaked when an allocation fails; the caller sets the
// index columns and links the row.
rmon_entry* row_from_template(int tbl_magic) {
    if (tbl_magic < 0 || tbl_magic >= RMON_TABLES) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,tbl_magic=%d, table invalid\n", kLogMod, tbl_magic);
        return nullptr;
    }
    const rmon_table_def& d = rmon_table_def_get(tbl_magic);
    auto* row = static_cast<rmon_entry*>(sal_alloc(sizeof(rmon_entry), "rmon_entry"));
    if (!row) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d,memory alloc failed\n", __func__, __LINE__);
        return nullptr;
    }
    std::memset(row, 0, sizeof *row);
    row->status = 2;
    row->mib_var_count = d.column_count;
    row->mutex = sal_mutex_create("rmon entry mutex");
    SAL_CHECK(row->mutex != nullptr);
    row->columns = static_cast<rmon_var*>(sal_alloc(sizeof(rmon_var) * size_t(d.column_count), "rmon_var"));
    if (!row->columns) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d,memory alloc failed\n", __func__, __LINE__);
        sal_mutex_destroy(row->mutex);
        sal_free(row);
        return nullptr;
    }
    std::memset(row->columns, 0, sizeof(rmon_var) * size_t(d.column_count));
    for (int i = 0; i < d.column_count; ++i) {
        const rmon_column_def& c = d.columns[i];
        rmon_var& v = row->columns[i];
        v.column = uint32_t(i);
        v.access = c.access;
        v.type = c.type;
        v.size = c.size;
        v.value = static_cast<uint8_t*>(sal_alloc(c.size, "rmon_var_val"));
        if (!v.value) {
            log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d,memory alloc failed\n", __func__, __LINE__);
            // Column i has no memory yet, so just the columns before it are freed, then the row's
            // own parts in reverse order of creation.
            for (int j = 0; j < i; ++j) sal_free(row->columns[j].value);
            sal_free(row->columns);
            sal_mutex_destroy(row->mutex);
            sal_free(row);
            return nullptr;
        }
        std::memset(v.value, 0, c.size);
        // Length follows the type: an OBJECT ID counts sub-identifiers of 4 bytes each, a string
        // starts empty, and other types have the fixed max_len.
        if (c.type == RMON_ASN_OBJECT_ID) {
            std::memcpy(v.value, c.oid, size_t(c.max_len) * 4);
            v.length = c.max_len;
        } else if (c.type == RMON_ASN_OCTET_STR) {
            v.length = 0;
        } else {
            v.length = c.max_len;
        }
    }
    return row;
}

// The row must already be out of its table's list and have no timer call pending, because both
// would keep a pointer to freed memory.
void row_free(rmon_entry* row) {
    for (int i = 0; i < row->mib_var_count; ++i) {
        if (row->columns[i].value)
            sal_free(row->columns[i].value);
        else
            log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,%d, fail on free the rmon_var[%d] value.\n", kLogMod,
                       __LINE__, i);
    }
    sal_free(row->columns);
    sal_mutex_destroy(row->mutex);
    sal_free(row);
}

// Writes an index column as 4 bytes in host order. It does not move the row, so the caller has to
// keep the list sorted.
void set_index(rmon_entry* row, int var_id, uint32_t v) {
    std::memcpy(row->columns[var_id].value, &v, 4);
    row->columns[var_id].length = 4;
}

// Links the row before `before` (none: at the end). Under the table mutex.
void link_before(rmon_table* t, rmon_entry* row, rmon_entry* before) {
    // In an empty table `before` plays no part; the row becomes the head.
    if (!t->rows) {
        row->prev = row->next = nullptr;
        t->rows = row;
        return;
    }
    if (before) {
        row->next = before;
        row->prev = before->prev;
        if (before->prev)
            before->prev->next = row;
        else
            t->rows = row;
        before->prev = row;
        return;
    }
    rmon_entry* last = t->rows;
    while (last->next) last = last->next;
    last->next = row;
    row->prev = last;
    row->next = nullptr;
}

// Leaves row_count alone: a recycled row is unlinked and linked again without changing the count,
// so code that removes a row for good lowers the count itself.
void unlink(rmon_table* t, rmon_entry* row) {
    if (row->prev)
        row->prev->next = row->next;
    else
        t->rows = row->next;
    if (row->next) row->next->prev = row->prev;
    row->prev = row->next = nullptr;
}

// Sleeps on the firmware clock; rmon_term cuts it short.
void probe_sleep(uint32_t usec) {
    // The semaphore takes a signed int, so longer sleeps are cut to 0x7fffffff microseconds, about
    // 36 minutes. Once g_running is false it returns at once.
    if (g_running) sal_sem_take(g_wake, int(usec > 0x7fffffffu ? 0x7fffffffu : usec));
}

// A thread's body: while its interval is 0 it idles (1 s sleeps); otherwise
// it sleeps the interval and runs one pass.
void periodic(const std::atomic<uint32_t>& interval, void (*pass)()) {
    while (g_running) {
        while (g_running && interval == 0) probe_sleep(1000000);
        if (!g_running) break;
        // The interval is looked at again after the sleep, so setting it to 0 while the thread
        // sleeps also suppresses the pass that was due.
        probe_sleep(interval);
        if (g_running && interval != 0) pass();
    }
    // The last use of shared state: once the count is 0, rmon_term goes on to free what the passes
    // work on.
    g_threads--;
    sal_thread_exit(0);
}

void rmon_resource_reclaim_task(void*) { periodic(g_reclaim_interval, rmon_reclaim_pass); }
void rmon_counter_task(void*) { periodic(g_counter_interval, rmon_counter_pass); }

}  // namespace

// Compares addresses and does not dereference `row`, so it may be asked about a pointer whose row
// could be gone. The caller must hold the table's mutex for the walk, and for as long as it relies
// on the answer.
bool rmon_row_listed(rmon_table* t, const rmon_entry* row) {
    for (rmon_entry* r = t->rows; r; r = r->next)
        if (r == row) return true;
    return false;
}

// Numbers start at 1, while a new row's timer_gen is zeroed, so a fresh row matches no number
// handed out until the counter wraps.
uint32_t rmon_timer_next_gen() { return ++g_timer_gen; }

// Queues fn with the row as its owner, which is the key sal_dpc_cancel uses to drop it. The
// generation read here travels as the next argument, so the callback can compare it with the row's
// current one. The lock covers just that read.
void rmon_timer_queue(rmon_entry* row, uint32_t usec, void (*fn)(void*, void*, void*, void*, void*)) {
    uint32_t gen;
    {
        rmon_probe_lock g;
        gen = row->timer_gen;
    }
    sal_dpc_time(usec, fn, row, reinterpret_cast<void*>(uintptr_t(gen)), nullptr, nullptr, nullptr);
}

// Queues a wait of w microseconds, splitting one that does not fit in 31 bits. The first wait
// takes the remainder, and rmon_timer_next_part queues the full-sized parts after it.
void rmon_timer_wait(rmon_entry* row, uint64_t w, rmon_timer_fn fn) {
    uint64_t parts = 0;
    // Rounds up, so that what is left for the first wait is at most 0x7FFFFFFF. A w of 0x7FFFFFFF
    // stays in one piece; 0x80000000 gives one part and a first wait of 0x80000000 minus
    // RMON_LONG_SPLIT_US.
    if (w >= 0x80000000ull) parts = (w - 0x7FFFFFFFull + RMON_LONG_SPLIT_US - 1) / RMON_LONG_SPLIT_US;
    {
        rmon_probe_lock g;
        row->waits_left = uint32_t(parts);
        if (parts)
            row->flags |= RMON_FLAG_LONG | RMON_FLAG_SECOND;
        else
            row->flags &= ~(RMON_FLAG_LONG | RMON_FLAG_SECOND);
    }
    rmon_timer_queue(row, uint32_t(w - parts * RMON_LONG_SPLIT_US), fn);
}

// Meant for the start of a timer callback: true means that another part was queued and the period
// is not over, false that the whole wait has passed.
bool rmon_timer_next_part(rmon_entry* row, rmon_timer_fn fn) {
    {
        rmon_probe_lock g;
        if (!(row->flags & RMON_FLAG_LONG) || !(row->flags & RMON_FLAG_SECOND) || row->waits_left == 0) return false;
        // SECOND goes when the last part is queued, so the call after that part returns false.
        // With waits_left at 2, two calls return true and the third false. The lock is released
        // before queueing, since rmon_timer_queue takes it itself.
        if (--row->waits_left == 0) row->flags &= ~RMON_FLAG_SECOND;
    }
    rmon_timer_queue(row, RMON_LONG_SPLIT_US, fn);
    return true;
}

// ---------------------------------------------------------------- start-up

void rmon_table_init(uint32_t group, uint32_t table) {
    int m = rmon_tbl_magic(group, table);
    // Groups 1 and 3 have just table 1; groups 2 and 9 also have a data table 2. Anything else
    // leaves the tree untouched.
    if (m < 0 || (group == 1 && table != 1) || (group == 3 && table != 1)) {
        log_text(LOG_LEVEL_WARNING, LOG_RMON, "Not predefined default table\n");
        return;
    }
    rmon_table* t = rmon_mibtree[m];
    SAL_CHECK(t != nullptr);
    t->group = group;
    t->table = uint8_t(table);
    const int n = board_info.uport_count;
    // Each control case sets its callbacks, control flag and row limit before any default rows are
    // made, because rmon_row_ctrl_create refuses a table whose control flag is 0.
    switch (m) {
        case RMON_ETHERSTATS:
            t->create = rmon_etherstats_create;
            t->del = rmon_etherstats_delete;
            t->enable = rmon_etherstats_enable;
            t->control = 1;
            t->max_rows = uint16_t(n);
            rmon_etherstats_defaults();
            log_printf(LOG_LEVEL_INFO, LOG_RMON, "%d etherStats entries created with disabled status!\n", n);
            break;
        case RMON_HISTCTRL:
            t->create = rmon_histctrl_create;
            t->del = rmon_histctrl_delete;
            t->enable = rmon_histctrl_enable;
            t->control = 1;
            // Two history controls per port: 24 ports give a limit of 48 rows.
            t->max_rows = uint16_t(2 * n);
            rmon_history_defaults();
            log_printf(LOG_LEVEL_INFO, LOG_RMON, "%d historyControl entries created with disabled status!\n",
                       2 * n);
            break;
        case RMON_ALARM:
            t->create = rmon_alarm_create;
            t->del = rmon_alarm_delete;
            t->enable = rmon_alarm_enable;
            t->control = 1;
            t->max_rows = 30;
            break;
        case RMON_EVENT:
            t->create = rmon_event_create;
            t->del = rmon_event_delete;
            t->enable = rmon_event_enable;
            t->control = 1;
            t->max_rows = 60;
            break;
        default:
            // Data tables have no create, delete or enable callbacks. A max_rows of 0 means no
            // limit for the table; the `max` argument of rmon_row_data_create bounds the rows per
            // control index instead.
            t->control = 0;
            t->max_rows = 0;
            break;
    }
}

void rmon_tables_create() {
    // rmon_term does not destroy this mutex, so a later start finds it and keeps using it.
    if (!rmon_probe_mutex) {
        rmon_probe_mutex = sal_mutex_create("rmon probe mutex");
        SAL_CHECK(rmon_probe_mutex != nullptr);
    }
    for (int i = 0; i < RMON_TABLES; ++i) {
        auto* t = static_cast<rmon_table*>(sal_alloc(sizeof(rmon_table), "rmon_probe"));
        SAL_CHECK(t != nullptr);
        std::memset(t, 0, sizeof *t);
        t->mutex = sal_mutex_create("rmon table mutex");
        SAL_CHECK(t->mutex != nullptr);
        t->aux_info_mutex = sal_mutex_create("rmon aux_info mutex");
        SAL_CHECK(t->aux_info_mutex != nullptr);
        rmon_mibtree[i] = t;
    }
    const int n = board_info.uport_count;
    rmon_port_entries = static_cast<rmon_entry**>(sal_alloc(sizeof(rmon_entry*) * size_t(n), "rmon_probe"));
    rmon_counter_base =
        static_cast<uint64_t*>(sal_alloc(sizeof(uint64_t) * size_t(n) * RMON_ETHER_COUNTERS, "rmon_probe"));
    SAL_CHECK(rmon_port_entries != nullptr && rmon_counter_base != nullptr);
    std::memset(rmon_port_entries, 0, sizeof(rmon_entry*) * size_t(n));
    std::memset(rmon_counter_base, 0, sizeof(uint64_t) * size_t(n) * RMON_ETHER_COUNTERS);
    // The setters may have changed both intervals during an earlier run, so a start puts the
    // defaults back.
    g_counter_interval = RMON_COUNTER_INTERVAL_US;
    g_reclaim_interval = RMON_RECLAIM_INTERVAL_US;
    // By now all tables and the per-port arrays exist, so code that makes default rows can reach
    // any of them.
    rmon_table_init(1, 1);
    rmon_table_init(2, 1);
    rmon_table_init(2, 2);
    rmon_table_init(3, 1);
    rmon_table_init(9, 1);
    rmon_table_init(9, 2);
}

namespace {
// The request channel's callback form around the probe's two servers.
unsigned channel_read(int major, int minor, void* block, void* client) {
    return unsigned(rmonprobe_snmpop_get_callback(major, minor, block, client));
}
unsigned channel_write(int major, int minor, void* block, void* client) {
    return unsigned(rmonprobe_snmpop_set_callback(major, minor, block, client));
}
}  // namespace

void rmon_init() {
    rmon_tables_create();
    g_wake = sal_sem_create("rmon wake", sal_sem_BINARY, 0);
    // Must be set before the threads are created: periodic leaves its loop at once when it finds
    // this false.
    g_running = true;
    // Counted before the thread exists, so that its own decrement cannot come first; a failed
    // creation takes the count back.
    g_threads++;
    if (sal_thread_create("rmon_counter", 16384, 50, rmon_counter_task, nullptr) == SAL_THREAD_ERROR) {
        g_threads--;
        log_text(LOG_LEVEL_WARNING, LOG_RMON, "Init: failed on creating counter thread.\n");
        return;
    }
    g_threads++;
    if (sal_thread_create("rmon_resource_reclaim", 16384, 50, rmon_resource_reclaim_task, nullptr) ==
        SAL_THREAD_ERROR) {
        g_threads--;
        log_text(LOG_LEVEL_WARNING, LOG_RMON, "rmon_init: failed on creating resource reclaim thread.\n");
        return;
    }
    // The channels are registered after both threads have started; a failure above returns without
    // offering the probe to requests.
    snmpprov_channel_register(RMON_CHANNEL_MAJOR, RMON_CHANNEL_READ, channel_read, nullptr);
    snmpprov_channel_register(RMON_CHANNEL_MAJOR, RMON_CHANNEL_WRITE, channel_write, nullptr);
    rmon_mib_hook();
    log_text(LOG_LEVEL_INFO, LOG_RMON, "RMON Probe init, done!\n");
}

// Stops both threads and frees every table (a test's board ends here).
void rmon_term() {
    if (g_running) {
        g_running = false;
        // One give of a binary semaphore wakes one sleeper, and two threads may be asleep, so it
        // is given again every 10 ms until both have gone.
        while (g_threads > 0) {
            sal_sem_give(g_wake);
            sal_usleep(10000);
        }
    }
    if (g_wake) {
        sal_sem_destroy(g_wake);
        g_wake = nullptr;
    }
    for (int i = 0; i < RMON_TABLES; ++i) {
        rmon_table* t = rmon_mibtree[i];
        if (!t) continue;
        sal_mutex_take(t->mutex, sal_mutex_FOREVER);
        while (t->rows) {
            rmon_entry* r = t->rows;
            // A queued timer call holds this row's address, so it is cancelled before the row is
            // freed.
            sal_dpc_cancel(r);
            unlink(t, r);
            row_free(r);
        }
        sal_mutex_give(t->mutex);
    }
    // A sampling call already running on "bcmDPC" may still wait for a
    // table's mutex: it ends before the mutexes go.
    sal_dpc_drain();
    for (int i = 0; i < RMON_TABLES; ++i) {
        rmon_table* t = rmon_mibtree[i];
        if (!t) continue;
        while (t->aux_info) {
            rmon_aux_node* a = t->aux_info;
            t->aux_info = a->next;
            sal_free(a);
        }
        sal_mutex_destroy(t->mutex);
        sal_mutex_destroy(t->aux_info_mutex);
        sal_free(t);
        rmon_mibtree[i] = nullptr;
    }
    if (rmon_port_entries) sal_free(rmon_port_entries);
    if (rmon_counter_base) sal_free(rmon_counter_base);
    rmon_port_entries = nullptr;
    rmon_counter_base = nullptr;
}

// Takes effect when the thread next reads the interval; a sleep already under way keeps its old
// length.
void rmon_counter_interval_set(uint32_t usec) { g_counter_interval = usec; }
void rmon_reclaim_interval_set(uint32_t usec) { g_reclaim_interval = usec; }

// ---------------------------------------------------------------- rows

rmon_entry* rmon_row_ctrl_create(rmon_table* t, uint32_t index) {
    if (!t) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d, target table is NULL\n", __func__, 1);
        return nullptr;
    }
    if (!t->control) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d, not a control table\n", __func__, 2);
        return nullptr;
    }
    if (index < 1) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d, invalid index!\n", __func__, 3);
        return nullptr;
    }
    sal_mutex_guard g(t->mutex);
    // The limit is checked under the same mutex as the insertion, so two creators cannot both take
    // the last place.
    if (t->max_rows && t->row_count >= t->max_rows) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d, Max table row exceed!\n", __func__, 4);
        return nullptr;
    }
    rmon_entry* row = row_from_template(rmon_tbl_magic(t->group, t->table));
    if (!row) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d, fail on setting default row!\n", __func__, 5);
        return nullptr;
    }
    set_index(row, 0, index);
    // The search runs before the row is linked, so it cannot find the row itself. With rows 2 and
    // 7, index 5 yields row 7 to insert before, and index 9 yields null, which appends. A
    // duplicate index is not refused here, so the caller has to rule it out, for instance with
    // rmon_idx_row_exists.
    rmon_entry* after = rmon_idx_row_search(0, t->group, t->table, index, 0);
    link_before(t, row, after);
    t->row_count++;
    const int status_var = rmon_table_def_get(rmon_tbl_magic(t->group, t->table)).status_var;
    // The row is already in the list, so its status column and the copy in row->status change
    // together under the probe lock.
    rmon_probe_lock p;
    uint32_t s = RMON_STATUS_UNDER_CREATION;
    std::memcpy(row->columns[status_var].value, &s, 4);
    row->status = RMON_STATUS_UNDER_CREATION;
    return row;
}

// Adds bucket (ctrl_index, data_index) to a data table. When max is positive and the control index
// already has that many rows, its oldest row is reused instead of a new one being allocated. A
// reused row keeps the old values of its other columns, so the caller must fill them all.
rmon_entry* rmon_row_data_create(rmon_table* t, uint32_t ctrl_index, uint32_t data_index, int max) {
    if (!t) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d, table is NULL\n", __func__, 1);
        return nullptr;
    }
    if (t->control) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d, not a data table!\n", __func__, 2);
        return nullptr;
    }
    if (data_index < 1) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d, invalid index!\n", __func__, 3);
        return nullptr;
    }
    sal_mutex_guard g(t->mutex);
    rmon_entry* recycled = nullptr;
    rmon_entry* last_of_ctrl = nullptr;
    if (max > 0) {
        // Rows are sorted by control index, then data index, so the rows of one control index lie
        // together and the first is the oldest. If there are none, the search yields a row of a
        // later index or null, and the count stays 0.
        rmon_entry* first = rmon_idx_row_search(0, t->group, t->table, ctrl_index, 0);
        int n = 0;
        for (rmon_entry* r = first; r && rmon_row_index(r) == ctrl_index; r = r->next) {
            ++n;
            last_of_ctrl = r;
        }
        if (n >= max) recycled = first;
    }
    if (!recycled && t->max_rows && t->row_count >= t->max_rows) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d, Max table row exceed!\n", __func__, 4);
        return nullptr;
    }
    rmon_entry* row = recycled;
    if (!row) {
        row = row_from_template(rmon_tbl_magic(t->group, t->table));
        if (!row) return nullptr;
    }
    if (recycled) {
        // The oldest becomes the newest: behind the last row of its index.
        rmon_entry* before = last_of_ctrl->next;
        // With max 3 and rows (4,1), (4,2), (4,3), a new data index 4 moves the first row behind
        // (4,3) and renames it (4,4). With max 1 the row is both first and last, so it stays in
        // place and just its numbers change. row_count stays the same either way.
        if (last_of_ctrl != recycled) {
            unlink(t, recycled);
            link_before(t, recycled, before);
        }
        set_index(row, 0, ctrl_index);
        set_index(row, 1, data_index);
        return row;
    }
    set_index(row, 0, ctrl_index);
    set_index(row, 1, data_index);
    rmon_entry* after = rmon_idx_row_search(0, t->group, t->table, ctrl_index, data_index);
    // The not-exact search from (c, d) with no row (c, d) yields the first
    // row after it, the one to insert before.
    link_before(t, row, after);
    t->row_count++;
    return row;
}

int rmon_row_ctrl_delete(rmon_table* t, rmon_entry* row) {
    if (!t) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,%d, NULL table!\n", __func__, 1);
        return 1;
    }
    if (!t->control) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,%d, not a control table.\n", __func__, 2);
        return 2;
    }
    if (!row) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,%d, NULL entry!\n", __func__, 4);
        return 4;
    }
    // A valid row has to be taken out of service first. The nonzero codes tell the callers the
    // reason: 1 no table, 2 not a control table, 4 no row, 5 still valid.
    if (rmon_row_status(row) == RMON_STATUS_VALID) return 5;
    // Read now because the row is freed before its data rows are looked up by this index.
    const uint32_t index = rmon_row_index(row);
    {
        sal_mutex_guard g(t->mutex);
        unlink(t, row);
        t->row_count--;
        // Pending timer calls are not cancelled here; rmon_reclaim_pass does that before it calls
        // this method.
        row_free(row);
    }
    int deleted = 0;
    // Groups 2 and 9 keep their data rows, history buckets and log entries, in table 2 under the
    // control row's index; without the control row they would be orphans.
    if (t->group == 2 || t->group == 9) deleted = rmon_row_data_delete_all(t->group, 2, index);
    if (deleted)
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,%d, %d associated data entris has been deleted also.\n",
                   __func__, 6, deleted);
    return 0;
}

int rmon_row_data_delete(rmon_table* t, rmon_entry* row) {
    if (!t) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,%d, table is NULL.\n", __func__, 1);
        return 1;
    }
    if (t->control) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,%d, not a data table.\n", __func__, 2);
        return 2;
    }
    if (!row) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s,%d, Null entry currently.\n", __func__, 4);
        return 4;
    }
    sal_mutex_guard g(t->mutex);
    unlink(t, row);
    t->row_count--;
    row_free(row);
    return 0;
}

int rmon_row_data_delete_all(uint32_t group, uint32_t table, uint32_t ctrl_index) {
    int m = rmon_tbl_magic(group, table);
    rmon_table* t = m >= 0 ? rmon_mibtree[m] : nullptr;
    SAL_CHECK(t != nullptr);  // in_table
    if (t->control || ctrl_index < 1) return 0;
    sal_mutex_guard g(t->mutex);
    rmon_entry* r = rmon_idx_row_search(0, group, table, ctrl_index, 0);
    int n = 0;
    while (r && rmon_row_index(r) == ctrl_index) {
        // Saved first, because row_free releases the links along with the row.
        rmon_entry* next = r->next;
        unlink(t, r);
        t->row_count--;
        row_free(r);
        ++n;
        r = next;
    }
    return n;
}

namespace {
// Keeps the status column and its copy in row->status equal. Returns 0, or 4 for a null row, which
// is logged at the given level.
int set_status(rmon_entry* row, uint32_t s, int level) {
    if (!row) {
        log_printf(level, LOG_RMON, "%s,%d, NULL entry!\n", "rmon_row_ctrl_status", int(s));
        return 4;
    }
    // The status column is the last one of every control table.
    rmon_probe_lock g;
    rmon_var& c = row->columns[row->mib_var_count - 1];
    std::memcpy(c.value, &s, 4);
    c.length = 4;
    row->status = uint8_t(s);
    return 0;
}
}  // namespace

// Putting a row back under creation lets rmon_row_ctrl_delete accept it, and also exposes it to
// rmon_reclaim_pass.
int rmon_row_ctrl_modify(rmon_entry* row) { return set_status(row, RMON_STATUS_UNDER_CREATION, LOG_LEVEL_WARNING); }
int rmon_row_ctrl_enable(rmon_entry* row) { return set_status(row, RMON_STATUS_VALID, LOG_LEVEL_DEBUG); }

// ---------------------------------------------------------------- searches

rmon_entry* rmon_idx_row_search(int exact, uint32_t group, uint32_t table, uint32_t index, uint32_t second) {
    // An exact search wants the row itself, any other the first row after the given position. With
    // control rows 2, 5 and 9, a next search from 4 yields 5, from 5 yields 9, and from 9 yields
    // null. The mutex is released on return, so a caller that goes on to use the row must already
    // hold it.
    int m = rmon_tbl_magic(group, table);
    rmon_table* t = m >= 0 ? rmon_mibtree[m] : nullptr;
    if (!t) return nullptr;
    sal_mutex_guard g(t->mutex);
    // Indexes start at 1, so 0 stands for a position before the first row.
    if (index == 0) return exact ? nullptr : t->rows;
    // A control table has no second index.
    if (t->control) second = 0;
    for (rmon_entry* r = t->rows; r; r = r->next) {
        uint32_t ri = rmon_row_index(r);
        if (ri < index) continue;
        // The list is ascending, so once a larger index turns up the wanted one cannot follow.
        if (ri > index) return exact ? nullptr : r;
        if (second == 0) {
            if (exact) return r;
            // Every bucket of an index comes after the bare index.
            return t->control ? r->next : r;
        }
        // With data rows (3,1), (3,4) and (6,2), a next search from (3,2) yields (3,4), and from
        // (3,4) it yields (6,2) through r->next. From (3,5) both rows of index 3 are skipped and
        // the larger index 6 ends the search.
        uint32_t rs = rmon_row_second(r);
        if (rs < second) continue;
        if (rs == second) return exact ? r : r->next;
        return exact ? nullptr : r;
    }
    return nullptr;
}

bool rmon_idx_row_exists(rmon_table* t, uint32_t index) {
    return t && rmon_idx_row_search(1, t->group, t->table, index, 0) != nullptr;
}

// Finds the row an object name points to, and for a next search rewrites the name to that row. It
// moves along the rows of one column; at the end of the column it returns null, and the caller has
// to go on to the next column. *found tells separately whether the column exists, so a returned
// row with *found at 0 must not be used to read that column.
rmon_entry* rmon_idx_oid_var_search(int exact, uint32_t* oid, uint16_t* len, uint16_t cap, int* found) {
    if (!oid || !len || *len < 9) {
        log_printf(LOG_LEVEL_DEBUG, LOG_RMON, "%s,%d: invalid oid_string length\n", __func__, len ? *len : 0);
        return nullptr;
    }
    const uint32_t group = oid[RMON_OID_GROUP], table = oid[RMON_OID_TABLE];
    int m = rmon_tbl_magic(group, table);
    rmon_table* t = m >= 0 ? rmon_mibtree[m] : nullptr;
    if (!t || *len >= 14) {
        *found = 0;
        return nullptr;
    }
    // Parts missing from the name count as 0, that is, before the first. The 11 numbers of
    // 1.3.6.1.2.1.16.2.1.1.3 give column 3 and index 0, so a next search yields the first row.
    const uint32_t column = *len >= 11 ? oid[RMON_OID_COLUMN] : 0;
    const uint32_t index = *len >= 12 ? oid[RMON_OID_INDEX] : 0;
    const uint32_t second = *len >= 13 ? oid[RMON_OID_SECOND] : 0;
    sal_mutex_guard g(t->mutex);
    rmon_entry* row;
    if (exact) {
        if (column == 0 || index == 0) {
            *found = 0;
            return nullptr;
        }
        row = rmon_idx_row_search(1, group, table, index, second);
    } else {
        row = rmon_idx_row_search(0, group, table, index, second);
        // A full instance name has 12 numbers in a control table and 13 in a data table, which
        // adds the second index. The name is left as it was when it has no column or the buffer
        // cannot hold the full length.
        const uint16_t want = t->control ? 12 : 13;
        if (row && column != 0 && cap >= want) {
            oid[RMON_OID_ENTRY] = 1;
            oid[RMON_OID_INDEX] = rmon_row_index(row);
            if (!t->control) oid[RMON_OID_SECOND] = rmon_row_second(row);
            *len = want;
        }
    }
    if (!row) {
        *found = 0;
        return nullptr;
    }
    *found = uint32_t(row->mib_var_count) < column ? 0 : 1;
    return row;
}

// Hands out data row numbers 1, 2, 3 and so on, separately for each control index. The list is
// sorted by control index and has its own mutex. rmon_row_ctrl_delete does not remove a node, so a
// control row made again under the same index continues the old numbering.
uint32_t rmon_idx_data_next(rmon_table* t, uint32_t ctrl_index) {
    sal_mutex_guard g(t->aux_info_mutex);
    rmon_aux_node** pp = &t->aux_info;
    while (*pp && (*pp)->ctrl_index < ctrl_index) pp = &(*pp)->next;
    rmon_aux_node* node = *pp;
    if (!node || node->ctrl_index != ctrl_index) {
        node = static_cast<rmon_aux_node*>(sal_alloc(sizeof(rmon_aux_node), "rmon_probe"));
        if (!node) return 1;
        node->ctrl_index = ctrl_index;
        node->next_index = 1;
        node->next = *pp;
        *pp = node;
    }
    // Goes back to 1 rather than reaching 0, which the searches take as no second index. The
    // highest number handed out is therefore 0xFFFFFFFE.
    if (node->next_index == 0xFFFFFFFFu) node->next_index = 1;
    return node->next_index++;
}

// Reads one numeric variable by its full name. Returns false for a malformed name, a missing row
// or column, or a type that is not numeric; `value` and `type` may each be null when not wanted.
bool rmon_variable_read(const uint32_t* oid, uint16_t len, uint32_t* value, uint8_t* type) {
    static constexpr uint32_t kPrefix[7] = {1, 3, 6, 1, 2, 1, 16};
    if (!oid || len < 12 || len > RMON_OID_MAX || std::memcmp(oid, kPrefix, sizeof kPrefix) != 0 ||
        oid[RMON_OID_ENTRY] != 1)
        return false;
    int m = rmon_tbl_magic(oid[RMON_OID_GROUP], oid[RMON_OID_TABLE]);
    if (m < 0 || !rmon_mibtree[m]) return false;
    rmon_table* t = rmon_mibtree[m];
    if (len != (t->control ? 12 : 13)) return false;
    uint32_t work[RMON_OID_MAX];
    // The search takes a name it may rewrite, so it gets a copy of the caller's constant one.
    std::memcpy(work, oid, size_t(len) * 4);
    uint16_t wl = len;
    int found = 0;
    // Held until the value has been read; otherwise the row could be deleted between the search
    // and the read.
    sal_mutex_guard g(t->mutex);
    rmon_entry* row = rmon_idx_oid_var_search(1, work, &wl, RMON_OID_MAX, &found);
    if (!row || !found) return false;
    // The exact search sets found just for a column from 1 to mib_var_count, so this is a valid
    // position in columns.
    const int var = int(oid[RMON_OID_COLUMN]) - 1;
    const uint8_t ty = row->columns[var].type;
    if (ty != RMON_ASN_INTEGER && ty != RMON_ASN_COUNTER && ty != RMON_ASN_TIMETICKS && ty != RMON_ASN_COUNTER64)
        return false;
    if (value) *value = rmon_col_u32(row, var);
    if (type) *type = ty;
    return true;
}

// ---------------------------------------------------------------- reclaim

void rmon_reclaim_pass() {
    // Removes control rows left under creation, in two steps: one pass marks a row with age 1, and
    // a later pass that finds it still marked deletes it. A row therefore gets a full interval
    // after being marked.
    static constexpr int kControl[] = {RMON_ETHERSTATS, RMON_HISTCTRL, RMON_ALARM, RMON_EVENT};
    for (int m : kControl) {
        rmon_table* t = rmon_mibtree[m];
        const int status_var = rmon_table_def_get(m).status_var;
        // The walk remembers an index, not a row pointer, because the mutex is released between
        // steps and the row may be deleted. Each search yields a larger index than the last, so
        // the walk ends.
        uint32_t last = 0;
        for (;;) {
            uint32_t reclaimed_event = 0;
            {
                sal_mutex_guard g(t->mutex);
                rmon_entry* r = rmon_idx_row_search(0, t->group, t->table, last, 0);
                if (!r) break;
                last = rmon_row_index(r);
                // Valid rows, and rows whose owner column, the one before the status, names the
                // monitor, are passed over without being aged.
                if (rmon_row_status(r) != RMON_STATUS_UNDER_CREATION || rmon_owner_is_monitor(r, status_var - 1))
                    continue;
                uint32_t age;
                {
                    rmon_probe_lock p;
                    age = r->age;
                    if (age != 1) r->age = 1;
                }
                if (age == 1) {
                    log_printf(LOG_LEVEL_INFO, LOG_RMON, "Reclaiming entry!gid=%d,tid:%d,row_id=%d\n",
                               int(t->group), int(t->table), int(last));
                    // Cancelled before the deletion, which frees the row that a queued call would
                    // still point to.
                    sal_dpc_cancel(r);
                    if (rmon_row_ctrl_delete(t, r) == 0 && m == RMON_EVENT) reclaimed_event = last;
                } else {
                    log_printf(LOG_LEVEL_INFO, LOG_RMON, "Reclaiming set age!tid=%d,row_id=%d\n", int(t->table),
                               int(last));
                }
            }
            // Outside the event table's mutex: the alarm table's comes first.
            if (reclaimed_event) rmon_alarm_event_forget(reclaimed_event);
        }
    }
}

// ---------------------------------------------------------------- reset

int rmonprobe_tables_reset() {
    // Before the probe has started there is nothing to reset.
    for (rmon_table* t : rmon_mibtree)
        if (!t) return 0;
    // An interval of 0 makes the threads idle, so no new pass starts while the rows are being
    // reset. A pass already running is not waited for; the table mutexes keep the two apart.
    rmon_counter_interval_set(0);
    rmon_reclaim_interval_set(0);
    // A failing operation is tried again, up to 10 more times.
    auto retry = [](int m, rmon_entry* r, auto op) {
        int fails = 0;
        while (op(r) != 0) {
            // The first try plus 10 more makes 11 calls; the eleventh failure is logged and the
            // row is left as it is.
            if (++fails > 10) {
                if (m == RMON_HISTCTRL)
                    log_printf(LOG_LEVEL_WARNING, LOG_RMON, "Entry Reset failed! table_magic=%d, entry_index=%d\n", m,
                               int(rmon_row_index(r)));
                else
                    log_printf(LOG_LEVEL_WARNING, LOG_RMON, "Entry Reset failed! table_magic=%d, index=%d\n", m,
                               int(rmon_row_index(r)));
                return false;
            }
        }
        return true;
    };
    {
        // History controls are kept: each is disabled unless it is still under creation, then gets
        // its defaults back. One that could not be disabled is skipped.
        rmon_table* t = rmon_mibtree[RMON_HISTCTRL];
        sal_mutex_guard g(t->mutex);
        for (rmon_entry* r = t->rows; r; r = r->next) {
            bool ok = true;
            if (rmon_row_status(r) != RMON_STATUS_UNDER_CREATION)
                ok = retry(RMON_HISTCTRL, r, [t](rmon_entry* e) { uint32_t err; return t->enable(RMON_HISTCTRL, e, 0, &err); });
            if (ok) rmon_history_defaults_restore(r);
        }
    }
    for (int m : {RMON_ETHERSTATS, RMON_ALARM, RMON_EVENT}) {
        rmon_table* t = rmon_mibtree[m];
        sal_mutex_guard g(t->mutex);
        rmon_entry* r = t->rows;
        while (r) {
            // Taken before the delete callback can free the row.
            rmon_entry* next = r->next;
            bool ok = true;
            if (rmon_row_status(r) != RMON_STATUS_UNDER_CREATION)
                ok = retry(m, r, [t, m](rmon_entry* e) { uint32_t err; return t->enable(m, e, 0, &err); });
            // etherStats rows are just disabled, while alarm and event rows are deleted too, and
            // then only if disabling worked, since rmon_row_ctrl_delete refuses a valid row.
            if (ok && m != RMON_ETHERSTATS)
                retry(m, r, [t, m](rmon_entry* e) { uint32_t err; return t->del(m, e, &err); });
            r = next;
        }
    }
    log_text(LOG_LEVEL_INFO, LOG_RMON, "Reset RMON table Finished.");
    // Restarts the threads' work with the default intervals, not with values set before the reset.
    // Rows that failed show up in the log alone; the result is 0 even then.
    rmon_counter_interval_set(RMON_COUNTER_INTERVAL_US);
    rmon_reclaim_interval_set(RMON_RECLAIM_INTERVAL_US);
    return 0;
}

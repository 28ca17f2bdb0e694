// historyControl (two fixed rows per port) and etherHistory (the buckets):
// each valid control row samples its port's etherStats row on "bcmDPC"
// every interval into a ring of buckets.
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/sal_dpc.h"
#include "platform/kernel.h"
#include "rmon/rmon_probe.h"

namespace {

// Turns running port counts into history per interval. Enabling a control row stores the port's
// current counts and arms a timer; each sample then finds the statistics row by its data source,
// fills a new bucket with the growth since the previous sample and arms the next wait. A bucket
// also keeps the raw counts, from which the following bucket starts. Enable and timer hold the
// historyControl mutex and take the etherStats or etherHistory mutex inside it, so that order must
// be kept. A generation number on the row makes timers from before the last enable or disable do
// nothing.
constexpr uint32_t kBuckets = 50;   // etherHistory var_id 3-13

// The longest interval, 3600, gives 3,600,000,000, which no longer fits a signed 32-bit value, so
// the product is formed in 64 bits.
uint64_t wait_us(uint32_t interval) { return uint64_t(interval) * 1000000u; }

// The counts of the etherStats row whose data source is the row's (the
// low 32 bits of etherStats var_id 2-12); false when no row matches.
bool source_counts(rmon_entry* row, uint32_t (&cur)[11]) {
    uint32_t source[11];
    // The length counts 32-bit sub-identifiers, not bytes, which is why the comparison below
    // multiplies it by 4.
    const uint16_t source_len = rmon_col_get_bytes(row, HC_SOURCE, source, sizeof source);
    rmon_table* es = rmon_mibtree[RMON_ETHERSTATS];
    sal_mutex_guard ge(es->mutex);
    uint32_t walked = 0;
    for (rmon_entry* r = es->rows; r && walked < es->row_count; r = r->next, ++walked) {
        uint32_t s[11];
        uint16_t sl = rmon_col_get_bytes(r, 1, s, sizeof s);
        if (sl != source_len || std::memcmp(s, source, size_t(sl) * 4) != 0) continue;
        for (int k = 0; k < 11; ++k) cur[k] = uint32_t(rmon_col_u64(r, 2 + k));
        return true;
    }
    return false;
}

// The counts when each control row was last enabled: the previous sample
// of its first bucket, so that bucket covers one interval. Guarded by the
// historyControl table mutex, which the enable and the timer hold.
uint32_t g_enable_counts[2 * BOARD_MAX_UPORTS][11];

// Null for an index out of range; bucket_fill then subtracts 0, and a first bucket holds the whole
// running count.
uint32_t* enable_counts(uint32_t index) {
    return index >= 1 && index <= 2 * BOARD_MAX_UPORTS ? g_enable_counts[index - 1] : nullptr;
}

void bucket_fill(uint32_t sample_index, rmon_entry* bucket, const uint32_t (&cur)[11], uint64_t w) {
    (void)sample_index;
    // The previous bucket: the newest earlier one of the same control row
    // (a recycled bucket was moved behind the newest, so it is the one
    // before it either way; the list is under the etherHistory mutex).
    rmon_entry* prev = bucket->prev;
    // The list holds the buckets of all control rows, so the neighbour may belong to another one.
    // Subtracting its counts would mix two series.
    if (prev && rmon_row_index(prev) != rmon_row_index(bucket)) prev = nullptr;
    const uint32_t* at_enable = enable_counts(rmon_row_index(bucket));
    rmon_col_set_u32(bucket, 2, uint32_t(cyg_current_time()));
    uint32_t value[11];
    {
        rmon_probe_lock g;
        for (int k = EH_FIRST_COUNTER; k <= EH_LAST_COUNTER; ++k) {
            uint32_t pv = 0;
            if (prev)
                std::memcpy(&pv, prev->columns[k].value + 4, 4);
            else if (at_enable)
                pv = at_enable[k - EH_FIRST_COUNTER];
            const uint32_t c = cur[k - EH_FIRST_COUNTER];
            // Unsigned subtraction stays right across one wrap of the 32-bit count: from
            // 0xFFFFFFF0 to 0x10 it gives 32.
            value[k - EH_FIRST_COUNTER] = c - pv;
            std::memcpy(bucket->columns[k].value, &value[k - EH_FIRST_COUNTER], 4);
            // The raw count goes in the second four bytes, beyond the length of 4 set below, where
            // the next bucket reads it as its starting point.
            std::memcpy(bucket->columns[k].value + 4, &c, 4);
            bucket->columns[k].length = 4;
        }
    }
    const double pkts = value[5 - EH_FIRST_COUNTER], octets = value[4 - EH_FIRST_COUNTER];
    const uint32_t interval = uint32_t(w / 1000000u);
    uint32_t util = 0;
    // For 300,000 packets and 30,000,000 octets in 30 seconds: (4,800,000 + 24,000,000) / 300,000
    // = 96. Fractions are cut off, and an interval of 0 leaves 0 instead of dividing by it.
    if (interval) util = uint32_t((pkts * 16 + octets * 0.8) / (double(interval) * 10000));
    rmon_col_set_u32(bucket, EH_UTILIZATION, util);
}

void rmon_history_sample_timer(void* owner, void* gen_arg, void*, void*, void*) {
    auto* row = static_cast<rmon_entry*>(owner);
    const uint32_t gen = uint32_t(reinterpret_cast<uintptr_t>(gen_arg));
    rmon_table* hc = rmon_mibtree[RMON_HISTCTRL];
    if (!hc) return;
    sal_mutex_guard g(hc->mutex);
    // Must come before any use of the row: the pointer was queued earlier, and only the table
    // tells whether it is still a row.
    if (!rmon_row_listed(hc, row)) return;
    {
        rmon_probe_lock p;
        if (row->timer_gen != gen || row->status != RMON_STATUS_VALID) return;
    }
    // A true result ends this call with no sample taken, so everything below runs only when the
    // full interval is over.
    if (rmon_timer_next_part(row, rmon_history_sample_timer)) return;
    const uint32_t interval = rmon_col_u32(row, HC_INTERVAL);
    const uint32_t requested = rmon_col_u32(row, HC_REQUESTED);
    const uint32_t index = rmon_row_index(row);
    const uint64_t w = wait_us(interval);

    uint32_t cur[11];
    const bool matched = source_counts(row, cur);
    if (!matched) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "No matched interface for sampling, interval=%d\n", int(w));
    } else {
        rmon_table* eh = rmon_mibtree[RMON_ETHERHISTORY];
        sal_mutex_guard gh(eh->mutex);
        const uint32_t sample = rmon_idx_data_next(eh, index);
        rmon_entry* bucket = rmon_row_data_create(eh, index, sample, int(requested));
        if (bucket) bucket_fill(sample, bucket, cur, w);
    }
    // Also reached when no source matched or no bucket was made, so one missed sample does not
    // stop the series.
    if (w) rmon_timer_wait(row, w, rmon_history_sample_timer);
}

}  // namespace

void rmon_history_defaults_restore(rmon_entry* row) {
    const int n = board_info.uport_count;
    rmon_col_set_u32(row, HC_REQUESTED, kBuckets);
    rmon_col_set_u32(row, HC_INTERVAL, int(rmon_row_index(row)) <= n ? 1800 : 3600);
    rmon_col_set_bytes(row, HC_OWNER, "monitor", 7);
}

// Each port gets two rows, a short and a long interval. With 24 ports, rows 1-24 sample ports 1-24
// every 1800 seconds and rows 25-48 the same ports every 3600, so row 30 belongs to port 6.
void rmon_history_defaults() {
    static constexpr uint32_t kIfIndex[10] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
    rmon_table* t = rmon_mibtree[RMON_HISTCTRL];
    const int n = board_info.uport_count;
    for (int i = 1; i <= 2 * n; ++i) {
        rmon_entry* row = rmon_row_ctrl_create(t, uint32_t(i));
        SAL_CHECK(row != nullptr);
        uint32_t source[11];
        std::memcpy(source, kIfIndex, sizeof kIfIndex);
        source[10] = uint32_t(i <= n ? i : i - n);
        rmon_col_set_bytes(row, HC_SOURCE, source, 11);
        rmon_col_set_u32(row, HC_GRANTED, kBuckets);
        rmon_history_defaults_restore(row);
    }
}

int rmon_histctrl_create(int, uint32_t, uint32_t* error) {
    *error = RMON_ERR_RESOURCEUNAVAILABLE;
    return 0;
}

int rmon_histctrl_delete(int, rmon_entry*, uint32_t* error) {
    *error = RMON_ERR_RESOURCEUNAVAILABLE;
    return 0;
}

// The new generation is set before the cancel, and both under the table mutex: a callback already
// waiting for that mutex finds the number changed and returns without sampling.
int rmon_histctrl_enable(int, rmon_entry* row, int flag, uint32_t* error) {
    rmon_table* hc = rmon_mibtree[RMON_HISTCTRL];
    sal_mutex_guard g(hc->mutex);
    int r;
    int deleted = 0;
    const uint32_t index = rmon_row_index(row);
    {
        // A new generation: whatever timer is still queued does nothing.
        const uint32_t gen = rmon_timer_next_gen();
        rmon_probe_lock p;
        row->timer_gen = gen;
    }
    sal_dpc_cancel(row);
    if (!flag) {
        r = rmon_row_ctrl_modify(row);
        // Disabling drops the row's buckets, so after the next enable the first bucket has no
        // predecessor and starts from the counts stored at enable.
        deleted = rmon_row_data_delete_all(2, 2, index);
    } else {
        r = rmon_row_ctrl_enable(row);
        uint32_t* at_enable = enable_counts(index);
        uint32_t cur[11];
        if (at_enable) {
            if (source_counts(row, cur))
                std::memcpy(at_enable, cur, sizeof cur);
            else
                std::memset(at_enable, 0, sizeof cur);
        }
        rmon_timer_wait(row, wait_us(rmon_col_u32(row, HC_INTERVAL)), rmon_history_sample_timer);
    }
    if (r == 0) {
        log_printf(LOG_LEVEL_INFO, LOG_RMON, "HisotoryControl table entry %s, index=%d\n",
                   flag ? "enabled" : "disabled", int(index));
        if (deleted)
            log_printf(LOG_LEVEL_INFO, LOG_RMON, "EtherHisotory %d entries deleted for this entry disabling.\n",
                       deleted);
    }
    *error = RMON_ERR_NONE;
    return r;
}

int rmon_mib_histcontrol(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error) {
    if (var_id > 6) {
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    *error = RMON_ERR_NONE;
    if (action == RMON_ACTION_GET) {
        rmon_get_column(row, int(var_id), value, error);
        return 0;
    }
    // Only the status of a valid row can be written, so the interval changes while the row is
    // disabled and the next enable arms the timer with it.
    if (var_id != HC_STATUS && rmon_row_status(row) != RMON_STATUS_UNDER_CREATION) {
        *error = RMON_ERR_NOACCESS;
        return 0;
    }
    switch (var_id) {
        case 0:
        case HC_GRANTED: *error = RMON_ERR_NOACCESS; return 0;
        case HC_SOURCE:
        case HC_REQUESTED: *error = RMON_ERR_GENERR; return 0;
        default: break;
    }
    if (action == RMON_ACTION_CHECK) {
        if (row->columns[var_id].access & RMON_RO) *error = RMON_ERR_NOTWRITABLE;
        if (var_id == HC_INTERVAL)
            rmon_check_int(value, 1, 3600, error);
        else if (var_id == HC_OWNER)
            rmon_check_text(value, true, error);
        else
            rmon_check_status(row, value, true, error);
    } else if (action == RMON_ACTION_COMMIT) {
        // The status is written only through the EntryStatus operation.
        // The range holds on every path: the timer's wait follows from it.
        if (var_id == HC_INTERVAL) {
            // Restoring saved settings asks for a commit directly, so the range is tested here
            // too. An interval of 0 would keep the timer from arming itself again.
            rmon_check_int(value, 1, 3600, error);
            if (!*error) *error = rmon_commit_u32(row, HC_INTERVAL, value);
        }
        else if (var_id == HC_OWNER)
            *error = rmon_commit_text(row, HC_OWNER, value);
    }
    return 0;
}

// Buckets are filled by the sampling timer alone, so every action but a read is refused.
int rmon_mib_histethstats(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error) {
    if (var_id > 14) {
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    *error = RMON_ERR_NONE;
    if (action == RMON_ACTION_GET)
        rmon_get_column(row, int(var_id), value, error);
    else
        *error = RMON_ERR_NOTWRITABLE;
    return 0;
}

// etherStats: one fixed row per user port, and the thread "rmon_counter"
// that copies the switch's 64-bit port counters into the valid rows.
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "managers/uport_map.h"
#include "lport/bcmx_stg_rate.h"
#include "rmon/rmon_probe.h"

// Publishes each port's counts as the difference between the switch counter and a stored baseline,
// so enabling a row restarts its counts at zero while the hardware counters run on. The defaults
// fill the row array first; each pass then walks it, skips rows that are not valid and updates the
// columns one counter at a time. Two row flags tie the pass to the enable handler: COUNTING marks
// a row being copied, BASELINE asks the next pass to take a new starting point.
rmon_entry** rmon_port_entries = nullptr;
// One block per port in a flat array: counter k of port p is element (p - 1) * RMON_ETHER_COUNTERS
// + k, so with 17 counters, port 3's counter 2 is element 36.
uint64_t* rmon_counter_base = nullptr;

namespace {

// Column order of the counters (var_id 2-18).
constexpr bcm_stat_val_t kStats[RMON_ETHER_COUNTERS] = {
    snmpEtherStatsDropEvents,         snmpEtherStatsOctets,
    snmpEtherStatsPkts,               snmpEtherStatsBroadcastPkts,
    snmpEtherStatsMulticastPkts,      snmpEtherStatsCRCAlignErrors,
    snmpEtherStatsUndersizePkts,      snmpEtherStatsOversizePkts,
    snmpEtherStatsFragments,          snmpEtherStatsJabbers,
    snmpEtherStatsCollisions,         snmpEtherStatsPkts64Octets,
    snmpEtherStatsPkts65to127Octets,  snmpEtherStatsPkts128to255Octets,
    snmpEtherStatsPkts256to511Octets, snmpEtherStatsPkts512to1023Octets,
    snmpEtherStatsPkts1024to1518Octets,
};

void zero_counters(rmon_entry* row) {
    rmon_probe_lock g;
    for (int k = 0; k < RMON_ETHER_COUNTERS; ++k) {
        std::memset(row->columns[ES_FIRST_COUNTER + k].value, 0, 8);
        row->columns[ES_FIRST_COUNTER + k].length = 8;
    }
}

}  // namespace

// Returns -1 for a port without an lport, which the pass treats like any failed read. k is not
// checked and must be below RMON_ETHER_COUNTERS.
int rmon_stat_read_switch(int uport, int k, uint64_t* value) {
    bcmx_lport_t lport;
    if (uport_to_ulpm(uport, &lport) != 0) return -1;
    return bcmx_stat_get(lport, kStats[k], value);
}

rmon_stat_read_fn rmon_stat_read = rmon_stat_read_switch;

// Needs rmon_port_entries allocated and cleared; a second run over the same array stops at the
// null check.
void rmon_etherstats_defaults() {
    static constexpr uint32_t kIfIndex[10] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
    rmon_table* t = rmon_mibtree[RMON_ETHERSTATS];
    for (int p = 1; p <= board_info.uport_count; ++p) {
        rmon_entry* row = rmon_row_ctrl_create(t, uint32_t(p));
        SAL_CHECK(row != nullptr);
        SAL_CHECK(rmon_port_entries[p - 1] == nullptr);
        rmon_port_entries[p - 1] = row;
        rmon_row_flags_change(row, RMON_FLAG_BASELINE, ~0u);
        uint32_t source[11];
        std::memcpy(source, kIfIndex, sizeof kIfIndex);
        // The last sub-identifier is the port, giving 1.3.6.1.2.1.2.2.1.1.7 for port 7. History
        // sampling finds the row by comparing all 11 words.
        source[10] = uint32_t(p);
        rmon_col_set_bytes(row, 1, source, 11);
        rmon_col_set_bytes(row, ES_OWNER, "monitor", 7);
    }
}

// One pass over the ports. A failed read leaves that counter as it was.
void rmon_counter_pass() {
    const int n = board_info.uport_count;
    for (int p = 1; p <= n; ++p) {
        rmon_entry* row = rmon_port_entries ? rmon_port_entries[p - 1] : nullptr;
        SAL_CHECK(row != nullptr);  // entry
        {
            rmon_probe_lock g;
            // Cleared before the status test, so a row that is not valid never keeps an enable
            // waiting. Test and mark share one lock hold, so no enable can slip in between.
            row->flags &= ~RMON_FLAG_COUNTING;
            if (row->status != RMON_STATUS_VALID) continue;
            row->flags |= RMON_FLAG_COUNTING;
        }
        const bool baseline = rmon_row_flags(row) & RMON_FLAG_BASELINE;
        uint64_t* base = rmon_counter_base + size_t(p - 1) * RMON_ETHER_COUNTERS;
        for (int k = 0; k < RMON_ETHER_COUNTERS; ++k) {
            // Each read yields the processor for a tick, so a pass spreads
            // over several seconds and never holds the switch long.
            sal_usleep(1);
            uint64_t v = 0;
            if (rmon_stat_read(p, k, &v) != 0) continue;
            rmon_probe_lock g;
            if (baseline) base[k] = v;
            // With a baseline of 1000 and a reading of 1500 the column shows 500; on a baseline
            // pass the two are equal and it shows 0.
            uint64_t d = v - base[k];
            std::memcpy(row->columns[ES_FIRST_COUNTER + k].value, &d, 8);
            row->columns[ES_FIRST_COUNTER + k].length = 8;
        }
        // BASELINE is cleared only if this pass acted on it, so a request is not lost. Clearing
        // COUNTING lets a waiting enable go on.
        rmon_row_flags_change(row, 0, RMON_FLAG_COUNTING | (baseline ? RMON_FLAG_BASELINE : 0));
    }
}

int rmon_etherstats_create(int, uint32_t, uint32_t* error) {
    *error = RMON_ERR_RESOURCEUNAVAILABLE;
    return 0;
}

int rmon_etherstats_delete(int, rmon_entry*, uint32_t* error) {
    *error = RMON_ERR_RESOURCEUNAVAILABLE;
    return 0;
}

int rmon_etherstats_enable(int, rmon_entry* row, int flag, uint32_t* error) {
    int r;
    if (!flag) {
        r = rmon_row_ctrl_modify(row);
    } else {
        r = rmon_row_ctrl_enable(row);
        if (r == 0 && !(rmon_row_flags(row) & RMON_FLAG_BASELINE)) {
            // Wait until the counter thread is not copying this row, so a
            // pass never mixes an old baseline with zeroed columns.
            for (;;) {
                {
                    // Test and set share one lock hold, otherwise a pass could start between them
                    // with the old baseline. The lock is dropped before each sleep so the running
                    // pass can finish.
                    rmon_probe_lock g;
                    if (!(row->flags & RMON_FLAG_COUNTING)) {
                        row->flags |= RMON_FLAG_BASELINE;
                        break;
                    }
                }
                sal_usleep(100);
            }
            zero_counters(row);
        } else if (r == 0) {
            // A baseline is already pending here, so no pass is subtracting an older one and there
            // is nothing to wait for.
            zero_counters(row);
        }
    }
    if (r == 0) {
        const uint32_t index = rmon_row_index(row);
        const int n = board_info.uport_count;
        const char* what = flag ? "enabled" : "disabled";
        if (int(index) >= n - 1)
            log_printf(LOG_LEVEL_INFO, LOG_RMON, "EtherStats table entry %s, index=%s\n", what,
                       int(index) == n - 1 ? "g1" : "g2");
        else
            log_printf(LOG_LEVEL_INFO, LOG_RMON, "EtherStats table entry %s, index=%d\n", what, int(index));
    }
    *error = RMON_ERR_NONE;
    return r;
}

int rmon_mib_etherstats(rmon_entry* row, uint32_t var_id, int action, oid_val* value, uint32_t* error) {
    SAL_CHECK(row != nullptr);    // in_entry
    SAL_CHECK(value != nullptr);  // oid_value
    if (var_id > 20) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s: invalid variable id:%d\n", "rmon_mib_etherstats", int(var_id));
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    *error = RMON_ERR_NONE;
    switch (action) {
        case RMON_ACTION_NOTHING: return 0;
        case RMON_ACTION_GET: {
            rmon_get_column(row, int(var_id), value, error);
            // A counter reads as its low 32 bits.
            if (*error == 0 && var_id >= 2 && var_id <= 18) value->type = RMON_ASN_COUNTER;
            return 0;
        }
        case RMON_ACTION_CHECK:
            if (var_id != ES_STATUS && rmon_row_status(row) != RMON_STATUS_UNDER_CREATION) {
                *error = RMON_ERR_NOACCESS;
                return 0;
            }
            if (row->columns[var_id].access & RMON_RO) {
                *error = RMON_ERR_NOTWRITABLE;
                return 0;
            }
            if (var_id == ES_OWNER)
                rmon_check_text(value, true, error);
            else if (var_id == ES_STATUS)
                rmon_check_status(row, value, true, error);
            else
                *error = RMON_ERR_NOACCESS;
            return 0;
        case RMON_ACTION_COMMIT:
            if (var_id == ES_OWNER)
                *error = rmon_commit_text(row, ES_OWNER, value);
            else
                *error = RMON_ERR_NOACCESS;
            return 0;
        // An unknown action is reported by the return value, while the refusals above return 0 and
        // set *error.
        default: return 5;
    }
}

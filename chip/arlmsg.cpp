// The address-table thread "bcmARL.<unit>": it walks the chip's table with
// the search engine, keeps a software shadow of it and reports every
// unicast entry that is added, changed or removed through the registered
// callbacks. Also the callback registry, freeze and thaw.
#include <cstdio>
#include <cstring>

#include "chip/arl.h"
#include "chip/cm.h"
#include "chip/mem.h"
#include "chip/miim.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"

namespace {

// Whole entries are copied and compared with this size, so a difference in any bit counts as a
// change, not just one in the fields that are reported.
constexpr size_t kEntryBytes = DRV_MEM_ENTRY_WORDS * sizeof(uint32_t);

// Adds minus deletes over every dispatch, and the value last printed.
int arl_entry_count = 0;
int arl_entry_count_printed = 0;

// Both bounds are inclusive, hence the + 1: bounds 0 and 8191 give 8192. A unit without a
// descriptor for this memory gives 0, on which the thread exits before it scans.
int arl_table_size(int unit) {
    const soc_mem_info_t* mi = soc_mem_info_get(unit, L2_ARLm);
    return mi ? mi->index_max - mi->index_min + 1 : 0;
}

// The handle doubles as the "thread is alive" flag. The stop polls it without a lock, so the
// acquire load here pairs with the release store below: whoever sees SAL_THREAD_ERROR also sees
// what the thread wrote before it.
sal_thread_t pid_get(const soc_arl_state_t& st) { return __atomic_load_n(&st.arl_pid, __ATOMIC_ACQUIRE); }
void pid_set(soc_arl_state_t& st, sal_thread_t t) { __atomic_store_n(&st.arl_pid, t, __ATOMIC_RELEASE); }

// Two words are passed as room for the field, but just the low one is returned, so this suits
// fields of up to 32 bits. The 48-bit MAC goes through emac instead.
uint32_t efield(int unit, uint32_t* e, uint32_t fid) {
    uint32_t v[2] = {0, 0};
    drv_mem_field_get(unit, DRV_MEM_ARL, fid, e, v);
    return v[0];
}

void emac(int unit, uint32_t* e, uint8_t* mac) {
    uint32_t v[2] = {0, 0};
    drv_mem_field_get(unit, DRV_MEM_ARL, DRV_MEM_FIELD_MAC, e, v);
    mem_field_to_mac(v, mac);
}

// Three lists, indexed like the table, drive the scan: exist holds the entries seen in the
// previous pass, current those seen so far in this one, del those marked by soc_arl_delete_mark.
// One loop turn fetches at most one entry and then sleeps. When a pass ends, an index in exist but
// not in current has vanished from the chip and is reported as removed. The loop ends when the
// interval becomes 0, when a pass cannot be started or when a sync fails.
void soc_arl_thread(void* arg) {
    const int unit = int(intptr_t(arg));
    soc_control_t* soc = soc_control[unit];
    soc_arl_state_t& st = soc->arl;
    const int n = arl_table_size(unit);
    const size_t list_bytes = size_t(n) * sizeof(uint32_t);
    uint32_t* exist = static_cast<uint32_t*>(sal_alloc(list_bytes, "arl_exist_list"));
    uint32_t* current = static_cast<uint32_t*>(sal_alloc(list_bytes, "arl_current_list"));
    uint32_t* del = static_cast<uint32_t*>(sal_alloc(list_bytes, "arl_delete_list"));

    if (!exist || !current || !del || n <= 0) {
        soc_cm_debug(DK_ERR, "soc_arl_thread: not enough memory, exiting\n");
    } else {
        std::memset(exist, 0, list_bytes);
        std::memset(current, 0, list_bytes);
        std::memset(del, 0, list_bytes);
        // The shadow was cleared by the start that created this thread.
        sal_mutex_take(st.arl_table_mutex, sal_mutex_FOREVER);
        // From here on soc_arl_delete_mark can reach the list. Marks made before this point are
        // dropped, because the pointer is still null.
        st.arl_delete_list = del;
        sal_mutex_give(st.arl_table_mutex);

        uint32_t zero[DRV_MEM_ENTRY_WORDS] = {0, 0, 0};
        uint32_t entry[DRV_MEM_ENTRY_WORDS];
        uint32_t shadow[DRV_MEM_ENTRY_WORDS];
        // The interval is spread over the table, one sleep for each loop turn: 3000000 us over
        // 8192 entries gives 366 us. An interval smaller than the entry count divides to 0 and
        // ends the loop, just as a stop does.
        int wait = st.arl_interval.load() / n;
        bool failed = false;
        while (wait > 0 && !failed) {
            uint32_t index = 0;
            // SOC_E_NONE means that the search engine has no pass under way. This also holds on
            // the first turn, where the cleared lists make the comparison below find nothing, so
            // the first pass is started from here as well.
            if (drv_mem_search(unit, DRV_MEM_ARL, &index, entry, nullptr, DRV_MEM_OP_SEARCH_DONE) == SOC_E_NONE) {
                // The previous pass is complete.
                for (int i = 0; i < n; i++) {
                    // Seen in the last pass and missing from this one: the entry has aged out or
                    // was removed in the chip. Syncing against the zero entry reports the removal
                    // and clears the shadow slot.
                    if (exist[i] && !current[i]) {
                        sal_mutex_take(st.arl_table_mutex, sal_mutex_FOREVER);
                        soc_arl_shadow_get(unit, i, shadow);
                        // The loop counter is passed by address, but soc_arl_sync merely reads it,
                        // so the walk is not disturbed.
                        soc_arl_sync(unit, &i, shadow, zero);
                        sal_mutex_give(st.arl_table_mutex);
                        soc_cm_debug(DK_ARL | DK_VERBOSE, "soc_arl_thread: unit=%d: SLEEP\n", unit);
                        // Removals are spaced by the same wait as fetches, and the shadow lock has
                        // been given back by now, so inserts and deletes can get in between two
                        // reports.
                        sal_sem_take(st.arl_notify, wait);
                        // A stop wakes the thread once: it must leave on that
                        // wake, not after the rest of the pass.
                        if (st.arl_interval.load() == 0) break;
                    }
                    if (current[i]) {
                        // Deletes mark `del` under the shadow lock.
                        sal_mutex_take(st.arl_table_mutex, sal_mutex_FOREVER);
                        // The index was seen in this pass and deleted by software afterwards. The
                        // mark is cleared under the same lock hold, so a later delete of the same
                        // index is not lost.
                        if (del[i]) {
                            soc_arl_shadow_get(unit, i, shadow);
                            soc_arl_sync(unit, &i, shadow, zero);
                            del[i] = 0;
                        }
                        sal_mutex_give(st.arl_table_mutex);
                    }
                }
                // The break inside the loop above leaves just that loop. This second test ends the
                // thread before the lists are swapped and a new pass is started.
                if (st.arl_interval.load() == 0) break;
                // The order matters: the finished pass must become the reference before its list
                // is cleared for the next one. Swapped, each entry would be missing from exist and
                // no removal would be noticed.
                std::memcpy(exist, current, list_bytes);
                std::memset(current, 0, list_bytes);
                if (drv_mem_search(unit, DRV_MEM_ARL, &index, entry, nullptr, DRV_MEM_OP_SEARCH_VALID_START) < 0) {
                    break;
                }
            }
            std::memset(entry, 0, sizeof entry);
            // The fetch and its sync hold the shadow lock together, so an
            // insert or delete between them cannot leave a stale result.
            sal_mutex_take(st.arl_table_mutex, sal_mutex_FOREVER);
            // SOC_E_EXISTS is the answer that carries an entry, with its table position in index.
            // With another answer this turn just sleeps and asks again.
            int rv = drv_mem_search(unit, DRV_MEM_ARL, &index, entry, nullptr, DRV_MEM_OP_SEARCH_VALID_GET);
            // An index beyond the table would not be the chip's; it is skipped.
            if (rv == SOC_E_EXISTS && index < uint32_t(n)) {
                int i = int(index);
                if (efield(unit, entry, DRV_MEM_FIELD_VALID)) {
                    current[i] = 1;
                    // A marked index that turns up again was deleted and then filled anew. The
                    // removal is reported first, which zeroes the shadow slot, so the sync further
                    // down sees an addition instead of a change from the old entry.
                    if (del[i]) {
                        soc_arl_shadow_get(unit, i, shadow);
                        soc_arl_sync(unit, &i, shadow, zero);
                        del[i] = 0;
                        exist[i] = 0;
                    }
                    bool skip = false;
                    // On this chip class the entry is looked up again by MAC and VLAN id, and its
                    // sync is left out when that finds nothing. The index stays set in current, so
                    // leaving it out does not later count as a removal.
                    if (SOC_INFO(unit).chip & SOC_CLASS_BCM5396) {
                        uint32_t found[DRV_MEM_ENTRY_WORDS];
                        skip = drv_mem_search(unit, DRV_MEM_ARL, entry, found, nullptr,
                                              DRV_MEM_OP_BY_HASH_BY_MAC | DRV_MEM_OP_BY_HASH_BY_VLANID) ==
                               SOC_E_NOT_FOUND;
                    }
                    if (!skip) {
                        soc_arl_shadow_get(unit, i, shadow);
                        failed = soc_arl_sync(unit, &i, shadow, entry) < 0;
                    }
                }
                soc_cm_debug(DK_ARL | DK_VERBOSE, "soc_arl_thread: unit=%d: SLEEP\n", unit);
            }
            sal_mutex_give(st.arl_table_mutex);
            if (failed) break;
            sal_sem_take(st.arl_notify, wait);
            // Read again on each turn, so a start with another interval takes effect here without
            // a new thread, and a stop, which stores 0, ends the loop.
            wait = st.arl_interval.load() / n;
        }
    }

    sal_mutex_take(st.arl_table_mutex, sal_mutex_FOREVER);
    // The list is withdrawn under the lock before it is freed. Otherwise a delete running at the
    // same time could mark an index in freed memory.
    st.arl_delete_list = nullptr;
    sal_mutex_give(st.arl_table_mutex);
    sal_free(exist);
    sal_free(current);
    sal_free(del);
    soc_cm_debug(DK_ARL, "soc_arl_thread: exiting\n");
    // Under the lock, so that the start that created this thread has
    // stored the handle before it is cleared.
    sal_mutex_take(st.arl_table_mutex, sal_mutex_FOREVER);
    pid_set(st, SAL_THREAD_ERROR);
    sal_mutex_give(st.arl_table_mutex);
    sal_thread_exit(0);
}

}  // namespace

// The old thread is stopped before the new mode is recorded. If it will not leave, the error is
// returned and the recorded mode stays as it was. Modes other than 0 and 4 end in the assertion.
int soc_arl_mode_set(int unit, int mode) {
    sal_usleep(1000);
    int rv = soc_arl_stop(unit);
    if (rv < 0) return rv;
    soc_control[unit]->arl.arl_mode = mode;
    if (mode == ARL_MODE_NONE) return SOC_E_NONE;
    if (mode == ARL_MODE_SCAN_POLL) return soc_arl_start(unit, ARL_SCAN_INTERVAL_US);
    soc_assert_fail("0", "arlmsg.c", __LINE__);
}

int soc_arl_mode_get(int unit, int* mode) {
    *mode = soc_control[unit]->arl.arl_mode;
    return SOC_E_NONE;
}

// With a thread already running, this just changes its interval and keeps the shadow. An interval
// of 0 creates nothing and makes a running thread leave at its next wake.
int soc_arl_start(int unit, int interval_us) {
    soc_arl_state_t& st = soc_control[unit]->arl;
    soc_cm_debug(DK_ARL, "soc_arl_start: unit=%d interval=%d\n", unit, interval_us);
    if (soc_property_get(unit, "reg_write_log", 0) == 0) {
        std::snprintf(st.arl_name, sizeof st.arl_name, "bcmARL.%d", unit);
    }
    st.arl_interval.store(interval_us);
    if (interval_us == 0) return SOC_E_NONE;

    const int n = arl_table_size(unit);
    sal_mutex_take(st.arl_table_mutex, sal_mutex_FOREVER);
    // A running thread keeps the table it already uses, so one is allocated only when there is
    // none.
    if (!st.arl_table) {
        void* t = sal_alloc(size_t(n) * kEntryBytes, "arl_table");
        if (t) std::memset(t, 0, size_t(n) * kEntryBytes);
        st.arl_table = static_cast<uint32_t*>(t);
    }
    int rv = SOC_E_NONE;
    if (pid_get(st) == SAL_THREAD_ERROR) {
        // A new thread starts from an empty shadow. Cleared here rather than
        // in the thread, so that an insert made right after the start is
        // not wiped out by a thread that runs late.
        if (st.arl_table) std::memset(st.arl_table, 0, size_t(n) * kEntryBytes);
        sal_thread_t t =
            sal_thread_create(st.arl_name, 16384, 50, soc_arl_thread, reinterpret_cast<void*>(intptr_t(unit)));
        if (t == SAL_THREAD_ERROR) {
            soc_cm_debug(DK_ERR, "soc_arl_start: Could not start arl thread\n");
            rv = SOC_E_MEMORY;
        }
        // Stored after a failure too: the handle is then SAL_THREAD_ERROR, which lets the next
        // start try again and a stop return without waiting.
        pid_set(st, t);
    }
    sal_mutex_give(st.arl_table_mutex);
    return rv;
}

// Invariant: the shadow table lives as long as a thread that reads it.
// When the thread will not leave in time, the stop answers the failure and
// keeps the table; the next stop that sees the thread gone frees it.
int soc_arl_stop(int unit) {
    soc_arl_state_t& st = soc_control[unit]->arl;
    soc_cm_debug(DK_ARL, "soc_arl_stop: unit=%d\n", unit);
    // The interval must be 0 before the semaphore is given. The thread reads it right after waking
    // and would otherwise go back to sleep with the old value, its one wake-up used up.
    st.arl_interval.store(0);
    if (pid_get(st) != SAL_THREAD_ERROR) {
        sal_sem_give(st.arl_notify);
        soc_timeout_t to;
        soc_timeout_init(&to, 5000000, 0);
        while (pid_get(st) != SAL_THREAD_ERROR) {
            if (soc_timeout_check(&to)) {
                soc_cm_debug(DK_ERR, "soc_arl_stop: thread will not exit\n");
                return SOC_E_INTERNAL;
            }
        }
    }
    if (st.arl_table_mutex) {
        // Inserts and deletes may be using the shadow at this moment, so it is freed under their
        // lock. The null pointer then turns soc_arl_shadow_get and soc_arl_shadow_set into no-ops.
        sal_mutex_guard g(st.arl_table_mutex);
        sal_free(st.arl_table);
        st.arl_table = nullptr;
    }
    return SOC_E_NONE;
}

void soc_arl_exit_wait(int unit) {
    soc_arl_state_t& st = soc_control[unit]->arl;
    if (!st.arl_notify || pid_get(st) == SAL_THREAD_ERROR) return;
    st.arl_interval.store(0);
    // The thread leaves on its next wake without reading the clock, so a
    // frozen test clock does not hold this wait.
    sal_sem_give(st.arl_notify);
    while (pid_get(st) != SAL_THREAD_ERROR) sal_thread_yield();
    // The handle is cleared under the shadow lock: once that is free again
    // the thread is done with the lock too.
    sal_mutex_guard g(st.arl_table_mutex);
}

// Without a table, or with an index out of range, nothing is copied and the result is still
// SOC_E_NONE: entry keeps what the caller had in it.
int soc_arl_shadow_get(int unit, int index, uint32_t* entry) {
    const soc_arl_state_t& st = soc_control[unit]->arl;
    if (st.arl_table && index >= 0 && index < ARL_TABLE_ENTRIES) {
        std::memcpy(entry, st.arl_table + size_t(index) * DRV_MEM_ENTRY_WORDS, kEntryBytes);
    }
    return SOC_E_NONE;
}

int soc_arl_shadow_set(int unit, int index, const uint32_t* entry) {
    soc_arl_state_t& st = soc_control[unit]->arl;
    if (st.arl_table && index >= 0 && index < ARL_TABLE_ENTRIES) {
        std::memmove(st.arl_table + size_t(index) * DRV_MEM_ENTRY_WORDS, entry, kEntryBytes);
    }
    return SOC_E_NONE;
}

// Callers hold "ARL_SW_TABLE", under which the thread reads its marks.
int soc_arl_delete_mark(int unit, int index) {
    soc_arl_state_t& st = soc_control[unit]->arl;
    if (st.arl_delete_list && index >= 0 && index < ARL_TABLE_ENTRIES) st.arl_delete_list[index] = 1;
    return SOC_E_NONE;
}

// Classifies a change by the valid bits of both entries: both valid is a change, just the old one
// a removal, just the new one an addition. Equal entries cost one compare and report nothing. For
// example, the same MAC and VLAN moving from port 3 to port 5 gives one callback with both
// entries, after which the slot holds the port 5 entry. The caller holds the shadow lock across
// its read of the old entry and this call.
int soc_arl_sync(int unit, int* index, uint32_t* old_entry, uint32_t* new_entry) {
    soc_cm_debug(DK_ARL | DK_VERBOSE, "soc_arl_sync: start\n");
    const uint32_t t0 = sal_time_usecs();
    if (std::memcmp(old_entry, new_entry, kEntryBytes) != 0) {
        soc_cm_debug(DK_ARL, "arl_sync : old = %x, %x, %x new = %x, %x, %x\n", old_entry[2], old_entry[1],
                     old_entry[0], new_entry[2], new_entry[1], new_entry[0]);
        const uint32_t old_valid = efield(unit, old_entry, DRV_MEM_FIELD_VALID);
        const uint32_t new_valid = efield(unit, new_entry, DRV_MEM_FIELD_VALID);
        uint8_t om[6], nm[6];
        emac(unit, old_entry, om);
        emac(unit, new_entry, nm);
        const uint32_t old_vid = efield(unit, old_entry, DRV_MEM_FIELD_VLANID);
        const uint32_t new_vid = efield(unit, new_entry, DRV_MEM_FIELD_VLANID);
        const uint32_t old_port = efield(unit, old_entry, DRV_MEM_FIELD_SRC_PORT);
        const uint32_t new_port = efield(unit, new_entry, DRV_MEM_FIELD_SRC_PORT);
        soc_cm_debug(DK_ARL,
                     "old_valid %x old_mac_addr %02x:%02x:%02x:%02x:%02x:%02x            old_vid %x old_port %d\n",
                     old_valid, om[0], om[1], om[2], om[3], om[4], om[5], old_vid, old_port);
        soc_cm_debug(DK_ARL,
                     "new_valid %x new_mac_addr %02x:%02x:%02x:%02x:%02x:%02x            new_vid %x new_port %d\n",
                     new_valid, nm[0], nm[1], nm[2], nm[3], nm[4], nm[5], new_vid, new_port);
        // Bit 0 of the first address byte is the Ethernet group bit: 01:00:5e:00:00:01 is
        // multicast, 00:10:18:00:00:01 is not.
        const bool old_mc = om[0] & 1, new_mc = nm[0] & 1;
        // Multicast entries are not written to the shadow. The zero entry has a unicast address,
        // so a removal passes this test and clears the slot.
        bool store = !new_mc;
        if (old_valid && new_valid) {
            if (old_mc && new_mc) {
                store = false;
            } else {
                soc_cm_debug(DK_ARL, "OLD NEW ALL VALID\n");
                // MAC, VLAN and source port alone decide whether a change is reported. A
                // difference elsewhere in the entry, such as the age bit, updates the shadow
                // silently.
                if (std::memcmp(om, nm, 6) != 0 || old_vid != new_vid || old_port != new_port) {
                    soc_cm_debug(DK_ARL, "MAC or VID different\n");
                    soc_robo_arl_callback(unit, old_entry, new_entry);
                }
            }
        } else if (old_valid) {
            if (!old_mc) {
                soc_cm_debug(DK_ARL, "OLD ENTRY DELETE\n");
                soc_robo_arl_callback(unit, old_entry, nullptr);
            }
        } else if (new_valid) {
            if (!new_mc) {
                soc_cm_debug(DK_ARL, "NEW ENTRY ADD\n");
                soc_robo_arl_callback(unit, nullptr, new_entry);
            }
        }
        if (store) soc_arl_shadow_set(unit, *index, new_entry);
    }
    soc_cm_debug(DK_ARL | DK_VERBOSE, "soc_arl_sync: done in %d usec\n", int(sal_time_usecs() - t0));
    return SOC_E_NONE;
}

// Taking the shadow lock keeps the list still while callbacks run. The same function may be
// registered twice, and it is then called twice for each change.
int soc_robo_arl_register(int unit, soc_robo_arl_cb_fn fn, void* data) {
    soc_arl_state_t& st = soc_control[unit]->arl;
    sal_mutex_guard g(st.arl_table_mutex);
    if (st.arl_cb_count >= SOC_ARL_CB_MAX) return SOC_E_MEMORY;
    st.arl_cb[st.arl_cb_count].fn = fn;
    st.arl_cb[st.arl_cb_count].data = data;
    st.arl_cb_count++;
    return SOC_E_NONE;
}

// Function and data must both match, and one call removes one registration, so a pair registered
// twice needs two calls.
int soc_robo_arl_unregister(int unit, soc_robo_arl_cb_fn fn, void* data) {
    soc_arl_state_t& st = soc_control[unit]->arl;
    sal_mutex_guard g(st.arl_table_mutex);
    if (!fn) {
        st.arl_cb_count = 0;
        return SOC_E_NONE;
    }
    for (int i = 0; i < st.arl_cb_count; i++) {
        if (st.arl_cb[i].fn == fn && st.arl_cb[i].data == data) {
            // Later entries move down by one place, which keeps the remaining callbacks in
            // registration order.
            for (int j = i + 1; j < st.arl_cb_count; j++) st.arl_cb[j - 1] = st.arl_cb[j];
            st.arl_cb_count--;
            return SOC_E_NONE;
        }
    }
    return SOC_E_NOT_FOUND;
}

// An addition has no old entry and counts up, a removal has no new one and counts down, and a
// change leaves the count alone. The counter is shared by all units, so the printed number is
// their sum.
void soc_robo_arl_callback(int unit, uint32_t* old_entry, uint32_t* new_entry) {
    soc_arl_state_t& st = soc_control[unit]->arl;
    if (!old_entry) arl_entry_count++;
    if (!new_entry) arl_entry_count--;
    for (int i = 0; i < st.arl_cb_count; i++) st.arl_cb[i].fn(unit, old_entry, new_entry, st.arl_cb[i].data);
    if (arl_entry_count != arl_entry_count_printed) {
        soc_cm_debug(DK_ARL, "ARL callback entry count %d\n", arl_entry_count);
        arl_entry_count_printed = arl_entry_count;
    }
}

// Freezes nest. The first one saves the learning mode of the Ethernet ports and the age timer,
// turns both off and keeps the table lock. An inner freeze gives back the hold it has just taken,
// so one hold is left for the last thaw.
int soc_arl_freeze(int unit) {
    soc_control_t* soc = soc_control[unit];
    soc_arl_freeze_t& f = soc->arl.freeze;
    const drv_services_t* sv = DRV_SERVICES(unit);
    sal_mutex_t lock = soc->mem_state[L2_ARLm].lock;
    sal_mutex_take(lock, sal_mutex_FOREVER);
    if (++f.frozen > 1) {
        sal_mutex_give(lock);
        return SOC_E_NONE;
    }
    const soc_ptype_t& ether = SOC_INFO(unit).ether;
    int rv = SOC_E_NONE;
    // The saved modes must be read before learning is switched off below, or the thaw would
    // restore the frozen state. The first failing port ends the loop.
    for (int port = ether.min; rv == SOC_E_NONE && port >= 0 && port <= ether.max; port++) {
        if (!SOC_PBMP_MEMBER(ether.bitmap, port) || port >= SOC_MAX_NUM_PORTS) continue;
        rv = sv->arl_learn_enable_get(unit, port, &f.save_learn[port]);
    }
    if (rv == SOC_E_NONE) rv = sv->arl_learn_enable_set(unit, SOC_INFO(unit).all.bitmap, 2);
    if (rv == SOC_E_NONE) rv = sv->age_timer_get(unit, &f.save_age_ena, &f.save_age_time);
    // A timer that was already off is not touched, and the thaw then leaves it alone too.
    if (rv == SOC_E_NONE && f.save_age_ena) rv = sv->age_timer_set(unit, 0, f.save_age_time);
    if (rv != SOC_E_NONE) {
        f.frozen--;
        sal_mutex_give(lock);
        return rv;
    }
    return SOC_E_NONE;  // the lock stays taken until the last thaw
}

// Must pair with a successful freeze; without one the assertion fires. Inner thaws just lower the
// count, and the last one restores learning and ageing and then gives back the lock.
int soc_arl_thaw(int unit) {
    soc_control_t* soc = soc_control[unit];
    soc_arl_freeze_t& f = soc->arl.freeze;
    if (f.frozen <= 0) soc_assert_fail("f->frozen > 0", "arl.c", __LINE__);
    if (--f.frozen > 0) return SOC_E_NONE;
    const drv_services_t* sv = DRV_SERVICES(unit);
    const soc_ptype_t& ether = SOC_INFO(unit).ether;
    int rv = SOC_E_NONE;
    soc_pbmp_t learn = 0;
    for (int port = ether.min; port >= 0 && port <= ether.max && port < SOC_MAX_NUM_PORTS; port++) {
        // Just whether a port was learning is carried over: any saved mode other than 0 puts the
        // port into the map.
        if (SOC_PBMP_MEMBER(ether.bitmap, port) && f.save_learn[port]) learn |= SOC_PBMP_PORT(port);
    }
    rv = sv->arl_learn_enable_set(unit, learn, 1);
    if (f.save_age_ena) {
        int r = sv->age_timer_set(unit, f.save_age_ena, f.save_age_time);
        // The timer is restored even when learning could not be. The first error is the one
        // returned.
        if (rv == SOC_E_NONE) rv = r;
    }
    sal_mutex_give(soc->mem_state[L2_ARLm].lock);
    return rv;
}

int drv_arl_lookup(int unit, uint32_t* key, uint32_t* entry) {
    (void)unit;
    (void)key;
    (void)entry;
    return SOC_E_UNAVAIL;
}

// Modes 1 to 3 pass the range check and get SOC_E_UNAVAIL; 0 and values from 4 up get SOC_E_PARAM,
// so a caller can tell a bad argument from a missing operation.
int drv_arl_learn_enable_set(int unit, soc_pbmp_t bmp, uint32_t mode) {
    (void)unit;
    (void)bmp;
    if (mode == 0 || mode >= 4) return SOC_E_PARAM;
    return SOC_E_UNAVAIL;
}

// The mode is not written, so callers must look at the result before they use it.
int drv_arl_learn_enable_get(int unit, int port, uint32_t* mode) {
    (void)unit;
    (void)port;
    (void)mode;
    return SOC_E_UNAVAIL;
}

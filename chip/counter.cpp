// Counter collection: the BCM5324 counter maps, counter attach and detach,
// the collection thread "tCOUNTER.<unit>", and the access to the software
// values.
#include "chip/counter.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"

namespace {

constexpr uint32_t DK_COUNTER = 0x400000;
constexpr int COUNTER_THREAD_STACK = 16384;
constexpr int COUNTER_THREAD_PRIO = 50;
// Length of one wait in soc_robo_counter_stop, which accepts four of them, about 32 seconds in
// all, before it gives up.
constexpr int COUNTER_STOP_USEC = 8000000;

// Entry index = the counter index of the register's descriptor.
constexpr soc_ctr_ref_t bcm5324_ctr_map[SOC_BCM5324_CTR_MAP_LEN] = {
    {TXOCTETSr, 0},          {-1, 0},
    {TXDROPPKTSr, 0},        {TXQOSPKTSr, 0},
    {TXBROADCASTPKTSr, 0},   {TXMULTICASTPKTSr, 0},
    {TXUNICASTPKTSr, 0},     {TXCOLLISIONSr, 0},
    {TXSINGLECOLLISIONr, 0}, {TXMULTIPLECOLLISIONr, 0},
    {TXDEFERREDTRANSMITr, 0}, {TXLATECOLLISIONr, 0},
    {TXEXCESSIVECOLLISIONr, 0}, {TXFRAMEINDISCr, 0},
    {TXPAUSEPKTSr, 0},       {TXQOSOCTETSr, 0},
    {-1, 0},                 {RXOCTETSr, 0},
    {-1, 0},                 {RXUNDERSIZEPKTSr, 0},
    {RXPAUSEPKTSr, 0},       {PKTS64OCTETSr, 0},
    {PKTS65TO127OCTETSr, 0}, {PKTS128TO255OCTETSr, 0},
    {PKTS256TO511OCTETSr, 0}, {PKTS512TO1023OCTETSr, 0},
    {PKTS1024TO1522OCTETSr, 0}, {RXOVERSIZEPKTSr, 0},
    {RXJABBERSr, 0},         {RXALIGNMENTERRORSr, 0},
    {RXFCSERRORSr, 0},       {RXGOODOCTETSr, 0},
    {-1, 0},                 {RXDROPPKTSr, 0},
    {RXUNICASTPKTSr, 0},     {RXMULTICASTPKTSr, 0},
    {RXBROADCASTPKTr, 0},    {RXSACHANGESr, 0},
    {RXFRAGMENTSr, 0},       {RXEXCESSSIZEDISCr, 0},
    {RXSYMBLERRr, 0},        {RXQOSPKTSr, 0},
    {RXQOSOCTETSr, 0},
};

// Map records of a port, chosen at attach.
const soc_cmap_t* port_cmap[SOC_MAX_NUM_DEVICES][SOC_MAX_NUM_PORTS];

// The polling time-out of the chip layer's wait loops: a number of polls
// without the clock, then sleeps that double up to a tenth of the length.
struct CounterPollTimeout {
    // Clock value in microseconds at which the wait ends; it holds nothing useful until min_polls
    // has become -1.
    uint32_t expire;
    uint32_t usec;
    // Number of polls to make without the clock; -1 marks that the clock phase has begun.
    int min_polls;
    uint32_t polls;
    uint32_t sleep;
};

void timeout_init(CounterPollTimeout& t, uint32_t usec, int min_polls) {
    t = CounterPollTimeout{0, usec, min_polls, 1, 1};
}

// Answers true once the time is up. The clock starts at the first check past min_polls, not in
// timeout_init, so with min_polls 0 the first call only sets the deadline and later calls compare,
// then sleep.
bool timeout_check(CounterPollTimeout& t) {
    if (int(++t.polls) < t.min_polls) return false;
    if (t.min_polls >= 0) {
        t.min_polls = -1;
        t.expire = sal_time_usecs() + t.usec;
        t.sleep = 1;
        return false;
    }
    // The signed difference survives a wrap of the 32-bit clock: with expire at 0x10 and the time
    // at 0xFFFFFFF0 it is -32, so the wait goes on. This needs time-outs below 2^31 microseconds.
    if (int32_t(sal_time_usecs() - t.expire) >= 0) return true;
    sal_usleep(t.sleep);
    // Sleeps run 1, 2, 4 and so on up to the cap; a time-out of 8000000 is capped at 800000
    // microseconds a sleep.
    t.sleep = t.sleep * 2 > t.usec / 10 ? t.usec / 10 : t.sleep * 2;
    // A time-out under 10 microseconds makes the cap 0, which would turn the wait into a loop
    // without sleep.
    if (t.sleep == 0) t.sleep = 1;
    return false;
}

// Counters read with 8-byte accesses; every other is read as 4 bytes.
bool counter_is_64bit(int reg) {
    switch (reg) {
    case RXOCTETSr:
    case RXGOODOCTETSr:
    case RXQOSOCTETSr:
    case TXOCTETSr:
    case TXQOSOCTETSr:
        return true;
    default:
        return false;
    }
}

soc_counter_state_t& ctr(int unit) { return SOC_CONTROL(unit)->counter; }

// The descriptor when the register is a counter the arrays hold; else the
// access reads as 0 after the message.
const soc_reg_info_t* counter_reg(int unit, int ctr_reg) {
    // Holes in the counter map carry -1, so the sign is tested before the number is used as an
    // unsigned register index.
    const soc_reg_info_t* r = ctr_reg >= 0 ? soc_reg_info_get(unit, uint32_t(ctr_reg)) : nullptr;
    if (r && (r->flags & SOC_REG_FLAG_COUNTER) && r->regtype != soc_cpureg && r->ctr_idx >= 0) return r;
    const char* name = ctr_reg >= 0 && ctr_reg < NUM_SOC_REG ? soc_robo_reg_name[ctr_reg] : "?";
    soc_cm_print("soc_robo_counter_get: unit %d: ctr_reg %d (%s) is not a counter\n", unit, ctr_reg,
                 name ? name : "?");
    return nullptr;
}

// Slot of a counter, or -1 when the port has no row or the arrays are absent.
int slot_of(int unit, int ctr_reg, int port) {
    const soc_counter_state_t& c = ctr(unit);
    // The arrays are absent before attach and after detach. A port beyond the last row produces a
    // slot of counter_n or more and is refused by the test below.
    if (!c.counter_sw_val || port < 0) return -1;
    int slot = soc_robo_counter_index(unit, ctr_reg, port);
    return slot >= 0 && slot < c.counter_n ? slot : -1;
}

// A counter's software value, cleared after the read when asked.
int sw_value_get(int unit, int port, int ctr_reg, uint64_t* val, bool zero) {
    // A register that is no counter reads as 0 with success, so the caller learns of the mistake
    // from the printed message alone.
    if (!counter_reg(unit, ctr_reg)) {
        *val = 0;
        return SOC_E_NONE;
    }
    const int slot = slot_of(unit, ctr_reg, port);
    if (slot < 0) return SOC_E_PARAM;
    // The collector adds to the same slot from its own thread. Reading and clearing under one
    // raised interrupt level keeps an addition from falling between the two and getting lost.
    int s = sal_splhi();
    *val = ctr(unit).counter_sw_val[slot];
    if (zero) ctr(unit).counter_sw_val[slot] = 0;
    sal_spl(s);
    return SOC_E_NONE;
}

// Pause frames sent count only while the port runs full duplex.
bool port_full_duplex(int unit, int port) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t duplex = 0;
    int rv = sv->port_get(unit, port, 2 /* duplex */, &duplex);
    // The port service reports full duplex as 2; any other value it returns counts as not full.
    if (rv == SOC_E_NONE) return duplex == 2;
    // Without the port services, or before the port's drivers are probed:
    // the chip's duplex status, one bit per port.
    uint32_t v[2] = {0, 0};
    // A failed read is taken as half duplex, so pause frames are left out rather than counted on a
    // guess.
    if (sv->reg_read(unit, sv->reg_addr(unit, DUPSTSr, 0, 0), v, sv->reg_length_get(unit, DUPSTSr)) < 0) return false;
    uint32_t bits[2] = {0, 0};
    sv->reg_field_get(unit, DUPSTSr, v, DUP_STSf, bits);
    return (bits[0] >> port) & 1;
}

// Body of the collection thread; the unit number travels in the pointer argument. It runs until
// counter_interval becomes 0 and collects after each interval, or earlier when the semaphore is
// given.
void counter_thread(void* arg) {
    const int unit = int(reinterpret_cast<intptr_t>(arg));
    soc_counter_state_t& c = ctr(unit);
    // During this sleep soc_robo_counter_start can store counter_pid. If the thread ended before
    // that, its SAL_THREAD_ERROR would be overwritten by a stale handle, and a later stop would
    // wait for a thread already gone.
    sal_sleep(1);
    soc_cm_debug(DK_COUNTER, "soc_robo_counter_thread: unit=%d\n", unit);
    while (c.counter_interval.load() != 0) {
        const int interval = c.counter_interval.load();
        soc_cm_debug(DK_COUNTER | DK_VERBOSE, "soc_robo_counter_thread: sleep %d\n", interval);
        // The result is ignored because a time-out and a give both lead to a collection; a give
        // comes from sync or stop.
        sal_sem_take(c.counter_notify, interval);
        // Stop zeroes the interval and then gives the semaphore, so the value has to be read again
        // after waking or one more pass would run.
        if (c.counter_interval.load() == 0) break;
        // Sampled before the collection, so a request that arrives in the middle of a pass stays
        // set and is answered by the next full pass.
        const bool sync = c.counter_sync_req.load() != 0;
        // The start times of the last two passes are kept; their distance is the time base of
        // soc_robo_counter_get_rate.
        c.counter_coll_prev.store(c.counter_coll_cur.load());
        c.counter_coll_cur.store(sal_time_usecs());
        if (soc_robo_counter_collect(unit, 0) < 0) soc_cm_debug(DK_ERR, "soc_robo_counter_thread: collect failed. \n");
        if (sync) c.counter_sync_req.store(0);
    }
    soc_cm_debug(DK_COUNTER, "soc_robo_counter_thread: exiting\n");
    c.counter_interval.store(0);
    // Comes after the other writes to the state, since soc_robo_counter_stop waits for this value
    // and detach may free the arrays as soon as it sees it.
    c.counter_pid.store(SAL_THREAD_ERROR);
    sal_thread_exit(0);
}

// Accepts a partly allocated set, so attach can use it to undo a failed allocation.
void free_arrays(soc_counter_state_t& c) {
    for (uint64_t** a : {&c.counter_hw_val, &c.counter_sw_val, &c.counter_delta}) {
        if (*a) sal_free(*a);
        *a = nullptr;
    }
    // With no slots left, slot_of refuses every lookup and soc_robo_counter_clear_all does
    // nothing.
    c.counter_n = 0;
}

}  // namespace

// The position of a record is the number that soc_robo_counter_attach picks for a port's kind, so
// the order must not change. A record without a table cannot serve a port; attach asserts on it.
const soc_cmap_t soc_bcm5324_counter_maps[SOC_CTR_MAP_COUNT] = {
    {bcm5324_ctr_map, SOC_BCM5324_CTR_MAP_LEN},  // FE ports
    {bcm5324_ctr_map, SOC_BCM5324_CTR_MAP_LEN},  // gigabit ports
    {nullptr, 0},
    {nullptr, 0},                                // HG
    {nullptr, 0},                                // XE
};

int soc_robo_counter_attach(int unit) {
    SOC_ASSERT(SOC_UNIT_VALID(unit), "counter.c");
    soc_control_t* soc = SOC_CONTROL(unit);
    const soc_info_t& si = soc->info;
    soc_counter_state_t& c = soc->counter;
    // SAL_THREAD_ERROR stands for "no thread" throughout; start and stop test for it.
    c.counter_pid.store(SAL_THREAD_ERROR);
    c.counter_interval.store(0);
    c.counter_pbmp = 0;
    c.counter_flags = 0;
    c.counter_sync_req.store(0);
    c.counter_notify = nullptr;
    c.counter_coll_prev.store(sal_time_usecs());
    c.counter_coll_cur.store(c.counter_coll_prev.load());

    // One row per port number up to the highest port of the port list.
    const soc_cmap_t* maps = soc->chip_driver->counter_maps;
    const bool fe0 = SOC_PBMP_MEMBER(si.fe.bitmap, 0);
    // Port 0 decides the row length for all ports, so the records used by one chip need to fit
    // that length.
    c.counter_perport = maps ? maps[fe0 ? 0 : 1].entries : 0;
    // Port numbers index the rows directly, so gaps in the port list still take up a row. With a
    // highest port of 26 and, say, 43 entries a port, that is 27 * 43 = 1161 slots or 9288 bytes
    // for each array.
    const int rows = si.port.max + 1;
    const int n_bytes = rows * c.counter_perport * int(sizeof(uint64_t));
    SOC_ASSERT(n_bytes > 0, "counter.c");
    bool ok = true;
    for (uint64_t** a : {&c.counter_hw_val, &c.counter_sw_val, &c.counter_delta}) {
        if (!*a) *a = static_cast<uint64_t*>(sal_alloc(size_t(n_bytes), "cdma"));
        if (!*a) ok = false;
    }
    // All three arrays or none: one missing array frees the others and leaves counter_n at 0.
    if (!ok) {
        free_arrays(c);
        return SOC_E_MEMORY;
    }
    c.counter_n = rows * c.counter_perport;
    for (uint64_t* a : {c.counter_hw_val, c.counter_sw_val, c.counter_delta}) std::memset(a, 0, size_t(n_bytes));

    for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
        port_cmap[unit][port] = nullptr;
        // A port outside the list keeps a null map, which the collector skips and
        // soc_robo_counter_set_pbmp refuses.
        if (!SOC_PBMP_MEMBER(si.port.bitmap, port)) continue;
        int rec;
        if (SOC_PBMP_MEMBER(si.fe.bitmap, port)) {
            rec = 0;
        } else if (SOC_PBMP_MEMBER(si.ge.bitmap, port)) {
            rec = 1;
        } else if (SOC_PBMP_MEMBER(si.hg.bitmap, port) || port == si.ipic_port) {
            rec = 3;
        } else if (SOC_PBMP_MEMBER(si.xe.bitmap, port)) {
            rec = 4;
        } else {
            rec = (si.chip & SOC_CLASS_BCM5324) ? 0 : 1;  // the CPU port
        }
        port_cmap[unit][port] = &maps[rec];
        SOC_ASSERT(port_cmap[unit][port], "counter.c");
        // Trips for a port whose kind has an empty record, such as an HG or XE port with the
        // BCM5324 maps.
        SOC_ASSERT(port_cmap[unit][port]->tbl, "counter.c");
    }
    return SOC_E_NONE;
}

int soc_robo_counter_detach(int unit) {
    SOC_ASSERT(SOC_UNIT_VALID(unit), "counter.c");
    // The thread must be gone before the arrays are freed, as it writes to them. When it will not
    // stop, the error is returned and nothing is released.
    int rv = soc_robo_counter_stop(unit);
    if (rv < 0) return rv;
    soc_counter_state_t& c = ctr(unit);
    free_arrays(c);
    if (c.counter_notify) {
        sal_sem_destroy(c.counter_notify);
        c.counter_notify = nullptr;
    }
    return SOC_E_NONE;
}

int soc_robo_counter_index(int unit, int ctr_reg, int port) {
    const soc_reg_info_t* r = ctr_reg >= 0 ? soc_reg_info_get(unit, uint32_t(ctr_reg)) : nullptr;
    if (!r || r->ctr_idx < 0) return -1;
    // Rows are laid out port after port. With 43 entries a port, RXOCTETSr at index 17 on port 2
    // sits in slot 2 * 43 + 17 = 103. The result is not checked against the array size here;
    // slot_of does that.
    return port * ctr(unit).counter_perport + r->ctr_idx;
}

// One pass over the selected ports: reads each mapped register, compares it with the previous raw
// reading and adds the difference to the software value. With discard set, the readings become the
// new base and the software values stay as they are.
int soc_robo_counter_collect(int unit, int discard) {
    soc_counter_state_t& c = ctr(unit);
    const drv_services_t* sv = DRV_SERVICES(unit);
    for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
        if (!SOC_PBMP_MEMBER(c.counter_pbmp, port)) continue;
        const soc_cmap_t* cmap = port_cmap[unit][port];
        if (!cmap || !cmap->tbl) continue;
        // Asked once per port and pass, so the duplex state at this moment decides for the whole
        // difference since the last pass.
        const bool pause_counts = port_full_duplex(unit, port);
        for (int i = 0; i < cmap->entries; i++) {
            const int reg = cmap->tbl[i].reg;
            if (reg < 0) continue;
            const int slot = slot_of(unit, reg, port);
            if (slot < 0) continue;
            const uint32_t addr = sv->reg_addr(unit, uint32_t(reg), port, 0);
            const int len = counter_is_64bit(reg) ? 8 : 4;
            uint32_t v[2] = {0, 0};
            int rv = sv->reg_read(unit, addr, v, len);
            // A failed read ends the pass. Slots not reached keep their old base, so the next good
            // pass picks up their counts in one larger difference.
            if (rv < 0) return rv;
            const uint64_t reading = len == 8 ? (uint64_t(v[1]) << 32 | v[0]) : v[0];

            // Held for one slot at a time, so that a reader that clears, or a set, cannot
            // interleave with the update and the level is never raised during a register access.
            int s = sal_splhi();
            const uint64_t prev = c.counter_hw_val[slot];
            if (reading == prev) {
                c.counter_delta[slot] = 0;
            } else if (discard) {
                c.counter_hw_val[slot] = reading;
                c.counter_delta[slot] = 0;
            } else {
                uint64_t now = reading;
                if (now < prev) {
                    // Wrapped at the register's width.
                    const soc_reg_info_t* ri = soc_reg_info_get(unit, uint32_t(reg));
                    // For a 32-bit field with prev 0xFFFFFFF0 and reading 0x10, adding 2^32 gives
                    // a difference of 0x20. At 64 bits the unsigned subtraction wraps by itself.
                    // One wrap between two passes can be made out, not more.
                    const int w = ri && ri->nFields > 0 ? ri->fields[0].len : 64;
                    if (w < 64) now += uint64_t(1) << w;
                }
                uint64_t delta = now - prev;
                // Only the difference is dropped; the base still moves on below, so pause frames
                // seen at half duplex are not added later.
                if (reg == TXPAUSEPKTSr && !pause_counts) delta = 0;
                c.counter_sw_val[slot] += delta;
                c.counter_delta[slot] = delta;
                // The raw reading, so that the next wrap is seen again.
                c.counter_hw_val[slot] = reading;
            }
            sal_spl(s);
        }
        // Lets other threads run between ports, since a pass makes many register reads.
        sal_thread_yield();
    }
    return SOC_E_NONE;
}

// Starts collection, or restarts it with new settings when a thread is already running. An
// interval of 0 takes the base readings but creates no thread.
int soc_robo_counter_start(int unit, uint32_t flags, int interval, soc_pbmp_t pbmp) {
    soc_counter_state_t& c = ctr(unit);
    char bmp[24];
    sal_snprintf(bmp, sizeof bmp, "0x%08x%08x", SOC_PBMP_WORD_GET(pbmp, 1), SOC_PBMP_WORD_GET(pbmp, 0));
    soc_cm_debug(DK_COUNTER, "soc_robo_counter_start: unit=%d flags=0x%x interval=%d pbmp=%s\n", unit, flags,
                 interval, bmp);
    int rv;
    // The old thread has to end first because it uses the semaphore, the port set and the arrays
    // changed below.
    if (c.counter_pid.load() != SAL_THREAD_ERROR && (rv = soc_robo_counter_stop(unit)) < 0) return rv;

    sal_snprintf(c.counter_name, sizeof c.counter_name, "tCOUNTER.%d", unit);
    if (c.counter_notify) sal_sem_destroy(c.counter_notify);
    // Created empty, so the first wait of the new thread is not cut short by a give left over from
    // before.
    c.counter_notify = sal_sem_create("counter notify", sal_sem_BINARY, 0);
    // Only ports the arrays have rows for.
    c.counter_pbmp = pbmp & SOC_INFO(unit).port.bitmap;
    c.counter_flags = flags;
    c.counter_coll_prev.store(sal_time_usecs());
    c.counter_coll_cur.store(c.counter_coll_prev.load());

    // The current readings become the base.
    if ((rv = soc_robo_counter_collect(unit, 1)) < 0) return rv;

    // Must be set before the thread is created: its loop leaves at once when it finds 0.
    c.counter_interval.store(interval);
    if (interval == 0) {
        c.counter_pid.store(SAL_THREAD_ERROR);
        soc_cm_debug(DK_COUNTER, "soc_robo_counter_start: Inactive\n");
        return SOC_E_NONE;
    }
    sal_thread_t t = sal_thread_create(c.counter_name, COUNTER_THREAD_STACK, COUNTER_THREAD_PRIO, counter_thread,
                                       reinterpret_cast<void*>(intptr_t(unit)));
    if (t == SAL_THREAD_ERROR) {
        // Back to 0, so that sync answers disabled and the rates read as 0 while no thread is
        // running.
        c.counter_interval.store(0);
        soc_cm_debug(DK_ERR, "soc_robo_counter_start: Thread create failed\n");
        return SOC_E_MEMORY;
    }
    c.counter_pid.store(t);
    soc_cm_debug(DK_COUNTER, "soc_robo_counter_start: Complete\n");
    return SOC_E_NONE;
}

int soc_robo_counter_stop(int unit) {
    soc_counter_state_t& c = ctr(unit);
    soc_cm_debug(DK_COUNTER, "soc_robo_counter_stop: unit=%d\n", unit);
    // Zeroed before the semaphore is given, so that the woken thread sees the request to end.
    c.counter_interval.store(0);
    if (c.counter_pid.load() != SAL_THREAD_ERROR) {
        int s = sal_splhi();
        if (c.counter_notify) sal_sem_give(c.counter_notify);
        sal_spl(s);
        CounterPollTimeout to;
        timeout_init(to, COUNTER_STOP_USEC, 0);
        int expiries = 0;
        // The thread itself sets this value on its way out, also when it must first finish a pass
        // in progress.
        while (c.counter_pid.load() != SAL_THREAD_ERROR) {
            if (!timeout_check(to)) continue;
            if (++expiries == 4) {
                soc_cm_debug(DK_ERR, "soc_robo_counter_stop: thread will not exit\n");
                return SOC_E_INTERNAL;
            }
            // Each expiry short of the fourth starts a fresh wait of the same length.
            timeout_init(to, COUNTER_STOP_USEC, 0);
        }
    }
    soc_cm_debug(DK_COUNTER, "soc_robo_counter_stop: stopped\n");
    return SOC_E_NONE;
}

int soc_robo_counter_sync(int unit) {
    soc_counter_state_t& c = ctr(unit);
    if (c.counter_interval.load() == 0) return SOC_E_DISABLED;
    // Set before the give; a thread woken first could sample 0 and leave this request for a later
    // pass.
    c.counter_sync_req.store(1);
    sal_sem_give(c.counter_notify);
    // The default grows with the work of a pass, one second per Ethernet port: 26 ports give
    // 26000000 microseconds.
    const int usec = soc_property_get(unit, "bcm_stat_sync_timeout", 1000000 * SOC_INFO(unit).ether.num);
    CounterPollTimeout to;
    timeout_init(to, uint32_t(usec), 0);
    while (c.counter_sync_req.load() != 0) {
        if (timeout_check(to)) {
            soc_cm_debug(DK_ERR, "soc_robo_counter_sync: counter thread not responding\n");
            // Withdraws the request, since nobody waits for the answer any more.
            c.counter_sync_req.store(0);
            return SOC_E_INTERNAL;
        }
        sal_usleep(10000);
    }
    return SOC_E_NONE;
}

// Answers the value accumulated by the collector, not the register; call soc_robo_counter_sync
// first when counts since the last pass matter.
int soc_robo_counter_get(int unit, int port, int ctr_reg, uint64_t* val) {
    return sw_value_get(unit, port, ctr_reg, val, false);
}

int soc_robo_counter_get32(int unit, int port, int ctr_reg, uint32_t* val) {
    uint64_t v = 0;
    // On an error v is still 0, so the caller gets 0 with the code. A good value is cut to its low
    // 32 bits.
    int rv = soc_robo_counter_get(unit, port, ctr_reg, &v);
    *val = uint32_t(v);
    return rv;
}

int soc_robo_counter_get_zero(int unit, int port, int ctr_reg, uint64_t* val) {
    return sw_value_get(unit, port, ctr_reg, val, true);
}

int soc_robo_counter_get32_zero(int unit, int port, int ctr_reg, uint32_t* val) {
    uint64_t v = 0;
    // Clears the full 64-bit value although just the low half is handed back.
    int rv = soc_robo_counter_get_zero(unit, port, ctr_reg, &v);
    *val = uint32_t(v);
    return rv;
}

// Computes events per second from the difference of the last pass and the time between the last
// two passes, rounded to the nearest whole: 1500 events in 2 seconds give 750, and 5 give 3.
int soc_robo_counter_get_rate(int unit, int port, int ctr_reg, uint64_t* rate) {
    if (!counter_reg(unit, ctr_reg)) {
        *rate = 0;
        return SOC_E_NONE;
    }
    const int slot = slot_of(unit, ctr_reg, port);
    if (slot < 0) return SOC_E_PARAM;
    soc_counter_state_t& c = ctr(unit);
    if (c.counter_interval.load() == 0) {
        *rate = 0;
        return SOC_E_NONE;
    }
    // The signed difference copes with a clock wrap. Right after start both times are equal, and
    // the limit of 0.0001 second below then yields 0 instead of a division by zero.
    const double t = double(int32_t(c.counter_coll_cur.load() - c.counter_coll_prev.load())) / 1000000.0;
    int s = sal_splhi();
    const uint32_t delta = uint32_t(c.counter_delta[slot]);
    sal_spl(s);
    *rate = t >= 0.0001 ? uint64_t(uint32_t(double(delta) / t + 0.5)) : 0;
    return SOC_E_NONE;
}

int soc_robo_counter_get32_rate(int unit, int port, int ctr_reg, uint32_t* rate) {
    uint64_t v = 0;
    int rv = soc_robo_counter_get_rate(unit, port, ctr_reg, &v);
    *rate = uint32_t(v);
    return rv;
}

// Leaves the raw base reading alone, so the next pass adds just the new counts on top of val.
int soc_robo_counter_set(int unit, int port, int ctr_reg, uint64_t val) {
    if (!counter_reg(unit, ctr_reg)) return SOC_E_NONE;
    const int slot = slot_of(unit, ctr_reg, port);
    if (slot < 0) return SOC_E_PARAM;
    soc_counter_state_t& c = ctr(unit);
    int s = sal_splhi();
    c.counter_sw_val[slot] = val;
    c.counter_delta[slot] = 0;
    sal_spl(s);
    return SOC_E_NONE;
}

int soc_robo_counter_set32(int unit, int port, int ctr_reg, uint32_t val) {
    return soc_robo_counter_set(unit, port, ctr_reg, uint64_t(val));
}

int soc_robo_counter_set_pbmp(int unit, soc_pbmp_t pbmp, uint64_t val) {
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(pbmp, port)) continue;
        // The bitmap may name ports past the end of the map array. Such a port, or one without a
        // map, ends the walk with SOC_E_PARAM while lower ports have already been set.
        const soc_cmap_t* cmap = port < SOC_MAX_NUM_PORTS ? port_cmap[unit][port] : nullptr;
        if (!cmap || !cmap->tbl) return SOC_E_PARAM;
        for (int i = 0; i < cmap->entries; i++) {
            if (cmap->tbl[i].reg < 0) continue;
            int rv = soc_robo_counter_set(unit, port, cmap->tbl[i].reg, val);
            if (rv < 0) return rv;
        }
    }
    return SOC_E_NONE;
}

int soc_robo_counter_set32_pbmp(int unit, soc_pbmp_t pbmp, uint32_t val) {
    return soc_robo_counter_set_pbmp(unit, pbmp, uint64_t(val));
}

int soc_robo_counter_set_all(int unit, int ctr_reg, uint64_t val) {
    for (int port = 0; port < SOC_INFO(unit).ether.num; port++) {
        int rv = soc_robo_counter_set(unit, port, ctr_reg, val);
        if (rv < 0) return rv;
    }
    return SOC_E_NONE;
}

int soc_robo_counter_set32_all(int unit, int ctr_reg, uint32_t val) {
    return soc_robo_counter_set_all(unit, ctr_reg, uint64_t(val));
}

// Zeroes the raw base too, unlike soc_robo_counter_set, so the next pass takes its difference from
// 0. The level is raised slot by slot, which keeps each hold short but lets the collector run in
// between.
void soc_robo_counter_clear_all(int unit) {
    soc_counter_state_t& c = ctr(unit);
    for (int slot = 0; slot < c.counter_n; slot++) {
        int s = sal_splhi();
        c.counter_hw_val[slot] = 0;
        c.counter_sw_val[slot] = 0;
        c.counter_delta[slot] = 0;
        sal_spl(s);
    }
}

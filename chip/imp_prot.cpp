// CPU-port rate protection ("impprot") and the link-state override.
#include "chip/imp_prot.h"

#include <atomic>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/rate_codes.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/svc_reg.h"

namespace {

// Samples the bytes the CPU port sends and moves that port's egress limit between three rates: a
// high load drops it to the minimum at once, a low load raises it one step per sample. One ImpProt
// record serves the whole process, so one unit at a time is protected. soc_imp_prot_init fills the
// record and starts the thread, the thread calls decide under the lock, and soc_imp_prot_detach
// zeroes the interval and waits for the thread's last signal. Setting rates or reporting a MAC
// error writes the limit from the caller's own thread under that lock. The link override at the
// end is independent and uses the unit's override_lock.
constexpr int IMP_PROT_STACK = 16384;
constexpr int IMP_PROT_PRIO = 8;
// In microseconds, so the thread samples about once a second.
constexpr int IMP_PROT_INTERVAL = 1000000;
constexpr uint32_t IMP_PROT_BURST_KB = 48;
// Bytes per second toward the CPU above which the minimum rate applies.
constexpr uint32_t IMP_PROT_BUSY = 32768;
// How long a stop waits for the thread to leave.
constexpr int IMP_PROT_STOP_USEC = 10000000;

struct ImpProt {
    sal_thread_t thread = SAL_THREAD_ERROR;
    // Minus one while no unit is protected.
    std::atomic<int> unit{-1};
    sal_mutex_t lock = nullptr;  // "IMP_PROT_LOCK"
    sal_sem_t wake = nullptr;    // ends a sleep early when the thread is stopped
    sal_sem_t done = nullptr;    // given by the thread as it leaves
    int state = SOC_IMP_PROT_MIN;
    // Microseconds between samples and also the stop flag: zero ends the thread's loop. It is
    // atomic because the thread reads it without the lock.
    std::atomic<int> interval{0};
    // In kbit/s, with soc_imp_prot_set keeping min <= middle <= max. While all three hold the
    // default 256, a change of state leaves the limit as it is.
    int min_rate = 256, middle_rate = 256, max_rate = 256;
    // Previous sample, which the running thread reads and updates outside the lock.
    uint64_t prev_octets = 0;
    uint32_t prev_time = 0;
};

ImpProt& prot() {
    static ImpProt* p = new ImpProt;  // outlives a thread still leaving at exit
    return *p;
}

// Callers hold the lock.
void apply_rate(int unit, int rate) {
    const int cpu = SOC_INFO(unit).cmic_port;
    DRV_SERVICES(unit)->rate_set(unit, SOC_PBMP_PORT(cpu), DRV_RATE_CONTROL_DIRECTION_EGRESS, uint32_t(rate),
                                 IMP_PROT_BURST_KB);
}

int state_rate(const ImpProt& p) {
    return p.state == SOC_IMP_PROT_MAX ? p.max_rate : p.state == SOC_IMP_PROT_MIDDLE ? p.middle_rate : p.min_rate;
}

uint64_t cpu_tx_octets(int unit) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    const uint32_t addr = sv->reg_addr(unit, TXOCTETSr, SOC_INFO(unit).cmic_port, 0);
    const int len = sv->reg_length_get(unit, TXOCTETSr);
    // Both words start at zero, so a counter that fills just the first word gives a high half of
    // zero.
    uint32_t v[2] = {0, 0};
    sv->reg_read(unit, addr, v, len);
    return uint64_t(v[1]) << 32 | v[0];
}

void sleep_interval(ImpProt& p) {
    // The semaphore keeps a give that nobody is waiting for, so a stop arriving between this load
    // and the take still ends the sleep at once.
    const int usec = p.interval.load();
    if (usec != 0) sal_sem_take(p.wake, usec);
}

// One decision on the load of the last interval, in bytes per second.
void decide(ImpProt& p, int unit, uint32_t rate) {
    // With 40000 bytes in one second, MAX and MIDDLE both fall straight to MIN. With 10000 bytes,
    // MIN goes to MIDDLE and the next quiet sample takes MIDDLE to MAX. A load of exactly 32768
    // changes nothing in any state.
    switch (p.state) {
    case SOC_IMP_PROT_MAX:
        if (rate > IMP_PROT_BUSY) {
            apply_rate(unit, p.min_rate);
            p.state = SOC_IMP_PROT_MIN;
        }
        break;
    case SOC_IMP_PROT_MIDDLE:
        if (rate < IMP_PROT_BUSY) {
            apply_rate(unit, p.max_rate);
            p.state = SOC_IMP_PROT_MAX;
        } else if (rate > IMP_PROT_BUSY) {
            apply_rate(unit, p.min_rate);
            p.state = SOC_IMP_PROT_MIN;
        }
        break;
    default:
        if (rate < IMP_PROT_BUSY) {
            apply_rate(unit, p.middle_rate);
            p.state = SOC_IMP_PROT_MIDDLE;
        }
        break;
    }
}

void imp_prot_thread(void* arg) {
    const int unit = int(reinterpret_cast<intptr_t>(arg));
    ImpProt& p = prot();
    // The first sample is just the baseline; without it the first difference would count all
    // octets since the counter started.
    p.prev_time = sal_time();
    p.prev_octets = cpu_tx_octets(unit);
    sleep_interval(p);
    // A stop during the first sleep skips this write and the loop, so the limit is left alone.
    if (p.interval.load() != 0) {
        sal_mutex_take(p.lock, sal_mutex_FOREVER);
        apply_rate(unit, p.min_rate);
        sal_mutex_give(p.lock);
    }
    while (p.interval.load() != 0) {
        const uint64_t octets = cpu_tx_octets(unit);
        const uint32_t now = sal_time();
        // Unsigned subtraction stays right when the value wraps: a clock going from 0xffffffff to
        // 1 gives t = 2.
        const uint32_t d = uint32_t(octets - p.prev_octets);
        const uint32_t t = now - p.prev_time;
        sal_mutex_take(p.lock, sal_mutex_FOREVER);
        // No time may have passed on the clock, for instance after an early wake, and the division
        // needs a nonzero t. The samples are stored below either way.
        if (t != 0) decide(p, unit, d / t);
        sal_mutex_give(p.lock);
        p.prev_octets = octets;
        p.prev_time = now;
        sleep_interval(p);
    }
    sal_sem_give(p.done);
    sal_thread_exit(0);
}

}  // namespace

int soc_imp_prot_init(int unit) {
    ImpProt& p = prot();
    // One protection at a time: a repeated init replaces the running thread.
    if (p.unit.load() >= 0) soc_imp_prot_detach(p.unit.load());
    // The lock and semaphores are created once and survive a detach, so later inits reuse them.
    if (!p.lock) p.lock = sal_mutex_create("IMP_PROT_LOCK");
    if (!p.wake) p.wake = sal_sem_create("impprot wake", sal_sem_BINARY, 0);
    if (!p.done) p.done = sal_sem_create("impprot done", sal_sem_BINARY, 0);
    if (!p.lock || !p.wake || !p.done) return SOC_E_NONE;
    sal_mutex_take(p.lock, sal_mutex_FOREVER);
    // The interval must be set before the thread is created, since a thread that finds zero leaves
    // without sampling.
    p.interval.store(IMP_PROT_INTERVAL);
    p.state = SOC_IMP_PROT_MIN;
    p.prev_octets = 0;
    p.unit.store(unit);
    sal_mutex_give(p.lock);
    p.thread = sal_thread_create("impprot", IMP_PROT_STACK, IMP_PROT_PRIO, imp_prot_thread,
                                 reinterpret_cast<void*>(intptr_t(unit)));
    // With the unit back at -1, the other calls see that nothing is protected and write no rate.
    if (p.thread == SAL_THREAD_ERROR) {
        p.interval.store(0);
        p.unit.store(-1);
    }
    return SOC_E_NONE;
}

int soc_imp_prot_detach(int unit) {
    ImpProt& p = prot();
    if (p.unit.load() != unit || p.thread == SAL_THREAD_ERROR) return SOC_E_NONE;
    // The interval goes to zero before the wake. In the other order the thread could wake, still
    // read the old interval and sleep through another period.
    p.interval.store(0);
    sal_sem_give(p.wake);
    int rv = sal_sem_take(p.done, IMP_PROT_STOP_USEC) == 0 ? SOC_E_NONE : SOC_E_TIMEOUT;
    // A wake the thread did not take must not shorten the next one's sleep.
    sal_sem_take(p.wake, 0);
    p.thread = SAL_THREAD_ERROR;
    p.unit.store(-1);
    return rv;
}

int soc_imp_prot_set(int unit, int min_rate, int middle_rate, int max_rate) {
    (void)unit;
    if (min_rate < 0 || min_rate > middle_rate || middle_rate > max_rate) return SOC_E_PARAM;
    ImpProt& p = prot();
    // No lock means init has not run yet, so the rates are just stored for the thread to use
    // later.
    if (!p.lock) {
        p.min_rate = min_rate;
        p.middle_rate = middle_rate;
        p.max_rate = max_rate;
        return SOC_E_NONE;
    }
    sal_mutex_take(p.lock, sal_mutex_FOREVER);
    p.min_rate = min_rate;
    p.middle_rate = middle_rate;
    p.max_rate = max_rate;
    const int u = p.unit.load();
    if (u >= 0 && p.interval.load() != 0) apply_rate(u, state_rate(p));
    sal_mutex_give(p.lock);
    return SOC_E_NONE;
}

int soc_imp_prot_mac_error() {
    ImpProt& p = prot();
    if (!p.lock) return SOC_E_NONE;
    sal_mutex_take(p.lock, sal_mutex_FOREVER);
    p.state = SOC_IMP_PROT_MIN;
    const int u = p.unit.load();
    // Does not wait for a sample. From here the way back to the maximum takes two quiet samples,
    // through MIDDLE.
    if (u >= 0) apply_rate(u, p.min_rate);
    sal_mutex_give(p.lock);
    return SOC_E_NONE;
}

int soc_imp_prot_state_get() {
    ImpProt& p = prot();
    if (!p.lock) return p.state;
    sal_mutex_take(p.lock, sal_mutex_FOREVER);
    const int state = p.state;
    sal_mutex_give(p.lock);
    return state;
}

void soc_imp_prot_show() {
    ImpProt& p = prot();
    soc_cm_print("IMP Protect :\n");
    soc_cm_print("Thread pull interval = %d ns\n", p.interval.load());
    soc_cm_print(" Min rate = %d kbits/sec, Middle rate = %d kbits/sec, ", p.min_rate, p.middle_rate);
    soc_cm_print("Max rate = %d kbits/sec\n ", p.max_rate);
}

int soc_port_link_override_set(int unit, int link, int port) {
    const soc_info_t& si = SOC_INFO(unit);
    const uint32_t chip = si.chip;
    const bool fe = SOC_PBMP_MEMBER(si.fe.bitmap, port);
    const bool ge = SOC_PBMP_MEMBER(si.ge.bitmap, port);
    if (!fe && !ge) return SOC_E_PARAM;
    const uint32_t reg = fe ? STS_OVERRIDE_Pr : STS_OVERRIDE_GPr;

    soc_control_t* soc = SOC_CONTROL(unit);
    // Held from the read to the write, so that another update of this register under the same lock
    // is not lost.
    sal_mutex_take(soc->override_lock, sal_mutex_FOREVER);
    svc::RegVal r = svc::reg_at(unit, reg, port);
    int rv = svc::reg_read(unit, r);
    if (rv >= 0) {
        if (fe) {
            // The BCM5324's FE override holds the link inverted.
            if (chip & SOC_CLASS_BCM5324) link = link ? 0 : 1;
        } else if (chip & SOC_CLASS_BCM5324) {
            svc::field_set(unit, r, EN_STS_OVERRIDEf, 0);
        }
        svc::field_set(unit, r, SW_ORDf, 1);
        svc::field_set(unit, r, LINK_STSf, link ? 1 : 0);
        rv = svc::reg_write(unit, r);
    }
    sal_mutex_give(soc->override_lock);
    return rv < 0 ? rv : SOC_E_NONE;
}

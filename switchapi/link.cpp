// Link scan: one thread per unit polls the ports in software mode, reports
// every change to the port family and to the registered handlers, and can
// be woken early or asked to re-read ports; failing ports are suspended for
// a while.
//
// Handlers are called with no link-scan lock held: they take the protocol
// engines' locks, and the engines, holding those, read port facts that take
// "bcm_link_LOCK" (link-scan mode, port info). A pass queues its reports
// under the lock; after the lock is given, one thread at a time drains the
// queue, so handlers still see every unit's reports in the order found.
#include "switchapi/link.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "chip/cm.h"
#include "chip/imp_prot.h"
#include "chip/miim.h"
#include "chip/soc_control.h"
#include "chip/soc_property.h"
#include "core/sal.h"
#include "switchapi/common.h"
#include "switchapi/robo_unit.h"

namespace {

constexpr int LINK_PORTS = 27;
constexpr uint32_t PORT_TYPE_ETHER = 0x0C400C1F;
constexpr int INTERVAL_MIN_US = 10000;
constexpr uint32_t MAX_START_NAP_US = 10000;
constexpr uint32_t STOP_TIMEOUT_US = 10000000;
constexpr int THREAD_STACK = 16384;
// A port whose mode changed renegotiates, as a real PHY does, before the
// scan thread reads it again: mode writes that follow at once (a speed and
// then its duplex, or a restore's factory mode and then the saved one) end
// in one renegotiation, not one each.
constexpr uint32_t RENEGOTIATE_US = 200000;
// Handlers per unit (the logical-port layer registers one) and reports
// waiting for them: a pass over every port up and down twice fits.
constexpr int MAX_HANDLERS = 16;
constexpr int MAX_REPORTS = 2 * LINK_PORTS * 2;

struct ls_report_t {
    int port;
    bcm_port_info_t info;
};

struct ls_handler_t {
    ls_handler_t* next;
    bcm_linkscan_handler_t handler;
};

struct ls_errors_t {
    int limit;
    int delay_us;
    int count;
    int suspended;
    uint32_t suspend_time;
};

struct link_control_t {
    char name[16];
    sal_mutex_t lock;  // "bcm_link_LOCK"
    bcm_pbmp_t hw_pbmp;
    bcm_pbmp_t sw_pbmp;
    bcm_pbmp_t link_pbmp;
    bcm_pbmp_t change_pbmp;
    bcm_pbmp_t override_pbmp;
    bcm_pbmp_t override_link_pbmp;
    // Ports renegotiating after a change of their mode: the thread reads
    // them again once `renegotiate_end` has passed (a caller's pass reads
    // them at once); that read ends the renegotiation. Until then the link
    // stays as last reported: the down of a real change is reported at that
    // read, just before the new link, so that a window whose writes end in
    // the mode it began with (`renegotiate_from`) reports nothing. Ports of
    // `bounce_pbmp` are reported down at that read whatever their mode.
    bcm_pbmp_t renegotiate_pbmp;
    bcm_pbmp_t bounce_pbmp;
    // Ports whose reports reach no handler (the start-up holds them until
    // the saved settings are in), and held ports let go, whose next read
    // reports an up link once.
    bcm_pbmp_t held_pbmp;
    bcm_pbmp_t release_pbmp;
    ls_handler_t* handlers;
    int handler_count;
    // Reports not yet handed to the handlers, oldest at `report_head`; a
    // drain is running while `delivering` is set. Both under `lock`.
    ls_report_t reports[MAX_REPORTS];
    int report_head;
    int report_count;
    bool delivering;
    // Read without the lock by the thread and by enable set.
    std::atomic<int> interval_us;
    std::atomic<sal_thread_t> thread;
    // Between the creation of the thread and its start (or early exit):
    // a start that timed out leaves it set, so that a stop or a detach
    // waits for the late thread instead of freeing what it is about to use.
    std::atomic<bool> starting;
    sal_sem_t sleep_sem;  // "bcm_link_SLEEP"
    ls_errors_t port_errors[LINK_PORTS];
    uint32_t renegotiate_end[LINK_PORTS];
    bcm_port_mode_t renegotiate_from[LINK_PORTS];
    bcm_linkscan_port_handler_t port_link_fn[LINK_PORTS];
};

link_control_t* link_control[BCM_UNITS_MAX];

constexpr sal_thread_t NO_THREAD = 0;

bcm_pbmp_t bit(int port) { return bcm_pbmp_t(1) << port; }

link_control_t* lc_of(int unit) {
    if (unit < 0 || unit >= BCM_UNITS_MAX) return nullptr;
    return link_control[unit];
}

const char* port_name(int unit, int port) { return SOC_INFO(unit).port_name[port]; }

bool ether_port(int unit, int port) {
    return bcm_robo_port_valid(unit, port) && (SOC_INFO(unit).port_type[port] & PORT_TYPE_ETHER);
}

struct lock_guard {
    explicit lock_guard(link_control_t* lc) : m(lc->lock) { sal_mutex_take(m, sal_mutex_FOREVER); }
    ~lock_guard() { sal_mutex_give(m); }
    sal_mutex_t m;
};

// The scan state after a start: every port counts as up, every front port
// is reported down once, the CPU port is held up.
void state_reset(int unit, link_control_t* lc) {
    const soc_info_t& si = SOC_INFO(unit);
    lc->link_pbmp = si.all.bitmap;
    lc->change_pbmp = si.port.bitmap;
    lc->override_pbmp = lc->override_link_pbmp = bit(si.cmic_port);
    lc->renegotiate_pbmp = lc->bounce_pbmp = 0;
}

// The port family's link read.
int port_link_read(int unit, int port, bool* up) {
    int link = 0;
    int rv = bcm_port_link_status_get(unit, port, &link);
    if (rv >= 0) *up = link != 0;
    return rv;
}

// Queues a report for the handlers; the caller holds the lock and has
// made room (report_room). A held port's report reaches no one.
void queue_report(link_control_t* lc, int port, const bcm_port_info_t* info) {
    if (SOC_PBMP_MEMBER(lc->held_pbmp, port)) return;
    ls_report_t& r = lc->reports[(lc->report_head + lc->report_count) % MAX_REPORTS];
    r.port = port;
    r.info = *info;
    lc->report_count++;
}

// A port's update may report a down and an up.
bool report_room(const link_control_t* lc) { return lc->report_count + 2 <= MAX_REPORTS; }

// Hands the queued reports to the handlers, oldest first, with no lock
// held during the calls. A thread that finds a drain running (another
// thread's, or its own from inside a handler) leaves its reports to it.
void deliver_reports(int unit, link_control_t* lc) {
    for (;;) {
        ls_report_t r;
        bcm_linkscan_handler_t fns[MAX_HANDLERS];
        int n = 0;
        {
            lock_guard g(lc);
            if (lc->delivering || lc->report_count == 0) return;
            lc->delivering = true;
            r = lc->reports[lc->report_head];
            lc->report_head = (lc->report_head + 1) % MAX_REPORTS;
            lc->report_count--;
            for (ls_handler_t* h = lc->handlers; h != nullptr && n < MAX_HANDLERS; h = h->next) fns[n++] = h->handler;
        }
        for (int i = 0; i < n; ++i) fns[i](unit, r.port, &r.info);
        lock_guard g(lc);
        lc->delivering = false;
    }
}

// One port, with the lock held.
int _bcm_robo_link_update_port(int unit, link_control_t* lc, int port) {
    if (!bcm_robo_port_valid(unit, port)) _sal_assert("SOC_PORT_VALID(unit, port)", "link", 245);
    const bool old_up = SOC_PBMP_MEMBER(lc->link_pbmp, port);
    bool up = false;
    int rv = BCM_E_NONE;
    const bool forced = SOC_PBMP_MEMBER(lc->change_pbmp, port);
    if (forced) {
        lc->change_pbmp &= ~bit(port);
        up = false;
    } else if (SOC_PBMP_MEMBER(lc->override_pbmp, port)) {
        up = SOC_PBMP_MEMBER(lc->override_link_pbmp, port);
    } else if (SOC_PBMP_MEMBER(lc->hw_pbmp, port)) {
        rv = port_link_read(unit, port, &up);
    } else if (SOC_PBMP_MEMBER(lc->sw_pbmp, port)) {
        bcm_linkscan_port_handler_t fn = port < LINK_PORTS ? lc->port_link_fn[port] : nullptr;
        rv = BCM_E_UNAVAIL;
        if (fn != nullptr) {
            int link = 0;
            rv = fn(unit, port, &link);
            if (rv == BCM_E_NONE) up = link != 0;
        }
        if (rv == BCM_E_UNAVAIL) rv = port_link_read(unit, port, &up);
    } else {
        // Not scanned: nothing to renegotiate for.
        lc->renegotiate_pbmp &= ~bit(port);
        lc->bounce_pbmp &= ~bit(port);
        return BCM_E_NONE;
    }
    if (rv < 0) {
        soc_cm_debug(DK_ERR, "Port %s: Failed to recover link status: %s\n", port_name(unit, port), bcm_errmsg(rv));
        return rv;
    }
    // A held port let go reports its link, when up, once; a forced down
    // leaves that to the read after it.
    const bool released = !forced && SOC_PBMP_MEMBER(lc->release_pbmp, port);
    if (released) {
        lc->release_pbmp &= ~bit(port);
        lc->held_pbmp &= ~bit(port);
    }
    // The read that ends a renegotiation: a link up before and after it is
    // reported down and up again unless the port runs the mode it had
    // before the window's first change (a released port reports its up
    // alone, as the handlers never heard it up).
    bool bounce = false;
    if (!forced && SOC_PBMP_MEMBER(lc->renegotiate_pbmp, port)) {
        lc->renegotiate_pbmp &= ~bit(port);
        bounce = up && old_up && !released &&
                 (SOC_PBMP_MEMBER(lc->bounce_pbmp, port) ||
                  !_bcm_port_mode_same(lc->renegotiate_from[port], _bcm_robo_port_mode_get(unit, port)));
        lc->bounce_pbmp &= ~bit(port);
    }
    if (up == old_up && !(released && up) && !bounce) return BCM_E_NONE;

    bcm_port_info_t info{};
    rv = bcm_port_info_get(unit, port, &info);
    if (rv < 0) {
        soc_cm_debug(DK_ERR, "Port %s: bcm_port_info_get failed: %s\n", port_name(unit, port), bcm_errmsg(rv));
        return rv;
    }
    if (!up || bounce) {
        lc->link_pbmp &= ~bit(port);
        rv = soc_link_fwd_set(unit, lc->link_pbmp);
        if (rv < 0) {
            soc_cm_debug(DK_ERR, "Port %s: soc_link_fwd_set failed: %s\n", port_name(unit, port), bcm_errmsg(rv));
            return rv;
        }
        info.link_status = 0;
        queue_report(lc, port, &info);
        soc_port_link_override_set(unit, 0, port);
        if (bounce && !SOC_PBMP_MEMBER(lc->override_pbmp, port)) {
            rv = bcm_port_update(unit, port, 0);
            if (rv < 0) {
                soc_cm_debug(DK_ERR, "Port %s: bcm_port_update failed: %s\n", port_name(unit, port), bcm_errmsg(rv));
                return rv;
            }
        }
        soc_cm_debug(DK_LINK, "Port %s: link down\n", port_name(unit, port));
    }
    if (!SOC_PBMP_MEMBER(lc->override_pbmp, port)) {
        rv = bcm_port_update(unit, port, up ? 1 : 0);
        if (rv < 0) {
            soc_cm_debug(DK_ERR, "Port %s: bcm_port_update failed: %s\n", port_name(unit, port), bcm_errmsg(rv));
            return rv;
        }
    }
    if (up) {
        lc->link_pbmp |= bit(port);
        rv = soc_link_fwd_set(unit, lc->link_pbmp);
        if (rv < 0) {
            soc_cm_debug(DK_ERR, "Port %s: soc_link_fwd_set failed: %s\n", port_name(unit, port), bcm_errmsg(rv));
            return rv;
        }
        soc_port_link_override_set(unit, 1, port);
        const bool fibre = SOC_CONTROL(unit)->phy[port].phy_flags & 0x2;
        soc_cm_debug(DK_LINK, "Port %s: link up (%dMb %s %s)\n", port_name(unit, port), info.speed,
                     info.duplex ? "Full Duplex" : "Half Duplex", fibre ? "Fiber" : "Copper");
        info.link_status = 1;
        queue_report(lc, port, &info);
    }
    return BCM_E_NONE;
}

// Whether the thread leaves a renegotiating port alone for now; the read
// after its time ends the renegotiation (_bcm_robo_link_update_port).
bool renegotiating(const link_control_t* lc, int port) {
    return SOC_PBMP_MEMBER(lc->renegotiate_pbmp, port) && int32_t(sal_time_usecs() - lc->renegotiate_end[port]) < 0;
}

// Starts (or starts again) a port's renegotiation after a change of its
// mode from `before` (null: a change the mode does not show), under the
// lock. The window keeps the mode of its first change.
void renegotiate(link_control_t* lc, int port, const bcm_port_mode_t* before) {
    if (!SOC_PBMP_MEMBER(lc->renegotiate_pbmp, port)) {
        lc->renegotiate_pbmp |= bit(port);
        lc->bounce_pbmp &= ~bit(port);
        lc->renegotiate_from[port] = before != nullptr ? *before : bcm_port_mode_t{};
    }
    if (before == nullptr) lc->bounce_pbmp |= bit(port);
    lc->renegotiate_end[port] = sal_time_usecs() + RENEGOTIATE_US;
}

// One update pass over the ports of a bitmap, under the lock; its reports
// reach the handlers after the lock is given (deliver_reports). The scan
// thread's passes (`scan`) skip ports still renegotiating; a pass a caller
// asks for reads every port.
void update_pass(int unit, link_control_t* lc, bcm_pbmp_t pbmp, bool scan = false) {
    lock_guard g(lc);
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(pbmp, port) || !bcm_robo_port_valid(unit, port) || port >= LINK_PORTS) continue;
        if (scan && !SOC_PBMP_MEMBER(lc->change_pbmp, port) && renegotiating(lc, port)) continue;
        // No room for its reports: the port is read again by the next pass.
        if (!report_room(lc)) break;
        ls_errors_t& r = lc->port_errors[port];
        if (r.suspended) {
            if (int32_t(sal_time_usecs() - r.suspend_time) < r.delay_us) continue;
            r.suspended = 0;
            r.count = 0;
            soc_cm_debug(DK_ERR | DK_VERBOSE, "Port %s: restored\n", port_name(unit, port));
        }
        const bcm_pbmp_t change = lc->change_pbmp;
        int rv = _bcm_robo_link_update_port(unit, lc, port);
        if (rv >= 0) {
            if (r.count > 0) r.count--;
            continue;
        }
        // A forced down report for this port stays pending.
        lc->change_pbmp = change;
        r.count++;
        if (r.limit > 0 && r.count >= r.limit) {
            soc_cm_debug(DK_ERR, "Port %s: temporarily removed from linkscan\n", port_name(unit, port));
            r.suspended = 1;
            r.suspend_time = sal_time_usecs();
        }
    }
}

void _bcm_robo_linkscan_update(int unit, link_control_t* lc, bcm_pbmp_t pbmp, bool scan = false) {
    update_pass(unit, lc, pbmp, scan);
    deliver_reports(unit, lc);
}

int hw_link_hook(int) { return 0; }

void bcm_robo_linkscan_thread(void* arg) {
    const int unit = int(reinterpret_cast<intptr_t>(arg));
    link_control_t* lc = link_control[unit];
    const soc_info_t& si = SOC_INFO(unit);
    soc_cm_debug(DK_LINK, "Linkscan starting on unit %d\n", unit);
    {
        lock_guard g(lc);
        state_reset(unit, lc);
        std::memset(lc->port_errors, 0, sizeof lc->port_errors);
        for (int port = 0; port < LINK_PORTS; port++) {
            if (!SOC_PBMP_MEMBER(si.port.bitmap, port)) continue;
            lc->port_errors[port].limit = soc_property_port_get(unit, port, "bcm_linkscan_maxerr", 5);
            lc->port_errors[port].delay_us = soc_property_port_get(unit, port, "bcm_linkscan_errdelay", 10000000);
        }
    }
    int rv = soc_link_fwd_set(unit, lc->link_pbmp);
    if (rv < 0) {
        soc_cm_debug(DK_ERR, "Failed to clear forwarding ports: %s\n", bcm_errmsg(rv));
        lc->starting = false;
        sal_thread_exit(0);
    }
    rv = soc_linkscan_register(unit, hw_link_hook);
    if (rv < 0) {
        soc_cm_debug(DK_ERR, "Failed to register handler: %s\n", bcm_errmsg(rv));
        lc->starting = false;
        sal_thread_exit(0);
    }
    lc->thread = sal_thread_self();
    lc->starting = false;

    while (lc->interval_us != 0) {
        bcm_pbmp_t pending;
        {
            lock_guard g(lc);
            pending = lc->change_pbmp;
        }
        _bcm_robo_linkscan_update(unit, lc, si.port.bitmap, true);
        if (pending != 0) continue;
        bcm_pbmp_t polled;  // ports the thread must read again by itself
        {
            lock_guard g(lc);
            polled = lc->sw_pbmp | lc->renegotiate_pbmp;
        }
        const int interval = lc->interval_us;
        if (interval == 0) break;
        sal_sem_take(lc->sleep_sem, polled != 0 ? interval : sal_sem_FOREVER);
    }

    soc_linkscan_register(unit, nullptr);
    bcm_pbmp_t sw, hw;
    {
        lock_guard g(lc);
        sw = lc->sw_pbmp;
        hw = lc->hw_pbmp;
    }
    for (int port = 0; port < 64; port++) {
        if (SOC_PBMP_MEMBER(sw, port)) bcm_port_enable_set(unit, port, 1);
    }
    for (int port = 0; port < 64; port++) {
        if (SOC_PBMP_MEMBER(hw, port)) bcm_port_enable_set(unit, port, 1);
    }
    soc_cm_debug(DK_LINK, "Linkscan exiting\n");
    lc->thread = NO_THREAD;
    sal_thread_exit(0);
}

}  // namespace

int bcm_robo_linkscan_init(int unit) {
    api_trace(DK_LINK, __func__);
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (link_control[unit] != nullptr) {
        int rv = bcm_linkscan_detach(unit);
        if (rv < 0) return rv;
    }
    void* mem = sal_alloc(sizeof(link_control_t), "link_control");
    if (mem == nullptr) return BCM_E_MEMORY;
    std::memset(mem, 0, sizeof(link_control_t));
    link_control_t* lc = new (mem) link_control_t{};
    lc->lock = sal_mutex_create("bcm_link_LOCK");
    lc->sleep_sem = sal_sem_create("bcm_link_SLEEP", sal_sem_BINARY, 0);
    if (lc->lock == nullptr || lc->sleep_sem == nullptr) {
        if (lc->lock) sal_mutex_destroy(lc->lock);
        if (lc->sleep_sem) sal_sem_destroy(lc->sleep_sem);
        lc->~link_control_t();
        sal_free(mem);
        return BCM_E_MEMORY;
    }
    link_control[unit] = lc;
    state_reset(unit, lc);
    return BCM_E_NONE;
}

int bcm_robo_linkscan_detach(int unit) {
    api_trace(DK_LINK, __func__);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_NONE;
    int rv = soc_linkscan_hw_stub(unit, bcm_pbmp_t(0));
    if (rv < 0) return rv;
    rv = bcm_linkscan_enable_set(unit, 0);
    if (rv < 0) return rv;
    for (ls_handler_t* h = lc->handlers; h != nullptr;) {
        ls_handler_t* next = h->next;
        sal_free(h);
        h = next;
    }
    lc->handlers = nullptr;
    lc->handler_count = 0;
    sal_sem_destroy(lc->sleep_sem);
    sal_mutex_destroy(lc->lock);
    link_control[unit] = nullptr;
    lc->~link_control_t();
    sal_free(lc);
    return BCM_E_NONE;
}

int bcm_robo_linkscan_enable_set(int unit, int us) {
    api_trace(DK_LINK, __func__);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return us == 0 ? BCM_E_NONE : BCM_E_INIT;
    if (soc_property_get(unit, "reg_write_log", 0) == 0) std::snprintf(lc->name, sizeof lc->name, "bcmLINK.%d", unit);

    if (us != 0) {
        lc->interval_us = us < INTERVAL_MIN_US ? INTERVAL_MIN_US : us;
        if (lc->thread != NO_THREAD || lc->starting) {  // running, or a late start still coming
            sal_sem_give(lc->sleep_sem);
            return BCM_E_NONE;
        }
        const int prio = soc_property_get(unit, "linkscan_thread_pri", 50);
        lc->starting = true;
        sal_thread_t t = sal_thread_create(lc->name, THREAD_STACK, prio, bcm_robo_linkscan_thread,
                                           reinterpret_cast<void*>(intptr_t(unit)));
        if (t == SAL_THREAD_ERROR) {
            lc->interval_us = 0;
            lc->starting = false;
            return BCM_E_MEMORY;
        }
        // The thread exists, so only its own set-up can fail: wait for it
        // however late a loaded host lets it run. Giving up here would stop
        // it the moment it ran and leave the board without link scan.
        uint32_t nap = 1;
        while (lc->starting) {
            sal_usleep(nap);
            if (nap < MAX_START_NAP_US) nap *= 2;
        }
        if (lc->thread == NO_THREAD) {
            soc_cm_debug(DK_ERR, "%s: Thread did not start\n", lc->name);
            lc->interval_us = 0;
            return BCM_E_INTERNAL;
        }
        return BCM_E_NONE;
    }

    if (lc->thread == NO_THREAD && !lc->starting) return BCM_E_NONE;
    lc->interval_us = 0;
    sal_sem_give(lc->sleep_sem);
    soc_timeout_t to;
    soc_timeout_init(&to, STOP_TIMEOUT_US, 0);
    // A late thread still starting sees the interval 0 and leaves at once.
    while (lc->thread != NO_THREAD || lc->starting) {
        if (soc_timeout_check(&to)) {
            soc_cm_debug(DK_ERR, "%s: Thread did not exit\n", lc->name);
            return BCM_E_INTERNAL;
        }
    }
    return BCM_E_NONE;
}

int bcm_robo_linkscan_enable_get(int unit, int* us) {
    api_trace(DK_LINK, __func__);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    *us = lc->interval_us;
    return BCM_E_NONE;
}

int bcm_robo_linkscan_enable_port_get(int unit, bcm_port_t port) {
    soc_cm_debug(DK_LINK, "BCM API : bcm_robo_linkscan_enable_get()..port=0x%x\n", port);
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!ether_port(unit, port)) return BCM_E_PORT;
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr || lc->interval_us == 0) return BCM_E_DISABLED;
    lock_guard g(lc);
    const bcm_pbmp_t scanned = lc->sw_pbmp | lc->hw_pbmp | lc->override_pbmp;
    return SOC_PBMP_MEMBER(scanned, port) ? BCM_E_NONE : BCM_E_DISABLED;
}

int bcm_robo_linkscan_mode_set(int unit, bcm_port_t port, int mode) {
    soc_cm_debug(DK_LINK, "BCM API : bcm_robo_linkscan_mode_set()..port=%d,mode=%d\n", port, mode);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    if (!bcm_robo_port_valid(unit, port) || !(SOC_INFO(unit).port_type[port] & PORT_TYPE_ETHER)) return BCM_E_PARAM;
    int rv;
    bool none;
    {
        lock_guard g(lc);
        lc->hw_pbmp &= ~bit(port);
        lc->sw_pbmp &= ~bit(port);
        if (mode == BCM_LINKSCAN_MODE_SW) lc->sw_pbmp |= bit(port);
        if (mode == BCM_LINKSCAN_MODE_HW) lc->hw_pbmp |= bit(port);
        none = !SOC_PBMP_MEMBER(lc->sw_pbmp | lc->hw_pbmp, port);
        rv = soc_linkscan_hw_stub(unit, lc->hw_pbmp);
    }
    sal_sem_give(lc->sleep_sem);
    if (none && rv >= 0) return bcm_port_enable_set(unit, port, 1);
    return rv;
}

int bcm_robo_linkscan_mode_set_pbm(int unit, bcm_pbmp_t pbm, int mode) {
    api_trace(DK_LINK, __func__);
    if (lc_of(unit) == nullptr) return BCM_E_INIT;
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(pbm, port)) continue;
        int rv = bcm_linkscan_mode_set(unit, port, mode);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

int bcm_robo_linkscan_mode_get(int unit, bcm_port_t port, int* mode) {
    api_trace(DK_LINK, __func__);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    lock_guard g(lc);
    *mode = SOC_PBMP_MEMBER(lc->hw_pbmp, port)   ? BCM_LINKSCAN_MODE_HW
            : SOC_PBMP_MEMBER(lc->sw_pbmp, port) ? BCM_LINKSCAN_MODE_SW
                                                 : BCM_LINKSCAN_MODE_NONE;
    return BCM_E_NONE;
}

int bcm_robo_linkscan_register(int unit, bcm_linkscan_handler_t f) {
    api_trace(DK_LINK, __func__);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    lock_guard g(lc);
    for (ls_handler_t* h = lc->handlers; h != nullptr; h = h->next) {
        if (h->handler == f) return BCM_E_NONE;
    }
    if (lc->handler_count >= MAX_HANDLERS) return BCM_E_FULL;
    auto* node = static_cast<ls_handler_t*>(sal_alloc(sizeof(ls_handler_t), "bcm_linkscan_register"));
    if (node == nullptr) return BCM_E_MEMORY;
    node->handler = f;
    node->next = lc->handlers;
    lc->handlers = node;
    lc->handler_count++;
    return BCM_E_NONE;
}

int bcm_robo_linkscan_unregister(int unit, bcm_linkscan_handler_t f) {
    api_trace(DK_LINK, __func__);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    lock_guard g(lc);
    for (ls_handler_t** p = &lc->handlers; *p != nullptr; p = &(*p)->next) {
        if ((*p)->handler != f) continue;
        ls_handler_t* node = *p;
        *p = node->next;
        sal_free(node);
        lc->handler_count--;
        return BCM_E_NONE;
    }
    return BCM_E_NOT_FOUND;
}

int bcm_robo_linkscan_port_register(int unit, bcm_port_t port, bcm_linkscan_port_handler_t f) {
    api_trace(DK_LINK, __func__);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    if (!ether_port(unit, port) || port >= LINK_PORTS) return BCM_E_PORT;
    lock_guard g(lc);
    lc->port_link_fn[port] = f;
    return BCM_E_NONE;
}

int bcm_robo_linkscan_port_unregister(int unit, bcm_port_t port) {
    api_trace(DK_LINK, __func__);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    if (!ether_port(unit, port) || port >= LINK_PORTS) return BCM_E_PORT;
    lock_guard g(lc);
    lc->port_link_fn[port] = nullptr;
    return BCM_E_NONE;
}

int bcm_robo_linkscan_update(int unit, bcm_pbmp_t pbmp) {
    api_trace(DK_LINK, __func__);
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    if (pbmp != 0) _bcm_robo_linkscan_update(unit, lc, pbmp);
    return BCM_E_NONE;
}

int bcm_robo_link_wait(int unit, bcm_pbmp_t* pbmp, int us) {
    soc_cm_debug(DK_LINK, "BCM API : bcm_robo_link_wait()..pbm=0x%x\n", uint32_t(*pbmp));
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(*pbmp, port)) continue;
        int rv = bcm_linkscan_enable_port_get(unit, port);
        if (rv < 0) return rv;
    }
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    _bcm_robo_linkscan_update(unit, lc, *pbmp);
    soc_timeout_t to;
    soc_timeout_init(&to, uint32_t(us), 0);
    for (;;) {
        bcm_pbmp_t up;
        {
            lock_guard g(lc);
            up = lc->link_pbmp;
        }
        if ((*pbmp & ~up) == 0) return BCM_E_NONE;
        if (soc_timeout_check(&to)) {
            *pbmp &= up;
            return BCM_E_TIMEOUT;
        }
        // At least one tick, also while scanning is off (interval 0).
        const int quarter = lc->interval_us / 4;
        sal_usleep(uint32_t(quarter < int(SAL_USECS_PER_TICK) ? int(SAL_USECS_PER_TICK) : quarter));
    }
}

int bcm_robo_link_change(int unit, bcm_pbmp_t pbmp) {
    soc_cm_debug(DK_LINK, "BCM API : bcm_robo_link_change()..pbm=0x%x\n", uint32_t(pbmp));
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    {
        lock_guard g(lc);
        for (int port = 0; port < LINK_PORTS; port++) {
            if (SOC_PBMP_MEMBER(pbmp & SOC_INFO(unit).port.bitmap, port)) renegotiate(lc, port, nullptr);
        }
    }
    sal_sem_give(lc->sleep_sem);
    return BCM_E_NONE;
}

int _bcm_robo_link_mode_change(int unit, bcm_port_t port, const bcm_port_mode_t* before) {
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    if (!bcm_robo_port_valid(unit, port) || port >= LINK_PORTS || !SOC_PBMP_MEMBER(SOC_INFO(unit).port.bitmap, port))
        return BCM_E_PORT;
    {
        lock_guard g(lc);
        renegotiate(lc, port, before);
    }
    sal_sem_give(lc->sleep_sem);
    return BCM_E_NONE;
}

int _bcm_robo_link_reports_hold(int unit, int hold) {
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    {
        lock_guard g(lc);
        if (hold) {
            lc->held_pbmp = SOC_INFO(unit).port.bitmap;
            lc->release_pbmp = 0;
        } else {
            lc->release_pbmp = lc->held_pbmp;
        }
    }
    sal_sem_give(lc->sleep_sem);
    return BCM_E_NONE;
}

int _bcm_robo_link_force(int unit, bcm_port_t port, int force, int link) {
    link_control_t* lc = lc_of(unit);
    if (lc == nullptr) return BCM_E_INIT;
    if (!ether_port(unit, port)) return BCM_E_PORT;
    {
        lock_guard g(lc);
        if (force) {
            if (link) {
                lc->override_link_pbmp |= bit(port);
            } else {
                lc->override_link_pbmp &= ~bit(port);
            }
            lc->override_pbmp |= bit(port);
        } else {
            lc->change_pbmp |= bit(port);
            lc->override_pbmp &= ~bit(port);
            lc->override_link_pbmp &= ~bit(port);
        }
        update_pass(unit, lc, bit(port));
    }
    deliver_reports(unit, lc);
    sal_sem_give(lc->sleep_sem);
    return BCM_E_NONE;
}

// ------------------------------------------------------------ dispatch operations

int bcm_link_change(int unit, bcm_pbmp_t pbmp) { return BCM_DISPATCH(link_change, unit, pbmp); }
int bcm_link_wait(int unit, bcm_pbmp_t* pbmp, int us) { return BCM_DISPATCH(link_wait, unit, pbmp, us); }
int bcm_linkscan_detach(int unit) { return BCM_DISPATCH(linkscan_detach, unit); }
int bcm_linkscan_enable_get(int unit, int* us) { return BCM_DISPATCH(linkscan_enable_get, unit, us); }
int bcm_linkscan_enable_port_get(int unit, bcm_port_t port) { return BCM_DISPATCH(linkscan_enable_port_get, unit, port); }
int bcm_linkscan_enable_set(int unit, int us) { return BCM_DISPATCH(linkscan_enable_set, unit, us); }
int bcm_linkscan_init(int unit) { return BCM_DISPATCH(linkscan_init, unit); }
int bcm_linkscan_mode_get(int unit, bcm_port_t port, int* mode) { return BCM_DISPATCH(linkscan_mode_get, unit, port, mode); }
int bcm_linkscan_mode_set(int unit, bcm_port_t port, int mode) { return BCM_DISPATCH(linkscan_mode_set, unit, port, mode); }
int bcm_linkscan_mode_set_pbm(int unit, bcm_pbmp_t pbm, int mode) { return BCM_DISPATCH(linkscan_mode_set_pbm, unit, pbm, mode); }
int bcm_linkscan_port_register(int unit, bcm_port_t port, bcm_linkscan_port_handler_t f) {
    return BCM_DISPATCH(linkscan_port_register, unit, port, f);
}
int bcm_linkscan_port_unregister(int unit, bcm_port_t port) { return BCM_DISPATCH(linkscan_port_unregister, unit, port); }
int bcm_linkscan_register(int unit, bcm_linkscan_handler_t f) { return BCM_DISPATCH(linkscan_register, unit, f); }
int bcm_linkscan_unregister(int unit, bcm_linkscan_handler_t f) { return BCM_DISPATCH(linkscan_unregister, unit, f); }
int bcm_linkscan_update(int unit, bcm_pbmp_t pbmp) { return BCM_DISPATCH(linkscan_update, unit, pbmp); }

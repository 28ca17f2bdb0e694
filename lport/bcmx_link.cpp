// Link-change registry and the link-scan interval wrappers.
#include <atomic>

#include "lport/bcmx_cb_list.h"
#include "lport/bcmx_forms.h"
#include "lport/bcmx_notify.h"

namespace {

// Fans link changes out from the units to application callbacks. Registering puts a callback in
// ls_list and hands bcmx_link_change_handler to the units; when a unit reports a port, that
// handler turns unit and port into a logical port and calls the listed callbacks. ls_interval
// remembers the scan interval so that a unit attached later can be given the same one.
struct ls_node {
    ls_node* next;
    bcmx_linkscan_cb callback;
};
// In registration order; a callback is listed once. Callbacks run without
// the list's lock (they take the protocol engines' locks, and engines
// unregister while holding theirs), so the list is bounded.
constexpr size_t LS_MAX_CALLBACKS = 32;
bcmx_cb_list<ls_node> ls_list("bcmx_l2_notify", "bcmx_ls_reg");
// -1: not set, the units keep their own interval.
std::atomic<int> ls_interval{-1};

int register_units() { return bcmx_set<bcm_linkscan_register, BCMX_SET_ALL_COUNT>(bcmx_link_change_handler); }

// The first unit that answers the interval query exactly 0.
bool units_interval(int* us) {
    return bcmx_units_get(bcmx_get_rule::NOT_FOUND, [&](int unit) {
               int v = 0;
               // Positive answers are turned down like errors, and the value is copied out on an
               // exact 0, so the caller's variable is untouched when no unit qualifies.
               if (bcm_linkscan_enable_get(unit, &v) != BCM_E_NONE) return static_cast<int>(BCM_E_NOT_FOUND);
               *us = v;
               return static_cast<int>(BCM_E_NONE);
           }) == BCM_E_NONE;
}

}  // namespace

int bcmx_linkscan_register(bcmx_linkscan_cb callback) {
    if (ls_list.lock() == nullptr) return BCM_E_MEMORY;
    // Tested before the duplicate search: with 32 callbacks listed, even one already in the list
    // gets BCM_E_FULL.
    if (ls_list.size() >= LS_MAX_CALLBACKS) return BCM_E_FULL;
    int rv = ls_list.add(ls_node{nullptr, callback}, true, [&](const ls_node& n) { return n.callback == callback; });
    if (rv < 0) return rv;
    // Units ignore a repeated registration of the same handler.
    register_units();
    return BCM_E_NONE;
}

int bcmx_linkscan_unregister(bcmx_linkscan_cb callback) {
    if (ls_list.lock() == nullptr) return BCM_E_MEMORY;
    // Succeeds whether or not the callback was listed. The units keep the layer's handler, which
    // returns early while the list is idle.
    ls_list.remove([&](const ls_node& n) { return n.callback == callback; });
    return BCM_E_NONE;
}

int bcmx_linkscan_unit_add(int unit) {
    const int us = ls_interval.load();
    // A stored 0 is passed on too; only -1 leaves the unit's own interval alone.
    if (us >= 0) bcm_linkscan_enable_set(unit, us);
    return bcm_linkscan_register(unit, bcmx_link_change_handler);
}

int bcmx_linkscan_unit_remove(int unit) { return bcm_linkscan_unregister(unit, bcmx_link_change_handler); }

void bcmx_link_change_handler(int unit, bcm_port_t port, bcm_port_info_t* info) {
    if (ls_list.idle()) return;
    const bcmx_lport_t lport = bcmx_unit_port_to_lport(unit, port);
    if (!bcmx_lport_valid(lport)) return;
    ls_list.for_each_unlocked<LS_MAX_CALLBACKS>([&](const ls_node& n) { n.callback(lport, info); });
}

int bcmx_linkscan_enable_set(int us) {
    if (ls_list.lock() == nullptr) return BCM_E_MEMORY;
    // A negative interval changes no unit's setting: it adopts the interval a unit already uses
    // and registers the handler.
    if (us < 0) {
        int current = 0;
        if (!units_interval(&current)) return BCM_E_FAIL;
        ls_interval.store(current);
        return register_units();
    }
    if (us > 0) register_units();
    // Stored before the units are called, so the value stays even if a unit refuses it.
    ls_interval.store(us);
    return bcmx_set<bcm_linkscan_enable_set>(us);
}

int bcmx_linkscan_enable_get(int* us, int* consistent) {
    if (ls_list.lock() == nullptr) return BCM_E_MEMORY;
    int stored = ls_interval.load();
    if (stored < 0 && units_interval(&stored)) ls_interval.store(stored);
    if (stored < 0) return BCM_E_FAIL;
    *us = stored;
    if (consistent == nullptr) return BCM_E_NONE;
    *consistent = 1;
    int rv = BCM_E_NONE;
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        int v = 0;
        int r = bcm_linkscan_enable_get(bcmx_unit_list[i], &v);
        // One differing unit settles the answer, and later units are not asked. With 1000 stored
        // and answers 1000, 0, the second unit clears the flag.
        if (r == BCM_E_NONE && v != stored) {
            *consistent = 0;
            return rv;
        }
        // A unit without link scan does not count as a failure; of other errors the last one is
        // returned, and the flag stays 1.
        if (r < 0 && r != BCM_E_UNAVAIL) rv = r;
    }
    return rv;
}

int bcmx_linkscan_enable_port_get(bcmx_lport_t lport) {
    return bcmx_lport_op<bcm_linkscan_enable_port_get, BCM_E_PARAM>(lport);
}

int bcmx_linkscan_reports_hold(int hold) {
    return bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE,
                          [&](int unit) { return _bcm_robo_link_reports_hold(unit, hold); });
}

void bcmx_linkscan_reset() {
    ls_list.reset();
    ls_interval.store(-1);
}

// The spanning-tree group, rate, statistics and switch-control families of
// the logical-port API.
#include "lport/bcmx_stg_rate.h"

#include "lport/bcmx_forms.h"

namespace {

// Logical-port form with the logical port after the first argument.
template <auto Op, typename F, typename... A>
int lport_second(F first, bcmx_lport_t lport, A... a) {
    // The lambda puts the port between the arguments, as these unit calls expect (unit, first,
    // port, rest). BCM_E_PORT is the answer for a logical port that is not valid.
    return bcmx_lport_call(lport, BCM_E_PORT, [&](int unit, bcm_port_t port) { return Op(unit, first, port, a...); });
}
// Logical-port form with the logical port last (the storm limits).
template <auto Op, typename A, typename B>
int lport_last(A a, B b, bcmx_lport_t lport) {
    // A and B are deduced, so the same form serves the setters with int values and the getters
    // with int pointers.
    return bcmx_lport_call(lport, BCM_E_PORT, [&](int unit, bcm_port_t port) { return Op(unit, a, b, port); });
}
// Getter that asks only the units marked local; -7 when none answers.
template <auto Op, typename... A>
int local_get(A... a) {
    return bcmx_units_get(bcmx_get_rule::NOT_FOUND,
                          [&](int unit) { return bcm_unit_local(unit) ? Op(unit, a...) : BCMX_UNIT_SKIPPED; });
}
// Getter whose answer, when no unit answers, is the last unit's own
// result; -16 without units.
template <auto Op, typename... A>
int last_get(A... a) {
    // Tested first because without units there is no last result to hand back.
    if (bcmx_unit_count.load(std::memory_order_acquire) == 0) return BCM_E_UNAVAIL;
    return bcmx_get<Op, bcmx_get_rule::LAST_RESULT>(a...);
}

}  // namespace

int bcmx_stg_init() { return bcmx_set<bcm_stg_init>(); }
int bcmx_stg_default_get(bcm_stg_t* stg) { return bcmx_get<bcm_stg_default_get, bcmx_get_rule::NOT_FOUND>(stg); }
int bcmx_stg_default_set(bcm_stg_t stg) { return bcmx_set<bcm_stg_default_set>(stg); }
int bcmx_stg_destroy(bcm_stg_t stg) { return bcmx_set<bcm_stg_destroy>(stg); }
// The VLAN id is narrowed to bcm_vlan_t before it reaches the units, with no range check here: at
// 16 bits, 65537 would arrive as 1.
int bcmx_stg_vlan_add(bcm_stg_t stg, int vid) { return bcmx_set<bcm_stg_vlan_add>(stg, static_cast<bcm_vlan_t>(vid)); }
int bcmx_stg_vlan_remove(bcm_stg_t stg, int vid) {
    return bcmx_set<bcm_stg_vlan_remove>(stg, static_cast<bcm_vlan_t>(vid));
}
int bcmx_stg_vlan_remove_all(bcm_stg_t stg) { return bcmx_set<bcm_stg_vlan_remove_all>(stg); }
int bcmx_stg_vlan_list(bcm_stg_t stg, bcm_vlan_t** list, int* count) {
    return local_get<bcm_stg_vlan_list>(stg, list, count);
}
// Asks local units like the call that produced the list, and ends at the first that succeeds, so
// one list is not released once per unit.
int bcmx_stg_vlan_list_destroy(bcm_vlan_t* list, int count) { return local_get<bcm_stg_vlan_list_destroy>(list, count); }
int bcmx_stg_list(bcm_stg_t** list, int* count) { return local_get<bcm_stg_list>(list, count); }
int bcmx_stg_list_destroy(bcm_stg_t* list, int count) { return local_get<bcm_stg_list_destroy>(list, count); }
// Set and get share one form; for the getter the trailing argument is the caller's pointer, which
// the port's unit fills.
int bcmx_stg_stp_set(bcm_stg_t stg, bcmx_lport_t port, int state) { return lport_second<bcm_stg_stp_set>(stg, port, state); }
int bcmx_stg_stp_get(bcm_stg_t stg, bcmx_lport_t port, int* state) { return lport_second<bcm_stg_stp_get>(stg, port, state); }
int bcmx_stg_count_get(int* count) { return bcmx_get<bcm_stg_count_get, bcmx_get_rule::NOT_FOUND>(count); }

// Creates the group under a given id on every unit. A unit that already holds it counts as a
// success, which bcmx_stg_create depends on.
int bcmx_stg_create_id(bcm_stg_t stg) {
    if (bcmx_unit_count.load(std::memory_order_acquire) == 0) return BCM_E_FAIL;
    bool present = false;
    int rv = bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, [&](int unit) {
        int r = bcm_stg_create_id(unit, stg);
        // Other errors go back to bcmx_units_set as this unit's result and leave present alone.
        if (r < 0 && r != BCM_E_EXISTS) return r;
        present = true;
        // The cast keeps both returns of the lambda int, as the deduction of its return type
        // requires.
        return static_cast<int>(BCM_E_NONE);
    });
    // When no unit holds the group, the units' own error codes are replaced by BCM_E_FAIL.
    return present ? rv : BCM_E_FAIL;
}

// Works in two passes: one unit picks a free id, then bcmx_stg_create_id spreads it. If unit 0
// picks 5, the second pass asks unit 0 for 5 again, gets BCM_E_EXISTS and accepts it, while the
// other units create it.
int bcmx_stg_create(bcm_stg_t* stg) {
    if (bcmx_unit_count.load(std::memory_order_acquire) == 0) return BCM_E_FAIL;
    // A local receives the id, so the caller's value is untouched when no unit can create a group.
    bcm_stg_t chosen = 0;
    if (bcmx_units_get(bcmx_get_rule::UNAVAIL, [&](int unit) { return bcm_stg_create(unit, &chosen); }) < 0) {
        return BCM_E_FAIL;
    }
    *stg = chosen;
    // The caller's id is already written here, so it is set even if this second pass returns an
    // error.
    return bcmx_stg_create_id(chosen);
}

int bcmx_rate_set(int pps, int flags) { return bcmx_set<bcm_rate_set>(pps, flags); }
// The settings go to all units, but the answer is read through last_get, so a failure comes back
// as the last unit's own code, not as a general one.
int bcmx_rate_get(int* pps, int* flags) { return last_get<bcm_rate_get>(pps, flags); }
// The storm limits take the port last, both here and in the unit call, hence lport_last for all
// six of them.
int bcmx_rate_mcast_set(int limit, int flags, bcmx_lport_t port) { return lport_last<bcm_rate_mcast_set>(limit, flags, port); }
int bcmx_rate_bcast_set(int limit, int flags, bcmx_lport_t port) { return lport_last<bcm_rate_bcast_set>(limit, flags, port); }
int bcmx_rate_dlfbc_set(int limit, int flags, bcmx_lport_t port) { return lport_last<bcm_rate_dlfbc_set>(limit, flags, port); }
int bcmx_rate_mcast_get(int* limit, int* flags, bcmx_lport_t port) { return lport_last<bcm_rate_mcast_get>(limit, flags, port); }
int bcmx_rate_bcast_get(int* limit, int* flags, bcmx_lport_t port) { return lport_last<bcm_rate_bcast_get>(limit, flags, port); }
int bcmx_rate_dlfbc_get(int* limit, int* flags, bcmx_lport_t port) { return lport_last<bcm_rate_dlfbc_get>(limit, flags, port); }
int bcmx_rate_type_set(bcm_rate_limit_t* rl) { return bcmx_set<bcm_rate_type_set>(rl); }
int bcmx_rate_type_get(bcm_rate_limit_t* rl) { return last_get<bcm_rate_type_get>(rl); }
// Unlike the storm limits, the bandwidth calls take the port directly after the unit, so the
// common bcmx_lport_op form fits.
int bcmx_rate_bandwidth_set(bcmx_lport_t port, int flags, uint32_t kbits_sec, uint32_t kbits_burst) {
    return bcmx_lport_op<bcm_rate_bandwidth_set>(port, flags, kbits_sec, kbits_burst);
}
int bcmx_rate_bandwidth_get(bcmx_lport_t port, int flags, uint32_t* kbits_sec, uint32_t* kbits_burst) {
    return bcmx_lport_op<bcm_rate_bandwidth_get>(port, flags, kbits_sec, kbits_burst);
}

int bcmx_stat_init() { return bcmx_set<bcm_stat_init>(); }
int bcmx_stat_sync() { return bcmx_set<bcm_stat_sync>(); }
// Counters belong to one port, so these calls go to that port's unit alone, while init and sync
// above go to every unit.
int bcmx_stat_clear(bcmx_lport_t port) { return bcmx_lport_op<bcm_stat_clear>(port); }
int bcmx_stat_get(bcmx_lport_t port, bcm_stat_val_t type, uint64_t* value) {
    return bcmx_lport_op<bcm_stat_get>(port, type, value);
}
int bcmx_stat_get32(bcmx_lport_t port, bcm_stat_val_t type, uint32_t* value) {
    return bcmx_lport_op<bcm_stat_get32>(port, type, value);
}

int bcmx_switch_control_set(bcm_switch_control_t type, int arg) { return bcmx_set<bcm_switch_control_set>(type, arg); }
int bcmx_switch_control_get(bcm_switch_control_t type, int* arg) { return last_get<bcm_switch_control_get>(type, arg); }
// The port form reaches only the unit that owns the port; bcmx_switch_control_set above applies
// the control to all units.
int bcmx_switch_control_port_set(bcmx_lport_t port, bcm_switch_control_t type, int arg) {
    return bcmx_lport_op<bcm_switch_control_port_set>(port, type, arg);
}
int bcmx_switch_control_port_get(bcmx_lport_t port, bcm_switch_control_t type, int* arg) {
    return bcmx_lport_op<bcm_switch_control_port_get>(port, type, arg);
}

// The forms in which a logical-port wrapper turns one call into calls of
// the unit-numbered switch API. Every family wrapper is one of these over a
// unit operation, so a family is a list of one-line instantiations:
//
//   L  bcmx_lport_op<bcm_x>(lport, args...)        -> bcm_x(unit, port, args...)
//   U  bcmx_set<bcm_x, rule>(args...)              -> bcm_x(u, args...) on every unit
//   G  bcmx_get<bcm_x, rule>(args...)              -> first unit that answers
//   list  bcmx_list_set<bcm_x, rule>(list, args...) -> bcm_x(u, pbmp, args...)
//   new id  bcmx_new_id<bcm_x_id>(counter, &id, args...) -> bcm_x_id(u, args..., id)
//
// and the underlying bcmx_units_set / bcmx_units_get / bcmx_lport_call take
// any per-unit callable for wrappers whose arguments need converting.
// No lock is taken and nothing is allocated on these paths.
#pragma once
#include <climits>
#include <cstdint>

#include "lport/bcmx_lplist.h"
#include "lport/bcmx_port.h"

// A per-unit call that was not made (list form: the unit has no port of
// the list). Never a unit result.
constexpr int BCMX_UNIT_SKIPPED = INT_MIN;

// Merge rule of the all-units setter: the set of unit codes that do not
// count as a failure (bit n for code -n).
constexpr uint32_t bcmx_code_bit(int rv) { return 1u << -rv; }
enum bcmx_set_rule : uint32_t {
    BCMX_SET_DEFAULT = bcmx_code_bit(BCM_E_UNAVAIL),
    BCMX_SET_INIT_AS_UNAVAIL = bcmx_code_bit(BCM_E_UNAVAIL) | bcmx_code_bit(BCM_E_INIT),
    BCMX_SET_NOT_FOUND_OK = bcmx_code_bit(BCM_E_UNAVAIL) | bcmx_code_bit(BCM_E_NOT_FOUND),
    BCMX_SET_NOT_FOUND_IGNORED = bcmx_code_bit(BCM_E_NOT_FOUND),
    BCMX_SET_UNIT_INIT_IGNORED = bcmx_code_bit(BCM_E_UNIT) | bcmx_code_bit(BCM_E_INIT),
    BCMX_SET_ALL_COUNT = 0,
};
inline bool bcmx_set_counts(uint32_t rule, int rv) {
    if (rv >= 0) return false;
    return rv < -31 || (rule & bcmx_code_bit(rv)) == 0;
}

// What the all-units getter answers when no unit answers.
enum class bcmx_get_rule {
    UNAVAIL,     // -16
    NOT_FOUND,   // -7
    LAST_RESULT, // the last unit's result; -7 without units
    LAST_ERROR,  // the last result other than -16, else -7
};

// U: every unit in list order, also after a failure; the last counting
// failure, else `start`.
template <typename F>
int bcmx_units_set(uint32_t rule, int start, F&& call) {
    int rv = start;
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        int r = call(bcmx_unit_list[i]);
        if (r != BCMX_UNIT_SKIPPED && bcmx_set_counts(rule, r)) rv = r;
    }
    return rv;
}

// G: the first result that is 0 or more; later units are not asked.
template <typename F>
int bcmx_units_get(bcmx_get_rule rule, F&& call) {
    int rv = rule == bcmx_get_rule::UNAVAIL ? BCM_E_UNAVAIL : BCM_E_NOT_FOUND;
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        int r = call(bcmx_unit_list[i]);
        if (r == BCMX_UNIT_SKIPPED) continue;
        if (r >= 0) return r;
        if (rule == bcmx_get_rule::LAST_RESULT || (rule == bcmx_get_rule::LAST_ERROR && r != BCM_E_UNAVAIL)) rv = r;
    }
    return rv;
}

// L: the unit and port of a valid logical port, else `invalid_rv` without a
// unit call.
template <typename F>
int bcmx_lport_call(bcmx_lport_t lport, int invalid_rv, F&& call) {
    const bcmx_port_t* e = bcmx_lport_entry(lport);
    if (e == nullptr) return invalid_rv;
    return call(e->unit, e->port);
}

// L with the all-ports variant: logical port -3 runs the unit operation
// with port -1 (every port) on every unit, -16 tolerated; any other
// negative or invalid logical port gives -18.
template <typename F>
int bcmx_lport_or_all_set(bcmx_lport_t lport, F&& call) {
    if (lport == BCMX_LPORT_ALL) return bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, [&](int unit) { return call(unit, -1); });
    return bcmx_lport_call(lport, BCM_E_PORT, call);
}

// List form: the list as each unit's bitmap; units without a port of it
// are skipped.
template <typename F>
auto bcmx_list_units(const bcmx_lplist_t* list, F&& call) {
    return [list, &call](int unit) {
        bcm_pbmp_t pbmp = 0;
        bcmx_lplist_to_pbmp(list, unit, &pbmp);
        return pbmp == 0 ? BCMX_UNIT_SKIPPED : call(unit, pbmp);
    };
}

// The one-line forms over a unit operation Op(unit, ...).
template <auto Op, int Invalid = BCM_E_PORT, typename... A>
int bcmx_lport_op(bcmx_lport_t lport, A... a) {
    return bcmx_lport_call(lport, Invalid, [&](int unit, bcm_port_t port) { return Op(unit, port, a...); });
}
template <auto Op, uint32_t Rule = BCMX_SET_DEFAULT, typename... A>
int bcmx_set(A... a) {
    return bcmx_units_set(Rule, BCM_E_NONE, [&](int unit) { return Op(unit, a...); });
}
template <auto Op, bcmx_get_rule Rule = bcmx_get_rule::UNAVAIL, typename... A>
int bcmx_get(A... a) {
    return bcmx_units_get(Rule, [&](int unit) { return Op(unit, a...); });
}
template <auto Op, uint32_t Rule = BCMX_SET_DEFAULT, typename... A>
int bcmx_list_set(const bcmx_lplist_t* list, A... a) {
    auto call = [&](int unit, bcm_pbmp_t pbmp) { return Op(unit, pbmp, a...); };
    return bcmx_units_set(Rule, BCM_E_NONE, bcmx_list_units(list, call));
}
template <auto Op, bcmx_get_rule Rule = bcmx_get_rule::UNAVAIL, typename... A>
int bcmx_list_get(const bcmx_lplist_t* list, A... a) {
    auto call = [&](int unit, bcm_pbmp_t pbmp) { return Op(unit, pbmp, a...); };
    return bcmx_units_get(Rule, bcmx_list_units(list, call));
}

// New-id form: one counter per object family; the id is counted and
// written out before any unit is asked, and is not given back on failure.
struct bcmx_id_counter_t {
    int base;
    int count;
};
template <typename F>
int bcmx_new_id_call(bcmx_id_counter_t& counter, int* id, F&& create_id) {
    const int nid = counter.base + ++counter.count;
    *id = nid;
    return bcmx_units_set(BCMX_SET_INIT_AS_UNAVAIL, BCM_E_NONE, [&](int unit) { return create_id(unit, nid); });
}
template <auto OpId, typename... A>
int bcmx_new_id(bcmx_id_counter_t& counter, int* id, A... a) {
    return bcmx_new_id_call(counter, id, [&](int unit, int nid) { return OpId(unit, a..., nid); });
}

// New-id form, variant first-unit id: the plain create on the units in list
// order until one succeeds and chooses the id; the units after it create
// with that id. Failures merge by `rule`; the id is written once chosen.
template <typename Create, typename CreateId>
int bcmx_first_unit_id_call(uint32_t rule, int* id, Create&& create, CreateId&& create_id) {
    bool chosen = false;
    return bcmx_units_set(rule, BCM_E_NONE, [&](int unit) {
        if (chosen) return create_id(unit, *id);
        int new_id = 0;
        int r = create(unit, &new_id);
        if (r >= 0) {
            chosen = true;
            *id = new_id;
        }
        return r;
    });
}

// The mirror family of the logical-port API. A unit that holds neither the
// mirrored port nor the destination mirrors through its stacking ports.
#include "lport/bcmx_mirror.h"

#include "lport/bcmx_forms.h"
#include "switchapi/init.h"
#include "switchapi/port.h"
#include "switchapi/switch_control.h"

namespace {

// `fn`(port) for each port of the unit's second stacking-port set, in
// order, until one fails.
template <typename F>
int each_stack_port(const bcm_port_config_t& config, F&& fn) {
    for (bcm_port_t s = 0; s < 64; ++s) {
        // Ports outside the set are skipped, so an empty set returns BCM_E_NONE without a call.
        if (!SOC_PBMP_MEMBER(config.stack2, s)) continue;
        int rv = fn(s);
        // Positive results count as success. Ports handled before a failure keep their change.
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

// Unit `unit` sends mirrored traffic towards module `modid` through the
// port that leads there, for each of its second stacking ports. A unit
// without such ports (every unit of this board) has nothing to do.
int mirror_stack(int unit, int modid) {
    bcm_port_config_t config{};
    int rv = bcm_port_config_get(unit, &config);
    if (rv < 0) return rv;
    // A unit without ethernet ports is passed over as a success.
    if (config.ether == 0) return BCM_E_NONE;
    // The stacking port's own number is not used: the exit port depends on the unit and the module
    // alone, so two stacking ports lead to the same two calls twice.
    return each_stack_port(config, [&](bcm_port_t) {
        bcm_port_t exit_port = 0;
        int r = bcm_topo_port_get(unit, modid, &exit_port);
        return r < 0 ? r : bcm_mirror_to_set(unit, exit_port);
    });
}

int mirror_port_directed(const bcmx_port_t& p, const bcmx_port_t& d, uint32_t flags) {
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    // Before the mirror itself is set, the units' stacking ports lose their mirror-to bitmaps,
    // which the stacked mode has no further use for here. A failure on one unit ends the operation
    // with the mirror not yet set.
    for (int i = 0; i < n; ++i) {
        const int unit = bcmx_unit_list[i];
        bcm_port_config_t config{};
        int rv = bcm_port_config_get(unit, &config);
        if (rv < 0) return rv;
        rv = each_stack_port(config, [&](bcm_port_t s) {
            int r = bcm_mirror_to_pbmp_set(unit, s, bcm_pbmp_t(0));
            // A unit that does not support the bitmap has nothing to clear, so this must not stop
            // the loop.
            return r == BCM_E_UNAVAIL ? static_cast<int>(BCM_E_NONE) : r;
        });
        if (rv < 0) return rv;
    }
    int rv = bcm_mirror_port_set(p.modid, p.port, d.modid, d.port, flags);
    return rv < 0 ? rv : BCM_E_NONE;
}

int mirror_port_stacked(const bcmx_port_t& p, const bcmx_port_t& d, uint32_t flags) {
    return bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE, [&](int unit) {
        // The mirrored port's unit is tested first, so when both ports share a unit, that unit
        // gets this call alone. With the port on unit 0 and the destination on unit 2, unit 0 sets
        // the mirror, unit 2 its mirror-to port, and unit 1 forwards through its stacking ports.
        if (unit == p.unit) return bcm_mirror_port_set(unit, p.port, d.modid, d.port, flags);
        if (unit == d.unit) return bcm_mirror_to_set(unit, d.port);
        return mirror_stack(unit, d.modid);
    });
}

}  // namespace

int bcmx_mirror_init() { return bcmx_set<bcm_mirror_init>(); }
int bcmx_mirror_mode_set(int mode) { return bcmx_set<bcm_mirror_mode_set>(mode); }
int bcmx_mirror_mode_get(int* mode) {
    int rv = bcmx_get<bcm_mirror_mode_get>(mode);
    // Gives the caller a defined mode in place of whatever a failed query left behind.
    if (rv < 0) *mode = BCM_MIRROR_DISABLE;
    return rv;
}
int bcmx_mirror_ingress_set(bcmx_lport_t port, int val) { return bcmx_lport_op<bcm_mirror_ingress_set>(port, val); }
int bcmx_mirror_ingress_get(bcmx_lport_t port, int* val) { return bcmx_lport_op<bcm_mirror_ingress_get>(port, val); }
int bcmx_mirror_egress_set(bcmx_lport_t port, int val) { return bcmx_lport_op<bcm_mirror_egress_set>(port, val); }
int bcmx_mirror_egress_get(bcmx_lport_t port, int* val) { return bcmx_lport_op<bcm_mirror_egress_get>(port, val); }
int bcmx_mirror_pfmt_set(int format) { return bcmx_set<bcm_mirror_pfmt_set>(format); }

int bcmx_mirror_pfmt_get(int* format) {
    // Only an answer of exactly 0 ends the search.
    int rv = BCM_E_NOT_FOUND;
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        rv = bcm_mirror_pfmt_get(bcmx_unit_list[i], format);
        if (rv == BCM_E_NONE) break;
    }
    // Without units this is BCM_E_NOT_FOUND; otherwise it is the answer of the last unit asked, so
    // earlier failures are hidden by a later success.
    return rv;
}

int bcmx_mirror_directed_get(int* flag) {
    *flag = 0;
    int rv = BCM_E_NONE;
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        const int unit = bcmx_unit_list[i];
        bcm_info_t info{};
        int r = bcm_info_get(unit, &info);
        if (r < 0) return r;
        // Units without the capability are skipped; if none has it, the result is BCM_E_NONE with
        // the flag at 0.
        if ((info.capability & BCMX_INFO_CAP_DIRECTED_MIRROR) == 0) continue;
        r = bcm_switch_control_get(unit, static_cast<bcm_switch_control_t>(BCMX_SWITCH_DIRECTED_MIRRORING), flag);
        // The first capable unit with any answer other than BCM_E_UNAVAIL decides for the whole
        // system, errors included. If every capable unit lacks the control, BCM_E_UNAVAIL is
        // returned.
        if (r != BCM_E_UNAVAIL) return r;
        rv = r;
    }
    return rv;
}

int bcmx_mirror_port_set(bcmx_lport_t port, bcmx_lport_t dest, uint32_t flags) {
    const bcmx_port_t* p = bcmx_lport_entry(port);
    const bcmx_port_t* d = bcmx_lport_entry(dest);
    // Both entries are dereferenced when the mirror is set, so they are checked before the mode is
    // even queried.
    if (p == nullptr || d == nullptr) return BCM_E_PORT;
    int directed = 0;
    int rv = bcmx_mirror_directed_get(&directed);
    if (rv < 0) return rv;
    // The mode is queried anew on each call, so a changed switch setting takes effect with the
    // next mirror that is set.
    return directed ? mirror_port_directed(*p, *d, flags) : mirror_port_stacked(*p, *d, flags);
}

int bcmx_mirror_port_get(bcmx_lport_t port, bcmx_lport_t* dest, uint32_t* flags) {
    return bcmx_lport_call(port, BCM_E_PORT, [&](int unit, bcm_port_t p) {
        // The unit names its destination by module and port, which may lie on another unit, hence
        // the lookup by module id and not by this unit.
        int dest_mod = -1;
        bcm_port_t dest_port = -1;
        int rv = bcm_mirror_port_get(unit, p, &dest_mod, &dest_port, flags);
        *dest = rv < 0 ? BCMX_LPORT_INVALID : bcmx_modid_port_to_lport(dest_mod, dest_port);
        return rv;
    });
}

int bcmx_mirror_to_set(bcmx_lport_t dest) {
    const bcmx_port_t* d = bcmx_lport_entry(dest);
    if (d == nullptr) return BCM_E_PORT;
    return bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE, [&](int unit) {
        // The unit that owns the destination uses the port directly; the others send towards its
        // module through their stacking ports.
        return unit == d->unit ? bcm_mirror_to_set(unit, d->port) : mirror_stack(unit, d->modid);
    });
}

int bcmx_mirror_to_pbmp_set(bcmx_lport_t port, bcmx_lplist_t list) {
    const bcmx_port_t* p = bcmx_lport_entry(port);
    if (p == nullptr) return BCM_E_PORT;
    // A list without array is an error, while a cleared list that still has its array is accepted.
    // The record is passed by value but shares the caller's array, which is only read here.
    if (list.ports == nullptr) return BCM_E_PARAM;
    return bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE, bcmx_list_units(&list, [&](int unit, bcm_pbmp_t pbmp) {
                              // The entry's port number is used on whichever unit is called; its
                              // own unit number plays no part.
                              return bcm_mirror_to_pbmp_set(unit, p->port, pbmp);
                          }));
}

int bcmx_mirror_to_pbmp_get(bcmx_lport_t port, bcmx_lplist_t* list) {
    const bcmx_port_t* p = bcmx_lport_entry(port);
    if (p == nullptr) return BCM_E_PORT;
    // The list must already have an array, although adding could create one.
    if (list == nullptr || list->ports == nullptr) return BCM_E_PARAM;
    return bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, [&](int unit) {
        bcm_pbmp_t pbmp = 0;
        int r = bcm_mirror_to_pbmp_get(unit, p->port, &pbmp);
        // Ports are appended, so entries already in the list stay; a caller that wants just this
        // result clears the list first.
        if (r >= 0 && pbmp != 0) bcmx_lplist_pbmp_add(list, unit, pbmp);
        return r;
    });
}

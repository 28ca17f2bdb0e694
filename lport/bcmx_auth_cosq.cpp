// The authentication, CoS-queue and IGMP-snooping families of the
// logical-port API.
#include "lport/bcmx_auth_cosq.h"

#include <cstring>

#include "core/sal.h"
#include "lport/bcmx_forms.h"
#include "lport/bcmx_internal.h"
#include "switchapi/init.h"

namespace {

// The one unauthorised-packet registration, under its own lock so that a
// unit's call never sees the callback of one registration with the cookie
// of another.
struct unauth_reg {
    // Null when nothing is registered.
    bcmx_auth_cb_t func;
    void* cookie;
};
unauth_reg unauth{nullptr, nullptr};
bcmx_lazy_mutex unauth_lock("bcmx_auth_cb");

// Returns a copy, so the lock is already released when the callback runs and the callback may
// itself register or unregister. The price is that a callback copied just before a change can
// still run once after it.
unauth_reg unauth_load() {
    sal_mutex_guard g(unauth_lock.get());
    return unauth;
}

// The units call this, not the registered function. The first argument is ignored, because the
// cookie must come from the same locked copy as the function. A unit port without a valid logical
// port is dropped, and the null check covers a registration cleared while a unit's call was under
// way.
void unauth_handler(void*, int unit, int port, int reason) {
    const unauth_reg r = unauth_load();
    const bcmx_lport_t lport = bcmx_unit_port_to_lport(unit, port);
    if (bcmx_lport_valid(lport) && r.func != nullptr) r.func(r.cookie, lport, reason);
}

// The unit operations take the address as a writable array.
template <auto Op>
int with_mac(bcmx_lport_t port, const uint8_t mac[6]) {
    // The caller's address is const, so the operation gets a local copy that it may write to
    // without touching the original. mac must point to six readable bytes; it isn't checked for
    // null.
    bcm_mac_t m;
    std::memcpy(m, mac, sizeof m);
    return bcmx_lport_op<Op>(port, static_cast<uint8_t*>(m));
}

}  // namespace

// The per-port calls name the unit operation as a template argument, so it is bound at compile
// time. bcmx_lport_op gets the logical port first, then the operation's own arguments, and its
// result is returned unchanged.
int bcmx_auth_mode_set(bcmx_lport_t port, uint32_t mode) { return bcmx_lport_op<bcm_auth_mode_set>(port, mode); }
int bcmx_auth_mode_get(bcmx_lport_t port, uint32_t* mode) { return bcmx_lport_op<bcm_auth_mode_get>(port, mode); }
int bcmx_auth_mac_add(bcmx_lport_t port, const uint8_t mac[6]) { return with_mac<bcm_auth_mac_add>(port, mac); }
int bcmx_auth_mac_delete(bcmx_lport_t port, const uint8_t mac[6]) { return with_mac<bcm_auth_mac_delete>(port, mac); }
int bcmx_auth_mac_delete_all(bcmx_lport_t port) { return bcmx_lport_op<bcm_auth_mac_delete_all>(port); }
int bcmx_auth_egress_set(bcmx_lport_t port, int enable) { return bcmx_lport_op<bcm_auth_egress_set>(port, enable); }
int bcmx_auth_egress_get(bcmx_lport_t port, int* enable) { return bcmx_lport_op<bcm_auth_egress_get>(port, enable); }

// The pair is stored before the units are told, so a frame refused right after registering already
// finds the new callback. With a null func the pair is cleared first, and a late call from a unit
// then does nothing.
int bcmx_auth_unauth_callback(bcmx_auth_cb_t func, void* cookie) {
    {
        // Held only for the store. unauth_handler takes the same lock, so it must not be held
        // while the units are being set.
        sal_mutex_guard g(unauth_lock.get());
        unauth = unauth_reg{func, cookie};
    }
    // The units are given the common handler, or null to unregister, and never func itself, whose
    // second argument is a logical port rather than a unit and port.
    const bcm_auth_cb_t handler = func != nullptr ? unauth_handler : nullptr;
    // The result speaks only for the units. The stored pair is kept even when this returns an
    // error.
    return bcmx_set<bcm_auth_unauth_callback, BCMX_SET_UNIT_INIT_IGNORED>(handler, cookie);
}

// The calls without a port go through bcmx_set and bcmx_get, which take no port or list here,
// unlike the port variants further down.
int bcmx_cosq_init() { return bcmx_set<bcm_cosq_init>(); }
int bcmx_cosq_config_set(int numq) { return bcmx_set<bcm_cosq_config_set>(numq); }
int bcmx_cosq_config_get(int* numq) { return bcmx_get<bcm_cosq_config_get>(numq); }
int bcmx_cosq_mapping_set(int priority, int cosq) { return bcmx_set<bcm_cosq_mapping_set>(priority, cosq); }
int bcmx_cosq_mapping_get(int priority, int* cosq) { return bcmx_get<bcm_cosq_mapping_get>(priority, cosq); }
int bcmx_cosq_sched_set(int mode, const int* weights, int delay) { return bcmx_set<bcm_cosq_sched_set>(mode, weights, delay); }
// No array length is passed, so weights must have room for an entry for every queue.
int bcmx_cosq_sched_get(int* mode, int* weights, int* delay) { return bcmx_get<bcm_cosq_sched_get>(mode, weights, delay); }
int bcmx_cosq_sched_weight_max_get(int mode, int* weight_max) {
    return bcmx_get<bcm_cosq_sched_weight_max_get>(mode, weight_max);
}
int bcmx_cosq_port_mapping_set(bcmx_lport_t port, int priority, int cosq) {
    return bcmx_lport_op<bcm_cosq_port_mapping_set>(port, priority, cosq);
}
int bcmx_cosq_port_mapping_get(bcmx_lport_t port, int priority, int* cosq) {
    return bcmx_lport_op<bcm_cosq_port_mapping_get>(port, priority, cosq);
}
int bcmx_cosq_port_bandwidth_set(bcmx_lport_t port, int cosq, uint32_t kbits_sec_min, uint32_t kbits_sec_max,
                                 uint32_t flags) {
    return bcmx_lport_op<bcm_cosq_port_bandwidth_set>(port, cosq, kbits_sec_min, kbits_sec_max, flags);
}
int bcmx_cosq_port_bandwidth_get(bcmx_lport_t port, int cosq, uint32_t* kbits_sec_min, uint32_t* kbits_sec_max,
                                 uint32_t* flags) {
    return bcmx_lport_op<bcm_cosq_port_bandwidth_get>(port, cosq, kbits_sec_min, kbits_sec_max, flags);
}
// The list comes by value and the helper gets the address of this parameter, not of the caller's
// variable.
int bcmx_cosq_port_sched_set(bcmx_lplist_t list, int mode, const int* weights, int delay) {
    return bcmx_list_set<bcm_cosq_port_sched_set>(&list, mode, weights, delay);
}
// There is one mode, one weights array and one delay for the whole list, not a result for each
// port.
int bcmx_cosq_port_sched_get(bcmx_lplist_t list, int* mode, int* weights, int* delay) {
    return bcmx_list_get<bcm_cosq_port_sched_get>(&list, mode, weights, delay);
}

// Snooping has no port argument either: it is started, switched and read through the same set and
// get helpers as the queues.
int bcmx_igmp_snooping_init() { return bcmx_set<bcm_igmp_snooping_init>(); }
int bcmx_igmp_snooping_enable_set(int enable) { return bcmx_set<bcm_igmp_snooping_enable_set>(enable); }
int bcmx_igmp_snooping_enable_get(int* enable) { return bcmx_get<bcm_igmp_snooping_enable_get>(enable); }

// L2-change registry: address-table changes of every unit, as logical-port
// records.
#include "lport/bcmx_cb_list.h"
#include "lport/bcmx_forms.h"
#include "lport/bcmx_notify.h"

namespace {

struct l2_node {
    l2_node* next;
    bcmx_l2_notify_cb callback;
    void* userdata;
};
// Newest first; a (callback, user data) pair is listed once. The unit
// handler is registered with the units exactly while the list is not
// empty, so each unit delivers every change once.
bcmx_cb_list<l2_node> l2_list("bcmx_l2_notify", "bcmx_l2_addr_reg");

}  // namespace

int bcmx_l2_notify_register_units() {
    return bcmx_set<bcm_l2_addr_register>(bcmx_l2_notify_handler, static_cast<void*>(nullptr));
}

int bcmx_l2_notify_unregister_units() {
    return bcmx_set<bcm_l2_addr_unregister>(bcmx_l2_notify_handler, static_cast<void*>(nullptr));
}

int bcmx_l2_addr_register(bcmx_l2_notify_cb callback, void* userdata) {
    if (l2_list.lock() == nullptr) return BCM_E_MEMORY;
    bool was_empty = false;
    int rv = l2_list.add(l2_node{nullptr, callback, userdata}, false,
                         [&](const l2_node& n) { return n.callback == callback && n.userdata == userdata; }, &was_empty);
    if (rv < 0) return rv;
    if (was_empty && !l2_list.empty()) bcmx_l2_notify_register_units();
    return BCM_E_NONE;
}

int bcmx_l2_addr_unregister(bcmx_l2_notify_cb callback, void* userdata) {
    if (l2_list.lock() == nullptr) return BCM_E_MEMORY;
    if (l2_list.remove([&](const l2_node& n) { return n.callback == callback && n.userdata == userdata; })) {
        return bcmx_l2_notify_unregister_units();
    }
    return BCM_E_NONE;
}

int bcmx_l2_notify_unit_add(int unit) {
    if (l2_list.lock() == nullptr) return BCM_E_MEMORY;
    if (l2_list.empty()) return BCM_E_NONE;
    return bcm_l2_addr_register(unit, bcmx_l2_notify_handler, nullptr);
}

int bcmx_l2_notify_unit_remove(int unit) { return bcm_l2_addr_unregister(unit, bcmx_l2_notify_handler, nullptr); }

void bcmx_l2_notify_handler(int unit, bcm_l2_addr_t* l2addr, int insert, void*) {
    if (l2_list.idle()) return;
    // An entry whose (module id, port) has no logical port arrives with
    // lport -1.
    bcmx_l2_addr_t rec{};
    bcmx_l2_addr_from_bcm(&rec, nullptr, l2addr);
    rec.unit = unit;
    l2_list.for_each([&](const l2_node& n) { n.callback(&rec, insert, n.userdata); });
}

void bcmx_l2_notify_reset() { l2_list.reset(); }

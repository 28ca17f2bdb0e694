// Packet-receive registry over the units' receive callouts.
#include "lport/bcmx_rx.h"

#include <atomic>
#include <vector>

#include "core/sal.h"
#include "lport/bcmx_forms.h"
#include "lport/bcmx_internal.h"

namespace {

bcmx_rx_reg_t* rx_list;  // changed only under "bcmx_init"
// Set before the units are filled and cleared before they are emptied; until it is 1, a
// registration only enters the list and reaches no unit.
std::atomic<int> rx_started{0};

// The list as it stands, copied under "bcmx_init" so that the unit calls
// made after releasing it see whole records, whatever other threads
// register or unregister meanwhile.
std::vector<bcmx_rx_reg_t> rx_snapshot() {
    std::vector<bcmx_rx_reg_t> out;
    sal_mutex_guard g(bcmx_init_lock.get());
    // The copies keep their next pointers, which may go stale once the lock is released; callers
    // use only the other fields.
    for (const bcmx_rx_reg_t* r = rx_list; r != nullptr; r = r->next) out.push_back(*r);
    return out;
}

// The place of (callback, priority): the link that points at the match, or
// at the first registration of lower priority (the insertion point).
bcmx_rx_reg_t** rx_place(bcm_rx_cb callback, int priority, bool* found) {
    // Walking the links instead of the records lets the caller insert or unlink at the head
    // exactly as it does elsewhere.
    bcmx_rx_reg_t** link = &rx_list;
    for (; *link != nullptr; link = &(*link)->next) {
        if ((*link)->callback == callback && (*link)->priority == priority) {
            *found = true;
            return link;
        }
        // Strictly lower, so a new record goes behind its equals: adding 100 to 200, 100, 50 stops
        // at the link to 50. No match can lie beyond this point, as priorities only fall.
        if ((*link)->priority < priority) break;
    }
    *found = false;
    return link;
}

int unit_register(int unit, const bcmx_rx_reg_t& r) {
    return bcm_rx_register(unit, r.name, r.callback, r.priority, r.cookie, r.flags);
}

bool unit_known(int unit) { return unit >= 0 && unit < BCMX_UNITS && bcm_unit_valid(unit); }

}  // namespace

int bcmx_rx_register(const char* name, bcm_rx_cb callback, int priority, void* cookie, uint32_t flags) {
    // Copied out under the lock, because another thread may unregister and free the record before
    // the units are called.
    bcmx_rx_reg_t added{};
    {
        sal_mutex_guard g(bcmx_init_lock.get());
        bool found = false;
        bcmx_rx_reg_t** link = rx_place(callback, priority, &found);
        // A repeated pair succeeds without any change: the name, cookie and flags of the first
        // registration stay in force.
        if (found) return BCM_E_NONE;
        auto* r = static_cast<bcmx_rx_reg_t*>(sal_alloc(sizeof(bcmx_rx_reg_t), "bcmx_rx_reg"));
        if (r == nullptr) return BCM_E_MEMORY;
        *r = bcmx_rx_reg_t{*link, name, cookie, callback, flags, static_cast<uint8_t>(priority)};
        *link = r;
        added = *r;
    }
    if (!rx_started.load()) return BCM_E_NONE;
    return bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE, [&](int unit) { return unit_register(unit, added); });
}

int bcmx_rx_unregister(bcm_rx_cb callback, int priority) {
    {
        sal_mutex_guard g(bcmx_init_lock.get());
        bool found = false;
        bcmx_rx_reg_t** link = rx_place(callback, priority, &found);
        if (!found) return BCM_E_NONE;
        bcmx_rx_reg_t* r = *link;
        *link = r->next;
        sal_free(r);
    }
    const auto prio = static_cast<uint8_t>(priority);
    return bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE,
                          [&](int unit) { return bcm_rx_unregister(unit, callback, prio); });
}

int bcmx_rx_start() {
    int expected = 0;
    // The exchange lets one of several concurrent starts through. It must come before the unit
    // calls, since bcmx_rx_unit_add does nothing while the flag is 0.
    if (!rx_started.compare_exchange_strong(expected, 1)) return BCM_E_NONE;
    bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE, bcmx_rx_unit_add);
    return BCM_E_NONE;
}

int bcmx_rx_stop() {
    int expected = 1;
    if (!rx_started.compare_exchange_strong(expected, 0)) return BCM_E_NONE;
    // The list itself is kept, so a later start gives the units the same registrations again.
    return bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE, bcmx_rx_unit_remove);
}

int bcmx_rx_unit_add(int unit) {
    if (!unit_known(unit)) return BCM_E_PARAM;
    if (!rx_started.load()) return BCM_E_NONE;
    int rv = BCM_E_NONE;
    for (const bcmx_rx_reg_t& r : rx_snapshot()) {
        int r_rv = unit_register(unit, r);
        // A failed registration does not keep the others from the unit; the last failure is
        // returned unless starting receive fails with a code not accepted below.
        if (r_rv < 0) rv = r_rv;
    }
    int start_rv = bcm_rx_start(unit, nullptr);
    if (start_rv < 0 && start_rv != BCM_E_BUSY && start_rv != BCM_E_UNAVAIL) return start_rv;
    return rv;
}

// The started flag is not tested here, because bcmx_rx_stop has already cleared it when it makes
// this call.
int bcmx_rx_unit_remove(int unit) {
    if (!unit_known(unit)) return BCM_E_PARAM;
    int rv = BCM_E_NONE;
    for (const bcmx_rx_reg_t& r : rx_snapshot()) {
        int r_rv = bcm_rx_unregister(unit, r.callback, r.priority);
        if (r_rv < 0) rv = r_rv;
    }
    return rv;
}

void bcmx_rx_reset() {
    while (rx_list != nullptr) {
        bcmx_rx_reg_t* r = rx_list;
        rx_list = r->next;
        sal_free(r);
    }
    rx_started.store(0);
}

// The port-lock manager.
//
// Invariants: a record's count is the length of its list; the lists hold no
// MAC twice; the table's lock is held around every operation, so the lists
// are never read while another thread relinks them.
#include "managers/lockport.h"

#include <array>
#include <cstring>

#include "chip/drv_services.h"
#include "chip/port.h"
#include "core/sal.h"
#include "managers/mgr_chip.h"
#include "managers/mgr_lock.h"

namespace {

// Keeps a security mode, a limit and a list of static MACs for each logical port, indexed directly
// by the port number. Setting a mode programs the chip through the driver and then records it; the
// MAC lists and the total live in software only, so callers program the chip's addresses
// themselves. The total is separate from the list lengths and is changed only by its own set and
// add calls. Public functions that touch the table take the lock, while the small helpers rely on
// their caller for it.
struct lockport_node {
    int32_t port;
    uint8_t mac[6];
    lockport_node* next;
};

struct lockport_record {
    uint32_t present;
    int32_t count;
    int32_t limit;
    int32_t mode;
    lockport_node* list;  // newest first
};

mgr_lock lockport_lock("LOCKPORT");
uint32_t lockport_flag = 0;
std::array<lockport_record, LOCKPORT_RECORDS> lockport_records{};
int32_t lockport_total = 0;

// The chip driver's port property of each mode.
constexpr uint32_t lockport_mode_prop[] = {
    DRV_PORT_PROP_SEC_MODE_NONE,          DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT,
    DRV_PORT_PROP_SEC_MODE_STATIC_REJECT, DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM,
    DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH,
};

// Range check and lookup in one: a port below 0 or past the table gives null, which callers must
// test.
lockport_record* lockport_record_of(bcmx_lport_t port) {
    return port >= 0 && port < LOCKPORT_RECORDS ? &lockport_records[size_t(port)] : nullptr;
}

void lockport_list_free(lockport_record& r) {
    for (lockport_node* n = r.list; n != nullptr;) {
        // The link is read before the node is freed, as it is gone afterwards.
        lockport_node* next = n->next;
        sal_free(n);
        n = next;
    }
    r.list = nullptr;
    r.count = 0;
}

// The node returned belongs to the list, so it may be used only while the caller holds the lock.
lockport_node* lockport_list_find(const lockport_record& r, const uint8_t* mac) {
    for (lockport_node* n = r.list; n != nullptr; n = n->next)
        if (std::memcmp(n->mac, mac, 6) == 0) return n;
    return nullptr;
}

}  // namespace

// Counts the ports that are neither gigabit nor CPU, over all valid units. A unit with 24 such
// ports, 2 gigabit ports and a CPU port adds 24.
int lockport_port_count() {
    int count = 0;
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        const int unit = bcmx_unit_list[i];
        if (!SOC_UNIT_VALID(unit)) continue;
        const soc_info_t& si = SOC_INFO(unit);
        for (int p = 0; p <= si.port_num && p < SOC_MAX_NUM_PORTS; ++p) {
            if (!SOC_PBMP_MEMBER(si.all.bitmap, p) || SOC_PBMP_MEMBER(si.ge.bitmap, p) || mgr_chip_port_is_cpu(unit, p)) continue;
            ++count;
        }
    }
    return count;
}

int lockport_init() {
    // Counted before the lock is taken, as it reads chip data and not the table.
    const int present = lockport_port_count();
    mgr_lock::guard g(lockport_lock);
    for (size_t i = 0; i < lockport_records.size(); ++i) {
        // Must come before the record is overwritten, or the nodes would be lost.
        lockport_list_free(lockport_records[i]);
        lockport_records[i] = lockport_record{int(i) < present ? 1u : 0u, 0, 0, 0, nullptr};
    }
    lockport_flag = 1;
    return 0;
}

int lockport_mode_set(bcmx_lport_t port, int mode, int limit) {
    // The mode indexes lockport_mode_prop below, so this check also keeps that access in range.
    if (mode < LOCKPORT_MODE_NONE || mode > LOCKPORT_MODE_DYNAMIC_MATCH) return BCM_E_PARAM;
    // The limit has a meaning, and is checked, only in the dynamic-limit mode.
    if (mode == LOCKPORT_MODE_DYNAMIC_LIMIT && (limit < 0 || limit > LOCKPORT_LIMIT_MAX)) return BCM_E_PARAM;
    lockport_record* r = lockport_record_of(port);
    int unit = 0;
    bcm_port_t chip_port = 0;
    if (r == nullptr || bcmx_lport_to_unit_port(port, &unit, &chip_port) != 0) return BCM_E_PORT;
    mgr_lock::guard g(lockport_lock);
    // A CPU port gets no chip setting, but its mode is still recorded.
    if (!mgr_chip_port_is_cpu(unit, chip_port)) {
        int rv = DRV_SERVICES(unit)->port_set(unit, SOC_PBMP_PORT(chip_port), lockport_mode_prop[mode], uintptr_t(limit));
        // Leaves before the record changes, so it keeps the last mode the chip accepted.
        if (rv < 0) return rv;
    }
    r->mode = mode;
    r->limit = limit;
    return 0;
}

int lockport_mode_get(bcmx_lport_t port, int* mode, int* limit) {
    lockport_record* r = lockport_record_of(port);
    if (r == nullptr || mode == nullptr || limit == nullptr) return BCM_E_PARAM;
    mgr_lock::guard g(lockport_lock);
    *mode = r->mode;
    *limit = r->mode == LOCKPORT_MODE_DYNAMIC_LIMIT ? r->limit : 0;
    return 0;
}

int lockport_static_count_get() {
    mgr_lock::guard g(lockport_lock);
    return lockport_total;
}

int lockport_static_count_set(int total) {
    mgr_lock::guard g(lockport_lock);
    lockport_total = total;
    return 1;
}

int lockport_static_count_add(int delta) {
    mgr_lock::guard g(lockport_lock);
    // Never falls below zero: a total of 2 with a delta of -5 becomes 0.
    lockport_total = lockport_total + delta < 0 ? 0 : lockport_total + delta;
    return 1;
}

// Finds the entry by counting through one port's list, or through all lists in record order when
// port is -1. It returns 1 when found and 0 otherwise, not an error code.
int lockport_static_get(int index, bcmx_lport_t port, int* entry_port, uint8_t mac[6]) {
    if (index < 0 || entry_port == nullptr || mac == nullptr) return 0;
    mgr_lock::guard g(lockport_lock);
    size_t first = 0, last = lockport_records.size();
    if (port != -1) {
        if (lockport_record_of(port) == nullptr) return 0;
        first = size_t(port);
        last = first + 1;
    } else if (index >= lockport_total) {
        return 0;
    }
    // Runs on across records. With lists of 2, 0 and 3 nodes, index 3 is the second node of the
    // third record.
    int k = 0;
    for (size_t i = first; i < last; ++i) {
        for (const lockport_node* n = lockport_records[i].list; n != nullptr; n = n->next, ++k) {
            if (k != index) continue;
            *entry_port = n->port;
            std::memcpy(mac, n->mac, 6);
            return 1;
        }
    }
    return 0;
}

int lockport_maclist_add(bcmx_lport_t port, const uint8_t mac[6]) {
    lockport_record* r = lockport_record_of(port);
    if (r == nullptr || mac == nullptr) return BCM_E_PARAM;
    mgr_lock::guard g(lockport_lock);
    // Keeps a MAC unique within its port; the same MAC may still be listed under another port.
    if (lockport_list_find(*r, mac)) return BCM_E_EXISTS;
    auto* n = static_cast<lockport_node*>(sal_alloc(sizeof(lockport_node), "maclist"));
    if (n == nullptr) return BCM_E_MEMORY;
    *n = lockport_node{port, {}, r->list};
    std::memcpy(n->mac, mac, 6);
    // New nodes go to the front, so saving a list and loading it again reverses its order.
    r->list = n;
    ++r->count;
    return 0;
}

int lockport_maclist_remove(bcmx_lport_t port, const uint8_t mac[6]) {
    lockport_record* r = lockport_record_of(port);
    if (r == nullptr || mac == nullptr) return BCM_E_NOT_FOUND;
    mgr_lock::guard g(lockport_lock);
    // Walks the links rather than the nodes, so removing the first node needs no special case.
    for (lockport_node** at = &r->list; *at != nullptr; at = &(*at)->next) {
        if (std::memcmp((*at)->mac, mac, 6) != 0) continue;
        lockport_node* gone = *at;
        *at = gone->next;
        sal_free(gone);
        --r->count;
        return 0;
    }
    return BCM_E_NOT_FOUND;
}

// Answers 1 or 0; a bad port or a null MAC counts as not found.
int lockport_maclist_find(bcmx_lport_t port, const uint8_t mac[6]) {
    lockport_record* r = lockport_record_of(port);
    if (r == nullptr || mac == nullptr) return 0;
    mgr_lock::guard g(lockport_lock);
    return lockport_list_find(*r, mac) ? 1 : 0;
}

int lockport_maclist_count(bcmx_lport_t port) {
    lockport_record* r = lockport_record_of(port);
    if (r == nullptr) return 0;
    mgr_lock::guard g(lockport_lock);
    return r->count;
}

// Logical port table, unit list, user-port index and unit attach.
#include "lport/bcmx_port.h"

#include <cstring>

#include "core/sal.h"
#include "lport/bcmx_forms.h"
#include "lport/bcmx_internal.h"
#include "lport/bcmx_notify.h"
#include "lport/bcmx_rx.h"
#include "switchapi/init.h"
#include "switchapi/port.h"

// Keeps the table that gives each port of an attached unit one logical number, and translates
// between that number and the unit, module and user-port forms. Attach reads the unit's
// configuration and module ids first, then under the layer mutex lists the unit, takes the lowest
// free numbers, fills their entries and sets the valid bit last; only then are the receive, L2 and
// link-scan parts told. Detach clears the valid bits, which frees the numbers for a later attach.
// The user-port hash is a second index over the same entries and is changed along with them.
std::atomic<bcmx_port_t*> bcmx_lport_table{nullptr};
std::atomic<int> bcmx_lport_max{0};
std::atomic<bcmx_lport_t> bcmx_lport_first{BCMX_LPORT_INVALID};
int bcmx_unit_list[BCMX_UNITS];
std::atomic<int> bcmx_unit_count{0};
// Indexed by unit number, not by position in bcmx_unit_list.
bcmx_lport_t bcmx_unit_cpu_lport[BCMX_UNITS];

// Guards changes to the table, the unit list and the user-port hash. bcmx_lport_alloc,
// bcmx_uport_add and bcmx_uport_remove take no lock themselves, so their callers here hold it.
bcmx_lazy_mutex bcmx_init_lock("bcmx_init");

sal_mutex_t bcmx_lazy_mutex::get() {
    sal_mutex_t m = m_.load(std::memory_order_acquire);
    if (m != nullptr) return m;
    sal_mutex_t made = sal_mutex_create(name_);
    if (made == nullptr) return nullptr;
    // Two first users may race: the loser drops its mutex.
    if (!m_.compare_exchange_strong(m, made, std::memory_order_acq_rel)) {
        // The failed exchange has loaded the winner's mutex into m, so both callers end up with
        // the same one.
        sal_mutex_destroy(made);
        return m;
    }
    return made;
}

void bcmx_lazy_mutex::reset() {
    sal_mutex_t m = m_.exchange(nullptr);
    if (m != nullptr) sal_mutex_destroy(m);
}

namespace {

bcmx_uport_node_t* uport_hash[BCMX_UPORT_HASH_SIZE];

// The unsigned cast keeps the index in range for a negative user port: -1 becomes 4294967295,
// bucket 31. User ports 1 and 74 share bucket 1, so a lookup must still compare the number.
bcmx_uport_node_t*& uport_bucket(int uport) { return uport_hash[static_cast<uint32_t>(uport) % BCMX_UPORT_HASH_SIZE]; }

bcmx_uport_node_t* uport_find(int uport) {
    for (bcmx_uport_node_t* n = uport_bucket(uport); n != nullptr; n = n->next) {
        if (n->uport == uport) return n;
    }
    return nullptr;
}

void uport_index_free() {
    for (bcmx_uport_node_t*& head : uport_hash) {
        while (head != nullptr) {
            bcmx_uport_node_t* n = head;
            head = n->next;
            sal_free(n);
        }
    }
}

// Entries are written only under "bcmx_init"; the valid bit goes last.
void entry_publish(bcmx_port_t& e, uint32_t flags) { __atomic_store_n(&e.flags, flags, __ATOMIC_RELEASE); }

bool unit_listed(int unit) {
    const int n = bcmx_unit_count.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        if (bcmx_unit_list[i] == unit) return true;
    }
    return false;
}

// The first valid logical port whose entry matches, walking up from the
// lowest handed out; under the lock.
template <typename Match>
bcmx_lport_t lport_search(Match match) {
    sal_mutex_guard g(bcmx_init_lock.get());
    for (bcmx_lport_t lp = bcmx_lport_next(bcmx_lport_first.load() - 1); lp >= 0; lp = bcmx_lport_next(lp)) {
        if (match(*bcmx_lport_entry(lp))) return lp;
    }
    return BCMX_LPORT_INVALID;
}

// Module ids of a unit being attached: -1 (and count 0) when it has none.
struct unit_modids {
    int modid = -1;
    int modid2 = -1;
    int count = 0;
};
int unit_modids_get(int unit, const bcm_info_t& info, unit_modids* out) {
    int local = 0;
    for (int u = 0; u < bcm_unit_max(); ++u) {
        if (bcm_unit_local(u)) ++local;
    }
    // Among several local units, one whose capability flags hold 0x2 (never
    // on this chip) has no module id of its own.
    if (local >= 2 && (info.capability & 0x2) != 0) return BCM_E_NONE;
    int modid = -1;
    int rv = bcm_stk_my_modid_get(unit, &modid);
    // Having no module id is not an error: the defaults stay, and the unit's entries get modid -1.
    if (rv == BCM_E_UNAVAIL) return BCM_E_NONE;
    if (rv < 0) return rv;
    out->modid = modid;
    out->modid2 = modid + 1;
    int count = 0;
    rv = bcm_stk_modid_count(unit, &count);
    // The first id stays set while count stays 0, so all ports keep that id and their own port
    // number.
    if (rv == BCM_E_UNAVAIL) return BCM_E_NONE;
    if (rv < 0) return rv;
    out->count = count;
    return BCM_E_NONE;
}

bool pbmp_member(bcm_pbmp_t pbmp, int port) { return ((pbmp >> port) & 1) != 0; }

uint32_t port_flags(const bcm_port_config_t& c, int port) {
    struct kind {
        bcm_pbmp_t bcm_port_config_t::*set;
        uint32_t flag;
    };
    static constexpr kind kinds[] = {
        {&bcm_port_config_t::cpu, BCMX_PORT_F_CPU},        {&bcm_port_config_t::hg, BCMX_PORT_F_HG},
        {&bcm_port_config_t::fe, BCMX_PORT_F_FE},          {&bcm_port_config_t::ge, BCMX_PORT_F_GE},
        {&bcm_port_config_t::xe, BCMX_PORT_F_XE},          {&bcm_port_config_t::stack1, BCMX_PORT_F_STACK_INT},
        {&bcm_port_config_t::stack2, BCMX_PORT_F_STACK_EXT},
    };
    // The valid bit is part of the result, so storing these flags makes the entry visible. A port
    // only in the ge set gets 0x01 | 0x40 = 0x41.
    uint32_t flags = BCMX_PORT_F_VALID;
    for (const kind& k : kinds) {
        if (pbmp_member(c.*k.set, port)) flags |= k.flag;
    }
    return flags;
}

// Attach steps 4 to 6, under the lock: list the unit and number its ports.
int unit_number_ports(int unit, const bcm_port_config_t& config, const unit_modids& ids) {
    sal_mutex_guard g(bcmx_init_lock.get());
    if (unit_listed(unit)) return BCM_E_EXISTS;
    const int n = bcmx_unit_count.load(std::memory_order_relaxed);
    if (n >= BCMX_UNITS) return BCM_E_RESOURCE;
    bcmx_unit_list[n] = unit;
    // Release order makes the new slot visible to a reader that loads the count with acquire.
    bcmx_unit_count.store(n + 1, std::memory_order_release);
    bcmx_port_t* table = bcmx_lport_table.load();
    for (int port = 0; port < 64; ++port) {
        if (!pbmp_member(config.all, port)) continue;
        bcmx_lport_t lport = bcmx_lport_alloc();
        if (lport < 0) return BCM_E_RESOURCE;
        uint32_t flags = port_flags(config, port);
        if (flags & BCMX_PORT_F_CPU) bcmx_unit_cpu_lport[unit] = lport;
        bcmx_port_t& e = table[lport];
        // With two module ids, the first covers ports 0 to 31. If it is 4, port 33 becomes module
        // 5, module port 1, while port 31 stays on module 4 as 31.
        const bool second = ids.count == 2 && port >= 32;
        e.unit = unit;
        e.port = port;
        e.modid = second ? ids.modid2 : ids.modid;
        e.modport = second ? port - 32 : port;
        e.uport = lport;
        // Last of the entry's writes. Until the valid bit is set, bcmx_lport_alloc would hand out
        // the same number again.
        entry_publish(e, flags);
        // Without an index node the port still works; only its user-port
        // lookups fail.
        if (bcmx_uport_node_t* node = bcmx_uport_add(lport)) node->lport = lport;
    }
    return BCM_E_NONE;
}

}  // namespace

int bcmx_init() {
    if (bcmx_init_lock.get() == nullptr) return BCM_E_MEMORY;
    // A table already sized through bcmx_lport_table_init is kept; otherwise the default of 1024
    // entries is made.
    if (bcmx_lport_max.load() < 1) bcmx_lport_table_init(-1);
    for (bcmx_lport_t& lp : bcmx_unit_cpu_lport) lp = BCMX_LPORT_INVALID;
    return BCM_E_NONE;
}

// A negative n selects the default size. An earlier table is dropped together with the user-port
// index, since the nodes refer to its numbers.
int bcmx_lport_table_init(int n) {
    sal_mutex_guard g(bcmx_init_lock.get());
    const int max = n < 0 ? BCMX_LPORT_MAX_DEFAULT : n;
    bcmx_lport_max.store(max);
    if (bcmx_port_t* old = bcmx_lport_table.exchange(nullptr)) sal_free(old);
    uport_index_free();
    bcmx_lport_first.store(BCMX_LPORT_INVALID);
    void* t = sal_alloc(sizeof(bcmx_port_t) * static_cast<size_t>(max), "bcmx_port");
    if (t == nullptr) return BCM_E_MEMORY;
    // Zeroed flags mean no valid bit, so every number starts out free.
    std::memset(t, 0, sizeof(bcmx_port_t) * static_cast<size_t>(max));
    bcmx_lport_table.store(static_cast<bcmx_port_t*>(t), std::memory_order_release);
    return BCM_E_NONE;
}

// Returns the lowest number whose entry is not valid, but does not mark it taken: the caller does
// that by publishing the entry under the same lock. With 0, 1 and 3 valid the answer is 2.
bcmx_lport_t bcmx_lport_alloc() {
    const int max = bcmx_lport_max.load();
    for (bcmx_lport_t lp = 0; lp < max; ++lp) {
        if (bcmx_lport_valid(lp)) continue;
        bcmx_lport_t first = bcmx_lport_first.load();
        // Keeps the lower bound where the searches start. Detach does not raise it again, which
        // can cost a longer walk but misses no port.
        if (first == BCMX_LPORT_INVALID || first >= lp) bcmx_lport_first.store(lp);
        return lp;
    }
    return BCMX_LPORT_INVALID;
}

int bcmx_unit_attach(int unit) {
    if (bcmx_init_lock.peek() == nullptr) {
        int rv = bcmx_init();
        if (rv < 0) return rv;
    }
    // All reads from the unit come before it is listed, so a failure in them leaves no trace of it
    // in the table or the unit list.
    bcm_port_config_t config{};
    int rv = bcm_port_config_get(unit, &config);
    if (rv < 0) return rv;
    bcm_info_t info{};
    rv = bcm_info_get(unit, &info);
    if (rv < 0) return rv;
    unit_modids ids;
    rv = unit_modids_get(unit, info, &ids);
    if (rv < 0) return rv;
    rv = unit_number_ports(unit, config, ids);
    if (rv < 0) return rv;
    // A unit whose registry set-up fails is still attached.
    bcmx_rx_unit_add(unit);
    bcmx_l2_notify_unit_add(unit);
    bcmx_linkscan_unit_add(unit);
    return BCM_E_NONE;
}

int bcmx_unit_detach(int unit) {
    {
        sal_mutex_guard g(bcmx_init_lock.get());
        if (static_cast<unsigned>(unit) < static_cast<unsigned>(BCMX_UNITS)) {
            bcmx_unit_cpu_lport[unit] = BCMX_LPORT_INVALID;
        }
        const int n = bcmx_unit_count.load();
        int at = 0;
        while (at < n && bcmx_unit_list[at] != unit) ++at;
        if (at == n) return BCM_E_NOT_FOUND;
        // Closes the gap and keeps the order: {3, 5, 7} without 5 becomes {3, 7}.
        for (int i = at; i + 1 < n; ++i) bcmx_unit_list[i] = bcmx_unit_list[i + 1];
        bcmx_unit_count.store(n - 1);
        bcmx_port_t* table = bcmx_lport_table.load();
        for (bcmx_lport_t lp = bcmx_lport_next(-1); lp >= 0; lp = bcmx_lport_next(lp)) {
            bcmx_port_t& e = table[lp];
            if (e.unit != unit) continue;
            // Done while the entry still holds its user port, which is the key of the node to
            // free.
            bcmx_uport_remove(e.uport);
            entry_publish(e, e.flags & ~BCMX_PORT_F_VALID);
        }
    }
    bcmx_rx_unit_remove(unit);
    bcmx_linkscan_unit_remove(unit);
    bcmx_l2_notify_unit_remove(unit);
    return BCM_E_NONE;
}

// Any negative argument starts at 0, so -1 begins a walk. The end is reported as -1, which stops
// the callers' loops; passing it back in would start over.
bcmx_lport_t bcmx_lport_next(bcmx_lport_t lport) {
    const int max = bcmx_lport_max.load();
    for (bcmx_lport_t lp = lport < 0 ? 0 : lport + 1; lp < max; ++lp) {
        if (bcmx_lport_valid(lp)) return lp;
    }
    return BCMX_LPORT_INVALID;
}

int bcmx_lport_to_unit_port(bcmx_lport_t lport, int* unit, bcm_port_t* port) {
    return bcmx_lport_call(lport, BCM_E_PORT, [&](int u, bcm_port_t p) {
        *unit = u;
        *port = p;
        return BCM_E_NONE;
    });
}

bcmx_lport_t bcmx_unit_port_to_lport(int unit, bcm_port_t port) {
    return lport_search([&](const bcmx_port_t& e) { return e.unit == unit && e.port == port; });
}

bcmx_lport_t bcmx_modid_port_to_lport(int modid, bcm_port_t modport) {
    return lport_search([&](const bcmx_port_t& e) { return e.modid == modid && e.modport == modport; });
}

int bcmx_unit_cpu_lport_get(int unit, bcmx_lport_t* lport) {
    if (static_cast<unsigned>(unit) >= static_cast<unsigned>(BCMX_UNITS)) {
        *lport = BCMX_LPORT_INVALID;
        return BCM_E_UNIT;
    }
    // Before the layer is made no unit has a CPU logical port.
    *lport = bcmx_init_lock.peek() ? bcmx_unit_cpu_lport[unit] : BCMX_LPORT_INVALID;
    return *lport == BCMX_LPORT_INVALID ? BCM_E_NOT_FOUND : BCM_E_NONE;
}

int bcmx_lport_to_modid(bcmx_lport_t lport, int* modid) {
    const bcmx_port_t* e = bcmx_lport_entry(lport);
    if (e == nullptr) return BCM_E_PORT;
    *modid = e->modid;
    return BCM_E_NONE;
}

// A unit with two module ids can have entries under both, so either id leads to it.
int bcmx_modid_to_unit(int modid, int* unit) {
    for (bcmx_lport_t lp = bcmx_lport_next(bcmx_lport_first.load() - 1); lp >= 0; lp = bcmx_lport_next(lp)) {
        const bcmx_port_t* e = bcmx_lport_entry(lp);
        if (e->modid == modid) {
            *unit = e->unit;
            return BCM_E_NONE;
        }
    }
    return BCM_E_NOT_FOUND;
}

// ---------------------------------------------------------------- user-port index

bcmx_uport_node_t* bcmx_uport_add(int uport) {
    auto* n = static_cast<bcmx_uport_node_t*>(sal_alloc(sizeof(bcmx_uport_node_t), "bcmx_uport_add"));
    if (n == nullptr) return nullptr;
    bcmx_uport_node_t*& head = uport_bucket(uport);
    n->uport = uport;
    // The caller fills in the logical port; until then a lookup finds the node but gets -1. The
    // node goes to the front of its chain, ahead of any other with the same number.
    n->lport = BCMX_LPORT_INVALID;
    n->prev = nullptr;
    n->next = head;
    if (head != nullptr) head->prev = n;
    head = n;
    return n;
}

void bcmx_uport_remove(int uport) {
    bcmx_uport_node_t* n = uport_find(uport);
    if (n == nullptr) return;
    if (n->prev != nullptr) {
        n->prev->next = n->next;
    } else {
        uport_bucket(uport) = n->next;
    }
    if (n->next != nullptr) n->next->prev = n->prev;
    sal_free(n);
}

int bcmx_uport_set(bcmx_lport_t lport, int uport) {
    sal_mutex_guard g(bcmx_init_lock.get());
    if (!bcmx_lport_valid(lport)) return BCM_E_PORT;
    bcmx_port_t& e = bcmx_lport_table.load()[lport];
    if (e.uport == uport) return BCM_E_NONE;
    // Scans the table, not the hash, so that a port whose index node could not be made still
    // counts as using its number.
    for (bcmx_lport_t lp = bcmx_lport_next(-1); lp >= 0; lp = bcmx_lport_next(lp)) {
        if (bcmx_lport_entry(lp)->uport == uport) return BCM_E_EXISTS;
    }
    bcmx_uport_remove(e.uport);
    e.uport = uport;
    bcmx_uport_node_t* n = bcmx_uport_add(uport);
    if (n == nullptr) return BCM_E_MEMORY;
    n->lport = lport;
    return BCM_E_NONE;
}

bcmx_lport_t bcmx_uport_to_lport(int uport) {
    const bcmx_uport_node_t* n = uport_find(uport);
    return n ? n->lport : BCMX_LPORT_INVALID;
}

int bcmx_uport_to_unit_port(int uport, int* unit, bcm_port_t* port) {
    sal_mutex_guard g(bcmx_init_lock.get());
    const bcmx_uport_node_t* n = uport_find(uport);
    const bcmx_port_t* e = n ? bcmx_lport_entry(n->lport) : nullptr;
    if (e == nullptr) return BCM_E_NOT_FOUND;
    *unit = e->unit;
    *port = e->port;
    return BCM_E_NONE;
}

int bcmx_lport_to_uport(bcmx_lport_t lport) {
    const bcmx_port_t* e = bcmx_lport_entry(lport);
    return e ? e->uport : -1;
}

void bcmx_reset() {
    bcmx_rx_reset();
    bcmx_l2_notify_reset();
    bcmx_linkscan_reset();
    uport_index_free();
    if (bcmx_port_t* old = bcmx_lport_table.exchange(nullptr)) sal_free(old);
    bcmx_lport_max.store(0);
    bcmx_lport_first.store(BCMX_LPORT_INVALID);
    bcmx_unit_count.store(0);
    for (bcmx_lport_t& lp : bcmx_unit_cpu_lport) lp = BCMX_LPORT_INVALID;
    // The mutex goes last. With the table size back at 0, the next bcmx_init makes a new mutex and
    // a new table.
    bcmx_init_lock.reset();
}

// The trunk family of the logical-port API.
#include "lport/bcmx_trunk.h"

#include "lport/bcmx_forms.h"

// The unit record keeps the member indexes of the three port fields in its
// designated-member word and the two words after it.
namespace {
int& dlf_index(bcm_trunk_add_info_t& t) { return t.dp_index; }
int& mc_index(bcm_trunk_add_info_t& t) { return t.reserved[0]; }
int& ipmc_index(bcm_trunk_add_info_t& t) { return t.reserved[1]; }

// -1 means that no member is named. Zero would not do, as it is the index of the first member.
void indexes_none(bcm_trunk_add_info_t& t) { dlf_index(t) = mc_index(t) = ipmc_index(t) = -1; }
}  // namespace

void bcmx_trunk_add_info_init(bcmx_trunk_add_info_t* info) {
    if (info == nullptr) return;
    *info = bcmx_trunk_add_info_t{};
    // The record is zeroed first, so the list initializer does not find a stray array pointer in
    // it.
    bcmx_lplist_init(&info->ports, BCMX_LPLIST_MIN, 0);
}

int bcmx_trunk_add_info_free(bcmx_trunk_add_info_t* info) {
    if (info == nullptr) return BCM_E_NONE;
    return bcmx_lplist_free(&info->ports);
}

// Translates the whole list into one unit record before calling a unit, so a bad member leaves
// every unit unchanged.
int bcmx_trunk_set(bcm_trunk_t tid, bcmx_trunk_add_info_t* info) {
    if (info == nullptr) return BCM_E_PARAM;
    bcm_trunk_add_info_t t{};
    t.psc = info->psc;
    indexes_none(t);
    // last is the index of the final entry: three members give last 2 and count 3. An empty list
    // is handled apart and sends zero members.
    const int count = bcmx_lplist_is_empty(&info->ports) ? 0 : info->ports.last + 1;
    for (int i = 0; i < count; ++i) {
        // Tested ahead of the writes below, which would otherwise run past the member arrays. An
        // invalid port among the first entries is therefore reported before an excess of members.
        if (i >= BCM_TRUNK_MAX_PORTCNT) return BCM_E_PARAM;
        const bcmx_lport_t lport = info->ports.ports[i];
        const bcmx_port_t* e = bcmx_lport_entry(lport);
        if (e == nullptr) return BCM_E_PORT;
        t.member_ports[i] = e->modport;
        t.member_modules[i] = e->modid;
        // A port field that matches no member leaves its index at -1. If a port is listed twice,
        // the later position wins.
        if (lport == info->dlf_port) dlf_index(t) = i;
        if (lport == info->mc_port) mc_index(t) = i;
        if (lport == info->ipmc_port) ipmc_index(t) = i;
    }
    t.num_ports = count;
    // Module id and module port mean the same on every unit, so one record serves them all.
    return bcmx_set<bcm_trunk_set>(tid, &t);
}

int bcmx_trunk_get(bcm_trunk_t tid, bcmx_trunk_add_info_t* info) {
    if (info == nullptr) return BCM_E_PARAM;
    bcm_trunk_add_info_t t{};
    // The record is reset for each unit asked, so that what a failing unit wrote cannot mix with
    // the next unit's answer.
    int rv = bcmx_units_get(bcmx_get_rule::NOT_FOUND, [&](int unit) {
        // A unit that leaves an index alone names no member by it.
        t = bcm_trunk_add_info_t{};
        indexes_none(t);
        return bcm_trunk_get(unit, tid, &t);
    });
    if (rv < 0) return rv;
    // The unit's count is held between 0 and BCM_TRUNK_MAX_PORTCNT, because it bounds the reads of
    // the member arrays below.
    const int count = t.num_ports < 0 ? 0 : (t.num_ports > BCM_TRUNK_MAX_PORTCNT ? BCM_TRUNK_MAX_PORTCNT : t.num_ports);
    // The old list is carried across the reset of the record so that bcmx_lplist_init can release
    // its array; zeroing it would lose the pointer.
    bcmx_lplist_t ports = info->ports;
    *info = bcmx_trunk_add_info_t{};
    info->ports = ports;
    int r = bcmx_lplist_init(&info->ports, count, 0);
    if (r < 0) return r;
    info->psc = t.psc;
    info->dlf_port = info->mc_port = info->ipmc_port = BCMX_LPORT_INVALID;
    for (int i = 0; i < count; ++i) {
        const bcmx_lport_t lport = bcmx_modid_port_to_lport(t.member_modules[i], t.member_ports[i]);
        // Members added so far stay in the list on this return, so the caller still has an array
        // to free.
        if (!bcmx_lport_valid(lport)) return BCM_E_PORT;
        bcmx_lplist_add(&info->ports, lport);
        // An index of -1 never equals i, so the field keeps BCMX_LPORT_INVALID set above.
        if (i == dlf_index(t)) info->dlf_port = lport;
        if (i == mc_index(t)) info->mc_port = lport;
        if (i == ipmc_index(t)) info->ipmc_port = lport;
    }
    return rv;
}

int bcmx_trunk_init() { return bcmx_set<bcm_trunk_init>(); }
int bcmx_trunk_detach() { return bcmx_set<bcm_trunk_detach>(); }
int bcmx_trunk_create(bcm_trunk_t* tid) { return bcmx_set<bcm_trunk_create>(tid); }
int bcmx_trunk_create_with_tid(bcm_trunk_t tid) { return bcmx_set<bcm_trunk_create_with_tid>(tid); }
int bcmx_trunk_destroy(bcm_trunk_t tid) { return bcmx_set<bcm_trunk_destroy, BCMX_SET_NOT_FOUND_OK>(tid); }
int bcmx_trunk_psc_set(bcm_trunk_t tid, int psc) { return bcmx_set<bcm_trunk_psc_set>(tid, psc); }
int bcmx_trunk_psc_get(bcm_trunk_t tid, int* psc) { return bcmx_get<bcm_trunk_psc_get, bcmx_get_rule::NOT_FOUND>(tid, psc); }
int bcmx_trunk_chip_info_get(bcm_trunk_chip_info_t* info) { return bcmx_get<bcm_trunk_chip_info_get>(info); }
int bcmx_trunk_mcast_join(bcm_trunk_t tid, int vid, const uint8_t* mac) {
    return bcmx_set<bcm_trunk_mcast_join>(tid, static_cast<bcm_vlan_t>(vid), mac);
}

int bcmx_trunk_find(bcmx_lport_t lport, bcm_trunk_t* tid) {
    const bcmx_port_t* e = bcmx_lport_entry(lport);
    if (e == nullptr) return BCM_E_PORT;
    if (bcmx_unit_count.load(std::memory_order_acquire) == 0) return BCM_E_NONE;
    return bcmx_get<bcm_trunk_find, bcmx_get_rule::LAST_RESULT>(e->unit, e->port, tid);
}

int bcmx_trunk_egress_set(bcm_trunk_t tid, bcmx_lplist_t list) {
    // bcmx_list_units turns the list into a port bitmap for each unit. The list is this call's own
    // copy and is used only until the call returns.
    return bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, bcmx_list_units(&list, [&](int unit, bcm_pbmp_t pbmp) {
                              return bcm_trunk_egress_set(unit, tid, pbmp);
                          }));
}

int bcmx_trunk_egress_get(bcm_trunk_t tid, bcmx_lplist_t* list) {
    if (list == nullptr) return BCM_E_PARAM;
    bcmx_lplist_clear(list);
    return bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, [&](int unit) {
        bcm_pbmp_t pbmp = 0;
        int r = bcm_trunk_egress_get(unit, tid, &pbmp);
        // Only a unit that answered adds its ports; a failure is passed on as that unit's result,
        // and ports from other units remain in the list.
        if (r >= 0) bcmx_lplist_pbmp_add(list, unit, pbmp);
        return r;
    });
}

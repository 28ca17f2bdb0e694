// The multicast family of the logical-port API.
#include "lport/bcmx_mcast.h"

#include <cstring>

#include "lport/bcmx_forms.h"

namespace {

// The unit record of a logical-port record, without its port bitmaps.
bcm_mcast_addr_t unit_record(const bcmx_mcast_addr_t* mc) {
    bcm_mcast_addr_t b;
    bcm_mcast_addr_init(&b, mc->mac, mc->vid);
    b.cos_dst = mc->cos_dst;
    b.l2mc_index = mc->l2mc_index;
    return b;
}

// What a unit answered about a group, added to the logical-port record.
int take_unit_record(bcmx_mcast_addr_t* mc, int unit, const bcm_mcast_addr_t& b) {
    mc->cos_dst = b.cos_dst;
    mc->l2mc_index = b.l2mc_index;
    int rv = bcmx_lplist_pbmp_add(&mc->ports, unit, b.pbmp);
    return rv < 0 ? rv : bcmx_lplist_pbmp_add(&mc->untagged, unit, b.ubmp);
}

// Ports of a unit that carry every group between units (stacking and "hg"
// ports); none on a single-chip board.
bcm_pbmp_t unit_stack_ports(int unit) {
    constexpr uint32_t stacking = BCMX_PORT_F_STACK_INT | BCMX_PORT_F_STACK_EXT | BCMX_PORT_F_HG;
    bcm_pbmp_t pbmp = 0;
    for (bcmx_lport_t lp = bcmx_lport_next(-1); lp >= 0; lp = bcmx_lport_next(lp)) {
        const bcmx_port_t* e = bcmx_lport_entry(lp);
        if (e != nullptr && e->unit == unit && (e->flags & stacking) != 0) pbmp |= bcm_pbmp_t(1) << e->port;
    }
    return pbmp;
}

// Port add and remove: each unit with members in the record's list.
template <auto Op>
int port_change(bcmx_mcast_addr_t* mc) {
    bcm_mcast_addr_t b = unit_record(mc);
    return bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, bcmx_list_units(&mc->ports, [&](int unit, bcm_pbmp_t pbmp) {
                              b.pbmp = pbmp;
                              bcmx_lplist_to_pbmp(&mc->untagged, unit, &b.ubmp);
                              return Op(unit, &b);
                          }));
}

}  // namespace

int bcmx_mcast_addr_init(bcmx_mcast_addr_t* mc, const uint8_t* mac, bcm_vlan_t vid) {
    *mc = bcmx_mcast_addr_t{};
    std::memcpy(mc->mac, mac, sizeof mc->mac);
    mc->vid = vid;
    bcmx_lplist_init(&mc->ports, BCMX_LPLIST_MIN, 0);
    return bcmx_lplist_init(&mc->untagged, BCMX_LPLIST_MIN, 0);
}

int bcmx_mcast_addr_free(bcmx_mcast_addr_t* mc) {
    bcmx_lplist_free(&mc->ports);
    return bcmx_lplist_free(&mc->untagged);
}

int bcmx_mcast_init() { return bcmx_set<bcm_mcast_init>(); }
int bcmx_mcast_addr_remove(const uint8_t* mac, bcm_vlan_t vid) { return bcmx_set<bcm_mcast_addr_remove>(mac, vid); }
int bcmx_mcast_port_add(bcmx_mcast_addr_t* mc) { return port_change<bcm_mcast_port_add>(mc); }
int bcmx_mcast_port_remove(bcmx_mcast_addr_t* mc) { return port_change<bcm_mcast_port_remove>(mc); }

int bcmx_mcast_leave(const uint8_t* mac, bcm_vlan_t vid, bcmx_lport_t lport) {
    return bcmx_lport_call(lport, BCM_E_PORT, [&](int unit, bcm_port_t port) { return bcm_mcast_leave(unit, mac, vid, port); });
}

int bcmx_mcast_port_get(const uint8_t* mac, bcm_vlan_t vid, bcmx_mcast_addr_t* mc) {
    int rv = bcmx_mcast_addr_init(mc, mac, vid);
    if (rv < 0) return rv;
    // A unit without the group answers -7 while the others' ports are
    // still collected.
    return bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, [&](int unit) {
        bcm_mcast_addr_t b;
        int r = bcm_mcast_port_get(unit, mac, vid, &b);
        return r < 0 ? r : take_unit_record(mc, unit, b);
    });
}

int bcmx_mcast_join(const uint8_t* mac, bcm_vlan_t vid, bcmx_lport_t lport, bcmx_mcast_addr_t* mc, bcmx_lplist_t* ports) {
    return bcmx_lport_call(lport, BCM_E_PORT, [&](int unit, bcm_port_t port) {
        // The unit always gets a record to report the group in.
        bcm_mcast_addr_t b;
        bcm_mcast_addr_init(&b, mac, vid);
        const int rv = bcm_mcast_join(unit, mac, vid, port, &b);
        if (rv < 0) return rv;
        if (mc != nullptr && bcmx_mcast_addr_init(mc, mac, vid) >= 0) take_unit_record(mc, unit, b);
        if (ports != nullptr) bcmx_lplist_pbmp_add(ports, unit, b.pbmp);
        return rv;
    });
}

int bcmx_mcast_addr_add(bcmx_mcast_addr_t* mc) {
    int rv = BCM_E_NONE;
    // Survey: which units hold the group, and at which index.
    bool holds[BCMX_UNITS] = {};
    bool known = false;
    bcm_mcast_addr_t b = unit_record(mc);
    b.l2mc_index = -1;
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        bcm_mcast_addr_t held;
        if (bcm_mcast_port_get(bcmx_unit_list[i], mc->mac, mc->vid, &held) != BCM_E_NONE) continue;
        holds[i] = true;
        if (!known) {
            known = true;
            b.l2mc_index = held.l2mc_index;
        } else if (held.l2mc_index != b.l2mc_index) {
            rv = BCM_E_CONFIG;
        }
    }
    // Creation on the others, at the known index or at the one the first
    // of them chooses. Units that held the group keep their ports.
    for (int i = 0; i < n; ++i) {
        if (holds[i]) continue;
        const int unit = bcmx_unit_list[i];
        bcmx_lplist_to_pbmp(&mc->ports, unit, &b.pbmp);
        b.pbmp |= unit_stack_ports(unit);
        bcmx_lplist_to_pbmp(&mc->untagged, unit, &b.ubmp);
        int r;
        if (known) {
            r = bcm_mcast_addr_add_w_l2mcindex(unit, &b);
        } else {
            r = bcm_mcast_addr_add(unit, &b);
            bcm_mcast_addr_t made;
            if (r >= 0 && bcm_mcast_port_get(unit, mc->mac, mc->vid, &made) == BCM_E_NONE) {
                known = true;
                b.l2mc_index = made.l2mc_index;
            }
        }
        if (bcmx_set_counts(BCMX_SET_DEFAULT, r)) rv = r;
    }
    return rv;
}

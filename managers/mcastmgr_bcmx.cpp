// The static multicast manager's chip: the logical-port multicast family,
// one group record per call, ports given as user-port bitmaps.
#include "lport/bcmx.h"
#include "managers/mcastmgr.h"
#include "switchapi/bcm_error.h"

namespace {

int entry_get(const uint8_t* mac, int vid, upbmp* ports) {
    bcmx_mcast_addr_t rec{};
    int rv = bcmx_mcast_port_get(mac, bcm_vlan_t(vid), &rec);
    if (rv == BCM_E_NONE) rv = lplist_to_upbmp(&rec.ports, ports);
    bcmx_mcast_addr_free(&rec);
    return rv;
}

int entry_add(const uint8_t* mac, int vid, const upbmp* ports) {
    bcmx_mcast_addr_t rec{};
    int rv = bcmx_mcast_addr_init(&rec, mac, bcm_vlan_t(vid));
    if (rv == BCM_E_NONE) rv = upbmp_to_lplist(ports, &rec.ports);
    if (rv == BCM_E_NONE) rv = bcmx_mcast_addr_add(&rec);
    bcmx_mcast_addr_free(&rec);
    return rv;
}

// The group as the chip holds it (its index and class of service), with
// exactly `ports` as the ports to add or remove.
int ports_change(int (*op)(bcmx_mcast_addr_t*), const uint8_t* mac, int vid, const upbmp* ports) {
    bcmx_mcast_addr_t rec{};
    int rv = bcmx_mcast_port_get(mac, bcm_vlan_t(vid), &rec);
    if (rv == BCM_E_NONE) {
        bcmx_lplist_clear(&rec.untagged);
        rv = upbmp_to_lplist(ports, &rec.ports);
    }
    if (rv == BCM_E_NONE) rv = op(&rec);
    bcmx_mcast_addr_free(&rec);
    return rv;
}
int ports_add(const uint8_t* mac, int vid, const upbmp* ports) { return ports_change(bcmx_mcast_port_add, mac, vid, ports); }
int ports_remove(const uint8_t* mac, int vid, const upbmp* ports) {
    return ports_change(bcmx_mcast_port_remove, mac, vid, ports);
}

int entry_remove(const uint8_t* mac, int vid) { return bcmx_mcast_addr_remove(mac, bcm_vlan_t(vid)); }

}  // namespace

const mcastmgr_chip_ops mcastmgr_chip_bcmx = {entry_get, entry_add, ports_add, ports_remove, entry_remove};

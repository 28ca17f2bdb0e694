// Handler of the Q-BRIDGE-MIB VLAN module dot1qVlan: the VLAN table through
// the VLAN manager and the ports' VLAN settings through the logical-port
// switch API.
#include <algorithm>
#include <cstring>

#include "lport/bcmx_port_prop.h"
#include "managers/portmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "snmp/bridge_prov.h"
#include "snmp/bridge_prov_internal.h"

namespace {

// A position outside 0 to count - 1 gives VLANMGR_VID_FREE, the value the callers take to mean
// that no VLAN stands there. The manager is therefore never asked for a VID beyond its table.
int vid_at(int pos) {
    return pos >= 0 && pos < vyx_vlanmgr_count_get() ? vyx_vlanmgr_index_vid_get(pos) : VLANMGR_VID_FREE;
}

// Members and untagged ports of a VLAN-table position as PortLists.
bool ports_at(int pos, uint8_t* egress, uint8_t* untagged) {
    held_upbmp m(bridge_port_count()), u(bridge_port_count());
    // VLANMGR_VID_FREE as the result marks an empty position. The output lists are then left
    // untouched, so a caller must not read them after false. Either output may be null when only
    // the other list is wanted.
    if (vyx_vlanmgr_ports_get_by_index2(pos, &m.b, &u.b) == VLANMGR_VID_FREE) return false;
    if (egress) bridge_portlist_from_upbmp(&m.b, egress);
    if (untagged) bridge_portlist_from_upbmp(&u.b, untagged);
    return true;
}

// The VLAN row of a VLAN id as it stands; the whole row cleared when its
// name cannot be read.
void row_fill(snmpprov_bridge_request* r, int vid) {
    // Starting from zero means a VID found at no table position answers with empty port lists.
    snmpprov_bridge_vlan_row row{};
    row.vid = vid;
    row.status = 1;
    char name[64] = {};
    if (vyx_vlanmgr_name_get(vid, name) != 0) {
        std::memset(r->row, 0, sizeof r->row);
        return;
    }
    // The bounded copy into a zeroed field lets a name fill it completely, in which case no
    // terminating zero follows it.
    std::memcpy(row.name, name, std::min(sizeof row.name, std::strlen(name)));
    // Port lists are read by table position, not by VID, so the table is searched for the position
    // that holds this VID.
    for (int pos = 0; pos < vyx_vlanmgr_count_get(); ++pos)
        if (vid_at(pos) == vid) ports_at(pos, row.egress, row.untagged);
    snmpprov_bridge_vlan_row_put(r, row);
}

// Creates or changes a VLAN from the block's row. Every check comes before
// the VLAN manager is asked, so a refused row leaves nothing behind.
unsigned row_apply(snmpprov_bridge_request* r) {
    snmpprov_bridge_vlan_row row{};
    snmpprov_bridge_vlan_row_get(r, &row);
    // Status 6 deletes the VLAN and uses only the VID; the row's name and port lists are not
    // looked at.
    if (row.status == 6) {
        if (vyx_vlanmgr_delete(row.vid) != 0) return bridge_fail(r);
        bridge_save("vlan");
        return 0;
    }
    // Only 1 and 4 go on to create or change. Another status, 5 for example, is answered as
    // success with nothing changed and nothing saved.
    if (row.status != 1 && row.status != 4) return 0;
    // The name field may be full: copied bounded, with room for the end.
    char name[SNMPPROV_VLAN_NAME + 1] = {};
    std::memcpy(name, row.name, SNMPPROV_VLAN_NAME);
    // A name too long for the manager is refused rather than cut. strlen stays inside the buffer
    // because its last byte is never written.
    if (std::strlen(name) > size_t(VLANMGR_NAME_MAX)) return bridge_fail(r);
    const int n = bridge_port_count();
    held_upbmp egress(n), untagged(n);
    // A bitmap without storage must be caught before the PortLists are converted into it.
    if (egress.b.bits == nullptr || untagged.b.bits == nullptr) return bridge_fail(r);
    bridge_portlist_to_upbmp(row.egress, &egress.b);
    bridge_portlist_to_upbmp(row.untagged, &untagged.b);
    if (vyx_vlanmgr_pvlan_trunk_check(row.vid, &egress.b, &untagged.b) != 0) return bridge_fail(r);
    // Untagged ports must be a subset of the egress ports: with port 3 untagged but absent from
    // the egress list, the row is refused. Ports count from 1 here.
    for (int p = 1; p <= n; ++p)
        if (upbmp_test(&untagged.b, p) && !upbmp_test(&egress.b, p)) return bridge_fail(r);
    if (vyx_vlanmgr_set(row.vid, &egress.b, &untagged.b) != 0) return bridge_fail(r);
    if (vyx_vlanmgr_name_set(row.vid, name) != 0) return bridge_fail(r);
    // The configuration is saved only once both the ports and the name have been accepted.
    bridge_save("vlan");
    return 0;
}

// For these items r->index is a port number counted from 1. It is resolved first, so an unknown
// port fails whatever the item. An op of 1 writes, and any other op reads.
unsigned port_item(snmpprov_bridge_request* r) {
    bcmx_lport_t lp;
    if (!bridge_lport(r->index, &lp)) return bridge_fail(r);
    const bool set = r->op == 1;
    switch (r->item) {
        case BR_VLAN_PVID: {
            if (!set) {
                bcm_vlan_t vid = 0;
                if (bcmx_port_untagged_vlan_get(lp, &vid) != 0) return bridge_fail(r);
                r->value = vid;
                return 0;
            }
            const int v = r->value;
            // The range test comes first, so the manager is not asked about a VID such as 4095.
            // The VLAN must exist and already have the port as a member.
            if (v < 1 || v > 4094 || vyx_vlanmgr_exists(v) != 1 || vyx_vlanmgr_port_is_member(v, r->index) != 1)
                return bridge_fail(r);
            const int rc = bcmx_port_untagged_vlan_set(lp, bcm_vlan_t(v));
            // The port manager counts ports from 0 while the request counts from 1: port 5 is
            // entry 4.
            portmgr_pvid_set(r->index - 1, v);
            bridge_save("portconf");
            return rc == 0 ? 0 : bridge_fail(r);
        }
        case BR_VLAN_ACCEPTABLE_FRAMES: {
            if (set) {
                if (bcmx_port_discard_set(lp, r->value == 2 ? BCM_PORT_DISCARD_UNTAG : BCM_PORT_DISCARD_NONE) != 0)
                    return bridge_fail(r);
                bridge_save("portconf");
                return 0;
            }
            int mode = 0;
            if (bcmx_port_discard_get(lp, &mode) != 0) return bridge_fail(r);
            // This is the inverse of the set above; a discard mode that is neither of the two
            // answers 0.
            r->value = mode == BCM_PORT_DISCARD_NONE ? 1 : mode == BCM_PORT_DISCARD_UNTAG ? 2 : 0;
            return 0;
        }
        case BR_VLAN_INGRESS_FILTERING: {
            if (set) {
                // Only 2 switches filtering off, and every other value switches it on. The read
                // below mirrors this: mode 1 answers 1, anything else 2.
                if (bcmx_port_ifilter_set(lp, r->value == 2 ? 0 : 1) != 0) return bridge_fail(r);
                bridge_save("portconf");
                return 0;
            }
            int mode = 0;
            if (bcmx_port_ifilter_get(lp, &mode) != 0) return bridge_fail(r);
            r->value = mode == 1 ? 1 : 2;
            return 0;
        }
        case BR_VLAN_PORT_GVRP: r->value = set ? r->value : 2; return 0;
        case BR_VLAN_PORT_GVRP_FAILED: r->value = 0; return 0;
        // For octet answers r->value carries the length, here six zero octets.
        case BR_VLAN_PORT_GVRP_ORIGIN:
            std::memset(r->octets, 0, 6);
            r->value = 6;
            return 0;
        default: return 0;
    }
}

}  // namespace

unsigned snmpprov_dot1qvlan_request(snmpprov_bridge_request* r) {
    const bool set = r->op == 1;
    // The range test relies on the port items being numbered consecutively from BR_VLAN_PVID to
    // BR_VLAN_PORT_GVRP_ORIGIN; a new port item has to fall between them.
    if (r->item >= BR_VLAN_PVID && r->item <= BR_VLAN_PORT_GVRP_ORIGIN) return port_item(r);
    switch (r->item) {
        case BR_VLAN_NUM_DELETES: r->value = vyx_vlanmgr_delete_count_get(); return 0;
        case BR_VLAN_NEXT_FREE:
            r->value = 0;
            // The lowest unused VID from 2 upwards wins: with 2 and 3 in use the answer is 4. VID
            // 1 is never offered, and 0 means that none is free.
            for (int vid = 2; vid <= 4094; ++vid)
                if (vyx_vlanmgr_exists(vid) == 0) {
                    r->value = vid;
                    break;
                }
            return 0;
        case BR_VLAN_CONSTRAINT_SET: r->value = 0; return 0;
        case BR_VLAN_CONSTRAINT_TYPE: r->value = 2; return 0;
        case BR_VLAN_NAME: {
            const int vid = vid_at(r->index);
            char name[64] = {};
            if (vid == VLANMGR_VID_FREE || vyx_vlanmgr_name_get(vid, name) != 0) return bridge_fail(r);
            // The name is handed over without a terminating zero, so the reader depends on the
            // length in r->value.
            const size_t n = std::min(std::strlen(name), size_t(SNMPPROV_VLAN_NAME));
            std::memcpy(r->octets, name, n);
            r->value = int32_t(n);
            return 0;
        }
        case BR_VLAN_EGRESS:
        case BR_VLAN_UNTAGGED:
            if (!ports_at(r->index, r->item == BR_VLAN_EGRESS ? r->octets : nullptr,
                          r->item == BR_VLAN_UNTAGGED ? r->octets : nullptr))
                return bridge_fail(r);
            // The octet count is rounded up to whole bytes: 26 ports give 33 / 8 = 4 octets.
            r->value = (bridge_port_count() + 7) / 8;
            return 0;
        case BR_VLAN_FORBIDDEN:
            std::memset(r->octets, 0, size_t((bridge_port_count() + 7) / 8));
            r->value = (bridge_port_count() + 7) / 8;
            return 0;
        case BR_VLAN_ROW_STATUS:
            if (set) return row_apply(r);
            if (vid_at(r->index) == VLANMGR_VID_FREE) return bridge_fail(r);
            r->value = 1;
            return 0;
        // The VID is stored even on failure, so a walk past the last position sees both the free
        // marker and status 1.
        case BR_VLAN_VID_AT: {
            const int vid = vid_at(r->index);
            r->value = vid;
            return vid == VLANMGR_VID_FREE ? 1 : 0;
        }
        case BR_VLAN_COUNT: r->value = vyx_vlanmgr_count_get(); return 0;
        // r->value is the VID on entry and the result on return, so the VID is gone afterwards.
        case BR_VLAN_EXISTS: r->value = vyx_vlanmgr_exists(r->value) == 1 ? 1 : 3; return 0;
        case BR_VLAN_ROW_GET: row_fill(r, r->value); return 0;
        case BR_VLAN_IS_MGMT: r->value = mgmt_vlan_is(r->value) ? 1 : 0; return 0;
        default:
            if (r->item >= BR_VLAN_STAT_FIRST && r->item <= BR_VLAN_STAT_LAST) r->value = 0;
            return 0;
    }
}

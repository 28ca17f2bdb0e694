// IGMP snooping's port-set helpers and port filters (shared with the DHCP
// relay; they touch only the caller's sets and the managers they ask), and
// the getters and setters of the management interfaces.
#include <cstring>

#include "core/sal.h"
#include "managers/portmgr.h"
#include "managers/trunkmgr.h"
#include "managers/vlanmgr.h"
#include "protocols/igmpsnoop/igmpsnoop_internal.h"
#include "switchapi/stg.h"

namespace {

// Bytes both sets hold.
uint32_t common_size(const upbmp* a, const upbmp* b) {
    // A null or unallocated set counts as zero bytes, which turns the operations built on this
    // into no-ops instead of crashes.
    if (!a || !b || !a->bits || !b->bits) return 0;
    return a->size < b->size ? a->size : b->size;
}

// Combines only the bytes that both sets hold. Bytes of dst beyond src keep their old value, which
// suits OR but not AND, so igmpsnoop_bmp_and clears them itself.
template <class Op>
int bmp_each(upbmp* dst, const upbmp* src, Op op) {
    const uint32_t n = common_size(dst, src);
    for (uint32_t k = 0; k < n; ++k) dst->bits[k] = op(dst->bits[k], src->bits[k]);
    return 0;
}

int nports() { return igmp_nports(); }

}  // namespace

// Ports are numbered from 1, so bit 0 of the first byte is no port and is masked out: a set whose
// only byte is 0x01 is empty. A null or unallocated set is empty too.
int igmpsnoop_bmp_is_empty(const upbmp* set) {
    if (!set || !set->bits) return 1;
    for (uint32_t k = 0; k < set->size; ++k)
        if ((k == 0 ? set->bits[k] & 0xFE : set->bits[k]) != 0) return 0;
    return 1;
}

int igmpsnoop_bmp_or(upbmp* dst, const upbmp* src) {
    return bmp_each(dst, src, [](uint8_t d, uint8_t s) { return uint8_t(d | s); });
}
int igmpsnoop_bmp_and(upbmp* dst, const upbmp* src) {
    // Bytes src does not hold have no ports to keep.
    if (dst && dst->bits && src && src->bits && src->size < dst->size)
        std::memset(dst->bits + src->size, 0, dst->size - src->size);
    return bmp_each(dst, src, [](uint8_t d, uint8_t s) { return uint8_t(d & s); });
}
// Also sets bits that stand for no port, such as bit 0: a first byte of 0x00 becomes 0xFF. Mask
// the result with a real port set before using it as one.
int igmpsnoop_bmp_not(upbmp* dst, const upbmp* src) {
    return bmp_each(dst, src, [](uint8_t, uint8_t s) { return uint8_t(~s); });
}
// Does not resize dst: if src is shorter, the rest of dst keeps its old ports.
int igmpsnoop_bmp_copy(upbmp* dst, const upbmp* src) {
    return bmp_each(dst, src, [](uint8_t, uint8_t s) { return s; });
}
int igmpsnoop_bmp_dump(const upbmp*, const char*) { return 0; }

int igmpsnoop_lplist_has_port(const bcmx_lplist_t* list, bcmx_lport_t lport) {
    if (!list || !list->ports) return 0;
    for (int k = 0; k <= list->last; ++k)
        if (list->ports[k] == lport) return 1;
    return 0;
}

// Keeps only ports in the forwarding state, so a port that is still learning is dropped as well. A
// port whose state cannot be read is logged and stays in the set.
void igmpsnoop_drop_blocked_ports(upbmp* ports) {
    for (int p = 1; p <= nports(); ++p) {
        if (!upbmp_test(ports, p)) continue;
        bcmx_lport_t lp;
        int state = 0;
        if (uport_to_ulpm(p, &lp) != 0 || bcmx_port_stp_get(lp, &state) != 0) {
            log_printf(LOG_LEVEL_WARNING, LOG_IGMPSNOOP, "failed on getting STP status at user_port %d", p);
            continue;
        }
        if (state != BCM_STG_STP_FORWARD) upbmp_remove(ports, p);
    }
}

// Leaves at most one port per trunk, so that a frame does not go out twice on the same trunk. The
// survivor is the lowest-numbered member in ports with its link up; with no such link, none stays.
// With trunk {3,4,5}, ports {3,4,9}, ingress 9 and only 4 and 5 up, 3 is removed and 4 kept.
void igmpsnoop_trunk_reduce(int ingress, upbmp* ports, upbmp* untagged) {
    for (int p = 1; p <= nports(); ++p) {
        if (!upbmp_test(ports, p)) continue;
        const int tid = trunkmgr_port_trunk_get(p);
        if (tid < 0) continue;
        upbmp members{};
        if (trunkmgr_trunk_members_get(tid, &members) != 0) continue;
        // A trunk that holds the ingress port loses all its members from the set, since sending on
        // any of them would return the frame to where it came from.
        const bool ingress_trunk = upbmp_test(&members, ingress) == 1;
        bool kept = false;
        for (int m = 1; m <= nports(); ++m) {
            // Members outside ports are passed over, so a port the caller did not ask for is never
            // picked as the survivor.
            if (!upbmp_test(&members, m) || !upbmp_test(ports, m)) continue;
            int link = 0;
            if (!ingress_trunk && !kept && portmgr_link_status_get(m, &link) == 0 && link) {
                kept = true;
                continue;
            }
            upbmp_remove(ports, m);
            upbmp_remove(untagged, m);
        }
        upbmp_free(&members);
    }
}

// Adds the fellow members of each trunked port, roughly the opposite of igmpsnoop_trunk_reduce.
// The loop walks a copy, so members added on the way are not looked up in turn. If the copy cannot
// be made, ports is unchanged and the error is returned.
int igmpsnoop_trunk_expand(upbmp* ports) {
    upbmp copy{};
    int rv = upbmp_dup(&copy, ports, nports());
    if (rv != 0) return rv;
    for (int p = 1; p <= nports(); ++p) {
        if (!upbmp_test(&copy, p)) continue;
        const int tid = trunkmgr_port_trunk_get(p);
        upbmp members{};
        if (tid < 0 || trunkmgr_trunk_members_get(tid, &members) != 0) continue;
        igmpsnoop_bmp_or(ports, &members);
        upbmp_free(&members);
    }
    upbmp_free(&copy);
    return 0;
}

// ---------------------------------------------------------------- management services

int igmpsnoop_group_count() {
    igmp_guard g;
    int n = 0;
    for (int i = 0; i < IGMP_GROUPS; ++i) n += igmp_in_use(i) ? 1 : 0;
    return n;
}

int igmpsnoop_group_get(uint8_t n, uint32_t* group, uint16_t* vid, upbmp* ports) {
    igmp_guard g;
    int seen = 0;
    for (int i = 0; i < IGMP_GROUPS; ++i) {
        // Free entries are skipped before seen is raised, so n counts from 0 over entries in use.
        // With entries 2, 7 and 9 in use, n = 1 gives entry 7.
        if (!igmp_in_use(i) || seen++ != n) continue;
        const igmp_group& e = igmp.groups[i];
        *group = e.group | IGMP_OUT_BITS;
        *vid = e.vid;
        upbmp_clear(ports);
        igmp_bmp_add(ports, &e.memberPorts);
        igmp_bmp_add(ports, &igmp.routerPorts);
        igmp_bmp_add(ports, igmp_dyn_routers(e.vid));
        return 1;
    }
    return 0;
}

int igmpsnoop_stale_group_count() {
    igmp_guard g;
    int n = 0;
    for (int i = 0; i < IGMP_GROUPS; ++i)
        if (igmp_in_use(i) && vyx_vlanmgr_exists(igmp.groups[i].vid & 0xFFF) != 1) ++n;
    return n;
}

int igmpsnoop_vlan_count() {
    igmp_guard g;
    int n = 0;
    for (const igmp_vlan_slot& s : igmp.vlans)
        if (s.vid != 0 && vyx_vlanmgr_exists(s.vid) == 1) ++n;
    return n;
}

int igmpsnoop_vlan_get(int n, uint16_t* vid, upbmp* ports) {
    igmp_guard g;
    if (n < 0 || n >= igmpsnoop_vlan_count()) return 0;
    int seen = 0;
    for (const igmp_vlan_slot& s : igmp.vlans) {
        if (s.vid == 0 || seen++ != n) continue;
        *vid = s.vid;
        upbmp_clear(ports);
        igmp_bmp_add(ports, &s.dynRouterPorts);
        return 1;
    }
    return 0;
}

// vid 0 asks for the union over all slots in use. The caller's set is cleared even when vid is out
// of range and the result is 0. A valid VLAN without a slot gives an empty set and 1.
int igmpsnoop_router_ports_get(uint16_t vid, upbmp* ports) {
    igmp_guard g;
    upbmp_clear(ports);
    if (vid >= 4095) return 0;
    if (vid == 0) {
        for (const igmp_vlan_slot& s : igmp.vlans)
            if (s.vid != 0) igmp_bmp_add(ports, &s.dynRouterPorts);
    } else {
        igmp_bmp_add(ports, igmp_dyn_routers(vid));
    }
    return 1;
}

int igmpsnoop_vlan_add(uint16_t vid) {
    igmp_guard g;
    // Rejects the two VLAN numbers that 802.1Q reserves, 0 and 4095, anything above, and a VLAN
    // that already has a slot.
    if (vid == 0 || vid >= 4095 || igmp_vlan_slot_find(vid) >= 0) return 0;
    const int s = igmp_vlan_slot_find_free();
    if (s < 0) return 0;
    igmp.vlans[s].vid = vid;
    return 1;
}

int igmpsnoop_vlan_remove(uint16_t vid) {
    igmp_guard g;
    const int s = igmp_vlan_slot_find(vid);
    if (s < 0) return 0;
    // A zero vid is what marks the slot free; its port sets stay allocated for the next VLAN that
    // uses it.
    igmp.vlans[s].vid = 0;
    return 1;
}

int igmpsnoop_vlan_flush(uint16_t vid) {
    igmp_guard g;
    const int s = igmp_vlan_slot_find(vid);
    if (s < 0) return 0;
    upbmp_clear(&igmp.vlans[s].dynRouterPorts);
    // queryPorts must go as well, or the next igmpsnoop_router_port_age would copy the flushed
    // ports back into dynRouterPorts.
    upbmp_clear(&igmp.vlans[s].queryPorts);
    // Takes the flushed router ports out of the chip entries, except where they are also members
    // or static router ports.
    igmpsnoop_hw_resync_all();
    return 1;
}

// IGMP snooping's chip side: the L2 multicast entries of the groups (through
// the logical-port multicast family), the entries kept right when trunks
// change, and the chip's IGMP trapping with its map for unknown multicast.
// Callers hold the engine's lock.
#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "chip/soc_reg_ids.h"
#include "managers/vlanmgr.h"
#include "protocols/igmpsnoop/igmpsnoop_internal.h"

namespace {

// The ports every chip entry of vid keeps: static and dynamic router ports.
void routers_of(uint16_t vid, upbmp* out) {
    // igmp_dyn_routers gives null when vid has no snooping slot, and that null is passed straight
    // on, so igmp_bmp_add has to accept a null source.
    igmp_bmp_add(out, &igmp.routerPorts);
    igmp_bmp_add(out, igmp_dyn_routers(vid));
}

// Router ports always stay in chip entries.
bool is_router_port(uint16_t vid, int port) {
    // Null when vid has no snooping slot; the static router ports then decide alone.
    const upbmp* dyn = igmp_dyn_routers(vid);
    return upbmp_test(&igmp.routerPorts, port) || (dyn && upbmp_test(dyn, port));
}

// The MAC comes from igmp.mac, so igmpsnoop_group_mac must have run for the group first. The
// number in where is only printed, to tell the call sites apart: 250 for a plain join, 231 for a
// sync.
void join_logged(uint16_t vid, bcmx_lport_t lport, int where) {
    if (!igmpsnoop_hw_join(igmp.mac, vid, lport))
        log_printf(LOG_LEVEL_WARNING, LOG_IGMPSNOOP, "#%d,Failed on join port %d in to L2MC!!", where, int(lport));
}

}  // namespace

// Writes a whole entry at once, with the VLAN's router ports merged into the given ones. The
// result is 1 whatever the chip calls return, so callers cannot learn of a failure from it.
int l2_mcast_learn(const uint8_t mac[6], uint16_t vid, const upbmp* ports) {
    held_upbmp all(igmp_nports());
    routers_of(vid, &all.b);
    igmp_bmp_add(&all.b, ports);
    bcmx_mcast_addr_t rec{};
    bcmx_mcast_addr_init(&rec, mac, vid);
    upbmp_to_lplist(&all.b, &rec.ports);
    upbmp_to_lplist(&all.b, &rec.untagged);
    bcmx_mcast_addr_add(&rec);
    bcmx_mcast_addr_free(&rec);
    bcmx_mcast_addr_t back{};
    bcmx_mcast_port_get(mac, vid, &back);
    bcmx_mcast_addr_free(&back);
    return 1;
}

// JOIN works from ports alone. PRUNE and SYNC ignore ports, which may then be null, and take the
// wanted set from igmp.summary_bmp, so the caller must fill that first through the
// igmpsnoop_summary functions. The result is 0 only when PRUNE or SYNC cannot read the chip entry.
int igmpsnoop_l2mc_update(uint8_t i, const upbmp* ports, uint8_t mode) {
    const igmp_group& g = igmp.groups[i];
    // Loads the shared igmp.mac that the chip calls below use as the entry's address.
    igmpsnoop_group_mac(g.group);
    if (mode == IGMP_L2MC_JOIN) {
        for (int p = 1; p <= igmp_nports(); ++p) {
            // Ports already in memberPorts are taken as present on the chip, so JOIN has to run
            // before the new ports are added to the group. With ports {3,5} and memberPorts {3},
            // only 5 is joined.
            if (!upbmp_test(ports, p) || upbmp_test(&g.memberPorts, p)) continue;
            join_logged(g.vid, uport_lport(p), 250);
        }
        return 1;
    }
    if (mode != IGMP_L2MC_PRUNE && mode != IGMP_L2MC_SYNC) return 1;
    bcmx_mcast_addr_t cur{};
    if (bcmx_mcast_port_get(igmp.mac, g.vid, &cur) < 0) {
        bcmx_mcast_addr_free(&cur);
        return 0;
    }
    held_lplist keep;
    upbmp_to_lplist(&igmp.summary_bmp, &keep.l);
    // The list's last field is an index, not a count, hence the <=. With {1,2,5} on the chip and
    // {2,5,7} wanted, PRUNE removes 1 and SYNC goes on to join 7.
    for (int k = 0; k <= cur.ports.last; ++k) {
        if (!igmpsnoop_lplist_has_port(&keep.l, cur.ports.ports[k])) igmpsnoop_hw_leave(igmp.mac, g.vid, cur.ports.ports[k]);
    }
    if (mode == IGMP_L2MC_SYNC) {
        // cur was read before the removals but still serves here: only ports outside keep have
        // left, and this loop asks only about ports inside it.
        for (int k = 0; k <= keep.l.last; ++k) {
            if (!igmpsnoop_lplist_has_port(&cur.ports, keep.l.ports[k])) join_logged(g.vid, keep.l.ports[k], 231);
        }
    }
    bcmx_mcast_addr_free(&cur);
    return 1;
}

int igmpsnoop_hw_join(const uint8_t mac[6], uint16_t vid, bcmx_lport_t lport) {
    // rec and members only receive what the join hands back. Both are released before the result
    // is judged, so a failed join frees them too.
    bcmx_mcast_addr_t rec{};
    bcmx_lplist_t members{};
    const int rv = bcmx_mcast_join(mac, vid, lport, &rec, &members);
    bcmx_mcast_addr_free(&rec);
    bcmx_lplist_free(&members);
    return rv > 0 ? 1 : 0;
}

int igmpsnoop_hw_leave(const uint8_t mac[6], uint16_t vid, bcmx_lport_t lport) {
    return bcmx_mcast_leave(mac, vid, lport) >= 0 ? 1 : 0;
}

int igmpsnoop_hw_remove(const uint8_t mac[6], uint16_t vid) {
    bcmx_mcast_addr_remove(mac, vid);
    bcmx_l2_addr_delete(mac, vid);
    return 1;
}

// Takes port out of the chip entry that the group at index owner stands for, unless it is a router
// port of the VLAN, which stays even when its last member leaves.
void igmpsnoop_hw_port_leave(uint8_t owner, uint8_t port) {
    const igmp_group& g = igmp.groups[owner];
    if (is_router_port(g.vid, port)) return;
    igmpsnoop_group_mac(g.group);
    igmpsnoop_hw_leave(igmp.mac, g.vid, uport_lport(port));
}

// Starts a new wanted set in the shared summary_bmp with the static router ports only. Dynamic
// ones depend on the VLAN and come in with igmpsnoop_summary_add_group; a caller that adds
// reporters instead must add them itself.
void igmpsnoop_summary_init() {
    upbmp_clear(&igmp.summary_bmp);
    igmp_bmp_add(&igmp.summary_bmp, &igmp.routerPorts);
}

void igmpsnoop_summary_add_group(uint8_t i) {
    igmp_bmp_add(&igmp.summary_bmp, &igmp.groups[i].memberPorts);
    igmp_bmp_add(&igmp.summary_bmp, igmp_dyn_routers(igmp.groups[i].vid));
}

void igmpsnoop_summary_add_reporters(uint8_t i) { igmp_bmp_add(&igmp.summary_bmp, &igmp.groups[i].reportPorts); }

// Brings each chip entry in line with the table. Groups that share a MAC key and VLAN share one
// entry, so only the owner is handled, with the members of all its sharers gathered first;
// otherwise the sync would remove ports that another group still needs.
void igmpsnoop_hw_resync_all() {
    // igmpsnoop_trunk_change_cb and igmpsnoop_vlan_flush already hold this lock when they call
    // here, so it must allow nested taking by the same thread.
    igmp_guard g;
    if (!igmp.summary_bmp.bits) return;  // off: no chip entry is the engine's
    for (int i = 0; i < IGMP_GROUPS; ++i) {
        if (!igmp_in_use(i) || !igmp_is_owner(i)) continue;
        igmpsnoop_summary_init();
        for (int j = 0; j < IGMP_GROUPS; ++j)
            if (j == i || igmp_shares_entry(i, j)) igmpsnoop_summary_add_group(uint8_t(j));
        igmpsnoop_l2mc_update(uint8_t(i), nullptr, IGMP_L2MC_SYNC);
    }
}

// ---------------------------------------------------------------- trunks

void igmpsnoop_trunk_change_cb(const trunkmgr_cb* record) {
    igmp_guard g;
    // The table is corrected first and the chip is then synced from it. Events of other kinds
    // return early, without a resync.
    switch (record->event) {
        case TRUNKMGR_EVENT_CREATE: igmpDB_trunk_update(&record->members, 1, nullptr, 0); break;
        case TRUNKMGR_EVENT_DELETE: igmpDB_trunk_update(nullptr, 0, &record->members, 1); break;
        case TRUNKMGR_EVENT_MODIFY: igmpDB_trunk_update(&record->members, 1, &record->old_members, 1); break;
        default: return;
    }
    igmpsnoop_hw_resync_all();
}

// Replays each trunk that can be read as if it had just been created, then syncs the chip once at
// the end rather than after each trunk.
void igmpsnoop_trunk_resync() {
    bool any = false;
    const int count = trunkmgr_trunk_count_get();
    for (int t = 0; t < count; ++t) {
        upbmp members{};
        if (trunkmgr_trunk_members_get(t, &members) != 0) continue;
        igmpDB_trunk_update(&members, 1, nullptr, 0);
        upbmp_free(&members);
        any = true;
    }
    if (any) igmpsnoop_hw_resync_all();
}

// ---------------------------------------------------------------- chip trapping

int igmpsnoop_trap_enable() {
    // A failure here leaves both the trapping switch and the unknown-multicast map untouched.
    if (bcmx_igmp_snooping_init() < 0) return -16;
    bcmx_igmp_snooping_enable_set(1);
    igmpsnoop_mlf_set(&igmp.routerPorts);
    return 0;
}

int igmpsnoop_trap_disable() {
    // Undoes igmpsnoop_trap_enable in reverse order: the map goes off before the trapping.
    igmpsnoop_mlf_set(nullptr);
    bcmx_igmp_snooping_enable_set(0);
    return 0;
}

// A null set turns the map off; an empty but non-null set keeps it on with no ports in it.
void igmpsnoop_mlf_set(const upbmp* ports) {
    uint32_t bitmap[2] = {0, 0};
    if (ports) {
        for (int p = 1; p <= igmp_nports(); ++p) {
            int unit = 0;
            bcm_port_t port = 0;
            if (!upbmp_test(ports, p) || bcmx_lport_to_unit_port(uport_lport(p), &unit, &port) != 0) continue;
            // The map is indexed by chip port, not user port. Chip port 37 sets bit 5 of
            // bitmap[1]; ports outside 0..63 do not fit and are left out.
            if (port >= 0 && port < 64) bitmap[port / 32] |= 1u << (port % 32);
        }
    }
    for (int unit = 0; unit < soc_ndev; ++unit) igmpsnoop_mlf_write(unit, bitmap, ports ? 1 : 0);
}

// Writes the map before setting its enable bit, so the chip does not start using a stale map. When
// disabling, the map register is left as it is. The first negative driver result ends the work and
// is returned.
int igmpsnoop_mlf_write(int unit, const uint32_t bitmap[2], int enable) {
    if (!SOC_UNIT_VALID(unit)) return -4;
    const drv_services_t* s = DRV_SERVICES(unit);
    if (enable) {
        uint32_t reg[2] = {0, 0};
        uint32_t map[2] = {bitmap[0], bitmap[1]};
        const int len = s->reg_length_get(unit, MLF_DROP_MAPr);
        if (len < 0) return len;
        const uint32_t addr = s->reg_addr(unit, MLF_DROP_MAPr, 0, 0);
        int rv = s->reg_field_set(unit, MLF_DROP_MAPr, reg, MLF_FWD_MAPf, map);
        if (rv < 0) return rv;
        rv = s->reg_write(unit, addr, reg, len);
        if (rv < 0) return rv;
    }
    uint32_t ctl[2] = {0, 0};
    uint32_t on = enable ? 1 : 0;
    const int len = s->reg_length_get(unit, NEW_CONTROLr);
    if (len < 0) return len;
    const uint32_t addr = s->reg_addr(unit, NEW_CONTROLr, 0, 0);
    // This register has other fields besides the enable bit, so it is read, changed and written
    // back; the map register above is built from zero instead.
    int rv = s->reg_read(unit, addr, ctl, len);
    if (rv < 0) return rv;
    rv = s->reg_field_set(unit, NEW_CONTROLr, ctl, MLF_FM_ENf, &on);
    if (rv < 0) return rv;
    return s->reg_write(unit, addr, ctl, len);
}

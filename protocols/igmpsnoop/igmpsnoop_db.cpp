// IGMP snooping's group database: groups with their member and reporting
// ports, the pending-leave list, and the dynamic router ports learnt from
// queries. Callers hold the engine's lock.
#include "protocols/igmpsnoop/igmpsnoop_internal.h"

bool igmp_shares_entry(int i, int j) {
    const igmp_group& a = igmp.groups[i];
    const igmp_group& b = igmp.groups[j];
    return igmp_in_use(i) && igmp_in_use(j) && igmp_key(a.group) == igmp_key(b.group) &&
           (a.vid & 0xFFF) == (b.vid & 0xFFF);
}

int igmp_vlan_slot_find(uint16_t vid) {
    // VID 0 marks a free slot; searching for it would return an unused slot as a match.
    if (vid == 0) return -1;
    for (int s = 0; s < IGMP_VLAN_SLOTS; ++s)
        if (igmp.vlans[s].vid == vid) return s;
    return -1;
}

int igmp_vlan_slot_find_free() {
    for (int s = 0; s < IGMP_VLAN_SLOTS; ++s)
        if (igmp.vlans[s].vid == 0) return s;
    return -1;
}

// Null for a VLAN without a slot. igmp_bmp_add ignores a null source, so the result can be passed
// straight to it.
const upbmp* igmp_dyn_routers(uint16_t vid) {
    const int s = igmp_vlan_slot_find(vid);
    return s < 0 ? nullptr : &igmp.vlans[s].dynRouterPorts;
}

void igmp_bmp_add(upbmp* dst, const upbmp* src) {
    if (dst && src) igmpsnoop_bmp_or(dst, src);
}

bool igmp_bmp_has_any(const upbmp* a, const upbmp* b) {
    if (!a || !b || !a->bits || !b->bits) return false;
    const uint32_t n = a->size < b->size ? a->size : b->size;
    for (uint32_t k = 0; k < n; ++k) {
        const uint8_t both = a->bits[k] & b->bits[k];
        // Ports count from 1, so bit 0 of the first byte stands for no port and must not count as
        // a match.
        if ((k == 0 ? both & 0xFE : both) != 0) return true;
    }
    return false;
}

namespace {

// The entry owning the chip entry that entry i uses, or -1.
int owner_of(int i) {
    if (igmp_is_owner(i)) return i;
    // Among groups sharing a chip entry, the one flagged IGMP_OWNER stands for it, and the entry
    // is updated through that group's index.
    for (int j = 0; j < IGMP_GROUPS; ++j)
        if (j != i && igmp_shares_entry(i, j) && igmp_is_owner(j)) return j;
    return -1;
}

void ports_add_both(igmp_group& g, const upbmp* ports) {
    igmp_bmp_add(&g.memberPorts, ports);
    igmp_bmp_add(&g.reportPorts, ports);
}

// The pending-leave record of (vid, group, port) and the one before it in
// the list (IGMP_LEAVE_END when it is the head); -1 when there is none.
int leave_find(uint16_t vid, uint32_t group, int port, uint8_t* prev) {
    uint8_t before = IGMP_LEAVE_END;
    // The end mark is not a valid index, so the bound check also ends the walk and covers an empty
    // list.
    for (uint8_t k = igmp.leaveHead; k < IGMP_LEAVES; k = igmp.leaves[k].next) {
        const igmp_leave& l = igmp.leaves[k];
        if (l.vid == vid && l.group == group && l.port == port) {
            if (prev) *prev = before;
            return k;
        }
        before = k;
    }
    return -1;
}

// In the ranges igmpsnoop_param_set accepts, the product is at most 20 * 200 = 4000, well within
// 16 bits.
uint16_t leave_countdown() { return uint16_t(igmp.lmq_count * igmp.lmq_interval); }

}  // namespace

int igmpDB_group_find(uint16_t vid, uint32_t group) {
    for (int i = 0; i < IGMP_GROUPS; ++i) {
        const igmp_group& g = igmp.groups[i];
        // The XOR leaves the bits that differ. Masking out IGMP_OWNER lets a plain group address
        // match whether or not the entry owns its chip entry.
        if (igmp_in_use(i) && ((g.group ^ group) & ~IGMP_OWNER) == 0 && (g.vid & 0xFFF) == (vid & 0xFFF)) return i;
    }
    return -1;
}

// Returns 1 when the ports are recorded, 0 when the group is new and the table is full; nothing
// has changed then.
int igmpDB_group_join(uint16_t vid, uint32_t group, const upbmp* ports) {
    const int found = igmpDB_group_find(vid, group);
    if (found >= 0) {
        const int owner = owner_of(found);
        if (owner >= 0) igmpsnoop_l2mc_update(uint8_t(owner), ports, IGMP_L2MC_JOIN);
        ports_add_both(igmp.groups[found], ports);
        return 1;
    }
    int i = 0;
    while (i < IGMP_GROUPS && igmp_in_use(i)) ++i;
    if (i == IGMP_GROUPS) return 0;
    igmp_group& g = igmp.groups[i];
    g.group = group | IGMP_IN_USE | IGMP_OWNER;
    g.vid = vid;
    int owner = -1;
    // Entry i must already hold its group, VID and in-use flag here, because igmp_shares_entry
    // tests both sides. It also carries the owner flag provisionally, hence the j != i test.
    for (int j = 0; j < IGMP_GROUPS && owner < 0; ++j)
        if (j != i && igmp_shares_entry(i, j) && igmp_is_owner(j)) owner = j;
    if (owner >= 0) {
        // The chip entry exists already: the new group's ports join it
        // there (creating it again would keep only its old ports).
        g.group &= ~IGMP_OWNER;
        igmpsnoop_l2mc_update(uint8_t(owner), ports, IGMP_L2MC_JOIN);
    } else {
        igmpsnoop_group_mac(group);
        l2_mcast_learn(igmp.mac, vid, ports);
        // With the proxy on, reports are not forwarded as they arrive. This flag makes
        // igmpsnoop_rx_frame pass on the report that created a new chip entry, and it is cleared
        // there.
        if (igmp.proxy) igmp.proxyForwardNext = 1;
    }
    ports_add_both(g, ports);
    return 1;
}

void igmpDB_group_zero(int i) {
    igmp_group& g = igmp.groups[i];
    g.group = 0;
    g.vid = 0;
    upbmp_clear(&g.memberPorts);
    upbmp_clear(&g.reportPorts);
}

// Only copies: j keeps its sets until the caller zeroes it.
void igmpDB_ports_move(int i, int j) {
    igmpsnoop_bmp_copy(&igmp.groups[i].memberPorts, &igmp.groups[j].memberPorts);
    igmpsnoop_bmp_copy(&igmp.groups[i].reportPorts, &igmp.groups[j].reportPorts);
}

// Slot i can still be in use afterwards. If slot 3 owns a chip entry shared with 7 and 9, removing
// 3 prunes the entry, moves group 7 into slot 3 as the new owner and frees slot 7; slot 9 stays as
// it is.
void igmpDB_group_remove(uint8_t i) {
    if (i >= IGMP_GROUPS) return;
    int successor = -1;
    const bool owner = igmp_in_use(i) && igmp_is_owner(i);
    if (owner) {
        igmpsnoop_summary_init();
        for (int j = 0; j < IGMP_GROUPS; ++j) {
            if (j == i || !igmp_shares_entry(i, j)) continue;
            igmpsnoop_summary_add_group(uint8_t(j));
            if (successor < 0) successor = j;
        }
        igmpsnoop_l2mc_update(i, nullptr, IGMP_L2MC_PRUNE);
    }
    if (successor < 0) {
        if (owner) {
            // The MAC is built in the shared igmp.mac from the slot's address, so the chip entry
            // has to be removed before the slot is zeroed.
            igmpsnoop_group_mac(igmp.groups[i].group);
            igmpsnoop_hw_remove(igmp.mac, igmp.groups[i].vid);
        }
        igmpDB_group_zero(i);
        return;
    }
    igmpDB_group_take_over(i, successor);
}

// i and j must differ, since j is zeroed last. Setting the owner flag keeps the chip entry owned
// after its former owner is overwritten.
void igmpDB_group_take_over(int i, int j) {
    igmp.groups[i].group = igmp.groups[j].group | IGMP_IN_USE | IGMP_OWNER;
    igmp.groups[i].vid = igmp.groups[j].vid;
    igmpDB_ports_move(i, j);
    igmpDB_group_zero(j);
}

// ---------------------------------------------------------------- pending leaves

void igmpDB_leave_unlink(uint8_t index, uint8_t prev) {
    // prev must be the record's current predecessor, as leave_find reports it, or IGMP_LEAVE_END
    // for the head.
    if (prev == IGMP_LEAVE_END) {
        igmp.leaveHead = igmp.leaves[index].next;
    } else {
        igmp.leaves[prev].next = igmp.leaves[index].next;
    }
    // Group 0 makes the record free for igmpDB_leave_start. The link is lost too, so a caller
    // walking the list must read next beforehand.
    igmp.leaves[index] = igmp_leave{0, 0, 0, 0, IGMP_LEAVE_END};
}

int igmpDB_leave_start(uint16_t vid, uint32_t group, const upbmp* ports) {
    if (igmpDB_group_find(vid, group) < 0) return 0;
    for (int p = 1; p <= igmp_nports(); ++p) {
        if (!upbmp_test(ports, p)) continue;
        int k = leave_find(vid, group, p, nullptr);
        // A repeated leave reuses its record and only restarts the countdown, so a port is never
        // listed twice for one group and VLAN.
        if (k < 0) {
            k = 0;
            while (k < IGMP_LEAVES && igmp.leaves[k].group != 0) ++k;
            // With no free record the remaining ports are skipped; those handled earlier keep
            // their countdowns.
            if (k == IGMP_LEAVES) return 0;
            igmp.leaves[k] = igmp_leave{group, vid, uint8_t(p), 0, igmp.leaveHead};
            igmp.leaveHead = uint8_t(k);
        }
        igmp.leaves[k].countdown = leave_countdown();
    }
    return 1;
}

int igmpDB_leave_cancel(uint16_t vid, uint32_t group, const upbmp* ports) {
    for (int p = 1; p <= igmp_nports(); ++p) {
        if (!upbmp_test(ports, p)) continue;
        uint8_t prev = IGMP_LEAVE_END;
        const int k = leave_find(vid, group, p, &prev);
        if (k < 0) return 0;
        igmpDB_leave_unlink(uint8_t(k), prev);
    }
    return 1;
}

int igmpDB_leave_restart(uint16_t vid, uint32_t group) {
    for (uint8_t k = igmp.leaveHead; k < IGMP_LEAVES; k = igmp.leaves[k].next) {
        // A query for group 0 restarts nothing, because listed records have a non-zero group.
        if (igmp.leaves[k].vid == vid && igmp.leaves[k].group == group) igmp.leaves[k].countdown = leave_countdown();
    }
    return 1;
}

// ---------------------------------------------------------------- router ports

int igmpsnoop_router_port_learn(int port, uint16_t vid) {
    // Storing VID 0 would leave the claimed slot looking free.
    if (vid == 0 || port < 1 || port > igmp_nports()) return 0;
    int s = igmp_vlan_slot_find(vid);
    if (s < 0) {
        s = igmp_vlan_slot_find_free();
        if (s < 0) return 0;
        igmp.vlans[s].vid = vid;
    }
    igmp_vlan_slot& slot = igmp.vlans[s];
    upbmp_add(&slot.queryPorts, port);
    // queryPorts is marked on every query, but the chip is reprogrammed only when the port is new
    // to the VLAN's router set, as the resync goes through every group.
    if (!upbmp_test(&slot.dynRouterPorts, port)) {
        upbmp_add(&slot.dynRouterPorts, port);
        igmpsnoop_hw_resync_all();
    }
    return 1;
}

// ---------------------------------------------------------------- trunks

void igmpDB_trunk_update(const upbmp* add_ports, int add, const upbmp* old_ports, int remove) {
    const int n = igmp_nports();
    for (int i = 0; i < IGMP_GROUPS; ++i) {
        if (!igmp_in_use(i)) continue;
        igmp_group& g = igmp.groups[i];
        held_upbmp members(n), reporters(n);
        if (add) {
            // The copies are taken before the removal so that membership survives a trunk change.
            // With old ports {3,4}, new ports {3,5} and members {3,4}, removal empties the set,
            // yet the copy still meets port 3 and the group gets {3,5}.
            igmpsnoop_bmp_copy(&members.b, &g.memberPorts);
            igmpsnoop_bmp_copy(&reporters.b, &g.reportPorts);
        }
        if (remove) {
            for (int p = 1; p <= n; ++p) {
                if (!upbmp_test(old_ports, p)) continue;
                upbmp_remove(&g.memberPorts, p);
                upbmp_remove(&g.reportPorts, p);
            }
        }
        if (add) {
            if (igmp_bmp_has_any(&members.b, add_ports)) igmp_bmp_add(&g.memberPorts, add_ports);
            if (igmp_bmp_has_any(&reporters.b, add_ports)) igmp_bmp_add(&g.reportPorts, add_ports);
        }
    }
}

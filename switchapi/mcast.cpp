// Multicast groups: the group's address-table entry, its members in the
// multicast port-bitmap table and the per-unit usage table of indexes.
#include "switchapi/mcast.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/mcast.h"
#include "chip/soc_control.h"
#include "core/sal.h"
#include "switchapi/common.h"
#include "switchapi/l2.h"
#include "switchapi/robo_unit.h"

namespace {

// Size in 32-bit words of an address-table entry as passed to the driver. Functions that search
// keep two such buffers on the stack: `key`, built from the caller's record, and `found`, the
// entry the search read back.
constexpr int ENTRY_WORDS = 3;
// Driver operation flags: by MAC and VID, static entries.
constexpr uint32_t MCAST_OP_BY_KEY = 0x6;
// Added to the by-key flag when a leave empties a group and its entry is deleted.
constexpr uint32_t MCAST_OP_STATIC = 0x40;
constexpr uint32_t BMP_WRITE = 0;  // write the members only

// State of one unit. The mutex is made by the first successful init and outlives both a later init
// and the reset; only `init` is cleared.
struct mcast_unit {
    int init;
    // Serialises the read-modify-writes of a group's members.
    sal_mutex_t lock;
};
// Static storage starts zeroed, so a unit counts as not initialised and has no mutex until
// bcm_robo_mcast_init has run.
mcast_unit mcast_units[BCM_UNITS_MAX];

// The range test comes first because it guards both array accesses. With `flag_only` the index
// usage table is not required, only the init flag; port add uses this form.
int check_init(int unit, bool flag_only = false) {
    if (unit < 0 || unit >= BCM_UNITS_MAX || !mcast_units[unit].init) return BCM_E_INIT;
    if (!flag_only && bcm_mcast_index_table[unit].use == nullptr) return BCM_E_INIT;
    return BCM_E_NONE;
}

// Holds the unit's mutex for a scope, so each early return on a driver error releases it. The
// constructor indexes the unit array unchecked: construct it only after check_init has accepted
// the unit.
class mcast_lock {
public:
    explicit mcast_lock(int unit) : m_(mcast_units[unit].lock) {
        if (m_) sal_mutex_take(m_, sal_mutex_FOREVER);
    }
    ~mcast_lock() {
        if (m_) sal_mutex_give(m_);
    }
    mcast_lock(const mcast_lock&) = delete;
    mcast_lock& operator=(const mcast_lock&) = delete;

private:
    sal_mutex_t m_;
};

// Builds the group entry of a record and searches it.
int group_search(int unit, bcm_mcast_addr_t* rec, uint32_t* key, uint32_t* found, uint32_t flags) {
    // The entry is built from the whole record, so the MAC and VLAN must be set in `rec` before
    // the call.
    int rv = DRV_SERVICES(unit)->mcast_entry_set(unit, key, rec);
    if (rv < 0) return rv;
    // A hit comes back as BCM_E_EXISTS, not as 0, and a miss as BCM_E_NOT_FOUND. Callers must test
    // for these two before treating a result as a failure.
    return DRV_SERVICES(unit)->mem_search(unit, DRV_MEM_ARL, key, found, nullptr, flags);
}

// The group of an address and VLAN: its record in `rec`, searched by key.
int group_find(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_mcast_addr_t* rec, uint32_t* key, uint32_t* found) {
    // This overwrites the whole record, so anything the caller had in `rec`, members and index
    // included, is gone before the search.
    bcm_mcast_addr_init(rec, mac, vid);
    return group_search(unit, rec, key, found, MCAST_OP_BY_KEY);
}

void not_found_msg() { soc_cm_debug(DK_ARL, "[bcm.mcast]MC MAC address + VID not found\n"); }

// For a multicast group the destination field of the entry holds the group's index in the
// multicast table, not a set of ports. Only the first word read is used.
int entry_index_get(int unit, uint32_t* entry, int* index) {
    uint32_t v[2] = {0, 0};
    int rv = DRV_SERVICES(unit)->mem_field_get(unit, DRV_MEM_ARL, DRV_MEM_FIELD_DEST_BITMAP, entry, v);
    if (rv < 0) return rv;
    *index = int(v[0]);
    return BCM_E_NONE;
}

// Deletes a group's entry after its last member left.
int group_entry_delete(int unit, uint32_t* found, uint32_t flags) {
    int rv = DRV_SERVICES(unit)->mem_delete(unit, DRV_MEM_ARL, found, flags);
    if (rv < 0) {
        soc_cm_debug(DK_ERR, "ERROR in deleting mcast entry from ARL Table\n");
        // The driver's own code is replaced here, so callers see every failed delete as
        // BCM_E_INTERNAL.
        return BCM_E_INTERNAL;
    }
    return BCM_E_NONE;
}

}  // namespace

// Resets every field before setting the key, so no old members or index survive. `mac` must point
// to six readable bytes; it is not checked for null.
void bcm_mcast_addr_init(bcm_mcast_addr_t* mcaddr, const uint8_t* mac, bcm_vlan_t vid) {
    api_trace(DK_L2TABLE, "bcm_mcast_addr_init");
    *mcaddr = bcm_mcast_addr_t{};
    std::memcpy(mcaddr->mac, mac, 6);
    mcaddr->vid = vid;
}

// Can be called again on a running unit: the old usage table is freed and a new one is sized from
// the device's multicast group count.
int bcm_robo_mcast_init(int unit) {
    if (unit < 0 || unit >= BCM_UNITS_MAX || !SOC_UNIT_VALID(unit)) return BCM_E_UNIT;
    bcm_mcast_index_table_t& tab = bcm_mcast_index_table[unit];
    if (tab.use) {
        sal_free(tab.use);
        tab.use = nullptr;
        tab.count = 0;
    }
    api_trace(DK_L2TABLE, "bcm_robo_mcast_init");
    uint32_t n = 0;
    int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_MCAST_NUM, &n);
    if (rv < 0) return rv;
    tab.use = static_cast<int*>(sal_alloc(size_t(n) * sizeof(int), "L2MC"));
    if (!tab.use) return BCM_E_MEMORY;
    tab.count = int(n);
    rv = DRV_SERVICES(unit)->mcast_init(unit);
    if (rv < 0) return rv;
    // Cleared after the driver's init, so all indexes start with a usage of 0 whatever the
    // allocation or that init left there.
    std::memset(tab.use, 0, size_t(n) * sizeof(int));
    mcast_unit& mu = mcast_units[unit];
    // Created once and reused by later inits, so an existing mutex is not leaked or replaced.
    if (!mu.lock) {
        mu.lock = sal_mutex_create("bcm_mcast");
        if (!mu.lock) return BCM_E_MEMORY;
    }
    // Set last: on a first init, other calls get BCM_E_INIT until the table, the driver and the
    // mutex are all ready.
    mu.init = 1;
    return BCM_E_NONE;
}

// Installs a new group with the members in `pbmp`. For a group that exists nothing is written and
// `pbmp` is ignored; only the index decides the result. With the group at index 5, a request for
// 5, 0 or a negative index returns BCM_E_NONE, and one for 7 returns BCM_E_EXISTS.
int bcm_robo_mcast_addr_add(int unit, bcm_mcast_addr_t* mcaddr) {
    if (int rv = check_init(unit); rv < 0) return rv;
    api_trace(DK_L2TABLE, "bcm_robo_mcast_addr_add");
    if (!mcaddr) return BCM_E_PARAM;
    mcast_lock lock(unit);
    uint32_t key[ENTRY_WORDS], found[ENTRY_WORDS] = {0, 0, 0};
    // The exact-key search: with the replace flag the driver answers the
    // slot an insert would take, not whether the group exists.
    int rv = group_search(unit, mcaddr, key, found, MCAST_OP_BY_KEY);
    if (rv == BCM_E_NOT_FOUND) return DRV_SERVICES(unit)->mcast_bmp_set(unit, key, mcaddr->pbmp, DRV_MCAST_INDEX_ADD);
    if (rv != BCM_E_EXISTS) return rv;
    int index = 0;
    rv = entry_index_get(unit, found, &index);
    if (rv < 0) return rv;
    // A negative index counts as 0, which means no particular index is asked for.
    const int want = mcaddr->l2mc_index < 0 ? 0 : mcaddr->l2mc_index;
    // A group is added once: its ports change by join, leave and port add
    // and remove, and it never moves to another index while it exists.
    if (index == want || want == 0) return BCM_E_NONE;
    return BCM_E_EXISTS;
}

// Removes the group whatever members it still has.
int bcm_robo_mcast_addr_remove(int unit, const uint8_t* mac, bcm_vlan_t vid) {
    if (int rv = check_init(unit); rv < 0) return rv;
    api_trace(DK_L2TABLE, "bcm_robo_mcast_addr_remove");
    if (!mac) return BCM_E_PARAM;
    mcast_lock lock(unit);
    bcm_mcast_addr_t rec;
    uint32_t key[ENTRY_WORDS], found[ENTRY_WORDS] = {0, 0, 0};
    int rv = group_find(unit, mac, vid, &rec, key, found);
    if (rv != BCM_E_EXISTS) return rv < 0 ? rv : BCM_E_NOT_FOUND;
    // The index is released before the address entry goes. If the release fails, the entry is
    // still there and a repeated call can find the group again.
    rv = DRV_SERVICES(unit)->mcast_bmp_set(unit, found, 0, DRV_MCAST_INDEX_REMOVE);
    if (rv < 0) return rv;
    rv = bcm_l2_addr_delete(unit, mac, vid);
    return rv < 0 ? rv : BCM_E_NONE;
}

// Searches with a local record, so `mcaddr` is left untouched when the group is missing. On a hit
// it is filled in two reads: the entry first, then the members from the port-bitmap table.
int bcm_robo_mcast_port_get(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_mcast_addr_t* mcaddr) {
    if (int rv = check_init(unit); rv < 0) return rv;
    api_trace(DK_L2TABLE, "bcm_robo_mcast_port_get");
    if (!mac || !mcaddr) return BCM_E_PARAM;
    bcm_mcast_addr_t rec;
    uint32_t key[ENTRY_WORDS], found[ENTRY_WORDS] = {0, 0, 0};
    int rv = group_find(unit, mac, vid, &rec, key, found);
    if (rv == BCM_E_NOT_FOUND) {
        not_found_msg();
        return rv;
    }
    if (rv != BCM_E_EXISTS) return rv;
    rv = DRV_SERVICES(unit)->mcast_entry_get(unit, mcaddr, found);
    if (rv < 0) return rv;
    mcaddr->pbmp = 0;
    rv = DRV_SERVICES(unit)->mcast_bmp_get(unit, found, &mcaddr->pbmp);
    if (rv < 0) return rv;
    soc_cm_debug(DK_L2TABLE, "bcm_robo_mcast_port_get(): mc_pbmp=0x%x\n", SOC_PBMP_WORD_GET(mcaddr->pbmp, 0));
    return BCM_E_NONE;
}

// Adds one port, creating the group if needed. `mcaddr` is purely output: the search overwrites
// it, and it ends up describing the group. Success is BCM_MCAST_JOIN_UPDATED or
// BCM_MCAST_JOIN_ADDED, so callers should not compare with BCM_E_NONE.
int bcm_robo_mcast_join(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_port_t port, bcm_mcast_addr_t* mcaddr) {
    if (int rv = check_init(unit); rv < 0) return rv;
    api_trace(DK_L2TABLE, "bcm_robo_mcast_join");
    if (!mac || !mcaddr) return BCM_E_PARAM;
    // The member bitmap has bits for ports 0 to 63 only.
    if (port < 0 || port > 63) {
        soc_cm_debug(DK_L2TABLE | DK_ERR, "Error in bcm_mcast_join, port bitmap is empty.\n");
        return BCM_E_PARAM;
    }
    mcast_lock lock(unit);
    uint32_t key[ENTRY_WORDS], found[ENTRY_WORDS] = {0, 0, 0};
    int rv = group_find(unit, mac, vid, mcaddr, key, found);
    if (rv == BCM_E_EXISTS) {
        rv = DRV_SERVICES(unit)->mcast_entry_get(unit, mcaddr, found);
        if (rv < 0) return rv;
        rv = DRV_SERVICES(unit)->mcast_bmp_get(unit, found, &mcaddr->pbmp);
        if (rv < 0) return rv;
        // Existing members are kept: with 0x5 (ports 0 and 2), joining port 3 gives 0xD. Joining a
        // port that is already a member changes nothing and still reports an update.
        mcaddr->pbmp |= SOC_PBMP_PORT(port);
        rv = DRV_SERVICES(unit)->mcast_entry_set(unit, found, mcaddr);
        if (rv < 0) return rv;
        rv = DRV_SERVICES(unit)->mcast_bmp_set(unit, found, mcaddr->pbmp, BMP_WRITE);
        if (rv < 0) return rv;
        return BCM_MCAST_JOIN_UPDATED;
    }
    if (rv != BCM_E_NOT_FOUND) return rv < 0 ? rv : BCM_E_INTERNAL;
    mcaddr->pbmp = SOC_PBMP_PORT(port);
    mcaddr->l2mc_index = 0;
    // The key built by the search predates the port and index set just above, so it is built again
    // before the insert.
    rv = DRV_SERVICES(unit)->mcast_entry_set(unit, key, mcaddr);
    if (rv < 0) return rv;
    rv = DRV_SERVICES(unit)->mcast_bmp_set(unit, key, mcaddr->pbmp, DRV_MCAST_INDEX_ADD);
    if (rv < 0) return rv;
    // Report the index the group got.
    int index = 0;
    // A failed read here is not an error, since the group is already installed; the reported index
    // then stays 0.
    if (entry_index_get(unit, key, &index) == BCM_E_NONE) mcaddr->l2mc_index = index;
    return BCM_MCAST_JOIN_ADDED;
}

// Takes one port out and deletes the group when none is left. From members 0xC, leaving port 3
// writes 0x4 and returns BCM_MCAST_LEAVE_UPDATED; leaving port 2 next gives 0 and returns
// BCM_MCAST_LEAVE_DELETED. A missing group has its own result, BCM_MCAST_LEAVE_NOTFOUND.
int bcm_robo_mcast_leave(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_port_t port) {
    if (int rv = check_init(unit); rv < 0) return rv;
    api_trace(DK_L2TABLE, "bcm_robo_mcast_leave");
    if (!mac) return BCM_E_PARAM;
    mcast_lock lock(unit);
    bcm_mcast_addr_t rec;
    uint32_t key[ENTRY_WORDS], found[ENTRY_WORDS] = {0, 0, 0};
    int rv = group_find(unit, mac, vid, &rec, key, found);
    if (rv == BCM_E_NOT_FOUND) return BCM_MCAST_LEAVE_NOTFOUND;
    if (rv != BCM_E_EXISTS) return rv < 0 ? rv : BCM_E_INTERNAL;
    rv = DRV_SERVICES(unit)->mcast_entry_get(unit, &rec, found);
    if (rv < 0) return rv;
    rv = DRV_SERVICES(unit)->mcast_bmp_get(unit, found, &rec.pbmp);
    if (rv < 0) return rv;
    // A port outside the bitmap has no bit to clear, so the members stay as read.
    if (port >= 0 && port < 64) rec.pbmp &= ~SOC_PBMP_PORT(port);
    rv = DRV_SERVICES(unit)->mcast_entry_set(unit, key, &rec);
    if (rv < 0) return rv;
    if (rec.pbmp != 0) {
        rv = DRV_SERVICES(unit)->mcast_bmp_set(unit, found, rec.pbmp, BMP_WRITE);
        if (rv < 0) return rv;
        return BCM_MCAST_LEAVE_UPDATED;
    }
    rv = DRV_SERVICES(unit)->mcast_bmp_set(unit, found, 0, DRV_MCAST_INDEX_REMOVE);
    if (rv < 0) return rv;
    rv = group_entry_delete(unit, found, MCAST_OP_BY_KEY | MCAST_OP_STATIC);
    if (rv < 0) return rv;
    return BCM_MCAST_LEAVE_DELETED;
}

namespace {

// Shared body of port add and port remove. `mcaddr->pbmp` is the set of ports to change, not the
// new membership, and the record is not updated with the result. Unlike a join, adding never
// creates a group: a missing one gives BCM_E_NOT_FOUND.
int port_change(int unit, bcm_mcast_addr_t* mcaddr, bool add) {
    mcast_lock lock(unit);
    uint32_t key[ENTRY_WORDS], found[ENTRY_WORDS] = {0, 0, 0};
    int rv = group_search(unit, mcaddr, key, found, MCAST_OP_BY_KEY);
    if (rv == BCM_E_NOT_FOUND) {
        not_found_msg();
        return rv;
    }
    if (rv != BCM_E_EXISTS) return rv < 0 ? rv : BCM_E_INTERNAL;
    soc_pbmp_t members = 0;
    rv = DRV_SERVICES(unit)->mcast_bmp_get(unit, found, &members);
    if (rv < 0) return rv;
    if (add) return DRV_SERVICES(unit)->mcast_bmp_set(unit, found, members | mcaddr->pbmp, BMP_WRITE);
    // Ports that are not members are ignored. From members 0x6, removing 0x2 writes 0x4; removing
    // 0x6 leaves 0, so the index is released and the entry deleted below.
    members &= ~mcaddr->pbmp;
    if (members != 0) {
        rv = DRV_SERVICES(unit)->mcast_bmp_set(unit, found, members, BMP_WRITE);
        return rv < 0 ? rv : BCM_E_NONE;
    }
    rv = DRV_SERVICES(unit)->mcast_bmp_set(unit, found, 0, DRV_MCAST_INDEX_REMOVE);
    if (rv < 0) return rv;
    return group_entry_delete(unit, found, MCAST_OP_BY_KEY);
}

}  // namespace

// Checks the init flag only, as the change does not read the usage table here.
int bcm_robo_mcast_port_add(int unit, bcm_mcast_addr_t* mcaddr) {
    if (int rv = check_init(unit, true); rv < 0) return rv;
    api_trace(DK_L2TABLE, "bcm_robo_mcast_port_add");
    if (!mcaddr) return BCM_E_PARAM;
    return port_change(unit, mcaddr, true);
}

// Removing the last members also deletes the group, so a later port add needs the group to be
// added again.
int bcm_robo_mcast_port_remove(int unit, bcm_mcast_addr_t* mcaddr) {
    if (int rv = check_init(unit); rv < 0) return rv;
    api_trace(DK_L2TABLE, "bcm_robo_mcast_port_remove");
    if (!mcaddr) return BCM_E_PARAM;
    return port_change(unit, mcaddr, false);
}

// Looks the key up in the general address table first. Index 0 is no wildcard here, unlike in
// bcm_robo_mcast_addr_add: for a group at index 5, asking for 0 returns BCM_E_EXISTS.
int bcm_robo_mcast_addr_add_w_l2mcindex(int unit, bcm_mcast_addr_t* mcaddr) {
    if (int rv = check_init(unit); rv < 0) return rv;
    soc_cm_debug(DK_L2TABLE, "BCM API : bcm_robo_mcast_addr_add_w_l2mcindex().. \n");
    if (!mcaddr) return BCM_E_PARAM;
    bcm_l2_addr_t l2;
    int rv = bcm_l2_addr_get(unit, mcaddr->mac, mcaddr->vid, &l2);
    // Any lookup failure, not just a miss, goes on to the plain add, which does its own search and
    // takes the mutex itself.
    if (rv < 0) return bcm_mcast_addr_add(unit, mcaddr);
    // The key belongs to an entry that is not multicast; it is left alone.
    if (!(l2.flags & BCM_L2_MCAST)) return BCM_E_EXISTS;
    if (mcaddr->l2mc_index >= 0 && l2.l2mc_index == mcaddr->l2mc_index) return BCM_E_NONE;
    // The key is held under another index: the group stays where it is.
    return BCM_E_EXISTS;
}

// The group is chosen by MAC and VLAN; the index in the record is not compared. An entry that is
// not multicast is reported as not found and kept.
int bcm_robo_mcast_addr_remove_w_l2mcindex(int unit, bcm_mcast_addr_t* mcaddr) {
    if (int rv = check_init(unit); rv < 0) return rv;
    api_trace(DK_L2TABLE, "bcm_robo_mcast_addr_remove_w_l2mcindex");
    if (!mcaddr) return BCM_E_PARAM;
    bcm_l2_addr_t l2;
    int rv = bcm_l2_addr_get(unit, mcaddr->mac, mcaddr->vid, &l2);
    if (rv < 0) return rv;
    if (!(l2.flags & BCM_L2_MCAST)) return BCM_E_NOT_FOUND;
    return bcm_mcast_addr_remove(unit, mcaddr->mac, mcaddr->vid);
}

// Drops the software state of all units without calling the driver. The mutexes stay for the next
// init, which is needed before the calls above work again.
void bcm_robo_mcast_reset() {
    for (int u = 0; u < BCM_UNITS_MAX; u++) {
        mcast_units[u].init = 0;
        bcm_mcast_index_table_t& tab = bcm_mcast_index_table[u];
        if (tab.use) sal_free(tab.use);
        tab.use = nullptr;
        tab.count = 0;
    }
}

// The functions from here on hold no logic: each passes its arguments through BCM_DISPATCH and
// returns the result. Checks and locking are done in the implementation.
int bcm_mcast_addr_add(int unit, bcm_mcast_addr_t* mcaddr) { return BCM_DISPATCH(mcast_addr_add, unit, mcaddr); }
int bcm_mcast_addr_add_w_l2mcindex(int unit, bcm_mcast_addr_t* mcaddr) {
    return BCM_DISPATCH(mcast_addr_add_w_l2mcindex, unit, mcaddr);
}
int bcm_mcast_addr_remove(int unit, const uint8_t* mac, bcm_vlan_t vid) {
    return BCM_DISPATCH(mcast_addr_remove, unit, mac, vid);
}
int bcm_mcast_addr_remove_w_l2mcindex(int unit, bcm_mcast_addr_t* mcaddr) {
    return BCM_DISPATCH(mcast_addr_remove_w_l2mcindex, unit, mcaddr);
}
// Must succeed before the other group calls, which otherwise return BCM_E_INIT in the
// implementation above.
int bcm_mcast_init(int unit) { return BCM_DISPATCH(mcast_init, unit); }
int bcm_mcast_join(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_port_t port, bcm_mcast_addr_t* mcaddr) {
    return BCM_DISPATCH(mcast_join, unit, mac, vid, port, mcaddr);
}
int bcm_mcast_leave(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_port_t port) {
    return BCM_DISPATCH(mcast_leave, unit, mac, vid, port);
}
int bcm_mcast_port_add(int unit, bcm_mcast_addr_t* mcaddr) { return BCM_DISPATCH(mcast_port_add, unit, mcaddr); }
int bcm_mcast_port_get(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_mcast_addr_t* mcaddr) {
    return BCM_DISPATCH(mcast_port_get, unit, mac, vid, mcaddr);
}
int bcm_mcast_port_remove(int unit, bcm_mcast_addr_t* mcaddr) {
    return BCM_DISPATCH(mcast_port_remove, unit, mcaddr);
}

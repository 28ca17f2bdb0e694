// The VLAN manager's table of VLANs: creation, membership, deletion, the
// change records delivered on "bcmDPC", and the VLAN mode with VLAN 1's
// set-up for it. The chip follows the table through the logical-port VLAN
// API; every change of the table happens under "VLANMGR".
#include <cstring>

#include "core/log.h"
#include "core/sal_dpc.h"
#include "core/settings.h"
#include "managers/managers.h"
#include "managers/vlanmgr_internal.h"

namespace vlanmgr {

// Entries 0 to count - 1 are in ascending order of vid, with VLAN 1 at index 0; the others hold
// VLANMGR_VID_FREE. Creating or deleting a VLAN shifts entries, so an index is good only while
// "VLANMGR" is held.
entry table[VLANMGR_MAX];
// An entry names its record here by number, so shifting entries does not move the port lists or
// the name.
info_rec infos[VLANMGR_MAX];
std::atomic<uint16_t> count{0};
std::atomic<uint32_t> mode{VLANMGR_MODE_1Q};
// One list per user port, port p at index p - 1; null in 802.1Q mode.
bcmx_lplist_t* egress = nullptr;
// set_ports holds this lock while it calls vyx_vlanmgr_hw_create, which takes it again, so it has
// to be one that the same thread can take twice.
sal_mutex_t lock = nullptr;

namespace {

constexpr uint32_t GROUP_SWITCHING = 0x0000fffe;

struct handler_node {
    handler_node* next;
    vlanmgr_handler_fn handler;
};
handler_node* handlers = nullptr;
sal_mutex_t cb_lock = nullptr;  // "VLANMGR CB": the handler list and deliveries
std::atomic<uint32_t> delete_counter{0};

bool valid_vid(int vid) { return vid >= 1 && vid <= 4094; }

int mode_limit() { return mode.load() == VLANMGR_MODE_1Q ? VLANMGR_MAX : VLANMGR_PVLAN_MAX; }

bool bmp_equal(const upbmp& a, const upbmp& b) {
    uint32_t n = a.size > b.size ? a.size : b.size;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t x = i < a.size && a.bits ? a.bits[i] : 0;
        uint8_t y = i < b.size && b.bits ? b.bits[i] : 0;
        if (x != y) return false;
    }
    return true;
}

// ---------------------------------------------------------------- change records

void record_free(vlanmgr_cb* cb) {
    upbmp_free(&cb->members);
    upbmp_free(&cb->untagged);
    upbmp_free(&cb->old_members);
    upbmp_free(&cb->old_untagged);
    sal_free(cb);
}

// On "bcmDPC": every handler in list order, then the record is freed.
void deliver(void* owner, void*, void*, void*, void*) {
    auto* cb = static_cast<vlanmgr_cb*>(owner);
    // The lock is held through the calls, so no node can be freed under the walk, and an
    // unregister from another thread waits until the delivery ends.
    guard g(cb_lock);
    for (handler_node* n = handlers; n; n = n->next) n->handler(cb);
    record_free(cb);
}

bool bmp_dup(upbmp* dst, const upbmp* src) { return upbmp_dup(dst, src, ports()) == 0; }

// Announces a change of entry index: event 1 and 3 with the new lists m and
// u, event 2 with the entry's own. The record is queued on "bcmDPC"; a
// change that cannot be announced (no memory, queue full) is not.
void announce(uint32_t event, int index, const upbmp* m, const upbmp* u) {
    // Has to run before the caller overwrites or releases the record, which still holds the old
    // lists at this point.
    info_rec& r = rec_of(index);
    if (event == VLANMGR_EV_MODIFY && bmp_equal(*m, r.members) && bmp_equal(*u, r.untagged)) return;
    if (event == VLANMGR_EV_DELETE) {
        m = &r.members;
        u = &r.untagged;
    }
    auto* cb = static_cast<vlanmgr_cb*>(sal_alloc(sizeof(vlanmgr_cb), "vlanmgr cb"));
    if (!cb) return;
    *cb = vlanmgr_cb{};
    // The change record was zeroed first, so record_free can handle one with only some of its
    // bitmaps allocated.
    bool ok = bmp_dup(&cb->members, m) && bmp_dup(&cb->untagged, u);
    if (ok && event == VLANMGR_EV_MODIFY) ok = bmp_dup(&cb->old_members, &r.members) && bmp_dup(&cb->old_untagged, &r.untagged);
    if (!ok) {
        record_free(cb);
        return;
    }
    cb->event = event;
    // The vid is copied now because the entry may have moved or gone by the time deliver runs.
    cb->vid = table[index].vid;
    cb->reserved = 0;
    if (sal_dpc(deliver, cb, nullptr, nullptr, nullptr, nullptr) != 0) record_free(cb);
}

// ---------------------------------------------------------------- chip updates

// A logical port list initialised empty, freed at the end of its scope.
struct port_list {
    bcmx_lplist_t l{};
    int rv;
    port_list() { rv = bcmx_lplist_init(&l, ports(), 0); }
    ~port_list() { bcmx_lplist_free(&l); }
    port_list(const port_list&) = delete;
    port_list& operator=(const port_list&) = delete;
};

// The checks a port must pass before it leaves VLAN vid: not its PVID
// (-13), not in a static multicast group of the VLAN (-18), still in
// another VLAN (-15).
int leave_check(int vid, int p) {
    if (portmgr_pvid_get(p - 1) == vid) return BCM_E_BADID;
    if (mcastmgr_vlan_port_is_member(vid, p)) return BCM_E_PORT;
    const int n = count.load();
    // A port that passed the two tests above may leave only if some other VLAN still has it: if
    // VLAN 10 is its single VLAN, leaving 10 gives BCM_E_CONFIG.
    for (int i = 0; i < n; ++i) {
        if (table[i].valid && table[i].vid != vid && upbmp_test(&rec_of(i).members, p)) return BCM_E_NONE;
    }
    return BCM_E_CONFIG;
}

// Brings the chip's VLAN vid from record r's lists to m and u. A port that
// changes its tagging is removed and added back; leaving ports are checked
// first (unless forced), so a refusal leaves the chip untouched.
int apply_lists(int vid, const info_rec& r, upbmp* m, const upbmp* u, bool force) {
    // l1 collects the ports to remove or add, l2 those to add untagged. Take old members 1, 2, 3
    // with 1 untagged, and new members 2, 3, 4 with 2 untagged. Port 1 is checked and removed;
    // port 2 goes into both lists, is removed, and stays listed for the add; port 4 joins l1. The
    // final call adds 2 and 4, with only 2 untagged, and port 3 is not touched.
    port_list l1, l2;
    if (l1.rv < 0) return l1.rv;
    if (l2.rv < 0) return l2.rv;
    const int n = ports();
    for (int p = 1; p <= n; ++p) {
        if (!upbmp_test(&r.members, p) || upbmp_test(m, p)) continue;
        if (!force) {
            int rv = leave_check(vid, p);
            if (rv == BCM_E_BADID) {
                // m is reduced to the one port that was refused, the first found whose PVID is
                // this VLAN, so that the caller can tell which it was.
                upbmp_clear(m);
                upbmp_add(m, p);
            }
            if (rv < 0) return rv;
        }
        bcmx_lplist_add(&l1.l, uport_lport(p));
    }
    if (!bcmx_lplist_is_empty(&l1.l)) {
        if (bcmx_vlan_port_remove(uint16_t(vid), l1.l) < 0)
            log_text(LOG_LEVEL_WARNING, LOG_VLAN, "Set Vlan : bcmx_vlan_port_remove failed");
        // The leaving ports must be out of l1 before it is filled again, or the final add would
        // put them back.
        bcmx_lplist_clear(&l1.l);
    }
    for (int p = 1; p <= n; ++p) {
        if (upbmp_test(&r.untagged, p) && !upbmp_test(u, p) && upbmp_test(m, p)) bcmx_lplist_add(&l1.l, uport_lport(p));
    }
    for (int p = 1; p <= n; ++p) {
        if (!upbmp_test(u, p) || upbmp_test(&r.untagged, p)) continue;
        bcmx_lplist_add(&l2.l, uport_lport(p));
        bcmx_lplist_add(&l1.l, uport_lport(p));
    }
    // l1 is not cleared after this call: the same ports are added back below with their new
    // tagging. A failed removal is only logged; the result is that of the add.
    if (bcmx_vlan_port_remove(uint16_t(vid), l1.l) < 0)
        log_text(LOG_LEVEL_WARNING, LOG_VLAN, "Set Vlan : bcmx_vlan_port_remove failed");
    for (int p = 1; p <= n; ++p) {
        if (upbmp_test(m, p) && !upbmp_test(&r.members, p)) bcmx_lplist_add(&l1.l, uport_lport(p));
    }
    int rv = bcmx_vlan_port_add(uint16_t(vid), l1.l, l2.l);
    if (rv < 0) log_text(LOG_LEVEL_WARNING, LOG_VLAN, "Set Vlan : bcmx_vlan_port_add failed");
    return rv;
}

// Creates or changes VLAN vid to exactly m and u; name_mode 0 keeps the
// name, 1 empties it, 2 stores `name`.
int set_ports(int vid, upbmp* m, const upbmp* u, bool force, int name_mode, const char* name) {
    for (int p = 1; p <= ports(); ++p) {
        if (upbmp_test(u, p) && !upbmp_test(m, p)) return BCM_E_PARAM;
    }
    guard g;
    int index = find(vid);
    uint32_t event = VLANMGR_EV_MODIFY;
    int rv;
    if (index >= 0) {
        rv = apply_lists(vid, rec_of(index), m, u, force);
        if (rv < 0) return rv;
        if (name_mode == 1) name_store(rec_of(index), nullptr);
    } else {
        rv = vyx_vlanmgr_hw_create(vid);
        if (rv < 0) return rv;
        index = find(vid);
        if (index < 0) return BCM_E_FAIL;
        name_store(rec_of(index), nullptr);
        // The new record's lists are empty, so every port of m counts as joining and no leave
        // check runs.
        rv = apply_lists(vid, rec_of(index), m, u, force);
        if (rv < 0) return rv;
        event = VLANMGR_EV_CREATE;
    }
    // announce reads the old lists from the record, so the copies have to come after it.
    announce(event, index, m, u);
    upbmp_copy(&rec_of(index).members, m);
    upbmp_copy(&rec_of(index).untagged, u);
    if (name_mode == 2) name_store(rec_of(index), name);
    return rv;
}

bool name_too_long(const char* name) { return name && std::strlen(name) > size_t(VLANMGR_NAME_MAX); }

// VLAN 1 as mode m needs it: every user port a member (untagged in 802.1Q
// mode), the CPU port a tagged member, and every port's egress mask open
// to the CPU and every user port.
int default_create(int m) {
    bcmx_vlan_control_set(bcmVlanSharedID, 1);
    bcmx_vlan_control_set(bcmVlanShared, m);
    const int n = ports();
    info_rec& v1 = infos[table[0].info];
    if (m == VLANMGR_MODE_1Q) {
        name_store(v1, nullptr);
        if (egress) {
            for (int p = 0; p < n; ++p) bcmx_lplist_free(&egress[p]);
            sal_free(egress);
            egress = nullptr;
        }
    } else {
        name_store(v1, "Default");
        if (!egress) {
            egress = static_cast<bcmx_lplist_t*>(sal_alloc(sizeof(bcmx_lplist_t) * size_t(n > 0 ? n : 1), "VLAN MGR"));
            if (egress) std::memset(static_cast<void*>(egress), 0, sizeof(bcmx_lplist_t) * size_t(n > 0 ? n : 1));
        }
        for (int p = 0; egress && p < n; ++p) {
            bcmx_lplist_init(&egress[p], n, 0);
            cpu_ports(&egress[p]);
            for (int q = 1; q <= n; ++q) bcmx_lplist_add(&egress[p], uport_lport(q));
        }
    }
    port_list all, users;
    // all holds the CPU port and users does not, so the add below takes the CPU port as tagged.
    // Removing the ports first lets the add set their tagging afresh.
    cpu_ports(&all.l);
    for (int p = 1; p <= n; ++p) {
        bcmx_lplist_add(&all.l, uport_lport(p));
        bcmx_lplist_add(&users.l, uport_lport(p));
    }
    for (int p = 1; p <= n; ++p) vyx_vlanmgr_egress_mask_set(p, &all.l);
    bcmx_vlan_port_remove(1, all.l);
    bcmx_vlan_port_add(1, all.l, users.l);
    for (int p = 1; p <= n; ++p) {
        upbmp_add(&v1.members, p);
        if (m == VLANMGR_MODE_1Q) upbmp_add(&v1.untagged, p);
    }
    return 0;
}

}  // namespace

int find(int vid) {
    const int n = count.load();
    for (int i = 0; i < n; ++i)
        if (table[i].valid && table[i].vid == vid) return i;
    return -1;
}

// Hands out the lowest free record with two empty bitmaps and an empty name. used is set only once
// both bitmaps are allocated, so a failure leaves the record free; -1 stands both for no free
// record and for no memory.
int record_take(int limit) {
    for (int r = 0; r < limit && r < VLANMGR_MAX; ++r) {
        if (infos[r].used) continue;
        upbmp_free(&infos[r].members);
        upbmp_free(&infos[r].untagged);
        if (upbmp_alloc(&infos[r].members, ports()) != 0) return -1;
        if (upbmp_alloc(&infos[r].untagged, ports()) != 0) {
            upbmp_free(&infos[r].members);
            return -1;
        }
        infos[r].used = 1;
        name_store(infos[r], nullptr);
        return r;
    }
    return -1;
}

void record_release(int r) {
    infos[r].used = 0;
    upbmp_free(&infos[r].members);
    upbmp_free(&infos[r].untagged);
}

void entry_remove(int index) {
    const int n = count.load();
    // Closes the gap and keeps the vid order: with 4 entries and index 1, entries 2 and 3 move
    // down to 1 and 2, slot 3 becomes free and count becomes 3. The record has to be released
    // first, since the entry holds its number.
    for (int i = index; i + 1 < n; ++i) table[i] = table[i + 1];
    table[n - 1] = entry{0, 0, uint16_t(VLANMGR_VID_FREE)};
    count = uint16_t(n - 1);
}

int bmp_copy_out(upbmp* out, const upbmp* src) {
    // Frees what out held, so out has to be zeroed or hold a bitmap from upbmp_alloc.
    upbmp_free(out);
    if (upbmp_alloc(out, ports()) != 0) return BCM_E_MEMORY;
    upbmp_copy(out, src);
    return BCM_E_NONE;
}

void name_store(info_rec& r, const char* name) {
    // Zeroing the whole array matters because vyx_vlanmgr_name_get copies all of it, not just the
    // part up to the terminator.
    std::memset(r.name, 0, sizeof r.name);
    if (name) std::strncpy(r.name, name, VLANMGR_NAME_MAX);
}

int cpu_ports(bcmx_lplist_t* list) { return bcmx_port_lplist_populate(list, BCMX_PORT_LP_CPU); }

void egress_reset(int port) {
    if (!egress || port < 1 || port > ports()) return;
    cpu_ports(&egress[port - 1]);
}

}  // namespace vlanmgr

using namespace vlanmgr;

void vyx_vlanmgr_init() {
    for (int i = 0; i < VLANMGR_MAX; ++i) {
        table[i] = entry{0, 0, uint16_t(VLANMGR_VID_FREE)};
        record_release(i);
        std::memset(infos[i].name, 0, sizeof infos[i].name);
    }
    // VLAN 1 takes entry 0 and record 0, and vyx_vlanmgr_delete refuses to remove it; the loops in
    // vyx_vlanmgr_delete_all that start at 1 rely on this. No chip call is made for it here.
    table[0] = entry{1, 0, 1};
    infos[0].used = 1;
    upbmp_alloc(&infos[0].members, ports());
    upbmp_alloc(&infos[0].untagged, ports());
    count = 1;
    mode = VLANMGR_MODE_1Q;
    delete_counter = 0;
    egress = nullptr;
    if (!lock && !(lock = sal_mutex_create("VLANMGR")))
        log_text(LOG_LEVEL_ERROR, LOG_VLAN, "VLAN MGR mutex create failed!");
    if (!cb_lock && !(cb_lock = sal_mutex_create("VLANMGR CB")))
        log_text(LOG_LEVEL_ERROR, LOG_VLAN, "VLAN MGR CB mutex create failed!");
}

void vyx_vlanmgr_reset() {
    {
        guard g;
        if (egress) {
            for (int p = 0; p < ports(); ++p) bcmx_lplist_free(&egress[p]);
            sal_free(egress);
            egress = nullptr;
        }
        for (int i = 0; i < VLANMGR_MAX; ++i) {
            table[i] = entry{0, 0, uint16_t(VLANMGR_VID_FREE)};
            record_release(i);
        }
        count = 0;
        mode = VLANMGR_MODE_1Q;
        delete_counter = 0;
    }
    // "VLANMGR" is released before this lock is taken, so the two are not held together here.
    guard g(cb_lock);
    while (handlers) {
        handler_node* n = handlers;
        handlers = n->next;
        sal_free(n);
    }
}

int vyx_vlanmgr_count_get() { return count.load(); }

int vyx_vlanmgr_exists(int vid) {
    guard g;
    return find(vid) >= 0 ? 1 : 0;
}

int vyx_vlanmgr_vid_get(int index) {
    if (index < 0 || index >= VLANMGR_MAX) return VLANMGR_VID_FREE;
    guard g;
    return table[index].valid ? table[index].vid : VLANMGR_VID_FREE;
}

int vyx_vlanmgr_index_vid_get(int index) {
    if (index < 0 || index >= VLANMGR_MAX) return VLANMGR_VID_FREE;
    guard g;
    // Reads the vid without looking at valid, unlike vyx_vlanmgr_vid_get.
    return table[index].vid;
}

int vyx_vlanmgr_hw_create(int vid) {
    if (vid < 2 || vid > 4094) return BCM_E_BADID;
    guard g;
    const int n = count.load();
    if (n >= VLANMGR_MAX) return BCM_E_FULL;
    // Finds the place that keeps the vids ascending: with 1, 10 and 30 in the table, 20 gets index
    // 2 and 30 moves to 3. A duplicate is met before any larger vid, so the early break cannot
    // miss one.
    int at = n;
    for (int i = 0; i < n; ++i) {
        if (table[i].valid && table[i].vid == vid) return BCM_E_EXISTS;
        if (table[i].vid > vid) {
            at = i;
            break;
        }
    }
    // The record is taken before the chip is asked, so a shortage leaves the chip alone and a chip
    // failure only needs the record released.
    int r = record_take(mode_limit());
    if (r < 0) return BCM_E_FAIL;
    int rv = bcmx_vlan_create(uint16_t(vid));
    if (rv < 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_VLAN, "bcmx_vlan_create failed: %s", bcm_errmsg(rv));
        record_release(r);
        return rv;
    }
    for (int i = n; i > at; --i) table[i] = table[i - 1];
    // The record number is cut to 8 bits, so VLANMGR_MAX may not exceed 256. The VLAN starts
    // without ports, and its creation is not announced here; set_ports does that for the VLANs it
    // creates.
    table[at] = entry{1, uint8_t(r), uint16_t(vid)};
    count = uint16_t(n + 1);
    return BCM_E_NONE;
}

int vyx_vlanmgr_set(int vid, upbmp* members, const upbmp* untagged) {
    if (!valid_vid(vid)) return BCM_E_BADID;
    return set_ports(vid, members, untagged, false, 0, nullptr);
}

int vyx_vlanmgr_set_named(const vyx_vlan_named_t* rec, int force) {
    if (!valid_vid(rec->vid)) return BCM_E_BADID;
    if (name_too_long(rec->name)) return BCM_E_FAIL;
    held_upbmp m(ports()), u(ports());
    vyx_vlanmgr_lports_to_upbmp(rec->members, &m.b);
    vyx_vlanmgr_lports_to_upbmp(rec->untagged, &u.b);
    int rv = set_ports(rec->vid, &m.b, &u.b, force != 0, rec->name ? 2 : 1, rec->name);
    // Hands the refused port that apply_lists left in the bitmap back through the caller's own
    // list.
    if (rv == BCM_E_BADID && rec->members) upbmp_to_lplist(&m.b, rec->members);
    return rv;
}

int vyx_vlanmgr_name_set(int vid, const char* name) {
    if (!valid_vid(vid)) return BCM_E_BADID;
    if (name_too_long(name)) return BCM_E_FAIL;
    guard g;
    int index = find(vid);
    // An unknown VLAN or a null name changes nothing, yet still returns BCM_E_NONE.
    if (index >= 0 && name) name_store(rec_of(index), name);
    return BCM_E_NONE;
}

int vyx_vlanmgr_name_get(int vid, char* name) {
    if (!valid_vid(vid)) return BCM_E_BADID;
    guard g;
    int index = find(vid);
    // The whole array is copied, so the buffer has to be that large. For an unknown VLAN it is
    // left as it was, again with BCM_E_NONE.
    if (index >= 0) std::memcpy(name, rec_of(index).name, sizeof rec_of(index).name);
    return BCM_E_NONE;
}

int vyx_vlanmgr_ports_get(int vid, upbmp* members, upbmp* untagged) {
    guard g;
    int index = find(vid);
    if (index < 0) return BCM_E_NOT_FOUND;
    // Both outputs are replaced and then belong to the caller. If the second copy fails, the first
    // stays allocated and is still the caller's to free.
    int rv = bmp_copy_out(members, &rec_of(index).members);
    if (rv == 0) rv = bmp_copy_out(untagged, &rec_of(index).untagged);
    return rv;
}

namespace {
// Copies of entry index's lists and its vid, or 4095 with nothing
// allocated when `usable` says the entry holds no VLAN.
int ports_by_index(int index, upbmp* members, upbmp* untagged, bool (*usable)(const entry&)) {
    if (index < 0 || index >= VLANMGR_MAX) return VLANMGR_VID_FREE;
    guard g;
    if (!usable(table[index])) return VLANMGR_VID_FREE;
    if (bmp_copy_out(members, &rec_of(index).members) != 0) return VLANMGR_VID_FREE;
    if (bmp_copy_out(untagged, &rec_of(index).untagged) != 0) {
        upbmp_free(members);
        return VLANMGR_VID_FREE;
    }
    return table[index].vid;
}
}  // namespace

int vyx_vlanmgr_ports_get_by_index(int index, upbmp* members, upbmp* untagged) {
    return ports_by_index(index, members, untagged, [](const entry& e) { return e.valid != 0; });
}

int vyx_vlanmgr_ports_get_by_index2(int index, upbmp* members, upbmp* untagged) {
    return ports_by_index(index, members, untagged, [](const entry& e) { return e.vid != VLANMGR_VID_FREE; });
}

int vyx_vlanmgr_port_is_member(int vid, int port) {
    guard g;
    int index = find(vid);
    return index >= 0 && upbmp_test(&rec_of(index).members, port) ? 1 : 0;
}

int vyx_vlanmgr_delete(int vid) {
    if (vid == 1) return BCM_E_FAIL;
    // Management would be cut off with its VLAN.
    if (mgmt_vlan_is(vid)) return BCM_E_BUSY;
    guard g;
    int index = find(vid);
    if (index < 0) return BCM_E_NONE;
    int rv = bcmx_vlan_destroy(uint16_t(vid));
    if (rv < 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_VLAN, "Delete Vlan : bcmx_vlan_destroy vid = %d failed", vid);
        return rv;
    }
    // The order matters: announce copies the lists before the release frees them, and the release
    // needs the entry's record number before entry_remove overwrites it.
    announce(VLANMGR_EV_DELETE, index, nullptr, nullptr);
    record_release(table[index].info);
    entry_remove(index);
    ++delete_counter;
    return BCM_E_NONE;
}

int vyx_vlanmgr_delete_all() {
    guard g;
    const int n = count.load();
    if (mode.load() == VLANMGR_MODE_1Q) {
        delete_counter = 0;
        // VLAN 1 at index 0 stays. A chip failure is only logged and the entry goes all the same,
        // whereas vyx_vlanmgr_delete keeps the entry.
        for (int i = 1; i < n; ++i) {
            if (table[i].vid == VLANMGR_VID_FREE) continue;
            if (bcmx_vlan_destroy(table[i].vid) < 0)
                log_printf(LOG_LEVEL_WARNING, LOG_VLAN, "Delete Vlan : bcmx_vlan_destroy vid = %d failed", int(table[i].vid));
            announce(VLANMGR_EV_DELETE, i, nullptr, nullptr);
            table[i] = entry{0, 0, uint16_t(VLANMGR_VID_FREE)};
        }
        for (int r = 1; r < VLANMGR_MAX; ++r) record_release(r);
    } else {
        // In the other modes only the table is cleared: there is no chip call and no change
        // record, and delete_counter stays. VLAN 1 loses its members too, which default_create
        // puts back during a change of mode.
        upbmp_clear(&infos[table[0].info].members);
        for (int i = 1; i < VLANMGR_PVLAN_MAX; ++i) {
            if (i < n && table[i].valid) record_release(table[i].info);
            table[i] = entry{0, 0, uint16_t(VLANMGR_VID_FREE)};
        }
    }
    count = 1;
    return BCM_E_NONE;
}

int vyx_vlanmgr_delete_count_get() { return int(delete_counter.load()); }

int vyx_vlanmgr_default_vid_get() {
    uint16_t vid = 0;
    int rv = bcmx_vlan_default_get(&vid);
    return rv < 0 ? rv : vid;
}

int vyx_vlanmgr_lports_to_upbmp(const bcmx_lplist_t* list, upbmp* bmp) {
    upbmp_clear(bmp);
    int set = 0;
    for (int i = 0; list && i <= list->last; ++i) {
        int u = 0;
        if (ulpm_to_uport(list->ports[i], &u) != 0) continue;
        // Counts list entries, not distinct ports: a port listed twice adds 2 while setting one
        // bit.
        if (upbmp_add(bmp, u) == 0) ++set;
    }
    return set;
}

int vyx_vlanmgr_mode_get() { return int(mode.load()); }

int vyx_vlanmgr_mode_set(int m, int save) {
    if (save) mcastmgr_delete_all();
    if (m != int(mode.load())) {
        // Before "VLANMGR": the trunk manager takes "TRUNKMGR".
        trunkmgr_trunk_clear_all();
        // mode still has its old value here, so the table is cleared by the rules of the mode
        // being left.
        vyx_vlanmgr_delete_all();
    }
    int rv;
    {
        guard g;
        rv = default_create(m);
        // A chip without an ingress filter answers "unavailable" for every
        // port: the mode has changed all the same, so that is no failure.
        for (int p = 1; p <= ports(); ++p) {
            const int r = bcmx_port_ifilter_set(uport_lport(p), m == VLANMGR_MODE_1Q ? 1 : 0);
            if (r < 0 && r != BCM_E_UNAVAIL && rv >= 0) rv = r;
        }
        // The new mode is stored even when a port's filter failed, since VLAN 1 has been rebuilt
        // for it by then. Only the first failure is returned.
        mode = uint32_t(m);
    }
    if (save) {
        // The user's change of mode: the VLANs it removed may have held
        // management or the relay. (A settings load rebuilds the table
        // first and puts the CPU port back at its end.)
        cpu_port_vlans_refresh();
        settings_save_group(GROUP_SWITCHING);
    }
    return rv;
}

int vyx_vlanmgr_handler_register(vlanmgr_handler_fn handler) {
    guard g(cb_lock);
    // tail points at the link to fill, so an empty list needs no special case. The walk to the end
    // also finds a handler that is already registered, which is not added twice.
    handler_node** tail = &handlers;
    for (; *tail; tail = &(*tail)->next)
        if ((*tail)->handler == handler) return BCM_E_NONE;
    auto* n = static_cast<handler_node*>(sal_alloc(sizeof(handler_node), "vlanmgr_handler"));
    if (!n) return BCM_E_MEMORY;
    *n = handler_node{nullptr, handler};
    *tail = n;
    return BCM_E_NONE;
}

int vyx_vlanmgr_handler_unregister(vlanmgr_handler_fn handler) {
    guard g(cb_lock);
    // pp is the link that leads to the node, so removing the first one also updates handlers. An
    // unknown handler is no error.
    for (handler_node** pp = &handlers; *pp; pp = &(*pp)->next) {
        if ((*pp)->handler != handler) continue;
        handler_node* n = *pp;
        *pp = n->next;
        sal_free(n);
        break;
    }
    return BCM_E_NONE;
}

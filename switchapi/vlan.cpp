// VLANs: the unit's VLAN list and the chip's 802.1Q VLAN table.
#include "switchapi/vlan.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/mem.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/helpers.h"
#include "core/sal.h"
#include "switchapi/common.h"
#include "switchapi/init.h"
#include "switchapi/robo_unit.h"

namespace {

// The VLAN table through the memory services, and its entry fields.
constexpr uint32_t VLAN_MEM = DRV_MEM_VLAN;
constexpr uint32_t VLAN_F_MSPT_ID = 0x1000c;
constexpr uint32_t VLAN_F_FORWARD_MAP = 0x1000d;
constexpr uint32_t VLAN_F_UNTAG_MAP = 0x1000e;
// The MAC-to-VLAN table and its entry fields.
constexpr uint32_t MAC2VLAN_MEM = 0x10009;
constexpr uint32_t MAC2VLAN_F_MAC = 0x10000;
constexpr uint32_t MAC2VLAN_F_VID = 0x10001;
constexpr uint32_t MAC2VLAN_F_PRIORITY = 0x10006;
constexpr uint32_t MAC2VLAN_F_VALID = 0x10007;

constexpr int VLAN_ENTRY_WORDS = 3;  // entries travel in three-word slots
constexpr uint32_t PORT_PROP_VLAN_PREFER_MAC = 51;
constexpr uint32_t VLAN_CTRL_SEL_TRANSLATE = 6;
constexpr uint32_t VLAN_CTRL_SEL_IGNORE_TAG = 9;

// New nodes go to the front, so the list runs from newest to oldest and is not sorted by VID.
struct vlist_t {
    bcm_vlan_t vid;
    vlist_t* next;
};

// The software record of a unit's VLANs. Create, destroy and the port operations go by this list,
// not by the chip's table, to decide whether a VLAN exists.
struct vlan_info_t {
    // After init this VLAN is in the list: vlan_default_record_set accepts listed VLANs alone and
    // vlan_destroy_entry refuses to remove the default.
    bcm_vlan_t defl;
    vlist_t* list;
    // Length of the list, kept by the callers of vlist_insert and vlist_delete. vlan_list_build
    // sizes its array from it, so a missed update trips the assertions there.
    int count;
};
vlan_info_t vlan_info[BCM_UNITS_MAX];

const char* const FILE_NAME = "vlan";

// Holds the unit's "bcm_config_lock" (created on first use) for a scope.
class config_lock {
public:
    // If there is still no mutex after the attempt to create one, the scope runs without it.
    // Scopes nest on one thread: bcm_robo_vlan_destroy_all holds the lock while bcm_vlan_destroy
    // takes it again, so this relies on a mutex that its owner can take twice.
    explicit config_lock(int unit) {
        if (bcm_robo_config_lock(unit) == nullptr) _bcm_robo_config_lock_init(unit);
        m_ = bcm_robo_config_lock(unit);
        if (m_) sal_mutex_take(m_, sal_mutex_FOREVER);
    }
    ~config_lock() {
        if (m_) sal_mutex_give(m_);
    }
    // A copy would give the mutex back twice.
    config_lock(const config_lock&) = delete;
    config_lock& operator=(const config_lock&) = delete;

private:
    // Null when no mutex was taken, so the destructor gives nothing back.
    sal_mutex_t m_ = nullptr;
};

// ---------------------------------------------------------------- VLAN list

int vlist_insert(vlan_info_t& vi, bcm_vlan_t vid) {
    // Neither looks for duplicates nor touches `count`; callers make sure the VID is new and
    // adjust the count themselves.
    auto* v = static_cast<vlist_t*>(sal_alloc(sizeof(vlist_t), "vlist"));
    if (!v) return BCM_E_MEMORY;
    v->vid = vid;
    v->next = vi.list;
    vi.list = v;
    return BCM_E_NONE;
}

// `link` points at the pointer that leads to the node, so the first node and a later one are
// unlinked the same way. The caller lowers `count`.
int vlist_delete(vlan_info_t& vi, bcm_vlan_t vid) {
    for (vlist_t** link = &vi.list; *link; link = &(*link)->next) {
        if ((*link)->vid == vid) {
            vlist_t* v = *link;
            *link = v->next;
            sal_free(v);
            return BCM_E_NONE;
        }
    }
    return BCM_E_NOT_FOUND;
}

int vlist_check(const vlan_info_t& vi, bcm_vlan_t vid) {
    for (const vlist_t* v = vi.list; v; v = v->next) {
        if (v->vid == vid) return 1;
    }
    return 0;
}

// Deletes the head until none is left, so each search ends at the first node.
void vlist_delete_all(vlan_info_t& vi) {
    while (vi.list) vlist_delete(vi, vi.list->vid);
    vi.count = 0;
}

// ---------------------------------------------------------------- entries

struct vlan_entry {
    // Zeroed, so fields that are not set are written as 0.
    uint32_t w[VLAN_ENTRY_WORDS] = {0, 0, 0};
};

// The table is indexed by VID: VLAN 10 is entry 10.
int entry_read(int unit, bcm_vlan_t vid, vlan_entry& e) {
    e = vlan_entry{};
    return DRV_SERVICES(unit)->mem_read(unit, VLAN_MEM, vid, 1, e.w);
}
int entry_write(int unit, bcm_vlan_t vid, vlan_entry& e) {
    return DRV_SERVICES(unit)->mem_write(unit, VLAN_MEM, vid, 1, e.w);
}
// Changes the copy in memory; the chip gets it with entry_write. The value goes as two words, the
// upper one 0.
int field_set(int unit, vlan_entry& e, uint32_t field, uint32_t value) {
    uint32_t v[2] = {value, 0};
    return DRV_SERVICES(unit)->mem_field_set(unit, VLAN_MEM, field, e.w, v);
}
// Bitmaps go to the field services as two words; the upper one is 0 on
// units of at most 32 ports.
int bmp_set(int unit, vlan_entry& e, uint32_t field, bcm_pbmp_t bmp) {
    uint32_t v[2] = {SOC_PBMP_WORD_GET(bmp, 0), SOC_INFO(unit).port_num > 32 ? SOC_PBMP_WORD_GET(bmp, 1) : 0};
    return DRV_SERVICES(unit)->mem_field_set(unit, VLAN_MEM, field, e.w, v);
}
// Joins the words with word 0 as ports 0-31: {0x1, 0x2} gives ports 0 and 33. On units of at most
// 32 ports the upper word is dropped, whatever the service stored there.
int bmp_get(int unit, vlan_entry& e, uint32_t field, bcm_pbmp_t* bmp) {
    uint32_t v[2] = {0, 0};
    int rv = DRV_SERVICES(unit)->mem_field_get(unit, VLAN_MEM, field, e.w, v);
    if (rv < 0) return rv;
    if (SOC_INFO(unit).port_num <= 32) v[1] = 0;
    *bmp = bcm_pbmp_t(v[0]) | bcm_pbmp_t(v[1]) << 32;
    return BCM_E_NONE;
}

// Writes an entry with the given members, untagged ports and group.
int entry_build_write(int unit, bcm_vlan_t vid, bcm_pbmp_t members, bcm_pbmp_t untagged, uint32_t stg) {
    // Starts from a zeroed entry and not from the chip's, so the write replaces whatever the entry
    // held.
    vlan_entry e;
    int rv = bmp_set(unit, e, VLAN_F_FORWARD_MAP, members);
    if (rv < 0) return rv;
    rv = bmp_set(unit, e, VLAN_F_UNTAG_MAP, untagged);
    if (rv < 0) return rv;
    rv = field_set(unit, e, VLAN_F_MSPT_ID, stg);
    if (rv < 0) return rv;
    return entry_write(unit, vid, e);
}

// Clears the table, writes the default VLAN and then switches on tag mode, in that order, so the
// mode starts with its VLAN in place.
int vlan_hw_init(int unit, const bcm_vlan_data_t& vd) {
    soc_cm_debug(DK_VLAN, "[vlan]: assuming hardware vlan table is cleared after power on\n");
    // Entries left by an earlier run would forward VLANs this list does not
    // hold: the whole table starts empty.
    int rv = DRV_SERVICES(unit)->mem_clear(unit, VLAN_MEM);
    if (rv < 0) return rv;
    // The untag map is cut to the Ethernet ports, while the member map is written as given.
    rv = entry_build_write(unit, BCM_VLAN_DEFAULT, vd.port_bitmap, vd.ut_port_bitmap & SOC_INFO(unit).ether.bitmap,
                           BCM_STG_DEFAULT);
    if (rv < 0) return rv;
    return DRV_SERVICES(unit)->vlan_mode_set(unit, DRV_VLAN_MODE_TAG);
}

// ---------------------------------------------------------------- bodies

int vlan_port_get_entry(int unit, bcm_vlan_t vid, bcm_pbmp_t* pbmp, bcm_pbmp_t* ubmp) {
    // An unlisted VLAN is refused before the chip is read. Either output pointer may be null.
    // `*pbmp` can already be written when reading the untag map fails.
    if (!vlist_check(vlan_info[unit], vid)) return BCM_E_NOT_FOUND;
    vlan_entry e;
    int rv = entry_read(unit, vid, e);
    if (rv < 0) return rv;
    if (pbmp) {
        rv = bmp_get(unit, e, VLAN_F_FORWARD_MAP, pbmp);
        if (rv < 0) return rv;
    }
    if (ubmp) {
        rv = bmp_get(unit, e, VLAN_F_UNTAG_MAP, ubmp);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

// Looks up the default spanning tree group, writes an entry, lists the VLAN and then joins it to
// the group. The lookup comes first so that its failure leaves nothing changed.
int vlan_create_entry(int unit, bcm_vlan_t vid) {
    vlan_info_t& vi = vlan_info[unit];
    bcm_stg_t stg = 0;
    bool have_stg = true;
    int rv = bcm_stg_default_get(unit, &stg);
    // A unit without spanning tree groups still gets the VLAN; just the join at the end is left
    // out.
    if (rv == BCM_E_UNAVAIL) {
        have_stg = false;
    } else if (rv < 0) {
        return rv;
    }
    if (vlist_check(vi, vid)) return BCM_E_EXISTS;
    // The VLAN starts without members; ports come in through bcm_vlan_port_add.
    rv = entry_build_write(unit, vid, 0, 0, BCM_STG_DEFAULT);
    if (rv < 0) return rv;
    rv = vlist_insert(vi, vid);
    if (rv < 0) {
        // An unlisted entry must not forward: take it back out of the table.
        vlan_entry empty;
        entry_write(unit, vid, empty);
        return rv;
    }
    vi.count++;
    if (have_stg) {
        rv = bcm_stg_vlan_add(unit, stg, vid);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

// Takes the VLAN out of its spanning tree group, clears the chip's entry and unlists it last, so a
// failure on the way leaves it listed.
int vlan_destroy_entry(int unit, bcm_vlan_t vid) {
    vlan_info_t& vi = vlan_info[unit];
    // The default VLAN cannot go until another one has been made the default.
    if (vid == vi.defl) return BCM_E_BADID;
    if (!vlist_check(vi, vid)) return BCM_E_NOT_FOUND;
    bcm_pbmp_t pbmp = 0, ubmp = 0;
    int rv = bcm_vlan_port_get(unit, vid, &pbmp, &ubmp);
    if (rv < 0) return rv;
    bcm_stg_t stg = 0;
    rv = bcm_vlan_stg_get(unit, vid, &stg);
    if (rv < 0) return rv;
    rv = bcm_stg_vlan_remove(unit, stg, vid);
    // A unit without groups has nothing to leave, so this answer is no failure.
    if (rv < 0 && rv != BCM_E_UNAVAIL) return rv;
    vlan_entry e;
    rv = entry_read(unit, vid, e);
    if (rv < 0) return rv;
    // Clears the three fields in a copy of the entry and leaves its other bits as read.
    if ((rv = field_set(unit, e, VLAN_F_MSPT_ID, 0)) < 0) return rv;
    if ((rv = bmp_set(unit, e, VLAN_F_FORWARD_MAP, 0)) < 0) return rv;
    if ((rv = bmp_set(unit, e, VLAN_F_UNTAG_MAP, 0)) < 0) return rv;
    rv = entry_write(unit, vid, e);
    if (rv < 0) return rv;
    vlist_delete(vi, vid);
    vi.count--;
    return BCM_E_NONE;
}

// Adds to the stored maps and takes nothing away. A port that is already untagged stays so when it
// is added again without its bit in `ubmp`; to make it tagged, remove it first.
int vlan_port_add_entry(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp, bcm_pbmp_t ubmp) {
    if (!vlist_check(vlan_info[unit], vid)) return BCM_E_NOT_FOUND;
    const bcm_pbmp_t cpu = SOC_INFO(unit).cmic_bitmap;
    // The CPU port is not put in the untag map, even if the caller asks for it.
    ubmp &= ~cpu;
    bcm_pbmp_t members = 0, untagged = 0;
    int rv = vlan_port_get_entry(unit, vid, &members, &untagged);
    if (rv < 0) return rv;
    const bcm_pbmp_t new_members = pbmp & ~members;
    // Untagged bits count just for ports that are or become members. With members 0x3, untagged
    // 0x1, pbmp 0x6 and ubmp 0xC, and the CPU port elsewhere, new_members is 0x4 and new_untagged
    // is 0x4; port 3 is no member and drops out.
    const bcm_pbmp_t new_untagged = ubmp & (pbmp | members) & ~untagged & ~cpu;
    vlan_entry e;
    rv = entry_read(unit, vid, e);
    if (rv < 0) return rv;
    bcm_pbmp_t fwd = 0, ut = 0;
    if ((rv = bmp_get(unit, e, VLAN_F_FORWARD_MAP, &fwd)) < 0) return rv;
    if ((rv = bmp_get(unit, e, VLAN_F_UNTAG_MAP, &ut)) < 0) return rv;
    // Merged into the entry as read, so ports already there stay. The example above ends with
    // members 0x7 and untagged 0x5.
    if ((rv = bmp_set(unit, e, VLAN_F_FORWARD_MAP, fwd | new_members)) < 0) return rv;
    if ((rv = bmp_set(unit, e, VLAN_F_UNTAG_MAP, ut | new_untagged)) < 0) return rv;
    return entry_write(unit, vid, e);
}

int vlan_port_remove_entry(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp) {
    if (!vlist_check(vlan_info[unit], vid)) return BCM_E_NOT_FOUND;
    bcm_pbmp_t members = 0;
    int rv = vlan_port_get_entry(unit, vid, &members, nullptr);
    if (rv < 0) return rv;
    // Ports that are not members are ignored, so naming one is no error.
    pbmp &= members;
    vlan_entry e;
    rv = entry_read(unit, vid, e);
    if (rv < 0) return rv;
    bcm_pbmp_t fwd = 0, ut = 0;
    if ((rv = bmp_get(unit, e, VLAN_F_FORWARD_MAP, &fwd)) < 0) return rv;
    if ((rv = bmp_get(unit, e, VLAN_F_UNTAG_MAP, &ut)) < 0) return rv;
    if ((rv = bmp_set(unit, e, VLAN_F_FORWARD_MAP, fwd & ~pbmp)) < 0) return rv;
    // A removed port leaves the untag map too, so it does not come back untagged when it is added
    // again. With members 0x7 and untagged 0x5, removing 0xC leaves 0x3 and 0x1.
    if ((rv = bmp_set(unit, e, VLAN_F_UNTAG_MAP, ut & ~pbmp)) < 0) return rv;
    return entry_write(unit, vid, e);
}

// Changes the record and not the chip. The transmit code reads it through bcm_vlan_default_get
// when it must add a tag to a frame.
int vlan_default_record_set(int unit, bcm_vlan_t vid) {
    vlan_info_t& vi = vlan_info[unit];
    if (!vlist_check(vi, vid)) return BCM_E_NOT_FOUND;
    vi.defl = vid;
    return BCM_E_NONE;
}

// The VID alone decides the order; vlan_create_entry keeps it unique in the list.
int vlan_data_compare(void* a, void* b) {
    const auto* x = static_cast<const bcm_vlan_data_t*>(a);
    const auto* y = static_cast<const bcm_vlan_data_t*>(b);
    return x->vlan_tag < y->vlan_tag ? -1 : (x->vlan_tag > y->vlan_tag ? 1 : 0);
}

// Serves both list calls: with `list_all` the map is ignored, otherwise a VLAN is kept when it
// shares a port with `pbmp`. On success the caller owns the array and frees it with
// bcm_vlan_list_destroy.
int vlan_list_build(int unit, bcm_vlan_data_t** listp, int* countp, int list_all, bcm_pbmp_t pbmp) {
    vlan_info_t& vi = vlan_info[unit];
    *listp = nullptr;
    *countp = 0;
    // Nothing to list is a success with a null array and a count of 0.
    if ((!list_all && pbmp == 0) || vi.count == 0) return BCM_E_NONE;
    const int count = vi.count;
    // Sized for the whole list, as the number of matches is not known yet. A filter that matches
    // no VLAN still returns this array, with count 0, and it must be freed.
    auto* list = static_cast<bcm_vlan_data_t*>(sal_alloc(size_t(count) * sizeof(bcm_vlan_data_t), "vlan_list"));
    if (!list) return BCM_E_MEMORY;
    int i = 0;
    for (const vlist_t* v = vi.list; v; v = v->next) {
        bcm_pbmp_t members = 0, untagged = 0;
        // Takes the configuration lock again inside the scope of the list call.
        int rv = bcm_vlan_port_get(unit, v->vid, &members, &untagged);
        if (rv < 0) {
            // The outputs are still null and 0 here, so the caller has nothing to free.
            sal_free(list);
            return rv;
        }
        if (list_all || (members & pbmp)) {
            // Guards the end of the array should `count` fall behind the list.
            SOC_ASSERT(i < count, FILE_NAME);
            list[i].vlan_tag = v->vid;
            list[i].port_bitmap = members;
            list[i].ut_port_bitmap = untagged;
            i++;
        }
    }
    SOC_ASSERT(!list_all || i == count, FILE_NAME);
    *countp = i;
    *listp = list;
    // The list has the newest VLAN first, so the array is put in VID order here.
    util_shell_sort(list, i, sizeof(bcm_vlan_data_t), vlan_data_compare);
    return BCM_E_NONE;
}

// Maps the driver's spanning tree values to those of the API. A value without a case, such as 0 or
// 3, reads as listening.
int stp_from_drv(uint32_t hw) {
    switch (hw) {
    case 1: return BCM_STG_STP_DISABLE;
    case 2: return BCM_STG_STP_BLOCK;
    case 4: return BCM_STG_STP_LEARN;
    case 5: return BCM_STG_STP_FORWARD;
    default: return BCM_STG_STP_LISTEN;
    }
}

}  // namespace

// ---------------------------------------------------------------- operations

int bcm_robo_vlan_init(int unit) {
    api_trace(DK_VLAN, "bcm_robo_vlan_init");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    const soc_info_t& s = SOC_INFO(unit);
    bcm_vlan_data_t vd{};
    vd.vlan_tag = BCM_VLAN_DEFAULT;
    vd.port_bitmap = s.all.bitmap;
    // Every port joins the default VLAN, and all but the CPU port are untagged in it.
    vd.ut_port_bitmap = s.all.bitmap & ~s.cmic_bitmap;
    // The chip comes first: if this fails, the software record stays as it was.
    int rv = vlan_hw_init(unit, vd);
    if (rv < 0) return rv;
    vlan_info_t& vi = vlan_info[unit];
    vi.defl = BCM_VLAN_DEFAULT;
    // Drops VLANs left by an earlier init, since vlan_hw_init has just cleared their entries.
    vlist_delete_all(vi);
    rv = vlist_insert(vi, BCM_VLAN_DEFAULT);
    if (rv < 0) return rv;
    vi.count = 1;
    return BCM_E_NONE;
}

int bcm_robo_vlan_create(int unit, bcm_vlan_t vid) {
    api_trace(DK_VLAN, "bcm_robo_vlan_create");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // VID 0 and 4095 are reserved by 802.1Q and never a VLAN of the table.
    if (vid == 0 || vid >= BCM_VLAN_INVALID) return BCM_E_PARAM;
    // Held over the check, the table write and the insert, so two threads cannot both create the
    // same VLAN.
    config_lock lock(unit);
    return vlan_create_entry(unit, vid);
}

int bcm_robo_vlan_destroy(int unit, bcm_vlan_t vid) {
    api_trace(DK_VLAN, "bcm_robo_vlan_destroy");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    config_lock lock(unit);
    return vlan_destroy_entry(unit, vid);
}

int bcm_robo_vlan_destroy_all(int unit) {
    api_trace(DK_VLAN, "bcm_robo_vlan_destroy_all");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    config_lock lock(unit);
    vlan_info_t& vi = vlan_info[unit];
    // Starts over from the head after each destroy, since that frees the node just found. The
    // default VLAN is skipped and stays.
    for (;;) {
        bcm_vlan_t vid = BCM_VLAN_INVALID;
        for (const vlist_t* v = vi.list; v; v = v->next) {
            if (v->vid != vi.defl) {
                vid = v->vid;
                break;
            }
        }
        // None but the default is left. BCM_VLAN_INVALID can serve as the mark because
        // bcm_robo_vlan_create refuses it as a VID.
        if (vid == BCM_VLAN_INVALID) return BCM_E_NONE;
        int rv = bcm_vlan_destroy(unit, vid);
        // Must stop here: the same VLAN would be found again and the loop would not end.
        if (rv < 0) return rv;
    }
}

int bcm_robo_vlan_port_add(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp, bcm_pbmp_t ubmp) {
    api_trace(DK_VLAN, "bcm_robo_vlan_port_add");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // The entry is read, changed and written back, so the lock has to cover the whole call;
    // otherwise ports added by a second thread in between could be lost.
    config_lock lock(unit);
    return vlan_port_add_entry(unit, vid, pbmp, ubmp);
}

int bcm_robo_vlan_port_remove(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp) {
    api_trace(DK_VLAN, "bcm_robo_vlan_port_remove");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // The same read and write back as in adding ports, under the same lock.
    config_lock lock(unit);
    return vlan_port_remove_entry(unit, vid, pbmp);
}

int bcm_robo_vlan_port_get(int unit, bcm_vlan_t vid, bcm_pbmp_t* pbmp, bcm_pbmp_t* ubmp) {
    api_trace(DK_VLAN, "bcm_robo_vlan_port_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // vlan_destroy_entry and vlan_list_build get here with the lock already held by their callers.
    config_lock lock(unit);
    return vlan_port_get_entry(unit, vid, pbmp, ubmp);
}

int bcm_robo_vlan_list(int unit, bcm_vlan_data_t** listp, int* countp) {
    api_trace(DK_VLAN, "bcm_robo_vlan_list");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!listp || !countp) return BCM_E_PARAM;
    config_lock lock(unit);
    // The 1 asks for all VLANs, so the empty map is not used as a filter.
    return vlan_list_build(unit, listp, countp, 1, 0);
}

int bcm_robo_vlan_list_by_pbmp(int unit, bcm_pbmp_t pbmp, bcm_vlan_data_t** listp, int* countp) {
    api_trace(DK_VLAN, "bcm_robo_vlan_list_by_pbmp");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!listp || !countp) return BCM_E_PARAM;
    config_lock lock(unit);
    // An empty `pbmp` gives an empty list, not all VLANs.
    return vlan_list_build(unit, listp, countp, 0, pbmp);
}

// Unit and count play no part. A null list is accepted, since that is what an empty result can
// look like.
int bcm_robo_vlan_list_destroy(int, bcm_vlan_data_t* list, int) {
    api_trace(DK_VLAN, "bcm_robo_vlan_list_destroy");
    if (list) sal_free(list);
    return BCM_E_NONE;
}

// Writes `*vid` on success alone, so a caller can preset a fallback, as frame_build does with 1.
int bcm_robo_vlan_default_get(int unit, bcm_vlan_t* vid) {
    api_trace(DK_VLAN, "bcm_robo_vlan_default_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!vid) return BCM_E_PARAM;
    *vid = vlan_info[unit].defl;
    return BCM_E_NONE;
}

int bcm_robo_vlan_default_set(int unit, bcm_vlan_t vid) {
    api_trace(DK_VLAN, "bcm_robo_vlan_default_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    config_lock lock(unit);
    // The VLAN must already be listed. The ports of the old and new default stay as they are.
    return vlan_default_record_set(unit, vid);
}

int bcm_robo_vlan_stg_get(int unit, bcm_vlan_t vid, bcm_stg_t* stg) {
    api_trace(DK_VLAN, "bcm_robo_vlan_stg_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!stg) return BCM_E_PARAM;
    uint32_t gid = 0;
    // The group is read from the chip; vlan_info keeps no copy of it and the list is not asked
    // whether the VLAN exists.
    int rv = DRV_SERVICES(unit)->mstp_config_get(unit, vid, &gid);
    if (rv < 0) return rv;
    *stg = bcm_stg_t(gid);
    return BCM_E_NONE;
}

// The VLAN must be listed and the group must exist: an unknown VLAN gives BCM_E_NOT_FOUND, an
// unknown group BCM_E_BADID, and in both cases the chip is left unchanged.
int bcm_robo_vlan_stg_set(int unit, bcm_vlan_t vid, bcm_stg_t stg) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!vlist_check(vlan_info[unit], vid)) return BCM_E_NOT_FOUND;
    bcm_stg_t* list = nullptr;
    int count = 0;
    int rv = bcm_stg_list(unit, &list, &count);
    if (rv < 0) return rv;
    bool found = false;
    for (int i = 0; i < count; i++) found = found || list[i] == stg;
    // Freed before the test, so both outcomes release the array.
    bcm_stg_list_destroy(unit, list, count);
    if (!found) return BCM_E_BADID;
    api_trace(DK_VLAN, "bcm_robo_vlan_stg_set");
    rv = DRV_SERVICES(unit)->mstp_config_set(unit, vid, uint32_t(stg));
    return rv < 0 ? rv : BCM_E_NONE;
}

// The state is set for the VLAN's group and the port, so it changes for the other VLANs of that
// group as well.
int bcm_robo_vlan_stp_set(int unit, bcm_vlan_t vid, bcm_port_t port, int stp_state) {
    api_trace(DK_VLAN, "bcm_robo_vlan_stp_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    bcm_stg_t stg = 0;
    int rv = bcm_vlan_stg_get(unit, vid, &stg);
    if (rv < 0) return rv;
    return bcm_stg_stp_set(unit, stg, port, stp_state);
}

int bcm_robo_vlan_stp_get(int unit, bcm_vlan_t vid, bcm_port_t port, int* stp_state) {
    api_trace(DK_VLAN, "bcm_robo_vlan_stp_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!stp_state) return BCM_E_PARAM;
    bcm_stg_t stg = 0;
    int rv = bcm_vlan_stg_get(unit, vid, &stg);
    if (rv < 0) return rv;
    uint32_t hw = 0;
    // Asks for the state by group and port, so VLANs of one group give the same answer. The
    // driver's numbers differ from the API's, hence the translation below.
    rv = DRV_SERVICES(unit)->mstp_port_get(unit, uint32_t(stg), uint32_t(port), &hw);
    if (rv < 0) return rv;
    *stp_state = stp_from_drv(hw);
    return BCM_E_NONE;
}

// ---------------------------------------------------------------- MAC VLANs

namespace {

// Fills a MAC-to-VLAN entry in memory and leaves the table alone. Adding sets priority and VID as
// well; deleting passes `with_vid` false and gets just the valid bit and the address.
int mac2vlan_entry(int unit, const uint8_t* mac, uint32_t* entry, bool with_vid, bcm_vlan_t vid, int prio) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t one = 1;
    int rv = sv->mem_field_set(unit, MAC2VLAN_MEM, MAC2VLAN_F_VALID, entry, &one);
    if (rv < 0) return rv;
    if (with_vid) {
        uint32_t p = uint32_t(prio);
        rv = sv->mem_field_set(unit, MAC2VLAN_MEM, MAC2VLAN_F_PRIORITY, entry, &p);
        if (rv < 0) return rv;
        uint32_t v = vid;
        rv = sv->mem_field_set(unit, MAC2VLAN_MEM, MAC2VLAN_F_VID, entry, &v);
        if (rv < 0) return rv;
    }
    uint32_t m[2];
    // The address is too long for one word, so it goes to the field service as two.
    mem_mac_to_field(mac, m);
    return sv->mem_field_set(unit, MAC2VLAN_MEM, MAC2VLAN_F_MAC, entry, m);
}

}  // namespace

int bcm_robo_vlan_mac_add(int unit, const uint8_t* mac, bcm_vlan_t vid, int prio) {
    soc_cm_debug(DK_VLAN, "BCM API : bcm_robo_vlan_mac_add()\n");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // Bit 8 is accepted and dropped; what is left must fit in 8 bits. 0x105 becomes 5, while 0x205
    // and -1 are refused.
    prio &= ~0x100;
    if (prio & ~0xFF) return BCM_E_PARAM;
    if (!mac) return BCM_E_PARAM;
    // Zeroed, since mac2vlan_entry sets single fields and leaves the rest as they are.
    uint32_t entry[4] = {0, 0, 0, 0};
    int rv = mac2vlan_entry(unit, mac, entry, true, vid, prio);
    if (rv < 0) return rv;
    rv = DRV_SERVICES(unit)->mem_insert(unit, MAC2VLAN_MEM, entry, 0);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_vlan_mac_delete(int unit, const uint8_t* mac) {
    soc_cm_debug(DK_VLAN, "BCM API : bcm_robo_vlan_mac_delete()\n");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!mac) return BCM_E_PARAM;
    uint32_t entry[4] = {0, 0, 0, 0};
    // The VID and priority passed here are not used, as `with_vid` is false; the caller need not
    // know them to delete an address.
    int rv = mac2vlan_entry(unit, mac, entry, false, 0, 0);
    if (rv < 0) return rv;
    rv = DRV_SERVICES(unit)->mem_delete(unit, MAC2VLAN_MEM, entry, 0);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_vlan_mac_delete_all(int unit) {
    soc_cm_debug(DK_VLAN, "BCM API : bcm_robo_vlan_mac_delete_all()\n");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // Clears the MAC table in one call; the VLAN list and its table are separate and keep their
    // content.
    int rv = DRV_SERVICES(unit)->mem_clear(unit, MAC2VLAN_MEM);
    return rv < 0 ? rv : BCM_E_NONE;
}

// ---------------------------------------------------------------- translation

namespace {

// The translation and double-tag calls ask this first and answer BCM_E_UNAVAIL on a unit without
// the feature.
bool has_translation(int unit) { return soc_feature(unit, soc_feature_vlan_translation); }

int xlate_port_check(int unit, bcm_port_t port) { return bcm_robo_port_valid(unit, port) ? 0 : BCM_E_PORT; }

// -1 passes as a value of its own; otherwise the range is 0-255. So 256 and -2 are refused.
bool prio_bad(int prio) { return prio != -1 && (prio & ~0xFF); }

// A translation (`translate` 1) or double-tag (0) entry keyed by `vid`.
int xlate_add(int unit, bcm_port_t port, bcm_vlan_t vid, bcm_vlan_t new_vid, int prio, int translate) {
    // The unit is checked before the feature and the port, since both of those are looked up by
    // unit.
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!has_translation(unit)) return BCM_E_UNAVAIL;
    if (vid == 0) return BCM_E_PARAM;
    if (int rv = xlate_port_check(unit, port); rv < 0) return rv;
    if (prio_bad(prio)) return BCM_E_PARAM;
    // Both kinds of entry share this driver call and differ in the last argument.
    return DRV_SERVICES(unit)->vlan_xlate_add(unit, 0, port, vid, new_vid, prio, translate);
}

// The driver call takes no kind, so bcm_robo_vlan_translate_delete_all and
// bcm_robo_vlan_dtag_delete_all do the same thing.
int xlate_delete_all(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!has_translation(unit)) return BCM_E_UNAVAIL;
    return DRV_SERVICES(unit)->vlan_xlate_delete_all(unit, 0);
}

}  // namespace

// The old VID is the key, so it may not be 0; the new one is passed on as given.
int bcm_robo_vlan_translate_add(int unit, bcm_port_t port, bcm_vlan_t old_vid, bcm_vlan_t new_vid, int prio) {
    return xlate_add(unit, port, old_vid, new_vid, prio, 1);
}

// Port and old VID are enough to name the entry, so the new VID is not asked for.
int bcm_robo_vlan_translate_delete(int unit, bcm_port_t port, bcm_vlan_t old_vid) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!has_translation(unit)) return BCM_E_UNAVAIL;
    if (old_vid == 0) return BCM_E_PARAM;
    if (int rv = xlate_port_check(unit, port); rv < 0) return rv;
    return DRV_SERVICES(unit)->vlan_xlate_delete(unit, 0, port, old_vid);
}

int bcm_robo_vlan_translate_delete_all(int unit) { return xlate_delete_all(unit); }

// Here the inner VID is the key and the outer one the value stored with it.
int bcm_robo_vlan_dtag_add(int unit, bcm_port_t port, bcm_vlan_t inner_vid, bcm_vlan_t outer_vid, int prio) {
    return xlate_add(unit, port, inner_vid, outer_vid, prio, 0);
}

int bcm_robo_vlan_dtag_delete(int unit, bcm_port_t port, bcm_vlan_t vid) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!has_translation(unit)) return BCM_E_UNAVAIL;
    if (vid == 0) return BCM_E_PARAM;
    // A bad port gives BCM_E_PARAM here, where bcm_robo_vlan_translate_delete gives BCM_E_PORT.
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PARAM;
    return DRV_SERVICES(unit)->vlan_xlate_delete(unit, 0, port, vid);
}

int bcm_robo_vlan_dtag_delete_all(int unit) { return xlate_delete_all(unit); }

// ---------------------------------------------------------------- controls

namespace {

// Settings made for a whole unit port by port or by map use this set, which leaves out the CPU
// port.
bcm_pbmp_t non_cpu_ports(int unit) { return SOC_INFO(unit).all.bitmap & ~SOC_INFO(unit).cmic_bitmap; }

}  // namespace

int bcm_robo_vlan_control_set(int unit, int type, int arg) {
    api_trace(DK_VLAN, "bcm_robo_vlan_control_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    const drv_services_t* sv = DRV_SERVICES(unit);
    // A non-zero `arg` counts as on, a negative one included.
    const uint32_t on = arg ? 1 : 0;
    switch (type) {
    case bcmVlanDropUnknown: {
        int rv = sv->vlan_prop_set(unit, DRV_VLAN_PROP_VTABLE_MISS_DROP, on);
        return rv < 0 ? rv : BCM_E_NONE;
    }
    case bcmVlanPreferMAC:
        // Walks the 64 bits of a port map and sets the ports one at a time. A failure ends the
        // walk, and ports set before it keep the new value.
        for (int port = 0; port < 64; port++) {
            if (!SOC_PBMP_MEMBER(non_cpu_ports(unit), port)) continue;
            int rv = bcm_vlan_control_port_set(unit, port, bcmVlanPortPreferMAC, arg);
            if (rv < 0) return rv;
        }
        return BCM_E_NONE;
    case bcmVlanShared: {
        int rv = sv->vlan_prop_set(unit, DRV_VLAN_PROP_SHARED_LEARNING, on);
        return rv < 0 ? rv : BCM_E_NONE;
    }
    case bcmVlanTranslate:
        if (!has_translation(unit)) return BCM_E_UNAVAIL;
        // One call covers the ports, given as a map in two words: ports 0-31, then 32-63.
        return sv->vlan_ctrl_set(unit, SOC_PBMP_WORD_GET(non_cpu_ports(unit), 0),
                                 SOC_PBMP_WORD_GET(non_cpu_ports(unit), 1), VLAN_CTRL_SEL_TRANSLATE, on);
    case bcmVlanIgnorePktTag:
        return sv->vlan_ctrl_set(unit, SOC_PBMP_WORD_GET(non_cpu_ports(unit), 0),
                                 SOC_PBMP_WORD_GET(non_cpu_ports(unit), 1), VLAN_CTRL_SEL_IGNORE_TAG, on);
    default:
        return BCM_E_UNAVAIL;
    }
}

int bcm_robo_vlan_control_get(int unit, int type, int* arg) {
    api_trace(DK_VLAN, "bcm_robo_vlan_control_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!arg) return BCM_E_PARAM;
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t v = 0;
    switch (type) {
    case bcmVlanDropUnknown: {
        int rv = sv->vlan_prop_get(unit, DRV_VLAN_PROP_VTABLE_MISS_DROP, &v);
        if (rv < 0) return rv;
        *arg = v ? 1 : 0;
        return BCM_E_NONE;
    }
    // Answers 1 as soon as one port other than the CPU port has the setting on, so a 1 does not
    // mean that it is on everywhere.
    case bcmVlanPreferMAC:
        *arg = 0;
        for (int port = 0; port < 64; port++) {
            if (!SOC_PBMP_MEMBER(non_cpu_ports(unit), port)) continue;
            int on = 0;
            int rv = bcm_vlan_control_port_get(unit, port, bcmVlanPortPreferMAC, &on);
            if (rv < 0) return rv;
            if (on) {
                *arg = 1;
                break;
            }
        }
        return BCM_E_NONE;
    case bcmVlanShared: {
        // The service answers 1 for independent learning.
        int rv = sv->vlan_prop_get(unit, DRV_VLAN_PROP_SHARED_LEARNING, &v);
        if (rv < 0) return rv;
        *arg = v ? 0 : 1;
        return BCM_E_NONE;
    }
    case bcmVlanTranslate: {
        if (!has_translation(unit)) return BCM_E_UNAVAIL;
        int rv = sv->vlan_ctrl_get(unit, VLAN_CTRL_SEL_TRANSLATE, &v);
        if (rv < 0) return rv;
        *arg = v ? 1 : 0;
        return BCM_E_NONE;
    }
    case bcmVlanIgnorePktTag: {
        int rv = sv->vlan_ctrl_get(unit, VLAN_CTRL_SEL_IGNORE_TAG, &v);
        if (rv < 0) return rv;
        *arg = v ? 1 : 0;
        return BCM_E_NONE;
    }
    default:
        return BCM_E_UNAVAIL;
    }
}

int bcm_robo_vlan_control_port_set(int unit, bcm_port_t port, int type, int arg) {
    soc_cm_debug(DK_VLAN, "BCM API : bcm_robo_vlan_control_set...()");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PARAM;
    const drv_services_t* sv = DRV_SERVICES(unit);
    switch (type) {
    case bcmVlanPortPreferMAC:
        // port_set takes a map, so the port number becomes a single bit: port 3 is 0x8.
        return sv->port_set(unit, SOC_PBMP_PORT(port), PORT_PROP_VLAN_PREFER_MAC, arg ? 1 : 0);
    case bcmVlanPortTranslate:
        return sv->vlan_ctrl_set(unit, SOC_PBMP_WORD_GET(SOC_PBMP_PORT(port), 0),
                                 SOC_PBMP_WORD_GET(SOC_PBMP_PORT(port), 1), VLAN_CTRL_SEL_TRANSLATE, arg ? 1 : 0);
    default:
        return BCM_E_UNAVAIL;
    }
}

int bcm_robo_vlan_control_port_get(int unit, bcm_port_t port, int type, int* arg) {
    soc_cm_debug(DK_VLAN, "BCM API : bcm_robo_vlan_control_port_get()\n");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!arg) return BCM_E_PARAM;
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t v = 0;
    int rv;
    switch (type) {
    case bcmVlanPortPreferMAC:
        rv = sv->port_get(unit, port, PORT_PROP_VLAN_PREFER_MAC, &v);
        break;
    case bcmVlanPortTranslate:
        rv = sv->vlan_ctrl_get(unit, port, VLAN_CTRL_SEL_TRANSLATE, &v);
        break;
    default:
        return BCM_E_UNAVAIL;
    }
    // Shared end of both controls: `*arg` is written on success alone, as 0 or 1.
    if (rv < 0) return rv;
    *arg = v ? 1 : 0;
    return BCM_E_NONE;
}

void bcm_robo_vlan_reset() {
    for (vlan_info_t& vi : vlan_info) {
        // The nodes are freed first, since the assignment below would lose the pointer to them.
        // Afterwards the default VLAN is 0 until the next init.
        vlist_delete_all(vi);
        vi = vlan_info_t{};
    }
}

// ---------------------------------------------------------------- dispatch

int bcm_vlan_control_get(int unit, int type, int* arg) { return BCM_DISPATCH(vlan_control_get, unit, type, arg); }
// The wrappers in this section forward to the unit's implementation under the name given to the
// macro. The code above calls them, not the bcm_robo_ functions, when one operation needs another.
int bcm_vlan_control_port_get(int unit, bcm_port_t port, int type, int* arg) {
    return BCM_DISPATCH(vlan_control_port_get, unit, port, type, arg);
}
// bcm_robo_vlan_control_set calls this for one port after another.
int bcm_vlan_control_port_set(int unit, bcm_port_t port, int type, int arg) {
    return BCM_DISPATCH(vlan_control_port_set, unit, port, type, arg);
}
int bcm_vlan_control_set(int unit, int type, int arg) { return BCM_DISPATCH(vlan_control_set, unit, type, arg); }
int bcm_vlan_create(int unit, bcm_vlan_t vid) { return BCM_DISPATCH(vlan_create, unit, vid); }
int bcm_vlan_default_get(int unit, bcm_vlan_t* vid) { return BCM_DISPATCH(vlan_default_get, unit, vid); }
int bcm_vlan_default_set(int unit, bcm_vlan_t vid) { return BCM_DISPATCH(vlan_default_set, unit, vid); }
// bcm_robo_vlan_destroy_all calls this with the configuration lock held.
int bcm_vlan_destroy(int unit, bcm_vlan_t vid) { return BCM_DISPATCH(vlan_destroy, unit, vid); }
int bcm_vlan_destroy_all(int unit) { return BCM_DISPATCH(vlan_destroy_all, unit); }
int bcm_vlan_dtag_add(int unit, bcm_port_t port, bcm_vlan_t inner_vid, bcm_vlan_t outer_vid, int prio) {
    return BCM_DISPATCH(vlan_dtag_add, unit, port, inner_vid, outer_vid, prio);
}
int bcm_vlan_dtag_delete(int unit, bcm_port_t port, bcm_vlan_t vid) {
    return BCM_DISPATCH(vlan_dtag_delete, unit, port, vid);
}
int bcm_vlan_dtag_delete_all(int unit) { return BCM_DISPATCH(vlan_dtag_delete_all, unit); }
// Must come before other VLAN calls on the unit: until then the list is empty, so the port calls
// answer BCM_E_NOT_FOUND. Running it again removes the VLANs created since.
int bcm_vlan_init(int unit) { return BCM_DISPATCH(vlan_init, unit); }
int bcm_vlan_list(int unit, bcm_vlan_data_t** listp, int* countp) {
    return BCM_DISPATCH(vlan_list, unit, listp, countp);
}
int bcm_vlan_list_by_pbmp(int unit, bcm_pbmp_t pbmp, bcm_vlan_data_t** listp, int* countp) {
    int rv = BCM_DISPATCH(vlan_list_by_pbmp, unit, pbmp, listp, countp);
    return rv;
}
// Takes the arrays of both list calls.
int bcm_vlan_list_destroy(int unit, bcm_vlan_data_t* list, int count) {
    return BCM_DISPATCH(vlan_list_destroy, unit, list, count);
}
int bcm_vlan_mac_add(int unit, const uint8_t* mac, bcm_vlan_t vid, int prio) {
    return BCM_DISPATCH(vlan_mac_add, unit, mac, vid, prio);
}
int bcm_vlan_mac_delete(int unit, const uint8_t* mac) { return BCM_DISPATCH(vlan_mac_delete, unit, mac); }
int bcm_vlan_mac_delete_all(int unit) { return BCM_DISPATCH(vlan_mac_delete_all, unit); }
int bcm_vlan_port_add(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp, bcm_pbmp_t ubmp) {
    return BCM_DISPATCH(vlan_port_add, unit, vid, pbmp, ubmp);
}
// A caller that needs one of the two maps can pass null for the other.
int bcm_vlan_port_get(int unit, bcm_vlan_t vid, bcm_pbmp_t* pbmp, bcm_pbmp_t* ubmp) {
    return BCM_DISPATCH(vlan_port_get, unit, vid, pbmp, ubmp);
}
int bcm_vlan_port_remove(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp) {
    return BCM_DISPATCH(vlan_port_remove, unit, vid, pbmp);
}
// Destroying a VLAN and both spanning tree state calls go through this to find the group.
int bcm_vlan_stg_get(int unit, bcm_vlan_t vid, bcm_stg_t* stg) { return BCM_DISPATCH(vlan_stg_get, unit, vid, stg); }
int bcm_vlan_stg_set(int unit, bcm_vlan_t vid, bcm_stg_t stg) { return BCM_DISPATCH(vlan_stg_set, unit, vid, stg); }
int bcm_vlan_stp_get(int unit, bcm_vlan_t vid, bcm_port_t port, int* stp_state) {
    return BCM_DISPATCH(vlan_stp_get, unit, vid, port, stp_state);
}
int bcm_vlan_stp_set(int unit, bcm_vlan_t vid, bcm_port_t port, int stp_state) {
    return BCM_DISPATCH(vlan_stp_set, unit, vid, port, stp_state);
}
int bcm_vlan_translate_add(int unit, bcm_port_t port, bcm_vlan_t old_vid, bcm_vlan_t new_vid, int prio) {
    return BCM_DISPATCH(vlan_translate_add, unit, port, old_vid, new_vid, prio);
}
int bcm_vlan_translate_delete(int unit, bcm_port_t port, bcm_vlan_t old_vid) {
    return BCM_DISPATCH(vlan_translate_delete, unit, port, old_vid);
}
int bcm_vlan_translate_delete_all(int unit) { return BCM_DISPATCH(vlan_translate_delete_all, unit); }

// Spanning-tree groups: which groups exist, the VLAN list of each (in
// software only) and the ports' states of a group in the chip.
#include "switchapi/stg.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/sal.h"
#include "switchapi/common.h"
#include "switchapi/robo_unit.h"
#include "switchapi/vlan.h"
#include "chip/mstp.h"

namespace {

// Manages the spanning-tree groups of each unit. A bitmap records which groups exist, and linked
// lists of VLAN ids record which VLANs belong to each, while port states are written to and read
// from the chip driver without a copy here. Init must succeed before other group operations, which
// otherwise return BCM_E_INIT. Moving a VLAN changes both its binding in the VLAN layer and its
// place in the lists, and destroying a group first moves its VLANs to the default group.
// Operations that build on one another call the public bcm_stg_ functions, and so pass through the
// dispatch again.
constexpr int VLAN_ID_COUNT = 4096;
// Marks the end of a VLAN list. It can't be mistaken for a member because check_vlan refuses id 0,
// and it lets a zero fill stand for empty lists.
constexpr bcm_vlan_t VLAN_NULL = 0;

// Port type bits of the CPU port and of Ethernet ports.
constexpr uint32_t PORT_TYPE_CPU = 0x20 | 0x40;
constexpr uint32_t PORT_TYPE_ETHER = 0x0C400C1F;

// Chip driver port states.
enum : uint32_t {
    DRV_PORTST_DISABLE = 1,
    DRV_PORTST_BLOCK = 2,
    DRV_PORTST_LISTEN = 3,
    DRV_PORTST_LEARN = 4,
    DRV_PORTST_FORWARD = 5,
};

// Group state of one unit. The lists are threaded through arrays: vfirst[2] = 10, vnext[10] = 7
// and vnext[7] = 0 mean that group 2 holds VLANs 10 and 7. All groups share vnext, with one slot
// for each VLAN, so a VLAN can be on only one list at a time.
struct stg_info_t {
    int init_done;
    int stg_min;
    int stg_max;
    int stg_defl;
    // Bit n stands for group n. Adding 32 before dividing leaves room for bit stg_max itself: 31
    // needs one word, 32 needs two.
    uint32_t* stg_bitmap;  // (stg_max + 32) / 32 words ("STG-bitmap")
    // Must equal the number of bits set in the bitmap, because the group list is allocated from
    // it.
    int stg_count;
    bcm_vlan_t* vfirst;    // stg_max + 1 entries ("STG-vfirst")
    bcm_vlan_t* vnext;     // 4096 entries ("STG-vnext")
};
// Static storage starts zeroed, so each unit counts as not initialized until its init has run.
stg_info_t stg_info[BCM_UNITS_MAX];

const char* const FILE_NAME = "stg";

// Group 33 is bit 1 of word 1. These three helpers don't check the range, so callers pass ids that
// went through check_id or come from a loop between stg_min and stg_max.
bool stg_exists(const stg_info_t& si, int stg) { return (si.stg_bitmap[stg / 32] >> (stg % 32)) & 1; }
void stg_mark(stg_info_t& si, int stg) { si.stg_bitmap[stg / 32] |= 1u << (stg % 32); }
void stg_unmark(stg_info_t& si, int stg) { si.stg_bitmap[stg / 32] &= ~(1u << (stg % 32)); }

uint32_t api_to_drv(int state) {
    switch (state) {
    case BCM_STG_STP_DISABLE: return DRV_PORTST_DISABLE;
    case BCM_STG_STP_BLOCK: return DRV_PORTST_BLOCK;
    case BCM_STG_STP_LISTEN: return DRV_PORTST_LISTEN;
    case BCM_STG_STP_LEARN: return DRV_PORTST_LEARN;
    case BCM_STG_STP_FORWARD: return DRV_PORTST_FORWARD;
    // A state that isn't listed becomes listen and not an error, and the set operation passes its
    // state on without a check of its own.
    default: return DRV_PORTST_LISTEN;
    }
}

int drv_to_api(uint32_t state) {
    switch (state) {
    case DRV_PORTST_DISABLE: return BCM_STG_STP_DISABLE;
    case DRV_PORTST_BLOCK: return BCM_STG_STP_BLOCK;
    case DRV_PORTST_LISTEN: return BCM_STG_STP_LISTEN;
    case DRV_PORTST_LEARN: return BCM_STG_STP_LEARN;
    case DRV_PORTST_FORWARD: return BCM_STG_STP_FORWARD;
    // Driver values outside 1 to 5 are likewise reported as listen.
    default: return BCM_STG_STP_LISTEN;
    }
}

// The common checks, in the order the operations make them.
int check_unit_init(int unit) {
    // Must come first, since the unit indexes stg_info on the next line.
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!stg_info[unit].init_done) return BCM_E_INIT;
    return BCM_E_NONE;
}
int check_id(int unit, int stg) {
    const stg_info_t& si = stg_info[unit];
    // Group 0 is refused, as init sets stg_min to 1.
    return (stg < si.stg_min || stg > si.stg_max) ? BCM_E_BADID : BCM_E_NONE;
}
// Reads the bitmap by id, so check_id has to pass first.
int check_exists(int unit, int stg) { return stg_exists(stg_info[unit], stg) ? BCM_E_NONE : BCM_E_NOT_FOUND; }
// Leaves out 0, the list end marker, and 4095, which IEEE 802.1Q reserves.
int check_vlan(int vid) { return (vid < 1 || vid > 4094) ? BCM_E_BADID : BCM_E_NONE; }

bool port_is_cpu(int unit, int port) {
    // The range test stands before the array access, and either one of the two type bits is
    // enough.
    return port >= 0 && port < SOC_MAX_NUM_PORTS && (SOC_INFO(unit).port_type[port] & PORT_TYPE_CPU);
}
bool port_is_ether(int unit, int port) {
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return false;
    const soc_info_t& s = SOC_INFO(unit);
    // Needs both membership in the unit's port map and at least one of the Ethernet type bits.
    return SOC_PBMP_MEMBER(s.all.bitmap, port) && (s.port_type[port] & PORT_TYPE_ETHER);
}

// Unlinks the first entry equal to vid from the group's list.
void vlist_remove(stg_info_t& si, int stg, bcm_vlan_t vid) {
    SOC_ASSERT(vid != VLAN_NULL, FILE_NAME);
    // link points at the slot that holds the current id, either vfirst or some vnext, so the head
    // needs no special case. Removing 7 from 10, 7, 3 stops with link at vnext[10], which then
    // receives vnext[7], that is 3.
    bcm_vlan_t* link = &si.vfirst[stg];
    while (*link != VLAN_NULL) {
        if (*link == vid) {
            *link = si.vnext[vid];
            // Leaves the removed VLAN without a stale successor. When vid isn't on the list, the
            // loop ends and nothing changes.
            si.vnext[vid] = VLAN_NULL;
            return;
        }
        link = &si.vnext[*link];
    }
}

// Inserts at the head, so lists run from the newest entry to the oldest. The VLAN must not be on a
// list already: overwriting its vnext slot would cut off whatever followed it there.
void vlist_push(stg_info_t& si, int stg, bcm_vlan_t vid) {
    si.vnext[vid] = si.vfirst[stg];
    si.vfirst[stg] = vid;
}

// Gives a new group its port states: every Ethernet port disabled, the CPU
// port forwarding, and the chip's multiple-spanning-tree mode on.
int stg_chip_create(int unit, int stg) {
    const soc_info_t& s = SOC_INFO(unit);
    const drv_services_t* sv = DRV_SERVICES(unit);
    // Walks port numbers 0 to 63 and skips those outside the Ethernet map. The first driver error
    // ends the work, leaving the ports already written as they are.
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(s.ether.bitmap, port)) continue;
        int rv = sv->mstp_port_set(unit, uint32_t(stg), uint32_t(port), DRV_PORTST_DISABLE);
        if (rv < 0) return rv;
    }
    // The CPU port's state is written only on chips with this feature.
    if (soc_feature(unit, soc_feature_stg)) {
        for (int port = 0; port < 64; port++) {
            if (!SOC_PBMP_MEMBER(s.cmic_bitmap, port)) continue;
            int rv = sv->mstp_port_set(unit, uint32_t(stg), uint32_t(port), DRV_PORTST_FORWARD);
            if (rv < 0) return rv;
        }
    }
    // Runs at each group creation, so the mode is simply switched on again for later groups.
    if (soc_feature(unit, soc_feature_mstp)) {
        int rv = drv_mst_enable_set(unit, 1);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

// Moves a VLAN from its current group into stg.
int stg_vlan_add(int unit, int stg, bcm_vlan_t vid) {
    stg_info_t& si = stg_info[unit];
    bcm_stg_t cur = 0;
    int rv = bcm_vlan_stg_get(unit, vid, &cur);
    if (rv < 0) return rv;
    // The VLAN's current group comes from the VLAN layer and is used as an index, so one outside
    // the valid range is skipped. Unlinking happens even when the VLAN is already in stg, which
    // keeps the push below from entering it twice.
    if (cur >= si.stg_min && cur <= si.stg_max) vlist_remove(si, cur, vid);
    rv = bcm_vlan_stg_set(unit, vid, stg);
    if (rv < 0) return rv;
    vlist_push(si, stg, vid);
    return BCM_E_NONE;
}

// Takes a VLAN out of stg, binding it to the default group in the chip only.
int stg_vlan_remove(int unit, int stg, bcm_vlan_t vid) {
    stg_info_t& si = stg_info[unit];
    bcm_stg_t cur = 0;
    int rv = bcm_vlan_stg_get(unit, vid, &cur);
    if (rv < 0) return rv;
    // The VLAN layer's binding decides membership here, not the software list.
    if (cur != stg) return BCM_E_NOT_FOUND;
    // Rebinding comes before unlinking, so a failure here leaves the list as it was. Afterwards
    // the VLAN is on no list until it is added to a group.
    rv = bcm_vlan_stg_set(unit, vid, si.stg_defl);
    if (rv < 0) return rv;
    vlist_remove(si, stg, vid);
    return BCM_E_NONE;
}

}  // namespace

// Sets up or resets the unit's groups, leaving only the default group with VLAN 1 on its list. It
// can be repeated, and reuses the arrays when the group count is unchanged.
int bcm_robo_stg_init(int unit) {
    api_trace(DK_STP, "bcm_robo_stg_init");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    stg_info_t& si = stg_info[unit];
    // Without the multiple-spanning-tree feature there is just one group, number 1.
    int max = 1;
    if (soc_feature(unit, soc_feature_mstp)) {
        uint32_t n = 0;
        int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_MSTP_NUM, &n);
        if (rv < 0) return rv;
        max = int(n);
    }
    if (max < 1) return BCM_E_INTERNAL;
    // A later init may see another group count: arrays sized for the
    // previous one are given back first.
    if (si.stg_bitmap && si.stg_max != max) {
        sal_free(si.stg_bitmap);
        sal_free(si.vfirst);
        // The null pointers make the allocations below run again. vnext is kept, because its size
        // depends on the number of VLAN ids and not on the group count.
        si.stg_bitmap = nullptr;
        si.vfirst = nullptr;
    }
    si.stg_min = 1;
    si.stg_max = max;
    const size_t bitmap_words = size_t(max + 32) / 32;
    if (!si.stg_bitmap) si.stg_bitmap = static_cast<uint32_t*>(sal_alloc(bitmap_words * 4, "STG-bitmap"));
    // One more entry than max, as groups are indexed by their id from 1 and slot 0 goes unused.
    // The factor 2 is the bytes per VLAN id, repeated in the clearing below.
    if (!si.vfirst) si.vfirst = static_cast<bcm_vlan_t*>(sal_alloc(size_t(max + 1) * 2, "STG-vfirst"));
    if (!si.vnext) si.vnext = static_cast<bcm_vlan_t*>(sal_alloc(VLAN_ID_COUNT * 2, "STG-vnext"));
    if (!si.stg_bitmap || !si.vfirst || !si.vnext) {
        // Arrays that were allocated stay in place for a later init, while the cleared flag makes
        // the other operations return BCM_E_INIT.
        si.init_done = 0;
        return BCM_E_MEMORY;
    }
    // Reused arrays still hold the previous groups, so all three are cleared: no group exists and
    // each list is empty.
    std::memset(si.stg_bitmap, 0, bitmap_words * 4);
    std::memset(si.vfirst, 0, size_t(max + 1) * 2);
    std::memset(si.vnext, 0, VLAN_ID_COUNT * 2);
    si.stg_count = 0;
    si.stg_defl = BCM_STG_DEFAULT;
    SOC_ASSERT(si.stg_defl >= si.stg_min && si.stg_defl <= si.stg_max, FILE_NAME);
    // Must be set before the default group is created, because the create call checks it and would
    // otherwise return BCM_E_INIT.
    si.init_done = 1;
    int rv = bcm_stg_create_id(unit, si.stg_defl);
    if (rv < 0) return rv;
    // Enters VLAN 1 in the software list only; its binding in the VLAN layer isn't written here.
    vlist_push(si, si.stg_defl, 1);
    return BCM_E_NONE;
}

int bcm_robo_stg_clear(int unit) {
    api_trace(DK_STP, "bcm_robo_stg_clear");
    int rv = check_unit_init(unit);
    if (rv < 0) return rv;
    stg_info_t& si = stg_info[unit];
    for (int stg = si.stg_min; stg <= si.stg_max; stg++) {
        // The default group refuses to be destroyed, and that result is ignored. For the others,
        // destroying moves their VLANs back to the current default group.
        if (stg_exists(si, stg)) bcm_stg_destroy(unit, stg);
    }
    // Init then empties the bitmap, so the default group can be created afresh, and sets the
    // default back to BCM_STG_DEFAULT.
    return bcm_stg_init(unit);
}

int bcm_robo_stg_default_get(int unit, bcm_stg_t* stg) {
    api_trace(DK_STP, "bcm_robo_stg_default_get");
    int rv = check_unit_init(unit);
    if (rv < 0) return rv;
    if (!stg) return BCM_E_PARAM;
    *stg = stg_info[unit].stg_defl;
    return BCM_E_NONE;
}

int bcm_robo_stg_default_set(int unit, bcm_stg_t stg) {
    int rv = check_unit_init(unit);
    if (rv == 0) rv = check_id(unit, stg);
    if (rv == 0) rv = check_exists(unit, stg);
    if (rv < 0) return rv;
    api_trace(DK_STP, "bcm_robo_stg_default_set");
    // Without the feature nothing needs storing: group 1 is the only id that passes the checks,
    // and it is already the default.
    if (soc_feature(unit, soc_feature_mstp)) stg_info[unit].stg_defl = stg;
    return BCM_E_NONE;
}

int bcm_robo_stg_create(int unit, bcm_stg_t* stg) {
    api_trace(DK_STP, "bcm_robo_stg_create");
    int rv = check_unit_init(unit);
    if (rv < 0) return rv;
    if (!stg) return BCM_E_PARAM;
    const stg_info_t& si = stg_info[unit];
    // Looks for the lowest free id: with groups 1, 2 and 4 in place the new one is 3. Passing
    // stg_max means that all ids are taken.
    int id = si.stg_min;
    while (id <= si.stg_max && stg_exists(si, id)) id++;
    if (id > si.stg_max) return BCM_E_FULL;
    *stg = id;
    return bcm_stg_create_id(unit, id);
}

int bcm_robo_stg_create_id(int unit, bcm_stg_t stg) {
    api_trace(DK_STP, "bcm_robo_stg_create_id");
    int rv = check_unit_init(unit);
    if (rv == 0) rv = check_id(unit, stg);
    if (rv < 0) return rv;
    stg_info_t& si = stg_info[unit];
    if (stg_exists(si, stg)) return BCM_E_EXISTS;
    rv = stg_chip_create(unit, stg);
    if (rv < 0) return rv;
    // The group is recorded only after the chip accepted its port states, so a failed creation
    // leaves the id free.
    stg_mark(si, stg);
    si.stg_count++;
    return BCM_E_NONE;
}

int bcm_robo_stg_destroy(int unit, bcm_stg_t stg) {
    api_trace(DK_STP, "bcm_robo_stg_destroy");
    int rv = check_unit_init(unit);
    if (rv == 0) rv = check_id(unit, stg);
    if (rv < 0) return rv;
    stg_info_t& si = stg_info[unit];
    // The default group has to stay, as it takes in the VLANs of destroyed groups.
    if (stg == si.stg_defl) return BCM_E_NOT_FOUND;
    // Also reports BCM_E_NOT_FOUND for a group that doesn't exist, so the count below drops only
    // for an existing one.
    rv = bcm_stg_vlan_remove_all(unit, stg);
    if (rv < 0) return rv;
    stg_unmark(si, stg);
    si.stg_count--;
    return BCM_E_NONE;
}

// Returns the existing ids in ascending order in a new array, which the caller gives back through
// the list destroy function. With no groups the list is null and the count 0.
int bcm_robo_stg_list(int unit, bcm_stg_t** list, int* count) {
    api_trace(DK_STP, "bcm_robo_stg_list");
    int rv = check_unit_init(unit);
    if (rv < 0) return rv;
    if (!list || !count) return BCM_E_PARAM;
    const stg_info_t& si = stg_info[unit];
    if (si.stg_count == 0) {
        *count = 0;
        *list = nullptr;
        return BCM_E_NONE;
    }
    *count = si.stg_count;
    auto* ids = static_cast<bcm_stg_t*>(sal_alloc(size_t(si.stg_count) * sizeof(bcm_stg_t), "bcm_stg_list"));
    if (!ids) return BCM_E_MEMORY;
    int n = 0;
    for (int stg = si.stg_min; stg <= si.stg_max; stg++) {
        if (!stg_exists(si, stg)) continue;
        // Guards the array against a count that has drifted from the bitmap.
        SOC_ASSERT(n < *count, FILE_NAME);
        ids[n++] = stg;
    }
    *list = ids;
    return BCM_E_NONE;
}

int bcm_robo_stg_list_destroy(int, bcm_stg_t* list, int) {
    api_trace(DK_STP, "bcm_robo_stg_list_destroy");
    // Unit and count play no part, and the null list of an empty result is accepted.
    if (list) sal_free(list);
    return BCM_E_NONE;
}

int bcm_robo_stg_vlan_add(int unit, bcm_stg_t stg, bcm_vlan_t vid) {
    api_trace(DK_STP, "bcm_robo_stg_vlan_add");
    int rv = check_unit_init(unit);
    if (rv == 0) rv = check_id(unit, stg);
    if (rv == 0) rv = check_vlan(vid);
    // Existence is tested after the range, as it indexes the bitmap with the id.
    if (rv == 0) rv = check_exists(unit, stg);
    if (rv < 0) return rv;
    return stg_vlan_add(unit, stg, vid);
}

int bcm_robo_stg_vlan_remove(int unit, bcm_stg_t stg, bcm_vlan_t vid) {
    api_trace(DK_STP, "bcm_robo_stg_vlan_remove");
    int rv = check_unit_init(unit);
    if (rv == 0) rv = check_id(unit, stg);
    if (rv == 0) rv = check_vlan(vid);
    if (rv == 0) rv = check_exists(unit, stg);
    if (rv < 0) return rv;
    return stg_vlan_remove(unit, stg, vid);
}

int bcm_robo_stg_vlan_remove_all(int unit, bcm_stg_t stg) {
    api_trace(DK_STP, "bcm_robo_stg_vlan_remove_all");
    int rv = check_unit_init(unit);
    if (rv == 0) rv = check_id(unit, stg);
    if (rv == 0) rv = check_exists(unit, stg);
    if (rv < 0) return rv;
    stg_info_t& si = stg_info[unit];
    // There is no other group to move these VLANs to, so the call succeeds and leaves them in
    // place.
    if (stg == si.stg_defl) return BCM_E_NONE;
    // Takes the head each time, and the removal moves the head on, so the loop ends when the list
    // is empty. With 10, 7 the default group receives 10 and then 7, which puts 7 at its front.
    while (si.vfirst[stg] != VLAN_NULL) {
        const bcm_vlan_t vid = si.vfirst[stg];
        rv = stg_vlan_remove(unit, stg, vid);
        if (rv < 0) return rv;
        // The removal has already bound the VLAN to the default group, but only this step puts it
        // on that group's list.
        rv = stg_vlan_add(unit, si.stg_defl, vid);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

int bcm_robo_stg_vlan_list(int unit, bcm_stg_t stg, bcm_vlan_t** list, int* count) {
    api_trace(DK_STP, "bcm_robo_stg_vlan_list");
    int rv = check_unit_init(unit);
    if (rv < 0) return rv;
    if (!list || !count) return BCM_E_PARAM;
    *list = nullptr;
    *count = 0;
    // Both outputs are already empty here, so a bad id or a missing group leaves a null list and a
    // count of 0.
    rv = check_id(unit, stg);
    if (rv == 0) rv = check_exists(unit, stg);
    if (rv < 0) return rv;
    const stg_info_t& si = stg_info[unit];
    int n = 0;
    // A first pass counts the entries, because the lists carry no length.
    for (bcm_vlan_t v = si.vfirst[stg]; v != VLAN_NULL; v = si.vnext[v]) n++;
    if (n == 0) return BCM_E_NONE;
    auto* vids = static_cast<bcm_vlan_t*>(sal_alloc(size_t(n) * sizeof(bcm_vlan_t), "bcm_stg_vlan_list"));
    if (!vids) return BCM_E_MEMORY;
    // Ascending order: take the VLAN ids in the order of the id space.
    int i = 0;
    for (bcm_vlan_t v = si.vfirst[stg]; v != VLAN_NULL; v = si.vnext[v]) {
        int j = i++;
        // Insertion sort, as the list is in order of arrival: 10, 7, 3 gives 10, then 7, 10, then
        // 3, 7, 10.
        while (j > 0 && vids[j - 1] > v) {
            vids[j] = vids[j - 1];
            j--;
        }
        vids[j] = v;
    }
    *list = vids;
    *count = n;
    return BCM_E_NONE;
}

int bcm_robo_stg_vlan_list_destroy(int, bcm_vlan_t* list, int) {
    api_trace(DK_STP, "bcm_robo_stg_vlan_list_destroy");
    if (list) sal_free(list);
    return BCM_E_NONE;
}

int bcm_robo_stg_stp_set(int unit, bcm_stg_t stg, bcm_port_t port, int stp_state) {
    soc_cm_debug(DK_STP, "BCM API : bcm_robo_stg_stp_set()..port=%d,state=%d\n", port, stp_state);
    int rv = check_unit_init(unit);
    if (rv == 0) rv = check_id(unit, stg);
    if (rv < 0) return rv;
    if (port_is_cpu(unit, port)) {
        // The CPU port can't be given any other state. Forward continues to the driver like the
        // state of an Ethernet port.
        if (stp_state != BCM_STG_STP_FORWARD) {
            soc_cm_debug(DK_STP | DK_WARN, "Warning: CPU port should be at Forward STP state\n");
            return BCM_E_FAIL;
        }
    } else if (!port_is_ether(unit, port)) {
        return BCM_E_PORT;
    }
    // Tested after the port, so a bad port in a missing group reports the port error.
    rv = check_exists(unit, stg);
    if (rv < 0) return rv;
    rv = DRV_SERVICES(unit)->mstp_port_set(unit, uint32_t(stg), uint32_t(port), api_to_drv(stp_state));
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_stg_stp_get(int unit, bcm_stg_t stg, bcm_port_t port, int* stp_state) {
    api_trace(DK_STP, "bcm_robo_stg_stp_get");
    int rv = check_unit_init(unit);
    if (rv == 0) rv = check_id(unit, stg);
    if (rv < 0) return rv;
    if (!stp_state) return BCM_E_PARAM;
    // The CPU port's state is answered without asking the chip, and before the test whether the
    // group exists.
    if (port_is_cpu(unit, port)) {
        *stp_state = BCM_STG_STP_FORWARD;
        return BCM_E_NONE;
    }
    if (!port_is_ether(unit, port)) return BCM_E_PORT;
    rv = check_exists(unit, stg);
    if (rv < 0) return rv;
    uint32_t hw = 0;
    rv = DRV_SERVICES(unit)->mstp_port_get(unit, uint32_t(stg), uint32_t(port), &hw);
    if (rv < 0) return rv;
    *stp_state = drv_to_api(hw);
    return BCM_E_NONE;
}

// Gives the highest group id the unit supports, not the number of groups that exist now.
int bcm_robo_stg_count_get(int unit, int* max_stg) {
    api_trace(DK_STP, "bcm_robo_stg_count_get");
    int rv = check_unit_init(unit);
    if (rv < 0) return rv;
    if (!max_stg) return BCM_E_PARAM;
    *max_stg = stg_info[unit].stg_max;
    return BCM_E_NONE;
}

void bcm_robo_stg_reset() {
    for (stg_info_t& si : stg_info) {
        sal_free(si.stg_bitmap);
        sal_free(si.vfirst);
        sal_free(si.vnext);
        // Zeroes the pointers along with the init flag, so a later init allocates again and
        // operations before it return BCM_E_INIT.
        si = stg_info_t{};
    }
}

// The public entries add no checks of their own. Clear, create, destroy and init above use them
// for their inner steps, so those steps follow the dispatch as well.
int bcm_stg_clear(int unit) { return BCM_DISPATCH(stg_clear, unit); }
int bcm_stg_count_get(int unit, int* max_stg) { return BCM_DISPATCH(stg_count_get, unit, max_stg); }
int bcm_stg_create(int unit, bcm_stg_t* stg) { return BCM_DISPATCH(stg_create, unit, stg); }
int bcm_stg_create_id(int unit, bcm_stg_t stg) { return BCM_DISPATCH(stg_create_id, unit, stg); }
int bcm_stg_default_get(int unit, bcm_stg_t* stg) { return BCM_DISPATCH(stg_default_get, unit, stg); }
int bcm_stg_default_set(int unit, bcm_stg_t stg) { return BCM_DISPATCH(stg_default_set, unit, stg); }
int bcm_stg_destroy(int unit, bcm_stg_t stg) { return BCM_DISPATCH(stg_destroy, unit, stg); }
int bcm_stg_init(int unit) { return BCM_DISPATCH(stg_init, unit); }
int bcm_stg_list(int unit, bcm_stg_t** list, int* count) { return BCM_DISPATCH(stg_list, unit, list, count); }
int bcm_stg_list_destroy(int unit, bcm_stg_t* list, int count) {
    return BCM_DISPATCH(stg_list_destroy, unit, list, count);
}
int bcm_stg_stp_get(int unit, bcm_stg_t stg, bcm_port_t port, int* stp_state) {
    return BCM_DISPATCH(stg_stp_get, unit, stg, port, stp_state);
}
int bcm_stg_stp_set(int unit, bcm_stg_t stg, bcm_port_t port, int stp_state) {
    return BCM_DISPATCH(stg_stp_set, unit, stg, port, stp_state);
}
int bcm_stg_vlan_add(int unit, bcm_stg_t stg, bcm_vlan_t vid) { return BCM_DISPATCH(stg_vlan_add, unit, stg, vid); }
int bcm_stg_vlan_list(int unit, bcm_stg_t stg, bcm_vlan_t** list, int* count) {
    return BCM_DISPATCH(stg_vlan_list, unit, stg, list, count);
}
int bcm_stg_vlan_list_destroy(int unit, bcm_vlan_t* list, int count) {
    return BCM_DISPATCH(stg_vlan_list_destroy, unit, list, count);
}
int bcm_stg_vlan_remove(int unit, bcm_stg_t stg, bcm_vlan_t vid) {
    return BCM_DISPATCH(stg_vlan_remove, unit, stg, vid);
}
int bcm_stg_vlan_remove_all(int unit, bcm_stg_t stg) { return BCM_DISPATCH(stg_vlan_remove_all, unit, stg); }

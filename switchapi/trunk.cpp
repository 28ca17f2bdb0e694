// Trunks: one software record per trunk id (created, programmed, port
// selection criterion, designated member), the checks of member sets
// against the chip's rules, and the chip's trunk groups through the trunk
// services.
#include "switchapi/trunk.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "core/sal.h"
#include "switchapi/common.h"
#include "switchapi/l2.h"
#include "switchapi/mcast.h"
#include "switchapi/robo_unit.h"

namespace {

// Flags of the trunk services.
constexpr uint32_t TS_ADD = 0x01;
constexpr uint32_t TS_REMOVE = 0x02;
// Goes with TS_ADD or TS_REMOVE when a group's membership is written, and stands alone when
// trunk_get reads it.
constexpr uint32_t TS_BITMAP = 0x04;
constexpr uint32_t TS_HASH_DEFAULT = 0x10;
constexpr uint32_t HASH_DA_SA = 0x03;

// Zero cannot mark a free record because 0 is a valid trunk id.
constexpr int TRUNK_FREE = -1;

// A record passes through three stages: free, created (trunk_id set, in_use 0) and programmed
// (in_use 1). Creating touches software only; the chip's group is written by bcm_robo_trunk_set.
struct trunk_private_t {
    int trunk_id;       // TRUNK_FREE when not created
    int in_use;         // members programmed by a set
    int psc;
    int dlf_index_spec; // dp_index as last given
    int dlf_index_used; // the given index, 0 when it was negative
    int dlf_port_used;  // member port at that index, -1 for another module's
};

// The family counts as initialised when ngroups is above 0 and t_info is not null; check_unit
// tests both. The array is owned here and released by init, detach and reset.
struct trunk_cntl_t {
    int ngroups;
    int nports;
    trunk_private_t* t_info;  // ngroups records ("trunk_priv")
};
trunk_cntl_t trunk_control[BCM_UNITS_MAX];

// Hash fields added, then removed, for each criterion 1-6.
struct psc_hash {
    uint32_t add;
    uint32_t remove;
};
// Indexed by the criterion itself, hence the empty row 0. The two masks of a row share no bit:
// criterion 1 adds 0x02 and removes 0x10D, together 0x10F, so a removal does not undo the addition
// before it.
constexpr psc_hash psc_hash_fields[] = {
    {0, 0},          {0x02, 0x10D}, {0x01, 0x10E}, {0x03, 0x10C},
    {0x20, 0x1D0},   {0x10, 0x1E0}, {0x30, 0x1C0},
};
constexpr int PSC_MAX = 6;

// Unit, then the family's state (-17); the trace follows these checks.
int check_unit(int unit, const char* name) {
    // The unit must be checked first since it indexes trunk_control. A null name leaves the trace
    // to the caller.
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    const trunk_cntl_t& tc = trunk_control[unit];
    if (tc.ngroups <= 0 || tc.t_info == nullptr) return BCM_E_INIT;
    if (name) api_trace(DK_VERBOSE, name);
    return BCM_E_NONE;
}

// Valid only after check_unit has passed. With 3 groups the ids 0-2 are accepted and 3 gives
// BCM_E_BADID.
int check_tid(int unit, int tid) { return (tid < 0 || tid >= trunk_control[unit].ngroups) ? BCM_E_BADID : BCM_E_NONE; }

// Makes no check of its own: callers run check_unit and check_tid first, or the index may leave
// the array.
trunk_private_t& record(int unit, int tid) { return trunk_control[unit].t_info[tid]; }

void record_free(trunk_private_t& t) {
    t.trunk_id = TRUNK_FREE;
    t.in_use = 0;
    t.psc = 0;
    t.dlf_index_spec = -1;
    t.dlf_index_used = -1;
    t.dlf_port_used = -1;
}

// Starts from record_free so that nothing of an earlier trunk with this id survives; in_use stays
// 0 until the first successful set.
void record_create(trunk_private_t& t, int tid) {
    record_free(t);
    t.trunk_id = tid;
    t.psc = BCM_TRUNK_PSC_DEFAULT;
}

// The programmed members of a group; the bitmap is zeroed first so a
// service that writes only part of it leaves no stale bits.
int members_get(int unit, int tid, bcm_pbmp_t* pbmp) {
    *pbmp = 0;
    uint32_t unused = 0;
    return DRV_SERVICES(unit)->trunk_get(unit, tid, pbmp, TS_BITMAP, &unused);
}

// The chip's rules for a member set, checked before anything changes.
int members_check(int unit, int tid, bcm_pbmp_t members) {
    const soc_info_t& si = SOC_INFO(unit);
    // The rules below belong to this chip class; on others any set of Ethernet ports gets through.
    if (!(si.chip & SOC_CLASS_BCM5324)) return BCM_E_NONE;
    const bcm_pbmp_t fe = members & si.fe.bitmap, ge = members & si.ge.bitmap;
    if (fe && ge) {
        soc_cm_debug(DK_ERR, "Trunk ports exist in FE and GE!\n");
        return BCM_E_CONFIG;
    }
    if (fe && tid == 2) {
        soc_cm_debug(DK_ERR, "Trunk Group ID %d exist FE ports!\n", tid);
        return BCM_E_PARAM;
    }
    if (ge && (tid == 0 || tid == 1)) {
        soc_cm_debug(DK_ERR, "Trunk Group ID %d exist GE ports!\n", tid);
        return BCM_E_PARAM;
    }
    // The fast-Ethernet groups take fast-Ethernet ports only, and the
    // gigabit group exists only with both gigabit ports.
    if (tid == 2 ? members != si.ge.bitmap : (members & ~si.fe.bitmap) != 0) return BCM_E_PARAM;
    return BCM_E_NONE;
}

}  // namespace

void bcm_robo_trunk_reset() {
    for (trunk_cntl_t& tc : trunk_control) {
        sal_free(tc.t_info);
        tc = trunk_cntl_t{};
    }
    drv_trunk_state_reset();
}

int bcm_robo_trunk_init(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    api_trace(DK_VERBOSE, "bcm_robo_trunk_init");
    trunk_cntl_t& tc = trunk_control[unit];
    // Zeroed before the first step that can fail, so after a failed init the other calls answer
    // BCM_E_INIT rather than work on old records.
    tc.ngroups = 0;
    uint32_t ngroups = 0, nports = 0;
    int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_TRUNK_NUM, &ngroups);
    if (rv < 0) return rv;
    if (ngroups > 64) return BCM_E_INTERNAL;
    // Source and destination MAC become the hash a last removed field falls
    // back to; the chip's current selection stays.
    uint32_t hash = HASH_DA_SA;
    if ((rv = DRV_SERVICES(unit)->trunk_set(unit, 0, 0, TS_HASH_DEFAULT, hash)) < 0) return rv;
    if ((rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_TRUNK_MAX_PORT_NUM, &nports)) < 0) return rv;
    if (nports > uint32_t(BCM_TRUNK_MAX_PORTCNT)) nports = BCM_TRUNK_MAX_PORTCNT;
    for (int tid = 0; tid < int(ngroups); tid++) {
        // Each chip group is emptied so that the chip agrees with the free records set up below.
        if ((rv = DRV_SERVICES(unit)->trunk_set(unit, tid, 0, TS_REMOVE | TS_BITMAP, 0)) < 0) return rv;
    }
    sal_free(tc.t_info);
    tc.t_info = nullptr;
    tc.nports = int(nports);
    // A chip without trunks is no error here, yet the later calls will answer BCM_E_INIT.
    if (ngroups == 0) return BCM_E_NONE;
    tc.t_info = static_cast<trunk_private_t*>(sal_alloc(ngroups * sizeof(trunk_private_t), "trunk_priv"));
    if (tc.t_info == nullptr) return BCM_E_MEMORY;
    // The fresh memory is not relied on to hold anything; each record must be marked free before
    // an id can be handed out.
    for (uint32_t tid = 0; tid < ngroups; tid++) record_free(tc.t_info[tid]);
    // Set last, because a positive count is what opens the family to the other calls.
    tc.ngroups = int(ngroups);
    return BCM_E_NONE;
}

// Drops the software records and leaves the chip's groups alone. Until the next init the calls
// behind check_unit answer BCM_E_INIT.
int bcm_robo_trunk_detach(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    api_trace(DK_VERBOSE, "bcm_robo_trunk_detach");
    trunk_cntl_t& tc = trunk_control[unit];
    sal_free(tc.t_info);
    tc.t_info = nullptr;
    tc.ngroups = 0;
    return BCM_E_NONE;
}

int bcm_robo_trunk_create(int unit, bcm_trunk_t* tid) {
    if (int rv = check_unit(unit, "bcm_robo_trunk_create"); rv < 0) return rv;
    if (tid == nullptr) return BCM_E_PARAM;
    const trunk_cntl_t& tc = trunk_control[unit];
    // The lowest free id wins: with 0 and 2 taken the caller gets 1. When none is free the answer
    // is BCM_E_BADID.
    for (int id = 0; id < tc.ngroups; id++) {
        if (tc.t_info[id].trunk_id != TRUNK_FREE) continue;
        record_create(tc.t_info[id], id);
        *tid = id;
        return BCM_E_NONE;
    }
    return BCM_E_BADID;
}

int bcm_robo_trunk_create_with_tid(int unit, bcm_trunk_t tid) {
    if (int rv = check_unit(unit, "bcm_robo_trunk_create_with_tid"); rv < 0) return rv;
    if (int rv = check_tid(unit, tid); rv < 0) return rv;
    trunk_private_t& t = record(unit, tid);
    if (t.trunk_id != TRUNK_FREE) return BCM_E_EXISTS;
    record_create(t, tid);
    return BCM_E_NONE;
}

int bcm_robo_trunk_set(int unit, bcm_trunk_t tid, bcm_trunk_add_info_t* info) {
    if (int rv = check_unit(unit, "bcm_robo_trunk_set"); rv < 0) return rv;
    if (int rv = check_tid(unit, tid); rv < 0) return rv;
    if (info == nullptr) return BCM_E_PARAM;
    trunk_private_t& t = record(unit, tid);
    if (t.trunk_id == TRUNK_FREE) return BCM_E_NOT_FOUND;
    const trunk_cntl_t& tc = trunk_control[unit];
    if (info->num_ports < 1 || info->num_ports > tc.nports) return BCM_E_PARAM;

    // Every argument is checked before the chip changes, so a refused set
    // leaves the hash selection and the group as they were.
    const bcm_pbmp_t e_pbmp = SOC_INFO(unit).ether.bitmap;
    bcm_pbmp_t members = 0;
    for (int i = 0; i < info->num_ports; i++) {
        const int port = info->member_ports[i];
        if (!SOC_PBMP_MEMBER(e_pbmp, port)) return BCM_E_BADID;
        // A port listed twice sets the same bit again and so counts once in the bitmap, while
        // num_ports keeps the caller's figure.
        members |= SOC_PBMP_PORT(port);
    }
    // With 4 ports, index 3 is the highest accepted. A negative index passes and is turned into 0
    // further down.
    if (info->dp_index >= info->num_ports) return BCM_E_PARAM;
    // The default is written into the caller's structure, which therefore shows the criterion
    // really used.
    if (info->psc <= 0) info->psc = BCM_TRUNK_PSC_DEFAULT;
    if (info->psc > PSC_MAX) return BCM_E_PARAM;
    int rv = members_check(unit, tid, members);
    if (rv < 0) return rv;

    const psc_hash& h = psc_hash_fields[info->psc];
    // Fields are added before others are removed, so the selection does not run empty in between
    // and drop to the default hash. Neither call takes a trunk id: the selection belongs to the
    // unit.
    if ((rv = DRV_SERVICES(unit)->trunk_hash_field_add(unit, h.add)) < 0) return rv;
    if ((rv = DRV_SERVICES(unit)->trunk_hash_field_remove(unit, h.remove)) < 0) return rv;

    bcm_pbmp_t old = 0;
    if ((rv = members_get(unit, tid, &old)) < 0) return rv;
    // With unchanged membership the group is not rewritten, and a set that differs in criterion or
    // designated index alone touches just the hash and the record.
    if (members != old) {
        uint32_t unused = 0;
        if ((rv = DRV_SERVICES(unit)->trunk_set(unit, tid, members, TS_ADD | TS_BITMAP, unused)) < 0) return rv;
    }

    const int index = info->dp_index < 0 ? 0 : info->dp_index;
    t.dlf_index_spec = info->dp_index;
    t.dlf_index_used = index;
    // A port number means something here only for module 0; a member on another module is kept as
    // -1, which bcm_robo_trunk_mcast_join tests.
    t.dlf_port_used = info->member_modules[index] == 0 ? info->member_ports[index] : -1;
    t.in_use = 1;
    t.psc = info->psc;
    return BCM_E_NONE;
}

int bcm_robo_trunk_get(int unit, bcm_trunk_t tid, bcm_trunk_add_info_t* info) {
    if (int rv = check_unit(unit, "bcm_robo_trunk_get"); rv < 0) return rv;
    if (int rv = check_tid(unit, tid); rv < 0) return rv;
    if (info == nullptr) return BCM_E_PARAM;
    const trunk_private_t& t = record(unit, tid);
    if (t.trunk_id == TRUNK_FREE) return BCM_E_NOT_FOUND;
    // A created but unprogrammed trunk is answered from its record, without reading the chip;
    // dp_index is then -1.
    if (!t.in_use) {
        info->num_ports = 0;
        info->psc = t.psc;
        info->dp_index = t.dlf_index_used;
        return BCM_E_NONE;
    }
    bcm_pbmp_t members = 0;
    int rv = members_get(unit, tid, &members);
    if (rv < 0) return rv;
    const int max = trunk_control[unit].nports;
    int n = 0;
    // The list is rebuilt from the chip's bitmap, and n < max keeps it within the per-trunk limit
    // read at init.
    for (int port = 0; port < 64 && n < max; port++) {
        if (!SOC_PBMP_MEMBER(members, port)) continue;
        info->member_ports[n] = port;
        info->member_modules[n] = unit;
        n++;
    }
    info->num_ports = n;
    info->psc = t.psc;
    info->dp_index = t.dlf_index_used;
    return BCM_E_NONE;
}

int bcm_robo_trunk_destroy(int unit, bcm_trunk_t tid) {
    if (int rv = check_unit(unit, "bcm_robo_trunk_destroy"); rv < 0) return rv;
    if (int rv = check_tid(unit, tid); rv < 0) return rv;
    trunk_private_t& t = record(unit, tid);
    if (t.trunk_id == TRUNK_FREE) return BCM_E_NOT_FOUND;
    if (t.in_use) {
        // Learned addresses pointing at the trunk go first, then its members. An error in either
        // step returns with the record intact, so the destroy can be called again.
        int rv = bcm_l2_addr_delete_by_trunk(unit, tid, 0);
        if (rv < 0) return rv;
        uint32_t unused = 0;
        if ((rv = DRV_SERVICES(unit)->trunk_set(unit, tid, 0, TS_REMOVE | TS_BITMAP, unused)) < 0) return rv;
    }
    record_free(t);
    return BCM_E_NONE;
}

int bcm_robo_trunk_psc_set(int unit, bcm_trunk_t tid, int psc) {
    if (int rv = check_unit(unit, "bcm_robo_trunk_psc_set"); rv < 0) return rv;
    if (int rv = check_tid(unit, tid); rv < 0) return rv;
    if (psc <= 0) return BCM_E_BADID;
    if (psc >= BCM_TRUNK_PSC_SRCIP) return BCM_E_UNAVAIL;  // only the MAC criteria
    trunk_private_t& t = record(unit, tid);
    if (t.trunk_id == TRUNK_FREE) return BCM_E_NOT_FOUND;
    if (t.psc == psc) return BCM_E_NONE;
    // With no members programmed there is nothing to change in the chip, so the criterion is just
    // noted.
    if (!t.in_use) {
        t.psc = psc;
        return BCM_E_NONE;
    }
    bcm_trunk_add_info_t info{};
    int rv = bcm_trunk_get(unit, tid, &info);
    if (rv < 0) return rv;
    info.psc = psc;
    // A programmed trunk goes through the full set, which selects the hash fields and updates the
    // record.
    return bcm_trunk_set(unit, tid, &info);
}

int bcm_robo_trunk_psc_get(int unit, bcm_trunk_t tid, int* psc) {
    if (int rv = check_unit(unit, "bcm_robo_trunk_psc_get"); rv < 0) return rv;
    if (int rv = check_tid(unit, tid); rv < 0) return rv;
    if (psc == nullptr) return BCM_E_PARAM;
    const trunk_private_t& t = record(unit, tid);
    if (t.trunk_id == TRUNK_FREE) {
        *psc = 0;
        return BCM_E_NOT_FOUND;
    }
    *psc = t.psc;
    return BCM_E_NONE;
}

int bcm_robo_trunk_chip_info_get(int unit, bcm_trunk_chip_info_t* info) {
    if (int rv = check_unit(unit, "bcm_robo_trunk_chip_info_get"); rv < 0) return rv;
    if (info == nullptr) return BCM_E_PARAM;
    const trunk_cntl_t& tc = trunk_control[unit];
    info->count = tc.ngroups;
    info->first_id = 0;
    // Ids run without gaps from 0, so 3 groups give a last id of 2; check_unit has ruled out a
    // count of 0.
    info->last_id = tc.ngroups - 1;
    info->max_ports = tc.nports;
    return BCM_E_NONE;
}

int bcm_robo_trunk_bitmap_expand(int unit, bcm_pbmp_t* pbmp) {
    if (int rv = check_unit(unit, nullptr); rv < 0) return rv;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_trunk_bitmap_expand().. \n");
    if (pbmp == nullptr) return BCM_E_PARAM;
    bcm_trunk_chip_info_t ci{};
    int rv = bcm_trunk_chip_info_get(unit, &ci);
    if (rv < 0) return rv;
    // Overlap is tested against this copy, not the growing result, so members added for one trunk
    // cannot draw in another. Given 0x02 with trunks 0x03 and 0x0C, the result is 0x03.
    const bcm_pbmp_t given = *pbmp;
    for (int tid = ci.first_id; tid <= ci.last_id; tid++) {
        bcm_pbmp_t members = 0;
        if ((rv = members_get(unit, tid, &members)) < 0) return rv;
        if (given & members) *pbmp |= members;
    }
    return BCM_E_NONE;
}

int bcm_robo_trunk_mcast_join(int unit, bcm_trunk_t tid, bcm_vlan_t vid, const uint8_t* mac) {
    if (int rv = check_unit(unit, "bcm_robo_trunk_mcast_join"); rv < 0) return rv;
    if (int rv = check_tid(unit, tid); rv < 0) return rv;
    if (mac == nullptr) return BCM_E_PARAM;
    const trunk_private_t& t = record(unit, tid);
    if (t.trunk_id == TRUNK_FREE) return BCM_E_NOT_FOUND;
    // Without members there is no port to join, and the call succeeds with the multicast group
    // untouched.
    if (!t.in_use) return BCM_E_NONE;
    bcm_pbmp_t members = 0;
    int rv = members_get(unit, tid, &members);
    if (rv < 0) return rv;
    soc_cm_debug(DK_VERBOSE, "trunk_mcast_join: \n\t trunk_pbm=0x%x\n", SOC_PBMP_WORD_GET(members, 0));

    bcm_mcast_addr_t group;
    bcm_mcast_addr_init(&group, mac, vid);
    // The multicast group must exist already; joining does not create it, and BCM_E_NOT_FOUND
    // comes back if it is missing.
    rv = bcm_mcast_port_get(unit, mac, vid, &group);
    if (rv < 0) return rv == BCM_E_NOT_FOUND ? BCM_E_NOT_FOUND : rv;
    soc_cm_debug(DK_VERBOSE, "\t mcast_pbm=0x%x\n", SOC_PBMP_WORD_GET(group.pbmp, 0));
    if ((members & ~group.pbmp) == 0) return BCM_E_CONFIG;  // the trunk has joined already

    // The group reaches the trunk through its designated port only.
    bcm_mcast_addr_t joined = group;
    // All trunk members leave the bitmap before the designated port returns. Members 0x0C, group
    // 0x11 and designated port 3 give 0x11, then 0x19. With -1 no member is put back.
    joined.pbmp &= ~members;
    if (t.dlf_port_used != -1) joined.pbmp |= SOC_PBMP_PORT(t.dlf_port_used);
    soc_cm_debug(DK_VERBOSE, "\t last mc_addr.pbmp=0x%x\n", SOC_PBMP_WORD_GET(joined.pbmp, 0));
    if ((rv = bcm_mcast_addr_remove(unit, mac, vid)) < 0) return rv;
    rv = bcm_mcast_addr_add(unit, &joined);
    if (rv < 0) {
        // Put the group back as it was rather than lose it.
        bcm_mcast_addr_add(unit, &group);
        // The error of the failed add is reported, whatever the attempt to restore the group
        // returned.
        return rv;
    }
    return BCM_E_NONE;
}

int bcm_trunk_bitmap_expand(int unit, bcm_pbmp_t* pbmp) { return BCM_DISPATCH(trunk_bitmap_expand, unit, pbmp); }
int bcm_trunk_chip_info_get(int unit, bcm_trunk_chip_info_t* info) { return BCM_DISPATCH(trunk_chip_info_get, unit, info); }
int bcm_trunk_create(int unit, bcm_trunk_t* tid) { return BCM_DISPATCH(trunk_create, unit, tid); }
int bcm_trunk_create_with_tid(int unit, bcm_trunk_t tid) { return BCM_DISPATCH(trunk_create_with_tid, unit, tid); }
int bcm_trunk_destroy(int unit, bcm_trunk_t tid) { return BCM_DISPATCH(trunk_destroy, unit, tid); }
int bcm_trunk_detach(int unit) { return BCM_DISPATCH(trunk_detach, unit); }
int bcm_trunk_get(int unit, bcm_trunk_t tid, bcm_trunk_add_info_t* info) { return BCM_DISPATCH(trunk_get, unit, tid, info); }
int bcm_trunk_init(int unit) { return BCM_DISPATCH(trunk_init, unit); }
int bcm_trunk_mcast_join(int unit, bcm_trunk_t tid, bcm_vlan_t vid, const uint8_t* mac) {
    return BCM_DISPATCH(trunk_mcast_join, unit, tid, vid, mac);
}
int bcm_trunk_psc_get(int unit, bcm_trunk_t tid, int* psc) { return BCM_DISPATCH(trunk_psc_get, unit, tid, psc); }
int bcm_trunk_psc_set(int unit, bcm_trunk_t tid, int psc) { return BCM_DISPATCH(trunk_psc_set, unit, tid, psc); }
int bcm_trunk_set(int unit, bcm_trunk_t tid, bcm_trunk_add_info_t* info) { return BCM_DISPATCH(trunk_set, unit, tid, info); }

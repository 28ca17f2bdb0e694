// Port VLAN, QoS and filtering attributes: untagged VLAN and priority, DSCP
// mapping, discard, learning, spanning-tree state, BPDU reception, trunk
// group, port filter mode, protocol VLANs, egress set, double tagging and
// VLAN membership checking. Several of these are chip-wide on this chip.
#include "switchapi/port.h"

#include "chip/reg_rmw.h"
#include "chip/soc_reg_ids.h"
#include "switchapi/port_check.h"
#include "switchapi/stg.h"
#include "switchapi/trunk.h"
#include "switchapi/vlan.h"

using namespace portfam;

namespace {

// The all-ones 12-bit id, which 802.1Q reserves, so it can't collide with a real VLAN.
constexpr bcm_vlan_t VLAN_NONE_ID = 4095;
// Selects which kind of queue mapping the driver call addresses. The set and get calls must pass
// the same selector, or a mode written by one would not be seen by the other.
constexpr uint32_t QUEUE_MAPPING_DSCP = 3;
// A DSCP is six bits wide, so its values run from 0 to 63.
constexpr int DSCP_MAX = 63;
// The table to which the three field ids below belong. The driver's field calls take the table and
// the field together, so they must be changed as a set.
constexpr uint32_t MEM_PROTOCOL_VLAN = 0x1000a;
constexpr uint32_t MEM_FIELD_VALID = 0x10007;
constexpr uint32_t MEM_FIELD_ETHER_TYPE = 0x10014;
constexpr uint32_t MEM_FIELD_VLANID = 0x10001;
constexpr uint32_t PROTOCOL_VLAN_INSERT_FLAGS = 0x1000;
constexpr uint32_t TRUNK_FLAG_BITMAP = 0x04;

// Learning mode codes kept in the port database.
enum : int { LEARN_MODE_LEARN_FWD = 0, LEARN_MODE_FWD = 2, LEARN_MODE_CPU_FWD = 5 };

// The port's record in the unit's database; null before port initialisation.
bcm_robo_port_db_t* db_of(int unit, int port) {
    // The range is tested here as well because the port number indexes the array directly. Port 26
    // gives the last record, port 27 gives null.
    bcm_robo_port_db_t* db = bcm_robo_port_db(unit);
    if (db == nullptr || port < 0 || port >= BCM_ROBO_PORT_DB_PORTS) return nullptr;
    return &db[port];
}

// Declares the record pointer and returns from the calling function when there is none. It expands
// to two statements, so it can't be the body of an if without braces, and it needs a caller that
// returns an int.
#define PORT_DB(var, unit, port)                         \
    bcm_robo_port_db_t* var = db_of(unit, port);         \
    if (var == nullptr) return BCM_E_INIT

// The default VLAN and priority are read and written as a pair. A setter that changes one must
// therefore read both first and write the other back unchanged.
int pvid_get(int unit, int port, uint32_t* vid, uint32_t* prio) {
    return DRV_SERVICES(unit)->port_vlan_pvid_get(unit, uint32_t(port), vid, prio);
}

// Folds eight priorities onto four queues: 0 to 3 map to themselves, 4 and 5 to queue 2, and 6 and
// 7 to queue 3. Since 2, 4 and 5 all share queue 2, the original priority can't be recovered from
// the queue.
int dscp_queue(int prio, uint8_t* queue) {
    if (prio >= 0 && prio <= 3) {
        *queue = uint8_t(prio);
    } else if (prio == 4 || prio == 5) {
        *queue = 2;
    } else if (prio == 6 || prio == 7) {
        *queue = 3;
    } else {
        // The queue is left unwritten here, so callers must stop on the error.
        return BCM_E_PARAM;
    }
    return BCM_E_NONE;
}

}  // namespace

// ------------------------------------------------------------ untagged VLAN and priority

int bcm_robo_port_untagged_vlan_set(int unit, bcm_port_t port, bcm_vlan_t vid) {
    trace(__func__);
    PORT_CHECK(unit, port);
    PORT_DB(db, unit, port);
    bcm_pbmp_t pbmp = 0, ubmp = 0;
    // Comes before any write, so a lookup that fails leaves both the chip and the database as they
    // were. For the no-VLAN id the lookup is skipped and both sets stay empty.
    if (vid != VLAN_NONE_ID) SOC_IF_ERROR_RETURN(bcm_vlan_port_get(unit, vid, &pbmp, &ubmp));
    uint32_t cur_vid = 0, prio = 0;
    SOC_IF_ERROR_RETURN(pvid_get(unit, port, &cur_vid, &prio));
    // Compares with the chip's own value, not the stored one, and saves the write when they match.
    if (cur_vid == vid) return BCM_E_NONE;
    // Hands back the priority just read; without it, a change of VLAN would also reset the port's
    // default priority.
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->port_vlan_pvid_set(unit, uint32_t(port), vid, prio));
    // The record changes only after the chip has taken the VLAN, so a failed write doesn't leave
    // the getter reporting a VLAN that was never set.
    db->untagged_vlan = vid;
    db->vlan_pbmp = pbmp;
    db->vlan_ubmp = ubmp;
    return BCM_E_NONE;
}

int bcm_robo_port_untagged_vlan_get(int unit, bcm_port_t port, bcm_vlan_t* vid) {
    trace(__func__);
    PORT_CHECK(unit, port);
    PORT_DB(db, unit, port);
    // A null pointer is accepted, and the call then only checks the port and the database.
    if (vid != nullptr) *vid = db->untagged_vlan;
    return BCM_E_NONE;
}

int bcm_robo_port_untagged_priority_set(int unit, bcm_port_t port, int priority) {
    trace(__func__);
    PORT_CHECK(unit, port);
    if (priority < 0 || priority > 7) return BCM_E_PARAM;
    uint32_t vid = 0, prio = 0;
    SOC_IF_ERROR_RETURN(pvid_get(unit, port, &vid, &prio));
    if (prio == uint32_t(priority)) return BCM_E_NONE;
    // The mirror image of the VLAN setter: the VLAN id read above goes back unchanged with the new
    // priority.
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->port_vlan_pvid_set(unit, uint32_t(port), vid, uint32_t(priority)));
    // The lookup is direct rather than through PORT_DB, so a missing database isn't an error and
    // the priority can be set before port initialisation.
    if (bcm_robo_port_db_t* db = db_of(unit, port)) db->untagged_vlan = bcm_vlan_t(vid);
    return BCM_E_NONE;
}

int bcm_robo_port_untagged_priority_get(int unit, bcm_port_t port, int* priority) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t vid = 0, prio = 0;
    SOC_IF_ERROR_RETURN(pvid_get(unit, port, &vid, &prio));
    *priority = int(prio);
    return BCM_E_NONE;
}

// ------------------------------------------------------------ DSCP mapping

int bcm_robo_port_dscp_map_mode_set(int unit, bcm_port_t port, int mode) {
    trace(__func__);
    // Port -1 means all Ethernet ports and would fail the port check, so for that value only the
    // unit is checked.
    if (port != -1) {
        PORT_CHECK(unit, port);
    } else if (unit < 0 || !bcm_robo_unit_valid(unit)) {
        return BCM_E_UNIT;
    }
    uint8_t enable;
    switch (mode) {
    // Accepted but without effect, so a caller that asks for this mode and then reads it back gets
    // 0 or 2.
    case 1: return BCM_E_NONE;
    case 2: enable = 1; break;
    case 0: enable = 0; break;
    default: return BCM_E_PARAM;
    }
    bcm_pbmp_t bmp;
    if (port == -1) {
        bmp = SOC_INFO(unit).ether.bitmap;
    } else if (!in_ether(unit, port)) {
        // A port that isn't Ethernet is quietly accepted, which lets a caller loop over all ports
        // without treating such a port as a failure.
        return BCM_E_NONE;
    } else {
        bmp = port_bmp(port);
    }
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->queue_mapping_type_set(unit, bmp, QUEUE_MAPPING_DSCP, enable));
    return BCM_E_NONE;
}

int bcm_robo_port_dscp_map_mode_get(int unit, bcm_port_t port, int* mode) {
    trace(__func__);
    if (port != -1) {
        PORT_CHECK(unit, port);
    } else if (unit < 0 || !bcm_robo_unit_valid(unit)) {
        return BCM_E_UNIT;
    }
    const soc_ptype_t& e = SOC_INFO(unit).ether;
    // The lowest Ethernet port answers for all of them. If ports were set one by one, the others
    // may differ from it.
    if (port == -1) port = e.min;
    if (!in_ether(unit, port)) {
        *mode = 0;
        return BCM_E_NONE;
    }
    uint8_t enable = 0;
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->queue_mapping_type_get(unit, uint32_t(port), QUEUE_MAPPING_DSCP, &enable));
    *mode = enable ? 2 : 0;
    return BCM_E_NONE;
}

int bcm_robo_port_dscp_map_set(int unit, bcm_port_t port, int srccp, int mapcp, int prio) {
    if (unit < 0 || !bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    uint8_t queue = 0;
    // Runs before the port and DSCP checks, so a priority outside 0 to 7 is refused even when
    // srccp is -1 and the queue isn't used.
    SOC_IF_ERROR_RETURN(dscp_queue(prio, &queue));
    if (port != -1 && !in_ether(unit, port)) return BCM_E_PORT;
    if (srccp < -1 || srccp > DSCP_MAX || mapcp < -1 || mapcp > DSCP_MAX) return BCM_E_PARAM;
    trace(__func__);
    // Setting an entry on a chip without DSCP support counts as done, whereas reading one returns
    // BCM_E_UNAVAIL.
    if (!soc_feature(unit, soc_feature_dscp)) return BCM_E_NONE;
    // The chip maps a DSCP to a queue; it never rewrites the DSCP itself.
    if (srccp != mapcp) return BCM_E_PARAM;
    // Since the two values are equal by now, mapcp is -1 too. This form changes no map entry; it
    // disables the mapping for the chosen ports.
    if (srccp == -1) {
        const bcm_pbmp_t bmp = port == -1 ? SOC_INFO(unit).ether.bitmap : port_bmp(port);
        SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->queue_mapping_type_set(unit, bmp, QUEUE_MAPPING_DSCP, 0));
        return BCM_E_NONE;
    }
    // The driver call takes no port, so the entry changes for the whole chip even when one port
    // was named. With srccp 46 and prio 5, DSCP 46 goes to queue 2.
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->queue_dfsv_set(unit, uint8_t(srccp), queue));
    return BCM_E_NONE;
}

int bcm_robo_port_dscp_map_get(int unit, bcm_port_t port, int srccp, int* mapcp, int* prio) {
    if (unit < 0 || !bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // The map is chip-wide.
    if (port != -1) return BCM_E_PORT;
    trace(__func__);
    if (srccp < -1 || srccp > DSCP_MAX || mapcp == nullptr || prio == nullptr) return BCM_E_PARAM;
    if (!soc_feature(unit, soc_feature_dscp)) return BCM_E_UNAVAIL;
    uint8_t queue = 0;
    // For srccp -1 the entry of DSCP 0 is read in place of an invalid index.
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->queue_dfsv_get(unit, uint8_t(srccp < 0 ? 0 : srccp), &queue));
    // One past the highest priority, so it can't be mistaken for a real match.
    int found = 8;
    for (int p = 0; p < 8; p++) {
        uint8_t q = 0;
        SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->queue_prio_get(unit, uint8_t(p), &q));
        // The lowest priority that uses the queue wins. An entry set with priority 5 lands in
        // queue 2, and if the chip also sends priority 2 there, the answer is 2, not 5.
        if (q == queue) {
            found = p;
            break;
        }
    }
    *prio = found;
    *mapcp = srccp;  // the map never rewrites DSCP values
    return BCM_E_NONE;
}

// ------------------------------------------------------------ discard and learning

int bcm_robo_port_discard_set(int unit, bcm_port_t port, int mode) {
    trace(__func__);
    PORT_CHECK(unit, port);
    PORT_DB(db, unit, port);
    // Relies on the stored mode matching the chip, so a repeated request causes no register
    // access.
    if (db->discard == mode) return BCM_E_NONE;
    // Each mode becomes two chip properties: whether the port receives at all, and whether frames
    // without a VLAN tag are dropped. For example, the untagged mode keeps reception on and sets
    // the drop.
    uint32_t rx_enable, drop_untagged;
    switch (mode) {
    case BCM_PORT_DISCARD_NONE: rx_enable = 1, drop_untagged = 0; break;
    case BCM_PORT_DISCARD_ALL: rx_enable = 0, drop_untagged = 1; break;
    case BCM_PORT_DISCARD_UNTAG: rx_enable = 1, drop_untagged = 1; break;
    case BCM_PORT_DISCARD_TAG: return BCM_E_UNAVAIL;
    default: return BCM_E_PARAM;
    }
    SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_ENABLE_RX, rx_enable));
    SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_ENABLE_DROP_NON1Q, drop_untagged));
    // Stored last. If the second write fails, the old mode stays on record, so a repeat of the
    // request isn't cut short by the early return and writes both properties again.
    db->discard = mode;
    return BCM_E_NONE;
}

int bcm_robo_port_discard_get(int unit, bcm_port_t port, int* mode) {
    trace(__func__);
    PORT_CHECK(unit, port);
    PORT_DB(db, unit, port);
    *mode = db->discard;
    return BCM_E_NONE;
}

int bcm_robo_port_learn_set(int unit, bcm_port_t port, uint32_t flags) {
    PORT_CHECK(unit, port);
    PORT_DB(db, unit, port);
    db->learn_cpu = (flags & BCM_PORT_LEARN_CPU) ? 1 : 0;
    // The flags are matched as whole numbers: learn 1, CPU 2, forward 4. So 6 is CPU plus forward
    // without learning, and 5 and 7 share one mode and differ only in learn_cpu.
    switch (flags) {
    case 4: db->learn_mode = LEARN_MODE_FWD; break;
    case 5:
    case 7: db->learn_mode = LEARN_MODE_LEARN_FWD; break;
    case 6: db->learn_mode = LEARN_MODE_CPU_FWD; break;
    case 0:
    case 1:
    case 2:
    case 3: return BCM_E_UNAVAIL;
    default: break;
    }
    // The driver has its own numbering, so the stored mode must be translated: 2 stays 2, 0
    // becomes 1 and 5 becomes 3. Passing the stored number straight on would select another mode.
    uint32_t drv_mode;
    switch (db->learn_mode) {
    case LEARN_MODE_FWD: drv_mode = 2; break;
    case LEARN_MODE_LEARN_FWD: drv_mode = 1; break;
    case LEARN_MODE_CPU_FWD: drv_mode = 3; break;
    default: return BCM_E_UNAVAIL;
    }
    return DRV_SERVICES(unit)->arl_learn_enable_set(unit, port_bmp(port), drv_mode);
}

int bcm_robo_port_learn_get(int unit, bcm_port_t port, uint32_t* flags) {
    PORT_CHECK(unit, port);
    PORT_DB(db, unit, port);
    // Turns the stored code back into flags. Mode 0 needs learn_cpu to choose between 7 and 5; the
    // setter above stores only 0, 2 and 5, and the remaining codes are decoded as well.
    switch (db->learn_mode) {
    case 0: *flags = db->learn_cpu ? 7 : 5; break;
    case 1: *flags = 2; break;
    case 2: *flags = 4; break;
    case 3: *flags = 0; break;
    case 4: *flags = 7; break;
    case 5: *flags = 6; break;
    default: return BCM_E_INTERNAL;
    }
    return BCM_E_NONE;
}

int bcm_robo_port_learn_modify(int unit, bcm_port_t port, uint32_t add, uint32_t remove) {
    uint32_t flags = 0;
    SOC_IF_ERROR_RETURN(bcm_port_learn_get(unit, port, &flags));
    // With flags 5, add 2 and remove 1, the result is (5 | 2) & ~1 = 6. The setter judges only
    // this final value, so removing the forward bit is refused there.
    return bcm_port_learn_set(unit, port, (flags | add) & ~remove);
}

// ------------------------------------------------------------ spanning tree, BPDU, trunk

int bcm_robo_port_stp_set(int unit, bcm_port_t port, int stp_state) {
    trace(__func__);
    PORT_CHECK(unit, port);
    bcm_vlan_data_t* list = nullptr;
    int count = 0;
    // Yields a list of the VLANs the port is in. This function owns the list and must hand it back
    // with its count.
    SOC_IF_ERROR_RETURN(bcm_vlan_list_by_pbmp(unit, port_bmp(port), &list, &count));
    int rv = BCM_E_NONE;
    for (int i = 0; i < count; i++) {
        rv = bcm_vlan_stp_set(unit, list[i].vlan_tag, port, stp_state);
        // Leaves the loop instead of returning, so that the list is still released. VLANs handled
        // before the failure keep the new state.
        if (rv < 0) break;
    }
    // Released whatever the loop's outcome. When both fail, the error from the release is the one
    // returned.
    int drv = bcm_vlan_list_destroy(unit, list, count);
    return drv < 0 ? drv : rv;
}

int bcm_robo_port_stp_get(int unit, bcm_port_t port, int* stp_state) {
    trace(__func__);
    PORT_CHECK(unit, port);
    bcm_stg_t stg = 0;
    // One port can have a state in each spanning-tree group, but the call returns only one, so the
    // default group is used.
    SOC_IF_ERROR_RETURN(bcm_stg_default_get(unit, &stg));
    return bcm_stg_stp_get(unit, stg, port, stp_state);
}

int bcm_robo_port_bpdu_enable_set(int unit, bcm_port_t port, int) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return BCM_E_UNAVAIL;
}

int bcm_robo_port_bpdu_enable_get(int unit, bcm_port_t port, int* enable) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return prop_get_int(unit, port, DRV_PORT_PROP_BPDU_RX, enable);
}

int bcm_robo_port_tgid_get(int unit, bcm_port_t port, int* tid, int* psc) {
    trace(__func__);
    PORT_CHECK(unit, port);
    bcm_trunk_chip_info_t info{};
    SOC_IF_ERROR_RETURN(bcm_trunk_chip_info_get(unit, &info));
    // Both ends of the id range are included, hence the comparison with <=.
    for (int id = info.first_id; id <= info.last_id; id++) {
        // Declared inside the loop so that each trunk starts with an empty set and no members
        // carry over from the one before.
        soc_pbmp_t members = 0;
        uint32_t hash = 0;
        DRV_SERVICES(unit)->trunk_get(unit, id, &members, TRUNK_FLAG_BITMAP, &hash);
        soc_cm_debug(DK_PORT, "\nbcm_robo_port_tgid_get():tgid=%d,pbmp=%x\n", id, uint32_t(members));
        if (SOC_PBMP_MEMBER(members, port)) {
            soc_cm_debug(DK_PORT, "bcm_robo_port_tgid_get():port in tgid=%d\n", id);
            *tid = id;
            // The first trunk that holds the port ends the search, and the result of the psc
            // lookup becomes the result of the call.
            return bcm_trunk_psc_get(unit, id, psc);
        }
    }
    *tid = -1;
    *psc = 0;
    return BCM_E_NONE;
}

// ------------------------------------------------------------ port filter mode

int bcm_robo_port_pfm_get(int unit, bcm_port_t port, int* mode) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t buf[2] = {0, 0};
    SOC_IF_ERROR_RETURN(regrmw::reg_read(unit, NEW_CONTROLr, 0, buf));
    // The filter field is shifted by one against the public mode: 0 is reported as 1 and 1 as 2.
    // Any other value is an internal error and leaves mode unwritten.
    const uint32_t fm = regrmw::field_get(unit, NEW_CONTROLr, buf, MLF_FM_ENf);
    if (fm == 0) {
        *mode = 1;
    } else if (fm == 1) {
        uint32_t map[2] = {0, 0};
        SOC_IF_ERROR_RETURN(regrmw::reg_read(unit, MLF_DROP_MAPr, 0, map));
        *mode = 2;
    } else {
        return BCM_E_INTERNAL;
    }
    return BCM_E_NONE;
}

int bcm_robo_port_pfm_set(int unit, bcm_port_t port, int mode) {
    trace(__func__);
    PORT_CHECK(unit, port);
    int cur = 0;
    SOC_IF_ERROR_RETURN(bcm_port_pfm_get(unit, port, &cur));
    // The mode is chip-wide; one port cannot change it.
    return cur == mode ? BCM_E_NONE : BCM_E_UNAVAIL;
}

// ------------------------------------------------------------ protocol VLANs

int bcm_robo_port_protocol_vlan_add(int unit, bcm_port_t port, uint32_t, uint32_t ether, bcm_vlan_t vid) {
    soc_cm_debug(DK_PORT, "BCM API : %s()\n", __func__);
    PORT_CHECK(unit, port);
    // The entry is put together in local memory and reaches the chip in a single insert, so a
    // failure while filling in a field leaves the table unchanged.
    uint32_t entry[4] = {0, 0, 0, 0};
    uint32_t v = 1;
    const drv_services_t* s = DRV_SERVICES(unit);
    SOC_IF_ERROR_RETURN(s->mem_field_set(unit, MEM_PROTOCOL_VLAN, MEM_FIELD_VALID, entry, &v));
    // An Ethernet type is 16 bits, so higher bits in the argument are dropped: 0x10800 is stored
    // as 0x0800.
    v = ether & 0xFFFF;
    SOC_IF_ERROR_RETURN(s->mem_field_set(unit, MEM_PROTOCOL_VLAN, MEM_FIELD_ETHER_TYPE, entry, &v));
    v = vid;
    SOC_IF_ERROR_RETURN(s->mem_field_set(unit, MEM_PROTOCOL_VLAN, MEM_FIELD_VLANID, entry, &v));
    SOC_IF_ERROR_RETURN(s->mem_insert(unit, MEM_PROTOCOL_VLAN, entry, PROTOCOL_VLAN_INSERT_FLAGS));
    return BCM_E_NONE;
}

int bcm_robo_port_protocol_vlan_delete(int unit, bcm_port_t port, uint32_t, uint32_t ether) {
    soc_cm_debug(DK_PORT, "BCM API : %s()\n", __func__);
    PORT_CHECK(unit, port);
    uint32_t entry[4] = {0, 0, 0, 0};
    // Only the Ethernet type is filled in, so it alone identifies the entry. The mask must be the
    // same as when adding, or the entry would not be found.
    uint32_t v = ether & 0xFFFF;
    const drv_services_t* s = DRV_SERVICES(unit);
    SOC_IF_ERROR_RETURN(s->mem_field_set(unit, MEM_PROTOCOL_VLAN, MEM_FIELD_ETHER_TYPE, entry, &v));
    SOC_IF_ERROR_RETURN(s->mem_delete(unit, MEM_PROTOCOL_VLAN, entry, 0));
    return BCM_E_NONE;
}

int bcm_robo_port_protocol_vlan_delete_all(int unit, bcm_port_t port) {
    soc_cm_debug(DK_PORT, "BCM API : %s()\n", __func__);
    PORT_CHECK(unit, port);
    // Empties the whole table, including entries that were added through other ports.
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->mem_clear(unit, MEM_PROTOCOL_VLAN));
    return BCM_E_NONE;
}

// ------------------------------------------------------------ egress, double tagging, membership

int bcm_robo_port_egress_set(int unit, bcm_port_t port, int, bcm_pbmp_t pbmp) {
    trace(__func__);
    PORT_CHECK(unit, port);
    // The chip code can't limit where a port may send, so only the request for no limit succeeds,
    // and it needs no write.
    return pbmp == SOC_INFO(unit).all.bitmap ? BCM_E_NONE : BCM_E_UNAVAIL;
}

int bcm_robo_port_egress_get(int unit, bcm_port_t port, int, bcm_pbmp_t* pbmp) {
    trace(__func__);
    PORT_CHECK(unit, port);
    *pbmp = SOC_INFO(unit).all.bitmap;
    return BCM_E_NONE;
}

int bcm_robo_port_dtag_mode_set(int unit, bcm_port_t port, int mode) {
    trace(__func__);
    PORT_CHECK(unit, port);
    const drv_services_t* s = DRV_SERVICES(unit);
    switch (mode) {
    // The mode switch is written through port 0 whichever port was named, since it is shared. The
    // port's ISP setting is left as it is.
    case 0: return s->port_set(unit, 0, DRV_PORT_PROP_DTAG_MODE, 0);
    case 1:
        // If this write fails, the port's role isn't touched. If the second one fails, double
        // tagging is already on for the chip.
        SOC_IF_ERROR_RETURN(s->port_set(unit, 0, DRV_PORT_PROP_DTAG_MODE, 1));
        return prop_set(unit, port, DRV_PORT_PROP_DTAG_ISP_PORT, 1);
    case 2:
        SOC_IF_ERROR_RETURN(s->port_set(unit, 0, DRV_PORT_PROP_DTAG_MODE, 1));
        return prop_set(unit, port, DRV_PORT_PROP_DTAG_ISP_PORT, 0);
    default: return BCM_E_PARAM;
    }
}

int bcm_robo_port_dtag_mode_get(int unit, bcm_port_t port, int* mode) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t on = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_DTAG_MODE, &on));
    if (on == 0) {
        *mode = 0;
        return BCM_E_NONE;
    }
    uint32_t isp = 0;
    // Read only when double tagging is on, because the role of the port separates mode 1 from mode
    // 2 and has no meaning in mode 0.
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_DTAG_ISP_PORT, &isp));
    *mode = isp ? 1 : 2;
    return BCM_E_NONE;
}

int bcm_robo_port_tpid_set(int unit, bcm_port_t port, uint16_t tpid) {
    trace(__func__);
    PORT_CHECK(unit, port);
    SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_DTAG_TPID, tpid));
    return BCM_E_NONE;
}

int bcm_robo_port_tpid_get(int unit, bcm_port_t port, uint16_t* tpid) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_DTAG_TPID, &v));
    *tpid = uint16_t(v & 0xFFFF);
    return BCM_E_NONE;
}

int bcm_robo_port_inner_tpid_get(int unit, bcm_port_t port, uint16_t* tpid) {
    trace(__func__);
    PORT_CHECK(unit, port);
    *tpid = 0x8100;
    return BCM_E_NONE;
}

int bcm_robo_port_vlan_member_set(int unit, bcm_port_t port, uint32_t flags) {
    trace(__func__);
    PORT_CHECK(unit, port);
    // Flags 1 and 3 both give 1, flag 2 gives 2, and 0 turns the check off. Higher bits are
    // ignored.
    const uint32_t v = (flags & 0x1) ? 1 : (flags & 0x2);
    return prop_set(unit, port, DRV_PORT_PROP_INGRESS_VLAN_CHK, v);
}

int bcm_robo_port_vlan_member_get(int unit, bcm_port_t port, uint32_t* flags) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t v = 0;
    int rv = prop_get(unit, port, DRV_PORT_PROP_INGRESS_VLAN_CHK, &v);
    // Only the values 0 to 2 are passed on. On a failed read or any other value, flags keeps what
    // the caller put there, so it should be preset.
    if (rv >= 0 && v <= 2) *flags = v;
    return rv;
}

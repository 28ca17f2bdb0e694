// Queue and QoS services (slots 45 to 58): scheduling mode, queues in use,
// queue weights, and the 802.1p, IP precedence and DSCP maps with the
// per-port choice of map. All registers are global.
#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/svc_reg.h"

namespace {

// Sizes the quota tables and caps the queue count, even if the device property reports more.
constexpr uint32_t NUM_QUEUES = 4;
// Queue fields are 2 bits wide.
constexpr uint32_t QUEUE_MAX = 3;
// Port fields of the map enables cover ports 0-26.
constexpr uint32_t QOS_PORT_MASK = 0x07ffffff;

// The map services find a field by adding the priority, precedence or DSCP to the first field's
// id, such as PRITAG_000f + 5. That works only while the ids are consecutive, so a reordered field
// list should stop the build here.
static_assert(PRITAG_111f - PRITAG_000f == 7, "priority fields in order");
static_assert(D_TOS_111f - D_TOS_000f == 7, "precedence fields in order");
static_assert(PRI_DSCP_111111f - PRI_DSCP_000000f == 63, "DSCP fields in order");

// Indexed by queue number; both users check the queue against QUEUE_MAX before they index.
constexpr uint32_t quota_reg[NUM_QUEUES] = {FCON_Q0_TXDSC_CTRL_3r, FCON_Q1_TXDSC_CTRL_3r, FCON_Q2_TXDSC_CTRL_3r,
                                            FCON_Q3_TXDSC_CTRL_3r};
// Must stay parallel to quota_reg: entry 2 names the field inside the register of entry 2.
constexpr uint32_t quota_field[NUM_QUEUES] = {Q0_QUOTA_SIZEf, Q1_QUOTA_SIZEf, Q2_QUOTA_SIZEf, Q3_QUOTA_SIZEf};

// Completes the "%sable" of the trace formats to "enable" or "disable".
const char* able(uint8_t enable) { return enable ? "en" : "dis"; }

// Adds the ports to (gain) or removes them from a port-enable field.
int port_field_update(int unit, uint32_t reg, uint32_t field, uint32_t ports, bool gain) {
    // Read, modify and write back, so the bits of other ports and the register's other fields
    // survive. A failed read returns before anything is written.
    svc::RegVal r = svc::reg_at(unit, reg, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    uint32_t v = svc::field_get(unit, r, field);
    // With v = 0x0f and ports = 0x05, removing leaves 0x0a; with ports = 0x30, adding gives 0x3f.
    // Repeating either changes nothing.
    v = gain ? (v | ports) : (v & ~ports);
    svc::field_set(unit, r, field, v);
    return svc::reg_write(unit, r);
}

// The selector is one field for the whole unit, so a change applies to every port whose TOS/DIFF
// enable bit is set.
int tos_sel_set(int unit, uint32_t sel) {
    svc::RegVal r = svc::reg_at(unit, QOS_TOS_DIF_CTLr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    svc::field_set(unit, r, TOS_DIFF_SELf, sel);
    return svc::reg_write(unit, r);
}

// The port must be below 32 for the shift to be defined; the calling service limits it to 26.
// *member stays unwritten on an error.
int port_field_test(int unit, uint32_t reg, uint32_t field, uint32_t port, bool* member) {
    svc::RegVal r = svc::reg_at(unit, reg, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    *member = (svc::field_get(unit, r, field) >> port) & 1;
    return SOC_E_NONE;
}

// The flow-control set-up of the chip's initialisation, again after the
// queue count changed; its result is not the caller's.
void flow_control_redo(int unit) {
    if (SOC_INFO(unit).chip & SOC_CLASS_BCM5324) bcm5324_flow_control_init(unit);
}

}  // namespace

// The mode holds for the whole unit, and bmp is only traced. Mode 1 sets the pre-empt field and
// mode 2 clears it; any other mode returns SOC_E_UNAVAIL after the read but before any write.
int drv_queue_mode_set(int unit, uint32_t bmp, uint32_t mode) {
    soc_cm_debug(DK_VERBOSE, "drv_queue_mode_set: unit %d, bmp = %x, queue mode = %d\n", unit, bmp, mode);
    svc::RegVal r = svc::reg_at(unit, FCON_FLOWMIXr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    uint32_t preempt;
    if (mode == 1) {
        preempt = 1;
    } else if (mode == 2) {
        preempt = 0;
    } else {
        return SOC_E_UNAVAIL;
    }
    svc::field_set(unit, r, MODE_HQ_PREEMPTf, preempt);
    if ((rv = svc::reg_write(unit, r)) < 0) return rv;
    // Strict priority: the high queue pre-empts on every port.
    if (SOC_INFO(unit).chip & SOC_CLASS_BCM5324) {
        const drv_services_t* sv = DRV_SERVICES(unit);
        // The length of the first register serves for both writes below.
        const int len = sv->reg_length_get(unit, FCON_STRICT_HIQ_PRE_CTRL0r);
        for (uint32_t reg : {FCON_STRICT_HIQ_PRE_CTRL0r, FCON_STRICT_HIQ_PRE_CTRL1r}) {
            // Mode 1 writes 0xffff to each register and mode 2 writes 0, so leaving strict
            // priority also undoes it here. The registers are replaced whole, without a read
            // first, and the write results are not passed on.
            uint32_t v[2] = {preempt ? 0xffffu : 0u, 0};
            sv->reg_write(unit, sv->reg_addr(unit, reg, 0, 0), v, len);
        }
    }
    return SOC_E_NONE;
}

// The port is range checked but does not affect the answer, because the field is shared by all
// ports. A field value of 1 reads as mode 1, anything else as mode 2.
int drv_queue_mode_get(int unit, uint32_t port, uint32_t* mode) {
    if (port > 26) return SOC_E_PARAM;
    svc::RegVal r = svc::reg_at(unit, FCON_FLOWMIXr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    *mode = svc::field_get(unit, r, MODE_HQ_PREEMPTf) == 1 ? 1 : 2;
    soc_cm_debug(DK_VERBOSE, "drv_queue_mode_get: unit %d, port = %d, queue mode = %d\n", unit, port, *mode);
    return SOC_E_NONE;
}

// Works in a fixed order: check the count, store it, spread the eight priorities over the queues,
// then set up flow control again. An error returns at once and leaves the earlier steps in force.
int drv_queue_count_set(int unit, uint32_t port_type, uint8_t count) {
    soc_cm_debug(DK_VERBOSE, "drv_queue_count_set: unit %d, port type = %d, queue count = %d\n", unit, port_type,
                 count);
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t max = 0;
    int rv = sv->dev_prop_get(unit, DRV_DEV_PROP_COSQ_NUM, &max);
    if (rv < 0) return rv;
    // Zero must be turned away before the arithmetic below: count - 1u would wrap and 8 / count
    // would divide by zero.
    if (count == 0 || count > max || count > NUM_QUEUES) return SOC_E_PARAM;

    svc::RegVal ctl = svc::reg_at(unit, QOS_CTLr, 0);
    if ((rv = svc::reg_read(unit, ctl)) < 0) return rv;
    svc::field_set(unit, ctl, CPU_CTRL_ENf, 1);
    // The field holds the count less one, so 4 queues are stored as 3; drv_queue_count_get adds
    // the one back.
    svc::field_set(unit, ctl, QOS_ENf, count - 1u);
    if ((rv = svc::reg_write(unit, ctl)) < 0) return rv;

    if (SOC_INFO(unit).chip & SOC_CLASS_BCM5324) {
        svc::RegVal mix = svc::reg_at(unit, FCON_FLOWMIXr, 0);
        if ((rv = svc::reg_read(unit, mix)) < 0) return rv;
        // Set on each call, whatever the new count is.
        svc::field_set(unit, mix, EN_UCAST_DROPf, 1);
        if ((rv = svc::reg_write(unit, mix)) < 0) return rv;
    }

    // Lowest priorities on queue 0; the last (8 mod count) queues take one more.
    const uint32_t share = 8 / count, extra = 8 % count;
    uint32_t queue = 0, given = 0;
    // With count = 3, share is 2 and extra is 2: queue 0 takes priorities 0-1, queue 1 takes 2-4
    // and queue 2 takes 5-7. With count = 4 each queue takes two. The quotas add up to 8, so no
    // priority is given a queue at or above count.
    for (uint32_t prio = 0; prio < 8; prio++) {
        // Goes through the service table, so the chip's own priority service is used. A failure
        // part way leaves the lower priorities on their new queues, and flow control is not
        // redone.
        if ((rv = sv->queue_prio_set(unit, uint8_t(prio), uint8_t(queue))) < 0) return rv;
        const uint32_t quota = queue < count - extra ? share : share + 1;
        if (++given == quota) {
            queue++;
            given = 0;
        }
    }
    flow_control_redo(unit);
    return SOC_E_NONE;
}

// Reads the unit-wide count; port_type serves the trace only.
int drv_queue_count_get(int unit, uint32_t port_type, uint8_t* count) {
    svc::RegVal r = svc::reg_at(unit, QOS_CTLr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    *count = uint8_t(svc::field_get(unit, r, QOS_ENf) + 1);
    soc_cm_debug(DK_VERBOSE, "drv_queue_count_get: unit %d, port type = %d, queue count = %d\n", unit, port_type,
                 *count);
    return SOC_E_NONE;
}

int drv_5324_queue_WRR_weight_set(int unit, uint32_t port_type, uint8_t queue, uint32_t weight) {
    soc_cm_debug(DK_VERBOSE, "drv_5324_queue_WRR_weight_set: unit %d, port type = %d,         queue = %d, weight = %d\n",
                 unit, port_type, queue, weight);
    uint32_t max = 0;
    int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_COSQ_MAX_WEIGHT_VALUE, &max);
    if (rv < 0) return rv;
    // The upper weight limit comes from the device property, not from a constant. The queue must
    // be checked before it indexes quota_reg and quota_field.
    if (weight == 0 || weight > max || queue > QUEUE_MAX) return SOC_E_PARAM;
    svc::RegVal r = svc::reg_at(unit, quota_reg[queue], 0);
    if ((rv = svc::reg_read(unit, r)) < 0) return rv;
    svc::field_set(unit, r, quota_field[queue], weight);
    return svc::reg_write(unit, r);
}

int drv_queue_WRR_weight_get(int unit, uint32_t port_type, uint8_t queue, uint32_t* weight) {
    // Has to come before reg_at, since the queue indexes both quota tables.
    if (queue > QUEUE_MAX) return SOC_E_PARAM;
    svc::RegVal r = svc::reg_at(unit, quota_reg[queue], 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    *weight = svc::field_get(unit, r, quota_field[queue]);
    soc_cm_debug(DK_VERBOSE, "drv_queue_WRR_weight_get: unit %d, port type = %d,         queue = %d, weight = %d\n",
                 unit, port_type, queue, *weight);
    return SOC_E_NONE;
}

int drv_queue_prio_set(int unit, uint8_t prio, uint8_t queue) {
    soc_cm_debug(DK_VERBOSE, "drv_queue_prio_set: unit %d, priority = %d, queue = %d\n", unit, prio, queue);
    svc::RegVal r = svc::reg_at(unit, QOS_TCI_THr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    // Checked after the read, so a read error takes precedence over a bad argument. It must still
    // come before the field id is formed: priority 8 would name a field past the last priority.
    if (prio > 7 || queue > QUEUE_MAX) return SOC_E_PARAM;
    svc::field_set(unit, r, PRITAG_000f + prio, queue);
    return svc::reg_write(unit, r);
}

int drv_queue_prio_get(int unit, uint8_t prio, uint8_t* queue) {
    svc::RegVal r = svc::reg_at(unit, QOS_TCI_THr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    // Bounds the field id as in the setter, and likewise after the read.
    if (prio > 7) return SOC_E_PARAM;
    *queue = uint8_t(svc::field_get(unit, r, PRITAG_000f + prio));
    soc_cm_debug(DK_VERBOSE, "drv_queue_prio_get: unit %d, priority = %d, queue = %d\n", unit, prio, *queue);
    return SOC_E_NONE;
}

int drv_queue_tos_set(int unit, uint8_t precedence, uint8_t queue) {
    soc_cm_debug(DK_VERBOSE, "drv_queue_tos_set: unit %d, tos value = %d, queue = %d\n", unit, precedence, queue);
    svc::RegVal r = svc::reg_at(unit, QOS_D_TOS_THr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    // Nothing has been written yet, so a bad precedence or queue leaves all four tables as they
    // were.
    if (precedence > 7 || queue > QUEUE_MAX) return SOC_E_PARAM;
    svc::field_set(unit, r, D_TOS_000f + precedence, queue);
    // The D, T, R and M tables sit at consecutive addresses and always hold
    // the same map.
    const uint32_t base = r.addr;
    // Writes the value built from the first table to all four, stepping by the register length:
    // with a base of 0x10 and a length of 4 the addresses are 0x10, 0x14, 0x18 and 0x1c. Anything
    // different in the other three is overwritten, and an error part way leaves the tables unequal
    // until a later call succeeds.
    for (uint32_t i = 0; i < 4; i++) {
        r.addr = base + i * uint32_t(r.len);
        if ((rv = svc::reg_write(unit, r)) < 0) return rv;
    }
    return SOC_E_NONE;
}

int drv_queue_tos_get(int unit, uint8_t precedence, uint8_t* queue) {
    // Reading the first table is enough, because the setter writes the same value to all four.
    svc::RegVal r = svc::reg_at(unit, QOS_D_TOS_THr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    if (precedence > 7) return SOC_E_PARAM;
    *queue = uint8_t(svc::field_get(unit, r, D_TOS_000f + precedence));
    soc_cm_debug(DK_VERBOSE, "drv_queue_tos_get: unit %d, tos value = %d, queue = %d\n", unit, precedence, *queue);
    return SOC_E_NONE;
}

int drv_queue_dfsv_set(int unit, uint8_t dscp, uint8_t queue) {
    soc_cm_debug(DK_VERBOSE, "drv_queue_dfsv_set: unit %d, dscp value = %d, queue = %d\n", unit, dscp, queue);
    // At 2 bits per field, 32 code points fill 64 bits, so the map is split over two registers.
    // The field ids run on across the split: DSCP 40 uses the second register and field
    // PRI_DSCP_000000f + 40.
    const uint32_t reg = dscp < 32 ? QOS_DIFF_DSCP1r : QOS_DIFF_DSCP2r;
    svc::RegVal r = svc::reg_at(unit, reg, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    // A DSCP above 63 has already chosen the second register and caused a read, but is refused
    // here before a write.
    if (dscp > 63 || queue > QUEUE_MAX) return SOC_E_PARAM;
    svc::field_set(unit, r, PRI_DSCP_000000f + dscp, queue);
    return svc::reg_write(unit, r);
}

int drv_queue_dfsv_get(int unit, uint8_t dscp, uint8_t* queue) {
    // Must split at the same DSCP as the setter, or a read would look in the wrong register.
    const uint32_t reg = dscp < 32 ? QOS_DIFF_DSCP1r : QOS_DIFF_DSCP2r;
    svc::RegVal r = svc::reg_at(unit, reg, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    if (dscp > 63) return SOC_E_PARAM;
    *queue = uint8_t(svc::field_get(unit, r, PRI_DSCP_000000f + dscp));
    soc_cm_debug(DK_VERBOSE, "drv_queue_dfsv_get: unit %d, dscp value = %d, queue = %d\n", unit, dscp, *queue);
    return SOC_E_NONE;
}

// Turns a map type into changes of two per-port enable fields and one unit-wide selector. Each
// step is its own register update, so an error in a later step leaves the earlier ones in place.
int drv_queue_mapping_type_set(int unit, soc_pbmp_t bmp, uint32_t type, uint8_t enable) {
    const uint32_t ports = SOC_PBMP_WORD_GET(bmp, 0);
    soc_cm_debug(DK_VERBOSE, "drv_queue_mapping_type_set: unit %d, bmp = %x, type = %d,  %sable\n", unit, ports, type,
                 able(enable));
    if (type > 5) return SOC_E_PARAM;
    // The enable fields hold ports 0-26 only.
    if (bmp & ~soc_pbmp_t(QOS_PORT_MASK)) return SOC_E_PARAM;
    const bool gain = enable != 0;
    int rv;
    switch (type) {
    // Takes the ports out of both enable fields; enable has no influence on this type.
    case 0:
        if ((rv = port_field_update(unit, QOS_1P_ENr, QOS_1P_ENf, ports, false)) < 0) return rv;
        return port_field_update(unit, QOS_TOS_DIF_ENr, QOS_TOS_DIFF_ENf, ports, false);
    case 1:
        // Switching 802.1p on takes the same ports out of the TOS/DIFF field, since
        // drv_queue_mapping_type_get reports type 1 only while that bit is clear. Switching it off
        // leaves the TOS/DIFF field alone.
        if ((rv = port_field_update(unit, QOS_1P_ENr, QOS_1P_ENf, ports, gain)) < 0) return rv;
        if (gain) return port_field_update(unit, QOS_TOS_DIF_ENr, QOS_TOS_DIFF_ENf, ports, false);
        return SOC_E_NONE;
    case 2:
    case 3:
        // The selector is written when disabling as well. Having no port dimension, it follows the
        // latest type 2 or 3 call for all ports with TOS/DIFF enabled, not just those in bmp.
        if ((rv = tos_sel_set(unit, type == 2 ? 1 : 0)) < 0) return rv;
        if ((rv = port_field_update(unit, QOS_TOS_DIF_ENr, QOS_TOS_DIFF_ENf, ports, gain)) < 0) return rv;
        // Only type 2 takes the ports out of the 802.1p field; enabling type 3 leaves that bit as
        // it was.
        if (type == 2 && gain) return port_field_update(unit, QOS_1P_ENr, QOS_1P_ENf, ports, false);
        return SOC_E_NONE;
    // Changes the 802.1p bit alone, so unlike type 1 it lets a port have both enables set.
    case 4:
        return port_field_update(unit, QOS_1P_ENr, QOS_1P_ENf, ports, gain);
    default:
        return SOC_E_UNAVAIL;
    }
}

int drv_queue_mapping_type_get(int unit, uint32_t port, uint32_t type, uint8_t* enable) {
    if (type == 0 || type > 5) return SOC_E_PARAM;
    // Types 4 and 5 are known but cannot be read back; type 0 was refused above as a bad
    // parameter.
    if (type >= 4) return SOC_E_UNAVAIL;
    if (port > 26) return SOC_E_PARAM;
    bool in_1p = false, in_tos = false;
    int rv = port_field_test(unit, QOS_TOS_DIF_ENr, QOS_TOS_DIFF_ENf, port, &in_tos);
    if (rv < 0) return rv;
    bool on;
    if (type == 1) {
        if ((rv = port_field_test(unit, QOS_1P_ENr, QOS_1P_ENf, port, &in_1p)) < 0) return rv;
        // TOS/DIFF takes precedence: a port with both bits set, as type 4 can leave it, reads as
        // disabled for type 1.
        on = !in_tos && in_1p;
    } else {
        svc::RegVal r = svc::reg_at(unit, QOS_TOS_DIF_CTLr, 0);
        if ((rv = svc::reg_read(unit, r)) < 0) return rv;
        const uint32_t sel = svc::field_get(unit, r, TOS_DIFF_SELf);
        // Needs the port's own bit and the matching unit-wide selector, 1 for type 2 and 0 for
        // type 3, so at most one of the two types reads as enabled.
        on = in_tos && sel == (type == 2 ? 1u : 0u);
    }
    *enable = on ? 1 : 0;
    soc_cm_debug(DK_VERBOSE, "drv_queue_mapping_type_get: unit %d, port = %d, type = %d,  %sable\n", unit, port, type,
                 able(*enable));
    return SOC_E_NONE;
}

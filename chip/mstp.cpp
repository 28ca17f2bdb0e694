// Spanning-tree state services: the chip's multiple-spanning-tree mode,
// the VLAN-to-instance map and the per-instance port states; without the
// multiple-tree feature, the single tree in the port control registers.
#include "chip/drv_services.h"
#include "chip/mem.h"
#include "chip/mstp.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/svc_reg.h"

namespace {

// Maps VLANs to spanning-tree instances and keeps a state for each port, on two kinds of unit.
// With the multiple-tree feature, the instance id is a field of the VLAN table entry and port
// states are packed in the table entry of their instance, both reached through the unit's driver
// services. Without it, the port state sits in the port's own control register and the VLAN
// mapping is checked but not stored. Changes read the entry or register, alter one field and write
// it back, so the neighbouring fields survive. Mapping a VLAN also turns the chip's multiple-tree
// mode on.
constexpr uint32_t kMaxVid = 4095;

bool has_mstp(int unit) { return soc_feature(unit, soc_feature_mstp); }

// The fallback to 32 covers a failed property read as well as a count of 0, so the result is never
// 0 and can serve as the divisor in the port services.
uint32_t instance_count(int unit) {
    uint32_t n = 0;
    if (drv_dev_prop_get(unit, DRV_DEV_PROP_MSTP_NUM, &n) < 0 || n == 0) n = 32;
    return n;
}

// Service state codes 1-5 in the table's 2 bits and in the port control field.
bool encode_table(uint32_t state, uint32_t* bits) {
    // Slot 0 is filler, since the range check refuses state 0 before the lookup. States 3 and 4
    // share code 2.
    static constexpr uint32_t kTable[6] = {0, 0, 1, 2, 2, 3};
    if (state < 1 || state > 5) return false;
    *bits = kTable[state];
    return true;
}
bool encode_pctl(uint32_t state, uint32_t* bits) {
    // The register field takes the service code itself, except that state 3 is stored as 4.
    static constexpr uint32_t kPctl[6] = {0, 1, 2, 4, 4, 5};
    if (state < 1 || state > 5) return false;
    *bits = kPctl[state];
    return true;
}
// Code 2 stands for both 3 and 4 and decodes to 4, so a port set to state 3 reads back as 4. The
// mask drops the bits of higher ports that the caller's shift leaves in place.
uint32_t decode_table(uint32_t bits) {
    static constexpr uint32_t kState[4] = {1, 2, 4, 5};
    return kState[bits & 3];
}

// The port control register of a port without the multiple-tree feature.
bool port_is_ge(int unit, uint32_t port) { return SOC_PBMP_MEMBER(SOC_INFO(unit).ge.bitmap, static_cast<int>(port)); }

}  // namespace

int drv_mst_enable_set(int unit, uint32_t enable) {
    svc::RegVal r = svc::reg_at(unit, MST_CONr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    svc::field_set(unit, r, EN_802_1Sf, enable ? 1 : 0);
    rv = svc::reg_write(unit, r);
    return rv < 0 ? rv : SOC_E_NONE;
}

int drv_mst_enable_get(int unit, uint32_t* enable) {
    svc::RegVal r = svc::reg_at(unit, MST_CONr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    *enable = svc::field_get(unit, r, EN_802_1Sf) ? 1 : 0;
    return SOC_E_NONE;
}

int drv_mstp_config_set(int unit, uint32_t vlan_id, uint32_t mstp_gid) {
    soc_cm_debug(DK_STP, "drv_mstp_config_set : unit %d, vlan = %d, STP id = %d \n", unit, vlan_id, mstp_gid);
    const uint32_t n = instance_count(unit);
    // With a single tree there is nothing to store: ids 0 and 1 are accepted and no hardware is
    // touched.
    if (!has_mstp(unit)) return (vlan_id > kMaxVid || mstp_gid > 1) ? SOC_E_PARAM : SOC_E_NONE;
    // Instances are 0 to n - 1: the table has n entries.
    if (vlan_id > kMaxVid || mstp_gid >= n) return SOC_E_PARAM;
    // The mode goes on before the VLAN entry is touched, and it stays on if a later step fails.
    int rv = drv_mst_enable_set(unit, 1);
    if (rv < 0) return rv;
    uint32_t entry[DRV_MEM_ENTRY_WORDS] = {};
    rv = DRV_SERVICES(unit)->mem_read(unit, DRV_MEM_VLAN, vlan_id, 1, entry);
    if (rv < 0) return rv;
    uint32_t id = mstp_gid;
    rv = DRV_SERVICES(unit)->mem_field_set(unit, DRV_MEM_VLAN, DRV_MEM_FIELD_SPT_GROUP_ID, entry, &id);
    if (rv < 0) return rv;
    rv = DRV_SERVICES(unit)->mem_write(unit, DRV_MEM_VLAN, vlan_id, 1, entry);
    return rv < 0 ? rv : SOC_E_NONE;
}

int drv_mstp_config_get(int unit, uint32_t vlan_id, uint32_t* mstp_gid) {
    if (vlan_id > kMaxVid) return SOC_E_PARAM;
    uint32_t on = 0;
    // A unit without the feature, a failed read of the mode and a mode that is off give the same
    // answer: instance 1, with success.
    if (!has_mstp(unit) || drv_mst_enable_get(unit, &on) < 0 || !on) {
        *mstp_gid = 1;
        return SOC_E_NONE;
    }
    uint32_t entry[DRV_MEM_ENTRY_WORDS] = {};
    int rv = DRV_SERVICES(unit)->mem_read(unit, DRV_MEM_VLAN, vlan_id, 1, entry);
    if (rv < 0) return rv;
    uint32_t id = 0;
    rv = DRV_SERVICES(unit)->mem_field_get(unit, DRV_MEM_VLAN, DRV_MEM_FIELD_SPT_GROUP_ID, entry, &id);
    if (rv < 0) return rv;
    *mstp_gid = id;
    soc_cm_debug(DK_STP, "drv_mstp_config_get : unit %d, vlan = %d, STP id = %d \n", unit, vlan_id, id);
    return SOC_E_NONE;
}

int drv_mstp_port_set(int unit, uint32_t mstp_gid, uint32_t port, uint32_t port_state) {
    soc_cm_debug(DK_STP, "drv_mstp_port_set : unit %d, STP id = %d, port = %d, port_state = %d \n", unit, mstp_gid,
                 port, port_state);
    const uint32_t n = instance_count(unit);
    if (has_mstp(unit)) {
        // Two bits per port over the entry's first two words.
        if (mstp_gid >= n || port >= 32) return SOC_E_PARAM;
        uint32_t entry[DRV_MEM_ENTRY_WORDS] = {};
        int rv = DRV_SERVICES(unit)->mem_read(unit, DRV_MEM_MSTP, mstp_gid % n, 1, entry);
        if (rv < 0) return rv;
        const uint32_t pos = 2 * port;
        // Port 17 has position 34, so word 1 and shift 2; state 5 encodes to 3 and sets 0xc there.
        uint32_t& word = entry[pos / 32];
        word &= ~(3u << (pos % 32));
        uint32_t bits = 0;
        // The entry has been altered only in the local copy, so refusing a bad state here leaves
        // the table as it was.
        if (!encode_table(port_state, &bits)) return SOC_E_PARAM;
        word |= bits << (pos % 32);
        rv = DRV_SERVICES(unit)->mem_write(unit, DRV_MEM_MSTP, mstp_gid % n, 1, entry);
        return rv < 0 ? rv : SOC_E_NONE;
    }
    // Ids 0 and 1 both lead to the same register field, because each port has one state here.
    if (mstp_gid > 1) return SOC_E_PARAM;
    // Gigabit ports have their own control register and state field, so both must be chosen by the
    // same test.
    const bool ge = port_is_ge(unit, port);
    const uint32_t reg = ge ? G_PCTLr : TH_PCTLr;
    svc::RegVal r = svc::reg_at(unit, reg, static_cast<int>(port));
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    uint32_t bits = 0;
    if (!encode_pctl(port_state, &bits)) return SOC_E_PARAM;
    svc::field_set(unit, r, ge ? G_MISTP_STATEf : MISTP_STATEf, bits);
    return svc::reg_write(unit, r);
}

int drv_mstp_port_get(int unit, uint32_t mstp_gid, uint32_t port, uint32_t* port_state) {
    const uint32_t n = instance_count(unit);
    if (has_mstp(unit)) {
        if (mstp_gid >= n || port >= 32) return SOC_E_PARAM;
        uint32_t entry[DRV_MEM_ENTRY_WORDS] = {};
        int rv = DRV_SERVICES(unit)->mem_read(unit, DRV_MEM_MSTP, mstp_gid % n, 1, entry);
        if (rv < 0) return rv;
        const uint32_t pos = 2 * port;
        *port_state = decode_table(entry[pos / 32] >> (pos % 32));
    } else {
        if (mstp_gid > 1) return SOC_E_PARAM;
        const bool ge = port_is_ge(unit, port);
        const uint32_t reg = ge ? G_PCTLr : TH_PCTLr;
        svc::RegVal r = svc::reg_at(unit, reg, static_cast<int>(port));
        int rv = svc::reg_read(unit, r);
        if (rv < 0) return rv;
        const uint32_t bits = svc::field_get(unit, r, ge ? G_MISTP_STATEf : MISTP_STATEf);
        // Codes that encode_pctl cannot produce are reported as an internal error, and *port_state
        // is left alone.
        if (bits != 1 && bits != 2 && bits != 4 && bits != 5) return SOC_E_INTERNAL;
        *port_state = bits;
    }
    soc_cm_debug(DK_STP, "drv_mstp_port_get : unit %d, STP id = %d, port = %d, port_state = %d \n", unit, mstp_gid,
                 port, *port_state);
    return SOC_E_NONE;
}

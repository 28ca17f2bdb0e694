// CPU traps and snooping: which special frames the switch chip hands to its
// management port. The trap and snoop masks live in chip register fields.
#include <cstdint>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_reg_ids.h"
#include "chip/svc_reg.h"

namespace {

// Translates trap and snoop masks into single-bit register fields and back. The setters write one
// register at a time and stop at the first failure, so an error can leave earlier registers
// already changed. Trapping and snooping share the field IGMPIP_SNOP_ENf: a drv_snoop_set without
// the IGMP bit also ends the IGMP trap that drv_trap_set turned on, and both getters report the
// same state.
enum : uint32_t {
    TRAP_IGMP = 0x0002,
    TRAP_BPDU = 0x0040,
    TRAP_SEC_DROP = 0x0800,
    TRAP_MII_BCST = 0x2000,
    // Traps other chips of the family have.
    TRAP_UNAVAIL = 0x0001 | 0x0004 | 0x0008 | 0x0010 | 0x0020 | 0x0080 | 0x0100 | 0x0200 | 0x0400 | 0x1000,
    SNOOP_IGMP = 0x01,
    SNOOP_UNAVAIL = 0x02 | 0x04 | 0x08 | 0x10,
};

int ip_multicast_on(int unit) {
    const svc::FieldValue fv[] = {{IP_MULTICASTf, 1}};
    return svc::fields_set(unit, NEW_CONTROLr, fv, 1);
}

}  // namespace

int drv_trap_set(int unit, uint32_t trap_mask) {
    soc_cm_debug(DK_VERBOSE, "drv_trap_set: unit = %d, trap mask= %x\n", unit, trap_mask);
    const svc::FieldValue mng[] = {{IGMPIP_SNOP_ENf, (trap_mask & TRAP_IGMP) ? 1u : 0u},
                               {RXBPDU_ENf, (trap_mask & TRAP_BPDU) ? 1u : 0u}};
    int rv = svc::fields_set(unit, GMNGCFGr, mng, 2);
    if (rv < 0) return rv;
    const svc::FieldValue sec[] = {{EN_SEC_DROP2MIIf, (trap_mask & TRAP_SEC_DROP) ? 1u : 0u}};
    rv = svc::fields_set(unit, SPECIAL_MNGTr, sec, 1);
    if (rv < 0) return rv;
    // Tested only after the first two registers are written, so the supported bits there still
    // take effect. A mask of 0x0041 turns BPDU trapping on, then answers SOC_E_UNAVAIL and leaves
    // MII_PCTL as it was.
    if (trap_mask & TRAP_UNAVAIL) return SOC_E_UNAVAIL;
    if (trap_mask & TRAP_IGMP) {
        // IGMP frames only reach the CPU with IP multicast on; it stays on.
        rv = ip_multicast_on(unit);
        if (rv < 0) return rv;
    }
    const svc::FieldValue bc[] = {{MIRX_BC_ENf, (trap_mask & TRAP_MII_BCST) ? 1u : 0u}};
    return svc::fields_set(unit, MII_PCTLr, bc, 1);
}

int drv_trap_get(int unit, uint32_t* trap_mask) {
    // Bits are only ORed into the caller's mask, so it must start at zero; a bit already set stays
    // set when its field reads 0.
    uint32_t v = 0;
    int rv = svc::field_read(unit, GMNGCFGr, IGMPIP_SNOP_ENf, &v);
    if (rv < 0) return rv;
    if (v) *trap_mask |= TRAP_IGMP;
    rv = svc::field_read(unit, GMNGCFGr, RXBPDU_ENf, &v);
    if (rv < 0) return rv;
    if (v) *trap_mask |= TRAP_BPDU;
    rv = svc::field_read(unit, SPECIAL_MNGTr, EN_SEC_DROP2MIIf, &v);
    if (rv < 0) return rv;
    if (v) *trap_mask |= TRAP_SEC_DROP;
    rv = svc::field_read(unit, MII_PCTLr, MIRX_BC_ENf, &v);
    if (rv < 0) return rv;
    if (v) *trap_mask |= TRAP_MII_BCST;
    soc_cm_debug(DK_VERBOSE, "drv_trap_get: unit = %d, trap mask= %x\n", unit, *trap_mask);
    return SOC_E_NONE;
}

int drv_snoop_set(int unit, uint32_t snoop_mask) {
    soc_cm_debug(DK_VERBOSE, "drv_snoop_set: unit = %d, snoop mask= %x\n", unit, snoop_mask);
    const svc::FieldValue mng[] = {{IGMPIP_SNOP_ENf, (snoop_mask & SNOOP_IGMP) ? 1u : 0u}};
    int rv = svc::fields_set(unit, GMNGCFGr, mng, 1);
    if (rv < 0) return rv;
    if (snoop_mask & SNOOP_IGMP) {
        rv = ip_multicast_on(unit);
        if (rv < 0) return rv;
    }
    // The IGMP bit has been applied by now: 0x03 switches snooping on and still answers
    // SOC_E_UNAVAIL.
    return (snoop_mask & SNOOP_UNAVAIL) ? SOC_E_UNAVAIL : SOC_E_NONE;
}

int drv_snoop_get(int unit, uint32_t* snoop_mask) {
    uint32_t v = 0;
    int rv = svc::field_read(unit, GMNGCFGr, IGMPIP_SNOP_ENf, &v);
    if (rv < 0) return rv;
    // With the field at 0 the caller's value is left alone, so pass in 0 to be able to see "off".
    if (v) *snoop_mask = SNOOP_IGMP;
    soc_cm_debug(DK_VERBOSE, "drv_snoop_get: unit = %d, snoop mask= %x\n", unit, *snoop_mask);
    return SOC_E_NONE;
}


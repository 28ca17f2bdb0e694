// VLAN services of the BCM5324 driver (services slots 26-33): the 802.1Q
// VLAN mode, a port's default tag, a port's egress mask and two switch-wide
// VLAN properties. Slots 34-40 are the shared "unavailable" operation.
#include <cstdint>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/svc_reg.h"

namespace {

// Class flags that carry the GMRP/GVRP VLAN-tag control.
constexpr uint32_t CLASS_GMRP_GVRP_V_TAG = 0x24200000;

// The egress mask of each port: what the last set gave (the chip's register
// holds only the low word), or, before any set, what the chip held at the
// first get. A get answers from here.
soc_pbmp_t port_egress_copy[SOC_MAX_NUM_PORTS];
// Kept apart from the mask because an empty mask is a valid setting and cannot also mean "not
// loaded yet".
bool port_egress_known[SOC_MAX_NUM_PORTS];

// Guards the two arrays above as well as the register index. The port is unsigned, so a negative
// number passed by a caller arrives as a huge one and is refused.
bool port_in_range(uint32_t port) { return port < uint32_t(SOC_MAX_NUM_PORTS); }

}  // namespace

// Mode 1 turns 802.1Q on and mode 2 turns it off. Mode 1 writes several registers in turn, and a
// failure part way leaves the earlier ones written, VLAN_EN first of all.
int drv_vlan_mode_set(int unit, uint32_t mode) {
    soc_cm_debug(DK_VLAN, "drv_vlan_mode_set: unit = %d, mode = %d\n", unit, int(mode));
    const uint32_t chip = SOC_INFO(unit).chip;
    int rv;
    switch (mode) {
    case 1:
        rv = svc::fields_set(unit, VLAN_CTRL0r, {{VLAN_ENf, 1}});
        if (rv < 0) return rv;
        // Both conditions must hold: the class alone does not get this bit without the MSTP
        // feature.
        if ((chip & SOC_CLASS_BCM5324) && soc_feature(unit, soc_feature_mstp)) {
            rv = svc::fields_set(unit, VLAN_CTRL1r, {{EN_RSV_MCAST_V_TAGf, 1}});
            if (rv < 0) return rv;
        }
        // One shared bit between the unit's class flags and the mask is enough.
        if (chip & CLASS_GMRP_GVRP_V_TAG) {
            rv = svc::fields_set(unit, VLAN_CTRL2r, {{EN_GMRP_GVRP_V_TAGf, 1}});
            if (rv < 0) return rv;
        }
        rv = svc::fields_set(unit, VLAN_CTRL4r, {{INGR_VID_CHKf, 0}, {EN_MGE_REV_GVRPf, 0}, {EN_MGE_REV_GMRPf, 0}});
        // Folds a positive result into SOC_E_NONE, so callers see either that or a negative error.
        return rv < 0 ? rv : SOC_E_NONE;
    case 2:
        // Clears the enable bit only; the tag and check fields that mode 1 changed keep their
        // values.
        rv = svc::fields_set(unit, VLAN_CTRL0r, {{VLAN_ENf, 0}});
        return rv < 0 ? rv : SOC_E_NONE;
    default:
        return SOC_E_PARAM;
    }
}

int drv_vlan_mode_get(int unit, uint32_t* mode) {
    uint32_t en = 0;
    int rv = svc::field_read(unit, VLAN_CTRL0r, VLAN_ENf, &en);
    if (rv < 0) return rv;
    *mode = en ? 1 : 2;
    soc_cm_debug(DK_VLAN, "drv_vlan_mode_get: unit = %d, mode = %d\n", unit, int(*mode));
    return SOC_E_NONE;
}

int drv_port_vlan_pvid_set(int unit, uint32_t port, uint32_t vid, uint32_t prio) {
    soc_cm_debug(DK_VLAN, "drv_port_vlan_pvid_set: unit = %d, port = %d, vid = %d, priority = %d\n", unit, int(port),
                 int(vid), int(prio));
    // Out-of-range values would spill into the CFI and priority bits.
    if (vid > 0xFFF || prio > 7 || !port_in_range(port)) return SOC_E_PARAM;
    svc::RegVal r = svc::reg_at(unit, DEFAULT_1Q_TAGr, int(port));
    // Builds the whole tag without reading the old one: VID in bits 0-11, CFI in bit 12 as 0,
    // priority in bits 13-15. VID 5 with priority 3 gives 0x6005.
    r.val[0] = vid | prio << 13;
    int rv = svc::reg_write(unit, r);
    return rv < 0 ? rv : SOC_E_NONE;
}

int drv_port_vlan_pvid_get(int unit, uint32_t port, uint32_t* vid, uint32_t* prio) {
    if (!port_in_range(port)) return SOC_E_PARAM;
    // Takes the tag apart the way drv_port_vlan_pvid_set packs it: 0x6005 gives VID 5 and priority
    // 3. The CFI bit falls out of both values.
    svc::RegVal r = svc::reg_at(unit, DEFAULT_1Q_TAGr, int(port));
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    *vid = r.val[0] & 0xFFF;
    *prio = (r.val[0] & 0xFFFF) >> 13;
    soc_cm_debug(DK_VLAN, "drv_port_vlan_pvid_get: unit = %d, port = %d, vid = %d, priority = %d\n", unit, int(port),
                 int(*vid), int(*prio));
    return SOC_E_NONE;
}

int drv_port_vlan_set(int unit, uint32_t port, soc_pbmp_t bmp) {
    soc_cm_debug(DK_VLAN, "drv_port_vlan_set: unit = %d, port = %d, bmp = %x\n", unit, int(port),
                 SOC_PBMP_WORD_GET(bmp, 0));
    if (!port_in_range(port)) return SOC_E_PARAM;
    svc::RegVal r = svc::reg_at(unit, PORT_VLAN_CTLr, int(port));
    // The read keeps the register's other fields intact in the write below. It also comes before
    // the copy is touched, so a failed read leaves the earlier mask in force.
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    port_egress_copy[port] = bmp;
    port_egress_known[port] = true;
    // Only the low word reaches the chip; ports from 32 up live in the copy alone.
    svc::field_set(unit, r, PORT_EGRESS_ENf, SOC_PBMP_WORD_GET(bmp, 0));
    rv = svc::reg_write(unit, r);
    return rv < 0 ? rv : SOC_E_NONE;
}

int drv_port_vlan_get(int unit, uint32_t port, soc_pbmp_t* bmp) {
    if (!port_in_range(port)) return SOC_E_PARAM;
    // Asks the chip just once per port. Later gets do not see a change made to the register by
    // other means than drv_port_vlan_set. After a failed read the port stays unknown and the next
    // get tries again.
    if (!port_egress_known[port]) {
        svc::RegVal r = svc::reg_at(unit, PORT_VLAN_CTLr, int(port));
        int rv = svc::reg_read(unit, r);
        if (rv < 0) return rv;
        port_egress_copy[port] = svc::field_get(unit, r, PORT_EGRESS_ENf);
        port_egress_known[port] = true;
    }
    *bmp = port_egress_copy[port];
    soc_cm_debug(DK_VLAN, "drv_port_vlan_get: unit = %d, port = %d, bmp = %x\n", unit, int(port),
                 SOC_PBMP_WORD_GET(*bmp, 0));
    return SOC_E_NONE;
}

int drv_vlan_prop_set(int unit, uint32_t prop_type, uint32_t prop_val) {
    soc_cm_debug(DK_VLAN, "drv_vlan_prop_set: unit = %d, property type = %d, value = %x\n", unit, int(prop_type),
                 prop_val);
    int rv;
    switch (prop_type) {
    case DRV_VLAN_PROP_VTABLE_MISS_DROP:
        // A nonzero value of whatever size counts as "on", so the field receives just 0 or 1.
        rv = svc::fields_set(unit, VLAN_CTRL5r, {{DROP_VTABLE_MISSf, prop_val ? 1u : 0u}});
        break;
    case DRV_VLAN_PROP_SHARED_LEARNING:
        // Shared learning is learn mode 0; independent learning is 3.
        rv = svc::fields_set(unit, VLAN_CTRL0r, {{VLAN_LEARN_MODEf, prop_val ? 0u : 3u}});
        break;
    default:
        return SOC_E_PARAM;
    }
    return rv < 0 ? rv : SOC_E_NONE;
}

int drv_vlan_prop_get(int unit, uint32_t prop_type, uint32_t* prop_val) {
    uint32_t v = 0;
    int rv;
    switch (prop_type) {
    case DRV_VLAN_PROP_VTABLE_MISS_DROP:
        rv = svc::field_read(unit, VLAN_CTRL5r, DROP_VTABLE_MISSf, &v);
        break;
    case DRV_VLAN_PROP_SHARED_LEARNING:
        rv = svc::field_read(unit, VLAN_CTRL0r, VLAN_LEARN_MODEf, &v);
        break;
    default:
        soc_cm_debug(DK_VLAN, "drv_vlan_prop_get: unit = %d, property type = %d, value = %x\n", unit,
                     int(prop_type), 0u);
        return SOC_E_PARAM;
    }
    // On an error the caller's value is left untouched.
    if (rv < 0) return rv;
    *prop_val = v ? 1 : 0;
    soc_cm_debug(DK_VLAN, "drv_vlan_prop_get: unit = %d, property type = %d, value = %x\n", unit, int(prop_type),
                 *prop_val);
    return SOC_E_NONE;
}

// Makes the next get of each port read the chip again. The registers themselves are not changed.
void drv_port_vlan_copy_reset() {
    for (int p = 0; p < SOC_MAX_NUM_PORTS; p++) {
        port_egress_copy[p] = 0;
        port_egress_known[p] = false;
    }
}

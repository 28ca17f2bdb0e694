// Port property services of the BCM5396 and BCM5398 classes: the same
// driver pairs, codes and encodings as the BCM5324 services, differing code
// by code. No chip driver of this system refers to them.
#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/port.h"
#include "chip/port_call.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"

using namespace portcall;

namespace {

// Selects the behaviour of variant_set and variant_get for those codes where the two classes
// differ. The four public entry points at the end of the port services pass a fixed value, so
// callers never supply it; a case that does not test it acts alike for both classes.
enum Variant { V5396, V5398 };

// Speed and duplex switch autonegotiation off on the PHY first, always.
int speed_duplex_set(int unit, soc_pbmp_t bmp, uint32_t code, uint32_t value) {
    // The status code is translated into the drivers' own value before any port is touched, for
    // example DRV_PORT_STATUS_SPEED_1G into 1000 or DRV_PORT_STATUS_DUPLEX_FULL into 1. A bad
    // value thus returns SOC_E_PARAM with no PHY or MAC changed.
    int v;
    if (code == DRV_PORT_PROP_SPEED) {
        switch (value) {
        case DRV_PORT_STATUS_SPEED_10M: v = 10; break;
        case DRV_PORT_STATUS_SPEED_100M: v = 100; break;
        case DRV_PORT_STATUS_SPEED_1G: v = 1000; break;
        default: return SOC_E_PARAM;
        }
    } else {
        // Any code but speed is taken as duplex here; variant_set sends only those two.
        switch (value) {
        case DRV_PORT_STATUS_DUPLEX_HALF: v = 0; break;
        case DRV_PORT_STATUS_DUPLEX_FULL: v = 1; break;
        default: return SOC_E_PARAM;
        }
    }
    return for_each_port(bmp, [&](int port) {
        // A port without a PHY goes straight to the MAC. With one, the results of the PHY steps
        // are dropped, so a PHY error does not keep the MAC from being set.
        if (phy_of(unit, port)) {
            // With autonegotiation left on, the PHY would go on settling speed and duplex with its
            // link partner and the forced value would not hold.
            phy_call_if(unit, port, &phy_driver_t::pd_an_set, 0);
            if (code == DRV_PORT_PROP_SPEED) {
                phy_call_if(unit, port, &phy_driver_t::pd_speed_set, v);
            } else {
                phy_call_if(unit, port, &phy_driver_t::pd_duplex_set, v);
            }
        }
        // Only the MAC's result is handed back for the port.
        return code == DRV_PORT_PROP_SPEED ? mac_call(unit, port, &mac_driver_t::md_speed_set, v)
                                           : mac_call(unit, port, &mac_driver_t::md_duplex_set, v);
    });
}

// Refuses the codes a class lacks, sends a few to their own helpers and passes the rest to
// drv_port_set. Which error comes back is part of the difference between the classes, so cases
// that look alike cannot simply be merged.
int variant_set(Variant var, int unit, soc_pbmp_t bmp, uint32_t code, uintptr_t value) {
    const uint32_t uval = uint32_t(value);
    switch (code) {
    case DRV_PORT_PROP_SPEED:
    case DRV_PORT_PROP_DUPLEX:
        return speed_duplex_set(unit, bmp, code, uval);
    case DRV_PORT_PROP_AUTONEG:
        // Unlike the speed and duplex path, this one returns the PHY driver's result.
        return for_each_port(bmp, [&](int port) { return phy_call(unit, port, &phy_driver_t::pd_an_set, int(uval)); });
    // These are refused for setting only, in both classes. On the read side just the two IPG codes
    // are refused; the others go on to drv_port_get.
    case DRV_PORT_PROP_REMOTE_ADVERTISE:
    case DRV_PORT_PROP_PORT_ABILITY:
    case DRV_PORT_PROP_MAC_ABILITY:
    case DRV_PORT_PROP_PHY_ABILITY:
    case DRV_PORT_PROP_IPG_FE:
    case DRV_PORT_PROP_IPG_GE:
    case DRV_PORT_PROP_PHY_MEDIUM:
    case DRV_PORT_PROP_PHY_MDIX_STATUS:
        return SOC_E_UNAVAIL;
    case DRV_PORT_PROP_SEC_MODE_NONE:
        if (var == V5396) return SOC_E_CONFIG;
        // For BCM5398 a valid port ends in SOC_E_UNAVAIL from drv_port_eap_mode_set, so both
        // classes refuse this mode, with different codes.
        return for_each_port(bmp, [&](int port) { return drv_port_eap_mode_set(unit, port, code, 0); });
    case DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT:
        return var == V5396 ? SOC_E_CONFIG : SOC_E_PARAM;
    case DRV_PORT_PROP_SEC_MODE_STATIC_REJECT:
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM:
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH:
        return var == V5396 ? SOC_E_UNAVAIL : SOC_E_PARAM;
    case DRV_PORT_PROP_SEC_MAC_MODE_EXTEND:
    case DRV_PORT_PROP_SEC_MAC_MODE_SIMPLIFY:
        if (var == V5396) return SOC_E_PARAM;
        return for_each_port(bmp, [&](int port) { return drv_port_eap_mode_set(unit, port, code, 0); });
    case DRV_PORT_PROP_PAUSE_FRAME_BYPASS_RX:
    case DRV_PORT_PROP_PAUSE_FRAME_BYPASS_TX:
    case DRV_PORT_PROP_DTAG_ISP_PORT:
        if (var == V5396) return SOC_E_PARAM;
        return for_each_port(bmp, [&](int port) { return drv_port_enable_prop_set(unit, port, code, uval); });
    case DRV_PORT_PROP_DTAG_MODE:
        if (var == V5396) return SOC_E_PARAM;
        // The mode is written once, with port 0 as a filler argument. bmp is not looked at, so
        // even an empty bitmap changes the setting.
        return drv_port_enable_prop_set(unit, 0, code, uval);
    case DRV_PORT_PROP_DTAG_TPID:
    case DRV_PORT_PROP_MAC_BASE_VLAN:
        // The TPID and MAC-based VLAN registers of these families are not
        // in this chip layer's map.
        return SOC_E_UNAVAIL;
    case DRV_PORT_PROP_PHY_CABLE_DIAG:
    case DRV_PORT_PROP_PHY_LINKCHANGE:
    case DRV_PORT_PROP_802_1X_MODE:
    case DRV_PORT_PROP_802_1X_BLK_RX:
        return SOC_E_PARAM;
    default:
        // Code 0 and codes above DRV_PORT_PROP_INGRESS_VLAN_CHK are stopped here. What passes goes
        // on with value at its full uintptr_t width, not the 32-bit uval used by the cases above.
        if (code == 0 || code > DRV_PORT_PROP_INGRESS_VLAN_CHK) return SOC_E_PARAM;
        return drv_port_set(unit, bmp, code, value);
    }
}

// Read side of variant_set, with its own list of refusals: a code's error here need not match the
// one for setting it. Codes without a case go to drv_port_get with no bounds test at this level.
int variant_get(Variant var, int unit, int port, uint32_t code, uint32_t* value) {
    switch (code) {
    case DRV_PORT_PROP_IPG_FE:
    case DRV_PORT_PROP_IPG_GE:
    case DRV_PORT_PROP_RESTART_AUTONEG:
        return SOC_E_UNAVAIL;
    case DRV_PORT_PROP_SEC_MODE_NONE:
        // Reading gives SOC_E_UNAVAIL for BCM5396, where setting the same code gives SOC_E_CONFIG.
        if (var == V5396) return SOC_E_UNAVAIL;
        return drv_port_eap_mode_get(unit, port, code, value);
    case DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT:
        return var == V5396 ? SOC_E_UNAVAIL : SOC_E_PARAM;
    case DRV_PORT_PROP_SEC_MODE_STATIC_REJECT:
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM:
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH:
        return var == V5396 ? SOC_E_NONE : SOC_E_PARAM;
    case DRV_PORT_PROP_SEC_MAC_MODE_EXTEND:
    case DRV_PORT_PROP_SEC_MAC_MODE_SIMPLIFY:
        if (var == V5396) return SOC_E_PARAM;
        return drv_port_eap_mode_get(unit, port, code, value);
    case DRV_PORT_PROP_PAUSE_FRAME_BYPASS_RX:
    case DRV_PORT_PROP_PAUSE_FRAME_BYPASS_TX:
    case DRV_PORT_PROP_DTAG_ISP_PORT:
        if (var == V5396) return SOC_E_PARAM;
        return drv_port_enable_prop_get(unit, port, code, value);
    case DRV_PORT_PROP_DTAG_MODE:
        if (var == V5396) return SOC_E_PARAM;
        // Port 0 is again a filler; the caller's port has no influence on the answer.
        return drv_port_enable_prop_get(unit, 0, code, value);
    case DRV_PORT_PROP_DTAG_TPID:
    case DRV_PORT_PROP_MAC_BASE_VLAN:
        return SOC_E_UNAVAIL;
    case DRV_PORT_PROP_802_1X_MODE:
    case DRV_PORT_PROP_802_1X_BLK_RX:
        return SOC_E_PARAM;
    default:
        return drv_port_get(unit, port, code, value);
    }
}

}  // namespace

// Fixes the class and forwards everything. Ports come as a bitmap, so there is no single index to
// range check as in the get services; the trace shows only the bitmap's first word.
int drv_bcm5396_port_set(int unit, soc_pbmp_t bmp, uint32_t prop_type, uintptr_t prop_val) {
    soc_cm_debug(DK_PORT, "drv_bcm5396_port_set: unit=%d bmp=%x\n", unit, SOC_PBMP_WORD_GET(bmp, 0));
    return variant_set(V5396, unit, bmp, prop_type, prop_val);
}

int drv_bcm5398_port_set(int unit, soc_pbmp_t bmp, uint32_t prop_type, uintptr_t prop_val) {
    soc_cm_debug(DK_PORT, "drv_bcm5398_port_set: unit=%d bmp=%x\n", unit, SOC_PBMP_WORD_GET(bmp, 0));
    return variant_set(V5398, unit, bmp, prop_type, prop_val);
}

int drv_bcm5396_port_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val) {
    // Checked ahead of the code, so port -1 gives SOC_E_PORT even for codes that ignore the port,
    // such as DRV_PORT_PROP_DTAG_MODE.
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    return variant_get(V5396, unit, port, prop_type, prop_val);
}

int drv_bcm5398_port_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val) {
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    return variant_get(V5398, unit, port, prop_type, prop_val);
}

// The security modes of the BCM5398 class live in a field of the port's
// 802.1X control register that this chip's map lacks.
int drv_port_eap_mode_set(int, int port, uint32_t prop_type, uint32_t) {
    // The property is judged before the port: an unsupported code gives SOC_E_PARAM even if the
    // port is out of range too. The three accepted codes with a valid port end in SOC_E_UNAVAIL.
    switch (prop_type) {
    case DRV_PORT_PROP_SEC_MODE_NONE:
    case DRV_PORT_PROP_SEC_MAC_MODE_EXTEND:
    case DRV_PORT_PROP_SEC_MAC_MODE_SIMPLIFY: break;
    default: return SOC_E_PARAM;
    }
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    return SOC_E_UNAVAIL;
}

// The property code is not checked, as variant_get calls this only for the NONE, EXTEND and
// SIMPLIFY codes. The output is never written, so callers must look at the result first.
int drv_port_eap_mode_get(int, int port, uint32_t, uint32_t*) {
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    return SOC_E_UNAVAIL;
}

// Port security: the IEEE 802.1X state of ports (no port-based
// authentication, unauthorised, authorised), their source-address security
// mode and their transmitters. Everything goes through the port property
// service, the 802.1X global set-up and the address-table services, so this
// file touches no register itself.
#include <cstdint>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/mem.h"
#include "chip/port.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"

namespace {

// Security states.
enum : uint32_t {
    SEC_STATE_NO_AUTH = 1,
    SEC_STATE_UNAUTH = 2,
    SEC_STATE_AUTH = 3,
};

// Mask bits: the source-address security modes, first present wins.
struct sec_mode_bit {
    uint32_t bit;
    uint32_t prop;
};
constexpr sec_mode_bit SEC_MODE_BITS[] = {
    {0x01, DRV_PORT_PROP_SEC_MODE_NONE},
    {0x02, DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT},
    {0x04, DRV_PORT_PROP_SEC_MODE_STATIC_REJECT},
    {0x08, DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM},
    {0x10, DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH},
};
constexpr uint32_t SEC_MASK_TX_OFF = 0x40;      // state 2: transmitters off
constexpr uint32_t SEC_MASK_APPLY_MODE = 0x80;  // state 3: apply the mode

// The address-table removal: every entry of the port, static ones too.
constexpr uint32_t ARL_DELETE_PORT_ALL = DRV_MEM_OP_DELETE_BY_PORT | DRV_MEM_OP_DELETE_BY_STATIC;

// The lowest mode bit decides: 0x46 selects the 0x02 entry, although 0x04 is set as well. A mask
// with no mode bit, such as 0x40, answers false and leaves the output untouched.
bool sec_mode_from_mask(uint32_t mask, uint32_t* prop) {
    for (const sec_mode_bit& m : SEC_MODE_BITS) {
        if (mask & m.bit) {
            *prop = m.prop;
            return true;
        }
    }
    return false;
}

// The security-mode properties are per 10/100 port on this chip class.
soc_pbmp_t sec_mode_pbmp(int unit, soc_pbmp_t bmp) {
    // With gigabit ports 24 and 25, the bitmap 0x3000001 shrinks to 0x1. Callers use the reduced
    // bitmap for the security mode alone and the full one for the other properties.
    if (SOC_INFO(unit).chip & SOC_CLASS_BCM5324) bmp &= ~SOC_INFO(unit).ge.bitmap;
    return bmp;
}

// Run by both 802.1X states before they touch a port property; removing authentication does not
// need it.
int security_1x_init(int unit) {
    if (SOC_INFO(unit).chip & SOC_CLASS_GROUP_5348) return drv_dot1x_config_5348_set(unit);
    return drv_dot1x_config_set(unit);
}

// Removes every address-table entry of every port of the bitmap.
int arl_remove_ports(int unit, soc_pbmp_t bmp) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(bmp, port)) continue;
        // A fresh zeroed entry for each port, so that the source port is the only field set in the
        // key.
        uint32_t entry[DRV_MEM_ENTRY_WORDS] = {0, 0, 0};
        uint32_t fld[2] = {uint32_t(port), 0};
        SOC_IF_ERROR_RETURN(sv->mem_field_set(unit, DRV_MEM_ARL, DRV_MEM_FIELD_SRC_PORT, entry, fld));
        // The first failure ends the walk; entries of lower-numbered ports are already gone by
        // then.
        SOC_IF_ERROR_RETURN(sv->mem_delete(unit, DRV_MEM_ARL, entry, ARL_DELETE_PORT_ALL));
    }
    return SOC_E_NONE;
}

// Takes no mask: it switches off 802.1X, the receive block and the address security that the other
// two states may have set, and enables both directions last, once the restrictions are lifted.
int set_no_auth(int unit, soc_pbmp_t bmp) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    SOC_IF_ERROR_RETURN(sv->port_set(unit, bmp, DRV_PORT_PROP_802_1X_MODE, 0));
    SOC_IF_ERROR_RETURN(sv->port_set(unit, bmp, DRV_PORT_PROP_802_1X_BLK_RX, 0));
    SOC_IF_ERROR_RETURN(sv->port_set(unit, sec_mode_pbmp(unit, bmp), DRV_PORT_PROP_SEC_MODE_NONE, 0));
    return sv->port_set(unit, bmp, DRV_PORT_PROP_ENABLE_TXRX, 1);
}

// Blocks reception, sets the address security mode, empties the address table of these ports and
// settles the transmitters last. A failing step returns at once and the earlier ones stay in
// force.
int set_unauth(int unit, soc_pbmp_t bmp, uint32_t mask) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    SOC_IF_ERROR_RETURN(security_1x_init(unit));
    SOC_IF_ERROR_RETURN(sv->port_set(unit, bmp, DRV_PORT_PROP_802_1X_MODE, 1));
    SOC_IF_ERROR_RETURN(sv->port_set(unit, bmp, DRV_PORT_PROP_802_1X_BLK_RX, 1));
    uint32_t mode = 0;
    // The mask must name a mode in this state. The check comes after the 802.1X mode and the
    // receive block have been set, so both remain when it refuses.
    if (!sec_mode_from_mask(mask, &mode)) return SOC_E_PARAM;
    SOC_IF_ERROR_RETURN(sv->port_set(unit, sec_mode_pbmp(unit, bmp), mode, 0));
    SOC_IF_ERROR_RETURN(arl_remove_ports(unit, bmp));
    // Mask 0x41 selects no address security with transmitters off; 0x01 selects the same mode with
    // them on.
    return sv->port_set(unit, bmp, DRV_PORT_PROP_ENABLE_TX, (mask & SEC_MASK_TX_OFF) ? 0 : 1);
}

// Differs from the unauthorised state in lifting the receive block and in leaving the address
// table as it is.
int set_auth(int unit, soc_pbmp_t bmp, uint32_t mask) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    SOC_IF_ERROR_RETURN(security_1x_init(unit));
    SOC_IF_ERROR_RETURN(sv->port_set(unit, bmp, DRV_PORT_PROP_802_1X_MODE, 1));
    SOC_IF_ERROR_RETURN(sv->port_set(unit, bmp, DRV_PORT_PROP_802_1X_BLK_RX, 0));
    // Without bit 0x80 the security mode and the transmitters stay as they were and the mode bits
    // are ignored. Mask 0x82 applies the static-accept mode and turns the transmitters on.
    if (!(mask & SEC_MASK_APPLY_MODE)) return SOC_E_NONE;
    uint32_t mode = 0;
    if (!sec_mode_from_mask(mask, &mode)) return SOC_E_PARAM;
    SOC_IF_ERROR_RETURN(sv->port_set(unit, sec_mode_pbmp(unit, bmp), mode, 0));
    return sv->port_set(unit, bmp, DRV_PORT_PROP_ENABLE_TX, 1);
}

}  // namespace

// State 1 ignores the mask, and a state outside 1 to 3 is refused before any port is touched.
// Since nothing is rolled back on error, a caller that gets one should treat the ports as partly
// changed.
int drv_security_set(int unit, soc_pbmp_t bmp, uint32_t state, uint32_t mask) {
    soc_cm_debug(DK_PORT, "drv_security_set: unit = %d, bmp= 0x%x, state = %d, mask = 0x%x\n", unit,
                 SOC_PBMP_WORD_GET(bmp, 0), state, mask);
    switch (state) {
    case SEC_STATE_NO_AUTH: return set_no_auth(unit, bmp);
    case SEC_STATE_UNAUTH: return set_unauth(unit, bmp, mask);
    case SEC_STATE_AUTH: return set_auth(unit, bmp, mask);
    default: return SOC_E_PARAM;
    }
}

// Works the state out from two port properties: 802.1X mode 0 gives state 1; otherwise a set
// receive block gives 2 and a clear one gives 3. When a property read fails, the state is not
// written.
int drv_security_get(int unit, uint32_t port, uint32_t* state, uint32_t* mask) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(sv->port_get(unit, int(port), DRV_PORT_PROP_802_1X_MODE, &v));
    if (v == 0) {
        *state = SEC_STATE_NO_AUTH;
    } else {
        v = 0;
        SOC_IF_ERROR_RETURN(sv->port_get(unit, int(port), DRV_PORT_PROP_802_1X_BLK_RX, &v));
        *state = v ? SEC_STATE_UNAUTH : SEC_STATE_AUTH;
    }
    soc_cm_debug(DK_PORT, "drv_security_get: unit = %d, port= %d, state = %d, mask = 0x%x\n", unit, port, *state,
                 mask ? *mask : 0u);
    return SOC_E_NONE;
}

// Passes negative errors on and folds any other result of the property service into SOC_E_NONE, so
// callers may compare with that value.
int drv_port_prop17_set(int unit, soc_pbmp_t bmp, uint32_t val) {
    int rv = DRV_SERVICES(unit)->port_set(unit, bmp, DRV_PORT_PROP_ENABLE_TX, val);
    return rv < 0 ? rv : SOC_E_NONE;
}

// Reads one port by number, where the setter takes a bitmap, and folds the result in the same way.
int drv_port_prop17_get(int unit, uint32_t port, uint32_t* val) {
    int rv = DRV_SERVICES(unit)->port_get(unit, int(port), DRV_PORT_PROP_ENABLE_TX, val);
    return rv < 0 ? rv : SOC_E_NONE;
}

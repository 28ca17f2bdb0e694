// Port PHY access, medium and loopback: raw MII register access, PHY reset
// and its callback, crossover, combination-port medium, loopback and cable
// diagnostics, all through the port's PHY driver.
#include "switchapi/port.h"

#include <cstring>

#include "chip/phy.h"
#include "switchapi/link.h"
#include "switchapi/port_check.h"

using namespace portfam;

namespace {

// This limit is exclusive and the register limit is inclusive: address 63 passes and 64 is
// refused, register 31 passes and 32 is refused.
constexpr uint32_t MII_ADDR_LIMIT = 64;
constexpr uint32_t MII_REG_MAX = 31;

// The MII address of a raw access; -4 for an address or register outside
// the bus, so that nothing is accessed on a wrong address.
int mii_addr(int unit, bcm_port_t port, uint32_t flags, uint32_t reg, uint8_t* addr) {
    uint32_t a;
    // BCM_PORT_PHY_NOMAP is tested first, so it wins when BCM_PORT_PHY_INTERNAL is set as well.
    if (flags & BCM_PORT_PHY_NOMAP) {
        a = uint32_t(port) & 0xFF;
        // The range test stands before the map lookup, so the lookup never sees an address of 64
        // or more. An address that belongs to no port is refused too, which keeps raw access to
        // addresses the map knows.
        if (a >= MII_ADDR_LIMIT || phy_addr_to_port(unit, a) < 0) return BCM_E_PARAM;
    } else if (flags & BCM_PORT_PHY_INTERNAL) {
        a = phy_port_int_addr_get(unit, port);
    } else {
        a = phy_port_addr_get(unit, port);
    }
    // This refusal comes after the address lookup, so a bad raw address with the clause 45 flag
    // answers BCM_E_PARAM, not BCM_E_UNAVAIL.
    if (flags & BCM_PORT_PHY_CLAUSE45) return BCM_E_UNAVAIL;
    // The mapped addresses are range-checked only here, and so is the register for every form of
    // access. *addr is written only once all checks have passed.
    if (a >= MII_ADDR_LIMIT || reg > MII_REG_MAX) return BCM_E_PARAM;
    *addr = uint8_t(a);
    return BCM_E_NONE;
}

// Folds any value other than 0, 1 and 2 into 3, so -1 and 7 both become 3. The setter and the
// getter both use it, so neither the driver nor the caller sees a code outside 0 to 3.
int mdix_code(int v) { return (v == 0 || v == 1 || v == 2) ? v : 3; }

// Only medium 2 selects the fiber property. Any other value, including an unknown one, falls to
// copper and is not refused.
uint32_t medium_prop(int medium) {
    return medium == 2 ? DRV_PORT_PROP_PHY_MEDIUM_CONFIG_FIBER : DRV_PORT_PROP_PHY_MEDIUM_CONFIG_COPPER;
}

}  // namespace

int bcm_robo_port_phy_get(int unit, bcm_port_t port, uint32_t flags, uint32_t phy_reg_addr, uint32_t* phy_data) {
    // The raw-address form names no port of the unit, so only the unit and
    // the module are checked for it.
    if (flags & BCM_PORT_PHY_NOMAP) {
        if (unit < 0 || !bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
        if (!port_module_ready(unit)) return BCM_E_INIT;
    } else {
        PORT_CHECK(unit, port);
    }
    trace(__func__);
    uint8_t addr = 0;
    SOC_IF_ERROR_RETURN(mii_addr(unit, port, flags, phy_reg_addr, &addr));
    uint16_t v = 0;
    // The mask drops nothing, because mii_addr has already refused registers above 31. The read
    // goes into a 16-bit local, so *phy_data stays untouched when the read fails.
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->miim_read(unit, addr, uint8_t(phy_reg_addr & 0xFF), &v));
    *phy_data = v;
    return BCM_E_NONE;
}

int bcm_robo_port_phy_set(int unit, bcm_port_t port, uint32_t flags, uint32_t phy_reg_addr, uint32_t phy_data) {
    if (flags & BCM_PORT_PHY_NOMAP) {
        if (unit < 0 || !bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
        if (!port_module_ready(unit)) return BCM_E_INIT;
    } else {
        PORT_CHECK(unit, port);
    }
    trace(__func__);
    uint8_t addr = 0;
    SOC_IF_ERROR_RETURN(mii_addr(unit, port, flags, phy_reg_addr, &addr));
    // MII registers are 16 bits wide, so the upper half of phy_data is dropped: 0x12345 is written
    // as 0x2345.
    return DRV_SERVICES(unit)->miim_write(unit, addr, uint8_t(phy_reg_addr & 0xFF), uint16_t(phy_data & 0xFFFF));
}

int bcm_robo_port_phy_reset(int unit, bcm_port_t port) {
    PORT_CHECK(unit, port);
    trace(__func__);
    // The reset is requested by writing 1 to a port property, so the port's PHY driver decides how
    // it is done.
    return prop_set(unit, port, DRV_PORT_PROP_PHY_RESET, 1);
}

int bcm_robo_port_phy_reset_register(int unit, bcm_port_t port, bcm_port_phy_reset_cb_t callback, void* user_data) {
    return phy_reset_register(unit, port, callback, user_data, 0);
}

int bcm_robo_port_phy_reset_unregister(int unit, bcm_port_t port, bcm_port_phy_reset_cb_t callback,
                                       void* user_data) {
    return phy_reset_unregister(unit, port, callback, user_data);
}

int bcm_robo_port_phy_drv_name_get(int unit, bcm_port_t port, char* name, int len) {
    if (unit < 0 || !bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    trace(__func__);
    uint32_t v = 0;
    int rv = DRV_SERVICES(unit)->port_status_get(unit, uint32_t(port), DRV_PORT_STATUS_PHY_DRV_NAME, &v);
    if (rv == BCM_E_INIT) {
        static const char text[] = "driver not initialized";
        // The text is copied only if it fits whole with its terminating zero, which takes 23
        // bytes. A shorter buffer is left as it was, and the error code alone tells the caller.
        if (name != nullptr && len >= int(sizeof text)) std::memcpy(name, text, sizeof text);
        return BCM_E_INIT;
    }
    return name == nullptr ? BCM_E_NOT_FOUND : BCM_E_NONE;
}

int bcm_robo_port_mdix_set(int unit, bcm_port_t port, int mode) {
    PORT_CHECK(unit, port);
    trace(__func__);
    // An unknown mode is not an error: it is written as code 3, and the debug line shows this
    // code, not the caller's mode.
    const int value = mdix_code(mode);
    int rv = prop_set(unit, port, DRV_PORT_PROP_PHY_MDIX, uintptr_t(value));
    soc_cm_debug(DK_PORT, "bcm_robo_port_mdix_set()=%d: \n\t port_set()>>drv_value=%x\n", rv, value);
    return rv;
}

int bcm_robo_port_mdix_get(int unit, bcm_port_t port, int* mode) {
    PORT_CHECK(unit, port);
    trace(__func__);
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_PHY_MDIX, &v));
    *mode = mdix_code(int(v));
    return BCM_E_NONE;
}

int bcm_robo_port_mdix_status_get(int unit, bcm_port_t port, int* status) {
    PORT_CHECK(unit, port);
    trace(__func__);
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_PHY_MDIX_STATUS, &v));
    *status = v ? 1 : 0;
    return BCM_E_NONE;
}

int bcm_robo_port_medium_get(int unit, bcm_port_t port, int* medium) {
    PORT_CHECK(unit, port);
    trace(__func__);
    return prop_get_int(unit, port, DRV_PORT_PROP_PHY_MEDIUM, medium);
}

// The address of the caller's record travels as the property value, not its contents, so config
// must point to a valid record for the whole call.
int bcm_robo_port_medium_config_set(int unit, bcm_port_t port, int medium, phy_medium_config_t* config) {
    PORT_CHECK(unit, port);
    trace(__func__);
    // The medium in use takes its new configuration at once: a changed mode
    // renegotiates like any other mode write.
    return mode_prop_set(unit, port, medium_prop(medium), reinterpret_cast<uintptr_t>(config));
}

int bcm_robo_port_medium_config_get(int unit, bcm_port_t port, int medium, phy_medium_config_t* config) {
    PORT_CHECK(unit, port);
    trace(__func__);
    // The driver fills the record whose address it is given.
    uint32_t* value = reinterpret_cast<uint32_t*>(config);
    return prop_get(unit, port, medium_prop(medium), value);
}

int bcm_robo_port_medium_status_register(int unit, bcm_port_t port, bcm_port_medium_status_cb_t callback,
                                         void* user_data) {
    PORT_CHECK(unit, port);
    trace(__func__);
    return phy_medium_status_register(unit, port, callback, user_data);
}

int bcm_robo_port_medium_status_unregister(int unit, bcm_port_t port, bcm_port_medium_status_cb_t callback,
                                           void* user_data) {
    PORT_CHECK(unit, port);
    trace(__func__);
    return phy_medium_status_unregister(unit, port, callback, user_data);
}

int bcm_robo_port_loopback_set(int unit, bcm_port_t port, int loopback) {
    PORT_CHECK(unit, port);
    trace(__func__);
    // Link scan holds the link up while the port loops back.
    int rv = _bcm_robo_link_force(unit, port, 1, 1);
    bool failed = rv < 0;
    if (!failed) {
        // Both loopback bits are written on each change, one of them at most as 1. Going from MAC
        // to PHY loopback therefore clears the MAC bit here before the PHY bit is set below.
        const int mac = loopback == BCM_PORT_LOOPBACK_MAC ? 1 : 0;
        rv = prop_set(unit, port, DRV_PORT_PROP_MAC_LOOPBACK, uintptr_t(mac));
        soc_cm_debug(DK_PORT, "bcm_robo_port_loopback_set(%d):set MAC loopback, rv=%d\n", mac, rv);
        failed = rv < 0;
    }
    if (!failed) {
        // When loopback is being switched off, the MAC is stopped while the PHY leaves loopback
        // and started again after the write, even if that write failed.
        if (loopback == BCM_PORT_LOOPBACK_NONE) SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_MAC_ENABLE, 0));
        const int phy = loopback == BCM_PORT_LOOPBACK_PHY ? 1 : 0;
        rv = prop_set(unit, port, DRV_PORT_PROP_PHY_LOOPBACK, uintptr_t(phy));
        soc_cm_debug(DK_PORT, "bcm_robo_port_loopback_set(%d):set PHY loopback, rv=%d\n", phy, rv);
        failed = rv < 0;
        if (loopback == BCM_PORT_LOOPBACK_NONE) SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_MAC_ENABLE, 1));
    }
    // A loopback that was set successfully keeps the link forced. The result of this release is
    // ignored, so rv still reports the loopback steps.
    if (loopback == BCM_PORT_LOOPBACK_NONE || failed) _bcm_robo_link_force(unit, port, 0, 0);
    return rv;
}

int bcm_robo_port_loopback_get(int unit, bcm_port_t port, int* loopback) {
    PORT_CHECK(unit, port);
    trace(__func__);
    // Both bits are read before the answer is chosen. If both are set, MAC loopback is reported.
    uint32_t phy = 0, mac = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_PHY_LOOPBACK, &phy));
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_MAC_LOOPBACK, &mac));
    *loopback = mac ? BCM_PORT_LOOPBACK_MAC : phy ? BCM_PORT_LOOPBACK_PHY : BCM_PORT_LOOPBACK_NONE;
    return BCM_E_NONE;
}

int bcm_robo_port_cable_diag(int unit, bcm_port_t port, phy_cable_diag_t* status) {
    PORT_CHECK(unit, port);
    // The record's address is passed as the value pointer, so the results land directly in status.
    int rv = prop_get(unit, port, DRV_PORT_PROP_PHY_CABLE_DIAG, reinterpret_cast<uint32_t*>(status));
    return rv < 0 ? rv : BCM_E_NONE;
}

// Gives a port its PHY address and maps the address back to the port (the
// PHY address map of the switch initialisation). The port's old address
// stops naming it, so no two ports answer to one address.
int bcm_robo_phy_addr_assign(int unit, int port, int phy_addr) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return BCM_E_PORT;
    if (phy_addr < 0 || phy_addr >= PHY_ADDR_MAP_SIZE) return BCM_E_PARAM;
    soc_control_t* soc = SOC_CONTROL(unit);
    const uint8_t old = soc->phy[port].phy_addr;
    // The old map entry is cleared only if it still names this port. Say port 2 has address 5 and
    // port 3 is then given 5: moving port 2 to 7 must leave entry 5 with port 3. Clearing comes
    // before the new entry is set, so assigning the same address again keeps it mapped.
    if (old < PHY_ADDR_MAP_SIZE && soc->phy_addr_to_port[old] == port) soc->phy_addr_to_port[old] = -1;
    soc->phy[port].phy_addr = uint8_t(phy_addr);
    soc->phy_addr_to_port[phy_addr] = port;
    return BCM_E_NONE;
}

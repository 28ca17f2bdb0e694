// PHY probe and MAC drivers of chip init until the PHY and MAC driver layer
// is built (it replaces this file): every port gets MII address port + 1,
// gigabit ports the basic Gigabit PHY driver and every other port the basic
// Fast Ethernet one, and the MAC drivers offer only their init.
#include <cstring>

#include "chip/miim.h"
#include "chip/port.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"

int soc_phy_probe_init(int unit) {
    soc_control_t* soc = soc_control[unit];
    std::memset(soc->phy, 0, sizeof soc->phy);
    for (int& p : soc->phy_addr_to_port) p = -1;
    for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
        if (!SOC_PBMP_MEMBER(soc->info.all.bitmap, port)) continue;
        soc->phy[port].phy_addr = uint8_t(port + 1);
        soc->phy[port].phy_addr_int = uint8_t(port + 1);
        soc->phy_addr_to_port[port + 1] = port;
    }
    return SOC_E_NONE;
}

int phy_driver_probe(int unit, int port, const phy_driver_t** phyd) {
    *phyd = nullptr;
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    soc_phy_state_t& pi = soc_control[unit]->phy[port];
    uint16_t id0 = 0xffff, id1 = 0xffff;
    if (soc_miim_read(unit, pi.phy_addr, 2, &id0) < 0) id0 = 0xffff;
    if (soc_miim_read(unit, pi.phy_addr, 3, &id1) < 0) id1 = 0xffff;
    pi.phy_id0 = id0;
    pi.phy_id1 = id1;
    pi.an_timeout = uint32_t(soc_property_port_get(unit, port, "phy_autoneg_timeout", 250000));
    const bool ge = SOC_PBMP_MEMBER(SOC_INFO(unit).ge.bitmap, port);
    *phyd = ge ? &phy_ge_drv : &phy_fe_drv;
    pi.phy_name = "Unknown";
    return SOC_E_NONE;
}

namespace {
int mac_init(int, int) { return SOC_E_NONE; }
const mac_driver_t mac_fe_drv = {"drv 10/100mb MAC Driver", mac_init, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
const mac_driver_t mac_ge_drv = {"drv 10/100/1000Mb MAC Driver", mac_init, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
}  // namespace

int mac_driver_probe(int unit, int port, const mac_driver_t** macd) {
    const soc_info_t& si = SOC_INFO(unit);
    if (SOC_PBMP_MEMBER(si.fe.bitmap, port)) {
        *macd = &mac_fe_drv;
    } else if (SOC_PBMP_MEMBER(si.ge.bitmap, port)) {
        *macd = &mac_ge_drv;
    } else if (port >= 0 && port < SOC_MAX_NUM_PORTS && (si.port_type[port] & (SOC_BLK_CMIC | SOC_BLK_CPIC))) {
        if (si.chip & SOC_CLASS_BCM5324) {
            *macd = &mac_fe_drv;
        } else if (si.chip & 0xff800000u) {
            *macd = &mac_ge_drv;
        } else {
            return SOC_E_RESOURCE;
        }
    } else {
        return SOC_E_UNAVAIL;
    }
    return SOC_E_NONE;
}

int soc_fe_cable_diag(int, int, phy_cable_diag_t*) { return SOC_E_UNAVAIL; }

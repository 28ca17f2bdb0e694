// Port status (link, speed, duplex, probe, initialisation), the PHYs' local
// advertisement, the MAC update after a link change and the unit's port
// bitmaps by type.
#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/port.h"
#include "chip/port_call.h"
#include "chip/reg_rmw.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"

using namespace regrmw;
using namespace portcall;

// Hands prop_mask unchanged to the PHY driver of each member port, in ascending port order. The
// first driver error ends the loop, so ports below the failing one keep the new advertisement and
// ports above it keep the old one. An empty bitmap succeeds once the port array exists.
int drv_port_advertise_set(int unit, soc_pbmp_t bmp, uint32_t prop_mask) {
    soc_cm_debug(DK_PORT, "drv_port_advertise_set: unit = %d, bmp = %x %x, adv_value = %x\n", unit,
                 SOC_PBMP_WORD_GET(bmp, 0), SOC_PBMP_WORD_GET(bmp, 1), prop_mask);
    // The port array doubles as the mark that the unit's ports are initialised;
    // DRV_PORT_STATUS_INIT reports the same pointer as 0 or 1.
    if (!port_array(unit)) return SOC_E_INIT;
    for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
        if (!SOC_PBMP_MEMBER(bmp, port)) continue;
        int rv = phy_call(unit, port, &phy_driver_t::pd_adv_local_set, prop_mask);
        if (rv < 0) return rv;
    }
    return SOC_E_NONE;
}

int drv_port_advertise_get(int unit, int port, uint32_t* prop_mask) {
    soc_cm_debug(DK_PORT, "drv_port_advertise_get\n");
    if (!port_array(unit)) return SOC_E_INIT;
    // The index comes straight from the caller here, whereas the setter takes its ports from a
    // bounded loop, so it needs its own range check before phy_call.
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    int rv = phy_call(unit, port, &phy_driver_t::pd_adv_local_get, prop_mask);
    soc_cm_debug(DK_PORT, "drv_port_advertise_get: unit = %d, port = %d, adv_value = %x\n", unit, port, *prop_mask);
    return rv;
}

namespace {

// True when the port's block type carries the CMIC or CPIC bit. link_status then skips the
// loopback query, lb stays 0 and the port takes the PHY link path.
bool is_cpu_block(int unit, int port) {
    return SOC_INFO(unit).port_type[port] & (SOC_BLK_CMIC | SOC_BLK_CPIC);
}

// Takes the link state from one of two sources: the PHY when the port is not in loopback, the
// switch's link status register when it is. On a PHY error *val is set to 0 and the error is still
// returned; on the loopback path an error leaves *val as it was.
int link_status(int unit, int port, uint32_t* val) {
    int lb = 0;
    // A failed loopback query counts as "not in loopback" instead of failing the call. lb is
    // cleared again because the driver may have written it before returning its error.
    if (!is_cpu_block(unit, port) && phy_call(unit, port, &phy_driver_t::pd_lb_get, &lb) < 0) lb = 0;
    if (!lb) {
        int link = 0;
        int rv = phy_call(unit, port, &phy_driver_t::pd_link_get, &link);
        *val = (rv < 0) ? 0 : (link ? 1 : 0);
        // The medium is asked for only while the link is up, so a port whose link is down is
        // recorded as copper.
        uint32_t medium = SOC_PORT_MEDIUM_COPPER;
        if (*val) drv_port_get(unit, port, DRV_PORT_PROP_PHY_MEDIUM, &medium);
        // Reading the link therefore has a side effect: it refreshes the medium cached in the port
        // record. A port without a record just skips this.
        soc_port_t* pr = port_record(unit, port);
        if (pr && pr->medium != uint8_t(medium)) pr->medium = uint8_t(medium);
        return rv;
    }
    // The PHY loops frames back, so its own link state says nothing: ask
    // the switch.
    soc_cm_debug(DK_PORT, "port%d at loopback status.\n", port);
    if (SOC_INFO(unit).chip & SOC_CLASS_GROUP_EXTENDED) return SOC_E_UNAVAIL;  // no map for those groups
    uint32_t buf[2];
    // Bit n of the first word belongs to port n: for port 5 a word of 0x20 gives 1 and a word of
    // 0x1f gives 0.
    int rv = reg_read(unit, LNKSTSr, 0, buf);
    if (rv < 0) return rv;
    *val = (buf[0] >> port) & 1;
    return SOC_E_NONE;
}

// A status register with one bit per port (SPDSTS, DUPSTS), 4 bytes long.
int status_bit(int unit, uint32_t reg, int port, bool* set) {
    // Bit n is port n, so a word of 0x400 sets the flag for port 10 alone. On a read error *set is
    // not written.
    uint32_t buf[2];
    int rv = reg_read(unit, reg, 0, buf, 4);
    if (rv < 0) return rv;
    *set = (buf[0] >> port) & 1;
    return SOC_E_NONE;
}

}  // namespace

int drv_port_status_get(int unit, uint32_t uport, uint32_t status_type, uint32_t* val) {
    // The port arrives unsigned, so a negative number passed by a caller turns into a very large
    // one and this single comparison catches both ends of the range.
    if (uport >= uint32_t(SOC_MAX_NUM_PORTS)) return SOC_E_PORT;
    const int port = int(uport);
    const uint32_t cls = SOC_INFO(unit).chip;
    int rv = SOC_E_NONE;
    switch (status_type) {
    case DRV_PORT_STATUS_LINK_UP:
        return link_status(unit, port, val);
    case DRV_PORT_STATUS_LINK_SPEED:
        if (cls & SOC_CLASS_BCM5324) {
            bool set = false;
            // One bit per port can tell only two speeds apart, so this branch answers 100M or 10M
            // and nothing else.
            rv = status_bit(unit, SPDSTSr, port, &set);
            if (rv < 0) return rv;
            *val = set ? DRV_PORT_STATUS_SPEED_100M : DRV_PORT_STATUS_SPEED_10M;
        } else if (cls & 0xff800000u) {
            int speed = 0;
            // Only 1000 and 100 have a code of their own below; every other speed the PHY reports,
            // 0 included, comes out as 10M.
            rv = phy_call(unit, port, &phy_driver_t::pd_speed_get, &speed);
            if (rv < 0) return rv;
            *val = speed == 1000 ? DRV_PORT_STATUS_SPEED_1G
                   : speed == 100 ? DRV_PORT_STATUS_SPEED_100M
                                  : DRV_PORT_STATUS_SPEED_10M;
        } else {
            return SOC_E_RESOURCE;
        }
        soc_cm_debug(DK_PORT, "drv_port_status_get: SPEED = %d\n", *val);
        return SOC_E_NONE;
    case DRV_PORT_STATUS_LINK_DUPLEX:
        soc_cm_debug(DK_PORT, "drv_port_status_get: DUPLEX\n");
        if (cls & SOC_CLASS_BCM5324) {
            bool set = false;
            rv = status_bit(unit, DUPSTSr, port, &set);
            if (rv < 0) return rv;
            *val = set ? DRV_PORT_STATUS_DUPLEX_FULL : DRV_PORT_STATUS_DUPLEX_HALF;
            soc_cm_debug(DK_PORT, "drv_port_status_get: DUPLEX = %d\n", *val);
        } else if (cls & 0xff800000u) {
            int duplex = 0;
            // Full duplex needs exactly 1 from the driver; any other value is reported as half.
            rv = phy_call(unit, port, &phy_driver_t::pd_duplex_get, &duplex);
            if (rv < 0) return rv;
            *val = duplex == 1 ? DRV_PORT_STATUS_DUPLEX_FULL : DRV_PORT_STATUS_DUPLEX_HALF;
        } else {
            return SOC_E_RESOURCE;
        }
        return SOC_E_NONE;
    case DRV_PORT_STATUS_PROBE: {
        *val = 0;
        int okay = 0;
        // okay starts at 0 and is copied out even if the probe returns an error, so a probe that
        // fails without setting it gives both FAIL and the error code.
        rv = drv_port_probe(unit, port, &okay);
        *val = uint32_t(okay);
        if (rv < 0) soc_cm_debug(DK_WARN, "Port probe failed on port %s\n", SOC_INFO(unit).port_name[port]);
        soc_cm_debug(DK_PORT, "drv_port_status_get: PROBE %s\n", *val ? "OK" : "FAIL");
        return rv;
    }
    // Answers 0 instead of SOC_E_INIT for a unit whose ports are not set up, so it can be asked at
    // any stage.
    case DRV_PORT_STATUS_INIT:
        *val = port_array(unit) ? 1 : 0;
        return SOC_E_NONE;
    case DRV_PORT_STATUS_PHY_DRV_NAME:
        soc_cm_debug(DK_PORT, "drv_port_status_get: PHY_DRV_NAME\n");
        return port_array(unit) ? SOC_E_NONE : SOC_E_INIT;
    default:
        return SOC_E_PARAM;
    }
}

// Carries what the PHY reports over to the MAC, since both ends of a port must run at the same
// speed and duplex to pass frames. The first error stops the walk: later ports are not touched,
// and the failing port may already have its new speed with its old duplex.
int drv_port_sw_mac_update(int unit, soc_pbmp_t bmp) {
    soc_cm_debug(DK_PORT, "drv_port_sw_mac_update: unit = %d, bmp = %x %x\n", unit, SOC_PBMP_WORD_GET(bmp, 0),
                 SOC_PBMP_WORD_GET(bmp, 1));
    for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
        if (!SOC_PBMP_MEMBER(bmp, port)) continue;
        int speed = 0, duplex = 0;
        int rv = phy_call(unit, port, &phy_driver_t::pd_speed_get, &speed);
        if (rv < 0) return rv;
        rv = mac_call(unit, port, &mac_driver_t::md_speed_set, speed);
        if (rv < 0) return rv;
        rv = phy_call(unit, port, &phy_driver_t::pd_duplex_get, &duplex);
        if (rv < 0) return rv;
        rv = mac_call(unit, port, &mac_driver_t::md_duplex_set, duplex);
        if (rv < 0) return rv;
    }
    return SOC_E_NONE;
}

// Copies a bitmap already held in SOC_INFO, so no register is read and the port array need not
// exist.
int drv_port_bitmap_get(int unit, uint32_t port_type, soc_pbmp_t* bitmap) {
    const soc_info_t& si = SOC_INFO(unit);
    switch (port_type) {
    case DRV_PORT_TYPE_10_100: *bitmap = si.fe.bitmap; break;
    case DRV_PORT_TYPE_G: *bitmap = si.ge.bitmap; break;
    case DRV_PORT_TYPE_XG: *bitmap = si.xe.bitmap; break;
    case DRV_PORT_TYPE_CPU: *bitmap = si.cmic_bitmap; break;
    case DRV_PORT_TYPE_SPI: *bitmap = si.spi_bitmap; break;
    case DRV_PORT_TYPE_ALL: *bitmap = si.all.bitmap; break;
    default: break;
    }
    soc_cm_debug(DK_PORT, "drv_port_bitmap_get: unit = %d, port type = %d, bmp = %x %x\n", unit, port_type,
                 SOC_PBMP_WORD_GET(*bitmap, 0), SOC_PBMP_WORD_GET(*bitmap, 1));
    return SOC_E_NONE;
}

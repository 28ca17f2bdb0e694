// Port property services: the driver pair of every port, the port probe,
// and the numbered port properties written over a port bitmap (slot 67) and
// read per port (slot 68).
#include <cstring>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/port.h"
#include "chip/port_call.h"
#include "chip/reg_rmw.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/sal.h"

using namespace regrmw;
using namespace portcall;

// Ties each port to its PHY and MAC drivers and turns numbered properties into driver calls or
// register edits. The record arrays here are the shared state: drv_port_probe allocates a unit's
// array on first use and stores the driver pair, and the portcall helpers look the pair up again
// on every call. Until a port is probed, driver-backed properties therefore fail with SOC_E_PARAM
// or, for the ability reads, SOC_E_INIT. drv_port_set walks a port bitmap and drv_port_get reads
// one port, both through one large switch on the property code. soc_port_info_reset drops all
// records, so ports must be probed again after it.
soc_port_t* soc_port_info[SOC_PORT_INFO_UNITS];

// Any nonzero which selects the PHY driver, 0 the MAC driver. The answer is null for a port
// without a record, and also for a record whose driver has not been stored yet, because the array
// starts zeroed.
const void* drv_port_driver_get(int unit, int port, int which) {
    soc_port_t* p = port_record(unit, port);
    if (!p) return nullptr;
    return which ? static_cast<const void*>(p->p_phy) : static_cast<const void*>(p->p_mac);
}

// Frees only the record arrays; the driver tables they point to are left alone. Each slot is set
// to null so that lookups fail cleanly and the next probe allocates a new array instead of using
// freed memory.
void soc_port_info_reset() {
    for (auto& a : soc_port_info) {
        if (a) sal_free(a);
        a = nullptr;
    }
}

namespace {

// Indexed by property code, so an entry's position matters and repeated names are needed to keep
// later ones in place: codes 14 to 18 share one name, as do 44 and 45. A new code must be added at
// its own index.
const char* const prop_names[] = {
    "none", "PROP_SPEED", "PROP_DUPLEX", "PROP_AUTONEG", "PROP_TX_PAUSE", "PROP_RX_PAUSE", "LOCAL_ADVER",
    "REMOTE_ADVER", "PROP_PORT_ABILITY", "PROP_MAC_ABILITY", "PROP_PHY_ABILITY", "PROP_INTERFACE",
    "PROP_MAC_ENABLE", "PROP_ENABLE", "PROP_ENABLE_SET", "PROP_ENABLE_SET", "PROP_ENABLE_SET", "PROP_ENABLE_SET",
    "PROP_ENABLE_SET", "PROP_IPG_FE", "PROP_IPG_GE", "PROP_JAM", "PROP_BPDU_RX", "PROP_RESTART_AUTONEG",
    "PROP_MAC_LOOPBACK", "PROP_PHY_LOOPBACK", "PROP_PHY_MEDIUM", "PROP_PHY_MEDIUM_CONFIG_COPPER",
    "PROP_PHY_MEDIUM_CONFIG_FIBER", "PROP_PHY_MDIX", "PROP_PHY_MDIX_STATUS", "PROP_MS", "PROP_SEC_MODE_NONE",
    "PROP_SEC_MODE_STATIC_ACCEPT", "PROP_SEC_MODE_STATIC_REJECT", "PROP_SEC_MODE_DYNAMIC_SA_NUM",
    "PROP_SEC_MODE_DYNAMIC_SA_MATCH", "PROP_SEC_MAC_MODE_EXTEND", "PROP_SEC_MAC_MODE_SIMPLIFY",
    "PROP_PHY_LINKUP_EVT", "PROP_PHY_LINKDN_EVT", "PROP_PHY_RESET", "PROP_PHY_CABLE_DIAG", "PROP_PHY_LINKCHANGE",
    "PROP_PAUSE_FRAME_BYPASS", "PROP_PAUSE_FRAME_BYPASS", "PROP_DTAG_MODE", "PROP_DTAG_ISP_PORT",
    "PROP_DTAG_TPID", "PROP_802_1X_MODE", "PROP_802_1X_BLK_RX", "PROP_MAC_BASE_VLAN", "PROP_FRAME_MAX",
    "PROP_INGRESS_VLAN_CHK",
};
// Number of table entries, used as the bound before prop_names is indexed; a larger code is logged
// as unknown.
constexpr uint32_t PROP_COUNT = sizeof(prop_names) / sizeof(prop_names[0]);

// Trace texts for reading, indexed by property code. The table ends at BPDU_RX, code 22, and
// drv_port_get uses it only up to there; later codes take their text from prop_names.
const char* const get_texts[] = {
    "", "Speed", "Duplex", "Autoneg", "TX Pause", "RX Pause", "Local Advertise", "Remote Advertise",
    "Port Ability", "MAC Ability", "PHY Ability", "Interface", "", "Enable", "Enable Get", "Enable Get",
    "Enable Get", "Enable Get", "Enable Get", "IPG FE", "IPG GE", "JAM", "BPDU RX",
};


// The unit-wide controls of the switch-mode and management registers act
// only when asked for every port at once.
bool all_ports(int unit, soc_pbmp_t bmp) { return bmp == SOC_INFO(unit).all.bitmap; }

// Rounds the requested gap to one of the codes of a single unit-wide field. For FE, up to 84 gives
// 0, 85 to 88 gives 1, 89 to 92 gives 2 and anything larger gives 3; GE uses only 0 and 3. Both
// properties share the field, so setting one also changes the other: FE 90 stores 2, which then
// reads as 92 for FE and 88 for GE.
int ipg_set(int unit, uint32_t code, uint32_t value) {
    uint32_t reg[2];
    int rv = reg_read(unit, SWMODEr, 0, reg, 1);
    if (rv < 0) return rv;
    uint32_t gap;
    if (code == DRV_PORT_PROP_IPG_FE) {
        gap = value < 85 ? 0 : value <= 88 ? 1 : value <= 92 ? 2 : 3;
    } else {
        gap = value < 89 ? 0 : 3;
    }
    rv = field_set(unit, SWMODEr, reg, IPGf, gap);
    if (rv < 0) return rv;
    return reg_write(unit, SWMODEr, 0, reg, 1);
}

// Sets a forced speed or duplex on the PHY, if there is one, and then on the MAC. PHY results are
// dropped; the MAC's answer is the port's result, and for_each_port passes on that of the last
// port. The value v is already in driver units, such as 100 or 1000 for speed and 0 or 1 for
// duplex.
int speed_duplex_set(int unit, soc_pbmp_t bmp, uint32_t code, int v) {
    return for_each_port(bmp, [&](int port) {
        uint32_t an = DRV_PORT_STATUS_AUTONEG_ENABLE;
        // Autonegotiation as the switch API reads it; a port whose state
        // cannot be read is left as it is.
        if (drv_port_get(unit, port, DRV_PORT_PROP_AUTONEG, &an) < 0) an = DRV_PORT_STATUS_AUTONEG_ENABLE;
        if (phy_of(unit, port)) {
            if (an == DRV_PORT_STATUS_AUTONEG_DISABLED) {
                // Only reached when autonegotiation already reads as disabled; the off state is
                // sent again before the forced value goes to the PHY.
                phy_call_if(unit, port, &phy_driver_t::pd_an_set, 0);
                drv_set_MAC_autonegotiation(unit, port, 0);
            }
            if (code == DRV_PORT_PROP_SPEED) {
                phy_call_if(unit, port, &phy_driver_t::pd_speed_set, v);
            } else {
                phy_call_if(unit, port, &phy_driver_t::pd_duplex_set, v);
            }
        }
        return code == DRV_PORT_PROP_SPEED ? mac_call(unit, port, &mac_driver_t::md_speed_set, v)
                                           : mac_call(unit, port, &mac_driver_t::md_duplex_set, v);
    });
}

// A driver operation that answers one int: on success it is the property
// value, on failure the value is left as it was.
template <class Fn>
int phy_int_get(int unit, int port, Fn phy_driver_t::*slot, uint32_t* prop_val) {
    // The driver writes into a local, so a failing operation cannot disturb the caller's value.
    // drv_port_probe counts on this when it reads the medium.
    int v = 0;
    int rv = phy_call(unit, port, slot, &v);
    if (rv >= 0) *prop_val = uint32_t(v);
    return rv;
}

// MAC twin of phy_int_get with the same rule for failures; mac_call takes no port lock.
template <class Fn>
int mac_int_get(int unit, int port, Fn mac_driver_t::*slot, uint32_t* prop_val) {
    int v = 0;
    int rv = mac_call(unit, port, slot, &v);
    if (rv >= 0) *prop_val = uint32_t(v);
    return rv;
}

// Chooses the security routine by chip class bits, with the 5348 group tested first. Chips in
// neither group take the register path of drv_port_sec_mode_set.
int sec_mode_set_by_class(int unit, int port, uint32_t code, uint32_t limit) {
    const uint32_t c = SOC_INFO(unit).chip;
    if (c & SOC_CLASS_GROUP_5348) return drv_port_sec_mode_5348_set(unit, port, code, limit);
    if (c & SOC_CLASS_GROUP_53242) return drv_port_sec_mode_53242_set(unit, port, code, limit);
    return drv_port_sec_mode_set(unit, port, code, limit);
}

// Must test the classes in the same order as sec_mode_set_by_class, so that a mode is read through
// the same family of routines that set it.
int sec_mode_get_by_class(int unit, int port, uint32_t code, uint32_t* value) {
    const uint32_t c = SOC_INFO(unit).chip;
    if (c & SOC_CLASS_GROUP_5348) return drv_port_sec_mode_5348_get(unit, port, code, value);
    if (c & SOC_CLASS_GROUP_53242) return drv_port_sec_mode_53242_get(unit, port, code, value);
    return drv_port_sec_mode_get(unit, port, code, value);
}

}  // namespace

// Touches no hardware and answers SOC_E_UNAVAIL for any port, which is why the callers in this
// file drop its result instead of reporting it.
int drv_set_MAC_autonegotiation(int, int, int) {
    soc_cm_debug(DK_PORT, "drv_set_MAC_autonegotiation.\n");
    return SOC_E_UNAVAIL;
}

// Brings up one port: record array, PHY probe and init, medium, then MAC probe and init. The first
// failing step ends the probe with its error, and okay becomes 1 only after all of them succeed,
// so callers can rely on either the flag or the result.
int drv_port_probe(int unit, int port, int* okay) {
    *okay = 0;
    if (unit < 0 || unit >= SOC_PORT_INFO_UNITS) return SOC_E_UNIT;
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    // The array covers all ports of the unit and is allocated by whichever port is probed first.
    if (!soc_port_info[unit]) {
        void* mem = sal_alloc(sizeof(soc_port_t) * SOC_MAX_NUM_PORTS, "soc_port_info");
        if (!mem) return SOC_E_MEMORY;
        // Zeroing makes the driver pointers of ports not yet probed null, which the portcall
        // helpers test to report a missing driver.
        std::memset(mem, 0, sizeof(soc_port_t) * SOC_MAX_NUM_PORTS);
        soc_port_info[unit] = static_cast<soc_port_t*>(mem);
    }
    soc_port_t* pr = &soc_port_info[unit][port];

    const phy_driver_t* phyd = nullptr;
    int rv = phy_driver_probe(unit, port, &phyd);
    if (rv < 0) return rv;
    // Must be stored before the init call below, because phy_call finds the driver through this
    // record and not through the local pointer.
    pr->p_phy = phyd;
    if (phyd && phyd->pd_reset) phy_reset_register(unit, port, phyd->pd_reset, nullptr, 1);
    // The init operation is mandatory: a null driver answers SOC_E_PARAM and an empty init slot
    // SOC_E_UNAVAIL, and either one ends the probe.
    rv = phy_call(unit, port, &phy_driver_t::pd_init);
    if (rv < 0) return rv;

    // Preloaded with the recorded medium because the read may fail or the PHY may lack the
    // operation. The value then stays as it was and the old medium is stored back, so the result
    // can be ignored.
    uint32_t medium = pr->medium;
    drv_port_get(unit, port, DRV_PORT_PROP_PHY_MEDIUM, &medium);
    pr->medium = uint8_t(medium);

    soc_cm_debug(DK_VERBOSE | DK_PORT, "Init port %d MAC...\n", port);
    const mac_driver_t* macd = nullptr;
    rv = mac_driver_probe(unit, port, &macd);
    if (rv < 0) {
        soc_cm_debug(DK_WARN | DK_PORT, "Unit %d Port %s: Failed to probe MAC: %s\n", unit,
                     SOC_INFO(unit).port_name[port], soc_errmsg(rv));
        return rv;
    }
    // As with the PHY, the record must hold the driver before mac_call can reach its init
    // operation.
    pr->p_mac = macd;
    rv = mac_call(unit, port, &mac_driver_t::md_init);
    if (rv < 0) {
        soc_cm_debug(DK_WARN | DK_PORT, "Unit %d Port %s: Failed to initialize MAC: %s\n", unit,
                     SOC_INFO(unit).port_name[port], soc_errmsg(rv));
        return rv;
    }
    *okay = 1;
    return SOC_E_NONE;
}

// Applies one property to the ports of a bitmap. prop_val is a plain number for most codes but a
// pointer to a phy_medium_config_t for the two medium-configuration codes. Cases built on
// for_each_port go on after an error and answer the last port's result, so an earlier port's
// failure can be hidden by a later success; the loops written out in the switch stop at the first
// error instead.
int drv_port_set(int unit, soc_pbmp_t bmp, uint32_t prop_type, uintptr_t prop_val) {
    soc_cm_debug(DK_PORT, "drv_port_set: unit=%d bmp=%x %x\n", unit, SOC_PBMP_WORD_GET(bmp, 0),
                 SOC_PBMP_WORD_GET(bmp, 1));
    const uint32_t cls = SOC_INFO(unit).chip;
    // Signed and unsigned 32-bit views of the value for the different driver signatures. Neither
    // can carry a pointer on a 64-bit build, so the medium-configuration case goes back to
    // prop_val.
    const int ival = int(prop_val);
    const uint32_t uval = uint32_t(prop_val);
    int rv = SOC_E_NONE;

    if (prop_type != DRV_PORT_PROP_MAC_BASE_VLAN && prop_type != DRV_PORT_PROP_FRAME_MAX) {
        const char* name = prop_type < PROP_COUNT ? prop_names[prop_type] : "unknown";
        // Affects only the trace text; the switch below decides what is really refused, so the two
        // have to be kept in step.
        const bool refused = (prop_type >= DRV_PORT_PROP_REMOTE_ADVERTISE && prop_type <= DRV_PORT_PROP_PHY_ABILITY) ||
                             prop_type == DRV_PORT_PROP_PHY_MEDIUM || prop_type == DRV_PORT_PROP_PHY_MDIX_STATUS ||
                             prop_type == DRV_PORT_PROP_MS;
        soc_cm_debug(DK_PORT, "drv_port_set: %s%s\n", name, refused ? " not support" : "");
    }

    switch (prop_type) {
    case DRV_PORT_PROP_SPEED: {
        int speed;
        // Translates the property's speed code into the megabit number the drivers take. An
        // unknown code returns before any port is touched.
        switch (uval) {
        case DRV_PORT_STATUS_SPEED_10M: speed = 10; break;
        case DRV_PORT_STATUS_SPEED_100M: speed = 100; break;
        case DRV_PORT_STATUS_SPEED_1G: speed = 1000; break;
        default: return SOC_E_PARAM;
        }
        rv = speed_duplex_set(unit, bmp, prop_type, speed);
        break;
    }
    case DRV_PORT_PROP_DUPLEX: {
        int duplex;
        switch (uval) {
        // The drivers take 0 for half and 1 for full duplex; other values are refused before any
        // port is touched.
        case DRV_PORT_STATUS_DUPLEX_HALF: duplex = 0; break;
        case DRV_PORT_STATUS_DUPLEX_FULL: duplex = 1; break;
        default: return SOC_E_PARAM;
        }
        rv = speed_duplex_set(unit, bmp, prop_type, duplex);
        break;
    }
    case DRV_PORT_PROP_AUTONEG:
        rv = for_each_port(bmp, [&](int port) {
            // The PHY's answer is kept as the port's result, since the MAC call after it has
            // nothing but SOC_E_UNAVAIL to report.
            int r = phy_call(unit, port, &phy_driver_t::pd_an_set, ival);
            drv_set_MAC_autonegotiation(unit, port, ival);
            return r;
        });
        break;
    // The pause operation takes transmit first and receive second, with -1 in the place of the
    // direction not being set. JAM goes through the same transmit call as TX_PAUSE, so the two
    // codes act on one setting.
    case DRV_PORT_PROP_TX_PAUSE:
    case DRV_PORT_PROP_JAM:
        rv = for_each_port(bmp, [&](int port) { return mac_call(unit, port, &mac_driver_t::md_pause_set, ival, -1); });
        break;
    case DRV_PORT_PROP_RX_PAUSE:
        rv = for_each_port(bmp, [&](int port) { return mac_call(unit, port, &mac_driver_t::md_pause_set, -1, ival); });
        break;
    case DRV_PORT_PROP_LOCAL_ADVERTISE:
        rv = for_each_port(bmp, [&](int port) { return phy_call(unit, port, &phy_driver_t::pd_adv_local_set, uval); });
        break;
    // Abilities and the remote advertisement can be read through drv_port_get but not written.
    case DRV_PORT_PROP_REMOTE_ADVERTISE:
    case DRV_PORT_PROP_PORT_ABILITY:
    case DRV_PORT_PROP_MAC_ABILITY:
    case DRV_PORT_PROP_PHY_ABILITY:
        rv = SOC_E_PARAM;
        break;
    case DRV_PORT_PROP_INTERFACE:
        rv = for_each_port(bmp, [&](int port) { return phy_call(unit, port, &phy_driver_t::pd_interface_set, ival); });
        break;
    case DRV_PORT_PROP_MAC_ENABLE:
        rv = for_each_port(bmp, [&](int port) { return mac_call(unit, port, &mac_driver_t::md_enable_set, ival); });
        break;
    case DRV_PORT_PROP_ENABLE:
        // The PHY is optional here and its result is dropped, so a port without a PHY enable still
        // answers with the MAC's result. MAC_ENABLE above leaves the PHY alone.
        rv = for_each_port(bmp, [&](int port) {
            phy_call_if(unit, port, &phy_driver_t::pd_enable_set, ival);
            return mac_call(unit, port, &mac_driver_t::md_enable_set, ival);
        });
        break;
    case DRV_PORT_PROP_ENABLE_DROP_NON1Q:
    case DRV_PORT_PROP_ENABLE_RESERVED:
    case DRV_PORT_PROP_ENABLE_RX:
    case DRV_PORT_PROP_ENABLE_TX:
    case DRV_PORT_PROP_ENABLE_TXRX:
        rv = for_each_port(bmp, [&](int port) { return drv_port_enable_prop_set(unit, port, prop_type, uval); });
        break;
    case DRV_PORT_PROP_IPG_FE:
    case DRV_PORT_PROP_IPG_GE:
        // One field serves the whole unit, so a partial bitmap is ignored and rv stays 0.
        if (all_ports(unit, bmp)) rv = ipg_set(unit, prop_type, uval);
        break;
    case DRV_PORT_PROP_BPDU_RX:
        if (all_ports(unit, bmp)) {
            uint32_t reg[2];
            rv = reg_read(unit, GMNGCFGr, 0, reg, 1);
            if (rv < 0) return rv;
            field_set(unit, GMNGCFGr, reg, RXBPDU_ENf, uval ? 1 : 0);
            rv = reg_write(unit, GMNGCFGr, 0, reg, 1);
        }
        break;
    case DRV_PORT_PROP_RESTART_AUTONEG:
        // Written out instead of using for_each_port so that a register error ends the walk. Ports
        // below the failing one have already restarted; those above it are not touched.
        for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
            if (!SOC_PBMP_MEMBER(bmp, port)) continue;
            uint32_t reg[2];
            rv = reg_read(unit, MIICTLr, port, reg, 2);
            if (rv < 0) return rv;
            reg[0] |= 0x200;  // restart autonegotiation
            rv = reg_write(unit, MIICTLr, port, reg, 2);
            if (rv < 0) return rv;
        }
        break;
    case DRV_PORT_PROP_MAC_LOOPBACK:
        rv = for_each_port(bmp, [&](int port) { return mac_call(unit, port, &mac_driver_t::md_lb_set, ival); });
        break;
    case DRV_PORT_PROP_PHY_LOOPBACK:
        rv = for_each_port(bmp, [&](int port) { return phy_call(unit, port, &phy_driver_t::pd_lb_set, ival); });
        break;
    case DRV_PORT_PROP_PHY_MEDIUM:
    case DRV_PORT_PROP_PHY_MDIX_STATUS:
        rv = SOC_E_UNAVAIL;
        break;
    case DRV_PORT_PROP_PHY_MEDIUM_CONFIG_COPPER:
    case DRV_PORT_PROP_PHY_MEDIUM_CONFIG_FIBER: {
        // Here prop_val is an address. Null is refused before the walk, because each port
        // dereferences it.
        const auto* cfg = reinterpret_cast<const phy_medium_config_t*>(prop_val);
        if (!cfg) return SOC_E_PARAM;
        const int medium = prop_type == DRV_PORT_PROP_PHY_MEDIUM_CONFIG_COPPER ? SOC_PORT_MEDIUM_COPPER
                                                                               : SOC_PORT_MEDIUM_FIBER;
        rv = for_each_port(bmp, [&](int port) {
            // Each port gets a fresh copy, as the driver takes a non-const pointer: a change made
            // by one port's driver reaches neither the caller's structure nor the next port.
            phy_medium_config_t copy = *cfg;
            return phy_call(unit, port, &phy_driver_t::pd_medium_config_set, medium, &copy);
        });
        break;
    }
    case DRV_PORT_PROP_PHY_MDIX:
        rv = for_each_port(bmp, [&](int port) {
            int r = phy_call(unit, port, &phy_driver_t::pd_mdix_set, ival);
            // Tells an empty driver slot from an operation that itself answered SOC_E_UNAVAIL.
            // Only the trace differs; the result returned is the same.
            if (r == SOC_E_UNAVAIL && phy_of(unit, port) && !phy_of(unit, port)->pd_mdix_set) {
                soc_cm_debug(DK_PORT, "\t PHY_MDIX_SET()=SOC_E_UNAVAIL\n");
            } else {
                soc_cm_debug(DK_PORT, "\t PHY_MDIX_SET()=%d\n", r);
            }
            return r;
        });
        break;
    case DRV_PORT_PROP_MS:
        rv = for_each_port(bmp, [&](int port) { return phy_call(unit, port, &phy_driver_t::pd_master_set, ival); });
        break;
    case DRV_PORT_PROP_SEC_MODE_NONE:
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM:
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH: {
        // Only DYNAMIC_SA_NUM carries a limit in the property value. For the other two codes the
        // value is ignored and 0 is passed, which drv_port_sec_mode_set replaces by its own
        // no-limit value.
        const uint32_t limit = prop_type == DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM ? uval : 0;
        rv = for_each_port(bmp, [&](int port) { return sec_mode_set_by_class(unit, port, prop_type, limit); });
        break;
    }
    case DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT:
    case DRV_PORT_PROP_SEC_MODE_STATIC_REJECT:
        rv = for_each_port(bmp, [&](int port) {
            // The cast gives both return statements the type int, which the lambda's deduced
            // return type requires. Extended groups are turned away here, so the static codes do
            // not go through sec_mode_set_by_class.
            if (cls & SOC_CLASS_GROUP_EXTENDED) return int(SOC_E_UNAVAIL);
            return drv_port_sec_mode_set(unit, port, prop_type, 0);
        });
        break;
    case DRV_PORT_PROP_PHY_LINKUP_EVT:
    case DRV_PORT_PROP_PHY_LINKDN_EVT:
        // Stops at the first port whose hook fails, leaving later ports without the event. A port
        // with no driver or no hook counts as success and is passed over.
        for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
            if (!SOC_PBMP_MEMBER(bmp, port)) continue;
            int r = prop_type == DRV_PORT_PROP_PHY_LINKUP_EVT
                        ? phy_call_if(unit, port, &phy_driver_t::pd_linkup_evt)
                        : phy_call_if(unit, port, &phy_driver_t::pd_linkdn_evt);
            if (r < 0) return r;
        }
        break;
    case DRV_PORT_PROP_PHY_RESET:
        rv = for_each_port(bmp, [&](int port) {
            return phy_call(unit, port, &phy_driver_t::pd_reset, static_cast<void*>(nullptr));
        });
        break;
    case DRV_PORT_PROP_DTAG_MODE:
        // Double tagging is one setting for the whole unit, so the bitmap is ignored and port 0 is
        // only a placeholder. Unlike the IPG codes, any bitmap, even an empty one, makes the
        // change.
        rv = drv_port_enable_prop_set(unit, 0, prop_type, uval);
        break;
    case DRV_PORT_PROP_DTAG_ISP_PORT:
        if (!(cls & SOC_CLASS_GROUP_EXTENDED)) return SOC_E_UNAVAIL;
        rv = for_each_port(bmp, [&](int port) { return drv_port_enable_prop_set(unit, port, prop_type, uval); });
        break;
    case DRV_PORT_PROP_DTAG_TPID:
        // The ISP TPID register belongs to the extended groups, none of
        // which this chip layer carries a register map for.
        rv = SOC_E_UNAVAIL;
        break;
    case DRV_PORT_PROP_802_1X_MODE:
    case DRV_PORT_PROP_802_1X_BLK_RX: {
        if (cls & SOC_CLASS_GROUP_53242) return SOC_E_PARAM;
        // Every port is set; the first register error is reported.
        int first = SOC_E_NONE;
        // The walk's own result is dropped because it would be the last port's: if port 2 fails
        // and port 3 succeeds, first still holds port 2's error.
        for_each_port(bmp, [&](int port) {
            int r = drv_port_dot1x_set(unit, port, prop_type, uval);
            if (r < 0 && first == SOC_E_NONE) first = r;
            return r;
        });
        rv = first;
        break;
    }
    case DRV_PORT_PROP_MAC_BASE_VLAN:
        if (cls & SOC_CLASS_GROUP_53242) {
            // A single call for the whole bitmap, passed as its two 32-bit words, rather than one
            // call per port.
            rv = DRV_SERVICES(unit)->vlan_ctrl_set(unit, 7, SOC_PBMP_WORD_GET(bmp, 0), SOC_PBMP_WORD_GET(bmp, 1),
                                                   uval);
        } else {
            rv = SOC_E_UNAVAIL;
        }
        break;
    case DRV_PORT_PROP_FRAME_MAX:
        rv = for_each_port(bmp, [&](int port) { return mac_call(unit, port, &mac_driver_t::md_frame_max_set, ival); });
        break;
    case DRV_PORT_PROP_INGRESS_VLAN_CHK: {
        uint32_t reg[2];
        // Refuses a value too wide for the field before the register is read: with a 2-bit field,
        // 3 >> 2 is 0 and passes, while 4 >> 2 is 1 and is refused. The length test skips the
        // shift when the field has no positive length. The setting is unit-wide and the bitmap is
        // not used.
        if (field_len(unit, VLAN_CTRL4r, INGR_VID_CHKf) > 0 && uval >> field_len(unit, VLAN_CTRL4r, INGR_VID_CHKf)) {
            return SOC_E_PARAM;
        }
        rv = reg_read(unit, VLAN_CTRL4r, 0, reg);
        if (rv < 0) return rv;
        rv = field_set(unit, VLAN_CTRL4r, reg, INGR_VID_CHKf, uval);
        if (rv < 0) return rv;
        rv = reg_write(unit, VLAN_CTRL4r, 0, reg);
        break;
    }
    default:  // 0, 37, 38, 42 to 45 and unknown codes
        rv = SOC_E_PARAM;
        break;
    }
    soc_cm_debug(DK_PORT, "drv_port_set: Exit\n");
    return rv;
}

// Reads one property of one port. prop_val normally points to one 32-bit word, but for the
// medium-configuration and cable-diagnostic codes it must point to the full structure, which the
// PHY driver receives through a cast. Port and pointer are checked first, so the cases below need
// not repeat that.
int drv_port_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val) {
    soc_cm_debug(DK_PORT, "drv_port_get: unit=%d port=%d\n", unit, port);
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    if (!prop_val) return SOC_E_PARAM;
    // The upper bound keeps the index inside get_texts, whose last entry is BPDU_RX.
    if (prop_type >= 1 && prop_type <= DRV_PORT_PROP_BPDU_RX && prop_type != DRV_PORT_PROP_MAC_ENABLE) {
        soc_cm_debug(DK_PORT, "drv_port_get: %s\n", get_texts[prop_type]);
    } else if (prop_type == DRV_PORT_PROP_RESTART_AUTONEG) {
        soc_cm_debug(DK_PORT, "drv_port_get: PROP_RESTART_AUTONEG not support\n");
    } else if (prop_type > DRV_PORT_PROP_RESTART_AUTONEG && prop_type < PROP_COUNT &&
               prop_type != DRV_PORT_PROP_MAC_BASE_VLAN && prop_type != DRV_PORT_PROP_FRAME_MAX) {
        soc_cm_debug(DK_PORT, "drv_port_get: %s\n", prop_names[prop_type]);
    }
    const uint32_t cls = SOC_INFO(unit).chip;
    int rv = SOC_E_NONE;
    int v = 0, scratch = 0;

    switch (prop_type) {
    case DRV_PORT_PROP_SPEED:
        rv = mac_call(unit, port, &mac_driver_t::md_speed_get, &v);
        // The PHY is asked only if the MAC cannot answer, and its result then replaces the MAC's
        // error. The driver's megabit number is turned back into a status code below.
        if (rv < 0) rv = phy_call(unit, port, &phy_driver_t::pd_speed_get, &v);
        if (v == 10) *prop_val = DRV_PORT_STATUS_SPEED_10M;
        if (v == 100) *prop_val = DRV_PORT_STATUS_SPEED_100M;
        if (v == 1000) *prop_val = DRV_PORT_STATUS_SPEED_1G;
        return rv;
    case DRV_PORT_PROP_DUPLEX:
        rv = mac_call(unit, port, &mac_driver_t::md_duplex_get, &v);
        if (rv < 0) rv = phy_call(unit, port, &phy_driver_t::pd_duplex_get, &v);
        if (v == 0) *prop_val = DRV_PORT_STATUS_DUPLEX_HALF;
        if (v == 1) *prop_val = DRV_PORT_STATUS_DUPLEX_FULL;
        return rv;
    case DRV_PORT_PROP_AUTONEG:
        // The operation reports two integers, and only the first, the on or off state, is used.
        rv = phy_call(unit, port, &phy_driver_t::pd_an_get, &v, &scratch);
        *prop_val = v ? DRV_PORT_STATUS_AUTONEG_ENABLE : DRV_PORT_STATUS_AUTONEG_DISABLED;
        return rv;
    case DRV_PORT_PROP_TX_PAUSE:
    case DRV_PORT_PROP_JAM:
        // Same argument order as the setter, transmit then receive; the side not asked for lands
        // in scratch.
        rv = mac_call(unit, port, &mac_driver_t::md_pause_get, &v, &scratch);
        if (rv >= 0) *prop_val = uint32_t(v);
        return rv;
    case DRV_PORT_PROP_RX_PAUSE:
        rv = mac_call(unit, port, &mac_driver_t::md_pause_get, &scratch, &v);
        if (rv >= 0) *prop_val = uint32_t(v);
        return rv;
    case DRV_PORT_PROP_LOCAL_ADVERTISE:
        return phy_call(unit, port, &phy_driver_t::pd_adv_local_get, prop_val);
    case DRV_PORT_PROP_REMOTE_ADVERTISE:
        return phy_call(unit, port, &phy_driver_t::pd_adv_remote_get, prop_val);
    case DRV_PORT_PROP_PORT_ABILITY: {
        // Tells a unit that has had no port probed, SOC_E_INIT, from a port that merely lacks a
        // driver, which mac_call reports as SOC_E_PARAM.
        if (!port_array(unit)) return SOC_E_INIT;
        uint32_t phy_ab = 0, mac_ab = 0;
        // The port can do what both PHY and MAC can, except that the two loopback bits are added
        // to the MAC's side first, so a loopback ability of the PHY counts even when the MAC does
        // not list it. Without a PHY ability operation phy_ab stays 0, and so does the combined
        // answer.
        phy_call_if(unit, port, &phy_driver_t::pd_ability, &phy_ab);
        rv = mac_call(unit, port, &mac_driver_t::md_ability, &mac_ab);
        *prop_val = phy_ab & (mac_ab | SOC_PM_LB_PHY | SOC_PM_LB_MAC);
        return rv;
    }
    case DRV_PORT_PROP_MAC_ABILITY:
        if (!port_array(unit)) return SOC_E_INIT;
        return mac_call(unit, port, &mac_driver_t::md_ability, prop_val);
    case DRV_PORT_PROP_PHY_ABILITY:
        if (!port_array(unit)) return SOC_E_INIT;
        return phy_call(unit, port, &phy_driver_t::pd_ability, prop_val);
    case DRV_PORT_PROP_INTERFACE:
        return mac_int_get(unit, port, &mac_driver_t::md_interface_get, prop_val);
    case DRV_PORT_PROP_ENABLE:
        // Reads the PHY's state only, although setting this property drives the MAC as well.
        return phy_int_get(unit, port, &phy_driver_t::pd_enable_get, prop_val);
    case DRV_PORT_PROP_ENABLE_DROP_NON1Q:
    case DRV_PORT_PROP_ENABLE_RESERVED:
    case DRV_PORT_PROP_ENABLE_RX:
    case DRV_PORT_PROP_ENABLE_TX:
    case DRV_PORT_PROP_ENABLE_TXRX:
        return drv_port_enable_prop_get(unit, port, prop_type, prop_val);
    case DRV_PORT_PROP_IPG_FE:
    case DRV_PORT_PROP_IPG_GE: {
        uint32_t reg[2];
        rv = reg_read(unit, SWMODEr, 0, reg, 1);
        if (rv < 0) return rv;
        const uint32_t ipg = field_get(unit, SWMODEr, reg, IPGf);
        if (prop_type == DRV_PORT_PROP_IPG_FE) {
            // Gap for each field code, the reverse of the FE rounding in ipg_set: a request of 86
            // is stored as 1 and reads back as 88. The check that follows keeps the index inside
            // the table.
            static constexpr uint32_t gaps[] = {84, 88, 92, 96};
            if (ipg > 3) return SOC_E_INTERNAL;
            *prop_val = gaps[ipg];
        } else {
            // GE knows two gaps, so codes 0 to 2 all read as 88, including 1 and 2, which only an
            // FE setting stores through ipg_set.
            if (ipg > 3) return SOC_E_INTERNAL;
            *prop_val = ipg < 3 ? 88 : 96;
        }
        return SOC_E_NONE;
    }
    case DRV_PORT_PROP_BPDU_RX: {
        uint32_t reg[2];
        rv = reg_read(unit, GMNGCFGr, 0, reg, 1);
        if (rv < 0) return rv;
        *prop_val = field_get(unit, GMNGCFGr, reg, RXBPDU_ENf) ? 1 : 0;
        return SOC_E_NONE;
    }
    case DRV_PORT_PROP_RESTART_AUTONEG:
        return SOC_E_UNAVAIL;
    case DRV_PORT_PROP_MAC_LOOPBACK:
        return mac_int_get(unit, port, &mac_driver_t::md_lb_get, prop_val);
    case DRV_PORT_PROP_PHY_LOOPBACK:
        return phy_int_get(unit, port, &phy_driver_t::pd_lb_get, prop_val);
    case DRV_PORT_PROP_PHY_MEDIUM:
        return phy_int_get(unit, port, &phy_driver_t::pd_medium_get, prop_val);
    case DRV_PORT_PROP_PHY_MEDIUM_CONFIG_COPPER:
    case DRV_PORT_PROP_PHY_MEDIUM_CONFIG_FIBER:
        // The integer casts give both arms of the conditional the plain int type that is forwarded
        // to the driver operation.
        return phy_call(unit, port, &phy_driver_t::pd_medium_config_get,
                        prop_type == DRV_PORT_PROP_PHY_MEDIUM_CONFIG_COPPER ? int(SOC_PORT_MEDIUM_COPPER)
                                                                            : int(SOC_PORT_MEDIUM_FIBER),
                        reinterpret_cast<phy_medium_config_t*>(prop_val));
    case DRV_PORT_PROP_PHY_MDIX:
        return phy_int_get(unit, port, &phy_driver_t::pd_mdix_get, prop_val);
    case DRV_PORT_PROP_PHY_MDIX_STATUS:
        return phy_int_get(unit, port, &phy_driver_t::pd_mdix_status_get, prop_val);
    case DRV_PORT_PROP_MS:
        return phy_int_get(unit, port, &phy_driver_t::pd_master_get, prop_val);
    case DRV_PORT_PROP_SEC_MODE_NONE:
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM:
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH:
        // DYNAMIC_SA_NUM can answer a learning limit here instead of a 0 or 1 flag.
        return sec_mode_get_by_class(unit, port, prop_type, prop_val);
    case DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT:
    case DRV_PORT_PROP_SEC_MODE_STATIC_REJECT:
        if (cls & SOC_CLASS_GROUP_EXTENDED) return SOC_E_UNAVAIL;
        return drv_port_sec_mode_get(unit, port, prop_type, prop_val);
    case DRV_PORT_PROP_PHY_CABLE_DIAG:
        return phy_call(unit, port, &phy_driver_t::pd_cable_diag, reinterpret_cast<phy_cable_diag_t*>(prop_val));
    case DRV_PORT_PROP_PHY_LINKCHANGE:
        return phy_int_get(unit, port, &phy_driver_t::pd_link_change, prop_val);
    case DRV_PORT_PROP_DTAG_MODE:
        // Port 0 is a placeholder, as in drv_port_set: the register behind this mode is unit-wide.
        return drv_port_enable_prop_get(unit, 0, prop_type, prop_val);
    case DRV_PORT_PROP_DTAG_ISP_PORT:
        return drv_port_enable_prop_get(unit, port, prop_type, prop_val);
    case DRV_PORT_PROP_DTAG_TPID:
        return SOC_E_UNAVAIL;
    case DRV_PORT_PROP_802_1X_MODE:
    case DRV_PORT_PROP_802_1X_BLK_RX:
        if (cls & SOC_CLASS_GROUP_53242) return SOC_E_PARAM;
        return drv_port_dot1x_get(unit, port, prop_type, prop_val);
    case DRV_PORT_PROP_MAC_BASE_VLAN:
        if (!(cls & SOC_CLASS_GROUP_53242)) return SOC_E_UNAVAIL;
        // Read for a single port number, whereas the setter hands over a whole bitmap.
        return DRV_SERVICES(unit)->vlan_ctrl_get(unit, 7, port, prop_val);
    case DRV_PORT_PROP_FRAME_MAX:
        return mac_int_get(unit, port, &mac_driver_t::md_frame_max_get, prop_val);
    case DRV_PORT_PROP_INGRESS_VLAN_CHK: {
        uint32_t reg[2];
        // Returns the whole field of a unit-wide register, so every valid port gives the same
        // answer.
        rv = reg_read(unit, VLAN_CTRL4r, 0, reg);
        if (rv < 0) return rv;
        *prop_val = field_get(unit, VLAN_CTRL4r, reg, INGR_VID_CHKf);
        return SOC_E_NONE;
    }
    default:  // 0, 12, 37 to 41, 44, 45 and unknown codes
        return SOC_E_PARAM;
    }
}

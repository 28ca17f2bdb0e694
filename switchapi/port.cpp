// Port set-up and link settings: probe, initialisation with the per-port
// start-up properties, clear and detach, and the link settings, each turned
// into a chip-driver port property on the one port concerned.
#include "switchapi/port.h"

#include <cstring>

#include "chip/phy.h"
#include "chip/soc_property.h"
#include "core/helpers.h"
#include "core/sal.h"
#include "switchapi/link.h"
#include "switchapi/port_check.h"

using namespace portfam;

namespace {

// One table per unit, null until bcm_robo_port_init allocates it. bcm_robo_port_reset frees the
// tables, and bcm_robo_port_db hands out the pointers.
bcm_robo_port_db_t* port_db[BCM_UNITS_MAX];

// Boot flags under which a mode change does not ask link scan to look again.
constexpr uint32_t BOOT_F_NO_LINK_CHANGE = 0xB0000;
// Each speed owns two ability bits, and either one is enough for the speed to count as supported.
// The masks do not overlap, so they can be tested in any combination.
constexpr uint32_t PORT_ABIL_SPEEDS_10G = 0x300;
constexpr uint32_t PORT_ABIL_SPEEDS_1G = 0x30;
constexpr uint32_t PORT_ABIL_SPEEDS_100M = 0xC;
constexpr uint32_t PORT_ABIL_SPEEDS_10M = 0x3;

const char* port_name(int unit, int port) { return SOC_INFO(unit).port_name[port]; }

// A speed or master or interface change: link scan re-reads the port.
void link_change_request(int unit, int port) { bcm_link_change(unit, port_bmp(port)); }

// A speed or mode counts only if PHY and MAC both have it. Two exceptions are built into the mask:
// bit 0x40000 depends on the MAC alone, and bits 0x300000 on the PHY alone. For example, PHY 0x3F
// with MAC 0x4000F gives 0x4000F, so the 1G bits 0x30 drop out.
int _port_ability_get(int unit, int port, uint32_t* mask) {
    uint32_t phy = 0, mac = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_PHY_ABILITY, &phy));
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_MAC_ABILITY, &mac));
    soc_cm_debug(DK_PORT, "\t >> bcm_port_ability(PHY) = 0x%x\n", phy);
    soc_cm_debug(DK_PORT, "\t >> bcm_port_ability(MAC) = 0x%x\n", mac);
    *mask = ((phy | 0x40000) & mac) | (phy & 0x300000);
    return BCM_E_NONE;
}

// Picks the interface type from the port's abilities and writes only that property; speed, duplex
// and negotiation stay as they are.
int _port_initial_mode_set(int unit, int port) {
    uint32_t ability = 0;
    SOC_IF_ERROR_RETURN(bcm_port_ability_get(unit, port, &ability));
    int intf;
    // Having neither MII nor GMII ability means TBI. Otherwise membership in the ge bitmap decides
    // between GMII and MII, not the ability bits.
    if (!(ability & (BCM_PORT_ABIL_MII | BCM_PORT_ABIL_GMII))) {
        intf = BCM_PORT_IF_TBI;
    } else if (SOC_PBMP_MEMBER(SOC_INFO(unit).ge.bitmap, port)) {
        intf = BCM_PORT_IF_GMII;
    } else {
        intf = BCM_PORT_IF_MII;
    }
    SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_INTERFACE, uintptr_t(intf)));
    return BCM_E_NONE;
}

// Pause resolution after auto-negotiation (IEEE 802.3 Annex 28B in the
// transmit/receive-pause form of the advertisement).
void pause_resolve(uint32_t local, uint32_t remote, int* tx, int* rx) {
    // If both sides advertise receive pause, both directions are turned on. A local side with
    // transmit only facing a remote with receive only gives tx=1, rx=0; the mirrored case gives
    // tx=0, rx=1. Two sides that both offer transmit only get no pause at all.
    const bool lt = local & BCM_PORT_ABIL_PAUSE_TX, lr = local & BCM_PORT_ABIL_PAUSE_RX;
    const bool rt = remote & BCM_PORT_ABIL_PAUSE_TX, rr = remote & BCM_PORT_ABIL_PAUSE_RX;
    *tx = ((rr && lr) || (rr && !rt && lt && !lr)) ? 1 : 0;
    *rx = ((rr && lr) || (rt && !rr && lr && !lt)) ? 1 : 0;
}

// Brings the MAC in line with a link change. All steps stop at the first error, so a failure can
// leave the port partly updated.
int _port_update(int unit, int port, int link) {
    uint32_t an = 0;
    // Read before the link is looked at, so a failure here returns before anything has been
    // written, on link down as well.
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_AUTONEG, &an));
    if (link == 0) {
        // On link down the MAC is stopped before the PHY is told of the event.
        SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_MAC_ENABLE, 0));
        SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_PHY_LINKDN_EVT, 0));
        return BCM_E_NONE;
    }
    SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_PHY_LINKUP_EVT, 0));
    // The MAC takes over the new link mode before the port is enabled at the end of the function.
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->port_sw_mac_update(unit, port_bmp(port)));
    // Pause is resolved only for a negotiated link. With negotiation off, the values set through
    // bcm_robo_port_pause_set stay in force.
    if (an == DRV_PORT_STATUS_AUTONEG_ENABLE) {
        uint32_t local = 0, remote = 0;
        SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_LOCAL_ADVERTISE, &local));
        SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_REMOTE_ADVERTISE, &remote));
        int tx = 0, rx = 0;
        pause_resolve(local, remote, &tx, &rx);
        soc_cm_debug(DK_PORT, "_port_update: Pause check @ AN, tpau=%d,rpau=%d\n", tx, rx);
        SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_TX_PAUSE, uintptr_t(tx)));
        SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_RX_PAUSE, uintptr_t(rx)));
    }
    SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_ENABLE, 1));
    return BCM_E_NONE;
}

// Whatever f returns is dropped, so one failing port does not stop the rest. Loops that must stop
// on an error, as in bcm_robo_port_probe and bcm_robo_port_detach, are written out instead.
template <typename F>
void for_each_port(bcm_pbmp_t bmp, F f) {
    for (int port = 0; port < 64; port++) {
        if (SOC_PBMP_MEMBER(bmp, port)) f(port);
    }
}

}  // namespace

namespace portfam {

// Common path of the speed, duplex, negotiation and advertisement setters: take the mode, write
// the property, take the mode again, and tell link scan if the two differ.
int mode_prop_set(int unit, int port, uint32_t prop, uintptr_t value) {
    // Has to be read before the write, since it is both the base of the comparison and the mode
    // handed to link scan.
    const bcm_port_mode_t before = _bcm_robo_port_mode_get(unit, port);
    const int rv = prop_set(unit, port, prop, value);
    // Any one of the boot flag bits is enough to suppress the report; the write itself has been
    // done by then.
    if (rv < 0 || (sal_boot_flags_get() & BOOT_F_NO_LINK_CHANGE)) return rv;
    // Link scan keeps the first mode of a renegotiation: writes that end
    // where it began (a restore loading the factory mode, then the saved
    // one again) report nothing.
    if (!_bcm_port_mode_same(before, _bcm_robo_port_mode_get(unit, port))) _bcm_robo_link_mode_change(unit, port, &before);
    return rv;
}

}  // namespace portfam

bcm_port_mode_t _bcm_robo_port_mode_get(int unit, bcm_port_t port) {
    bcm_port_mode_t m;
    // The && chain stops at the first failed read. When known is false, the other fields may be
    // unset and must not be used.
    m.known = prop_get(unit, port, DRV_PORT_PROP_AUTONEG, &m.an) >= 0 &&
              prop_get(unit, port, DRV_PORT_PROP_LOCAL_ADVERTISE, &m.advert) >= 0 &&
              prop_get(unit, port, DRV_PORT_PROP_SPEED, &m.speed) >= 0 &&
              prop_get(unit, port, DRV_PORT_PROP_DUPLEX, &m.duplex) >= 0;
    return m;
}

// An unknown mode equals nothing, not even itself, so mode_prop_set reports a change when in
// doubt.
bool _bcm_port_mode_same(const bcm_port_mode_t& a, const bcm_port_mode_t& b) {
    if (!a.known || !b.known || a.an != b.an || a.speed != b.speed || a.duplex != b.duplex) return false;
    // The advertisement matters only while negotiating: two forced 100 full modes with adverts 0x3
    // and 0xF are the same mode.
    return a.an != DRV_PORT_STATUS_AUTONEG_ENABLE || a.advert == b.advert;
}

// Returns the first entry of the unit's table, or null for a unit out of range or not yet
// initialised. Index it with ports below BCM_ROBO_PORT_DB_PORTS only.
bcm_robo_port_db_t* bcm_robo_port_db(int unit) {
    if (unit < 0 || unit >= BCM_UNITS_MAX) return nullptr;
    return port_db[unit];
}

// Clearing each pointer makes the next bcm_robo_port_init allocate a fresh table. Pointers
// obtained earlier from bcm_robo_port_db are dead after this.
void bcm_robo_port_reset() {
    for (auto& db : port_db) {
        sal_free(db);
        db = nullptr;
    }
}

// ------------------------------------------------------------ set-up

int bcm_robo_port_probe(int unit, bcm_pbmp_t pbmp, bcm_pbmp_t* okay_pbmp) {
    trace(__func__);
    *okay_pbmp = 0;
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(pbmp, port)) continue;
        uint32_t ok = 0;
        // An error ends the probe at once, and okay_pbmp then holds only the ports found so far.
        SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->port_status_get(unit, uint32_t(port), DRV_PORT_STATUS_PROBE, &ok));
        if (ok) *okay_pbmp |= port_bmp(port);
    }
    return BCM_E_NONE;
}

// Applies the start-up properties of one port in a single bcm_port_selective_set call; action_mask
// tells that call which fields were really configured.
int bcm_robo_port_settings_init(int unit, bcm_port_t port) {
    PORT_CHECK(unit, port);
    trace(__func__);
    bcm_port_info_t info{};
    struct {
        const char* name;
        uint32_t bit;
    } const props[] = {
        {"port_init_speed", BCM_PORT_ATTR_SPEED_MASK},
        {"port_init_duplex", BCM_PORT_ATTR_DUPLEX_MASK},
        {"port_init_adv", BCM_PORT_ATTR_LOCAL_ADVERT_MASK},
        {"port_init_autoneg", BCM_PORT_ATTR_AUTONEG_MASK},
    };
    for (const auto& p : props) {
        int v = soc_property_port_get(unit, port, p.name, -1);
        // -1 doubles as the default for a missing property, so a property set to -1 counts as
        // absent. With only port_init_speed=100 present, the mask holds just the speed bit and
        // info.speed is 100.
        if (v == -1) continue;
        info.action_mask |= p.bit;
        switch (p.bit) {
        case BCM_PORT_ATTR_SPEED_MASK: info.speed = v; break;
        case BCM_PORT_ATTR_DUPLEX_MASK: info.duplex = v; break;
        case BCM_PORT_ATTR_LOCAL_ADVERT_MASK: info.local_advert = uint32_t(v); break;
        default: info.autoneg = v; break;
        }
    }
    return bcm_port_selective_set(unit, port, &info);
}

// Sets up the unit's ports in stages: default VLAN, database, PHY layer, probe, then the settings
// of each port that answered. Errors up to the probe are returned, while trouble with a single
// port is at most logged and the result is still BCM_E_NONE.
int bcm_robo_port_init(int unit) {
    if (!(unit < BCM_UNITS_MAX)) _sal_assert("unit < BCM_LOCAL_UNITS_MAX", "port", 627);
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    const soc_info_t& si = SOC_INFO(unit);

    for_each_port(si.all.bitmap, [&](int port) { DRV_SERVICES(unit)->port_vlan_pvid_set(unit, uint32_t(port), 1, 0); });
    // A repeated init keeps the existing table and its contents; only untagged_vlan is put back
    // below.
    if (port_db[unit] == nullptr) {
        void* mem = sal_alloc(sizeof(bcm_robo_port_db_t) * BCM_ROBO_PORT_DB_PORTS, "ROBO Port Database");
        if (mem == nullptr) return BCM_E_MEMORY;
        std::memset(mem, 0, sizeof(bcm_robo_port_db_t) * BCM_ROBO_PORT_DB_PORTS);
        port_db[unit] = static_cast<bcm_robo_port_db_t*>(mem);
    }
    for_each_port(si.all.bitmap, [&](int port) {
        // Mirrors the VLAN 1 written to the hardware above, so both have to change together. Ports
        // past the end of the table get the hardware setting only.
        if (port < BCM_ROBO_PORT_DB_PORTS) port_db[unit][port].untagged_vlan = 1;
    });

    SOC_IF_ERROR_RETURN(phy_common_init(unit));

    bcm_pbmp_t okay = 0;
    // Only the ports in si.port are probed, whereas the VLAN default above went to the whole
    // si.all set.
    int rv = bcm_port_probe(unit, si.port.bitmap, &okay);
    if (rv < 0) {
        soc_cm_debug(DK_ERR, "Error unit %d:  Failed port probe: %s\n", unit, bcm_errmsg(rv));
        return rv;
    }
    char okay_txt[20], all_txt[20];
    soc_cm_debug(DK_VERBOSE, "Probed ports okay: %s of %s\n",
                 util_format_u64_hex(uint32_t(okay), uint32_t(okay >> 32), okay_txt),
                 util_format_u64_hex(uint32_t(si.port.bitmap), uint32_t(si.port.bitmap >> 32), all_txt));

    for_each_port(okay, [&](int port) {
        soc_cm_debug(DK_VERBOSE | DK_PORT, "bcm_port_init: unit %d port %s\n", unit, port_name(unit, port));
        int r = _port_initial_mode_set(unit, port);
        if (r < 0) {
            soc_cm_debug(DK_WARN, "Warning: Unit %d Port %s: Failed to set initial mode: %s\n", unit,
                         port_name(unit, port), bcm_errmsg(r));
        }
        // Comes after the initial interface mode, so configured properties are applied on top of
        // it. The results of this and the next four calls are not checked.
        bcm_robo_port_settings_init(unit, port);
        bcm_port_discard_set(unit, port, BCM_PORT_DISCARD_NONE);
        bcm_port_dtag_mode_set(unit, port, 0);
        // 0x9100 is a tag type in common use for the outer tag of double-tagged frames.
        bcm_port_tpid_set(unit, port, 0x9100);
        bcm_port_pfm_set(unit, port, 1);
        // Enabling comes last, so the port has its discard, tag and mode settings before it starts
        // to carry traffic.
        r = bcm_port_enable_set(unit, port, 1);
        if (r < 0) {
            soc_cm_debug(DK_WARN, "Warning: Unit %d Port %s: Failed to enable port: %s\n", unit,
                         port_name(unit, port), bcm_errmsg(r));
        }
    });
    soc_cm_debug(DK_PORT, "BCM API : bcm_port_init() Done!\n");
    return BCM_E_NONE;
}

// Puts back the interface mode and the enable state of the Ethernet ports only. VLAN, discard and
// tag settings are not touched, and a failing port is logged and passed over.
int bcm_robo_port_clear(int unit) {
    trace(__func__);
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!port_module_ready(unit)) return BCM_E_INIT;
    bcm_port_config_t config{};
    SOC_IF_ERROR_RETURN(bcm_port_config_get(unit, &config));
    for_each_port(config.ether, [&](int port) {
        soc_cm_debug(DK_VERBOSE | DK_PORT, "bcm_port_clear: unit %d port %s\n", unit, port_name(unit, port));
        int r = _port_initial_mode_set(unit, port);
        if (r < 0) {
            soc_cm_debug(DK_WARN, "Warning: Unit %d Port %s: Failed to set initial mode: %s\n", unit,
                         port_name(unit, port), bcm_errmsg(r));
        }
        r = bcm_port_enable_set(unit, port, 1);
        if (r < 0) {
            soc_cm_debug(DK_WARN, "Warning: Unit %d Port %s: Failed to enable port: %s\n", unit,
                         port_name(unit, port), bcm_errmsg(r));
        }
    });
    return BCM_E_NONE;
}

// Stops at the first failing port, with detached holding those already finished: for ports 1, 2
// and 3 with an error on port 2, it holds 0x2.
int bcm_robo_port_detach(int unit, bcm_pbmp_t pbmp, bcm_pbmp_t* detached) {
    trace(__func__);
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!port_module_ready(unit)) return BCM_E_INIT;
    *detached = 0;
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(pbmp, port)) continue;
        SOC_IF_ERROR_RETURN(bcm_port_stp_set(unit, port, 0));
        SOC_IF_ERROR_RETURN(_port_initial_mode_set(unit, port));
        *detached |= port_bmp(port);
    }
    return BCM_E_NONE;
}

// ------------------------------------------------------------ link settings

int bcm_robo_port_enable_set(int unit, bcm_port_t port, int enable) {
    trace(__func__);
    PORT_CHECK(unit, port);
    // Going through uint32_t prevents sign extension where uintptr_t has 64 bits: -1 is passed as
    // 0xFFFFFFFF.
    return prop_set(unit, port, DRV_PORT_PROP_ENABLE, uintptr_t(uint32_t(enable)));
}

int bcm_robo_port_enable_get(int unit, bcm_port_t port, int* enable) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return prop_get_int(unit, port, DRV_PORT_PROP_ENABLE, enable);
}

int bcm_robo_port_speed_set(int unit, bcm_port_t port, int speed) {
    trace(__func__);
    PORT_CHECK(unit, port);
    // No forced speed: nothing to write.
    if (speed == 0) return BCM_E_NONE;
    uint32_t drv, needs;
    // Pairs the driver's speed code with the ability bits it needs. Other speeds are refused here,
    // before the abilities are read from the hardware.
    switch (speed) {
    case 10: drv = DRV_PORT_STATUS_SPEED_10M, needs = PORT_ABIL_SPEEDS_10M; break;
    case 100: drv = DRV_PORT_STATUS_SPEED_100M, needs = PORT_ABIL_SPEEDS_100M; break;
    case 1000: drv = DRV_PORT_STATUS_SPEED_1G, needs = PORT_ABIL_SPEEDS_1G; break;
    default: return BCM_E_PARAM;
    }
    // Never program a speed the port cannot run (1000 Mb/s into a 10/100 PHY).
    uint32_t ability = 0;
    SOC_IF_ERROR_RETURN(_port_ability_get(unit, port, &ability));
    // With ability 0xF, a request for 1000 tests 0xF & 0x30, gets 0 and is refused.
    if (!(ability & needs)) return BCM_E_PARAM;
    return mode_prop_set(unit, port, DRV_PORT_PROP_SPEED, drv);
}

// Driver codes other than those for 10M and 100M are reported as 1000.
int bcm_robo_port_speed_get(int unit, bcm_port_t port, int* speed) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_SPEED, &v));
    *speed = v == DRV_PORT_STATUS_SPEED_10M ? 10 : v == DRV_PORT_STATUS_SPEED_100M ? 100 : 1000;
    return BCM_E_NONE;
}

// Tests from the fastest speed down, so ability 0x3F gives 1000. With no speed bit set, *speed is
// left as the caller had it, so preset it and check the return code.
int bcm_robo_port_speed_max(int unit, bcm_port_t port, int* speed) {
    PORT_CHECK(unit, port);
    trace(__func__);
    uint32_t ability = 0;
    int rv = bcm_port_ability_get(unit, port, &ability);
    if (ability & PORT_ABIL_SPEEDS_10G) {
        *speed = 10000;
    } else if (ability & PORT_ABIL_SPEEDS_1G) {
        *speed = 1000;
    } else if (ability & PORT_ABIL_SPEEDS_100M) {
        *speed = 100;
    } else if (ability & PORT_ABIL_SPEEDS_10M) {
        *speed = 10;
    }
    return rv;
}

// Any non-zero duplex means full.
int bcm_robo_port_duplex_set(int unit, bcm_port_t port, int duplex) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return mode_prop_set(unit, port, DRV_PORT_PROP_DUPLEX,
                         duplex ? DRV_PORT_STATUS_DUPLEX_FULL : DRV_PORT_STATUS_DUPLEX_HALF);
}

int bcm_robo_port_duplex_get(int unit, bcm_port_t port, int* duplex) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_DUPLEX, &v));
    *duplex = v == DRV_PORT_STATUS_DUPLEX_FULL ? 1 : 0;
    return BCM_E_NONE;
}

// The value goes to the driver as given, while bcm_robo_port_autoneg_get reports 1 only for
// DRV_PORT_STATUS_AUTONEG_ENABLE.
int bcm_robo_port_autoneg_set(int unit, bcm_port_t port, int autoneg) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return mode_prop_set(unit, port, DRV_PORT_PROP_AUTONEG, uintptr_t(uint32_t(autoneg)));
}

int bcm_robo_port_autoneg_get(int unit, bcm_port_t port, int* autoneg) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_AUTONEG, &v));
    *autoneg = v == DRV_PORT_STATUS_AUTONEG_ENABLE ? 1 : 0;
    return BCM_E_NONE;
}

// A changed advertisement renegotiates a negotiating port, which takes a
// real link down and up again: link scan reads the port afresh, or the MAC
// would keep the mode the old advertisement gave while the PHY runs the new
// one.
int bcm_robo_port_advert_set(int unit, bcm_port_t port, uint32_t ability) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return mode_prop_set(unit, port, DRV_PORT_PROP_LOCAL_ADVERTISE, ability);
}

int bcm_robo_port_advert_get(int unit, bcm_port_t port, uint32_t* ability) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return prop_get(unit, port, DRV_PORT_PROP_LOCAL_ADVERTISE, ability);
}

int bcm_robo_port_advert_remote_get(int unit, bcm_port_t port, uint32_t* ability) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return prop_get(unit, port, DRV_PORT_PROP_REMOTE_ADVERTISE, ability);
}

int bcm_robo_port_ability_get(int unit, bcm_port_t port, uint32_t* ability) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return _port_ability_get(unit, port, ability);
}

namespace {
// Used by both the setter and the getter, so that the two agree: 0, 1 and 2 pass through, and
// everything else, such as 7 or -1, becomes 3.
int master_code(int v) { return (v == 0 || v == 1 || v == 2) ? v : 3; }
}  // namespace

int bcm_robo_port_master_set(int unit, bcm_port_t port, int ms) {
    trace(__func__);
    PORT_CHECK(unit, port);
    int rv = prop_set(unit, port, DRV_PORT_PROP_MS, uintptr_t(master_code(ms)));
    // Unlike mode_prop_set, this asks link scan to look after every successful write, even if the
    // value did not change and whatever the boot flags are.
    if (rv >= 0) link_change_request(unit, port);
    return rv;
}

int bcm_robo_port_master_get(int unit, bcm_port_t port, int* ms) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_MS, &v));
    *ms = master_code(int(v));
    return BCM_E_NONE;
}

int bcm_robo_port_interface_set(int unit, bcm_port_t port, int intf) {
    trace(__func__);
    PORT_CHECK(unit, port);
    const bool known = intf == BCM_PORT_IF_MII || intf == BCM_PORT_IF_GMII || intf == BCM_PORT_IF_SGMII ||
                       intf == BCM_PORT_IF_RGMII;
    // Values outside the four listed are not refused but written as TBI, so a mistyped interface
    // still returns success.
    int rv = prop_set(unit, port, DRV_PORT_PROP_INTERFACE, uintptr_t(known ? intf : BCM_PORT_IF_TBI));
    if (rv >= 0) link_change_request(unit, port);
    return rv;
}

int bcm_robo_port_interface_get(int unit, bcm_port_t port, int* intf) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_INTERFACE, &v));
    const int i = int(v);
    const bool known = i == BCM_PORT_IF_MII || i == BCM_PORT_IF_GMII || i == BCM_PORT_IF_SGMII ||
                       i == BCM_PORT_IF_XGMII || i == BCM_PORT_IF_RGMII;
    *intf = known ? i : BCM_PORT_IF_TBI;
    return BCM_E_NONE;
}

// A negative argument leaves that direction alone: (-1, 1) writes receive pause only. Transmit
// goes first, and if it fails, receive is not written.
int bcm_robo_port_pause_set(int unit, bcm_port_t port, int pause_tx, int pause_rx) {
    trace(__func__);
    PORT_CHECK(unit, port);
    if (pause_tx >= 0) SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_TX_PAUSE, uintptr_t(pause_tx)));
    if (pause_rx >= 0) SOC_IF_ERROR_RETURN(prop_set(unit, port, DRV_PORT_PROP_RX_PAUSE, uintptr_t(pause_rx)));
    return BCM_E_NONE;
}

int bcm_robo_port_pause_get(int unit, bcm_port_t port, int* pause_tx, int* pause_rx) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t tx = 0, rx = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_TX_PAUSE, &tx));
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_RX_PAUSE, &rx));
    *pause_tx = tx ? 1 : 0;
    *pause_rx = rx ? 1 : 0;
    soc_cm_debug(DK_PORT, "\t Port_Pause, tpau=%d, rpau=%d\n", *pause_tx, *pause_rx);
    return BCM_E_NONE;
}

// Packs the two directions into two bits, transmit as 2 and receive as 1, so a pause of 2 means
// transmit only. bcm_robo_port_pause_sym_get builds the same code, and the two must stay in step.
int bcm_robo_port_pause_sym_set(int unit, bcm_port_t port, int pause) {
    trace(__func__);
    PORT_CHECK(unit, port);
    switch (pause) {
    case 0: return bcm_port_pause_set(unit, port, 0, 0);
    case 1: return bcm_port_pause_set(unit, port, 0, 1);
    case 2: return bcm_port_pause_set(unit, port, 1, 0);
    case 3: return bcm_port_pause_set(unit, port, 1, 1);
    default: return BCM_E_PARAM;
    }
}

int bcm_robo_port_pause_sym_get(int unit, bcm_port_t port, int* pause) {
    trace(__func__);
    PORT_CHECK(unit, port);
    int tx = 0, rx = 0;
    SOC_IF_ERROR_RETURN(bcm_port_pause_get(unit, port, &tx, &rx));
    *pause = (tx ? 2 : 0) | (rx ? 1 : 0);
    return BCM_E_NONE;
}

// Entry for reporting a link change: 0 takes the down path of _port_update and any other value the
// up path.
int bcm_robo_port_update(int unit, bcm_port_t port, int link) {
    soc_cm_debug(DK_PORT, "BCM API : bcm_robo_port_update()..port=%d, link=%d\n", port, link);
    PORT_CHECK(unit, port);
    return _port_update(unit, port, link);
}

int bcm_robo_port_frame_max_set(int unit, bcm_port_t port, int size) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return prop_set(unit, port, DRV_PORT_PROP_FRAME_MAX, uintptr_t(uint32_t(size)));
}

int bcm_robo_port_frame_max_get(int unit, bcm_port_t port, int* size) {
    trace(__func__);
    PORT_CHECK(unit, port);
    return prop_get_int(unit, port, DRV_PORT_PROP_FRAME_MAX, size);
}

int bcm_robo_port_jam_set(int unit, bcm_port_t port, int enable) {
    trace(__func__);
    PORT_CHECK(unit, port);
    // On a port outside the Ethernet set, the request is accepted without effect; the getter
    // matches this by reporting 0 with success.
    if (!in_ether(unit, port)) return BCM_E_NONE;
    return prop_set(unit, port, DRV_PORT_PROP_JAM, uintptr_t(uint32_t(enable)));
}

int bcm_robo_port_jam_get(int unit, bcm_port_t port, int* enable) {
    trace(__func__);
    PORT_CHECK(unit, port);
    if (!in_ether(unit, port)) {
        *enable = 0;
        return BCM_E_NONE;
    }
    uint32_t v = 0;
    SOC_IF_ERROR_RETURN(prop_get(unit, port, DRV_PORT_PROP_JAM, &v));
    *enable = v ? 1 : 0;
    return BCM_E_NONE;
}

int bcm_robo_port_ifg_get(int unit, bcm_port_t port, int speed, int, int* bit_times) {
    PORT_CHECK(unit, port);
    trace(__func__);
    // Only a speed of exactly 1000 selects the gigabit gap; 10, 100 and even 0 read the FE one.
    // The unnamed fourth parameter has no influence.
    return prop_get_int(unit, port, speed == 1000 ? DRV_PORT_PROP_IPG_GE : DRV_PORT_PROP_IPG_FE, bit_times);
}

int bcm_robo_port_linkscan_set(int unit, bcm_port_t port, int linkscan) {
    PORT_CHECK(unit, port);
    trace(__func__);
    // The scan mode is kept by the link module, so this and the getter below only check the port
    // and pass the call on.
    return bcm_linkscan_mode_set(unit, port, linkscan);
}

int bcm_robo_port_linkscan_get(int unit, bcm_port_t port, int* linkscan) {
    PORT_CHECK(unit, port);
    trace(__func__);
    return bcm_linkscan_mode_get(unit, port, linkscan);
}

int bcm_robo_port_link_status_get(int unit, bcm_port_t port, int* up) {
    trace(__func__);
    PORT_CHECK(unit, port);
    uint32_t v = 0;
    // Asks the driver for the link state at the moment of the call rather than using a result that
    // link scan has stored.
    SOC_IF_ERROR_RETURN(DRV_SERVICES(unit)->port_status_get(unit, uint32_t(port), DRV_PORT_STATUS_LINK_UP, &v));
    *up = v ? 1 : 0;
    return BCM_E_NONE;
}

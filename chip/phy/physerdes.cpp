// "Internal SERDES PHY Driver": a gigabit port whose PHY matches no known
// model is taken to be a 1000BASE-X SerDes at the port's internal PHY
// address. It runs at 1000 Mb/s full duplex only, with clause-37 pages.
#include <cstring>

#include "chip/miim.h"
#include "chip/phy/phy_drivers.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "core/helpers.h"
#include "core/sal.h"

namespace {

constexpr uint16_t kCtlReset = 0x8000, kCtlLoopback = 0x4000, kCtlAnEnable = 0x1000, kCtlAnRestart = 0x0200;
constexpr uint16_t kStsLink = 0x0004, kStsAnDone = 0x0020;
// These bits differ from the copper page: bit 5 is full duplex and bit 6 half duplex here, while
// on a 10/100 PHY the same bits advertise the 10 Mb/s modes.
constexpr uint16_t kAdvFull = 0x0020, kAdvHalf = 0x0040, kAdvPauseMask = 0x0180;
constexpr uint8_t kRegCtl = 0x00, kRegSts = 0x01, kRegAdv = 0x04, kRegLp = 0x05, kRegMisc = 0x10;
constexpr size_t kStateBytes = 16;

// Per-port state block: made once, zeroed by every init, read by nothing.
void* serdes_state[SOC_MAX_NUM_DEVICES][SOC_MAX_NUM_PORTS];

// The port's internal PHY address is looked up on each access, so a changed address takes effect
// at once.
int serdes_rd(int unit, int port, uint8_t reg, uint16_t* v) {
    return soc_miim_read(unit, phy_port_int_addr_get(unit, port), reg, v);
}

int serdes_wr(int unit, int port, uint8_t reg, uint16_t v) {
    return soc_miim_write(unit, phy_port_int_addr_get(unit, port), reg, v);
}


// Pause bits 8:7 of a clause-37 page: 01 both, 10 transmit, 11 receive.
uint16_t pause_to_page(uint32_t mode) {
    // SOC_PM_PAUSE is the mask of both directions, so the first case needs both flags and the next
    // two exactly one.
    switch (mode & SOC_PM_PAUSE) {
    case SOC_PM_PAUSE: return 0x0080;
    case SOC_PM_PAUSE_TX: return 0x0100;
    case SOC_PM_PAUSE_RX: return 0x0180;
    default: return 0;
    }
}

// Inverse of the encoding above, used for the local and the partner's page alike. Example: 0x01A0
// is full duplex (0x0020) with receive pause (0x0180).
uint32_t page_to_mode(uint16_t v) {
    uint32_t mode = 0;
    if (v & kAdvFull) mode |= SOC_PM_1000MB_FD;
    if (v & kAdvHalf) mode |= SOC_PM_1000MB_HD;
    switch (v & kAdvPauseMask) {
    case 0x0080: mode |= SOC_PM_PAUSE; break;
    case 0x0100: mode |= SOC_PM_PAUSE_TX; break;
    case 0x0180: mode |= SOC_PM_PAUSE_RX; break;
    default: break;
    }
    return mode;
}

int null_get(int, int, int* v) {
    if (!v) return SOC_E_PARAM;
    *v = 0;
    return SOC_E_NONE;
}

}  // namespace

// Clearing each pointer after the free lets a later phy_serdes_init allocate a new block instead
// of using freed memory.
void phy_serdes_state_reset() {
    for (auto& unit : serdes_state) {
        for (void*& p : unit) {
            sal_free(p);
            p = nullptr;
        }
    }
}

int phy_serdes_init(int unit, int port) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    // A repeated init keeps the block it has, so the memset below is what brings it back to zero.
    int rv = util_alloc_once(&serdes_state[unit][port], kStateBytes, "physerdes");
    if (rv < 0) return rv;
    std::memset(serdes_state[unit][port], 0, kStateBytes);

    uint16_t ctl = 0;
    // The control value is read first so that the reset write keeps the other bits, and so that
    // the same value can be written again on a timeout.
    if ((rv = serdes_rd(unit, port, kRegCtl, &ctl)) < 0) return rv;
    if ((rv = serdes_wr(unit, port, kRegCtl, uint16_t(ctl | kCtlReset))) < 0) return rv;

    soc_timeout_t to;
    soc_timeout_init(&to, uint32_t(soc_property_get(unit, "phy_reset_timeout", 10000000)), 1);
    uint16_t v = 0;
    do {
        if ((rv = serdes_rd(unit, port, kRegCtl, &v)) < 0) return rv;
        if (soc_timeout_check(&to)) {
            // A reset that never finishes is given once more; the SerDes
            // is set up anyway.
            if ((rv = serdes_wr(unit, port, kRegCtl, uint16_t(ctl | kCtlReset))) < 0) return rv;
            break;
        }
    } while (v & kCtlReset);

    // Bit 4 goes off and bit 0 on, the rest stays as read. This follows the reset wait because a
    // PHY need not accept register writes while its reset bit is still set.
    if ((rv = serdes_rd(unit, port, kRegMisc, &v)) < 0) return rv;
    v = uint16_t((v & ~0x0010) | 0x0001);
    return serdes_wr(unit, port, kRegMisc, v);
}

int phy_serdes_link_get(int unit, int port, int* link) {
    if (!link) return SOC_E_PARAM;
    uint16_t v = 0;
    int rv = serdes_rd(unit, port, kRegSts, &v);
    if (rv < 0) return rv;
    *link = (v & kStsLink) ? 1 : 0;
    return SOC_E_NONE;
}

// Changes only the flag in the port's record; the SerDes itself is not written. The flags are
// atomic, so other bits changed at the same moment are not lost.
int phy_serdes_enable_set(int unit, int port, int enable) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    std::atomic<uint32_t>& flags = soc_control[unit]->phy[port].phy_flags;
    if (enable) {
        flags &= ~PHY_FLAGS_DISABLE;
    } else {
        flags |= PHY_FLAGS_DISABLE;
    }
    return SOC_E_NONE;
}

// The flag means "disabled", so a record freshly zeroed by phy_probe_init reads as enabled.
int phy_serdes_enable_get(int unit, int port, int* enable) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    if (!enable) return SOC_E_PARAM;
    *enable = (soc_control[unit]->phy[port].phy_flags & PHY_FLAGS_DISABLE) ? 0 : 1;
    return SOC_E_NONE;
}

// Full duplex is all there is, so asking for it succeeds without a register write and half duplex
// is refused.
int phy_serdes_duplex_set(int, int, int duplex) { return duplex ? SOC_E_NONE : SOC_E_UNAVAIL; }

int phy_serdes_duplex_get(int, int, int* duplex) {
    if (!duplex) return SOC_E_PARAM;
    *duplex = 1;
    return SOC_E_NONE;
}

// Speed 0 is accepted as "no change"; any other value but 1000 is a configuration error.
int phy_serdes_speed_set(int, int, int speed) {
    return (speed == 0 || speed == 1000) ? SOC_E_NONE : SOC_E_CONFIG;
}

int phy_serdes_speed_get(int, int, int* speed) {
    if (!speed) return SOC_E_PARAM;
    *speed = 1000;
    return SOC_E_NONE;
}

// Switching on also sets the restart bit, so a new exchange begins even if autonegotiation was
// already on. Example: 0x0140 becomes 0x1340. Switching off clears both bits.
int phy_serdes_autoneg_set(int unit, int port, int an) {
    uint16_t v = 0;
    int rv = serdes_rd(unit, port, kRegCtl, &v);
    if (rv < 0) return rv;
    v = an ? uint16_t(v | kCtlAnEnable | kCtlAnRestart) : uint16_t(v & ~(kCtlAnEnable | kCtlAnRestart));
    return serdes_wr(unit, port, kRegCtl, v);
}

// Both registers are read before either result is stored, so an error leaves the caller's
// variables untouched.
int phy_serdes_autoneg_get(int unit, int port, int* an, int* an_done) {
    if (!an || !an_done) return SOC_E_PARAM;
    uint16_t ctl = 0, sts = 0;
    int rv = serdes_rd(unit, port, kRegCtl, &ctl);
    if (rv < 0) return rv;
    rv = serdes_rd(unit, port, kRegSts, &sts);
    if (rv < 0) return rv;
    *an = (ctl & kCtlAnEnable) ? 1 : 0;
    *an_done = (sts & kStsAnDone) ? 1 : 0;
    return SOC_E_NONE;
}

// Example: full duplex with pause in both directions gives 0x0020 | 0x0080 = 0x00A0.
// Autonegotiation is not restarted here; phy_serdes_autoneg_set does that.
int phy_serdes_adv_local_set(int unit, int port, uint32_t mode) {
    uint16_t v = 0;
    int rv = serdes_rd(unit, port, kRegAdv, &v);
    if (rv < 0) return rv;
    // The page is built from the mask alone.
    v = pause_to_page(mode);
    if (mode & SOC_PM_1000MB_FD) v |= kAdvFull;
    if (mode & SOC_PM_1000MB_HD) v |= kAdvHalf;
    return serdes_wr(unit, port, kRegAdv, v);
}

int phy_serdes_adv_local_get(int unit, int port, uint32_t* mode) {
    if (!mode) return SOC_E_PARAM;
    uint16_t v = 0;
    int rv = serdes_rd(unit, port, kRegAdv, &v);
    if (rv < 0) return rv;
    *mode = page_to_mode(v);
    return SOC_E_NONE;
}

// Decodes the partner page as it stands, without asking whether autonegotiation has finished. A
// caller that needs a settled answer checks an_done from phy_serdes_autoneg_get first.
int phy_serdes_adv_remote_get(int unit, int port, uint32_t* mode) {
    if (!mode) return SOC_E_PARAM;
    uint16_t v = 0;
    int rv = serdes_rd(unit, port, kRegLp, &v);
    if (rv < 0) return rv;
    *mode = page_to_mode(v);
    return SOC_E_NONE;
}

// Read-modify-write, because the autonegotiation bits share this register and must survive.
int phy_serdes_lb_set(int unit, int port, int enable) {
    uint16_t v = 0;
    int rv = serdes_rd(unit, port, kRegCtl, &v);
    if (rv < 0) return rv;
    v = enable ? uint16_t(v | kCtlLoopback) : uint16_t(v & ~kCtlLoopback);
    return serdes_wr(unit, port, kRegCtl, v);
}

int phy_serdes_lb_get(int unit, int port, int* enable) {
    if (!enable) return SOC_E_PARAM;
    uint16_t v = 0;
    int rv = serdes_rd(unit, port, kRegCtl, &v);
    if (rv < 0) return rv;
    *enable = (v & kCtlLoopback) ? 1 : 0;
    return SOC_E_NONE;
}

// The accepted types are only acknowledged, not stored; phy_serdes_interface_get answers GMII
// whichever one was set.
int phy_serdes_interface_set(int, int, int pif) {
    switch (pif) {
    case SOC_PORT_IF_NOCXN:
    case SOC_PORT_IF_MII:
    case SOC_PORT_IF_GMII:
    case SOC_PORT_IF_SGMII: return SOC_E_NONE;
    default: return SOC_E_UNAVAIL;
    }
}

int phy_serdes_interface_get(int, int, int* pif) {
    if (!pif) return SOC_E_PARAM;
    *pif = SOC_PORT_IF_GMII;
    return SOC_E_NONE;
}

// Fixed answer without a register read. It lists full duplex only, in line with
// phy_serdes_duplex_set.
int phy_serdes_ability_get(int, int, uint32_t* mode) {
    if (!mode) return SOC_E_PARAM;
    *mode = SOC_PM_1000MB_FD | SOC_PM_PAUSE | SOC_PM_GMII | SOC_PM_LB_PHY;
    return SOC_E_NONE;
}

// The entries are positional and must follow the field order of phy_driver_t. Many share a
// signature, so two swapped functions would still compile.
const phy_driver_t phy_serdes_ge = {
    "Internal SERDES PHY Driver",
    phy_serdes_init,
    phy_null_reset,
    phy_serdes_link_get,
    phy_serdes_enable_set,
    phy_serdes_enable_get,
    phy_serdes_duplex_set,
    phy_serdes_duplex_get,
    phy_serdes_speed_set,
    phy_serdes_speed_get,
    phy_null_set,  // master_set
    null_get,      // master_get
    phy_serdes_autoneg_set,
    phy_serdes_autoneg_get,
    phy_serdes_adv_local_set,
    phy_serdes_adv_local_get,
    phy_serdes_adv_remote_get,
    phy_serdes_lb_set,
    phy_serdes_lb_get,
    phy_serdes_interface_set,
    phy_serdes_interface_get,
    phy_serdes_ability_get,
    nullptr,  // linkup_evt
    nullptr,  // linkdn_evt
    phy_null_mdix_set,
    phy_null_mdix_get,
    phy_null_mdix_status_get,
    nullptr,  // medium_config_set
    nullptr,  // medium_config_get
    phy_null_medium_get,
    nullptr,  // cable_diag
    nullptr,  // link_change
    {},
};

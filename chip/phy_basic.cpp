// The basic PHY drivers: "Null PHY Driver" (no real PHY, link up),
// "No-connection PHY Driver" (link down), and the clause-22 "Fast Ethernet
// PHY Driver" and "Gigabit PHY Driver" on the standard MII registers.
#include "chip/miim.h"
#include "chip/phy.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "core/helpers.h"
#include "core/sal.h"

namespace {


// Does no checking of its own: each caller first passes phy_port_ok, and a new one must do the
// same.
soc_phy_state_t& pstate(int unit, int port) { return soc_control[unit]->phy[port]; }

bool in_list(const soc_ptype_t& t, int port) { return SOC_PBMP_MEMBER(t.bitmap, port); }
bool is_fe(int unit, int port) { return in_list(SOC_INFO(unit).fe, port); }
bool is_ge(int unit, int port) { return in_list(SOC_INFO(unit).ge, port); }
// Both port kinds are treated as 10 Gb/s ports by the speed, interface and mode reads below.
bool is_xe_hg(int unit, int port) { return in_list(SOC_INFO(unit).xe, port) || in_list(SOC_INFO(unit).hg, port); }

}  // namespace

// ---- Null and No-connection ------------------------------------------------

int phy_null_init(int, int) { return SOC_E_NONE; }
int phy_null_reset(int, int, void*) { return SOC_E_NONE; }
// Accepts and drops any value. It fills the setter slots for which a port without a PHY has
// nothing to change, such as duplex, speed and autonegotiation.
int phy_null_set(int, int, int) { return SOC_E_NONE; }

// Only the flag in the port's record changes. The Fast Ethernet and Gigabit drivers come through
// here too, so disabling a port does not power its PHY down.
int phy_null_enable_set(int unit, int port, int enable) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    if (enable) {
        pstate(unit, port).phy_flags &= ~PHY_FLAGS_DISABLE;
    } else {
        pstate(unit, port).phy_flags |= PHY_FLAGS_DISABLE;
    }
    return SOC_E_NONE;
}

// The stored flag has the opposite sense, so a zeroed record counts as enabled.
int phy_null_enable_get(int unit, int port, int* enable) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    if (!enable) return SOC_E_PARAM;
    *enable = (pstate(unit, port).phy_flags & PHY_FLAGS_DISABLE) ? 0 : 1;
    return SOC_E_NONE;
}

namespace {

int null_link_up(int, int, int* link) {
    *link = 1;
    return SOC_E_NONE;
}
int nocxn_link_down(int, int, int* link) {
    *link = 0;
    return SOC_E_NONE;
}
int null_duplex_get(int, int, int* duplex) {
    *duplex = 1;
    return SOC_E_NONE;
}
int zero_get(int, int, int* v) {
    *v = 0;
    return SOC_E_NONE;
}
// Autonegotiation reads as off and not done, which goes with the fixed speed and duplex reported
// by these drivers.
int null_an_get(int, int, int* an, int* done) {
    *an = 0;
    *done = 0;
    return SOC_E_NONE;
}
int null_adv_set(int, int, uint32_t) { return SOC_E_NONE; }

// A port without a real PHY runs at the top speed of its kind. (Asking the
// port services would come back here through the MAC-less speed read.)
int null_speed_get(int unit, int port, int* speed) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    // Subtracting one from a single class bit gives a mask of all lower bits, so this refuses
    // chips that have only classes below SOC_CLASS_BCM5324. With a class bit of 8, for instance,
    // the mask is 7 and classes 1, 2 and 4 are refused.
    if (!(SOC_INFO(unit).chip & ~uint32_t(SOC_CLASS_BCM5324 - 1))) return SOC_E_UNAVAIL;
    *speed = is_xe_hg(unit, port) ? 10000 : is_ge(unit, port) ? 1000 : 100;
    return SOC_E_NONE;
}

// Only "TBI or not" is remembered. Any other type just clears the flag, and null_interface_get
// then answers by the kind of port.
int null_interface_set(int unit, int port, int pif) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    if (pif == SOC_PORT_IF_TBI) {
        pstate(unit, port).phy_flags |= PHY_FLAGS_TBI;
    } else {
        pstate(unit, port).phy_flags &= ~PHY_FLAGS_TBI;
    }
    return SOC_E_NONE;
}

int null_interface_get(int unit, int port, int* pif) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    // The flag is tested before the port kind, so a port set to TBI reports it whatever list it
    // belongs to.
    if (pstate(unit, port).phy_flags & PHY_FLAGS_TBI) {
        *pif = SOC_PORT_IF_TBI;
    } else if (is_ge(unit, port)) {
        *pif = SOC_PORT_IF_GMII;
    } else if (is_xe_hg(unit, port)) {
        *pif = SOC_PORT_IF_XGMII;
    } else {
        *pif = SOC_PORT_IF_MII;
    }
    return SOC_E_NONE;
}

int nocxn_interface_get(int, int, int* pif) {
    *pif = SOC_PORT_IF_NOCXN;
    return SOC_E_NONE;
}

}  // namespace

// Serves three slots in both the Null and No-connection tables: local advertisement, partner
// advertisement and ability. All three therefore always agree and depend only on the kind of port.
int phy_null_mode_get(int unit, int port, uint32_t* mode) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    if (is_xe_hg(unit, port)) {
        *mode = 0x20200;
    } else if (is_ge(unit, port)) {
        *mode = 0x8020;
    } else {
        *mode = 0x4008;
    }
    return SOC_E_NONE;
}

int phy_null_medium_get(int, int, int* medium) {
    if (!medium) return SOC_E_PARAM;
    *medium = SOC_PORT_MEDIUM_NONE;
    return SOC_E_NONE;
}

// There is no crossover to switch, so only the normal setting is accepted, the one
// phy_null_mdix_get reports.
int phy_null_mdix_set(int, int, int mode) { return mode == SOC_PORT_MDIX_NORMAL ? SOC_E_NONE : SOC_E_UNAVAIL; }

int phy_null_mdix_get(int, int, int* mode) {
    if (!mode) return SOC_E_PARAM;
    *mode = SOC_PORT_MDIX_NORMAL;
    return SOC_E_NONE;
}

int phy_null_mdix_status_get(int, int, int* status) {
    if (!status) return SOC_E_PARAM;
    *status = 0;
    return SOC_E_NONE;
}

// ---- Fast Ethernet and Gigabit: shared operations --------------------------

int phy_fe_ge_reset(int unit, int port, void*) {
    uint16_t ctrl = 0, tmp = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    // The saved value must not contain the reset bit: it is what gets written back after a
    // timeout, and with the bit set it would start another reset.
    ctrl &= ~MII_CTRL_RESET;
    SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_CTRL_REG, uint16_t(ctrl | MII_CTRL_RESET)));
    soc_timeout_t to;
    // The limit comes from a property of the whole unit, so all its ports share it.
    soc_timeout_init(&to, uint32_t(soc_property_get(unit, "phy_reset_timeout", 10000)), 0);
    for (;;) {
        SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &tmp));
        // Tested before the timeout, so a PHY that has finished by a late poll still counts as
        // reset. Both ways out of the loop end in SOC_E_NONE, so a caller cannot tell a timeout
        // from a completed reset.
        if (!(tmp & MII_CTRL_RESET)) break;
        if (soc_timeout_check(&to)) {
            // The PHY never came out of reset: put back what it held.
            SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_CTRL_REG, ctrl));
            break;
        }
    }
    return SOC_E_NONE;
}

// Shares the Null driver's flag handling; the visible effect is that phy_fe_ge_link_get reports
// the link down while the flag is set.
int phy_fe_ge_enable_set(int unit, int port, int enable) { return phy_null_enable_set(unit, port, enable); }
int phy_fe_ge_enable_get(int unit, int port, int* enable) { return phy_null_enable_get(unit, port, enable); }

int phy_fe_ge_link_get(int unit, int port, int* link) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    // A disabled port is reported down without touching the MII bus, even if the PHY has a
    // partner.
    if (pstate(unit, port).phy_flags & PHY_FLAGS_DISABLE) {
        *link = 0;
        return SOC_E_NONE;
    }
    uint16_t stat = 0, ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_STAT_REG, &stat));
    // In the standard status register this bit latches a lost link until it is read, so the first
    // call after a short drop can report 0 although the link is back.
    if (!(stat & MII_STAT_LA)) {
        *link = 0;
        return SOC_E_NONE;
    }
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    // With autonegotiation off there is no exchange to wait for, and the link bit alone decides.
    if (!(ctrl & MII_CTRL_AE)) {
        *link = 1;
        return SOC_E_NONE;
    }
    soc_timeout_t to;
    // The limit is the port's "phy_autoneg_timeout", stored by phy_port_probe. This read can block
    // for that long when the link is up but negotiation is still running.
    soc_timeout_init(&to, phy_port_an_timeout_get(unit, port), 0);
    for (;;) {
        // The first pass uses the status word already read above; it is read again only at the
        // bottom of the loop.
        if (stat & MII_STAT_AN_DONE) {
            *link = 1;
            return SOC_E_NONE;
        }
        // A link lost during the wait is an ordinary "down" answer and not an error.
        if (!(stat & MII_STAT_LA)) {
            *link = 0;
            return SOC_E_NONE;
        }
        // Link present but negotiation unfinished: the caller gets SOC_E_BUSY and *link is not
        // written.
        if (soc_timeout_check(&to)) return SOC_E_BUSY;
        SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_STAT_REG, &stat));
    }
}

// Sets the forced duplex only. While autonegotiation is on, phy_fe_ge_duplex_get answers from the
// negotiated result and ignores this bit.
int phy_fe_ge_duplex_set(int unit, int port, int duplex) {
    uint16_t ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    ctrl = duplex ? uint16_t(ctrl | MII_CTRL_FD) : uint16_t(ctrl & ~MII_CTRL_FD);
    return phy_miim_reg_write(unit, port, MII_CTRL_REG, ctrl);
}

namespace {

// Speed and duplex after autonegotiation from the abilities both sides
// advertised.
int resolve(int unit, int port, int* speed, int* duplex) {
    // The zero start values matter: for a PHY without gigabit abilities gb_ctrl and gb_stat are
    // never read, and as zeros they keep the 1000 Mb/s branches from matching.
    uint16_t ana = 0, anp = 0, stat = 0, esr = 0, gb_stat = 0, gb_ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_ANA_REG, &ana));
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_ANP_REG, &anp));
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_STAT_REG, &stat));
    if (stat & MII_STAT_ES) {
        SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_ESR_REG, &esr));
        // True when at least one of the bits 15:12 is set, the four that announce a 1000 Mb/s
        // mode.
        if (esr >= 0x1000) {
            SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_GB_STAT_REG, &gb_stat));
            SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_GB_CTRL_REG, &gb_ctrl));
        }
    }
    // A 10/100 mode counts only if both sides advertise it. Example: 0x01E1 here and 0x0061 at the
    // partner share 0x0061, so bits 8 and 7 drop out and bit 6 gives 10 Mb/s full duplex.
    const uint16_t common = ana & anp;
    // Tested from fastest to slowest, so the first hit is the best common mode. The partner's
    // gigabit bits lie two places above our own: 11 and 10 in the status register against 9 and 8
    // in the control register.
    if ((gb_ctrl & (1 << 9)) && (gb_stat & (1 << 11))) {
        *speed = 1000, *duplex = 1;
    } else if ((gb_ctrl & (1 << 8)) && (gb_stat & (1 << 10))) {
        *speed = 1000, *duplex = 0;
    } else if (common & (1 << 8)) {
        *speed = 100, *duplex = 1;
    } else if (common & ((1 << 9) | (1 << 7))) {
        *speed = 100, *duplex = 0;
    } else if (common & (1 << 6)) {
        *speed = 10, *duplex = 1;
    } else if (common & (1 << 5)) {
        *speed = 10, *duplex = 0;
    } else {
        // No common mode. The outputs are left as the caller set them, and the error passes
        // through an_resolved to the speed and duplex reads.
        return SOC_E_FAIL;
    }
    return SOC_E_NONE;
}

// Autonegotiation enabled and complete.
int an_state(int unit, int port, bool* an, bool* done) {
    uint16_t ctrl = 0, stat = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    // The "done" bit comes from a different register than the "enabled" bit, so the two answers
    // are independent and callers combine them.
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_STAT_REG, &stat));
    *an = (ctrl & MII_CTRL_AE) != 0;
    *done = (stat & MII_STAT_AN_DONE) != 0;
    return SOC_E_NONE;
}

// With autonegotiation on, the speed and duplex it resolved (0 and 0 while
// it has not completed); with it off, *an is false and the caller reads the
// forced setting.
int an_resolved(int unit, int port, bool* an, int* speed, int* duplex) {
    bool done = false;
    SOC_IF_ERROR_RETURN(an_state(unit, port, an, &done));
    *speed = 0, *duplex = 0;
    // Resolving before completion would use a partner page that is not valid yet.
    if (*an && done) return resolve(unit, port, speed, duplex);
    return SOC_E_NONE;
}

}  // namespace

int phy_fe_ge_duplex_get(int unit, int port, int* duplex) {
    bool an = false;
    int speed = 0, dup = 0;
    // An error from the resolution is returned as it is; the forced bit is not used as a
    // substitute while autonegotiation is on.
    SOC_IF_ERROR_RETURN(an_resolved(unit, port, &an, &speed, &dup));
    if (an) {
        *duplex = dup;
        return SOC_E_NONE;
    }
    uint16_t ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    *duplex = (ctrl & MII_CTRL_FD) ? 1 : 0;
    return SOC_E_NONE;
}

int phy_fe_ge_speed_set(int unit, int port, int speed) {
    // Zero means "leave the speed as it is", and the PHY is not accessed.
    if (speed == 0) return SOC_E_NONE;
    uint16_t bits = 0;
    switch (speed) {
    case 10: bits = 0; break;
    case 100: bits = MII_CTRL_SS_LSB; break;
    case 1000: bits = MII_CTRL_SS_MSB; break;
    default: return SOC_E_CONFIG;
    }
    uint16_t ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    // Both select bits are cleared before the new one is set. Going from 100 to 1000 by OR alone
    // would leave both on, a combination phy_fe_ge_speed_get rejects.
    ctrl = uint16_t((ctrl & ~(MII_CTRL_SS_LSB | MII_CTRL_SS_MSB)) | bits);
    return phy_miim_reg_write(unit, port, MII_CTRL_REG, ctrl);
}

int phy_fe_ge_speed_get(int unit, int port, int* speed) {
    bool an = false;
    int sp = 0, dup = 0;
    SOC_IF_ERROR_RETURN(an_resolved(unit, port, &an, &sp, &dup));
    // During negotiation this answers 0, which tells the caller "not known yet" apart from a real
    // speed.
    if (an) {
        *speed = sp;
        return SOC_E_NONE;
    }
    uint16_t ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    const bool msb = ctrl & MII_CTRL_SS_MSB, lsb = ctrl & MII_CTRL_SS_LSB;
    // Both select bits together name no speed, so none is reported.
    if (msb && lsb) return SOC_E_UNAVAIL;
    *speed = msb ? 1000 : lsb ? 100 : 10;
    return SOC_E_NONE;
}

int phy_fe_ge_master_set(int unit, int port, int master) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    // Master and slave roles exist only for gigabit copper, so the request is accepted on a Fast
    // Ethernet port without any register access.
    if (is_fe(unit, port)) return SOC_E_NONE;
    uint16_t r = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_GB_CTRL_REG, &r));
    // Bit 12 turns manual selection on and bit 11 then picks master (1) or slave (0). Automatic
    // mode clears bit 12 alone, since bit 11 has no effect without it. An unknown value writes the
    // register back unchanged.
    switch (master) {
    case SOC_PORT_MS_MASTER: r |= (1 << 12) | (1 << 11); break;
    case SOC_PORT_MS_SLAVE: r = uint16_t((r | (1 << 12)) & ~(1 << 11)); break;
    case SOC_PORT_MS_AUTO: r &= uint16_t(~(1 << 12)); break;
    default: break;
    }
    SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_GB_CTRL_REG, r));
    return SOC_E_NONE;
}

int phy_fe_ge_master_get(int unit, int port, int* master) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    // Mirrors the setter: a Fast Ethernet port reports that it has no role, and register 9 is left
    // unread.
    if (is_fe(unit, port)) {
        *master = SOC_PORT_MS_NONE;
        return SOC_E_NONE;
    }
    uint16_t r = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_GB_CTRL_REG, &r));
    // Bit 12 is tested first because bit 11 may still hold an old choice after a return to
    // automatic.
    if (!(r & (1 << 12))) {
        *master = SOC_PORT_MS_AUTO;
    } else {
        *master = (r & (1 << 11)) ? SOC_PORT_MS_MASTER : SOC_PORT_MS_SLAVE;
    }
    return SOC_E_NONE;
}

// The restart bit goes with the enable bit, so each call with a non-zero argument begins a new
// exchange and may drop a working link for a moment. Switching off leaves the forced speed and
// duplex bits as they are, and these then apply.
int phy_fe_ge_an_set(int unit, int port, int an) {
    uint16_t ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    ctrl = an ? uint16_t(ctrl | MII_CTRL_AE | MII_CTRL_RAN) : uint16_t(ctrl & ~(MII_CTRL_AE | MII_CTRL_RAN));
    return phy_miim_reg_write(unit, port, MII_CTRL_REG, ctrl);
}

int phy_fe_ge_an_get(int unit, int port, int* an, int* an_done) {
    bool on = false, done = false;
    SOC_IF_ERROR_RETURN(an_state(unit, port, &on, &done));
    *an = on;
    *an_done = done;
    return SOC_E_NONE;
}

int phy_fe_ge_lb_set(int unit, int port, int enable) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    // On chips from SOC_CLASS_BCM5324 up, a Fast Ethernet port also needs bit 14 of register 24
    // switched along with the standard loopback bit.
    if ((SOC_INFO(unit).chip & ~uint32_t(SOC_CLASS_BCM5324 - 1)) && is_fe(unit, port)) {
        uint16_t r = 0;
        SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, 24, &r));
        r = enable ? uint16_t(r | (1 << 14)) : uint16_t(r & ~(1 << 14));
        SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, 24, r));
    }
    uint16_t ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    ctrl = enable ? uint16_t(ctrl | MII_CTRL_LE) : uint16_t(ctrl & ~MII_CTRL_LE);
    return phy_miim_reg_write(unit, port, MII_CTRL_REG, ctrl);
}

// Looks only at the standard loopback bit, which the setter writes on every kind of port.
int phy_fe_ge_lb_get(int unit, int port, int* enable) {
    uint16_t ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    *enable = (ctrl & MII_CTRL_LE) ? 1 : 0;
    return SOC_E_NONE;
}

int phy_fe_ge_medium_get(int, int, int* medium) {
    if (!medium) return SOC_E_PARAM;
    *medium = SOC_PORT_MEDIUM_COPPER;
    return SOC_E_NONE;
}

// ---- Fast Ethernet ---------------------------------------------------------

namespace {

// Shared by both drivers; pause is added by the callers because they encode it differently. All
// four modes give 0x01E1, the value phy_fe_init writes; 10 half with 100 full gives 0x0121.
uint16_t ana_speed_bits(uint32_t mode) {
    uint16_t ana = 0x1;  // selector: IEEE 802.3
    if (mode & SOC_PM_10MB_HD) ana |= 0x20;
    if (mode & SOC_PM_10MB_FD) ana |= 0x40;
    if (mode & SOC_PM_100MB_HD) ana |= 0x80;
    if (mode & SOC_PM_100MB_FD) ana |= 0x100;
    return ana;
}

// Inverse of ana_speed_bits, valid for our own page and the partner's. The selector and pause bits
// are ignored and left to the callers.
uint32_t ana_speed_mode(uint16_t r) {
    uint32_t mode = 0;
    if (r & 0x20) mode |= SOC_PM_10MB_HD;
    if (r & 0x40) mode |= SOC_PM_10MB_FD;
    if (r & 0x80) mode |= SOC_PM_100MB_HD;
    if (r & 0x100) mode |= SOC_PM_100MB_FD;
    return mode;
}

// Gigabit pause encoding of registers 4 and 5.
uint32_t ge_pause_mode(uint16_t r) {
    // Matches the encoding in phy_ge_adv_local_set: 0x400 is pause in both directions, 0x800
    // transmit only and 0xC00 receive only. Both bits together must be tested first, or
    // receive-only would be taken for transmit-only.
    const bool b11 = r & (1 << 11), b10 = r & (1 << 10);
    if (b11 && b10) return SOC_PM_PAUSE_RX;
    if (b11) return SOC_PM_PAUSE_TX;
    if (b10) return SOC_PM_PAUSE;
    return 0;
}

int restart_an_if_on(int unit, int port) {
    uint16_t ctrl = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    // A running link keeps its old result until a new exchange, so changed advertisement bits need
    // this restart. With autonegotiation off nothing is restarted and a forced link stays
    // undisturbed.
    if (ctrl & MII_CTRL_AE) SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_CTRL_REG, uint16_t(ctrl | MII_CTRL_RAN)));
    return SOC_E_NONE;
}

}  // namespace

int phy_fe_init(int unit, int port) {
    // The reset comes first because it may return registers to their defaults and undo the
    // settings below.
    SOC_IF_ERROR_RETURN(phy_reset(unit, port));
    // In the standard layout this is 0x2000 (100 Mb/s), 0x1000 (autonegotiation), 0x0200 (restart)
    // and 0x0100 (full duplex).
    SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_CTRL_REG, 0x3300));
    // Selector plus all four 10/100 modes, without pause.
    SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_ANA_REG, 0x01E1));
    uint16_t id0 = 0, id1 = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_PHY_ID0_REG, &id0));
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_PHY_ID1_REG, &id1));
    // The low four bits of the second identifier register are the PHY's revision.
    if ((SOC_INFO(unit).chip & SOC_CLASS_BCM5324) && (id1 & 0xf) == 0) {
        // First revision of the chip's own PHYs: adjust through the shadow set.
        SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, 31, 0x008B));
        SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, 25, 0x0100));
        // Differs from the opening write only in bit 7. Without it, later accesses would still
        // reach the shadow registers instead of the normal ones.
        SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, 31, 0x000B));
    }
    return SOC_E_NONE;
}

int phy_fe_adv_local_set(int unit, int port, uint32_t mode) {
    uint16_t ana = ana_speed_bits(mode);
    // An unsupported pause request returns before any write, so the current advertisement stays in
    // force. Example: 100 full with pause gives 0x0001 | 0x0100 | 0x0400 = 0x0501.
    switch (mode & SOC_PM_PAUSE) {
    case 0: break;
    case SOC_PM_PAUSE: ana |= 0x400; break;
    default: return SOC_E_UNAVAIL;  // one-sided pause is not advertised
    }
    SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_ANA_REG, ana));
    return restart_an_if_on(unit, port);
}

int phy_fe_adv_local_get(int unit, int port, uint32_t* mode) {
    uint16_t ana = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_ANA_REG, &ana));
    *mode = ana_speed_mode(ana) | ((ana & 0x400) ? uint32_t(SOC_PM_PAUSE) : 0u);
    return SOC_E_NONE;
}

int phy_fe_adv_remote_get(int unit, int port, uint32_t* mode) {
    bool an = false, done = false;
    SOC_IF_ERROR_RETURN(an_state(unit, port, &an, &done));
    // Three outcomes to keep apart: SOC_E_DISABLED with *mode untouched when autonegotiation is
    // off, success with 0 while it is running, and the partner's modes once it is done.
    if (!an) return SOC_E_DISABLED;
    if (!done) {
        *mode = 0;
        return SOC_E_NONE;
    }
    uint16_t anp = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_ANP_REG, &anp));
    *mode = ana_speed_mode(anp) | ((anp & 0x400) ? uint32_t(SOC_PM_PAUSE) : 0u);
    return SOC_E_NONE;
}

int phy_fe_interface_set(int, int, int pif) {
    return (pif == SOC_PORT_IF_NOCXN || pif == SOC_PORT_IF_MII) ? SOC_E_NONE : SOC_E_UNAVAIL;
}

int phy_fe_interface_get(int, int, int* pif) {
    *pif = SOC_PORT_IF_MII;
    return SOC_E_NONE;
}

int phy_fe_ability_get(int unit, int port, uint32_t* mode) {
    uint16_t stat = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_STAT_REG, &stat));
    uint32_t m = 0x104C00;
    // Several status bits fold into one mode, since the standard lists more than one 100 Mb/s
    // technology. Example: a status of 0x7849 has bits 14 to 11 set and yields all four 10/100
    // modes.
    if (stat & ((1 << 15) | (1 << 14) | (1 << 10))) m |= SOC_PM_100MB_FD;
    if (stat & ((1 << 13) | (1 << 9))) m |= SOC_PM_100MB_HD;
    if (stat & (1 << 12)) m |= SOC_PM_10MB_FD;
    if (stat & (1 << 11)) m |= SOC_PM_10MB_HD;
    *mode = m;
    return SOC_E_NONE;
}

int phy_fe_cable_diag(int unit, int port, phy_cable_diag_t* status) {
    // The same class test as in null_speed_get: older chips have no such test here, and are turned
    // away before the PHY is put into its shadow set.
    if (!(SOC_INFO(unit).chip & ~uint32_t(SOC_CLASS_BCM5324 - 1))) return SOC_E_UNAVAIL;
    return soc_fe_cable_diag(unit, port, status);
}

// ---- Gigabit ---------------------------------------------------------------

int phy_ge_init(int unit, int port) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    SOC_IF_ERROR_RETURN(phy_reset(unit, port));
    // The flag was set by the probe from "if_tbi" or the strap. It is applied after the reset, so
    // that the reset cannot undo the interface bit.
    const bool tbi = pstate(unit, port).phy_flags & PHY_FLAGS_TBI;
    SOC_IF_ERROR_RETURN(phy_ge_interface_set(unit, port, tbi ? SOC_PORT_IF_TBI : SOC_PORT_IF_GMII));
    // Bit 9 is set and bit 8 clear, so 1000 Mb/s is offered in full duplex only. It has to precede
    // the next write, which starts the exchange.
    SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_GB_CTRL_REG, 0x0600));
    // In the standard layout: 0x1000 (autonegotiation), 0x0200 (restart), 0x0100 (full duplex) and
    // 0x0040 (1000 Mb/s).
    SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_CTRL_REG, 0x1340));
    const uint16_t id0 = phy_port_id0_get(unit, port), id1 = phy_port_id1_get(unit, port);
    // The same calculation as in phy_model_code; vendor 0x1018 with model 4 is code 8 there, the
    // BCM5400 row.
    const uint32_t oui = util_bit_rev_bytes32((uint32_t(id0) << 6) | (id1 >> 10));
    const uint32_t model = (id1 >> 4) & 0x3f;
    if (oui == 0x1018 && model == 4) {
        // Seed the PHY's random generator so that neighbours differ.
        SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, 31, 0x0800));
        // Adding the port number separates ports that are initialised within the same microsecond.
        // The mask keeps ten bits, so the sum wraps: 0x3FF + 2 becomes 1.
        SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, 29, uint16_t((sal_time_usecs() + uint32_t(port)) & 0x3FF)));
    }
    return SOC_E_NONE;
}

int phy_ge_adv_local_set(int unit, int port, uint32_t mode) {
    uint16_t ana = ana_speed_bits(mode);
    // Unlike the Fast Ethernet version, one-sided pause can be expressed here, so no request is
    // refused.
    switch (mode & SOC_PM_PAUSE) {
    case SOC_PM_PAUSE: ana |= 0x400; break;
    case SOC_PM_PAUSE_TX: ana |= 0x800; break;
    case SOC_PM_PAUSE_RX: ana |= 0xC00; break;
    default: break;
    }
    uint16_t gb = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_GB_CTRL_REG, &gb));
    // Only the two 1000 Mb/s advertisement bits are replaced; the master/slave choice in bits 12
    // and 11 must survive.
    gb &= uint16_t(~((1 << 8) | (1 << 9)));
    if (mode & SOC_PM_1000MB_HD) gb |= (1 << 8);
    if (mode & SOC_PM_1000MB_FD) gb |= (1 << 9);
    SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_ANA_REG, ana));
    SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, MII_GB_CTRL_REG, gb));
    // Runs after both registers are written, so that a single exchange carries the 10/100 and the
    // gigabit changes together.
    return restart_an_if_on(unit, port);
}

int phy_ge_adv_local_get(int unit, int port, uint32_t* mode) {
    uint16_t ana = 0, gb = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_ANA_REG, &ana));
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_GB_CTRL_REG, &gb));
    // The 10/100 modes and pause come from one register and the gigabit modes from the other, just
    // as phy_ge_adv_local_set spreads them.
    uint32_t m = ana_speed_mode(ana) | ge_pause_mode(ana);
    if (gb & (1 << 9)) m |= SOC_PM_1000MB_FD;
    if (gb & (1 << 8)) m |= SOC_PM_1000MB_HD;
    *mode = m;
    return SOC_E_NONE;
}

int phy_ge_adv_remote_get(int unit, int port, uint32_t* mode) {
    uint16_t ctrl = 0, stat = 0, anp = 0, gb_stat = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctrl));
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_STAT_REG, &stat));
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_ANP_REG, &anp));
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_GB_STAT_REG, &gb_stat));
    if (!(ctrl & MII_CTRL_AE)) return SOC_E_DISABLED;
    // Until the exchange is complete the two partner registers read above are not meaningful, so
    // an empty mask is returned.
    if (!(stat & MII_STAT_AN_DONE)) {
        *mode = 0;
        return SOC_E_NONE;
    }
    uint32_t m = ana_speed_mode(anp) | ge_pause_mode(anp);
    // The partner's bits are 11 and 10 here, not 9 and 8 as in our own control register.
    if (gb_stat & (1 << 11)) m |= SOC_PM_1000MB_FD;
    if (gb_stat & (1 << 10)) m |= SOC_PM_1000MB_HD;
    *mode = m;
    return SOC_E_NONE;
}

int phy_ge_interface_set(int unit, int port, int pif) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    uint16_t r = 0;
    // MII and GMII are handled alike, both by clearing bit 15 of register 16; TBI sets it. "No
    // connection" succeeds without touching the PHY or the flag.
    switch (pif) {
    case SOC_PORT_IF_NOCXN: return SOC_E_NONE;
    case SOC_PORT_IF_MII:
    case SOC_PORT_IF_GMII:
        SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, 16, &r));
        SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, 16, uint16_t(r & ~(1 << 15))));
        // Changed only after the register write succeeded, so the record keeps agreeing with the
        // PHY when a write fails.
        pstate(unit, port).phy_flags &= ~PHY_FLAGS_TBI;
        return SOC_E_NONE;
    case SOC_PORT_IF_TBI:
        SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, 16, &r));
        SOC_IF_ERROR_RETURN(phy_miim_reg_write(unit, port, 16, uint16_t(r | (1 << 15))));
        pstate(unit, port).phy_flags |= PHY_FLAGS_TBI;
        return SOC_E_NONE;
    default: return SOC_E_UNAVAIL;
    }
}

// Answers from the record without an MII read. A port set to MII therefore reads back as GMII,
// because only the TBI flag is kept.
int phy_ge_interface_get(int unit, int port, int* pif) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    *pif = (pstate(unit, port).phy_flags & PHY_FLAGS_TBI) ? SOC_PORT_IF_TBI : SOC_PORT_IF_GMII;
    return SOC_E_NONE;
}

int phy_ge_ability_get(int unit, int port, uint32_t* mode) {
    uint32_t m = 0;
    // Starts from the 10/100 abilities in the status register and then adds the gigabit ones from
    // the extended status register.
    SOC_IF_ERROR_RETURN(phy_fe_ability_get(unit, port, &m));
    m |= 0x1C00;
    uint16_t esr = 0;
    SOC_IF_ERROR_RETURN(phy_miim_reg_read(unit, port, MII_ESR_REG, &esr));
    // Either of two bits proves each duplex, as the standard lists fibre and copper separately.
    // Example: 0x3000 has bits 13 and 12 and adds both 1000 Mb/s modes.
    if (esr & ((1 << 13) | (1 << 15))) m |= SOC_PM_1000MB_FD;
    if (esr & ((1 << 12) | (1 << 14))) m |= SOC_PM_1000MB_HD;
    *mode = m;
    return SOC_E_NONE;
}

// ---- Tables ----------------------------------------------------------------

const phy_driver_t phy_null_drv = {
    "Null PHY Driver",
    phy_null_init, phy_null_reset, null_link_up, phy_null_enable_set, phy_null_enable_get,
    phy_null_set, null_duplex_get, phy_null_set, null_speed_get, phy_null_set, zero_get,
    phy_null_set, null_an_get, null_adv_set, phy_null_mode_get, phy_null_mode_get,
    phy_null_set, zero_get, null_interface_set, null_interface_get, phy_null_mode_get,
    nullptr, nullptr, phy_null_mdix_set, phy_null_mdix_get, phy_null_mdix_status_get,
    nullptr, nullptr, phy_null_medium_get, nullptr, nullptr, {},
};

// Differs from the Null table in its link (down), speed (0) and interface: the type is fixed at
// "no connection" and attempts to set it are accepted but ignored.
const phy_driver_t phy_nocxn_drv = {
    "No-connection PHY Driver",
    phy_null_init, phy_null_reset, nocxn_link_down, phy_null_enable_set, phy_null_enable_get,
    phy_null_set, null_duplex_get, phy_null_set, zero_get, phy_null_set, zero_get,
    phy_null_set, null_an_get, null_adv_set, phy_null_mode_get, phy_null_mode_get,
    phy_null_set, zero_get, phy_null_set, nocxn_interface_get, phy_null_mode_get,
    nullptr, nullptr, phy_null_mdix_set, phy_null_mdix_get, phy_null_mdix_status_get,
    nullptr, nullptr, phy_null_medium_get, nullptr, nullptr, {},
};

// Also the fallback in the probe for a PHY that no other row accepts, so it relies mainly on
// standard registers. Of the four tables here, only this one offers a cable test.
const phy_driver_t phy_fe_drv = {
    "Fast Ethernet PHY Driver",
    phy_fe_init, phy_fe_ge_reset, phy_fe_ge_link_get, phy_fe_ge_enable_set, phy_fe_ge_enable_get,
    phy_fe_ge_duplex_set, phy_fe_ge_duplex_get, phy_fe_ge_speed_set, phy_fe_ge_speed_get,
    phy_fe_ge_master_set, phy_fe_ge_master_get, phy_fe_ge_an_set, phy_fe_ge_an_get,
    phy_fe_adv_local_set, phy_fe_adv_local_get, phy_fe_adv_remote_get, phy_fe_ge_lb_set, phy_fe_ge_lb_get,
    phy_fe_interface_set, phy_fe_interface_get, phy_fe_ability_get,
    nullptr, nullptr, phy_null_mdix_set, phy_null_mdix_get, phy_null_mdix_status_get,
    nullptr, nullptr, phy_fe_ge_medium_get, phy_fe_cable_diag, nullptr, {},
};

// Shares the phy_fe_ge_ functions with the table above and replaces those where gigabit differs:
// init, advertisement, interface and ability. Entries are positional, so they must follow the
// field order of phy_driver_t.
const phy_driver_t phy_ge_drv = {
    "Gigabit PHY Driver",
    phy_ge_init, phy_fe_ge_reset, phy_fe_ge_link_get, phy_fe_ge_enable_set, phy_fe_ge_enable_get,
    phy_fe_ge_duplex_set, phy_fe_ge_duplex_get, phy_fe_ge_speed_set, phy_fe_ge_speed_get,
    phy_fe_ge_master_set, phy_fe_ge_master_get, phy_fe_ge_an_set, phy_fe_ge_an_get,
    phy_ge_adv_local_set, phy_ge_adv_local_get, phy_ge_adv_remote_get, phy_fe_ge_lb_set, phy_fe_ge_lb_get,
    phy_ge_interface_set, phy_ge_interface_get, phy_ge_ability_get,
    nullptr, nullptr, phy_null_mdix_set, phy_null_mdix_get, phy_null_mdix_status_get,
    nullptr, nullptr, phy_fe_ge_medium_get, nullptr, nullptr, {},
};

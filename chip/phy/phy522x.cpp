// "Broadcom 522X 10/100 Fast Ethernet PHY Driver": the common Fast Ethernet
// driver with its own init, PHY enable, crossover control and cable test.
// Family members are told apart by their identifier registers, read fresh
// each time; the driver keeps no state of its own.
#include "chip/drv_services.h"
#include "chip/phy/phy_522x_regs.h"
#include "chip/phy/phy_drivers.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/helpers.h"

using namespace phy522x;

// Joins the 16 bits of id0 with the top 6 bits of id1 before the bit reversal. With id0 = 0x0040
// and id1 = 0x61F3 the joined value is 0x1000 | 0x18 = 0x1018; reversing the bits within each byte
// of that gives 0x0818, one of the keys member_get tests.
uint32_t phy_522x_oui_key(uint16_t id0, uint16_t id1) {
    return util_bit_rev_bytes32((uint32_t(id0) << 6) | (uint32_t(id1) >> 10));
}

namespace phy522x {

// Writes *m only after both identifier reads succeed. Callers pass an uninitialised Member, so
// they must check the result before using it.
int member_get(int unit, int port, Member* m) {
    uint16_t id0 = 0, id1 = 0;
    int rv = phy_reg_read(unit, port, 0x02, &id0);
    if (rv < 0) return rv;
    rv = phy_reg_read(unit, port, 0x03, &id1);
    if (rv < 0) return rv;
    const uint32_t key = phy_522x_oui_key(id0, id1);
    // Bits 4 to 9 hold the model; the low four bits are dropped, so members match whatever those
    // bits say. For id1 = 0x61F3 this gives 0x1F.
    const uint32_t model = (id1 >> 4) & 0x3F;
    // Key and model must both match. An unlisted pair becomes Other, which is no error: such a PHY
    // takes the paths without member-specific steps.
    if (key == 0x0818 && model == 0x1F) *m = Member::Bcm5218;
    else if (key == 0x0818 && model == 0x20) *m = Member::Bcm5238;
    else if (key == 0x0AF7 && model == 0x00) *m = Member::Bcm5248;
    else if ((key == 0x0AF7 || key == 0x2AF7) && model == 0x02) *m = Member::Bcm5324Fe;
    else if (key == 0x0AF7 && model == 0x24) *m = Member::Bcm5348Fe;
    else *m = Member::Other;
    return SOC_E_NONE;
}

}  // namespace phy522x

namespace {

// A member with the shadow-register crossover control.
bool has_shadow_mdix(Member m) { return m == Member::Bcm5248 || m == Member::Bcm5324Fe; }

// Shadow register 0x10 read with the shadow set switched on and off again
// around it; the first error is answered, the set is off afterwards.
int shadow_read(int unit, int port, uint8_t reg, uint16_t* v) {
    int rv = phy_reg_write(unit, port, kRegTest, kShadowOn);
    if (rv < 0) return rv;
    rv = phy_reg_read(unit, port, reg, v);
    // Runs even when the read failed, since leaving the shadow set on would misdirect later
    // register accesses. The read's error takes precedence over this one.
    int off = phy_reg_write(unit, port, kRegTest, kShadowOff);
    return rv < 0 ? rv : off;
}

}  // namespace

// The common Fast Ethernet init runs first and the family's own writes go on top of it. Each step
// stops at the first error, leaving the earlier writes in place.
int phy_522x_init(int unit, int port) {
    int rv = phy_fe_init(unit, port);
    if (rv < 0) return rv;
    rv = phy_reg_write(unit, port, 0x16, 0x0002);
    if (rv < 0) return rv;
    Member m;
    rv = member_get(unit, port, &m);
    if (rv < 0) return rv;
    // Only these three members get the extra bit in register 0x1B; the read before the write keeps
    // its other bits.
    if (m == Member::Bcm5238 || m == Member::Bcm5248 || m == Member::Bcm5324Fe) {
        uint16_t v = 0;
        rv = phy_reg_read(unit, port, 0x1B, &v);
        if (rv < 0) return rv;
        rv = phy_reg_write(unit, port, 0x1B, uint16_t(v | 0x0400));
        if (rv < 0) return rv;
    }
    return SOC_E_NONE;
}

// Switches the PHY in two places: the disable bit in the auxiliary mode register, then the common
// enable operation. The bit has inverse sense, so enabling clears it. If the register access
// fails, the common operation is not reached.
int phy_522x_enable_set(int unit, int port, int enable) {
    uint16_t v = 0;
    int rv = phy_reg_read(unit, port, kRegAuxMode4, &v);
    if (rv < 0) return rv;
    v = enable ? uint16_t(v & ~kAuxMode4Disable) : uint16_t(v | kAuxMode4Disable);
    rv = phy_reg_write(unit, port, kRegAuxMode4, v);
    if (rv < 0) return rv;
    return phy_fe_ge_enable_set(unit, port, enable);
}

// Checks the mode against the member first, so a refused mode leaves the crossover registers
// untouched. The mode field and the shadow force-auto bit together encode the four modes.
int phy_522x_mdix_set(int unit, int port, int mode) {
    Member m;
    int rv = member_get(unit, port, &m);
    if (rv < 0) return rv;
    // This member has no selectable crossover here: normal succeeds without a write and other
    // modes are unavailable.
    if (m == Member::Bcm5218) return mode == SOC_PORT_MDIX_NORMAL ? SOC_E_NONE : SOC_E_UNAVAIL;
    // Relies on the mode codes running from 0 to 3 without gaps; after this check the default case
    // of the switch can only mean crossed.
    if (mode < SOC_PORT_MDIX_AUTO || mode > SOC_PORT_MDIX_XOVER) return SOC_E_UNAVAIL;
    const bool shadow = has_shadow_mdix(m);
    if (mode == SOC_PORT_MDIX_FORCE_AUTO && !shadow) return SOC_E_UNAVAIL;

    uint16_t c_old = 0;
    rv = phy_reg_read(unit, port, kRegAuxMode2, &c_old);
    if (rv < 0) return rv;
    // A cleared mode field means automatic, so the two automatic modes add no bits here and differ
    // only in the shadow bit.
    uint16_t c = uint16_t(c_old & ~kMdixModeMask);
    bool force_auto = false;
    switch (mode) {
    case SOC_PORT_MDIX_AUTO: break;
    case SOC_PORT_MDIX_FORCE_AUTO: force_auto = true; break;
    case SOC_PORT_MDIX_NORMAL: c |= kMdixStraight; break;
    default: c |= kMdixCrossed; break;
    }

    if (shadow) {
        rv = phy_reg_write(unit, port, kRegTest, kShadowOn);
        if (rv < 0) return rv;
        uint16_t s_old = 0;
        rv = phy_reg_read(unit, port, kShadowAuxCtl, &s_old);
        if (rv >= 0) {
            // Modes other than force-auto clear the bit, so an earlier force-auto setting does not
            // survive a change of mode.
            const uint16_t s = force_auto ? uint16_t(s_old | kShadowForceAuto) : uint16_t(s_old & ~kShadowForceAuto);
            if (s != s_old) rv = phy_reg_write(unit, port, kShadowAuxCtl, s);
        }
        // The shadow set goes off on every exit; the first error counts.
        int off = phy_reg_write(unit, port, kRegTest, kShadowOff);
        if (rv < 0) return rv;
        if (off < 0) return off;
    }
    // Comes after the shadow set is off again, and is skipped when the field already holds the
    // wanted mode.
    if (c != c_old) {
        rv = phy_reg_write(unit, port, kRegAuxMode2, c);
        if (rv < 0) return rv;
    }
    return SOC_E_NONE;
}

// Reverses the encoding of phy_522x_mdix_set: the mode field decides first, and the shadow bit
// only separates the two automatic modes.
int phy_522x_mdix_get(int unit, int port, int* mode) {
    if (!mode) return SOC_E_PARAM;
    Member m;
    int rv = member_get(unit, port, &m);
    if (rv < 0) return rv;
    if (m == Member::Bcm5218) {
        *mode = SOC_PORT_MDIX_NORMAL;
        return SOC_E_NONE;
    }
    uint16_t c = 0;
    rv = phy_reg_read(unit, port, kRegAuxMode2, &c);
    if (rv < 0) return rv;
    int md;
    switch (c & kMdixModeMask) {
    case kMdixStraight: md = SOC_PORT_MDIX_NORMAL; break;
    case kMdixCrossed: md = SOC_PORT_MDIX_XOVER; break;
    default: md = SOC_PORT_MDIX_AUTO; break;
    }
    // A straight or crossed setting is already decided, so the shadow registers are read only for
    // an automatic mode on members that have them.
    if (md == SOC_PORT_MDIX_AUTO && has_shadow_mdix(m)) {
        uint16_t s = 0;
        rv = shadow_read(unit, port, kShadowAuxCtl, &s);
        if (rv < 0) return rv;
        if (s & kShadowForceAuto) md = SOC_PORT_MDIX_FORCE_AUTO;
    }
    *mode = md;
    return SOC_E_NONE;
}

// Reports the crossover state the PHY currently has, not the configured mode: 1 for crossed, 0 for
// straight. The Bcm5218 member answers 0 without reading the state register.
int phy_522x_mdix_status_get(int unit, int port, int* status) {
    if (!status) return SOC_E_PARAM;
    Member m;
    int rv = member_get(unit, port, &m);
    if (rv < 0) return rv;
    if (m == Member::Bcm5218) {
        *status = 0;
        return SOC_E_NONE;
    }
    uint16_t c = 0;
    rv = phy_reg_read(unit, port, kRegAuxMode2, &c);
    if (rv < 0) return rv;
    *status = (c & kMdixCrossedState) ? 1 : 0;
    return SOC_E_NONE;
}

// Folds any non-negative result of the cable test into SOC_E_NONE, so callers of the slot see only
// success or a negative error.
int phy_522x_cable_diag(int unit, int port, phy_cable_diag_t* status) {
    int rv = phy_522x_cable_test(unit, port, status);
    return rv >= 0 ? SOC_E_NONE : rv;
}

// Positional, in the slot order of phy_driver_t. Enabling uses the family's own function while
// reading the enable state uses the common one.
const phy_driver_t phy_522xdrv_fe = {
    "Broadcom 522X 10/100 Fast Ethernet PHY Driver",
    phy_522x_init,
    phy_fe_ge_reset,
    phy_fe_ge_link_get,
    phy_522x_enable_set,
    phy_fe_ge_enable_get,
    phy_fe_ge_duplex_set,
    phy_fe_ge_duplex_get,
    phy_fe_ge_speed_set,
    phy_fe_ge_speed_get,
    phy_fe_ge_master_set,
    phy_fe_ge_master_get,
    phy_fe_ge_an_set,
    phy_fe_ge_an_get,
    phy_fe_adv_local_set,
    phy_fe_adv_local_get,
    phy_fe_adv_remote_get,
    phy_fe_ge_lb_set,
    phy_fe_ge_lb_get,
    phy_fe_interface_set,
    phy_fe_interface_get,
    phy_fe_ability_get,
    nullptr,  // linkup_evt
    nullptr,  // linkdn_evt
    phy_522x_mdix_set,
    phy_522x_mdix_get,
    phy_522x_mdix_status_get,
    nullptr,  // medium_config_set
    nullptr,  // medium_config_get
    phy_fe_ge_medium_get,
    phy_522x_cable_diag,
    nullptr,  // link_change
    {},
};

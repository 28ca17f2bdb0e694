// "546X Gigabit PHY Driver": the combo PHYs of the gigabit ports. One
// configuration record per medium; the active medium is fixed or detected
// on every link poll, the other side is powered down, and on the 5482 the
// fibre side switches between 1000BASE-X and 100BASE-FX. Copper-only
// settings go to the common gigabit operations while copper is active.
#include <cstring>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/phy/phy_combo.h"
#include "chip/phy/phy_drivers.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "core/helpers.h"
#include "core/sal.h"

namespace {

// Bit of the unit's feature word: gigabit PHYs reach the switch over SGMII.
constexpr uint32_t kFeatureSgmii = 0x80;

// One state pointer per unit and port, null until phy_5464_init first succeeds in allocating it.
// The table owns the blocks and phy_5464_state_reset frees them, so a pointer taken from here must
// not be kept across that call.
phy5464_port_state_t* g_5464_state[SOC_MAX_NUM_DEVICES][SOC_MAX_NUM_PORTS];




// Shadow 0x1F (mode control) bit 0 selects the fibre bank of registers 0-15.
int select_fiber(int unit, int port) {
    uint16_t m = 0;
    // Register 0x1C is a window onto shadow registers: bits 14:10 pick the shadow, bits 9:0 carry
    // data and bit 15 makes the write take effect. 0x7C00 is 0x1F << 10 with bit 15 clear, so this
    // write only chooses what the next read returns.
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7C00));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &m));
    // The value read still carries the shadow number, so adding bit 15 and the bank bit is enough
    // to write it back. For example 0x7C08 goes out as 0xFC09.
    return phy_reg_write(unit, port, 0x1C, uint16_t(m | 0x8001));
}
int select_copper(int unit, int port) {
    uint16_t m = 0;
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7C00));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &m));
    // Clears the bank bit and leaves the other mode bits alone, so 0x7C09 goes out as 0xFC08.
    return phy_reg_write(unit, port, 0x1C, uint16_t((m & ~0x0001) | 0x8000));
}

constexpr uint32_t kOuiBroadcom = 0x1018, kOuiBroadcom2 = 0x0AF7;

// The OUI has to be tested with the model, because model 0x0B also occurs under 0x1018. Code that
// tests only model 0x0B therefore covers both families, and code that touches the 5482's
// switchable fibre side needs this check.
bool is_5482(const phy5464_port_state_t* s) { return s->oui == kOuiBroadcom2 && s->model == 0x0B; }
bool is_5461(const phy5464_port_state_t* s) { return s->oui == kOuiBroadcom && s->model == 0x0C; }
// Selects the parts that get two special treatments: _phy_5464_reset_setup leaves their
// auto-detect bit off, and phy_5464_linkdn_evt sets them up again after a copper link loss.
bool is_0b_rev0_1018(const phy5464_port_state_t* s) {
    return s->oui == kOuiBroadcom && s->model == 0x0B && s->revision == 0;
}
// The software flag decides the active medium, not a register read. It must be updated before any
// routine that selects a bank or picks a record through it, and whatever is not flagged copper is
// handled as fibre.
bool copper_active(int unit, int port) { return phy_port_flags(unit, port) & PHY_FLAGS_COPPER; }

const char* medium_name(int unit, int port) { return copper_active(unit, port) ? "COPPER" : "FIBER"; }

// Bank of the active medium, selected again after a sequence that visited
// the other one, so that the next status read sees the active side.
int select_active(int unit, int port) {
    return copper_active(unit, port) ? select_copper(unit, port) : select_fiber(unit, port);
}

}  // namespace

// Gives null for a bad port and for one that has not been initialised, so callers cover both cases
// with one test.
phy5464_port_state_t* phy5464_state(int unit, int port) {
    return phy_port_ok(unit, port) ? g_5464_state[unit][port] : nullptr;
}

void phy5482_fiber_mode_set(int, int) {
    // The 5482 is told by the identity kept in the port's state.
}

// Identifies the PHY, works out whether fibre is usable, fills both medium records from the
// properties, sets the medium flags and only then programs the hardware. The set-up routines at
// the end read the state and the flags, so they must come last.
int phy_5464_init(int unit, int port) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    soc_cm_debug(DK_PHY, "phy_5464_init: u=%d p=%d phy_addr=%d\n", unit, port, phy_port_addr_get(unit, port));
    phy5464_port_state_t*& slot = g_5464_state[unit][port];
    // A repeated init reuses the block and clears it, so settings made since the last init are
    // lost. If an ID read below fails, the block stays allocated but zeroed; both media then count
    // as disabled and the link poll reports no link.
    if (!slot) {
        slot = static_cast<phy5464_port_state_t*>(sal_alloc(sizeof(phy5464_port_state_t), "phy5464"));
        if (!slot) return SOC_E_MEMORY;
    }
    phy5464_port_state_t* s = slot;
    std::memset(s, 0, sizeof(*s));
    uint16_t id0 = 0, id1 = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 2, &id0));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 3, &id1));
    // Register 3 holds six OUI bits, six model bits and four revision bits. With id0 = 0x0020 and
    // id1 = 0x60B1 the model is 0x0B, the revision is 1 and the raw OUI field is 0x0818, which
    // becomes 0x1018 once the bits of each byte are reversed.
    s->model = uint16_t((id1 >> 4) & 0x3F);
    s->revision = uint16_t(id1 & 0xF);
    s->oui = util_bit_rev_bytes32((uint32_t(id0) << 6) | (id1 >> 10));

    int capable = 0;
    // The 5461 and 5482 tell through bit 3 of shadow 0x1F whether they have a fibre side. For
    // other models the answer comes from a property that defaults to 0.
    if (is_5461(s) || is_5482(s)) {
        uint16_t m = 0;
        SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7C00));
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &m));
        capable = (m >> 3) & 1;
    } else {
        capable = soc_property_port_get(unit, port, "phy_5464S", 0);
    }
    phy5482_fiber_mode_set(unit, port);
    // Only a 5461 or 5482 can be ruled out for fibre here. On other models the capability merely
    // sets the default preference, so fibre stays enabled there even when the property is 0.
    const int usable = (is_5461(s) || is_5482(s)) ? capable : 1;
    int pref = 0;
    // Without a usable fibre side the preference stays 0, which makes copper the active medium,
    // and the medium is never polled for a change.
    if (!usable) {
        s->automedium = 0;
        s->fiber_detect = 0;
    } else {
        pref = soc_property_port_get(unit, port, "phy_fiber_pref", capable);
        s->automedium = soc_property_port_get(unit, port, "phy_automedium", 1);
        s->fiber_detect = soc_property_port_get(unit, port, "phy_fiber_detect", -10);
    }
    soc_cm_debug(DK_PHY, "phy_5464_init: u=%d p=%d type=546%d%s automedium=%d fiber_pref=%d detect=%d\n", unit, port,
                 s->model == 0x0C ? 1 : 4, capable ? "S" : "", s->automedium, pref, s->fiber_detect);

    // The two preferred fields are kept opposite: the medium check reads the fibre one and the
    // power-down step of the link poll reads the copper one. phy_5464_medium_config_set keeps the
    // same rule.
    s->copper = {1, pref ? 0 : 1, 1, 0xC3F, 1000, 1, SOC_PORT_MS_AUTO, SOC_PORT_MDIX_AUTO};
    s->fiber = {usable, pref, usable, 0xC20, 1000, 1, SOC_PORT_MS_NONE, SOC_PORT_MDIX_NORMAL};

    // PHY_FLAGS_DISABLE is not in the mask, so a disable made before init survives and
    // _phy_5464_reset_setup still sees it.
    phy_port_flags(unit, port) &= ~(PHY_FLAGS_COPPER | PHY_FLAGS_FIBER | PHY_FLAGS_100FX | PHY_FLAGS_PASSTHRU);
    phy_port_flags(unit, port) |= pref ? PHY_FLAGS_FIBER : PHY_FLAGS_COPPER;
    soc_cm_debug(DK_PHY, "\t phy546x SOC_PHY_FLAGS=%x\n", phy_port_flags(unit, port).load());

    s->led1_mode = uint8_t(soc_property_port_get(unit, port, "phy_led1_mode", 0));
    s->led2_mode = uint8_t(soc_property_port_get(unit, port, "phy_led2_mode", 1));
    s->led3_mode = uint8_t(soc_property_port_get(unit, port, "phy_led3_mode", 3));
    s->led4_mode = uint8_t(soc_property_port_get(unit, port, "phy_led4_mode", 6));
    s->led_ctrl = uint16_t(soc_property_port_get(unit, port, "phy_led_ctrl", 8));
    s->half_power = soc_property_port_get(unit, port, "phy_half_power", 0);

    SOC_IF_ERROR_RETURN(_phy_5464_reset_setup(unit, port, 1));
    // Must follow the reset set-up, which leaves the active medium's register bank selected; the
    // setters called from here write to whichever bank is current.
    SOC_IF_ERROR_RETURN(_phy_5464_medium_config_update(unit, port, copper_active(unit, port) ? &s->copper : &s->fiber));
    return SOC_E_NONE;
}

// Programs everything that does not depend on one medium's record: power of both sides, mode and
// bank, signal detect, auto-detection, LEDs and low power. It reads the medium flags and the state
// but changes neither. It runs at init, on every medium switch and after some link losses.
int _phy_5464_reset_setup(int unit, int port, int full) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    soc_cm_debug(DK_PHY, "_phy_5464_reset_setup: u=%d p=%d medium=%s\n", unit, port, medium_name(unit, port));
    uint16_t id0 = 0, id1 = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 2, &id0));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 3, &id1));
    const bool b5482 = is_5482(s);
    const bool disabled = phy_port_flags(unit, port) & PHY_FLAGS_DISABLE;
    const bool sgmii = soc_control[unit]->features[0] & kFeatureSgmii;

    // Only the 5482 skips the common gigabit init, and only when the link poll switches its medium
    // with full == 0. Other models go through it each time.
    if (!(b5482 && full == 0)) SOC_IF_ERROR_RETURN(phy_ge_init(unit, port));

    // Fibre side: powered up when it may carry the link.
    uint16_t orig = 0, v = 0;
    SOC_IF_ERROR_RETURN(select_fiber(unit, port));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0, &orig));
    v = orig;
    // With SGMII the fibre side is kept powered even when fibre is disabled as a medium. A
    // disabled port overrides both reasons and sets power-down, bit 0x0800 of register 0.
    if (s->fiber.enable || sgmii) {
        v &= ~0x0800;
        if (disabled) {
            soc_cm_debug(DK_PHY, "port %d,FIBER_DISABLE!\n", port);
            v |= 0x0800;
        }
    } else {
        v |= 0x0800;
    }
    if (b5482) {
        // On the 5482 the power bit is written first and the register read again, so the duplex
        // and speed bits are added to what the PHY then reports. The common write below is skipped
        // if they were already set.
        if (v != orig) SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0, v));
        if (s->fiber.force_duplex == 1) {
            SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0, &orig));
            v = uint16_t(orig | 0x0140);
        } else {
            // v has just been written, so it becomes the new reference value; the write below then
            // happens only if the duplex bit was set and had to be cleared.
            orig = v;
            v &= ~0x0100;
        }
    }
    if (v != orig) SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0, v));

    // Copper side.
    SOC_IF_ERROR_RETURN(select_copper(unit, port));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0, &orig));
    v = orig;
    if (s->copper.enable) {
        v &= ~0x0800;
        if (disabled) {
            soc_cm_debug(DK_PHY, "port %d,COPPER_DISABLE!\n", port);
            v |= 0x0800;
        }
    } else {
        v |= 0x0800;
    }
    if (b5482) {
        if (v != orig) SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0, v));
        SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 9, 0, 0x0600));
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0, &orig));
        // Adds autonegotiation, full duplex and 1000 Mb/s to the value read back, so a power-down
        // bit written just before is kept. A disabled port reading 0x1940 stays at 0x1940 and
        // needs no second write.
        v = uint16_t(orig | 0x1140);
    }
    if (v != orig) SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0, v));

    if (b5482) {
        SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x0800));
        SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x1C, 0, 0x8002));
    }

    // Mode control: copper or fibre mode, and the matching register bank.
    uint16_t m = 0;
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7C00));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &m));
    // Replaces the three low bits together, so mode and bank cannot disagree. For m = 0x7C2D
    // copper gives 0xFC28 and fibre gives 0xFC2B. From here on the active medium's bank is
    // selected, which the callers rely on when they apply a record.
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, uint16_t((m & 0xFFF8) | (copper_active(unit, port) ? 0x8000 : 0x8003))));

    const int pref = s->fiber.preferred;
    // The property is checked only when fibre can be chosen. Accepted besides the defaults are -1
    // to 1 on the 5461, 0, 2, 4, -2 and -4 on the 5482, and 0, 4 and -4 elsewhere. Any other value
    // ends the set-up with SOC_E_CONFIG before auto-detection and the LEDs are programmed.
    if (s->automedium || pref) {
        const int fd = s->fiber_detect;
        // -10 and 10 leave the signal detect at its default on every PHY.
        const bool deflt = fd == -10 || fd == 10;
        if (is_5461(s)) {
            if (fd >= -1 && fd <= 1) {
                SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0xB020));
            } else if (deflt) {
                SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0xB000));
            } else {
                return SOC_E_CONFIG;
            }
        } else if (b5482) {
            if (!(deflt || fd == -4 || fd == -2 || fd == 0 || fd == 2 || fd == 4)) return SOC_E_CONFIG;
        } else if (!(deflt || fd == 0 || fd == 4 || fd == -4)) {
            return SOC_E_CONFIG;
        }
        if (!is_5461(s)) {
            SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x3C00));
            SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x1C, 0, 0x8008));
        }
    }

    // Medium auto-detection.
    uint16_t a = 0;
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7800));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &a));
    // The five low bits are rebuilt from the settings. With a = 0x7800, automedium on, fibre
    // preferred and detect -10, n becomes 0x7907 and is written as 0xF907. The sign of the detect
    // value counts here, so -10 and 10 do not give the same result.
    uint16_t n = uint16_t(a & 0xFFE0);
    // Parts excluded here still have automedium set in their state, so the link poll goes on
    // comparing the medium in software.
    if (s->automedium && !is_0b_rev0_1018(s)) n |= 0x0001;
    if (pref) n |= 0x0006;
    if (s->fiber_detect < 0) n |= 0x0100;
    soc_cm_debug(DK_PHY, "_phy_5464_reset_setup: u=%d p=%d 0x1c val=%04x\n", unit, port, n);
    // The comparison uses n without bit 15. Adding the write bit earlier would make the values
    // differ each time and force a write.
    if (n != a) SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, uint16_t(n | 0x8000)));

    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x6C00));
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x1C, 0, 0x8040));
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x10, 0, 0x0021));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, 0x0007));
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x18, 0, 0x4000));

    // LEDs.
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, uint16_t(0xB400 | ((s->led2_mode & 0xF) << 4) | (s->led1_mode & 0xF))));
    // Each mode is cut to four bits, so an oversized property cannot spill into the shadow number.
    // With the defaults, LED 3 at 3 and LED 4 at 6, the value is 0xB863.
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, uint16_t(0xB800 | ((s->led4_mode & 0xF) << 4) | (s->led3_mode & 0xF))));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, uint16_t(0xA400 | (s->led_ctrl & 0x3FF))));
    // Undoes bit 0x0020 of register 0x10, which was set above, and so has to come after it. The
    // default control value 8 does not have bit 0x10 and leaves the register alone.
    if (s->led_ctrl & 0x10) SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x10, 0x0020, 0));

    if (s->half_power) {
        soc_cm_debug(DK_PHY, "%s,set  to low power mode\n", "_phy_5464_reset_setup");
        // Only the 5482 has registers programmed for low power; on other models the property has
        // no effect beyond the debug line.
        if (b5482) {
            SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, 0x2007));
            SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x18, 0x0005, 0x0742));
        }
    }
    return SOC_E_NONE;
}

// Decides which medium is to be active from the two records and the status bits of shadow 0x1F,
// without changing flags or power settings. It uses the state unchecked, so the port must be
// initialised.
int _phy_5464_medium_check(int unit, int port, int* medium) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    uint16_t m = 0;
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7C00));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &m));
    if (soc_cm_debug_check(DK_VERBOSE | DK_PHY)) {
        soc_cm_debug(DK_VERBOSE | DK_PHY, "_phy_5464_medium_check: u=%d p=%d fiber_pref=%d 0x1c(11111)=%04x\n", unit,
                     port, s->fiber.preferred, m);
    }
    int med;
    // A disabled side rules itself out before the hardware bits count. With both sides disabled
    // the answer would be copper, but the link poll returns before it gets that far.
    if (!s->fiber.enable) {
        med = SOC_PORT_MEDIUM_COPPER;
    } else if (!s->copper.enable) {
        med = SOC_PORT_MEDIUM_FIBER;
    } else if (!s->fiber.preferred) {
        // With copper preferred, bit 0x20 alone is enough to choose copper.
        med = (m & 0x0020) ? SOC_PORT_MEDIUM_COPPER : SOC_PORT_MEDIUM_FIBER;
    } else {
        // With fibre preferred, bit 0x10 outweighs bit 0x20. A reading of 0x7C30 therefore means
        // fibre here but copper in the branch above, and with neither bit set both branches give
        // fibre.
        med = ((m & 0x0020) && !(m & 0x0010)) ? SOC_PORT_MEDIUM_COPPER : SOC_PORT_MEDIUM_FIBER;
    }
    soc_cm_debug(DK_PHY, "%s: u=%d p=%d, medium=%d\n", "_phy_5464_medium_check", unit, port, med);
    soc_cm_debug(DK_PHY, "_phy_5464_medium_check: u=%d p=%d fiber=%d\n", unit, port, med == SOC_PORT_MEDIUM_FIBER);
    *medium = med;
    return SOC_E_NONE;
}

// Run on each link poll of a disabled port to keep its fibre side powered down. The register is
// written only when the power-down bit is found clear.
int _phy_5464_disable_process(int unit, int port) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s || !s->fiber.enable) return SOC_E_NONE;
    uint16_t m = 0, v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7C00));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &m));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, uint16_t(m | 0x8001)));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0, &v));
    if (!(v & 0x0800)) SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0, uint16_t(v | 0x0800)));
    // Writes back the mode value saved at the start, so the bank that was selected before the
    // visit is current again.
    return phy_reg_write(unit, port, 0x1C, uint16_t(m | 0x8000));
}

// One poll does three things in order: settle the active medium, read its link, then adjust the
// power of the side not in use. The result stays 0 on each early return, so a disabled port or an
// error reads as link down.
int phy_5464_link_get(int unit, int port, int* link) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s || !link) return SOC_E_PARAM;
    *link = 0;
    std::atomic<uint32_t>& f = phy_port_flags(unit, port);
    if (f & PHY_FLAGS_DISABLE) return _phy_5464_disable_process(unit, port);
    if (!s->copper.enable && !s->fiber.enable) return SOC_E_NONE;

    // The flag marks a medium change for a single poll; without clearing it here, every later poll
    // would report the link down.
    f &= ~PHY_FLAGS_MEDIUM_CHANGE;
    if (s->automedium) {
        int med = 0;
        SOC_IF_ERROR_RETURN(_phy_5464_medium_check(unit, port, &med));
        if (med == SOC_PORT_MEDIUM_COPPER && !(f & PHY_FLAGS_COPPER)) {
            soc_cm_debug(DK_PHY, "_phy_5464_link_auto_detect: u=%d p=%d [F->C]\n", unit, port);
            // The flags change before the set-up calls because those use them to choose mode, bank
            // and setter branch. The notification comes last, after the new medium's record has
            // been applied.
            f |= PHY_FLAGS_COPPER | PHY_FLAGS_MEDIUM_CHANGE;
            f &= ~(PHY_FLAGS_FIBER | PHY_FLAGS_100FX | PHY_FLAGS_PASSTHRU);
            SOC_IF_ERROR_RETURN(_phy_5464_reset_setup(unit, port, 0));
            SOC_IF_ERROR_RETURN(_phy_5464_medium_config_update(unit, port, &s->copper));
            phy_medium_status_notify(unit, port, SOC_PORT_MEDIUM_COPPER);
        } else if (med == SOC_PORT_MEDIUM_FIBER && (f & PHY_FLAGS_COPPER)) {
            soc_cm_debug(DK_PHY, "_phy_5464_link_auto_detect: u=%d p=%d [C->F]\n", unit, port);
            f &= ~PHY_FLAGS_COPPER;
            f |= PHY_FLAGS_FIBER | PHY_FLAGS_MEDIUM_CHANGE;
            SOC_IF_ERROR_RETURN(_phy_5464_reset_setup(unit, port, 0));
            SOC_IF_ERROR_RETURN(_phy_5464_medium_config_update(unit, port, &s->fiber));
            phy_medium_status_notify(unit, port, SOC_PORT_MEDIUM_FIBER);
        }
    }
    // The poll that switched the medium reports the link down; the next
    // one reports the new medium's link.
    if (f & PHY_FLAGS_MEDIUM_CHANGE) return SOC_E_NONE;

    int up = 0;
    if (f & PHY_FLAGS_COPPER) {
        SOC_IF_ERROR_RETURN(phy_fe_ge_link_get(unit, port, &up));
    } else if (s->model == 0x0B) {
        uint16_t v = 0;
        SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x17, 0x0F42));
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x15, &v));
        up = (v >> 15) & 1;
    } else {
        uint16_t v = 0;
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 1, &v));
        up = (v >> 2) & 1;
    }

    if (s->automedium) {
        // Power down the side that is not carrying the link.
        if (s->copper.preferred == 0) {
            const uint16_t pd = (up && (f & PHY_FLAGS_FIBER)) ? 0x0800 : 0;
            SOC_IF_ERROR_RETURN(select_copper(unit, port));
            SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0, 0x0800, pd));
        } else {
            const uint16_t pd = (up && (f & PHY_FLAGS_COPPER)) ? 0x0800 : 0;
            SOC_IF_ERROR_RETURN(select_fiber(unit, port));
            SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0, 0x0800, pd));
        }
        SOC_IF_ERROR_RETURN(select_active(unit, port));
    }
    soc_cm_debug(DK_PHY, "phy_5464_link_get: u=%d p=%d mode=%s%s%s link=%d\n", unit, port,
                 (f & PHY_FLAGS_COPPER) ? "C" : "F", (f & PHY_FLAGS_100FX) ? "(100FX)" : "",
                 s->automedium ? " auto" : "", up);
    *link = up;
    return SOC_E_NONE;
}

// Reports the medium recorded in the flags without touching the PHY, so a change on the wire shows
// only after the next link poll.
int phy_5464_medium_status(int unit, int port, int* medium) {
    if (!phy_port_ok(unit, port) || !medium) return SOC_E_PARAM;
    *medium = copper_active(unit, port) ? SOC_PORT_MEDIUM_COPPER : SOC_PORT_MEDIUM_FIBER;
    return SOC_E_NONE;
}

int phy_5464_medium_config_get(int unit, int port, int medium, phy_medium_config_t* cfg) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s || !cfg) return SOC_E_PARAM;
    if (medium == SOC_PORT_MEDIUM_COPPER) {
        *cfg = s->copper;
    } else if (medium == SOC_PORT_MEDIUM_FIBER) {
        *cfg = s->fiber;
    } else {
        return SOC_E_PARAM;
    }
    return SOC_E_NONE;
}

// Stores the new record first, then takes one of three paths: a link poll if enable or preference
// changed, an immediate update if the medium is active, or a change to the idle fibre side. A
// later hardware error does not undo the stored record.
int phy_5464_medium_config_set(int unit, int port, int medium, phy_medium_config_t* cfg) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s || !cfg) return SOC_E_PARAM;
    if (medium != SOC_PORT_MEDIUM_COPPER && medium != SOC_PORT_MEDIUM_FIBER) return SOC_E_PARAM;
    const bool copper = medium == SOC_PORT_MEDIUM_COPPER;
    soc_cm_debug(DK_PHY, "%s: u=%d p=%d,current_medium=%s,set_medium=%s\n", "phy_5464_medium_config_set", unit,
                 port, copper_active(unit, port) ? "Copper" : "Fiber", copper ? "Copper" : "Fiber");
    phy_medium_config_t& rec = copper ? s->copper : s->fiber;
    phy_medium_config_t& other = copper ? s->fiber : s->copper;
    // Both comparisons need the old record and must be made before it is overwritten.
    const bool pref_changed = cfg->preferred != rec.preferred;
    const bool enable_changed = cfg->enable != rec.enable;
    if (pref_changed) other.preferred = cfg->preferred ? 0 : 1;
    rec = *cfg;
    // Drops advertisement bits the medium does not support. A request of 0xC3F on the fibre record
    // is stored as 0xC20.
    rec.autoneg_advert &= copper ? 0xC3F : 0xC20;
    if (enable_changed || pref_changed) {
        int link = 0;
        // The poll is run for its side effect: with automedium on, it switches to the other medium
        // if the new settings call for it and applies that record. The link value is discarded.
        return phy_5464_link_get(unit, port, &link);
    }
    if (copper == copper_active(unit, port)) return _phy_5464_medium_config_update(unit, port, &rec);
    if (!copper && s->model == 0x0B) {
        return rec.force_speed == 100 ? _phy_5482_fiber_100fx_setup(unit, port)
                                      : _phy_5482_fiber_1000x_setup(unit, port);
    }
    // Settings for idle copper are only stored; the link poll applies them when it switches to
    // copper.
    return SOC_E_NONE;
}

// Applies a record to whichever medium is active, so the caller must pass the record of that
// medium. It stops at the first error and leaves the earlier settings in place. Speed goes first,
// since on a 5482 fibre side it reruns the whole mode set-up, and the MDI setting goes last
// because its forced modes depend on the speed.
int _phy_5464_medium_config_update(int unit, int port, const phy_medium_config_t* cfg) {
    // The record may be the port's own, which the setters below rewrite.
    const phy_medium_config_t c = *cfg;
    SOC_IF_ERROR_RETURN(phy_5464_speed_set(unit, port, c.force_speed));
    SOC_IF_ERROR_RETURN(phy_5464_duplex_set(unit, port, c.force_duplex));
    SOC_IF_ERROR_RETURN(phy_5464_master_set(unit, port, c.master));
    SOC_IF_ERROR_RETURN(phy_5464_adv_local_set(unit, port, c.autoneg_advert));
    SOC_IF_ERROR_RETURN(phy_5464_autoneg_set(unit, port, c.autoneg_enable));
    SOC_IF_ERROR_RETURN(phy_5464_mdix_set(unit, port, c.mdix));
    return SOC_E_NONE;
}

// Both set-ups below visit the fibre bank; they end on the active medium's
// bank, or the copper side's next writes would land in the fibre registers.
int _phy_5482_fiber_100fx_setup(int unit, int port) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s || !is_5482(s)) return SOC_E_FAIL;
    SOC_IF_ERROR_RETURN(select_fiber(unit, port));
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0, 0x0800, 0));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7C00));
    // Sets bit 1 only; the fibre bank bit from select_fiber stays set, so the register 0 writes
    // that follow still reach the fibre side.
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x1C, 0, 0x8002));
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0, 0, 0x4000));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x4C00));
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x1C, 0, 0x8001));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x17, 0x0F50));
    // The two writes differ only in bit 0, which is thus set and then cleared again. They go to
    // the register chosen by the 0x0F50 written to 0x17 just before.
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x15, 0x0C3B));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x15, 0x0C3A));
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0, 0x4000, 0));
    phy_port_flags(unit, port) |= PHY_FLAGS_100FX;
    s->fiber.force_speed = 100;
    s->fiber.autoneg_enable = 0;
    return select_active(unit, port);
}

// Returns the fibre side to 1000BASE-X and turns autonegotiation back on in the record, which the
// 100BASE-FX set-up had turned off.
int _phy_5482_fiber_1000x_setup(int unit, int port) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s || !is_5482(s)) return SOC_E_FAIL;
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7C00));
    // Sets the fibre bank and mode bits in one write, so no separate select_fiber is needed before
    // register 0 is changed below.
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x1C, 0, 0x8003));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x4C00));
    // Clears the bit that the 100BASE-FX set-up sets in shadow 0x13; 0x8000 is there only to make
    // the write take effect.
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x1C, 0x0001, 0x8000));
    SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0, 0x0800, 0));
    phy_port_flags(unit, port) &= ~PHY_FLAGS_100FX;
    s->fiber.autoneg_enable = 1;
    s->fiber.autoneg_advert = 0xC20;
    s->fiber.force_speed = 1000;
    return select_active(unit, port);
}

// ---- Slots that depend on the active medium ------------------------------------

int phy_5464_enable_set(int unit, int port, int enable) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    const bool disabled = phy_port_flags(unit, port) & PHY_FLAGS_DISABLE;
    // A request that matches the current flag returns without register access, so it does not
    // repair a power bit that was changed elsewhere.
    if ((enable && !disabled) || (!enable && disabled)) return SOC_E_NONE;
    const uint16_t pd = enable ? 0 : 0x0800;
    // With automedium both sides follow the request, because either may become active. With a
    // fixed medium only the active side is touched.
    if (s->automedium || (phy_port_flags(unit, port) & PHY_FLAGS_COPPER)) {
        SOC_IF_ERROR_RETURN(select_copper(unit, port));
        SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0, 0x0800, pd));
    }
    if (s->automedium || (phy_port_flags(unit, port) & PHY_FLAGS_FIBER)) {
        SOC_IF_ERROR_RETURN(select_fiber(unit, port));
        SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0, 0x0800, pd));
    }
    // Needed only when both banks were visited; with a fixed medium the last bank selected is
    // already the active one.
    if (s->automedium) SOC_IF_ERROR_RETURN(select_active(unit, port));
    return phy_fe_ge_enable_set(unit, port, enable);
}

int phy_5464_enable_get(int unit, int port, int* enable) { return phy_fe_ge_enable_get(unit, port, enable); }

int phy_5464_duplex_set(int unit, int port, int duplex) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    if (copper_active(unit, port)) {
        SOC_IF_ERROR_RETURN(phy_fe_ge_duplex_set(unit, port, duplex));
        s->copper.force_duplex = duplex;
        return SOC_E_NONE;
    }
    if (duplex == 0) {
        // Fibre runs full duplex only. A request for half is refused and the record is put back to
        // full, so _phy_5464_reset_setup does not clear the duplex bit from a stale value.
        s->fiber.force_duplex = 1;
        return SOC_E_UNAVAIL;
    }
    return SOC_E_NONE;
}

int phy_5464_duplex_get(int unit, int port, int* duplex) {
    if (copper_active(unit, port)) return phy_fe_ge_duplex_get(unit, port, duplex);
    *duplex = 1;
    return SOC_E_NONE;
}

// On copper the record is updated only after the common operation has accepted the speed. On
// fibre, model 0x0B takes 0, 100 or 1000 and other models take 0 or 1000. Asking for 100 on a
// model 0x0B that is not a 5482 fails in the 100BASE-FX set-up.
int phy_5464_speed_set(int unit, int port, int speed) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    if (copper_active(unit, port)) {
        SOC_IF_ERROR_RETURN(phy_fe_ge_speed_set(unit, port, speed));
        s->copper.force_speed = speed;
        return SOC_E_NONE;
    }
    if (s->model == 0x0B) {
        if (speed == 100) {
            SOC_IF_ERROR_RETURN(_phy_5482_fiber_100fx_setup(unit, port));
        } else if (speed == 0 || speed == 1000) {
            // Only the 5482 switches its fibre side; the 5464's runs 1000BASE-X.
            if (is_5482(s)) SOC_IF_ERROR_RETURN(_phy_5482_fiber_1000x_setup(unit, port));
        } else {
            return SOC_E_CONFIG;
        }
        // Overrides the speed stored by the set-up routine, so a request of 0 is kept as 0 and not
        // as 1000.
        s->fiber.force_speed = speed;
        return SOC_E_NONE;
    }
    if (speed == 0 || speed == 1000) return SOC_E_NONE;
    s->fiber.force_speed = 1000;
    return SOC_E_CONFIG;
}

int phy_5464_speed_get(int unit, int port, int* speed) {
    if (copper_active(unit, port)) return phy_fe_ge_speed_get(unit, port, speed);
    *speed = (phy_port_flags(unit, port) & PHY_FLAGS_100FX) ? 100 : 1000;
    return SOC_E_NONE;
}

int phy_5464_master_set(int unit, int port, int master) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    // Master and slave roles belong to 1000BASE-T, so on fibre the request succeeds without
    // effect. That lets a fibre record pass through the common update sequence.
    if (!copper_active(unit, port)) return SOC_E_NONE;
    SOC_IF_ERROR_RETURN(phy_fe_ge_master_set(unit, port, master));
    s->copper.master = master;
    return SOC_E_NONE;
}

int phy_5464_master_get(int unit, int port, int* master) {
    if (copper_active(unit, port)) return phy_fe_ge_master_get(unit, port, master);
    *master = SOC_PORT_MS_NONE;
    return SOC_E_NONE;
}

int phy_5464_autoneg_set(int unit, int port, int an) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    if (copper_active(unit, port)) {
        SOC_IF_ERROR_RETURN(phy_fe_ge_an_set(unit, port, an));
        s->copper.autoneg_enable = an != 0;
        return SOC_E_NONE;
    }
    // 0x1200 is autonegotiation enable plus restart, so turning it on also starts a new exchange,
    // even if it was already on. The write reaches the fibre side only while the fibre bank is
    // selected.
    return phy_reg_modify(unit, port, 0, 0x1200, an ? 0x1200 : 0);
}

int phy_5464_autoneg_get(int unit, int port, int* an, int* an_done) {
    if (copper_active(unit, port)) return phy_fe_ge_an_get(unit, port, an, an_done);
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0, &v));
    *an = (v >> 12) & 1;
    *an_done = 1;
    return SOC_E_NONE;
}

namespace {
// Clause-37 pause bits 8:7 <-> ability bits.
uint32_t fiber_adv_decode(uint16_t v) {
    uint32_t mode = 0;
    if (v & 0x20) mode |= SOC_PM_1000MB_FD;
    if (v & 0x40) mode |= SOC_PM_1000MB_HD;
    switch ((v >> 7) & 3) {
        case 2: mode |= SOC_PM_PAUSE_TX; break;
        case 1: mode |= SOC_PM_PAUSE; break;
        case 3: mode |= SOC_PM_PAUSE_RX; break;
        default: break;
    }
    return mode;
}
}  // namespace

int phy_5464_adv_local_set(int unit, int port, uint32_t mode) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    if (copper_active(unit, port)) {
        SOC_IF_ERROR_RETURN(phy_ge_adv_local_set(unit, port, mode));
        s->copper.autoneg_advert = mode;
        return SOC_E_NONE;
    }
    uint16_t v = 0;
    if (mode & SOC_PM_1000MB_FD) v |= 0x20;
    if (mode & SOC_PM_1000MB_HD) v |= 0x40;
    // Receive pause sets both pause bits, transmit pause only the upper one and symmetric pause
    // only the lower one. Full duplex with transmit pause becomes 0x120. Speeds other than 1000
    // Mb/s are ignored in the register value.
    switch (mode & SOC_PM_PAUSE) {
        case SOC_PM_PAUSE_RX: v |= 0x180; break;
        case SOC_PM_PAUSE_TX: v |= 0x100; break;
        case SOC_PM_PAUSE: v |= 0x80; break;
        default: break;
    }
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 4, v));
    s->fiber.autoneg_advert = mode;
    return SOC_E_NONE;
}

int phy_5464_adv_local_get(int unit, int port, uint32_t* mode) {
    if (copper_active(unit, port)) return phy_ge_adv_local_get(unit, port, mode);
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 4, &v));
    *mode = fiber_adv_decode(v);
    return SOC_E_NONE;
}

// On fibre there are three outcomes: SOC_E_DISABLED when autonegotiation is off, success with an
// empty mode while it is not complete, and the partner's decoded abilities once it is. Callers
// have to treat 0 as possibly not known yet.
int phy_5464_adv_remote_get(int unit, int port, uint32_t* mode) {
    if (copper_active(unit, port)) return phy_ge_adv_remote_get(unit, port, mode);
    *mode = 0;
    uint16_t ctrl = 0, stat = 0, lp = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0, &ctrl));
    if (!(ctrl & 0x1000)) return SOC_E_DISABLED;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 1, &stat));
    if (!(stat & 0x0020)) return SOC_E_NONE;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 5, &lp));
    *mode = fiber_adv_decode(lp);
    return SOC_E_NONE;
}

int phy_5464_lb_set(int unit, int port, int enable) {
    if (copper_active(unit, port)) return phy_fe_ge_lb_set(unit, port, enable);
    return phy_reg_modify(unit, port, 0, 0x4000, enable ? 0x4000 : 0);
}

int phy_5464_lb_get(int unit, int port, int* enable) {
    if (copper_active(unit, port)) return phy_fe_ge_lb_get(unit, port, enable);
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0, &v));
    *enable = (v >> 14) & 1;
    return SOC_E_NONE;
}

int phy_5464_ability_get(int unit, int port, uint32_t* mode) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    // Model 0x0B answers for fibre with fixed masks, and the one for 100BASE-FX has the extra bit
    // 0x08. Other models use the common operation even while fibre is active.
    if (s->model == 0x0B && !copper_active(unit, port)) {
        *mode = (phy_port_flags(unit, port) & PHY_FLAGS_100FX) ? 0x349C28 : 0x349C20;
        return SOC_E_NONE;
    }
    return phy_ge_ability_get(unit, port, mode);
}

int phy_5464_mdix_set(int unit, int port, int mode) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    // Fibre has no pairs to swap, so only the normal setting is accepted there, and the stored
    // copper setting stays unchanged.
    if (!copper_active(unit, port)) return mode == SOC_PORT_MDIX_NORMAL ? SOC_E_NONE : SOC_E_UNAVAIL;
    switch (mode) {
        case SOC_PORT_MDIX_AUTO:
        case SOC_PORT_MDIX_FORCE_AUTO: {
            uint16_t v = 0;
            // Lifts the override that the forced modes set in register 0x10; the automatic modes
            // then differ only in bit 0x0200 of register 0x18. If that reads 0x71E7, plain auto
            // writes 0xF1E7 and forced auto writes 0xF3E7.
            SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x10, 0x4000, 0));
            SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, 0x7007));
            SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x18, &v));
            v = uint16_t((v & ~0x0200) | 0x8007 | (mode == SOC_PORT_MDIX_FORCE_AUTO ? 0x0200 : 0));
            SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, v));
            break;
        }
        case SOC_PORT_MDIX_NORMAL:
        case SOC_PORT_MDIX_XOVER: {
            int speed = 0;
            SOC_IF_ERROR_RETURN(phy_5464_speed_get(unit, port, &speed));
            // Forced pair order is refused at 1000 Mb/s before any register is changed. A copper
            // record that combines 1000 with a forced setting therefore fails in the last step of
            // the record update.
            if (!(speed == 0 || speed == 10 || speed == 100)) return SOC_E_UNAVAIL;
            SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x10, 0, 0x4000));
            SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1E, mode == SOC_PORT_MDIX_NORMAL ? 0x0000 : 0x0080));
            break;
        }
        default: return SOC_E_PARAM;
    }
    s->copper.mdix = mode;
    return SOC_E_NONE;
}

int phy_5464_mdix_get(int unit, int port, int* mode) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s || !mode) return SOC_E_PARAM;
    if (!copper_active(unit, port)) {
        *mode = SOC_PORT_MDIX_NORMAL;
        return SOC_E_NONE;
    }
    int speed = 0;
    SOC_IF_ERROR_RETURN(phy_5464_speed_get(unit, port, &speed));
    *mode = speed == 1000 ? SOC_PORT_MDIX_AUTO : s->copper.mdix;
    return SOC_E_NONE;
}

int phy_5464_mdix_status_get(int unit, int port, int* status) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s || !status) return SOC_E_PARAM;
    if (!copper_active(unit, port)) {
        *status = 0;
        return SOC_E_NONE;
    }
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x11, &v));
    *status = (v >> 13) & 1;
    return SOC_E_NONE;
}

// Only checks that the interface type is one the PHY accepts; nothing is stored or programmed, and
// phy_5464_interface_get reports the type from the unit's feature word.
int phy_5464_interface_set(int, int, int pif) {
    switch (pif) {
        case SOC_PORT_IF_MII:
        case SOC_PORT_IF_GMII:
        case SOC_PORT_IF_SGMII:
        case SOC_PORT_IF_RGMII: return SOC_E_NONE;
        default: return SOC_E_UNAVAIL;
    }
}

int phy_5464_interface_get(int unit, int port, int* pif) {
    if (!phy_port_ok(unit, port) || !pif) return SOC_E_PARAM;
    *pif = (soc_control[unit]->features[0] & kFeatureSgmii) ? SOC_PORT_IF_SGMII : SOC_PORT_IF_RGMII;
    return SOC_E_NONE;
}

int phy_5464_linkdn_evt(int unit, int port) {
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    uint16_t id0 = 0, id1 = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 2, &id0));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 3, &id1));
    // Only the early model 0x0B parts with active copper need this: a full set-up, then the copper
    // record again, because the set-up does not apply the record's speed, advertisement and other
    // settings by itself.
    if (is_0b_rev0_1018(s) && copper_active(unit, port)) {
        soc_cm_debug(DK_PHY, "5464_link_down: port=%d activated\n", port);
        SOC_IF_ERROR_RETURN(_phy_5464_reset_setup(unit, port, 1));
        SOC_IF_ERROR_RETURN(_phy_5464_medium_config_update(unit, port, &s->copper));
    }
    return SOC_E_NONE;
}

// Reads bit 9 of shadow 0x1C, selected by 0x7000. It works on either medium's bank, since the bank
// bit affects only registers 0 to 15.
int phy_5464_link_change(int unit, int port, int* link) {
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x7000));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &v));
    *link = (v >> 9) & 1;
    return SOC_E_NONE;
}

// The entries are matched to the slots of phy_driver_t by position, so the order has to follow
// that type. Reset is the common operation, and the slot after the ability getter is left empty.
const phy_driver_t phy_546xdrv_ge = {
    "546X Gigabit PHY Driver",  phy_5464_init,           phy_fe_ge_reset,           phy_5464_link_get,
    phy_5464_enable_set,        phy_5464_enable_get,     phy_5464_duplex_set,       phy_5464_duplex_get,
    phy_5464_speed_set,         phy_5464_speed_get,      phy_5464_master_set,       phy_5464_master_get,
    phy_5464_autoneg_set,       phy_5464_autoneg_get,    phy_5464_adv_local_set,    phy_5464_adv_local_get,
    phy_5464_adv_remote_get,    phy_5464_lb_set,         phy_5464_lb_get,           phy_5464_interface_set,
    phy_5464_interface_get,     phy_5464_ability_get,    nullptr,                   phy_5464_linkdn_evt,
    phy_5464_mdix_set,          phy_5464_mdix_get,       phy_5464_mdix_status_get,  phy_5464_medium_config_set,
    phy_5464_medium_config_get, phy_5464_medium_status,  phy_5464_cable_diag,       phy_5464_link_change,
    {},
};

void phy_5464_state_reset() {
    for (auto& unit : g_5464_state) {
        for (auto& p : unit) {
            sal_free(p);
            // Clearing the pointer makes phy5464_state treat the port as not initialised and makes
            // the next init allocate a new block. Without it, later calls would use freed memory.
            p = nullptr;
        }
    }
}

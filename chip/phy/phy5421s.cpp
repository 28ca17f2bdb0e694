// "5421S Gigabit PHY Driver": a copper side and a 1000BASE-X fibre side
// behind one PHY, GMII or TBI towards the switch. The link poll picks the
// active medium (from copper energy and fibre signal, with a fibre
// preference and a deglitch time for the fibre signal, or fixed by
// property), reprograms the PHY when it changes and tells the port layer.
// Each settings operation acts on the active side; in TBI mode settings
// are only stored.
#include <cstring>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/phy/phy_combo.h"
#include "chip/phy/phy_drivers.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "core/sal.h"

namespace {

// Ability words for the states in which the copper side is not asked: TBI mode, no medium, and
// fibre. The fibre word includes 1000 full duplex (0x20), both pause bits (0xC00), asymmetric
// pause (0x1000), GMII (0x8000) and both loopbacks (0x300000).
constexpr uint32_t kAbilityTbi = 0x2000, kAbilityGmii = 0x8000, kAbilityFiber = 0x349C20;

// One record per port, null until phy_5421S_init allocates it and null again after
// phy_combo_state_reset.
phy5421S_port_state_t* g_5421s_state[SOC_MAX_NUM_DEVICES][SOC_MAX_NUM_PORTS];

// The port flag, not the register, tells the operations which mode is in force;
// phy_5421S_interface_set keeps the two in step.
bool tbi(int unit, int port) { return phy_port_flags(unit, port) & PHY_FLAGS_TBI; }

// Needed after a change to the fibre autonegotiation or pause bits, and used by the link poll when
// it rejects a finished negotiation.
int restart_fiber_an(int unit, int port) { return phy_reg_write(unit, port, 0x0E, 0x0001); }

// The configuration record of the side of medium m (null for none).
phy_medium_config_t* side(phy5421S_port_state_t* s, int m) {
    // The null result matters to the TBI branches of the setters: with no medium active they have
    // no record to store into.
    return m == SOC_PORT_MEDIUM_COPPER ? &s->copper : m == SOC_PORT_MEDIUM_FIBER ? &s->fiber : nullptr;
}

// Declared ahead because these helpers and the public operations call each other.
int _phy_5421S_reset_setup(int unit, int port);
int _phy_5421S_medium_check(int unit, int port, int* medium);
int _phy_5421S_medium_select(int unit, int port, int medium);
int _phy_5421S_medium_config_update(int unit, int port, const phy_medium_config_t* cfg);
int _phy_5421S_fiber_link_get(int unit, int port, int* link);

}  // namespace

// Null for a bad port and for one not yet initialised; the operations turn both into SOC_E_PARAM.
phy5421S_port_state_t* phy5421S_state(int unit, int port) {
    return phy_port_ok(unit, port) ? g_5421s_state[unit][port] : nullptr;
}

// Can run again on the same port: the existing record is reused and cleared rather than allocated
// twice. The record must be complete before the hardware setup at the end, because
// phy_5421S_interface_set looks it up and checks tbi_allowed.
int phy_5421S_init(int unit, int port) {
    if (!phy_port_ok(unit, port)) return SOC_E_PORT;
    soc_cm_debug(DK_PHY, "phy_5421S_init: u=%d p=%d\n", unit, port);
    // A reference to the table entry, so the allocation below lands in the table itself.
    phy5421S_port_state_t*& slot = g_5421s_state[unit][port];
    if (!slot) {
        slot = static_cast<phy5421S_port_state_t*>(sal_alloc(sizeof(phy5421S_port_state_t), "phy5421S"));
        if (!slot) return SOC_E_MEMORY;
    }
    phy5421S_port_state_t* s = slot;
    std::memset(s, 0, sizeof(*s));
    const int automedium = soc_property_port_get(unit, port, "phy_automedium", 1);
    const int pref = soc_property_port_get(unit, port, "phy_fiber_pref", 1);
    const int deglitch = soc_property_port_get(unit, port, "phy_fiber_deglitch_usecs", 0);
    // Starting from no medium makes the first link poll that finds one see a change, which is what
    // programs the PHY for that side.
    s->medium = SOC_PORT_MEDIUM_NONE;
    s->deglitch_usecs = deglitch;
    s->automedium = automedium;
    s->tbi_allowed = 1;
    // Values follow the field order of phy_medium_config_t. The advertisement 0xC3F is all six
    // speed and duplex bits (0x3F) plus both pause bits (0xC00); fibre gets 0xC20, only 1000 full
    // duplex with pause. The two preferred fields are opposites, so one side is always preferred
    // at the start.
    s->copper = {1, pref ? 0 : 1, 1, 0xC3F, 1000, 1, SOC_PORT_MS_AUTO, SOC_PORT_MDIX_AUTO};
    s->fiber = {1, pref, tbi(unit, port) ? 0 : 1, 0xC20, 1000, 1, SOC_PORT_MS_NONE, SOC_PORT_MDIX_NORMAL};
    return _phy_5421S_reset_setup(unit, port);
}

namespace {

// Shared by init and the link-down handler. The reset comes first because it discards register
// settings; everything after it rebuilds them, and the first error ends the sequence.
int _phy_5421S_reset_setup(int unit, int port) {
    soc_cm_debug(DK_PHY, "_phy_5421S_reset_setup: u=%d p=%d\n", unit, port);
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reset(unit, port));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0xFC01));
    // Passes the current mode back in, so the flag stays as it was and only a register that
    // disagrees with it after the reset is changed.
    SOC_IF_ERROR_RETURN(phy_5421S_interface_set(unit, port, tbi(unit, port) ? SOC_PORT_IF_TBI : SOC_PORT_IF_GMII));
    static const struct {
        uint8_t reg;
        uint16_t value;
    } seq[] = {{0x18, 0x0C00}, {0x17, 0x201F}, {0x15, 0x2AAA}, {0x18, 0x0C00}, {0x17, 0x000A}, {0x15, 0x0323}};
    // The order is part of the data: register 0x15 is written twice with different values, and the
    // writes to 0x18 and 0x17 before each one set it up.
    for (const auto& w : seq) SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, w.reg, w.value));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, 0x7007));
    // The write before this read selects what register 0x18 returns, so the pair must stay
    // together. The same holds for the later pairs on 0x18 and 0x1C.
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x18, &v));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, uint16_t((v & 0xFF7F) | 0x8000)));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x1400));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &v));
    // In register 0x1C a value with bit 15 clear only selects, as 0x1400 does above; storing needs
    // bit 15 set, which is why 0x8000 is part of the mask.
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, uint16_t(v | 0x8060)));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x10, &v));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x10, uint16_t(v | 0x0021)));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, 0x0007));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x18, &v));
    return phy_reg_write(unit, port, 0x18, uint16_t(v | 0x4000));
}

// Decides which side should be active without changing the PHY; it updates only the deglitch
// fields. The port's record must exist, which phy_5421S_link_get checks before calling.
int _phy_5421S_medium_check(int unit, int port, int* medium) {
    phy5421S_port_state_t* s = phy5421S_state(unit, port);
    // With automatic selection off, the preference alone decides and neither the signals nor the
    // enable fields count.
    if (!s->automedium) {
        *medium = s->fiber.preferred ? SOC_PORT_MEDIUM_FIBER : SOC_PORT_MEDIUM_COPPER;
        return SOC_E_NONE;
    }
    uint16_t st = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0C, &st));
    // Bit 15 of the status is copper energy and bit 13 is fibre signal; a side that is not enabled
    // is ignored even when its bit is set.
    const bool copper = s->copper.enable && (st & 0x8000);
    bool fiber = s->fiber.enable && (st & 0x2000);
    if (st & 0x2000) {
        // A fibre signal counts once it has lasted the deglitch time.
        const uint32_t now = sal_time_usecs();
        // With a deglitch time of 5000 and a signal first seen at time 1000, that poll starts the
        // timer and reports no fibre. A poll at 4000 still hides it (3000 elapsed); one at 6000
        // reaches 5000, sets deglitch_done and counts the fibre at once. A deglitch time of 0
        // skips all this.
        if (!s->deglitch_active && s->deglitch_usecs) {
            s->deglitch_active = 1;
            s->deglitch_start = now;
            s->deglitch_done = 0;
            fiber = false;
        } else if (s->deglitch_active && !s->deglitch_done) {
            // The unsigned subtraction keeps working when the microsecond clock wraps: from
            // 0xFFFFFF00 to 0x00000100 it gives 512.
            if (int32_t(now - s->deglitch_start) >= s->deglitch_usecs) {
                s->deglitch_done = 1;
            } else {
                fiber = false;
            }
        }
    } else {
        // Losing the signal disarms the timer, so the next signal has to last the whole deglitch
        // time again.
        s->deglitch_active = 0;
    }
    // The preference matters only when both sides are usable; otherwise the one that is present
    // wins.
    if (copper && fiber) {
        *medium = s->fiber.preferred ? SOC_PORT_MEDIUM_FIBER : SOC_PORT_MEDIUM_COPPER;
    } else if (fiber) {
        *medium = SOC_PORT_MEDIUM_FIBER;
    } else if (copper) {
        *medium = SOC_PORT_MEDIUM_COPPER;
    } else {
        *medium = SOC_PORT_MEDIUM_NONE;
    }
    return SOC_E_NONE;
}

// Programs the PHY for the given medium, then applies that side's stored settings. The setters it
// reaches act on s->medium, so the caller must have stored the new medium there first.
int _phy_5421S_medium_select(int unit, int port, int medium) {
    phy5421S_port_state_t* s = phy5421S_state(unit, port);
    soc_cm_debug(DK_PHY, "5421S_medium_select: port=%d medium=%d fp=%d\n", port, medium, s->fiber.preferred);
    std::atomic<uint32_t>& f = phy_port_flags(unit, port);
    if (medium == SOC_PORT_MEDIUM_FIBER) {
        f = (f & ~PHY_FLAGS_COPPER) | PHY_FLAGS_FIBER;
    } else {
        // No medium is flagged as copper too, so exactly one of the two flags is set afterwards.
        f = (f & ~PHY_FLAGS_FIBER) | PHY_FLAGS_COPPER;
    }
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, 0x2007));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x18, &v));
    if (medium == SOC_PORT_MEDIUM_COPPER) {
        SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, uint16_t(v & ~0x0800)));
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0, &v));
        // Bit 8 of the control register is full duplex; the stored copper settings applied further
        // down can change it again.
        SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0, uint16_t(v | 0x0100)));
    } else {
        SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x18, uint16_t(v | 0x0800)));
        SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x1000));
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &v));
        SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, uint16_t(v | 0x8020)));
    }
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x1400));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &v));
    // True when the chosen side is also the preferred one. Fibre chosen with fibre preferred sets
    // bit 3 below; copper chosen with fibre preferred clears it.
    const bool is_pref = (medium == SOC_PORT_MEDIUM_COPPER && s->fiber.preferred == 0) ||
                         (medium == SOC_PORT_MEDIUM_FIBER && s->fiber.preferred != 0);
    v = is_pref ? uint16_t(v | 0x0008) : uint16_t(v & ~0x0008);
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, uint16_t(v | 0x8000)));
    // With no medium neither line runs, so both records keep their settings until a side becomes
    // active.
    if (medium == SOC_PORT_MEDIUM_COPPER) SOC_IF_ERROR_RETURN(_phy_5421S_medium_config_update(unit, port, &s->copper));
    if (medium == SOC_PORT_MEDIUM_FIBER) SOC_IF_ERROR_RETURN(_phy_5421S_medium_config_update(unit, port, &s->fiber));
    // The result is dropped, so a failing listener does not make the selection fail.
    phy_medium_status_notify(unit, port, medium);
    return SOC_E_NONE;
}

// Pushes a whole record through the public setters. Speed goes before crossover because
// phy_5421S_mdix_set reads the speed and refuses a fixed mode at 1000, and the advertisement goes
// before autonegotiation is switched. An error leaves the remaining settings unapplied.
int _phy_5421S_medium_config_update(int unit, int port, const phy_medium_config_t* cfg) {
    const phy_medium_config_t c = *cfg;  // the setters rewrite the port's own record
    SOC_IF_ERROR_RETURN(phy_5421S_speed_set(unit, port, c.force_speed));
    SOC_IF_ERROR_RETURN(phy_5421S_duplex_set(unit, port, c.force_duplex));
    SOC_IF_ERROR_RETURN(phy_5421S_master_set(unit, port, c.master));
    SOC_IF_ERROR_RETURN(phy_5421S_adv_local_set(unit, port, c.autoneg_advert));
    SOC_IF_ERROR_RETURN(phy_5421S_autoneg_set(unit, port, c.autoneg_enable));
    SOC_IF_ERROR_RETURN(phy_5421S_mdix_set(unit, port, c.mdix));
    return SOC_E_NONE;
}

// Uses one of two rules: with autonegotiation off the link follows the sync state alone; with it
// on, negotiation must have finished without an error indication.
int _phy_5421S_fiber_link_get(int unit, int port, int* link) {
    uint16_t v = 0, p = 0, x = 0;
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x2000));
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x1C, &v));
    // The bit has inverse sense: clear means in sync.
    const int sync = (v & 0x0020) ? 0 : 1;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0B, &v));
    // Bit 2 of register 0x0B is set when autonegotiation is off, as phy_5421S_autoneg_set writes
    // it.
    if (v & 0x0004) {
        *link = sync;
        return SOC_E_NONE;
    }
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0C, &p));
    // Negotiation not finished yet: down for now, and no restart that would interrupt it.
    if (!(p & 0x0002)) {
        *link = 0;
        return SOC_E_NONE;
    }
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0D, &x));
    // Negotiation finished but one of these bits is set, so it is started again and the link stays
    // down until a later poll accepts the outcome.
    if ((p & 0x0001) || (x & 0x0060)) {
        SOC_IF_ERROR_RETURN(restart_fiber_an(unit, port));
        *link = 0;
        return SOC_E_NONE;
    }
    *link = 1;
    return SOC_E_NONE;
}

}  // namespace

// The periodic poll that drives medium changes as well as reporting link; the other operations
// rely on the medium it last recorded.
int phy_5421S_link_get(int unit, int port, int* link) {
    phy5421S_port_state_t* s = phy5421S_state(unit, port);
    if (!s || !link) return SOC_E_PARAM;
    int m = 0;
    SOC_IF_ERROR_RETURN(_phy_5421S_medium_check(unit, port, &m));
    // A change of medium always answers link down for this poll, even if the new side has link
    // already; the new side's own link is read from the next poll on.
    if (m != s->medium) {
        soc_cm_debug(DK_PHY, "phy_5421S_link_get: u=%d p=%d: medium %d-->%d\n", unit, port, s->medium, m);
        // Stored before the selection, because the setters called from there pick their branch by
        // this field.
        s->medium = m;
        SOC_IF_ERROR_RETURN(_phy_5421S_medium_select(unit, port, m));
        *link = 0;
        return SOC_E_NONE;
    }
    // Medium tracking above still runs in TBI mode, but the link is reported as down.
    if (tbi(unit, port) || m == SOC_PORT_MEDIUM_NONE) {
        *link = 0;
        return SOC_E_NONE;
    }
    if (m == SOC_PORT_MEDIUM_COPPER) return phy_fe_ge_link_get(unit, port, link);
    return _phy_5421S_fiber_link_get(unit, port, link);
}

// ---- Settings on the active side --------------------------------------------------

#define STATE_OR_PARAM(s)                              \
    phy5421S_port_state_t* s = phy5421S_state(unit, port); \
    if (!s) return SOC_E_PARAM

// In TBI mode the value is only stored. On copper the PHY is written first and the record second,
// so a failed write does not change the stored setting.
int phy_5421S_duplex_set(int unit, int port, int duplex) {
    STATE_OR_PARAM(s);
    soc_cm_debug(DK_PHY, "phy_5421S_duplex_set: u=%d p=%d d=%d m=%d\n", unit, port, duplex, s->medium);
    if (tbi(unit, port)) {
        if (phy_medium_config_t* c = side(s, s->medium)) c->force_duplex = duplex;
        return SOC_E_NONE;
    }
    if (s->medium == SOC_PORT_MEDIUM_COPPER) {
        SOC_IF_ERROR_RETURN(phy_fe_ge_duplex_set(unit, port, duplex));
        s->copper.force_duplex = duplex;
        return SOC_E_NONE;
    }
    // Fibre runs at full duplex only: half is refused, full succeeds with nothing to write.
    // Without a medium either value is accepted and not stored.
    if (s->medium == SOC_PORT_MEDIUM_FIBER && duplex == 0) return SOC_E_UNAVAIL;
    return SOC_E_NONE;
}

// Only an active copper side is asked; TBI, fibre and no medium all report full duplex.
int phy_5421S_duplex_get(int unit, int port, int* duplex) {
    STATE_OR_PARAM(s);
    if (!tbi(unit, port) && s->medium == SOC_PORT_MEDIUM_COPPER) return phy_fe_ge_duplex_get(unit, port, duplex);
    *duplex = 1;
    return SOC_E_NONE;
}

// Follows the same pattern as the duplex setter, except that fibre takes 1000 alone and answers
// other speeds with SOC_E_CONFIG.
int phy_5421S_speed_set(int unit, int port, int speed) {
    STATE_OR_PARAM(s);
    soc_cm_debug(DK_PHY, "phy_5421S_speed_set: u=%d p=%d s=%d m=%d\n", unit, port, speed, s->medium);
    if (tbi(unit, port)) {
        if (phy_medium_config_t* c = side(s, s->medium)) c->force_speed = speed;
        return SOC_E_NONE;
    }
    if (s->medium == SOC_PORT_MEDIUM_COPPER) {
        SOC_IF_ERROR_RETURN(phy_fe_ge_speed_set(unit, port, speed));
        s->copper.force_speed = speed;
        return SOC_E_NONE;
    }
    if (s->medium == SOC_PORT_MEDIUM_FIBER && speed != 1000) return SOC_E_CONFIG;
    return SOC_E_NONE;
}

// TBI reports 1000 whatever the medium is. Outside TBI, fibre reports 1000 and no medium reports
// 0.
int phy_5421S_speed_get(int unit, int port, int* speed) {
    STATE_OR_PARAM(s);
    if (tbi(unit, port)) {
        *speed = 1000;
    } else if (s->medium == SOC_PORT_MEDIUM_COPPER) {
        return phy_fe_ge_speed_get(unit, port, speed);
    } else {
        *speed = s->medium == SOC_PORT_MEDIUM_FIBER ? 1000 : 0;
    }
    return SOC_E_NONE;
}

int phy_5421S_master_set(int unit, int port, int master) {
    STATE_OR_PARAM(s);
    soc_cm_debug(DK_PHY, "phy_5421S_master_set: u=%d p=%d master=%d m=%d\n", unit, port, master, s->medium);
    // Succeeds quietly instead of refusing, so that _phy_5421S_medium_config_update can push the
    // fibre record, whose master field starts as SOC_PORT_MS_NONE.
    if (tbi(unit, port) || s->medium != SOC_PORT_MEDIUM_COPPER) return SOC_E_NONE;
    SOC_IF_ERROR_RETURN(phy_fe_ge_master_set(unit, port, master));
    s->copper.master = master;
    return SOC_E_NONE;
}

// Master and slave exist only for active copper; otherwise the answer is SOC_PORT_MS_NONE.
int phy_5421S_master_get(int unit, int port, int* master) {
    STATE_OR_PARAM(s);
    if (!tbi(unit, port) && s->medium == SOC_PORT_MEDIUM_COPPER) return phy_fe_ge_master_get(unit, port, master);
    *master = SOC_PORT_MS_NONE;
    return SOC_E_NONE;
}

int phy_5421S_autoneg_set(int unit, int port, int an) {
    STATE_OR_PARAM(s);
    soc_cm_debug(DK_PHY, "phy_5421S_autoneg_set: u=%d p=%d autoneg=%d m=%d\n", unit, port, an, s->medium);
    if (tbi(unit, port)) {
        // In TBI mode the copper record is set to no autonegotiation whatever was asked, while the
        // fibre record follows the request.
        if (s->medium == SOC_PORT_MEDIUM_COPPER) s->copper.autoneg_enable = 0;
        if (s->medium == SOC_PORT_MEDIUM_FIBER) s->fiber.autoneg_enable = an != 0;
        return SOC_E_NONE;
    }
    if (s->medium == SOC_PORT_MEDIUM_COPPER) {
        SOC_IF_ERROR_RETURN(phy_fe_ge_an_set(unit, port, an));
        s->copper.autoneg_enable = an != 0;
    } else if (s->medium == SOC_PORT_MEDIUM_FIBER) {
        // Bit 2 has inverse sense, so it is cleared to switch autonegotiation on. The restart
        // follows in both cases.
        SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x0B, 0x0004, an ? 0 : 0x0004));
        SOC_IF_ERROR_RETURN(restart_fiber_an(unit, port));
        s->fiber.autoneg_enable = an != 0;
    }
    return SOC_E_NONE;
}

// Both outputs are zeroed first, so TBI mode and a port without a medium answer off and not done.
int phy_5421S_autoneg_get(int unit, int port, int* an, int* an_done) {
    STATE_OR_PARAM(s);
    *an = 0;
    *an_done = 0;
    if (tbi(unit, port)) return SOC_E_NONE;
    if (s->medium == SOC_PORT_MEDIUM_COPPER) return phy_fe_ge_an_get(unit, port, an, an_done);
    if (s->medium == SOC_PORT_MEDIUM_FIBER) {
        uint16_t b = 0, c = 0;
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0B, &b));
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0C, &c));
        *an = (b & 0x0004) ? 0 : 1;
        *an_done = (c >> 1) & 1;
    }
    return SOC_E_NONE;
}

// The copper side takes the full port-mode word through the common gigabit operation. Fibre uses
// only the pause bits for the register, but the whole word is stored.
int phy_5421S_adv_local_set(int unit, int port, uint32_t mode) {
    STATE_OR_PARAM(s);
    soc_cm_debug(DK_PHY, "phy_5421S_adv_local_set: u=%d p=%d mode=0x%x m=%d\n", unit, port, unsigned(mode), s->medium);
    if (tbi(unit, port)) {
        if (phy_medium_config_t* c = side(s, s->medium)) c->autoneg_advert = mode;
        return SOC_E_NONE;
    }
    if (s->medium == SOC_PORT_MEDIUM_COPPER) {
        SOC_IF_ERROR_RETURN(phy_ge_adv_local_set(unit, port, mode));
        s->copper.autoneg_advert = mode;
    } else if (s->medium == SOC_PORT_MEDIUM_FIBER) {
        uint16_t v = 0, pause = 0;
        // Turns the two pause bits into a code for bits 11 and up. Mode 0xC20 has both, giving
        // code 1 and register bits 0x0800; transmit only gives 0x1000 and receive only 0x1800.
        switch (mode & SOC_PM_PAUSE) {
            case SOC_PM_PAUSE_TX: pause = 2; break;
            case SOC_PM_PAUSE_RX: pause = 3; break;
            case SOC_PM_PAUSE: pause = 1; break;
            default: break;
        }
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0B, &v));
        v = uint16_t((v & ~0x7800) | (pause << 11));
        SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x0B, v));
        // A new advertisement takes effect through a restart, which is pointless while
        // autonegotiation is off.
        if (!(v & 0x0004)) SOC_IF_ERROR_RETURN(restart_fiber_an(unit, port));
        s->fiber.autoneg_advert = mode;
    }
    return SOC_E_NONE;
}

// For fibre the answer comes from the register, not the record: 1000 full duplex is always
// included and the pause code is decoded as the reverse of the setter.
int phy_5421S_adv_local_get(int unit, int port, uint32_t* mode) {
    STATE_OR_PARAM(s);
    *mode = 0;
    if (tbi(unit, port)) return SOC_E_NONE;
    if (s->medium == SOC_PORT_MEDIUM_COPPER) return phy_ge_adv_local_get(unit, port, mode);
    if (s->medium == SOC_PORT_MEDIUM_FIBER) {
        uint16_t v = 0;
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0B, &v));
        uint32_t m = SOC_PM_1000MB_FD;
        switch ((v >> 11) & 3) {
            case 1: m |= SOC_PM_PAUSE; break;
            case 2: m |= SOC_PM_PAUSE_TX; break;
            case 3: m |= SOC_PM_PAUSE_RX; break;
            default: break;
        }
        *mode = m;
    }
    return SOC_E_NONE;
}

// On fibre the partner's word means something only after a negotiated link, so autonegotiation off
// answers SOC_E_DISABLED and no link answers SOC_E_BUSY, both with *mode left at 0. The link check
// can itself restart negotiation.
int phy_5421S_adv_remote_get(int unit, int port, uint32_t* mode) {
    STATE_OR_PARAM(s);
    *mode = 0;
    if (tbi(unit, port)) return SOC_E_NONE;
    if (s->medium == SOC_PORT_MEDIUM_COPPER) return phy_ge_adv_remote_get(unit, port, mode);
    if (s->medium != SOC_PORT_MEDIUM_FIBER) return SOC_E_NONE;
    uint16_t b = 0, p = 0;
    int link = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0B, &b));
    if (b & 0x0004) return SOC_E_DISABLED;
    SOC_IF_ERROR_RETURN(_phy_5421S_fiber_link_get(unit, port, &link));
    if (!link) return SOC_E_BUSY;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0C, &p));
    uint32_t m = 0;
    // A partner word of 0x001A has bits 4, 3 and 1 set, which gives 0x1000 | 0xC00 | 0x20 =
    // 0x1C20.
    if (p & 0x0010) m |= SOC_PM_PAUSE_ASYMM;
    if (p & 0x0008) m |= SOC_PM_PAUSE;
    if (p & 0x0004) m |= SOC_PM_1000MB_HD;
    if (p & 0x0002) m |= SOC_PM_1000MB_FD;
    *mode = m;
    return SOC_E_NONE;
}

int phy_5421S_lb_set(int unit, int port, int enable) {
    STATE_OR_PARAM(s);
    soc_cm_debug(DK_PHY, "phy_5421S_lb_set: u=%d p=%d en=%d m=%d\n", unit, port, enable, s->medium);
    if (!tbi(unit, port) && s->medium == SOC_PORT_MEDIUM_COPPER) return phy_fe_ge_lb_set(unit, port, enable);
    // Bit 0 of register 0x0B serves TBI mode, fibre and no medium alike; phy_5421S_lb_get makes
    // the same split.
    return phy_reg_modify(unit, port, 0x0B, 0x0001, enable ? 0x0001 : 0);
}

int phy_5421S_lb_get(int unit, int port, int* enable) {
    STATE_OR_PARAM(s);
    if (!tbi(unit, port) && s->medium == SOC_PORT_MEDIUM_COPPER) return phy_fe_ge_lb_get(unit, port, enable);
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x0B, &v));
    *enable = v & 1;
    return SOC_E_NONE;
}

// The answer changes with the active medium, so it holds only until the link poll selects another
// side.
int phy_5421S_ability_get(int unit, int port, uint32_t* mode) {
    STATE_OR_PARAM(s);
    if (tbi(unit, port)) {
        *mode = kAbilityTbi;
    } else if (s->medium == SOC_PORT_MEDIUM_COPPER) {
        SOC_IF_ERROR_RETURN(phy_ge_ability_get(unit, port, mode));
    } else {
        *mode = s->medium == SOC_PORT_MEDIUM_FIBER ? kAbilityFiber : kAbilityGmii;
    }
    soc_cm_debug(DK_PHY, "phy_5421S_ability_get: u=%d p=%d mode=0x%x\n", unit, port, unsigned(*mode));
    return SOC_E_NONE;
}

// Changes only the port's disable flag and writes no PHY register. In TBI mode the request is
// accepted without effect, and phy_5421S_enable_get reports 0 there.
int phy_5421S_enable_set(int unit, int port, int enable) {
    STATE_OR_PARAM(s);
    (void)s;
    if (tbi(unit, port)) return SOC_E_NONE;
    if (enable) {
        phy_port_flags(unit, port) &= ~PHY_FLAGS_DISABLE;
    } else {
        phy_port_flags(unit, port) |= PHY_FLAGS_DISABLE;
    }
    return SOC_E_NONE;
}

int phy_5421S_enable_get(int unit, int port, int* enable) {
    STATE_OR_PARAM(s);
    (void)s;
    *enable = (!tbi(unit, port) && !(phy_port_flags(unit, port) & PHY_FLAGS_DISABLE)) ? 1 : 0;
    return SOC_E_NONE;
}

// Any interface code other than TBI is treated as GMII. The flag is updated every time, the
// registers only when they disagree with it.
int phy_5421S_interface_set(int unit, int port, int pif) {
    STATE_OR_PARAM(s);
    soc_cm_debug(DK_PHY, "phy_5421S_interface_set: u=%d p=%d pif=%d\n", unit, port, pif);
    const bool want_tbi = pif == SOC_PORT_IF_TBI;
    if (want_tbi) {
        if (s->tbi_allowed != 1) return SOC_E_UNAVAIL;
        phy_port_flags(unit, port) |= PHY_FLAGS_TBI;
    } else {
        phy_port_flags(unit, port) &= ~PHY_FLAGS_TBI;
    }
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x10, &v));
    soc_cm_debug(DK_PHY, "5421S_if_set: port=%d tbi=%d reg 0x10=0x%x\n", port, want_tbi ? 1 : 0, v);
    // Bit 15 of register 0x10 holds the hardware's mode. If it already matches, the toggle writes
    // below are skipped; otherwise it is flipped, for example 0x0021 becomes 0x8021 for TBI.
    if (bool(v & 0x8000) == want_tbi) return SOC_E_NONE;
    v ^= 0x8000;
    soc_cm_debug(DK_PHY, "5421S_if_set: port=%d set reg 0x10=0x%x and toggle TBI\n", port, v);
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x10, v));
    SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1C, 0x1000));
    return phy_reg_write(unit, port, 0x1C, 0x9040);
}

// Needs only the port flag, so unlike most operations it also answers for a port that has no
// record yet.
int phy_5421S_interface_get(int unit, int port, int* pif) {
    if (!phy_port_ok(unit, port) || !pif) return SOC_E_PARAM;
    *pif = tbi(unit, port) ? SOC_PORT_IF_TBI : SOC_PORT_IF_GMII;
    return SOC_E_NONE;
}

int phy_5421S_mdix_set(int unit, int port, int mode) {
    STATE_OR_PARAM(s);
    if (s->medium == SOC_PORT_MEDIUM_COPPER) {
        int speed = 0;
        switch (mode) {
            // Bit 14 of register 0x10 turns automatic crossover off, so automatic mode clears it
            // and the fixed modes below set it.
            case SOC_PORT_MDIX_AUTO: SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x10, 0x4000, 0)); break;
            case SOC_PORT_MDIX_NORMAL:
            case SOC_PORT_MDIX_XOVER:
                SOC_IF_ERROR_RETURN(phy_5421S_speed_get(unit, port, &speed));
                // A fixed crossover mode is not possible at 1000, so it is refused before any
                // register is written.
                if (speed == 1000) return mode == SOC_PORT_MDIX_NORMAL ? SOC_E_UNAVAIL : SOC_E_PARAM;
                SOC_IF_ERROR_RETURN(phy_reg_modify(unit, port, 0x10, 0x4000, 0x4000));
                SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, 0x1E, mode == SOC_PORT_MDIX_NORMAL ? 0x0000 : 0x0080));
                break;
            default: return SOC_E_UNAVAIL;
        }
        s->copper.mdix = mode;
        return SOC_E_NONE;
    }
    // Without copper there are no pairs to swap: normal is the only accepted mode, and it is
    // recorded only for fibre.
    if (mode != SOC_PORT_MDIX_NORMAL) return SOC_E_UNAVAIL;
    if (s->medium == SOC_PORT_MEDIUM_FIBER) s->fiber.mdix = mode;
    return SOC_E_NONE;
}

// Returns the last mode stored, without reading the PHY; the state actually in use comes from
// phy_5421S_mdix_status_get.
int phy_5421S_mdix_get(int unit, int port, int* mode) {
    phy5421S_port_state_t* s = phy5421S_state(unit, port);
    if (!s || !mode) return SOC_E_PARAM;
    *mode = s->medium == SOC_PORT_MEDIUM_COPPER ? s->copper.mdix : SOC_PORT_MDIX_NORMAL;
    return SOC_E_NONE;
}

int phy_5421S_mdix_status_get(int unit, int port, int* status) {
    phy5421S_port_state_t* s = phy5421S_state(unit, port);
    if (!s || !status) return SOC_E_PARAM;
    *status = 0;
    if (s->medium == SOC_PORT_MEDIUM_COPPER) {
        uint16_t v = 0;
        SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, 0x11, &v));
        *status = (v >> 13) & 1;
    }
    return SOC_E_NONE;
}

// Replaces a side's whole record, whether or not that side is active.
int phy_5421S_medium_config_set(int unit, int port, int medium, phy_medium_config_t* cfg) {
    phy5421S_port_state_t* s = phy5421S_state(unit, port);
    if (!s || !cfg) return SOC_E_PARAM;
    phy_medium_config_t* rec = side(s, medium);
    if (!rec) return SOC_E_PARAM;
    *rec = *cfg;
    // Removes abilities the side does not have: an advertisement of 0xC3F given for fibre is
    // stored as 0xC20.
    rec->autoneg_advert &= medium == SOC_PORT_MEDIUM_COPPER ? 0xC3F : 0xC20;
    // An inactive side is only stored; its settings reach the PHY when _phy_5421S_medium_select
    // picks it.
    if (medium == s->medium) return _phy_5421S_medium_config_update(unit, port, rec);
    return SOC_E_NONE;
}

int phy_5421S_medium_config_get(int unit, int port, int medium, phy_medium_config_t* cfg) {
    phy5421S_port_state_t* s = phy5421S_state(unit, port);
    if (!s || !cfg) return SOC_E_PARAM;
    phy_medium_config_t* rec = side(s, medium);
    if (!rec) return SOC_E_PARAM;
    *cfg = *rec;
    return SOC_E_NONE;
}

// Gives the medium recorded by the last link poll and does not sample the signals itself.
int phy_5421S_medium_status(int unit, int port, int* medium) {
    phy5421S_port_state_t* s = phy5421S_state(unit, port);
    if (!s || !medium) return SOC_E_PARAM;
    *medium = s->medium;
    return SOC_E_NONE;
}

// Resets the PHY after a copper link loss and puts the settings back; fibre and no medium are left
// alone.
int phy_5421S_linkdn_evt(int unit, int port) {
    STATE_OR_PARAM(s);
    soc_cm_debug(DK_PHY, "5421S_link_down: port=%d m=%d\n", port, s->medium);
    if (s->medium != SOC_PORT_MEDIUM_COPPER) return SOC_E_NONE;
    // A PHY reset keeps nothing: save the settings around it.
    static const uint8_t kept[] = {0x00, 0x04, 0x09, 0x0B};
    uint16_t saved[4] = {};
    // All four registers must be read before the reset, and they are written back only after the
    // setup has finished, so that its own writes do not override them.
    for (int i = 0; i < 4; i++) SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, kept[i], &saved[i]));
    SOC_IF_ERROR_RETURN(_phy_5421S_reset_setup(unit, port));
    for (int i = 0; i < 4; i++) SOC_IF_ERROR_RETURN(phy_reg_write(unit, port, kept[i], saved[i]));
    return SOC_E_NONE;
}

// Positional, in the slot order of phy_driver_t. The link-up event, cable test and link change
// stay null; the link-down slot is filled because the reset after a copper loss depends on it.
const phy_driver_t phy_5421Sdrv_ge = {
    "5421S Gigabit PHY Driver",  phy_5421S_init,          phy_fe_ge_reset,            phy_5421S_link_get,
    phy_5421S_enable_set,        phy_5421S_enable_get,    phy_5421S_duplex_set,       phy_5421S_duplex_get,
    phy_5421S_speed_set,         phy_5421S_speed_get,     phy_5421S_master_set,       phy_5421S_master_get,
    phy_5421S_autoneg_set,       phy_5421S_autoneg_get,   phy_5421S_adv_local_set,    phy_5421S_adv_local_get,
    phy_5421S_adv_remote_get,    phy_5421S_lb_set,        phy_5421S_lb_get,           phy_5421S_interface_set,
    phy_5421S_interface_get,     phy_5421S_ability_get,   nullptr,                    phy_5421S_linkdn_evt,
    phy_5421S_mdix_set,          phy_5421S_mdix_get,      phy_5421S_mdix_status_get,  phy_5421S_medium_config_set,
    phy_5421S_medium_config_get, phy_5421S_medium_status, nullptr,                    nullptr,
    {},
};

void phy_5464_state_reset();

// Clears the records of both combo drivers. Each entry is nulled after being freed, so operations
// then answer SOC_E_PARAM until init allocates a new record.
void phy_combo_state_reset() {
    phy_5464_state_reset();
    for (auto& unit : g_5421s_state) {
        for (auto& p : unit) {
            sal_free(p);
            p = nullptr;
        }
    }
}

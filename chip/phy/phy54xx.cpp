// The older gigabit PHYs: 5401, 5402, 5404, 5411 and 5424/34. Each is the
// common gigabit driver with a register fix-up after init, and a link-down
// event that resets the PHY, keeping its control, advertisement and
// 1000BASE-T control settings, and applies the fix-up again.
#include <initializer_list>

#include "chip/miim.h"
#include "chip/phy/phy_drivers.h"
#include "chip/soc_error.h"

namespace {

// Drives five PHY chips by pairing shared gigabit code with one register fix-up per chip. A driver
// table's init entry goes through ge_init_then, which runs phy_ge_init and then the fix-up; its
// link-down entry goes through phy_ge_linkdn_restore, which runs the same fix-up between a reset
// and the write-back of saved registers. The fix-ups are fixed write sequences or
// read-modify-writes over the PHY's management registers. Negative return codes end a sequence
// early and reach the caller. Nothing is kept in memory between calls.
struct RegWrite {
    uint8_t reg;
    uint16_t value;
};

// Writes in order, stopping at the first error. A write to 0x17 selects
// the register that the next write to 0x15 reaches.
int wr_list(int unit, int port, std::initializer_list<RegWrite> list) {
    for (const RegWrite& w : list) {
        int rv = phy_miim_reg_write(unit, port, w.reg, w.value);
        // Only negative codes count as errors. Writes already made stay in the PHY, since nothing
        // is rolled back.
        if (rv < 0) return rv;
    }
    return SOC_E_NONE;
}

// ORs the bits into the register's current value, so bits already set survive and a second call
// changes nothing more. A failed read returns before the write, so a made-up zero never reaches
// the PHY.
int miim_set_bits(int unit, int port, uint8_t reg, uint16_t bits) {
    uint16_t v = 0;
    int rv = phy_miim_reg_read(unit, port, reg, &v);
    if (rv < 0) return rv;
    return phy_miim_reg_write(unit, port, reg, uint16_t(v | bits));
}

// The fix-up runs only if the common init succeeded. The pointer is called unchecked, so it must
// not be null here, unlike in phy_ge_linkdn_restore.
int ge_init_then(int unit, int port, int (*fixup)(int, int)) {
    int rv = phy_ge_init(unit, port);
    if (rv < 0) return rv;
    return fixup(unit, port);
}

}  // namespace

int phy_5401_fixup(int unit, int port) {
    // After the first write, the entries work in pairs: 0x17 = 0x0012 selects, then 0x15 = 0x1804
    // supplies the value. Selector 0x8006 is written again before its second value, 0x0232.
    // Reordering entries would send values to the wrong register.
    return wr_list(unit, port,
                   {{0x18, 0x0C20}, {0x17, 0x0012}, {0x15, 0x1804}, {0x17, 0x0013}, {0x15, 0x1204}, {0x17, 0x8006},
                    {0x15, 0x0132}, {0x17, 0x8006}, {0x15, 0x0232}, {0x17, 0x201F}, {0x15, 0x0A20}});
}

int phy_5402_fixup(int unit, int port) {
    // Odd ports get one extra write, ahead of the common sequence.
    if (port & 1) {
        int rv = phy_miim_reg_write(unit, port, 0x18, 0x0212);
        if (rv < 0) return rv;
    }
    // The last write to 0x18 differs from the first only in bit 11 (0x0C20, then 0x0420), so that
    // bit is set just around the 0x17/0x15 pair.
    return wr_list(unit, port, {{0x18, 0x0C20}, {0x17, 0x0007}, {0x15, 0x8107}, {0x18, 0x0420}});
}

int phy_5404_fixup(int unit, int port) {
    // True for ports 2, 6, 10 and so on, one port in four: port 2 gives 4 % 4 = 0, port 3 gives 5
    // % 4 = 1.
    if ((port + 2) % 4 == 0) {
        int rv = phy_miim_reg_write(unit, port, 0x18, 0x0592);
        if (rv < 0) return rv;
    }
    // Register 0x04 is the advertisement register. After init this value stands, but on link-down
    // phy_ge_linkdn_restore overwrites it with the saved one.
    return wr_list(unit, port, {{0x1C, 0x8820}, {0x04, 0x05DE}});
}

int phy_5411_fixup(int unit, int port) { return wr_list(unit, port, {{0x18, 0x0420}, {0x18, 0x0004}}); }

int phy_5424_fixup(int unit, int port) {
    int rv = miim_set_bits(unit, port, 0x10, 0x0021);
    if (rv < 0) return rv;
    rv = phy_miim_reg_write(unit, port, 0x18, 0x0007);
    if (rv < 0) return rv;
    // Bit 14 is added to whatever 0x18 reads back after the 0x0007 write above, so the two steps
    // cannot be swapped.
    return miim_set_bits(unit, port, 0x18, 0x4000);
}

int phy_ge_linkdn_restore(int unit, int port, int (*fixup)(int unit, int port)) {
    uint16_t ctl = 0, adv = 0, gb_ctl = 0;
    int rv;
    // All three reads come before the reset, which would otherwise lose the settings. If one
    // fails, the PHY has not been touched yet.
    if ((rv = phy_miim_reg_read(unit, port, MII_CTRL_REG, &ctl)) < 0) return rv;
    if ((rv = phy_miim_reg_read(unit, port, MII_ANA_REG, &adv)) < 0) return rv;
    if ((rv = phy_miim_reg_read(unit, port, MII_GB_CTRL_REG, &gb_ctl)) < 0) return rv;
    if ((rv = phy_reset(unit, port)) < 0) return rv;
    // A null fix-up is allowed and skipped. It must run before the write-back: with 0x01E1 saved
    // from register 4, the 5404 fix-up writes 0x05DE there, and the later write puts 0x01E1 back.
    if (fixup && (rv = fixup(unit, port)) < 0) return rv;
    if ((rv = phy_miim_reg_write(unit, port, MII_CTRL_REG, ctl)) < 0) return rv;
    if ((rv = phy_miim_reg_write(unit, port, MII_ANA_REG, adv)) < 0) return rv;
    return phy_miim_reg_write(unit, port, MII_GB_CTRL_REG, gb_ctl);
}

// The driver table's init entry takes only unit and port, so each wrapper binds its chip's fix-up.
int phy_5401_init(int unit, int port) { return ge_init_then(unit, port, phy_5401_fixup); }
int phy_5402_init(int unit, int port) { return ge_init_then(unit, port, phy_5402_fixup); }
int phy_5404_init(int unit, int port) { return ge_init_then(unit, port, phy_5404_fixup); }
int phy_5411_init(int unit, int port) { return ge_init_then(unit, port, phy_5411_fixup); }
int phy_5424_init(int unit, int port) { return ge_init_then(unit, port, phy_5424_fixup); }

// Each event must name the same fix-up as the chip's init, or a link-down would leave the PHY set
// up differently.
int phy_5401_linkdn_evt(int unit, int port) { return phy_ge_linkdn_restore(unit, port, phy_5401_fixup); }
int phy_5402_linkdn_evt(int unit, int port) { return phy_ge_linkdn_restore(unit, port, phy_5402_fixup); }
int phy_5404_linkdn_evt(int unit, int port) { return phy_ge_linkdn_restore(unit, port, phy_5404_fixup); }
int phy_5411_linkdn_evt(int unit, int port) { return phy_ge_linkdn_restore(unit, port, phy_5411_fixup); }
int phy_5424_linkdn_evt(int unit, int port) { return phy_ge_linkdn_restore(unit, port, phy_5424_fixup); }

// The five tables differ only in name, init and link-down event.
#define PHY_54XX_DRIVER(var, name, init, linkdn)                                                              \
    const phy_driver_t var = {                                                                                \
        name,                 init,                  phy_fe_ge_reset,         phy_fe_ge_link_get,             \
        phy_fe_ge_enable_set, phy_fe_ge_enable_get,  phy_fe_ge_duplex_set,    phy_fe_ge_duplex_get,           \
        phy_fe_ge_speed_set,  phy_fe_ge_speed_get,   phy_fe_ge_master_set,    phy_fe_ge_master_get,           \
        phy_fe_ge_an_set,     phy_fe_ge_an_get,      phy_ge_adv_local_set,    phy_ge_adv_local_get,           \
        phy_ge_adv_remote_get, phy_fe_ge_lb_set,     phy_fe_ge_lb_get,        phy_ge_interface_set,           \
        phy_ge_interface_get, phy_ge_ability_get,    nullptr,                 linkdn,                         \
        phy_null_mdix_set,    phy_null_mdix_get,     phy_null_mdix_status_get, nullptr,                       \
        nullptr,              phy_fe_ge_medium_get,  nullptr,                 nullptr,                        \
        {},                                                                                                   \
    }

// The extern declarations in phy_drivers.h give these tables external linkage; a namespace-scope
// const would otherwise be local to this file. The macro fills the entries by position, so it must
// follow the member order of phy_driver_t.
PHY_54XX_DRIVER(phy_5401drv_ge, "5401 Gigabit PHY Driver", phy_5401_init, phy_5401_linkdn_evt);
PHY_54XX_DRIVER(phy_5402drv_ge, "5402 Gigabit PHY Driver", phy_5402_init, phy_5402_linkdn_evt);
PHY_54XX_DRIVER(phy_5404drv_ge, "5404 Gigabit PHY Driver", phy_5404_init, phy_5404_linkdn_evt);
PHY_54XX_DRIVER(phy_5411drv_ge, "5411 Gigabit PHY Driver", phy_5411_init, phy_5411_linkdn_evt);
PHY_54XX_DRIVER(phy_5424drv_ge, "5424/34 Gigabit PHY Driver", phy_5424_init, phy_5424_linkdn_evt);

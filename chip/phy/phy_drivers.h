// The chip-specific PHY drivers: the 10/100 PHYs of the 522X family (with
// their cable test), the internal SerDes of a gigabit port, the older
// gigabit PHYs 5401 to 5424/34, and the gigabit combo PHYs (546X, 5421S).
#pragma once
#include <cstdint>

#include "chip/phy.h"

extern const phy_driver_t phy_522xdrv_fe;     // "Broadcom 522X 10/100 Fast Ethernet PHY Driver"
extern const phy_driver_t phy_serdes_ge;      // "Internal SERDES PHY Driver"
extern const phy_driver_t phy_5401drv_ge;     // "5401 Gigabit PHY Driver"
extern const phy_driver_t phy_5402drv_ge;     // "5402 Gigabit PHY Driver"
extern const phy_driver_t phy_5404drv_ge;     // "5404 Gigabit PHY Driver"
extern const phy_driver_t phy_5411drv_ge;     // "5411 Gigabit PHY Driver"
extern const phy_driver_t phy_5424drv_ge;     // "5424/34 Gigabit PHY Driver"
extern const phy_driver_t phy_546xdrv_ge;     // "546X Gigabit PHY Driver"
extern const phy_driver_t phy_5421Sdrv_ge;    // "5421S Gigabit PHY Driver"

// ---- 522X ---------------------------------------------------------------------
int phy_522x_init(int unit, int port);
int phy_522x_enable_set(int unit, int port, int enable);
int phy_522x_mdix_set(int unit, int port, int mode);
int phy_522x_mdix_get(int unit, int port, int* mode);
int phy_522x_mdix_status_get(int unit, int port, int* status);
int phy_522x_cable_diag(int unit, int port, phy_cable_diag_t* status);

// ---- Fast Ethernet cable tests ----------------------------------------------------
// 0, -4 (no record), -9 (the engine never finished), -11 (invalid result),
// -16 (not a PHY with the test), or a failing PHY access's code.
int phy_522x_cable_test(int unit, int port, phy_cable_diag_t* status);
int phy_fe_cable_test(int unit, int port, phy_cable_diag_t* status);
// Polls of a cable test's engine before it counts as hung (1 ms apart).
constexpr int PHY_FE_CABLE_TEST_POLLS = 500;

// ---- Internal SerDes ----------------------------------------------------------------
int phy_serdes_init(int unit, int port);
int phy_serdes_link_get(int unit, int port, int* link);
int phy_serdes_enable_set(int unit, int port, int enable);
int phy_serdes_enable_get(int unit, int port, int* enable);
int phy_serdes_duplex_set(int unit, int port, int duplex);
int phy_serdes_duplex_get(int unit, int port, int* duplex);
int phy_serdes_speed_set(int unit, int port, int speed);
int phy_serdes_speed_get(int unit, int port, int* speed);
int phy_serdes_autoneg_set(int unit, int port, int an);
int phy_serdes_autoneg_get(int unit, int port, int* an, int* an_done);
int phy_serdes_adv_local_set(int unit, int port, uint32_t mode);
int phy_serdes_adv_local_get(int unit, int port, uint32_t* mode);
int phy_serdes_adv_remote_get(int unit, int port, uint32_t* mode);
int phy_serdes_lb_set(int unit, int port, int enable);
int phy_serdes_lb_get(int unit, int port, int* enable);
int phy_serdes_interface_set(int unit, int port, int pif);
int phy_serdes_interface_get(int unit, int port, int* pif);
int phy_serdes_ability_get(int unit, int port, uint32_t* mode);
// Frees the SerDes drivers' per-port blocks (tests: a fresh board).
void phy_serdes_state_reset();

// ---- 5401 to 5424/34 ------------------------------------------------------------------
int phy_5401_init(int unit, int port);
int phy_5402_init(int unit, int port);
int phy_5404_init(int unit, int port);
int phy_5411_init(int unit, int port);
int phy_5424_init(int unit, int port);
int phy_5401_linkdn_evt(int unit, int port);
int phy_5402_linkdn_evt(int unit, int port);
int phy_5404_linkdn_evt(int unit, int port);
int phy_5411_linkdn_evt(int unit, int port);
int phy_5424_linkdn_evt(int unit, int port);
int phy_5401_fixup(int unit, int port);
int phy_5402_fixup(int unit, int port);
int phy_5404_fixup(int unit, int port);
int phy_5411_fixup(int unit, int port);
int phy_5424_fixup(int unit, int port);
// Link-down restore: registers 0, 4 and 9 kept across a PHY reset, with
// the chip's fix-up in between.
int phy_ge_linkdn_restore(int unit, int port, int (*fixup)(int unit, int port));

// PHY identity as the 522X operations tell the family members apart.
uint32_t phy_522x_oui_key(uint16_t id0, uint16_t id1);

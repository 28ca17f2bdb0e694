// The gigabit combo PHY drivers: "546X Gigabit PHY Driver" (BCM5461,
// 5464, 5466, 5478, 5488, 5482 and the integrated PHYs of the 5395/5398)
// with its cable diagnostics, and "5421S Gigabit PHY Driver". Each keeps
// one medium configuration per side (copper, fibre), picks the active
// medium on the link poll and reports changes to the port layer.
#pragma once
#include <cstdint>

#include "chip/phy.h"

// ---- 546X ------------------------------------------------------------------

// Per-port state of the 546X driver.
struct phy5464_port_state_t {
    uint16_t model;
    uint16_t revision;
    uint8_t led1_mode, led2_mode, led3_mode, led4_mode;
    uint16_t led_ctrl;
    int automedium;
    int fiber_detect;  // negative: signal detect active low
    int half_power;
    phy_medium_config_t copper;
    phy_medium_config_t fiber;
    uint32_t oui;  // identifier's OUI value, kept to tell the family apart
};

int phy_5464_init(int unit, int port);
int phy_5464_link_get(int unit, int port, int* link);
int phy_5464_enable_set(int unit, int port, int enable);
int phy_5464_enable_get(int unit, int port, int* enable);
int phy_5464_duplex_set(int unit, int port, int duplex);
int phy_5464_duplex_get(int unit, int port, int* duplex);
int phy_5464_speed_set(int unit, int port, int speed);
int phy_5464_speed_get(int unit, int port, int* speed);
int phy_5464_master_set(int unit, int port, int master);
int phy_5464_master_get(int unit, int port, int* master);
int phy_5464_autoneg_set(int unit, int port, int an);
int phy_5464_autoneg_get(int unit, int port, int* an, int* an_done);
int phy_5464_adv_local_set(int unit, int port, uint32_t mode);
int phy_5464_adv_local_get(int unit, int port, uint32_t* mode);
int phy_5464_adv_remote_get(int unit, int port, uint32_t* mode);
int phy_5464_lb_set(int unit, int port, int enable);
int phy_5464_lb_get(int unit, int port, int* enable);
int phy_5464_interface_set(int unit, int port, int pif);
int phy_5464_interface_get(int unit, int port, int* pif);
int phy_5464_ability_get(int unit, int port, uint32_t* mode);
int phy_5464_linkdn_evt(int unit, int port);
int phy_5464_mdix_set(int unit, int port, int mode);
int phy_5464_mdix_get(int unit, int port, int* mode);
int phy_5464_mdix_status_get(int unit, int port, int* status);
int phy_5464_medium_config_set(int unit, int port, int medium, phy_medium_config_t* cfg);
int phy_5464_medium_config_get(int unit, int port, int medium, phy_medium_config_t* cfg);
int phy_5464_medium_status(int unit, int port, int* medium);
int phy_5464_cable_diag(int unit, int port, phy_cable_diag_t* status);
int phy_5464_link_change(int unit, int port, int* link);

int _phy_5464_reset_setup(int unit, int port, int full);
int _phy_5464_medium_check(int unit, int port, int* medium);
int _phy_5464_medium_config_update(int unit, int port, const phy_medium_config_t* cfg);
int _phy_5464_disable_process(int unit, int port);
int _phy_5482_fiber_100fx_setup(int unit, int port);
int _phy_5482_fiber_1000x_setup(int unit, int port);
void phy5482_fiber_mode_set(int unit, int port);

// The port's state, or null before its first init.
phy5464_port_state_t* phy5464_state(int unit, int port);

// ---- Gigabit cable diagnostics (546X) ----------------------------------------

// Hardware cable-test parameter block.
struct phy5464_cable_test_block_t {
    int32_t quick;  // non-zero: the first six parameters are not written
    uint16_t p14, p15, p16, p17, p18, p19;
    uint16_t p1A, p1B, p1C, p1D;
    uint16_t start;
    uint16_t r11, r12, r13;  // results
};

int phy5464_cable_test_prepare(int unit, uint8_t phy_addr);
int phy5464_cable_test_run(int unit, uint8_t phy_addr, phy5464_cable_test_block_t* blk);
int phy5464_cable_diag_sw(uint8_t phy_addr, int unit, phy_cable_diag_t* status);
// Software analysis: per pair a result code and a length in centimetres;
// returns the error word (0 on success).
uint16_t cdiag_run(int32_t* taps, uint32_t key, int16_t code[4], int32_t length[4]);

// ---- 5421S -----------------------------------------------------------------

struct phy5421S_port_state_t {
    int medium;  // 0 none, 1 copper, 2 fibre
    int deglitch_usecs;
    uint32_t deglitch_start;
    int deglitch_active;
    int deglitch_done;
    int automedium;
    int tbi_allowed;
    phy_medium_config_t copper;
    phy_medium_config_t fiber;
};

int phy_5421S_init(int unit, int port);
int phy_5421S_link_get(int unit, int port, int* link);
int phy_5421S_enable_set(int unit, int port, int enable);
int phy_5421S_enable_get(int unit, int port, int* enable);
int phy_5421S_duplex_set(int unit, int port, int duplex);
int phy_5421S_duplex_get(int unit, int port, int* duplex);
int phy_5421S_speed_set(int unit, int port, int speed);
int phy_5421S_speed_get(int unit, int port, int* speed);
int phy_5421S_master_set(int unit, int port, int master);
int phy_5421S_master_get(int unit, int port, int* master);
int phy_5421S_autoneg_set(int unit, int port, int an);
int phy_5421S_autoneg_get(int unit, int port, int* an, int* an_done);
int phy_5421S_adv_local_set(int unit, int port, uint32_t mode);
int phy_5421S_adv_local_get(int unit, int port, uint32_t* mode);
int phy_5421S_adv_remote_get(int unit, int port, uint32_t* mode);
int phy_5421S_lb_set(int unit, int port, int enable);
int phy_5421S_lb_get(int unit, int port, int* enable);
int phy_5421S_interface_set(int unit, int port, int pif);
int phy_5421S_interface_get(int unit, int port, int* pif);
int phy_5421S_ability_get(int unit, int port, uint32_t* mode);
int phy_5421S_linkdn_evt(int unit, int port);
int phy_5421S_mdix_set(int unit, int port, int mode);
int phy_5421S_mdix_get(int unit, int port, int* mode);
int phy_5421S_mdix_status_get(int unit, int port, int* status);
int phy_5421S_medium_config_set(int unit, int port, int medium, phy_medium_config_t* cfg);
int phy_5421S_medium_config_get(int unit, int port, int medium, phy_medium_config_t* cfg);
int phy_5421S_medium_status(int unit, int port, int* medium);

phy5421S_port_state_t* phy5421S_state(int unit, int port);

// Frees the combo drivers' per-port states (tests: a fresh board).
void phy_combo_state_reset();

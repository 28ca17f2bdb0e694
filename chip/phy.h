// PHY drivers: the operation table every port's PHY driver fills, the
// per-port callback slots of the PHY common layer, the accessors of the
// per-port PHY information and the four basic drivers (Null, No-connection,
// Fast Ethernet, Gigabit).
#pragma once
#include <cstdint>

#include "chip/soc_state.h"

// Port ability bits (the port-mode word of ability, advertisement and the
// port services).
enum : uint32_t {
    SOC_PM_10MB_HD = 0x1,
    SOC_PM_10MB_FD = 0x2,
    SOC_PM_100MB_HD = 0x4,
    SOC_PM_100MB_FD = 0x8,
    SOC_PM_1000MB_HD = 0x10,
    SOC_PM_1000MB_FD = 0x20,
    SOC_PM_TBI = 0x200,
    SOC_PM_PAUSE_TX = 0x400,
    SOC_PM_PAUSE_RX = 0x800,
    SOC_PM_PAUSE = SOC_PM_PAUSE_TX | SOC_PM_PAUSE_RX,
    SOC_PM_PAUSE_ASYMM = 0x1000,
    SOC_PM_MII = 0x4000,
    SOC_PM_GMII = 0x8000,
    SOC_PM_XGMII = 0x20000,
    SOC_PM_LB_PHY = 0x100000,
    SOC_PM_LB_MAC = 0x200000,
};

// Interface codes.
enum : int {
    SOC_PORT_IF_NOCXN = 0,
    SOC_PORT_IF_NULL = 1,
    SOC_PORT_IF_MII = 2,
    SOC_PORT_IF_GMII = 3,
    SOC_PORT_IF_SGMII = 4,
    SOC_PORT_IF_TBI = 5,
    SOC_PORT_IF_XGMII = 6,
    SOC_PORT_IF_RGMII = 7,
};

// Master/slave modes.
enum : int {
    SOC_PORT_MS_SLAVE = 0,
    SOC_PORT_MS_MASTER = 1,
    SOC_PORT_MS_AUTO = 2,
    SOC_PORT_MS_NONE = 3,
};

// MDI crossover modes and media.
enum : int {
    SOC_PORT_MDIX_AUTO = 0,
    SOC_PORT_MDIX_FORCE_AUTO = 1,
    SOC_PORT_MDIX_NORMAL = 2,
    SOC_PORT_MDIX_XOVER = 3,
};
enum : int {
    SOC_PORT_MEDIUM_NONE = 0,
    SOC_PORT_MEDIUM_COPPER = 1,
    SOC_PORT_MEDIUM_FIBER = 2,
};

// Medium configuration record: eight words.
struct phy_medium_config_t {
    int enable;
    int preferred;
    int autoneg_enable;
    uint32_t autoneg_advert;
    int force_speed;
    int force_duplex;
    int master;
    int mdix;
};

// Cable diagnostics result.
struct phy_cable_diag_t {
    int state;
    int npairs;
    int pair_state[4];
    int pair_len[4];
    int fuzz_len;
};

// Reset callback (unit, port, data) and medium-status callback
// (unit, port, medium, data).
typedef int (*phy_reset_cb_t)(int unit, int port, void* user_data);
typedef int (*phy_medium_status_cb_t)(int unit, int port, int medium, void* user_data);

// A PHY driver: a name and 37 operation slots; a null slot is not offered.
struct phy_driver_t {
    const char* drv_name;
    int (*pd_init)(int unit, int port);                                    // 1
    int (*pd_reset)(int unit, int port, void* user_data);                  // 2
    int (*pd_link_get)(int unit, int port, int* link);                     // 3
    int (*pd_enable_set)(int unit, int port, int enable);                  // 4
    int (*pd_enable_get)(int unit, int port, int* enable);                 // 5
    int (*pd_duplex_set)(int unit, int port, int duplex);                  // 6
    int (*pd_duplex_get)(int unit, int port, int* duplex);                 // 7
    int (*pd_speed_set)(int unit, int port, int speed);                    // 8
    int (*pd_speed_get)(int unit, int port, int* speed);                   // 9
    int (*pd_master_set)(int unit, int port, int master);                  // 10
    int (*pd_master_get)(int unit, int port, int* master);                 // 11
    int (*pd_an_set)(int unit, int port, int an);                          // 12
    int (*pd_an_get)(int unit, int port, int* an, int* an_done);           // 13
    int (*pd_adv_local_set)(int unit, int port, uint32_t mode);            // 14
    int (*pd_adv_local_get)(int unit, int port, uint32_t* mode);           // 15
    int (*pd_adv_remote_get)(int unit, int port, uint32_t* mode);          // 16
    int (*pd_lb_set)(int unit, int port, int enable);                      // 17
    int (*pd_lb_get)(int unit, int port, int* enable);                     // 18
    int (*pd_interface_set)(int unit, int port, int pif);                  // 19
    int (*pd_interface_get)(int unit, int port, int* pif);                 // 20
    int (*pd_ability)(int unit, int port, uint32_t* mode);                 // 21
    int (*pd_linkup_evt)(int unit, int port);                              // 22
    int (*pd_linkdn_evt)(int unit, int port);                              // 23
    int (*pd_mdix_set)(int unit, int port, int mode);                      // 24
    int (*pd_mdix_get)(int unit, int port, int* mode);                     // 25
    int (*pd_mdix_status_get)(int unit, int port, int* status);            // 26
    int (*pd_medium_config_set)(int unit, int port, int medium, phy_medium_config_t* cfg);  // 27
    int (*pd_medium_config_get)(int unit, int port, int medium, phy_medium_config_t* cfg);  // 28
    int (*pd_medium_get)(int unit, int port, int* medium);                 // 29
    int (*pd_cable_diag)(int unit, int port, phy_cable_diag_t* status);    // 30
    int (*pd_link_change)(int unit, int port, int* link);                  // 31
    void (*pd_reserved[6])();                                              // 32-37
};
static_assert(sizeof(phy_driver_t) == sizeof(void*) * 38, "a name and 37 slots");

constexpr int PHY_COMMON_MAX_UNITS = 18;

// ---- PHY common layer ------------------------------------------------------
int phy_common_init(int unit);
int phy_reset_register(int unit, int port, phy_reset_cb_t fn, void* user_data, int override);
int phy_reset_unregister(int unit, int port, phy_reset_cb_t fn, void* user_data);
int phy_reset(int unit, int port);
int phy_medium_status_register(int unit, int port, phy_medium_status_cb_t fn, void* user_data);
int phy_medium_status_unregister(int unit, int port, phy_medium_status_cb_t fn, void* user_data);
int phy_medium_status_notify(int unit, int port, int medium);
// Frees the callback records of every unit (tests: a fresh board).
void phy_common_reset();

// Accessors of the per-port PHY information.
uint8_t phy_port_addr_get(int unit, int port);
uint8_t phy_port_int_addr_get(int unit, int port);
// MII register of a port's PHY through the unit's driver services (the PHY
// drivers' path) and straight over the MIIM bus (the generic drivers').
int phy_reg_read(int unit, int port, uint8_t reg, uint16_t* v);
int phy_reg_write(int unit, int port, uint8_t reg, uint16_t v);
int phy_miim_reg_read(int unit, int port, uint8_t reg, uint16_t* v);
int phy_miim_reg_write(int unit, int port, uint8_t reg, uint16_t v);
// Read-modify-write through the driver services: the mask bits cleared, then
// the given bits set.
int phy_reg_modify(int unit, int port, uint8_t reg, uint16_t mask, uint16_t bits);
// A unit with a chip control record and a port within the chip's range.
bool phy_port_ok(int unit, int port);
// The PHY_FLAGS_* word of a port.
std::atomic<uint32_t>& phy_port_flags(int unit, int port);
// The lock held over each operation of a port's PHY driver (port units and
// ports only). A driver's register sequences (bank and shadow selection,
// read-modify-writes) and its per-port state are not atomic on their own,
// and link scan polls a port while management threads configure it.
sal_mutex_t phy_port_lock(int unit, int port);
uint16_t phy_port_id0_get(int unit, int port);
uint16_t phy_port_id1_get(int unit, int port);
const char* phy_port_name_get(int unit, int port);  // "<Unnamed PHY>" when none
int phy_port_flag6_get(int unit, int port);         // flag 0x40
uint32_t phy_port_an_timeout_get(int unit, int port);
void phy_port_info_get(int unit, int port, soc_phy_state_t* info);
int phy_addr_to_port(int unit, uint32_t phy_addr);

// ---- Basic drivers ---------------------------------------------------------
extern const phy_driver_t phy_null_drv;
extern const phy_driver_t phy_nocxn_drv;
extern const phy_driver_t phy_fe_drv;
extern const phy_driver_t phy_ge_drv;

// Operations the chip-specific drivers reuse slot by slot.
int phy_null_init(int unit, int port);
int phy_null_reset(int unit, int port, void* user_data);
int phy_null_set(int unit, int port, int value);
int phy_null_enable_set(int unit, int port, int enable);
int phy_null_enable_get(int unit, int port, int* enable);
int phy_null_mode_get(int unit, int port, uint32_t* mode);
int phy_null_medium_get(int unit, int port, int* medium);
int phy_null_mdix_set(int unit, int port, int mode);
int phy_null_mdix_get(int unit, int port, int* mode);
int phy_null_mdix_status_get(int unit, int port, int* status);

int phy_fe_ge_reset(int unit, int port, void* user_data);
int phy_fe_ge_enable_set(int unit, int port, int enable);
int phy_fe_ge_enable_get(int unit, int port, int* enable);
int phy_fe_ge_link_get(int unit, int port, int* link);
int phy_fe_ge_duplex_set(int unit, int port, int duplex);
int phy_fe_ge_duplex_get(int unit, int port, int* duplex);
int phy_fe_ge_speed_set(int unit, int port, int speed);
int phy_fe_ge_speed_get(int unit, int port, int* speed);
int phy_fe_ge_master_set(int unit, int port, int master);
int phy_fe_ge_master_get(int unit, int port, int* master);
int phy_fe_ge_an_set(int unit, int port, int an);
int phy_fe_ge_an_get(int unit, int port, int* an, int* an_done);
int phy_fe_ge_lb_set(int unit, int port, int enable);
int phy_fe_ge_lb_get(int unit, int port, int* enable);
int phy_fe_ge_medium_get(int unit, int port, int* medium);

int phy_fe_init(int unit, int port);
int phy_fe_adv_local_set(int unit, int port, uint32_t mode);
int phy_fe_adv_local_get(int unit, int port, uint32_t* mode);
int phy_fe_adv_remote_get(int unit, int port, uint32_t* mode);
int phy_fe_interface_set(int unit, int port, int pif);
int phy_fe_interface_get(int unit, int port, int* pif);
int phy_fe_ability_get(int unit, int port, uint32_t* mode);
int phy_fe_cable_diag(int unit, int port, phy_cable_diag_t* status);

int phy_ge_init(int unit, int port);
int phy_ge_adv_local_set(int unit, int port, uint32_t mode);
int phy_ge_adv_local_get(int unit, int port, uint32_t* mode);
int phy_ge_adv_remote_get(int unit, int port, uint32_t* mode);
int phy_ge_interface_set(int unit, int port, int pif);
int phy_ge_interface_get(int unit, int port, int* pif);
int phy_ge_ability_get(int unit, int port, uint32_t* mode);

// Cable diagnostics of the chip's internal Fast Ethernet PHYs (the PHY
// driver layer of those PHYs).
int soc_fe_cable_diag(int unit, int port, phy_cable_diag_t* status);

// MII register numbers and bits used by the basic drivers.
enum : uint8_t {
    MII_CTRL_REG = 0x00,
    MII_STAT_REG = 0x01,
    MII_PHY_ID0_REG = 0x02,
    MII_PHY_ID1_REG = 0x03,
    MII_ANA_REG = 0x04,
    MII_ANP_REG = 0x05,
    MII_GB_CTRL_REG = 0x09,
    MII_GB_STAT_REG = 0x0a,
    MII_ESR_REG = 0x0f,
};
enum : uint16_t {
    MII_CTRL_SS_MSB = 1 << 6,
    MII_CTRL_FD = 1 << 8,
    MII_CTRL_RAN = 1 << 9,
    MII_CTRL_AE = 1 << 12,
    MII_CTRL_SS_LSB = 1 << 13,
    MII_CTRL_LE = 1 << 14,
    MII_CTRL_RESET = 1 << 15,
    MII_STAT_LA = 1 << 2,
    MII_STAT_AN_DONE = 1 << 5,
    MII_STAT_ES = 1 << 8,
};

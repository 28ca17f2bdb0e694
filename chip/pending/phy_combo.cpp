// Gigabit combo PHY drivers ("546X Gigabit PHY Driver", "5421S Gigabit PHY
// Driver"): the common gigabit operations until their own layer is built;
// that layer replaces this file.
#include "chip/phy/phy_drivers.h"

// Builds two PHY driver tables from one macro, so they differ only in their name string. The
// entries are positional and must follow the slot order of phy_driver_t; a shifted entry would put
// an operation in the wrong slot. Link-up and link-down events, medium configuration, cable test
// and link change stay null, which marks them as not offered, while crossover goes to the null
// driver's functions.
#define PHY_COMBO_STANDIN(var, name)                                                                          \
    const phy_driver_t var = {                                                                                \
        name,                 phy_ge_init,           phy_fe_ge_reset,         phy_fe_ge_link_get,             \
        phy_fe_ge_enable_set, phy_fe_ge_enable_get,  phy_fe_ge_duplex_set,    phy_fe_ge_duplex_get,           \
        phy_fe_ge_speed_set,  phy_fe_ge_speed_get,   phy_fe_ge_master_set,    phy_fe_ge_master_get,           \
        phy_fe_ge_an_set,     phy_fe_ge_an_get,      phy_ge_adv_local_set,    phy_ge_adv_local_get,           \
        phy_ge_adv_remote_get, phy_fe_ge_lb_set,     phy_fe_ge_lb_get,        phy_ge_interface_set,           \
        phy_ge_interface_get, phy_ge_ability_get,    nullptr,                 nullptr,                        \
        phy_null_mdix_set,    phy_null_mdix_get,     phy_null_mdix_status_get, nullptr,                       \
        nullptr,              phy_fe_ge_medium_get,  nullptr,                 nullptr,                        \
        {},                                                                                                   \
    }

// An operation changed in the macro reaches both tables below at once.
PHY_COMBO_STANDIN(phy_546xdrv_ge, "546X Gigabit PHY Driver");
PHY_COMBO_STANDIN(phy_5421Sdrv_ge, "5421S Gigabit PHY Driver");

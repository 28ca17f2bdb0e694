// PHY probe: the MII addresses of a unit's ports, the table of known PHY
// models, and the choice of each port's PHY driver from its identifier
// registers and the "phy_enable", "phy_null", "if_tbi" and
// "phy_autoneg_timeout" properties.
#pragma once
#include <cstdint>

#include "chip/phy.h"
#include "chip/soc_state.h"

struct soc_phy_table_t;
// Row match: 1 when the row applies (the port's record then filled), else 0.
typedef int (*soc_phy_match_f)(int unit, int port, const soc_phy_table_t* my_entry, uint16_t id0, uint16_t id1,
                               soc_phy_state_t* pi);

// One row of the probe table.
struct soc_phy_table_t {
    soc_phy_match_f checkphy;
    uint32_t myNum;  // model code
    const char* phy_name;
    const phy_driver_t* driver;
    uint32_t flags;
};

constexpr int PHY_TABLE_MAX = 32;

// Per-unit set-up before any port is probed: records zeroed, probe list
// built once, address map filled (port p at MII address p + 1).
int phy_probe_init(int unit);
// The port's PHY driver, with its PHY record filled.
int phy_port_probe(int unit, int port, const phy_driver_t** phyd);

int phy_table_build();
// Appends a row (tried before the rows already there); -2 on a full list.
int phy_table_add(const soc_phy_table_t* row);
// Model code of the identifier pair, 0 for an unknown PHY.
uint32_t phy_model_code(uint16_t id0, uint16_t id1);
void phy_addr_default(int unit, int port, uint16_t* addr, uint16_t* int_addr);

int phy_match_model(int unit, int port, const soc_phy_table_t* my_entry, uint16_t id0, uint16_t id1,
                    soc_phy_state_t* pi);
int phy_match_null(int unit, int port, const soc_phy_table_t* my_entry, uint16_t id0, uint16_t id1,
                   soc_phy_state_t* pi);
int phy_match_serdes(int unit, int port, const soc_phy_table_t* my_entry, uint16_t id0, uint16_t id1,
                     soc_phy_state_t* pi);
int phy_match_default(int unit, int port, const soc_phy_table_t* my_entry, uint16_t id0, uint16_t id1,
                      soc_phy_state_t* pi);

// Rows in the list (-1 before it is built).
int phy_table_count();

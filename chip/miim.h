// PHY register access of the chip layer (clause 22 through the chip driver's
// MII services; clause 45 where the chip has it) and the polling time-out
// that every chip-layer wait loop uses.
#pragma once
#include <cstdint>

int soc_miim_read(int unit, uint8_t phy_id, uint8_t phy_reg_addr, uint16_t* phy_rd_data);
int soc_miim_write(int unit, uint8_t phy_id, uint8_t phy_reg_addr, uint16_t phy_wr_data);
int soc_miim_modify(int unit, uint8_t phy_id, uint8_t phy_reg_addr, uint16_t phy_data, uint16_t phy_mask);
int soc_miimc45_read(int unit, uint8_t phy_id, uint8_t phy_devad, uint16_t phy_reg_addr, uint16_t* phy_rd_data);
int soc_miimc45_write(int unit, uint8_t phy_id, uint8_t phy_devad, uint16_t phy_reg_addr, uint16_t phy_wr_data);
int soc_miimc45_modify(int unit, uint8_t phy_id, uint8_t phy_devad, uint16_t phy_reg_addr, uint16_t phy_data,
                       uint16_t phy_mask);

// Polling time-out, kept on the caller's stack. Loop shape: poll, test the
// condition, then soc_timeout_check(); stop with a time-out when it says 1.
struct soc_timeout_t {
    uint32_t expire;     // sal_time_usecs() at expiry
    uint32_t usec;       // length
    int min_polls;       // polls before the clock starts; -1 once it runs
    uint32_t polls;
    uint32_t exp_delay;  // current sleep
};
void soc_timeout_init(soc_timeout_t* to, uint32_t usec, int min_polls);
int soc_timeout_check(soc_timeout_t* to);
uint32_t soc_timeout_elapsed(soc_timeout_t* to);

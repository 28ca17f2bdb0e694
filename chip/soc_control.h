// The per-unit chip control record and the attach, initialisation and
// detach of a unit.
#pragma once
#include <atomic>
#include <cstdint>

#include "chip/cm.h"
#include "chip/soc_driver.h"
#include "chip/soc_state.h"
#include "core/sal.h"

constexpr int SOC_MAX_NUM_DEVICES = SOC_CM_MAX_DEVICES;
constexpr int SOC_MAX_NUM_PORTS = 27;
constexpr int SOC_MAX_NUM_BLKS = 9;
constexpr int SOC_PBLK_NAME_LEN = 8;

// One list of ports of a kind.
struct soc_ptype_t {
    int port[SOC_MAX_NUM_PORTS];
    int num;
    int min;  // -1 when empty
    int max;  // -1 when empty
    soc_pbmp_t bitmap;
};

struct soc_info_t {
    int driver_type;
    int driver_group;
    uint32_t chip;  // class flag
    int port_num;
    int block_num;
    soc_ptype_t fe;
    soc_ptype_t ge;
    soc_ptype_t xe;
    soc_ptype_t hg;
    soc_ptype_t other[4];  // kinds no port of this family belongs to
    soc_ptype_t port;      // FE, GE, XE, HG (and the CPU port on these families)
    soc_ptype_t ether;     // FE, GE, XE (and the CPU port on these families)
    soc_ptype_t all;       // every valid port
    int ipic_port;
    int ipic_block;
    int cmic_port;         // the CPU port
    int cmic_block;
    int arl_block;
    int mmu_block;
    int mcu_block;
    soc_pbmp_t cmic_bitmap;
    soc_pbmp_t spi_bitmap;
    int exp_port;
    int exp_block;
    int spi_port;
    int spi_block;
    int inter_block;
    int exter_block;
    uint32_t has_block;    // OR of every block type present
    uint32_t port_type[SOC_MAX_NUM_PORTS];
    char port_name[SOC_MAX_NUM_PORTS][SOC_PBLK_NAME_LEN];
    int port_offset[SOC_MAX_NUM_PORTS];  // index within its type
    uint8_t block_port_count[SOC_MAX_NUM_BLKS];
    soc_pbmp_t block_bitmap[SOC_MAX_NUM_BLKS];
    int block_port[SOC_MAX_NUM_BLKS];    // first port, -10 when none
    char block_name[SOC_MAX_NUM_BLKS][SOC_PBLK_NAME_LEN];
    int mem_block_any[NUM_SOC_ROBO_MEM];  // first usable index, -1 when none
};

typedef int (*soc_link_hook_t)(int unit);

enum : uint32_t { SOC_F_ATTACHED = 0x1 };

struct soc_control_t {
    uint32_t soc_flags;
    soc_info_t info;
    sal_mutex_t override_lock;  // "Override"
    // DVs allocated and freed; counted by every thread that allocates or
    // frees one (the caller of a send and the transmit thread), so atomic.
    std::atomic<int> stat_dv_alloc;
    std::atomic<int> stat_dv_free;
    soc_mem_state_t mem_state[NUM_SOC_ROBO_MEM];
    soc_arl_state_t arl;
    soc_pbmp_t link_fwd;        // link-forwarding port bitmap
    soc_link_hook_t link_hook;  // registered link-scan hook
    soc_counter_state_t counter;
    soc_phy_state_t phy[SOC_MAX_NUM_PORTS];
    int phy_addr_to_port[PHY_ADDR_MAP_SIZE];  // -1: no port at that MII address
    const soc_driver_t* chip_driver;
    const soc_functions_t* soc_functions;
    uint32_t features[8];
};

extern soc_control_t* soc_control[SOC_MAX_NUM_DEVICES];
inline soc_control_t* SOC_CONTROL(int unit) { return soc_control[unit]; }
inline soc_info_t& SOC_INFO(int unit) { return soc_control[unit]->info; }
inline const drv_services_t* DRV_SERVICES(int unit) { return soc_control[unit]->chip_driver->services; }
// A unit with a chip control record below the switch unit count.
inline bool SOC_UNIT_VALID(int unit) { return unit >= 0 && unit < soc_ndev && soc_control[unit] != nullptr; }
inline bool soc_feature(int unit, int f) {
    return (soc_control[unit]->features[f / 32] >> (f % 32)) & 1;
}

// Global state of the units.
extern int soc_mac_unit;        // first CPU MAC unit, -1 before
extern int soc_mac_ndev;        // CPU MAC units set up
extern int soc_attach_count;    // switch units attached and not detached
extern sal_mutex_t spi_mutex;   // "SPI": every raw register access

int soc_robo_control_setup(int unit);
int soc_robo_attach(int unit);
int soc_robo_dma_attach(int unit);
int soc_robo_reset_init(int unit);
int soc_robo_init_noreset(int unit);
int soc_robo_do_init(int unit, int full);
int soc_detach(int unit);
const soc_driver_t* soc_chip_driver_find(uint16_t dev_id, uint8_t rev_id);
const soc_functions_t* _soc_functions_find(const soc_driver_t* drv);
void soc_chip_info_init(int unit, soc_control_t* soc);
int soc_chip_reset(int unit);
int soc_chip_reg_init(int unit);
int soc_port_forward_init(int unit);

// Steps of attach and init carried out by the layers that own them.
int soc_robo_counter_attach(int unit);
int soc_robo_counter_detach(int unit);
int soc_phy_probe_init(int unit);
int soc_arl_mode_set(int unit, int mode);
int soc_imp_prot_init(int unit);
int soc_imp_prot_detach(int unit);  // stops the unit's protection thread
int et_soc_attach(int unit);
int et_soc_up(int unit);
int soc_robo_dma_detach(int unit);

// Frees every record and clears the global state (tests: a fresh board).
void soc_control_reset();

// The BCM5324 ("testarossa") driver records: block and port tables, feature
// set, and the base driver table through which chips are recognised.
#include "chip/drv_services.h"
#include "chip/reg.h"
#include "chip/soc_driver.h"

// Indexed by memory id, so a name must stay at the position of its id. The names are in
// alphabetical order, and the extra last slot holds an empty string.
const char* const soc_robo_mem_name[NUM_SOC_ROBO_MEM + 1] = {
    "CFP_ACT_POL",   "CFP_METER",      "CFP_STAT_IB",    "CFP_STAT_OB",    "CFP_TCAM_MASK", "CFP_TCAM_S0",
    "CFP_TCAM_S1",   "CFP_TCAM_S2",    "CFP_TCAM_S3",    "CFP_TCAM_S4",    "CFP_TCAM_S5",   "FLOW2VLAN",
    "GEN_MEMORY",    "L2_ARL",         "L2_ARL_SW",      "L2_MARL_SW",     "MAC2VLAN",      "MARL_PBMP",
    "MSPT_TAB",      "PROTOCOL2VLAN",  "STSEC_COUNTER0", "STSEC_COUNTER1", "STSEC_COUNTER2", "STSEC_MAC0",
    "STSEC_MAC1",    "STSEC_MAC2",     "VLAN2VLAN",      "VLAN_1Q",        "",
};

namespace {

// The port table below refers to these rows by position, so inserting or moving a row means
// renumbering it. The row of -1 ends the list.
constexpr soc_block_info_t bcm5324_blocks[] = {
    {SOC_BLK_CPIC, 0, -1, -1},  // 0 the CPU (MII) port
    {SOC_BLK_EPIC, 0, -1, -1},  // 1 ports 0-7
    {SOC_BLK_EPIC, 1, -1, -1},  // 2 ports 8-15
    {SOC_BLK_EPIC, 2, -1, -1},  // 3 ports 16-23
    {SOC_BLK_EXP, 0, -1, -1},
    {SOC_BLK_GPIC, 0, -1, -1},  // 5 port 25
    {SOC_BLK_GPIC, 1, -1, -1},  // 6 port 26
    {SOC_BLK_SPI, 0, -1, -1},
    {SOC_BLK_SYS, 0, -1, -1},
    {-1, -1, -1, -1},
};

// Indexed by port number; each pair is a row of the block table and the port's place in that
// block. Port 10 is {2, 2}: the second EPIC block, third port. The giga ports have a block each,
// so their place is 0.
constexpr soc_port_info_t bcm5324_ports[] = {
    {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7},  // 0-7
    {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7},  // 8-15
    {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7},  // 16-23
    {0, 0},                                                          // 24 CPU
    {5, 0}, {6, 0},                                                  // 25, 26
    {-1, -1},
};

// Features not listed answer 0, so a newly defined feature is off for this chip until it is added
// here.
int bcm5324_feature(int unit, int feature) {
    switch (feature) {
    case soc_feature_stg:
    case soc_feature_l2_hashed:
    case soc_feature_l2_lookup_cmd:
    case soc_feature_l2_lookup_retry:
    case soc_feature_igmp_ip:
    case soc_feature_dscp:
    case soc_feature_auth:
    case soc_feature_mstp:
    case soc_feature_arl_mode_control:
        return 1;
    default:
        return 0;
    }
}

void bcm5324_attach_hook() {}

}  // namespace

const soc_driver_t soc_driver_bcm5324_a0 = {
    SOC_CHIP_BCM5324_A0,
    "testarossa",
    "BCM5324 24+2 port Fast Ethernet switch, revision A0",
    0x14e4,
    0xbc20,
    0,
    4,
    soc_bcm5324_reg_info,
    soc_bcm5324_mem_info,
    0,
    bcm5324_blocks,
    bcm5324_ports,
    soc_bcm5324_counter_maps,
    bcm5324_feature,
    bcm5324_attach_hook,
    &bcm5324_drv_services,
};

// Differs from the A0 record in chip id, description, revision number and register map. The
// remaining tables are shared, so an edit to one of them affects both revisions.
const soc_driver_t soc_driver_bcm5324_a1 = {
    SOC_CHIP_BCM5324_A1,
    "testarossa",
    "BCM5324 24+2 port Fast Ethernet switch, revision A1",
    0x14e4,
    0xbc20,
    1,
    4,
    soc_bcm5324_a1_reg_info,
    soc_bcm5324_mem_info,
    0,
    bcm5324_blocks,
    bcm5324_ports,
    soc_bcm5324_counter_maps,
    bcm5324_feature,
    bcm5324_attach_hook,
    &bcm5324_drv_services,
};

// Chips without a driver in this system: no block table.
const soc_driver_t soc_driver_none = {};

// Positions 0 and 4 hold real drivers. The others point to the empty record instead of null, so a
// walk over the table can read each entry and recognise the unsupported ones by their missing
// block table.
const soc_driver_t* const soc_robo_base_driver_table[SOC_ROBO_NUM_SUPPORTED_CHIPS] = {
    &soc_driver_bcm5324_a0, &soc_driver_none, &soc_driver_none, &soc_driver_none,
    &soc_driver_bcm5324_a1, &soc_driver_none, &soc_driver_none, &soc_driver_none,
    &soc_driver_none,       &soc_driver_none, &soc_driver_none,
};

// Switch API initialisation: bcm_init's chip implementation, selective
// module initialisation, unit information, reset of all modules, the
// per-unit configuration lock and the IGMP snooping controls.
#pragma once
#include <cstdint>

#include "core/sal.h"
#include "switchapi/dispatch.h"

// Module bits of bcm_init_selective's mask.
enum : uint32_t {
    BCM_MODULE_PORT = 0x1,
    BCM_MODULE_L2 = 0x2,
    BCM_MODULE_VLAN = 0x4,
    BCM_MODULE_TRUNK = 0x8,
    BCM_MODULE_COSQ = 0x10,
    BCM_MODULE_MCAST = 0x20,
    BCM_MODULE_LINKSCAN = 0x40,
    BCM_MODULE_STAT = 0x80,
    BCM_MODULE_FILTER = 0x100,
    BCM_MODULE_DIFFSERV = 0x200,
    BCM_MODULE_MIRROR = 0x400,
    BCM_MODULE_L3 = 0x800,
    BCM_MODULE_IPMC = 0x2000,
    BCM_MODULE_STG = 0x4000,
    BCM_MODULE_TX = 0x8000,
    BCM_MODULE_DMUX = 0x10000,
    BCM_MODULE_AUTH = 0x20000,
    BCM_MODULE_ALL = 0x1FFFFF,
};

enum : uint32_t {
    BCM_INFO_L3 = 0x4,
    BCM_INFO_IPMC = 0x8,
};

struct bcm_info_t {
    uint32_t vendor;
    uint32_t device;
    uint32_t revision;
    uint32_t capability;
};

// The IGMP snoop bit of the chip's snoop mask.
constexpr uint32_t BCM_SNOOP_IGMP = 0x1;

int bcm_clear(int unit);
int bcm_info_get(int unit, bcm_info_t* info);
int bcm_init_check(int unit);
int bcm_init_phy_addr_map(int unit, int* phy_addr);
int bcm_init_selective(int unit, uint32_t module_mask);
int bcm_igmp_snooping_init(int unit);
int bcm_igmp_snooping_enable_set(int unit, int enable);
int bcm_igmp_snooping_enable_get(int unit, int* enable);

int bcm_robo_clear(int unit);
int bcm_robo_info_get(int unit, bcm_info_t* info);
int bcm_robo_init(int unit);
int bcm_robo_init_check(int unit);
int bcm_robo_init_phy_addr_map(int unit, int* phy_addr);
int bcm_robo_init_selective(int unit, uint32_t module_mask);
int bcm_robo_igmp_snooping_init(int unit);
int bcm_robo_igmp_snooping_enable_set(int unit, int enable);
int bcm_robo_igmp_snooping_enable_get(int unit, int* enable);

// The unit's "bcm_config_lock" (created on first use): 0 or -2.
int _bcm_robo_config_lock_init(int unit);
// The lock itself, null before the unit's first initialisation.
sal_mutex_t bcm_robo_config_lock(int unit);
// bcm_l2_detach then bcm_linkscan_detach; the first failure or 0.
int _bcm_robo_modules_detach(int unit);

// Tests: forget the initialised modules and snooping flags of every unit.
void bcm_robo_init_reset();

// Bringing a unit's switch API into service, and the unit-wide operations
// that belong to no feature family.
#include "switchapi/init.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "core/helpers.h"
#include "switchapi/auth.h"
#include "switchapi/cosq.h"
#include "switchapi/l2.h"
#include "switchapi/link.h"
#include "switchapi/mcast.h"
#include "switchapi/mirror.h"
#include "switchapi/port.h"
#include "switchapi/robo_unit.h"
#include "switchapi/stat.h"
#include "switchapi/stg.h"
#include "switchapi/trunk.h"
#include "switchapi/tx.h"
#include "switchapi/vlan.h"

namespace {

// Brings a unit's feature modules up in a fixed order, records which ones succeeded, and resets or
// describes the unit afterwards. bcm_robo_init picks the modules from the chip's features,
// switches link scanning off and hands the mask to bcm_init_selective, which walks the modules
// table. bcm_robo_clear walks a second table with the same row type. The units array carries state
// between calls: the finished modules, the configuration lock and the snooping flag. The IGMP get
// and set calls need bcm_robo_igmp_snooping_init first.
struct unit_state {
    uint32_t init_done;  // modules whose init succeeded at least once
    // Null until the unit is first initialised; later initialisations keep the same mutex.
    sal_mutex_t config_lock;
    int igmp_snoop_init;
};
unit_state units[BCM_UNITS_MAX];

// One row of either step table. A negative result from init counts as failure.
struct module_init {
    uint32_t bit;
    const char* label;
    int (*init)(int unit);
};

// Module inits in the order bcm_init_selective runs them.
int port_init(int unit) { return bcm_port_init(unit); }
// Calls the public bcm_l2_init, so the step goes through BCM_DISPATCH instead of naming the chip
// function.
int l2_init(int unit) { return bcm_l2_init(unit); }
int stg_init(int unit) { return bcm_stg_init(unit); }
int vlan_init(int unit) { return bcm_vlan_init(unit); }
int trunk_init(int unit) { return bcm_trunk_init(unit); }
int cosq_init(int unit) { return bcm_cosq_init(unit); }
int mcast_init(int unit) { return bcm_mcast_init(unit); }
int linkscan_init(int unit) { return bcm_linkscan_init(unit); }
int stat_init(int unit) { return bcm_stat_init(unit); }
int diffserv_init(int unit) { return bcm_diffserv_init(unit); }
int mirror_init(int unit) { return bcm_mirror_init(unit); }
int tx_init(int unit) { return bcm_tx_init(unit); }
int auth_init(int unit) { return bcm_auth_init(unit); }

// Row order is run order, and it differs from bit order: STG (0x4000) runs third, ahead of VLAN
// (0x4). A mask bit without a row here is passed over.
constexpr module_init modules[] = {
    {BCM_MODULE_PORT, "PORT", port_init},
    {BCM_MODULE_L2, "L2", l2_init},
    {BCM_MODULE_STG, "STG", stg_init},
    {BCM_MODULE_VLAN, "VLAN", vlan_init},
    {BCM_MODULE_TRUNK, "TRUNK", trunk_init},
    {BCM_MODULE_COSQ, "COSQ", cosq_init},
    {BCM_MODULE_MCAST, "MCAST", mcast_init},
    {BCM_MODULE_LINKSCAN, "LINKSCAN", linkscan_init},
    {BCM_MODULE_STAT, "STAT", stat_init},
    {BCM_MODULE_DIFFSERV, "DIFFSERV", diffserv_init},
    {BCM_MODULE_MIRROR, "MIRROR", mirror_init},
    {BCM_MODULE_TX, "TX", tx_init},
    {BCM_MODULE_AUTH, "AUTH", auth_init},
};

// Steps of bcm_clear, with the labels of its failure message.
int port_clear(int unit) { return bcm_port_clear(unit); }
int l2_clear(int unit) { return bcm_l2_clear(unit); }
int stg_clear(int unit) { return bcm_stg_clear(unit); }

// From VLAN onward the rows reuse the init functions, so clearing those modules means initialising
// them again. The bit is 0 because bcm_robo_clear tests no mask.
constexpr module_init clear_steps[] = {
    {0, "port", port_clear},   {0, "L2", l2_clear},         {0, "STG", stg_clear},
    {0, "VLAN", vlan_init},    {0, "trunk", trunk_init},    {0, "COSQ", cosq_init},
    {0, "MCast", mcast_init},  {0, "mirror", mirror_init},  {0, "AUTH", auth_init},
};

}  // namespace

// Gives a port its PHY address and maps the address back to the port, in the
// PHY information the chip layer keeps (switchapi/port_phy.cpp).
int bcm_robo_phy_addr_assign(int unit, int port, int phy_addr);

// Indexes units without a range check, so callers validate the unit first.
int _bcm_robo_config_lock_init(int unit) {
    if (units[unit].config_lock == nullptr) {
        units[unit].config_lock = sal_mutex_create("bcm_config_lock");
        if (units[unit].config_lock == nullptr) return BCM_E_MEMORY;
    }
    return BCM_E_NONE;
}

// Null has two meanings here: the unit is out of range, or its lock has not been created yet.
sal_mutex_t bcm_robo_config_lock(int unit) {
    if (unit < 0 || unit >= BCM_UNITS_MAX) return nullptr;
    return units[unit].config_lock;
}

int _bcm_robo_modules_detach(int unit) {
    int rv = bcm_l2_detach(unit);
    if (rv < 0) return rv;
    rv = bcm_linkscan_detach(unit);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_init(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    int rv = _bcm_robo_config_lock_init(unit);
    if (rv < 0) return rv;

    uint32_t mask = BCM_MODULE_ALL;
    // DIFFSERV goes together with FILTER when the chip lacks the filter feature. Trimming matters
    // because bcm_robo_init_selective stops at the first negative result, BCM_E_UNAVAIL included,
    // and the modules after it would not start.
    if (!soc_feature(unit, soc_feature_filter)) mask &= ~(BCM_MODULE_FILTER | BCM_MODULE_DIFFSERV);
    if (!soc_feature(unit, soc_feature_l3)) mask &= ~BCM_MODULE_L3;
    if (!soc_feature(unit, soc_feature_ip_mcast)) mask &= ~BCM_MODULE_IPMC;
    if (!soc_feature(unit, soc_feature_dmux)) mask &= ~BCM_MODULE_DMUX;
    if (!soc_feature(unit, soc_feature_auth)) mask &= ~BCM_MODULE_AUTH;
    // This test is the other way round from those above: having the feature removes the module.
    if (soc_feature(unit, soc_feature_no_stat_mib)) mask &= ~BCM_MODULE_STAT;

    bcm_linkscan_enable_set(unit, 0);  // quiet while the modules start
    rv = bcm_init_selective(unit, mask);
    // On failure link scanning stays off, since the line that turns it on again is not reached.
    if (rv < 0) return rv;
    bcm_linkscan_enable_set(unit, 25000);

    const soc_info_t& si = SOC_INFO(unit);
    bcm_pbmp_t sw_pbm = si.fe.bitmap | si.ge.bitmap;
    rv = bcm_linkscan_mode_set_pbm(unit, sw_pbm, 1);
    // Failing to set the scan mode is only a warning; the unit still comes up and rv is
    // overwritten below.
    if (rv < 0) {
        char buf[20];
        soc_cm_debug(DK_WARN, "Init Failed to set SW link scanning: PBM=%s: %s\n",
                     util_format_u64_hex(SOC_PBMP_WORD_GET(sw_pbm, 0), SOC_PBMP_WORD_GET(sw_pbm, 1), buf),
                     bcm_errmsg(rv));
    }

    for (int port = 0; port < 64; port++) {
        // Covers the Ethernet ports alone; other port numbers are skipped. The STG module has to
        // be up by now, which the call above took care of.
        if (!SOC_PBMP_MEMBER(si.ether.bitmap, port)) continue;
        rv = bcm_stg_stp_set(unit, 1, port, 4);  // forwarding in the default group
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

int bcm_robo_init_selective(int unit, uint32_t module_mask) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    int rv = _bcm_robo_config_lock_init(unit);
    if (rv < 0) return rv;
    for (const module_init& m : modules) {
        // Kept in 32 bits so that the unsigned subtraction below survives a counter wrap: from
        // 0xFFFFFFF0 to 0x10 gives 32 usec.
        uint32_t start = sal_time_usecs();
        if (!(module_mask & m.bit)) continue;
        rv = m.init(unit);
        // Modules that finished before the failure keep their bits in init_done; nothing is rolled
        // back.
        if (rv < 0) return rv;
        units[unit].init_done |= m.bit;
        soc_cm_debug(DK_VERBOSE, "bcm_init: %s took %d usec\n", m.label, static_cast<int>(sal_time_usecs() - start));
    }
    return BCM_E_NONE;
}

int bcm_robo_init_check(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // The result is a mask, not a status: with PORT and L2 done it is 0x3, and 0 means no module
    // has been initialised. Only a negative value is an error.
    return static_cast<int>(units[unit].init_done);
}

// phy_addr is indexed by port number, so it must reach up to the highest Ethernet port. Entries of
// ports outside the bitmap are not read.
int bcm_robo_init_phy_addr_map(int unit, int* phy_addr) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (phy_addr == nullptr) return BCM_E_PARAM;
    const soc_ptype_t& e = SOC_INFO(unit).ether;
    // A negative or inverted range means there are no Ethernet ports, so there is nothing to map
    // and that is success.
    if (e.min < 0 || e.min > e.max) return BCM_E_NONE;
    // Every address must fit the 64-entry address map before any is taken.
    for (int port = e.min; port <= e.max; port++) {
        if (!SOC_PBMP_MEMBER(e.bitmap, port)) continue;
        if (phy_addr[port] < 0 || phy_addr[port] > 63) return BCM_E_PARAM;
    }
    for (int port = e.min; port <= e.max; port++) {
        if (!SOC_PBMP_MEMBER(e.bitmap, port)) continue;
        int rv = bcm_robo_phy_addr_assign(unit, port, phy_addr[port]);
        // A failure here leaves the ports before this one with their new addresses.
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

int bcm_robo_info_get(int unit, bcm_info_t* info) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (info == nullptr) return BCM_E_PARAM;
    // The identifiers come from the driver's own record, not from a register read at this point.
    const soc_driver_t* drv = SOC_CONTROL(unit)->chip_driver;
    info->vendor = drv->pci_vendor;
    info->device = drv->pci_device;
    info->revision = drv->pci_revision;
    // Starts from zero so that no bits of the caller's survive; a chip with both features ends at
    // 0x4 | 0x8 = 0xC.
    info->capability = 0;
    if (soc_feature(unit, soc_feature_l3)) info->capability |= BCM_INFO_L3;
    if (soc_feature(unit, soc_feature_ip_mcast)) info->capability |= BCM_INFO_IPMC;
    return BCM_E_NONE;
}

int bcm_robo_clear(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    for (const module_init& m : clear_steps) {
        int rv = m.init(unit);
        // A step the chip does not offer is skipped, while any other failure ends the sequence
        // with the remaining steps not run. init_done is left as it was.
        if (rv < 0 && rv != BCM_E_UNAVAIL) {
            soc_cm_debug(DK_ERR, "bcm_clear %d: %s failed %d. %s\n", unit, m.label, rv, bcm_errmsg(rv));
            return rv;
        }
    }
    return BCM_E_NONE;
}

int bcm_robo_igmp_snooping_init(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_igmp_snooping_init()..\n");
    // Set before the feature test, so on a chip without IGMP snooping the later calls answer
    // BCM_E_UNAVAIL and not BCM_E_INIT.
    units[unit].igmp_snoop_init = 1;
    if (!soc_feature(unit, soc_feature_igmp_ip)) return BCM_E_UNAVAIL;
    uint32_t mask = 0;
    int rv = DRV_SERVICES(unit)->snoop_get(unit, &mask);
    if (rv < 0) return rv;
    // Besides preparing the calls below, this turns snooping on. The mask is read first so that
    // the chip's other snoop bits are kept: 0x6 becomes 0x7.
    rv = DRV_SERVICES(unit)->snoop_set(unit, mask | BCM_SNOOP_IGMP);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_igmp_snooping_enable_set(int unit, int enable) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!units[unit].igmp_snoop_init) return BCM_E_INIT;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_igmp_snooping_enable_set()..\n");
    if (!soc_feature(unit, soc_feature_igmp_ip)) return BCM_E_UNAVAIL;
    uint32_t mask = 0;
    int rv = DRV_SERVICES(unit)->snoop_get(unit, &mask);
    if (rv < 0) return rv;
    bool on = (mask & BCM_SNOOP_IGMP) != 0;
    // Any non-zero enable counts as on. If the chip is already in the wanted state, the write is
    // left out.
    if (on == (enable != 0)) return BCM_E_NONE;
    // Changes the IGMP bit alone: disabling with mask 0x5 writes 0x4.
    mask = enable ? (mask | BCM_SNOOP_IGMP) : (mask & ~BCM_SNOOP_IGMP);
    rv = DRV_SERVICES(unit)->snoop_set(unit, mask);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_igmp_snooping_enable_get(int unit, int* enable) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // Checked before the pointer, so a null enable on an uninitialised unit gives BCM_E_INIT.
    if (!units[unit].igmp_snoop_init) return BCM_E_INIT;
    if (enable == nullptr) return BCM_E_PARAM;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_igmp_snooping_enable_get()..\n");
    if (!soc_feature(unit, soc_feature_igmp_ip)) return BCM_E_UNAVAIL;
    uint32_t mask = 0;
    int rv = DRV_SERVICES(unit)->snoop_get(unit, &mask);
    if (rv < 0) return rv;
    *enable = (mask & BCM_SNOOP_IGMP) ? 1 : 0;
    return BCM_E_NONE;
}

// Afterwards bcm_robo_init_check answers 0 and the snooping get and set calls answer BCM_E_INIT
// until snooping is initialised again. The chip itself is not touched.
void bcm_robo_init_reset() {
    for (unit_state& u : units) {
        u.init_done = 0;
        u.igmp_snoop_init = 0;
        // The lock lives on: this lock is never destroyed.
    }
}

// The wrappers pass BCM_DISPATCH the operation name without its bcm_ prefix. Code in this file
// uses them too: bcm_robo_init reaches the module loop through bcm_init_selective.
int bcm_clear(int unit) { return BCM_DISPATCH(clear, unit); }
int bcm_info_get(int unit, bcm_info_t* info) { return BCM_DISPATCH(info_get, unit, info); }
int bcm_init_check(int unit) { return BCM_DISPATCH(init_check, unit); }
int bcm_init_phy_addr_map(int unit, int* phy_addr) { return BCM_DISPATCH(init_phy_addr_map, unit, phy_addr); }
int bcm_init_selective(int unit, uint32_t module_mask) { return BCM_DISPATCH(init_selective, unit, module_mask); }
int bcm_igmp_snooping_init(int unit) { return BCM_DISPATCH(igmp_snooping_init, unit); }
int bcm_igmp_snooping_enable_set(int unit, int enable) { return BCM_DISPATCH(igmp_snooping_enable_set, unit, enable); }
int bcm_igmp_snooping_enable_get(int unit, int* enable) { return BCM_DISPATCH(igmp_snooping_enable_get, unit, enable); }

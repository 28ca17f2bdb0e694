// PHY register access through the unit's chip driver and polling time-outs.
#include "chip/miim.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/sal.h"

namespace {

// Units below the switch classes have no MII path: accesses answer 0
// without touching anything.
bool has_miim(int unit) { return (SOC_INFO(unit).chip & ~uint32_t(SOC_CLASS_BCM5324 - 1)) != 0; }

}  // namespace

// On a unit without an MII path this returns success and leaves *phy_rd_data as it was, so a
// caller that uses the value must initialise it first, as soc_miim_modify does.
int soc_miim_read(int unit, uint8_t phy_id, uint8_t phy_reg_addr, uint16_t* phy_rd_data) {
    SOC_ASSERT(!sal_int_context(), "miim.c");
    SOC_ASSERT(phy_rd_data, "miim.c");
    if (!has_miim(unit)) return SOC_E_NONE;
    return DRV_SERVICES(unit)->miim_read(unit, phy_id, phy_reg_addr, phy_rd_data);
}

int soc_miim_write(int unit, uint8_t phy_id, uint8_t phy_reg_addr, uint16_t phy_wr_data) {
    SOC_ASSERT(!sal_int_context(), "miim.c");
    if (!has_miim(unit)) return SOC_E_NONE;
    return DRV_SERVICES(unit)->miim_write(unit, phy_id, phy_reg_addr, phy_wr_data);
}

// Bits set in phy_mask come from phy_data and the others keep what was read: 0x1234 with data
// 0x00ff and mask 0x0f0f becomes 0x1030 | 0x000f = 0x103f. An unchanged value costs no write.
int soc_miim_modify(int unit, uint8_t phy_id, uint8_t phy_reg_addr, uint16_t phy_data, uint16_t phy_mask) {
    uint16_t old = 0;
    int rv = soc_miim_read(unit, phy_id, phy_reg_addr, &old);
    if (rv < 0) return rv;
    const uint16_t val = uint16_t((old & ~phy_mask) | (phy_data & phy_mask));
    if (val == old) return SOC_E_NONE;
    return soc_miim_write(unit, phy_id, phy_reg_addr, val);
}

// Both returns give SOC_E_UNAVAIL, so *phy_rd_data is not filled whether or not the unit has the
// feature.
int soc_miimc45_read(int unit, uint8_t phy_id, uint8_t phy_devad, uint16_t phy_reg_addr, uint16_t* phy_rd_data) {
    SOC_ASSERT(!sal_int_context(), "miim.c");
    SOC_ASSERT(phy_rd_data, "miim.c");
    soc_cm_debug(DK_MIIM, "soc_miimc45_read: id=0x%02x phy_devad=0x%02x addr=0x%02x\n", phy_id, phy_devad,
                 phy_reg_addr);
    // No unit of this family reaches clause-45 registers.
    if (!soc_feature(unit, soc_feature_phy_cl45)) return SOC_E_UNAVAIL;
    return SOC_E_UNAVAIL;
}

int soc_miimc45_write(int unit, uint8_t phy_id, uint8_t phy_devad, uint16_t phy_reg_addr, uint16_t phy_wr_data) {
    SOC_ASSERT(!sal_int_context(), "miim.c");
    soc_cm_debug(DK_MIIM, "soc_miimc45_write: id=0x%02x phy_devad=0x%02x addr=0x%02x data=0x%04x\n", phy_id,
                 phy_devad, phy_reg_addr, phy_wr_data);
    if (!soc_feature(unit, soc_feature_phy_cl45)) return SOC_E_UNAVAIL;
    return SOC_E_UNAVAIL;
}

int soc_miimc45_modify(int unit, uint8_t phy_id, uint8_t phy_devad, uint16_t phy_reg_addr, uint16_t phy_data,
                       uint16_t phy_mask) {
    uint16_t old = 0;
    int rv = soc_miimc45_read(unit, phy_id, phy_devad, phy_reg_addr, &old);
    if (rv < 0) return rv;
    const uint16_t val = uint16_t((old & ~phy_mask) | (phy_data & phy_mask));
    if (val == old) return SOC_E_NONE;
    return soc_miimc45_write(unit, phy_id, phy_devad, phy_reg_addr, val);
}

void soc_timeout_init(soc_timeout_t* to, uint32_t usec, int min_polls) {
    to->expire = 0;
    to->usec = usec;
    to->min_polls = min_polls;
    to->polls = 1;
    to->exp_delay = 1;
}

int soc_timeout_check(soc_timeout_t* to) {
    if (to->min_polls >= 0) {
        // polls starts at 1 and is raised before the test, so with min_polls 3 the first check
        // just returns and the second starts the clock. Neither of them sleeps.
        if (int(++to->polls) < to->min_polls) return 0;
        // The clock starts now: a wait always gets one more poll.
        to->min_polls = -1;
        to->expire = sal_time_usecs() + to->usec;
        to->exp_delay = 1;
        return 0;
    }
    // The signed difference keeps the test right when the 32-bit microsecond count wraps; this
    // needs usec below 2^31.
    if (int32_t(sal_time_usecs() - to->expire) >= 0) return 1;
    sal_usleep(to->exp_delay);
    to->exp_delay *= 2;
    // The sleep doubles up to a tenth of the time-out: for usec 1000 it runs 1, 2, 4 and so on to
    // 64, then stays at 100. Below 10 the cap is 0, hence the floor of 1.
    if (to->exp_delay > to->usec / 10) to->exp_delay = to->usec / 10;
    if (to->exp_delay == 0) to->exp_delay = 1;
    return 0;
}

// Until the clock starts, expire holds no real time, so the answer is 0.
uint32_t soc_timeout_elapsed(soc_timeout_t* to) {
    if (to->min_polls >= 0) return 0;
    return sal_time_usecs() - (to->expire - to->usec);
}

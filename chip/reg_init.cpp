// The register programming of chip initialisation: reset, register init,
// the BCM5324's flow-control set-up and PHY scan off (chip functions entry
// 0), and the forwarding set-up of every port.
#include <initializer_list>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/mem.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"

namespace {

// Brings a chip from reset to forwarding through short lists of field values. reg_update keeps the
// fields it is not given, reg_put zeroes them, and reset_poll waits for a reset bit to clear; all
// three go through the unit's service table, so the driver must be attached first. The class masks
// choose which register and field names a chip uses for the same job. Some steps pass failures on
// and others drop them, so the return value of a set-up function does not always cover each write
// in it.
struct FieldValue {
    uint32_t field;
    uint32_t value;
};

// Read a register, change fields, write it back; the first negative result ends it.
// A register the unit's driver lacks (a chip running on the default
// driver) answers -16 instead of stopping the system.
int reg_update(int unit, uint32_t reg, int port, std::initializer_list<FieldValue> fields) {
    // Must come before the address lookup, because drv_reg_addr asserts on a register that is not
    // valid.
    if (!SOC_REG_IS_VALID(unit, reg)) return SOC_E_UNAVAIL;
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t addr = sv->reg_addr(unit, reg, port, 0);
    int len = sv->reg_length_get(unit, reg);
    uint32_t val[2] = {0, 0};
    int rv = sv->reg_read(unit, addr, val, len);
    if (rv < 0) return rv;
    for (const FieldValue& f : fields) {
        uint32_t v = f.value;
        // The changes collect in val and reach the chip in one write at the end, so a field that
        // fails leaves the register untouched.
        if ((rv = sv->reg_field_set(unit, reg, val, f.field, &v)) < 0) return rv;
    }
    return sv->reg_write(unit, addr, val, len);
}

// Build a register from zero and write it.
int reg_put(int unit, uint32_t reg, int port, std::initializer_list<FieldValue> fields) {
    if (!SOC_REG_IS_VALID(unit, reg)) return SOC_E_UNAVAIL;
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t addr = sv->reg_addr(unit, reg, port, 0);
    int len = sv->reg_length_get(unit, reg);
    // There is no read, so every field not listed is written as 0; an empty list clears the whole
    // register.
    uint32_t val[2] = {0, 0};
    for (const FieldValue& f : fields) {
        uint32_t v = f.value;
        sv->reg_field_set(unit, reg, val, f.field, &v);
    }
    return sv->reg_write(unit, addr, val, len);
}

// Poll a self-clearing bit; the reset counts as done after 100,000 reads.
int reset_poll(int unit, uint32_t reg, uint32_t field) {
    if (!SOC_REG_IS_VALID(unit, reg)) return SOC_E_UNAVAIL;
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t addr = sv->reg_addr(unit, reg, 0, 0);
    int len = sv->reg_length_get(unit, reg);
    // Running out of reads ends the loop just as a cleared bit does, and both return success. Only
    // a failed read is reported.
    for (int i = 0; i < 100000; i++) {
        uint32_t val[2] = {0, 0};
        int rv = sv->reg_read(unit, addr, val, len);
        if (rv < 0) {
            sal_sleep(3);
            return rv;
        }
        uint32_t bit = 0;
        sv->reg_field_get(unit, reg, val, field, &bit);
        if (!bit) break;
    }
    return SOC_E_NONE;
}

}  // namespace

// Programs the thresholds one register at a time. The first failure returns at once, and the
// registers already written keep their new values.
int bcm5324_flow_control_init(int unit) {
    const uint32_t chip = SOC_INFO(unit).chip;
    int rv;
    if ((rv = reg_update(unit, FCON_FLOWMIXr, 0,
                         {{EN_MCAST_DROPf, 1}, {EN_UCAST_DROPf, 1}, {EN_TXQ_PAUSEf, 1}, {EN_RX_DROPf, 0},
                          {EN_RX_PAUSEf, 0}})) < 0) {
        return rv;
    }
    if ((rv = reg_update(unit, FCON_RX_FCON_CTRLr, 0, {{EN_UNPAUSE_HDLf, 0}})) < 0) return rv;
    if ((rv = reg_update(unit, FCON_GLOB_TH_CTRL_2r, 0, {{FCON_GLOB_DROP_THf, 0xe7}, {FCON_GLOB_MCDROP_THf, 0xe7}})) <
        0) {
        return rv;
    }
    // The global thresholds are staggered: hysteresis 153, pause 163 and, from the register
    // before, drop 231. The per-queue values below follow the same order with 7, 11 and 46.
    if ((rv = reg_update(unit, FCON_GLOB_TH_CTRL_1r, 0, {{FCON_GLOB_PAUSE_THf, 0xa3}, {FCON_GLOB_HYST_THf, 0x99}})) <
        0) {
        return rv;
    }
    for (uint32_t reg : {FCON_Q0_100_TH_CTRL_2r, FCON_Q1_100_TH_CTRL_2r, FCON_Q2_100_TH_CTRL_2r, FCON_Q3_100_TH_CTRL_2r}) {
        if ((rv = reg_update(unit, reg, 0, {{BT100_DROP_THRSf, 0x2e}})) < 0) return rv;
    }
    for (uint32_t reg : {FCON_Q0_100_TH_CTRL_1r, FCON_Q1_100_TH_CTRL_1r, FCON_Q2_100_TH_CTRL_1r, FCON_Q3_100_TH_CTRL_1r}) {
        if ((rv = reg_update(unit, reg, 0, {{BT100_PAUS_THRSf, 0x0b}, {BT100_HYST_THRSf, 7}})) < 0) return rv;
    }
    if ((rv = reg_update(unit, FCON_MISC_TXFLOW_CTRLr, 0, {{RESERVE_BLANCEf, 1}, {TOTAL_1QTH_DROPf, 0xe7}})) < 0) {
        return rv;
    }
    // Bits 15-12 are RUNOFF from revision 1 on.
    const uint32_t runoff = (chip & SOC_CLASS_BCM5324_A1) ? RUNOFFf : RESERVED_Rf;
    // The field id differs by revision because a descriptor may know these bits under only one of
    // the two names, and a field the register lacks makes drv_reg_field_set assert.
    return reg_update(unit, FCON_RSRV_BUFNUMr, 0, {{RXBASE_RESV_BUFNUMf, 8}, {runoff, 4}});
}

// Only the final PHY scan step decides the result; the class-specific step before it may fail
// unnoticed.
int soc_robo_misc_init(int unit) {
    const uint32_t chip = SOC_INFO(unit).chip;
    if (chip & SOC_CLASS_BCM5324) {
        bcm5324_flow_control_init(unit);  // its result is not the init's
    } else if (chip & SOC_CLASS_BCM5396) {
        reg_update(unit, EXTPHY_SCAN_CTLr, 0, {{PHY_SCAN_ENf, 1}});
    }
    if (chip & 0x6ca00000u) {
        // The inner mask leaves out just 0x00800000 of the outer one, so that class alone turns
        // scanning off through EXTPHY_SCAN_CTL.
        if (chip & 0x6c200000u) return reg_update(unit, PHYSCAN_CTLr, 0, {{EN_PHY_SCANf, 0}});
        return reg_update(unit, EXTPHY_SCAN_CTLr, 0, {{PHY_SCAN_ENf, 0}});
    }
    return SOC_E_NONE;
}

namespace {
int robo_noop() { return 0; }
}  // namespace

// The entries are positional, and the set-up must stay first; the other four do nothing and report
// success.
const soc_functions_t soc_robo_drv_funs = {soc_robo_misc_init, robo_noop, robo_noop, robo_noop, robo_noop};

int soc_chip_reset(int unit) {
    // With the property unset the default of 0 lets the reset go ahead.
    if (soc_property_get(unit, "soc_skip_reset", 0)) return SOC_E_NONE;
    const uint32_t chip = SOC_INFO(unit).chip;
    int rv;
    if (chip & 0x24000000u) {
        if ((rv = reg_update(unit, CHIP_RST_CTLr, 0, {{RST_CHIPf, 1}})) < 0) return rv;
        // The write only starts the reset. Polling the same bit keeps the caller from programming
        // registers while the chip is still resetting.
        return reset_poll(unit, CHIP_RST_CTLr, RST_CHIPf);
    }
    if (chip & 0x12000000u) {
        // Both bits go out in one write, but only SOFTWARE_RESET is polled for completion.
        if ((rv = reg_update(unit, WATCH_DOG_CTRLr, 0, {{EN_HW_RESETf, 1}, {SOFTWARE_RESETf, 1}})) < 0) return rv;
        return reset_poll(unit, WATCH_DOG_CTRLr, SOFTWARE_RESETf);
    }
    return SOC_E_NONE;
}

// Results of the single writes are ignored and the function returns success, so a register the
// chip lacks is passed over and the rest still gets programmed.
int soc_chip_reg_init(int unit) {
    const uint32_t chip = SOC_INFO(unit).chip;
    reg_update(unit, SWMODEr, 0, {{SW_FWDG_ENf, 1}, {SW_FWDG_MODEf, 1}});
    const int cpu = SOC_INFO(unit).cmic_port;
    // Only the unit chosen as switch device has its management port brought up; on the other units
    // of the listed classes the same registers are cleared.
    if (unit == soc_cm_switch_dev) {
        // The management port: forced up at 100 Mbit/s full duplex, taking
        // unicast, multicast and broadcast.
        if (chip & SOC_CLASS_BCM5324) {
            reg_put(unit, STS_OVERRIDE_P24r, cpu, {{MII_SW_ORf, 1}, {MII_SPDf, 1}, {MII_FDXf, 1}, {MII_LINKf, 1}});
        } else if (chip & 0xb7800000u) {
            reg_put(unit, STS_OVERRIDE_IMPr, cpu, {{MII_SW_ORf, 1}, {DUPLX_MODEf, 1}, {LINK_STSf, 1}, {SPEED_Rf, 1}});
        } else if (chip & 0x48000000u) {
            reg_put(unit, STS_OVERRIDE_IMPr, cpu, {{SW_ORDf, 1}, {DUPLX_MODEf, 1}, {LINK_STSf, 1}, {GIGA_SPEEDf, 1}});
        }
        reg_put(unit, MII_PCTLr, cpu, {{MIRX_UC_ENf, 1}, {MIRX_MC_ENf, 1}, {MIRX_BC_ENf, 1}});
    } else if (chip & SOC_CLASS_BCM5324) {
        // The empty list writes zero, which removes any forced link state.
        reg_put(unit, STS_OVERRIDE_P24r, 24, {});
        reg_put(unit, MII_PCTLr, cpu, {});
    } else if (chip & 0x25800000u) {
        reg_put(unit, STS_OVERRIDE_IMPr, cpu, {});
        reg_put(unit, MII_PCTLr, cpu, {});
    }
    reg_put(unit, GMNGCFGr, 0, {{FRM_MNGPf, 2}, {RXBPDU_ENf, 1}});
    if (chip & SOC_CLASS_BCM5324) {
        // Without a switch device the unit stands in for itself. If the chosen device has no
        // control record, the next line falls back to this unit's own management port.
        const int sw = soc_cm_switch_dev >= 0 ? soc_cm_switch_dev : unit;
        reg_update(unit, MNGPIDr, 0, {{PORT_IDf, uint32_t(soc_control[sw] ? SOC_INFO(sw).cmic_port : cpu)}});
    }
    return SOC_E_NONE;
}

int soc_port_forward_init(int unit) {
    const soc_info_t& si = SOC_INFO(unit);
    const uint32_t chip = si.chip;
    int rv = SOC_E_NONE;
    if (chip & 0x93000000u) {
        // Done before any port is touched; a failure here leaves all ports as they were.
        if ((rv = reg_update(unit, WATCH_DOG_CTRLr, 0, {{EN_RST_REGFILEf, 1}})) < 0) return rv;
    }
    for (int port = 0; port < 64; port++) {
        // Ports outside the Ethernet bitmap, such as a management port not listed there, are
        // skipped.
        if (!SOC_PBMP_MEMBER(si.ether.bitmap, port)) continue;
        const bool ge = SOC_PBMP_MEMBER(si.ge.bitmap, port);
        uint32_t reg, field;
        // Picks the control register and its state field by chip class and port speed. Both must
        // come from the same branch, since the field has to exist in the register it is set in.
        if (chip & 0x6c200000u) {
            reg = ge ? G_PCTLr : TH_PCTLr;
            field = ge ? G_MISTP_STATEf : MISTP_STATEf;
        } else if (chip & 0x13800000u) {
            reg = ge ? G_PCTLr : MII_PCTLr;
            field = ge ? G_MISTP_STATEf : ((chip & SOC_CLASS_BCM5396) ? MII_MISTP_STATEf : STP_STSf);
        } else if (chip & SOC_CLASS_BCM5395) {
            // This class has a register choice for gigabit ports only, so its other ports keep
            // their state.
            if (!ge) continue;
            reg = G_PCTLr;
            field = G_MISTP_STATEf;
        } else {
            continue;
        }
        // Forwarding.
        if ((rv = reg_update(unit, reg, reg == MII_PCTLr ? 0 : port, {{field, 5}})) < 0) return rv;
    }
    // Reached only when each port update succeeded, as a failure inside the loop returns at once.
    rv = reg_update(unit, SWMODEr, 0, {{SW_FWDG_ENf, 1}, {SW_FWDG_MODEf, 1}});
    if (chip & SOC_CLASS_BCM5395) {
        // This write bypasses reg_update, so it needs its own validity check before the address
        // lookup.
        if (SOC_REG_IS_VALID(unit, LED_FUNC1_CTLr)) {
            // Two words, because drv_reg_write reads a second one when the length is above 4. The
            // value replaces the whole register without a read.
            uint32_t v[2] = {0x4320, 0};
            const drv_services_t* sv = DRV_SERVICES(unit);
            rv = sv->reg_write(unit, sv->reg_addr(unit, LED_FUNC1_CTLr, 0, 0), v,
                               sv->reg_length_get(unit, LED_FUNC1_CTLr));
        }
    }
    if (chip & SOC_CLASS_BCM5324) {
        uint32_t key[3] = {0, 0, 0};
        rv = DRV_SERVICES(unit)->mem_delete(unit, DRV_MEM_MARL, key, DRV_MEM_OP_DELETE_ALL);
    }
    // Positive results are turned into plain success.
    return rv < 0 ? rv : SOC_E_NONE;
}

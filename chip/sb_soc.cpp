/*
 * Identifies, resets and flags one backplane core through register accesses routed by its unit
 * number. Attach builds a handle and settles the bus type, and the other calls take that handle
 * and reach the core's registers through R and W. Resetting a core first runs the disable
 * sequence, then brings it up in steps whose order matters. Nothing here locks, so
 * read-modify-write calls on one unit must not overlap.
 */
#include "chip/sb_soc.h"

#include <cstring>

#include "board/sbutils.h"
#include "chip/cm.h"
#include "core/sal.h"
#include "platform/hw.h"

namespace {

constexpr uint32_t PCI_CFG_STATUS = 0x04, PCI_CFG_SVID = 0x2C, PCI_SPROM_CONTROL = 0x88;
constexpr uint32_t PCI_STAT_TA = 0x08000000u;
// The waits of this copy are short busy loops. A core that never
// acknowledges would hold them for ever; past this many polls it is taken
// to be wedged and the sequence goes on.
constexpr int kPolls = 1000;

#define SB_SOC_ASSERT(cond) ((cond) ? (void)0 : sal_user_assert_fail(#cond, "sbutils", __LINE__))

uint32_t R(sb_soc_handle* sbh, uint32_t off) { return sb_soc_reg_read(sbh->unit, off); }
void W(sb_soc_handle* sbh, uint32_t off, uint32_t v) { sb_soc_reg_write(sbh->unit, off, v); }

// A short busy wait.
void spin() { sal_udelay(1); }

}  // namespace

// Only the low 12 bits of the offset count, so 0x18001F98 reads offset 0xF98. A mapped base takes
// precedence over the read vector; with no device or no way to read, the answer is all ones.
uint32_t sb_soc_reg_read(int unit, uint32_t off) {
    cm_device* d = soc_cm_device(unit);
    off &= 0xFFF;
    if (!d) return 0xFFFFFFFFu;
    if (d->vectors.base_address) return hw_read32(d->vectors.base_address + off);
    return d->vectors.read ? d->vectors.read(d, off) : 0xFFFFFFFFu;
}

// A write with no device, or with neither a mapped base nor a write vector, is dropped silently.
void sb_soc_reg_write(int unit, uint32_t off, uint32_t value) {
    cm_device* d = soc_cm_device(unit);
    off &= 0xFFF;
    if (!d) return;
    if (d->vectors.base_address) {
        hw_write32(d->vectors.base_address + off, value);
    } else if (d->vectors.write) {
        d->vectors.write(d, off, value);
    }
}

// The caller owns the handle and releases it with sb_soc_detach. Null means an unknown unit or a
// failed allocation.
sb_soc_handle* sb_soc_attach(uint32_t, int unit, uint32_t regs, uint32_t bustype) {
    cm_device* d = soc_cm_device(unit);
    if (!d) return nullptr;
    auto* sbh = static_cast<sb_soc_handle*>(sal_alloc(sizeof(sb_soc_handle), "sbutils"));
    if (!sbh) return nullptr;
    std::memset(sbh, 0, sizeof *sbh);
    sbh->chip = 0x4704;
    sbh->chip_rev = 0;
    sbh->unit = unit;
    sbh->regs = sbh->regs2 = regs;
    sbh->bus_type = bustype;
    // Must come after the unit and bus type are stored, since it uses both, and before the probe
    // below, which may change the bus type and so turn this call into a no-op.
    sb_soc_pci_abort_clear(sbh);
    // A core presented through the emulated configuration space answers all
    // ones here: it sits on the backplane.
    if (sbh->bus_type == PCI_BUS && d->vectors.pci_conf_read(d, PCI_SPROM_CONTROL) == 0xFFFFFFFFu)
        sbh->bus_type = SB_BUS;
    if (sbh->bus_type == PCI_BUS) {
        // One configuration word holds both ids: 0x042A14E4 gives vendor 0x14E4 and board type
        // 0x042A.
        uint32_t w = d->vectors.pci_conf_read(d, PCI_CFG_SVID);
        sbh->board_vendor = w & 0xFFFF;
        sbh->board_type = w >> 16;
    } else {
        sbh->bus_type = SB_BUS;
        sbh->board_vendor = 0x14E4;
        sbh->board_type = 0x42A;
    }
    return sbh;
}

void sb_soc_detach(sb_soc_handle* sbh) { sal_free(sbh); }
uint32_t sb_soc_chip(sb_soc_handle* sbh) { return sbh->chip; }
uint32_t sb_soc_chiprev(sb_soc_handle* sbh) { return sbh->chip_rev; }
uint32_t sb_soc_bustype(sb_soc_handle* sbh) { return sbh->bus_type; }
// The three identity getters split one register: 0x42438064 gives vendor 0x4243, core id 0x806 and
// revision 4.
uint32_t sb_soc_coreid(sb_soc_handle* sbh) { return (R(sbh, SBIDHIGH) >> 4) & 0xFFF; }
uint32_t sb_soc_corevendor(sb_soc_handle* sbh) { return R(sbh, SBIDHIGH) >> 16; }
uint32_t sb_soc_corerev(sb_soc_handle* sbh) { return R(sbh, SBIDHIGH) & 0xF; }

// Replaces the masked bits and returns the flags read back from the core. With mask and value both
// 0 it is a pure read. Value bits outside the mask are refused by the assertion.
uint32_t sb_soc_coreflags(sb_soc_handle* sbh, uint32_t mask, uint32_t val) {
    SB_SOC_ASSERT((mask & ~SBTML_ALLOW) == 0);
    SB_SOC_ASSERT((val & ~mask) == 0);
    if (mask || val) W(sbh, SBTMSTATELOW, (R(sbh, SBTMSTATELOW) & ~mask) | val);
    return R(sbh, SBTMSTATELOW) & SBTML_ALLOW;
}

uint32_t sb_soc_coreflagshi(sb_soc_handle* sbh, uint32_t mask, uint32_t val) {
    SB_SOC_ASSERT((mask & ~SBTMH_FL_MASK) == 0);
    SB_SOC_ASSERT((val & ~mask) == 0);
    if (mask || val) W(sbh, SBTMSTATEHIGH, (R(sbh, SBTMSTATEHIGH) & ~mask) | val);
    return R(sbh, SBTMSTATEHIGH) & SBTMH_FL_MASK;
}

// Up means clocked with neither reset nor reject set; a clocked core still held in reset does not
// count.
bool sb_soc_iscoreup(sb_soc_handle* sbh) {
    return (R(sbh, SBTMSTATELOW) & (SBTML_RESET | SBTML_REJ | SBTML_CLK)) == SBTML_CLK;
}

void sb_soc_core_disable(sb_soc_handle* sbh, uint32_t bits) {
    uint32_t low = R(sbh, SBTMSTATELOW);
    // A core already in reset is left alone, so the given bits are not applied to it.
    if (low & SBTML_RESET) return;
    if (low & SBTML_CLK) {
        // New transactions are refused first, then the core gets time to finish those under way,
        // so that reset does not cut one off.
        W(sbh, SBTMSTATELOW, SBTML_CLK | SBTML_REJ);
        for (int i = 0; i < kPolls && !(R(sbh, SBTMSTATELOW) & SBTML_REJ); ++i) spin();
        for (int i = 0; i < kPolls && (R(sbh, SBTMSTATEHIGH) & SBTMH_BUSY); ++i) spin();
        // Reset is asserted while the clock still runs; the last write of the function then
        // removes the clock. The read that follows pushes the write out before the delay starts.
        W(sbh, SBTMSTATELOW, bits | SBTML_FGC | SBTML_CLK | SBTML_REJ | SBTML_RESET);
        (void)R(sbh, SBTMSTATELOW);
        spin();
    }
    W(sbh, SBTMSTATELOW, bits | SBTML_REJ | SBTML_RESET);
    spin();
}

void sb_soc_core_reset(sb_soc_handle* sbh, uint32_t bits) {
    sb_soc_core_disable(sbh, bits);
    // The clock is turned on with reset still held, so the core is clocked before it is released.
    W(sbh, SBTMSTATELOW, bits | SBTML_FGC | SBTML_CLK | SBTML_RESET);
    (void)R(sbh, SBTMSTATELOW);
    spin();
    // Errors latched earlier are cleared while the core is still in reset, so they are not taken
    // for new ones once it runs.
    if (R(sbh, SBTMSTATEHIGH) & SBTMH_SERR) W(sbh, SBTMSTATEHIGH, 0);
    uint32_t im = R(sbh, SBIMSTATE);
    if (im & (SBIM_IBE | SBIM_TO)) W(sbh, SBIMSTATE, im & ~(SBIM_IBE | SBIM_TO));
    // Releases reset with SBTML_FGC still set; the next write drops that bit and leaves only the
    // clock and the caller's bits.
    W(sbh, SBTMSTATELOW, bits | SBTML_FGC | SBTML_CLK);
    (void)R(sbh, SBTMSTATELOW);
    spin();
    W(sbh, SBTMSTATELOW, bits | SBTML_CLK);
    (void)R(sbh, SBTMSTATELOW);
    spin();
}

// The initiator time-outs matter only behind a PCI bridge older than
// revision 5; this copy sees no bridge, and this chip's is revision 5.
void sb_soc_pci_timeouts(sb_soc_handle*) {}

// True only when an abort was pending and has been acknowledged; a handle on any other bus answers
// false without touching the configuration space.
bool sb_soc_pci_abort_clear(sb_soc_handle* sbh) {
    if (sbh->bus_type != PCI_BUS) return false;
    cm_device* d = soc_cm_device(sbh->unit);
    if (!d) return false;
    uint32_t st = d->vectors.pci_conf_read(d, PCI_CFG_STATUS);
    if (!(st & PCI_STAT_TA)) return false;
    // PCI status bits in the upper half clear when written as 1, so writing the word back clears
    // each one that was set, while the command half below is rewritten unchanged.
    d->vectors.pci_conf_write(d, PCI_CFG_STATUS, st);
    return true;
}

/*
 * Drives the chip's backplane: finds its cores, moves a register window from one core to another,
 * and builds reset, interrupt, clock, UART and GPIO services on that. State lives in an sb_handle,
 * whose cur_index and cur_regs name the selected core, and sb_doattach must fill it before the
 * other calls are made. Register offsets are added to cur_regs, so what a call touches depends on
 * the last selection. Helpers that visit another core save cur_index and put it back, while
 * sb_core_select, sb_core_find and sb_gpio_core_select leave the new core selected. The same code
 * serves a native, a PCI or a PCMCIA attachment through bus_type.
 */
#include "board/sbutils.h"

#include <cstring>

#include "board/board_os.h"
#include "platform/hw.h"

namespace {

constexpr uint16_t SB_VEND_BCM = 0x4243;
constexpr uint32_t BCM_BOARD_VENDOR = 0x14E4;
// Means the board type has not been looked up yet. It must stay distinct from 0, which
// sb_board_type stores when a lookup found nothing.
constexpr uint32_t kUnknownBoard = 0xFFFF;
// Core disable waits poll every microsecond; past this the core is taken to
// be wedged and the caller hears of it.
constexpr int kCoreWaitPolls = 1000;

// Common-core registers.
enum : uint32_t {
    CC_CHIPID = 0x00,
    CC_CAPABILITIES = 0x04,
    CC_CORECONTROL = 0x08,
    CC_GPIOIN = 0x60,
    CC_GPIOOUT = 0x64,
    CC_GPIOOUTEN = 0x68,
    CC_WATCHDOG = 0x80,
    CC_CLOCKN = 0x90,
    CC_CLOCKM_SB = 0x94,
    CC_CLOCKM_UART = 0x9C,
    CC_CLKDIV = 0xA4,
    CC_EXTBUS_CONFIG = 0x100,
    CC_EXTBUS_WAIT = 0x104,
    CC_UART0 = 0x300,
};
// External interface core registers.
enum : uint32_t { EXTIF_CONTROL = 0x00, EXTIF_WATCHDOG = 0x40, EXTIF_CLOCKN = 0x44, EXTIF_CLOCKM = 0x48, EXTIF_UARTCFG = 0x94, EXTIF_UARTINTR = 0x98 };
// PCI configuration registers of a PCI-attached chip.
enum : uint32_t {
    PCI_CFG_STATUS = 0x04,
    PCI_CFG_REV = 0x08,
    PCI_CFG_SVID = 0x2C,
    PCI_BAR0_WIN = 0x80,
    PCI_SPROM_CONTROL = 0x88,
    PCI_INT_STATUS = 0x90,
    PCI_INT_MASK = 0x94,
    PCI_GPIO_IN = 0xB0,
    PCI_GPIO_OUT = 0xB4,
    PCI_GPIO_OUTEN = 0xB8,
};
constexpr uint32_t PCI_STAT_TA = 0x08000000u, PCI_SBIM_SERR = 0x4;
constexpr uint32_t PCI_CFG_GPIO_XTAL = 0x40, PCI_CFG_GPIO_PLL = 0x80;
constexpr uint32_t PCMCIA_ADDR0 = 0x397, PCMCIA_ADDR1 = 0x398, PCMCIA_ADDR2 = 0x399, PCMCIA_CORESEL = 0x39A;
constexpr uint32_t SBPCI_RESET_SBTOPCI2 = 0x108;

// Turns a physical address into its uncached, unmapped MIPS KSEG1 address: 0x18000000 becomes
// 0xB8000000. Addresses from 0xC0000000 up lie outside the direct-mapped segments and pass
// unchanged.
uint32_t kseg1(uint32_t phys) { return phys >= 0xC0000000u ? phys : ((phys & 0x1FFFFFFFu) | 0xA0000000u); }

// On a PCI-attached chip the bus handle carries the device's configuration id.
board_pci_dev pci_dev(sb_handle* sbh) { return static_cast<board_pci_dev>(reinterpret_cast<uintptr_t>(sbh->os_handle)); }
uint32_t cfg_read(sb_handle* sbh, uint32_t off) { return board_pci_cfg_read(pci_dev(sbh), off); }
void cfg_write(sb_handle* sbh, uint32_t off, uint32_t v) { board_pci_cfg_write(pci_dev(sbh), off, v); }
uint32_t attr_read(sb_handle* sbh, uint32_t off) {
    uint8_t b = 0;
    board_pcmcia_attr_read(sbh->os_handle, off, &b, 1);
    return b;
}
void attr_write(sb_handle* sbh, uint32_t off, uint32_t v) {
    uint8_t b = static_cast<uint8_t>(v);
    board_pcmcia_attr_write(sbh->os_handle, off, &b, 1);
}

uint32_t regs_at(sb_handle* sbh, uint32_t off) { return sbh->cur_regs + off; }

// Core selection without the core-count check (the attach selects core 0
// before it knows how many cores there are).
uint32_t setcore(sb_handle* sbh, uint32_t index) {
    // Index 0 through SB_MAXCORES - 1 is accepted. The return value 0 means nothing was selected,
    // and the previous core stays current.
    if (index >= SB_MAXCORES) return 0;
    uint32_t addr = SB_ENUM_BASE + (index << 12);
    switch (sbh->bus_type) {
        case SB_BUS:
            // Window addresses are worked out once per core and cached, so an address stored by
            // the attach is kept.
            if (!sbh->core_regs[index]) sbh->core_regs[index] = kseg1(addr);
            sbh->cur_regs = sbh->core_regs[index];
            break;
        case PCI_BUS:
            // On PCI the chip is seen through one BAR, so cur_regs keeps its value and the window
            // behind it moves. An address taken from regs_at before a selection therefore reaches
            // a different core afterwards.
            cfg_write(sbh, PCI_BAR0_WIN, addr);
            break;
        case PCMCIA_BUS:
            // The window address is split over three attribute registers: bits 12 to 15, 16 to 23
            // and 24 to 31. sb_doattach puts it together again in the same way.
            attr_write(sbh, PCMCIA_ADDR0, (addr >> 12) & 0x0F);
            attr_write(sbh, PCMCIA_ADDR1, (addr >> 16) & 0xFF);
            attr_write(sbh, PCMCIA_ADDR2, (addr >> 24) & 0xFF);
            break;
        default:
            break;
    }
    sbh->cur_index = index;
    return sbh->cur_regs;
}

uint32_t current_coreid(sb_handle* sbh) { return (sb_reg_read(sbh, regs_at(sbh, SBIDHIGH)) >> 4) & 0xFFF; }
uint32_t current_corerev(sb_handle* sbh) { return sb_reg_read(sbh, regs_at(sbh, SBIDHIGH)) & 0xF; }

uint32_t chip2numcores(uint32_t chip) {
    switch (chip) {
        case 0x4710:
        case 0x4610:
        case 0x4704: return 9;
        case 0x4402: return 3;
        case 0x4307:
        case 0x4301: return 5;
        case 0x4310: return 8;
        case 0x4306: return 6;
        case 0x5365: return 7;
        default:
            // An unlisted chip is treated as having a single core, so the attach scans only core
            // 0.
            board_printf("sb_chip2numcores: unsupported chip 0x%x\n", chip);
            return 1;
    }
}

// Index of the core whose window the given address is; SB_NOCORE if none.
uint32_t window_index(uint32_t addr) {
    // The subtraction is unsigned, so an address below SB_ENUM_BASE wraps to a huge value and
    // fails the same range test as one above the last window. An address inside a window but not
    // at its start is refused too.
    uint32_t d = addr - SB_ENUM_BASE;
    if (d < SB_MAXCORES * SB_CORE_SIZE && (d & (SB_CORE_SIZE - 1)) == 0) return d >> 12;
    return SB_NOCORE;
}

// Polls a register of the selected core until the bit has the wanted state, for at most
// kCoreWaitPolls rounds of one microsecond plus the bus accesses. False means the time ran out,
// and the caller decides whether to go on.
bool wait_state(sb_handle* sbh, uint32_t reg, uint32_t bit, bool want_set) {
    for (int i = 0; i < kCoreWaitPolls; ++i) {
        bool set = (sb_reg_read(sbh, regs_at(sbh, reg)) & bit) != 0;
        if (set == want_set) return true;
        board_udelay(1);
    }
    return false;
}

// Translates a PLL divider field into its factor. An unlisted field gives 0, which sb_clock_rate
// turns into a rate of 0.
int divider_code(uint32_t x) {
    switch (x) {
        case 2: return 2;
        case 3: return 3;
        case 5: return 4;
        case 9: return 5;
        case 0x11: return 6;
        case 0x21: return 7;
        default: return 0;
    }
}

const struct {
    const char* name;
    uint32_t type;
} kBoardNames[] = {
    {"bcm94710dev", 0x41A}, {"bcm94710ap", 0x41D},   {"bcm94310u", 0x411},    {"bu4711", 0x410},
    {"bu4710", 0x400},      {"bcm94702mn", 0x428},   {"bcm94710r1", 0x41B},   {"bcm94710r4", 0x41C},
    {"bcm94702cpci", 0x429}, {"bcm95380_rr", 0x42A},
};

// The one statically allocated handle. sb_doattach and sb_detach compare against its address so
// that it never reaches board_free.
sb_handle g_board_sb;
bool g_board_sb_attached = false;

}  // namespace

uint32_t sb_reg_read(sb_handle* sbh, uint32_t addr) {
    // With a small window, PCMCIA_CORESEL switches the window over for the one access and bit
    // 0x800 is dropped from the address. The select has to go back to 0 before returning, because
    // later accesses start from that state.
    if (sbh->bus_type == PCMCIA_BUS && sbh->small_window) {
        attr_write(sbh, PCMCIA_CORESEL, 1);
        uint32_t v = hw_read32(addr & ~0x800u);
        attr_write(sbh, PCMCIA_CORESEL, 0);
        return v;
    }
    return hw_read32(addr);
}

void sb_reg_write(sb_handle* sbh, uint32_t addr, uint32_t value) {
    bool small = sbh->bus_type == PCMCIA_BUS && sbh->small_window;
    if (small) {
        attr_write(sbh, PCMCIA_CORESEL, 1);
        addr &= ~0x800u;
    }
    if (sbh->bus_type == PCMCIA_BUS) {
        // The PCMCIA bus is 16 bits wide: low half first, each after a dummy read.
        (void)hw_read16(addr);
        hw_write16(addr, static_cast<uint16_t>(value));
        (void)hw_read16(addr + 2);
        hw_write16(addr + 2, static_cast<uint16_t>(value >> 16));
    } else {
        hw_write32(addr, value);
    }
    if (small) attr_write(sbh, PCMCIA_CORESEL, 0);
}

sb_handle* sb_attach(uint32_t devid, void* osh, uint32_t regs, uint32_t bustype, void* sdh, const char* vars,
                     uint32_t varsz) {
    auto* sbh = static_cast<sb_handle*>(board_malloc(sizeof(sb_handle)));
    if (!sbh) {
        board_printf("sb_attach: malloc failed!\n");
        return nullptr;
    }
    if (!sb_doattach(sbh, devid, osh, regs, bustype, sdh, vars, varsz)) return nullptr;  // freed there
    return sbh;
}

// Fills in the handle and identifies chip, cores, GPIO core and board. On failure a heap handle is
// freed here, so the caller must not use or free it after a null return; the static board handle
// is left in place. On success the core that was selected on entry is selected again.
sb_handle* sb_doattach(sb_handle* sbh, uint32_t devid, void* osh, uint32_t regs, uint32_t bustype, void* sdh,
                       const char* vars, uint32_t varsz) {
    auto fail = [&]() -> sb_handle* {
        board_printf("sb_doattach: error happened\n");
        if (sbh != &g_board_sb) board_free(sbh);
        return nullptr;
    };
    std::memset(sbh, 0, sizeof *sbh);
    sbh->os_handle = osh;
    sbh->bus_handle = sdh;
    sbh->cur_regs = regs;
    sbh->vars = vars;
    sbh->varsz = varsz;
    sbh->bus_type = bustype;
    sbh->pci_index = sbh->pcmcia_index = sbh->gpio_index = SB_NOCORE;
    sbh->board_type = kUnknownBoard;

    // All ones is what a PCI configuration read yields when no device answers. The chip is then
    // taken to be reached straight over the backplane.
    if (sbh->bus_type == PCI_BUS && cfg_read(sbh, PCI_SPROM_CONTROL) == 0xFFFFFFFFu) sbh->bus_type = SB_BUS;
    // Assume the small window until the board variables can be asked; the first core register
    // reads happen before that.
    if (sbh->bus_type == PCMCIA_BUS) sbh->small_window = true;
    // The clocks must run before the first core register is read. This call needs only
    // configuration space, so it works at this point.
    if (sbh->bus_type == PCI_BUS) sb_pci_clock_ctl(sbh, 3, true);

    // Which core sits behind the registers we were handed.
    uint32_t addr = 0;
    if (sbh->bus_type == SB_BUS) {
        addr = sb_addr_base(sb_reg_read(sbh, regs + SBADMATCH0));
    } else if (sbh->bus_type == PCI_BUS) {
        addr = cfg_read(sbh, PCI_BAR0_WIN);
    } else {
        addr = ((attr_read(sbh, PCMCIA_ADDR0) & 0x0F) << 12) |
               ((attr_read(sbh, PCMCIA_ADDR1) & 0xFF) << 16) |
               ((attr_read(sbh, PCMCIA_ADDR2) & 0xFF) << 24);
    }
    uint32_t origidx = window_index(addr);
    if (origidx == SB_NOCORE) return fail();
    // Seed the cache with the address the caller handed in, so that setcore comes back to this
    // same mapping.
    if (sbh->bus_type == SB_BUS) sbh->core_regs[origidx] = regs;
    sbh->cur_index = origidx;

    setcore(sbh, 0);
    // If core 0 is the common core, its id register describes the chip. For example 0x05104712
    // gives chip 0x4712, revision 0, package 1 and 5 cores. The core count field is used only for
    // common core revision 4 or above 5; other revisions go through the table in chip2numcores.
    if (current_coreid(sbh) == SB_CC) {
        uint32_t id = sb_reg_read(sbh, regs_at(sbh, CC_CHIPID));
        sbh->chip = id & 0xFFFF;
        sbh->chip_rev = (id >> 16) & 0xF;
        sbh->chip_pkg = (id >> 20) & 0xF;
        sbh->cc_rev = current_corerev(sbh);
        sbh->num_cores = (sbh->cc_rev == 4 || sbh->cc_rev > 5) ? (id >> 24) & 0xF : chip2numcores(sbh->chip);
    } else {
        // Without a common core the chip is derived from the device id, and ranges of ids fold
        // into one chip number: 0x4710 to 0x4715 all become 0x4710. On PCMCIA the devid argument
        // is not used for this and 0x4301 is assumed.
        uint32_t d = sbh->bus_type == PCMCIA_BUS ? 0x4301 : devid;
        if (d >= 0x4710 && d <= 0x4715)
            sbh->chip = 0x4710;
        else if (d >= 0x4610 && d <= 0x4615)
            sbh->chip = 0x4610;
        else if (d >= 0x4402 && d <= 0x4403)
            sbh->chip = 0x4402;
        else if (d >= 0x4305 && d <= 0x4307)
            sbh->chip = 0x4307;
        else if (d == 0x4301)
            sbh->chip = 0x4301;
        else {
            board_printf("sb_attach: unrecognized device id 0x%04x\n", devid);
            return fail();
        }
        sbh->num_cores = chip2numcores(sbh->chip);
    }
    // core_ids and core_regs are indexed by core, so the count is capped before the scan fills
    // them.
    if (sbh->num_cores > SB_MAXCORES) sbh->num_cores = SB_MAXCORES;

    setcore(sbh, origidx);
    uint32_t extif_index = SB_NOCORE;
    // Records each core's id, which sb_core_find and sb_core_unit later use without touching the
    // hardware. If several PCI or PCMCIA cores exist the last one is remembered; for the external
    // interface core it is the first.
    for (uint32_t i = 0; i < sbh->num_cores; ++i) {
        setcore(sbh, i);
        sbh->core_ids[i] = current_coreid(sbh);
        uint32_t rev = current_corerev(sbh);
        if (sbh->core_ids[i] == SB_PCI) {
            sbh->pci_index = i;
            sbh->pci_rev = rev;
        } else if (sbh->core_ids[i] == SB_PCMCIA) {
            sbh->pcmcia_index = i;
            sbh->pcmcia_rev = rev;
        } else if (sbh->core_ids[i] == SB_EXTIF && extif_index == SB_NOCORE) {
            extif_index = i;
        }
    }
    // Picks the core that owns the GPIO pins: the common core if there is one, else a PCI core of
    // revision 2 or later, else the external interface core. The watchdog and external bus helpers
    // follow the same choice.
    if (sbh->cc_rev || sbh->core_ids[0] == SB_CC) {
        sbh->gpio_index = 0;
        sbh->gpio_core = SB_CC;
    } else if (sbh->pci_index != SB_NOCORE && sbh->pci_rev >= 2) {
        sbh->gpio_index = sbh->pci_index;
        sbh->gpio_core = SB_PCI;
    } else if (extif_index != SB_NOCORE) {
        sbh->gpio_index = extif_index;
        sbh->gpio_core = SB_EXTIF;
    }
    setcore(sbh, origidx);

    // Without a common core no id register supplied the revision, so it comes from the board
    // variables or from PCI configuration space, and is 0 on the backplane. The window size is
    // settled here as well.
    if (sbh->core_ids[0] != SB_CC) {
        if (sbh->bus_type == PCMCIA_BUS) {
            sbh->chip_rev = static_cast<uint32_t>(board_getintvar(vars, "chiprev"));
            sbh->small_window = board_getintvar(vars, "regwindowsz") < 9;
        } else if (sbh->bus_type == PCI_BUS) {
            sbh->chip_rev = cfg_read(sbh, PCI_CFG_REV) & 0xFF;
        } else {
            sbh->chip_rev = 0;
        }
    }

    // A PCI core is required on every bus type, even when the chip is not attached over PCI.
    if (sbh->pci_index == SB_NOCORE) {
        board_printf("sb_attach: pci core not found\n");
        return fail();
    }
    if (sbh->gpio_index == SB_NOCORE) {
        board_printf("sb_attach: gpio control core not found\n");
        return fail();
    }

    // The subsystem id register holds the vendor in its low half and the board type in its high
    // half. On the backplane the type stays at the marker until sb_board_type is first asked.
    if (sbh->bus_type == PCI_BUS) {
        uint32_t w = cfg_read(sbh, PCI_CFG_SVID);
        sbh->board_vendor = w & 0xFFFF;
        sbh->board_type = w >> 16;
    } else if (sbh->bus_type == SB_BUS) {
        sbh->board_vendor = BCM_BOARD_VENDOR;
        sbh->board_type = kUnknownBoard;
    } else {
        sbh->board_vendor = static_cast<uint32_t>(board_getintvar(vars, "manfid"));
        sbh->board_type = static_cast<uint32_t>(board_getintvar(vars, "prodid"));
    }
    if (sbh->board_type == 0) board_printf("sb_attach: unknown board type\n");

    // Clears error state left from before or raised while probing, so that it is not blamed on
    // later accesses. On the backplane this call does nothing.
    sb_taclear(sbh);
    return sbh;
}

// Attaches the board's own handle on first use and returns the same pointer from then on. The
// attached flag is set only after success, so a failed attach is tried again at the next call.
sb_handle* board_sb_get() {
    if (g_board_sb_attached) return &g_board_sb;
    uint32_t id = hw_read32(0xB8000000u);
    // The mask leaves out the revision nibble, which is tested by itself: chip 0x4712 with package
    // 1 and revision 0 to 2 gets bit 0 of the register at 0xB80000B8 set before the attach.
    if ((id & 0xF0FFFF) == 0x104712 && ((id >> 16) & 0xF) <= 2) {
        uint32_t scc = hw_read32(0xB80000B8u);
        board_printf("    initial scc = 0x%x\n", scc);
        hw_write32(0xB80000B8u, scc | 1);
    }
    if (!sb_doattach(&g_board_sb, 0x4710, nullptr, 0xB8000000u, SB_BUS, nullptr, nullptr, 0)) return nullptr;
    g_board_sb_attached = true;
    return &g_board_sb;
}

// Makes the next board_sb_get attach again from scratch. It fills the same static object, so
// pointers already given out keep pointing at it.
void board_sb_forget() { g_board_sb_attached = false; }

void sb_detach(sb_handle* sbh) {
    if (!sbh || sbh == &g_board_sb) return;
    if (sbh->bus_type == SB_BUS)
        for (auto& r : sbh->core_regs) r = 0;
    board_free(sbh);
}

uint32_t sb_core_select(sb_handle* sbh, uint32_t index) {
    if (index >= sbh->num_cores) return 0;
    return setcore(sbh, index);
}

// Selects the unit-th core with this id, counting from 0 in index order. When there is no such
// core it returns 0 and leaves the selection alone, which is why callers can try one id after
// another.
uint32_t sb_core_find(sb_handle* sbh, uint32_t coreid, uint32_t unit) {
    for (uint32_t i = 0; i < sbh->num_cores; ++i) {
        if (sbh->core_ids[i] != coreid) continue;
        if (unit == 0) return sb_core_select(sbh, i);
        --unit;
    }
    return 0;
}

uint32_t sb_core_id(sb_handle* sbh) { return current_coreid(sbh); }
uint32_t sb_core_rev(sb_handle* sbh) { return current_corerev(sbh); }
uint32_t sb_core_index(sb_handle* sbh) { return sbh->cur_index; }
// The inverse of the unit count in sb_core_find: the number of cores with the same id before the
// current one. The second of two equal cores is unit 1.
uint32_t sb_core_unit(sb_handle* sbh) {
    uint32_t id = sbh->core_ids[sbh->cur_index], n = 0;
    for (uint32_t i = 0; i < sbh->cur_index && i < SB_MAXCORES; ++i)
        if (sbh->core_ids[i] == id) ++n;
    return n;
}
uint32_t sb_chip(sb_handle* sbh) { return sbh->chip; }
uint32_t sb_chip_rev(sb_handle* sbh) { return sbh->chip_rev; }
uint32_t sb_chip_pkg(sb_handle* sbh) { return sbh->chip_pkg; }
uint32_t sb_bus_type(sb_handle* sbh) { return sbh->bus_type; }
uint32_t sb_cur_regs(sb_handle* sbh) { return sbh->cur_regs; }

// Reads or updates one register of another core and then returns to the current one. A mask and
// value of 0 make it a pure read; writing 0 to a register therefore needs a non-zero mask. Bits of
// val outside the mask are still set. The result is read back after the write, and a bad core
// index gives all ones.
uint32_t sb_corereg(sb_handle* sbh, uint32_t coreidx, uint32_t regoff, uint32_t mask, uint32_t val) {
    uint32_t saved = sbh->cur_index;
    if (!sb_core_select(sbh, coreidx)) return 0xFFFFFFFFu;
    uint32_t addr = regs_at(sbh, regoff);
    if (mask || val) {
        uint32_t w = (sb_reg_read(sbh, addr) & ~mask) | val;
        sb_reg_write(sbh, addr, w);
    }
    uint32_t v = sb_reg_read(sbh, addr);
    setcore(sbh, saved);
    return v;
}

// Both arguments are cut down to SBTML_ALLOW, so a caller cannot change the other bits of the
// state register, and value bits outside the mask are dropped. The result shows the allowed bits
// as read back.
uint32_t sb_core_flags(sb_handle* sbh, uint32_t mask, uint32_t val) {
    mask &= SBTML_ALLOW;
    val &= mask;
    uint32_t addr = regs_at(sbh, SBTMSTATELOW);
    if (mask || val) sb_reg_write(sbh, addr, (sb_reg_read(sbh, addr) & ~mask) | val);
    return sb_reg_read(sbh, addr) & SBTML_ALLOW;
}

// Up means clocked with neither reset nor reject set; a core that is clocked but still held in
// reset does not count.
bool sb_core_is_up(sb_handle* sbh) {
    return (sb_reg_read(sbh, regs_at(sbh, SBTMSTATELOW)) & (SBTML_RESET | SBTML_REJ | SBTML_CLK)) == SBTML_CLK;
}

// Puts the selected core into reset. A core already in reset is left as it is, and bits is not
// applied to it. A timeout gives -1, but the sequence still runs to the end, so the core is put in
// reset either way.
int sb_core_disable(sb_handle* sbh, uint32_t bits) {
    uint32_t low = regs_at(sbh, SBTMSTATELOW);
    if (sb_reg_read(sbh, low) & SBTML_RESET) return 0;
    int rc = 0;
    // Only a clocked core can have transfers under way. It is told to reject new ones first and
    // then given time to finish the old ones; resetting it earlier could cut a transfer short.
    if (sb_reg_read(sbh, low) & SBTML_CLK) {
        sb_reg_write(sbh, low, SBTML_CLK | SBTML_REJ);
        if (!wait_state(sbh, SBTMSTATELOW, SBTML_REJ, true)) {
            board_printf("sb_core_disable: core 0x%x did not reject\n", current_coreid(sbh));
            rc = -1;
        }
        if (!wait_state(sbh, SBTMSTATEHIGH, SBTMH_BUSY, false)) {
            board_printf("sb_core_disable: core 0x%x stays busy\n", current_coreid(sbh));
            rc = -1;
        }
        // Reset is asserted with the clock still forced on, so that it reaches the whole core. The
        // read back pushes the write out before the delay starts counting.
        sb_reg_write(sbh, low, bits | SBTML_FGC | SBTML_CLK | SBTML_REJ | SBTML_RESET);
        (void)sb_reg_read(sbh, low);
        board_udelay(10);
    }
    sb_reg_write(sbh, low, bits | SBTML_REJ | SBTML_RESET);
    board_udelay(1);
    return rc;
}

// Takes the selected core through disable, reset with clocks running, error clearing, release of
// reset and finally normal clocking. A failed disable does not stop this; its -1 is passed on at
// the end.
int sb_core_reset(sb_handle* sbh, uint32_t bits) {
    int rc = sb_core_disable(sbh, bits);
    uint32_t low = regs_at(sbh, SBTMSTATELOW), high = regs_at(sbh, SBTMSTATEHIGH);
    sb_reg_write(sbh, low, bits | SBTML_FGC | SBTML_CLK | SBTML_RESET);
    (void)sb_reg_read(sbh, low);
    // The SB_ILINE100 core is given 50 ms in reset, other cores 1 microsecond.
    board_udelay(current_coreid(sbh) == SB_ILINE100 ? 50000 : 1);
    // Error bits are cleared while the core is still in reset, so it starts without stale errors.
    if (sb_reg_read(sbh, high) & SBTMH_SERR) sb_reg_write(sbh, high, 0);
    uint32_t im = sb_reg_read(sbh, regs_at(sbh, SBIMSTATE));
    if (im & (SBIM_IBE | SBIM_TO)) sb_reg_write(sbh, regs_at(sbh, SBIMSTATE), im & ~(SBIM_IBE | SBIM_TO));
    // Reset is released with the clock still forced; the forcing is dropped only in the next
    // write, after a delay.
    sb_reg_write(sbh, low, bits | SBTML_FGC | SBTML_CLK);
    (void)sb_reg_read(sbh, low);
    board_udelay(1);
    sb_reg_write(sbh, low, bits | SBTML_CLK);
    (void)sb_reg_read(sbh, low);
    board_udelay(1);
    return rc;
}

void sb_commit(sb_handle* sbh) {
    if (sbh->pci_index == SB_NOCORE) return;
    sb_corereg(sbh, sbh->pci_index, 0x50, 0xFFFFFFFFu, 0xFD8);
    sb_corereg(sbh, sbh->pci_index, 0x54, 0xFFFFFFFFu, 0);
}

// Sets the two timeout fields in the low byte of the selected core's SBIMCONFIGLOW, for PCI cores
// below revision 5. Other bits survive: on the backplane a low byte of 0xFF becomes 0x88 and then
// 0xDB. On another bus, with a core other than PCI selected, the fields are just cleared.
void sb_pci_timeouts(sb_handle* sbh) {
    if (sbh->pci_index == SB_NOCORE || sbh->pci_rev >= 5) return;
    uint32_t addr = regs_at(sbh, SBIMCONFIGLOW);
    uint32_t w = sb_reg_read(sbh, addr) & ~0x77u;
    if (sbh->bus_type == SB_BUS)
        w |= 0x53;
    else if (current_coreid(sbh) == SB_PCI)
        w |= 0x32;
    sb_reg_write(sbh, addr, w);
    sb_commit(sbh);
}

// Routes the selected core's interrupt through the PCI core, so the caller must select the
// interrupting core first. Does nothing but zero the output when the chip is not on PCI.
void sb_pci_setup(sb_handle* sbh, uint32_t* out, uint32_t coremask) {
    if (out) *out = 0;
    if (sbh->bus_type != PCI_BUS || sbh->pci_index == SB_NOCORE) return;
    // The flag belongs to the caller's core and has to be read before the PCI core is selected.
    uint32_t flag = sb_reg_read(sbh, regs_at(sbh, SBTPSFLAG)) & 0x3F;
    uint32_t saved = sbh->cur_index;
    sb_core_select(sbh, sbh->pci_index);
    // Before revision 6 the interrupt is enabled by its flag number in the PCI core. Later ones
    // take a mask of cores from bit 8 up in configuration space, so coremask 0x2 sets 0x200.
    if (sbh->pci_rev < 6) {
        uint32_t a = regs_at(sbh, SBINTVEC);
        sb_reg_write(sbh, a, sb_reg_read(sbh, a) | (1u << flag));
    } else {
        cfg_write(sbh, PCI_INT_MASK, cfg_read(sbh, PCI_INT_MASK) | (coremask << 8));
    }
    uint32_t a = regs_at(sbh, SBPCI_RESET_SBTOPCI2);
    sb_reg_write(sbh, a, sb_reg_read(sbh, a) | 0x0C);
    if (sbh->pci_rev < 5) {
        uint32_t c = regs_at(sbh, SBIMCONFIGLOW);
        sb_reg_write(sbh, c, (sb_reg_read(sbh, c) & ~0x77u) | 0x32);
        sb_commit(sbh);
    }
    setcore(sbh, saved);
    if (out) *out = 0x40000000u;
}

void sb_serr_clear(sb_handle* sbh) {
    uint32_t saved = sbh->cur_index;
    for (uint32_t i = 0; i < sbh->num_cores; ++i) {
        sb_core_select(sbh, i);
        uint32_t high = regs_at(sbh, SBTMSTATEHIGH);
        // This chip revision gets a plain write of 0, without the register being read first.
        if (sbh->chip == 0x4317 && sbh->chip_rev == 0) {
            sb_reg_write(sbh, high, 0);
            continue;
        }
        uint32_t v = sb_reg_read(sbh, high);
        if (v & SBTMH_SERR) {
            sb_reg_write(sbh, high, v & ~SBTMH_SERR);
            board_printf("sb_serr_clear: SError at core 0x%x\n", current_coreid(sbh));
        }
    }
    setcore(sbh, saved);
}

// Collects and clears bus error state, returning 1 if there was some. Only PCI, PCMCIA and bus
// type 3 are examined; on the backplane the answer is 0 without a look at the hardware.
int sb_taclear(sb_handle* sbh) {
    uint32_t inband = 0, serror = 0, timeout = 0;
    if (sbh->bus_type == PCI_BUS) {
        uint32_t st = cfg_read(sbh, PCI_CFG_STATUS);
        if (st & PCI_STAT_TA) {
            inband = 1;
            // The PCI error status bits are cleared by writing ones to them, so writing back the
            // value just read clears what was seen.
            cfg_write(sbh, PCI_CFG_STATUS, st);
        }
        uint32_t is = cfg_read(sbh, PCI_INT_STATUS);
        // All ones would have every error bit set, yet it means the read itself failed, so it is
        // not counted as an error.
        if (is != 0xFFFFFFFFu && (is & PCI_SBIM_SERR)) {
            serror = 1;
            sb_serr_clear(sbh);
            cfg_write(sbh, PCI_INT_STATUS, is);
        }
        uint32_t im = sb_corereg(sbh, sbh->pci_index, SBIMSTATE, 0, 0);
        if (im != 0xFFFFFFFFu && (im & (SBIM_IBE | SBIM_TO))) {
            sb_corereg(sbh, sbh->pci_index, SBIMSTATE, SBIM_IBE | SBIM_TO, 0);
            timeout = im & SBIM_TO;
        }
    } else if (sbh->bus_type == PCMCIA_BUS || sbh->bus_type == 3) {
        if (sbh->pcmcia_index != SB_NOCORE) {
            uint32_t im = sb_corereg(sbh, sbh->pcmcia_index, SBIMSTATE, 0, 0);
            if (im != 0xFFFFFFFFu && (im & (SBIM_IBE | SBIM_TO))) {
                sb_corereg(sbh, sbh->pcmcia_index, SBIMSTATE, SBIM_IBE | SBIM_TO, 0);
                inband = im & SBIM_IBE;
                timeout = im & SBIM_TO;
            }
            uint32_t high = sb_corereg(sbh, sbh->pcmcia_index, SBTMSTATEHIGH, 0, 0);
            if (high != 0xFFFFFFFFu && (high & 0x40000)) {
                serror = 1;
                // On PCMCIA the sweep over all cores is left out when an in-band error was found
                // as well.
                if (!(sbh->bus_type == PCMCIA_BUS && inband)) sb_serr_clear(sbh);
                // The bit is pulsed, set and then cleared again, so the register ends with it off.
                sb_corereg(sbh, sbh->pcmcia_index, SBTMSTATELOW, 0x40000, 0x40000);
                sb_corereg(sbh, sbh->pcmcia_index, SBTMSTATELOW, 0x40000, 0);
            }
        }
    }
    if (inband || serror || timeout) {
        board_printf("sb_taclear: inband 0x%x, serror 0x%x, timeout 0x%x!\n", inband, serror, timeout);
        return 1;
    }
    return 0;
}

// The low two bits give the kind of match register, which decides how many upper bits form the
// base. For example 0x1F000059 is kind 1 with base 0x1F000000. Kind 3 gives 0.
uint32_t sb_addr_base(uint32_t admatch) {
    switch (admatch & 3) {
        case 0: return admatch & 0xFFFFFF00u;
        case 1: return admatch & 0xFFFFF000u;
        case 2: return admatch & 0xFFFF0000u;
        default: return 0;
    }
}

uint32_t sb_addr_size(uint32_t admatch) {
    switch (admatch & 3) {
        case 0: return 1u << (((admatch & 0xF8) >> 3) + 1);
        case 1:
        case 2: {
            // The field holds the power of two less one: 0x1F000059 has 11 there, so the size is 1
            // << 12, or 4096 bytes. It can run up to 63, and sizes that do not fit in 32 bits are
            // reported as 0.
            uint32_t sh = ((admatch & 0x1F8) >> 3) + 1;
            return sh >= 32 ? 0 : 1u << sh;
        }
        default: return 0;
    }
}

// Computes a clock in Hz from the PLL type and the N and M register values: 24 MHz times two N
// factors, divided by the M factors that the top byte of M selects. A result of 0 means the
// settings give no usable clock.
uint32_t sb_clock_rate(uint32_t pll_type, uint32_t n, uint32_t m) {
    uint32_t n1 = n & 0x3F, n2 = (n >> 8) & 0x3F;
    uint32_t m1 = m & 0x3F, m2 = (m >> 8) & 0x3F, m3 = (m >> 16) & 0x3F, mc = m >> 24;
    if (pll_type == 0x30000) return 100000000u;
    bool coded = pll_type == 0x10000 || pll_type == 0x8000;
    // Example for type 0x10000 with n = 0x0305 and m = 0x04000003: field 5 decodes to 4 and 3 + 5
    // is 8, giving 768 MHz. Selector 4 divides by m1 alone, here 3, so the result is 256 MHz.
    if (coded) {
        n1 = divider_code(n1);
        n2 += 5;
    } else if (pll_type == 0x20000) {
        n1 += 2;
        n2 += 2;
    }
    // The product needs 64 bits, since it can pass 4 GHz before the division.
    uint64_t clock = 24000000ull * n1 * n2;
    if (clock == 0) return 0;
    if (coded) {
        m1 = divider_code(m1);
        m2 = pll_type == 0x10000 ? m2 + 5 : divider_code(m2);
        m3 = divider_code(m3);
        uint64_t div;
        switch (mc & 0x1F) {
            case 1: div = uint64_t(m1) * m2 * m3; break;
            case 2: div = uint64_t(m1) * m2; break;
            case 4: div = m1; break;
            case 8: div = 1; break;
            case 0x11: div = uint64_t(m1) * m3; break;
            default: return 0;
        }
        // An unknown divider code makes the divisor zero: no usable clock.
        return div ? static_cast<uint32_t>(clock / div) : 0;
    }
    // Here a set bit in the selector bypasses a divider. For type 0x20000 with n = 0x0401 and m =
    // 0x06000001, 24 MHz * 3 * 6 is 432 MHz; only the first divider is active, 1 + 2, which leaves
    // 144 MHz.
    if (!(mc & 1)) clock /= (m1 + 2);
    if (!(mc & 2)) clock /= (m2 + 3);
    if (!(mc & 4)) clock /= (m3 + 2);
    return static_cast<uint32_t>(clock);
}

// The external interface core is asked first, with a fixed PLL type; otherwise the common core's
// capabilities name the type. The result is 0 if neither core exists.
uint32_t sb_system_clock(sb_handle* sbh) {
    uint32_t saved = sbh->cur_index, rate = 0;
    if (sb_core_find(sbh, SB_EXTIF, 0)) {
        rate = sb_clock_rate(0x10000, sb_reg_read(sbh, regs_at(sbh, EXTIF_CLOCKN)),
                             sb_reg_read(sbh, regs_at(sbh, EXTIF_CLOCKM)));
    } else if (sb_core_find(sbh, SB_CC, 0)) {
        uint32_t pll = sb_reg_read(sbh, regs_at(sbh, CC_CAPABILITIES)) & 0x38000;
        rate = sb_clock_rate(pll, sb_reg_read(sbh, regs_at(sbh, CC_CLOCKN)),
                             sb_reg_read(sbh, regs_at(sbh, CC_CLOCKM_SB)));
    }
    setcore(sbh, saved);
    return rate;
}

uint32_t sb_core_irq(sb_handle* sbh) {
    uint32_t flag = sb_reg_read(sbh, regs_at(sbh, SBTPSFLAG)) & 0x3F;
    uint32_t saved = sbh->cur_index, irq = 0;
    if (sb_core_find(sbh, SB_MIPS, 0) || sb_core_find(sbh, SB_MIPS33, 0)) {
        uint32_t sel = sb_reg_read(sbh, regs_at(sbh, SBIPSFLAG));
        for (uint32_t line = 1; line <= 4; ++line) {
            if (((sel >> (8 * (line - 1))) & 0x3F) == flag) {
                irq = line;
                break;
            }
        }
    }
    setcore(sbh, saved);
    return irq;
}

void sb_cpu_irq_setup(sb_handle* sbh) {
    uint32_t saved = sbh->cur_index;
    if (sb_core_find(sbh, SB_MIPS, 0) || sb_core_find(sbh, SB_MIPS33, 0)) {
        sb_reg_write(sbh, regs_at(sbh, SBIPSFLAG), 0x04020100u);
        sb_reg_write(sbh, regs_at(sbh, SBINTVEC), 0x20);
    }
    setcore(sbh, saved);
}

// Reports each UART found to the callback, with its register address, interrupt line and clock. It
// runs with the UART's host core selected, and sb_core_irq depends on that selection.
void sb_uart_scan(sb_handle* sbh, sb_uart_callback_t add) {
    uint32_t saved = sbh->cur_index;
    if (sb_core_find(sbh, SB_EXTIF, 0)) {
        uint32_t base = kseg1(sb_addr_base(sb_reg_read(sbh, regs_at(sbh, SBADMATCH1))) + 0x800000);
        uint32_t irq = sb_core_irq(sbh);
        sb_reg_write(sbh, regs_at(sbh, EXTIF_UARTCFG), 0);
        sb_reg_write(sbh, regs_at(sbh, EXTIF_UARTINTR), 0);
        for (uint32_t slot = base; slot <= base + 8; slot += 8) {
            uint8_t save = hw_read8(slot + 4);
            // Probes for a 16550-style UART: 0x1A puts the modem control register in loopback with
            // RTS and OUT2 on, which must show up as CTS and DCD, 0x90, in the modem status. The
            // old control value is restored whether or not a UART answered.
            hw_write8(slot + 4, 0x1A);
            bool present = (hw_read8(slot + 6) & 0xF0) == 0x90;
            hw_write8(slot + 4, save);
            if (!present) continue;
            // The external UART interrupt was switched off above and is enabled only once a port
            // has been found.
            sb_reg_write(sbh, regs_at(sbh, EXTIF_UARTINTR), 2);
            add(slot, irq, 13500000, 0);
        }
        if (sb_reg_read(sbh, regs_at(sbh, EXTIF_CONTROL)) & 1) add(sbh->cur_regs + 0x300, irq, sb_system_clock(sbh), 2);
    } else if (sb_core_find(sbh, SB_CC, 0)) {
        uint32_t rev = current_corerev(sbh);
        uint32_t caps = sb_reg_read(sbh, regs_at(sbh, CC_CAPABILITIES));
        uint32_t pll = caps & 0x38000;
        uint32_t irq = sb_core_irq(sbh);
        uint32_t clock, div;
        // This PLL type has a separate UART divider register, so the rate comes straight from it.
        if (pll == 0x10000) {
            clock = sb_clock_rate(pll, sb_reg_read(sbh, regs_at(sbh, CC_CLOCKN)),
                                  sb_reg_read(sbh, regs_at(sbh, CC_CLOCKM_UART)));
            div = 1;
        } else if (rev < 3) {
            clock = 88000000;
            div = 48;
        } else {
            clock = sb_clock_rate(pll, sb_reg_read(sbh, regs_at(sbh, CC_CLOCKN)),
                                  sb_reg_read(sbh, regs_at(sbh, CC_CLOCKM_SB)));
            // Divides the system clock down to about 1.8432 MHz, the usual UART base clock. At 100
            // MHz the divider is 54, and the actual rate is about 1.85 MHz.
            div = clock / 1843200;
            uint32_t a = regs_at(sbh, CC_CLKDIV);
            sb_reg_write(sbh, a, (sb_reg_read(sbh, a) & ~0xFFu) | (div & 0xFF));
        }
        // With bit 0 of the core control register clear, the UARTs do not run from the full clock
        // computed above. The capabilities then tell whether they use the divided clock or a fixed
        // 1843200 Hz.
        if (rev != 0 && !(sb_reg_read(sbh, regs_at(sbh, CC_CORECONTROL)) & 1)) {
            if ((caps & 0x18) == 8)
                clock = div ? clock / div : 0;  // a clock too slow for any divider is no clock
            else
                clock = 1843200;
        }
        uint32_t uarts = caps & 3;
        uint32_t ccregs = sbh->cur_regs;
        for (uint32_t i = 0; i < uarts; ++i) {
            // Ports are 8 bytes apart on revision 0 and 0x100 apart later, so the second port is
            // at offset 0x308 or 0x400.
            uint32_t regs = ccregs + CC_UART0 + (rev == 0 ? i * 8 : i * 0x100);
            add(regs, irq, clock, 0);
        }
    }
    setcore(sbh, saved);
}

uint32_t sb_gpio_in_get(sb_handle* sbh) {
    // The common core is read at its fixed address, which leaves the selected core untouched.
    if (sbh->gpio_core == SB_CC) return hw_read32(0xB8000000u + CC_GPIOIN);
    return sb_corereg(sbh, sbh->gpio_index, CC_GPIOIN, 0, 0);
}

namespace {
// Read-modify-write of a GPIO register: straight on the common core's
// window, through core selection elsewhere.
uint32_t gpio_update(sb_handle* sbh, uint32_t reg, uint32_t mask, uint32_t val) {
    if (sbh->gpio_core == SB_CC) {
        uint32_t a = 0xB8000000u + reg;
        uint32_t w = (hw_read32(a) & ~mask) | val;
        hw_write32(a, w);
        return w;
    }
    return sb_corereg(sbh, sbh->gpio_index, reg, mask, val);
}
}  // namespace

uint32_t sb_gpio_out_update(sb_handle* sbh, uint32_t mask, uint32_t val) { return gpio_update(sbh, CC_GPIOOUT, mask, val); }

uint32_t sb_gpio_outen_update(sb_handle* sbh, uint32_t mask, uint32_t val) {
    return gpio_update(sbh, CC_GPIOOUTEN, mask, val);
}

// Leaves the GPIO core selected; a caller who needs the former core must save sb_core_index first.
uint32_t sb_gpio_core_select(sb_handle* sbh) { return sb_core_select(sbh, sbh->gpio_index); }

// The full mask makes sure that a tick count of 0 is written too; with an empty mask sb_corereg
// would only read. Nothing is written when the PCI core owns the GPIO pins.
void sb_watchdog_set(sb_handle* sbh, uint32_t ticks) {
    if (sbh->gpio_core == SB_CC)
        sb_corereg(sbh, sbh->gpio_index, CC_WATCHDOG, 0xFFFFFFFFu, ticks);
    else if (sbh->gpio_core == SB_EXTIF)
        sb_corereg(sbh, sbh->gpio_index, EXTIF_WATCHDOG, 0xFFFFFFFFu, ticks);
}

void sb_extbus_setup(sb_handle* sbh, uint32_t mode) {
    if (sbh->gpio_index == SB_NOCORE) return;
    uint32_t cfg = sbh->gpio_core == SB_CC ? uint32_t(CC_EXTBUS_CONFIG) : 0;
    // Modes other than 1 and 2 leave the configuration register as it is.
    if (mode == 1 || mode == 2) sb_corereg(sbh, sbh->gpio_index, cfg, 0xFFFFFFFFu, mode == 1 ? 0x11 : 0x01);
    sb_corereg(sbh, sbh->gpio_index, CC_EXTBUS_WAIT, 0xFFFFFFFFu, 0x1F1F1F3F);
}

uint32_t sb_gpio_core_reg20_read(sb_handle* sbh) { return sb_corereg(sbh, sbh->gpio_index, 0x20, 0, 0); }

// Looks the type up once on the backplane and caches it; other buses got theirs at attach. The
// variable may hold a number or, if that reads as 0, a name from the table, so bcm94710ap gives
// 0x41D. An unknown name caches 0, and later calls return that without searching again.
uint32_t sb_board_type(sb_handle* sbh) {
    if (sbh->bus_type != SB_BUS || sbh->board_type != kUnknownBoard) return sbh->board_type;
    sbh->board_type = static_cast<uint32_t>(board_getintvar(sbh->vars, "boardtype"));
    if (sbh->board_type) return sbh->board_type;
    const char* name = board_getvar(sbh->vars, "boardtype");
    if (name) {
        for (const auto& b : kBoardNames) {
            if (std::strcmp(name, b.name) == 0) {
                sbh->board_type = b.type;
                break;
            }
        }
    }
    return sbh->board_type;
}

// Switches the crystal (bit 0 of what) and the PLL (bit 1) through GPIO pins in PCI configuration
// space. It returns 0 on PCMCIA or when the crystal is already on, and -1 after switching in
// either direction as well as on other buses; sb_doattach ignores the result.
int sb_pci_clock_ctl(sb_handle* sbh, uint32_t what, bool on) {
    if (sbh->bus_type != PCI_BUS) return sbh->bus_type == PCMCIA_BUS ? 0 : -1;
    uint32_t in = cfg_read(sbh, PCI_GPIO_IN);
    uint32_t out = cfg_read(sbh, PCI_GPIO_OUT);
    uint32_t outen = cfg_read(sbh, PCI_GPIO_OUTEN);
    if (on && (in & PCI_CFG_GPIO_XTAL)) return 0;
    if (what & 1) outen |= PCI_CFG_GPIO_XTAL;
    if (what & 2) outen |= PCI_CFG_GPIO_PLL;
    if (!on) {
        // The two pins have opposite senses: the crystal is off when its pin is low, the PLL when
        // its pin is high.
        if (what & 1) out &= ~PCI_CFG_GPIO_XTAL;
        if (what & 2) out |= PCI_CFG_GPIO_PLL;
        cfg_write(sbh, PCI_GPIO_OUT, out);
        cfg_write(sbh, PCI_GPIO_OUTEN, outen);
        return -1;
    }
    if (what & 1) out |= PCI_CFG_GPIO_XTAL;
    if (what & 2) out |= PCI_CFG_GPIO_PLL;
    // Output levels are written before the pins are enabled, so a pin that starts driving already
    // has the right level. The PLL is still held off here while the crystal gets 1 ms to settle.
    cfg_write(sbh, PCI_GPIO_OUT, out);
    cfg_write(sbh, PCI_GPIO_OUTEN, outen);
    board_udelay(1000);
    if (what & 2) {
        // Only now is the PLL let go, with 2 ms to lock before the caller touches a core.
        out &= ~PCI_CFG_GPIO_PLL;
        cfg_write(sbh, PCI_GPIO_OUT, out);
        board_udelay(2000);
    }
    return -1;
}

/*
 * Presents the cores of the chip's backplane as devices on PCI bus 0 and gives read access to the
 * real PCI buses behind the bridge core. board_sbpci_init starts the bridge and builds one
 * emulated configuration header per core in g_cfg; bus 0 accesses then work on that table, while
 * other buses are read through an address window under a bus-error guard. board_pci_register_hw
 * hands these functions to the PCI library. Its init call fills g_pci_sbh; until then reads give
 * all ones and writes are dropped. Register helpers act on the currently selected core, so the
 * order of selections matters.
 */
#include "board/sbpci.h"

#include <atomic>
#include <cstring>

#include "board/board_os.h"
#include "core/cursor.h"
#include "platform/exception.h"
#include "platform/hw.h"
#include "platform/pci.h"

namespace {

// The device number on bus 0 is the backplane core index, so only devices 0 to 15 exist there.
constexpr uint32_t kHeaders = 16, kHeaderSize = 256;
uint8_t g_cfg[kHeaders][kHeaderSize];
sb_handle* g_pci_sbh = nullptr;

// PCI bridge core registers.
enum : uint32_t { PCI_CONTROL = 0x00, PCI_ARBCONTROL = 0x10, PCI_INTMASK = 0x24, PCI_SBTOPCI1 = 0x104, PCI_SBTOPCI0 = 0x100 };
constexpr uint32_t kCfgWindow = 0x0C000000u;

struct ClassRow {
    uint32_t code;
    uint8_t base, sub, progif;
    uint16_t device;  // 0: the core code
};
// Maps core codes to PCI class bytes. A core without a row gets 0xFF in all three class bytes and
// its own code as device id.
constexpr ClassRow kClasses[] = {
    {SB_CC, 0x05, 0x01, 0, 0},       {SB_EXTIF, 0x05, 0x01, 0, 0},      {SB_ILINE20, 0x02, 0x00, 0, 0x4711},
    {SB_MEMC, 0x05, 0x00, 0, 0},     {SB_SDRAM, 0x05, 0x00, 0, 0},      {SB_PCI, 0x06, 0x04, 0, 0},
    {SB_MIPS, 0x0B, 0x30, 0, 0},     {SB_MIPS33, 0x0B, 0x30, 0, 0},     {SB_ENET, 0x02, 0x00, 0, 0x4713},
    {SB_CODEC, 0x07, 0x03, 0, 0x4712}, {SB_USB, 0x0C, 0x03, 0x10, 0x4715}, {SB_ILINE100, 0x02, 0x00, 0, 0x4611},
    {SB_IPSEC, 0x10, 0x00, 0, 0x4718}, {SB_D11, 0x02, 0x80, 0, 0x4320},  {SB_USB11H, 0x0C, 0x03, 0x10, 0x4716},
    {SB_USB11D, 0x0C, 0x03, 0, 0x4717},
};

// Fields of an emulated header (little-endian, PCI layout).
enum : uint32_t {
    CFG_VENDOR = 0x00,
    CFG_REVISION = 0x08,  // then programming interface, sub-class, base class
    CFG_HEADER_TYPE = 0x0E,
    CFG_BAR0 = 0x10,  // six base addresses
    CFG_INT_LINE = 0x3C,  // then the backplane interrupt flag
    CFG_NOT_PCI = 0x88,   // all ones: the core is not behind a real PCI bus
};
// Base addresses 4 and 5 have no match register behind them and are built as 0.
constexpr uint32_t kBars = 6, kMatchedBars = 4;
// The core's address-match registers behind base addresses 0-3.
constexpr uint32_t kMatch[kMatchedBars] = {SBADMATCH0, SBADMATCH1, SBADMATCH2, SBADMATCH3};

frame_writer header_at(uint8_t* h, uint32_t off) {
    frame_writer w(h, kHeaderSize);
    w.seek(off);
    return w;
}

// Offsets are relative to the selected core: after another sb_core_select the same offset means a
// different register.
uint32_t reg(sb_handle* sbh, uint32_t off) { return sb_reg_read(sbh, sb_cur_regs(sbh) + off); }
void wreg(sb_handle* sbh, uint32_t off, uint32_t v) { sb_reg_write(sbh, sb_cur_regs(sbh) + off, v); }

// Reads the routing word of whichever MIPS core is found first, then selects the previous core
// again. have_mips separates "no such core" from a routing word that is really 0.
uint32_t mips_flag_select(sb_handle* sbh, bool* have_mips) {
    uint32_t saved = sb_core_index(sbh), sel = 0;
    *have_mips = sb_core_find(sbh, SB_MIPS, 0) || sb_core_find(sbh, SB_MIPS33, 0);
    if (*have_mips) sel = reg(sbh, SBIPSFLAG);
    sb_core_select(sbh, saved);
    return sel;
}

// Builds the header of the core that is selected at the time of the call; h must already be
// zeroed, because the gaps between fields are not written.
void fill_header(sb_handle* sbh, uint8_t* h, uint32_t flag_select, bool have_mips) {
    uint32_t idh = reg(sbh, SBIDHIGH);
    // An identification word of 0x42438060 gives code 0x806 and vendor 0x4243, which the header
    // shows as 0x14E4.
    uint32_t code = (idh >> 4) & 0xFFF;
    uint32_t vendor = idh >> 16;
    if (vendor == 0x4243) vendor = 0x14E4;
    ClassRow row{code, 0xFF, 0xFF, 0xFF, 0};
    for (const auto& r : kClasses)
        if (r.code == code) row = r;
    frame_writer w(h, kHeaderSize);
    w.put_le16(uint16_t(vendor));
    w.put_le16(uint16_t(row.device ? row.device : code));
    w.seek(CFG_REVISION);
    w.put_u8(static_cast<uint8_t>(sb_chip_rev(sbh)));
    w.put_u8(row.progif);
    w.put_u8(row.sub);
    w.put_u8(row.base);
    w.seek(CFG_HEADER_TYPE);
    // Header type 1 is PCI's layout for a bridge to another PCI bus, which is class 06, sub-class
    // 04.
    w.put_u8((row.base == 0x06 && row.sub == 0x04) ? 1 : 0);
    w.seek(CFG_BAR0);
    for (uint32_t m : kMatch) w.put_le32(sb_addr_base(reg(sbh, m)));
    w.fill(0, 4 * (kBars - kMatchedBars));
    uint32_t flag = reg(sbh, SBTPSFLAG) & 0x3F;
    uint8_t line = 0;
    if (have_mips)
        for (uint32_t l = 1; l <= 4 && !line; ++l)
            if (((flag_select >> (8 * (l - 1))) & 0x3F) == flag) line = static_cast<uint8_t>(l);
    w.seek(CFG_INT_LINE);
    w.put_u8(line);
    w.put_u8(static_cast<uint8_t>(flag));
    w.seek(CFG_NOT_PCI);
    w.put_le32(0xFFFFFFFFu);
}

// The data bus-error handler of a guarded read: skip the load, note it.
std::atomic<bool> g_probe_fault{false};
void probe_fault_handler(cyg_addrword_t, cyg_code_t, cyg_addrword_t info) {
    auto* regs = reinterpret_cast<plat_saved_regs*>(info);
    // A MIPS instruction is 4 bytes. Without the step the same load would run again on return and
    // fault forever.
    if (regs) regs->pc += 4;
    g_probe_fault = true;
}

uint32_t real_config_read32(sb_handle* sbh, uint32_t bus, uint32_t dev, uint32_t func, uint32_t off) {
    // Bus 1 selects a device by address bit dev + 16, so 15 is the last one that fits in 32 bits.
    if (dev > 15) return 0xFFFFFFFFu;
    uint32_t saved = sb_core_index(sbh);
    if (!sb_core_find(sbh, SB_PCI, 0)) return 0xFFFFFFFFu;
    uint32_t addr;
    if (bus == 1) {
        uint32_t id = 1u << (dev + 16);
        // The one-hot device bit may lie above the window, so its top six bits go into the
        // translation register and the rest into the address. Device 2 gives 0x00040000, all in
        // the address; device 10 gives 0x04000000, all in the register.
        wreg(sbh, PCI_SBTOPCI1, (id & 0xFC000000u) | 2);
        (void)reg(sbh, PCI_SBTOPCI1);
        addr = (id & 0x03FFFFFFu) | (func << 8) | (off & ~3u) | kCfgWindow;
    } else {
        wreg(sbh, PCI_SBTOPCI1, 3);
        // Buses further out use bus, device and function fields, with the bus number one lower
        // than the caller's. Bus 2, device 3, function 0, offset 0x10 gives 0x0C011810.
        addr = ((bus - 1) << 16) | (dev << 11) | (func << 8) | (off & ~3u) | kCfgWindow;
    }
    sb_core_select(sbh, saved);
    cyg_exception_handler_t* old_fn = nullptr;
    cyg_addrword_t old_data = 0;
    // An empty slot answers with a bus error. The handler is installed just for this read and the
    // former one put back, so other bus errors keep their normal handling.
    cyg_exception_set_handler(PLAT_EXC_DBE, probe_fault_handler, 0, &old_fn, &old_data);
    uint32_t v = 0;
    if (bsp_probe_read32(addr | 0xA0000000u, &v) != 0) v = 0xFFFFFFFFu;
    cyg_exception_set_handler(PLAT_EXC_DBE, old_fn, old_data, nullptr, nullptr);
    return v;
}

// devfn packs the device above a three-bit function: 0x1A is device 3, function 2.
uint32_t devfn_dev(uint32_t devfn) { return (devfn >> 3) & 31; }
uint32_t devfn_fn(uint32_t devfn) { return devfn & 7; }

const cyg_pci_hw_ops kHw = {
    board_pci_hw_init, board_pci_cfg_read8, board_pci_cfg_read16, board_pci_cfg_read32,
    board_pci_cfg_write16, board_pci_cfg_write32,
};

}  // namespace

int bsp_probe_read32(uint32_t addr, uint32_t* value) {
    // Cleared first, so an earlier fault is not blamed on this read. Only probe_fault_handler sets
    // the flag, so it must be installed around the call; after -1 the value is meaningless.
    g_probe_fault = false;
    *value = hw_read32(addr);
    if (g_probe_fault) {
        g_probe_fault = false;
        return -1;
    }
    return 0;
}

int board_sbpci_init(sb_handle* sbh) {
    uint32_t saved = sb_core_index(sbh);
    if (!sb_core_find(sbh, SB_PCI, 0)) return -1;
    // Both registers are read before the core reset, since their old contents choose the start-up
    // sequence and the arbiter setting below.
    uint32_t control = reg(sbh, PCI_CONTROL);
    uint32_t arb = reg(sbh, PCI_ARBCONTROL);
    sb_core_reset(sbh, 0);
    if ((control & 0x5) && !(control & 0x8)) {
        wreg(sbh, PCI_CONTROL, 1);
        board_udelay(100);
        wreg(sbh, PCI_CONTROL, 3);
    } else {
        wreg(sbh, PCI_CONTROL, 5);
        board_udelay(100);
        wreg(sbh, PCI_CONTROL, 0xD);
        board_udelay(100);
        wreg(sbh, PCI_CONTROL, 0xF);
    }
    wreg(sbh, PCI_ARBCONTROL, (arb & 2) ? 2 : 1);
    board_udelay(1);
    wreg(sbh, PCI_SBTOPCI0, 0xA800000Cu);
    board_udelay(2);
    wreg(sbh, PCI_SBTOPCI1, 2);
    board_udelay(2);
    wreg(sbh, PCI_INTMASK, 1);
    hw_write32(0xB8005FA8u, 0x00050076u);
    hw_write32(0xB8000050u, 0xFD8);
    hw_write32(0xB8000054u, 0);

    std::memset(g_cfg, 0, sizeof g_cfg);
    bool have_mips = false;
    // Fetched once before the loop, because it moves the core selection and is the same for all
    // headers.
    uint32_t sel = mips_flag_select(sbh, &have_mips);
    for (uint32_t i = 0; i < kHeaders; ++i) {
        // Vendor 0xFFFF is what a PCI scan takes for an empty slot; fill_header overwrites it when
        // the core exists.
        header_at(g_cfg[i], CFG_VENDOR).put_le16(0xFFFF);
        if (!sb_core_select(sbh, i)) continue;
        fill_header(sbh, g_cfg[i], sel, have_mips);
    }
    sb_core_select(sbh, saved);
    return 0;
}

void board_pci_hw_init() {
    g_pci_sbh = board_sb_get();
    if (g_pci_sbh) board_sbpci_init(g_pci_sbh);
}

void board_pci_register_hw() { cyg_pci_hw_register(&kHw); }

// Returns 0 or -1. On a real bus a missing device is no error: it reads as all ones. On bus 0 func
// plays no part.
int board_pci_config_read(sb_handle* sbh, uint32_t bus, uint32_t dev, uint32_t func, uint32_t off, void* buf,
                          int len) {
    if (bus != 0) {
        if (len != 1 && len != 2 && len != 4) return -1;
        // The bus is read in whole aligned words, so the wanted bytes are shifted down: offset
        // 0x0E reads the word at 0x0C and shifts it by 16.
        uint32_t w = real_config_read32(sbh, bus, dev, func, off) >> (8 * (off & 3));
        std::memcpy(buf, &w, static_cast<size_t>(len));  // little-endian host: low bytes first
        return 0;
    }
    // off is checked first, so the subtraction cannot wrap; the cast turns a negative len into a
    // huge one, which is refused.
    if (dev >= kHeaders || off >= kHeaderSize || static_cast<uint32_t>(len) > kHeaderSize - off) return -1;
    if (len != 1 && len != 2 && len != 4) return -1;
    std::memcpy(buf, &g_cfg[dev][off], static_cast<size_t>(len));
    return 0;
}

int board_pci_config_write(sb_handle* sbh, uint32_t bus, uint32_t dev, uint32_t func, uint32_t off,
                           const void* buf, int len) {
    if (bus != 0) return 0;  // nothing on the real bus takes configuration writes here
    if (dev >= kHeaders || off >= kHeaderSize || static_cast<uint32_t>(len) > kHeaderSize - off) return -1;
    if (len != 1 && len != 2 && len != 4) return -1;
    uint32_t v = 0;
    std::memcpy(&v, buf, static_cast<size_t>(len));
    // PCI software learns a range's size by writing all ones to a base address and reading it
    // back. The answer is stored in the header: 0x2000 bytes become 0xFFFFE000. The caller then
    // writes the address back through the plain store below.
    if (len == 4 && v == 0xFFFFFFFFu && off >= CFG_BAR0 && off < CFG_BAR0 + 4 * kMatchedBars) {
        if (off & 3) return 0;
        // Base-address size probe: answer minus the size of the matching range.
        uint32_t saved = sb_core_index(sbh);
        if (sb_core_select(sbh, dev)) {
            uint32_t n = (reg(sbh, SBIDLOW) >> 3) & 7;
            uint32_t bar = (off - CFG_BAR0) / 4;
            // Base address 0 always answers; the others do so only up to the count in the core's
            // id register, and past it the stored value stays.
            if (bar == 0 || n >= bar) header_at(g_cfg[dev], off).put_le32(0u - sb_addr_size(reg(sbh, kMatch[bar])));
        }
        sb_core_select(sbh, saved);
        return 0;
    }
    // Changes the emulated header only; the core's own registers are not touched.
    std::memcpy(&g_cfg[dev][off], buf, static_cast<size_t>(len));
    return 0;
}

uint8_t board_pci_cfg_read8(uint32_t bus, uint32_t devfn, uint32_t off) {
    uint8_t v = 0;
    // A missing handle or a refused access reads as all ones in the width asked for, as an absent
    // PCI device does.
    if (!g_pci_sbh || board_pci_config_read(g_pci_sbh, bus, devfn_dev(devfn), devfn_fn(devfn), off, &v, 1)) return 0xFF;
    return v;
}
uint16_t board_pci_cfg_read16(uint32_t bus, uint32_t devfn, uint32_t off) {
    uint16_t v = 0;
    if (!g_pci_sbh || board_pci_config_read(g_pci_sbh, bus, devfn_dev(devfn), devfn_fn(devfn), off, &v, 2))
        return 0xFFFF;
    return v;
}
uint32_t board_pci_cfg_read32(uint32_t bus, uint32_t devfn, uint32_t off) {
    uint32_t v = 0;
    if (!g_pci_sbh || board_pci_config_read(g_pci_sbh, bus, devfn_dev(devfn), devfn_fn(devfn), off, &v, 4))
        return 0xFFFFFFFFu;
    return v;
}
void board_pci_cfg_write16(uint32_t bus, uint32_t devfn, uint32_t off, uint16_t value) {
    // The library's write call has no result, so a refused write is simply lost.
    if (g_pci_sbh) board_pci_config_write(g_pci_sbh, bus, devfn_dev(devfn), devfn_fn(devfn), off, &value, 2);
}
void board_pci_cfg_write32(uint32_t bus, uint32_t devfn, uint32_t off, uint32_t value) {
    if (g_pci_sbh) board_pci_config_write(g_pci_sbh, bus, devfn_dev(devfn), devfn_fn(devfn), off, &value, 4);
}

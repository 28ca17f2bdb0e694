// Backplane utilities: find the system-on-chip's cores, switch between their
// register windows, read and write their registers, reset and disable them,
// route their interrupts, read the chip clock and find the UARTs, GPIO and
// watchdog. One handle for the whole board comes from board_sb_get().
#pragma once
#include <cstdint>

constexpr unsigned SB_MAXCORES = 16;
constexpr uint32_t SB_NOCORE = 17;  // "no such core"
constexpr uint32_t SB_ENUM_BASE = 0x18000000u;
constexpr uint32_t SB_CORE_SIZE = 0x1000u;

// Core codes.
enum : uint32_t {
    SB_CC = 0x800,
    SB_ILINE20 = 0x801,
    SB_MEMC = 0x803,
    SB_PCI = 0x804,
    SB_MIPS = 0x805,
    SB_ENET = 0x806,
    SB_CODEC = 0x807,
    SB_USB = 0x808,
    SB_ILINE100 = 0x80A,
    SB_IPSEC = 0x80B,
    SB_PCMCIA = 0x80D,
    SB_SDRAM = 0x80F,
    SB_EXTIF = 0x811,
    SB_D11 = 0x812,
    SB_MIPS33 = 0x816,
    SB_USB11H = 0x817,
    SB_USB11D = 0x818,
};

// Backplane registers of every core window.
enum : uint32_t {
    SBIPSFLAG = 0xF08,
    SBTPSFLAG = 0xF18,
    SBADMATCH3 = 0xF60,
    SBADMATCH2 = 0xF68,
    SBADMATCH1 = 0xF70,
    SBIMSTATE = 0xF90,
    SBINTVEC = 0xF94,
    SBTMSTATELOW = 0xF98,
    SBTMSTATEHIGH = 0xF9C,
    SBIMCONFIGLOW = 0xFA8,
    SBADMATCH0 = 0xFB0,
    SBIDLOW = 0xFF8,
    SBIDHIGH = 0xFFC,
};
constexpr uint32_t SBTML_RESET = 0x1, SBTML_REJ = 0x2, SBTML_CLK = 0x10000, SBTML_FGC = 0x20000;
constexpr uint32_t SBTML_ALLOW = 0x7FFE0000u;
constexpr uint32_t SBTMH_SERR = 0x1, SBTMH_BUSY = 0x4, SBTMH_FL_MASK = 0x1FFF0000u;
constexpr uint32_t SBIM_IBE = 0x20000, SBIM_TO = 0x40000;

enum : uint32_t { SB_BUS = 0, PCI_BUS = 1, PCMCIA_BUS = 2 };

struct sb_handle {
    uint32_t chip;
    uint32_t chip_rev;
    uint32_t chip_pkg;
    uint32_t board_type;
    uint32_t board_vendor;
    uint32_t bus_type;
    void* os_handle;
    void* bus_handle;
    uint32_t cur_regs;                // CPU address of the current core's window
    uint32_t core_regs[SB_MAXCORES];  // bus type 0: mapped windows
    uint32_t cur_index;
    uint32_t pci_index, pci_rev;
    uint32_t pcmcia_index, pcmcia_rev;
    bool small_window;
    uint32_t cc_rev;
    uint32_t gpio_index, gpio_core;
    uint32_t num_cores;
    uint32_t core_ids[SB_MAXCORES];
    const char* vars;  // board variables handed in at attach
    uint32_t varsz;
};

// Attach and detach.
sb_handle* sb_attach(uint32_t devid, void* osh, uint32_t regs, uint32_t bustype, void* sdh, const char* vars,
                     uint32_t varsz);
sb_handle* sb_doattach(sb_handle* sbh, uint32_t devid, void* osh, uint32_t regs, uint32_t bustype, void* sdh,
                       const char* vars, uint32_t varsz);
sb_handle* board_sb_get();
// A new board: the next board_sb_get() attaches again (tests).
void board_sb_forget();
void sb_detach(sb_handle* sbh);

// Cores.
uint32_t sb_core_select(sb_handle* sbh, uint32_t index);  // window, or 0
uint32_t sb_core_find(sb_handle* sbh, uint32_t coreid, uint32_t unit);
uint32_t sb_core_id(sb_handle* sbh);
uint32_t sb_core_rev(sb_handle* sbh);
uint32_t sb_core_index(sb_handle* sbh);
uint32_t sb_core_unit(sb_handle* sbh);
uint32_t sb_chip(sb_handle* sbh);
uint32_t sb_chip_rev(sb_handle* sbh);
uint32_t sb_chip_pkg(sb_handle* sbh);
uint32_t sb_bus_type(sb_handle* sbh);
uint32_t sb_cur_regs(sb_handle* sbh);

uint32_t sb_reg_read(sb_handle* sbh, uint32_t addr);
void sb_reg_write(sb_handle* sbh, uint32_t addr, uint32_t value);
uint32_t sb_corereg(sb_handle* sbh, uint32_t coreidx, uint32_t regoff, uint32_t mask, uint32_t val);

uint32_t sb_core_flags(sb_handle* sbh, uint32_t mask, uint32_t val);
bool sb_core_is_up(sb_handle* sbh);
// Disable and reset answer 0, or -1 when the core never acknowledged
// (reject) or stayed busy; the waits are bounded.
int sb_core_disable(sb_handle* sbh, uint32_t bits);
int sb_core_reset(sb_handle* sbh, uint32_t bits);

void sb_commit(sb_handle* sbh);
void sb_pci_timeouts(sb_handle* sbh);
void sb_pci_setup(sb_handle* sbh, uint32_t* out, uint32_t coremask);
void sb_serr_clear(sb_handle* sbh);
int sb_taclear(sb_handle* sbh);

uint32_t sb_addr_base(uint32_t admatch);
uint32_t sb_addr_size(uint32_t admatch);
uint32_t sb_clock_rate(uint32_t pll_type, uint32_t n, uint32_t m);
uint32_t sb_system_clock(sb_handle* sbh);
uint32_t sb_core_irq(sb_handle* sbh);
void sb_cpu_irq_setup(sb_handle* sbh);

typedef void (*sb_uart_callback_t)(uint32_t regs, uint32_t irq, uint32_t baud_base, uint32_t reg_shift);
void sb_uart_scan(sb_handle* sbh, sb_uart_callback_t add);

uint32_t sb_gpio_in_get(sb_handle* sbh);
uint32_t sb_gpio_out_update(sb_handle* sbh, uint32_t mask, uint32_t val);
uint32_t sb_gpio_outen_update(sb_handle* sbh, uint32_t mask, uint32_t val);
uint32_t sb_gpio_core_select(sb_handle* sbh);
void sb_watchdog_set(sb_handle* sbh, uint32_t ticks);
void sb_extbus_setup(sb_handle* sbh, uint32_t mode);
uint32_t sb_gpio_core_reg20_read(sb_handle* sbh);
uint32_t sb_board_type(sb_handle* sbh);
int sb_pci_clock_ctl(sb_handle* sbh, uint32_t what, bool on);

// The names the switch-register access uses for the same operations.
inline uint32_t sb_coreidx(sb_handle* sbh) { return sb_core_index(sbh); }
inline uint32_t sb_setcoreidx(sb_handle* sbh, uint32_t index) { return sb_core_select(sbh, index); }
inline uint32_t sb_gpiosetcore(sb_handle* sbh) { return sb_gpio_core_select(sbh); }
inline void sb_extbus_config(sb_handle* sbh, uint32_t mode) { sb_extbus_setup(sbh, mode); }

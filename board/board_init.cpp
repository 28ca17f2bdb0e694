/*
 * Brings the board's hardware up and takes it down again. The SDRAM part finds the memory
 * controller, takes its settings from an NVRAM header or from defaults, and programs it, searching
 * for working delay values when the header holds none. The platform start then gets the backplane
 * handle, sets up interrupts, consoles and PCI, and installs the exception hook. An exception goes
 * from that hook to the handler, which prints one line and resets through the watchdog. The
 * handle, the chip-common address and the console count are shared by these steps.
 */
#include "board/board_init.h"

#include <atomic>
#include <unistd.h>

#include "board/board_os.h"
#include "board/sbpci.h"
#include "platform/board.h"
#include "platform/hw.h"
#include "platform/mips.h"

namespace {

// Null until board_platform_init has run; the reset and the register read below then fetch a
// handle themselves.
sb_handle* g_sbh = nullptr;
uint32_t g_ccregs = 0;
std::atomic<int> g_cons_channels{0};

constexpr uint32_t kDummyReadAddr = 0xB8005F9Cu;
constexpr uint32_t kNvramMagic = 0x48534C46u;  // "FLSH"
constexpr uint32_t MEMC_CONTROL = 0x00, MEMC_CONFIG = 0x04, MEMC_REFRESH = 0x08, MEMC_MODEBUF = 0x10,
                   MEMC_TIMING = 0x1C, MEMC_NCDLCTL = 0x30, MEMC_RDNCDLCOR = 0x34, MEMC_WRNCDLCOR = 0x38,
                   MEMC_MISCDLYCTL = 0x3C, MEMC_DQSGATENCDL = 0x40;

// Turns an address into its cached alias, for example 0xA0001234 into 0x80001234.
uint32_t kseg0(uint32_t a) { return (a & 0x0FFFFFFFu) | 0x80000000u; }

// ---- caches --------------------------------------------------------------

void cache_all(hal_cache_op_t op, uint32_t size, bool readback) {
    uint32_t old = hal_disable_interrupts();
    // An index operation uses the address only to select a cache line, so walking the cache's size
    // from 0x80000000 reaches each line whatever it holds.
    for (uint32_t a = 0x80000000u; a < 0x80000000u + size; a += HAL_CACHE_LINE_SIZE) {
        if (readback) (void)hw_read32(kDummyReadAddr);
        hal_cache_op(op, a);
    }
    hal_restore_interrupts(old);
}

void cache_range(uint32_t addr, uint32_t len, bool readback) {
    uint32_t old = hal_disable_interrupts();
    // The start is rounded down to a line boundary, so a range that begins in mid-line still has
    // that whole line processed.
    uint32_t line = kseg0(addr) & ~(HAL_CACHE_LINE_SIZE - 1);
    uint32_t end = kseg0(addr + len);
    // The line at the start is always processed; the end is tested after it.
    do {
        if (readback) (void)hw_read32(kDummyReadAddr);
        // Writes dirty data back before dropping the line, so neighbouring data that shares the
        // first or last line is not lost.
        hal_cache_op(HAL_DCACHE_HIT_WB_INVALIDATE, line);
        line += HAL_CACHE_LINE_SIZE;
    } while (line < end);
    hal_restore_interrupts(old);
}

// ---- SDRAM -----------------------------------------------------------------

struct SdramParams {
    uint32_t init, config, refresh, ncdl;
    bool found;
};

uint32_t find_core(uint32_t code1, uint32_t code2, uint32_t* found_code) {
    // Looks at 16 windows of 4 KB. The core code is bits 4 to 15 of the id register, and 0xFFF
    // ends the scan. With no match the result is 0 and *found_code stays as it was.
    for (uint32_t w = 0xB8000000u; w < 0xB8000000u + 16 * 0x1000; w += 0x1000) {
        uint32_t code = (hw_read32(w + SBIDHIGH) >> 4) & 0xFFF;
        if (code == 0xFFF) break;
        if (code == code1 || code == code2) {
            *found_code = code;
            return w;
        }
    }
    return 0;
}

bool read_nvram_header(uint32_t addr, SdramParams* p) {
    if (hw_read32(addr) != kNvramMagic) return false;
    uint32_t crc_ver_init = hw_read32(addr + 8);
    // One word carries two settings: 0x840F0062 gives config 0x0062 and refresh 0x840F.
    uint32_t config_refresh = hw_read32(addr + 12);
    p->init = crc_ver_init >> 16;
    p->config = config_refresh & 0xFFFF;
    p->refresh = config_refresh >> 16;
    p->ncdl = hw_read32(addr + 16);
    p->found = true;
    return true;
}

SdramParams find_sdram_params() {
    SdramParams p{0, 0, 0, 0, false};
    bool cc = ((hw_read32(0xB8000000u + SBIDHIGH) >> 4) & 0xFFF) == SB_CC;
    // Tries the place 128 KB below the end of each power-of-two size. With a chip-common core, 1
    // MB gives 0xBC0E0000 and 32 MB gives 0xBDFE0000.
    for (uint32_t mb = 1; mb <= (cc ? 32u : 16u); mb <<= 1) {
        uint32_t base = cc ? 0xBBFE0000u : 0xBFBE0000u;
        if (read_nvram_header(base + (mb << 20), &p)) return p;
    }
    // Two fixed places come last. If they have no header either, found stays false and the callers
    // use their defaults.
    if (read_nvram_header(0xBFC01000u, &p) || read_nvram_header(0xBFC00400u, &p)) return p;
    return p;
}

void sdram_core_reset(uint32_t core) {
    // The order of the three values matters, and each is read back three times before the next is
    // written.
    for (uint32_t v : {0x30001u, 0x30000u, 0x10000u}) {
        hw_write32(core + SBTMSTATELOW, v);
        for (int i = 0; i < 3; ++i) (void)hw_read32(core + SBTMSTATELOW);
    }
}

void write_readback(uint32_t core, uint32_t off, uint32_t v, int readbacks) {
    hw_write32(core + off, v);
    for (int i = 0; i < readbacks; ++i) (void)hw_read32(core + off);
}

void sdram_settle(uint32_t core) {
    // A delay made of 102 bus reads whose values are dropped, so it needs no timer.
    for (int i = 0; i < 51; ++i) {
        (void)hw_read32(core + SBIDLOW);
        (void)hw_read32(core + SBIDHIGH);
    }
}

void ddr_program(uint32_t core, uint32_t rev, uint32_t init, uint32_t config, uint32_t a, uint32_t b, uint32_t c) {
    // The search passes negative offsets, which are cut to one byte here: -3 becomes 0xFD.
    a &= 0xFF;
    b &= 0xFF;
    c &= 0xFF;
    sdram_core_reset(core);
    hw_write32(core + MEMC_CONFIG, 0x48000 | init);
    hw_write32(core + MEMC_TIMING, ((config >> 4) & 0xF) == 2 ? 0x754D8 : 0x754D9);
    // The same delay goes into each of the four byte positions: b = 5 writes 0x05050505.
    hw_write32(core + MEMC_RDNCDLCOR, b | (b << 8) | (b << 16) | (b << 24));
    hw_write32(core + MEMC_WRNCDLCOR, (rev == 0 ? 0x49351200u : 0x14500200u) | a);
    hw_write32(core + MEMC_DQSGATENCDL, 0x30000 | c);
    hw_write32(core + MEMC_MISCDLYCTL, rev == 0 ? 0x21061C1Bu : 0x21021400u);
    hw_write32(core + MEMC_NCDLCTL, 0x2001);
    hw_write32(core + MEMC_CONTROL, 2);
    hw_write32(core + MEMC_CONTROL, 8);
    hw_write32(core + MEMC_MODEBUF, 0x4000);
    hw_write32(core + MEMC_CONTROL, 0x10);
    hw_write32(core + MEMC_MODEBUF, 0x100 | config);
    hw_write32(core + MEMC_CONTROL, 0x10);
    hw_write32(core + MEMC_CONTROL, 8);
    write_readback(core, MEMC_CONTROL, 4, 3);
    write_readback(core, MEMC_CONTROL, 4, 3);
    hw_write32(core + MEMC_REFRESH, 0x840F);
    hw_write32(core + MEMC_MODEBUF, config);
    hw_write32(core + MEMC_CONTROL, 0x10);
    hw_write32(core + MEMC_CONTROL, 1);
    sdram_settle(core);
}

void sdr_program(uint32_t core, uint32_t rev, uint32_t init, uint32_t config, uint32_t a, uint32_t b, uint32_t c) {
    sdram_core_reset(core);
    hw_write32(core + MEMC_CONFIG, 0x48000 | init);
    hw_write32(core + MEMC_TIMING, ((config >> 4) & 0xF) == 2 ? 0x754D8 : 0x754DA);
    // One value c covers two registers: up to 0x80 it is the read delay, and the excess becomes
    // the write delay. For c = 0x95 the read delay is 0x80 and the write delay 0x15.
    uint32_t rd = c < 0x80 ? c : 0x80;
    hw_write32(core + MEMC_RDNCDLCOR, rd | (rd << 8) | (rd << 16) | (rd << 24));
    hw_write32(core + MEMC_WRNCDLCOR, (rev != 0 ? 0x14500200u : 0x49351200u) | (c > 0x80 ? c - 0x80 : 0));
    hw_write32(core + MEMC_MISCDLYCTL,
               (rev == 0 ? 0x00061C1Bu : 0x00021416u) | ((a & 3) << 28) | ((b & 0xF) << 24));
    write_readback(core, MEMC_CONTROL, 2, 3);
    write_readback(core, MEMC_CONTROL, 8, 3);
    for (int i = 0; i < 3; ++i) write_readback(core, MEMC_CONTROL, 4, 3);
    hw_write32(core + MEMC_REFRESH, 0x840F);
    hw_write32(core + MEMC_MODEBUF, config);
    hw_write32(core + MEMC_CONTROL, 0x10);
    hw_write32(core + MEMC_CONTROL, 1);
    sdram_settle(core);
}

bool memory_test(int a, int b, int c) {
    // Uses the uncached alias, so the test reaches the memory and not the cache. The word depends
    // on c, so neighbouring steps of a search test different words: c = -4 gives offset 0x3EC.
    uint32_t addr = 0xA0000000u + static_cast<uint32_t>(c + 0xFF) * 4;
    const uint32_t patterns[] = {0, 0xAAAAAAAAu,
                                 0x12345678u, (static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) << 8) |
                                                  static_cast<uint32_t>(c),
                                 hal_cp0_count_read()};
    // Each pattern is stored with its complement in the next word, and both are read only after
    // both writes. The last two patterns change with the delays and the cycle counter, so values
    // left by an earlier try do not match them.
    for (uint32_t p : patterns) {
        hw_write32(addr, p);
        hw_write32(addr + 4, ~p);
        if (hw_read32(addr) != p || hw_read32(addr + 4) != ~p) return false;
    }
    return true;
}

void ddr_setup(uint32_t core, uint32_t rev, const SdramParams& prm) {
    uint32_t init = prm.found ? prm.init : 0x9;
    uint32_t config = prm.found ? prm.config : 0x62;
    uint32_t ncdl = prm.found ? prm.ncdl : (rev == 0 ? 0x0005050Au : 0x00000A0Au);
    uint32_t dflt = rev == 0 ? 0x0005050Au : 0x00000A0Au;
    // Zero and all ones mean that no delays are stored. The defaults are neither, so the search
    // runs only when a header was found with one of these two values.
    if (ncdl != 0 && ncdl != 0xFFFFFFFFu) {
        ddr_program(core, rev, init, config, (ncdl >> 16) & 0xFF, (ncdl >> 8) & 0xFF, ncdl & 0xFF);
        return;
    }
    // The controller has to be programmed once before its measured value can be read. If that
    // value is 0, this first setting stays in force.
    ddr_program(core, rev, init, config, 5, 5, 10);
    int t = static_cast<int>((hw_read32(core + MEMC_NCDLCTL) & 0xFE) >> 1);
    if (t == 0) return;
    // Rounds up, so the step is at least 1: t = 16 gives 1 and t = 40 gives 3.
    int step = (t + 15) / 16;
    long sum_a = 0, sum_b = 0, sum_c = 0, passes = 0;
    int lim_a = t;
    for (int a = -t; a <= lim_a; a += step) {
        int lim_b = t;
        for (int b = -t; b <= lim_b; b += step) {
            int lim_c = t;
            for (int c = -t; c <= lim_c; c += step) {
                ddr_program(core, rev, init, config, static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                            static_cast<uint32_t>(c));
                if (!memory_test(a, b, c)) continue;
                sum_a += a;
                sum_b += b;
                sum_c += c;
                ++passes;
                // A pass exactly at t means the working range may go on, so that axis is extended
                // to 2 * t. With t = 16 the search then continues from 16 to 32. The limits of b
                // and c start again at t for each outer step.
                if (a == t) lim_a = 2 * t;
                if (b == t) lim_b = 2 * t;
                if (c == t) lim_c = 2 * t;
            }
        }
    }
    // The mean of the passing points on each axis lies towards the middle of the working range,
    // away from its edges. With no pass the defaults are programmed, since the last try left a
    // failing setting behind.
    if (passes)
        ddr_program(core, rev, init, config, static_cast<uint32_t>(sum_a / passes),
                    static_cast<uint32_t>(sum_b / passes), static_cast<uint32_t>(sum_c / passes));
    else
        ddr_program(core, rev, init, config, (dflt >> 16) & 0xFF, (dflt >> 8) & 0xFF, dflt & 0xFF);
}

void sdr_setup(uint32_t core, uint32_t rev, const SdramParams& prm, uint32_t init, uint32_t config) {
    // Without a header the search is skipped here too: for revision 0 the value 0x0005050A gives a
    // = 1, b = 5 and c = 0x0A. The other defaults serve a search that finds nothing.
    uint32_t ncdl = prm.found ? prm.ncdl : (rev == 0 ? 0x0005050Au : 0x00000A0Au);
    uint32_t dflt = rev == 0 ? 0x00020032u : 0x0002020Fu;
    if (ncdl != 0 && ncdl != 0xFFFFFFFFu) {
        sdr_program(core, rev, init, config, (ncdl >> 16) & 3, (ncdl >> 8) & 0xF, ncdl & 0xFF);
        return;
    }
    // The search makes up to 4 * 16 * range tries, each programming the controller afresh.
    uint32_t range = (init & 0x2000) ? 0x100 : 0x80;
    int best_a = -1, best_b = -1;
    uint32_t best_run = 0, best_c = 0;
    for (uint32_t a = 0; a < 4; ++a) {
        for (uint32_t b = 0; b < 16; ++b) {
            uint32_t run = 0, sum = 0;
            for (uint32_t c = 0; c < range; ++c) {
                sdr_program(core, rev, init, config, a, b, c);
                if (memory_test(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c))) {
                    ++run;
                    sum += c;
                } else if (run) {
                    // Only the first unbroken run of passes counts for a pair of a and b.
                    break;
                }
            }
            // On a tie the earlier pair stays.
            if (run > best_run) {
                best_run = run;
                best_a = static_cast<int>(a);
                best_b = static_cast<int>(b);
                // Takes the middle of the run, rounded down: passes from 0x20 to 0x2F give 0x27.
                best_c = sum / run;
            }
        }
    }
    if (best_run)
        sdr_program(core, rev, init, config, static_cast<uint32_t>(best_a), static_cast<uint32_t>(best_b), best_c);
    else
        sdr_program(core, rev, init, config, (dflt >> 16) & 3, (dflt >> 8) & 0xF, dflt & 0xFF);
}

// ---- exception path ----------------------------------------------------------

void hex8(char* out, uint32_t v) {
    const char* h = "0123456789ABCDEF";
    // Fills from the last digit backwards with leading zeros; no terminating NUL is written.
    for (int i = 7; i >= 0; --i, v >>= 4) out[i] = h[v & 0xF];
}

void exception_hook(int code, uint32_t epc, uint32_t cause, uint32_t vaddr) {
    // The record lives on this stack frame, which is enough because the handler does not return.
    plat_saved_regs regs{epc, cause, vaddr, hal_cp0_status_read()};
    board_exception_handler(0, code, reinterpret_cast<cyg_addrword_t>(&regs));
}

void add_console(uint32_t regs, uint32_t irq, uint32_t clock, uint32_t shift) {
    // At most two channels are registered; further ones found by the scan are ignored.
    if (g_cons_channels.load() >= 2) return;
    cons_channel_add(regs, static_cast<int>(irq), clock, static_cast<int>(shift));
    ++g_cons_channels;
}

}  // namespace

void board_sdram_setup(uint32_t pc) {
    // The segment bits are masked off first: 0x80001000 becomes 0x00001000 and returns, while
    // 0xBFC00000 becomes 0x1FC00000 and goes on. Reprogramming the controller while running from
    // its memory would pull the code from under the CPU.
    if ((pc & 0x1FFFFFFFu) < 0x1FC00000u) return;  // running from RAM: the loader set memory up
    uint32_t code = 0;
    uint32_t core = find_core(SB_MEMC, SB_SDRAM, &code);
    if (!core) return;
    SdramParams prm = find_sdram_params();
    // This controller is programmed straight from the header or the defaults, with no delay
    // search.
    if (code == SB_MEMC) {
        uint32_t init = prm.found ? prm.init : 0x419;
        uint32_t config = prm.found ? prm.config : 0;
        uint32_t refresh = prm.found ? prm.refresh : 0x8040;
        sdram_core_reset(core);
        hw_write32(core + MEMC_CONFIG, config);
        hw_write32(core + MEMC_CONTROL, 0xA);
        hw_write32(core + MEMC_CONTROL, 0xC);
        for (int i = 0; i < 8; ++i) hw_write32(core + MEMC_CONTROL, 0x9);
        hw_write32(core + MEMC_CONTROL, init);
        hw_write32(core + MEMC_REFRESH, refresh);
        return;
    }
    uint32_t rev = hw_read32(core + SBIDHIGH) & 0xF;
    uint32_t init = prm.found ? prm.init : 0x9;
    uint32_t config = prm.found ? prm.config : 0x62;
    // Bit 0 of init selects DDR. The default 0x9 has it set, so a board without a header takes the
    // DDR path.
    if (init & 1)
        ddr_setup(core, rev, prm);
    else
        sdr_setup(core, rev, prm, init, config);
}

void board_early_init() {
    // The image runs from its load address in RAM (0x80001000).
    board_sdram_setup(0x80001000u);
}

void board_cache_init() {
    // Data goes back to memory before the instruction cache is emptied, so that later fetches see
    // it. The low two bits of the config register then make the kseg0 segment cacheable.
    board_dcache_flush_all();
    board_icache_invalidate_all();
    hal_cp0_config_write((hal_cp0_config_read() & ~3u) | 3);
}

void board_platform_init() {
    g_sbh = board_sb_get();
    // Without a handle the remaining steps are skipped, the exception hook included.
    if (!g_sbh) return;
    g_ccregs = sb_core_find(g_sbh, SB_CC, 0);
    sb_cpu_irq_setup(g_sbh);
    // The count and the channel table are cleared together before the scan, so a repeated call can
    // register its two channels again.
    g_cons_channels = 0;
    hal_cons_channels_clear();
    sb_uart_scan(g_sbh, add_console);
    hal_if_diag_init();
    board_pci_register_hw();
    plat_set_exception_hook(exception_hook);
}

void board_dcache_flush_all() { cache_all(HAL_DCACHE_INDEX_WB_INVALIDATE, HAL_DCACHE_SIZE, true); }
void board_icache_invalidate_all() { cache_all(HAL_ICACHE_INDEX_INVALIDATE, HAL_ICACHE_SIZE, false); }
// Dirty lines are written back here as well, not discarded; the one difference from the flush is
// that the dummy reads are left out.
void board_dcache_inval_range(uint32_t addr, uint32_t len) { cache_range(addr, len, false); }
void board_dcache_flush_range(uint32_t addr, uint32_t len) { cache_range(addr, len, true); }
void board_dcache_sync() { board_dcache_flush_all(); }

int board_exception_line(char* buf, int size, int number, uint32_t epc, uint32_t cause, uint32_t vaddr) {
    // Built by hand: this runs in the faulting thread's exception context.
    static const char kExc[] = "\n**Exception ";
    static const char kEpc[] = ": EPC=", kCause[] = ", Cause=", kVaddr[] = " VAddr=";
    // The longest line takes 70 characters, with an 11-character number, so the appends that do
    // not check the size still fit.
    char tmp[128];
    int n = 0;
    auto put = [&](const char* s) {
        while (*s && n < static_cast<int>(sizeof tmp)) tmp[n++] = *s++;
    };
    put(kExc);
    char num[12];
    int nd = 0;
    uint32_t u = number < 0 ? static_cast<uint32_t>(-number) : static_cast<uint32_t>(number);
    // Digits come out last first and are copied in reverse below; the do loop makes 0 print as
    // "0".
    do num[nd++] = static_cast<char>('0' + u % 10); while (u /= 10);
    if (number < 0) tmp[n++] = '-';
    while (nd) tmp[n++] = num[--nd];
    char h[8];
    put(kEpc);
    hex8(h, epc);
    for (char c : h) tmp[n++] = c;
    put(kCause);
    hex8(h, cause);
    for (char c : h) tmp[n++] = c;
    put(kVaddr);
    hex8(h, vaddr);
    for (char c : h) tmp[n++] = c;
    tmp[n++] = '\n';
    // A short buffer gets a cut line with its NUL. The result is the number of characters without
    // the NUL.
    int out = n < size ? n : size - 1;
    for (int i = 0; i < out; ++i) buf[i] = tmp[i];
    if (size > 0) buf[out] = 0;
    return out;
}

void board_exception_handler(cyg_addrword_t, cyg_code_t exception_number, cyg_addrword_t info) {
    auto* regs = reinterpret_cast<const plat_saved_regs*>(info);
    char line[128];
    // A null info still prints the line, with zeros for the three registers.
    int n = board_exception_line(line, sizeof line, exception_number, regs ? regs->pc : 0, regs ? regs->cause : 0,
                                 regs ? regs->badvr : 0);
    // The line has to go out before the reset is started.
    diag_write(line, static_cast<size_t>(n));
    board_reset();
    // The watchdog takes the board down within a tick; nothing may run on.
    for (;;) pause();
}

void board_reset() {
    // Also works before board_platform_init. The call returns to its caller, so code that must not
    // run on has to wait for the watchdog itself.
    sb_handle* sbh = g_sbh ? g_sbh : board_sb_get();
    if (sbh) sb_watchdog_set(sbh, 1);
}

uint32_t board_core_reg20_read() {
    sb_handle* sbh = g_sbh ? g_sbh : board_sb_get();
    // Without a handle the result is 0, which a caller cannot tell from a register that reads 0.
    return sbh ? sb_gpio_core_reg20_read(sbh) : 0;
}

sb_handle* board_sbh() { return g_sbh; }
uint32_t board_ccregs() { return g_ccregs; }
int board_console_channels() { return g_cons_channels.load(); }

// The MIPS32 processor as the hardware abstraction layer offers it: the
// coprocessor-0 registers the firmware reads and writes, interrupt
// disable/restore, cache line operations, the microsecond delay and the
// polled diagnostic output. On the host the caches are coherent, so a cache
// operation is a memory fence; the status and config registers are plain
// variables.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t HAL_DCACHE_SIZE = 16384, HAL_ICACHE_SIZE = 16384, HAL_CACHE_LINE_SIZE = 16;
constexpr uint32_t HAL_STATUS_IE = 0x1;  // interrupt enable bit of Status

uint32_t hal_cp0_status_read();
void hal_cp0_status_write(uint32_t v);
uint32_t hal_cp0_config_read();
void hal_cp0_config_write(uint32_t v);
// Cycle counter: counts at half the CPU clock (100 MHz) of firmware time.
uint32_t hal_cp0_count_read();

// Interrupts off (Status bit 0 cleared); returns the previous Status.
uint32_t hal_disable_interrupts();
void hal_restore_interrupts(uint32_t old_status);

enum hal_cache_op_t : int {
    HAL_ICACHE_INDEX_INVALIDATE = 0,
    HAL_DCACHE_INDEX_WB_INVALIDATE = 1,
    HAL_DCACHE_HIT_WB_INVALIDATE = 2,
    HAL_CACHE_OP_COUNT = 3,
};
// One cache instruction on the line holding `addr`.
void hal_cache_op(hal_cache_op_t op, uint32_t addr);
// Lines operated on so far, per operation (tests look at it).
uint64_t hal_cache_op_count(hal_cache_op_t op);

// Busy-wait of the given microseconds of firmware time. With a frozen
// firmware clock (in-process tests) it returns at once: only the test moves
// that clock, and a spinning CPU cannot wait for it.
void hal_delay_us(uint32_t us);

// Polled diagnostic output on the console; safe from an exception context
// (no locks, no allocation).
void diag_write(const char* text, size_t len);
void diag_write_string(const char* text);
// A small formatter for the diagnostic channel: %d %u %x %X %s %c, with
// zero-padding and width (for example %08X).
void diag_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// One console character without waiting: 1 and the character when one is
// waiting, 0 when none is, -1 when the console's input has ended.
int hal_cons_getc_nowait(char* c);
// One console character, waiting until it comes: the character, or -1 when
// the console's input has ended.
int hal_cons_getc();

// The console communication table: the console channel installs its
// procedures here, and from then on every console read of the platform
// (the diagnostic shell, a pager's key) goes through them. Before, the
// process's standard input is read directly.
struct hal_cons_procs {
    void* data;
    void (*write)(void* data, const char* buf, size_t len);
    void (*read)(void* data, char* buf, size_t len);
    void (*putc)(void* data, char c);
    // One character, waiting: the character, or -1 when the input ended.
    int (*getc)(void* data);
    int (*control)(void* data, int code, int arg);
    int (*dbg_isr)(void* data, int* brk, int vector, void* arg);
    // One character within the timeout of control code 7: 1 with it, 0
    // when none came, -1 when the input ended.
    int (*getc_timeout)(void* data, char* c);
};
void hal_cons_procs_set(const hal_cons_procs* procs);
const hal_cons_procs* hal_cons_procs_get();

// Console channels of the virtual-vector layer: the UARTs the board found.
struct hal_cons_channel {
    uint32_t regs;
    int irq;
    uint32_t clock;
    int reg_shift;
};
void cons_channel_add(uint32_t regs, int irq, uint32_t clock, int reg_shift);
int hal_cons_channel_count();
const hal_cons_channel* hal_cons_channel_get(int i);
void hal_cons_channels_clear();  // a new board
// Start of the virtual-vector and diagnostic-channel layer.
void hal_if_diag_init();
bool hal_if_diag_started();

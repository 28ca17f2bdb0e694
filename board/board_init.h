// Board start-up hooks of the MIPS start-up code, cache maintenance around
// DMA and flash programming, the default exception handler and the board
// reset through the backplane watchdog.
#pragma once
#include <cstdint>

#include "board/sbutils.h"
#include "platform/exception.h"

// Reset-vector hooks, in power-on order.
void board_early_init();
void board_cache_init();
void board_platform_init();

// SDRAM set-up of board_early_init for a given program counter (the part
// that leaves the controller alone when the code runs from RAM). Exposed so
// the calibration can be exercised.
void board_sdram_setup(uint32_t pc);

void board_dcache_flush_all();
void board_icache_invalidate_all();
void board_dcache_inval_range(uint32_t addr, uint32_t len);
void board_dcache_flush_range(uint32_t addr, uint32_t len);
void board_dcache_sync();

void board_exception_handler(cyg_addrword_t data, cyg_code_t exception_number, cyg_addrword_t info);
// Formats the exception line into buf (at least 80 bytes); its length.
int board_exception_line(char* buf, int size, int number, uint32_t epc, uint32_t cause, uint32_t vaddr);
void board_reset();
uint32_t board_core_reg20_read();

// Board globals set by the platform initialisation.
sb_handle* board_sbh();
uint32_t board_ccregs();
int board_console_channels();

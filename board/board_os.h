// Services of the operating-system layer that the board-support code uses.
// TEMPORARY until the abstraction layer and the board utilities land.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

#include "platform/mips.h"

inline void* board_malloc(size_t n) { return std::calloc(1, n); }
inline void board_free(void* p) { std::free(p); }
__attribute__((format(printf, 1, 2))) inline void board_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}
inline void board_udelay(uint32_t us) { hal_delay_us(us); }
inline const char* board_getvar(const char*, const char*) { return nullptr; }
inline long board_getintvar(const char*, const char*) { return 0; }
inline uint32_t board_pci_cfg_read(void*, uint32_t) { return 0xFFFFFFFFu; }
inline void board_pci_cfg_write(void*, uint32_t, uint32_t) {}
inline uint8_t board_pcmcia_attr_read(void*, uint32_t) { return 0; }
inline void board_pcmcia_attr_write(void*, uint32_t, uint32_t) {}

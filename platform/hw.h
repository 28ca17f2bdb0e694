// Device register and DMA memory access for the firmware. Code uses the MIPS
// addresses of the board (KSEG1 0xA0000000 + p uncached, KSEG0 0x80000000 + p
// cached); the board behind them is attached at start by the simulator.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t KSEG0_BASE = 0x80000000u;
constexpr uint32_t KSEG1_BASE = 0xA0000000u;
constexpr uint32_t PHYS_MASK = 0x1FFFFFFFu;

constexpr uint32_t KSEG0ADDR(uint32_t p) { return KSEG0_BASE | (p & PHYS_MASK); }
constexpr uint32_t KSEG1ADDR(uint32_t p) { return KSEG1_BASE | (p & PHYS_MASK); }
constexpr uint32_t PHYSADDR(uint32_t a) { return a & PHYS_MASK; }

uint8_t hw_read8(uint32_t addr);
uint16_t hw_read16(uint32_t addr);
uint32_t hw_read32(uint32_t addr);
void hw_write8(uint32_t addr, uint8_t v);
void hw_write16(uint32_t addr, uint16_t v);
void hw_write32(uint32_t addr, uint32_t v);

// The bus behind the accessors: the board attaches it; width is 1, 2 or 4.
struct plat_bus_ops {
    uint32_t (*read)(void* ctx, uint32_t phys, unsigned width);
    void (*write)(void* ctx, uint32_t phys, unsigned width, uint32_t value);
    void* ctx;
};
void plat_bus_attach(const plat_bus_ops* ops);
// Called by a device while it answers an access: the access ends in a data
// bus error, which the CPU takes as exception PLAT_EXC_DBE once the device
// returns (platform/exception.h).
void plat_bus_fault();

// SDRAM shared with devices: host memory standing for physical 0..size-1.
void plat_sdram_attach(uint8_t* base, uint32_t size);
uint32_t plat_virt_to_phys(const void* p);  // 0 when p is not in SDRAM
void* plat_phys_to_virt(uint32_t phys);     // nullptr outside SDRAM
// Memory that devices reach by DMA, from the SDRAM arena's heap.
void* plat_dma_alloc(size_t size, size_t align = 32);
void plat_dma_free(void* p);

// Cache maintenance: the host is coherent, so these order memory only.
void plat_cache_flush(const void* p, size_t len);
void plat_cache_invalidate(const void* p, size_t len);
void plat_cache_sync();

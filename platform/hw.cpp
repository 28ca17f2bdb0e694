/*
 * Routes register accesses to the attached bus and manages the SDRAM arena that devices share. An
 * access is turned into a physical address, passed to the bus callbacks, and ends in an exception
 * if the device flagged a fault meanwhile. The DMA allocator is separate from that path: it keeps
 * free and used ranges as offsets from the SDRAM base, under its own lock.
 */
#include "platform/hw.h"

#include "platform/exception.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {
const plat_bus_ops* g_bus = nullptr;
uint8_t* g_sdram = nullptr;
uint32_t g_sdram_size = 0;

// The DMA heap occupies the upper half of SDRAM; the lower half stands for
// the image and its own heap, which the host keeps elsewhere.
std::mutex g_heap_mu;
// No two free ranges touch: plat_dma_free merges neighbours, and a split leaves the used range
// between its two remainders.
std::map<uint32_t, uint32_t> g_free;  // offset -> length
std::map<uint32_t, uint32_t> g_used;  // offset -> length

// Both cached and uncached windows fold to one physical address: 0x80001000 and 0xA0001000 give
// 0x1000. Other addresses pass unchanged.
uint32_t to_phys(uint32_t addr) {
    if (addr >= KSEG0_BASE && addr < 0xC0000000u) return addr & PHYS_MASK;
    return addr;
}

// Per thread, so a fault reaches the access that caused it; the device must call plat_bus_fault on
// the accessing thread.
thread_local bool t_bus_fault = false;

uint32_t bus_read(uint32_t addr, unsigned width) {
    // With no bus attached a read gives all ones in its width: 0xFF for 1 byte, 0xFFFF for 2.
    if (!g_bus) return 0xFFFFFFFFu >> (32 - 8 * width);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    t_bus_fault = false;
    uint32_t v = g_bus->read(g_bus->ctx, to_phys(addr), width);
    if (t_bus_fault) {
        // Lowered before raising, since the raise may not return here. The exception carries the
        // address as the firmware gave it, not the physical one.
        t_bus_fault = false;
        plat_raise_exception(PLAT_EXC_DBE, addr);
    }
    return v;
}

void bus_write(uint32_t addr, unsigned width, uint32_t v) {
    if (!g_bus) return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    t_bus_fault = false;
    g_bus->write(g_bus->ctx, to_phys(addr), width, v);
    if (t_bus_fault) {
        t_bus_fault = false;
        plat_raise_exception(PLAT_EXC_DBE, addr);
    }
}
}  // namespace

uint8_t hw_read8(uint32_t a) { return static_cast<uint8_t>(bus_read(a, 1)); }
uint16_t hw_read16(uint32_t a) { return static_cast<uint16_t>(bus_read(a, 2)); }
uint32_t hw_read32(uint32_t a) { return bus_read(a, 4); }
void hw_write8(uint32_t a, uint8_t v) { bus_write(a, 1, v); }
void hw_write16(uint32_t a, uint16_t v) { bus_write(a, 2, v); }
void hw_write32(uint32_t a, uint32_t v) { bus_write(a, 4, v); }

// Keeps the pointer only, so the table must outlive its use; null detaches the bus.
void plat_bus_attach(const plat_bus_ops* ops) { g_bus = ops; }

void plat_bus_fault() { t_bus_fault = true; }

void plat_sdram_attach(uint8_t* base, uint32_t size) {
    std::lock_guard<std::mutex> g(g_heap_mu);
    g_sdram = base;
    g_sdram_size = size;
    // Attaching starts the heap afresh: blocks handed out earlier are no longer known to it.
    g_free.clear();
    g_used.clear();
    if (base && size) g_free[size / 2] = size - size / 2;
}

uint32_t plat_virt_to_phys(const void* p) {
    auto* b = static_cast<const uint8_t*>(p);
    if (!g_sdram || b < g_sdram || b >= g_sdram + g_sdram_size) return 0;
    return static_cast<uint32_t>(b - g_sdram);
}

void* plat_phys_to_virt(uint32_t phys) {
    phys = to_phys(phys);
    if (!g_sdram || phys >= g_sdram_size) return nullptr;
    return g_sdram + phys;
}

void* plat_dma_alloc(size_t size, size_t align) {
    if (size == 0) size = 1;
    if (align < 16) align = 16;
    std::lock_guard<std::mutex> g(g_heap_mu);
    for (auto it = g_free.begin(); it != g_free.end(); ++it) {
        uint32_t start = it->first, len = it->second;
        // First fit, aligning the offset rather than the host pointer. For 0x40 bytes at align 32,
        // a free range at 0x1008 of length 0x100 gives 0x1020, leaving 0x18 bytes before it and
        // 0xA8 from 0x1060.
        uint32_t aligned = static_cast<uint32_t>((start + align - 1) / align * align);
        if (aligned - start + size > len) continue;
        g_free.erase(it);
        if (aligned > start) g_free[start] = aligned - start;
        uint32_t end = aligned + static_cast<uint32_t>(size);
        if (end < start + len) g_free[end] = start + len - end;
        g_used[aligned] = static_cast<uint32_t>(size);
        return g_sdram + aligned;
    }
    return nullptr;
}

void plat_dma_free(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> g(g_heap_mu);
    uint32_t off = static_cast<uint32_t>(static_cast<uint8_t*>(p) - g_sdram);
    auto it = g_used.find(off);
    // A pointer that is not the start of a live block, such as one already freed, is ignored.
    if (it == g_used.end()) return;
    uint32_t len = it->second;
    g_used.erase(it);
    auto [ins, ok] = g_free.emplace(off, len);
    // Merge with the following and the preceding free block.
    auto next = std::next(ins);
    // The following range is absorbed first, so that the preceding one then takes both in a single
    // step.
    if (next != g_free.end() && ins->first + ins->second == next->first) {
        ins->second += next->second;
        g_free.erase(next);
    }
    if (ins != g_free.begin()) {
        auto prev = std::prev(ins);
        if (prev->first + prev->second == ins->first) {
            prev->second += ins->second;
            g_free.erase(ins);
        }
    }
}

void plat_cache_flush(const void*, size_t) { std::atomic_thread_fence(std::memory_order_seq_cst); }
void plat_cache_invalidate(const void*, size_t) { std::atomic_thread_fence(std::memory_order_seq_cst); }
void plat_cache_sync() { std::atomic_thread_fence(std::memory_order_seq_cst); }

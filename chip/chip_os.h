// Services of the operating-system layer that the chip layer uses.
// TEMPORARY until the abstraction layer and its application support land.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/hw.h"
#include "platform/kernel.h"
#include "platform/pci.h"

inline void* chip_alloc(size_t n) { return std::calloc(1, n); }
inline void chip_free(void* p) { std::free(p); }
__attribute__((format(printf, 1, 2))) inline void chip_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}
inline void chip_usleep(uint32_t us) {
    uint64_t ticks = (uint64_t(us) + PLAT_TICK_US - 1) / PLAT_TICK_US;
    cyg_thread_delay(ticks);
}
inline void* chip_dma_alloc(size_t n, const char*) { return plat_dma_alloc(n); }
inline void chip_dma_free(void* p) { plat_dma_free(p); }

struct chip_pci_dev {
    uint32_t bus, dev, func;
};
inline uint32_t chip_pci_config_read(const chip_pci_dev* d, uint32_t off) {
    uint32_t v = 0xFFFFFFFFu;
    cyg_pci_read_config_uint32(CYG_PCI_DEV_MAKE_ID(d->bus, CYG_PCI_DEV_MAKE_DEVFN(d->dev, d->func)),
                               static_cast<uint8_t>(off), &v);
    return v;
}
inline int chip_pci_config_write(const chip_pci_dev* d, uint32_t off, uint32_t v) {
    cyg_pci_write_config_uint32(CYG_PCI_DEV_MAKE_ID(d->bus, CYG_PCI_DEV_MAKE_DEVFN(d->dev, d->func)),
                                static_cast<uint8_t>(off), v);
    return 0;
}
typedef int (*chip_pci_walk_cb)(const chip_pci_dev* d, uint16_t vendor, uint16_t device, uint8_t rev);
inline int chip_pci_bus_walk(chip_pci_walk_cb cb) {
    for (uint32_t dev = 0; dev < 32; ++dev) {
        if (dev == 12) continue;
        chip_pci_dev d{0, dev, 0};
        uint32_t id = chip_pci_config_read(&d, 0);
        if ((id & 0xFFFF) >= 0xFFFF) continue;
        uint8_t rev = static_cast<uint8_t>(chip_pci_config_read(&d, 8));
        int r = cb(&d, static_cast<uint16_t>(id), static_cast<uint16_t>(id >> 16), rev);
        if (r) return r;
    }
    return 0;
}

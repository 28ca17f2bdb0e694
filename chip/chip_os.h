// Services of the operating-system layer that the chip layer uses.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "chip/sysconf_os.h"
#include "core/sal.h"
#include "platform/pci.h"

inline void* chip_alloc(size_t n) { return sal_alloc(n, "robo_access"); }
inline void chip_free(void* p) { sal_free(p); }
inline void chip_usleep(uint32_t us) { sal_usleep(us); }
inline void* chip_dma_alloc(size_t n, const char* name) { return sal_dma_alloc(n, name); }
inline void chip_dma_free(void* p) { sal_dma_free(p); }

// TEMPORARY until the switch SDK's application support layer offers them
// (sal_pci_config_read/write, sal_pci_bus_walk): the bus walk over the
// kernel's PCI library.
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
// Bus 0, devices 0-31 except 12, function 0; stops at the first non-zero answer.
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

// Services of the operating-system layer that the chip layer uses.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "chip/sysconf_os.h"
#include "core/sal.h"
#include "core/sal_pci.h"

inline void* chip_alloc(size_t n) { return sal_alloc(n, "robo_access"); }
inline void chip_free(void* p) { sal_free(p); }
inline void chip_usleep(uint32_t us) { sal_usleep(us); }
inline void* chip_dma_alloc(size_t n, const char* name) { return sal_dma_alloc(n, name); }
inline void chip_dma_free(void* p) { sal_dma_free(p); }

// PCI configuration access and the bus walk of the application support layer.
typedef sal_pci_dev_t chip_pci_dev;
inline uint32_t chip_pci_config_read(const chip_pci_dev* d, uint32_t off) { return sal_pci_config_read(d, off); }
inline int chip_pci_config_write(const chip_pci_dev* d, uint32_t off, uint32_t v) { return sal_pci_config_write(d, off, v); }
typedef sal_pci_walk_cb chip_pci_walk_cb;
inline int chip_pci_bus_walk(chip_pci_walk_cb cb) { return sal_pci_bus_walk(cb); }

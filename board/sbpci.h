// The backplane's cores presented to the kernel's PCI library as devices on
// bus 0 (one emulated configuration header per core, device = core index),
// and the real PCI bus behind the bridge core for buses 1 and up.
#pragma once
#include <cstdint>

#include "board/sbutils.h"

void board_pci_hw_init();
int board_sbpci_init(sb_handle* sbh);
int board_pci_config_read(sb_handle* sbh, uint32_t bus, uint32_t dev, uint32_t func, uint32_t off, void* buf,
                          int len);
int board_pci_config_write(sb_handle* sbh, uint32_t bus, uint32_t dev, uint32_t func, uint32_t off,
                           const void* buf, int len);
uint8_t board_pci_cfg_read8(uint32_t bus, uint32_t devfn, uint32_t off);
uint16_t board_pci_cfg_read16(uint32_t bus, uint32_t devfn, uint32_t off);
uint32_t board_pci_cfg_read32(uint32_t bus, uint32_t devfn, uint32_t off);
void board_pci_cfg_write16(uint32_t bus, uint32_t devfn, uint32_t off, uint16_t value);
void board_pci_cfg_write32(uint32_t bus, uint32_t devfn, uint32_t off, uint32_t value);
// One guarded 32-bit read: 0, or -1 when the read faulted.
int bsp_probe_read32(uint32_t addr, uint32_t* value);
// Hands the hooks above to the kernel's PCI library.
void board_pci_register_hw();

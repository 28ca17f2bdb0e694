// The calls of the platform's PCI library that the board utilities make.
// Stand-in until the PCI library lands in platform/: then include its header
// instead and drop pcilib_standin.cpp.
#pragma once
#include <cstdint>

typedef uint32_t cyg_pci_device_id;
void cyg_pci_init();
void cyg_pci_set_memory_base(uint64_t base);
void cyg_pci_set_io_base(uint32_t base);
void cyg_pci_read_config_uint32(cyg_pci_device_id devid, uint8_t offset, uint32_t* val);
void cyg_pci_write_config_uint32(cyg_pci_device_id devid, uint8_t offset, uint32_t val);

// Weak stand-ins of the PCI library until platform/ provides it: a bus on
// which nothing answers. The library's own definitions replace these.
#include "board/pcilib_standin.h"

__attribute__((weak)) void cyg_pci_init() {}
__attribute__((weak)) void cyg_pci_set_memory_base(uint64_t) {}
__attribute__((weak)) void cyg_pci_set_io_base(uint32_t) {}
__attribute__((weak)) void cyg_pci_read_config_uint32(cyg_pci_device_id, uint8_t, uint32_t* val) { *val = 0xffffffffu; }
__attribute__((weak)) void cyg_pci_write_config_uint32(cyg_pci_device_id, uint8_t, uint32_t) {}

// The kernel's PCI library: finds devices by reading configuration space,
// reads their information, assigns their base addresses and translates
// their interrupts. The configuration cycles themselves are the board's:
// it registers its hardware hooks before the library starts.
#pragma once
#include <cstdint>

#include "platform/kernel.h"

typedef uint32_t cyg_pci_device_id;  // bus << 16 | devfn << 8
constexpr cyg_pci_device_id CYG_PCI_NULL_DEVID = 0xFFFFFFFFu;
constexpr cyg_pci_device_id CYG_PCI_DEV_MAKE_ID(uint32_t bus, uint32_t devfn) {
    return ((bus & 0xFF) << 16) | ((devfn & 0xFF) << 8);
}
constexpr uint32_t CYG_PCI_DEV_GET_BUS(cyg_pci_device_id id) { return (id >> 16) & 0xFF; }
constexpr uint32_t CYG_PCI_DEV_GET_DEVFN(cyg_pci_device_id id) { return (id >> 8) & 0xFF; }
constexpr uint32_t CYG_PCI_DEV_MAKE_DEVFN(uint32_t dev, uint32_t fn) { return ((dev & 31) << 3) | (fn & 7); }
constexpr uint32_t CYG_PCI_DEV_GET_DEV(uint32_t devfn) { return (devfn >> 3) & 31; }
constexpr uint32_t CYG_PCI_DEV_GET_FN(uint32_t devfn) { return devfn & 7; }

constexpr int CYG_PCI_MAX_BAR = 6;
constexpr uint16_t CYG_PCI_CFG_COMMAND_IO = 0x1, CYG_PCI_CFG_COMMAND_MEMORY = 0x2, CYG_PCI_CFG_COMMAND_MASTER = 0x4;

struct cyg_pci_device {
    cyg_pci_device_id devid;
    uint16_t vendor, device;
    uint16_t command, status;
    uint32_t class_rev;
    uint8_t header_type;
    uint16_t sub_vendor, sub_id;
    uint32_t num_bars;
    uint32_t base_address[CYG_PCI_MAX_BAR];  // as read from the header
    uint32_t base_size[CYG_PCI_MAX_BAR];     // size-probe answer (0: none)
    uint32_t base_map[CYG_PCI_MAX_BAR];      // CPU address after configuration
    uint8_t int_line, int_pin;
};

// Hardware hooks of the board.
struct cyg_pci_hw_ops {
    void (*init)();
    uint8_t (*read8)(uint32_t bus, uint32_t devfn, uint32_t offset);
    uint16_t (*read16)(uint32_t bus, uint32_t devfn, uint32_t offset);
    uint32_t (*read32)(uint32_t bus, uint32_t devfn, uint32_t offset);
    void (*write16)(uint32_t bus, uint32_t devfn, uint32_t offset, uint16_t value);
    void (*write32)(uint32_t bus, uint32_t devfn, uint32_t offset, uint32_t value);
};
void cyg_pci_hw_register(const cyg_pci_hw_ops* ops);

void cyg_pci_set_memory_base(uint32_t base);
void cyg_pci_set_io_base(uint32_t base);
// Starts the library: the board's init hook runs once.
void cyg_pci_init();

typedef cyg_bool_t cyg_pci_match_func(uint16_t vendor, uint16_t device, uint32_t class_rev, void* user);
// Devices on bus 0 after *devid (CYG_PCI_NULL_DEVID: from the start).
cyg_bool_t cyg_pci_find_next(cyg_pci_device_id cur, cyg_pci_device_id* next);
cyg_bool_t cyg_pci_find_device(uint16_t vendor, uint16_t device, cyg_pci_device_id* devid);
cyg_bool_t cyg_pci_find_matching(cyg_pci_match_func* matchp, void* match_callback_data, cyg_pci_device_id* devid);

void cyg_pci_get_device_info(cyg_pci_device_id devid, cyg_pci_device* info);
// Gives every memory base address a place in the memory space and turns the
// device on; a device that is already on keeps the addresses it has.
cyg_bool_t cyg_pci_configure_device(cyg_pci_device* info);
// The kernel interrupt vector of the device: its interrupt line.
cyg_bool_t cyg_pci_translate_interrupt(cyg_pci_device* info, cyg_vector_t* vec);

void cyg_pci_read_config_uint8(cyg_pci_device_id devid, uint8_t offset, uint8_t* val);
void cyg_pci_read_config_uint16(cyg_pci_device_id devid, uint8_t offset, uint16_t* val);
void cyg_pci_read_config_uint32(cyg_pci_device_id devid, uint8_t offset, uint32_t* val);
void cyg_pci_write_config_uint8(cyg_pci_device_id devid, uint8_t offset, uint8_t val);
void cyg_pci_write_config_uint16(cyg_pci_device_id devid, uint8_t offset, uint16_t val);
void cyg_pci_write_config_uint32(cyg_pci_device_id devid, uint8_t offset, uint32_t val);

// PCI configuration access of the switch SDK's application support layer:
// reads and writes of a device's configuration words, the walk over bus 0
// that the device enumerator probes with, and two diagnostic dumps.
#pragma once
#include <cstdint>

struct sal_pci_dev_t {
    uint32_t bus, dev, func;
};

// Configuration word at offset (low 8 bits) of the device, as the
// platform's configuration access reads it; 0xffffffff where no device
// answers.
uint32_t sal_pci_config_read(const sal_pci_dev_t* d, uint32_t offset);
int sal_pci_config_write(const sal_pci_dev_t* d, uint32_t offset, uint32_t value);

// Bus 0, devices 0 to 31 except 12, function 0; a device is present when
// its vendor id is below 0xffff. Stops at the callback's first non-zero
// answer and returns it; 0 after the last device.
typedef int (*sal_pci_walk_cb)(const sal_pci_dev_t* d, uint16_t vendor, uint16_t device, uint8_t rev);
int sal_pci_bus_walk(sal_pci_walk_cb cb);

// Adds handler(data) to the shared PCI interrupt list; the first handler
// connected creates and attaches the kernel interrupt for the vector and
// unmasks it. Handlers run in connection order in the deferred routine.
// 0, or -1 when memory is short.
typedef void (*sal_pci_handler_t)(void* data);
int sal_pci_intr_connect(int vector, sal_pci_handler_t handler, void* data);

// Prints a line per device found on the walk's bus and devices.
void sal_pci_probe_show();
// Prints the 17 words of one device's configuration header, each named.
void sal_pci_config_show(const sal_pci_dev_t* d);

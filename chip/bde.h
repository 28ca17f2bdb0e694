// The device enumerator "ecos-pci-bde": finds the switch chips (on PCI, or
// over the switch-register access path) and the CPU Ethernet MAC wired to
// the switch, and gives uniform access to them through one operation table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "chip/robo_access.h"
#include "platform/kernel.h"

constexpr int BDE_ALL_DEVICES = 0, BDE_SWITCH_DEVICES = 1, BDE_ETHER_DEVICES = 2;
constexpr uint32_t BDE_PCI_DEV_TYPE = 0x01, BDE_SPI_DEV_TYPE = 0x02, BDE_SWITCH_DEV_TYPE = 0x10,
                   BDE_ETHER_DEV_TYPE = 0x20;
constexpr int BDE_MAX_SWITCHES = 8, BDE_MAX_DEVICES = 10;

// The outward view of a device.
struct bde_dev {
    uint16_t device;
    uint8_t rev;
    uint32_t base_address;  // uncached CPU address of the first window; 0 off PCI
};

typedef void (*bde_handler_t)(void* arg);

struct bde_ops {
    const char* (*name)();
    int (*num_devices)(int type);
    const bde_dev* (*get_dev)(int d);
    uint32_t (*get_dev_type)(int d);
    uint32_t (*pci_conf_read)(int d, uint32_t offset);
    int (*pci_conf_write)(int d, uint32_t offset, uint32_t value);
    void (*pci_bus_features)(int* be_pio, int* swap_pio, int* swap_packet);
    uint32_t (*read)(int d, uint32_t addr);
    int (*write)(int d, uint32_t addr, uint32_t value);
    void* (*salloc)(int d, int size, const char* name);
    void (*sfree)(int d, void* p);
    int (*sflush)(int d, void* addr, int length);
    int (*sinval)(int d, void* addr, int length);
    int (*interrupt_connect)(int d, bde_handler_t handler, void* data);
    int (*interrupt_disconnect)(int d);
    uint32_t (*l2p)(int d, void* addr);
    void* (*p2l)(int d, uint32_t addr);
    int (*spi_read)(int d, uint32_t addr, uint8_t* buf, int len);
    int (*spi_write)(int d, uint32_t addr, const uint8_t* buf, int len);
    int (*i2c_read)(int d, uint32_t addr, uint8_t* buf, int len);
    int (*i2c_write)(int d, uint32_t addr, const uint8_t* buf, int len);
    int (*i2c_byte_read)(int d, uint32_t dev, uint8_t* buf);
    int (*i2c_dev0c_read)(int d, uint8_t* buf);
};

// The table of the enumerator after bde_create(); null before.
extern const bde_ops* bde;

// Builds the enumerator (probing once) and answers 0.
int bde_create();
int bde_init(const bde_ops** out);
// Forgets every device and closes the access handle (a new board in tests).
void bde_destroy();

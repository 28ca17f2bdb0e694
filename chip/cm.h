// Configuration manager: the chip layer's registry of devices. It knows the
// chips the software can drive, keeps one record per device with the access
// vectors the boot glue hands in, attaches each device by its kind, and is
// the road of every device access and chip-layer message.
#pragma once
#include <cstdarg>
#include <cstdint>

constexpr int SOC_CM_MAX_DEVICES = 18;
constexpr int SOC_CM_NUM_KNOWN_DEVICES = 22;

// Row flags of the known-device table.
enum : uint32_t {
    SOC_CM_DEV_ESW = 0x01,     // switch of the other family
    SOC_CM_DEV_ROBO = 0x02,    // switch of the family this system drives
    SOC_CM_DEV_SWITCH = 0x10,
    SOC_CM_DEV_MAC = 0x20,     // CPU Ethernet MAC
};

struct soc_cm_device_info {
    uint16_t dev_id;
    uint8_t rev_id;
    const char* dev_name;
    uint16_t drv_dev_id;  // 0: the row is its own driver
    uint8_t drv_rev_id;
    uint32_t dev_type;
};
extern const soc_cm_device_info soc_cm_known_devices[SOC_CM_NUM_KNOWN_DEVICES];

struct cm_device;
typedef void (*cm_isr_t)(void* data);

// The 21 access vectors of a device; every function gets the record first.
struct cm_init_vectors {
    int init;                                                          // 0 initialised marker
    uint32_t bus1, bus2, bus3;                                         // 1-3 bus feature flags
    const char* (*config_var_get)(cm_device* dev, const char* name);   // 4
    int (*interrupt_connect)(cm_device* dev, cm_isr_t isr, void* data);  // 5
    int (*interrupt_disconnect)(cm_device* dev);                       // 6
    uint32_t base_address;                                             // 7
    uint32_t (*read)(cm_device* dev, uint32_t addr);                   // 8
    void (*write)(cm_device* dev, uint32_t addr, uint32_t data);       // 9
    uint32_t (*pci_conf_read)(cm_device* dev, uint32_t addr);          // 10
    void (*pci_conf_write)(cm_device* dev, uint32_t addr, uint32_t data);  // 11
    void* (*salloc)(cm_device* dev, int size, const char* name);       // 12
    void (*sfree)(cm_device* dev, void* ptr);                          // 13
    int (*sflush)(cm_device* dev, void* addr, int length);             // 14
    int (*sinval)(cm_device* dev, void* addr, int length);             // 15
    uint32_t (*l2p)(cm_device* dev, void* addr);                       // 16 CPU -> bus address
    void* (*p2l)(cm_device* dev, uint32_t addr);                       // 17 bus -> CPU address
    int (*spi_read)(cm_device* dev, uint32_t addr, uint8_t* buf, int len);   // 18
    int (*spi_write)(cm_device* dev, uint32_t addr, uint8_t* buf, int len);  // 19
    uint32_t bus_type;                                                 // 20
};

struct cm_device {
    int dev;
    const soc_cm_device_info* info;
    void* cookie;
    uint16_t dev_id;
    uint8_t rev_id;
    cm_init_vectors vectors;
};

// Hooks through which all chip-layer messages go.
struct soc_cm_init_t {
    int (*debug_out)(uint32_t flags, const char* format, va_list args);
    int (*debug_check)(uint32_t flags);
    int (*debug_dump)(cm_device* dev);
};

// Manager state read across the chip layer.
extern int soc_cm_device_count;  // devices created
extern int soc_ndev;             // switch units: the bound of every unit check
extern int soc_cm_switch_dev;    // last switch device created, -1 before

int soc_cm_init(const soc_cm_init_t* init);
const soc_cm_device_info* soc_cm_device_find(uint16_t dev_id, uint8_t rev_id);
int soc_cm_device_supported(uint16_t dev_id, uint8_t rev_id);
const char* soc_cm_device_name(uint16_t dev_id, uint8_t rev_id);
int soc_cm_device_create(uint16_t dev_id, uint8_t rev_id, void* cookie);
int soc_cm_device_init(int dev, const cm_init_vectors* vectors);
int soc_cm_device_destroy(int dev);

cm_device* soc_cm_device(int dev);  // the record, null for a bad number
const char* soc_cm_get_name(int dev);
uint32_t soc_cm_get_dev_type(int dev);
int soc_cm_get_id(int dev, uint16_t* dev_id, uint8_t* rev_id);
int soc_cm_get_id_driver(uint16_t dev_id, uint8_t rev_id, uint16_t* drv_dev_id, uint8_t* drv_rev_id);
uint32_t soc_cm_get_bus_type(int dev);
int soc_cm_get_bus_flags(int dev, uint32_t* bus1, uint32_t* bus2, uint32_t* bus3);

int soc_cm_interrupt_connect(int dev, cm_isr_t isr, void* data);
int soc_cm_interrupt_disconnect(int dev);
void* soc_cm_salloc(int dev, int size, const char* name);
void soc_cm_sfree(int dev, void* ptr);
void soc_cm_sflush(int dev, void* addr, int length);
void soc_cm_sinval(int dev, void* addr, int length);
uint32_t soc_cm_l2p(int dev, void* addr);
void* soc_cm_p2l(int dev, uint32_t addr);
int soc_cm_spi_read(int dev, uint32_t addr, uint8_t* buf, int len);
int soc_cm_spi_write(int dev, uint32_t addr, uint8_t* buf, int len);
const char* soc_cm_config_var_get(int dev, const char* name);

int soc_cm_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int soc_cm_debug(uint32_t flags, const char* format, ...) __attribute__((format(printf, 2, 3)));
int soc_cm_vdebug(uint32_t flags, const char* format, va_list args);
int soc_cm_debug_check(uint32_t flags);
int soc_cm_dump(int dev);
void soc_cm_display_known_devices();

// Back to the state before soc_cm_init (tests: a fresh board in one process).
void soc_cm_reset();

// Debug flag classes: bit n is category n of the SDK's debug flag word.
enum : uint32_t {
    DK_PCI = 0x1,
    DK_SOCMEM = 0x4,
    DK_ARL = 0x80,
    DK_L2TABLE = 0x200,
    DK_PORT = 0x800,
    DK_VERBOSE = 0x10000,
    DK_MIIM = 0x20000,
    DK_PHY = 0x40000,
    DK_LINK = 0x100000,
    DK_ERR = 0x200000,
    DK_STP = 0x1000000,
    DK_VLAN = 0x2000000,
    DK_WARN = 0x8000000,
    DK_REG = 0x20000000,
    DK_MEM = 0x40000000,
};

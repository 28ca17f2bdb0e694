/*
 * Keeps a table of known chips and an array of device records whose index is the device number,
 * and forwards per-device calls through the vectors in the record. The calls build on each other:
 * soc_cm_init opens the manager, soc_cm_device_create hands out a number, and soc_cm_device_init
 * stores the vectors and attaches the device by its type flags. Most accessors index the array
 * without a range check, so they need a number that create returned. Messages pass through the
 * hooks given to soc_cm_init and are dropped while no output hook is set.
 */
#include "chip/cm.h"

#include <cstdio>
#include <cstring>

#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "platform/hw.h"

// Rows are matched on device and revision together, and no pair occurs twice. The row count must
// equal SOC_CM_NUM_KNOWN_DEVICES: missing rows would be zero-filled, with a null name that the
// lookup and the listing would still walk over.
const soc_cm_device_info soc_cm_known_devices[SOC_CM_NUM_KNOWN_DEVICES] = {
    {0xb510, 1, "BCM56510_A0", 0xb514, 1, 0x11},
    {0xb511, 1, "BCM56511_A0", 0xb514, 1, 0x11},
    {0xb512, 1, "BCM56512_A0", 0xb514, 1, 0x11},
    {0xb513, 1, "BCM56513_A0", 0xb514, 1, 0x11},
    {0xb514, 1, "BCM56514_A0", 0xb514, 1, 0x11},
    {0xbc20, 0, "BCM5324_A0", 0, 0, 0x12},
    {0xbc20, 1, "BCM5324_A1", 0xbc20, 1, 0x12},
    {0xbc20, 2, "BCM5324_A2", 0xbc20, 1, 0x12},
    {0x0096, 0, "BCM5396_A0", 0, 0, 0x12},
    {0x0089, 0, "BCM5389_A0", 0, 0, 0x12},
    // Carries 0x0086 and names 0x0089 revision 0 as its driver.
    {0x0086, 1, "BCM5389_A1", 0x0089, 0, 0x12},
    {0x0098, 0, "BCM5398_A0", 0, 0, 0x12},
    {0x0048, 0, "BCM5348_A0", 0, 0, 0x12},
    {0x0097, 0, "BCM5397_A0", 0, 0, 0x12},
    {0x0047, 0, "BCM5347_A0", 0, 0, 0x12},
    {0x0048, 1, "BCM5348_A1", 0x0048, 0, 0x12},
    {0x0047, 1, "BCM5347_A1", 0x0047, 0, 0x12},
    {0xbcf0, 0, "BCM5395_A0", 0, 0, 0x12},
    {0xbf10, 0, "BCM53242_A0", 0, 0, 0x12},
    {0xbf20, 0, "BCM53262_A0", 0, 0, 0x12},
    {0x4713, 0, "BCM4713_A0", 0, 0, 0x21},
    {0x4713, 9, "BCM4713_A9", 0x4713, 0, 0x21},
};

int soc_cm_device_count = 0;
// Counts switches only, while soc_cm_device_count includes MACs: one switch and one MAC give 1 and
// 2.
int soc_ndev = 0;
int soc_cm_switch_dev = -1;

namespace {

bool cm_initialized = false;
soc_cm_init_t cm_hooks{};
cm_device cm_devices[SOC_CM_MAX_DEVICES];

}  // namespace

void soc_cm_reset() {
    cm_initialized = false;
    cm_hooks = {};
    for (auto& d : cm_devices) d = cm_device{};
    soc_cm_device_count = 0;
    soc_ndev = 0;
    soc_cm_switch_dev = -1;
}

int soc_cm_init(const soc_cm_init_t* init) {
    // A repeated call succeeds without touching anything, so hooks passed later are ignored until
    // soc_cm_reset has run.
    if (cm_initialized) return SOC_E_NONE;
    for (auto& d : cm_devices) d = cm_device{};
    soc_cm_device_count = 0;
    soc_ndev = 0;
    soc_cm_switch_dev = -1;
    if (init) cm_hooks = *init;
    cm_initialized = true;
    return SOC_E_NONE;
}

// Unknown revisions fall back to an older one of the same step (upper
// nibble): r-1 while the low nibble is not 0, then wrap to 0xF; 16 tries.
const soc_cm_device_info* soc_cm_device_find(uint16_t dev_id, uint8_t rev_id) {
    // Sixteen passes try each value of the low nibble once. Device 0xbc20 revision 5 tries 5, 4, 3
    // and matches at 2. Because of the wrap a higher revision can match too: device 0x0086
    // revision 0 goes on to 0xF and counts down to 1 on the last pass.
    uint8_t rev = rev_id;
    for (int pass = 0; pass < 16; pass++) {
        for (const auto& row : soc_cm_known_devices) {
            if (row.dev_id == dev_id && row.rev_id == rev) return &row;
        }
        // Both branches leave the upper nibble alone, so the search stays within one step: 0x12,
        // 0x11, 0x10, then 0x1F.
        rev = (rev & 0x0f) ? uint8_t(rev - 1) : uint8_t(rev | 0x0f);
    }
    return nullptr;
}

int soc_cm_device_supported(uint16_t dev_id, uint8_t rev_id) {
    if (!cm_initialized) return SOC_E_INIT;
    return soc_cm_device_find(dev_id, rev_id) ? SOC_E_NONE : SOC_E_UNAVAIL;
}

const char* soc_cm_device_name(uint16_t dev_id, uint8_t rev_id) {
    const soc_cm_device_info* row = soc_cm_device_find(dev_id, rev_id);
    return row ? row->dev_name : "UNKNOWN";
}

// Answers the new device number, 0 or higher, or an error code; callers must tell the two apart
// before using the result as an index.
int soc_cm_device_create(uint16_t dev_id, uint8_t rev_id, void* cookie) {
    if (!cm_initialized) return SOC_E_INIT;
    const soc_cm_device_info* row = soc_cm_device_find(dev_id, rev_id);
    if (!row) return SOC_E_UNAVAIL;
    if (soc_cm_device_count >= SOC_CM_MAX_DEVICES) return SOC_E_UNIT;
    int n = soc_cm_device_count++;
    cm_device& d = cm_devices[n];
    d = cm_device{};
    d.dev = n;
    // The row may belong to another revision found by the fallback, whereas dev_id and rev_id
    // below keep the numbers passed in. Name and type therefore come from the row, and
    // soc_cm_get_id reports the device's own numbers.
    d.info = row;
    d.cookie = cookie;
    d.dev_id = dev_id;
    d.rev_id = rev_id;
    if (row->dev_type & SOC_CM_DEV_SWITCH) {
        soc_ndev++;
        soc_cm_switch_dev = n;
    }
    return n;
}

int soc_cm_device_init(int dev, const cm_init_vectors* v) {
    if (!cm_initialized) return SOC_E_INIT;
    if (dev < 0 || dev >= soc_cm_device_count || !v) return SOC_E_PARAM;
    cm_device& d = cm_devices[dev];
    // Both fields are needed to tell a device in use: a call with rejected vectors leaves the
    // marker set but no connect function, and soc_cm_device_destroy clears only that function, so
    // either case may be initialised again.
    if (d.vectors.init && d.vectors.interrupt_connect) return SOC_E_UNIT;
    d.vectors.init = 1;
    // Registers must be reachable through a base address or through both read and write. The
    // vectors not tested here (config_var_get, sflush, sinval, l2p, p2l) are optional, and their
    // wrappers cope with null.
    if (!v->interrupt_connect || !v->interrupt_disconnect || (!v->base_address && (!v->read || !v->write)) ||
        !v->pci_conf_read || !v->pci_conf_write || !v->salloc || !v->sfree || !v->spi_read || !v->spi_write ||
        !v->bus_type) {
        return SOC_E_PARAM;
    }
    // Copying the caller's structure overwrites the marker with whatever the caller had in init,
    // so it is saved and put back.
    int marker = d.vectors.init;
    d.vectors = *v;
    d.vectors.init = marker;

    uint32_t type = d.info->dev_type;
    if (type & SOC_CM_DEV_SWITCH) {
        // Attach gets only the device number, so the vectors must be in the record before this
        // call. They stay there if attach fails, and the device then counts as initialised until
        // it is destroyed.
        if (type & SOC_CM_DEV_ROBO) return soc_robo_attach(dev);
        soc_cm_debug(DK_ERR, "ERROR: ESW devices should not be here !");
        return SOC_E_UNIT;
    }
    if (type & SOC_CM_DEV_MAC) return soc_robo_dma_attach(dev);
    return SOC_E_UNIT;
}

// Detaches by kind but keeps the record, its number and the device counts; the same number can go
// through soc_cm_device_init again. The connect vector is cleared even when the detach reports an
// error.
int soc_cm_device_destroy(int dev) {
    if (!cm_initialized) return SOC_E_INIT;
    if (dev < 0 || dev >= soc_cm_device_count) return SOC_E_INTERNAL;
    cm_device& d = cm_devices[dev];
    int rv;
    uint32_t type = d.info->dev_type;
    if ((type & SOC_CM_DEV_SWITCH) && (type & SOC_CM_DEV_ROBO)) {
        rv = soc_detach(dev);
    } else if (type & SOC_CM_DEV_SWITCH) {
        soc_cm_debug(DK_ERR, "ERROR: ESW devices should not be here !");
        rv = SOC_E_INTERNAL;
    } else if (type & SOC_CM_DEV_MAC) {
        rv = soc_robo_dma_detach(dev);
    } else {
        rv = SOC_E_INTERNAL;
    }
    d.vectors.interrupt_connect = nullptr;  // the device may be initialised again
    return rv;
}

cm_device* soc_cm_device(int dev) {
    if (dev < 0 || dev >= soc_cm_device_count) return nullptr;
    return &cm_devices[dev];
}

const char* soc_cm_get_name(int dev) { return cm_devices[dev].info->dev_name; }

uint32_t soc_cm_get_dev_type(int dev) { return cm_devices[dev].info->dev_type; }

// Either output pointer may be null when the caller wants just one of the numbers.
int soc_cm_get_id(int dev, uint16_t* dev_id, uint8_t* rev_id) {
    if (!cm_initialized) return SOC_E_INIT;
    if (dev_id) *dev_id = cm_devices[dev].dev_id;
    if (rev_id) *rev_id = cm_devices[dev].rev_id;
    return SOC_E_NONE;
}

int soc_cm_get_id_driver(uint16_t dev_id, uint8_t rev_id, uint16_t* drv_dev_id, uint8_t* drv_rev_id) {
    const soc_cm_device_info* row = soc_cm_device_find(dev_id, rev_id);
    if (!row) return SOC_E_NOT_FOUND;
    // A driver id of 0 makes the row its own driver: 0xbc20 revision 0 answers itself, while
    // 0x0086 revision 1 answers 0x0089 revision 0. The outputs stay untouched when no row matches.
    if (row->drv_dev_id == 0) {
        *drv_dev_id = row->dev_id;
        *drv_rev_id = row->rev_id;
    } else {
        *drv_dev_id = row->drv_dev_id;
        *drv_rev_id = row->drv_rev_id;
    }
    return SOC_E_NONE;
}

uint32_t soc_cm_get_bus_type(int dev) { return cm_devices[dev].vectors.bus_type; }

int soc_cm_get_bus_flags(int dev, uint32_t* bus1, uint32_t* bus2, uint32_t* bus3) {
    const cm_init_vectors& v = cm_devices[dev].vectors;
    *bus1 = v.bus1;
    *bus2 = v.bus2;
    *bus3 = v.bus3;
    return SOC_E_NONE;
}

int soc_cm_interrupt_connect(int dev, cm_isr_t isr, void* data) {
    cm_device* d = &cm_devices[dev];
    // There is no null test here: the device must have been initialised, and after a destroy the
    // vector is null until the next soc_cm_device_init.
    return d->vectors.interrupt_connect(d, isr, data);
}

int soc_cm_interrupt_disconnect(int dev) {
    cm_device* d = &cm_devices[dev];
    return d->vectors.interrupt_disconnect(d);
}

void* soc_cm_salloc(int dev, int size, const char* name) {
    cm_device* d = &cm_devices[dev];
    return d->vectors.salloc(d, size, name);
}

void soc_cm_sfree(int dev, void* ptr) {
    cm_device* d = &cm_devices[dev];
    d->vectors.sfree(d, ptr);
}

void soc_cm_sflush(int dev, void* addr, int length) {
    cm_device* d = &cm_devices[dev];
    // A device without this vector needs no flush call, and the request is silently skipped.
    if (d->vectors.sflush) d->vectors.sflush(d, addr, length);
}

void soc_cm_sinval(int dev, void* addr, int length) {
    cm_device* d = &cm_devices[dev];
    if (d->vectors.sinval) d->vectors.sinval(d, addr, length);
}

// Without a translation vector CPU and bus addresses coincide; on this
// board that is the SDRAM's physical address.
uint32_t soc_cm_l2p(int dev, void* addr) {
    cm_device* d = &cm_devices[dev];
    if (d->vectors.l2p) return d->vectors.l2p(d, addr);
    return plat_virt_to_phys(addr);
}

void* soc_cm_p2l(int dev, uint32_t addr) {
    cm_device* d = &cm_devices[dev];
    if (d->vectors.p2l) return d->vectors.p2l(d, addr);
    return plat_phys_to_virt(addr);
}

int soc_cm_spi_read(int dev, uint32_t addr, uint8_t* buf, int len) {
    cm_device* d = &cm_devices[dev];
    return d->vectors.spi_read ? d->vectors.spi_read(d, addr, buf, len) : 0;
}

int soc_cm_spi_write(int dev, uint32_t addr, uint8_t* buf, int len) {
    cm_device* d = &cm_devices[dev];
    return d->vectors.spi_write ? d->vectors.spi_write(d, addr, buf, len) : 0;
}

const char* soc_cm_config_var_get(int dev, const char* name) {
    cm_device* d = &cm_devices[dev];
    return d->vectors.config_var_get ? d->vectors.config_var_get(d, name) : nullptr;
}

int soc_cm_print(const char* format, ...) {
    // With no output hook the arguments are not even collected, and the answer is 0 characters.
    if (!cm_hooks.debug_out) return 0;
    va_list ap;
    va_start(ap, format);
    int rv = cm_hooks.debug_out(0, format, ap);
    va_end(ap);
    return rv;
}

// Takes a started va_list so that variadic wrappers such as soc_cm_debug can forward their
// arguments; the caller still has to end the list.
int soc_cm_vdebug(uint32_t flags, const char* format, va_list args) {
    if (!cm_hooks.debug_out) return 0;
    return cm_hooks.debug_out(flags, format, args);
}

int soc_cm_debug(uint32_t flags, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int rv = soc_cm_vdebug(flags, format, ap);
    va_end(ap);
    return rv;
}

int soc_cm_debug_check(uint32_t flags) { return cm_hooks.debug_check ? cm_hooks.debug_check(flags) : 0; }

int soc_cm_dump(int dev) {
    cm_device* d = &cm_devices[dev];
    // A dump hook replaces the default output entirely and its result is passed on.
    if (cm_hooks.debug_dump) return cm_hooks.debug_dump(d);
    soc_cm_print("CM: Base=%p\n", reinterpret_cast<void*>(uintptr_t(d->vectors.base_address)));
    return 0;
}

void soc_cm_display_known_devices() {
    soc_cm_print("%-8s%-16s%-16s%-16s\n", "Index", "Chip", "Chip Dev/Rev", "Driver Dev/Rev");
    for (int i = 0; i < SOC_CM_NUM_KNOWN_DEVICES; i++) {
        const soc_cm_device_info& row = soc_cm_known_devices[i];
        uint16_t drv_dev = 0;
        uint8_t drv_rev = 0;
        // The result needs no check: the pair comes from the table itself, so the lookup finds
        // that very row on its first pass.
        soc_cm_get_id_driver(row.dev_id, row.rev_id, &drv_dev, &drv_rev);
        soc_cm_print("%-8d%-16s%04x %02x         %04x %02x\n", i, row.dev_name, row.dev_id, row.rev_id, drv_dev,
                     drv_rev);
    }
}

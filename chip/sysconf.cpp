/*
 * Connects the device enumerator (bde) to the configuration manager (soc_cm) and brings switch
 * units up in steps. sysconf_init installs the debug hooks, sysconf_probe creates the enumerator
 * and one manager device per supported chip, sysconf_attach gives a device its table of access
 * functions, and system_init resets the chip and runs the registered switch API init. The global
 * bde is filled in by the probe, so the probe has to come before an attach. One number serves as
 * enumerator index, manager device and unit throughout.
 */
#include "chip/sysconf.h"

#include <cstdarg>
#include <cstdio>

#include "chip/bde.h"
#include "chip/cm.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "chip/sysconf_os.h"
#include "core/sal.h"
#include "core/sal_appl.h"

namespace {

int probe_done = 0;
int (*bcm_init_fn)(int unit) = nullptr;

// Flags of 0 mean an unconditional console print that returns the printed length; other values go
// through the debug filter and return 0.
int sysconf_debug_out(uint32_t flags, const char* format, va_list args) {
    if (flags == 0) return chip_vprintf(format, args);
    sal_debug_vprintf(flags, format, args);
    return 0;
}

int sysconf_debug_check(uint32_t flags) { return sal_debug_check(flags); }

int sysconf_dump(cm_device* dev) {
    const bde_dev* d = bde->get_dev(dev->dev);
    chip_printf("PCI: Base=%p\n", reinterpret_cast<void*>(uintptr_t(d ? d->base_address : 0)));
    return 0;
}

// The device vectors: each forwards to the enumerator's operation for the
// device number of the record it is given.
const char* cv_config_var_get(cm_device*, const char* name) { return chip_config_get(name); }
int cv_interrupt_connect(cm_device* d, cm_isr_t isr, void* data) { return bde->interrupt_connect(d->dev, isr, data); }
int cv_interrupt_disconnect(cm_device*) { return 0; }
uint32_t cv_read(cm_device* d, uint32_t addr) { return bde->read(d->dev, addr); }
void cv_write(cm_device* d, uint32_t addr, uint32_t data) { bde->write(d->dev, addr, data); }
uint32_t cv_pci_conf_read(cm_device* d, uint32_t addr) { return bde->pci_conf_read(d->dev, addr); }
void cv_pci_conf_write(cm_device* d, uint32_t addr, uint32_t data) { bde->pci_conf_write(d->dev, addr, data); }
void* cv_salloc(cm_device* d, int size, const char* name) { return bde->salloc(d->dev, size, name); }
void cv_sfree(cm_device* d, void* ptr) { bde->sfree(d->dev, ptr); }
// The enumerator may leave out its cache and address translation operations. A missing flush or
// invalidate counts as success, and a missing translation gives 0 or null.
int cv_sflush(cm_device* d, void* addr, int length) {
    return bde->sflush ? bde->sflush(d->dev, addr, length) : 0;
}
int cv_sinval(cm_device* d, void* addr, int length) {
    return bde->sinval ? bde->sinval(d->dev, addr, length) : 0;
}
uint32_t cv_l2p(cm_device* d, void* addr) { return bde->l2p ? bde->l2p(d->dev, addr) : 0; }
void* cv_p2l(cm_device* d, uint32_t addr) { return bde->p2l ? bde->p2l(d->dev, addr) : nullptr; }
int cv_spi_read(cm_device* d, uint32_t addr, uint8_t* buf, int len) { return bde->spi_read(d->dev, addr, buf, len); }
int cv_spi_write(cm_device* d, uint32_t addr, uint8_t* buf, int len) {
    return bde->spi_write(d->dev, addr, buf, len);
}

// A setting for one device wins over the general one: for device 1, "pci_override_dev.1" is looked
// up first, then "pci_override_dev". Null means neither is set.
const char* override_prop(const char* name, int dev) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s.%d", name, dev);
    const char* s = chip_config_get(buf);
    return s ? s : chip_config_get(name);
}

}  // namespace

void system_init_register_bcm_init(int (*fn)(int unit)) { bcm_init_fn = fn; }

// Only the enumerator and the probe flag are reset; a registered switch API init stays in place.
void sysconf_reset() {
    bde_destroy();
    probe_done = 0;
}

int sysconf_init() {
    // Static, so the hooks outlive this call and members not assigned here are zero.
    static soc_cm_init_t hooks;
    hooks.debug_out = sysconf_debug_out;
    hooks.debug_check = sysconf_debug_check;
    hooks.debug_dump = sysconf_dump;
    return soc_cm_init(&hooks);
}

// The caller passes in the enumerated IDs; each one changes only if its property exists, cut to 16
// bits for the device and 8 for the revision.
int sysconf_pci_override(int dev, uint16_t* dev_id, uint8_t* rev_id) {
    if (const char* s = override_prop("pci_override_dev", dev)) *dev_id = uint16_t(sal_ctoi(s, nullptr));
    if (const char* s = override_prop("pci_override_rev", dev)) *rev_id = uint8_t(sal_ctoi(s, nullptr));
    return 0;
}

int sysconf_probe_one(int dev) {
    const bde_dev* d = bde->get_dev(dev);
    uint16_t drv_dev_id = 0;
    uint8_t drv_rev_id = 0;
    soc_cm_get_id_driver(d->device, d->rev, &drv_dev_id, &drv_rev_id);

    // Only the low four bits select the bus, so a type of 0x12 is reported as SPI. Values without
    // a case, such as 0 or 3, fail the probe.
    uint32_t bus = bde->get_dev_type(dev) & 0xf;
    const char* bus_name;
    switch (bus) {
    case 1: bus_name = "PCI"; break;
    case 2: bus_name = "SPI"; break;
    case 4: bus_name = "EB"; break;
    case 6: bus_name = "ROBO/EB"; break;
    case 8: bus_name = "ICS"; break;
    default:
        chip_printf("Error : Unknow bus type 0x%x !!\n", bus);
        return -1;
    }
    chip_printf("%s unit %d: Dev 0x%04x, Rev 0x%02x, Chip %s, Driver %s\n", bus_name, dev, d->device, d->rev,
               soc_cm_device_name(d->device, d->rev), soc_cm_device_name(drv_dev_id, drv_rev_id));
    // A device with base address 0 has no address to probe and skips this check.
    if (d->base_address != 0 && chip_addr_probe() < 0) {
        chip_printf("sysconf_probe: unable to probe address 0x%x\n", d->base_address);
        return -1;
    }
    return 0;
}

int sysconf_probe() {
    if (probe_done) {
        chip_printf("sysconf_probe: cannot probe more than once\n");
        return -1;
    }
    // Set before the enumerator is created, so a failed attempt counts too and only sysconf_reset
    // allows another.
    probe_done = 1;
    if (bde_create() != 0 || !bde) return -1;

    for (int u = 0; u < bde->num_devices(BDE_ALL_DEVICES) && u < SOC_CM_MAX_DEVICES; u++) {
        const bde_dev* d = bde->get_dev(u);
        uint16_t dev_id = d->device;
        uint8_t rev_id = d->rev;
        sysconf_pci_override(u, &dev_id, &rev_id);
        // An unsupported or failing device ends the scan instead of being skipped, and the result
        // is still 0. Devices created earlier stay, later ones are not looked at.
        if (soc_cm_device_supported(dev_id, rev_id) < 0) return 0;
        if (sysconf_probe_one(u) < 0) return 0;
        int cm_dev = soc_cm_device_create(dev_id, rev_id, nullptr);
        SOC_ASSERT(cm_dev >= 0, "sysconf.c");
        // Attach and the access functions use the manager's number to index the enumerator, so the
        // two numberings must match.
        SOC_ASSERT(cm_dev == u, "sysconf.c");
    }
    return 0;
}

int sysconf_attach(int unit) {
    SOC_ASSERT(bde && unit >= 0 && unit < bde->num_devices(BDE_ALL_DEVICES), "sysconf.c");
    // Zeroed first, so any vector not filled in below is null.
    cm_init_vectors v{};
    int bus1 = 0, bus2 = 0, bus3 = 0;
    bde->pci_bus_features(&bus1, &bus2, &bus3);
    v.bus1 = uint32_t(bus1);
    v.bus2 = uint32_t(bus2);
    v.bus3 = uint32_t(bus3);
    v.config_var_get = cv_config_var_get;
    v.interrupt_connect = cv_interrupt_connect;
    v.interrupt_disconnect = cv_interrupt_disconnect;
    v.base_address = bde->get_dev(unit)->base_address;
    v.read = cv_read;
    v.write = cv_write;
    v.pci_conf_read = cv_pci_conf_read;
    v.pci_conf_write = cv_pci_conf_write;
    v.salloc = cv_salloc;
    v.sfree = cv_sfree;
    v.sflush = cv_sflush;
    v.sinval = cv_sinval;
    v.l2p = cv_l2p;
    v.p2l = cv_p2l;
    v.spi_read = cv_spi_read;
    v.spi_write = cv_spi_write;
    v.bus_type = bde->get_dev_type(unit);
    if (soc_cm_device_init(unit, &v) < 0) {
        chip_printf("sysconf_attach: bcm device init failed\n");
        return -1;
    }
    return 0;
}

// Only the diagnostic shell detaches, with a unit typed by a user: a bad
// unit is refused rather than stopping the system.
int sysconf_detach(int unit) {
    if (!bde || unit < 0 || unit >= bde->num_devices(BDE_ALL_DEVICES)) return -1;
    return soc_cm_device_destroy(unit);
}

int system_init(int unit) {
    // Units out of range, without a control record or outside the ROBO chip class are passed over,
    // which is not an error.
    if (unit < 0 || unit >= SOC_MAX_NUM_DEVICES || !soc_control[unit] ||
        (soc_control[unit]->info.chip & SOC_CLASS_ROBO_ALL) == 0) {
        return 0;
    }
    const char* step = nullptr;
    int rv = soc_robo_reset_init(unit);
    if (rv < 0) {
        step = "Device reset";
    } else {
        soc_cm_debug(DK_ARL, "Init ARL Thread on unit %d\n", unit);
        // The property is read per unit but the debug flag word is shared, so the unit started
        // last decides its value.
        sal_debug_flags_set(soc_property_get(unit, "reg_write_log", 0) ? 0x20010000 : SAL_DEBUG_DEFAULT);
        // Runs only after a successful chip reset; with no function registered the step counts as
        // done.
        rv = bcm_init_fn ? bcm_init_fn(unit) : 0;
        if (rv < 0) step = "BCM driver layer init";
    }
    // A failure shows only in this message, since the return value is 0 either way.
    if (step) soc_cm_debug(DK_ERR, "system_init: %s failed: %s\n", step, soc_errmsg(rv));
    return 0;
}

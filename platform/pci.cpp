/*
 * Provides PCI configuration access, device search and base address assignment on top of a
 * function table that the board registers. Every access splits the device id into bus and devfn
 * and goes to the matching hook; without one, reads give all ones, just as an empty slot does, and
 * writes are dropped. A driver's path runs from a find call through cyg_pci_get_device_info, which
 * probes the base address registers, to cyg_pci_configure_device, which relies on those probed
 * sizes. The table and the memory base must therefore be set first.
 */
#include "platform/pci.h"

#include <atomic>

namespace {
// The table is not copied, so it must stay valid while PCI is in use. Single hooks may be null;
// each is tested before its call.
const cyg_pci_hw_ops* g_hw = nullptr;
std::atomic<uint32_t> g_mem_base{0}, g_io_base{0};

uint32_t bus_of(cyg_pci_device_id id) { return CYG_PCI_DEV_GET_BUS(id); }
uint32_t devfn_of(cyg_pci_device_id id) { return CYG_PCI_DEV_GET_DEVFN(id); }
}  // namespace

void cyg_pci_hw_register(const cyg_pci_hw_ops* ops) { g_hw = ops; }
void cyg_pci_set_memory_base(uint32_t base) { g_mem_base = base; }
void cyg_pci_set_io_base(uint32_t base) { g_io_base = base; }

void cyg_pci_init() {
    if (g_hw && g_hw->init) g_hw->init();
}

void cyg_pci_read_config_uint8(cyg_pci_device_id id, uint8_t off, uint8_t* val) {
    *val = (g_hw && g_hw->read8) ? g_hw->read8(bus_of(id), devfn_of(id), off) : 0xFF;
}
void cyg_pci_read_config_uint16(cyg_pci_device_id id, uint8_t off, uint16_t* val) {
    *val = (g_hw && g_hw->read16) ? g_hw->read16(bus_of(id), devfn_of(id), off) : 0xFFFF;
}
void cyg_pci_read_config_uint32(cyg_pci_device_id id, uint8_t off, uint32_t* val) {
    *val = (g_hw && g_hw->read32) ? g_hw->read32(bus_of(id), devfn_of(id), off) : 0xFFFFFFFFu;
}
void cyg_pci_write_config_uint8(cyg_pci_device_id id, uint8_t off, uint8_t val) {
    // The board offers no byte cycle: merge into the aligned word.
    uint32_t w = 0;
    cyg_pci_read_config_uint32(id, off & ~3u, &w);
    // Offset 0x0D, for example, lies in the word at 0x0C with a shift of 8, so only bits 8 to 15
    // are replaced and the other three bytes are written back as read.
    unsigned sh = 8 * (off & 3);
    w = (w & ~(0xFFu << sh)) | (uint32_t(val) << sh);
    cyg_pci_write_config_uint32(id, off & ~3u, w);
}
void cyg_pci_write_config_uint16(cyg_pci_device_id id, uint8_t off, uint16_t val) {
    if (g_hw && g_hw->write16) g_hw->write16(bus_of(id), devfn_of(id), off, val);
}
void cyg_pci_write_config_uint32(cyg_pci_device_id id, uint8_t off, uint32_t val) {
    if (g_hw && g_hw->write32) g_hw->write32(bus_of(id), devfn_of(id), off, val);
}

cyg_bool_t cyg_pci_find_next(cyg_pci_device_id cur, cyg_pci_device_id* next) {
    // devfn holds the device number above three function bits, so steps of 8 visit function 0 of
    // each of the 32 devices on bus 0. After device 2 (devfn 16) the search goes on at 24.
    uint32_t devfn = cur == CYG_PCI_NULL_DEVID ? 0 : devfn_of(cur) + 8;
    for (; devfn < 256; devfn += 8) {
        cyg_pci_device_id id = CYG_PCI_DEV_MAKE_ID(0, devfn);
        uint16_t vendor = 0xFFFF;
        cyg_pci_read_config_uint16(id, 0x00, &vendor);
        if (vendor != 0xFFFF && vendor != 0) {
            *next = id;
            return 1;
        }
    }
    return 0;
}

cyg_bool_t cyg_pci_find_matching(cyg_pci_match_func* match, void* data, cyg_pci_device_id* devid) {
    // The search starts behind *devid: pass CYG_PCI_NULL_DEVID for the first match, then the last
    // result for the next one. Without a match *devid is left unchanged.
    cyg_pci_device_id id = *devid;
    while (cyg_pci_find_next(id, &id)) {
        uint16_t vendor = 0, device = 0;
        uint32_t class_rev = 0;
        cyg_pci_read_config_uint16(id, 0x00, &vendor);
        cyg_pci_read_config_uint16(id, 0x02, &device);
        cyg_pci_read_config_uint32(id, 0x08, &class_rev);
        if (match(vendor, device, class_rev, data)) {
            *devid = id;
            return 1;
        }
    }
    return 0;
}

cyg_bool_t cyg_pci_find_device(uint16_t vendor, uint16_t device, cyg_pci_device_id* devid) {
    struct Want {
        uint16_t v, d;
    } want{vendor, device};
    // The lambda captures nothing, so it converts to the plain function pointer, and the wanted
    // ids travel through the data argument instead.
    return cyg_pci_find_matching(
        [](uint16_t v, uint16_t d, uint32_t, void* u) -> cyg_bool_t {
            auto* w = static_cast<Want*>(u);
            return v == w->v && d == w->d;
        },
        &want, devid);
}

void cyg_pci_get_device_info(cyg_pci_device_id id, cyg_pci_device* info) {
    *info = cyg_pci_device{};
    info->devid = id;
    cyg_pci_read_config_uint16(id, 0x00, &info->vendor);
    cyg_pci_read_config_uint16(id, 0x02, &info->device);
    cyg_pci_read_config_uint16(id, 0x04, &info->command);
    cyg_pci_read_config_uint16(id, 0x06, &info->status);
    cyg_pci_read_config_uint32(id, 0x08, &info->class_rev);
    cyg_pci_read_config_uint8(id, 0x0E, &info->header_type);
    cyg_pci_read_config_uint16(id, 0x2C, &info->sub_vendor);
    cyg_pci_read_config_uint16(id, 0x2E, &info->sub_id);
    cyg_pci_read_config_uint8(id, 0x3C, &info->int_line);
    cyg_pci_read_config_uint8(id, 0x3D, &info->int_pin);
    // A bridge header holds two base addresses, a device header six.
    info->num_bars = (info->header_type & 0x7F) == 1 ? 2 : CYG_PCI_MAX_BAR;
    for (uint32_t i = 0; i < info->num_bars; ++i) {
        uint8_t off = static_cast<uint8_t>(0x10 + 4 * i);
        uint32_t old = 0, probe = 0;
        cyg_pci_read_config_uint32(id, off, &old);
        // Size probe: after all ones are written, the address bits the device does not decode read
        // back as 0, so a 64 KB window gives 0xFFFF0000 plus its type bits. The old value must go
        // back at once, as the register holds no usable address in between.
        cyg_pci_write_config_uint32(id, off, 0xFFFFFFFFu);
        cyg_pci_read_config_uint32(id, off, &probe);
        cyg_pci_write_config_uint32(id, off, old);
        info->base_address[i] = old;
        // Keeps the raw read-back mask, not a byte count; cyg_pci_configure_device does the
        // conversion. All ones means nothing answered and is stored as 0, no window.
        info->base_size[i] = (probe == 0xFFFFFFFFu) ? 0 : probe;
        info->base_map[i] = 0xFFFFFFFFu;
    }
}

cyg_bool_t cyg_pci_configure_device(cyg_pci_device* info) {
    if (info->vendor == 0xFFFF) return 0;
    // A device already decoding memory or I/O was set up earlier: its addresses are taken over as
    // they are and nothing is written to it.
    bool active = (info->command & (CYG_PCI_CFG_COMMAND_MEMORY | CYG_PCI_CFG_COMMAND_IO)) != 0;
    for (uint32_t i = 0; i < info->num_bars; ++i) {
        uint32_t size_bits = info->base_size[i] & ~0xFu;
        if (!size_bits || (info->base_size[i] & 1)) continue;  // none, or I/O space (not used here)
        if (active) {
            info->base_map[i] = info->base_address[i] & ~0xFu;
            continue;
        }
        // The two's complement of the mask is the size: 0xFFFF0000 gives 0x10000.
        uint32_t size = ~size_bits + 1;
        uint32_t base = g_mem_base.load();
        // Rounds up to a multiple of the size, which works because the size is a power of two:
        // 0x10001000 with size 0x10000 becomes 0x10010000, and the next free address is then
        // 0x10020000.
        base = (base + size - 1) & ~(size - 1);
        g_mem_base = base + size;
        uint8_t off = static_cast<uint8_t>(0x10 + 4 * i);
        cyg_pci_write_config_uint32(info->devid, off, base);
        info->base_address[i] = base;
        info->base_map[i] = base;
    }
    if (!active) {
        // Decoding and bus mastering are switched on only after the loop, so the device does not
        // respond at an address it has not been given yet.
        info->command |= CYG_PCI_CFG_COMMAND_MEMORY | CYG_PCI_CFG_COMMAND_MASTER;
        cyg_pci_write_config_uint16(info->devid, 0x04, info->command);
    }
    return 1;
}

cyg_bool_t cyg_pci_translate_interrupt(cyg_pci_device* info, cyg_vector_t* vec) {
    // Line values 0 and 0xFF count as not connected, and *vec is then left alone. Any other value
    // is used as the vector number directly.
    if (info->int_line == 0 || info->int_line == 0xFF) return 0;
    *vec = info->int_line;
    return 1;
}

/*
 * Finds the network devices on the PCI bus or, when that yields no switch, behind the robo
 * register access path, and serves them through one table of function pointers. The two probes
 * fill slots of a shared static array and its counters; every operation that depends on the device
 * then turns a device number into a slot and refuses one of the wrong bus type. bde_init must run
 * before device numbers mean anything, and bde_destroy empties the slots and counters so that a
 * later bde_init probes afresh. Interrupts pass from an ISR that quiets the device to a DSR that
 * calls the connected driver's handler.
 */
#include "chip/bde.h"

#include <cstring>

#include "board/board_init.h"
#include "chip/chip_os.h"
#include "chip/soc_error.h"
#include "core/cursor.h"
#include "platform/hw.h"
#include "platform/mips.h"

// Set by bde_create and null again after bde_destroy. A direct bde_init call leaves it alone
// unless it is handed this pointer's address.
const bde_ops* bde = nullptr;

namespace {

// No such device: the code the probe answers, outside the chip layer's own codes.
constexpr int kBdeNoDevice = -19;
constexpr uint32_t kStatusIm5 = 0x2000;  // CPU interrupt line of the management MAC

// One slot serves both bus types, and flags tells which fields count: pci, iline and the interrupt
// objects for PCI devices, robo, cid and the id fields for SPI ones. The interrupt objects live
// inside the slot, so it must stay in place once an interrupt is connected.
struct bde_device {
    uint32_t flags;
    bde_dev dev;
    // PCI location, or chip id, model and revision bytes on the access path.
    chip_pci_dev pci;
    uint8_t cid, model, model_rev;
    robo_access* robo;
    uint16_t phyid0, phyid1;
    uint32_t iline, ipin;
    cyg_handle_t intr_handle;
    cyg_interrupt intr;
    bde_handler_t handler;
    void* handler_data;
};

// Switches fill the array from index 0 and Ethernet devices from BDE_MAX_SWITCHES, so neither kind
// can run into the other's slots.
bde_device g_devices[BDE_MAX_DEVICES];
// g_total must equal g_switches + g_ethers, since device() derives slots from these counts; raise
// them together.
int g_total = 0, g_switches = 0, g_ethers = 0;
// Makes the PCI walk leave the first 0x4713 unclaimed and uncounted. bde_destroy clears it so that
// the next walk skips that one again.
int g_first_4713_seen = 0;
robo_access* g_robo = nullptr;
sb_handle* g_sbh = nullptr;
uint32_t g_config[5];
const uint32_t kConfig[5] = {0x08000000u, 4, 1, 0, 0};

struct IdRow {
    uint16_t id0, id1;
};
// Matched against id1 with its low four bits cleared, so each second value must end in 0. The zero
// id0 ends the list.
const IdRow bde_robo_id_table[] = {
    {0x0143, 0xbc20}, {0x0153, 0xbc20}, {0x0040, 0x62b0}, {0x0040, 0x6250}, {0x0040, 0x6288},
    {0x0143, 0xbd70}, {0x0143, 0xbd70}, {0x0143, 0xbcd0}, {0x0143, 0xbc30}, {0x0143, 0xbe40},
    {0, 0},
};

// Device numbers are dense, switches first, while the array has a gap. With one switch and one
// Ethernet device, 0 is slot 0 and 1 is slot BDE_MAX_SWITCHES. A switch added later would shift
// the Ethernet numbers up, so numbers hold only once probing is over.
bde_device* device(int d) {
    if (d < 0 || d >= g_total) return nullptr;
    if (d < g_switches) return &g_devices[d];
    return &g_devices[BDE_MAX_SWITCHES + (d - g_switches)];
}

void enable_cp0_irq() {
    uint32_t sr = hal_cp0_status_read();
    if (sr & kStatusIm5) return;
    sr |= kStatusIm5;
    hal_cp0_status_write(sr);
    chip_printf("Enable CP0 IRQ of EMAC1 0x%0x\n", sr);
}

// ---- operations ------------------------------------------------------------

const char* op_name() { return "ecos-pci-bde"; }

int op_num_devices(int type) {
    switch (type) {
        case BDE_ALL_DEVICES: return g_total;
        case BDE_SWITCH_DEVICES: return g_switches;
        case BDE_ETHER_DEVICES: return g_ethers;
        default: return 0;
    }
}

const bde_dev* op_get_dev(int d) {
    bde_device* r = device(d);
    return r ? &r->dev : nullptr;
}

uint32_t op_get_dev_type(int d) {
    bde_device* r = device(d);
    return r ? r->flags : 0;
}

// Gate for the PCI operations: an SPI device has no base address or config space, so it yields
// null just like a number out of range.
bde_device* pci_device(int d) {
    bde_device* r = device(d);
    return (r && (r->flags & BDE_PCI_DEV_TYPE)) ? r : nullptr;
}
bde_device* spi_device(int d) {
    bde_device* r = device(d);
    return (r && (r->flags & BDE_SPI_DEV_TYPE)) ? r : nullptr;
}

// All ones stands for failure, yet a real register may hold that value too, so callers can't tell
// the two apart from the result alone.
uint32_t op_pci_conf_read(int d, uint32_t off) {
    bde_device* r = pci_device(d);
    return r ? chip_pci_config_read(&r->pci, off) : 0xFFFFFFFFu;
}

int op_pci_conf_write(int d, uint32_t off, uint32_t v) {
    bde_device* r = pci_device(d);
    return r ? chip_pci_config_write(&r->pci, off, v) : -1;
}

// Reports the copy made by bde_init, which is 1, 0, 0; before that the array is still all zero.
void op_pci_bus_features(int* be_pio, int* swap_pio, int* swap_packet) {
    *be_pio = static_cast<int>(g_config[2]);
    *swap_pio = static_cast<int>(g_config[3]);
    *swap_packet = static_cast<int>(g_config[4]);
}

// Accesses are whole 32-bit words: the low two address bits are dropped, so 0x26 reads the word at
// 0x24.
uint32_t op_read(int d, uint32_t addr) {
    bde_device* r = pci_device(d);
    return r ? hw_read32(r->dev.base_address + (addr & ~3u)) : 0xFFFFFFFFu;
}

int op_write(int d, uint32_t addr, uint32_t v) {
    bde_device* r = pci_device(d);
    if (!r) return -1;
    hw_write32(r->dev.base_address + (addr & ~3u), v);
    return 0;
}

// The size test comes before the cast because a negative int would turn into a huge size_t.
void* op_salloc(int, int size, const char* name) { return size > 0 ? chip_dma_alloc(static_cast<size_t>(size), name) : nullptr; }
void op_sfree(int, void* p) { chip_dma_free(p); }
int op_sflush(int, void* addr, int len) {
    board_dcache_flush_range(plat_virt_to_phys(addr), static_cast<uint32_t>(len));
    return 0;
}
int op_sinval(int, void* addr, int len) {
    board_dcache_inval_range(plat_virt_to_phys(addr), static_cast<uint32_t>(len));
    return 0;
}

// The device is quieted before the acknowledge, so its line is no longer being driven when the
// controller may deliver again. The real work waits for the DSR.
cyg_uint32 bde_isr(cyg_vector_t vector, cyg_addrword_t data) {
    auto* r = reinterpret_cast<bde_device*>(data);
    hw_write32(r->dev.base_address + 0x24, 0);  // the core raises nothing more until its driver says so
    cyg_interrupt_acknowledge(vector);
    return CYG_ISR_CALL_DSR;
}

void bde_dsr(cyg_vector_t, cyg_ucount32, cyg_addrword_t data) {
    auto* r = reinterpret_cast<bde_device*>(data);
    if (r->handler) r->handler(r->handler_data);
}

// The handler and its data are stored before the interrupt is attached and unmasked, because the
// DSR may run as soon as that happens. The slot itself is the ISR and DSR argument. Connecting
// again overwrites the previous handler.
int op_interrupt_connect(int d, bde_handler_t handler, void* data) {
    bde_device* r = pci_device(d);
    if (!r) return -1;
    r->handler = handler;
    r->handler_data = data;
    cyg_interrupt_create(r->iline, 0, reinterpret_cast<cyg_addrword_t>(r), bde_isr, bde_dsr, &r->intr_handle,
                         &r->intr);
    cyg_interrupt_attach(r->intr_handle);
    // Drops a request left pending from earlier, so that unmasking doesn't at once deliver a stale
    // interrupt.
    if (r->intr_handle) cyg_interrupt_acknowledge(r->iline);
    cyg_interrupt_unmask(r->iline);
    enable_cp0_irq();
    return 0;
}

int op_interrupt_disconnect(int d) { return pci_device(d) ? 0 : -1; }

// DMA memory is SDRAM: the bus address is its physical address.
uint32_t op_l2p(int, void* addr) { return plat_virt_to_phys(addr); }
// Masking keeps the low 29 bits, so a MIPS segment address is accepted as well: 0xa1000000 becomes
// physical 0x01000000.
void* op_p2l(int, uint32_t addr) { return plat_phys_to_virt(addr & 0x1FFFFFFFu); }

// addr packs the page in bits 8 to 15 and the offset in the low byte: 0x0230 is page 0x02, offset
// 0x30. A transfer carries 1 to 8 bytes. Returns -1 for a device that isn't SPI, -4 for a bad
// length and SOC_E_TIMEOUT for any access failure.
int op_spi_read(int d, uint32_t addr, uint8_t* buf, int len) {
    bde_device* r = spi_device(d);
    if (!r) return -1;
    if (len < 1 || len > 8) return -4;
    int rc = robo_reg_read(r->robo, r->cid, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr), buf,
                           static_cast<uint8_t>(len));
    return rc ? SOC_E_TIMEOUT : 0;
}

int op_spi_write(int d, uint32_t addr, const uint8_t* buf, int len) {
    bde_device* r = spi_device(d);
    if (!r) return -1;
    if (len < 1 || len > 8) return -4;
    int rc = robo_reg_write(r->robo, r->cid, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr), buf,
                            static_cast<uint8_t>(len));
    return rc ? SOC_E_TIMEOUT : 0;
}

// Splits addr into page and offset as op_spi_read does, but passes no cid. A result of 0 says only
// that d named an SPI device, not that the transfer worked.
int op_i2c_read(int d, uint32_t addr, uint8_t* buf, int len) {
    bde_device* r = spi_device(d);
    if (!r) return -1;
    robo_i2c_read(r->robo, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr), buf,
                  static_cast<uint8_t>(len));
    return 0;
}

int op_i2c_write(int d, uint32_t addr, const uint8_t* buf, int len) {
    bde_device* r = spi_device(d);
    if (!r) return -1;
    robo_i2c_write(r->robo, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr), buf,
                   static_cast<uint8_t>(len));
    return 0;
}

int op_i2c_byte_read(int d, uint32_t dev, uint8_t* buf) {
    bde_device* r = spi_device(d);
    if (!r) return -1;
    robo_i2c_byte_read(r->robo, static_cast<uint8_t>(dev), buf);
    return 0;
}

int op_i2c_dev0c_read(int d, uint8_t* buf) {
    bde_device* r = spi_device(d);
    if (!r) return -1;
    robo_i2c_dev0c_read(r->robo, buf);
    return 0;
}

// Filled by position, so the order must match the fields of bde_ops exactly.
const bde_ops kOps = {
    op_name,         op_num_devices,  op_get_dev,         op_get_dev_type,       op_pci_conf_read, op_pci_conf_write,
    op_pci_bus_features, op_read,     op_write,           op_salloc,             op_sfree,         op_sflush,
    op_sinval,       op_interrupt_connect, op_interrupt_disconnect, op_l2p,      op_p2l,           op_spi_read,
    op_spi_write,    op_i2c_read,     op_i2c_write,       op_i2c_byte_read,      op_i2c_dev0c_read,
};

// ---- probing -----------------------------------------------------------------

int bde_pci_probe(const chip_pci_dev* loc, uint16_t vendor, uint16_t device_id, uint8_t rev) {
    chip_printf("found PCI device %04x:%04x:%02x\n", vendor, device_id, rev);
    if (vendor != 0x14e4) return 0;
    bde_device* r = nullptr;
    int answer = 0;
    if ((device_id & 0xff00) == 0x5600) {
        if (g_switches >= BDE_MAX_SWITCHES) return 0;  // no slot left: passed over
        r = &g_devices[g_switches++];
        *r = bde_device{};
        r->flags = BDE_PCI_DEV_TYPE | BDE_SWITCH_DEV_TYPE;
    } else if (device_id == 0x4713) {
        if (!g_first_4713_seen) {
            g_first_4713_seen = 1;  // the kernel's own Ethernet driver has it
            return 0;
        }
        if (g_ethers >= BDE_MAX_DEVICES - BDE_MAX_SWITCHES) return 1;
        r = &g_devices[BDE_MAX_SWITCHES + g_ethers++];
        *r = bde_device{};
        r->flags = BDE_PCI_DEV_TYPE | BDE_ETHER_DEV_TYPE;
        enable_cp0_irq();
        answer = 1;
    } else {
        return 0;
    }
    ++g_total;
    r->dev.device = device_id;
    r->dev.rev = rev;
    r->pci = *loc;
    // Memory decoding and bus mastering go on in the PCI command register before any driver
    // touches the device's registers.
    chip_pci_config_write(loc, 0x04, 0x46);
    // The low four bits of the base address register are flags, not address. The OR moves the
    // address into the uncached MIPS segment, so register accesses bypass the cache: 0x18000000
    // becomes 0xb8000000.
    r->dev.base_address = (chip_pci_config_read(loc, 0x10) & ~0xFu) | 0xa0000000u;
    uint32_t w = chip_pci_config_read(loc, 0x3c);
    r->iline = w & 0xFF;
    r->ipin = (w >> 8) & 0xFF;
    chip_printf("base_address = 0x%x, iLine = %x, iPin = %x\n", r->dev.base_address, r->iline, r->ipin);
    chip_pci_config_write(loc, 0x40, 0x80);
    return answer;
}

// Bytes arrive low first: 0x43, 0x01 gives 0x0143.
uint16_t read16(robo_access* robo, uint8_t cid, uint8_t page, uint8_t off) {
    uint8_t b[2] = {0, 0};
    robo_reg_read(robo, cid, page, off, b, 2);  // a failed read leaves zeros: no chip
    return frame_reader(b).get_le16();
}

uint8_t read8(robo_access* robo, uint8_t cid, uint8_t page, uint8_t off) {
    uint8_t b = 0;
    robo_reg_read(robo, cid, page, off, &b, 1);
    return b;
}

// Tries chip ids 0 to 7 and stops at the first that doesn't answer, so chips must be numbered
// without gaps. A chip that answers but isn't in the table is skipped and the scan goes on.
// Returns 0 even when nothing was found; only a missing handle or access path gives kBdeNoDevice.
int bde_robo_probe() {
    g_sbh = board_sb_get();
    if (!g_sbh) return kBdeNoDevice;
    if (!g_robo) g_robo = robo_attach(g_sbh, 0x04, 0x08, 0x10, 0x20);
    else robo_mode_set(g_robo, ROBO_MODE_EB);  // probing again starts over, page cache forgotten
    if (!g_robo) return kBdeNoDevice;
    if (g_switches >= BDE_MAX_SWITCHES) return 0;
    for (int c = 0; c < 8 && g_switches < BDE_MAX_SWITCHES; ++c) {
        uint8_t cid = static_cast<uint8_t>(c);
        uint16_t id0 = read16(g_robo, cid, 0x10, 0x04);
        // An id of all zeros or all ones means nobody answered. Only the first chip gets a second
        // try in the other mode, and that mode then stays for the rest of the scan.
        if (c == 0 && (id0 == 0 || id0 == 0xffff)) {
            robo_mode_set(g_robo, ROBO_MODE_SPI);
            id0 = read16(g_robo, cid, 0x10, 0x04);
        }
        if (id0 == 0 || id0 == 0xffff) {
            chip_printf("found %d robo device(s).\n", g_switches);
            return 0;
        }
        uint16_t id1 = read16(g_robo, cid, 0x10, 0x06);
        if (id1 == 0 || id1 == 0xffff) {
            chip_printf("found %d robo device(s).\n", g_switches);
            return 0;
        }
        uint8_t model, model_rev = 0;
        // This family keeps its model byte on another page, and model_rev stays 0 for it.
        if (id0 == 0x0143 && (id1 & 0xfff0) == 0xbe40) {
            model = read8(g_robo, cid, 0x03, 0x88);
        } else {
            model = read8(g_robo, cid, 0x02, 0x30);
            model_rev = read8(g_robo, cid, 0x02, 0x40);
        }
        chip_printf("found robo device with %d:%04x:%04x:%02x:%02x\n", c, id0, id1, model, model_rev);
        bool known = false;
        for (const IdRow* row = bde_robo_id_table; row->id0; ++row)
            if (row->id0 == id0 && row->id1 == (id1 & 0xfff0)) known = true;
        if (!known) continue;
        bde_device* r = &g_devices[g_switches];
        *r = bde_device{};
        r->flags = BDE_SPI_DEV_TYPE | BDE_SWITCH_DEV_TYPE;
        r->robo = g_robo;
        // By default id1 splits into device and revision: 0xbd71 gives device 0xbd70, revision 1.
        // The cases below override this for some chips.
        r->dev.device = id1 & 0xfff0;
        r->dev.rev = id1 & 0xf;
        r->cid = cid;
        r->model = model;
        r->model_rev = model_rev;
        r->phyid0 = id0;
        r->phyid1 = id1;
        ++g_switches;
        ++g_total;
        // Compares the whole id1, so only revision 0 takes its identity from the model registers;
        // 0xbd71 keeps the default split.
        if (id0 == 0x0143 && (id1 == 0xbd70 || id1 == 0xbcd0)) {
            r->dev.device = model;
            r->dev.rev = model_rev;
        }
        if ((id0 == 0x0153 && id1 == 0xbc20) || (id0 == 0x0143 && id1 == 0xbc30)) r->dev.rev = 1;
        if (id0 == 0x0143 && id1 == 0xbe40) {
            r->dev.rev = model_rev;
            r->dev.device = model;
        }
        // Covers the other revisions of this family: 0xbe41 gets the model as device but keeps
        // revision 1 from the low four bits.
        if (id0 == 0x0143 && (id1 & 0xfff0) == 0xbe40) r->dev.device = model;
    }
    return 0;
}

}  // namespace

// Safe to repeat once a switch is found, as both scans are then skipped. It returns 0 even if no
// device turned up, so callers must check the device count.
int bde_init(const bde_ops** out) {
    cyg_interrupt_unmask(1);
    if (g_total == 0) {
        std::memcpy(g_config, kConfig, sizeof g_config);
        chip_pci_bus_walk(bde_pci_probe);
    }
    // Runs after the PCI walk because the robo path is only a fallback for when no PCI switch was
    // found.
    if (g_switches == 0) bde_robo_probe();
    *out = &kOps;
    return 0;
}

int bde_create() { return bde_init(&bde); }

// Detaches the access path before the slots that point to it are cleared. Pointers obtained from
// op_get_dev then refer to zeroed slots.
void bde_destroy() {
    if (g_robo) robo_detach(g_robo);
    g_robo = nullptr;
    g_sbh = nullptr;
    for (auto& d : g_devices) d = bde_device{};
    g_total = g_switches = g_ethers = 0;
    g_first_4713_seen = 0;
    bde = nullptr;
}

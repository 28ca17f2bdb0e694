/*
 * Reads and writes PCI configuration words through the kernel's PCI calls, and builds a bus walk
 * and two printed dumps on the read function. A separate part lets several handlers share one
 * interrupt: the interrupt routine closes a hardware gate and requests the deferred routine, which
 * runs the linked handlers and opens the gate again. The handler list is the state shared between
 * connecting callers and the deferred routine.
 */
#include "core/sal_pci.h"

#include "core/sal.h"
#include "core/sal_appl.h"
#include "platform/hw.h"
#include "platform/kernel.h"
#include "platform/pci.h"

namespace {

constexpr uint32_t kBusMax = 0;     // the walk covers bus 0 only
constexpr uint32_t kDevMax = 31;
constexpr uint32_t kSkippedDev = 12;  // the host bridge's own slot

cyg_pci_device_id devid(const sal_pci_dev_t* d) {
    return CYG_PCI_DEV_MAKE_ID(d->bus, CYG_PCI_DEV_MAKE_DEVFN(d->dev, d->func));
}

// The low half of word 0 is the vendor id; the all-ones value sal_pci_config_read starts from
// gives 0xFFFF, which counts as absent.
bool present(uint32_t id) { return (id & 0xFFFF) < 0xFFFF; }

// The shared PCI interrupt: the routine holds the line's gate (0) while the
// deferred routine runs the handlers, then opens it (1).
constexpr uint32_t kPciIntGate = 0xb8004024u;

struct pci_handler {
    pci_handler* next;
    sal_pci_handler_t fn;
    void* data;
};
// Appended under the scheduler lock, which keeps the deferred routine out;
// entries are never removed.
pci_handler* g_handlers = nullptr;
// The kernel keeps using this record and handle after the interrupt is created, so they need
// static storage.
cyg_interrupt g_pci_intr;
cyg_handle_t g_pci_intr_handle;
cyg_vector_t g_pci_vector;

cyg_uint32 pci_isr(cyg_vector_t vector, cyg_addrword_t) {
    cyg_interrupt_acknowledge(vector);
    // With the gate closed, the line stays quiet until pci_dsr has run the handlers.
    hw_write32(kPciIntGate, 0);
    return CYG_ISR_HANDLED | CYG_ISR_CALL_DSR;
}

void pci_dsr(cyg_vector_t, cyg_ucount32, cyg_addrword_t) {
    // Every handler runs on each interrupt, whichever device raised it, so a handler has to check
    // its own device.
    for (pci_handler* h = g_handlers; h; h = h->next) h->fn(h->data);
    hw_write32(kPciIntGate, 1);
}

}  // namespace

uint32_t sal_pci_config_read(const sal_pci_dev_t* d, uint32_t offset) {
    // Preset so that a null device, or a read that stores nothing, yields all ones.
    uint32_t v = 0xFFFFFFFFu;
    // The cast keeps the low 8 bits: offset 0x104 reads the word at 0x04.
    if (d) cyg_pci_read_config_uint32(devid(d), static_cast<uint8_t>(offset), &v);
    return v;
}

int sal_pci_config_write(const sal_pci_dev_t* d, uint32_t offset, uint32_t value) {
    // A null device is ignored, and the answer is 0 in that case too.
    if (d) cyg_pci_write_config_uint32(devid(d), static_cast<uint8_t>(offset), value);
    return 0;
}

int sal_pci_bus_walk(sal_pci_walk_cb cb) {
    if (!cb) return 0;
    for (uint32_t dev = 0; dev <= kDevMax; ++dev) {
        if (dev == kSkippedDev) continue;
        // This record lives for one pass of the loop; a callback that needs it later must copy it,
        // not keep the pointer.
        sal_pci_dev_t d{0, dev, 0};
        const uint32_t id = sal_pci_config_read(&d, 0);
        if (!present(id)) continue;
        const auto rev = static_cast<uint8_t>(sal_pci_config_read(&d, 8));
        // Word 0 holds the vendor id low and the device id high: 0x12345678 is passed as vendor
        // 0x5678, device 0x1234.
        if (int r = cb(&d, static_cast<uint16_t>(id), static_cast<uint16_t>(id >> 16), rev)) return r;
    }
    return 0;
}

int sal_pci_intr_connect(int vector, sal_pci_handler_t handler, void* data) {
    if (!handler) return -1;
    auto* h = static_cast<pci_handler*>(sal_alloc(sizeof(pci_handler), "pci_intr"));
    if (!h) return -1;
    *h = pci_handler{nullptr, handler, data};
    cyg_scheduler_lock();
    // Decided under the scheduler lock, so of several callers just one sees the empty list and
    // installs the interrupt.
    const bool first = g_handlers == nullptr;
    pci_handler** tail = &g_handlers;
    while (*tail) tail = &(*tail)->next;
    *tail = h;
    cyg_scheduler_unlock();
    // The handler is already linked when the interrupt is unmasked, so the first one finds it.
    // Later calls only extend the list, and their vector argument has no effect.
    if (first) {
        g_pci_vector = static_cast<cyg_vector_t>(vector);
        cyg_interrupt_create(g_pci_vector, 0, 0, pci_isr, pci_dsr, &g_pci_intr_handle, &g_pci_intr);
        cyg_interrupt_attach(g_pci_intr_handle);
        cyg_interrupt_unmask(g_pci_vector);
    }
    return 0;
}

void sal_pci_probe_show() {
    sal_printf("Scanning function 0 of PCI busses 0-%d, devices 0-%d\n", kBusMax, kDevMax);
    sal_printf("bus dev fn venID devID class  rev MBAR0    MBAR1    IPIN ILINE\n");
    // Uses the same device range and presence test as sal_pci_bus_walk, but reads further words
    // for each device found.
    for (uint32_t bus = 0; bus <= kBusMax; ++bus) {
        for (uint32_t dev = 0; dev <= kDevMax; ++dev) {
            if (dev == kSkippedDev) continue;
            sal_pci_dev_t d{bus, dev, 0};
            const uint32_t id = sal_pci_config_read(&d, 0);
            if (!present(id)) continue;
            // The class code is the upper 24 bits and the revision the low 8: 0x02000001 prints as
            // class 020000, rev 01.
            const uint32_t class_rev = sal_pci_config_read(&d, 0x08);
            const uint32_t intr = sal_pci_config_read(&d, 0x3c);
            sal_printf("%02x  %02x  %02x %04x  %04x  %06x %02x  %08x %08x %02x   %02x\n", bus, dev, 0u, id & 0xFFFF,
                       id >> 16, class_rev >> 8, class_rev & 0xFF, sal_pci_config_read(&d, 0x10),
                       sal_pci_config_read(&d, 0x14), (intr >> 8) & 0xFF, intr & 0xFF);
        }
    }
}

void sal_pci_config_show(const sal_pci_dev_t* d) {
    if (!d) return;
    uint32_t w[17];
    // Word i sits at offset i * 4, so 17 words reach from 0x00 to 0x40, one past the standard
    // 64-byte header. Presence is not tested, so an absent device prints as all ones.
    for (uint32_t i = 0; i < 17; ++i) w[i] = sal_pci_config_read(d, i * 4);
    sal_printf("%04x: %08x  DeviceID=%04x  VendorID=%04x\n", 0x00u, w[0], w[0] >> 16, w[0] & 0xFFFF);
    sal_printf("%04x: %08x  Status=%04x  Command=%04x\n", 0x04u, w[1], w[1] >> 16, w[1] & 0xFFFF);
    sal_printf("%04x: %08x  ClassCode=%06x  RevisionID=%02x\n", 0x08u, w[2], w[2] >> 8, w[2] & 0xFF);
    sal_printf("%04x: %08x  BIST=%02x  HeaderType=%02x  LatencyTimer=%02x  CacheLineSize=%02x\n", 0x0cu, w[3],
               w[3] >> 24, (w[3] >> 16) & 0xFF, (w[3] >> 8) & 0xFF, w[3] & 0xFF);
    // The base addresses are words 4 to 9; i = 2 prints w[6] at offset 0x18.
    for (uint32_t i = 0; i < 6; ++i) sal_printf("%04x: %08x  BaseAddress%u\n", 0x10u + i * 4, w[4 + i], i);
    sal_printf("%04x: %08x  CardbusCISPointer\n", 0x28u, w[10]);
    sal_printf("%04x: %08x  SubsystemID=%04x  SubsystemVendorID=%04x\n", 0x2cu, w[11], w[11] >> 16, w[11] & 0xFFFF);
    sal_printf("%04x: %08x  ExpansionROMBaseAddress\n", 0x30u, w[12]);
    sal_printf("%04x: %08x  CapabilitiesPointer=%02x\n", 0x34u, w[13], w[13] & 0xFF);
    sal_printf("%04x: %08x  Reserved\n", 0x38u, w[14]);
    sal_printf("%04x: %08x  Max_Lat=%02x  Min_Gnt=%02x  InterruptPin=%02x  InterruptLine=%02x\n", 0x3cu, w[15],
               w[15] >> 24, (w[15] >> 16) & 0xFF, (w[15] >> 8) & 0xFF, w[15] & 0xFF);
    sal_printf("%04x: %08x  RetryTimeout=%02x  TRDYTimeout=%02x\n", 0x40u, w[16], (w[16] >> 8) & 0xFF, w[16] & 0xFF);
}

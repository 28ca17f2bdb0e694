// "eth0"'s copy of the CPU Ethernet MAC driver, bound to the board.
#include "board/et_eth0.h"

#include <cstdlib>

#include "board/bcmutils.h"
#include "board/board_os.h"
#include "board/sbutils.h"
#include "core/sal.h"
#include "platform/hw.h"

namespace {

// ---------------------------------------------------------------- packets

bool pkt_tx_buffer(void*, void* p, void** cursor, uint8_t** data, uint32_t* len) {
    // A null cursor starts the walk at the head packet, and after that the cursor holds the packet
    // handed out last. A chain of three yields p, its next and the one after, then false. The
    // cursor stays put at the end, so asking again gives false again.
    auto* next = *cursor ? static_cast<board_pkt*>(*cursor)->next : static_cast<board_pkt*>(p);
    if (!next) return false;
    *cursor = next;
    *data = next->data;
    *len = next->len;
    return true;
}
void pkt_free(void*, void* p) { board_pkt_free(static_cast<board_pkt*>(p)); }
void* pkt_get(void*, uint32_t size, uint8_t** data) {
    board_pkt* p = board_pkt_get(size);
    // On failure the caller's data pointer is left unwritten, so it may be used only after a
    // non-null return.
    if (!p) return nullptr;
    *data = p->data;
    return p;
}
uint8_t* pkt_data(void*, void* p) { return static_cast<board_pkt*>(p)->data; }
void pkt_set_len(void*, void* p, uint32_t len) { static_cast<board_pkt*>(p)->len = len; }

// ---------------------------------------------------------------- platform

// Registers sit at the core's mapped window.
uint32_t reg_read(void*, uint32_t addr) { return hw_read32(addr); }
void reg_write(void*, uint32_t addr, uint32_t value) { hw_write32(addr, value); }
void* heap_alloc(size_t n) { return std::malloc(n); }
void heap_free(void* p) { std::free(p); }
void* ring_alloc(void*, size_t n) { return board_dma_alloc(n, nullptr); }
void ring_free(void*, void* p, size_t) { board_dma_free(p); }
uint32_t virt_to_phys(void*, const void* p) { return plat_virt_to_phys(p); }
// The mapping is done for its effect on the buffer and its result is dropped. The const_cast is
// there because the engine's hook takes a const pointer while board_dma_map does not.
void map_tx(void*, const void* p, size_t n) { (void)board_dma_map(const_cast<void*>(p), n, BOARD_DMA_TX); }
void map_rx(void*, const void* p, size_t n) { (void)board_dma_map(const_cast<void*>(p), n, BOARD_DMA_RX); }
void delay_us(unsigned us) { board_udelay(us); }
// The text goes through "%s" so that a percent sign in a message is not read as a format
// directive.
void print(const char* text) { board_printf("%s", text); }
// This copy tolerates what the switch drivers' copy asserts; nothing calls it.
void assert_fail(const char* expr, const char* file, int line) { sal_user_assert_fail(expr, file, line); }

// ---------------------------------------------------------------- backplane

sb_handle* H(void* sbh) { return static_cast<sb_handle*>(sbh); }

void* bp_attach(uint16_t devid, void* dev, uint32_t regs) {
    // Asked for as a PCI device; the attach finds the core on the backplane.
    return sb_attach(devid, dev, regs, PCI_BUS, nullptr, nullptr, 0);
}
void bp_detach(void* sbh) { sb_detach(H(sbh)); }
uint32_t bp_chip(void* sbh) { return sb_chip(H(sbh)); }
uint32_t bp_chiprev(void* sbh) { return sb_chip_rev(H(sbh)); }
uint32_t bp_bustype(void* sbh) { return sb_bus_type(H(sbh)); }
uint32_t bp_coreid(void* sbh) { return sb_core_id(H(sbh)); }
unsigned bp_coreunit(void* sbh) { return sb_core_unit(H(sbh)); }
bool bp_iscoreup(void* sbh) { return sb_core_is_up(H(sbh)); }
void bp_core_reset(void* sbh, uint32_t bits) { (void)sb_core_reset(H(sbh), bits); }
void bp_core_disable(void* sbh, uint32_t bits) { (void)sb_core_disable(H(sbh), bits); }
uint32_t bp_core_flags(void* sbh, uint32_t mask, uint32_t value) { return sb_core_flags(H(sbh), mask, value); }
void bp_pci_timeouts(void* sbh) { sb_pci_timeouts(H(sbh)); }
uint32_t bp_pci_setup(void* sbh, uint32_t coremask) {
    // Starting from zero means a set-up that writes no offset leaves DMA addresses unshifted.
    // chipattach passes 1 << coreunit as the mask, so unit 1 gives 0x2.
    uint32_t offset = 0;
    sb_pci_setup(H(sbh), &offset, coremask);
    return offset;
}
uint32_t bp_system_clock(void* sbh) { return sb_system_clock(H(sbh)); }
uint32_t bp_board_type(void* sbh) { return sb_board_type(H(sbh)); }
// The PHY reset lines of the older reference boards: low and driven for
// 2 ms, then high and released.
void bp_gpio_pulse(void* sbh, uint32_t mask) {
    // The output level is set before the drivers are enabled, so the lines go straight to low
    // instead of first driving an old value. They are raised again before being released for the
    // same reason.
    sb_gpio_out_update(H(sbh), mask, 0);
    sb_gpio_outen_update(H(sbh), mask, mask);
    board_mdelay(2);
    sb_gpio_out_update(H(sbh), mask, mask);
    sb_gpio_outen_update(H(sbh), mask, 0);
}

// A null backplane handle is passed on as a null variable list rather than dereferenced.
const char* getvar(void* sbh, const char* name) { return board_getvar(sbh ? H(sbh)->vars : nullptr, name); }

// The length is given separately as the 3 in et_eth0_copy, and chipid trusts that count, so both
// must change together.
const uint16_t kDevices[] = {0x4713, 0x4402, 0x4306};

}  // namespace

// et_eth0_dma holds the same six functions by value, so a change here has to be repeated there.
const dma_unit_ops et_eth0_pkt_unit = {pkt_tx_buffer, pkt_free, pkt_get, pkt_data, pkt_set_len, pkt_free};

const dma_copy et_eth0_dma = {
    "hnddma.c", false, true, 0xDEADBEEF, reg_read, reg_write, heap_alloc, heap_free, ring_alloc, ring_free,
    virt_to_phys, map_tx, map_rx, delay_us, {pkt_tx_buffer, pkt_free, pkt_get, pkt_data, pkt_set_len, pkt_free},
    print, assert_fail,
};

// While the last two slots are null, chipattach refuses a board that asks for switch access, that
// is boardflags bit 0x10 or board type 0x41D or 0x428.
const et_backplane_ops et_eth0_backplane = {
    bp_attach,       bp_detach,     bp_chip,         bp_chiprev,       bp_bustype,    bp_coreid,
    bp_coreunit,     bp_iscoreup,   bp_core_reset,   bp_core_disable,  bp_core_flags, bp_pci_timeouts,
    bp_pci_setup,    bp_system_clock, bp_board_type, bp_gpio_pulse,
    nullptr,  // the switch-register access lives in the chip layer: the interface layer hooks it in
    nullptr,
};

// The interrupt mask 0x0101FC00 is I_XI, I_RI and the six error bits 0xFC00; I_TO is left out.
// With the five trailing hooks null, re-initialising falls back to etc_reset and etc_init, link
// changes notify nobody, and a PHY on another controller's MDIO lines cannot be reached.
const et_copy et_eth0_copy = {
    "eth0", false, kDevices, 3, 0x0101FC00, 0xFC00, 64, 512, 1792, 32, &et_eth0_dma, &et_eth0_backplane,
    reg_read, reg_write, heap_alloc, heap_free, delay_us, print, assert_fail, getvar,
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

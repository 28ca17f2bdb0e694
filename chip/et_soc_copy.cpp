// The switch drivers' copy of the CPU Ethernet MAC driver, bound to the
// configuration manager.
#include "chip/et_soc_copy.h"

#include "board/sbutils.h"
#include "chip/cm.h"
#include "chip/sb_soc.h"
#include "core/sal.h"

namespace {

// ---------------------------------------------------------------- unit of transfer

// Until the DMA path brings its descriptor vectors there is nothing to move:
// a transmit finishes at once and no receive buffer is posted.
bool no_tx_buffer(void*, void*, void**, uint8_t**, uint32_t*) { return false; }
// Fills both completion slots of dma_unit_ops, the second and the last. It has nothing to give
// back, because no_tx_buffer and no_rx_get never yield a buffer.
void no_done(void*, void*) {}
// Null is also what dv_rx_get in the DMA path returns once its receive queue is empty.
void* no_rx_get(void*, uint32_t, uint8_t**) { return nullptr; }
uint8_t* no_rx_data(void*, void*) { return nullptr; }
void no_rx_set_len(void*, void*, uint32_t) {}

// ---------------------------------------------------------------- device record

uint32_t dev_reg_read(void* dev, uint32_t addr) { return sb_soc_reg_read(et_soc_unit(dev), addr); }
// In these wrappers dev is a unit number cast to a pointer, not an address, so it must never be
// dereferenced. Unit 0 arrives as a null pointer and is still a valid device, so a null check here
// would shut it out.
void dev_reg_write(void* dev, uint32_t addr, uint32_t value) { sb_soc_reg_write(et_soc_unit(dev), addr, value); }
void* et_alloc(size_t n) { return sal_alloc(n, "et module"); }
void et_free(void* p) { sal_free(p); }
// The size is narrowed to int, so n must not exceed INT_MAX.
void* ring_alloc(void* dev, size_t n) { return soc_cm_salloc(et_soc_unit(dev), static_cast<int>(n), "dma alloc"); }
void ring_free(void* dev, void* p, size_t) { soc_cm_sfree(et_soc_unit(dev), p); }
uint32_t l2p(void* dev, const void* p) { return soc_cm_l2p(et_soc_unit(dev), const_cast<void*>(p)); }
// Needed before the device reads memory the CPU has written; otherwise it could fetch stale bytes.
void flush(void* dev, const void* p, size_t n) {
    soc_cm_sflush(et_soc_unit(dev), const_cast<void*>(p), static_cast<int>(n));
}
// The opposite direction: drops cached bytes so that the CPU sees what the device wrote.
void invalidate(void* dev, const void* p, size_t n) {
    soc_cm_sinval(et_soc_unit(dev), const_cast<void*>(p), static_cast<int>(n));
}
// This copy waits by busy loops, not by the board's delay.
void busy_us(unsigned us) { sal_udelay(us); }
// The text goes through "%s", so a percent sign in it is printed and not taken as a format.
void print(const char* text) { soc_cm_print("%s", text); }
void assert_fail(const char* expr, const char* file, int line) { sal_user_assert_fail(expr, file, line); }

// ---------------------------------------------------------------- reduced backplane

sb_soc_handle* H(void* sbh) { return static_cast<sb_soc_handle*>(sbh); }

// The bus type is always PCI_BUS, whatever the device id.
void* bp_attach(uint16_t devid, void* dev, uint32_t regs) { return sb_soc_attach(devid, et_soc_unit(dev), regs, PCI_BUS); }
void bp_detach(void* sbh) { sb_soc_detach(H(sbh)); }
uint32_t bp_chip(void* sbh) { return sb_soc_chip(H(sbh)); }
uint32_t bp_chiprev(void* sbh) { return sb_soc_chiprev(H(sbh)); }
uint32_t bp_bustype(void* sbh) { return sb_soc_bustype(H(sbh)); }
uint32_t bp_coreid(void* sbh) { return sb_soc_coreid(H(sbh)); }
unsigned bp_coreunit(void*) { return 1; }  // always the second core
bool bp_iscoreup(void* sbh) { return sb_soc_iscoreup(H(sbh)); }
void bp_core_reset(void* sbh, uint32_t bits) { sb_soc_core_reset(H(sbh), bits); }
void bp_core_disable(void* sbh, uint32_t bits) { sb_soc_core_disable(H(sbh), bits); }
uint32_t bp_core_flags(void* sbh, uint32_t mask, uint32_t value) { return sb_soc_coreflags(H(sbh), mask, value); }
void bp_pci_timeouts(void* sbh) { sb_soc_pci_timeouts(H(sbh)); }
uint32_t bp_no_offset(void*, uint32_t) { return 0; }  // descriptor and data addresses as they are
uint32_t bp_no_clock(void*) { return 0; }              // the MDIO clock is fixed
// Reads the handle directly, so sbh must be a live result of bp_attach.
uint32_t bp_board_type(void* sbh) { return H(sbh)->board_type; }

// The 1 after kDevices in et_soc_copy is the entry count; a new id needs both changed.
const uint16_t kDevices[] = {0x4713};

}  // namespace

// et_soc_dma spells out the same six entries itself, so a change here does not reach it.
const dma_unit_ops et_soc_no_unit = {no_tx_buffer, no_done, no_rx_get, no_rx_data, no_rx_set_len, no_done};

const dma_copy et_soc_dma = {
    "hnddma.c", true, false, 0, dev_reg_read, dev_reg_write, et_alloc, et_free, ring_alloc, ring_free,
    l2p, flush, invalidate, busy_us, {no_tx_buffer, no_done, no_rx_get, no_rx_data, no_rx_set_len, no_done},
    print, assert_fail,
};

// Entries are matched by position. Several share a signature, such as bp_core_reset and
// bp_core_disable, so a swapped pair would still compile.
const et_backplane_ops et_soc_backplane = {
    bp_attach,   bp_detach,     bp_chip,       bp_chiprev,      bp_bustype,    bp_coreid,
    bp_coreunit, bp_iscoreup,   bp_core_reset, bp_core_disable, bp_core_flags, bp_pci_timeouts,
    bp_no_offset, bp_no_clock,  bp_board_type, nullptr,         nullptr,       nullptr,
};

// Points at the et_soc_dma that moves nothing, so copying this record alone is not enough:
// copy_setup also redirects dma to its own filled-in engine record and sets et_init.
// et_soc_rx_buf_size reads rxbufsize from here, not from that copy.
const et_copy et_soc_copy = {
    "soc", true, kDevices, 1, 0x0101DC00, 0xDC00, 16, 64, 1792, 63, &et_soc_dma, &et_soc_backplane,
    dev_reg_read, dev_reg_write, et_alloc, et_free, busy_us, print, assert_fail, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

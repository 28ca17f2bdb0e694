// The CPU Ethernet MAC driver (controller layer, chip operations, DMA
// engine) against the simulated Ethernet cores, in both copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/etc.h"
#include "platform/hw.h"
#include "sim/board.h"
#include "tests/support/test_board.h"

namespace {

// ---------------------------------------------------------------- packets

// An OS-layer packet chain element with its own DMA-reachable buffer.
struct Pkt {
    // Links the pieces of one frame. pkt_free follows it to the end and tx_buffer walks it to feed
    // the DMA engine.
    Pkt* next;
    uint8_t* data;
    // Bytes in use, not capacity: rx_set_len changes it after a receive while the allocation stays
    // as it was.
    uint32_t len;
    // Start of the allocation. pkt_free releases this pointer and not data, so data may move
    // within the block.
    uint8_t* buf;
};
// Counts chain elements, not frames: a frame in two buffers adds two. TearDown expects it to be
// zero again.
int g_live_pkts = 0;

// A size of 0 still allocates 4 bytes, so an empty element has a real DMA buffer while its len
// stays 0.
Pkt* pkt_new(uint32_t size) {
    auto* p = new Pkt{};
    p->buf = static_cast<uint8_t*>(plat_dma_alloc(size ? size : 4));
    p->data = p->buf;
    p->len = size;
    g_live_pkts++;
    return p;
}
// Frees the whole chain, so pass the head only. The link is read before the element is deleted;
// null does nothing.
void pkt_free(Pkt* p) {
    while (p) {
        Pkt* n = p->next;
        plat_dma_free(p->buf);
        delete p;
        g_live_pkts--;
        p = n;
    }
}

// Entries belong to the test: it frees them and clears the list, or leaves both to TearDown.
// Freeing without clearing would free them twice.
std::vector<Pkt*> g_tx_done;  // transmit units finished, in order
int g_rx_dropped = 0;

// The cursor holds the piece handed out last, and null means start at the head. For a chain of A
// and B the calls give A, then B, then false. At the end the cursor stays on B, so further calls
// keep returning false.
bool tx_buffer(void*, void* p, void** cursor, uint8_t** data, uint32_t* len) {
    Pkt* next = *cursor ? static_cast<Pkt*>(*cursor)->next : static_cast<Pkt*>(p);
    if (!next) return false;
    *cursor = next;
    *data = next->data;
    *len = next->len;
    return true;
}
// Only records the unit. Freeing it here would lose the order and contents that the tests check
// later.
void tx_done(void*, void* p) { g_tx_done.push_back(static_cast<Pkt*>(p)); }
// Returns the element as the engine's handle and its buffer through data; rx_data later maps the
// one to the other.
void* rx_get(void*, uint32_t size, uint8_t** data) {
    Pkt* p = pkt_new(size);
    *data = p->data;
    return p;
}
uint8_t* rx_data(void*, void* p) { return static_cast<Pkt*>(p)->data; }
void rx_set_len(void*, void* p, uint32_t len) { static_cast<Pkt*>(p)->len = len; }
void rx_drop(void*, void* p) {
    g_rx_dropped++;
    pkt_free(static_cast<Pkt*>(p));
}

// ---------------------------------------------------------------- platform

// Record allocations, so that what an assertion stop leaves is freed.
std::set<void*> g_allocs;
// A failed allocation is not recorded, so the set holds only pointers that may be passed to
// t_free.
void* t_alloc(size_t n) {
    void* p = std::malloc(n);
    if (p) g_allocs.insert(p);
    return p;
}
// Erasing a pointer that is not in the set does nothing, so null is accepted here just as
// std::free accepts it.
void t_free(void* p) {
    g_allocs.erase(p);
    std::free(p);
}

uint32_t reg_read(void*, uint32_t a) { return hw_read32(a); }
void reg_write(void*, uint32_t a, uint32_t v) { hw_write32(a, v); }
void* ring_alloc(void*, size_t n) { return plat_dma_alloc(n); }
void ring_free(void*, void* p, size_t) { plat_dma_free(p); }
uint32_t v2p(void*, const void* p) { return plat_virt_to_phys(p); }
void no_delay(unsigned) {}  // the simulated core answers at once
std::string g_printed;
void print(const char* t) { g_printed += t; }
struct AssertStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Kept outside the exception, because EXPECT_THROW consumes the exception and the text is compared
// afterwards.
std::string g_assert;
// Throws so that control leaves the driver at the failed check instead of running on. The line
// number is left out of the text, so expected strings depend only on the expression and file name.
// What the driver had allocated by then stays in g_allocs.
void assert_fail(const char* expr, const char* file, int line) {
    g_assert = std::string(expr) + " @" + file;
    throw AssertStop(g_assert);
}

// Backplane stand-in over the core's own backplane registers.
struct Sb {
    uint32_t regs;
};
// The handle is owned by the caller until sb_detach deletes it. The other callbacks that use it
// only read the register base.
void* sb_attach(uint16_t, void*, uint32_t regs) { return new Sb{regs}; }
void sb_detach(void* h) { delete static_cast<Sb*>(h); }
uint32_t sb_chip(void*) { return 0x4704; }
uint32_t sb_zero(void*) { return 0; }
// Takes bits 4 to 15 of the register at 0xFFC: a value of 0x12345670 would give 0x567.
uint32_t sb_coreid(void* h) { return (hw_read32(static_cast<Sb*>(h)->regs + 0xFFC) >> 4) & 0xFFF; }
// Cores lie 0x1000 apart starting at 0xB8001000, so 0xB8002000 gives (0x1000 / 0x1000) = unit 1.
unsigned sb_coreunit(void* h) { return (static_cast<Sb*>(h)->regs - 0xB8001000u) / 0x1000u; }
// Up means bit 16 set and bits 0 and 1 both clear. Bit 17 is outside the mask, so 0x30000 also
// counts as up, while the 0x3 left by sb_disable does not.
bool sb_isup(void* h) { return (hw_read32(static_cast<Sb*>(h)->regs + 0xF98) & 0x10003) == 0x10000; }
// The order of the three writes matters: bit 0 goes up together with bits 16 and 17, then bit 0
// drops, then bit 17. The last value leaves bit 16 set, which sb_isup reports as up as long as the
// caller's bits include neither bit 0 nor bit 1.
void sb_reset(void* h, uint32_t bits) {
    uint32_t r = static_cast<Sb*>(h)->regs + 0xF98;
    hw_write32(r, bits | 0x30001);
    hw_write32(r, bits | 0x30000);
    hw_write32(r, bits | 0x10000);
}
void sb_disable(void* h, uint32_t bits) { hw_write32(static_cast<Sb*>(h)->regs + 0xF98, bits | 0x3); }
uint32_t sb_flags(void*, uint32_t, uint32_t) { return 0; }
void sb_none(void*) {}
uint32_t sb_pci_setup(void*, uint32_t) { return 0; }
// Stays 0 unless a test sets it; SetUp clears it so that one test's clock does not reach the next.
uint32_t g_sysclock = 0;
uint32_t sb_clock(void*) { return g_sysclock; }

// Initialised by position, so the entries must keep the order of et_backplane_ops. sb_zero serves
// several slots, and the last three are null.
const et_backplane_ops kBp = {sb_attach, sb_detach, sb_chip,  sb_zero, sb_zero,      sb_coreid, sb_coreunit,
                              sb_isup,   sb_reset,  sb_disable, sb_flags, sb_none,    sb_pci_setup, sb_clock,
                              sb_zero,   nullptr,   nullptr,  nullptr};

std::map<std::string, std::string> g_vars;
// Returns null for an unset variable. The pointer refers into g_vars, so it dies when that entry
// is changed or the map is cleared.
const char* getvar(const char* n) {
    auto it = g_vars.find(n);
    return it == g_vars.end() ? nullptr : it->second.c_str();
}

// The one attached instance. The OS callbacks below ignore their context argument and use this, so
// only one may be attached at a time. It is set only after etc_attach has returned.
etc_info* g_etc = nullptr;
int g_link_up = 0, g_link_down = 0;
// Reset must come before init, so that the registers are programmed from a known state.
void et_reinit(void*) {
    etc_reset(g_etc);
    etc_init(g_etc);
}
void et_reset(void*) { etc_reset(g_etc); }
void link_up(void*) { g_link_up++; }
void link_down(void*) { g_link_down++; }

// Differs from kDmaSoc only in the three values after the file name; the callbacks are the same,
// so both copies of the engine run against one platform.
const dma_copy kDmaEth0 = {"hnddma.c", false, true, 0xDEADBEEF, reg_read, reg_write, t_alloc, t_free,
                           ring_alloc, ring_free, v2p, plat_cache_flush, plat_cache_invalidate, no_delay,
                           tx_buffer, tx_done, rx_get, rx_data, rx_set_len, rx_drop, print, assert_fail};
const dma_copy kDmaSoc = {"hnddma.c", true, false, 0, reg_read, reg_write, t_alloc, t_free,
                          ring_alloc, ring_free, v2p, plat_cache_flush, plat_cache_invalidate, no_delay,
                          tx_buffer, tx_done, rx_get, rx_data, rx_set_len, rx_drop, print, assert_fail};
// The length is passed separately in kEth0 (3), so a new entry here needs that count raised too.
const uint16_t kEth0Devices[] = {0x4713, 0x4402, 0x4306};
const uint16_t kSocDevices[] = {0x4713};

// Transmit ring of 64, receive ring of 512, receive buffers of 1792 bytes, 32 of them posted. The
// interrupt mask has bit 0x2000 set, which kSoc's lacks; the interrupt test relies on that
// difference.
const et_copy kEth0 = {"eth0", false, kEth0Devices, 3, 0x0101FC00, 0xFC00, 64, 512, 1792, 32, &kDmaEth0, &kBp,
                       reg_read, reg_write, t_alloc, t_free, no_delay, print, assert_fail, getvar,
                       et_reinit, et_reset, link_up, link_down, nullptr};
// A transmit ring of 16 keeps the full-ring test short. 63 posted buffers are the most a receive
// ring of 64 can take with one slot left empty. getvar is null, so g_vars has no effect on this
// copy, and there are no link callbacks.
const et_copy kSoc = {"soc", true, kSocDevices, 1, 0x0101DC00, 0xDC00, 16, 64, 1792, 63, &kDmaSoc, &kBp,
                      reg_read, reg_write, t_alloc, t_free, no_delay, print, assert_fail, nullptr,
                      et_reinit, et_reset, nullptr, nullptr, nullptr};

// The tests attach kEth0 to core 0 and kSoc to core 1; core() picks the simulated core by the same
// rule.
constexpr uint32_t kCore0 = 0xB8001000, kCore1 = 0xB8002000;

struct EtTest : ::testing::Test {
    testsupport::TestBoard tb;
    // Both cores append here, and it is not cleared within a test, so a test that counts frames
    // uses one core.
    std::vector<std::vector<uint8_t>> wire;
    // The globals outlive each fixture object and are cleared here. Tests that loop over copies
    // call TearDown but not this, so they reset what they need themselves.
    void SetUp() override {
        g_vars.clear();
        g_tx_done.clear();
        g_rx_dropped = 0;
        g_printed.clear();
        g_assert.clear();
        g_link_up = g_link_down = 0;
        g_sysclock = 0;
        for (unsigned i = 0; i < 2; ++i)
            tb.board().eth(i).set_wire([this](const uint8_t* f, size_t n) { wire.emplace_back(f, f + n); });
    }
    // Tests also call this by hand between copies. Clearing g_etc makes the fixture's own later
    // call skip everything but the packet count. The device goes down first, then the posted
    // receive buffers come back while the DMA handle still exists. Finished units are freed after
    // the shutdown, because any it completes land in g_tx_done, and detach comes last.
    void TearDown() override {
        if (g_etc) {
            etc_down(g_etc, true);
            dma_rx_reclaim(etc_chip_dma(g_etc->ch));
            for (Pkt* p : g_tx_done) pkt_free(p);
            g_tx_done.clear();
            etc_detach(g_etc);
            g_etc = nullptr;
        }
        EXPECT_EQ(g_live_pkts, 0) << "every packet goes back";
    }
    // Stores null when the attach is refused, which makes TearDown skip the shutdown. Device
    // 0x4713 is in both copies' lists.
    etc_info* attach(const et_copy& copy, uint32_t core) {
        g_etc = etc_attach(&copy, nullptr, 0x14E4, 0x4713, copy.soc ? 1 : 0, nullptr, core);
        return g_etc;
    }
    sim::EthCore& core(const et_copy& copy) { return tb.board().eth(copy.soc ? 1 : 0); }
    // Sends a frame of n bytes in one packet, or two when split is given.
    int send(etc_info* etc, size_t n, size_t split = 0, uint8_t tag = 0) {
        // With a split the first packet takes that many bytes and the second the rest: n = 100 and
        // split = 40 give 40 and 60. The split must not exceed n, or the unsigned subtraction
        // wraps.
        Pkt* p = pkt_new(static_cast<uint32_t>(split ? split : n));
        for (uint32_t i = 0; i < p->len; ++i) p->data[i] = static_cast<uint8_t>(tag + i);
        if (split) {
            p->next = pkt_new(static_cast<uint32_t>(n - split));
            // Continues the byte pattern where the first packet ended, so the joined frame reads
            // as one sequence.
            for (uint32_t i = 0; i < p->next->len; ++i) p->next->data[i] = static_cast<uint8_t>(tag + split + i);
        }
        // The packet is not freed here even when tx returns -1: a refused unit is reported through
        // tx_done and ends up in g_tx_done.
        return etc->chops->tx(etc->ch, p);
    }
    // Descriptors are 8 bytes each and the control word comes first. It is put together byte by
    // byte as little-endian, so the result does not depend on the host. The cast keeps the top
    // byte from being shifted into an int's sign bit.
    uint32_t desc_ctrl(hnddma_t* di, unsigned i) {
        const uint8_t* d = di->txd + i * 8;
        return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
    }
};

// The length must be at least 6, since the destination is copied over the first 6 bytes. From
// there on each byte is its own offset modulo 256.
std::vector<uint8_t> frame_to(const uint8_t* dst, size_t n) {
    std::vector<uint8_t> f(n);
    for (size_t i = 0; i < n; ++i) f[i] = static_cast<uint8_t>(i);
    std::memcpy(f.data(), dst, 6);
    return f;
}

// ---------------------------------------------------------------- transmit

TEST_F(EtTest, TransmitRingOfSixteenHoldsFifteenAndRefusesTheNext) {
    etc_info* etc = attach(kSoc, kCore1);
    ASSERT_NE(etc, nullptr);
    etc_up(etc);
    hnddma_t* di = etc_chip_dma(etc->ch);
    EXPECT_EQ(*etc->txavail, 15);
    // With the core held no descriptor completes, so the counts below depend only on what the test
    // sends.
    core(kSoc).hold_tx(true);
    // The loop index becomes the first byte of each frame, which later proves the order on the
    // wire and in the completions.
    for (int i = 0; i < 14; ++i) ASSERT_EQ(send(etc, 60, 0, static_cast<uint8_t>(i)), 0);
    EXPECT_EQ(*etc->txavail, 1);
    // A frame in two buffers would need two: only the last slot is left.
    EXPECT_EQ(send(etc, 100, 40), -1);
    EXPECT_EQ(etc->txnobuf, 1u);
    // The refusal sets the count to 0 although one slot is still free: the single-buffer send
    // below succeeds.
    EXPECT_EQ(*etc->txavail, 0);
    ASSERT_EQ(g_tx_done.size(), 1u) << "the refused unit is finished at once";
    // Frees both pieces of the refused frame and empties the list, so TearDown does not free them
    // again.
    pkt_free(g_tx_done[0]);
    g_tx_done.clear();
    EXPECT_EQ(dma_tx_take_done(di, false), nullptr) << "the hardware has not moved";
    // Tag 14 takes the fifteenth slot, so the first bytes on the wire run from 0 to 14 without a
    // gap.
    ASSERT_EQ(send(etc, 60, 0, 14), 0);
    EXPECT_EQ(send(etc, 60), -1) << "15 descriptors in use";
    EXPECT_EQ(etc->txnobuf, 2u);
    // A frame in a single buffer is its own first and last piece, so each descriptor carries both
    // marks. The mask drops the length in the low bits.
    for (unsigned i = 0; i < 15; ++i) EXPECT_EQ(desc_ctrl(di, i) & 0xF0000000u, CTRL_SOF | CTRL_EOF | CTRL_IOC) << i;
    EXPECT_EQ(desc_ctrl(di, 15), 0u) << "one descriptor always stays empty";

    core(kSoc).hold_tx(false);
    ASSERT_EQ(wire.size(), 15u);
    for (unsigned i = 0; i < 15; ++i) EXPECT_EQ(wire[i][0], i);
    // Removes the second refused frame before the reclaim, so that the 15 entries counted next are
    // exactly the frames sent.
    for (Pkt* p : g_tx_done) pkt_free(p);
    g_tx_done.clear();
    etc->chops->tx_reclaim(etc->ch, false);
    ASSERT_EQ(g_tx_done.size(), 15u);
    for (unsigned i = 0; i < 15; ++i) EXPECT_EQ(g_tx_done[i]->data[0], i) << "completed in order";
    EXPECT_EQ(*etc->txavail, 15);
}

TEST_F(EtTest, LastDescriptorOfAFrameCarriesEndOfFrame) {
    etc_info* etc = attach(kEth0, kCore0);
    ASSERT_NE(etc, nullptr);
    etc_up(etc);
    hnddma_t* di = etc_chip_dma(etc->ch);
    core(kEth0).hold_tx(true);
    // Three buffers, the last one empty: EOF and IOC go on the second.
    Pkt* p = pkt_new(30);
    // The pieces add up to 30 + 34 + 0 = 64 bytes, the size expected on the wire.
    p->next = pkt_new(34);
    p->next->next = pkt_new(0);
    std::memset(p->data, 0xAA, 30);
    std::memset(p->next->data, 0xBB, 34);
    ASSERT_EQ(etc->chops->tx(etc->ch, p), 0);
    // The low bits carry the buffer length. End of frame and the interrupt request must be missing
    // here, or the core would close the frame after 30 bytes.
    EXPECT_EQ(desc_ctrl(di, 0), CTRL_SOF | 30u);
    EXPECT_EQ(desc_ctrl(di, 1), CTRL_EOF | CTRL_IOC | 34u);
    // The slot of the first piece holds no packet, so a reclaim that gets only this far cannot
    // hand back a chain still being sent.
    EXPECT_EQ(di->txp[0], nullptr);
    EXPECT_EQ(di->txp[1], p) << "the frame completes at its last descriptor";
    core(kEth0).hold_tx(false);
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0].size(), 64u);
    EXPECT_EQ(dma_tx_take_done(di, false), p);
    // dma_tx_take_done returned the packet directly instead of through tx_done, so it is not in
    // g_tx_done and has to be freed here.
    pkt_free(p);
}

// ---------------------------------------------------------------- receive

TEST_F(EtTest, ReceiveFillsThePostCountAndDropsGiantsAndRunts) {
    for (const et_copy* copy : {&kEth0, &kSoc}) {
        SCOPED_TRACE(copy->name);
        etc_info* etc = attach(*copy, copy->soc ? kCore1 : kCore0);
        ASSERT_NE(etc, nullptr);
        etc_up(etc);
        hnddma_t* di = etc_chip_dma(etc->ch);
        // The mask handles index wrap and needs a ring size that is a power of two: in a ring of
        // 64, rxout 2 and rxin 62 give -60 & 63 = 4 posted.
        EXPECT_EQ((di->rxout - di->rxin) & (di->nrxd - 1), copy->nrxpost);
        // The register holds a byte offset, at 8 bytes per descriptor: 32 buffers give 256 and 63
        // give 504.
        EXPECT_EQ(hw_read32((copy->soc ? kCore1 : kCore0) + 0x218), copy->nrxpost * 8);
        auto& c = core(*copy);
        // Let the MAC pass frames as long as the buffers take, so that the
        // engine's own limit is what is tested.
        hw_write32((copy->soc ? kCore1 : kCore0) + 0x404, 4000);
        // 30 bytes of receive header + 1762 = 1792 fills one buffer exactly. One byte more, as in
        // the next frame, spills into a second buffer and makes it a giant.
        auto ok = frame_to(etc->cur_etheraddr, 1758);  // 1,762 bytes with the FCS
        auto giant = frame_to(etc->cur_etheraddr, 1759);
        auto runt = frame_to(etc->cur_etheraddr, 8);
        auto after = frame_to(etc->cur_etheraddr, 100);
        // All four frames are queued before the first rx call, so rx itself has to step over the
        // bad ones.
        ASSERT_TRUE(c.deliver(ok.data(), ok.size()));
        ASSERT_TRUE(c.deliver(giant.data(), giant.size()));
        ASSERT_TRUE(c.deliver(runt.data(), runt.size()));
        ASSERT_TRUE(c.deliver(after.data(), after.size()));
        auto* p = static_cast<Pkt*>(etc->chops->rx(etc->ch));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->len, 30u + 1762u) << "the receive header gives the length";
        // The header's first two bytes are the frame length including the FCS, low byte first; the
        // frame starts at offset 30.
        EXPECT_EQ(p->data[0] | (p->data[1] << 8), 1762);
        EXPECT_EQ(0, std::memcmp(p->data + 30, ok.data(), ok.size()));
        pkt_free(p);
        // The giant and the buffer with its remainder are dropped, then the
        // runt; the next good frame still arrives.
        p = static_cast<Pkt*>(etc->chops->rx(etc->ch));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->len, 30u + 104u);
        pkt_free(p);
        EXPECT_EQ(di->rxgiants, 1);
        EXPECT_EQ(di->rxrunts, 1);
        // Two buffers for the giant and one for the runt, although rxgiants counts the giant only
        // once.
        EXPECT_EQ(g_rx_dropped, 3);
        EXPECT_EQ(etc->chops->rx(etc->ch), nullptr);
        EXPECT_EQ(etc_chip_intstatus(etc->ch) & I_RI, 0u);
        // The error counts checked next are expected only after this call, which brings in the
        // core's own counters.
        etc->chops->stats_update(etc->ch);
        EXPECT_EQ(etc->rxerror, 1u) << "the runt is one receive error (the core's undersize count)";
        EXPECT_EQ(etc->rxrunts, 1u);
        // Five buffers were used above: one for each good frame, two for the giant and one for the
        // runt. The ring must be back at the full post count.
        etc->chops->rxfill(etc->ch);
        EXPECT_EQ((di->rxout - di->rxin) & (di->nrxd - 1), copy->nrxpost);
        TearDown();
        // Must follow TearDown, since buffers dropped while reclaiming the ring would be counted
        // as well.
        g_rx_dropped = 0;
    }
}

// ---------------------------------------------------------------- reset/init

TEST_F(EtTest, InitWritesTheCopysValues) {
    struct Case {
        const et_copy* copy;
        uint32_t core, intmask, mdio_after;
        uint8_t mac[6];
    } cases[] = {
        {&kEth0, kCore0, 0x0101FC00, 0xA8, {0x02, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {&kSoc, kCore1, 0x0101DC00, 0, {0x00, 0x10, 0x18, 0x04, 0x65, 0x50}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.copy->name);
        // Set for both copies, but kSoc has no getvar and so keeps the address listed in its case.
        g_vars["et0macaddr"] = "02:11:22:33:44:55";
        g_sysclock = 200000000;  // MDIO clock (200 + 2.5) / 5 | 0x80
        etc_info* etc = attach(*c.copy, c.core);
        ASSERT_NE(etc, nullptr);
        // For eth0, 202.5 / 5 is cut to 40 = 0x28, and with 0x80 that makes 0xA8. The soc value
        // 0x94 is 20 with 0x80 set.
        EXPECT_EQ(hw_read32(c.core + 0x410), c.copy->soc ? 0x94u : 0xA8u) << "MDIO clock after reset";
        etc_up(etc);
        EXPECT_EQ(hw_read32(c.core + 0x404), 0x60Eu);
        EXPECT_EQ(hw_read32(c.core + 0x408), 0x60Eu);
        EXPECT_EQ(hw_read32(c.core + 0x434), 0x38u);
        EXPECT_EQ(hw_read32(c.core + 0x100), 0x01000000u);
        EXPECT_EQ(hw_read32(c.core + 0x400), 0x60u);
        EXPECT_EQ(hw_read32(c.core + 0x24), c.intmask);
        // Read again after init: eth0 keeps its divider, while the soc copy ends with 0.
        EXPECT_EQ(hw_read32(c.core + 0x410), c.mdio_after);
        EXPECT_EQ(hw_read32(c.core + 0x42C), 0x9u) << "external PHY, enabled";
        EXPECT_EQ(hw_read32(c.core + 0x438), 1u);
        EXPECT_EQ(hw_read32(c.core + 0xA8) & 1, 1u);
        EXPECT_EQ(hw_read32(c.core + 0x428) & 1, 1u) << "CAM on";
        std::array<uint8_t, 6> mac;
        ASSERT_TRUE(core(*c.copy).cam_entry(0, &mac));
        EXPECT_EQ(0, std::memcmp(mac.data(), c.mac, 6));
        // PHY 6 for eth0 holds because et0phyaddr is not set here.
        EXPECT_EQ(etc->phyaddr, c.copy->soc ? 1 : 6);
        TearDown();
        g_sysclock = 0;
    }
}

TEST_F(EtTest, PromiscuousLeavesTheCamOffAndAllMulticastKeepsEntryZero) {
    etc_info* etc = attach(kEth0, kCore0);
    ASSERT_NE(etc, nullptr);
    etc_up(etc);
    etc->allmulti = 1;
    // Setting allmulti changes only the software state; the reinit carries it into the registers.
    et_reinit(nullptr);
    EXPECT_EQ(hw_read32(kCore0 + 0x400), 0x62u);
    std::array<uint8_t, 6> mac;
    EXPECT_TRUE(core(kEth0).cam_entry(0, &mac));
    int one = 1;
    EXPECT_EQ(etc_ioctl(etc, 5, &one), 0);
    EXPECT_NE(g_printed.find("etc_ioctl: ethernet in promiscuos mode ...\n"), std::string::npos);
    // Bit 3 is now set and bit 1 is gone although allmulti is still 1: promiscuous mode takes
    // precedence.
    EXPECT_EQ(hw_read32(kCore0 + 0x400), 0x68u);
    EXPECT_EQ(hw_read32(kCore0 + 0x428) & 1, 0u);
}

TEST_F(EtTest, AttachReadsBoardVariables) {
    struct Case {
        std::map<std::string, std::string> vars;
        bool ok;
        int phy;
        uint8_t mac5;
    } cases[] = {
        {{}, true, 6, 0x00},
        {{{"et0phyaddr", "30"}, {"et0macaddr", "00-10-18-58-36-07"}}, true, 30, 0x07},
        {{{"et0phyaddr", "31"}}, false, 0, 0},
        {{{"et0macaddr", "00-00-00-00-00-00"}}, false, 0, 0},
    };
    for (auto& c : cases) {
        g_vars = c.vars;
        etc_info* etc = attach(kEth0, kCore0);
        // PHY address 30 is accepted and 31 refused, and an all-zero station address is refused.
        // Without variables the defaults are PHY 6 and an address ending in 0.
        ASSERT_EQ(etc != nullptr, c.ok);
        // A refused attach left g_etc null, so there is nothing to tear down before the next case.
        if (!etc) continue;
        EXPECT_EQ(etc->phyaddr, c.phy);
        EXPECT_EQ(etc->cur_etheraddr[5], c.mac5);
        EXPECT_EQ(etc->cur_etheraddr[0], 0x00);
        TearDown();
    }
}

// ---------------------------------------------------------------- MDIO and PHY

TEST_F(EtTest, MdioUsesTheCommandWords) {
    etc_info* etc = attach(kSoc, kCore1);
    ASSERT_NE(etc, nullptr);
    auto& c = core(kSoc);
    // The attach reset the PHY: a write of 0x8000 to register 0 of PHY 1,
    // then its initialisation, including the 0x5521/0x0022 PHY's extra bits.
    auto log = c.mdio_log();
    ASSERT_FALSE(log.empty());
    // The PHY address sits at bit 23, the register number at bit 18 and the data in the low 16
    // bits. The write of 0x1E1 to register 4 further down comes to 0x509201E1.
    EXPECT_EQ(log[0], 0x50020000u | (1u << 23) | (0u << 18) | 0x8000u);
    EXPECT_EQ(log[1], 0x60020000u | (1u << 23) | (0u << 18));
    EXPECT_EQ(c.phy().read(27) & 0x40, 0x40);
    EXPECT_EQ(c.phy().read(30) & 0x3000, 0x3000);
    // The first element is the register number going in; the second receives the value read, or
    // supplies it for a write.
    int vec[2] = {3, 0};
    EXPECT_EQ(etc_ioctl(etc, 9, vec), 0);
    EXPECT_EQ(vec[1], 0x5521);
    EXPECT_EQ(c.mdio_log().back(), 0x60020000u | (1u << 23) | (3u << 18));
    int wr[2] = {4, 0x1E1};
    EXPECT_EQ(etc_ioctl(etc, 10, wr), 0);
    EXPECT_EQ(c.mdio_log().back(), 0x50020000u | (1u << 23) | (4u << 18) | 0x1E1u);
    // Command 9 accepts a null argument and returns 0, while command 6 returns -1 in the next
    // test.
    EXPECT_EQ(etc_ioctl(etc, 9, nullptr), 0);
    // The register field is five bits wide, so 32 would spill into the PHY address; the driver
    // stops instead.
    EXPECT_THROW(etc->chops->chip_phy_read(etc->ch, 1, 32), AssertStop);
    EXPECT_EQ(g_assert, "reg < 32 @etc47xx");
}

TEST_F(EtTest, ForceSpeedChecksItsRangeAndAdvertisementNeedsAutoneg) {
    etc_info* etc = attach(kEth0, kCore0);
    ASSERT_NE(etc, nullptr);
    etc_up(etc);
    auto& phy = core(kEth0).phy();
    // Values on both sides of the accepted range. Besides the result, the stored setting must
    // still be -1.
    for (int bad : {4, -2}) {
        EXPECT_EQ(etc_ioctl(etc, 7, &bad), -1);
        EXPECT_EQ(etc->forcespeed, -1);
    }
    int s = 2;  // 100 half
    EXPECT_EQ(etc_ioctl(etc, 7, &s), 0);
    // In the MII control register 0x2000 selects 100 Mbps, 0x1000 autonegotiation and 0x0100 full
    // duplex, so 100 half leaves only the first.
    EXPECT_EQ(phy.read(0) & 0x3100, 0x2000);
    etc->advertise = 0x0180;
    int autoneg = -1;
    EXPECT_EQ(etc_ioctl(etc, 7, &autoneg), 0);
    EXPECT_EQ(etc->needautoneg, 0) << "advertise bit 0 clear: no autonegotiation request";
    etc->advertise = 0x0181;
    EXPECT_EQ(etc_ioctl(etc, 7, &autoneg), 0);
    EXPECT_EQ(etc->needautoneg, 0) << "consumed by the init that followed";
    // 0x01E1 & 0xFE1F clears the four ability bits 5 to 8 and leaves 0x0001; OR with 0x0181 gives
    // 0x0181.
    EXPECT_EQ(phy.read(4), (0x01E1 & 0xFE1F) | 0x0181);
    EXPECT_EQ(etc_ioctl(etc, 6, nullptr), -1);
    EXPECT_EQ(etc_ioctl(etc, 99, nullptr), -1);
}

TEST_F(EtTest, WatchdogFollowsLinkSpeedAndDuplex) {
    etc_info* etc = attach(kEth0, kCore0);
    ASSERT_NE(etc, nullptr);
    etc_up(etc);
    auto& phy = core(kEth0).phy();
    struct Step {
        bool link;
        uint16_t partner;
        int linkstate, speed, duplex;
        uint32_t txfd;
    } steps[] = {
        {true, 0x41E1, 1, 100, 1, 1},  // 100 full
        {true, 0x00A1, 1, 100, 0, 0},  // 100 half
        {true, 0x0061, 1, 10, 1, 1},   // 10 full
        {true, 0x0021, 1, 10, 0, 0},   // 10 half
        {false, 0, 0, 10, 0, 0},
    };
    for (auto& s : steps) {
        // Changes only the PHY. The best ability bit in the partner word decides: 0x41E1 has 0x100
        // (100 full), 0x00A1 has 0x80 (100 half), 0x0061 has 0x40 (10 full), 0x0021 has only 0x20
        // (10 half).
        phy.set_link(s.link, s.partner);
        etc_watchdog(etc);
        EXPECT_EQ(etc->linkstate, s.linkstate) << std::hex << s.partner;
        EXPECT_EQ(etc->speed, s.speed) << std::hex << s.partner;
        EXPECT_EQ(etc->duplex, s.duplex) << std::hex << s.partner;
        EXPECT_EQ(hw_read32(kCore0 + 0x430) & 1, s.txfd);
    }
    // The link stays up over four steps, so the callback runs only when the state changes and not
    // on each watchdog call.
    EXPECT_EQ(g_link_up, 1);
    EXPECT_EQ(g_link_down, 1);
    // A PHY that does not answer leaves everything as it was.
    etc->phyaddr = 9;
    // A partner that would give 100 full if it were read, so the unchanged speed of 10 shows the
    // PHY was not heard.
    phy.set_link(true, 0x41E1);
    etc_watchdog(etc);
    EXPECT_EQ(etc->linkstate, 0);
    EXPECT_EQ(etc->speed, 10);
    // No PHY: fixed 100 full, link up, nothing read.
    etc->phyaddr = ETC_PHY_NOPHY;
    // An equal log size afterwards proves that the watchdog made no MDIO access at all.
    size_t before = core(kEth0).mdio_log().size();
    etc_watchdog(etc);
    EXPECT_EQ(core(kEth0).mdio_log().size(), before);
    EXPECT_EQ(etc->linkstate, 1);
    EXPECT_EQ(etc->speed, 100);
    EXPECT_EQ(etc->duplex, 1);
}

// ---------------------------------------------------------------- interrupts

TEST_F(EtTest, InterruptEventsAndErrorsFollowTheCopysMask) {
    for (const et_copy* copy : {&kEth0, &kSoc}) {
        SCOPED_TRACE(copy->name);
        uint32_t base = copy->soc ? kCore1 : kCore0;
        etc_info* etc = attach(*copy, base);
        ASSERT_NE(etc, nullptr);
        EXPECT_EQ(etc->chops->intr_events(etc->ch, true), 0) << "nothing pending";
        etc_up(etc);
        core(*copy).hold_tx(true);
        // A receive underflow (no descriptors) and a received frame.
        for (int i = 0; i < 70; ++i) {
            // 70 frames exceed both post counts, 32 and 63, so either ring runs dry. The result of
            // deliver is ignored because the later frames find no buffer.
            auto f = frame_to(etc->cur_etheraddr, 60);
            core(*copy).deliver(f.data(), f.size());
        }
        int ev = etc->chops->intr_events(etc->ch, true);
        EXPECT_EQ(ev & INTR_RX, INTR_RX);
        EXPECT_EQ(ev & INTR_NEW, INTR_NEW);
        EXPECT_EQ((ev & INTR_ERROR) != 0, !copy->soc) << "underflow is an error of eth0's mask only";
        EXPECT_EQ(hw_read32(base + 0x20), 0u) << "handled bits cleared";
        EXPECT_TRUE(etc->chops->errors(etc->ch));
        // One pass adds one, however many frames found no buffer (38 for eth0).
        EXPECT_EQ(etc->rxdmauflo, 1u) << "counted by both copies";
        etc->chops->intrs_off(etc->ch);
        EXPECT_EQ(hw_read32(base + 0x24), 0u);
        etc->chops->intrs_on(etc->ch);
        // Turning interrupts on again must restore the copy's full mask, not the zero just
        // written.
        EXPECT_EQ(hw_read32(base + 0x24), copy->intmask);
        core(*copy).hold_tx(false);
        while (void* p = etc->chops->rx(etc->ch)) pkt_free(static_cast<Pkt*>(p));
        TearDown();
    }
}

// ---------------------------------------------------------------- copies

TEST_F(EtTest, SwitchCopyAcceptsOnlyTheEthernetCoreAndAsserts) {
    // Vendor and device must both match, and each copy has its own device list: 0x4402 is only in
    // eth0's.
    EXPECT_TRUE(et47xx_chops.id(&kEth0, 0x14E4, 0x4402));
    EXPECT_FALSE(et47xx_chops.id(&kSoc, 0x14E4, 0x4402));
    EXPECT_FALSE(et47xx_chops.id(&kEth0, 0x1234, 0x4713));
    // For an unknown device the eth0 copy returns null, while the soc copy stops on an assertion.
    // Both calls bypass attach(), so g_etc stays null.
    EXPECT_EQ(etc_attach(&kEth0, nullptr, 0x14E4, 0x9999, 0, nullptr, kCore0), nullptr);
    EXPECT_THROW(etc_attach(&kSoc, nullptr, 0x14E4, 0x4402, 1, nullptr, kCore1), AssertStop);
    // The throw skipped the driver's own cleanup, so the loop below frees what was recorded. It
    // takes the first entry each time because t_free erases from the set.
    EXPECT_EQ(g_assert, "etc->chops @etc.c");
    while (!g_allocs.empty()) t_free(*g_allocs.begin());
}

TEST_F(EtTest, SwitchCopyDumpsItsRegisters) {
    etc_info* etc = attach(kSoc, kCore1);
    ASSERT_NE(etc, nullptr);
    etc_up(etc);
    etc_dump_print(etc);
    // A search limited to position 0 is a prefix test: the dump has to begin with this text.
    EXPECT_EQ(g_printed.rfind(" regs 0x", 0), 0u);
    for (const char* want : {"txd 0x", "rcvcontrol 0x", "devcontrol 0x", "rx_nonpause_pkts 0x", "phy0 0x",
                             "phy25 0x", "txwatermark 0x38 "})
        EXPECT_NE(g_printed.find(want), std::string::npos) << want;
    char buf[64] = "";
    etc->chops->long_name(etc->ch, buf, sizeof buf);
    EXPECT_STREQ(buf, "Broadcom BCM47xx 10/100 Mbps Ethernet Controller");
}

}  // namespace

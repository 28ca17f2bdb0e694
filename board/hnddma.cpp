/*
 * Runs a transmit and a receive descriptor ring for a DMA engine, reaching registers, memory and
 * packet buffers through the function table in dma_copy. In both rings the "in" index marks the
 * oldest outstanding descriptor and the "out" index the next one to fill; both wrap by mask.
 * dma_txfast fills descriptors and dma_tx_take_done hands finished frames back, while dma_rxfill
 * posts empty buffers and dma_rx returns the good frames among them. The init functions reset the
 * indices and clear the descriptors, so dma_rxfill has to come after dma_rx_init, and buffers
 * still held should be reclaimed before either init.
 */
#include "board/hnddma.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/cursor.h"

namespace {

// The condition is evaluated just for strict copies, so it must have no side effects. Its source
// text is passed to assert_fail, so rewording a condition changes the reported message.
#define DMA_ASSERT(di, cond)                                                      \
    do {                                                                          \
        if ((di)->copy->strict && !(cond)) (di)->copy->assert_fail(#cond, (di)->copy->file, __LINE__); \
    } while (0)

uint32_t R(hnddma_t* di, uint32_t off) { return di->copy->reg_read(di->drv, di->regs + off); }
void W(hnddma_t* di, uint32_t off, uint32_t v) { di->copy->reg_write(di->drv, di->regs + off, v); }

// A descriptor is two little-endian words in memory, control then buffer
// address, written field by field.
constexpr uint32_t kDescBytes = 8;
frame_writer desc_at(uint8_t* ring, uint32_t count, uint32_t i) {
    frame_writer d(ring, size_t(count) * kDescBytes);
    d.seek(size_t(i) * kDescBytes);
    return d;
}
frame_writer txd(hnddma_t* di, uint32_t i) { return desc_at(di->txd, di->ntxd, i); }
frame_writer rxd(hnddma_t* di, uint32_t i) { return desc_at(di->rxd, di->nrxd, i); }
void set_desc(frame_writer d, uint32_t ctrl, uint32_t addr) {
    d.put_le32(ctrl);
    d.put_le32(addr);
}
uint32_t desc_ctrl(frame_writer d) { return d.get_le32(); }
uint32_t desc_addr(frame_writer d) {
    d.skip(4);
    return d.get_le32();
}
void set_desc_addr(frame_writer d, uint32_t addr) {
    d.skip(4);
    d.put_le32(addr);
}

// A posted receive buffer starts with the MAC's receive header: its length
// word (little-endian) is cleared so that a stale length is never read.
void rx_header_clear(hnddma_t* di, uint8_t* data) {
    frame_writer(data, di->rxbufsize).put_le32(0);
    di->copy->flush(di->drv, data, 4);
}

// The mask wraps the index without a division and relies on the power-of-two sizes checked at
// attach: with 64 descriptors, (63 + 1) & 63 gives 0.
uint32_t nexttxd(hnddma_t* di, uint32_t i) { return (i + 1) & (di->ntxd - 1); }
uint32_t nextrxd(hnddma_t* di, uint32_t i) { return (i + 1) & (di->nrxd - 1); }

bool says(hnddma_t* di) { return di->copy->messages && di->copy->print; }
void message(hnddma_t* di, const char* what) {
    if (!says(di)) return;
    char line[96];
    std::snprintf(line, sizeof line, "%s: %s\n", di->name, what);
    di->copy->print(line);
}

// Polls a status register every 10 us for at most 10 ms until the state
// satisfies ok(); false when it never does.
template <class F>
bool poll_state(hnddma_t* di, uint32_t off, F ok) {
    for (int waited = 0; waited < 10000; waited += 10) {
        if (ok(R(di, off) & XS_XS_MASK)) return true;
        di->copy->delay_us(10);
    }
    // One more read after the last delay, so that a state reached during the final 10 us still
    // counts.
    return ok(R(di, off) & XS_XS_MASK);
}

bool ring_alloc(hnddma_t* di, void** mem, uint8_t** va, uint32_t* pa, uint32_t* align) {
    *mem = di->copy->ring_alloc(di->drv, DMA_RING_BYTES);
    // *mem stays null here, which lets dma_engine_detach skip this ring.
    if (!*mem) return false;
    std::memset(*mem, 0, DMA_RING_BYTES);
    // The ring is moved up to the next 4096-byte boundary. With phys 0x5010 the offset is 4096 -
    // 16 = 4080 and the ring starts at 0x6000; an aligned block gives 4096 & 4095 = 0. The block
    // must therefore hold up to 4095 spare bytes besides the descriptors, and it is freed through
    // *mem, not *va.
    uint32_t phys = di->copy->virt_to_phys(di->drv, *mem);
    *align = (4096 - (phys & 4095)) & 4095;
    *va = static_cast<uint8_t*>(*mem) + *align;
    *pa = phys + *align;
    return true;
}

void recompute_txavail(hnddma_t* di) { di->txavail = dma_txavail_of(di->ntxd, di->txin, di->txout); }

}  // namespace

hnddma_t* dma_engine_attach(const dma_copy* copy, void* drv, void* osh, const char* name, uint32_t regs,
                            unsigned ntxd, unsigned nrxd, unsigned rxbufsize, unsigned nrxpost,
                            unsigned rxoffset, uint32_t ddoffset, uint32_t dataoffset, uint32_t* msg_level) {
    if (copy->strict) {
        if (!(ntxd <= MAXDD)) copy->assert_fail("ntxd <= MAXDD", copy->file, __LINE__);
        if (!(nrxd <= MAXDD)) copy->assert_fail("nrxd <= MAXDD", copy->file, __LINE__);
    }
    // Ring sizes index arrays of MAXDD slots and wrap by mask: refuse what
    // would overrun them even where the copy does not assert.
    auto pow2 = [](unsigned n) { return n == 0 || (n & (n - 1)) == 0; };
    // A size of 0 is accepted and means that direction has no ring. rxoffset may not exceed
    // rxbufsize because dma_rx subtracts the two as unsigned values.
    if (ntxd > MAXDD || nrxd > MAXDD || !pow2(ntxd) || !pow2(nrxd) || rxoffset > rxbufsize) return nullptr;
    auto* di = static_cast<hnddma_t*>(copy->alloc(sizeof(hnddma_t)));
    if (!di) return nullptr;
    // Zeroing makes the indices equal, the buffer slots null and the ring pointers null, the state
    // detach needs if a ring allocation fails below.
    std::memset(static_cast<void*>(di), 0, sizeof *di);
    di->copy = copy;
    di->msg_level = msg_level ? msg_level : &di->default_msglevel;
    std::snprintf(di->name, sizeof di->name, "%s", name ? name : "");
    di->name[sizeof di->name - 1] = 0;
    di->drv = drv;
    di->osh = osh;
    di->regs = regs;
    di->ntxd = ntxd;
    di->nrxd = nrxd;
    di->rxbufsize = rxbufsize;
    di->nrxpost = nrxpost;
    di->rxoffset = rxoffset;
    di->ddoffset = ddoffset;
    di->dataoffset = dataoffset;
    // If the second ring cannot be allocated, detach releases the first one together with the
    // structure.
    if ((ntxd && !ring_alloc(di, &di->txd_mem, &di->txd, &di->txdpa, &di->txdalign)) ||
        (nrxd && !ring_alloc(di, &di->rxd_mem, &di->rxd, &di->rxdpa, &di->rxdalign))) {
        dma_engine_detach(di);
        return nullptr;
    }
    return di;
}

// Both rings must have been reclaimed by now: buffers still in txp or rxp are not released here,
// and strict copies assert that the indices match.
void dma_engine_detach(hnddma_t* di) {
    if (!di) return;
    DMA_ASSERT(di, di->txin == di->txout);
    DMA_ASSERT(di, di->rxin == di->rxout);
    if (di->txd_mem) di->copy->ring_free(di->drv, di->txd_mem, DMA_RING_BYTES);
    if (di->rxd_mem) di->copy->ring_free(di->drv, di->rxd_mem, DMA_RING_BYTES);
    di->copy->free(di);
}

void dma_tx_init(hnddma_t* di) {
    di->txin = di->txout = 0;
    // One descriptor stays unused so that txin == txout can mean empty; a ring of 64 offers 63.
    di->txavail = static_cast<int>(di->ntxd) - 1;
    if (di->txd) std::memset(di->txd, 0, di->ntxd * 8);
    W(di, DMA_XMTCONTROL, XC_XE);
    W(di, DMA_XMTADDR, di->txdpa + di->ddoffset);
}

// The receive offset sits in the control register from bit 1 upwards, so an offset of 30 is
// written as 60 plus the enable bit.
void dma_rx_enable(hnddma_t* di) { W(di, DMA_RCVCONTROL, (di->rxoffset << 1) | RC_RE); }

void dma_rx_init(hnddma_t* di) {
    di->rxin = di->rxout = 0;
    if (di->rxd) std::memset(di->rxd, 0, di->nrxd * 8);
    dma_rx_enable(di);
    W(di, DMA_RCVADDR, di->rxdpa + di->ddoffset);
}

// Suspends first so that a transfer in progress can settle, then disables. A timeout of the first
// wait is ignored because the disable follows either way; a timeout of the second is just
// reported. The ring and its held frames are untouched, so a forced reclaim can follow.
void dma_txreset(hnddma_t* di) {
    W(di, DMA_XMTCONTROL, XC_SE);
    poll_state(di, DMA_XMTSTATUS,
               [](uint32_t s) { return s == XS_XS_DISABLED || s == XS_XS_IDLE || s == XS_XS_STOPPED; });
    W(di, DMA_XMTCONTROL, 0);
    if (!poll_state(di, DMA_XMTSTATUS, [](uint32_t s) { return s == XS_XS_DISABLED; }))
        message(di, "dma_txreset: dma cannot be stopped");
    di->copy->delay_us(300);
}

void dma_rxreset(hnddma_t* di) {
    W(di, DMA_RCVCONTROL, 0);
    if (!poll_state(di, DMA_RCVSTATUS, [](uint32_t s) { return s == XS_XS_DISABLED; }))
        message(di, "dma_rxreset: dma cannot be stopped");
}

// Queues one unit that may span several buffers. It returns 0 when the unit is queued or had no
// data, and -1 when the ring is full. In the failing case the unit has already been given to
// tx_done, so the caller must not use it again.
int dma_txfast(hnddma_t* di, void* p, uint32_t coreflags) {
    const dma_copy* c = di->copy;
    uint32_t txout = di->txout;
    uint32_t last = txout;
    bool wrote = false, first = true;
    void* cursor = nullptr;
    uint8_t* data = nullptr;
    uint32_t len = 0;
    bool have = c->unit.tx_buffer(di->osh, p, &cursor, &data, &len);
    while (have) {
        uint8_t* next_data = nullptr;
        uint32_t next_len = 0;
        // Looks one buffer ahead, because the current descriptor needs to know whether it ends the
        // frame.
        bool more = c->unit.tx_buffer(di->osh, p, &cursor, &next_data, &next_len);
        // Full means that one more step would make txout meet txin: with 64 descriptors, txin 0
        // and txout 63, the next index is 0. Descriptors already written for this unit are
        // abandoned simply by leaving di->txout unchanged, so the next call overwrites them.
        if (nexttxd(di, txout) == di->txin) {
            message(di, "dma_txfast: out of txds");
            c->unit.tx_done(di->osh, p);
            di->txavail = 0;
            di->txnodesc++;
            return -1;
        }
        if (len != 0) {
            c->flush(di->drv, data, len);
            uint32_t flags = (len & CTRL_BC_MASK) | coreflags;
            if (first) flags |= CTRL_SOF;
            first = false;
            if (!more) flags |= CTRL_EOF | CTRL_IOC;
            // The last slot carries the end-of-table mark, so the hardware wraps to descriptor 0
            // where nexttxd does.
            if (txout == di->ntxd - 1) flags |= CTRL_EOT;
            DMA_ASSERT(di, di->txp[txout] == NULL);
            set_desc(txd(di, txout), flags, c->virt_to_phys(di->drv, data) + di->dataoffset);
            last = txout;
            wrote = true;
            txout = nexttxd(di, txout);
        }
        have = more;
        data = next_data;
        len = next_len;
    }
    if (!wrote) {
        // Nothing to send: the unit is finished at once.
        c->unit.tx_done(di->osh, p);
        return 0;
    }
    // If the unit ends in empty buffers, the last written descriptor was not marked as the end.
    // For lengths 100 and 0, the first saw another buffer coming and the second wrote nothing, so
    // the end and interrupt flags are added here.
    uint32_t ctrl = desc_ctrl(txd(di, last));
    if (!(ctrl & CTRL_EOF)) set_desc(txd(di, last), ctrl | CTRL_EOF | CTRL_IOC, desc_addr(txd(di, last)));
    // The frame completes once the hardware has passed all its descriptors.
    di->txp[last] = p;
    di->txout = txout;
    // The register takes a byte offset, so index 5 is written as 40. This write exposes the new
    // descriptors to the hardware and must come after they are complete.
    W(di, DMA_XMTPTR, txout * 8);
    recompute_txavail(di);
    return 0;
}

// Frees descriptors up to and including the next one that holds a unit, and returns that unit. For
// a frame in slots 3 to 5, just txp[5] is set: one call clears all three and leaves txin at 6. If
// the hardware is still at 5, slots 3 and 4 are freed, null is returned and a later call finishes
// the frame. With forceall the hardware position is ignored, so the transmitter must be disabled
// first.
void* dma_tx_take_done(hnddma_t* di, bool forceall) {
    if (di->copy->strict && forceall && dma_soc_txenabled(di))
        di->copy->assert_fail("!forceall || !dma_soc_txenabled(di)", di->copy->file, __LINE__);
    uint32_t start = di->txin;
    // The status holds a byte offset; dividing by the 8-byte descriptor size gives the index.
    uint32_t end = forceall ? di->txout : (R(di, DMA_XMTSTATUS) & XS_CD_MASK) / 8;
    // Status not yet meaningful.
    if (di->txin == 0 && end > di->txout) return nullptr;
    void* txp = nullptr;
    uint32_t i = start;
    while (i != end) {
        set_desc_addr(txd(di, i), di->copy->reclaimed_addr);
        txp = di->txp[i];
        di->txp[i] = nullptr;
        i = nexttxd(di, i);
        if (txp) break;
    }
    di->txin = i;
    recompute_txavail(di);
    return txp;
}

void dma_tx_reclaim(hnddma_t* di, bool force) {
    while (void* p = dma_tx_take_done(di, force)) di->copy->unit.tx_done(di->osh, p);
}

// Takes one buffer per call, as each receive descriptor has its own. Without forceall it stops at
// the descriptor the hardware is working on; with it, the receiver must already be disabled.
void* dma_rx_take_done(hnddma_t* di, bool forceall) {
    if (di->rxin == di->rxout) return nullptr;
    if (!forceall && di->rxin == (R(di, DMA_RCVSTATUS) & XS_CD_MASK) / 8) return nullptr;
    if (di->copy->strict && forceall && dma_soc_rxenabled(di))
        di->copy->assert_fail("!forceall || !dma_soc_rxenabled(di)", di->copy->file, __LINE__);
    void* rxp = di->rxp[di->rxin];
    DMA_ASSERT(di, rxp);
    // dma_rxfill asserts in strict copies that a free descriptor's address is 0, so reclaimed_addr
    // has to be 0 for those.
    set_desc_addr(rxd(di, di->rxin), di->copy->reclaimed_addr);
    di->rxp[di->rxin] = nullptr;
    di->rxin = nextrxd(di, di->rxin);
    return rxp;
}

// Returns the next usable frame, or null when no completed buffer is left. Oversized and too short
// frames are dropped and counted on the way; a returned buffer is no longer tracked by the ring.
void* dma_rx(hnddma_t* di) {
    const dma_copy* c = di->copy;
    int resid = 0;
    for (;;) {
        void* p = dma_rx_take_done(di, false);
        if (!p) return nullptr;
        if (resid > 0) {
            // Buffers carrying the rest of a giant frame.
            resid -= static_cast<int>(di->rxbufsize);
            if (resid < 0) resid = 0;
            c->unit.rx_drop(di->osh, p);
            continue;
        }
        uint8_t* buf = c->unit.rx_data(di->osh, p);
        // The CPU must see what the device wrote, so cached contents are discarded before the
        // length is read.
        c->invalidate(di->drv, buf, di->rxbufsize);
        const uint32_t len = frame_reader(buf, di->rxbufsize).get_le16();
        if (len > di->rxbufsize - di->rxoffset) {
            if (says(di)) {
                char line[96];
                std::snprintf(line, sizeof line, "%s: dma_rx: bad frame length (%d)\n", di->name, static_cast<int>(len));
                c->print(line);
            }
            // Bytes that did not fit the first buffer. With rxbufsize 2048, rxoffset 30 and len
            // 5000, 2982 remain; the next two buffers bring that to 934 and then to 0, and both
            // are dropped without being counted as further giants.
            resid = static_cast<int>(len - (di->rxbufsize - di->rxoffset));
            c->unit.rx_drop(di->osh, p);
            di->rxgiants++;
            continue;
        }
        if (len < 14) {
            // Too short to hold an Ethernet header: no frame to hand up.
            c->unit.rx_drop(di->osh, p);
            di->rxrunts++;
            continue;
        }
        // The length set covers the receive header area too: a 60-byte frame behind an offset of
        // 30 gives 90.
        c->unit.rx_set_len(di->osh, p, di->rxoffset + len);
        return p;
    }
}

void dma_rxfill(hnddma_t* di) {
    const dma_copy* c = di->copy;
    // The mask keeps the count right after rxout has wrapped: with 64 descriptors, rxin 60 and
    // rxout 2, it gives 6. If more than nrxpost are posted, n is negative and the loop does not
    // run.
    uint32_t posted = (di->rxout - di->rxin) & (di->nrxd - 1);
    int n = static_cast<int>(di->nrxpost) - static_cast<int>(posted);
    // One descriptor always stays empty, so that rxin == rxout means empty.
    int room = static_cast<int>(di->nrxd) - 1 - static_cast<int>(posted);
    if (n > room) n = room;
    for (int i = 0; i < n; ++i) {
        uint8_t* data = nullptr;
        void* p = c->unit.rx_get(di->osh, di->rxbufsize, &data);
        if (!p) {
            message(di, "dma_rxfill: out of rxbufs");
            di->rxnobuf++;
            break;
        }
        // A stale length must never be read.
        rx_header_clear(di, data);
        uint32_t pa = c->virt_to_phys(di->drv, data);
        DMA_ASSERT(di, (pa & 3) == 0);
        DMA_ASSERT(di, di->rxp[di->rxout] == NULL);
        DMA_ASSERT(di, desc_addr(rxd(di, di->rxout)) == 0);
        if (!c->strict && di->rxp[di->rxout]) c->unit.rx_drop(di->osh, di->rxp[di->rxout]);
        di->rxp[di->rxout] = p;
        uint32_t ctrl = di->rxbufsize & CTRL_BC_MASK;
        if (di->rxout == di->nrxd - 1) ctrl |= CTRL_EOT;
        set_desc(rxd(di, di->rxout), ctrl, pa + di->dataoffset);
        di->rxout = nextrxd(di, di->rxout);
    }
    // Written once after the loop, so buffers posted before an allocation failure are still handed
    // over.
    W(di, DMA_RCVPTR, di->rxout * 8);
}

void dma_rx_reclaim(hnddma_t* di) {
    while (void* p = dma_rx_take_done(di, true)) di->copy->unit.rx_drop(di->osh, p);
}

// The returned pointer refers to the live counter inside di and is valid until detach. The name
// must include the ampersand.
void* dma_var_get(hnddma_t* di, const char* name) {
    if (std::strcmp(name, "&txavail") == 0) return &di->txavail;
    if (di->copy->strict) di->copy->assert_fail("0", di->copy->file, __LINE__);
    return nullptr;
}

bool dma_soc_txenabled(hnddma_t* di) {
    uint32_t v = R(di, DMA_XMTCONTROL);
    // An all-ones read, typical of a device that no longer answers, would have the enable bit set,
    // so it is counted as disabled.
    return v != 0xFFFFFFFFu && (v & XC_XE);
}
bool dma_soc_rxenabled(hnddma_t* di) {
    uint32_t v = R(di, DMA_RCVCONTROL);
    return v != 0xFFFFFFFFu && (v & RC_RE);
}
void dma_tx_suspend(hnddma_t* di) { W(di, DMA_XMTCONTROL, R(di, DMA_XMTCONTROL) | XC_SE); }
void dma_tx_resume(hnddma_t* di) { W(di, DMA_XMTCONTROL, R(di, DMA_XMTCONTROL) & ~XC_SE); }
// Asking for suspension is not enough: the engine must also have reached idle.
bool dma_tx_is_suspended(hnddma_t* di) {
    return (R(di, DMA_XMTCONTROL) & XC_SE) && (R(di, DMA_XMTSTATUS) & XS_XS_MASK) == XS_XS_IDLE;
}
bool dma_tx_is_stopped(hnddma_t* di) { return (R(di, DMA_XMTSTATUS) & XS_XS_MASK) == XS_XS_STOPPED; }
bool dma_rx_is_stopped(hnddma_t* di) { return (R(di, DMA_RCVSTATUS) & XS_XS_MASK) == XS_XS_STOPPED; }
void dma_tx_loopback_enable(hnddma_t* di) { W(di, DMA_XMTCONTROL, R(di, DMA_XMTCONTROL) | XC_LE); }

// Appends to the string already in buf, which must be terminated. With 40 characters in a buffer
// of 100, up to 59 more fit; longer output is cut and still terminated. A full buffer is left
// alone.
void et_appendf(char* buf, size_t size, const char* fmt, ...) {
    if (!buf || !size) return;
    size_t at = strnlen(buf, size);
    if (at + 1 >= size) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf + at, size - at, fmt, ap);
    va_end(ap);
}

void dma_state_dump(hnddma_t* di, char* buf, size_t size) {
    et_appendf(buf, size, "txd 0x%lx txdpa 0x%lx txp 0x%lx txin %d txout %d\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(di->txd)), static_cast<unsigned long>(di->txdpa),
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&di->txp[0])), static_cast<int>(di->txin),
               static_cast<int>(di->txout));
    et_appendf(buf, size, "rxd 0x%lx rxdpa 0x%lx rxp 0x%lx rxin %d rxout %d\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(di->rxd)), static_cast<unsigned long>(di->rxdpa),
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&di->rxp[0])), static_cast<int>(di->rxin),
               static_cast<int>(di->rxout));
    // The four reads are arguments of one call, so C++ does not fix their order.
    et_appendf(buf, size, "xmtcontrol 0x%x xmtaddr 0x%x xmtptr 0x%x xmtstatus 0x%x\n", R(di, DMA_XMTCONTROL),
               R(di, DMA_XMTADDR), R(di, DMA_XMTPTR), R(di, DMA_XMTSTATUS));
    et_appendf(buf, size, "rcvcontrol 0x%x rcvaddr 0x%x rcvptr 0x%x rcvstatus 0x%x\n", R(di, DMA_RCVCONTROL),
               R(di, DMA_RCVADDR), R(di, DMA_RCVPTR), R(di, DMA_RCVSTATUS));
}

// Restarts the receive ring at descriptor 0, reusing the buffers already held and topping up with
// new ones. It needs a receive ring, since nrxd - 1 would wrap for 0, and it does not enable the
// receiver itself.
void dma_rx_rebuild(hnddma_t* di) {
    const dma_copy* c = di->copy;
    W(di, DMA_RCVADDR, di->rxdpa + di->ddoffset);
    uint32_t last = di->nrxd - 1;
    set_desc(rxd(di, last), desc_ctrl(rxd(di, last)) | CTRL_EOT, desc_addr(rxd(di, last)));
    // Sized for MAXDD, the largest ring attach accepts. If it cannot be had, the held buffers are
    // dropped and fresh ones posted from the current rxout.
    auto** held = static_cast<void**>(c->alloc(sizeof(void*) * MAXDD));
    if (!held) {
        dma_rx_reclaim(di);
        dma_rxfill(di);
        return;
    }
    unsigned n = 0;
    for (uint32_t i = 0; i < di->nrxd; ++i) {
        if (di->rxp[i]) held[n++] = di->rxp[i];
        di->rxp[i] = nullptr;
        set_desc(rxd(di, i), 0, 0);
    }
    uint32_t out = 0;
    auto post = [&](void* p, uint8_t* data) {
        rx_header_clear(di, data);
        uint32_t ctrl = di->rxbufsize & CTRL_BC_MASK;
        if (out == di->nrxd - 1) ctrl |= CTRL_EOT;
        di->rxp[out] = p;
        set_desc(rxd(di, out), ctrl, c->virt_to_phys(di->drv, data) + di->dataoffset);
        out++;
    };
    for (unsigned k = 0; k < n && out < di->nrxd - 1; ++k) post(held[k], c->unit.rx_data(di->osh, held[k]));
    // Fills up to nrxd - 1 descriptors, 63 of 64, regardless of nrxpost. One stays empty so that
    // rxout cannot equal rxin on a full ring; if buffers run out, fewer are posted.
    while (out < di->nrxd - 1) {
        uint8_t* data = nullptr;
        void* p = c->unit.rx_get(di->osh, di->rxbufsize, &data);
        if (!p) break;
        post(p, data);
    }
    di->rxin = 0;
    di->rxout = out;
    W(di, DMA_RCVPTR, di->rxout * 8);
    c->free(held);
}

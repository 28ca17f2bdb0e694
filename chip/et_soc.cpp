// CPU-MAC DMA path: DV queues, interrupt and deferred work, receive
// completion with the management tag removed, MDIO lending.
#include "chip/et_soc.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/et_soc_copy.h"
#include "chip/imp_prot.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/cursor.h"
#include "core/sal_dpc.h"

et_soc_info* et_soc = nullptr;

namespace {

constexpr uint16_t kVendor = 0x14E4;
// At most this many received frames are completed per deferred call.
constexpr int kRxBatch = 64;
// Bits 28-15 of a normalised tag: the frame length.
constexpr uint32_t kTagLenMask = 0x1FFF8000u;
// A received frame: the two MAC addresses, then the management tag
// (EtherType and 32-bit word), then what the port received after its
// addresses.
constexpr size_t kAddrBytes = 12;
constexpr uint32_t kFcsBytes = 4;
constexpr uint32_t kVlanTagBytes = 4;
// What the MAC received beyond the frame length in the tag word: the tag
// itself and the check sequence.
constexpr uint32_t kTagLenExtra = ET_SOC_MGMT_TAG_BYTES + kFcsBytes;

// This path's copy of the controller: the switch drivers' copy with its
// unit of transfer (DVs) and its re-initialise hook.
et_copy g_copy;
dma_copy g_dma;
bool g_copy_ready = false;

int unit_of(void* osh) { return et_soc_unit(osh); }
dv_t* DV(void* p) { return static_cast<dv_t*>(p); }

// ---- The DMA engine's unit of transfer: a DV -------------------------------

// The descriptors of a transmit DV from dv_next_desc on.
bool dv_tx_buffer(void*, void* p, void** cursor, uint8_t** data, uint32_t* len) {
    dv_t* dv = DV(p);
    if (dv->dv_next_desc < 0 || dv->dv_next_desc >= dv->dv_vcnt || dv->dv_next_desc >= dv->dv_cnt) return false;
    dcb_t* d = &dv->dv_dcb[dv->dv_next_desc++];
    *cursor = d;
    *data = d->addr;
    *len = d->addr ? d->len : 0;
    return true;
}

void dv_done(void* osh, void* p) { osl_dv_done(DV(p)->dv_unit >= 0 ? DV(p)->dv_unit : unit_of(osh), DV(p)); }

// The next queued receive DV whose buffer can hold what the engine writes;
// a DV without such a buffer goes back to its owner as dropped.
void* dv_rx_get(void*, uint32_t size, uint8_t** data) {
    for (;;) {
        dv_t* dv = et_soc_rx_next();
        if (!dv) return nullptr;
        int i = dv->dv_next_desc;
        if (i >= 0 && i < dv->dv_vcnt && i < dv->dv_cnt && dv->dv_dcb[i].addr && dv->dv_dcb[i].len >= size) {
            *data = dv->dv_dcb[i].addr;
            return dv;
        }
        osl_dv_done(dv->dv_unit, dv);
    }
}

uint8_t* dv_rx_data(void*, void* p) { return DV(p)->dv_dcb[DV(p)->dv_next_desc].addr; }
void dv_rx_set_len(void*, void* p, uint32_t len) { DV(p)->dv_dcb[DV(p)->dv_next_desc].len = static_cast<uint16_t>(len); }

// The controller layer re-initialises through this path.
void hook_reinit(etc_info* etc) { et_soc_reinit(static_cast<et_soc_info*>(etc->et), 1); }

void copy_setup() {
    if (g_copy_ready) return;
    g_dma = et_soc_dma;
    g_dma.unit = dma_unit_ops{dv_tx_buffer, dv_done, dv_rx_get, dv_rx_data, dv_rx_set_len, dv_done};
    g_copy = et_soc_copy;
    g_copy.dma = &g_dma;
    g_copy.et_init = hook_reinit;
    g_copy_ready = true;
}

void lock(sal_mutex_t m) { sal_mutex_take(m, -1); }
void unlock(sal_mutex_t m) { sal_mutex_give(m); }

void free_record(et_soc_info* et) {
    if (et->soc_dma_lock) sal_mutex_destroy(et->soc_dma_lock);
    if (et->tx_lock) sal_mutex_destroy(et->tx_lock);
    if (et->rx_lock) sal_mutex_destroy(et->rx_lock);
    sal_free(et);
}

// Hands queued transmit DVs to the DMA engine while it has descriptors.
// Called with "ET_SOC_DMA" held.
void tx_push(et_soc_info* et) {
    etc_info* etc = et->etc;
    while (etc->txavail && *etc->txavail > 0 && et->txq_head) {
        dv_t* dv = et->txq_head;
        et->txq_head = dv->dv_next;
        if (!et->txq_head) et->txq_tail = nullptr;
        et->txq_cnt--;
        dv->dv_next = nullptr;
        uint16_t bytes = dv->dv_bytes;
        etc->chops->tx(etc->ch, dv);
        etc->txframe++;
        etc->txbyte += bytes;
    }
}

// The switch unit whose chip class decides the tag's layout.
uint32_t switch_class() {
    for (int u = 0; u < soc_ndev && u < SOC_MAX_NUM_DEVICES; ++u)
        if (soc_control[u] && soc_cm_device(u) && (soc_cm_get_dev_type(u) & SOC_CM_DEV_SWITCH))
            return soc_control[u]->info.chip;
    return SOC_CLASS_BCM5324;
}

void dpc_work(void* owner, void* a_events, void*, void*, void*);

void queue_dpc(int unit, int events) {
    sal_dpc(dpc_work, reinterpret_cast<void*>(static_cast<intptr_t>(unit)),
            reinterpret_cast<void*>(static_cast<intptr_t>(events)), nullptr, nullptr, nullptr);
}

// The MAC's interrupt, from the device record's deferred routine: mask the
// MAC and leave the work to one deferred call.
void intr_handler(void* data) {
    const int unit = static_cast<int>(reinterpret_cast<intptr_t>(data));
    et_soc_info* et = et_soc;
    if (!et || !et->etc->up) return;
    etc_info* etc = et->etc;
    if (et->dpc_pending) return;  // the pending call re-enables the MAC when done
    int events = etc->chops->intr_events(etc->ch, true);
    if (!(events & INTR_NEW)) {
        // Not ours; the device record masked the MAC on the way in.
        etc->chops->intrs_on(etc->ch);
        return;
    }
    etc->chops->intrs_off(etc->ch);
    et->dpc_pending = 1;
    queue_dpc(unit, events);
}

void dpc_work(void* owner, void* a_events, void*, void*, void*) {
    const int unit = static_cast<int>(reinterpret_cast<intptr_t>(owner));
    const int events = static_cast<int>(reinterpret_cast<intptr_t>(a_events));
    et_soc_info* et = et_soc;
    SOC_ASSERT(et && unit == et->dev, "et_soc.c");
    SOC_ASSERT(events, "et_soc.c");
    etc_info* etc = et->etc;
    lock(et->soc_dma_lock);
    bool more_rx = false;
    if (events & INTR_RX) {
        int n = 0;
        for (; n < kRxBatch; ++n) {
            void* p = etc->chops->rx(etc->ch);
            if (!p) break;
            et_soc_rx_complete(et, DV(p));
        }
        more_rx = n == kRxBatch;
        etc->chops->rxfill(etc->ch);
    }
    if (events & INTR_TX) etc->chops->tx_reclaim(etc->ch, false);
    if ((events & INTR_ERROR) && etc->chops->errors(etc->ch)) {
        soc_imp_prot_mac_error();
        if (etc->chops->rx_recover(etc->ch) == 0) et_soc_reinit(et, 1);
    }
    if (et->txq_head) tx_push(et);
    if (more_rx && etc->up) {
        // A full batch: the frames behind it are taken by another deferred
        // call rather than left until some later interrupt.
        queue_dpc(unit, INTR_RX);
    } else {
        et->dpc_pending = 0;
        if (etc->up) etc->chops->intrs_on(etc->ch);
    }
    unlock(et->soc_dma_lock);
}

}  // namespace

int et_soc_attach(int unit) {
    copy_setup();
    uint16_t dev_id = 0;
    uint8_t rev_id = 0;
    if (soc_cm_get_id(unit, &dev_id, &rev_id) < 0 || !etc_chops_find(&g_copy, kVendor, dev_id))
        return SOC_E_NOT_FOUND;
    // One instance: a MAC attached again (after its device was destroyed)
    // replaces the old one.
    et_soc_release();
    auto* et = static_cast<et_soc_info*>(sal_alloc(sizeof(et_soc_info), "et module"));
    if (!et) return SOC_E_MEMORY;
    std::memset(static_cast<void*>(et), 0, sizeof *et);
    et->dev = unit;
    et->soc_dma_lock = sal_mutex_create("ET_SOC_DMA");
    et->tx_lock = sal_mutex_create("ET_TX_DMA");
    et->rx_lock = sal_mutex_create("ET_RX_DMA");
    if (!et->soc_dma_lock || !et->tx_lock || !et->rx_lock) {
        free_record(et);
        return SOC_E_INTERNAL;
    }
    et->etc = etc_attach(&g_copy, et, kVendor, dev_id, unit, et_soc_handle(unit), 0);
    if (!et->etc) {
        free_record(et);
        return SOC_E_INTERNAL;
    }
    // The switch's management port hands this MAC only frames meant for the
    // CPU, whatever their destination (bridge group address, other hosts'
    // unicast for the management device): its own address filter must not
    // drop them.
    et->etc->promisc = 1;
    if (soc_cm_interrupt_connect(unit, intr_handler, reinterpret_cast<void*>(static_cast<intptr_t>(unit))) < 0) {
        soc_cm_interrupt_disconnect(unit);
        etc_detach(et->etc);
        free_record(et);
        return SOC_E_INTERNAL;
    }
    et_soc = et;
    char name[128];
    name[0] = 0;
    et->etc->chops->long_name(et->etc->ch, name, sizeof name);
    name[sizeof name - 1] = 0;
    soc_cm_print("%s %s\n", name, ET_SOC_VERSION);
    return SOC_E_NONE;
}

int et_soc_up(int unit) {
    SOC_ASSERT(et_soc && unit == et_soc->dev, "et_soc.c");
    lock(et_soc->soc_dma_lock);
    if (!et_soc->etc->up) etc_up(et_soc->etc);
    unlock(et_soc->soc_dma_lock);
    return SOC_E_NONE;
}

int et_soc_down(int unit) {
    SOC_ASSERT(et_soc && unit == et_soc->dev, "et_soc.c");
    lock(et_soc->soc_dma_lock);
    etc_down(et_soc->etc, true);
    unlock(et_soc->soc_dma_lock);
    return SOC_E_NONE;
}

int soc_robo_dma_detach(int unit) {
    if (et_soc && unit == et_soc->dev) et_soc_down(unit);
    return SOC_E_NONE;
}

void et_soc_release() {
    et_soc_info* et = et_soc;
    if (!et) return;
    sal_dpc_cancel(reinterpret_cast<void*>(static_cast<intptr_t>(et->dev)));
    lock(et->soc_dma_lock);
    et_soc = nullptr;
    if (et->etc->up) etc_down(et->etc, true);
    unlock(et->soc_dma_lock);
    // What still waits goes back to its owner.
    while (dv_t* dv = et->txq_head) {
        et->txq_head = dv->dv_next;
        osl_dv_done(dv->dv_unit, dv);
    }
    while (dv_t* dv = et->rxq_head) {
        et->rxq_head = dv->dv_next;
        osl_dv_done(dv->dv_unit, dv);
    }
    soc_cm_interrupt_disconnect(et->dev);
    etc_detach(et->etc);
    free_record(et);
}

int et_soc_tx_start(int, dv_t* dv) {
    et_soc_info* et = et_soc;
    SOC_ASSERT(et, "et_soc.c");
    lock(et->tx_lock);
    lock(et->soc_dma_lock);
    dv->dv_next = nullptr;
    if (et->txq_tail)
        et->txq_tail->dv_next = dv;
    else
        et->txq_head = dv;
    et->txq_tail = dv;
    et->txq_cnt++;
    tx_push(et);
    unlock(et->soc_dma_lock);
    unlock(et->tx_lock);
    return SOC_E_NONE;
}

int et_soc_rx_start(int, dv_t* dv) {
    et_soc_info* et = et_soc;
    SOC_ASSERT(et, "et_soc.c");
    lock(et->rx_lock);
    lock(et->soc_dma_lock);
    dv->dv_next = nullptr;
    if (et->rxq_tail)
        et->rxq_tail->dv_next = dv;
    else
        et->rxq_head = dv;
    et->rxq_tail = dv;
    et->rxq_cnt++;
    if (!et->reinit_busy) et->etc->chops->rxfill(et->etc->ch);
    unlock(et->soc_dma_lock);
    unlock(et->rx_lock);
    return SOC_E_NONE;
}

dv_t* et_soc_rx_next() {
    et_soc_info* et = et_soc;
    if (!et || !et->rxq_head) return nullptr;
    dv_t* dv = et->rxq_head;
    et->rxq_head = dv->dv_next;
    if (!et->rxq_head) et->rxq_tail = nullptr;
    et->rxq_cnt--;
    dv->dv_next = nullptr;
    return dv;
}

uint32_t et_soc_rx_buf_size() { return et_soc_copy.rxbufsize; }

void et_soc_rx_enable() {
    et_soc_info* et = et_soc;
    if (!et) return;
    lock(et->soc_dma_lock);
    et->rx_enabled = 1;
    et->etc->chops->rx_start(et->etc->ch);
    unlock(et->soc_dma_lock);
}

void et_soc_rx_disable() {
    et_soc_info* et = et_soc;
    if (!et) return;
    lock(et->rx_lock);
    lock(et->soc_dma_lock);
    et->rx_enabled = 0;
    et->etc->chops->rx_stop(et->etc->ch);
    // DVs still waiting for a ring slot go back to their owner as well, so
    // that after this call the path holds no receive DV of anyone's.
    dv_t* waiting = et->rxq_head;
    et->rxq_head = et->rxq_tail = nullptr;
    et->rxq_cnt = 0;
    unlock(et->soc_dma_lock);
    unlock(et->rx_lock);
    while (dv_t* dv = waiting) {
        waiting = dv->dv_next;
        dv->dv_next = nullptr;
        osl_dv_done(dv->dv_unit, dv);
    }
}

void et_soc_reinit(et_soc_info* et, int options) {
    SOC_ASSERT(et == et_soc, "et_soc.c");
    et->reinit_busy = 1;
    etc_reset(et->etc);
    etc_init(et->etc, options != 0);
    et->reinit_busy = 0;
}

void et_soc_dump() {
    if (et_soc) etc_dump_print(et_soc->etc);
}

et_soc_info* et_soc_phy_owner_get(et_soc_info* et, int phyaddr) {
    SOC_ASSERT(et == et_soc, "et_soc.c");
    return et->etc->phyaddr == phyaddr ? et : nullptr;
}

uint16_t et_soc_phy_read(et_soc_info* et, int phyaddr, int reg) {
    SOC_ASSERT(et == et_soc, "et_soc.c");
    lock(et->soc_dma_lock);
    uint16_t v = et->etc->chops->chip_phy_read(et->etc->ch, static_cast<unsigned>(phyaddr), static_cast<unsigned>(reg));
    unlock(et->soc_dma_lock);
    return v;
}

void et_soc_phy_write(et_soc_info* et, int phyaddr, int reg, uint16_t value) {
    SOC_ASSERT(et == et_soc, "et_soc.c");
    lock(et->soc_dma_lock);
    et->etc->chops->chip_phy_write(et->etc->ch, static_cast<unsigned>(phyaddr), static_cast<unsigned>(reg), value);
    unlock(et->soc_dma_lock);
}

void osl_dv_done(int unit, dv_t* dv) {
    switch (dv->dv_op) {
        case DV_TX:
            if (dv->dv_on_done) dv->dv_on_done(unit, dv);
            break;
        case DV_RX:
            dv->dv_status |= DV_STATUS_BAD_FRAME;
            if (dv->dv_on_packet) {
                dv->dv_on_packet(unit, dv, dv->dv_dcb);
            } else {
                if (dv->dv_vcnt > 0 && dv->dv_dcb[0].addr) soc_cm_sfree(unit, dv->dv_dcb[0].addr);
                soc_dma_dv_free(unit, dv);
            }
            break;
        default:
            soc_cm_print("ERROR: unit %d unknown dma op %d\n", unit, dv->dv_op);
            soc_assert_fail("0", "brcm_osl.c", __LINE__);
    }
}

void et_soc_rx_complete(et_soc_info* et, dv_t* dv) {
    const int unit = dv->dv_unit;
    dcb_t* d0 = &dv->dv_dcb[0];
    uint8_t* b = d0->addr;
    // The engine set the descriptor's length to the header plus the
    // received length (frame and check sequence).
    frame_writer rx(b, d0->len);
    const uint32_t hdr_len = rx.get_le16();
    const uint32_t hdr_flags = rx.get_le16();
    rx.seek(ET_SOC_RXHDR_BYTES);
    const std::span<uint8_t> f = rx.take(rx.remaining());
    const uint32_t got = uint32_t(f.size());
    frame_reader at(f);
    at.skip(kAddrBytes);
    const uint16_t type = at.get_be16();
    uint32_t tag = at.get_be32();
    dv->dv_status = 0;
    if (!at.ok() || type != ET_SOC_MGMT_ETHERTYPE) {
        // No management tag: nothing to deliver.
        dv->dv_rx_tag &= ~kTagLenMask;
        dv->dv_status |= DV_STATUS_BAD_FRAME;
        dv->dv_bytes = 0;
        d0->len = 0;
    } else {
        uint32_t extra = 0;
        const uint32_t cls = switch_class();
        if (cls & 0x68000000u) {
            tag = (tag & ~0x3Fu) | (((tag & 0x3Fu) - 24u) & 0x3Fu);
        } else if ((cls & 0x80000000u) && (tag >> 29) == 1) {
            tag &= ~0x20u;
            extra = 4;
        } else if (cls & SOC_CLASS_BCM5324) {
            tag = (tag & 0xE0007FFFu) | (((tag >> 16) & 0x1FFFu) << 15);
        } else if (cls & 0x6C000000u) {
            tag = (tag & 0xE0007FFFu) | (((tag >> 17) & 0xFFFu) << 15);
        }
        dv->dv_rx_tag = tag;
        uint32_t len = (tag >> 15) & 0x3FFF;
        if (hdr_len != extra + len + kTagLenExtra || got < hdr_len) {
            dv->dv_status |= DV_STATUS_BAD_FRAME;
        } else {
            // Remove the tag: the two addresses move up over it (the reader
            // above saw all of them).
            std::memmove(f.data() + ET_SOC_MGMT_TAG_BYTES, f.data(), kAddrBytes);
            dv->dv_user[3] &= ~uint64_t(0xFF);
            // Two VLAN tags of the same type: the outer one goes too, with
            // the addresses moving up over it.
            frame_reader vtags = at;
            const uint16_t outer = vtags.get_be16();
            vtags.skip(2);
            const uint16_t inner = vtags.get_be16();
            if ((cls & 0x48000000u) && vtags.ok() && outer == inner && len >= kVlanTagBytes) {
                std::memmove(f.data() + kVlanTagBytes, f.data(), kAddrBytes + ET_SOC_MGMT_TAG_BYTES);
                len -= kVlanTagBytes;
                dv->dv_user[3] |= kVlanTagBytes;
            }
            dv->dv_bytes = static_cast<uint16_t>(extra + len + kTagLenExtra);
            d0->len = static_cast<uint16_t>(len + kFcsBytes);
        }
    }
    et->etc->rxframe++;
    et->etc->rxbyte += dv->dv_bytes;
    if (hdr_flags & 0xF) dv->dv_status |= hdr_flags;
    if (!et->rx_enabled) dv->dv_status = DV_STATUS_RX_DISABLED;
    if (dv->dv_on_done) {
        dv->dv_on_done(unit, dv);
    } else if (dv->dv_on_packet) {
        dv->dv_on_packet(unit, dv, d0);
    } else {
        soc_cm_sfree(unit, b);
        soc_dma_dv_free(unit, dv);
    }
}

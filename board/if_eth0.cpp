// The network interface "eth0" (device "dev_et0").
#include "board/if_eth0.h"

#include <cstdlib>
#include <cstring>

#include "board/board_os.h"
#include "board/et_eth0.h"
#include "core/cursor.h"
#include "core/nvram.h"
#include "platform/hw.h"

namespace {

// Constants for checking and trimming a received frame. A packet from the engine starts with the
// 30-byte header and ends with the 4-byte checksum, and neither reaches the stack.
constexpr uint16_t kVendor = 0x14E4;
constexpr uint32_t kRxHdrBytes = 30;  // the MAC's receive header
constexpr uint32_t kFcsBytes = 4;
constexpr uint32_t kEtherHdrBytes = 14;
constexpr uint32_t kRxErrorFlags = 0xF;

// The one record behind "eth0"; et0_sc carries its address as driver_private. et_init and
// et_eth0_release both zero it whole, so whatever its pointers own must be released before that
// happens.
et_info g_et;
// et_init links the record only after etc_attach has succeeded, so a phy_owner lookup made during
// the first attach finds nothing.
et_info* g_et_list = nullptr;
// True from a successful et_init until et_eth0_release; it gates both et_eth0_info and the
// release.
bool g_created = false;

// This interface's copy of the controller: the network-interface copy with
// its PHY owner lookup and the board's switch-register access.
et_copy g_copy;
// Must outlive copy_setup, because g_copy.bp keeps a pointer to it.
et_backplane_ops g_bp;
et_switch_access_hooks g_switch_hooks = {nullptr, nullptr};

et_info* ET(eth_drv_sc* sc) { return static_cast<et_info*>(sc->driver_private); }

// ---- Hooks of the controller layer ------------------------------------------

// The record whose core drives the MDIO lines of our PHY: same PCI bus,
// its core unit our mdcport.
etc_info* phy_owner(etc_info* etc) {
    // etc->et is the owner handle given to etc_attach, which et_init sets to the et_info record.
    auto* me = static_cast<et_info*>(etc->et);
    for (et_info* e = g_et_list; e; e = e->next) {
        if (!e->etc) continue;
        if (CYG_PCI_DEV_GET_BUS(e->pci_id) == CYG_PCI_DEV_GET_BUS(me->pci_id) && e->etc->coreunit == etc->mdcport)
            return e->etc;
    }
    return nullptr;
}

// With no attach hook this reports failure, while the detach below quietly does nothing.
bool switch_access_attach(void* sbh) { return g_switch_hooks.attach && g_switch_hooks.attach(sbh); }
void switch_access_detach(void* sbh) {
    if (g_switch_hooks.detach) g_switch_hooks.detach(sbh);
}

// Copies the shared tables before changing them, so the overrides stay private to this interface.
// It has to run before the PCI search in et_init, since match_device looks devices up through
// g_copy.
void copy_setup() {
    g_bp = et_eth0_backplane;
    g_bp.switch_access_attach = switch_access_attach;
    g_bp.switch_access_detach = switch_access_detach;
    g_copy = et_eth0_copy;
    g_copy.bp = &g_bp;
    g_copy.phy_owner = phy_owner;
}

// Re-initialise: reset, then the controller's full init (multicast and
// promiscuous settings take effect there).
void reinit(et_info* et) {
    etc_reset(et->etc);
    etc_init(et->etc, true);
}

// Hands waiting packets to the DMA engine while it has descriptors.
void tx_drain(et_info* et) {
    // txavail points at the engine's live count of free descriptors. It is read again on each pass
    // because chops->tx uses descriptors up; a null pointer sends nothing and leaves the queue as
    // it is.
    etc_info* etc = et->etc;
    while (etc->txavail && *etc->txavail > 0 && et->txq_head) {
        board_pkt* p = et->txq_head;
        et->txq_head = p->link;
        // An emptied queue must clear the tail too, or op_send would link the next packet behind
        // one that has already gone.
        if (!et->txq_head) et->txq_tail = nullptr;
        et->txq_count--;
        p->link = nullptr;
        // The length is taken before chops->tx, because the packet belongs to the engine after
        // that call and may no longer be readable.
        uint32_t len = p->len;
        etc->chops->tx(etc->ch, p);
        etc->txframe++;
        etc->txbyte += len;
    }
}

// Reports every stored key as done, so the stack gets its buffers back.
void tx_report(eth_drv_sc* sc, et_info* et) {
    // key_done chases key_in around the ring, and equal indices mean empty. The slot is cleared
    // and the index moved on before tx_done is called, so a send made from inside that callback
    // finds the ring consistent and no key is reported twice.
    while (et->key_done != et->key_in) {
        unsigned long key = et->tx_keys[et->key_done];
        et->tx_keys[et->key_done] = 0;
        et->key_done = (et->key_done + 1) % ET_TX_KEYS;
        sc->upper->tx_done(sc, key, 1);
    }
}

// Takes ownership of p: on each path the packet is freed here or by op_recv. A 94-byte packet
// counts 94 - 30 = 64 bytes in rxbyte, checksum included, and goes to the stack as 94 - 30 - 4 =
// 60 bytes.
void rx_step(eth_drv_sc* sc, et_info* et, board_pkt* p) {
    etc_info* etc = et->etc;
    uint32_t len = p->len;
    etc->rxframe++;
    etc->rxbyte += len > kRxHdrBytes ? len - kRxHdrBytes : 0;
    // The receive header: length, then the error flags (little-endian).
    frame_reader hdr(p->data, len);
    hdr.skip(2);
    const uint16_t flags = hdr.get_le16();
    // The limit is 30 + 4 + 14 = 48 bytes. The test comes before the subtraction below, which
    // would otherwise wrap around for a very short packet.
    if (len < kRxHdrBytes + kFcsBytes + kEtherHdrBytes) {
        // No room for an Ethernet header: a runt.
        if (hnddma_t* di = etc_chip_dma(etc->ch)) di->rxrunts++;
        board_pkt_free(p);
        return;
    }
    p->data += kRxHdrBytes;
    len -= kRxHdrBytes + kFcsBytes;
    p->len = len;
    if (flags & kRxErrorFlags) {
        board_pkt_free(p);
        return;
    }
    // The packet is parked in rxpkt for the duration of the upcall. The stack answers recv by
    // calling op_recv, which takes the packet and clears the field, so a pointer still there
    // afterwards means that nobody fetched it.
    et->rxpkt = p;
    sc->upper->recv(sc, static_cast<int>(len));
    if (et->rxpkt) {
        // The stack did not take it.
        board_pkt_free(et->rxpkt);
        et->rxpkt = nullptr;
    }
}

// ---- Operations given to the stack --------------------------------------------

void op_start(eth_drv_sc* sc, unsigned char*, int) {
    // Events left from an earlier run are dropped, so the first op_deliver acts only on what
    // et_isr has recorded since.
    et_info* et = ET(sc);
    etc_up(et->etc);
    et->events = 0;
}

void op_stop(eth_drv_sc* sc) { etc_down(ET(sc)->etc, true); }

// Results as coded here: 0 for done or ignored, 1 for an address change refused while the
// interface is up, -2 for a bad address argument, and -1 for a failed ioctl. Unknown keys count as
// done.
int op_control(eth_drv_sc* sc, unsigned long key, void* data, int len) {
    et_info* et = ET(sc);
    etc_info* etc = et->etc;
    switch (key) {
        case ETH_DRV_SET_MAC_ADDRESS:
            if (len != 6 || !data) return -2;
            if (etc->up) return 1;
            std::memcpy(etc->cur_etheraddr, data, 6);
            return 0;
        case ETH_DRV_SET_MC_LIST: {
            etc->promisc = (sc->if_flags & IFF_PROMISC) ? 1 : 0;
            reinit(et);
            // The old filter is cleared first, so a missing or short list, or an interface that is
            // down, ends with no multicast addresses.
            etc->allmulti = 0;
            etc->nmulticast = 0;
            if (etc->up && data && len >= 4) {
                frame_reader list(static_cast<const uint8_t*>(data), static_cast<size_t>(len));
                // The count comes from the caller and is cut twice: to the addresses really
                // present, then to the size of etc->multicast. With len 16 and a count of 5, 12
                // bytes remain after the count, so room is 2 and two addresses are taken.
                uint32_t count = list.get_le32();
                // The list is a count and that many addresses: take what is there.
                uint32_t room = static_cast<uint32_t>(list.remaining() / 6);
                if (count > room) count = room;
                if (count > MAXMULTILIST) count = MAXMULTILIST;
                for (uint32_t i = 0; i < count; ++i) list.get_bytes(etc->multicast[i], 6);
                etc->nmulticast = count;
            }
            reinit(et);
            return 0;
        }
        case ETH_DRV_GET_IF_STATS_UD:
        case ETH_DRV_GET_IF_STATS:
            return 0;
        case ETH_DRV_SET_MC_ALL:
            // The single addresses are dropped, as accepting all multicast covers them.
            etc->allmulti = 1;
            etc->nmulticast = 0;
            reinit(et);
            return 0;
        case 0x6E: {
            // A missing or short argument is treated as the value 0.
            int word = (data && len >= 4) ? *static_cast<int*>(data) : 0;
            return etc_ioctl(etc, 5, &word) == 0 ? 0 : -1;
        }
        default:
            return 0;
    }
}

// The stack is never held back here; op_send does the limiting by dropping frames once the queue
// is full.
int op_can_send(eth_drv_sc*) { return 1; }

// Copies the stack's scattered buffers into one packet, queues it and sends as much of the queue
// as descriptors allow. Because the data is copied, the key can be reported done before returning,
// even if the packet is still waiting for a descriptor.
void op_send(eth_drv_sc* sc, eth_drv_sg* sg, int sg_len, int total_len, unsigned long key) {
    et_info* et = ET(sc);
    etc_info* etc = et->etc;
    board_pkt* p = nullptr;
    // p stays null when 51 packets already wait, when the frame is shorter than an Ethernet header
    // (a negative length included), or when no packet can be had. All three cases are counted as
    // both txerror and txnobuf.
    if (et->txq_count < ET_TXQ_MAX && total_len >= static_cast<int>(kEtherHdrBytes))
        p = board_pkt_get(static_cast<uint32_t>(total_len));
    // A dropped frame's key is reported done like a sent one's: the stack
    // never loses its buffer.
    et->tx_keys[et->key_in] = key;
    et->key_in = (et->key_in + 1) % ET_TX_KEYS;
    if (p) {
        uint32_t left = static_cast<uint32_t>(total_len), at = 0;
        for (int i = 0; i < sg_len && left; ++i) {
            if (!sg[i].buf || sg[i].len <= 0) continue;
            // Each copy is limited to what is left of total_len, the size the packet was allocated
            // for, so oversized entries cannot run past its end.
            uint32_t n = static_cast<uint32_t>(sg[i].len) < left ? static_cast<uint32_t>(sg[i].len) : left;
            std::memcpy(p->data + at, reinterpret_cast<const void*>(sg[i].buf), n);
            at += n;
            left -= n;
        }
        // The length is what was really copied, which is less than total_len if the entries add up
        // to less.
        p->len = at;
        p->link = nullptr;
        if (et->txq_tail)
            et->txq_tail->link = p;
        else
            et->txq_head = p;
        et->txq_tail = p;
        et->txq_count++;
        tx_drain(et);
    } else {
        etc->txerror++;
        etc->txnobuf++;
    }
    tx_report(sc, et);
}

// Called by the stack from within the recv upcall of rx_step. Clearing rxpkt first tells rx_step
// that the packet is taken; it is freed here even if the buffers hold only part of it.
void op_recv(eth_drv_sc* sc, eth_drv_sg* sg, int sg_len) {
    et_info* et = ET(sc);
    board_pkt* p = et->rxpkt;
    et->rxpkt = nullptr;
    if (!p) return;
    uint32_t left = p->len, at = 0;
    for (int i = 0; i < sg_len && left; ++i) {
        // A null buffer ends the copy and the rest of the frame is discarded, unlike in op_send,
        // where such an entry is skipped.
        if (!sg[i].buf) break;
        if (sg[i].len <= 0) continue;
        uint32_t n = static_cast<uint32_t>(sg[i].len) < left ? static_cast<uint32_t>(sg[i].len) : left;
        std::memcpy(reinterpret_cast<void*>(sg[i].buf), p->data + at, n);
        at += n;
        left -= n;
    }
    board_pkt_free(p);
}

// The deferred half of the interrupt: works through the events et_isr saved, then turns the
// controller's interrupts back on. They have been off since et_isr, so nothing overwrites events
// during the work. If the interface went down meanwhile, the events are dropped and the interrupts
// stay off.
void op_deliver(eth_drv_sc* sc) {
    et_info* et = ET(sc);
    etc_info* etc = et->etc;
    if (etc->up) {
        if (et->events & INTR_RX) {
            while (void* p = etc->chops->rx(etc->ch)) rx_step(sc, et, static_cast<board_pkt*>(p));
            // Refills once, after the receive loop has emptied the ring, to replace the buffers
            // just taken.
            etc->chops->rxfill(etc->ch);
        }
        if (et->events & INTR_TX) {
            etc->chops->tx_reclaim(etc->ch, false);
            // Descriptors came free: what waits goes out now.
            tx_drain(et);
        }
        // Errors come last, so finished receives and transmits are handled before the reset.
        if ((et->events & INTR_ERROR) && etc->chops->errors(etc->ch)) reinit(et);
    }
    et->events = 0;
    if (etc->up) etc->chops->intrs_on(etc->ch);
}

void op_poll(eth_drv_sc*) {}

int op_int_vector(eth_drv_sc* sc) { return static_cast<int>(ET(sc)->vector); }

cyg_uint32 et_isr(cyg_vector_t vector, cyg_addrword_t data) {
    auto* et = reinterpret_cast<et_info*>(data);
    etc_info* etc = et->etc;
    // The handler is attached in et_init before etc_attach has filled in etc, so a null controller
    // has to be expected. Returning 0 claims nothing and schedules no DSR.
    if (!etc || !etc->up) return 0;
    int events = etc->chops->intr_events(etc->ch, true);
    if (!(events & INTR_NEW)) return 0;
    cyg_interrupt_acknowledge(vector);
    // The source stays off until op_deliver turns it on again, which is why events can be assigned
    // here rather than merged.
    etc->chops->intrs_off(etc->ch);
    et->events = events;
    return CYG_ISR_HANDLED | CYG_ISR_CALL_DSR;
}

void et_dsr(cyg_vector_t vector, cyg_ucount32 count, cyg_addrword_t) {
    // The interrupt's data word is the et_info record, but the stack's DSR wants its own device
    // record, so that one is passed instead.
    eth_drv_dsr(vector, count, reinterpret_cast<cyg_addrword_t>(&et0_sc));
}

void et_watchdog_alarm(cyg_handle_t, cyg_addrword_t data) {
    auto* et = reinterpret_cast<et_info*>(data);
    if (et->etc) etc_watchdog(et->etc);
}

cyg_bool_t match_device(uint16_t vendor, uint16_t device, uint32_t, void*) {
    return etc_chops_find(&g_copy, vendor, device) != nullptr;
}

void print_device(const cyg_pci_device* d) {
    board_printf("Found device on bus %d, devfn 0x%02x:\n", CYG_PCI_DEV_GET_BUS(d->devid),
                 CYG_PCI_DEV_GET_DEVFN(d->devid));
    if (d->header_type & 0x7) board_printf(" Note that board is active. Probed sizes and CPU addresses invalid!\n");
    board_printf(" Vendor    0x%04x", d->vendor);
    board_printf("\n Device    0x%04x", d->device);
    board_printf("\n Command   0x%04x, Status 0x%04x\n", d->command, d->status);
    board_printf(" Class/Rev 0x%08x", d->class_rev);
    board_printf("\n Header 0x%02x\n", d->header_type);
    board_printf(" SubVendor 0x%04x, Sub ID 0x%04x\n", d->sub_vendor, d->sub_id);
    for (int i = 0; i < CYG_PCI_MAX_BAR; ++i) {
        board_printf(" BAR[%d]    0x%08x /", i, d->base_address[i]);
        board_printf(" probed size 0x%08x / CPU addr 0x%08x\n", d->base_size[i], d->base_map[i]);
    }
}

}  // namespace

// Initialised by position: the operations must stay in the order of the hardware function table,
// followed by the stack's callback table and the record that ET() returns.
eth_drv_sc et0_sc = {
    {op_start, op_stop, op_control, op_can_send, op_send, op_recv, op_deliver, op_poll, op_int_vector},
    &eth_drv_funs_table,
    &g_et,
    "eth0",
    0,
    0,
    0,
    {},
    0,
    {},
};

cyg_netdevtab_entry dev_et0 = {"dev_et0", et_init, &et0_sc, 0};

void et_eth0_set_switch_access(const et_switch_access_hooks* hooks) {
    // The hooks are copied, so the caller's structure need not live on. They must be set before
    // et_init to take part in its attach; null clears them.
    g_switch_hooks = hooks ? *hooks : et_switch_access_hooks{nullptr, nullptr};
}

// Finds the controller, hooks up its interrupt, maps and attaches it, then announces the device to
// the stack. False means no "eth0". The interrupt is unmasked only after etc_attach succeeds, and
// the queue, the alarm and g_created are set up only after the last step that can fail.
bool et_init(cyg_netdevtab_entry* tab) {
    copy_setup();
    std::memset(static_cast<void*>(&g_et), 0, sizeof g_et);
    g_et.tab = tab;
    auto* sc = static_cast<eth_drv_sc*>(tab->device_instance);
    nvram_init();
    board_pci_init_once();

    cyg_pci_device_id devid = CYG_PCI_NULL_DEVID;
    if (!cyg_pci_find_matching(match_device, nullptr, &devid)) return false;
    auto* info = static_cast<cyg_pci_device*>(std::calloc(1, sizeof(cyg_pci_device)));
    if (!info) return false;
    g_et.pci_id = devid;
    g_et.pci_info = info;
    cyg_pci_write_config_uint16(devid, 0x04, CYG_PCI_CFG_COMMAND_MEMORY);
    cyg_pci_get_device_info(devid, info);
    cyg_vector_t vec = 0;
    bool have_intr = cyg_pci_translate_interrupt(info, &vec);
    if (have_intr) {
        g_et.vector = vec;
        cyg_interrupt_create(vec, 0, reinterpret_cast<cyg_addrword_t>(&g_et), et_isr, et_dsr, &g_et.intr_handle,
                             &g_et.intr_object);
        cyg_interrupt_attach(g_et.intr_handle);
    }
    // A failed attach leaves no interrupt or device record behind.
    auto fail = [&] {
        if (have_intr) {
            cyg_interrupt_detach(g_et.intr_handle);
            cyg_interrupt_delete(g_et.intr_handle);
        }
        std::free(info);
        g_et.pci_info = nullptr;
        return false;
    };
    if (!cyg_pci_configure_device(info)) return fail();
    print_device(info);
    // The uncached KSEG1 view of the first base address, so register accesses bypass the CPU
    // cache.
    g_et.regs = KSEG1ADDR(info->base_map[0]);
    uint32_t io = 0;
    // Bit 0 of a size probe marks an I/O range in PCI. The address is only printed; if there are
    // several, the last one wins, and with none it stays 0.
    for (int i = 0; i < CYG_PCI_MAX_BAR; ++i)
        if (info->base_size[i] & 1) io = info->base_map[i];
    board_printf(" eth%d configured\n", g_et.unit);
    board_printf(" memory address = 0x%08x\n", g_et.regs);
    board_printf(" I/O address = 0x%08x\n", io);

    // The PCI device id itself travels as the pointer-sized bus handle; it is a value and must not
    // be dereferenced.
    g_et.etc = etc_attach(&g_copy, &g_et, info->vendor, info->device, g_et.unit,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(devid)), g_et.regs);
    if (!g_et.etc) {
        board_printf("et_init: etc_attach() %d failed\n", g_et.unit);
        return fail();
    }
    if (have_intr) {
        cyg_interrupt_acknowledge(vec);
        cyg_interrupt_unmask(vec);
    }
    g_et.next = g_et_list;
    g_et_list = &g_et;
    g_et.txq_head = g_et.txq_tail = nullptr;
    g_et.txq_count = 0;
    g_et.key_in = g_et.key_done = 0;
    std::memset(g_et.tx_keys, 0, sizeof g_et.tx_keys);
    // The link watchdog: created, but given no period (nothing depends on
    // "eth0"'s link while it is parked).
    cyg_clock_to_counter(cyg_real_time_clock(), &g_et.counter_handle);
    cyg_alarm_create(g_et.counter_handle, et_watchdog_alarm, reinterpret_cast<cyg_addrword_t>(&g_et),
                     &g_et.alarm_handle, &g_et.alarm_object);
    sc->upper->init(sc, g_et.etc->cur_etheraddr);
    std::memcpy(sc->enaddr, g_et.etc->cur_etheraddr, 6);
    g_created = true;
    return true;
}

et_info* et_eth0_info() { return g_created ? &g_et : nullptr; }

// Undoes et_init. Clearing g_created first makes a second call do nothing. The controller is
// brought down before the waiting packets are freed and the controller detached, and the record is
// zeroed only after its alarm, interrupt and device info are gone.
void et_eth0_release() {
    if (!g_created) return;
    g_created = false;
    if (g_et.etc) {
        if (g_et.etc->up) etc_down(g_et.etc, true);
        while (board_pkt* p = g_et.txq_head) {
            g_et.txq_head = p->link;
            board_pkt_free(p);
        }
        g_et.txq_tail = nullptr;
        g_et.txq_count = 0;
        etc_detach(g_et.etc);
        g_et.etc = nullptr;
    }
    if (g_et.alarm_handle) cyg_alarm_delete(g_et.alarm_handle);
    if (g_et.intr_handle) {
        // Masked first, so the vector cannot fire while its handler is being removed.
        cyg_interrupt_mask(g_et.vector);
        cyg_interrupt_detach(g_et.intr_handle);
        cyg_interrupt_delete(g_et.intr_handle);
    }
    std::free(g_et.pci_info);
    g_et_list = nullptr;
    std::memset(static_cast<void*>(&g_et), 0, sizeof g_et);
    et0_sc.attached = et0_sc.running = 0;
    et0_sc.if_flags = 0;
}

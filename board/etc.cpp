// Controller layer of the CPU Ethernet MAC: the chip-independent half.
#include <cstdio>
#include <cstring>

#include "board/etc.h"

// chipattach gives each DMA engine the address of this word, and ioctl command 4 overwrites it, so
// the level is common to all controllers and not kept per etc_info.
uint32_t et_msglevel = 0;

namespace {

using MibField = uint32_t etc_mib::*;
// The counter block's words in register order; null for the reserved words
// between the transmit and the receive counters.
constexpr MibField kMibFields[ETC_MIB_WORDS] = {
    &etc_mib::tx_good_octets, &etc_mib::tx_good_pkts, &etc_mib::tx_octets, &etc_mib::tx_pkts,
    &etc_mib::tx_broadcast_pkts, &etc_mib::tx_multicast_pkts, &etc_mib::tx_len_64, &etc_mib::tx_len_65_to_127,
    &etc_mib::tx_len_128_to_255, &etc_mib::tx_len_256_to_511, &etc_mib::tx_len_512_to_1023,
    &etc_mib::tx_len_1024_to_max, &etc_mib::tx_jabber_pkts, &etc_mib::tx_oversize_pkts,
    &etc_mib::tx_fragment_pkts, &etc_mib::tx_underruns, &etc_mib::tx_total_cols, &etc_mib::tx_single_cols,
    &etc_mib::tx_multiple_cols, &etc_mib::tx_excessive_cols, &etc_mib::tx_late_cols, &etc_mib::tx_defered,
    &etc_mib::tx_carrier_lost, &etc_mib::tx_pause_pkts, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, &etc_mib::rx_good_octets, &etc_mib::rx_good_pkts, &etc_mib::rx_octets, &etc_mib::rx_pkts,
    &etc_mib::rx_broadcast_pkts, &etc_mib::rx_multicast_pkts, &etc_mib::rx_len_64, &etc_mib::rx_len_65_to_127,
    &etc_mib::rx_len_128_to_255, &etc_mib::rx_len_256_to_511, &etc_mib::rx_len_512_to_1023,
    &etc_mib::rx_len_1024_to_max, &etc_mib::rx_jabber_pkts, &etc_mib::rx_oversize_pkts,
    &etc_mib::rx_fragment_pkts, &etc_mib::rx_missed_pkts, &etc_mib::rx_crc_align_errs, &etc_mib::rx_undersize,
    &etc_mib::rx_crc_errs, &etc_mib::rx_align_errs, &etc_mib::rx_symbol_errs, &etc_mib::rx_pause_pkts,
    &etc_mib::rx_nonpause_pkts,
};

// What the layer above does when it re-initialises or resets the controller.
void reinit(etc_info* etc) {
    // The hook replaces the whole sequence, so a layer that sets it must do its own reset and
    // initialisation.
    if (etc->copy->et_init) {
        etc->copy->et_init(etc);
        return;
    }
    // The reset has to come first, because chipinit programs the registers and rings on top of the
    // state chipreset leaves.
    etc_reset(etc);
    etc_init(etc, true);
}
void link_changed(etc_info* etc, bool up) {
    void (*hook)(etc_info*) = up ? etc->copy->link_up : etc->copy->link_down;
    if (hook) hook(etc);
}

}  // namespace

uint32_t& etc_mib_word(etc_mib& m, unsigned n) {
    // The index is the register offset from 0x500 divided by four: register 0x590 gives 36, which
    // is rx_broadcast_pkts.
    if (n < ETC_MIB_WORDS && kMibFields[n]) return m.*kMibFields[n];
    // Words 24 to 31 map to reserved[0] to reserved[7]. An index of 55 or more lands on
    // reserved[0], so the returned reference stays inside the record.
    return m.reserved[n >= 24 && n < 32 ? n - 24 : 0];
}

const etc_chops* etc_chops_find(const et_copy* copy, unsigned vendor, unsigned device) {
    return et47xx_chops.id(copy, vendor, device) ? &et47xx_chops : nullptr;
}

etc_info* etc_attach(const et_copy* copy, void* et, uint16_t vendor, uint16_t device, int unit, void* dev,
                     uint32_t regs) {
    // The record comes from the copy's own allocator and must go back through the same copy's
    // free, as the failure paths below and etc_detach do.
    auto* etc = static_cast<etc_info*>(copy->alloc(sizeof(etc_info)));
    if (!etc) return nullptr;
    std::memset(static_cast<void*>(etc), 0, sizeof *etc);
    etc->copy = copy;
    etc->et = et;
    etc->unit = unit;
    // Zero would mean forced 10/half, so automatic selection has to be set explicitly after the
    // memset.
    etc->forcespeed = -1;
    etc->vendor = vendor;
    etc->device = device;
    etc->linkstate = 0;
    etc->chops = etc_chops_find(copy, vendor, device);
    if (!etc->chops) {
        if (copy->soc) copy->assert_fail("etc->chops", "etc.c", __LINE__);
        copy->free(etc);
        return nullptr;
    }
    // The chip attach reads copy, et, unit and device from the record and fills in the addresses,
    // PHY number and chip ids, so those inputs must be set by now. On failure it has already freed
    // its own record, which leaves only etc to release.
    etc->ch = etc->chops->attach(etc, dev, regs);
    if (!etc->ch) {
        copy->free(etc);
        return nullptr;
    }
    return etc;
}

void etc_detach(etc_info* etc) {
    if (!etc) return;
    // The chip layer goes first because chipdetach still reaches the copy record through etc.
    etc->chops->detach(etc->ch);
    etc->copy->free(etc);
}

void etc_reset(etc_info* etc) {
    etc->reset++;
    // The core and its DMA are reset before packets are reclaimed, so the hardware no longer works
    // on the buffers being taken back. Only the switch copy also reclaims its receive ring here.
    etc->chops->reset(etc->ch);
    etc->chops->tx_reclaim(etc->ch, true);
    if (etc->copy->soc) etc->chops->rx_reclaim(etc->ch);
}

void etc_init(etc_info* etc, bool full) {
    const et_copy* copy = etc->copy;
    if (copy->soc) {
        static const uint8_t zero[6] = {};
        if (etc->pioactive != nullptr) copy->assert_fail("etc->pioactive == NULL", "etc.c", __LINE__);
        if (std::memcmp(etc->cur_etheraddr, zero, 6) == 0)
            copy->assert_fail("!ETHER_ISNULLADDR(&etc->cur_etheraddr)", "etc.c", __LINE__);
        // The lowest bit of the first byte marks a group address: 0x00 passes, 0x01 does not. A
        // station address must be an individual one.
        if (etc->cur_etheraddr[0] & 1) copy->assert_fail("!ETHER_ISMULTI(&etc->cur_etheraddr)", "etc.c", __LINE__);
    }
    // The "eth0" copy gets a full initialisation whatever the caller asked for; only the switch
    // copy can keep its receive buffers unfilled.
    etc->chops->init(etc->ch, copy->soc ? full : true);
}

void etc_up(etc_info* etc) {
    // The flag is set before re-initialising so that an et_init hook already sees the interface as
    // up.
    etc->up = 1;
    reinit(etc);
}

int etc_down(etc_info* etc, bool reset) {
    etc->up = 0;
    if (reset) {
        if (etc->copy->et_reset)
            etc->copy->et_reset(etc);
        else
            etc_reset(etc);
    }
    // Clearing linkstate lets the next etc_watchdog pass report the link again if the PHY still
    // has it. The hook runs only when the link was up before.
    if (etc->linkstate) {
        etc->linkstate = 0;
        link_changed(etc, false);
    }
    return 0;
}

void etc_promisc_set(etc_info* etc, int on) {
    // The flag has no effect until chipinit reads it to choose between address filtering and
    // accepting all frames, hence the re-initialisation.
    etc->promisc = on;
    reinit(etc);
}

void etc_loopback_set(etc_info* etc, int on) {
    etc->loopbk = on;
    reinit(etc);
}

int etc_ioctl(etc_info* etc, int cmd, void* arg) {
    auto* vec = static_cast<int*>(arg);
    // A null argument reads as zero for the commands that take one word. Commands 9 and 10 need an
    // array of two ints, with the PHY register in the first and the value in the second.
    int word = vec ? vec[0] : 0;
    switch (cmd) {
        case 0:
            etc_up(etc);
            return 0;
        case 1:
            etc_down(etc, true);
            return 0;
        case 2:
            etc_loopback_set(etc, word);
            return 0;
        case 3:
            if ((et_msglevel & 0x10000) && arg) static_cast<char*>(arg)[0] = 0;
            return 0;
        case 4:
            et_msglevel = static_cast<uint32_t>(word);
            return 0;
        case 5:
            if (etc->copy->print) etc->copy->print("etc_ioctl: ethernet in promiscuos mode ...\n");
            etc_promisc_set(etc, word);
            return 0;
        case 7:
            if (word < -1 || word > 3) return -1;
            etc->forcespeed = word;
            // The PHY is reset before the re-initialisation because a reset would wipe the speed
            // bits that chipinit then writes through phy_force_speed.
            etc->chops->chip_phy_reset(etc->ch, static_cast<unsigned>(etc->phyaddr));
            if (word == -1 && (etc->advertise & 0x1)) etc->needautoneg = 1;
            reinit(etc);
            return 0;
        case 9:
            if (vec) vec[1] = etc->chops->chip_phy_read(etc->ch, static_cast<unsigned>(etc->phyaddr),
                                                        static_cast<unsigned>(vec[0]));
            return 0;
        case 10:
            if (vec)
                etc->chops->chip_phy_write(etc->ch, static_cast<unsigned>(etc->phyaddr),
                                           static_cast<unsigned>(vec[0]), static_cast<uint16_t>(vec[1]));
            return 0;
        default:
            return -1;
    }
}

void etc_watchdog(etc_info* etc) {
    // Counts watchdog calls, not time; the statistics interval below is derived from it.
    etc->now++;
    if (etc->phyaddr == ETC_PHY_NOPHY) {
        // With no PHY to ask, the link is taken as up at 100 Mbps full duplex, and neither the
        // link hook nor any MDIO access runs.
        etc->duplex = 1;
        etc->speed = 100;
        etc->linkstate = 1;
        return;
    }
    unsigned pa = static_cast<unsigned>(etc->phyaddr);
    uint16_t status = etc->chops->chip_phy_read(etc->ch, pa, 1);
    uint16_t adv = etc->chops->chip_phy_read(etc->ch, pa, 4);
    uint16_t lpa = etc->chops->chip_phy_read(etc->ch, pa, 5);
    // chipphyrd also returns all ones when no controller owns the MDIO lines. Link state, speed
    // and duplex then keep their last values.
    if (status == 0xFFFF) return;  // no PHY answering
    if (!etc->linkstate && (status & 0x4)) {
        etc->linkstate = 1;
        link_changed(etc, true);
    } else if (etc->linkstate && !(status & 0x4)) {
        etc->linkstate = 0;
        link_changed(etc, false);
    }
    // The best mode both ends offer wins, tested from fastest to slowest. With 0x1E1 advertised
    // and 0x0A1 from the partner the common bits are 0x0A1, so 0x80 matches and the result is
    // 100/half.
    uint16_t both = adv & lpa;
    if (both & 0x100) {
        etc->speed = 100;
        etc->duplex = 1;
    } else if (both & 0x80) {
        etc->speed = 100;
        etc->duplex = 0;
    } else if (both & 0x40) {
        etc->speed = 10;
        etc->duplex = 1;
    } else {
        etc->speed = 10;
        etc->duplex = 0;
    }
    etc->chops->duplex_update(etc->ch);
    // Every thirtieth call adds the core's counters to the running totals in etc->mib.
    if (etc->now % 30 == 0) etc->chops->stats_update(etc->ch);
}

void etc_dump_print(etc_info* etc) {
    if (!etc->copy->soc) return;
    // The buffer is static, so two callers must not dump at the same time. It has to start as an
    // empty string because chipdump appends to it.
    static char buf[4096];
    buf[0] = 0;
    etc->chops->dump(etc->ch, buf, sizeof buf);
    if (etc->copy->print) {
        char line[4200];
        std::snprintf(line, sizeof line, " %s", buf);
        etc->copy->print(line);
    }
}

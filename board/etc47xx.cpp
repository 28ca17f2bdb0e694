// Chip operations of the 10/100 Ethernet core (device 0x4713, and the PCI
// controllers 0x4402 and 0x4306).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/bcmutils.h"
#include "board/etc.h"
#include "core/cursor.h"

// Ethernet core registers (offsets in the core window).
enum : uint32_t {
    R_DEVCONTROL = 0x000, R_BISTSTATUS = 0x00C, R_WAKEUPLENGTH = 0x010, R_INTSTATUS = 0x020, R_INTMASK = 0x024,
    R_GPTIMER = 0x028, R_EMACTXMAXBURSTLEN = 0x0A0, R_EMACRXMAXBURSTLEN = 0x0A4, R_EMACCONTROL = 0x0A8,
    R_EMACFLOWCONTROL = 0x0AC, R_INTRECVLAZY = 0x100, R_DMAREGS = 0x200, R_RXCONFIG = 0x400,
    R_RXMAXLENGTH = 0x404, R_TXMAXLENGTH = 0x408, R_MDIOCONTROL = 0x410, R_MDIODATA = 0x414,
    R_EMACINTSTATUS = 0x41C, R_CAMDATALO = 0x420, R_CAMDATAHI = 0x424, R_CAMCONTROL = 0x428,
    R_ENETCONTROL = 0x42C, R_TXCONTROL = 0x430, R_TXWATERMARK = 0x434, R_MIBCONTROL = 0x438,
};
constexpr uint32_t DC_PM = 0x80, DC_IP = 0x400, DC_ER = 0x8000;
constexpr uint32_t ERC_AM = 0x2, ERC_PE = 0x8, ERC_LE = 0x10;
constexpr uint32_t EI_MII = 0x1;
constexpr uint32_t CC_CE = 0x1, CC_WR = 0x8, CC_CB = 0x80000000u;
constexpr uint32_t EC_EE = 0x1, EC_ED = 0x2, EC_ES = 0x4, EC_EP = 0x8;
constexpr uint32_t EXC_FD = 0x1;
constexpr uint32_t SBTML_PE = 0x40000000u;
// This is 1550 bytes. Together with the 30-byte receive offset a frame takes at most 1580 bytes,
// which fits the 1792-byte buffers of the "eth0" copy.
constexpr uint32_t ETHER_MAX_LEN_REG = 0x60E;
constexpr int RXOFFSET = 30;

// Per-core state behind the etc_chops calls. chipattach zeroes it before anything can fail, and
// chipdetach relies on that to tell which parts were set up.
struct ch_t {
    void* et;
    etc_info* etc;
    uint32_t regs;
    void* dev;
    // Controller that drives our PHY's MDIO lines when this one does not; looked up once by
    // mdio_owner and kept.
    etc_info* etphy;
    // Software copy of pending interrupt bits. chipevents adds to it, and a bit stays until the
    // code that handled it clears it: chiprx, the reclaim calls, chiperrors or chipreset.
    uint32_t intstatus;
    // The mask currently wanted in the core. It is zero after chipintrsoff, and chipinit writes
    // this value, so a re-initialisation does not turn interrupts back on by itself.
    uint32_t intmask;
    hnddma_t* di;
    // Set by the first chipreset; later resets of a running core then save the counters before
    // they are lost.
    int mib_on;
    void* sbh;
    // "eth0" copy only.
    uint32_t boardflags;
    uint32_t boardtype;
    uint32_t dmaoffset;
    bool switch_access;
    struct adm_gpio* adm;
};

// The GPIO lines of a serial-EEPROM style interface, recorded for boards
// that declare one (board flag 0x80); nothing drives it.
struct adm_gpio {
    uint32_t eecs, eesk, eedi;
};

namespace {

const et_copy* C(ch_t* ch) { return ch->etc->copy; }
uint32_t R(ch_t* ch, uint32_t off) { return C(ch)->reg_read(ch->dev, ch->regs + off); }
void W(ch_t* ch, uint32_t off, uint32_t v) { C(ch)->reg_write(ch->dev, ch->regs + off, v); }
void OR(ch_t* ch, uint32_t off, uint32_t v) { W(ch, off, R(ch, off) | v); }
void AND(ch_t* ch, uint32_t off, uint32_t v) { W(ch, off, R(ch, off) & v); }

// The condition is evaluated for the switch copy only, so register reads placed inside it do not
// happen for "eth0". Nothing that both copies need may go in there.
#define CH_ASSERT(ch, cond)                                                               \
    do {                                                                                  \
        if (C(ch)->soc && !(cond)) C(ch)->assert_fail(#cond, "etc47xx", __LINE__);        \
    } while (0)

// A board variable of the core's backplane handle, or the default.
const char* var(ch_t* ch, const char* name, const char* dflt) {
    const char* v = C(ch)->getvar ? C(ch)->getvar(ch->sbh, name) : nullptr;
    return v ? v : dflt;
}

// The mask 1 << n of the first board variable "gpio<n>" (n from 0 to 15)
// whose value names the function, else the default mask.
uint32_t gpio_function_mask(ch_t* ch, const char* function, uint32_t dflt) {
    for (int n = 0; n < 16; ++n) {
        char vn[8];
        std::snprintf(vn, sizeof vn, "gpio%d", n);
        const char* v = var(ch, vn, nullptr);
        // The lowest matching line wins. If gpio6 is set to "adm_eesk", the mask for that function
        // becomes 0x40 in place of its default 0x08.
        if (v && std::strcmp(v, function) == 0) return 1u << n;
    }
    return dflt;
}

bool chipid(const et_copy* copy, unsigned vendor, unsigned device) {
    // 0x14E4 is Broadcom's PCI vendor id. The device must also be in the copy's own list, so the
    // two copies can accept different cores.
    if (vendor != 0x14E4) return false;
    for (unsigned i = 0; i < copy->ndevices; ++i)
        if (copy->devices[i] == device) return true;
    return false;
}

void chipdetach(ch_t* ch);
void chipreset(ch_t* ch);
void chipphyreset(ch_t* ch, unsigned phyaddr);
uint16_t chipphyrd(ch_t* ch, unsigned phyaddr, unsigned reg);
void chipphywr(ch_t* ch, unsigned phyaddr, unsigned reg, uint16_t v);
void chipstatsupd(ch_t* ch);

ch_t* chipattach(etc_info* etc, void* dev, uint32_t regs) {
    const et_copy* copy = etc->copy;
    auto* ch = static_cast<ch_t*>(copy->alloc(sizeof(ch_t)));
    if (!ch) return nullptr;
    std::memset(static_cast<void*>(ch), 0, sizeof *ch);
    ch->et = etc->et;
    ch->etc = etc;
    ch->regs = regs;
    ch->dev = dev;
    const et_backplane_ops* bp = copy->bp;
    // The backplane handle is needed first, because the board variables, chip ids, resets and
    // clock queries below all go through it. From here on a failure leaves through chipdetach,
    // which undoes whatever has been done so far.
    ch->sbh = bp->attach(etc->device, dev, regs);
    if (!ch->sbh) {
        chipdetach(ch);
        return nullptr;
    }
    if (copy->soc && bp->coreid(ch->sbh) != 0x806)
        copy->assert_fail("sb_soc_coreid(ch->sbh) == SB_ENET", "etc47xx", __LINE__);
    etc->chip = bp->chip(ch->sbh);
    etc->rev = bp->chiprev(ch->sbh);
    etc->nicmode = bp->bustype(ch->sbh) != 0;
    // The switch copy is fixed to unit 1, which equals the mdcport it sets below, so it drives its
    // own MDIO lines.
    etc->coreunit = copy->soc ? 1 : static_cast<int>(bp->coreunit(ch->sbh));
    if (!copy->soc) {
        const char* bf = var(ch, "boardflags", nullptr);
        ch->boardflags = bf ? static_cast<uint32_t>(board_strtoul(bf, nullptr, 0)) : 0;
        ch->boardtype = bp->board_type(ch->sbh);
        // Only "eth0" asks for an offset; in the switch copy dmaoffset keeps the zero from the
        // memset.
        ch->dmaoffset = bp->pci_setup(ch->sbh, 1u << etc->coreunit);
    }
    char name[16];
    std::snprintf(name, sizeof name, "et%d", copy->soc ? etc->unit : etc->coreunit);
    // The engine's handle is the layer above for "eth0", but the bare unit number cast to a
    // pointer for the switch copy, so it must not be dereferenced there.
    ch->di = dma_engine_attach(copy->dma, dev, copy->soc ? reinterpret_cast<void*>(static_cast<intptr_t>(etc->unit))
                                                         : etc->et,
                               name, regs + R_DMAREGS, copy->ntxd, copy->nrxd, copy->rxbufsize, copy->nrxpost,
                               RXOFFSET, ch->dmaoffset, ch->dmaoffset, &et_msglevel);
    if (!ch->di) {
        chipdetach(ch);
        return nullptr;
    }
    // Points at the engine's own counter, so the layer above sees free transmit descriptors
    // without a call. It is valid only while the engine is attached.
    etc->txavail = static_cast<int*>(dma_var_get(ch->di, "&txavail"));

    if (copy->soc) {
        board_ether_aton("00-10-18-04-65-50", etc->perm_etheraddr);
        etc->phyaddr = 1;
        etc->mdcport = 1;
    } else {
        char vn[24];
        std::snprintf(vn, sizeof vn, "et%dmacaddr", etc->coreunit);
        // Text that does not parse becomes an all-zero address, which the check below turns into a
        // failed attach.
        if (!board_ether_aton(var(ch, vn, "00-10-18-58-36-00"), etc->perm_etheraddr))
            std::memset(etc->perm_etheraddr, 0, 6);
        std::snprintf(vn, sizeof vn, "et%dphyaddr", etc->coreunit);
        etc->phyaddr = board_atoi(var(ch, vn, "6"));
        std::snprintf(vn, sizeof vn, "et%dmdcport", etc->coreunit);
        etc->mdcport = board_atoi(var(ch, vn, "0"));
    }
    static const uint8_t zero[6] = {};
    // PHY address 31 is refused along with a zero MAC address, while ETC_PHY_NOPHY (30) passes and
    // means running without a PHY.
    if (std::memcmp(etc->perm_etheraddr, zero, 6) == 0 || etc->phyaddr == 31) {
        chipdetach(ch);
        return nullptr;
    }
    std::memcpy(etc->cur_etheraddr, etc->perm_etheraddr, 6);

    // The reset also programs the MDIO clock, so it has to precede the PHY access below.
    chipreset(ch);
    // Only the software copy is set here; the core's mask register is written later by chipinit or
    // chipintrson.
    ch->intmask = copy->intmask;
    if (!copy->soc && (ch->boardtype == 0x41A || ch->boardtype == 0x41B || ch->boardtype == 0x41C) &&
        bp->gpio_pulse) {
        bp->gpio_pulse(ch->sbh, 0x44);
    }
    // A controller that does not own the lines leaves its PHY alone here; mdio_owner resets it on
    // the first read instead.
    if (etc->mdcport == etc->coreunit) chipphyreset(ch, static_cast<unsigned>(etc->phyaddr));
    if (!copy->soc && ((ch->boardflags & 0x10) || ch->boardtype == 0x41D || ch->boardtype == 0x428)) {
        if (!bp->switch_access_attach || !bp->switch_access_attach(ch->sbh)) {
            chipdetach(ch);
            return nullptr;
        }
        // Recorded only after success, so chipdetach never detaches an access that was not
        // attached.
        ch->switch_access = true;
    }
    if (!copy->soc && (ch->boardflags & 0x80)) {
        ch->adm = static_cast<adm_gpio*>(copy->alloc(sizeof(adm_gpio)));
        if (!ch->adm) {
            chipdetach(ch);
            return nullptr;
        }
        ch->adm->eecs = gpio_function_mask(ch, "adm_eecs", 0x04);
        ch->adm->eesk = gpio_function_mask(ch, "adm_eesk", 0x08);
        ch->adm->eedi = gpio_function_mask(ch, "adm_eedi", 0x10);
    }
    return ch;
}

// Also serves as the error exit of chipattach, so each part is checked before it is released.
void chipdetach(ch_t* ch) {
    if (!ch) return;
    const et_copy* copy = C(ch);
    // The core is disabled before the rings are freed, so it cannot go on using that memory. The
    // backplane handle is given up near the end because the steps before it still need it.
    if (ch->sbh) copy->bp->core_disable(ch->sbh, 0);
    if (ch->switch_access && copy->bp->switch_access_detach) copy->bp->switch_access_detach(ch->sbh);
    if (ch->adm) copy->free(ch->adm);
    if (ch->di) dma_engine_detach(ch->di);
    if (ch->sbh) copy->bp->detach(ch->sbh);
    copy->free(ch);
}

void phyinit(ch_t* ch, unsigned phyaddr) {
    chipphywr(ch, phyaddr, 26, chipphyrd(ch, phyaddr, 26) & 0x7FFF);
    chipphywr(ch, phyaddr, 27, chipphyrd(ch, phyaddr, 27) | 0x40);
    // The two standard identifier registers are joined with register 3 on top, so 0x55210022 means
    // register 2 reads 0x0022 and register 3 reads 0x5521. Only that PHY gets the two extra
    // writes.
    uint32_t id = chipphyrd(ch, phyaddr, 2) | (static_cast<uint32_t>(chipphyrd(ch, phyaddr, 3)) << 16);
    if (id == 0x55210022) {
        chipphywr(ch, phyaddr, 30, chipphyrd(ch, phyaddr, 30) | 0x3000);
        chipphywr(ch, phyaddr, 22, chipphyrd(ch, phyaddr, 22) & 0xFFDF);
    }
}

void chipreset(ch_t* ch) {
    const et_copy* copy = C(ch);
    etc_info* etc = ch->etc;
    // A core that is down needs only the plain reset. One that is running first has its counters
    // saved and both DMA directions stopped.
    bool up = copy->bp->iscoreup(ch->sbh);
    if (!up) {
        copy->bp->core_reset(ch->sbh, 0);
    } else {
        if (ch->mib_on) chipstatsupd(ch);
        dma_txreset(ch->di);
        dma_rxreset(ch->di);
        if (etc->device == 0x4402 && etc->rev == 0) {
            W(ch, R_ENETCONTROL, EC_ES);
            // Waits for the core to clear the bit itself, in at most ten steps of 10 microseconds.
            for (int waited = 0; (R(ch, R_ENETCONTROL) & EC_ES) && waited < 100; waited += 10) copy->delay_us(10);
            CH_ASSERT(ch, (R(ch, R_ENETCONTROL) & EC_ES) == 0);
            // Interrupts are masked before the pending bits are written back to acknowledge them,
            // so none fires in between.
            W(ch, R_INTMASK, 0);
            W(ch, R_INTSTATUS, R(ch, R_INTSTATUS));
            CH_ASSERT(ch, R(ch, R_INTSTATUS) == 0);
            W(ch, R_BISTSTATUS, 0);
            W(ch, R_WAKEUPLENGTH, 0);
            W(ch, R_GPTIMER, 0);
            W(ch, R_EMACCONTROL, 0);
            W(ch, R_EMACFLOWCONTROL, 0);
            W(ch, R_INTRECVLAZY, 0);
        } else {
            copy->bp->core_reset(ch->sbh, 0);
        }
    }
    // Counters clear when read; read them once to start from zero.
    W(ch, R_MIBCONTROL, 1);
    // These two ranges are the ones chipstatsupd adds up and must stay the same as there, or old
    // counts would enter the totals.
    for (uint32_t off = 0x510; off <= 0x55C; off += 4) (void)R(ch, off);
    for (uint32_t off = 0x590; off <= 0x5D8; off += 4) (void)R(ch, off);
    ch->mib_on = 1;

    uint32_t mdc;
    if (etc->device == 0x4713) {
        mdc = 0x94;
        if (!copy->soc) {
            uint32_t hz = copy->bp->system_clock(ch->sbh);
            // The clock is rounded to the nearest 5 MHz and divided by it. At 100 MHz this gives
            // 20, or 0x14, and with bit 0x80 the value 0x94, the same as the default used when the
            // clock is unknown.
            if (hz) mdc = ((hz + 2500000) / 5000000) | 0x80;
        }
    } else if (copy->soc) {
        copy->assert_fail("0", "etc47xx", __LINE__);
        mdc = 0x94;
    } else {
        mdc = etc->device == 0x4402 ? 0x8D : 0x92;
    }
    W(ch, R_MDIOCONTROL, mdc);

    uint32_t dc = R(ch, R_DEVCONTROL);
    if (!(dc & DC_IP)) {
        W(ch, R_ENETCONTROL, EC_EP);
    } else if (dc & DC_ER) {
        // The bit is cleared and given 100 microseconds to take effect before the PHY is spoken
        // to. phyinit also depends on the MDIO clock set just above.
        AND(ch, R_DEVCONTROL, ~DC_ER);
        copy->delay_us(100);
        phyinit(ch, static_cast<unsigned>(etc->phyaddr));
    }
    // Events gathered before the reset no longer describe the core, so they are dropped.
    ch->intstatus = 0;
}

void camwrite(ch_t* ch, unsigned index, const uint8_t* ea) {
    const et_copy* copy = C(ch);
    CH_ASSERT(ch, (R(ch, R_CAMCONTROL) & (CC_CB | CC_CE)) == 0);
    // The address, first byte highest: bytes 0-1 in the high word (with its
    // valid bit), bytes 2-5 in the low word.
    frame_reader addr(ea, 6);
    const uint32_t hi = addr.get_be16();
    const uint32_t lo = addr.get_be32();
    // The data words must be in place before the control write, which starts the transfer. For
    // 00-10-18-04-65-50 the low word is 0x18046550 and the high word 0x00010010.
    W(ch, R_CAMDATALO, lo);
    W(ch, R_CAMDATAHI, 0x10000u | hi);
    W(ch, R_CAMCONTROL, (index << 16) | CC_WR);
    // The limit is in microseconds, and the loop ends early once the busy bit drops. Running out
    // of time is caught by the assertion in the switch copy only.
    unsigned bound = copy->soc ? 1000 : 100;
    for (unsigned waited = 0; (R(ch, R_CAMCONTROL) & CC_CB) && waited < bound; waited += 10) copy->delay_us(10);
    CH_ASSERT(ch, (R(ch, R_CAMCONTROL) & CC_CB) == 0);
}

void phy_force_speed(ch_t* ch) {
    etc_info* etc = ch->etc;
    if (etc->phyaddr == ETC_PHY_NOPHY || etc->forcespeed == -1) return;
    unsigned pa = static_cast<unsigned>(etc->phyaddr);
    // The mask clears bits 0x3100, which are speed, auto-negotiation enable and duplex in the
    // standard control register. forcespeed 2 then sets 0x2000 for 100/half, and 3 sets 0x2100 for
    // 100/full.
    uint16_t v = chipphyrd(ch, pa, 0) & 0xCEFF;
    static const uint16_t bits[4] = {0, 0x100, 0x2000, 0x2100};
    if (etc->forcespeed >= 0 && etc->forcespeed <= 3) v |= bits[etc->forcespeed];
    chipphywr(ch, pa, 0, v);
}

void phy_advertise(ch_t* ch) {
    etc_info* etc = ch->etc;
    if (etc->phyaddr == ETC_PHY_NOPHY || etc->forcespeed != -1 || !etc->needautoneg) return;
    CH_ASSERT(ch, etc->advertise);
    unsigned pa = static_cast<unsigned>(etc->phyaddr);
    // Only the four 10/100 ability bits, 0x1E0, are replaced; the rest of the register is kept.
    chipphywr(ch, pa, 4, static_cast<uint16_t>((chipphyrd(ch, pa, 4) & 0xFE1F) | etc->advertise));
    // Bit 0x200 restarts negotiation, so the new abilities must be written first. Clearing
    // needautoneg afterwards keeps the next chipinit from dropping the link again.
    chipphywr(ch, pa, 0, chipphyrd(ch, pa, 0) | 0x200);
    etc->needautoneg = 0;
}

// Expects a core fresh from chipreset. Filters, frame limits and PHY mode are set first, then the
// rings, and the controller is enabled last.
void chipinit(ch_t* ch, bool full) {
    const et_copy* copy = C(ch);
    etc_info* etc = ch->etc;
    copy->bp->pci_timeouts(ch->sbh);
    OR(ch, R_EMACCONTROL, 1);
    W(ch, R_INTRECVLAZY, 0x01000000);
    W(ch, R_RXCONFIG, 0x60);
    if (!etc->promisc) {
        // Entry 0 holds the station address and the multicast list follows from entry 1. Filtering
        // is switched on only after all entries are written, since camwrite requires it to be off.
        camwrite(ch, 0, etc->cur_etheraddr);
        if (!etc->allmulti) {
            // The array holds 32 addresses, so a larger count is cut to that rather than read past
            // the end.
            unsigned n = etc->nmulticast < MAXMULTILIST ? etc->nmulticast : MAXMULTILIST;
            for (unsigned i = 0; i < n; ++i) camwrite(ch, i + 1, etc->multicast[i]);
        } else {
            OR(ch, R_RXCONFIG, ERC_AM);
        }
        OR(ch, R_CAMCONTROL, CC_CE);
    } else {
        OR(ch, R_RXCONFIG, ERC_PE);
    }
    if (etc->loopbk) OR(ch, R_RXCONFIG, ERC_LE);
    W(ch, R_RXMAXLENGTH, ETHER_MAX_LEN_REG);
    W(ch, R_TXMAXLENGTH, ETHER_MAX_LEN_REG);
    W(ch, R_TXWATERMARK, 0x38);
    if (etc->forcespeed == -1) {
        if (etc->advertise && etc->needautoneg) phy_advertise(ch);
    } else {
        phy_force_speed(ch);
    }
    if (copy->soc) {
        dma_tx_init(ch->di);
        dma_rx_init(ch->di);
        // Without full, the switch copy sets up both rings but posts no receive buffers, so the
        // caller has to see to those.
        if (full) dma_rxfill(ch->di);
        W(ch, R_INTMASK, ch->intmask);
        W(ch, R_MDIOCONTROL, 0);
    } else if (full) {
        dma_tx_init(ch->di);
        dma_rx_init(ch->di);
        dma_rxfill(ch->di);
        W(ch, R_INTMASK, ch->intmask);
    } else {
        // The short form leaves the rings as they are and only turns receive DMA back on. etc_init
        // always asks "eth0" for the full form, so only a direct call gets here.
        dma_rx_enable(ch->di);
    }
    // Enabling comes last so that no frame arrives before filters and rings are ready.
    OR(ch, R_ENETCONTROL, EC_EE);
}

int chiptx(ch_t* ch, void* p) {
    int r = dma_txfast(ch->di, p, 0);
    // A negative result means the engine did not take the packet. The count goes into txerror at
    // the next chipstatsupd.
    if (r < 0) ch->etc->txnobuf++;
    return r;
}

void* chiprx(ch_t* ch) {
    void* p = dma_rx(ch->di);
    // An empty ring ends the receive event. Until null is returned the bit stays set and
    // chipevents keeps reporting INTR_RX, so a caller may stop early and come back later.
    if (!p) ch->intstatus &= ~I_RI;
    return p;
}

void chiprxfill(ch_t* ch) { dma_rxfill(ch->di); }

int chipevents(ch_t* ch, bool) {
    int events = 0;
    uint32_t st = R(ch, R_INTSTATUS);
    // INTR_NEW is judged on the fresh register value alone; the other events also cover bits left
    // over from earlier calls. With I_RI newly set under the "eth0" mask the result is INTR_NEW
    // plus INTR_RX, 0x12, and a later call with nothing new returns just INTR_RX.
    if (st & ch->intmask) events |= INTR_NEW;
    ch->intstatus |= st;
    if (ch->intstatus == 0) return 0;
    // Writing the bits back acknowledges them in the core; the software copy is now what remembers
    // them.
    W(ch, R_INTSTATUS, ch->intstatus);
    if (ch->intstatus & I_RI) events |= INTR_RX;
    if (ch->intstatus & I_XI) events |= INTR_TX;
    if (ch->intstatus & C(ch)->errbits) events |= INTR_ERROR;
    if (ch->intstatus & I_TO) events |= INTR_TIMEO;
    return events;
}

bool chiperrors(ch_t* ch) {
    etc_info* etc = ch->etc;
    uint32_t st = ch->intstatus;
    // The local copy is taken first because the error bits are dropped here before being counted.
    // Several causes may be set together, and each adds one to its own counter.
    ch->intstatus &= ~C(ch)->errbits;
    if (st & I_PC) etc->dmade++;
    if (st & I_PD) etc->dmada++;
    if (st & I_DE) etc->dmape++;
    if (st & I_RU) etc->rxdmauflo++;
    if (st & I_RO) etc->rxoflo++;
    if (st & I_XU) etc->txuflo++;
    return true;
}

void chipintrson(ch_t* ch) {
    // Loads the copy's full mask rather than what was active before chipintrsoff.
    ch->intmask = C(ch)->intmask;
    W(ch, R_INTMASK, ch->intmask);
}

void chipintrsoff(ch_t* ch) {
    ch->intmask = 0;
    W(ch, R_INTMASK, 0);
    // Reading the register back makes sure the write has reached the core before the function
    // returns.
    if (C(ch)->soc) (void)R(ch, R_INTMASK);
}

void chiptxreclaim(ch_t* ch, bool all) {
    dma_tx_reclaim(ch->di, all);
    // The transmit event counts as handled once the ring has been reclaimed, whether or not all
    // was set.
    ch->intstatus &= ~I_XI;
}

void chiprxreclaim(ch_t* ch) {
    dma_rx_reclaim(ch->di);
    ch->intstatus &= ~I_RI;
}

void chipstatsupd(ch_t* ch) {
    etc_info* etc = ch->etc;
    etc_mib& m = etc->mib;
    // The registers restart from zero after each read, so their values are added, not stored.
    // Octet and packet totals at 0x500 to 0x50C and 0x580 to 0x58C are not read, so those fields
    // of etc->mib stay untouched here.
    for (uint32_t off = 0x510; off <= 0x55C; off += 4) etc_mib_word(m, (off - 0x500) / 4) += R(ch, off);
    for (uint32_t off = 0x590; off <= 0x5D8; off += 4) etc_mib_word(m, (off - 0x500) / 4) += R(ch, off);
    etc->rxrunts = static_cast<uint32_t>(ch->di->rxrunts);
    // Both error totals are rebuilt from the running counters on each call, so repeated calls do
    // not count an error twice.
    etc->txerror = m.tx_jabber_pkts + m.tx_oversize_pkts + m.tx_underruns + m.tx_excessive_cols + m.tx_late_cols +
                   etc->txnobuf + etc->dmade + etc->dmada + etc->dmape + etc->txuflo;
    etc->rxerror = m.rx_jabber_pkts + m.rx_oversize_pkts + m.rx_missed_pkts + m.rx_crc_align_errs +
                   m.rx_undersize + m.rx_crc_errs + m.rx_align_errs + m.rx_symbol_errs + etc->rxdmauflo +
                   etc->rxoflo;
}

void chippmeenable(ch_t* ch) {
    // Wake-up needs both the bit in the core and the flag on the backplane; chippmedisable clears
    // the same pair.
    OR(ch, R_DEVCONTROL, DC_PM);
    C(ch)->bp->core_flags(ch->sbh, SBTML_PE, SBTML_PE);
}
void chippmedisable(ch_t* ch) {
    AND(ch, R_DEVCONTROL, ~DC_PM);
    C(ch)->bp->core_flags(ch->sbh, SBTML_PE, 0);
}

// The controller whose core drives the MDIO lines of our PHY, or null.
ch_t* mdio_owner(ch_t* ch, bool is_read, unsigned phyaddr) {
    etc_info* etc = ch->etc;
    // The usual case: the core owns the lines and serves the access itself.
    if (etc->mdcport == etc->coreunit) return ch;
    if (!ch->etphy && C(ch)->phy_owner) {
        ch->etphy = C(ch)->phy_owner(etc);
        // The owner's first use for our PHY starts with a reset, but only when that use is a read.
        // The pointer is stored before this, so the reset runs once; when no owner is found, the
        // lookup is repeated on the next access.
        if (ch->etphy && is_read) chipphyreset(ch->etphy->ch, phyaddr);
    }
    return ch->etphy ? ch->etphy->ch : nullptr;
}

bool mdio_wait(ch_t* ch) {
    const et_copy* copy = C(ch);
    if (copy->soc) {
        // The switch copy polls without a delay, so its limit is 500 register reads and not a
        // fixed time.
        for (int i = 0; i < 500; ++i)
            if (R(ch, R_EMACINTSTATUS) & EI_MII) return true;
        return false;
    }
    // Eleven polls, 10 microseconds apart.
    for (int waited = 0; waited <= 100; waited += 10) {
        if (R(ch, R_EMACINTSTATUS) & EI_MII) return true;
        copy->delay_us(10);
    }
    return false;
}

uint16_t chipphyrd(ch_t* ch, unsigned phyaddr, unsigned reg) {
    CH_ASSERT(ch, reg < 32);
    ch_t* bus = mdio_owner(ch, true, phyaddr);
    if (!bus) return 0xFFFF;
    if (bus != ch) return chipphyrd(bus, phyaddr, reg);
    // The completion bit is cleared first, or the wait would end at once on the previous transfer
    // and stale data would be read.
    W(ch, R_EMACINTSTATUS, EI_MII);
    // The word is a standard MDIO read frame: start and read opcode on top, PHY address from bit
    // 23, register from bit 18. PHY 1, register 1 gives 0x60860000.
    W(ch, R_MDIODATA, (phyaddr << 23) | ((reg & 31) << 18) | 0x60020000u);
    mdio_wait(ch);
    return static_cast<uint16_t>(R(ch, R_MDIODATA) & 0xFFFF);
}

void chipphywr(ch_t* ch, unsigned phyaddr, unsigned reg, uint16_t v) {
    CH_ASSERT(ch, reg < 32);
    ch_t* bus = mdio_owner(ch, false, phyaddr);
    // With no owner the write is dropped silently, while a read in the same state returns 0xFFFF.
    if (!bus) return;
    if (bus != ch) {
        chipphywr(bus, phyaddr, reg, v);
        return;
    }
    W(ch, R_EMACINTSTATUS, EI_MII);
    CH_ASSERT(ch, (R(ch, R_EMACINTSTATUS) & EI_MII) == 0);
    // Same frame layout with the write opcode and the value in the low 16 bits. Writing 0x8000 to
    // register 0 of PHY 1 gives 0x50828000.
    W(ch, R_MDIODATA, (phyaddr << 23) | ((reg & 31) << 18) | v | 0x50020000u);
    mdio_wait(ch);
}

void chipphyreset(ch_t* ch, unsigned phyaddr) {
    if (phyaddr == ETC_PHY_NOPHY) return;
    // Bit 15 of the control register is the standard PHY reset. It puts registers back to their
    // defaults, so phyinit has to be applied again after the wait.
    chipphywr(ch, phyaddr, 0, 0x8000);
    C(ch)->delay_us(100);
    (void)chipphyrd(ch, phyaddr, 0);
    phyinit(ch, phyaddr);
}

struct RegName {
    uint32_t off;
    const char* name;
    // Ends the output line after this register, which is how the table groups its entries.
    bool newline_after;
};
// Counter entries show what the core has gathered since they were last read, not the running
// totals kept in etc->mib.
constexpr RegName kDumpRegs[] = {
    {0x000, "devcontrol", false}, {0x00C, "biststatus", false}, {0x010, "wakeuplength", true},
    {0x020, "intstatus", false}, {0x024, "intmask", false}, {0x028, "gptimer", true},
    {0x0A0, "emactxmaxburstlen", false}, {0x0A4, "emacrxmaxburstlen", false}, {0x0A8, "emaccontrol", false},
    {0x0AC, "emacflowcontrol", true}, {0x100, "intrecvlazy", true},
    {0x400, "rxconfig", false}, {0x404, "rxmaxlength", false}, {0x408, "txmaxlength", true},
    {0x410, "mdiocontrol", false}, {0x428, "camcontrol", false}, {0x42C, "enetcontrol", true},
    {0x430, "txcontrol", false}, {0x434, "txwatermark", false}, {0x438, "mibcontrol", true},
    {0x500, "tx_good_octets", false}, {0x504, "tx_good_pkts", false}, {0x508, "tx_octets", false},
    {0x50C, "tx_pkts", true}, {0x510, "tx_broadcast_pkts", false}, {0x514, "tx_multicast_pkts", true},
    {0x530, "tx_jabber_pkts", false}, {0x534, "tx_oversize_pkts", false}, {0x538, "tx_fragment_pkts", true},
    {0x53C, "tx_underruns", false}, {0x540, "tx_total_cols", false}, {0x544, "tx_single_cols", true},
    {0x548, "tx_multiple_cols", false}, {0x54C, "tx_excessive_cols", false}, {0x550, "tx_late_cols", true},
    {0x554, "tx_defered", false}, {0x558, "tx_carrier_lost", false}, {0x55C, "tx_pause_pkts", true},
    {0x580, "rx_good_octets", false}, {0x584, "rx_good_pkts", false}, {0x588, "rx_octets", false},
    {0x58C, "rx_pkts", true}, {0x590, "rx_broadcast_pkts", false}, {0x594, "rx_multicast_pkts", true},
    {0x5B0, "rx_jabber_pkts", false}, {0x5B4, "rx_oversize_pkts", false}, {0x5B8, "rx_fragment_pkts", true},
    {0x5BC, "rx_missed_pkts", false}, {0x5C0, "rx_crc_align_errs", false}, {0x5C4, "rx_undersize", true},
    {0x5C8, "rx_crc_errs", false}, {0x5CC, "rx_align_errs", false}, {0x5D0, "rx_symbol_errs", true},
    {0x5D4, "rx_pause_pkts", false}, {0x5D8, "rx_nonpause_pkts", true},
};

void chipdump(ch_t* ch, char* buf, size_t size) {
    // For "eth0" nothing is written, so the buffer keeps whatever it held. Otherwise the text is
    // appended, and the caller must pass in a terminated string.
    if (!C(ch)->soc || !buf || !size) return;
    et_appendf(buf, size, "regs 0x%x etphy 0x%x ch->intstatus 0x%x intmask 0x%x\n", ch->regs,
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(ch->etphy)), ch->intstatus, ch->intmask);
    et_appendf(buf, size, "\n");
    dma_state_dump(ch->di, buf, size);
    et_appendf(buf, size, "\n");
    for (const auto& r : kDumpRegs) {
        // Each register has its own format: its name and " 0x%x ".
        et_appendf(buf, size, "%s 0x%x ", r.name, R(ch, r.off));
        if (r.newline_after) et_appendf(buf, size, "\n");
    }
    unsigned pa = static_cast<unsigned>(ch->etc->phyaddr);
    et_appendf(buf, size, "phy0 0x%x phy1 0x%x phy2 0x%x phy3 0x%x\n", chipphyrd(ch, pa, 0), chipphyrd(ch, pa, 1),
               chipphyrd(ch, pa, 2), chipphyrd(ch, pa, 3));
    et_appendf(buf, size, "phy4 0x%x phy5 0x%x phy24 0x%x phy25 0x%x\n", chipphyrd(ch, pa, 4),
               chipphyrd(ch, pa, 5), chipphyrd(ch, pa, 24), chipphyrd(ch, pa, 25));
}

void chiplongname(ch_t* ch, char* buf, size_t size) {
    if (!buf || !size) return;
    const char* s = ch->etc->device == 0x4402 ? "Broadcom BCM4402 10/100 Mbps Ethernet Controller"
                    : ch->etc->device == 0x4306 ? "Broadcom BCM4307 10/100 Mbps Ethernet Controller"
                                                : "Broadcom BCM47xx 10/100 Mbps Ethernet Controller";
    std::snprintf(buf, size, "%s", s);
}

void chipduplexupd(ch_t* ch) {
    uint32_t tc = R(ch, R_TXCONTROL);
    if (ch->etc->duplex) {
        // The register is written only when the bit has to change, since etc_watchdog calls this
        // on each pass with a working PHY.
        if (!(tc & EXC_FD)) W(ch, R_TXCONTROL, tc | EXC_FD);
    } else if (tc & EXC_FD) {
        W(ch, R_TXCONTROL, tc & ~EXC_FD);
    }
}

void chiprxstop(ch_t* ch) {
    // Receive DMA is stopped before its buffers are reclaimed, so the core cannot write into a
    // buffer already taken back.
    dma_rxreset(ch->di);
    dma_rx_reclaim(ch->di);
}
void chiprxstart(ch_t* ch) {
    // Does nothing when reception is already enabled, so a second start does not set the ring up
    // again.
    if (!dma_soc_rxenabled(ch->di)) dma_rx_init(ch->di);
}
int chiprxrecover(ch_t* ch) {
    // 0xDC00 covers I_PC, I_PD, I_DE, I_RO and I_XU, and the test holds only if I_RO is the sole
    // one set. Status 0x6000 passes, because I_RU is outside the mask, while 0x5000 does not. It
    // must run before chiperrors clears I_RO.
    if ((ch->intstatus & 0xDC00) != I_RO) return 0;
    // The controller is disabled around the rebuild and enabled again only when the ring is whole.
    OR(ch, R_ENETCONTROL, EC_ED);
    dma_rxreset(ch->di);
    dma_rx_enable(ch->di);
    dma_rx_rebuild(ch->di);
    OR(ch, R_ENETCONTROL, EC_EE);
    return 1;
}

}  // namespace

// The entries are positional and must follow the slot order of etc_chops. Many slots share a
// signature, such as detach and reset, so a swap would still compile.
const etc_chops et47xx_chops = {
    chipid, chipattach, chipdetach, chipreset, chipinit, chiptx, chiprx, chiprxfill, chipevents, chiperrors,
    chipintrson, chipintrsoff, chiptxreclaim, chiprxreclaim, chipstatsupd, chippmeenable, chippmedisable,
    chipphyreset, chipphyrd, chipphywr, chipdump, chiplongname, chipduplexupd, chiprxstop, chiprxstart,
    chiprxrecover,
};

// Both accessors accept a null record, as when the controller was never attached, and return null
// or zero.
hnddma_t* etc_chip_dma(ch_t* ch) { return ch ? ch->di : nullptr; }
uint32_t etc_chip_intstatus(ch_t* ch) { return ch ? ch->intstatus : 0; }

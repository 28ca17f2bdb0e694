// CPU Ethernet MAC driver: the controller layer (etc_*) and the chip
// operations of the 10/100 Ethernet core (etc_chops).
//
// Two copies exist, the network interface "eth0" and the switch drivers' CPU
// MAC on the second core. They share this code and differ by their copy
// record `et_copy`: how they reach the core's registers and the backplane,
// their ring sizes and interrupt mask, and how strict they are.
#pragma once
#include <cstddef>
#include <cstdint>

#include "board/hnddma.h"

struct etc_info;
struct ch_t;

// Backplane services a copy uses for its core (the full or the reduced
// backplane layer).
struct et_backplane_ops {
    void* (*attach)(uint16_t devid, void* dev, uint32_t regs);
    void (*detach)(void* sbh);
    uint32_t (*chip)(void* sbh);
    uint32_t (*chiprev)(void* sbh);
    uint32_t (*bustype)(void* sbh);
    uint32_t (*coreid)(void* sbh);
    unsigned (*coreunit)(void* sbh);
    bool (*iscoreup)(void* sbh);
    void (*core_reset)(void* sbh, uint32_t bits);
    void (*core_disable)(void* sbh, uint32_t bits);
    uint32_t (*core_flags)(void* sbh, uint32_t mask, uint32_t value);
    void (*pci_timeouts)(void* sbh);
    uint32_t (*pci_setup)(void* sbh, uint32_t coremask);  // the descriptor/data address offset
    uint32_t (*system_clock)(void* sbh);                   // Hz, 0 when unknown
    uint32_t (*board_type)(void* sbh);
    // "eth0" copy: pulse the PHY reset lines (GPIO mask) of the older
    // reference boards; attach and enable the switch-register access
    // (false: failed), and detach it. Null where the copy has none.
    void (*gpio_pulse)(void* sbh, uint32_t mask);
    bool (*switch_access_attach)(void* sbh);
    void (*switch_access_detach)(void* sbh);
};

struct et_copy {
    const char* name;        // "eth0" or "soc"
    bool soc;                // the switch drivers' copy
    const uint16_t* devices; // devices the chip operations accept
    unsigned ndevices;
    uint32_t intmask;        // interrupts when enabled
    uint32_t errbits;        // interrupt status bits handled as errors
    unsigned ntxd, nrxd, rxbufsize, nrxpost;
    const dma_copy* dma;
    const et_backplane_ops* bp;
    uint32_t (*reg_read)(void* dev, uint32_t addr);
    void (*reg_write)(void* dev, uint32_t addr, uint32_t value);
    void* (*alloc)(size_t size);
    void (*free)(void* p);
    void (*delay_us)(unsigned us);
    void (*print)(const char* text);
    void (*assert_fail)(const char* expr, const char* file, int line);
    // Board variables ("et0macaddr", ...) of the core's backplane handle;
    // null: none. The switch copy uses fixed values instead.
    const char* (*getvar)(void* sbh, const char* name);
    // The layer above (its handle is etc->et). Each may be null:
    // re-initialise then means etc_reset and a full etc_init, reset means
    // etc_reset, and the link hooks do nothing.
    void (*et_init)(etc_info* etc);
    void (*et_reset)(etc_info* etc);
    void (*link_up)(etc_info* etc);
    void (*link_down)(etc_info* etc);
    // The controller that owns the MDIO lines of mdcport; null when none.
    etc_info* (*phy_owner)(etc_info* etc);
};

// The chip operations, in slot order.
struct etc_chops {
    bool (*id)(const et_copy* copy, unsigned vendor, unsigned device);
    ch_t* (*attach)(etc_info* etc, void* dev, uint32_t regs);
    void (*detach)(ch_t* ch);
    void (*reset)(ch_t* ch);
    void (*init)(ch_t* ch, bool full);
    int (*tx)(ch_t* ch, void* p);
    void* (*rx)(ch_t* ch);
    void (*rxfill)(ch_t* ch);
    int (*intr_events)(ch_t* ch, bool in_isr);
    bool (*errors)(ch_t* ch);
    void (*intrs_on)(ch_t* ch);
    void (*intrs_off)(ch_t* ch);
    void (*tx_reclaim)(ch_t* ch, bool all);
    void (*rx_reclaim)(ch_t* ch);
    void (*stats_update)(ch_t* ch);
    void (*pme_enable)(ch_t* ch);
    void (*pme_disable)(ch_t* ch);
    void (*chip_phy_reset)(ch_t* ch, unsigned phyaddr);
    uint16_t (*chip_phy_read)(ch_t* ch, unsigned phyaddr, unsigned reg);
    void (*chip_phy_write)(ch_t* ch, unsigned phyaddr, unsigned reg, uint16_t value);
    void (*dump)(ch_t* ch, char* buf, size_t size);
    void (*long_name)(ch_t* ch, char* buf, size_t size);
    void (*duplex_update)(ch_t* ch);
    // The switch drivers' copy only.
    void (*rx_stop)(ch_t* ch);
    void (*rx_start)(ch_t* ch);
    int (*rx_recover)(ch_t* ch);
};
extern const etc_chops et47xx_chops;

// Interrupt events of intr_events.
enum : int { INTR_TX = 0x1, INTR_RX = 0x2, INTR_ERROR = 0x4, INTR_TIMEO = 0x8, INTR_NEW = 0x10 };

// Interrupt status bits.
enum : uint32_t {
    I_TO = 0x80, I_PC = 0x400, I_PD = 0x800, I_DE = 0x1000, I_RU = 0x2000, I_RO = 0x4000, I_XU = 0x8000,
    I_RI = 0x10000, I_XI = 0x01000000,
};

// The core's counter block, one word per register 0x500-0x5D8.
struct etc_mib {
    uint32_t tx_good_octets, tx_good_pkts, tx_octets, tx_pkts, tx_broadcast_pkts, tx_multicast_pkts;
    uint32_t tx_len_64, tx_len_65_to_127, tx_len_128_to_255, tx_len_256_to_511, tx_len_512_to_1023,
        tx_len_1024_to_max;
    uint32_t tx_jabber_pkts, tx_oversize_pkts, tx_fragment_pkts, tx_underruns, tx_total_cols,
        tx_single_cols, tx_multiple_cols, tx_excessive_cols, tx_late_cols, tx_defered, tx_carrier_lost,
        tx_pause_pkts;
    uint32_t reserved[8];
    uint32_t rx_good_octets, rx_good_pkts, rx_octets, rx_pkts, rx_broadcast_pkts, rx_multicast_pkts;
    uint32_t rx_len_64, rx_len_65_to_127, rx_len_128_to_255, rx_len_256_to_511, rx_len_512_to_1023,
        rx_len_1024_to_max;
    uint32_t rx_jabber_pkts, rx_oversize_pkts, rx_fragment_pkts, rx_missed_pkts, rx_crc_align_errs,
        rx_undersize, rx_crc_errs, rx_align_errs, rx_symbol_errs, rx_pause_pkts, rx_nonpause_pkts;
};
constexpr unsigned ETC_MIB_WORDS = (0x5D8 - 0x500) / 4 + 1;
static_assert(sizeof(etc_mib) == ETC_MIB_WORDS * 4);
// Word n of the counter block (register 0x500 + 4n).
uint32_t& etc_mib_word(etc_mib& m, unsigned n);

constexpr unsigned MAXMULTILIST = 32;
constexpr int ETC_PHY_NOPHY = 30;

// The controller record.
struct etc_info {
    void* et;
    int unit;
    int up;
    int promisc;
    int loopbk;
    int forcespeed;  // -1 auto, 0 10/half, 1 10/full, 2 100/half, 3 100/full
    uint16_t advertise;
    int needautoneg;
    int speed;
    int duplex;
    void* pioactive;
    int* txavail;
    uint16_t vendor, device;
    uint32_t chip, rev;
    int nicmode;
    const etc_chops* chops;
    ch_t* ch;
    int coreunit;
    int phyaddr;
    int mdcport;
    uint8_t cur_etheraddr[6];
    uint8_t perm_etheraddr[6];
    uint8_t multicast[MAXMULTILIST][6];
    unsigned nmulticast;
    int allmulti;
    int linkstate;
    uint32_t now;
    etc_mib mib;
    uint32_t txframe, txbyte, rxframe, rxbyte;
    uint32_t txerror, txnobuf, rxerror;
    uint32_t reset;
    uint32_t dmade, dmada, dmape, rxdmauflo, rxoflo, txuflo;
    uint32_t rxrunts;  // receive lengths too short for an Ethernet header
    const et_copy* copy;
};

// Shared by both copies; the DMA engines get its address.
extern uint32_t et_msglevel;

etc_info* etc_attach(const et_copy* copy, void* et, uint16_t vendor, uint16_t device, int unit, void* dev,
                     uint32_t regs);
void etc_detach(etc_info* etc);
void etc_reset(etc_info* etc);
void etc_init(etc_info* etc, bool full = true);
void etc_up(etc_info* etc);
int etc_down(etc_info* etc, bool reset);
int etc_ioctl(etc_info* etc, int cmd, void* arg);
void etc_watchdog(etc_info* etc);
void etc_promisc_set(etc_info* etc, int on);
void etc_loopback_set(etc_info* etc, int on);
void etc_dump_print(etc_info* etc);  // the switch drivers' copy
const etc_chops* etc_chops_find(const et_copy* copy, unsigned vendor, unsigned device);

// Chip record accessors for the layer above.
hnddma_t* etc_chip_dma(ch_t* ch);
uint32_t etc_chip_intstatus(ch_t* ch);

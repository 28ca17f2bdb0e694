// CPU-MAC DMA path: the glue between the switch SDK's packet layer and the
// second Ethernet core, which is wired by MII to the switch's management
// port. It attaches the MAC through the controller layer (switch drivers'
// copy), queues DMA descriptor vectors for transmit and receive, takes the
// MAC's interrupt, does the interrupt work in a deferred call, strips the
// switch's management tag from received frames and completes each DV
// through its callbacks. It also lends the MAC's MDIO bus.
//
// Lock order: "ET_TX_DMA" or "ET_RX_DMA" first, then "ET_SOC_DMA". The
// deferred work and the PHY access take "ET_SOC_DMA" alone; completion
// callbacks run in the deferred-call thread with "ET_SOC_DMA" held.
#pragma once
#include <cstdint>

#include "board/etc.h"
#include "chip/dma.h"
#include "core/sal.h"

struct et_soc_info {
    etc_info* etc;           // the controller
    int dev;                 // the CPU MAC unit
    sal_mutex_t soc_dma_lock;  // "ET_SOC_DMA": controller and both rings
    sal_mutex_t tx_lock;       // "ET_TX_DMA": transmit queue
    sal_mutex_t rx_lock;       // "ET_RX_DMA": receive queue
    dv_t* txq_head;
    dv_t* txq_tail;
    int txq_cnt;
    dv_t* rxq_head;
    dv_t* rxq_tail;
    int rxq_cnt;
    int reinit_busy;         // the controller is being re-initialised
    int dpc_pending;         // a deferred call is queued
    int rx_enabled;
};

// The single instance, null before attach.
extern et_soc_info* et_soc;

// Management tag on frames from the switch (after the source address).
constexpr uint16_t ET_SOC_MGMT_ETHERTYPE = 0x8874;
constexpr int ET_SOC_RXHDR_BYTES = 30;  // the MAC's receive header
constexpr int ET_SOC_MGMT_TAG_BYTES = 6;
constexpr const char* ET_SOC_VERSION = "2002.9.27.0";

int et_soc_attach(int unit);  // 0, -7 not a supported MAC, -2 no memory, -1 other failure
int et_soc_up(int unit);
int et_soc_down(int unit);
int soc_robo_dma_detach(int unit);
// Takes the path down and frees it (tests: a fresh board in one process).
void et_soc_release();
int et_soc_tx_start(int unit, dv_t* dv);
int et_soc_rx_start(int unit, dv_t* dv);
dv_t* et_soc_rx_next();
// Bytes every receive buffer given to the CPU MAC must hold: the engine may
// fill that much, so a smaller buffer is handed back unused.
uint32_t et_soc_rx_buf_size();
void et_soc_rx_enable();
void et_soc_rx_disable();
void et_soc_reinit(et_soc_info* et, int options);
void et_soc_dump();
et_soc_info* et_soc_phy_owner_get(et_soc_info* et, int phyaddr);
uint16_t et_soc_phy_read(et_soc_info* et, int phyaddr, int reg);
void et_soc_phy_write(et_soc_info* et, int phyaddr, int reg, uint16_t value);

// The DMA engine's completion of a DV (transmit done, or a receive DV that
// carries no good frame).
void osl_dv_done(int unit, dv_t* dv);

// Receive completion of one DV taken from the MAC: the tag checked and
// removed, the status and lengths set, the callbacks run.
void et_soc_rx_complete(et_soc_info* et, dv_t* dv);

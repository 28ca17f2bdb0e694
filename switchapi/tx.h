// Switch API: packet transmit. Turns one packet record into a frame for the
// chip's CPU port (CPU header with the management tag, optional 802.1Q tag,
// the caller's data, padding and a fresh check sequence) in a transmit DMA
// vector, and either waits for it or reports completion from "bcmTX".
#pragma once
#include <cstdint>

#include "switchapi/pkt.h"

constexpr int BCM_TX_PKTS_PER_DV = 16;

int bcm_tx(int unit, bcm_pkt_t* pkt, void* cookie);
int bcm_tx_init(int unit);

int bcm_robo_tx(int unit, bcm_pkt_t* pkt, void* cookie);
int bcm_robo_tx_init(int unit);

// The multi-part sender: queues a record for "multiAsyncTX", which sends its
// untagged and tagged destination ports as separate parts. 0, -2 or -14.
int bcm_robo_tx_multi_async(int unit, bcm_pkt_t* pkt, void* cookie);

// Counters of the transmit state.
struct bcm_tx_stats_t {
    int dv_sent;
    int chains_done;
    int dv_freed;
};
void bcm_robo_tx_stats_get(bcm_tx_stats_t* stats);
// Tests: forget the pad buffer (its board is gone); threads stay.
void bcm_robo_tx_reset();

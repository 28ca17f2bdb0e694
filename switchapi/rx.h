// Switch API: packet receive. Keeps receive buffers posted to the CPU-MAC
// path, turns each received frame into a packet record, offers it to the
// registered callouts in descending priority, takes the buffer back or
// replaces it as each callout answers, and limits receive work with token
// buckets. One thread per unit, "bcmRX.<unit>", does the work.
#pragma once
#include <cstdint>

#include "switchapi/pkt.h"

constexpr int BCM_RX_CHANNELS = 4;
constexpr int BCM_RX_CHAINS_MAX = 63;
constexpr int BCM_RX_PPC_MAX = 16;
constexpr int BCM_RX_COS = 16;

typedef int (*bcm_rx_alloc_f)(int unit, int size, int flags, void** buf);
typedef int (*bcm_rx_free_f)(int unit, void* buf);

struct bcm_rx_chan_cfg_t {
    int chains;   // 0: channel not used
    int rate_pps;
    int flags;    // handed to the allocator for this channel's buffers
    uint32_t cos_bmp;
};

struct bcm_rx_cfg_t {
    int pkt_size;
    int pkts_per_chain;
    int global_pps;  // 0: no limit
    int max_burst;
    bcm_rx_chan_cfg_t chan_cfg[BCM_RX_CHANNELS];
    bcm_rx_alloc_f rx_alloc;
    bcm_rx_free_f rx_free;
    uint32_t flags;
};

// Answers of a callout.
enum : int {
    BCM_RX_NOT_HANDLED = 1,
    BCM_RX_HANDLED = 2,
    BCM_RX_HANDLED_OWNED = 3,
};
typedef int (*bcm_rx_cb_f)(int unit, bcm_pkt_t* pkt, void* cookie);

// Callout flags: run at DMA completion; the classes of service accepted.
enum : uint32_t {
    BCM_RCO_F_INTR = 0x80000000u,
    BCM_RCO_F_ALL_COS = 0xc0ffu,
};

int rx_dflt_alloc(int unit, int size, int flags, void** buf);
int rx_dflt_free(int unit, void* buf);
// The callout "Discard" (priority 0) that every unit's list starts with.
int rx_discard_packet(int unit, bcm_pkt_t* pkt, void* cookie);

int bcm_rx_active(int unit);
int bcm_rx_alloc(int unit, int size, int flags, void** buf);
int bcm_rx_burst_get(int unit, int* burst);
int bcm_rx_burst_set(int unit, int burst);
int bcm_rx_cfg_get(int unit, bcm_rx_cfg_t* cfg);
int bcm_rx_cfg_init(int unit);
int bcm_rx_channels_running(int unit, uint32_t* channels);
int bcm_rx_clear(int unit);
int bcm_rx_cos_burst_get(int unit, int cos, int* burst);
int bcm_rx_cos_burst_set(int unit, int cos, int burst);
int bcm_rx_cos_max_len_get(int unit, int cos, int* max_q_len);
int bcm_rx_cos_max_len_set(int unit, int cos, int max_q_len);
int bcm_rx_cos_rate_get(int unit, int cos, int* pps);
int bcm_rx_cos_rate_set(int unit, int cos, int pps);
int bcm_rx_free(int unit, void* buf);
int bcm_rx_free_enqueue(int unit, void* buf);
int bcm_rx_init(int unit);
int bcm_rx_rate_get(int unit, int* pps);
int bcm_rx_rate_set(int unit, int pps);
int bcm_rx_register(int unit, const char* name, bcm_rx_cb_f callback, uint8_t priority, void* cookie, uint32_t flags);
int bcm_rx_start(int unit, bcm_rx_cfg_t* cfg);
int bcm_rx_stop(int unit, bcm_rx_cfg_t* cfg);
int bcm_rx_unregister(int unit, bcm_rx_cb_f callback, uint8_t priority);

int bcm_robo_rx_active(int unit);
int bcm_robo_rx_alloc(int unit, int size, int flags, void** buf);
int bcm_robo_rx_burst_get(int unit, int* burst);
int bcm_robo_rx_burst_set(int unit, int burst);
int bcm_robo_rx_cfg_get(int unit, bcm_rx_cfg_t* cfg);
int bcm_robo_rx_cfg_init(int unit);
int bcm_robo_rx_channels_running(int unit, uint32_t* channels);
int bcm_robo_rx_clear(int unit);
int bcm_robo_rx_cos_burst_get(int unit, int cos, int* burst);
int bcm_robo_rx_cos_burst_set(int unit, int cos, int burst);
int bcm_robo_rx_cos_max_len_get(int unit, int cos, int* max_q_len);
int bcm_robo_rx_cos_max_len_set(int unit, int cos, int max_q_len);
int bcm_robo_rx_cos_rate_get(int unit, int cos, int* pps);
int bcm_robo_rx_cos_rate_set(int unit, int cos, int pps);
int bcm_robo_rx_free(int unit, void* buf);
int bcm_robo_rx_free_enqueue(int unit, void* buf);
int bcm_robo_rx_init(int unit);
int bcm_robo_rx_rate_get(int unit, int* pps);
int bcm_robo_rx_rate_set(int unit, int pps);
int bcm_robo_rx_register(int unit, const char* name, bcm_rx_cb_f callback, uint8_t priority, void* cookie,
                         uint32_t flags);
int bcm_robo_rx_start(int unit, bcm_rx_cfg_t* cfg);
int bcm_robo_rx_stop(int unit, bcm_rx_cfg_t* cfg);
int bcm_robo_rx_unregister(int unit, bcm_rx_cb_f callback, uint8_t priority);

// Counters of a unit's receive (for the diagnostic dump and tests).
struct bcm_rx_counters_t {
    int pkts;               // received
    int pkts_since_start;
    int pkts_done;          // given back to their chain: handled, owned or dropped
    int intr_invalid;       // invalid answers of interrupt callouts
    int no_handler;         // dropped: no thread callout
    int chan_not_running;
    int thread_not_running;
    int bad_dv;             // the DMA layer marked the vector bad
    int bad_len;            // length beyond the buffer or below an Ethernet header
    int chan_rpkt[BCM_RX_CHANNELS];
    int chan_dpkt[BCM_RX_CHANNELS];   // taken by "Discard"
    int chan_dbyte[BCM_RX_CHANNELS];
    int chan_mem_fail[BCM_RX_CHANNELS];
    int queue_drops[BCM_RX_COS];
};
int bcm_robo_rx_counters_get(int unit, bcm_rx_counters_t* counters);
// The refill of a token bucket: tokens added for `elapsed` microseconds at
// `rate` packets per second.
int bcm_rx_refill_tokens(uint32_t elapsed, int rate);

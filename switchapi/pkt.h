// Switch API: packet records. Every frame the CPU sends through the switch
// chip or receives from it travels in one bcm_pkt_t: a list of data blocks,
// where it goes or came from, and the bookkeeping of receive and transmit.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"

struct dv_t;

// One data block; a frame is the concatenation of its record's blocks.
struct bcm_pkt_blk_t {
    uint8_t* data;
    int len;
};

struct bcm_pkt_t;
typedef void (*bcm_pkt_cb_f)(int unit, bcm_pkt_t* pkt, void* cookie);

struct bcm_pkt_t {
    bcm_pkt_blk_t* data_blocks;
    uint8_t block_count;
    uint8_t unit;
    uint8_t cos;
    uint8_t prio;         // traffic class of a sent frame's CPU tag
    uint8_t dest_port;    // traced by send
    uint8_t dest_mod;     // selects the CPU-tag opcode of a directed send
    uint8_t opcode;       // 1 unicast, 2 broadcast (set by the logical-port layer)
    uint16_t len;
    uint16_t total_len;
    bcm_pbmp_t tx_pbmp;   // destination ports of a directed send; 0: the address table decides
    bcm_pbmp_t tx_upbmp;  // ports that send the frame untagged
    bcm_pbmp_t tx_upbmp_alt;
    uint32_t rx_opcode;
    uint8_t rx_unit;
    uint8_t rx_port;
    uint32_t reserved;
    bcm_pkt_cb_f call_back;  // non-null: the send is asynchronous
    uint32_t flags;
    int8_t dma_channel;
    bcm_pkt_blk_t inline_blk;
    // Receive only; users leave these alone.
    dv_t* _dv;
    int8_t _idx;
    bcm_pkt_t* _next;
    uint8_t* _rx_buf;  // the buffer as allocated; the frame starts 36 bytes in
    // The data that bcm_pkt_alloc allocated: the only data bcm_pkt_free frees.
    uint8_t* _alloc_data;
};

// Flag bits of bcm_pkt_t.flags.
enum : uint32_t {
    BCM_PKT_F_NO_VTAG = 0x4,       // no 802.1Q tag after the MAC addresses
    BCM_TX_CRC_FLD = 0xf0,         // 4-bit field
    BCM_TX_CRC_REGEN = 0x20,       // field value 2: the last 4 bytes are room for the FCS
    BCM_TX_NO_PAD = 0x100,
    BCM_TX_RAW = 0x200,            // blocks sent exactly as they are
    BCM_TX_5395_BIT23 = 0x400000,
};

// Offset of a received frame inside its buffer: the MAC's receive header and
// the management tag that the CPU-MAC path removes.
constexpr int BCM_RX_BUF_FRAME_OFFSET = 36;
// Any unit (bcm_pkt_alloc, bcm_pkt_rx_alloc).
constexpr int BCM_UNIT_ANY = -2;

int bcm_pkt_alloc(int unit, int size, uint32_t flags, bcm_pkt_t** pkt);
int bcm_pkt_blk_alloc(int unit, int count, int size, uint32_t flags, bcm_pkt_t*** pkt_array);
int bcm_pkt_blk_free(int unit, bcm_pkt_t** pkt_array, int count);
int bcm_pkt_clear(int unit, bcm_pkt_t* pkt, bcm_pkt_blk_t* blks, int blk_count, uint32_t flags, bcm_pkt_t** pkt_out);
int bcm_pkt_flags_init(int unit, bcm_pkt_t* pkt, uint32_t flags);
int bcm_pkt_flags_len_setup(int unit, bcm_pkt_t* pkt, int alloc_bytes, int payload_len, uint32_t flags);
int bcm_pkt_free(int unit, bcm_pkt_t* pkt);
int bcm_pkt_rx_alloc(int unit, int size, bcm_pkt_t** pkt);
int bcm_pkt_rx_free(int unit, bcm_pkt_t* pkt);
// Copies len bytes into the frame from byte offset on; the bytes copied.
int bcm_pkt_data_copy_in(bcm_pkt_t* pkt, int offset, const uint8_t* src, int len);

int bcm_robo_pkt_alloc(int unit, int size, uint32_t flags, bcm_pkt_t** pkt);
int bcm_robo_pkt_blk_alloc(int unit, int count, int size, uint32_t flags, bcm_pkt_t*** pkt_array);
int bcm_robo_pkt_blk_free(int unit, bcm_pkt_t** pkt_array, int count);
int bcm_robo_pkt_clear(int unit, bcm_pkt_t* pkt, bcm_pkt_blk_t* blks, int blk_count, uint32_t flags,
                       bcm_pkt_t** pkt_out);
int bcm_robo_pkt_flags_init(int unit, bcm_pkt_t* pkt, uint32_t flags);
int bcm_robo_pkt_flags_len_setup(int unit, bcm_pkt_t* pkt, int alloc_bytes, int payload_len, uint32_t flags);
int bcm_robo_pkt_free(int unit, bcm_pkt_t* pkt);
int bcm_robo_pkt_rx_alloc(int unit, int size, bcm_pkt_t** pkt);
int bcm_robo_pkt_rx_free(int unit, bcm_pkt_t* pkt);

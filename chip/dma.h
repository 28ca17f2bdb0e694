// DMA descriptor vectors: every packet between the switch API and the CPU
// MAC on the switch's management port travels in one. A DV is a list of
// buffers (descriptors) plus completion callbacks and user words; the switch
// API fills and starts it, the CPU-MAC path queues it to the MAC's DMA
// engine, which completes it through the callbacks.
#pragma once
#include <cstdint>

constexpr uint32_t DV_MAGIC_NUMBER = 0xBA5EBA11u;

// DV operations.
enum : int8_t { DV_NONE = 0, DV_TX = 1, DV_RX = 2 };

// Sizes of a transmit DV's own DMA buffers.
constexpr int DV_TX_HDR_BYTES = 22;
constexpr int DV_TX_CRC_BYTES = 8;

// dv_status bits.
enum : uint32_t {
    DV_STATUS_RX_DISABLED = 0x1,  // reception was off (the whole status)
    DV_STATUS_BAD_FRAME = 0x4,    // no good frame: dropped, untagged, wrong length, giant
};

// Debug flags of the DMA layer: dump transmit DVs when started, and their data.
enum : uint32_t { DK_DMA = 0x400, DK_PACKET = 0x1000 };

// One buffer of a DV.
struct dcb_t {
    dcb_t* next;     // next filled descriptor of the same DV, null for the last
    uint16_t len;    // bytes
    uint8_t* addr;   // buffer (DMA memory)
};

struct dv_t;
typedef void (*dv_done_f)(int unit, dv_t* dv);
typedef void (*dv_packet_f)(int unit, dv_t* dv, dcb_t* dcb);

struct dv_t {
    dv_t* dv_next;           // CPU-MAC queue link
    int dv_unit;
    uint32_t dv_magic;       // DV_MAGIC_NUMBER while allocated
    int8_t dv_op;            // DV_TX, DV_RX
    uint32_t dv_status;      // 0: good
    uint16_t dv_bytes;       // sum of the descriptor lengths; received length
    int16_t dv_cnt;          // descriptors allocated
    int16_t dv_vcnt;         // descriptors filled
    int16_t dv_next_desc;    // next descriptor the DMA engine takes
    uint32_t dv_rx_tag;      // received management tag word
    dv_done_f dv_on_done;
    dv_packet_f dv_on_packet;
    uint64_t dv_user[4];     // the owner's words (pointer or small integer)
    uint8_t* dv_tx_hdr;      // DV_TX_HDR_BYTES of DMA memory (transmit only)
    uint8_t* dv_tx_crc;      // DV_TX_CRC_BYTES of DMA memory (transmit only)
    dcb_t* dv_dcb;           // dv_cnt descriptors
};

// User words hold pointers as 64-bit values.
inline uint64_t DV_USER_PTR(void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
inline void* DV_USER_TO_PTR(uint64_t w) { return reinterpret_cast<void*>(static_cast<uintptr_t>(w)); }
// The receive side's count of removed VLAN-tag bytes (0 or 4): low byte of user word 4.
inline uint8_t DV_RX_VTAG_BYTES(const dv_t* dv) { return static_cast<uint8_t>(dv->dv_user[3] & 0xFF); }

dv_t* soc_dma_dv_alloc(int unit, int op, int count);
void soc_dma_dv_free(int unit, dv_t* dv);
void soc_dma_dv_reset(int op, dv_t* dv);
int soc_dma_desc_add(dv_t* dv, uint8_t* addr, uint16_t len);  // descriptors still free
int soc_dma_start(int unit, dv_t* dv);
int soc_dma_wait(int unit, dv_t* dv);  // 0, -2 (no semaphore), -9 (the wait failed)
int soc_dma_rx_enable(int unit);
int soc_dma_rx_disable(int unit);
void soc_dma_dump_dv(int unit, const char* prefix, dv_t* dv);
void soc_dma_dump_data(const char* prefix, const uint8_t* data, int length);

// Frame check sequence of the DV's filled descriptors; skip_tag jumps over a
// 6-byte management tag (EtherType 0x8874) after the two MAC addresses.
uint32_t soc_robo_frame_crc(const dv_t* dv, int skip_tag);

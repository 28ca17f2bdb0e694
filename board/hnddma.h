// The DMA engine of a 10/100 Ethernet core: one transmit and one receive
// descriptor ring in memory, driven through the core's eight DMA registers.
//
// Two users keep one engine each ("eth0" with OS packets, the switch
// drivers' CPU MAC with DMA descriptor vectors). What differs between them is
// the copy record `dma_copy` they attach with: how registers and memory are
// reached, what a unit of transfer is, and how strict the engine is.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr unsigned MAXDD = 512;           // largest ring
constexpr uint32_t DMA_RING_BYTES = 8192; // allocated per ring, aligned up to 4 KB inside

// Descriptor control bits.
constexpr uint32_t CTRL_BC_MASK = 0x1FFF;
constexpr uint32_t CTRL_EOT = 1u << 28, CTRL_IOC = 1u << 29, CTRL_EOF = 1u << 30, CTRL_SOF = 1u << 31;

// DMA register offsets from the engine's register base.
enum : uint32_t {
    DMA_XMTCONTROL = 0x00, DMA_XMTADDR = 0x04, DMA_XMTPTR = 0x08, DMA_XMTSTATUS = 0x0C,
    DMA_RCVCONTROL = 0x10, DMA_RCVADDR = 0x14, DMA_RCVPTR = 0x18, DMA_RCVSTATUS = 0x1C,
};
constexpr uint32_t XS_CD_MASK = 0xFFF, XS_XS_MASK = 0xF000, XS_XS_DISABLED = 0, XS_XS_ACTIVE = 0x1000,
                   XS_XS_IDLE = 0x2000, XS_XS_STOPPED = 0x3000;
constexpr uint32_t XC_XE = 0x1, XC_SE = 0x2, XC_LE = 0x4, RC_RE = 0x1;

// A unit of transfer: an OS packet chain ("eth0") or a DMA descriptor
// vector (the switch drivers' CPU MAC). `osh` is the engine's OS handle.
struct dma_unit_ops {
    // Walks the buffers of a frame: *cursor starts null; false when the
    // frame has no further buffer.
    bool (*tx_buffer)(void* osh, void* p, void** cursor, uint8_t** data, uint32_t* len);
    void (*tx_done)(void* osh, void* p);  // a transmit unit is finished (freed or completed)
    // A receive unit with a buffer of the engine's buffer size; null: none.
    void* (*rx_get)(void* osh, uint32_t size, uint8_t** data);
    uint8_t* (*rx_data)(void* osh, void* p);
    void (*rx_set_len)(void* osh, void* p, uint32_t len);
    void (*rx_drop)(void* osh, void* p);  // a receive unit carries no good frame
};

// What one copy of the engine is made of. `drv` is the engine's driver
// handle (the bus device; the switch copy: its configuration-manager unit).
struct dma_copy {
    const char* file;        // source name in assertion messages ("hnddma.c")
    bool strict;             // the switch drivers' copy: assertions instead of tolerance
    bool messages;           // "eth0" copy: prints "dma cannot be stopped" and friends
    uint32_t reclaimed_addr; // written into a taken-back descriptor's address
    // Register access at a CPU address (engine register base + offset).
    uint32_t (*reg_read)(void* drv, uint32_t addr);
    void (*reg_write)(void* drv, uint32_t addr, uint32_t value);
    // The engine record and the rings.
    void* (*alloc)(size_t size);
    void (*free)(void* p);
    void* (*ring_alloc)(void* drv, size_t size);
    void (*ring_free)(void* drv, void* p, size_t size);
    uint32_t (*virt_to_phys)(void* drv, const void* p);
    void (*flush)(void* drv, const void* p, size_t len);       // before the hardware reads a buffer
    void (*invalidate)(void* drv, const void* p, size_t len);  // before the CPU reads what it wrote
    void (*delay_us)(unsigned us);
    dma_unit_ops unit;
    void (*print)(const char* text);
    void (*assert_fail)(const char* expr, const char* file, int line);
};

struct hnddma_t {
    int rxgiants, rxnobuf, txnodesc;
    int rxrunts;  // received lengths too short for an Ethernet header
    uint32_t* msg_level;
    uint32_t default_msglevel;
    char name[8];
    void* drv;
    void* osh;
    uint32_t regs;
    uint8_t* txd;
    uint32_t txin, txout;
    int txavail;
    void* txp[MAXDD];
    uint32_t txdpa, txdalign;
    uint8_t* rxd;
    uint32_t rxin, rxout;
    void* rxp[MAXDD];
    uint32_t rxdpa, rxdalign;
    uint32_t ntxd, nrxd, rxbufsize, nrxpost, rxoffset, ddoffset, dataoffset;
    void* txd_mem;
    void* rxd_mem;
    const dma_copy* copy;
};

hnddma_t* dma_engine_attach(const dma_copy* copy, void* drv, void* osh, const char* name, uint32_t regs,
                            unsigned ntxd, unsigned nrxd, unsigned rxbufsize, unsigned nrxpost,
                            unsigned rxoffset, uint32_t ddoffset, uint32_t dataoffset, uint32_t* msg_level);
void dma_engine_detach(hnddma_t* di);
void dma_txreset(hnddma_t* di);
void dma_rxreset(hnddma_t* di);
void dma_tx_init(hnddma_t* di);
void dma_rx_init(hnddma_t* di);
void dma_rx_enable(hnddma_t* di);
int dma_txfast(hnddma_t* di, void* p, uint32_t coreflags);
void dma_tx_reclaim(hnddma_t* di, bool force);
void* dma_tx_take_done(hnddma_t* di, bool force);
void* dma_rx(hnddma_t* di);
void dma_rxfill(hnddma_t* di);
void dma_rx_reclaim(hnddma_t* di);
void* dma_rx_take_done(hnddma_t* di, bool force);
void* dma_var_get(hnddma_t* di, const char* name);

// The switch drivers' copy only.
bool dma_soc_txenabled(hnddma_t* di);
bool dma_soc_rxenabled(hnddma_t* di);
void dma_tx_suspend(hnddma_t* di);
void dma_tx_resume(hnddma_t* di);
bool dma_tx_is_suspended(hnddma_t* di);
bool dma_tx_is_stopped(hnddma_t* di);
bool dma_rx_is_stopped(hnddma_t* di);
void dma_tx_loopback_enable(hnddma_t* di);
// Appends the engine's state to buf (size bytes, always terminated).
void dma_state_dump(hnddma_t* di, char* buf, size_t size);
void dma_rx_rebuild(hnddma_t* di);

// Appends formatted text to a terminated buffer of `size` bytes, cutting
// what does not fit (dump helpers of both layers).
void et_appendf(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Free transmit descriptors of a ring (one is always left empty).
inline int dma_txavail_of(uint32_t ntxd, uint32_t txin, uint32_t txout) {
    return static_cast<int>(ntxd - ((txout - txin) & (ntxd - 1)) - 1);
}

// One 10/100 Ethernet core of the system-on-chip: MAC registers, address
// CAM, MDIO with one PHY, MIB counters that clear when read, and the DMA
// engine that walks the descriptor rings in SDRAM by physical address.
//
// The core's "wire" carries whole frames without FCS: transmitted frames go
// to the wire callback, received ones come in through deliver(). The
// hardware adds the FCS: a received frame is written with 4 FCS bytes after
// it and the receive header counts them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sim/device.h"
#include "sim/sdram.h"

namespace sim {

// An MII PHY: registers 0-31, link state set by whatever is at the other end.
class MdioPhy {
public:
    MdioPhy();
    uint16_t read(unsigned reg) const;
    void write(unsigned reg, uint16_t value);
    // Link partner's abilities (register 5 layout) while the link is up.
    void set_link(bool up, uint16_t partner_abilities = 0x45E1);
    bool link() const { return link_; }
    void power_on();

    static constexpr uint16_t kId1 = 0x0022, kId2 = 0x5521;

private:
    std::array<uint16_t, 32> regs_{};
    bool link_ = false;
    uint16_t partner_ = 0;
};

class EthCore : public Device {
public:
    // Register offsets inside the core window.
    enum : uint32_t {
        kDevControl = 0x000, kBistStatus = 0x00C, kWakeupLength = 0x010,
        kIntStatus = 0x020, kIntMask = 0x024, kGpTimer = 0x028,
        kEmacControl = 0x0A8, kEmacFlowControl = 0x0AC, kIntRecvLazy = 0x100,
        kXmtControl = 0x200, kXmtAddr = 0x204, kXmtPtr = 0x208, kXmtStatus = 0x20C,
        kRcvControl = 0x210, kRcvAddr = 0x214, kRcvPtr = 0x218, kRcvStatus = 0x21C,
        kRxConfig = 0x400, kRxMaxLength = 0x404, kTxMaxLength = 0x408,
        kMdioControl = 0x410, kMdioData = 0x414, kEmacIntStatus = 0x41C,
        kCamDataLo = 0x420, kCamDataHi = 0x424, kCamControl = 0x428,
        kEnetControl = 0x42C, kTxControl = 0x430, kTxWatermark = 0x434, kMibControl = 0x438,
        kMibTx = 0x500, kMibRx = 0x580,
    };
    // Interrupt status bits.
    enum : uint32_t {
        kIntTimer = 0x80, kIntDescErr = 0x400, kIntDataErr = 0x800, kIntDescProto = 0x1000,
        kIntRxUnderflow = 0x2000, kIntRxOverflow = 0x4000, kIntTxUnderflow = 0x8000,
        kIntRx = 0x10000, kIntTx = 0x01000000,
    };
    // MIB counter indexes (word offsets from kMibTx / kMibRx).
    enum : unsigned {
        kGoodOctets = 0, kGoodPkts, kOctets, kPkts, kBroadcast, kMulticast,
        kLen64, kLen65, kLen128, kLen256, kLen512, kLen1024,
        kTxJabber = 12, kTxOversize, kTxFragment, kTxUnderrun,
        kRxJabber = 12, kRxOversize, kRxFragment, kRxMissed,
    };
    static constexpr unsigned kCamEntries = 64;
    static constexpr uint32_t kCoreCode = 0x806;

    // core_index: backplane window (0x18000000 + index * 0x1000), whose
    // backplane registers (0xF00 up) the backplane models; irq_vector: the
    // CPU interrupt line the core raises (negative: none).
    EthCore(unsigned core_index, int irq_vector, unsigned phy_addr, Sdram& sdram);
    ~EthCore() override;

    uint32_t read(uint32_t off, unsigned width) override;
    void write(uint32_t off, unsigned width, uint32_t value) override;

    uint32_t window_base() const { return 0x18000000u + core_index_ * 0x1000u; }
    unsigned phy_addr() const { return phy_addr_; }

    // The wire. The callback runs in the thread that started the transmit,
    // with no lock of the core held.
    void set_wire(std::function<void(const uint8_t* frame, size_t len)> tx);
    // A frame arrives from the wire; false when the core did not take it.
    bool deliver(const uint8_t* frame, size_t len);

    MdioPhy& phy() { return phy_; }
    // The backplane put the core into reset: MAC, CAM, counters and DMA
    // engine go back to their power-on state (the external PHY keeps its).
    void core_reset();
    // Holds the transmit engine (descriptors stay with the hardware) until
    // released; lets tests see the ring while frames are in flight.
    void hold_tx(bool hold);

    // Test views, without the side effects of a register read.
    uint32_t peek(uint32_t off);
    bool cam_entry(unsigned index, std::array<uint8_t, 6>* mac);
    std::vector<uint32_t> mdio_log();  // every mdiodata word written

private:
    void reset_registers();
    void update_irq();
    bool read_desc(uint32_t ring, unsigned index, uint32_t* ctrl, uint32_t* addr) const;
    void run_tx(std::vector<std::vector<uint8_t>>* out);
    // Hands transmitted frames to the wire, or back to receive in loopback.
    void send(const std::vector<std::vector<uint8_t>>& frames);
    bool accept(const uint8_t* frame, size_t len) const;
    void count(unsigned base, const uint8_t* frame, size_t len_with_fcs);
    void mdio(uint32_t word);

    const unsigned core_index_;
    const int irq_vector_;
    const unsigned phy_addr_;
    Sdram& sdram_;

    std::recursive_mutex mu_;
    std::array<uint32_t, 0x1000 / 4> regs_{};
    std::array<uint32_t, 64> mib_{};  // 0x500-0x5FC
    std::array<uint64_t, kCamEntries> cam_{};  // bit 48: valid
    MdioPhy phy_;
    unsigned txcur_ = 0, rxcur_ = 0;
    bool tx_stopped_ = false, rx_stopped_ = false;
    bool hold_tx_ = false;
    std::vector<uint8_t> txframe_;
    // Receive scratch: the frame as written to memory and the descriptors it takes.
    struct RxPiece {
        uint32_t addr, size;
    };
    std::vector<uint8_t> rx_frame_;
    std::vector<RxPiece> rx_pieces_;
    std::vector<uint32_t> mdio_log_;
    std::function<void(const uint8_t*, size_t)> wire_;
};

}  // namespace sim

// The system-on-chip's on-chip backplane: one 4 KB register window per core
// at physical 0x18000000 + index * 0x1000. The top 256 bytes of every window
// are the backplane agent's own registers (identity, reset and clock state,
// errors, address decoding); below them sit the core's own registers.
//
// Cores of this board (index: code, what):
//   0: 0x800 common core (chip id 0x4704, GPIO, watchdog, clocks, UARTs,
//            external-bus configuration)
//   1: 0x806 Ethernet core 0 ("eth0"), CPU interrupt line 2
//   2: 0x806 Ethernet core 1 (wired to the switch chip's management port),
//            CPU interrupt line 3
//   3: 0x804 PCI bridge (its configuration window at physical 0x0C000000
//            reaches a real PCI bus on which nothing answers: reads fault)
//   4: 0x816 MIPS CPU core (routes backplane flags to CPU interrupt lines)
//   5: 0x80F SDRAM controller (delay-line taps for calibration)
// CPU interrupt line n (1-4) is the kernel's interrupt vector n.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "sim/device.h"

namespace sim {

class Board;

// Backplane agent registers (offsets inside a core window).
enum : uint32_t {
    SB_CPU_FLAG_SELECT = 0xF08,
    SB_FLAG_STATUS = 0xF18,
    SB_ADMATCH3 = 0xF60,
    SB_ADMATCH2 = 0xF68,
    SB_ADMATCH1 = 0xF70,
    SB_INITIATOR_STATE = 0xF90,
    SB_INTVEC = 0xF94,
    SB_STATE_LOW = 0xF98,
    SB_STATE_HIGH = 0xF9C,
    SB_INIT_CONFIG_LOW = 0xFA8,
    SB_ADMATCH0 = 0xFB0,
    SB_ID_LOW = 0xFF8,
    SB_ID_HIGH = 0xFFC,
};

struct CoreDesc {
    uint16_t code;
    uint8_t rev;
    uint8_t flag;          // backplane interrupt flag number
    uint32_t extra_base;   // first extra address range (0: none)
    uint32_t extra_size;   // its size, a power of two
};

// One core's window: backplane registers plus the core's own registers,
// which a device model can take over (set_device) or which answer from a
// plain register store.
class CoreWindow : public Device {
public:
    CoreWindow(unsigned index, const CoreDesc& desc);

    uint32_t read(uint32_t off, unsigned width) override;
    void write(uint32_t off, unsigned width, uint32_t value) override;

    // Backplane agent registers (0xF00-0xFFF).
    bool agent_read(uint32_t off, uint32_t* value);
    bool agent_write(uint32_t off, uint32_t value);

    // The core's own registers (offsets below 0xF00) go to dev from now on;
    // nullptr returns them to the plain store. on_reset runs whenever the
    // core is put into reset through state_low (a reset clears the core).
    void set_device(Device* dev, std::function<void()> on_reset = nullptr) {
        dev_ = dev;
        on_reset_ = dev ? std::move(on_reset) : nullptr;
    }
    // Plain store access for tests and for cores without a model.
    uint32_t reg(uint32_t off) const { return store_[(off & 0xFFF) / 4]; }
    void set_reg(uint32_t off, uint32_t v) { store_[(off & 0xFFF) / 4] = v; }

    unsigned index() const { return index_; }
    const CoreDesc& desc() const { return desc_; }
    // Test hook: the core keeps answering busy.
    void set_stuck_busy(bool on) { stuck_busy_ = on; }

protected:
    uint32_t store_read(uint32_t off, unsigned width);
    void store_write(uint32_t off, unsigned width, uint32_t value);

private:
    unsigned index_;
    CoreDesc desc_;
    std::mutex mu_;
    std::array<uint32_t, 0x400> store_{};
    Device* dev_ = nullptr;
    std::function<void()> on_reset_;
    std::atomic<bool> stuck_busy_{false};
};

// The SDRAM controller: the delay-line tap count the calibration reads at
// 0x30; every other register is a store.
class SdramController : public CoreWindow {
public:
    SdramController(unsigned index, const CoreDesc& desc) : CoreWindow(index, desc) {}
    uint32_t read(uint32_t off, unsigned width) override;
    void set_taps(uint32_t taps) { taps_ = taps; }

private:
    std::atomic<uint32_t> taps_{4};
};

// The PCI bridge's configuration window onto the real PCI bus: nothing is
// plugged in, so every read ends in a bus error and writes vanish.
class PciConfigWindow : public Device {
public:
    static constexpr uint32_t kBase = 0x0C000000u, kSize = 0x04000000u;
    uint32_t read(uint32_t off, unsigned width) override;
    void write(uint32_t, unsigned, uint32_t) override {}
};

class Backplane {
public:
    enum : unsigned { kCommon = 0, kEnet0 = 1, kEnet1 = 2, kPci = 3, kMips = 4, kSdram = 5, kNumCores = 6 };
    static constexpr uint32_t kWindowBase = 0x18000000u;
    static constexpr uint32_t kChipId = 0x4704, kChipRev = 0, kChipPkg = 0;
    static constexpr uint8_t kCommonRev = 4;  // revision 4 reports the core count in the chip id

    explicit Backplane(Board& board);
    ~Backplane();

    // Window of core i; index kCommon answers through the common core.
    CoreWindow& core(unsigned i) { return *cores_[i]; }
    SdramController& sdram_controller() { return static_cast<SdramController&>(*cores_[kSdram]); }
    // A device model for the core's own registers (the Ethernet cores'),
    // and what a reset of the core does to it.
    void set_core_device(unsigned i, Device* dev, std::function<void()> on_reset = nullptr) {
        cores_[i]->set_device(dev, std::move(on_reset));
    }

    // Common-core register store (chip id, capabilities, clocks, UARTs,
    // external-bus configuration) for tests.
    uint32_t common_reg(uint32_t off) { return cores_[kCommon]->reg(off); }
    void set_common_reg(uint32_t off, uint32_t v) { cores_[kCommon]->set_reg(off, v); }

private:
    Board& board_;
    std::array<std::unique_ptr<CoreWindow>, kNumCores> cores_;
    PciConfigWindow pci_cfg_;
};

}  // namespace sim

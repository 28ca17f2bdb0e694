#include "sim/backplane.h"

#include "platform/hw.h"
#include "sim/board.h"

namespace sim {

namespace {
constexpr uint16_t kVendorBroadcomBackplane = 0x4243;  // "BC"

// Address-match word of a range: type 0 for the 4 KB window, type 2 for
// larger, 64 KB-aligned ranges; the size is encoded as log2(size) - 1.
uint32_t admatch(uint32_t base, uint32_t size, bool window) {
    unsigned lg = 0;
    while ((1u << lg) < size) ++lg;
    return window ? ((base & 0xFFFFFF00u) | ((lg - 1) << 3)) : ((base & 0xFFFF0000u) | ((lg - 1) << 3) | 2);
}

// Registers of the common core's window that the common core itself
// models (GPIO lines and watchdog); the rest answer from the plain store.
bool common_core_models(uint32_t off) {
    return off == CommonCore::kGpioIn || off == CommonCore::kGpioOut || off == CommonCore::kGpioOutEn ||
           off == CommonCore::kWatchdog;
}

constexpr CoreDesc kCores[Backplane::kNumCores] = {
    {0x800, Backplane::kCommonRev, 0, 0, 0},
    {0x806, 4, 1, 0, 0},
    {0x806, 4, 2, 0, 0},
    {0x804, 5, 4, 0x08000000u, 0x04000000u},  // PCI memory space behind the bridge
    {0x816, 1, 5, 0, 0},
    {0x80F, 0, 6, 0x00000000u, 0x02000000u},  // the SDRAM it drives
};
}  // namespace

CoreWindow::CoreWindow(unsigned index, const CoreDesc& desc) : index_(index), desc_(desc) {
    uint32_t base = Backplane::kWindowBase + index * 0x1000u;
    set_reg(SB_ADMATCH0, admatch(base, 0x1000, true));
    if (desc.extra_size) set_reg(SB_ADMATCH1, admatch(desc.extra_base, desc.extra_size, false));
    set_reg(SB_FLAG_STATUS, desc.flag);
    set_reg(SB_STATE_LOW, 0x10000);  // out of reset, clock running
    set_reg(SB_ID_LOW, desc.extra_size ? (1u << 3) : 0);
    set_reg(SB_ID_HIGH, (uint32_t(kVendorBroadcomBackplane) << 16) | (uint32_t(desc.code) << 4) | (desc.rev & 0xF));
}

uint32_t CoreWindow::store_read(uint32_t off, unsigned width) {
    std::lock_guard<std::mutex> g(mu_);
    off &= 0xFFF;
    uint32_t v = 0;
    for (unsigned i = 0; i < width && off + i < 0x1000; ++i) {
        uint32_t a = off + i;
        v |= ((store_[a / 4] >> (8 * (a % 4))) & 0xFF) << (8 * i);
    }
    return v;
}

void CoreWindow::store_write(uint32_t off, unsigned width, uint32_t value) {
    std::lock_guard<std::mutex> g(mu_);
    off &= 0xFFF;
    for (unsigned i = 0; i < width && off + i < 0x1000; ++i) {
        uint32_t a = off + i;
        uint32_t sh = 8 * (a % 4);
        store_[a / 4] = (store_[a / 4] & ~(0xFFu << sh)) | (((value >> (8 * i)) & 0xFF) << sh);
    }
}

bool CoreWindow::agent_read(uint32_t off, uint32_t* value) {
    if (off < 0xF00) return false;
    uint32_t v = store_read(off & ~3u, 4);
    if ((off & ~3u) == SB_STATE_HIGH && stuck_busy_) v |= 0x4;
    *value = v >> (8 * (off & 3));
    return true;
}

bool CoreWindow::agent_write(uint32_t off, uint32_t value) {
    if (off < 0xF00) return false;
    switch (off & ~3u) {
        case SB_ID_LOW:
        case SB_ID_HIGH:
        case SB_FLAG_STATUS:
        case SB_ADMATCH0:
        case SB_ADMATCH1:
        case SB_ADMATCH2:
        case SB_ADMATCH3:
            return true;  // read-only identity and decoding
        default:
            break;
    }
    store_write(off, 4 - (off & 3), value);
    return true;
}

uint32_t CoreWindow::read(uint32_t off, unsigned width) {
    uint32_t v = 0;
    if (agent_read(off, &v)) return v;
    if (dev_) return dev_->read(off, width);
    return store_read(off, width);
}

void CoreWindow::write(uint32_t off, unsigned width, uint32_t value) {
    if (agent_write(off, value)) {
        if (off == SB_STATE_LOW && (value & 0x1) && on_reset_) on_reset_();
        return;
    }
    if (dev_) {
        dev_->write(off, width, value);
        return;
    }
    store_write(off, width, value);
}

uint32_t SdramController::read(uint32_t off, unsigned width) {
    // Bits 7-1 of the delay register report the taps of the delay line.
    if (off == 0x30) return (taps_ & 0x7F) << 1;
    return CoreWindow::read(off, width);
}

uint32_t PciConfigWindow::read(uint32_t, unsigned width) {
    plat_bus_fault();
    return width_mask(width);
}

Backplane::Backplane(Board& board) : board_(board) {
    for (unsigned i = 0; i < kNumCores; ++i) {
        if (i == kSdram)
            cores_[i] = std::make_unique<SdramController>(i, kCores[i]);
        else
            cores_[i] = std::make_unique<CoreWindow>(i, kCores[i]);
    }
    // Common core: chip id, capabilities (two UARTs on the internal clock,
    // PLL type 0x10000), clock N and M words for a 528 MHz PLL, a 132 MHz
    // backplane and an 88 MHz UART clock.
    CoreWindow& cc = *cores_[kCommon];
    cc.set_reg(0x00, kChipId | (kChipRev << 16) | (kChipPkg << 20) | (uint32_t(kNumCores) << 24));
    cc.set_reg(0x04, 0x00010000u | 0x8 | 0x2);
    cc.set_reg(0x90, 0x00000602u);
    cc.set_reg(0x94, 0x04000005u);
    cc.set_reg(0x9C, 0x04000011u);
    for (uint32_t u = 0x300; u <= 0x400; u += 0x100) cc.set_reg(u + 4, 0x60u << 8);  // line status: transmitter empty

    CommonCore& common = board_.common();
    common.extra_read = [this](uint32_t off, unsigned width, uint32_t* v) {
        if (common_core_models(off)) return false;
        *v = cores_[kCommon]->read(off, width);
        return true;
    };
    common.extra_write = [this](uint32_t off, unsigned width, uint32_t v) {
        if (common_core_models(off)) return false;
        cores_[kCommon]->write(off, width, v);
        return true;
    };
    for (unsigned i = 1; i < kNumCores; ++i) board_.bus().map(kWindowBase + i * 0x1000u, 0x1000, cores_[i].get());
    board_.bus().map(PciConfigWindow::kBase, PciConfigWindow::kSize, &pci_cfg_);
}

Backplane::~Backplane() {
    board_.common().extra_read = nullptr;
    board_.common().extra_write = nullptr;
    for (unsigned i = 1; i < kNumCores; ++i) board_.bus().unmap(cores_[i].get());
    board_.bus().unmap(&pci_cfg_);
}

}  // namespace sim

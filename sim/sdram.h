// The board's SDRAM: host memory standing for physical 0..size-1, which
// devices read and write by physical address as DMA does.
#pragma once
#include <cstring>
#include <memory>

#include "sim/device.h"

namespace sim {

class Sdram : public Device {
public:
    static constexpr uint32_t kSize = 32u << 20;
    Sdram() : mem_(new uint8_t[kSize]()) {}
    uint8_t* data() { return mem_.get(); }
    uint32_t size() const { return kSize; }
    // DMA helpers for devices: false when the range leaves SDRAM.
    bool dma_read(uint32_t phys, void* dst, size_t len) const {
        if (phys >= kSize || len > kSize - phys) return false;
        std::memcpy(dst, mem_.get() + phys, len);
        return true;
    }
    bool dma_write(uint32_t phys, const void* src, size_t len) {
        if (phys >= kSize || len > kSize - phys) return false;
        std::memcpy(mem_.get() + phys, src, len);
        return true;
    }
    uint32_t read(uint32_t off, unsigned width) override {
        uint32_t v = 0;
        if (off < kSize && width <= kSize - off) std::memcpy(&v, mem_.get() + off, width);  // little-endian host
        return v;
    }
    void write(uint32_t off, unsigned width, uint32_t value) override {
        if (off < kSize && width <= kSize - off) std::memcpy(mem_.get() + off, &value, width);
    }

private:
    std::unique_ptr<uint8_t[]> mem_;
};

}  // namespace sim

// A device on the simulated board's physical bus.
#pragma once
#include <cstdint>

namespace sim {

class Device {
public:
    virtual ~Device() = default;
    // offset is relative to the window the device is mapped at; width 1, 2 or 4.
    virtual uint32_t read(uint32_t offset, unsigned width) = 0;
    virtual void write(uint32_t offset, unsigned width, uint32_t value) = 0;
};

// Values as wide as an access, for devices that hold registers as words.
inline uint32_t width_mask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : ((1u << (8 * width)) - 1); }

}  // namespace sim

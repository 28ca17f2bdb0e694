// Routes a physical address to the device mapped there.
#pragma once
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "sim/device.h"

namespace sim {

class AddressSpace {
public:
    // Maps [base, base + size) to dev; later maps take precedence over earlier
    // overlapping ones (a core window inside a larger region).
    void map(uint32_t base, uint32_t size, Device* dev);
    void unmap(Device* dev);
    // Nothing answers an unmapped address: reads float high.
    uint32_t read(uint32_t phys, unsigned width);
    void write(uint32_t phys, unsigned width, uint32_t value);
    // Device mapped at phys and its window base, or nullptr.
    Device* find(uint32_t phys, uint32_t* base = nullptr);

private:
    struct Window {
        uint32_t base, size;
        Device* dev;
    };
    std::shared_mutex mu_;
    std::vector<Window> windows_;
};

}  // namespace sim

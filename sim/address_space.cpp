/*
 * Routes bus accesses through a window list searched newest first; the shared lock is released
 * before the device's own handler runs.
 */
#include "sim/address_space.h"

#include <algorithm>

namespace sim {

void AddressSpace::map(uint32_t base, uint32_t size, Device* dev) {
    std::unique_lock lk(mu_);
    // Inserting at the front gives later maps precedence, as find() stops at the first match.
    windows_.insert(windows_.begin(), Window{base, size, dev});
}

void AddressSpace::unmap(Device* dev) {
    std::unique_lock lk(mu_);
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [dev](const Window& w) { return w.dev == dev; }),
                   windows_.end());
}

Device* AddressSpace::find(uint32_t phys, uint32_t* base) {
    std::shared_lock lk(mu_);
    for (auto& w : windows_) {
        // Subtracting avoids base + size, which wraps to 0 for 0xFFFFF000 + 0x1000.
        if (phys >= w.base && phys - w.base < w.size) {
            if (base) *base = w.base;
            return w.dev;
        }
    }
    return nullptr;
}

uint32_t AddressSpace::read(uint32_t phys, unsigned width) {
    uint32_t base = 0;
    Device* d = find(phys, &base);
    if (!d) return width_mask(width);
    // Devices may return excess high bits, as CoreWindow::agent_read does for narrow reads.
    return d->read(phys - base, width) & width_mask(width);
}

void AddressSpace::write(uint32_t phys, unsigned width, uint32_t value) {
    uint32_t base = 0;
    Device* d = find(phys, &base);
    if (d) d->write(phys - base, width, value & width_mask(width));
}

}  // namespace sim

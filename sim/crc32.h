// The Ethernet frame check sequence (CRC-32, reflected, polynomial
// 0xEDB88320), as the simulated MACs compute it on the wire.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

inline uint32_t crc32_ieee(const uint8_t* p, size_t n) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace sim

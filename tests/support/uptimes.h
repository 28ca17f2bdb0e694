// Uptimes at which a board's clock has been seen to go wrong, for tests that
// start the clock late (plat_clock_start_at, SWFW_CLOCK_START_US): the
// far-ahead bound of a wait, the signed and unsigned 32-bit microsecond
// counters, the 32-bit millisecond counter, and weeks of uptime. The first
// row is a fresh start, the control.
#pragma once
#include <cstdint>
#include <ostream>

namespace testsupport {

struct Uptime {
    const char* name;
    uint64_t us;
};

inline constexpr Uptime kUptimes[] = {
    {"fresh", 0},
    {"1000 s", 1000ull * 1000000},
    {"2^31 us", 1ull << 31},
    {"2^32 us", 1ull << 32},
    {"2^32 ms", (1ull << 32) * 1000},
    {"50 days", 50ull * 86400 * 1000000},
};

inline void PrintTo(const Uptime& u, std::ostream* os) { *os << u.name; }

}  // namespace testsupport

// Membership strings of the VLAN commands: any bytes, as long or as short as
// they come, on boards of any port count up to the masks' 64. The masks
// always nest (untagged in members in the board's ports) and the bitmaps
// hold the same ports.
#include <cstdint>
#include <vector>

#include "cli/xc_vlan.h"
#include "core/board_info.h"
#include "managers/uport_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    board_info.uport_count = data[0] % 65;
    // Terminated where the input ends; an early NUL ends it sooner.
    std::vector<char> text(data + 1, data + size);
    text.push_back(0);
    uint64_t m = 0, u = 0, all = 0;
    vlan_cli_array_to_masks(text.data(), &m, &u, &all);
    if ((u & ~m) || (m & ~all)) __builtin_trap();
    const int n = board_info.uport_count;
    if (all != (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1)) __builtin_trap();
    upbmp mb{}, ub{};
    if (upbmp_alloc(&mb, n) != 0 || upbmp_alloc(&ub, n) != 0) __builtin_trap();
    vlan_cli_array_to_upbmps(text.data(), &mb, &ub);
    for (int p = 1; p <= n; ++p) {
        const bool member = (m >> (p - 1)) & 1, untagged = (u >> (p - 1)) & 1;
        if (member != (upbmp_test(&mb, p) == 1) || untagged != (upbmp_test(&ub, p) == 1)) __builtin_trap();
    }
    upbmp_free(&mb);
    upbmp_free(&ub);
    return 0;
}

// IGMP snooping's receive path as the receive callback runs it after the
// port mapping, with the engine on and no switch behind it: the first byte
// picks the ingress user port, the second the proxy and querier switches
// and how many one-second ticks follow the frame; the rest is the frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/board_probe.h"
#include "managers/managers.h"
#include "protocols/igmpsnoop/igmpsnoop_internal.h"

namespace {
bool started = false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) {
        board_info_fill(board_record_for_class(CHIP_CLASS_BCM5324));
        trunkmgr_init();
        vyx_vlanmgr_init();
        igmpsnoop_init();
        if (igmpsnoop_enable_set(1) != 0) std::abort();
        started = true;
    }
    if (size < 2 || size > 2048) return 0;
    const int ingress = 1 + data[0] % 26;
    igmpsnoop_param_set(IGMPSNOOP_PARAM_PROXY, data[1] & 1);
    igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERIER, (data[1] >> 1) & 1);
    // A copy of exactly the frame's bytes, so reading past them is caught
    // (no unit is attached: nothing is sent from it).
    std::vector<uint8_t> frame(data + 2, data + size);
    const int rv = igmpsnoop_rx_frame(frame.data(), int(frame.size()), ingress);
    if (frame.empty() ? rv != 1 : rv != 1 && rv != 2) std::abort();
    for (int t = 0; t < (data[1] >> 2); ++t) {
        igmpsnoop_tick(nullptr, nullptr);
        igmpsnoop_proxy_timer(nullptr, nullptr);
    }
    // Invariants: at most 128 groups, and every pending leave is on the list.
    if (igmpsnoop_group_count() > 128) std::abort();
    igmp_guard g;
    int listed = 0, used = 0;
    for (uint8_t k = igmp.leaveHead; k < IGMP_LEAVES && listed <= IGMP_LEAVES; k = igmp.leaves[k].next) ++listed;
    for (const igmp_leave& l : igmp.leaves) used += l.group != 0;
    if (listed != used) std::abort();
    return 0;
}

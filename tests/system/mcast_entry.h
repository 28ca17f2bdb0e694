// The user ports of the chip's multicast entry of a group MAC in a VLAN, as
// the switch API reads it back; empty when the chip holds no such entry.
#pragma once
#include <cstdint>
#include <vector>

#include "core/board_info.h"
#include "lport/bcmx.h"
#include "managers/uport_map.h"

namespace nstest {

inline std::vector<int> mcast_entry_ports(const uint8_t mac[6], int vid) {
    bcmx_mcast_addr_t rec{};
    std::vector<int> out;
    if (bcmx_mcast_port_get(mac, bcm_vlan_t(vid), &rec) == 0) {
        held_upbmp b(board_info.uport_count);
        lplist_to_upbmp(&rec.ports, &b.b);
        for (int p = 1; p <= board_info.uport_count; ++p)
            if (upbmp_test(&b.b, p)) out.push_back(p);
    }
    bcmx_mcast_addr_free(&rec);
    return out;
}

}  // namespace nstest

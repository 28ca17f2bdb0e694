// The product board's port counts for the managers' unit tests, and user-port
// bitmaps written as lists.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/board_info.h"
#include "managers/uport_map.h"

namespace mgrtest {

constexpr int PORTS = 26;
constexpr int TRUNKS = 3;

// 26 user ports (logical port u - 1), two of them gigabit, three trunks.
inline void product_ports() {
    board_info = board_info_t{};
    board_info.uport_count = PORTS;
    board_info.gig_port_count = 2;
    board_info.max_trunk_groups = TRUNKS;
    board_info.ports_per_trunk = 4;
    for (int u = 1; u <= PORTS; ++u) board_info.uport_map[u] = u < 25 ? u - 1 : u;
}

// A bitmap of the listed user ports, freed with its scope.
struct ports {
    upbmp b{};
    ports(std::initializer_list<int> list) {
        upbmp_alloc(&b, PORTS);
        for (int u : list) upbmp_add(&b, u);
    }
    ~ports() { upbmp_free(&b); }
    ports(const ports&) = delete;
    ports& operator=(const ports&) = delete;
};

inline std::vector<int> list_of(const upbmp& b) {
    std::vector<int> out;
    for (int u = 0; u <= PORTS; ++u)
        if (upbmp_test(&b, u)) out.push_back(u);
    return out;
}

}  // namespace mgrtest

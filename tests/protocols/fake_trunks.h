// A trunk manager and switch trunk family that remember what they hold,
// stood in for the real ones through the switch helpers' trunk table.
#pragma once
#include <string>
#include <vector>

#include "core/board_info.h"
#include "protocols/framework/xbcmx.h"

namespace fwtest {

struct FakeTrunks {
    std::vector<int> members[3];  // user ports
    std::vector<std::string> calls;
    int switch_rv = 0;
};
inline FakeTrunks fake;

inline int f_port_trunk(int uport) {
    for (int t = 0; t < 3; ++t)
        for (int u : fake.members[t])
            if (u == uport) return t;
    return -1;
}
inline int f_members_get(int tid, upbmp* m) {
    if (tid < 0 || tid >= 3) return -13;
    if (fake.members[tid].empty()) return -7;
    upbmp_alloc(m, board_info.uport_count);
    for (int u : fake.members[tid]) upbmp_add(m, u);
    return 0;
}
inline int f_members_set(int tid, const upbmp* m) {
    fake.members[tid].clear();
    for (int u = 1; m->bits && u <= board_info.uport_count; ++u)
        if (upbmp_test(m, u)) fake.members[tid].push_back(u);
    fake.calls.push_back("mgr " + std::to_string(tid) + ":" + std::to_string(fake.members[tid].size()));
    return 0;
}
inline int f_create(int tid) {
    fake.calls.push_back("create " + std::to_string(tid));
    return fake.switch_rv;
}
inline int f_set(int tid, bcmx_trunk_add_info_t* info) {
    std::string s = "set " + std::to_string(tid) + " psc" + std::to_string(info->psc);
    for (int i = 0; i <= info->ports.last; ++i) s += " " + std::to_string(info->ports.ports[i]);
    fake.calls.push_back(s);
    return fake.switch_rv;
}
inline int f_destroy(int tid) {
    fake.calls.push_back("destroy " + std::to_string(tid));
    return fake.switch_rv;
}
inline const xbcmx_trunk_ops fake_ops = {f_port_trunk, f_members_get, f_members_set, f_create, f_set, f_destroy};

// The product board's user ports: 1-24 are logical ports 0-23, 25 and 26
// are 25 and 26 (the gigabit ports); three trunks of up to four ports.
inline void product_ports() {
    board_info.uport_count = 26;
    board_info.gig_port_count = 2;
    board_info.max_trunk_groups = 3;
    board_info.ports_per_trunk = 4;
    board_info.uport_map[0] = -1;
    for (int u = 1; u <= 26; ++u) board_info.uport_map[u] = u <= 24 ? u - 1 : u;
}

}  // namespace fwtest

// The LAG and trunk pages' posts as their scripts build them.
#pragma once
#include <initializer_list>
#include <string>

namespace lagtest {

constexpr int kPorts = 26;

// One character per user port: '1' for the listed ports.
inline std::string flags(std::initializer_list<int> ports) {
    std::string s(kPorts, '0');
    for (int p : ports) s[size_t(p - 1)] = '1';
    return s;
}
// A trunk member list as the page posts it: four entries joined by ", ",
// 0 for the empty ones ("5, 6, 0, 0", URL-encoded).
inline std::string members(std::initializer_list<int> ports) {
    std::string s;
    int used = 0;
    for (int p : ports) s += (used++ ? "%2C+" : "") + std::to_string(p);
    for (; used < 4; ++used) s += used ? "%2C+0" : "0";
    return s;
}
inline std::string trunk_form(int criterion, std::initializer_list<int> t1, std::initializer_list<int> t2,
                              std::initializer_list<int> t3 = {}) {
    return "trunk_criteria=" + std::to_string(criterion) + "&tgmember1=" + members(t1) + "&tgmember2=" + members(t2) +
           "&tgmember3=" + members(t3);
}

}  // namespace lagtest

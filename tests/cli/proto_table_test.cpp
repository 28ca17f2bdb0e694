// The arithmetic behind two protocol commands and forms: the VLAN list runs
// of an MST instance, and the port set that "dot1x port-control" hands to
// the 802.1X engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/xc_proto.h"
#include "core/helpers.h"

namespace {

struct runs_case {
    const char* name;
    std::vector<std::pair<int, int>> ranges;  // inclusive
    const char* text;
};

TEST(VlanRuns, RunsCommasAndTheEndAt4094) {
    const runs_case cases[] = {
        {"none", {}, ""},
        {"one VLAN", {{1, 1}}, "1,"},
        {"a run and a single", {{1, 10}, {20, 20}}, "1-10,20,"},
        {"two-VLAN run", {{7, 8}}, "7-8,"},
        {"run to the last VLAN", {{4000, 4094}}, "4000-4094"},
        {"the last VLAN alone", {{5, 5}, {4094, 4094}}, "5,4094"},
        {"every VLAN", {{1, 4094}}, "1-4094"},
        {"next to the last", {{4093, 4093}}, "4093,"},
        // 4095 is not a VLAN: a run stops at 4094 whatever follows.
        {"bit 4095 set", {{4090, 4095}}, "4090-4094"},
    };
    for (const runs_case& c : cases) {
        uint8_t bitmap[512] = {};
        for (auto [a, b] : c.ranges)
            for (int v = a; v <= b; ++v) bitmap_set(bitmap, v);
        EXPECT_EQ(xc_vlan_runs_text(bitmap), c.text) << c.name;
    }
    // The longest list: every other VLAN.
    uint8_t odd[512] = {};
    for (int v = 1; v <= 4094; v += 2) bitmap_set(odd, v);
    const std::string text = xc_vlan_runs_text(odd);
    EXPECT_EQ(text.rfind("1,3,5,", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 10), "4091,4093,");
}

struct set_case {
    const char* name;
    int enable;
    std::vector<int> listed, enabled;  // port indexes
    std::vector<int> expected;
};

TEST(Dot1xPortSet, ListedJoinTheEnabledOrTheNotEnabled) {
    constexpr int kPorts = 26, kBytes = 4;
    const set_case cases[] = {
        {"enable adds to the enabled", 1, {0, 1, 2}, {5}, {0, 1, 2, 5}},
        {"enable of enabled ports", 1, {5}, {5}, {5}},
        {"enable, nothing enabled yet", 1, {24, 25}, {}, {24, 25}},
        {"disable: listed and the ports not enabled", 0, {1}, {0, 1, 2},
         {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {"disable with every port enabled", 0, {25}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                     18, 19, 20, 21, 22, 23, 24, 25},
         {25}},
    };
    for (const set_case& c : cases) {
        uint8_t listed[kBytes] = {}, enabled[kBytes] = {}, out[kBytes];
        // Bits past the last port are never handed on, whatever the inputs.
        std::memset(out, 0xa5, sizeof out);
        for (int i : c.listed) listed[i / 8] |= uint8_t(1u << (i % 8));
        for (int i : c.enabled) enabled[i / 8] |= uint8_t(1u << (i % 8));
        enabled[3] |= 0xf0;
        xc_dot1x_port_set(c.enable, listed, enabled, kBytes, kPorts, out);
        std::vector<int> got;
        for (int i = 0; i < 8 * kBytes; ++i)
            if ((out[i / 8] >> (i % 8)) & 1) got.push_back(i);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

}  // namespace

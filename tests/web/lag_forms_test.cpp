// The link aggregation forms' fields: trunk member lists as the trunk page
// posts them (and as a hand-made post may), and the per-port flag strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/web_lag.h"

namespace {

std::vector<int> read_list(const char* text, int cap) {
    web_trunk_list l{};
    web_trunk_list_parse(text, cap, &l);
    return std::vector<int>(l.ports, l.ports + l.count);
}

TEST(LagForms, TrunkMemberLists) {
    const struct {
        const char* text;
        int cap;
        std::vector<int> ports;
    } cases[] = {
        {"5, 6, 0, 0", 5, {5, 6}},           // as the page posts it
        {"0, 0, 0, 0", 5, {}},               // an emptied trunk
        {"0, 7, 0, 8", 5, {7, 8}},           // empty entries anywhere
        {"1, 2, 3, 4, 5, 6", 5, {1, 2, 3, 4, 5}},  // one beyond the limit is seen, no more
        {",,3,,", 5, {3}},
        {"x, 4, -2", 5, {4, -2}},            // not a number reads 0; a sign is kept for the port check
        {"99999999999999999999999999999", 5, {2147483647}},
        {"                                   9", 5, {9}},  // blanks beyond the field copy
        {"", 5, {}},
        {nullptr, 5, {}},
        {"3, 4", 0, {}},
        {"3, 4", 1000, {3, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_list(c.text, c.cap), c.ports) << (c.text ? c.text : "(none)") << " cap " << c.cap;
    }
}

TEST(LagForms, PortFlagsNeedExactlyOneCharacterPerPort) {
    uint64_t f = 0;
    EXPECT_TRUE(web_lag_port_flags("0011", 4, &f));
    EXPECT_EQ(f, 0xcu);
    EXPECT_TRUE(web_lag_port_flags("1x21", 4, &f));
    EXPECT_EQ(f, 0x9u);
    for (const char* wrong : {"001", "00111", ""}) {
        EXPECT_FALSE(web_lag_port_flags(wrong, 4, &f)) << wrong;
        EXPECT_EQ(f, 0u) << wrong;
    }
    EXPECT_FALSE(web_lag_port_flags(nullptr, 4, &f));
    EXPECT_FALSE(web_lag_port_flags("", 0, &f));
    const std::string all(64, '1');
    EXPECT_TRUE(web_lag_port_flags(all.c_str(), 64, &f));
    EXPECT_EQ(f, ~uint64_t(0));
    EXPECT_FALSE(web_lag_port_flags((all + "1").c_str(), 65, &f));
}

}  // namespace

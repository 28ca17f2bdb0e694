// The IGMP and DHCP relay forms as their handlers read them, and the texts
// their pages print: what is taken, what is refused, where a text ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "web/web_igmp_relay.h"

namespace {

// A form event of name/value pairs, as the server splits a post.
struct Form {
    // Owns the characters that argv and ev point into, so a Form has to outlive each use of its
    // event.
    std::vector<std::string> texts;
    std::vector<char*> argv;
    http_event ev{};
    Form(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        for (const auto& [n, v] : pairs) {
            texts.emplace_back(n);
            texts.emplace_back(v);
        }
        // Pointers are taken only after the last text is added. Growing the vector moves the
        // strings, and a short string keeps its characters inside itself, so earlier pointers
        // would dangle.
        for (std::string& t : texts) argv.push_back(t.data());
        ev.code = HTTP_EV_FORM;
        ev.argv = argv.data();
        // The count is of pairs, so argv holds twice as many entries as argc says.
        ev.argc = int(pairs.size());
    }
};

// Port p is bit p % 8 of byte p / 8: port 26 is bit 2 of byte 3. Bit 0 of byte 0 belongs to no
// port, and port 64 needs a ninth byte.
std::vector<int> ports_of(const igmp_form& f) {
    std::vector<int> out;
    for (int p = 1; p <= 64; ++p)
        if ((f.routers[p / 8] >> (p % 8)) & 1) out.push_back(p);
    return out;
}

TEST(IgmpForm, FieldsByNameAndParametersOnlyWithinRangeNeverZero) {
    Form form({{"v", "1"}, {"x", "0"}, {"igmp_proxy", "1"}, {"x", "0"}, {"r3", "on"}, {"r26", "on"}, {"r27", "on"},
               {"r0", "on"}, {"rx", "on"}, {"p81", "0"}, {"p82", "600"}, {"p83", "70000"}, {"p80", "1"},
               {"p87", "1"}, {"p86", "5"}, {"p", "4"}, {"p85", "-1"}, {"p84", "7"}});
    igmp_form f{};
    // With 26 ports, r27 is out of range, and r0 and rx name no port, so only 3 and 26 are set.
    igmp_form_read(&form.ev, 26, &f);
    EXPECT_TRUE(f.snooping);
    EXPECT_TRUE(f.proxy);
    EXPECT_FALSE(f.querier);
    EXPECT_EQ(ports_of(f), (std::vector<int>{3, 26}));
    // Taken: 82 = 600 and 84 = 7; the other seven "p" fields are ignored
    // (0, beyond 16 bits, the switches 80 and 87, the derived 86, no id,
    // a sign). The engine checks each taken value against its own range.
    ASSERT_EQ(f.params, 2);
    EXPECT_EQ(f.param_id[0], 82);
    EXPECT_EQ(f.param_value[0], 600);
    EXPECT_EQ(f.param_id[1], 84);
    EXPECT_EQ(f.param_value[1], 7);
    EXPECT_EQ(f.params_ignored, 7);
}

// A switch missing from the post reads as off. The reader reports the querier as posted, without
// looking at snooping.
TEST(IgmpForm, NothingPostedSwitchesEverythingOff) {
    Form form({{"x", "0"}, {"igmp_querier", "1"}});
    igmp_form f{};
    igmp_form_read(&form.ev, 26, &f);
    EXPECT_FALSE(f.snooping);
    EXPECT_FALSE(f.proxy);
    EXPECT_TRUE(f.querier);  // the handler runs it only beside snooping
    EXPECT_TRUE(ports_of(f).empty());
    EXPECT_EQ(f.params, 0);
}

// The last two ports of the board print as G1 and G2, so port 25 is G1 of 26. A comma follows each
// listed port except the board's last one, which is why 3 and 5 end in a comma but 3 and 26 do
// not.
TEST(IgmpPortList, MemberTextsOfTheProductBoard) {
    const struct {
        std::vector<int> ports;
        int n;
        const char* text;
    } cases[] = {
        {{3, 26}, 26, "&nbsp;3,G2"},
        {{3, 5}, 26, "&nbsp;3,5,"},
        {{24, 25}, 26, "&nbsp;24,G1,"},
        {{}, 26, "&nbsp;"},
        {{49, 50}, 50, "&nbsp;G1,G2"},
    };
    for (const auto& c : cases) {
        uint8_t bits[9] = {};
        for (int p : c.ports) bits[p / 8] |= uint8_t(1u << (p % 8));
        char out[640];
        igmp_port_list_text(bits, c.n, out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
    // Cut short, a port is left out whole.
    uint8_t bits[9] = {};
    for (int p : {10, 11}) bits[p / 8] |= uint8_t(1u << (p % 8));
    // The prefix takes 6 characters and "10," takes 3, which with the terminator fills all 10
    // bytes and leaves no room for port 11.
    char small[10];
    igmp_port_list_text(bits, 26, small, sizeof small);
    EXPECT_STREQ(small, "&nbsp;10,");
}

// The expected values fit rows of at most 26 cells, with the ports spread evenly and rounded up:
// 53 ports need 3 rows, and 53 / 3 gives 18 per row, one cell more than there are ports.
TEST(IgmpRouterGrid, RowsAndCells) {
    const struct {
        int n, rows, per_row;
    } cases[] = {{26, 1, 26}, {50, 2, 25}, {15, 1, 15}, {10, 1, 10}, {52, 2, 26}, {53, 3, 18}};
    for (const auto& c : cases) {
        int rows = 0, per_row = 0;
        igmp_router_grid(c.n, &rows, &per_row);
        EXPECT_EQ(rows, c.rows) << c.n;
        EXPECT_EQ(per_row, c.per_row) << c.n;
    }
}

TEST(RelayServerText, OnlyAStrictDottedQuadOfAtMost15Characters) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"192.168.1.1", true}, {"255.255.255.255", true}, {"0.0.0.0", true},  {"10.0.0.10", true},
        {"1.2.3", false},      {"1.2.3.4.", false},       {"1.2.3.4.5", false}, {"256.1.1.1", false},
        {"01.2.3.4", false},   {"1.2.3.4 ", false},       {" 1.2.3.4", false}, {"+1.2.3.4", false},
        {"1..2.3", false},     {"", false},               {"1111.2.3.4", false}, {"a.b.c.d", false},
        {"1.2.3.4\n", false},  {"192.168.100.1000", false},
    };
    for (const auto& c : cases) {
        char out[DHCPRELAY_SERVER_SIZE];
        // The filler makes the check below meaningful: the bytes after the text must have been
        // written as zeros, not merely left alone.
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(dhcprelay_server_text_read(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_STREQ(out, c.text);
            for (size_t i = std::strlen(c.text); i < sizeof out; ++i) EXPECT_EQ(out[i], 0) << c.text;
        }
    }
    // A missing text is refused before the output is touched, so a null output does no harm here.
    EXPECT_FALSE(dhcprelay_server_text_read(nullptr, nullptr));
}

// At most 39 characters are taken: eight four-digit IDs with seven commas just fit, and one more
// comma is refused. Zeros do not use up an entry, so eight IDs followed by 0,0 still pass.
TEST(RelayVlanList, EmptyFieldsAndZerosSkippedOverlongAndTooManyRefused) {
    const struct {
        const char* text;
        bool ok;
        std::vector<uint16_t> list;
    } cases[] = {
        {"0,5,,7", true, {5, 7, 0, 0, 0, 0, 0, 0}},
        {"", true, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"20", true, {20, 0, 0, 0, 0, 0, 0, 0}},
        {",,20,", true, {20, 0, 0, 0, 0, 0, 0, 0}},
        {"4094,4093,4092,4091,4090,4089,4088,4087", true, {4094, 4093, 4092, 4091, 4090, 4089, 4088, 4087}},
        {"1,2,3,4,5,6,7,8,0,0", true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"1,2,3,4,5,6,7,8,9", false, {}},
        {"4094,4093,4092,4091,4090,4089,4088,4087,", false, {}},  // 40 characters
        {"4095", false, {}},
        {"5,x", false, {}},
        {"-5", false, {}},
    };
    for (const auto& c : cases) {
        // The nines show that a refused list leaves the output as it was, even when the fault
        // comes last, as with the ninth ID.
        uint16_t out[DHCPRELAY_VLAN_COUNT] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(dhcprelay_vlan_list_read(c.text, out), c.ok) << c.text;
        const std::vector<uint16_t> got(out, out + DHCPRELAY_VLAN_COUNT);
        EXPECT_EQ(got, c.ok ? c.list : std::vector<uint16_t>(DHCPRELAY_VLAN_COUNT, 9)) << c.text;
    }
}

}  // namespace

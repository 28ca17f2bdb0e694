// The VLAN-list check of the two MST instance commands, case by case with
// the fault each reports first, and the writer that cuts an instance's VLAN
// map into lists the commands take.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/xc_stp.h"
#include "core/helpers.h"

namespace {

// VLANs 1-12, 20-40 and 100-300 exist.
int exists(int v) { return (v >= 1 && v <= 12) || (v >= 20 && v <= 40) || (v >= 100 && v <= 300); }

struct vlist_case {
    int form;
    const char* text;
    int code;
    int vid;  // the VLAN reported missing
};

constexpr int ADD = XC_VLIST_INSTANCE_ADD, VLAN = XC_VLIST_INSTANCE_VLAN;
constexpr vlist_case kCases[] = {
    // The add form wants a digit on both sides of every ',' and '-'.
    {ADD, "1,,3", XC_VLIST_SHAPE, 0},
    {ADD, ",3", XC_VLIST_SHAPE, 0},
    {ADD, "-3", XC_VLIST_SHAPE, 0},
    {ADD, "10-", XC_VLIST_SHAPE, 0},
    {ADD, "5,", XC_VLIST_SHAPE, 0},
    {ADD, "1--2", XC_VLIST_SHAPE, 0},
    {ADD, "2-3-4", XC_VLIST_SHAPE, 0},
    {ADD, "", XC_VLIST_SHAPE, 0},
    {ADD, "2x3", XC_VLIST_CHAR, 0},
    {ADD, "a", XC_VLIST_CHAR, 0},
    {ADD, "5-6x", XC_VLIST_CHAR, 0},
    // A range is checked when its last number is read, before what follows.
    {ADD, "2-13-4", XC_VLIST_RANGE_MISSING, 13},
    {ADD, "11-14,x", XC_VLIST_RANGE_MISSING, 13},
    // A single VLAN once its ',' has passed, or at the end.
    {ADD, "13,x", XC_VLIST_SHAPE, 0},
    {ADD, "13x", XC_VLIST_CHAR, 0},
    {ADD, "13,5", XC_VLIST_SINGLE_MISSING, 13},
    {ADD, "5,13", XC_VLIST_SINGLE_MISSING, 13},
    {ADD, "99999999999999999999", XC_VLIST_SINGLE_MISSING, XC_VLIST_NUMBER_CAP},
    // A range whose last number is below its first goes on unchecked.
    {ADD, "50-3", XC_VLIST_OK, 0},
    {ADD, "5,100-300", XC_VLIST_OK, 0},
    {ADD, "1-12,20,22-40", XC_VLIST_OK, 0},
    // The VLAN form: a ',' ending the list, a '-' without a last number.
    {VLAN, "10-", XC_VLIST_OK, 0},
    {VLAN, "5,", XC_VLIST_OK, 0},
    {VLAN, "5-,7", XC_VLIST_OK, 0},
    {VLAN, "50-,13", XC_VLIST_SINGLE_MISSING, 13},
    {VLAN, ",10", XC_VLIST_SHAPE, 0},
    {VLAN, "1,,3", XC_VLIST_SHAPE, 0},
    {VLAN, "5-6-7", XC_VLIST_SHAPE, 0},
    {VLAN, "", XC_VLIST_SHAPE, 0},
    {VLAN, "5x", XC_VLIST_CHAR, 0},
    {VLAN, "5-x", XC_VLIST_CHAR, 0},
    {VLAN, "13", XC_VLIST_SINGLE_MISSING, 13},
    {VLAN, "11-14", XC_VLIST_RANGE_MISSING, 13},
};

TEST(StpVlanList, EachListReportsItsFirstFault) {
    for (const vlist_case& c : kCases) {
        // Exactly the text's bytes, no terminator after them.
        std::vector<char> text(c.text, c.text + std::strlen(c.text));
        int vid = 0;
        EXPECT_EQ(xc_stp_vlist_check(text.data(), int(text.size()), c.form, exists, &vid), c.code)
            << c.form << " '" << c.text << "'";
        EXPECT_EQ(vid, c.vid) << c.form << " '" << c.text << "'";
    }
}

TEST(StpVlanList, OnlyTheTextsLengthIsRead) {
    const char text[] = "5,13";
    EXPECT_EQ(xc_stp_vlist_check(text, 1, ADD, exists, nullptr), XC_VLIST_OK);
    EXPECT_EQ(xc_stp_vlist_check(text, 4, ADD, exists, nullptr), XC_VLIST_SINGLE_MISSING);
}

std::vector<std::string> parts_of(const uint8_t* map) {
    std::vector<std::string> out;
    const int n = xc_stp_vlist_parts(
        map, [](const char* t, int len, void* arg) { static_cast<std::vector<std::string>*>(arg)->emplace_back(t, len); },
        &out);
    EXPECT_EQ(n, int(out.size()));
    return out;
}

TEST(StpVlanList, TheWriterCutsListsAtCommasIntoTwentyCharacters) {
    uint8_t map[512] = {};
    EXPECT_TRUE(parts_of(map).empty());
    bitmap_set(map, 5);
    for (int v = 100; v <= 4094; ++v) bitmap_set(map, v);
    EXPECT_EQ(parts_of(map), std::vector<std::string>{"5,100-4094"});

    std::memset(map, 0, sizeof map);
    for (int v = 20; v <= 40; v += 2) bitmap_set(map, v);
    EXPECT_EQ(parts_of(map), (std::vector<std::string>{"20,22,24,26,28,30,32", "34,36,38,40"}));

    // Every other VLAN: many parts, none over 20 characters, together the map.
    std::memset(map, 0, sizeof map);
    for (int v = 1; v <= 4095; v += 2) bitmap_set(map, v);
    std::string all;
    for (const std::string& p : parts_of(map)) {
        EXPECT_LE(p.size(), size_t(XC_VLIST_FIELD_MAX)) << p;
        EXPECT_NE(p.front(), ',');
        EXPECT_NE(p.back(), ',');
        all += (all.empty() ? "" : ",") + p;
    }
    std::string want;
    for (int v = 1; v <= 4095; v += 2) want += (want.empty() ? "" : ",") + std::to_string(v);
    EXPECT_EQ(all, want);
}

}  // namespace

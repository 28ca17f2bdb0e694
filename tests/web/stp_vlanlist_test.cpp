// The MSTP instance page's VLAN-list check and printer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "web/web_stp.h"

namespace {

// VLANs 1-20 and 100 exist.
bool exists(int vid) { return (vid >= 1 && vid <= 20) || vid == 100; }

int check(const std::string& text) {
    return mstp_web_vlan_list_check_with(text.data(), text.size(), MSTP_WEB_VLIST_MAX, exists);
}

TEST(MstpWebVlanList, CheckCases) {
    struct item {
        const char* text;
        int rc;
    };
    const item cases[] = {
        {"", 0},
        {"  ", 0},
        {"5", 0},
        {" 5 ", 0},
        {"\t1,3-5,100", 0},
        {"1-20", 0},
        {"20-1", 0},         // a range downwards checks nothing
        {"50 5", 0},         // two numbers apart: only the second counts
        {"5 50", 467},
        {"1-5 7", 0},
        {"21", 467},
        {"1-21", 467},
        {",5", 467},
        {" -5", 467},
        {"5,", 467},
        {"5 ,6", 467},
        {"5, 6", 467},
        {"5-", 467},
        {"5 -6", 467},
        {"5- 6", 467},
        {"5x", 467},
        {"5;6", 467},
        {"1--5", 467},
        {"1-5-7", 467},
        {"99999999999999999999", 467},
        {"1-99999999999999999999", 467},
    };
    for (const item& c : cases) EXPECT_EQ(check(c.text), c.rc) << '"' << c.text << '"';
}

TEST(MstpWebVlanList, CheckReadsWithinTheTextAndItsField) {
    // Only the given length is read: the "x" after it is never seen.
    const char text[] = {'1', ',', '2', 'x'};
    EXPECT_EQ(mstp_web_vlan_list_check_with(text, 3, MSTP_WEB_VLIST_MAX, exists), 0);
    EXPECT_EQ(mstp_web_vlan_list_check_with(text, 4, MSTP_WEB_VLIST_MAX, exists), 467);
    // A list one character longer than the field is refused, the field's
    // length passes.
    std::string list;
    while (list.size() + 4 <= MSTP_WEB_VLIST_MAX) list += "1,";
    list += std::string(MSTP_WEB_VLIST_MAX - list.size(), '1');  // ends "…,11"
    ASSERT_EQ(list.size(), MSTP_WEB_VLIST_MAX);
    EXPECT_EQ(check(list), 0) << list;
    EXPECT_EQ(check(list + "1"), 467);
    EXPECT_EQ(mstp_web_vlan_list_check(nullptr), 467);
}

void set(uint8_t* bitmap, int first, int last) {
    for (int v = first; v <= last; ++v) bitmap[v / 8] |= uint8_t(1u << (v % 8));
}
std::string print_all(const uint8_t* bitmap, int* chunks = nullptr) {
    std::string all;
    char out[MSTP_WEB_CHUNK_SIZE];
    int n = 0;
    for (int pos = 1; pos < MSTP_WEB_LIST_END; ++n) pos = mstp_web_vlan_chunk(bitmap, pos, out), all += out;
    if (chunks) *chunks = n;
    return all;
}

TEST(MstpWebVlanList, PrinterRunsSeparatorsAndChunks) {
    uint8_t a[512] = {};
    set(a, 1, 100);
    set(a, 200, 200);
    EXPECT_EQ(print_all(a), "1-100, 200, ");
    uint8_t b[512] = {};
    set(b, 4000, 4094);
    set(b, 4095, 4095);  // no VLAN: never printed
    EXPECT_EQ(print_all(b), "4000-4094");
    uint8_t c[512] = {};
    set(c, 7, 7);
    set(c, 4094, 4094);
    EXPECT_EQ(print_all(c), "7, 4094");
    uint8_t empty[512] = {};
    int chunks = 0;
    EXPECT_EQ(print_all(empty, &chunks), "");
    EXPECT_EQ(chunks, 1);
    // Every third VLAN: chunks of just over 69 characters, each closed by
    // "<BR>" and cut after the VLAN that ended the last run.
    uint8_t d[512] = {};
    for (int v = 1000; v < 1300; v += 3) set(d, v, v);
    const std::string all = print_all(d, &chunks);
    EXPECT_GT(chunks, 3);
    size_t start = 0;
    for (size_t br; (br = all.find("<BR>", start)) != std::string::npos; start = br + 4) {
        EXPECT_GT(br - start, 69u);
        EXPECT_LE(br - start, 75u);
        EXPECT_EQ(all.substr(br - 2, 2), ", ");
    }
    EXPECT_EQ(all.substr(0, 12), "1000, 1003, ");
    EXPECT_EQ(all.substr(all.size() - 6), "1297, ");
}

}  // namespace

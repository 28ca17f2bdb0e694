// The shared port tags on boards of 26, 25 and 28 user ports: which ports a
// range names, how they print, and the layout texts of large boards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board_info.h"
#include "web/web_panel.h"

namespace {

// Sets the global port count for one scope. The member initializer reads the old count before the
// constructor's body overwrites it, and the destructor puts it back even when an assertion leaves
// the test early.
struct BoardPorts {
    int saved = board_info.uport_count;
    explicit BoardPorts(int n) { board_info.uport_count = n; }
    ~BoardPorts() { board_info.uport_count = saved; }
};

// The "#" tells a number result from a string, so "#25" and "25" cannot be mistaken for each
// other.
std::string text_of(const tag_result& r) {
    if (r.type == TAG_STRING) return r.value.text;
    if (r.type == TAG_INT) return "#" + std::to_string(r.value.number);
    return "<none>";
}

// The loop's passes with the number tag printed for each (a2 as given).
std::string range(int code, int a2 = 0) {
    std::string out;
    // The bound only stops a range that never ends; it lies far above the port counts used here.
    for (uint16_t c = 0; c < 200; ++c) {
        const uint16_t loop_args[3] = {uint16_t(code), 0, 0};
        if (!ssploop_port_tag_range(loop_args, c, nullptr)) break;
        // The loop takes the range code as argument 0, while the number tag takes the pass first
        // and the code second, as a page would fill it with the loop's index.
        const uint16_t args[3] = {c, uint16_t(code), uint16_t(a2)};
        tag_result r{};
        sspvar_port_tag_number(args, &r, nullptr);
        out += (out.empty() ? "" : " ") + text_of(r);
    }
    return out;
}

TEST(PortTags, RangesOfTheProductBoard) {
    BoardPorts b(26);
    struct Case {
        int code, a2;
        const char* ports;
    } cases[] = {
        {0, 0, "01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 G1 G2"},
        {20, 0, "01 02 03 04 05 06 07 08 09 10 11 12 13"},
        {22, 0, "14 15 16 17 18 19 20 21 22 23 24 G1 G2"},
        {29, 0, "01 02 03 04 05 06 07 08 09 10 11 12"},
        {31, 0, "13 14 15 16 17 18 19 20 21 22 23 24"},
        {5, 0, "13 14 15 16 17 18 19 20 21 22 23 24"},
        {6, 0, "G1 G2"},
        {6, 4, "#25 #26"},
        {32, 0, "G1"},
        {34, 4, "#26"},
        {3, 4, "#0 #0 #0 #0 #0 #0 #0 #0 #0 #0 #0 #0"},
        {7, 0, ""},
    };
    // Codes 20 and 22 split the board in halves of 13, while 29 and 31 take the ports below G1 in
    // halves of 12. An a2 of 4 turns names into port numbers: code 6 prints "G1 G2" with 0 and
    // "#25 #26" with 4.
    for (const Case& c : cases) EXPECT_EQ(range(c.code, c.a2), c.ports) << "code " << c.code;
    tag_result r{};
    sspvar_port_tag_count(nullptr, &r, nullptr);
    EXPECT_EQ(text_of(r), "#26");
}

// A two-column table: rows of range 100, the left cell numbered by range
// 20 and the right one by range 22 with the row's index.
std::string two_columns() {
    std::string out;
    for (uint16_t row = 0; row < 200; ++row) {
        const uint16_t loop_args[3] = {100, 0, 0};
        if (!ssploop_port_tag_range(loop_args, row, nullptr)) break;
        // Both cells use the same row index, so the right range must answer even for a row past
        // its own end.
        for (uint16_t code : {20, 22}) {
            const uint16_t args[3] = {row, code, 0};
            tag_result r{};
            sspvar_port_tag_number(args, &r, nullptr);
            out += text_of(r) + (code == 20 ? "|" : "\n");
        }
    }
    return out;
}

TEST(PortTags, TwoColumnTablesOfOddBoardsEndWithAnEmptyCell) {
    {
        // 25 ports need 13 rows: the left column takes 1 to 13, the right one 14 to 25, and the
        // thirteenth right cell has no port left. The inner scope restores the count before the
        // next board is set.
        BoardPorts b(25);
        EXPECT_EQ(two_columns(), "01|14\n02|15\n03|16\n04|17\n05|18\n06|19\n07|20\n08|21\n09|22\n10|23\n11|G1\n"
                                 "12|G2\n13|&nbsp;\n");
    }
    BoardPorts b(26);
    EXPECT_EQ(two_columns(), "01|14\n02|15\n03|16\n04|17\n05|18\n06|19\n07|20\n08|21\n09|22\n10|23\n11|24\n"
                             "12|G1\n13|G2\n");
}

TEST(PortTags, LargeBoardsShrinkTheLedsAndSpanRows) {
    // once21 and once23 are the results of board loops 21 and 23 on their first pass; one of the
    // two runs on each board.
    struct Case {
        int n;
        const char* rowspan25;
        const char* tr;
        const char* imgsize;
        const char* size24;
        const char* height36;
        int once21, once23;
    } cases[] = {
        {26, "", "", "width=20 height=16", "#20", "#12", 1, 0},
        {28, "rowspan=2", "<TR>", "width=10 height=10", "#10", "#9", 0, 1},
    };
    for (const Case& c : cases) {
        BoardPorts b(c.n);
        tag_result r{};
        // Code 25 alone asks for the attribute, while code 2 with 25 as its second argument asks
        // for the matching "<TR>", so both must turn on at the same board size.
        const uint16_t span[3] = {25, 0, 0}, tr[3] = {2, 25, 0}, img[3] = {0, 0, 0}, s24[3] = {24, 0, 0},
                       h36[3] = {36, 0, 0}, b21[3] = {21, 0, 0}, b23[3] = {23, 0, 0};
        sspvar_port_tag_rowspan(span, &r, nullptr);
        EXPECT_EQ(text_of(r), c.rowspan25) << c.n;
        sspvar_port_tag_rowspan(tr, &r, nullptr);
        EXPECT_EQ(text_of(r), c.tr) << c.n;
        sspvar_panel_tag_imgsize(img, &r, nullptr);
        EXPECT_EQ(text_of(r), c.imgsize) << c.n;
        sspvar_panel_tag_size(s24, &r, nullptr);
        EXPECT_EQ(text_of(r), c.size24) << c.n;
        sspvar_panel_tag_height(h36, &r, nullptr);
        EXPECT_EQ(text_of(r), c.height36) << c.n;
        EXPECT_EQ(ssploop_port_tag_board(b21, 0, nullptr), c.once21) << c.n;
        EXPECT_EQ(ssploop_port_tag_board(b23, 0, nullptr), c.once23) << c.n;
        // Both loops refuse a second pass, which makes them work as a condition around their
        // segments.
        EXPECT_EQ(ssploop_port_tag_board(b21, 1, nullptr) + ssploop_port_tag_board(b23, 1, nullptr), 0);
    }
}

}  // namespace

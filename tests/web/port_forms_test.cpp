// The port pages' form fields (speed options, per-port flag texts, port
// names in log lines) and the system information tags: unset NVRAM
// variables read "N/A", user-set texts are printed as text.
#include <gtest/gtest.h>

#include <string>

#include "core/nvram.h"
#include "core/settings.h"
#include "managers/system_name.h"
#include "tests/support/test_board.h"
#include "web/web_ports.h"
#include "web/web_sysinfo.h"

namespace {

// Each option up to 4 sets one more low bit of advert, so a choice includes those below it: 0x01,
// 0x03, 0x07, 0x0f. Option 5 adds 0x20 and leaves 0x10 clear. The text has to match exactly: "41",
// "4 " and "+4" give zeros, which a number parser that skips signs or ignores trailing characters
// would not.
TEST(PortForms, SpeedOptionsAndTheirAdvertisement) {
    const struct {
        const char* value;
        int speed, duplex;
        uint32_t advert;
    } cases[] = {
        {"1", 10, 0, 0x01},   {"2", 10, 1, 0x03}, {"3", 100, 0, 0x07}, {"4", 100, 1, 0x0f}, {"5", 1000, 1, 0x2f},
        {"0", 0, 0, 0},       {"6", 0, 0, 0},     {"", 0, 0, 0},       {"41", 0, 0, 0},     {"4 ", 0, 0, 0},
        {"+4", 0, 0, 0},      {nullptr, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const web_speed_choice s = web_speed_option(c.value);
        // A std::string must not be built from a null pointer, so the null row gets a printable
        // name.
        const std::string what = c.value ? c.value : "(none)";
        EXPECT_EQ(s.speed, c.speed) << what;
        EXPECT_EQ(s.duplex, c.duplex) << what;
        EXPECT_EQ(s.advert, c.advert) << what;
    }
    // And back: what the forms preselect for a configured speed and duplex.
    const struct {
        int speed, duplex, option;
    } back[] = {{10, 0, 1}, {10, 1, 2}, {100, 0, 3}, {100, 1, 4}, {1000, 1, 5}, {1000, 0, 5}, {0, 0, 1}, {0, 1, 1}};
    // Not a strict inverse: 1000 with duplex 0 still gives 5, as no option stands for it, and
    // speed 0 falls back to option 1 whatever the duplex.
    for (const auto& b : back) EXPECT_EQ(web_speed_option_of(b.speed, b.duplex), b.option) << b.speed << "/" << b.duplex;
}

TEST(PortForms, PortFlagTextsStopAtTheirEndAndAtThePortCount) {
    // Six characters more than the mask's 64 bits, so the row with n = 99 would show a write past
    // w[1].
    const std::string ones(70, '1');
    const struct {
        const char* text;
        int n;
        uint32_t w0, w1;
    } cases[] = {
        {"01000000000000000000000010", 26, 0x01000002, 0},
        {"1", 26, 0x1, 0},  // missing characters are '0'
        {"", 26, 0, 0},
        {"2x1", 26, 0x4, 0},  // only '1' marks a port
        {"111", 2, 0x3, 0},   // beyond N: not a port
        {ones.c_str(), 64, 0xffffffff, 0xffffffff},
        {ones.c_str(), 99, 0xffffffff, 0xffffffff},  // never beyond 64
        {nullptr, 26, 0, 0},
    };
    // Character i of the text becomes bit i of the mask, counted from the low end of w[0]. In the
    // first row the ones stand at 1 and 24: 0x2 + 0x01000000 = 0x01000002.
    for (const auto& c : cases) {
        web_port_mask m{};
        // Rows that expect zeros, the null text among them, pass only if both words are
        // overwritten.
        m.w[0] = m.w[1] = 0x5a5a5a5a;  // cleared first
        web_port_flags_text(c.text, c.n, &m);
        EXPECT_EQ(m.w[0], c.w0) << (c.text ? c.text : "(none)");
        EXPECT_EQ(m.w[1], c.w1) << (c.text ? c.text : "(none)");
    }
}

TEST(PortForms, LogNamesOfTheGigabitPorts) {
    // Twelve bytes hold the longest 32-bit number, "-2147483648", and its end.
    char name[12];
    // With n = 26 the last two ports print as G1 and G2. Numbers outside 1 to n come back as plain
    // decimals instead of failing.
    const struct {
        int port, n;
        const char* text;
    } cases[] = {{1, 26, "1"}, {24, 26, "24"}, {25, 26, "G1"}, {26, 26, "G2"}, {40, 26, "40"}, {-3, 26, "-3"}};
    for (const auto& c : cases) {
        web_port_log_name(c.port, c.n, name);
        EXPECT_STREQ(name, c.text) << c.port;
    }
}

// Calls a tag as the renderer would, with the code as argument 0. Any type but TAG_NONE is read as
// text, so this suits only tags that answer with strings.
std::string tag_text(void (*tag)(const uint16_t*, tag_result*, http_request*), uint16_t code, http_request* r) {
    const uint16_t args[3] = {code, 0, 0};
    tag_result res{};
    tag(args, &res, r);
    if (res.type == TAG_NONE) return "<none>";
    return res.value.text ? res.value.text : "<null>";
}

TEST(SystemTags, UnsetVariablesReadNaAndUserTextsArePrintedAsText) {
    testsupport::TestBoard tb;
    ASSERT_EQ(nvram_init(), 0);
    settings_init();  // the texts' setters save their items
    const http_service service = {"T", 80, 0, web_dirs_main, -1};
    http_request* r = httpd_req_create("GET", "/system.htm", nullptr, -1, &service);
    ASSERT_NE(r, nullptr);

    // Unset first, so that "N/A" does not depend on what the board's store held before.
    nvram_unset("DEVICE_NAME");
    nvram_unset("CFE_VERSION");
    EXPECT_EQ(tag_text(sspvar_system_tag_info, 0, r), "N/A");
    EXPECT_EQ(tag_text(sspvar_system_tag_version, 2, r), "N/A");
    ASSERT_EQ(nvram_set("DEVICE_NAME", "L2 <Switch>"), 0);
    ASSERT_EQ(nvram_set("CFE_VERSION", "1.0.2"), 0);
    EXPECT_EQ(tag_text(sspvar_system_tag_info, 0, r), "L2 &lt;Switch&gt;");
    EXPECT_EQ(tag_text(sspvar_system_tag_version, 2, r), "1.0.2");
    // Codes 3 and 4 answer with fixed texts that no variable set here supplies; a change to them
    // has to be made here too.
    EXPECT_EQ(tag_text(sspvar_system_tag_version, 3, r), "1.21");
    EXPECT_EQ(tag_text(sspvar_system_tag_version, 4, r), "Thu Dec  4 16:12:47 2008");

    // The setters get the raw text and the escaping is checked on the tag's output, where markup
    // would otherwise reach the page.
    sysname_set("<script>alert(1)</script>");
    syslocate_set("Rack \"A\" & B");
    syscontact_set("ops");
    EXPECT_EQ(tag_text(sspvar_system_tag_info, 6, r), "&lt;script&gt;alert(1)&lt;/script&gt;");
    EXPECT_EQ(tag_text(sspvar_system_tag_info, 7, r), "Rack &quot;A&quot; &amp; B");
    EXPECT_EQ(tag_text(sspvar_system_tag_info, 8, r), "ops");
    // Codes the tags do not know print nothing.
    for (uint16_t code : {1, 5, 9}) EXPECT_EQ(tag_text(sspvar_system_tag_info, code, r), "<none>") << code;
    // Code 0 is known to the info tag but not to this one: the two number their codes separately.
    for (uint16_t code : {0, 1, 5}) EXPECT_EQ(tag_text(sspvar_system_tag_version, code, r), "<none>") << code;
    httpd_req_free(r);
}

}  // namespace

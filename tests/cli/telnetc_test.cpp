// The outgoing telnet's receive parser as a table of blocks: what reaches
// the console, what is answered, and the option flags; commands cut at a
// block's end go on in the next block. Also the running-configuration
// generators of the ssh and https commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/telnetc.h"
#include "cli/xcmd_tree.h"
#include "core/settings_holders.h"

namespace {

std::string g_sent;
void catch_reply(telnetc_state*, const uint8_t* b, size_t n) { g_sent.append(reinterpret_cast<const char*>(b), n); }

// Feeds the blocks in turn: the data shown, the replies sent.
std::pair<std::string, std::string> feed(telnetc_state& st, const std::vector<std::string>& blocks) {
    std::string shown;
    g_sent.clear();
    st.send_fn = catch_reply;
    for (const std::string& b : blocks) {
        std::memcpy(st.rx, b.data(), b.size());
        int n = telnetc_rx_process(&st, int(b.size()));
        shown.append(reinterpret_cast<const char*>(st.rx), size_t(n));
    }
    return {shown, g_sent};
}

TEST(OutgoingTelnet, ReceiveParser) {
    struct Case {
        std::vector<std::string> blocks;
        std::string shown, sent;
        uint8_t flags;
    } cases[] = {
        {{"plain text\r\n"}, "plain text\r\n", "", 0},
        // The remote host echoes: DO ECHO once; the second WILL is no change.
        {{"\xff\xfb\x01"}, "", "\xff\xfd\x01", 1},
        {{"\xff\xfb\x01\xff\xfb\x01"}, "", "\xff\xfd\x01", 1},
        {{"\xff\xfd\x01"}, "", "\xff\xfc\x01", 0},
        {{"\xff\xfe\x01"}, "", "", 0},
        {{"\xff\xfb\x03"}, "", "\xff\xfd\x03", 2},
        {{"\xff\xfc\x03"}, "", "", 0},
        {{"\xff\xfd\x18"}, "", "\xff\xfc\x18", 0},
        {{"\xff\xfb\x18"}, "", "\xff\xfe\x18", 0},
        {{"\xff\xfe\x18"}, "", "", 0},
        {{"a\xff\xff" "b"}, "a\xff" "b", "", 0},
        // Sub-negotiation shows nothing, also split over blocks.
        {{"x\xff\xfa\x18\x01\xff\xf0y"}, "xy", "", 0},
        {{"x\xff\xfa\x18", "\x01\xff", "\xf0y"}, "xy", "", 0},
        {{"x\xff", "\xfb", "\x01z"}, "xz", "\xff\xfd\x01", 1},
        {{"\xff\xfa\xff\xff\xff\xf0ok"}, "ok", "", 0},
    };
    for (const Case& c : cases) {
        telnetc_state st;
        auto [shown, sent] = feed(st, c.blocks);
        EXPECT_EQ(shown, c.shown) << testing::PrintToString(c.blocks);
        EXPECT_EQ(sent, c.sent) << testing::PrintToString(c.blocks);
        EXPECT_EQ(st.flags, c.flags) << testing::PrintToString(c.blocks);
    }
}

TEST(OutgoingTelnet, AFullBlockOfRequestsGetsEveryAnswer) {
    telnetc_state st;
    std::string block;
    for (int i = 0; i < 42; ++i) block += std::string("\xff\xfd", 2) + char(0x20 + i);  // 126 bytes
    auto [shown, sent] = feed(st, {block});
    EXPECT_EQ(shown, "");
    ASSERT_EQ(sent.size(), 126u);
    EXPECT_EQ(sent.substr(123), std::string("\xff\xfc", 2) + char(0x20 + 41));
}

TEST(RunningConfig, SshAndHttpsLinesOnlyWhenOn) {
    // Generator answers: 0 a line and the end, -2 no line.
    sshd_enable_set(1);
    EXPECT_EQ(xcgen_configure_ssh(42, 0, nullptr), 0);
    EXPECT_EQ(xcgen_configure_ssh(136, 0, nullptr), -2);
    EXPECT_EQ(xcgen_configure_ssh(24, 0, nullptr), -2);
    sshd_enable_set(0);
    EXPECT_EQ(xcgen_configure_ssh(42, 0, nullptr), -2);
    httpd_https_set(1);
    EXPECT_EQ(xcgen_configure_https(111, 0, nullptr), 0);
    EXPECT_EQ(xcgen_configure_https(43, 0, nullptr), -2);
    httpd_https_set(0);
    EXPECT_EQ(xcgen_configure_https(111, 0, nullptr), -2);
    EXPECT_EQ(xcgen_configure_user(126, 0, nullptr), -2);
    sshd_enable_set(1);
}

}  // namespace

// The storm-control read-back on a booted BCM5324 unit attached to the
// logical-port layer: the kind comes from the flags the chip keeps.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_port.h"
#include "core/board_info.h"
#include "lport/bcmx.h"
#include "lport/bcmx_stg_rate.h"
#include "tests/support/child.h"
#include "tests/switchapi/port_fixture.h"

namespace {

class Storm : public apitest::PortModelTest {
protected:
    void SetUp() override {
        PortModelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        bcmx_reset();
        ASSERT_EQ(bcmx_unit_attach(unit), 0);
        saved_ = board_info;
        board_info.uport_count = 26;
        for (int u = 1; u <= 26; ++u) board_info.uport_map[u] = bcmx_unit_port_to_lport(unit, u - 1);
    }
    void TearDown() override {
        board_info = saved_;
        bcmx_reset();
        PortModelTest::TearDown();
    }
    board_info_t saved_{};
};

TEST_F(Storm, KindAndRateComeBackFromTheChip) {
    const bcmx_lport_t lp = board_info.uport_map[3];
    int kind = -1, rate = -1;
    // Nothing limited: disabled, rate 0.
    ASSERT_EQ(storm_port_get(3, &kind, &rate), 1);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(rate, 0);
    // A rate the chip keeps as it is (it counts in steps of 64 kbit/s).
    constexpr int RATE = 1024;
    struct Case {
        int bcast, mcast, dlf;  // flags each limit is set with (0: off)
        int kind;
    };
    const Case cases[] = {
        {4, 0, 0, 2},
        {4, 2, 0, 3},
        {4, 0, 1, 4},
        {4, 2, 1, 5},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(bcmx_rate_bcast_set(c.bcast ? RATE : 0, c.bcast, lp), 0);
        ASSERT_EQ(bcmx_rate_mcast_set(c.mcast ? RATE : 0, c.mcast, lp), 0);
        ASSERT_EQ(bcmx_rate_dlfbc_set(c.dlf ? RATE : 0, c.dlf, lp), 0);
        ASSERT_EQ(storm_port_get(3, &kind, &rate), 1) << c.kind;
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(rate, RATE) << c.kind;
    }
    // A port the board does not have.
    EXPECT_EQ(storm_port_get(27, &kind, &rate), 0);
    EXPECT_EQ(kind, 0);
}

// "show storm-control" names a port whose storm read fails "N/A" (the read
// then gives no kind to look up), and shows the others from the chip.
TEST_F(Storm, ShowFormMarksAFailedRead) {
    ASSERT_EQ(bcmx_rate_bcast_set(1024, 4, board_info.uport_map[2]), 0);
    board_info.uport_map[3] = -1;  // the read of port 3 fails
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_EQ(write(fds[1], " ", 1), 1);  // answers the pager's prompt
    cons_set_thread_socket(fds[0]);
    xcmd_ctx ctx{};
    EXPECT_EQ(xc_show_storm(&ctx), 0);
    cons_clear_thread_socket();
    shutdown(fds[0], SHUT_WR);
    const std::string out = testsupport::ConsoleText::read_plain(fds[1]);
    close(fds[0]);
    close(fds[1]);
    EXPECT_NE(out.find("   2       Broadcast Only                                1024kbps\n"), std::string::npos) << out;
    EXPECT_NE(out.find("   3       N/A                                           N/A\n"), std::string::npos) << out;
    EXPECT_NE(out.find("   4       Disabled                                      No Limit\n"), std::string::npos) << out;
    EXPECT_NE(out.find("--- Press <space> to continue, <q> to quit ---\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  g2       Disabled"), std::string::npos) << "every port after the prompt: " << out;
}

}  // namespace

// The "rmon" commands and "show rmon" forms in this process, over the RMON
// probe on a frozen firmware clock: alarms fire at exact tick counts, so
// the time texts of the event log and of the last send are known; history
// buckets fill from counts the test sets; a switch that answers no counter
// read shows "--". The test thread's console is one end of a socket pair.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/console_channel.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/sal_dpc.h"
#include "platform/kernel.h"
#include "rmon/rmon.h"
#include "rmon/rmon_probe.h"
#include "tests/cli/console_helpers.h"
#include "tests/support/test_board.h"

namespace {

int no_stat(int, int, uint64_t* v) {
    *v = 0;
    return 0;
}
void no_trap(int, const char*, const rmon_trap_binding*, int) {}

class RmonForms : public testing::Test {
protected:
    void SetUp() override {
        saved_ = board_info;
        board_info.uport_count = 26;
        board_info.gig_port_count = 2;
        // One "bcmDPC" thread for the process: restarting it would wait for
        // the old one on the frozen clock.
        static const int dpc = sal_dpc_init();
        ASSERT_EQ(dpc, 0);
        rmon_stat_read = no_stat;
        rmon_trap_sender_set(no_trap);
        rmon_tables_create();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        fcntl(fds_[1], F_SETFL, O_NONBLOCK);
        cons_set_thread_socket(fds_[0]);
        xcmd_console_session_init(&session_);
    }
    void TearDown() override {
        cons_clear_thread_socket();
        close(fds_[0]);
        close(fds_[1]);
        rmon_term();
        rmon_trap_sender_set(nullptr);
        board_info = saved_;
    }
    // One line in a mode; what it printed.
    std::string run(const xcmd_mode& m, const std::string& text, int code = 0) {
        char line[XCMD_LINE_SIZE] = {};
        std::strncpy(line, text.c_str(), sizeof line - 1);
        int r = xcmd_line_walk(XCMD_EXECUTE, &m, line, int(std::strlen(line)), 0, &session_, nullptr);
        EXPECT_EQ(r, code) << text;
        return testsupport::ConsoleText::read_plain(fds_[1]);
    }
    std::string config(const std::string& text) { return run(xcmd_mode_configure, text); }
    std::string show(const std::string& text, int code = 0) { return run(xcmd_mode_global, text, code); }
    // Moves the clock to `ticks` and runs the timers due by then.
    void clock_to(uint64_t ticks) {
        const uint64_t now = cyg_current_time();
        ASSERT_LE(now, ticks);
        tb_.advance_ticks(ticks - now);
        ASSERT_EQ(sal_dpc_drain(), 0);
    }
    // Counter k (column k + 3) of port p's etherStats row, as the counter
    // thread would leave it.
    void counter(int p, int k, uint64_t v) {
        rmon_entry* r = rmon_port_entries[p - 1];
        rmon_probe_lock g;
        std::memcpy(r->columns[ES_FIRST_COUNTER + k].value, &v, 8);
    }

    testsupport::TestBoard tb_;
    board_info_t saved_{};
    int fds_[2] = {-1, -1};
    xcmd_session session_{};
};

constexpr int kPkts = 2, kOctets = 1;

TEST_F(RmonForms, LogTimesAndTheLastSendAtExactTicks) {
    clock_to(8999900);
    EXPECT_EQ(config("rmon event index 1 desc log-me event_type 2 community public owner admin"), "");
    counter(1, kPkts, 100);
    EXPECT_EQ(config("rmon alarm index 1 interval 1 interface 1 counter 3 sample_type absolute start_type rising "
                     "rthreshold 50 fthreshold 0 reindex 1 feindex 0 owner admin"),
              "");
    clock_to(9000000);  // the first sample, one interval after the enable: rising
    clock_to(9006000);
    EXPECT_EQ(config("rmon alarm index 2 interval 1 interface 1 counter 3 sample_type absolute start_type rising "
                     "rthreshold 60 fthreshold 0 reindex 1 feindex 0 owner admin"),
              "");
    clock_to(9006100);
    const std::string log = show("show rmon eventlog event_index 1");
    EXPECT_NE(log.find("1       \t1D:01H:00M:00S\t\t"), std::string::npos) << log;
    clitest::expect_golden("show_rmon_eventlog_times.txt", log);
    const std::string event = show("show rmon event index 1");
    EXPECT_NE(event.find("Last Time Sent:  1D: 1H: 1M: 1S\n"), std::string::npos) << event;
    clitest::expect_golden("show_rmon_event_index_sent.txt", event);
    clitest::expect_golden("show_rmon_alarm_index_value.txt", show("show rmon alarm index 2"));
}

TEST_F(RmonForms, HistoryBucketsAndTheirListing) {
    // Row 3 (port 3) sampled every 30 s; rows 25 and 26 are g1 and g2.
    uint32_t interval = 30;
    oid_val v{RMON_ASN_INTEGER, 4, &interval};
    uint32_t err = 0;
    rmonprobe_var_set(2, 1, 4, 3, &v, RMON_ACTION_COMMIT, &err);
    ASSERT_EQ(err, 0u);
    for (uint32_t row : {3u, 25u, 26u}) EXPECT_EQ(rmon_row_status_set(2, 1, row, 1), 0) << row;
    clitest::expect_golden("show_rmon_history.txt", show("show rmon history"));
    uint64_t pkts = 0, octets = 0;
    for (int bucket = 1; bucket <= 3; ++bucket) {
        pkts += 10 * uint64_t(bucket);
        octets += 640 * uint64_t(bucket);
        counter(3, kPkts, pkts);
        counter(3, kOctets, octets);
        clock_to(cyg_current_time() + 3000);
    }
    clitest::expect_golden("show_rmon_history_index_3.txt", show("show rmon history index 3"));
    EXPECT_EQ(show("show rmon history index 60", XCMD_E_RANGE), "");
}

// Each listing walks with a position of its own: sessions listing at once,
// many times over, each see every alarm once and in order.
TEST_F(RmonForms, ListingsAtOnceEachSeeEveryAlarmOnce) {
    std::string expected = "\nAll available index numbers:\n";
    for (int i = 1; i <= 30; ++i) {
        ASSERT_EQ(config("rmon alarm index " + std::to_string(i * 7) +
                         " interval 30 interface 2 counter 1 sample_type delta start_type all rthreshold 9 "
                         "fthreshold 1 reindex 0 feindex 0 owner o"),
                  "");
        expected += std::to_string(i * 7) + "\n";
    }
    expected += "\n";
    std::atomic<int> wrong{0}, done{0};
    auto session = [&] {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        cons_set_thread_socket(fds[0]);
        xcmd_session session{};
        xcmd_console_session_init(&session);
        for (int round = 0; round < 200; ++round) {
            char line[] = "show rmon alarm";
            xcmd_line_walk(XCMD_EXECUTE, &xcmd_mode_global, line, int(sizeof line - 1), 0, &session, nullptr);
            if (testsupport::ConsoleText::read_plain(fds[1]) != expected) ++wrong;
            ++done;
        }
        cons_clear_thread_socket();
        close(fds[0]);
        close(fds[1]);
    };
    std::vector<std::thread> sessions;
    for (int i = 0; i < 3; ++i) sessions.emplace_back(session);
    for (std::thread& t : sessions) t.join();
    EXPECT_EQ(done.load(), 600);  // positive control: every listing ran
    EXPECT_EQ(wrong.load(), 0);
}

// Without a switch every counter read fails: each entry shows "--".
TEST_F(RmonForms, CountersThatCannotBeReadShowDashes) {
    clitest::expect_golden("show_rmon_statistics_unread.txt", show("show rmon statistics g1"));
}

}  // namespace

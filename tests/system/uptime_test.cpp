// Boards that start as if their process had been up a long time (the clock
// start offset SWFW_CLOCK_START_US): past the far-deadline bound of the
// clock's waits, the 32-bit microsecond and millisecond counters, and fifty
// days. An idle board's threads must sleep in their timed waits: each
// board's processor time over the same few seconds is measured against a
// board started fresh beside it (the control), not against a time limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/support/uptimes.h"

namespace {

using testsupport::kUptimes;
using testsupport::Uptime;

// User and system time of a process, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

TEST(Uptime, AnIdleBoardSleepsHowLongEverItsProcessHasRun) {
    testsupport::TempDir dir;
    std::vector<std::unique_ptr<testsupport::Child>> boards;
    for (const Uptime& u : kUptimes) {
        const std::string state = dir.path() + "/" + std::to_string(boards.size());
        boards.push_back(std::make_unique<testsupport::Child>(std::vector<std::string>{
            "/usr/bin/env", "SWFW_CLOCK_START_US=" + std::to_string(u.us), testsupport::switchfw_path(), "--state",
            state, "--exit-on-reset", "--port-offset", std::to_string(testsupport::free_port_offset())},
            true));
    }
    for (size_t i = 0; i < boards.size(); ++i) {
        ASSERT_TRUE(testsupport::console_to_shell(*boards[i])) << kUptimes[i].name << "\n" << boards[i]->output();
        boards[i]->send_line("log");
        ASSERT_TRUE(boards[i]->expect("System init done")) << kUptimes[i].name << "\n" << boards[i]->output();
    }
    // Every board idle at its prompt: the same few seconds for all.
    std::vector<long> before;
    for (auto& b : boards) before.push_back(cpu_ticks(b->pid()));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::vector<long> used;
    for (size_t i = 0; i < boards.size(); ++i) used.push_back(cpu_ticks(boards[i]->pid()) - before[i]);
    const long tick = sysconf(_SC_CLK_TCK);
    // A board whose waits spin keeps several threads on the processors for
    // the whole window: seconds of processor time, where the fresh board
    // takes a small fraction of one.
    const long bound = 3 * used[0] + tick / 2;
    for (size_t i = 1; i < boards.size(); ++i)
        EXPECT_LE(used[i], bound) << kUptimes[i].name << ": " << used[i] << " ticks of " << tick
                                  << " a second; the fresh board " << used[0];
    for (auto& b : boards) {
        b->send_line("exit");
        EXPECT_EQ(b->wait_exit(), 3);
    }
}

}  // namespace

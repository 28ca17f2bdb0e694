// Traps of a booted switchfw reach a trap station once: one station added
// and the notifications enabled on the console in the same run, then
// authenticationFailure traps (a bad community from Debian's snmpget)
// counted by Debian's snmptrapd, with the source port of each.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <ostream>
#include <set>
#include <string>

#include "tests/snmp/snmp_tools.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

using snmptest::run;

// The traps in snmptrapd's log, by the source port each came from.
struct Seen {
    int traps = 0;
    std::set<std::string> ports;
};
Seen seen(const std::string& log) {
    Seen s;
    static const std::regex from(R"(UDP: \[127\.0\.0\.1\]:([0-9]+)->)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), from); it != std::sregex_iterator(); ++it) {
        ++s.traps;
        s.ports.insert((*it)[1].str());
    }
    return s;
}

struct Order {
    const char* name;
    std::vector<std::string> lines;
};

void PrintTo(const Order& o, std::ostream* os) { *os << o.name; }

class TrapOnce : public ::testing::TestWithParam<Order> {};

TEST_P(TrapOnce, EachTrapGoesOutOnceFromOneSender) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    testsupport::TempDir tmp;
    const std::string state = tmp.path() + "/state";
    ASSERT_TRUE(snmptest::seed_state(SNMP_SEED_PATH, state));
    const int offset = testsupport::free_port_offset();
    // A loopback address of this test's own for the station's port 162.
    const std::string station = "127.0." + std::to_string(1 + (offset / 250) % 250) + "." +
                                std::to_string(2 + offset % 250);
    const std::string tag = "trap-once-" + std::to_string(getpid()) + "-" + std::to_string(offset);
    snmptest::TrapStation trapd(station, "trapc", tag);
    ASSERT_TRUE(trapd.ready());

    testsupport::Child board({testsupport::switchfw_path(), "--state", state, "--exit-on-reset", "--port-offset",
                              std::to_string(offset)},
                             true);
    ASSERT_TRUE(testsupport::console_enable(board)) << board.output();
    board.send_line("configuration");
    ASSERT_TRUE(board.expect("Switch(Config)# ", 30000)) << board.output();
    for (std::string line : GetParam().lines) {
        line = std::regex_replace(line, std::regex("STATION"), station);
        board.send_line(line);
        ASSERT_TRUE(board.expect("Switch(Config)# ", 30000)) << board.output();
    }
    board.send_line("exit");
    ASSERT_TRUE(board.expect("Switch# ", 30000)) << board.output();

    const std::string agent = "udp:127.0.0.1:" + std::to_string(offset + 161);
    ASSERT_TRUE(testsupport::eventually(
        [&] { return snmptest::v2c("get", "pubtest", agent, "1.3.6.1.2.1.1.1.0").find("STRING") != std::string::npos; },
        60000));
    // Three refused requests, each waited for: three traps, from one port.
    for (int k = 1; k <= 3; ++k) {
        run("snmpget -On -m '' -v2c -t 1 -r 0 -c wrong-" + std::to_string(k) + " " + agent + " 1.3.6.1.2.1.1.1.0");
        ASSERT_TRUE(testsupport::eventually([&] { return seen(trapd.text()).traps >= k; }, 20000))
            << k << "\n" << trapd.text();
    }
    const Seen s = seen(trapd.text());
    EXPECT_EQ(s.traps, 3) << trapd.text();
    EXPECT_EQ(s.ports.size(), 1u) << trapd.text();
    EXPECT_NE(trapd.text().find(".1.3.6.1.6.3.1.1.5.5"), std::string::npos) << trapd.text();
    board.kill_now();
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TrapOnce,
    ::testing::Values(
        Order{"StationThenNotify",
              {"snmp trapstation add STATION community trapc type both trap-version 2", "snmp notify enable"}},
        Order{"NotifyThenStation",
              {"snmp notify enable", "snmp trapstation add STATION community trapc type both trap-version 2"}},
        Order{"NotifyTwice",
              {"snmp notify enable", "snmp trapstation add STATION community trapc type both trap-version 2",
               "snmp notify enable"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

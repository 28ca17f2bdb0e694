// SNMP sets while a configuration restore runs on a booted switchfw: a long
// restore uploaded with curl, and Debian's snmpset (SNMPv2c and SNMPv3)
// setting sysLocation over and over meanwhile. Each set is made (before and after the restore)
// or refused with resourceUnavailable, never answered notWritable as if
// the object were read-only.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/snmp/snmp_tools.h"
#include "tests/system/web_board.h"

namespace {

using snmptest::run;

TEST(SnmpRestore, SetsDuringARestoreAreRefusedAsUnavailable) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    testsupport::TempDir tmp;
    const std::string state = tmp.path() + "/state";
    ASSERT_TRUE(snmptest::seed_state(SNMP_SEED_PATH, state));
    webtest::WebBoard board;
    ASSERT_TRUE(board.boot(state, {})) << board.output();

    // The board's own settings, made long by many harmless lines, so the
    // restore runs for a while.
    std::string text = board.get("/switch.cfg");
    ASSERT_NE(text.find("snmp community add pubtest"), std::string::npos) << text;
    for (int i = 0; i < 24000; ++i) text += "network sysinfo syscontact restored-" + std::to_string(i % 10) + "\n";
    const std::string file = tmp.path() + "/long.cfg";
    std::ofstream(file) << text;

    const std::string url = board.url();
    const int offset = std::stoi(url.substr(url.rfind(':') + 1)) - 80;
    const std::string agent = "udp:127.0.0.1:" + std::to_string(offset + 161);
    // SNMPv2c and SNMPv3 managers in turn.
    auto set = [&](int i) {
        const std::string who = i % 2 ? "-v3 -l authNoPriv -u u2 -a SHA -A shapass123" : "-v2c -c pubtest";
        return run("snmpset -On -m '' " + who + " -t 2 -r 0 " + agent + " 1.3.6.1.2.1.1.6.0 s set-" +
                   std::to_string(i));
    };
    auto contact = [&] { return run("snmpget -On -m '' -v2c -t 2 -r 0 -c pubtest " + agent + " 1.3.6.1.2.1.1.4.0"); };
    ASSERT_NE(set(0).find("STRING: \"set-0\""), std::string::npos);

    // A restore runs as long as the board takes for the text: one that
    // ended before any set reached it is uploaded again, at most 3 times.
    std::vector<std::string> answers;
    const std::string cookie = webtest::login_cookie(board.url());
    auto refused = [&] {
        int n = 0;
        for (const std::string& a : answers) n += a.find("resourceUnavailable") != std::string::npos;
        return n;
    };
    for (int round = 0; round < 3 && refused() == 0; ++round) {
        std::atomic<bool> uploaded{false};
        std::thread setter([&] {
            // Bounded: at most 3000 sets, ending with the first one made
            // once the restore has ended (its last line has landed).
            for (int i = 1; i <= 3000; ++i) {
                const bool after = uploaded.load();
                answers.push_back(set(i));
                if (after && answers.back().find("STRING: \"set-") != std::string::npos &&
                    contact().find("restored-9") != std::string::npos)
                    break;
            }
        });
        run("curl -s --max-time 300 -b 'Switch=" + cookie + "' -F 'config=@" + file + "' '" + board.url() +
            "/restore.cgi'");
        uploaded = true;
        setter.join();
    }

    int made = 0;
    for (const std::string& a : answers) {
        if (a.find("STRING: \"set-") != std::string::npos) ++made;
        // A request whose community or user the restore has taken away
        // for a while is answered as any unknown one is.
        else if (a.find("resourceUnavailable") == std::string::npos && a.find("Timeout") == std::string::npos &&
                 a.find("Unknown user name") == std::string::npos)
            ADD_FAILURE() << a;
    }
    EXPECT_GT(refused(), 0) << "no set fell into the restore";
    std::printf("sets: %zu, refused during the restore: %d, made: %d\n", answers.size(), refused(), made);
    EXPECT_GT(made, 0);
}

}  // namespace

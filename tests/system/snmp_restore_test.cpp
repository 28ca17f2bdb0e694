// SNMP sets while a configuration restore runs on a booted switchfw: a long
// restore uploaded with curl, held by the board's test setting before its
// lines run, and Debian's snmpset (SNMPv2c and SNMPv3) setting sysLocation
// there and over and over while the lines run. Each set is made (before and
// after the restore) or refused with resourceUnavailable, never answered
// notWritable as if the object were read-only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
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
    const std::string state = tmp.path() + "/state", fifo = tmp.path() + "/hold";
    ASSERT_TRUE(snmptest::seed_state(SNMP_SEED_PATH, state));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The restore waits, holding the settings, until the fifo is let go:
    // sets reach it there however fast the board runs the text.
    setenv("SWFW_HOLD_RESTORE_FIFO", fifo.c_str(), 1);
    webtest::WebBoard board;
    const bool up = board.boot(state, {});
    unsetenv("SWFW_HOLD_RESTORE_FIFO");
    ASSERT_TRUE(up) << board.output();

    // The board's own settings, made long by many harmless lines, so that
    // sets also come while its lines run.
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
    auto made = [](const std::string& a) { return a.find("STRING: \"set-") != std::string::npos; };
    ASSERT_TRUE(made(set(0)));

    const std::string cookie = webtest::login_cookie(board.url());
    std::atomic<bool> uploaded{false};
    std::thread upload([&] {
        run("curl -s --max-time 300 -b 'Switch=" + cookie + "' -F 'config=@" + file + "' '" + board.url() +
            "/restore.cgi'");
        uploaded = true;
    });
    // Lets the restore go (a writer that comes and goes); false when no
    // restore waits there.
    auto let_go = [&] {
        const int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (w < 0) return false;
        close(w);
        return true;
    };
    struct Ends {
        std::function<void()> fn;
        ~Ends() { fn(); }
    } ends{[&] {
        if (!uploaded && !let_go()) board.stop();
        upload.join();
    }};
    ASSERT_TRUE(board.console().expect("Restore held before its lines run", 120000)) << board.output();

    // Held: each manager's set is refused as unavailable, not made, and
    // not answered notWritable as if the object were read-only.
    for (int i = 1; i <= 2; ++i) {
        const std::string a = set(i);
        EXPECT_NE(a.find("resourceUnavailable"), std::string::npos) << a;
    }
    ASSERT_TRUE(let_go());
    // While its lines run and after: each set is made or refused (a request
    // whose community or user the restore has taken away for a while is
    // answered as any unknown one is). Bounded: the first set made once the
    // restore has ended (its last line has landed) ends it.
    std::vector<std::string> answers;
    for (int i = 3; i <= 3000; ++i) {
        const bool after = uploaded.load();
        answers.push_back(set(i));
        if (after && made(answers.back()) && contact().find("restored-9") != std::string::npos) break;
    }
    int refused = 0, made_sets = 0;
    for (const std::string& a : answers) {
        if (made(a))
            ++made_sets;
        else if (a.find("resourceUnavailable") != std::string::npos)
            ++refused;
        else if (a.find("Timeout") == std::string::npos && a.find("Unknown user name") == std::string::npos)
            ADD_FAILURE() << a;
    }
    std::printf("sets after the hold: %zu, refused: %d, made: %d\n", answers.size(), refused, made_sets);
    EXPECT_TRUE(uploaded.load());
    EXPECT_GT(made_sets, 0);
}

}  // namespace

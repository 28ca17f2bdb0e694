#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/system/netns_host.h"
#include "tests/support/test_board.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The 128 KB NVRAM region: the last block boundary holding "FLSH".
std::vector<uint8_t> nvram_region(const std::vector<uint8_t>& flash) {
    constexpr size_t region = 0x20000;
    for (size_t off = flash.size() >= region ? flash.size() - region : 0;; off -= 0x10000) {
        if (off + region <= flash.size() && std::memcmp(&flash[off], "FLSH", 4) == 0)
            return std::vector<uint8_t>(flash.begin() + long(off), flash.begin() + long(off + region));
        if (off < 0x10000) return {};
    }
}

// One boot up to the diagnostic shell; "log" shows the RAM log, "exit"
// restarts the board (status 3 with --exit-on-reset).
std::string boot_once(const std::string& state) {
    testsupport::Child c({testsupport::switchfw_path(), "--state", state, "--exit-on-reset", "--port-offset",
                          std::to_string(testsupport::free_port_offset())},
                         true);
    EXPECT_TRUE(testsupport::console_to_shell(c)) << c.output();
    c.send_line("log");
    EXPECT_TRUE(c.expect("System init done")) << c.output();
    c.send_line("exit");
    EXPECT_TRUE(c.expect("Resetting...")) << c.output();
    EXPECT_EQ(c.wait_exit(), 3);
    return c.output();
}

TEST(Boot, NewStateRestoresFactoryDefaultsAndTheSecondBootSavesNothing) {
    testsupport::TempDir dir;
    std::string state = dir.path() + "/state";
    std::string first = boot_once(state);
    // Its own line, though the SSH listener's "Init sshd..." waits for the
    // settings before it ends its line; every start-up line the other
    // threads print while that line is open starts a line of its own too.
    EXPECT_NE(first.find("\nSome of current saved settings in NVRAM are invalid. Loading factory defaults.....\n"),
              std::string::npos)
        << first;
    for (const char* head : {"Init sshd...Some", "Init sshd...telnetd", "Init sshd...***"})
        EXPECT_EQ(first.find(head), std::string::npos) << head << "\n" << first;
    EXPECT_EQ(first.find("*BUG*"), std::string::npos) << first;
    EXPECT_NE(first.find("Factory defaults restored for group 0x7f0000"), std::string::npos) << first;
    EXPECT_NE(first.find("Current settings for group 0xffffffff saved"), std::string::npos) << first;
    EXPECT_NE(first.find("Network interface status: "), std::string::npos) << first;
    auto region1 = nvram_region(read_file(state + "/flash.bin"));
    ASSERT_FALSE(region1.empty());
    // Every item with data was written.
    std::string text(region1.begin(), region1.end());
    for (const char* item : {"vlan=#", "portconf=#", "username=admin",
                             "et1config=192.168.1.254 255.255.255.0 0.0.0.0", "ssh=#", "mstp=#"})
        EXPECT_NE(text.find(item), std::string::npos) << item;
    // "eth0" is off once "eth1" is set.
    const std::string et0 = std::string("et0config=off") + '\0';
    EXPECT_NE(text.find(et0), std::string::npos) << "et0config";

    std::string second = boot_once(state);
    EXPECT_EQ(second.find("Loading factory defaults"), std::string::npos) << second;
    EXPECT_NE(second.find("Current settings for group 0x7f0000 loaded"), std::string::npos) << second;
    EXPECT_EQ(second.find("saved"), std::string::npos) << second;
    EXPECT_EQ(nvram_region(read_file(state + "/flash.bin")), region1);
}

// One boot with user port 1 wired to `port_if`: the RAM log once it holds
// the port's link-up line.
std::string boot_until_link_up(const std::string& state, const std::string& port_if) {
    testsupport::Child c({testsupport::switchfw_path(), "--state", state, "--exit-on-reset", "--port-offset",
                          std::to_string(testsupport::free_port_offset()), "--port", "1=" + port_if},
                         true);
    EXPECT_TRUE(testsupport::console_to_shell(c)) << c.output();
    bool up = false;
    for (int i = 0; i < 30 && !up; ++i) {
        c.send_line("log");
        up = c.expect("Link change UP, port 1,", 1000);
    }
    EXPECT_TRUE(up) << c.output();
    c.send_line("exit");
    EXPECT_TRUE(c.expect("Resetting...")) << c.output();
    EXPECT_EQ(c.wait_exit(), 3);
    return c.output();
}

// The port settings saved at the first boot bring the link up at the same
// speed at the next: the saved item takes speed and duplex from the port
// record that its load filled.
TEST(Boot, SavedPortSettingsBringTheLinkUpAtTheSameSpeed) {
    const std::string a = "bsp" + std::to_string(getpid()), b = a + "p";
    ASSERT_EQ(nstest::sh("ip link add " + a + " type veth peer name " + b + " && ip link set " + a +
                         " up && ip link set " + b + " up"),
              0);
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    const std::string line = "Link change UP, port 1, 100Mb Full Duplex.";
    std::string first = boot_until_link_up(state, a);
    EXPECT_NE(first.find(line), std::string::npos) << first;
    std::string second = boot_until_link_up(state, a);
    EXPECT_EQ(second.find("Loading factory defaults"), std::string::npos) << second;
    EXPECT_NE(second.find(line), std::string::npos) << second;
    nstest::sh("ip link del " + a);
}

TEST(Boot, BadOptionsAreRefused) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--port", "99=eth0"}, "bad --port"},
        {{"--netns", "a/b"}, "bad --netns"},
    };
    for (const auto& k : cases) {
        std::vector<std::string> argv{testsupport::switchfw_path()};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        testsupport::Child c(argv);
        EXPECT_EQ(c.wait_exit(), 2) << k.message;
        EXPECT_NE(c.output().find(k.message), std::string::npos) << c.output();
    }
}

// A start that cannot create a thread it needs ends with one line and
// status 1, never an assertion's abort nor a board that answers nothing;
// one thread of each kind: the firmware's entry, the network stack's, the
// protocol timers', the thread table's monitor, a service's listener, and
// the last one the start makes.
TEST(Boot, AThreadTheStartCannotCreateEndsTheProcessWithOneLine) {
    for (const std::string name : {"Main App", "Network support", "timer_thread", "monitor", "telnetd", "cpuload"}) {
        testsupport::TempDir dir;
        setenv("SWFW_THREAD_CREATE_FAIL", name.c_str(), 1);
        testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--exit-on-reset",
                              "--port-offset", std::to_string(testsupport::free_port_offset())});
        unsetenv("SWFW_THREAD_CREATE_FAIL");
        EXPECT_EQ(c.wait_exit(120000), 1) << name << "\n" << c.output();
        const std::string line = "switchfw: the start cannot create the thread \"" + name + "\"\n";
        EXPECT_NE(c.output().find(line), std::string::npos) << name << "\n" << c.output();
        EXPECT_EQ(c.output().find("assertion"), std::string::npos) << name << "\n" << c.output();
    }
}

TEST(Boot, DiagnosticShellRefusesAnOverlongLineWhole) {
    testsupport::TempDir dir;
    testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--exit-on-reset",
                          "--port-offset", std::to_string(testsupport::free_port_offset())},
                         true);
    ASSERT_TRUE(testsupport::console_to_shell(c)) << c.output();
    // The longest line that fits still runs.
    c.send_line("units" + std::string(250, ' '));
    EXPECT_TRUE(c.expect("units = 1\r\n")) << c.output();
    // Cut at the buffer, the tail of this line would run as "exit".
    c.send_line(std::string(255, 'x') + "exit");
    EXPECT_TRUE(c.expect("Line too long (at most 255 characters): ignored\r\n")) << c.output();
    c.send_line("units");
    EXPECT_TRUE(c.expect("units = 1\r\n")) << c.output();
    EXPECT_EQ(c.output().find("Resetting..."), std::string::npos) << c.output();
    c.send_line("exit");
    EXPECT_TRUE(c.expect("Resetting...")) << c.output();
    EXPECT_EQ(c.wait_exit(), 3);
}

// In default mode the board is reached from this host only: every socket it
// listens on (web, telnet, SSH, the SNMP agent) is bound to the loopback,
// and none other is open (the agent library's SMUX socket was one).
TEST(Boot, DefaultModeListensOnTheLoopbackOnly) {
    testsupport::TempDir dir;
    const int offset = testsupport::free_port_offset();
    testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--exit-on-reset",
                          "--port-offset", std::to_string(offset)},
                         true);
    ASSERT_TRUE(testsupport::console_to_shell(c)) << c.output();
    const std::string who = "pid=" + std::to_string(c.pid()) + ",";
    std::vector<std::string> mine;
    auto sockets = [&] {
        mine.clear();
        FILE* p = popen("ss -ltunpH 2>/dev/null", "r");
        if (!p) return false;
        char line[512];
        while (std::fgets(line, sizeof line, p))
            if (std::strstr(line, who.c_str())) mine.emplace_back(line);
        pclose(p);
        std::string all;
        for (const auto& l : mine) all += l;
        for (int port : {80, 23, 22, 161})
            if (all.find("127.0.0.1:" + std::to_string(offset + port) + " ") == std::string::npos) return false;
        return true;
    };
    ASSERT_TRUE(testsupport::eventually(sockets, 30000)) << ::testing::PrintToString(mine);
    for (const std::string& l : mine) EXPECT_NE(l.find(" 127.0.0.1:"), std::string::npos) << l;
    EXPECT_EQ(mine.size(), 4u) << ::testing::PrintToString(mine);
}

}  // namespace

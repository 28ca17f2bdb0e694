// The outgoing telnet command in lab mode: the switch's console runs
// "telnet 192.168.1.10" to a scripted peer on a host wired to front port 1.
// The peer sees the option answers and the user's Enter as CR NUL; its
// split sub-negotiation shows nothing; when it closes, the next key goes to
// the command line; an address where nothing listens gets the message.
// Needs root, network namespaces and /dev/net/tun.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/system/netns_host.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(OutgoingTelnetLab, ScriptedPeerOptionsCrNulAndTheClose) {
    nstest::NetnsHost host;
    const std::string why = host.create("tcl", "02:00:00:00:52:01");
    if (!why.empty()) GTEST_SKIP() << why;
    if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
    ASSERT_EQ(host.host_ip("addr add 192.168.1.10/24 dev eth0"), 0);
    testsupport::TempDir dir;
    const std::string record = dir.path() + "/peer.txt";
    testsupport::Child peer({"/bin/sh", "-c", host.in_host("python3 " + std::string(TELNET_PEER_PATH) + " --record " + record)});
    ASSERT_TRUE(peer.expect("ready", 60000)) << peer.output();

    const nstest::BoardNetns board_ns("tcsw" + std::to_string(getpid() % 100000));
    const std::string& ns = board_ns.name();
    testsupport::Child sw({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--netns", ns, "--port",
                           "1=" + host.switch_if()},
                          true);
    ASSERT_TRUE(testsupport::console_enable(sw)) << sw.output();
    ASSERT_TRUE(testsupport::eventually(
        [&] { return nstest::sh(host.in_host("ping -c 1 -W 1 192.168.1.254")) == 0; }, 60000));

    sw.send_line("telnet 192.168.1.10");
    const std::string said = "telnetc ip is 192.168.1.10 \n";
    ASSERT_TRUE(sw.expect(said)) << sw.output();
    const size_t from = sw.output().rfind(said) + said.size();
    ASSERT_TRUE(sw.expect("peer says hi\r\n", 30000)) << sw.output();
    // Nothing of the negotiation reaches the console; the peer's ECHO turns
    // the line once.
    EXPECT_EQ(sw.output().substr(from), "\npeer says hi\n");
    sw.send("ab\r");
    ASSERT_TRUE(sw.expect("bye\r\n", 30000)) << sw.output();
    ASSERT_TRUE(sw.expect("Connection Closed.\r\n", 30000)) << sw.output();
    ASSERT_TRUE(sw.expect("Switch# ")) << sw.output();
    // The next key is the command line's.
    sw.send_line("help");
    EXPECT_TRUE(sw.expect("Enter into global configuration mode")) << sw.output();
    EXPECT_EQ(peer.wait_exit(), 0) << peer.output();

    std::string rec = read_file(record);
    rec.erase(std::remove(rec.begin(), rec.end(), '\n'), rec.end());
    EXPECT_NE(rec.find("fffd01"), std::string::npos) << rec;  // DO ECHO
    EXPECT_NE(rec.find("fffc18"), std::string::npos) << rec;  // WONT TTYPE
    EXPECT_NE(rec.find("fffd03"), std::string::npos) << rec;  // DO SGA
    EXPECT_NE(rec.find("61620d00"), std::string::npos) << rec;  // a, b, CR NUL

    // Now nothing listens there.
    sw.send_line("telnet 192.168.1.10");
    EXPECT_TRUE(sw.expect("Unable to connect to remote host (192.168.1.10)\n\nSwitch# ", 60000)) << sw.output();
    // The switch ends by itself, so its namespace goes with it.
    sw.send_line("exit");
    ASSERT_TRUE(sw.expect("COMMAND> ")) << sw.output();
    sw.send_line("bcm");
    ASSERT_TRUE(sw.expect("BCM.0> ")) << sw.output();
    sw.close_input();
    EXPECT_EQ(sw.wait_exit(60000), 0) << sw.output();
}

}  // namespace

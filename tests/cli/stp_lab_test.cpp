// The spanning-tree commands of a booted switchfw seen from outside: the
// BPDUs a host on a front port receives after each protocol switch, and MST
// instances whose VLAN lists outgrow the command's field through a TFTP
// backup to tftpd-hpa, "clear config" and the restore. Needs root, network
// namespaces and iproute2 (tftpd-hpa for the backup).
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "tests/cli/cli_lab.h"
#include "tests/cli/console_helpers.h"
#include "tests/netservices/peer_net.h"
#include "tests/support/console_login.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::kLabConfig;
using clitest::kLabGlobal;
using testsupport::Child;

// A packet socket on eth0 of namespace ns; -1 on failure.
int packet_socket(const std::string& ns) { return nstest::packet_socket(ns, "eth0"); }

// The protocol version of the next BPDU that arrives within `ms`
// (0 STP, 2 RSTP, 3 MSTP), or -1 when none does.
int next_bpdu_version(int fd, int ms) {
    const uint8_t group[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    uint8_t buf[2048];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return -1;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) continue;
        sockaddr_ll from{};
        socklen_t fl = sizeof from;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n < 21 || from.sll_pkttype == PACKET_OUTGOING || std::memcmp(buf, group, 6) != 0) continue;
        // 802.3 length, LLC 42 42 03, protocol identifier 0.
        if (buf[14] != 0x42 || buf[15] != 0x42 || buf[16] != 0x03 || buf[17] != 0 || buf[18] != 0) continue;
        return buf[19];
    }
}

// Whatever is queued is old news.
void drain(int fd) {
    uint8_t buf[2048];
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

class StpLab : public clitest::CliLab {};

// 8021w puts RST BPDUs on the wire and stays while 8021s is refused (the
// log says why); after "none" the port hears nothing, then 8021s brings MST
// BPDUs.
TEST_F(StpLab, EachProtocolSwitchShowsOnTheWire) {
    const std::string h1 = add_host("h1", {1}, "02:00:00:53:01:0");
    ASSERT_NO_FATAL_FAILURE(boot());
    Child& c = *board_;
    const int fd = packet_socket(h1);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(next_bpdu_version(fd, 4000), -1) << "no spanning tree runs out of the box";

    command(c, "configuration", kLabConfig);
    ASSERT_EQ(command(c, "spanning-tree forceversion 8021w", kLabConfig), "");
    EXPECT_EQ(next_bpdu_version(fd, 20000), 2);
    const std::string refused = command(c, "spanning-tree forceversion 8021s", kLabConfig);
    EXPECT_NE(refused.find("RSTP: 802.1w HAS ALREADY BEEN Enable!\n"), std::string::npos) << refused;
    drain(fd);
    EXPECT_EQ(next_bpdu_version(fd, 20000), 2) << "RSTP still runs";
    command(c, "exit", kLabGlobal);
    EXPECT_NE(clitest::show_run(c).find("\nspanning-tree forceversion 8021w\n"), std::string::npos);

    command(c, "configuration", kLabConfig);
    ASSERT_EQ(command(c, "spanning-tree forceversion none", kLabConfig), "");
    // A BPDU already on its way may still arrive; then the port falls quiet
    // for three hello times.
    bool quiet = false;
    for (int tries = 0; tries < 5 && !quiet; ++tries) {
        drain(fd);
        quiet = next_bpdu_version(fd, 6000) == -1;
    }
    EXPECT_TRUE(quiet) << "nothing runs";
    ASSERT_EQ(command(c, "spanning-tree forceversion 8021s", kLabConfig), "");
    EXPECT_EQ(next_bpdu_version(fd, 20000), 3);
    command(c, "exit", kLabGlobal);
    EXPECT_NE(clitest::show_run(c).find("\nspanning-tree forceversion 8021s\n"), std::string::npos);
    close(fd);
}

class StpBackup : public nettest::TftpPeerNet {};

// The running configuration without the display's pager prompts.
std::string running(Child& c) {
    size_t from = c.output().size();
    c.send_line("show running-config");
    const std::string more = "\n--- More <space>--- or (q)uit \n";
    while (c.expect_any({more, kLabGlobal}, 60000) == 0) c.send(" ");
    std::string out = c.output().substr(from);
    out = out.substr(out.find("\n") + 1);
    out = out.substr(0, out.rfind(kLabGlobal));
    for (size_t at; (at = out.find(more)) != std::string::npos;) out.erase(at, more.size());
    return out;
}

// An instance whose list is longer than 20 characters comes back whole: the
// same text and the same VLAN map as the engine shows it.
TEST_F(StpBackup, LongInstancesSurviveBackupFactoryResetAndRestore) {
    testsupport::TempDir state;
    Child c(board_args(state.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    const std::string factory = running(c);
    command(c, "configuration", kLabConfig);
    for (const char* line : {
             "vlan add number 5",
             "vlan add range from 20 to 40",
             "spanning-tree forceversion 8021s",
             "spanning-tree configuration name backup-region",
             "spanning-tree mst instance add vlan 5 mstpid 3",
             "spanning-tree mst instance add vlan 20,22,24,26,28,30 mstpid 9",
             "spanning-tree mst vlan 9 32,34,36,38,40 add",
             "spanning-tree mst vlan 9 21,25,29,33,37 add",
             "spanning-tree mst bridgepri 9 8192",
             "spanning-tree mst cost 9 1000 ports 2-3",
         })
        ASSERT_EQ(command(c, line, kLabConfig), "") << line;
    command(c, "exit", kLabGlobal);
    const std::string before = running(c);
    const std::string map = clitest::paged(c, "show spanning-tree mst summary", kLabGlobal);
    EXPECT_NE(before.find("spanning-tree mst instance add vlan 20-22,24-26,28-30 mstpid 9\n"), std::string::npos)
        << before;
    EXPECT_NE(before.find("spanning-tree mst vlan 9 32-34,36-38,40 add\n"), std::string::npos) << before;
    EXPECT_NE(map.find("20-22,24-26,28-30,32-34,36-38,40"), std::string::npos) << map;

    const std::string server = nettest::PEER_ADDR;
    ASSERT_EQ(command(c, "copy nvram_config tftp " + server + " file stp.cfg", kLabGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    c.send("N");
    ASSERT_TRUE(c.expect("N\nresult=OK\n" + std::string(kLabGlobal), 60000)) << c.output();
    ASSERT_EQ(running(c), factory);
    EXPECT_EQ(command(c, "copy tftp " + server + " file stp.cfg nvram_config", kLabGlobal), "Restore done: every line ran and the settings are saved.\n");
    std::string after;
    ASSERT_TRUE(testsupport::eventually([&] { return (after = running(c)) == before; }, 60000))
        << "before:\n" << before << "after:\n" << after;
    EXPECT_EQ(clitest::paged(c, "show spanning-tree mst summary", kLabGlobal), map);
}

}  // namespace

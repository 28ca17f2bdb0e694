// The port, port-security, QoS, RADIUS, rate and storm settings through a
// TFTP backup, "clear config" and a restore on a booted switchfw, with
// tftpd-hpa on a peer host; the RADIUS server seen over SNMP.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/cli/console_helpers.h"
#include "tests/netservices/peer_net.h"
#include "tests/snmp/snmp_tools.h"
#include "tests/support/console_login.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::memory_log;
using clitest::show_run;
using clitest::read_file;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

class PortBackup : public nettest::TftpPeerNet {
protected:
    void SetUp() override {
        if (!snmptest::have_tools()) GTEST_SKIP() << "needs the snmp tools";
        TftpPeerNet::SetUp();
    }
};

TEST_F(PortBackup, SettingsSurviveBackupClearAndRestore) {
    testsupport::TempDir state;
    const std::string seeded = snmptest::run(std::string(SNMP_SEED_PATH) + " " + state.path() +
                                             "/state 00:11:22:33:44:55 127.0.0.1 shapass123");
    const int offset = testsupport::free_port_offset();
    Child c({testsupport::switchfw_path(), "--state", state.path() + "/state", "--exit-on-reset", "--port-offset",
             std::to_string(offset)},
            true);
    ASSERT_TRUE(testsupport::console_enable(c)) << seeded << c.output();
    command(c, "configuration", kConfig);
    for (const char* line : {"radius-server ip 10.0.0.4 key first udpport 1645",
                             "radius-server ip 10.0.0.5 key s3cret udpport 1812", "qos wrr weight 5 queue 3",
                             "qos qos-advanced dscp", "qos dscp 44 queue 3", "qos port-based port 2 status enable",
                             "port-all storm-control broadcast 1024"})
        EXPECT_EQ(command(c, line, kConfig), "") << line;
    struct Block {
        const char* port;
        std::vector<const char*> lines;
    };
    const Block blocks[] = {
        {"3",
         {"port-security add 00:11:22:33:44:0a", "port-security add 00:11:22:33:44:0b",
          "port-security add 00:11:22:33:44:0c", "port-security lock-mode static"}},
        {"5", {"rate-limit ingress 2048", "speed 10fd", "flow-control enable"}},
        {"7", {"admin-mode disable", "auto-negotiate disable"}},
        {"g1", {"speed 1000fd"}},
        {"g2", {"speed 1000base-x", "rate-limit ingress 106496"}},
    };
    for (const Block& b : blocks) {
        const std::string prompt = std::string("Switch(Interface ") + b.port + ")# ";
        command(c, std::string("interface ") + b.port, prompt);
        for (const char* line : b.lines) EXPECT_EQ(command(c, line, prompt), "") << line;
        command(c, "exit", kConfig);
    }
    command(c, "exit", kGlobal);
    const std::string shown = show_run(c);
    expect_golden("port_backup_running_config.txt", shown);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << "the display masks the key";
    const std::string log = memory_log(c);
    EXPECT_NE(log.find("Add Radius Server 10.0.0.5 port 1812"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << "no log line carries the key";

    // The RADIUS client's table over SNMP: the second server replaced the first.
    const std::string agent = "udp:127.0.0.1:" + std::to_string(offset + 161);
    std::string addr;
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            addr = snmptest::v2c("get", "pubtest", agent, "1.3.6.1.2.1.67.1.2.1.1.3.1.2.1");
            return addr.find("IpAddress") != std::string::npos;
        },
        30000))
        << addr;
    EXPECT_NE(addr.find("10.0.0.5"), std::string::npos) << addr;

    const std::string server = nettest::PEER_ADDR;
    EXPECT_EQ(command(c, "copy nvram_config tftp " + server + " file ports.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    const std::string backup = read_file(peer_file("ports.cfg"));
    expect_golden("port_backup.cfg", backup);
    EXPECT_NE(backup.find("key s3cret udpport 1812"), std::string::npos) << "the backup keeps the key";

    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    c.send("N");
    ASSERT_TRUE(c.expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c.output();
    // Every port back at its factory settings, g1's copper side too.
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");

    const size_t restore_from = c.output().size();
    EXPECT_EQ(command(c, "copy tftp " + server + " file ports.cfg nvram_config", kGlobal), "Restore done: every line ran and the settings are saved.\n");
    // The list keeps the newest address first and the restore adds them in
    // the text's order, so they come back the other way round.
    auto reversed_adds = [](std::string text) {
        const std::string newest = " port-security add 00:11:22:33:44:0C\n port-security add 00:11:22:33:44:0B\n"
                                   " port-security add 00:11:22:33:44:0A\n";
        const std::string oldest = " port-security add 00:11:22:33:44:0A\n port-security add 00:11:22:33:44:0B\n"
                                   " port-security add 00:11:22:33:44:0C\n";
        size_t at = text.find(newest);
        return at == std::string::npos ? text : text.replace(at, newest.size(), oldest);
    };
    // The restore runs on its own; each look is a whole display.
    std::string restored;
    for (int i = 0; i < 60 && (restored = show_run(c)) != reversed_adds(shown); ++i) sleep(1);
    EXPECT_EQ(restored, reversed_adds(shown)) << c.output().substr(restore_from, 3000);
    EXPECT_EQ(command(c, "copy nvram_config tftp " + server + " file again.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    EXPECT_EQ(read_file(peer_file("again.cfg")), reversed_adds(backup));
}

}  // namespace

namespace {

// A cable from a switch port to a host in this test's namespace, beside the
// peer's; `which` names it.
struct Cable {
    std::string ip = nstest::find_ip(), tag, ns, sw;
    explicit Cable(const std::string& which)
        : tag(which + std::to_string(getpid() % 100000)), ns("pb" + tag + "h"), sw("pb" + tag + "p") {}
    ~Cable() { nstest::sh(ip + " netns del " + ns); }
    bool plug() const {
        if (nstest::sh(ip + " netns add " + ns) != 0 ||
            nstest::sh(ip + " link add " + sw + " type veth peer name eth0 netns " + ns) != 0)
            return false;
        nstest::sh("sysctl -q -w net.ipv6.conf." + sw + ".disable_ipv6=1");
        return nstest::sh(ip + " link set " + sw + " up") == 0 &&
               nstest::sh(ip + " netns exec " + ns + " " + ip + " link set eth0 up") == 0;
    }
};

// Restoring the switch's own backup changes nothing on a port, so no link is
// reported down: not g1 (its factory load once wrote a passing
// advertisement, and its fibre set-up left the PHY on the fibre registers),
// whose link stays up through the restore. Afterwards "auto-negotiate
// enable" on g1, where it is on already, leaves its link and its lines
// alone.
TEST_F(PortBackup, RestoringTheOwnBackupLeavesTheLinkOfG1Alone) {
    Cable g1("g");
    ASSERT_TRUE(g1.plug());
    testsupport::TempDir state;
    const std::string seeded = snmptest::run(std::string(SNMP_SEED_PATH) + " " + state.path() +
                                             "/state 00:11:22:33:44:55 127.0.0.1 shapass123");
    Child c(board_args(state.path() + "/state", {"--port", "25=" + g1.sw}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << seeded << c.output();
    ASSERT_TRUE(testsupport::eventually(
        [&] { return command(c, "show port port-index g1", kGlobal).find("\ng1\tUp\t") != std::string::npos; }, 60000))
        << c.output();
    // The port shows up before link scan reports it: with the report in the
    // memory log it is out, and cannot land in the console log turned on
    // below.
    ASSERT_TRUE(testsupport::eventually(
        [&] { return memory_log(c).find("Link change UP, port G1,") != std::string::npos; }, 60000))
        << c.output();
    command(c, "configuration", kConfig);
    command(c, "log logging-target console enable log-level info", kConfig);
    command(c, "exit", kGlobal);
    const std::string server = nettest::PEER_ADDR;
    EXPECT_EQ(command(c, "copy nvram_config tftp " + server + " file own.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    const std::string before = show_run(c);
    const size_t from = c.output().size();
    EXPECT_EQ(clitest::without_log(command(c, "copy tftp " + server + " file own.cfg nvram_config", kGlobal)), "Restore done: every line ran and the settings are saved.\n");
    // The restore has ended once its last log line came.
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            c.expect("\x01", 10);  // reads what came; the text never does
            return c.output().find("Restore settings: every line ran, the settings are saved", from) !=
                   std::string::npos;
        },
        60000))
        << c.output().substr(from);
    command(c, "configuration", kConfig);
    const std::string g1_prompt = "Switch(Interface g1)# ";
    command(c, "interface g1", g1_prompt);
    EXPECT_EQ(clitest::without_log(command(c, "auto-negotiate enable", g1_prompt)), "");
    command(c, "exit", kConfig);
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), before);
    // Then a real change: link scan reports in order, so once its up report
    // is in, every report before it is too; it must be the only pair.
    command(c, "configuration", kConfig);
    command(c, "interface g1", g1_prompt);
    command(c, "speed 100fd", g1_prompt);
    ASSERT_TRUE(c.expect("Link change UP, port G1, 100Mb Full Duplex.", 60000)) << c.output().substr(from);
    // From the restore's end: the start-up's report of g1 may come as late
    // as the restore's first lines.
    const std::string all = c.output().substr(from);
    const std::string after = all.substr(all.find("Restore settings: every line ran"));
    auto count = [&](const std::string& text) {
        int n = 0;
        for (size_t at = after.find(text); at != std::string::npos; at = after.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Link change DOWN, port G1."), 1) << after;
    EXPECT_EQ(count("Link change UP, port G1,"), 1) << after;
}

// The same for a port away from the factory mode: the restore loads port 5's
// factory mode and then its "speed 10fd" again, which ends where it began,
// so its link, up through the restore, is reported neither down nor up. The
// log is read from memory: the console log would print into the restore's
// lines.
TEST_F(PortBackup, RestoringTheOwnBackupLeavesTheLinkOfAPortAt10fdAlone) {
    Cable p5("5"), p6("6");
    ASSERT_TRUE(p5.plug());
    ASSERT_TRUE(p6.plug());
    testsupport::TempDir state;
    const std::string seeded = snmptest::run(std::string(SNMP_SEED_PATH) + " " + state.path() +
                                             "/state 00:11:22:33:44:55 127.0.0.1 shapass123");
    Child c(board_args(state.path() + "/state", {"--port", "5=" + p5.sw, "--port", "6=" + p6.sw}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << seeded << c.output();
    auto logged = [&](const std::string& text) {
        const std::string log = memory_log(c);
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    auto wait_logged = [&](const std::string& text, int n) {
        return testsupport::eventually([&] { return logged(text) >= n; }, 60000);
    };
    auto set_port = [&](const std::string& port, const std::string& line) {
        const std::string prompt = "Switch(Interface " + port + ")# ";
        command(c, "configuration", kConfig);
        command(c, "interface " + port, prompt);
        command(c, line, prompt);
        command(c, "exit", kConfig);
        command(c, "exit", kGlobal);
    };
    ASSERT_TRUE(wait_logged("Link change UP, port 5, 100Mb Full Duplex.", 1)) << memory_log(c);
    set_port("5", "speed 10fd");
    ASSERT_TRUE(wait_logged("Link change UP, port 5, 10Mb Full Duplex.", 1)) << memory_log(c);
    const std::string server = nettest::PEER_ADDR;
    EXPECT_EQ(command(c, "copy nvram_config tftp " + server + " file own.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    const std::string before = show_run(c);
    EXPECT_EQ(command(c, "copy tftp " + server + " file own.cfg nvram_config", kGlobal), "Restore done: every line ran and the settings are saved.\n");
    ASSERT_TRUE(wait_logged("Restore settings: every line ran, the settings are saved", 1)) << memory_log(c);
    EXPECT_EQ(show_run(c), before);
    // Link scan reports in order and a change on port 6 renegotiates after
    // the restore's last write: once its up is in, port 5's reports are too.
    set_port("6", "speed 10fd");
    ASSERT_TRUE(wait_logged("Link change UP, port 6, 10Mb Full Duplex.", 1)) << memory_log(c);
    EXPECT_EQ(logged("Link change DOWN, port 5."), 1) << memory_log(c);
    EXPECT_EQ(logged("Link change UP, port 5, 10Mb Full Duplex."), 1) << memory_log(c);
}

}  // namespace

// The link-aggregation, LACP and LLDP lines survive a configuration backup
// to tftpd-hpa on a peer host, "clear config" and the restore of that
// backup; and the restored settings survive a restart.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/cli/console_helpers.h"
#include "tests/netservices/peer_net.h"
#include "tests/support/console_login.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::read_file;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

class LagLldpBackup : public nettest::TftpPeerNet {
protected:
    std::unique_ptr<Child> boot() {
        auto c = std::make_unique<Child>(board_args(state_.path() + "/state"), true);
        EXPECT_TRUE(testsupport::console_enable(*c)) << c->output();
        return c;
    }
    // Backs the configuration up into `file` on the peer; its text. A
    // restore running meanwhile prints its lines' warnings on the console
    // too, before or after the backup's own lines.
    std::string backup(Child& c, const std::string& file) {
        const std::string out =
            command(c, "copy nvram_config tftp " + std::string(nettest::PEER_ADDR) + " file " + file, kGlobal);
        EXPECT_TRUE(out.rfind("Please wait...\r", 0) == 0 &&
                    out.find("Current Setting Backup process completed\n") != std::string::npos)
            << out;
        return read_file(peer_file(file));
    }

    testsupport::TempDir state_;
};

TEST_F(LagLldpBackup, EveryLineComesBackFromTheBackup) {
    auto c = boot();
    command(*c, "configuration", kConfig);
    for (const char* line : {
             "link-aggregation addport lag 1 port 1-2",
             "link-aggregation addport lag 3 port g1-g2",
             "lacp-syspri system-priority 32768",
             "lldp enable",
             "lldp hold 10",
             "lldp adv-interval 40",
             "lldp fast-startcnt 4",
             "lldp notify-interval 20",
             "lldp reinit-delay 5",
             "lldp mgmt-addrtxport ports 3,g1",
         })
        EXPECT_EQ(command(*c, line, kConfig), "") << line;
    const std::string iface5 = "Switch(Interface 5)# ", iface2 = "Switch(Interface 2)# ";
    command(*c, "interface 2", iface2);
    EXPECT_EQ(command(*c, "lacp priority 9", iface2), "");
    command(*c, "exit", kConfig);
    // Port 5 has no link: its admin state is set all the same.
    command(*c, "interface 5", iface5);
    EXPECT_EQ(command(*c, "lldp state tx", iface5), "");
    EXPECT_EQ(command(*c, "lldp notification enable", iface5), "");
    EXPECT_EQ(command(*c, "lldp tlvs-tx enable option 8021 vlanname", iface5), "");
    EXPECT_TRUE(testsupport::eventually(
        [&] { return command(*c, "lldp state tx", iface5) == "Warning : int_val == index ! "; }, 60000));
    command(*c, "exit", kConfig);
    command(*c, "exit", kGlobal);
    const std::string saved = backup(*c, "sw.cfg");
    expect_golden("backup_lag_lldp.cfg", saved);

    c->send_line("clear config");
    ASSERT_TRUE(c->expect("Keep current IP address?Y/N", 30000)) << c->output();
    c->send("N");
    ASSERT_TRUE(c->expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c->output();
    ASSERT_EQ(backup(*c, "cleared.cfg"), "!\nssh enable\n!\n");

    // The restore saves when every line succeeded; the command ends with it,
    // says so, and the board's own backup runs with no warning.
    const std::string answer =
        command(*c, "copy tftp " + std::string(nettest::PEER_ADDR) + " file sw.cfg nvram_config", kGlobal);
    EXPECT_EQ(clitest::without_log(answer), "Restore done: every line ran and the settings are saved.\n");
    std::string restored;
    EXPECT_TRUE(testsupport::eventually([&] { return (restored = backup(*c, "restored.cfg")) == saved; }, 90000))
        << restored;

    c->send_line("reload");
    ASSERT_EQ(c->wait_exit(60000), 3) << c->output();
    c = boot();
    // The agent applies a port's admin state from its own thread.
    EXPECT_TRUE(testsupport::eventually([&] { return (restored = backup(*c, "rebooted.cfg")) == saved; }, 90000))
        << restored;
}

}  // namespace

// The 802.1X, IGMP snooping and static multicast lines of a booted switchfw
// through a configuration backup to tftpd-hpa on a peer host and its restore
// after "clear config": the restored running configuration is the one backed
// up, line for line.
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
using clitest::read_file;
using testsupport::Child;

// Takes three snapshots of the running configuration as text: factory, configured and restored.
// The middle one is backed up to a TFTP server, the board is cleared until it matches the factory
// text again, and the file is then loaded back. Because the clear is checked in between, a match
// at the end has to come from the file and not from settings that were left in place.
constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

class ProtoTftp : public nettest::TftpPeerNet {};

// The running configuration without the display's pager prompts.
std::string running(Child& c) {
    // The buffer also holds earlier displays, so only text from this offset on belongs to this
    // call.
    size_t from = c.output().size();
    c.send_line("show running-config");
    const std::string more = "\n--- More <space>--- or (q)uit \n";
    while (c.expect_any({more, kGlobal}, 60000) == 0) c.send(" ");
    std::string out = c.output().substr(from);
    out = out.substr(out.find("\n") + 1);
    out = out.substr(0, out.rfind(kGlobal));
    // Where the pager breaks the text depends on the line count, so the prompts are taken out;
    // otherwise a search spanning two lines could fail at a page break.
    for (size_t at; (at = out.find(more)) != std::string::npos;) out.erase(at, more.size());
    return out;
}

TEST_F(ProtoTftp, EveryLineSurvivesBackupAndRestore) {
    testsupport::TempDir state;
    Child c(board_args(state.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    const std::string factory = running(c);
    command(c, "configuration", kConfig);
    // An accepted line prints nothing, so a warning stops the test at that line. "dot1x enable"
    // has to come first, since port-control only warns while 802.1X is off.
    for (const char* line : {
             "dot1x enable",
             "dot1x port-control enable port 2-3,g1",
             "set igmp enable",
             "set igmp last-memberquery 3",
             "set igmp last-membercount 4",
             "set igmp query-interval 300",
             "set igmp query-resinterval 0",
             "set igmp robustness 5",
             "set igmp router-port ports 4,g2",
             "set igmp-querier enable",
             "set igmp-proxy enable",
             "set static-mcast name g1 add vid 1 mac 01-00-5e-01-02-03 member port 1-2,g2",
             "set static-mcast name abcdefgh add vid 1 mac 01-00-5e-7f-00-01 member port 5",
         })
        ASSERT_EQ(command(c, line, kConfig), "") << line;
    // Port 6 joins 4 and g2 through the interface form, which is why "ports 4,6,g2" is expected
    // below.
    command(c, "interface 6", "Switch(Interface 6)# ");
    command(c, "set igmp-router-port enable", "Switch(Interface 6)# ");
    command(c, "exit", kConfig);
    command(c, "exit", kGlobal);
    const std::string before = running(c);
    for (const char* line : {"dot1x enable", "set igmp enable", "set igmp-querier enable", "set igmp-proxy enable",
                             "set igmp router-port ports 4,6,g2", "set static-mcast name abcdefgh add vid 1",
                             "interface 2\n dot1x port-control enable", "interface 6\n set igmp-router-port enable"})
        EXPECT_NE(before.find(line), std::string::npos) << line << "\n" << before;
    // Snooping on before the querier and proxy, 802.1X before the blocks.
    EXPECT_LT(before.find("set igmp enable"), before.find("set igmp-querier enable"));
    // A missing right-hand text would give npos and pass, so these comparisons rely on the
    // presence checks in the loop above.
    EXPECT_LT(before.find("dot1x enable"), before.find("interface 2"));

    const std::string server = nettest::PEER_ADDR;
    ASSERT_EQ(command(c, "copy nvram_config tftp " + server + " file proto.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    // Sent without command(), as the reply stops at a question and not at a prompt.
    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    c.send("N");
    ASSERT_TRUE(c.expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c.output();
    ASSERT_EQ(running(c), factory);
    EXPECT_EQ(command(c, "copy tftp " + server + " file proto.cfg nvram_config", kGlobal), "Restore done: every line ran and the settings are saved.\n");
    std::string after;
    // Reads again until the texts match or the time is up; the last reading stays in "after" for
    // the failure message.
    ASSERT_TRUE(testsupport::eventually([&] { return (after = running(c)) == before; }, 60000))
        << "before:\n" << before << "after:\n" << after;
}

}  // namespace

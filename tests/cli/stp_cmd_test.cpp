// The "spanning-tree" commands on a booted switchfw's console: the protocol
// switch, the warnings of every refusal with their blanks, the values the
// engines take, and the lines they leave in the running configuration
// (configure mode and the interface blocks).
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"
#include "tests/support/test_board.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::run_lines;
using clitest::show_run;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

// The lines of the text that begin with "spanning-tree" or belong to an
// interface block, in order.
std::string stp_lines(const std::string& text) {
    std::string out, block;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("interface ", 0) == 0) block = line;
        else if (line.rfind(" spanning-tree", 0) == 0) out += block + ":" + line + "\n";
        else if (line.rfind("spanning-tree", 0) == 0) out += line + "\n";
    }
    return out;
}

// Log lines on the console carry the board's clock: the golden files keep
// their level and module only.
std::string without_log_times(std::string text) {
    static const std::regex stamp(R"(\*\*\* (\w+) \d+/\d+ \d+:\d+:\d+ )");
    return std::regex_replace(text, stamp, "*** $1 ");
}

class StpCommands : public ::testing::Test {
protected:
    void SetUp() override {
        c_ = std::make_unique<Child>(board_args(dir_.path() + "/state"), true);
        ASSERT_TRUE(testsupport::console_enable(*c_)) << c_->output();
    }
    // Lines in configure mode, back to the global mode after them.
    std::string configure(std::initializer_list<const char*> lines) {
        command(*c_, "configuration", kConfig);
        std::string t = run_lines(*c_, lines);
        command(*c_, "exit", kGlobal);
        return t;
    }
    testsupport::TempDir dir_;
    std::unique_ptr<Child> c_;
};

// With no protocol running every command that needs one refuses; RSTP then
// takes the values the bridge's times allow and writes them back, with the
// per-port lines in interface blocks.
TEST_F(StpCommands, RstpWarningsAndItsRunningConfiguration) {
    std::string transcript = configure({
        "spanning-tree forward-time 10",
        "spanning-tree max-age 30",
        "spanning-tree priority 4096",
        "spanning-tree max-hops 10",
        "spanning-tree port priority 100 ports 1-4",
        "spanning-tree port edge enable ports 5",
        "spanning-tree port force-p2plink disable ports 3-4",
        "spanning-tree port migration-check enable ports 1",
        "spanning-tree configuration name lab",
        "spanning-tree mst instance add vlan 1 mstpid 5",
        "spanning-tree mst instance delete",
        "spanning-tree mst vlan 5 1 add",
        "spanning-tree mst bridgepri 0 4096",
        "spanning-tree mst cost 0 100 ports 1",
        "spanning-tree mst priority 0 64 ports 1",
        "interface 2",
        "spanning-tree cost 20000",
        "spanning-tree participation disable",
        "spanning-tree migration-check enable",
        "spanning-tree mst cost 0 100",
        "exit",
    });
    EXPECT_EQ(show_run(*c_), "OUTPUT:\n!\nssh enable\n!\n\n") << "nothing was set";
    transcript += configure({
        "spanning-tree forceversion 8021w",
        // RSTP runs: 8021s changes nothing (the log has the line).
        "spanning-tree forceversion 8021s",
        "spanning-tree forward-time 10",
        "spanning-tree forward-time 11",
        "spanning-tree max-age 22",
        "spanning-tree max-age 18",
        "spanning-tree priority 4096",
        "spanning-tree priority 100",
        "spanning-tree port priority 100 ports 1-4",
        "spanning-tree port priority 64 ports 1-4",
        "spanning-tree port priority 32 ports 3",
        "spanning-tree port edge enable ports 5,7",
        "spanning-tree port force-p2plink disable ports 3-4",
        "spanning-tree port force-p2plink auto ports 9",
        "spanning-tree port migration-check enable ports 1",
        "spanning-tree max-hops 10",
        "spanning-tree port cost 500 ports 10-11",
        "interface 2",
        "spanning-tree cost 20000",
        "spanning-tree priority 16",
        "spanning-tree mst cost 0 100",
        "interface 6",
        "spanning-tree participation disable",
        "spanning-tree cost 300",
        "interface g1",
        "spanning-tree cost 0",
        "exit",
    });
    expect_golden("stp_rstp_commands.txt", without_log_times(transcript));
    const std::string text = show_run(*c_);
    expect_golden("stp_rstp_running_config.txt", text);
    EXPECT_EQ(stp_lines(text),
              "spanning-tree forceversion 8021w\n"
              "spanning-tree forward-time 11\n"
              "spanning-tree max-age 18\n"
              "spanning-tree port priority 64 ports 1,4\n"
              "spanning-tree port priority 16 ports 2\n"
              "spanning-tree port priority 32 ports 3\n"
              "spanning-tree port edge enable ports 5,7\n"
              "spanning-tree port force-p2plink auto ports 1-2,5,7-g2\n"
              "spanning-tree port force-p2plink disable ports 3-4\n"
              "spanning-tree priority 4096\n"
              "interface 2: spanning-tree cost 20000\n"
              "interface 6: spanning-tree participation disable\n"
              "interface 10: spanning-tree cost 500\n"
              "interface 11: spanning-tree cost 500\n");
    EXPECT_EQ(text.find("interface g1"), std::string::npos) << "g1 at its automatic cost has no block";
}

// MSTP: the region, the times, the VLAN-list checks of both instance
// commands with their messages, and the instance lines written back.
TEST_F(StpCommands, MstpInstancesAndTheirVlanListChecks) {
    ASSERT_EQ(command(*c_, "configuration", kConfig), "");
    command(*c_, "vlan add range from 2 to 12", kConfig);
    command(*c_, "vlan add range from 20 to 40", kConfig);
    // The VLAN manager holds 256 VLANs.
    command(*c_, "vlan add range from 100 to 300", kConfig, 120000);
    command(*c_, "exit", kGlobal);
    const std::string transcript = configure({
        "spanning-tree forceversion 8021s",
        // MSTP runs: 8021w changes nothing.
        "spanning-tree forceversion 8021w",
        "spanning-tree configuration name lab-region",
        "spanning-tree configuration revision 7",
        "spanning-tree max-hops 10",
        "spanning-tree max-age 20",
        "spanning-tree forward-time 9",
        "spanning-tree forward-time 12",
        "spanning-tree priority 4096",
        // The add form: shape before characters, VLANs as they are read.
        "spanning-tree mst instance add vlan 1,,3 mstpid 5",
        "spanning-tree mst instance add vlan ,3 mstpid 5",
        "spanning-tree mst instance add vlan 10- mstpid 5",
        "spanning-tree mst instance add vlan 2-3-4 mstpid 5",
        "spanning-tree mst instance add vlan 2x3 mstpid 5",
        "spanning-tree mst instance add vlan 5, mstpid 5",
        "spanning-tree mst instance add vlan 13 mstpid 5",
        "spanning-tree mst instance add vlan 11-14 mstpid 5",
        "spanning-tree mst instance add vlan 5,100-300,99999 mstpid 5",
        "spanning-tree mst instance add vlan 5,100-300,301 mstpid 5",
        "spanning-tree mst instance add vlan 5,100-300 mstpid 5",
        "spanning-tree mst instance add vlan 5 mstpid 9",
        "spanning-tree mst instance add vlan 20,22,24,26,28,30 mstpid 9",
        "spanning-tree mst vlan 9 32,34,36,38,40 add",
        // A list longer than the field's 20 characters is refused whole.
        "spanning-tree mst vlan 9 21,23,25,27,29,31,33,35 add",
        // The VLAN form: a trailing ',' and a '-' without a last number go
        // to the engine.
        "spanning-tree mst vlan 5 ,10 add",
        "spanning-tree mst vlan 7 10 add",
        "spanning-tree mst vlan 5 13 add",
        "spanning-tree mst vlan 5 10- add",
        "spanning-tree mst vlan 5 7, add",
        "spanning-tree mst vlan 5 7 delete",
        "spanning-tree mst vlan 8 8-9 add",
        "spanning-tree mst bridgepri 5 100",
        "spanning-tree mst bridgepri 8 4096",
        "spanning-tree mst bridgepri 5 8192",
        "spanning-tree mst bridgepri 0 61440",
        "spanning-tree mst cost 5 5000 ports 1-2",
        "spanning-tree mst cost 8 5000 ports 1-2",
        "spanning-tree mst priority 5 100 ports 3",
        "spanning-tree mst priority 5 64 ports 3",
        "spanning-tree mst priority 0 32 ports g1-g2",
        "spanning-tree port edge enable ports 4",
        "spanning-tree port force-p2plink disable ports 5",
        "spanning-tree port force-p2plink auto ports 6",
        "spanning-tree port force-p2plink enable ports 6",
        "spanning-tree port migration-check enable ports 7",
        "spanning-tree port priority 64 ports 1",
        "interface 8",
        "spanning-tree mst cost 9 7000",
        "spanning-tree mst priority 9 32",
        "spanning-tree mst cost 3 7000",
        "spanning-tree edge enable",
        "exit",
    });
    expect_golden("stp_mstp_commands.txt", without_log_times(transcript));
    const std::string text = show_run(*c_);
    expect_golden("stp_mstp_running_config.txt", text.substr(text.find("spanning-tree forceversion")));
    // Instance 2's list is 32 characters: its first 20 go with the instance,
    // the rest follow as an addition.
    EXPECT_EQ(stp_lines(text),
              "spanning-tree forceversion 8021s\n"
              "spanning-tree configuration name lab-region\n"
              "spanning-tree configuration revision 7\n"
              "spanning-tree forward-time 12\n"
              "spanning-tree max-hops 10\n"
              "spanning-tree port edge enable ports 4\n"
              "spanning-tree port force-p2plink disable ports 5\n"
              "spanning-tree port migration-check enable ports 7\n"
              "spanning-tree mst instance add vlan 5,100-300 mstpid 5\n"
              "spanning-tree mst instance add vlan 20,22,24,26,28,30,32 mstpid 9\n"
              "spanning-tree mst vlan 9 34,36,38,40 add\n"
              "spanning-tree mst bridgepri 0 61440\n"
              "spanning-tree mst bridgepri 5 8192\n"
              // An MSTI starts at 4096; the line leaves out 32768 only.
              "spanning-tree mst bridgepri 9 4096\n"
              "spanning-tree mst cost 5 5000 ports 1-2\n"
              "spanning-tree mst cost 9 7000 ports 8\n"
              "spanning-tree mst priority 0 32 ports g1-g2\n"
              "spanning-tree mst priority 5 64 ports 3\n"
              "spanning-tree mst priority 9 32 ports 8\n");
}

}  // namespace

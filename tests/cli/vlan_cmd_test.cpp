// The "vlan" commands on a booted switchfw's console: their refusals and
// warnings, the lines they leave in the running configuration, link
// aggregation ports, and a backup restored on a factory-reset switch giving
// the same text and chip state back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/cli/console_helpers.h"
#include "tests/netservices/peer_net.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::read_file;
using clitest::run_lines;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

std::string show_run(Child& c) {
    size_t from = c.output().size();
    c.send_line("show running-config");
    const std::string more = "\n--- More <space>--- or (q)uit \n";
    for (;;) {
        if (c.expect_any({more, kGlobal}, 60000) != 0) break;
        c.send(" ");
    }
    std::string out = c.output().substr(from);
    out = out.substr(out.find("\n") + 1);
    out = out.substr(0, out.rfind(kGlobal));
    // The pager's prompts are no part of the text.
    for (size_t at; (at = out.find(more)) != std::string::npos;) out.erase(at, more.size());
    return out;
}

std::string chip_dump(Child& c, const std::string& path) { return testsupport::request_chip_dump(c.pid(), path); }

// Every edge case of the commands with its warning, then the text they
// leave behind.
TEST(VlanCommands, EdgeCasesWarnAndTheRunningConfigurationKeepsTheirLines) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n") << "the factory state has no VLAN line";
    command(c, "configuration", kConfig);
    // The two lines of the plain case, in this order.
    run_lines(c, {"vlan add number 10", "vlan port ports port-configure 10 tagged 1-2"});
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c),
              "OUTPUT:\n!\nvlan add number 10\n!\nvlan port ports port-configure 10 tagged 1-2\n!\nssh enable\n!\n\n");
    command(c, "configuration", kConfig);
    const std::string transcript = run_lines(
        c, {
               // Creation: an existing VID in a range creates none of it.
               "vlan add number 31",
               "vlan add number 31",
               "vlan add range from 30 to 32",
               "vlan add range from 12 to 13",
               "vlan delete 99",
               // Port 3 leaves VLAN 1 for VLAN 10, so it may not leave 10.
               "vlan port ports port-configure 10 untagged 3",
               "vlan port ports port-configure 10 exclude 3",
               "vlan port ports port-configure 10 exclude 3-4",
               // In VLAN 20 as well, with PVID 10: leaving 10 moves the PVID
               // to 20, and VLAN 1 does not take port 3 back.
               "vlan port ports port-configure 20 tagged 3",
               "vlan add number 20",
               "vlan port ports port-configure 20 tagged 3",
               "interface 3",
               "vlan pvid 10",
               "vlan pvid 99",
               "vlan pvid 31",
               "exit",
               "vlan port ports port-configure 10 exclude 3",
               "vlan port ports pvid 10 3",
               "vlan port ports pvid 10 3-4",
               "vlan port ports pvid 99 3",
               // Deleting VLAN 12 sends its only member, port 7 with PVID 12,
               // back to VLAN 1 with PVID 1.
               "vlan port ports port-configure 12 untagged 7",
               "interface 7",
               "vlan pvid 12",
               "vlan participation exclude 12",
               "vlan dropnq enable",
               "exit",
               "vlan delete 12",
               "vlan port ports pvid 1 7",
               // All ports out of 21: port 1 is in 13 and 21, port 2 only in
               // 21, both with PVID 21.
               "vlan add number 21",
               "vlan port all port-configure 21 exclude",
               "vlan port ports port-configure 21 untagged 1-2",
               "vlan port ports port-configure 10 exclude 1-2",
               "vlan port ports port-configure 13 tagged 1",
               "vlan port ports pvid 21 1-2",
               "vlan port all pvid 99",
               "vlan port all pvid 20",
               "vlan port all port-configure 21 exclude",
               "vlan port ports pvid 1 2",
               "vlan port ports pvid 13 1",
               // Ingress check and protected ports.
               "vlan ingress drop",
               "vlan port ports protected enable 4-5,g1",
               "vlan port ports protected disable 5",
           });
    expect_golden("vlan_commands.txt", transcript);
    command(c, "exit", kGlobal);
    const std::string text = show_run(c);
    expect_golden("vlan_running_config.txt", text);
    EXPECT_NE(text.find("\ninterface 3\n vlan pvid 20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ninterface 7\n vlan dropnq enable\n!"), std::string::npos) << text;
    EXPECT_EQ(text.find("\ninterface 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ninterface 1\n vlan pvid 13\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nvlan ingress drop\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nvlan port ports protected enable 4,g1\n"), std::string::npos) << text;
}

// Ports running link aggregation with admin key 1 are lag1: the port
// commands refuse them, the lag command moves all of them.
TEST(VlanCommands, ALagPortJoinsOnlyThroughTheLagCommand) {
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    Child seed({CLI_SEED_PATH, state, "lacp=1,5-6"});
    ASSERT_EQ(seed.wait_exit(120000), 0) << seed.output();
    Child c(board_args(state), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    const std::string transcript = run_lines(c, {
                                                    "vlan add number 10",
                                                    "vlan port ports port-configure 10 tagged 4-6",
                                                    "vlan port all port-configure 10 untagged",
                                                    "interface 6",
                                                    "vlan participation tagged 10",
                                                    "exit",
                                                    "vlan lag vlan 10 tagged lags lag2",
                                                    "vlan lag vlan 10 tagged lags lag1",
                                                    "vlan lag vlan 1 exclude lags lag1",
                                                    "vlan lag vlan 10 exclude lags lag1",
                                                    "vlan lag vlan 1 untagged lags lag1",
                                                    "vlan lag vlan 10 exclude lags lag1",
                                                    "vlan lag vlan 10 tagged lags lag1",
                                                    "vlan port ports port-configure 10 untagged 4",
                                                });
    expect_golden("vlan_lag_commands.txt", transcript);
    command(c, "exit", kGlobal);
    const std::string text = show_run(c);
    EXPECT_NE(text.find("\nvlan lag vlan 10 tagged lags lag1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nvlan lag vlan 1 exclude lags lag1\n"), std::string::npos) << text;
    // Ports 5 and 6 are written only as the LAG.
    EXPECT_NE(text.find("\nvlan port ports port-configure 10 untagged 4\n"), std::string::npos) << text;
}

// The backup of a VLAN plan, restored after "clear config", gives the same
// running configuration and the same chip registers.
class VlanRestore : public nettest::TftpPeerNet {
protected:
    testsupport::TempDir state_dir_;
};

TEST_F(VlanRestore, TheRestoredPlanGivesTheSameTextAndChipState) {
    const std::string dump = state_dir_.path() + "/chip.txt";
    Child c(board_args(state_dir_.path() + "/state", {"--chip-dump", dump}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    const auto factory = testsupport::parse_chip_dump(chip_dump(c, dump));
    ASSERT_FALSE(factory.empty());
    command(c, "configuration", kConfig);
    run_lines(c, {
                     "vlan add number 10",
                     "vlan add number 20",
                     "vlan port ports port-configure 10 tagged 1-2",
                     "vlan port ports port-configure 10 untagged 3",
                     "vlan port ports port-configure 20 untagged 4-5",
                     "vlan port ports port-configure 20 tagged 3,g2",
                     "vlan port ports protected enable 6",
                     "interface 3",
                     "vlan pvid 10",
                     "interface 4",
                     "vlan pvid 20",
                     "vlan dropnq enable",
                     "exit",
                 });
    command(c, "exit", kGlobal);
    const std::string text = show_run(c);
    const std::string planned_text = chip_dump(c, dump);
    const auto planned = testsupport::parse_chip_dump(planned_text);
    EXPECT_NE(planned, factory);
    // The chip's VLAN table holds the plan: 10 tags ports 1-2 and leaves 3
    // untagged, 20 leaves 4-5 untagged and tags 3 and g2.
    const auto vlans = testsupport::parse_chip_dump_vlans(planned_text);
    auto bits = [](std::initializer_list<int> uports) {
        uint32_t b = 0;
        for (int u : uports) b |= 1u << testsupport::chip_port_of(u);
        return b;
    };
    ASSERT_TRUE(vlans.count(10) && vlans.count(20)) << planned_text;
    EXPECT_EQ(vlans.at(10).forward & bits({1, 2, 3, 4, 5, 26}), bits({1, 2, 3}));
    EXPECT_EQ(vlans.at(10).untag & bits({1, 2, 3}), bits({3}));
    EXPECT_EQ(vlans.at(20).forward & bits({1, 2, 3, 4, 5, 26}), bits({3, 4, 5, 26}));
    EXPECT_EQ(vlans.at(20).untag & bits({3, 4, 5, 26}), bits({4, 5}));
    const std::string server = nettest::PEER_ADDR;
    ASSERT_EQ(command(c, "copy nvram_config tftp " + server + " file vlan.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    c.send("N");
    ASSERT_TRUE(c.expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c.output();
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
    EXPECT_EQ(command(c, "copy tftp " + server + " file vlan.cfg nvram_config", kGlobal), "Restore done: every line ran and the settings are saved.\n");
    ASSERT_TRUE(testsupport::eventually([&] { return show_run(c) == text; }, 60000)) << show_run(c) << "\n" << text;
    const std::string restored_text = chip_dump(c, dump);
    const auto restored = testsupport::parse_chip_dump(restored_text);
    EXPECT_EQ(testsupport::parse_chip_dump_vlans(restored_text).size(), vlans.size());
    for (const auto& [vid, v] : vlans) {
        const auto back = testsupport::parse_chip_dump_vlans(restored_text);
        ASSERT_TRUE(back.count(vid)) << vid;
        EXPECT_EQ(back.at(vid).forward, v.forward) << vid;
        EXPECT_EQ(back.at(vid).untag, v.untag) << vid;
    }
    // The registers the plan changed (PVIDs, protected ports, the drop of
    // untagged frames) hold the same values again. Page 5 is the address
    // table's access window, which any lookup moves; the CPU port's (24)
    // egress limit moves with the load toward the CPU (the CPU-port
    // protection), so a busy machine or the restore's own TFTP moves it.
    constexpr unsigned kCpuPortEgressLimit = 0x4280 + 2 * 24;
    int footprint = 0;
    for (const auto& [reg, value] : planned) {
        if (reg >> 8 == 0x05 || reg == kCpuPortEgressLimit || (factory.count(reg) && factory.at(reg) == value))
            continue;
        ++footprint;
        EXPECT_TRUE(restored.count(reg) && restored.at(reg) == value)
            << "register " << std::hex << reg << " planned " << value << " restored "
            << (restored.count(reg) ? restored.at(reg) : ~uint64_t(0));
    }
    EXPECT_GE(footprint, 3) << "the PVIDs of ports 3 and 4 and port 4's drop of untagged frames";
}

}  // namespace

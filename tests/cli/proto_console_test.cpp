// 802.1X, IGMP snooping, static multicast, spanning-tree and VLAN commands
// and show forms on a booted switchfw's console. Output is compared with
// golden files; VLANs and spanning-tree settings are seeded into the board's
// saved settings before its boot.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using testsupport::Child;

// Drives a switch console in a child process and checks both the text a command prints and the
// state it leaves behind. Each test boots a board on its own temporary folder, logs in, types
// lines and compares the replies with literals or golden files. The child's output only grows, so
// the paging helpers remember an offset and cut one reply out between the echoed line and the
// closing prompt. A prompt is therefore also the end marker of a reply, and a command has to be
// paired with the prompt it leads to. Saved state has to be seeded before the board boots.
constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

// The port is spliced in as typed, so "5" gives "Switch(Interface 5)# ", which must match the
// console's own spelling to the last blank.
std::string iface_prompt(const std::string& port) { return "Switch(Interface " + port + ")# "; }

// The running configuration as "show running-config" prints it, a blank at
// every pager prompt.
std::string show_run(Child& c) {
    // Taken before the line is sent: an offset read afterwards could already lie past the start of
    // the reply.
    size_t from = c.output().size();
    c.send_line("show running-config");
    const std::string more = "\n--- More <space>--- or (q)uit \n";
    for (;;) {
        // Index 0 is the pager and gets a blank; any other result leaves the loop.
        int i = c.expect_any({more, kGlobal}, 60000);
        if (i != 0) break;
        c.send(" ");
    }
    std::string out = c.output().substr(from);
    // Drops the echoed command, which ends at the first line end. With no line end at all, npos +
    // 1 wraps to 0 and the whole text stays.
    out = out.substr(out.find("\n") + 1);
    // Cuts at the last prompt. The pager prompts stay in the result, so an expected text has to
    // contain them wherever the output is long enough to page.
    return out.substr(0, out.rfind(kGlobal));
}

// A show form with a pager: a blank at every prompt.
std::string show_paged(Child& c, const std::string& cmd, const std::string& more) {
    // Same cutting as in show_run, but the caller names the pager text, because show forms and the
    // running configuration use different ones.
    size_t from = c.output().size();
    c.send_line(cmd);
    for (;;) {
        int i = c.expect_any({more, kGlobal}, 60000);
        if (i != 0) break;
        c.send(" ");
    }
    std::string out = c.output().substr(from);
    out = out.substr(out.find("\n") + 1);
    return out.substr(0, out.rfind(kGlobal));
}
// Has no line end in front, unlike the pager in show_run, so the two cannot stand in for each
// other.
constexpr const char* kShortPager = "--- Press <space> to continue, <q> to quit ---\n";

// Each line typed in configure mode (or an interface mode it enters) with
// what it printed.
std::string transcript(Child& c, const std::vector<std::pair<std::string, std::string>>& lines) {
    std::string t;
    // The lines run in order in one session, so a mode entered by one holds for the next. The
    // prompt is the one shown after the line: "interface 5" pairs with the interface prompt, and
    // the "exit" that leaves it with kConfig.
    for (const auto& [line, prompt] : lines) t += line + "\n" + command(c, line, prompt);
    return t;
}

// Saved VLANs and spanning-tree settings for the next boot.
void seed(const std::string& state, std::vector<std::string> args) {
    // Both inserts go to the front, so the later one ends up first: program path, state folder,
    // then the settings, which is the argument order the seeder reads.
    args.insert(args.begin(), state);
    args.insert(args.begin(), PROTO_SEED_PATH);
    Child s(args);
    // Waiting for the exit means the settings are on disk before a board boots on the folder. A
    // failed ASSERT only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    ASSERT_EQ(s.wait_exit(120000), 0) << s.output();
}

// The chip's 802.1X control registers (page 0x40, one 64-bit register per
// chip port): bit 50 puts a port under 802.1X.
struct chip_reader {
    Child& c;
    std::string path;
    std::map<unsigned, uint64_t> now() {
        // A snapshot: call it again after commands that should change the chip. The path must be
        // the one given to the board with --chip-dump.
        return testsupport::parse_chip_dump(testsupport::request_chip_dump(c.pid(), path));
    }
    static int dot1x_ports(const std::map<unsigned, uint64_t>& regs) {
        int n = 0;
        for (unsigned port = 0; port < 27; ++port) {
            // The key is the page in the high byte and the register offset in the low one, eight
            // bytes per port: port 3 gives 0x4000 | 24 = 0x4018.
            auto it = regs.find(0x40u << 8 | port * 8);
            // A register absent from the dump counts as a port not under 802.1X, so an empty map
            // yields 0.
            n += it != regs.end() && ((it->second >> 50) & 1);
        }
        return n;
    }
};

TEST(Dot1xCommands, PortControlNeedsDot1xAndReachesTheChipAndTheRunningConfig) {
    testsupport::TempDir dir;
    const std::string dump = dir.path() + "/chip.txt";
    Child c(board_args(dir.path() + "/state", {"--chip-dump", dump}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    chip_reader chip{c, dump};
    expect_golden("show_dot1x_config_off.txt", command(c, "show dot1x config", kGlobal));
    command(c, "configuration", kConfig);
    // Off: the warning, with its blank after the line end, and no change.
    EXPECT_EQ(command(c, "dot1x port-control enable port 1-3", kConfig), "Warning : The dot1x is disabled!\n ");
    command(c, "dot1x enable", kConfig);
    command(c, "exit", kGlobal);
    // "dot1x enable" alone enables no port.
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\ndot1x enable\n!\nssh enable\n!\n\n");
    auto regs = chip.now();
    // Without this, a dump that failed to arrive would also count zero ports and pass the next
    // check.
    ASSERT_FALSE(regs.empty());
    EXPECT_EQ(chip_reader::dot1x_ports(regs), 0);

    command(c, "configuration", kConfig);
    // Ports 1-3 go on, "2,6" repeats 2 and adds 6, then 6 goes off again. Port 5 goes on and off
    // in its own interface mode, which leaves 1, 2 and 3. The final "exit" matters too, since the
    // show forms below wait for the global prompt.
    const std::string t = transcript(c, {
                                            {"dot1x port-control enable port 1-3", kConfig},
                                            {"dot1x port-control enable port 2,6", kConfig},
                                            {"dot1x port-control disable port 6", kConfig},
                                            {"interface 5", iface_prompt("5")},
                                            {"dot1x port-control enable", iface_prompt("5")},
                                            {"dot1x port-control disable", iface_prompt("5")},
                                            {"exit", kConfig},
                                            {"exit", kGlobal},
                                        });
    expect_golden("dot1x_commands.txt", t);
    regs = chip.now();
    // Ports 1-3 and no other (show dot1x config names them).
    EXPECT_EQ(chip_reader::dot1x_ports(regs), 3);
    expect_golden("show_dot1x_config.txt", show_paged(c, "show dot1x config", kShortPager));
    expect_golden("runcfg_dot1x.txt", show_run(c));
    expect_golden("show_dot1x_radius_none.txt", command(c, "show dot1x radius", kGlobal));
    expect_golden("show_dot1x_statistics_idle.txt", show_paged(c, "show dot1x statistics", kShortPager));

    // Off again: every port leaves, and on again none is back.
    command(c, "configuration", kConfig);
    command(c, "dot1x disable", kConfig);
    // Enabling again without naming ports shows that disabling cleared the port list, and did not
    // just suspend it.
    command(c, "dot1x enable", kConfig);
    command(c, "exit", kGlobal);
    regs = chip.now();
    EXPECT_EQ(chip_reader::dot1x_ports(regs), 0);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\ndot1x enable\n!\nssh enable\n!\n\n");
}

TEST(IgmpCommands, SnoopingQuerierRouterPortsAndStaticGroups) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    EXPECT_EQ(command(c, "show igmpsnooping groups", kGlobal), "Warning : Please enable igmp first! \n");
    command(c, "configuration", kConfig);
    // The querier lines are typed both before and after "set igmp enable", so the golden file
    // holds the reply in either state. "interface 2" is entered straight from interface 7, and one
    // "exit" still returns to configure mode. The first static group has a MAC starting with 00,
    // whose group bit is clear, so it is not a multicast address; "nothere" is a name no earlier
    // line created.
    const std::string t = transcript(
        c, {
               {"set igmp-querier enable", kConfig},
               {"set igmp-querier disable", kConfig},
               {"interface 3", iface_prompt("3")},
               {"set igmp-router-port enable", iface_prompt("3")},
               {"set igmp-router-port disable", iface_prompt("3")},
               {"exit", kConfig},
               {"set igmp enable", kConfig},
               {"set igmp-querier enable", kConfig},
               {"set igmp-proxy enable", kConfig},
               {"set igmp robustness 2", kConfig},
               {"set igmp robustness 3", kConfig},
               {"set igmp query-interval 125", kConfig},
               {"set igmp query-resinterval 20", kConfig},
               {"set igmp last-memberquery 5", kConfig},
               {"set igmp last-membercount 2", kConfig},
               {"set igmp router-port ports 1-3", kConfig},
               {"set igmp router-port ports 5", kConfig},
               {"interface 7", iface_prompt("7")},
               {"set igmp-router-port enable", iface_prompt("7")},
               {"interface 2", iface_prompt("2")},
               {"set igmp-router-port disable", iface_prompt("2")},
               {"exit", kConfig},
               {"set static-mcast name g1 add vid 1 mac 00-00-5e-01-02-03 member port 1", kConfig},
               {"set static-mcast name g1 add vid 1 mac 01-00-5e-01-02-03 member port 1-2,g2", kConfig},
               {"set static-mcast name g1 add vid 1 mac 01-00-5e-01-02-04 member port 3", kConfig},
               {"set static-mcast name g2 add vid 7 mac 01-00-5e-01-02-05 member port 3", kConfig},
               {"set static-mcast name group678 add vid 1 mac 01-00-5e-01-02-06 member port 4", kConfig},
               {"set static-mcast name nothere delete", kConfig},
               {"exit", kGlobal},
           });
    expect_golden("igmp_commands.txt", t);
    expect_golden("runcfg_igmp.txt", show_run(c));
    expect_golden("show_igmp_groups_empty.txt", command(c, "show igmpsnooping groups", kGlobal));
    expect_golden("show_igmp_dynamic_router_port.txt", command(c, "show igmpsnooping dynamic_router_port", kGlobal));
    command(c, "configuration", kConfig);
    // The proxy line comes after "set igmp disable" on purpose: it records the reply with snooping
    // off. Only group678 is deleted, so another static group can still be looked for afterwards.
    const std::string off = transcript(c, {
                                              {"set static-mcast name group678 delete", kConfig},
                                              {"set igmp disable", kConfig},
                                              {"set igmp-proxy enable", kConfig},
                                              {"exit", kGlobal},
                                          });
    expect_golden("igmp_disable.txt", off);
    // Off: the querier and proxy lines go with it; the timers, router ports
    // and the static group stay.
    expect_golden("runcfg_igmp_off.txt", show_run(c));
}

TEST(VlanShow, TwelveVlansAndMembership) {
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    // Arguments apply in order, so the single VLANs follow the range; the other way round,
    // "vlans=" would set 5 and 12 again with just port 1. VLAN 5 gets ports 1-3 with 3 untagged,
    // VLAN 12 gets port 25 and no untagged port.
    ASSERT_NO_FATAL_FAILURE(seed(state, {"vlans=2-12", "vlan=5:1-3:3", "vlan=12:25:"}));
    Child c(board_args(state), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    // Eleven seeded VLANs, 2 to 12, plus VLAN 1 make twelve; the list breaks after ten ids.
    EXPECT_EQ(command(c, "show vlan number", kGlobal),
              "Vlan  number:  12\nVlan id list:  1,  2,  3,  4,  5,  6,  7,  8,  9,  10\n"
              "               11,  12\n");
    expect_golden("show_vlan_member_1.txt", show_paged(c, "show vlan member 1", kShortPager));
    expect_golden("show_vlan_member_5.txt", show_paged(c, "show vlan member 5", kShortPager));
    EXPECT_EQ(command(c, "show vlan member 99", kGlobal), "Inexistent VLAN 99 !\n");
    // 'q' at the prompt ends the form.
    size_t from = c.output().size();
    c.send_line("show vlan member 1");
    // Waits for the pager so that the "q" answers it.
    ASSERT_TRUE(c.expect(kShortPager, 60000)) << c.output();
    c.send("q");
    ASSERT_TRUE(c.expect(kGlobal, 60000)) << c.output();
    // Searches from the offset on, because the full display of the same VLAN is already in the
    // buffer.
    EXPECT_EQ(c.output().find("lag1", from), std::string::npos) << c.output().substr(from);
}

TEST(SpanningTreeShow, MstInstanceForms) {
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    // Index 1 carries MST instance 5 with VLANs 1-10 and 20. The forms below therefore ask for 5,
    // the instance id, not 1. The VLANs are made first, so the list names existing ones.
    ASSERT_NO_FATAL_FAILURE(seed(state, {"vlans=2-20", "mstp=1:5:1-10,20"}));
    Child c(board_args(state), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    // MSTP is what runs here, so the RSTP form still warns.
    EXPECT_EQ(command(c, "show spanning-tree interface all", kGlobal), "  Warning: the RSTP not Enable !\n");
    expect_golden("show_stp_status_mstp.txt", command(c, "show spanning-tree status", kGlobal));
    expect_golden("show_mst_summary.txt", command(c, "show spanning-tree mst summary", kGlobal));
    expect_golden("show_mst_detailed_5.txt", command(c, "show spanning-tree mst detailed 5", kGlobal));
    EXPECT_EQ(command(c, "show spanning-tree mst detailed 9", kGlobal), "  Warning: the MSTP Instance not exist !\n");
    expect_golden("show_mst_instance_5_all.txt", command(c, "show spanning-tree mst instance 5 all", kGlobal));
    expect_golden("show_mst_instance_9_all.txt", command(c, "show spanning-tree mst instance 9 all", kGlobal));
    expect_golden("show_mst_instance_0_port_g1.txt", command(c, "show spanning-tree mst instance 0 port g1", kGlobal));
    // Ports past 24 are entered as g1 and g2, so a plain 25 is refused.
    EXPECT_EQ(command(c, "show spanning-tree mst instance 5 port 25", kGlobal),
              " Warning: Invalid input, please input 1-24,g1-g2!\n");
}

TEST(SpanningTreeShow, NothingRunning) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    // Only the status form names both protocols; the forms below name the one they depend on.
    EXPECT_EQ(command(c, "show spanning-tree status", kGlobal), "  Warning : RSTP and MSTP Disable !\n");
    EXPECT_EQ(command(c, "show spanning-tree interface port 3", kGlobal), "  Warning: the RSTP not Enable !\n");
    EXPECT_EQ(command(c, "show spanning-tree mst summary", kGlobal), "  Warning: the MSTP not Enable !\n");
    EXPECT_EQ(command(c, "show spanning-tree mst instance 0 all", kGlobal), "  Warning: the MSTP not Enable !\n");
}

}  // namespace

// The port, port-security, QoS, RADIUS, rate-limit and storm-control
// commands and the show forms for ports, QoS and link aggregation on a
// booted switchfw's console; transcripts are compared with golden files,
// the chip with its register dump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"
#include "tests/support/test_board.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::show_run;
using clitest::read_file;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

std::string iface_prompt(const std::string& port) { return "Switch(Interface " + port + ")# "; }

constexpr const char* kShortPager = "--- Press <space> to continue, <q> to quit ---\n";
constexpr const char* kLogPager = " --- More <space> --   or (q)uit ---\n";

// The console's log lines carry the board's date and time.
std::string without_stamps(const std::string& text) {
    static const std::regex stamp("\\*\\*\\* (\\w+) \\d+/\\d+ \\d+:\\d+:\\d+ ");
    return std::regex_replace(text, stamp, "*** $1 ");
}

// Runs each line at its prompt and records "> line" and its output; `key`
// answers every pager prompt on the way.
struct Transcript {
    Child& c;
    std::string text;
    std::string run(const std::string& line, const std::string& prompt, const char* key = " ") {
        size_t from = c.output().size();
        c.send_line(line);
        for (;;) {
            int i = c.expect_any({kShortPager, kLogPager, prompt}, 60000);
            if (i == 0 || i == 1) {
                c.send(key);
                continue;
            }
            if (i != 2) {
                text += "> " + line + "\n<no prompt>\n" + c.output().substr(from);
                return "";
            }
            break;
        }
        std::string out = c.output().substr(from);
        out = out.substr(out.find("\n") + 1);
        out = without_stamps(out.substr(0, out.rfind(prompt)));
        text += "> " + line + "\n" + out;
        return out;
    }
};


struct ChipDump {
    Child& c;
    std::string path;
    std::map<unsigned, uint64_t> now() {
        return testsupport::parse_chip_dump(testsupport::request_chip_dump(c.pid(), path));
    }
};

// The chip's ingress rate control words of its 27 ports (one 32-bit
// register each from page 0x42, offset 0x10).
std::vector<uint64_t> ingress_rates(const std::map<unsigned, uint64_t>& dump) {
    std::vector<uint64_t> out;
    for (unsigned cp = 0; cp < 27; ++cp) {
        auto it = dump.find(0x4210 + 4 * cp);
        out.push_back(it == dump.end() ? ~0ull : it->second);
    }
    return out;
}

int differences(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

// Refused rate limits and storm rates print their value lists and change
// nothing; accepted ingress rates reach the chip; speeds of the gigabit
// ports and the fibre warning.
TEST(PortCommands, RatesStormAndSpeed) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state", {"--chip-dump", dir.path() + "/chip.txt"}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    ChipDump dump{c, dir.path() + "/chip.txt"};
    Transcript t{c, ""};
    t.run("configuration", kConfig);
    const auto factory = ingress_rates(dump.now());
    t.run("port-all rate-limit egress 1800", kConfig);
    t.run("port-all storm-control broadcast 128", kConfig);
    EXPECT_EQ(ingress_rates(dump.now()), factory) << "a refused value changes nothing";
    t.run("port-all rate-limit ingress 1792", kConfig);
    EXPECT_EQ(differences(factory, ingress_rates(dump.now())), 26) << "every front port limited, not the CPU's";
    t.run("interface 5", iface_prompt("5"));
    for (const char* line : {"rate-limit egress 106496", "rate-limit ingress 100", "storm-control broadcast 128",
                             "storm-control all-cast 1024000", "rate-limit ingress 1792", "rate-limit egress 64",
                             "speed 1000fd", "speed 100fx", "storm-control broadcast 1024"})
        t.run(line, iface_prompt("5"));
    t.run("interface g1", iface_prompt("g1"));
    const auto before_g1 = ingress_rates(dump.now());
    for (const char* line : {"rate-limit ingress 3000", "rate-limit ingress 106496", "storm-control broadcast 128"})
        t.run(line, iface_prompt("g1"));
    EXPECT_EQ(differences(before_g1, ingress_rates(dump.now())), 1) << "g1's ingress rate alone";
    // The copper side keeps it while the fibre side is the active medium;
    // the running configuration holds it.
    t.run("speed 1000fd", iface_prompt("g1"));
    t.run("speed 100fx", iface_prompt("g1"));
    t.run("interface g2", iface_prompt("g2"));
    t.run("speed 1000base-x", iface_prompt("g2"));
    t.run("speed 100hd", iface_prompt("g2"));
    t.run("exit", kConfig);
    t.run("exit", kGlobal);
    expect_golden("port_rates_transcript.txt", t.text);
    expect_golden("port_rates_running_config.txt", show_run(c));
}

// The seven lines of a configuration that differs in the aging time and in
// the speed and flow control of port 1.
TEST(PortCommands, SpeedAndFlowControlLines) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    command(c, "ssh disable", kConfig);
    command(c, "bridge aging-time 0", kConfig);
    command(c, "interface 1", iface_prompt("1"));
    EXPECT_EQ(command(c, "speed 10hd", iface_prompt("1")), "");
    EXPECT_EQ(command(c, "flow-control enable", iface_prompt("1")), "");
    command(c, "exit", kConfig);
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c),
              "OUTPUT:\n!\nbridge aging-time 0\n!\nssh disable\n!\ninterface 1\n speed 10hd\n flow-control enable\n!\n\n");
}

// Forced speeds of a 10/100 port and of both combo ports (one of them
// without autonegotiation) are saved and come back after a restart; the
// factory restore takes every one of them back.
TEST(PortCommands, SpeedsSurviveSaveAndRestartAndClearConfigResetsThem) {
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    std::string before;
    {
        Child c(board_args(state), true);
        ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
        command(c, "configuration", kConfig);
        const std::pair<const char*, std::vector<const char*>> blocks[] = {
            {"2", {"speed 10fd"}}, {"g1", {"speed 1000fd"}}, {"g2", {"auto-negotiate disable", "speed 1000fd"}}};
        for (const auto& [port, lines] : blocks) {
            command(c, std::string("interface ") + port, iface_prompt(port));
            for (const char* line : lines) EXPECT_EQ(command(c, line, iface_prompt(port)), "") << port << ": " << line;
            command(c, "exit", kConfig);
        }
        command(c, "exit", kGlobal);
        before = show_run(c);
        for (const char* block : {"interface 2\n speed 10fd\n", "interface g1\n speed 1000fd\n",
                                  "interface g2\n auto-negotiate disable\n speed 1000fd\n"})
            EXPECT_NE(before.find(block), std::string::npos) << block << before;
        command(c, "save", kGlobal);
        c.send_line("reload");
        ASSERT_EQ(c.wait_exit(60000), 3) << c.output();
    }
    Child c(board_args(state), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    EXPECT_EQ(show_run(c), before);
    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    c.send("N");
    ASSERT_TRUE(c.expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c.output();
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
}

// Port security: three addresses come back newest first; the lock mode of
// g1 is applied and written; g1 takes no address.
TEST(PortSecurity, AddressesAndLockModes) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    Transcript t{c, ""};
    t.run("configuration", kConfig);
    t.run("ssh disable", kConfig);
    t.run("interface 3", iface_prompt("3"));
    for (const char* line : {"port-security add 00:11:22:33:44:0a", "port-security add 00:11:22:33:44:0b",
                             "port-security add 00:11:22:33:44:0c", "port-security add 00:11:22:33:44:0b",
                             "port-security delete 00:11:22:33:44:99", "port-security lock-mode static"})
        t.run(line, iface_prompt("3"));
    t.run("interface 4", iface_prompt("4"));
    t.run("port-security lock-mode dynamic max-entries 0", iface_prompt("4"));
    t.run("interface g1", iface_prompt("g1"));
    t.run("port-security add 00:11:22:33:44:0d", iface_prompt("g1"));
    t.run("port-security lock-mode static", iface_prompt("g1"));
    t.run("exit", kConfig);
    t.run("exit", kGlobal);
    for (const char* line : {"show port-security all", "show port-security port 3", "show port-security port 4",
                             "show port-security port g1", "show port-security port 0", "show switch mac-table"})
        t.run(line, kGlobal);
    expect_golden("port_security_transcript.txt", t.text);
    expect_golden("port_security_running_config.txt", show_run(c));
}

// QoS lines against the factory maps; the QoS show forms.
TEST(Qos, LinesAndShowForms) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    command(c, "ssh disable", kConfig);
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh disable\n!\n\n") << "factory QoS writes no line";
    command(c, "configuration", kConfig);
    command(c, "qos wrr weight 5 queue 3", kConfig);
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nqos wrr weight 5 queue 3\n!\nssh disable\n!\n\n");
    command(c, "configuration", kConfig);
    command(c, "qos scheduling strict", kConfig);
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nqos scheduling strict\n!\nssh disable\n!\n\n");
    Transcript t{c, ""};
    t.run("show qos queue-settings", kGlobal);
    t.run("configuration", kConfig);
    for (const char* line : {"qos scheduling wrr", "qos dscp 10 queue 2", "qos qos-advanced dscp", "qos dscp 10 queue 2",
                             "qos dscp 50 queue 3", "qos dscp 44 queue 3", "qos cos priority 0 queue 4",
                             "qos port-based port 25 status enable", "qos port-based port g2 status enable",
                             "qos ip-precedence 3 queue 1"})
        t.run(line, kConfig);
    t.run("interface 7", iface_prompt("7"));
    t.run("qos port-based status enable", iface_prompt("7"));
    t.run("admin-mode disable", iface_prompt("7"));
    t.run("exit", kConfig);
    t.run("exit", kGlobal);
    for (const char* line : {"show qos cos", "show qos queue-settings", "show qos advanced mode", "show qos advanced dscp",
                             "show qos advanced ip-precedence", "show qos port-based all", "show qos port-based port 7",
                             "show qos port-based port 8", "show qos port-based port x"})
        t.run(line, kGlobal);
    t.run("configuration", kConfig);
    t.run("qos qos-advanced ip_precedence", kConfig);
    t.run("qos ip-precedence 3 queue 1", kConfig);
    t.run("exit", kGlobal);
    for (const char* line : {"show qos advanced mode", "show qos advanced dscp", "show qos advanced ip-precedence"})
        t.run(line, kGlobal);
    expect_golden("qos_transcript.txt", t.text);
    expect_golden("qos_running_config.txt", show_run(c));
}

// The per-port show forms and their pagers.
TEST(ShowPortForms, StatusRatesStormMonitorLag) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    Transcript t{c, ""};
    // show port all: 21 rows, the prompt, a blank, the rest.
    t.run("show port all", kGlobal);
    t.run("configuration", kConfig);
    t.run("interface 2", iface_prompt("2"));
    t.run("rate-limit ingress 2048", iface_prompt("2"));
    t.run("storm-control broadcast-unknown 64", iface_prompt("2"));
    t.run("interface 6", iface_prompt("6"));
    t.run("storm-control broadcast-multicast 10240", iface_prompt("6"));
    t.run("exit", kConfig);
    t.run("monitor enable", kConfig);
    t.run("monitor des 4 probetype ingress src 2,g1", kConfig);
    t.run("monitor des 4 probetype egress src 9", kConfig);
    t.run("exit", kGlobal);
    for (const char* line :
         {"show port port-index g2", "show port port-index 7", "show port port-index 30", "show rate-limit port 2",
          "show rate-limit port 3", "show rate-limit port 25", "show monitor", "show lag all", "show lag lag-index 2"})
        t.run(line, kGlobal);
    // The pagers: the rate-limit and storm tables stop after 21 lines; 'q'
    // ends them.
    t.run("show rate-limit all", kGlobal, "q");
    t.run("show storm-control", kGlobal, " ");
    expect_golden("show_port_forms.txt", t.text);
}

// A host behind a veth pair in a namespace of its own, wired to a port.
struct WiredHost {
    std::string ns, sw_if;
    WiredHost(const std::string& tag, const std::string& addr) {
        const std::string id = std::to_string(getpid() % 100000);
        ns = "ps" + tag + id;
        sw_if = "ps" + tag + "s" + id;
        const std::string host_if = "ps" + tag + "h" + id;
        sh("ip netns add " + ns);
        sh("ip link add " + sw_if + " type veth peer name " + host_if);
        sh("sysctl -qw net.ipv6.conf." + sw_if + ".disable_ipv6=1");
        sh("ip link set " + sw_if + " up");
        sh("ip link set " + host_if + " netns " + ns);
        in("ip link set " + host_if + " name eth0");
        in("sysctl -qw net.ipv6.conf.eth0.disable_ipv6=1");
        in("ip addr add " + addr + "/24 dev eth0");
        in("ip link set eth0 up");
    }
    ~WiredHost() {
        sh("ip link del " + sw_if + " 2>/dev/null");
        sh("ip netns del " + ns + " 2>/dev/null");
    }
    static int sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }
    int in(const std::string& cmd) const { return sh("ip netns exec " + ns + " " + cmd); }
    void set_mac(const std::string& mac) const {
        in("ip link set eth0 address " + mac);
        in("ip neigh flush dev eth0");
    }
    // A reply within a few tries.
    bool reaches(const std::string& addr) const {
        for (int i = 0; i < 10; ++i)
            if (in("ping -c 1 -W 1 " + addr) == 0) return true;
        return false;
    }
};

// The chip forwards a locked port's frames only from its security
// addresses: a host with another address is cut off, one with an added
// address passes.
TEST(PortSecurity, LockedPortPassesOnlyItsAddresses) {
    if (geteuid() != 0 || std::system("ip netns list >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs root and ip";
    WiredHost h3("3", "10.233.0.3"), h4("4", "10.233.0.4");
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state", {"--port", "3=" + h3.sw_if, "--port", "4=" + h4.sw_if}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    h3.set_mac("02:00:00:33:00:0d");
    ASSERT_TRUE(h3.reaches("10.233.0.4")) << "the open port forwards any address";
    command(c, "configuration", kConfig);
    command(c, "interface 3", iface_prompt("3"));
    for (const char* line : {"port-security add 02:00:00:33:00:0a", "port-security add 02:00:00:33:00:0b",
                             "port-security add 02:00:00:33:00:0c", "port-security lock-mode static"})
        EXPECT_EQ(command(c, line, iface_prompt("3")), "") << line;
    h3.set_mac("02:00:00:33:00:0d");
    EXPECT_FALSE(h3.reaches("10.233.0.4")) << "an address the port does not list";
    h3.set_mac("02:00:00:33:00:0b");
    EXPECT_TRUE(h3.reaches("10.233.0.4")) << "a listed address";
    EXPECT_EQ(command(c, "port-security delete 02:00:00:33:00:0b", iface_prompt("3")), "");
    h3.set_mac("02:00:00:33:00:0b");
    EXPECT_FALSE(h3.reaches("10.233.0.4")) << "the deleted address left the chip";
}

// A port wired to a host links at every speed: with auto-negotiation at the
// mode it advertises, without at the mode it forces (the host's end meets it
// by parallel detection). Traffic passes each time and "show port" names the
// mode.
TEST(PortCommands, EverySpeedLinksToAHost) {
    if (geteuid() != 0 || std::system("ip netns list >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs root and ip";
    WiredHost h5("5", "10.234.0.5"), h6("6", "10.234.0.6");
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state", {"--port", "5=" + h5.sw_if, "--port", "6=" + h6.sw_if}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    const auto in_port5 = [&](const std::string& line) {
        command(c, "configuration", kConfig);
        command(c, "interface 5", iface_prompt("5"));
        command(c, line, iface_prompt("5"));
        command(c, "exit", kConfig);
        command(c, "exit", kGlobal);
    };
    const struct {
        const char* speed;
        const char* shown;
    } modes[] = {{"10hd", "10Mbps Half"}, {"10fd", "10Mbps Full"}, {"100hd", "100Mbps Half"}, {"100fd", "100Mbps Full"}};
    for (const char* an : {"enable", "disable"}) {
        in_port5(std::string("auto-negotiate ") + an);
        for (const auto& m : modes) {
            in_port5(std::string("speed ") + m.speed);
            std::string shown;
            // The shown mode follows the firmware's link scan, which a loaded
            // machine can hold back for a while.
            EXPECT_TRUE(testsupport::within([&] {
                shown = command(c, "show port port-index 5", kGlobal);
                return shown.find(std::string("\n5\tUp\t\t") + m.shown + "\t") != std::string::npos;
            }, 30000)) << an << " " << m.speed << ": " << shown;
            EXPECT_TRUE(h5.reaches("10.234.0.6")) << an << " " << m.speed;
        }
    }
}

// Link changes as the console logs them ("log logging-target console"):
// counts of a text in the console's output so far.
struct LinkLog {
    Child& c;
    int count(const std::string& text) const {
        const std::string& out = c.output();
        int n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    }
    static std::string up(const std::string& port) { return "Link change UP, port " + port + ", "; }
    static std::string down(const std::string& port) { return "Link change DOWN, port " + port + ".\n"; }
    // Waits until `text` has been logged `n` times (the console is read
    // while waiting).
    bool wait(const std::string& text, int n) const {
        return testsupport::within([&] {
            c.expect("\x01", 10);  // reads what came; the text never does
            return count(text) >= n;
        }, 60000);
    }
};

constexpr const char* kConsoleLog = "log logging-target console enable log-level info";

// Loading the saved port settings at a restart writes every port's mode
// unchanged: each linked port is reported up once, none down.
TEST(PortCommands, RestartReportsEachLinkUpOnce) {
    if (geteuid() != 0 || std::system("ip netns list >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs root and ip";
    WiredHost h1("1", "10.235.0.1"), h2("2", "10.235.0.2"), h3("3", "10.235.0.3"), hg("25", "10.235.0.25");
    testsupport::TempDir dir;
    const auto args = board_args(dir.path() + "/state", {"--port", "1=" + h1.sw_if, "--port", "2=" + h2.sw_if, "--port",
                                                         "3=" + h3.sw_if, "--port", "25=" + hg.sw_if});
    {
        Child c(args, true);
        ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
        command(c, "configuration", kConfig);
        command(c, kConsoleLog, kConfig);
        const std::pair<const char*, std::vector<const char*>> blocks[] = {
            {"1", {"speed 10fd"}},
            {"2", {"speed 100fd"}},
            {"3", {"auto-negotiate disable", "speed 100hd"}},
            {"g1", {"speed 1000fd"}}};
        for (const auto& [port, lines] : blocks) {
            command(c, std::string("interface ") + port, iface_prompt(port));
            for (const char* line : lines) command(c, line, iface_prompt(port));
            command(c, "exit", kConfig);
        }
        command(c, "exit", kGlobal);
        command(c, "save", kGlobal);
        c.send_line("reload");
        ASSERT_EQ(c.wait_exit(60000), 3) << c.output();
    }
    Child c(args, true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    LinkLog log{c};
    const std::pair<const char*, const char*> ups[] = {
        {"1", "10Mb Full Duplex."}, {"2", "100Mb Full Duplex."}, {"3", "100Mb Half Duplex."}, {"G1", "1000Mb Full Duplex."}};
    // A port reported down at the load would be reported so before its up.
    for (const auto& [port, mode] : ups) EXPECT_TRUE(log.wait(LinkLog::up(port) + mode, 1)) << port << c.output();
    for (const auto& [port, mode] : ups) EXPECT_EQ(log.count(LinkLog::up(port)), 1) << port << c.output();
    EXPECT_EQ(log.count("Link change DOWN"), 0) << c.output();
}

// A board whose link-scan thread starts late (a loaded host) still scans:
// the start waits for the thread, and a wired port is reported up.
TEST(PortCommands, ALinkScanThreadThatStartsLateStillReportsTheLinks) {
    if (geteuid() != 0 || std::system("ip netns list >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs root and ip";
    WiredHost h1("1", "10.236.0.1");
    testsupport::TempDir dir;
    const auto args = board_args(dir.path() + "/state", {"--port", "1=" + h1.sw_if});
    {
        Child c(args, true);
        ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
        command(c, "configuration", kConfig);
        command(c, kConsoleLog, kConfig);
        command(c, "exit", kGlobal);
        command(c, "save", kGlobal);
        c.send_line("reload");
        ASSERT_EQ(c.wait_exit(60000), 3) << c.output();
    }
    // 10 s of board time: far past any start on an idle host.
    setenv("SWFW_THREAD_START_DELAY", "bcmLINK.0=10000000", 1);
    Child c(args, true);
    unsetenv("SWFW_THREAD_START_DELAY");
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    LinkLog log{c};
    EXPECT_TRUE(log.wait(LinkLog::up("1"), 1)) << c.output();
    EXPECT_EQ(c.output().find("Thread did not start"), std::string::npos) << c.output();
}

// A command that changes a port's mode renegotiates its link: it is logged
// down once and up once, in the new mode, on a 10/100 port and on the combo
// port alike; a command that leaves the mode as it is logs nothing.
TEST(PortCommands, ModeChangesRenegotiateTheLinkOnce) {
    if (geteuid() != 0 || std::system("ip netns list >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs root and ip";
    struct Step {
        const char* line;
        const char* mode;  // the mode of the link it brings up; null: no change
    };
    // Each walk ends with a change, so that a late extra report of the
    // steps before it is counted.
    const Step fe_walk[] = {
        {"auto-negotiate disable", "100Mb Full Duplex."}, {"speed 10hd", "10Mb Half Duplex."},
        {"speed 10hd", nullptr},                          {"speed 100fd", "100Mb Full Duplex."},
        {"speed 100fd", nullptr},                         {"auto-negotiate disable", nullptr},
        {"speed 10fd", "10Mb Full Duplex."},              {"auto-negotiate enable", "10Mb Full Duplex."},
        {"speed 100fd", "100Mb Full Duplex."},            {"speed 100fd", nullptr},
        {"auto-negotiate enable", nullptr},               {"speed 10hd", "10Mb Half Duplex."},
    };
    const Step ge_walk[] = {
        {"speed 10fd", "10Mb Full Duplex."},        {"speed 1000fd", "1000Mb Full Duplex."},
        {"speed 1000fd", nullptr},                  {"speed 100fd", "100Mb Full Duplex."},
        {"speed 1000fd", "1000Mb Full Duplex."},    {"auto-negotiate disable", "1000Mb Full Duplex."},
        {"auto-negotiate disable", nullptr},        {"speed 10hd", "10Mb Half Duplex."},
        {"speed 10hd", nullptr},                    {"speed 100fd", "100Mb Full Duplex."},
        {"speed 1000fd", "1000Mb Full Duplex."},    {"speed 1000fd", nullptr},
        {"auto-negotiate enable", "1000Mb Full Duplex."},
    };
    struct Walk {
        const char* port;  // as typed
        const char* name;  // as logged
        const Step* steps;
        size_t count;
    };
    const Walk walks[] = {{"5", "5", fe_walk, std::size(fe_walk)}, {"g1", "G1", ge_walk, std::size(ge_walk)}};
    WiredHost h5("5", "10.236.0.5"), hg("25", "10.236.0.25");
    for (const char* phy : {"5482", "5461", "5421S"}) {
        SCOPED_TRACE(phy);
        testsupport::TempDir dir;
        Child c(board_args(dir.path() + "/state", {"--ge-phy", phy, "--port", "5=" + h5.sw_if, "--port", "25=" + hg.sw_if}),
                true);
        ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
        LinkLog log{c};
        // Both links up, before the console logs link changes.
        for (const Walk& w : walks) {
            ASSERT_TRUE(testsupport::within([&] {
                const std::string shown = command(c, std::string("show port port-index ") + w.port, kGlobal);
                return shown.find(std::string("\n") + w.port + "\tUp\t") != std::string::npos;
            }, 60000)) << c.output();
        }
        command(c, "configuration", kConfig);
        command(c, kConsoleLog, kConfig);
        for (const Walk& w : walks) {
            const std::string prompt = iface_prompt(w.port);
            const int downs0 = log.count(LinkLog::down(w.name)), ups0 = log.count(LinkLog::up(w.name));
            int changes = 0;
            command(c, std::string("interface ") + w.port, prompt);
            for (size_t i = 0; i < w.count; ++i) {
                const Step& s = w.steps[i];
                const std::string up = LinkLog::up(w.name) + (s.mode ? s.mode : "");
                const int before = log.count(up);
                command(c, s.line, prompt);
                if (!s.mode) continue;
                ++changes;
                EXPECT_TRUE(log.wait(up, before + 1)) << w.port << " step " << i << ": " << s.line << c.output();
                EXPECT_EQ(log.count(LinkLog::down(w.name)) - downs0, changes) << w.port << " step " << i << ": " << s.line;
                EXPECT_EQ(log.count(LinkLog::up(w.name)) - ups0, changes) << w.port << " step " << i << ": " << s.line;
            }
            command(c, "exit", kConfig);
        }
    }
}

// The port-all forms act on every port: the 10/100 PHYs advertise what
// "speed 100hd" allows, and each port's interface block carries the
// settings (port security only on the ports that have it); the opposite
// forms take those lines away again.
TEST(PortCommands, PortAllFormsReachEveryPortAndItsInterfaceBlock) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state", {"--chip-dump", dir.path() + "/chip.txt"}), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    ChipDump dump{c, dir.path() + "/chip.txt"};
    command(c, "configuration", kConfig);
    for (const char* line : {"port-all admin-mode disable", "port-all flow-control enable", "port-all rmon-counter enable",
                             "port-all portsec-lockmode static", "port-all speed 100hd"})
        EXPECT_EQ(command(c, line, kConfig), "") << line;
    // Advertisement register (PHY register 4) of the 24 10/100 PHYs, chip
    // ports 0 to 23: 10 half, 10 full and 100 half, not 100 full.
    const auto regs = dump.now();
    for (unsigned cp = 0; cp < 24; ++cp) {
        auto it = regs.find(((0x10 + cp) << 8) | 8);
        ASSERT_NE(it, regs.end()) << cp;
        EXPECT_EQ(it->second & 0x1e0, 0x0e0u) << "chip port " << cp;
    }
    command(c, "exit", kGlobal);
    const auto count = [](const std::string& text, const std::string& line) {
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    std::string shown = show_run(c);
    EXPECT_EQ(count(shown, "\ninterface "), 26u) << shown;
    for (const char* line : {"\n admin-mode disable\n", "\n flow-control enable\n", "\n rmon-counter enable\n"})
        EXPECT_EQ(count(shown, line), 26u) << line << shown;
    EXPECT_EQ(count(shown, "\n port-security lock-mode static\n"), 24u) << shown;
    command(c, "configuration", kConfig);
    for (const char* line : {"port-all admin-mode enable", "port-all flow-control disable", "port-all rmon-counter disable",
                             "port-all portsec-lockmode none", "port-all auto-negotiate enable"})
        EXPECT_EQ(command(c, line, kConfig), "") << line;
    command(c, "exit", kGlobal);
    shown = show_run(c);
    // Only the speed, which no enable form resets, is left in each block.
    EXPECT_EQ(count(shown, "\ninterface "), 26u) << shown;
    EXPECT_EQ(count(shown, "\n speed 100hd\n"), 26u) << shown;
    for (const char* line : {"admin-mode", "flow-control", "rmon-counter", "port-security"})
        EXPECT_EQ(count(shown, line), 0u) << line << shown;
}

// Each storm-control kind of port-all gives its own port-all line and
// "disabled" none; a port's own storm setting is written in its block and
// "storm-control disabled" never is. The limited dynamic lock of every
// port is written with its limit, and "lock-mode none" takes one port's
// line away.
TEST(PortCommands, StormKindsAndLockModeLines) {
    testsupport::TempDir dir;
    Child c(board_args(dir.path() + "/state"), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    const auto config = [&](const std::string& line, const std::string& prompt = kConfig) {
        EXPECT_EQ(command(c, line, prompt), "") << line;
    };
    const auto lines = [&] {
        command(c, "exit", kGlobal);
        std::string shown = show_run(c);
        command(c, "configuration", kConfig);
        return shown;
    };
    command(c, "configuration", kConfig);
    for (const char* kind : {"broadcast", "broadcast-multicast", "broadcast-unknown", "all-cast"}) {
        config(std::string("port-all storm-control ") + kind + " 1024");
        const std::string shown = lines();
        EXPECT_NE(shown.find(std::string("\nport-all storm-control ") + kind + " 1024\n"), std::string::npos)
            << kind << shown;
        EXPECT_EQ(shown.find("\n storm-control"), std::string::npos) << "no interface line after port-all" << shown;
    }
    config("port-all storm-control disabled");
    EXPECT_EQ(lines().find("storm-control"), std::string::npos);

    config("interface 5", iface_prompt("5"));
    config("storm-control broadcast-unknown 1024", iface_prompt("5"));
    config("exit");
    std::string shown = lines();
    EXPECT_NE(shown.find("\ninterface 5\n storm-control broadcast-unknown 1024\n"), std::string::npos) << shown;
    config("interface 5", iface_prompt("5"));
    config("storm-control disabled", iface_prompt("5"));
    config("exit");
    EXPECT_EQ(lines().find("storm-control"), std::string::npos);

    config("port-all portsec-lockmode dynamic max-entries 0");
    config("interface 7", iface_prompt("7"));
    config("port-security lock-mode none", iface_prompt("7"));
    config("exit");
    shown = lines();
    size_t blocks = 0;
    for (size_t at = shown.find(" port-security lock-mode dynamic max-entries 0\n"); at != std::string::npos;
         at = shown.find(" port-security lock-mode dynamic max-entries 0\n", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 23u) << "ports 1 to 24 but 7" << shown;
    EXPECT_EQ(shown.find("\ninterface 7\n"), std::string::npos) << shown;
}

}  // namespace

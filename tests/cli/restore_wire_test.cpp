// A configuration restore seen from the wire, on a booted switchfw in lab
// mode: a station on port 1 (the management station of the README's first
// configuration) serves the texts with tftpd-hpa and pings the switch while
// each restore runs, and hears port 1's RST BPDUs; an 802.1X host with
// wpa_supplicant sits on a port that 802.1X holds shut; the chip dump
// compares every register before and after. A restore that changes nothing
// of a port or protocol leaves it alone: no ping lost, port 1 never out of
// forwarding, no register moved, the held port never opened. Needs root,
// network namespaces, /dev/net/tun, tftpd-hpa and wpasupplicant.
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/station_lab.h"

namespace {

using clitest::command;
using clitest::kLabConfig;
using clitest::kLabGlobal;
using clitest::kLabWaitMs;
using nstest::sh;
using nstest::sh_out;
using testsupport::Child;

constexpr const char* kSwitch = clitest::kLabSwitch;
constexpr const char* kStationMac = "02:00:00:5e:01:0";
constexpr const char* kHeldHost = "192.168.1.11";
constexpr const char* kDone = "Restore done: every line ran and the settings are saved.\n";
// A line whose refusal only its running finds: the log server's name is
// longer than a name may be, which the command's handler checks, not the
// reading of the text. (A line at odds with the board's state, such as a
// port list for a VLAN that does not exist, only warns.)
constexpr const char* kRefusedWhileRunning =
    "log log-server name abcdefghijklmnopq add ipaddr 192.168.1.10 port 514 facility 1";
// A window of pings, 0.2 s apart, goes on after the restore until this
// many more requests have been reported on (answered or not), and on port 1
// until this many more RST BPDUs came: a hello time of board time each,
// together longer than a forward delay.
constexpr int kPingsAfterRestore = 10;
constexpr int kHellosAfterRestore = 10;

// The README's first configuration: RSTP among the rest, the station on
// port 1 in the management VLAN.
const std::vector<std::string> kFirstConfiguration = {
    "network parms 192.168.1.254 255.255.255.0 192.168.1.1",
    "network sysinfo sysname lab-switch",
    "vlan add number 10",
    "vlan port ports port-configure 10 untagged 5-8",
    "vlan port ports pvid 10 5-8",
    "vlan port ports port-configure 10 tagged 24,g1",
    "link-aggregation addport lag 1 port 21-22",
    "spanning-tree forceversion 8021w",
    "snmp group add netops version 2 access rw",
    "snmp user add ops group netops version 2",
    "snmp community add private-7 group netops mgmt-ip 192.168.1.10",
    "snmp notify enable",
    "snmp trapstation add 192.168.1.10 community traps-7 type both trap-version 2",
    "log log-server name syslog1 add ipaddr 192.168.1.10 port 514 facility 1",
    "log logging-target server name syslog1 enable log-level error",
    "log logging-target server name syslog1 enable log-level warning",
    "log logging-target server name syslog1 enable log-level info",
};

// The flags of an RST BPDU in `f` (802.3 length, LLC 42 42 03, protocol
// 0, version 2, type 2), or -1 for any other frame.
int rst_flags(const uint8_t* f, ssize_t n) {
    const uint8_t group[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
    if (n < 22 || std::memcmp(f, group, 6) != 0) return -1;
    if (f[14] != 0x42 || f[15] != 0x42 || f[16] != 0x03 || f[17] != 0 || f[18] != 0) return -1;
    if (f[19] != 2 || f[20] != 2) return -1;
    return f[21];
}
// Learning and forwarding: a port in the forwarding state.
constexpr int kForwardingFlags = 0x30;

// The flags of every RST BPDU the switch has sent to fd so far.
void take_bpdus(int fd, std::vector<int>* flags) {
    uint8_t buf[2048];
    for (;;) {
        sockaddr_ll from{};
        socklen_t fl = sizeof from;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n < 0) return;
        if (from.sll_pkttype == PACKET_OUTGOING) continue;
        if (const int f = rst_flags(buf, n); f >= 0) flags->push_back(f);
    }
}

// ping's closing line: how many requests went out and how many were
// answered; {-1, -1} when it has none.
std::pair<int, int> ping_counts(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("(\\d+) packets transmitted, (\\d+) received"))) return {-1, -1};
    return {std::stoi(m[1]), std::stoi(m[2])};
}

// The sequence numbers of the requests ping (-O) has reported on: those
// answered, and the highest reported either way (an unanswered one is
// reported when the next request goes out).
struct PingReports {
    std::set<int> answered;
    int highest = 0;
};
PingReports ping_reports(const std::string& out) {
    PingReports r;
    static const std::regex line("(bytes from [^\n]*|no answer yet for )icmp_seq=(\\d+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
        const int seq = std::stoi((*it)[2]);
        if ((*it)[1].str()[0] == 'b') r.answered.insert(seq);
        r.highest = std::max(r.highest, seq);
    }
    return r;
}

class RestoreWire : public clitest::StationLab {
protected:
    // Lines typed in configure mode; an "interface" line and the lines after
    // it up to "exit" in interface mode. Each one says nothing.
    void configure(const std::vector<std::string>& lines) {
        command(*board_, "configuration", kLabConfig);
        std::string prompt = kLabConfig;
        for (const std::string& line : lines) {
            if (line.rfind("interface ", 0) == 0) prompt = "Switch(Interface " + line.substr(10) + ")# ";
            if (line == "exit") prompt = kLabConfig;
            ASSERT_EQ(command(*board_, line, prompt), "") << line;
        }
        command(*board_, "exit", kLabGlobal);
    }
    // Port 1 forwards: the station is answered and hears port 1 forwarding.
    void wait_port1_forwarding() {
        ASSERT_TRUE(station_reaches_switch()) << board_->output();
        const int fd = nstest::packet_socket(pc_, "eth0");
        ASSERT_GE(fd, 0);
        std::vector<int> flags;
        const bool forwarding = testsupport::within(
            [&] {
                take_bpdus(fd, &flags);
                return !flags.empty() && (flags.back() & kForwardingFlags) == kForwardingFlags;
            },
            kLabWaitMs);
        close(fd);
        ASSERT_TRUE(forwarding) << "no RST BPDU of a forwarding port 1";
    }
    // Pings from host `ns` to the switch, 0.2 s apart, begun once `begun`
    // shows in ping's output; they go on until end_window.
    std::unique_ptr<Child> ping_window(const std::string& ns, const std::string& begun) {
        // On a terminal, so that ping writes each line as it goes.
        auto p = std::make_unique<Child>(
            std::vector<std::string>{"/bin/sh", "-c",
                                     "exec " + in(ns, std::string("ping -n -O -i 0.2 -W 2 ") + kSwitch)},
            true);
        EXPECT_TRUE(p->expect(begun, kLabWaitMs)) << p->output();
        return p;
    }
    // What ping has reported so far (reading all it has printed).
    static PingReports reported(Child& ping) {
        // Reads what is waiting (a wait shorter than a millisecond reads
        // nothing); ping only ends at end_window.
        ping.expect("packets transmitted", 20);
        return ping_reports(ping.output());
    }
    // Ends a window once ping has reported on kPingsAfterRestore requests
    // sent after now and `also` holds (each look calls it), then stops ping
    // (SIGINT) and waits for its closing line. The highest request sent
    // after now that it has reported on; 0 when that never came.
    int end_window(Child& ping, const std::function<bool()>& also = [] { return true; }) {
        // Every request but the one in flight is reported on already: the
        // next one sent goes after now.
        const int target = reported(ping).highest + 1 + kPingsAfterRestore;
        const bool done = testsupport::within([&] { return also() && reported(ping).highest >= target; }, kLabWaitMs);
        ::kill(ping.pid(), SIGINT);
        EXPECT_TRUE(ping.expect("received", kLabWaitMs)) << ping.output();
        ping.wait_exit(kLabWaitMs);
        return done ? target : 0;
    }

    // The text `name` posted on the web's restore page from the station,
    // logged in as the administrator: the page's outcome ("Finished" or
    // "Fail") once the restore has ended, else what was seen.
    std::string web_restore(const std::string& name) {
        const std::string base = std::string("http://") + kSwitch;
        const std::string cookie = web_login();
        if (cookie.empty()) return "no login";
        const std::string posted =
            sh_out(in(pc_, "curl -s -m 60" + cookie + "-F config=@" + tftp_dir_ + "/" + name + " " + base + "/restore.cgi"));
        if (posted.find("Restoring Configuration") == std::string::npos) return "not posted: " + posted;
        std::string page;
        testsupport::within(
            [&] {
                page = sh_out(in(pc_, "curl -s -m 30" + cookie + base + "/restore.htm"));
                return page.find("<td id=\"status\">In progress</td>") == std::string::npos;
            },
            kLabWaitMs);
        for (const char* outcome : {"Finished", "Fail"})
            if (page.find(std::string("<td id=\"status\">") + outcome + "</td>") != std::string::npos) return outcome;
        return page;
    }
};

// RSTP on as the README's first configuration sets it: the board's own
// backup, a text that changes only the system name, one that adds a VLAN
// not on port 1, and one refused while it runs each leave port 1 alone:
// every ping of a window around the restore is answered and every RST BPDU
// port 1 sends in it says forwarding.
TEST_F(RestoreWire, RestoresThatLeaveTheProtocolsAloneLoseNoPing) {
    ASSERT_NO_FATAL_FAILURE(boot_with_station(kStationMac));
    ASSERT_NO_FATAL_FAILURE(configure(kFirstConfiguration));
    command(*board_, "save", kLabGlobal);
    ASSERT_NO_FATAL_FAILURE(wait_port1_forwarding());

    const struct Case {
        const char* what;
        std::string added;  // lines after the backup's text
        std::string said;   // the start of copy's answer (the web page's outcome when posted there)
        std::string shown;  // a line of the running configuration after it; none: as before it
        bool web = false;   // posted on the web's restore page instead of "copy"
    } cases[] = {
        {"the board's own backup", "", kDone, "\nnetwork sysinfo sysname lab-switch\n"},
        {"the board's own backup on the web page", "", "Finished", "\nnetwork sysinfo sysname lab-switch\n", true},
        {"a new system name", "network sysinfo sysname other-name\n", kDone, "\nnetwork sysinfo sysname other-name\n"},
        {"a VLAN not on port 1", "vlan add number 20\nvlan port ports port-configure 20 tagged 5-8\n", kDone,
         "\nvlan add number 20\n"},
        {"a line refused while the text runs", std::string(kRefusedWhileRunning) + "\n", "Restore refused at line ", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put("wire.cfg", backup("own.cfg") + k.added);
        const std::string running = clitest::show_run(*board_);
        const int fd = nstest::packet_socket(pc_, "eth0");
        ASSERT_GE(fd, 0);
        auto ping = ping_window(pc_, "icmp_seq=3 ");
        std::vector<int> flags;
        const std::string said = k.web ? web_restore("wire.cfg") : restore("wire.cfg");
        // The rest of the window: the BPDUs as they come.
        take_bpdus(fd, &flags);
        const size_t at_restore_end = flags.size();
        const int last = end_window(*ping, [&] {
            take_bpdus(fd, &flags);
            return flags.size() >= at_restore_end + kHellosAfterRestore;
        });
        take_bpdus(fd, &flags);
        close(fd);

        EXPECT_EQ(said.rfind(k.said, 0), 0u) << said;
        ASSERT_NE(last, 0) << "the window never went on past the restore\n" << ping->output();
        // Every request up to the last one after the restore answered (any
        // later one may have been in flight when ping stopped).
        const std::set<int> answered = ping_reports(ping->output()).answered;
        for (int seq = 1; seq <= last; ++seq) EXPECT_TRUE(answered.count(seq)) << "ping " << seq << " lost";
        EXPECT_GE(ping_counts(ping->output()).first, last) << ping->output();
        EXPECT_FALSE(flags.empty()) << "port 1 sent no RST BPDU in the window";
        const auto not_forwarding =
            std::count_if(flags.begin(), flags.end(), [](int f) { return (f & kForwardingFlags) != kForwardingFlags; });
        EXPECT_EQ(not_forwarding, 0) << "of " << flags.size() << " RST BPDUs, port 1 left forwarding";
        if (k.shown.empty()) {
            EXPECT_EQ(clitest::show_run(*board_), running);
        } else {
            EXPECT_NE(clitest::show_run(*board_).find(k.shown), std::string::npos) << k.shown;
        }
    }
}

// RSTP, 802.1X holding port 2 shut (its host runs wpa_supplicant; no RADIUS
// server is set, so it never gets in), IGMP snooping with a router port and
// an admin-disabled port: a restore identical to the running settings, and
// one refused while its text runs, leave every chip register as it was and
// the running configuration too, and the held host is never answered; a
// kept one that changes another port's port security leaves every port's
// 802.1X mode and the held host shut.
TEST_F(RestoreWire, EveryRegisterStaysAndTheHeldPortStaysShut) {
    if (sh("command -v wpa_supplicant") != 0) GTEST_SKIP() << "wpasupplicant is not installed";
    const std::string held = add_host("sup", {2}, "02:00:00:5e:02:0");
    ASSERT_EQ(sh(in(held, ip_ + " addr add " + std::string(kHeldHost) + "/24 dev eth0")), 0);
    ASSERT_NO_FATAL_FAILURE(boot_with_station(kStationMac));
    ASSERT_NO_FATAL_FAILURE(configure({"spanning-tree forceversion 8021w", "dot1x enable",
                                       "dot1x port-control enable port 2", "set igmp enable",
                                       "set igmp router-port ports 3", "vlan add number 50", "interface 7",
                                       "admin-mode disable", "exit"}));
    const std::string conf = state_.path() + "/wpa.conf", log = state_.path() + "/wpa.log";
    std::ofstream(conf) << "ap_scan=0\nnetwork={\n key_mgmt=IEEE8021X\n eapol_flags=0\n eap=MD5\n"
                           " identity=\"alice\"\n password=\"wonderland\"\n}\n";
    start_group(held, "wpa_supplicant -D wired -i eth0 -c " + conf + " -f " + log + " > /dev/null 2>&1");
    ASSERT_NO_FATAL_FAILURE(wait_port1_forwarding());
    ASSERT_TRUE(testsupport::within([&] { return sh("grep -q CTRL-EVENT-EAP-STARTED " + log) == 0; }, kLabWaitMs))
        << "the switch never asked the supplicant\n" << sh_out("tail -20 " + log);
    ASSERT_NE(sh(in(held, std::string("ping -c 2 -W 1 ") + kSwitch)), 0) << "port 2 is open before any restore";
    const std::string own = backup("own.cfg");
    const std::string running = clitest::show_run(*board_);

    // The ports' 802.1X modes (PORT_EAP_CON, a register a port, port 9's
    // at index 8 left out).
    std::vector<unsigned> eap_but_port9;
    for (unsigned i = 0; i < 27; ++i)
        if (i != 8) eap_but_port9.push_back(0x4000 + i * 8);
    const struct Case {
        const char* what;
        std::string text;
        std::string said;  // the start of copy's answer
        // The registers compared (none: every setting) and whether the
        // running configuration stays.
        std::vector<unsigned> only = {};
        bool kept_running = true;
    } cases[] = {
        {"identical to the running settings", own, kDone},
        {"refused while the text runs", own + kRefusedWhileRunning + "\n", "Restore refused at line "},
        // Port security and 802.1X share the ports' authentication in the
        // chip: a change of the first leaves the second's ports as they were.
        {"changing only port 9's port security", own + "interface 9\n port-security lock-mode static\n", kDone,
         eap_but_port9, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put("regs.cfg", k.text);
        const auto before = testsupport::parse_chip_dump(testsupport::request_chip_dump(board_->pid(), dump_));
        ASSERT_FALSE(before.empty());
        auto ping = ping_window(held, "icmp_seq=2");
        const std::string said = restore("regs.cfg");
        const auto after = testsupport::parse_chip_dump(testsupport::request_chip_dump(board_->pid(), dump_));
        const int last = end_window(*ping);

        EXPECT_EQ(said.rfind(k.said, 0), 0u) << said;
        if (k.said != kDone) {
            EXPECT_NE(said.find(std::string("\"") + std::string(kRefusedWhileRunning).substr(0, 40)), std::string::npos)
                << said;
            EXPECT_NE(said.find("; the settings are unchanged.\n"), std::string::npos) << said;
        }
        ASSERT_FALSE(after.empty());
        for (const auto& [reg, was] : before) {
            const bool compared = k.only.empty() || std::find(k.only.begin(), k.only.end(), reg) != k.only.end();
            if (!testsupport::chip_setting_register(reg) || !compared) continue;
            const auto is = after.find(reg);
            ASSERT_TRUE(is != after.end()) << std::hex << "register 0x" << reg;
            EXPECT_EQ(is->second, was) << std::hex << "register 0x" << reg;
        }
        EXPECT_EQ(clitest::show_run(*board_) == running, k.kept_running);
        ASSERT_NE(last, 0) << "the window never went on past the restore\n" << ping->output();
        const auto [sent, answered] = ping_counts(ping->output());
        EXPECT_GE(sent, last) << ping->output();
        EXPECT_EQ(answered, 0) << "the held port let the host through\n" << ping->output();
    }
}

}  // namespace

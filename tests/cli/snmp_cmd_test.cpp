// The configure-mode "snmp" commands on a booted switchfw's console, checked
// with Debian's snmp tools against the agent they configure: refusals,
// running-configuration lines, communities bound to a station address,
// SNMPv3 MD5 users and the engine ID; the backup restored through TFTP
// brings an SNMPv3 user back.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/netservices/peer_net.h"
#include "tests/snmp/snmp_tools.h"
#include "tests/support/console_login.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::expect_golden;
using clitest::read_file;
using snmptest::run;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";
const std::string kPhrase34 = "abcdefghij0123456789ABCDEFGHIJ-._~";  // 34 characters

// The display, a blank at every pager prompt.
std::string show_run(Child& c) {
    size_t from = c.output().size();
    c.send_line("show running-config");
    const std::string more = "\n--- More <space>--- or (q)uit \n";
    for (;;) {
        int i = c.expect_any({more, kGlobal}, 60000);
        if (i != 0) break;
        c.send(" ");
    }
    std::string out = c.output().substr(from);
    out = out.substr(out.find("\n") + 1);
    return out.substr(0, out.rfind(kGlobal));
}

// A transcript of commands: each line and what it printed.
std::string transcript(Child& c, std::initializer_list<const char*> lines) {
    std::string t;
    for (const char* line : lines) t += std::string("> ") + line + "\n" + command(c, line, kConfig);
    return t;
}

std::string agent(int offset) { return "udp:127.0.0.1:" + std::to_string(offset + 161); }

std::string v3get(int offset, const std::string& user, const std::string& phrase, const std::string& oid) {
    return run("snmpget -On -m '' -v3 -l authNoPriv -a MD5 -u " + user + " -A '" + phrase + "' -t 2 -r 1 " +
               agent(offset) + " " + oid);
}

int offset_of(const std::vector<std::string>& args) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--port-offset") return std::stoi(args[i + 1]);
    return 0;
}

// A new board in a state folder of its own, its console not yet logged in.
struct NewBoard {
    testsupport::TempDir dir;
    std::vector<std::string> args = board_args(dir.path() + "/state");
    int offset = offset_of(args);
    Child c{args, true};
};

// In configure mode: community "c2" reads from 127.0.0.1 (SNMPv2c).
void add_read_community(Child& c) {
    command(c, "snmp group add g1 version 2 access ro", kConfig);
    command(c, "snmp user add u1 group g1 version 2", kConfig);
    command(c, "snmp community add c2 group g1 mgmt-ip 127.0.0.1", kConfig);
}

constexpr const char* kSysDescr = "1.3.6.1.2.1.1.1.0";
constexpr const char* kEngineId = "1.3.6.1.6.3.10.2.1.1.0";

TEST(SnmpCommands, RefusalsLinesAndTheAgentTheyConfigure) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    NewBoard b;
    Child& c = b.c;
    const int offset = b.offset;
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    // The factory settings hold no SNMP line; notifications off add one.
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nssh enable\n!\n\n");
    command(c, "configuration", kConfig);
    command(c, "snmp notify disable", kConfig);
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c), "OUTPUT:\n!\nsnmp notify disable\n!\nssh enable\n!\n\n");

    command(c, "configuration", kConfig);
    std::string t = transcript(
        c, {"snmp notify enable",
            "snmp group add g1 version 2 access rw",
            "snmp group add g1 version 1 access ro",
            "snmp community add c2 group g1 mgmt-ip 127.0.0.1",
            "snmp user add u1 group g9 version 1",
            "snmp user delete u9",
            "snmp user add u1 group g1 version 2",
            "snmp user add u1 group g1 version 2",
            "snmp community add c2 group g1 mgmt-ip 127.0.0.1",
            "snmp community add c2 group g1 mgmt-ip 127.0.0.2",
            "snmp community delete c9",
            "snmp engine-id hex_string 12zz",
            "snmp engine-id hex_string 0102",
            "snmp group add g3 version 3 v3-auth yes access ro",
            "snmp user add short group g3 version 3 md5 key 1234567",
            "snmp user add long group g3 version 3 md5 key 12345678901234567890123456789012345",
            "snmp trapstation add 127.0.0.9 community t1 type both trap-version 2",
            "snmp trapstation add 127.0.0.9 community t1 type none trap-version 1",
            "snmp trapstation add 127.0.0.9 community t2 type bootup trap-version 1",
            "snmp trapstation add 1.2.3.04 community t3 type bootup trap-version 1",
            "snmp trapstation delete 127.0.0.8",
            "snmp group delete g9"});
    // The v3 user with a 34-character pass phrase (given apart: the list
    // above holds constant lines).
    t += "> snmp user add v3u ... key <34 characters>\n" +
         command(c, "snmp user add v3u group g3 version 3 md5 key " + kPhrase34, kConfig);
    // Groups up to the table's 10: the eleventh is refused whatever its name.
    for (int i = 4; i <= 11; ++i) {
        const std::string line = "snmp group add n" + std::to_string(i) + " version 1 access no";
        t += "> " + line + "\n" + command(c, line, kConfig);
    }
    t += "> snmp group add g1 version 1 access ro\n" + command(c, "snmp group add g1 version 1 access ro", kConfig);
    expect_golden("snmp_commands.txt", t);
    command(c, "exit", kGlobal);
    expect_golden("snmp_running_config.txt", show_run(c));

    // The agent: c2 from 127.0.0.1 answers, from another address nothing.
    ASSERT_TRUE(testsupport::eventually(
        [&] { return snmptest::v2c("get", "c2", agent(offset), kSysDescr).find("STRING") != std::string::npos; },
        60000));
    EXPECT_NE(snmptest::v2c("walk", "c2", agent(offset), "1.3.6.1.2.1.1").find("1.3.6.1.2.1.1.5.0"),
              std::string::npos);
    EXPECT_NE(run("snmpget -On -m '' -v2c -c c2 -t 1 -r 0 --clientaddr=127.0.0.2 " + agent(offset) + " " + kSysDescr)
                  .find("Timeout"),
              std::string::npos);
    EXPECT_NE(run("snmpget -On -m '' -v2c -c nosuch -t 1 -r 0 " + agent(offset) + " " + kSysDescr).find("Timeout"),
              std::string::npos);
    // The engine ID of 'hex_string 0102' and the MD5 user with its phrase.
    EXPECT_NE(v3get(offset, "v3u", kPhrase34, kEngineId).find("80 00 07 E5 04 01 02"), std::string::npos)
        << v3get(offset, "v3u", kPhrase34, kEngineId);
    EXPECT_NE(v3get(offset, "v3u", kPhrase34.substr(0, 33) + "x", kSysDescr).find("Authentication failure"),
              std::string::npos);

    // Deleting the group takes its users and communities with it.
    command(c, "configuration", kConfig);
    EXPECT_EQ(command(c, "snmp group delete g1", kConfig), "");
    EXPECT_EQ(command(c, "snmp user delete u1", kConfig), "Warning : Group name not exist in the list.\n");
    EXPECT_EQ(command(c, "snmp community delete c2", kConfig), "Warning : Community name not exist in the list.\n");
    // The remaining user still answers: its group moved up one place.
    EXPECT_NE(v3get(offset, "v3u", kPhrase34, kSysDescr).find("STRING"), std::string::npos);
    EXPECT_TRUE(testsupport::eventually(
        [&] { return snmptest::v2c("get", "c2", agent(offset), kSysDescr).find("Timeout") != std::string::npos; },
        30000));
    // SNMP off: nobody answers; on again: the user answers again.
    command(c, "snmp functionality disable", kConfig);
    EXPECT_NE(v3get(offset, "v3u", kPhrase34, kSysDescr).find("Unknown user name"), std::string::npos);
    command(c, "snmp functionality enable", kConfig);
    EXPECT_NE(v3get(offset, "v3u", kPhrase34, kSysDescr).find("STRING"), std::string::npos);
    // 'default' goes back to the MAC engine ID: no engine-ID line.
    command(c, "snmp engine-id default", kConfig);
    command(c, "exit", kGlobal);
    EXPECT_EQ(show_run(c).find("engine-id"), std::string::npos);
}

// The web interface of a board booted with `args`, through curl with a
// login session.
class WebSession {
public:
    explicit WebSession(int offset) : base_("http://127.0.0.1:" + std::to_string(offset + 80)) {}
    bool login() {
        if (!testsupport::within([&] { return run("curl -s -i --max-time 30 '" + base_ + "/login_win.htm'").find("200 OK") != std::string::npos; }, 60000))
            return false;
        const std::string head = run("curl -s -i --max-time 30 -d 'user=admin&pass=" + std::string(testsupport::TEST_PASSWORD) +
                                     "&vtime=1' '" + base_ + "/login.cgi'");
        const size_t at = head.find("Set-Cookie: Switch=");
        if (at == std::string::npos) return false;
        cookie_ = head.substr(at + 19, 24);
        return true;
    }
    std::string get(const std::string& path) {
        return run("curl -s -i --max-time 30 -b 'Switch=" + cookie_ + "' '" + base_ + path + "'");
    }
    // A form of fields posted as they are typed (curl encodes them); the
    // page it answers.
    std::string post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string cmd = "curl -s -i --max-time 30 -b 'Switch=" + cookie_ + "'";
        for (const auto& [name, value] : fields) cmd += " --data-urlencode '" + name + "=" + value + "'";
        return run(cmd + " '" + base_ + path + "'");
    }

private:
    std::string base_, cookie_;
};

// One rule for a typed SNMPv3 key on the console and on the user page:
// blanks before it are not part of it, and a key in quotes is the text
// they hold. Each key, typed the same way on both, answers snmpget with
// the key it stands for.
TEST(SnmpCommands, AKeyTypedOnTheConsoleOrOnThePagesIsTheSameKey) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    NewBoard b;
    Child& c = b.c;
    const int offset = b.offset;
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    WebSession web(offset);
    ASSERT_TRUE(web.login());
    command(c, "configuration", kConfig);
    // Group index 0: the v3 group the users join.
    EXPECT_EQ(command(c, "snmp group add g3 version 3 v3-auth yes access ro", kConfig), "");
    struct Key {
        std::string typed, key;
    };
    const std::vector<Key> keys = {
        {"plainkey", "plainkey"},
        {"my key! \"q\" x", "my key! \"q\" x"},
        {"\"my quoted key!\"", "my quoted key!"},
        {"\"with \\\"escapes\\\"\"", "with \"escapes\""},
        {"   leading blanks", "leading blanks"},
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(command(c, "snmp user add c" + n + " group g3 version 3 md5 key " + keys[i].typed, kConfig), "")
            << keys[i].typed;
        const std::string page = web.post("/snmp_user_new.cgi", {{"snmp_user_name", "w" + n},
                                                                  {"snmp_group_name", "0"},
                                                                  {"snmp_ver", "2"},
                                                                  {"auth_key", keys[i].typed}});
        EXPECT_NE(page.find("200 OK"), std::string::npos) << page;
        EXPECT_EQ(page.find("class=\"message\""), std::string::npos) << page;
    }
    for (size_t i = 0; i < keys.size(); ++i)
        for (const char* who : {"c", "w"}) {
            const std::string user = who + std::to_string(i);
            std::string got;
            EXPECT_TRUE(testsupport::within(
                [&] { return (got = v3get(offset, user, keys[i].key, kSysDescr)).find("STRING") != std::string::npos; },
                30000))
                << user << " typed [" << keys[i].typed << "]: " << got;
        }
}

// An empty community string, or one of blanks only, is refused where it is
// typed, on the console and on the community and trap-station pages, and
// never listed.
TEST(SnmpCommands, AnEmptyCommunityIsRefusedOnTheConsoleAndThePage) {
    NewBoard b;
    Child& c = b.c;
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    WebSession web(b.offset);
    ASSERT_TRUE(web.login());
    command(c, "configuration", kConfig);
    command(c, "snmp group add g1 version 2 access ro", kConfig);
    command(c, "snmp user add u1 group g1 version 2", kConfig);
    for (const char* line : {"snmp community add \"\" group g1 mgmt-ip 127.0.0.1",
                             "snmp community add \"   \" group g1 mgmt-ip 127.0.0.1",
                             "snmp trapstation add 127.0.0.9 community \"  \" type both trap-version 2"})
        EXPECT_EQ(command(c, line, kConfig), "Warning : Community string can not be empty.\n") << line;
    struct Form {
        std::string path;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    for (const Form& f : std::vector<Form>{
             {"/snmp_community_new.cgi", {{"snmp_community_name", ""}, {"snmp_group_name", "0"}, {"snmp_community_ip", "127.0.0.1"}}},
             {"/snmp_community_new.cgi", {{"snmp_group_name", "0"}, {"snmp_community_ip", "127.0.0.1"}}},
             {"/snmp_community_new.cgi", {{"snmp_community_name", "  "}, {"snmp_group_name", "0"}, {"snmp_community_ip", "127.0.0.1"}}},
             {"/snmp_trap_new.cgi", {{"snmp_trap_cstring", " "}, {"snmp_trap_ip", "127.0.0.9"}}},
         }) {
        const std::string page = web.post(f.path, f.fields);
        EXPECT_NE(page.find("<p class=\"message\">Community string can not be empty.</p>"), std::string::npos) << page;
    }
    // A community that is given goes in, and is the only one listed; an
    // edit to blanks is refused too.
    EXPECT_EQ(command(c, "snmp community add c2 group g1 mgmt-ip 127.0.0.1", kConfig), "");
    web.get("/showcommunity.cgi?community_page=1");
    const std::string edited = web.post("/editcommunity.cgi", {{"snmp_community_name", "   "}});
    EXPECT_NE(edited.find("<p class=\"message\">Community string can not be empty.</p>"), std::string::npos) << edited;
    command(c, "exit", kGlobal);
    const std::string run_text = show_run(c);
    const size_t first = run_text.find("snmp community add ");
    ASSERT_NE(first, std::string::npos) << run_text;
    EXPECT_EQ(run_text.find("snmp community add ", first + 1), std::string::npos) << run_text;
    EXPECT_EQ(run_text.find("snmp trapstation add "), std::string::npos) << run_text;
}

// Restarts the board with "reload" and waits until the agent of the next
// boot answers `oid` with `want`.
void expect_after_reload(Child& c, const std::vector<std::string>& args, int offset, const std::string& oid,
                         const std::string& want) {
    c.send_line("reload");
    EXPECT_TRUE(c.expect("Resetting...", 30000)) << c.output();
    EXPECT_EQ(c.wait_exit(60000), 3);
    Child again(args, true);
    ASSERT_TRUE(testsupport::console_enable(again)) << again.output();
    std::string got;
    EXPECT_TRUE(testsupport::eventually(
        [&] { return (got = snmptest::v2c("get", "c2", agent(offset), oid)).find(want) != std::string::npos; }, 60000))
        << got;
}

// Saves a version-2 trap station of trap type `type` at 127.0.0.1
// (community "tc") and read-write community "c2" for 127.0.0.1.
void save_station_and_community(Child& c, const std::string& type) {
    command(c, "configuration", kConfig);
    for (const std::string& line : {"snmp trapstation add 127.0.0.1 community tc type " + type + " trap-version 2",
                                    std::string("snmp group add g1 version 2 access rw"),
                                    std::string("snmp user add u1 group g1 version 2"),
                                    std::string("snmp community add c2 group g1 mgmt-ip 127.0.0.1")})
        EXPECT_EQ(command(c, line, kConfig), "") << line;
    command(c, "exit", kGlobal);
    command(c, "save", kGlobal);
}

// A trap station of 'type both' and version 2 gets linkDown and linkUp of a
// front port whose cable (a veth pair in the test's own network namespace)
// goes down and up.
TEST(SnmpCommands, TrapStationGetsLinkDownAndLinkUp) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up") != 0)
        GTEST_SKIP() << "needs a network namespace";
    ASSERT_EQ(std::system("ip link add lta type veth peer name ltb && ip link set lta up && ip link set ltb up"), 0);
    snmptest::TrapStation station("127.0.0.1", "tc", "snmpcmd-" + std::to_string(getpid()));
    ASSERT_TRUE(station.ready());
    testsupport::TempDir dir;
    const auto args = board_args(dir.path() + "/state", {"--port", "5=lta"});
    Child c(args, true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    EXPECT_EQ(command(c, "snmp trapstation add 127.0.0.1 community tc type both trap-version 2", kConfig), "");
    // Read access, to see the port's link come up before it goes down.
    add_read_community(c);
    const int offset = offset_of(args);
    ASSERT_TRUE(testsupport::eventually(
        [&] { return snmptest::v2c("get", "c2", agent(offset), "1.3.6.1.2.1.2.2.1.8.5").find("INTEGER: 1") != std::string::npos; },
        60000));
    const size_t before = station.text().size();
    ASSERT_EQ(std::system("ip link set ltb down"), 0);
    EXPECT_TRUE(testsupport::eventually(
        [&] { return station.text().find(".1.3.6.1.6.3.1.1.5.3", before) != std::string::npos; }, 30000))
        << station.text();
    ASSERT_EQ(std::system("ip link set ltb up"), 0);
    EXPECT_TRUE(testsupport::eventually(
        [&] { return station.text().find(".1.3.6.1.6.3.1.1.5.4", before) != std::string::npos; }, 30000))
        << station.text();
    EXPECT_NE(station.text().find(".1.3.6.1.2.1.2.2.1.1.5 = INTEGER: 5", before), std::string::npos) << station.text();
}

// A restart with saved port settings sends one linkUp per linked port and no
// linkDown: loading the settings writes each port's mode, unchanged, and
// that renegotiates nothing.
TEST(SnmpCommands, ARestartWithSavedPortSettingsSendsOneLinkUpPerPortAndNoLinkDown) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up") != 0)
        GTEST_SKIP() << "needs a network namespace";
    for (const char* l : {"lr5", "lr6", "lr7"})
        ASSERT_EQ(std::system((std::string("ip link add ") + l + "a type veth peer name " + l + "b && ip link set " + l +
                               "a up && ip link set " + l + "b up")
                                  .c_str()),
                  0);
    snmptest::TrapStation station("127.0.0.1", "tc", "snmprestart-" + std::to_string(getpid()));
    ASSERT_TRUE(station.ready());
    testsupport::TempDir dir;
    const auto args = board_args(dir.path() + "/state", {"--port", "5=lr5a", "--port", "6=lr6a", "--port", "7=lr7a"});
    const auto trap = [](const char* kind, int port) {
        const std::string p = std::to_string(port);
        return std::string("OID: .1.3.6.1.6.3.1.1.5.") + kind + "\t.1.3.6.1.2.1.2.2.1.1." + p + " = INTEGER: " + p;
    };
    const char* kDown = "3";
    const char* kUp = "4";
    {
        Child c(args, true);
        ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
        command(c, "configuration", kConfig);
        for (const char* port : {"5", "6"}) {
            const std::string prompt = std::string("Switch(Interface ") + port + ")# ";
            command(c, std::string("interface ") + port, prompt);
            EXPECT_EQ(command(c, port == std::string("5") ? "speed 100fd" : "speed 10fd", prompt), "");
            command(c, "exit", kConfig);
        }
        command(c, "exit", kGlobal);
        ASSERT_NO_FATAL_FAILURE(save_station_and_community(c, "both"));
        c.send_line("reload");
        ASSERT_EQ(c.wait_exit(60000), 3) << c.output();
    }
    const size_t before = station.text().size();
    Child c(args, true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            const std::string t = station.text();
            return t.find(trap(kUp, 5), before) != std::string::npos && t.find(trap(kUp, 6), before) != std::string::npos &&
                   t.find(trap(kUp, 7), before) != std::string::npos;
        },
        60000))
        << station.text().substr(before);
    // Traps leave in order: once port 7's linkDown is in, every trap of the
    // start-up is.
    ASSERT_EQ(std::system("ip link set lr7b down"), 0);
    ASSERT_TRUE(testsupport::eventually(
        [&] { return station.text().find(trap(kDown, 7), before) != std::string::npos; }, 30000))
        << station.text().substr(before);
    const std::string t = station.text().substr(before);
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
        return n;
    };
    for (int port : {5, 6, 7}) {
        EXPECT_EQ(count(trap(kUp, port)), 1u) << port << "\n" << t;
        if (port != 7) EXPECT_EQ(count(trap(kDown, port)), 0u) << port << "\n" << t;
    }
}

// A port whose ifLinkUpDownTrapEnable is set to disabled over SNMP sends no
// link traps while port 6 goes on sending them; the set is not saved on its
// own, so after a restart the saved flag (enabled) is back.
TEST(SnmpCommands, APortsLinkTrapFlagSilencesItUntilARestart) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up") != 0)
        GTEST_SKIP() << "needs a network namespace";
    ASSERT_EQ(std::system("ip link add lfa type veth peer name lfb && ip link set lfa up && ip link set lfb up && "
                          "ip link add lga type veth peer name lgb && ip link set lga up && ip link set lgb up"),
              0);
    snmptest::TrapStation station("127.0.0.1", "tc", "snmpflag-" + std::to_string(getpid()));
    ASSERT_TRUE(station.ready());
    testsupport::TempDir dir;
    const auto args = board_args(dir.path() + "/state", {"--port", "5=lfa", "--port", "6=lga"});
    const int offset = offset_of(args);
    const std::string flag5 = "1.3.6.1.2.1.31.1.1.1.14.5";
    {
        Child c(args, true);
        ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
        ASSERT_NO_FATAL_FAILURE(save_station_and_community(c, "both"));
        // Both ports' first linkUp traps: the links are up.
        ASSERT_TRUE(testsupport::eventually(
            [&] {
                const std::string t = station.text();
                return t.find(".1.3.6.1.2.1.2.2.1.1.5 = INTEGER: 5") != std::string::npos &&
                       t.find(".1.3.6.1.2.1.2.2.1.1.6 = INTEGER: 6") != std::string::npos;
            },
            60000))
            << station.text();
        std::string got = snmptest::v2c("set", "c2", agent(offset), flag5 + " i 2");
        ASSERT_NE(got.find("INTEGER: 2"), std::string::npos) << got;
        const size_t before = station.text().size();
        // Port 5 goes down first, so its linkDown would be due before port
        // 6's (a trap of the start may still come: only linkDown counts).
        const auto link_down = [](int port) {
            const std::string p = std::to_string(port);
            return "OID: .1.3.6.1.6.3.1.1.5.3\t.1.3.6.1.2.1.2.2.1.1." + p + " = INTEGER: " + p;
        };
        ASSERT_EQ(std::system("ip link set lfb down && ip link set lgb down"), 0);
        EXPECT_TRUE(testsupport::eventually(
            [&] { return station.text().find(link_down(6), before) != std::string::npos; }, 30000))
            << station.text();
        EXPECT_EQ(station.text().find(link_down(5), before), std::string::npos) << station.text().substr(before);
        expect_after_reload(c, args, offset, flag5, "INTEGER: 1");
    }
}

// snmpEnableAuthenTraps: a request with a wrong community gives an
// authenticationFailure trap while it is 1 and none while it is 2; the
// value set over SNMP is saved at once and read back after a restart.
TEST(SnmpCommands, AuthenticationFailureTrapsFollowSnmpEnableAuthenTraps) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up") != 0)
        GTEST_SKIP() << "needs a network namespace";
    snmptest::TrapStation station("127.0.0.1", "tc", "snmpauth-" + std::to_string(getpid()));
    ASSERT_TRUE(station.ready());
    testsupport::TempDir dir;
    const auto args = board_args(dir.path() + "/state");
    const int offset = offset_of(args);
    const std::string enable = "1.3.6.1.2.1.11.30.0", failure = "OID: .1.3.6.1.6.3.1.1.5.5";
    // One request each (no retry): the agent does not answer a wrong community.
    const auto wrong = [&](const std::string& community) {
        run("snmpget -On -m '' -v2c -t 1 -r 0 -c " + community + " " + agent(offset) + " " + kSysDescr);
    };
    const auto failures_after = [&](size_t from) {
        size_t n = 0;
        const std::string t = station.text();
        for (size_t at = t.find(failure, from); at != std::string::npos; at = t.find(failure, at + 1)) ++n;
        return n;
    };
    {
        Child c(args, true);
        ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
        ASSERT_NO_FATAL_FAILURE(save_station_and_community(c, "none"));
        ASSERT_TRUE(testsupport::eventually(
            [&] { return snmptest::v2c("get", "c2", agent(offset), enable).find("INTEGER: 1") != std::string::npos; },
            60000));
        const size_t before = station.text().size();
        wrong("wrong1");
        ASSERT_TRUE(testsupport::eventually([&] { return failures_after(before) == 1; }, 30000)) << station.text();
        // Off: a wrong community gives nothing. The station logs traps in
        // the order they were sent, so once the trap of a wrong request made
        // after switching back on is there, one made while off would be
        // there before it: told apart by their sysUpTime against the
        // agent's uptime read between the two.
        std::string got = snmptest::v2c("set", "c2", agent(offset), enable + " i 2");
        ASSERT_NE(got.find("INTEGER: 2"), std::string::npos) << got;
        const size_t off = station.text().size();
        wrong("wrong2");
        got = snmptest::v2c("set", "c2", agent(offset), enable + " i 1");
        ASSERT_NE(got.find("INTEGER: 1"), std::string::npos) << got;
        const auto uptime = [&] {
            const std::string answer = snmptest::v2c("get", "c2", agent(offset), "1.3.6.1.2.1.1.3.0");
            const size_t at = answer.find("Timeticks: (");
            return at == std::string::npos ? -1LL : std::stoll(answer.substr(at + 12));
        };
        // Every trap of the time while off carries at most `on_since`;
        // wrong3 is sent once the agent's uptime has passed it.
        const long long on_since = uptime();
        ASSERT_GE(on_since, 0);
        ASSERT_TRUE(testsupport::eventually([&] { return uptime() > on_since; }, 30000));
        wrong("wrong3");
        // The sysUpTime of each authenticationFailure trap logged after `off`.
        const auto uptimes = [&] {
            std::vector<long long> out;
            const std::string t = station.text();
            for (size_t at = t.find(failure, off); at != std::string::npos; at = t.find(failure, at + 1)) {
                const size_t tick = t.rfind("Timeticks: (", at);
                out.push_back(tick == std::string::npos || tick < off ? -1 : std::stoll(t.substr(tick + 12)));
            }
            return out;
        };
        std::vector<long long> seen;
        EXPECT_TRUE(testsupport::eventually(
            [&] {
                seen = uptimes();
                return !seen.empty() && seen.back() > on_since;
            },
            30000))
            << station.text().substr(off);
        ASSERT_FALSE(seen.empty());
        EXPECT_GT(seen.front(), on_since) << "a trap while off: " << station.text().substr(off);
        got = snmptest::v2c("set", "c2", agent(offset), enable + " i 2");
        ASSERT_NE(got.find("INTEGER: 2"), std::string::npos) << got;
        expect_after_reload(c, args, offset, enable, "INTEGER: 2");
    }
}

// The backup of a board with an SNMPv3 user, restored after the board is
// cleared, brings the user back with its 34-character pass phrase.
class SnmpBackup : public nettest::TftpPeerNet {
protected:
    void SetUp() override {
        if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
        TftpPeerNet::SetUp();
    }
};

TEST_F(SnmpBackup, RestoredBackupBringsTheMd5UserBack) {
    testsupport::TempDir state;
    const auto args = board_args(state.path() + "/state");
    const int offset = offset_of(args);
    Child c(args, true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    command(c, "snmp group add g3 version 3 v3-auth yes access rw", kConfig);
    EXPECT_EQ(command(c, "snmp user add v3u group g3 version 3 md5 key " + kPhrase34, kConfig), "");
    command(c, "exit", kGlobal);
    ASSERT_TRUE(testsupport::eventually(
        [&] { return v3get(offset, "v3u", kPhrase34, kSysDescr).find("STRING") != std::string::npos; }, 60000));
    // The display masks the key, the backup keeps it.
    EXPECT_NE(show_run(c).find("snmp user add v3u group g3 version 3 md5 key ********\n"), std::string::npos);
    const std::string server = nettest::PEER_ADDR;
    EXPECT_EQ(command(c, "copy nvram_config tftp " + server + " file snmp.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    const std::string backup = read_file(dir_ + "/snmp.cfg");
    EXPECT_NE(backup.find("snmp user add v3u group g3 version 3 md5 key " + kPhrase34 + "\n"), std::string::npos)
        << backup;

    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    c.send("N");
    ASSERT_TRUE(c.expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c.output();
    EXPECT_TRUE(testsupport::eventually(
        [&] { return v3get(offset, "v3u", kPhrase34, kSysDescr).find("Unknown user name") != std::string::npos; },
        30000));
    EXPECT_EQ(command(c, "copy tftp " + server + " file snmp.cfg nvram_config", kGlobal), "Restore done: every line ran and the settings are saved.\n");
    EXPECT_TRUE(testsupport::eventually(
        [&] { return v3get(offset, "v3u", kPhrase34, kSysDescr).find("STRING") != std::string::npos; }, 60000))
        << c.output();
}

// The SSH server as openssh-client sees it: it takes the key exchange (and
// turns down a client without a password) while on, closes at once while off.
std::string ssh_answer(int offset) {
    return run("ssh -p " + std::to_string(offset + 22) +
               " -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o ConnectTimeout=30 "
               "admin@127.0.0.1 true 2>&1");
}
bool ssh_on(const std::string& answer) { return answer.find("Permission denied") != std::string::npos; }

// Each setting switched away from its factory value: the backup carries a
// line for it, and restored onto factory settings it is back, and still
// there after a restart. The display masks secrets, so each row gives the
// line as the display shows it too.
TEST_F(SnmpBackup, EverySettingOffItsFactoryValueComesBackFromTheBackup) {
    testsupport::TempDir state;
    const auto args = board_args(state.path() + "/state");
    const int offset = offset_of(args);
    const std::string key = "my key! \"q\" x";
    struct Row {
        std::vector<std::string> lines;  // typed in configure mode
        std::string backup, shown;       // its line in the backup, in the display
        std::string said = "";           // what its last line prints (a restore prints it too)
    };
    const std::vector<Row> rows = {
        {{"ssh disable"}, "ssh disable", "ssh disable"},
        {{"https enable"}, "https enable", "https enable", "Please save configuration and reboot the switch!\n"},
        {{"mgmt-accesslist ipaddr 127.0.0.1", "mgmt-accesslist enable"}, "mgmt-accesslist enable",
         "mgmt-accesslist enable"},
        {{"snmp group add g3 version 3 v3-auth yes access rw", "snmp user add v3k group g3 version 3 md5 key " + key},
         "snmp user add v3k group g3 version 3 md5 key \"my key! \\\"q\\\" x\"",
         "snmp user add v3k group g3 version 3 md5 key ********"},
        {{"snmp notify disable"}, "snmp notify disable", "snmp notify disable"},
        {{"network admin-timeout 0"}, "network admin-timeout 0", "network admin-timeout 0"},
        // The factory address with another mask and a gateway.
        {{"network parms 192.168.1.254 255.255.0.0 192.168.1.1"}, "network parms 192.168.1.254 255.255.0.0 192.168.1.1",
         "network parms 192.168.1.254 255.255.0.0 192.168.1.1"},
    };
    Child c(args, true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    ASSERT_TRUE(testsupport::within([&] { return ssh_on(ssh_answer(offset)); }, 60000)) << ssh_answer(offset);
    command(c, "configuration", kConfig);
    for (const Row& row : rows)
        for (const std::string& line : row.lines) EXPECT_EQ(command(c, line, kConfig), line == row.lines.back() ? row.said : "") << line;
    command(c, "exit", kGlobal);
    EXPECT_FALSE(ssh_on(ssh_answer(offset)));
    const std::string server = nettest::PEER_ADDR;
    EXPECT_EQ(command(c, "copy nvram_config tftp " + server + " file all.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    const std::string backup = read_file(dir_ + "/all.cfg");
    // The web's backup is the same text.
    WebSession web(offset);
    ASSERT_TRUE(web.login());
    const std::string download = web.get("/switch.cfg");
    for (const Row& row : rows) {
        EXPECT_NE(backup.find("\n" + row.backup + "\n"), std::string::npos) << row.backup << "\n" << backup;
        EXPECT_NE(download.find("\n" + row.backup + "\n"), std::string::npos) << row.backup << "\n" << download;
    }

    c.send_line("clear config");
    ASSERT_TRUE(c.expect("Keep current IP address?Y/N", 30000)) << c.output();
    c.send("N");
    ASSERT_TRUE(c.expect("N\nresult=OK\n" + std::string(kGlobal), 60000)) << c.output();
    std::string shown = show_run(c);
    for (const Row& row : rows) EXPECT_EQ(shown.find(row.shown + "\n"), std::string::npos) << row.shown << "\n" << shown;
    EXPECT_TRUE(ssh_on(ssh_answer(offset)));

    // The restore lists each line that printed something, with what it said.
    const std::string answer = command(c, "copy tftp " + server + " file all.cfg nvram_config", kGlobal);
    for (const Row& row : rows)
        if (!row.said.empty())
            EXPECT_NE(answer.find("\"" + row.lines.back() + "\": " + row.said), std::string::npos) << answer;
    const auto expect_restored = [&](Child& board) {
        const std::string text = show_run(board);
        for (const Row& row : rows) EXPECT_NE(text.find("\n" + row.shown + "\n"), std::string::npos) << row.shown << "\n" << text;
        std::string answer;
        EXPECT_TRUE(testsupport::within([&] { return !ssh_on(answer = ssh_answer(offset)); }, 30000)) << answer;
        std::string got;
        EXPECT_TRUE(testsupport::within(
            [&] { return (got = v3get(offset, "v3k", key, kSysDescr)).find("STRING") != std::string::npos; }, 60000))
            << got;
    };
    expect_restored(c);
    // The restore saved what it ran: a restart keeps it.
    c.send_line("reload");
    EXPECT_TRUE(c.expect("Resetting...", 30000)) << c.output();
    EXPECT_EQ(c.wait_exit(60000), 3);
    Child again(args, true);
    ASSERT_TRUE(testsupport::console_enable(again)) << again.output();
    expect_restored(again);
}

// ifMauMediaAvailable of a port without link: a station reading it again and
// again gets the answer of one cable diagnosis, not a test of the cable at
// every request.
TEST(SnmpCommands, MediaAvailableOfAPortWithoutLinkKeepsItsDiagnosis) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    testsupport::TempDir dir;
    const std::string dump = dir.path() + "/chip.txt";
    const auto args = board_args(dir.path() + "/state", {"--chip-dump", dump});
    const int offset = offset_of(args);
    Child c(args, true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    command(c, "configuration", kConfig);
    add_read_community(c);
    command(c, "exit", kGlobal);
    const std::string media5 = "1.3.6.1.2.1.26.2.1.1.5.5";
    std::string answer;
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            answer = snmptest::v2c("get", "c2", agent(offset), media5);
            return answer.find(" = INTEGER: ") != std::string::npos;
        },
        100))
        << answer;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(snmptest::v2c("get", "c2", agent(offset), media5), answer);
    // User port 5 is chip port 9.
    const std::string text = testsupport::request_chip_dump(c.pid(), dump);
    EXPECT_NE(text.find("phy 09 cable tests = 1\n"), std::string::npos) << text.substr(std::min(text.find("phy 00"), text.size()));
}

}  // namespace

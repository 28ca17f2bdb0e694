// The SNMP agent of a booted switchfw, asked by Debian's snmp tools: at
// factory settings nobody is let in; with the seeded tables the engine ID,
// the system group, the interfaces and the SNMPv3 user answer as set up.
#include <gtest/gtest.h>

#include <string>

#include "tests/snmp/snmp_tools.h"
#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace {

using snmptest::run;

std::string seed_state(const std::string& dir, const std::string& mac = "00:11:22:33:44:55") {
    run("rm -rf " + dir + " && mkdir -p " + dir);
    return run(std::string(SNMP_SEED_PATH) + " " + dir + " " + mac + " 127.0.0.1 shapass123");
}

class BootedAgent : public ::testing::Test {
protected:
    void boot(const std::string& state, std::vector<std::string> extra = {}) {
        offset_ = testsupport::free_port_offset();
        std::vector<std::string> args{testsupport::switchfw_path(), "--state", state, "--exit-on-reset", "--port-offset",
                                      std::to_string(offset_)};
        args.insert(args.end(), extra.begin(), extra.end());
        child_ = std::make_unique<testsupport::Child>(args);
        ASSERT_TRUE(child_->expect("Username: ", 120000))
            << child_->output();
    }
    void TearDown() override {
        if (child_) child_->kill_now();
    }
    std::string agent() const { return "udp:127.0.0.1:" + std::to_string(offset_ + 161); }
    std::string get(const std::string& oids, const std::string& community = "pubtest") {
        return snmptest::v2c("get", community, agent(), oids);
    }
    std::string set(const std::string& args) { return snmptest::v2c("set", "pubtest", agent(), args); }
    // The agent answers once its thread serves (a boot on a loaded machine
    // takes a while after the console is up).
    bool answers() {
        return testsupport::eventually([&] { return get("1.3.6.1.2.1.1.1.0").find("STRING") != std::string::npos; },
                                       60000);
    }

    testsupport::TempDir tmp_;
    std::unique_ptr<testsupport::Child> child_;
    int offset_ = 0;
};

TEST_F(BootedAgent, FactorySettingsLetNobodyIn) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    const std::string dir = tmp_.path() + "/state";
    boot(dir);
    // A positive control first: the agent does answer a request it
    // authorises nothing for with a timeout, but its port is open (a
    // report PDU for an SNMPv3 engine discovery).
    EXPECT_NE(run("snmpget -On -m '' -v3 -l noAuthNoPriv -u nobody -t 2 -r 3 " + agent() + " 1.3.6.1.2.1.1.1.0")
                  .find("Unknown user name"),
              std::string::npos);
    EXPECT_NE(get("1.3.6.1.2.1.1.1.0", "public").find("Timeout"), std::string::npos);
}

TEST_F(BootedAgent, SeededTablesServeSystemAndInterfaces) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    const std::string dir = tmp_.path() + "/state";
    ASSERT_NE(seed_state(dir).find("snmp seed saved"), std::string::npos);
    boot(dir);
    ASSERT_TRUE(answers());
    const std::string sys = get("1.3.6.1.6.3.10.2.1.1.0 1.3.6.1.6.3.10.2.1.2.0 1.3.6.1.2.1.1.1.0 1.3.6.1.2.1.1.2.0");
    EXPECT_NE(sys.find("80 00 07 E5 04 00 11 22 33 44 55"), std::string::npos) << sys;
    EXPECT_NE(sys.find(".1.3.6.1.6.3.10.2.1.2.0 = INTEGER: 1"), std::string::npos) << sys;
    EXPECT_NE(sys.find("STRING: \"L2 SNMP Switch\""), std::string::npos) << sys;
    EXPECT_NE(sys.find("OID: .1.3.6.1.4.1.32473.1"), std::string::npos) << sys;

    // Writes: the table of cases of the system and ip groups.
    const std::string name255(255, 'n'), name256(256, 'n');
    struct {
        std::string args, expect;
    } cases[] = {
        {"1.3.6.1.2.1.1.5.0 s " + name255, "STRING: \"" + name255 + "\""},
        {"1.3.6.1.2.1.1.5.0 s " + name256, "wrongLength"},
        {"1.3.6.1.2.1.1.5.0 i 5", "wrongType"},
        {"1.3.6.1.2.1.1.6.0 x 0a41", "wrongValue"},
        {"1.3.6.1.2.1.4.2.0 i 256", "wrongValue"},
        {"1.3.6.1.2.1.4.2.0 i 0", "wrongValue"},
        {"1.3.6.1.2.1.4.2.0 i 70", "INTEGER: 70"},
        {"1.3.6.1.2.1.11.30.0 i 3", "wrongValue"},
    };
    for (const auto& c : cases) EXPECT_NE(set(c.args).find(c.expect), std::string::npos) << c.args;
    EXPECT_NE(get("1.3.6.1.2.1.1.5.0").find(name255), std::string::npos);

    const std::string ifs = get("1.3.6.1.2.1.2.1.0 1.3.6.1.2.1.2.2.1.2.25 1.3.6.1.2.1.2.2.1.2.24 "
                                "1.3.6.1.2.1.2.2.1.6.1 1.3.6.1.2.1.2.2.1.5.3 1.3.6.1.2.1.2.2.1.9.4");
    EXPECT_NE(ifs.find(".1.3.6.1.2.1.2.1.0 = INTEGER: 26"), std::string::npos) << ifs;
    EXPECT_NE(ifs.find("\"L2 SNMP Switch, Port #G1\""), std::string::npos) << ifs;
    EXPECT_NE(ifs.find("\"L2 SNMP Switch, Port #24\""), std::string::npos) << ifs;
    EXPECT_NE(ifs.find("00 11 22 33 44 56"), std::string::npos) << ifs;
    EXPECT_NE(ifs.find(".1.3.6.1.2.1.2.2.1.5.3 = Gauge32: 0"), std::string::npos) << ifs;
    EXPECT_NE(ifs.find(".1.3.6.1.2.1.2.2.1.9.4 = Timeticks: (0)"), std::string::npos) << ifs;

    // The address-translation table's five rows, and EGP's counters of 1.
    const std::string at = snmptest::v2c("walk", "pubtest", agent(), "1.3.6.1.2.1.3.1.1.1");
    for (int row = 1; row <= 5; ++row)
        EXPECT_NE(at.find("3.1.1.1." + std::to_string(row) + ".1.10.10.10.10 = INTEGER: " + std::to_string(row)),
                  std::string::npos)
            << at;
    EXPECT_NE(get("1.3.6.1.2.1.8.1.0").find("Counter32: 1"), std::string::npos);

    // The address table shows the firmware's interface records ("eth0"
    // parked at 127.0.0.1, "eth1" at its factory address), not the host's.
    const std::string addrs = snmptest::v2c("walk", "pubtest", agent(), "1.3.6.1.2.1.4.20.1.1");
    EXPECT_EQ(addrs, ".1.3.6.1.2.1.4.20.1.1.127.0.0.1 = IpAddress: 127.0.0.1\n"
                     ".1.3.6.1.2.1.4.20.1.1.192.168.1.254 = IpAddress: 192.168.1.254\n");

    // The SHA user of the level-2 usm group answers; a wrong pass phrase
    // does not.
    const std::string v3 = "snmpget -On -m '' -v3 -l authNoPriv -u u2 -a SHA -t 2 -r 1 ";
    EXPECT_NE(run(v3 + "-A shapass123 " + agent() + " 1.3.6.1.2.1.1.1.0").find("L2 SNMP Switch"), std::string::npos);
    EXPECT_EQ(run(v3 + "-A wrongpass1 " + agent() + " 1.3.6.1.2.1.1.1.0").find("L2 SNMP Switch"), std::string::npos);
}

// One table of SET cases per module: type, length, range and the values
// that stick.
TEST_F(BootedAgent, ModuleWritesCheckTypeLengthAndRange) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    const std::string dir = tmp_.path() + "/state";
    ASSERT_NE(seed_state(dir).find("snmp seed saved"), std::string::npos);
    boot(dir);
    ASSERT_TRUE(answers());
    const std::string file127(127, 'f'), file128(128, 'f');
    struct {
        std::string args, expect;
    } cases[] = {
        {"1.3.6.1.2.1.2.2.1.7.5 s up", "wrongType"},
        {"1.3.6.1.2.1.2.2.1.7.5 i 4", "wrongValue"},
        {"1.3.6.1.2.1.31.1.1.1.14.5 i 3", "wrongValue"},
        {"1.3.6.1.2.1.31.1.1.1.14.5 i 2", "INTEGER: 2"},
        {"1.3.6.1.2.1.10.7.10.1.1.5 s x", "wrongType"},
        {"1.3.6.1.2.1.10.7.10.1.1.5 i 5", "wrongValue"},
        {"1.3.6.1.2.1.26.2.1.1.11.5 o 1.3.6.1.2.1.26.4.5", "commitFailed"},
        {"1.3.6.1.2.1.26.2.1.1.11.5 i 16", "wrongType"},
        {"1.3.6.1.2.1.26.5.1.1.1.5 i 3", "wrongValue"},
        {"1.3.6.1.2.1.26.5.1.1.10.5 x 6c0000", "wrongLength"},
        {"1.2.840.10006.300.43.1.2.1.1.20.5 i 300", "wrongValue"},
        {"1.3.6.1.2.1.47.1.1.1.1.11.0 s " + std::string(33, 's'), "wrongLength"},
        {"1.3.6.1.2.1.47.1.1.1.1.11.0 s SN-42", "STRING: \"SN-42\""},
        {"1.3.6.1.2.1.16.19.6.0 s " + file128, "wrongLength"},
        {"1.3.6.1.2.1.16.19.6.0 s " + file127, "STRING: \"" + file127 + "\""},
        {"1.3.6.1.2.1.16.19.7.0 s 192.168.100.1000", "wrongLength"},
        {"1.3.6.1.2.1.16.19.7.0 s 192.168.100.10", "STRING: \"192.168.100.10\""},
        {"1.3.6.1.2.1.16.19.5.0 i 4", "wrongValue"},
        {"1.3.6.1.2.1.16.19.5.0 i 1", "INTEGER: 1"},
        {"1.3.6.1.2.1.11.30.0 i 2", "INTEGER: 2"},
        {"1.3.6.1.2.1.2.2.1.7.6 i 3", "INTEGER: 3"},  // testing: the port is disabled
    };
    for (const auto& c : cases) EXPECT_NE(set(c.args).find(c.expect), std::string::npos) << c.args << "\n" << set(c.args);
    const std::string back = get("1.3.6.1.2.1.31.1.1.1.14.5 1.3.6.1.2.1.47.1.1.1.1.11.0 1.3.6.1.2.1.16.19.7.0 "
                                 "1.3.6.1.2.1.26.2.1.1.10.5 1.3.6.1.2.1.26.5.1.1.5.5 1.3.6.1.2.1.11.30.0");
    EXPECT_NE(back.find(".1.3.6.1.2.1.31.1.1.1.14.5 = INTEGER: 2"), std::string::npos) << back;
    EXPECT_NE(back.find("\"SN-42\""), std::string::npos) << back;
    EXPECT_NE(back.find("\"192.168.100.10\""), std::string::npos) << back;
    EXPECT_NE(back.find(".1.3.6.1.2.1.26.2.1.1.10.5 = INTEGER: 101376"), std::string::npos) << back;
    EXPECT_NE(back.find(".1.3.6.1.2.1.26.5.1.1.5.5 = INTEGER: 101376"), std::string::npos) << back;
    EXPECT_NE(back.find(".1.3.6.1.2.1.11.30.0 = INTEGER: 2"), std::string::npos) << back;
    const std::string admin = get("1.3.6.1.2.1.2.2.1.7.6 1.3.6.1.2.1.2.2.1.7.7");
    EXPECT_NE(admin.find(".1.3.6.1.2.1.2.2.1.7.6 = INTEGER: 2"), std::string::npos) << admin;
    EXPECT_NE(admin.find(".1.3.6.1.2.1.2.2.1.7.7 = INTEGER: 1"), std::string::npos) << admin;
}

// The interface address is the switch MAC plus the port, carried into the
// octets before the last.
TEST_F(BootedAgent, PhysAddressCarriesIntoTheFifthOctet) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    const std::string dir = tmp_.path() + "/state";
    ASSERT_NE(seed_state(dir, "00:11:22:33:44:ff").find("snmp seed saved"), std::string::npos);
    boot(dir);
    ASSERT_TRUE(answers());
    const std::string mac = get("1.3.6.1.2.1.2.2.1.6.1");
    EXPECT_NE(mac.find("00 11 22 33 45 00"), std::string::npos) << mac;
}

// probeResetControl 2: the set is answered, then the board restarts.
TEST_F(BootedAgent, ProbeWarmBootAnswersThenResets) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    const std::string dir = tmp_.path() + "/state";
    ASSERT_NE(seed_state(dir).find("snmp seed saved"), std::string::npos);
    boot(dir);
    ASSERT_TRUE(answers());
    EXPECT_NE(set("1.3.6.1.2.1.16.19.5.0 i 2").find("INTEGER: 2"), std::string::npos);
    EXPECT_EQ(child_->wait_exit(), 3) << child_->output();
    EXPECT_NE(child_->output().find("Resetting..."), std::string::npos);
}

// The MAU default type is the medium a port is forced to while
// auto-negotiation is off: switching it off applies the default type
// (100 Mbit/s full duplex at start), a new default type applies at once,
// and switching it on again leaves the forced medium. Seen in the PHY's
// control register; port 6 is the untouched control.
TEST_F(BootedAgent, MauDefaultTypeIsTheMediumWhileAutoNegotiationIsOff) {
    if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
    const std::string dir = tmp_.path() + "/state", dump = tmp_.path() + "/chip.txt";
    ASSERT_NE(seed_state(dir).find("snmp seed saved"), std::string::npos);
    boot(dir, {"--chip-dump", dump});
    ASSERT_TRUE(answers());
    constexpr uint64_t kSpeed100 = 0x2000, kAutoneg = 0x1000, kFull = 0x0100;
    const auto bmcr = [&](int uport) {
        auto regs = testsupport::parse_chip_dump(testsupport::request_chip_dump(child_->pid(), dump));
        return regs[unsigned((0x10 + testsupport::chip_port_of(uport)) << 8)] & (kSpeed100 | kAutoneg | kFull);
    };
    const std::string admin = "1.3.6.1.2.1.26.5.1.1.1.5", deflt = "1.3.6.1.2.1.26.2.1.1.11.5",
                      type = "1.3.6.1.2.1.26.2.1.1.3.5", mau = "1.3.6.1.2.1.26.4.";
    ASSERT_EQ(bmcr(5), kAutoneg | kSpeed100 | kFull);
    const struct {
        std::string set, answer;
        uint64_t medium;
    } steps[] = {
        {admin + " i 2", "INTEGER: 2", kSpeed100 | kFull},
        {deflt + " o " + mau + "10", mau + "10", 0},
        {deflt + " o " + mau + "15", mau + "15", kSpeed100},
        {deflt + " o " + mau + "5", "commitFailed", kSpeed100},
    };
    for (const auto& st : steps) {
        const std::string answer = set(st.set);
        EXPECT_NE(answer.find(st.answer), std::string::npos) << st.set << "\n" << answer;
        EXPECT_EQ(bmcr(5), st.medium) << st.set;
    }
    // While auto-negotiation is off the port's type is its default type.
    std::string got = get(deflt + " " + type);
    EXPECT_NE(got.find(".11.5 = OID: ." + mau + "15"), std::string::npos) << got;
    EXPECT_NE(got.find(".3.5 = OID: ." + mau + "15"), std::string::npos) << got;
    EXPECT_NE((got = set(admin + " i 1")).find("INTEGER: 1"), std::string::npos) << got;
    EXPECT_EQ(bmcr(5), kAutoneg | kSpeed100);
    EXPECT_EQ(bmcr(6), kAutoneg | kSpeed100 | kFull);
}

}  // namespace

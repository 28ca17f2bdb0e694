// The VLAN table of the Q-BRIDGE-MIB on a booted switchfw, asked by Debian's
// snmp tools: row status, names, refused rows that leave nothing behind,
// and a waiting row that is dropped after five minutes of board time (the
// board's clock runs 100 times faster here).
#include <gtest/gtest.h>

#include <string>

#include "tests/snmp/snmp_tools.h"
#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace {

using snmptest::run;

class BootedBridge : public ::testing::Test {
protected:
    void SetUp() override {
        if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
        const std::string dir = tmp_.path() + "/state";
        run("rm -rf " + dir + " && mkdir -p " + dir);
        ASSERT_NE(run(std::string(SNMP_SEED_PATH) + " " + dir + " 00:11:22:33:44:55 127.0.0.1 shapass123")
                      .find("snmp seed saved"),
                  std::string::npos);
        offset_ = testsupport::free_port_offset();
        child_ = std::make_unique<testsupport::Child>(std::vector<std::string>{
            testsupport::switchfw_path(), "--state", dir, "--exit-on-reset", "--time-scale", "100", "--port-offset",
            std::to_string(offset_)});
        ASSERT_TRUE(child_->expect("Username: ", 120000)) << child_->output();
        ASSERT_TRUE(testsupport::eventually(
            [&] { return get("1.3.6.1.2.1.1.1.0").find("STRING") != std::string::npos; }, 60000));
    }
    void TearDown() override {
        if (child_) child_->kill_now();
    }
    std::string agent() const { return "udp:127.0.0.1:" + std::to_string(offset_ + 161); }
    std::string get(const std::string& oids) { return snmptest::v2c("get", "pubtest", agent(), oids); }
    std::string set(const std::string& args) { return snmptest::v2c("set", "pubtest", agent(), args); }

    testsupport::TempDir tmp_;
    std::unique_ptr<testsupport::Child> child_;
    int offset_ = 0;
};

constexpr const char* kRow = "1.3.6.1.2.1.17.7.1.4.3.1.";

TEST_F(BootedBridge, VlanRowsAreCreatedRenamedRefusedAndDestroyed) {
    const std::string base = get("1.3.6.1.2.1.17.7.1.1.4.0 1.3.6.1.2.1.17.7.1.4.4.0 1.3.6.1.2.1.17.1.2.0 "
                                 "1.3.6.1.2.1.17.1.3.0 1.3.6.1.2.1.17.1.4.1.2.7");
    EXPECT_NE(base.find("1.1.4.0 = Gauge32: 1"), std::string::npos) << base;
    EXPECT_NE(base.find("4.4.0 = INTEGER: 2"), std::string::npos) << base;
    EXPECT_NE(base.find("17.1.2.0 = INTEGER: 26"), std::string::npos) << base;
    EXPECT_NE(base.find("17.1.3.0 = INTEGER: 2"), std::string::npos) << base;
    EXPECT_NE(base.find("4.1.2.7 = INTEGER: 7"), std::string::npos) << base;

    const std::string r = kRow;
    struct {
        std::string args, expect;
    } cases[] = {
        {r + "5.10 i 4 " + r + "2.10 x F0000000", "Hex-STRING: F0 00 00 00"},  // createAndGo, ports 1-4
        {r + "1.10 s abcde", "STRING: \"abcde\""},
        {r + "1.10 s abcdefghi", "commitFailed"},                     // more than 8 characters
        {r + "5.11 i 4 " + r + "1.11 s abcdefghi", "commitFailed"},   // and no VLAN 11 is made
        {r + "5.1 i 6", "commitFailed"},                              // VLAN 1 stays
        {r + "5.10 i 1", "wrongValue"},                               // an existing row: destroy only
        {r + "5.10 i 7", "wrongValue"},
        {r + "2.10 x F000000000", "wrongLength"},
        {r + "1.10 s " + std::string(33, 'n'), "wrongLength"},
        {r + "4.10 x 08000000", "commitFailed"},  // untagged port 5 is no egress port
        {r + "2.10 x F0000040", "Hex-STRING: F0 00 00 40"},  // port 26
        {r + "5.4095 i 4", "noCreation"},
        {"1.3.6.1.2.1.17.7.1.4.9.0 i 1", "notWritable"},
        // A row is made only through its row status: the other columns of
        // a VLAN that does not exist make nothing, alone or together.
        {r + "1.30 s lab", "noCreation"},
        {r + "2.30 x F0000000", "noCreation"},
        {r + "1.30 s lab " + r + "4.30 x 00000000", "noCreation"},
    };
    for (const auto& c : cases) {
        const std::string answer = set(c.args);
        EXPECT_NE(answer.find(c.expect), std::string::npos) << c.args << "\n" << answer;
    }
    const std::string rows = snmptest::v2c("walk", "pubtest", agent(), r + "5");
    EXPECT_EQ(rows, ".1.3.6.1.2.1.17.7.1.4.3.1.5.1 = INTEGER: 1\n.1.3.6.1.2.1.17.7.1.4.3.1.5.10 = INTEGER: 1\n");
    const std::string ten = get(r + "1.10 " + r + "2.10 " + r + "4.10");
    EXPECT_NE(ten.find("1.10 = STRING: \"abcde\""), std::string::npos) << ten;
    EXPECT_NE(ten.find("2.10 = Hex-STRING: F0 00 00 40"), std::string::npos) << ten;

    // VLAN 30 was not made by the refused sets, and no row waits for it:
    // another VLAN's row is free to be made.
    EXPECT_NE(get(r + "1.30").find("No Such Instance"), std::string::npos);
    EXPECT_NE(set(r + "5.31 i 4 " + r + "2.31 x F0000000 " + r + "1.31 s lab").find("STRING: \"lab\""), std::string::npos);
    EXPECT_NE(get(r + "1.31").find("STRING: \"lab\""), std::string::npos);

    // A waiting row blocks writes to every other row until it is applied...
    EXPECT_NE(set(r + "5.12 i 5").find("INTEGER: 5"), std::string::npos);
    // (its own columns are written in later sets: it was made by its status)
    const std::string named = set(r + "1.12 s wait");
    EXPECT_NE(named.find("STRING: \"wait\""), std::string::npos) << named;
    EXPECT_NE(set(r + "1.20 s x").find("resourceUnavailable"), std::string::npos);
    EXPECT_NE(get(r + "5.12").find("No Such Instance"), std::string::npos);
    EXPECT_NE(set(r + "5.12 i 1").find("INTEGER: 1"), std::string::npos);
    EXPECT_NE(get(r + "5.12").find("INTEGER: 1"), std::string::npos);
    // ... or dropped after five minutes of board time without a write.
    EXPECT_NE(set(r + "5.13 i 5").find("INTEGER: 5"), std::string::npos);
    EXPECT_NE(set(r + "5.20 i 4").find("resourceUnavailable"), std::string::npos);
    EXPECT_TRUE(testsupport::eventually([&] { return set(r + "5.20 i 4").find("INTEGER: 4") != std::string::npos; },
                                        60000));
    EXPECT_NE(get(r + "5.13").find("No Such Instance"), std::string::npos);

    // Destroy: the VLAN goes and the delete counter grows.
    EXPECT_NE(set(r + "5.10 i 6").find("INTEGER: 6"), std::string::npos);
    const std::string after = get(r + "5.10 1.3.6.1.2.1.17.7.1.4.1.0");
    EXPECT_NE(after.find("5.10 = No Such Instance"), std::string::npos) << after;
    EXPECT_NE(after.find("4.1.0 = Counter32: 1"), std::string::npos) << after;
}

}  // namespace

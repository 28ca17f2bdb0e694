// SNMP sets on a booted switchfw whose every save fails as a flash write
// failure would (SWFW_SAVE_FAIL), from Debian's snmpset and snmpget: a set
// that was not saved is answered with an error, never noError, and every
// object it named reads as before. One set of the same kind on a sound
// board (the control) shows each case does change something when saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/snmp/snmp_tools.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

using snmptest::run;

// One writable object of each kind: the instance and a value other than
// the one it has. Objects whose sets are kept in the running state only
// (ifLinkUpDownTrapEnable, the MAU's auto-negotiation) save nothing and are
// not here.
struct Write {
    const char* object;
    std::string instance;
    std::string value;  // snmpset's type and value
};

const std::vector<Write>& writes() {
    static const std::vector<Write> w = {
        {"sysContact", "1.3.6.1.2.1.1.4.0", "s nobody"},
        {"sysName", "1.3.6.1.2.1.1.5.0", "s renamed"},
        {"sysLocation", "1.3.6.1.2.1.1.6.0", "s elsewhere"},
        {"snmpEnableAuthenTraps", "1.3.6.1.2.1.11.30.0", "i 2"},
        {"ipDefaultTTL", "1.3.6.1.2.1.4.2.0", "i 33"},
        {"ifAdminStatus", "1.3.6.1.2.1.2.2.1.7.5", "i 2"},
        {"dot1dTpAgingTime", "1.3.6.1.2.1.17.4.2.0", "i 600"},
        {"dot1dStpPriority", "1.3.6.1.2.1.17.2.2.0", "i 4096"},
        {"dot1dStpBridgeMaxAge", "1.3.6.1.2.1.17.2.12.0", "i 1000"},
        {"dot1dStpPortPriority", "1.3.6.1.2.1.17.2.15.1.2.5", "i 64"},
        {"dot1qVlanStaticRowStatus (createAndGo)", "1.3.6.1.2.1.17.7.1.4.3.1.5.30", "i 4"},
        {"lldpMessageTxInterval", "1.0.8802.1.1.2.1.1.1.0", "i 60"},
        {"lldpPortConfigAdminStatus", "1.0.8802.1.1.2.1.1.6.1.2.5", "i 1"},
        // Read as four octets, written as one.
        {"lldpXdot3PortConfigTLVsTxEnable", "1.0.8802.1.1.2.1.5.4623.1.1.1.1.1.2", "x 80"},
        {"lldpXMedPortConfigTLVsTxEnable", "1.0.8802.1.1.2.1.5.10247.1.1.2.1.2.2", "x 40"},
    };
    return w;
}

class SnmpSaveFail : public ::testing::Test {
protected:
    void SetUp() override {
        if (!snmptest::have_tools()) GTEST_SKIP() << "snmp tools missing";
        dir_ = tmp_.path() + "/state";
        ASSERT_TRUE(snmptest::seed_state(SNMP_SEED_PATH, dir_));
    }
    void TearDown() override {
        if (child_) child_->kill_now();
    }
    // Boots on the test's state; with `fail`, every save of the board fails.
    void boot(bool fail) {
        offset_ = testsupport::free_port_offset();
        if (fail) setenv("SWFW_SAVE_FAIL", "1000000", 1);
        child_ = std::make_unique<testsupport::Child>(
            std::vector<std::string>{testsupport::switchfw_path(), "--state", dir_, "--exit-on-reset", "--port-offset",
                                     std::to_string(offset_)},
            true);
        unsetenv("SWFW_SAVE_FAIL");
        // Rapid spanning tree and LLDP run, as the README's first
        // configuration sets them: their objects are writable then.
        ASSERT_TRUE(testsupport::console_enable(*child_)) << child_->output();
        for (const char* line : {"configuration", "spanning-tree forceversion 8021w", "lldp enable"}) {
            child_->send_line(line);
            ASSERT_TRUE(child_->expect("Switch(Config)# ", 30000)) << child_->output();
        }
        child_->send_line("exit");
        ASSERT_TRUE(child_->expect("Switch# ", 30000)) << child_->output();
        ASSERT_TRUE(testsupport::eventually(
            [&] { return get("1.3.6.1.2.1.1.1.0").find("STRING") != std::string::npos; }, 60000));
    }
    std::string agent() const { return "udp:127.0.0.1:" + std::to_string(offset_ + 161); }
    std::string get(const std::string& oids) { return snmptest::v2c("get", "pubtest", agent(), oids); }
    std::string set(const std::string& args) { return snmptest::v2c("set", "pubtest", agent(), args); }

    testsupport::TempDir tmp_;
    std::string dir_;
    std::unique_ptr<testsupport::Child> child_;
    int offset_ = 0;
};

TEST_F(SnmpSaveFail, AnUnsavedSetIsAnErrorAndChangesNothing) {
    boot(true);
    for (const Write& w : writes()) {
        const std::string before = get(w.instance);
        ASSERT_EQ(before.find("Timeout"), std::string::npos) << w.object << "\n" << before;
        const std::string answer = set(w.instance + " " + w.value);
        EXPECT_TRUE(answer.find("commitFailed") != std::string::npos || answer.find("undoFailed") != std::string::npos)
            << w.object << "\n" << answer;
        EXPECT_EQ(get(w.instance), before) << w.object;
    }
    // Several objects in one set: none of them changes.
    const std::string both = "1.3.6.1.2.1.1.5.0 1.3.6.1.2.1.17.4.2.0";
    const std::string before = get(both);
    EXPECT_NE(set("1.3.6.1.2.1.1.5.0 s together 1.3.6.1.2.1.17.4.2.0 i 700").find("commitFailed"), std::string::npos);
    EXPECT_EQ(get(both), before);
}

// The control: the same sets on a board whose saves succeed are answered
// with the value and read back changed.
TEST_F(SnmpSaveFail, ASavedSetChangesTheValue) {
    boot(false);
    for (const Write& w : writes()) {
        const std::string before = get(w.instance);
        const std::string answer = set(w.instance + " " + w.value);
        EXPECT_EQ(answer.find("Error"), std::string::npos) << w.object << "\n" << answer;
        EXPECT_NE(get(w.instance), before) << w.object;
    }
}

}  // namespace

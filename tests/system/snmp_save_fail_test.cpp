// SNMP sets on a booted switchfw whose every save fails as a flash write
// failure would (SWFW_SAVE_FAIL), from Debian's snmpset and snmpget: a set
// that was not saved is answered with an error, never noError, and every
// object it named reads as before. One set of the same kind on a sound
// board (the control) shows each case does change something when saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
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

// One instance of a walk: its numeric OID, snmpset's type letter (0: none
// a set can carry) and its value as a walk with -Ox prints it.
struct Walked {
    std::string oid;
    char type = 0;
    std::string value;
};

// The walk's lines; a hex string wraps onto further lines.
std::vector<Walked> parse_walk(const std::string& text) {
    static const std::map<std::string, char> kTypes = {
        {"INTEGER", 'i'}, {"Gauge32", 'u'}, {"Hex-STRING", 'x'}, {"STRING", 's'},
        {"IpAddress", 'a'}, {"OID", 'o'},   {"Timeticks", 't'},
    };
    std::vector<Walked> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find(" = ");
        if (line.empty() || line[0] != '.' || eq == std::string::npos) {
            if (!out.empty() && out.back().type == 'x') out.back().value += " " + line;
            continue;
        }
        Walked w;
        w.oid = line.substr(0, eq);
        const std::string rest = line.substr(eq + 3);
        const size_t colon = rest.find(": ");
        const std::string type = colon == std::string::npos ? rest : rest.substr(0, colon);
        const auto t = kTypes.find(type);
        w.type = t == kTypes.end() ? (rest == "\"\"" ? 's' : 0) : t->second;
        w.value = colon == std::string::npos ? "" : rest.substr(colon + 2);
        if (w.type == 't') w.value = w.value.substr(0, w.value.find(' '));  // -Ot: the ticks alone
        out.push_back(w);
    }
    return out;
}

// Values other than `w`'s of its type, for snmpset: the object's write may
// take any of them.
std::vector<std::string> other_values(const Walked& w) {
    std::vector<std::string> out;
    switch (w.type) {
        case 'i':
        case 'u':
        case 't': {
            const long v = std::atol(w.value.c_str());
            for (long c : {v + 1, v - 1, 1L, 2L})
                if (c != v && c >= 0) out.push_back(std::string(1, w.type) + " " + std::to_string(c));
            break;
        }
        case 'x': {
            std::istringstream in(w.value);
            std::vector<unsigned> bytes;
            unsigned b;
            while (in >> std::hex >> b) bytes.push_back(b);
            if (bytes.empty()) {
                out.push_back("x 41");
                break;
            }
            char first[8];
            std::snprintf(first, sizeof first, "%02x", (bytes[0] ^ 0x80u) & 0xffu);
            out.push_back(std::string("x ") + first);
            std::string all = std::string("x ") + first;
            for (size_t i = 1; i < bytes.size(); ++i) {
                char o[4];
                std::snprintf(o, sizeof o, "%02x", bytes[i]);
                all += o;
            }
            if (bytes.size() > 1) out.push_back(all);
            break;
        }
        case 's': out.push_back("s x"); break;
        case 'a': out.push_back("a 10.9.8.7"); break;
        case 'o': out.push_back("o .1.3.6.1.2.1.2.2.1.10.1"); break;
        default: break;
    }
    return out;
}

bool has(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

// The oracle over every writable object the agent serves: a walk finds
// them all (one instance of each column), and each is set to other values
// of its type until one is taken. With every save failing, a set that
// tried to save (the console says so) is never answered noError nor
// undoFailed, and its object reads as before: its old value was put back
// in the form its write takes, whatever form a get reads it in. A set that
// saves nothing (the running state only: the ARP table, the trap switch of
// a link) may answer noError; it is set back by hand.
TEST_F(SnmpSaveFail, EveryWritableObjectIsPutBack) {
    boot(true);
    const std::string as_walked = " -On -m '' -v2c -t 5 -r 1 -Ox -Oe -Ot -OU -c pubtest " + agent() + " ";
    const std::vector<Walked> walked = parse_walk(snmptest::run("snmpbulkwalk" + as_walked + ".1"));
    ASSERT_GT(walked.size(), 500u);
    // Actions, not settings: the probe's restart and its image download.
    const std::vector<std::string> actions = {".1.3.6.1.2.1.16.19.5.0", ".1.3.6.1.2.1.16.19.8.0"};
    // The SNMP framework's own tables (engine, targets, users, views) are
    // the library's, pushed to it from the settings and never saved from
    // a set; a set of them would cut this test's own access.
    const std::string framework = ".1.3.6.1.6.3.";
    std::map<std::string, bool> columns;  // the walk's OIDs less their last sub-identifier
    int saved = 0;
    for (const Walked& w : walked) {
        if (!columns.emplace(w.oid.substr(0, w.oid.rfind('.')), true).second) continue;
        if (std::find(actions.begin(), actions.end(), w.oid) != actions.end()) continue;
        if (w.oid.compare(0, framework.size(), framework) == 0) continue;
        const std::vector<std::string> values = other_values(w);
        if (values.empty()) continue;
        for (const std::string& v : values) {
            const size_t mark = child_->output().size();
            const std::string answer = set(w.oid + " " + v);
            ASSERT_EQ(answer.find("Timeout"), std::string::npos) << w.oid << " " << v << "\n" << child_->output();
            child_->expect("\x7f\x7f", 20);  // the console up to the answer
            const std::string said = child_->output().substr(mark);
            if (has(answer, {"notWritable", "noAccess", "noCreation", "inconsistentName", "noSuchName"})) break;
            if (has(answer, {"wrongValue", "wrongLength", "wrongType", "inconsistentValue", "wrongEncoding",
                             "resourceUnavailable", "genErr"}))
                continue;
            if (!has(said, {"Failed to save"})) {
                EXPECT_FALSE(has(answer, {"undoFailed", "Timeout"})) << w.oid << " " << v << "\n" << answer;
                if (!has(answer, {"Error"})) set(w.oid + " " + std::string(1, w.type) + " " + w.value);
                break;
            }
            ++saved;
            EXPECT_TRUE(has(answer, {"commitFailed"})) << w.oid << " " << v << "\n" << answer << said;
            const std::vector<Walked> now = parse_walk(snmptest::run("snmpget" + as_walked + w.oid));
            EXPECT_TRUE(now.size() == 1 && now[0].value == w.value) << w.oid << " " << v << ": was " << w.value;
            break;
        }
    }
    // The walk found the saved objects of every module (the named ones
    // above at least).
    EXPECT_GE(saved, int(writes().size()));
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

// The RMON pages of the firmware booted in this process in lab mode, asked
// with curl from a host on port 5 and cross-checked there with Debian's
// snmp tools: port 3's statistics row enabled on the page agrees with
// snmpget and "Clear Counter" restarts it from 0; an event and an alarm on
// etherStatsPkts.3 made on the pages appear in snmpwalk, and a burst of
// frames from a host on port 3 makes the alarm fire into the event log
// page. Needs root, network namespaces, /dev/net/tun, curl, python3 and
// the snmp tools.
#include <gtest/gtest.h>

#include <string>

#include "netservices/login.h"
#include "tests/support/regex.h"
#include "tests/system/snmp_lab.h"

namespace {

using nstest::eventually;
using nstest::sh;
using nstest::sh_out;

const std::string RMON = "1.3.6.1.2.1.16.";

class RmonPagesLab : public nstest::SnmpLabBase {
protected:
    void SetUp() override {
        SnmpLabBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* tool : {"curl", "python3"})
            if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is not installed";
    }
    std::string get(const std::string& path) {
        return sh_out(in(*mgr_, "curl -s --max-time 20 -b Switch=" + cookie_ + " 'http://192.168.1.254" + path + "'"));
    }
    std::string post(const std::string& path, const std::string& form) {
        return sh_out(in(*mgr_, "curl -s --max-time 20 -b Switch=" + cookie_ + " --data-raw '" + form +
                                    "' http://192.168.1.254" + path));
    }
    std::string snmpget(const std::string& oids) { return snmp("get", "pubtest", oids); }
    // The value of the page's counter row `name`, "" without one.
    static std::string cell(const std::string& page, const std::string& name) {
        std::smatch m;
        if (!std::regex_search(page, m, std::regex("<tr><td>" + name + "</td><td>([^<]*)</td></tr>"))) return "";
        return m[1];
    }
    // `count` raw frames of 64 bytes from the host's eth0.
    void burst(const nstest::Host& h, int count) {
        ASSERT_EQ(sh(in(h, "python3 -c \"import socket; s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW); "
                           "s.bind(('eth0', 0)); f = bytes.fromhex('ffffffffffff02000000030088b5') + bytes(50); "
                           "[s.send(f) for _ in range(" +
                           std::to_string(count) + ")]\"")),
                  0);
    }
    std::string cookie_;
};

TEST_F(RmonPagesLab, StatisticsAnAlarmAndAnEventMadeOnThePagesMeetTheSnmpToolsAndTraffic) {
    const nstest::Host& sender = add_host("rs", {3}, "02:00:00:00:03:0", "");
    mgr_ = &add_host("rw", {5}, "02:00:00:00:05:0", "192.168.1.30");
    // The host on port 3 sends nothing but the test's frames.
    sh(in(sender, "sysctl -q -w net.ipv6.conf.eth0.disable_ipv6=1"));
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_NO_FATAL_FAILURE(configure("192.168.1.30", {}));
    ASSERT_TRUE(eventually([&] { return snmpget("1.3.6.1.2.1.1.1.0").find("STRING") != std::string::npos; }, 30000));
    ASSERT_EQ(net_util_password_set("sesame"), 1);
    ASSERT_TRUE(eventually(
        [&] {
            std::smatch m;
            const std::string login = sh_out(in(
                *mgr_, "curl -s -i --max-time 20 -d 'user=admin&pass=sesame&vtime=1' http://192.168.1.254/login.cgi"));
            if (!std::regex_search(login, m, std::regex("Switch=([0-9A-F]{24});"))) return false;
            cookie_ = m[1];
            return true;
        },
        20000));

    // Port 3's statistics row: enabled on the page, valid for the manager.
    const std::string enabled = post("/rmonlite_stat_port.cgi", "port_id=03&set_row_sts=1");
    ASSERT_NE(enabled.find("<h3>Port 03 - <FONT color=green>Enabled</FONT></h3>"), std::string::npos) << enabled;
    EXPECT_NE(snmpget(RMON + "1.1.1.21.3").find("INTEGER: 1"), std::string::npos);
    ASSERT_TRUE(eventually([&] { return snmpget(RMON + "1.1.1.5.3").find("Counter32: 0") != std::string::npos; },
                           10000));
    ASSERT_NO_FATAL_FAILURE(burst(sender, 40));
    // Packets, broadcasts and the 65-127 octet frames: the counter thread
    // may move them in different passes.
    ASSERT_TRUE(eventually(
        [&] {
            for (const char* column : {"5", "6", "15"})
                if (snmpget(RMON + "1.1.1." + column + ".3").find("Counter32: 40") == std::string::npos) return false;
            return true;
        },
        20000))
        << snmpget(RMON + "1.1.1.5.3") << snmpget(RMON + "1.1.1.15.3");
    const std::string counted = post("/rmonlite_stat_port.cgi", "port_id=03&set_row_sts=0");
    EXPECT_EQ(cell(counted, "Packets"), "40") << counted;
    EXPECT_EQ(cell(counted, "65-127 Bytes Frames"), "40") << counted;
    EXPECT_EQ(cell(counted, "Broadcast Packets"), "40") << counted;
    // "Clear Counter": the row restarts and counts from 0.
    const std::string cleared = post("/rmonlite_stat_port.cgi", "port_id=03&set_row_sts=3");
    EXPECT_NE(cleared.find("Enabled</FONT></h3>"), std::string::npos) << cleared;
    EXPECT_TRUE(eventually([&] { return snmpget(RMON + "1.1.1.5.3").find("Counter32: 0") != std::string::npos; },
                           10000));
    EXPECT_EQ(cell(post("/rmonlite_stat_port.cgi", "port_id=03&set_row_sts=0"), "Packets"), "0");

    // Event 1 logs; alarm 1 watches etherStatsPkts.3 as deltas over 20 s
    // with a rising threshold of 100.
    const std::string event_form = post("/rmonlite_event_create.cgi", "create=1");
    ASSERT_NE(event_form.find("name=\"ctrl_id\" value=\"1\""), std::string::npos) << event_form;
    const std::string event_saved =
        post("/rmonlite_event_modify.cgi", "ctrl_id=1&input_Desc=web+event&input_type=2&input_community=&input_owner=web");
    ASSERT_NE(event_saved.find("<h3>Modify, Index 01</h3>"), std::string::npos) << event_saved;
    const std::string alarm_form = post("/rmonlite_alarm_create.cgi", "create=1");
    ASSERT_NE(alarm_form.find("name=\"ctrl_id\" value=\"1\""), std::string::npos) << alarm_form;
    ASSERT_NE(alarm_form.find("<option value=\"1\">1:web event(web)</option>"), std::string::npos) << alarm_form;
    const std::string alarm_saved = post("/rmonlite_alarm_modify.cgi",
                                         "ctrl_id=1&input_interval=20&sel_var_interface=3&sel_alarm_var=3"
                                         "&sel_alarm_sample_type=2&sel_alarm_startup=1&input_alarm_rising_threshold=100"
                                         "&input_alarm_falling_threshold=10&sel_rising_event=1&sel_falling_event=0"
                                         "&input_owner=web");
    ASSERT_NE(alarm_saved.find("<h3>Modify, Index 01</h3>"), std::string::npos) << alarm_saved;
    const std::string events = snmp("walk", "pubtest", RMON + "9.1");
    for (const char* want : {".1.3.6.1.2.1.16.9.1.1.2.1 = STRING: \"web event\"",
                                    ".1.3.6.1.2.1.16.9.1.1.3.1 = INTEGER: 2", ".1.3.6.1.2.1.16.9.1.1.6.1 = STRING: \"web\"",
                                    ".1.3.6.1.2.1.16.9.1.1.7.1 = INTEGER: 1"})
        EXPECT_NE(events.find(want), std::string::npos) << want << "\n" << events;
    const std::string alarms = snmp("walk", "pubtest", RMON + "3.1");
    for (const char* want :
         {".1.3.6.1.2.1.16.3.1.1.2.1 = INTEGER: 20", ".1.3.6.1.2.1.16.3.1.1.3.1 = OID: .1.3.6.1.2.1.16.1.1.1.5.3",
          ".1.3.6.1.2.1.16.3.1.1.4.1 = INTEGER: 2", ".1.3.6.1.2.1.16.3.1.1.7.1 = INTEGER: 100",
          ".1.3.6.1.2.1.16.3.1.1.9.1 = INTEGER: 1", ".1.3.6.1.2.1.16.3.1.1.11.1 = STRING: \"web\"",
          ".1.3.6.1.2.1.16.3.1.1.12.1 = INTEGER: 1"})
        EXPECT_NE(alarms.find(want), std::string::npos) << want << "\n" << alarms;
    const std::string list = get("/rmonlite_alarm_overview.htm");
    EXPECT_NE(list.find("<td>20</td><td>Packets.3</td><td>Delta</td>"), std::string::npos) << list;

    // 120 frames within one interval cross the threshold: the event logs.
    ASSERT_NO_FATAL_FAILURE(burst(sender, 120));
    const std::string want = "Alarm(#id=1) rising event!  [Variable=1.3.6.1.2.1.16.1.1.1.5.3;  type=delta(2); value=";
    std::string log_page;
    EXPECT_TRUE(eventually(
        [&] {
            log_page = get("/rmonlite_eventlog_index.cgi?ctrl_id=1");
            return log_page.find(want) != std::string::npos;
        },
        60000))
        << log_page << snmpget(RMON + "1.1.1.5.3") << snmpget(RMON + "3.1.1.5.1");
    EXPECT_NE(log_page.find("; threshold=100]"), std::string::npos) << log_page;
    EXPECT_NE(log_page.find("<h3>Event Index (1)</h3>"), std::string::npos) << log_page;
    EXPECT_NE(log_page.find("<tr><td>1</td><td>0D: 0H: "), std::string::npos) << log_page;
    EXPECT_NE(snmpget(RMON + "9.2.1.4.1.1").find(want), std::string::npos);
    const std::string event_list = get("/rmonlite_eventlog_indexview.htm");
    EXPECT_NE(event_list.find("rmonlite_eventlog_index.cgi?ctrl_id=1\">1</a></td><td>Log</td>"), std::string::npos)
        << event_list;
}

}  // namespace

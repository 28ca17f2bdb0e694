// The SNMP agent in lab mode for the tests that ask it through the switch:
// its tables set through the settings manager as the "snmp" item's load
// sets them, snmptrapd stations on hosts, and a manager host running the
// snmp tools against 192.168.1.254.
#pragma once
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"
#include "tests/system/lab_inprocess.h"

namespace nstest {

class SnmpLabBase : public InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* tool : {"snmpget", "snmptrapd"})
            if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is not installed";
    }

    static snmpmgr_trap_entry station(const char* host, const char* community, int flags, int version) {
        snmpmgr_trap_entry t{};
        std::snprintf(t.host, sizeof t.host, "%s", host);
        std::snprintf(t.community, sizeof t.community, "%s", community);
        t.flags = uint8_t(flags), t.version = uint8_t(version);
        return t;
    }
    // Group g1 (v2c, read and write), user u1, community "pubtest" from
    // `manager`, and the trap stations.
    void configure(const char* manager, std::initializer_list<snmpmgr_trap_entry> stations) {
        snmpmgr_group_entry g{};
        std::snprintf(g.name, sizeof g.name, "g1");
        g.model = 2, g.level = 1, g.read = 1, g.write = 1;
        snmpmgr_user_entry u{};
        std::snprintf(u.name, sizeof u.name, "u1");
        u.group = 0, u.model = 2;
        snmpmgr_community_entry c{};
        std::snprintf(c.community, sizeof c.community, "pubtest");
        std::snprintf(c.source, sizeof c.source, "%s", manager);
        int i = 0;
        ASSERT_EQ(snmpmgr_group_add(g, &i), 0);
        ASSERT_EQ(snmpmgr_user_add(u, &i), 0);
        ASSERT_EQ(snmpmgr_community_add(c, &i), 0);
        for (const snmpmgr_trap_entry& t : stations) ASSERT_EQ(snmpmgr_trap_add(t, &i), 0);
        snmpmgr_apply_all();
        snmpagent_sync();
    }
    // snmptrapd on the host, logging to `log`, accepting `community`.
    void start_station(const Host& h, const std::string& addr, const std::string& community, const std::string& log) {
        const std::string conf = dir_ + "/" + community + ".conf";
        std::ofstream(conf) << "authCommunity log " << community << "\n";
        spawn(h, "snmptrapd -f -Lo -C -c " + conf + " -On udp:" + addr + ":162", log);
        ASSERT_TRUE(eventually([&] { return text(log).find("NET-SNMP version") != std::string::npos; }, 20000))
            << text(log);
    }
    // One request of the snmp tools from the manager host.
    std::string snmp(const std::string& verb, const std::string& community, const std::string& args) {
        return sh_out(in(*mgr_, "snmp" + verb + " -On -m '' -v2c -t 2 -r 2 -c " + community + " 192.168.1.254 " +
                                    args + " 2>&1"));
    }

    const Host* mgr_ = nullptr;
};

}  // namespace nstest

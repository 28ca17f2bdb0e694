// The service start order and the web service table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/reset_button.h"
#include "app/startup.h"
#include "cli/cli.h"
#include "core/settings_holders.h"
#include "managers/managers.h"
#include "netservices/net_util.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/framework/proto_framework.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "protocols/lacp/lacp.h"
#include "protocols/lldp/lldp.h"
#include "protocols/stp/stp.h"
#include "rmon/rmon.h"
#include "snmp/snmp.h"
#include "web/web.h"

namespace {

// Each step by name and the function it runs.
struct Step {
    const char* name;
    // Compared by address, so a step with the right name wired to another function still fails.
    void (*start)();
};
// The full start order, one row per service. A service added, removed or moved in the
// application's table needs the same change here, at the same position. The name is a label and
// can differ from the function: "igmpsnoop_init" runs app_igmpsnoop_start.
const Step expected_steps[] = {
    {"portmgr_init", portmgr_init},
    {"vyx_vlanmgr_init", vyx_vlanmgr_init},
    {"fdbmgr_init", fdbmgr_init},
    {"igmpsnoop_init", app_igmpsnoop_start},
    {"trunkmgr_init", trunkmgr_init},
    {"httpd_init", app_web_start},
    {"cyg_net_snmp_init", app_snmp_agent_start},
    {"snmpprov_mib2_init", snmpprov_mib2_init},
    {"snmpprov_bridge_register", snmpprov_bridge_register},
    {"snmpprov_lldp_register", snmpprov_lldp_register},
    {"snmpmgr_init", snmpmgr_init},
    {"rmon_init", rmon_init},
    {"FE_ProtoSupInit", FE_ProtoSupInit},
    {"FE_LamInit", FE_LamInit},
    {"FE_LamRestoreConfig", FE_LamRestoreConfig},
    {"FE_LLDP_Init", FE_LLDP_Init},
    {"telnetd_start", telnetd_start},
    {"portmgr_pvid_init", app_pvid_init},
    {"storm_mode_init", storm_mode_init},
    {"qosmgr_init", qosmgr_init},
    {"FE_UPNP_Init", FE_UPNP_Init},
    {"FE_Dot1X_Init", FE_Dot1X_Init},
    {"FE_Rstp_ModuleInit", FE_Rstp_ModuleInit},
    {"FE_Mstp_ModuleInit", FE_Mstp_ModuleInit},
    {"FE_ProtoSupForwardAllPorts", FE_ProtoSupForwardAllPorts},
    {"reset_button_start", reset_button_start},
    {"sshd_start", sshd_start},
};

TEST(Spine, ServicesStartInOrder) {
    int n = 0;
    const app_service_step* steps = app_service_steps(&n);
    // Stops the test on a length mismatch, since the loop indexes expected_steps up to n.
    ASSERT_EQ(n, int(std::size(expected_steps)));
    for (int i = 0; i < n; ++i) {
        EXPECT_STREQ(steps[i].name, expected_steps[i].name) << i;
        EXPECT_EQ(steps[i].start, expected_steps[i].start) << expected_steps[i].name;
    }
}

TEST(Spine, SnmpAgentStartPrintsItsBanner) {
    testing::internal::CaptureStdout();
    app_snmp_agent_start();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n snmp agent init!\n");
}

TEST(Spine, WebServiceTableFollowsTheHttpdItem) {
    struct Case {
        uint32_t on, https;
        // The builder's return value. It is not a count of filled rows: with HTTPS on, two rows
        // are filled and the answer is still 1.
        int starts;
        const char* row0;
        const url_dir* dirs0;
        const char* row1;
    };
    // With HTTPS on, port 80 gets the redirect directories and the full set moves to the row on
    // 443. With the service off, row 0 is still filled in as plain "WEB", but the answer is 0.
    const Case cases[] = {
        {1, 0, 1, "WEB", http_dirs_full, ""},
        {1, 1, 1, "WEB-PLAIN", http_dirs_redirect, "WEB-SSL"},
        {0, 0, 0, "WEB", http_dirs_full, ""},
    };
    for (const Case& c : cases) {
        // Left uninitialised on purpose of the check below: the builder itself has to write the
        // name of every row, giving unused rows an empty one.
        http_service rows[HTTP_SERVICE_ROWS];
        httpd_enable_set(c.on);
        httpd_https_set(c.https);
        EXPECT_EQ(app_http_services_build(rows), c.starts) << c.row0;
        EXPECT_STREQ(rows[0].name, c.row0);
        EXPECT_EQ(rows[0].port, 80);
        EXPECT_EQ(rows[0].tls, 0u);
        EXPECT_EQ(rows[0].dirs, c.dirs0);
        EXPECT_STREQ(rows[1].name, c.row1);
        if (c.https) {
            EXPECT_EQ(rows[1].port, 443);
            EXPECT_EQ(rows[1].tls, 1u);
            EXPECT_EQ(rows[1].dirs, http_dirs_full);
        }
        for (int i = 2; i < HTTP_SERVICE_ROWS; ++i) EXPECT_EQ(rows[i].name[0], 0) << i;
    }
    // Both settings outlive this test, so they go back to service on and HTTPS off for whatever
    // runs next in the process.
    httpd_enable_set(1);
    httpd_https_set(0);
}

}  // namespace

// The service start order and the web service table, with recording fakes
// of the services it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "core/nvram.h"
#include "core/settings.h"
#include "tests/support/test_board.h"
#include "core/settings_holders.h"
#include "core/startup.h"
#include "web/web.h"

namespace {
// Runs app_services_start against fakes that record their names in place of starting anything,
// then compares the record with a fixed list. The fake httpd_init also copies the rows it
// receives, so the tests can inspect which web services were requested. Both globals outlive a
// test: each test clears the record before the call, while the rows change only when httpd_init
// runs.
std::vector<std::string> calls;
http_service table[HTTP_SERVICE_ROWS];
}  // namespace

// #name turns the function's own name into the recorded string, so a fake and its entry cannot
// differ.
#define FAKE(name) \
    void name() { calls.push_back(#name); }
FAKE(portmgr_init)
FAKE(vyx_vlanmgr_init)
FAKE(fdbmgr_init)
FAKE(igmpsnoop_init)
FAKE(trunkmgr_init)
FAKE(cyg_net_snmp_init)
FAKE(snmpprov_mib2_init)
FAKE(snmpprov_bridge_register)
FAKE(snmpprov_lldp_register)
FAKE(snmpmgr_init)
FAKE(rmon_init)
FAKE(FE_ProtoSupInit)
FAKE(FE_LamInit)
FAKE(FE_LamRestoreConfig)
FAKE(FE_LLDP_Init)
FAKE(telnetd_start)
FAKE(storm_mode_init)
FAKE(qosmgr_init)
FAKE(FE_UPNP_Init)
FAKE(FE_Dot1X_Init)
FAKE(FE_Rstp_ModuleInit)
FAKE(FE_Mstp_ModuleInit)
FAKE(FE_ProtoSupForwardAllPorts)
FAKE(reset_button_start)
FAKE(sshd_start)
#undef FAKE
int portmgr_pvid_init() {
    calls.push_back("portmgr_pvid_init");
    return 1;
}
int httpd_init(const http_service* t) {
    calls.push_back("httpd_init");
    // Copying the rows lets the tests read them after the call has returned, whatever becomes of
    // the caller's table; the caller must pass all HTTP_SERVICE_ROWS entries.
    for (int i = 0; i < HTTP_SERVICE_ROWS; ++i) table[i] = t[i];
    return 0;
}

namespace {

const std::vector<std::string> expected_order = {
    "portmgr_init", "vyx_vlanmgr_init", "fdbmgr_init", "igmpsnoop_init", "trunkmgr_init",
    "httpd_init", "cyg_net_snmp_init", "snmpprov_mib2_init",
    "snmpprov_bridge_register", "snmpprov_lldp_register", "snmpmgr_init", "rmon_init", "FE_ProtoSupInit",
    "FE_LamInit", "FE_LamRestoreConfig", "FE_LLDP_Init", "telnetd_start", "portmgr_pvid_init", "storm_mode_init",
    "qosmgr_init", "FE_UPNP_Init", "FE_Dot1X_Init", "FE_Rstp_ModuleInit", "FE_Mstp_ModuleInit",
    "FE_ProtoSupForwardAllPorts", "reset_button_start", "sshd_start"};

// The web item is loaded from an empty NVRAM (which fails and changes
// nothing) before the table is built.
class Spine : public ::testing::Test {
protected:
    void SetUp() override {
        nvram_init();
        log_core_init();
        settings_init();
    }
    void TearDown() override { log_core_destroy(); }
    // As a fixture member it is built before SetUp and destroyed after TearDown, so it outlasts
    // the log.
    testsupport::TestBoard tb_;
};

TEST_F(Spine, ServicesStartInOrderWithOnePlainWebService) {
    calls.clear();
    httpd_enable_set(1);
    httpd_https_set(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(app_services_start(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n snmp agent init!\n");
    EXPECT_EQ(calls, expected_order);
    EXPECT_STREQ(table[0].name, "WEB");
    EXPECT_EQ(table[0].port, 80);
    EXPECT_EQ(table[0].tls, 0u);
    EXPECT_EQ(table[0].dirs, http_dirs_full);
    for (int i = 1; i < HTTP_SERVICE_ROWS; ++i) EXPECT_EQ(table[i].name[0], 0) << i;
}

TEST_F(Spine, HttpsModeRedirectsOnPort80AndServesOn443) {
    calls.clear();
    httpd_enable_set(1);
    httpd_https_set(1);
    testing::internal::CaptureStdout();
    app_services_start();
    // The text is dropped, but the call must stay: it ends the capture, and gtest allows only one
    // at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(table[0].name, "WEB-PLAIN");
    EXPECT_EQ(table[0].port, 80);
    EXPECT_EQ(table[0].dirs, http_dirs_redirect);
    EXPECT_STREQ(table[1].name, "WEB-SSL");
    EXPECT_EQ(table[1].port, 443);
    EXPECT_EQ(table[1].tls, 1u);
    EXPECT_EQ(table[1].dirs, http_dirs_full);
}

TEST_F(Spine, WebOffStartsNoServer) {
    calls.clear();
    httpd_enable_set(0);
    testing::internal::CaptureStdout();
    app_services_start();
    testing::internal::GetCapturedStdout();
    std::vector<std::string> without = expected_order;
    // The name occurs once among the 27, so 26 remain in the same order. The rows are not checked
    // here, as they may still hold an earlier test's services.
    std::erase(without, "httpd_init");
    EXPECT_EQ(calls, without);
}

}  // namespace

// The port manager's link log and link table, and its PVID store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/portmgr.h"
#include "switchapi/bcm_error.h"
#include "tests/core/log_capture.h"
#include "tests/managers/mgr_fixture.h"

namespace {

constexpr uint32_t MODULE_PORT = 52;

class PortMgr : public ::testing::Test {
protected:
    void SetUp() override { mgrtest::product_ports(); }
};

TEST_F(PortMgr, LinkChangesAreLoggedAndKept) {
    int link = 0;
    // Has to come before portmgr_init: once the table exists, a user port in range gets an answer
    // of 0, as the loop below shows.
    EXPECT_EQ(portmgr_link_status_get(1, &link), BCM_E_FAIL);  // before the table exists
    logtest::Capture cap;
    portmgr_init();
    const struct {
        int uport, up, speed, duplex;
        const char* text;
    } cases[] = {
        {25, 1, 1000, 1, "Link change UP, port G1, 1000Mb Full Duplex.\n"},
        {26, 0, 0, 0, "Link change DOWN, port G2.\n"},
        {3, 0, 0, 0, "Link change DOWN, port 3.\n"},
        {5, 1, 100, 0, "Link change UP, port 5, 100Mb Half Duplex.\n"},
    };
    for (const auto& k : cases) {
        cap.records.clear();
        bcm_port_info_t info{};
        info.link_status = k.up;
        info.speed = k.speed;
        info.duplex = k.duplex;
        // The callback takes a chip port, so the user port goes through uport_map first. The
        // expected texts and the status read back by user port show that the manager maps it back
        // again.
        portmgr_linkscan_cb(board_info.uport_map[k.uport], &info);
        // An assertion that stops the test, because records[0] is read right after it.
        ASSERT_EQ(cap.records.size(), 1u) << k.text;
        EXPECT_EQ(cap.records[0].text, k.text);
        EXPECT_EQ(cap.records[0].level, LOG_LEVEL_INFO);
        EXPECT_EQ(cap.records[0].module, MODULE_PORT);
        ASSERT_EQ(portmgr_link_status_get(k.uport, &link), 0);
        EXPECT_EQ(link, k.up) << k.uport;
    }
    // The CPU port has no user port: nothing is logged or kept.
    cap.records.clear();
    bcm_port_info_t info{};
    portmgr_linkscan_cb(24, &info);
    EXPECT_TRUE(cap.records.empty());
    // User ports count from 1, so these are the nearest numbers outside the range on either side.
    for (int port : {0, mgrtest::PORTS + 1}) EXPECT_EQ(portmgr_link_status_get(port, &link), BCM_E_FAIL) << port;
}

TEST_F(PortMgr, PvidsStartAtOneAndAnswerOneOutsideThePorts) {
    EXPECT_EQ(portmgr_pvid_get(0), 0);  // before the service start
    // The PVID calls answer 1 for success and 0 for a refusal, the reverse of
    // portmgr_link_status_get, where 0 is success.
    EXPECT_EQ(portmgr_pvid_init(), 1);
    EXPECT_EQ(portmgr_pvid_get(0), 1);
    // PVID indexes start at 0, so index 2 is user port 3 and PORTS is the first index past the
    // end.
    EXPECT_EQ(portmgr_pvid_set(2, 5), 1);
    EXPECT_EQ(portmgr_pvid_get(2), 5);
    EXPECT_EQ(portmgr_pvid_init(), 1);  // keeps what is configured
    EXPECT_EQ(portmgr_pvid_get(2), 5);
    for (int index : {-1, mgrtest::PORTS, 1000}) EXPECT_EQ(portmgr_pvid_get(index), 1) << index;
    EXPECT_EQ(portmgr_pvid_set(mgrtest::PORTS, 5), 0);
}

}  // namespace

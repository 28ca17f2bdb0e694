// The settings holders: initial values, return codes and block copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/settings_holders.h"

namespace {

// Calls the holders' getters and setters directly, then compares what comes back. The values
// persist between calls, so the initial ones must be read before the first setter runs. The
// expected return code is 0 for some functions and 1 for others, while two getters return the
// value itself.
TEST(SettingsHolders, InitialValuesAndReturnCodes) {
    // Before any settings load.
    EXPECT_EQ(idle_timeout_get(), 300u);
    EXPECT_EQ(httpd_https_get(), 0u);
    uint32_t v = 99;
    EXPECT_EQ(httpd_enable_get(&v), 1);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(mgmt_vlan_get(&v), 0);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(ipaccess_enable_get(&v), 1);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(dhcprelay_enable_get(&v), 1);
    EXPECT_EQ(v, 0u);

    EXPECT_EQ(httpd_https_set(1), 0);
    EXPECT_EQ(httpd_https_get(), 1u);
    EXPECT_EQ(mgmt_vlan_set(42), 0);
    EXPECT_EQ(mgmt_vlan_get(&v), 0);
    EXPECT_EQ(v, 42u);
    idle_timeout_set(60);
    EXPECT_EQ(idle_timeout_get(), 60u);
    EXPECT_EQ(ipaccess_enable_set(1), 1);
    EXPECT_EQ(dhcprelay_enable_set(1), 1);
}

TEST(SettingsHolders, BlocksAreCopiedWholeAtAnyAlignment) {
    // Spare bytes let the source start at offset 3 and the target at offset 1. The first byte
    // copied is 4, which a zeroed target cannot match by chance.
    std::vector<uint8_t> in(IPACCESS_LIST_SIZE + 3);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i + 1);
    EXPECT_EQ(ipaccess_list_set(in.data() + 3), 1);  // odd address
    std::vector<uint8_t> out(IPACCESS_LIST_SIZE + 1, 0);
    EXPECT_EQ(ipaccess_list_get(out.data() + 1), 1);
    EXPECT_EQ(std::memcmp(out.data() + 1, in.data() + 3, IPACCESS_LIST_SIZE), 0);

    char server[DHCPRELAY_SERVER_SIZE] = "192.168.10.1";
    EXPECT_EQ(dhcprelay_server_set(server), 1);
    char back[DHCPRELAY_SERVER_SIZE] = {};
    EXPECT_EQ(dhcprelay_server_get(back), 1);
    EXPECT_STREQ(back, "192.168.10.1");

    // 4094 is 0x0FFE, so copying only low bytes would give 254 and fail the comparison.
    uint16_t vlans[DHCPRELAY_VLAN_COUNT] = {1, 2, 3, 4, 5, 6, 7, 4094};
    EXPECT_EQ(dhcprelay_vlans_set(vlans), 1);
    uint16_t vback[DHCPRELAY_VLAN_COUNT] = {};
    EXPECT_EQ(dhcprelay_vlans_get(vback), 1);
    EXPECT_EQ(std::memcmp(vlans, vback, sizeof vlans), 0);
}

}  // namespace

// The management device's MAC-to-VLAN table and its refusal of frames while
// it is not started (its frame paths run against real hosts in the lab
// system test).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "netservices/if_eth1.h"
#include "switchapi/rx.h"

namespace {

std::vector<uint8_t> mac_of(int i) { return {0x02, 0, 0, 0, uint8_t(i >> 8), uint8_t(i)}; }

TEST(Eth1VlanTable, LearnsMovesAndReplacesInOrderWhenFull) {
    EXPECT_EQ(end_vlan_lookup(mac_of(0).data()), END_VLAN_UNKNOWN);
    for (int i = 0; i < END_VLAN_TABLE_SIZE; ++i) end_vlan_learn(mac_of(i).data(), uint16_t(1 + i % 7));
    for (int i : {0, 1, 255}) EXPECT_EQ(end_vlan_lookup(mac_of(i).data()), 1 + i % 7) << i;
    // A known address seen in another VLAN moves there.
    end_vlan_learn(mac_of(5).data(), 20);
    EXPECT_EQ(end_vlan_lookup(mac_of(5).data()), 20);
    // The 257th address takes entry 0, the next one entry 1.
    end_vlan_learn(mac_of(256).data(), 30);
    EXPECT_EQ(end_vlan_lookup(mac_of(256).data()), 30);
    EXPECT_EQ(end_vlan_lookup(mac_of(0).data()), END_VLAN_UNKNOWN);
    EXPECT_EQ(end_vlan_lookup(mac_of(1).data()), 2);
    end_vlan_learn(mac_of(257).data(), 31);
    EXPECT_EQ(end_vlan_lookup(mac_of(1).data()), END_VLAN_UNKNOWN);
    EXPECT_EQ(end_vlan_lookup(mac_of(2).data()), 3);
}

TEST(Eth1Receive, NotStartedRefusesEveryFrameAndLearnsNothing) {
    ASSERT_NE(end_state_get(), 1);
    // An ARP request from 02:00:00:00:09:09 tagged VLAN 1.
    std::vector<uint8_t> f = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0, 0, 0, 9, 9, 0x81, 0x00, 0x00, 0x01,
                              0x08, 0x06};
    f.resize(64, 0);
    bcm_pkt_blk_t blk{f.data(), int(f.size())};
    bcm_pkt_t pkt{};
    pkt.data_blocks = &blk;
    pkt.block_count = 1;
    pkt.len = uint16_t(f.size());
    EXPECT_EQ(end_rx_callback(0, &pkt, end0_sc.driver_private), BCM_RX_NOT_HANDLED);
    EXPECT_EQ(end_vlan_lookup(f.data() + 6), END_VLAN_UNKNOWN);
    uint32_t rx = 1;
    end_counters_get(&rx, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rx, 0u);
}

}  // namespace

// Multicast groups and spanning-tree states land in the chip model's tables
// as the services encode them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chip/drv_services.h"
#include "chip/mcast.h"
#include "chip/mem.h"
#include "chip/mstp.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

// Runs the group and spanning-tree services on a booted unit and reads the outcome straight from
// the model. A group starts as an entry encoded by group(); drv_mcast_bmp_set then takes or checks
// an index, writes the bitmap and puts the entry in the address table. Index use is counted in
// use_, which the driver reaches through bcm_mcast_index_table, so a test can both watch and
// preset the counts. The spanning-tree tests need no such table and compare port states and VLAN
// instances with the model's tables.
class McastStp : public chiptest::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        use_.assign(256, 0);
        // The table keeps a raw pointer into use_, so the vector must not grow while it is
        // installed; assigning 256 values again keeps the storage.
        bcm_mcast_index_table[0] = {256, use_.data()};
    }
    void TearDown() override {
        // The global table outlives the fixture, so a pointer left here would dangle once use_ is
        // destroyed.
        bcm_mcast_index_table[0] = {0, nullptr};
        ModelTest::TearDown();
    }
    // A group entry for 01:00:5e:01:02:<last> in VLAN 1 with the given index.
    void group(uint8_t last, int32_t index, uint32_t* entry) {
        bcm_mcast_addr_t rec{};
        const uint8_t mac[6] = {0x01, 0x00, 0x5E, 0x01, 0x02, last};
        std::memcpy(rec.mac, mac, 6);
        rec.vid = 1;
        rec.l2mc_index = index;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(drv_mcast_entry_set(0, entry, &rec), 0);
    }
    std::vector<int> use_;
};

TEST_F(McastStp, FirstGroupTakesIndexZeroAndItsBitmapLandsInTheEvenHalf) {
    uint32_t e[3];
    // Index -1 asks drv_mcast_bmp_set to pick the first index with a zero count.
    group(3, -1, e);
    EXPECT_EQ(drv_mcast_bmp_set(0, e, 0x12, DRV_MCAST_INDEX_ADD), 0);
    EXPECT_EQ(use_[0], 1);
    EXPECT_EQ(chip().marl_pbmp(0), 0x12u);
    // One 64-bit entry serves two indexes: the even one has ports in bits 0-26 and valid in bit
    // 27, the odd one has ports in bits 30-56 and valid in bit 57.
    const uint64_t raw = chip().mem_read(0x3000);
    EXPECT_EQ((raw >> 27) & 1, 1u) << "even valid";
    EXPECT_EQ(raw >> 30 & 0x7FFFFFF, 0u) << "odd half untouched";
    int idx = chip().arl_lookup(0x01005E010203ull, 1);
    ASSERT_GE(idx, 0) << "the group entry is in the address table";
    EXPECT_TRUE(chip().arl_entry(static_cast<unsigned>(idx)).is_static());
    soc_pbmp_t bmp = 0;
    EXPECT_EQ(drv_mcast_bmp_get(0, e, &bmp), 0);
    EXPECT_EQ(bmp, 0x12u);

    // A second group is not given index 0 again: the count holds it.
    uint32_t e2[3];
    group(4, -1, e2);
    EXPECT_EQ(drv_mcast_bmp_set(0, e2, 0x100, DRV_MCAST_INDEX_ADD), 0);
    EXPECT_EQ(use_[1], 1);
    EXPECT_EQ(chip().marl_pbmp(1), 0x100u) << "odd index: odd half of entry 0";
    EXPECT_EQ(chip().marl_pbmp(0), 0x12u) << "the even half stays";

    // An empty bitmap clears the half's valid bit; release lowers the count.
    EXPECT_EQ(drv_mcast_bmp_set(0, e, 0, DRV_MCAST_INDEX_REMOVE), 0);
    EXPECT_EQ(use_[0], 0);
    EXPECT_EQ((chip().mem_read(0x3000) >> 27) & 1, 0u);
    EXPECT_EQ((chip().mem_read(0x3000) >> 57) & 1, 1u) << "odd valid stays";
}

TEST_F(McastStp, IndexesRunOutOrAreTakenWithoutTouchingTheChip) {
    uint32_t e[3];
    group(5, -1, e);
    // With no count at zero, no index is free for the -1 in the entry.
    for (int& u : use_) u = 1;
    const uint64_t before = chip().mem_read(0x3000);
    EXPECT_EQ(drv_mcast_bmp_set(0, e, 0x1, DRV_MCAST_INDEX_ADD), SOC_E_FULL);
    EXPECT_EQ(chip().mem_read(0x3000), before);
    // The address table must stay unchanged too, or the group would point at an index it never
    // got.
    EXPECT_EQ(chip().arl_lookup(0x01005E010205ull, 1), -1);
    // An index another group holds is refused.
    use_.assign(256, 0);
    use_[7] = 1;
    // An explicit index is not swapped for a free one, although all the others are free.
    group(5, 7, e);
    EXPECT_EQ(drv_mcast_bmp_set(0, e, 0x1, DRV_MCAST_INDEX_ADD), SOC_E_EXISTS);
    // Without the switch API's index table there is nothing to allocate from.
    bcm_mcast_index_table[0] = {0, nullptr};
    EXPECT_EQ(drv_mcast_bmp_set(0, e, 0x1, DRV_MCAST_INDEX_ADD), SOC_E_INIT);
}

TEST_F(McastStp, InitClearsTheBitmapTable) {
    // 0x3005 is entry 5 of the bitmap table, which holds indexes 10 and 11.
    chip().mem_write(0x3005, 0x3);
    EXPECT_EQ(drv_mcast_init(0), 0);
    EXPECT_EQ(chip().mem_read(0x3005), 0u);
}

TEST_F(McastStp, PortStatesLandInTheTableAsTwoBits) {
    struct Case {
        uint32_t state, bits, back;
    };
    // States 3 and 4 share the code 2, which reads back as 4, so a port set to 3 does not return
    // 3.
    const Case cases[] = {{1, 0, 1}, {2, 1, 2}, {3, 2, 4}, {4, 2, 4}, {5, 3, 5}};
    for (const Case& c : cases) {
        // Ports 0 and 15 are the ends of the first word, 16 and 26 those of the second.
        for (uint32_t port : {0u, 15u, 16u, 26u}) {
            ASSERT_EQ(drv_mstp_port_set(0, 3, port, c.state), 0) << c.state << " " << port;
            EXPECT_EQ(chip().mspt_state(3, port), c.bits) << c.state << " " << port;
            uint32_t got = 0;
            EXPECT_EQ(drv_mstp_port_get(0, 3, port, &got), 0);
            EXPECT_EQ(got, c.back);
        }
    }
    // Port 16 is bits 1-0 and port 26 bits 21-20 of the entry's second word.
    drv_mstp_port_set(0, 4, 16, 5);
    drv_mstp_port_set(0, 4, 26, 2);
    // The second word starts at bit 32, so port 26 sits at 32 + 2 * (26 - 16) = 52.
    const uint64_t raw = chip().mem_read(0x3080 + 4);
    EXPECT_EQ((raw >> 32) & 0x3, 3u);
    EXPECT_EQ((raw >> 52) & 0x3, 1u);
    // States run from 1 to 5; 0 and 6 are the nearest values outside.
    EXPECT_EQ(drv_mstp_port_set(0, 4, 2, 0), SOC_E_PARAM);
    EXPECT_EQ(drv_mstp_port_set(0, 4, 2, 6), SOC_E_PARAM);
    EXPECT_EQ(chip().mspt_state(4, 2), 0u) << "a bad state writes nothing";
}

TEST_F(McastStp, InstancesOutOfRangeAreRefused) {
    EXPECT_EQ(drv_mstp_config_set(0, 10, 31), 0);
    EXPECT_EQ(chip().vlan_mspt_id(10), 31u);
    uint32_t enabled = 0;
    EXPECT_EQ(drv_mst_enable_get(0, &enabled), 0);
    EXPECT_EQ(enabled, 1u);
    uint32_t inst = 0;
    EXPECT_EQ(drv_mstp_config_get(0, 10, &inst), 0);
    EXPECT_EQ(inst, 31u);
    EXPECT_EQ(drv_mstp_config_set(0, 10, 32), SOC_E_PARAM);
    EXPECT_EQ(drv_mstp_config_set(0, 10, 33), SOC_E_PARAM);
    // VLAN 4096 is one past the last id, 4095.
    EXPECT_EQ(drv_mstp_config_set(0, 4096, 1), SOC_E_PARAM);
    EXPECT_EQ(chip().vlan_mspt_id(10), 31u);
    EXPECT_EQ(drv_mstp_port_set(0, 32, 1, 5), SOC_E_PARAM);
    EXPECT_EQ(drv_mstp_port_get(0, 32, 1, &inst), SOC_E_PARAM);
    // With the multiple-tree mode off every VLAN reads instance 1.
    EXPECT_EQ(drv_mst_enable_set(0, 0), 0);
    EXPECT_EQ(drv_mstp_config_get(0, 10, &inst), 0);
    EXPECT_EQ(inst, 1u);
}

}  // namespace

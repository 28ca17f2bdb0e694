// PHY probe against the chip model: which driver and record each port gets
// from its identifier registers, the properties and the straps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/phy/phy_drivers.h"
#include "chip/phy/phyident.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/sysconf_os.h"
#include "tests/chip/model_fixture.h"

namespace {

using chiptest::ModelTest;
using sim::switchchip::PhyModel;

// Names go into props_ as set_prop makes them, and TearDown hands them back with a null value, so
// a property set in one case is not left for the next.
class PhyProbeTest : public ModelTest {
protected:
    void TearDown() override {
        // This runs before the base teardown, while the model is still there.
        for (const std::string& p : props_) chip_config_set(p.c_str(), nullptr);
        ModelTest::TearDown();
    }
    // A unit property, or a port's own one ("<name>_<port name>") for port >= 0.
    void set_prop(const char* name, const char* value, int port = -1) {
        // With port 3 the key is "phy_null_" plus that port's name. The name is read from the
        // unit's info, so the base SetUp must have run before a per-port property can be set.
        std::string key = name;
        if (port >= 0) key += std::string("_") + SOC_INFO(0).port_name[port];
        chip_config_set(key.c_str(), value);
        props_.push_back(key);
    }
    std::vector<std::string> props_;
    // The reference is to the live record, not a copy, so reading info() after another probe()
    // shows what that probe stored.
    const soc_phy_state_t& info(int port) { return soc_control[0]->phy[port]; }
    // A failed probe is a non-fatal failure, and d starts as null, so a comparison with an
    // expected driver fails too instead of reading a stale pointer.
    const phy_driver_t* probe(int port) {
        const phy_driver_t* d = nullptr;
        EXPECT_EQ(phy_port_probe(0, port, &d), SOC_E_NONE) << "port " << port;
        return d;
    }
};

TEST_F(PhyProbeTest, FastEthernetPortsGetThe522xDriver) {
    ASSERT_EQ(phy_probe_init(0), 0);
    // The range runs through port 24, which the port type bitmaps count as the CPU port; the probe
    // gives it the same driver and record as ports 0 to 23.
    for (int p = 0; p <= 24; p++) {
        EXPECT_EQ(probe(p), &phy_522xdrv_fe) << p;
        EXPECT_STREQ(info(p).phy_name, "BCM5324/FE") << p;
        EXPECT_EQ(info(p).phy_addr, p + 1);
        EXPECT_EQ(info(p).phy_addr_int, p + 1);
        EXPECT_EQ(info(p).phy_id0, 0x0143);
        // The mask drops the four revision bits, so 0xBC20 to 0xBC2F would pass.
        EXPECT_EQ(info(p).phy_id1 & 0xFFF0, 0xBC20);
        EXPECT_EQ(info(p).phy_flags, 0u);
        EXPECT_EQ(info(p).an_timeout, 250000u);
    }
    EXPECT_STREQ(phy_522xdrv_fe.drv_name, "Broadcom 522X 10/100 Fast Ethernet PHY Driver");
    // The board's gigabit ports carry 5482 combo PHYs.
    EXPECT_EQ(probe(25), &phy_546xdrv_ge);
    EXPECT_STREQ(info(25).phy_name, "BCM5482");
}

TEST_F(PhyProbeTest, AddressMapHoldsPortPlusOne) {
    ASSERT_EQ(phy_probe_init(0), 0);
    EXPECT_EQ(phy_addr_to_port(0, 0), -1);
    for (int a = 1; a <= 27; a++) EXPECT_EQ(phy_addr_to_port(0, a), a - 1) << a;
    for (int a = 28; a < 64; a++) EXPECT_EQ(phy_addr_to_port(0, a), -1) << a;
}

TEST_F(PhyProbeTest, SilentPhysFallBackToSerdesOrGenericDriver) {
    chip().set_ge_phy(26, PhyModel::Absent);
    chip().phy(3).set_model(PhyModel::Absent, 0);
    ASSERT_EQ(phy_probe_init(0), 0);

    EXPECT_EQ(probe(26), &phy_serdes_ge);
    EXPECT_STREQ(info(26).phy_name, "Serdes");
    // The exact value is compared, so an extra flag in the fallback record fails here just as a
    // lost one does.
    EXPECT_EQ(info(26).phy_flags, 0x202u);
    EXPECT_STREQ(phy_serdes_ge.drv_name, "Internal SERDES PHY Driver");

    EXPECT_EQ(probe(3), &phy_fe_drv);
    EXPECT_STREQ(info(3).phy_name, "Unknown");
    EXPECT_EQ(info(3).phy_id0, 0xFFFF);
    EXPECT_EQ(info(3).phy_id1, 0xFFFF);
    EXPECT_EQ(info(3).phy_flags, 0u);
}

TEST_F(PhyProbeTest, PhyEnableZeroGivesEveryPortTheNullDriver) {
    set_prop("phy_enable", "0");
    ASSERT_EQ(phy_probe_init(0), 0);
    // Null drivers do not change addressing: port 26 still has address 27.
    for (int p = 0; p <= 26; p++) {
        EXPECT_EQ(probe(p), &phy_null_drv) << p;
        EXPECT_STREQ(info(p).phy_name, "Null") << p;
        EXPECT_EQ(info(p).phy_addr, p + 1);
    }
}

TEST_F(PhyProbeTest, PhyNullForOnePort) {
    set_prop("phy_null", "1", 3);
    ASSERT_EQ(phy_probe_init(0), 0);
    EXPECT_EQ(probe(3), &phy_null_drv);
    EXPECT_STREQ(info(3).phy_name, "Null");
    EXPECT_EQ(probe(2), &phy_522xdrv_fe);
    EXPECT_EQ(probe(4), &phy_522xdrv_fe);
}

TEST_F(PhyProbeTest, TbiFlagFromPropertyOrStrap) {
    ASSERT_EQ(phy_probe_init(0), 0);
    // GIGA0_IFSEL (port 25) = 2, GIGA1_IFSEL (port 26) = 1.
    chip().set_reg("STRAP_STS", 0, (2u << 16) | (1u << 18));
    // The straps were written after phy_probe_init, so this passes because the port probe itself
    // takes them in. The register holds 0x20000 + 0x40000 = 0x60000: interface value 2 sets the
    // TBI flag for port 25, value 1 leaves it clear for port 26.
    probe(25);
    probe(26);
    EXPECT_EQ(info(25).phy_flags & PHY_FLAGS_TBI, PHY_FLAGS_TBI);
    EXPECT_EQ(info(26).phy_flags & PHY_FLAGS_TBI, 0u);

    set_prop("if_tbi", "1");
    set_prop("phy_autoneg_timeout", "40000", 5);
    ASSERT_EQ(phy_probe_init(0), 0);
    probe(5);
    probe(6);
    // if_tbi carries no port name and so reaches a 10/100 port too, while the time-out key names
    // port 5 and leaves port 6 at the default 250000.
    EXPECT_EQ(info(5).phy_flags, PHY_FLAGS_TBI);
    EXPECT_EQ(info(5).an_timeout, 40000u);
    EXPECT_EQ(info(6).an_timeout, 250000u);
}

TEST(PhyModelCode, IdentifierPairsToCodes) {
    struct Case {
        uint16_t id0, id1;
        uint32_t code;
    } cases[] = {
        {0x0143, 0xBC20, 7},   // BCM5324/FE
        {0x0143, 0xBC2F, 7},   // revision bits do not count
        {0x0143, 0xBCB1, 20},  // BCM5482
        {0x0020, 0x60C0, 15},  // BCM5461
        {0x0020, 0x60B0, 16},  // BCM5464
        {0x0020, 0x60E0, 13},  // BCM5421S
        {0x0143, 0xBC00, 6},   // BCM5248
        {0x0040, 0x61F0, 1},   // BCM5218
        {0x0143, 0xBE40, 34},  // BCM5348/FE
        {0x0020, 0x6030, 26},  // code without a probe row
        {0xFFFF, 0xFFFF, 0},
        {0x0000, 0x0000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(phy_model_code(c.id0, c.id1), c.code) << std::hex << c.id0 << "/" << c.id1;
    }
}

// The answer is 0 for any identifier pair, so the filler rows added below do not claim a port if a
// later probe walks the table.
int never_matches(int, int, const soc_phy_table_t*, uint16_t, uint16_t, soc_phy_state_t*) { return 0; }

TEST(PhyTable, AddStopsAtThirtyTwoRows) {
    // Static, so the row outlives the test should the table keep its address.
    static const soc_phy_table_t row = {never_matches, 99, "none", &phy_null_drv, 0};
    // A negative count means the table has not been built, which is possible here because this
    // test has no unit fixture to run a probe first.
    if (phy_table_count() < 0) phy_table_build();
    ASSERT_GE(phy_table_count(), 24);
    while (phy_table_count() < PHY_TABLE_MAX) ASSERT_EQ(phy_table_add(&row), 0);
    // A full table refuses the row and keeps its count. The ASSERT in the loop above matters as
    // well: if an add failed early, the count would stand still and the loop would not end.
    EXPECT_EQ(phy_table_add(&row), SOC_E_MEMORY);
    EXPECT_EQ(phy_table_count(), PHY_TABLE_MAX);
}

}  // namespace

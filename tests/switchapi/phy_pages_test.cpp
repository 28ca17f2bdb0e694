// Where the PHY drivers' register writes land on the chip, for every
// gigabit PHY the board can be fitted with: the whole switch API init and
// a few port settings run on a booted unit while the model reports every
// register write, and the writes made inside the PHY register service are
// checked against the page of the port they are for.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "chip/phy.h"
#include "sim/board.h"
#include "sim/switchchip/regmap.h"
#include "switchapi/port.h"
#include "tests/switchapi/family_fixture.h"

namespace {

using sim::switchchip::kFirstGePort;
using sim::switchchip::kNumPorts;

constexpr unsigned kPhyPageBase = 0x10;  // the PHY registers of port p: page 0x10 + p

struct PhyWrite {
    int port;  // the port the PHY address names
    uint8_t page, offset;
};

// The port a PHY register write on this thread is for; -2 outside one.
thread_local int t_phy_port = -2;

struct Log {
    std::mutex mu;
    std::vector<PhyWrite> writes;
};
Log g_log;
drv_services_t g_services{};
soc_driver_t g_driver{};
int (*g_real_miim_write)(int, uint8_t, uint8_t, uint16_t) = nullptr;

int watched_miim_write(int unit, uint8_t addr, uint8_t reg, uint16_t value) {
    t_phy_port = phy_addr_to_port(unit, addr);
    const int rv = g_real_miim_write(unit, addr, reg, value);
    t_phy_port = -2;
    return rv;
}

// A unit booted with the gigabit ports fitted as `--ge-phy ge_phy()` fits them.
class GePhyBootTest : public apitest::FamilyTest {
protected:
    virtual const char* ge_phy() const = 0;
    void SetUp() override {
        sim::switchchip::PhyModel model{};
        bool fibre = false;
        ASSERT_TRUE(sim::ge_phy_lookup(ge_phy(), &model, &fibre));
        for (unsigned p = kFirstGePort; p < kNumPorts; ++p) chip().set_ge_phy(p, model, 1, fibre);
        {
            std::lock_guard<std::mutex> g(g_log.mu);
            g_log.writes.clear();
        }
        chip().set_write_watch([](uint8_t page, uint8_t offset, unsigned) {
            if (t_phy_port == -2) return;
            std::lock_guard<std::mutex> g(g_log.mu);
            g_log.writes.push_back(PhyWrite{t_phy_port, page, offset});
        });
        FamilyTest::SetUp();
    }
    // The PHY register service is wrapped from the attach on, so the whole
    // boot is watched.
    void attached() override {
        g_services = *DRV_SERVICES(unit);
        g_real_miim_write = g_services.miim_write;
        g_services.miim_write = watched_miim_write;
        g_driver = *SOC_CONTROL(unit)->chip_driver;
        g_driver.services = &g_services;
        real_chip_driver_ = SOC_CONTROL(unit)->chip_driver;
        SOC_CONTROL(unit)->chip_driver = &g_driver;
    }
    void TearDown() override {
        chip().set_write_watch(nullptr);
        chiptest::with_clock_running([this] { bcm_linkscan_detach(unit); });
        if (real_chip_driver_ && SOC_CONTROL(unit)) SOC_CONTROL(unit)->chip_driver = real_chip_driver_;
        FamilyTest::TearDown();
    }
    std::vector<PhyWrite> writes() {
        std::lock_guard<std::mutex> g(g_log.mu);
        return g_log.writes;
    }
    const soc_driver_t* real_chip_driver_ = nullptr;
};

class PhyPagesTest : public GePhyBootTest, public ::testing::WithParamInterface<const char*> {
protected:
    const char* ge_phy() const override { return GetParam(); }
};

class SerdesBootTest : public GePhyBootTest {
protected:
    const char* ge_phy() const override { return "none"; }
};

TEST_P(PhyPagesTest, PhyWritesLandOnTheirPortsPageAndNeverOnASwitchRegister) {
    const uint64_t bg_sel = chip().reg("BG_SEL");
    fake_missing_mac_services();
    int rv = 0;
    chiptest::with_clock_running([&] {
        rv = bcm_init(unit);
        if (rv < 0) return;
        for (int port = int(kFirstGePort); port < int(kNumPorts); ++port) {
            EXPECT_EQ(bcm_port_enable_set(unit, port, 0), 0) << port;
            EXPECT_EQ(bcm_port_enable_set(unit, port, 1), 0) << port;
            EXPECT_EQ(bcm_port_autoneg_set(unit, port, 1), 0) << port;
        }
    });
    ASSERT_EQ(rv, 0);

    const std::vector<PhyWrite> log = writes();
    std::set<int> ports_written;
    for (const PhyWrite& w : log) {
        ASSERT_GE(w.port, 0) << "a PHY write for an address without a port";
        EXPECT_EQ(unsigned(w.page), kPhyPageBase + unsigned(w.port))
            << "PHY write for port " << w.port << " at offset " << unsigned(w.offset);
        EXPECT_LT(w.offset, 0x40u);
        ports_written.insert(w.port);
    }
    // Positive control: the drivers did write, to both gigabit PHYs.
    for (unsigned p = kFirstGePort; p < kNumPorts; ++p) EXPECT_TRUE(ports_written.count(int(p))) << p;

    // The switch keeps forwarding and its band-gap selection.
    EXPECT_EQ(chip().reg("SWMODE") & 0x2, 0x2u) << "SW_FWDG_EN";
    EXPECT_EQ(chip().reg("BG_SEL"), bg_sel);
}

// Without an external PHY the probe takes the port as the chip's SerDes, and
// its driver's set-up shows on the port's own PHY page.
TEST_F(SerdesBootTest, APortWithoutAnExternalPhyRunsOnItsSerdes) {
    fake_missing_mac_services();
    int rv = 0;
    chiptest::with_clock_running([&] { rv = bcm_init(unit); });
    ASSERT_EQ(rv, 0);
    for (unsigned p = kFirstGePort; p < kNumPorts; ++p) {
        EXPECT_EQ(SOC_CONTROL(unit)->phy[p].phy_flags & PHY_FLAGS_EXTERNAL_PHY, PHY_FLAGS_EXTERNAL_PHY) << p;
        EXPECT_STREQ(phy_port_name_get(unit, int(p)), "Serdes");
        EXPECT_EQ(chip().phy(p).peek(0x10), 0x0001) << "SerDes set-up of port " << p;
    }
}

// Every name --ge-phy accepts.
INSTANTIATE_TEST_SUITE_P(GePhy, PhyPagesTest,
                         ::testing::Values("5482", "5461", "5461S", "5464", "5464S", "5421S", "none"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string("phy_") + i.param;
                         });

}  // namespace

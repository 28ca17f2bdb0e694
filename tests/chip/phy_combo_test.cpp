// The gigabit combo PHY drivers (546X, 5421S) and the gigabit cable
// diagnostics against the chip model's combo PHYs: medium switching on
// the link poll, the settings each side takes or refuses, the 5421S fibre
// deglitch on the firmware clock, and cable faults per pair.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "chip/phy/phy_combo.h"
#include "chip/phy/phy_drivers.h"
#include "chip/phy/phyident.h"
#include "chip/port.h"
#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/sysconf_os.h"
#include "tests/chip/model_fixture.h"

namespace {

using chiptest::ModelTest;
using chiptest::with_clock_running;
using sim::switchchip::Cable;
using sim::switchchip::LinkPartner;
using sim::switchchip::PairState;
using sim::switchchip::Phy;
using sim::switchchip::PhyModel;
using sim::switchchip::kAb1000Full;

// Drives the two gigabit combo drivers and the gigabit cable test against a modelled PHY on one
// port. A test sets its configuration properties first, probes the port, places a link partner or
// cable on the model, then polls the driver. Results are judged from three sides: the driver's
// return values, its per-port state and flags, and the registers the model ends up holding. Medium
// changes arrive through a registered callback that fills a global list, which the set-up clears
// for each test. Properties set after the probe do not reach the settings the probe has already
// made.
constexpr int kPort = 25;

// Expected lists compare the whole history since SetUp, so an extra or repeated callback fails a
// test just as a missing one does.
std::vector<int> g_media;  // medium-status callbacks seen
// May hold references to a test's locals, so it has to be empty again before those locals go away;
// TearDown clears it as well for a test that stops early.
std::function<void()> g_on_medium;  // run inside each callback when set
// The medium is stored before the hook runs, so the hook already sees the new entry in g_media.
int record_medium(int, int, int medium, void*) {
    g_media.push_back(medium);
    if (g_on_medium) g_on_medium();
    return 0;
}

// Another thread's try for a port's PHY lock: 0 when it got it (and gave it
// back), -1 while someone holds it.
int try_phy_lock_elsewhere(int port) {
    // Starts at a value that is neither of the two documented answers, so a try that never ran
    // cannot pass for one.
    int rv = -2;
    // The medium callback can run on the thread that holds the lock, so the try is made from a
    // separate thread. The join makes rv complete before it is read.
    std::thread([&] {
        rv = sal_mutex_take(phy_port_lock(0, port), sal_mutex_NOWAIT);
        // Given back only after a successful take, and by the thread that took it; otherwise the
        // probing itself would leave the port locked.
        if (rv == 0) sal_mutex_give(phy_port_lock(0, port));
    }).join();
    return rv;
}

class ComboTest : public ModelTest {
protected:
    // The base set-up comes first because it provides the chip that the PHY layers are then
    // initialised on. The callback is registered last, after g_media is emptied.
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(phy_common_init(0), 0);
        ASSERT_EQ(phy_probe_init(0), 0);
        g_media.clear();
        ASSERT_EQ(phy_medium_status_register(0, kPort, record_medium, nullptr), 0);
    }
    // Undoes the set-up in reverse: hook and callback go first, then the properties and the
    // drivers' saved port state, and the chip model last. State left behind would leak into the
    // next test.
    void TearDown() override {
        g_on_medium = nullptr;
        phy_medium_status_unregister(0, kPort, record_medium, nullptr);
        // A name can be listed several times when a test sets it in a loop; clearing it again
        // changes nothing.
        for (const std::string& p : props_) chip_config_set(p.c_str(), nullptr);
        phy_combo_state_reset();
        phy_serdes_state_reset();
        ModelTest::TearDown();
    }
    // Records the name so TearDown can clear it. Call it before probe() for settings that the
    // driver reads while initialising.
    void set_prop(const char* name, const char* value) {
        chip_config_set(name, value);
        props_.push_back(name);
    }
    Phy& phy() { return chip().phy(kPort); }
    // Probes and initialises the gigabit port as port initialisation does.
    void probe() {
        int ok = 0;
        // A failed ASSERT inside the lambda leaves only the lambda, and one in this helper leaves
        // only the helper. The calling test goes on, so later failures may just follow from this
        // one.
        with_clock_running([&] { ASSERT_EQ(drv_port_probe(0, kPort, &ok), 0); });
        ASSERT_EQ(ok, 1);
    }
    // Hands back the raw code for tests that expect initialisation to refuse a setting, where
    // probe() would record a failure.
    int probe_rv() {
        int ok = 0, rv = 0;
        with_clock_running([&] { rv = drv_port_probe(0, kPort, &ok); });
        return rv;
    }
    uint32_t flags() { return soc_control[0]->phy[kPort].phy_flags; }
    // A 0x1C shadow as the model holds it (selects it, reads, restores nothing).
    uint16_t shadow(unsigned s) {
        // The shadow number goes into bits 14:10, for example 0x1F gives 0x7C00. Bit 15 stays
        // clear, which makes this a selection and not a write to the shadow.
        phy().write(0x1C, uint16_t(s << 10));
        return phy().peek(0x1C);
    }
    // Register of the copper or fibre bank of a 546X, the bank left as found.
    uint16_t bank_reg(bool fibre, unsigned reg) {
        const uint16_t mode = shadow(0x1F);
        // Bit 15 makes this a write. No shadow number is added, because the value read back must
        // already carry it: a mode of 0x7C00 becomes 0xFC01 for fibre and 0xFC00 for copper.
        phy().write(0x1C, uint16_t(0x8000 | (mode & ~1) | (fibre ? 1 : 0)));
        const uint16_t v = phy().peek(reg);
        phy().write(0x1C, uint16_t(0x8000 | mode));
        return v;
    }
    // Replaces the whole partner each time, so nothing from an earlier call remains. Gigabit full
    // duplex is added to the default abilities, and both_media stands for a partner on the two
    // sides at once.
    void partner(bool present, bool fibre, bool both = false) {
        LinkPartner lp;
        lp.present = present;
        lp.fibre = fibre;
        lp.both_media = both;
        lp.abilities |= kAb1000Full;
        chip().set_link_partner(kPort, lp);
    }
    // Calls the 546X driver directly and not through the port services. A result of -1 means that
    // the driver returned without writing the link.
    int poll546x() {
        int link = -1;
        with_clock_running([&] { EXPECT_EQ(phy_5464_link_get(0, kPort, &link), 0); });
        return link;
    }
    // The 5421S counterpart of poll546x(). It lets the clock run, so the deglitch test, which
    // steps time by hand, calls the driver itself.
    int poll5421s() {
        int link = -1;
        with_clock_running([&] { EXPECT_EQ(phy_5421S_link_get(0, kPort, &link), 0); });
        return link;
    }
    // Names of the properties set so far, emptied of effect in TearDown.
    std::vector<std::string> props_;
};

// ---- 546X --------------------------------------------------------------------

TEST_F(ComboTest, FibreCapable5482ComesUpFibrePreferred) {
    probe();
    EXPECT_EQ(drv_port_driver_get(0, kPort, 1), &phy_546xdrv_ge);
    phy5464_port_state_t* s = phy5464_state(0, kPort);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->automedium, 1);
    EXPECT_EQ(s->fiber_detect, -10);
    EXPECT_EQ(s->fiber.preferred, 1);
    EXPECT_EQ(s->copper.preferred, 0);
    EXPECT_EQ(flags() & (PHY_FLAGS_COPPER | PHY_FLAGS_FIBER), PHY_FLAGS_FIBER);
    // The mask keeps bit 8 and bits 4:0. The expected 0x0107 has bits 8, 2, 1 and 0 set and bits 4
    // and 3 clear.
    EXPECT_EQ(shadow(0x1E) & 0x011F, 0x0107);
    // Fibre configuration applied: 1000BASE-X full, both pauses, negotiating.
    EXPECT_EQ(bank_reg(true, 4), 0x00A0);
    EXPECT_EQ(bank_reg(true, 0) & 0x1000, 0x1000);
}

TEST_F(ComboTest, AutomediumSwitchReportsDownThenTheRealLink) {
    probe();
    // Copper energy, no fibre signal: the fibre-preferred port goes copper.
    partner(true, false);
    // The partner is present, yet this poll must return 0. A medium switch is reported as one
    // link-down so that users of the link see the change, and the next poll gives the true state.
    EXPECT_EQ(poll546x(), 0);
    EXPECT_EQ(flags() & (PHY_FLAGS_COPPER | PHY_FLAGS_FIBER | PHY_FLAGS_MEDIUM_CHANGE),
              PHY_FLAGS_COPPER | PHY_FLAGS_MEDIUM_CHANGE);
    EXPECT_EQ(g_media, std::vector<int>({SOC_PORT_MEDIUM_COPPER}));
    EXPECT_EQ(poll546x(), 1);
    // The change flag lives for one poll: the switching poll sets it and the following one clears
    // it.
    EXPECT_EQ(flags() & PHY_FLAGS_MEDIUM_CHANGE, 0u);
    EXPECT_EQ(poll546x(), 1);
    // A fibre signal appears: back to fibre, down once, then up.
    partner(true, true);
    EXPECT_EQ(poll546x(), 0);
    EXPECT_EQ(flags() & (PHY_FLAGS_COPPER | PHY_FLAGS_FIBER | PHY_FLAGS_MEDIUM_CHANGE),
              PHY_FLAGS_FIBER | PHY_FLAGS_MEDIUM_CHANGE);
    // The list now holds both switches in order, and the steady polls between them added nothing.
    EXPECT_EQ(g_media, std::vector<int>({SOC_PORT_MEDIUM_COPPER, SOC_PORT_MEDIUM_FIBER}));
    EXPECT_EQ(poll546x(), 1);
    int medium = 0;
    EXPECT_EQ(phy_5464_medium_status(0, kPort, &medium), 0);
    EXPECT_EQ(medium, SOC_PORT_MEDIUM_FIBER);
}

// Link scan polls through the port services while management threads
// configure the port: the poll's medium switch (bank selections, power-down
// of the other side, flags) runs whole under the port's PHY lock.
TEST_F(ComboTest, AMediumSwitchOnTheLinkPollRunsUnderThePortsPhyLock) {
    probe();
    partner(true, false);
    std::vector<int> tries;
    // Runs while the switch is in progress, so each entry tells whether another thread could have
    // got in at that moment.
    g_on_medium = [&] { tries.push_back(try_phy_lock_elsewhere(kPort)); };
    uint32_t link = 1;
    // Goes through the port services and not poll546x(), since it is the locking on that path that
    // is under test. Starting link at 1 shows that the 0 was really written.
    with_clock_running([&] { ASSERT_EQ(drv_port_status_get(0, kPort, DRV_PORT_STATUS_LINK_UP, &link), 0); });
    g_on_medium = nullptr;
    EXPECT_EQ(link, 0u) << "down once on the switch to copper";
    EXPECT_EQ(g_media, std::vector<int>({SOC_PORT_MEDIUM_COPPER}));
    // One entry means one switch, and -1 means that the lock was held during it.
    EXPECT_EQ(tries, std::vector<int>({-1})) << "held by the poll";
    EXPECT_EQ(try_phy_lock_elsewhere(kPort), 0) << "free once the poll returned";
}

TEST_F(ComboTest, CopperPreferredPortKeepsItsLinkPollAfterPoll) {
    set_prop("phy_fiber_pref", "0");
    probe();
    EXPECT_EQ(flags() & (PHY_FLAGS_COPPER | PHY_FLAGS_FIBER), PHY_FLAGS_COPPER);
    partner(true, false);
    // Each poll powers the idle fibre side and must leave the copper bank.
    for (int i = 0; i < 3; i++) EXPECT_EQ(poll546x(), 1) << "poll " << i;
    // The port was copper from the start, so no poll counts as a switch and no callback is due.
    EXPECT_TRUE(g_media.empty());
    // Bit 11 of the control register is power-down, so the unused fibre side is off while copper
    // carries the link.
    EXPECT_EQ(bank_reg(true, 0) & 0x0800, 0x0800);
}

TEST_F(ComboTest, EnableSetPowersBothSidesAndKeepsTheActiveBank) {
    set_prop("phy_fiber_pref", "0");
    probe();
    partner(true, false);
    ASSERT_EQ(poll546x(), 1);
    ASSERT_EQ(phy_5464_enable_set(0, kPort, 0), 0);
    // Both banks are checked because powering down only the active side would leave the other one
    // able to link.
    EXPECT_EQ(bank_reg(false, 0) & 0x0800, 0x0800);
    EXPECT_EQ(bank_reg(true, 0) & 0x0800, 0x0800);
    EXPECT_EQ(shadow(0x1F) & 0x0001, 0) << "copper bank selected again";
    int en = -1;
    ASSERT_EQ(phy_5464_enable_get(0, kPort, &en), 0);
    EXPECT_EQ(en, 0);
    // The partner is still there, so the link is lost through the power-down alone, and it returns
    // once the port is enabled again.
    EXPECT_EQ(poll546x(), 0);
    ASSERT_EQ(phy_5464_enable_set(0, kPort, 1), 0);
    EXPECT_EQ(bank_reg(false, 0) & 0x0800, 0);
    EXPECT_EQ(poll546x(), 1);
}

TEST_F(ComboTest, FibreSideSettingsOf5482) {
    probe();
    ASSERT_EQ(flags() & PHY_FLAGS_FIBER, PHY_FLAGS_FIBER);
    phy5464_port_state_t* s = phy5464_state(0, kPort);
    // Fibre runs full duplex only. The refusal must also leave the stored setting alone, which the
    // next check shows.
    EXPECT_EQ(phy_5464_duplex_set(0, kPort, 0), SOC_E_UNAVAIL);
    EXPECT_EQ(s->fiber.force_duplex, 1);
    // The code differs from the duplex refusal: an unsupported speed is a configuration error
    // here, not an unavailable feature.
    EXPECT_EQ(phy_5464_speed_set(0, kPort, 10), SOC_E_CONFIG);
    EXPECT_EQ(phy_5464_mdix_set(0, kPort, SOC_PORT_MDIX_XOVER), SOC_E_UNAVAIL);
    EXPECT_EQ(phy_5464_mdix_set(0, kPort, SOC_PORT_MDIX_NORMAL), 0);
    EXPECT_EQ(phy_5464_interface_set(0, kPort, SOC_PORT_IF_TBI), SOC_E_UNAVAIL);
    int pif = 0;
    ASSERT_EQ(phy_5464_interface_get(0, kPort, &pif), 0);
    // Still the interface in use before the refused TBI request.
    EXPECT_EQ(pif, SOC_PORT_IF_RGMII);
    // 100BASE-FX and back.
    ASSERT_EQ(phy_5464_speed_set(0, kPort, 100), 0);
    EXPECT_EQ(flags() & PHY_FLAGS_100FX, PHY_FLAGS_100FX);
    int speed = 0;
    uint32_t ability = 0;
    ASSERT_EQ(phy_5464_speed_get(0, kPort, &speed), 0);
    EXPECT_EQ(speed, 100);
    ASSERT_EQ(phy_5464_ability_get(0, kPort, &ability), 0);
    // Differs from the gigabit value 0x349C20 only in bit 3 (0x08), which is present just while
    // 100BASE-FX is selected.
    EXPECT_EQ(ability, 0x349C28u);
    ASSERT_EQ(phy_5464_speed_set(0, kPort, 1000), 0);
    EXPECT_EQ(flags() & PHY_FLAGS_100FX, 0u);
    ASSERT_EQ(phy_5464_ability_get(0, kPort, &ability), 0);
    EXPECT_EQ(ability, 0x349C20u);
    // Pause advertisement on the clause-37 page.
    struct {
        uint32_t mask;
        uint16_t reg4;
    } adv[] = {{0x20, 0x020}, {0x420, 0x120}, {0x820, 0x1A0}, {0xC20, 0x0A0}};
    // Mask 0x20 gives register bit 0x020. Adding 0x400 adds 0x100, adding 0x800 adds 0x180, and
    // both together add 0x080, so the pause bits do not map one to one: 0x820 becomes 0x1A0 but
    // 0xC20 becomes 0x0A0. Reading back must return the same mask.
    for (const auto& a : adv) {
        ASSERT_EQ(phy_5464_adv_local_set(0, kPort, a.mask), 0);
        EXPECT_EQ(bank_reg(true, 4), a.reg4) << a.mask;
        uint32_t got = 0;
        ASSERT_EQ(phy_5464_adv_local_get(0, kPort, &got), 0);
        EXPECT_EQ(got, a.mask);
    }
}

TEST_F(ComboTest, CopperCrossoverRefusedAt1000) {
    set_prop("phy_fiber_pref", "0");
    probe();
    partner(true, false);
    ASSERT_EQ(poll546x(), 1);
    int speed = 0;
    ASSERT_EQ(phy_5464_speed_get(0, kPort, &speed), 0);
    // The refusal below depends on the link running at 1000, so the test stops here if it does
    // not.
    ASSERT_EQ(speed, 1000);
    EXPECT_EQ(phy_5464_mdix_set(0, kPort, SOC_PORT_MDIX_XOVER), SOC_E_UNAVAIL);
    // A mode outside the known set is a parameter error, unlike a known mode that the present
    // speed rules out.
    EXPECT_EQ(phy_5464_mdix_set(0, kPort, 7), SOC_E_PARAM);
    int mode = -1;
    ASSERT_EQ(phy_5464_mdix_get(0, kPort, &mode), 0);
    // Neither refused call changed the mode.
    EXPECT_EQ(mode, SOC_PORT_MDIX_AUTO);
    EXPECT_EQ(phy_5464_mdix_get(0, kPort, nullptr), SOC_E_PARAM);
    ASSERT_EQ(phy_5464_mdix_set(0, kPort, SOC_PORT_MDIX_FORCE_AUTO), 0);
    EXPECT_EQ(phy5464_state(0, kPort)->copper.mdix, SOC_PORT_MDIX_FORCE_AUTO);
}

TEST_F(ComboTest, FibreDetectValuesCheckedAtInit) {
    struct {
        PhyModel model;
        bool fibre;
        const char* detect;
        int rv;
    } cases[] = {
        {PhyModel::Ge5482, true, "3", SOC_E_CONFIG},
        {PhyModel::Ge5482, true, "-4", 0},
        {PhyModel::Ge5464, false, "-2", SOC_E_CONFIG},
        {PhyModel::Ge5464, false, "4", 0},
        {PhyModel::Ge5464, false, "-10", 0},  // the default leaves the signal detect alone
    };
    // The accepted values depend on the model: the 5482 takes -4 but not 3, while the 5464 takes 4
    // but not -2. The PHY is replaced before each probe, so a refused case leaves nothing for the
    // next one.
    for (const auto& c : cases) {
        chip().set_ge_phy(kPort, c.model, 1, c.fibre);
        set_prop("phy_fiber_detect", c.detect);
        EXPECT_EQ(probe_rv(), c.rv) << c.detect;
    }
}

TEST_F(ComboTest, FibreSpeedOn5464) {
    chip().set_ge_phy(kPort, PhyModel::Ge5464, 1, false);
    // Here the property alone makes the port fibre, since the modelled PHY is set up without it.
    set_prop("phy_5464S", "1");
    ASSERT_EQ(probe_rv(), 0);
    ASSERT_EQ(flags() & PHY_FLAGS_FIBER, PHY_FLAGS_FIBER);
    // Unlike the 5482, this member has no 100 Mb/s fibre mode, and the stored forced speed stays
    // at 1000 after the refusal.
    EXPECT_EQ(phy_5464_speed_set(0, kPort, 100), SOC_E_FAIL);
    EXPECT_EQ(phy5464_state(0, kPort)->fiber.force_speed, 1000);
}

TEST_F(ComboTest, ClearingCopperPreferenceMakesFibrePreferred) {
    set_prop("phy_fiber_pref", "0");
    probe();
    partner(true, false);
    ASSERT_EQ(poll546x(), 1);
    phy_medium_config_t cfg{};
    // The current settings are read first so that only the two fields changed below differ when
    // the record is written back.
    ASSERT_EQ(phy_5464_medium_config_get(0, kPort, SOC_PORT_MEDIUM_COPPER, &cfg), 0);
    cfg.preferred = 0;
    cfg.autoneg_advert = 0xFFFF;
    with_clock_running([&] { ASSERT_EQ(phy_5464_medium_config_set(0, kPort, SOC_PORT_MEDIUM_COPPER, &cfg), 0); });
    EXPECT_EQ(phy5464_state(0, kPort)->fiber.preferred, 1);
    // The advertisement is cut to the supported bits: 0xFFFF is stored as 0xC3F, which is bits 11,
    // 10 and 5:0.
    EXPECT_EQ(phy5464_state(0, kPort)->copper.autoneg_advert, 0xC3Fu);
    EXPECT_EQ(phy_5464_medium_config_set(0, kPort, 3, &cfg), SOC_E_PARAM);
    EXPECT_EQ(phy_5464_medium_config_set(0, kPort, SOC_PORT_MEDIUM_FIBER, nullptr), SOC_E_PARAM);
}

// ---- 5421S --------------------------------------------------------------------

class Combo5421STest : public ComboTest {
protected:
    // Swaps the PHY on the port after the common set-up and before any probe, so that probe()
    // finds a 5421S.
    void SetUp() override {
        ComboTest::SetUp();
        chip().set_ge_phy(kPort, PhyModel::Ge5421S, 1, true);
    }
    // Looked up afresh on each call, so no pointer is kept across a probe.
    phy5421S_port_state_t* st() { return phy5421S_state(0, kPort); }
};

TEST_F(Combo5421STest, BothMediaWithFibrePreferredSelectFibre) {
    probe();
    EXPECT_EQ(drv_port_driver_get(0, kPort, 1), &phy_5421Sdrv_ge);
    partner(true, true, true);
    // Even the first choice of a medium counts as a change, so it is reported down once although
    // the partner is already there.
    EXPECT_EQ(poll5421s(), 0);
    EXPECT_EQ(st()->medium, SOC_PORT_MEDIUM_FIBER);
    EXPECT_EQ(flags() & (PHY_FLAGS_COPPER | PHY_FLAGS_FIBER), PHY_FLAGS_FIBER);
    // Bit 3 of shadow 0x05 follows the medium: set for fibre here and clear once copper is
    // selected below.
    EXPECT_EQ(shadow(0x05) & 0x0008, 0x0008);
    EXPECT_EQ(g_media, std::vector<int>({SOC_PORT_MEDIUM_FIBER}));
    EXPECT_EQ(poll5421s(), 1);
    // The copper partner alone: copper, down once, then up.
    partner(true, false);
    EXPECT_EQ(poll5421s(), 0);
    EXPECT_EQ(st()->medium, SOC_PORT_MEDIUM_COPPER);
    EXPECT_EQ(shadow(0x05) & 0x0008, 0);
    EXPECT_EQ(poll5421s(), 1);
}

TEST_F(Combo5421STest, FixedCopperWhenAutomediumOff) {
    set_prop("phy_automedium", "0");
    set_prop("phy_fiber_pref", "0");
    probe();
    partner(true, true);  // a fibre signal does not matter
    EXPECT_EQ(poll5421s(), 0);
    EXPECT_EQ(st()->medium, SOC_PORT_MEDIUM_COPPER);
    EXPECT_EQ(g_media, std::vector<int>({SOC_PORT_MEDIUM_COPPER}));
    // The partner is on fibre only, so the fixed copper side stays down after the change has been
    // reported.
    EXPECT_EQ(poll5421s(), 0);
}

TEST_F(Combo5421STest, FibreDeglitchOnTheFirmwareClock) {
    set_prop("phy_fiber_deglitch_usecs", "20000");
    probe();
    partner(true, true);
    // Polls without the running clock, because the test needs exact times. The medium is read
    // before the clock moves, so each result belongs to the time noted beside its call.
    auto poll_at = [&](bool signal) {
        partner(signal, true);
        int link = -1;
        EXPECT_EQ(phy_5421S_link_get(0, kPort, &link), 0);
        const int m = st()->medium;
        plat_clock_advance(1);  // 10 ms
        return m;
    };
    EXPECT_EQ(poll_at(true), SOC_PORT_MEDIUM_NONE);   // 0 ms
    EXPECT_EQ(poll_at(true), SOC_PORT_MEDIUM_NONE);   // 10 ms
    EXPECT_EQ(poll_at(false), SOC_PORT_MEDIUM_NONE);  // 20 ms: gone, interval restarts
    EXPECT_EQ(poll_at(true), SOC_PORT_MEDIUM_NONE);   // 30 ms
    EXPECT_EQ(poll_at(true), SOC_PORT_MEDIUM_NONE);   // 40 ms
    // 20000 microseconds are two ticks. The signal seen at 30 ms is only 10 ms old at 40 ms and
    // reaches 20 ms here; the first run, from 0 ms, was cut off at 20 ms.
    EXPECT_EQ(poll_at(true), SOC_PORT_MEDIUM_FIBER);  // 50 ms: lasted 20 ms
}

TEST_F(Combo5421STest, FibreSettingsTakeOrRefuse) {
    probe();
    partner(true, true);
    ASSERT_EQ(poll5421s(), 0);
    ASSERT_EQ(st()->medium, SOC_PORT_MEDIUM_FIBER);
    EXPECT_EQ(phy_5421S_duplex_set(0, kPort, 0), SOC_E_UNAVAIL);
    EXPECT_EQ(phy_5421S_speed_set(0, kPort, 100), SOC_E_CONFIG);
    EXPECT_EQ(phy_5421S_speed_set(0, kPort, 1000), 0);
    // Counted before the call, so the check below sees just the writes this one advertisement
    // change makes.
    const unsigned restarts = phy().write_count(0x0E);
    ASSERT_EQ(phy_5421S_adv_local_set(0, kPort, 0x420), 0);
    // On this PHY the pause bits are looked for in bits 14:11 of register 0x0B, where mask 0x420
    // must leave only bit 12.
    EXPECT_EQ(phy().peek(0x0B) & 0x7800, 0x1000);
    EXPECT_EQ(phy().write_count(0x0E), restarts + 1);
    uint32_t mode = 0;
    ASSERT_EQ(phy_5421S_adv_local_get(0, kPort, &mode), 0);
    EXPECT_EQ(mode, 0x420u);
    EXPECT_EQ(phy_5421S_mdix_set(0, kPort, SOC_PORT_MDIX_AUTO), SOC_E_UNAVAIL);
    // Negotiation off: the link follows the synchronisation alone.
    ASSERT_EQ(phy_5421S_autoneg_set(0, kPort, 0), 0);
    // With negotiation off there is no partner page to report, so the call refuses and does not
    // return an old value.
    EXPECT_EQ(phy_5421S_adv_remote_get(0, kPort, &mode), SOC_E_DISABLED);
    EXPECT_EQ(poll5421s(), 1);
    // A fibre link-down event leaves the PHY alone.
    const unsigned writes = phy().write_count(0);
    ASSERT_EQ(phy_5421S_linkdn_evt(0, kPort), 0);
    EXPECT_EQ(phy().write_count(0), writes);
}

TEST_F(Combo5421STest, FibreLinkWaitsForNegotiation) {
    probe();
    partner(true, true);
    ASSERT_EQ(poll5421s(), 0);
    partner(false, true);  // signal gone: no negotiation
    const unsigned restarts = phy().write_count(0x0E);
    int link = -1;
    // Without this the lost signal could make the poll choose another medium, and the fibre path
    // would not be the one tested.
    phy5421S_state(0, kPort)->automedium = 0;  // keep the fibre medium
    with_clock_running([&] { ASSERT_EQ(phy_5421S_link_get(0, kPort, &link), 0); });
    EXPECT_EQ(link, 0);
    // With no signal the poll must not restart negotiation, which would show as another write to
    // register 0x0E.
    EXPECT_EQ(phy().write_count(0x0E), restarts);
}

TEST_F(Combo5421STest, CopperCrossoverAndTbi) {
    set_prop("phy_fiber_pref", "0");
    probe();
    partner(true, false);
    ASSERT_EQ(poll5421s(), 0);
    ASSERT_EQ(poll5421s(), 1);
    // Only automatic crossover is taken on copper. Forced crossover is a parameter error, while
    // the two other modes are known but unavailable.
    EXPECT_EQ(phy_5421S_mdix_set(0, kPort, SOC_PORT_MDIX_XOVER), SOC_E_PARAM);
    EXPECT_EQ(phy_5421S_mdix_set(0, kPort, SOC_PORT_MDIX_NORMAL), SOC_E_UNAVAIL);
    EXPECT_EQ(phy_5421S_mdix_set(0, kPort, SOC_PORT_MDIX_FORCE_AUTO), SOC_E_UNAVAIL);
    EXPECT_EQ(phy_5421S_mdix_set(0, kPort, SOC_PORT_MDIX_AUTO), 0);
    // TBI: enable reads 0 and does not change.
    ASSERT_EQ(phy_5421S_interface_set(0, kPort, SOC_PORT_IF_TBI), 0);
    EXPECT_EQ(phy().peek(0x10) & 0x8000, 0x8000);
    int en = -1;
    ASSERT_EQ(phy_5421S_enable_get(0, kPort, &en), 0);
    EXPECT_EQ(en, 0);
    ASSERT_EQ(phy_5421S_enable_set(0, kPort, 0), 0);
    // The call succeeds but does nothing in TBI mode, so the disable flag must not appear.
    EXPECT_EQ(flags() & PHY_FLAGS_DISABLE, 0u);
    int pif = 0;
    ASSERT_EQ(phy_5421S_interface_get(0, kPort, &pif), 0);
    EXPECT_EQ(pif, SOC_PORT_IF_TBI);
    // Changes the driver's own permission directly. GMII is still accepted, but the way back to
    // TBI is closed.
    st()->tbi_allowed = 0;
    ASSERT_EQ(phy_5421S_interface_set(0, kPort, SOC_PORT_IF_GMII), 0);
    EXPECT_EQ(phy_5421S_interface_set(0, kPort, SOC_PORT_IF_TBI), SOC_E_UNAVAIL);
}

// ---- Gigabit cable diagnostics ----------------------------------------------------

Cable cable(unsigned length, std::array<PairState, 4> pairs, std::array<unsigned, 4> fault) {
    Cable c;
    c.length_m = length;
    c.pair = pairs;
    c.fault_m = fault;
    return c;
}

class CableDiagTest : public ComboTest {
protected:
    // Returns the driver's code unjudged, since it can be 0, a positive value or an error.
    int run(phy_cable_diag_t* r) {
        int rv = 0;
        with_clock_running([&] { rv = phy_5464_cable_diag(0, kPort, r); });
        return rv;
    }
};

TEST_F(CableDiagTest, SoftwareMethodReportsFaultAndLengthPerPair) {
    using PS = PairState;
    struct Case {
        const char* name;
        Cable cable;
        int state;
        std::array<int, 4> pair_state;
        // A good pair reports the cable's full length and a faulty one the distance to its fault,
        // so "open B" gives 60, 20, 60, 60. A pair of unknown state reports 0.
        std::array<int, 4> len;  // metres, +-1
    } cases[] = {
        {"good", cable(50, {PS::Ok, PS::Ok, PS::Ok, PS::Ok}, {}), 0, {0, 0, 0, 0}, {50, 50, 50, 50}},
        {"open B", cable(60, {PS::Ok, PS::Open, PS::Ok, PS::Ok}, {0, 20, 0, 0}), 1, {0, 1, 0, 0}, {60, 20, 60, 60}},
        {"short C", cable(60, {PS::Ok, PS::Ok, PS::Short, PS::Ok}, {0, 0, 35, 0}), 2, {0, 0, 2, 0}, {60, 60, 35, 60}},
        {"crosstalk A/B", cable(60, {PS::Crosstalk, PS::Crosstalk, PS::Ok, PS::Ok}, {12, 12, 0, 0}), 4,
         {4, 4, 0, 0}, {12, 12, 60, 60}},
        {"unknown D", cable(60, {PS::Ok, PS::Ok, PS::Ok, PS::Unknown}, {}), 5, {0, 0, 0, 5}, {60, 60, 60, 0}},
    };
    probe();
    for (const Case& c : cases) {
        chip().set_cable(kPort, c.cable);
        // Zeroed for each case, so a field the driver fails to fill cannot keep the previous
        // case's answer.
        phy_cable_diag_t r{};
        ASSERT_EQ(run(&r), 0) << c.name;
        EXPECT_EQ(r.npairs, 4) << c.name;
        EXPECT_EQ(r.state, c.state) << c.name;
        for (int p = 0; p < 4; p++) {
            EXPECT_EQ(r.pair_state[p], c.pair_state[p]) << c.name << " pair " << p;
            EXPECT_NEAR(r.pair_len[p], c.len[p], 1) << c.name << " pair " << p;
        }
    }
    // The closing set-up leaves the port as init did: fibre preferred.
    EXPECT_EQ(shadow(0x1E) & 0x011F, 0x0107);
}

TEST_F(CableDiagTest, SoftwareMethodWithTheLinkUpMeasuresTheRunningLink) {
    chip().set_ge_phy(kPort, PhyModel::Ge5464, 1, false);
    probe();
    chip().set_cable(kPort, cable(80, {}, {}));
    partner(true, false);
    ASSERT_EQ(poll546x(), 1);
    phy_cable_diag_t r{};
    // A running link makes the call return 1, not 0: the length comes from the live link and no
    // fault search is made.
    EXPECT_EQ(run(&r), 1);
    EXPECT_EQ(r.state, 0);
    for (int p = 0; p < 4; p++) EXPECT_NEAR(r.pair_len[p], 80, 1) << p;
}

TEST_F(CableDiagTest, HardwareMethod) {
    set_prop("cable_diag_hw", "1");
    probe();
    chip().set_cable(kPort, cable(60, {PairState::Ok, PairState::Open, PairState::Ok, PairState::Unknown}, {0, 20, 0, 0}));
    phy_cable_diag_t r{};
    ASSERT_EQ(run(&r), 0);
    // The hardware method uses its own code for an open pair, 3 where the software method gives 1.
    // The overall state is not simply the highest code, as pair 3 reports 5.
    EXPECT_EQ(r.state, 3);
    EXPECT_EQ(r.pair_state[1], 3);
    EXPECT_EQ(r.pair_state[3], 5);
    EXPECT_EQ(r.pair_len[1], 20);
    EXPECT_EQ(r.pair_len[0], 60);
    // An engine that never finishes times out.
    Cable bad = cable(60, {}, {});
    bad.test_valid = false;
    chip().set_cable(kPort, bad);
    EXPECT_EQ(run(&r), SOC_E_TIMEOUT);
}

TEST_F(CableDiagTest, RefusedWithoutRecordOrOnAnUnsupportedModel) {
    probe();
    EXPECT_EQ(phy_5464_cable_diag(0, kPort, nullptr), SOC_E_PARAM);
    chip().set_ge_phy(kPort, PhyModel::Ge5464, 1, false);
    ASSERT_EQ(probe_rv(), 0);
    set_prop("cable_diag_hw", "1");
    // Only the driver's record of the model changes; the modelled PHY is still a 5464. The refusal
    // therefore rests on that record.
    phy5464_state(0, kPort)->model = 0x0D;
    phy_cable_diag_t r{};
    EXPECT_EQ(run(&r), SOC_E_UNAVAIL);
}

}  // namespace

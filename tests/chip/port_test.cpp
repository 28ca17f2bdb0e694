// Port probe, port properties, port status and port security against the
// switch chip model; ports whose MAC matters get the recording MAC driver.
#include <gtest/gtest.h>

#include "chip/drv_services.h"
#include "chip/phy.h"
#include "chip/phy/phy_drivers.h"
#include "chip/port.h"
#include "chip/soc_error.h"
#include "tests/chip/unit_fixture.h"

namespace {

using unittest::g_mac;

// The tests share a pattern: probe_all binds a PHY and a MAC driver to the ports, then record_mac
// swaps one port's MAC for the recorder. From then on g_mac.calls lists what that MAC was asked,
// g_mac.answer sets its return code, and the PHY side still runs against the chip model.
class PortTest : public unittest::UnitTest {};

// A bitmap with one port's bit set; the set calls take such bitmaps OR-ed together, while the get
// calls take a port number.
constexpr soc_pbmp_t bit(int p) { return SOC_PBMP_PORT(p); }

TEST_F(PortTest, NothingAnswersBeforeTheProbe) {
    uint32_t v = 7;
    EXPECT_EQ(drv_port_status_get(0, 0, DRV_PORT_STATUS_INIT, &v), 0);
    // The initial 7 is overwritten, so the "not initialised" answer is a real 0. This status code
    // is the one a caller can ask at this stage without an error.
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(drv_port_status_get(0, 0, DRV_PORT_STATUS_PHY_DRV_NAME, &v), SOC_E_INIT);
    EXPECT_EQ(drv_port_advertise_set(0, 0, 0xf), SOC_E_INIT);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_PORT_ABILITY, &v), SOC_E_INIT);
    // No driver pair yet: the driver calls answer -4.
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_MAC_ENABLE, 1), SOC_E_PARAM);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_SPEED, &v), SOC_E_PARAM);
    EXPECT_EQ(drv_port_status_get(0, 3, DRV_PORT_STATUS_LINK_UP, &v), SOC_E_PARAM);
    EXPECT_EQ(v, 0u);
}

TEST_F(PortTest, ProbeGivesEveryPortItsDriversAndProgramsThePhy) {
    // The combo ports on their copper side, which these checks program.
    chip_config_set("phy_fiber_pref", "0");
    probe_all();
    uint32_t v = 0;
    EXPECT_EQ(drv_port_status_get(0, 0, DRV_PORT_STATUS_INIT, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_status_get(0, 0, DRV_PORT_STATUS_PHY_DRV_NAME, &v), 0);
    for (int p = 0; p < SOC_MAX_NUM_PORTS; p++) {
        const bool ge = p >= 25;
        // The last argument selects the driver, 1 for the PHY and 0 for the MAC, and the result is
        // cast without a check, so argument and cast must agree.
        auto* phyd = static_cast<const phy_driver_t*>(drv_port_driver_get(0, p, 1));
        auto* macd = static_cast<const mac_driver_t*>(drv_port_driver_get(0, p, 0));
        ASSERT_NE(phyd, nullptr);
        ASSERT_NE(macd, nullptr);
        // The chip's own 10/100 PHYs and the board's gigabit combo PHYs.
        EXPECT_EQ(phyd, ge ? &phy_546xdrv_ge : &phy_522xdrv_fe) << p;
        EXPECT_STREQ(macd->drv_name, ge ? "drv 10/100/1000Mb MAC Driver" : "drv 10/100mb MAC Driver") << p;
        EXPECT_EQ(soc_port_info[0][p].medium, 1) << p;
    }
    // Fast Ethernet: autonegotiation on (the restart bit clears itself),
    // 100 full, all four 10/100 abilities.
    EXPECT_EQ(phy_reg(3, 0), 0x3100);
    EXPECT_EQ(phy_reg(3, 4), 0x01E1);
    // Gigabit: 1000 half and full advertised, autonegotiation on, 1000 full.
    EXPECT_EQ(phy_reg(25, 9), 0x0700);  // with the repeater bit the combo driver sets
    EXPECT_EQ(phy_reg(25, 0), 0x1140);
    // Past the last port the lookup gives null, not an error code.
    EXPECT_EQ(drv_port_driver_get(0, 27, 1), nullptr);
}

TEST_F(PortTest, PhyRegistersMapToTheSwitchAddressSpace) {
    probe_all();
    uint16_t v = 0;
    // The MII address is the port number plus one, and the service turns it back into a port to
    // find the register page: 0x10 + 5 = 0x15, 0x10 + 26 = 0x2a.
    EXPECT_EQ(drv_miim_read(0, 6, 2, &v), 0);  // port 5, identifier
    EXPECT_EQ(v, 0x0143);
    EXPECT_EQ(drv_miim_write(0, 6, 4, 0x0061), 0);
    EXPECT_EQ(chip().reg_peek(0x15, 0x08), 0x0061u);  // page 0x10 + 5, offset 2 x 4
    EXPECT_EQ(drv_miim_write(0, 27, 4, 0x0041), 0);    // port 26 -> page 0x2a
    EXPECT_EQ(chip().reg_peek(0x2a, 0x08), 0x0041u);

    // No port at the address, a register beyond clause 22, an external PHY
    // on a fast-Ethernet port: -14 without any access.
    v = 0x5555;
    EXPECT_EQ(drv_miim_read(0, 0, 2, &v), SOC_E_RESOURCE);
    EXPECT_EQ(drv_miim_read(0, 64, 2, &v), SOC_E_RESOURCE);
    EXPECT_EQ(drv_miim_read(0, 6, 32, &v), SOC_E_RESOURCE);
    EXPECT_EQ(v, 0x5555);
    soc_control[0]->phy[5].phy_flags |= PHY_FLAGS_EXTERNAL_PHY;
    EXPECT_EQ(drv_miim_write(0, 6, 4, 0x01E1), SOC_E_RESOURCE);
    EXPECT_EQ(chip().reg_peek(0x15, 0x08), 0x0061u);

    // An external PHY (or the SerDes) of a gigabit port is reached on the
    // port's own page; its control register never lands on SWMODE.
    chip().set_reg("SWMODE", 0, 0x02);  // forwarding on
    // Forwarding is switched on first so that SWMODE has a known non-zero value. A PHY control
    // write of 0x1140 that went to the wrong page would change it.
    const uint64_t swmode = chip().reg("SWMODE");
    ASSERT_EQ(swmode, 0x02u);
    soc_control[0]->phy[26].phy_flags |= PHY_FLAGS_EXTERNAL_PHY;
    EXPECT_EQ(drv_miim_write(0, 27, 0, 0x1140), 0);
    EXPECT_EQ(chip().reg_peek(0x2a, 0x00), 0x1140u);
    EXPECT_EQ(chip().reg("SWMODE"), swmode);
    EXPECT_EQ(drv_miim_read(0, 27, 0, &v), 0);
    EXPECT_EQ(v, 0x1140);
}

TEST_F(PortTest, PhyPropertiesSetAndReadBack) {
    chip_config_set("phy_fiber_pref", "0");  // master/slave is a copper setting
    probe_all();
    uint32_t v = 0;
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_AUTONEG, 0), 0);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_AUTONEG, &v), 0);
    // Set takes 0 or 1, but get answers with a status code, so the two values must not be compared
    // directly.
    EXPECT_EQ(v, DRV_PORT_STATUS_AUTONEG_DISABLED);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_AUTONEG, 1), 0);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_AUTONEG, &v), 0);
    EXPECT_EQ(v, DRV_PORT_STATUS_AUTONEG_ENABLE);

    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_LOCAL_ADVERTISE, SOC_PM_100MB_FD | SOC_PM_10MB_FD), 0);
    // 100 full is 0x0100, 10 full 0x0040 and the selector 0x0001, together 0x0141.
    EXPECT_EQ(phy_reg(3, 4), 0x0141);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_LOCAL_ADVERTISE, &v), 0);
    EXPECT_EQ(v, uint32_t(SOC_PM_100MB_FD | SOC_PM_10MB_FD));
    EXPECT_EQ(drv_port_advertise_set(0, bit(4) | bit(5), 0x0f), 0);
    EXPECT_EQ(drv_port_advertise_get(0, 5, &v), 0);
    EXPECT_EQ(v, 0x0fu);
    // An empty bitmap is a success once the ports are probed; before the probe the same call
    // answers SOC_E_INIT.
    EXPECT_EQ(drv_port_advertise_set(0, 0, 0x0f), 0);

    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_PHY_LOOPBACK, 1), 0);
    EXPECT_EQ(phy_reg(3, 0) & 0x4000, 0x4000);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_PHY_LOOPBACK, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_PHY_LOOPBACK, 0), 0);

    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_INTERFACE, SOC_PORT_IF_MII), 0);
    // The fast-Ethernet port accepts MII and refuses TBI.
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_INTERFACE, SOC_PORT_IF_TBI), SOC_E_UNAVAIL);

    // Master/slave: the trace says "not support", the PHY is asked anyway.
    EXPECT_EQ(drv_port_set(0, bit(25), DRV_PORT_PROP_MS, SOC_PORT_MS_MASTER), 0);
    EXPECT_EQ(drv_port_get(0, 25, DRV_PORT_PROP_MS, &v), 0);
    EXPECT_EQ(v, uint32_t(SOC_PORT_MS_MASTER));
    // A 10/100 port has no master/slave role, and the query reports that as a value, not as an
    // error.
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_MS, &v), 0);
    EXPECT_EQ(v, uint32_t(SOC_PORT_MS_NONE));

    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_PHY_MEDIUM, &v), 0);
    EXPECT_EQ(v, uint32_t(SOC_PORT_MEDIUM_COPPER));
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_PHY_MDIX, SOC_PORT_MDIX_NORMAL), 0);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_PHY_MDIX, &v), 0);
    EXPECT_EQ(v, uint32_t(SOC_PORT_MDIX_NORMAL));
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_PHY_ABILITY, &v), 0);
    EXPECT_EQ(v & 0xf, 0xfu);
}

TEST_F(PortTest, MacPropertiesGoToTheMacDriver) {
    probe_all();
    // The recorder goes in after the probe, because the probe is what binds the port's MAC driver.
    record_mac(3);
    uint32_t v = 0;
    // Speed and duplex are passed as status codes, not as Mb/s or a flag. Code 4 and duplex 0 are
    // refused before a driver is called, which the empty call list proves.
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_SPEED, 4), SOC_E_PARAM);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_DUPLEX, 0), SOC_E_PARAM);
    EXPECT_TRUE(g_mac.calls.empty());

    // 1000 on a fast-Ethernet port with autonegotiation off: the PHY and
    // the MAC are both asked, the MAC's answer is the result.
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_AUTONEG, 0), 0);
    g_mac.answer[3] = SOC_E_FAIL;
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_SPEED, DRV_PORT_STATUS_SPEED_1G), SOC_E_FAIL);
    // The PHY register already holds 1000 although the call failed: the PHY is written even when
    // the MAC refuses, and nothing is rolled back.
    EXPECT_EQ(phy_reg(3, 0) & 0x2040, 0x0040);
    EXPECT_EQ(g_mac.calls.back(), "3:speed_set 1000");
    g_mac.answer.clear();
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_DUPLEX, DRV_PORT_STATUS_DUPLEX_HALF), 0);
    EXPECT_EQ(g_mac.calls.back(), "3:duplex_set 0");
    EXPECT_EQ(phy_reg(3, 0) & 0x0100, 0);

    g_mac.speed = 2500;
    v = 9;
    // The call succeeds without storing anything, so a caller should preset the variable to
    // recognise this case.
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_SPEED, &v), 0);
    EXPECT_EQ(v, 9u);  // nothing stored for a speed without a code
    g_mac.speed = 100;
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_SPEED, &v), 0);
    EXPECT_EQ(v, DRV_PORT_STATUS_SPEED_100M);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_DUPLEX, &v), 0);
    EXPECT_EQ(v, DRV_PORT_STATUS_DUPLEX_HALF);

    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_TX_PAUSE, 1), 0);
    // -1 marks the direction that stays as it is, which lets transmit and receive pause be set
    // separately through one MAC operation.
    EXPECT_EQ(g_mac.calls.back(), "3:pause_set 1 -1");
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_RX_PAUSE, 1), 0);
    EXPECT_EQ(g_mac.calls.back(), "3:pause_set -1 1");
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_RX_PAUSE, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_JAM, 0), 0);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_JAM, &v), 0);
    EXPECT_EQ(v, 0u);

    // ENABLE acts on the MAC and the PHY, MAC_ENABLE on the MAC alone. Reading ENABLE reports the
    // PHY side, so it still gives 0 after MAC_ENABLE has turned the MAC back on.
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_ENABLE, 0), 0);
    EXPECT_EQ(g_mac.calls.back(), "3:enable_set 0");
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_ENABLE, &v), 0);  // the PHY's disabled flag
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_MAC_ENABLE, 1), 0);
    EXPECT_EQ(g_mac.calls.back(), "3:enable_set 1");
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_ENABLE, &v), 0);
    EXPECT_EQ(v, 0u);  // the MAC enable leaves the PHY as it was

    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_MAC_LOOPBACK, 1), 0);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_MAC_LOOPBACK, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_FRAME_MAX, 1536), 0);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_FRAME_MAX, &v), 0);
    EXPECT_EQ(v, 1536u);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_INTERFACE, &v), 0);
    EXPECT_EQ(v, uint32_t(SOC_PORT_IF_MII));

    // Port ability: PHY ability AND (MAC ability OR the loopback bits).
    uint32_t phy_ab = 0;
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_PHY_ABILITY, &phy_ab), 0);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_PORT_ABILITY, &v), 0);
    // The loopback bits 0x300000 are added to the MAC side before the AND, so a loopback ability
    // of the PHY survives even if the MAC does not list it.
    EXPECT_EQ(v, phy_ab & (g_mac.ability | 0x300000u));
    // An unrecorded port's own MAC driver enables its transmit and receive.
    chip().set_reg("TH_PCTL", 4, 0x03);
    EXPECT_EQ(drv_port_set(0, bit(4), DRV_PORT_PROP_MAC_ENABLE, 1), 0);
    EXPECT_EQ(chip().reg("TH_PCTL", 4), 0x00u);
}

TEST_F(PortTest, BitmapLoopsAnswerTheLastPort) {
    probe_all();
    record_mac(3);
    record_mac(5);
    g_mac.answer[3] = SOC_E_FAIL;
    // Port 3 fails and port 5, the later one, succeeds, so the result is 0. With the failure moved
    // to port 5 the result is SOC_E_FAIL. A caller that needs each port's result has to set one
    // port at a time.
    EXPECT_EQ(drv_port_set(0, bit(3) | bit(5), DRV_PORT_PROP_MAC_ENABLE, 1), 0);
    EXPECT_EQ(g_mac.calls.size(), 2u);  // port 3's error does not stop the walk
    g_mac.answer.clear();
    g_mac.answer[5] = SOC_E_FAIL;
    EXPECT_EQ(drv_port_set(0, bit(3) | bit(5), DRV_PORT_PROP_MAC_ENABLE, 1), SOC_E_FAIL);
    g_mac.calls.clear();
    // Bit 40 lies beyond the last port and is skipped silently, as is an empty bitmap. The cast
    // comes before the shift because a plain int could not hold bit 40. The single-port calls
    // below do refuse a bad port number.
    EXPECT_EQ(drv_port_set(0, soc_pbmp_t(1) << 40, DRV_PORT_PROP_MAC_ENABLE, 1), 0);
    EXPECT_EQ(drv_port_set(0, 0, DRV_PORT_PROP_SPEED, 2), 0);
    EXPECT_TRUE(g_mac.calls.empty());
    uint32_t v = 0;
    EXPECT_EQ(drv_port_get(0, 27, DRV_PORT_PROP_SPEED, &v), SOC_E_PORT);
    EXPECT_EQ(drv_port_get(0, -1, DRV_PORT_PROP_SPEED, &v), SOC_E_PORT);
    EXPECT_EQ(drv_port_status_get(0, 27, DRV_PORT_STATUS_LINK_UP, &v), SOC_E_PORT);
}

TEST_F(PortTest, RefusedCodes) {
    probe_all();
    uint32_t v = 0;
    // A row pairs a property code with the errors expected from set and get. The value 1 excludes
    // a direction because it works or has its own test; the three calls after the loop cover such
    // codes.
    struct Case {
        uint32_t code;
        int set_rv;  // 1: not asked
        int get_rv;
    };
    const Case cases[] = {
        {0, SOC_E_PARAM, SOC_E_PARAM},
        {DRV_PORT_PROP_REMOTE_ADVERTISE, SOC_E_PARAM, 1},
        {DRV_PORT_PROP_PORT_ABILITY, SOC_E_PARAM, 1},
        {DRV_PORT_PROP_MAC_ABILITY, SOC_E_PARAM, 1},
        {DRV_PORT_PROP_PHY_ABILITY, SOC_E_PARAM, 1},
        {DRV_PORT_PROP_MAC_ENABLE, 1, SOC_E_PARAM},
        {DRV_PORT_PROP_ENABLE_RESERVED, SOC_E_UNAVAIL, SOC_E_UNAVAIL},
        {DRV_PORT_PROP_RESTART_AUTONEG, 1, SOC_E_UNAVAIL},
        {DRV_PORT_PROP_PHY_MEDIUM, SOC_E_UNAVAIL, 1},
        {DRV_PORT_PROP_PHY_MDIX_STATUS, SOC_E_UNAVAIL, 1},
        {DRV_PORT_PROP_SEC_MAC_MODE_EXTEND, SOC_E_PARAM, SOC_E_PARAM},
        {DRV_PORT_PROP_SEC_MAC_MODE_SIMPLIFY, SOC_E_PARAM, SOC_E_PARAM},
        {DRV_PORT_PROP_PHY_LINKUP_EVT, 1, SOC_E_PARAM},
        {DRV_PORT_PROP_PHY_LINKDN_EVT, 1, SOC_E_PARAM},
        {DRV_PORT_PROP_PHY_RESET, 1, SOC_E_PARAM},
        {DRV_PORT_PROP_PHY_CABLE_DIAG, SOC_E_PARAM, 1},
        {DRV_PORT_PROP_PHY_LINKCHANGE, SOC_E_PARAM, SOC_E_UNAVAIL},
        {DRV_PORT_PROP_PAUSE_FRAME_BYPASS_RX, SOC_E_PARAM, SOC_E_PARAM},
        {DRV_PORT_PROP_PAUSE_FRAME_BYPASS_TX, SOC_E_PARAM, SOC_E_PARAM},
        {DRV_PORT_PROP_DTAG_ISP_PORT, SOC_E_UNAVAIL, SOC_E_UNAVAIL},
        {DRV_PORT_PROP_DTAG_TPID, SOC_E_UNAVAIL, SOC_E_UNAVAIL},
        {DRV_PORT_PROP_MAC_BASE_VLAN, SOC_E_UNAVAIL, SOC_E_UNAVAIL},
        {54, SOC_E_PARAM, SOC_E_PARAM},
        {1000, SOC_E_PARAM, SOC_E_PARAM},
    };
    for (const Case& c : cases) {
        if (c.set_rv != 1) {
            EXPECT_EQ(drv_port_set(0, bit(3), c.code, 1), c.set_rv) << "set " << c.code;
        }
        if (c.get_rv != 1) {
            // The code is added to the message because the rows share this line.
            EXPECT_EQ(drv_port_get(0, 3, c.code, &v), c.get_rv) << "get " << c.code;
        }
    }
    // Link events and PHY reset are carried out.
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_PHY_LINKDN_EVT, 0), 0);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_PHY_RESET, 0), 0);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_RESTART_AUTONEG, 0), 0);
}

TEST_F(PortTest, UnitWideRegisterProperties) {
    probe_all();
    const soc_pbmp_t all = SOC_INFO(0).all.bitmap;
    uint32_t v = 0;
    // Interframe gap: only with every port, one shared field.
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_IPG_FE, 90), 0);
    EXPECT_EQ(chip().reg("SWMODE") & 0x30, 0u);
    EXPECT_EQ(drv_port_set(0, all, DRV_PORT_PROP_IPG_FE, 90), 0);
    EXPECT_EQ(chip().reg("SWMODE") & 0x30, 0x20u);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_IPG_FE, &v), 0);
    // The field knows a few gap sizes, and a request is rounded by port type: 90 becomes 92 for
    // fast Ethernet and 96 for gigabit. As both types share the field, the gigabit setting also
    // changes what the fast-Ethernet query returns.
    EXPECT_EQ(v, 92u);
    EXPECT_EQ(drv_port_set(0, all, DRV_PORT_PROP_IPG_GE, 90), 0);
    EXPECT_EQ(drv_port_get(0, 25, DRV_PORT_PROP_IPG_GE, &v), 0);
    EXPECT_EQ(v, 96u);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_IPG_FE, &v), 0);
    EXPECT_EQ(v, 96u);
    EXPECT_EQ(drv_port_set(0, all, DRV_PORT_PROP_IPG_FE, 84), 0);
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_IPG_FE, &v), 0);
    EXPECT_EQ(v, 84u);

    // A non-zero value counts as on, so 5 reads back as 1.
    EXPECT_EQ(drv_port_set(0, all, DRV_PORT_PROP_BPDU_RX, 5), 0);
    EXPECT_EQ(chip().reg("GMNGCFG") & 0x2, 0x2u);
    EXPECT_EQ(drv_port_get(0, 0, DRV_PORT_PROP_BPDU_RX, &v), 0);
    EXPECT_EQ(v, 1u);

    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_INGRESS_VLAN_CHK, 2), 0);
    // The mode sits in two bits from bit 6, and 2 << 6 = 0x80. Mode 4 would not fit and is
    // refused. The value set through port 3 is read back through port 9, since the field belongs
    // to the whole unit.
    EXPECT_EQ(chip().reg("VLAN_CTRL4") & 0xc0, 0x80u);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_INGRESS_VLAN_CHK, 4), SOC_E_PARAM);
    EXPECT_EQ(drv_port_get(0, 9, DRV_PORT_PROP_INGRESS_VLAN_CHK, &v), 0);
    EXPECT_EQ(v, 2u);

    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_DTAG_MODE, 1), 0);
    EXPECT_EQ(chip().reg("VLAN_CTRL4") & 0x2, 0x2u);
    EXPECT_EQ(drv_port_get(0, 7, DRV_PORT_PROP_DTAG_MODE, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_DTAG_MODE, 2), SOC_E_PARAM);
}

TEST_F(PortTest, SecurityModes) {
    probe_all();
    uint32_t v = 0;
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM, 10), 0);
    // Port 3's three-bit mode field starts at bit 9. Mode 6 limits the number of learned
    // addresses, and the limit goes to the port's own PORT_MAX_LEARN.
    EXPECT_EQ((chip().reg("MAC_SEC_CON0") >> 9) & 7, 6u);
    EXPECT_EQ(chip().reg("PORT_MAX_LEARN", 3), 10u);
    EXPECT_EQ(chip().reg("MAC_SEC_CON4") & 0xffffff, 0u);  // the pulse ends at 0
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM, &v), 0);
    EXPECT_EQ(v, 10u);
    // Asking for a mode the port is not in succeeds and stores nothing, so the caller's preset
    // value is the sign that the mode is off.
    v = 77;
    EXPECT_EQ(drv_port_get(0, 3, DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT, &v), 0);
    EXPECT_EQ(v, 77u);  // another mode: the value stays

    // The value 0 does not switch this mode off: choosing the property selects the mode, and
    // DRV_PORT_PROP_SEC_MODE_NONE is the way out. Leaving the counted mode also puts the learn
    // limit back to 0x1fff.
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_SEC_MODE_STATIC_REJECT, 0), 0);
    EXPECT_EQ((chip().reg("MAC_SEC_CON0") >> 9) & 7, 5u);
    EXPECT_EQ(chip().reg("PORT_MAX_LEARN", 3), 0x1fffu);
    EXPECT_EQ(drv_port_set(0, bit(20), DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT, 0), 0);
    EXPECT_EQ((chip().reg("MAC_SEC_CON1") >> 12) & 7, 4u);
    v = 0;
    EXPECT_EQ(drv_port_get(0, 20, DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_SEC_MODE_NONE, 0), 0);
    EXPECT_EQ((chip().reg("MAC_SEC_CON0") >> 9) & 7, 0u);

    // Port 24 is refused by the security modes. So is a limit of 8192, one more than 0x1fff =
    // 8191, and the old limit stays.
    EXPECT_EQ(drv_port_set(0, bit(24), DRV_PORT_PROP_SEC_MODE_NONE, 0), SOC_E_PARAM);
    EXPECT_EQ(drv_port_set(0, bit(3), DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM, 8192), SOC_E_PARAM);
    EXPECT_EQ(chip().reg("PORT_MAX_LEARN", 3), 0x1fffu);
}

TEST_F(PortTest, EnablesAndDot1x) {
    probe_all();
    uint32_t v = 0;
    EXPECT_EQ(drv_port_set(0, bit(25), DRV_PORT_PROP_ENABLE_TX, 0), 0);
    // The bits are disables: turning transmit off sets 0x2, while the receive bit 0x1 stays clear
    // and reads back as enabled.
    EXPECT_EQ(chip().reg("G_PCTL", 25) & 0x3, 0x2u);
    EXPECT_EQ(drv_port_get(0, 25, DRV_PORT_PROP_ENABLE_TX, &v), 0);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(drv_port_get(0, 25, DRV_PORT_PROP_ENABLE_RX, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_set(0, bit(24), DRV_PORT_PROP_ENABLE_TX, 0), SOC_E_PARAM);

    chip().set_reg("TH_PCTL", 4, 0xa3);
    EXPECT_EQ(drv_port_set(0, bit(4), DRV_PORT_PROP_ENABLE_TXRX, 1), 0);
    // The upper bits 0xa0 must survive, so the driver has to change the two enable bits by
    // read-modify-write.
    EXPECT_EQ(chip().reg("TH_PCTL", 4), 0xa0u);
    EXPECT_EQ(drv_port_get(0, 4, DRV_PORT_PROP_ENABLE_TXRX, &v), 0);
    EXPECT_EQ(v, 1u);

    // Port 6's bit is set beforehand. Turning port 5 on and port 6 off must leave 0x20, which
    // shows that each call changes its own bit and keeps the rest.
    chip().set_reg("VLAN_CTRL3", 0, 0x40);
    EXPECT_EQ(drv_port_set(0, bit(5), DRV_PORT_PROP_ENABLE_DROP_NON1Q, 1), 0);
    EXPECT_EQ(drv_port_set(0, bit(6), DRV_PORT_PROP_ENABLE_DROP_NON1Q, 0), 0);
    EXPECT_EQ(chip().reg("VLAN_CTRL3"), 0x20u);
    EXPECT_EQ(drv_port_get(0, 5, DRV_PORT_PROP_ENABLE_DROP_NON1Q, &v), 0);
    EXPECT_EQ(v, 1u);

    EXPECT_EQ(drv_port_set(0, bit(3) | bit(7), DRV_PORT_PROP_802_1X_MODE, 1), 0);
    EXPECT_EQ(drv_port_set(0, bit(7), DRV_PORT_PROP_802_1X_BLK_RX, 1), 0);
    // After the shift by 49, bit 0 is the receive block and the mode starts at bit 1. Port 3 has
    // mode 1 alone, giving 0x2; port 7 has both, giving 0x3, so the second call kept the mode.
    EXPECT_EQ(chip().reg("PORT_EAP_CON", 3) >> 49, 0x2u);
    EXPECT_EQ(chip().reg("PORT_EAP_CON", 7) >> 49, 0x3u);
    EXPECT_EQ(drv_port_get(0, 7, DRV_PORT_PROP_802_1X_BLK_RX, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_get(0, 5, DRV_PORT_PROP_802_1X_MODE, &v), 0);
    EXPECT_EQ(v, 0u);
}

TEST_F(PortTest, LinkSpeedAndDuplexFollowThePhy) {
    probe_all();
    uint32_t v = 9;
    EXPECT_EQ(drv_port_status_get(0, 3, DRV_PORT_STATUS_LINK_UP, &v), 0);
    EXPECT_EQ(v, 0u);

    // The arguments after the port are link, speed in Mb/s and full duplex; the status calls
    // translate speed and duplex into their own codes.
    chip().set_link(3, true, 100, true);
    EXPECT_EQ(drv_port_status_get(0, 3, DRV_PORT_STATUS_LINK_UP, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_status_get(0, 3, DRV_PORT_STATUS_LINK_SPEED, &v), 0);
    EXPECT_EQ(v, DRV_PORT_STATUS_SPEED_100M);
    EXPECT_EQ(drv_port_status_get(0, 3, DRV_PORT_STATUS_LINK_DUPLEX, &v), 0);
    EXPECT_EQ(v, DRV_PORT_STATUS_DUPLEX_FULL);

    chip().set_link(3, true, 10, false);
    EXPECT_EQ(drv_port_status_get(0, 3, DRV_PORT_STATUS_LINK_UP, &v), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(drv_port_status_get(0, 3, DRV_PORT_STATUS_LINK_SPEED, &v), 0);
    EXPECT_EQ(v, DRV_PORT_STATUS_SPEED_10M);
    EXPECT_EQ(drv_port_status_get(0, 3, DRV_PORT_STATUS_LINK_DUPLEX, &v), 0);
    EXPECT_EQ(v, DRV_PORT_STATUS_DUPLEX_HALF);

    // The MAC follows what the PHY negotiated.
    record_mac(3);
    EXPECT_EQ(drv_port_sw_mac_update(0, bit(3)), 0);
    // The PHY's 10 half is passed on as plain numbers, speed first and then duplex, with no other
    // MAC call.
    ASSERT_EQ(g_mac.calls.size(), 2u);
    EXPECT_EQ(g_mac.calls[0], "3:speed_set 10");
    EXPECT_EQ(g_mac.calls[1], "3:duplex_set 0");

    chip().set_link(3, false);
    EXPECT_EQ(drv_port_status_get(0, 3, DRV_PORT_STATUS_LINK_UP, &v), 0);
    EXPECT_EQ(v, 0u);

    // A port in PHY loopback: the switch's link status register answers.
    EXPECT_EQ(drv_port_set(0, bit(4), DRV_PORT_PROP_PHY_LOOPBACK, 1), 0);
    chip().set_reg("LNKSTS", 0, 0);
    EXPECT_EQ(drv_port_status_get(0, 4, DRV_PORT_STATUS_LINK_UP, &v), 0);
    // The expected value is read from the register and not fixed, so the check is that the answer
    // equals port 4's bit there, whatever the model shows in it.
    EXPECT_EQ(v, (chip().reg("LNKSTS") >> 4) & 1);

    EXPECT_EQ(drv_port_status_get(0, 3, 5, &v), SOC_E_PARAM);
}

TEST_F(PortTest, PortBitmapsByType) {
    soc_pbmp_t b = 0;
    const std::pair<uint32_t, soc_pbmp_t> cases[] = {
        {DRV_PORT_TYPE_10_100, 0xffffff}, {DRV_PORT_TYPE_G, 0x6000000}, {DRV_PORT_TYPE_XG, 0},
        {DRV_PORT_TYPE_CPU, 0x1000000},   {DRV_PORT_TYPE_ALL, 0x7ffffff},
    };
    // The bitmaps fit together: ports 0 to 23 are 10/100, 24 is the CPU port, 25 and 26 are
    // gigabit, and their union is 0x7ffffff. A type with no ports gives an empty bitmap and still
    // succeeds.
    for (auto [type, want] : cases) {
        EXPECT_EQ(drv_port_bitmap_get(0, type, &b), 0);
        EXPECT_EQ(b, want) << type;
    }
    b = 0x1234;
    // An unknown type also answers 0 but leaves b alone, so the return code does not reveal it.
    EXPECT_EQ(drv_port_bitmap_get(0, 7, &b), 0);
    EXPECT_EQ(b, 0x1234u);
}

TEST_F(PortTest, MacUpdateStopsAtAMissingOperation) {
    probe_all();
    // A copy, so that removing the operation does not alter the shared driver table; static,
    // because the port record still points to it when the test body ends.
    static phy_driver_t no_speed = phy_fe_drv;
    no_speed.pd_speed_get = nullptr;
    soc_port_info[0][3].p_phy = &no_speed;
    record_mac(3);
    record_mac(5);
    // Unlike the property loops, this walk stops at the first error: port 5 is not reached, and
    // port 3's MAC gets no call either, as its speed could not be read.
    EXPECT_EQ(drv_port_sw_mac_update(0, bit(3) | bit(5)), SOC_E_UNAVAIL);
    EXPECT_TRUE(g_mac.calls.empty());
}

}  // namespace

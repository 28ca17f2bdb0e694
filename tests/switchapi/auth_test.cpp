// Port authentication against the chip model: modes and what they program,
// authorised addresses in the chip's secure table, transmit control, the
// link-down fall-back and the family's life cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "switchapi/auth.h"
#include "switchapi/link.h"
#include "tests/switchapi/family_fixture.h"

namespace {

using apitest::FamilyTest;

// Drives the port authentication calls and checks each result at two levels: the arguments that
// reach the driver services, and the state the chip model ends up in. The rec_ functions log a
// call and then pass it to the real driver function, so both views come from one run. AuthTest
// swaps them in after the base fixture is up and puts the old driver back before that is torn
// down. Tests call init() before the operations they examine, except those about initialisation
// itself. Link changes are injected by calling the family's handler directly.
constexpr uint64_t EAP_EN = 1ull << 50, EAP_BLK = 1ull << 49;
constexpr uint64_t MITX_DIS = 0x02;

struct SecCall {
    soc_pbmp_t bmp;
    uint32_t state, mask;
};
// Shared by the recording functions, which are plain function pointers and cannot reach the
// fixture. The entries are in call order and include calls that failed.
struct Calls {
    std::vector<SecCall> security;
    std::vector<std::pair<soc_pbmp_t, uint32_t>> prop17;
    std::vector<uint32_t> mac_types;
    int security_rv = 0;  // non-zero: the security service fails with it
};
Calls calls;

int rec_security_set(int unit, soc_pbmp_t bmp, uint32_t state, uint32_t mask) {
    calls.security.push_back({bmp, state, mask});
    // The call is logged before the forced failure returns, and the real driver is not reached, so
    // the chip model keeps its previous state.
    if (calls.security_rv) return calls.security_rv;
    return drv_security_set(unit, bmp, state, mask);
}
int rec_prop17_set(int unit, soc_pbmp_t bmp, uint32_t v) {
    calls.prop17.push_back({bmp, v});
    return drv_port_prop17_set(unit, bmp, v);
}
int rec_mac_set(int unit, soc_pbmp_t bmp, uint32_t type, uint8_t* mac, uint32_t value) {
    calls.mac_types.push_back(type);
    return drv_mac_set(unit, bmp, type, mac, value);
}

struct CbCall {
    void* cookie;
    int unit, port, reason;
};
std::vector<CbCall> cb_calls;
void unauth_cb(void* cookie, int unit, int port, int reason) { cb_calls.push_back({cookie, unit, port, reason}); }

class AuthTest : public FamilyTest {
protected:
    void SetUp() override {
        FamilyTest::SetUp();
        // A skip or fatal failure in the base returns here without ending this function, and the
        // unit may not exist then. saved_driver_ stays null, which tells TearDown that nothing was
        // swapped.
        if (IsSkipped() || HasFatalFailure()) return;
        bcm_robo_auth_reset();
        // The family registers its link handler at init.
        ASSERT_EQ(bcm_linkscan_init(unit), 0);
        calls = Calls{};
        cb_calls.clear();
        // Copies the table the unit uses now, including what the base fixture put there, so that
        // just these three services change.
        rec_services_ = *DRV_SERVICES(unit);
        rec_services_.security_set = rec_security_set;
        rec_services_.port_prop17_set = rec_prop17_set;
        rec_services_.mac_set = rec_mac_set;
        rec_driver_ = *SOC_CONTROL(unit)->chip_driver;
        rec_driver_.services = &rec_services_;
        saved_driver_ = SOC_CONTROL(unit)->chip_driver;
        SOC_CONTROL(unit)->chip_driver = &rec_driver_;
    }
    void TearDown() override {
        // The recording driver is a member of this object, so the unit must stop pointing at it
        // before the object is destroyed.
        if (saved_driver_) SOC_CONTROL(unit)->chip_driver = saved_driver_;
        bcm_linkscan_detach(unit);
        bcm_robo_auth_reset();
        FamilyTest::TearDown();
    }
    void init() {
        ASSERT_EQ(bcm_auth_init(unit), 0);
        // Forgets what init itself sent to the driver, so that a test counts its own calls alone.
        // A test that wants to see those calls has to use bcm_auth_init directly.
        calls = Calls{};
    }
    uint32_t mode(int port) {
        // A value that no test sets as a mode, so a get that leaves m unwritten cannot pass for a
        // real mode.
        uint32_t m = 0xDEAD;
        EXPECT_EQ(bcm_auth_mode_get(unit, port, &m), 0) << port;
        return m;
    }
    uint64_t eap(unsigned port) { return chip().reg("PORT_EAP_CON", port) & (EAP_EN | EAP_BLK); }
    // Ports below 24 and the gigabit ports keep the transmit-disable bit in different registers.
    bool tx_off(unsigned port) { return (chip().reg(port < 24 ? "TH_PCTL" : "G_PCTL", port) & MITX_DIS) != 0; }
    // Whether the chip's secure-address table holds `mac` for `port`.
    bool secure(unsigned port, const bcm_mac_t mac) {
        // Packs the address with its first byte highest, as the table stores it: 00:10:18:00:00:01
        // becomes 0x001018000001.
        uint64_t m = 0;
        for (int i = 0; i < 6; i++) m = m << 8 | mac[i];
        for (unsigned i = 0; i < 24; i++) {
            // Each port has 24 slots, and eight ports (192 slots) share a block; blocks start
            // 0x200 apart. Port 9, slot 0 gives k = 216, which is block 1, offset 24, so address
            // kMemStsec + 0x218. Bit 48 marks a used entry and the low 48 bits hold the address.
            unsigned k = port * 24 + i;
            uint64_t e = chip().mem_read(sim::SwitchChip::kMemStsec + (k / 192) * 0x200 + k % 192);
            if (((e >> 48) & 1) && (e & 0xFFFFFFFFFFFFull) == m) return true;
        }
        return false;
    }
    // Makes a distinct unicast address for each n from 0 to 65535; n = 100 ends in 00:64. None of
    // them is zero or a group address, both of which the add call refuses.
    static void mac_of(int n, bcm_mac_t mac) {
        const uint8_t b[6] = {0x00, 0x10, 0x18, 0x00, uint8_t(n >> 8), uint8_t(n)};
        std::memcpy(mac, b, 6);
    }
    // Link scan's report of a link change.
    void link_report(int port, int up) {
        // Only the link status is filled in; the other fields stay zero. The handler runs in the
        // test's own thread, so its effects can be checked as soon as this returns.
        bcm_port_info_t info{};
        info.link_status = up;
        _bcm_robo_auth_linkscan_cb(unit, port, &info);
    }

    drv_services_t rec_services_{};
    soc_driver_t rec_driver_{};
    const soc_driver_t* saved_driver_ = nullptr;
};

// Deliberately runs without init(). The empty security log at the end shows that the refusal comes
// before any driver call.
TEST_F(AuthTest, EveryOperationWaitsForInit) {
    uint32_t m = 0;
    int en = 0;
    bcm_mac_t mac = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(bcm_auth_mode_get(unit, 1, &m), BCM_E_INIT);
    EXPECT_EQ(bcm_auth_mode_set(unit, 1, 2), BCM_E_INIT);
    EXPECT_EQ(bcm_auth_egress_get(unit, 1, &en), BCM_E_INIT);
    EXPECT_EQ(bcm_auth_mac_add(unit, 1, mac), BCM_E_INIT);
    EXPECT_EQ(bcm_auth_unauth_callback(unit, unauth_cb, nullptr), BCM_E_INIT);
    EXPECT_EQ(bcm_auth_detach(unit), BCM_E_INIT);
    EXPECT_TRUE(calls.security.empty());
}

TEST_F(AuthTest, InitPutsTheCapablePortsInModeOne) {
    // Called directly because the init() helper would clear the log checked next. A single call
    // covers all ports: 0x6FFFFFF is bits 0 to 23, 25 and 26. Ports 24 and 27 are not in it, and
    // the mode calls refuse them.
    ASSERT_EQ(bcm_auth_init(unit), 0);
    ASSERT_EQ(calls.security.size(), 1u);
    EXPECT_EQ(calls.security[0].bmp, soc_pbmp_t(0x6FFFFFF));  // every port but the CPU's
    EXPECT_EQ(calls.security[0].state, 1u);
    EXPECT_EQ(calls.security[0].mask, 1u);
    for (int port : {0, 5, 23, 25, 26}) EXPECT_EQ(mode(port), 1u) << port;
    uint32_t m = 0;
    for (int port : {24, 27, -1, 63}) EXPECT_EQ(bcm_auth_mode_get(unit, port, &m), BCM_E_BADID) << port;
    EXPECT_EQ(_bcm_robo_auth_link_registered(unit), 1);
    EXPECT_EQ(eap(5), 0u);
}

// The table fixes how mode bits translate. The low bits choose the state: bit 0 gives 1 and wins
// over bit 1 (mode 0x3), bit 1 gives 2, bit 2 gives 3. Higher bits shape the mask: 0x10 turns 0x28
// into 0x48, and 0xA0 on top of 0x4 adds 0x280. When 0x10000 and 0x20000 are both set, the result
// is that of 0x10000, mask 0x1.
TEST_F(AuthTest, ModeSetBuildsTheSecurityStateAndMask) {
    FAMILY_INIT(init);
    struct Case {
        uint32_t mode;
        uint32_t state, mask;
    } cases[] = {
        {0x1, 1, 0x0},      {0x3, 1, 0x0},       {0x2, 2, 0x28},       {0x12, 2, 0x48},
        {0x4, 3, 0x1},      {0xA4, 3, 0x281},    {0x20004, 3, 0x2},    {0x30004, 3, 0x1},
        {0x100004, 3, 0x10}, {0x400044, 3, 0x1100},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the count of one proves that a mode change makes exactly one
        // security call.
        calls.security.clear();
        ASSERT_EQ(bcm_auth_mode_set(unit, 6, c.mode), 0) << std::hex << c.mode;
        ASSERT_EQ(calls.security.size(), 1u);
        EXPECT_EQ(calls.security[0].bmp, soc_pbmp_t(1) << 6);
        EXPECT_EQ(calls.security[0].state, c.state) << std::hex << c.mode;
        EXPECT_EQ(calls.security[0].mask, c.mask) << std::hex << c.mode;
        EXPECT_EQ(mode(6), c.mode);
    }
    calls.security.clear();
    // None of these has any of the three low bits, so no state can be chosen. They are refused
    // before the driver, and the port keeps 0x400044 from the last row.
    for (uint32_t bad : {0x0u, 0x8u, 0x10000u}) EXPECT_EQ(bcm_auth_mode_set(unit, 6, bad), BCM_E_PARAM) << bad;
    EXPECT_TRUE(calls.security.empty());
    EXPECT_EQ(mode(6), 0x400044u);
    EXPECT_EQ(bcm_auth_mode_set(unit, 24, 2), BCM_E_BADID);

    calls.security_rv = BCM_E_FAIL;  // a failing chip keeps the recorded mode
    EXPECT_EQ(bcm_auth_mode_set(unit, 6, 2), BCM_E_FAIL);
    EXPECT_EQ(mode(6), 0x400044u);
}

// Follows one port through blocked, fully blocked, authorised and open, checking registers and
// real frame forwarding. Ports 3 and 4 are both linked and forwarding, so a broadcast received on
// 3 has somewhere to go; without port 4 an empty out_ports would prove nothing.
TEST_F(AuthTest, ModesProgramTheChip) {
    FAMILY_INIT(init);
    // A learned address on the port goes when the port turns unauthorised.
    chip().set_link(3, true);
    chip().set_link(4, true);
    ASSERT_EQ(bcm_stg_stp_set(unit, 1, 3, BCM_STG_STP_FORWARD), 0);
    ASSERT_EQ(bcm_stg_stp_set(unit, 1, 4, BCM_STG_STP_FORWARD), 0);
    std::vector<unsigned> out_ports;
    chip().set_port_tx([&](unsigned port, const uint8_t*, size_t) { out_ports.push_back(port); });
    const uint8_t frame[60] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x18, 0x00, 0x00, 0x33, 0x08, 0x06};
    chip().receive_frame(3, frame, sizeof frame);
    // The lookup gives a negative result when the address is absent. Finding it here first makes
    // its absence after the mode change meaningful.
    ASSERT_GE(chip().arl_lookup(0x001018000033ull, 1), 0);
    EXPECT_FALSE(out_ports.empty());

    ASSERT_EQ(bcm_auth_mode_set(unit, 3, 0x2), 0);
    // Mode 0x2 sets both bits and stops reception, yet the port still transmits; mode 0x12 below
    // also turns the transmitter off.
    EXPECT_EQ(eap(3), EAP_EN | EAP_BLK);
    EXPECT_FALSE(tx_off(3));
    EXPECT_LT(chip().arl_lookup(0x001018000033ull, 1), 0);
    out_ports.clear();
    chip().receive_frame(3, frame, sizeof frame);
    EXPECT_TRUE(out_ports.empty());  // receive blocked

    ASSERT_EQ(bcm_auth_mode_set(unit, 3, 0x12), 0);
    EXPECT_TRUE(tx_off(3));

    ASSERT_EQ(bcm_auth_mode_set(unit, 3, 0xA4), 0);
    // Authorised keeps the enable bit and drops the block bit, so the same frame is forwarded
    // again. Mode 0x1 clears both.
    EXPECT_EQ(eap(3), EAP_EN);
    EXPECT_FALSE(tx_off(3));
    out_ports.clear();
    chip().receive_frame(3, frame, sizeof frame);
    EXPECT_FALSE(out_ports.empty());

    ASSERT_EQ(bcm_auth_mode_set(unit, 3, 0x1), 0);
    EXPECT_EQ(eap(3), 0u);
    // The hook refers to out_ports, a local of this test, so it is removed before that goes out of
    // scope.
    chip().set_port_tx(nullptr);
}

TEST_F(AuthTest, EgressActsOnlyOnFullyBlockedPorts) {
    FAMILY_INIT(init);
    // In these modes a request to stop transmission succeeds but does nothing: no service call and
    // no change at the chip.
    for (uint32_t m : {0x1u, 0x2u, 0xA4u}) {
        ASSERT_EQ(bcm_auth_mode_set(unit, 8, m), 0);
        calls.prop17.clear();
        EXPECT_EQ(bcm_auth_egress_set(unit, 8, 0), 0) << m;
        EXPECT_TRUE(calls.prop17.empty()) << m;
        EXPECT_FALSE(tx_off(8)) << m;
    }
    ASSERT_EQ(bcm_auth_mode_set(unit, 8, 0x12), 0);
    EXPECT_TRUE(tx_off(8));
    int en = -1;
    EXPECT_EQ(bcm_auth_egress_get(unit, 8, &en), 0);
    EXPECT_EQ(en, 0);
    // Any non-zero value means on: 5 reaches the driver, and later reads back, as 1.
    EXPECT_EQ(bcm_auth_egress_set(unit, 8, 5), 0);
    // The log was last cleared in the loop, before mode 0x12 was set. One entry therefore also
    // shows that setting the mode did not go through this recorded service.
    ASSERT_EQ(calls.prop17.size(), 1u);
    EXPECT_EQ(calls.prop17[0].first, soc_pbmp_t(1) << 8);
    EXPECT_EQ(calls.prop17[0].second, 1u);
    EXPECT_FALSE(tx_off(8));
    EXPECT_EQ(bcm_auth_egress_get(unit, 8, &en), 0);
    EXPECT_EQ(en, 1);
}

TEST_F(AuthTest, MacAddChecksAndMirrorsIntoTheSecureTable) {
    FAMILY_INIT(init);
    bcm_mac_t zero = {0, 0, 0, 0, 0, 0};
    // One of the reserved 01:80:C2 group addresses, used by 802.1X itself, so it cannot stand for
    // a station.
    bcm_mac_t eapol = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};
    bcm_mac_t mac;
    mac_of(1, mac);
    EXPECT_EQ(bcm_auth_mac_add(unit, 2, zero), BCM_E_PARAM);
    EXPECT_EQ(bcm_auth_mac_add(unit, 2, eapol), BCM_E_PARAM);
    EXPECT_EQ(bcm_auth_mac_add(unit, 25, mac), BCM_E_BADID);  // gigabit
    EXPECT_EQ(bcm_auth_mac_add(unit, 24, mac), BCM_E_BADID);  // CPU
    EXPECT_TRUE(calls.mac_types.empty());

    ASSERT_EQ(bcm_auth_mac_add(unit, 2, mac), 0);
    EXPECT_TRUE(secure(2, mac));
    EXPECT_FALSE(secure(3, mac));
    EXPECT_EQ(_bcm_robo_auth_mac_count(unit, 2), 1);
    // A duplicate is refused without disturbing the count or the entry already in the chip.
    EXPECT_EQ(bcm_auth_mac_add(unit, 2, mac), BCM_E_EXISTS);
    EXPECT_EQ(_bcm_robo_auth_mac_count(unit, 2), 1);
    EXPECT_TRUE(secure(2, mac));

    // Together with address 1 this fills the port's 24 places, the same number of slots that
    // secure() scans.
    for (int n = 2; n <= 24; n++) {
        mac_of(n, mac);
        ASSERT_EQ(bcm_auth_mac_add(unit, 2, mac), 0) << n;
    }
    EXPECT_EQ(_bcm_robo_auth_mac_count(unit, 2), 24);
    calls.mac_types.clear();
    mac_of(25, mac);
    EXPECT_EQ(bcm_auth_mac_add(unit, 2, mac), BCM_E_FULL);
    EXPECT_TRUE(calls.mac_types.empty());  // refused before the chip
    EXPECT_FALSE(secure(2, mac));

    // Deleting one from the full list takes it out of both the list and the chip. The second
    // delete finds nothing and must not lower the count again.
    mac_of(7, mac);
    ASSERT_EQ(bcm_auth_mac_delete(unit, 2, mac), 0);
    EXPECT_FALSE(secure(2, mac));
    EXPECT_EQ(_bcm_robo_auth_mac_count(unit, 2), 23);
    EXPECT_EQ(bcm_auth_mac_delete(unit, 2, mac), BCM_E_NOT_FOUND);
    EXPECT_EQ(_bcm_robo_auth_mac_count(unit, 2), 23);
    mac_of(25, mac);
    EXPECT_EQ(bcm_auth_mac_add(unit, 2, mac), 0);  // room again
}

// An empty list is reported as BCM_E_EMPTY, but that is not an early exit: the driver is still
// called. Callers have to expect this code from a clear that did its work.
TEST_F(AuthTest, DeleteAllClearsListAndChip) {
    FAMILY_INIT(init);
    EXPECT_EQ(bcm_auth_mac_delete_all(unit, 4), BCM_E_EMPTY);
    ASSERT_EQ(calls.mac_types.size(), 1u);
    EXPECT_EQ(calls.mac_types[0], 10u);  // the chip is cleared all the same
    bcm_mac_t mac[3];
    for (int i = 0; i < 3; i++) {
        mac_of(100 + i, mac[i]);
        ASSERT_EQ(bcm_auth_mac_add(unit, 4, mac[i]), 0);
    }
    ASSERT_EQ(bcm_auth_mac_delete_all(unit, 4), 0);
    EXPECT_EQ(_bcm_robo_auth_mac_count(unit, 4), 0);
    for (auto& m : mac) EXPECT_FALSE(secure(4, m));
    EXPECT_EQ(bcm_auth_mac_delete_all(unit, 4), BCM_E_EMPTY);
    ASSERT_EQ(bcm_auth_mac_add(unit, 4, mac[0]), 0);  // not listed any more
}

// Only an authorised mode (bit 2) without bit 0x40 falls back, and only on link down: 0x4 and 0xA4
// become 0x2, while 0x44 stays. Mode 0x12 is already blocked and keeps its stricter setting
// instead of being rewritten to 0x2.
TEST_F(AuthTest, LinkDownUnauthorisesAnAuthorisedPort) {
    FAMILY_INIT(init);
    int cookie = 0;
    ASSERT_EQ(bcm_auth_unauth_callback(unit, unauth_cb, &cookie), 0);
    struct Case {
        uint32_t mode;
        int link;
        uint32_t after;
        bool called;
    } cases[] = {
        {0x4, 0, 0x2, true},   {0xA4, 0, 0x2, true},  {0x44, 0, 0x44, false},
        {0x1, 0, 0x1, false},  {0x4, 1, 0x4, false},  {0x12, 0, 0x12, false},
    };
    for (const Case& c : cases) {
        // Each row sets its mode afresh, since the row before may have changed it. The callback
        // log is cleared after that, so it holds just what the link report causes.
        ASSERT_EQ(bcm_auth_mode_set(unit, 9, c.mode), 0);
        cb_calls.clear();
        link_report(9, c.link);
        EXPECT_EQ(mode(9), c.after) << std::hex << c.mode << " link " << c.link;
        ASSERT_EQ(cb_calls.size(), c.called ? 1u : 0u) << std::hex << c.mode;
        if (c.called) {
            EXPECT_EQ(cb_calls[0].cookie, &cookie);
            EXPECT_EQ(cb_calls[0].unit, unit);
            EXPECT_EQ(cb_calls[0].port, 9);
            EXPECT_EQ(cb_calls[0].reason, BCM_AUTH_REASON_LINK);
            EXPECT_EQ(eap(9), EAP_EN | EAP_BLK);
        }
    }
    // Without a callback the port still falls back.
    ASSERT_EQ(bcm_auth_unauth_callback(unit, nullptr, nullptr), 0);
    ASSERT_EQ(bcm_auth_mode_set(unit, 9, 0x4), 0);
    cb_calls.clear();
    link_report(9, 0);
    EXPECT_EQ(mode(9), 0x2u);
    EXPECT_TRUE(cb_calls.empty());
    link_report(40, 0);  // not a port: ignored
}

// After a detach the calls still work, unlike before the first init, where they give BCM_E_INIT.
// The lists, modes and callback are back to their starting values and the link handler is gone.
TEST_F(AuthTest, DetachLeavesTheFamilyInitialisedWithoutHandlerOrCallback) {
    FAMILY_INIT(init);
    bcm_mac_t mac;
    mac_of(1, mac);
    ASSERT_EQ(bcm_auth_mac_add(unit, 1, mac), 0);
    ASSERT_EQ(bcm_auth_mode_set(unit, 1, 0x4), 0);
    ASSERT_EQ(bcm_auth_unauth_callback(unit, unauth_cb, nullptr), 0);
    ASSERT_EQ(bcm_auth_detach(unit), 0);
    EXPECT_EQ(_bcm_robo_auth_link_registered(unit), 0);
    EXPECT_EQ(_bcm_robo_auth_mac_count(unit, 1), 0);
    EXPECT_EQ(mode(1), 1u);
    ASSERT_EQ(bcm_auth_mode_set(unit, 1, 0x4), 0);
    // The handler is called by hand although it is no longer registered, which tests that the
    // callback itself was dropped too.
    link_report(1, 0);
    EXPECT_TRUE(cb_calls.empty());
    // Succeeds rather than giving BCM_E_EXISTS, because the detach emptied the port's list.
    ASSERT_EQ(bcm_auth_mac_add(unit, 1, mac), 0);
    EXPECT_EQ(_bcm_robo_auth_mac_count(unit, 1), 1);
    ASSERT_EQ(bcm_auth_init(unit), 0);
    EXPECT_EQ(_bcm_robo_auth_link_registered(unit), 1);
    EXPECT_EQ(_bcm_robo_auth_mac_count(unit, 1), 0);  // a repeated init drops the lists
}

TEST_F(AuthTest, SecurityModeSelectsThePortProperty) {
    FAMILY_INIT(init);
    // The register has three bits for each port; port 5 is bits 15 to 17.
    auto sec_mode = [&](unsigned port) { return unsigned((chip().reg("MAC_SEC_CON0") >> (3 * port)) & 7); };
    struct Case {
        uint32_t type;
        int value;
        int rv;
        unsigned chip_mode;
    } cases[] = {
        {BCM_AUTH_SEC_STATIC_ACCEPT, 0, 0, 4}, {BCM_AUTH_SEC_STATIC_REJECT, 0, 0, 5},
        {BCM_AUTH_SEC_SA_NUM, 10, 0, 6},       {BCM_AUTH_SEC_SA_MATCH, 0, 0, 7},
        {BCM_AUTH_SEC_NONE, 0, 0, 0},          {BCM_AUTH_SEC_SA_NUM, 4096, BCM_E_PARAM, 0},
        {BCM_AUTH_SEC_SA_NUM, -1, BCM_E_PARAM, 0}, {0x200000, 0, BCM_E_PARAM, 0},
    };
    // Row order matters: BCM_AUTH_SEC_NONE puts the field at 0, and the refused rows after it
    // expect that 0 to remain. The limit of 4096 is refused even though it would fit the 13 bits
    // read from PORT_MAX_LEARN.
    for (const Case& c : cases) {
        EXPECT_EQ(bcm_robo_auth_sec_mode_set(unit, 5, c.type, c.value), c.rv) << std::hex << c.type;
        EXPECT_EQ(sec_mode(5), c.chip_mode) << std::hex << c.type;
        if (c.type == BCM_AUTH_SEC_SA_NUM && c.rv == 0) {
            EXPECT_EQ(chip().reg("PORT_MAX_LEARN", 5) & 0x1FFF, 10u);
        }
    }
    // Port 26 takes part in the authentication modes, but the security mode call refuses it, even
    // for BCM_AUTH_SEC_NONE.
    EXPECT_EQ(bcm_robo_auth_sec_mode_set(unit, 26, BCM_AUTH_SEC_NONE, 0), BCM_E_BADID);
}

}  // namespace

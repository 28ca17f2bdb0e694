// Port security services against the chip model: 802.1X port states,
// source-address security modes, address-table removal and transmitters.
#include <gtest/gtest.h>

#include "chip/arl.h"
#include "chip/drv_services.h"
#include "chip/mem.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

// The two bits together encode the port state: both clear is state 1, both set is state 2, and
// EAP_EN alone is state 3.
constexpr uint64_t EAP_EN = 1ull << 50, EAP_BLK = 1ull << 49;
constexpr uint64_t MITX_DIS = 0x02, MIRX_DIS = 0x01;

// Builds a port bitmap, so {4, 25} gives 0x10 | 0x2000000 = 0x2000010.
soc_pbmp_t P(std::initializer_list<int> ports) {
    soc_pbmp_t b = 0;
    for (int p : ports) b |= soc_pbmp_t(1) << p;
    return b;
}

class SecurityTest : public chiptest::ModelTest {
protected:
    uint64_t eap(unsigned port) { return chip().reg("PORT_EAP_CON", port) & (EAP_EN | EAP_BLK); }
    uint64_t pctl(unsigned port) {
        // Ports below 24 and the gigabit ports keep this control in different registers, but the
        // MITX_DIS and MIRX_DIS bits are tested the same way in both.
        return port < 24 ? chip().reg("TH_PCTL", port) : chip().reg("G_PCTL", port);
    }
    // The 3-bit source-address security mode of a 10/100 port.
    unsigned sec_mode(unsigned port) {
        // Three bits per port, sixteen ports in the first register: port 5 is at bit 15 of
        // MAC_SEC_CON0 and port 18 at bit 6 of MAC_SEC_CON1. Valid for ports below 24 only.
        uint64_t v = port < 16 ? chip().reg("MAC_SEC_CON0") >> (3 * port) : chip().reg("MAC_SEC_CON1") >> (3 * (port - 16));
        return unsigned(v & 7);
    }
    // An address-table entry in the chip and in the driver's copy of the table.
    void learn(uint64_t mac, unsigned port, bool is_static) {
        // The entry always goes to the even index of its bucket, so two addresses that share a
        // bucket would overwrite each other. The caller therefore checks that all its addresses
        // are listed before it goes on.
        unsigned idx = chip().arl_bucket(mac, 1) * 2;
        chip().set_arl_entry(idx, {sim::SwitchChip::arl_make(mac, port, is_static), 1});
        uint32_t e[DRV_MEM_ENTRY_WORDS] = {0, 0, 0};
        // Fields are passed as 32-bit words, low word first: 0x001122330005 becomes 0x22330005 and
        // 0x0011.
        uint32_t m[2] = {uint32_t(mac), uint32_t(mac >> 32)}, vid[2] = {1, 0}, p[2] = {port, 0}, one[2] = {1, 0},
                 st[2] = {is_static ? 1u : 0u, 0};
        ASSERT_EQ(drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_MAC, e, m), 0);
        ASSERT_EQ(drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_VLANID, e, vid), 0);
        ASSERT_EQ(drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_SRC_PORT, e, p), 0);
        ASSERT_EQ(drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_STATIC, e, st), 0);
        ASSERT_EQ(drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_VALID, e, one), 0);
        // The copy uses the same index as the chip's entry, so that both describe the same
        // address.
        soc_arl_shadow_set(0, int(idx), e);
    }
    bool listed(uint64_t mac) { return chip().arl_lookup(mac, 1) >= 0; }
};

TEST_F(SecurityTest, NoAuthenticationClearsTheStateAndEnablesThePorts) {
    for (unsigned p = 0; p < 4; p++) {
        chip().set_reg("PORT_EAP_CON", p, EAP_EN | EAP_BLK);
        chip().set_reg("TH_PCTL", p, MITX_DIS | MIRX_DIS);
    }
    ASSERT_EQ(drv_port_set(0, P({0, 1, 2, 3}), 35, 10), 0);  // a dynamic limit to be undone
    ASSERT_EQ(drv_security_set(0, P({0, 1, 2, 3}), 1, 0), 0);
    for (unsigned p = 0; p < 4; p++) {
        EXPECT_EQ(eap(p), 0u) << p;
        EXPECT_EQ(sec_mode(p), 0u) << p;
        EXPECT_EQ(pctl(p) & (MITX_DIS | MIRX_DIS), 0u) << p;
    }
    // The mask is preset to 0x55 to show that the getter leaves it untouched in this state.
    uint32_t state = 0, mask = 0x55;
    EXPECT_EQ(drv_security_get(0, 2, &state, &mask), 0);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(mask, 0x55u);
}

TEST_F(SecurityTest, UnauthorisedBlocksReceiveRemovesAddressesAndTransmitFollowsTheMask) {
    struct Case {
        uint32_t mask;
        bool tx_off;
    } cases[] = {{0x48, true}, {0x28, false}};
    // Independent learning, as the address-table services keep the chip.
    chip().set_reg("VLAN_CTRL0", 0, 0xE0);
    // Both cases run on the same board. The first leaves the transmitter off, so the second also
    // proves that mask 0x28 turns it on again. The shared bit 0x08 selects mode 6 in both.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        learn(0x001122330005, 5, false);
        learn(0x001122330015, 5, true);  // static ones go too
        learn(0x001122330006, 6, false);
        ASSERT_TRUE(listed(0x001122330006) && listed(0x001122330005) && listed(0x001122330015));
        ASSERT_EQ(drv_security_set(0, P({5}), 2, c.mask), 0) << c.mask;
        EXPECT_EQ(eap(5), EAP_EN | EAP_BLK);
        EXPECT_EQ(sec_mode(5), 6u);  // dynamic address count
        EXPECT_FALSE(listed(0x001122330005));
        EXPECT_FALSE(listed(0x001122330015));
        // Removal goes by port, so the address learned on port 6 survives.
        EXPECT_TRUE(listed(0x001122330006));
        EXPECT_EQ((pctl(5) & MITX_DIS) != 0, c.tx_off) << c.mask;
        EXPECT_EQ(pctl(5) & MIRX_DIS, 0u);
        EXPECT_EQ(eap(6), 0u);
        // The 802.1X global set-up: MAC_SEC_1X_PASS and the blocking mode of the 10/100 ports.
        EXPECT_EQ(chip().reg("MAC_SEC_CON3") & 0xFFFFFF, 0xFFFFFFu);
        uint32_t state = 0, mask = 0;
        EXPECT_EQ(drv_security_get(0, 5, &state, &mask), 0);
        EXPECT_EQ(state, 2u);
        // Starts at a value that is neither answer. The getter reports enabled as 1, the inverse
        // of the disable bit.
        uint32_t tx = 9;
        EXPECT_EQ(drv_port_prop17_get(0, 5, &tx), 0);
        EXPECT_EQ(tx, c.tx_off ? 0u : 1u);
    }
}

TEST_F(SecurityTest, GigabitPortGets8021XAndTransmitButNoSecurityMode) {
    // One call mixes a 10/100 and a gigabit port. The gigabit port has no security mode field, and
    // that does not fail the call.
    ASSERT_EQ(drv_security_set(0, P({4, 25}), 2, 0x48), 0);
    EXPECT_EQ(eap(25), EAP_EN | EAP_BLK);
    EXPECT_NE(pctl(25) & MITX_DIS, 0u);
    EXPECT_EQ(sec_mode(4), 6u);
    EXPECT_NE(pctl(4) & MITX_DIS, 0u);
}

TEST_F(SecurityTest, AuthorisedWithoutApplyChangesOnlyThe8021XBits) {
    // State 2 first gives the port a mode and a disabled transmitter, so the next call has
    // something to leave alone. Its mask 0x1 lacks the apply bit 0x80.
    ASSERT_EQ(drv_security_set(0, P({7}), 2, 0x48), 0);
    ASSERT_EQ(drv_security_set(0, P({7}), 3, 0x1), 0);
    EXPECT_EQ(eap(7), EAP_EN);
    EXPECT_EQ(sec_mode(7), 6u);             // left as it was
    EXPECT_NE(pctl(7) & MITX_DIS, 0u);      // still off
    uint32_t state = 0, mask = 0x1234;
    EXPECT_EQ(drv_security_get(0, 7, &state, &mask), 0);
    EXPECT_EQ(state, 3u);
    EXPECT_EQ(mask, 0x1234u);

    // With 0x80 the mode of the mask is applied and the transmitter goes on;
    // the first mode bit wins.
    ASSERT_EQ(drv_security_set(0, P({7}), 3, 0x80 | 0x10 | 0x02), 0);
    EXPECT_EQ(sec_mode(7), 4u);  // static accept
    EXPECT_EQ(pctl(7) & MITX_DIS, 0u);
}

TEST_F(SecurityTest, MissingModeBitAnswersParamAfterThe8021XSteps) {
    // The 802.1X bits are written before the mode is looked up, and the transmitter is handled
    // after it. An error here thus leaves the port in its new state with the transmitter still on.
    EXPECT_EQ(drv_security_set(0, P({9}), 2, 0x40), SOC_E_PARAM);
    EXPECT_EQ(eap(9), EAP_EN | EAP_BLK);
    EXPECT_EQ(pctl(9) & MITX_DIS, 0u);
    EXPECT_EQ(drv_security_set(0, P({9}), 3, 0x80), SOC_E_PARAM);
    EXPECT_EQ(eap(9), EAP_EN);
}

TEST_F(SecurityTest, UnknownStateChangesNothing) {
    auto before = dump();
    // Values on both sides of the valid states 1 to 3. Unlike a missing mode bit, a bad state is
    // refused before anything is written, which the two dumps confirm.
    for (uint32_t state : {0u, 4u, 0xFFFFFFFFu}) EXPECT_EQ(drv_security_set(0, P({1}), state, 0x48), SOC_E_PARAM);
    EXPECT_EQ(dump(), before);
}

TEST_F(SecurityTest, TransmitEnableOfThePorts) {
    // Ports 2 and 26 cover both control registers; port 3 shows that a port outside the bitmap is
    // left alone.
    ASSERT_EQ(drv_port_prop17_set(0, P({2, 26}), 0), 0);
    EXPECT_NE(pctl(2) & MITX_DIS, 0u);
    EXPECT_NE(pctl(26) & MITX_DIS, 0u);
    EXPECT_EQ(pctl(3) & MITX_DIS, 0u);
    uint32_t v = 7;
    EXPECT_EQ(drv_port_prop17_get(0, 26, &v), 0);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(drv_port_prop17_set(0, P({2, 26}), 1), 0);
    EXPECT_EQ(drv_port_prop17_get(0, 2, &v), 0);
    EXPECT_EQ(v, 1u);
}

}  // namespace

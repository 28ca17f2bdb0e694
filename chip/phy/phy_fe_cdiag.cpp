// Cable tests of the 10/100 PHYs: with the link up an estimated cable
// length, with it down a pulse test of pairs A and B giving each pair's
// state and the distance to its fault. Both run in the PHY's shadow
// register set, which is switched off again on every way out.
#include <initializer_list>

#include "chip/phy/phy_522x_regs.h"
#include "chip/phy/phy_drivers.h"
#include "chip/soc_error.h"
#include "core/sal.h"

using namespace phy522x;

namespace {

constexpr uint16_t kTestRunning = 0x0004;
constexpr uint16_t kResultValidMask = 0x03C0, kResultValid = 0x0300;

// Two-bit pair result to pair state: Ok, Open, Short, Unknown.
int pair_state(uint16_t code) {
    static constexpr int kState[4] = {0, 1, 2, 5};
    return kState[code & 3];
}

// Writes a sequence to one register, stopping at the first error.
int wr_seq(int unit, int port, uint8_t reg, std::initializer_list<uint16_t> values) {
    for (uint16_t v : values) {
        int rv = phy_reg_write(unit, port, reg, v);
        if (rv < 0) return rv;
    }
    return SOC_E_NONE;
}

void fill_link_up(phy_cable_diag_t* d, int length, int fuzz) {
    d->state = 0;
    d->npairs = 2;
    d->pair_state[0] = d->pair_state[1] = 0;
    d->pair_len[0] = d->pair_len[1] = length;
    d->fuzz_len = fuzz;
}

// Pulse-test result: polls the engine (delay before each poll), then
// reads the status word and the distance word. -9 when it never finishes.
int pulse_result(int unit, int port, void (*delay)(), phy_cable_diag_t* d, int fuzz) {
    uint16_t r = kTestRunning;
    int polls = 0;
    int rv;
    do {
        if (polls++ == PHY_FE_CABLE_TEST_POLLS) return SOC_E_TIMEOUT;
        delay();
        rv = phy_reg_write(unit, port, kShadowAux1, 0x0000);
        if (rv < 0) return rv;
        rv = phy_reg_read(unit, port, kShadowCableCtl, &r);
        if (rv < 0) return rv;
    } while (r & kTestRunning);
    if ((r & kResultValidMask) != kResultValid) return SOC_E_FAIL;

    d->npairs = 2;
    d->fuzz_len = fuzz;
    d->pair_state[0] = pair_state(uint16_t(r >> 10));
    d->pair_state[1] = pair_state(uint16_t(r >> 12));
    d->state = d->pair_state[0] > d->pair_state[1] ? d->pair_state[0] : d->pair_state[1];

    uint16_t l = 0;
    rv = phy_reg_read(unit, port, kShadowCableCtl, &l);
    if (rv < 0) return rv;
    // Distance units of 0.8 m.
    d->pair_len[0] = (l & 0xFF) * 80 / 100;
    d->pair_len[1] = (l >> 8) * 80 / 100;
    return SOC_E_NONE;
}

void wait_1ms() { sal_usleep(1000); }
void busy_1ms() { sal_udelay(1000); }

// The 522X test's steps inside the shadow set.
int cable_test_522x_shadow(int unit, int port, bool link, phy_cable_diag_t* d) {
    sal_usleep(1000);
    if (link) {
        uint16_t v = 0;
        int rv = phy_reg_read(unit, port, kShadowLinkLen, &v);
        if (rv < 0) return rv;
        const int x = (v >> 9) & 0x3F;
        const int len = (172000 * x - 1576036) / 100000;
        fill_link_up(d, len > 0 ? len : 0, 5);
        return SOC_E_NONE;
    }
    int rv = phy_reg_write(unit, port, kShadowAux1, 0x0000);
    if (rv < 0) return rv;
    rv = wr_seq(unit, port, kShadowCableCtl,
                {0x0000, 0x0000, 0x4824, 0x4000, 0x0500, 0xC404, 0x0100, 0x004C, 0x8006});
    if (rv < 0) return rv;
    return pulse_result(unit, port, wait_1ms, d, 0);
}

int cable_test_fe_shadow(int unit, int port, phy_cable_diag_t* d) {
    busy_1ms();
    d->npairs = 2;
    uint16_t v = 0;
    int rv = phy_reg_read(unit, port, kShadowAux1, &v);
    if (rv < 0) return rv;
    if (v & 0x0040) {
        rv = phy_reg_read(unit, port, kRegFeLinkLen, &v);
        if (rv < 0) return rv;
        const int x = (v >> 12) & 0x7;
        fill_link_up(d, (20 * x >= 35 ? 20 * x - 35 : 0) + 10, 10);
        return SOC_E_NONE;
    }
    if ((rv = phy_reg_write(unit, port, kShadowAux1, 0x0000)) < 0) return rv;
    if ((rv = phy_reg_write(unit, port, kShadowCableCtl, 0x0000)) < 0) return rv;
    if ((rv = phy_reg_write(unit, port, kShadowAux1, 0x0200)) < 0) return rv;
    rv = wr_seq(unit, port, kShadowCableCtl, {0x4824, 0x0400, 0x0500, 0xC404, 0x0100, 0x004F});
    if (rv < 0) return rv;
    if ((rv = phy_reg_write(unit, port, kShadowAux1, 0x0000)) < 0) return rv;
    if ((rv = phy_reg_write(unit, port, kShadowCableCtl, 0x8006)) < 0) return rv;
    return pulse_result(unit, port, busy_1ms, d, 1);
}

// Runs `body` with the shadow set on, switches it off whatever happened,
// and answers the first error; the record is written only on success.
template <class Body>
int in_shadow(int unit, int port, phy_cable_diag_t* out, Body body) {
    int rv = phy_reg_write(unit, port, kRegTest, kShadowOn);
    if (rv < 0) return rv;
    phy_cable_diag_t d = *out;
    rv = body(&d);
    const int off = phy_reg_write(unit, port, kRegTest, kShadowOff);
    if (rv < 0) return rv;
    if (off < 0) return off;
    *out = d;
    return SOC_E_NONE;
}

}  // namespace

int phy_522x_cable_test(int unit, int port, phy_cable_diag_t* status) {
    Member m;
    int rv = member_get(unit, port, &m);
    if (rv < 0) return rv;
    if (m != Member::Bcm5248 && m != Member::Bcm5348Fe && m != Member::Bcm5324Fe) return SOC_E_UNAVAIL;
    if (!status) return SOC_E_PARAM;
    uint16_t aux = 0;
    rv = phy_reg_read(unit, port, kRegAuxStatus, &aux);
    if (rv < 0) return rv;
    const bool link = (aux & 0x0004) != 0;
    return in_shadow(unit, port, status, [&](phy_cable_diag_t* d) { return cable_test_522x_shadow(unit, port, link, d); });
}

int phy_fe_cable_test(int unit, int port, phy_cable_diag_t* status) {
    if (!status) return SOC_E_PARAM;
    return in_shadow(unit, port, status, [&](phy_cable_diag_t* d) { return cable_test_fe_shadow(unit, port, d); });
}

// The Fast Ethernet driver's cable test on the chip's own 10/100 PHYs.
int soc_fe_cable_diag(int unit, int port, phy_cable_diag_t* status) { return phy_fe_cable_test(unit, port, status); }

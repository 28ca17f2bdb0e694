// The model's gigabit combo PHYs at register level: which side carries the
// link when both media have a signal, the 5421S fibre status, and the
// echo-canceller taps that the software cable test reads.
#include <gtest/gtest.h>

#include "sim/switchchip/phy.h"

namespace {

using sim::switchchip::Cable;
using sim::switchchip::kAb1000Full;
using sim::switchchip::LinkPartner;
using sim::switchchip::PairState;
using sim::switchchip::Phy;
using sim::switchchip::PhyModel;

LinkPartner both_media() {
    LinkPartner lp;
    lp.present = true;
    lp.both_media = true;
    lp.abilities |= kAb1000Full;
    return lp;
}

uint16_t shadow(Phy& phy, unsigned s) {
    phy.write(0x1C, uint16_t(s << 10));
    return phy.read(0x1C);
}

TEST(ComboPhy, Phy546xLinksOnTheSelectedMode) {
    Phy phy(PhyModel::Ge5482, 1);
    phy.set_partner(both_media());
    EXPECT_EQ(shadow(phy, 0x1F) & 0x0030, 0x0030) << "energy and signal";
    EXPECT_TRUE(phy.link_up());
    EXPECT_EQ(phy.speed(), 1000u);
    EXPECT_FALSE(phy.fibre_active());
    // Fibre mode and bank: expansion 0x42 and the fibre bank's status.
    phy.write(0x1C, 0xFC03);
    EXPECT_TRUE(phy.fibre_active());
    phy.write(0x17, 0x0F42);
    EXPECT_EQ(phy.read(0x15), 0x8000);
    EXPECT_EQ(phy.read(1) & 0x0004, 0x0004);
    // Copper bank while in fibre mode: no copper link.
    phy.write(0x1C, 0xFC02);
    EXPECT_EQ(phy.read(1) & 0x0004, 0);
}

TEST(ComboPhy, Phy5421SFibreStatus) {
    Phy phy(PhyModel::Ge5421S, 1);
    phy.set_partner(both_media());
    EXPECT_EQ(phy.read(0x0C) & 0xA002, 0xA000) << "copper selected";
    // Select the fibre: auxiliary shadow 2 bit 11.
    phy.write(0x18, 0x2007);
    phy.write(0x18, uint16_t(phy.read(0x18) | 0x0800));
    EXPECT_EQ(phy.read(0x0C) & 0xA002, 0xA002);
    EXPECT_EQ(shadow(phy, 0x08) & 0x0020, 0) << "synchronised";
    phy.write(0x0B, 0x0004);  // negotiation off
    EXPECT_EQ(phy.read(0x0C) & 0x0002, 0);
}

// Reads receiver j's 192 taps in the 5482's echo format.
std::array<int32_t, 192> read_taps(Phy& phy, unsigned j) {
    const uint16_t sel = uint16_t(0x0300 + (j << 13));
    phy.write(0x17, sel);
    const uint16_t w = phy.read(0x16);
    phy.write(0x16, uint16_t(w | 0x0080));
    phy.write(0x16, uint16_t((w | 0x0800) & 0xFBFF));
    std::array<int32_t, 192> t{};
    for (int k = 0; k < 192; k++) {
        const uint16_t lo = phy.read(0x15), hi = phy.read(0x15);
        const unsigned width = k <= 31 ? 17 : k <= 63 ? 16 : k <= 95 ? 15 : k <= 127 ? 14 : 13;
        uint32_t raw = width <= 15 ? (lo & ((1u << width) - 1))
                                   : (uint32_t(hi) & ((1u << (width - 15)) - 1)) * 0x8000u + (lo & 0x7FFFu);
        t[k] = (raw & (1u << (width - 1))) ? int32_t(raw) - int32_t(1u << width) : int32_t(raw);
    }
    return t;
}

void capture(Phy& phy, unsigned j) {
    phy.write(0x17, uint16_t(0x0300 + (j << 13)));
    phy.write(0x16, 0x0002);
}

TEST(ComboPhy, EchoTapsShowTheFaultWithItsPolarity) {
    struct Case {
        PairState state;
        int sign;
    } cases[] = {{PairState::Open, 1}, {PairState::Short, -1}};
    for (const Case& c : cases) {
        Phy phy(PhyModel::Ge5482, 1);
        Cable cable;
        cable.length_m = 80;
        cable.pair = {PairState::Ok, c.state, PairState::Ok, PairState::Ok};
        cable.fault_m = {0, 20, 0, 0};
        phy.set_cable(cable);
        // Pulse on pair B, first sampling phase: odd entries.
        phy.write(0x17, 0x2005);
        phy.write(0x15, 0x2000);
        capture(phy, 1);
        capture(phy, 2);
        auto t = read_taps(phy, 1);
        // 20 m: entry (20000 + 4727) x 2 / 823 = 60, tap 29 holds entry 59.
        int peak = 0;
        for (int k = 1; k < 192; k++)
            if (std::abs(t[k]) > std::abs(t[peak])) peak = k;
        EXPECT_EQ(peak, 29);
        EXPECT_EQ(t[peak] > 0 ? 1 : -1, c.sign);
        // Pair C is quiet beyond the near-end leakage.
        auto q = read_taps(phy, 2);
        for (int k = 8; k < 192; k++) EXPECT_EQ(q[k], 0) << k;
    }
}

TEST(ComboPhy, UnknownPairNeverQuietAndSwapStatus) {
    Phy phy(PhyModel::Ge5464, 1);
    Cable cable;
    cable.pair = {PairState::Ok, PairState::Ok, PairState::Ok, PairState::Unknown};
    phy.set_cable(cable);
    for (unsigned j = 0; j < 4; j++) {
        phy.write(0x17, uint16_t(0x0002 + (j << 13)));
        EXPECT_EQ(phy.read(0x15), j == 3 ? 100 : 0) << j;
    }
    LinkPartner lp;
    lp.present = true;
    lp.crossed = true;
    phy.set_partner(lp);
    phy.write(0x17, 0x0005);
    EXPECT_EQ(phy.read(0x15), 0x0023);
}

}  // namespace

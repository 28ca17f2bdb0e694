/*
 * Simulates the management registers of an Ethernet PHY, so that software reading and writing them
 * sees a link, a negotiation result and cable tests that behave consistently. Writes are routed by
 * register number, model and shadow selectors into stored banks. Link, speed, duplex and pause are
 * not stored but worked out on demand from those banks and the simulated partner. Reads pass
 * through peek(), which prefers a computed value over a stored one; read() adds the side effects,
 * such as cable test progress. Selector and enable bits must be written before the registers they
 * redirect are accessed.
 */
#include "sim/switchchip/phy.h"

#include <algorithm>
#include <limits>

namespace sim::switchchip {

namespace {
// Clause-22 bits.
constexpr uint16_t kCtlReset = 0x8000, kCtlSpeed100 = 0x2000, kCtlAnEn = 0x1000, kCtlPowerDown = 0x0800,
                   kCtlRestartAn = 0x0200, kCtlFullDuplex = 0x0100, kCtlSpeed1000 = 0x0040;
constexpr uint16_t kStsLink = 0x0004, kStsAnDone = 0x0020;

// Highest common denominator code of the auxiliary status summary.
uint16_t hcd(unsigned speed, bool full) {
    // Callers shift this code left by 8 into register 0x19, so 1000 full duplex shows up as 0x0700
    // and 100 half as 0x0300.
    if (speed == 1000) return full ? 7 : 6;
    if (speed == 100) return full ? 5 : 3;
    if (speed == 10) return full ? 2 : 1;
    return 0;
}

// Advertisement register bits <-> ability mask.
uint16_t abilities_to_adv(uint32_t ab) {
    // Gigabit abilities have no bit in this register. They come from register 9 on the local side
    // and register 10 for the partner.
    uint16_t v = 0;
    if (ab & kAb10Half) v |= 0x0020;
    if (ab & kAb10Full) v |= 0x0040;
    if (ab & kAb100Half) v |= 0x0080;
    if (ab & kAb100Full) v |= 0x0100;
    if (ab & kAbPause) v |= 0x0400;
    if (ab & kAbAsymPause) v |= 0x0800;
    return v;
}

// Must stay the exact inverse of abilities_to_adv(), since local modes are decoded here and
// matched against the partner's mask. Other register bits, such as the low 0x0001, are dropped.
uint32_t adv_to_abilities(uint16_t v) {
    uint32_t ab = 0;
    if (v & 0x0020) ab |= kAb10Half;
    if (v & 0x0040) ab |= kAb10Full;
    if (v & 0x0080) ab |= kAb100Half;
    if (v & 0x0100) ab |= kAb100Full;
    if (v & 0x0400) ab |= kAbPause;
    if (v & 0x0800) ab |= kAbAsymPause;
    return ab;
}

uint16_t pair_code(PairState s) {
    switch (s) {
        case PairState::Ok: return 0;
        case PairState::Open: return 1;
        case PairState::Short: return 2;
        default: return 3;
    }
}

// Distance byte of the 10/100 engine: 0.8 m per unit.
uint16_t fe_distance(unsigned m) { return static_cast<uint16_t>(std::min(255u, (m * 100 + 79) / 80)); }
}  // namespace

Phy::Phy(PhyModel model, uint8_t revision) : model_(model), rev_(revision) { reset(); }

void Phy::set_model(PhyModel model, uint8_t revision) {
    // reset() bumps the counter again, so one model change advances it by two.
    ++generation_;
    model_ = model;
    rev_ = revision;
    if (model == PhyModel::Ge5482) fibre_capable_ = true;
    // Has to follow the assignment of model_, because the register defaults depend on the model.
    reset();
}

uint16_t Phy::id0() const {
    switch (model_) {
        case PhyModel::Fe5324:
        case PhyModel::Ge5482: return 0x0143;
        case PhyModel::Ge5461:
        case PhyModel::Ge5464:
        case PhyModel::Ge5421S: return 0x0020;
        case PhyModel::Absent:
        case PhyModel::Serdes: break;
    }
    return 0xFFFF;
}

uint16_t Phy::id1() const {
    // Only the low four bits of the revision fit in the identifier: a Ge5464 with revision 1 reads
    // 0x60B1.
    uint16_t r = rev_ & 0xF;
    switch (model_) {
        case PhyModel::Fe5324: return 0xBC20 | r;
        case PhyModel::Ge5482: return 0xBCB0 | r;
        case PhyModel::Ge5461: return 0x60C0 | r;
        case PhyModel::Ge5464: return 0x60B0 | r;
        case PhyModel::Ge5421S: return 0x60E0 | r;
        case PhyModel::Absent:
        case PhyModel::Serdes: break;
    }
    // All ones is what a management bus reads when no device answers, so a scan finds nothing at
    // this address.
    return 0xFFFF;
}

// Restores register defaults and drops a running 10/100 cable test. The partner, the cable,
// fibre_capable_ and the write and test counters are left alone, so a software reset does not
// change the simulated surroundings. Runs on construction, on a model change and when the reset
// bit is written to register 0.
void Phy::reset() {
    ++generation_;
    copper_.fill(0);
    fibre_.fill(0);
    ext_.fill(0);
    fe_shadow_.fill(0);
    dsp15_.clear();
    dsp16_.clear();
    // Each shadow carries its own number in its low three bits, so a value read back and written
    // again lands in the same shadow.
    for (unsigned s = 0; s < 8; ++s) aux_[s] = static_cast<uint16_t>(s);
    aux_[7] = 0x7007;
    aux_sel_ = 0;
    // The shadow number sits in bits 10 to 14, so shadow 0x1F starts as 0x7C00.
    for (unsigned s = 0; s < 32; ++s) sh1c_[s] = static_cast<uint16_t>(s << 10);
    sh1c_sel_ = 0;
    // A negative count means no test has been started, and read() then returns the plain shadow
    // value of register 0x13.
    fe_test_polls_ = -1;
    fe_test_lengths_next_ = false;
    ge_r11_ = ge_r12_ = ge_r13_ = 0;
    tap_tx_ = 0;
    tap_phase_ = 0;
    tap_valid_.fill(false);
    tap_stream_rx_ = -1;
    if (gigabit()) {
        copper_[0] = kCtlAnEn | kCtlFullDuplex | kCtlSpeed1000;  // 0x1140
        copper_[4] = 0x01E1;
        copper_[9] = 0x0300;
        fibre_[0] = kCtlAnEn | kCtlFullDuplex | kCtlSpeed1000;
        fibre_[4] = 0x01A0;
        if (model_ == PhyModel::Serdes) copper_[4] = 0x01A0;  // clause-37 page: full duplex, both pauses
    } else {
        copper_[0] = kCtlSpeed100 | kCtlAnEn | kCtlFullDuplex;  // 0x3100
        copper_[4] = 0x01E1;
        ext_[0xF] = 0x000B;  // shadow set off
    }
}

bool Phy::fibre_selected() const {
    if (model_ == PhyModel::Ge5421S) return (aux_[2] & 0x0800) != 0;  // auxiliary shadow 2 bit 11
    return (sh1c_[0x1F] & 0x0002) != 0;                                 // mode control: fibre mode
}

// The register setting decides only when the partner offers both media. Otherwise the medium
// follows the partner, whatever software selected.
bool Phy::on_fibre() const {
    if (!gigabit()) return false;
    if (partner_.present && partner_.both_media) return fibre_selected();
    return partner_.fibre;
}

// Chooses which bank registers 0 to 15 address, independently of the medium in use: software can
// look at the fibre registers while the link runs on copper.
bool Phy::fibre_bank() const { return gigabit() && model_ != PhyModel::Ge5421S && (sh1c_[0x1F] & 0x0001); }

uint32_t Phy::local_abilities() const {
    uint32_t ab = adv_to_abilities(copper_[4]);
    if (gigabit()) {
        if (copper_[9] & 0x0100) ab |= kAb1000Half;
        if (copper_[9] & 0x0200) ab |= kAb1000Full;
    }
    return ab;
}

// Copper side: negotiated or forced speed and duplex; false when the two
// ends find no common mode.
bool Phy::resolve(unsigned* speed, bool* full) const {
    const uint32_t pa = partner_.abilities;
    if (copper_[0] & kCtlAnEn) {
        if (partner_.autoneg) {
            // The table runs from best to worst and the first shared mode wins. With the gigabit
            // defaults all six modes are offered, so a partner offering 100 full and 10 full
            // yields 100 full.
            uint32_t common = local_abilities() & pa;
            static const struct { uint32_t bit; unsigned speed; bool full; } order[] = {
                {kAb1000Full, 1000, true}, {kAb1000Half, 1000, false}, {kAb100Full, 100, true},
                {kAb100Half, 100, false},  {kAb10Full, 10, true},      {kAb10Half, 10, false}};
            for (auto& o : order) {
                if (common & o.bit) {
                    *speed = o.speed;
                    *full = o.full;
                    return true;
                }
            }
            return false;
        }
        // Parallel detection of a forced partner: its speed at half duplex.
        uint32_t local = local_abilities();
        // 100 is tried before 10, and gigabit cannot be detected this way: a forced partner with
        // only 1000 abilities gives no link. The duplex is half even if the partner is forced to
        // full.
        if ((pa & (kAb100Half | kAb100Full)) && (local & (kAb100Half | kAb100Full))) {
            *speed = 100;
        } else if ((pa & (kAb10Half | kAb10Full)) && (local & (kAb10Half | kAb10Full))) {
            *speed = 10;
        } else {
            return false;
        }
        *full = false;
        return true;
    }
    // The 1000 bit outranks the 100 bit, but is ignored on a part that is not gigabit. With
    // neither bit set the speed is 10.
    unsigned s = (copper_[0] & kCtlSpeed1000) && gigabit() ? 1000 : (copper_[0] & kCtlSpeed100) ? 100 : 10;
    uint32_t need = s == 1000 ? (kAb1000Half | kAb1000Full) : s == 100 ? (kAb100Half | kAb100Full) : (kAb10Half | kAb10Full);
    // Only the speed is compared, and only with a forced partner. A negotiating partner is
    // accepted at any forced speed. Duplex comes from the local bit alone, so the two ends may
    // disagree on it.
    if (!partner_.autoneg && !(pa & need)) return false;
    *speed = s;
    *full = (copper_[0] & kCtlFullDuplex) != 0;
    return true;
}

// The tests go from medium to mode: resolve() is reached only for a copper link with power on,
// since fibre and the SerDes have no speed to agree on.
bool Phy::link_up() const {
    if (model_ == PhyModel::Absent || !partner_.present) return false;
    if (model_ == PhyModel::Serdes) return partner_.fibre && !(copper_[0] & kCtlPowerDown);
    if (partner_.fibre && !gigabit()) return false;
    if (on_fibre()) {
        return !(fibre_[0] & kCtlPowerDown);
    }
    if (copper_[0] & kCtlPowerDown) return false;
    if (!gigabit() && (ext_[0xE] & 0x0008)) return false;  // PHY disabled
    unsigned s;
    bool f;
    return resolve(&s, &f);
}

// Returns 0 without a link. The result of resolve() can be ignored below because link_up() has
// already succeeded for the copper case.
unsigned Phy::speed() const {
    if (!link_up()) return 0;
    if (on_fibre()) return 1000;
    unsigned s = 0;
    bool f = false;
    resolve(&s, &f);
    return s;
}

bool Phy::full_duplex() const {
    if (!link_up()) return false;
    if (on_fibre()) return true;
    unsigned s = 0;
    bool f = false;
    resolve(&s, &f);
    return f;
}

// Reports symmetric pause only, and both ends must advertise it. The local bit is 0x0080 on fibre
// but 0x0400 on copper. The copper default 0x01E1 lacks that bit, so pause stays off until
// software advertises it.
bool Phy::pause() const {
    if (!link_up()) return false;
    if (on_fibre()) return (fibre_[4] & 0x0080) && (partner_.abilities & kAbPause);
    if (!(copper_[0] & kCtlAnEn) || !partner_.autoneg) return false;
    return (copper_[4] & 0x0400) && (partner_.abilities & kAbPause);
}

uint16_t Phy::bank_reg(unsigned reg) const {
    const bool fib = fibre_bank();
    const auto& bank = fib ? fibre_ : copper_;
    switch (reg) {
        case 0: return bank[0];
        case 1: {
            uint16_t v = fib ? 0x0149 : gigabit() ? 0x7949 : 0x7849;
            // Fibre needs on_fibre() and copper needs its opposite, so at most one bank shows link
            // at a time. The bit follows the present state and does not latch a past link loss. A
            // negotiated gigabit copper link reads 0x7949 | 0x0024 = 0x796D.
            bool up = fib ? (fibre_signal() && on_fibre() && !(fibre_[0] & kCtlPowerDown)) : (link_up() && !on_fibre());
            if (up) v |= kStsLink;
            if (up && (bank[0] & kCtlAnEn)) v |= kStsAnDone;
            return v;
        }
        case 2: return id0();
        case 3: return id1();
        case 5: {
            if (fib) {
                if (!(fibre_signal() && on_fibre())) return 0;
                // The fibre page places pause at bits 7 and 8, where the copper page has its 100
                // Mb/s modes, so abilities_to_adv() cannot be used here.
                uint16_t v = 0x4020;
                if (partner_.abilities & kAbPause) v |= 0x0080;
                if (partner_.abilities & kAbAsymPause) v |= 0x0100;
                return v;
            }
            // Partner abilities are visible only after a real negotiation; parallel detection
            // leaves this at 0. A partner with 100 full and pause gives 0x4001 | 0x0100 | 0x0400 =
            // 0x4501.
            if (link_up() && !on_fibre() && (copper_[0] & kCtlAnEn) && partner_.autoneg)
                return static_cast<uint16_t>(0x4001 | abilities_to_adv(partner_.abilities));
            return 0;
        }
        case 6: {
            bool an = fib ? (fibre_signal() && on_fibre()) : (link_up() && !on_fibre() && partner_.autoneg);
            return an ? 0x0001 : 0x0000;
        }
        case 10:
            // Stays 0 unless the copper link actually runs at 1000, even when the partner has
            // gigabit abilities.
            if (gigabit() && !fib && speed() == 1000 && !on_fibre()) {
                uint16_t v = 0x3000;
                if (partner_.abilities & kAb1000Full) v |= 0x0800;
                if (partner_.abilities & kAb1000Half) v |= 0x0400;
                return v;
            }
            return 0;
        case 15: return gigabit() ? (fib ? 0xC000 : 0x3000) : 0;
        default: return bank[reg];
    }
}

// Vendor registers whose value the PHY computes; *is_derived false when
// the stored value stands.
uint16_t Phy::derived(unsigned reg, bool* is_derived) const {
    *is_derived = true;
    const bool up = link_up();
    const unsigned sp = speed();
    const bool fd = full_duplex();
    if (!gigabit()) {
        const bool shadow = (ext_[0xF] & 0x0080) != 0;
        // Register 0x1F is left out because it holds the bit that opens and closes the shadow set;
        // hiding it would leave no way back.
        if (shadow && reg >= 0x10 && reg <= 0x1E) {
            uint16_t v = fe_shadow_[reg - 0x10];
            switch (reg) {
                case 0x14: return static_cast<uint16_t>((v & ~0x0040) | (up ? 0x0040 : 0));
                case 0x18:
                    // The division rounds up and the code is capped at 63. For 50 m, x = 6748035 /
                    // 172000 = 39, which decodes to about 51 m.
                    if (up) {
                        // Link-up length code: length = (172000 x - 1576036) / 100000.
                        unsigned x = (cable_.length_m * 100000 + 1576036 + 171999) / 172000;
                        return static_cast<uint16_t>((v & ~0x7E00) | (std::min(x, 63u) << 9));
                    }
                    return v;
                case 0x1B:
                    // Rounded up in 20 m steps: 50 m gives 94 / 20 = 4, which decodes to 55 m.
                    // Cables up to 10 m give 0, which also avoids unsigned wraparound in the
                    // subtraction.
                    if (up) {
                        // Link-up length code: length = 20 x - 35 + 10.
                        unsigned x = cable_.length_m > 10 ? (cable_.length_m - 10 + 35 + 19) / 20 : 0;
                        return static_cast<uint16_t>((v & ~0x7000) | (std::min(x, 7u) << 12));
                    }
                    return static_cast<uint16_t>(v & ~0x7000);
                default: *is_derived = false; return 0;
            }
        }
        switch (reg) {
            case 0x18: {
                uint16_t v = ext_[0x8] & ~0x0003;
                if (up) v |= static_cast<uint16_t>((fd ? 0x1 : 0) | (sp == 100 ? 0x2 : 0));
                return v;
            }
            case 0x19: {
                if (!up) return 0;
                // A negotiated 100 full link without pause reads 0x8000 | 0x0500 | 0x0004 | 0x0003
                // = 0x8507.
                uint16_t v = static_cast<uint16_t>(kStsLink | (hcd(sp, fd) << 8) | (fd ? 0x1 : 0) | (sp == 100 ? 0x2 : 0));
                if ((copper_[0] & kCtlAnEn) && partner_.autoneg) v |= 0x8000;
                if (pause()) v |= 0x0800;
                return v;
            }
            case 0x1C: {
                uint16_t v = ext_[0xC] & ~0x2000;
                // Mode 1 forces straight and mode 3 forces crossed; 0 and 2 follow the partner's
                // wiring. The result is shown only while the link is up.
                unsigned mode = (v >> 11) & 3;
                bool crossed = mode == 3 ? true : mode == 1 ? false : partner_.crossed;
                if (up && crossed) v |= 0x2000;
                return v;
            }
            default: *is_derived = false; return 0;
        }
    }
    switch (reg) {
        case 0x0C:
            if (model_ == PhyModel::Ge5421S) {
                uint16_t v = 0;
                if (copper_signal()) v |= 0x8000;
                if (fibre_signal()) v |= 0x2000;
                if (fibre_signal() && on_fibre()) {
                    // Negotiation complete only while the fibre side negotiates.
                    if (!(copper_[0x0B] & 0x0004)) v |= 0x0002;
                    if (partner_.abilities & kAbPause) v |= 0x0008;
                    if (partner_.abilities & kAbAsymPause) v |= 0x0010;
                }
                return v;
            }
            *is_derived = false;
            return 0;
        case 0x11: {
            if (!up) return 0;
            uint16_t v = 0x0F00;
            if (partner_.crossed && !on_fibre()) v |= 0x2000;
            return v;
        }
        case 0x19: {
            if (!up) return 0;
            // A negotiated 1000 full link reads 0x8704, or 0x8707 with pause, which sets both low
            // bits.
            uint16_t v = static_cast<uint16_t>(kStsLink | (hcd(sp, fd) << 8));
            if (partner_.autoneg) v |= 0x8000;
            if (pause()) v |= 0x0003;
            return v;
        }
        case 0x1C: {
            // Returns the shadow chosen by the last selecting write. Status bits are replaced on
            // the way out, so whatever software stored in them has no effect on the read.
            uint16_t v = sh1c_[sh1c_sel_];
            if (sh1c_sel_ == 0x1F) {
                v &= static_cast<uint16_t>(~0x0038);
                if (fibre_capable_) v |= 0x0008;
                if (fibre_signal()) v |= 0x0010;
                if (copper_signal()) v |= 0x0020;
            } else if (sh1c_sel_ == 0x1C) {
                v = static_cast<uint16_t>((v & ~0x0200) | (up ? 0x0200 : 0));
            } else if (sh1c_sel_ == 0x08 && model_ == PhyModel::Ge5421S) {
                // Inverted sense: the bit is clear while fibre is active and set otherwise.
                v = static_cast<uint16_t>((v & ~0x0020) | ((fibre_signal() && on_fibre()) ? 0 : 0x0020));
            }
            return v;
        }
        case 0x18: return aux_[aux_sel_];
        default: *is_derived = false; return 0;
    }
}

// The SerDes: clause-22 registers with clause-37 pages, no vendor set.
uint16_t Phy::serdes_peek(unsigned reg) const {
    const bool up = link_up();
    switch (reg) {
        case 1: {
            uint16_t v = 0x0149;
            if (up) v |= kStsLink;
            if (up && (copper_[0] & kCtlAnEn)) v |= kStsAnDone;
            return v;
        }
        case 2:
        case 3: return 0xFFFF;
        case 5: {
            if (!up) return 0;
            uint16_t v = 0x4020;
            const bool sym = partner_.abilities & kAbPause, asym = partner_.abilities & kAbAsymPause;
            if (sym && asym) v |= 0x0180;
            else if (sym) v |= 0x0080;
            else if (asym) v |= 0x0100;
            return v;
        }
        default: return reg < 16 ? copper_[reg] : ext_[reg - 16];
    }
}

void Phy::serdes_write(unsigned reg, uint16_t value) {
    if (reg == 0) {
        if (value & kCtlReset) {
            // The early return matters: storing the written value afterwards would replace the
            // default that reset() just put in register 0.
            reset();
            return;
        }
        copper_[0] = static_cast<uint16_t>(value & ~kCtlRestartAn);
        return;
    }
    if (reg == 1 || reg == 2 || reg == 3 || reg == 5) return;  // read-only
    if (reg < 16) copper_[reg] = value;
    else ext_[reg - 16] = value;
}

// Reads without side effects: no cable test advances and generation_ stays put. derived() is asked
// first because a computed register must win over the bank or shadow storage behind the same
// number.
uint16_t Phy::peek(unsigned reg) const {
    reg &= 0x1F;
    if (model_ == PhyModel::Absent) return 0xFFFF;
    if (model_ == PhyModel::Serdes) return serdes_peek(reg);
    bool d = false;
    uint16_t v = derived(reg, &d);
    if (d) return v;
    if (reg < 16) return bank_reg(reg);
    if (!gigabit() && (ext_[0xF] & 0x0080) && reg <= 0x1E) return fe_shadow_[reg - 0x10];
    if (gigabit() && (reg == 0x15 || reg == 0x16)) {
        const auto& m = reg == 0x15 ? dsp15_ : dsp16_;
        // The address last written to register 0x17 is the key. An address never written reads 0,
        // and find() avoids creating an entry.
        auto it = m.find(ext_[0x7]);
        return it == m.end() ? 0 : it->second;
    }
    return ext_[reg - 0x10];
}

// n is the low byte of a 0x0Fnn address. Numbers without a computed value return what was last
// written to that address through register 0x15.
uint16_t Phy::exp_read(unsigned n) {
    switch (n) {
        case 0x11: return ge_r11_;
        case 0x12: return ge_r12_;
        case 0x13: return ge_r13_;
        case 0x42: return (fibre_signal() && on_fibre() && !(fibre_[0] & kCtlPowerDown)) ? 0x8000 : 0;
        default: {
            auto it = dsp15_.find(static_cast<uint16_t>(0x0F00 + n));
            return it == dsp15_.end() ? 0 : it->second;
        }
    }
}

uint16_t Phy::read(unsigned reg) {
    ++generation_;
    reg &= 0x1F;
    if (model_ == PhyModel::Absent) return 0xFFFF;
    if (model_ == PhyModel::Serdes) return serdes_peek(reg);
    // Once a test has started, register 0x13 gives test results instead of the value written to
    // it, until reset() sets the count negative again.
    if (!gigabit() && reg == 0x13 && (ext_[0xF] & 0x0080) && fe_test_polls_ >= 0) {
        if (fe_test_polls_ > 0) {
            --fe_test_polls_;
            return 0x0004;  // still running
        }
        // Status and lengths share one register and alternate. After a normal start, reads one and
        // two say running, the third gives the status, the fourth the lengths, then the status
        // again.
        bool lengths = fe_test_lengths_next_;
        fe_test_lengths_next_ = !fe_test_lengths_next_;
        return lengths ? fe_test_lengths_ : fe_test_status_;
    }
    if (gigabit() && reg == 0x15) {
        uint16_t v = 0;
        // dsp_read() gets the first chance to answer. If it declines, 0x0Fnn addresses go to
        // exp_read() and the rest fall through to the stored value in peek().
        if (dsp_read(ext_[0x7], &v)) return v;
        if ((ext_[0x7] & 0xFF00) == 0x0F00) return exp_read(ext_[0x7] & 0xFF);
    }
    return peek(reg);
}

void Phy::bank_write(unsigned reg, uint16_t value) {
    auto& bank = fibre_bank() ? fibre_ : copper_;
    if (reg == 0) {
        if (value & kCtlReset) {
            // Clears both banks, not just the one addressed, and must return so that the defaults
            // survive.
            reset();
            return;
        }
        value &= static_cast<uint16_t>(~kCtlRestartAn);  // completes at once
    }
    if (reg == 1 || reg == 2 || reg == 3 || reg == 5 || reg == 6 || reg == 10 || reg == 15) return;  // read-only
    bank[reg] = value;
}

void Phy::write(unsigned reg, uint16_t value) {
    ++generation_;
    reg &= 0x1F;
    if (model_ == PhyModel::Absent) return;
    // Counted before any decoding, so writes to read-only registers are included. Shadow writes
    // have their own counter, while register 0x1F always counts as an ordinary write.
    if (!gigabit() && reg != 0x1F && reg >= 0x10 && (ext_[0xF] & 0x0080)) {
        ++shadow_writes_[reg];
    } else {
        ++writes_[reg];
    }
    if (model_ == PhyModel::Serdes) {
        serdes_write(reg, value);
        return;
    }
    if (reg < 16) {
        bank_write(reg, value);
        return;
    }
    if (!gigabit()) {
        if (reg != 0x1F && (ext_[0xF] & 0x0080)) {
            fe_shadow_[reg - 0x10] = value;
            // Both bits are needed to start a test; any other value is merely stored.
            if (reg == 0x13 && (value & 0x8002) == 0x8002) start_fe_cable_test();
            return;
        }
        if (reg == 0x19) return;  // status summary is read-only
        ext_[reg - 0x10] = value;
        return;
    }
    switch (reg) {
        case 0x15:
            dsp15_[ext_[0x7]] = value;
            // Any value written to address 0x0F10 starts the test. The results are then read at
            // 0x0F11 to 0x0F13.
            if (ext_[0x7] == 0x0F10) start_ge_cable_test(value);
            dsp_write(ext_[0x7], 0x15, value);
            return;
        case 0x16:
            // The handler runs before the store here, the reverse of register 0x15, so during the
            // call dsp16_ still holds the earlier value.
            dsp_write(ext_[0x7], 0x16, value);
            dsp16_[ext_[0x7]] = value;
            return;
        case 0x18:
            // The low three bits name the shadow to write, except that 7 switches to the field in
            // bits 12 to 14. With 7, bit 15 set means write and bit 15 clear means select for
            // reading: 0x2007 makes the next read return shadow 2.
            if ((value & 7) == 7) {
                if (value & 0x8000)
                    aux_[(value >> 12) & 7] = static_cast<uint16_t>(value & 0x7FFF);
                else
                    aux_sel_ = (value >> 12) & 7;
            } else {
                aux_[value & 7] = value;
            }
            return;
        case 0x1C:
            // Bit 15 separates a write from a selection. 0x7C00 selects shadow 0x1F for reading,
            // while 0xFC01 stores 0x7C01 there, which opens the fibre bank on models that have
            // one. A write leaves the read selection unchanged.
            if (value & 0x8000)
                sh1c_[(value >> 10) & 0x1F] = static_cast<uint16_t>(value & 0x7FFF);
            else
                sh1c_sel_ = (value >> 10) & 0x1F;
            return;
        case 0x11:
        case 0x19: return;  // status
        default: ext_[reg - 0x10] = value; return;
    }
}

void Phy::start_fe_cable_test() {
    ++cable_tests_;
    // A hung engine reports "running" for as long as anyone asks.
    fe_test_polls_ = cable_.test_hangs ? std::numeric_limits<int>::max() : 2;
    fe_test_lengths_next_ = false;
    if (!cable_.test_valid) {
        fe_test_status_ = 0x0000;
        fe_test_lengths_ = 0;
        return;
    }
    // Each pair takes two bits, from bit 10 and bit 12. Pair 0 open and pair 1 shorted gives
    // 0x0300 | 0x0400 | 0x2000 = 0x2700.
    fe_test_status_ = static_cast<uint16_t>(0x0300 | (pair_code(cable_.pair[0]) << 10) | (pair_code(cable_.pair[1]) << 12));
    // A good pair reports the whole cable, a faulty one the distance to its fault. A fault at 30 m
    // on pair 0 and a good 100 m pair 1 give 38 and 125, packed as 0x7D26.
    auto dist = [&](int p) { return fe_distance(cable_.pair[p] == PairState::Ok ? cable_.length_m : cable_.fault_m[p]); };
    fe_test_lengths_ = static_cast<uint16_t>(dist(0) | (dist(1) << 8));
}

void Phy::start_ge_cable_test(uint16_t start) {
    (void)start;
    // Unlike the 10/100 engine there is no running phase: a valid test has its results ready as
    // soon as this returns, fixed to the link state at the start.
    ++cable_tests_;
    if (!cable_.test_valid) {
        ge_r11_ = 0;  // never completes
        return;
    }
    auto len = [&](int p) -> uint16_t {
        // With the link up, every pair reports the full length and its fault distance is ignored.
        // Units are whole metres, capped at 255 to fit a byte.
        unsigned m = (link_up() || cable_.pair[p] == PairState::Ok) ? cable_.length_m : cable_.fault_m[p];
        return static_cast<uint16_t>(std::min(255u, m));
    };
    ge_r11_ = 0x0001;
    if (!link_up()) {
        for (int p = 0; p < 4; ++p) {
            PairState s = cable_.pair[p];
            // Opens and shorts set one bit per pair from bit 8 plus the shared 0x0002; other
            // faults use the bits from 12 up. Only pair 2 open gives 0x0001 | 0x0400 | 0x0002 =
            // 0x0403.
            if (s == PairState::Open || s == PairState::Short) ge_r11_ |= static_cast<uint16_t>((0x0100 << p) | 0x0002);
            else if (s != PairState::Ok) ge_r11_ |= static_cast<uint16_t>(0x1000 << p);
        }
    }
    ge_r12_ = static_cast<uint16_t>(len(0) | (len(1) << 8));
    ge_r13_ = static_cast<uint16_t>(len(2) | (len(3) << 8));
}

}  // namespace sim::switchchip

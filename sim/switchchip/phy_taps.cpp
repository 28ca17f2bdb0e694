// Echo-canceller taps of the gigabit PHYs, as their software cable test
// reads them through the DSP registers: a test pulse on a pair comes back
// as reflections at the cable's faults and end, and leaks into a coupled
// pair. Positions are in half-tap units (one tap sampled at two phases);
// a reflection at d metres lies at about (d x 1000 + 4727) x 2 / 823.
#include <cmath>

#include "sim/switchchip/phy.h"

namespace sim::switchchip {

namespace {

constexpr unsigned kEntries = 384;  // 192 taps x 2 phases

// Position of a reflection d metres down the cable.
int entry_of(unsigned metres) {
    return static_cast<int>(std::lround((metres * 1000.0 + 4727.0) * 2.0 / 823.0));
}

// Echo strength the receivers treat as a clear reflection at tap index i:
// falls off with distance as a real cable attenuates.
double echo_curve(unsigned i) { return i <= 150 ? 22743.0 * std::pow(0.9809, i) : 1259.0; }

// A reflection: a narrow triangle around its position.
double pulse(int entry, int at, double amp) {
    int d = entry > at ? entry - at : at - entry;
    return d < 5 ? amp * (5 - d) / 5.0 : 0.0;
}

// Tap width in bits by echo format and tap number.
unsigned tap_width(int type, unsigned k) {
    if (type == 1) return k <= 63 ? 19 : 16;
    if (type == 2) return k <= 63 ? 17 : 14;
    if (k <= 31) return 17;
    if (k <= 63) return 16;
    if (k <= 95) return 15;
    if (k <= 127) return 14;
    return 13;
}

}  // namespace

int Phy::echo_type() const {
    if (!gigabit()) return 0;
    const uint32_t id = (uint32_t(id0()) << 16) | (id1() & 0xFFF0);
    switch (id) {
        case 0x002060A0: return 1;
        case 0x002060B0:
        case 0x002060C0:
        case 0x002060D0: return 2;
        case 0x0143BC80:
        case 0x0143BC90:
        case 0x0143BCA0:
        case 0x0143BCB0: return 3;
        default: return 0;
    }
}

int32_t Phy::tap_value(unsigned rx, unsigned entry, bool link) const {
    const bool crossed = partner_.present && partner_.crossed;
    auto cable_pair = [&](unsigned r) { return crossed ? (r ^ 1u) : r; };
    const unsigned c = cable_pair(rx);
    const int e = static_cast<int>(entry);
    const unsigned idx = entry / 2;
    double v = 0;
    if (e < 16) v += 40;  // near-end leakage every receiver sees
    if (link) {
        // The running link's own signal reflects at the cable's end.
        return static_cast<int32_t>(v + pulse(e, entry_of(cable_.length_m), 600));
    }
    if (tap_tx_ == 0) return 0;
    const int type = echo_type();
    if (tap_tx_ & (1u << rx)) {
        const PairState s = cable_.pair[c];
        if (s == PairState::Open || s == PairState::Short) {
            // Clearly above what the receiver takes for a reflection.
            double curve = echo_curve(idx);
            if (type != 3 && idx >= 63 && idx <= 97) curve = 3428;
            const double amp = type == 3 ? curve : 2 * curve;
            const int at = entry_of(cable_.fault_m[c]);
            v += pulse(e, at, s == PairState::Open ? amp : -amp);
        } else {
            // A good cable end: a weak reflection.
            v += pulse(e, entry_of(cable_.length_m), 0.25 * echo_curve(idx));
        }
    }
    // Crosstalk: a pair marked so couples to the other marked pair, or to
    // its neighbour when it is the only one.
    auto partner_of = [&](unsigned p) {
        for (unsigned q = 0; q < 4; ++q)
            if (q != p && cable_.pair[q] == PairState::Crosstalk) return q;
        return p ^ 1u;
    };
    for (unsigned t = 0; t < 4; ++t) {
        if (t == rx || !(tap_tx_ & (1u << t))) continue;
        const unsigned ct = cable_pair(t);
        unsigned marked = 4;
        if (cable_.pair[ct] == PairState::Crosstalk && partner_of(ct) == c) marked = ct;
        else if (cable_.pair[c] == PairState::Crosstalk && partner_of(c) == ct) marked = c;
        if (marked < 4) v += pulse(e, entry_of(cable_.fault_m[marked]), 0.5 * echo_curve(idx));
    }
    return static_cast<int32_t>(v);
}

void Phy::taps_latch(unsigned rx) {
    const unsigned odd = tap_phase_ < 0x10 ? 1 : 0;  // first phase gives the odd entries
    for (unsigned k = 0; k < 192; ++k) tap_latched_[rx][k] = tap_value(rx, 2 * k + odd, false);
    tap_valid_[rx] = true;
}

void Phy::taps_stream_start(unsigned rx) {
    if (link_up() && !on_fibre()) {
        for (unsigned k = 0; k < 192; ++k) tap_stream_[k] = tap_value(rx, 2 * k + 1, true);
    } else if (tap_valid_[rx]) {
        tap_stream_ = tap_latched_[rx];
    } else {
        tap_stream_.fill(0);
    }
    tap_stream_rx_ = static_cast<int>(rx);
    tap_stream_pos_ = 0;
}

bool Phy::dsp_read(uint16_t sel, uint16_t* out) {
    const int type = echo_type();
    if (type == 0) return false;
    const unsigned low = sel & 0x1FFF, rx = sel >> 13;
    if (sel == 0x0005) {
        // Pair-swap status: valid, A/B and C/D swapped on a crossed cable.
        *out = static_cast<uint16_t>(0x0020 | ((partner_.present && partner_.crossed) ? 0x0003 : 0));
        return true;
    }
    if (rx > 3) return false;
    if (low == 0x0002) {
        const unsigned c = (partner_.present && partner_.crossed) ? (rx ^ 1u) : rx;
        *out = cable_.pair[c] == PairState::Unknown ? 100 : 0;  // a pair that never goes quiet
        return true;
    }
    if (low == 0x0300 && tap_stream_rx_ == static_cast<int>(rx) && tap_stream_pos_ < kEntries) {
        const unsigned k = tap_stream_pos_ / 2;
        const bool high = tap_stream_pos_ & 1;
        ++tap_stream_pos_;
        const unsigned w = tap_width(type, k);
        int32_t v = tap_stream_[k];
        const int32_t lim = (1 << (w - 1)) - 1;
        if (v > lim) v = lim;
        if (v < -lim) v = -lim;
        const uint32_t raw = static_cast<uint32_t>(v) & ((1u << w) - 1);
        if (w <= 15) {
            *out = high ? 0 : static_cast<uint16_t>(raw);
        } else {
            *out = high ? static_cast<uint16_t>(raw >> 15) : static_cast<uint16_t>(raw & 0x7FFF);
        }
        return true;
    }
    return false;
}

void Phy::dsp_write(uint16_t sel, unsigned reg, uint16_t value) {
    if (echo_type() == 0) return;
    const unsigned low = sel & 0x1FFF, rx = sel >> 13;
    if (reg == 0x15) {
        if (sel == 0x8005) {
            if (value == 0x2000) tap_tx_ = 0x0F;  // pulse on every pair
            else if (value == 0x3000) tap_tx_ = 0;
        } else if (low == 0x0005 && rx <= 3 && value == 0x2000) {
            tap_tx_ |= static_cast<uint8_t>(1u << rx);
        } else if (sel == 0x000B) {
            tap_phase_ = (value >> 6) & 0x3F;
        }
        return;
    }
    if (reg == 0x16 && low == 0x0300 && rx <= 3) {
        auto it = dsp16_.find(sel);
        const uint16_t prev = it == dsp16_.end() ? 0 : it->second;
        if ((value & 0x0002) && !(prev & 0x0002)) taps_latch(rx);
        if ((value & 0x0800) && (prev & 0x0080) && !(value & 0x0080)) taps_stream_start(rx);
    }
}

}  // namespace sim::switchchip

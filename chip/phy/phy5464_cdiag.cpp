// Cable diagnostics of the 546X gigabit PHYs, per pair: good, open,
// short, crosstalk or not measurable, and the distance to the fault or
// the cable end. Two methods: the PHY's own test engine (expansion
// registers), or (the default) a software analysis of the echo-canceller
// taps captured while each pair in turn sends a test pulse.
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <cstring>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/miim.h"
#include "chip/phy/phy_combo.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "core/sal.h"

namespace {

// ---- Hardware method register access (by PHY address) -----------------------

int hw_rd(int unit, uint8_t addr, uint8_t reg, uint16_t* v) {
    return DRV_SERVICES(unit)->miim_read(unit, addr, reg, v);
}
int hw_wr(int unit, uint8_t addr, uint8_t reg, uint16_t v) {
    return DRV_SERVICES(unit)->miim_write(unit, addr, reg, v);
}
// Expansion access takes two steps: 0x17 selects register 0x0F00 + n, then 0x15 carries the data.
// Register 0x10, for example, is selected as 0x0F10. If the select fails, the data write is
// skipped, so a stale selection is not written through.
int exp_wr(int unit, uint8_t addr, uint8_t n, uint16_t v) {
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x17, uint16_t(0x0F00 + n)));
    return hw_wr(unit, addr, 0x15, v);
}
int exp_rd(int unit, uint8_t addr, uint8_t n, uint16_t* v) {
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x17, uint16_t(0x0F00 + n)));
    return hw_rd(unit, addr, 0x15, v);
}

// The tuning values of a run are module-wide: one run at a time.
sal_mutex_t cdiag_lock() {
    // The function-local static creates the mutex on the first call, and later calls return the
    // same one.
    static sal_mutex_t m = sal_mutex_create("phy5464_cdiag");
    return m;
}

// ---- Software method: tables ------------------------------------------------------

constexpr int kTaps = 192, kEntries = 384;

// Geometric fall from v0 by r per index down to a floor, then the floor.
struct Curve {
    uint16_t v[kTaps];
};
// Entry i is v0 * r^i rounded to the nearest integer, up to index `last`; from there on it is the
// floor. With v0 = 22743 and r = 0.98089, v[0] is 22743, v[1] is 22308, and by index 150 the curve
// has come down to about 1259, so it meets the floor without a step.
constexpr Curve make_curve(double v0, double r, int last, uint16_t floor_value) {
    Curve c{};
    double x = v0;
    for (int i = 0; i < kTaps; i++) {
        c.v[i] = i <= last ? uint16_t(x + 0.5) : floor_value;
        if (i <= last && c.v[i] < floor_value) c.v[i] = floor_value;
        x *= r;
    }
    return c;
}
constexpr Curve make_echo12() {
    Curve c = make_curve(22743, 0.98089, 150, 1259);
    // Indices 63 to 97 stand for entries 126 to 195 of the interleaved buffer. The plain curve
    // would run there from about 6744 down to 3500, so this plateau lowers the threshold and lets
    // weaker echoes count.
    for (int i = 63; i <= 97; i++) c.v[i] = 3428;
    return c;
}
constexpr Curve kEcho3 = make_curve(22743, 0.98089, 150, 1259);
constexpr Curve kEcho12 = make_echo12();
constexpr Curve kFarDown = make_curve(1743, 0.98411, 150, 158);
constexpr Curve kFarUp = make_curve(116, 0.99667, 147, 71);

// Symmetric weights that add up to 4098, close to 4096, so the shift by 12 in envelope() gives a
// gain of about one.
constexpr int16_t kFilter[11] = {41, 102, 274, 512, 719, 802, 719, 512, 274, 102, 41};

// Result codes of a pair.
enum : int16_t { kCodeNone = 0, kCodeXtalk = 1, kCodeOpen = 2, kCodeShort = 4, kCodeBad = 8, kCodeLink = 16 };
// Error word bits.
enum : uint16_t { kErrAccess = 0x0001, kErrType = 0x0008, kErrEmpty = 0x0020, kErrParam = 0x0200, kErrSwap = 0x2000 };

// Module-wide tuning values, set at the start of each run.
int g_type;
// g_v1 and g_v2 go to capture_start for the first attempt at a pair; g_rv1 and g_rv2 replace them
// when a receiver failed to trigger.
uint16_t g_v1, g_v2, g_rv1, g_rv2;
// Integer scale pair for threshold tests: a tap counts when |tap| * g_vs > curve * g_ts. 3 and 1
// triple the threshold, 1 and 2 halve it, with no floating point at run time.
int g_ts, g_vs;
const Curve* g_echo;
int g_quiet_limit;
uint16_t g_quiet_v2;

// One run's working state.
struct Run {
    // Borrowed from the caller, who allocates and frees it.
    int32_t* taps;  // 4 x 384 entries
    // Unit number in the upper 16 bits, PHY address in the lower 16.
    uint32_t key;
    // Error bits pile up here; the register helpers return nothing, so the steps of a run test
    // this field before going on.
    uint16_t err;
    int16_t code[4];
    // Entry index of the fault or the cable end; it stays at kEntries when nothing was found.
    int pos[4];
    int count[4];  // phases captured per receiver
    // 32767 means no limit known; a smaller value means stronger near-end taps. See near_level().
    int near[4];   // near-end level
    // Pairs lie one after another, 384 entries each. The index is not checked, so callers must
    // keep e within 0 to 383.
    int32_t& tap(int pair, int e) { return taps[pair * kEntries + e]; }
};

// Turns the driver's negative error codes into 1 and success into 0.
int cdiag_miim_read(uint32_t key, uint8_t reg, uint16_t* out) {
    return soc_miim_read(int(key >> 16), uint8_t(key & 0xFFFF), reg, out) < 0 ? 1 : 0;
}
int cdiag_miim_write(uint32_t key, uint8_t reg, uint16_t value) {
    return soc_miim_write(int(key >> 16), uint8_t(key & 0xFFFF), reg, value) < 0 ? 1 : 0;
}

// A failed read yields 0 and sets the error bit, so the caller carries on with a defined value and
// the run stops at its next check of r.err.
void rd(Run& r, uint8_t reg, uint16_t* v) {
    if (cdiag_miim_read(r.key, reg, v)) {
        r.err |= kErrAccess;
        *v = 0;
    }
}
void wr(Run& r, uint8_t reg, uint16_t v) {
    if (cdiag_miim_write(r.key, reg, v)) r.err |= kErrAccess;
}
// DSP register: selector in 0x17, data in 0x15 (or 0x16).
void dsp_wr(Run& r, uint16_t sel, uint16_t v, uint8_t data_reg = 0x15) {
    wr(r, 0x17, sel);
    wr(r, data_reg, v);
}
uint16_t dsp_rd(Run& r, uint16_t sel, uint8_t data_reg = 0x15) {
    uint16_t v = 0;
    wr(r, 0x17, sel);
    rd(r, data_reg, &v);
    return v;
}
// Bits 13 and 14 of a selector carry the pair number, so pairs 0 to 3 use 0x0002, 0x2002, 0x4002
// and 0x6002.
uint16_t level_sel(int pair) { return uint16_t(0x0002 + (pair << 13)); }
uint16_t window_sel(int pair) { return uint16_t(0x0300 + (pair << 13)); }

// Masks off the low four bits of the second ID word, so parts differing only there share an entry.
// The type picks tap widths, thresholds and capture values; 0 means unknown and ends the run with
// kErrType.
int echo_type(uint16_t id0, uint16_t id1) {
    const uint32_t id = (uint32_t(id0) << 16) | (id1 & 0xFFF0);
    switch (id) {
        case 0x002060A0: return 1;
        case 0x002060B0: case 0x002060C0: case 0x002060D0: case 0x00206100: case 0x00206150: case 0x00206180:
        case 0x002061A0: case 0x00206340: case 0x00206350: case 0x00206360: case 0x002063B0: case 0x0143BCD0:
            return 2;
        case 0x0143BC80: case 0x0143BC90: case 0x0143BCA0: case 0x0143BCB0: case 0x0143BE80: case 0x0143BE90:
        case 0x0143BEA0: case 0x0143BEB0:
            return 3;
        default: return 0;
    }
}

// Width in bits, sign included, of tap k. Later taps are narrower, and using the wrong width would
// misplace the sign bit in tap_decode().
unsigned tap_width(int type, int k) {
    if (type == 1) return k <= 63 ? 19 : 16;
    if (type == 2) return k <= 63 ? 17 : 14;
    if (k <= 31) return 17;
    if (k <= 63) return 16;
    if (k <= 95) return 15;
    if (k <= 127) return 14;
    return 13;
}

// Up to 15 bits, the value sits in `lo` alone; wider taps take their upper bits from `hi`, above
// the 15 bits of `lo`. For type 3 and k = 0 the width is 17: hi = 3 and lo = 0x7FFF give 131071,
// the sign bit 0x10000 is set, and subtracting 131072 yields -1.
int32_t tap_decode(int type, int k, uint16_t lo, uint16_t hi) {
    const unsigned w = tap_width(type, k);
    uint32_t raw;
    if (w <= 15) {
        raw = lo & ((1u << w) - 1);
    } else {
        raw = (uint32_t(hi) & ((1u << (w - 15)) - 1)) * 0x8000u + (lo & 0x7FFFu);
    }
    const uint32_t sign = 1u << (w - 1);
    return raw & sign ? int32_t(raw) - int32_t(1u << w) : int32_t(raw);
}

// Resets the PHY and forces it into the state the captures need. It reads g_type, so tuning_set()
// must have run. pairs_analyse() calls it again when the taps come back empty.
void test_setup(Run& r) {
    uint16_t c = 0, v = 0;
    wr(r, 0, 0x8000);
    rd(r, 0, &c);
    wr(r, 0, uint16_t(c | 0x1000));
    rd(r, 4, &v);
    // Clears bits 5 to 9 of the advertisement register, so no 10 or 100 Mb/s mode is offered.
    wr(r, 4, uint16_t(v & 0xFC1F));
    wr(r, 9, 0x1800);
    wr(r, 0x18, 0x0007);
    rd(r, 0x18, &v);
    // Bit 0x0800 must be set before any capture: echo_capture() reads it back and fails the run
    // with kErrParam if it is missing.
    wr(r, 0x18, uint16_t((v | 0x0800) & 0xFFF8));
    if (g_type == 3) {
        wr(r, 0x18, 0x0282);
        wr(r, 0x17, 0x0F2B);
        wr(r, 0x15, 0x0040);
    }
    // Restarts auto-negotiation; the next write then turns it off and forces 1000 Mb/s.
    wr(r, 0, uint16_t(c | 0x1200));
    wr(r, 0, 0x0040);
    dsp_wr(r, 0x8005, 0x3000);
    dsp_wr(r, 0x001A, 0x8000);
    wr(r, 0x1E, 0x0080);
    dsp_wr(r, 0x001F, 0x0480);
    dsp_wr(r, 0x8004, 0x0040);
    dsp_wr(r, 0x800C, 0x0040);
    dsp_wr(r, 0x8100, 0x0002, 0x16);
    dsp_wr(r, 0x9000, 0x0004, 0x16);
    dsp_wr(r, 0x8300, 0x0000, 0x16);
}

// Loads the capture values and chooses who sends: mode 0 just `pair`, mode 1 all pairs, mode -1
// none. Writing 0x2000 to a pair's register 5 turns its pulse on and 0x3000 turns it off; selector
// 0x8005 addresses the four pairs at once.
void capture_start(Run& r, int mode, int pair, uint16_t v1, uint16_t v2) {
    dsp_wr(r, 0x8000, v1);
    dsp_wr(r, 0x8100, v2);
    dsp_wr(r, 0x000B, 0x8000);
    if (mode == 0) {
        // Silences all pairs first, so the pair tested before does not go on sending beside this
        // one.
        dsp_wr(r, 0x8005, 0x3000);
        dsp_wr(r, uint16_t((pair << 13) + 5), 0x2000);
    } else if (mode == 1) {
        dsp_wr(r, 0x8005, 0x2000);
    } else {
        dsp_wr(r, 0x8005, 0x3000);
    }
    wr(r, 9, 0x9000);
    wr(r, 9, 0x9800);
    // The 20 ms let the pulse and the canceller settle before polling. Mode -1 skips them because
    // quiet_wait() polls the level itself.
    if (mode >= 0) sal_usleep(20000);
}

// With no pair sending, waits until each receiver shows five readings in a row at or below
// g_quiet_limit; one higher reading restarts its count. A pair still noisy after 3150 polls is
// marked bad and left out of the later tests.
void quiet_wait(Run& r) {
    capture_start(r, -1, 0, 0xF8EF, g_quiet_v2);
    int counter[4] = {0, 0, 0, 0};
    bool quiet[4] = {false, false, false, false};
    for (int poll = 0; poll < 42 * 75 && r.err == 0; poll++) {
        bool all = true;
        for (int p = 0; p < 4; p++) {
            if (quiet[p]) continue;
            const uint16_t level = dsp_rd(r, level_sel(p));
            counter[p] = level > g_quiet_limit ? 0 : counter[p] + 1;
            if (counter[p] > 4) quiet[p] = true;
            all = all && quiet[p];
        }
        if (all) break;
    }
    for (int p = 0; p < 4; p++)
        if (!quiet[p]) r.code[p] = kCodeBad;
}

// Moves the sampling phase one step per write, without jumps. The start value is not written, the
// end value is: 0 to 0x20 makes 32 writes, from 0x8040 to 0x8800.
void phase_ramp(Run& r, int from, int to) {
    const int step = to > from ? 1 : -1;
    for (int v = from; v != to;) {
        v += step;
        dsp_wr(r, 0x000B, uint16_t((v << 6) | 0x8000));
    }
}

// Reads receiver j's 192 taps; false when every tap read zero.
bool taps_read(Run& r, int j, int32_t* out) {
    uint16_t w = 0;
    // The window stays selected during the whole loop, as each tap is two reads of 0x15, low word
    // first. Another selector write in between would break the sequence.
    wr(r, 0x17, window_sel(j));
    rd(r, 0x16, &w);
    wr(r, 0x16, uint16_t(w | 0x0080));
    wr(r, 0x16, uint16_t((w | 0x0800) & 0xFBFF));
    bool any = false;
    for (int k = 0; k < kTaps; k++) {
        uint16_t lo = 0, hi = 0;
        rd(r, 0x15, &lo);
        rd(r, 0x15, &hi);
        out[k] = tap_decode(g_type, k, lo, hi);
        any = any || out[k] != 0;
    }
    return any;
}

// Takes back bit 0x0002, which the polling in echo_capture() sets; for a receiver that triggered
// it stays set until its taps have been read.
void window_bit_clear(Run& r, int j) {
    uint16_t w = 0;
    wr(r, 0x17, window_sel(j));
    rd(r, 0x16, &w);
    wr(r, 0x16, uint16_t(w & ~0x0002));
}

// Takes the last 20 taps as the baseline and subtracts their mean from all, so n must be at least
// 20. A sum of 100 gives 100 * 256 / 20 = 1280, shifted by 8 = 5. The shift rounds down, so a sum
// of -50 gives -3.
void dc_remove(int32_t* t, int n) {
    int64_t sum = 0;
    for (int k = n - 20; k < n; k++) sum += t[k];
    const int32_t mean = int32_t((sum * 256 / 20) >> 8);
    for (int k = 0; k < n; k++) t[k] -= mean;
}

void clear_buffer(Run& r) {
    std::memset(r.taps, 0, sizeof(int32_t) * 4 * kEntries);
    for (int& c : r.count) c = 0;
}

// Captures the echo of pair p's pulse (mode 0) or of all pairs (mode 1)
// at both sampling phases; returns true when a tap read came back empty.
bool echo_capture(Run& r, int p, int mode, int limit) {
    // In mode 0 receivers below p are left out: crosstalk between them and p was already looked
    // for while they were sending.
    const int first = mode == 1 ? 0 : p;
    bool take[4] = {false, false, false, false};
    for (int j = first; j < 4; j++) {
        // Receivers that already hold both phases are skipped, so a retry fills in just the
        // missing ones. In the length run (mode 1), pairs with a known fault are left out too.
        take[j] = !(r.code[j] & kCodeBad) && r.count[j] < 2 &&
                  !(mode == 1 && (r.code[j] & (kCodeXtalk | kCodeOpen | kCodeShort)));
    }
    uint16_t aux = 0;
    wr(r, 0x18, 0x0007);
    rd(r, 0x18, &aux);
    if (!(aux & 0x0800)) r.err |= kErrParam;
    bool empty = false;
    for (int pass = 0; pass < 2 && r.err == 0; pass++) {
        bool trig[4] = {false, false, false, false};
        // The very first pair gets up to 477 polls to settle, later captures 9.
        const int polls = (p == 0 && mode == 0) ? 477 : 9;
        for (int poll = 0; poll < polls; poll++) {
            bool all = true;
            for (int j = first; j < 4; j++) {
                const uint16_t a = dsp_rd(r, level_sel(j));
                uint16_t w = dsp_rd(r, window_sel(j), 0x16);
                // 0x17 still selects the window register read just above, so this sets bit 0x0002
                // there. The level must be within the limit both before and after the bit is set
                // for the receiver to count as triggered.
                wr(r, 0x16, uint16_t(w | 0x0002));
                const uint16_t b = dsp_rd(r, level_sel(j));
                if (take[j] && !trig[j] && a <= limit && b <= limit) trig[j] = true;
                if (!trig[j]) window_bit_clear(r, j);
                if (take[j] && !trig[j]) all = false;
            }
            if (all) break;
        }
        // Turns the pulse off before the taps are read out.
        dsp_wr(r, 0x8005, 0x3000);
        for (int j = first; j < 4; j++) {
            if (!take[j]) continue;
            if (!trig[j]) {
                // Without a trigger the receiver also drops out of the second pass; its
                // half-filled buffer is wiped at the end.
                take[j] = false;
                continue;
            }
            int32_t t[kTaps];
            const bool any = taps_read(r, j, t);
            window_bit_clear(r, j);
            if (!any) {
                empty = true;
                take[j] = false;
                continue;
            }
            dc_remove(t, kTaps);
            // First capture into the odd entries, second into the even ones.
            const int odd = r.count[j] == 0 ? 1 : 0;
            // Tap k of the two phases lands in entries 2k + 1 and 2k, which doubles the resolution
            // along the cable and is why thresholds are looked up at e / 2.
            for (int k = 0; k < kTaps; k++) r.tap(j, 2 * k + odd) = t[k];
            r.count[j]++;
        }
        if (pass == 0) {
            // Shifts the sampling phase for the second pass, then turns the pulse back on and lets
            // it settle again. The second pass ramps back to 0, the phase capture_start() assumes.
            phase_ramp(r, 0, 0x20);
            if (mode == 0) {
                dsp_wr(r, uint16_t((p << 13) + 5), 0x2000);
            } else if (mode == 1) {
                dsp_wr(r, 0x8005, 0x2000);
            } else {
                r.err |= kErrParam;
            }
            sal_usleep(20000);
        } else {
            phase_ramp(r, 0x20, 0);
        }
    }
    for (int j = first; j < 4; j++) {
        // One phase alone is of no use, so after this loop a receiver's count is either 0 or 2,
        // and the classifier can rely on 2 meaning complete.
        if (r.count[j] != 2) {
            std::memset(&r.tap(j, 0), 0, sizeof(int32_t) * kEntries);
            r.count[j] = 0;
        }
    }
    return empty;
}

// Smallest value of k / |tap| over the buffer, so strong taps give a low level. For type 2, a tap
// of 15000 at entry 10 gives 50000 / 15000 = 3. Zero taps are skipped, which also avoids dividing
// by zero.
int near_level(Run& r, int j) {
    int level = 32767;
    for (int e = 0; e < kEntries; e++) {
        const int32_t t = std::abs(r.tap(j, e));
        if (t == 0) continue;
        int k;
        if (g_type == 1) {
            k = e <= 127 ? 200000 : 24000;
        } else if (g_type == 2) {
            k = e <= 127 ? 50000 : 6000;
        } else {
            k = e <= 63 ? 50000 : e <= 127 ? 25000 : e <= 191 ? 12000 : e <= 255 ? 6000 : 2500;
        }
        if (k / t < level) level = k / t;
    }
    return level;
}

// Signed sum of up to nine entries around e, cut off at the buffer ends. Ringing with changing
// sign cancels out, a real pulse does not.
int64_t window_sum(Run& r, int j, int e) {
    int64_t s = 0;
    for (int x = e - 4; x <= e + 4; x++)
        if (x >= 0 && x < kEntries) s += r.tap(j, x);
    return s;
}

// From entry 200 on, a single high tap is not enough: the nine entries around it must together
// reach the scaled threshold. At entry 300 with both scales at 1 that means a sum of at least
// 1259.
bool window_ok(Run& r, int j, int e) {
    if (e < 200) return true;
    return std::llabs(window_sum(r, j, e)) * 5 * g_vs >= int64_t(5) * kEcho3.v[e / 2] * g_ts;
}

// Judges receiver j while pair p sends. For j == p it looks for an open or a short in p's own
// echo, otherwise for crosstalk. pairs_analyse() calls it with j == p first, so crosstalk found
// afterwards replaces an open or short.
void pair_classify(Run& r, int p, int j) {
    if (r.code[j] & kCodeBad) return;
    if (r.count[j] != 2) {
        r.code[j] = kCodeBad;
        return;
    }
    // Both sides are scaled in 64 bits. For type 3 at entry 100 the curve is about 8667, so with
    // scales 1 and 2 a tap above about 4333 counts.
    auto T = [&](int e) { return int64_t(g_echo->v[e / 2]) * g_ts; };
    auto V = [&](int e) { return int64_t(r.tap(j, e)) * g_vs; };
    if (j == p) {
        if (r.code[p] == kCodeXtalk) return;
        // The first eight entries are skipped when looking for a fault in the pair's own echo.
        int e = 8;
        while (e < kEntries && !(std::llabs(V(e)) > T(e))) e++;
        if (e < kEntries) {
            // From the first crossing on, the largest tap marks the fault. Its sign gives the
            // kind: a positive echo means open, a negative one short.
            int m = e;
            for (int x = e; x < kEntries; x++)
                if (std::abs(r.tap(j, x)) > std::abs(r.tap(j, m))) m = x;
            int16_t c;
            if (V(m) > T(m)) {
                c = kCodeOpen;
            } else if (V(m) < -T(m)) {
                c = kCodeShort;
            } else {
                r.err |= kErrParam;
                return;
            }
            if ((g_type == 1 || g_type == 2) && m > 120 && m < 200) {
                // Polarity check around the peak and in its tail.
                int pos = 0, neg = 0;
                (r.tap(j, m) >= 0 ? pos : neg) = 1;
                // Up to 27 votes are cast: the peak, six neighbours taken toward the larger side,
                // and 20 tail entries whose sign counts the other way round. The verdict flips
                // with at least 12 votes and a lead above 8: a short with 12 to 3 becomes open,
                // with 12 to 4 it stays.
                const int64_t lim = int64_t(400) * g_ts;
                int lo = m, hi = m;
                for (int i = 0; i < 6; i++) {
                    int n;
                    if (lo > 0 && hi < kEntries - 1 && std::abs(r.tap(j, lo - 1)) < std::abs(r.tap(j, hi + 1))) {
                        n = ++hi;
                    } else if (lo > 0) {
                        n = --lo;
                    } else {
                        n = ++hi;
                    }
                    if (V(n) > lim) pos++;
                    if (V(n) < -lim) neg++;
                }
                for (int x = m + 6; x <= m + 25 && x < kEntries; x++) {
                    if (V(x) > lim) neg++;
                    if (V(x) < -lim) pos++;
                }
                if (c == kCodeShort && pos >= 12 && pos - neg > 8) c = kCodeOpen;
                else if (c == kCodeOpen && neg >= 12 && neg - pos > 8) c = kCodeShort;
            }
            r.code[j] = c;
            r.pos[j] = m;
        }
        // Only a fault-free pair has a say in the settings length_measure() picks; 32767 keeps the
        // others out of its minimum.
        r.near[j] = r.code[j] == kCodeNone ? near_level(r, j) : 32767;
        return;
    }
    // Another pair: a strong signal there is crosstalk from p.
    auto T3 = [&](int e) { return int64_t(kEcho3.v[e / 2]) * g_ts; };
    // The factor 5 makes this test five times as sensitive as the one for a pair's own echo. For
    // type 3 at entry 100 about 867 is enough.
    int e = 0;
    while (e < kEntries && !(T3(e) < std::llabs(int64_t(r.tap(j, e))) * g_vs * 5 && window_ok(r, j, e))) e++;
    if (e >= kEntries) return;
    int m = e;
    for (int x = e; x < kEntries; x++)
        if (std::abs(r.tap(j, x)) > std::abs(r.tap(j, m)) && window_ok(r, j, x)) m = x;
    // Crosstalk involves both pairs, so both get the code. If one already has crosstalk at a
    // nearer entry, that position is kept.
    for (int x : {j, p}) {
        if (!(r.code[x] == kCodeXtalk && r.pos[x] < m)) {
            r.code[x] = kCodeXtalk;
            r.pos[x] = m;
        }
    }
}

// Tests the pairs in turn, each with up to three capture attempts, and classifies receivers p to
// 3. Pairs already marked bad do not send. Any error ends the analysis before the captures are
// judged.
void pairs_analyse(Run& r) {
    for (int p = 0; p < 4 && r.err == 0; p++) {
        if (r.code[p] & kCodeBad) continue;
        clear_buffer(r);
        capture_start(r, 0, p, g_v1, g_v2);
        bool empty = echo_capture(r, p, 0, 0);
        if (empty) {
            // Taps that all read zero call for the full setup again; if the second attempt is
            // empty as well, the run fails with kErrEmpty.
            test_setup(r);
            capture_start(r, 0, p, g_v1, g_v2);
            if (echo_capture(r, p, 0, 0)) r.err |= kErrEmpty;
        }
        bool all = true;
        for (int j = p; j < 4; j++)
            if (!(r.code[j] & kCodeBad) && r.count[j] != 2) all = false;
        // A receiver that never triggered gets one more try. After an empty read that means the
        // full setup and the same values, otherwise the retry values and a looser level limit of 5
        // instead of 0. Complete receivers keep their data.
        if (!all && r.err == 0) {
            if (empty) {
                test_setup(r);
                capture_start(r, 0, p, g_v1, g_v2);
                echo_capture(r, p, 0, 0);
            } else {
                capture_start(r, 0, p, g_rv1, g_rv2);
                echo_capture(r, p, 0, 5);
            }
        }
        if (r.err) return;
        for (int j = p; j < 4; j++) pair_classify(r, p, j);
    }
}

// Link-up replacement for echo_capture(): no pulse is sent, the live taps are read three times and
// averaged. Each average fills both entries of its tap, so the 384-entry code that follows works
// unchanged.
void taps_average(Run& r) {
    int64_t sum[4][kTaps] = {};
    const int n = 3;
    for (int i = 0; i < n; i++) {
        for (int p = 0; p < 4; p++) {
            (void)dsp_rd(r, level_sel(p));
            int32_t t[kTaps];
            taps_read(r, p, t);
            for (int k = 0; k < kTaps; k++) sum[p][k] += t[k];
        }
    }
    for (int p = 0; p < 4; p++) {
        int32_t t[kTaps];
        for (int k = 0; k < kTaps; k++) t[k] = int32_t(((sum[p][k] << 8) / n) >> 8);
        dc_remove(t, kTaps);
        for (int k = 0; k < kTaps; k++) {
            r.tap(p, 2 * k + 1) = t[k];
            r.tap(p, 2 * k) = t[k];
        }
        r.count[p] = 2;
    }
}

// Weighted mean magnitude of the 11 entries around e, rounded by 0x800 before the shift. Absolute
// values are summed, so opposite signs do not cancel. A steady level of 1000 gives 1000, a lone
// tap of 1000 gives 196.
int32_t envelope(Run& r, int j, int e) {
    int64_t s = 0;
    for (int k = -5; k <= 5; k++) {
        const int x = e + k;
        if (x >= 0 && x < kEntries) s += std::llabs(int64_t(kFilter[k + 5]) * r.tap(j, x));
    }
    return int32_t((s + 0x800) >> 12);
}

// Searches backward from the far end, so the first crossing belongs to the most distant echo, then
// picks the strongest envelope within a few entries before it. If nothing crosses the threshold,
// r.pos[j] keeps its value.
void far_end_find(Run& r, int j, bool link_up, int ts2, int vs2) {
    const Curve& thr = link_up ? kFarUp : kFarDown;
    int e = kEntries - 1;
    for (; e >= 8; e--) {
        if (int64_t(std::abs(envelope(r, j, e))) * vs2 > int64_t(thr.v[e / 2]) * ts2) break;
    }
    if (e < 8) return;
    // The search back spans 6 to 12 entries, wider for farther echoes, and does not go below entry
    // 10. From e = 100 it goes down to 88; for e = 8 or 9 it does not run and e itself is used.
    int bound = e < 48 ? e - 6 : e < 96 ? (link_up ? e - 10 : e - 12) : e - 12;
    if (bound < 10) bound = 10;
    int best = e;
    int32_t best_e = std::abs(envelope(r, j, e));
    for (int x = e - 1; x >= bound; x--) {
        const int32_t v = std::abs(envelope(r, j, x));
        if (v > best_e) {
            best_e = v;
            best = x;
        }
    }
    r.pos[j] = best;
}

// Finds the cable end of the fault-free pairs. The lowest near-end level among them sets both the
// capture value and the threshold scale: the stronger the near-end taps, the lower both become.
// For types 2 and 3 the scale falls from 4/6 to 1/6 of the curve while the link is down.
void length_measure(Run& r, bool link_up) {
    int q = 32767;
    for (int p = 0; p < 4; p++)
        if (r.code[p] == kCodeNone && r.near[p] < q) q = r.near[p];
    uint16_t c;
    int ts2, vs2;
    if (g_type == 1) {
        c = q >= 4 ? 0xF8DD : q == 3 ? 0xF8D2 : q == 2 ? 0xF8C4 : 0xF8AB;
        ts2 = link_up ? 20 : (q >= 4 ? 16 : q == 3 ? 12 : q == 2 ? 8 : 4);
        vs2 = 9;
    } else {
        c = q >= 4 ? 0xF8DD : q == 3 ? 0xF8D2 : q == 2 ? 0xF8C4 : 0xF8AB;
        ts2 = (link_up || q >= 4) ? 4 : q == 3 ? 3 : q == 2 ? 2 : 1;
        vs2 = link_up ? 2 : 6;
    }
    // Undoes the 0x0040 that test_setup() writes to this register for type 3.
    if (g_type == 3) dsp_wr(r, 0x0F2B, 0x0000);
    clear_buffer(r);
    if (link_up) {
        taps_average(r);
    } else {
        capture_start(r, 1, 0, c, 0x0800);
        // All pairs send together here, with a level limit of 75. Empty receivers need no separate
        // handling: their count ends at 0 and they are marked bad below.
        echo_capture(r, 0, 1, 75);
    }
    if (r.err) return;
    for (int p = 0; p < 4; p++) {
        // Pairs with an open, short or crosstalk keep the fault position found earlier.
        if (r.code[p] != kCodeNone && r.code[p] != kCodeLink) continue;
        if (!link_up && r.count[p] != 2) {
            r.code[p] = kCodeBad;
            continue;
        }
        far_end_find(r, p, link_up, ts2, vs2);
    }
}

// Sets the module-wide values for one PHY type. It has to run before test_setup() and the
// captures, with the module lock held.
void tuning_set(int type) {
    g_type = type;
    g_v1 = 0xF8AB;
    g_rv1 = 0xF8AB;
    if (type == 1) {
        g_v2 = 0x0180;
        g_rv2 = 0x0080;
        g_ts = 3;
        g_vs = 1;
        g_quiet_limit = 6;
        g_quiet_v2 = 0x0400;
    } else {
        g_v2 = 0x0100;
        g_rv2 = type == 2 ? 0x0020 : 0x0100;
        g_ts = 1;
        g_vs = type == 2 ? 1 : 2;
        g_quiet_limit = 10;
        g_quiet_v2 = 0x0100;
    }
    g_echo = type == 3 ? &kEcho3 : &kEcho12;
}

}  // namespace

// Runs the whole software diagnosis. `taps` must hold 4 x 384 entries; `length` is in centimetres.
// Returns the error word, 0 for success. On an access error at the ID registers or an unknown type
// it returns early and leaves `code` and `length` untouched.
uint16_t cdiag_run(int32_t* taps, uint32_t key, int16_t code[4], int32_t length[4]) {
    Run r{};
    r.taps = taps;
    r.key = key;
    for (int p = 0; p < 4; p++) {
        // Default when no echo is found; it later converts to 15328 cm.
        r.pos[p] = kEntries;
        r.near[p] = 32767;
    }
    uint16_t id0 = 0, id1 = 0;
    rd(r, 2, &id0);
    rd(r, 3, &id1);
    const int type = echo_type(id0, id1);
    if (type == 0) r.err |= kErrType;
    if (r.err) return r.err;
    tuning_set(type);

    uint16_t a = 0, s = 0, b = 0;
    rd(r, 0x1A, &a);
    rd(r, 0x11, &s);
    // The second read of 0x11 overwrites the first, and of the two reads of 0x1A just the later
    // one is tested.
    rd(r, 0x11, &s);
    s &= 0x0FFE;
    rd(r, 0x1A, &b);
    // A settled link is measured passively and stays up. Anything else goes through the disruptive
    // test with resets.
    const bool settled = s == 0x0F00 && !(b & 0x0006) && r.err == 0;

    int map[4] = {0, 1, 2, 3};
    uint16_t m = 0;
    if (settled) {
        wr(r, 0x18, 0x0007);
        rd(r, 0x18, &m);
        wr(r, 0x18, uint16_t((m | 0x0800) & 0xFFF8));
        const uint16_t sw = dsp_rd(r, 0x0005);
        if (!(sw & 0x0020)) r.err |= kErrSwap;
        // Swapped pairs are put right when the results are stored: with bit 0 set, results of
        // channel 0 go to pair 1 and those of channel 1 to pair 0.
        if (sw & 0x0001) std::swap(map[0], map[1]);
        if (sw & 0x0002) std::swap(map[2], map[3]);
        wr(r, 0x18, uint16_t(m & 0xFFF8));
        for (int16_t& c : r.code) c = kCodeLink;
        wr(r, 0x18, 0x0007);
        rd(r, 0x18, &m);
        wr(r, 0x18, uint16_t((m | 0x0800) & 0xFFF8));
        g_ts = g_vs = 1;
        if (r.err == 0) length_measure(r, true);
        // Writes back the value read before the measurement, also when an error made the run skip
        // it.
        wr(r, 0x18, uint16_t(m & 0xFFF8));
    } else {
        for (int16_t& c : r.code) c = kCodeNone;
        test_setup(r);
        if (r.err == 0) quiet_wait(r);
        if (r.err == 0) pairs_analyse(r);
        if (r.err == 0) length_measure(r, false);
        uint16_t v = 0;
        // Resets the PHY to leave test mode; the public entry point then restores the driver's own
        // setup.
        wr(r, 0, 0x8000);
        rd(r, 0, &v);
    }
    for (int i = 0; i < 4; i++) {
        // One entry is 41.15 cm, less a fixed offset of 472.7 cm. Entry 100 gives (41150 - 4727) /
        // 10 = 3642 cm; entries up to 11 come out negative and are set to 0.
        int32_t cm = ((r.pos[i] * 823) / 2 - 4727) / 10;
        if (cm < 0) cm = 0;
        if (r.code[i] & kCodeBad) cm = -99;
        code[map[i]] = r.code[i];
        length[map[i]] = cm;
    }
    return r.err;
}

// Wraps cdiag_run() and translates its codes. Returns a negative error, 0 after a disruptive test,
// or 1 when the link was up and the PHY was not reset. The caller must hold the module lock, as
// the tuning values are shared.
int phy5464_cable_diag_sw(uint8_t phy_addr, int unit, phy_cable_diag_t* status) {
    auto* taps = static_cast<int32_t*>(sal_alloc(4 * kEntries * sizeof(int32_t), "cdiag_taps"));
    if (!taps) return SOC_E_MEMORY;
    status->npairs = 4;
    status->fuzz_len = 0;
    status->state = 0;
    int16_t code[4] = {};
    int32_t len[4] = {};
    const uint16_t err = cdiag_run(taps, (uint32_t(unit) << 16) | phy_addr, code, len);
    sal_free(taps);
    if (err) {
        soc_cm_debug(DK_PHY, "phy5464_cable_diag_sw: u=%d addr=%d error 0x%04x\n", unit, phy_addr, err);
        return SOC_E_FAIL;
    }
    int result = 0;
    for (int p = 0; p < 4; p++) {
        int st;
        switch (code[p]) {
            case kCodeNone: st = 0; break;
            case kCodeLink: st = 0; result = 1; break;
            case kCodeXtalk: st = 4; break;
            case kCodeOpen: st = 1; break;
            case kCodeShort: st = 2; break;
            default: st = 5; break;
        }
        status->pair_state[p] = st;
        // The overall state is the highest state number among the pairs.
        if (st > status->state) status->state = st;
        // Centimetres to metres, rounded: 3642 becomes 36. The -99 of a bad pair becomes 0.
        status->pair_len[p] = (len[p] + 50) / 100;
    }
    return result;
}

// Puts the PHY into the state the built-in test engine needs when there is no link. Stops at the
// first failed access.
int phy5464_cable_test_prepare(int unit, uint8_t addr) {
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x1C, 0x7C00));
    SOC_IF_ERROR_RETURN(hw_rd(unit, addr, 0x1C, &v));
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x1C, uint16_t((v & 0xFFFE) | 0x8000)));
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0, 0x0040));
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x18, 0x0007));
    SOC_IF_ERROR_RETURN(hw_rd(unit, addr, 0x18, &v));
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x18, uint16_t(v | 0x0800)));
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x18, 0x7007));
    SOC_IF_ERROR_RETURN(hw_rd(unit, addr, 0x18, &v));
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x18, uint16_t((v & 0xFDFF) | 0x8000)));
    // One selector per pair, 0x2000 apart, each given the same value.
    for (uint16_t sel : {0x0000, 0x2000, 0x4000, 0x6000}) {
        SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x17, sel));
        SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x15, 0xF8B5));
    }
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x17, 0x8100));
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x16, 0x0002));
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x15, 0x0030));
    SOC_IF_ERROR_RETURN(hw_wr(unit, addr, 0x17, 0x8200));
    return hw_wr(unit, addr, 0x16, 0x0002);
}

// Loads the parameters, starts the engine and polls for the done bit once per millisecond, up to
// 50 times. `quick` skips registers 0x14 to 0x19. On a timeout the result fields of the block are
// left as they were.
int phy5464_cable_test_run(int unit, uint8_t addr, phy5464_cable_test_block_t* b) {
    if (!b->quick) {
        const uint16_t first[6] = {b->p14, b->p15, b->p16, b->p17, b->p18, b->p19};
        for (int i = 0; i < 6; i++) SOC_IF_ERROR_RETURN(exp_wr(unit, addr, uint8_t(0x14 + i), first[i]));
    }
    const uint16_t rest[4] = {b->p1A, b->p1B, b->p1C, b->p1D};
    for (int i = 0; i < 4; i++) SOC_IF_ERROR_RETURN(exp_wr(unit, addr, uint8_t(0x1A + i), rest[i]));
    // The start word goes last, once the parameters are in place.
    SOC_IF_ERROR_RETURN(exp_wr(unit, addr, 0x10, b->start));
    for (int poll = 0; poll < 50; poll++) {
        uint16_t v = 0;
        sal_usleep(1000);
        SOC_IF_ERROR_RETURN(exp_rd(unit, addr, 0x11, &v));
        if (v & 0x0001) {
            b->r11 = v;
            SOC_IF_ERROR_RETURN(exp_rd(unit, addr, 0x12, &b->r12));
            SOC_IF_ERROR_RETURN(exp_rd(unit, addr, 0x13, &b->r13));
            return SOC_E_NONE;
        }
    }
    return SOC_E_TIMEOUT;
}

namespace {

// Each result register holds two lengths, the lower-numbered pair in the low byte.
void hw_lengths(const phy5464_port_state_t* s, const phy5464_cable_test_block_t& b, phy_cable_diag_t* st) {
    st->pair_len[0] = b.r12 & 0xFF;
    st->pair_len[1] = b.r12 >> 8;
    st->pair_len[2] = b.r13 & 0xFF;
    st->pair_len[3] = b.r13 >> 8;
    // On this model and revision a reading above 140 is replaced by its partner's if that is below
    // 128: 30 and 200 become 30 and 30.
    if (s->model == 0x0B && s->revision == 0) {
        for (int base : {0, 2}) {
            int& a = st->pair_len[base];
            int& c = st->pair_len[base + 1];
            if (a < 128 && c > 140) c = a;
            if (c < 128 && a > 140) a = c;
        }
    }
}

int cable_diag_hw(int unit, int port, phy5464_port_state_t* s, phy_cable_diag_t* st) {
    const uint8_t addr = phy_port_addr_get(unit, port);
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(hw_rd(unit, addr, 0x11, &v));
    if (v & 0x0100) {
        uint16_t aux = 0;
        SOC_IF_ERROR_RETURN(hw_rd(unit, addr, 0x19, &aux));
        // Unless both bits are set, two pairs are reported with length -1, for not measured, and
        // no test is started.
        if (((aux >> 9) & 3) != 3) {
            st->npairs = 2;
            st->pair_len[0] = st->pair_len[1] = -1;
            return SOC_E_NONE;
        }
        phy5464_cable_test_block_t b{};
        // With the link up the short parameter set is enough, and this branch returns without a
        // PHY reset.
        b.quick = 1;
        b.p1A = 300;
        b.p1B = 200;
        b.p1C = 0x00A0;
        b.p1D = 0x6096;
        b.start = 0x0207;
        const int rv = phy5464_cable_test_run(unit, addr, &b);
        if (rv == SOC_E_NONE) hw_lengths(s, b, st);
        return rv;
    }
    SOC_IF_ERROR_RETURN(phy5464_cable_test_prepare(unit, addr));
    phy5464_cable_test_block_t b{0, 0x5014, 0x0ED8, 0x0AF0, 0x047E, 0x0A14, 0x3C00,
                                 0x0640, 0x00FA, 0x012C, 0x0A60, 0x000B, 0, 0, 0};
    int rv = phy5464_cable_test_run(unit, addr, &b);
    // Bit 0x0002 of the result decides whether another parameter set is tried; at most three runs
    // are made, and the last one is evaluated.
    if (rv == SOC_E_NONE && !(b.r11 & 0x0002)) {
        b = {0, 0xFFFF, 0x04B0, 0x0320, 0x0320, 0x608C, 0xA000, 0x03E8, 0x0258, 0x00B4, 0x0A14, 0x000B, 0, 0, 0};
        rv = phy5464_cable_test_run(unit, addr, &b);
        if (rv == SOC_E_NONE && !(b.r11 & 0x0002)) {
            b = {0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x608C, 0xA000, 0x03E8, 0x0258, 0x00B4, 0x0A14, 0x000B, 0, 0, 0};
            rv = phy5464_cable_test_run(unit, addr, &b);
        }
    }
    if (rv == SOC_E_NONE) {
        if (b.r11 & 0x0002) st->state = 3;
        for (int p = 0; p < 4; p++) {
            // Bits 8 to 11 flag state 3 and bits 12 to 15 state 5, one bit per pair; for pair 2
            // these are 0x0400 and 0x4000. If both are set, state 3 wins.
            if (b.r11 & (0x0100 << p)) {
                st->pair_state[p] = 3;
            } else if (b.r11 & (0x1000 << p)) {
                st->pair_state[p] = 5;
            }
        }
        hw_lengths(s, b, st);
    }
    // Runs after a failed test too, because the preparation changed the PHY's registers. An error
    // from the test takes precedence over one from this call.
    const int rr = _phy_5464_reset_setup(unit, port, 1);
    return (rv == SOC_E_NONE && rr < 0) ? rr : rv;
}

}  // namespace

int phy_5464_cable_diag(int unit, int port, phy_cable_diag_t* status) {
    if (!status) return SOC_E_PARAM;
    phy5464_port_state_t* s = phy5464_state(unit, port);
    if (!s) return SOC_E_PARAM;
    if (!(s->model == 0x09 || s->model == 0x0B || s->model == 0x0C || s->model == 0x0D)) return SOC_E_UNAVAIL;
    status->npairs = 4;
    status->state = 0;
    status->fuzz_len = 0;
    for (int p = 0; p < 4; p++) {
        status->pair_state[p] = 0;
        status->pair_len[p] = 0;
    }
    // Held until return, so the module-wide tuning values and the PHY restore belong to one run.
    sal_mutex_guard g(cdiag_lock());
    if (soc_property_get(unit, "cable_diag_hw", 0) == 0) {
        const int rv = phy5464_cable_diag_sw(phy_port_addr_get(unit, port), unit, status);
        // A positive result means the link was up and the PHY was not reset, so redoing the setup
        // would only drop the link.
        if (rv > 0) return rv;
        const int rr = _phy_5464_reset_setup(unit, port, 1);
        return (rv >= 0 && rr < 0) ? rr : rv;
    }
    if (s->model != 0x0B && s->model != 0x0C) return SOC_E_UNAVAIL;
    return cable_diag_hw(unit, port, s, status);
}

// The abstraction layer's formatter. It never writes through an argument
// ("%n" is consumed and ignored), so a text that reaches it as a format can
// at worst print garbage; outside text is still only ever passed as "%s".
#include <climits>
#include <cmath>
#include <cstring>

#include "core/sal.h"

namespace {

// Stands in as the size where the caller gives none; the real buffer must then be large enough for
// the whole text and its terminator.
constexpr size_t kUnbounded = 0x7ffffff0;
constexpr int kWidthMax = 100000000;  // keeps digit parsing free of overflow
constexpr int kFloatDigitsMax = 100;

// Output sink that stores what fits but counts everything, so the final pos is the length the full
// text would have had.
struct out_buf {
    char* buf;
    size_t size;
    size_t pos = 0;  // characters of the whole output so far

    void put(char c) {
        // The last byte is kept for the terminator. Size is tested first because 0 - 1 would wrap
        // to a huge limit and allow writes into a buffer of no size.
        if (size && pos < size - 1) buf[pos] = c;
        ++pos;
    }
    void repeat(char c, int n) {
        for (int i = 0; i < n; ++i) put(c);
    }
    void text(const char* s, int n) {
        for (int i = 0; i < n; ++i) put(s[i]);
    }
    // Ends the text at its own end or at the last byte when cut: "abcdef" in a size of 4 leaves
    // "abc" and a terminator at index 3, with pos at 6.
    void finish() {
        if (!size) return;
        buf[pos < size - 1 ? pos : size - 1] = 0;
    }
};

// One conversion's flags, width and precision, built afresh for each "%" so that nothing carries
// over to the next.
struct conv {
    bool left = false, plus = false, space = false, alt = false, zero = false, half = false;
    int longs = 0;
    int width = 0;
    int prec = -1;  // -1: none given
};

// Pads `body` (already laid out as sign/prefix + rest) to the width.
void emit_padded(out_buf& o, const conv& sp, const char* lead, int lead_len, int inner_zeros, const char* body,
                 int body_len, bool zero_pad) {
    int len = lead_len + inner_zeros + body_len;
    int pad = sp.width > len ? sp.width - len : 0;
    // Left alignment is tested first and so overrides zero padding; zeros behind a number would
    // change its value.
    if (sp.left) {
        o.text(lead, lead_len);
        o.repeat('0', inner_zeros);
        o.text(body, body_len);
        o.repeat(' ', pad);
    } else if (zero_pad) {
        // The sign or prefix goes ahead of the padding zeros: -42 in width 6 becomes "-00042", not
        // "000-42".
        o.text(lead, lead_len);
        o.repeat('0', pad + inner_zeros);
        o.text(body, body_len);
    } else {
        o.repeat(' ', pad);
        o.text(lead, lead_len);
        o.repeat('0', inner_zeros);
        o.text(body, body_len);
    }
}

void emit_integer(out_buf& o, const conv& sp, uint64_t mag, bool neg, bool is_signed, unsigned base, bool caps,
                  const char* prefix) {
    static const char lower[] = "0123456789abcdef";
    static const char upper[] = "0123456789ABCDEF";
    const char* set = caps ? upper : lower;
    // Large enough for 64 bits in octal, the smallest base passed here, which needs 22 digits.
    char digits[24];
    int n = 0;
    char rev[24];
    do {
        rev[n++] = set[mag % base];
        mag /= base;
    } while (mag);
    for (int i = 0; i < n; ++i) digits[i] = rev[n - 1 - i];

    char lead[4] = {};
    int lead_len = 0;
    if (neg) {
        lead[lead_len++] = '-';
    } else if (is_signed && sp.plus) {
        lead[lead_len++] = '+';
    } else if (is_signed && sp.space) {
        lead[lead_len++] = ' ';
    }
    for (const char* p = prefix; p && *p; ++p) lead[lead_len++] = *p;
    // Precision is a minimum digit count: -42 with "%.5d" gives "-00042". The digit loop runs at
    // least once, so 0 prints as "0" even at precision 0.
    int zeros = sp.prec > n ? sp.prec - n : 0;
    // A given precision switches the zero flag off, and the remaining width is filled with blanks.
    emit_padded(o, sp, lead, lead_len, zeros, digits, n, sp.zero && sp.prec < 0);
}

// Lays the number out as integer part, point and decimals, working on the absolute value with the
// sign kept apart in lead so that zero padding can follow it.
void emit_float(out_buf& o, const conv& sp, double v) {
    char lead[2] = {};
    int lead_len = 0;
    // The sign bit rather than a comparison with 0 is used, so -0.0 keeps its minus.
    bool neg = std::signbit(v) && !std::isnan(v);
    if (neg) {
        lead[lead_len++] = '-';
        v = -v;
    } else if (sp.plus) {
        lead[lead_len++] = '+';
    } else if (sp.space) {
        lead[lead_len++] = ' ';
    }
    // Not-a-number and infinity would never come below 2^32 by division.
    if (std::isnan(v) || std::isinf(v)) {
        const char* t = std::isnan(v) ? "nan" : "inf";
        emit_padded(o, sp, lead, lead_len, 0, t, 3, false);
        return;
    }
    // Six decimals apply when the precision is absent or 0. The cap below keeps the decimals
    // within body.
    int prec = sp.prec > 0 ? sp.prec : 6;
    if (prec > kFloatDigitsMax) prec = kFloatDigitsMax;
    double scale = 1.0;
    for (int i = 0; i < prec; ++i) scale *= 10.0;
    // Adds half a unit of the last decimal, because the digits are cut off later. With two
    // decimals 0.996 becomes 1.001 and prints "1.00", the carry reaching the integer part by
    // itself.
    v += 0.5 / scale;
    int exponent = 0;
    // From 2^32 on the integer part would not fit uint32_t, so the value is divided down below 10
    // and the divisions are counted: 5e9 prints as "5.000000e9".
    if (v >= 4294967296.0) {
        while (v >= 10.0) {
            v /= 10.0;
            ++exponent;
        }
    }
    auto ip = static_cast<uint32_t>(v);
    double frac = v - ip;

    char body[16 + kFloatDigitsMax + 8];
    int n = 0;
    char tmp[12];
    int k = 0;
    do {
        tmp[k++] = static_cast<char>('0' + ip % 10);
        ip /= 10;
    } while (ip);
    while (k) body[n++] = tmp[--k];
    body[n++] = '.';
    for (int i = 0; i < prec; ++i) {
        frac *= 10.0;
        int d = static_cast<int>(frac);
        // Rounding in the multiplication can bring the product up to 10, which would yield a
        // character that is no digit.
        if (d > 9) d = 9;
        frac -= d;
        body[n++] = static_cast<char>('0' + d);
    }
    if (exponent) {
        body[n++] = 'e';
        k = 0;
        do {
            tmp[k++] = static_cast<char>('0' + exponent % 10);
            exponent /= 10;
        } while (exponent);
        while (k) body[n++] = tmp[--k];
    }
    emit_padded(o, sp, lead, lead_len, 0, body, n, sp.zero);
}

// Moves the caller's pointer past all the digits, even when the value has stopped growing. At most
// 99999999 is multiplied by ten, so the result stays below 10^9. No digits give 0.
int read_digits(const char*& p) {
    int v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < kWidthMax) v = v * 10 + (*p - '0');
        ++p;
    }
    return v;
}

}  // namespace

// A null buffer is treated as size 0: nothing is written, but the length is still counted.
int sal_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap) {
    out_buf o{buf, buf ? size : 0};
    va_list args;
    // Arguments are taken from a copy, so the caller's own list is not advanced.
    va_copy(args, ap);
    const char* p = fmt ? fmt : "";
    while (*p) {
        if (*p != '%') {
            o.put(*p++);
            continue;
        }
        ++p;
        conv sp;
        // Flags, width, precision and length letters are accepted in any order until some other
        // character ends the loop.
        for (bool more = true; more && *p;) {
            switch (*p) {
            case '-': sp.left = true; ++p; break;
            case '+': sp.plus = true; ++p; break;
            case ' ': sp.space = true; ++p; break;
            case '#': sp.alt = true; ++p; break;
            // A zero gets here only outside a number; the one in "%10d" is consumed by
            // read_digits, which starts at the 1.
            case '0': sp.zero = true; ++p; break;
            case 'h': sp.half = true; ++p; break;
            case 'l': ++sp.longs; ++p; break;
            case '*': {
                int w = va_arg(args, int);
                // A negative width argument means left alignment in its absolute value. INT_MIN
                // has no positive counterpart in int, hence the separate case.
                if (w < 0) {
                    sp.left = true;
                    w = w == INT_MIN ? kWidthMax : -w;
                }
                sp.width = w > kWidthMax ? kWidthMax : w;
                ++p;
                break;
            }
            case '.':
                ++p;
                if (*p == '*') {
                    int pr = va_arg(args, int);
                    // A negative precision argument counts as none given.
                    sp.prec = pr < 0 ? -1 : (pr > kWidthMax ? kWidthMax : pr);
                    ++p;
                } else {
                    sp.prec = read_digits(p);
                }
                break;
            default:
                if (*p >= '1' && *p <= '9') {
                    sp.width = read_digits(p);
                } else {
                    more = false;
                }
                break;
            }
        }
        if (!*p) break;  // a format ending right after "%" ends the output
        char c = *p++;
        switch (c) {
        case 'd':
        case 'i': {
            // The argument must be fetched with the type that was passed, or later ones would be
            // misread; the value is then cut to 32 bits, even where long is wider.
            int32_t v = sp.longs ? static_cast<int32_t>(va_arg(args, long)) : va_arg(args, int);
            if (sp.half) v = static_cast<int16_t>(v);
            bool neg = v < 0;
            // Widened before the negation, so that -2147483648 yields the magnitude 2147483648
            // instead of overflowing.
            uint64_t mag = neg ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
            emit_integer(o, sp, mag, neg, true, 10, false, nullptr);
            break;
        }
        case 'u':
        case 'o':
        case 'O':
        case 'x':
        case 'X': {
            uint32_t v = sp.longs ? static_cast<uint32_t>(va_arg(args, unsigned long)) : va_arg(args, unsigned);
            if (sp.half) v = static_cast<uint16_t>(v);
            unsigned base = c == 'u' ? 10 : (c == 'o' || c == 'O') ? 8 : 16;
            const char* prefix = nullptr;
            // The prefix counts towards the width and comes before padding zeros: 255 with "%#06x"
            // gives "0x00ff". It is added for 0 as well.
            if (sp.alt && base == 8) prefix = "0";
            if (sp.alt && c == 'x') prefix = "0x";
            if (sp.alt && c == 'X') prefix = "0X";
            emit_integer(o, sp, v, false, false, base, c == 'X', prefix);
            break;
        }
        case 'p': {
            auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            emit_integer(o, sp, v, false, false, 16, false, nullptr);
            break;
        }
        case 'c': {
            char ch = static_cast<char>(va_arg(args, int));
            emit_padded(o, sp, nullptr, 0, 0, &ch, 1, sp.zero);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            // A positive precision also bounds the reading, so a character array without a
            // terminator can be printed if it holds at least that many characters.
            size_t n = sp.prec > 0 ? strnlen(s, static_cast<size_t>(sp.prec)) : std::strlen(s);
            if (n > static_cast<size_t>(INT_MAX)) n = INT_MAX;
            emit_padded(o, sp, nullptr, 0, 0, s, static_cast<int>(n), sp.zero);
            break;
        }
        // The pointer is still taken from the list, so the conversions after it get their own
        // arguments.
        case 'n':
            (void)va_arg(args, int*);  // never a memory write
            break;
        case 'f':
            emit_float(o, sp, va_arg(args, double));
            break;
        default:  // "%%" and unknown conversions print the character itself
            o.put(c);
            break;
        }
    }
    va_end(args);
    o.finish();
    // Returns the full length without the terminator, not the stored one: a result equal to or
    // above the size tells the caller that the text was cut.
    return o.pos > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(o.pos);
}

int sal_snprintf(char* buf, size_t size, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = sal_vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}

int sal_vsprintf(char* buf, const char* fmt, va_list ap) { return sal_vsnprintf(buf, kUnbounded, fmt, ap); }

int sal_sprintf(char* buf, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = sal_vsnprintf(buf, kUnbounded, fmt, ap);
    va_end(ap);
    return n;
}

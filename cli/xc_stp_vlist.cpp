// The VLAN lists of the MST instance commands: the check that runs before a
// list reaches the MSTP engine, and the writer that turns an instance's VLAN
// map back into lists short enough for those commands.
#include <cstdio>
#include <cstring>

#include "cli/xc_stp.h"
#include "core/helpers.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The reader's position in `text`; every read stays below `len`.
struct vlist_reader {
    const char* text;
    int len;
    int i;
    bool end() const { return i >= len; }
    char at() const { return text[i]; }
    bool digit_at(int k) const { return k >= 0 && k < len && is_digit(text[k]); }
    void skip_blanks() {
        while (i < len && is_blank(text[i])) ++i;
    }
    // Digits from here, the value held at the cap.
    int number() {
        int v = 0;
        for (; i < len && is_digit(text[i]); ++i) {
            v = v * 10 + (text[i] - '0');
            if (v > XC_VLIST_NUMBER_CAP) v = XC_VLIST_NUMBER_CAP;
        }
        return v;
    }
};

}  // namespace

// Invariant: reads only text[0..len). The add form (13) wants a digit on
// both sides of every ',' and '-'; the VLAN form (79) takes a ',' that ends
// the list and a '-' without a last number (counted 0), and leaves both to
// the engine. A range is checked as soon as its last number is read, a
// single VLAN once the ',' after it has passed or the list ended.
int xc_stp_vlist_check(const char* text, int len, int form, int (*exists)(int vid), int* vid) {
    const bool strict = form == XC_VLIST_INSTANCE_ADD;
    if (text == nullptr || len < 0) return XC_VLIST_SHAPE;
    vlist_reader r{text, len, 0};
    bool any = false;
    auto missing = [&](int v, int code) {
        if (vid) *vid = v;
        return code;
    };
    for (;;) {
        // Where a VLAN number must begin.
        r.skip_blanks();
        if (r.end()) return !strict && any ? int(XC_VLIST_OK) : int(XC_VLIST_SHAPE);
        if (r.at() == ',' || r.at() == '-') return XC_VLIST_SHAPE;
        if (!is_digit(r.at())) return XC_VLIST_CHAR;
        const int first = r.number();
        any = true;
        r.skip_blanks();
        bool range = false;
        if (!r.end() && r.at() == '-') {
            if (strict && !(r.digit_at(r.i - 1) && r.digit_at(r.i + 1))) return XC_VLIST_SHAPE;
            ++r.i;
            r.skip_blanks();
            const int last = !r.end() && is_digit(r.at()) ? r.number() : 0;
            range = true;
            if (last >= first)
                for (int v = first; v <= last; ++v)
                    if (!exists(v)) return missing(v, XC_VLIST_RANGE_MISSING);
            r.skip_blanks();
            if (!r.end() && r.at() == '-') return XC_VLIST_SHAPE;
        }
        if (!r.end() && r.at() != ',') return XC_VLIST_CHAR;
        if (r.end()) return !range && !exists(first) ? missing(first, XC_VLIST_SINGLE_MISSING) : int(XC_VLIST_OK);
        if (strict && !(r.digit_at(r.i - 1) && r.digit_at(r.i + 1))) return XC_VLIST_SHAPE;
        if (!range && !exists(first)) return missing(first, XC_VLIST_SINGLE_MISSING);
        ++r.i;
    }
}

int xc_stp_vlist_parts(const uint8_t* bitmap, void (*part)(const char* text, int len, void* arg), void* arg) {
    char buf[XC_VLIST_FIELD_MAX + 1];
    int used = 0, parts = 0;
    auto flush = [&] {
        if (used == 0) return;
        buf[used] = 0;
        part(buf, used, arg);
        ++parts;
        used = 0;
    };
    for (int v = 1; v <= 4095;) {
        if (!bitmap_test(bitmap, v)) {
            ++v;
            continue;
        }
        int last = v;
        while (last < 4095 && bitmap_test(bitmap, last + 1)) ++last;
        char token[12];
        const int n = last > v ? std::snprintf(token, sizeof token, "%d-%d", v, last)
                               : std::snprintf(token, sizeof token, "%d", v);
        // A token is at most 9 characters, so it always fits a fresh part.
        if (used > 0 && used + 1 + n > XC_VLIST_FIELD_MAX) flush();
        if (used > 0) buf[used++] = ',';
        std::memcpy(buf + used, token, size_t(n));
        used += n;
        v = last + 1;
    }
    flush();
    return parts;
}

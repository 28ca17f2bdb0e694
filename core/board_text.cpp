// Character classes, number parsing and CRC-8 of the board utilities. They
// live in core because NVRAM, which sits below the board layer, needs them.
#include "core/board_text.h"

#include <array>

namespace {

// Classes overlap: 'A' to 'F' carry UPPER and XDIGIT, and tab carries CNTRL and SPACE. '0' to '9'
// carry DIGIT alone, so a test for a hex digit has to look at both DIGIT and XDIGIT.
constexpr std::array<uint8_t, 256> build_ctype() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t v = 0;
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) v |= BOARD_CT_CNTRL;
        if (c >= '\t' && c <= '\r') v |= BOARD_CT_SPACE;
        if (c == ' ' || c == 0xa0) v |= BOARD_CT_SPACE | BOARD_CT_HARDSPACE;
        if (c >= '0' && c <= '9') v |= BOARD_CT_DIGIT;
        if (c >= 'A' && c <= 'Z') v |= BOARD_CT_UPPER;
        if (c >= 'a' && c <= 'z') v |= BOARD_CT_LOWER;
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) v |= BOARD_CT_XDIGIT;
        if ((c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
            (c >= 0x7b && c <= 0x7e) || (c >= 0xa1 && c <= 0xbf) || c == 0xd7 || c == 0xf7)
            v |= BOARD_CT_PUNCT;
        // 0xd7 and 0xf7 lie inside the letter ranges but are signs; they were classed as
        // punctuation above and must stay out of both cases.
        if (c >= 0xc0 && c <= 0xde && c != 0xd7) v |= BOARD_CT_UPPER;
        if (c >= 0xdf && c != 0xf7) v |= BOARD_CT_LOWER;
        t[static_cast<size_t>(c)] = v;
    }
    return t;
}
constexpr std::array<uint8_t, 256> kCtype = build_ctype();

constexpr std::array<uint8_t, 256> build_crc8() {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = v;
        // For v = 0x80 seven shifts bring the set bit down to bit 0 and the eighth XORs in 0xab,
        // the value asserted below.
        for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xabu : r >> 1;  // 0xD5 reflected
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kCrc8 = build_crc8();
static_assert(kCrc8[1] == 0xf7 && kCrc8[0x80] == 0xab);

}  // namespace

uint8_t board_ctype(unsigned char c) { return kCtype[c]; }

// Only the low byte of c is classified; a character that is not lower case comes back as the c
// passed in. 'a' (0x61) becomes 0x41.
int board_toupper(int c) {
    auto u = static_cast<unsigned char>(c);
    return (kCtype[u] & BOARD_CT_LOWER) ? u - 0x20 : c;
}

// Overflow is not detected: the value wraps modulo 2^32, so "0xffffffff" returns -1. A null text
// reads as "".
int32_t board_strtoul(const char* text, char** end, int base) {
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (kCtype[*p] & BOARD_CT_SPACE) ++p;
    bool neg = false;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        neg = true;
        ++p;
    }
    if (base == 0) {
        if (p[0] == '0') {
            base = board_toupper(p[1]) == 'X' ? 16 : 8;
        } else {
            base = 10;
        }
    }
    if (base == 16 && p[0] == '0' && board_toupper(p[1]) == 'X') p += 2;
    uint32_t result = 0;
    for (;; ++p) {
        uint32_t value;
        if (kCtype[*p] & BOARD_CT_DIGIT) {
            value = static_cast<uint32_t>(*p - '0');
        } else if (kCtype[*p] & BOARD_CT_XDIGIT) {
            value = static_cast<uint32_t>(board_toupper(*p) - 55);
        } else {
            break;
        }
        // A digit not below the base ends the number: "19" in base 8 gives 1 with *end at the '9'.
        // A base of 0 or less cannot get past this test.
        if (base <= 0 || value >= static_cast<uint32_t>(base)) break;
        result = result * static_cast<uint32_t>(base) + value;
    }
    if (neg) result = 0u - result;
    if (end) *end = const_cast<char*>(reinterpret_cast<const char*>(p));
    return static_cast<int32_t>(result);
}

uint8_t board_crc8(const uint8_t* data, size_t len, uint8_t init) {
    // Passing one piece's result as init for the next gives the CRC of both pieces together; with
    // len 0 the answer is init itself.
    uint8_t crc = init;
    for (size_t i = 0; i < len; ++i) crc = kCrc8[crc ^ data[i]];
    return crc;
}

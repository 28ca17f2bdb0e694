/*
 * Turns text into numbers, addresses and bitmaps and back, and supplies byte-order, CRC, sorting
 * and allocation routines, working on storage that the caller passes in. The list parser takes one
 * item at a time, asks the caller's validator about it and then sets bits through bitmap_set. The
 * quoted-text routines build on each other: util_secret_text tries util_unquote first, which
 * decodes its escapes with hex_digit_value. The number parsers for 32-bit values share
 * util_parse_magnitude, and the CRC table is built with util_swap32 and kept from the first call
 * on.
 */
#include "core/helpers.h"

#include <array>
#include <cctype>
#include <cstring>

#include "core/sal.h"

// ---------------------------------------------------------------- bitmaps

void bitmap_set(uint8_t* bitmap, int n) { bitmap[n / 8] = static_cast<uint8_t>(bitmap[n / 8] | (1u << (n % 8))); }
void bitmap_clear(uint8_t* bitmap, int n) { bitmap[n / 8] = static_cast<uint8_t>(bitmap[n / 8] & ~(1u << (n % 8))); }
int bitmap_test(const uint8_t* bitmap, int n) { return (bitmap[n / 8] >> (n % 8)) & 1; }

// The start is inclusive and the limit exclusive, so a caller walks all set bits by passing the
// last answer plus 1 as the next start. A negative start counts as 0.
int bitmap_find_next(const uint8_t* bitmap, int from, int limit) {
    for (int n = from < 0 ? 0 : from; n < limit; ++n)
        if (bitmap_test(bitmap, n)) return n;
    return -1;
}

// The length is in bytes, so unused bits in the last byte are counted too if they are set;
// bitmap_differ likewise compares whole bytes.
int bitmap_count(const uint8_t* bitmap, int bytes) {
    int c = 0;
    for (int i = 0; i < bytes; ++i) c += util_popcount32(bitmap[i]);
    return c;
}

void bitmap_or(const uint8_t* a, const uint8_t* b, uint8_t* out, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(a[i] | b[i]);
}

int bitmap_differ(const uint8_t* a, const uint8_t* b, int bytes) {
    for (int i = 0; i < bytes; ++i)
        if (a[i] != b[i]) return 1;
    return 0;
}

// ---------------------------------------------------------------- list parser

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(const char*& p) {
    while (is_blank(*p)) ++p;
}

int read_decimal(const char*& p) {
    int64_t v = 0;
    while (is_digit(*p)) {
        // The value stops growing once it reaches the int limit, but the digits are still
        // consumed, so the caller finds the separator and not the rest of the number. The 64-bit
        // type has room for the last step beyond the limit, which is then clipped to 0x7fffffff.
        if (v < 0x7fffffff) v = v * 10 + (*p - '0');
        ++p;
    }
    return v > 0x7fffffff ? 0x7fffffff : static_cast<int>(v);
}
}  // namespace

int list_parse_to_bitmap(const char* text, uint8_t* bitmap, int minimum, int maximum, int offset,
                         list_validator_t validator) {
    // With minimum 1 and offset 0, "1,3-5" sets bits 0, 2, 3 and 4. Bits are only ever added: the
    // caller clears the bitmap beforehand, and items ahead of a failing one leave their bits set
    // when -1 is returned.
    if (!text || !bitmap || !validator) return -1;
    const char* p = text;
    for (;;) {
        skip_blanks(p);
        if (!*p) return 0;  // empty text, or after a trailing ","
        if (!is_digit(*p)) return -1;
        int first = read_decimal(p);
        int last = first;
        skip_blanks(p);
        if (*p == '-') {
            ++p;
            skip_blanks(p);
            if (!is_digit(*p)) return -1;
            last = read_decimal(p);
            skip_blanks(p);
            // A range has to ascend strictly, so "5-3" and "5-5" both fail.
            if (last <= first) return -1;
        }
        if (*p != ',' && *p) return -1;
        if (validator(first, last)) return -1;
        // The validator has already seen the item, so a value outside the limits that it accepts
        // is skipped without an error, and a range partly outside is skipped whole. The loop
        // counter is 64 bits wide because last can be 0x7fffffff, where an int could not step past
        // the end.
        if (first >= minimum && last <= maximum)
            for (int64_t v = first; v <= last; ++v) bitmap_set(bitmap, static_cast<int>(v - minimum + offset));
        if (!*p) return 0;
        ++p;
    }
}

// ---------------------------------------------------------------- MAC addresses

char* mac_to_str(char* buf, const uint8_t mac[6]) {
    static const char hex[] = "0123456789abcdef";
    char* p = buf;
    for (int i = 0; i < 6; ++i) {
        // A colon goes before each byte except the first: 12 digits, 5 colons and the terminator
        // fill the 18 bytes of MAC_STR_LEN.
        if (i) *p++ = ':';
        *p++ = hex[mac[i] >> 4];
        *p++ = hex[mac[i] & 0xf];
    }
    *p = 0;
    return buf;
}

void mac_add(uint8_t mac[6], int n) {
    uint64_t v = 0;
    // The address is read as one 48-bit number, first byte highest, so a carry crosses bytes:
    // 00:00:00:00:00:ff plus 1 gives 00:00:00:00:01:00.
    for (int i = 0; i < 6; ++i) v = (v << 8) | mac[i];
    // Sign extension to 64 bits makes a negative n subtract. Just the low 48 bits are written
    // back, so the address wraps at either end.
    v += static_cast<uint64_t>(static_cast<int64_t>(n));
    for (int i = 5; i >= 0; --i) {
        mac[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

// ---------------------------------------------------------------- memory

int array_resize(uint32_t** array, int new_count, int old_count) {
    // A count of zero or less releases the array and succeeds with a null pointer.
    if (new_count <= 0) {
        sal_free(*array);
        *array = nullptr;
        return 0;
    }
    auto* fresh = static_cast<uint32_t*>(sal_alloc(sizeof(uint32_t) * static_cast<size_t>(new_count), "array_resize"));
    // On failure the old block and the caller's pointer are untouched, so the old contents stay
    // usable.
    if (!fresh) return -1;
    // A null array has nothing to copy, whatever old_count says. Growing from 4 to 6 words copies
    // 4 and zeroes 2; shrinking from 6 to 4 copies the first 4.
    int keep = *array ? (old_count < new_count ? old_count : new_count) : 0;
    if (keep < 0) keep = 0;
    if (keep) std::memcpy(fresh, *array, sizeof(uint32_t) * static_cast<size_t>(keep));
    std::memset(fresh + keep, 0, sizeof(uint32_t) * static_cast<size_t>(new_count - keep));
    sal_free(*array);
    *array = fresh;
    return 0;
}

// A filled slot is left as it is, contents included, so repeated calls are harmless. The slot is
// written after the block has been zeroed, and it stays null when the allocation fails with -2.
int util_alloc_once(void** slot, size_t size, const char* tag) {
    if (*slot) return 0;
    void* p = sal_alloc(size, tag);
    if (!p) return -2;
    std::memset(p, 0, size);
    *slot = p;
    return 0;
}

// ---------------------------------------------------------------- bits and bytes

uint32_t util_swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// The upper 16 bits of the argument are ignored: 0x1234 and 0xabcd1234 both give 0x3412.
uint16_t util_swap16(uint32_t v) { return static_cast<uint16_t>(((v >> 8) & 0xffu) | ((v & 0xffu) << 8)); }

int util_popcount32(uint32_t v) {
    int c = 0;
    // Each pass clears the lowest set bit, so 0xb0 takes three passes: 0xa0, 0x80, 0.
    for (; v; v &= v - 1) ++c;
    return c;
}

uint8_t util_bit_rev8(uint8_t v) {
    uint8_t r = 0;
    // Bit i moves to bit 7 - i, so 0x13 becomes 0xc8.
    for (int i = 0; i < 8; ++i)
        if (v & (1u << i)) r = static_cast<uint8_t>(r | (0x80u >> i));
    return r;
}

// The bytes keep their places and the bits turn round inside each one: 0x01020304 becomes
// 0x8040c020.
uint32_t util_bit_rev_bytes32(uint32_t v) {
    uint32_t r = 0;
    for (int b = 0; b < 4; ++b) r |= static_cast<uint32_t>(util_bit_rev8(static_cast<uint8_t>(v >> (8 * b)))) << (8 * b);
    return r;
}

// A character that is no hex digit gives 0, just as '0' does, so callers that must tell them apart
// check the character first.
int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// ---------------------------------------------------------------- quoted text

int util_unquote(const char* text, int len, char* out, int cap) {
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t')) --len;
    if (len < 1 || text[0] != '"') return -1;
    int n = 0;
    int i = 1;
    for (;;) {
        if (i >= len) return -1;  // no closing quote
        char c = text[i++];
        if (c == '"') break;
        if (c == '\\') {
            if (i >= len) return -1;
            c = text[i++];
            if (c == 'x') {
                if (i + 1 >= len || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
                    !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
                    return -1;
                const int hi = hex_digit_value(text[i]);
                const int lo = hex_digit_value(text[i + 1]);
                // A zero byte would end the terminated result early, so "\x00" is refused.
                if (hi == 0 && lo == 0) return -1;
                c = char(hi << 4 | lo);
                i += 2;
            } else if (c != '"' && c != '\\') {
                return -1;
            }
        }
        // The limit counts decoded characters, so "\x41" uses one place. It is tested before each
        // store, which leaves out[cap] free for the terminator.
        if (n >= cap) return -2;
        out[n++] = c;
    }
    if (i != len) return -1;  // text after the closing quote
    out[n] = 0;
    return n;
}

int util_secret_text(const char* text, int len, char* out, int cap) {
    while (len > 0 && (*text == ' ' || *text == '\t')) {
        ++text;
        --len;
    }
    if (len > 0 && text[0] == '"') {
        const int n = util_unquote(text, len, out, cap);
        // An empty or malformed quoted text falls through and is taken literally: a lone pair of
        // quotes yields those two characters. Whatever util_unquote put into out is then
        // overwritten.
        if (n > 0) return n;
    }
    // Blanks at the end of an unquoted text belong to it and count towards the length.
    if (len < 1 || len > cap) return -1;
    std::memcpy(out, text, size_t(len));
    out[len] = 0;
    return len;
}

// ---------------------------------------------------------------- number text

char* util_format_u64_hex(uint32_t low, uint32_t high, char* buf) {
    static const char hex[] = "0123456789abcdef";
    buf[0] = '0';
    buf[1] = 'x';
    uint64_t v = (static_cast<uint64_t>(high) << 32) | low;
    // The highest digit comes first, and leading zeros are kept, so the result has a fixed width:
    // low 1 and high 2 give 0x0000000200000001.
    for (int i = 0; i < 16; ++i) buf[2 + i] = hex[(v >> (60 - 4 * i)) & 0xf];
    buf[18] = 0;
    return buf;
}

void format_uint64_dec(char* buf, uint64_t value, char separator) {
    char rev[32];
    int n = 0;
    int place = 0;
    // Digits come out lowest first and are turned round below. The loop runs at least once, so 0
    // prints as "0". With ',' 1234567 becomes "1,234,567"; the longest value takes 20 digits, 6
    // separators and the terminator. A separator of 0 means none.
    do {
        if (separator && place && place % 3 == 0) rev[n++] = separator;
        rev[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++place;
    } while (value);
    for (int i = 0; i < n; ++i) buf[i] = rev[n - 1 - i];
    buf[n] = 0;
}

uint32_t util_parse_magnitude(const char* s, int letters_below_base, const char** end) {
    uint32_t base = 10;
    if (s[0] == '0') {
        if (s[1] == 'x' || s[1] == 'X') {
            base = 16;
            s += 2;
        } else if (s[1] == 'b' || s[1] == 'B') {
            base = 2;
            s += 2;
        } else {
            // For a lone "0" the digit loop ends at once with the value 0; "017" gives 1 * 8 + 7 =
            // 15.
            base = 8;
            s += 1;
        }
    }
    uint32_t v = 0;
    for (;; ++s) {
        char c = *s;
        uint32_t d;
        if (c >= '0' && c <= '9') {
            d = static_cast<uint32_t>(c - '0');
        } else if (base > 10 && c >= 'a' && c <= 'z') {
            d = static_cast<uint32_t>(c - 'a' + 10);
        } else if (base > 10 && c >= 'A' && c <= 'Z') {
            d = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            break;
        }
        if (letters_below_base && d >= 10 && d >= base) break;
        // Values beyond 32 bits wrap without any sign to the caller.
        v = v * base + d;
    }
    if (end) *end = s;
    return v;
}

int32_t util_parse_int(const char* text) {
    if (!text) return 0;
    bool neg = *text == '-';
    uint32_t v = util_parse_magnitude(neg ? text + 1 : text, 0, nullptr);
    // Negating as unsigned lets "-2147483648" come out right without signed overflow. A leading
    // blank or '+' is no digit, so such text gives 0.
    return static_cast<int32_t>(neg ? 0u - v : v);
}

uint32_t util_parse_uint(const char* text) { return text ? util_parse_magnitude(text, 0, nullptr) : 0; }

int util_parse_u64(const char* text, uint32_t words[2]) {
    // Both words are cleared first, so a failed parse leaves zeros.
    words[0] = words[1] = 0;
    if (!text) return -1;
    uint64_t v = 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const char* digits = text + 2;
        size_t n = std::strlen(digits);
        unsigned shift = 0;
        // Reading from the last digit back gives each digit its place directly: in "0x1f" the f
        // lands at shift 0 and the 1 at shift 4, making 31.
        for (size_t i = n; i > 0; --i) {
            char c = digits[i - 1];
            bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex) return -1;
            // A shift of 64 or more is undefined, so digits left of the sixteenth are checked but
            // not added.
            if (shift < 64) v |= static_cast<uint64_t>(hex_digit_value(c)) << shift;
            shift += 4;
        }
    } else {
        uint32_t low = 0;
        for (const char* p = text; *p; ++p) {
            if (*p < '0' || *p > '9') return -1;
            low = low * 10u + static_cast<uint32_t>(*p - '0');
        }
        v = low;
    }
    words[0] = static_cast<uint32_t>(v);
    words[1] = static_cast<uint32_t>(v >> 32);
    return 0;
}

// ---------------------------------------------------------------- CRC-32

namespace {
std::array<uint32_t, 256> build_crc_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t v = 0; v < 256; ++v) {
        uint32_t r = v;
        for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xedb88320u : r >> 1;
        // The table is computed for a right-shifting register and each entry is then byte-swapped,
        // to match the left shift in util_crc32.
        t[v] = util_swap32(r);
    }
    return t;
}
}  // namespace

uint32_t util_crc32(uint32_t reg, const uint8_t* data, size_t len) {
    static const std::array<uint32_t, 256> table = build_crc_table();  // built on first use
    // The top byte of the register meets the next data byte, so the index stays below 256. Data
    // may come in pieces, with each result passed in as the next reg.
    for (size_t i = 0; i < len; ++i) reg = (reg << 8) ^ table[(reg >> 24) ^ data[i]];
    return reg;
}

// ---------------------------------------------------------------- shell sort

void util_shell_sort(void* base, int count, int size, util_compare_t compare) {
    uint8_t tmp[256];
    // The element being placed is held in tmp, so its size must stay below 256 bytes.
    if (!(size < static_cast<int>(sizeof(tmp)))) sal_user_assert_fail("size < (int)sizeof(tmp)", __FILE__, __LINE__);
    if (count < 2 || size <= 0) return;
    auto* b = static_cast<uint8_t*>(base);
    auto at = [&](int i) { return b + static_cast<size_t>(i) * static_cast<size_t>(size); };
    // The gaps follow 1, 4, 13, 40; 14 elements start at 13, and dividing by 3 then gives 4 and 1.
    // The final pass with gap 1 is a plain insertion sort, which is what guarantees the order.
    int gap = 1;
    if (count > 4) {
        gap = 4;
        while (3 * gap + 1 < count) gap = 3 * gap + 1;
    }
    for (; gap > 0; gap /= 3) {
        for (int i = gap; i < count; ++i) {
            std::memcpy(tmp, at(i), static_cast<size_t>(size));
            int j = i;
            // compare receives a pointer to the copy in tmp, so it must judge by content and not
            // by address. Equal elements are not moved past each other within a pass, but passes
            // with larger gaps can still reorder them.
            while (j >= gap && compare(at(j - gap), tmp) > 0) {
                std::memcpy(at(j), at(j - gap), static_cast<size_t>(size));
                j -= gap;
            }
            std::memcpy(at(j), tmp, static_cast<size_t>(size));
        }
    }
}

// ---------------------------------------------------------------- scaled numbers

const char* util_format_scaled(uint64_t value, int base, int precision, uint32_t* scaled) {
    // Cleared before the checks, so a null answer comes with a scaled value of 0. The pointer
    // itself may be null.
    if (scaled) *scaled = 0;
    if ((base != 1000 && base != 1024) ||
        (precision != 1 && precision != 10 && precision != 100 && precision != 1000))
        return nullptr;
    static const char* const units_1000[] = {"", "k", "M", "G", "T"};
    static const char* const units_1024[] = {"", "K", "M", "G", "T"};
    const auto ubase = static_cast<uint64_t>(base);
    const auto divisor = static_cast<uint64_t>(base / precision);  // the last step keeps `precision` digits
    int steps = 0;
    uint64_t out;
    uint64_t v = value;
    // A value equal to the base is not scaled: 1000 stays 1000 with an empty unit.
    if (v <= ubase) {
        out = v * static_cast<uint64_t>(precision);
    } else {
        for (;;) {
            ++steps;
            // For 2500000 with base 1000 and precision 10, the first step rounds to 2500, which is
            // still above the base. The second step would give 3, so the loop ends there, and 2500
            // / 100 leaves 25 with "M", meaning 2.5 M.
            uint64_t next = (v + ubase / 2) / ubase;
            // "T" is the largest unit: stop there rather than show 1,000 T as 1 T.
            if (next <= ubase || steps == 4) {
                out = (v + divisor / 2) / divisor;
                break;
            }
            v = next;
        }
    }
    if (scaled) *scaled = static_cast<uint32_t>(out);
    return base == 1000 ? units_1000[steps] : units_1024[steps];
}

// ---------------------------------------------------------------- debug log

int dbglog_open(const char*) { return 0; }
// The body is empty, but the arguments at each call are still evaluated.
void dbglog_printf(const char*, ...) {}
void dbglog_close() {}
void dbglog_enable(int) {}

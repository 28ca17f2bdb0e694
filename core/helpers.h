// Small stateless helpers shared across subsystems: the list parser,
// byte-array bitmaps, MAC address text and arithmetic, number parsing and
// formatting, byte and bit order, CRC-32, shell sort, growable word arrays.
#pragma once
#include <cstddef>
#include <cstdint>

// Byte-array bitmap: bit n is bit (n mod 8) of byte n / 8. No operation
// checks bit numbers; the caller keeps them inside its array.
void bitmap_set(uint8_t* bitmap, int n);
void bitmap_clear(uint8_t* bitmap, int n);
int bitmap_test(const uint8_t* bitmap, int n);
int bitmap_find_next(const uint8_t* bitmap, int from, int limit);  // -1 when none
int bitmap_count(const uint8_t* bitmap, int bytes);
void bitmap_or(const uint8_t* a, const uint8_t* b, uint8_t* out, int bytes);
int bitmap_differ(const uint8_t* a, const uint8_t* b, int bytes);

// Parses a list such as "1,3-5,10" into bits (value - minimum + offset).
// The validator sees every item (first, last); non-zero fails the parse.
typedef int (*list_validator_t)(int first, int last);
int list_parse_to_bitmap(const char* text, uint8_t* bitmap, int minimum, int maximum, int offset,
                         list_validator_t validator);

constexpr size_t MAC_STR_LEN = 18;
char* mac_to_str(char* buf, const uint8_t mac[6]);
void mac_add(uint8_t mac[6], int n);

int array_resize(uint32_t** array, int new_count, int old_count);
int util_alloc_once(void** slot, size_t size, const char* tag);

uint32_t util_swap32(uint32_t v);
uint16_t util_swap16(uint32_t v);
int util_popcount32(uint32_t v);
uint8_t util_bit_rev8(uint8_t v);
uint32_t util_bit_rev_bytes32(uint32_t v);
int hex_digit_value(char c);

// A text in double quotes as the command line writes one: a backslash
// escapes '"' and itself, and "\xHH" stands for a byte other than 00;
// blanks after the closing quote are allowed. Decodes text[0..len) into
// out (cap + 1 bytes, terminated) and answers the value's length; -1 when
// the text is not such a text, -2 when its value is longer than cap.
int util_unquote(const char* text, int len, char* out, int cap);
// A secret (a key) as typed, by one rule for every entry path: blanks
// before it only separate it from what came before; a key in double quotes
// is the text they hold when that is not empty (the form in which a key
// that is not a plain word is written out, so that it reads back whole);
// anything else is the text as typed. Writes at most cap bytes and a
// terminator into out; answers the length, -1 for nothing or too long.
int util_secret_text(const char* text, int len, char* out, int cap);

// 64-bit values travel as two 32-bit words, low word first.
char* util_format_u64_hex(uint32_t low, uint32_t high, char* buf);  // 19 bytes
void format_uint64_dec(char* buf, uint64_t value, char separator);  // 27 bytes
// Base prefix ("0x", "0b", a leading "0" for octal), then digits. Decimal
// digits pass in every base; letters pass in base 16, any letter unless
// letters_below_base is set. Stops at the first other character (*end).
uint32_t util_parse_magnitude(const char* s, int letters_below_base, const char** end);
int32_t util_parse_int(const char* text);
uint32_t util_parse_uint(const char* text);
int util_parse_u64(const char* text, uint32_t words[2]);

// CRC of IEEE 802.3 with the register kept byte-reversed and no inversion
// inside: start with 0xffffffff and invert (and byte-swap) at the end.
uint32_t util_crc32(uint32_t reg, const uint8_t* data, size_t len);

typedef int (*util_compare_t)(void* a, void* b);
void util_shell_sort(void* base, int count, int size, util_compare_t compare);

// Scales a value by 1000 or 1024 steps; answers the unit text ("", "k"/"K",
// "M", "G", "T") and the scaled value times the precision, or null.
const char* util_format_scaled(uint64_t value, int base, int precision, uint32_t* scaled);

// The protocol engines' debug log, which does nothing in this system.
int dbglog_open(const char* name);
void dbglog_printf(const char* fmt, ...);
void dbglog_close();
void dbglog_enable(int enable);

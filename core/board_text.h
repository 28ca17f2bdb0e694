// Character classes, number parsing and CRC-8 shared by NVRAM and the board
// utilities (board/bcmutils.h includes this header).
#pragma once
#include <cstddef>
#include <cstdint>

// Character classes (ISO 8859-1).
enum : uint8_t {
    BOARD_CT_UPPER = 0x01,
    BOARD_CT_LOWER = 0x02,
    BOARD_CT_DIGIT = 0x04,
    BOARD_CT_CNTRL = 0x08,
    BOARD_CT_PUNCT = 0x10,
    BOARD_CT_SPACE = 0x20,
    BOARD_CT_XDIGIT = 0x40,
    BOARD_CT_HARDSPACE = 0x80,
};
uint8_t board_ctype(unsigned char c);

int board_toupper(int c);
int32_t board_strtoul(const char* text, char** end, int base);

// CRC-8, polynomial 0xD5 processed reflected, no final XOR.
uint8_t board_crc8(const uint8_t* data, size_t len, uint8_t init);
constexpr uint8_t BOARD_CRC8_INIT = 0xff;

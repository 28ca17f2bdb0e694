// Switch-register access: moves the bytes of one switch-chip register
// (chip id, page, offset) between a buffer and the chip, over SPI
// bit-banged on four GPIO lines or through the external-bus window at
// 0xBA000000. Register bytes travel least significant byte first.
#pragma once
#include <cstdint>

#include "board/sbutils.h"

struct robo_access {
    sb_handle* sbh;
    uint32_t saved_core;
    uint32_t ss_mask;    // slave select, active low
    uint32_t sck_mask;   // clock
    uint32_t mosi_mask;  // data to the chip
    uint32_t miso_mask;  // data from the chip
    int32_t cid;         // chip id of the last page selection, -1 none
    int32_t page;        // page of the last page selection, -1 none
    uint32_t eb_base;
    uint8_t mode;        // 1: SPI over GPIO; anything else: external-bus window
};

constexpr uint8_t ROBO_MODE_EB = 0, ROBO_MODE_SPI = 1;
constexpr uint32_t ROBO_EB_BASE = 0xBA000000u;

robo_access* robo_attach(sb_handle* sbh, uint32_t ss, uint32_t sck, uint32_t mosi, uint32_t miso);
void robo_detach(robo_access* robo);
// Also forgets which page the chip holds (a new probe starts afresh).
void robo_mode_set(robo_access* robo, uint8_t mode);

// 0; -9 when the chip did not answer (busy or ready waits exhausted, window
// time-out, a chip id the window cannot reach); -4 for a length outside
// 1-8. A failed read leaves zeros in the buffer.
int robo_reg_read(robo_access* robo, uint8_t cid, uint8_t page, uint8_t addr, uint8_t* buf, uint8_t len);
int robo_reg_write(robo_access* robo, uint8_t cid, uint8_t page, uint8_t addr, const uint8_t* buf, uint8_t len);

// Two-wire transfers on the same lines (select held high).
void robo_i2c_read(robo_access* robo, uint8_t dev, uint8_t reg, uint8_t* buf, uint8_t len);
void robo_i2c_write(robo_access* robo, uint8_t dev, uint8_t reg, const uint8_t* buf, uint8_t len);
void robo_i2c_byte_read(robo_access* robo, uint8_t dev, uint8_t* buf);
void robo_i2c_dev0c_read(robo_access* robo, uint8_t* buf);

void robo_switch_enable(robo_access* robo, uint8_t cid);

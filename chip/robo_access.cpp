/*
 * Moves switch register bytes by driving GPIO lines or through a memory-mapped bus window.
 * robo_reg_read and robo_reg_write check their arguments and take the SPI or the window path by
 * the mode in the handle. The SPI path waits for an idle chip, selects the page and then
 * transfers, and the handle remembers the last chip and page so that repeated accesses skip the
 * selection. The two-wire functions share the clock and data lines but keep the SPI select high.
 * GPIO work sits between robo_gpio_core_enter and robo_gpio_core_leave, which switch the current
 * backplane core and restore it.
 */
#include "chip/robo_access.h"

#include <cstring>
#include <initializer_list>

#include "chip/chip_os.h"
#include "chip/soc_error.h"
#include "core/cursor.h"
#include "platform/hw.h"

namespace {

constexpr uint8_t SPI_STATUS = 0xFE, SPI_PAGE = 0xFF, SPI_BUSY = 0x04;
constexpr int kSpiWaitTries = 50;
constexpr int kEbPolls = 200;
// External-bus window registers.
constexpr uint32_t EB_DATA = 0x00, EB_ADDR = 0x08, EB_CMD = 0x0A, EB_BUSY = 0x0B, EB_STATUS = 0x0C;
constexpr uint8_t EB_CMD_READ = 1, EB_CMD_WRITE = 2, EB_CMD_CANCEL = 0;

// The chip id fills bits 1 to 3 of the command byte and bit 0 tells write from read: chip 1 gives
// 0x62 to read, 0x63 to write and 0x12 for the fast read. Ids above 7 wrap because of the mask.
uint8_t cmd_read(uint8_t c) { return static_cast<uint8_t>(0x60 | ((c & 7) << 1)); }
uint8_t cmd_write(uint8_t c) { return static_cast<uint8_t>(0x61 | ((c & 7) << 1)); }
uint8_t cmd_fast_read(uint8_t c) { return static_cast<uint8_t>(0x10 | ((c & 7) << 1)); }

// Changes only the lines in the mask, so the other GPIO outputs keep their level.
void line(robo_access* r, uint32_t mask, bool high) { sb_gpio_out_update(r->sbh, mask, high ? mask : 0); }
bool sample(robo_access* r) { return (sb_gpio_in_get(r->sbh) & r->miso_mask) != 0; }

// The previous core index is kept in a single field of the handle, so enter and leave must pair up
// and must not nest: a second enter would overwrite the index to be restored.
void robo_gpio_core_enter(robo_access* r) {
    r->saved_core = sb_coreidx(r->sbh);
    sb_gpiosetcore(r->sbh);
}
void robo_gpio_core_leave(robo_access* r) { sb_setcoreidx(r->sbh, r->saved_core); }

// Sends the highest bit first. Data changes while the clock is low and is stable at the rising
// edge; the clock is left high after the last bit.
void robo_spi_write_bytes(robo_access* r, const uint8_t* b, int n) {
    for (int i = 0; i < n; ++i)
        for (uint8_t bit = 0x80; bit; bit >>= 1) {
            line(r, r->sck_mask, false);
            line(r, r->mosi_mask, (b[i] & bit) != 0);
            line(r, r->sck_mask, true);
        }
}

void robo_spi_read_bytes(robo_access* r, uint8_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        uint8_t v = 0;
        for (uint8_t bit = 0x80; bit; bit >>= 1) {
            line(r, r->sck_mask, false);
            line(r, r->mosi_mask, false);
            // The bit is taken while the clock is still low, before the rising edge that ends this
            // bit.
            if (sample(r)) v |= bit;
            line(r, r->sck_mask, true);
        }
        b[i] = v;
    }
}

void spi_send(robo_access* r, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) robo_spi_write_bytes(r, &b, 1);
}

// Each poll is a complete select frame of its own, so the select line is high again on return and
// the caller must open a new frame. After the 50th busy answer it gives up without sleeping again.
bool robo_spi_wait_idle(robo_access* r, uint8_t cid) {
    for (int attempt = 1; attempt <= kSpiWaitTries; ++attempt) {
        line(r, r->ss_mask, false);
        spi_send(r, {cmd_read(cid), SPI_STATUS});
        uint8_t st = 0;
        robo_spi_read_bytes(r, &st, 1);
        line(r, r->ss_mask, true);
        if (!(st & SPI_BUSY)) return true;
        if (attempt == kSpiWaitTries) break;
        chip_usleep(10);
        chip_usleep(10);
    }
    return false;
}

void robo_spi_page_select(robo_access* r, uint8_t cid, uint8_t page) {
    // A cached value of -1 never equals a uint8_t argument, so the first access and any access
    // after forget_page send the selection.
    if (r->cid == cid && r->page == page) return;
    // The cache is updated before the frame is sent and nothing confirms the selection, so callers
    // must call forget_page when their transfer fails.
    r->cid = cid;
    r->page = page;
    line(r, r->ss_mask, false);
    spi_send(r, {cmd_write(cid), SPI_PAGE, page});
    line(r, r->ss_mask, true);
}

// Must run inside the select frame opened by the fast-read command. It discards bytes until one
// has bit 0 or bit 1 set; the register data starts with the byte after that one.
bool robo_spi_wait_data(robo_access* r) {
    for (int i = 0; i < kSpiWaitTries; ++i) {
        uint8_t b = 0;
        robo_spi_read_bytes(r, &b, 1);
        if (b & 0x03) return true;
    }
    return false;
}

// After a failed transfer nobody knows what the chip's page register holds.
void forget_page(robo_access* r) {
    r->cid = -1;
    r->page = -1;
}

int spi_read(robo_access* r, uint8_t cid, uint8_t page, uint8_t addr, uint8_t* buf, uint8_t len) {
    int rc = SOC_E_TIMEOUT;
    robo_gpio_core_enter(r);
    if (robo_spi_wait_idle(r, cid)) {
        robo_spi_page_select(r, cid, page);
        line(r, r->ss_mask, false);
        spi_send(r, {cmd_fast_read(cid), addr});
        if (robo_spi_wait_data(r)) {
            robo_spi_read_bytes(r, buf, len);
            rc = 0;
        }
    }
    // Closes the data frame on success and when no ready byte came. If the chip was never idle,
    // the line is already high and this changes nothing.
    line(r, r->ss_mask, true);
    robo_gpio_core_leave(r);
    if (rc) {
        // A failed read gives zeros, so no stale caller data can pass for register contents.
        std::memset(buf, 0, len);
        forget_page(r);
    }
    return rc;
}

int spi_write(robo_access* r, uint8_t cid, uint8_t page, uint8_t addr, const uint8_t* buf, uint8_t len) {
    robo_gpio_core_enter(r);
    bool idle = robo_spi_wait_idle(r, cid);
    robo_spi_page_select(r, cid, page);
    if (idle) {
        line(r, r->ss_mask, false);
        spi_send(r, {cmd_write(cid), addr});
        robo_spi_write_bytes(r, buf, len);
        line(r, r->ss_mask, true);
    }
    robo_gpio_core_leave(r);
    if (!idle) {
        forget_page(r);
        return SOC_E_TIMEOUT;
    }
    return 0;
}

// The window's 16-bit data words hold the bytes low byte first; an odd
// last byte travels alone in the low half.
void robo_eb_write16(robo_access* r, uint32_t off, const uint8_t* b, int n) {
    frame_reader in(b, n > 0 ? size_t(n) : 0);
    for (uint32_t k = 0; !in.at_end(); k += 2)
        hw_write16(r->eb_base + off + k, in.remaining() >= 2 ? in.get_le16() : in.get_u8());
}

// The mirror of robo_eb_write16: for an odd count the last word is still read as 16 bits, but only
// its low byte is stored, so the buffer is not overrun.
void robo_eb_read16(robo_access* r, uint32_t off, uint8_t* b, int n) {
    frame_writer out(b, n > 0 ? size_t(n) : 0);
    for (uint32_t k = 0; !out.at_end(); k += 2) {
        const uint16_t h = hw_read16(r->eb_base + off + k);
        if (out.remaining() >= 2)
            out.put_le16(h);
        else
            out.put_u8(static_cast<uint8_t>(h));
    }
}

// Polls without any delay between reads, so the time allowed depends on how long 200 bus reads
// take.
bool eb_wait(robo_access* r) {
    for (int i = 0; i < kEbPolls; ++i)
        if (hw_read8(r->eb_base + EB_BUSY) == 0) return true;
    return false;
}

int eb_read(robo_access* r, uint8_t cid, uint8_t page, uint8_t addr, uint8_t* buf, uint8_t len) {
    std::memset(buf, 0, len);
    if (cid != 0) return SOC_E_TIMEOUT;  // the window reaches chip 0 only
    // The page goes in the low byte and the offset in the high byte: page 0x02, offset 0x10 gives
    // 0x1002. The address must be in place before the command is written.
    hw_write16(r->eb_base + EB_ADDR, static_cast<uint16_t>(page | (addr << 8)));
    hw_write8(r->eb_base + EB_CMD, EB_CMD_READ);
    if (!eb_wait(r)) {
        // Withdraws the pending command before reporting the time-out.
        hw_write8(r->eb_base + EB_CMD, EB_CMD_CANCEL);
        return SOC_E_TIMEOUT;
    }
    uint16_t st = hw_read16(r->eb_base + EB_STATUS);
    // The low status byte must have exactly the bit for this length, 0x08 for 4 bytes or 0x80 for
    // 8, before the data words are copied. Otherwise the buffer keeps the zeros stored at the
    // start.
    if ((st & 0xFF) == (1u << (len - 1))) robo_eb_read16(r, EB_DATA, buf, len);
    return 0;
}

int eb_write(robo_access* r, uint8_t cid, uint8_t page, uint8_t addr, const uint8_t* buf, uint8_t len) {
    if (cid != 0) return SOC_E_TIMEOUT;
    uint16_t a = static_cast<uint16_t>(page | (addr << 8));
    hw_write16(r->eb_base + EB_ADDR, a);
    hw_write16(r->eb_base + EB_ADDR, a);
    // The data words are loaded before the write command, since the command is what starts the
    // transfer.
    robo_eb_write16(r, EB_DATA, buf, len);
    hw_write8(r->eb_base + EB_CMD, EB_CMD_WRITE);
    if (!eb_wait(r)) {
        chip_printf("write op time out reg %x %x\n", page, addr);
        hw_write8(r->eb_base + EB_CMD, EB_CMD_CANCEL);
        return SOC_E_TIMEOUT;
    }
    return 0;
}

// ---- two-wire ----------------------------------------------------------------

void robo_i2c_start(robo_access* r) {
    line(r, r->mosi_mask, true);
    line(r, r->sck_mask, true);
    line(r, r->mosi_mask, false);
    line(r, r->sck_mask, false);
}
void robo_i2c_stop(robo_access* r) {
    line(r, r->sck_mask, true);
    line(r, r->mosi_mask, false);
    line(r, r->mosi_mask, true);
    line(r, r->sck_mask, true);
    line(r, r->mosi_mask, true);
}
// Data changes only while the clock is low; a change during the high phase would be taken as a
// start or stop.
void robo_i2c_write_bytes(robo_access* r, const uint8_t* b, int n) {
    for (int i = 0; i < n; ++i)
        for (uint8_t bit = 0x80; bit; bit >>= 1) {
            line(r, r->mosi_mask, (b[i] & bit) != 0);
            line(r, r->sck_mask, true);
            line(r, r->sck_mask, false);
        }
}
void robo_i2c_read_bytes(robo_access* r, uint8_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        uint8_t v = 0;
        for (uint8_t bit = 0x80; bit; bit >>= 1) {
            line(r, r->sck_mask, true);
            // Unlike the SPI reader, this samples while the clock is high, when two-wire data is
            // valid.
            if (sample(r)) v |= bit;
            line(r, r->sck_mask, false);
        }
        b[i] = v;
    }
}
// Gives the ninth clock of a byte. The sampled level is dropped, so no result about the
// acknowledge reaches the caller.
void robo_i2c_ack_clock(robo_access* r) {
    line(r, r->sck_mask, true);
    (void)sample(r);
    line(r, r->sck_mask, false);
}
// Data held high during the ninth clock tells the device that the read is over.
void robo_i2c_nack(robo_access* r) {
    line(r, r->mosi_mask, true);
    line(r, r->sck_mask, true);
    line(r, r->sck_mask, false);
}
void i2c_byte(robo_access* r, uint8_t b) { robo_i2c_write_bytes(r, &b, 1); }
void robo_i2c_restart_read(robo_access* r, uint8_t addr_byte) {
    robo_i2c_start(r);
    i2c_byte(r, addr_byte);
    robo_i2c_ack_clock(r);
}

// The 7-bit address moves up by one and bit 0 marks a read: 0x0C becomes 0x19 for a read and 0x18
// for a write.
uint8_t i2c_addr(uint8_t dev7, bool read) { return static_cast<uint8_t>((dev7 << 1) | (read ? 1 : 0)); }

// Reads one byte straight after the address byte, without sending a register number first.
void i2c_one_byte(robo_access* r, uint8_t addr_byte, uint8_t* buf) {
    robo_gpio_core_enter(r);
    line(r, r->ss_mask, true);
    robo_i2c_start(r);
    i2c_byte(r, addr_byte);
    robo_i2c_ack_clock(r);
    robo_i2c_read_bytes(r, buf, 1);
    robo_i2c_nack(r);
    robo_i2c_stop(r);
    line(r, r->ss_mask, true);
    robo_gpio_core_leave(r);
}

// The limit of 8 also keeps the length bit tested in eb_read within the low status byte, and
// refusing 0 prevents a shift by a negative count there.
bool bad_len(uint8_t len) { return len < 1 || len > 8; }

}  // namespace

// Returns a handle that the caller must release with robo_detach, or null when the allocation
// fails. The access starts in window mode with no page remembered.
robo_access* robo_attach(sb_handle* sbh, uint32_t ss, uint32_t sck, uint32_t mosi, uint32_t miso) {
    auto* r = static_cast<robo_access*>(chip_alloc(sizeof(robo_access)));
    if (!r) return nullptr;
    std::memset(r, 0, sizeof *r);
    r->cid = -1;
    r->page = -1;
    r->sbh = sbh;
    r->ss_mask = ss;
    r->sck_mask = sck;
    r->mosi_mask = mosi;
    r->miso_mask = miso;
    r->mode = ROBO_MODE_EB;
    // The levels are set before the outputs are enabled, so select is high from the moment it is
    // driven and the chip sees no false frame. The input line stays undriven.
    sb_gpio_out_update(sbh, ss | sck | mosi, ss);
    sb_gpio_outen_update(sbh, ss | sck | mosi | miso, ss | sck | mosi);
    sb_extbus_config(sbh, 1);
    r->eb_base = ROBO_EB_BASE;
    return r;
}

void robo_detach(robo_access* r) {
    if (!r) return;
    // Stops driving the three output lines before the handle holding their masks is freed.
    sb_gpio_outen_update(r->sbh, r->ss_mask | r->sck_mask | r->mosi_mask, 0);
    chip_free(r);
}

void robo_mode_set(robo_access* r, uint8_t mode) {
    r->mode = mode;
    forget_page(r);
}

int robo_reg_read(robo_access* r, uint8_t cid, uint8_t page, uint8_t addr, uint8_t* buf, uint8_t len) {
    if (!r || !buf || bad_len(len)) return SOC_E_PARAM;
    if (r->mode == ROBO_MODE_SPI) return spi_read(r, cid, page, addr, buf, len);
    return eb_read(r, cid, page, addr, buf, len);
}

int robo_reg_write(robo_access* r, uint8_t cid, uint8_t page, uint8_t addr, const uint8_t* buf, uint8_t len) {
    if (!r || !buf || bad_len(len)) return SOC_E_PARAM;
    if (r->mode == ROBO_MODE_SPI) return spi_write(r, cid, page, addr, buf, len);
    return eb_write(r, cid, page, addr, buf, len);
}

void robo_i2c_write(robo_access* r, uint8_t dev, uint8_t reg, const uint8_t* buf, uint8_t len) {
    // Bit 0x20 is forced into the device address: dev 1 becomes 0x21 and goes out as 0x42.
    uint8_t a = i2c_addr(static_cast<uint8_t>(dev | 0x20), false);
    robo_gpio_core_enter(r);
    line(r, r->ss_mask, true);
    robo_i2c_start(r);
    i2c_byte(r, a);
    robo_i2c_ack_clock(r);
    i2c_byte(r, reg);
    robo_i2c_ack_clock(r);
    robo_i2c_write_bytes(r, buf, len);
    robo_i2c_ack_clock(r);
    robo_i2c_stop(r);
    line(r, r->ss_mask, true);
    robo_gpio_core_leave(r);
}

void robo_i2c_read(robo_access* r, uint8_t dev, uint8_t reg, uint8_t* buf, uint8_t len) {
    uint8_t dev7 = static_cast<uint8_t>(dev | 0x20);
    robo_gpio_core_enter(r);
    line(r, r->ss_mask, true);
    robo_i2c_start(r);
    i2c_byte(r, i2c_addr(dev7, false));
    robo_i2c_ack_clock(r);
    i2c_byte(r, reg);
    robo_i2c_ack_clock(r);
    // The register number was sent in write direction; a repeated start without a stop turns the
    // transfer round so that the device answers from that register.
    robo_i2c_restart_read(r, i2c_addr(dev7, true));
    robo_i2c_read_bytes(r, buf, len);
    robo_i2c_nack(r);
    robo_i2c_stop(r);
    line(r, r->ss_mask, true);
    robo_gpio_core_leave(r);
}

void robo_i2c_byte_read(robo_access* r, uint8_t dev, uint8_t* buf) {
    i2c_one_byte(r, i2c_addr(static_cast<uint8_t>(dev | 0x20), true), buf);
}

void robo_i2c_dev0c_read(robo_access* r, uint8_t* buf) {
    i2c_one_byte(r, i2c_addr(0x0C, true), buf);
    // The byte is reduced only when bit 0 or bit 6 is set: 0x0B becomes 0x05, while 0x0A is
    // returned unchanged.
    if (*buf & 0x41) *buf = static_cast<uint8_t>((*buf >> 1) & 0x0F);
}

// Sets bit 0x10 of the register at page 0, offset 0x0E, and keeps its other bits: 0x03 becomes
// 0x13. When the bit is already set, nothing is written.
void robo_switch_enable(robo_access* r, uint8_t cid) {
    uint8_t v = 0;
    robo_reg_read(r, cid, 0x00, 0x0E, &v, 1);
    if (v & 0x10) return;
    v |= 0x10;
    robo_reg_write(r, cid, 0x00, 0x0E, &v, 1);
    robo_reg_read(r, cid, 0x00, 0x0E, &v, 1);
}

// Test-side bus masters for the switch chip: the GPIO bit-banged SPI and the
// external-bus window, driven through the same register accesses the
// firmware makes.
#pragma once
#include <cstdint>

#include "platform/hw.h"

namespace chiptest {

// Drives the switch chip from the processor side over two routes. SpiMaster toggles GPIO lines bit
// by bit: a register access waits for idle, selects the page in one transfer and moves the data in
// another. WindowMaster sets an address, issues a command and polls until it completes. Both offer
// the same read and write arguments, so the rd and wr templates work with either.
constexpr uint32_t kGpioIn = KSEG1ADDR(0x18000060), kGpioOut = KSEG1ADDR(0x18000064),
                   kGpioOutEn = KSEG1ADDR(0x18000068);
constexpr uint32_t kSel = 0x04, kClk = 0x08, kMosi = 0x10, kMiso = 0x20;
constexpr uint32_t kWin = KSEG1ADDR(0x1A000000);

// SPI master, clock polarity 1 and phase 1, most significant bit first.
class SpiMaster {
public:
    // Select is set high before the pins become outputs, so enabling them does not select the chip
    // by accident.
    explicit SpiMaster(unsigned chip_id = 0) : cid_(chip_id & 7) {
        line(kSel | kClk | kMosi, kSel);
        hw_write32(kGpioOutEn, (hw_read32(kGpioOutEn) & ~(kSel | kClk | kMosi | kMiso)) | kSel | kClk | kMosi);
    }
    void set_chip(unsigned chip_id) { cid_ = chip_id & 7; }

    // Changes just the masked output bits, leaving other GPIO lines as they are.
    void line(uint32_t mask, uint32_t value) { hw_write32(kGpioOut, (hw_read32(kGpioOut) & ~mask) | (value & mask)); }
    // Select is active low.
    void select(bool on) { line(kSel, on ? 0 : kSel); }
    // Data changes while the clock is low and is stable when the clock rises. The loop ends when
    // the mask shifts past bit 0.
    void send(uint8_t b) {
        for (uint8_t m = 0x80; m; m >>= 1) {
            line(kClk, 0);
            line(kMosi, (b & m) ? kMosi : 0);
            line(kClk, kClk);
        }
    }
    uint8_t recv() {
        uint8_t b = 0;
        for (uint8_t m = 0x80; m; m >>= 1) {
            line(kClk, 0);
            line(kMosi, 0);
            // The input is sampled in the low half of the clock, before the rising edge.
            if (hw_read32(kGpioIn) & kMiso) b |= m;
            line(kClk, kClk);
        }
        return b;
    }
    uint8_t status() {
        select(true);
        // Bit 0 of the command byte separates read from write, and the chip ID sits in bits 1 to
        // 3: for chip 2 a status read sends 0x64 and a page write 0x65.
        send(static_cast<uint8_t>(0x60 | cid_ << 1));
        send(0xFE);
        uint8_t s = recv();
        select(false);
        return s;
    }
    void page(uint8_t p) {
        select(true);
        send(static_cast<uint8_t>(0x61 | cid_ << 1));
        send(0xFF);
        send(p);
        select(false);
    }
    // false: busy for 50 status reads, or no ready byte within 50 bytes.
    bool read(uint8_t pg, uint8_t off, uint8_t* buf, unsigned len) {
        if (!wait_idle()) return false;
        page(pg);
        select(true);
        send(static_cast<uint8_t>(0x10 | cid_ << 1));
        send(off);
        // The chip answers with filler bytes until one has either low bit set; data follows
        // directly. Select must stay low throughout, and buf is left untouched if that byte does
        // not come.
        bool ready = false;
        for (int i = 0; i < 50 && !ready; ++i) ready = (recv() & 0x03) != 0;
        if (ready)
            for (unsigned i = 0; i < len; ++i) buf[i] = recv();
        select(false);
        return ready;
    }
    // True means the bytes were sent after the chip went idle, not that the chip confirmed them.
    bool write(uint8_t pg, uint8_t off, const uint8_t* buf, unsigned len) {
        if (!wait_idle()) return false;
        page(pg);
        select(true);
        send(static_cast<uint8_t>(0x61 | cid_ << 1));
        send(off);
        for (unsigned i = 0; i < len; ++i) send(buf[i]);
        select(false);
        return true;
    }
    bool wait_idle() {
        for (int i = 0; i < 50; ++i)
            if (!(status() & 0x04)) return true;
        return false;
    }
    // Counts the reads including the one that found the chip idle, so 1 means it was idle at once.
    // 50 can mean idle on the last read or not at all.
    int status_reads_for_idle() {
        int n = 0;
        for (; n < 50; ++n)
            if (!(status() & 0x04)) return n + 1;
        return n;
    }

private:
    unsigned cid_;
};

// External-bus window master (16-bit data bus).
class WindowMaster {
public:
    enum Result { Ok, TimedOut, BadStatus };
    Result read(uint8_t pg, uint8_t off, uint8_t* buf, unsigned len) {
        // The page goes in the low byte and the offset in the high byte: page 0x34, offset 0x07
        // gives 0x0734.
        hw_write16(kWin + 0x08, static_cast<uint16_t>(pg | off << 8));
        hw_write8(kWin + 0x0A, 1);
        if (!wait()) return TimedOut;
        uint16_t st = hw_read16(kWin + 0x0C);
        // The low status byte must have just bit len - 1 set, so six bytes expect 0x20. len must
        // be 1 to 8.
        if ((st & 0xFF) != (1u << (len - 1))) return BadStatus;
        for (unsigned k = 0; 2 * k < len; ++k) {
            uint16_t h = hw_read16(kWin + 2 * k);
            buf[2 * k] = static_cast<uint8_t>(h);
            if (2 * k + 1 < len) buf[2 * k + 1] = static_cast<uint8_t>(h >> 8);
        }
        return Ok;
    }
    Result write(uint8_t pg, uint8_t off, const uint8_t* buf, unsigned len) {
        hw_write16(kWin + 0x08, static_cast<uint16_t>(pg | off << 8));
        for (unsigned k = 0; 2 * k < len; ++k) {
            uint16_t h = buf[2 * k];
            // With an odd length the last halfword has a zero high byte.
            if (2 * k + 1 < len) h = static_cast<uint16_t>(h | buf[2 * k + 1] << 8);
            hw_write16(kWin + 2 * k, h);
        }
        // The data has to be in the window before this command starts the write.
        hw_write8(kWin + 0x0A, 2);
        return wait() ? Ok : TimedOut;
    }
    bool wait() {
        for (int i = 0; i < 200; ++i)
            if (hw_read8(kWin + 0x0B) == 0) return true;
        // Withdraws the command after 200 unsuccessful polls.
        hw_write8(kWin + 0x0A, 0);
        return false;
    }
};

// Register value helpers over either master.
template <class M>
uint64_t rd(M& m, uint16_t addr, unsigned len) {
    // Zeroed so that a read which fills nothing yields 0. The upper half of addr is the page, the
    // lower half the offset, and bytes arrive least significant first. len may be at most 8.
    uint8_t b[8] = {};
    m.read(static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr), b, len);
    uint64_t v = 0;
    for (unsigned i = 0; i < len; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return v;
}
// The reverse of rd: 0x0102 with len 2 goes out as 0x02, 0x01.
template <class M>
void wr(M& m, uint16_t addr, unsigned len, uint64_t v) {
    uint8_t b[8];
    for (unsigned i = 0; i < len; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    m.write(static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr), b, len);
}

}  // namespace chiptest

// Test-side stand-ins for a switch chip on its two buses, written from the
// bus framing alone: an SPI slave on GPIO lines 2-5 (select, clock, data in
// to the chip, data out of the chip; clock polarity 1, phase 1: the chip
// samples on the rising edge and drives its next bit after the falling
// edge) and the external-bus window at 0xBA000000. Both record the traffic.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "sim/board.h"
#include "sim/switchchip/switch_chip.h"

namespace stubs {

class SpiSlave : public sim::GpioClient {
public:
    static constexpr uint32_t SS = 0x04, SCK = 0x08, MOSI = 0x10, MISO = 0x20;

    // Takes the board's own switch chip off the lines while it is there.
    explicit SpiSlave(sim::Board& b) : board_(b) {
        board_.common().remove_gpio_client(&board_.switch_chip());
        board_.common().add_gpio_client(this);
        board_.common().set_input(MISO, 0);
    }
    ~SpiSlave() override {
        board_.common().remove_gpio_client(this);
        board_.common().add_gpio_client(&board_.switch_chip());
    }

    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> regs;  // (page, offset) -> bytes, LSB first
    uint8_t chip_id = 0;
    int busy_answers = 0;       // status reads that still answer busy
    bool never_ready = false;   // a fast read never gets its ready byte
    int not_ready_bytes = 0;    // zero bytes before the ready byte
    std::vector<std::vector<uint8_t>> transactions;  // bytes on the wire per select-low period

    void gpio_changed(uint32_t out, uint32_t) override {
        bool ss = out & SS, sck = out & SCK;
        if (!ss && prev_ss_) begin();
        if (ss && !prev_ss_) end();
        if (!ss) {
            if (!sck && prev_sck_) drive_next_bit();
            if (sck && !prev_sck_) shift_in(out & MOSI);
        }
        prev_ss_ = ss;
        prev_sck_ = sck;
    }

private:
    void begin() {
        cur_.clear();
        bits_ = 0;
        in_ = 0;
        out_bit_ = 0;
        out_queue_.clear();
        transactions.emplace_back();
    }
    void end() { board_.common().set_input(MISO, 0); }
    void drive_next_bit() {
        uint8_t byte = 0;
        size_t idx = out_bit_ / 8;
        if (idx < out_queue_.size()) byte = out_queue_[idx];
        bool bit = byte & (0x80 >> (out_bit_ % 8));
        board_.common().set_input(MISO, bit ? MISO : 0);
        if (!out_queue_.empty()) ++out_bit_;
    }
    void shift_in(bool bit) {
        in_ = static_cast<uint8_t>((in_ << 1) | (bit ? 1 : 0));
        if (++bits_ < 8) return;
        bits_ = 0;
        cur_.push_back(in_);
        size_t n = cur_.size();
        transactions.back().push_back(in_);
        on_byte(n);
    }
    void on_byte(size_t n) {
        uint8_t cmd = cur_[0];
        uint8_t cid = (cmd >> 1) & 7;
        if (cid != chip_id) return;
        bool normal_read = (cmd & 0xF1) == 0x60, normal_write = (cmd & 0xF1) == 0x61, fast = (cmd & 0xF1) == 0x10;
        if (n == 2 && normal_read && cur_[1] == 0xFE) {
            uint8_t st = busy_answers > 0 ? 0x04 : 0x00;
            if (busy_answers > 0) --busy_answers;
            start_output({st});
        } else if (n == 2 && fast) {
            std::vector<uint8_t> out;
            if (never_ready) {
                out.assign(64, 0);
            } else {
                out.assign(not_ready_bytes, 0);
                out.push_back(0x01);
                auto it = regs.find({page_, cur_[1]});
                std::vector<uint8_t> data = it != regs.end() ? it->second : std::vector<uint8_t>(8, 0);
                data.resize(8, 0);
                out.insert(out.end(), data.begin(), data.end());
            }
            start_output(out);
        } else if (n == 3 && normal_write && cur_[1] == 0xFF) {
            page_ = cur_[2];
        } else if (n >= 3 && normal_write && cur_[1] != 0xFF) {
            auto& r = regs[{page_, cur_[1]}];
            size_t k = n - 3;
            if (r.size() <= k) r.resize(k + 1, 0);
            r[k] = cur_[n - 1];
        }
    }
    void start_output(std::vector<uint8_t> bytes) {
        out_queue_ = std::move(bytes);
        out_bit_ = 0;
    }

    sim::Board& board_;
    bool prev_ss_ = true, prev_sck_ = false;
    std::vector<uint8_t> cur_;
    int bits_ = 0;
    uint8_t in_ = 0;
    std::vector<uint8_t> out_queue_;
    size_t out_bit_ = 0;
    uint8_t page_ = 0;
};

// The external-bus window (mapped over the board's own chip while it is
// there): data halfwords at 0x00-0x07, address at 0x08
// (low byte page, high byte offset), command at 0x0A (1 read, 2 write,
// 0 cancel), busy at 0x0B, status at 0x0C (1 << (length - 1) after a read).
class Window : public sim::Device {
public:
    static constexpr uint32_t kBase = 0x1A000000u;
    explicit Window(sim::Board& b) : board_(b) { board_.bus().map(kBase, 0x100, this); }
    ~Window() override { board_.bus().unmap(this); }

    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> regs;
    bool stuck_busy = false;
    int status_len_override = 0;  // answer a status for this length instead
    struct Op {
        uint8_t cmd;
        uint16_t addr;
        std::vector<uint8_t> data;  // the data halfwords' bytes at command time
    };
    std::vector<Op> ops;
    std::vector<std::pair<uint32_t, uint32_t>> writes;  // (offset, value) in order
    uint8_t command = 0xEE;

    uint32_t read(uint32_t off, unsigned width) override {
        if (off == 0x0B) return stuck_busy ? 1 : 0;
        if (off == 0x0C) return status_;
        if (off < 8) return data_[off / 2] & sim::width_mask(width);
        return 0;
    }
    void write(uint32_t off, unsigned width, uint32_t v) override {
        writes.emplace_back(off, v);
        if (off < 8 && width == 2) data_[off / 2] = static_cast<uint16_t>(v);
        if (off == 0x08) addr_ = static_cast<uint16_t>(v);
        if (off == 0x0A) {
            command = static_cast<uint8_t>(v);
            if (v == 0) return;
            Op op{static_cast<uint8_t>(v), addr_, {}};
            for (auto h : data_) {
                op.data.push_back(static_cast<uint8_t>(h));
                op.data.push_back(static_cast<uint8_t>(h >> 8));
            }
            ops.push_back(op);
            if (stuck_busy) return;
            auto key = std::make_pair(static_cast<uint8_t>(addr_), static_cast<uint8_t>(addr_ >> 8));
            if (v == 1) {
                auto it = regs.find(key);
                std::vector<uint8_t> d = it != regs.end() ? it->second : std::vector<uint8_t>();
                size_t len = status_len_override ? static_cast<size_t>(status_len_override) : d.size();
                status_ = len ? static_cast<uint16_t>(1u << (len - 1)) : 0;
                d.resize(8, 0);
                for (int k = 0; k < 4; ++k) data_[k] = static_cast<uint16_t>(d[2 * k] | (d[2 * k + 1] << 8));
            } else if (v == 2) {
                regs[key] = op.data;
            }
        }
    }

private:
    sim::Board& board_;
    uint16_t data_[4] = {0, 0, 0, 0};
    uint16_t addr_ = 0, status_ = 0;
};

}  // namespace stubs
